// Run targets and the formation running speeds.
#include "match/player/playermove.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/player/control.h"
#include "match/pitch.h"
#include "match/player/playergeom.h"
#include "match/records.h"

namespace {

// The seek-ball row of the action table: a player chasing the ball may run
// beyond the lines.
constexpr int ACTION_SEEK_BALL_ROW = 48;
// A run script has immediate control of the player.
constexpr uint32_t FLAG_SCRIPT_NOW = 1u << 5;
// Team flags set by the team step: the team is moving up together (bit 1),
// and everyone but the back line sprints (bit 4).
constexpr uint32_t TEAMFLAG_MOVING_UP = 1u << 1;
constexpr uint32_t TEAMFLAG_ALL_SPRINT = 1u << 4;

constexpr Fixed FACTOR_FLOOR = 6553; // a tenth
constexpr Fixed FACTOR_ONE = 65536;
constexpr Fixed ONE_HALF = 32768;

bool valid(int player) { return player >= 0 && player < AI_PLAYERS; }
int actorOf(int player) { return AI_players[player].actor; }
// The masks keep both the team index and the returned side at 0 or 1. A team's side is looked up
// separately from its index, so the two must not be swapped.
int sideOf(int player) { return AI_teams[AI_players[player].team & 1].side & 1; }

bool isRestart(int state) { return state >= PLAYSTATE_THROW_IN && state <= PLAYSTATE_FREE_KICK; }

// The argument is 64-bit so that a far out-of-range factor is clamped before it is narrowed to
// Fixed.
Fixed clampFactor(int64_t f)
{
    return (Fixed)(f < FACTOR_FLOOR ? FACTOR_FLOOR : (f > FACTOR_ONE ? FACTOR_ONE : f));
}

// Where the play is going: the ball's landing point.
const WorldPos &destination() { return BALL_state.landingPoint; }

int32_t exactDistance(const WorldPos &a, const WorldPos &b) { return MATH_fixlength(b.x - a.x, b.z - a.z); }

} // namespace

// Returns 1 when the point went to the actor, 0 when it was refused or held back. The point is
// clamped in place, so the caller's copy can change even when the result is 0.
int PLAYER_runTo(int player, WorldPos *point)
{
    if (!valid(player) || !point)
        return 0;
    AIPlayer &p = AI_players[player];
    int actor = actorOf(player);
    p.flags &= ~PLAYERFLAG_TEMP_TARGET;
    bool held = false;
    if (!(p.flags & PLAYERFLAG_FULL_EFFORT) && (p.flags & FLAG_SCRIPT_NOW)) {
        const WorldPos &at = *ACTOR_getPosition(actor);
        int32_t d = GEOM_approxLength(point->x - at.x, point->z - at.z);
        // Under script control, a new point within an eighth of his distance to the ball is
        // dropped unless it is nearer than his current target. With the ball 800 away, a point 90
        // away is held back while his current target is 60 away, and that target stays in force.
        if (d <= PLAYER_distanceToBall(player) / 8 && d >= ACTOR_getTargetDistance(actor) &&
            AI_state.playState == PLAYSTATE_IN_PLAY) {
            p.flags |= PLAYERFLAG_HOLD_SHORT;
            held = true;
        }
    }
    int state = AI_state.playState;
    if (p.action != ACTION_SEEK_BALL_ROW && (state == PLAYSTATE_IN_PLAY || state == PLAYSTATE_FREE_KICK))
        PITCH_clampToField(point);
    if (held)
        return 0;
    ACTOR_moveTo(actor, point);
    // An actor given somewhere to go while his desired speed is zero gets his run speed here; a
    // speed already set is left alone.
    if (ACTOR_getTargetDistance(actor) > 0 && ACTOR_getDesiredSpeed(actor) == 0)
        ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
    return 1;
}

// Unlike PLAYER_runTo, this sets a temporary target, and it neither clamps the point to the field
// nor holds it back.
int PLAYER_setRunTarget(int player, const WorldPos *point)
{
    if (!valid(player) || !point)
        return 0;
    AI_players[player].flags &= ~PLAYERFLAG_TEMP_TARGET;
    return ACTOR_setTempTarget(actorOf(player), point);
}

// Slows a player according to how far his own target lies from the play. The measure v is a
// distance or a difference in depth from the halfway line, depending on play state and on which
// half the target is in. Outside open play and restarts the speed comes back unchanged.
Fixed PLAYER_jogFactor(int player, Fixed speed)
{
    if (!valid(player))
        return speed;
    int state = AI_state.playState;
    bool inPlay = state == PLAYSTATE_IN_PLAY;
    if (!inPlay && !isRestart(state))
        return speed;
    int actor = actorOf(player);
    const WorldPos &t = *ACTOR_getOwnTarget(actor);
    const WorldPos &ball = BALL_state.pos;
    bool held = BALL_getHolder() != AI_NONE;
    bool ownHalf = sideOf(player) == (t.z >= 0 ? 1 : 0);
    // A held ball counts where it is; a free one counts where it will land, so players adjust to a
    // pass before it arrives.
    int32_t r = held ? ball.z : destination().z;
    int64_t v;
    int k = 187;
    // At a restart the half his target is in decides the measure. In his own half only depth
    // counts; in the other, half the depth difference is added to half the distance. Ball depth
    // 1000, target depth 400 and distance 1000 give 300 + 500 = 800.
    if (!inPlay) {
        if (ownHalf)
            v = (int64_t)std::abs(r) - std::abs(t.z);
        else
            v = ((int64_t)std::abs(ball.z) - std::abs(t.z)) / 2 + exactDistance(t, ball) / 2;
    } else {
        if (ownHalf)
            v = exactDistance(t, held ? ball : destination());
        else
            v = (int64_t)std::abs(r) - std::abs(t.z);
        int32_t pz = ACTOR_getPosition(actor)->z;
        // When the ball is nearer the halfway line than both his target and the player himself,
        // speed falls off faster with v.
        if (std::abs(ball.z) < std::abs(t.z) && std::abs(pz) > std::abs(ball.z))
            k = 238;
    }
    // 1 − v × k / 2^20, in 16.16.
    Fixed f = clampFactor(FACTOR_ONE - v * k / 16);
    // For v = 1600, k = 187 gives 65536 - 18700 = 46836, about 0.71 of the speed, and k = 238
    // gives 41736, about 0.64. A negative v would push the factor above one, so the clamp leaves
    // full speed.
    return MATH_fixmul(speed, f);
}

// Works in two stages: the team's state picks a base speed, then the distance to his target scales
// it down. Human-controlled players and players beyond the offside line leave before either stage.
Fixed PLAYER_formationSpeed(int player, Fixed speed)
{
    if (!valid(player))
        return speed;
    AIPlayer &p = AI_players[player];
    int actor = actorOf(player);
    Fixed sprint = ACTOR_getSprintSpeed(actor);
    if (p.controller >= 0)
        return ACTOR_getDesiredSpeed(actor);
    if (PLAYER_offsideMargin(player) > 0)
        return sprint;

    const AITeam &team = AI_teams[p.team & 1];
    const WorldPos &at = *ACTOR_getPosition(actor);
    int32_t toTarget = ACTOR_getTargetDistance(actor);
    Fixed s;
    if (team.flags & TEAMFLAG_MOVING_UP) {
        int32_t k = sideOf(player) == 1 ? 432 : -432;
        // Side 1 passes while his z is at most the landing z plus 432, side 0 while it is above
        // the landing z minus 432. For a landing z of 100, that is up to 532 for side 1 and from
        // -331 upward for side 0.
        bool behind = sideOf(player) == ((int64_t)k - at.z + destination().z >= 0 ? 1 : 0);
        // The order matters: a long run after a free ball sprints before the team flag is looked
        // at. Under the all-sprint flag, position class 3 keeps the given speed, except for the
        // player in the last-defender slot, who sprints.
        if (behind && toTarget > 384 && BALL_getHolder() == AI_NONE)
            s = sprint;
        else if (team.flags & TEAMFLAG_ALL_SPRINT)
            s = (p.positionClass == 3 && team.slots[ROLE_LAST_DEFENDER] != player) ? speed : sprint;
        else
            s = (toTarget > 384 && behind) ? sprint : PLAYER_jogFactor(player, speed);
    } else {
        s = PLAYER_jogFactor(player, speed);
    }
    // Anyone who is not an outfield player keeps his current desired speed, whatever was picked
    // above.
    if (!p.isOutfield)
        return ACTOR_getDesiredSpeed(actor);

    int state = AI_state.playState;
    int64_t f = FACTOR_ONE;
    // At restarts the factor starts at a half and grows with the distance left: 400 away gives
    // 32768 + 16375 = 49143, about 0.75, and full speed comes at about 800.
    if (isRestart(state)) {
        f = 32768 + (int64_t)toTarget * 655 / 16;
    } else if (state == PLAYSTATE_IN_PLAY) {
        const WorldPos &t = *ACTOR_getOwnTarget(actor);
        int32_t bz = std::abs(BALL_state.pos.z);
        // Both slopes start at 0.35. The gentle one, for a ball nearer the halfway line than his
        // target and himself, reaches full speed only at about 2085 from the target; the steep one
        // gets there at 347. Players therefore ease off as they arrive.
        if (bz < std::abs(t.z) && std::abs(at.z) > bz)
            f = 22937 + (int64_t)toTarget * 327 / 16;
        else
            f = 22937 + (int64_t)toTarget * 1966 / 16;
    }
    // This factor multiplies any jog factor already in s, so the final speed can fall well below
    // either factor alone.
    return MATH_fixmul(s, clampFactor(f));
}

// Extends the current velocity in a straight line, ignoring turns and targets; height is kept.
// Velocity is 16.16 per tick and ticks is a plain count, so the product comes out in whole units:
// 3.5 per tick over 10 ticks adds 35.
void PLAYER_predictPosition(int player, int ticks, WorldPos *out)
{
    if (!valid(player) || !out)
        return;
    int actor = actorOf(player);
    const WorldPos &at = *ACTOR_getPosition(actor);
    out->x = at.x + MATH_fixmul(ACTOR_getVelocityX(actor), ticks);
    out->y = at.y;
    out->z = at.z + MATH_fixmul(ACTOR_getVelocityZ(actor), ticks);
}

void PLAYER_faceBall(int player)
{
    if (!valid(player))
        return;
    AIActor *a = ACTOR_get(actorOf(player));
    if (!a)
        return;
    // Below a speed of 4.0 he may turn to the ball; from 4.0 up he faces the way he travels.
    a->desiredHeading = ACTOR_getSpeed(actorOf(player)) < 4 * 65536 ? PLAYER_headingToBall(player) : a->travelHeading;
}

namespace {

// The point a player looks at this frame.
WorldPos lookPoint(int player, int actor)
{
    const AIPlayer &p = AI_players[player];
    const WorldPos &at = *ACTOR_getPosition(actor);
    WorldPos look;
    if (p.energy < 25.0f)
        return WorldPos{at.x, 0, at.z}; // too tired to look up
    // Far from the ball he looks at a point 50 ahead along his facing, so the ball does not draw
    // his eyes.
    if (PLAYER_distanceToBall(player) > 384) {
        GEOM_pointAt(&at, 50, ACTOR_getFacing(actor), &look);
        look.y = 96;
    } else if (BALL_getHolder() == player) {
        // PLAYER_lookTarget falls back to the player himself, so for a valid player the index used
        // here is valid too.
        look = *ACTOR_getPosition(AI_players[PLAYER_lookTarget(player)].actor);
        look.y = 48;
    } else if (AI_state.playState == PLAYSTATE_IN_PLAY) {
        // The camera focus is either a player index or a special value, so the range test must
        // come before it is used as an index.
        int focus = AI_state.cameraFocus;
        if (focus >= 0 && focus < AI_PLAYERS)
            look = *ACTOR_getPosition(AI_players[focus].actor);
        else if (focus == CAMERA_FOCUS_SPOT)
            look = BALL_state.restartSpot;
        else
            look = BALL_state.pos;
    } else {
        look = BALL_state.restartSpot;
    }
    // Lifts low look points to 96, while a ball higher than that keeps its own height.
    if (p.energy > 25.0f && look.y < 96)
        look.y = 96;
    return look;
}

} // namespace

// Picks whom the ball holder looks at: the opposing ball winner when close and in view, then the
// opposing keeper when the player is in that team's penalty area, then the ball winner anywhere,
// and last the player himself.
int PLAYER_lookTarget(int player)
{
    if (!valid(player))
        return AI_NONE;
    const AIPlayer &p = AI_players[player];
    const AITeam &them = AI_teams[(p.team & 1) ^ 1];
    const WorldPos &at = *ACTOR_getPosition(actorOf(player));
    int heading = ACTOR_getHeading(actorOf(player));
    int ballPlayer = them.slots[ROLE_BALL_WINNER];
    if (!valid(ballPlayer))
        ballPlayer = AI_NONE;
    // Stays at the largest value when there is no ball winner, so the keeper test below passes its
    // distance condition.
    int32_t ballPlayerDistance = 0x7FFFFFFF;
    if (ballPlayer != AI_NONE) {
        const WorldPos &o = *ACTOR_getPosition(actorOf(ballPlayer));
        ballPlayerDistance = GEOM_approxLength(o.x - at.x, o.z - at.z);
        int off = std::abs(ACTOR_normHeading(PLAYER_headingTo(player, &o) - heading));
        // The view narrows with distance: a quarter turn to each side within 144, but only 170 of
        // 1024, about 60 degrees, to each side within 384.
        if ((ballPlayerDistance <= 144 && off < 256) || (ballPlayerDistance <= 384 && off < 170))
            return ballPlayer;
    }
    int keeper = them.slots[ROLE_KEEPER];
    if (valid(keeper) && PITCH_inTeamPenaltyArea(them.side & 1, &at) && ballPlayerDistance > 144)
        return keeper;
    if (ballPlayer != AI_NONE)
        return ballPlayer;
    return player;
}

// Runs one frame of movement in a fixed order: detour, speed, look point, actor update, then
// restoring what was changed only for that update. An actor without a valid player index is just
// updated, and the skip flag leaves out the update as well.
void PLAYER_syncAnimation(int player, int actor, int avoid)
{
    int ticks = AI_getTicksThisFrame();
    if (!valid(player)) {
        ACTOR_update(actor, ticks);
        return;
    }
    AIPlayer &p = AI_players[player];
    if (p.flags & PLAYERFLAG_SKIP_MOVE)
        return;

    // Steering round other players: a detour point becomes his target for
    // this frame's advance only. A far detour, or one round a temporary
    // target, goes in as a temporary target; a near one as his run point.
    WorldPos original{0, 0, 0};
    bool detour = false, hadTemp = false;
    if (avoid) {
        const WorldPos *t = ACTOR_getTarget(actor);
        // The target is saved before the detour replaces it; an actor with no target is given his
        // own position, so the restore has a point to work with.
        original = t ? *t : *ACTOR_getPosition(actor);
        WorldPos around = original;
        if (CONTACT_avoidPlayers(player, &around)) {
            detour = true;
            // Must be read before the detour is set, because the detour may itself become a
            // temporary target and the restore depends on what he had before.
            hadTemp = ACTOR_hasTempTarget(actor) != 0;
            if (GEOM_approxLength(around.x - original.x, around.z - original.z) > 160 || hadTemp) {
                p.flags &= ~PLAYERFLAG_TEMP_TARGET;
                ACTOR_setTempTarget(actor, &around);
            } else {
                PLAYER_runTo(player, &around);
            }
        }
    }

    Fixed s = ACTOR_getDesiredSpeed(actor);
    if ((p.flags & PLAYERFLAG_BALL_AT_FEET) && s > 3 * ONE_HALF)
        s = 3 * ONE_HALF;
    // These overrides come after the ball-at-feet limit of 1.5 and replace it. A boost also takes
    // precedence over the injury speed: energy 80 gives 5.8 plus the boost.
    if (p.sprintBoost != 0)
        s = p.sprintBoost + 5 * FACTOR_ONE + (Fixed)(p.energy / 100.0f * 65536.0f);
    else if (p.flags & PLAYERFLAG_INJURED) // playing injured: the flag alone decides
        s = 4 * FACTOR_ONE;
    if (p.flags & PLAYERFLAG_DRIBBLE_CAP) {
        // Dribbling costs 20 % of the speed at dribbling grade 0, 10 % at 6:
        // the player's animation sync rate, a 16.16 percentage.
        const int64_t keep = 100 * (int64_t)FACTOR_ONE - ATTRIB_getSyncRate(player);
        // The product needs 64 bits. At a 20 % rate a speed of 5.0 becomes 4.0, and the comparison
        // below keeps a negative rate from raising the speed.
        Fixed capped = (Fixed)((int64_t)s * keep / (100 * (int64_t)FACTOR_ONE));
        ACTOR_setDesiredSpeed(actor, capped < s ? capped : s, 0);
    } else {
        ACTOR_setDesiredSpeed(actor, s, 0);
    }

    WorldPos look = lookPoint(player, actor);
    ACTOR_lookAt(actor, &look);
    ACTOR_update(actor, ticks);
    // The cap applies to this update only. Left in place, it would be taken again from the reduced
    // speed on the next frame: 5.0, 4.0, 3.2 and so on.
    if (p.flags & PLAYERFLAG_DRIBBLE_CAP)
        ACTOR_setDesiredSpeed(actor, s, 0);

    // Puts the saved target back the way he held it, as a run point or a temporary target, so the
    // next frame plans its detour from the real destination.
    if (detour) {
        if (!hadTemp) {
            PLAYER_runTo(player, &original);
        } else {
            p.flags &= ~PLAYERFLAG_TEMP_TARGET;
            ACTOR_setTempTarget(actor, &original);
        }
    }
}

// Moves the player's position one step toward from, and gives the heading from the new position
// toward to. Returns 1 when the step covers practically the whole way. Only the outputs are
// written; the actor is not moved.
int PLAYER_stepToward(int player, const WorldPos *from, const WorldPos *to, int32_t stepLength, WorldPos *out,
                      int *outHeading)
{
    if (!valid(player) || !from || !to || !out || !outHeading)
        return 0;
    int actor = actorOf(player);
    const WorldPos &at = *ACTOR_getPosition(actor);
    // Already on the spot: there is no direction to step in, and if to is the same point
    // outHeading keeps the caller's value, so it must be initialised.
    if (at.x == from->x && at.z == from->z) {
        *out = WorldPos{from->x, 0, from->z};
        if (to->x != from->x || to->z != from->z)
            *outHeading = MATH_atan2(to->x - from->x, to->z - from->z);
        return 1;
    }
    GeomVector v;
    // A distance of zero is raised to 1 because it becomes the divisor below.
    int32_t dist = GEOM_vectorExact(&at, from, &v);
    if (dist <= 0)
        dist = 1;
    int turn = MATH_atan2(v.dx, v.dz) - ACTOR_getFacing(actor);
    Fixed len = stepLength * FACTOR_ONE;
    // Current speed stretches a step along his facing and shortens one against it. At speed 6.0
    // the step is 1.5 times its length straight ahead, unchanged sideways and half as long
    // backwards.
    Fixed step = len + MATH_fixmul(MATH_fixmul(len, ACTOR_getSpeed(actor) / 12), MATH_cos(ACTOR_normHeading(turn)));
    int64_t reach = (int64_t)dist * FACTOR_ONE;
    // The fraction of the way covered, held between zero and one so that he neither overshoots nor
    // moves back. A step of 30 over a distance of 100 gives 19660, about 0.3.
    Fixed e = step >= reach ? FACTOR_ONE : (step <= 0 ? 0 : (Fixed)(((int64_t)step << 16) / reach));
    out->x = at.x + MATH_fixmul(e, v.dx);
    out->y = 0;
    out->z = at.z + MATH_fixmul(e, v.dz);
    // A step that ends on the target leaves the heading as it was (as when
    // he already stands on the point): "toward itself" is no direction.
    if (out->x != to->x || out->z != to->z)
        *outHeading = MATH_atan2(to->x - out->x, to->z - out->z);
    // About 98 % of the way counts as arrived: over a distance of 100, a step of 98 gives 64225
    // and passes, while 97 gives 63569 and does not.
    return e > 64224 ? 1 : 0;
}

int PLAYER_rootNear(int player, const WorldPos *point, int32_t maxDistance, int32_t maxHeight)
{
    if (!valid(player) || !point)
        return 0;
    int actor = actorOf(player);
    const WorldPos &at = *ACTOR_getPosition(actor);
    // The root height is lowered by 8 before it is compared with the point's height, the same
    // offset the reach records use for keyHeight.
    int32_t rootHeight = ACTOR_getRootHeight(actor) - 8;
    if (std::abs(rootHeight - point->y) > maxHeight)
        return 0;
    return GEOM_approxLength(point->x - at.x, point->z - at.z) <= maxDistance ? 1 : 0;
}

namespace {

// The held aim of a human-controlled player, none for the computer's.
bool heldAim(const AIPlayer &p, int *heading)
{
    // The controller test comes first so that a computer player's negative index is not passed on.
    // Callers use the heading only when this returns true.
    return p.controller >= 0 && CONTROL_getHeldAim(p.controller, heading);
}

} // namespace

// Stores an aim offset of 192 in the player and returns a point twice as far out, 384 along the
// held aim. With no aim the offset is cleared and the point is his own position, clamped to the
// field.
void PLAYER_stickAimPoint(int player, WorldPos *out)
{
    if (!valid(player) || !out)
        return;
    AIPlayer &p = AI_players[player];
    int h;
    if (heldAim(p, &h)) {
        p.aimX = MATH_fixmul(192, MATH_sin(h));
        p.aimZ = MATH_fixmul(192, MATH_cos(h));
    } else {
        p.aimX = p.aimZ = 0;
    }
    const WorldPos &at = *ACTOR_getPosition(actorOf(player));
    *out = WorldPos{at.x + 2 * p.aimX, 0, at.z + 2 * p.aimZ};
    PITCH_clampToField(out);
}

void PLAYER_crossAimPoint(int player, WorldPos *out)
{
    if (!valid(player) || !out)
        return;
    const AIPlayer &p = AI_players[player];
    // The base point lies in the middle of the pitch's width, 480 short of the goal line at the
    // end where he stands; z = 0 counts as the positive end. The aim can shift it by at most 320
    // in depth, so it stays 160 inside that line without a clamp.
    int32_t depth = PITCH_geometry.halfLength - 480;
    *out = WorldPos{0, 0, ACTOR_getPosition(actorOf(player))->z < 0 ? -depth : depth};
    int h;
    if (heldAim(p, &h)) {
        out->x += MATH_fixmul(512, MATH_sin(h));
        out->z += MATH_fixmul(320, MATH_cos(h));
    }
}

// Passes the heading on relative to the player's facing, and does nothing for players without a
// controller.
void PLAYER_feedStickAngle(int player, int value, int heading)
{
    if (!valid(player) || AI_players[player].controller < 0)
        return;
    CONTROL_stickAngle(AI_players[player].controller, value,
                       ACTOR_normHeading(heading - ACTOR_getFacing(actorOf(player))));
}
