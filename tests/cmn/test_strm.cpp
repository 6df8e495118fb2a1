// Streaming reader: routing, channels, the ring, low water, waiting for
// room, stop and cancel, bad chunks, create limits.
#include "cmn/strm.h"

#include "cmn/bytes.h"
#include "cmn/filesys.h"
#include "pc/thread.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the four letters as a little-endian word, as they lie in a chunk header. The first letter
// is the low byte and the last one the high byte, which matters for the channel masks.
uint32_t tag4(const char *t) { return bytes::getLE32(reinterpret_cast<const uint8_t *>(t)); }

struct Chunk {
    uint32_t tag;
    int size; // with the header
};

// A chunk file: each chunk's payload repeats the low byte of its index.
std::string chunkFile(const std::vector<Chunk> &chunks)
{
    std::string out;
    for (size_t i = 0; i < chunks.size(); i++) {
        uint8_t header[8];
        bytes::putLE32(header, chunks[i].tag);
        bytes::putLE32(header + 4, (uint32_t)chunks[i].size);
        out.append(reinterpret_cast<char *>(header), 8);
        // The size field includes the 8 header bytes. The tests for bad chunks use sizes below 8,
        // and the clamp keeps those from turning into a huge unsigned length.
        out.append((size_t)std::max(chunks[i].size - 8, 0), (char)i);
    }
    return out;
}

// Memory for one stream, owned by the test. aligned_alloc wants a multiple of the alignment, so
// 100 bytes become 128, while the field keeps the size that was asked for.
struct Block {
    void *p;
    int bytes;
    explicit Block(int n) : p(std::aligned_alloc(64, (size_t)(n + 63) / 64 * 64)), bytes(n) {}
    ~Block() { std::free(p); }
};

// What a test remembers of a chunk once it has been released. An index of -1 means that no chunk
// was ready.
struct Seen {
    uint32_t tag;
    int size;
    int index; // payload byte
    bool operator==(const Seen &o) const { return tag == o.tag && size == o.size && index == o.index; }
};

// Takes the next chunk of one sub-stream, but hands it back through the main handle. With release
// false the chunk goes on occupying the ring.
Seen take(STRM_substream *h, STRM_substream *sub, bool release = true)
{
    auto *c = static_cast<uint8_t *>(STRM_nextchunk(sub));
    if (!c)
        return {0, 0, -1};
    // The values are copied out before the release, because the stream may then overwrite that
    // part of the ring.
    Seen s{bytes::getLE32(c), (int)bytes::getLE32(c + 4), c[8]};
    if (release)
        STRM_release(h, c);
    return s;
}

// Takes and releases every chunk of the sub-stream until the stream is done
// (bounded).
std::vector<Seen> drain(STRM_substream *h, STRM_substream *sub)
{
    std::vector<Seen> seen;
    // Counts empty polls in a row, not chunks. At 1 ms each it gives up after about 20 seconds
    // without data, and the caller's comparison then fails instead of hanging.
    for (int idle = 0; idle < 20000;) {
        Seen s = take(h, sub);
        if (s.index >= 0) {
            seen.push_back(s);
            idle = 0;
        } else if (STRM_finished(sub))
            break;
        else {
            THREAD_sleep(1);
            idle++;
        }
    }
    return seen;
}

// Polls once a millisecond, for about 20 seconds at the most, because the stream is filled in the
// background.
bool waitFor(bool (*done)(STRM_substream *), STRM_substream *h)
{
    for (int i = 0; i < 20000; i++) {
        if (done(h))
            return true;
        THREAD_sleep(1);
    }
    return false;
}
bool idle(STRM_substream *h) { return STRM_state(h) == STRM_IDLE; }
bool waiting(STRM_substream *h) { return STRM_state(h) == STRM_WAITING; }

// The list that drain should return if nothing is lost or reordered. The index is cut to a byte,
// as in the file's payload.
std::vector<Seen> expected(const std::vector<Chunk> &chunks)
{
    std::vector<Seen> out;
    for (size_t i = 0; i < chunks.size(); i++)
        out.push_back({chunks[i].tag, chunks[i].size, (int)(uint8_t)i});
    return out;
}

class Strm : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { ASSERT_EQ(FILESYS_init(0, 0, 0), 1); }
    void TearDown() override { FILESYS_shutdown(); }
    std::string file(const std::string &name, const std::vector<Chunk> &chunks)
    {
        dir.write(name, chunkFile(chunks));
        return dir / name;
    }
};

// A repeatable mix of chunks: the seed fixes the whole sequence. Two bits of the state choose the
// tag and higher bits the size, from 8 to 6007 bytes.
std::vector<Chunk> mixed(int count, int seed)
{
    std::vector<Chunk> chunks;
    const char *tags[] = {"VIDE", "AUDI", "SUBT", "PALE"};
    uint32_t x = (uint32_t)seed;
    for (int i = 0; i < count; i++) {
        x = x * 1103515245u + 12345u;
        chunks.push_back({tag4(tags[(x >> 8) % 4]), 8 + (int)((x >> 12) % 6000)});
    }
    return chunks;
}

} // namespace

TEST_F(Strm, CreateLimits)
{
    // 2 x 296 + 12 + 16 + 456 = 1076 bytes. The 456 are the 392 in front of the tables and 64 to
    // spare for aligning the ring.
    EXPECT_EQ(STRM_blocksize(2, 1, 1), 2 * 296 + 12 + 16 + 456);
    Block b(200000);
    // The arguments are the number of requests, channels and sub-streams. Refused are 1 and 257
    // requests, 0 and 17 channels, and 3 or 0 sub-streams on two channels.
    EXPECT_EQ(STRM_create(1, 1, 1, b.p, b.bytes), nullptr);
    EXPECT_EQ(STRM_create(257, 1, 1, b.p, b.bytes), nullptr);
    EXPECT_EQ(STRM_create(2, 0, 1, b.p, b.bytes), nullptr);
    EXPECT_EQ(STRM_create(2, 17, 1, b.p, b.bytes), nullptr);
    EXPECT_EQ(STRM_create(2, 2, 3, b.p, b.bytes), nullptr);
    EXPECT_EQ(STRM_create(2, 2, 0, b.p, b.bytes), nullptr);
    // The ring starts on a 64-byte boundary behind the tables: a block one
    // byte short of a 24,576-byte ring is refused.
    int front = STRM_blocksize(2, 1, 1);
    STRM_substream *h = STRM_create(2, 1, 1, b.p, front + 24576);
    ASSERT_NE(h, nullptr);
    // A new stream has nothing to hand out and gives null.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(STRM_nextchunk(h)), 0u);
    STRM_destroy(h);
    for (int bytes = front + 24000; bytes < front + 24700; bytes++) {
        STRM_substream *s = STRM_create(2, 1, 1, b.p, bytes);
        // Repeats the layout inside the block: add 64, then round down to a multiple of 64. From
        // an aligned start this is 1076 rounded down to 1024, so 25600 is the first size accepted,
        // well inside the range of the loop.
        uintptr_t ring = (reinterpret_cast<uintptr_t>(b.p) + 392 + 2 * 296 + 12 + 16 + 64) & ~(uintptr_t)63;
        int ringBytes = (int)(reinterpret_cast<uintptr_t>(b.p) + (uintptr_t)bytes - ring);
        EXPECT_EQ(s != nullptr, ringBytes >= 24576) << bytes;
        if (s) {
            // The usable ring may be rounded down, by less than 64 bytes.
            EXPECT_GE(STRM_ringsize(s), 24576 - 63);
            STRM_destroy(s);
        }
    }
    // Operations on a destroyed stream do nothing.
    EXPECT_EQ(STRM_queuememory(h, "x", 1, 0), 0);
    EXPECT_EQ(STRM_state(h), 0);
}

TEST_F(Strm, DefaultChannelsSendEverythingToSubStreamOneInOrder)
{
    // More data than the ring holds: the ring wraps many times.
    std::vector<Chunk> chunks = mixed(120, 7);
    std::string path = file("a.str", chunks);
    Block b(STRM_blocksize(4, 1, 1) + 30000);
    STRM_substream *h = STRM_create(4, 1, 1, b.p, b.bytes);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(STRM_queuefile(h, path.c_str(), 0, 0), 0);
    // Data is read while drain releases chunks. A chunk that was overwritten too early or handed
    // out of turn would change the list.
    EXPECT_EQ(drain(h, h), expected(chunks));
    EXPECT_EQ(STRM_buffered(h), 0);
    // The same file again reuses the open file; and memory requests.
    std::string image = chunkFile(chunks);
    EXPECT_NE(STRM_queuefile(h, path.c_str(), 0, 0), 0);
    // The image is read while the stream runs, so it has to stay alive until the drain below has
    // ended.
    EXPECT_NE(STRM_queuememory(h, image.data(), (int)image.size(), 0), 0);
    std::vector<Seen> twice = expected(chunks);
    twice.insert(twice.end(), twice.begin(), twice.end());
    EXPECT_EQ(drain(h, h), twice);
    STRM_destroy(h);
}

TEST_F(Strm, ChannelsRouteAndDrop)
{
    std::vector<Chunk> chunks = mixed(30, 3);
    std::string path = file("c.str", chunks);
    // 30 chunks of at most 6007 bytes come to 180210, so the whole file fits and the stream gets
    // to idle with nothing released.
    Block b(STRM_blocksize(2, 3, 2) + 400000);
    STRM_substream *h = STRM_create(2, 3, 2, b.p, b.bytes);
    ASSERT_NE(h, nullptr);
    STRM_substream *two = STRM_getsubstream(h, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(STRM_getsubstream(h, 3), nullptr);
    // Tags whose last letter is "O" or "I" (the high byte) are dropped,
    // "VIDE" goes to sub-stream 2, the rest to 1.
    STRM_setchannel(h, 1, 0xFF000000u, tag4("PALI") & 0xFF000000u, -1);
    STRM_setchannel(h, 2, 0xFFFFFFFFu, tag4("VIDE"), 2);
    STRM_setchannel(h, 3, 0xFF, 0, 2); // refused: the last channel catches all
    STRM_setchannel(h, 2, 0xFFFFFFFFu, tag4("SUBT"), 5); // refused: no such target
    ASSERT_NE(STRM_queuefile(h, path.c_str(), 0, 0), 0);
    // A mask of 0 would match every tag. Had this been accepted, VIDE chunks could have landed in
    // sub-stream 1 and the sums below would be wrong.
    STRM_setchannel(h, 2, 0, 0, 1); // refused while reading
    ASSERT_TRUE(waitFor(idle, h));
    int kept1 = 0, kept2 = 0;
    std::vector<Seen> want1, want2;
    for (size_t i = 0; i < chunks.size(); i++) {
        Seen s{chunks[i].tag, chunks[i].size, (int)i};
        if ((chunks[i].tag & 0xFF000000u) == (tag4("PALI") & 0xFF000000u))
            continue;
        if (chunks[i].tag == tag4("VIDE")) {
            kept2 += chunks[i].size;
            want2.push_back(s);
        } else {
            kept1 += chunks[i].size;
            want1.push_back(s);
        }
    }
    // Nothing has been taken yet, so each sub-stream still counts all of its own bytes, and
    // STRM_buffered gives the total of both.
    EXPECT_EQ(STRM_available(h), kept1);
    EXPECT_EQ(STRM_available(two), kept2);
    EXPECT_EQ(STRM_buffered(h), kept1 + kept2); // dropped bytes never count
    EXPECT_EQ(drain(h, two), want2);
    EXPECT_EQ(drain(h, h), want1);
    STRM_destroy(h);
}

TEST_F(Strm, HoldingEveryChunkMakesTheStreamWait)
{
    // 60000 bytes for a ring of about 40000: the file cannot fit, so the stream has to stop and
    // wait for room.
    std::vector<Chunk> chunks(60, Chunk{tag4("AUDI"), 1000});
    std::string path = file("w.str", chunks);
    Block b(STRM_blocksize(2, 1, 1) + 40000);
    STRM_substream *h = STRM_create(2, 1, 1, b.p, b.bytes);
    ASSERT_NE(STRM_queuefile(h, path.c_str(), 0, 0), 0);
    ASSERT_TRUE(waitFor(waiting, h));
    std::vector<void *> held;
    while (void *c = STRM_nextchunk(h))
        held.push_back(c);
    // Taking chunks frees no room. Only a release does, so the stream is still waiting.
    EXPECT_EQ(STRM_state(h), STRM_WAITING);
    // The bound is 40000 - 16384 - 200 = 23416 bytes, so at least 24 chunks must have been handed
    // out before the stream stopped.
    EXPECT_GE((int)held.size() * 1000, 40000 - 2 * 8192 - 200);
    // Releasing an unknown pointer or a chunk twice changes nothing.
    int before = STRM_buffered(h);
    // Four bytes into a chunk is not the start of one, so the call finds nothing to release.
    STRM_release(h, static_cast<uint8_t *>(held[0]) + 4);
    STRM_release(h, nullptr);
    EXPECT_EQ(STRM_buffered(h), before);
    std::vector<Seen> seen;
    for (void *c : held) {
        seen.push_back({bytes::getLE32(static_cast<uint8_t *>(c)), 1000, static_cast<uint8_t *>(c)[8]});
        STRM_release(h, c);
        // The second release must not free the room again, even though the stream may be reading
        // already.
        STRM_release(h, c);
    }
    // The releases let the reading go on. The held chunks followed by these have to give the file
    // in its order.
    std::vector<Seen> rest = drain(h, h);
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_EQ(seen, expected(chunks));
    STRM_destroy(h);
}

namespace {
// Carries the stream into raiseInside and the two byte counts back out.
struct LowWater {
    STRM_substream *h;
    int before = 0, after = 0;
};
// Runs inside FILESYS_atomic, and its result comes back through that call. 0 means that the chunks
// ran out before the stream began to read again.
int raiseInside(int, void *a)
{
    auto *t = static_cast<LowWater *>(a);
    // Release chunks until the stream reads again: its read is queued at the
    // normal priority and cannot run inside this section.
    while (STRM_state(t->h) == STRM_WAITING) {
        void *c = STRM_nextchunk(t->h);
        if (!c)
            return 0;
        STRM_release(t->h, c);
    }
    // Gives any read that could run the time to do so, so that the count taken next is a steady
    // one.
    THREAD_sleep(20);
    t->before = STRM_buffered(t->h);
    int held = t->before;
    // Below the mark: the pending read is raised to the urgent priority and
    // runs.
    STRM_setlowwater(t->h, 100000);
    // Still inside the section, the count can grow only through the raised read. If it never does,
    // the loop ends and the test fails on after not being greater than before.
    for (int i = 0; i < 20000 && STRM_buffered(t->h) == held; i++)
        THREAD_sleep(1);
    t->after = STRM_buffered(t->h);
    return 1;
}
} // namespace

TEST_F(Strm, LowWaterRaisesThePendingRead)
{
    // 100000 bytes against a ring of about 48000, so the stream is waiting with much of the file
    // still to be read.
    std::vector<Chunk> chunks(100, Chunk{tag4("AUDI"), 1000});
    std::string path = file("l.str", chunks);
    Block b(STRM_blocksize(2, 1, 1) + 48000);
    STRM_substream *h = STRM_create(2, 1, 1, b.p, b.bytes);
    ASSERT_NE(STRM_queuefile(h, path.c_str(), 0, 0), 0);
    ASSERT_TRUE(waitFor(waiting, h));
    LowWater t{h};
    ASSERT_EQ(FILESYS_atomic(raiseInside, FILESYS_pathdevice(path.c_str()), 100, &t), 1);
    EXPECT_GT(t.before, 20000);
    EXPECT_LT(t.before, 100000);
    EXPECT_GT(t.after, t.before);
    STRM_destroy(h);
}

TEST_F(Strm, StopThenQueueStartsOnA64ByteBoundary)
{
    // The sizes add up to 190, which is not a multiple of 64. A new request that simply carried on
    // behind them would not start on a boundary.
    std::vector<Chunk> chunks = {{tag4("AUDI"), 100}, {tag4("AUDI"), 77}, {tag4("AUDI"), 13}};
    std::string path = file("s.str", chunks);
    std::vector<Chunk> other = {{tag4("VIDE"), 50}, {tag4("VIDE"), 9}};
    std::string path2 = file("t.str", other);
    Block b(STRM_blocksize(2, 1, 1) + 30000);
    STRM_substream *h = STRM_create(2, 1, 1, b.p, b.bytes);
    ASSERT_NE(STRM_queuefile(h, path.c_str(), 0, 0), 0);
    ASSERT_TRUE(waitFor(idle, h));
    // This chunk is deliberately not released, so the stop happens while one is still held.
    Seen first = take(h, h, false);
    EXPECT_EQ(first.size, 100);
    STRM_stop(h);
    // Stopping also throws away the two chunks that had been read but not taken.
    EXPECT_EQ(STRM_available(h), 0);
    EXPECT_EQ(STRM_nextchunk(h), nullptr);
    // A stopped stream can be used again without being created anew.
    ASSERT_NE(STRM_queuefile(h, path2.c_str(), 0, 0), 0);
    ASSERT_TRUE(waitFor(idle, h));
    void *c = STRM_nextchunk(h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    EXPECT_EQ(bytes::getLE32(static_cast<uint8_t *>(c)), tag4("VIDE"));
    STRM_release(h, c);
    STRM_destroy(h);
}

TEST_F(Strm, CancelAndEndTags)
{
    std::vector<Chunk> chunks = {{tag4("AUDI"), 100}, {tag4("ENDS"), 20}, {tag4("AUDI"), 60}};
    std::string path = file("e.str", chunks);
    Block b(STRM_blocksize(3, 1, 1) + 30000);
    STRM_substream *h = STRM_create(3, 1, 1, b.p, b.bytes);
    // Read up to the end-tag chunk, then from an offset (the third chunk).
    ASSERT_NE(STRM_queuefile(h, path.c_str(), 0, tag4("ENDS")), 0);
    ASSERT_NE(STRM_queuefile(h, path.c_str(), 120, 0), 0);
    // The third request fills the table of three, so the next call returns 0. The handle is kept
    // to cancel it.
    int32_t dropped = STRM_queuefile(h, path.c_str(), 0, 0);
    ASSERT_NE(dropped, 0);
    EXPECT_EQ(STRM_queuefile(h, path.c_str(), 0, 0), 0); // table full
    // Without the cancel the file would be read a third time, and more than the three expected
    // chunks would arrive: two up to the end tag and one from offset 120.
    STRM_cancel(h, dropped);
    std::vector<Seen> seen = drain(h, h);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].size, 100);
    EXPECT_EQ(seen[1].tag, tag4("ENDS"));
    EXPECT_GE(seen[1].size, 20); // extended to a 64-byte boundary
    EXPECT_EQ(seen[2].size, 60);
    EXPECT_EQ(seen[2].index, 2); // read from offset 120
    // Memory image walked up to its end tag.
    std::string image = chunkFile(chunks);
    // No length is given here. The size of 0 leaves the end tag to mark where the image stops, and
    // that chunk is still delivered, which makes two.
    ASSERT_NE(STRM_queuememory(h, image.data(), 0, tag4("ENDS")), 0);
    seen = drain(h, h);
    ASSERT_EQ(seen.size(), 2u);
    STRM_destroy(h);
}

TEST_F(Strm, BadChunksAndMissingFilesEndTheirRequest)
{
    std::vector<Chunk> good = {{tag4("AUDI"), 40}, {tag4("AUDI"), 50}};
    std::string ok = file("ok.str", good);
    // A size below 8, a size with high bits, a chunk larger than the ring.
    std::vector<std::string> bad = {file("b1.str", {{tag4("AUDI"), 30}, {tag4("AUDI"), 3}, {tag4("AUDI"), 30}}),
                                    file("b2.str", {{tag4("AUDI"), 30}, {tag4("AUDI"), 0}}),
                                    file("b3.str", {{tag4("AUDI"), 30}, {tag4("AUDI"), 0x01000010}}),
                                    file("b4.str", {{tag4("AUDI"), 30}, {tag4("AUDI"), 29000}}),
                                    dir / "missing.str"};
    Block b(STRM_blocksize(2, 1, 1) + 30000);
    STRM_substream *h = STRM_create(2, 1, 1, b.p, b.bytes);
    // One stream serves all the cases, so it must recover from every bad request before the next
    // pair is queued.
    for (const std::string &name : bad) {
        ASSERT_NE(STRM_queuefile(h, name.c_str(), 0, 0), 0);
        // Queued right behind the bad request, to show that only the bad one ends early and the
        // next is read in full.
        ASSERT_NE(STRM_queuefile(h, ok.c_str(), 0, 0), 0);
        std::vector<Seen> seen = drain(h, h);
        ASSERT_TRUE(STRM_finished(h)) << name;
        // The missing file delivers nothing, which leaves the two good chunks. The damaged files
        // may add the one chunk that comes before the bad size.
        ASSERT_GE(seen.size(), 2u) << name;
        EXPECT_EQ(seen[seen.size() - 2].size, 40) << name;
        EXPECT_EQ(seen.back().size, 50) << name;
        // More than three would mean that reading went on past a bad chunk, such as to the last
        // one in b1.str.
        EXPECT_LE(seen.size(), 3u) << name;
    }
    STRM_destroy(h);
}
