// The match HUD: the clock and score panel with its text callback, the
// drawing of popup layouts (the popups layer and the clock layouts of the
// practice class and the shoot-out), the radar, the replay mark and the
// caption of the self-running match. All of it is drawn in screen pixels in
// the 2D pass of the frame.
#include "render/berhud.h"

#include "cmn/clip.h"
#include "cmn/fm.h"
#include "cmn/texpage.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/prim.h"
#include "match/aimatch.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/shootout.h"
#include "pc/karven.h"
#include "presentation/popup.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "shell/befile.h"
#include "shell/display.h"
#include "shell/options.h"
#include "shell/stepclock.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Row of the BEFILE table whose image holds the popup texture pack.
enum { ROW_POPUP_PACK = 5 };

// Kept from frame to frame: opacity and step carry the fade from one draw to the next, while x and
// y are worked out again whenever the panel is drawn. The layout is used in mode class 1 alone.
struct ClockPanel {
    TexSlot *slot;
    int x, y;
    int width, height;
    uint32_t colours[4];
    int opacity; // 0..255
    // -40 while fading out, 10 while fading in, 0 at rest. From 255 the panel is gone on the
    // seventh draw, and from 0 it is full again on the twenty-sixth.
    int step;    // added once a drawn frame
    const PopupLayout *layout;
};
ClockPanel panel;

// The box in screen pixels, x and y its top-left corner. BER_drawRadarDot maps world positions
// through these fields, so they must be set before a dot is drawn.
struct Radar {
    TexSlot *pitch, *dot;
    float x, y, width, height;
};
Radar radar;

TexSlot *replayMark;
// The step count at which the caption last switched between shown and hidden.
uint32_t captionCount;
int captionVisible;
int popupsLoaded;

// Each picture object's slot in "popups", looked up once (found or not).
std::map<const PopupObject *, TexSlot *> pictureSlots;

// One buffer shared by the text helpers below. A returned text lasts until the next call of any of
// them, so it has to be drawn or copied before another is asked for.
char16_t clockText[64];

int screenWidth() { return KARVEN_screenwidth(); }
int screenHeight() { return KARVEN_screenheight(); }
int modeClass() { return OPTIONS_getModeClass(OPTIONS_getCurrent()); }
int fixedClock() { return OPTIONS_getFixedClock(OPTIONS_getCurrent()); }
bool shootout() { return AI_clock.periodKind == PERIOD_SHOOTOUT; }

// The low eight bits of the truncated product: an opacity between 1 and 2
// wraps round, as the flash motion expects.
uint32_t scaleAlpha(uint32_t byte, float opacity) { return (uint32_t)(int)((float)byte * opacity) & 0xFF; }
// The alpha must lie in 0..255: the shift drops higher bits, so 256 would come out as 0, fully
// transparent.
uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFFu) | (alpha << 24); }

// The format may take one or two ints; with one, b is passed and ignored. The text is cut to 31
// characters and then widened one byte at a time, so it has to be plain single-byte text.
const char16_t *formatText(const char *fmt, int a, int b)
{
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, fmt, a, b);
    size_t i = 0;
    for (; narrow[i] && i < sizeof clockText / sizeof clockText[0] - 1; i++)
        clockText[i] = (char16_t)(unsigned char)narrow[i];
    clockText[i] = 0;
    return clockText;
}

// A team record's fixed-length text, which may fill its field.
const char16_t *teamText(int side, int which)
{
    // Emptied first, so that a side other than 0 or 1 gives an empty text and not whatever the
    // last call left.
    clockText[0] = 0;
    if (side < 0 || side > 1)
        return clockText;
    const TeamInfo &t = MATCHSETUP_sides[side].team;
    const char16_t *src = which ? t.abbreviation : t.shortName;
    const size_t n = which ? sizeof t.abbreviation / sizeof t.abbreviation[0]
                           : sizeof t.shortName / sizeof t.shortName[0];
    size_t i = 0;
    for (; i < n && src[i]; i++)
        clockText[i] = src[i];
    clockText[i] = 0;
    return clockText;
}

// Null gives an empty text, and anything longer than 63 characters is cut so that the terminator
// fits.
const char16_t *copyText(const char16_t *text)
{
    size_t i = 0;
    for (; text && text[i] && i < sizeof clockText / sizeof clockText[0] - 1; i++)
        clockText[i] = text[i];
    clockText[i] = 0;
    return clockText;
}

// Indexes the sides directly, without the range check of teamText, so side must be 0 or 1.
int teamGroup(int side) { return MATCHSETUP_sides[side].teamGroup; }

// The shoot-out kick table and the team groups as the picture test reads
// them.
// The HUD is drawn flat on the screen over the scene: no depth test, and no
// fog (the rain's fog, left on by the last scene or by the rain itself,
// would fade every panel toward the fog's colour).
void flatOnScreen()
{
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, KARVEN_COMPARE_ALWAYS);
    KARVEN_setstate(KARVEN_STATE_FOG, 0);
}

// Lays out five results of side 0 and then five of side 1: word 7 comes from grid[1][2].
// BER_drawLayout calls this before its loop, so the picture test works on the present state of the
// shoot-out.
void feedPictureTest()
{
    int words[10];
    for (int k = 0; k < 10; k++) {
        const int v = SHOOTOUT_state.grid[k < 5 ? 0 : 1][k % 5];
        // A value outside the known shot results is passed on as SHOT_NONE.
        words[k] = v >= SHOT_NONE && v <= SHOT_PENDING ? v : SHOT_NONE;
    }
    BER_setPopupTeamWords(words, teamGroup(0), teamGroup(1));
}

// The cache is keyed by the object's address and holds pointers into the "popups" set, which is
// why loading and freeing that set both clear it. A null result is stored too, so a missing shape
// isn't searched for on each draw.
TexSlot *pictureSlot(const PopupObject *o)
{
    auto it = pictureSlots.find(o);
    if (it != pictureSlots.end())
        return it->second;
    TexSlot *slot = TEXPAGE_findSlot("popups", o->shape);
    pictureSlots[o] = slot;
    return slot;
}

// Places the text inside the object's box: align 0 is left, 1 centred, 2 or more right. A text 60
// wide in a box of 100 starts at 0, 20 or 40. The offsets dx and dy come from the popup's
// placement and move box and text together.
void drawText(const PopupObject *o, const char16_t *text, int dx, int dy, float opacity)
{
    if (!text || !text[0] || opacity <= 0.0f)
        return;
    // Chosen before the measuring, which takes no font of its own.
    FER_setFont(o->fontId);
    const uint32_t *entry = FER_getColourEntry(o->colourId);
    // A colour number without an entry is drawn white.
    const uint32_t colour = entry ? *entry : 0xFFFFFFFFu;
    FM_setColour(withAlpha(colour, scaleAlpha(255, opacity)));
    float tw = 0, th = 0;
    FM_measureText(text, nullptr, nullptr, &tw, &th);
    float hx = 0.0f;
    if (o->align == 1)
        hx = ((float)o->width - tw) / 2.0f;
    else if (o->align >= 2)
        hx = (float)o->width - tw;
    // A text taller than its box starts at the box's top edge and runs over below, not above.
    float vy = ((float)o->height - th) / 2.0f;
    if (vy < 0.0f)
        vy = 0.0f;
    FM_drawText((float)o->x + hx + (float)dx, (float)o->y + vy + (float)dy, text);
}

// A fixed clock sits at (10, 10). Otherwise the panel is near the bottom, 15 pixels left of
// centre: 243 wide on a 640x480 screen, it lands at x = 320 - 121 - 15 = 184, y = 432.
void placeClockPanel()
{
    if (fixedClock()) {
        panel.x = 10;
        panel.y = 10;
        return;
    }
    panel.x = screenWidth() / 2 - panel.width / 2 - 15;
    panel.y = (int)((float)screenHeight() * 0.9f);
}

// Measures in the current font, so the caller sets the font first.
void drawCentred(const char16_t *text, int centre, int top)
{
    const int w = FER_measureText(text);
    FER_drawText(text, (float)(centre - w / 2), (float)top);
}

} // namespace

// ---------------------------------------------------------------- popups

void BER_loadPopupTextures()
{
    // The cached slots belong to the set about to be loaded anew.
    pictureSlots.clear();
    popupsLoaded = 0;
    const BEFILE_entry *e = BEFILE_getEntry(ROW_POPUP_PACK);
    // The cast is there because TEXPAGE_loadPack takes the pack as a plain pointer. A missing or
    // empty row leaves pack or size at zero, and nothing is loaded.
    void *pack = e && e->image ? const_cast<uint8_t *>(e->image) : nullptr;
    const size_t size = e && e->imageSize > 0 ? (size_t)e->imageSize : 0;
    if (pack && size)
        popupsLoaded = TEXPAGE_loadPack("popups", pack, size, 7, 256, 256, 1) > 0;
}

void BER_freePopupTextures()
{
    // Forgotten before the set is released, so no cached pointer outlives its slot.
    pictureSlots.clear();
    TEXPAGE_releaseSet("popups");
    popupsLoaded = 0;
}

// Draws the objects in list order; with no depth test, a later object covers an earlier one.
// Without a callback the tagged texts are left out and the rest is still drawn.
void BER_drawLayout(const PopupLayout *layout, BerTextCallback callback)
{
    if (!layout)
        return;
    feedPictureTest();
    KARVEN_setstate(9, 0);
    flatOnScreen();
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(6, 1);
    // Without hardware info the capabilities count as none, which sends rectangles down the
    // single-alpha path below.
    const int capabilities = GAME_getHardwareInfo() ? GAME_getHardwareInfo()->displayCaps : 0;
    for (int i = 0; i < layout->count; i++) {
        PopupObject *o = layout->objects[i];
        int dx = 0, dy = 0;
        float opacity = 1.0f;
        POPUP_getPlacement(layout, o, &dx, &dy, &opacity);
        const float x = (float)(o->x + dx), y = (float)(o->y + dy);
        switch (o->type) {
        case POPOBJ_PICTURE: {
            if (!BER_isPopupItemShown(o->tag, layout->slot))
                break;
            TexSlot *slot = pictureSlot(o);
            const uint32_t white = withAlpha(0xFFFFFFu, scaleAlpha(255, opacity));
            const uint32_t c[4] = {white, white, white, white};
            const int flags = (o->flipH ? 1 : 0) | (o->flipV ? 2 : 0);
            PRIM_drawQuad(slot, x, y, (float)o->width, (float)o->height, c, 1, flags);
            break;
        }
        case POPOBJ_TEXT: {
            const char16_t *text = nullptr;
            // A tag takes precedence over a text number: when the callback has no text for it,
            // textId is not tried.
            if (o->tag != 0)
                text = callback ? callback(o, o->tag) : nullptr;
            else if (o->textId != 0)
                text = TEXT_get(o->textId);
            drawText(o, text, dx, dy, opacity);
            break;
        }
        case POPOBJ_RECT_STYLED:
        case POPOBJ_RECT: {
            uint32_t c[4];
            // The popup's opacity multiplies the corner's own alpha: 0x80 at opacity 0.5 becomes
            // 0x40.
            for (int k = 0; k < 4; k++)
                c[k] = withAlpha(o->colour[k], scaleAlpha(o->colour[k] >> 24, opacity));
            // Without this capability bit the four corners share one alpha, the larger of corners
            // 0 and 2, while their colours may still differ. Alphas 0x40 and 0xC0 give 0xC0 all
            // over.
            if (!(capabilities & 0x400)) {
                const uint32_t a = (c[0] >> 24) > (c[2] >> 24) ? c[0] >> 24 : c[2] >> 24;
                for (uint32_t &k : c)
                    k = withAlpha(k, a);
            }
            PRIM_drawQuad(nullptr, x, y, (float)o->width, (float)o->height, c,
                          o->type == POPOBJ_RECT_STYLED ? 1 : 0, 0);
            break;
        }
        case POPOBJ_ROUND_A: {
            // A round box has a single colour, that of corner 0.
            const uint32_t colour = withAlpha(o->colour[0], scaleAlpha(o->colour[0] >> 24, opacity));
            PRIM_fillRoundBox((int)o->quadrants, (int)x, (int)y, o->width, o->height, colour);
            break;
        }
        default:
            break;
        }
    }
    CLIP_setvertexformat(CLIP_FORMAT_ARGB);
    // Put back for what is drawn next, since flatOnScreen switched the depth test off. Fog and
    // blending stay as set here.
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, KARVEN_COMPARE_LESSEQUAL);
}

void BER_drawPopupLayer()
{
    if (const PopupLayout *current = POPUP_getCurrent())
        BER_drawLayout(current, POPUP_text);
}

// ---------------------------------------------------------------- clock panel

const char16_t *rmclock_callback(PopupObject *, int field)
{
    // Serves the clock layouts through BER_drawLayout and the directly drawn panel, which passes a
    // null object; the object is never looked at.
    const MatchSceneRecord &s = BER_scene;
    const int mode = modeClass();
    switch (field) {
    case 18: return teamText(1, 0); // TMAW
    case 19: return teamText(0, 0); // TMHM
    case 22: return mode == 1 ? copyText(TEXT_get(5577)) : teamText(1, 1); // STAW
    case 23: return mode == 1 ? copyText(TEXT_get(5890)) : teamText(0, 1); // STHM
    case 32: // TIM1
    case 33: { // TIM2
        // These two mode classes show no time.
        if (mode == 1 || mode == 3)
            return copyText(u"");
        // 5025 seconds read 83:45. Minutes don't roll over into hours, and from 100 on they take a
        // third digit.
        const int seconds = field == 32 ? s.clockSeconds : s.addedSeconds;
        return formatText("%02d:%02d", seconds / 60, seconds % 60);
    }
    case 44: // HSCR
    case 46: // OSCR
        // Scores show their last two digits, so 100 reads as 0.
        return formatText("%d", s.team[0].score % 100, 0);
    case 45: // ASCR
    case 47: // DSCR
        return formatText("%d", s.team[1].score % 100, 0);
    case 72: return formatText("%d", SHOOTOUT_state.goals[0] % 100, 0); // SHTH
    case 73: return formatText("%d", SHOOTOUT_state.goals[1] % 100, 0); // SHTA
    default: return copyText(u"unhandled in rmclock_callback");
    }
}

// The DEFAULT slots must exist by now. The panel is larger than its picture by 43 and 5 pixels: a
// 200x50 slot gives 243x55, and with no slot just the margins remain.
void BER_initClockPanel()
{
    panel = ClockPanel{};
    panel.layout = POPUP_getLayout(32);
    panel.slot = TEXPAGE_findSlot("DEFAULT", "clck");
    panel.width = (panel.slot ? panel.slot->width : 0) + 43;
    panel.height = (panel.slot ? panel.slot->height : 0) + 5;
    for (uint32_t &c : panel.colours)
        c = 0xFFFFFFFFu;
    panel.opacity = 255;
    panel.step = 0;
}

// Mode class 1 and the shoot-out draw their own layouts and return early, so the fade stands still
// meanwhile. Otherwise the fade moves one step, and the panel is drawn directly unless it has
// vanished.
void BER_drawClockPanel()
{
    if (!BER_scene.clockPanelSwitch)
        return;
    if (modeClass() == 1) {
        BER_drawLayout(panel.layout, rmclock_callback);
        return;
    }
    if (shootout()) {
        BER_drawLayout(POPUP_getLayout(34), rmclock_callback);
        return;
    }
    // Fading out while a popup shows, back in when none does.
    if (fixedClock()) {
        // A fixed clock doesn't fade, even under a popup.
        panel.opacity = 255;
        panel.step = 0;
    } else if (POPUP_getCurrent() && panel.opacity > 0) {
        panel.step = -40;
    } else if (!POPUP_getCurrent() && panel.opacity < 255) {
        panel.step = 10;
    }
    panel.opacity += panel.step;
    // Fully faded: stop here and draw nothing. The step is cleared, and opacity stays 0 until the
    // popup goes and the fade in begins.
    if (panel.opacity <= 0 && panel.step <= 0) {
        panel.opacity = 0;
        panel.step = 0;
        return;
    }
    if (panel.opacity >= 255 && panel.step > 0) {
        panel.opacity = 255;
        panel.step = 0;
    }
    // Just the alpha changes, so the picture keeps its own colours.
    for (uint32_t &c : panel.colours)
        c = withAlpha(c, (uint32_t)panel.opacity);
    placeClockPanel();
    // Over the scene whatever a popup layout or the rain left the states at.
    flatOnScreen();
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(KARVEN_STATE_ALPHAOP, 0);
    PRIM_drawQuad(panel.slot, (float)panel.x, (float)panel.y, (float)panel.width, (float)panel.height, panel.colours,
                  1, 0);
    FER_setFont(0);
    FM_setColour(withAlpha(0xFFFFFFu, (uint32_t)panel.opacity));
    // The text offsets below are measured from the panel's top-left corner and match its picture.
    const int x = panel.x, y = panel.y;
    // Each text is drawn before the next one is fetched, because they share clockText.
    FER_drawText(rmclock_callback(nullptr, 32), (float)(x + 104), (float)(y + 32));
    drawCentred(rmclock_callback(nullptr, 23), x + 79, y + 7);
    drawCentred(rmclock_callback(nullptr, 22), x + 163, y + 7);
    drawCentred(rmclock_callback(nullptr, 44), x + 70, y + 32);
    drawCentred(rmclock_callback(nullptr, 45), x + 175, y + 32);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
}

int BER_getClockOpacity() { return panel.opacity; }
// A null pointer skips that value. While the panel is hidden, x and y keep the place of its last
// draw.
void BER_getClockPanel(int *x, int *y, int *width, int *height)
{
    if (x) *x = panel.x;
    if (y) *y = panel.y;
    if (width) *width = panel.width;
    if (height) *height = panel.height;
}

// ---------------------------------------------------------------- radar

void BER_initRadar()
{
    // Position stays 0, 0 until the first BER_drawRadar; the sizes are set here already, so
    // BER_getRadarTop works before that.
    radar = Radar{};
    radar.pitch = TEXPAGE_findSlot("DEFAULT", "rpit");
    radar.dot = TEXPAGE_findSlot("DEFAULT", "pldt");
    radar.width = radar.pitch ? (float)radar.pitch->width : 0.0f;
    radar.height = radar.pitch ? (float)radar.pitch->height : 0.0f;
}

// The same edge that BER_drawRadar computes for radar.y: 480 lines and a radar 100 high give 372.
// BER_drawPowerBar uses it to keep clear of the radar.
float BER_getRadarTop() { return (float)screenHeight() - (radar.height + 8.0f); }

// Lightens a colour by one amount for all channels, which keeps the differences between them.
// 0x204080 has room for the full 111 and becomes 0xFF8FAFEF; a blue of 200 would limit the rise to
// 55.
uint32_t BER_radarDotColour(uint32_t colour)
{
    colour |= 0xFF000000u;
    const int r = (int)((colour >> 16) & 0xFF), g = (int)((colour >> 8) & 0xFF), b = (int)(colour & 0xFF);
    int k = 111;
    if (255 - b < k)
        k = 255 - b;
    const int greenRoom = 255 - g - (b != 0 ? 1 : 0);
    const int redRoom = 255 - r - (g != 0 || b != 0 ? 1 : 0);
    if (greenRoom < k)
        k = greenRoom;
    if (redRoom < k)
        k = redRoom;
    // Green at 255 beside a non-zero blue gives a room of -1, which would darken the colour.
    if (k < 0)
        k = 0;
    return 0xFF000000u | ((uint32_t)(r + k) << 16) | ((uint32_t)(g + k) << 8) | (uint32_t)(b + k);
}

// The pitch lies sideways on the radar: world z runs along its width, reversed, and world x down
// its height. With length 10000 and a radar 200 wide, z = 2500 falls (5000 - 2500) * 200 / 10000 =
// 50 pixels from the left.
void BER_drawRadarDot(const float position[3], uint32_t colour, int size)
{
    float width = BER_scene.landmarks[BER_LM_WIDTH], length = BER_scene.landmarks[BER_LM_LENGTH];
    // If the scene's landmarks lack a size, the pitch geometry is used; if that has none either,
    // the dot is dropped, as the mapping divides by both.
    if (width <= 0.0f || length <= 0.0f) {
        width = (float)PITCH_geometry.width;
        length = (float)PITCH_geometry.length;
    }
    if (width <= 0.0f || length <= 0.0f)
        return;
    const float sx = (length / 2.0f - position[2]) * radar.width / length + radar.x;
    const float sy = (width / 2.0f + position[0]) * radar.height / width + radar.y;
    const uint32_t c = BER_radarDotColour(colour);
    const uint32_t colours[4] = {c, c, c, c};
    PRIM_drawQuad(radar.dot, sx, sy, (float)size, (float)size, colours, 1, 0);
}

void BER_drawRadar()
{
    if (!BER_scene.radarSwitch)
        return;
    // Size and place come first, because the dots below are mapped through them.
    radar.width = radar.pitch ? (float)radar.pitch->width : 0.0f;
    radar.height = radar.pitch ? (float)radar.pitch->height : 0.0f;
    radar.x = (float)(screenWidth() / 2) - radar.width / 2.0f;
    radar.y = (float)screenHeight() - radar.height - 8.0f;
    flatOnScreen();
    PRIM_drawQuad(radar.pitch, radar.x, radar.y, radar.width, radar.height, nullptr, 1, 0);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    for (int i = 0; i < BER_OBJECTS; i++) {
        const SceneObject &o = BER_scene.objects[i];
        // Objects of groups 0 and 1 get a dot, in the home and away colours.
        if (!o.present || o.group == 2 || o.group < 0 || o.group > 2)
            continue;
        const float p[3] = {o.x, o.y, o.z};
        BER_drawRadarDot(p, o.group == 0 ? BER_scene.homeColour : BER_scene.awayColour, 5);
    }
    // Last, so the ball's dot lies over the players'.
    BER_drawRadarDot(BER_scene.ball, BER_scene.ballColour, 4);
}

void BER_getRadarRect(float *x, float *y, float *width, float *height)
{
    if (x) *x = radar.x;
    if (y) *y = radar.y;
    if (width) *width = radar.width;
    if (height) *height = radar.height;
}

// ---------------------------------------------------------------- replay mark and caption

void BER_initReplayMark() { replayMark = TEXPAGE_findSlot("DEFAULT", "EDGE"); }

// The mark ends 40 pixels from the right edge: 64 wide on a 640 screen, it starts at x = 536. A
// missing slot draws nothing, though the states are still set.
void BER_drawReplayMark()
{
    flatOnScreen();
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(KARVEN_STATE_ALPHAOP, 0);
    const float w = replayMark ? (float)replayMark->width : 0.0f, h = replayMark ? (float)replayMark->height : 0.0f;
    if (replayMark)
        PRIM_drawQuad(replayMark, (float)screenWidth() - w - 40.0f, 20.0f, w, h, nullptr, 1, 0);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
}

void BER_drawAttractCaption()
{
    const uint32_t steps = STEPCLOCK_getStepCount();
    // The larger minus the smaller, so a step count that was set back doesn't wrap to a huge
    // unsigned number. The caption flips once the count is at least 21 steps away.
    const uint32_t moved = steps > captionCount ? steps - captionCount : captionCount - steps;
    if (moved > 20) {
        captionCount = steps;
        captionVisible = !captionVisible;
    }
    if (!captionVisible)
        return;
    const char16_t *text = TEXT_get(1134);
    FER_setFont(0);
    float tw = 0, th = 0;
    FM_measureText(text, nullptr, nullptr, &tw, &th);
    // Six pixels of margin left and right, four above and below; the text's offsets further down
    // match them.
    const int bw = (int)std::lround(tw + 12.0f), bh = (int)std::lround(th + 8.0f);
    const int left = (screenWidth() - bw) / 2;
    flatOnScreen();
    const uint32_t box = 0xA6052048u;
    const uint32_t c[4] = {box, box, box, box};
    PRIM_drawQuad(nullptr, (float)left, (float)(screenHeight() - 100), (float)bw, (float)bh, c, 1, 0);
    FM_setColour(0xFFFFFFFFu);
    FM_drawText((float)(left + 6), (float)(screenHeight() - 96), text);
}

int BER_isAttractCaptionVisible() { return captionVisible; }

// The caption starts hidden. With its count at 0, the first draw at a step count above 20 shows
// it.
void BER_resetHud()
{
    captionCount = 0;
    captionVisible = 0;
    panel.opacity = 255;
    panel.step = 0;
}
