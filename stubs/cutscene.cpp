// Placeholder: in-game cut-scenes at stoppages. Not built yet; does nothing:
// every request of the director finds no scene.
#include "match/rules/cutscene.h"

int CUTSCENE_getState() { return 0; }
void CUTSCENE_advance(int) {}
void CUTSCENE_update() {}
void CUTSCENE_stepBall() {}
int CUTSCENE_register(int, const void *) { return 0; }
void CUTSCENE_unregister(int, const void *) {}

uint32_t CUTSCENE_getFlags() { return 0; }

void CUTSCENE_getBall(FixVec3 *pos, int32_t *rollPhase, int32_t *heading)
{
    *pos = FixVec3{};
    *rollPhase = 0;
    *heading = 0;
}
void CUTSCENE_init() {}
void CUTSCENE_stop(int) {}

int CUTSCENE_request(int, int, int) { return -1; }
int CUTSCENE_getFramesLeft() { return 0; }
void CUTSCENE_playCameraTrack(const uint8_t *, int) {}
void CUTSCENE_releaseActors(int) {}
void CUTSCENE_setState(int) {}
void CUTSCENE_setLongRange(int) {}
