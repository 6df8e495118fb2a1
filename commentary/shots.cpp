// Shots past the keeper, woodwork, deflections and save sounds (see
// shots.h).
#include "commentary/shots.h"

#include "commentary/aiaud.h"
#include "commentary/ambience.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "commentary/misses.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/rules/rules.h"
#include "match/rules/team.h"

#include <cstdlib>

namespace {

// Turns ball events near the goal into sounds, crowd reactions and remarks. The handlers share S:
// lastKicker is the shooter still to be judged, and a handled frame strike or deflection moves him
// to prevKicker and leaves -1. Outside the shoot-out's own branch, a later event on the same shot
// therefore has no shooter ready. The ticks of the last save and frame strikes hold back remarks
// that follow too closely, and shootoutDecider records how a deciding kick ended instead of a line
// being spoken.
AiaudState &S = AIAUD_state;

// The shoot-out flags that mark the deciding kick.
constexpr uint32_t DECIDING_KICK = 0x04 | 0x20;

bool inPlay()
{
    return AI_state.playState == PLAYSTATE_IN_PLAY || AI_state.playState == PLAYSTATE_SHOOTOUT_TAKEN;
}

bool ballHeld()
{
    return AIAUD_isPlayer(BALL_getHolder());
}

// The ball's loudness word reaches 8.0.
bool loud(int32_t w)
{
    return w >= 0x80000;
}

// The shooter of a frame strike: the ball's last kicker when he is not of
// the side defending the goal at the ball's end.
int woodworkShooter()
{
    // Side 1 defends the positive z end. With the ball at z = 900 a side 1 kicker gives true ==
    // true and is rejected, while the other side's kicker is returned; z = 0 counts as the
    // negative end.
    const int k = BALL_state.lastKicker;
    if (!AIAUD_isPlayer(k))
        return -1;
    const bool defendsThatEnd = (BALL_state.pos.z > 0) == (AIAUD_sideOf(k) == 1);
    return defendsThatEnd ? -1 : k;
}

void missCrowdFade()
{
    AIAUD_missCrowd();
    AIAUD_fadeCrowdEvents(120);
    AIAUD_crowdReaction(6);
}

struct WoodworkLines {
    // In each pair the In line is used when path mark 2 is ahead of the ball, the Out line when it
    // is not.
    int shootoutIn, shootoutOut;     // with 461 or 460 at level 2
    int blockedIn, blockedOut;       // narrative state 4
    int firstIn, firstOut;           // not within 420 ticks of another
};

void woodwork(int32_t w, bool second)
{
    const uint32_t now = AI_getFrameCount();
    // Both windows are measured before this strike's tick is stored, or each strike would find
    // itself recent. After a strike at tick 1000, one at 1050 is recent and adds no remark; one at
    // 1300 is not recent but still counts as again.
    const bool recent = now - S.lastSaveTick <= 60 || now - S.woodworkTickB <= 60 || now - S.woodworkTickA <= 60;
    const bool again = now - S.woodworkTickB < 420 || now - S.woodworkTickA < 420;
    S.nearMissNote = 0;
    if (!inPlay() || ballHeld())
        return;
    // The B strike also needs a previous holder who is an outfield player. Returning here leaves
    // the tick unstamped, so a rejected strike does not silence a later one.
    if (second) {
        const int prev = BALL_state.prevHolder;
        if (!AIAUD_isPlayer(prev) || AIAUD_isKeeper(prev))
            return;
        S.woodworkTickB = now;
    } else {
        S.woodworkTickA = now;
    }
    static const WoodworkLines linesA = {1461, 1462, 1461, 1463, 1322, 1323};
    static const WoodworkLines linesB = {1457, 1458, 1457, 1459, 1320, 1321};
    const WoodworkLines &l = second ? linesB : linesA;
    const bool mark1 = AIAUD_pathMarkAhead(1) != 0;
    const bool mark2 = AIAUD_pathMarkAhead(2) != 0;
    // 1. The shoot-out.
    if (AIAUD_inShootout() && !mark1) {
        // The crowd reacts before the recent test, so a second strike within 60 ticks still gets
        // its reaction and loses just the lines.
        missCrowdFade();
        if (RULES_getShootoutFlags() & DECIDING_KICK) {
            // The first outcome noted for the deciding kick stands: 3 from here, 2 from the save
            // remark. No line is queued in this case.
            if (!S.shootoutDecider)
                S.shootoutDecider = 3;
            return;
        }
        if (recent)
            return;
        AIAUD_clearQueues();
        AIAUD_queueLine(mark2 ? l.shootoutIn : l.shootoutOut, 1);
        AIAUD_queueLine(mark2 ? 461 : 460, 2);
        AIAUD_flushQueues(0);
        return;
    }
    // 2. The shooter.
    const bool high = AIAUD_ballHeight() > 0 || loud(w);
    // The ball's last kicker is a fallback for when S.lastKicker is no player. With neither known,
    // the strike ends without points or a remark.
    const int shooter = !mark1 && (second || high) ? woodworkShooter() : -1;
    if (!AIAUD_isPlayer(S.lastKicker)) {
        if (!AIAUD_isPlayer(shooter))
            return;
        S.prevKicker = -1;
        S.lastKicker = shooter;
    }
    // 3.
    if (!mark1 && NARR_getState() != 5) {
        missCrowdFade();
        if (!recent) {
            // Points and the count sit inside the recent test, so a ball that hits the frame twice
            // in quick succession credits the shooter once.
            NARR_addPoints(2, 0, S.lastKicker);
            AIAUD_countB(S.lastKicker);
            AIAUD_clearQueues();
            if (NARR_getState() == 4) {
                if (mark2) {
                    AIAUD_queueLine(l.blockedIn, 1);
                    AIAUD_queueLine(461, 2);
                } else {
                    AIAUD_queueLine(l.blockedOut, 1);
                }
            } else if (second || high) {
                if (mark2) {
                    AIAUD_queueLine(again ? 1348 : l.firstIn, 1);
                    AIAUD_nearMissRemarks(S.lastKicker);
                } else {
                    AIAUD_queueLine(again ? 1349 : l.firstOut, 1);
                }
            }
            AIAUD_flushQueues(0);
        }
    }
    // 4.
    S.prevKicker = S.lastKicker;
    // Runs for recent strikes and for narrative state 5 too, so the shot is closed even when
    // nothing was said.
    S.lastKicker = -1;
}

} // namespace

void AIAUD_checkPastKeeper()
{
    // The carrier's run matters just while he is also the kicker; otherwise its start and the
    // dribbler are forgotten.
    if (S.lastCarrier != S.lastKicker) {
        S.lastCarrier = -1;
        S.holderStartZ = 0;
        S.lastDribbler = -1;
    }
    int32_t *f = S.looseBallFlags;
    const int k = S.lastKicker;
    if (!AIAUD_isPlayer(k) || !NARR_state.shotFlag || !AIAUD_pathMarkAhead(1)) {
        f[AIAUD_PAST_CHECKED] = 0;
        return;
    }
    const int g = TEAM_findKeeper(AIAUD_teamOf(k) ^ 1);
    if (!AIAUD_isPlayer(g)) {
        f[AIAUD_PAST_CHECKED] = 0;
        return;
    }
    const WorldPos &ball = BALL_state.pos;
    const WorldPos &keeper = *AIAUD_playerPos(g);
    // The keeper's side gives the direction: for side 1 the ball is past at a greater z, for the
    // other side at a smaller one.
    const bool past = AIAUD_sideOf(g) == 1 ? ball.z > keeper.z : ball.z < keeper.z;
    if (!past) {
        f[AIAUD_PAST_CHECKED] = 0;
        return;
    }
    // Judges the shot once, in the first frame the ball is beyond the keeper. Later frames would
    // measure a different x gap and could set the opposite flag as well.
    if (f[AIAUD_PAST_CHECKED])
        return;
    f[AIAUD_PAST_CHECKED] = 1;
    const int32_t dx = std::abs(ball.x - keeper.x);
    // Far and near swap with the end of the pitch. With the keeper at x = 50, z > 0 and the ball
    // at x = 10, the gap of 40 sets far; the same x values at z < 0 set near. A gap under 32 sets
    // neither.
    if (dx >= 32) {
        if ((ball.x < keeper.x && keeper.z > 0) || (ball.x > keeper.x && keeper.z < 0))
            f[AIAUD_PAST_FAR] = 1;
        else
            f[AIAUD_PAST_NEAR] = 1;
    }
    if (dx >= 80)
        f[AIAUD_PAST_WIDE] = 1;
}

void AIAUD_onWoodworkA(int32_t word)
{
    woodwork(word, false);
}

void AIAUD_onWoodworkB(int32_t word)
{
    woodwork(word, true);
}

void AIAUD_onDeflection(int player, int kind)
{
    const bool known = AIAUD_isPlayer(player) != 0;
    // Counted ahead of the play-state test, so a keeper's touch adds to his side's saves even when
    // the rest is skipped.
    if (kind == 2 && known)
        AIAUD_sides[AIAUD_teamOf(player)].sideSaves++;
    if (S.scoringSide != 2 || !inPlay())
        return;
    const int k = S.lastKicker;
    // An unknown toucher passes as an opponent; a touch by the kicker's own side is not a stopped
    // shot.
    const bool shot = AIAUD_isPlayer(k) && S.kickKind == 3 && (!known || !AIAUD_teamMates(player, k));
    const WorldPos *ball = &BALL_state.pos;
    const bool mark1 = AIAUD_pathMarkAhead(1) != 0;
    if (kind == 1 && known && AIAUD_inDefendingThird(player)) {
        AIAUD_saveSound(ball);
        if (shot && !mark1 && !(BALL_state.flags & BALLFLAG_GOAL) && S.scoringSide == 2) {
            AIAUD_saveCrowd();
            AIAUD_fadeCrowdEvents(120);
            AIAUD_crowdReaction(6);
            AIAUD_requestLine(NARR_getPrevState() == 3 && NARR_isInWall(player) ? 739 : 738, 0);
        }
    } else if (kind == 2 && shot) {
        AIAUD_saveSound(ball);
        if (!mark1 && player != S.tackled) {
            AIAUD_saveCrowd();
            if (AIAUD_inShootout()) {
                // The tick is left to this call, which tests lastSaveTick itself; stamping it
                // first would silence the remark.
                AIAUD_shootoutSaveRemark(player, 1, 1);
            } else {
                const uint32_t now = AI_getFrameCount();
                // At least 60 ticks must separate two saves for the count, the crowd reaction and
                // the line. The stored tick also mutes frame strikes that follow closely.
                if (now - S.lastSaveTick >= 60) {
                    AIAUD_countC(k);
                    S.lastSaveTick = now;
                    S.saveSide = AIAUD_teamOf(player);
                    AIAUD_fadeCrowdEvents(120);
                    AIAUD_crowdReaction(6);
                    AIAUD_requestLine(1617, 0);
                }
            }
        }
    } else {
        AIAUD_saveSound(ball);
    }
    S.prevKicker = S.lastKicker;
    S.lastKicker = -1;
    NARR_state.wallRecorded = 0;
}

void AIAUD_keeperSaveSound(int keeper, int type)
{
    const WorldPos *ball = &BALL_state.pos;
    switch (type) {
    case 6: AIAUD_playAt(ball, 31); break;
    case 8: AIAUD_fallSound(ball, 15); break;
    case 3:
    case 4: AIAUD_fallSound(ball, 30); break;
    case 10:
        // Type 10 makes a sound just for animation 463. The player test comes first because keeper
        // indexes AI_players.
        if (AIAUD_isPlayer(keeper) && ACTOR_getAnim(AI_players[keeper].actor) == 463)
            AIAUD_fallSound(ball, 30);
        break;
    default: break;
    }
}

void AIAUD_shootoutSaveRemark(int keeper, int kind, int deflected)
{
    if (RULES_getShootoutFlags() & DECIDING_KICK) {
        if (!S.shootoutDecider)
            S.shootoutDecider = 2;
        return;
    }
    const uint32_t now = AI_getFrameCount();
    if (now - S.lastSaveTick < 60)
        return;
    S.lastSaveTick = now;
    S.saveSide = AIAUD_teamOf(keeper);
    AIAUD_clearQueues();
    // A deflection outranks the kind: the call from AIAUD_onDeflection passes kind 1 with
    // deflected set and gets 1465, not 1470.
    AIAUD_queueLine(deflected ? 1465 : kind == 0 ? 1469 : kind == 2 ? 1471 : 1470, 1);
    AIAUD_flushQueues(0);
    AIAUD_crowdReaction(9);
    AIAUD_crowdReaction(8);
}

int AIAUD_inGoalArea(const WorldPos *point)
{
    if (!point)
        return 0;
    const int32_t ax = std::abs(point->x), az = std::abs(point->z);
    const int32_t goalLine = PITCH_geometry.halfLength;
    // Using |z| covers both ends. With a halfLength of 2000 the area runs from 1712 to 1999; the
    // goal line itself is outside.
    return ax <= 480 && az >= goalLine - 288 && az < goalLine ? 1 : 0;
}
