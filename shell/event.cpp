// The game event bus: one static table of subscriber slots per event id and
// one shared payload buffer. No allocation, no queue: a post is one bounded
// copy and at most five calls.
#include "shell/event.h"

#include "cmn/print.h"
#include "commentary/aiaud.h"
#include "match/rules/linesman.h"
#include "match/rules/narr.h"
#include "match/rules/rules.h"
#include "presentation/chore.h"

#include <cstdint>
#include <cstring>

namespace {

// Delivers numbered events straight to callbacks held in a fixed table indexed by event id.
// EVENT_subscribe fills a row from its first slot and raises the row's payload size; EVENT_post
// copies up to that size into the shared buffer and calls along the row. Subscribing, posting and
// the size and count queries first clear the table if that has not been done. The name lookups
// search a separate list and do not touch the table.
struct EventSlot {
    int16_t id;          // -1 while the row is unused, else the row's own id
    int16_t payloadSize; // bytes copied on each post, at most 100
    EVENT_callback cb[EVENT_SUBSCRIBERS];
};

EventSlot slots[EVENT_COUNT];
bool slotsReady = false;
alignas(8) uint8_t payloadBuffer[EVENT_PAYLOAD_BYTES];
// Counts bad ids and null callbacks as well as full rows.
int refused = 0;
EVENT_tracer tracer = nullptr;

struct EventName {
    int id;
    const char *name;
};

// Aliases share an id, and EVENT_name returns the first match, so the order of the entries
// matters.
const EventName eventNames[] = {
#include "eventnames.inc"
};

void clearSlots()
{
    for (auto &slot : slots) {
        // Zeroed static memory would make every row look like event 0, hence the explicit -1.
        slot.id = -1;
        slot.payloadSize = 0;
        for (auto &cb : slot.cb)
            cb = nullptr;
    }
    slotsReady = true;
}

bool validId(int id)
{
    return id >= 0 && id < EVENT_COUNT;
}

} // namespace

int EVENT_subscribe(int id, int payloadBytes, EVENT_callback callback)
{
    if (!slotsReady)
        clearSlots();
    if (!validId(id) || !callback) {
        PRINT_print(PRINT_ALERT, "EVENT_subscribe - BAD SUBSCRIPTION TO EVENT %d\n", id);
        refused++;
        return 0;
    }
    EventSlot &slot = slots[id];
    int free = 0;
    // Single callbacks are never removed, so a row has no gaps and its first free slot marks its
    // end, which EVENT_post and EVENT_subscriberCount rely on.
    while (free < EVENT_SUBSCRIBERS && slot.cb[free])
        free++;
    if (free == EVENT_SUBSCRIBERS) {
        PRINT_print(PRINT_ALERT, "EVENT_subscribe - EVENT %d ALREADY HAS %d SUBSCRIBERS\n", id, EVENT_SUBSCRIBERS);
        refused++;
        return 0;
    }
    slot.cb[free] = callback;
    // The size only grows: 24 followed by 12 stays 24. Capping it, so that 150 becomes 100, keeps
    // the copy and the zero fill in EVENT_post inside the buffer.
    if (slot.payloadSize < payloadBytes)
        slot.payloadSize = (int16_t)(payloadBytes >= EVENT_PAYLOAD_BYTES ? EVENT_PAYLOAD_BYTES : payloadBytes);
    slot.id = (int16_t)id;
    return 1;
}

void EVENT_post(int id, const void *payload, int bytes)
{
    if (!slotsReady)
        clearSlots();
    if (!validId(id)) {
        PRINT_print(PRINT_ALERT, "EVENT_post - BAD EVENT %d\n", id);
        return;
    }
    if (tracer)
        tracer(id, payload, payload ? bytes : 0);
    const EventSlot &slot = slots[id];
    if (payload) {
        int size = slot.payloadSize;
        // For an id of size 24, 12 given bytes are copied and 12 zeroed, 40 are cut to 24, and a
        // negative count copies nothing. memcpy needs separate memory, so a payload must not point
        // into payloadBuffer.
        int given = bytes < 0 ? 0 : bytes < size ? bytes : size;
        std::memcpy(payloadBuffer, payload, (size_t)given);
        std::memset(payloadBuffer + given, 0, (size_t)(size - given));
    }
    // A subscriber may subscribe or post in its call; the slot is re-read
    // each time, and delivery stops at the first free slot.
    for (int i = 0; i < EVENT_SUBSCRIBERS; i++) {
        // A callback added to this id during delivery is still reached by this post, and an
        // EVENT_reset made by a callback ends it.
        EVENT_callback cb = slots[id].cb[i];
        if (!cb)
            break;
        cb(id, payloadBuffer);
    }
}

void EVENT_post(int id)
{
    EVENT_post(id, nullptr, 0);
}

void EVENT_post(int id, std::nullptr_t)
{
    EVENT_post(id, nullptr, 0);
}

void EVENT_reset()
{
    // The tracer stays installed across a reset.
    clearSlots();
    refused = 0;
}

void EVENT_subscribeMatch()
{
    static const struct {
        const char *listeners;
        void (*subscribe)();
    } sets[] = {
        {"COMMENTARY", AIAUD_subscribe}, {"NARRATIVE TRACKER", NARR_subscribe}, {"DIRECTOR", CHORE_subscribe},
        {"LINESMEN", LINESMAN_subscribe}, {"RULES", RULES_subscribe},
    };
    for (const auto &set : sets) {
        // The counter runs on across the sets, so the difference is this set's own loss: 2 before
        // and 5 after means 3.
        int before = refused;
        set.subscribe();
        if (refused != before)
            PRINT_print(PRINT_ALERT, "EVENT_subscribeMatch - THE %s LOST %d SUBSCRIPTIONS\n", set.listeners,
                        refused - before);
    }
}

int EVENT_refusedCount()
{
    return refused;
}

int EVENT_payloadSize(int id)
{
    if (!slotsReady)
        clearSlots();
    return validId(id) ? slots[id].payloadSize : 0;
}

int EVENT_subscriberCount(int id)
{
    if (!slotsReady)
        clearSlots();
    if (!validId(id))
        return 0;
    int n = 0;
    while (n < EVENT_SUBSCRIBERS && slots[id].cb[n])
        n++;
    return n;
}

const char *EVENT_name(int id)
{
    for (const EventName &n : eventNames)
        if (n.id == id)
            return n.name;
    return nullptr;
}

int EVENT_names(int id, const char **out, int max)
{
    int count = 0;
    for (const EventName &n : eventNames) {
        if (n.id != id)
            continue;
        if (count < max && out)
            out[count] = n.name;
        // Counting goes on past max, so a caller can pass a null out to learn the number of names.
        count++;
    }
    return count;
}

int EVENT_idOf(const char *name)
{
    if (!name)
        return -1;
    for (const EventName &n : eventNames)
        if (std::strcmp(n.name, name) == 0)
            return n.id;
    return -1;
}

void EVENT_setTracer(EVENT_tracer t)
{
    tracer = t;
}
