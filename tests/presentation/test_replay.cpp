// The replay buffer: block layout, frame coding, recording into the ring,
// playback in both directions, cut marks, highlight copies.
#include "presentation/replay.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "shell/event.h"
#include "tests/presentation/replayscript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Number of the next state to be captured. After any recording the newest state is g_k - 1, even
// when older states have left the ring.
int g_k = 0;
int g_cuts = 0;

void scripted(int k, uint8_t *s) { replayscript::state(k, s); }

// The counter moves on with each capture, so state numbers show exactly which captures were
// stored.
void scriptedSource(uint8_t *s)
{
    scripted(g_k++, s);
}

void countCut(int, const void *)
{
    g_cuts++;
}

// Runs the buffer on scripted snapshots. Any state can be computed again from its number alone, so
// playback is compared byte for byte without keeping a second recording.
class Replay : public ::testing::Test {
protected:
    void SetUp() override
    {
        MEM_init(8 << 20);
        // The reset comes before the subscription, which it would otherwise remove. The memory
        // pool is set up before the replay block is allocated.
        EVENT_reset();
        EVENT_subscribe(EVENT_REPLAY_CUT, 0, countCut);
        g_k = 0;
        g_cuts = 0;
        REPLAY_setCaptureSource(scriptedSource);
        ASSERT_EQ(REPLAY_alloc(REPLAY_MATCH_BYTES, 0), 1);
    }
    void TearDown() override
    {
        REPLAY_release();
        REPLAY_setCaptureSource(nullptr);
        EVENT_reset();
    }
    static void record(int n)
    {
        for (int i = 0; i < n; i++)
            REPLAY_record();
    }
    // The recorded state k as the capture left it, in the coded words.
    static std::vector<uint8_t> expected(int k)
    {
        std::vector<uint8_t> s(REPLAY_SNAPSHOT_BYTES, 0);
        scripted(k, s.data());
        return s;
    }
    // "length" is the number of states captured so far and not necessarily what the buffer holds;
    // it serves only to find the newest state, length - 1.
    static void expectState(int k, int length)
    {
        auto want = expected(k);
        const uint8_t *cur = REPLAY_getCurrentSnapshot();
        // The last two words keep the newest snapshot's values.
        auto newest = expected(length - 1);
        // The coded words are 16 bits wide, hence the factor 2. The 4 bytes after them are the two
        // uncoded words, which stepping through frames can't restore.
        std::memcpy(want.data() + 2 * REPLAY_CODED_WORDS, newest.data() + 2 * REPLAY_CODED_WORDS, 4);
        ASSERT_EQ(0, std::memcmp(cur, want.data(), REPLAY_SNAPSHOT_BYTES)) << "state " << k;
    }
};

TEST_F(Replay, BlockLayoutOfTheMatchSize)
{
    int entries, ring;
    REPLAY_getLayout(&entries, &ring);
    EXPECT_EQ(entries, 1738);
    EXPECT_EQ(ring, 375176);
    EXPECT_EQ(REPLAY_getLength(), 0);
    EXPECT_EQ(REPLAY_alloc(1000, 0), 0) << "too small a block is refused";
}

TEST_F(Replay, DeltaWidths)
{
    std::vector<uint8_t> a(REPLAY_SNAPSHOT_BYTES, 0), b(REPLAY_SNAPSHOT_BYTES, 0);
    std::vector<uint8_t> frame(REPLAY_FRAME_MAX);
    struct Case {
        int delta, bytes;
    } cases[] = {{0, 0}, {-128, 1}, {127, 1}, {-129, 2}, {128, 2}, {32767, 2}, {-32768, 2}};
    for (const Case &c : cases) {
        bytes::putLE16(b.data() + 10, 1000);
        // The sum may leave the signed range: 1000 - 32768 is stored as 33768. The difference is
        // taken modulo 65536, so it still comes back as -32768.
        bytes::putLE16(a.data() + 10, (uint16_t)(1000 + c.delta));
        // A zero difference costs no byte, one within -128..127 costs one and anything wider costs
        // two.
        EXPECT_EQ(REPLAY_encodeFrame(a.data(), b.data(), frame.data()), REPLAY_FRAME_HEAD + c.bytes) << c.delta;
        EXPECT_EQ(bytes::getBE16(frame.data()), REPLAY_FRAME_HEAD + c.bytes);
        std::vector<uint8_t> back = a;
        // A frame holds the differences from the older state b to the newer a. Direction -1 takes
        // them off a to get b, and 1 adds them again.
        REPLAY_applyFrame(back.data(), frame.data(), -1);
        EXPECT_EQ(back, b) << c.delta;
        REPLAY_applyFrame(back.data(), frame.data(), 1);
        EXPECT_EQ(back, a) << c.delta;
    }
    // The halves of a 32-bit field are coded apart, without carry; the last
    // two words are never coded.
    std::fill(a.begin(), a.end(), 0);
    std::fill(b.begin(), b.end(), 0);
    bytes::putLE32(b.data() + 20, 0x0000FFFF);
    bytes::putLE32(a.data() + 20, 0x00010000);
    bytes::putLE32(a.data() + 1744, 0x12345678);
    // The low half goes from 0xFFFF to 0, a difference of 1 modulo 65536, and the high half from 0
    // to 1: one byte each. The change at offset 1744 lies in the uncoded words and adds nothing.
    EXPECT_EQ(REPLAY_encodeFrame(a.data(), b.data(), frame.data()), REPLAY_FRAME_HEAD + 2);
}

TEST_F(Replay, FirstCaptureIsOnlyABase)
{
    // One capture has nothing to differ from, so no frame exists yet. Steps are 16.16 fixed point,
    // 0x10000 being one frame, and both directions report the end at once.
    record(1);
    EXPECT_EQ(REPLAY_getLength(), 1);
    EXPECT_EQ(REPLAY_start(nullptr, -1), 1);
    EXPECT_EQ(REPLAY_stepBackward(0x10000), 1);
    EXPECT_EQ(REPLAY_stepForward(0x10000), 1);
    EXPECT_EQ(REPLAY_start(nullptr, -1), 0) << "already playing";
    REPLAY_stop(-1);
    EXPECT_EQ(REPLAY_isPlaying(), 0);
}

TEST_F(Replay, StepsBackAndForwardRebuildEveryState)
{
    record(500);
    const int length = REPLAY_getLength();
    ASSERT_EQ(length, 500);
    ASSERT_EQ(REPLAY_start(nullptr, -1), 500);
    expectState(499, length);
    // One frame at a time to the start.
    for (int k = 498; k >= 1; k--) {
        ASSERT_EQ(REPLAY_stepBackward(0x10000), k == 1 ? 1 : 0);
        expectState(k, length);
    }
    EXPECT_EQ(REPLAY_stepBackward(0x10000), 1) << "already at the start";
    for (int k = 2; k <= 499; k++) {
        ASSERT_EQ(REPLAY_stepForward(0x10000), k == 499 ? 1 : 0);
        expectState(k, length);
    }
    // The whole length back in one step stops at position 1.
    EXPECT_EQ(REPLAY_stepBackward(length << 16), 1);
    // The oversized step must leave a complete state behind, not one stopped half-way through the
    // frames.
    expectState(1, length);
    EXPECT_EQ(REPLAY_stepForward(length << 16), 1);
    expectState(499, length);
}

TEST_F(Replay, FractionsAndInterpolation)
{
    record(10);
    REPLAY_start(nullptr, -1);
    int p, m;
    int32_t f;
    EXPECT_EQ(REPLAY_stepBackward(0x4000), 0);
    REPLAY_getPlayback(&p, &f, &m);
    EXPECT_EQ(p, 8);
    // From position 9 back by 0x4000, a quarter frame: 8.75, kept as frame 8 and fraction 0xC000.
    EXPECT_EQ(f, 0xC000);
    // The ball lies three quarters of the way to state 9.
    Fixed ball[3];
    REPLAY_getBallPosition(ball);
    EXPECT_EQ(ball[0], 8000 + 750);
    ReplayScene scene{};
    REPLAY_getScene(&scene, 1);
    EXPECT_EQ(scene.teamCount[0], 11);
    // The same 8.75 on an axis that moves 2500 a state: 20000 + 1875 = 21875, with the sign
    // negative.
    EXPECT_EQ(scene.ball[2], -8 * 2500 - 1875);
    // A forward step that completes no frame moves only the fraction.
    EXPECT_EQ(REPLAY_stepForward(0x2000), -1);
    REPLAY_getPlayback(&p, &f, &m);
    EXPECT_EQ(p, 8);
    // 0xC000 + 0x2000 = 0xE000. The next step of the same size makes it 0x10000, which carries
    // into frame 9 with fraction 0.
    EXPECT_EQ(f, 0xE000);
    EXPECT_EQ(REPLAY_stepForward(0x2000), 1) << "the newest state reached";
    REPLAY_getPlayback(&p, &f, &m);
    EXPECT_EQ(p, 9);
    EXPECT_EQ(f, 0);
    // Interpolation rounds: c + floor((d * f + 32768) / 65536), 64-bit.
    ReplayFocus *focus = REPLAY_focusOn(-2);
    EXPECT_EQ(focus->index, -1);
    EXPECT_EQ(focus->x, 9000);
    // The focus obtained before is not fetched again: the step itself updates it, to 8.5 x 1000 =
    // 8500.
    REPLAY_stepBackward(0x8000);
    EXPECT_EQ(focus->x, 8500);
    EXPECT_EQ(REPLAY_getClockRate(), 0x20000);
    REPLAY_stop(-1);
    EXPECT_EQ(REPLAY_getClockRate(), 0);
    REPLAY_getBallPosition(ball);
    EXPECT_EQ(ball[0], 0);
}

TEST_F(Replay, CutMarkPostsOnceAndStopsInterpolation)
{
    record(5);
    REPLAY_setHold(1);
    record(3); // held: no frames
    // Held calls still capture, so the script moves on through states 5, 6 and 7, but none of them
    // is stored.
    EXPECT_EQ(REPLAY_getLength(), 5);
    REPLAY_setHold(0);
    record(4); // the first of these carries the cut mark
    ASSERT_EQ(REPLAY_getLength(), 9);
    ASSERT_EQ(REPLAY_start(nullptr, -1), 9);
    g_cuts = 0;
    // From state 11 back over 10 and 9 to 8, the cut snapshot (state 8).
    EXPECT_EQ(REPLAY_stepBackward(3 << 16), 0);
    // The mark is the sign bit of the snapshot's stamp; an unmarked stamp is the plain number of
    // the state.
    EXPECT_LT((int32_t)bytes::getLE32(REPLAY_getCurrentSnapshot() + REPSNAP_STAMP), 0);
    EXPECT_EQ(g_cuts, 1);
    // Half-way to the next state: no interpolation off a cut snapshot.
    REPLAY_stepForward(0x8000);
    Fixed ball[3];
    REPLAY_getBallPosition(ball);
    // Interpolated, the ball would be half a state further on. Across a cut that would draw it
    // gliding between two unrelated moments.
    EXPECT_EQ(ball[0], 8000);
    ReplayScene scene{};
    REPLAY_getScene(&scene, 0);
    EXPECT_EQ(scene.ball[0], 8000);
    // The step before it goes from the cut to state 4 and posts once more.
    g_cuts = 0;
    REPLAY_stepBackward(0x10000);
    EXPECT_EQ(g_cuts, 1);
    // Directly behind state 8 comes 4, since the three held states left no frames.
    EXPECT_EQ(bytes::getLE32(REPLAY_getCurrentSnapshot() + REPSNAP_STAMP), 4u);
    REPLAY_stepBackward(0x10000);
    // The step from 4 to 3 passes no mark, so the count stays at 1.
    EXPECT_EQ(g_cuts, 1);
}

TEST_F(Replay, WrapKeepsRoomAndMovesTheMarks)
{
    // Busy snapshots: about 1,100 bytes a frame, so the ring wraps.
    REPLAY_setMark(1, 5);
    // The three marks stand for a later point, the present and a point older than the history. At
    // the wrap the first two move back by the length, while the last can't go further back than
    // -L.
    REPLAY_setMark(3, 0);
    REPLAY_setMark(4, -20);
    int wrappedAt = -1;
    int32_t lengthAtWrap = 0;
    for (int i = 0; i < 800 && wrappedAt < 0; i++) {
        // Both values are read before the call, because the recording that wraps sets the frame
        // counter back to 0 and changes the length.
        int32_t before = REPLAY_getFrameCounter();
        int32_t length = REPLAY_getLength() - 1;
        REPLAY_record();
        if (REPLAY_getFrameCounter() == 0 && before > 0) {
            wrappedAt = i;
            lengthAtWrap = length + 1;
        }
    }
    ASSERT_GT(wrappedAt, 0);
    EXPECT_EQ(REPLAY_getMark(1), 5 - lengthAtWrap);
    EXPECT_EQ(REPLAY_getMark(3), -lengthAtWrap);
    EXPECT_EQ(REPLAY_getMark(4), -lengthAtWrap) << "a mark older than the history sits at -L";
    record(600);
    // Every stored state is still rebuilt exactly after the wrap.
    const int length = REPLAY_getLength();
    ASSERT_GT(length, 100);
    ASSERT_EQ(REPLAY_start(nullptr, -1), length);
    // After the wrap, positions in the buffer and state numbers no longer agree, so the expected
    // state is counted back from the newest.
    const int newest = g_k - 1;
    EXPECT_EQ(REPLAY_stepBackward((length - 1) << 16), 1);
    // The newest state is at position length - 1, so position 1 lies length - 2 states before it.
    // With length 200 and newest state 899 that would be state 701.
    expectState(newest - (length - 2), g_k);
}

TEST_F(Replay, HighlightCopiesPlayAndBadCopiesAreRefused)
{
    record(40);
    auto *copy = (uint8_t *)REPLAY_copyForHighlight(REPLAY_getLength(), nullptr, 0);
    ASSERT_NE(copy, nullptr);
    // 40 states make 39 frames, the first being only a base. Starting the copy below therefore
    // reports 39 + 1 = 40.
    EXPECT_EQ(bytes::getLE32(copy), 39u);
    const int bytes = MEM_size(copy);
    // A smaller destination takes fewer frames.
    std::vector<uint8_t> small(REPLAY_COPY_HEAD + 10 * 1000);
    // With a destination given, the copy is written there and the same pointer comes back. With
    // null, as above, the block is allocated and the caller must free it.
    auto *part = (uint8_t *)REPLAY_copyForHighlight(40, small.data(), (int)small.size());
    ASSERT_EQ(part, small.data());
    const int n = (int)bytes::getLE32(part);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 39);

    ASSERT_EQ(REPLAY_start(copy, -1), 40);
    EXPECT_EQ(REPLAY_stepBackward(40 << 16), 1);
    expectState(1, 40);
    REPLAY_stop(-1);

    struct Bad {
        const char *what;
        void (*spoil)(std::vector<uint8_t> &);
    } bad[] = {
        {"negative count", [](std::vector<uint8_t> &c) { bytes::putLE32(c.data(), (uint32_t)-1); }},
        {"count past the table", [](std::vector<uint8_t> &c) { bytes::putLE32(c.data(), 5000); }},
        {"count past the copy", [](std::vector<uint8_t> &c) { bytes::putLE32(c.data(), 60); }},
        {"short length", [](std::vector<uint8_t> &c) { bytes::putBE16(c.data() + REPLAY_COPY_HEAD, 219); }},
        {"long length", [](std::vector<uint8_t> &c) { bytes::putBE16(c.data() + REPLAY_COPY_HEAD, 1965); }},
        {"length not the codes'", [](std::vector<uint8_t> &c) {
             // The length stays within the allowed range and is only one more than the codes take
             // up, so it is caught only by comparing it with the codes themselves.
             bytes::putBE16(c.data() + REPLAY_COPY_HEAD, (uint16_t)(bytes::getBE16(c.data() + REPLAY_COPY_HEAD) + 1));
         }},
        {"codes changed", [](std::vector<uint8_t> &c) { c[REPLAY_COPY_HEAD + 2] ^= 0x40; }},
    };
    for (const Bad &b : bad) {
        // Each case spoils a fresh duplicate, so the faults don't add up and the original stays
        // intact for the checks after the loop.
        std::vector<uint8_t> c(copy, copy + bytes);
        b.spoil(c);
        EXPECT_EQ(REPLAY_startCopy(c.data(), (int)c.size()), 0) << b.what;
        EXPECT_EQ(REPLAY_isPlaying(), 0) << b.what;
    }
    std::vector<uint8_t> whole(copy, copy + bytes);
    // The copy is intact here and only the stated size is too small, so the frames must be checked
    // against the size given.
    EXPECT_EQ(REPLAY_startCopy(whole.data(), REPLAY_COPY_HEAD + 100), 0) << "frames beyond the given size";
    EXPECT_EQ(REPLAY_startCopy(whole.data(), (int)whole.size()), 40);
    REPLAY_stop(-1);
    // The copy is freed only after playback from it has stopped.
    MEM_free(copy);
}

TEST_F(Replay, MatchCaptureKeepsTheCaptureArea)
{
    // With no source set, the match's own capture fills the snapshots. The capture area it hands
    // out must lie inside the current snapshot and not in a separate buffer.
    REPLAY_setCaptureSource(nullptr);
    record(2);
    const uint8_t *s = REPLAY_getCurrentSnapshot();
    ASSERT_NE(s, nullptr);
    uint8_t *area = nullptr;
    REPLAY_getCaptureArea(&area);
    EXPECT_EQ(area, s + REPSNAP_CAPTURE);
}

} // namespace
