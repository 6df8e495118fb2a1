// Placeholder: the match renderer: scene set-up and teardown. Not built yet:
// nothing is drawn; the player scene records exist as plain records, record
// k of a team drawing that team's player k.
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
namespace {
int scenePlayer[2][11] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}};
} // namespace

int BER_getScenePlayer(int team, int k)
{
    return team >= 0 && team < 2 && k >= 0 && k < 11 ? scenePlayer[team][k] : -1;
}

void BER_setScenePlayer(int team, int k, int player)
{
    if (team >= 0 && team < 2 && k >= 0 && k < 11)
        scenePlayer[team][k] = player;
}

int BER_getGrade() { return 0; }
uint32_t BER_gradeColour(uint32_t argb) { return argb; }
