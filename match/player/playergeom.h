// Small questions about a player that every handler asks: how far and in
// which direction the ball is, whether a point lies in his view, when he can
// meet a moving point, and the offside line as it stands for him.
//
// Headings are 1024 to a turn (0 along +z, 256 along +x); two headings are
// compared by their difference folded to 0..512. Distances are world units.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "match/geom.h"
#include "match/player/player.h"

// No heading given (PLAYER_relativeSide).
constexpr int PLAYER_NO_HEADING = -99999;

// Number of entries of the reciprocal table (entry i is 1/i in 16.16).
constexpr int PLAYER_RECIPROCALS = 180;

// ---- directions and cones ----

// Heading from the player to the ball, 0 when he stands on it.
int PLAYER_headingToBall(int player);
// Heading from the player to a point, 0 when he stands on it.
int PLAYER_headingTo(int player, const WorldPos *point);
// 1 when the ball's predicted position one tick ahead is farther than now
// (approximate lengths); 0 when there is no prediction.
int PLAYER_ballMovingAway(int player);
// 1 when the ball is within 86 of his facing or he stands on it.
int PLAYER_isFacingBall(int player);
// 1 when the target lies within round(degrees × 1024 / 360) of his facing,
// or he stands on it.
int PLAYER_isFacingPlayer(int player, int other, int degrees);
int PLAYER_isInFacingCone(int player, const WorldPos *point, int degrees);
// 1 when the point's heading relative to his facing is in -511..-1, or he
// stands on it.
int PLAYER_sideOfPoint(int player, const WorldPos *point);
// 1 when the point is within a quarter turn of his facing or he stands on it.
int PLAYER_isInFront(int player, const WorldPos *point);
// 0 when the other player is within 128 of his facing (or the given
// heading, when heading is not -1), 1 when more than 384 away, else 2 plus 1
// when on the positive side.
int PLAYER_relativeSide(int player, int other, int heading);
// 0..512: the angle between the ball's travel since its launch and the
// reverse of his facing (0: the ball comes straight at his front).
int PLAYER_ballApproachAngle(int player);
// GEOM_makePolar with the length limited to 32.
void PLAYER_polarClamped(int32_t length, int heading, GeomVector *out);
// 1 when the other player holds the ball, or is about to take it from the
// player (nearer the ball, within 48 of it, moving at it).
int PLAYER_otherTakesBall(int player, int other);

// The first opponent (in team order) the player collides with, knocked by
// the impact (and the player too when kind is 0); posts EVENT_TACKLE_HIT
// with the player. 1 on a collision.
int PLAYER_collideOpponents(int player, int kind);

// ---- where to stand for an animation ----

// The point (y 0) from which an animation whose root travels `travel` units
// at `travelHeading` (against its start heading `animHeading`) meets the
// ball at ballPoint: the player faces from the ball toward facePoint when
// one is given, else along (dx, dz) when that is not zero, else from the
// ball toward the goal his team defends.
void PLAYER_animStandPoint(int player, int32_t travel, int travelHeading, int animHeading, const WorldPos *ballPoint,
                           int32_t dx, int32_t dz, const WorldPos *facePoint, WorldPos *out);
// The same with the animation's own travel from its start to its key frame.
void PLAYER_animReachPoint(int player, int anim, const WorldPos *ballPoint, int32_t dx, int32_t dz,
                           const WorldPos *facePoint, WorldPos *out);
// Where the animation leaves the player when it starts at from + (dx, dz)
// and meets `to` at its key frame; 0 when it has no key or end frame.
int PLAYER_animEndPoint(int anim, const WorldPos *from, const WorldPos *to, int32_t dx, int32_t dz, WorldPos *out);

// ---- which animation reaches the ball first ----

// One candidate animation of the reach search: what the caller sets (the
// first nine fields) and what the search fills for it.
struct PlayerReachRecord {
    int32_t anim;         // animation row
    int32_t nearMargin;   // dropped for good when the opponent reaches the ball point with less than this to spare
    int32_t farMargin;    // not a candidate while the opponent is farther than his reach plus this
    int32_t maxHeight;    // with heightCheck: the ball's flight must stay below this (whole units)
    int32_t heightCheck;
    int32_t alongTravel;  // 1: stand along the ball's travel; 0: facing from his own position
    int32_t onPitch;      // the stand point must be on the pitch
    int32_t inBoxOnly;    // only a goalkeeper allowed to handle the ball there
    int32_t outOfBoxOnly; // only an outfield player, or a goalkeeper not allowed to handle it there
    // Filled by the search.
    int32_t keyFrames;     // frames from the start to the key frame
    int32_t travel;        // root travel from the start to the ball point at the key frame
    int32_t travelHeading; // and its heading
    int32_t startHeading;  // the animation's heading at its start
    int32_t keyHeight;     // height of the ball point at the key frame less 8 (0 below 8)
    int32_t candidate;     // a candidate at the current tick
    int32_t rejected;      // out of the search for good
    int32_t stand[3];      // the stand point found
};
static_assert(sizeof(PlayerReachRecord) == 19 * 4, "a reach record is 19 words");

// Searches the ball's predicted path, every 5 ticks from tick 5 up to 960,
// for the first tick at which one of the records can meet the ball (below
// 120 high) before `opponent` (the player himself for none) gets there. The
// index of that record, with the tick, the ball point, the tick at which
// the animation must start, the stand point and the animation; -1 when
// none can, or an animation has no key frame.
int PLAYER_chooseReachAnim(int player, int opponent, PlayerReachRecord *records, int count, int *tick,
                           WorldPos *ballPoint, int *startTick, WorldPos *standPoint, int *anim);

// ---- meeting a moving point ----

// Fills the reciprocal table; the AI start-up calls it once, and the first
// intercept search does when no one has.
void PLAYER_buildReciprocals();
// Entry i of the table (0 for i outside 1..179).
Fixed PLAYER_reciprocal(int i);
// The first tick 1..179 at which a runner from start at speed (16.16 per
// tick) meets a target moving with (vx, vz) (16.16 per tick), with out the
// target's position then (y 0); -1 when the target leaves |x| <= maxX,
// |z| <= maxZ first or cannot be met within 179 ticks.
int PLAYER_interceptPoint(const WorldPos *start, Fixed speed, const WorldPos *target, Fixed vx, Fixed vz,
                          int32_t maxX, int32_t maxZ, WorldPos *out);

// ---- offside ----

// Distance beyond the offside line (the second-last opponent, or the ball
// when it is held nearer the goal he attacks), 0 when not beyond.
int32_t PLAYER_offsideMargin(int player);
// 1 when his position (usePosition 1) or else his actor's own target stands
// in an offside position.
int PLAYER_isOffsidePoint(int player, int usePosition);
// A run target kept onside.
void PLAYER_limitToOnside(int player, const WorldPos *point, WorldPos *out);
// At a forward kick: clears both teams' offside marks, then records the
// kicker's team-mates more than 48 beyond the line and posts
// EVENT_OFFSIDE_POSITION when there was one.
void PLAYER_takeKickSnapshot(int player, const WorldPos *kickVector);
// The depth (distance from the player's own goal line) of the second-last
// opponent on the pitch, -1 when the opponents have fewer than two.
int32_t PLAYER_secondLastDepth(int player);
