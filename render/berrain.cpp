// Rain: 65 streaks falling in front of the camera, kept inside its view.
// A streak that falls through its floor or leaves the view is sent back in
// from the side it left by; a camera cut sends them all back. The driver's
// fog thickens the air while it rains.
#include "render/berrain.h"
#include "cmn/clip.h"
#include "cmn/texpage.h"
#include "pc/karven.h"
#include "presentation/camera.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"
#include "shell/stepclock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps a fixed pool of world-space lines falling and draws those that project inside the screen.
// BER_initRain clears the shared record and takes the first camera state. Each BER_drawRain then
// sets the fog, measures how the view moved since the last frame, drops the streaks, classes each
// by where it projects, respawns the strays and leaves the rest to drawStreaks. The order matters:
// last frame's ground points and camera values are used before they are overwritten, and a
// respawned streak is projected again before it is drawn. BER_drawRain does nothing when set-up
// found a weather other than 2.
constexpr float NEAR_LIMIT = 100.0f, FAR_LIMIT = 4000.0f;
// Out of 100: the share of streaks in view that are moved each frame while the third camera value
// shrinks.
constexpr int OFFSCREEN_CHANCE = 3;
constexpr float STREAK_LENGTH = 40.0f;
constexpr uint32_t NEAR_COLOUR = 0xB4CDC8, FAR_COLOUR = 0x6E7D9B;
constexpr float TOP_ALPHA_NEAR = 35, TOP_ALPHA_FAR = 20, BOTTOM_ALPHA_NEAR = 180, BOTTOM_ALPHA_FAR = 130;
constexpr float FLOOR_DROP = 500.0f;
// Turns a projected z into depth units: 0.25 becomes 4000, which is FAR_LIMIT.
constexpr float DEPTH_SCALE = 16000.0f;
constexpr uint32_t FOG_DENSITY_BITS = 0x39180B24u; // 0.000145
constexpr uint32_t FOG_DAY = 0xFFA0A0B0u, FOG_NIGHT = 0xFF505070u;
// The drivers take 1 for fog on (their only fog mode).
constexpr int FOG_SWITCH = 1;
constexpr int CUT_ANGLE = 4096;
constexpr int WIDE_DISPLAY = 1200;

// World positions with y upwards. Both ends fall at one speed, so the line stays vertical and
// keeps its length.
struct Streak {
    float top[3], bottom[3];
    float speed, floor;
};

struct Rain {
    int active;
    // Raised by set-up and by a camera cut; the next frame step that finds it set respawns the
    // whole pool and lowers it.
    int respawnAll;
    int fogSwitch;
    int heading, pitch, third, view, userView;
    float nearGround[3], farGround[3]; // under (0, 0) and (W, H)
    // Last frame's ground points seen through this frame's camera. With a still camera they land
    // back on the screen corners, so their offset tells how the view moved.
    float nearScreen[3], farScreen[3];
    float farDepth;
    int extraPasses;
    int widthAtSetup;
    Streak streaks[BER_RAIN_STREAKS];
    // Two entries a streak: top at 2 * i, bottom at 2 * i + 1.
    float projected[2 * BER_RAIN_STREAKS][3];
    ClipVertex vertices[2 * BER_RAIN_STREAKS];
    uint16_t numbers16[2 * BER_RAIN_STREAKS];
    uint32_t numbers32[2 * BER_RAIN_STREAKS];
    int respawns;
    int drawn;
};
Rain rain;

struct Area {
    float left, top, width, height;
};

// Respawns and the tests for leaving the view use this area; drawStreaks tests against the
// driver's screen size instead.
Area flareArea()
{
    int w = 0, h = 0;
    BER_getFlareScreen(&w, &h);
    return Area{0, 0, (float)w, (float)h};
}

int rnd()
{
    return BER_visualRand();
}

void groundPoints()
{
    const Area a = flareArea();
    RLIB_screentoworld(0, a.left, a.top, 0, &rain.nearGround[0], &rain.nearGround[1], &rain.nearGround[2]);
    RLIB_screentoworld(0, a.left + a.width, a.top + a.height, 0, &rain.farGround[0], &rain.farGround[1],
                       &rain.farGround[2]);
}

void cameraNow(int *heading, int *pitch, int *third)
{
    Fixed position[3];
    int roll = 0;
    CAMERA_getView(position, heading, pitch, third, &roll);
}

// The world depth of the ground under a screen point (the far limit when
// the ray misses the ground or lands beyond it).
float groundDepth(float px, float py)
{
    float x = 0, z = 0;
    if (!RLIB_pickground(0, px, py, &x, &z))
        return FAR_LIMIT;
    const float p[3] = {x, 0, z};
    float s[3];
    RLIB_projectworld(0, 1, p, s);
    const float d = s[2] * DEPTH_SCALE;
    return d > FAR_LIMIT ? FAR_LIMIT : d;
}

void project(int i)
{
    RLIB_projectworld(0, 1, rain.streaks[i].top, rain.projected[2 * i]);
    RLIB_projectworld(0, 1, rain.streaks[i].bottom, rain.projected[2 * i + 1]);
}

// Blends the three low bytes one by one and leaves the top byte 0, so the caller can put alpha
// there. With f = 0.5 the low bytes 200 and 155 give 177, the fraction being cut. f must stay in
// 0..1 or a channel would spill into its neighbour.
uint32_t mix(uint32_t a, uint32_t b, float f)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const float ca = (float)((a >> s) & 0xFF), cb = (float)((b >> s) & 0xFF);
        out |= (uint32_t)(int)(ca + (cb - ca) * f) << s;
    }
    return out;
}

void drawStreaks()
{
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    int n = 0;
    for (int i = 0; i < BER_RAIN_STREAKS; i++) {
        const float *t = rain.projected[2 * i], *b = rain.projected[2 * i + 1];
        const float depth = t[2] * DEPTH_SCALE;
        if (!(depth > 0 && depth <= rain.farDepth))
            continue;
        // Both ends must be on the screen, so a streak crossing the edge is skipped whole and no
        // clipping is needed.
        if (!(t[0] > 0 && t[0] < (float)w && t[1] > 0 && t[1] < (float)h && b[0] > 0 && b[0] < (float)w &&
              b[1] > 0 && b[1] < (float)h))
            continue;
        float f = rain.farDepth > 0 ? std::fabs(depth / rain.farDepth) : 1.0f;
        if (f > 1)
            f = 1;
        const uint32_t rgb = mix(NEAR_COLOUR, FAR_COLOUR, f);
        // Halfway to farDepth the top gets alpha 27 and the bottom 155, so a streak fades towards
        // its top and with distance.
        const uint32_t topAlpha = (uint32_t)(int)(TOP_ALPHA_NEAR + (TOP_ALPHA_FAR - TOP_ALPHA_NEAR) * f);
        const uint32_t bottomAlpha = (uint32_t)(int)(BOTTOM_ALPHA_NEAR + (BOTTOM_ALPHA_FAR - BOTTOM_ALPHA_NEAR) * f);
        const float rhw = 1.0f / depth;
        // Drawn streaks are packed from the front of the array, which lets the vertex numbers be a
        // plain 0, 1, 2 and so on.
        rain.vertices[2 * n] = ClipVertex{t[0], t[1], t[2], rhw, topAlpha << 24 | rgb, 0, 0, 0};
        rain.vertices[2 * n + 1] = ClipVertex{b[0], b[1], b[2], rhw, bottomAlpha << 24 | rgb, 0, 0, 0};
        n++;
    }
    rain.drawn = n;
    if (!n)
        return;
    // Vertex numbers of two bytes when the driver is set so, else four.
    const void *numbers = KARVEN_getstate(KARVEN_STATE_INDEXWIDTH) == 2 ? (const void *)rain.numbers16
                                                                          : (const void *)rain.numbers32;
    KARVEN_drawlinemesh(n, rain.vertices, numbers);
    if (rain.extraPasses == 1) {
        // The vertices are rebuilt every frame, so the shift need not be undone.
        for (int k = 0; k < 2 * n; k++)
            rain.vertices[k].x += 1.0f;
        KARVEN_drawlinemesh(n, rain.vertices, numbers);
    }
}

} // namespace

// Picks a screen point in the part of the view that regionClass allows, picks a depth, and turns
// the two into a world position. Classes 1 to 4 narrow the area by nearScreen or farScreen, so
// these must be up to date; an index out of range changes nothing.
void BER_respawnStreak(int i, int regionClass)
{
    if (i < 0 || i >= BER_RAIN_STREAKS)
        return;
    if (regionClass == 6) {
        static const int classes[4] = {1, 3, 2, 4};
        regionClass = classes[rnd() % 4];
    }
    const Area a = flareArea();
    float left = a.left, top = a.top, right = a.left + a.width, bottom = a.top + a.height;
    // With a height of 600 and farScreen[1] at 400, the new point falls in rows 0 to 400; a value
    // of 1 or less keeps the full height.
    if (regionClass == 1 && rain.farScreen[1] > 1)
        bottom = top + (rain.farScreen[1] < a.height ? rain.farScreen[1] : a.height);
    if (regionClass == 2 && rain.farScreen[0] > 1)
        right = left + (rain.farScreen[0] < a.width ? rain.farScreen[0] : a.width);
    if (regionClass == 3 && a.height > rain.nearScreen[1] && rain.nearScreen[1] > 0)
        top = a.top + rain.nearScreen[1];
    if (regionClass == 4 && a.width > rain.nearScreen[0] && rain.nearScreen[0] > 0)
        left = a.left + rain.nearScreen[0];
    // An empty or reversed range counts as 0, and the + 1 below then keeps the modulo from
    // dividing by zero.
    const int spanX = right > left ? (int)(right - left) : 0, spanY = bottom > top ? (int)(bottom - top) : 0;
    const float x = left + (float)(rnd() % (spanX + 1));
    const float y = top + (float)(rnd() % (spanY + 1));
    float d;
    // A negative z pushes this past the far limit: -0.01 gives 4000 + 160 = 4160.
    const float behind = FAR_LIMIT - rain.nearScreen[2] * DEPTH_SCALE;
    if (regionClass == 5 && rain.nearScreen[2] < 0 && behind >= FAR_LIMIT) {
        d = behind;
    } else {
        // Even draws spread over 100 to 3999, odd ones over 2051 to 4000, so the far half gets
        // more streaks.
        const int r = rnd();
        if (r % 2 == 0)
            d = NEAR_LIMIT + (float)(rnd() % (int)(FAR_LIMIT - NEAR_LIMIT));
        else
            d = FAR_LIMIT - (float)(rnd() % (int)((FAR_LIMIT - NEAR_LIMIT) / 2));
    }
    Streak &s = rain.streaks[i];
    RLIB_screentoworld(0, x, y, d, &s.top[0], &s.top[1], &s.top[2]);
    std::memcpy(s.bottom, s.top, sizeof s.top);
    s.bottom[1] -= STREAK_LENGTH;
    s.floor = s.top[1] - FLOOR_DROP;
    s.speed = 15.0f + (float)(rnd() % 3);
    rain.respawns++;
}

void BER_initRain()
{
    std::memset(&rain, 0, sizeof rain);
    rain.active = BER_scene.weather == 2;
    if (!rain.active)
        return;
    for (int k = 0; k < 2 * BER_RAIN_STREAKS; k++) {
        rain.numbers16[k] = (uint16_t)k;
        rain.numbers32[k] = (uint32_t)k;
    }
    rain.respawnAll = 1;
    rain.fogSwitch = FOG_SWITCH;
    cameraNow(&rain.heading, &rain.pitch, &rain.third);
    rain.view = CAMERA_getMode();
    rain.userView = CAMERA_getUserView();
    // Gives the first frame a pair of points to project.
    groundPoints();
    rain.widthAtSetup = KARVEN_screenwidth();
    rain.extraPasses = 0;
}

// Stops BER_drawRain from setting fog again; the driver's own state is not changed here.
void BER_clearRainFog()
{
    rain.fogSwitch = 0;
}

void BER_drawRain()
{
    if (!rain.active)
        return;
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    if (w != rain.widthAtSetup)
        rain.extraPasses = w >= WIDE_DISPLAY && BER_getDetail(49) ? 1 : 0;
    if (BER_getDetail(49) && rain.fogSwitch) {
        float density;
        std::memcpy(&density, &FOG_DENSITY_BITS, sizeof density);
        KARVEN_setstatef(KARVEN_STATE_FOGDENSITY, density);
        KARVEN_setstate(KARVEN_STATE_FOGCOLOUR, (std::intptr_t)(BER_scene.timeOfDay ? FOG_NIGHT : FOG_DAY));
        // A refusal clears the switch, so later frames do not ask again until the next set-up.
        if (!KARVEN_setstate(KARVEN_STATE_FOG, rain.fogSwitch)) {
            KARVEN_setstate(KARVEN_STATE_FOG, 0);
            rain.fogSwitch = 0;
        }
    }
    const float dt = (float)STEPCLOCK_getFrameTime() * (1.0f / 65536.0f);
    // These must be projected before groundPoints replaces them: fresh points would land on the
    // corners and show no movement.
    RLIB_projectworld(0, 1, rain.nearGround, rain.nearScreen);
    RLIB_projectworld(0, 1, rain.farGround, rain.farScreen);
    groundPoints();
    const float bottomDepth = groundDepth((float)w / 2, (float)h), middleDepth = groundDepth((float)w / 2, (float)h / 2);
    // The second bound matters when the bottom of the screen is deeper than its middle: middle
    // 1500 and bottom 2000 give 1000. With a bottom of 500 the middle's 1500 stands.
    rain.farDepth = middleDepth;
    if (2 * middleDepth - bottomDepth < rain.farDepth)
        rain.farDepth = 2 * middleDepth - bottomDepth;
    if (rain.respawnAll) {
        rain.respawnAll = 0;
        for (int i = 0; i < BER_RAIN_STREAKS; i++)
            BER_respawnStreak(i, 0);
    }
    int heading = 0, pitch = 0, third = 0;
    cameraNow(&heading, &pitch, &third);
    const int view = CAMERA_getMode(), userView = CAMERA_getUserView();
    auto turned = [](int a, int b) {
        // The 16-bit wrap gives the short way round: from 10 to 65530 the difference is -16, not
        // 65520.
        const int d = (int)(int16_t)(uint16_t)(a - b);
        return std::abs(d) > CUT_ANGLE;
    };
    // The pool has already been handled above, so a cut respawns it in the next frame.
    if (turned(heading, rain.heading) || turned(pitch, rain.pitch) || view != rain.view || userView != rain.userView)
        rain.respawnAll = 1;
    const bool narrowing = third < rain.third;
    rain.heading = heading;
    rain.pitch = pitch;
    rain.third = third;
    rain.view = view;
    rain.userView = userView;
    // Both states are put back after drawing, so the caller's settings survive the rain.
    const std::intptr_t blend = KARVEN_getstate(KARVEN_STATE_BLEND), state41 = KARVEN_getstate(41);
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(41, 2);
    TEXPAGE_selectSlot(nullptr); // through the texture cache
    // A frame time of 65536 is a dt of 1, a fall of 15 to 17 units. At 0 the streaks hang still
    // but are still classed and drawn.
    if (dt != 0)
        for (int i = 0; i < BER_RAIN_STREAKS; i++) {
            Streak &s = rain.streaks[i];
            s.top[1] -= dt * s.speed;
            s.bottom[1] -= dt * s.speed;
            // Both limits must be passed. A top that began at 800 has its floor at 300 yet falls
            // on to 0; one that began at 200 falls to -300.
            if (s.top[1] <= 0 && s.top[1] <= s.floor)
                BER_respawnStreak(i, 0);
        }
    const Area a = flareArea();
    for (int i = 0; i < BER_RAIN_STREAKS; i++) {
        project(i);
        const float *t = rain.projected[2 * i];
        const float depth = t[2] * DEPTH_SCALE;
        int cls;
        // The first match wins, and depth comes before the screen position. The margin of 10
        // pixels lets a streak just outside stay where it is, though drawStreaks skips it.
        if (depth > FAR_LIMIT)
            cls = 6;
        else if (depth < NEAR_LIMIT)
            cls = 5;
        else if (t[0] < a.left - 10)
            cls = 4;
        else if (t[1] < a.top - 10)
            cls = 3;
        else if (t[1] > a.top + a.height + 10)
            cls = 1;
        else if (t[0] > a.left + a.width + 10)
            cls = 2;
        else
            cls = 7;
        if (cls == 7) {
            if (!narrowing || rnd() % 100 >= OFFSCREEN_CHANCE)
                continue;
            cls = 6;
        }
        BER_respawnStreak(i, cls);
        // Without this drawStreaks would use the position the streak had before its respawn.
        project(i);
    }
    drawStreaks();
    KARVEN_setstate(KARVEN_STATE_BLEND, blend);
    KARVEN_setstate(41, state41);
}

void BER_freeRain()
{
    // The streaks live in the module's own record: nothing to give back.
    rain.active = 0;
}

int BER_getRainRespawns()
{
    return rain.respawns;
}

// Counts streaks, not lines: the extra pass adds nothing.
int BER_getRainDrawn()
{
    return rain.drawn;
}

int BER_isRainFogOn()
{
    return rain.fogSwitch;
}

int BER_getRainExtraPasses()
{
    return rain.extraPasses;
}
