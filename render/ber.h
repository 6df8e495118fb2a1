// The match renderer: scene set-up and teardown.
#pragma once

void BER_initGoalNets(float scale);
void BER_setupMatchObjects();
void BER_nameSceneFiles();
void BER_buildScene();
void BER_finishScene();
void BER_initRenderState();
void BER_freeScene();
