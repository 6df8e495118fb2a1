// Matrices, projection, outcodes, picking, lights and shadow maps.
#include "rlibtest.h"

#include <cmath>

namespace {

using RlibCam = Rlib;

void expectNear3(const float *a, float x, float y, float z, float eps = 1e-3f)
{
    EXPECT_NEAR(a[0], x, eps);
    EXPECT_NEAR(a[1], y, eps);
    EXPECT_NEAR(a[2], z, eps);
}

TEST_F(RlibCam, ProjectionAndDepthRange)
{
    RLIB_setprojection(0, 0, 640, 480, 0.7854f, 1.3333f);
    const RlibProjection *p = RLIB_projection();
    EXPECT_FLOAT_EQ(p->cx, 319.5f);
    EXPECT_FLOAT_EQ(p->cy, 239.5f);
    EXPECT_NEAR(p->sx, 319.5f, 0.01f);
    EXPECT_NEAR(p->cotX, 1.0f, 1e-4f);
    // An odd width: the centre is (w / 2 as integer) - 0.5 from x.
    RLIB_setprojection(10, 20, 101, 51, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(RLIB_projection()->cx, 59.5f);
    EXPECT_FLOAT_EQ(RLIB_projection()->cy, 44.5f);
    RLIB_setview(0, 0, 640, 480, 0.7854f, 1.3333f);
    RLIB_setdepthrange(10, 110);
    float out[4];
    const float nearPoint[3] = {0, 0, 10}, farPoint[3] = {0, 0, 110}, side[3] = {20, -10, 20};
    RLIB_perspective(nearPoint, out, 1);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 0.1f);
    EXPECT_FLOAT_EQ(out[0], 319.5f);
    RLIB_perspective(farPoint, out, 0);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    RLIB_perspective(side, out, 0);
    EXPECT_NEAR(out[0], 319.5f + 319.5f, 0.1f); // x = z: the right edge
    EXPECT_GT(out[1], 239.5f);                  // below the centre
    // A point in the eye's plane stays finite (the clipper cuts it at the
    // near plane), where 1/0 gave an infinite x and a NaN y.
    const float inEyePlane[3] = {35, 0, 0};
    RLIB_perspective(inEyePlane, out, 1);
    for (float f : out)
        EXPECT_TRUE(std::isfinite(f));
    EXPECT_GT(out[3], 0.1f);
}

TEST_F(RlibCam, MatricesAndTheSharedResult)
{
    const float eye[3] = {120, 40, -300};
    const Matrix34 *view = RLIB_makeviewmatrix(0.3f, -1.1f, 0.2f, eye[0], eye[1], eye[2]);
    Matrix34 v = *view;
    RLIB_setmatrix(&v);
    float out[3];
    RLIB_transformpoint(eye, out);
    expectNear3(out, 0, 0, 0);
    // The product applies a, then b.
    Matrix34 a = *RLIB_makematrix(0.4f, 0.1f, -0.7f, 5, 6, 7);
    const Matrix34 *first = RLIB_makematrix(0, 0, 0, 1, 2, 3);
    Matrix34 b = *first;
    EXPECT_EQ(RLIB_makematrix(1, 0, 0, 9, 9, 9), first); // one shared result
    EXPECT_EQ(first->m[9], 9.0f);
    const float p[3] = {1, -2, 3};
    float viaA[3], twice[3], product[3];
    RLIB_setmatrix(&a);
    RLIB_transformpoint(p, viaA);
    RLIB_setmatrix(&b);
    RLIB_transformpoint(viaA, twice);
    RLIB_setmatrix(RLIB_mulmatrix(&a, &b));
    RLIB_transformpoint(p, product);
    expectNear3(product, twice[0], twice[1], twice[2]);
    // The slot's eye comes back from its rows.
    RLIB_setcamera(1, &v);
    expectNear3(RLIB_geteye(1), eye[0], eye[1], eye[2], 1e-2f);
    EXPECT_EQ(RLIB_getslot(2), nullptr);
    RLIB_setcamera(7, &v); // no such slot: nothing
}

TEST_F(RlibCam, OutcodesAndTheBoxTest)
{
    RLIB_setview(0, 0, 640, 480, 0.7854f, 1.3333f);
    RLIB_setdepthrange(1, 1000);
    struct Case {
        float p[3];
        int code;
    };
    const Case cases[] = {
        {{0, 0, 10}, 0}, {{20, 0, 10}, 32}, {{-20, 0, 10}, 16}, {{0, 20, 10}, 4},
        {{0, -20, 10}, 8}, {{0, 0, 0.5f}, 1}, {{0, 0, 2000}, 2}, {{0, 0, -5}, 1 | 32 | 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RLIB_outcode(c.p), c.code) << c.p[0] << "," << c.p[1] << "," << c.p[2];
    // Near is tested first: with near above far a point below near gets only 1.
    RLIB_setdepthrange(50, 10);
    const float mid[3] = {0, 0, 30};
    EXPECT_EQ(RLIB_outcode(mid), 1);
    RLIB_setdepthrange(1, 1000);
    Matrix34 id;
    RLIB_identity(&id);
    const float inside[6] = {-1, -1, 10, 1, 1, 20}, behind[6] = {-1, -1, -20, 1, 1, -10},
                across[6] = {-50, -1, 10, 1, 1, 30};
    float lo = 0, mi = 0, hi = 0;
    EXPECT_EQ(RLIB_boxvisible(inside, &id, &lo, &mi, &hi), 2);
    EXPECT_FLOAT_EQ(lo, 10);
    EXPECT_FLOAT_EQ(mi, 15);
    EXPECT_FLOAT_EQ(hi, 20);
    EXPECT_EQ(RLIB_boxvisible(behind, &id, &lo, &mi, &hi), 0);
    EXPECT_EQ(RLIB_boxvisible(across, &id, &lo, &mi, &hi), 1);
    EXPECT_FLOAT_EQ(hi, 30);
}

TEST_F(RlibCam, RoundingAndPicking)
{
    EXPECT_EQ(RLIB_round(0.4f), 0);
    EXPECT_EQ(RLIB_round(1.6f), 2);
    EXPECT_EQ(RLIB_round(254.7f), 255);
    EXPECT_EQ(RLIB_round(8388607.0f), 8388607);
    EXPECT_LT(RLIB_round(-3.0f), 0);
    EXPECT_EQ(RLIB_rnd(-3.0f), 0);
    // A camera 100 up looking along +z.
    RLIB_setview(0, 0, 640, 480, 0.7854f, 1.3333f);
    RLIB_setdepthrange(1, 10000);
    Matrix34 v = *RLIB_makeviewmatrix(0.35f, 0, 0, 0, 100, 0); // 20 degrees down
    RLIB_setcamera(0, &v);
    float screen[3];
    const float ground[3] = {0, 0, 100 / std::tan(0.35f)};
    RLIB_projectworld(0, 1, ground, screen);
    EXPECT_NEAR(screen[0], 319.5f, 0.5f);
    EXPECT_NEAR(screen[1], 239.5f, 0.5f);
    float x = 0, z = 0;
    ASSERT_EQ(RLIB_pickground(0, screen[0], screen[1], &x, &z), 1);
    EXPECT_NEAR(x, 0, 1.0f);
    EXPECT_NEAR(z, ground[2], 3.0f); // picking measures from w / 2, the projection from w / 2 - 0.5
    // Above the horizon the ray never meets the ground.
    EXPECT_EQ(RLIB_pickground(0, 320, 0, &x, &z), 0);
    // Screen to world at a depth, and back.
    float w[3], back[4];
    RLIB_screentoworld(0, 100, 300, 50, &w[0], &w[1], &w[2]);
    RLIB_projectrhw(0, 1, w, back);
    EXPECT_NEAR(back[0], 100, 0.05f);
    EXPECT_NEAR(back[1], 300, 0.05f);
    EXPECT_NEAR(back[3], 1.0f / 50, 1e-5f);
}

TEST_F(RlibCam, LightsRefuseWhatTheyCannotUse)
{
    RenderLight *l = RLIB_newlight();
    expectNear3(l->dir, 0.57735f, 0.57735f, 0.57735f);
    RLIB_setlightdir(l, 0, 3, 4);
    expectNear3(l->dir, 0, 0.6f, 0.8f);
    RLIB_setlightdir(l, 0, 0, 0); // refused: the last one stays
    expectNear3(l->dir, 0, 0.6f, 0.8f);
    uint8_t cells[4] = {1, 2, 3, 4};
    ASSERT_EQ(RLIB_newshadowmap(l, 2, 2, cells), 1);
    EXPECT_FLOAT_EQ(l->active->map.slopeZ, 0.8f / 0.6f);
    ShadowHolder *map = l->active;
    RLIB_enableshadow(l, 0);
    EXPECT_EQ(l->active, nullptr);
    RLIB_enableshadow(l, 1);
    EXPECT_EQ(l->active, map);
    RLIB_setlightdir(l, 1, 0, 0);
    EXPECT_EQ(RLIB_newshadowmap(l, 2, 2, cells), 0); // y = 0: the slopes would be infinite
    EXPECT_EQ(l->active, map);
    RLIB_setlightangles(l, 0, 0, 0);
    expectNear3(l->dir, 0, 0, 1);
    // Transformed into view space through slot 0.
    Matrix34 turn = *RLIB_makematrix(0, 1.5707963f, 0, 0, 0, 0);
    RLIB_setcamera(0, &turn);
    RLIB_transformlights();
    expectNear3(l->viewDir, turn.m[6], turn.m[7], turn.m[8]);
}

const char *litSource = R"(
texture skin
material 255.0 255.0 255.0 0 0 0 200
material 128.0 128.0 128.0 10 20 30 255
object thing
node slot 0
part side
mesh box 2 2 2
skin 1 0
group skin
)";

TEST_F(RlibCam, ShadeMovesTheLightTowardItsShadow)
{
    void *root = image(litSource);
    RenderModel *m = RLIB_addmodel(root, "thing", 0, 0, 0, 0);
    ASSERT_TRUE(RLIB_addparts(root, "side", m, 0, 0));
    RenderLight *a = RLIB_newlight(), *b = RLIB_newlight(), *c = RLIB_newlight(), *d = RLIB_newlight(),
                *e = RLIB_newlight();
    EXPECT_EQ(RLIB_addlight(a, m), 1);
    EXPECT_EQ(RLIB_addlight(a, m), 0); // attached already: its index
    EXPECT_EQ(RLIB_addlight(b, m), 2);
    EXPECT_EQ(RLIB_addlight(c, m), 3);
    EXPECT_EQ(RLIB_addlight(d, m), 4);
    EXPECT_EQ(RLIB_addlight(e, m), -1); // a fifth is refused
    RLIB_removelight(b, m);
    RLIB_removelight(c, m);
    RLIB_removelight(d, m);
    ASSERT_EQ(m->lightCount, 1);
    RLIB_setlightdir(a, 0, 1, 0);
    RLIB_setlightcolour(a, 1, 1, 1);
    RLIB_setlightambient(a, 100, 100, 100);
    uint8_t cells[64];
    std::fill(cells, cells + 64, 255);
    cells[0] = 128;
    ASSERT_EQ(RLIB_newshadowmap(a, 8, 8, cells), 1);
    RLIB_setshadowarea(a, 0, 0, 64, 64);
    RLIB_setshadowcolour(a, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(RLIB_modelshade(m), 128); // standing at height 0 on the map's origin
    TextureTable *t = m->tables[0];
    RLIB_lightbuffer(m, t);
    ASSERT_EQ(t->lightBuffer.size(), 2u);
    const LightBlock &lb = t->lightBuffer[0];
    EXPECT_NEAR(lb.diffuse[0][0], 255.0f * 128 / 255, 0.01f); // 127/255 of the way to black
    EXPECT_EQ(lb.ambient[1][0], 50);                         // 100 - 49.8
    EXPECT_EQ(lb.alpha[0], 200u << 24);
    EXPECT_EQ(lb.packed[0], 200u << 24 | 50u << 16 | 50u << 8 | 50u);
    EXPECT_EQ(t->lightBuffer[1].packed[0] >> 24, 255u);
    // Off the map's first cell the model stands in the open.
    Matrix34 moved;
    RLIB_identity(&moved);
    moved.m[9] = 40;
    RLIB_setmodelmatrix(m, 0, &moved);
    EXPECT_EQ(RLIB_modelshade(m), 255);
    RLIB_enableshadow(a, 0);
    RLIB_setmodelmatrix(m, 0, RLIB_makematrix(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(RLIB_modelshade(m), 255); // a parked map casts nothing
}

} // namespace
