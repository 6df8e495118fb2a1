// The figures: kit and trophy file names, texture slots, shirt numbers, the
// kit palettes' mix tables, bone matrices, hand commands, popup items, and
// the animation slots and sequence players on the animation clock.
#include "cmn/big.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "match/motion.h"
#include "pc/graph.h"
#include "pc/karven.h"
#include "pc/timer.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "render/matchscene.h"
#include "scene3d/rlib.h"
#include "scene3d/rlibint.h"
#include "shell/befile.h"
#include "shell/stepclock.h"
#include "tools/common/shapesrc.h"

#include "../nulldriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns the first record alone, by value. A caller that needs the keepers, the away side or the
// referee sets those rows in its own array, as KitFileNames does.
KitRecord kitsFor(int homeFile, int awayFile, bool homePlain, bool awayStrip)
{
    KitRecord k[BER_KITS] = {};
    k[BER_KIT_HOME].kitFileNumber = k[BER_KIT_HOME_KEEPER].kitFileNumber = homeFile;
    k[BER_KIT_AWAY].kitFileNumber = k[BER_KIT_AWAY_KEEPER].kitFileNumber = awayFile;
    k[BER_KIT_HOME].plainKit = homePlain;
    k[BER_KIT_HOME].kitId = 7;
    k[BER_KIT_HOME].shorts = 3;
    k[BER_KIT_HOME].socks = 2;
    k[BER_KIT_AWAY].awayStrip = awayStrip;
    k[BER_KIT_HOME_KEEPER].kitId = 4;
    k[BER_KIT_AWAY_KEEPER].kitId = 9;
    k[BER_KIT_REFEREE].kitId = 2;
    return k[0];
}

std::string kitName(int row, const KitRecord *kits)
{
    // Left unset on purpose of the check: a row without a file must still come back as a
    // terminated empty string, as rows 84 to 87 do for a team's own strip.
    char name[32];
    BER_kitFileName(row, kits, name);
    return name;
}

TEST(BerPlayers, KitFileNames)
{
    KitRecord kits[BER_KITS] = {};
    auto fill = [&](int homeFile, int awayFile, bool homePlain, bool awayStrip) {
        // The one array serves both rounds, so it is cleared first; otherwise the first round's
        // away strip flag and file numbers would reach the second.
        std::memset(kits, 0, sizeof kits);
        kits[0] = kitsFor(homeFile, awayFile, homePlain, awayStrip);
        kits[BER_KIT_HOME_KEEPER].kitFileNumber = homeFile;
        kits[BER_KIT_AWAY].kitFileNumber = kits[BER_KIT_AWAY_KEEPER].kitFileNumber = awayFile;
        kits[BER_KIT_AWAY].awayStrip = awayStrip;
        kits[BER_KIT_HOME_KEEPER].kitId = 4;
        kits[BER_KIT_AWAY_KEEPER].kitId = 9;
        kits[BER_KIT_REFEREE].kitId = 2;
    };
    // A home team with its own file and an away team in its away strip: the team number goes into
    // the shirt and flag names (1387 gives jh01387 and flh01387), and the separate garment rows 84
    // to 87 stay empty.
    fill(1387, 1411, false, true);
    const struct {
        int row;
        const char *name;
    } strips[] = {{79, "jh01387.fsh"}, {81, "ja01411.fsh"}, {84, ""},         {85, ""},
                  {86, ""},            {87, ""},            {90, "flh01387.fsh"}, {91, "fla01411.fsh"},
                  {80, "jg00004.fsh"}, {82, "jg00012.fsh"}, {83, "jr00002.fsh"}};
    for (const auto &c : strips)
        EXPECT_EQ(kitName(c.row, kits), c.name) << c.row;
    // A plain home kit takes one file for each garment, from kitId 7, shorts 3 and socks 2. The
    // away side without its strip falls back to the jh name. A keeper's number is not simply his
    // kitId: id 4 gives jg00004 beside file 1387 but jg00011 beside file 1411, and id 9 gives 12
    // beside 1411 but 9 beside 20.
    fill(1411, 20, true, false);
    const struct {
        int row;
        const char *name;
    } plain[] = {{79, "pk007.fsh"}, {84, "sh003.fsh"}, {86, "sk002.fsh"}, {90, "flhgen.fsh"},
                 {81, "jh00020.fsh"}, {80, "jg00011.fsh"}, {82, "jg00009.fsh"}};
    for (const auto &c : plain)
        EXPECT_EQ(kitName(c.row, kits), c.name) << c.row;
}

TEST(BerPlayers, TrophyByTierAndItsFiles)
{
    // Tiers 1 and 2 share a trophy, and tiers without one of their own, here 7 and -1, end at u22,
    // so a tier out of range still gives a usable name.
    const struct {
        int tier;
        const char *stem;
    } cases[] = {{0, "wcup"}, {1, "euro"}, {2, "euro"}, {3, "u22"}, {7, "u22"}, {-1, "u22"}};
    // The trophy names are written into rows 92 to 94 of the table in use, so a table has to be
    // set before BER_nameTrophyFiles runs.
    BEFILE_useDefaultTable();
    for (const auto &c : cases) {
        EXPECT_STREQ(BER_getTrophy(BER_trophyForTier(c.tier))->name, c.stem) << c.tier;
        // BER_nameTrophyFiles takes no argument and works from the scene's trophy, so this must
        // come before it.
        BER_scene.trophy = BER_trophyForTier(c.tier);
        BER_nameTrophyFiles();
        EXPECT_EQ(std::string(BEFILE_getEntry(92)->name), std::string(c.stem) + ".rav");
        EXPECT_EQ(std::string(BEFILE_getEntry(93)->name), std::string(c.stem) + ".fsh");
        EXPECT_EQ(std::string(BEFILE_getEntry(94)->name), std::string(c.stem) + ".tpl");
    }
    // The table is shared by the whole program; dropping it keeps the renamed rows out of later
    // tests.
    BEFILE_setTable(nullptr);
}

TEST(BerPlayers, SlotNamesAndSizes)
{
    // The name and the existence are separate answers. Kind 0 puts the size letter in front (ljfr,
    // mjfr, hjfr), kind 7 has the same name at each size tried, and a name comes back even where
    // that size does not exist, as for 7 at 'l'. A caller must therefore ask BER_kindHasSize and
    // not judge by the name.
    const struct {
        int kind;
        char size;
        const char *name;
        bool exists;
    } cases[] = {{0, 'l', "ljfr", true},  {0, 'm', "mjfr", true},  {0, 'h', "hjfr", true}, {7, 'h', "redc", true},
                 {7, 'l', "redc", false}, {8, 'm', "ylwc", false}, {10, 'h', "crst", true}, {15, 'm', "mmth", false},
                 {16, 'h', "htee", true}, {17, 'l', "lebl", false}, {17, 'm', "mebl", true}, {19, 'l', "lifa", true},
                 {26, 'm', "mhrg", true}};
    for (const auto &c : cases) {
        char name[8];
        BER_slotName(c.kind, c.size, name);
        EXPECT_STREQ(name, c.name) << c.kind << c.size;
        EXPECT_EQ(BER_kindHasSize(c.kind, c.size) != 0, c.exists) << c.kind << c.size;
    }
    // Rows of the kinds' files.
    EXPECT_EQ(BER_getKindFileEntry(13, 0, 2, 0), 72);
    // The second argument is the kit, counted from row 79: kit 3 gives 79 + 3 = 82, and kit 2
    // without the last flag gives 81. With the flag set, kinds 9 and 11 move to garment rows of
    // their own (84, 85 and 87), while kind 0 of kit 3 stays on its kit's row.
    EXPECT_EQ(BER_getKindFileEntry(0, 3, 0, 1), 82);
    EXPECT_EQ(BER_getKindFileEntry(9, 0, 0, 1), 84);
    EXPECT_EQ(BER_getKindFileEntry(9, 2, 0, 1), 85);
    EXPECT_EQ(BER_getKindFileEntry(11, 2, 0, 1), 87);
    EXPECT_EQ(BER_getKindFileEntry(9, 2, 0, 0), 81);
    // No row of the table belongs to this kind, so -1 must be checked for before it is used as an
    // index.
    EXPECT_EQ(BER_getKindFileEntry(19, 0, 0, 0), -1);
}

TEST(BerPlayers, ShirtNumbers)
{
    // A position without a digit holds 10, one past the digits 0 to 9. So 7 fills the centre and
    // leaves the pair at 10, 23 splits into 2 and 3 and leaves the centre at 10, and 0 counts as a
    // one-digit number. From 100 up the two-digit part is still named, but all three positions are
    // empty.
    const struct {
        int number;
        const char *part;
        int first, second, centre;
    } cases[] = {{7, "odn", 10, 10, 7}, {0, "odn", 10, 10, 0},   {23, "tdn", 2, 3, 10},
                 {10, "tdn", 1, 0, 10}, {99, "tdn", 9, 9, 10},  {150, "tdn", 10, 10, 10},
                 {255, "tdn", 10, 10, 10}};
    for (const auto &c : cases) {
        int first, second, centre;
        BER_numberDigits(c.number, &first, &second, &centre);
        EXPECT_STREQ(BER_numberPart(c.number), c.part) << c.number;
        EXPECT_EQ(first, c.first) << c.number;
        EXPECT_EQ(second, c.second) << c.number;
        EXPECT_EQ(centre, c.centre) << c.number;
    }
}

TEST(BerPlayers, BandColour)
{
    KitRecord k = {};
    // The cases fit a search through 19, 22, 1 and 13, in that order, for the first value not
    // among the kit's first three colours. With 19 and 22 taken, a third colour of 4 leaves 1
    // free, while a third colour of 1 pushes the choice on to 13.
    const struct {
        int c[3];
        int band;
    } cases[] = {{{1, 2, 3}, 19}, {{19, 2, 3}, 22}, {{19, 22, 1}, 13}, {{19, 22, 4}, 1}};
    for (const auto &c : cases) {
        std::memcpy(k.colours, c.c, sizeof c.c);
        EXPECT_EQ(BER_getBandColour(&k), c.band);
    }
}

// A palette of n entries: a 16-byte head, then b, g, r, a.
std::vector<uint8_t> palette(int n)
{
    // Entries begin as all zeros, alpha included, so a later check can tell a written entry from
    // an untouched one. For 256 entries this is 16 + 1024 = 1040 bytes.
    std::vector<uint8_t> p(16 + 4 * (size_t)n, 0);
    // The marker that BER_fillKitPaletteRow looks for on both sides before it copies.
    p[0] = '*';
    return p;
}

TEST(BerPlayers, RemapKitPalette)
{
    // Two palettes take part: pal holds the colours that are read and rewritten, and own holds the
    // mixing weights in the colour bytes of the entry being rebuilt.
    std::vector<uint8_t> pal = palette(256), own = palette(256);
    auto set = [](std::vector<uint8_t> &p, int e, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
        p[16 + 4 * e] = b;
        p[17 + 4 * e] = g;
        p[18 + 4 * e] = r;
        p[19 + 4 * e] = a;
    };
    set(pal, 0, 200, 100, 50, 9);
    set(pal, 1, 40, 80, 120, 9);
    set(pal, 2, 255, 255, 255, 9);
    set(pal, 64, 1, 2, 3, 77);
    set(pal, 66, 1, 2, 3, 88);
    // Row 0 (entry 64): half of entry 1 and a quarter of entry 0 (source 64
    // is the base and counts as entry 0); row 1 (entry 65): entry 2 at
    // weight 1/256 (weights of 0 count nothing); row 2 (entry 66): all of
    // the rebuilt entry 65 and of entry 2, wrapping in 8 bits.
    set(own, 64, 127, 63, 0, 0);
    set(own, 65, 0, 0, 0, 0);
    set(own, 66, 255, 255, 0, 0);
    // Byte 4 is the first entry to rebuild (64), byte 5 the number of rows (3) and byte 6 the
    // sources in a row (2). The source entries follow from byte 8, row after row: 1 and 64, 2 and
    // 2, 65 and 2, so 8 + 3 * 2 = 14 bytes. A stored weight w counts as w + 1 in 256, so 127 is a
    // half, 63 a quarter and 255 the whole, but a stored 0 adds nothing.
    const std::vector<uint8_t> mix = {0xAA, 0, 0, 0, 64, 3, 2, 0, 1, 64, 2, 2, 65, 2};
    ASSERT_EQ(BER_remapKitPalette(mix.data(), mix.size(), own.data(), 256, pal.data(), 256), 1);
    // Each product is cut to a whole number before the sum: blue 20 + 50 = 70, green 40 + 25 = 65,
    // red 60 + 12 = 72, where 50 * 64 / 256 is 12.5. Summing first and shifting once could give a
    // different result.
    const int b64 = (40 * 128 >> 8) + (200 * 64 >> 8), g64 = (80 * 128 >> 8) + (100 * 64 >> 8),
              r64 = (120 * 128 >> 8) + (50 * 64 >> 8);
    EXPECT_EQ(pal[16 + 4 * 64], b64);
    EXPECT_EQ(pal[17 + 4 * 64], g64);
    EXPECT_EQ(pal[18 + 4 * 64], r64);
    // The rebuild writes the three colour bytes and leaves the entry's alpha as it was.
    EXPECT_EQ(pal[19 + 4 * 64], 77);
    // Both weights of this row are 0, so nothing is added up and the entry turns black.
    EXPECT_EQ(pal[16 + 4 * 65], 0);
    set(own, 65, 255, 0, 0, 0);
    set(pal, 66, 1, 2, 3, 88);
    ASSERT_EQ(BER_remapKitPalette(mix.data(), mix.size(), own.data(), 256, pal.data(), 256), 1);
    EXPECT_EQ(pal[16 + 4 * 65], 255);
    // Rows are worked in order and read what earlier rows wrote: entry 65 has just become 255, and
    // adding entry 2 gives 510, which is 254 in 8 bits. Taking the sources from a copy of the old
    // palette would break this.
    EXPECT_EQ(pal[16 + 4 * 66], (uint8_t)(255 + 255));
    EXPECT_EQ(pal[18 + 4 * 66], (uint8_t)(255 + 255));
    EXPECT_EQ(pal[19 + 4 * 66], 88);
    // Refused tables leave the palette alone.
    const std::vector<uint8_t> before = pal;
    // Each table breaks one rule, with the lengths otherwise right where that matters. The second
    // has its full 8 + 7 bytes but would reach entry 250 + 6 = 256. The third is long enough too,
    // but an entry has just four bytes to hold weights. The fourth needs 8 + 2 * 2 = 12 bytes and
    // has 11.
    const std::vector<std::vector<uint8_t>> refused = {
        {0xAB, 0, 0, 0, 64, 1, 1, 0, 1},          // not a mix table
        {0xAA, 0, 0, 0, 250, 7, 1, 0, 1, 1, 1, 1, 1, 1, 1}, // past 256 entries
        {0xAA, 0, 0, 0, 64, 1, 5, 0, 1, 1, 1, 1, 1},    // five sources
        {0xAA, 0, 0, 0, 64, 2, 2, 0, 1, 1, 1},          // a row short
        {0xAA, 0, 0},                                   // no head
    };
    for (const auto &m : refused)
        EXPECT_EQ(BER_remapKitPalette(m.data(), m.size(), own.data(), 256, pal.data(), 256), 0);
    // A table beyond a short palette is refused too.
    EXPECT_EQ(BER_remapKitPalette(mix.data(), mix.size(), own.data(), 64, pal.data(), 256), 0);
    // Compares every byte, so a refusal has to come before the first write and not halfway through
    // the rows.
    EXPECT_EQ(pal, before);
    // Base 255 counts as entry 0.
    const std::vector<uint8_t> low = {0xAA, 0, 0, 0, 255, 1, 1, 0, 2};
    set(own, 0, 255, 0, 0, 0);
    // The one row takes entry 2 at full weight, and its weight is read from entry 0 of the second
    // palette. The blue byte of entry 0 goes from 200 to 255.
    ASSERT_EQ(BER_remapKitPalette(low.data(), low.size(), own.data(), 256, pal.data(), 256), 1);
    EXPECT_EQ(pal[16], 255);
}

// A kit colour file of n blocks, block c holding colours c * 1000 + i.
std::vector<uint8_t> colourFile(int n)
{
    // Byte 16 holds the block count and each block's offset stands at 20 + 8 * c. With three
    // blocks the directory ends at 20 + 24 = 44.
    std::vector<uint8_t> f(20 + 8 * (size_t)n, 0);
    std::memcpy(f.data(), "SHPI", 4);
    f[16] = (uint8_t)n;
    for (int c = 0; c < n; c++) {
        // The block goes at the present end of the file, so its offset is taken before the resize.
        // Three blocks start at 44, 188 and 332, and the file ends at 476. Two offset bytes are
        // written and the upper two stay 0, which limits the helper to files under 64 KB.
        const size_t at = f.size();
        f[20 + 8 * (size_t)c] = (uint8_t)at;
        f[21 + 8 * (size_t)c] = (uint8_t)(at >> 8);
        // A head of 16 bytes and 32 colours of 4 bytes: 144 in all.
        f.resize(at + 16 + 128, 0);
        f[at] = '*';
        f[at + 4] = 32;
        for (int i = 0; i < 32; i++) {
            const uint32_t v = (uint32_t)(c * 1000 + i);
            std::memcpy(&f[at + 16 + 4 * (size_t)i], &v, 4);
        }
    }
    return f;
}

TEST(BerPlayers, KitColourFileBlocksAndRows)
{
    const std::vector<uint8_t> f = colourFile(3);
    std::vector<uint8_t> pal = palette(256);
    pal[0] = '*';
    const uint8_t *block = BER_kitColourBlock(f.data(), f.size(), 2);
    ASSERT_NE(block, nullptr);
    // A row is 32 entries, so row 1 covers entries 32 to 63 and takes colours 2000 to 2031 of
    // block 2. Entry 31 is read below to see that nothing lands before the row.
    ASSERT_EQ(BER_fillKitPaletteRow(pal.data(), 1, block), 1);
    uint32_t first, last, before;
    std::memcpy(&first, &pal[16 + 4 * 32], 4);
    std::memcpy(&last, &pal[16 + 4 * 63], 4);
    std::memcpy(&before, &pal[16 + 4 * 31], 4);
    EXPECT_EQ(first, 2000u);
    EXPECT_EQ(last, 2031u);
    EXPECT_EQ(before, 0u);
    // Colours the file lacks, cut files and blocks without the marker.
    std::vector<uint8_t> unmarked = f;
    // The last block is 144 bytes long, so this clears its '*' marker and leaves the rest of the
    // file valid.
    unmarked[f.size() - 144] = 0;
    // The file holds colours 0 to 2 in 476 bytes. One byte less cuts the last colour of block 2,
    // 30 bytes end inside the 44-byte directory, and 12 end before the count.
    const struct {
        const std::vector<uint8_t> *file;
        size_t size;
        int colour;
    } refused[] = {{&f, f.size(), 3}, {&f, f.size(), -1}, {&f, f.size() - 1, 2}, {&f, 30, 0}, {&f, 12, 0},
                   {&unmarked, f.size(), 2}};
    for (const auto &r : refused)
        EXPECT_EQ(BER_kitColourBlock(r.file->data(), r.size, r.colour), nullptr) << r.colour << " " << r.size;
    // Either side without the marker copies nothing.
    std::vector<uint8_t> plain = palette(256);
    plain[0] = 0x24;
    EXPECT_EQ(BER_fillKitPaletteRow(plain.data(), 0, block), 0);
    // The bytes at 16 begin with the block count, 3, and not with the marker, so here the source
    // side is the one refused.
    EXPECT_EQ(BER_fillKitPaletteRow(pal.data(), 0, f.data() + 16), 0);
    // The eight colour words: the colour index, then colours 0..6.
    KitRecord k{};
    k.colourIndex = 9;
    for (int i = 0; i < 7; i++)
        k.colours[i] = 10 + i;
    EXPECT_EQ(BER_kitColourWord(&k, 0), 9);
    // Word 7 is colours[6], 10 + 6 = 16. The word past the last one reads as 0 and does not run
    // off the array.
    EXPECT_EQ(BER_kitColourWord(&k, 7), 16);
    EXPECT_EQ(BER_kitColourWord(&k, 8), 0);
}

TEST(BerPlayers, PreviewKitVariantAndColourPairs)
{
    // Dark digits on the light kit colours, light ones elsewhere.
    for (int kind = -1; kind <= 23; kind++) {
        const bool light = kind == 3 || kind == 6 || kind == 7 || kind == 8 || kind == 12 || kind == 19 || kind == 20;
        EXPECT_EQ(MATCHSCENE_kitVariant(kind, 0), light ? 22 : 19) << kind;
    }
    // Pairs of kit colours, each pair two different colours; outside the
    // table pair 0, outside the pair its first value.
    for (int i = 0; i < 40; i++) {
        // The two colours must differ and both lie below BER_KIT_COLOURS, so new pairs in the
        // table have to keep to both rules.
        const int a = MATCHSCENE_colourPair(i, 0), b = MATCHSCENE_colourPair(i, 1);
        EXPECT_TRUE(a >= 0 && a < BER_KIT_COLOURS && b >= 0 && b < BER_KIT_COLOURS && a != b) << i;
        EXPECT_EQ(MATCHSCENE_colourPair(i, 2), a);
        EXPECT_EQ(MATCHSCENE_colourPair(i, -1), a);
    }
    for (int i : {40, -1, 1000})
        for (int which : {0, 1})
            EXPECT_EQ(MATCHSCENE_colourPair(i, which), MATCHSCENE_colourPair(0, which));
    EXPECT_EQ(MATCHSCENE_size(), 8372);
}

TEST(BerPlayers, BoneMatricesFromQuaternions)
{
    MotionPose pose;
    std::memset(&pose, 0, sizeof pose);
    // In 16.16 fixed point sin 45 degrees is 46341. With z and w both set to it, the quaternion is
    // a quarter turn about z.
    const int32_t s = (int32_t)std::lround(std::sqrt(0.5) * 65536);
    // A w of 65536 is 1.0, which makes each bone unrotated. The all-zero quaternion left by memset
    // is not a rotation.
    for (MotionBone &b : pose.bones)
        b.rot[3] = 65536;
    pose.bones[3].rot[2] = s;
    pose.bones[3].rot[3] = s;
    // Positions are in 16.16 as well: 3 << 16 is 3.0 and -(1 << 15) is -0.5.
    pose.bones[3].pos[0] = 3 << 16;
    pose.bones[3].pos[1] = -(1 << 15);
    // Room for both forms: 26 body bones, and 17 more when the face is asked for. The return value
    // tells how many matrices were written.
    float m[43 * 16];
    EXPECT_EQ(BER_poseMatrices(&pose, nullptr, 0, m), 26);
    // Four rows of four, with the position in the fourth row. The off-diagonal terms are 2 * z * w
    // = 2 * 0.7071 * 0.7071 = 1, negative in the first row and positive in the second; swapping
    // the signs would turn the bone the other way.
    const float expect[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 3, -0.5f, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m[16 * 3 + i], expect[i], 1e-4f) << i;
    EXPECT_EQ(m[0], 1.0f);
    // With the face: 17 face bones, the default table without a face pose,
    // their fourth row's last word 0.
    EXPECT_EQ(BER_poseMatrices(&pose, nullptr, 1, m), 43);
    // Face bones follow the body: 26 is the first and 26 + 16 = 42 the last.
    EXPECT_NEAR(m[16 * 26 + 12], 6.7635f, 1e-4f);
    EXPECT_NEAR(m[16 * 42 + 13], 7.8777f, 1e-4f);
    EXPECT_EQ(m[16 * 42 + 15], 0.0f);
    EXPECT_EQ(m[16 * 42 + 10], 1.0f);
    // Three 16-bit coordinates for each of the 17 face bones. They use a finer scale than the
    // body's: 2048 comes out as 2.0, so 1024 is one unit.
    int16_t face[51] = {};
    face[0] = 2048;
    BER_poseMatrices(&pose, face, 1, m);
    EXPECT_EQ(m[16 * 26 + 12], 2.0f);
}

TEST(BerPlayers, HandCommandsToStates)
{
    // A command is not the state itself: 0 gives state 1 and 1 gives state 0. Commands 5 and 6
    // have no state and give -1, which the caller must tell apart from a real one.
    const struct {
        int command, state;
    } cases[] = {{0, 1}, {1, 0}, {4, 2}, {6, -1}, {5, -1}};
    for (const auto &c : cases) {
        int right, left;
        // The right hand's command sits in bits 6 to 8 and the left's in bits 3 to 5. Command 4
        // gives 4 << 6 | 3 << 3 = 280. The left gets 7 minus the right, which can never equal it,
        // so swapped hands would show.
        BER_handCommands((uint32_t)c.command << 6 | (uint32_t)(7 - c.command) << 3, &right, &left);
        EXPECT_EQ(right, c.command);
        EXPECT_EQ(left, 7 - c.command);
        EXPECT_EQ(BER_handState(c.command), c.state);
    }
}

// A faces' archive ("BIGF" form) whose members are small face files named
// as given; a member named with a leading '!' holds bytes that are no shape.
std::vector<uint8_t> faceArchive(const std::vector<std::string> &names)
{
    // A vector of pairs keeps the members in the order given, so the directory has the order of
    // the list.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    for (const std::string &n : names) {
        std::vector<uint8_t> bytes;
        if (n[0] == '!') {
            bytes.assign(40, 0xEE);
        } else {
            ShapeSourceFile f;
            for (const char *shape : {"lifa", "mifa", "hifa"}) {
                ShapeSource src;
                src.name = shape;
                src.type = 0x7D;
                src.width = src.height = 8;
                src.pixels = "solid:FFC09070";
                f.shapes.push_back(src);
            }
            std::string err;
            // ASSERT_TRUE returns without a value and cannot stand in a function that returns one,
            // so a failed build is recorded here and the archive is still made.
            EXPECT_TRUE(SHAPESRC_build(f, ".", bytes, err)) << err;
        }
        members.emplace_back(n[0] == '!' ? n.substr(1) : n, bytes);
    }
    // The head takes 16 bytes. Each directory entry is a 4-byte offset, a 4-byte size and the name
    // with its closing zero, so 9 bytes plus the name: 21 for "01000006.fsh".
    size_t dir = 16;
    for (auto &m : members)
        dir += 9 + m.first.size();
    size_t total = dir;
    for (auto &m : members)
        total = (total + 3) / 4 * 4 + m.second.size();
    std::vector<uint8_t> img(total, 0);
    // Numbers in the archive are written high byte first, whatever the byte order of the machine.
    auto be32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            img[at + (size_t)i] = (uint8_t)(v >> (24 - 8 * i));
    };
    std::memcpy(img.data(), "BIGF", 4);
    be32(4, (uint32_t)total);
    be32(8, (uint32_t)members.size());
    be32(12, (uint32_t)dir);
    size_t p = 16, offset = dir;
    for (auto &m : members) {
        offset = (offset + 3) / 4 * 4;
        be32(p, (uint32_t)offset);
        be32(p + 4, (uint32_t)m.second.size());
        // One byte more than the name's length, to take the closing zero that the 9 in the entry
        // size allows for.
        std::memcpy(img.data() + p + 8, m.first.c_str(), m.first.size() + 1);
        p += 9 + m.first.size();
        std::memcpy(img.data() + offset, m.second.data(), m.second.size());
        offset += m.second.size();
    }
    return img;
}

TEST(BerPlayers, FaceFileFallsBackToTheNearestLook)
{
    // Head 1 skin 0 holds builds 6, 10, 17 of class 0 and build 10 of class
    // 1; build 9 is damaged; head 0 holds a class-3 face; skin 1 one face.
    std::vector<uint8_t> faces = faceArchive({"01000006.fsh", "!01000009.fsh", "01000010.fsh", "01000017.fsh",
                                              "01000110.fsh", "00000304.fsh", "01010008.fsh", "face123.fsh"});
    // The file names read in pairs of digits: head, skin, hair class and build. So 01000110 is
    // head 1, skin 0, class 1, build 10, and 00000304 is head 0, class 3, build 4. The search
    // gives way on build, class and head, but not on skin.
    struct Case {
        int head, skin, hairClass, build, variant;
        const char *face;
    } cases[] = {
        {1, 0, 0, 17, 0, "01000017.fsh"},      // its own
        {1, 0, 0, 8, 0, "01000006.fsh"},       // 9 is no shape; 6 and 10 as near: the lower
        {1, 0, 0, 13, 0, "01000010.fsh"},      // nearest build
        {1, 0, 1, 3, 0, "01000110.fsh"},       // its own class first
        {1, 0, 2, 16, 0, "01000017.fsh"},      // class 2 has none: class 0
        {2, 0, 3, 0, 0, "00000304.fsh"},       // head 2 has none: head 0
        {1, 1, 3, 18, 0, "01010008.fsh"},      // the skin is kept
        {1, 0, 0, 0, 123, "face123.fsh"},      // a numbered face
        {1, 0, 0, 17, 124, "01000017.fsh"},    // a missing numbered face: the look's
        {1, 0, 0, 2147483647, 0, "01000017.fsh"}, // a build past the names
        {1, 2, 0, 8, 0, ""},                   // no face of that skin anywhere
        {0, 2, 0, -5, 0, ""},
    };
    for (const Case &c : cases) {
        SceneObject o{};
        o.head = c.head;
        o.skin = c.skin;
        o.hairColourClass = c.hairClass;
        o.bodyType = c.build;
        o.headVariant = c.variant;
        // Starts with some text, so a search that finds nothing has to clear the name as well as
        // return null.
        char name[32] = "x";
        const void *face = BER_findFaceFile(faces.data(), faces.size(), &o, name);
        SCOPED_TRACE(std::to_string(c.head) + "/" + std::to_string(c.skin) + "/" + std::to_string(c.hairClass) + "/" +
                     std::to_string(c.build) + "/" + std::to_string(c.variant));
        EXPECT_STREQ(name, c.face);
        EXPECT_EQ(face != nullptr, c.face[0] != 0);
        // A name alone does not prove the pointer is right: the bytes it points at must read as a
        // shape file with the high-detail face in it.
        if (face) {
            EXPECT_NE(SHAPE_find(face, "hifa"), nullptr);
        }
    }
    SceneObject o{};
    char name[32];
    EXPECT_EQ(BER_findFaceFile(nullptr, 0, &o, name), nullptr);
    EXPECT_EQ(BER_findFaceFile(faces.data(), 12, &o, name), nullptr); // cut inside the directory
}

TEST(BerPlayers, PopupItemsByTeamOptions)
{
    int words[10] = {0, 1, 2, 3, 4, 0, 0, 0, 0, 1};
    BER_setPopupTeamWords(words, 0, 0);
    // The answer hangs on the id and the kind together: 77 is hidden for kind 12 but shown for
    // kind 3, and 79 is shown for 12 but hidden for 13.
    const struct {
        int id, kind, shown;
    } cases[] = {{113, 0, 1}, {123, 0, 0}, {133, 0, 0}, {114, 0, 1}, {124, 0, 1}, {134, 0, 0}, {125, 0, 0},
                 {135, 0, 1}, {116, 0, 1}, {136, 0, 0}, {142, 0, 0}, {132, 0, 1}, {117, 0, 1}, {127, 0, 1},
                 {77, 12, 0}, {78, 12, 0}, {79, 12, 1}, {79, 13, 0}, {76, 13, 0}, {155, 25, 0}, {154, 25, 1},
                 {77, 3, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(BER_isPopupItemShown(c.id, c.kind), c.shown) << c.id << " " << c.kind;
    // With the same words, changing the last argument from 0 to 13 hides 154 and shows 155 in its
    // place.
    BER_setPopupTeamWords(words, 0, 13);
    EXPECT_EQ(BER_isPopupItemShown(154, 25), 0);
    EXPECT_EQ(BER_isPopupItemShown(155, 25), 1);
    // The words are local to this test, so the setting is cleared before they go.
    BER_setPopupTeamWords(nullptr, 0, 0);
}

// The animation clock driven by the timer's test mode.
class AnimClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test mode goes on before the clock starts, so that time moves by TIMER_testAdvance and
        // the timings below come out the same on each run.
        TIMER_testMode(1);
        STEPCLOCK_start();
        // Takes the clock half a second on from its start before a test runs.
        tick(30);
        RLIB_setoption(4, 14);
        RLIB_setup();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the slots go before the library is purged, and the clock stops
        // before the timer leaves test mode.
        BER_freeAnimSlots();
        RLIB_purge();
        STEPCLOCK_stop();
        TIMER_testMode(0);
    }
    // Frames until the clock has moved on n sixtieths.
    static void tick(int n)
    {
        // Waits on the clock's own total and does not assume that one timer step is one sixtieth.
        const uint32_t target = STEPCLOCK_getTotalTicks() + (uint32_t)n;
        while (STEPCLOCK_getTotalTicks() < target) {
            TIMER_testAdvance(1);
            STEPCLOCK_tick();
        }
    }
};

TEST_F(AnimClock, SlotsAreTakenAndReleased)
{
    BER_allocAnimSlots(2);
    AnimSlot *a = BER_takeAnimSlot(), *b = BER_takeAnimSlot();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(BER_takeAnimSlot(), nullptr);
    BER_releaseAnimSlot(a);
    // A released slot can be had again at once, and it is the same one, since b is still taken.
    EXPECT_EQ(BER_takeAnimSlot(), a);
    // A second allocation replaces the pool: the count is 3 and not 2 + 3.
    BER_allocAnimSlots(3);
    EXPECT_EQ(BER_getAnimSlotCount(), 3);
}

TEST_F(AnimClock, CrossFadeReachesZeroAfterItsTimeAndHoldsNext)
{
    BER_allocAnimSlots(100);
    AnimSlot *s = BER_takeAnimSlot();
    ASSERT_NE(s, nullptr);
    BER_holdAnimSlot(s, nullptr, 0, 1);
    EXPECT_EQ(s->state, ANIMSLOT_HOLD);
    // 0.2 seconds is 12 sixtieths, so the weight falls by 1/12 a tick: 0.75 after 3 ticks, 0 after
    // 12.
    BER_fadeAnimSlot(s, nullptr, 0, 1, 0, 0, 0.2f);
    // The first update starts the fade and takes its starting time from the clock, so the weight
    // is still 1.
    BER_updateAnimSlots(); // starts
    EXPECT_EQ(s->phase, ANIMPHASE_RUNNING);
    EXPECT_EQ(s->weight, 1.0f);
    for (int t = 1; t <= 11; t++) {
        tick(1);
        BER_updateAnimSlots();
        EXPECT_NEAR(s->weight, 1.0f - (float)t / 12.0f, 1e-5f) << t;
        EXPECT_EQ(s->state, ANIMSLOT_FADE);
    }
    tick(1);
    BER_updateAnimSlots();
    EXPECT_EQ(s->weight, 0.0f);
    EXPECT_EQ(s->phase, ANIMPHASE_FINISHED);
    // The update that brings the weight to 0 leaves the slot in its fade. The one after it turns
    // the slot into a hold, even with no time gone by, so a caller sees one finished frame in
    // between.
    BER_updateAnimSlots(); // the next frame, the clock unmoved
    EXPECT_EQ(s->state, ANIMSLOT_HOLD);
    EXPECT_EQ(s->fromFrame, 0);
    EXPECT_EQ(s->toFrame, 0);
}

TEST_F(AnimClock, ForeverRecordNeverAdvances)
{
    // A record gives the group, the keyframe set, two frame numbers, the repeat count and the time
    // in seconds. Repeat -1 runs without end, so the second record, set 4, must not be reached. A
    // group of -1 closes the table.
    const SequenceRecord table[] = {{1, 3, 0, 3, -1, 0.1f}, {1, 4, 0, 2, 0, 0.1f}, {-1, -1, 0, 0, 0, 0}};
    SequencePlayer p = {};
    p.attribs = RLIB_sceneattribs(RLIB_getscene(0));
    BER_startSequence(table, &p, 1, 0);
    std::vector<int> frames;
    for (int i = 0; i < 40; i++) {
        BER_advanceSequence(&p);
        EXPECT_EQ(p.record, 0);
        EXPECT_EQ(p.toSet, 3);
        frames.push_back(p.currentFrame);
        tick(6);
    }
    // Frame 3 must turn up, so the sequence really played and did not merely stay on its first
    // frame.
    EXPECT_NE(std::find(frames.begin(), frames.end(), 3), frames.end());
    EXPECT_EQ(p.current[0].repeat, -1);
}

TEST_F(AnimClock, ReactionPlaysOnceThenTheIdleRunRestarts)
{
    // The idle table holds group 1 and then group 2. Set 9 belongs to group 2 and must not appear,
    // as the player was started in group 1.
    const SequenceRecord idle[] = {{1, 0, 0, 2, -1, 0.1f}, {2, 9, 0, 2, -1, 0.1f}, {-1, -1, 0, 0, 0, 0}};
    const SequenceRecord reaction[] = {{1, 5, 0, 1, 1, 0.1f}, {1, 6, 0, 1, 1, 0.1f}, {-1, -1, 0, 0, 0, 0}};
    SequencePlayer p = {};
    p.attribs = RLIB_sceneattribs(RLIB_getscene(0));
    BER_startSequence(idle, &p, 1, 0);
    BER_advanceSequence(&p);
    tick(6);
    BER_playSequence(reaction, &p, 1);
    std::vector<int> sets;
    for (int i = 0; i < 30; i++) {
        BER_advanceSequence(&p);
        // Notes a set when it changes, so 30 steps come down to the order of the sets: 5, then 6,
        // then back to the idle run's 0.
        if (sets.empty() || sets.back() != p.toSet)
            sets.push_back(p.toSet);
        tick(6);
    }
    EXPECT_EQ(sets, (std::vector<int>{5, 6, 0}));
    // The base run is kept apart from the reaction, which is how the player knows what to go back
    // to.
    EXPECT_EQ(p.base[0].keyframeSet, 0);
    // A group missing from the table leaves the player as it was.
    BER_playSequence(reaction, &p, 4);
    EXPECT_EQ(p.toSet, 0);
}

TEST_F(AnimClock, RandomStartComesFromTheVisualGenerator)
{
    // The generator's own sequence from state 1 (the test program is its
    // first user).
    const SequenceRecord table[] = {{1, 0, 0, 10, 3, 0.125f}, {-1, -1, 0, 0, 0, 0}};
    SequencePlayer p = {};
    p.attribs = RLIB_sceneattribs(RLIB_getscene(0));
    BER_startSequence(table, &p, 1, 1);
    // The first draw from state 1 is 41, and 41 % 10 makes the start frame 1. A draw taken earlier
    // in the same process would shift this, so the result depends on the order the tests run in.
    EXPECT_EQ(p.currentFrame, 41 % 10);
    EXPECT_EQ(p.nextFrame, p.currentFrame + 1);
    // This is the second value of the generator, so starting the sequence used up exactly one
    // draw.
    EXPECT_EQ(BER_visualRand(), 18467);
    // The built-in tables' sizes and the idle rotation from the second.
    auto size = [](const SequenceRecord *t) {
        // Counts the records before the closing group of -1, so the sizes below leave the closing
        // record out.
        int n = 0;
        while (t[n].group != -1)
            n++;
        return n;
    };
    const int sizes[] = {27, 9, 13, 13, 12};
    for (int t = 0; t < 5; t++)
        EXPECT_EQ(size(BER_getSequenceTable(t)), sizes[t]) << t;
    EXPECT_EQ(BER_getSequenceTable(5), nullptr);
    // Puts the rotation back to its beginning, so the sizes that follow do not depend on earlier
    // calls.
    BER_resetIdleSequence();
    const int idle[] = {3, 2, 2, 3, 3};
    for (int n : idle)
        EXPECT_EQ(size(BER_nextIdleSequence()), n);
}

} // namespace

namespace {

std::vector<uint8_t> readData(const std::string &name)
{
    // A file that cannot be opened gives an empty vector, which row() reports by name.
    std::ifstream f(std::string(KAVO_BUILD_DIR) + "/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The figures built from the game's own data on the null driver.
class PlayerBuild : public ::testing::Test {
protected:
    // The table's rows point into these buffers, and rows filled by member() point into an
    // archive's buffer. The buffers must therefore stay as they are while the table is in use.
    std::vector<uint8_t> files[BEFILE_ENTRIES];
    BEFILE_entry entries[BEFILE_ENTRIES] = {};
    BEFILE_table table{BEFILE_ENTRIES, entries, 0, {}};

    void row(int r, const std::string &name)
    {
        files[r] = readData(name);
        // A failed assertion here leaves this helper but not SetUp, which goes on to the next row.
        ASSERT_FALSE(files[r].empty()) << name;
        entries[r].image = files[r].data();
        entries[r].fileData = files[r].data();
        entries[r].imageSize = (int32_t)files[r].size();
    }
    // Points the row at the member inside the archive's bytes, without a copy, so the archive's
    // row must be loaded first.
    void member(int r, int archive, const char *name)
    {
        void *m = BIG_entrybynamesized(files[archive].data(), files[archive].size(), name);
        ASSERT_NE(m, nullptr) << name;
        entries[r].image = static_cast<uint8_t *>(m);
        entries[r].fileData = m;
        // The size comes from a global that the lookup fills, so it is read at once, before
        // another lookup replaces it.
        entries[r].imageSize = BIG_lastsize;
    }
    void SetUp() override
    {
        // Has to be set before the driver is loaded and the mode opened; it names the same 640 by
        // 480 by 32 mode.
        setenv("KARVEN_NULL_MODES", "640x480x32", 1);
        MEM_init(64 << 20);
        BEFILE_setTable(&table);
        row(63, "player/head.big");
        row(64, "player/player.big");
        row(65, "player/texture.big");
        static const char *const texture[] = {"layhi.tpl",   "laymed.tpl",  "laylow.tpl",  "layalpha.tpl",
                                              "skin001.fsh", "skin002.fsh", "skin003.fsh", "skin004.fsh"};
        for (int i = 0; i < 8; i++)
            member(66 + i, 65, texture[i]);
        row(74, "player/pkshared.fsh");
        row(75, "player/face.big");
        row(76, "player/hair.big");
        row(77, "player/jnum.big");
        row(78, "player/kits.big");
        static const char *const kits[] = {"jh00011.fsh", "jg00001.fsh", "ja00001.fsh", "jg00002.fsh", "jr00001.fsh"};
        for (int i = 0; i < 5; i++)
            member(79 + i, 78, kits[i]);
        TEXPAGE_init(100, 1500);
        ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/null.so").c_str()), 1);
        ASSERT_EQ(KARVEN_openmode(640, 480, 32, 2, 1), 1);
        RLIB_setoption(4, 14);
        RLIB_setup();
        BER_initLightTable();
        BER_setDetailLevel(100);
        BER_setLight(RLIB_newlight(), 0);
        BER_setLight(RLIB_newlight(), 1);
        BER_allocAnimSlots(100);
        // The scene is global and keeps what the last test left in it, so it is cleared before the
        // figures are laid out.
        std::memset(&BER_scene, 0, sizeof BER_scene);
        for (int k = 0; k < BER_KITS; k++) {
            BER_scene.kits[k].kitId = 1;
            BER_scene.kits[k].numberColour = 19;
        }
        BER_scene.lightingMode = 1;
        // Eleven figures to a group: 0 to 10 are home, 11 to 21 away, and from 22 on the
        // officials. Figure 12 is thus the away side's index 1, with shirt 2.
        for (int f = 0; f < BER_OBJECTS; f++) {
            SceneObject &o = BER_scene.objects[f];
            o.group = f / 11;
            o.index = f % 11;
            o.present = 1;
            // The kinds 0, 2 and 4 are the home, away and referee kits, in the order of the kit
            // rows from 79. Kind 1, set for figure 0 below, is the home keeper's.
            o.kind = o.group == 2 ? 4 : 2 * o.group;
            o.shirtNumber = o.group == 2 ? -1 : o.index + 1;
            o.hairStyle = 0;
            o.bodyType = 4;
            o.x = (float)(f * 40 - 500);
            o.vScale = o.hScale = o.limbScale = 1.0f;
            o.rightHand = o.leftHand = 1;
        }
        // One figure with open hands, beside the closed ones of the rest, so that both hand parts
        // can be looked for.
        BER_scene.objects[2].rightHand = BER_scene.objects[2].leftHand = 0;
        // A keeper, a bald player.
        BER_scene.objects[0].keeper = 1;
        BER_scene.objects[0].kind = 1;
        BER_scene.objects[5].hairStyle = 1;
    }
    void TearDown() override
    {
        // The figures go first, then the slots and the library, and the driver last, as each is
        // built on the next.
        BER_freePlayers();
        BER_freeAnimSlots();
        RLIB_purge();
        closeTestDriver();
        // The table is a member of the fixture, so the global pointer to it must not outlive the
        // test.
        BEFILE_setTable(nullptr);
        unsetenv("KARVEN_NULL_MODES");
    }
    static int shownParts(RenderModel *m, int lod, const char *prefix)
    {
        int n = 0;
        // Counts the shown parts whose names begin with the prefix; a part that is in the model
        // but hidden adds 0.
        for (ModelPart *p : m->rows[(size_t)lod].parts)
            n += p->shown && std::strncmp(p->name, prefix, std::strlen(prefix)) == 0;
        return n;
    }
};

TEST_F(PlayerBuild, ModelsSlotsHandsAndShadowsByDay)
{
    BER_buildPlayers();
    for (int f = 0; f < BER_OBJECTS; f++) {
        RenderModel *m = BER_getPlayerModel(f);
        ASSERT_NE(m, nullptr) << f;
        EXPECT_EQ(m->nodeCount, 44);
        EXPECT_EQ(m->instances.size(), 1u) << f; // one shadow by day
        for (int lod = 0; lod < 4; lod++)
            EXPECT_GT(m->rows[(size_t)lod].parts.size(), 5u) << f << " " << lod;
    }
    // The keeper's hands take the gloves' slot and show the gloves.
    for (int s = 0; s < BER_TEXTURE_SETS; s++) {
        EXPECT_EQ(BER_getPlayerTexture(0, s, 14), BER_getPlayerTexture(0, s, 6)) << s;
        EXPECT_NE(BER_getPlayerTexture(1, s, 14), BER_getPlayerTexture(1, s, 6)) << s;
        // Without this, two missing textures would pass the comparison above as equal.
        EXPECT_NE(BER_getPlayerTexture(0, s, 14), nullptr);
    }
    EXPECT_EQ(shownParts(BER_getPlayerModel(0), 0, "glov_"), 2);
    EXPECT_EQ(shownParts(BER_getPlayerModel(0), 0, "hand_"), 0);
    EXPECT_EQ(shownParts(BER_getPlayerModel(1), 0, "hand_"), 2);
    // Below the first level: the hands by their state (closed 1, open 0).
    EXPECT_EQ(shownParts(BER_getPlayerModel(1), 2, "hand_closed"), 2);
    EXPECT_EQ(shownParts(BER_getPlayerModel(1), 2, "hand_open"), 0);
    EXPECT_EQ(shownParts(BER_getPlayerModel(2), 1, "hand_open"), 2);
    // The bald player's low sets take his arm's slot for the hair; the
    // high sets keep the hair's.
    for (int s : {0, 1})
        EXPECT_EQ(BER_getPlayerTexture(5, s, 20), BER_getPlayerTexture(5, s, 13)) << s;
    EXPECT_NE(BER_getPlayerTexture(5, 3, 20), BER_getPlayerTexture(5, 3, 13));
    EXPECT_NE(BER_getPlayerTexture(4, 0, 20), BER_getPlayerTexture(4, 0, 13));
    // Every player wears a face, though the archive holds none of the
    // fixture's look (head 0, skin 0, build 4).
    for (int f = 0; f < 22; f++) {
        TexSlot *face = BER_getPlayerTexture(f, 3, 19);
        ASSERT_NE(face, nullptr) << f;
        EXPECT_NE(face->image[0].shape, nullptr) << f;
    }
    // The sides' kits: home and away shirts differ, the linesmen share the
    // referee's figure textures.
    EXPECT_NE(BER_getPlayerTexture(1, 3, 0), BER_getPlayerTexture(12, 3, 0));
    EXPECT_EQ(BER_getPlayerTexture(23, 3, 12), BER_getPlayerTexture(22, 3, 12));
    // Shirt numbers: one digit (2) shows the centre part, two (11) the pair.
    EXPECT_EQ(shownParts(BER_getPlayerModel(1), 0, "odn"), 1);
    EXPECT_EQ(shownParts(BER_getPlayerModel(1), 0, "tdn"), 0);
    EXPECT_EQ(shownParts(BER_getPlayerModel(10), 0, "tdn"), 2);
    // The officials have shirt number -1, so neither kind of number part may show.
    EXPECT_EQ(shownParts(BER_getPlayerModel(22), 0, "odn") + shownParts(BER_getPlayerModel(22), 0, "tdn"), 0);
}

// A plain home kit: its garments draw through palettes filled from the kit
// colour file, their edge entries rebuilt by the garments' mix tables; the
// other kits keep their own pictures.
TEST_F(PlayerBuild, PlainKitDrawsThroughItsColourPalettes)
{
    KitRecord &kit = BER_scene.kits[BER_KIT_HOME];
    kit.plainKit = 1;
    kit.kitId = 6; // stripes
    kit.shorts = 1;
    kit.socks = 2;
    kit.colourIndex = 3;
    const int words[7] = {19, 22, 5, 19, 22, 7, 19};
    std::copy(words, words + 7, kit.colours);
    char name[32];
    // The home shirt, shorts and socks rows. Their names follow from the kit set above, so the kit
    // must be filled first, and all of this must come before BER_buildPlayers.
    for (int r : {79, 84, 86}) {
        BER_kitFileName(r, BER_scene.kits, name);
        member(r, 78, name);
    }
    member(88, 78, "paljer.fsh");
    EXPECT_STREQ(name, "sk002.fsh");
    BER_buildPlayers();
    const uint8_t *colours = entries[88].image;
    auto entry = [](const uint8_t *pal, int e) {
        uint32_t v;
        std::memcpy(&v, pal + 16 + 4 * e, 4);
        return v;
    };
    auto block = [&](int word) {
        return BER_kitColourBlock(colours, (size_t)entries[88].imageSize, BER_kitColourWord(&kit, word));
    };
    // The eight colour words are shared out in order: words 0 to 2 to the shirt, 3 to 5 to the
    // shorts, 6 and 7 to the socks. With this kit they are 3, 19, 22, then 5, 19, 22, then 7, 19,
    // and each fills one row of 32 entries.
    static const int firstWord[3] = {0, 3, 6}, rows[3] = {3, 3, 2};
    for (int g = 0; g < 3; g++) {
        const uint8_t *pal = BER_getKitPalette(0, g);
        ASSERT_NE(pal, nullptr);
        for (int r = 0; r < rows[g]; r++) {
            const uint8_t *b = block(firstWord[g] + r);
            ASSERT_NE(b, nullptr) << g << " " << r;
            for (int i = 0; i < 32; i += 5)
                EXPECT_EQ(entry(pal, 32 * r + i), entry(b, i)) << g << " " << r << " " << i;
        }
    }
    // The shirt's ramps hold the kit colours at their middle; a mix entry
    // (between the first and the second colour) lies between the two and
    // is opaque.
    const uint8_t *shirt = BER_getKitPalette(0, 0);
    // Entry 16 is the middle of row 0, which holds word 0, colour 3. Entry 48 is 32 + 16, the
    // middle of row 1, which holds word 1, colour 19. The mask leaves alpha out.
    EXPECT_EQ(entry(shirt, 16) & 0xFFFFFFu, BER_getKitColour(3) & 0xFFFFFFu);
    EXPECT_EQ(entry(shirt, 48) & 0xFFFFFFu, BER_getKitColour(19) & 0xFFFFFFu);
    // Three rows of 32 fill entries 0 to 95, so 96 is the first entry that comes from the mix
    // table.
    for (int e = 96; e < 100; e++) {
        const uint32_t m = entry(shirt, e), a = entry(shirt, 16), b = entry(shirt, 48);
        EXPECT_EQ(m >> 24, 0xFFu) << e;
        for (int shift : {0, 8, 16}) {
            const int c = (int)(m >> shift & 0xFF), lo = (int)std::min(a >> shift & 0xFF, b >> shift & 0xFF),
                      hi = (int)std::max(a >> shift & 0xFF, b >> shift & 0xFF);
            // Each weighted product is rounded down, so a mix of two sources can fall up to 2
            // below the lower one. Rounding down cannot lift it, so the upper bound has no margin.
            EXPECT_GE(c, lo - 2) << e << " " << shift;
            EXPECT_LE(c, hi) << e << " " << shift;
        }
    }
    // The home figures' shirt, shorts and socks slots draw through them.
    const int home = 1;
    for (int k : {0, 1, 2, 3})
        EXPECT_EQ(BER_getPlayerTexture(home, 3, k)->image[0].palette, shirt) << k;
    EXPECT_EQ(BER_getPlayerTexture(home, 3, 9)->image[0].palette, BER_getKitPalette(0, 1));
    EXPECT_EQ(BER_getPlayerTexture(home, 0, 11)->image[0].palette, BER_getKitPalette(0, 2));
    // The away kit is a team's own: pictures in their colours, no palette.
    EXPECT_EQ(BER_getPlayerTexture(12, 3, 0)->image[0].palette, nullptr);
    // The away kit is not plain, so its palette was left unfilled and entry 16 is still 0.
    EXPECT_EQ(entry(BER_getKitPalette(2, 0), 16), 0u);
}

TEST_F(PlayerBuild, FourShadowsAtNight)
{
    // Lighting mode 4 gives every figure four shadow instances, where the fixture's mode 1 gives
    // one. The scene is read while the figures are built, so the mode is set first.
    BER_scene.lightingMode = 4;
    BER_scene.timeOfDay = 1;
    BER_buildPlayers();
    for (int f = 0; f < BER_OBJECTS; f++)
        ASSERT_EQ(BER_getPlayerModel(f)->instances.size(), 4u) << f;
}

} // namespace
