// Frame sequences of the animated widgets.
#include "frontend/widgets/feanim.h"

#include <cstring>

#include "frontend/feres.h"
#include "frontend/framework/layman.h"

namespace {

// Picks the delay of one step: the list's entry when the position lies inside the delay list,
// otherwise the common delay. FEOBJ_loadAnim sets that common delay to 0 when it finds a delay
// list, so steps past the list's end wait 0 ticks.
int32_t delayAt(const FEAnim *a, int position)
{
    if (a->delays && position >= 0 && position < a->delayCount)
        return a->delays[position];
    return a->delay;
}

// The frame list's first entry (a hold there holds from the start), or the
// first frame.
void rewind(FEAnim *a)
{
    a->countdown = delayAt(a, 0);
    // Entry 0 is consumed here, so the next advance reads entry 1, or entry 2 after a leading
    // hold. The list -5, 3, 4 gives countdown 5, frame 3 and position 2.
    a->listPos = 1;
    a->frame = a->firstFrame;
    if (a->frames && a->frameCount > 0) {
        if (a->frames[0] < 0 && a->frameCount > 1) {
            a->countdown = -a->frames[0];
            a->frame = a->frames[1];
            a->listPos = 2;
        } else if (a->frames[0] >= 0) {
            a->frame = a->frames[0];
        }
    }
    a->changed = 1;
}

} // namespace

void FEANIM_start(FEAnim *a)
{
    if (!a)
        return;
    a->countdown = 0;
    a->frame = a->firstFrame;
    a->changed = 1;
    a->done = 0;
    a->listPos = 0;
}

void FEANIM_advance(FEAnim *a, int elapsed)
{
    if (!a || a->done)
        return;
    a->changed = 0;
    a->countdown -= elapsed;
    // The step comes only once the countdown falls below 0: a delay of 2 with 1 tick per call
    // steps on the third call. A call makes one step at most, and surplus ticks are dropped.
    if (a->countdown >= 0)
        return;
    const int old = a->listPos;
    a->countdown = delayAt(a, old);
    a->listPos = (int16_t)(old + 1);
    if (!a->frames) {
        if (a->frame < a->frameCount) {
            a->frame++;
            a->changed = 1;
        }
    } else if (old >= 0 && old < a->frameCount) {
        const int16_t entry = a->frames[old];
        if (entry >= 0) {
            a->frame = entry;
            a->changed = 1;
        } else if (old + 1 < a->frameCount) {
            // A hold: its magnitude is the countdown, the next entry the frame.
            a->countdown = -entry;
            a->frame = a->frames[old + 1];
            a->listPos = (int16_t)(old + 2);
            a->changed = 1;
        }
        // A hold as the last entry has no frame to show: the list ends.
    }
    // No change after an expired countdown means the sequence has run out, so it either stops for
    // good or starts over.
    if (a->changed)
        return;
    if (!a->loop)
        a->done = 1;
    else
        rewind(a);
}

int FEANIM_getFrame(const FEAnim *a) { return a ? a->frame : -1; }

int FEANIM_changed(const FEAnim *a) { return a ? a->changed : 0; }

void FEANIM_free(FEAnim *a)
{
    if (!a)
        return;
    FERES_free(a->frames);
    FERES_free(a->delays);
    a->frames = nullptr;
    a->delays = nullptr;
    a->delayCount = 0;
}

void FEOBJ_loadAnim(FEAnim *a, const LayoutAnim *block)
{
    if (!a || !block)
        return;
    // The list pointers must be null or owned lists on entry, never uninitialised memory, because
    // they are freed first.
    FEANIM_free(a);
    const int32_t *w = block->words;
    constexpr int room = LAYMAN_ANIM_WORDS - 4;
    a->firstFrame = (int16_t)w[0];
    a->frameCount = (int16_t)w[1];
    a->delay = w[2];
    a->loop = w[3];
    int used = 0;
    if (w[1] < 0) {
        int n = -w[1];
        if (n > room)
            n = room;
        a->frameCount = (int16_t)n;
        a->frames = static_cast<int16_t *>(FERES_alloc(n * (int)sizeof(int16_t), "ANIM FRAMES"));
        if (!a->frames) {
            a->frameCount = 0;
        } else {
            for (int i = 0; i < n; i++)
                a->frames[i] = (int16_t)w[4 + i];
        }
        // Counted even when the allocation failed, since the delay words start right after the
        // frame words: with 3 frames they begin at word 7.
        used = n;
    }
    if (w[2] < 0) {
        int m = -w[2];
        if (m > room - used)
            m = room - used;
        a->delay = 0;
        if (m > 0)
            a->delays = static_cast<int32_t *>(FERES_alloc(m * (int)sizeof(int32_t), "ANIM DELAYS"));
        if (a->delays) {
            for (int i = 0; i < m; i++)
                a->delays[i] = w[4 + used + i];
            a->delayCount = (int16_t)m;
        }
    }
}
