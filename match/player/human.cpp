// The passing and shooting buttons of a human's player: the tap kick that
// hands a kick type to the kick dispatcher, the power kicks built from the
// power meter (manual and assisted passes, lobs, lead passes, drives and
// chips), the aim assistance of shots and crosses, the one-two, called runs
// and the first-time kicks of a high ball.
#include "match/player/human.h"
#include "match/player/humanpriv.h"

#include <cmath>
#include <cstdlib>

#include "cmn/config.h"
#include "cmn/vec.h"
#include "commentary/breakaway.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/ballmath.h"
#include "match/curve.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/player/keeper.h"
#include "match/player/keeperhold.h"
#include "match/player/kick.h"
#include "match/player/kickdisp.h"
#include "match/player/kickreq.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/switch.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"
#include "shell/event.h"
#include "shell/options.h"

namespace {

constexpr Fixed ONE = FIXED_ONE;
constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;

using namespace humanpriv;
int facingOf(int p) { return ACTOR_getFacing(AI_players[p].actor); }
int fold(int h) { return KICK_foldHeading(h); }
int sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A curve at x clamped to 0..1.
float curve01(const char *name, float x)
{
    // Written as a negated test so that a NaN also becomes 0.
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    return CURVE_value(name, x);
}
float fraction(Fixed v) { return (float)v / 65536.0f; }

// Fields 0 and 1 of the slot's pad read as signs or flags.
bool signField(int slot, int field) { return CONTROL_isSignField(slot, field) != 0; }

// The aim of the passing and shooting buttons: a pad whose stick field
// reads as a sign aims by the held aim or the stick (else the facing),
// any other pad by its smoothed aim.
int buttonAim(int p)
{
    const int slot = slotOf(p);
    if (!hasController(p))
        return facingOf(p);
    if (signField(slot, CONTROL_FIELD_STICK_X)) {
        int h;
        return CONTROL_getHeldAim(slot, &h) ? h : facingOf(p);
    }
    return CONTROL_getSmoothedAim(slot);
}

// The kick assistance of this press: option 0 manual, 1 assisted, 2
// assisted unless both stick fields read as signs.
bool assisted(int p)
{
    switch (OPTIONS_getKickAssist(OPTIONS_getCurrent())) {
    case 1: return true;
    case 2: {
        const int slot = slotOf(p);
        return !(hasController(p) && signField(slot, 0) && signField(slot, 1));
    }
    default: return false;
    }
}

bool buttonHeld(int p, int button)
{
    return hasController(p) && CONTROL_getButton(slotOf(p), CONTROL_buttonField(button)) != 0;
}

// Spin from the two shoulder buttons when "L2R2" is 1: button 6 curls one
// way, button 7 the other, both cancel.
int32_t shoulderSpin(int p, int32_t base, int32_t left)
{
    // Button 7 adds to whatever is there while button 6 replaces it. From base 0 both give -9000 +
    // 9000 = 0.
    int32_t spin = base;
    if (CONFIG_getint("L2R2") == 1 && hasController(p)) {
        if (buttonHeld(p, 6))
            spin = left;
        if (buttonHeld(p, 7))
            spin += 9000;
    }
    return spin;
}

// h kept within 63 of a.
int limitTo(int h, int a)
{
    // The difference is folded before it is clamped, so the limit (about 22 degrees) holds across
    // the wrap: a 500 and h -500 are only 24 apart, and h is kept.
    int d = fold(h - a);
    if (d > 63)
        d = 63;
    if (d < -63)
        d = -63;
    return fold(a + d);
}

int headingBetween(const WorldPos &a, const WorldPos &b) { return MATH_atan2(b.x - a.x, b.z - a.z); }

// The team-mate of P nearest the point (P himself left out), -1 none.
int mateNearest(int p, const WorldPos &point, int32_t *distance)
{
    // Goes through the team's slots, passing over empty ones and players without a database id. On
    // equal distances the earlier slot wins. With nobody found the distance is written as 0, so
    // callers must test the returned player.
    int best = AI_NONE;
    int32_t bestD = 0;
    const AITeam &t = AI_teams[teamOf(p)];
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        const int m = t.slots[k];
        if (!validPlayer(m) || m == p || AI_players[m].dbId == 0)
            continue;
        const WorldPos at = positionOf(m);
        const int32_t d = GEOM_approxLength(point.x - at.x, point.z - at.z);
        if (best == AI_NONE || d < bestD) {
            best = m;
            bestD = d;
        }
    }
    if (distance)
        *distance = bestD;
    return best;
}

// The two points where the circle (P, r) crosses R's cell of the
// all-players diagram; 2 when there are two.
int cellCrossings(int p, int r, int32_t radius, WorldPos *c1, WorldPos *c2)
{
    const int cell = AI_players[r].allCellIndex;
    // A cell of 255 counts as no cell, like a negative one.
    if (cell < 0 || cell == 255)
        return 0;
    const WorldPos at = positionOf(p);
    return AIMAP_getCellCircleCrossings(&AIMAP_diagram[AIMAP_ALL], cell, &at, radius, c1, c2);
}

// Strict on both sides: a player exactly on the halfway line is not in the opponents' half.
bool inOpponentsHalf(int p) { return sideOf(p) == 0 ? positionOf(p).z > 0 : positionOf(p).z < 0; }
// The halfway line itself belongs to side 1 here, so at z 0 a side 0 player is in neither his own
// half nor the opponents'.
bool inOwnHalfByZ(int p) { return sideOf(p) == (positionOf(p).z >= 0 ? 1 : 0); }

void startKick(int p) { PLAYER_setAction(p, ACTION_KICK, 0, 0, 0, 0); }

// The one-two after a pass: the passer runs on to the return point along
// the aim; the receiver of the pass is the wall player.
void planOneTwo(int p, int aim)
{
    // The receiver comes from the team's slot, and both callers tap the pass before they get here.
    // Without a receiver, or with the passer himself in the slot, no one-two is planned.
    const int r = AI_teams[teamOf(p)].slots[ROLE_PASS_RECEIVER];
    if (!validPlayer(r) || r == p)
        return;
    const WorldPos P = positionOf(p), R = positionOf(r);
    const int64_t dx = R.x - P.x, dz = R.z - P.z;
    const int64_t sq = dx * dx + dz * dz;
    // Twice the passing distance, out and back, at 15 units a tick. A receiver 450 away gives 900
    // / 15 = 60 ticks; one 150 away gives 20, raised to 30.
    const int32_t D = 2 * (int32_t)MATH_isqrt64((uint64_t)sq);
    int32_t t = D / 15;
    if (t < 30)
        t = 30;
    // How far he can sprint in that time plus 40 ticks. The speed loses its fraction first: 6.5 a
    // tick over 100 ticks counts as 600.
    const int32_t run = (ATTRIB_getSprintSpeed(p) >> 16) * (t + 40);
    if (!AI_players[p].isOutfield || !AI_players[r].isOutfield)
        return;
    // The sine routine takes turns, not radians: heading 256 is 0.25. Sine goes to x and cosine to
    // z, since heading 0 points along positive z.
    const float turns = (float)aim / 1024.0f;
    float s, c;
    MATH_sincosf(&turns, &s, &c);
    WALLPASS_setReturnX(P.x + (int32_t)((float)run * s));
    WALLPASS_setReturnZ(P.z + (int32_t)((float)run * c));
    // Takes no arguments and works on the stored point, so it must follow both setters.
    WALLPASS_fixReturnPoint();
    WALLPASS_setRunner(p);
    WALLPASS_setWallPlayer(r);
    WALLPASS_setPlanWord(0);
    WALLPASS_setLofted(buttonHeld(p, 6) ? 1 : 0);
    WALLPASS_setStage(0); // the run has not started
    int32_t words[2] = {p, r};
    EVENT_post(EVENT_ONETWO, words, sizeof words);
}

int stickOrFacing(int p)
{
    int h;
    if (hasController(p) && CONTROL_getStickDir(slotOf(p), &h))
        return h;
    return facingOf(p);
}

int heldOrFacing(int p)
{
    int h;
    if (hasController(p) && CONTROL_getHeldAim(slotOf(p), &h))
        return h;
    return facingOf(p);
}

// The aim relative to a window seen from P (edge directions a and b in
// radians): a wide aim is pulled in toward it, more with more assistance.
int assistAim(int aim, float a, float b, float w)
{
    auto wrap = [](float r) {
        while (r > PI)
            r -= TWO_PI;
        while (r < -PI)
            r += TWO_PI;
        return r;
    };
    // Half the short way round from a to b, so a window lying across the half-turn seam still gets
    // its true middle.
    const float m = a + wrap(b - a) / 2.0f;
    const float u = std::fabs(wrap(a - b)) / 2.0f;
    // On the line through the window (a half-opening of 0) nothing can be
    // bent toward it.
    if (!(u > 0.0f))
        return aim;
    // The aim's offset from the middle, counted in half-openings: -1 and 1 are the window's edges.
    float t = wrap((float)aim * TWO_PI / 1024.0f - m) / u;
    const float mag = std::fabs(t);
    if (!(mag > 1.0f))
        return aim; // inside the window: as aimed
    // An aim up to w beyond the edge is brought onto it; past that the excess grows only by its
    // logarithm. With w 1, an offset of 1.8 becomes 1 and one of 3 becomes 1 + ln 2, about 1.69.
    // The logarithm's argument is at least 1 here, so the result never falls inside the window.
    const float out = mag < w + 1.0f ? 1.0f : 1.0f + (float)std::log((double)(mag - w));
    t = t < 0.0f ? -out : out;
    const float r = wrap(m + u * t);
    return (int)(r * 1024.0f / TWO_PI);
}

// The arctangent comes back in turns and is scaled to radians for assistAim.
float radiansOf(int32_t x, int32_t z) { return MATH_atan2f((float)x, (float)z) * TWO_PI; }

// The left value is -8999 because these kicks pass a base of 1: with both buttons held, -8999 +
// 9000 gives that same 1 again.
int32_t launchSpin(int p, int32_t base) { return shoulderSpin(p, base, -8999); }

} // namespace

// ---- the tap kick ----

int HUMAN_tapKick(int player, int type)
{
    // Needs open play and the player's open-play flag. His own ball is kicked at once; for a loose
    // ball more than 160 away he is sent to receive it with the kick type as parameter. In the
    // remaining cases nothing starts and 0 comes back.
    if (!validPlayer(player) || AI_state.playState != PLAYSTATE_IN_PLAY ||
        !(AI_players[player].flags & PLAYERFLAG_OPEN_PLAY))
        return 0;
    if (BALL_state.holder == player) {
        BALL_givePossession(player, 0);
        // The ball's present height goes to the dispatcher along with the kick type.
        KICK_dispatch(player, type, BALL_state.pos.y);
        startKick(player);
        return 1;
    }
    if (BALL_state.holder == AI_NONE && PLAYER_distanceToBall(player) > 160) {
        PLAYER_setAction(player, ACTION_RECEIVE_PASS, 0, 0, 0, type);
        return 1;
    }
    return 0;
}

// ---- passes ----

int HUMAN_manualPass(int player, Fixed power, int heading, int lofted)
{
    // Only requests the kick; the callers in this file start the kick action themselves, apart
    // from the stored kick, which returns the result.
    if (!validPlayer(player) || !hasController(player))
        return 0;
    const float v = curve01("PASS_POWER", fraction(power));
    KickVector aim;
    // The curve's value scales 1920 units: 0.5 asks for a pass of 960.
    GEOM_makePolar((int32_t)(v * 1920.0f), heading, &aim);
    const WorldPos offset{aim.dx, 0, aim.dz};
    const int32_t spin = shoulderSpin(player, 0, -9000);
    return KICK_perform(player, &aim, KICK_LAUNCH_LOFTED, 0, &offset, 0, 0, spin, lofted ? 6 : 2, lofted ? 4 : 0, 0);
}

// Finds the team-mate nearest to where the unassisted pass would end, leads him, then bends the
// aim toward him by 63 at most. Returns 0 before anything is kicked when there is no pad or no
// team-mate, which lets HUMAN_pass fall back to the tap kick.
int HUMAN_assistedPass(int player, int aim)
{
    if (!validPlayer(player) || !hasController(player))
        return 0;
    const Fixed power = CONTROL_getPowerMeter(teamOf(player));
    const int32_t dist = (int32_t)(curve01("PASS_POWER", fraction(power)) * 1920.0f);
    const WorldPos P = positionOf(player);
    WorldPos Q{0, 0, 0};
    GEOM_pointAt(&P, dist, aim, &Q);
    // Receives the team-mate's distance from Q, not the length of the pass; the tick estimate
    // below is made from it. Above 480 that is about a twentieth: 1000 gives about 50 ticks.
    int32_t r = 0;
    const int R = mateNearest(player, Q, &r);
    if (R == AI_NONE)
        return 0;
    // 2. Where he will be when the ball gets there.
    int32_t t = r > 480 ? MATH_fixmul(r, 3276) : BALL_rollTicks(r * ONE, 9 * ONE) >> 16;
    if (t < 0)
        t = 0;
    const Fixed speed = ACTOR_getSpeed(AI_players[R].actor);
    // Leads him by his present speed over the estimate plus 20 ticks: 6 units a tick and 40 ticks
    // give 360.
    const int32_t L = (int32_t)(((int64_t)speed * (t + 20)) >> 16);
    const WorldPos at = positionOf(R);
    WorldPos lead{0, 0, 0};
    GEOM_pointAt(&at, L, ACTOR_getHeading(AI_players[R].actor), &lead);
    int h = headingBetween(P, lead);
    // 3. The middle of the arc of the pass circle that lies in his cell.
    WorldPos c1, c2;
    if (cellCrossings(player, R, dist, &c1, &c2) == 2) {
        // Each crossing is held near the aim before the middle is taken, so a far end of the arc
        // cannot drag the heading away.
        const int h1 = limitTo(headingBetween(P, c1), aim), h2 = limitTo(headingBetween(P, c2), aim);
        // Only a team-mate slower than 4 units a tick gets the middle of the arc; a faster one
        // keeps the heading to his lead point.
        if (speed < 4 * ONE)
            h = fold(h1 + fold(h2 - h1) / 2);
    }
    // 4.
    HUMAN_manualPass(player, power, limitTo(h, aim), 0);
    startKick(player);
    return 1;
}

// Power is null for a plain tap. A powered press goes to the assisted or the manual pass; a tap,
// or an assisted pass without a team-mate, ends as a tap kick with a one-two planned behind it.
void HUMAN_pass(int player, const int32_t *power)
{
    if (!validPlayer(player))
        return;
    const bool assist = assisted(player);
    if (BALL_state.holder == AI_NONE)
        return;
    const int aim = buttonAim(player);
    // Checked again although a loose ball has already returned: here the ball may belong to
    // someone else.
    if (BALL_state.holder != player)
        return;
    if (power && assist && HUMAN_assistedPass(player, aim))
        return;
    if (power && !assist) {
        HUMAN_manualPass(player, CONTROL_getPowerMeter(teamOf(player)), aim, 0);
        startKick(player);
        return;
    }
    HUMAN_tapKick(player, KICKTYPE_PASS);
    planOneTwo(player, stickOrFacing(player));
}

void HUMAN_oneTwo(int player)
{
    if (!validPlayer(player))
        return;
    HUMAN_tapKick(player, KICKTYPE_PASS);
    planOneTwo(player, heldOrFacing(player));
}

// ---- lobs ----

int HUMAN_lobKick(int player, Fixed power, Fixed ratio, int aim)
{
    if (!validPlayer(player))
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos P = positionOf(player);
    int heading = aim;
    // 1. Cross assistance from the corner of the box.
    if (std::abs(P.x) > g.boxHalfWidth && std::abs(P.z) > g.halfLength - g.boxDepth && inOpponentsHalf(player) &&
        OPTIONS_getLobAssist(OPTIONS_getCurrent()) == 1)
        heading = HUMAN_assistCrossAim(player, aim, 6, 0);
    // 2.
    const int elevation = (int)curve01("LOB_ELEVATION", fraction(ratio));
    // The curve gives units a tick, converted to 16.16 and capped at 0x370000, which is 55.
    Fixed speed = (Fixed)(curve01("LOB_POWER", fraction(power)) * 65536.0f);
    if (speed > 0x370000)
        speed = 0x370000;
    // Power scales the elevation as well, so the same ratio gives different angles at different
    // power.
    const float k = curve01("LOB_POW_ELEV_INTERACT", fraction(power));
    const int e = (int)((float)elevation * k);
    // 3.
    KickVector v;
    // The direction vector is 320 long at no power and 1920 at full; half power gives 1120.
    GEOM_makePolar(MATH_fixmul(power, 1600) + 320, heading, &v);
    // 4.
    const int32_t spin = launchSpin(player, 1);
    // 5.
    KickRequest *r = KICK_beginRequest(player, KICK_LAUNCH_VELOCITY);
    int launchHeading = heading;
    // The base spin of 1 stays under this threshold, so only a shoulder-button curl changes the
    // launch. The heading is turned against the expected curl, while the request's direction keeps
    // the aimed one.
    if (std::abs(spin) > 32)
        launchHeading = fold(heading - BALL_curlForLift(MATH_fixmul(MATH_sin(e), speed), 0, spin));
    KICK_requestSetVelocity(r, speed, launchHeading, e);
    KICK_setDirection(r, &v);
    KICK_setSpin(r, spin);
    KICK_setContact(r, 1);
    return KICK_commitRequest(r);
}

int HUMAN_assistedLob(int player, Fixed power, Fixed ratio, int aim)
{
    (void)ratio;
    if (!validPlayer(player) || !hasController(player))
        return 0;
    const float v = curve01("PASS_POWER", fraction(power));
    // The double minus adds: the reach is 240 + 2400 * v, so a curve value of 0.5 gives 1440.
    const int32_t r = 240 - (int32_t)(v * -2400.0f);
    const WorldPos P = positionOf(player);
    WorldPos Q{0, 0, 0};
    GEOM_pointAt(&P, r, aim, &Q);
    const int R = mateNearest(player, Q, nullptr);
    WorldPos c1, c2;
    // Without a team-mate or two crossings, Q stays the plain point along the aim.
    if (R != AI_NONE && cellCrossings(player, R, r, &c1, &c2) == 2) {
        const int32_t goalZ = PITCH_geometry.goalLineZ[sideOf(player) ^ 1];
        // Of the two crossings the one nearer the attacked goal line is taken, which favours the
        // forward ball.
        Q = std::abs(c1.z - goalZ) < std::abs(c2.z - goalZ) ? c1 : c2;
    }
    // The lob is aimed at a point 128 high, not at the ground, and the angle below is measured to
    // that raised point.
    Q.y = 128;
    KickVector a;
    GEOM_vectorAngle(&BALL_state.pos, &Q, &a);
    KickRequest *req = KICK_beginRequest(player, KICK_LAUNCH_BOUNCE_LOB);
    KICK_setStyle(req, 1);
    KICK_setContact(req, 1);
    KICK_setTarget(req, &Q);
    KICK_setTicks(req, 120);
    KICK_setDirection(req, &a);
    if (KICK_commitRequest(req))
        startKick(player);
    return 1;
}

// The lower half of the meter slides the target from the passer to the aimed team-mate, the upper
// half pushes it ahead of him along his run. Returns 0 when there is nobody to lead or the request
// is refused, and HUMAN_lob then carries on with its other kicks.
int HUMAN_leadPass(int player, Fixed power, int kind)
{
    if (!validPlayer(player))
        return 0;
    const int32_t spin = launchSpin(player, 1);
    const int T = AI_state.frameTargetPlayer;
    // Without an aimed team-mate there is nobody to lead: the lob goes on.
    if (!validPlayer(T) || T == player)
        return 0;
    const WorldPos P = positionOf(player), at = positionOf(T);
    WorldPos point = at;
    if (power <= ONE / 2) {
        // Doubled so that half power reaches the team-mate exactly; a quarter puts the point
        // midway between the two.
        const Fixed c2 = 2 * power;
        point.x = P.x + MATH_fixmul(c2, at.x - P.x);
        point.z = P.z + MATH_fixmul(c2, at.z - P.z);
    } else {
        const Fixed vx = ACTOR_getVelocityX(AI_players[T].actor), vz = ACTOR_getVelocityZ(AI_players[T].actor);
        // A receiver standing still is given the ball where he stands.
        if (vx != 0 || vz != 0) {
            // Up to 720 units ahead at full power; three quarters gives 360.
            const int32_t ahead = MATH_fixmul(2 * (power - ONE / 2), 720);
            GEOM_pointAt(&at, ahead, MATH_atan2(vx, vz), &point);
        }
    }
    point.y = 0;
    // Clamped before the ticks are estimated, so the time belongs to the point really used.
    PITCH_clampToField(&point);
    // The ball is timed 20 ticks before he can be there: an estimate of 50 gives 30, and one of 20
    // or less gives 10.
    int32_t ticks = AIMAP_estimateReachTicks(T, &point) - 20;
    if (ticks <= 0)
        ticks = 10;
    KickVector v;
    GEOM_vectorAngle(&P, &point, &v);
    KickRequest *r = KICK_beginRequest(player, kind);
    KICK_setStyle(r, 0);
    KICK_setTarget(r, &point);
    KICK_setTicks(r, ticks);
    KICK_setDirection(r, &v);
    KICK_setSpin(r, spin);
    if (!KICK_commitRequest(r))
        return 0;
    // Receiver slot, kick action and run are set only after the request was accepted, so a refusal
    // leaves the team as it was.
    AI_teams[teamOf(player)].slots[ROLE_PASS_RECEIVER] = T;
    startKick(player);
    CPUAI_startRun(T, &point, 0, 1);
    return 1;
}

void HUMAN_lob(int player, const int32_t *power)
{
    if (!validPlayer(player))
        return;
    const bool assist = assisted(player);
    const int model = CONFIG_getint("PASS_MODEL");
    const int team = teamOf(player);
    // A failed lead pass does not end the press; it falls through to the meter-based lob below.
    if (model == 4 && BALL_state.holder == player && power &&
        HUMAN_leadPass(player, CONTROL_getPowerMeter(team), KICK_LAUNCH_BOUNCE_LOB))
        return;
    if (model <= 0) {
        // 58982 is 0.9 in 16.16.
        AI_players[player].lobFactor = 58982;
        const WorldPos P = positionOf(player);
        // The wider the player stands, the farther from goal a lob turns into a cross: 600 out
        // from the centre moves the line back by 300.
        const bool cross = std::abs(P.z) > PITCH_geometry.boxLineZ - std::abs(P.x) / 2 && inOpponentsHalf(player) &&
                           !validPlayer(AI_teams[team].slots[ROLE_HUMAN_PLAYER]);
        HUMAN_tapKick(player, cross ? KICKTYPE_CROSS : KICKTYPE_LOB);
        return;
    }
    if (BALL_state.holder != player)
        return;
    const int aim = buttonAim(player);
    const Fixed meter = CONTROL_getPowerMeter(team);
    if (assist)
        HUMAN_assistedLob(player, meter, AI_teams[team].kickRatio, aim);
    else if (HUMAN_lobKick(player, meter, AI_teams[team].kickRatio, aim))
        startKick(player);
}

// ---- through balls, runs and tricks ----

void HUMAN_callRun(int player)
{
    // Sends a team-mate on a run, and repeated presses change where he goes: first the middle of
    // the goal line, then the corner on his side, then the opposite corner, then the middle again.
    // The stage is kept on the runner and counts only while he is still on a line run.
    if (!validPlayer(player))
        return;
    // 1. A breakaway being cued: the press asks for its view instead.
    BreakawayState *b = AIAUD_getBreakawayState();
    if (AIAUD_isBreakawayCue() && b && !b->button) {
        AIAUD_setBreakawayButton(1);
        return;
    }
    // 2.
    int R = AI_state.frameTargetPlayer;
    // Without a team-mate aimed at this frame, one is looked for along the held aim.
    if (!validPlayer(R)) {
        const WorldPos P = positionOf(player);
        R = PLAYER_findTargetInDirection(&P, player, heldOrFacing(player), teamOf(player), 0, 0);
    }
    if (!validPlayer(R) || !AI_players[R].isOutfield)
        return;
    // 3.
    const PitchGeometry &g = PITCH_geometry;
    // The sign of the attacked goal line's z, which points every run target at the right end.
    const int gs = sign(g.goalLineZ[sideOf(player) ^ 1]);
    const WorldPos at = positionOf(R);
    AIPlayer &r = AI_players[R];
    WorldPos point{0, 0, gs * g.halfLength};
    int stage = 1;
    // Button 7 overrides the sequence: the runner is called to the caller's own position and the
    // stage goes back to 1.
    if (buttonHeld(player, 7)) {
        const WorldPos P = positionOf(player);
        point = WorldPos{P.x, 0, P.z};
    } else if (r.action == ACTION_LINE_RUN && r.runCallStage == 1) {
        point = WorldPos{sign(at.x) * g.halfWidth, 0, gs * g.halfLength};
        stage = 2;
    } else if (r.action == ACTION_LINE_RUN && r.runCallStage == 2) {
        point = WorldPos{-sign(at.x) * g.halfWidth, 0, gs * g.halfLength};
        stage = 3;
    }
    // 4.
    AI_cancelIndicator(R, CPUAI_RUN_INDICATOR);
    // Posted after the old indicator is cancelled, so a new call replaces the marker of the last
    // one.
    AI_postIndicator(R, CPUAI_RUN_INDICATOR, CPUAI_RUN_INDICATOR_FRAMES, at.x, at.z, point.x, point.z);
    ACTOR_moveTo(r.actor, &point);
    r.runActive = 1;
    r.runPoint[0] = point.x;
    r.runPoint[1] = point.y;
    r.runPoint[2] = point.z;
    r.runWait = 1;
    r.runKind = 1;
    r.runCallStage = stage;
    PLAYER_setAction(R, ACTION_LINE_RUN, 0, 1, 0, 0);
    int32_t word = R;
    EVENT_post(EVENT_PASS_BUTTON, &word, 4);
}

void HUMAN_throughBall(int player)
{
    if (!validPlayer(player))
        return;
    // With a nonzero pass model this button never plays a through ball; it calls a run.
    if (CONFIG_getint("PASS_MODEL") != 0) {
        HUMAN_callRun(player);
        return;
    }
    const AIPlayer &p = AI_players[player];
    const WorldPos P = positionOf(player);
    // A goalkeeper in his own area picks up a low ball instead of passing it, provided his team is
    // not in controlled possession, the pick-up is not barred and the ball is not at someone's
    // feet.
    if (!p.isOutfield && PITCH_inTeamPenaltyArea(sideOf(player), &P) && !AI_teams[teamOf(player)].controlledPossession &&
        !TEAM_isKeeperPickUpBarred(player) && BALL_state.pos.y < 16 && !(BALL_state.flags & BALLFLAG_AT_FEET)) {
        PLAYER_setAction(player, ACTION_KEEPER_PICKUP, 0, 0, 0, 0);
        return;
    }
    HUMAN_tapKick(player, KICKTYPE_THROUGH_BALL);
}

void HUMAN_trick(int player)
{
    // Needs both shoulder buttons held together.
    if (validPlayer(player) && buttonHeld(player, 6) && buttonHeld(player, 7))
        PLAYER_setAction(player, ACTION_STOP_BALL, 1, 0, 0, 0);
}

// ---- shots ----

int HUMAN_assistShotAim(int player, int aim, int grade, float factor, int overpowered)
{
    if (!validPlayer(player))
        return aim;
    const PitchGeometry &g = PITCH_geometry;
    // Assistance grows with the grade passed in, and the overpowered setting ignores the factor.
    // Divided by 6 below, it becomes the width w by which assistAim widens its window.
    const float e = overpowered ? (float)grade * CONFIG_getfloat("SHOT_ASSISTANCE_OVERPOWERED")
                                : CONFIG_getfloat("SHOT_ASSISTANCE") * (float)grade * factor;
    const float w = e / 6.0f;
    const WorldPos P = positionOf(player);
    int32_t f;
    // In a shootout the team's side does not tell which goal is used, so the goal at the end where
    // the kicker stands is taken: with a half length of 1400, z -1000 gives -400.
    if (AI_state.playState == PLAYSTATE_SHOOTOUT_KICK)
        f = (g.halfLength - std::abs(P.z)) * sign(P.z);
    else
        f = (sideOf(player) == 1 ? -g.halfLength : g.halfLength) - P.z;
    const int32_t G = g.goalHalfWidth;
    // The window ends 24 inside each post: a goal half width of 100 leaves 76 either way. Aims
    // inside it are left alone.
    return assistAim(aim, radiansOf(G - P.x - 24, f), radiansOf(-G - P.x + 24, f), w);
}

int HUMAN_assistCrossAim(int player, int aim, int grade, int overpowered)
{
    if (!validPlayer(player))
        return aim;
    const float e =
        (float)grade * CONFIG_getfloat(overpowered ? "CROSS_ASSISTANCE_OVERPOWERED" : "CROSS_ASSISTANCE");
    // The same division by 6 as for shots, but with a grade fixed by the caller; the lob passes 6,
    // so w equals the configured value.
    const float w = e / 6.0f;
    const int32_t W = CONFIG_getint("CROSS_ASSISTANCE_WIDTH");
    const int32_t S = PITCH_geometry.penaltySpot[0].z;
    const WorldPos P = positionOf(player);
    // The window on the centre line about the attacked penalty spot, its
    // near end first.
    const bool side1 = sideOf(player) == 1;
    // The window reaches 48 * W either way along z, centred on S for side 1 and on -S for side 0.
    // A W of 5 gives 240 each way.
    const int32_t nearZ = side1 ? S - 48 * W : 48 * W - S;
    const int32_t farZ = side1 ? nearZ + 96 * W : nearZ - 96 * W;
    return assistAim(aim, radiansOf(-P.x, nearZ - P.z), radiansOf(-P.x, farZ - P.z), w);
}

// Low power gives a chip with its own elevation and speed curves, more gives a driven shot. Both
// then share the speed cap, the slowing of low shots, the curl correction and the request. The
// caller starts the kick action when this returns 1.
int HUMAN_shotKick(int player, Fixed power, Fixed ratio, int aim)
{
    if (!validPlayer(player))
        return 0;
    const AIPlayer &p = AI_players[player];
    // The curves see clamped values, while the raw power still decides whether the shot is
    // overpowered and how long the direction vector is.
    const float q = fraction(MATH_clamp(power, 0, ONE)), r = fraction(MATH_clamp(ratio, 0, ONE));
    const int g5 = p.attribs[5];
    const int overpowered = power >= ONE;
    int elevation, heading;
    float v;
    if (q <= CONFIG_getfloat("CHIP_POWER_THRESHOLD")) {
        elevation = (int)curve01("CHIP_SHOT_ELEVATION", r);
        heading = HUMAN_assistShotAim(player, aim, g5, 1.0f, overpowered);
        v = curve01("CHIP_SHOT_POWER", q);
    } else {
        // Rises with power from 3 toward 30: half power gives 16.
        elevation = (int)(27.0f * q + 3.0f);
        // A full meter makes the shot fly high, by one of six random elevations from 34 to 48.
        if (q >= 1.0f)
            elevation = (12468 + 1024 * (int)(RNG_next() % 6)) / 360;
        float f = 1.0f;
        const int option = OPTIONS_getKickAssist(OPTIONS_getCurrent());
        // Assistance is stronger for softer shots: half power gives a factor of 2.5, full power 1.
        if (option == 1 || (option == 2 && !(hasController(player) && signField(slotOf(player), 0))))
            f = 3.0f - 2.0f * q * q;
        heading = HUMAN_assistShotAim(player, aim, g5, f, overpowered);
        v = curve01("SHOT_POWER", q);
        // Weak shots are lifted halfway to 40, so 30 becomes 35. This comes before the attribute
        // curve, which can still bring the speed back under 40.
        if (v < 40.0f)
            v = (v + 40.0f) / 2.0f;
        v = v * CURVE_value("SHOT_ATTRIB_POWER", (float)g5);
    }
    // 3.
    Fixed speed = (Fixed)(v * 65536.0f);
    // The cap is 56.5 units a tick.
    if (speed > 0x388000)
        speed = 0x388000;
    // Shots flatter than 14, chips included, keep 85 percent of their speed. The comparison guards
    // against a product that does not come out lower.
    if (elevation < 14) {
        const Fixed lower = MATH_fixmul(speed, 55705);
        if (lower < speed)
            speed = lower;
    }
    // 4.
    KickVector vec;
    GEOM_makePolar(MATH_fixmul(power, 1600) + 320, heading, &vec);
    // 5.
    const int32_t spin = launchSpin(player, 1);
    // 6.
    KickRequest *req = KICK_beginRequest(player, KICK_LAUNCH_VELOCITY);
    int launchHeading = heading;
    if (std::abs(spin) > 32) {
        // Only the horizontal part of the speed covers ground, so the curl is worked out from
        // that.
        const Fixed h = MATH_fixmul(MATH_cos(elevation), speed);
        const Fixed c = MATH_cos(heading);
        const WorldPos P = positionOf(player);
        // Along the goal line the shot never reaches it: the pitch's length
        // stands in for the distance.
        int32_t D = PITCH_geometry.length;
        // The distance along the shot's heading to the goal line: 300 away in z with a cosine of
        // 0.5 is 600. The bound also keeps the division away from a cosine near 0.
        if (std::abs(c) >= ONE / 64)
            D = std::abs(MATH_fixdiv(PITCH_geometry.halfLength - std::abs(P.z), c));
        launchHeading = fold(heading - BALL_curlForDistance(D, h, spin));
    }
    KICK_requestSetVelocity(req, speed, launchHeading, elevation);
    KICK_setDirection(req, &vec);
    KICK_setSpin(req, spin);
    if (!KICK_commitRequest(req))
        return 0;
    int32_t lastKicker = BALL_state.lastKicker;
    EVENT_post(EVENT_KICK_AIM, &lastKicker, 4);
    return 1;
}

void HUMAN_shoot(int player, const int32_t *power)
{
    if (!validPlayer(player))
        return;
    const int team = teamOf(player);
    // In model 1 a press without power is a clearance and a powered one goes through the meter; in
    // any other model the press is a tap kick whatever the power.
    if (CONFIG_getint("SHOTMODEL") == 1) {
        if (!power) {
            HUMAN_tapKick(player, KICKTYPE_CLEARANCE);
            return;
        }
        const int aim = buttonAim(player);
        if (BALL_state.holder == player &&
            HUMAN_shotKick(player, CONTROL_getPowerMeter(team), AI_teams[team].kickRatio, aim))
            startKick(player);
        return;
    }
    // Just won far from goal: a shot would be hopeless.
    const int prev = BALL_state.prevHolder;
    if (validPlayer(prev) && teamOf(prev) != team &&
        std::abs(BALL_state.pos.z) < PITCH_geometry.boxLineZ - 320 && AI_state.possessionTicks < 30)
        return;
    // The half decides the tap: a clearance from his own half, a shot beyond it.
    HUMAN_tapKick(player, inOwnHalfByZ(player) ? KICKTYPE_CLEARANCE : KICKTYPE_SHOT);
}

// ---- first-time kicks ----

namespace {

// Shared by the volley, the header and the first-time shot: a spinless launch whose velocity is
// given outright. Returns whether the request was accepted and starts no action.
int firstTimeKick(int player, const KickVector &v, Fixed speed, int heading, int elevation, int contact, int style)
{
    KickRequest *r = KICK_beginRequest(player, KICK_LAUNCH_VELOCITY);
    KICK_requestSetVelocity(r, speed, heading, elevation);
    KICK_setDirection(r, &v);
    KICK_setSpin(r, 0);
    KICK_setContact(r, contact);
    KICK_setStyle(r, style);
    return KICK_commitRequest(r);
}

} // namespace

int HUMAN_firstTimeVolley(int player, Fixed power, int aim)
{
    if (!validPlayer(player))
        return 0;
    KickVector v;
    GEOM_makePolar(MATH_fixmul(power, 1600) + 320, aim, &v);
    // The launch speed is a fixed 20; the power changes only the length of the direction vector.
    // The header does the same.
    return firstTimeKick(player, v, 20 * ONE, aim, -14, 4, 6);
}

int HUMAN_firstTimeHeader(int player, Fixed power, Fixed, int aim)
{
    if (!validPlayer(player))
        return 0;
    KickVector v;
    GEOM_makePolar(MATH_fixmul(power, 1600) + 320, aim, &v);
    return firstTimeKick(player, v, 20 * ONE, aim, 85, 4, 6);
}

int HUMAN_firstTimeShot(int player, Fixed, Fixed, int aim, int strong)
{
    if (!validPlayer(player))
        return 0;
    const AIPlayer &p = AI_players[player];
    // A strong shot is aimed with attribute 1 less 3, never below 0, so a 5 counts as 2; a normal
    // one uses attribute 3 in full.
    const int b = strong ? (p.attribs[1] > 3 ? p.attribs[1] - 3 : 0) : p.attribs[3];
    const int heading = HUMAN_assistShotAim(player, aim, b, 1.0f, 0);
    KickVector v;
    GEOM_makePolar(800, heading, &v);
    // The draw still moves the random sequence on, so removing it would change every later result
    // taken from the same generator.
    RNG_next(); // drawn and not used
    // The speed follows attribute 5: a 9 gives 44, against a flat 28 for the normal shot.
    if (strong)
        return firstTimeKick(player, v, (p.attribs[5] + 35) * ONE, heading, 0, 5, 5);
    return firstTimeKick(player, v, 28 * ONE, heading, 0, 4, 6);
}

// ---- the team's stored one-touch kick ----

int PLAYER_playStoredKick(int player, int flag)
{
    if (!validPlayer(player))
        return 0;
    const AITeam &t = AI_teams[teamOf(player)];
    // The stored state picks the routine: -1 commits the deferred request, 6 shoots, 4 lobs, and
    // every other value plays a manual pass. The flag matters only to that pass, where it means
    // lofted. As in the routines called, no kick action is started.
    switch (t.oneTouchState) {
    case -1: return KICK_commitDeferred(teamOf(player));
    case 6: return HUMAN_shotKick(player, t.kickPower, t.kickRatio, t.kickDirection);
    case 4: return HUMAN_lobKick(player, t.kickPower, t.kickRatio, t.kickDirection);
    default: return HUMAN_manualPass(player, t.kickPower, t.kickDirection, flag);
    }
}

// ---- the goalkeeper holding the ball ----
// Each button only leaves its request; the holding action acts on it.

void HUMAN_keeperKick(int) { AI_state.restartRequest = KEEPER_CHOICE_THROW; }
void HUMAN_keeperThrow(int) { AI_state.restartRequest = KEEPER_CHOICE_DROP_KICK; }
void HUMAN_keeperDrop(int) { AI_state.restartRequest = KEEPER_CHOICE_DROP; }
