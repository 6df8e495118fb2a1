// Moving a player: handlers give him a point to run to and a speed; these
// keep the point on the pitch where the laws want it there, and choose the
// speed at which computer players jog to their formation places.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "match/geom.h"

// Player flags used by the movement step.
enum : uint32_t {
    PLAYERFLAG_FULL_EFFORT = 1u << 16,  // running flat out: never holds short
    PLAYERFLAG_HOLD_SHORT = 1u << 19,   // stopped short of a point near the ball
    PLAYERFLAG_BALL_AT_FEET = 1u << 20, // a computer player has the ball at his feet
    PLAYERFLAG_SKIP_MOVE = 1u << 21,    // no movement step this frame
    PLAYERFLAG_DRIBBLE_CAP = 1u << 22,  // dribbling: the speed is capped
    PLAYERFLAG_TEMP_TARGET = 1u << 23,  // a handler set a temporary target
};

// Orders the player to run to a point. In play and at free kicks the point
// is clamped (in place) 16 units inside the touchlines and goal lines,
// except for a player seeking the ball. A player under a run script's
// immediate control whose point lies close to him, near the ball, holds
// short instead of moving. 1 when the actor was given the point.
int PLAYER_runTo(int player, WorldPos *point);
// A temporary target, not clamped; 1 when he is already within 8 units.
int PLAYER_setRunTarget(int player, const WorldPos *point);
// The speed (16.16) of a computer player running to his formation place,
// from `speed` (his sprint speed as the callers pass it).
Fixed PLAYER_formationSpeed(int player, Fixed speed);
// `speed` scaled by how far his target lies from the play, never below a
// tenth of it.
Fixed PLAYER_jogFactor(int player, Fixed speed);
// His position after `ticks` ticks at the current velocity.
void PLAYER_predictPosition(int player, int ticks, WorldPos *out);
// The movement step of one frame: the desired speed from the sprint boost,
// injury and dribbling, the head look, and the actor's advance by this
// frame's ticks. With no player (-1) it only advances the actor (the
// referee's). `avoid` asks for steering round other players.
void PLAYER_syncAnimation(int player, int actor, int avoid);
// One step of a walk toward `from` (then facing `to`): the step is
// stepLength, longer by up to speed / 12 of it when he already heads that
// way. out (y 0) is where the step takes him and outHeading the heading from
// there to `to`; 1 when the step reaches `from` (or he stands on it).
int PLAYER_stepToward(int player, const WorldPos *from, const WorldPos *to, int32_t stepLength, WorldPos *out,
                      int *outHeading);
// Whom a ball holder looks at: the opponents' ball player when near and
// ahead of him, else their goalkeeper when he stands in that keeper's area,
// else their ball player; else the player himself.
int PLAYER_lookTarget(int player);
// Below speed 4.0 he turns to the ball, else along his travel.
void PLAYER_faceBall(int player);
// 1 when the actor's animated root is within maxHeight of the point's
// height and within maxDistance (approximate length) of it on the pitch.
int PLAYER_rootNear(int player, const WorldPos *point, int32_t maxDistance, int32_t maxHeight);
// The human's aim point: twice his stick offset (192 along a held aim, none
// without one) from his position, kept 16 inside the lines; the offset is
// kept in his record.
void PLAYER_stickAimPoint(int player, WorldPos *out);
// Where a cross from his wing aims: 480 short of the goal line at his end
// of the pitch (by the sign of his z), moved by a human's held aim.
void PLAYER_crossAimPoint(int player, WorldPos *out);
// For a human-controlled player: the value and the heading relative to his
// facing go to his controller's stick-angle routine.
void PLAYER_feedStickAngle(int player, int value, int heading);
