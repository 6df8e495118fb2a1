// Front-end movie sprites.
#include "frontend/render/femovie.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cmn/shape.h"
#include "cmn/window.h"
#include "frontend/feres.h"

namespace {

// Keeps a small table of animations, each a shape file with a current frame, and draws that frame
// into the current window. FEMOVIE_init must come first; without a table, adding fails and the
// other calls do nothing. FEMOVIE_add hands out the slot number that the later calls take, and
// FEMOVIE_remove frees the file and opens the slot for reuse.
struct MovieSlot {
    int frameCount;
    int frame;
    void *file; // null: free
};

MovieSlot *slots;

// Null for a slot out of range or a missing table, so the -1 of a failed FEMOVIE_add can be passed
// on harmlessly.
MovieSlot *slotAt(int slot)
{
    const int n = (int16_t)slot;
    if (!slots || n < 0 || n >= FEMOVIE_SLOTS)
        return nullptr;
    return &slots[n];
}

} // namespace

void FEMOVIE_init()
{
    FEMOVIE_purge();
    slots = static_cast<MovieSlot *>(FERES_alloc((int)sizeof(MovieSlot) * FEMOVIE_SLOTS, "femovie"));
    // Zeroed slots have a null file, which is what marks them free.
    if (slots)
        std::memset(static_cast<void *>(slots), 0, sizeof(MovieSlot) * FEMOVIE_SLOTS);
}

void FEMOVIE_purge()
{
    FERES_free(slots);
    slots = nullptr;
}

int FEMOVIE_add(void *file, int frameCount)
{
    if (!file || !slots)
        return -1;
    for (int i = 0; i < FEMOVIE_SLOTS; i++) {
        if (slots[i].file)
            continue;
        slots[i].file = file;
        slots[i].frameCount = (int16_t)frameCount;
        slots[i].frame = 0;
        return i;
    }
    // The file was not taken; it still belongs to the caller.
    return -1;
}

// The frame is stored unchecked; FEMOVIE_draw skips one outside the count.
void FEMOVIE_setFrame(int slot, int frame)
{
    if (MovieSlot *s = slotAt(slot))
        s->frame = (int16_t)frame;
}

void FEMOVIE_draw(int slot, float x, float y)
{
    const MovieSlot *s = slotAt(slot);
    if (!s || !s->file || s->frame < 0 || s->frame >= s->frameCount)
        return;
    ShapeHeader *shape = SHAPE_get(s->file, s->frame);
    if (!shape)
        return;
    // Written into the loaded shape itself, so that x and y name its top left corner.
    shape->centreX = 0;
    shape->centreY = 0;
    const int px = (int)std::lround(x), py = (int)std::lround(y);
    // On the 3D front end the current window is the driver's target, not
    // locked: the frame goes into it locked, inside the window's clip, in
    // its turn among the frame's drawing.
    WindowRec *current = WINDOW_current();
    if (!current->driverWindow || current->pixels) {
        WINDOW_drawshape(shape, px, py);
        return;
    }
    WindowState saved;
    WINDOW_savestate(&saved);
    // Works on a copy, leaving the caller's window record out of the locking.
    WindowRec target = *current;
    if (WINDOW_set(&target)) {
        WINDOW_setclip(saved.current.x0, saved.current.y0, saved.current.x1, saved.current.y1);
        WINDOW_drawshape(shape, px, py);
    }
    // Runs even when the window could not be set, so the caller gets its state back either way.
    WINDOW_restorestate(&saved);
}

void FEMOVIE_remove(int slot)
{
    MovieSlot *s = slotAt(slot);
    if (!s)
        return;
    FERES_free(s->file);
    s->file = nullptr;
    s->frameCount = s->frame = 0;
}

int FEMOVIE_getFrame(int slot)
{
    const MovieSlot *s = slotAt(slot);
    return s && s->file ? s->frame : 0;
}

void *FEMOVIE_getFile(int slot)
{
    const MovieSlot *s = slotAt(slot);
    return s ? s->file : nullptr;
}
