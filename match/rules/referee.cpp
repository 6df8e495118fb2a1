// The referee.
#include "match/rules/referee.h"

#include <cstdlib>
#include <cstring>

#include "cmn/config.h"
#include "cmn/math.h"
#include "cmn/print.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/geom.h"
#include "match/pitch.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/fouls.h"
#include "match/rules/rules.h"
#include "match/rules/shootout.h"
#include "match/rules/team.h"
#include "shell/event.h"
#include "shell/options.h"

// Moves one animated official about the pitch and resets the rules record he shares with the rest
// of the rules, reached here as R. REFEREE_walkToRestart only sets a speed and a target; the actor
// then goes there by itself, or REFEREE_warpToTarget puts him there at once, so the walk call has
// to come before the warp. For most dead-ball kinds the target is worked out from
// BALL_state.restartSpot, which REFEREE_findRestartPosition must have written first. A negative
// refereeActor means there is no official, and the movement code then does nothing.
RefereeThresholds REFEREE_thresholds;

namespace {

constexpr Fixed RUN_SPEED = 0x50000;    // 5.0 units a tick
constexpr Fixed ACCELERATION = 0x18000; // 1.5
constexpr Fixed WALK_OFF_SPEED = 3 * FIXED_ONE;
constexpr Fixed WALK_ON_SPEED = 6 * FIXED_ONE;
constexpr int MODE_CLASS_PRACTICE = 1;
// Requests to continue the flow made from inside the flow's own events.
constexpr int CONTINUE_DEPTH_LIMIT = 4;
int continueDepth = 0;
constexpr int32_t DIAGONAL_MIN = 288;
constexpr int32_t KICKOFF_PLACE_X = 480;
constexpr int32_t GOAL_KICK_PLACE_X = 160;
constexpr int32_t PENALTY_SIDE = 384, PENALTY_BACK = 480;
constexpr int32_t FREE_KICK_NEAR = 288, FREE_KICK_FAR = 576;
constexpr int32_t THROW_IN_OUT = 32;
// A throw-in is taken at least this far inside the goal line: a ball that
// left over the touchline at the corner, beyond the goal line, would
// otherwise be thrown from behind it and be out again at once, for ever.
constexpr int32_t THROW_IN_INSIDE = 48;
constexpr int32_t FOUL_INSIDE = 80;
constexpr int32_t FOUL_GOAL_LINE_GAP = 288;
constexpr int32_t SPOT_BEYOND = 64;
constexpr int32_t FACE_RUN_FAR = 1440;
constexpr int ANIM_FREEZE_KEEPER = 244, ANIM_FREEZE_OUTFIELD = 247;

RulesBlock &R = RULES_block;

int modeClass() { return OPTIONS_getModeClass(OPTIONS_getCurrent()); }
int actor() { return R.refereeActor; }
int sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// One bound serves both halves because coordinates run either way from the centre. With a limit of
// 1000, 1200 gives 1000 and -1200 gives -1000.
int32_t clampTo(int32_t v, int32_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }

// Toward 0 by an amount: subtracted from a positive coordinate, added to a
// negative one.
int32_t towardZero(int32_t v, int32_t by) { return v > 0 ? v - by : v < 0 ? v + by : v; }

void setTarget(const WorldPos &p)
{
    if (actor() >= 0)
        ACTOR_moveTo(actor(), &p);
}

void setSpeed(Fixed speed)
{
    if (actor() >= 0)
        ACTOR_setDesiredSpeed(actor(), speed, 0);
}

// The place on the diagonal away from a point (the ball or the restart).
WorldPos diagonalPlace(const WorldPos &p)
{
    WorldPos t{};
    // Takes three quarters of the point's z and minus half of that as x, so he stands nearer the
    // middle and off the line of play. For (0, 0, 400) this gives z 300 and x -150. That is closer
    // than 288, so both axes are pushed out and he ends at (-438, 12).
    t.z = p.z - (p.z >> 2);
    t.x = -(t.z >> 1);
    if (GEOM_approxLength(t.x - p.x, t.z - p.z) < DIAGONAL_MIN) {
        t.x += t.x - p.x >= 0 ? DIAGONAL_MIN : -DIAGONAL_MIN;
        // The quarter step above lowers z only when p.z is 4 or more, so the test picks the sign
        // that widens the gap already there. The other sign could push him back over the ball.
        t.z += p.z >= 4 ? -DIAGONAL_MIN : DIAGONAL_MIN;
    }
    return t;
}

// The resets of every match and period start.
void resetRecord()
{
    // Without a handler no referee state is in progress. The mode set next is only a default,
    // which REFEREE_startPeriod replaces after this call for practice and shoot-out.
    R.stateHandler = nullptr;
    R.matchMode = RULESMODE_MATCH;
    R.subStep = 0;
    R.stateTimer = 0;
    R.pendingStoppage = 0;
    R.advantagePending = 0;
    R.stateChanged = 1;
    // 2 stands for neither side, as the teams are 0 and 1.
    R.scoringTeam = 2;
    if (actor() < 0)
        return;
    ACTOR_setRunSpeed(actor(), RUN_SPEED);
    ACTOR_setSprintSpeed(actor(), RUN_SPEED);
    ACTOR_setAcceleration(actor(), ACCELERATION);
    ACTOR_setHeadDroop(actor(), 0);
    if (const WorldPos *at = ACTOR_getPosition(actor())) {
        // Copied first, so that the call placing the actor is not given a pointer that was handed
        // out for the same actor.
        const WorldPos here = *at;
        ACTOR_place(actor(), 0, &here);
    }
}

// The whole team freezes: animations, action 0 and its hold.
void freezeTeam()
{
    // Gives 10 to 25. REFEREE_frame calls this method only when the countdown is 0, so reloading
    // it first spaces the freezes out, even when no team is found below.
    AI_clock.specialCountdown = 10 + (int32_t)(RNG_next() & 15);
    const int holder = BALL_getHolder();
    int team = -1;
    // The team is that of the player on the ball, who loses it, or else that of the last holder.
    // With neither in range the method ends without freezing anybody.
    if (holder >= 0 && holder < AI_PLAYERS) {
        team = AI_players[holder].team & 1;
        BALL_losePossession(holder);
    } else if (BALL_state.prevHolder >= 0 && BALL_state.prevHolder < AI_PLAYERS) {
        team = AI_players[BALL_state.prevHolder].team & 1;
    }
    if (team < 0)
        return;
    TEAM_playAnimAll(team, ANIM_FREEZE_KEEPER, ANIM_FREEZE_OUTFIELD);
    TEAM_setActionAll(team, 0, -1, -1);
    TEAM_holdAll(team, 0, -1);
}

} // namespace

void REFEREE_findRestartPosition(int kind)
{
    const PitchGeometry &g = PITCH_geometry;
    WorldPos p = BALL_state.outPoint;
    p.y = 0;
    // Any value other than 1 counts as team 0, which keeps the index into AI_teams in range.
    const int team = AI_state.restartTeam == 1 ? 1 : 0;
    switch (kind) {
    case PLAYSTATE_KICK_OFF:
        p = g.centreSpot;
        break;
    case PLAYSTATE_THROW_IN:
        // Steps outside the touchline on the side where the ball went out; an x of exactly 0 goes
        // to the negative side.
        p.x += p.x <= 0 ? -THROW_IN_OUT : THROW_IN_OUT;
        p.z = clampTo(p.z, g.halfLength - THROW_IN_INSIDE);
        break;
    case PLAYSTATE_CORNER_KICK: {
        // A copy, so that the input and the output of the call are not the same object.
        const WorldPos from = p;
        PITCH_getCornerSpot(&from, &p);
        break;
    }
    case PLAYSTATE_GOAL_KICK:
    case PLAYSTATE_GOAL_KICK_DUE: {
        const WorldPos from = p;
        PITCH_getGoalKickSpot(&from, &p);
        break;
    }
    case PLAYSTATE_PENALTY_KICK:
        // The index is the opposite of the team's side, so a team on side 0 gets spot 1. The
        // shoot-out case below uses the index equal to the side.
        p = g.penaltySpot[(AI_teams[team].side & 1) ? 0 : 1];
        break;
    case PLAYSTATE_FREE_KICK:
        p = RULES_foul.position;
        p.x = clampTo(p.x, g.halfWidth - FOUL_INSIDE);
        p.z = clampTo(p.z, g.halfLength - FOUL_INSIDE);
        // Within the goal area's width, a foul less than 288 from the goal line is brought out to
        // 288, and the sign keeps it at its own end. With a halfLength of 1800, a foul at z -1750
        // is first clamped to -1720 and then moved to -1512.
        if (std::abs(p.x) < g.goalAreaHalfWidth && std::abs(p.z) > g.halfLength - FOUL_GOAL_LINE_GAP)
            p.z = sign(p.z) * (g.halfLength - FOUL_GOAL_LINE_GAP);
        break;
    case PLAYSTATE_SHOOTOUT_KICK:
        p = g.penaltySpot[AI_teams[team].side & 1];
        break;
    default:
        break;
    }
    p.y = 0;
    // The last limit for every kind, including those that keep the raw out point. It leaves room
    // for the throw-in's 32 outside the line, but an out point already 50 beyond the touchline
    // would reach 82 and is cut back to 64.
    p.x = clampTo(p.x, g.halfWidth + SPOT_BEYOND);
    p.z = clampTo(p.z, g.halfLength + SPOT_BEYOND);
    BALL_state.restartSpot = p;
}

int REFEREE_getActor() { return R.refereeActor; }

int REFEREE_init()
{
    // If the old actor cannot be destroyed the record is left alone, so its handle is not lost.
    if (R.refereeActor >= 0 && ACTOR_destroy(R.refereeActor) == 0)
        return 0;
    std::memset(&R, 0, sizeof R);
    // Has to follow the memset, which leaves 0 here, and 0 counts as a real actor in every test of
    // this handle.
    R.refereeActor = ACTOR_create();
    return R.refereeActor >= 0 ? 1 : 0;
}

void REFEREE_purge()
{
    if (R.refereeActor >= 0)
        ACTOR_destroy(R.refereeActor);
    // The handle must not outlive the actor; at -1 the later movement calls turn into no-ops.
    R.refereeActor = -1;
}

void REFEREE_startMatch()
{
    // Nothing of the last match's flow or shoot-out carries over.
    const int32_t keep = R.refereeActor;
    std::memset(&R, 0, sizeof R);
    R.refereeActor = keep;
    std::memset(&SHOOTOUT_state, 0, sizeof SHOOTOUT_state);
    RULES_clearFoulRecord();
    if (actor() >= 0)
        ACTOR_place(actor(), 1, &PITCH_geometry.centreSpot);
    resetRecord();
    // Comes after the wipe, which would clear it, and needs AI_state.restartTeam to be set before
    // the match start.
    R.nextKickoffTeam = AI_state.restartTeam == 1 ? 1 : 0;
}

void REFEREE_startPeriod(int periodKind)
{
    resetRecord();
    R.sendingOffPending = 0;
    R.foulInProgress = 0;
    R.quickPeriodEnd = 0;
    R.refereeState = 0;
    if (modeClass() == MODE_CLASS_PRACTICE) {
        // Far out of the way. REFEREE_walkToRestart returns at once in practice, so it never
        // replaces this target.
        setTarget(WorldPos{10000, 0, 10000});
        R.matchMode = RULESMODE_PRACTICE;
        REFEREE_setStrictness();
    } else {
        REFEREE_setStrictness();
        if (periodKind == PERIOD_SHOOTOUT) {
            REFEREE_walkToRestart(PLAYSTATE_SHOOTOUT_KICK);
            R.matchMode = RULESMODE_SHOOTOUT;
        } else {
            REFEREE_walkToRestart(PLAYSTATE_KICK_OFF);
            R.matchMode = RULESMODE_MATCH;
            // The first period overrides the kick-off target just set, so he begins at the tunnel;
            // later periods begin at the kick-off place.
            if (AI_clock.periodIndex == 0)
                setTarget(PITCH_geometry.tunnelPoint[0]);
        }
    }
    // Every branch above has only chosen a target; this is what puts him there.
    REFEREE_warpToTarget(0);
}

void REFEREE_walkToRestart(int kind)
{
    if (modeClass() == MODE_CLASS_PRACTICE || actor() < 0)
        return;
    const int a = actor();
    // The default speed for all kinds. The cases below that need another one set it again, so this
    // has to stay ahead of the switch.
    setSpeed(ACTOR_getRunSpeed(a));
    const WorldPos P = BALL_state.restartSpot;
    switch (kind) {
    case PLAYSTATE_CELEBRATION:
    case PLAYSTATE_REFEREE_WALK:
        setSpeed(WALK_ON_SPEED);
        [[fallthrough]];
    case PLAYSTATE_KICK_OFF:
        setTarget(WorldPos{KICKOFF_PLACE_X, 0, 0});
        break;
    case PLAYSTATE_THROW_IN:
    case PLAYSTATE_CORNER_KICK:
        setSpeed(ACTOR_getSprintSpeed(a));
        setTarget(diagonalPlace(P));
        break;
    case PLAYSTATE_IN_PLAY:
        // Follows the live ball, not the restart spot, since REFEREE_frame calls this on each step
        // of open play.
        setTarget(diagonalPlace(BALL_state.pos));
        break;
    case PLAYSTATE_GOAL_KICK:
    case PLAYSTATE_GOAL_KICK_DUE:
        setSpeed(ACTOR_getSprintSpeed(a));
        setTarget(WorldPos{GOAL_KICK_PLACE_X, 0, 0});
        break;
    case PLAYSTATE_PENALTY_KICK:
    case PLAYSTATE_SHOOTOUT_KICK:
        // Stands 480 back towards the halfway line and 384 to one side, mirrored between the ends.
        // A spot at (0, 0, 1500) gives (-384, 0, 1020), one at (0, 0, -1500) gives (384, 0,
        // -1020).
        setTarget(P.z >= 0 ? WorldPos{P.x - PENALTY_SIDE, 0, P.z - PENALTY_BACK}
                           : WorldPos{P.x + PENALTY_SIDE, 0, P.z + PENALTY_BACK});
        break;
    case PLAYSTATE_FREE_KICK:
        setSpeed(ACTOR_getSprintSpeed(a));
        // Compares the distance from the middle line with the distance to the goal line, and takes
        // the longer step along z when the spot is nearer the goal line. With a halfLength of
        // 1800, (600, 0, 1500) has 600 > 300 and gives (312, 0, 924). A small coordinate can cross
        // zero: x 100 becomes -188.
        if (std::abs(P.x) > PITCH_geometry.halfLength - std::abs(P.z))
            setTarget(WorldPos{towardZero(P.x, FREE_KICK_NEAR), 0, towardZero(P.z, FREE_KICK_FAR)});
        else
            setTarget(WorldPos{towardZero(P.x, FREE_KICK_FAR), 0, towardZero(P.z, FREE_KICK_NEAR)});
        break;
    case PLAYSTATE_STOPPED:
        if (const WorldPos *at = ACTOR_getPosition(a)) {
            // His own position becomes the target, so that he stops where he is and does not
            // finish an earlier walk.
            const WorldPos here{at->x, 0, at->z};
            setTarget(here);
        }
        break;
    case PLAYSTATE_PERIOD_START:
    case 14:
    case 15:
    case 16:
    case 17:
        setSpeed(WALK_OFF_SPEED);
        setTarget(PITCH_geometry.tunnelPoint[0]);
        break;
    default:
        break;
    }
}

void REFEREE_warpToTarget(int faceBall)
{
    if (actor() < 0)
        return;
    const WorldPos *t = ACTOR_getOwnTarget(actor());
    if (!t)
        return;
    // Both points are copied before the warp changes the actor they may belong to.
    const WorldPos to = *t;
    const WorldPos ball = BALL_state.pos;
    ACTOR_warp(actor(), &to, faceBall ? &ball : nullptr);
}

void REFEREE_continueFlow(int32_t amount)
{
    R.pendingStoppage += amount;
    // A listener that answers what the flow posts by asking it to go on
    // again would otherwise run the flow round in circles on the stack (a
    // stoppage that announces the period end, whose whistle continues the
    // flow, which ends the period again...). Past a few nested requests the
    // request is dropped; its stoppage time is kept for the next one.
    if (continueDepth >= CONTINUE_DEPTH_LIMIT) {
        PRINT_print(PRINT_ALERT, "REFEREE_continueFlow - NESTED %d DEEP, REQUEST DROPPED\n", continueDepth);
        return;
    }
    // The two counter steps must stay paired around the post. A return added between them would
    // leave the depth raised, and after four such calls every later request would be dropped.
    continueDepth++;
    EVENT_post(EVENT_FLOW_CONTINUE);
    continueDepth--;
}

void REFEREE_setStrictness()
{
    // The card and foul angles at the lenient and the strict end of the
    // strictness scale; the ini keys tune them.
    RefereeThresholds t{20.0f, 57.0f, 128.0f, 242.0f};
    CONFIG_readfloat("REFEREE_CARD_ANGLE_LOW", &t.cardLow);
    CONFIG_readfloat("REFEREE_CARD_ANGLE_HIGH", &t.cardHigh);
    CONFIG_readfloat("REFEREE_FOUL_ANGLE_LOW", &t.foulLow);
    CONFIG_readfloat("REFEREE_FOUL_ANGLE_HIGH", &t.foulHigh);
    REFEREE_thresholds = t;
    // Checked after the ini values are stored, so setting 2 replaces all four and the tuned angles
    // have no effect.
    if (CONFIG_getint("REFEREE_STRICTNESS") == 2)
        REFEREE_thresholds = RefereeThresholds{512.0f, 512.0f, 512.0f, 512.0f};
    for (AIPlayer &p : AI_players) {
        p.offsideMargin = 0;
        p.offsidePosition[0] = p.offsidePosition[1] = p.offsidePosition[2] = 0;
    }
    RULES_clearOffsidePlayers();
    RULES_clearFoulPlayers();
    R.advantagePending = 0;
    R.sendingOffPending = 0;
}

void REFEREE_frame()
{
    const int a = actor();
    if (a < 0)
        return;
    if (!(AI_state.flags & MATCHFLAG_FROZEN)) {
        // Only open play of a normal match makes him follow the ball; at restarts, in shoot-outs
        // and in practice the target set elsewhere stands.
        if (R.matchMode == RULESMODE_MATCH && AI_state.playState == PLAYSTATE_IN_PLAY) {
            REFEREE_walkToRestart(PLAYSTATE_IN_PLAY);
            if (OPTIONS_getSpecialFlag4(OPTIONS_getCurrent()) && AI_clock.specialCountdown == 0)
                freezeTeam();
        }
    }
    PLAYER_syncAnimation(AI_NONE, a, R.stateChanged);
    ACTOR_toggleFlags(a, 0);
    // Cleared only after the animation sync has been given it, so each change of state is passed
    // on once.
    R.stateChanged = 0;
    if (!(AI_state.flags & MATCHFLAG_FROZEN)) {
        const WorldPos ball = BALL_state.pos;
        ACTOR_lookAt(a, &ball);
        if (const WorldPos *at = ACTOR_getPosition(a)) {
            int heading = MATH_atan2(ball.x - at->x, ball.z - at->z);
            const Fixed speed = ACTOR_getSpeed(a);
            // He normally faces the ball, but at a speed between 2.0 and 4.0 with the ball more
            // than 1440 away along the pitch he faces where he is going. The walk-off speed of 3.0
            // falls in this band; the run speed of 5.0 does not.
            if (speed > 2 * FIXED_ONE && speed < 4 * FIXED_ONE && std::abs(ball.z - at->z) > FACE_RUN_FAR)
                heading = ACTOR_getTargetHeading(a);
            ACTOR_setDesiredHeading(a, heading);
        }
    }
    ACTOR_updateCarriedBall(a);
}
