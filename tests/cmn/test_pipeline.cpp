// The vector transform pipeline and the clipper's outcodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cmn/clip.h"
#include "cmn/pipeline.h"

namespace {

// Every test leaves the pipeline's operands as it found them (all unset).
class Pipeline : public ::testing::Test {
protected:
    void TearDown() override
    {
        MATH_settranslation(nullptr);
        MATH_setmatrix(nullptr);
        MATH_setclipcodes(nullptr);
        MATH_setinstride(0);
        MATH_setoutstride(0);
        MATH_setrepcounts(nullptr);
        MATH_setrepdest(nullptr);
        MATH_setrepclipcodes(nullptr);
        MATH_setindexlist(nullptr);
        MATH_setviewstore(nullptr);
    }
};

TEST_F(Pipeline, VecrotatenTurnsAndRestores)
{
    Mat3 keep{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    MATH_setmatrix(&keep);
    MATH_setoutstride(20);

    Mat3 ry;
    MATH_roty(&ry, 0.25f);
    Vec3 in[2] = {{1, 0, 0}, {0, 0, 1}}, out[2];
    EXPECT_EQ(MATH_vecrotaten(2, in, &ry, out), MATH_PIPE_ROTATE);
    EXPECT_NEAR(out[0].x, 0, 1e-6f);
    EXPECT_EQ(out[0].y, 0.0f);
    EXPECT_NEAR(out[0].z, -1, 1e-6f);
    EXPECT_NEAR(out[1].x, 1, 1e-6f);
    EXPECT_NEAR(out[1].z, 0, 1e-6f);
    // The same as the float kit's v · M, bit for bit.
    Vec3 want;
    MATH_mat3transform(&in[0], &ry, &want);
    EXPECT_EQ(out[0].x, want.x);
    EXPECT_EQ(out[0].z, want.z);

    EXPECT_EQ(MATH_setmatrix(nullptr), &keep);
    EXPECT_EQ(MATH_setoutstride(0), 20);
}

TEST_F(Pipeline, ModeValidation)
{
    Vec3 in[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}}, out[4] = {};
    // Rotation without a matrix: nothing runs, the bit is cleared.
    EXPECT_EQ(MATH_pipeline(0x02, 4, in, out), 0);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(MATH_pipeline(0x04 | 0x10000 | 0x20000, 4, in, out), 0);

    int32_t idx[2] = {0, 2}, counts[2] = {1, 1};
    float dest[64];
    MATH_setrepcounts(counts);
    MATH_setrepdest(dest);
    // Replication never goes with the index list; without the list both go.
    EXPECT_EQ(MATH_pipeline(0x20001, 2, in, out), 0);
    MATH_setindexlist(idx);
    EXPECT_EQ(MATH_pipeline(0x20001, 2, in, out), 0x00001);
    EXPECT_EQ(out[0].x, 0.0f); // mode 1 transforms nothing
    // Replication with clip codes needs the replicated clip-code destination.
    uint8_t codes[4], repcodes[4];
    MATH_setclipcodes(codes);
    MATH_setindexlist(nullptr);
    EXPECT_EQ(MATH_pipeline(0x30008, 1, in, out), 0x10008);
    MATH_setrepclipcodes(repcodes);
    EXPECT_EQ(MATH_pipeline(0x30008, 1, in, out), 0x30008);
    // An empty batch validates but reports 0.
    EXPECT_EQ(MATH_pipeline(0x30008, 0, in, out), 0);
    // Bits with no meaning are dropped; the force bit is kept.
    EXPECT_EQ(MATH_pipeline(0x8000 | 0x40 | 0x10000, 1, in, out), 0x10000);
    EXPECT_EQ(MATH_pipeline(0x10000000, 1, in, out), 0x10000000);
    // A null pointer or an empty batch runs nothing.
    Vec3 t{1, 1, 1};
    MATH_settranslation(&t);
    out[0] = Vec3{};
    EXPECT_EQ(MATH_pipeline(0x04, 1, nullptr, out), 0);
    EXPECT_EQ(MATH_pipeline(0x04, 1, in, nullptr), 0);
    EXPECT_EQ(out[0].x, 0.0f);
}

TEST_F(Pipeline, CachedModeRevalidatesWhenAnOperandGoes)
{
    Mat3 m{{0, 1, 0, 1, 0, 0, 0, 0, 1}}; // swaps x and y
    Vec3 in[1] = {{1, 2, 3}}, out[1];
    MATH_setmatrix(&m);
    MATH_setoutstride(12);
    EXPECT_EQ(MATH_pipeline(0x02, 1, in, out), 0x02);
    EXPECT_EQ(out[0].x, 2.0f);
    MATH_setmatrix(nullptr);
    out[0] = Vec3{};
    EXPECT_EQ(MATH_pipeline(0x02, 1, in, out), 0);
    EXPECT_EQ(out[0].x, 0.0f);
    // Setting it again after a cleared request works at once.
    MATH_setmatrix(&m);
    EXPECT_EQ(MATH_pipeline(0x02, 1, in, out), 0x02);
    EXPECT_EQ(out[0].x, 2.0f);
}

TEST_F(Pipeline, RotateTranslateWithStrides)
{
    // Input records of 16 bytes, output of 20.
    struct In { float x, y, z, pad; } in[3] = {{1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 1, 9}};
    float out[3 * 5];
    std::fill(std::begin(out), std::end(out), -7.0f);
    Mat3 rz;
    MATH_rotz(&rz, 0.25f);
    Vec3 t{10, 20, 30};
    MATH_setinstride(16);
    EXPECT_EQ(MATH_vecrottransn(3, (const Vec3 *)in, &rz, &t, out, 20), 0x06);
    EXPECT_NEAR(out[0], 10, 1e-5f); // (1,0,0) → (0,1,0) + t
    EXPECT_NEAR(out[1], 21, 1e-5f);
    EXPECT_EQ(out[3], -7.0f); // bytes between records untouched
    EXPECT_NEAR(out[5], 9, 1e-5f); // (0,1,0) → (-1,0,0) + t
    EXPECT_NEAR(out[12], 31, 1e-5f);

    // Indexed: only the named vertices, at their own positions.
    int32_t idx[1] = {2};
    MATH_setindexlist(idx);
    MATH_settranslation(&t);
    MATH_setoutstride(12);
    Vec3 o3[3] = {};
    EXPECT_EQ(MATH_pipeline(0x05, 1, in, o3), 0x05);
    EXPECT_EQ(o3[0].x, 0.0f);
    EXPECT_EQ(o3[2].x, 10.0f);
    EXPECT_EQ(o3[2].z, 31.0f);
}

TEST_F(Pipeline, RotationAloneGivesPositiveZero)
{
    Mat3 m{{-1, 0, 0, 0, -1, 0, 0, 0, -1}};
    Vec3 in{0, 0, 0}, out;
    MATH_vecrotaten(1, &in, &m, &out);
    EXPECT_FALSE(std::signbit(out.x));
    EXPECT_FALSE(std::signbit(out.z));
}

TEST_F(Pipeline, ProjectionWithStoreClipCodesAndReplication)
{
    const PipeProjection *pr = MATH_projection();
    EXPECT_EQ(pr->nearZ, 1.0001f);
    EXPECT_EQ(pr->farZ, 25000.0f);
    EXPECT_EQ(pr->xCentre, 319.5f);
    EXPECT_EQ(pr->yCentre, 239.5f);
    EXPECT_EQ(pr->xScale, 319.5f);

    Vec3 in[3] = {{0, 0, 10}, {20, 0, 10}, {1, 1, 0}};
    float out[3 * 8];
    Vec3 store[3];
    uint8_t codes[3] = {0xEE, 0xEE, 0xEE};
    MATH_setviewstore(store);
    MATH_setclipcodes(codes);
    CLIP_setviewport(0, 0, 639, 479, 1.0f / 1.0001f, 1.0f / 25000.0f);
    EXPECT_EQ(MATH_pipeline(0x10018, 3, in, out), 0x10018);
    EXPECT_EQ(out[0], 319.5f);
    EXPECT_EQ(out[1], 239.5f);
    EXPECT_FLOAT_EQ(out[2], (10 - 1.0001f) * 0.00004f);
    EXPECT_FLOAT_EQ(out[3], 0.1f);
    EXPECT_FLOAT_EQ(out[8], 20 * 319.5f * 0.1f + 319.5f);
    EXPECT_EQ(store[1].x, 20.0f);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], CLIP_RIGHT);
    // A zero view z gives w = 10000, not a division by zero.
    EXPECT_EQ(out[19], 10000.0f);
    EXPECT_EQ(codes[2] & CLIP_NEAR, CLIP_NEAR);

    // Replication: each record's first 16 bytes count[i] times, with codes.
    int32_t counts[3] = {2, 0, 1};
    float rep[3 * 8] = {};
    uint8_t repcodes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    MATH_setrepcounts(counts);
    MATH_setrepdest(rep);
    MATH_setrepclipcodes(repcodes);
    EXPECT_EQ(MATH_pipeline(0x30008, 3, in, out), 0x30008);
    EXPECT_EQ(std::memcmp(&rep[0], &out[0], 16), 0);
    EXPECT_EQ(std::memcmp(&rep[8], &out[0], 16), 0);
    EXPECT_EQ(std::memcmp(&rep[16], &out[16], 16), 0);
    EXPECT_EQ(rep[4], 0.0f); // only 16 bytes of each record
    EXPECT_EQ(repcodes[0], 0);
    EXPECT_EQ(repcodes[2], codes[2]);
    EXPECT_EQ(repcodes[3], 0xAA);

    // The single-point forms agree with the batch.
    HVec p;
    uint8_t code = 0xEE;
    MATH_projectpoint(&in[1], &p, &code);
    EXPECT_EQ(p.x, out[8]);
    EXPECT_EQ(code, CLIP_RIGHT);
    Vec3 back;
    MATH_unproject(p.x, p.y, &back);
    EXPECT_FLOAT_EQ(back.x * 10, 20.0f);
    EXPECT_EQ(back.z, 1.0f);
}

TEST_F(Pipeline, ProjectionSetup)
{
    MATH_setperspective(0, 0, 640, 480, 1.0f, 1000.0f, 0.125f);
    const PipeProjection *pr = MATH_projection();
    EXPECT_NEAR(pr->tanH, 1.0f, 1e-6f);
    EXPECT_NEAR(pr->tanV, 0.75f, 1e-6f);
    EXPECT_EQ(pr->xCentre, 319.5f);
    EXPECT_NEAR(pr->xScale, 319.5f, 1e-3f);
    EXPECT_FLOAT_EQ(CLIP_bounds()->nearRhw, 1.0f);
    EXPECT_FLOAT_EQ(CLIP_bounds()->farRhw, 0.001f);
    // Half-angles are held to 1..89 degrees.
    MATH_setprojection(0, 0, 640, 480, 1.0f, 1000.0f, 0.3f, 0.0f);
    EXPECT_NEAR(std::atan(pr->tanH) / (2 * M_PI), 0.24722223, 1e-6);
    EXPECT_NEAR(std::atan(pr->tanV) / (2 * M_PI), 0.002777778, 1e-6);
    EXPECT_TRUE(std::isfinite(pr->xScale));
}

TEST(Clip, Outcodes)
{
    CLIP_setviewport(10, 20, 100, 50, 1.0f, 1.0f / 65536);
    const ClipBounds *b = CLIP_bounds();
    EXPECT_EQ(b->right, 110.0f);
    EXPECT_EQ(b->bottom, 70.0f);
    EXPECT_EQ(b->farZ, 1.0f);
    EXPECT_EQ(b->zNear, 1.0f);
    struct { float x, y, z, rhw; uint8_t want; } cases[] = {
        {50, 40, 0.5f, 0.5f, 0},
        {10, 20, 0.5f, 1.0f, 0},               // on the bounds counts as inside
        {110, 70, 0.5f, 0.5f, 0},
        {9, 40, 0.5f, 0.5f, CLIP_LEFT},
        {111, 71, 0.5f, 0.5f, CLIP_RIGHT | CLIP_BOTTOM},
        {50, 19, 0.5f, 0.5f, CLIP_TOP},
        {50, 40, 0.5f, 1.5f, CLIP_NEAR},
        {50, 40, 1.0f, 0.5f, CLIP_FAR},        // z of exactly 1.0 is far
        {50, 40, 1.5f, 1.5f, CLIP_NEAR},       // far only tested in front of near
        {50, 40, 0.5f, -1.0f, 0x3D},           // behind the eye: mirrored, near
        {9, 40, 0.5f, -1.0f, 0x3D ^ CLIP_LEFT},
    };
    for (auto &c : cases) {
        ClipVertex v{c.x, c.y, c.z, c.rhw, 0, 0, 0, 0};
        uint8_t code = 0xFF;
        EXPECT_EQ(CLIP_outcode(&v, &code), c.want) << c.x << "," << c.y << "," << c.z << "," << c.rhw;
        EXPECT_EQ(code, c.want);
    }
    ClipVertex v{5, 80, -0.5f, 1, 0, 0, 0, 0};
    uint8_t code;
    EXPECT_EQ(CLIP_outcodexy(&v, &code), CLIP_LEFT | CLIP_BOTTOM);
    EXPECT_EQ(CLIP_outcodez(&v, &code), CLIP_NEAR);
    EXPECT_EQ(CLIP_outcodenear(&v, &code), CLIP_NEAR);
    v.z = 1.0f;
    EXPECT_EQ(CLIP_outcodez(&v, &code), CLIP_FAR | CLIP_LEFT | CLIP_BOTTOM);
    EXPECT_EQ(CLIP_outcodenear(&v, &code), 0);
}

} // namespace
