// Pad button tap tracker.
#include "shell/padtrack.h"

#include <cstring>

namespace {

void call(PADTRACK_callback callback, void *object)
{
    if (callback)
        callback(object, nullptr);
}

} // namespace

void PADTRACK_init(PadTrackList *list)
{
    if (!list)
        return;
    std::memset(list, 0, sizeof *list);
    list->ready = 1;
}

int PADTRACK_addSlot(PadTrackList *list, int id)
{
    // The index handed back is also the button's place in the values array of PADTRACK_update, so
    // slots must be added in the order of that array.
    if (!list || list->count < 0 || list->count >= PADTRACK_SLOTS)
        return -1;
    const int i = list->count++;
    PadTrackSlot &slot = list->slots[i];
    slot.id = id;
    slot.skip = 0;
    slot.handler = nullptr;
    slot.object = nullptr;
    slot.heldTime = 0;
    slot.lastValue = 0;
    slot.callbackA = nullptr;
    slot.callbackB = nullptr;
    slot.owner[0] = 0;
    return i;
}

void PADTRACK_setSlot(PadTrackSlot *slot, void *object, PADTRACK_handler handler, PADTRACK_callback callbackA,
                      PADTRACK_callback callbackB, std::intptr_t word8, std::intptr_t word9)
{
    if (!slot)
        return;
    slot->object = object;
    slot->handler = handler;
    slot->callbackA = callbackA;
    slot->callbackB = callbackB;
    slot->owner[0] = word8;
    slot->owner[1] = word9;
    // Zero held time marks the first handler call after arming; the double-tap handler relies on
    // it to clear its scratch word.
    slot->heldTime = 0;
}

void PADTRACK_update(PadTrackList *list, PADTRACK_pressed pressed, int ownerValue, const int16_t *values,
                     void *object, int increment)
{
    if (!list || !values)
        return;
    const int count = list->count < PADTRACK_SLOTS ? list->count : PADTRACK_SLOTS;
    for (int i = 0; i < count; i++) {
        PadTrackSlot &slot = list->slots[i];
        // The skipped update leaves lastValue alone, so a button held down since before the reset
        // is not taken for a new press until an update has seen it released.
        if (slot.skip) {
            slot.skip = 0;
            continue;
        }
        const int value = values[i];
        if (!slot.handler) {
            if (value != 0 && slot.lastValue == 0 && pressed)
                pressed(ownerValue, &slot, object);
            // The pressed callback may just have armed the slot, in which case the handler runs in
            // this same update.
            if (!slot.handler) {
                slot.lastValue = value;
                continue;
            }
        }
        if (slot.handler(&slot, value))
            slot.handler = nullptr;
        // Added after the handler has run, so its first call sees a held time of 0.
        slot.heldTime += increment;
        slot.lastValue = value;
    }
}

void PADTRACK_resetAll(PadTrackList *list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count && i < PADTRACK_SLOTS; i++) {
        list->slots[i].handler = nullptr;
        list->slots[i].skip = 1;
    }
}

void PADTRACK_disableSlot(PadTrackList *list, int i)
{
    if (!list || i < 0 || i >= list->count || i >= PADTRACK_SLOTS)
        return;
    list->slots[i].handler = nullptr;
    list->slots[i].skip = 1;
}

int PADTRACK_tapHandler(PadTrackSlot *slot, int)
{
    call(slot->callbackA, slot->object);
    return 1;
}

// scratch[0] holds the held time at the release, 0 while the first press lasts. With steps of 2
// ticks, a release at 4 stores 4; a press at 10 is 6 ticks later and calls B, while no press by 16
// (12 ticks) calls A.
int PADTRACK_doubleTapHandler(PadTrackSlot *slot, int value)
{
    const int t = slot->heldTime;
    if (t == 0)
        slot->scratch[0] = 0;
    const int r = (int)slot->scratch[0];
    if (r == 0) {
        if (t > PADTRACK_DOUBLE_TAP_TICKS) {
            call(slot->callbackA, slot->object);
            return 1;
        }
        if (value == 0)
            slot->scratch[0] = t;
        return 0;
    }
    // Tested before the value, so a second press that arrives too late still ends as a single
    // press.
    if (t - r > PADTRACK_DOUBLE_TAP_TICKS) {
        call(slot->callbackA, slot->object);
        return 1;
    }
    if (value != 0) {
        call(slot->callbackB, slot->object);
        return 1;
    }
    return 0;
}
