// The crowd-model player: loading and its checks, the walk, the control
// level and its weight, crowd states.
#include "sndtest.h"

#include "sound/library/crd.h"

#include <cstring>

namespace {

// Renders until the library's tick counter has moved on by n. Blocks of 16 stereo frames keep the
// overshoot small, which the tests that count exact ticks rely on. The library must be started, or
// the counter would not move.
void ticks(int n)
{
    int16_t out[32];
    uint32_t target = SND_lib.ticks + (uint32_t)n;
    while (SND_lib.ticks < target)
        SND_render(out, 16);
}

// index picks the record in the image, and oneShot is a sound of the bank or -1 for none. rise is
// added to the walk's level, cap is the level from which the rise is refused, and stepLevels is
// whole levels a tick.
struct CrdState {
    int index, oneShot, rise, cap, stepLevels;
};

// A model of the given layers whose walk rests at one level (no spreads),
// with a rising volume curve and a flat bend curve per layer.
std::vector<uint8_t> makeCrd(std::vector<int> layers, int weight, int level, std::vector<CrdState> states)
{
    std::vector<uint8_t> img(CRD_HEADER, 0);
    std::memcpy(img.data(), "CRDl", 4);
    img[4] = 2;
    img[7] = (uint8_t)weight;
    bytes::putLE16(img.data() + 8, (uint16_t)level);
    bytes::putLE32(img.data() + 12, 1);
    // The same level goes into both places, so the walk has nowhere to move until a state raises
    // it.
    bytes::putLE16(img.data() + 20, (uint16_t)level);
    bytes::putLE32(img.data() + 24, 1);
    for (int i = 0; i < CRD_LAYERS; i++)
        img[32 + i] = (uint8_t)(i < (int)layers.size() ? layers[i] : -1);
    bool start = true;
    for (const CrdState &s : states) {
        // Sixteen records of 16 bytes fill 40 to 295, right up to the curve offsets. Records not
        // listed stay zero and count as absent.
        uint8_t *r = img.data() + 40 + 16 * s.index;
        r[0] = 1;
        r[1] = (uint8_t)s.oneShot;
        bytes::putLE16(r + 4, (uint16_t)s.rise);
        bytes::putLE16(r + 6, (uint16_t)s.cap);
        // Steps are 16.16 fixed point: 2 levels is 0x20000.
        bytes::putLE32(r + 8, (uint32_t)(s.stepLevels << 16));
        bytes::putLE32(r + 12, 65536);
        // The first state listed becomes the one the model starts in.
        if (start)
            img[6] = (uint8_t)s.index;
        start = false;
    }
    for (int i = 0; i < CRD_LAYERS; i++) {
        if (i >= (int)layers.size() || layers[i] < 0)
            continue;
        for (int k = 0; k < 2; k++) {
            size_t field = 296 + 32 * (size_t)k + 4 * (size_t)i;
            // The offset is relative to its own field and must be taken before the curve is
            // appended, while the image's size is still the curve's start.
            bytes::putLE32(img.data() + field, (uint32_t)(img.size() - field));
            for (int x = 0; x < CRD_CURVE; x++)
                img.push_back((uint8_t)(k ? 64 : x / 4));
        }
    }
    return img;
}

class CrdTest : public SndTest {
protected:
    void SetUp() override
    {
        SndTest::SetUp();
        start(24);
        // A million samples at the default rate of 22050 last about 45 seconds, so no voice ends
        // by itself during a test.
        load({{dcRegion(1000000, 100)}, {dcRegion(1000000, 100)}});
    }
    void TearDown() override
    {
        // Loading over a loaded model is refused, so none may be left for the next test.
        CRD_unload();
        SndTest::TearDown();
    }
};

} // namespace

TEST_F(CrdTest, LoadChecksTheImageAndNeverWritesIt)
{
    auto good = makeCrd({0, -1, 1}, 50, 100, {{0, -1, 0, 0, 1}});
    auto shortOne = good;
    shortOne.resize(CRD_HEADER - 1);
    auto magic = good, version = good, outside = good, unusedOutside = good;
    magic[3] = 'L';
    version[4] = 3;
    // Leaves 511 bytes up to the end of the image, too few for a curve.
    bytes::putLE32(outside.data() + 328 + 8, (uint32_t)(good.size() - 328 - 8 - 511)); // bend curve of layer 2
    bytes::putLE32(unusedOutside.data() + 296 + 4, 0x7FFFFFF0u);                      // layer 1 is not used
    struct Case {
        const std::vector<uint8_t> *image;
        int code;
    } cases[] = {{&shortOne, CRD_ERR_BAD}, {&magic, CRD_ERR_MAGIC}, {&version, CRD_ERR_VERSION},
                 {&outside, CRD_ERR_BAD}, {&unusedOutside, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(CRD_load(bank, c.image->data(), c.image->size()), c.code);
        CRD_unload();
    }
    // Compared after playing and unloading, to show that the player did not change the caller's
    // image.
    const auto copy = good;
    ASSERT_EQ(CRD_load(bank, good.data(), good.size()), 0);
    EXPECT_EQ(CRD_load(bank, good.data(), good.size()), CRD_ERR_LOADED);
    ASSERT_EQ(CRD_start(127), 0);
    ticks(20);
    EXPECT_EQ(CRD_player()->voices[1], -1); // layer -1 stays silent
    EXPECT_GE(CRD_player()->voices[2], 0);
    EXPECT_EQ(CRD_player()->updated, 3);
    EXPECT_EQ(CRD_unload(), 0);
    EXPECT_EQ(good, copy);
    // Loaded again from the same image: the curves are read the same way.
    ASSERT_EQ(CRD_load(bank, good.data(), good.size()), 0);
    ASSERT_EQ(CRD_start(127), 0);
    ticks(20);
    EXPECT_EQ(CRD_player()->position, 50); // (256·0 + 256·100) >> 9
    // The curve is read at the position: 50 / 4 = 12, then 12 × 127 / 128 = 11.9 is cut to 11.
    EXPECT_EQ(CRD_player()->sentVolume[0], 11); // curve 12 × 127 / 128
    // The library goes away under a loaded model; unloading must still work, while loading again
    // is refused.
    SND_shutdown();
    EXPECT_EQ(CRD_unload(), 0);
    EXPECT_EQ(CRD_load(bank, good.data(), good.size()), CRD_ERR_NOTSTARTED);
}

TEST_F(CrdTest, ControlWeightAndSmoothing)
{
    struct Case {
        // The weight is the control's share in percent: at 0 only the walk counts, at 100 only the
        // control, and at 50 the position is 128000 >> 9 = 250.
        int weight, control, position;
    } cases[] = {{0, 511, 100}, {100, 300, 300}, {50, 400, (256 * 400 + 256 * 100) >> 9}};
    for (const Case &c : cases) {
        auto img = makeCrd({0}, c.weight, 100, {{0, -1, 0, 0, 1}});
        ASSERT_EQ(CRD_load(bank, img.data(), img.size()), 0);
        ASSERT_EQ(CRD_start(127), 0);
        CRD_setControl(c.control);
        ticks(200);
        EXPECT_EQ(CRD_player()->position, c.position) << "weight " << c.weight;
        if (c.weight == 100) {
            // From 511 down to 0 takes 128 ticks at 4 a tick.
            CRD_setControl(511);
            ticks(130);
            ASSERT_EQ(CRD_player()->control, 511);
            CRD_setControl(0);
            // 127 steps of 4 take off 508 and leave 3; the last step stops at 0 and does not go
            // below.
            ticks(127);
            EXPECT_EQ(CRD_player()->control, 3);
            ticks(1);
            EXPECT_EQ(CRD_player()->control, 0);
        }
        CRD_unload();
    }
    // The model is unloaded by now, so the range is checked even with nothing loaded.
    EXPECT_EQ(CRD_setControl(512), CRD_ERR_BAD);
    EXPECT_EQ(CRD_setVolume(128), CRD_ERR_BAD);
}

TEST_F(CrdTest, StatesRaiseTheWalkBelowTheirCapAndFireTheirOneShot)
{
    // Weight 0 leaves the control out, so only the walk and the states matter.
    auto img = makeCrd({0}, 0, 100, {{0, -1, 0, 0, 1}, {1, 1, 10, 50, 1}, {2, -1, 60, 300, 2}});
    ASSERT_EQ(CRD_load(bank, img.data(), img.size()), 0);
    ASSERT_EQ(CRD_start(127), 0);
    ticks(10);
    ASSERT_EQ(CRD_player()->walk >> 16, 100);
    auto voicesOn = [] {
        int n = 0;
        for (int s = 0; s < SND_lib.voiceSlots; s++)
            n += SND_lib.voices[s].state != 0;
        return n;
    };
    int before = voicesOn();
    // The walk stands at 100, above this state's cap of 50.
    EXPECT_EQ(CRD_setState(1), 0); // at or above the cap: only the one-shot
    EXPECT_EQ(voicesOn(), before + 1);
    EXPECT_EQ(CRD_player()->crowdState, 0);
    EXPECT_NE(CRD_player()->phase, 0);
    EXPECT_EQ(CRD_setState(2), 0);
    EXPECT_EQ(CRD_player()->phase, 0);
    // 100 + 60 = 160, under the cap of 300; at 2 levels a tick that takes the 30 ticks below.
    EXPECT_EQ(CRD_player()->target >> 16, 160);
    ticks(30);
    EXPECT_EQ(CRD_player()->walk >> 16, 160); // 2 levels a tick, held at the target
    ticks(34);
    EXPECT_EQ(CRD_player()->walk >> 16, 100); // back to the low level over the state's 33-tick fall
    // State 3 has no record in this model, and 16 is past the last of the records.
    EXPECT_EQ(CRD_setState(3), CRD_ERR_BAD);
    EXPECT_EQ(CRD_setState(16), CRD_ERR_BAD);
    EXPECT_EQ(CRD_stop(), 0);
    // The model is still loaded but stopped, and a state change is refused then too.
    EXPECT_EQ(CRD_setState(2), CRD_ERR_LOADED);
}
