// String hash table: chained buckets over a fixed slot array in one block.
#include "cmn/hashtable.h"

#include "cmn/mem.h"

#include <cstring>

namespace {

const int kHeaderBytes = 24;
const int kSlotBytes = 12;
// At this limit a table takes 24 + 16 * 67108864 = 1073741848 bytes. One more doubling would pass
// the range of int, the type sizes are given in.
const int kMaxBuckets = 1 << 26; // 24 + 16 * B stays below 2 GB

struct Slot {
    uint32_t key;   // offset + 1 from the key base; 0 = free
    uint32_t value;
    uint32_t next;  // index + 1; 0 = end of chain
};
static_assert(sizeof(Slot) == kSlotBytes, "a slot is 12 bytes");

Slot *slots(HASHTABLE_table *t)
{
    return reinterpret_cast<Slot *>(reinterpret_cast<unsigned char *>(t) + kHeaderBytes);
}

const Slot *slots(const HASHTABLE_table *t)
{
    return reinterpret_cast<const Slot *>(reinterpret_cast<const unsigned char *>(t) + kHeaderBytes);
}

uint32_t *heads(HASHTABLE_table *t)
{
    // With 8 buckets the slots fill bytes 24 to 119, the heads start at 24 + 12 * 8 = 120 and the
    // block ends at 152.
    return reinterpret_cast<uint32_t *>(reinterpret_cast<unsigned char *>(t) + kHeaderBytes +
                                        (size_t)kSlotBytes * t->buckets);
}

const uint32_t *heads(const HASHTABLE_table *t)
{
    return reinterpret_cast<const uint32_t *>(reinterpret_cast<const unsigned char *>(t) + kHeaderBytes +
                                              (size_t)kSlotBytes * t->buckets);
}

const char *keyBase(const HASHTABLE_table *t)
{
    uintptr_t base = (uintptr_t)t->keyBase[0];
    if (sizeof(uintptr_t) > 4)
        base |= (uintptr_t)((uint64_t)t->keyBase[1] << 32);
    return reinterpret_cast<const char *>(base);
}

void setKeyBase(HASHTABLE_table *t, const void *base)
{
    // Two 32-bit words keep the header at 4-byte alignment, which is all HASHTABLE_init asks of
    // the memory.
    uint64_t b = (uint64_t)(uintptr_t)base;
    t->keyBase[0] = (uint32_t)b;
    t->keyBase[1] = (uint32_t)(b >> 32);
}

const char *keyText(const HASHTABLE_table *t, uint32_t word)
{
    // word must not be 0. Callers pass the key of a slot reached through a chain, and such a slot
    // is in use.
    return keyBase(t) + ((size_t)word - 1);
}

// The stored form of a key pointer, or 0 when it lies outside the range the
// 32-bit key word can reach.
uint32_t keyWord(const HASHTABLE_table *t, const char *key)
{
    uintptr_t base = (uintptr_t)keyBase(t);
    uintptr_t k = (uintptr_t)key;
    // The largest accepted offset is 0xFFFFFFFE, stored as 0xFFFFFFFF. One more would wrap the + 1
    // below to 0, the mark of a free slot.
    if (k < base || (uint64_t)(k - base) >= 0xFFFFFFFFull)
        return 0;
    return (uint32_t)(k - base) + 1;
}

uint32_t bucketOf(const HASHTABLE_table *t, const char *key)
{
    // The mask works as a modulo because the bucket count is a power of two. The hash of "a" ends
    // in hex 442, so with 8 buckets it goes to bucket 2.
    return (uint32_t)HASHTABLE_hash(key) & (t->buckets - 1);
}

} // namespace

int32_t HASHTABLE_hash(const char *key)
{
    // Unsigned arithmetic gives the signed wrap-around without overflow;
    // right shifts go through int32_t so that the sign bit is copied in.
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; p++) {
        // Bytes from 0x80 up count as negative: 0xE9 adds -23, that is 0xFFFFFFE9. Reading them as
        // unsigned would change the hash of such keys.
        h += (uint32_t)(int32_t)(int8_t)*p;
        h += h << 10;
        h ^= (uint32_t)((int32_t)h >> 6);
    }
    h += h << 3;
    h ^= (uint32_t)((int32_t)h >> 11);
    h += h << 15;
    return (int32_t)h;
}

int HASHTABLE_size(int minBuckets, int *outBuckets)
{
    int b = 1;
    // For 100 the loop stops at 128, which gives 24 + 16 * 128 = 2072 bytes. The cap ends it
    // before the shift can overflow, and a larger request is then refused below.
    while (b < minBuckets && b < kMaxBuckets)
        b <<= 1;
    if (b < minBuckets) {
        if (outBuckets)
            *outBuckets = 0;
        return 0;
    }
    if (outBuckets)
        *outBuckets = b;
    return kHeaderBytes + 16 * b;
}

HASHTABLE_table *HASHTABLE_create(int minBuckets, int flags, const void *keyBase)
{
    int b = 0;
    int bytes = HASHTABLE_size(minBuckets, &b);
    if (!bytes)
        return nullptr;
    void *mem = MEM_alloc("HASHTABLE", bytes, flags);
    if (!mem)
        return nullptr;
    HASHTABLE_table *t = HASHTABLE_init(mem, bytes, b, keyBase);
    if (!t) {
        MEM_free(mem);
        return nullptr;
    }
    t->ownsMemory = 1;
    return t;
}

HASHTABLE_table *HASHTABLE_init(void *memory, int bytes, int buckets, const void *keyBase)
{
    // The range of buckets is checked before the byte count, so 16 * buckets cannot overflow. A
    // count that is no power of two would break the mask in bucketOf.
    if (!memory || ((uintptr_t)memory & 3) || buckets < 1 || buckets > kMaxBuckets ||
        (buckets & (buckets - 1)) || bytes < kHeaderBytes + 16 * buckets)
        return nullptr;
    // Zeroing marks the slots free and the chains empty. It also leaves ownsMemory 0, so
    // HASHTABLE_create can set it only after this call.
    std::memset(memory, 0, (size_t)kHeaderBytes + 16 * (size_t)buckets);
    HASHTABLE_table *t = static_cast<HASHTABLE_table *>(memory);
    t->buckets = (uint32_t)buckets;
    setKeyBase(t, keyBase ? keyBase : memory);
    return t;
}

void HASHTABLE_free(HASHTABLE_table *table)
{
    if (!table)
        return;
    // A cleared header has 0 buckets, which add, remove and find test for, so a later call on
    // caller memory returns early.
    if (table->ownsMemory)
        MEM_free(table);
    else
        std::memset(table, 0, kHeaderBytes);
}

int HASHTABLE_add(HASHTABLE_table *table, const char *key, uint32_t value)
{
    if (!table || !key || !table->buckets)
        return -1;
    Slot *s = slots(table);
    uint32_t *h = heads(table);
    uint32_t bucket = bucketOf(table, key);
    // The search comes before the check for room, so a key already present gets its new value even
    // in a full table. The slot keeps the text it was first added with, so that text must stay in
    // place.
    for (uint32_t i = h[bucket]; i; i = s[i - 1].next) {
        if (std::strcmp(keyText(table, s[i - 1].key), key) == 0) {
            s[i - 1].value = value;
            return 0;
        }
    }
    uint32_t word = keyWord(table, key);
    if (!word || table->entries >= table->buckets)
        return -1;
    // A free slot exists, so this search ends within one turn.
    uint32_t idx = table->nextFree;
    // nextFree stays on the slot filled last, so it often names a taken one. With 4 buckets,
    // nextFree 3 and only slot 1 free, the search tries 3, wraps to 0 and ends at 1.
    while (s[idx].key) {
        idx++;
        if (idx >= table->buckets)
            idx = 0;
    }
    table->nextFree = idx;
    s[idx].key = word;
    s[idx].value = value;
    // The new slot goes to the front of its chain, so it must take over the old head before the
    // head is overwritten.
    s[idx].next = h[bucket];
    h[bucket] = idx + 1;
    table->entries++;
    return 1;
}

int HASHTABLE_remove(HASHTABLE_table *table, const char *key)
{
    if (!table || !key || !table->buckets)
        return 0;
    Slot *s = slots(table);
    // link points at the word that leads to the current slot: the chain head or the next field of
    // the slot before. Unlinking is then one store, with no special case for the first slot.
    uint32_t *link = &heads(table)[bucketOf(table, key)];
    while (*link) {
        Slot &slot = s[*link - 1];
        if (std::strcmp(keyText(table, slot.key), key) == 0) {
            *link = slot.next;
            // Cleared only once the chain has passed it by. Key 0 lets HASHTABLE_add reuse the
            // slot, and nextFree can stay as it is because that search wraps round.
            slot.key = 0;
            slot.value = 0;
            slot.next = 0;
            table->entries--;
            return 1;
        }
        link = &slot.next;
    }
    return 0;
}

uint32_t HASHTABLE_find(const HASHTABLE_table *table, const char *key)
{
    if (!table || !key || !table->buckets)
        return 0;
    const Slot *s = slots(table);
    for (uint32_t i = heads(table)[bucketOf(table, key)]; i; i = s[i - 1].next) {
        if (std::strcmp(keyText(table, s[i - 1].key), key) == 0)
            return s[i - 1].value;
    }
    return 0;
}
