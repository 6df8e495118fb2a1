// The ball carrier's action and its questions about the ball.
#include "match/player/carrier.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/player/cpucarrier.h"
#include "match/player/cpupass.h"
#include "match/player/human.h"
#include "match/player/kickdisp.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/stamina.h"
#include "match/player/playerpos.h"
#include "match/player/wallpass.h"
#include "match/ballmath.h"
#include "match/records.h"
#include "match/rules/team.h"

namespace {

CarrierTouchTracer touchTracer;

constexpr int32_t LOSE_HEIGHT = 144;
constexpr int32_t LOSE_RANGE = 48;
constexpr int32_t TOO_FAR = 192;
constexpr int32_t HIGH_BALL = 48;
constexpr int32_t REACH = 96;
constexpr int32_t DUE = 48;
constexpr int32_t CHALLENGE_RANGE = 400;
constexpr int32_t HUMAN_TOUCH = 192;
constexpr int32_t LINE_NEAR = 96;
constexpr int LOOK_AHEAD = 59;
constexpr int32_t AT_BALL = 16;
constexpr int32_t CLOSE_TOUCH = 44;
constexpr int32_t BEHIND_BALL = 24; // where a standing carrier steps to behind a still ball
constexpr int TOUCH_NEAR_TICKS = 45, TOUCH_FAR_TICKS = 10;
constexpr int TOUCH_BEND = 28, STEER_BEND = 85;
// How long a computer carrier looks ahead for a rolling ball leaving the
// pitch: about the time he needs to catch up with a touch once it has
// arrived (a touch rolls on well past its point).
constexpr int LINE_WATCH_TICKS = 30;
constexpr uint32_t ACTOR_CARRYING = 256;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int fold(int h) { return ACTOR_normHeading(h); }
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
bool moving(int p) { return ACTOR_getSpeed(AI_players[p].actor) > 0; }
bool ballMoving() { return BALL_state.groundSpeed != 0; }

// `from` turned at most `limit` toward `to`.
int bendToward(int from, int to, int limit)
{
    const int d = fold(to - from);
    return fold(from + (d > limit ? limit : d < -limit ? -limit : d));
}

// A ball rolling from `from` at `speed` along `heading` is still on the
// pitch `ticks` later.
bool rollStaysIn(const WorldPos &from, Fixed speed, int heading, int ticks)
{
    WorldPos q;
    GEOM_pointAt(&from, BALL_rollDistance(speed, ticks * FIXED_ONE) >> 16, heading, &q);
    const PitchGeometry &g = PITCH_geometry;
    return std::abs(q.x) <= g.halfWidth && std::abs(q.z) <= g.halfLength;
}

// A ground touch to `to` arriving in `ticks` leaves the ball on the pitch
// until he can have caught up with it.
bool touchStaysIn(const WorldPos &to, int ticks)
{
    const WorldPos &from = BALL_state.pos;
    const Fixed speed = BALL_rollSpeed(approx(&from, &to) * FIXED_ONE, ticks * FIXED_ONE);
    return rollStaysIn(from, speed, headingFrom(&from, &to), ticks + LINE_WATCH_TICKS);
}

bool ballRunsOut()
{
    const BallState &b = BALL_state;
    return !rollStaysIn(b.pos, b.groundSpeed, b.heading, LINE_WATCH_TICKS);
}

void lookAtNearest(int player)
{
    const int o = CPUAI_nearestOpponent(player);
    if (validPlayer(o))
        ACTOR_lookAt(AI_players[player].actor, &posOf(o));
}

void releaseTouch(int player)
{
    if (BALL_state.carrier == player)
        BALL_state.carrier = AI_NONE;
}

// The touch animation for a turn from the travel heading to the dribble
// heading, CARRIER_ANIM_NONE when the turn is small.
int turnAnim(int travel, int target)
{
    const int turn = fold(target - travel);
    const int side = turn < 0 ? 1 : 0;
    if (std::abs(turn) >= 428)
        return CARRIER_ANIM_SHARP_TURN + side;
    if (std::abs(turn) >= 229)
        return CARRIER_ANIM_TURN + side;
    return CARRIER_ANIM_NONE;
}

// Plays the touch animation (step 12): 1 when he is busy with it or
// sprinting to its start.
bool playTouch(int player, int anim, int heading)
{
    const int actor = AI_players[player].actor;
    WorldPos point;
    int h = heading, ticks = 0, due = 0;
    int32_t dx = 0, dz = 0;
    PLAYER_planTouch(player, anim, heading, &point, &h, &dx, &dz, &ticks, &due);
    if (approx(&posOf(player), &point) > REACH && !due) {
        PLAYER_runTo(player, &point);
        PLAYER_sprintPress(player);
        return true;
    }
    BALL_state.carrier = player;
    ACTOR_playAnim(actor, anim, h, nullptr, 0, 0);
    const int length = ACTOR_getAnimLength(anim);
    if (length > 0) {
        ACTOR_addDrift(actor, dx * 65536, dz * 65536, length);
        AI_scheduleTick(length);
    }
    if (touchTracer)
        touchTracer(player, anim, ticks, &point);
    return true;
}

// A human's held aim steers the dribble record; without one it is cleared.
void humanDribble(int player, GeomVector *d)
{
    AIPlayer &p = AI_players[player];
    int aim = 0;
    if (p.controller < 0 || !CONTROL_getHeldAim(p.controller, &aim)) {
        *d = GeomVector{};
        p.dribbleInputX = p.dribbleInputZ = 0;
        return;
    }
    const BallState &b = BALL_state;
    int32_t length = GEOM_approxLength(p.dribbleInputX, p.dribbleInputZ);
    if (length > HUMAN_TOUCH || length == 0)
        length = HUMAN_TOUCH;
    int heading = aim;
    if (b.pos.y > 32 || CPUAI_isBallHigh() || (b.lastKicker == player && p.actionParam1 == (int)BALL_getKickCount())) {
        length = HUMAN_TOUCH;
        heading = ACTOR_getFacing(p.actor);
    }
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos &at = posOf(player);
    const int team = teamOf(player);
    const bool mouth = CPUAI_attackDir(team) * at.z > std::abs(g.thirdLineZ[0]) && std::abs(at.x) < g.goalHalfWidth;
    heading = PLAYER_bendDribbleHeading(heading, b.pos.x, b.pos.z, mouth);
    PLAYER_setDribbleFromInput(player, length, heading, d);
}

} // namespace

void PLAYER_setCarrierTracer(CarrierTouchTracer t) { touchTracer = t; }

// ---- questions ----

int PLAYER_isAboutToLoseBall(int carrier, int opponent)
{
    if (!validPlayer(carrier) || !validPlayer(opponent))
        return 0;
    const BallState &b = BALL_state;
    if (b.holder == opponent)
        return 1;
    if (b.pos.y > LOSE_HEIGHT)
        return 0;
    const int actor = AI_players[opponent].actor;
    const int32_t d = PLAYER_distanceToBall(opponent);
    if (d >= PLAYER_distanceToBall(carrier) || d > LOSE_RANGE)
        return 0;
    const int facing = ACTOR_getFacing(actor);
    return std::abs(fold(facing - ACTOR_getHeading(actor))) <= 340 &&
           std::abs(fold(facing - PLAYER_headingToBall(opponent))) < 85;
}

int PLAYER_isBallApproaching(int player)
{
    if (!validPlayer(player))
        return 0;
    WorldPos next;
    if (!BALL_getFuturePosition(1, &next, nullptr))
        return 0;
    const WorldPos &at = posOf(player);
    return approx(&at, &next) < approx(&at, &BALL_state.pos);
}

int PLAYER_isBallInFront(int player)
{
    if (!validPlayer(player))
        return 0;
    const int toBall = PLAYER_headingToBall(player);
    if (moving(player) && std::abs(fold(toBall - ACTOR_getHeading(AI_players[player].actor))) > 256)
        return 0;
    if (ballMoving() && std::abs(fold(toBall - BALL_state.heading)) > 256)
        return 0;
    return 1;
}

int PLAYER_isBallInReach(int player, const WorldPos *ball)
{
    if (!validPlayer(player) || !ball)
        return 0;
    return ball->y < HIGH_BALL && approx(&posOf(player), ball) <= REACH;
}

int PLAYER_planTouch(int player, int anim, int heading, WorldPos *point, int *headingOut, int32_t *dx, int32_t *dz,
                     int *ticks, int *due)
{
    *point = BALL_state.pos;
    *headingOut = heading;
    *dx = *dz = 0;
    *ticks = 0;
    *due = 0;
    if (!validPlayer(player))
        return 0;
    int travel = 0, travelHeading = 0;
    const int frames =
        ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &travelHeading);
    if (frames < 0)
        return 0;
    WorldPos ball = BALL_state.pos;
    BALL_getFuturePosition(frames, &ball, nullptr);
    // He starts where the animation's ball point at the event meets the ball.
    GEOM_pointBehind(&ball, travel, fold(heading + travelHeading), point);
    point->y = 0;
    const WorldPos &at = posOf(player);
    *dx = point->x - at.x;
    *dz = point->z - at.z;
    *ticks = frames;
    *due = approx(&at, point) <= DUE;
    return 1;
}

int PLAYER_isChallenged(int winner, int carrier)
{
    if (!validPlayer(winner) || !validPlayer(carrier) || teamOf(winner) == teamOf(carrier))
        return 0;
    if (CONTACT_getPlayerDistance(winner, carrier) > CHALLENGE_RANGE || !moving(winner))
        return 0;
    return std::abs(fold(ACTOR_getHeading(AI_players[winner].actor) - CONTACT_getPlayerAngle(winner, carrier))) <= 128;
}

void PLAYER_shieldBall(int carrier)
{
    if (validPlayer(carrier))
        lookAtNearest(carrier);
}

void PLAYER_setDribbleFromInput(int player, int32_t length, int heading, GeomVector *record)
{
    if (!record)
        return;
    if (!validPlayer(player) || length <= 0) {
        *record = GeomVector{};
        return;
    }
    GEOM_makePolar(length, fold(heading), record);
}

void PLAYER_keeperLeavesBox(int player)
{
    if (!validPlayer(player))
        return;
    AITeam &t = AI_teams[teamOf(player)];
    if (t.humanControllers > 0)
        TEAM_takeHumanControl(player);
    if (t.slots[ROLE_KEEPER] == player)
        t.slots[ROLE_KEEPER] = AI_NONE;
    BALL_givePossession(player, 1);
}

int PLAYER_bendDribbleHeading(int heading, int32_t x, int32_t z, int mouth)
{
    const PitchGeometry &g = PITCH_geometry;
    int h = fold(heading);
    if (g.halfWidth - std::abs(x) <= LINE_NEAR) {
        if (x < 0) {
            if (h >= -84 && h <= -1)
                h = 14;
            else if (h < -427)
                h = 498;
        } else {
            if (h >= 1 && h <= 84)
                h = -14;
            else if (h > 427)
                h = fold(526);
        }
    } else if (g.halfLength - std::abs(z) <= LINE_NEAR && !mouth) {
        if (z < 0) {
            if (h >= 257 && h <= 340)
                h = 242;
            else if (h >= -340 && h <= -257)
                h = -242;
        } else {
            if (h >= 172 && h <= 255)
                h = 270;
            else if (h >= -255 && h <= -172)
                h = -270;
        }
    }
    return h;
}

// ---- the action ----

int32_t PLAYER_actBallCarrier(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = teamOf(player);
    AITeam &T = AI_teams[team];
    const BallState &b = BALL_state;
    // 1, 2, 3.
    if (b.holder != player || AI_state.playState != PLAYSTATE_IN_PLAY)
        return PLAYER_endAction(player);
    if (p.controller < 0 && WALLPASS_getWallPlayer() != player && T.humanControllers > 0) {
        WALLPASS_reset();
        TEAM_takeHumanControl(player);
    }
    if (PLAYER_distanceToBall(player) > TOO_FAR)
        return PLAYER_endAction(player);
    PLAYER_updateSwerves(player);
    // 4. A human's queued kick.
    const int human = T.slots[ROLE_HUMAN_PLAYER];
    if (validPlayer(human) && AI_players[human].controller >= 0 && T.queuedKick) {
        const int type = T.queuedKick;
        T.queuedKick = 0;
        KICK_dispatch(player, type, b.pos.y);
        return PLAYER_setAction(player, ACTION_KICK, 1, 1, 0, 0);
    }
    // 5.
    if (!p.isOutfield && !PITCH_inTeamPenaltyArea(T.side & 1, &posOf(player)))
        PLAYER_keeperLeavesBox(player);
    // 6. The one-touch kicker plays the stored kick.
    if (T.slots[ROLE_ONE_TOUCH_KICKER] == player && !ACTOR_isAnimRestricted(actor)) {
        PLAYER_playStoredKick(player, 0);
        p.kickState.timerA = (int32_t)AI_getFrameCount() + (p.kickState.contactFrame > 0 ? p.kickState.contactFrame : 0);
        return PLAYER_setAction(player, ACTION_KICK, 0, 1, 0, 0);
    }
    // 7. About to lose it.
    const int winner = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];
    if (validPlayer(winner) && PLAYER_isAboutToLoseBall(player, winner))
        return PLAYER_setAction(player, ACTION_HOLD, 0, 0, ATTRIB_getHoldTicks(player), 0);
    // 8. A computer goalkeeper passes it on.
    if (p.controller < 0 && !p.isOutfield) {
        CPUAI_distribute(player, 1);
        return 0;
    }
    // 9.
    if (p.controller >= 0 && (p.flags & PLAYERFLAG_HOLD_CENTRED) && p.actionParam1 != (int32_t)BALL_getKickCount())
        return PLAYER_setAction(player, ACTION_SKILL_MOVE, 1, 0, 0, 0);

    // 10. Dribbling.
    ACTOR_setFlags(actor, ACTOR_CARRYING);
    p.flags |= PLAYERFLAG_CARRYING2;
    const WorldPos &at = posOf(player);
    if (b.pos.y >= HIGH_BALL) {
        WorldPos to = b.pos;
        if (!PLAYER_isBallApproaching(player)) {
            const int32_t d = approx(&at, &b.pos);
            GEOM_pointAt(&b.pos, d < 32 ? d : 32, headingFrom(&b.pos, &at), &to);
        }
        to.y = 0;
        PLAYER_runTo(player, &to);
        ACTOR_faceTowards(actor, &b.pos);
        return 0;
    }
    WorldPos look = b.pos;
    for (int n = 1; n <= LOOK_AHEAD; n++) {
        WorldPos q;
        FixVec3 v;
        if (!BALL_getFuturePosition(n, &q, nullptr) || !BALL_getFutureVelocity(n, &v))
            break;
        if ((v.x || v.z) && std::abs(fold(MATH_atan2(v.x, v.z) - headingFrom(&at, &q))) <= 256) {
            look = q;
            break;
        }
    }
    if (!PLAYER_isChallenged(winner, player))
        PLAYER_shieldBall(player);
    GeomVector &d = *CPUAI_getDribble();
    if (p.controller >= 0 && WALLPASS_getWallPlayer() != player) {
        humanDribble(player, &d);
    } else if (p.controller < 0) {
        if (CPUAI_decideBallCarrier(player))
            return 0;
        if (p.action != ACTION_BALL_CARRIER)
            return 0;
    }

    // 11. The touch animation.
    const int travel = moving(player) ? ACTOR_getHeading(actor) : 0;
    int anim = CARRIER_ANIM_NONE, animHeading = 0;
    if (PLAYER_isBallInFront(player) && PLAYER_isBallInReach(player, &look)) {
        if (d.dist > 0) {
            anim = turnAnim(travel, d.heading);
            animHeading = d.heading;
        } else if (ballMoving()) {
            anim = CARRIER_ANIM_STOP;
            animHeading = PLAYER_headingToBall(player);
            ACTOR_faceTowards(actor, &b.pos);
        }
    }
    // 12.
    if (ACTOR_isFree(actor) &&
        !(ACTOR_getAnim(actor) == CARRIER_ANIM_STOP && anim != CARRIER_ANIM_NONE && b.carrier == AI_NONE))
        return 0;
    if (anim != CARRIER_ANIM_NONE && playTouch(player, anim, animHeading))
        return 0;
    // 13.
    releaseTouch(player);
    const bool inFront = PLAYER_isBallInFront(player);
    if (!inFront && ballMoving()) {
        const int ballTravel = b.heading;
        if (d.dist == 0)
            BALL_stop();
        else if (!moving(player) && PLAYER_isBallInReach(player, &b.pos))
            BALL_stop();
        else if (moving(player) && std::abs(fold(travel - ballTravel)) > 128 &&
                 std::abs(fold(ACTOR_getFacing(actor) - ballTravel)) < 128)
            BALL_stop();
    }
    // 14. With a dribble target.
    if (d.dist > 0) {
        const int32_t toBall = PLAYER_distanceToBall(player);
        if (toBall <= AT_BALL && ballMoving()) {
            ACTOR_faceTowards(actor, &b.pos);
            lookAtNearest(player);
            ACTOR_setDesiredSpeed(actor, 0, 0);
            return 0;
        }
        WorldPos chase = look;
        chase.y = 0;
        CPUAI_chaseDribble(player, &chase);
        ACTOR_setDesiredHeading(actor, bendToward(ACTOR_getHeading(actor), d.heading, STEER_BEND));
        lookAtNearest(player);
        if (!PLAYER_isBallInReach(player, &b.pos))
            ACTOR_faceTowards(actor, &b.pos);
        if (!PLAYER_isBallInFront(player) && std::abs(fold(d.heading - b.heading)) <= 256)
            return 0;
        int T = 0;
        if (toBall <= CLOSE_TOUCH)
            T = TOUCH_NEAR_TICKS;
        else if ((moving(player) && ballMoving() && b.pos.y <= 0 && std::abs(fold(b.heading - d.heading)) >= 10) ||
                 b.lastKicker == player)
            T = TOUCH_FAR_TICKS;
        // Standing with a still ball behind him (away from the dribble), he
        // walks onto it first rather than push it back the wrong way: round
        // to the spot behind it on the dribble's line, since a ball lying by
        // his feet is too near for a run at the ball itself to start him.
        if (!moving(player) && !ballMoving() && toBall > AT_BALL &&
            std::abs(fold(PLAYER_headingToBall(player) - d.heading)) > 320) {
            WorldPos behind;
            GEOM_pointAt(&b.pos, BEHIND_BALL, fold(d.heading + 512), &behind);
            behind.y = 0;
            PLAYER_runTo(player, &behind);
            T = 0;
        }
        // A computer carrier does not let the ball run over a line in front
        // of him: within reach he stops it and turns with it.
        if (T == 0 && p.controller < 0 && ballMoving() && PLAYER_isBallInReach(player, &b.pos) && ballRunsOut()) {
            BALL_stop();
            return 0;
        }
        if (T == 0)
            return 0;
        Fixed speed = ACTOR_getSpeed(actor);
        if (speed < FIXED_ONE)
            speed = FIXED_ONE;
        const int32_t ahead = (int32_t)(((int64_t)speed * T) >> 16) + CLOSE_TOUCH;
        WorldPos to;
        // From standing he pushes the ball away from his body (bent toward the
        // dribble): a touch along his heading sends a ball lying beside or
        // behind his feet back across them, and he stops it again at once.
        // A ball right under him goes the dribble's way.
        const int from = moving(player)         ? travel
                         : toBall <= AT_BALL    ? d.heading
                                                : PLAYER_headingToBall(player);
        GEOM_pointAt(&at, ahead, bendToward(from, d.heading, TOUCH_BEND), &to);
        to.y = 0;
        // Near a line a computer carrier turns the ball the dribble's way
        // rather than push it out (his run bends far slower than a touch
        // rolls), and stops it when even that would leave the pitch.
        if (p.controller < 0 && !touchStaysIn(to, T)) {
            GEOM_pointAt(&at, ahead, d.heading, &to);
            to.y = 0;
            if (!touchStaysIn(to, T)) {
                // Stopped dead only on the ground: a ball stopped in the
                // air would hang there out of reach of every touch, and
                // he would keep it for good.
                if (b.pos.y <= 0)
                    BALL_stop();
                return 0;
            }
        }
        BALL_kickGround(player, &to, T, 0);
        if (p.controller >= 0)
            p.actionParam1 = (int32_t)BALL_getKickCount();
        if (touchTracer)
            touchTracer(player, CARRIER_ANIM_NONE, T, &to);
        return 0;
    }
    // 15.
    if (ballMoving()) {
        WorldPos ahead = look;
        ahead.y = 0;
        CPUAI_chaseDribble(player, &ahead);
    } else {
        ACTOR_faceTowards(actor, &b.pos);
        ACTOR_setDesiredSpeed(actor, 0, 0);
    }
    return 0;
}
