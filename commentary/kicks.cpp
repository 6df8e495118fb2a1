// Kick and possession analysis (see kicks.h).
#include "commentary/kicks.h"

#include "cmn/math.h"
#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/player.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"
#include "match/stats.h"

#include <cstdlib>

namespace {

// S is the commentary state, shared with the rest of the commentary code. AIAUD_onKick writes the
// last kick into it (kicker, kind, start position, tick). Either AIAUD_kickOutcome, after a delay,
// or AIAUD_onPossessionChange, when somebody gains the ball, reads that record back. The
// possession change then sets lastKicker to -1, so the same kick is not judged a second time.
AiaudState &S = AIAUD_state;

// Unsigned, so an age taken as now() minus an earlier tick stays right even when the counter
// wraps.
uint32_t now()
{
    return AI_getFrameCount();
}

int32_t halfLength()
{
    return PITCH_geometry.halfLength;
}

int32_t boxLine()
{
    return PITCH_geometry.halfLength - 864;
}

int opponentTeam(int p)
{
    return AI_teams[AI_players[p].team & 1].opponent & 1;
}

const WorldPos *startPos()
{
    // One static object refilled from S on each call, so the pointer stays valid but its contents
    // follow the latest kick. Copy the value if it must outlive the next AIAUD_onKick.
    static WorldPos p;
    p = WorldPos{S.kickStartPos[0], S.kickStartPos[1], S.kickStartPos[2]};
    return &p;
}

bool markAhead()
{
    return AIAUD_pathMarkAhead(1) || AIAUD_pathMarkAhead(2);
}

void queue(int line)
{
    // The result is dropped: the line may be refused by chance or repeat rules. Callers that need
    // to know whether anything got in ask levelOneHolds().
    AIAUD_queueLine(line, 1);
}

bool levelOneHolds()
{
    return AIAUD_getLevelCount(1) > 0;
}

// Speaks what level 1 holds: 1 when there was something.
int sayQueued()
{
    if (!levelOneHolds())
        return 0;
    // The tick is stamped before the flush, and the result is 1 even if the speech player then
    // turns the line down. The quiet periods of 300 ticks therefore count from the attempt.
    S.lastPossLineTick = now();
    AIAUD_flushQueues(0);
    return 1;
}

bool forward(int p, int32_t dz)
{
    // Side 0 attacks towards positive z and side 1 towards negative z; longShotOutcome places the
    // goals by the same rule.
    return AIAUD_sideOf(p) == 0 ? dz > 0 : dz < 0;
}

uint32_t looseTicks()
{
    return NARR_state.groundTicks;
}

int fold(int a)
{
    // Wraps an angle of 1024 units per turn into -511..512, so that a difference of two headings
    // takes the short way round: 1000 becomes -24, and -1000 becomes 24.
    a &= 1023;
    return a > 512 ? a - 1024 : a;
}

// ---- the deferred judgement ----

void crossOutcome(int k)
{
    S.kickOnTarget = S.kickWasFifteen = 0;
    // A ball below 104, a kick with no clear lengthwise direction (class 2) or a marked path gets
    // no remark.
    if (AIAUD_ballHeight() < 104 || S.kickDirClass == 2 || markAhead())
        return;
    int line;
    // The order matters, as the first match wins: a repeated cross outranks direction, kind and
    // position. Class 1 is positive z and side 0 attacks that way, so a class equal to the side
    // means the ball was played back towards the kicker's own end.
    if (S.crossRepeat == 3)
        line = 1365;
    else if (S.crossRepeat == 4)
        line = 1360;
    else if (S.kickDirClass == AIAUD_sideOf(k))
        line = 1362;
    else if (S.crossKind == 1)
        line = 1361;
    else if (AIAUD_inAttackingThird(k))
        line = 1363;
    else if (PITCH_inPenaltyArea(startPos()))
        line = 1364;
    else
        line = 1362;
    AIAUD_requestLine(line, 0);
}

void goalKickOutcome()
{
    WorldPos bounce;
    if (AIAUD_pathMarkAhead(2) || !AIAUD_firstBounce(&bounce))
        return;
    // All limits are mirrored for the two ends. For a kick from positive z, a bounce beyond -160
    // (past halfway) gives 1399, one still within 1120 of the kicker's goal line gives 1402, and
    // anything between gives 1404.
    const int32_t p = bounce.z, L2 = halfLength();
    int line;
    if (S.kickStartPos[2] > 0)
        line = p < -160 ? 1399 : p > L2 - 1120 ? 1402 : 1404;
    else
        line = p > 160 ? 1399 : p < 1120 - L2 ? 1402 : 1404;
    AIAUD_requestLine(line, 0);
}

void clearanceOutcome(int k, int32_t targetZ)
{
    if (AIAUD_ballHeight() < 128 || AIAUD_pathMarkAhead(2))
        return;
    const bool fromPositive = S.kickStartPos[2] > 0;
    if (AIAUD_isKeeper(k)) {
        // The -399 with >= is the exact mirror of < 400 for whole numbers: both ask that the
        // target be less than 400 units out from halfway on the kicker's side, or beyond halfway.
        if (NARR_getState() != 8 && (fromPositive ? targetZ < 400 : targetZ >= -399)) {
            NARR_setState(7);
            AIAUD_requestLine(1243, 0);
        }
        return;
    }
    const int32_t sx = std::abs(S.kickStartPos[0]), sz = std::abs(S.kickStartPos[2]);
    int line = 729;
    if (sx >= 419 || sz < halfLength() - 80 || (fromPositive ? targetZ >= 1120 : targetZ < -1119)) {
        if (PITCH_inPenaltyArea(startPos()) && (fromPositive ? targetZ < 800 : targetZ >= -799))
            line = 728;
        else if (fromPositive ? targetZ < 400 : targetZ >= -399)
            line = 727;
        else
            return;
    }
    AIAUD_requestLine(line, 0);
    NARR_addPoints(2, 1, k);
    NARR_setState(7);
}

void longShotOutcome(int k)
{
    const int s = NARR_getState();
    WorldPos bounce;
    if (s == 2 || s == 3 || s == 5 || AIAUD_ballHeight() < 32 || !AIAUD_firstBounce(&bounce))
        return;
    // The random draw comes last, so it is made only for a ball that first bounces within 80 of
    // the goal line or beyond it, struck by a player outside the penalty area. About 70 in 100 of
    // those are remarked on.
    if (std::abs(bounce.z) > halfLength() - 80 && !AIAUD_inPenaltyArea(k) && RAND_get() % 100 < 70) {
        const WorldPos goal{0, 0, AIAUD_sideOf(k) == 0 ? halfLength() : -halfLength()};
        GeomVector v;
        // Measured from where the kicker is now, not from where the kick was made; below 1920
        // units the nearer variant, 1551, is used.
        const int32_t d = GEOM_vectorApprox(AIAUD_playerPos(k), &goal, &v);
        AIAUD_requestLine(d < 1920 ? 1551 : 1550, 0);
    }
}

} // namespace

void AIAUD_onKick(int k, int kind)
{
    if (!AIAUD_isPlayer(k))
        return;
    // 1.
    S.prevKicker = S.lastKicker;
    // A new kick cancels the pending judgement of the previous one, which would otherwise run
    // against the new kick's data.
    S.deferCallback = nullptr;
    S.deferDelay = 0;
    S.lastKicker = k;
    S.kickKind = kind;
    const WorldPos *at = AIAUD_playerPos(k);
    S.kickStartPos[0] = at->x;
    S.kickStartPos[1] = at->y;
    S.kickStartPos[2] = at->z;
    S.deferStartTick = now();
    // 2.
    const int nearest = AIAUD_isKeeper(k) ? k : TEAM_findNearestToBall(opponentTeam(k), TEAM_NO_KEY);
    // 3.
    const int anim = AI_players[k].kickState.anim;
    if (anim == 0x70 || anim == 0x72 || anim == 0x73)
        S.kickKind = 10;
    // 4.
    S.kickOnTarget = S.kickWasFifteen = S.crossRepeat = 0;
    // Any kick of another kind breaks the series of crosses, so the next cross finds prevCrossKind
    // at 0 and cannot count as a repeat.
    if (S.kickKind != 4)
        S.prevCrossKind = S.crossKind = 0, S.crossTick = 0;
    // 5.
    if (!AIAUD_inOwnHalf(k) && (S.kickKind == 5 || S.kickKind == 6)) {
        // With the path unmarked the remark is made at once and the kick is finished, with no
        // deferral. With a mark ahead it falls through to the tests below.
        if (!markAhead()) {
            AIAUD_requestLine(S.kickKind == 5 ? 1367 : 1369, 0);
            return;
        }
    }
    // 6.
    const uint32_t t = now();
    if (S.kickKind == 4) {
        NARR_setState(1);
        // A repeat needs an earlier cross more than 30 ticks old with a kind other than 0.
        // prevCrossKind must be read here, before it is overwritten below.
        if (t - S.crossTick > 30 && S.prevCrossKind != 0)
            S.crossRepeat = S.crossKind == 2 ? 3 : 4;
        S.prevCrossKind = S.crossKind;
        S.deferDelay = 30;
        S.crossTick = t;
    } else if (S.kickKind == 15) {
        // Kind 15 is handled as a cross from here on but is judged at once, so deferDelay stays 0.
        // The repeat bookkeeping above was already cleared, because the kind was not yet 4 at step
        // 4.
        S.kickKind = 4;
        NARR_setState(1);
        S.kickWasFifteen = 1;
        if (markAhead())
            S.kickOnTarget = 1;
        else
            AIAUD_requestLine(1358, 0);
    } else if (NARR_getState() == 8) {
        // The delays give the ball time to show its path: 60 ticks for long kicks out of defence,
        // 30 for crosses, 15 for shots from distance.
        S.deferDelay = 60;
    } else if (AIAUD_inDefendingThird(k) && std::abs(S.kickStartPos[2]) > boxLine() - 400 && NARR_getState() != 3 &&
               AIAUD_isPlayer(nearest) && PLAYER_distanceToBall(nearest) <= 400) {
        S.deferDelay = 60;
    } else if (S.kickKind == 3 && !AIAUD_inOwnHalf(k)) {
        S.deferDelay = 15;
    }
    // 7.
    if (S.deferDelay != 0)
        S.deferCallback = AIAUD_kickOutcome;
}

int AIAUD_kickOutcome(uint32_t)
{
    const int k = S.lastKicker;
    // Nothing is judged once somebody holds the ball, because AIAUD_onPossessionChange deals with
    // that case, nor when another player has kicked it since.
    if (AIAUD_isPlayer(BALL_getHolder()) || !AIAUD_isPlayer(k) || AI_state.playState != PLAYSTATE_IN_PLAY ||
        BALL_state.lastKicker != k)
        return 1;
    // 1.
    const KickState &ks = AI_players[k].kickState;
    const int32_t ax = ks.dx, az = ks.dz;
    // Lengthwise means more z than x, over 320 units of z and a distance of at least 96. With dx
    // 200 and dz -500 the class is 0; with dx 600 and dz 500 it is 2.
    if (std::abs(az) > std::abs(ax) && std::abs(az) > 320 && ks.distance >= 96)
        S.kickDirClass = az > 0 ? 1 : 0;
    else
        S.kickDirClass = 2;
    const int32_t targetZ = S.kickStartPos[2] + az;
    // 2.
    if (S.kickKind == 4) {
        crossOutcome(k);
        return 1;
    }
    // 3.
    if (NARR_getState() == 8) {
        goalKickOutcome();
        return 1;
    }
    // 4.
    if (AIAUD_inDefendingThird(k) && std::abs(S.kickStartPos[2]) > boxLine() - 240 && NARR_getState() != 3) {
        clearanceOutcome(k, targetZ);
        return 1;
    }
    // 5.
    if (S.kickKind == 3 && !AIAUD_isKeeper(k) && !AIAUD_inOwnHalf(k) &&
        std::abs(AIAUD_playerPos(k)->z) >= PITCH_geometry.length / 16)
        longShotOutcome(k);
    return 1;
}

void AIAUD_onTrap(int player)
{
    if (AIAUD_isPlayer(S.lastKicker) && AIAUD_isPlayer(player) && player != S.lastKicker &&
        AI_state.playState == PLAYSTATE_IN_PLAY)
        S.trapNote = 1;
}

int AIAUD_onPossessionChange(int h)
{
    const int k = S.lastKicker;
    const int prev = NARR_getPrevState();
    // States 1 and 7 are the ones set here for crosses and clearances, and 8 selects the goal-kick
    // judgement, so those kicks are left to AIAUD_kickOutcome. An early return keeps lastKicker as
    // it is.
    if (!AIAUD_isPlayer(k) || !AIAUD_isPlayer(h) || BALL_state.prevHolder != k || prev == 1 || prev == 7 ||
        prev == 8 || AI_state.playState != PLAYSTATE_IN_PLAY || h == k)
        return 0;
    int result = 0;
    if (AIAUD_teamMates(k, h)) {
        result = AIAUD_onPass(k, h);
    } else {
        // Losing the ball to the other team ends a run of switches of play.
        S.switchPlayNote = 0;
        GeomVector v;
        const int32_t d = GEOM_vectorApprox(startPos(), AIAUD_playerPos(h), &v);
        // A ball that travelled 80 units or less, or ran loose for more than 120 ticks, is not
        // treated as an interception.
        if (d <= 80 || looseTicks() > 120) {
            // Nothing to say.
        } else if (AIAUD_isKeeper(k) && AIAUD_inDefendingThird(k) && AIAUD_inAttackingThird(h)) {
            S.playTick = now();
            // The case counts as handled even when the receiver stands in the penalty area and no
            // line is asked for.
            if (!AIAUD_inPenaltyArea(h))
                AIAUD_requestLine(S.kickKind == 10 ? 1255 : 1245, 0);
            result = 1;
        } else if (!AIAUD_isKeeper(h) && NARR_isChanceOnGoal(k, d, h)) {
            AIAUD_requestLine(731, 1);
            result = 1;
        } else if (AIAUD_isKeeper(k)) {
            result = 0;
        } else if (prev == 5) {
            AIAUD_requestLine(1410, 0);
            result = 1;
        } else if (!AIAUD_isKeeper(h)) {
            // Candidates are collected on level 1 and one of them is chosen at the flush, so
            // leftovers must go first.
            AIAUD_clearQueues();
            bool said = true;
            if (prev == 2) {
                if (!AIAUD_inPenaltyArea(h)) {
                    queue(1371);
                    NARR_addPoints(-1, 0, k);
                }
            } else if (d <= 400) {
                said = false;
            } else {
                // Records that a special case was chosen, not that its line was accepted. A
                // refused 733 or 1447 still keeps the general lines below from being queued.
                bool queued = false;
                if (prev != 3 && prev != 5) {
                    NARR_addPoints(2, 1, h);
                    NARR_addPoints(-1, 0, k);
                    if (S.kickKind == 2) {
                        if (d > 560 && AIAUD_hadUpfieldTarget(h, k, v.dx, v.dz)) {
                            queue(733);
                            queued = true;
                        } else if (AIAUD_inDefendingThird(k) && CONTACT_getPlayerDistance(k, h) > 1200 &&
                                   std::abs(v.dx) < std::abs(v.dz) && !AIAUD_inPenaltyArea(h)) {
                            queue(1447);
                            queued = true;
                        }
                    }
                }
                if (!queued && now() - S.lastPossLineTick >= 300) {
                    const bool box = AIAUD_inPenaltyArea(h) != 0;
                    int line;
                    if (AIAUD_inDefendingThird(h))
                        line = box ? 743 : 742;
                    else if (AIAUD_inAttackingThird(h))
                        line = box ? 1535 : 741;
                    else {
                        // Both lines may compete. 740 passes this 80 in 100 and then its own table
                        // chance of 60, so it gets in about 48 times in 100 at best, while 744 is
                        // put forward each time.
                        if (RAND_get() % 100 < 80)
                            queue(740);
                        line = 744;
                    }
                    queue(line);
                }
            }
            if (said) {
                // Runs when the general lines were held back by the 300-tick quiet period, so a
                // trap can still be mentioned soon after another line.
                if (now() - S.lastPossLineTick < 300 && S.trapNote && !AIAUD_inOwnHalf(h) && !AIAUD_inPenaltyArea(h))
                    queue(1357);
                result = sayQueued();
            }
        }
    }
    S.prevKicker = k;
    // Closes the kick: until the next AIAUD_onKick there is no kicker to judge.
    S.lastKicker = -1;
    return result;
}

int AIAUD_onPass(int k, int h)
{
    GeomVector v;
    const int32_t d = GEOM_vectorApprox(startPos(), AIAUD_playerPos(h), &v);
    // 1.
    if (d <= 80 || BALL_state.prevHolder != k || looseTicks() > 120)
        return 0;
    // 2.
    if (AIAUD_isKeeper(k)) {
        if (S.kickKind != 10)
            return 0;
        // A long ball of 1600 or more that goes more along the pitch than across it gets 1256;
        // shorter or more sideways ones get 1254, and those under 560 nothing.
        if (d >= 1600 && std::abs(v.dx) < std::abs(v.dz))
            return AIAUD_requestLine(1256, 0);
        if (d < 560)
            return 0;
        return AIAUD_requestLine(1254, 0);
    }
    // 3.
    if (AIAUD_isKeeper(h))
        return 0;
    // 4.
    const int s = NARR_getPrevState();
    if (s == 2 || s == 3) {
        NARR_addPoints(1, 0, k);
        return AIAUD_inPenaltyArea(h) ? AIAUD_requestLine(s == 2 ? 1391 : 1535, 0) : 0;
    }
    if (s == 5) {
        if (AIAUD_inAttackingThird(h))
            S.setPieceAttackTick = now();
        if (AIAUD_inPenaltyArea(h))
            return AIAUD_requestLine(1418, 0);
        return d >= 1600 ? AIAUD_requestLine(1419, 0) : 0;
    }
    // 5.
    AIAUD_clearQueues();
    if (S.kickKind == 14) {
        queue(1352);
        AIAUD_flushQueues(0);
        S.lastPossLineTick = now();
        NARR_addPoints(1, 0, k);
        return 1;
    }
    // 6.
    const WorldPos *hp = AIAUD_playerPos(h);
    // A ball from a wide position (more than 1056 from the middle) to a team-mate in the box
    // within 480 of the middle. It earns three points and moves the tracker to state 10, whether
    // or not the line is spoken.
    if (AIAUD_inAttackingThird(k) && std::abs(S.kickStartPos[0]) > 1056 && AIAUD_inAttackingThird(h) &&
        AIAUD_inPenaltyArea(h) && std::abs(hp->x) < 480 && (s == 0 || s == 1 || s == 6)) {
        NARR_addPoints(3, 0, k);
        NARR_setState(10);
        queue(S.kickKind == 2 ? 1435 : 1434);
        AIAUD_flushQueues(0);
        S.lastPossLineTick = now();
        return 1;
    }
    // 7.
    S.switchReceiver = h;
    const uint32_t t = now();
    if (S.kickKind == 2) {
        // The run counts kicks of kind 2 that follow one another within 300 ticks. Passes at ticks
        // 1000, 1100 and 1200 give 1, 2 and 3; one at 1500 is 300 late, so it sets the count to 0
        // and the pass after it starts again at 1. A receiver in his own defending third also ends
        // the run.
        if (AIAUD_inDefendingThird(h)) {
            S.switchPlayNote = 0;
        } else if (S.switchPlayNote != 0) {
            if (t - S.switchTick >= 300) {
                S.switchPlayNote = 0;
            } else {
                S.switchPlayNote++;
                S.switchTick = t;
            }
        } else {
            S.switchPlayNote = 1;
            S.switchTick = t;
        }
        // The threshold is drawn afresh for each pass as 3, 4 or 5, so a longer run is more likely
        // to be mentioned. It needs a possession line within the last 360 ticks.
        if (t - S.lastPossLineTick < 360 && S.switchPlayNote >= 3 + (int)(RAND_get() % 3) && d >= 288 &&
            !AIAUD_inPenaltyArea(h)) {
            queue(1442);
            AIAUD_flushQueues(0);
            S.lastPossLineTick = t;
            NARR_addPoints(1, 0, k);
            return 1;
        }
        if (!AIAUD_inDefendingThird(h)) {
            if (AIAUD_inPenaltyArea(h)) {
                queue(1535);
                NARR_addPoints(3, 0, k);
            } else if (std::abs(v.dx) < std::abs(v.dz) && forward(k, v.dz)) {
                if (t - S.lastPossLineTick < 300 || d <= 960)
                    return 0;
                const int n = TEAM_findNearestToBall(opponentTeam(h), TEAM_NO_KEY);
                if (AIAUD_inAttackingThird(h) && AIAUD_isPlayer(n) && CONTACT_getPlayerDistance(h, n) > 352) {
                    queue(1443);
                    NARR_addPoints(1, 0, k);
                } else if (d >= 1600) {
                    queue(1440);
                    NARR_addPoints(2, 0, k);
                } else if (d < 1120 || TACTICS_passLaneScore(k, h, &v) != 0) {
                    // For forward passes over 960 to a receiver who is not free in the attacking
                    // third: 1000 gives 1438, 1300 gives 1438 or, with a lane score of 0, 1441,
                    // and 1700 gives 1440.
                    queue(1438);
                    NARR_addPoints(1, 0, k);
                } else {
                    queue(1441);
                }
                if (d >= 1120)
                    S.longPassTick = t;
            } else if (std::abs(v.dz) < 160 && std::abs(v.dx) >= 960) {
                const int32_t kx = S.kickStartPos[0];
                // The 80-unit band on each side of the middle keeps a pass that barely crosses it
                // from counting. A start at x 500 and a receiver at -500 qualify, with dx 1000.
                if ((kx > 80 && hp->x < -80) || (kx < -80 && hp->x > 80))
                    queue(1450);
            }
        }
    } else {
        // 8.
        if (t - S.lastPossLineTick < 300)
            return 0;
        if (S.kickKind == 1 && !AIAUD_inOwnHalf(h) && !AIAUD_inPenaltyArea(h)) {
            if (std::abs(v.dx) < std::abs(v.dz) && forward(k, v.dz) && d >= 1120)
                queue(1445);
            // The trap line is a fallback, also used when 1445 was put forward but refused by its
            // gate.
            if (!levelOneHolds() && S.trapNote)
                queue(1357);
        }
    }
    // 9.
    return sayQueued();
}

int AIAUD_hadUpfieldTarget(int h, int k, int32_t dx, int32_t dz)
{
    if (!AIAUD_isPlayer(h) || !AIAUD_isPlayer(k))
        return 0;
    const int direction = fold(MATH_atan2(dx, dz));
    const AITeam &team = AI_teams[AI_players[k].team & 1];
    const int32_t hz = std::abs(AIAUD_playerPos(h)->z);
    int best = 99999;
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        const int p = team.slots[i];
        if (!AIAUD_isPlayer(p) || p == k || AIAUD_isKeeper(p) || !AIAUD_inAttackingThird(p))
            continue;
        // Compares distances from halfway: the team-mate must be at least 96 units nearer a goal
        // line than the interceptor.
        if (std::abs(AIAUD_playerPos(p)->z) - hz < 96)
            continue;
        GeomVector v;
        const int32_t len = GEOM_vectorApprox(startPos(), AIAUD_playerPos(p), &v);
        if (len <= 96 || len >= 2400)
            continue;
        // The outer fold closes the gap at half a turn: headings 500 and -500 differ by 1000,
        // which folds to -24 and so counts as 24.
        const int diff = std::abs(fold(fold(MATH_atan2(v.dx, v.dz)) - direction));
        if (diff < best)
            best = diff;
    }
    // 114 of 1024 units is about 40 degrees to either side. With no candidate, best stays at 99999
    // and the answer is 0.
    return best < 114 ? 1 : 0;
}

void AIAUD_resetAnalysis()
{
    // Drops a judgement still waiting from the previous period, so that it cannot fire in the new
    // one.
    S.deferCallback = nullptr;
    S.deferDelay = 0;
    S.recapTick = 0;
    S.lastTackleTick = 0;
    S.lastPossLineTick = 0;
    S.switchTick = 0;
    S.switchPlayNote = 0;
    S.trapNote = 0;
    for (int32_t &f : S.looseBallFlags)
        f = 0;
    // No player blocks the commentary after a period start.
    S.commentaryBlocker = -1;
    S.saveTickB = 0;
    S.attackTickA = 0;
    S.attackTickB = 0;
    S.lastSaveTick = 0;
    S.woodworkTickA = S.woodworkTickB = 0;
    S.saveTickC = 0;
    S.saveSide = 2;
    S.lastGoalTick = 0;
}

void AIAUD_getScoresHighLow(int *high, int *low)
{
    // Either pointer may be null when only one score is wanted; a draw gives the same number for
    // both.
    const int a = STATS_match.score[0], b = STATS_match.score[1];
    if (high)
        *high = a > b ? a : b;
    if (low)
        *low = a > b ? b : a;
}
