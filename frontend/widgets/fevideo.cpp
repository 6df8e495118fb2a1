// The video object: hands its rectangle to the movie player's hooks.
#include "frontend/widgets/fevideo.h"

#include <cmath>

#include "cmn/print.h"

namespace {

// Lets a screen object stand for a movie without playing it: messages to FEOBJ_videoProc are
// passed on to three replaceable functions that start, stop and draw it. Init rounds the object's
// rectangle into its record, and the start and draw functions are both given that record. The
// hooks are shared by all video objects, and a stop carries no record, so it does not say which
// object asked.
FEOBJ_VideoHook hooks[FEOBJ_VIDEO_HOOKS];

FEVideoObject *asVideo(FEObject *o)
{
    return o && o->type == FEOBJ_TYPE_VIDEO ? reinterpret_cast<FEVideoObject *>(o) : nullptr;
}

// Clamping to 1e9 either way keeps the rounded value inside int32_t, and NaN or infinity gives 0.
// Halves round away from zero: 10.5 gives 11 and -10.5 gives -11.
int32_t whole(float v) { return std::isfinite(v) ? (int32_t)std::lround(std::fmax(-1e9f, std::fmin(1e9f, v))) : 0; }

void callHook(int slot, FEVideoRecord *record)
{
    if (hooks[slot])
        hooks[slot](record);
}

} // namespace

void FEOBJ_setVideoHook(int slot, FEOBJ_VideoHook hook)
{
    if (slot >= 0 && slot < FEOBJ_VIDEO_HOOKS)
        hooks[slot] = hook;
}

void FEOBJ_videoRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_VIDEO, FEOBJ_videoProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_VIDEO, FEOBJ_video);
}

FEObject *FEOBJ_video(FEScreen *screen, const LayoutObject *record)
{
    (void)record;
    FEObject *o = FEOBJ_alloc("FEOBJ_video", (int)sizeof(FEVideoObject), FEOBJ_TYPE_VIDEO, screen);
    if (!o)
        PRINT_print(PRINT_ALERT, "Not enough memory\n");
    return o;
}

intptr_t FEOBJ_videoProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    FEVideoObject *v = asVideo(o);
    if (!v)
        return o ? FEOBJ_defaultProc(o, message, p1, p2) : 0;
    FEVideoRecord &r = v->record;
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        r.x = whole(o->x);
        r.y = whole(o->y);
        r.width = whole(o->width);
        r.height = whole(o->height);
        r.status = 1;
        return 0;
    case FEMSG_OBJDRAW:
        callHook(FEOBJ_VIDEO_HOOK_DRAW, &r);
        return 0;
    case FEMSG_DESTROY:
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJLEAVE:
    case FEMSG_OBJTICK:
        return 0;
    case FEMSG_DISABLE:
        o->flags |= FEOBJ_DISABLED;
        FEOBJ_send(o, FEOBJ_VIDEO_STOP, 0, 0);
        return 0;
    case FEMSG_ENABLE:
        o->flags &= ~FEOBJ_DISABLED;
        return 0;
    case FEOBJ_VIDEO_PLAY:
        // The stop goes first because its hook is not told which movie to end; sent after the
        // start, it could end the new one.
        FEOBJ_send(o, FEOBJ_VIDEO_STOP, 0, 0);
        r.video = (int32_t)p2;
        callHook(FEOBJ_VIDEO_HOOK_START, &r);
        return 0;
    case FEOBJ_VIDEO_STOP:
        callHook(FEOBJ_VIDEO_HOOK_STOP, nullptr);
        return 0;
    case FEOBJ_VIDEO_STATUS:
        return r.status;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
