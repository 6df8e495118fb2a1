// The computer player at a loose or moving ball: first-time shots, the
// interception's and the loose ball's decisions, and the reach tests.
#include "match/player/cpureach.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/cpuai.h"
#include "match/player/cpupass.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rng.h"

namespace {

// Shared by every decision here and null at program start, so tracing stays off until
// CPUAI_setReachTracer installs a callback.
CpuReachTracer tracer;

// By the team's attacking style (styleIndex 0..4).
constexpr int DISTANCE_VALUE[5][5] = {
    {200, 200, 200, 200, 200}, // below 288
    {150, 150, 150, 150, 150}, // below 576
    {80, 60, 50, 0, 0},        // below 960
    {20, 10, 5, 0, 0},         // below 1344
    {10, 5, 0, 0, 0},          // 1344 and beyond
};
// Each entry is the exclusive upper end of its row, so a distance of 287 reads row 0 and 288 reads
// row 1; 1344 and beyond falls through to row 4.
constexpr int32_t DISTANCE_BANDS[4] = {288, 576, 960, 1344};
constexpr int ANGLE_VALUE[5][5] = {
    {40, 20, 5, 0, 0},           // below 14
    {50, 35, 20, 20, 20},        // below 43
    {100, 90, 60, 60, 60},       // below 114
    {100, 100, 95, 95, 95},      // below 171
    {100, 100, 100, 100, 100},   // 171 and wider
};
// A quarter turn is 256 units, so these limits are roughly 5, 15, 40 and 60 degrees of visible
// goal mouth.
constexpr int32_t ANGLE_BANDS[4] = {14, 43, 114, 171};
// Feeds the score a loose-ball shot must reach outside the box: (base + 60) / 2 - 16 + 8 per
// level. Style 0 at level 0 needs 74, style 4 at level 2 needs 110.
constexpr int LOOSE_SHOT_BASE[5] = {120, 130, 145, 155, 160};

constexpr int32_t SHOT_MAX = 1728;
constexpr int32_t SHOT_LONG = 864;
constexpr int32_t CHIP_FROM = 768;
constexpr int32_t SPREAD_NEAR = 1200;
constexpr int32_t NARROW_CONE = 85;
constexpr int32_t CONE_BODY = 48, KEEPER_BODY = 80;
constexpr int32_t KEEPER_NEAR = 224, KEEPER_NEAR_WIDE = 320;
constexpr int CHIP_BONUS_TICKS = 171;
constexpr int FIRST_TIME_LAND = 25;
constexpr int32_t PRESSER_NEAR = 287;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int fold(int h) { return ACTOR_normHeading(h); }
int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }

int styleOf(int team) { return clampInt(AI_teams[team].styleIndex, 0, 4); }
// Mirrors z by the direction of attack, so that positive means the attacked half for either team
// and one comparison serves both ends.
int32_t forwardZ(int team, int32_t z) { return z * CPUAI_attackDir(team); }
int32_t attackedGoalZ(int team) { return PITCH_geometry.halfLength * CPUAI_attackDir(team); }
const WorldPos &attackedGoal(int team) { return PITCH_geometry.goalCentre[(AI_teams[team].side & 1) ^ 1]; }
bool inAttackedBox(int team, const WorldPos *p)
{
    return PITCH_inTeamPenaltyArea((AI_teams[team].side & 1) ^ 1, p) != 0;
}
bool inOwnBox(int team, const WorldPos *p) { return PITCH_inTeamPenaltyArea(AI_teams[team].side & 1, p) != 0; }
// Uses the size of a single third line for both ends, so the test relies on the pitch being
// symmetrical about the halfway line. A point exactly on the line is outside the third.
bool inAttackingThird(int team, int32_t z) { return forwardZ(team, z) > std::abs(PITCH_geometry.thirdLineZ[0]); }
bool inOwnThird(int team, int32_t z) { return forwardZ(team, z) < -std::abs(PITCH_geometry.thirdLineZ[0]); }

// The vector from `from` to `to`, no longer than `limit`.
void shortened(const WorldPos *from, const WorldPos *to, int32_t limit, GeomVector *v)
{
    GEOM_vectorExact(from, to, v);
    v->heading = MATH_atan2(v->dx, v->dz);
    // A longer vector keeps its heading but is cut to the limit, so a caller reading dist
    // afterwards gets the limit and not the real distance.
    if (v->dist > limit) {
        GEOM_makePolar(limit, v->heading, v);
    }
}

// The request of a first-time kick (the kicking action is set by the
// caller).
int requestKick(int player, const GeomVector *v, const WorldPos *target, int32_t ticks, int32_t height, int kickClass,
                int family)
{
    KickState *ks = &AI_players[player].kickState;
    // The target handed to the kick lies on the ground; the height travels separately in its own
    // argument.
    WorldPos t{target->x, 0, target->z};
    return KICK_requestTo(ks, v, &t, ticks, height, 0, kickClass, family);
}

void trace(int player, char what, const WorldPos *target, int32_t ticks)
{
    if (tracer)
        tracer(player, what, target, ticks);
}

// The team-mate nearest the point, the player excluded: -1 none.
int nearestMate(int player, const WorldPos *point, int32_t *distance)
{
    const int team = teamOf(player);
    int best = AI_NONE;
    int32_t bd = 0x7FFFFFFF;
    for (int i = 0; i < CPUAI_teamSize(team); i++) {
        const int m = AI_teams[team].slots[i];
        if (m == player || !CPUAI_position(m))
            continue;
        const int32_t d = approx(CPUAI_position(m), point);
        // The strict comparison keeps the earlier team slot when two team-mates are equally near.
        // With nobody found, the distance reported is 0x7FFFFFFF, which fails the callers' upper
        // limits.
        if (d < bd) {
            bd = d;
            best = m;
        }
    }
    if (distance)
        *distance = bd;
    return best;
}

// A missing candidate (-1) scores -1, below even a skipped team-mate's 0, so callers can compare
// with a threshold without testing the index first.
int scoreOf(const PassCandidate *table, int i) { return i >= 0 ? table[i].score : -1; }

} // namespace

void CPUAI_setReachTracer(CpuReachTracer t) { tracer = t; }

// ---- first-time shots ----

int CPUAI_shotDistanceValue(int player, int32_t distance, int32_t loft)
{
    if (!validPlayer(player))
        return 0;
    const int team = teamOf(player), s = styleOf(team);
    int band = 0;
    while (band < 4 && distance >= DISTANCE_BANDS[band])
        band++;
    int v = DISTANCE_VALUE[band][s];
    // Only distances from 960 to 1343 get this. CPUAI_rateShotLine gives a chip d / 16 + 172
    // ticks, so every chip it proposes exceeds the 171 limit and earns the bonus in this band.
    if (band == 3 && loft > CHIP_BONUS_TICKS)
        v += 50;
    if (CPUAI_position(player) && inAttackedBox(team, CPUAI_position(player)))
        v += 50;
    return v;
}

// Measures the angle between the headings to the two posts and looks it up by style. Beside the
// goal on the goal line both headings agree, the angle is 0 and the lowest row applies; on the
// line between the posts it is half a turn and the top row applies.
int CPUAI_goalAngleValue(int player)
{
    const WorldPos *at = CPUAI_position(player);
    if (!at)
        return 0;
    const int team = teamOf(player);
    const int32_t z = attackedGoalZ(team), w = PITCH_geometry.goalHalfWidth;
    const int a = MATH_atan2(-w - at->x, z - at->z), b = MATH_atan2(w - at->x, z - at->z);
    // The difference is folded before its size is taken, since the two headings may lie on either
    // side of the wrap-around.
    const int angle = std::abs(fold(a - b));
    int band = 0;
    while (band < 4 && angle >= ANGLE_BANDS[band])
        band++;
    return ANGLE_VALUE[band][styleOf(team)];
}

// Compares the opponent's distance with a reach that depends on his desired speed and on how far
// the player must turn to the heading. Returns 0 when the opponent is inside that reach and near
// the heading, and also when either of them has no position.
int CPUAI_hasTimeToTurn(int player, int opponent, int heading)
{
    if (!CPUAI_position(player) || !CPUAI_position(opponent))
        return 0;
    const int a = std::abs(fold(heading - ACTOR_getFacing(AI_players[player].actor)));
    const int oActor = AI_players[opponent].actor;
    const int toOpp = CONTACT_getPlayerAngle(player, opponent);
    const int b = std::abs(fold(toOpp - ACTOR_getHeading(oActor)));
    // Kept in 64 bits because speed is multiplied by an angle below, which can exceed 32 bits.
    const int64_t s = ACTOR_getDesiredSpeed(oActor);
    const int shift = (int)clampInt((int)(s / 131072), 0, 20);
    const int64_t v = s - (int64_t)b * ((int64_t)1 << shift) * 1024;
    // With no turn to make, the first term vanishes and the reach is 128, or 176 inside the
    // player's own box.
    int64_t reach = (v * a / 65536) / 32 + 128;
    if (inOwnBox(teamOf(player), CPUAI_position(player)))
        reach += 48;
    // Both conditions must hold: an opponent within reach but more than 171 (about 60 degrees) off
    // the heading does not prevent the turn.
    if (CONTACT_getPlayerDistance(player, opponent) < reach && std::abs(fold(toOpp - heading)) <= 171)
        return 0;
    return 1;
}

// Rates the line along the vector from 0 (blocked or out of range) to 100 by comparing each
// opponent's direction with the heading. Besides the rating it may rewrite target[1], the shot
// height, and sets *loftOut to a flight time when it proposes a chip, so the caller must read both
// after the call.
int CPUAI_rateShotLine(int player, int32_t *target, const GeomVector *vector, int32_t *loftOut)
{
    int32_t scratch;
    if (!loftOut)
        loftOut = &scratch;
    *loftOut = 0;
    if (!CPUAI_position(player) || !target || !vector)
        return 0;
    const int32_t d = vector->dist;
    const int heading = vector->heading;
    // 1.
    if (d > SHOT_MAX)
        return 0;
    const int actor = AI_players[player].actor;
    // A turn beyond 384 (about 135 degrees) is accepted only if the nearest opponent leaves time
    // for it.
    if (std::abs(fold(heading - ACTOR_getFacing(actor))) > 384 &&
        !CPUAI_hasTimeToTurn(player, CPUAI_nearestOpponent(player), heading))
        return 0;
    // 2.
    const PitchGeometry &g = PITCH_geometry;
    int openness = 100;
    // Drawn before any opponent is looked at, even if no lob follows. The generator is shared, so
    // moving or skipping a draw changes every later random choice.
    int32_t lob = g.goalHeight - 64 + (int32_t)(RNG_next() % 16);
    // Caps the height at half the distance, so a lob from 40 away rises to 20 at most.
    if (lob > d / 2)
        lob = d / 2;
    const int opp = teamOf(player) ^ 1;
    for (int i = 0; i < CPUAI_teamSize(opp); i++) {
        const int o = AI_teams[opp].slots[i];
        if (!CPUAI_position(o))
            continue;
        const int32_t f = CONTACT_getPlayerDistance(player, o);
        const int a = std::abs(fold(CONTACT_getPlayerAngle(player, o) - heading));
        // Arcsines that answer ±256 for a ratio beyond 1 (a player close by).
        const int a0 = MATH_asin(CONE_BODY, f / 2);
        if (AI_players[o].isOutfield) {
            // An outfield opponent blocks the line completely when his direction is inside his
            // cone. The cone widens as he gets closer and stops at 85, reached at a distance of
            // about 192; at 400 it is about 39.
            if (a < (a0 < NARROW_CONE ? a0 : NARROW_CONE))
                return 0;
            continue;
        }
        const int a1 = MATH_asin(KEEPER_BODY, f / 2);
        const int q = (a1 - a0) / 4;
        // The span between the inner and outer cone is cut in quarters. With a0 39 and a1 67, q is
        // 7: up to 39 gives 20, 40 to 52 gives 40, 53 to 59 gives 60, 60 to 66 gives 80, and 67 or
        // more gives 100. When both arcsines saturate at 256 the first test still comes first.
        openness = a >= a1 ? 100 : a <= a0 ? 20 : a >= a0 + 3 * q ? 80 : a < a0 + 2 * q ? 40 : 60;
        const int32_t near = (AI_teams[opp].flags & 1u) ? KEEPER_NEAR_WIDE : KEEPER_NEAR;
        // The draw happens only when he is near. Three times in four the height is then settled by
        // an even choice between lob and ground, leaving openness as it is; otherwise the test
        // below still applies.
        if (f < near && RNG_next() % 4 != 0) {
            if (RNG_next() % 2 == 0) {
                target[1] = lob;
            } else {
                *loftOut = 0;
                target[1] = 0;
            }
        } else if (openness < 31) {
            // Of the values set above only 20 is under 31, so this is the shot straight at him. It
            // is lifted, and becomes a chip only beyond 768 with him nearer than half way: d 800
            // gives 222 ticks and openness 40.
            target[1] = lob;
            if (d > CHIP_FROM && f < d / 2) {
                *loftOut = d / 16 + 172;
                openness *= 2;
            }
        }
    }
    // 3.
    if (d > SHOT_LONG)
        openness -= openness / 4;
    // Beyond 864 a quarter has been taken off, so 100 becomes 75 and 40 becomes 30.
    return openness;
}

// Builds five aims across the goal mouth, rates each through CPUAI_rateShotLine and returns the
// index of the best. The aims are cleared first, so a blocked one keeps score 0. Index 0 is also
// returned when there is nothing to aim from, so the result alone does not prove that a shot is
// on.
int CPUAI_chooseFirstTimeShot(int player, ShotAim *aims)
{
    if (!aims)
        return 0;
    for (int i = 0; i < CPUAI_SHOT_AIMS; i++)
        aims[i] = ShotAim{};
    const WorldPos *at = CPUAI_position(player);
    if (!at)
        return 0;
    const int team = teamOf(player);
    const AITeam &T = AI_teams[team];
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos &goal = attackedGoal(team);
    // 1. The spread error.
    int spread = 0;
    ATTRIB_getShotSpread(player, nullptr, &spread);
    int e = RNG_range(0, spread > 0 ? spread : 0);
    const int32_t D = approx(at, &goal);
    // Inside 1200 the error angle shrinks in proportion to distance: an error of 20 at 600 becomes
    // 10.
    if (D < SPREAD_NEAR)
        e = e * D / SPREAD_NEAR;
    // The sine is 16.16 fixed point; adding 32768 rounds to nearest. D 600 with e 10 gives a
    // sideways error of about 37.
    int32_t lateral = (int32_t)(((int64_t)D * MATH_sin(e) + 32768) >> 16);
    if (RNG_next() & 1)
        lateral = -lateral;
    // Cleared only after the draws above, so the generator has already advanced. A top-level team
    // with no human controller shoots without sideways error.
    if (T.aiLevel == 2 && T.humanControllers == 0)
        lateral = 0;
    // 2. The height; never below 1, so that a player on the centre of the
    // goal line has a height to draw from.
    int32_t h = GEOM_approxLength(at->x, g.halfLength - std::abs(at->z)) / 2;
    // Level 2 is capped at the goal height, and each level lower adds 32, so level 0 can draw
    // heights up to 63 above it.
    const int32_t cap = g.goalHeight + 32 * (2 - T.aiLevel);
    if (h > cap)
        h = cap;
    if (h < 1)
        h = 1;
    const int32_t y = (int32_t)(RNG_next() % (uint32_t)h);
    // 3. Five aims across the goal mouth.
    const int32_t w = g.goalHalfWidth, z = attackedGoalZ(team);
    // The coin only decides which side A1 and A3 take. With a half width of 128 the aims are 112,
    // -64, 0, 64, -112, or 112, 64, 0, -64, -112.
    int32_t x0 = -w, step = w / 2;
    if (RNG_next() & 1) {
        x0 = w;
        step = -(w / 2);
    }
    const int32_t xs[CPUAI_SHOT_AIMS] = {w - 16, x0 + step, x0 + 2 * step, x0 + 3 * step, 16 - w};
    for (int i = 0; i < CPUAI_SHOT_AIMS; i++)
        aims[i].target[0] = xs[i], aims[i].target[1] = y, aims[i].target[2] = z;
    // 4. Scored in the order A0, A1, A4, A3, A2; equal scores go to the later.
    const int32_t range = ATTRIB_getShotRange(player);
    const int order[CPUAI_SHOT_AIMS] = {0, 1, 4, 3, 2};
    int best = order[0], bestScore = -1;
    for (int k : order) {
        ShotAim &A = aims[k];
        const WorldPos to{A.target[0], 0, A.target[2]};
        GeomVector v;
        // The vector is cut to the player's shot range, so an aim beyond it is rated as if it lay
        // at the range.
        shortened(at, &to, range, &v);
        A.openness = CPUAI_rateShotLine(player, A.target, &v, &A.loftTicks);
        if (A.openness != 0) {
            if (AI_players[player].positionClass == 3)
                A.facing = 100;
            else
                A.facing = CPUAI_facingFactor(player, v.heading, 70, 35);
            A.distanceValue = CPUAI_shotDistanceValue(player, v.dist, A.loftTicks);
            A.angleValue = CPUAI_goalAngleValue(player);
            // 655 / 65536 is close to 1/100, so this is facing times openness as a percentage,
            // plus 3. Facing 70 and openness 80 give 59; with distance value 150 and angle value
            // 100 the score is 59 + 125 = 184.
            const int base = (int)(((int64_t)A.facing * A.openness * 655 + 32768) >> 16) + 3;
            A.score = base + (A.distanceValue + A.angleValue) / 2;
        }
        // Added after the rating, so the choice is made on the intended line and the error shows
        // only in the kick. All five aims get the same shift.
        A.target[0] += lateral;
        // Starting from -1 with >= means some aim is chosen even if every line is blocked; A2,
        // scored last, wins a full tie.
        if (A.score >= bestScore) {
            bestScore = A.score;
            best = k;
        }
    }
    return best;
}

// ---- the interception's kick ----

int CPUAI_decideIntercept(int player)
{
    const WorldPos *at = CPUAI_position(player);
    if (!at)
        return 0;
    const int team = teamOf(player);
    AITeam &T = AI_teams[team];
    const PitchGeometry &g = PITCH_geometry;
    WorldPos Q;
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &Q);
    Q.y = 0;
    // K is what a preferred pass must score; L is the lower floor for any pass at all. The
    // difficulty addend moves both together.
    const int K = 75 + CPUAI_levelAddend(team), L = 60 + CPUAI_levelAddend(team);
    // 1.
    T.slots[ROLE_PASS_RECEIVER] = AI_NONE;
    PassCandidate table[AI_TEAM_PLAYERS];
    int best[CPUPASS_BEST_WORDS], bestOut[2];
    // Backward passes are excluded, so none can become a best. This call and the shot choice below
    // may both draw from the generator, so their order affects the outcome.
    CPUAI_scorePassTargets(player, table, best, bestOut, CPUPASS_BACK);
    ShotAim aims[CPUAI_SHOT_AIMS];
    const int shot = CPUAI_chooseFirstTimeShot(player, aims);
    // The best attacking pass overall is preferred if it reaches K; otherwise the best of any kind
    // stands in, to be held against L later.
    const int general = scoreOf(table, bestOut[1]) >= K ? bestOut[1] : bestOut[0];
    const int fwd = best[2 * CPUPASS_FORWARD], square = best[2 * CPUPASS_SQUARE];

    enum { SHOOT, PASS, CLEAR } what = CLEAR;
    int taken = -1;
    // 2.
    if (T.slots[ROLE_ONE_TOUCH_KICKER] == player || inAttackedBox(team, &Q)) {
        what = SHOOT;
    } else if (scoreOf(table, fwd) < K) {
        // 3.
        if (forwardZ(team, Q.z) > g.boxLineZ - 96 && std::abs(Q.x) < g.boxHalfWidth + 144 &&
            scoreOf(table, square) < K && RNG_next() % 4 != 0) {
            what = SHOOT;
        } else if (scoreOf(table, square) >= K) {
            taken = square;
        } else if (!(std::abs(Q.x) < g.boxHalfWidth && forwardZ(team, Q.z) < -g.lengthQuarter)) {
            // Reached only when the landing point is not deep and central in the own half. There,
            // taken stays -1 and the ball is cleared.
            taken = general;
        }
    } else {
        taken = fwd;
    }
    // 4.
    GeomVector v{};
    WorldPos target{};
    int32_t ticks = 0, height = 0;
    // The table is in team order, so one index serves both table and slots. A candidate below L or
    // without a position leaves the default, a clearance.
    if (what != SHOOT && taken >= 0 && table[taken].score >= L && CPUAI_position(T.slots[taken])) {
        what = PASS;
        target = WorldPos{table[taken].target[0], 0, table[taken].target[2]};
        GEOM_vectorAngle(at, &target, &v);
        T.slots[ROLE_PASS_RECEIVER] = T.slots[taken];
        // A lofted pass gets its time recomputed from the distance, 800 giving 220 ticks; 0 keeps
        // it on the ground.
        ticks = table[taken].loftTicks != 0 ? v.dist / 8 + 120 : 0;
    }
    if (what == CLEAR) {
        // 5.
        if (forwardZ(team, Q.z) >= 0) {
            // From the attacked half the ball is only helped on by 192; from the own half it goes
            // 1440 toward the goal.
            target = WorldPos{Q.x, 0, Q.z + 192 * CPUAI_attackDir(team)};
            ticks = 120;
        } else {
            GEOM_pointAt(&Q, 1440, headingFrom(&Q, &attackedGoal(team)), &target);
            target.y = 0;
        }
        GEOM_vectorAngle(&Q, &target, &v);
        // Needs the vector computed just above: 1440 gives about 300 ticks.
        if (forwardZ(team, Q.z) < 0)
            ticks = v.dist / 8 + 120;
        int32_t d = 0;
        const int mate = nearestMate(player, &target, &d);
        // A clearance names a receiver only if a team-mate stands within 240 of where it is aimed;
        // otherwise the slot stays empty as set at the start.
        if (mate != AI_NONE && d <= 240)
            T.slots[ROLE_PASS_RECEIVER] = mate;
    }
    if (what == SHOOT) {
        const ShotAim &A = aims[shot];
        target = WorldPos{A.target[0], 0, A.target[2]};
        GEOM_vectorAngle(at, &target, &v);
        // -1 marks an unlofted shot, as distinct from the 0 of a ground pass. The clamp below lets
        // -1 through for shots only.
        ticks = A.loftTicks != 0 ? A.loftTicks : -1;
        height = A.target[1];
    }
    // 6.
    const int land = BALL_ticksUntil(BALL_POINT_DESCENT);
    // 0 when the ball comes down within 0 to 24 ticks; 1 for a later landing or none predicted.
    // The caller gets the same value that is stored in the kick state, and starts the action
    // itself.
    const int flag = land >= 0 && land < FIRST_TIME_LAND ? 0 : 1;
    ticks = clampInt(ticks, what == SHOOT ? -1 : 0, 1600);
    requestKick(player, &v, &target, ticks, height, KICK_CLASS_REAIM, KICK_FAMILY_DROP_VOLLEY);
    AI_players[player].kickState.firstTime = (uint8_t)flag;
    trace(player, what == SHOOT ? 'S' : what == PASS ? 'P' : 'K', &target, ticks);
    return flag;
}

// ---- the loose ball ----

int CPUAI_decideLooseBall(int player, int kickFlag)
{
    const WorldPos *at = CPUAI_position(player);
    if (!at)
        return 0;
    const int team = teamOf(player), opp = team ^ 1;
    AITeam &T = AI_teams[team];
    const PitchGeometry &g = PITCH_geometry;
    const int add = CPUAI_levelAddend(team);
    const int X = 88 + add, K = 75 + add;
    const int N = AI_teams[opp].slots[ROLE_PRESSER];
    const int shotT = (LOOSE_SHOT_BASE[styleOf(team)] + 60) / 2 - 16 + 8 * T.aiLevel;
    // 1.
    T.slots[ROLE_PASS_RECEIVER] = AI_NONE;
    PassCandidate table[AI_TEAM_PLAYERS];
    int best[CPUPASS_BEST_WORDS], bestOut[2];
    CPUAI_scorePassTargets(player, table, best, bestOut, inOwnThird(team, at->z) ? CPUPASS_BACK : -1);
    ShotAim aims[CPUAI_SHOT_AIMS];
    const int shot = CPUAI_chooseFirstTimeShot(player, aims);
    // Must come before step 4, which gives up when a team without controllers has a valid player
    // in this slot. Left in place, the player would block his own decision.
    if (T.humanControllers == 0 && T.slots[ROLE_HUMAN_PLAYER] == player)
        T.slots[ROLE_HUMAN_PLAYER] = AI_NONE;
    const int fwd = best[2 * CPUPASS_FORWARD], fwdAtt = best[2 * CPUPASS_FORWARD + 1];
    const int square = best[2 * CPUPASS_SQUARE], squareAtt = best[2 * CPUPASS_SQUARE + 1];

    enum { NONE, SHOOT, PASS, CROSS } what = NONE;
    WorldPos target{};
    int32_t ticks = 0;
    int chosen = -1;
    // 2.
    if (T.slots[ROLE_ONE_TOUCH_KICKER] == player)
        what = SHOOT;
    // 3. A cross from wide in the attacking third.
    if (what == NONE && inAttackingThird(team, at->z) && !PITCH_inPenaltyArea(at) && scoreOf(table, fwd) > 0) {
        // A random line from 240 to roughly the box depth plus 224 short of the goal line. The
        // modulo needs a box depth of at least 16.
        const int32_t r = g.halfLength - 16 * ((int32_t)(RNG_next() % (uint32_t)(g.boxDepth / 16)) + 15);
        const int32_t az = std::abs(at->z);
        const WorldPos cand{table[fwd].target[0], 0, table[fwd].target[2]};
        const bool shallow = az <= r && az <= g.boxDepth / 2 + g.boxLineZ;
        // The player must be past the random line or past half the box's depth. A receiver outside
        // the box is then dropped half the time, and only that case uses a draw.
        if (!shallow && !(!PITCH_inPenaltyArea(&cand) && RNG_next() % 2 == 0)) {
            target = WorldPos{cand.x, 0, cand.z + 192 * CPUAI_attackDir(team)};
            ticks = table[fwd].loftTicks;
            what = CROSS;
            chosen = fwd;
            if (approx(at, &target) < 720) {
                const WorldPos &spot = g.penaltySpot[(T.side & 1) ^ 1];
                int32_t d = 0;
                const int mate = nearestMate(player, &spot, &d);
                // A cross shorter than 720 is redirected to the team-mate nearest the attacked
                // penalty spot. If none is within 960 the cross is abandoned and the later steps
                // decide.
                if (mate == AI_NONE || d > 960) {
                    what = NONE;
                } else {
                    target = *CPUAI_position(mate);
                    target.y = 0;
                    target.z += 192 * CPUAI_attackDir(team);
                    ticks = approx(at, &target) / 8 + 96;
                    T.slots[ROLE_PASS_RECEIVER] = mate;
                    // The receiver is already stored, and -1 keeps the assignment after step 7
                    // from replacing him with the original candidate.
                    chosen = -1;
                }
            }
            // Gives every cross some flight, including one whose candidate was rated as a ground
            // pass with 0 ticks.
            if (what == CROSS && ticks < 192)
                ticks = 192;
        }
    }
    if (what == NONE) {
        // 4.
        const int human = T.slots[ROLE_HUMAN_PLAYER];
        // A player under a controller, or any valid one left in the slot of a team without
        // controllers, ends the decision here. The one-touch shot and the cross were settled
        // earlier and are not affected.
        if (validPlayer(human) && AI_players[human].controller >= 0)
            return 0;
        if (T.humanControllers == 0 && validPlayer(human))
            return 0;
        if (inAttackedBox(team, at) || aims[shot].score >= shotT)
            what = SHOOT;
    }
    if (what == NONE) {
        // 5. The hurry to move the ball on.
        bool hurry = false;
        if (!inOwnBox(team, at)) {
            const int a = T.countAhead, o = AI_teams[opp].countGoalSide, diff = o - a;
            if (a < 2 && diff >= 2) {
                const uint32_t r = RNG_next();
                // The bigger the opponents' surplus, the likelier the hurry: 3 in 4 for two, 15 in
                // 16 for three, 127 in 128 beyond. One ahead against four goal-side is a surplus
                // of three.
                hurry = diff == 2 ? (r & 3) != 0 : diff == 3 ? (r & 15) != 0 : (r & 127) != 0;
            } else if (a == 2 && diff > 4) {
                hurry = (RNG_next() & 1) != 0;
            }
            // A second chance, 15 in 16, in the own half with less than half the team ahead of the
            // ball.
            if (!hurry && forwardZ(team, at->z) < 0 && a < CPUAI_teamSize(team) / 2)
                hurry = (RNG_next() & 15) != 0;
        }
        const bool presserNear = CPUAI_position(N) && CONTACT_getPlayerDistance(player, N) <= PRESSER_NEAR;
        // 6.
        const bool fwdBelowX = scoreOf(table, fwd) < X && scoreOf(table, fwdAtt) < X;
        const bool fwdBelowK = scoreOf(table, fwd) < K && scoreOf(table, fwdAtt) < K;
        // With no addend X is 88 and K is 75, so a forward pass of 80 goes only when there is
        // hurry and the presser is within 287. A square pass needs just K. Failing all of these,
        // no kick is made and 0 is returned.
        if (fwdBelowX && (!hurry || !presserNear || fwdBelowK) && scoreOf(table, square) < K &&
            scoreOf(table, squareAtt) < K) {
            trace(player, 'T', at, 0);
            return 0;
        }
        // 7.
        struct Try {
            int index, threshold;
            bool only;
        } tries[] = {{fwdAtt, X, true},     {fwd, X, true},       {fwdAtt, K, hurry && presserNear},
                     {fwd, K, hurry && presserNear}, {squareAtt, K, true}, {square, K, true}};
        // The first entry that is enabled and reaches its threshold wins, so the order is the
        // preference: forward before square, attacking before plain. The conditions must match the
        // test in step 6, which lets through only cases where one entry fits.
        for (const Try &t : tries)
            if (t.only && t.index >= 0 && table[t.index].score >= t.threshold) {
                chosen = t.index;
                break;
            }
        if (chosen < 0 || !CPUAI_position(T.slots[chosen]))
            return 0;
        what = PASS;
        target = WorldPos{table[chosen].target[0], 0, table[chosen].target[2]};
        ticks = table[chosen].loftTicks;
        T.slots[ROLE_PASS_RECEIVER] = T.slots[chosen];
    } else if (what == CROSS && chosen >= 0) {
        T.slots[ROLE_PASS_RECEIVER] = T.slots[chosen];
    }

    // 8. The kick.
    GeomVector v;
    int32_t height = 0;
    int style;
    if (what == SHOOT) {
        const ShotAim &A = aims[shot];
        target = WorldPos{A.target[0], 0, A.target[2]};
        ticks = A.loftTicks != 0 ? A.loftTicks : -1;
        height = A.target[1];
        style = 3;
    } else if (what == CROSS) {
        style = 2;
    } else {
        // Chosen before the ground pass is given its ticks below; afterwards the 0 that marks it
        // would be gone and it would count as lofted.
        style = ticks != 0 ? 1 : 2;
    }
    GEOM_vectorAngle(at, &target, &v);
    // Time for a ground pass grows with distance: 640 gives 5 + 20 = 25 ticks.
    if (what == PASS && ticks == 0)
        ticks = v.dist / 128 + v.dist / 32;
    ticks = clampInt(ticks, what == SHOOT ? -1 : 0, 1600);
    // The kick-style table refines the style: 1 lofted, 2 along the ground,
    // 3 a shot name its situations.
    const uint32_t situation = style == 1 ? 1u << 4 : style == 3 ? 1u << 6 : 0;
    const int packed = KICK_chooseFirstTimeKick(ACTOR_getFacing(AI_players[player].actor), kickFlag ? 1 : 0,
                                                BALL_state.pos.y, !AI_players[player].isOutfield, situation, v.dx,
                                                v.dz);
    // The low byte of the packed result is the kick class and the next byte the family.
    requestKick(player, &v, &target, ticks, height, packed & 0xFF, (packed >> 8) & 0xFF);
    AI_players[player].kickState.firstTime = (uint8_t)(kickFlag ? 1 : 0);
    trace(player, what == SHOOT ? 'S' : what == CROSS ? 'C' : 'P', &target, ticks);
    // Started last, once the request is complete, because requestKick leaves the action to its
    // caller.
    PLAYER_setAction(player, ACTION_KICK, 0, 1, 0, 0);
    return 1;
}

// ---- reach tests ----

int CPUAI_shouldIntercept(int player, int rival)
{
    if (!CPUAI_position(player) || !CPUAI_position(rival))
        return 0;
    const AITeam &T = AI_teams[teamOf(player)];
    if (T.aiLevel < 2) {
        const uint32_t r = RNG_next();
        // Level 0 tests bit 0 and level 1 tests bit 4, so either lets about half the attempts
        // through. Level 2 skips the draw altogether.
        if (!(r & (T.aiLevel <= 0 ? 1u : 16u)))
            return 0;
    }
    const int t = BALL_ticksUntil(BALL_POINT_DESCENT);
    if (t < 0)
        return 0;
    WorldPos Q;
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &Q);
    const WorldPos &at = posOf(player);
    const int32_t p = approx(&at, &Q);
    // He must be able to cover the distance to the landing point plus 96 before the ball comes
    // down.
    if (ACTOR_getRunDistance(AI_players[player].actor, headingFrom(&at, &Q), t, 1, 0) < p + 96)
        return 0;
    const int32_t o = approx(&posOf(rival), &Q);
    const PitchGeometry &g = PITCH_geometry;
    const int team = teamOf(player);
    if (std::abs(Q.x) <= g.boxHalfWidth && std::abs(Q.z) >= g.halfLength - g.boxDepth) {
        // In the attacked box he goes even if the rival is nearer; in his own box he may be at
        // most 47 farther away.
        if (forwardZ(team, Q.z) >= 0)
            return 1;
        return p - o < 48;
    }
    if (p < o)
        return 1;
    // Elsewhere, a player who is not nearer but trails by less than 144 still tries once in 16.
    return p - o < 144 && (RNG_next() & 15) == 0;
}

// The rival is whoever holds the other team's ball-winner slot; without a position for him the
// answer is 0.
int CPU_canContestDrop(int player)
{
    if (!validPlayer(player))
        return 0;
    return CPUAI_shouldIntercept(player, AI_teams[teamOf(player) ^ 1].slots[ROLE_BALL_WINNER]);
}

int CPUAI_canReachLanding(int player)
{
    if (!CPUAI_position(player))
        return 0;
    const int t = BALL_ticksUntil(BALL_POINT_DESCENT);
    if (t < 0)
        return 0;
    WorldPos Q;
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &Q);
    const WorldPos &at = posOf(player);
    const int32_t run = ACTOR_getSprintDistance(AI_players[player].actor, headingFrom(&at, &Q), t, 1, 0);
    // Allows a shortfall of up to 48: for a point 300 away a sprint of 252 is enough.
    return run > approx(&at, &Q) - 49;
}

// Returns 1 when a sprint along his present heading covers the distance with 128 to spare, 2 when
// a sprint aimed at the point leaves 64, else 0. For a point 300 away that means 428 or 364. No
// time left also gives 0.
int CPUAI_reachClass(int player, const WorldPos *point, int ticks)
{
    if (!CPUAI_position(player) || !point || ticks <= 0)
        return 0;
    const int actor = AI_players[player].actor;
    const WorldPos &at = posOf(player);
    const int32_t d = approx(&at, point);
    // Without the turn: along the way he already runs.
    if (ACTOR_getSprintDistance(actor, ACTOR_getHeading(actor), ticks, 1, 0) - d >= 128)
        return 1;
    if (ACTOR_getSprintDistance(actor, headingFrom(&at, point), ticks, 1, 0) - d >= 64)
        return 2;
    return 0;
}

int CPUAI_isAerialChance(int player, const WorldPos *p, int ticks)
{
    if (!CPUAI_position(player) || !p)
        return 0;
    const BallState &b = BALL_state;
    const PitchGeometry &g = PITCH_geometry;
    const int team = teamOf(player);
    // 1.
    if (AI_state.playState != PLAYSTATE_IN_PLAY || b.lastKicker == player)
        return 0;
    // The ball must be, or have peaked, at 48 or higher, and the meeting point must lie between 48
    // and 96.
    if ((b.pos.y > b.peakHeight ? b.pos.y : b.peakHeight) < 48 || p->y < 48 || p->y > 96)
        return 0;
    const int32_t az = std::abs(p->z);
    if (forwardZ(team, p->z) <= 0 || std::abs(p->x) > g.widthQuarter || az < g.boxLineZ || az > g.halfLength)
        return 0;
    const WorldPos &at = posOf(player);
    const int32_t dx = p->x - at.x, dz = p->z - at.z;
    if (forwardZ(team, dz) <= 0)
        return 0;
    // 2.
    const bool steep = 3 * std::abs(dx) <= std::abs(dz);
    // The point is wide of a post and his run goes straight on or back toward the middle.
    const bool outsidePost = std::abs(p->x) > g.goalHalfWidth && (p->x > 0 ? dx <= 0 : dx >= 0);
    if (!steep && !outsidePost)
        return 0;
    // On runs closer to straight ahead than sideways, the allowed width narrows toward goal: 200
    // from the goal line, the point may be at most 50 outside the post.
    if (std::abs(dx) < std::abs(dz) && std::abs(p->x) > (g.halfLength - az) / 4 + g.goalHalfWidth)
        return 0;
    // 3.
    WorldPos land;
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &land);
    const int32_t e = approx(&at, p), q = approx(&at, &land);
    const int landIn = BALL_ticksUntil(BALL_POINT_DESCENT);
    // He already stands where the ball will land, the meeting point is farther off and there are
    // 61 ticks or more left, so he stays for the landing.
    if (e > q && q < 48 && landIn >= 61)
        return 0;
    // 4.
    const int actor = AI_players[player].actor;
    if (ACTOR_getSprintDistance(actor, headingFrom(&at, &land), ticks, 1, 0) < e)
        return 0;
    const int rival = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];
    if (CPUAI_position(rival)) {
        const WorldPos &rp = posOf(rival);
        const int32_t runs = ACTOR_getSprintDistance(AI_players[rival].actor, headingFrom(&rp, &land), ticks, 1, 0);
        // A rival who can get to the landing point with distance to spare rules the chance out; an
        // empty slot does not.
        if (approx(&rp, &land) < runs)
            return 0;
    }
    return 1;
}

// Starts from the heading straight up the pitch, or toward the wing, and bends it away from the
// opposing presser. Without a presser the plain heading is returned.
int CPUAI_clearHeading(int player)
{
    const WorldPos *at = CPUAI_position(player);
    if (!at)
        return 0;
    const int team = teamOf(player);
    const PitchGeometry &g = PITCH_geometry;
    WorldPos far{at->x, 0, attackedGoalZ(team)};
    // The wing style aims 192 inside the touchline on the side he is on; the exact middle counts
    // as the positive side.
    if (AI_teams[team].flags & TEAMBIT_WING_ATTACK)
        far.x = (at->x < 0 ? -1 : 1) * (g.halfWidth - 192);
    const int h = headingFrom(at, &far);
    const int N = AI_teams[team ^ 1].slots[ROLE_PRESSER];
    if (!CPUAI_position(N))
        return h;
    const int32_t dN = CONTACT_getPlayerDistance(player, N);
    // The angle that clears the presser by a margin, wider the closer he is: 400 away gives about
    // 113, and from about 512 the minimum of 85 takes over. Under 160 a fixed 228 is used.
    int w = dN < 160 ? 228 : MATH_asin(128, dN / 2);
    if (w < 85)
        w = 85;
    const int toN = CONTACT_getPlayerAngle(player, N);
    const int off = fold(toN - h);
    // Away from N: to the side of h that N is not on.
    const int away = off >= 0 ? -1 : 1;
    // The presser is well off the path, so the turn is measured from h and not from him. As w is
    // at least 85 here, it is 85: h 0 with him at 200 gives -85.
    if (std::abs(off) > 171)
        return fold(h + away * (w < 85 ? w : 85));
    // Otherwise the path passes him by w on the far side: h 0, presser at 50 and w 85 give -35.
    return fold(toN + away * w);
}
