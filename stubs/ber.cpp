// Placeholder: the match renderer: scene set-up and teardown. Not built yet; does nothing.
#include "render/ber.h"

void BER_initGoalNets(float) {}
void BER_setupMatchObjects() {}
void BER_nameSceneFiles() {}
void BER_buildScene() {}
void BER_finishScene() {}
void BER_initRenderState() {}
void BER_freeScene() {}
void BER_applyPendingModels() {}
void BER_updateGoalNets() {}
void BER_updateSceneObjects() {}
void BER_renderFrame() {}

// The detail table is not built; its ticks per step follow the render
// quality alone: one tick a step from quality 50, else two.
namespace {
int detailQuality = 100;
}
void BER_setDetailLevel(int quality) { detailQuality = quality; }
int BER_getTicksPerStep() { return detailQuality >= 50 ? 1 : 2; }

void BER_setRenderMode(int) {}
void BER_requestSnapshot() {}
void BER_setSceneSwitch(int, int) {}
void BER_resetViewState() {}
