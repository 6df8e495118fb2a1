// Model animation: animation slots that hold one keyframe of a part group
// or cross-fade between two (the figures' hands), sequence players that step
// through tables of timed frame runs (the stadium objects), and the
// renderer's own random generator for visual choices.
#include "cmn/mem.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"

#include <cstring>

namespace {

// Attribute ids of the scene library's keyframe blending.
enum {
    ATTR_ARRAY_COUNT = 10,
    ATTR_SETS = 7,
    ATTR_FRAMES = 8,
    ATTR_WEIGHTS = 9,
    ATTR_BLEND_MODE = 2019,
    // Holds use BLEND_DIRECT and send no weights. Fades and sequence players use BLEND_MULTI and
    // send one weight per entry, so the mode and the arrays have to change together.
    BLEND_DIRECT = 3,
    BLEND_MULTI = 4,
};

// count rises only once the array exists and falls to 0 when it is freed, so loops bounded by
// count don't touch a null array.
struct Slots {
    AnimSlot *slots;
    int count;
};
Slots anim;

uint32_t visualState = 1;

// The blend arrays on every part of a group.
void groupArrays(PartGroup *group, int count, const int32_t *sets, const int32_t *frames, const float *weights)
{
    const int parts = RLIB_partcount(group);
    for (int i = 0; i < parts; i++) {
        AttribSet *a = RLIB_getattribset(RLIB_grouppart(group, i));
        RLIB_attrib(a, ATTR_ARRAY_COUNT, count);
        RLIB_attribv(a, ATTR_SETS, sets);
        RLIB_attribv(a, ATTR_FRAMES, frames);
        // A hold passes no weights; only the set and frame arrays are written then.
        if (weights)
            RLIB_attribv(a, ATTR_WEIGHTS, weights);
    }
}

// Both callers make the from and to pairs equal first, so the two entries name the same keyframe.
void holdArrays(AnimSlot *s)
{
    RLIB_groupattrib(s->group, ATTR_BLEND_MODE, BLEND_DIRECT);
    const int32_t sets[2] = {s->fromSet, s->toSet}, frames[2] = {s->fromFrame, s->toFrame};
    groupArrays(s->group, 2, sets, frames, nullptr);
}

float animSeconds()
{
    return (float)BER_getAnimTicks() / (float)BER_getAnimTicksPerSecond();
}

// ---------------------------------------------------------------- sequence tables

constexpr SequenceRecord END = {-1, -1, 0, 0, 0, 0.0f};

// The idle runs of the object groups 1..10.
const SequenceRecord table0[] = {
    {1, 0, 0, 10, 3, 0.125f},  {1, 0, 10, 0, 1, 0.125f},  {1, 2, 0, 6, 0, 0.25f},
    {2, 0, 0, 8, -1, 0.2f},    {3, 3, 0, 4, 4, 0.25f},    {3, 3, 4, 0, 0, 0.25f},
    {3, 1, 0, 12, 1, 0.125f},  {4, 4, 0, 12, 2, 0.5f},    {4, 4, 12, 0, 0, 0.5f},
    {4, 0, 0, 6, 1, 0.25f},    {5, 0, 0, 16, -1, 0.15f},  {6, 1, 0, 21, -1, 0.125f},
    {7, 2, 0, 9, 2, 0.2f},     {7, 2, 9, 0, 0, 0.2f},     {7, 0, 0, 3, 5, 0.25f},
    {8, 5, 0, 14, 1, 0.125f},  {8, 5, 14, 0, 1, 0.125f},  {8, 0, 0, 4, 3, 0.3f},
    {9, 0, 0, 12, 2, 0.25f},   {9, 1, 0, 6, 0, 0.2f},     {9, 1, 6, 0, 0, 0.2f},
    {10, 3, 0, 20, 1, 0.1f},   {10, 3, 20, 0, 1, 0.1f},   {10, 0, 0, 8, 2, 0.25f},
    {10, 4, 0, 5, 0, 0.3f},    {10, 4, 5, 0, 0, 0.3f},    {10, 0, 8, 0, 0, 0.25f},
    END,
};
// Reactions: the home side scores.
const SequenceRecord table1[] = {
    {1, 6, 0, 12, 2, 0.1f}, {2, 6, 0, 10, 3, 0.1f}, {3, 7, 0, 8, 4, 0.1f}, {4, 6, 0, 12, 2, 0.125f},
    {5, 7, 0, 10, 3, 0.1f}, {6, 6, 0, 21, 1, 0.1f}, {7, 7, 0, 9, 3, 0.1f}, {8, 6, 0, 14, 2, 0.1f},
    {8, 0, 0, 4, 0, 0.2f},  END,
};
// Reactions: the away side scores.
const SequenceRecord table2[] = {
    {1, 7, 0, 12, 2, 0.1f}, {1, 0, 0, 4, 0, 0.2f},  {2, 7, 0, 10, 3, 0.1f}, {2, 0, 0, 4, 0, 0.2f},
    {3, 6, 0, 8, 4, 0.1f},  {4, 7, 0, 12, 2, 0.125f}, {4, 0, 0, 6, 0, 0.25f}, {5, 6, 0, 10, 3, 0.1f},
    {6, 7, 0, 21, 1, 0.1f}, {6, 1, 0, 4, 0, 0.2f},  {7, 6, 0, 9, 3, 0.1f},  {8, 7, 0, 14, 2, 0.1f},
    {8, 0, 0, 4, 0, 0.2f},  END,
};
// Reactions: the away side is booked.
const SequenceRecord table3[] = {
    {1, 8, 0, 6, 2, 0.15f}, {1, 0, 0, 4, 0, 0.2f}, {2, 8, 0, 6, 2, 0.15f}, {2, 0, 0, 4, 0, 0.2f},
    {3, 8, 0, 6, 3, 0.15f}, {4, 8, 0, 6, 2, 0.15f}, {4, 0, 0, 6, 0, 0.25f}, {5, 8, 0, 6, 2, 0.15f},
    {6, 8, 0, 6, 2, 0.15f}, {6, 1, 0, 4, 0, 0.2f}, {7, 8, 0, 6, 2, 0.15f}, {8, 8, 0, 6, 2, 0.15f},
    {8, 0, 0, 4, 0, 0.2f},  END,
};
// Reactions: the home side is booked.
const SequenceRecord table4[] = {
    {1, 9, 0, 6, 2, 0.15f}, {2, 9, 0, 6, 2, 0.15f}, {2, 0, 0, 4, 0, 0.2f}, {3, 9, 0, 6, 3, 0.15f},
    {4, 9, 0, 6, 2, 0.15f}, {4, 0, 0, 6, 0, 0.25f}, {5, 9, 0, 6, 2, 0.15f}, {6, 9, 0, 6, 2, 0.15f},
    {6, 1, 0, 4, 0, 0.2f},  {7, 9, 0, 6, 2, 0.15f}, {8, 9, 0, 6, 2, 0.15f}, {8, 0, 0, 4, 0, 0.2f},
    END,
};
// The idle runs of group 0, used in rotation.
const SequenceRecord idle0[] = {{0, 0, 0, 8, 2, 0.2f}, {0, 0, 8, 0, 1, 0.2f}, {0, 1, 0, 6, 0, 0.25f}, END};
// The first record climbs from frame 0 to 10 and the second comes back from 10 to 0. A lastFrame
// below firstFrame makes a run play backwards.
const SequenceRecord idle1[] = {{0, 1, 0, 10, 1, 0.15f}, {0, 1, 10, 0, 1, 0.15f}, {0, 0, 0, 4, 3, 0.25f}, END};
const SequenceRecord idle2[] = {{0, 2, 0, 13, 2, 0.125f}, {0, 2, 13, 0, 0, 0.125f}, END};
const SequenceRecord idle3[] = {{0, 3, 2, 13, 1, 0.125f}, {0, 3, 13, 2, 1, 0.125f}, END};

// The position here is the number that BER_getSequenceTable takes: 0 is the idle table, 1 to 4 are
// the reactions.
const SequenceRecord *const tables[] = {table0, table1, table2, table3, table4};
const SequenceRecord *const idleTables[] = {idle0, idle1, idle2, idle3};
// Starting at 1 makes the rotation idle1, idle2, idle3, idle0, then idle1 again.
int idleNext = 1;

// The first frame's successor toward the record's last frame.
int stepToward(int frame, const SequenceRecord &r)
{
    // At lastFrame itself this steps down by one, which is why BER_advanceSequence replaces the
    // result with firstFrame there.
    return frame < r.lastFrame ? frame + 1 : frame - 1;
}

// Starts a record of p->current from its first frame, with no blend from whatever was showing. It
// leaves the record's repeat counter alone, so callers refill p->current before going back to
// record 0.
void restartAt(SequencePlayer *p, int record)
{
    const SequenceRecord &r = p->current[record];
    p->record = record;
    p->fromSet = p->toSet = r.keyframeSet;
    p->currentFrame = r.firstFrame;
    p->nextFrame = stepToward(r.firstFrame, r);
    // Zero means not yet timed: the next BER_advanceSequence stamps the real time.
    p->startTime = 0;
}

} // namespace

// ---------------------------------------------------------------- the visual generator

int BER_visualRand()
{
    // The unsigned product wraps modulo 2^32, which the generator depends on. From state 1 the new
    // state is 2745024, and its upper half gives 41.
    visualState = visualState * 214013u + 2531011u;
    return (int)((visualState >> 16) & 0x7FFF);
}

// ---------------------------------------------------------------- slots

void BER_allocAnimSlots(int n)
{
    // Any earlier pool goes first, so slot pointers taken from it are no longer valid after this
    // call.
    BER_freeAnimSlots();
    if (n <= 0)
        return;
    anim.slots = static_cast<AnimSlot *>(MEM_alloc("anim", (size_t)n * sizeof(AnimSlot), 0));
    // With no memory the count stays 0: BER_takeAnimSlot then returns null, and the hold, fade and
    // release calls accept null.
    if (!anim.slots)
        return;
    // The zeroed state must read as ANIMSLOT_FREE, or BER_takeAnimSlot would find nothing to hand
    // out.
    std::memset(anim.slots, 0, (size_t)n * sizeof(AnimSlot));
    anim.count = n;
}

void BER_freeAnimSlots()
{
    MEM_free(anim.slots);
    anim.slots = nullptr;
    anim.count = 0;
}

// Hands out the first free slot, or null when all are in use. The slot stays in the pool's memory
// and is given back with BER_releaseAnimSlot.
AnimSlot *BER_takeAnimSlot()
{
    for (int i = 0; i < anim.count; i++)
        if (anim.slots[i].state == ANIMSLOT_FREE) {
            std::memset(&anim.slots[i], 0, sizeof(AnimSlot));
            anim.slots[i].state = ANIMSLOT_TAKEN;
            return &anim.slots[i];
        }
    return nullptr;
}

// Only the state changes. The group keeps the blend attributes last written to it, and
// BER_updateAnimSlots passes the slot over.
void BER_releaseAnimSlot(AnimSlot *slot)
{
    if (slot)
        slot->state = ANIMSLOT_FREE;
}

// Writes the arrays at once, because BER_updateAnimSlots skips held slots. A fade running in the
// slot is cut off.
void BER_holdAnimSlot(AnimSlot *slot, PartGroup *group, int keyframeSet, int frame)
{
    if (!slot)
        return;
    slot->state = ANIMSLOT_HOLD;
    slot->group = group;
    slot->fromSet = slot->toSet = keyframeSet;
    slot->fromFrame = slot->toFrame = frame;
    slot->phase = 0;
    holdArrays(slot);
}

// Only records the fade; the group is untouched until the next BER_updateAnimSlots, which takes
// that moment as the start. The time spent before that update therefore doesn't count.
void BER_fadeAnimSlot(AnimSlot *slot, PartGroup *group, int fromSet, int fromFrame, int toSet, int toFrame,
                      float seconds)
{
    if (!slot)
        return;
    slot->state = ANIMSLOT_FADE;
    slot->group = group;
    slot->fadeTime = seconds;
    slot->fromSet = fromSet;
    slot->fromFrame = fromFrame;
    slot->toSet = toSet;
    slot->toFrame = toFrame;
    slot->phase = ANIMPHASE_START;
}

void BER_updateAnimSlots()
{
    // One reading serves the whole pass, so fades started in the same pass share a start tick.
    const uint32_t now = BER_getAnimTicks();
    const float perSecond = (float)BER_getAnimTicksPerSecond();
    for (int i = 0; i < anim.count; i++) {
        AnimSlot *s = &anim.slots[i];
        if (s->state != ANIMSLOT_FADE)
            continue;
        // The first update shows the from keyframe at full weight, whatever the fade time. With a
        // fade time of 0 the next update divides by zero; infinity and NaN both fail the two
        // comparisons below and end the fade.
        if (s->phase == ANIMPHASE_START) {
            s->startTick = now;
            RLIB_groupattrib(s->group, ATTR_BLEND_MODE, BLEND_MULTI);
            s->phase = ANIMPHASE_RUNNING;
            s->weight = 1.0f;
        } else if (s->phase == ANIMPHASE_RUNNING) {
            // The tick counter wraps; the difference is taken as signed.
            const float f = (float)(int32_t)(now - s->startTick) / perSecond / s->fadeTime;
            if (f < 0) {
                s->weight = 1.0f;
            } else if (f < 1) {
                // With a fade of 0.5 s and 1000 ticks a second, 125 ticks give f = 0.25 and
                // weights of 0.75 and 0.25.
                s->weight = 1.0f - f;
            } else {
                // The weights 0 and 1 are still sent below, so the target is shown in full before
                // the next update turns the slot into a hold.
                s->phase = ANIMPHASE_FINISHED;
                s->weight = 0.0f;
            }
        } else if (s->phase == ANIMPHASE_FINISHED) {
            // A frame after the fade ended: a hold of the target.
            s->state = ANIMSLOT_HOLD;
            s->fromSet = s->toSet;
            s->fromFrame = s->toFrame;
            s->phase = 0;
            holdArrays(s);
            // holdArrays has already written this group; going on would send weights to a group
            // now in direct mode.
            continue;
        }
        const int32_t sets[2] = {s->fromSet, s->toSet}, frames[2] = {s->fromFrame, s->toFrame};
        const float weights[2] = {s->weight, 1.0f - s->weight};
        groupArrays(s->group, 2, sets, frames, weights);
    }
}

int BER_getAnimSlotCount()
{
    return anim.count;
}

// ---------------------------------------------------------------- sequences

const SequenceRecord *BER_getSequenceTable(int table)
{
    // A number out of range gives null, which BER_playSequence ignores and BER_startSequence
    // treats as a table with no records.
    return table >= 0 && table < (int)(sizeof tables / sizeof tables[0]) ? tables[table] : nullptr;
}

const SequenceRecord *BER_nextIdleSequence()
{
    const SequenceRecord *t = idleTables[idleNext];
    // The 4 must match the number of entries in idleTables.
    idleNext = (idleNext + 1) % 4;
    return t;
}

void BER_resetIdleSequence()
{
    idleNext = 1;
}

// Copies the group's records, in table order, into p->base as the idle run and into p->current as
// the working copy. Matches beyond BER_SEQUENCE_RECORDS are dropped. The caller sets p->attribs
// beforehand, since nothing here fills it.
void BER_startSequence(const SequenceRecord *table, SequencePlayer *p, int group, int randomStart)
{
    if (!p)
        return;
    // Unused places hold END, whose group of -1 tells BER_advanceSequence where a short run stops.
    for (SequenceRecord &r : p->base)
        r = END;
    int n = 0;
    for (const SequenceRecord *r = table; r && r->group != -1 && n < BER_SEQUENCE_RECORDS; r++)
        if (r->group == group)
            p->base[n++] = *r;
    if (p->base[0].keyframeSet < 0) {
        // No model animation for this object.
        p->attribs = nullptr;
        // The null attribs just set are the mark that makes BER_advanceSequence return at once for
        // this player.
        return;
    }
    // Playing counts the repeats down in p->current, so p->base keeps the full counts for the next
    // round.
    std::memcpy(p->current, p->base, sizeof p->current);
    restartAt(p, 0);
    RLIB_attrib(p->attribs, ATTR_BLEND_MODE, BLEND_MULTI);
    const SequenceRecord &r = p->base[0];
    if (!randomStart || r.firstFrame == r.lastFrame)
        return;
    // The remainder stays below m, so lastFrame is not chosen and the next frame remains inside
    // the run. For frames 2 to 13, m is 11 and the start falls on 2 to 12. Later passes begin at
    // firstFrame.
    const int m = r.firstFrame < r.lastFrame ? r.lastFrame - r.firstFrame : r.firstFrame - r.lastFrame;
    if (r.firstFrame < r.lastFrame) {
        p->currentFrame = r.firstFrame + BER_visualRand() % m;
        if (p->currentFrame == r.lastFrame)
            p->currentFrame--;
        p->nextFrame = p->currentFrame + 1;
    } else {
        // The same for a falling run: from 8 down to 0 the start falls on 8 to 1 and the next
        // frame is one lower.
        p->currentFrame = r.firstFrame - BER_visualRand() % m;
        if (p->currentFrame == r.lastFrame)
            p->currentFrame++;
        p->nextFrame = p->currentFrame - 1;
    }
}

// Replaces the working copy only. p->base stays, and BER_advanceSequence returns to it when the
// reaction ends.
void BER_playSequence(const SequenceRecord *table, SequencePlayer *p, int group)
{
    if (!p || !table)
        return;
    // The records are counted before anything is changed, so a table with none for this group
    // leaves the running sequence undisturbed.
    int n = 0;
    for (const SequenceRecord *r = table; r->group != -1; r++)
        n += r->group == group;
    if (n == 0)
        return;
    // Only the set is cleared; the group fields of the previous run remain. That is why
    // BER_advanceSequence tests keyframeSet as well as group to find the end.
    for (SequenceRecord &r : p->current)
        r.keyframeSet = -1;
    n = 0;
    for (const SequenceRecord *r = table; r->group != -1 && n < BER_SEQUENCE_RECORDS; r++)
        if (r->group == group)
            p->current[n++] = *r;
    if (p->current[0].keyframeSet < 0)
        std::memcpy(p->current, p->base, sizeof p->current);
    restartAt(p, 0);
}

// Blends from currentFrame to nextFrame over r->step seconds, then moves on by one frame, to the
// next record, or back to the idle run.
void BER_advanceSequence(SequencePlayer *p)
{
    if (!p || !p->attribs)
        return;
    float t = animSeconds();
    if (p->startTime == 0)
        p->startTime = t;
    if (t < p->startTime)
        t = p->startTime;
    SequenceRecord *r = &p->current[p->record];
    // At most one step is taken per call, and the time beyond it is dropped because startTime
    // becomes t. Calls spaced wider than the step slow the animation rather than skip frames.
    if (t - p->startTime >= r->step) {
        if (r->repeat != 0) {
            p->currentFrame = p->nextFrame;
            p->fromSet = p->toSet;
            p->nextFrame = stepToward(p->currentFrame, *r);
            // At lastFrame the run heads back to firstFrame. For frames 0 to 8 with repeat 2, the
            // first arrival at 8 leaves 1 and the second leaves 0; the blend from 8 to 0 still
            // plays before the next record starts. A negative repeat is not counted down, so it
            // loops until another sequence replaces it.
            if (p->currentFrame == r->lastFrame) {
                p->nextFrame = r->firstFrame;
                if (r->repeat > 0)
                    r->repeat--;
            }
        } else if (p->record == BER_SEQUENCE_RECORDS - 1 || p->current[p->record + 1].group == -1 ||
                   p->current[p->record + 1].keyframeSet < 0) {
            // The run has ended: the idle sequence resumes.
            std::memcpy(p->current, p->base, sizeof p->current);
            restartAt(p, 0);
        } else {
            restartAt(p, p->record + 1);
        }
        // This also overwrites the 0 left by restartAt; otherwise the whole clock reading would
        // count as elapsed time below.
        p->startTime = t;
        // The record may have changed, so its own step length has to be used.
        r = &p->current[p->record];
    }
    // With a step of 0.2 s, 0.05 s elapsed gives e = 0.25 and weights of 0.75 and 0.25. A step of
    // 0 shows the next frame in full and avoids the division.
    const float e = r->step > 0 ? (t - p->startTime) / r->step : 1.0f;
    const int32_t sets[2] = {p->fromSet, p->toSet}, frames[2] = {p->currentFrame, p->nextFrame};
    const float weights[2] = {1.0f - e, e};
    RLIB_attrib(p->attribs, ATTR_ARRAY_COUNT, 2);
    RLIB_attribv(p->attribs, ATTR_SETS, sets);
    RLIB_attribv(p->attribs, ATTR_FRAMES, frames);
    RLIB_attribv(p->attribs, ATTR_WEIGHTS, weights);
}
