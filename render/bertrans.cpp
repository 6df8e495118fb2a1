// Screen transitions: fades to and from black, and five ways of breaking a
// frozen picture of the last frame away in front of the live one: it opens
// outwards, a logo swoops across with a flash and a burst, it spins away, a
// logo slides past and the halves part, or it shatters into tiles from the
// centre outwards. The director starts them through events; the frame draws
// the running one last of all.
#include "render/bertrans.h"
#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/rand.h"
#include "cmn/texpage.h"
#include "cmn/vec.h"
#include "frontend/prim.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "shell/event.h"
#include "shell/stepclock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// position and size are parts of the screen's height, and turn is in turns a frame. On a screen
// 480 high a size of 0.05 is 24 pixels. The colour carries no alpha, because drawBurst puts the
// fading alpha of each element above it.
struct BurstElement {
    const char *slotName;
    float position, size, turn;
    uint32_t rgb;
    int alpha;
};

const BurstElement kBurst[BER_BURST_ELEMENTS] = {
    {"crcl", -0.43f, 0.05f, 0.1f, 0xDFFDFF, 175},  {"ring", -0.32f, 0.095f, 0.0f, 0xFFFFFF, 255},
    {"ring", -0.25f, 0.07f, 0.0f, 0xFFFFFF, 255},  {"crcl", -0.1f, 0.03f, 0.0f, 0xFFFFDF, 175},
    {"flar", 0.1f, 0.3f, 0.005f, 0xFFFFFF, 255},   {"ring", 0.3f, 0.4f, 0.1f, 0xCFCFFF, 255},
    {"flar", 0.35f, 0.43f, 0.01f, 0xFFFFFF, 255},  {"ring", 0.42f, 0.31f, 0.0f, 0xFFFFFF, 255},
};

// Centre, distance and direction are fixed when the shatter starts; only the angles add up from
// frame to frame. The tile's place is worked out anew from the progress each time. Angles are in
// turns, and dirX and dirY point away from the screen's centre.
struct Tile {
    int cx, cy;
    float distance, dirX, dirY;
    float angles[3], speeds[3];
    float speedX, speedY, driftX, driftY;
};

// One transition runs at a time and state says which. Each start function sets the fields its
// drawing needs, so ending one only has to change state. alpha and timeLeft are shared between
// several kinds and mean something only under the state that set them. The texture slots come from
// BER_initTransitions and outlive the single transitions.
struct Transitions {
    int state;
    // Fade.
    int direction, done, duration, elapsed;
    // Open.
    int alpha, timeLeft, alphaStep;
    int corners[4][2], velocity[4][2];
    // Swoop.
    float logo[2], badge[2], logoVel[2], badgeVel[2];
    // Set once the logo has reached the badge. From then on the frozen picture is no longer drawn
    // and the burst is.
    int crossed;
    Vec3 burstDir;
    float burstTurn;
    float burstAngle[BER_BURST_ELEMENTS];
    int burstAlpha[BER_BURST_ELEMENTS], burstFade[BER_BURST_ELEMENTS];
    TexSlot *logoSlot, *badgeSlot, *burstSlot[BER_BURST_ELEMENTS], *slideLogo;
    // Spin.
    int halfDiagonal;
    float spinCorners[4][3], centre[2], angles[3], rates[3], drift[2];
    // Slide.
    int half, frame, phase;
    float slideX, slideStep, split, splitStep;
    int fromRight;
    // Shatter.
    int tw, th, tileHalfDiagonal;
    Tile tiles[BER_SHATTER_TILES];
    // A tile's corners about its centre, shared by all tiles. Entry 0 is the top-left and entry 2
    // the bottom-right; drawShatter relies on that when it cuts a tile's piece out of the
    // snapshot.
    float offsets[4][3];
    int framesLeft;
    float progress, progressStep;
    int lastDrawn; // quads drawn by the last frame
};
Transitions tr;

int screenW() { return KARVEN_screenwidth(); }
int screenH() { return KARVEN_screenheight(); }

// Multiplies by 2 to the power of -32, which brings a 32-bit number into the range 0 to 1.
// Rounding to float can turn the largest values into exactly 1.
float unit32()
{
    return (float)((double)RAND_get() * (1.0 / 4294967296.0));
}

void endTransition()
{
    tr.state = BER_TRANS_IDLE;
}

// Rotation of v about x, then y, then z by the angles (turns).
void rotate(const float v[3], const float a[3], float out[3])
{
    Mat3 rx, ry, rz;
    MATH_rotx(&rx, a[0]);
    MATH_roty(&ry, a[1]);
    MATH_rotz(&rz, a[2]);
    Vec3 p{v[0], v[1], v[2]}, q, r, s;
    MATH_mat3transform(&p, &rx, &q);
    MATH_mat3transform(&q, &ry, &r);
    MATH_mat3transform(&r, &rz, &s);
    out[0] = s.x;
    out[1] = s.y;
    out[2] = s.z;
}

void drawWhole(const float corners[4][2], uint32_t colour)
{
    const float area[4] = {0, 0, (float)screenW(), (float)screenH()};
    BER_drawSnapshotQuad(area, corners, colour);
}

// A square sprite of a slot centred at (x, y), turned by angle turns,
// with half-texel-inset coordinates.
void drawSprite(TexSlot *slot, float x, float y, float size, float angle, uint32_t colour)
{
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (slot && slot->page && slot->page->width > 0 && slot->page->height > 0) {
        const float pw = (float)slot->page->width, ph = (float)slot->page->height;
        // The inset keeps texture filtering from reaching into neighbours on the same page: a slot
        // at 64, 32 wide on a page of 256, runs from 64.5/256 to 95.5/256. Without a usable page
        // the coordinates stay at 0 to 1.
        u0 = ((float)slot->u + 0.5f) / pw;
        u1 = ((float)(slot->u + slot->width) - 0.5f) / pw;
        v0 = ((float)slot->v + 0.5f) / ph;
        v1 = ((float)(slot->v + slot->height) - 0.5f) / ph;
    }
    const float h = size / 2, c = std::cos(angle * 6.2831853f), s = std::sin(angle * 6.2831853f);
    const float offs[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    ClipVertex q[4];
    for (int k = 0; k < 4; k++) {
        const float ox = angle != 0 ? offs[k][0] * c - offs[k][1] * s : offs[k][0];
        const float oy = angle != 0 ? offs[k][0] * s + offs[k][1] * c : offs[k][1];
        q[k] = ClipVertex{x + ox, y + oy, 0.0f, 1.0f, colour, 0, uv[k][0], uv[k][1]};
    }
    if (slot)
        TEXPAGE_selectSlot(slot);
    else
        TEXPAGE_selectSlot(nullptr); // through the texture cache
    CLIP_drawquad(&q[0], &q[1], &q[2], &q[3]);
    tr.lastDrawn++;
}

// Corners scaled by k about their centre.
void scaleAbout(const float in[4][2], float k, float out[4][2])
{
    float mx = 0, my = 0;
    for (int i = 0; i < 4; i++) {
        mx += in[i][0] / 4;
        my += in[i][1] / 4;
    }
    // With x from 0 to 100 and k = 1.1 the centre is 50 and the result runs from -5 to 105. The
    // picture's borders are made this way.
    for (int i = 0; i < 4; i++) {
        out[i][0] = mx + (in[i][0] - mx) * k;
        out[i][1] = my + (in[i][1] - my) * k;
    }
}

// The drawing functions set the blend state back to 0 themselves, so a return after this call has
// to do so too, as in drawShatter.
void setDrawStates()
{
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(KARVEN_STATE_ALPHAOP, 0);
}

// ---------------------------------------------------------------- fade

void startFade(int direction, int duration)
{
    // Direction 1 goes to black and 0 comes back from it. A fade started during another begins at
    // its own first value, not at the darkness reached so far.
    tr.elapsed = 0;
    tr.done = 0;
    tr.duration = duration;
    tr.direction = direction;
    tr.state = BER_TRANS_FADE;
}

// Time is added after drawing, so the first frame shows the start value and the end value is drawn
// before the fade counts as done. A duration of 0 or less goes straight to the end value.
void drawFade(int ticks)
{
    if (tr.done && tr.direction == 0)
        return;
    int alpha;
    if (tr.duration <= 0) {
        alpha = tr.direction ? 255 : 0;
    } else {
        // At 5 of 20 ticks this gives 63 towards black and 255 - 63 = 192 on the way back. elapsed
        // can run past duration, which the clamp below catches.
        alpha = (int)(255LL * tr.elapsed / tr.duration);
        if (!tr.direction)
            alpha = 255 - alpha;
    }
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    tr.alpha = alpha;
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(KARVEN_STATE_ALPHAOP, 0);
    const std::intptr_t compare = KARVEN_getstate(KARVEN_STATE_DEPTHCOMPARE);
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, 7);
    const uint32_t black = (uint32_t)alpha << 24;
    const uint32_t colours[4] = {black, black, black, black};
    // A fully clear quad is drawn but not counted, so the count tells whether the fade could be
    // seen.
    if (alpha)
        tr.lastDrawn++;
    PRIM_drawQuad(nullptr, 0, 0, (float)screenW(), (float)screenH(), colours, 1, 0);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, compare);
    // Only the fade from black goes idle here. The fade to black stays in its state and keeps
    // drawing black until a fade in, an end event or BER_endFade; otherwise the live picture would
    // show again.
    if (tr.elapsed >= tr.duration) {
        tr.done = 1;
        if (tr.direction == 0)
            tr.state = BER_TRANS_IDLE;
    }
    tr.elapsed += ticks;
}

// ---------------------------------------------------------------- open

void startOpen(int d)
{
    const int w = screenW(), h = screenH();
    // The duration divides below, so 0 or less becomes 1.
    if (d <= 0)
        d = 1;
    tr.alpha = 255;
    tr.timeLeft = d;
    // Whole-number steps: with d = 30 alpha drops 8 a tick and is still 15 after 30 ticks. The
    // time, not the alpha, ends the transition.
    tr.alphaStep = 255 / d;
    const int c[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    const int vx = w / 2 / d, vy = h / 2 / d;
    const int v[4][2] = {{-vx, -vy}, {-vx, vy}, {vx, vy}, {vx, -vy}};
    std::memcpy(tr.corners, c, sizeof c);
    std::memcpy(tr.velocity, v, sizeof v);
    tr.state = BER_TRANS_OPEN;
}

// Steps after drawing, so the first frame shows the picture whole and opaque. The end is noticed
// by the next call, which draws nothing.
void drawOpen(int t)
{
    if (tr.timeLeft <= 0) {
        endTransition();
        return;
    }
    setDrawStates();
    float corners[4][2];
    for (int k = 0; k < 4; k++) {
        corners[k][0] = (float)tr.corners[k][0];
        corners[k][1] = (float)tr.corners[k][1];
    }
    drawWhole(corners, (uint32_t)(tr.alpha < 0 ? 0 : tr.alpha) << 24 | 0xFFFFFF);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    tr.alpha -= tr.alphaStep * t;
    tr.timeLeft -= t;
    for (int k = 0; k < 4; k++) {
        tr.corners[k][0] += tr.velocity[k][0];
        tr.corners[k][1] += tr.velocity[k][1];
    }
}

// ---------------------------------------------------------------- swoop

void startSwoop(int d)
{
    const float w = (float)screenW(), h = (float)screenH();
    if (d <= 0)
        d = 1;
    tr.timeLeft = 2 * d;
    tr.logo[0] = 0, tr.logo[1] = h;
    tr.badge[0] = w, tr.badge[1] = 0;
    // The logo goes from bottom-left to top-right and the badge the opposite way, each across the
    // whole screen in 2d ticks, so they meet in the middle after d. At 640 wide and d = 30 each
    // moves about 10.7 pixels a tick.
    tr.logoVel[0] = w / (2.0f * (float)d), tr.logoVel[1] = -h / (2.0f * (float)d);
    tr.badgeVel[0] = -w / (2.0f * (float)d), tr.badgeVel[1] = h / (2.0f * (float)d);
    tr.crossed = 0;
    const float len = std::sqrt(w * w + h * h);
    // A unit vector along the badge's path, from top-right to bottom-left; the burst's elements
    // are strung along it on both sides of the centre.
    tr.burstDir = Vec3{-w / len, h / len, 0};
    tr.burstTurn = 0.3f / (float)d;
    for (int k = 0; k < BER_BURST_ELEMENTS; k++) {
        tr.burstAngle[k] = 0;
        tr.burstAlpha[k] = kBurst[k].alpha;
        tr.burstFade[k] = kBurst[k].alpha / 20;
    }
    tr.state = BER_TRANS_SWOOP;
}

void drawBurst()
{
    const float w = (float)screenW(), h = (float)screenH();
    for (int k = 0; k < BER_BURST_ELEMENTS; k++) {
        const BurstElement &e = kBurst[k];
        const float x = w / 2 + tr.burstDir.x * e.position * h, y = h / 2 + tr.burstDir.y * e.position * h;
        drawSprite(tr.burstSlot[k], x, y, e.size * h, tr.burstAngle[k], (uint32_t)tr.burstAlpha[k] << 24 | e.rgb);
        tr.burstAngle[k] += e.turn;
        // In the last 20 ticks each draw takes a twentieth of the element's first alpha, rounded
        // down: 12 from 255, 8 from 175.
        if (tr.timeLeft < 20) {
            tr.burstAlpha[k] -= tr.burstFade[k];
            tr.burstAlpha[k] = tr.burstAlpha[k] < 0 ? 0 : tr.burstAlpha[k] > 255 ? 255 : tr.burstAlpha[k];
        }
    }
    Mat3 m;
    // The axis is tilted out of the screen, so the direction gains depth as it turns. Only x and y
    // are used for drawing, and the row of elements seems to shorten and stretch.
    const Vec3 axis{0.5f, 0.5f, -1.0f};
    MATH_axisrotation3(&axis, tr.burstTurn, &m);
    Vec3 turned;
    MATH_mat3transform(&tr.burstDir, &m, &turned);
    tr.burstDir = turned;
}

void drawSwoop(int t)
{
    tr.timeLeft -= t;
    if (tr.timeLeft < 1) {
        endTransition();
        return;
    }
    setDrawStates();
    const float w = (float)screenW(), h = (float)screenH();
    // Once the two have crossed, leaving out the frozen picture uncovers the live one. The flash
    // is strongest around that moment and covers the change.
    if (!tr.crossed) {
        const float corners[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
        drawWhole(corners, 0xFFFFFFFFu);
    }
    // Full white when logo and badge share an x, nothing from 150 pixels apart: at 30 pixels it is
    // 255 * 0.8 = 204. The absolute distance makes it die away again after the crossing.
    const float flash = 255.0f * (1.0f - std::fabs(tr.logo[0] - tr.badge[0]) / 150.0f);
    if (flash >= 1) {
        const uint32_t white = (uint32_t)(int)flash << 24 | 0xFFFFFF;
        const uint32_t colours[4] = {white, white, white, white};
        PRIM_drawQuad(nullptr, 0, 0, w, h, colours, 1, 0);
        tr.lastDrawn++;
    }
    if (tr.crossed)
        drawBurst();
    const uint32_t badge[4] = {0xAFFFFFFFu, 0xAFFFFFFFu, 0xAFFFFFFFu, 0xAFFFFFFFu};
    PRIM_drawQuad(tr.badgeSlot, tr.badge[0] - 100, tr.badge[1] - 100, 200, 200, badge, 1, 0);
    PRIM_drawQuad(tr.logoSlot, tr.logo[0] - 50, tr.logo[1] - 50, 100, 100, nullptr, 1, 0);
    tr.lastDrawn += 2;
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    for (int k = 0; k < 2; k++) {
        tr.logo[k] += (float)t * tr.logoVel[k];
        tr.badge[k] += (float)t * tr.badgeVel[k];
    }
    if (tr.logo[0] >= tr.badge[0])
        tr.crossed = 1;
}

// ---------------------------------------------------------------- spin

void startSpin(int d)
{
    const int w = screenW(), h = screenH();
    if (d <= 0)
        d = 1;
    tr.timeLeft = 2 * d;
    tr.alpha = 255;
    tr.alphaStep = 255 / (2 * d);
    tr.halfDiagonal = (int)(std::sqrt((double)w * w + (double)h * h) / 2);
    const float hw = (float)w / 2, hh = (float)h / 2;
    const float c[4][3] = {{-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}};
    std::memcpy(tr.spinCorners, c, sizeof c);
    tr.centre[0] = hw, tr.centre[1] = hh;
    tr.angles[0] = tr.angles[1] = tr.angles[2] = 0;
    tr.rates[0] = tr.rates[1] = tr.rates[2] = 0;
    // One axis, picked at random, turns by 1/d of a turn a tick, which makes two full turns in the
    // 2d ticks.
    tr.rates[RAND_get() % 3] = 2.0f / (2.0f * (float)d);
    static const float drifts[5][2] = {{-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0, 0}};
    const int k = (int)(RAND_get() % 5);
    // The whole drift is half a screen each way, so the centre ends at one of the four corners, or
    // stays put with the last choice.
    tr.drift[0] = drifts[k][0] * (float)w / (2.0f * (float)d);
    tr.drift[1] = drifts[k][1] * (float)h / (2.0f * (float)d);
    tr.state = BER_TRANS_SPIN;
}

void drawSpin(int t)
{
    for (int k = 0; k < 2; k++)
        tr.centre[k] += tr.drift[k] * (float)t;
    for (int k = 0; k < 3; k++)
        tr.angles[k] += tr.rates[k] * (float)t;
    const int alpha = tr.alpha < 0 ? 0 : tr.alpha > 255 ? 255 : tr.alpha;
    float corners[4][2];
    uint32_t border[4];
    const float hd = (float)(tr.halfDiagonal > 0 ? tr.halfDiagonal : 1);
    for (int k = 0; k < 4; k++) {
        float r[3];
        rotate(tr.spinCorners[k], tr.angles, r);
        // The fading alpha also sets the size: at 127 the picture is about half as large, so it
        // shrinks as it fades.
        corners[k][0] = tr.centre[0] + r[0] * (float)alpha / 255.0f;
        corners[k][1] = tr.centre[1] + r[1] * (float)alpha / 255.0f;
        // Shades the border by depth: a corner at depth 0 gets 127, one at half the greatest depth
        // 191. The half diagonal is the furthest a corner can turn in depth, so the result spans 0
        // to 255.
        int g = (int)(255.0f * (hd + r[2]) / (2 * hd));
        g = g < 0 ? 0 : g > 255 ? 255 : g;
        border[k] = (uint32_t)alpha << 24 | (uint32_t)g << 16 | (uint32_t)g << 8 | (uint32_t)g;
    }
    const uint32_t picture = (uint32_t)alpha << 24 | 0xFFFFFF;
    tr.alpha -= tr.alphaStep * t;
    tr.timeLeft -= t;
    if (tr.timeLeft <= 0) {
        tr.timeLeft = 0;
        endTransition();
        return;
    }
    setDrawStates();
    float scaled[4][2];
    // Drawn before the picture and 3% larger, so only a thin rim of it shows round the edge.
    scaleAbout(corners, 1.03f, scaled);
    BER_drawPerspectiveQuad(scaled, border);
    drawWhole(corners, picture);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
}

// ---------------------------------------------------------------- slide

void startSlide(int d)
{
    const float w = (float)screenW(), h = (float)screenH();
    tr.half = d / 2 > 0 ? d / 2 : 1;
    tr.frame = 0;
    tr.phase = 0;
    tr.fromRight = (RAND_get() & 1) != 0;
    // The logo is 100 wide and starts and ends 50 pixels outside the screen, so its way is the
    // width plus 100. With 640 and half = 15 that is about 49 pixels a frame.
    tr.slideStep = (w + 100) / (float)tr.half;
    tr.slideX = tr.fromRight ? w + 50 : -50;
    if (tr.fromRight)
        tr.slideStep = -tr.slideStep;
    tr.split = 0;
    tr.splitStep = h / 2 / (float)tr.half;
    tr.state = BER_TRANS_SLIDE;
}

// Counts frames, not ticks. Phase 0 moves the logo across the whole picture, phase 1 parts the
// halves, each for tr.half frames; the call after that ends the transition.
void drawSlide()
{
    const float w = (float)screenW(), h = (float)screenH(), row = h / 2;
    if (tr.phase > 1) {
        endTransition();
        return;
    }
    setDrawStates();
    if (tr.phase == 0) {
        const float whole[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
        drawWhole(whole, 0xFFFFFFFFu);
        const float from = tr.fromRight ? w : 0, to = tr.slideX;
        // The bar runs from the side the logo came from up to the logo. Its ends are put in order
        // because the logo may move either way and the width must not be negative.
        const float x0 = from < to ? from : to, x1 = from < to ? to : from;
        const uint32_t bar = 0xAF000000u;
        const uint32_t colours[4] = {bar, bar, bar, bar};
        PRIM_drawQuad(nullptr, x0, row - 5, x1 - x0, 10, colours, 1, 0);
        PRIM_drawQuad(tr.slideLogo, tr.slideX - 50, row - 50, 100, 100, nullptr, 1, 0);
        tr.lastDrawn += 2;
        tr.slideX += tr.slideStep;
    } else {
        for (int half = 0; half < 2; half++) {
            const float y0 = half ? row : 0, y1 = half ? h : row, dy = half ? tr.split : -tr.split;
            // The part taken from the snapshot stays fixed while only the corners move, so each
            // half carries its own piece of the picture away.
            const float area[4] = {0, y0, w, y1};
            const float corners[4][2] = {{0, y0 + dy}, {0, y1 + dy}, {w, y1 + dy}, {w, y0 + dy}};
            float scaled[4][2];
            scaleAbout(corners, 1.03f, scaled);
            const uint32_t shade[4] = {0xA0000000u, 0xA0000000u, 0xA0000000u, 0xA0000000u};
            BER_drawPerspectiveQuad(scaled, shade);
            BER_drawSnapshotQuad(area, corners, 0xFFFFFFFFu);
        }
        tr.split += tr.splitStep;
    }
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    if (++tr.frame >= tr.half) {
        tr.frame = 0;
        tr.phase++;
    }
}

// ---------------------------------------------------------------- shatter

void startShatter(int d)
{
    const int w = screenW(), h = screenH();
    if (d <= 0)
        d = 1;
    // A sixteenth of each side: 640 by 480 gives tiles of 40 by 30, with a half diagonal of 25.
    tr.tw = (int)std::lround((double)w * 0.0625);
    tr.th = (int)std::lround((double)h * 0.0625);
    tr.tileHalfDiagonal = (int)(std::sqrt((double)tr.tw * tr.tw + (double)tr.th * tr.th) * 0.5);
    const float hw = (float)(tr.tw / 2), hh = (float)(tr.th / 2);
    const float offs[4][3] = {{-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}};
    std::memcpy(tr.offsets, offs, sizeof offs);
    const float frames = 2.0f * (float)d;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            Tile &t = tr.tiles[r * 16 + c];
            t.cx = tr.tw * c + tr.tw / 2;
            t.cy = tr.th * r + tr.th / 2;
            const float dx = (float)(t.cx - w / 2), dy = (float)(t.cy - h / 2);
            t.distance = std::sqrt(dx * dx + dy * dy);
            // A tile exactly in the centre has no direction; the test avoids dividing by 0.
            t.dirX = t.distance > 0 ? dx / t.distance : 0;
            t.dirY = t.distance > 0 ? dy / t.distance : 0;
            for (int k = 0; k < 3; k++) {
                t.angles[k] = 0;
                // At most 3 turns over the whole run, and fewer for outer tiles, as a tile turns
                // only once it is loose.
                t.speeds[k] = unit32() * 3.0f / frames;
            }
            t.speedX = 0.2f + 1.5f * unit32();
            t.speedY = 0.2f + 1.5f * unit32();
            t.driftX = 0.2f * unit32();
            t.driftY = 0.2f * unit32();
            if (RAND_get() % 2 == 0)
                t.driftX = -t.driftX;
            if (RAND_get() % 2 == 0)
                t.driftY = -t.driftY;
        }
    tr.framesLeft = 2 * d;
    tr.progress = 0;
    tr.progressStep = 1.0f / frames;
    tr.state = BER_TRANS_SHATTER;
}

void drawShatter()
{
    tr.progress += tr.progressStep;
    tr.framesLeft -= 1;
    setDrawStates();
    if (tr.framesLeft <= 0) {
        tr.framesLeft = 0;
        endTransition();
        KARVEN_setstate(KARVEN_STATE_BLEND, 0);
        return;
    }
    // The radius of a circle growing from the centre; tiles inside it are loose. At 640 by 480 a
    // corner tile lies 375 pixels out and comes loose at a progress of about 0.59.
    const float s = (float)screenW() * tr.progress;
    int alpha = 255;
    // Fades over the last 25 frames: 255 with 25 left, 132 with 13 left. A run shorter than that
    // starts partly faded.
    if (tr.framesLeft <= 25)
        alpha = (int)((1.0f - 0.04f * (float)(25 - tr.framesLeft)) * 255.0f);
    alpha = alpha < 0 ? 0 : alpha;
    const float hd = (float)(tr.tileHalfDiagonal > 0 ? tr.tileHalfDiagonal : 1);
    for (Tile &t : tr.tiles) {
        const bool loose = s > t.distance;
        if (loose)
            for (int k = 0; k < 3; k++)
                t.angles[k] += t.speeds[k];
        float dest[4][2];
        uint32_t border[4];
        for (int k = 0; k < 4; k++) {
            float r[3];
            rotate(tr.offsets[k], t.angles, r);
            dest[k][0] = (float)t.cx + r[0];
            dest[k][1] = (float)t.cy + r[1];
            if (loose) {
                // A tile moves in proportion to how far the circle has passed it, so it leaves its
                // place without a jump. With e = 100, speed 1, direction 0.8 and drift 0.1 it has
                // moved 90 pixels.
                const float e = s - t.distance;
                dest[k][0] += (t.driftX + t.dirX) * t.speedX * e;
                dest[k][1] += (t.driftY + t.dirY) * t.speedY * e;
            }
            int g = (int)(255.0f * (hd - r[2]) / (2 * hd));
            g = g < 0 ? 0 : g > 255 ? 255 : g;
            border[k] = (uint32_t)alpha << 24 | (uint32_t)g << 16 | (uint32_t)g << 8 | (uint32_t)g;
        }
        // Tiles still in place get no border, because one 10% larger would lie over its
        // neighbours.
        if (loose) {
            float scaled[4][2];
            scaleAbout(dest, 1.1f, scaled);
            BER_drawPerspectiveQuad(scaled, border);
        }
        const float area[4] = {(float)t.cx + tr.offsets[0][0], (float)t.cy + tr.offsets[0][1],
                               (float)t.cx + tr.offsets[2][0], (float)t.cy + tr.offsets[2][1]};
        BER_drawSnapshotQuad(area, dest, (uint32_t)alpha << 24 | 0xFFFFFF);
    }
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
}

// ---------------------------------------------------------------- events

int32_t payloadWord(const void *payload, int i)
{
    // Words not given read as 0: a fade then goes straight to its end, and a transition of kind 0
    // does nothing. The copy also works when the payload is not aligned.
    int32_t v = 0;
    if (payload)
        std::memcpy(&v, static_cast<const uint8_t *>(payload) + 4 * i, 4);
    return v;
}

void onEvent(int id, const void *payload)
{
    BER_onTransitionEvent(id, payload);
}

} // namespace

void BER_initTransitions()
{
    std::memset(&tr, 0, sizeof tr);
    tr.done = 1;
    // The slots are looked up once and kept, so the pages that hold them have to be loaded before
    // this call and stay loaded while transitions can run.
    tr.logoSlot = TEXPAGE_findSlot("DEFAULT", "logo");
    tr.badgeSlot = TEXPAGE_findSlot("DEFAULT", "tac1");
    for (int k = 0; k < BER_BURST_ELEMENTS; k++)
        tr.burstSlot[k] = TEXPAGE_findSlot("DEFAULT", kBurst[k].slotName);
    tr.slideLogo = tr.logoSlot;
    EVENT_subscribe(EVENT_FADE_OUT, 4, onEvent);
    EVENT_subscribe(EVENT_FADE_IN, 4, onEvent);
    EVENT_subscribe(EVENT_TRANSITION, 8, onEvent);
    EVENT_subscribe(173, 8, onEvent);
    EVENT_subscribe(174, 8, onEvent);
    EVENT_subscribe(EVENT_TRANSITION_END, 0, onEvent);
}

// A fade may replace another fade but not a moving picture. A transition starts only from idle, so
// one asked for while the screen is held black is ignored. The end event stops whatever runs at
// once.
void BER_onTransitionEvent(int id, const void *payload)
{
    switch (id) {
    case EVENT_FADE_OUT:
    case EVENT_FADE_IN:
        if (tr.state == BER_TRANS_IDLE || tr.state == BER_TRANS_FADE)
            startFade(id == EVENT_FADE_OUT ? 1 : 0, payloadWord(payload, 0));
        break;
    case EVENT_TRANSITION:
        if (tr.state == BER_TRANS_IDLE)
            BER_startTransition(payloadWord(payload, 0), payloadWord(payload, 1));
        break;
    case EVENT_TRANSITION_END:
        tr.state = BER_TRANS_IDLE;
        break;
    default:
        break;
    }
}

// Open lasts duration ticks, swoop and spin twice that, shatter twice that in frames, and slide
// about duration frames. An unknown kind returns before the snapshot is taken and leaves the
// running state alone.
void BER_startTransition(int kind, int duration)
{
    if (kind == 1 && CONFIG_getint("TRANSITION_USE_OPEN") == 1)
        kind = 5;
    switch (kind) {
    case 1: startOpen(duration); break;
    case 2: startSwoop(duration); break;
    case 3: startSpin(duration); break;
    case 4: startShatter(duration); break;
    case 5: startSlide(duration); break;
    default: return;
    }
    BER_captureSnapshot(1);
}

void BER_stepTransition(int ticks)
{
    tr.lastDrawn = 0;
    // Both faces: a spinning picture or tile shows its back too.
    const std::intptr_t cull = KARVEN_getstate(KARVEN_STATE_CULL);
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_NONE);
    switch (tr.state) {
    case BER_TRANS_FADE: drawFade(ticks); break;
    case BER_TRANS_OPEN: drawOpen(ticks); break;
    case BER_TRANS_SWOOP: drawSwoop(ticks); break;
    case BER_TRANS_SPIN: drawSpin(ticks); break;
    case BER_TRANS_SLIDE: drawSlide(); break;
    case BER_TRANS_SHATTER: drawShatter(); break;
    default: break;
    }
    KARVEN_setstate(KARVEN_STATE_CULL, cull);
}

void BER_drawTransition()
{
    BER_stepTransition(STEPCLOCK_getFrameTicks());
}

// Drops a fade at once, also a held black screen, and leaves the other transitions running.
void BER_endFade()
{
    if (tr.state == BER_TRANS_FADE) {
        tr.done = 1;
        tr.state = BER_TRANS_IDLE;
        tr.direction = 0;
    }
}

int BER_getTransitionState()
{
    return tr.state;
}

// Open and spin use the same field, so this is the fade's alpha only while a fade is the running
// state.
int BER_getFadeAlpha()
{
    return tr.alpha;
}

int BER_getTransitionQuads()
{
    return tr.lastDrawn;
}

int BER_countLooseTiles()
{
    if (tr.state != BER_TRANS_SHATTER)
        return 0;
    // The same radius and test as in drawShatter; the two must stay alike for the count to match
    // the picture.
    const float s = (float)screenW() * tr.progress;
    int n = 0;
    for (const Tile &t : tr.tiles)
        n += s > t.distance;
    return n;
}

// The quad is flat: each vertex has depth 0 and w = 1, and any look of perspective comes from the
// corners the caller worked out.
void BER_drawPerspectiveQuad(const float corners[4][2], const uint32_t colours[4])
{
    ClipVertex q[4];
    for (int k = 0; k < 4; k++)
        q[k] = ClipVertex{corners[k][0], corners[k][1], 0.0f, 1.0f, colours[k], 0, 0, 0};
    TEXPAGE_selectSlot(nullptr); // through the texture cache
    CLIP_drawquad(&q[0], &q[1], &q[2], &q[3]);
    tr.lastDrawn++;
}

void BER_drawSnapshotQuad(const float area[4], const float corners[4][2], uint32_t colour)
{
    const float ax0 = area[0], ay0 = area[1], ax1 = area[2], ay1 = area[3];
    // Leaves out an empty or reversed area, which would otherwise divide by 0 below. Written with
    // a negation so that a NaN is turned away as well.
    if (!(ax1 > ax0 && ay1 > ay0))
        return;
    // The quad's corners: top-left, bottom-left, bottom-right, top-right.
    auto at = [&](float x, float y, float out[2]) {
        // Finds where a point of the area lands in the quad by weighting its four corners. For an
        // area 640 wide, a snapshot tile from 256 to 512 covers u from 0.4 to 0.8.
        const float u = (x - ax0) / (ax1 - ax0), v = (y - ay0) / (ay1 - ay0);
        for (int c = 0; c < 2; c++)
            out[c] = corners[0][c] * (1 - u) * (1 - v) + corners[3][c] * u * (1 - v) + corners[2][c] * u * v +
                     corners[1][c] * (1 - u) * v;
    };
    const std::intptr_t filter = KARVEN_getstate(KARVEN_STATE_FILTER);
    KARVEN_setstate(KARVEN_STATE_FILTER, 0);
    for (int i = 0; i < BER_getSnapshotTileCount(); i++) {
        const SnapshotTile *t = BER_getSnapshotTile(i);
        if (!t->slot)
            continue;
        const float tx0 = (float)t->x, ty0 = (float)t->y;
        // The snapshot is held in tiles of up to 256 pixels, so each is cut to the part that lies
        // in the area, and those outside it are skipped.
        const float x0 = ax0 > tx0 ? ax0 : tx0, y0 = ay0 > ty0 ? ay0 : ty0;
        const float x1 = ax1 < tx0 + 256 ? ax1 : tx0 + 256, y1 = ay1 < ty0 + 256 ? ay1 : ty0 + 256;
        if (x1 <= x0 || y1 <= y0)
            continue;
        const TexSlot *slot = t->slot;
        const float pw = slot->page && slot->page->width > 0 ? (float)slot->page->width : 256.0f;
        const float ph = slot->page && slot->page->height > 0 ? (float)slot->page->height : 256.0f;
        // The cut part's offset within its tile is added to the slot's place on the page: a cut
        // beginning 40 pixels into a tile whose slot starts at 0 on a page of 256 gives 40/256.
        const float u0 = ((float)slot->u + (x0 - tx0)) / pw, u1 = ((float)slot->u + (x1 - tx0)) / pw;
        const float v0 = ((float)slot->v + (y0 - ty0)) / ph, v1 = ((float)slot->v + (y1 - ty0)) / ph;
        float p[4][2];
        at(x0, y0, p[0]);
        at(x0, y1, p[1]);
        at(x1, y1, p[2]);
        at(x1, y0, p[3]);
        const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        ClipVertex q[4];
        for (int k = 0; k < 4; k++)
            q[k] = ClipVertex{p[k][0], p[k][1], 0.0f, 1.0f, colour, 0, uv[k][0], uv[k][1]};
        TEXPAGE_selectSlot(const_cast<TexSlot *>(slot));
        CLIP_drawquad(&q[0], &q[1], &q[2], &q[3]);
        tr.lastDrawn++;
    }
    KARVEN_setstate(KARVEN_STATE_FILTER, filter);
}
