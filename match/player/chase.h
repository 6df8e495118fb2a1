// Chasing the loose ball (ACTION_CHASE_BALL), dropping back after an
// opposing long kick (ACTION_DROP_BACK) and a human's stop-and-flick trick
// (ACTION_STOP_BALL); their handlers are declared with the others in
// match/player/playeract.h. Also the player messages the chase and the
// seek read, and a human's override of the chase target.
#pragma once

#include <cstdint>

#include "match/geom.h"

enum {
    CHASE_ANIM_STOP_BALL = 562,
    CHASE_STEP_SHADOW = 6,
};

// Reads and clears the player's pending message: the step it sends the
// chase to, or -1. Kind 1 passes its value out (*value); kind 2 maps its
// value to a step (1 → 2; 2 → 3 and 4 → 4 in step 1; 6 → 0 in step 6),
// and otherwise a computer player shadows the opposing claimant goal-side
// (6) when the jostle test says so.
int CHASE_readMessage(int player, int claimant, int32_t *value);
// Sends a message to a player (kind in the low 29 bits).
void CHASE_sendMessage(int player, int32_t kind, int32_t value);
// A human-controlled player far from the ball steers the chase with his
// stick: 1 when his pad direction point replaced *target.
int CHASE_humanOverride(int player, WorldPos *target);
// The radius within which a computer chaser takes a low loose ball at
// once, the opposing claimant that near it: 96 in his own half inside a
// penalty area, 192 in his own defensive third, else 0 (never).
int32_t CHASE_takeAtOnceRadius(int player, const WorldPos *at);
// How many ticks of the opposing kick's flight a computer chaser drops
// back for, with the ball x (0..1) of the half length from his goal line.
int32_t CHASE_dropBackTicks(int team, float x);
