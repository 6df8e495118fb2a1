// Placeholder: the front-end renderer. Not built yet; does nothing.
#include "frontend/fer.h"

// Remembers only the draw mode and the origin, which callers can set and read back; neither
// changes another result here, and text measures 0 whatever it holds.
void FER_init() {}
void FER_purge() {}
void FER_setBEMode(int) {}
void FER_initDRAMWindow() {}
void FER_purgeDRAMWindow() {}
void FER_beginFrame() {}
void FER_endFrame() {}
void FER_loadPrefs() {}
int FER_getYOffset() { return 0; }
namespace {
int drawMode;
float originX, originY;
}
void FER_setOrigin(float x, float y)
{
    originX = x;
    originY = y;
}
// Either pointer may be null when only one coordinate is wanted.
void FER_getOrigin(float *x, float *y)
{
    if (x)
        *x = originX;
    if (y)
        *y = originY;
}
int FER_measureText(const char16_t *) { return 0; }
int FER_getDrawMode() { return drawMode; }
void FER_setDrawMode(int mode) { drawMode = mode; }
void FER_resetClipRect() {}
void FER_unloadFonts() {}
