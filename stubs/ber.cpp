// Placeholder: the match renderer: scene set-up and teardown. Not built yet; does nothing.
#include "render/ber.h"

void BER_initGoalNets(float) {}
void BER_setupMatchObjects() {}
void BER_nameSceneFiles() {}
void BER_buildScene() {}
void BER_finishScene() {}
void BER_initRenderState() {}
void BER_freeScene() {}
