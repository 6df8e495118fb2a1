// Memory manager: tagged blocks in numbered heaps (see mem.h).
#include "cmn/mem.h"

#include "cmn/abort.h"
#include "pc/lock.h"
#include "pc/sys.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define MEM_VALGRIND 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define MEM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEM_ASAN 1
#endif
#endif

#ifdef MEM_ASAN
#include <sanitizer/asan_interface.h>
// The allocator itself reads and writes headers, links and trailers that
// are poisoned for everybody else.
#define MEM_INTERNAL __attribute__((no_sanitize("address")))
#define MEM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MEM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define MEM_INTERNAL
#define MEM_POISON(p, n) ((void)(p), (void)(n))
#define MEM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

const uint32_t NONE = 0xFFFFFFFFu;

// The heap record: the data area of the heap's LOW sentinel.
struct __attribute__((packed)) MEM_heap {
    uint32_t low;          // offset of the LOW sentinel (0)
    uint32_t high;         // offset of the HIGH sentinel
    MEM_blockheader head;  // free-list head, magic "SB", size 0x7FFFFFFF
    uint32_t headnext;     // its free-list words: first free block
    uint32_t headprev;     // last free block
    int32_t align;         // default alignment
    int32_t align2;        // second alignment
    int32_t extra;         // extra bytes per block
    uint32_t flags;        // heap index | MEM_FLAG_TAGGED | MEM_FLAG_GUARD
    LOCK_object *lock;     // or none
    void *backing;         // block to give back at shutdown (RAM only)
    int32_t bytes;         // size of the whole heap
};
static_assert(sizeof(MEM_heap) == MEM_HEAPRECORDSIZE);

// Free-list words in the first 8 bytes of a free block's data.
struct __attribute__((packed)) FreeLinks {
    uint32_t next;
    uint32_t prev;
};

// Offset of the free-list head's pseudo header from the heap start.
const uint32_t HEAD = MEM_HEADERSIZE + offsetof(MEM_heap, head);
static_assert(MEM_HEADERSIZE + offsetof(MEM_heap, headnext) == HEAD + MEM_HEADERSIZE);

std::atomic<MEM_heap *> g_slot[MEM_HEAPS];
std::mutex g_ramMutex;

const uint32_t WORD_GUARD = 0x444E4542u; // "BEND" in memory order

MEM_INTERNAL inline char *base(MEM_heap *h) { return reinterpret_cast<char *>(h) - MEM_HEADERSIZE; }
MEM_INTERNAL inline MEM_blockheader *hdr(char *b, uint32_t off) { return reinterpret_cast<MEM_blockheader *>(b + off); }
MEM_INTERNAL inline FreeLinks *links(char *b, uint32_t off) { return reinterpret_cast<FreeLinks *>(b + off + MEM_HEADERSIZE); }
MEM_INTERNAL inline void setmagic(MEM_blockheader *bh, const char *m) { bh->magic[0] = m[0]; bh->magic[1] = m[1]; }
MEM_INTERNAL inline bool ismagic(const MEM_blockheader *bh, const char *m) { return bh->magic[0] == m[0] && bh->magic[1] == m[1]; }

class HeapLock {
public:
    MEM_INTERNAL explicit HeapLock(MEM_heap *h) : lock_(h->lock) { if (lock_) LOCK_enter(lock_); }
    MEM_INTERNAL ~HeapLock() { if (lock_) LOCK_leave(lock_); }
    HeapLock(const HeapLock &) = delete;
    HeapLock &operator=(const HeapLock &) = delete;
private:
    LOCK_object *lock_;
};

MEM_INTERNAL uint32_t span(char *b, uint32_t off) { return hdr(b, off)->next - off; }

MEM_INTERNAL size_t taglen(const char *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

// Trailer length of an allocated block: extra bytes plus its stored tag.
MEM_INTERNAL int trailer(MEM_heap *h, char *data, const MEM_blockheader *bh)
{
    int t = h->extra;
    if (bh->flags & MEM_FLAG_TAGGED)
        t += (int)taglen(data + bh->size + h->extra) + 1;
    return t;
}

#ifdef MEM_ASAN
// Everything of a block but the caller's data (and the tag, which MEM_name
// hands out) is poisoned.
MEM_INTERNAL void poisonblock(MEM_heap *h, uint32_t off)
{
    char *b = base(h);
    MEM_blockheader *bh = hdr(b, off);
    char *start = b + off;
    char *end = b + bh->next;
    if (!ismagic(bh, "MB")) {
        MEM_POISON(start, end - start);
        return;
    }
    // The data stays addressable throughout: another thread may be using it.
    char *data = start + MEM_HEADERSIZE;
    MEM_POISON(start, MEM_HEADERSIZE);
    MEM_UNPOISON(data, bh->size);
    MEM_POISON(data + bh->size, end - data - bh->size);
    if (bh->flags & MEM_FLAG_TAGGED) {
        char *tag = data + bh->size + h->extra;
        MEM_UNPOISON(tag, taglen(tag) + 1);
    }
}
MEM_INTERNAL void unpoisonblock(MEM_heap *h, uint32_t off)
{
    char *b = base(h);
    MEM_UNPOISON(b + off, hdr(b, off)->next - off);
}
#else
inline void poisonblock(MEM_heap *, uint32_t) {}
inline void unpoisonblock(MEM_heap *, uint32_t) {}
#endif

MEM_INTERNAL void unlinkfree(char *b, uint32_t off)
{
    FreeLinks *l = links(b, off);
    links(b, l->prev)->next = l->next;
    links(b, l->next)->prev = l->prev;
    setmagic(hdr(b, off), "OB");
    hdr(b, off)->flags &= ~MEM_FLAG_FREE;
}

// Marks the block at off free (span from its header to the next header) and
// puts it on the free list in address order, searching from the nearer end.
MEM_INTERNAL void insertfree(MEM_heap *h, uint32_t off)
{
    char *b = base(h);
    MEM_blockheader *bh = hdr(b, off);
    setmagic(bh, "FB");
    bh->flags = (uint16_t)((h->flags & MEM_FLAG_HEAPMASK) | MEM_FLAG_FREE);
    bh->size = (int32_t)span(b, off);

    uint32_t first = h->headnext, last = h->headprev;
    uint32_t before; // the free block (or the head) the new one goes in front of
    if (first == HEAD) {
        before = HEAD;
    } else if (off > first + (last - first) / 2) {
        uint32_t cur = last;
        while (cur != HEAD && cur > off)
            cur = links(b, cur)->prev;
        before = cur == HEAD ? h->headnext : links(b, cur)->next;
    } else {
        uint32_t cur = first;
        while (cur != HEAD && cur < off)
            cur = links(b, cur)->next;
        before = cur;
    }
    uint32_t after = links(b, before)->prev;
    links(b, off)->next = before;
    links(b, off)->prev = after;
    links(b, after)->next = off;
    links(b, before)->prev = off;
    poisonblock(h, off);
}

// Where the first block of a heap begins: the header of the one free block
// a fresh heap has.
MEM_INTERNAL uint32_t firstfree(MEM_heap *h)
{
    uintptr_t start = (uintptr_t)base(h);
    uintptr_t F = (start + (uintptr_t)h->extra + 131 + (uintptr_t)h->align2) / (uintptr_t)h->align2 * h->align2;
    return (uint32_t)(F - MEM_HEADERSIZE - start);
}

MEM_INTERNAL MEM_heap *heapof(int flags) { return g_slot[flags & MEM_FLAG_HEAPMASK].load(std::memory_order_acquire); }

// Heap 0 (and its alias 1) is made on first use when nobody called MEM_init.
MEM_INTERNAL MEM_heap *heapforalloc(int flags)
{
    MEM_heap *h = heapof(flags);
    if (!h && (flags & MEM_FLAG_HEAPMASK) <= 1) {
        MEM_init(MEM_DEFAULT_RAM);
        h = heapof(flags);
    }
    return h;
}

MEM_INTERNAL uintptr_t alignup(uintptr_t v, uintptr_t a) { return (v + a - 1) / a * a; }

// The byte every new block's data is filled with, or -1 (the default: the
// data is left as the heap had it). Set by the environment variable
// "MEM_FILL" (a number, 0 to 255, as strtol reads it): two runs of one
// match with different fill bytes play alike unless something reads a
// field nobody set.
MEM_INTERNAL int fillbyte()
{
    static const int fill = [] {
        const char *v = std::getenv("MEM_FILL");
        if (!v || !*v)
            return -1;
        char *end = nullptr;
        const long n = std::strtol(v, &end, 0);
        return *end == 0 && n >= 0 && n <= 255 ? (int)n : -1;
    }();
    return fill;
}

MEM_INTERNAL void *allocate(const char *tag, int size, int alignment, int offset, int flags)
{
    if (size < 0)
        return nullptr;
    MEM_heap *h = heapforalloc(flags);
    if (!h)
        return nullptr;
    HeapLock guard(h);
    char *b = base(h);

    uintptr_t a = alignment > 0 ? (uintptr_t)alignment : (flags & MEM_FLAG_ALIGN2) ? h->align2 : h->align;
    bool tagged = (h->flags & MEM_FLAG_TAGGED) && tag;
    int64_t t = h->extra + (tagged ? (int64_t)taglen(tag) + 1 : 0);
    int64_t T = size + t;
    if (T < 8)
        T = 8;
    int64_t N = T + (int64_t)a - 1 + MEM_HEADERSIZE;
    if (N > 0x7FFFFFF0)
        return nullptr;

    // Find a free block.
    bool high = flags & MEM_FLAG_HIGH;
    uint32_t found = NONE;
    uint32_t cur = high ? h->headprev : h->headnext;
    if (flags & MEM_FLAG_LARGEST) {
        int64_t best = -1;
        for (; cur != HEAD; cur = high ? links(b, cur)->prev : links(b, cur)->next) {
            int64_t s = span(b, cur);
            if (s - MEM_HEADERSIZE >= N && s > best) {
                best = s;
                found = cur;
            }
        }
    } else {
        for (; cur != HEAD; cur = high ? links(b, cur)->prev : links(b, cur)->next) {
            if ((int64_t)span(b, cur) >= N) {
                found = cur;
                break;
            }
        }
    }
    if (found == NONE)
        return nullptr;

    uint32_t S = span(b, found);
    uint32_t prevb = hdr(b, found)->prev;
    uint32_t nextb = hdr(b, found)->next;
    unlinkfree(b, found);
    unpoisonblock(h, found);

    uintptr_t B = (uintptr_t)(b + found);
    uintptr_t p;
    if (!high) {
        p = B + MEM_HEADERSIZE;
        uintptr_t mis = (p + (intptr_t)offset) % a;
        if (mis)
            p += a - mis;
    } else {
        p = B + S - (uintptr_t)T;
        p -= (p + (intptr_t)offset) % a;
    }
    uint32_t off = (uint32_t)(p - MEM_HEADERSIZE - (uintptr_t)b);

    MEM_blockheader *bh = hdr(b, off);
    hdr(b, prevb)->next = off;
    hdr(b, nextb)->prev = off;
    bh->prev = prevb;
    bh->next = nextb;

    bool split = (int64_t)S - N > (int64_t)h->align + 47;
    uint32_t rest = NONE;
    if (split && !high) {
        rest = (uint32_t)(alignup(p + (uintptr_t)T, (uintptr_t)h->align) - (uintptr_t)b);
        MEM_blockheader *rh = hdr(b, rest);
        rh->prev = off;
        rh->next = nextb;
        bh->next = rest;
        hdr(b, nextb)->prev = rest;
    } else if (split && high) {
        rest = found; // the low part keeps its place
        MEM_blockheader *rh = hdr(b, rest);
        rh->prev = prevb;
        rh->next = off;
        hdr(b, prevb)->next = rest;
        bh->prev = rest;
    }

    setmagic(bh, "MB");
    uint16_t f = (uint16_t)(flags & ~(MEM_FLAG_TAGGED | MEM_FLAG_GUARD | MEM_FLAG_FREE | MEM_FLAG_SENTINEL));
    f |= (uint16_t)(h->flags & (MEM_FLAG_TAGGED | MEM_FLAG_GUARD));
    if (!tagged)
        f &= ~MEM_FLAG_TAGGED;
    bh->flags = f;
    bh->size = size;
    char *data = (char *)p;
    if (fillbyte() >= 0)
        std::memset(data, fillbyte(), (size_t)size);
#ifdef MEM_VALGRIND
    // Under memcheck a block is unset until its owner writes it, as a
    // block from malloc is, however often the heap handed its bytes out.
    else
        VALGRIND_MAKE_MEM_UNDEFINED(data, size);
#endif
    if (h->flags & MEM_FLAG_GUARD) {
        data[size] = 'B';
        data[size + 1] = 'E';
        data[size + 2] = 'N';
        data[size + 3] = 'D';
    }
    if (tagged) {
        char *dst = data + size + h->extra;
        size_t n = taglen(tag);
        for (size_t i = 0; i < n; i++)
            dst[i] = tag[i];
        dst[n] = 0;
    }
    if (rest != NONE)
        insertfree(h, rest);
    poisonblock(h, off);
    // The slack in front of a low-end header belongs to the previous block.
    if (prevb != NONE)
        poisonblock(h, prevb);
    return data;
}

// The heap that holds an allocated block. NULL when the pointer lies in no
// live heap (its heap was killed, or the program is past MEM_shutdown:
// nothing to do, and its memory is not read), and NULL with the abort path
// called when it lies in a heap but is not an allocated block there.
MEM_INTERNAL MEM_heap *ownerof(const void *p, const char *who)
{
    const char *c = (const char *)p;
    MEM_heap *h = nullptr;
    // A heap made over a block of another heap lies inside it: the
    // innermost heap (the highest start) holding the pointer owns it.
    for (int i = 0; i < MEM_HEAPS; i++) {
        MEM_heap *s = g_slot[i].load(std::memory_order_acquire);
        if (s && c - MEM_HEADERSIZE > base(s) && c < base(s) + s->high && (!h || base(s) > base(h)))
            h = s;
    }
    if (!h)
        return nullptr;
    const MEM_blockheader *bh = reinterpret_cast<const MEM_blockheader *>(c - MEM_HEADERSIZE);
    if (!ismagic(bh, "MB") || heapof(bh->flags) != h) {
        ABORT_callback("%s - BLOCK %p IS NOT AN ALLOCATED BLOCK\n", who, p);
        return nullptr;
    }
    return h;
}

} // namespace

int MEM_defaultflags = 0;

MEM_INTERNAL int MEM_initheap(int index, const char *name, void *memory, int bytes, int alignment, int alignment2,
                              int extra, int guard, int tags, int lock)
{
    index &= MEM_FLAG_HEAPMASK;
    if (!memory || bytes <= 0)
        return 0;
    auto pow2 = [](int v) {
        int a = 1;
        while (a < v && a < (1 << 20))
            a <<= 1;
        return a;
    };
    alignment = pow2(alignment);
    alignment2 = pow2(alignment2);
    if (extra < 0)
        extra = 0;
    if (guard && extra < 4)
        extra = 4;
    char nm[24];
    std::snprintf(nm, sizeof nm, "%.20s", name ? name : "");

    char *b = (char *)memory;
    uintptr_t start = (uintptr_t)b;
    uintptr_t F = (start + (uintptr_t)extra + 131 + (uintptr_t)alignment2) / (uintptr_t)alignment2 * alignment2;
    int64_t highoff = (int64_t)bytes - extra - 48;
    int64_t freeoff = (int64_t)(F - MEM_HEADERSIZE - start);
    if (highoff - freeoff < 64)
        return 0;

    MEM_UNPOISON(b, bytes);
    std::memset(b, 0, (size_t)(freeoff + MEM_HEADERSIZE + 8));

    uint32_t hflags = (uint32_t)index | (tags ? MEM_FLAG_TAGGED : 0) | (guard ? MEM_FLAG_GUARD : 0);
    MEM_blockheader *low = hdr(b, 0);
    MEM_heap *h = reinterpret_cast<MEM_heap *>(b + MEM_HEADERSIZE);
    setmagic(low, "SB");
    low->flags = (uint16_t)(hflags | MEM_FLAG_SENTINEL);
    low->size = MEM_HEAPRECORDSIZE;
    low->prev = NONE;

    h->low = 0;
    h->high = (uint32_t)highoff;
    setmagic(&h->head, "SB");
    h->head.flags = (uint16_t)(hflags | MEM_FLAG_SENTINEL);
    h->head.size = 0x7FFFFFFF;
    h->head.next = h->head.prev = NONE;
    h->headnext = h->headprev = HEAD;
    h->align = alignment;
    h->align2 = alignment2;
    h->extra = extra;
    h->flags = hflags;
    h->lock = nullptr;
    h->backing = nullptr;
    h->bytes = bytes;

    MEM_blockheader *hi = hdr(b, h->high);
    setmagic(hi, "SB");
    hi->flags = (uint16_t)(hflags | MEM_FLAG_SENTINEL | MEM_FLAG_HIGH);
    hi->size = 0;
    hi->next = NONE;
    hi->prev = (uint32_t)freeoff;

    MEM_blockheader *fb = hdr(b, (uint32_t)freeoff);
    fb->prev = 0;
    fb->next = h->high;
    low->next = (uint32_t)freeoff;

    if (tags) {
        if (guard) {
            std::memcpy(b + MEM_HEADERSIZE + MEM_HEAPRECORDSIZE, &WORD_GUARD, 4);
            std::memcpy(b + h->high + MEM_HEADERSIZE, &WORD_GUARD, 4);
        }
        std::snprintf(b + MEM_HEADERSIZE + MEM_HEAPRECORDSIZE + extra, 32, "%s LOW", nm);
        std::snprintf(b + h->high + MEM_HEADERSIZE + extra, 32, "%s HIGH", nm);
        low->flags |= MEM_FLAG_TAGGED;
        hi->flags |= MEM_FLAG_TAGGED;
    }
    if (lock)
        h->lock = LOCK_create();

    insertfree(h, (uint32_t)freeoff);
    MEM_POISON(b, freeoff);
    MEM_POISON(b + h->high, bytes - (int)h->high);
    g_slot[index].store(h, std::memory_order_release);
    return (int)span(b, (uint32_t)freeoff);
}

MEM_INTERNAL int MEM_init(int bytes)
{
    std::lock_guard<std::mutex> guard(g_ramMutex);
    if (g_slot[0].load(std::memory_order_acquire))
        return MEM_totalfree(0);
    if (bytes <= 0)
        return 0;
    SYS_atexit(MEM_shutdown);
    void *block = std::malloc((size_t)bytes);
    if (!block)
        return 0;
    int span = MEM_initheap(0, "RAM", block, bytes, 16, 64, 0, 0, 0, 1);
    if (!span) {
        std::free(block);
        return 0;
    }
    MEM_heap *h = g_slot[0].load(std::memory_order_acquire);
    h->backing = block;
    g_slot[1].store(h, std::memory_order_release);
    return span;
}

int MEM_freeheapslot()
{
    for (int i = 3; i < MEM_HEAPS; i++)
        if (!g_slot[i].load(std::memory_order_acquire))
            return i;
    return MEM_HEAPS;
}

MEM_INTERNAL int MEM_killheap(int index)
{
    index &= MEM_FLAG_HEAPMASK;
    MEM_heap *h = g_slot[index].load(std::memory_order_acquire);
    if (!h)
        return 0;
    g_slot[index].store(nullptr, std::memory_order_release);
    // A heap that another slot still refers to (the RAM heap's alias) lives on there.
    for (int i = 0; i < MEM_HEAPS; i++)
        if (g_slot[i].load(std::memory_order_acquire) == h)
            return 1;
    char *b = base(h);
    int bytes = h->bytes;
    if (h->lock)
        LOCK_destroy(h->lock);
    MEM_UNPOISON(b, bytes);
    std::memset(h, 0, sizeof *h);
    return 1;
}

MEM_INTERNAL void MEM_shutdown()
{
    // Aliases first, so that each heap is killed once, from its lowest slot.
    for (int i = MEM_HEAPS - 1; i > 0; i--)
        for (int j = 0; j < i; j++)
            if (g_slot[i].load(std::memory_order_acquire) &&
                g_slot[i].load(std::memory_order_acquire) == g_slot[j].load(std::memory_order_acquire)) {
                g_slot[i].store(nullptr, std::memory_order_release);
                break;
            }
    for (int i = 0; i < MEM_HEAPS; i++) {
        MEM_heap *h = g_slot[i].load(std::memory_order_acquire);
        if (!h)
            continue;
        void *backing = h->backing;
        MEM_killheap(i);
        std::free(backing);
    }
}

void *MEM_alloc(const char *tag, int size, int flags) { return allocate(tag, size, 0, 0, flags); }

void *MEM_allocalt(const char *tag, int size, int flags) { return allocate(tag, size, 0, 0, flags); }

void *MEM_allocaligned(const char *tag, int size, int alignment, int offset, int flags)
{
    return allocate(tag, size, alignment, offset, flags);
}

MEM_INTERNAL int MEM_free(void *p)
{
    if (!p)
        return 1;
    MEM_heap *h = ownerof(p, "MEM_free");
    if (!h)
        return 1;
    HeapLock guard(h);
    char *b = base(h);
    uint32_t off = (uint32_t)((char *)p - MEM_HEADERSIZE - b);
    MEM_blockheader *bh = hdr(b, off);
    if (!ismagic(bh, "MB")) // freed by another thread meanwhile
        return 1;

    uint32_t cur = off;
    uint32_t prevb = bh->prev;
    if (prevb != NONE && (hdr(b, prevb)->flags & MEM_FLAG_FREE)) {
        unlinkfree(b, prevb);
        cur = prevb;
    }
    uint32_t nextb = bh->next;
    if (hdr(b, nextb)->flags & MEM_FLAG_FREE) {
        unlinkfree(b, nextb);
        nextb = hdr(b, nextb)->next;
    }
    setmagic(bh, "OB");
    // Alignment slack in front of the first block belongs to the LOW
    // sentinel, which never gives it back: take it back here, or the start
    // of the heap would creep upwards for good.
    if (hdr(b, cur)->prev == 0) {
        uint32_t first = firstfree(h);
        if (first < cur) {
            cur = first;
            hdr(b, cur)->prev = 0;
            hdr(b, 0)->next = cur;
        }
    }
    hdr(b, cur)->next = nextb;
    hdr(b, nextb)->prev = cur;
    insertfree(h, cur);
    return 1;
}

MEM_INTERNAL void *MEM_resize(void *p, int n)
{
    if (!p)
        return nullptr;
    MEM_heap *h = ownerof(p, "MEM_resize");
    if (!h)
        return p;
    if (n < -1) {
        ABORT_callback("MEM_resize - INVALID SIZE %d\n", n);
        return p;
    }
    HeapLock guard(h);
    char *b = base(h);
    char *data = (char *)p;
    uint32_t off = (uint32_t)(data - MEM_HEADERSIZE - b);
    MEM_blockheader *bh = hdr(b, off);

    uint32_t nextb = bh->next;
    if (hdr(b, nextb)->flags & MEM_FLAG_FREE) {
        unlinkfree(b, nextb);
        nextb = hdr(b, nextb)->next;
        bh->next = nextb;
        hdr(b, nextb)->prev = off;
    }
    unpoisonblock(h, off);

    int64_t want = n == -1 ? 0x40000000 : n;
    int64_t room = want < 8 ? 8 : want;
    int64_t R = (int64_t)(b + nextb - data);
    int t = trailer(h, data, bh);
    int64_t Q = (int64_t)alignup((uintptr_t)(room + t + MEM_HEADERSIZE), (uintptr_t)h->align) - MEM_HEADERSIZE;
    int64_t newsize = want;
    if (Q > R) {
        newsize = R - t;
        Q = R;
    }
    // Move the trailer (guard, extra bytes, tag) behind the new size.
    char *from = data + bh->size, *to = data + newsize;
    if (to > from)
        for (int i = t - 1; i >= 0; i--)
            to[i] = from[i];
    else if (to < from)
        for (int i = 0; i < t; i++)
            to[i] = from[i];
    bh->size = (int32_t)newsize;

    if (R - Q > 64) {
        uint32_t foff = (uint32_t)(data + Q - b);
        MEM_blockheader *fh = hdr(b, foff);
        fh->prev = off;
        fh->next = nextb;
        bh->next = foff;
        hdr(b, nextb)->prev = foff;
        insertfree(h, foff);
    }
    poisonblock(h, off);
    return p;
}

MEM_INTERNAL int MEM_size(const void *p)
{
    return reinterpret_cast<const MEM_blockheader *>((const char *)p - MEM_HEADERSIZE)->size;
}

MEM_INTERNAL const char *MEM_name(const void *p)
{
    const MEM_blockheader *bh = reinterpret_cast<const MEM_blockheader *>((const char *)p - MEM_HEADERSIZE);
    if (!(bh->flags & MEM_FLAG_TAGGED))
        return nullptr;
    MEM_heap *h = heapof(bh->flags);
    if (!h)
        return nullptr;
    return (const char *)p + bh->size + h->extra;
}

void *MEM_malloc(int size) { return MEM_alloc(nullptr, size, MEM_defaultflags); }

void MEM_mfree(void *p) { MEM_free(p); }

MEM_INTERNAL int MEM_blockspan(const void *p)
{
    const MEM_blockheader *bh = reinterpret_cast<const MEM_blockheader *>((const char *)p - MEM_HEADERSIZE);
    MEM_heap *h = heapof(bh->flags);
    if (!h)
        return 0;
    char *b = base(h);
    return (int)(b + bh->next - (const char *)bh);
}

MEM_INTERNAL int MEM_freeblocks(int index, int *spans, int max)
{
    MEM_heap *h = g_slot[index & MEM_FLAG_HEAPMASK].load(std::memory_order_acquire);
    if (!h)
        return -1;
    HeapLock guard(h);
    char *b = base(h);
    int n = 0;
    for (uint32_t cur = h->headnext; cur != HEAD; cur = links(b, cur)->next) {
        if (spans && n < max)
            spans[n] = (int)span(b, cur);
        n++;
    }
    return n;
}

MEM_INTERNAL int MEM_largestfree(int index)
{
    MEM_heap *h = g_slot[index & MEM_FLAG_HEAPMASK].load(std::memory_order_acquire);
    if (!h)
        return 0;
    HeapLock guard(h);
    char *b = base(h);
    int best = 0;
    for (uint32_t cur = h->headnext; cur != HEAD; cur = links(b, cur)->next)
        if ((int)span(b, cur) > best)
            best = (int)span(b, cur);
    return best;
}

MEM_INTERNAL int MEM_totalfree(int index)
{
    MEM_heap *h = g_slot[index & MEM_FLAG_HEAPMASK].load(std::memory_order_acquire);
    if (!h)
        return 0;
    HeapLock guard(h);
    char *b = base(h);
    int64_t sum = 0;
    for (uint32_t cur = h->headnext; cur != HEAD; cur = links(b, cur)->next)
        sum += span(b, cur);
    return sum > 0x7FFFFFFF ? 0x7FFFFFFF : (int)sum;
}

MEM_INTERNAL int MEM_checkheap(int index)
{
    MEM_heap *h = g_slot[index & MEM_FLAG_HEAPMASK].load(std::memory_order_acquire);
    if (!h)
        return 0;
    HeapLock guard(h);
    char *b = base(h);
    // The chain: LOW to HIGH in rising addresses, links agreeing, no two
    // free neighbours, guards intact.
    int freecount = 0;
    bool lastfree = false;
    uint32_t cur = 0, prev = NONE;
    while (cur != h->high) {
        MEM_blockheader *bh = hdr(b, cur);
        if (bh->prev != prev || bh->next == NONE || bh->next <= cur || bh->next > h->high)
            return 0;
        bool isfree = bh->flags & MEM_FLAG_FREE;
        if (isfree) {
            if (lastfree || !ismagic(bh, "FB") || bh->size != (int32_t)span(b, cur))
                return 0;
            freecount++;
        } else if (cur != 0) {
            if (!ismagic(bh, "MB"))
                return 0;
            char *data = b + cur + MEM_HEADERSIZE;
            if ((int64_t)bh->size + trailer(h, data, bh) > (int64_t)(b + bh->next - data))
                return 0;
            if ((bh->flags & MEM_FLAG_GUARD) && std::memcmp(data + bh->size, &WORD_GUARD, 4) != 0)
                return 0;
        }
        lastfree = isfree;
        prev = cur;
        cur = bh->next;
    }
    if (hdr(b, cur)->prev != prev)
        return 0;
    // The free list: ascending addresses, links agreeing, same count.
    int n = 0;
    uint32_t last = HEAD;
    for (uint32_t f = h->headnext; f != HEAD; f = links(b, f)->next) {
        if (links(b, f)->prev != last || (last != HEAD && f <= last) || !(hdr(b, f)->flags & MEM_FLAG_FREE))
            return 0;
        last = f;
        if (++n > freecount)
            return 0;
    }
    return n == freecount && h->headprev == last;
}

void MEM_copy(void *dst, const void *src, int n)
{
    if (n > 0)
        std::memcpy(dst, src, (size_t)n);
}

void MEM_move(void *dst, const void *src, int n)
{
    if (n > 0)
        std::memmove(dst, src, (size_t)n);
}

void MEM_clear(void *dst, int n) { MEM_set(dst, 0, n); }

void MEM_set(void *dst, uint32_t pattern, int n)
{
    unsigned char *d = (unsigned char *)dst;
    uint16_t p16 = (uint16_t)pattern;
    if (n >= 1 && ((uintptr_t)d & 1)) {
        *d++ = (unsigned char)pattern;
        n--;
    }
    if (n >= 2 && ((uintptr_t)d & 2)) {
        std::memcpy(d, &p16, 2);
        d += 2;
        n -= 2;
    }
    while (n >= 4) {
        std::memcpy(d, &pattern, 4);
        d += 4;
        n -= 4;
    }
    if (n >= 2) {
        std::memcpy(d, &p16, 2);
        d += 2;
        n -= 2;
    }
    if (n >= 1)
        *d = (unsigned char)pattern;
}

namespace {
struct Crc16Table {
    unsigned short v[256];
    constexpr Crc16Table() : v()
    {
        for (int i = 0; i < 256; i++) {
            unsigned c = (unsigned)i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
            v[i] = (unsigned short)c;
        }
    }
};
constexpr Crc16Table CRC16;
} // namespace

unsigned short MEM_crc16more(unsigned short crc, const void *data, int length)
{
    const unsigned char *s = (const unsigned char *)data;
    unsigned c = crc;
    for (int i = 0; i < length; i++)
        c = (c >> 8) ^ CRC16.v[(c ^ s[i]) & 0xFF];
    return (unsigned short)c;
}

unsigned short MEM_crc16(const void *data, int length) { return MEM_crc16more(0xFBEA, data, length); }

void *MEM_pagealloc(size_t *bytes) { return SYS_pagealloc(bytes); }

void MEM_pagefree(void *p, size_t bytes) { SYS_pagefree(p, bytes); }

size_t MEM_pagesize() { return SYS_pagesize(); }

uint64_t MEM_physical() { return SYS_physical(); }

uint64_t MEM_availphysical() { return SYS_availphysical(); }

uint32_t MEM_physicalkb32()
{
    uint64_t kb = SYS_physical() / 1024;
    return kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)kb;
}
