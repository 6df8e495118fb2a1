// The ball and its shadow: the ball model of scene 11, turned by its two
// spin angles; a soft 16 x 16 square on the ground, pushed away from light
// 0 by the ball's height, drawn before the models of scene 3. And the small
// shared shapes (misc16) that the shadow and the corner flags use.
#include "cmn/clip.h"
#include "cmn/texpage.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <cstring>

namespace {

constexpr int ROW_BALL = 10, ROW_BALL_SHAPES = 11, ROW_BALL_PAGES = 12;
constexpr int ROW_MISC_SHAPES = 51, ROW_MISC_PAGES = 52;
constexpr float SHADOW_HALF = 8.0f;
constexpr uint32_t UNLIT_BALL = 0xFFD8D8D8u;

// BER_initBall fixes the colour and texture coordinates of the shadow corners, BER_updateBall
// rewrites their positions, and BER_drawBallShadow only draws them. An update therefore has to
// come before the first draw.
struct Ball {
    RenderModel *model;
    TexSlot *shadowSlot;
    ClipVertex shadow[4];
};
Ball ball;

void parsePages(int row)
{
    const BEFILE_entry *pages = BEFILE_getEntry(row);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
}

} // namespace

void BER_loadMiscShapes()
{
    parsePages(ROW_MISC_PAGES);
    if (const void *shapes = BEFILE_getData(ROW_MISC_SHAPES))
        TEXPAGE_assignShapes(shapes);
}

// The shear is the shift along x and z per unit of height. A ball at (10, 4, 20) with shear (0.5,
// -0.25) centres the square on (12, 19), so x runs from 4 to 20 and z from 11 to 27. At height 0
// it lies directly below the ball.
void BER_ballShadowSquare(const float at[3], const float shear[2], float out[4][3])
{
    const float cx = at[0] + at[1] * shear[0], cz = at[2] + at[1] * shear[1];
    // The corners go round the square in the same order as the texture coordinates in
    // BER_initBall; changing one alone would twist the image.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
        out[k][0] = cx + corners[k][0] * SHADOW_HALF;
        out[k][1] = 0.0f;
        out[k][2] = cz + corners[k][1] * SHADOW_HALF;
    }
}

void BER_initBall()
{
    std::memset(&ball, 0, sizeof ball);
    void *root = BER_getModelFile(ROW_BALL);
    // A missing ball file skips this block only; the shadow is still set up below.
    if (root && (ball.model = RLIB_addmodel(root, "ball", 11, 0, 0, 0)) != nullptr) {
        PartGroup *parts = RLIB_addparts(root, "", ball.model, 0, 0);
        parsePages(ROW_BALL_PAGES);
        if (const void *shapes = BEFILE_getData(ROW_BALL_SHAPES))
            TEXPAGE_bindModel(ball.model, shapes, 1);
        // With this detail on, the model gets lights 0 and 1. Without it, light 0 is taken away
        // and a flat colour stands in for the lighting.
        if (BER_getDetail(20)) {
            for (int i = 0; i < 2; i++)
                if (RenderLight *light = BER_getLight(i))
                    RLIB_addlight(light, ball.model);
        } else {
            if (RenderLight *light = BER_getLight(0))
                RLIB_removelight(light, ball.model);
            RLIB_setgroupcolour(parts, UNLIT_BALL);
        }
    }
    ball.shadowSlot = TEXPAGE_findSlot("DEFAULT", "BSHD");
    AttribSet *s3 = RLIB_sceneattribs(RLIB_getscene(3));
    RLIB_attrib(s3, 1056, 0);
    RLIB_attrib(s3, 1010, 2);
    RLIB_attrib(s3, 1040, 7);
    RLIB_attrib(s3, 2008, 4);
    RLIB_attrib(s3, 1013, 1);
    RLIB_setscenecallback(3, BER_drawBallShadow, 0);
    // The index runs from 0 to 3: timeOfDay adds 2 and any weather other than 0 adds 1.
    const uint32_t colour =
        BER_getBallShadowColour(2 * (BER_scene.timeOfDay ? 1 : 0) + (BER_scene.weather != 0 ? 1 : 0));
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (const TexSlot *s = ball.shadowSlot; s && s->page && s->page->width > 0 && s->page->height > 0) {
        const float pw = (float)s->page->width, ph = (float)s->page->height;
        // Half a texel is cut from each edge so that filtering doesn't pull in neighbouring images
        // on the page. A slot at u = 32, 16 wide on a 128 page, spans 32.5/128 to 47.5/128.
        u0 = ((float)s->u + 0.5f) / pw;
        u1 = ((float)(s->u + s->width) - 0.5f) / pw;
        v0 = ((float)s->v + 0.5f) / ph;
        v1 = ((float)(s->v + s->height) - 0.5f) / ph;
    }
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int k = 0; k < 4; k++) {
        ball.shadow[k].colour = colour;
        ball.shadow[k].u = uv[k][0];
        ball.shadow[k].v = uv[k][1];
    }
}

void BER_updateBall()
{
    const float *at = BER_scene.ball;
    float shear[2];
    BER_getShadowProjection(0, at, shear);
    float square[4][3], projected[4][4];
    BER_ballShadowSquare(at, shear, square);
    // All four corners are projected in one call, each yielding x, y, z and the reciprocal w that
    // the quad needs.
    RLIB_projectrhw(0, 4, &square[0][0], &projected[0][0]);
    for (int k = 0; k < 4; k++) {
        ball.shadow[k].x = projected[k][0];
        ball.shadow[k].y = projected[k][1];
        ball.shadow[k].z = projected[k][2];
        ball.shadow[k].rhw = projected[k][3];
    }
    if (ball.model)
        RLIB_setmodelmatrix(ball.model, 0,
                            RLIB_makematrix(BER_scene.ballSpin[0], BER_scene.ballSpin[1], 0.0f, at[0], at[1], at[2]));
}

void BER_drawBallShadow(int)
{
    if (!ball.shadowSlot)
        return;
    RLIB_flushstate();
    TEXPAGE_bindSlot(ball.shadowSlot);
    CLIP_drawquad(&ball.shadow[0], &ball.shadow[1], &ball.shadow[2], &ball.shadow[3]);
}

RenderModel *BER_getBallModel()
{
    return ball.model;
}

// This is the live array, so its positions change with each BER_updateBall.
const ClipVertex *BER_getBallShadow()
{
    return ball.shadow;
}
