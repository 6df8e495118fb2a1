// In-game cut-scenes at stoppages.
#pragma once

#include <cstdint>

#include "cmn/vec.h"

// The cut-scene player's state in which it moves the players and the ball itself.
constexpr int CUTSCENE_STATE_PLAYING = 8;

int CUTSCENE_getState();
void CUTSCENE_advance(int length);
void CUTSCENE_update();
void CUTSCENE_stepBall();
// Offers an archive member as a cut-scene (slot -1: any); 2 when filed.
int CUTSCENE_register(int slot, const void *member);
void CUTSCENE_unregister(int slot, const void *member);

// While a scene plays (CUTSCENE_STATE_PLAYING) and its flags have any of
// CUTSCENE_FLAGS_BALL, the scene moves the ball itself.
constexpr uint32_t CUTSCENE_FLAGS_BALL = 0x25;
uint32_t CUTSCENE_getFlags();
// The scene's ball: position (Fixed), 18-bit rolling phase, 10-bit heading.
void CUTSCENE_getBall(FixVec3 *pos, int32_t *rollPhase, int32_t *heading);
void CUTSCENE_init();
// Stops the current scene.
void CUTSCENE_stop(int flag);

// The director's requests. Mode 1 chooses a scene of the kind and returns
// its type; mode 2 chooses and starts one; mode 0 starts the scene chosen
// before. -1 when there is none.
int CUTSCENE_request(int kind, int one, int mode);
// Frames left of the scene playing, 0 when none.
int CUTSCENE_getFramesLeft();
// Starts a replay camera track (bytes long, its length word first) on the
// cut-scene camera channel.
void CUTSCENE_playCameraTrack(const uint8_t *track, int bytes);
// Ends a scene's hold on the figures; flag 1 also stops their one-shot
// animations.
void CUTSCENE_releaseActors(int flag);
// The cut-scene state word the director reads and writes (2, 4, 8, 16, 32).
void CUTSCENE_setState(int state);
// The goal just scored came from outside the penalty area.
void CUTSCENE_setLongRange(int on);
