// Memory manager: heap layout, placement, splitting, merging, resizing,
// the memory operations and the CRC.
#include "cmn/abort.h"
#include "cmn/mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, while Clang answers through __has_feature.
#define TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested #if is needed because a compiler without __has_feature could not parse the call
// inside the same condition that tests for it.
#define TEST_ASAN 1
#endif
#endif

namespace {

#ifdef TEST_ASAN
#define TEST_NOSAN __attribute__((no_sanitize("address")))
#else
#define TEST_NOSAN
#endif

// Compares bytes the allocator keeps poisoned for everybody else.
TEST_NOSAN bool bytesare(const void *p, const char *want, int n)
{
    // volatile keeps the compiler from turning the loop into a memcmp call. AddressSanitizer
    // intercepts memcmp and would report the poisoned bytes even though this function is not
    // instrumented.
    const volatile char *s = (const volatile char *)p;
    for (int i = 0; i < n; i++)
        if (s[i] != want[i])
            return false;
    return true;
}

// A heap over a 64-byte-aligned block of the test's own.
struct TestHeap {
    // The constructor fills this with the number of a free slot. Calls that take flags get it
    // OR-ed with them in one int.
    int slot = -1;
    char *mem = nullptr;
    int bytes = 0;
    // What MEM_initheap returned. In a fresh heap it equals the span of the single free block,
    // header included, so tests compute exact-fit requests from it.
    int span = 0;
    int align = 0, extra = 0;

    TestHeap(int bytes_, int align_, int align2, int extra_, int guard, int tags, int lock = 0)
        : bytes(bytes_), align(align_), extra(extra_)
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so heap sizes in these
        // tests are multiples of 64.
        mem = (char *)std::aligned_alloc(64, (size_t)bytes);
        slot = MEM_freeheapslot();
        span = MEM_initheap(slot, "TEST", mem, bytes, align_, align2, extra_, guard, tags, lock);
    }
    // The heap goes before its memory, so the slot never describes a block that has been returned
    // to the C library. A test may kill the heap itself first: a second MEM_killheap just returns
    // 0.
    ~TestHeap()
    {
        MEM_killheap(slot);
        std::free(mem);
    }
    // A copy would kill the same slot and free the same memory a second time.
    TestHeap(const TestHeap &) = delete;
    TestHeap &operator=(const TestHeap &) = delete;

    // The sentinel starts 48 bytes below the end, less the heap's extra bytes. For 4096 bytes and
    // extra 0 that is offset 4048; for 8192 and extra 16 it is 8128.
    char *highsentinel() const { return mem + bytes - extra - 48; }
    int freecount() const { return MEM_freeblocks(slot, nullptr, 0); }
    void *alloc(const char *tag, int size, int flags = 0) { return MEM_alloc(tag, size, slot | flags); }
};

// Works because the header ends exactly where the data begins, whatever alignment the data was
// given.
char *header(void *p) { return (char *)p - MEM_HEADERSIZE; }

TEST(MemCrc, KnownValues)
{
    EXPECT_EQ(MEM_crc16("abc", 3), 0x535A);
    // Empty input yields a nonzero value, so a CRC of 0 must not be taken to mean "no data".
    EXPECT_EQ(MEM_crc16("", 0), 0xFBEA);
    const char *text = "The quick brown fox";
    unsigned short whole = MEM_crc16(text, (int)std::strlen(text));
    // A finished CRC serves as the start value for the next piece: 4 bytes and then the other 15
    // must equal one pass over all 19.
    EXPECT_EQ(MEM_crc16more(MEM_crc16(text, 4), text + 4, (int)std::strlen(text) - 4), whole);
}

TEST(MemHeap, FreshHeapHasOneFreeBlockBetweenTheSentinels)
{
    TestHeap h(4096, 16, 64, 0, 0, 0);
    ASSERT_GT(h.span, 0);
    int spans[4];
    ASSERT_EQ(MEM_freeblocks(h.slot, spans, 4), 1);
    EXPECT_EQ(spans[0], h.span);
    // The free block's data is on the second alignment; it reaches the HIGH sentinel.
    uintptr_t F = ((uintptr_t)h.mem + 0 + 131 + 64) / 64 * 64;
    // With mem on a 64-byte boundary, mem + 195 rounds down to mem + 192, so the header sits at
    // offset 176. The sentinel is at 4048, which makes the expected span 4048 - 176 = 3872.
    EXPECT_EQ((char *)F - 16 + h.span, h.highsentinel());
    EXPECT_TRUE(bytesare(h.mem, "SB", 2));
    EXPECT_TRUE(bytesare(h.highsentinel(), "SB", 2));
    EXPECT_EQ(MEM_checkheap(h.slot), 1);
}

TEST(MemHeap, ZeroByteRequestsGetDistinctBlocks)
{
    TestHeap h(4096, 16, 16, 0, 0, 0);
    void *a = h.alloc("a", 0), *b = h.alloc("b", 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // A block has a 16-byte header and room for at least 8 data bytes, which is what keeps two
    // empty blocks at different addresses. MEM_size still reports the 0 that was asked for.
    EXPECT_GE(MEM_blockspan(a), 16 + 8);
    EXPECT_EQ(MEM_size(a), 0);
    EXPECT_EQ(MEM_alloc("neg", -1, h.slot), nullptr);
    EXPECT_EQ(MEM_alloc("none", 16, 2), nullptr); // slot 2 never holds a heap
}

// The whole free span of a fresh heap fits only when span >= T + a - 1 + 16.
TEST(MemHeap, WholeSpanFitsExactlyAndOneByteMoreFails)
{
    for (int tags : {0, 1}) {
        TestHeap h(8192, 32, 32, 16, 0, tags);
        int t = 16 + (tags ? 4 : 0); // extra + "tag" and its NUL
        // Besides the 16-byte header the fit test charges 31 bytes of alignment slack, although
        // this block's data is already on a 32-byte boundary. With tags t is 20 and the largest
        // request is span - 67; without tags it is span - 63.
        int size = h.span - 16 - 31 - t;
        int before = MEM_totalfree(h.slot);
        EXPECT_EQ(h.alloc("tag", size + 1), nullptr);
        // A refused request must leave the free list as it was.
        EXPECT_EQ(MEM_totalfree(h.slot), before);
        void *p = h.alloc("tag", size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(h.freecount(), 0);
        EXPECT_EQ(MEM_checkheap(h.slot), 1);
    }
}

// A rest of default alignment + 47 bytes stays in the block; one byte more
// is split off as a free block.
TEST(MemHeap, SplitThreshold)
{
    for (int align : {16, 32, 64}) {
        for (int rest : {align + 47, align + 48}) {
            TestHeap h(8192, align, align, 0, 0, 0);
            // Solves the fit formula for the size that leaves exactly rest bytes over. For align
            // 16 and rest 63 this is span - 63 - 16 - 15 = span - 94.
            int size = h.span - rest - 16 - (align - 1);
            void *p = h.alloc(nullptr, size);
            ASSERT_NE(p, nullptr);
            // At align 16, a rest of 63 stays inside the allocated block and the free list is
            // empty, while 64 becomes a free block of its own.
            EXPECT_EQ(h.freecount(), rest == align + 47 ? 0 : 1) << "align " << align << " rest " << rest;
            EXPECT_EQ(MEM_checkheap(h.slot), 1);
            MEM_free(p);
            EXPECT_EQ(h.freecount(), 1);
            // Whether or not a rest was split off, the release must restore the full original
            // span; a missed merge would show as a smaller largest block.
            EXPECT_EQ(MEM_largestfree(h.slot), h.span);
        }
    }
}

TEST(MemHeap, HighEndBlocksDescendDirectlyBelowTheHighSentinel)
{
    TestHeap h(16384, 16, 64, 0, 0, 0);
    // Tracks the lowest address taken at the high end. It starts at the sentinel and moves down to
    // each new header.
    char *limit = h.highsentinel();
    void *low = h.alloc(nullptr, 40);
    for (int i = 0; i < 5; i++) {
        void *p = h.alloc(nullptr, 100 + i * 8, MEM_FLAG_HIGH);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u);
        // The span must reach the previous limit without a gap, so bytes lost to rounding the data
        // down to its alignment belong to the block itself. Otherwise they would be lost to the
        // heap.
        EXPECT_EQ(header(p) + MEM_blockspan(p), limit) << "block " << i;
        EXPECT_LE((char *)p + MEM_size(p), limit);
        EXPECT_LT((char *)p, limit);
        limit = header(p);
    }
    EXPECT_LT((char *)low, limit);
    EXPECT_EQ(MEM_checkheap(h.slot), 1);
}

TEST(MemHeap, AlignmentWithOffset)
{
    TestHeap h(65536, 16, 64, 0, 0, 0);
    for (int flags : {0, (int)MEM_FLAG_HIGH}) {
        for (int i = 0; i < 8; i++) {
            void *p = MEM_allocaligned("al", 10 + i * 13, 64, 16, h.slot | flags);
            ASSERT_NE(p, nullptr);
            // The alignment applies to p + 16, not to p: with alignment 64 and offset 16, p itself
            // lies 48 bytes past a 64-byte boundary.
            EXPECT_EQ(((uintptr_t)p + 16) % 64, 0u);
        }
    }
    // Selects the heap's second alignment, 64 here, in place of the default 16.
    void *q = MEM_alloc(nullptr, 8, h.slot | MEM_FLAG_ALIGN2);
    EXPECT_EQ((uintptr_t)q % 64, 0u);
    EXPECT_EQ(MEM_checkheap(h.slot), 1);
}

TEST(MemHeap, FreeingThreeNeighboursInAnyOrderMergesThem)
{
    int order[3] = {0, 1, 2};
    do {
        TestHeap h(8192, 16, 16, 0, 0, 0);
        void *blk[3];
        for (int i = 0; i < 3; i++)
            blk[i] = h.alloc(nullptr, 100 + 40 * i);
        // Keeps the three blocks apart from the large free rest. Without it they would merge with
        // that rest too, and their total could not be checked.
        void *barrier = h.alloc(nullptr, 16);
        int total = MEM_blockspan(blk[0]) + MEM_blockspan(blk[1]) + MEM_blockspan(blk[2]);
        // The spans tile the memory, so the three together end exactly at the barrier's header.
        EXPECT_EQ(header(blk[0]) + total, header(barrier));
        for (int i : order)
            MEM_free(blk[order[i]]);
        int spans[4];
        // The merged block and the rest behind the barrier. The merged one is at the lower address
        // and is listed first.
        ASSERT_EQ(MEM_freeblocks(h.slot, spans, 4), 2);
        EXPECT_EQ(spans[0], total);
        EXPECT_EQ(MEM_checkheap(h.slot), 1);
    } while (std::next_permutation(order, order + 3));
}

TEST(MemHeap, FirstFitLargestAndHighPickTheirHoles)
{
    // Three holes of different size are prepared, kept apart by 16-byte blocks that stay allocated
    // so that the holes cannot merge.
    TestHeap h(16384, 16, 16, 0, 0, 0);
    void *A = h.alloc(nullptr, 200);
    h.alloc(nullptr, 16);
    void *B = h.alloc(nullptr, 2000);
    h.alloc(nullptr, 16);
    void *C = h.alloc(nullptr, 600);
    h.alloc(nullptr, 16);
    int rest = MEM_largestfree(h.slot);
    // The 16 is the header and the 15 the alignment slack. Using up the tail leaves A, B and C as
    // the only places the later requests can go.
    ASSERT_NE(h.alloc(nullptr, rest - 16 - 15), nullptr); // takes the rest exactly
    ASSERT_EQ(h.freecount(), 0);
    char *a = header(A), *b = header(B), *c = header(C);
    int sc = MEM_blockspan(C);
    MEM_free(A);
    MEM_free(B);
    MEM_free(C);

    // Without flags the lowest hole that fits is used, though the other two are larger.
    void *first = h.alloc(nullptr, 50);
    EXPECT_EQ(header(first), a);
    void *largest = h.alloc(nullptr, 50, MEM_FLAG_LARGEST);
    EXPECT_EQ(header(largest), b);
    void *high = h.alloc(nullptr, 50, MEM_FLAG_HIGH);
    // The high request is cut from the upper end of the last hole, so its span ends where C's span
    // ended, not at C's header.
    EXPECT_EQ(header(high) + MEM_blockspan(high), c + sc);
    EXPECT_EQ(MEM_checkheap(h.slot), 1);
}

TEST(MemHeap, ResizeGrowsIntoTheFreeNeighbourAndShrinksBack)
{
    // Extra bytes, guard and tags are all on, so a resize has to keep the trailing data right as
    // well as the size.
    TestHeap h(8192, 16, 16, 16, 1, 1);
    void *a = h.alloc("alpha", 64);
    void *b = h.alloc("beta", 500);
    void *c = h.alloc("gamma", 32);
    std::memset(a, 0x5A, 64);
    MEM_free(b);
    // -1: as large as the room up to the next allocated block.
    EXPECT_EQ(MEM_resize(a, -1), a);
    int t = 16 + 6; // extra + "alpha" and its NUL
    // The extra bytes and the tag lie between the data and c's header, so the data can grow to
    // that distance less 22 bytes.
    EXPECT_EQ(MEM_size(a), (int)(header(c) - (char *)a) - t);
    EXPECT_STREQ(MEM_name(a), "alpha");
    // The hole left by b is used up completely, with no sliver remaining in front of c.
    EXPECT_EQ(h.freecount(), 1); // only the rest behind c
    EXPECT_EQ(((unsigned char *)a)[63], 0x5A);
    EXPECT_EQ(MEM_checkheap(h.slot), 1);
    // Shrinking gives the surplus back as a free block in front of c.
    EXPECT_EQ(MEM_resize(a, 40), a);
    EXPECT_EQ(MEM_size(a), 40);
    EXPECT_STREQ(MEM_name(a), "alpha");
    EXPECT_EQ(h.freecount(), 2);
    EXPECT_EQ(MEM_checkheap(h.slot), 1);
    // Sizes 0..7 keep room for 8.
    EXPECT_EQ(MEM_resize(a, 3), a);
    EXPECT_EQ(MEM_size(a), 3);
    EXPECT_EQ(MEM_checkheap(h.slot), 1);
}

TEST(MemHeap, PointersOutsideEveryHeapAreLeftAlone)
{
    int local = 0;
    // An address that lies in no heap, and null, both return 1 and change nothing.
    EXPECT_EQ(MEM_free(&local), 1);
    EXPECT_EQ(MEM_free(nullptr), 1);
    void *p;
    {
        TestHeap h(4096, 16, 16, 0, 0, 0);
        p = h.alloc(nullptr, 10);
        // The memory itself is still allocated here, since the destructor frees it at the end of
        // the scope; just the slot has stopped describing it.
        EXPECT_EQ(MEM_killheap(h.slot), 1);
        EXPECT_EQ(MEM_killheap(h.slot), 0);
        EXPECT_EQ(MEM_free(p), 1); // its heap is gone: nothing is read
    }
}

// A heap made over a block of another heap (the database heap lives in a
// block of the RAM heap): its blocks belong to the inner heap.
TEST(MemHeap, BlocksOfANestedHeapBelongToIt)
{
    TestHeap outer(1 << 16, 16, 16, 0, 0, 1);
    void *block = outer.alloc("inner", 1 << 14);
    ASSERT_NE(block, nullptr);
    // Asked for after outer has its slot, so the two heaps get different ones.
    const int slot = MEM_freeheapslot();
    ASSERT_GT(MEM_initheap(slot, "INNER", block, 1 << 14, 32, 32, 16, 0, 1, 0), 0);
    void *a = MEM_alloc("a", 100, slot);
    void *b = MEM_alloc("b", 200, slot | MEM_FLAG_HIGH);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int before = MEM_totalfree(slot);
    // Only an address is passed, and it lies within both heaps. The larger free total of the inner
    // slot proves that the inner heap took the block back.
    EXPECT_EQ(MEM_free(a), 1);
    EXPECT_EQ(MEM_free(b), 1);
    EXPECT_GT(MEM_totalfree(slot), before);
    EXPECT_EQ(MEM_checkheap(slot), 1);
    // The inner heap has to go before its block returns to the outer one, which may then hand
    // those bytes out again.
    EXPECT_EQ(MEM_killheap(slot), 1);
    EXPECT_EQ(MEM_free(block), 1);
    EXPECT_EQ(MEM_checkheap(outer.slot), 1);
}

TEST(MemHeap, TagsAndGuards)
{
    TestHeap h(8192, 16, 16, 16, 1, 1);
    void *named = h.alloc("Cam:mem", 30);
    void *anon = h.alloc(nullptr, 30);
    EXPECT_STREQ(MEM_name(named), "Cam:mem");
    // A null tag reads back as null, even in a heap that keeps tags.
    EXPECT_EQ(MEM_name(anon), nullptr);
    // The guard follows the last requested byte directly. At offset 30 it is not aligned, so it
    // must be read byte by byte.
    EXPECT_TRUE(bytesare((char *)named + 30, "BEND", 4));
    TestHeap plain(4096, 16, 16, 0, 0, 0);
    EXPECT_EQ(MEM_name(plain.alloc("x", 8)), nullptr); // the heap keeps no tags
}

// Random allocations, releases and resizes against the heap checker, with
// every block's contents verified.
TEST(MemHeap, RandomOperationsKeepTheHeapSound)
{
    for (int tags : {0, 1}) {
        TestHeap h(1 << 18, 16, 64, tags ? 16 : 0, tags, tags);
        // Fixed seeds, 1234 and 1235, let a failing step be reached again.
        std::mt19937 rng(1234 + tags);
        struct Live {
            unsigned char *p;
            int size;
            unsigned char fill;
        };
        std::vector<Live> live;
        for (int step = 0; step < 3000; step++) {
            // Values 0 to 4 allocate, 5 to 7 free and 8 to 9 resize, so the heap tends to fill up
            // and refusals are exercised too.
            int op = (int)(rng() % 10);
            if (op < 5 || live.empty()) {
                int size = (int)(rng() % 3000);
                int flags = (rng() % 3 == 0 ? MEM_FLAG_HIGH : 0) | (rng() % 5 == 0 ? MEM_FLAG_LARGEST : 0);
                unsigned char *p;
                // A quarter of the requests ask for alignment 32, 64 or 128 at offset 16, mixing
                // padded blocks with plain ones.
                if (rng() % 4 == 0)
                    p = (unsigned char *)MEM_allocaligned("rnd", size, 32 << (rng() % 3), 16, h.slot | flags);
                else
                    p = (unsigned char *)h.alloc("rnd", size, flags);
                // A full heap is an expected outcome here, not a failure.
                if (!p)
                    continue;
                unsigned char fill = (unsigned char)rng();
                std::memset(p, fill, (size_t)size);
                live.push_back({p, size, fill});
            } else {
                size_t i = rng() % live.size();
                Live &l = live[i];
                // Checked before the block is freed or resized: if two blocks overlapped, the fill
                // of one would have damaged the other.
                for (int k = 0; k < l.size; k++)
                    ASSERT_EQ(l.p[k], l.fill) << "step " << step;
                if (op < 8) {
                    // l refers into the vector, so the pointer has to be used before erase moves
                    // another element into its place.
                    MEM_free(l.p);
                    live.erase(live.begin() + (long)i);
                } else {
                    int size = (int)(rng() % 4000);
                    // The block stays at its address, and the size it got is read back with
                    // MEM_size rather than assumed. Growing from 100 to 300 bytes keeps 100 and
                    // fills 200; shrinking from 300 to 100 keeps 100 and fills none.
                    MEM_resize(l.p, size);
                    int kept = std::min(size, l.size);
                    l.size = MEM_size(l.p);
                    std::memset(l.p + kept, l.fill, (size_t)(l.size - kept));
                }
            }
            ASSERT_EQ(MEM_checkheap(h.slot), 1) << "step " << step;
        }
        for (Live &l : live)
            MEM_free(l.p);
        // With every block returned, a single free block of the original span shows that nothing
        // leaked and that each merge took place.
        EXPECT_EQ(h.freecount(), 1);
        EXPECT_EQ(MEM_largestfree(h.slot), h.span);
    }
}

// Heap 0 needs no set-up, and its lock makes it safe from many threads.
TEST(MemRam, WorksWithoutInitAndFromManyThreads)
{
    void *p = MEM_alloc("early", 100, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(MEM_init(32 * 1024 * 1024), 0); // keeps the heap made on first use
    MEM_free(p);
    void *q = MEM_malloc(10);
    ASSERT_NE(q, nullptr);
    MEM_mfree(q);

    // Workers just count problems, and the main thread asserts on the total after joining them.
    // The counter is atomic because all four may raise it at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t, &failures] {
            std::mt19937 rng(t);
            std::vector<std::pair<unsigned char *, int>> mine;
            for (int i = 0; i < 4000; i++) {
                if (mine.size() < 50 && rng() % 2) {
                    int size = (int)(rng() % 500);
                    auto *b = (unsigned char *)MEM_alloc("thr", size, (rng() % 2) ? MEM_FLAG_HIGH : 0);
                    if (!b) {
                        failures++;
                        continue;
                    }
                    // The thread's own number is the fill, so a block handed to two threads shows
                    // up as foreign bytes when it is checked below.
                    std::memset(b, t, (size_t)size);
                    mine.push_back({b, size});
                } else if (!mine.empty()) {
                    // The newest block goes first, and the limit of 50 per thread makes allocation
                    // and release alternate.
                    auto [b, size] = mine.back();
                    mine.pop_back();
                    for (int k = 0; k < size; k++)
                        if (b[k] != t)
                            failures++;
                    MEM_free(b);
                }
            }
            for (auto [b, size] : mine)
                MEM_free(b);
        });
    // The heap is checked after the joins, when no worker can still be changing it.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MEM_checkheap(0), 1);
    EXPECT_EQ(MEM_checkheap(1), 1); // the alias
}

TEST(MemOps, MoveSetAndClear)
{
    unsigned char buf[32];
    for (int i = 0; i < 32; i++)
        buf[i] = (unsigned char)i;
    // A forward copy would overwrite each source byte before reading it and spread the 0 over the
    // whole range. Byte 17 shows that the move stops after 16.
    MEM_move(buf + 1, buf, 16); // destination 1 above: backwards
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[16], 15);
    EXPECT_EQ(buf[17], 17);
    for (int i = 0; i < 32; i++)
        buf[i] = (unsigned char)i;
    // The mirrored case: copying backwards would spread the 16 downwards.
    MEM_move(buf, buf + 1, 16); // destination 1 below: forwards
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[15], 16);
    EXPECT_EQ(buf[16], 16);

    // The alignment makes area + 1 reliably odd, which the unaligned case below depends on.
    alignas(4) unsigned char area[20];
    std::memset(area, 0xEE, sizeof area);
    MEM_set(area, 0x11223344u, 16);
    for (int i = 0; i < 4; i++) {
        uint32_t v;
        std::memcpy(&v, area + 4 * i, 4);
        EXPECT_EQ(v, 0x11223344u);
    }
    EXPECT_EQ(area[16], 0xEE);
    // Unaligned ends get the low 8 or 16 bits of the pattern.
    std::memset(area, 0xEE, sizeof area);
    MEM_set(area + 1, 0x11223344u, 10);
    // Ten bytes from an odd address are written as 1 + 2 + 4 + 2 + 1: 44, then 44 33, then the
    // full word, then 44 33, then 44. The order within each piece is little-endian, and the EE at
    // both ends must survive.
    const unsigned char want[12] = {0xEE, 0x44, 0x44, 0x33, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x44, 0xEE};
    EXPECT_EQ(std::memcmp(area, want, 12), 0);
    MEM_clear(area, 20);
    EXPECT_EQ(area[19], 0);
}

TEST(MemOs, PagesAndPhysicalMemory)
{
    size_t bytes = 1000;
    void *p = MEM_pagealloc(&bytes);
    ASSERT_NE(p, nullptr);
    // The count is passed by address and comes back rounded up, here from 1000 to one page. The
    // rounded value is the one given to MEM_pagefree.
    EXPECT_EQ(bytes, MEM_pagesize());
    std::memset(p, 1, bytes);
    MEM_pagefree(p, bytes);
    uint64_t phys = MEM_physical();
    EXPECT_GT(phys, 0u);
    EXPECT_LE(MEM_availphysical(), phys);
    uint64_t kb = phys / 1024;
    // The 32-bit count saturates instead of wrapping: 16 GiB gives 16777216, while 4 TiB or more
    // gives 0xFFFFFFFF.
    EXPECT_EQ(MEM_physicalkb32(), kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)kb);
}

TEST(MemDeath, FreeingABlockTwiceGoesToTheAbortPath)
{
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork, which matters once other tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child inherits this setting; SDL's dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Unlike a pointer outside every heap, a stale pointer into a live heap ends the program. Both
    // the exit code and the message on stderr have to match.
    EXPECT_EXIT(
        {
            TestHeap h(4096, 16, 16, 0, 0, 0);
            void *p = h.alloc(nullptr, 10);
            MEM_free(p);
            MEM_free(p);
        },
        testing::ExitedWithCode(ABORT_EXITCODE), "MEM_free - BLOCK .* IS NOT AN ALLOCATED BLOCK");
}

#ifdef TEST_ASAN
// With AddressSanitizer, writing past a heap block is reported as for malloc.
TEST(MemDeath, OverrunIsReportedUnderAddressSanitizer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Offset 24 is the first byte past the request. volatile keeps the store from being optimised
    // away, and the report says use-after-poison because the heap marks its own memory by
    // poisoning.
    EXPECT_DEATH(
        {
            TestHeap h(4096, 16, 16, 0, 0, 0);
            volatile char *p = (volatile char *)h.alloc(nullptr, 24);
            p[24] = 1;
        },
        "use-after-poison");
}
#endif

} // namespace
