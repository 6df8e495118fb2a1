// Video widget: the rectangle of a screen in which a front-end movie plays
// (type 18). It decodes nothing itself: three global hooks, installed once at
// start-up, start a movie in its record, stop it and draw its current frame.
// Screens start a movie by sending the object 1900 with the movie's number.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

// Messages of the video object.
enum {
    FEOBJ_VIDEO_PLAY = 1900,   // p2 the movie number: stops any movie, then starts this one
    FEOBJ_VIDEO_STOP = 1901,
    FEOBJ_VIDEO_STATUS = 1902, // returns the status word
};

// What the hooks are given: the object's rectangle rounded to whole units,
// the movie number, the repeat word (nonzero: the movie starts again when it
// ends) and the status word (1 after init and when a movie has finished or
// failed to start, 0 while one plays).
struct FEVideoRecord {
    int32_t x, y, width, height;
    int32_t video;
    int32_t repeat;
    int32_t status;
};

struct FEVideoObject {
    FEObject common;
    FEVideoRecord record;
};

// Hook slots: 0 start (given the record), 1 stop (the record is null), 2 draw
// (given the record).
enum { FEOBJ_VIDEO_HOOK_START = 0, FEOBJ_VIDEO_HOOK_STOP = 1, FEOBJ_VIDEO_HOOK_DRAW = 2, FEOBJ_VIDEO_HOOKS = 3 };
typedef void (*FEOBJ_VideoHook)(FEVideoRecord *record);

// Installs a hook (null removes it); other slots are ignored.
void FEOBJ_setVideoHook(int slot, FEOBJ_VideoHook hook);

void FEOBJ_videoRegister();
FEObject *FEOBJ_video(FEScreen *screen, const LayoutObject *record);
intptr_t FEOBJ_videoProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
