// The two linesmen: officials on the touchlines who keep level with the
// offside line of the half they watch and signal throw-ins, corners, goal
// kicks and offside with their flags.
#pragma once

#include <cstdint>

// Behaviour states.
enum {
    LINESMAN_NEUTRAL = 0,     // at his penalty-area line (restart set)
    LINESMAN_FOLLOW = 1,      // along the offside line
    LINESMAN_THROW_IN = 2,
    LINESMAN_OFFSIDE_FLAG = 3,
    LINESMAN_OFFSIDE_SEEN = 4,
    LINESMAN_GOAL_KICK = 5,
    LINESMAN_CORNER = 6,
    LINESMAN_BOOKING = 8,     // standing still
};

struct LinesmanRec {
    int32_t state;        // LINESMAN_*
    int32_t signalShown;  // the present state's signal has started
    uint32_t nextLook;    // AI frame the look target next alternates
    uint32_t lookCounter; // odd: he looks at the ball, even: at the keeper
    int32_t spare;
    int32_t actor;        // -1 none
};
// Linesman 0 runs the +x touchline and watches the half of positive z,
// linesman 1 the -x touchline and the half of negative z.
extern LinesmanRec LINESMAN_records[2];

// One step of both linesmen (AI step).
void LINESMAN_frame();
// Subscribes the linesmen's listener to the game event bus (part of the
// match listeners).
void LINESMAN_subscribe();
// The listener: the award, offside, booking and restart events set both
// linesmen's states.
void LINESMAN_onEvent(int id, const void *payload);
// One behaviour step of linesman 0 or 1.
void LINESMAN_think(int linesman);
// One behaviour step for both, each warped to his target at once.
void LINESMAN_update();

// Linesman 0 or 1: his state, the pose of his actor, his motion chain head
// and his position (Fixed); none and 0 without one.
struct MotionPose;
struct MotionState;
int LINESMAN_getState(int linesman);
MotionPose *LINESMAN_getPose(int linesman);
MotionState *LINESMAN_getMotion(int linesman);
int32_t LINESMAN_getPosX(int linesman);
int32_t LINESMAN_getPosY(int linesman);
int32_t LINESMAN_getPosZ(int linesman);
// His facing (10-bit heading); 0 without one.
int LINESMAN_getHeading(int linesman);
// The two linesmen's actors, created (1, 0 when an actor cannot be had)
// and freed; their records reset; placed at the match and period starts.
int LINESMAN_init();
void LINESMAN_purge();
void LINESMAN_reset();
void LINESMAN_startMatch();
void LINESMAN_startPeriod();
