// Facial animation: face sets, clips stepped on the face clock, crossfades,
// rates and protected sets, on sets built here in the stored format.
#include <gtest/gtest.h>

#include "cmn/bytes.h"
#include "cmn/math.h"
#include "match/face.h"

#include <vector>

namespace {

// A clip as the tests write it, with absolute channel values. encodeClip packs it into the stored
// form, frame 0 in full and later frames as differences, and encodeSet joins clips into the set
// that FACE_registerSet takes.
struct Clip {
    int id;
    int duration;
    std::vector<std::vector<int>> frames; // FACE_CHANNELS values each
};

// Finds the smallest two's complement width that holds d, capped at 16. 0 needs no bits, -1 needs
// one, 1 needs two and 100 needs eight (-128 to 127).
int widthOf(int d)
{
    int w = 0;
    while (w < 16 && (d < -(1 << (w - 1 < 0 ? 0 : w - 1)) || d >= (1 << (w - 1 < 0 ? 0 : w - 1)) || (w == 0 && d)))
        w++;
    return w;
}

std::vector<uint8_t> encodeClip(const Clip &c)
{
    const int n = FACE_CHANNELS;
    // One width per channel, wide enough for its largest change in the whole clip. A channel that
    // stays constant takes no bits.
    std::vector<uint8_t> widths(n, 0);
    for (size_t f = 1; f < c.frames.size(); f++)
        for (int i = 0; i < n; i++) {
            int w = widthOf(c.frames[f][i] - c.frames[f - 1][i]);
            if (w > widths[i])
                widths[i] = (uint8_t)w;
        }
    // The 12 header bytes and the widths are rounded up to an even size, so the 16-bit data after
    // them is aligned: 12 + 15 = 27 would become 28.
    size_t head = (12 + n + 1) & ~(size_t)1;
    std::vector<uint8_t> out(head, 0);
    bytes::putLE16(out.data() + 2, (uint16_t)head);
    bytes::putLE16(out.data() + 4, (uint16_t)c.frames.size());
    bytes::putLE16(out.data() + 8, n);
    bytes::putLE16(out.data() + 10, (uint16_t)c.duration);
    for (int i = 0; i < n; i++)
        out[12 + i] = widths[i];
    // Frame 0 starts with two zero bytes, then one 16-bit value per channel.
    out.resize(out.size() + 2 + 2 * n, 0);
    for (int i = 0; i < n; i++)
        bytes::putLE16(out.data() + head + 2 + 2 * i, (uint16_t)c.frames[0][i]);
    for (size_t f = 1; f < c.frames.size(); f++) {
        std::vector<int> bits;
        // Bits go in highest first. For frames 0, 100, -20 in channel 0 and the rest still, the
        // differences 100 and -120 take 8 bits each and give the words 0x6400 and 0x8800.
        for (int i = 0; i < n; i++)
            for (int b = widths[i] - 1; b >= 0; b--)
                bits.push_back(((c.frames[f][i] - c.frames[f - 1][i]) >> b) & 1);
        // Padding to a full word lets the next frame begin on a word boundary.
        while (bits.size() % 16)
            bits.push_back(0);
        std::vector<uint8_t> rec(2);
        for (size_t w = 0; w < bits.size() / 16; w++) {
            uint16_t word = 0;
            for (int b = 0; b < 16; b++)
                word = (uint16_t)((word << 1) | bits[w * 16 + b]);
            rec.push_back(0);
            rec.push_back(0);
            bytes::putLE16(rec.data() + rec.size() - 2, word);
        }
        // The record's length includes its own two bytes. A frame in which no channel has a width
        // is just this word, with the value 2.
        bytes::putLE16(rec.data(), (uint16_t)rec.size());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    // The set's table counts offsets in units of four bytes, so the next clip must start on such a
    // boundary.
    while (out.size() % 4)
        out.push_back(0);
    return out;
}

std::vector<uint8_t> encodeSet(const std::vector<Clip> &clips, bool protect)
{
    std::vector<uint8_t> out(12 + 4 * clips.size(), 0);
    bytes::putLE16(out.data() + 2, protect ? 1 : 0);
    bytes::putLE16(out.data() + 4, (uint16_t)clips.size());
    for (size_t i = 0; i < clips.size(); i++) {
        std::vector<uint8_t> c = encodeClip(clips[i]);
        bytes::putLE16(out.data() + 12 + 4 * i, (uint16_t)clips[i].id);
        // Taken before the clip is appended, so it is the clip's start. With a single clip that is
        // 12 + 4 = 16 bytes, stored as 4.
        bytes::putLE16(out.data() + 14 + 4 * i, (uint16_t)(out.size() / 4));
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

std::vector<int> frame(int v0, int rest = 0)
{
    std::vector<int> f(FACE_CHANNELS, rest);
    f[0] = v0;
    return f;
}

constexpr int UNIT = 512; // face-clock units of one duration unit

// Registers one ordinary and one protected set for each test. The sets are members because their
// data pointers identify them again when they are unregistered.
class Face : public ::testing::Test {
protected:
    std::vector<uint8_t> set, guarded;
    int16_t v[FACE_CHANNELS];

    void SetUp() override
    {
        // 46 states are shared by 23 actors, numbered 0 to 22: enough for each to have one face
        // fading into another.
        ASSERT_TRUE(FACE_init(FACE_CHANNELS, 46, 23, 0));
        set = encodeSet({{1, 1, {frame(40, 7)}},                          // one frame
                         {2, 2, {frame(0), frame(100), frame(-20)}},     // three frames
                         {3, 1, {frame(1000), frame(1000)}},             // still
                         {4, 1, {frame(-300), frame(300)}}},
                        false);
        guarded = encodeSet({{9, 1, {frame(5), frame(6)}}}, true);
        ASSERT_EQ(FACE_registerSet(set.data(), set.size()), 0);
        ASSERT_EQ(FACE_registerSet(guarded.data(), guarded.size()), 0);
        // Switches the faces on; after FACE_reset(0) requests return -1.
        FACE_reset(1);
    }
    void TearDown() override { FACE_purge(); }

    int play(int actor, int id, int crossfade = 0, int flags = 0)
    {
        FaceRequest r{id, crossfade, flags};
        return FACE_play(actor, &r);
    }
    int value0(int actor)
    {
        EXPECT_EQ(FACE_getValues(actor, v), 0);
        return v[0];
    }
};

TEST_F(Face, OneFrameClipHoldsThenEndsAndIsReleased)
{
    EXPECT_EQ(FACE_getValues(0, v), -2);
    ASSERT_EQ(play(0, 1), 0);
    EXPECT_EQ(FACE_freeStates(), 45);
    EXPECT_EQ(value0(0), 40);
    EXPECT_EQ(v[FACE_CHANNELS - 1], 7);
    // Duration 1 is 512 clock units. At 511 the frame still holds, and the next unit ends the clip
    // and returns its state to the pool.
    FACE_advance(UNIT - 1);
    EXPECT_EQ(value0(0), 40);
    FACE_advance(1);
    EXPECT_EQ(FACE_getHead(0), nullptr);
    EXPECT_EQ(FACE_getValues(0, v), -2);
    EXPECT_EQ(FACE_freeStates(), 46);
}

TEST_F(Face, FramesInterpolateByTheFractionAndTheLastFrameHolds)
{
    ASSERT_EQ(play(2, 2), 0);
    FACE_advance(UNIT); // half of the first frame (duration 2)
    EXPECT_EQ(value0(2), 50);
    FACE_advance(UNIT);
    EXPECT_EQ(value0(2), 100);
    // A frame lasts 2 * 512 = 1024 units, so 256 units is a quarter: 100 - 120 / 4 = 70.
    FACE_advance(UNIT / 2); // a quarter of the way to -20
    EXPECT_EQ(value0(2), 70);
    FACE_advance(3 * UNIT / 2); // the last frame holds for its duration
    EXPECT_EQ(value0(2), -20);
    FACE_advance(2 * UNIT - 1);
    EXPECT_EQ(value0(2), -20);
    FACE_advance(1);
    EXPECT_EQ(FACE_getHead(2), nullptr);

    // looping: after the last frame the clip starts again
    ASSERT_EQ(play(2, 2, 0, FACEFLAG_LOOPS), 0);
    // Three frames of 1024 units make 3072, or 6 * UNIT, which lands exactly on the first frame
    // again.
    FACE_advance(6 * UNIT);
    ASSERT_NE(FACE_getHead(2), nullptr);
    EXPECT_EQ(value0(2), 0);
    FACE_advance(UNIT);
    EXPECT_EQ(value0(2), 50);
    FACE_resetClock();
    EXPECT_EQ(FACE_getClock(), 0);
    EXPECT_EQ(value0(2), 0);
}

TEST_F(Face, CrossfadeBlendsThenDropsTheOldState)
{
    ASSERT_EQ(play(5, 3, 0, FACEFLAG_LOOPS), 0);
    // The new face becomes the head with weight 0, and the old one stays linked behind it until
    // the fade is over.
    ASSERT_EQ(play(5, 4, 8, FACEFLAG_LOOPS), 0);
    const FaceState *h = FACE_getHead(5);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->next, nullptr);
    EXPECT_EQ(h->faceWeight, 0);
    EXPECT_EQ(FACE_freeStates(), 44);
    EXPECT_EQ(value0(5), 1000); // all the old face
    FACE_advance(UNIT / 2);
    // weight 4096 × 0.5 / 8 = 256: -300 + 300 = 0 of the new face, 15/16 of 1000
    EXPECT_EQ(h->faceWeight, 256);
    // The old face's share in integer arithmetic: 3840 * 1000 / 4096 = 937, rounded down.
    EXPECT_EQ(value0(5), 0 + (4096 - 256) * 4096 / 4096 * 1000 / 4096);
    int steps = 0;
    // The fade lasts 8 * 512 units and gains 256 of weight per half unit, so 15 more steps reach
    // 4096. The limit of 100 stops the loop if the weight fails to rise.
    while (h->faceWeight < FACE_WEIGHT_ONE && steps < 100) {
        EXPECT_NE(h->next, nullptr);
        FACE_advance(UNIT / 2);
        steps++;
    }
    EXPECT_EQ(h->faceWeight, FACE_WEIGHT_ONE);
    EXPECT_EQ(h->next, nullptr);
    EXPECT_EQ(FACE_freeStates(), 45);
    EXPECT_LT(steps, 16);

    // without a free state the head restarts in place
    for (int a = 6; a < 23; a++)
        ASSERT_EQ(play(a, 3, 0, FACEFLAG_LOOPS), 0);
    // Actors 5 to 22 hold 18 states; repeated crossfades on actor 6 take the other 28.
    while (FACE_freeStates() > 0) // crossfades use up the pool
        ASSERT_EQ(play(6, 3, 8, FACEFLAG_LOOPS), 0);
    EXPECT_EQ(play(7, 4, 8), 0);
    EXPECT_EQ(FACE_getHead(7)->faceWeight, FACE_WEIGHT_ONE);
    EXPECT_EQ(value0(7), -300);
}

TEST_F(Face, RequestsFailWhenOffUnknownOrOutOfStates)
{
    EXPECT_EQ(play(0, 77), -3);
    EXPECT_EQ(FACE_freeStates(), 46);
    for (int a = 0; a < 23; a++)
        ASSERT_EQ(play(a, 3, 0, FACEFLAG_LOOPS), 0);
    for (int a = 0; a < 23; a++)
        ASSERT_EQ(play(a, 4, 8, FACEFLAG_LOOPS), 0);
    EXPECT_EQ(FACE_freeStates(), 0);
    // An unknown clip is still reported as -3 with the pool empty, not hidden by the restart in
    // place.
    EXPECT_EQ(play(0, 77, 8), -3);
    EXPECT_EQ(play(23, 3), -2);
    EXPECT_EQ(play(-1, 3), -2);
    FACE_reset(0);
    EXPECT_EQ(play(0, 3), -1);
    EXPECT_EQ(FACE_getValues(0, v), -1);
    EXPECT_EQ(FACE_setRate(0, FIXED_ONE), -1);
    FACE_advance(10000);
    EXPECT_EQ(FACE_getClock(), 0);
}

TEST_F(Face, RateHasAFloor)
{
    EXPECT_EQ(FACE_setRate(0, FIXED_ONE), -2);
    ASSERT_EQ(play(0, 2, 0, FACEFLAG_LOOPS), 0);
    ASSERT_EQ(FACE_setRate(0, FIXED_ONE / 2), 0);
    // Half the rate doubles the frame time, from 1024 to 2048 units.
    EXPECT_EQ(FACE_getHead(0)->frameDuration, 2 * 2 * UNIT);
    ASSERT_EQ(FACE_setRate(0, 3277), 0); // 0.05
    int32_t slowest = FACE_getHead(0)->frameDuration;
    EXPECT_NEAR(slowest, 2 * UNIT * 20, 2);
    ASSERT_EQ(FACE_setRate(0, 1311), 0); // 0.02 plays at 0.05
    EXPECT_EQ(FACE_getHead(0)->frameDuration, slowest);
    ASSERT_EQ(FACE_setRate(0, -FIXED_ONE), 0);
    EXPECT_EQ(FACE_getHead(0)->frameDuration, slowest);
    // The change also moves the end of the running frame; the clock has not advanced since the
    // clip began, so the whole new duration lies ahead.
    EXPECT_EQ(FACE_getHead(0)->nextFrameTime, FACE_getClock() + slowest);
}

TEST_F(Face, QueuedClipContinuesAtTheEnd)
{
    ASSERT_EQ(play(1, 2), 0);
    ASSERT_EQ(play(1, 3, 0, FACEFLAG_CONTINUE), 0);
    FACE_advance(4 * UNIT); // the last frame (-20) moves on toward the queued clip's first
    EXPECT_EQ(value0(1), -20);
    // With a clip queued, the last frame no longer holds for its own 1024 units but blends over
    // 512. Halfway from -20 to 1000 is 490.
    FACE_advance(UNIT / 2); // over one frame of the new clip (duration 1)
    EXPECT_EQ(value0(1), -20 + 1020 / 2);
    FACE_advance(UNIT / 2);
    EXPECT_EQ(value0(1), 1000);
    FACE_advance(10 * UNIT);
    EXPECT_EQ(FACE_getHead(1), nullptr); // the continuation ends as a plain clip
}

TEST_F(Face, ProtectedSetsStayAndUnregisteringReleasesItsStates)
{
    int16_t rest[FACE_CHANNELS];
    EXPECT_EQ(FACE_getRestValues(rest), 1);
    EXPECT_EQ(rest[0], 40); // frame 0 of the first clip of the first set
    EXPECT_EQ(FACE_unregisterSet(guarded.data()), -1);
    // Actor 0 plays from the protected set, so its state outlives the removal of the other set and
    // goes when FACE_forgetSet drops its own.
    EXPECT_EQ(play(0, 9), 0);
    ASSERT_EQ(play(3, 2, 0, FACEFLAG_LOOPS), 0);
    EXPECT_EQ(FACE_unregisterSet(set.data()), 0);
    EXPECT_EQ(FACE_getHead(3), nullptr);
    EXPECT_EQ(FACE_unregisterSet(set.data()), -2);
    EXPECT_EQ(play(3, 2), -3);
    FACE_forgetSet(guarded.data());
    EXPECT_EQ(FACE_getHead(0), nullptr);
    EXPECT_EQ(FACE_unregisterSet(guarded.data()), -2);
    EXPECT_EQ(FACE_freeStates(), 46);
    // the newest set is searched first
    std::vector<uint8_t> a = encodeSet({{5, 1, {frame(1)}}}, false), b = encodeSet({{5, 1, {frame(2)}}}, false);
    ASSERT_EQ(FACE_registerSet(a.data(), a.size()), 0);
    ASSERT_EQ(FACE_registerSet(b.data(), b.size()), 0);
    ASSERT_EQ(play(0, 5), 0);
    EXPECT_EQ(value0(0), 2);
}

TEST_F(Face, DamagedSetsAreRefused)
{
    std::vector<uint8_t> good = encodeSet({{7, 1, {frame(0), frame(9), frame(3)}}}, false);
    auto refused = [&](std::vector<uint8_t> s) { return FACE_registerSet(s.data(), s.size()) == -1; };
    EXPECT_TRUE(refused({1, 2, 3}));
    // The cuts fall right after the set header, inside the clip, and in the last frame's record:
    // padding is at most two bytes, so losing six reaches real data.
    for (size_t cut : {size_t(12), size_t(40), good.size() - 6}) {
        std::vector<uint8_t> s(good.begin(), good.begin() + (long)cut);
        EXPECT_TRUE(refused(s)) << cut;
    }
    auto patched = [&](size_t at, uint16_t value) {
        std::vector<uint8_t> s = good;
        bytes::putLE16(s.data() + at, value);
        return s;
    };
    // The clip follows the 12-byte header and its one table entry, so clip + 10 is the duration
    // field written by encodeClip.
    size_t clip = 16;
    EXPECT_TRUE(refused(patched(4, 50)));              // more clips than the set holds
    EXPECT_TRUE(refused(patched(14, 0x4000)));         // clip outside the set
    EXPECT_TRUE(refused(patched(clip + 10, 0)));       // duration 0 would never advance
    EXPECT_TRUE(refused(patched(clip + 8, 17)));       // channels other than the faces'
    EXPECT_TRUE(refused(patched(clip + 2, 0xFFF0)));   // frame 0 outside
    EXPECT_TRUE(refused(patched(clip + 4, 40)));       // frames past the end
    // The unpatched set registers, so the refusals above come from the damage and not from the set
    // itself.
    EXPECT_EQ(FACE_registerSet(good.data(), good.size()), 0);
}

} // namespace
