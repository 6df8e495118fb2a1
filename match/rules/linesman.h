// The two linesmen.
#pragma once

#include <cstdint>

void LINESMAN_frame();
// Subscribes the linesmen's listener to the game event bus (part of the
// match listeners).
void LINESMAN_subscribe();

// Linesman 0 or 1: the pose of his actor (the actors' shared pose), his
// motion chain head and his position (Fixed); none and 0 without one.
struct MotionPose;
struct MotionState;
MotionPose *LINESMAN_getPose(int linesman);
MotionState *LINESMAN_getMotion(int linesman);
int32_t LINESMAN_getPosX(int linesman);
int32_t LINESMAN_getPosY(int linesman);
int32_t LINESMAN_getPosZ(int linesman);
// His facing (10-bit heading); 0 without one.
int LINESMAN_getHeading(int linesman);
// The two linesmen's actors, created and freed; placed at the match and
// period starts.
void LINESMAN_init();
void LINESMAN_purge();
void LINESMAN_startMatch();
void LINESMAN_startPeriod();
