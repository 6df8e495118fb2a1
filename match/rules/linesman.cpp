// The linesmen: two officials on the touchlines who keep level with the
// offside line of the half they watch, signal throw-ins, corners, goal
// kicks and offside with their flags, and stand still for a booking.
#include "match/rules/linesman.h"

#include <cstdlib>
#include <initializer_list>

#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/team.h"
#include "shell/event.h"
#include "shell/options.h"

// Moves and animates the two linesmen in answer to match events. LINESMAN_onEvent only writes a
// state into each record; LINESMAN_frame, the step entry, starts that state's signal once, lets
// LINESMAN_think choose speed, heading and a target on the touchline, and then updates the actor.
// LINESMAN_update instead warps each man to his target without a run. An actor below zero marks an
// empty record, which the functions that drive actors skip, so LINESMAN_init has to succeed before
// anybody moves. Resetting a record keeps its actor and drops the rest.
LinesmanRec LINESMAN_records[2] = {{0, 0, 0, 0, 0, -1}, {0, 0, 0, 0, 0, -1}};

namespace {

constexpr Fixed RUN_SPEED = 4 * FIXED_ONE;
constexpr Fixed SPRINT_SPEED = 11 * FIXED_ONE / 2;
constexpr Fixed ACCELERATION = 3 * FIXED_ONE / 2;
constexpr Fixed SLOW_SPEED = FIXED_ONE / 4;
constexpr int32_t TOUCHLINE_OUT = 48;
constexpr int32_t PENALTY_LINE_BACK = 864;
constexpr int32_t FAR_POINT = 10000;
constexpr uint32_t LOOK_PERIOD = 120;
constexpr int32_t FOLLOW_RUN = 288, FOLLOW_SPRINT = 768, FOLLOW_CHASE = 384;
constexpr int32_t FACE_ALONG_BALL = 960;
constexpr int32_t HALFWAY_NEAR = 240, HALFWAY_BALL_FAR = 960;
constexpr int32_t RESTART_OFFSET = 192, RESTART_FAR = 672, RESTART_PARK = 480;
constexpr int32_t FREE_KICK_BEYOND = 192;
constexpr int ANIM_FLAG = 494, ANIM_THROW_A = 495, ANIM_THROW_B = 496;
constexpr int MODE_CLASS_PRACTICE = 1;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int sideOfTeam(int team) { return AI_teams[team & 1].side & 1; }

// Linesman i runs the touchline at +x (0) or -x (1).
int32_t touchlineX(int i)
{
    const int32_t x = PITCH_geometry.halfWidth + TOUCHLINE_OUT;
    return i == 0 ? x : -x;
}
// Headings have 1024 steps, 0 towards +z and 256 towards +x. So -255 wraps to 769, almost straight
// at the pitch from the +x touchline, and 256 faces it from the -x one.
int idleHeading(int i) { return i == 0 ? -255 : 256; }
int signalHeading(int i) { return i == 0 ? 768 : 256; }
int32_t penaltyLine(int i)
{
    const int32_t z = PITCH_geometry.halfLength - PENALTY_LINE_BACK;
    return i == 0 ? z : -z;
}

WorldPos positionOf(int actor)
{
    // A missing actor reports the origin, so callers need no null check but cannot tell that case
    // from a man standing there.
    const WorldPos *p = actor >= 0 ? ACTOR_getPosition(actor) : nullptr;
    return p ? *p : WorldPos{0, 0, 0};
}

// The team whose side equals the linesman's index.
int teamOfSide(int side)
{
    for (int t = 0; t < 2; t++)
        if (sideOfTeam(t) == side)
            return t;
    return -1;
}

// The team with the ball, else the one that had it last; -1 none.
int possessingTeam()
{
    const BallState &b = BALL_state;
    if (validPlayer(b.holder))
        return AI_players[b.holder].team & 1;
    if (validPlayer(b.prevHolder))
        return AI_players[b.prevHolder].team & 1;
    return -1;
}

void setState(LinesmanRec &l, int state) { l.state = state; }

void resetRecord(LinesmanRec &l)
{
    // The actor has to be saved first: LinesmanRec{} leaves it 0, which counts as a real actor
    // here, and the handle would be lost. The state becomes 0, LINESMAN_NEUTRAL.
    const int actor = l.actor;
    l = LinesmanRec{};
    l.actor = actor;
    if (actor < 0)
        return;
    ACTOR_setRunSpeed(actor, RUN_SPEED);
    ACTOR_setSprintSpeed(actor, SPRINT_SPEED);
    ACTOR_setAcceleration(actor, ACCELERATION);
    ACTOR_setHeadDroop(actor, 0);
    // He is placed where he already stands, so a reset by itself does not move him.
    const WorldPos here = positionOf(actor);
    ACTOR_place(actor, 0, &here);
}

void look(int i, LinesmanRec &l)
{
    const int actor = l.actor;
    const int team = i;
    const int keeper = TEAM_findKeeper(team);
    // Without a valid keeper he looks at the ball whatever the counter says.
    if ((l.lookCounter & 1) || !validPlayer(keeper)) {
        const WorldPos ball = BALL_state.pos;
        ACTOR_lookAt(actor, &ball);
    } else {
        const WorldPos k = positionOf(AI_players[keeper].actor);
        ACTOR_lookAt(actor, &k);
    }
    const uint32_t now = AI_getFrameCount();
    // After a reset nextLook is 0, so the first call already switches: one step on the keeper,
    // then 120 frames on the ball, then the keeper for as long.
    if (now >= l.nextLook) {
        l.lookCounter++;
        l.nextLook = now + LOOK_PERIOD;
    }
}

// The place level with the offside line of the half he watches.
int32_t followLine(int i)
{
    if (AI_state.playState == PLAYSTATE_FREE_KICK) {
        const int32_t z = PITCH_geometry.halfWidth + FREE_KICK_BEYOND;
        return i == 1 ? -z : z;
    }
    const int team = teamOfSide(i);
    int32_t line = 0;
    // The line counts only when the team of his side has a last defender and TEAM_getOffsideLine
    // delivers one; otherwise he takes the fixed penalty-area position.
    if (team >= 0 && validPlayer(AI_teams[team].slots[ROLE_LAST_DEFENDER]) && TEAM_getOffsideLine(team, &line)) {
        const int32_t ballZ = BALL_state.pos.z;
        if (std::abs(line) < HALFWAY_NEAR && std::abs(ballZ) > HALFWAY_BALL_FAR)
            line = ballZ > 0 ? HALFWAY_NEAR : -HALFWAY_NEAR;
        return line;
    }
    return penaltyLine(i);
}

int32_t restartSpot(int i)
{
    const int32_t r = BALL_state.restartSpot.z;
    const bool throwIn = AI_state.playState == PLAYSTATE_THROW_IN;
    int32_t z;
    if (i == 1) {
        // Linesman 1 stands 192 from the spot, on its halfway side when it lies at negative z and
        // the restart is no throw-in, else on its -z side. A corner at z -1000 gives -808, a
        // throw-in there -1192.
        z = (r < 0 && !throwIn) ? r + RESTART_OFFSET : r - RESTART_OFFSET;
        // Far into the positive half he stops at 480 instead of following. At r 672 the offset
        // gives 480 as well, so his place does not jump at the limit; the three constants have to
        // be changed together.
        if (r >= RESTART_FAR)
            z = RESTART_PARK;
    } else {
        // The mirror image for linesman 0: the corner at z -1000 first gives -808, then the far
        // limit makes it -480.
        z = (r > 0 && !throwIn) ? r - RESTART_OFFSET : r + RESTART_OFFSET;
        if (r <= -RESTART_FAR)
            z = -RESTART_PARK;
    }
    // A free kick discards the place worked out above.
    if (AI_state.playState == PLAYSTATE_FREE_KICK)
        z = followLine(i);
    return z;
}

bool restartState()
{
    // A goal kick is not counted, so during one a neutral linesman goes to his penalty line.
    const int s = AI_state.playState;
    return s == PLAYSTATE_THROW_IN || s == PLAYSTATE_CORNER_KICK || s == PLAYSTATE_FREE_KICK;
}

void park(LinesmanRec &l, int fullReset)
{
    if (l.actor < 0)
        return;
    const WorldPos far{FAR_POINT, 0, FAR_POINT};
    if (fullReset)
        ACTOR_place(l.actor, 1, &far);
    else
        ACTOR_warp(l.actor, &far, nullptr);
}

// Faces his running direction at a speed, still looking at the ball.
void runFacing(int actor, Fixed speed, const WorldPos &target)
{
    // Replaces the heading towards the ball that LINESMAN_think sets earlier, so it has to be
    // called after that; only the look stays on the ball.
    ACTOR_setDesiredSpeed(actor, speed, 0);
    const WorldPos at = positionOf(actor);
    ACTOR_setDesiredHeading(actor, MATH_atan2(target.x - at.x, target.z - at.z));
    const WorldPos ball = BALL_state.pos;
    ACTOR_lookAt(actor, &ball);
}

} // namespace

void LINESMAN_think(int i)
{
    LinesmanRec &l = LINESMAN_records[i & 1];
    const int actor = l.actor;
    if (actor < 0)
        return;
    if (OPTIONS_getModeClass(OPTIONS_getCurrent()) == MODE_CLASS_PRACTICE) {
        // Either man's step resets both records and sends both actors away. Move target and
        // position get the same point, so no old touchline target is left to run to.
        for (LinesmanRec &r : LINESMAN_records) {
            resetRecord(r);
            if (r.actor >= 0) {
                const WorldPos far{FAR_POINT, 0, FAR_POINT};
                ACTOR_moveTo(r.actor, &far);
                ACTOR_warp(r.actor, &far, nullptr);
            }
        }
        return;
    }
    const WorldPos at = positionOf(actor);
    const WorldPos ball = BALL_state.pos;
    // Defaults that the states below may replace: his run speed, facing the ball, keeping his
    // present z. The x of the target stays on the touchline in each state.
    ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
    ACTOR_setDesiredHeading(actor, MATH_atan2(ball.x - at.x, ball.z - at.z));
    WorldPos T{touchlineX(i), 0, at.z};
    switch (l.state) {
    case LINESMAN_NEUTRAL:
        T.z = restartState() ? restartSpot(i) : penaltyLine(i);
        ACTOR_setDesiredSpeed(actor, RUN_SPEED, 0);
        ACTOR_setDesiredHeading(actor, idleHeading(i));
        look(i, l);
        break;
    case LINESMAN_THROW_IN:
    case LINESMAN_CORNER:
        ACTOR_setDesiredSpeed(actor, RUN_SPEED, 0);
        T.z = restartSpot(i);
        break;
    case LINESMAN_OFFSIDE_FLAG:
    case LINESMAN_BOOKING:
        // Leaves before ACTOR_moveTo, so he gets no new target; only the default speed and the
        // turn towards the ball take effect.
        return;
    case LINESMAN_GOAL_KICK:
    case LINESMAN_FOLLOW: {
        if (l.state == LINESMAN_GOAL_KICK) {
            ACTOR_setDesiredSpeed(actor, SPRINT_SPEED, 0);
            ACTOR_lookAt(actor, &ball);
        }
        T.z = followLine(i);
        ACTOR_setDesiredHeading(actor, MATH_atan2(ball.x - at.x, ball.z - at.z));
        ACTOR_lookAt(actor, &ball);
        // The gap sets the pace: above 288 he runs, still facing the ball, and above 768 he
        // sprints facing the way he goes.
        const int32_t gap = std::abs(T.z - at.z);
        if (gap > FOLLOW_RUN)
            ACTOR_setDesiredSpeed(actor, RUN_SPEED, 0);
        if (gap > FOLLOW_SPRINT)
            runFacing(actor, SPRINT_SPEED, T);
        const Fixed speed = ACTOR_getSpeed(actor);
        // Below running pace, with the ball more than 960 away along z, he faces along the
        // touchline, 512 being -z and 0 +z. A man still gathering speed for the sprint above is
        // turned this way too.
        if (speed > SLOW_SPEED && speed < RUN_SPEED && std::abs(ball.z - at.z) > FACE_ALONG_BALL)
            ACTOR_setDesiredHeading(actor, ball.z < at.z ? 512 : 0);
        const int team = possessingTeam();
        // With the ball at the team that is not of his side, a gap above 384 is enough to sprint:
        // at 500 he sprints then and only runs otherwise. Coming last, this wins over the headings
        // chosen above.
        if (team >= 0 && sideOfTeam(team) != i && gap > FOLLOW_CHASE)
            runFacing(actor, SPRINT_SPEED, T);
        break;
    }
    // LINESMAN_OFFSIDE_SEEN gets here from LINESMAN_update; the frame step has turned it into
    // LINESMAN_FOLLOW before it thinks.
    default:
        ACTOR_setDesiredSpeed(actor, RUN_SPEED, 0);
        T.z = restartState() ? restartSpot(i) : followLine(i);
        ACTOR_setDesiredHeading(actor, idleHeading(i));
        look(i, l);
        break;
    }
    ACTOR_moveTo(actor, &T);
}

void LINESMAN_onEvent(int id, const void *)
{
    const WorldPos ball = BALL_state.pos;
    // Stays -1 when no holder, present or previous, is known; then neither index matches below and
    // both men take the offside state.
    int defending = -1;
    if (id == EVENT_OFFSIDE_FLAG || id == EVENT_OFFSIDE_POSITION) {
        const int team = possessingTeam();
        defending = team >= 0 ? sideOfTeam(team ^ 1) : -1;
    }
    for (int i = 0; i < 2; i++) {
        LinesmanRec &l = LINESMAN_records[i];
        switch (id) {
        case EVENT_BOOKING:
            setState(l, LINESMAN_BOOKING);
            // Cleared here, at the restart and when play resumes. Award and offside events leave
            // it alone, so a flag already shown for an offside position is not started again when
            // the offside is given.
            l.signalShown = 0;
            break;
        case EVENT_RESTART_SET:
            setState(l, LINESMAN_NEUTRAL);
            l.signalShown = 0;
            break;
        case EVENT_THROW_IN_AWARDED:
        case EVENT_GOAL_KICK_AWARDED:
        case EVENT_CORNER_AWARDED: {
            const WorldPos at = positionOf(l.actor);
            // Only a man on the ball's side of the pitch signals, the other keeps following. An x
            // of exactly 0, which a missing actor also reports, belongs to neither side.
            const bool sameSide = (at.x > 0 && ball.x > 0) || (at.x < 0 && ball.x < 0);
            const int signal = id == EVENT_THROW_IN_AWARDED   ? LINESMAN_THROW_IN
                               : id == EVENT_GOAL_KICK_AWARDED ? LINESMAN_GOAL_KICK
                                                                : LINESMAN_CORNER;
            setState(l, sameSide ? signal : LINESMAN_FOLLOW);
            break;
        }
        case EVENT_OFFSIDE_FLAG:
        case EVENT_OFFSIDE_POSITION:
            if (i == defending)
                setState(l, LINESMAN_FOLLOW);
            else
                setState(l, id == EVENT_OFFSIDE_FLAG ? LINESMAN_OFFSIDE_FLAG : LINESMAN_OFFSIDE_SEEN);
            break;
        // Of the subscribed events only EVENT_PLAY_RESUMED is left for this case.
        default:
            l.signalShown = 0;
            setState(l, LINESMAN_FOLLOW);
            break;
        }
    }
}

void LINESMAN_subscribe()
{
    for (int id : {EVENT_THROW_IN_AWARDED, EVENT_GOAL_KICK_AWARDED, EVENT_CORNER_AWARDED, EVENT_PLAY_RESUMED,
                   EVENT_OFFSIDE_FLAG, EVENT_BOOKING, EVENT_RESTART_SET, EVENT_OFFSIDE_POSITION})
        EVENT_subscribe(id, 0, LINESMAN_onEvent);
}

void LINESMAN_frame()
{
    const int ticks = AI_clock.ticksThisFrame;
    for (int i = 0; i < 2; i++) {
        LinesmanRec &l = LINESMAN_records[i];
        if (l.actor < 0)
            continue;
        // A frozen match stops signals and decisions, while the actor update below goes on.
        if (!(AI_state.flags & MATCHFLAG_FROZEN)) {
            bool think = true;
            switch (l.state) {
            case LINESMAN_THROW_IN:
                if (!l.signalShown) {
                    const int prev = BALL_state.prevHolder;
                    // The side of the team that last had the ball picks the animation, and the two
                    // men use the pair the other way round. An unknown previous holder counts as
                    // side 0.
                    const bool side1 = validPlayer(prev) && sideOfTeam(AI_players[prev].team) == 1;
                    const int anim = i == 0 ? (side1 ? ANIM_THROW_B : ANIM_THROW_A) : (side1 ? ANIM_THROW_A : ANIM_THROW_B);
                    ACTOR_playAnimToHeading(l.actor, anim, signalHeading(i), nullptr, 0, 0);
                    l.signalShown = 1;
                }
                break;
            case LINESMAN_OFFSIDE_SEEN:
                if (!l.signalShown) {
                    ACTOR_playAnimToHeading(l.actor, ANIM_FLAG, signalHeading(i), nullptr, 0, 0);
                    l.signalShown = 1;
                }
                // This signal is a passing one: he is back to following within the step, and
                // thinking is left out once so that no new heading or target is set in the step
                // the flag goes up.
                l.state = LINESMAN_FOLLOW;
                think = false;
                break;
            case LINESMAN_OFFSIDE_FLAG:
            case LINESMAN_GOAL_KICK:
            case LINESMAN_CORNER:
                if (!l.signalShown) {
                    ACTOR_playAnimToHeading(l.actor, ANIM_FLAG, signalHeading(i), nullptr, 0, 0);
                    l.signalShown = 1;
                }
                break;
            default:
                break;
            }
            if (think)
                LINESMAN_think(i);
        }
        ACTOR_toggleFlags(l.actor, 0);
        ACTOR_update(l.actor, ticks);
    }
}

void LINESMAN_update()
{
    for (int i = 0; i < 2; i++) {
        LinesmanRec &l = LINESMAN_records[i];
        if (l.actor < 0)
            continue;
        LINESMAN_think(i);
        // States that return early from LINESMAN_think set no target, so he is then warped to the
        // one he had before.
        if (const WorldPos *t = ACTOR_getOwnTarget(l.actor)) {
            const WorldPos target = *t;
            ACTOR_warp(l.actor, &target, nullptr);
        }
    }
}

int LINESMAN_init()
{
    for (LinesmanRec &l : LINESMAN_records) {
        // A repeated init gives the old actor back first; if that fails, the record keeps it.
        // Actors obtained before a failure stay in their records for LINESMAN_purge.
        if (l.actor >= 0 && !ACTOR_destroy(l.actor))
            return 0;
        l = LinesmanRec{};
        l.actor = ACTOR_create();
        if (l.actor < 0)
            return 0;
    }
    return 1;
}

void LINESMAN_purge()
{
    for (LinesmanRec &l : LINESMAN_records) {
        if (l.actor >= 0)
            ACTOR_destroy(l.actor);
        // Marks the record empty, so a second purge does nothing.
        l.actor = -1;
    }
}

void LINESMAN_reset()
{
    for (LinesmanRec &l : LINESMAN_records)
        resetRecord(l);
}

void LINESMAN_startMatch()
{
    // Parking comes first because the reset places each actor at his position of that moment, by
    // then the far point.
    for (LinesmanRec &l : LINESMAN_records)
        park(l, 1);
    LINESMAN_reset();
}

void LINESMAN_startPeriod()
{
    // Here the reset runs first, and the warp after it decides where he ends.
    LINESMAN_reset();
    for (LinesmanRec &l : LINESMAN_records)
        park(l, 0);
}

int LINESMAN_getState(int i) { return LINESMAN_records[i & 1].state; }
MotionPose *LINESMAN_getPose(int i)
{
    const int a = LINESMAN_records[i & 1].actor;
    return a >= 0 ? ACTOR_getPose(a) : nullptr;
}
MotionState *LINESMAN_getMotion(int i)
{
    const int a = LINESMAN_records[i & 1].actor;
    return a >= 0 ? ACTOR_getMotion(a) : nullptr;
}
int32_t LINESMAN_getPosX(int i)
{
    // Read from the actor's Fixed position, not the WorldPos used for thinking. 0 is also a real
    // coordinate, so it does not prove that the actor is missing.
    const int a = LINESMAN_records[i & 1].actor;
    const FixVec3 *p = a >= 0 ? ACTOR_getPositionFixed(a) : nullptr;
    return p ? p->x : 0;
}
int32_t LINESMAN_getPosY(int i)
{
    const int a = LINESMAN_records[i & 1].actor;
    const FixVec3 *p = a >= 0 ? ACTOR_getPositionFixed(a) : nullptr;
    return p ? p->y : 0;
}
int32_t LINESMAN_getPosZ(int i)
{
    const int a = LINESMAN_records[i & 1].actor;
    const FixVec3 *p = a >= 0 ? ACTOR_getPositionFixed(a) : nullptr;
    return p ? p->z : 0;
}
int LINESMAN_getHeading(int i)
{
    const int a = LINESMAN_records[i & 1].actor;
    return a >= 0 ? ACTOR_getFacing(a) : 0;
}
