// In-game cut-scenes at stoppages.
#pragma once

// The cut-scene player's state in which it moves the players and the ball itself.
constexpr int CUTSCENE_STATE_PLAYING = 8;

int CUTSCENE_getState();
void CUTSCENE_advance(int length);
void CUTSCENE_update();
void CUTSCENE_stepBall();
// Offers an archive member as a cut-scene (slot -1: any); 2 when filed.
int CUTSCENE_register(int slot, const void *member);
void CUTSCENE_unregister(int slot, const void *member);
