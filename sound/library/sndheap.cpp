// The sound library's private first-fit heap.
#include "sound/library/sndheap.h"

#include <cstring>

namespace {

// Start of the heap after alignment, or null when there is no heap. The public functions test it
// before they touch the header.
uint8_t *block = nullptr;

SndHeapHeader *header() { return reinterpret_cast<SndHeapHeader *>(block); }

// Entry i of the table (0 = lowest offset), growing down from the top.
uint32_t *entry(int i) { return reinterpret_cast<uint32_t *>(block + header()->top - 8 * (uint32_t)i); }

} // namespace

void SNDHEAP_init(void *p, uint32_t size)
{
    // The header and the table sit on 8-byte boundaries.
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // Bytes skipped to reach the next multiple of 8: an address ending in 5 moves up by 3, an
    // aligned one by 0.
    uint32_t shift = (uint32_t)(((a + 7) & ~(uintptr_t)7) - a);
    block = static_cast<uint8_t *>(p) + shift;
    size = (size - shift) & ~7u;
    SndHeapHeader *h = header();
    h->base = sizeof(SndHeapHeader);
    h->top = size - 8;
    h->size = size;
    h->usable = (int32_t)size - 35;
    h->lowest = (int32_t)size - 3;
    h->count = 0;
}

void SNDHEAP_purge() { block = nullptr; }

// Walks the gaps between the entries in offset order and places the data in the first one that
// holds the rounded size. Returns null without a heap, for a negative size or when no gap fits.
void *SNDHEAP_alloc(int size)
{
    if (!block || size < 0)
        return nullptr;
    SndHeapHeader *h = header();
    uint32_t want = ((uint32_t)size + 7) & ~7u;
    int n = -h->count;
    // The limit already leaves room for the entry about to be added. With n live entries, data
    // ends at most at block offset 24 + size - 35 - 8n = size - 11 - 8n, below the new entry at
    // size - 8 - 8n.
    int32_t limit = h->usable;
    if (limit < 0)
        return nullptr;
    uint32_t start = 0;
    for (int i = 0; i <= n; i++) {
        // The last round, i == n, tests the space between the highest allocation and the limit.
        uint32_t end = i < n ? entry(i)[0] : (uint32_t)limit;
        if (end > (uint32_t)limit)
            end = (uint32_t)limit;
        if (end >= start && end - start >= want) {
            // Entries from i on move down one place.
            if (i < n)
                std::memmove(entry(n - 1) - 2, entry(n - 1), 8 * (size_t)(n - i));
            entry(i)[0] = start;
            entry(i)[1] = want;
            h->count--;
            h->usable -= 8;
            // Space above this allocation only, so filling a low gap does not by itself lower the
            // minimum.
            int32_t freeNow = h->usable - (int32_t)start - (int32_t)want;
            if (freeNow < h->lowest)
                h->lowest = freeNow;
            return block + h->base + start;
        }
        if (i < n) {
            uint32_t next = entry(i)[0] + entry(i)[1];
            if (next > start)
                start = next;
        }
    }
    return nullptr;
}

// Only the exact start of an allocation matches. Its entry is closed up by moving the later ones,
// which keeps the table sorted and contiguous for the gap search.
void SNDHEAP_free(void *p)
{
    if (!block || !p)
        return;
    SndHeapHeader *h = header();
    uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(block) + h->base;
    if (a < b)
        return;
    uint32_t off = (uint32_t)(a - b);
    int n = -h->count;
    for (int i = 0; i < n; i++) {
        if (entry(i)[0] == off) {
            if (i < n - 1)
                std::memmove(entry(n - 1) + 2, entry(n - 1), 8 * (size_t)(n - 1 - i));
            h->count++;
            h->usable += 8;
            return;
        }
    }
}

int SNDHEAP_peakpercent()
{
    if (!block)
        return 0;
    const SndHeapHeader *h = header();
    // The product is taken in 64 bits because size x 100 can exceed 32 bits.
    return (int)(((int64_t)h->size - h->lowest) * 100 / h->size);
}

const SndHeapHeader *SNDHEAP_header() { return block ? header() : nullptr; }

int SNDHEAP_count() { return block ? -header()->count : 0; }
