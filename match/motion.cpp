/*
 * Plays keyed skeleton clips out of registered banks. Registration checks the clips of a bank and
 * enters them in a hash by name; a play request then puts a pooled state at the head of the
 * caller's slot, with older states chained behind it while it fades in. The shared clock is moved
 * first, and MOTION_update afterwards brings the chain up to it, firing callbacks and releasing
 * finished states. Keys are decoded through a small ring per state, and root, heading and ball
 * values are computed on demand from the current key pair under cache flags that a change of time
 * clears. MOTION_system holds the pool, the clip table and the clock, so MOTION_init must succeed
 * before anything is registered or played.
 */
#include "match/motion.h"

#include "cmn/big.h"
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "match/face.h"

#include <algorithm>
#include <bit>
#include <cstring>

// A parent has a lower index than its children, so one ascending pass can build on parents already
// done. Bone 0 is the root, marked by -1.
const int8_t MOTION_boneParent[MOTION_BONES] = {-1, 0,  1,  2,  3,  2,  5,  6,  7, 2,  9,  10, 11,
                                                0,  13, 14, 15, 16, 13, 18, 19, 20, 5, 9, 7,  11};
// The table is its own inverse: 5 gives 9 and 9 gives 5, while bones on the middle line map to
// themselves. An edit must keep both directions in step, and must agree with MOTION_boneParent: 22
// hangs on 5, so its mirror 23 hangs on 9.
const int8_t MOTION_mirrorBone[MOTION_BONES] = {0,  1,  2,  3,  4,  9,  10, 11, 12, 5,  6,  7,  8,
                                                13, 18, 19, 20, 21, 14, 15, 16, 17, 23, 22, 25, 24};

MotionSystem MOTION_system;

namespace {

// Counts the terminator, so the longest usable clip name has 31 characters; MOTION_isClipName
// enforces it before a name is copied.
constexpr int NAME_ROOM = 32;

// Full clip names, one per slot: the hash keys (measured from this block).
char (*g_names)[NAME_ROOM] = nullptr;
int g_heap = 0;

inline int16_t s16(const uint8_t *p) { return (int16_t)bytes::getLE16(p); }
inline uint16_t u16(const uint8_t *p) { return bytes::getLE16(p); }

// Counts the set bits among the low MOTION_BONES bits; MOTION_checkClip uses it to work out how
// many values a key must hold.
int popcount26(uint32_t m)
{
    int n = 0;
    for (int b = 0; b < MOTION_BONES; b++)
        n += (m >> b) & 1;
    return n;
}

// Counts the states in use whose clip has been unregistered. It is a snapshot, taken when banks
// come or go and when the states are reset, not kept up as single states are released.
void recountRemoved()
{
    MotionSystem &m = MOTION_system;
    int n = 0;
    for (int i = 0; i < m.stateCount; i++) {
        const MotionState &s = m.pool[i];
        if ((s.flags & MSTATE_INUSE) && s.anim && (s.anim->flags & MOTIONANIM_REMOVED))
            n++;
    }
    m.removedInUse = n;
}

// Frames between two keys, from bit 0 of clip byte 14. A frame is 256 time units, so keys lie 512
// or 1024 units apart.
int keySpacing(const MotionAnim *anim) { return (anim->data[14] & 1) ? 4 : 2; }

} // namespace

// Zeroes the whole pose, then sets the fourth rotation component of the bones to one, which makes
// each rotation the identity quaternion.
void MOTION_identityPose(MotionPose *pose)
{
    std::memset(pose, 0, sizeof *pose);
    for (auto &b : pose->bones)
        b.rot[3] = FIXED_ONE;
}

// ---- life cycle ----

int MOTION_init(int stateCount, int heap)
{
    MotionSystem &m = MOTION_system;
    // A pool that exists already means a repeated call: the arguments are then ignored and just
    // the states are reset, so registered clips survive.
    if (!m.pool) {
        if (stateCount < 1)
            stateCount = 1;
        g_heap = heap;
        m.pool = static_cast<MotionState *>(MEM_alloc("MO:STATES", (int)sizeof(MotionState) * stateCount, heap));
        m.anims = static_cast<MotionAnim *>(MEM_alloc("MO:ANIMS", (int)sizeof(MotionAnim) * MOTION_ANIM_CAPACITY, heap));
        g_names = static_cast<char (*)[NAME_ROOM]>(MEM_alloc("MO:NAMES", NAME_ROOM * MOTION_ANIM_CAPACITY, heap));
        m.names = g_names ? HASHTABLE_create(MOTION_NAME_HASH, heap, g_names) : nullptr;
        // FACE_init comes last in the chain, so it runs only when the other blocks were obtained.
        // On failure MOTION_purge frees whatever part was allocated and a later call can start
        // afresh.
        if (!m.pool || !m.anims || !g_names || !m.names || !FACE_init(51, 46, 23, heap)) {
            MOTION_purge();
            return 0;
        }
        m.stateCount = stateCount;
        m.animCapacity = MOTION_ANIM_CAPACITY;
        m.animCursor = 0;
        for (int i = 0; i < MOTION_ANIM_CAPACITY; i++) {
            MotionAnim &a = m.anims[i];
            std::memset(&a, 0, sizeof a);
            // A negative slot marks a free table entry, and clipNumber -1 one that has not held a
            // clip yet; MOTION_isAnimLoaded and MOTION_registerBank rely on these marks.
            a.slot = -1;
            a.clipNumber = -1;
            g_names[i][0] = 0;
        }
        MOTION_identityPose(&m.referencePose);
    }
    MOTION_resetStates();
    return 1;
}

// Throws away every playing state without following any chain. Slots held by callers still point
// into the pool afterwards, so their owners have to clear them before the next MOTION_play or
// MOTION_update.
void MOTION_resetStates()
{
    MotionSystem &m = MOTION_system;
    if (!m.pool)
        return;
    std::memset(m.pool, 0, sizeof(MotionState) * m.stateCount);
    m.freeList = nullptr;
    // Pushing from the last state down leaves pool[0] at the front of the free list, so states are
    // handed out in ascending order after a reset.
    for (int i = m.stateCount - 1; i >= 0; i--) {
        m.pool[i].next = m.freeList;
        m.pool[i].keyIndex = -1;
        m.pool[i].decoder.slot = -1;
        m.freeList = &m.pool[i];
    }
    m.freeStates = m.stateCount;
    m.clock = 0;
    FACE_resetClock();
    m.layerBlend = 1;
    m.rootBlend = 0;
    m.ballBlend = 0;
    recountRemoved();
    FACE_reset(0);
}

// Copes with a partly built system, since each block is tested before it is freed; the pointers
// are nulled afterwards, so a second call does nothing harmful. The hash goes before g_names
// because its keys lie in that block.
void MOTION_purge()
{
    MotionSystem &m = MOTION_system;
    m.stateCount = 0;
    m.freeStates = 0;
    if (m.pool) {
        MEM_free(m.pool);
        FACE_purge();
    }
    if (m.anims)
        MEM_free(m.anims);
    if (m.names)
        HASHTABLE_free(m.names);
    if (g_names)
        MEM_free(g_names);
    g_names = nullptr;
    m.pool = nullptr;
    m.freeList = nullptr;
    m.anims = nullptr;
    m.names = nullptr;
    m.animCapacity = 0;
    m.animCursor = 0;
    m.removedInUse = 0;
    m.clock = 0;
}

void MOTION_setClock(int32_t t)
{
    MOTION_system.clock = t;
    FACE_resetClock();
}

// Moves the clock alone. A state notices when its lastClock has fallen behind, at the next
// MOTION_advanceState.
void MOTION_advanceClock(int32_t dt)
{
    MOTION_system.clock += dt;
    FACE_advance(dt);
}

void MOTION_setBallBlend(int on) { MOTION_system.ballBlend = on; }

// ---- banks ----

int MOTION_checkClip(const uint8_t *clip, size_t size, const char **reason)
{
    const char *why = nullptr;
    auto fail = [&](const char *r) {
        why = r;
        return 0;
    };
    int ok = [&]() -> int {
        // The fixed header takes 45 bytes, and the delta widths follow it, one byte per channel.
        if (!clip || size < 45)
            return fail("header cut short");
        int keyOffset = u16(clip + 2);
        int keys = u16(clip + 6);
        int values = u16(clip + 16);
        uint32_t posMask = bytes::getLE32(clip + 28);
        uint32_t rotMask = bytes::getLE32(clip + 32);
        if (keys < 1)
            return fail("no keys");
        if ((posMask | rotMask) >> MOTION_BONES)
            return fail("channel mask names a bone the skeleton lacks");
        // A position channel has three values and a rotation channel four, on top of the key head.
        // A mask pair naming two positions and three rotations therefore needs the head plus 18
        // values.
        if (values != MOTION_KEY_HEAD + 3 * popcount26(posMask) + 4 * popcount26(rotMask))
            return fail("values per key do not match the channel masks");
        int channels = values - MOTION_KEY_HEAD;
        if ((size_t)45 + channels > size)
            return fail("delta widths cut short");
        int packedBits = 0;
        for (int i = 0; i < channels; i++) {
            // MOTION_unpackDeltas keeps a 32-bit window of which up to 15 bits may be used
            // already, so a width above 16 could not be relied on to fit.
            if (clip[45 + i] > 16)
                return fail("delta width above 16");
            packedBits += clip[45 + i];
        }
        if ((size_t)keyOffset < (size_t)45 + channels || (size_t)keyOffset >= size)
            return fail("key 0 offset outside the clip");
        bool whole = (clip[15] & 0x80) != 0;
        size_t wholeBytes = 2 + 2 * (size_t)values;
        // Deltas are stored in whole 16-bit words after the first 20 bytes of the key. With 37
        // packed bits, (37 + 15) / 16 gives 3 words, so the key needs at least 26 bytes.
        size_t packedBytes = 20 + 2 * (size_t)((packedBits + 15) / 16);
        size_t pos = (size_t)keyOffset;
        for (int k = 0; k < keys; k++) {
            // pos never passes size, because ksize is checked against the remainder before it is
            // added; the unsigned subtraction therefore cannot wrap.
            if (size - pos < 2)
                return fail("key cut short");
            size_t ksize = u16(clip + pos);
            // A size of 0 would leave MOTION_skipKeys standing on the same key.
            if (ksize == 0)
                return fail("key of size 0");
            if (ksize > size - pos)
                return fail("key runs past the clip");
            // Key 0 must be whole even in a packed clip, as the deltas of key 1 are added to it.
            size_t need = (whole || k == 0) ? wholeBytes : packedBytes;
            if (ksize < need)
                return fail("key smaller than its values");
            pos += ksize;
        }
        return 1;
    }();
    if (reason)
        *reason = why;
    return ok;
}

// Enters the usable clips of a bank and returns how many were taken. The entries point straight
// into the bank, so the bank must stay in place until MOTION_unregisterBank has been called for
// it.
int MOTION_registerBank(void *bank, size_t size)
{
    MotionSystem &m = MOTION_system;
    if (!m.anims || !bank)
        return 0;
    // A damaged archive gives no clips at all.
    BIG_walk walk;
    if (!BIG_walkbegin(&walk, bank, size))
        return 0;
    int registered = 0;
    BIG_member mb;
    while (BIG_walknext(&walk, &mb)) {
        const char *name = mb.name;
        if (!mb.data)
            continue; // an absent member
        uint8_t *member = mb.data;
        const uint32_t msize = mb.size;
        // A leading '!' marks a face set, which goes to the FACE module and does not count as a
        // registered clip.
        if (name[0] == '!') {
            FACE_registerSet(member, msize);
            continue;
        }
        if (!MOTION_isClipName(name))
            continue;
        if (!MOTION_checkClip(member, msize, nullptr))
            continue;
        int slot = -1;
        // The search resumes where the last one stopped instead of at 0. A freed entry is thus not
        // refilled until the cursor comes round, which gives states still pointing at it time to
        // see its MOTIONANIM_REMOVED flag.
        for (int n = 0; n < MOTION_ANIM_CAPACITY; n++) {
            int i = m.animCursor;
            m.animCursor = (m.animCursor + 1) % MOTION_ANIM_CAPACITY;
            if (m.anims[i].slot < 0) {
                slot = i;
                break;
            }
        }
        if (slot < 0)
            break; // table full
        MotionAnim &a = m.anims[slot];
        std::memset(&a, 0, sizeof a);
        const size_t len = std::strlen(name);
        // The entry keeps at most nine characters. The full name, which is what lookups compare,
        // goes into g_names.
        std::memcpy(a.name, name, len < 9 ? len : 9);
        a.slot = (int16_t)slot;
        a.flags = 0;
        a.clipNumber = 0;
        a.data = member;
        a.size = msize;
        std::memcpy(g_names[slot], name, len + 1);
        // A later clip of the same name takes the name over; the entry is
        // re-added so that its key is this slot's own copy of the name.
        HASHTABLE_remove(m.names, g_names[slot]);
        // The slot is stored plus one, because HASHTABLE_find answering 0 means no such name. A
        // clip that loses its name here stays in the table, reachable through
        // MOTION_getAnimBySlot.
        HASHTABLE_add(m.names, g_names[slot], (uint32_t)slot + 1);
        registered++;
    }
    recountRemoved();
    return registered;
}

int MOTION_isClipName(const char *name)
{
    if (!name || name[0] == '!')
        return 0;
    size_t len = std::strlen(name);
    return len > 0 && len < NAME_ROOM;
}

// Call this before the bank's memory is released. The size must be the one given at registration,
// as clips are recognised by their data address lying within the bank.
void MOTION_unregisterBank(void *bank, size_t size)
{
    MotionSystem &m = MOTION_system;
    if (!m.anims || !bank)
        return;
    auto *base = static_cast<uint8_t *>(bank);
    BIG_walk walk;
    BIG_member mb;
    if (BIG_walkbegin(&walk, bank, size))
        while (BIG_walknext(&walk, &mb))
            if (mb.name[0] == '!' && mb.data)
                if (FACE_unregisterSet(mb.data) == -1)
                    FACE_forgetSet(mb.data); // protected, but its memory goes with the bank
    // Every clip whose data lies in this bank, also one whose name a later
    // member of the same bank took over in the hash.
    for (int i = 0; i < MOTION_ANIM_CAPACITY; i++) {
        MotionAnim &a = m.anims[i];
        if (a.slot < 0 || a.data < base || a.data >= base + size)
            continue;
        // The name is removed only if it still leads to this slot; otherwise a clip from another
        // bank that took it over would vanish from the hash.
        if (HASHTABLE_find(m.names, g_names[i]) == (uint32_t)i + 1)
            HASHTABLE_remove(m.names, g_names[i]);
        // The data pointer is left as it is and the flag marks the entry dead, while slot -1
        // offers it for reuse. MOTION_play refuses such a clip from now on.
        a.flags |= MOTIONANIM_REMOVED;
        a.slot = -1;
    }
    recountRemoved();
}

MotionAnim *MOTION_findAnim(const char *name)
{
    MotionSystem &m = MOTION_system;
    if (!m.names || !name)
        return nullptr;
    uint32_t v = HASHTABLE_find(m.names, name);
    return v ? &m.anims[v - 1] : nullptr;
}

MotionAnim *MOTION_getAnimBySlot(int i)
{
    MotionSystem &m = MOTION_system;
    if (!m.anims || i < 0 || i >= MOTION_ANIM_CAPACITY)
        return nullptr;
    MotionAnim *a = &m.anims[i];
    return (a->data && a->slot >= 0) ? a : nullptr;
}

// Accepts null and answers 0 for it. MOTION_play and MOTION_matchPhase use this as their gate, and
// the query routines below rely on it having been passed, because they read anim->data untested.
int MOTION_isAnimLoaded(const MotionAnim *anim)
{
    return anim && !(anim->flags & MOTIONANIM_REMOVED) && anim->clipNumber != -1 && anim->data;
}

// Keeps no count: a lock hands out the data pointer and an unlock does nothing. It does not hold a
// bank in memory.
const uint8_t *MOTION_lockClip(MotionAnim *anim) { return anim ? anim->data : nullptr; }

void MOTION_unlockClip(MotionAnim *) {}

// ---- clip queries ----

void MOTION_clipInfo(const MotionAnim *anim, MotionClipInfo *out)
{
    const uint8_t *c = anim->data;
    out->keyOffset = u16(c + 2);
    out->keys = u16(c + 6);
    out->firstEvent = s16(c + 8);
    out->lastMarker = s16(c + 10);
    out->keyFrame = s16(c + 12);
    out->spacing = (c[14] & 1) ? 4 : 2;
    out->whole = (c[15] & 0x80) != 0;
    out->values = u16(c + 16);
    out->posMask = bytes::getLE32(c + 28);
    out->rotMask = bytes::getLE32(c + 32);
    out->widths = c + 45;
}

// A clip with more values per key than a MotionKey can hold is reduced to key 0, so MOTION_findKey
// and MOTION_decodeKey both clamp to that key.
int MOTION_usableKeys(const MotionAnim *anim)
{
    if (u16(anim->data + 16) > MOTION_KEY_VALUES)
        return 1;
    return u16(anim->data + 6);
}

// Time from the first key to the last: 11 keys two frames apart give 10 × 512 = 5120 units. A clip
// of a single key has length 0, which initState replaces.
int32_t MOTION_getClipLength(const MotionAnim *anim)
{
    int keys = u16(anim->data + 6);
    return (keys - 1) * 512 * (keySpacing(anim) == 4 ? 2 : 1);
}

const uint8_t *MOTION_firstKey(const MotionAnim *anim) { return anim->data + u16(anim->data + 2); }

// Each key record begins with its own size in bytes, so the walk adds sizes. The caller must not
// step beyond the last key.
const uint8_t *MOTION_skipKeys(const uint8_t *key, int n)
{
    for (int i = 0; i < n; i++)
        key += u16(key);
    return key;
}

// Clamps n to the usable keys, then walks from key 0, since records differ in size and there is no
// index. The cost grows with n.
const uint8_t *MOTION_findKey(const MotionAnim *anim, int n)
{
    int keys = MOTION_usableKeys(anim);
    if (n >= keys)
        n = keys - 1;
    if (n < 0)
        n = 0;
    return MOTION_skipKeys(MOTION_firstKey(anim), n);
}

// With keys two frames apart, time 1300 gives index 1300 >> 9 = 2 and remainder 276; 276 >> 1 << 8
// = 35328, about 0.54 in Fixed. The index is not held to the clip's key count, which is left to
// the key lookups. Negative time counts as the start.
void MOTION_keyAt(const MotionAnim *anim, int32_t time, int *index, int32_t *fraction)
{
    if (time < 0) {
        *index = 0;
        *fraction = 0;
        return;
    }
    // time / (256·k) and (time mod 256·k) / k << 8 for the spacing k of 2
    // or 4, by shifts: time is not negative here
    const int shift = keySpacing(anim) == 4 ? 2 : 1;
    *index = time >> (8 + shift);
    *fraction = ((time & ((256 << shift) - 1)) >> shift) << 8;
}

namespace {

// Raw key pair of a time: key index, the next, clamped, and the fraction.
void rawPair(const MotionAnim *anim, int32_t time, const uint8_t **a, const uint8_t **b, int32_t *fraction)
{
    int index;
    MOTION_keyAt(anim, time, &index, fraction);
    *a = MOTION_findKey(anim, index);
    *b = MOTION_findKey(anim, index + 1);
}

// Interpolates in 64 bits after scaling raw units to Fixed. At scale 2048 there are 32 raw units
// to 1.0: between 32 and 48 at half way the result is 65536 + 16384 = 81920, which is 1.25.
Fixed lerpUnits(int a, int b, int32_t fraction, int scale)
{
    int64_t fa = (int64_t)a * scale, fb = (int64_t)b * scale;
    return (Fixed)(fa + (((fb - fa) * fraction) >> 16));
}

// Reads the raw records without a decoder. That works for the values of the key head alone, which
// are stored in full in packed keys too; a bone channel may be a packed delta and must not be
// asked for here.
void pointAt(const MotionAnim *anim, int32_t time, int mirrored, int field, Fixed out[3])
{
    const uint8_t *a, *b;
    int32_t f;
    rawPair(anim, time, &a, &b, &f);
    for (int i = 0; i < 3; i++) {
        int off = 2 + 2 * (field + i);
        out[i] = lerpUnits(s16(a + off), s16(b + off), f, 2048);
    }
    if (mirrored)
        out[0] = -out[0];
}

} // namespace

// Takes the heading of the key at or before the time, with no interpolation and without adding a
// state's own heading; MOTION_getHeading does both.
int32_t MOTION_getKeyHeading(const MotionAnim *anim, int32_t time, int mirrored)
{
    int index;
    int32_t f;
    MOTION_keyAt(anim, time, &index, &f);
    int32_t h = s16(MOTION_findKey(anim, index) + 4);
    return mirrored ? -h : h;
}

void MOTION_getRootAt(const MotionAnim *anim, int32_t time, int mirrored, Fixed out[3])
{
    pointAt(anim, time, mirrored, MKEY_ROOT, out);
}

void MOTION_getBallAtKey(const MotionAnim *anim, int32_t time, int mirrored, Fixed out[3])
{
    pointAt(anim, time, mirrored, MKEY_BALL, out);
}

// Finds the key whose phase fits best and returns its time. The cost adds the difference in phase
// step to the difference in next phase: against a pair 10, 14 a key pair 12, 15 costs |3 − 4| +
// |15 − 14| = 2. Of equal costs the earliest key wins.
int32_t MOTION_findPhaseKey(const MotionAnim *anim, int mirrored, int looping, int phase, int nextPhase,
                            int maxKeys)
{
    int keys = MOTION_usableKeys(anim);
    // A looping clip leaves out its last key, because playback wraps on reaching it. With a single
    // looping key nothing is compared and the result is 0.
    int count = looping ? keys - 1 : (keys < maxKeys ? keys : maxKeys);
    int best = 0;
    int32_t bestCost = INT32_MAX;
    const uint8_t *key = MOTION_firstKey(anim);
    for (int i = 0; i < count; i++) {
        // The last key is paired with itself, so its phase step counts as 0.
        const uint8_t *nextKey = i + 1 < keys ? MOTION_skipKeys(key, 1) : key;
        int32_t e = s16(key + 6), f = s16(nextKey + 6);
        if (mirrored) {
            e = -e;
            f = -f;
        }
        int32_t d1 = (f - e) - (nextPhase - phase);
        int32_t d2 = f - nextPhase;
        int32_t cost = (d1 < 0 ? -d1 : d1) + (d2 < 0 ? -d2 : d2);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
        key = nextKey;
    }
    return best * 512 * (keySpacing(anim) == 4 ? 2 : 1);
}

// ---- key decoding ----

uint32_t MOTION_mirrorKeyFlags(uint32_t flags)
{
    return (flags & 0x601) | ((flags & 0x2) << 1) | ((flags & 0x4) >> 1) | ((flags & 0x38) << 3) |
           ((flags & 0x1C0) >> 3);
}

// Adds signed deltas of varying width to the previous key. The bits are taken from the top of
// little-endian 16-bit words. Words past packedBytes read as zero, so a short key yields zero
// deltas and no read beyond its end. A width of 0 repeats the previous value.
void MOTION_unpackDeltas(int16_t *out, const int16_t *previous, const uint8_t *packed, size_t packedBytes,
                         const uint8_t *widths, int count)
{
    size_t words = packedBytes / 2, next = 0;
    auto word = [&]() -> uint32_t { return next < words ? u16(packed + 2 * next++) : (next++, 0u); };
    uint32_t window = word() << 16;
    window |= word();
    int used = 0;
    for (int i = 0; i < count; i++) {
        int w = widths[i];
        if (w == 0) {
            out[i] = previous[i];
            continue;
        }
        // The left shift drops the bits already used and the arithmetic right shift extends the
        // sign: with width 3 and a first word of 0xE000 the top bits 111 give -1.
        int32_t delta = (int32_t)(window << used) >> (32 - w);
        out[i] = (int16_t)(previous[i] + delta);
        used += w;
        // Refilling as soon as 16 bits are used keeps used below 16, which leaves at least 17
        // unread bits for the next width of up to 16.
        if (used >= 16) {
            window = (window << 16) | word();
            used -= 16;
        }
    }
}

void MOTION_bindDecoder(MotionDecoder *decoder, const MotionAnim *anim)
{
    if (!anim) {
        decoder->slot = -1;
        decoder->clipData = nullptr;
        decoder->oldest = decoder->end = 0;
        return;
    }
    // Both slot and data are compared, as a table slot can be refilled with another clip. A
    // mismatch empties the ring; a match keeps the decoded keys.
    if (decoder->slot != anim->slot || decoder->clipData != anim->data) {
        decoder->slot = anim->slot;
        decoder->clipData = anim->data;
        decoder->oldest = decoder->end = 0;
        decoder->ringOldest = decoder->ringWrite = 0;
    }
}

namespace {

// Reads a whole key record into a decoded key.
void readWhole(const uint8_t *raw, int values, MotionKey *out)
{
    out->size = u16(raw);
    const int n = std::clamp(values, 0, (int)MOTION_KEY_VALUES);
    if constexpr (std::endian::native == std::endian::little) {
        // The record's values are little-endian 16-bit words already.
        std::memcpy(out->v, raw + 2, sizeof(int16_t) * (size_t)n);
    } else {
        for (int i = 0; i < n; i++)
            out->v[i] = s16(raw + 2 + 2 * i);
    }
}

} // namespace

// Returns key n, clamped to the clip, from a ring holding the consecutive keys oldest to end − 1.
// Packed keys can be decoded only forwards, so a key before oldest means starting again at key 0.
// The decoder must be bound to a clip. The result points into the ring and may be overwritten by a
// later call.
const MotionKey *MOTION_decodeKey(MotionDecoder *decoder, int n)
{
    const uint8_t *clip = decoder->clipData;
    int keys = u16(clip + 6);
    int values = u16(clip + 16);
    if (values > MOTION_KEY_VALUES) {
        keys = 1;
        values = MOTION_KEY_VALUES;
    }
    bool whole = (clip[15] & 0x80) != 0;
    if (n >= keys)
        n = keys - 1;
    if (n < 0)
        n = 0;
    if (n >= decoder->oldest && n < decoder->end)
        return &decoder->keys[(decoder->ringOldest + (n - decoder->oldest)) % MOTION_RING];
    if (n < decoder->oldest || decoder->end == 0) {
        // restart at key 0 (stored whole)
        const uint8_t *raw = clip + u16(clip + 2);
        decoder->oldest = 0;
        decoder->end = 1;
        decoder->ringOldest = 0;
        decoder->ringWrite = 1 % MOTION_RING;
        decoder->raw[0] = raw;
        readWhole(raw, values, &decoder->keys[0]);
    }
    // Decodes one key further than asked, so the pair n and n + 1 is ready. On an empty ring n = 5
    // decodes keys 0 to 6, leaving end at 7.
    int target = n + 1 < keys ? n + 1 : keys - 1;
    int channels = values - MOTION_KEY_HEAD;
    while (decoder->end <= target) {
        int prevPos = (decoder->ringWrite + MOTION_RING - 1) % MOTION_RING;
        const uint8_t *prevRaw = decoder->raw[prevPos];
        // The next record is found from the size of the last one written, which is why the ring
        // stores the raw address beside each decoded key.
        const uint8_t *raw = prevRaw + u16(prevRaw);
        int pos = decoder->ringWrite;
        MotionKey *out = &decoder->keys[pos];
        if (whole) {
            readWhole(raw, values, out);
        } else {
            const MotionKey *prev = &decoder->keys[prevPos];
            out->size = u16(raw);
            // The head values are absolute in packed keys as well; the deltas cover just the bone
            // channels after them.
            for (int i = 0; i < MOTION_KEY_HEAD; i++)
                out->v[i] = s16(raw + 2 + 2 * i);
            size_t bytesIn = out->size > 20 ? out->size - 20 : 0;
            MOTION_unpackDeltas(out->v + MOTION_KEY_HEAD, prev->v + MOTION_KEY_HEAD, raw + 20, bytesIn,
                                clip + 45, channels);
        }
        decoder->raw[pos] = raw;
        decoder->ringWrite = (pos + 1) % MOTION_RING;
        decoder->end++;
        // The slot just written was the oldest key's once the ring is full, so the oldest index
        // and its position move on together.
        if (decoder->end - decoder->oldest > MOTION_RING) {
            decoder->oldest++;
            decoder->ringOldest = (decoder->ringOldest + 1) % MOTION_RING;
        }
    }
    return &decoder->keys[(decoder->ringOldest + (n - decoder->oldest)) % MOTION_RING];
}

// ---- playback ----

namespace {

// Takes a state off the free list, or returns null when the pool is empty. The next pointer links
// free states here and the older state once it is in a chain.
MotionState *takeState()
{
    MotionSystem &m = MOTION_system;
    MotionState *s = m.freeList;
    if (!s)
        return nullptr;
    m.freeList = s->next;
    m.freeStates--;
    s->flags = MSTATE_INUSE;
    s->anim = nullptr;
    s->time = 0;
    s->prev = s->next = nullptr;
    s->weight = 0;
    s->cacheFlags = 0;
    s->keyIndex = -1;
    return s;
}

// Unlinks a state from its chain and returns it to the free list. When it
// was the head, *slot gets its older state.
void releaseState(MotionState **slot, MotionState *s)
{
    MotionSystem &m = MOTION_system;
    if (s->anim)
        MOTION_unlockClip(s->anim);
    MotionState *newer = s->prev, *older = s->next;
    if (newer) {
        // A newer state simply skips the released one, and loses MSTATE_HASOLDER when nothing is
        // left behind it.
        newer->next = older;
        if (!older)
            newer->flags &= ~MSTATE_HASOLDER;
    } else if (slot && *slot == s) {
        *slot = older;
        // The next state has become the head, and MOTION_advanceState would ignore it with
        // MSTATE_OLDER still set.
        if (older)
            older->flags &= ~MSTATE_OLDER;
    }
    if (older)
        older->prev = newer;
    std::memset(s, 0, sizeof *s);
    s->keyIndex = -1;
    s->decoder.slot = -1;
    s->next = m.freeList;
    m.freeList = s;
    m.freeStates++;
}

void releaseOlder(MotionState *s)
{
    // releaseState relinks s->next to the following state, so the loop runs until the chain behind
    // s is empty.
    while (s->next)
        releaseState(nullptr, s->next);
    s->flags &= ~MSTATE_HASOLDER;
}

void setHeadingCache(MotionState *s, int32_t h)
{
    s->heading = h;
    MATH_sincos(h, &s->headingSin, &s->headingCos);
}

// Adds the root movement since the last call to rootPos, turned by the state's heading, while the
// height is taken as it stands in the key. With rebase the new root is merely noted as the
// starting point and nothing moves; this is needed at a clip start and after a loop wrap, where
// the jump in the keys is no real motion.
void updateRoot(MotionState *s, bool rebase)
{
    // Must come before MCACHE_ROOT is set, since loading a new key pair clears the other cache
    // flags.
    MOTION_refreshKeys(s);
    Fixed R[3];
    for (int i = 0; i < 3; i++)
        R[i] = lerpUnits(s->keyA.v[MKEY_ROOT + i], s->keyB.v[MKEY_ROOT + i], s->keyFraction, 2048);
    if (s->flags & MSTATE_MIRRORED)
        R[0] = -R[0];
    std::memcpy(s->rootKey, R, sizeof R);
    s->cacheFlags |= MCACHE_ROOT;
    Fixed P[3];
    std::memcpy(P, s->prevRootKey, sizeof P);
    std::memcpy(s->prevRootKey, R, sizeof R);
    if (rebase || (P[0] == R[0] && P[1] == R[1] && P[2] == R[2]))
        return;
    s->rootPos[1] = R[1];
    Fixed dx = R[0] - P[0], dz = R[2] - P[2];
    Fixed c = s->headingCos, sn = s->headingSin;
    // At sine 1 and cosine 0 a forward step dz of 1.0 becomes an x movement of 1.0, and a sideways
    // dx is subtracted from z.
    s->rootPos[0] += MATH_fixmul(dx, c) + MATH_fixmul(dz, sn);
    s->rootPos[2] += MATH_fixmul(dz, c) - MATH_fixmul(dx, sn);
}

void rootCurrent(MotionState *s)
{
    if (!(s->cacheFlags & MCACHE_ROOT))
        updateRoot(s, false);
}

// Leaves MCACHE_KEYS set, because MOTION_refreshKeys itself finds out whether the new time needs
// another key pair.
void setTime(MotionState *s, int32_t t)
{
    if (s->time != t) {
        s->time = t;
        s->cacheFlags &= ~(MCACHE_ROOT | MCACHE_BALL | MCACHE_HEADING);
    }
}

void initState(MotionState *s, const MotionPlayRequest *r)
{
    // The same clip again keeps the keys already decoded: the clip stayed
    // locked, so they are still its keys.
    const bool sameClip = s->anim == r->anim;
    if (s->anim)
        MOTION_unlockClip(s->anim);
    s->anim = r->anim;
    MOTION_lockClip(s->anim);
    s->weight = 0;
    s->fadeRate = 0;
    s->rate = FIXED_ONE;
    s->eventTime = s->time = r->start;
    // Only pool membership and the older link survive a restart; event flags and latches of the
    // previous clip are dropped.
    s->flags = (s->flags & (MSTATE_INUSE | MSTATE_HASOLDER)) | r->flags;
    int32_t len = MOTION_getClipLength(r->anim);
    // A clip with one key has length 0. The substitute 512 also keeps the loops that subtract
    // endTime from running forever.
    s->endTime = len ? len : 512;
    s->animIndex = r->animIndex;
    s->owner = r->owner;
    s->callback = r->callback;
    setHeadingCache(s, r->heading);
    std::memcpy(s->rootPos, r->pos, sizeof s->rootPos);
    s->headYaw = 0;
    s->headPitch = 0;
    s->sinceCallback = 0;
    // MOTION_advanceState compares this before and after a callback to learn whether the callback
    // restarted the state.
    s->playSerial++;
    s->cacheFlags = 0;
    s->keyIndex = -1;
    if (!sameClip) {
        s->decoder.slot = -1;
        s->decoder.clipData = nullptr;
    }
    updateRoot(s, true);
}

// Effective weights of the chain from s.
int chainWeights(MotionState *head, Fixed *out, int max)
{
    Fixed P = FIXED_ONE;
    bool full = false;
    int n = 0;
    for (MotionState *s = head; s; s = s->next, n++) {
        Fixed w = 0;
        if (!full) {
            w = MATH_fixmul(P, s->weight);
            P = MATH_fixmul(P, FIXED_ONE - s->weight);
            if (s->weight >= FIXED_ONE)
                full = true;
        }
        if (n < max)
            out[n] = w;
    }
    return n;
}

void finishFade(MotionState *s)
{
    s->weight = FIXED_ONE;
    s->flags &= ~(MSTATE_FADEIN | MSTATE_HASOLDER);
    releaseOlder(s);
}

} // namespace

MotionState *MOTION_poolState(int i)
{
    MotionSystem &m = MOTION_system;
    return (m.pool && i >= 0 && i < m.stateCount) ? &m.pool[i] : nullptr;
}

// Brings keyA, keyB and keyFraction up to the state's time. At the very end of a clip the index is
// the last key and index + 1 clamps to it, so both copies are the same. The keys are copied
// because ring entries are reused.
void MOTION_refreshKeys(MotionState *s)
{
    if (!s->anim)
        return;
    int index;
    int32_t fraction;
    MOTION_keyAt(s->anim, s->time, &index, &fraction);
    // Movement within the same key pair keeps the keys but makes the values interpolated from them
    // stale.
    if (fraction != s->keyFraction)
        s->cacheFlags &= ~(MCACHE_ROOT | MCACHE_BALL | MCACHE_HEADING);
    s->keyFraction = fraction;
    if (index != s->keyIndex || !(s->cacheFlags & MCACHE_KEYS)) {
        MOTION_bindDecoder(&s->decoder, s->anim);
        // Only the clip's own values: the rest of a key is never read.
        const size_t bytes = sizeof(int16_t) * (size_t)std::min<int>(u16(s->decoder.clipData + 16), MOTION_KEY_VALUES);
        const MotionKey *a = MOTION_decodeKey(&s->decoder, index);
        s->keyA.size = a->size;
        std::memcpy(s->keyA.v, a->v, bytes);
        const MotionKey *b = MOTION_decodeKey(&s->decoder, index + 1);
        s->keyB.size = b->size;
        std::memcpy(s->keyB.v, b->v, bytes);
        s->keyIndex = index;
        s->cacheFlags = MCACHE_KEYS;
    }
}

// Starts a clip on a slot and returns the new head. An empty slot takes a fresh state; a short
// blend or an empty pool restarts the head at full weight; otherwise one old state is kept and the
// new one fades in over it. A request whose clip is not loaded leaves the slot as it was.
MotionState *MOTION_play(MotionState **slot, const MotionPlayRequest *request, int32_t blend)
{
    MotionSystem &m = MOTION_system;
    if (!slot || !request || !MOTION_isAnimLoaded(request->anim))
        return slot ? *slot : nullptr;
    MotionState *head = *slot;
    bool collapse = false;
    if (!head) {
        head = takeState();
        if (!head)
            return nullptr;
        *slot = head;
        initState(head, request);
        head->weight = FIXED_ONE;
        head->lastClock = m.clock;
    } else if (blend < 512 || !m.freeList) {
        collapse = true;
    } else {
        // Release the lightest states until one remains, by the weights
        // taken before any release.
        enum { MAXCHAIN = 64 };
        Fixed weights[MAXCHAIN];
        MotionState *states[MAXCHAIN];
        int n = 0;
        for (MotionState *t = head; t && n < MAXCHAIN; t = t->next)
            states[n++] = t;
        // With a head of weight 0.25 over a full older state, the head is released and S becomes
        // 0.25. The new state starts at 0.25, so the remaining one still shows with 0.75 and the
        // mix does not jump.
        chainWeights(head, weights, MAXCHAIN);
        bool released[MAXCHAIN] = {};
        Fixed S = 0;
        for (int remaining = n; remaining > 1; remaining--) {
            int pick = -1;
            for (int i = 0; i < n; i++)
                if (!released[i] && (pick < 0 || weights[i] < weights[pick]))
                    pick = i;
            released[pick] = true;
            S += weights[pick];
            MotionState *s = states[pick];
            MotionState *newer = s->prev;
            bool wasLast = !s->next;
            releaseState(slot, s);
            if (wasLast && newer) {
                // The end of a chain needs full weight, otherwise the effective weights would no
                // longer add up to one.
                newer->weight = FIXED_ONE;
                newer->flags &= ~MSTATE_HASOLDER;
            }
        }
        MotionState *rest = *slot;
        // A clip that does not loop ends by itself, so the fade may last no longer than its
        // remaining time; under two frames the blend is dropped.
        if (!(rest->flags & MSTATE_LOOPS)) {
            int32_t left = rest->endTime - rest->time;
            if (blend > left)
                blend = left;
        }
        if (blend < 512) {
            collapse = true;
        } else {
            MotionState *s = takeState();
            if (!s) {
                collapse = true;
            } else {
                rest->flags = (rest->flags | MSTATE_OLDER) & ~MSTATE_FADEIN;
                rest->weight = FIXED_ONE;
                rest->prev = s;
                s->next = rest;
                *slot = s;
                initState(s, request);
                s->flags |= MSTATE_FADEIN | MSTATE_HASOLDER;
                int frames = blend / 256;
                // Weight gained per frame of 256 units. A blend of 2048 is 8 frames at 8192 each;
                // starting from 0.25 (16384), full weight is reached after 6 frames.
                Fixed rate = frames > 0 ? FIXED_ONE / frames : FIXED_ONE;
                s->fadeRate = rate < 256 ? 256 : rate;
                s->weight = S;
                s->lastClock = m.clock;
                head = s;
            }
        }
    }
    if (collapse) {
        head = *slot;
        // Older states are released before initState, which would otherwise carry MSTATE_HASOLDER
        // over into the restarted state.
        finishFade(head);
        head->flags &= ~MSTATE_OLDER;
        initState(head, request);
        head->weight = FIXED_ONE;
        head->lastClock = m.clock;
    }
    if (head->callback) {
        MotionClipInfo ci;
        MOTION_clipInfo(head->anim, &ci);
        int32_t start = head->time;
        // A start time beyond an event counts as having reached it. The latch keeps
        // MOTION_advanceState from raising the same event again.
        if (ci.firstEvent >= 0 && start >= ci.firstEvent * 256 &&
            !(head->flags & (MSTATE_FIRSTLATCH | MSTATE_LASTLATCH)))
            head->flags |= MSTATE_FIRSTEVENT | MSTATE_FIRSTLATCH;
        if (ci.lastMarker >= 2 && start >= (ci.lastMarker - 2) * 256 && !(head->flags & MSTATE_LASTLATCH)) {
            head->flags |= MSTATE_LASTEVENT | MSTATE_LASTLATCH;
            head->flags &= ~MSTATE_FIRSTLATCH;
        }
        // Called at every start, with or without an event. The state it returns becomes the head,
        // so the callback may replace the one it was given.
        head = head->callback(head);
        *slot = head;
    }
    return head;
}

// Brings a whole chain up to the clock from its head; the older states go first. On return the
// slot may hold another state, or null when the last clip ended.
void MOTION_advanceState(MotionState **slot)
{
    MotionSystem &m = MOTION_system;
    MotionState *s = slot ? *slot : nullptr;
    if (!s || (s->flags & MSTATE_OLDER))
        return;
    if (s->flags & MSTATE_HASOLDER) {
        for (MotionState *o = s->next; o;) {
            MotionState *after = o->next;
            if (o->lastClock < m.clock) {
                int32_t d = m.clock - o->lastClock;
                int32_t adv = MATH_fixmul(d < 3072 ? d : 3072, o->rate);
                // The step rounded to nothing. lastClock is left alone, so the elapsed time builds
                // up until it is worth at least one unit.
                if (adv == 0)
                    return;
                int32_t t = o->time + adv;
                if (t >= o->endTime) {
                    if (o->flags & MSTATE_LOOPS) {
                        // The older state is taken to the clip's end and its root motion collected
                        // before it wraps; the rebase then hides the jump back to the first key.
                        setTime(o, o->endTime);
                        rootCurrent(o);
                        while (t >= o->endTime)
                            t -= o->endTime;
                        setTime(o, t);
                        updateRoot(o, true);
                    } else {
                        // An older clip that runs out ends the fade at once. This releases o
                        // itself, so the loop has to stop here.
                        finishFade(s);
                        break;
                    }
                } else {
                    setTime(o, t);
                }
                MOTION_refreshKeys(o);
                o->lastClock = m.clock;
            }
            o = after;
        }
    }
    while (s->lastClock < m.clock) {
        int32_t d = m.clock - s->lastClock;
        // One call advances by at most 3072 units, 12 frames, before the rate is applied; a longer
        // pause is skipped, since lastClock is set to the clock afterwards.
        int32_t adv = MATH_fixmul(d < 3072 ? d : 3072, s->rate);
        if (adv == 0)
            return;
        // A separate limit for the fade and for sinceCallback: they use up to 30 frames of elapsed
        // time, independent of the playing rate.
        if (d > 7680)
            d = 7680;
        MotionClipInfo ci;
        MOTION_clipInfo(s->anim, &ci);
        int32_t t = s->time + adv;
        int32_t trueTime = t;
        uint32_t pulses = 0;
        setTime(s, t);
        if (t < s->endTime) {
            if (ci.firstEvent >= 0 && t >= ci.firstEvent * 256 &&
                !(s->flags & (MSTATE_FIRSTLATCH | MSTATE_LASTLATCH))) {
                pulses |= MSTATE_FIRSTEVENT;
                s->flags |= MSTATE_FIRSTEVENT | MSTATE_FIRSTLATCH;
            }
            // Raised two frames ahead of the marker: a lastMarker of 20 fires from 18 × 256 = 4608
            // on. This latch also blocks the first event, so the first latch can be cleared.
            if (ci.lastMarker >= 2 && t >= (ci.lastMarker - 2) * 256 && !(s->flags & MSTATE_LASTLATCH)) {
                pulses |= MSTATE_LASTEVENT;
                s->flags |= MSTATE_LASTEVENT | MSTATE_LASTLATCH;
                s->flags &= ~MSTATE_FIRSTLATCH;
            }
        } else if (s->flags & MSTATE_LOOPS) {
            pulses |= MSTATE_WRAPPED;
            s->flags |= MSTATE_WRAPPED;
            // With endTime 5120, time 5000 and a step of 300, t is 5300 and trueTime becomes 180.
            // The state first stands at 5120 so the movement of the last 120 units is kept, and
            // goes to 180 further down.
            while (trueTime >= s->endTime)
                trueTime -= s->endTime;
            setTime(s, s->endTime);
            rootCurrent(s); // the motion up to the end
        } else {
            s->flags |= MSTATE_ENDED;
            pulses |= MSTATE_ENDED;
        }
        // A callback is due after a frame without one, unless another event is being reported in
        // this step anyway.
        if (!pulses && s->sinceCallback >= 256) {
            pulses |= MSTATE_PERIODIC;
            s->flags |= MSTATE_PERIODIC;
        }
        bool wrapped = (pulses & MSTATE_WRAPPED) != 0;
        if (pulses && s->callback) {
            // The callback sees the state at the exact event time, while eventTime carries the
            // time really reached. That value is put back afterwards, so a callback can redirect
            // playback by changing eventTime.
            s->eventTime = trueTime;
            if (!(s->flags & MSTATE_NOSNAP)) {
                int32_t snap = (pulses & MSTATE_FIRSTEVENT)  ? ci.firstEvent * 256
                               : (pulses & MSTATE_LASTEVENT) ? (ci.lastMarker - 2) * 256
                               : (pulses & (MSTATE_WRAPPED | MSTATE_ENDED)) ? s->endTime
                                                                            : s->time;
                setTime(s, snap);
            }
            MOTION_refreshKeys(s);
            uint32_t serial = s->playSerial;
            MotionState *h = s->callback(s);
            *slot = h;
            if (!h)
                return;
            h->sinceCallback = 0;
            setTime(h, h->eventTime);
            if (h != s) {
                // a new head in front: it starts from here at the next advance
                if ((s->flags & MSTATE_INUSE) && s->playSerial == serial) {
                    setTime(s, s->eventTime);
                    if (wrapped)
                        updateRoot(s, true);
                }
                return;
            }
            if (s->playSerial != serial)
                return; // the callback restarted this state with another clip
        }
        if (wrapped) {
            setTime(s, trueTime);
            updateRoot(s, true);
        }
        if (s->flags & MSTATE_ENDED) {
            // Dropping the older states first makes the slot null on release; without it an older
            // clip would come back as the head.
            if (s->flags & MSTATE_HASOLDER)
                finishFade(s);
            releaseState(slot, s);
            return;
        }
        if (s->flags & MSTATE_FADEIN) {
            // The rate is per 256 units, hence the shift; 64 bits hold the product before it.
            s->weight += (Fixed)(((int64_t)d * s->fadeRate) >> 8);
            if (s->weight >= FIXED_ONE) {
                finishFade(s);
            } else if (s->weight <= 0) {
                releaseState(slot, s);
                return;
            }
        }
        s->sinceCallback += d;
        s->lastClock = m.clock;
    }
}

// Returns 1 if there was something to advance, even when the last state has just ended, so callers
// should look at the slot before using it.
int MOTION_update(MotionState **slot)
{
    if (!slot || !*slot)
        return 0;
    MOTION_advanceState(slot);
    for (MotionState *s = *slot; s && s->next; s = s->next)
        MOTION_advanceState(&s->next); // older states return at once
    return 1;
}

void MOTION_setRate(MotionState *state, Fixed rate)
{
    // The floor of about 0.05 keeps the step in MOTION_advanceState from rounding to zero for
    // good, which a rate of 0 would cause.
    if (state)
        state->rate = rate < 3276 ? 3276 : rate;
}

void MOTION_setHeading(MotionState *state, int32_t heading)
{
    if (!state || state->heading == heading)
        return;
    // Motion not yet collected belongs to the old heading, so it is added before the sine and
    // cosine change.
    if (state->anim)
        rootCurrent(state);
    setHeadingCache(state, heading);
    state->cacheFlags &= MCACHE_KEYS | MCACHE_ROOT;
    // the root offset stays; later motion turns with the new heading
}

void MOTION_setPosition(MotionState *state, const Fixed point[3])
{
    if (!state)
        return;
    // Pending motion is collected first; left for later, it would be added on top of the new
    // position. The given height is ignored.
    if (state->anim)
        rootCurrent(state);
    state->rootPos[0] = point[0];
    state->rootPos[2] = point[2];
    state->cacheFlags &= MCACHE_KEYS | MCACHE_ROOT;
}

// Gives the ground position, with y as 0; the height comes from MOTION_getRootHeight.
void MOTION_getPosition(MotionState *head, Fixed out[3])
{
    if (!head) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    if (head->anim)
        rootCurrent(head);
    out[0] = head->rootPos[0];
    out[1] = 0;
    out[2] = head->rootPos[2];
}

Fixed MOTION_getRootHeight(MotionState *state)
{
    if (!state || !state->anim)
        return 0;
    rootCurrent(state);
    return state->rootKey[1];
}

int32_t MOTION_getHeading(MotionState *state)
{
    if (!state || !state->anim)
        return 0;
    if (!(state->cacheFlags & MCACHE_HEADING) || !(state->cacheFlags & MCACHE_KEYS)) {
        MOTION_refreshKeys(state);
        int32_t a = state->keyA.v[MKEY_HEADING];
        // Takes the short way round a circle of 1024: from 1000 to 20 the difference is 44, not
        // −980. Half way adds 22, giving 1022.
        int32_t d = ((state->keyB.v[MKEY_HEADING] - a + 512) & 1023) - 512;
        int64_t p = (int64_t)d * state->keyFraction;
        int32_t step = (int32_t)((p + 32768) >> 16);
        int32_t kh = (a + step) & 1023;
        if (state->flags & MSTATE_MIRRORED)
            kh = -kh;
        state->keyHeading = kh;
        state->cacheFlags |= MCACHE_HEADING;
    }
    // Just the key part is cached, and the state's heading is added at each call. The sum is not
    // wrapped to one turn.
    return state->keyHeading + state->heading;
}

namespace {

void updateBallPoint(MotionState *s, Fixed scale)
{
    rootCurrent(s);
    Fixed b[3];
    for (int i = 0; i < 3; i++)
        b[i] = lerpUnits(s->keyA.v[MKEY_BALL + i], s->keyB.v[MKEY_BALL + i], s->keyFraction, 2048);
    // The height is scaled about 8.0, which stays put at any scale: 16.0 at scale 0.5 becomes
    // 12.0. Results below the ground are held at 0.
    Fixed height = MATH_fixmul(b[1] - 8 * FIXED_ONE, scale) + 8 * FIXED_ONE;
    if (height < 0)
        height = 0;
    Fixed bx = MATH_fixmul(b[0], scale);
    if (s->flags & MSTATE_MIRRORED)
        bx = -bx;
    // Ball and root share the clip's coordinates. Taking the root out leaves the offset from the
    // player, which is then turned and added to the world position.
    Fixed t = bx - s->rootKey[0];
    Fixed u = MATH_fixmul(b[2], scale) - s->rootKey[2];
    Fixed c = s->headingCos, sn = s->headingSin;
    s->ballPoint[0] = s->rootPos[0] + MATH_fixmul(t, c) + MATH_fixmul(u, sn);
    s->ballPoint[1] = height;
    s->ballPoint[2] = s->rootPos[2] + MATH_fixmul(u, c) - MATH_fixmul(t, sn);
}

} // namespace

// With ballBlend on and a fade running, the points of the chain are summed by their effective
// weights; otherwise the head alone decides. Without a clip the result is zero.
void MOTION_getBallPoint(MotionState *head, Fixed out[3], Fixed scale)
{
    out[0] = out[1] = out[2] = 0;
    if (!head || !head->anim)
        return;
    if (MOTION_system.ballBlend && head->next) {
        Fixed w[64];
        int n = chainWeights(head, w, 64);
        int i = 0;
        for (MotionState *s = head; s && i < n && i < 64; s = s->next, i++) {
            updateBallPoint(s, scale);
            for (int k = 0; k < 3; k++)
                out[k] += MATH_fixmul(s->ballPoint[k], w[i]);
        }
        return;
    }
    updateBallPoint(head, scale);
    std::memcpy(out, head->ballPoint, sizeof head->ballPoint);
}

void MOTION_setHeadYaw(MotionState *state, int32_t yaw)
{
    if (state)
        state->headYaw = yaw;
}

void MOTION_setHeadPitch(MotionState *state, int32_t pitch)
{
    if (state)
        state->headPitch = pitch;
}

int MOTION_getWeights(MotionState *head, Fixed *out, int max) { return chainWeights(head, out, max); }

uint32_t MOTION_getKeyFlags(MotionState *state)
{
    if (!state || !state->anim)
        return 0;
    MOTION_refreshKeys(state);
    // The cast through 16 bits stops a set top bit from spreading into the upper half. The flags
    // come from the earlier key of the pair, as bits cannot be interpolated.
    uint32_t f = (uint16_t)state->keyA.v[MKEY_FLAGS];
    return (state->flags & MSTATE_MIRRORED) ? MOTION_mirrorKeyFlags(f) : f;
}

void MOTION_getPhasePair(MotionState *state, int *phase, int *next)
{
    *phase = *next = 0;
    if (!state || !state->anim)
        return;
    MOTION_refreshKeys(state);
    *phase = state->keyA.v[MKEY_PHASE];
    *next = state->keyB.v[MKEY_PHASE];
    if (state->flags & MSTATE_MIRRORED) {
        *phase = -*phase;
        *next = -*next;
    }
}

// Sets request->start so that the new clip continues at the phase the head has reached. The clip
// and flags of the request must be filled in first. Without a usable head or clip it starts at 0.
void MOTION_matchPhase(MotionPlayRequest *request, MotionState *head)
{
    if (!head || !head->anim || !MOTION_isAnimLoaded(request->anim)) {
        request->start = 0;
        return;
    }
    MOTION_lockClip(request->anim);
    int p, n;
    MOTION_getPhasePair(head, &p, &n);
    int32_t start = MOTION_findPhaseKey(request->anim, (request->flags & MSTATE_MIRRORED) != 0,
                                        (request->flags & MSTATE_LOOPS) != 0, p, n, 6);
    int32_t interval = 256 * keySpacing(head->anim);
    // Adds the head's progress past its key, in the head's own spacing: keys two frames apart at
    // half way add 256. keyFraction is current, because MOTION_getPhasePair has just refreshed the
    // keys.
    start += (int32_t)(((int64_t)interval * head->keyFraction) >> 16);
    request->start = start;
    MOTION_unlockClip(request->anim);
}

#include "match/pose.h"

// Takes key 0 of the named clip as the reference pose, and copies it to pose if one is given. When
// the clip is not loaded it returns 0 and changes nothing, so the bank holding it must be
// registered first.
int MOTION_setReferencePose(MotionPose *pose)
{
    MotionAnim *anim = MOTION_findAnim("AAAAAA");
    if (!MOTION_isAnimLoaded(anim))
        return 0;
    MOTION_lockClip(anim);
    static MotionDecoder decoder;
    // The decoder is static and still holds the last call's clip; emptying it forces a fresh
    // decode, even if the same slot and address now hold different data.
    decoder.slot = -1;
    decoder.clipData = nullptr;
    MOTION_bindDecoder(&decoder, anim);
    MOTION_identityPose(&MOTION_system.referencePose);
    MOTION_sampleKey(&MOTION_system.referencePose, anim, MOTION_decodeKey(&decoder, 0), 0, 0);
    if (pose)
        *pose = MOTION_system.referencePose;
    MOTION_unlockClip(anim);
    return 1;
}
