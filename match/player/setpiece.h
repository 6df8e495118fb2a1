// Set-piece taking: the taker, the aim cursor, a human's restart aim and
// the restart kick.
#pragma once

#include <cstdint>

#include "match/geom.h"

// The restart aim of a human taker (one instance).
struct RestartAim {
    int32_t taker;       // player whose aim is being updated, -1 until the first aiming step
    int32_t aimHeading;  // -511..512
    int32_t curl;        // -171, 0 or 171 (corners: others from the range rule)
    int32_t elevation;   // launch elevation, 10-bit units
    int32_t power;       // 16.16: the power meter while button 1 is held
    int32_t holdLimit;   // ticks, read by the taker actions
    const int32_t *heldPress; // held time of the button-1 press tied to the restart, or none
    int32_t cornerRange; // heading range of the current corner (quadrant 0..3), -1 none
};

extern RestartAim SETPIECE_restartAim;

void SETPIECE_updateCursor();
// Forgets the set-piece taker.
void SETPIECE_clearTaker();
// Makes the player the restart's taker facing the heading: the aim cursor
// and the taker mode (MatchState restartTakerMode: 1 he kicks by himself,
// aimed by the power meter or automatically; 2 the human aims with the
// cursor point). flag 1 starts the aim afresh.
void SETPIECE_assignTaker(int taker, int heading, int flag);
// A human taker's aim of this step (the cursor, the curl and elevation).
void SETPIECE_aimRestart(int taker);
// The kick the human's aim and a power (16.16, one = full) give: the kick
// vector from the ball and the flight ticks (0 along the ground). 0 when
// there is no aim.
int SETPIECE_aimedKick(int taker, int32_t power, GeomVector *out, int32_t *ticks);
// 1 when the team's restart power press has reached its threshold.
int SETPIECE_restartPowerCharged(int team);
// The restart taker's buttons (context 4): button 1 kicks (through the
// restart power press), buttons 0, 4 and 2 pass to the team's set-piece
// receivers 0, 1 and 2.
void SETPIECE_humanKick(int player);
void SETPIECE_humanPass(int player, int n);
void SETPIECE_humanPass0(int player);
void SETPIECE_humanPass1(int player);
void SETPIECE_humanPass2(int player);
