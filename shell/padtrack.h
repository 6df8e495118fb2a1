// Pad button tap tracker: turns the on/off values of a group of pad buttons
// into one-shot actions.
//
// Each button has a slot. A new press offers the slot to the owner (the
// pressed callback), who may arm it with a handler and two callbacks; the
// handler then runs on every update with the button's value until it reports
// that it is done. Two handlers are ready-made: an immediate one and one that
// tells a single press from a double tap.
#pragma once

#include <cstdint>

constexpr int PADTRACK_SLOTS = 20;
// Ticks that separate a single press from a double tap.
constexpr int PADTRACK_DOUBLE_TAP_TICKS = 10;

struct PadTrackSlot;
// Runs on every update while the slot is armed; non-zero when done.
typedef int (*PADTRACK_handler)(PadTrackSlot *slot, int value);
// The argument is a word that may carry an address (the power handlers of
// the human control pass the address of the press's held time); the
// ready-made handlers pass none.
typedef void (*PADTRACK_callback)(void *object, const void *argument);
// Offered a new press of an idle slot; may arm it with PADTRACK_setSlot.
typedef void (*PADTRACK_pressed)(int ownerValue, PadTrackSlot *slot, void *object);

struct PadTrackSlot {
    int32_t id;                 // the button id given when the slot was added
    int32_t skip;               // the next update passes over the slot and clears it
    PADTRACK_handler handler;   // none while the slot is idle
    void *object;               // handed to the callbacks
    int32_t heldTime;           // ticks since the slot was armed
    int32_t lastValue;
    PADTRACK_callback callbackA;
    PADTRACK_callback callbackB;
    std::intptr_t owner[2];     // two words for the owner
    std::intptr_t scratch[3];   // the armed handler's; cleared by nothing but the handler
};

struct PadTrackList {
    int32_t ready;              // 1 after PADTRACK_init
    int32_t reserved;
    int32_t count;
    PadTrackSlot slots[PADTRACK_SLOTS];
};

void PADTRACK_init(PadTrackList *list);
// Appends a slot for a button id; returns its index, or -1 when the list is
// full (or null).
int PADTRACK_addSlot(PadTrackList *list, int id);
// Arms a slot: handler, object, callbacks and the owner's two words; held
// time 0.
void PADTRACK_setSlot(PadTrackSlot *slot, void *object, PADTRACK_handler handler, PADTRACK_callback callbackA,
                      PADTRACK_callback callbackB, std::intptr_t word8, std::intptr_t word9);
// One update of every slot: values[i] is the value of slot i's button
// (non-zero = pressed); increment is the ticks of this step.
void PADTRACK_update(PadTrackList *list, PADTRACK_pressed pressed, int ownerValue, const int16_t *values,
                     void *object, int increment);
// Cancel the armed handler of every slot, or of slot i, and set its skip flag.
void PADTRACK_resetAll(PadTrackList *list);
void PADTRACK_disableSlot(PadTrackList *list, int i);
// Calls callback A (object, none) and is done at once.
int PADTRACK_tapHandler(PadTrackSlot *slot, int value);
// Callback A for a single press (a press held longer than 10 ticks, or no
// second press within 10 ticks of the release), callback B for a double tap.
int PADTRACK_doubleTapHandler(PadTrackSlot *slot, int value);
