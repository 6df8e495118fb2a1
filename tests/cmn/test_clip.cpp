// The polygon clipper and the primitive entry points, read back from the
// null driver's record of every draw and its vertices.
#include "cmn/clip.h"

#include "../nulldriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        CLIP_setviewport(0, 0, 100, 100, 1.0f, 1.0f / 1000.0f);
        CLIP_setvertexformat(CLIP_FORMAT_FLAT);
        CLIP_setmode(0);
        CLIP_setindexsize(4);
        CLIP_sethooks(nullptr);
        nullRecord();
    }
    void TearDown() override { KARVEN_setdriver(nullptr); }

    static ClipVertex V(float x, float y, float rhw = 0.5f, uint32_t colour = 0xFFFFFFFFu, float z = 0.5f)
    {
        return ClipVertex{x, y, z, rhw, colour, 0, x / 100.0f, y / 100.0f};
    }
    static std::vector<NullDraw> draws() { return nullDraws(nullRecord()); }
    // Clips the triangle with outcodes computed and returns the result.
    static int clipTriangle(const ClipVertex &a, const ClipVertex &b, const ClipVertex &c)
    {
        const ClipVertex *v[3] = {&a, &b, &c};
        uint8_t k[3];
        for (int i = 0; i < 3; i++)
            CLIP_outcode(v[i], &k[i]);
        return CLIP_polygon(v, k, (k[0] | k[1] | k[2]) & CLIP_planemask(), 3);
    }
    static bool hasColour(const NullDraw &d, uint32_t colour)
    {
        for (const ClipVertex &v : d.vertices)
            if (v.colour == colour)
                return true;
        return false;
    }
};

TEST_F(ClipTest, NearPlaneBoundIsInsideAndANearCornerBecomesTwoFanTriangles)
{
    // rhw equal to nearRhw counts as inside: the triangle goes whole.
    ClipVertex a = V(10, 10, 1.0f), b = V(90, 10), c = V(50, 90);
    EXPECT_EQ(CLIP_drawtrivertices(&a, &b, &c), 1);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "drawtri");

    // Nearer than the near plane: a quad in one mesh call of two triangles,
    // the new corners at z 0 and rhw nearRhw, with the index width set to 4
    // around the call and back to the index size after.
    a.rhw = 2.0f;
    EXPECT_EQ(CLIP_drawtrivertices(&a, &b, &c), 0);
    std::string record = nullRecord();
    EXPECT_TRUE(contains(record, "setstate(70,4)\ndrawtrimesh(2)"));
    d = nullDraws(record);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 2);
    int made = 0;
    for (unsigned n : d[0].numbers) {
        const ClipVertex &v = d[0].vertices[n];
        if (n >= 3) {
            made++;
            EXPECT_FLOAT_EQ(v.z, 0.0f);
            EXPECT_FLOAT_EQ(v.rhw, 1.0f);
        }
    }
    EXPECT_GE(made, 2);
}

TEST_F(ClipTest, NearBottomAndLeftAtOnceStayWithinNineVertices)
{
    ClipVertex a = V(-50, 50, 3.0f), b = V(50, 150), c = V(80, 20);
    EXPECT_EQ(clipTriangle(a, b, c), 0);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_LE(d[0].count, 7);
    EXPECT_GE(d[0].count, 1);
    for (unsigned n : d[0].numbers) {
        const ClipVertex &v = d[0].vertices[n];
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.y, 100.0f);
        EXPECT_LE(v.rhw, 1.0f);
    }
}

TEST_F(ClipTest, ColoursOfNewVerticesFollowTheFormat)
{
    // Corner A left of the window: both edges from and to it are cut halfway.
    struct Case {
        int format;
        uint32_t a, others, expected;
    } cases[] = {
        {CLIP_FORMAT_ARGB, 0xFF0000FFu, 0xFF00FF00u, 0xFF007F80u},      // every byte interpolated
        {CLIP_FORMAT_INTENSITY, 0x00000010u, 0x00000030u, 0xFF202020u}, // 16 to 48 gives 32, opaque grey
        {CLIP_FORMAT_FLAT, 0xFF123456u, 0xFF00FF00u, 0xFF123456u},      // the start's, though it is outside
        {CLIP_FORMAT_ALPHA, 0xFF112233u, 0x00445566u, 0x80112233u},     // alpha 255 to 0: 128, rest from start
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        CLIP_setvertexformat(c.format);
        ClipVertex a = V(-10, 50, 0.5f, c.a), b = V(10, 20, 0.5f, c.others), e = V(10, 80, 0.5f, c.others);
        EXPECT_EQ(clipTriangle(a, b, e), 0);
        auto d = draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_TRUE(hasColour(d[0], c.expected));
    }
}

TEST_F(ClipTest, DepthModeOneGivesZeroOnTheNearPlaneAndOneOnTheFar)
{
    CLIP_setmode(1);
    ClipVertex a = V(50, 10, 2.0f), b = V(10, 90, 0.5f), c = V(90, 90, 0.5f);
    EXPECT_EQ(clipTriangle(a, b, c), 0);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    bool nearSeen = false;
    for (unsigned n : d[0].numbers) {
        const ClipVertex &v = d[0].vertices[n];
        if (v.rhw == 1.0f) {
            nearSeen = true;
            EXPECT_NEAR(v.z, 0.0f, 1e-6f);
        } else {
            // Kept corners are rewritten from w too: w 2 of near 1, far 1000.
            EXPECT_NEAR(v.z, (2.0f - 1.0f) / (1000.0f - 1.0f), 1e-6f);
        }
    }
    EXPECT_TRUE(nearSeen);
    // Beyond the far plane (z 1 and rhw below farRhw).
    ClipVertex f = V(50, 10, 1.0f / 2000.0f, 0xFFFFFFFFu, 1.5f);
    EXPECT_EQ(clipTriangle(f, b, c), 0);
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    bool farSeen = false;
    for (unsigned n : d[0].numbers)
        if (d[0].vertices[n].rhw == 1.0f / 1000.0f) {
            farSeen = true;
            EXPECT_NEAR(d[0].vertices[n].z, 1.0f, 1e-5f);
        }
    EXPECT_TRUE(farSeen);
}

TEST_F(ClipTest, FormatOneDrawsNothingAndFormatFiveLeavesTheSidesToTheDriver)
{
    ClipVertex a = V(-20, 50), b = V(60, 10), c = V(60, 90);
    CLIP_setvertexformat(CLIP_FORMAT_NONE);
    EXPECT_EQ(clipTriangle(a, b, c), -1);
    EXPECT_TRUE(draws().empty());
    CLIP_setvertexformat(CLIP_FORMAT_NEARONLY);
    EXPECT_EQ(CLIP_planemask(), CLIP_NEAR);
    const ClipVertex *v[3] = {&a, &b, &c};
    uint8_t k[3];
    for (int i = 0; i < 3; i++)
        CLIP_outcode(v[i], &k[i]);
    CLIP_drawtri(v, k);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "drawtri");
    EXPECT_FLOAT_EQ(d[0].vertices[0].x, -20.0f);
}

TEST_F(ClipTest, ATriangleWhollyLeftIsClippedToNothing)
{
    ClipVertex a = V(-30, 10), b = V(-10, 50), c = V(-40, 90);
    const ClipVertex *v[3] = {&a, &b, &c};
    uint8_t k[3];
    for (int i = 0; i < 3; i++)
        CLIP_outcode(v[i], &k[i]);
    EXPECT_EQ(CLIP_drawtri(v, k), -1);
    EXPECT_TRUE(draws().empty());
}

// A mesh of n triangles over a vertex grid; triangle `clipped` has a corner
// left of the window.
struct Mesh {
    std::vector<ClipVertex> vertices;
    std::vector<uint32_t> numbers;
    std::vector<uint8_t> codes;
    Mesh(int n, int clipped, int perPrimitive = 3)
    {
        for (int i = 0; i < n; i++) {
            for (int k = 0; k < perPrimitive; k++) {
                float x = 10.0f + static_cast<float>(k * 20), y = 10.0f + static_cast<float>(k % 2) * 40.0f;
                if (i == clipped && k == 0)
                    x = -30.0f;
                vertices.push_back(ClipVertex{x, y, 0.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 0});
                numbers.push_back(static_cast<uint32_t>(vertices.size() - 1));
            }
        }
        codes.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); i++)
            CLIP_outcode(&vertices[i], &codes[i]);
    }
};

TEST_F(ClipTest, TriangleMeshesBatchAndAClippedTriangleGoesFirst)
{
    Mesh big(1000, -1);
    CLIP_drawtrimesh(1000, big.vertices.data(), big.numbers.data(), big.codes.data());
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].count, 666);
    EXPECT_EQ(d[1].count, 334);

    Mesh small(6, 2);
    CLIP_drawtrimesh(6, small.vertices.data(), small.numbers.data(), small.codes.data());
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    // The clip's fan (vertices of the scratch area) comes before the batch.
    EXPECT_EQ(d[0].count, 2);
    EXPECT_EQ(d[1].count, 5);
    EXPECT_EQ(d[1].numbers[6], 9u); // the fourth triangle follows the second
    for (unsigned n : d[0].numbers)
        EXPECT_GE(d[0].vertices[n].x, 0.0f);
}

TEST_F(ClipTest, QuadTriangleMeshFlushesFiveWaitingButNotFour)
{
    // Quads whose corner 3 is left of the window: triangle (0, 1, 2) waits in
    // the batch, triangle (0, 2, 3) is clipped.
    auto quads = [](int n) {
        Mesh m(n, -1, 4);
        for (int i = 0; i < n; i++) {
            m.vertices[4 * i + 3].x = -30.0f;
            CLIP_outcode(&m.vertices[4 * i + 3], &m.codes[4 * i + 3]);
        }
        return m;
    };
    Mesh four = quads(4);
    EXPECT_NE(CLIP_testquadmesh(4, four.vertices.data(), four.numbers.data(), four.codes.data()), 0);
    EXPECT_TRUE(draws().empty());
    CLIP_drawquadtrimesh(4, four.vertices.data(), four.numbers.data(), four.codes.data());
    auto d = draws();
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[4].count, 4); // the four waiting ones at the end

    Mesh five = quads(5);
    CLIP_drawquadtrimesh(5, five.vertices.data(), five.numbers.data(), five.codes.data());
    d = draws();
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[4].count, 5); // flushed before the fifth clipped triangle
    EXPECT_EQ(d[5].count, 2); // which is clipped into a fan of two

    // Nothing inside: nothing would be drawn.
    for (auto &v : five.vertices)
        v.x -= 200.0f;
    for (std::size_t i = 0; i < five.vertices.size(); i++)
        CLIP_outcode(&five.vertices[i], &five.codes[i]);
    EXPECT_EQ(CLIP_testquadmesh(5, five.vertices.data(), five.numbers.data(), five.codes.data()), 0);
}

TEST_F(ClipTest, StripsReverseOddTriangles)
{
    std::vector<ClipVertex> v;
    for (int i = 0; i < 6; i++)
        v.push_back(ClipVertex{10.0f + static_cast<float>(i), 10.0f + static_cast<float>(i % 2) * 30.0f, 0.5f, 0.5f,
                               0xFFFFFFFFu, 0, 0, 0});
    std::vector<uint32_t> numbers = {0, 1, 2, 3, 4, 5};
    std::vector<uint8_t> codes(6, 0);
    CLIP_drawtristrip(4, v.data(), numbers.data(), codes.data());
    auto d = draws();
    ASSERT_EQ(d.size(), 4u);
    const int expected[4][3] = {{0, 1, 2}, {3, 2, 1}, {2, 3, 4}, {5, 4, 3}};
    for (int t = 0; t < 4; t++)
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(d[t].vertices[k].x, 10.0f + static_cast<float>(expected[t][k]));
    CLIP_drawtristrip(0, v.data(), numbers.data(), codes.data());
    EXPECT_TRUE(draws().empty());
}

TEST_F(ClipTest, ALineToBehindTheEyeEndsOnTheNearPlane)
{
    ClipVertex a = V(50, 50, 0.5f, 0xFFFF0000u), b = V(60, 60, -0.5f, 0xFF00FF00u);
    uint8_t ka, kb;
    CLIP_outcode(&a, &ka);
    CLIP_outcode(&b, &kb);
    CLIP_drawline(&a, &b, ka, kb);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 2u);
    EXPECT_FLOAT_EQ(d[0].vertices[1].z, 0.0f);
    EXPECT_FLOAT_EQ(d[0].vertices[1].rhw, 1.0f);
    EXPECT_EQ(d[0].vertices[1].colour, 0xFF00FF00u); // each end keeps its colour
    // Both ends left: nothing.
    ClipVertex c = V(-5, 10), e = V(-9, 90);
    CLIP_outcode(&c, &ka);
    CLIP_outcode(&e, &kb);
    CLIP_drawline(&c, &e, ka, kb);
    EXPECT_TRUE(draws().empty());
}

TEST_F(ClipTest, ANonConvexQuadThatWouldOverflowTheFanIsClippedAsTwoTriangles)
{
    ClipVertex q[4] = {V(875.554f, -460.214f, 0.42313f), V(-696.729f, 580.085f, 1.25644f),
                       V(352.915f, -197.260f, 0.88590f), V(-193.437f, 240.828f, 1.06680f)};
    const ClipVertex *v[4] = {&q[0], &q[1], &q[2], &q[3]};
    uint8_t k[4];
    uint8_t all = 0;
    for (int i = 0; i < 4; i++)
        all |= CLIP_outcode(v[i], &k[i]);
    CLIP_polygon(v, k, all, 4);
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    for (const NullDraw &m : d) {
        EXPECT_LE(m.count, CLIP_FANLIMIT / 3);
        for (unsigned n : m.numbers) {
            EXPECT_GE(m.vertices[n].x, -0.01f);
            EXPECT_LE(m.vertices[n].x, 100.01f);
        }
    }
}

TEST_F(ClipTest, HooksReplaceTheDriverAndMeshesReadTwoByteNumbers)
{
    static int triangles;
    triangles = 0;
    ClipHooks h{};
    h.tri = [](const ClipVertex *, const ClipVertex *, const ClipVertex *) { return ++triangles; };
    CLIP_sethooks(&h);
    ClipVertex a = V(10, 10), b = V(90, 10), c = V(50, 90);
    CLIP_drawtrivertices(&a, &b, &c);
    EXPECT_EQ(triangles, 1);
    EXPECT_TRUE(draws().empty());
    CLIP_sethooks(nullptr);

    CLIP_setindexsize(2);
    ClipVertex grid[3] = {a, b, c};
    const uint16_t numbers[] = {2, 1, 0};
    uint8_t codes[3] = {0, 0, 0};
    CLIP_drawtrilist(1, grid, numbers, codes);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].vertices[0].y, 90.0f);
    CLIP_setindexsize(3); // not a size: unchanged
    CLIP_drawtrimesh(1, grid, numbers, codes);
    std::string record = nullRecord();
    EXPECT_TRUE(contains(record, "drawtrimesh(1) I 2,1,0")) << record;
    EXPECT_TRUE(contains(record, "setstate(70,2)")) << record;
}

} // namespace
