// The camera system: the state, the views and their changes, the special
// views and the kick-off flight.
#include "presentation/camera.h"

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "presentation/camerapriv.h"
#include "presentation/replay.h"
#include "shell/befile.h"
#include "shell/event.h"
#include "shell/game.h"
#include "shell/options.h"

#include <atomic>
#include <cmath>
#include <cstring>

CameraModule g_cam = [] {
    CameraModule m{};
    m.controller = m.definition = m.lastView = -1;
    m.userMark = 1;
    return m;
}();

namespace {

// The heading as of the last update, for the pad poll on the timer's
// thread: it reads this copy, never the state the match thread moves.
std::atomic<int> g_publishedHeading{0};

constexpr double TWO_PI = 6.283185307179586;
// As 16.16 this is 2,097,152,000, just below the largest 32-bit value.
constexpr Fixed FLIGHT_CLOCK_LIMIT = 32000 << 16;
constexpr int MODE_CLASS_PRACTICE = 1;

// Flight move words.
enum {
    // Positions and targets take three words each (x, y, z) in whole world units. Durations and
    // delays are compared directly with the 16.16 flight clock.
    FM_POS_START = 0,
    FM_POS_END = 3,
    FM_POS_DURATION = 6,
    FM_POS_DELAY = 7,
    FM_POS_FLAGS = 8,
    FM_TGT_START = 9,
    FM_TGT_END = 12,
    FM_TGT_DURATION = 15,
    FM_TGT_DELAY = 16,
    FM_TGT_FLAGS = 17,
    FM_FOV_START = 18,
    FM_FOV_END = 19,
    FM_FOV_DURATION = 20,
    FM_FOV_DELAY = 21,
    FM_FOV_FLAGS = 22,
    FM_LENGTH = 23,
    FM_ROLL = 24,
};
constexpr uint32_t FLIGHT_RUNS = (1u << 1) | (1u << 3);

// Does not check for null: the callers reach it only after testing that a state exists.
CameraState *S() { return g_cam.state; }

// The moves follow an 8-byte header. Nothing is checked here, so flightCount must be above 0 and
// move below it.
int32_t moveWord(int move, int word)
{
    return (int32_t)bytes::getLE32(g_cam.flights + 8 + move * CAMFLIGHT_MOVE_BYTES + 4 * word);
}

// Either bit of the mask is enough. The duration test also keeps placeFlight from dividing by
// zero.
bool flightChannelRuns(int move, int flagsWord, int durationWord)
{
    return ((uint32_t)moveWord(move, flagsWord) & FLIGHT_RUNS) && moveWord(move, durationWord) != 0;
}

// A restartTeam other than 0 or 1 counts as side 0, which keeps the index into AI_teams in range.
int restartSide()
{
    const int t = AI_state.restartTeam;
    return t == 0 || t == 1 ? AI_teams[t].side : 0;
}

Fixed clampFixed(Fixed v, Fixed limit)
{
    return v < -limit ? -limit : v > limit ? limit : v;
}

// Stops short of the roll word, which startView clears separately.
void zeroViewWords(CameraState *s)
{
    for (int w = CAMWORD_ANGLES; w < CAMWORD_ROLL; w++)
        s->words[w] = 0;
}

// ---- special views ----

void updateSideCamera(CameraState *s)
{
    const PitchGeometry &p = PITCH_geometry;
    Fixed *pos = CAMERA_position(s);
    s->words[CAMWORD_ROLL] = 0;
    const Fixed ballZ = BALL_state.fixPos.z;
    // Closes 3/16 of the gap to the ball per update: 320 units away it moves 60. The 160-unit
    // limit below takes over for gaps beyond about 853 units.
    Fixed move = (Fixed)(((int64_t)ballZ - pos[2]) * 3 / 16);
    pos[2] += clampFixed(move, 160 << 16);
    pos[2] = clampFixed(pos[2], (p.halfLength * 3 / 4) << 16);
    // Guards the division below when no pitch width is set.
    const int32_t width = p.width > 0 ? p.width : 1;
    // A ball at x = -halfWidth puts the camera at 1023; one full pitch width further adds 3225.
    pos[0] = (Fixed)(((int64_t)BALL_state.fixPos.x + ((int64_t)p.halfWidth << 16)) * 3225 / width + (1023 << 16));
    pos[1] = 1551 << 16;
    CAMERA_setAngles(s, 0x4000, -5800);
    s->words[CAMWORD_FOV] = 2793;
}

void updatePanorama(CameraState *s)
{
    // step is in 16.16 ticks, so the camera turns 300 units a tick, a full turn of 65536 in about
    // 218 ticks.
    const int h = CAMERA_headingOf(s) + (int)(((int64_t)s->step * 300) >> 16);
    CAMERA_setAngles(s, h, CAMERA_pitchOf(s));
}

void updateOrbit(CameraState *s)
{
    const int32_t r = s->special[0];
    // Half a turn from the heading gives the direction used to place the camera around the target;
    // the second half turn below restores the heading.
    int h = (CAMERA_headingOf(s) - 0x8000) & 0xFFFF;
    Fixed *pos = CAMERA_position(s);
    const Fixed *t = CAMERA_target(s);
    // The pitch comes from the camera's height above y = 0, not above the target.
    const int pitch = -MATH_atan2fine(pos[1] >> 16, r);
    Fixed sn, cs;
    MATH_sincosfine(h, &sn, &cs);
    // r is in whole units and sn and cs are 16.16, so the products have the scale of the position.
    pos[0] = t[0] - r * sn;
    pos[2] = t[2] + r * cs;
    h = (h + s->special[1] - 0x8000) & 0xFFFF;
    CAMERA_setAngles(s, h, pitch);
}

int32_t towardZero(int32_t a)
{
    return a > 0 ? a - 1 : a < 0 ? a + 1 : 0;
}

// Moves the camera on every second call, by amounts that change sign and shrink. Position and
// target shift together, so the viewing direction stays the same.
void updateShake(CameraState *s)
{
    const bool acts = s->shakeToggle != 0;
    s->shakeToggle = !s->shakeToggle;
    if (!acts)
        return;
    Fixed *pos = CAMERA_position(s);
    Fixed *t = CAMERA_target(s);
    // special: z, x, y amplitudes (world units).
    int32_t &az = s->special[0], &ax = s->special[1], &ay = s->special[2];
    if (ax) {
        pos[0] += ax << 16;
        t[0] += ax << 16;
        // From 4 the shifts run 4, -3, 2, -1 and then stop.
        ax = towardZero(-ax);
    }
    if (az) {
        pos[2] += az << 16;
        t[2] += az << 16;
        // The extra -1 makes z fade differently: from 6 the shifts run 6, -4, 4, -2, 2 and then
        // stop.
        az = towardZero(-(az - 1));
    }
    if (ay) {
        pos[1] += ay << 16;
        t[1] += ay << 16;
        ay = towardZero(-ay);
    }
}

void updateRestartCamera(CameraState *s)
{
    const WorldPos &spot = BALL_state.restartSpot;
    Fixed *pos = CAMERA_position(s);
    Fixed *t = CAMERA_target(s);
    int pitch;
    // Spots at negative x, free kicks excepted, are seen from further off and more steeply: -8152
    // is about 45 degrees down, -6152 about 34.
    if (spot.x < 0 && AI_state.playState != PLAYSTATE_FREE_KICK) {
        pos[0] = (spot.x + 1200) << 16;
        pitch = -8152;
    } else {
        pos[0] = (spot.x + 880) << 16;
        pitch = -6152;
    }
    pos[1] = 800 << 16;
    pos[2] = spot.z << 16;
    t[0] = spot.x << 16;
    t[1] = spot.y << 16;
    t[2] = spot.z << 16;
    // Heading 0x4000 looks towards smaller x, and the camera stands on the larger-x side of the
    // spot.
    CAMERA_setAngles(s, 0x4000, pitch);
    s->words[CAMWORD_FOV] = 4000;
}

// The flight's values at its present clock; channels that do not run keep
// their start.
void placeFlight(CameraState *s, bool atStart)
{
    const int m = s->flightMove;
    Fixed *pos = CAMERA_position(s);
    Fixed *t = CAMERA_target(s);
    struct Channel {
        int start, duration, delay, flags;
    } const ch[3] = {{FM_POS_START, FM_POS_DURATION, FM_POS_DELAY, FM_POS_FLAGS},
                     {FM_TGT_START, FM_TGT_DURATION, FM_TGT_DELAY, FM_TGT_FLAGS},
                     {FM_FOV_START, FM_FOV_DURATION, FM_FOV_DELAY, FM_FOV_FLAGS}};
    for (int c = 0; c < 3; c++) {
        Fixed f = 0;
        // atStart holds all three channels at their start values, whatever their flags say.
        bool running = !atStart && flightChannelRuns(m, ch[c].flags, ch[c].duration);
        if (running) {
            const Fixed delay = moveWord(m, ch[c].delay);
            if (s->flightClock < delay)
                running = false;
            else {
                f = MATH_fixdiv64(s->flightClock - delay, moveWord(m, ch[c].duration));
                // Past its duration a channel is pinned to 1.0 and rests at its end value.
                if (f > 0x10000 || f < 0)
                    f = 0x10000;
            }
        }
        auto value = [&](int32_t start, int32_t delta) {
            // The 64-bit product avoids overflow and 32768 rounds to nearest: f = 0x8000 with a
            // delta of 100 << 16 adds 50 << 16.
            return running ? start + (int32_t)(((int64_t)f * delta + 32768) >> 16) : start;
        };
        if (c == 2) {
            // The field of view is not shifted to 16.16, and neither is its delta in startFlight.
            s->words[CAMWORD_FOV] = (uint32_t)value(moveWord(m, FM_FOV_START), s->flightDelta[6]);
            continue;
        }
        Fixed *out = c == 0 ? pos : t;
        for (int i = 0; i < 3; i++)
            out[i] = value(moveWord(m, ch[c].start + i) << 16, s->flightDelta[3 * c + i]);
    }
    // For side 1 the flight is mirrored along z. Both points were just rewritten from the table,
    // so the mirroring does not add up over updates.
    if (restartSide() == 1) {
        pos[2] = -pos[2];
        t[2] = -t[2];
    }
    CAMERA_aim(pos, t, 0);
}

void startFlight(CameraState *s)
{
    s->flags &= ~CAMFLAG_CALLER_TIMED;
    s->flightClock = 0;
    // Channels that do not run keep a delta of 0.
    std::memset(s->flightDelta, 0, sizeof s->flightDelta);
    if (g_cam.flightCount <= 0)
        return; // no usable moves: the camera stays still
    // Takes one number from RNG_next, so each started flight moves that sequence on for its other
    // users.
    const int m = (int)(RNG_next() % (uint32_t)g_cam.flightCount);
    s->flightMove = m;
    s->words[CAMWORD_ROLL] = (uint32_t)moveWord(m, FM_ROLL);
    // CAMERA_checkFlights keeps spots within ±16383, so a difference is at most 32766 and the
    // shift by 16 fits 32 bits.
    if (flightChannelRuns(m, FM_POS_FLAGS, FM_POS_DURATION))
        for (int i = 0; i < 3; i++)
            s->flightDelta[i] = (moveWord(m, FM_POS_END + i) - moveWord(m, FM_POS_START + i)) << 16;
    if (flightChannelRuns(m, FM_TGT_FLAGS, FM_TGT_DURATION))
        for (int i = 0; i < 3; i++)
            s->flightDelta[3 + i] = (moveWord(m, FM_TGT_END + i) - moveWord(m, FM_TGT_START + i)) << 16;
    if (flightChannelRuns(m, FM_FOV_FLAGS, FM_FOV_DURATION))
        s->flightDelta[6] = moveWord(m, FM_FOV_END) - moveWord(m, FM_FOV_START);
    // Deltas and clock must be set before this; it puts the camera on the first spot.
    placeFlight(s, true);
    EVENT_post(EVENT_CAMERA_FLIGHT);
}

void updateFlight(CameraState *s)
{
    if (g_cam.flightCount <= 0)
        return;
    // Added in 64 bits and then capped, so a long flight stops at the limit instead of wrapping to
    // a negative clock.
    const int64_t clock = (int64_t)s->flightClock + s->step;
    s->flightClock = clock > FLIGHT_CLOCK_LIMIT ? FLIGHT_CLOCK_LIMIT : (Fixed)clock;
    placeFlight(s, false);
}

// Places the camera around the ball from heading, distance and elevation, then pulls it in where
// it would leave the area around the pitch. It works in floating-point world units and converts
// back to 16.16 at the end.
void updateFreeCamera(CameraState *s)
{
    Fixed focus[3];
    if (s->flags & CAMFLAG_REPLAY)
        REPLAY_getBallPosition(focus);
    else {
        focus[0] = BALL_state.fixPos.x;
        focus[1] = BALL_state.fixPos.y;
        focus[2] = BALL_state.fixPos.z;
    }
    const PitchGeometry &p = PITCH_geometry;
    // The point looked at is kept 128 units inside the pitch edge, so it is always within the
    // camera's own limits, which lie 320 units outside.
    const double fx = std::fmax(std::fmin(focus[0] / 65536.0, p.halfWidth - 128.0), -(p.halfWidth - 128.0));
    const double fz = std::fmax(std::fmin(focus[2] / 65536.0, p.halfLength - 128.0), -(p.halfLength - 128.0));
    const double fy = focus[1] / 65536.0;
    const double d = s->freeDistance;
    const double e = s->freeElevation * TWO_PI / 65536.0;
    const double h = CAMERA_headingOf(s) * TWO_PI / 65536.0;
    double height = std::sin(e) * d + fy;
    double ox = std::sin(h) * d, oz = -std::cos(h) * d;
    const double limX = p.halfWidth + 320.0, limZ = p.halfLength + 320.0;
    // Both offsets shrink by the same factor, which keeps the heading. With limX 1320, fx 800 and
    // ox 1040, k is 0.5 and the camera lands on the limit.
    if (std::fabs(fx + ox) > limX && ox != 0.0) {
        const double k = ((fx + ox > 0 ? limX : -limX) - fx) / ox;
        ox *= k;
        oz *= k;
    }
    if (std::fabs(fz + oz) > limZ && oz != 0.0) {
        const double k = ((fz + oz > 0 ? limZ : -limZ) - fz) / oz;
        ox *= k;
        oz *= k;
    }
    const double hl = std::sqrt(ox * ox + oz * oz);
    // The height shrinks with the horizontal distance: a camera pulled in to half the distance is
    // also half as high. The 400 avoids dividing by a zero distance.
    height *= hl / (d != 0.0 ? d : 400.0);
    if (height < 160.0)
        height = 160.0;
    const double pitch = std::atan2(fy - height, hl) / TWO_PI;
    Fixed *pos = CAMERA_position(s);
    pos[0] = (Fixed)((fx + ox) * 65536.0);
    pos[1] = (Fixed)(height * 65536.0);
    pos[2] = (Fixed)((fz + oz) * 65536.0);
    // The target keeps the unclamped ball position, while the angles were worked out from the
    // clamped one.
    Fixed *t = CAMERA_target(s);
    for (int i = 0; i < 3; i++)
        t[i] = focus[i];
    CAMERA_setAngles(s, CAMERA_headingOf(s), (int)std::lround(pitch * 65536.0));
}

void startView(CameraState *s, int view)
{
    // The shake plays on top of the present picture, so it keeps the roll.
    if (view != CAMVIEW_SHAKE)
        s->words[CAMWORD_ROLL] = 0;
    switch (view) {
    case CAMVIEW_CUTSCENE:
        s->flags &= ~CAMFLAG_CALLER_TIMED;
        zeroViewWords(s);
        break;
    case CAMVIEW_PANORAMA: {
        zeroViewWords(s);
        Fixed *pos = CAMERA_position(s);
        if (OPTIONS_getModeClass(OPTIONS_getCurrent()) == MODE_CLASS_PRACTICE) {
            s->words[CAMWORD_FOV] = 4932;
            pos[0] = -417 << 16;
            pos[1] = 474 << 16;
            pos[2] = -155 << 16;
            CAMERA_setAngles(s, 0x4000, 0);
        } else {
            s->words[CAMWORD_FOV] = 4620;
            pos[1] = 160 << 16;
            CAMERA_setAngles(s, 0, 1194);
        }
        // From here the panorama's step comes from the argument of CAMERA_update, not from the
        // match or replay clock.
        s->flags |= CAMFLAG_CALLER_TIMED;
        break;
    }
    case CAMVIEW_SHAKE:
        s->special[0] = 6;
        s->special[1] = 4;
        s->special[2] = 4;
        // Set so that the first update acts.
        s->shakeToggle = 1;
        break;
    case CAMVIEW_RESTART:
        updateRestartCamera(s);
        break;
    case CAMVIEW_FLIGHT:
        startFlight(s);
        break;
    case CAMVIEW_FREE:
        s->freeDistance = 1120;
        s->flags &= ~CAMFLAG_CALLER_TIMED;
        zeroViewWords(s);
        CAMERA_setAngles(s, 0, 1600);
        s->words[CAMWORD_FOV] = 3624;
        break;
    default:
        break;
    }
}

// Cut, start-up, an immediate update and the event: every view change.
void changeView(int view)
{
    CameraState *s = S();
    s->currentView = (uint16_t)view;
    CAMERA_requestCut();
    startView(s, view);
    // A step of -1 passes no match time but places the camera at once, before listeners hear of
    // the change.
    CAMERA_update(-1);
    EVENT_post(EVENT_CAMERA_CHANGED);
}

void selectChecked(int view)
{
    // Only views up to CAMVIEW_USER_LAST are remembered as the user's choice. The controller is
    // chosen before changeView, whose immediate update may already run it.
    if (view <= CAMVIEW_USER_LAST) {
        S()->userView = (uint16_t)view;
        CAMERA_selectController(view);
    }
    changeView(view);
}

} // namespace

// ---- the state ----

CameraState *CAMERA_getState()
{
    // Outside a match the pose capture and the controls still read a state.
    static CameraState idle;
    return g_cam.state ? g_cam.state : &idle;
}

int CAMERA_checkFlights(const uint8_t *image, int bytes)
{
    if (!image || bytes < 8)
        return 0;
    const int32_t count = (int32_t)bytes::getLE32(image);
    // Dividing the size instead of multiplying the count keeps a huge count from overflowing.
    if (count <= 0 || count > (bytes - 8) / CAMFLIGHT_MOVE_BYTES)
        return 0;
    // Every move within the ground and the flight clock, so that a flight
    // is flown in whole numbers: a spot's way from start to end fits the
    // 16.16 delta, a channel's delay and duration the clock.
    constexpr int32_t SPOT = 16383, FOV = 1 << 20;
    auto within = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
    for (int32_t m = 0; m < count; m++) {
        const uint8_t *move = image + 8 + (size_t)m * CAMFLIGHT_MOVE_BYTES;
        auto word = [&](int w) { return (int32_t)bytes::getLE32(move + 4 * w); };
        for (int w : {FM_POS_START, FM_POS_END, FM_TGT_START, FM_TGT_END})
            for (int i = 0; i < 3; i++)
                if (!within(word(w + i), -SPOT, SPOT))
                    return 0;
        for (int w : {FM_POS_DURATION, FM_POS_DELAY, FM_TGT_DURATION, FM_TGT_DELAY, FM_FOV_DURATION, FM_FOV_DELAY,
                      FM_LENGTH})
            if (!within(word(w), 0, FLIGHT_CLOCK_LIMIT))
                return 0;
        if (!within(word(FM_FOV_START), -FOV, FOV) || !within(word(FM_FOV_END), -FOV, FOV))
            return 0;
    }
    return 1;
}

int CAMERA_init(const void *flights)
{
    // The match's flight set is the match data file of row 2; its size comes
    // with it. Any other set without a size has no usable moves.
    const int bytes = flights && flights == GAME_matchData(2) ? (int)GAME_matchDataSize(2) : 0;
    if (flights && !CAMERA_checkFlights((const uint8_t *)flights, bytes)) {
        // This wording is used when the set is not the match's own file and so has no path to
        // name.
        char file[BEFILE_DIRSIZE + BEFILE_NAMESIZE + 2] = "the camera flights";
        if (flights == GAME_matchData(2))
            BEFILE_rowPath(2, file, sizeof file);
        PRINT_print(PRINT_ALERT, "CAMERA_init - %s is damaged (%d bytes, no whole flight table); the flight view "
                    "keeps the camera still\n", file, bytes);
    }
    return CAMERA_initSized(flights, bytes);
}

int CAMERA_initSized(const void *flights, int bytes)
{
    // A second call without CAMERA_purge in between is refused, so the existing state is not lost.
    if (!flights || g_cam.state)
        return 0;
    g_cam.active = 0;
    g_cam.flights = (const uint8_t *)flights;
    g_cam.flightBytes = bytes;
    // A set without moves, or with moves past its end, is refused: the
    // flight view then keeps the camera still.
    g_cam.flightCount = CAMERA_checkFlights(g_cam.flights, bytes) ? (int)bytes::getLE32(g_cam.flights) : 0;
    auto *s = (CameraState *)MEM_alloc("Cam:mem", (int)sizeof(CameraState), 0);
    if (!s)
        return 0;
    std::memset(s, 0, sizeof *s);
    g_cam.state = s;
    CONFIG_parsefile("data\\cmn\\be\\cameras.ini", nullptr);
    if (CONFIG_getint("CAMERAS/ACTIVATECAMERAS")) {
        CAMERA_resetControllers();
        // The start controller is looked up by name only once the definitions have loaded. If
        // either step fails, the definitions are freed and the setting is switched off.
        if (CAMERA_loadDefinitions() && CAMERA_selectControllerByName(CONFIG_getstring("CAMERAS/STARTCONTROLLER")))
            g_cam.active = 1;
        else {
            CAMERA_freeDefinitions();
            CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 0);
        }
    }
    // Cleared again, so that nothing the controller set-up wrote into the state reaches the first
    // view.
    std::memset(s, 0, sizeof *s);
    const int option = OPTIONS_getCamera(OPTIONS_getCurrent());
    // Option 0 or one out of range leaves the zeroed view 0 without a cut or an event.
    if (option > 0 && option < CAMVIEW_COUNT)
        CAMERA_selectView(option, 0);
    return 1;
}

void CAMERA_purge()
{
    if (!g_cam.state)
        return;
    std::memset(g_cam.state, 0, sizeof *g_cam.state);
    // An image can be present although the cameras are not active, so either one calls for the
    // release.
    if (g_cam.active || g_cam.image)
        CAMERA_freeDefinitions();
    MEM_free(g_cam.state);
    // The null pointer makes later view changes and updates return early, and allows a new
    // CAMERA_initSized.
    g_cam.state = nullptr;
    g_cam.active = 0;
    g_cam.flights = nullptr;
    g_cam.flightCount = 0;
    g_publishedHeading.store(0);
}

// ---- views ----

int CAMERA_selectView(int view, int force)
{
    CameraState *s = g_cam.state;
    if (!s || view < 0 || view >= CAMVIEW_COUNT)
        return 0;
    // While a special view shows during a replay or a stoppage, an unforced user view is only
    // noted and 0 is returned. The special view stays on screen.
    if (!force && view <= CAMVIEW_USER_LAST &&
        ((s->flags & CAMFLAG_REPLAY) || AI_state.playState != PLAYSTATE_IN_PLAY) &&
        s->currentView >= CAMVIEW_THROWIN_NEAR && s->currentView <= CAMVIEW_FLIGHT) {
        s->userView = (uint16_t)view;
        return 0;
    }
    selectChecked(view);
    return 1;
}

void CAMERA_setReplayMode(int on, int keepView)
{
    CameraState *s = g_cam.state;
    if (!s)
        return;
    if (on) {
        s->flags |= CAMFLAG_REPLAY;
        // A cut scene or the free view is not returned to after the replay; the user's view is
        // saved in its place.
        s->savedView = s->currentView == CAMVIEW_CUTSCENE || s->currentView == CAMVIEW_FREE ? s->userView
                                                                                            : s->currentView;
        if (!keepView)
            selectChecked(s->userView);
        return;
    }
    s->flags &= ~CAMFLAG_REPLAY;
    // A pending free kick takes precedence over the saved view, and applies even with keepView
    // set.
    if (AI_state.pendingRestart == PLAYSTATE_FREE_KICK)
        changeView(restartSide() == 1 ? CAMVIEW_FREEKICK_POS : CAMVIEW_FREEKICK_NEG);
    else if (!keepView)
        selectChecked(s->savedView);
}

// CAMERA_setReplayMode(1, ...) overwrites this value, so a call made before it has no effect on
// the return.
void CAMERA_setReturnView(int view)
{
    if (g_cam.state && view >= 0 && view < CAMVIEW_COUNT)
        g_cam.state->savedView = (uint16_t)view;
}

int CAMERA_getMode()
{
    return g_cam.state ? g_cam.state->currentView : 0;
}

int CAMERA_getUserView()
{
    return g_cam.state ? g_cam.state->userView : 0;
}

int CAMERA_getHeading()
{
    return g_publishedHeading.load();
}

void CAMERA_getView(Fixed position[3], int *heading, int *pitch, int *fieldOfView, int *roll)
{
    CameraState *s = CAMERA_getState();
    for (int i = 0; i < 3; i++)
        position[i] = CAMERA_position(s)[i];
    *heading = CAMERA_headingOf(s);
    *pitch = CAMERA_pitchOf(s);
    *fieldOfView = (int)s->words[CAMWORD_FOV];
    if (roll)
        *roll = (int)s->words[CAMWORD_ROLL];
}

// Changes only the inputs; updateFreeCamera turns them into a position and pitch at the next
// update.
void CAMERA_adjustFreeView(int headingStep, int distanceStep, int elevationStep, int fovStep)
{
    CameraState *s = g_cam.state;
    if (!s || s->currentView != CAMVIEW_FREE)
        return;
    CAMERA_setAngles(s, CAMERA_headingOf(s) + headingStep, CAMERA_pitchOf(s));
    s->freeDistance = MATH_clamp(s->freeDistance + distanceStep, 400, 880);
    // In units of 65536 to a turn, the range is about 9 to 53 degrees.
    s->freeElevation = MATH_clamp(s->freeElevation + elevationStep, 1600, 9600);
    s->words[CAMWORD_FOV] = (uint32_t)MATH_clamp((int32_t)s->words[CAMWORD_FOV] + fovStep, 2200, 6400);
}

int CAMERA_getFlightLength()
{
    // flightMove means something only when there are usable moves, and moveWord would read the
    // table unchecked.
    return g_cam.state && g_cam.flightCount > 0 ? moveWord(g_cam.state->flightMove, FM_LENGTH) : 0;
}

// Corrects for the wrap at zero when the angles lie in the quarters on either side of it: 0xF000
// and 0x1000 give -0x2000, not 0xE000.
int CAMERA_angleDelta(int a, int b)
{
    if (a > 0xC000 && b < 0x4000)
        return a - b - 0x10000;
    if (a < 0x4000 && b > 0xC000)
        return a - b + 0x10000;
    return a - b;
}

int CAMERA_angleOf(double s, double c)
{
    // The integer arctangent takes whole numbers, so scaling by 1000 keeps three decimals of each
    // part.
    return MATH_atan2fine((int32_t)std::lround(s * 1000.0), (int32_t)std::lround(c * 1000.0)) & 0xFFFF;
}

void CAMERA_aim(const Fixed position[3], const Fixed target[3], int average)
{
    CameraState *s = CAMERA_getState();
    const double dx = ((double)position[0] - target[0]) / 65536.0;
    const double dy = ((double)position[1] - target[1]) / 65536.0;
    const double dz = ((double)position[2] - target[2]) / 65536.0;
    const double yaw = std::atan2(dx, dz) / TWO_PI;
    const double elevation = std::atan2(dy, std::sqrt(dx * dx + dz * dz)) / TWO_PI;
    // The differences run from target to camera, so half a turn makes the heading face the target.
    // A camera straight out along +x gets 0x4000.
    int heading = (int)std::lround(32768.0 - yaw * 65535.0) & 0xFFFF;
    // Looking down wraps below zero: 45 degrees down gives 57344, which is -8192 in 16 bits.
    int pitch = (int)std::lround(65536.0 - elevation * 65535.0) & 0xFFFF;
    // With a snap requested the old angles belong to another picture, so they are not blended in.
    if (average && !(g_cam.channel.request & CUTREQ_SNAP1)) {
        auto mean = [](int older, int newer) {
            int sum = older + newer;
            // Without the extra turn, 0xF000 and 0x1000 would average to 0x8000, the opposite
            // direction; with it they give 0.
            if ((older > 0xC000 && newer < 0x4000) || (older < 0x4000 && newer > 0xC000))
                sum += 0x10000;
            return (sum / 2) & 0xFFFF;
        };
        heading = mean(CAMERA_headingOf(s), heading);
        pitch = mean(CAMERA_pitchOf(s), pitch);
    }
    CAMERA_setAngles(s, heading, pitch);
}

// ---- the update ----

namespace {

void updateView(int step);

} // namespace

void CAMERA_update(int step)
{
    updateView(step);
    // Published after every update, so the copy follows view changes too; without a state it takes
    // the idle state's heading.
    g_publishedHeading.store(CAMERA_headingOf(CAMERA_getState()));
}

namespace {

void updateView(int step)
{
    CameraState *s = g_cam.state;
    if (!s)
        return;
    Fixed dt;
    // The order decides: -1 means no time, then a caller-timed view uses the argument, then a
    // replay its own clock, and otherwise the match ticks count.
    if (step == -1)
        dt = 0;
    else if (s->flags & CAMFLAG_CALLER_TIMED)
        dt = step;
    else if (s->flags & CAMFLAG_REPLAY)
        dt = REPLAY_getClockRate();
    else
        dt = AI_getTicksThisFrame() << 16;
    // In a replay a zero step becomes two ticks, even for -1, so time-driven views keep moving
    // while the replay stands still.
    if ((s->flags & CAMFLAG_REPLAY) && dt == 0)
        dt = 2 << 16;
    s->step = dt;
    const int view = s->currentView;
    // With active controllers these views are left to them entirely, and the switch below is not
    // reached.
    if (g_cam.active && view <= CAMVIEW_PENALTY) {
        CAMERA_updateController();
        return;
    }
    // These views request a cut on every update, not just on the first.
    if (view >= CAMVIEW_CUTSCENE)
        CAMERA_requestCut();
    switch (view) {
    case 1:
        if (!g_cam.active)
            updateSideCamera(s);
        break;
    case CAMVIEW_CUTSCENE:
        CAMERA_updateCutScene();
        break;
    case CAMVIEW_PANORAMA:
        updatePanorama(s);
        break;
    case CAMVIEW_ORBIT:
        updateOrbit(s);
        break;
    case CAMVIEW_SHAKE:
        updateShake(s);
        break;
    case CAMVIEW_RESTART:
        updateRestartCamera(s);
        break;
    case CAMVIEW_FLIGHT:
        // Tests the argument, not dt: 0 freezes the flight, while -1 from changeView still places
        // it.
        if (step != 0)
            updateFlight(s);
        break;
    case CAMVIEW_FREE:
        updateFreeCamera(s);
        break;
    default:
        break;
    }
}

} // namespace
