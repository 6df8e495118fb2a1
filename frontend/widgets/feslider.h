// Scroll bar (type 6) and slider (type 9).
//
// The scroll bar mirrors the scroll state of linked objects (lists): each
// tick it asks the first linked object for its total, visible and position
// counts, sizes and places its thumb, and when the thumb is dragged or an
// arrow or the track is pressed it tells every linked object.
//
// The slider holds an integer value between a minimum and a maximum, shown
// by a thumb on a track, changed by dragging, by the mouse wheel and by
// step messages. Screens use sliders as the scroll bars of panels and lists.
//
// Both read the pointer from their tick: the tick's first argument points
// to the pointer word (x in bits 0-10, y in bits 11-21, each signed 11-bit)
// followed by the mouse word, whose bits 0-10 hold the wheel in notches
// (signed 11-bit).
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

struct FEShapeEntry;

enum {
    FESLIDER_FILE_NAME = 64,
    FESBAR_SHAPES = 8,  // background, first arrow, pressed, spare, second arrow, pressed, spare, thumb
    FESBAR_LINKS = 8,
    FESLIDER_SHAPES = 7,
};

// Scroll bar shape slots.
enum {
    FESBAR_BACKGROUND = 0,
    FESBAR_FIRST = 1,
    FESBAR_FIRSTPRESSED = 2,
    FESBAR_SECOND = 4,
    FESBAR_SECONDPRESSED = 5,
    FESBAR_THUMB = 7,
};

// Scroll bar hit flags.
enum : uint16_t {
    FESBAR_HIT_FIRST = 0x01,
    FESBAR_HIT_SECOND = 0x02,
    FESBAR_HIT_THUMB = 0x04,
    FESBAR_HIT_BEFORE = 0x08,
    FESBAR_HIT_AFTER = 0x10,
    FESBAR_HITS = 0x1F,
    FESBAR_PROPORTIONAL = 0x20,
    FESBAR_ATEND = 0x40,
};

// Messages of the scroll bar, and those it sends to its linked objects
// (horizontal / vertical pairs as named).
enum {
    FESBAR_MSG_TOTALX = 1200,
    FESBAR_MSG_TOTALY = 1201,
    FESBAR_MSG_VISIBLEX = 1202,
    FESBAR_MSG_VISIBLEY = 1203,
    FESBAR_MSG_POSITIONX = 1204,
    FESBAR_MSG_POSITIONY = 1205,
    FESBAR_MSG_DRAGX = 1206, // -, the new position
    FESBAR_MSG_DRAGY = 1207,
    FESBAR_MSG_FIRSTY = 1208,  // first arrow released (vertical)
    FESBAR_MSG_SECONDY = 1209, // second arrow released (vertical)
    FESBAR_MSG_SECONDX = 1210,
    FESBAR_MSG_FIRSTX = 1211,
    FESBAR_MSG_BEFOREY = 1212, // track before the thumb released
    FESBAR_MSG_AFTERY = 1213,
    FESBAR_MSG_AFTERX = 1214,
    FESBAR_MSG_BEFOREX = 1215,
    FESBAR_MSG_THUMB = 1216,
    FESBAR_MSG_THUMBOFFSET = 1217, // the thumb's offset along the bar, rounded
    FESBAR_MSG_TRAVEL = 1218,      // track length less thumb length, rounded
};

struct FEScrollBarObject {
    FEObject common;
    char file[FESLIDER_FILE_NAME];
    uint32_t ids[FESBAR_SHAPES];
    FEShapeEntry *shapes[FESBAR_SHAPES];
    uint8_t vertical;
    float trackX, trackY;   // track origin, relative to the object
    float lengthX, lengthY; // track length
    // Offsets (relative to the object) and sizes of the background, the
    // two arrows and the thumb.
    float bgX, bgY, firstX, firstY, secondX, secondY, thumbX, thumbY;
    float bgW, bgH, firstW, firstH, secondW, secondH, thumbW, thumbH;
    uint32_t links[FESBAR_LINKS];
    uint8_t linkCount;
    uint16_t hits;
    uint16_t total, visible, position;
    float pointerX, pointerY, pressX, pressY;
};

// Slider shape slots.
enum {
    FESLIDER_BAR = 0,
    FESLIDER_BARFOCUSED = 1,
    FESLIDER_BARON = 2,
    FESLIDER_BARDISABLED = 3,
    FESLIDER_THUMB = 4,
    FESLIDER_THUMBOVER = 5,
    FESLIDER_THUMBPRESSED = 6,
};

// Slider flags.
enum : uint16_t {
    FESLIDER_OVERTHUMB = 0x01,
    FESLIDER_OVERBAR = 0x02,
    FESLIDER_ATLIMIT = 0x04,
    FESLIDER_WHEELSTEP = 0x08,
};

// Slider messages.
enum {
    FESLIDER_MSG_SET = 1300,      // -, value
    FESLIDER_MSG_GET = 1301,      // returns the value
    FESLIDER_MSG_STEP = 1302,     // -, step
    FESLIDER_MSG_MAXIMUM = 1303,  // -, maximum
    FESLIDER_MSG_STEPUP = 1304,   // -, step (0: the screen is asked)
    FESLIDER_MSG_STEPDOWN = 1305, // -, step (0: the screen is asked)
};

// The screen message a slider sends when its value changed (p1 the slider).
enum { FESLIDER_SCREEN_CHANGED = 22 };

struct FESliderObject {
    FEObject common;
    char file[FESLIDER_FILE_NAME];
    uint32_t ids[FESLIDER_SHAPES];
    FEShapeEntry *shapes[FESLIDER_SHAPES];
    uint16_t sliderFlags;
    uint8_t vertical;
    float barX, barY;     // relative to the object
    float thumbX, thumbY; // relative to the object
    float barW, barH, thumbW, thumbH;
    float trackStart, trackEnd; // along the bar, relative to the object
    int32_t minimum, maximum, value;
    float pointerX, pointerY, wheel;
    float lastX, lastY, lastWheel;
    float wheelCopy; // the value last put on the wheel
};

void FEOBJ_sliderRegister();
void FEOBJ_sbarRegister();

intptr_t FEOBJ_sbarProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_slideProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
FEObject *FEOBJ_sbar(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_slide(FEScreen *screen, const LayoutObject *record);

// The objects a scroll bar follows and drives, by id (at most eight; more
// are refused with 0 and leave the list as it was). Returns 1 when set.
int FEOBJ_sbarSetLinks(FEObject *bar, const uint32_t *ids, int count);
// The thumb's length follows the visible share of the total.
void FEOBJ_sbarSetProportional(FEObject *bar, int on);
