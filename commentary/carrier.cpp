// Ball-carrier commentary (see carrier.h).
#include "commentary/carrier.h"

#include "cmn/math.h"
#include "cmn/print.h"
#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "commentary/names.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/rules/team.h"

#include <cstdio>
#include <cstdlib>

namespace {

AiaudState &S = AIAUD_state;

// Brings a heading of 1024 units a turn into -511..512, so that differences across the wrap
// compare by size: 1000 becomes -24.
int fold(int a)
{
    a &= 1023;
    return a > 512 ? a - 1024 : a;
}

// Distance from the halfway line, where z is 0; it is the same for both ends of the pitch.
int32_t absZ(int p)
{
    return std::abs(AIAUD_playerPos(p)->z);
}

int opponentsOf(int p)
{
    return AI_teams[AI_players[p].team & 1].opponent & 1;
}

void queue(int line)
{
    AIAUD_queueLine(line, 1);
}

// The first line for a new dribbler differs from the repeat for the same one, and the count starts
// again at 1 when the dribbler changes.
void dribbleLine(int p)
{
    if (p == S.lastDribbler) {
        queue(1538);
        S.dribbleCount++;
    } else {
        queue(1539);
        S.lastDribbler = p;
        S.dribbleCount = 1;
    }
}

bool dribbling(int p)
{
    return AI_players[p].action == ACTION_DRIBBLE_RUN;
}

// Step 2: whom the carrier takes on, and how it ended: 0 still on, 1 a
// defender beaten with another ahead, 2 with only the keeper ahead, 3 with
// nobody ahead, 4 the keeper beaten with someone still back, 5 the keeper
// beaten with nobody back.
int challenge(int p)
{
    const int opp = opponentsOf(p);
    // The challenger is kept between calls: one call picks him, later calls judge him. He must
    // stand at least 80 units farther from halfway than the carrier, otherwise nobody is taken on
    // yet.
    if (!AIAUD_isPlayer(S.challenger)) {
        const int c = AIAUD_findGoalSide(opp, -1, 6, 50);
        S.challenger = AIAUD_isPlayer(c) && absZ(c) >= absZ(p) + 80 ? c : -1;
        return 0;
    }
    const int c = S.challenger;
    // A challenger more than 160 units from the ball is out of the duel; he is dropped without an
    // outcome and the next call looks for another.
    if (PLAYER_distanceToBall(c) > 160) {
        S.challenger = -1;
        return 0;
    }
    // Beaten means the carrier is more than 96 units farther from halfway than the challenger.
    // With the challenger at 1000, the carrier must be past 1096.
    if (absZ(p) <= absZ(c) + 96)
        return 0;
    // The beaten man is excluded, otherwise he could be found again as the next one ahead.
    // Clearing the challenger makes each outcome come back just once.
    const int next = AIAUD_findGoalSide(opp, c, 6, 50);
    S.challenger = -1;
    if (!AIAUD_isKeeper(c))
        return AIAUD_isPlayer(next) ? (AIAUD_isKeeper(next) ? 2 : 1) : 3;
    return AIAUD_isPlayer(next) ? 4 : 5;
}

void callName(int p)
{
    char text[64];
    std::snprintf(text, sizeof text, "Calling player %d name\n", AI_players[p].index);
    PRINT_print(PRINT_SOUND, "%s", text);
    AIAUD_callPlayerName(p);
    std::snprintf(text, sizeof text, "Done with player %d name\n", AI_players[p].index);
    PRINT_print(PRINT_SOUND, "%s", text);
}

} // namespace

int AIAUD_findGoalSide(int team, int excluded, int near, int cone)
{
    if (team < 0 || team > 1)
        return -1;
    const AITeam &t = AI_teams[team];
    // Degrees to heading units, rounded to nearest: a cone of 50 gives 142, one of 120 gives 341.
    // It is the allowance to either side of the line.
    const int coneUnits = (cone * 1024 + 180) / 360;
    const WorldPos &ball = BALL_state.pos;
    // Side 0 defends the goal at negative z and side 1 the one at positive z.
    const int32_t goalZ = (t.side & 1) == 0 ? -PITCH_geometry.halfLength : PITCH_geometry.halfLength;
    const int line = fold(MATH_atan2(ball.x, ball.z - goalZ));
    int best = -1;
    int32_t bestDistance = 0;
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        const int q = t.slots[i];
        if (!AIAUD_isPlayer(q) || q == excluded)
            continue;
        const int32_t d = PLAYER_distanceToBall(q);
        // Either test is enough: a player close to the ball counts even when he is not between it
        // and his goal. With near 0 practically only the cone is left.
        const bool close = d <= near * 16;
        const bool goalSide = std::abs(fold(PLAYER_headingToBall(q) - line)) <= coneUnits;
        if (!close && !goalSide)
            continue;
        // The strict comparison keeps the earlier slot when two players are equally near.
        if (best < 0 || d < bestDistance) {
            best = q;
            bestDistance = d;
        }
    }
    return best;
}

void AIAUD_onBallCarrier(int p)
{
    if (!AIAUD_isPlayer(p))
        return;
    const uint32_t now = AI_getFrameCount();
    const AIPlayer &pl = AI_players[p];
    const WorldPos *at = AIAUD_playerPos(p);
    const uint32_t possession = NARR_getPossessionTicks();
    // 1, 2.
    if (!AIAUD_isKeeper(p))
        S.pressureNoted = 0;
    // Runs ahead of the speed test below, so that the challenger is followed even on frames in
    // which nothing is said.
    const int outcome = challenge(p);
    // 3.
    const Fixed vx = ACTOR_getVelocityX(pl.actor), vz = ACTOR_getVelocityZ(pl.actor);
    // Goes on only when the movement along the pitch is at least as large as that across it and
    // the speed is 4.0 or more in 16.16.
    if (std::abs(vx) > std::abs(vz) || ACTOR_getSpeed(pl.actor) <= 0x3FFFF)
        return;
    // 4.
    if (std::abs(at->z) < std::abs(S.lastZ))
        S.attackTickA = S.attackTickB = 0;
    S.lastZ = at->z;
    // 5. A run down the wing.
    if (AIAUD_inOwnZone(p) || possession < 61 || std::abs(at->z) <= PITCH_geometry.halfLength * 3 / 4 ||
        std::abs(at->x) <= 1056) {
        S.runNoted = 0;
    } else if (!S.runNoted) {
        // Set before the roll, so that one run gets one chance of 40 percent and not a new one
        // every frame.
        S.runNoted = 1;
        if (RAND_get() % 100 < 40)
            AIAUD_requestLine(1537, 0);
    }
    // 6.
    AIAUD_clearQueues();
    // 7. A man beaten.
    if (outcome != 0 && possession >= 31 && !AIAUD_inOwnZone(p)) {
        S.lastCarrier = p;
        NARR_addPoints(3, 0, p);
        switch (outcome) {
        case 1:
            if (dribbling(p))
                dribbleLine(p);
            else
                queue(1533);
            break;
        case 2:
            // A tick of 0 means the line was not yet spoken in this attack; later frames only
            // renew the tick.
            if (S.attackTickA == 0)
                queue(1536);
            if (dribbling(p))
                dribbleLine(p);
            S.attackTickA = now;
            break;
        case 3:
            if (S.attackTickB == 0)
                queue(1546);
            if (dribbling(p))
                dribbleLine(p);
            S.attackTickB = now;
            break;
        case 4: queue(1547); break;
        default:
            if (S.attackTickB == 0)
                queue(1547);
            S.attackTickB = now;
            if (dribbling(p))
                S.openGoalTick = now;
            break;
        }
        AIAUD_flushQueues(0);
        return;
    }
    const int opp = opponentsOf(p);
    // 8. Nobody ahead.
    if (!AIAUD_isPlayer(AIAUD_findGoalSide(opp, -1, 2, 50))) {
        if (S.attackTickB == 0) {
            queue(1546);
            AIAUD_flushQueues(0);
        }
        S.lastCarrier = p;
        S.attackTickB = now;
        return;
    }
    // 9. Only the keeper ahead.
    const int d = AIAUD_findGoalSide(opp, -1, 0, 80);
    const int keeper = TEAM_findKeeper(opp);
    // The keeper being nearest is not enough. A second search without him reaches wider, to 192
    // units or 120 degrees either side, so that a chasing defender still counts.
    const bool defenders = d != keeper || AIAUD_isPlayer(AIAUD_findGoalSide(opp, keeper, 12, 120));
    if (!defenders) {
        if (S.attackTickA == 0) {
            queue(1536);
            AIAUD_flushQueues(0);
        }
        S.lastCarrier = p;
        S.attackTickA = now;
        return;
    }
    // 10a. A goalkeeper far out of his area with the ball.
    bool toC = false;
    if (!S.pressureNoted && !(BALL_state.flags & BALLFLAG_AT_FEET)) {
        if (!AIAUD_isKeeper(p)) {
            toC = true;
        } else if (!AIAUD_inPenaltyArea(p) && possession > 120 && std::abs(S.holderStartZ) > PITCH_geometry.boxLineZ) {
            // Until he is more than 320 units nearer to halfway than the box line, wait:
            // pressureNoted stays 0 and later frames test again.
            if (std::abs(at->z) >= PITCH_geometry.boxLineZ - 320)
                return;
            queue(1253);
            AIAUD_flushQueues(0);
            S.lastCarrier = -1;
            S.holderStartZ = 0;
            S.pressureNoted = 1;
            return;
        }
    }
    // 10b. A goalkeeper in the opponents' half.
    if (!toC && AIAUD_isKeeper(p) && !AIAUD_inOwnHalf(p) && possession > 240) {
        NARR_setState(6);
        // lastCarrier keeps the line from repeating while the same goalkeeper goes on; the return
        // still holds back the steps below.
        if (p != S.lastCarrier) {
            S.holderStartZ = 0;
            S.lastCarrier = p;
            queue(1244);
            AIAUD_flushQueues(0);
        }
        return;
    }
    // 10c. Playing on hurt.
    if ((pl.flags & PLAYERFLAG_INJURED) && !AIAUD_isKeeper(p) && !AIAUD_inDefendingThird(p) && possession > 90) {
        if (p != S.lastCarrier) {
            S.lastCarrier = p;
            S.holderStartZ = 0;
            queue(1542);
        }
        AIAUD_flushQueues(0);
        return;
    }
    // 10d. A long run toward goal.
    const int32_t gained = at->z - S.holderStartZ;
    const bool onward = AIAUD_sideOf(p) == 1 ? gained <= -800 && vz < 0 : gained >= 800 && vz > 0;
    if (!onward)
        return;
    if (AIAUD_isKeeper(p) || AIAUD_inOwnHalf(p)) {
        S.lastCarrier = -1;
        // A start of 0 makes the distance count from the halfway line.
        S.holderStartZ = 0;
        return;
    }
    if (possession > 180 && !AIAUD_inOwnZone(p)) {
        if (possession > 300 && p != S.lastCarrier) {
            NARR_setState(6);
            S.lastCarrier = p;
            NARR_addPoints(2, 0, p);
            if (!AIAUD_inPenaltyArea(p)) {
                // Turned so that negative means the run began in the carrier's own half, whichever
                // way he attacks.
                const int32_t startFwd = AIAUD_sideOf(p) == 0 ? S.holderStartZ : -S.holderStartZ;
                if (startFwd < -48) {
                    queue(1544);
                    queue(177);
                } else if (startFwd < 560) {
                    queue(1540);
                }
                if (!AIAUD_inOwnZone(p)) {
                    const AITeam &own = AI_teams[pl.team & 1];
                    int ahead = 0;
                    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
                        const int q = own.slots[i];
                        if (AIAUD_isPlayer(q) && q != p && !AIAUD_inOwnZone(q))
                            ahead++;
                    }
                    // The carrier is not counted, so seven or more team-mates must be forward.
                    if (ahead > 6)
                        queue(1545);
                }
            }
        }
        // The name is called after 180 ticks of possession, the remarks above only after 300 and
        // once for a carrier; the flush comes last, after both.
        callName(p);
        AIAUD_flushQueues(0);
    }
}
