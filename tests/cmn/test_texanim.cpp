// Texture animations: the check, tracks stepping through their frames
// (looped, ping-pong, from the last frame), the 16-track limit, the round
// trip from source text and the binding of changed slots.
#include "cmn/texanim.h"

#include "../nulldriver.h"
#include "cmn/mem.h"
#include "cmn/texpage.h"
#include "scene3d/rlib.h"
#include "tools/common/txbsrc.h"

#include <gtest/gtest.h>

namespace {

// Compiles short animation texts into binary images and runs the texture animation code on them.
// Text goes through txbsrc::parse and txbsrc::write into a byte vector; that raw image is checked
// or damaged, or it is relocated in place, an animation is picked by name and stepped, and the
// targets are read straight out of the bytes. Since relocation works on these same bytes, the
// vector has to stay alive until TEXPAGE_releaseAnims.
struct Image {
    std::vector<uint8_t> bytes;
    void *data() { return bytes.data(); }
};

// A parse error marks the test as failed but does not stop it, since gtest's fatal assertions need
// a function that returns void.
Image build(const std::string &text)
{
    txbsrc::Source src;
    std::string error;
    EXPECT_TRUE(txbsrc::parse(text, src, error)) << error;
    return Image{txbsrc::write(src)};
}

// Plays one key for the given number of updates and returns the target's value after each. endedAt
// gets the 1-based number of the first update that reported the end, or 0 if none did.
std::vector<int> frames(const std::string &key, int steps, int *endedAt)
{
    Image img = build("anim a\n" + key + "\n");
    EXPECT_EQ(TEXPAGE_relocateAnims(img.data(), img.bytes.size()), img.data());
    TxbAnim *a = TEXPAGE_selectAnim(img.data(), "a");
    EXPECT_NE(a, nullptr);
    auto *target = reinterpret_cast<TxbTarget *>(img.bytes.data() + TXB_HEADER);
    std::vector<int> seen;
    *endedAt = 0;
    for (int i = 1; i <= steps; i++) {
        int ended = TEXPAGE_updateAnim(a, 256);
        seen.push_back(static_cast<int>(target->value));
        if (ended && !*endedAt)
            *endedAt = i;
    }
    TEXPAGE_releaseAnims(img.data());
    return seen;
}

TEST(TexAnim, TracksLoopAndSwing)
{
    int ended;
    // With speed 1 an update of 256 is one frame. Two passes over four frames start at frame 0, so
    // the eighth update would leave the second pass: the track holds frame 3 and reports its end.
    EXPECT_EQ(frames("key m 0 1 2 : s0 s1 s2 s3", 8, &ended), (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 3}));
    EXPECT_EQ(ended, 8);
    // The way back counts as the second pass and begins on the last frame again, hence 3 twice,
    // then down to 0.
    EXPECT_EQ(frames("key m 0 1 2 pingpong : s0 s1 s2 s3", 8, &ended), (std::vector<int>{1, 2, 3, 3, 2, 1, 0, 0}));
    EXPECT_EQ(ended, 8);
    // From the last frame the speed is negated; a step of d or more is one frame.
    EXPECT_EQ(frames("key m 0 1 1 fromlast : s0 s1 s2 s3", 4, &ended), (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(frames("key m 0 100 3 : s0 s1 s2", 4, &ended), (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(TEXPAGE_updateAnim(nullptr, 1), 1);
}

TEST(TexAnim, KeysStartOnTimeAndSixteenTracksAtMost)
{
    std::string text = "anim many\n";
    for (int i = 0; i < 17; i++)
        text += "key m" + std::to_string(i) + " 0 1 9 : s0 s1\n";
    text += "key m0 600 1 9 : s1 s0\n"; // replaces the track of its target
    Image img = build(text);
    ASSERT_TRUE(TEXPAGE_relocateAnims(img.data(), img.bytes.size()));
    TxbAnim *a = TEXPAGE_selectAnim(img.data(), "many");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TEXPAGE_selectAnim(img.data(), "man"), nullptr);
    TEXPAGE_updateAnim(a, 256);
    EXPECT_EQ(a->active, 16u);
    // Keys 0 to 16 are all consumed, though the last of them got no track.
    EXPECT_EQ(a->current, 17u);
    TEXPAGE_updateAnim(a, 256);
    // The time is now 768, past the 600 at which key 17 starts; it takes over track 0, which m0
    // already held, so the count stays at 16.
    TEXPAGE_updateAnim(a, 256);
    EXPECT_EQ(a->active, 16u);
    EXPECT_EQ(a->tracks[0], 17u);
    TEXPAGE_releaseAnims(img.data());
}

TEST(TexAnim, TheTextReadsBack)
{
    txbsrc::Source src;
    std::string error;
    ASSERT_TRUE(txbsrc::parse("# demo\nanim walk\nkey legs 5 3 2 pingpong : a b\nkey arms 9 -4 0 fromlast : b c a\n"
                              "anim rest\nkey legs 0 1 1 : c\n",
                              src, error))
        << error;
    std::vector<uint8_t> img = txbsrc::write(src);
    char why[80];
    ASSERT_EQ(TEXPAGE_checkAnims(img.data(), img.size(), why, sizeof why), 1) << why;
    auto at = [&](std::size_t o) {
        uint32_t v;
        std::memcpy(&v, &img[o], 4);
        return v;
    };
    EXPECT_EQ(at(12), 2u); // targets legs, arms
    EXPECT_EQ(at(36), 2u);
    EXPECT_EQ(at(44), 3u); // names a, b, c
    // The image is not relocated here, so the links between its tables are still byte offsets from
    // its start.
    auto *anims = reinterpret_cast<const TxbAnim *>(&img[at(40)]);
    EXPECT_STREQ(anims[1].name, "rest");
    EXPECT_EQ(anims[0].keyCount, 2u);
    auto *keys = reinterpret_cast<const TxbKey *>(&img[anims[0].firstKey]);
    EXPECT_EQ(keys[1].start, 9);
    EXPECT_EQ(keys[1].speed, -4);
    EXPECT_EQ(keys[1].frames, 3);
    EXPECT_EQ(keys[1].flags, TXB_FROMLAST);
    EXPECT_EQ(keys[0].flags, TXB_PINGPONG);
    EXPECT_EQ(keys[0].repeats, 2);
    EXPECT_STREQ(reinterpret_cast<const TxbTarget *>(&img[keys[1].target])->name, "arms");
    auto *refs = reinterpret_cast<const TxbRef *>(&img[keys[1].firstFrame]);
    // Names are 16 bytes each and stored once: the third frame of arms shares the a that legs
    // uses.
    EXPECT_STREQ(reinterpret_cast<const char *>(&img[at(48) + 16 * refs[2].name]), "a");
    txbsrc::Source fresh;
    EXPECT_FALSE(txbsrc::parse("key x 0 1 1 : a\n", fresh, error));
    EXPECT_EQ(error, "line 1: a key before any anim");
}

TEST(TexAnim, DamagedImagesAreRefused)
{
    Image good = build("anim a\nkey m 0 1 2 : s0 s1 s2\n");
    char why[80];
    ASSERT_EQ(TEXPAGE_checkAnims(good.data(), good.bytes.size(), why, sizeof why), 1);
    // The header holds the key table's offset at byte 32 and the reference table's at 24.
    uint32_t keysAt, refsAt;
    std::memcpy(&keysAt, &good.bytes[32], 4);
    std::memcpy(&refsAt, &good.bytes[24], 4);
    struct Case {
        std::size_t at;
        uint32_t value;
        const char *why;
    };
    // Each row overwrites four bytes. The key has three frames, so starting 8 bytes into the
    // references leaves too few entries, and 3 bytes in is not the start of an entry.
    const Case cases[] = {
        {16, 100000, "a table lies outside the image"},
        {28, 1000, "a table lies outside the image"},
        {refsAt, 9, "a texture reference names beyond the name table"},
        {keysAt, 4, "a key's target lies outside the targets"},
        {keysAt + 4, refsAt + 8, "a key's frames run past the references"},
        {keysAt + 4, refsAt + 3, "a key's first frame lies outside the references"},
        {32, refsAt, "two tables overlap"}, // keys over the references: a step would rewrite them
        {16, keysAt, "two tables overlap"},
        {52 + 100000, 0, nullptr},
    };
    for (const Case &c : cases) {
        if (!c.why)
            continue;
        // A fresh copy for each case keeps the damage to one field, so the message can be tied to
        // it.
        Image bad = good;
        std::memcpy(&bad.bytes[c.at], &c.value, 4);
        EXPECT_EQ(TEXPAGE_checkAnims(bad.data(), bad.bytes.size(), why, sizeof why), 0) << c.why;
        EXPECT_STREQ(why, c.why);
        EXPECT_EQ(TEXPAGE_relocateAnims(bad.data(), bad.bytes.size()), nullptr);
    }
    // 40 bytes end before the name table's count and offset at 44 and 48.
    EXPECT_EQ(TEXPAGE_checkAnims(good.data(), 40, why, sizeof why), 0);
}

TEST(TexAnim, ChangedSlotsAreBoundAndCleared)
{
    MEM_init(8 << 20);
    ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
    TEXPAGE_init(8, 16);
    TexSlot *s0 = TEXPAGE_addPageSlot("DEFAULT", "s0", 64, 64);
    TexSlot *s1 = TEXPAGE_addPageSlot("DEFAULT", "s1", 64, 64);
    Image img = build("anim a\nkey m 0 1 2 : s0 s1 nothere\n");
    ASSERT_TRUE(TEXPAGE_relocateAnims(img.data(), img.bytes.size()));
    TxbAnim *a = TEXPAGE_selectAnim(img.data(), "a");
    auto *target = reinterpret_cast<TxbTarget *>(img.bytes.data() + TXB_HEADER);
    TEXPAGE_updateAnim(a, 256);
    EXPECT_EQ(TEXPAGE_targetSlot(img.data(), target), s1);
    EXPECT_EQ(target->slotChanged, 1);
    TEXPAGE_applyAnim(nullptr, img.data(), 1);
    EXPECT_EQ(target->slotChanged, 0);
    EXPECT_EQ(RLIB_getoption(13), 0);
    TEXPAGE_updateAnim(a, 256); // the missing slot: none
    EXPECT_EQ(TEXPAGE_targetSlot(img.data(), target), nullptr);
    // The third update wraps from frame 2 to frame 0.
    TEXPAGE_updateAnim(a, 256);
    EXPECT_EQ(TEXPAGE_targetSlot(img.data(), target), s0);
    RenderModel *models[2] = {nullptr, nullptr};
    TEXPAGE_applyAnimAll(models, 2, img.data());
    EXPECT_EQ(target->slotChanged, 0);
    TEXPAGE_releaseAnims(img.data());
    TEXPAGE_purge();
    KARVEN_setdriver(nullptr);
}

} // namespace
