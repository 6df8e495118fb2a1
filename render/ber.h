// The match renderer: scene set-up and teardown.
#pragma once

#include <cstdint>

void BER_initGoalNets(float scale);
void BER_setupMatchObjects();
void BER_nameSceneFiles();
void BER_buildScene();
void BER_finishScene();
void BER_initRenderState();
void BER_freeScene();

// Match frame loop services.
// Re-creates the player models marked for reload (start of each frame-loop
// run).
void BER_applyPendingModels();
// Once per simulation step in every in-game state.
void BER_updateGoalNets();
// Once per drawn frame: camera and figures from the pose capture, then the
// frame (or the frozen snapshot).
void BER_updateSceneObjects();
void BER_renderFrame();
// Render quality 0..100 into the detail table.
void BER_setDetailLevel(int quality);
// The detail table's simulation ticks per step (1 or 2).
int BER_getTicksPerStep();
// 0 normal play, 1 a pause page over the frozen snapshot, 2 a pause page
// over the live scene.
void BER_setRenderMode(int mode);
// The next frame captures the scene into the snapshot.
void BER_requestSnapshot();
// The per-player scene flag (practice start).
void BER_setSceneSwitch(int on, int player);
// Resets the renderer's view record to the screen size.
void BER_resetViewState();
// The 11 player scene records of each team carry the player each one
// draws (0..21, -1 none); the indicator queue finds a player's slot there.
int BER_getScenePlayer(int team, int k);
void BER_setScenePlayer(int team, int k, int player);

// Colour grading of the weather: 0 when off, else the grade in use.
int BER_getGrade();
// An ARGB colour through the current grade (unchanged when it is off).
uint32_t BER_gradeColour(uint32_t argb);
