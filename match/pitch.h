// The pitch: one record of landmarks in world units (48 to the yard; x
// across, y up, z along; the centre spot at the origin) and the point tests
// on it. Side 0 is the end at negative z, side 1 the end at positive z; a
// team's side is the goal it defends.
//
// The record is built at every back-end entry from the configuration keys
// "FIELD_WIDTH" and "FIELD_LENGTH"; every other size is a constant of the
// laws of the game. Nothing but PITCH_init writes the landmarks; the rest of
// the match reads PITCH_geometry directly.
#pragma once

#include <cstdint>

#include "match/geom.h"

enum {
    // A 105 m × 68 m pitch: what the game plays on when the keys are
    // missing or unusable.
    PITCH_STANDARD_WIDTH = 3570,
    PITCH_STANDARD_LENGTH = 5512,
    // Largest usable side: space control works on products of pitch
    // coordinates that must stay inside 32 bits.
    PITCH_MAX_SIDE = 6553,
};

// Territory counters, by third of the pitch.
enum { PITCH_THIRD_MIDDLE = 0, PITCH_THIRD_POSITIVE = 1, PITCH_THIRD_NEGATIVE = 2 };

struct PitchGeometry {
    int32_t width;             // touchline to touchline (x)
    int32_t length;            // goal line to goal line (z)
    int32_t boxWidth;          // penalty-area width, 2112 (44 yards)
    int32_t boxDepth;          // penalty-area depth from the goal line, 864 (18 yards)
    int32_t spotDistance;      // penalty spot from the goal line, 576 (12 yards)
    int32_t goalAreaWidth;     // 960 (20 yards)
    int32_t goalAreaDepth;     // 288 (6 yards)
    int32_t goalHeight;        // underside of the crossbar, 134
    int32_t goalWidth;         // between the inner faces of the posts, 403
    int32_t netDepthTop;       // net depth behind the goal line at crossbar height, 134
    int32_t netDepthBottom;    // net depth behind the goal line on the ground, 134
    int32_t postWidth;         // 10
    int32_t barWidth;          // 10
    int32_t circleRadius;      // centre circle, 480 (10 yards)
    int32_t halfWidth;         // x of the touchlines (±)
    int32_t halfLength;        // z of the goal lines (±)
    int32_t boxHalfWidth;      // x of the penalty-area side lines, 1056
    int32_t boxLineZ;          // z of the penalty-area front lines
    int32_t goalAreaHalfWidth; // x of the goal-area side lines, 480
    int32_t goalHalfWidth;     // x of the inner face of each post, 201
    int32_t goalAreaLineZ;     // z of the goal-area front lines
    WorldPos centreSpot;
    WorldPos penaltySpot[2];
    // 15 yards beyond the positive-x touchline beside the halfway line: where
    // a side's players come out and go back at the period ends.
    WorldPos tunnelPoint[2];
    int32_t goalLineZ[2];      // z of each side's goal line
    int32_t thirdLineZ[2];     // z of the line bounding the third at each side's goal
    int32_t lengthFifth;
    int32_t widthQuarter;
    int32_t lengthQuarter;
    int32_t lengthThird;
    int32_t boxHalfDepth;      // 432
    WorldPos goalCentre[2];    // centre of each goal line, on the ground

    // Whole-match territory: ticks with the ball in each third and the
    // share of the match they make, by PITCH_THIRD_*.
    uint32_t territoryTicks[3];
    uint16_t territoryPercent[3];
};

// The one pitch of the match.
extern PitchGeometry PITCH_geometry;

// Zero-fills the record (the simulation start-up does this before
// PITCH_init).
void PITCH_clear();
// 1 when a side length can be used: 1..PITCH_MAX_SIDE.
int PITCH_isUsableSide(int32_t units);
// Fills every landmark from the two sizes. A size that cannot be used is
// reported on the general channel and replaced by the standard one; the
// result is 1 when both sizes were used as given, else 0. The territory
// counters are left as they are.
int PITCH_init(int32_t width, int32_t length);
// PITCH_init with "FIELD_WIDTH" and "FIELD_LENGTH" (a key that is absent or
// not a whole number counts as 0, and so as unusable).
int PITCH_initFromConfig();
// The start-up check of the pitch keys: reports an absent, zero, negative
// or oversized "FIELD_WIDTH" or "FIELD_LENGTH" on the general channel, with
// the standard size that will be used instead. 1 when both are usable.
int PITCH_checkConfig();

// Spots of the quadrant of ref (a coordinate of exactly 0 counts as
// positive); y = 0.
void PITCH_getGoalKickSpot(const WorldPos *ref, WorldPos *out);
void PITCH_getCornerSpot(const WorldPos *ref, WorldPos *out);

// Inside either penalty area: |z| beyond the front line and |x| inside the
// side lines, both strict; no bound at the goal line.
int PITCH_inPenaltyArea(const WorldPos *p);
// Inside the penalty area of a side (1, or 0 for any other value), lines
// included, not behind the goal line.
int PITCH_inTeamPenaltyArea(int side, const WorldPos *p);
// The same for the goal area.
int PITCH_inGoalArea(int side, const WorldPos *p);
// Inside a goal: between the posts, under the bar, from the goal line to the
// back of the net. Only magnitudes are compared, so either goal counts.
int PITCH_inGoal(int side, const WorldPos *p);
// Clamps x and z (in place) to 16 units inside the touchlines and goal lines.
void PITCH_clampToField(WorldPos *p);
// On the pitch, lines included.
int PITCH_onField(const WorldPos *p);
// Keeps a player moving from pos toward target out of the penalty area at
// the ball's end (ballEnd 1: the ball is in the positive-z half) while a
// goal kick or penalty is taken, by moving target.
void PITCH_avoidPenaltyArea(int ballEnd, const WorldPos *pos, WorldPos *target);
