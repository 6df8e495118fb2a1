// Banks: the tagged format, region defaults, the load check and route matching.
#include "sndtest.h"

#include <cstring>

namespace {

// Runs the reader over one item and returns the tag; the reader's own answer goes to result when
// given: 1 for a tag, 0 at an end mark, -1 when the bytes run out.
SndTag readOne(std::vector<uint8_t> bytes, int *result = nullptr)
{
    // Static so that the bytes stay in place after the return. The next call replaces them, so
    // anything in a tag that still refers to its payload holds only until then.
    static std::vector<uint8_t> keep;
    keep = std::move(bytes);
    SndCursor c = {keep.data(), keep.data() + keep.size()};
    SndTag t;
    int r = SND_readtag(&c, &t);
    if (result)
        *result = r;
    return t;
}

} // namespace

TEST(SndBank, TagValuesAndLengths)
{
    // A length byte of 255 means that the real length follows in four bytes, high byte first: 0,
    // 0, 1, 0 is 256.
    std::vector<uint8_t> longItem = {5, 255, 0, 0, 1, 0};
    longItem.resize(longItem.size() + 256, 7);
    int r;
    SndTag t = readOne(longItem, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(t.tag, 5);
    EXPECT_EQ(t.length, 256u);
    // Short values are sign-extended from their own width: 0x800001 in three bytes is 8388609 -
    // 16777216 = -8388607.
    EXPECT_EQ(readOne({16, 2, 0xFF, 0xFE}).value, -2);
    EXPECT_EQ(readOne({16, 3, 0x80, 0x00, 0x01}).value, -8388607);
    // Four bytes are not sign-extended here, so the value needs a type wider than 32 bits.
    EXPECT_EQ(readOne({133, 4, 0xFF, 0xFF, 0xFF, 0xFE}).value, 4294967294LL);
    // 252 and 253 stand alone with no length byte and are passed over; the tag returned is 7.
    EXPECT_EQ(readOne({252, 252, 253, 7, 1, 0x48}).value, 0x48);
    readOne({255}, &r);
    EXPECT_EQ(r, 0);
    // Past the end: a length byte missing, a payload cut short.
    readOne({7}, &r);
    EXPECT_EQ(r, -1);
    readOne({7, 4, 1, 2}, &r);
    EXPECT_EQ(r, -1);
    // The long form is cut short too: 255 calls for four length bytes and only two follow.
    readOne({7, 255, 0, 0}, &r);
    EXPECT_EQ(r, -1);
}

TEST(SndBank, ARegionOfOnlyAnEndTakesEveryDefault)
{
    // Two empty regions: 254 ends one with another to follow (the parser returns 1), 255 ends the
    // last (0).
    std::vector<uint8_t> bytes = {254, 255};
    SndCursor c = {bytes.data(), bytes.data() + bytes.size()};
    SndRegion r;
    EXPECT_EQ(SND_parseregion(&c, &r), 1);
    EXPECT_EQ(r.lowKey, 0);
    EXPECT_EQ(r.highKey, 127);
    EXPECT_EQ(r.lowVelocity, 0);
    EXPECT_EQ(r.highVelocity, 127);
    EXPECT_EQ(r.rootKey, 60);
    EXPECT_EQ(r.envelopePoints, 1);
    EXPECT_EQ(r.envelope, SND_defaultenvelope);
    EXPECT_EQ(r.rate, 22050);
    EXPECT_EQ(r.codec, 10);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.level, 127);
    EXPECT_EQ(r.pan, 64);
    EXPECT_EQ(r.releasePoint, -1);
    EXPECT_EQ(r.loopStart, -1);
    // The first call left the cursor just past the 254, so this one reads the 255.
    EXPECT_EQ(SND_parseregion(&c, &r), 0);
}

TEST(SndBank, OldRouteTagAndRepeatedTags)
{
    std::vector<uint8_t> bytes;
    putTag(bytes, 161, 0xC3, 1);
    // One more copy than a region keeps. The fifth is dropped and does not overwrite the fourth,
    // so extra[3] holds 3.
    for (int i = 0; i < 5; i++)
        putTag(bytes, 20, i, 1);
    putTag(bytes, 200, 12345, 2); // not kept: skipped by its length
    putTag(bytes, 18, 2, 4);      // the curve starts 2 bytes after the payload
    bytes.push_back(255);
    SndCursor c = {bytes.data(), bytes.data() + bytes.size()};
    SndRegion r;
    EXPECT_EQ(SND_parseregion(&c, &r), 0);
    // The low two bits of 0xC3 come through unchanged, and its top pair 0xC0 comes out as 0x60.
    EXPECT_EQ(r.route, 0x01 | 0x02 | 0x20 | 0x40);
    EXPECT_EQ(r.extraCount, 4);
    EXPECT_EQ(r.extra[3][0], 3);
    // The offset counts from the first payload byte, which is 5 from the end: four payload bytes
    // and the closing 255.
    EXPECT_EQ(r.volumeCurve, bytes.data() + bytes.size() - 5 + 2);
    // A route tag 140 that is not 0 wins over 161.
    std::vector<uint8_t> both;
    // 140 goes first, so a parser that let the later tag overwrite the earlier would fail here.
    putTag(both, 140, 0x24, 2);
    putTag(both, 161, 0x80, 1);
    both.push_back(255);
    c = {both.data(), both.data() + both.size()};
    SND_parseregion(&c, &r);
    EXPECT_EQ(r.route, 0x24);
}

TEST(SndBank, TheLoadCheckRefusesWhatLiesOutsideTheImage)
{
    TestRegion good = dcRegion(100, 1000);
    // The extra tags follow the region's own, and a repeated single-value tag takes its last
    // value: {133, 101} replaces the count of 100.
    auto with = [&](std::vector<std::pair<int, int64_t>> tags) {
        TestRegion r = good;
        r.tags.insert(r.tags.end(), tags.begin(), tags.end());
        return makeBank({{r}});
    };
    std::vector<uint8_t> base = makeBank({{good}});
    ASSERT_EQ(SND_validatebank(base.data(), base.size(), nullptr), 0);

    std::vector<std::vector<uint8_t>> bad;
    // 101 samples of 16 bits need 202 bytes, and the image ends after 200.
    bad.push_back(with({{133, 101}}));                  // sample data longer than the image holds
    bad.push_back(with({{160, 10}, {133, 400}}));       // ADPCM: 15 blocks of 15 bytes in 200
    bad.push_back(with({{130, 0}}));                    // channels outside 1..4
    bad.push_back(with({{130, 5}}));
    bad.push_back(with({{130, 2}, {137, 1 << 30}}));    // channel data offset
    bad.push_back(with({{130, 2}, {137, -4}}));
    bad.push_back(with({{18, 100000}}));                // a curve
    bad.push_back(with({{25, -100000}}));               // the envelope
    // The offset itself lies inside the image; it is the 200 points of 8 bytes, 1600 in all, that
    // run out of it.
    bad.push_back(with({{9, 200}, {25, 8}}));           // 200 envelope points
    bad.push_back(with({{30, 255}, {29, 4}}));          // an LFO table
    // Written as four 0xFF bytes, which read back as 4294967295, a huge count and not a negative
    // one.
    bad.push_back(with({{133, -1}}));
    {
        std::vector<uint8_t> b = base; // a sound offset past the end
        bytes::putLE32(b.data() + 20, 0x7FFFFFF0u);
        bad.push_back(b);
    }
    {
        std::vector<uint8_t> b = base; // a tag whose length runs past the end
        // The header, one offset and the sound's four leading bytes take 28, so 30 leaves a tag
        // and its length with no payload.
        b.resize(30);
        bad.push_back(b);
    }
    {
        std::vector<uint8_t> b = base; // more sounds than offsets
        bytes::putLE16(b.data() + 6, 60000);
        bad.push_back(b);
    }
    for (size_t i = 0; i < bad.size(); i++) {
        const char *why = nullptr;
        EXPECT_EQ(SND_validatebank(bad[i].data(), bad[i].size(), &why), SND_ERR_BAD) << "case " << i;
        EXPECT_TRUE(why && *why) << "case " << i;
    }
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need a started library
// get a suite of their own.
class SndBankLoad : public SndTest {};

TEST_F(SndBankLoad, ARefusedImageIsNotRegistered)
{
    start();
    std::vector<uint8_t> b = makeBank({{dcRegion(100, 1000)}});
    b.resize(b.size() - 2);
    int handle = -5;
    EXPECT_EQ(SND_loadbank(&handle, b.data(), b.size()), SND_ERR_BAD);
    EXPECT_EQ(handle, -5);
    EXPECT_EQ(SND_checkbank(0), SND_ERR_BAD);
    // Every slot taken: -9.
    std::vector<uint8_t> ok = makeBank({{dcRegion(100, 1000)}});
    // All 16 loads succeed only if the refused image above took no slot.
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(SND_loadbank(&handle, ok.data(), ok.size()), 8);
    EXPECT_EQ(handle, 15);
    EXPECT_EQ(SND_loadbank(&handle, ok.data(), ok.size()), SND_ERR_NOSLOT);
    EXPECT_EQ(SND_unloadbank(3), 0);
    EXPECT_EQ(SND_unloadbank(3), SND_ERR_BAD);
    // A new bank takes the slot that was freed, so handle numbers are reused.
    EXPECT_EQ(SND_loadbank(&handle, ok.data(), ok.size()), 8);
    EXPECT_EQ(handle, 3);
}

TEST_F(SndBankLoad, AnAbsentSoundIsUnplayableWithoutAffectingOthers)
{
    start();
    load({{dcRegion(1000, 100)}, {}, {dcRegion(1000, 100)}});
    EXPECT_GE(play(0), 0);
    EXPECT_EQ(play(1), SND_ERR_BAD);
    EXPECT_GE(play(2), 0);
    EXPECT_EQ(play(3), SND_ERR_BAD);
    EXPECT_EQ(SND_playsound(7, 0, nullptr), SND_ERR_BAD);
    // Unloading stops the bank's voices.
    int h = play(0);
    EXPECT_EQ(SND_voicegone(h), 0);
    EXPECT_EQ(SND_unloadbank(bank), 0);
    EXPECT_EQ(SND_voicegone(h), 1);
}

TEST_F(SndBankLoad, RouteMatching)
{
    startWith([](SndOptions &o) {
        o.hardwareVoices = 8;
        o.routeCount = 3;
        o.routes[0] = 0x24;
        o.routes[1] = 0x91;
        o.routes[2] = 0x92;
    }, {128, 16, 0, 0});
    struct Case {
        int flags, channels;
        int want[3];
    } cases[] = {
        {0, 1, {0x24, 0x91, 0x92}},      // no bits: every route
        {0x04, 1, {0x24, 0, 0}},         // software only
        {0x10, 1, {0x91, 0x92, 0}},      // hardware, static or streamed
        {0x12, 1, {0x92, 0, 0}},         // streamed hardware
        {0x40, 1, {0, 0, 0}},            // an output kind no route offers
        {0, 2, {0x24, 0, 0}},            // positional outputs take one channel only
        {0x80, 1, {0x91, 0x92, 0}},
    };
    for (const Case &c : cases) {
        // The cursor carries the search from one call to the next and must start at 0. Once the
        // routes run out the answer is 0. In these cases a route fits when it has each bit asked
        // for: 0x12 takes 0x92 but not 0x91.
        int cursor = 0;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(SND_nextroute(&cursor, c.flags, c.channels), c.want[k]) << c.flags << " " << k;
    }
}
