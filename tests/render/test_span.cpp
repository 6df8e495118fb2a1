// Software span rasterisers: the unrolled 8-bit loops against the
// pixel-by-pixel rule of every mode, the 16-bit and palette spans, the
// bilinear kernel and filter, and the edge clippers.
#include "render/span.h"

#include "../cmn/shapefixture.h"
#include "cmn/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// A texture of w x h texels of b bytes with its row table (a 0 word in
// front, as the renderer's tables have), installed in SPAN_state.
struct Texture {
    int w, h, bytes;
    std::vector<uint8_t> texels;
    std::vector<int32_t> rows;
    Texture(int width, int height, int texelBytes) : w(width), h(height), bytes(texelBytes)
    {
        texels.resize(static_cast<size_t>(w) * h * bytes);
        rows.push_back(0);
        for (int k = 0; k <= h + 1; k++)
            rows.push_back(k * w * bytes);
        for (size_t i = 0; i < texels.size(); i++)
            texels[i] = static_cast<uint8_t>((i * 37 + i / 7) % 256);
        SPAN_state = SpanState{};
        SPAN_state.texels = texels.data();
        SPAN_state.rowTable = rows.data();
        SPAN_state.rowOrigin = 1 << 16;
        SPAN_state.width = w;
        SPAN_state.height = h;
    }
    const uint8_t *at(int32_t u, int32_t v) const { return &texels[(static_cast<size_t>(v >> 16) * w + (u >> 16)) * bytes]; }
};

// The rule of one pixel of the 8-bit group's modes.
int rule8(int mode, uint8_t t, uint8_t d)
{
    const SpanState &s = SPAN_state;
    switch (mode) {
    case 0: return t;
    case 1: case 3: return t == 255 ? d : t;
    case 2: return t == 255 ? d : t == 254 ? s.translucency[d] : t;
    case 4: return s.indexMap[t];
    case 5: return t == 255 ? d : s.indexMap[t];
    case 6: return t == 255 ? d : t == 254 ? s.translucency[d] : s.indexMap[t];
    default: return s.blendTables[t] ? s.blendTables[t][d] : t;
    }
}

} // namespace

TEST(Span, EightBitModesMatchThePixelRuleAtEveryLengthAndAlignment)
{
    Texture tex(16, 16, 1);
    // Plenty of 254s and 255s among the texels.
    for (size_t i = 0; i < tex.texels.size(); i += 3)
        tex.texels[i] = static_cast<uint8_t>(254 + (i / 3) % 2);
    uint8_t translucency[256], indexMap[256], half[256];
    const uint8_t *blend[256] = {};
    for (int i = 0; i < 256; i++) {
        translucency[i] = static_cast<uint8_t>(255 - i);
        indexMap[i] = static_cast<uint8_t>(i ^ 0x5A);
        half[i] = static_cast<uint8_t>(i / 2);
    }
    for (int i = 0; i < 256; i += 5)
        blend[i] = half;
    SPAN_state.translucency = translucency;
    SPAN_state.indexMap = indexMap;
    SPAN_state.blendTables = blend;
    struct Steps {
        int32_t u, v, du, dv;
    } steps[] = {
        {0, 0, 0x10000, 0},          // along a row
        {0x8000, 0x38000, 0x6000, 0x1800}, // fractions that carry
        {0xF0000, 0xF0000, -0x9000, -0x7400}, // backwards, up
    };
    for (int mode = 0; mode < 8; mode++)
        for (const Steps &st : steps)
            for (int n : {1, 5, 11, 12, 13, 16, 19})
                for (int offset = 0; offset < 4; offset++) {
                    alignas(4) uint8_t dst[40];
                    for (int i = 0; i < 40; i++)
                        dst[i] = static_cast<uint8_t>(i * 11);
                    uint8_t expect[40];
                    std::memcpy(expect, dst, 40);
                    SPAN_state.ustep = st.du;
                    SPAN_state.vstep = st.dv;
                    int32_t u = st.u, v = st.v;
                    for (int i = 0; i < n; i++, u += st.du, v += st.dv)
                        expect[offset + i] = static_cast<uint8_t>(rule8(mode, *tex.at(u, v), expect[offset + i]));
                    SPAN_table[SPAN_GROUP8 * 8 + mode](st.u, st.v, dst + offset, n);
                    ASSERT_EQ(0, std::memcmp(dst, expect, 40)) << "mode " << mode << " n " << n << " at " << offset;
                }
}

TEST(Span, SkippingModeStoresOnlyKeptBytes)
{
    Texture tex(16, 1, 1);
    const uint8_t row[] = {10, 255, 11, 255};
    for (int i = 0; i < 16; i++)
        tex.texels[i] = row[i % 4];
    SPAN_state.ustep = 0x10000;
    alignas(4) uint8_t dst[16];
    std::memset(dst, 0x77, sizeof dst);
    SPAN_table[1](0, 0, dst, 16); // the four-pixel road
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(dst[i], i % 2 ? 0x77 : row[i % 4]) << i;
}

TEST(Span, SixteenBitCopySkipAndPaletteSpans)
{
    Texture tex(4, 1, 2);
    const uint16_t texels[4] = {0x1234, 0, 0xFFFF, 0x8001};
    std::memcpy(tex.texels.data(), texels, 8);
    SPAN_state.ustep = 0x10000;
    uint16_t dst[4];
    std::fill(dst, dst + 4, 0xAAAA);
    SPAN_table[8](0, 0, dst, 4);
    EXPECT_EQ(0, std::memcmp(dst, texels, 8));
    std::fill(dst, dst + 4, 0xAAAA);
    SPAN_table[9](0, 0, dst, 4);
    EXPECT_EQ(dst[1], 0xAAAA);
    EXPECT_EQ(dst[2], 0xFFFF);

    Texture idx(4, 1, 1);
    const uint8_t indices[4] = {0, 1, 2, 3};
    std::memcpy(idx.texels.data(), indices, 4);
    uint32_t palette[256] = {0xFF00F800u, 0x7F0007E0u, 0x80000001u, 0x00001234u};
    SPAN_state.palette = palette;
    SPAN_state.ustep = 0x10000;
    std::fill(dst, dst + 4, 0xAAAA);
    linmapuv8_16(0, 0, dst, 4);
    EXPECT_EQ(dst[0], 0xF800);
    EXPECT_EQ(dst[1], 0x07E0);
    EXPECT_EQ(dst[3], 0x1234);
    std::fill(dst, dst + 4, 0xAAAA);
    linmapuv8_16trans(0, 0, dst, 4); // only where bit 31 of the word is set
    const uint16_t trans[4] = {0xF800, 0xAAAA, 0x0001, 0xAAAA};
    EXPECT_EQ(0, std::memcmp(dst, trans, 8));
}

TEST(Span, PaletteSpanRefusesBadCounts)
{
    Texture tex(4, 1, 1);
    uint32_t palette[256] = {};
    SPAN_state.palette = palette;
    uint16_t dst[4] = {1, 2, 3, 4};
    shapefix::AbortCatcher catcher;
    for (int n : {0, 8193, -1}) {
        shapefix::aborts().clear();
        linmapuv8_16trans(0x10000, 0, dst, n);
        linmapuv8_16(0x10000, 0, dst, n);
        ASSERT_EQ(shapefix::aborts().size(), 2u) << n;
        EXPECT_EQ(shapefix::aborts()[0].rfind("linmapuv8_16 - BAD PARMS (10000 0 ", 0), 0u) << shapefix::aborts()[0];
    }
    EXPECT_EQ(dst[0], 1);
}

TEST(Span, BilinearKernelWeights)
{
    int w[4];
    BILERP_weights(4, 1, w);
    EXPECT_EQ(w[0], 4);
    EXPECT_EQ(w[1], 4);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 0);
    std::set<std::vector<int>> kernels;
    for (int fv = 0; fv < 8; fv++)
        for (int fu = 0; fu < 8; fu++) {
            BILERP_weights(fu, fv, w);
            EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 8);
            kernels.insert({w[0], w[1], w[2], w[3]});
        }
    EXPECT_EQ(kernels.size(), 58u);

    // Top 3 bits of the fractions choose the cell; all bytes at once.
    const uint32_t words[4] = {0x80FF4010u, 0x40002010u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(BILERP_kernel(words, 0x8000, 0x2000, 8), 0x607F3010u);
    EXPECT_EQ(BILERP_kernel(words, 0x1FFF, 0x1FFF, 8), words[0]);
    // Cell (3, 3) weighs 3, 2, 2, 1: 0x5E + 0x3F + 0x3F + 0x1F of 0xFF, each
    // byte summed on its own with nothing carried into the next.
    const uint32_t full[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(BILERP_kernel(full, 0x6000, 0x6000, 8), 0xFBFBFBFBu);
}

TEST(Span, BilinearFilterBlendsTexelsAndStaysOnTheTexture)
{
    Texture tex(2, 2, 2);
    const uint16_t texels[4] = {0xFFFF, 0x0000, 0xFFFF, 0x0000}; // white, transparent
    std::memcpy(tex.texels.data(), texels, 8);
    WindowRec *w = WINDOW_create(4, 1, 16, 0);
    WINDOW_set(w);
    uint16_t *dst = static_cast<uint16_t *>(w->pixels);
    SPAN_state.ustep = 0x8000;
    SPAN_table[11](0, 0, dst, 4); // u 0, 0.5, 1, 1.5
    EXPECT_EQ(dst[0], 0xFFFF);    // cell (0, 0): the white texel
    EXPECT_EQ(dst[1], 0x7BEF);    // half white, half transparent over black
    EXPECT_EQ(dst[2], 0x0000);    // transparent
    EXPECT_EQ(dst[3], 0x0000);    // the last column is not read past
    WINDOW_release();
    WINDOW_kill(w);
}

TEST(Span, EdgeClippersCutAtTheClipRectangle)
{
    WindowRec *w = WINDOW_create(100, 100, 8, 0);
    WINDOW_set(w);
    WINDOW_setclip(10, 10, 90, 90);
    // One vertex left of x0.
    int32_t points[] = {0, 50, 50, 20, 50, 80};
    int32_t coords[] = {0, 0, 0x100000, 0, 0, 0x100000};
    int32_t *p = points, *c = coords;
    int n = SPAN_clipleft(3, &p, &c);
    ASSERT_EQ(n, 4);
    EXPECT_NE(p, points);
    const int32_t expectP[] = {10, 44, 50, 20, 50, 80, 10, 56};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(p[i], expectP[i]) << i;
    EXPECT_EQ(c[0], 0x33340); // a fifth of the way to (0x100000, 0)
    EXPECT_EQ(c[7], 0x33340);

    // A vertex exactly on x0 is inside and adds no crossing.
    int32_t on[] = {10, 50, 50, 20, 50, 80};
    p = on;
    c = coords;
    EXPECT_EQ(SPAN_clipleft(3, &p, &c), 3);
    EXPECT_EQ(0, std::memcmp(p, on, sizeof on));

    // Right, top and bottom: the crossings land on x1, y0, y1.
    int32_t big[] = {0, 0, 200, 0, 200, 200, 0, 200};
    int32_t bigc[8] = {};
    p = big;
    c = bigc;
    n = SPAN_clipleft(4, &p, &c);
    n = SPAN_clipright(n, &p, &c);
    n = SPAN_cliptop(n, &p, &c);
    n = SPAN_clipbottom(n, &p, &c);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; i++) {
        EXPECT_TRUE(p[2 * i] == 10 || p[2 * i] == 90) << i;
        EXPECT_TRUE(p[2 * i + 1] == 10 || p[2 * i + 1] == 90) << i;
    }
    // Wholly outside: nothing left.
    int32_t away[] = {0, 0, 5, 0, 5, 5};
    p = away;
    c = bigc;
    EXPECT_EQ(SPAN_clipleft(3, &p, &c), 0);
    WINDOW_release();
    WINDOW_kill(w);
}
