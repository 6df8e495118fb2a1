// The pitch and the sky: the pitch model with its optional grass-detail
// overlay and its stripes, the sky model or a colour gradient behind it,
// and their file names by stadium, weather and time of day.
#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "match/rules/cutscene.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Names the pitch and sky files from the scene, loads them into models held in the shared struct
// pitch, and draws the grass detail and the sky's gradient from scene callbacks. The naming calls
// come before the build calls, which read the entries they set. BER_buildPitch clears the whole
// struct, the sky's fields included, so BER_buildSky and BER_setSkyColours belong after it. Both
// callbacks set device states directly and therefore flush the scene library's state first.
constexpr int ROW_PITCH = 43, ROW_PITCH_SHAPES = 44, ROW_PITCH_PAGES = 45;
constexpr int ROW_DETAIL_SHAPES = 46, ROW_DETAIL_PAGES = 47;
constexpr int ROW_STRIPES = 50, ROW_SKY = 58, ROW_STADIUM_SHAPES = 60;
constexpr int STADIUM_NUMBER = 4;

constexpr float GRASS_REPEAT = 75.0f;
constexpr float GRASS_BIAS_CLEAR = -2.2f, GRASS_BIAS_RAIN = 1.6f;
constexpr float GRASS_BIAS_BASE = 0.0f, GRASS_BIAS_DIVISOR = 35.0f;
constexpr float GRASS_LEVEL_OFFSET = 0.5f;

struct Pitch {
    RenderModel *pitch, *stripes, *sky;
    // Grass detail.
    int grassBuilt;
    // Slot 1 is used while a cutscene is playing, slot 0 otherwise.
    TexSlot *grass[2];
    float area;       // F
    float resolution; // R
    int mipLevels;
    // Points on the ground, laid out once at build time and projected again at each draw.
    float grid[BER_GRASS_POINTS][3];
    // The texture coordinates and colours are filled with the grid and kept; the positions are
    // overwritten at each draw.
    ClipVertex screen[BER_GRASS_POINTS];
    // Sky.
    float horizon[4][3];
    uint32_t skyColours[3];
};
Pitch pitch;

int stadiumNumber()
{
    return BER_scene.stadiumModel >= 0 ? BER_scene.stadiumModel : STADIUM_NUMBER;
}

// The pitch is the stadium's own unless "PITCH_MODEL" names another.
int pitchNumber()
{
    int n = stadiumNumber();
    CONFIG_readint("PITCH_MODEL", &n);
    // File names have two digits for the number, hence the limit of 99. Anything outside falls
    // back to the default number, not to the scene's stadium.
    return n >= 0 && n <= 99 ? n : STADIUM_NUMBER;
}

AttribSet *sceneAttribs(int i)
{
    return RLIB_sceneattribs(RLIB_getscene(i));
}

void parsePages(int row, int halfSize)
{
    const BEFILE_entry *pages = BEFILE_getEntry(row);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, halfSize);
}

// Gives null when the file or the model can't be had. bindShapes accepts that, so callers can pass
// the result straight on.
RenderModel *addModel(int row, int scene, const char *parts)
{
    void *root = BER_getModelFile(row);
    if (!root)
        return nullptr;
    RenderModel *m = RLIB_addmodel(root, "", scene, 0, 0, 0);
    if (m)
        RLIB_addparts(root, parts, m, 0, 0);
    return m;
}

void bindShapes(RenderModel *m, int row, int assign)
{
    if (const void *shapes = BEFILE_getData(row); m && shapes)
        TEXPAGE_bindModel(m, shapes, assign);
}

// With GRASS_BIAS_BASE at 0 the camera's height adds nothing, which leaves the weather's constant
// plus the resolution term. In clear weather on a 1280 by 960 screen that is -2.2 - 1 = -3.2.
float mipBias()
{
    return (GRASS_BIAS_BASE / GRASS_BIAS_DIVISOR) * (BER_scene.camera[1] * 0.01f) +
           (BER_scene.weather == 2 ? GRASS_BIAS_RAIN : GRASS_BIAS_CLEAR) + pitch.resolution;
}

std::intptr_t textureOf(TexSlot *slot)
{
    return slot && slot->page ? reinterpret_cast<std::intptr_t>(slot->page->texture) : 0;
}

} // namespace

// The two sets of letters differ in weather 3 alone, 'w' for the pitch and 's' for the sky.
// Weathers out of range count as 0.
char BER_weatherLetter(int kind, int weather)
{
    static const char pitchLetters[] = "chrw", skyLetters[] = "chrs";
    if (weather < 0 || weather > 3)
        weather = 0;
    return kind == 0 ? pitchLetters[weather] : skyLetters[weather];
}

char BER_timeLetter(int time)
{
    return time ? 'n' : 'd';
}

void BER_namePitchFiles()
{
    const char w = BER_weatherLetter(0, BER_scene.weather), t = BER_timeLetter(BER_scene.timeOfDay);
    char name[BEFILE_NAMESIZE];
    const int n = pitchNumber();
    // Pitch 4 at night in weather 2 gives "pit04rn.rav"; its shapes and pages share the stem, so
    // the three files go together.
    std::snprintf(name, sizeof name, "pit%02d%c%c.rav", n, w, t);
    BEFILE_setName(ROW_PITCH, name);
    std::snprintf(name, sizeof name, "pit%02d%c%c.fsh", n, w, t);
    BEFILE_setName(ROW_PITCH_SHAPES, name);
    std::snprintf(name, sizeof name, "pit%02d%c%c.tpl", n, w, t);
    BEFILE_setName(ROW_PITCH_PAGES, name);
    // Stripes by day in clear weather only.
    if (BER_scene.timeOfDay == 0 && BER_scene.weather == 0)
        std::snprintf(name, sizeof name, "pits%02d%c%c.rav", n, w, t);
    else
        name[0] = 0;
    BEFILE_setName(ROW_STRIPES, name);
}

void BER_nameSkyFile()
{
    char name[BEFILE_NAMESIZE];
    // Goes by the stadium and not by pitchNumber, so a "PITCH_MODEL" setting changes the grass but
    // leaves the sky alone.
    std::snprintf(name, sizeof name, "sky%02d%c%c.rav", stadiumNumber(), BER_weatherLetter(1, BER_scene.weather),
                  BER_timeLetter(BER_scene.timeOfDay));
    BEFILE_setName(ROW_SKY, name);
}

void BER_buildPitch()
{
    std::memset(&pitch, 0, sizeof pitch);
    // The pitch model, all its parts, on full-size pages.
    parsePages(ROW_PITCH_PAGES, 0);
    pitch.pitch = addModel(ROW_PITCH, 1, "");
    bindShapes(pitch.pitch, ROW_PITCH_SHAPES, 1);
    AttribSet *s1 = sceneAttribs(1);
    RLIB_attrib(s1, 1002, 0);
    RLIB_attrib(s1, 1004, 0);
    // Grass detail, when the grass level allows it and the driver takes
    // both combining states.
    if (BER_getDetail(18) >= 0) {
        // The two states are set here just to see whether the driver accepts them. Both go back to
        // 0 below, whatever the answer, so the trial doesn't affect later drawing.
        const int colourOp = KARVEN_setstate(11, 3);
        const int alphaOp = KARVEN_setstate(56, 3);
        if (colourOp && alphaOp) {
            AttribSet *s2 = sceneAttribs(2);
            RLIB_attrib(s2, 1056, 0);
            RLIB_attrib(s2, 1010, 2);
            RLIB_attrib(s2, 1040, 7);
            RLIB_attrib(s2, 2008, 4);
            RLIB_attrib(s2, 1013, 1);
            RLIB_setscenecallback(2, BER_drawGrassDetail, 0);
            BER_buildGrassDetail();
        }
        KARVEN_setstate(11, 0);
        KARVEN_setstate(56, 0);
    }
    // Stripes by day in clear weather.
    if (BER_scene.timeOfDay == 0 && BER_scene.weather == 0) {
        AttribSet *s6 = sceneAttribs(6);
        RLIB_attrib(s6, 1056, 0);
        RLIB_attrib(s6, 1010, 2);
        RLIB_attrib(s6, 1040, 7);
        pitch.stripes = addModel(ROW_STRIPES, 6, "");
        bindShapes(pitch.stripes, ROW_PITCH_SHAPES, 0);
    }
}

// grassBuilt is set at the very end, so a build that stops early leaves it at 0 and the draw
// callback returns without touching the grid.
void BER_buildGrassDetail()
{
    parsePages(ROW_DETAIL_PAGES, 0);
    const void *shapes = BEFILE_getData(ROW_DETAIL_SHAPES);
    if (shapes)
        TEXPAGE_assignShapes(shapes);
    // The two "grdt" slots in the order the shapes took them.
    int found = 0;
    for (TexSlot *s = TEXPAGE_slots(); s && found < 2; s = s->next)
        if (!strcasecmp(s->set, "DEFAULT") && !strcasecmp(s->name, "grdt"))
            pitch.grass[found++] = s;
    const ShapeHeader *second = shapes ? SHAPE_get(shapes, 1) : nullptr;
    if (found < 2 || !second) {
        PRINT_print(PRINT_GRAPHICS, "BER_buildGrassDetail - no grass detail shapes\n");
        return;
    }
    const float width = (float)second->width, height = (float)second->height;
    const float *lm = BER_scene.landmarks;
    const float l = lm[BER_LM_WIDTH] + 2400.0f, d = lm[BER_LM_LENGTH] + 1280.0f;
    // The number of texels one grid cell covers: the texture repeats per row step times its
    // height, by the repeats per column step times its width, matching the steps in
    // BER_layGrassGrid. With l equal to d and a 256 by 256 texture that is 3.75 * 256 * 7.5 * 256
    // = 1843200.
    pitch.area = (d * GRASS_REPEAT / (l * 20.0f)) * height * (GRASS_REPEAT * 0.1f * width);
    const float screen = (float)KARVEN_screenwidth() * (float)KARVEN_screenheight();
    // Measures the screen against 640 by 480 in mip levels, each being a factor of four in pixels:
    // 1280 by 960 has four times as many and gives -1. A screen size of 0 gives 0 in place of a
    // logarithm of zero.
    pitch.resolution = screen > 0 ? -std::log(screen / 307200.0f) / std::log(4.0f) : 0.0f;
    pitch.mipLevels = SHAPE_mipcount(second);
    BER_layGrassGrid(l, d, &pitch.grid[0][0], nullptr);
    pitch.grassBuilt = 1;
}

// Lays 10 columns by 20 rows centred on the origin, so column 0 is at -l/2 and column 9 at l/2. uv
// may be null. Whatever buffers the caller passes, the coordinates and colours also go into
// pitch.screen, which the drawing uses.
void BER_layGrassGrid(float l, float d, float *points, float *uv)
{
    const float c = std::cos(3.14159265f / 4), s = std::sin(3.14159265f / 4);
    const float h = GRASS_REPEAT * 0.1f, r = GRASS_REPEAT * d / (l * 20.0f);
    for (int j = 0; j < 20; j++)
        for (int i = 0; i < 10; i++) {
            const int k = j * 10 + i;
            points[3 * k] = (float)i * l / 9 - l / 2;
            points[3 * k + 1] = 0.0f;
            points[3 * k + 2] = (float)j * d / 19 - d / 2;
            // Turns the texture by 45 degrees against the pitch. Column 2 of row 0 is 15 repeats
            // along before the turn and comes out at about 10.6 in both u and v.
            const float u = ((float)i * h) * c - s * ((float)j * r), v = ((float)i * h) * s + c * ((float)j * r);
            if (uv) {
                uv[2 * k] = u;
                uv[2 * k + 1] = v;
            }
            pitch.screen[k].u = u;
            pitch.screen[k].v = v;
            pitch.screen[k].colour = 0xFFFFFFFFu;
            pitch.screen[k].specular = 0;
        }
}

// Estimates the mip level a cell would be drawn at; the caller drops cells whose level reaches the
// texture's mip count. The corners must run round the cell in order, as the area sum depends on
// it.
float BER_grassCellLevel(const ClipVertex *q[4], float area, float bias)
{
    // A cell wholly behind the camera gets a high level, so it counts as too far.
    if (q[0]->rhw < 0 && q[1]->rhw < 0 && q[2]->rhw < 0 && q[3]->rhw < 0)
        return 8.0f;
    // Opposite corners on different sides of the camera make the projected area meaningless. Such
    // a cell is close by, so it gets level 0 and is left to the clipper.
    if ((q[0]->rhw < 0) != (q[2]->rhw < 0) || (q[1]->rhw < 0) != (q[3]->rhw < 0))
        return 0.0f;
    // Sums over the edges to twice the signed screen area: a square 10 pixels wide gives 200 or
    // -200 depending on its winding. The sign is dropped below.
    float a = 0.0f;
    for (int i = 0; i < 4; i++) {
        const ClipVertex *p = q[(i + 3) % 4], *c = q[i];
        a += (c->y - p->y) * (c->x + p->x);
    }
    if (a == 0.0f)
        return 8.0f;
    double ratio = std::fabs(std::round((double)area / (double)a));
    int n = 0;
    // Each level has a quarter of the texels, so the divisions by four count levels. A ratio of
    // 100 falls to 25, 6.25, 1.56 and 0.39, so n = 4, and a bias of -2.2 gives 2.3. The limit of
    // 64 ends the loop for an endless ratio.
    while (ratio > 1.0 && n < 64) {
        ratio /= 4.0;
        n++;
    }
    return bias + GRASS_LEVEL_OFFSET + (float)n;
}

void BER_drawGrassDetail(int)
{
    // Done before the early return so that the stripes follow their own setting even when the
    // grass detail is off.
    if (pitch.stripes)
        RLIB_showmodel(pitch.stripes, BER_getDetail(19) ? 1 : 0);
    // At level 0 the grid is built but not drawn, so raising the level later needs no new build.
    if (BER_getDetail(18) <= 0 || !pitch.grassBuilt)
        return;
    RLIB_flushstate();
    TexSlot *slot = pitch.grass[CUTSCENE_getState() == CUTSCENE_STATE_PLAYING ? 1 : 0];
    RLIB_settexture(textureOf(slot));
    const float bias = mipBias();
    KARVEN_setstatef(8, bias);
    // Kept so that the state can be put back as found after the quads; the other states restored
    // below get fixed values.
    const std::intptr_t state64 = KARVEN_getstate(64);
    KARVEN_setstate(10, 2);
    KARVEN_setstate(56, 3);
    KARVEN_setstate(64, 7);
    CLIP_setvertexformat(3);
    KARVEN_setstate(7, 1);
    KARVEN_setstate(11, 3);
    float projected[BER_GRASS_POINTS][4];
    RLIB_projectrhw(0, BER_GRASS_POINTS, &pitch.grid[0][0], &projected[0][0]);
    for (int k = 0; k < BER_GRASS_POINTS; k++) {
        pitch.screen[k].x = projected[k][0];
        pitch.screen[k].y = projected[k][1];
        pitch.screen[k].z = projected[k][2];
        pitch.screen[k].rhw = projected[k][3];
    }
    // 10 by 20 points enclose 9 by 19 cells, hence the starts at 8 and 18. The four corners are
    // taken round the cell, not row by row, as BER_grassCellLevel needs them.
    for (int row = 18; row >= 0; row--)
        for (int col = 8; col >= 0; col--) {
            const ClipVertex *q[4] = {&pitch.screen[row * 10 + col], &pitch.screen[row * 10 + col + 1],
                                      &pitch.screen[(row + 1) * 10 + col + 1], &pitch.screen[(row + 1) * 10 + col]};
            if (BER_grassCellLevel(q, pitch.area, bias) < (float)pitch.mipLevels)
                CLIP_drawquad(q[0], q[1], q[2], q[3]);
        }
    KARVEN_setstate(64, state64);
    KARVEN_setstate(56, 0);
    KARVEN_setstate(7, 1);
    KARVEN_setstatef(8, 0.0f);
}

int BER_hasGrassDetail()
{
    return pitch.grassBuilt;
}

// A part that wasn't loaded gives null, as does any other number.
RenderModel *BER_getPitchModel(int which)
{
    return which == 0 ? pitch.pitch : which == 1 ? pitch.stripes : which == 2 ? pitch.sky : nullptr;
}

// ---------------------------------------------------------------- sky

void BER_getSkyColours(int time, int weather, uint32_t out[3])
{
    static const uint32_t table[4][3] = {
        {0xFF5A94C5u, 0xFF78A5DCu, 0xFFCDE6FFu}, // day, clear
        {0xFF78788Cu, 0xFF5A5A64u, 0xFF5A5A64u}, // day, rain
        {0xFF281E46u, 0xFF1E0A3Cu, 0xFF501E3Cu}, // night, clear
        {0xFF323250u, 0xFF323250u, 0xFF323250u}, // night, rain
    };
    // Other times and weathers leave out as it was, so the caller's earlier colours stay.
    // Otherwise the row is twice the time plus one for rain: night with rain is row 3.
    if ((time != 0 && time != 1) || (weather != 0 && weather != 2))
        return;
    std::memcpy(out, table[2 * time + (weather == 2 ? 1 : 0)], 3 * sizeof(uint32_t));
}

void BER_buildSky()
{
    // The pitch's corners pushed out to twice their distance from the origin stand in for the
    // horizon when the background is drawn.
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++)
            pitch.horizon[k][i] = 2.0f * BER_scene.pitchCorners[3 * k + i];
    RLIB_setscenecallback(0, BER_drawSkyBackground, 0);
    pitch.sky = addModel(ROW_SKY, 0, "skycd");
    bindShapes(pitch.sky, ROW_STADIUM_SHAPES, 0);
}

// The first colour also goes to scene 0 as an attribute, so a change of time or weather needs this
// call again.
void BER_setSkyColours()
{
    BER_getSkyColours(BER_scene.timeOfDay, BER_scene.weather, pitch.skyColours);
    RLIB_attrib(sceneAttribs(0), 1003, (std::intptr_t)pitch.skyColours[0]);
}

int BER_skyMode()
{
    // Rain at night overrides the setting: mode 0 shows neither the model nor the gradient, just
    // the cleared window.
    if (BER_scene.timeOfDay == 1 && BER_scene.weather == 2)
        return 0;
    return BER_getDetail(47);
}

// Mode 2 shows the sky model and mode 1 draws the gradient. The window is cleared in every mode,
// before anything is drawn.
void BER_drawSkyBackground(int)
{
    const int mode = BER_skyMode();
    if (pitch.sky)
        RLIB_showmodel(pitch.sky, mode == 2 ? 1 : 0);
    RLIB_flushstate();
    KARVEN_window(2);
    KARVEN_clearwindow();
    if (mode != 1)
        return;
    const float w = (float)KARVEN_screenwidth(), h = (float)KARVEN_screenheight();
    float projected[4][4];
    RLIB_projectrhw(0, 4, &pitch.horizon[0][0], &projected[0][0]);
    // Takes the highest projected point, y growing downwards, among those in front of the camera.
    // With none in front it stays at the bottom edge and the whole gradient is drawn.
    float horizon = h;
    for (const auto &p : projected)
        if (p[3] > 0 && p[1] < horizon)
            horizon = p[1];
    // With the horizon at or above the top edge no sky is in view.
    if (horizon <= 0)
        return;
    const float middle = h / 2;
    auto corner = [](ClipVertex &v, float x, float y, uint32_t colour) {
        // A depth just short of 1 keeps the background at the far end of the range.
        v = ClipVertex{x, y, 0.9999f, 1.0f, colour, 0, 0, 0};
    };
    ClipVertex q[4];
    KARVEN_setstate(1, 0);
    corner(q[0], 0, 0, pitch.skyColours[0]);
    corner(q[1], w, 0, pitch.skyColours[0]);
    corner(q[2], w, middle, pitch.skyColours[1]);
    corner(q[3], 0, middle, pitch.skyColours[1]);
    KARVEN_drawquad(&q[0], &q[1], &q[2], &q[3]);
    // The lower half is needed only if the horizon lies below the middle: on a 480-line screen 300
    // draws both quads, 200 just the upper one. It reaches down to the screen's edge and not to
    // the horizon, so the colours don't shift as the camera tilts.
    if (middle < horizon) {
        corner(q[0], 0, middle, pitch.skyColours[1]);
        corner(q[1], w, middle, pitch.skyColours[1]);
        corner(q[2], w, h, pitch.skyColours[2]);
        corner(q[3], 0, h, pitch.skyColours[2]);
        KARVEN_drawquad(&q[0], &q[1], &q[2], &q[3]);
    }
}
