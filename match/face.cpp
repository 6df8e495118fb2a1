/*
 * Plays delta-coded face clips for a set of actors and blends them into channel values. Registered
 * sets are searched by clip id, and each actor owns a chain of states taken from a fixed free
 * list, newest first. FACE_play puts a clip at the head, FACE_advance moves the shared clock,
 * steps and fades the states and releases finished ones, and FACE_getValues mixes the chain
 * without changing it. States point straight into the registered memory, so a set is removed only
 * after the states playing from it are released. FACE_init must come first, then FACE_reset(1),
 * before anything plays.
 */
#include "match/face.h"

#include "cmn/bytes.h"
#include "cmn/math.h"
#include "cmn/mem.h"
#include "match/motion.h"

#include <cstring>

namespace {

// A registered set is referenced, not copied: its memory must stay in place and unchanged until it
// is unregistered or forgotten.
struct FaceSetEntry {
    const uint8_t *base;
    size_t size;
};

struct FaceModule {
    // 0 until FACE_init; clipValid then checks against FACE_CHANNELS instead.
    int channels = 0;
    int stateCount = 0;
    int actorCount = 0;
    FaceState *states = nullptr;
    int16_t *buffers = nullptr; // (2 × states + 1) buffers of 1 + channels words
    FaceState **actors = nullptr;
    FaceState *freeList = nullptr;
    int freeCount = 0;
    int enabled = 0;
    // Set once a rest frame has been copied into the last buffer; later sets do not replace it,
    // and it outlives the set it came from.
    int restLoaded = 0;
    int32_t clock = 0;
    FaceSetEntry sets[FACE_SET_MAX] = {}; // the first is searched first
    int setCount = 0;
};

FaceModule g;

constexpr Fixed MIN_RATE = 3277; // 0.05

inline uint16_t u16(const uint8_t *p) { return bytes::getLE16(p); }
inline int16_t s16(const uint8_t *p) { return (int16_t)bytes::getLE16(p); }

int bufferWords() { return 1 + g.channels; }
// States use buffers 0 to 2 × states − 1 in pairs, so the one extra buffer at the end holds the
// rest frame.
int16_t *restFrame() { return g.buffers + (size_t)2 * g.stateCount * bufferWords(); }

// ---- clips ----

int clipFrames(const uint8_t *clip) { return u16(clip + 4); }
int clipDuration(const uint8_t *clip) { return u16(clip + 10); }
uint32_t frame0(const uint8_t *clip) { return u16(clip + 2); }

// Frame 0 carries no size word, so its size follows from the channel count: 2 + 2 × 51 = 104 bytes
// for 51 channels. Later records begin with their own size.
uint32_t recordSize(const uint8_t *clip, uint32_t at)
{
    return at == frame0(clip) ? 2u + 2u * (uint32_t)g.channels : u16(clip + at);
}

// A clip that every step and decode can run through without leaving its
// set: room is the number of bytes from the clip to the end of the set.
bool clipValid(const uint8_t *clip, size_t room)
{
    int channels = g.channels ? g.channels : FACE_CHANNELS;
    if (room < 12 + (size_t)channels)
        return false;
    // The channel count must match because the state buffers are sized for it. A zero duration
    // would give a frame length of 0, and the stepping loop in FACE_advance would never catch up
    // with the clock.
    if (u16(clip + 8) != channels || clipFrames(clip) < 1 || clipDuration(clip) < 1)
        return false;
    for (int i = 0; i < channels; i++)
        if (clip[12 + i] > 16)
            return false;
    size_t pos = frame0(clip);
    // pos > room is tested before the subtraction because room - pos is unsigned and would wrap.
    if (pos < 12 + (size_t)channels || pos > room || room - pos < 2 + 2 * (size_t)channels)
        return false;
    pos += 2 + 2 * (size_t)channels;
    for (int f = 1; f < clipFrames(clip); f++) {
        if (room - pos < 2)
            return false;
        size_t size = u16(clip + pos);
        // A size below 2 would not cover its own size word: 0 would keep the walk on the same
        // record, and decodeDeltas would wrap when it subtracts 2.
        if (size < 2 || size > room - pos)
            return false;
        pos += size;
    }
    return true;
}

bool setValid(const uint8_t *set, size_t size)
{
    if (!set || size < 12)
        return false;
    int clips = s16(set + 4);
    // The whole id and offset table must lie inside the set before any entry is read. Three clips,
    // for example, need at least 24 bytes.
    if (clips < 0 || 12 + 4 * (size_t)clips > size)
        return false;
    for (int i = 0; i < clips; i++) {
        size_t at = (size_t)u16(set + 14 + 4 * i) * 4;
        if (at >= size || !clipValid(set + at, size - at))
            return false;
    }
    return true;
}

// Sets are searched from index 0 and the first match wins, so a newer set hides clips with the
// same id in older ones. The outputs are untouched when nothing is found.
bool findClip(int id, const uint8_t **clip, uint32_t *room)
{
    for (int s = 0; s < g.setCount; s++) {
        const uint8_t *set = g.sets[s].base;
        int clips = s16(set + 4);
        for (int i = 0; i < clips; i++) {
            if (s16(set + 12 + 4 * i) != id)
                continue;
            size_t at = (size_t)u16(set + 14 + 4 * i) * 4;
            *clip = set + at;
            *room = (uint32_t)(g.sets[s].size - at);
            return true;
        }
    }
    return false;
}

// Deltas of the frame record at offset at (a later frame) into out[1..].
void decodeDeltas(const FaceState *s, uint32_t at, int16_t *out)
{
    // Unpacking against an all-zero base leaves the bare deltas in out. 256 entries cover the 255
    // channels FACE_init allows.
    static const int16_t zeros[256] = {};
    const uint8_t *rec = s->faceClip + at;
    uint32_t size = u16(rec);
    MOTION_unpackDeltas(out + 1, zeros, rec + 2, size - 2, s->faceClip + 12, g.channels);
}

void readFrame0(const uint8_t *clip, int16_t *out)
{
    const uint8_t *p = clip + frame0(clip);
    out[0] = s16(p);
    for (int i = 0; i < g.channels; i++)
        out[1 + i] = s16(p + 2 + 2 * i);
}

// ---- states ----

FaceState *takeState()
{
    FaceState *s = g.freeList;
    if (!s)
        return nullptr;
    g.freeList = s->next;
    g.freeCount--;
    s->next = nullptr;
    return s;
}

// Clears the clip and flags but keeps the values and deltas pointers, since each state owns its
// two buffers for good. The caller must already have unlinked the state, because next is
// overwritten here.
void giveState(FaceState *s)
{
    s->faceClip = nullptr;
    s->faceFlags = 0;
    s->next = g.freeList;
    g.freeList = s;
    g.freeCount++;
}

void giveChain(FaceState *s)
{
    while (s) {
        // giveState reuses next as the free-list link, so the successor is read first.
        FaceState *next = s->next;
        giveState(s);
        s = next;
    }
}

// Loads frame 0 and the change towards frame 1, or no change for a one-frame clip. It forces full
// weight and clears FADEIN but leaves the other flags, so callers set those before the call and
// any fade after it.
void startClip(FaceState *s, const uint8_t *clip, uint32_t room)
{
    s->faceClip = clip;
    s->clipRoom = room;
    s->framePtr = frame0(clip);
    readFrame0(clip, s->values);
    std::memset(s->deltas, 0, sizeof(int16_t) * (size_t)bufferWords());
    if (clipFrames(clip) > 1)
        decodeDeltas(s, s->framePtr + recordSize(clip, s->framePtr), s->deltas);
    s->frameIndex = 0;
    s->frameDuration = clipDuration(clip) * 512;
    s->faceWeight = FACE_WEIGHT_ONE;
    s->faceFlags &= ~FACEFLAG_FADEIN;
    s->nextFrameTime = g.clock + s->frameDuration;
    s->faceFadeRate = 0;
    s->faceFraction = 0;
}

// Starts the playing clip again; a crossfade in progress goes on (a state
// at full weight would hide, and never release, the states behind it).
void restartClip(FaceState *s)
{
    int16_t weight = s->faceWeight, rate = s->faceFadeRate, fading = s->faceFlags & FACEFLAG_FADEIN;
    startClip(s, s->faceClip, s->clipRoom);
    if (fading) {
        s->faceWeight = weight;
        s->faceFadeRate = rate;
        s->faceFlags |= FACEFLAG_FADEIN;
    }
}

// The queued clip takes over: the next step moves onto its frame 0.
bool continueWithQueued(FaceState *s)
{
    const uint8_t *clip;
    uint32_t room;
    if (!findClip(s->queuedClip, &clip, &room))
        return false;
    // 1 + 256 words hold the leading word and the largest channel count.
    int16_t first[1 + 256];
    s->faceClip = clip;
    s->clipRoom = room;
    readFrame0(clip, first);
    // The deltas become the distance from the held values to the new frame 0, so the face glides
    // there over one frame. Held 100 and first 130 give 30, and the next step lands on 130.
    for (int i = 1; i < bufferWords(); i++)
        s->deltas[i] = (int16_t)(first[i] - s->values[i]);
    s->framePtr = frame0(clip);
    s->frameIndex = -1;
    s->frameDuration = clipDuration(clip) * 512;
    s->nextFrameTime += s->frameDuration;
    // CONTINUE is dropped so the queued clip is taken only once; a fade in progress is kept, and
    // looping now follows the queued request.
    s->faceFlags = (int16_t)((s->faceFlags & FACEFLAG_FADEIN) | (s->queuedFlags & FACEFLAG_LOOPS));
    return true;
}

// Moves one frame on and sets the next due time. FACE_advance calls it once for each due frame,
// and values always change by the deltas prepared in the step before.
void stepFrame(FaceState *s)
{
    int frames = clipFrames(s->faceClip);
    if (s->frameIndex >= frames - 1) {
        if ((s->faceFlags & FACEFLAG_CONTINUE) && continueWithQueued(s))
            return;
        // Also reached when the queued id is in no set: the current clip starts over with CONTINUE
        // still set, so the id is looked up again at the next end.
        if (s->faceFlags & (FACEFLAG_LOOPS | FACEFLAG_CONTINUE)) {
            restartClip(s);
        } else {
            s->nextFrameTime += s->frameDuration;
            // Only marks the state; FACE_advance unlinks it after its pass over the chain.
            s->faceFlags |= FACEFLAG_ENDED;
        }
        return;
    }
    // Index −1 means a queued clip has just taken over, so the record pointer goes to frame 0
    // instead of past the current record.
    s->framePtr = s->frameIndex < 0 ? frame0(s->faceClip) : s->framePtr + recordSize(s->faceClip, s->framePtr);
    s->frameIndex++;
    for (int i = 1; i < bufferWords(); i++)
        s->values[i] = (int16_t)(s->values[i] + s->deltas[i]);
    // In a three-frame clip, arriving at frame 1 decodes record 2. Arriving at frame 2 finds no
    // record ahead, so a queued clip takes over at once or the deltas become zero.
    if (s->frameIndex + 1 < frames) {
        decodeDeltas(s, s->framePtr + recordSize(s->faceClip, s->framePtr), s->deltas);
        s->nextFrameTime += s->frameDuration;
    } else if (!((s->faceFlags & FACEFLAG_CONTINUE) && continueWithQueued(s))) {
        // The last frame holds for its duration, like every other frame.
        std::memset(s->deltas, 0, sizeof(int16_t) * (size_t)bufferWords());
        s->nextFrameTime += s->frameDuration;
    }
}

int32_t interpolated(const FaceState *s, int i)
{
    int32_t v = s->values[1 + i];
    // With value 100, delta 10 and fraction 2048 the result is 105.
    if (s->faceFraction)
        v += s->faceFraction * s->deltas[1 + i] / FACE_WEIGHT_ONE;
    return v;
}

bool validActor(int a) { return g.actors && a >= 0 && a < g.actorCount; }

// Releases every state of every chain that plays a clip inside the block.
void releaseClipsIn(const uint8_t *base, size_t size)
{
    if (!g.actors)
        return;
    for (int a = 0; a < g.actorCount; a++) {
        // Walking by the address of the link lets the head and inner states be unlinked in the
        // same way.
        FaceState **link = &g.actors[a];
        while (*link) {
            FaceState *s = *link;
            if (s->faceClip >= base && s->faceClip < base + size) {
                *link = s->next;
                giveState(s);
            } else {
                link = &s->next;
            }
        }
    }
}

int findSet(const void *set)
{
    for (int i = 0; i < g.setCount; i++)
        if (g.sets[i].base == set)
            return i;
    return -1;
}

void removeSet(int i)
{
    // States are released while the entry still gives the block's range; afterwards the gap is
    // closed in order, which keeps the search priority. Queued clips are held by id, so they need
    // no clearing.
    releaseClipsIn(g.sets[i].base, g.sets[i].size);
    for (int j = i; j + 1 < g.setCount; j++)
        g.sets[j] = g.sets[j + 1];
    g.setCount--;
}

} // namespace

int FACE_init(int channels, int states, int actors, int heap)
{
    // The purge also empties the set list, so sets have to be registered after this call.
    FACE_purge();
    if (channels < 1 || channels > 255 || states < 1 || actors < 1)
        return 0;
    g.channels = channels;
    g.stateCount = states;
    g.actorCount = actors;
    size_t bufferBytes = sizeof(int16_t) * (size_t)(1 + channels) * (size_t)(2 * states + 1);
    g.states = static_cast<FaceState *>(MEM_alloc("facestates", (int)(sizeof(FaceState) * states), heap));
    g.buffers = static_cast<int16_t *>(MEM_alloc("faceframes", (int)bufferBytes, heap));
    g.actors = static_cast<FaceState **>(MEM_alloc("faceactors", (int)(sizeof(FaceState *) * actors), heap));
    if (!g.states || !g.buffers || !g.actors) {
        FACE_purge();
        return 0;
    }
    std::memset(g.buffers, 0, bufferBytes);
    g.restLoaded = 0;
    FACE_reset(0);
    return 1;
}

void FACE_purge()
{
    if (g.states)
        MEM_free(g.states);
    if (g.buffers)
        MEM_free(g.buffers);
    if (g.actors)
        MEM_free(g.actors);
    // Resets everything, including the registered sets, the clock and the rest frame flag. It also
    // serves a half-finished FACE_init, since only pools that were obtained are freed.
    g = FaceModule{};
}

void FACE_reset(int on)
{
    g.enabled = on ? 1 : 0;
    if (!g.states)
        return;
    std::memset(g.states, 0, sizeof(FaceState) * (size_t)g.stateCount);
    std::memset(g.actors, 0, sizeof(FaceState *) * (size_t)g.actorCount);
    g.freeList = nullptr;
    g.freeCount = 0;
    // Going downwards puts state 0 at the front of the free list. State 1 gets buffers 2 and 3;
    // the pointers must be set again because the memset above cleared them.
    for (int i = g.stateCount - 1; i >= 0; i--) {
        FaceState &s = g.states[i];
        s.values = g.buffers + (size_t)(2 * i) * bufferWords();
        s.deltas = g.buffers + (size_t)(2 * i + 1) * bufferWords();
        giveState(&s);
    }
}

int FACE_isEnabled() { return g.enabled; }

void FACE_resetClock()
{
    g.clock = 0;
    if (!g.actors)
        return;
    for (int a = 0; a < g.actorCount; a++)
        if (FaceState *h = g.actors[a])
            restartClip(h);
}

void FACE_advance(int32_t dt)
{
    if (!g.enabled || !g.actors)
        return;
    g.clock += dt;
    for (int a = 0; a < g.actorCount; a++) {
        for (FaceState *s = g.actors[a]; s; s = s->next) {
            int n = 0;
            // The signed view of the wrapped difference is negative while the frame is not yet
            // due. A long dt passes through several frames here, while a restarted clip is timed
            // from the current clock and so ends the loop.
            while ((int32_t)((uint32_t)g.clock - (uint32_t)s->nextFrameTime) >= 0) {
                stepFrame(s);
                n++;
                if (s->faceFlags & FACEFLAG_ENDED)
                    break;
            }
            // Position inside the frame: the wrapping difference of the
            // clock and the due time (the low 16 bits of both would do for
            // short frames; the full words also serve slow rates).
            int64_t into = (int64_t)s->frameDuration + (int32_t)((uint32_t)g.clock - (uint32_t)s->nextFrameTime);
            // With a 1024-unit frame due in 256 units, into is 768 and the fraction 4096 × 768 /
            // 1024 = 3072.
            int64_t f = s->frameDuration > 0 ? FACE_WEIGHT_ONE * into / s->frameDuration : 0;
            s->faceFraction = (int16_t)(f < 0 ? 0 : f > FACE_WEIGHT_ONE ? (int64_t)FACE_WEIGHT_ONE : f);
            if (s->faceFlags & FACEFLAG_FADEIN) {
                int64_t w = s->faceWeight +
                            ((int64_t)FACE_WEIGHT_ONE * n + s->faceFraction) * s->faceFadeRate / FACE_WEIGHT_ONE;
                if (w >= FACE_WEIGHT_ONE || w <= 0) {
                    s->faceWeight = (int16_t)(w > 0 ? (int)FACE_WEIGHT_ONE : 0);
                    s->faceFlags &= ~FACEFLAG_FADEIN;
                    s->faceFadeRate = 0;
                    // The fade is over, so the older states are given back. Their next links now
                    // belong to the free list, so s->next must be cleared before the loop moves
                    // on.
                    giveChain(s->next);
                    s->next = nullptr;
                } else {
                    s->faceWeight = (int16_t)w;
                }
            }
        }
        // Ended states are removed in a second pass because giveState overwrites the link the
        // first loop follows.
        FaceState **link = &g.actors[a];
        while (*link) {
            FaceState *s = *link;
            if (s->faceFlags & FACEFLAG_ENDED) {
                *link = s->next;
                giveState(s);
            } else {
                link = &s->next;
            }
        }
    }
}

int FACE_registerSet(void *set, size_t size)
{
    auto *base = static_cast<const uint8_t *>(set);
    if (findSet(base) >= 0)
        return 0;
    if (g.setCount >= FACE_SET_MAX || !setValid(base, size))
        return -1;
    // New sets go to the front, so the latest registration wins when ids repeat.
    for (int j = g.setCount; j > 0; j--)
        g.sets[j] = g.sets[j - 1];
    g.sets[0] = {base, size};
    g.setCount++;
    // The first set with clips that arrives after FACE_init supplies the rest frame, copied so
    // that it does not depend on the set's memory.
    if (!g.restLoaded && g.buffers && s16(base + 4) > 0) {
        readFrame0(base + (size_t)u16(base + 14) * 4, restFrame());
        g.restLoaded = 1;
    }
    return 0;
}

int FACE_unregisterSet(void *set)
{
    int i = findSet(set);
    if (g.setCount == 0 || i < 0)
        return -2;
    if (u16(g.sets[i].base + 2))
        return -1;
    removeSet(i);
    return 0;
}

void FACE_forgetSet(void *set)
{
    int i = findSet(set);
    if (i >= 0)
        removeSet(i);
}

int FACE_play(int faceActor, const FaceRequest *request)
{
    if (!g.enabled)
        return -1;
    if (!validActor(faceActor))
        return -2;
    if (!request)
        return -3;
    FaceState *&head = g.actors[faceActor];
    int flags = request->flags & FACEFLAG_LOOPS;
    const uint8_t *clip = nullptr;
    uint32_t room = 0;
    // Only the id is stored; it is looked up when the playing clip runs out. Without a playing
    // clip the request falls through and starts at once.
    if (head && (request->flags & FACEFLAG_CONTINUE)) {
        head->queuedClip = request->clipId;
        head->queuedBlend = request->crossfade;
        head->queuedFlags = flags;
        head->faceFlags |= FACEFLAG_CONTINUE;
        return 0;
    }
    // Without a free state the crossfade becomes a plain cut on the head. The clip is looked up
    // before a state is taken, so a missing id costs no state.
    if (head && request->crossfade > 0 && g.freeList) {
        if (!findClip(request->clipId, &clip, &room))
            return -3;
        FaceState *s = takeState();
        s->faceFlags = (int16_t)(flags | FACEFLAG_FADEIN);
        startClip(s, clip, room);
        // startClip has cleared this flag and set full weight, so the fade is set up after it.
        s->faceFlags |= FACEFLAG_FADEIN;
        s->faceWeight = 0;
        // A crossfade of 8 gives 4096 / 8 = 512 per frame; above 4096 the division gives 0 and is
        // raised to 1 so that the fade still moves.
        int rate = FACE_WEIGHT_ONE / request->crossfade;
        s->faceFadeRate = (int16_t)(rate < 1 ? 1 : rate);
        s->next = head;
        head = s;
        return 0;
    }
    if (!findClip(request->clipId, &clip, &room))
        return head || g.freeList ? -3 : -2;
    FaceState *s = head;
    if (!s) {
        s = takeState();
        if (!s)
            return -2;
        head = s;
    } else {
        // The restarted head shows at full weight: the states behind it
        // could no longer be seen.
        giveChain(s->next);
        s->next = nullptr;
    }
    // Assigning the whole word also drops an old queue request or fade from a reused head.
    s->faceFlags = (int16_t)flags;
    startClip(s, clip, room);
    return 0;
}

int FACE_setRate(int faceActor, int32_t rate)
{
    if (!g.enabled)
        return -1;
    if (!validActor(faceActor) || !g.actors[faceActor])
        return -2;
    FaceState *s = g.actors[faceActor];
    if (rate < MIN_RATE)
        rate = MIN_RATE;
    // Scales the clip's own frame length by the reciprocal of the rate, rounded: 1024 units with a
    // reciprocal of 0x8000 become 512. The upper limit keeps due times within half the clock's
    // range, as the wrapping comparison needs. The result lasts until a clip start or queued
    // takeover sets the duration again.
    int64_t d = ((int64_t)clipDuration(s->faceClip) * 512 * MATH_fixrecip(rate) + 0x8000) >> 16;
    s->frameDuration = (int32_t)(d < 1 ? 1 : d > 0x3FFFFFFF ? 0x3FFFFFFF : d);
    s->nextFrameTime = g.clock + s->frameDuration;
    return 0;
}

int FACE_getValues(int faceActor, int16_t *out)
{
    if (!g.enabled)
        return -1;
    if (!validActor(faceActor) || !g.actors[faceActor])
        return -2;
    const FaceState *h = g.actors[faceActor];
    // A head with nothing behind it is shown at full weight whatever its stored weight.
    int32_t w = h->next ? h->faceWeight : (int32_t)FACE_WEIGHT_ONE;
    for (int i = 0; i < g.channels; i++) {
        int32_t v = interpolated(h, i);
        if (w < FACE_WEIGHT_ONE)
            v = v * w / FACE_WEIGHT_ONE;
        int32_t front = w;
        for (const FaceState *s = h; front < FACE_WEIGHT_ONE && s->next; s = s->next) {
            const FaceState *o = s->next;
            // Each older state gets its own weight out of what the state in front leaves free.
            // With a head of 400 at weight 1024 over 800 at full weight, this gives 100 + 800 ×
            // 3072 / 4096 = 700. A state at full weight ends the loop and hides those behind it.
            int32_t e = (FACE_WEIGHT_ONE - front) * o->faceWeight / FACE_WEIGHT_ONE;
            v += interpolated(o, i) * e / FACE_WEIGHT_ONE;
            front = o->faceWeight;
        }
        out[i] = (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
    return 0;
}

int FACE_getRestValues(int16_t *out)
{
    if (!g.restLoaded)
        return 0;
    // Skips the leading word, so out receives channel values only.
    std::memcpy(out, restFrame() + 1, sizeof(int16_t) * (size_t)g.channels);
    return 1;
}

const FaceState *FACE_getHead(int faceActor) { return validActor(faceActor) ? g.actors[faceActor] : nullptr; }

int FACE_freeStates() { return g.freeCount; }

int32_t FACE_getClock() { return g.clock; }
