// Set-piece taking: making a player the restart's taker, the throw-in
// cursor, a human's restart aim (heading, elevation, curl, the walk to the
// run-up point), the launch the aim and a power give, and the taker's
// buttons: the kick or throw, and the passes to the set-piece receivers.
#include "match/player/setpiece.h"

#include <algorithm>
#include <cstdlib>

#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpupass.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"
#include "shell/event.h"

// The one aim shared by the whole restart. SETPIECE_assignTaker fills it, SETPIECE_humanAim steers
// it, SETPIECE_launchRestart turns it into a flight, and both the kick and SETPIECE_clearTaker
// drop its held press. The taker field says whose aim is being steered: while it is AI_NONE, the
// next humanAim call claims the aim without moving it.
RestartAim SETPIECE_restartAim = {AI_NONE, 0, 0, 28, 0, 0, nullptr, -1};

// Row order matters: SETPIECE_getTakerRecord indexes this table with literal numbers and
// SETPIECE_faceTaker tests for kinds 4 and 5, so a row's first value must stay equal to its index.
const RestartKind SETPIECE_restartKinds[SETPIECE_RESTART_KINDS] = {
    {0, +1, +1, 0, -255, -511, 0, "TT_THROW_IN_POSX"},
    {1, -1, -1, 0, 256, 0, 512, "TT_THROW_IN_NEGX"},
    {2, +1, +1, 0, 0, -255, 256, "TT_GK_DROPKICK_NEAR"},
    {3, +1, +1, 0, 512, 256, 768, "TT_GK_DROPKICK_FAR"},
    {4, +1, +1, 0, 0, 0, 1024, "TT_FREE_KICK_NEAR"},
    {5, +1, +1, 0, 512, 0, 1024, "TT_FREE_KICK_FAR"},
    {6, +1, +1, 0, -298, -511, -255, "TT_CORNER_KICK_POSX_POSZ"},
    {7, -1, -1, 0, 299, 256, 512, "TT_CORNER_KICK_NEGX_POSZ"},
    {8, -1, -1, 0, 213, 0, 256, "TT_CORNER_KICK_POSX_NEGZ"},
    {9, +1, +1, 0, -212, -255, 0, "TT_CORNER_KICK_NEGX_NEGZ"},
};

// Indexed by quadrantOf. Heading 0 points along +z and 256 along +x, so row 0 (x and z both
// negative) covers the quarter turn into the pitch, 6..250, stopping a few units short of the goal
// line and the touchline.
const int16_t SETPIECE_cornerRanges[4][2] = {{6, 250}, {262, 506}, {-249, -5}, {-505, -261}};

namespace {

constexpr int32_t THROW_CURSOR_INSIDE = 240;  // the cursor starts this far inside the touchline
constexpr int32_t THROW_CURSOR_EDGE = 48;     // and stays this far inside it
constexpr int32_t CURSOR_EDGE = 32;
// Longer than the 1920 that prepareThrow allows, so a cursor at the far end marks a direction the
// ball is thrown in but not the spot it reaches.
constexpr int32_t THROW_CURSOR_ALONG = 2160;  // at most this far along the line from the ball
constexpr int INDICATOR_RESTART_CURSOR = 11;
constexpr int32_t START_ELEVATION = 28, GOAL_KICK_ELEVATION = 43;
constexpr int32_t ELEVATION_LOW = 9, GOAL_KICK_ELEVATION_LOW = 26, ELEVATION_HIGH = 57;
constexpr Fixed START_POWER = 13107, GOAL_KICK_POWER = 32768; // 0.2, 0.5
constexpr int32_t CURL = 171;
constexpr int32_t FULL_POWER_ELEVATION = 34;
// Used as a modulus, so the error is 0..13 heading units before its sign is drawn.
constexpr uint32_t FULL_POWER_ERROR = 14;
constexpr int32_t PASS_FLIGHT_MAX = 1600;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int sideOf(int p) { return AI_teams[teamOf(p)].side & 1; }
int actorOf(int p) { return AI_players[p].actor; }
// Tests both ends of the range, so that a controller which passes can be used directly as a
// CONTROL slot index.
bool hasController(int p) { return AI_players[p].controller >= 0 && AI_players[p].controller < CONTROL_SLOTS; }
// An actor without a position counts as standing at the pitch origin; callers that test x <= 0 or
// z <= 0 then take the negative side.
WorldPos positionOf(int p)
{
    const WorldPos *at = ACTOR_getPosition(actorOf(p));
    return at ? *at : WorldPos{0, 0, 0};
}
// Brings a heading back into one signed turn, e.g. 724 becomes -300. Sums and differences of
// headings need it before they are compared or clamped.
int wrap(int h) { return ACTOR_normHeading(h); }
void face(int p, int h) { ACTOR_setDesiredHeading(actorOf(p), wrap(h)); }
int ps() { return AI_state.playState; }
int sgn(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

WorldPos cursorPoint()
{
    return WorldPos{AI_state.restartCursor[0], AI_state.restartCursor[1], AI_state.restartCursor[2]};
}
void setCursor(const WorldPos &c)
{
    AI_state.restartCursor[0] = c.x;
    AI_state.restartCursor[1] = c.y;
    AI_state.restartCursor[2] = c.z;
}

// The corner quadrant of a point: (z > 0) + 2 (x > 0).
int quadrantOf(const WorldPos &at) { return (at.z > 0 ? 1 : 0) + 2 * (at.x > 0 ? 1 : 0); }

// The stick as the restart aim reads it: the up-down and left-right
// components, 4 at full deflection (16.16).
void aimStick(int slot, Fixed *u, Fixed *s)
{
    *u = *s = 0;
    int angle = 0;
    // A stick without an angle leaves both components at 0, which the aim reads as no change.
    if (!CONTROL_getStickAngle(slot, &angle))
        return;
    const Fixed m4 = 4 * CONTROL_getStickMagnitude(slot);
    Fixed sine, cosine;
    MATH_sincos(angle & (HEADING_TURN - 1), &sine, &cosine);
    *u = MATH_fixmul(m4, sine);
    *s = MATH_fixmul(m4, cosine);
}

bool newPress(int slot, int button) { return CONTROL_isNewPress(slot, CONTROL_buttonField(button)) != 0; }

// The aim less half the curl, measured from the middle of the corner's
// range so that the ranges next to the turn's seam compare unwrapped.
int cornerLine(const RestartAim &a, int low, int high)
{
    // Example: in the range 262..506 the middle is 384. Aim 500 with curl -171 gives 585, plainly
    // above 506, whereas the wrapped value -439 would look as if it lay below 262.
    const int mid = (low + high) / 2;
    return mid + wrap(a.aimHeading - a.curl / 2 - mid);
}

// A corner's aim kept inside the quadrant's range; the curl gives way when
// the aim less half of it would leave the range.
void cornerCurlRange(RestartAim &a)
{
    // The range is -1 for restarts other than corners, and then neither the aim nor the curl is
    // touched.
    if (a.cornerRange < 0 || a.cornerRange > 3)
        return;
    const int low = SETPIECE_cornerRanges[a.cornerRange][0], high = SETPIECE_cornerRanges[a.cornerRange][1];
    const int mid = (low + high) / 2;
    // The clamp works on the distance from the middle, so the aim leaves by the end it crossed
    // even when its heading has wrapped to the other sign.
    a.aimHeading = std::clamp(mid + wrap(a.aimHeading - mid), low, high);
    const int d = cornerLine(a, low, high);
    // Solves aim - curl / 2 = limit for the curl. In the range 6..250, aim 50 with curl 171 has
    // its line at -35; the curl drops to 2 * (50 - 6) = 88 and the line lands on 6. An aim on the
    // limit itself loses its curl entirely.
    if (d < low)
        a.curl = wrap(2 * (a.aimHeading - low));
    else if (d > high)
        a.curl = wrap(2 * (a.aimHeading - high));
}

// After a curl change: the aim moves so that the aim less half the curl
// stays inside the range.
void cornerAimRange(RestartAim &a)
{
    if (a.cornerRange < 0 || a.cornerRange > 3)
        return;
    const int low = SETPIECE_cornerRanges[a.cornerRange][0], high = SETPIECE_cornerRanges[a.cornerRange][1];
    const int d = cornerLine(a, low, high);
    // Solves the same equation for the aim and keeps the curl: aim 20 with curl 171 has its line
    // at -65, so the aim moves to 6 + 85 = 91.
    if (d < low)
        a.aimHeading = wrap(low + a.curl / 2);
    else if (d > high)
        a.aimHeading = wrap(high + a.curl / 2);
}

// The run-up point of a kicked restart: its heading and distance from the
// restart spot.
void runUp(int p, const RestartAim &a, int action)
{
    const WorldPos &spot = BALL_state.restartSpot;
    int h;
    int32_t d;
    if (action == ACTION_GOALKICK_TAKER) {
        // Adding 512, half a turn, puts the point behind the ball; the 114 then moves it to one
        // side, chosen by the sign of the curl. The curl does not otherwise shift the goal kick's
        // point, unlike the free kick's and the corner's.
        h = a.aimHeading + 512 + (a.curl > 0 ? -114 : 114);
        d = 176;
    } else if (action == ACTION_FREEKICK_TAKER) {
        h = a.aimHeading - a.curl / 2 + 512 + (a.curl > 0 ? -71 : 71);
        d = 144;
    } else {
        // The side of a corner's run-up depends on the corner and not on the curl. At x > 0, z > 0
        // with aim -505 and no curl, the heading is -505 + 512 + 71 = 78, which the limit below
        // raises to 156.
        const bool same = sgn(spot.x) != 0 && sgn(spot.x) == sgn(spot.z);
        h = wrap(a.aimHeading - a.curl / 2 + 512 + (same ? 71 : -71));
        // Kept off the pitch's edge.
        if (spot.x > 0 && spot.z > 0)
            h = std::max(h, 156);
        else if (spot.x > 0)
            h = std::min(h, 356);
        else if (spot.z > 0)
            h = std::min(h, -155);
        else
            h = std::max(h, -355);
        d = 160;
    }
    WorldPos to;
    GEOM_pointAt(&spot, d, wrap(h), &to);
    to.y = 0;
    PLAYER_runTo(p, &to);
    // Faces the ball from where he stands now, so the heading has to be worked out again on later
    // calls while he walks.
    face(p, PLAYER_headingToBall(p));
}

// A throw prepared for the taker: the ball thrown the distance (160..1920)
// along the heading, over a peak of 96 + distance / 8. The taker's action
// takes it (its taken step posts the throw and starts the kicking action).
void prepareThrow(int p, int32_t distance, int heading)
{
    // The clamped length serves the vector, the target point and the peak alike, so the three
    // agree: 800 gives a peak of 196, and anything beyond 1920 is thrown 1920 with a peak of 336.
    const int32_t len = std::clamp<int32_t>(distance, 160, 1920);
    GeomVector v;
    GEOM_makePolar(len, heading, &v);
    WorldPos to;
    GEOM_pointAt(&BALL_state.pos, len, heading, &to);
    to.y = 0;
    KICK_prepare(p, &v, KICK_LAUNCH_TO_HEIGHT, 1, &to, 96 + len / 8, 0, 0, KICK_CLASS_THROW, KICK_FAMILY_FIXED_B);
}

} // namespace

// ---- the taker ----

void SETPIECE_resetAim() { SETPIECE_restartAim = RestartAim{AI_NONE, 0, 0, START_ELEVATION, 0, 0, nullptr, -1}; }

// Heading, curl, elevation and power keep their old values here; SETPIECE_assignTaker sets them
// afresh for the next taker.
void SETPIECE_clearTaker()
{
    AI_state.restartFocus = AI_NONE;
    AI_state.restartTakerMode = 0;
    AI_state.restartCursorActive = 0;
    AI_state.restartCursorSlot = AI_NONE;
    SETPIECE_restartAim.taker = AI_NONE;
    SETPIECE_restartAim.heldPress = nullptr;
}

// A player without a controller leaves the focus as it was.
void SETPIECE_noteHumanFocus(int player)
{
    if (validPlayer(player) && hasController(player))
        AI_state.restartFocus = player;
}

void SETPIECE_assignTaker(int taker, int heading, int post)
{
    // A call made after the play state has moved on from the pending restart must not hand out the
    // ball or change the aim.
    if (!validPlayer(taker) || ps() != AI_state.pendingRestart)
        return;
    AIPlayer &p = AI_players[taker];
    p.frames = 0;
    BALL_givePossession(taker, 0);
    AI_state.setPieceKicker = taker;
    // The second attempt runs only if the first left the taker without a controller. Both must
    // come before the tests below, which decide between a human's and a computer's restart from
    // the taker's controller.
    TEAM_stealHumanControl(taker, AI_NONE, 1);
    if (p.controller < 0)
        TEAM_stealHumanControl(taker, AI_NONE, 0);
    SETPIECE_noteHumanFocus(taker);
    const PitchGeometry &g = PITCH_geometry;
    if (hasController(taker) && ps() == PLAYSTATE_THROW_IN) {
        const WorldPos &out = BALL_state.outPoint;
        // Starts level with the point where the ball went out and 240 inside the same touchline;
        // the sign of x picks the line.
        setCursor(WorldPos{out.x < 0 ? THROW_CURSOR_INSIDE - g.halfWidth : g.halfWidth - THROW_CURSOR_INSIDE, 0, out.z});
        // Mode 2 makes SETPIECE_humanKick throw at the cursor; mode 1 makes it launch from the aim
        // and the power meter.
        AI_state.restartTakerMode = 2;
        AI_state.plannedReceiver = AI_NONE;
        AI_state.restartCursorSlot = p.controller;
        AI_state.restartCursorActive = 1;
        if (post)
            EVENT_post(EVENT_TAKER_AIMING, (int32_t)taker);
    } else {
        AI_state.restartTakerMode = 1;
        const WorldPos c = cursorPoint();
        // The stored cursor serves as the target here, so it must already hold the wanted spot
        // when a kicked restart or a computer's throw is assigned.
        AI_state.plannedReceiver = TEAM_findNearestFree(&c, teamOf(taker), p.positionKey, 0);
        AI_state.restartCursorActive = 0;
        AI_state.restartCursorSlot = AI_NONE;
        if (post)
            EVENT_post(EVENT_TAKER_ASSIGNED, (int32_t)taker);
    }
    RestartAim &a = SETPIECE_restartAim;
    // Left empty on purpose for SETPIECE_humanAim: its first call for the taker claims the aim,
    // and the stick starts to steer on the call after.
    a.taker = AI_NONE;
    a.aimHeading = wrap(heading);
    a.curl = 0;
    a.elevation = START_ELEVATION;
    // The hold a charged restart needs grows with the taker's score: a score of 12 asks for 60.
    // SETPIECE_restartPowerCharged compares it with the held press.
    a.holdLimit = 5 * ATTRIB_getTakerScore(taker);
    a.heldPress = nullptr;
    a.power = START_POWER;
    if (ps() == PLAYSTATE_GOAL_KICK) {
        a.power = GOAL_KICK_POWER;
        a.elevation = GOAL_KICK_ELEVATION;
    }
    // Taken from where the taker stands and not from the ball, so he must already be on the
    // corner's side of both axes.
    a.cornerRange = ps() == PLAYSTATE_CORNER_KICK ? quadrantOf(positionOf(taker)) : -1;
    // For a controlled taker this replaces the heading passed in with the record's own, or with
    // the direction of the goal at a free kick. Only a computer's taker keeps the caller's
    // heading.
    if (hasController(taker))
        SETPIECE_faceTaker(taker);
}

void SETPIECE_giveToHuman(int player)
{
    if (!validPlayer(player) || !hasController(player))
        return;
    AI_state.restartTakerMode = 2;
    // Control moves off the planned receiver before that field is cleared, and the cursor takes
    // its slot only afterwards, so that it follows the controller the taker ends up with.
    if (validPlayer(AI_state.plannedReceiver))
        TEAM_moveHumanControl(AI_state.plannedReceiver, player);
    AI_state.plannedReceiver = AI_NONE;
    AI_state.restartCursorActive = 1;
    AI_state.restartCursorSlot = AI_players[player].controller;
    EVENT_post(EVENT_TAKER_AIMING, (int32_t)player);
}

const RestartKind *SETPIECE_getTakerRecord(int player)
{
    // An invalid player gets row 4, so callers receive a usable record and not null.
    if (!validPlayer(player))
        return &SETPIECE_restartKinds[4];
    const WorldPos at = positionOf(player);
    const int side = sideOf(player);
    int kind;
    switch (AI_players[player].action) {
    case ACTION_THROWIN_TAKER: kind = at.x <= 0 ? 1 : 0; break;
    case ACTION_CORNER_TAKER:
        if (at.x <= 0)
            kind = at.z <= 0 ? 9 : 7;
        else
            kind = at.z <= 0 ? 8 : 6;
        break;
    case ACTION_GOALKICK_TAKER:
    // Side 1 defends the z >= 0 half, so its records are the ones that play toward -z.
    case ACTION_KEEPER_HOLD: kind = side == 1 ? 3 : 2; break;
    default: kind = side == 1 ? 5 : 4; break;
    }
    return &SETPIECE_restartKinds[kind];
}

void SETPIECE_faceTaker(int player)
{
    if (!validPlayer(player))
        return;
    const RestartKind *k = SETPIECE_getTakerRecord(player);
    int h = k->heading;
    // A free kick can be taken from anywhere, so its fixed heading is replaced by the one from the
    // taker to the goal he attacks.
    if (k->kind == 4 || k->kind == 5) {
        const WorldPos goal{0, 0, PITCH_geometry.goalLineZ[k->kind == 4 ? 1 : 0]};
        h = PLAYER_headingTo(player, &goal);
    }
    SETPIECE_restartAim.aimHeading = wrap(h);
    face(player, h);
}

// ---- the cursor ----

void SETPIECE_updateCursor()
{
    const int slot = AI_state.restartCursorSlot;
    if (!AI_state.restartCursorActive || slot < 0 || slot >= CONTROL_SLOTS)
        return;
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos before = cursorPoint();
    WorldPos c = before;
    int h = 0;
    if (CONTROL_getHeldAim(slot, &h)) {
        // Full deflection gives 2.0, which with the step of 8 per tick moves the cursor 16 units a
        // tick; a frame of 2 ticks moves it 32.
        const Fixed m2 = 2 * CONTROL_getStickMagnitude(slot);
        Fixed s, co;
        MATH_sincos(h, &s, &co);
        const int32_t step = 8 * AI_getTicksThisFrame();
        c.x += MATH_fixmul(step, MATH_fixmul(s, m2));
        c.z += MATH_fixmul(step, MATH_fixmul(co, m2));
    }
    c.y = 0;
    if (ps() == PLAYSTATE_THROW_IN) {
        c.x = std::clamp(c.x, -(g.halfWidth - THROW_CURSOR_EDGE), g.halfWidth - THROW_CURSOR_EDGE);
        c.z = std::clamp(c.z, -(g.halfLength - CURSOR_EDGE), g.halfLength - CURSOR_EDGE);
        // Applied after the pitch limits, so the reach along the line is measured from the ball
        // and has the last word.
        c.z = std::clamp(c.z, BALL_state.pos.z - THROW_CURSOR_ALONG, BALL_state.pos.z + THROW_CURSOR_ALONG);
    } else {
        c.x = std::clamp(c.x, -(g.halfWidth - CURSOR_EDGE), g.halfWidth - CURSOR_EDGE);
        c.z = std::clamp(c.z, -(g.halfLength - CURSOR_EDGE), g.halfLength - CURSOR_EDGE);
        // The penalty area is closed to the cursor only in the half the ball lies in; the other
        // area stays open.
        if (ps() == PLAYSTATE_GOAL_KICK && (c.z > 0) == (BALL_state.pos.z > 0)) {
            auto inArea = [&](const WorldPos &p) {
                return std::abs(p.x) < g.boxHalfWidth && std::abs(p.z) > g.halfLength - g.boxDepth;
            };
            // Undoing z first and x only if still needed lets the cursor slide along the area's
            // edge. Coming in from the front, z goes back and the sideways part stays; coming in
            // from the side, undoing z does not help and x goes back too.
            if (inArea(c))
                c.z = before.z;
            if (inArea(c))
                c.x = before.x;
        }
    }
    setCursor(c);
    AI_postIndicator(AI_INDICATOR_NO_PLAYER, INDICATOR_RESTART_CURSOR, 1, c.x, c.z);
}

// ---- a human's aim ----

void SETPIECE_humanAim(int player)
{
    if (!validPlayer(player))
        return;
    AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    // Runs before the controller test, so the meter is lifted from zero for a computer's taker as
    // well.
    if (CONTROL_getPowerMeter(team) <= 0)
        CONTROL_setPowerValue(team, 1);
    if (!hasController(player) || (p.action == ACTION_KEEPER_HOLD && KEEPER_isReleased(player)))
        return;
    RestartAim &a = SETPIECE_restartAim;
    const int slot = p.controller;
    Fixed u, s;
    aimStick(slot, &u, &s);
    const int32_t ticks = AI_getTicksThisFrame();
    const WorldPos at = positionOf(player);
    int facing = a.aimHeading;
    if (a.taker == player) {
        const bool goalKick = ps() == PLAYSTATE_GOAL_KICK;
        // Full deflection changes the elevation by 4 per tick. The goal kick has a higher floor,
        // 26 against 9.
        a.elevation = std::clamp(a.elevation + MATH_fixmul(u, ticks), goalKick ? GOAL_KICK_ELEVATION_LOW : ELEVATION_LOW,
                                 ELEVATION_HIGH);
        const int32_t turn = MATH_fixmul(s, ticks);
        switch (p.action) {
        case ACTION_THROWIN_TAKER:
            // Headings 0 and 512 run along the touchline, and the limits keep the throw 43 units
            // off it at both ends. The turn's sign is mirrored between the two lines so that the
            // same stick direction swings the throw toward the same end of the pitch.
            if (at.x <= 0)
                a.aimHeading = std::clamp(a.aimHeading - turn, 43, 469);
            else
                a.aimHeading = std::clamp(a.aimHeading + turn, -469, -43);
            facing = a.aimHeading;
            break;
        case ACTION_KEEPER_HOLD:
            // The stick does not turn a keeper who holds the ball; only his elevation follows it.
            a.aimHeading = wrap(a.aimHeading);
            facing = a.aimHeading;
            break;
        case ACTION_CORNER_TAKER:
        case ACTION_FREEKICK_TAKER:
        case ACTION_GOALKICK_TAKER: {
            if (s != 0) {
                a.aimHeading = wrap(a.aimHeading - turn);
                if (p.action == ACTION_CORNER_TAKER) {
                    // Turning favours the aim and trims the curl, while the check after the curl
                    // buttons favours the curl and moves the aim. Both leave the aim less half the
                    // curl inside the range.
                    cornerCurlRange(a);
                } else if (p.action == ACTION_GOALKICK_TAKER) {
                    if (at.z < 0)
                        a.aimHeading = std::clamp(a.aimHeading, -171, 171);
                    else if (a.aimHeading >= 1 && a.aimHeading <= 340)
                        a.aimHeading = 341;
                    else if (a.aimHeading <= -1 && a.aimHeading >= -340)
                        a.aimHeading = -341;
                } else {
                    const WorldPos goal{0, 0, sideOf(player) == 1 ? -PITCH_geometry.halfLength
                                                                  : PITCH_geometry.halfLength};
                    const int t = PLAYER_headingTo(player, &goal);
                    // Clamps the difference from the goal's heading, which works across the seam:
                    // with the goal at 500, an aim of -290 is 234 away, is cut to 228 and becomes
                    // -296.
                    a.aimHeading = wrap(t + std::clamp(wrap(a.aimHeading - t), -228, 228));
                }
            }
            // From the opposite curl the first press only straightens the kick and a second one
            // bends it the other way. A press in the direction already held restores the full 171
            // after a corner has trimmed it.
            if (newPress(slot, 7))
                a.curl = a.curl <= 0 ? -CURL : 0;
            if (newPress(slot, 6))
                a.curl = a.curl < 0 ? 0 : CURL;
            if (p.action == ACTION_CORNER_TAKER)
                cornerAimRange(a);
            // Comes after the buttons, so the run-up point matches this frame's aim and curl. He
            // faces the ball and not the aim, because the point lies to one side of the kicking
            // line.
            runUp(player, a, p.action);
            facing = PLAYER_headingToBall(player);
            break;
        }
        default: break;
        }
    }
    a.taker = player;
    face(player, facing);
}

// ---- the launch ----

void SETPIECE_launchRestart(int32_t power, WorldPos *landing, int32_t *peak, int32_t *spin, FixVec3 *velocity)
{
    const RestartAim &a = SETPIECE_restartAim;
    // Scales a full curl of 171 to a spin of 8192, keeping the sign; a curl trimmed to 88 gives
    // 4215.
    const int32_t sp = (int32_t)((int64_t)a.curl * 8192 / CURL);
    if (spin)
        *spin = sp;
    int heading = a.aimHeading, e = a.elevation;
    const int state = ps();
    // A free kick at exactly full power loses the chosen elevation and strays by up to 13 units
    // either way. Every such call draws new random numbers, so a forecast from SETPIECE_aimedKick
    // and a later launch can differ in heading.
    if (state == PLAYSTATE_FREE_KICK && power == FIXED_ONE) {
        int err = (int)(RNG_next() % FULL_POWER_ERROR);
        if (RNG_next() & 1)
            err = -err;
        heading = wrap(heading + err);
        e = FULL_POWER_ELEVATION;
    }
    // Integer division makes this a small step: elevation 28 gives 1 and 57 gives 3. It lowers the
    // top speed of throws and corners as they are aimed higher.
    const int32_t lift = 5 * e / 85;
    const Fixed p2 = MATH_fixmul(power, power);
    Fixed speed;
    switch (state) {
    case PLAYSTATE_THROW_IN: speed = std::max(MATH_fixmul(power, (25 - lift) * FIXED_ONE), 15 * FIXED_ONE); break;
    // Goal kicks and free kicks grow with the square of the power, so most of the gain comes late:
    // half power gives a goal kick 36.25, full power 55.
    case PLAYSTATE_GOAL_KICK: speed = std::max(MATH_fixmul(25 * FIXED_ONE, p2) + 30 * FIXED_ONE, 30 * FIXED_ONE); break;
    case PLAYSTATE_FREE_KICK: speed = std::max(MATH_fixmul(40 * FIXED_ONE, p2) + 10 * FIXED_ONE, 10 * FIXED_ONE); break;
    default: speed = std::max(MATH_fixmul(power, (48 - lift) * FIXED_ONE), 10 * FIXED_ONE); break;
    }
    // The elevation as a 10-bit heading: 0x8000 is a flat throw.
    Fixed sine, cosine;
    MATH_sincos(e & (HEADING_TURN - 1), &sine, &cosine);
    Fixed v = MATH_fixmul(speed, sine);
    const Fixed h = MATH_fixmul(speed, cosine);
    // Keeps the upward speed at half a unit or more, whatever the elevation and power.
    if (v <= FIXED_ONE / 2)
        v = FIXED_ONE / 2;
    WorldPos land{};
    int32_t top = 0;
    // The predictor writes to locals first because the landing point and peak are optional for the
    // caller. The landing point is used below as an offset from the ball, not as a place on the
    // pitch.
    BALL_predictLaunch(heading, h, v, sp, &land, &top, velocity);
    if (landing)
        *landing = land;
    if (peak)
        *peak = top;
}

// The taker is only checked for validity: the result comes from the shared aim, so that must have
// been set for him beforehand. On 0 the outputs are left untouched.
int SETPIECE_aimedKick(int taker, int32_t power, GeomVector *out, int32_t *ticks)
{
    if (!validPlayer(taker) || !out || !ticks)
        return 0;
    WorldPos land{};
    int32_t peak = 0;
    SETPIECE_launchRestart(power, &land, &peak, nullptr, nullptr);
    out->dx = land.x;
    out->dz = land.z;
    out->dist = GEOM_approxLength(land.x, land.z);
    out->heading = MATH_atan2(land.x, land.z);
    // The launchers of the takers take the height of the flight's peak
    // (0 along the ground).
    *ticks = peak;
    return 1;
}

int SETPIECE_restartPowerCharged(int team)
{
    const RestartAim &a = SETPIECE_restartAim;
    // Applies only to the aimed kick of mode 1; the cursor's throw has no charge, and without a
    // held press there is nothing to compare.
    if (!a.heldPress || !validPlayer(a.taker) || teamOf(a.taker) != (team & 1) || AI_state.restartTakerMode != 1)
        return 0;
    return *a.heldPress >= a.holdLimit ? 1 : 0;
}

// ---- the taker's buttons ----

void SETPIECE_humanKick(int player)
{
    // The taker must hold the ball while the input is still open, so a press that comes early or
    // after the restart has been taken is ignored.
    if (!validPlayer(player) || AI_state.restartTakerMode == 0 || BALL_state.holder != player ||
        !AI_state.restartInputOpen)
        return;
    if (AI_state.restartTakerMode == 1) {
        WorldPos land{};
        int32_t peak = 0, spin = 0;
        FixVec3 vel{};
        SETPIECE_launchRestart(CONTROL_getPowerMeter(teamOf(player)), &land, &peak, &spin, &vel);
        KickVector aim{GEOM_approxLength(land.x, land.z), land.x, land.z, MATH_atan2(land.x, land.z)};
        const WorldPos launch{vel.x, vel.y, vel.z};
        // A peak of 0 means the ball stays on the ground, which selects the other kick class and
        // style below.
        const bool lofted = peak != 0;
        KICK_perform(player, &aim, KICK_LAUNCH_VELOCITY, 1, &launch, 0, 0, spin ? spin : 1, lofted ? 3 : 2,
                     lofted ? 1 : 0, 0);
    } else {
        // The distance to the cursor passes through prepareThrow's limits, so a cursor nearer than
        // 160 or farther than 1920 fixes the direction but not the length.
        const WorldPos c = cursorPoint();
        GeomVector v{};
        GEOM_vectorApprox(&BALL_state.pos, &c, &v);
        prepareThrow(player, v.dist, MATH_atan2(v.dx, v.dz));
    }
    SETPIECE_restartAim.heldPress = nullptr;
    // Closes the input, so one opening yields one kick, throw or pass.
    AI_state.restartInputOpen = 0;
}

void SETPIECE_humanPass(int player, int n)
{
    if (!validPlayer(player) || n < 0 || n > 2 || !AI_state.restartInputOpen)
        return;
    AITeam &t = AI_teams[teamOf(player)];
    // Relies on the three receiver roles following one another in the slot order, which is why n
    // may only be 0..2.
    const int r = t.slots[ROLE_SET_PIECE_RECEIVER_1 + n];
    if (t.slots[ROLE_BALL_WINNER] != player || !validPlayer(r))
        return;
    WorldPos lead{};
    CPUAI_leadPoint(player, r, &lead);
    GeomVector v{};
    GEOM_vectorApprox(&BALL_state.pos, &lead, &v);
    // Caps the pass at two thirds of the pitch length; the extra 160 for a throw or a lofted pass
    // is added after the cap.
    const int32_t d = std::min(v.dist, 2 * PITCH_geometry.lengthThird);
    const int c = MATH_atan2(v.dx, v.dz);
    if (ps() == PLAYSTATE_THROW_IN) {
        // Throws aim 160 beyond the lead point, and prepareThrow then limits the total to 1920.
        prepareThrow(player, d + 160, c);
    } else {
        KickVector aim;
        GEOM_makePolar(d, c, &aim);
        int32_t ticks = 0;
        const int rating = CPUAI_ratePassTarget(player, r, &lead, &aim, &ticks);
        if (ticks != 0)
            ticks = std::clamp<int32_t>(ticks, 0, PASS_FLIGHT_MAX);
        else if (rating <= 60 && d > 320)
            ticks = std::clamp<int32_t>(d / 8 + 120, 0, PASS_FLIGHT_MAX);
        int mode = 2, style = 0;
        // Tested after the clamp, so a value cut down to 0 keeps the unlifted mode and the plain
        // distance.
        if (ticks != 0) {
            GEOM_makePolar(d + 160, c, &aim);
            mode = 1;
            style = 1;
        }
        KICK_requestTo(&AI_players[player].kickState, &aim, nullptr, ticks, -1, 1, mode, style);
    }
    // Recorded for throws and kicks alike, so the team knows its receiver whichever way the ball
    // is sent.
    t.slots[ROLE_PASS_RECEIVER] = r;
    AI_state.restartInputOpen = 0;
}

void SETPIECE_humanPass0(int player) { SETPIECE_humanPass(player, 0); }
void SETPIECE_humanPass1(int player) { SETPIECE_humanPass(player, 1); }
void SETPIECE_humanPass2(int player) { SETPIECE_humanPass(player, 2); }
