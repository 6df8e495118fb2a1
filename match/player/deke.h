// Deke runs: a feint or turn animation in which the player takes the ball
// with him (ACTION_DEKE_RUN, its handler PLAYER_actDekeRun is declared with
// the others in match/player/playeract.h). The ball follows the animation,
// not the physics, so the root path of each deke animation is sampled once
// at start-up into the deke ball coordinates table, and anyone may ask
// where the ball will be on any frame of a deke.
//
// The deke animations by kind, the first of each pair turning one way and
// the second the other: 0 (519, 520), 1 (513, 514), 2 (515, 516), 3 (517,
// 518), 4 (98, 99), 5 (96, 97). One record per animation in that order.
// A record's samples run from the clip's first key frame (its first ball
// event) up to its last key frame (its last event marker) less 2, one for
// every frame: the ball relative to the root at time 0, in whole units,
// honouring the row's mirror flag. A missing clip, a clip without a key
// frame or one too short gets a record of 0 frames.
#pragma once

#include <cstdint>

#include "match/geom.h"

constexpr int DEKE_KINDS = 6;
constexpr int DEKE_ANIMS = 2 * DEKE_KINDS;
constexpr int DEKE_ENERGY = 10; // short-term energy a deke takes (never below 1)

struct DekeCoords {
    int32_t anim;
    const int32_t *samples; // frameCount x (x, y, z); null with no frames
    int32_t frameCount;
    int32_t firstFrame;
    int32_t endFrame;
};

// The animation of a kind (0..5) and side (0 or 1), -1 outside them.
int PLAYER_dekeAnim(int kind, int side);

// Fills the table at AI start-up (one block tagged "AI:Deke_Ball_Coords");
// frees it at AI purge.
void PLAYER_buildDekeBallCoords();
void PLAYER_freeDekeBallCoords();
// The record of a deke animation, or null.
const DekeCoords *PLAYER_findDekeCoords(int anim);
// The ball's point on that frame of the player's current deke: nothing is
// written for a frame below 0 or beyond the record.
void PLAYER_dekeBallPoint(int player, int frame, WorldPos *out);
// 0 or 1: which way the deke turns, away from the opposing ball-winner and
// along the lines near them.
int PLAYER_chooseDekeSide(int player);
// Enters the deke run with the animation of the kind and the chosen side.
void PLAYER_startDeke(int player, int kind);
// The kicking action's and the human's name for it.
inline void PLAYER_startDribbleRun(int player, int variant) { PLAYER_startDeke(player, variant); }
// Validates the first-touch kick animations of the kick routine's three
// tables at AI start-up (a missing one is reported by the actors).
void PLAYER_checkKickAnims();
