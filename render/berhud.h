// The match HUD (render/berhud.cpp): the clock and score panel, the drawing
// of popup layouts, the radar, the replay mark and the self-running match's
// caption. The build, free and frame steps are declared in render/bersteps.h.
#pragma once

#include <cstdint>

struct PopupLayout;
struct PopupObject;

// The text of a layout's text object by its data tag.
typedef const char16_t *(*BerTextCallback)(PopupObject *object, int tag);

// Draws every object of a layout where the popups put it, at its opacity.
void BER_drawLayout(const PopupLayout *layout, BerTextCallback callback);
// The clock layouts' texts: team names, abbreviations, the time, the
// scores; one shared buffer; "unhandled in rmclock_callback" for any other tag.
const char16_t *rmclock_callback(PopupObject *object, int field);
// The directly drawn panel: its opacity (0..255) and its place this frame.
int BER_getClockOpacity();
void BER_getClockPanel(int *x, int *y, int *width, int *height);
// The top of the radar's box: H - (radar height + 8).
float BER_getRadarTop();
void BER_getRadarRect(float *x, float *y, float *width, float *height);
// A radar dot's colour: opaque, each channel raised by the room the
// brightest allows (at most 111).
uint32_t BER_radarDotColour(uint32_t colour);
// A dot of size pixels (its top-left corner) at a world position.
void BER_drawRadarDot(const float position[3], uint32_t colour, int size);
int BER_isAttractCaptionVisible();
// The panel at full opacity and the caption's blink count cleared.
void BER_resetHud();
