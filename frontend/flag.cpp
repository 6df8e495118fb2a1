// Video hooks of the front-end video player: the video objects start, stop
// and draw their movies through the player.
#include "frontend/flag.h"

#include "frontend/render/fevid.h"
#include "frontend/widgets/fevideo.h"

void FLAG_setHooks()
{
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_START, FEVID_start);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_STOP, FEVID_stop);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_DRAW, FEVID_update);
}
