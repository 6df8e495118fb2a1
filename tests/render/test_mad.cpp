// The MAD decoder: dequantisation, coefficient codes and escapes, flat and
// predicted macroblocks, streams that run past a block or their end,
// motion kept inside the frame, and the conversion into window pixels.
#include "render/mad.h"

#include "cmn/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Bits from the top of 16-bit little-endian words.
struct Bits {
    std::vector<uint8_t> bytes;
    uint32_t word = 0;
    int used = 0;
    Bits &put(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; i--) {
            word = word << 1 | (value >> i & 1);
            if (++used == 16) {
                bytes.push_back(static_cast<uint8_t>(word));
                bytes.push_back(static_cast<uint8_t>(word >> 8));
                word = 0;
                used = 0;
            }
        }
        return *this;
    }
    Bits &code(const char *text)
    {
        for (; *text; text++)
            put(*text == '1', 1);
        return *this;
    }
    std::vector<uint8_t> done()
    {
        std::vector<uint8_t> out = bytes;
        if (used) {
            uint32_t w = word << (16 - used);
            out.push_back(static_cast<uint8_t>(w));
            out.push_back(static_cast<uint8_t>(w >> 8));
        }
        return out;
    }
};

uint32_t frameWord(int yl, int yr, int cb, int cr)
{
    return static_cast<uint32_t>(yl) << 24 | static_cast<uint32_t>(yr) << 16 | static_cast<uint32_t>(cb) << 8 |
           static_cast<uint32_t>(cr);
}

// A 16 x 16 frame (8 words a row) from a picture.
std::vector<uint32_t> decode(const std::vector<uint8_t> &coded, bool predicted, const uint32_t *reference,
                             int width = 16, int height = 16, int q = 1)
{
    std::vector<uint32_t> frame(MAD_framebytes(width, height) / 4, 0xDEADBEEF);
    EXPECT_EQ(MAD_beginframe(coded.data(), (int)coded.size(), predicted, q, width, height), 1);
    for (int y = 0; y < height; y += 16)
        for (int x = 0; x < width; x += 16) {
            size_t offset = (size_t)y * (width / 2) + x / 2;
            MAD_decodemacroblock(reference ? reference + offset : nullptr, frame.data() + offset, width);
        }
    return frame;
}

} // namespace

TEST(Mad, DequantisationTable)
{
    EXPECT_EQ(MAD_dequant(5, 0, 0), 32768);
    EXPECT_EQ(MAD_dequant(1, 0, 1), 5906);   // Q(0, 1) = 16: P(0, 1) itself
    EXPECT_EQ(MAD_dequant(1, 1, 1), 4258);   // Q(1, 1) = 16
    EXPECT_EQ(MAD_dequant(1, 7, 7), 558274); // P(7, 7) = 107619 times 83 / 16
    EXPECT_EQ(MAD_dequant(2, 0, 1), 11812);
    // Row u, column v of the printed matrix: Q(0, 4) = 26, Q(4, 0) = 22.
    EXPECT_NEAR((double)MAD_dequant(64, 0, 4) / MAD_dequant(64, 4, 0), 26.0 / 22.0, 1e-4);
    EXPECT_EQ(MAD_zigzag(2), 8);
    EXPECT_EQ(MAD_zigzag(63), 63);
}

TEST(Mad, CodeTableIsPrefixFreeAndComplete)
{
    int count = 0;
    for (int i = 0; i < MAD_CODES; i++) {
        uint32_t a, b;
        int la, lb;
        ASSERT_TRUE(MAD_code(i, &a, &la, nullptr, nullptr));
        count++;
        // Neither the end code '10' nor the escape '000001' is a prefix.
        EXPECT_NE(a >> (la - 2), 2u) << i;
        if (la >= 6) {
            EXPECT_NE(a >> (la - 6), 1u) << i;
        }
        for (int j = 0; j < MAD_CODES; j++) {
            MAD_code(j, &b, &lb, nullptr, nullptr);
            if (i != j && lb >= la) {
                EXPECT_NE(b >> (lb - la), a) << i << " prefixes " << j;
            }
        }
    }
    EXPECT_EQ(count, 111);
    EXPECT_FALSE(MAD_code(111, nullptr, nullptr, nullptr, nullptr));
}

TEST(Mad, CodesEscapesAndRunsPastTheBlock)
{
    // Each (run, level) code of the table, with its sign, lands at its scan
    // position.
    for (int i = 0; i < MAD_CODES; i++) {
        uint32_t bits;
        int length, run, level;
        MAD_code(i, &bits, &length, &run, &level);
        Bits b;
        b.put(0, 8).put(bits, length).put(i & 1, 1).code("10");
        std::vector<uint8_t> coded = b.done();
        MAD_beginframe(coded.data(), (int)coded.size(), 0, 1, 16, 16);
        int64_t coef[64];
        MAD_readblock(coef);
        int k = MAD_zigzag(run + 1);
        EXPECT_EQ(coef[k], (i & 1 ? -level : level) * (int64_t)MAD_dequant(1, k % 8, k / 8)) << i;
    }
    // Escape: level 0x3FF is -1, run 0.
    Bits e;
    e.put(3, 8).code("000001").put(0x3FF, 10).put(0, 6).code("000001").put(5, 10).put(2, 6).code("10");
    std::vector<uint8_t> coded = e.done();
    MAD_beginframe(coded.data(), (int)coded.size(), 0, 3, 16, 16);
    int64_t coef[64];
    MAD_readblock(coef);
    EXPECT_EQ(coef[0], 3 * 32768);
    EXPECT_EQ(coef[1], -MAD_dequant(3, 1, 0));
    EXPECT_EQ(coef[MAD_zigzag(4)], 5 * (int64_t)MAD_dequant(3, MAD_zigzag(4) % 8, MAD_zigzag(4) / 8));

    // A run past position 63 ends the block; the next block reads on.
    Bits r;
    r.put(1, 8).code("000001").put(7, 10).put(63, 6).put(2, 8).code("10");
    coded = r.done();
    MAD_beginframe(coded.data(), (int)coded.size(), 0, 1, 16, 16);
    MAD_readblock(coef);
    EXPECT_EQ(coef[0], 32768);
    for (int i = 1; i < 64; i++)
        EXPECT_EQ(coef[i], 0);
    MAD_readblock(coef);
    EXPECT_EQ(coef[0], 2 * 32768);
}

TEST(Mad, FlatKeyMacroblock)
{
    Bits b;
    for (int block = 0; block < 6; block++)
        b.put(40, 8).code("10");
    std::vector<uint32_t> f = decode(b.done(), false, nullptr);
    for (uint32_t w : f)
        EXPECT_EQ(w, frameWord(84, 84, 84, 84)); // DC 40: centred 20, stored 84

    // A picture that ends early reads zeros: DC 0 blocks, mid-grey.
    std::vector<uint32_t> empty = decode({}, false, nullptr, 32, 16);
    for (uint32_t w : empty)
        EXPECT_EQ(w, frameWord(64, 64, 64, 64));
    // Negative DC and a block with an AC coefficient go through the
    // transform and stay within the samples.
    Bits ac;
    ac.put(0xC0, 8).code("0100").put(0, 1).code("10"); // DC -64, then (0, 2)
    for (int block = 1; block < 6; block++)
        ac.put(0x7F, 8).code("10");
    f = decode(ac.done(), false, nullptr);
    EXPECT_LT(f[0] >> 24, 64u);
    EXPECT_EQ(f[4] >> 24, 64u + 63); // Y1 at DC 127: centred 63
}

TEST(Mad, PredictedMacroblocks)
{
    // A reference of 32 x 32 with a different luma in every place (chroma
    // shared by the two rows of a pair).
    std::vector<uint32_t> ref(16 * 32);
    for (int y = 0; y < 32; y++)
        for (int i = 0; i < 16; i++)
            ref[y * 16 + i] = frameWord((y * 3 + i) % 128, (y * 5 + i * 7 + 100) % 128, (i * 9 + y / 2) % 128,
                                        120 + (i + y / 2) % 8);
    auto copyOf = [&](int mx, int my) {
        Bits b;
        for (int m = 0; m < 4; m++) {
            b.code("1");
            b.code(m == 0 && mx ? "11" : "0");
            if (m == 0 && mx)
                b.put(mx + 16, 4);
            b.code(m == 0 && my ? "11" : "0");
            if (m == 0 && my)
                b.put(my + 16, 4);
            for (int block = 0; block < 6; block++)
                b.code("0");
        }
        return b.done();
    };
    std::vector<uint32_t> f = decode(copyOf(0, 0), true, ref.data(), 32, 32);
    EXPECT_EQ(f, ref);
    // Motion that leaves the frame is held at its edge: macroblock (0, 0)
    // moved by (-16, -16) copies itself.
    f = decode(copyOf(-16, -16), true, ref.data(), 32, 32);
    EXPECT_EQ(f, ref);

    // Offset c = 4 ('10' + '0011') brightens every sample, up to 127.
    Bits b;
    for (int m = 0; m < 4; m++) {
        b.code("100");
        for (int block = 0; block < 6; block++)
            b.code("10").put(3, 4);
    }
    f = decode(b.done(), true, ref.data(), 32, 32);
    for (size_t i = 0; i < f.size(); i++)
        for (int s = 0; s < 32; s += 8) {
            unsigned want = std::min(127u, (ref[i] >> s & 0xFF) + 4);
            ASSERT_EQ(f[i] >> s & 0xFF, want) << i << " " << s;
        }

    // '01' with flags for Y0 and Cr only; the rest intra at DC 0.
    Bits mixed;
    mixed.code("01").put(0b100001, 6).code("0").code("0");
    mixed.code("0");                     // Y0 copied
    for (int block = 1; block < 5; block++)
        mixed.put(0, 8).code("10");      // Y1, Y2, Y3, Cb intra
    mixed.code("0");                     // Cr copied
    f = decode(mixed.done(), true, ref.data(), 32, 32);
    // Y0 and Cr from the reference, Cb intra.
    EXPECT_EQ(f[0] & 0xFFFF00FF, ref[0] & 0xFFFF00FF);
    EXPECT_EQ(f[0] >> 8 & 0xFF, 64u);
    EXPECT_EQ(f[4] >> 24, 64u);          // Y1
}

TEST(Mad, SizesAndChunks)
{
    EXPECT_TRUE(MAD_checksize(16, 16));
    EXPECT_TRUE(MAD_checksize(1024, 1024));
    const std::pair<int, int> bad[] = {{0, 16}, {17, 16}, {16, 8}, {1040, 16}, {16, -16}};
    for (auto [w, h] : bad)
        EXPECT_FALSE(MAD_checksize(w, h)) << w << "x" << h;
    uint8_t c[40] = {'M', 'A', 'D', 'k', 40, 0, 0, 0};
    c[16] = 32, c[18] = 16, c[21] = 0xFE;
    MadChunk chunk;
    ASSERT_TRUE(MAD_parsechunk(c, sizeof c, &chunk));
    EXPECT_EQ(chunk.tag, (uint32_t)MAD_TAG_KEY);
    EXPECT_EQ(chunk.width, 32);
    EXPECT_EQ(chunk.q, -2);
    EXPECT_EQ(chunk.codedBytes, 16);
    EXPECT_FALSE(MAD_parsechunk(c, 39, &chunk)); // size beyond the data
    c[3] = 'x';
    EXPECT_FALSE(MAD_parsechunk(c, sizeof c, &chunk));
    c[3] = 'k';
    c[16] = 24; // not a multiple of 16
    ASSERT_TRUE(MAD_parsechunk(c, sizeof c, &chunk));
    std::vector<uint32_t> out(24 * 16 / 2);
    EXPECT_FALSE(MAD_decodeframe(&chunk, nullptr, out.data()));
}

TEST(Mad, ColoursAndPairs)
{
    // R = 2 (Y + round(1.402 (Cr - 63.5))) + 1, clamped.
    EXPECT_EQ(MAD_rgb(0, 64, 64), 0x030103u);
    EXPECT_EQ(MAD_rgb(100, 64, 64) >> 16, 2u * (100 + 1) + 1);
    EXPECT_EQ(MAD_rgb(127, 127, 127), 0xFF79FFu); // green 2 (127 - 22 - 45) + 1
    EXPECT_EQ(MAD_rgb(0, 0, 0) >> 16, 0u);

    // 16-bit pairs: the left pixel rounded, the right truncated.
    WindowRec *w = WINDOW_create(32, 16, 16, 0);
    WINDOW_set(w);
    std::vector<uint32_t> frame(8 * 16, frameWord(50, 50, 64, 64));
    ASSERT_EQ(MAD_convertframe(0, 0, frame.data(), 16, 16, 0), 0);
    auto *p = static_cast<uint16_t *>(w->pixels);
    uint32_t rgb = MAD_rgb(50, 64, 64);
    int r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    EXPECT_EQ(p[0], (std::min((r + 4) >> 3, 31) << 11 | std::min((g + 2) >> 2, 63) << 5 | std::min((b + 4) >> 3, 31)));
    EXPECT_EQ(p[1], (r >> 3 << 11 | g >> 2 << 5 | b >> 3));
    EXPECT_EQ(p[16], 0); // beside the frame
    WINDOW_release();
    WINDOW_kill(w);
}

TEST(Mad, ConvertClipsModesAndDepths)
{
    std::vector<uint32_t> frame(16 * 32);
    for (int y = 0; y < 32; y++)
        for (int i = 0; i < 16; i++)
            frame[y * 16 + i] = frameWord((4 * i + y) % 128, (4 * i + 2 + y) % 128, 64, 64);
    WindowRec *w = WINDOW_create(64, 64, 16, 0);
    WINDOW_set(w);
    auto px = [&](int x, int y) { return static_cast<uint16_t *>(w->pixels)[y * 64 + x]; };
    EXPECT_EQ(MAD_convertframe(0, 0, frame.data(), 32, 32, 4), -1);
    EXPECT_EQ(MAD_convertframe(0, 0, frame.data(), 32, 32, -1), -1);
    // x = -5: its low bit from the (aligned) pixel address makes -6; the
    // first whole word inside the clip rectangle is word 3 at x 0.
    ASSERT_EQ(MAD_convertframe(-5, 0, frame.data(), 32, 32, 0), 0);
    WindowRec *ref = WINDOW_create(64, 64, 16, 0);
    WINDOW_set(ref);
    MAD_convertframe(0, 0, frame.data() + 3, 26, 1, 0);
    uint32_t first = *static_cast<uint32_t *>(ref->pixels);
    WINDOW_kill(ref);
    WINDOW_set(w);
    uint32_t got;
    std::memcpy(&got, w->pixels, 4);
    EXPECT_EQ(got, first);
    EXPECT_EQ(px(26, 0), 0u); // 13 words from x 0
    EXPECT_NE(px(25, 0), 0u);

    // Double size: frame rows on even window rows; mode 1 leaves the odd
    // rows, mode 2 fills them with the averaged rows.
    std::memset(w->pixels, 0, 64 * 64 * 2);
    ASSERT_EQ(MAD_convertframe(0, 0, frame.data(), 32, 32, 1), 0);
    EXPECT_EQ(px(0, 1), 0u);
    EXPECT_NE(px(63, 62), 0u);
    std::memset(w->pixels, 0, 64 * 64 * 2);
    ASSERT_EQ(MAD_convertframe(0, 0, frame.data(), 32, 32, 2), 0);
    EXPECT_NE(px(4, 1), 0u);
    // Mode 3: the second pixel of each pair is the average with the next.
    std::vector<uint32_t> stripes(8 * 16, frameWord(10, 90, 64, 64));
    ASSERT_EQ(MAD_convertframe(0, 0, stripes.data(), 16, 16, 2), 0);
    uint16_t twice = px(1, 0), right = px(3, 0);
    ASSERT_EQ(MAD_convertframe(0, 0, stripes.data(), 16, 16, 3), 0);
    EXPECT_NE(px(1, 0), twice);
    EXPECT_EQ(px(1, 0), px(3, 0)); // luma 50 both: (10 + 90) / 2 and (90 + 10) / 2
    EXPECT_NE(px(3, 0), right);
    WINDOW_release();
    WINDOW_kill(w);

    WindowRec *w32 = WINDOW_create(32, 32, 32, 0);
    WINDOW_set(w32);
    EXPECT_EQ(MAD_convertframe(0, 0, frame.data(), 32, 32, 1), -2);
    ASSERT_EQ(MAD_convertframe(0, 0, frame.data(), 32, 32, 0), 0);
    EXPECT_EQ(static_cast<uint32_t *>(w32->pixels)[1], MAD_rgb(frame[0] >> 16 & 0x7F, 64, 64));
    WINDOW_release();
    WINDOW_kill(w32);
    WindowRec *w8 = WINDOW_create(32, 32, 8, 0);
    WINDOW_set(w8);
    EXPECT_EQ(MAD_convertframe(0, 0, frame.data(), 32, 32, 0), -2);
    WINDOW_release();
    WINDOW_kill(w8);
}

TEST(Mad, LargeDoubleSizeDrawsLetGoOfTheWindowBetweenPasses)
{
    // 256 x 192 at double size covers 196608 pixels: the window is released
    // and selected again before the rows between are filled.
    std::vector<uint32_t> frame(128 * 192, frameWord(90, 90, 64, 64));
    WindowRec *w = WINDOW_create(512, 384, 16, 0);
    WINDOW_set(w);
    WINDOW_setclip(0, 0, 512, 384);
    ASSERT_EQ(MAD_convertframe(0, 0, frame.data(), 256, 192, 2), 0);
    auto *p = static_cast<uint16_t *>(w->pixels);
    EXPECT_NE(p[0], 0);
    EXPECT_EQ(p[383 * 512 + 510], p[382 * 512 + 510]); // the last row between, from the same colours
    EXPECT_EQ(WINDOW_current()->pixels, w->pixels);
    EXPECT_EQ(WINDOW_current()->x1, 512);
    WINDOW_release();
    WINDOW_kill(w);
}
