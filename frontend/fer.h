// The front-end renderer.
#pragma once

void FER_init();
void FER_purge();
void FER_setBEMode(int flag);
void FER_initDRAMWindow();
void FER_purgeDRAMWindow();
void FER_beginFrame();
void FER_endFrame();
void FER_loadPrefs();
void FER_setOrigin(float x, float y);
// The vertical offset of the 640 x 480 pages on the screen.
int FER_getYOffset();
// The drawing origin set by FER_setOrigin (0, 0 before any).
void FER_getOrigin(float *x, float *y);
// The front end's draw mode (2: the 2D pages are drawn with depth 0 and w 1).
// The screen manager sets 2 while it draws an overlay screen's objects.
int FER_getDrawMode();
void FER_setDrawMode(int mode);
// The clip rectangle back to the whole screen.
void FER_resetClipRect();
void FER_unloadFonts();
// Width of a 16-bit text in the current front-end font.
int FER_measureText(const char16_t *text);
