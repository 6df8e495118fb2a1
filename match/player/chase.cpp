// Chasing the loose ball, dropping back and the stop-and-flick trick.
#include "match/player/chase.h"

#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/player/cpupass.h"
#include "match/player/cpureach.h"
#include "match/player/intercept.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rng.h"

namespace {

// The claimant counts as near when his run target is closer to him than this; from this distance
// on jostles refuses.
constexpr int32_t JOSTLE_NEAR = 288;
// JOSTLE_MARGIN and SHADOW_DISTANCE are indexed by levelOf, so they need one entry for each level
// 0 to 2.
constexpr int JOSTLE_MARGIN[3] = {0, 5, 10};
constexpr int SHADOW_DISTANCE[3] = {20, 15, 10};
constexpr int32_t HUMAN_FAR = 192;
constexpr int OVERRIDE_TURN = 85;
constexpr int32_t LINE_MARGIN = 16;
constexpr int32_t TAKE_NEAR = 32, TAKE_REACH = 96, TAKE_HIGH = 96, TAKE_CLOSE = 48, TAKE_LOW = 48;
constexpr int TAKE_FACING = 341;
constexpr int32_t DROP_BACK = 288;
// Keeps the low 29 bits of a message kind and drops the top three before the kind is compared.
constexpr uint32_t KIND_MASK = 0x1FFFFFFF;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int fold(int h) { return ACTOR_normHeading(h); }
int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
// The clamp keeps the level a valid index for the three-entry tables above, whatever the team
// record holds.
int levelOf(int team) { return clampInt(AI_teams[team].aiLevel, 0, 2); }
// Turns a z into progress toward the goal the team attacks: negative is the team's own half,
// whichever way it plays.
int32_t forwardZ(int team, int32_t z) { return z * CPUAI_attackDir(team); }
int32_t thirdLine() { return std::abs(PITCH_geometry.thirdLineZ[0]); }
// The larger of the present height and the peak, so a ball that is low now still counts as high
// while its peakHeight is high.
int32_t ballHigh() { return BALL_state.pos.y > BALL_state.peakHeight ? BALL_state.pos.y : BALL_state.peakHeight; }

// Ticks from now to a predicted ball event. A prediction of 40 at flight tick 25 gives 15; at
// flight tick 41 it gives -1, the same answer as no prediction at all. 0 means this very tick, so
// callers test for >= 0.
int ticksUntil(int kind)
{
    const int t = BALL_getPredictedTick(kind);
    if (t < 0)
        return -1;
    const int left = t - BALL_state.flightTick;
    return left < 0 ? -1 : left;
}

// Falls back on where he stands when the actor has no target, so callers can measure to it without
// a null check.
const WorldPos &runTarget(int p)
{
    const WorldPos *t = ACTOR_getTarget(AI_players[p].actor);
    return t ? *t : posOf(p);
}

// The kinds of a team's own last kick that rule the jostle out.
bool ownPassKind(int kind)
{
    switch (kind) {
    case 1: case 2: case 4: case 6: case 9: case 10: case 11: case 12: case 14: return true;
    default: return false;
    }
}

// The jostle: a computer player goal-side of the opposing claimant shadows
// him when the claimant is nearer the ball.
bool jostles(int player, int claimant, int32_t value)
{
    const AIPlayer &p = AI_players[player];
    // Only computer players shadow; with no valid opposing claimant there is nobody to shadow, and
    // the lookups below would index outside the table.
    if (p.controller >= 0 || !validPlayer(claimant))
        return false;
    const int team = teamOf(player);
    const BallState &b = BALL_state;
    if (approx(&posOf(claimant), &runTarget(claimant)) >= JOSTLE_NEAR || PLAYER_ballMovingAway(claimant))
        return false;
    // A ball landing beyond the third line on the attacking side is chased, not shadowed.
    if (forwardZ(team, b.landingPoint.z) > thirdLine())
        return false;
    if (p.subStep == 0 || p.subStep == CHASE_STEP_SHADOW || value == 5 || value == 6)
        return false;
    // Goal-side means strictly nearer his own goal line than the claimant; at equal distance he
    // does not shadow.
    const int32_t ownLine = PITCH_geometry.goalLineZ[AI_teams[team].side & 1];
    if (std::abs(posOf(player).z - ownLine) >= std::abs(posOf(claimant).z - ownLine))
        return false;
    if (validPlayer(b.lastKicker) && teamOf(b.lastKicker) == team && ownPassKind(b.kickKind))
        return false;
    // The margin is how much worse placed he must be before he gives up the direct chase; value 7
    // removes it. At level 2 (margin 10), with the claimant's target 100 from the ball, his own at
    // 120 passes and at 108 fails, which leaves the run distances to decide. Both ball distances
    // are taken from the run targets, not from where the players stand.
    const int32_t u = value == 7 ? 0 : JOSTLE_MARGIN[levelOf(team)];
    const int32_t mine = approx(&runTarget(player), &b.pos), his = approx(&runTarget(claimant), &b.pos);
    return mine > his + u ||
           ACTOR_getTargetDistance(p.actor) > ACTOR_getTargetDistance(AI_players[claimant].actor) + u;
}

void aimAt(WorldPos *target, const WorldPos &p) { *target = WorldPos{p.x, 0, p.z}; }

} // namespace

// Consumes the pending message and returns the chase step it asks for, or -1 to keep the present
// one. Kind 1 only delivers a number through *value; kind 2 requests a step; other kinds are just
// stored back masked. The caller must pass the opposing claimant, since a request may end in the
// jostle test.
int CHASE_readMessage(int player, int claimant, int32_t *value)
{
    if (!validPlayer(player))
        return -1;
    AIPlayer &p = AI_players[player];
    if (!p.messagePending)
        return -1;
    // Cleared before the kind is looked at, so a message is read once even when it leads to no
    // step.
    p.messagePending = 0;
    const int32_t kind = (int32_t)((uint32_t)p.messageKind & KIND_MASK), v = p.messageValue;
    if (kind == 1) {
        p.messageKind = 1;
        if (value)
            *value = v;
        return -1;
    }
    if (kind != 2) {
        p.messageKind = kind;
        return -1;
    }
    p.messageKind = 2;
    // Value 1 is obeyed from any step, while 2 and 4 count only in step 1 and 6 only releases a
    // shadowing player. A value whose step condition fails is not dropped: it goes on to the
    // jostle test at the end.
    if (v == 1)
        return 2;
    if (v == 2 && p.subStep == 1)
        return 3;
    if (v == 4 && p.subStep == 1)
        return 4;
    if (v == 6 && p.subStep == CHASE_STEP_SHADOW)
        return 0;
    return jostles(player, claimant, v) ? CHASE_STEP_SHADOW : -1;
}

// There is one message slot per player, so a second message sent before the first is read replaces
// it.
void CHASE_sendMessage(int player, int32_t kind, int32_t value)
{
    if (!validPlayer(player))
        return;
    AIPlayer &p = AI_players[player];
    p.messagePending = 1;
    p.messageKind = kind;
    p.messageValue = value;
}

// Replaces *target with the point the human's stick aims at and returns 1, or leaves it untouched
// and returns 0. It applies only when he is more than 192 from the ball, so close in the chase
// steers him itself.
int CHASE_humanOverride(int player, WorldPos *target)
{
    if (!validPlayer(player) || !target)
        return 0;
    AIPlayer &p = AI_players[player];
    const BallState &b = BALL_state;
    if (p.controller < 0 || PLAYER_distanceToBall(player) <= HUMAN_FAR)
        return 0;
    // A ball that is or peaks at 48 or higher can be steered away from only by the player who held
    // it last.
    if (ballHigh() >= 48 && b.prevHolder != player)
        return 0;
    const AITeam &T = AI_teams[teamOf(player)];
    // A player due to receive a pass, or a team with a one-touch kicker named, keeps the computed
    // run.
    if (validPlayer(T.slots[ROLE_ONE_TOUCH_KICKER]) || AI_state.passReceiver == player ||
        T.slots[ROLE_PASS_RECEIVER] == player)
        return 0;
    WorldPos pad;
    PLAYER_stickAimPoint(player, &pad);
    const WorldPos &at = posOf(player);
    // A stick within 85 of the computed direction counts as agreement, and the more exact computed
    // target stays.
    if (std::abs(fold(headingFrom(&at, &pad) - headingFrom(&at, target))) <= OVERRIDE_TURN)
        return 0;
    *target = pad;
    p.flags |= PLAYERFLAG_CARRYING; // bit 17: steered by his human
    return 1;
}

// How near the opposing claimant may be to the ball before a defender clears it rather than
// collecting it. The penalty area is tested first, so its 96 wins over the 192 given to the rest
// of the defensive third; elsewhere 0 switches the clearance off.
int32_t CHASE_takeAtOnceRadius(int player, const WorldPos *at)
{
    if (!validPlayer(player) || !at)
        return 0;
    const int team = teamOf(player);
    if (forwardZ(team, at->z) < 0 && PITCH_inPenaltyArea(at))
        return 96;
    if (forwardZ(team, at->z) < -thirdLine())
        return 192;
    return 0;
}

// Grows from half the level's cpuIgnoreBallTime at x = 0 to about the whole at x = 1. With a time
// of 30, c is 15 and x = 0.5 gives 22.5, cut to 22. The halving is an integer division, so 31
// gives the same c.
int32_t CHASE_dropBackTicks(int team, float x)
{
    if (x > 1.0f)
        x = 1.0f;
    if (x < 0.0f)
        x = 0.0f;
    const int32_t c = AI_getDifficultyRow(levelOf(team & 1))->cpuIgnoreBallTime / 2;
    return (int32_t)((float)c + (float)c * x);
}

// ---- the chase ----

int32_t PLAYER_actChaseBall(int player)
{
    if (!validPlayer(player))
        return 0;
    // Each tick runs in a fixed order: read the message, test the reasons to end, let the current
    // step choose a target or another action, move, then try to take the ball. A step that returns
    // through PLAYER_setAction skips the movement and the taking.
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = teamOf(player);
    AITeam &T = AI_teams[team];
    const BallState &b = BALL_state;
    const int claimant = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];
    const bool cpuTeam = T.humanControllers == 0;
    // 1, 2.
    WorldPos target;
    // The landing point is the default; a step that sets no target of its own runs there.
    aimAt(&target, b.landingPoint);
    // The opposing chaser reads this slot as its claimant, so it is written again on each tick of
    // the chase.
    T.slots[ROLE_BALL_WINNER] = player;
    // 3. A message; a value handed out counts as received.
    constexpr int32_t NO_VALUE = -0x7FFFFFFF;
    // A sentinel rather than 0, because 0 is a value a message may carry.
    int32_t value = NO_VALUE;
    const int step = CHASE_readMessage(player, claimant, &value);
    if (step >= 0)
        p.subStep = step;
    // A delivered value ends a computer player's chase just below. A human's player goes on
    // running but returns before the taking of the ball on that tick.
    const bool gotValue = value != NO_VALUE;
    // 4. With CPUCHASE_GIVE_UP on, a chase that has run for its level's
    // chase time is given up too, so that the player's frame decides afresh
    // from the race.
    if ((AI_state.restartCursorActive && AI_state.restartTaker == player) || AI_clock.periodKind == PERIOD_SHOOTOUT ||
        PLAYER_inPenaltyPractice() || (p.controller < 0 && gotValue) || validPlayer(b.holder) ||
        AI_state.playState != PLAYSTATE_IN_PLAY ||
        (CONFIG_getint("CPUCHASE_GIVE_UP") && p.frames >= ATTRIB_getLevelChaseTime(team)))
        return PLAYER_endAction(player);
    // 5. A high ball: the controlled touch where it comes below 76.
    if ((!cpuTeam || p.subStep == 3) && ballHigh() > 76) {
        // A team with a human tries this in any step, a wholly computer team only in step 3. A t
        // of -1 means the low point is past or not predicted, and the point read with it must not
        // be used.
        const int t = ticksUntil(BALL_POINT_LOW);
        WorldPos L;
        BALL_getPredictedPoint(BALL_POINT_LOW, &L);
        if (t >= 0 && !PLAYER_ballMovingAway(player) && PLAYER_canReachLowPoint(player, &L, t))
            return PLAYER_setAction(player, ACTION_TRAP_BALL, 1, 0, 0, 0);
    }
    // 6.
    if (p.actionParam1 > 0) {
        // A starting step handed over with the action is applied once and then cleared; left in
        // place, it would force the same step every tick. Coming after the message, it also
        // overrides a step the message asked for.
        p.subStep = p.actionParam1;
        p.actionParam1 = 0;
    }
    // 7.
    bool setRun = false;
    const WorldPos &at = posOf(player);
    WorldPos low, descent;
    BALL_getPredictedPoint(BALL_POINT_LOW, &low);
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &descent);
    // A step that writes p.subStep and breaks still moves on this tick's target; the new step is
    // first run on the next tick, unless a message changes it before then.
    switch (p.subStep) {
    case 0: {
        // A computer claimant who defends a ball dropping into his own half,
        // contested by an opponent or coming into his own penalty area, stays
        // with it while it comes down (the high-ball step: the header or the
        // first-time ball up the field) rather than waiting to trap it.
        const bool dropping = cpuTeam && CONFIG_getint("CPUCHASE_MEET_HIGH_BALLS") &&
                              ticksUntil(BALL_POINT_DESCENT) >= 0 && forwardZ(team, descent.z) < 0;
        // Without the drop condition this falls through to step 1, where the target set here
        // matters only if the claimant is trapping the ball; otherwise step 1 changes the action
        // and no run is made from here.
        if (cpuTeam && CPU_canContestDrop(player)) {
            aimAt(&target, descent);
            if (dropping) {
                p.subStep = 2;
                break;
            }
        } else if (dropping && PITCH_inPenaltyArea(&descent)) {
            aimAt(&target, descent);
            p.subStep = 2;
            break;
        } else if (ballHigh() > 96 || b.pos.y > 96) {
            const int t = ticksUntil(BALL_POINT_LOW);
            // He must be able to cover the distance with more than 48 to spare: a low point 200
            // away needs a run of over 248 in t ticks.
            if (t >= 0 && ACTOR_getRunDistance(actor, headingFrom(&at, &low), t, 1, 0) > approx(&at, &low) + 48) {
                if (t > 4)
                    AI_scheduleTick(t - 4);
                aimAt(&target, low);
            }
        }
        [[fallthrough]];
    }
    case 1:
        // While the claimant is trapping the ball the chase goes on in step 2 instead of handing
        // over to ACTION_SEEK_BALL.
        if (validPlayer(claimant) && AI_players[claimant].action == ACTION_TRAP_BALL) {
            p.subStep = 2;
            break;
        }
        return PLAYER_setAction(player, ACTION_SEEK_BALL, 1, 1, 0, 0);
    case 2:
        if (ticksUntil(BALL_POINT_DESCENT) >= 0) {
            const WorldPos &mine = runTarget(player);
            // A one in 64 chance per tick. The number is drawn only for a computer team and before
            // the costlier question is asked, so reordering the tests changes how many random
            // numbers are used.
            if (cpuTeam && (RNG_next() & 63) == 0 && PLAYER_wantsAerial(player, &low, ticksUntil(BALL_POINT_LOW)))
                return PLAYER_setAction(player, ACTION_AERIAL, 1, 0, 0, 0);
            aimAt(&target, descent);
            // The 256 is measured to the target the actor already has, not to the descent point
            // just chosen, which reaches the actor only in the movement below.
            if (approx(&at, &mine) < 256 && cpuTeam && PLAYER_canIntercept(player))
                return PLAYER_setAction(player, ACTION_INTERCEPT, 1, 0, 0, 0);
        } else {
            p.subStep = 1;
        }
        break;
    case 3: {
        const int t = ticksUntil(BALL_POINT_LOW);
        if (b.pos.y < 76 && t < 0) {
            p.subStep = 1;
            break;
        }
        aimAt(&target, low);
        if (cpuTeam) {
            if (PLAYER_wantsAerial(player, &low, t))
                return PLAYER_setAction(player, ACTION_AERIAL, 1, 0, 0, 0);
            // This action change does not return; the check after the switch notices it and leaves
            // the tick there.
            if (t > 60 && approx(&at, &low) < ACTOR_getSprintDistance(actor, headingFrom(&at, &low), t, 1, 0) &&
                PLAYER_canReceivePass(player, RECEIVE_HEIGHT))
                PLAYER_setAction(player, ACTION_RECEIVE_PASS, 0, 0, 0, 0);
        }
        break;
    }
    case 4:
        if (PLAYER_ballMovingAway(player)) {
            p.subStep = 1;
            break;
        }
        if (cpuTeam && PLAYER_wantsAerial(player, &low, ticksUntil(BALL_POINT_LOW)))
            return PLAYER_setAction(player, ACTION_AERIAL, 1, 0, 0, 0);
        // Until he has turned to his desired heading the landing point stays the target.
        if (ACTOR_isFacingDesired(actor))
            aimAt(&target, low);
        break;
    case 5: {
        aimAt(&target, b.pos);
        int aim = 0;
        const bool held = p.controller >= 0 && CONTROL_getHeldAim(p.controller, &aim);
        const int toBall = PLAYER_headingToBall(player);
        // A human keeps step 5 only by holding the stick within 114 of the direction to the ball;
        // letting go or steering off returns him to step 1. Computer players skip the test.
        if (p.controller >= 0 && (!held || std::abs(fold(aim - toBall)) >= 114)) {
            p.subStep = 1;
            break;
        }
        // At his target but not yet facing the ball: setRun stays false, so he gets a plain
        // PLAYER_runTo and step 5 continues.
        if (approx(&at, &runTarget(player)) < 16 && !PLAYER_isFacingBall(player))
            break;
        setRun = true;
        // Step 5 lasts only while the ball's travel differs by at least 495 from his heading to it
        // and his own heading is within 17 of that line. Otherwise he makes this run and goes on
        // in step 1.
        const int a = std::abs(fold(toBall - b.heading));
        if (!(a >= 495 && std::abs(fold(ACTOR_getHeading(actor) - toBall)) <= 17))
            p.subStep = 1;
        break;
    }
    default: { // 6: shadow the claimant goal-side
        // With the claimant gone or back to positioning, shadowing has no subject, so the next
        // tick starts afresh from step 0.
        if (!validPlayer(claimant) || AI_players[claimant].action == ACTION_TAKE_POSITION ||
            AI_players[claimant].action == ACTION_FORMATION) {
            p.subStep = 0;
            break;
        }
        const WorldPos &goal = PITCH_geometry.goalCentre[AI_teams[team].side & 1];
        const WorldPos &ct = runTarget(claimant);
        // The point lies on the line from the claimant's run target to the player's own goal, 20,
        // 15 or 10 out by level, so a higher level marks tighter.
        GEOM_pointAt(&ct, SHADOW_DISTANCE[levelOf(team)], headingFrom(&ct, &goal), &target);
        target.y = 0;
        break;
    }
    }
    // Step 3 may have changed the action; moving on would then overwrite the new action's run.
    if (p.action != ACTION_CHASE_BALL)
        return 0;
    // 8. Movement.
    const bool overridden = CHASE_humanOverride(player, &target) != 0;
    const PitchGeometry &g = PITCH_geometry;
    // Applied after the human's override too, so neither source can send him closer than 16 to a
    // line. With a halfWidth of 1000, an x of 1200 becomes 984.
    target.x = clampInt(target.x, -(g.halfWidth - LINE_MARGIN), g.halfWidth - LINE_MARGIN);
    target.z = clampInt(target.z, -(g.halfLength - LINE_MARGIN), g.halfLength - LINE_MARGIN);
    // A timed run already under way is left to finish; a new target would disturb it.
    if (!ACTOR_isTimedRun(actor)) {
        if (setRun && !overridden)
            PLAYER_setRunTarget(player, &target);
        else
            PLAYER_runTo(player, &target);
    }
    // 9. Taking the ball.
    if (gotValue)
        return 0;
    const int32_t d = PLAYER_distanceToBall(player);
    const int facingOff = std::abs(fold(PLAYER_headingToBall(player) - ACTOR_getFacing(actor)));
    // Within 32 neither a ball moving away nor his facing matters. Beyond that the ball must not
    // be leaving him and must lie within 341 of his facing.
    if ((PLAYER_ballMovingAway(player) && d > TAKE_NEAR) || d > TAKE_REACH || b.pos.y > TAKE_HIGH ||
        (d > TAKE_NEAR && facingOff > TAKE_FACING))
        return 0;
    if (validPlayer(claimant) && PLAYER_otherTakesBall(player, claimant))
        return 0;
    // launchVel is 16.16 fixed point; comparing squares with 625 tests for a launch speed of 25 a
    // tick without a root. A launch of (20, 15) just counts as fast.
    const float launch = (float)b.path.launchVel.x / 65536.0f, launchZ = (float)b.path.launchVel.z / 65536.0f;
    const bool fastLaunch = launch * launch + launchZ * launchZ >= 625.0f;
    // A fast ball is let go for its first 15 ticks, so a hard kick is not collected the moment it
    // leaves the foot.
    if (d > TAKE_CLOSE || (b.flightTick <= 15 && fastLaunch))
        return 0;
    // 10. A computer team's defender clears a contested ball at once.
    if (cpuTeam) {
        const int32_t r = CHASE_takeAtOnceRadius(player, &at);
        // Possession is given before the kick is planned, and the function returns so that the
        // collect action below does not replace the plan.
        if (r > 0 && b.pos.y < TAKE_LOW && validPlayer(claimant) && approx(&posOf(claimant), &b.pos) <= r) {
            BALL_givePossession(player, 1);
            CPUAI_planRestartKick(player, 1);
            return 0;
        }
    }
    // 11.
    return PLAYER_setAction(player, ACTION_COLLECT_BALL, 1, 0, 0, 0);
}

// ---- dropping back ----

int32_t PLAYER_actDropBack(int player)
{
    if (!validPlayer(player))
        return 0;
    const int team = teamOf(player);
    const AITeam &T = AI_teams[team];
    const BallState &b = BALL_state;
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos &goal = g.goalCentre[T.side & 1];
    // 1.
    float x = (float)std::abs(goal.z - b.pos.z) / (float)g.halfLength;
    // x is the ball's distance from his own goal line as a share of half the pitch; from halfway
    // on it counts as 1 and allows the longest drop.
    if (x > 1.0f)
        x = 1.0f;
    // 2.
    WorldPos target{b.landingPoint.x, 0, b.landingPoint.z};
    // 3.
    const float vx = (float)b.path.launchVel.x / 65536.0f, vz = (float)b.path.launchVel.z / 65536.0f;
    // Dropping back lasts only while an opponent's kick is fresh, the ball is free and it left at
    // 6 a tick or more (36 is the square). When one of these fails the action ends.
    if (!validPlayer(b.holder) && AI_state.playState == PLAYSTATE_IN_PLAY && validPlayer(b.prevHolder) &&
        teamOf(b.prevHolder) != team && b.flightTick <= CHASE_dropBackTicks(team, x) && T.humanControllers == 0 &&
        vx * vx + vz * vz >= 36.0f) {
        // Without a valid claimant the target stays the landing point.
        const int claimant = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];
        if (validPlayer(claimant)) {
            const WorldPos &ct = runTarget(claimant);
            const int64_t tx = ct.x - goal.x, tz = ct.z - goal.z;
            const int64_t len = (int64_t)MATH_isqrt((uint32_t)(tx * tx + tz * tz));
            if (len == 0) {
                // On the goal centre itself: the point 288 out toward the field.
                target = WorldPos{goal.x, 0, goal.z + (goal.z > 0 ? -DROP_BACK : DROP_BACK)};
            } else {
                // Scales the line from the goal to the claimant's target down or up to 288. With
                // tx 300 and tz 400, len is 500, giving x 172 and goal.z + 230. Multiplying before
                // dividing keeps the precision, and len is known not to be zero here.
                target = WorldPos{(int32_t)(tx * DROP_BACK / len), 0, goal.z + (int32_t)(tz * DROP_BACK / len)};
            }
        }
        PLAYER_runTo(player, &target);
        return 0;
    }
    // 4.
    return PLAYER_endAction(player);
}

// ---- the stop-and-flick trick ----
// Its own record in the action's words: the stand point (0, 1), the facing
// (2), the frames to the first event (3), the release frame (4), the last
// event frame (5) and the animation's length (6).

int32_t PLAYER_actStopBall(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    int32_t *r = p.scratch;
    BallState &b = BALL_state;
    const int32_t now = (int32_t)AI_getFrameCount();
    switch (p.subStep) {
    case 0: {
        // Releases the ball from him before stopping it, so that it lies still as the mark he
        // lines up on.
        if (b.carrier == player)
            b.carrier = AI_NONE;
        BALL_stop();
        ACTOR_faceTowards(actor, &b.pos);
        r[6] = ACTOR_getAnimLength(CHASE_ANIM_STOP_BALL);
        int travel = 0, travelHeading = 0;
        r[3] = ACTOR_getAnimTravel(CHASE_ANIM_STOP_BALL, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL,
                                   &travel, &travelHeading);
        WorldPos stand;
        // Finds where he must stand for the animation to meet the resting ball. It is worked out
        // once and kept in the record, as step 1 reads it again on each tick.
        PLAYER_animReachPoint(player, CHASE_ANIM_STOP_BALL, &b.pos, 0, 0, nullptr, &stand);
        r[0] = stand.x;
        r[1] = stand.z;
        r[2] = fold(ACTOR_getFacing(actor) - travelHeading);
        r[5] = ACTOR_getAnimEventEnd(CHASE_ANIM_STOP_BALL);
        p.subStep = 1;
        return 0;
    }
    case 1: {
        const WorldPos stand{r[0], 0, r[1]};
        ACTOR_moveTo(actor, &stand);
        ACTOR_setDesiredHeading(actor, r[2]);
        // The animation starts only when he is within 1 of the stand point, otherwise the foot
        // would miss the ball.
        if (approx(&posOf(player), &stand) > 1)
            return 0;
        p.subStep = 2;
        return 0;
    }
    case 2:
        // An absolute frame, so step 3 only compares it with the clock. A negative event end
        // counts as 0.
        r[4] = now + (r[5] > 0 ? r[5] : 0);
        ACTOR_playAnim(actor, CHASE_ANIM_STOP_BALL, r[2], nullptr, 0, 1);
        // He may have lost the ball while lining up; it is attached to him again only if he still
        // holds it.
        if (b.holder == player)
            b.carrier = player;
        p.subStep = 3;
        return 0;
    case 3: {
        if (now < r[4])
            return 0;
        if (b.carrier == player)
            b.carrier = AI_NONE;
        // Possession goes before the kick, so the flicked ball is loose for anyone.
        BALL_losePossession(player);
        // The shifts below round down, not toward zero: 1.8 becomes 1 but -1.2 becomes -2.
        const int f = ACTOR_getFacing(actor);
        // Whole units a tick across, 8.0 up; nobody kicked it.
        FixVec3 v{MATH_fixmul(2 * FIXED_ONE, MATH_sin(f)) >> 16 << 16, 8 * FIXED_ONE,
                  MATH_fixmul(2 * FIXED_ONE, MATH_cos(f)) >> 16 << 16};
        BALL_kickVelocity(AI_NONE, &v, 0, 0, 0);
        // The block starts at the release and lasts the animation's length less the frames to its
        // first event: 40 and 12 give 28. Zero or less sets no block.
        if (r[6] - r[3] > 0)
            CONTACT_blockBallTouches(r[6] - r[3]);
        p.subStep = 4;
        return 0;
    }
    default:
        // He stays in the trick until the one-shot animation has played out, then returns to the
        // formation.
        if (ACTOR_inOneShot(actor))
            return 0;
        return PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
    }
}
