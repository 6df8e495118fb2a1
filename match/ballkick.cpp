/*
 * Turns a request for the ball, such as a target with a flight time, a speed or a peak height,
 * into a launch velocity and starts the flight with it. The solvers take two points and give back
 * a velocity plus flags telling whether a limit or a speed mismatch changed the result. The
 * launchers read and write the shared BALL_state: typically they place the ball, store its spin,
 * solve from its position, record the kicker and then call fly, which hands the stored spin to the
 * path predictor. The aiming functions at the end answer questions about a launch from the same
 * tables without starting one.
 */
#include "match/ballkick.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballcoll.h"
#include "match/ballflight.h"
#include "match/ballmath.h"
#include "match/balltab.h"
#include "match/player/control.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"

namespace {

constexpr Fixed ONE = FIXED_ONE;
constexpr int MAX_TICKS = BALLTAB_TICKS; // flight times 0..319 have a table entry
constexpr Fixed HALF = ONE / 2;
constexpr Fixed LOB_MAX_H = 50 * ONE;
constexpr Fixed LOB_MAX_V = 25 * ONE;
constexpr Fixed GROUND_OVER_CAP = 35 * ONE;
constexpr Fixed LOFTED_ARRIVAL_SPEED = 9 * ONE;
constexpr int32_t LOFTED_ROLL_LIMIT = 480;
constexpr Fixed LOFTED_CAP = 50 * ONE;
// Turns a distance into an index of the roll table, one tick for about 20 units, so 800 units ask
// for a roll of about 40 ticks.
constexpr Fixed LOFTED_INDEX_SCALE = 3276; // 0.05
constexpr Fixed DEFLECT_LIMIT = 60 * ONE;
constexpr Fixed SPIN_CURL_THRESHOLD = 9000;
constexpr Fixed BOUNCE_LOB_BASE_VY = 5 * ONE;
constexpr Fixed BOUNCE_LOB_VY_PER_UNIT = 327; // 0.005
constexpr int32_t BOUNCE_LOB_FROM = 320;
constexpr Fixed BOUNCE_LOB_START_DIFF = 500 * ONE;
constexpr Fixed BOUNCE_LOB_NO_DISTANCE_SPEED = 10 * ONE;
constexpr int FROM_TABLE_MIN_TICKS = 14;
constexpr int32_t FROM_TABLE_MIN_DIST = 480;
constexpr Fixed FROM_TABLE_MIN_SPEED = 10 * ONE;
constexpr int32_t SHOT_MIN_DISTANCE = 16;
constexpr Fixed PENALTY_SPEED = 25 * ONE;
constexpr Fixed SHOT_DEFAULT_SPEED = 30 * ONE;
constexpr Fixed SHOT_BASE_SPEED = 22 * ONE;
constexpr Fixed SHOT_MAX_SPEED = 42 * ONE;
// The power meter's curve: 0.7059 p below 0.85, else 2.6667 (p - 0.85) + 0.6.
constexpr Fixed METER_LOW_SLOPE = 46260;
constexpr Fixed METER_HIGH_SLOPE = 174762;
// Both branches of the curve meet here: 0.85 * 0.7059 = 0.6, which is METER_KNEE_VALUE, and a full
// meter gives 0.15 * 2.6667 + 0.6 = 1.0. Change the four constants together or the shot speed
// jumps at the knee.
constexpr Fixed METER_KNEE = 55705;
constexpr Fixed METER_KNEE_VALUE = 39321;
// Speed that a full meter adds to SHOT_BASE_SPEED, by shooting grade 0 to 6: 14.7 up to 21.0 in
// steps of 1.05.
const Fixed shotSpeeds[7] = {963379, 1032192, 1101005, 1169818, 1238630, 1307443, 1376256};
// The animations of a kicker who meets the ball on the volley.
constexpr int ANIM_VOLLEY_1 = 125;
constexpr int ANIM_VOLLEY_2 = 126;
constexpr int KIND_CHIP = 4;
constexpr int KIND_LOFTED = 2;
constexpr int KIND_LOFTED_2 = 14;

int defaultRecentPower(int player, Fixed *value)
{
    return CONTROL_getRecentPower(player, value);
}

int defaultKickerAnimation(int player)
{
    return ACTOR_getAnim(AI_players[player].actor);
}

void defaultPostIndicator(int player, int kind, int frames)
{
    AI_postIndicator(player, kind, frames, 0.0f, 0.0f);
}

const BallKickHooks defaultHooks = {defaultRecentPower, CONTROL_forgetKicker, defaultKickerAnimation,
                                    defaultPostIndicator};
// The set in use. BALL_setKickHooks fills each empty entry from the defaults, so the launchers
// call through it without null checks.
BallKickHooks hooks = defaultHooks;

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

Fixed toFixed(int32_t whole)
{
    // The shift is done unsigned so that negative coordinates keep their bit pattern without
    // shifting a negative number. Whole values outside -32768..32767 do not fit and wrap.
    return (Fixed)((uint32_t)whole << 16);
}

FixVec3 fixedPoint(const WorldPos &p)
{
    return FixVec3{toFixed(p.x), toFixed(p.y), toFixed(p.z)};
}



// Horizontal offset from `from` to `to`: the whole-unit distance times
// 65536 and the fine heading.
struct Aim {
    Fixed distance;
    int32_t fine;
};

// Fractions are dropped from both points before subtracting, so distance and heading depend on
// whole units only, and two points within the same unit give distance 0.
Aim aimOf(const FixVec3 *from, const FixVec3 *to)
{
    int32_t dx = (to->x >> 16) - (from->x >> 16);
    int32_t dz = (to->z >> 16) - (from->z >> 16);
    return Aim{toFixed(MATH_fixlength(dx, dz)), MATH_atan2fine(dx, dz)};
}

int32_t wrapFine(int32_t a)
{
    while (a < 0)
        a += FINE_TURN;
    while (a >= FINE_TURN)
        a -= FINE_TURN;
    return a;
}

// The curl-compensated velocity: heading minus the turn the spin gives
// over n ticks.
FixVec3 launchVelocity(int32_t fine, Fixed spin, int n, Fixed h, Fixed v)
{
    // n indexes the curl table directly, so callers must have checked it against 0..MAX_TICKS - 1.
    // The spin's turn is subtracted so that the curling ball comes round to the wanted heading by
    // tick n.
    int32_t heading = wrapFine(fine - MATH_fixmul(spin, BALL_tables.curl[n]));
    Fixed s, c;
    MATH_sincosfine(heading, &s, &c);
    return FixVec3{MATH_fixmul(h, s), v, MATH_fixmul(h, c)};
}

FixVec3 headingVelocity(Heading heading, Fixed h, Fixed v)
{
    Fixed s, c;
    MATH_sincos(heading, &s, &c);
    return FixVec3{MATH_fixmul(h, s), v, MATH_fixmul(h, c)};
}

// Only adds BALLKICK_LIMITED to the flags and leaves the others alone, so the caller must
// initialise them and can pass several values through in turn.
Fixed clampAbs(Fixed v, Fixed limit, int *flags)
{
    if (v > limit) {
        *flags |= BALLKICK_LIMITED;
        return limit;
    }
    if (v < -limit) {
        *flags |= BALLKICK_LIMITED;
        return -limit;
    }
    return v;
}

// Places the ball where it is, keeping the carry.
void placeHere()
{
    FixVec3 here = BALL_state.fixPos;
    BALL_placeFixed(&here, 1);
}

// Sets the bookkeeping of a touch. An invalid kicker leaves everything as it was, including the
// previous kick's touch and kind.
void recordKicker(int kicker, int kind, int touch)
{
    if (!validPlayer(kicker))
        return;
    BallState &b = BALL_state;
    // The restart taker stays on record only while he is the one touching the ball; a kick by
    // anybody else ends that role.
    if (AI_state.restartTaker != kicker)
        AI_state.restartTaker = AI_NONE;
    int team = AI_players[kicker].team & 1;
    b.teamLastKicker[team] = kicker;
    b.lastKicker = kicker;
    AITeam &other = AI_teams[team ^ 1];
    other.slots[ROLE_HUMAN_PLAYER] = AI_NONE;
    other.slots[ROLE_ONE_TOUCH_KICKER] = AI_NONE;
    AITeam &own = AI_teams[team];
    int oneTouch = own.slots[ROLE_ONE_TOUCH_KICKER];
    // The own one-touch slot survives when it names the kicker himself or the current pass
    // receiver; otherwise it is stale after this kick.
    if (oneTouch != kicker && oneTouch != own.slots[ROLE_PASS_RECEIVER])
        own.slots[ROLE_ONE_TOUCH_KICKER] = AI_NONE;
    b.kickTouch = touch;
    b.kickKind = kind;
}

// The common ending: flag, speed along the ground, and the flight.
void fly(const FixVec3 &v)
{
    BallState &b = BALL_state;
    b.flags &= ~BALLFLAG_AT_FEET;
    b.velocity = v;
    b.groundSpeed = GEOM_approxLength(v.x, v.z);
    // The spin comes from the ball, not from an argument, so a launcher must store it before
    // calling fly. The -1 asks for the default prediction length; a zero velocity leaves the ball
    // without a predicted path.
    BALL_startFlight(&b.path, v.x, v.y, v.z, b.spin, -1);
}

// A usable entry of a launch table, or null.
const BallTableEntry *tableEntry(int table, int index)
{
    if (table < 0 || table >= BALLTAB_LAUNCH_TABLES || index < 0 || index >= BALLTAB_ENTRIES)
        return nullptr;
    const BallTableEntry *e = &BALL_tables.launch[table][index];
    // A negative tick marks an entry for which the table holds no launch.
    return e->tick >= 0 ? e : nullptr;
}

// A launch from a table entry toward the target: the entry's vertical
// speed, the heading turned against the curl of spins of 9000 or more, and
// the horizontal speed scaled from the table's launch at 16.0.
// curlSide: 1 turns against a positive spin, -1 against a negative one.
FixVec3 tableLaunch(const BallTableEntry &e, int32_t dx, int32_t dz, int32_t dist, int curlSide, Fixed maxH)
{
    Heading heading = MATH_atan2(dx, dz);
    if (curlSide > 0)
        heading -= e.spunHeading;
    else if (curlSide < 0)
        heading += e.spunHeading;
    // The table's launch at 16.0 covers plainX units, and distance is taken as proportional to
    // speed: for 800 units and a plainX of 640 the speed is 16 * 800 / 640 = 20.0. An entry
    // without distance cannot be scaled and gets a fixed speed.
    Fixed h = e.plainX > 0 ? MATH_fixdiv(16 * dist, e.plainX) : BOUNCE_LOB_NO_DISTANCE_SPEED;
    if (h > maxH)
        h = maxH;
    return headingVelocity(heading & (HEADING_TURN - 1), h, e.launchVy);
}

// The table launches turn only for spins of 9000 or more in size.
int bigSpinSide(Fixed spin)
{
    return spin >= SPIN_CURL_THRESHOLD ? 1 : spin <= -SPIN_CURL_THRESHOLD ? -1 : 0;
}

Fixed roundTicks(Fixed t)
{
    // Rounds halves up. A time of -1.0 stays -1, so the callers' tests for negative ticks still
    // catch the "no solution" value after rounding.
    return (t + HALF) >> 16;
}

} // namespace

// Copies the set, so the caller's struct need not outlive the call. Null restores all defaults,
// and a partly filled set keeps the default for each null entry.
void BALL_setKickHooks(const BallKickHooks *h)
{
    hooks = h ? *h : defaultHooks;
    if (!hooks.recentPower)
        hooks.recentPower = defaultHooks.recentPower;
    if (!hooks.forgetKicker)
        hooks.forgetKicker = defaultHooks.forgetKicker;
    if (!hooks.kickerAnimation)
        hooks.kickerAnimation = defaultHooks.kickerAnimation;
    if (!hooks.postIndicator)
        hooks.postIndicator = defaultHooks.postIndicator;
}

// ---- solvers ----

int BALL_findFlightTicks(Fixed distance, Fixed speed)
{
    const uint16_t *t1 = BALL_tables.flightTime;
    // flightTime[n] is the launch speed needed per unit of distance to arrive after n ticks, so
    // the search looks for speed / distance. A distance of zero or less gives the largest ratio,
    // which exceeds every 16-bit entry and ends in 1 tick.
    Fixed ratio = distance > 0 ? MATH_fixdiv64(speed, distance) : INT32_MAX;
    if (ratio > t1[1])
        return 1;
    if (ratio < t1[MAX_TICKS - 1])
        return MAX_TICKS - 1;
    // The table falls with the flight time.
    int lo = 1, hi = MAX_TICKS - 1, best = 1;
    int64_t bestDiff = INT64_MAX;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int64_t diff = (int64_t)t1[mid] - ratio;
        int64_t mag = diff < 0 ? -diff : diff;
        // An exact match is rare, so the closest entry met on the way is kept. The true neighbours
        // of the ratio are both probed before the range closes, which makes this the nearest one.
        if (mag < bestDiff) {
            bestDiff = mag;
            best = mid;
        }
        if (diff == 0)
            break;
        if (diff > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return best;
}

// Fixes the flight time and derives both speeds from it: the horizontal one from the distance
// table, the vertical one from the climb between the two heights. A limited result still flies
// toward the target but no longer meets it at tick n.
int BALL_solveTimedLob(const FixVec3 *from, const FixVec3 *to, Fixed spin, int n, FixVec3 *velocity)
{
    if (n < 0 || n >= MAX_TICKS) {
        *velocity = FixVec3{0, 0, 0};
        return BALLKICK_LIMITED;
    }
    Aim a = aimOf(from, to);
    int flags = 0;
    Fixed h = (Fixed)(((int64_t)BALL_tables.flightTime[n] * a.distance) >> 16);
    Fixed v = BALL_climbSpeed(from->y, to->y, toFixed(n));
    if (h > LOB_MAX_H) {
        h = LOB_MAX_H;
        flags |= BALLKICK_LIMITED;
    }
    if (v > LOB_MAX_V) {
        v = LOB_MAX_V;
        flags |= BALLKICK_LIMITED;
    }
    *velocity = launchVelocity(a.fine, spin, n, h, v);
    return flags;
}

// Works back from the speed to a whole number of ticks, then recomputes the speed for exactly that
// time, so that the horizontal and vertical motion reach the target together.
int BALL_solveAtSpeed(const FixVec3 *from, const FixVec3 *to, Fixed spin, Fixed speed, Fixed maxV,
                      FixVec3 *velocity)
{
    Aim a = aimOf(from, to);
    int n = BALL_findFlightTicks(a.distance, speed);
    if (n < 0 || n >= MAX_TICKS) {
        *velocity = FixVec3{0, 0, 0};
        return BALLKICK_LIMITED;
    }
    int flags = 0;
    Fixed h = MATH_fixmul(BALL_tables.flightTime[n], a.distance);
    // Rounding to whole ticks moves the speed, most on short kicks where one tick is a large share
    // of the flight. A shift of more than 0.5 is reported; the velocity is still usable.
    if (std::abs(speed - h) > HALF)
        flags |= BALLKICK_OFF_SPEED;
    Fixed v = clampAbs(BALL_climbSpeed(from->y, to->y, toFixed(n)), maxV, &flags);
    *velocity = launchVelocity(a.fine, spin, n, h, v);
    return flags;
}

// The peak fixes the vertical speed, and that speed fixes when the ball passes the target's
// height: on the way up (lowerBranch) or on the way down. The horizontal speed then follows from
// that time. If the height is not reached, the velocity is zero and the result is
// BALLKICK_LIMITED.
int BALL_solveToHeight(const FixVec3 *from, const FixVec3 *to, Fixed spin, Fixed peak, int lowerBranch,
                       Fixed maxH, Fixed maxV, FixVec3 *velocity)
{
    // A peak below the start cannot be reached by a launch, so it becomes 4.0 above the start.
    if (peak < from->y)
        peak = from->y + 4 * ONE;
    Fixed rise = BALL_riseTicks(from->y, peak);
    if (rise < 0)
        lowerBranch = 0;
    Fixed v = BALL_apexSpeed(rise);
    Fixed earlier = -ONE, later = -ONE;
    int n = -1;
    if (BALL_heightTicks(from->y, to->y, v, &earlier, &later)) {
        Fixed chosen = lowerBranch ? earlier : later;
        Fixed other = lowerBranch ? later : earlier;
        // With a target below the start, the earlier passage lies before the launch and its time
        // is negative; the later one is used instead.
        if (chosen < 0 && other > 0)
            chosen = other;
        n = roundTicks(chosen);
    }
    if (n < 0 || n >= MAX_TICKS) {
        *velocity = FixVec3{0, 0, 0};
        return BALLKICK_LIMITED;
    }
    Aim a = aimOf(from, to);
    int flags = 0;
    Fixed h = (Fixed)(((int64_t)BALL_tables.flightTime[n] * a.distance) >> 16);
    // The launch speed is held to the length of the two limits.
    int64_t wanted = (int64_t)h * h + (int64_t)v * v;
    // Squares of 16.16 values need 64 bits, and allowed is shifted up by 16 more below. That fits
    // while the limits' squares sum to less than 32768, a combined speed of about 181.0.
    int64_t allowed = (int64_t)maxH * maxH + (int64_t)maxV * maxV;
    if (wanted > allowed && wanted > 0) {
        // sqrt(allowed / wanted) in 16.16.
        int64_t ratio = (allowed << 16) / wanted; // below 1.0
        // Scaling both parts by one factor keeps the launch angle. With limits 32.0 and 24.0
        // (length 40.0) a wanted 40.0 and 30.0 (length 50.0) gives a ratio of 0.64, a scale of 0.8
        // and a launch of 32.0 and 24.0.
        Fixed scale = (Fixed)MATH_isqrt64((uint64_t)ratio << 16);
        h = MATH_fixmul(h, scale);
        v = MATH_fixmul(v, scale);
        flags |= BALLKICK_LIMITED;
    }
    v = clampAbs(v, maxV, &flags);
    *velocity = launchVelocity(a.fine, spin, n, h, v);
    return flags;
}

int BALL_solveGround(const FixVec3 *from, const FixVec3 *to, Fixed n, Fixed cap, FixVec3 *velocity)
{
    Aim a = aimOf(from, to);
    int flags = 0;
    Fixed u = BALL_rollSpeed(a.distance, n);
    if (u > cap) {
        // A speed over the cap is replaced by the fixed 35.0, whatever cap the caller passed.
        u = GROUND_OVER_CAP;
        flags = BALLKICK_LIMITED;
    }
    Fixed s, c;
    MATH_sincosfine(wrapFine(a.fine), &s, &c);
    *velocity = FixVec3{MATH_fixmul(u, s), 0, MATH_fixmul(u, c)};
    return flags;
}

// Derives the limits from the speed the ball has now, so it must run before fly overwrites that
// speed. maxH and maxV are both always written.
void BALL_chipLimits(int kicker, Fixed *maxH, Fixed *maxV)
{
    const BallState &b = BALL_state;
    Fixed s = BALL_fixLength2(b.groundSpeed, b.velocity.y);
    // 52429 is 0.8 and 26214 below is 0.4. An incoming speed of 10.0 allows 17.0 along the ground
    // and 9.0 up; at 20.0 both reach their caps of 25.0 and 10.0.
    Fixed h = MATH_fixmul(52429, s) + 9 * ONE;
    Fixed v;
    bool volley = false;
    if (validPlayer(kicker)) {
        int anim = hooks.kickerAnimation(kicker);
        volley = anim == ANIM_VOLLEY_1 || anim == ANIM_VOLLEY_2;
    }
    // Matters only for the last branch, since a chip at goal overwrites it.
    if (volley)
        h = 18 * ONE;
    const KickState *ks = validPlayer(kicker) ? &AI_players[kicker].kickState : nullptr;
    // A target without a valid receiver is what marks the chip as aimed at goal.
    if (ks && ks->hasTarget == 1 && !validPlayer(ks->receiver)) {
        // A chip at goal: flat and hard inside the box, soft elsewhere. The
        // kicker stands at the ball.
        int team = AI_players[kicker].team & 1;
        int attacked = AI_teams[team].side ^ 1; // end 1 lies at positive z
        const WorldPos &p = b.pos;
        bool atEnd = attacked ? p.z > 0 : p.z < 0;
        if (atEnd && PITCH_inPenaltyArea(&p)) {
            h = MATH_fixmul(52429, s) + 14 * ONE;
            v = 0;
        } else {
            h = 25 * ONE;
            v = 4 * ONE;
        }
    } else {
        v = MATH_fixmul(26214, s) + 5 * ONE;
        if (v > 10 * ONE)
            v = 10 * ONE;
        if (h > 25 * ONE)
            h = 25 * ONE;
    }
    *maxH = h;
    *maxV = v;
}

// ---- launchers ----

int BALL_kickGround(int kicker, const WorldPos *target, int ticks, int kind)
{
    BallState &b = BALL_state;
    placeHere();
    FixVec3 to = fixedPoint(*target);
    FixVec3 v;
    // Solved from fixPos after placeHere, so the launch starts from the position the path will
    // start from.
    int flags = BALL_solveGround(&b.fixPos, &to, toFixed(ticks), b.maxSpeedXZ, &v);
    b.landingPoint = WorldPos{target->x, 0, target->z};
    recordKicker(kicker, kind, 0);
    fly(v);
    b.arrivalTick = ticks;
    return flags;
}

int BALL_kickLob(int kicker, const WorldPos *target, int ticks, Fixed spin, int kind)
{
    BallState &b = BALL_state;
    placeHere();
    // Stored before fly, which reads it from the ball, and also given to the solver, so the
    // heading correction and the actual curl use the same spin.
    b.spin = spin;
    FixVec3 to = fixedPoint(*target);
    FixVec3 v;
    int flags = BALL_solveTimedLob(&b.fixPos, &to, spin, ticks, &v);
    recordKicker(kicker, kind, 0);
    fly(v);
    return flags;
}

int BALL_kickToHeight(int kicker, const WorldPos *target, Fixed spin, int lowerBranch, int32_t peak, int kind)
{
    BallState &b = BALL_state;
    placeHere();
    b.spin = spin;
    FixVec3 to = fixedPoint(*target);
    FixVec3 v;
    int flags =
        BALL_solveToHeight(&b.fixPos, &to, spin, toFixed(peak), lowerBranch, b.maxSpeedXZ, b.maxSpeedY, &v);
    recordKicker(kicker, kind, 0);
    fly(v);
    return flags;
}

int BALL_kickAtSpeed(int kicker, const WorldPos *target, Fixed speed, Fixed spin, int kind)
{
    BallState &b = BALL_state;
    Fixed maxV = b.maxSpeedY, maxH = b.maxSpeedXZ;
    // Read before the ball is placed and launched, because the chip limits depend on its incoming
    // motion.
    if (kind == KIND_CHIP && validPlayer(kicker))
        BALL_chipLimits(kicker, &maxH, &maxV);
    placeHere();
    b.spin = spin;
    FixVec3 to = fixedPoint(*target);
    FixVec3 v;
    int flags = BALL_solveAtSpeed(&b.fixPos, &to, spin, speed, maxV, &v);
    recordKicker(kicker, kind, 0);
    fly(v);
    return flags;
}

// Picks a speed from the play state, the power meter or the kicker's attributes, then solves for
// the target. A zero peak means a direct shot at that speed; any other peak shapes the arc and
// uses the speed as its horizontal limit.
int BALL_kickShot(int kicker, const GeomVector *target, int32_t peak, int32_t targetHeight, Fixed spin, int kind)
{
    BallState &b = BALL_state;
    Fixed maxH = b.maxSpeedXZ, maxV = b.maxSpeedY;
    if (kind == KIND_CHIP)
        BALL_chipLimits(kicker, &maxH, &maxV);
    int team = validPlayer(kicker) ? AI_players[kicker].team & 1 : -1;

    // Computer teams draw from the match generator here, so that every
    // machine of a network match keeps the same sequence.
    if (team >= 0 && AI_teams[team].humanControllers == 0 && AI_teams[team].aiLevel > 0) {
        uint32_t r = RNG_next();
        // The drawn values are not used for the shot. The first gives 35.0 to 42.0, and a second
        // draw follows only when that is below maxH, so removing either call or changing maxH
        // shifts all later random results.
        if ((int64_t)((r & 7) + 35) * ONE < maxH)
            RNG_next();
    }

    Fixed speed;
    Fixed power = 0;
    if (AI_state.playState == PLAYSTATE_PENALTY_KICK || AI_state.playState == PLAYSTATE_SHOOTOUT_KICK) {
        speed = PENALTY_SPEED;
    } else if (validPlayer(kicker) && hooks.recentPower(kicker, &power)) {
        if (power > HALF)
            hooks.postIndicator(kicker, BALL_SHOT_INDICATOR, BALL_SHOT_INDICATOR_FRAMES);
        Fixed p = power < METER_KNEE ? MATH_fixmul(power, METER_LOW_SLOPE)
                                     : MATH_fixmul(power - METER_KNEE, METER_HIGH_SLOPE) + METER_KNEE_VALUE;
        int grade = MATH_clamp(AI_players[kicker].attribs[BALL_ATTRIB_SHOOTING], 0, 6);
        // For example, a full meter at grade 0 gives 14.7 + 22.0 = 36.7, while grade 6 gives 43.0
        // and is held to 42.0.
        speed = MATH_fixmul(p, shotSpeeds[grade]) + SHOT_BASE_SPEED;
        if (speed > SHOT_MAX_SPEED)
            speed = SHOT_MAX_SPEED;
        // Keeps a metered shot flat: the upward speed is at most half of the shot speed, 21.0 at
        // the top speed.
        if (maxV > speed / 2)
            maxV = speed / 2;
    } else {
        speed = SHOT_DEFAULT_SPEED;
        if ((kind == 5 || kind == 6) && validPlayer(kicker)) {
            int g1 = AI_players[kicker].attribs[BALL_ATTRIB_POWER];
            int g5 = AI_players[kicker].attribs[BALL_ATTRIB_SHOOTING];
            // A higher power attribute makes the double bonus likelier. With power 4 and shooting
            // 6, a draw of 0 to 3 out of 12 gives 30.0 + 8.0, the others 30.0 + 4.0. This draw
            // also advances the shared generator.
            int m = (int)(RNG_next() % 12) < g1 ? 2 : 1;
            speed = SHOT_DEFAULT_SPEED + toFixed((g1 < g5 ? g1 : g5) * m);
        }
    }
    // Comes after recentPower has been asked, and runs for penalties and unmetered shots too.
    if (team >= 0)
        hooks.forgetKicker(team);

    placeHere();
    b.spin = spin;
    FixVec3 v{0, 0, 0};
    int flags = 0;
    // A target closer than this gives no usable direction. The velocity stays zero, but the kick
    // is still recorded.
    if (target->dist >= SHOT_MIN_DISTANCE) {
        if (kind == KIND_LOFTED || kind == KIND_LOFTED_2) {
            // Does its own placing, recording and launch, so the common ending below must be
            // skipped. The speed chosen above plays no part, and the kick is recorded as
            // KIND_LOFTED for both kinds.
            BALL_kickLofted(kicker, target, spin);
            return 0;
        }
        // targetHeight is relative to the ball, while peak is passed on as an absolute height.
        FixVec3 to{b.fixPos.x + toFixed(target->dx), b.fixPos.y + toFixed(targetHeight),
                   b.fixPos.z + toFixed(target->dz)};
        if (peak == 0)
            flags = BALL_solveAtSpeed(&b.fixPos, &to, spin, speed, maxV, &v);
        else
            flags = BALL_solveToHeight(&b.fixPos, &to, spin, toFixed(peak), 0, speed, maxV, &v);
    }
    recordKicker(kicker, kind, 0);
    fly(v);
    return flags;
}

// Sends the ball along the ground: long kicks come from the roll table, the rest from the rolling
// equations. If neither finds a launch, the velocity is zero and the arrival tick stays -1.
void BALL_kickLofted(int kicker, const GeomVector *target, Fixed spin)
{
    BallState &b = BALL_state;
    FixVec3 here = b.fixPos;
    // A ball in the air is brought down to height 0 first, since both ways of solving start from
    // the ground.
    if (here.y > 0)
        here.y = 0;
    BALL_placeFixed(&here, 1);
    b.spin = spin;
    WorldPos to{b.pos.x + target->dx, 0, b.pos.z + target->dz};
    FixVec3 toFixedPoint = fixedPoint(to);
    int32_t distance = target->dist;
    FixVec3 v{0, 0, 0};
    int arrival = -1;
    const BallTableEntry *e = nullptr;
    if (distance > LOFTED_ROLL_LIMIT) {
        int i = MATH_fixmul(distance, LOFTED_INDEX_SCALE);
        e = tableEntry(BALLTAB_ROLL, i);
        if (e && e->plainX > 0) {
            // Any nonzero spin turns the heading here, unlike the other table kicks, which ask
            // bigSpinSide. INT32_MAX leaves the speed unlimited.
            v = tableLaunch(*e, target->dx, target->dz, distance, spin > 0 ? 1 : spin < 0 ? -1 : 0, INT32_MAX);
            b.flags |= BALLFLAG_KEEP_LANDING;
            arrival = i;
        } else {
            e = nullptr;
        }
    }
    if (!e && distance > 0) {
        // Rolled there, arriving at 9.0 (also where the table has no entry).
        Fixed n = BALL_rollTicks(toFixed(distance), LOFTED_ARRIVAL_SPEED);
        if (n >= 0) {
            // The solver gets the whole ticks only, while the arrival is rounded to the nearest:
            // 30.6 ticks are solved as 30 and recorded as 31.
            BALL_solveGround(&b.fixPos, &toFixedPoint, n & ~0xFFFF, LOFTED_CAP, &v);
            arrival = roundTicks(n);
        }
    }
    b.landingPoint = WorldPos{to.x, 0, to.z};
    recordKicker(kicker, KIND_LOFTED, 0);
    fly(v);
    b.arrivalTick = arrival;
}

void BALL_kickVelocity(int kicker, const FixVec3 *velocity, Fixed spin, int touch, int kind)
{
    BallState &b = BALL_state;
    placeHere();
    b.spin = spin;
    recordKicker(kicker, kind, touch);
    fly(*velocity);
}

// Bounces the ball off a surface with the given normal and starts a new flight. Each velocity
// component is first held to 60.0, which bounds the input of the reflection.
void BALL_deflect(int player, const FixVec3 *normal, Fixed loss, int touch)
{
    BallState &b = BALL_state;
    b.flags &= ~BALLFLAG_WALL;
    // Taken as a copy before placeHere, so the reflection works on the motion the ball arrived
    // with.
    FixVec3 v = b.velocity;
    int ignored = 0;
    v.x = clampAbs(v.x, DEFLECT_LIMIT, &ignored);
    v.y = clampAbs(v.y, DEFLECT_LIMIT, &ignored);
    v.z = clampAbs(v.z, DEFLECT_LIMIT, &ignored);
    BALL_reflect(&v, normal, loss);
    placeHere();
    if (validPlayer(player))
        recordKicker(player, 0, touch);
    fly(v);
}

// Goes through fly like a kick, so the old predicted path is replaced as well; the kicker on
// record stays.
void BALL_stop()
{
    BallState &b = BALL_state;
    placeHere();
    b.spin = 0;
    fly(FixVec3{0, 0, 0});
}

void BALL_kickBounceLob(int kicker, const WorldPos *target, int ticks, int, Fixed spin, int kind)
{
    BallState &b = BALL_state;
    GeomVector g{};
    int32_t dist = GEOM_vectorExact(&b.pos, target, &g);
    // The wanted upward speed grows with distance: 5.0 up to 320 units, then 0.005 more per unit,
    // so about 7.0 at 720 units.
    Fixed wanted = BOUNCE_LOB_BASE_VY + (dist > BOUNCE_LOB_FROM ? (dist - BOUNCE_LOB_FROM) * BOUNCE_LOB_VY_PER_UNIT : 0);
    const BallTableEntry *best = nullptr;
    int64_t bestDiff = BOUNCE_LOB_START_DIFF;
    // Each of the four bounce tables offers at most one launch for this flight time. The one whose
    // upward speed lies nearest to the wanted one wins; on a tie the earlier table stays.
    for (int k = BALLTAB_BOUNCE1; k < BALLTAB_BOUNCE1 + 4; k++) {
        const BallTableEntry *e = tableEntry(k, ticks);
        if (!e || e->tick <= 0)
            continue;
        int64_t diff = (int64_t)e->launchVy - wanted;
        if (diff < 0)
            diff = -diff;
        if (diff < bestDiff) {
            bestDiff = diff;
            best = e;
        }
    }
    if (!best) {
        // Without a usable bounce entry the pass is rolled in the same time. BALL_kickGround
        // records and launches itself, hence the return.
        BALL_kickGround(kicker, target, ticks, kind);
        return;
    }
    FixVec3 v = tableLaunch(*best, g.dx, g.dz, dist, bigSpinSide(spin), b.maxSpeedXZ);
    recordKicker(kicker, kind, 0);
    fly(v);
}

void BALL_kickFromTable(int kicker, const WorldPos *target, int ticks, Fixed spin, int kind)
{
    BallState &b = BALL_state;
    GeomVector g{};
    int32_t dist = GEOM_vectorExact(&b.pos, target, &g);
    const BallTableEntry *e = tableEntry(BALLTAB_ROLL, ticks);
    // The table is used only for long, brisk passes: 600 units in 40 ticks average 15.0 and
    // qualify, in 70 ticks about 8.6 and are rolled instead. The test on ticks must stay ahead of
    // the division, which it guards against zero.
    if (e && e->tick > 0 && ticks > FROM_TABLE_MIN_TICKS && dist >= FROM_TABLE_MIN_DIST &&
        MATH_fixdiv(dist, ticks) >= FROM_TABLE_MIN_SPEED) {
        FixVec3 v = tableLaunch(*e, g.dx, g.dz, dist, bigSpinSide(spin), b.maxSpeedXZ);
        recordKicker(kicker, kind, 0);
        fly(v);
        return;
    }
    BALL_kickGround(kicker, target, ticks, kind);
}

// ---- aiming ----

void BALL_predictLaunch(Heading heading, Fixed h, Fixed v, Fixed spin, WorldPos *landing, int32_t *peak,
                        FixVec3 *velocity)
{
    if (peak)
        *peak = BALL_apexHeight(0, BALL_ticksToApex(v)) >> 16;
    Fixed up = 0, down = 0;
    int n = 0;
    // The later passage of height 0 is the landing. If there is none, n stays 0, so the landing
    // comes out at the origin.
    if (BALL_heightTicks(0, 0, v, &up, &down))
        n = MATH_clamp(roundTicks(down), 0, MAX_TICKS - 1);
    if (landing) {
        // The reverse of the solvers' step: speed divided by speed per unit gives distance, so
        // 20.0 at 0.025 per unit is 800 units. The result is an offset from the launch point, not
        // a pitch position.
        int32_t r = n > 0 && BALL_tables.flightTime[n] > 0 ? MATH_fixdiv(h, BALL_tables.flightTime[n]) >> 16 : 0;
        Fixed s, c;
        MATH_sincos(heading, &s, &c);
        *landing = WorldPos{MATH_fixmul(r, s), 0, MATH_fixmul(r, c)};
    }
    if (velocity) {
        // The shift by 6 turns the fine angle into Heading units, 64 to one. The landing above
        // uses the plain heading because this correction cancels the curl by then.
        int32_t aimed = heading - (MATH_fixmul(spin, BALL_tables.curl[n]) >> 6);
        // Wraps the heading into -512..HEADING_TURN - 513, so small turns to either side of zero
        // stay small numbers.
        aimed = ((aimed + 512) & (HEADING_TURN - 1)) - 512;
        *velocity = headingVelocity(aimed, h, v);
    }
}

// The turn the spin gives until a ball launched from the ground with upward speed v lands again,
// in Heading units; 0 when it does not leave the ground for at least half a tick.
Heading BALL_curlForLift(Fixed v, int, Fixed spin)
{
    Fixed up = 0, down = 0;
    if (!BALL_heightTicks(0, 0, v, &up, &down))
        return 0;
    int n = roundTicks(down);
    if (n <= 0)
        return 0;
    if (n >= MAX_TICKS)
        n = MAX_TICKS - 1;
    return MATH_fixmul(spin, BALL_tables.curl[n]) >> 6;
}

Heading BALL_curlForDistance(int32_t distance, Fixed speed, Fixed spin)
{
    Fixed t = BALL_airTicks(toFixed(distance), speed);
    // The marker for a distance the ball cannot cover must be caught before rounding, as it is not
    // a time.
    if (t == BALL_TICKS_UNREACHABLE)
        return 0;
    int n = roundTicks(t);
    if (n <= 0)
        return 0;
    // Longer flights use the last entry of the curl table, so the turn stops growing there.
    if (n >= MAX_TICKS)
        n = MAX_TICKS - 1;
    return MATH_fixmul(spin, BALL_tables.curl[n]) >> 6;
}
