// What the commentary reads of the match (see facts.h).
#include "commentary/facts.h"

#include "commentary/aiaud.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "shell/options.h"

// Answers the commentary's questions about players, the ball and the clock by reading the match's
// global state. A player number is checked with AIAUD_isPlayer before it indexes AI_players, and
// one out of range gets a neutral answer such as 0 or a null pointer. The pitch tests compare z
// with the direction from AIAUD_sideOf, so the team number alone never tells which way a player
// attacks.
int AIAUD_isPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS ? 1 : 0;
}

int32_t *AIAUD_playerCounters(int p)
{
    if (!AIAUD_isPlayer(p))
        return nullptr;
    const AIPlayer &pl = AI_players[p];
    // A squad row outside the side's slots falls back to p modulo the team size.
    const int slot = pl.squadRow >= 0 && pl.squadRow < AIAUD_SIDE_SLOTS ? pl.squadRow : p % AI_TEAM_PLAYERS;
    return AIAUD_sides[pl.team & 1].counters[slot];
}

const int32_t *AIAUD_readCounters(int p)
{
    static const int32_t none[4] = {0, 0, 0, 0};
    const int32_t *c = AIAUD_playerCounters(p);
    // The shared zeros let a caller index the result without a null test.
    return c ? c : none;
}

const WorldPos *AIAUD_playerPos(int p)
{
    static const WorldPos nowhere{0, 0, 0};
    return AIAUD_isPlayer(p) ? ACTOR_getPosition(AI_players[p].actor) : &nowhere;
}

int AIAUD_sideOf(int p)
{
    return AIAUD_isPlayer(p) ? AI_teams[AI_players[p].team & 1].side & 1 : 0;
}

int AIAUD_isKeeper(int p)
{
    return AIAUD_isPlayer(p) && !AI_players[p].isOutfield ? 1 : 0;
}

int AIAUD_teamMates(int a, int b)
{
    return AIAUD_isPlayer(a) && AIAUD_isPlayer(b) && AI_players[a].team == AI_players[b].team ? 1 : 0;
}

namespace {

int32_t sixth()
{
    // The pitch is measured from its centre, so the outer third begins at L/2 - L/3 = L/6: a
    // length of 6000 gives 1000.
    return PITCH_geometry.length / 6;
}

} // namespace

int AIAUD_inAttackingThird(int p)
{
    if (!AIAUD_isPlayer(p))
        return 0;
    const int32_t z = AIAUD_playerPos(p)->z;
    return AIAUD_sideOf(p) == 0 ? z >= sixth() : z < -sixth();
}

int AIAUD_inDefendingThird(int p)
{
    if (!AIAUD_isPlayer(p))
        return 0;
    const int32_t z = AIAUD_playerPos(p)->z;
    return AIAUD_sideOf(p) == 0 ? z < -sixth() : z >= sixth();
}

int AIAUD_inOwnHalf(int p)
{
    if (!AIAUD_isPlayer(p))
        return 0;
    const int32_t z = AIAUD_playerPos(p)->z;
    return AIAUD_sideOf(p) == 0 ? z < 0 : z >= 0;
}

int AIAUD_inOwnZone(int p)
{
    // The player test is needed because AIAUD_inAttackingThird gives 0 for no player, which the
    // negation would turn into 1.
    return AIAUD_isPlayer(p) && !AIAUD_inAttackingThird(p) ? 1 : 0;
}

int AIAUD_inPenaltyArea(int p)
{
    return AIAUD_isPlayer(p) && PITCH_inPenaltyArea(AIAUD_playerPos(p)) ? 1 : 0;
}

int32_t AIAUD_ballHeight()
{
    const int32_t m = BALL_state.peakHeight, y = BALL_state.pos.y;
    return m > y ? m : y;
}

int AIAUD_pathMarkAhead(int mark)
{
    const BallPath &p = BALL_state.path;
    int32_t tick = p.goalTick;
    // A negative tick means the path has no such mark. With goalTick -1 and frameHitTick 40, mark
    // 1 uses 40 and mark 2 finds nothing.
    if (mark == 1 && p.frameHitTick >= 0 && (tick < 0 || p.frameHitTick < tick))
        tick = p.frameHitTick;
    if (tick < 0 || tick < BALL_state.flightTick)
        return 0;
    return BALL_getPathIndex(&p, tick - BALL_state.flightTick) >= 0 ? 1 : 0;
}

int AIAUD_firstBounce(WorldPos *out)
{
    const BallPath &p = BALL_state.path;
    for (int i = 0; i < p.listCount[BALL_LIST_BOUNCES] && i < BALL_TICK_LIST_MAX; i++) {
        const int t = p.lists[BALL_LIST_BOUNCES][i];
        // Bounces before the current flight tick are over; one whose point can't be had is passed
        // over for the next.
        if (t >= BALL_state.flightTick && BALL_getPathPoint(t, out, nullptr, nullptr))
            return 1;
    }
    return 0;
}

int32_t AIAUD_scaledTime()
{
    if (AI_clock.periodLength == 0)
        return 0;
    // The product is widened to 64 bits before the division. 200 seconds of a 300-second period
    // give 200 * 2700 / 300 = 1800.
    return (int32_t)((int64_t)AI_clock.periodSeconds * 2700 / (int64_t)AI_clock.periodLength);
}

int AIAUD_modeClass()
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g ? OPTIONS_getModeClass(g) : 0;
}

int AIAUD_teamOf(int p)
{
    return AIAUD_isPlayer(p) ? AI_players[p].team & 1 : 0;
}

int AIAUD_isLate()
{
    // The added-time flag is enough by itself, even when the period length is 0.
    if (AI_clock.periodIndex == 1 &&
        (AIAUD_state.addedTimeFlag || (AI_clock.periodLength != 0 && AIAUD_scaledTime() >= 2100)))
        return 1;
    return NARR_isLatePeriod() ? 1 : 0;
}

int AIAUD_inShootout()
{
    return AI_clock.periodKind == 3 ? 1 : 0;
}

int32_t AIAUD_goalDistance(int p)
{
    const WorldPos goal{0, 0, AIAUD_sideOf(p) == 0 ? PITCH_geometry.halfLength : -PITCH_geometry.halfLength};
    GeomVector v;
    return GEOM_vectorApprox(AIAUD_playerPos(p), &goal, &v);
}

int AIAUD_crossTest(int kicker, int receiver)
{
    if (!AIAUD_isPlayer(kicker) || !AIAUD_isPlayer(receiver))
        return 0;
    const AiaudState &s = AIAUD_state;
    const WorldPos start{s.kickStartPos[0], s.kickStartPos[1], s.kickStartPos[2]};
    GeomVector v;
    const int32_t d = GEOM_vectorApprox(&start, AIAUD_playerPos(receiver), &v);
    return NARR_isChanceOnGoal(kicker, d, receiver);
}

int32_t AIAUD_ballSpeed()
{
    return BALL_state.groundSpeed;
}

void AIAUD_fadeCrowdEvents(int ticks)
{
    AIAUD_hooks()->crowdEventFade(ticks);
}
