// Indicators and trails (render/berindic.cpp): the sprites of the indicator
// pages, the ball and player trails, the hooks of scenes 8, 10 and 12, the
// shot power bar and the set-piece aim arrow. The build, free and frame
// steps are declared in render/bersteps.h.
#pragma once

#include <cstdint>

struct TexSlot;
struct SceneObject;

enum { BER_INDICATOR_GROUPS = 13, BER_INDICATOR_ENTRIES = 6 };

// One sprite: its slot name in "DEFAULT", its size (pixels on the screen,
// world units on the ground) and the slot found for it (null: untextured).
struct IndicatorSprite {
    char name[5];
    int width, height;
    TexSlot *slot = nullptr;
};

struct IndicatorGroup {
    int count;
    IndicatorSprite entries[BER_INDICATOR_ENTRIES];
};

// A trail of camera-facing sprites behind a moving point.
struct IndicatorTrail {
    int last;      // the last frames-left value seen
    int smoothing; // a midpoint before each new point
    uint32_t colour; // RGB; the alpha is computed
    int group;     // the sprite is the group's first entry
    int heightScale, widthScale;
    int index;     // the next point written
    int alpha;
    int count;
    float *points; // count x (x, y, z)
};

// The aim arrow's words in the scene record's marker: the ball position at
// 0..2, then the heading (10-bit units), the elevation and the six bend
// angles (radians).
enum { BER_MARKER_HEADING = 3, BER_MARKER_ELEVATION = 4, BER_MARKER_BENDS = 5 };

// Colours: the HUD's eleven, the kits' 23 (alpha 0x80), and the HUD colour
// index of a controller slot.
uint32_t BER_hudColour(int index);
uint32_t BER_kitColour(int index);
int BER_padColour(int slot);

const IndicatorGroup *BER_getIndicatorGroup(int group);
void BER_bindIndicatorSprites();
// 0 the ball trail, 1 the player trail.
IndicatorTrail *BER_getTrail(int which);

// Drawing.
void BER_drawBillboard(const TexSlot *slot, const float point[3], float width, float height, uint32_t colour);
// A quad lying in the horizontal plane through the point, turned by angle
// (in turns).
void BER_drawGroundSprite(const TexSlot *slot, const float point[3], float width, float height, uint32_t colour,
                          float angle);
void BER_drawScreenQuad(float x, float y, float width, float height, uint32_t colour, const TexSlot *slot);
// Drawn only when wholly inside the screen.
void BER_drawOverheadSprite(const SceneObject *object, int group, int entry, uint32_t colour);
// Never for a figure whose model is drawn, nor in the shoot-out.
void BER_drawEdgePointer(const SceneObject *object, int group, int entry, uint32_t colour);
// Moves c or p (2D points) onto the line through `line` with that normal
// when the segment crosses it.
void BER_clipToHalfPlane(float c[2], float p[2], const float line[2], const float normal[2]);
void BER_drawTrail(IndicatorTrail *trail, const float position[3], int framesLeft, int reference);

// The hooks (scenes 8, 10, 12).
void BER_drawGroundIndicators(int scene);
void BER_drawNameLabels(int scene);
void BER_drawScreenIndicators(int scene);

// The power bar: whether this machine's side shows it, the scale of
// segment j (0..14) at a fraction, and the bar itself.
int BER_isPowerBarLocal();
float BER_powerSegmentScale(float fraction, int j);
void BER_drawPowerBar();
void BER_resetPowerBar();

// The arrow's yaw (radians) of a heading in 10-bit units.
float BER_kickArrowYaw(float heading);
