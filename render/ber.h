// The match renderer: scene set-up and teardown.
#pragma once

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
