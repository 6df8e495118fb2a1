// Driver scenes through the scene library.
#include "render/rlibscene.h"

#include "cmn/clip.h"
#include "cmn/depthconv.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "pc/karven.h"
#include "scene3d/rlibint.h"
#include "tools/common/ravsrc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A model image made from source text, kept until the scene ends.
struct Scene {
    // Root pointers lead into these buffers. Growing the outer vector moves the inner ones without
    // moving their bytes, so earlier roots stay valid.
    std::vector<std::vector<uint8_t>> images;
    TextureRec *texture = nullptr;

    // A display mode must already be open, since the view takes its size from the screen. The
    // options are set before RLIB_setup, and the view and scene attributes after it.
    Scene(int scenes)
    {
        MEM_init(16 << 20);
        DTEX_reset();
        RLIB_setoption(4, scenes);
        RLIB_setoption(5, 2);
        RLIB_setoption(7, 1);
        RLIB_setup();
        int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
        // The casts keep the aspect ratio from being an integer division: 640 x 480 gives 1.33,
        // not 1.
        RLIB_setview(0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0.6f,
                     static_cast<float>(w) / static_cast<float>(h));
        for (int i = 0; i < scenes; i++) {
            RenderScene *s = RLIB_getscene(i);
            RLIB_attrib(s, 1000 + KARVEN_STATE_DEPTHMODE, 1);
            RLIB_attrib(s, 1000 + KARVEN_STATE_DEPTHCOMPARE, KARVEN_COMPARE_LESSEQUAL);
            RLIB_attrib(s, 1000 + KARVEN_STATE_CULL, KARVEN_CULL_NONE);
            RLIB_attrib(s, 1000 + KARVEN_STATE_BLEND, 0);
            RLIB_attribf(s, 2010, 1.0f);
            RLIB_attribf(s, 2011, 2000.0f);
            RLIB_attrib(s, 2008, CLIP_FORMAT_ARGB);
            s->firstDraw = 0;
        }
    }
    // This body runs before the members are destroyed, so the library is purged while the model
    // images still exist. The texture is unselected before it is freed.
    ~Scene()
    {
        RLIB_purge();
        RLIB_setoption(4, 0);
        RLIB_setoption(7, 0);
        RLIB_setup();
        DTEX_settexture(nullptr);
        if (texture)
            DTEX_free(texture);
        DTEX_reset();
    }
    // Gives null when the text does not parse or the library refuses the image; a refused image
    // still stays in the list until the scene ends.
    void *model(const char *text)
    {
        ravsrc::Source src;
        std::string error;
        if (!ravsrc::parse(text, src, error))
            return nullptr;
        std::vector<uint8_t> bytes = ravsrc::write(src);
        images.push_back(bytes);
        // The root lies 4 bytes into the image. It must point into the stored copy, because the
        // local bytes are gone on return.
        void *root = images.back().data() + 4;
        return RLIB_registerfile(root, images.back().size()) ? root : nullptr;
    }
    // A 16 x 16 checker of two colours in 4 x 4 squares.
    std::intptr_t checker(uint32_t a, uint32_t b)
    {
        // One texture serves the whole scene: a second call returns the first one and ignores its
        // colours.
        if (!texture) {
            texture = DTEX_create(16, 16, TEXTURE_ARGB_8888, 0, 0, "rlibchk");
            uint32_t texels[256];
            // The parity of the square's column plus row picks the colour: texel (5, 2) is in
            // square (1, 0) and gets b, texel (5, 6) in square (1, 1) gets a.
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++)
                    texels[y * 16 + x] = ((x / 4 + y / 4) & 1) ? b : a;
            DTEX_update(texture, texels, nullptr);
            DTEX_loadvram();
        }
        return reinterpret_cast<std::intptr_t>(texture);
    }
    void draw()
    {
        RLIB_sharebuffers();
        RLIB_drawframe();
        KARVEN_flushwindow();
    }
};

// The camera at the eye looking along +z (no turn).
void camera(float x, float y, float z)
{
    Matrix34 v = *RLIB_makeviewmatrix(0, 0, 0, x, y, z);
    RLIB_setcamera(0, &v);
}

void place(RenderModel *m, float x, float y, float z, float a1 = 0, float a2 = 0)
{
    RLIB_setmodelmatrix(m, 0, RLIB_makematrix(a1, a2, 0, x, y, z));
}

// The colour is given in floats and the ambient part in whole numbers, so values cannot be carried
// over from one to the other.
RenderLight *light(RenderModel *m)
{
    RenderLight *l = RLIB_newlight();
    RLIB_setlightdir(l, -0.4f, 0.6f, -0.7f);
    RLIB_setlightcolour(l, 0.8f, 0.8f, 0.8f);
    RLIB_setlightambient(l, 50, 50, 50);
    RLIB_addlight(l, m);
    return l;
}

// The names in these texts are the strings the scene functions look up, so a renamed object, part
// or texture must be changed in both places.
const char *ballText = R"(
texture ball
material 1.0 1.0 1.0 0 0 0 255
object ball
node slot 0
part ball
mesh sphere 40 24 16
skin 1 0
group ball
)";

// Shared by the cubes and split scenes. Both part names begin with "cube", so a scene that wants
// one of them must give more of the name than that.
const char *cubeText = R"(
texture face
material 1.0 1.0 1.0 0 0 0 255
object cube
node slot 0
part cubefine
mesh box 30 30 30
skin 1 0
colour gradient FF2040C0 FFF0E040
group face
part cubecoarse
mesh box 30 30 30
skin 1 0
colour one FF40C040
group -
)";

// The solid grid's colour has alpha FF and the glass alpha 80, about half. The glass is the
// smaller grid and sits off centre, so part of the solid one stays uncovered.
const char *layersText = R"(
texture glass
object layer
node slot 0
part solid
mesh grid 120 120 2 2
skin 1 0
colour one FFC02020
group -
part glass
mesh grid 80 80 1 1
at 20 3 20
skin 1 0
colour one 802060FF
group - drv 10 2 lib 2 1
)";

// Eight key frames leave one on either side of the time the scene sets.
const char *flagText = R"(
texture cloth
object flag
node slot 0
part cloth
mesh grid 100 60 10 6
skin 1 0
frames 8 wave 6.0
group cloth
attrib lib 18 1.0
)";

} // namespace

// As in the other scenes, the Scene object comes first and lives to the end of the function, so
// the library is shut down only after the frame has been drawn and flushed.
void RLIBSCENE_ball()
{
    Scene s(1);
    void *root = s.model(ballText);
    RenderModel *m = RLIB_addmodel(root, "ball", 0, 0, 0, 0);
    RLIB_addparts(root, "", m, 0, 0);
    RlibTexRect r{s.checker(0xFFFFFFFFu, 0xFF202020u), 4, 4, 0, 0};
    RLIB_setmaterialtexture(m, "ball", &r);
    light(m);
    camera(0, 0, -200);
    place(m, 0, 0, 0, 0.3f, 0.5f);
    s.draw();
}

void RLIBSCENE_cubes()
{
    Scene s(1);
    void *root = s.model(cubeText);
    // Three instances with two instance rows: the fine cube near, the coarse one far
    // (the model itself has no parts).
    RenderModel *m = RLIB_loadmodel(root, "cube", 0, 0, 1, 2, 3, 0);
    RLIB_addparts(root, "cubefine", m, 0, 1);
    RLIB_addparts(root, "cubecoarse", m, 1, 1);
    // The ranges overlap from 250 to 300, but no cube falls there: seen from the origin the three
    // stand about 155, 185 and 900 away, so two are fine and one is coarse.
    RLIB_setlodrange(m, 1, 0, 0, 300);
    RLIB_setlodrange(m, 1, 1, 250, 100000);
    RlibTexRect r{s.checker(0xFFFFFFFFu, 0xFF808080u), 1, 1, 0, 0};
    RLIB_setmaterialtexture(m, "face", &r);
    camera(0, 0, 0);
    const float spots[3][3] = {{-40, 0, 150}, {40, 10, 180}, {0, -30, 900}};
    for (int i = 0; i < 3; i++) {
        float m44[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, spots[i][0], spots[i][1], spots[i][2], 1};
        Matrix34 turn = *RLIB_makematrix(0.5f * static_cast<float>(i) + 0.4f, 0.7f, 0, spots[i][0], spots[i][1],
                                         spots[i][2]);
        // The turn matrix has 4 rows of 3, the instance matrix 4 rows of 4. Copying three columns
        // a row leaves the last column at 0, 0, 0, 1; row 3 is the translation, so turn.m[9] lands
        // in m44[12].
        for (int r2 = 0; r2 < 4; r2++)
            for (int c = 0; c < 3; c++)
                m44[r2 * 4 + c] = turn.m[r2 * 3 + c];
        RLIB_setinstancematrix(m, i, m44);
    }
    s.draw();
}

void RLIBSCENE_queue()
{
    Scene s(1);
    void *root = s.model(layersText);
    RenderModel *m = RLIB_addmodel(root, "layer", 0, 0, 0, 0);
    RLIB_addparts(root, "", m, 0, 0);
    camera(0, 0, -150);
    // The angle is minus a quarter turn in radians.
    place(m, 0, 0, 0, -1.5707963f);
    s.draw();
}

// Only the far cube uses the textured part; the near one takes the plain coloured part, so the two
// are easy to tell apart in the picture.
void RLIBSCENE_split()
{
    Scene s(1);
    void *root = s.model(cubeText);
    RenderModel *nearCube = RLIB_addmodel(root, "cube", 0, 0, 0, 0);
    RLIB_addparts(root, "cubecoarse", nearCube, 0, 0);
    RenderModel *farCube = RLIB_addmodel(root, "cube", 0, 0, 0, 0);
    RLIB_addparts(root, "cubefine", farCube, 0, 0);
    RlibTexRect r{s.checker(0xFFFFFFFFu, 0xFF808080u), 1, 1, 0, 0};
    RLIB_setmaterialtexture(farCube, "face", &r);
    // The far cube is large and overlaps the near one in depth once cleared.
    RLIB_attribf(RLIB_getscene(0), 2013, 400 * RLIB_projection()->distanceScale);
    camera(0, 0, 0);
    // With the camera at the origin, the depths 120 and 600 lie on either side of the 400 used in
    // the attribute above. Moving a cube across that value would change what the scene exercises.
    place(nearCube, -10, 0, 120, 0.3f, 0.4f);
    place(farCube, 150, 60, 600, 0.2f, 0.9f);
    s.draw();
}

void RLIBSCENE_anim()
{
    Scene s(1);
    void *root = s.model(flagText);
    RenderModel *m = RLIB_addmodel(root, "flag", 0, 0, 0, 0);
    RLIB_addparts(root, "", m, 0, 0);
    RlibTexRect r{s.checker(0xFFFFFFFFu, 0xFF3060FFu), 2, 2, 0, 0};
    RLIB_setmaterialtexture(m, "cloth", &r);
    RLIB_settime(2.5f); // between key frames 3 and 4: a blend
    camera(0, 0, -160);
    place(m, 0, 0, 0, -1.3f);
    s.draw();
}

int RLIBSCENE_model(const void *image, int size, const char *object, const char *parts, const float *eye, char *why,
                    int whySize)
{
    // The check comes before the Scene is made, so a refused file leaves the library as it was,
    // with the reason already in why.
    if (!RLIB_checkmodelfile(image, static_cast<std::size_t>(size), why, static_cast<std::size_t>(whySize)))
        return 0;
    Scene s(1);
    // The library gets a copy, which it may keep until the scene ends whatever the caller does
    // with the image.
    s.images.emplace_back(static_cast<const uint8_t *>(image), static_cast<const uint8_t *>(image) + size);
    void *root = s.images.back().data() + 4;
    RenderModel *m = RLIB_registerfile(root, static_cast<std::size_t>(size))
                         ? RLIB_addmodel(root, object, 0, 0, 0, 0)
                         : nullptr;
    // A refused registration and an unknown object name both end here with the same text, cut to
    // whySize if need be. The Scene's destructor still cleans up on this return.
    if (!m) {
        std::snprintf(why, static_cast<std::size_t>(whySize), "no object \"%s\"", object);
        return 0;
    }
    RLIB_addparts(root, parts ? parts : "", m, 0, 0);
    RlibTexRect r{s.checker(0xFFFFFFFFu, 0xFF404040u), 1, 1, 0, 0};
    RLIB_setmaterialtexture(m, "", &r);
    light(m);
    // Look from the eye at the centre of the object's box.
    const float *b = m->object->box;
    // The box holds the three minima, then the three maxima.
    float c[3] = {(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
    float size3 = std::fmax(std::fmax(b[3] - b[0], b[4] - b[1]), b[5] - b[2]);
    // By default the eye stands 2.5 times the largest side in front of the centre: 75 units for a
    // 30-unit cube. A box without extent counts as 10, which keeps the eye away from the centre.
    float e[3] = {c[0], c[1], c[2] - 2.5f * (size3 > 0 ? size3 : 10)};
    if (eye)
        std::memcpy(e, eye, sizeof e);
    float d[3] = {c[0] - e[0], c[1] - e[1], c[2] - e[2]};
    // Yaw is 0 when looking along +z. Both angles reach the view matrix negated: an offset of (10,
    // 0, 10) gives a yaw of pi / 4, passed as -pi / 4. An eye exactly at the centre gives zero
    // angles, as atan2 accepts two zeros.
    float yaw = std::atan2(d[0], d[2]), pitch = -std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
    Matrix34 v = *RLIB_makeviewmatrix(pitch, -yaw, 0, e[0], e[1], e[2]);
    RLIB_setcamera(0, &v);
    s.draw();
    return 1;
}
