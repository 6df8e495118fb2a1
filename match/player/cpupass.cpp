// The computer's passing: target rating, the candidate table, set-piece
// passes, distribution, the lead point, the follow-up kick and the pass
// pressure.
#include "match/player/cpupass.h"

#include <cstdlib>
#include <cstring>

#include "match/actor.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/cpuai.h"
#include "match/player/keeperhold.h"
#include "match/player/kick.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"

namespace {

// Called from CPUAI_distribute once target and ticks are settled, just before the ball is played;
// null until CPUAI_setPassTracer sets it, and then skipped.
CpuPassTracer tracer;

// ---- tuning tables ----

// By the team's attacking style (styleIndex 0..4).
constexpr int FORWARD_BONUS[5] = {100, 100, 80, 50, 40};
constexpr int SQUARE_BONUS[5] = {0, 10, 30, 30, 40};
constexpr int BACK_BONUS[5] = {0, 5, 10, 10, 10};
// These thresholds are compared with a candidate's score, not his bare rating. A perfect pass,
// rating 100 at facing 100, scores 100 before bonuses; at level 0 the own-third bar is 88 + 20 =
// 108, so even that pass needs zone and attack bonuses totalling 64, which add 64 / 8 = 8.
constexpr int OWN_THIRD_THRESHOLD = 88;
constexpr int ATTACKING_THRESHOLD = 75; // the attacking third and the goalkeeper
constexpr int MIDDLE_THRESHOLD = 60;
// By the team's difficulty row (aiLevel 0..2).
constexpr int LEVEL_ADDEND[3] = {20, 0, 0};

// By the team's passing style (passStyleIndex 0..2).
constexpr int VERY_SHORT_BONUS[3] = {0, 20, 0};
constexpr int SHORT_BONUS[3] = {20, 60, 30};
constexpr int MEDIUM_BONUS[3] = {40, 50, 30};
constexpr int LONG_BONUS[3] = {20, 5, 70};
// Zone bonus [wide][receiver's zone][style]; zones: deep in his own half,
// his own half near the line, the attacking half near the line, deep in the
// attacking half.
constexpr int ZONE_BONUS[2][4][3] = {
    {{0, 20, 0}, {20, 40, 0}, {20, 40, 10}, {50, 50, 50}},
    {{40, 40, 40}, {20, 0, 20}, {30, 20, 40}, {30, 20, 35}},
};

// ---- rating constants ----

constexpr int32_t MIN_PASS = 192;
constexpr int32_t LOFT_FROM = 1680;
constexpr int32_t HIGH_BALL = 96;
constexpr int32_t HIGH_BALL_MAX_PASS = 1440;
constexpr int32_t THROW_MAX_RATED = 1680;
constexpr int32_t BEHIND_SLACK = 288;
constexpr int32_t FALLEN_HALF_WIDTH = 64;
constexpr int32_t CLOSE = 240;
constexpr int32_t SHORT_PASS = 1200;
// The rating gives a loft of 0 or at least 224, so comparing with 96 separates ground passes from
// lofted ones.
constexpr int LOFTED = 96; // loft ticks above this make a lofted pass
constexpr int HEADING_NEAR = 85;


bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
// Masking to 0 or 1 keeps the result a valid index and lets the opponents be written as team ^ 1.
int teamOf(int p) { return AI_players[p].team & 1; }
int fold(int h) { return ACTOR_normHeading(h); }
int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }

// z measured toward the attacked goal.
int32_t forwardZ(int team, int32_t z) { return z * CPUAI_attackDir(team); }
// The halfway line is z 0 and counts as the attacking half.
bool inOwnHalf(int team, int32_t z) { return forwardZ(team, z) < 0; }
// Both third tests are strict, so a player exactly on a third line is in neither outer third.
bool inOwnThird(int team, int32_t z) { return forwardZ(team, z) < -std::abs(PITCH_geometry.thirdLineZ[0]); }
bool inAttackingThird(int team, int32_t z) { return forwardZ(team, z) > std::abs(PITCH_geometry.thirdLineZ[0]); }
// Inside the penalty area at the end the team attacks.
bool inAttackedBox(int team, const WorldPos *p) { return PITCH_inTeamPenaltyArea(AI_teams[team].side ^ 1, p) != 0; }
// The heading of the attacking direction.
int attackHeading(int team) { return CPUAI_attackDir(team) > 0 ? 0 : 512; }

// Level 0 adds 20 to each threshold, so that team accepts fewer passes and falls back sooner on
// its other choices.
int levelAddend(int team) { return LEVEL_ADDEND[clampInt(AI_teams[team].aiLevel, 0, 2)]; }

// Ticks the player needs to cover the distance, at the middle of his
// present speed and twice his sprint speed.
int32_t timeFor(int player, int32_t distance)
{
    const int actor = AI_players[player].actor;
    // Speeds are 16.16 fixed point, hence the 65536 below and the 64-bit arithmetic. A standing
    // player is timed at his sprint speed: at 16 a tick, 320 takes 20 ticks. One already sprinting
    // is timed at one and a half times it.
    int64_t rate = ((int64_t)ACTOR_getSpeed(actor) + 2 * (int64_t)ACTOR_getSprintSpeed(actor)) / 2;
    // Avoids a division by zero for an actor with no speed; the cap below keeps the difference of
    // two such times inside 32 bits.
    if (rate < 1)
        rate = 1;
    int64_t t = (int64_t)distance * 65536 / rate;
    return t > 0x3FFFFFFF ? 0x3FFFFFFF : (int32_t)t;
}

// Clears the pass receiver, and the human role when the taker holds it on
// a team without humans.
void clearPassRoles(int player)
{
    AITeam &t = AI_teams[teamOf(player)];
    t.slots[ROLE_PASS_RECEIVER] = AI_NONE;
    if (t.humanControllers == 0 && t.slots[ROLE_HUMAN_PLAYER] == player)
        t.slots[ROLE_HUMAN_PLAYER] = AI_NONE;
}

// A point kept the margin inside the lines.
void keepInside(WorldPos *p, int32_t marginX, int32_t marginZ)
{
    const PitchGeometry &g = PITCH_geometry;
    p->x = clampInt(p->x, -(g.halfWidth - marginX), g.halfWidth - marginX);
    p->z = clampInt(p->z, -(g.halfLength - marginZ), g.halfLength - marginZ);
}

// The vector from `from` to `to` with its length at most `limit` (and at
// least `floor`): the end point moves along the heading.
void limitedVector(const WorldPos *from, WorldPos *to, int32_t floor, int32_t limit, GeomVector *v)
{
    GEOM_vectorAngle(from, to, v);
    int32_t len = clampInt(v->dist, floor, limit);
    // The vector is measured again from the moved point so that distance, heading and end point
    // still agree. The caller's point changes too: a throw at a lead 2000 away with a limit of
    // 1600 is rated and thrown at the nearer point.
    if (len != v->dist) {
        GEOM_pointAt(from, len, v->heading, to);
        GEOM_vectorAngle(from, to, v);
    }
}

// The kick toward the target: KICK_requestTo with the loft ticks, style 1
// lofted or style 2 along the ground, then the kicking action.
void kickTo(int player, const GeomVector *v, const WorldPos *target, int32_t ticks, int flag, bool lofted)
{
    KickState *ks = &AI_players[player].kickState;
    WorldPos t{target->x, 0, target->z};
    // The action starts only if the request is accepted; a refused request leaves the player in
    // his present action.
    if (KICK_requestTo(ks, v, &t, ticks, 0, flag, lofted ? 1 : 2, lofted ? 1 : 2))
        PLAYER_setAction(player, ACTION_KICK, 0, 1, 0, 0);
}

} // namespace

// ---- rating ----

int CPUAI_ratePassTarget(int passer, int receiver, const WorldPos *target, const GeomVector *vector,
                         int32_t *loftOut)
{
    int32_t scratch;
    if (!loftOut)
        loftOut = &scratch;
    *loftOut = 0;
    // The loft has already been cleared here, so a caller may read it after any rejection. It can
    // still be non-zero beside a rating of 0, because a long pass sets it before the later
    // rejections; the rating decides whether the pass is possible.
    if (!validPlayer(passer) || !validPlayer(receiver) || !target || !vector)
        return 0;
    const int team = teamOf(passer), opp = team ^ 1;
    if (CPUAI_teamSize(team) < 2)
        return 0;
    // 1.
    const int32_t d = vector->dist;
    // Loft ticks grow with distance but never fall below 224: 1680 gives 26 + 210 = 236, while
    // 1200 gives 18 + 150 = 168 and is raised to 224. The floor matters for shorter passes that
    // must clear an opponent.
    const int32_t c = d / 64 + d / 8 > 224 ? d / 64 + d / 8 : 224;
    if (d >= LOFT_FROM)
        *loftOut = c;
    if (d < MIN_PASS || (BALL_state.pos.y > HIGH_BALL && d > HIGH_BALL_MAX_PASS) ||
        (AI_state.playState == PLAYSTATE_THROW_IN && d > THROW_MAX_RATED))
        return 0;
    const WorldPos *from = CPUAI_position(passer), *to = CPUAI_position(receiver);
    if (!from || !to)
        return 0;

    // 2. A pass into the own half, or into the attacking half outside the
    // penalty areas.
    const bool safe = inOwnHalf(team, target->z) || !PITCH_inPenaltyArea(target);

    // 3. Opponents in the way.
    bool lofted = d >= LOFT_FROM;
    // The first opponent found in the way settles the question: he either rules the pass out with
    // a return of 0, or makes it a lofted one and ends the scan.
    for (int i = 0; i < CPUAI_teamSize(opp); i++) {
        const int o = AI_teams[opp].slots[i];
        const WorldPos *op = CPUAI_position(o);
        if (!op)
            continue;
        const int32_t f = CONTACT_getPlayerDistance(passer, o);
        // Positive when the opponent is nearer the passer than the target is, negative when he is
        // beyond it. Anyone more than 288 beyond is ignored.
        const int32_t diff = d - f;
        if (diff < -BEHIND_SLACK)
            continue;
        // The angular half-width he covers: an arcsine that answers ±256
        // for a ratio beyond 1 (a player within 64 of the passer).
        const bool fallen = (AI_players[o].flags & PLAYERFLAG_FALLEN) != 0;
        int w = fallen ? MATH_asin(FALLEN_HALF_WIDTH, f) : MATH_asin(clampInt(f / 8, 64, 160), f);
        // Headings run 1024 to the turn, so the half-width stays between about 15 and 45 degrees.
        // From roughly 245 away the arcsine is already below 43 and the floor decides; within
        // about 90 the cap does.
        w = clampInt(w, 43, 128);
        const int toO = CONTACT_getPlayerAngle(passer, o);
        if (std::abs(fold(toO - vector->heading)) >= w)
            continue;
        // An opponent beyond the target is ignored when the way from him to the receiver and the
        // receiver's way to the target agree within 85, about 30 degrees: the receiver is then
        // running away from him.
        if (diff < 0 && std::abs(fold(headingFrom(op, to) - headingFrom(to, target))) < HEADING_NEAR)
            continue;
        // A fallen opponent skips every rejection below and merely turns the pass into a lofted
        // one.
        if (!fallen) {
            if (diff < 0 || (diff < CLOSE && safe))
                return 0;
            // There is no room to lift the ball over him when he is within 240 of the target or of
            // the passer, or when the pass is under 1200. Only passes of 1200 to 1679 therefore
            // reach the interception test; longer ones are in the air anyway.
            if (approx(op, target) < CLOSE || d < SHORT_PASS || f < CLOSE)
                return 0;
            if (d < LOFT_FROM) {
                // Where he meets the pass line running square to it, and
                // whether he gets there before the ball (32 a tick).
                Fixed s, co;
                MATH_sincos(vector->heading, &s, &co);
                const int32_t ux = s >> 10, uz = co >> 10; // 64 to the unit
                WorldPos x{};
                if (GEOM_intersectLinesInt(from, op, ux, uz, uz, -ux, &x)) {
                    // He already stands on the pass line, so there is no run to compare.
                    if (x.x == op->x && x.z == op->z)
                        return 0;
                    // With the crossing point 640 from the ball, the ball needs 640 / 32 = 20
                    // ticks; the pass is off if his sprint in 20 ticks covers more than his way to
                    // that point.
                    const int32_t F = GEOM_approxLength(x.x - BALL_state.pos.x, x.z - BALL_state.pos.z);
                    const int run = ACTOR_getSprintDistance(AI_players[o].actor, headingFrom(op, &x), F / 32, 0, 0);
                    if (run > approx(op, &x))
                        return 0;
                }
            }
        }
        *loftOut = c;
        lofted = true;
        break;
    }

    // 4. Times to the target.
    const WorldPos ballAt = *target;
    const int n = TEAM_findNearestToPoint(&ballAt, opp, TEAM_NO_KEY, nullptr);
    int32_t tR = timeFor(receiver, approx(to, target));
    // Without a usable nearest opponent he is taken to need four times the receiver's time, which
    // favours the pass.
    int32_t tN = validPlayer(n) && CPUAI_position(n) ? timeFor(n, approx(CPUAI_position(n), target)) : 4 * tR;
    // The ball's own travel time, doubled in the air: 1200 takes 37 ticks along the ground and 74
    // lofted.
    const int32_t u = lofted ? 2 * (d / 32) : d / 32;

    int rating;
    if (*loftOut <= LOFTED) {
        // 5. Along the ground.
        if (tN < u)
            tN = u;
        if (tR < u)
            tR = u;
        const int32_t t = tN - tR;
        // A lead of B ticks earns the full 100, and the own third asks for more than twice as
        // much. A lead of 20 rates 50 + 25 = 75 elsewhere but 50 + 11 = 61 there; 60 ticks behind
        // rates 50 - 18 = 32.
        const int32_t B = inOwnThird(teamOf(receiver), to->z) ? 90 : 40;
        if (t >= B)
            rating = 100;
        else if (t > 0)
            rating = 50 + 50 * t / B;
        else if (t > -150)
            rating = 50 - 45 * t / -150;
        else
            rating = 5;
    } else {
        // 6. In the air.
        int32_t v = tN - tR;
        // Arrivals less than 60 ticks apart in the air count as an even contest.
        if (std::abs(v) < 60) {
            rating = 50;
        } else if (v < 0) {
            if (u >= tN && u >= tR) {
                rating = 40;
            } else {
                // The opponent waits under the ball, so the receiver is measured against its
                // landing rather than the opponent's arrival. A deficit of 150 ticks rates 40 *
                // 150 / 300 = 20.
                if (u >= tN)
                    v = u - tR;
                rating = v < -300 ? 0 : 40 * (300 + v) / 300;
            }
        } else {
            if (u >= tR && u >= tN) {
                rating = 60;
            } else {
                // The mirror case: the receiver waits, so his lead runs from the ball's landing to
                // the opponent's arrival. A lead of 150 rates 60 + 20 = 80.
                if (u >= tR)
                    v = tN - u;
                rating = v > 300 ? 100 : 60 + 40 * v / 300;
            }
        }
    }
    // 7. The nearest opponent is behind the receiver's run.
    if (validPlayer(n) && CPUAI_position(n)) {
        // Adding half a turn gives the heading from the opponent toward the passer. The 25 points
        // go to a receiver whose way to the target lies within about 30 degrees of it.
        const int back = headingFrom(from, CPUAI_position(n)) + 512;
        if (std::abs(fold(back - headingFrom(to, target))) < HEADING_NEAR)
            rating = rating + 25 > 100 ? 100 : rating + 25;
    }
    return rating < 0 ? 0 : rating;
}

int CPUAI_facingFactor(int player, int heading, int mid, int low)
{
    if (!validPlayer(player))
        return low;
    const int off = std::abs(fold(heading - ACTOR_getFacing(AI_players[player].actor)));
    // Full value up to a quarter turn (256) off the player's facing, mid up to about 120 degrees,
    // low beyond. An invalid player also gets low.
    return off <= 256 ? 100 : off < 342 ? mid : low;
}

int CPUAI_attackBonus(int passer, int receiver, int category)
{
    // The random crossing line is drawn at every call.
    const uint32_t r = RNG_next();
    // This check must stay after the draw: returning earlier would consume one random number fewer
    // and shift the results of later draws.
    if (!validPlayer(passer) || !validPlayer(receiver))
        return 0;
    const int team = teamOf(passer);
    const int style = clampInt(AI_teams[team].styleIndex, 0, 4);
    int f = FORWARD_BONUS[style], s = SQUARE_BONUS[style], k = BACK_BONUS[style];
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos *rp = CPUAI_position(receiver), *pp = CPUAI_position(passer);
    if (!rp || !pp)
        return 0;
    if (inAttackedBox(teamOf(receiver), rp)) {
        f += 20;
        if (std::abs(rp->x) < 3 * g.goalHalfWidth)
            f += 30;
    }
    // The line lies 0 to 416 beyond the front edge of the box, in steps of 16, so a wide passer
    // gains the 80 points at a varying depth.
    const int32_t line = g.halfLength - g.boxDepth + 16 * (int32_t)(r % 27);
    if (forwardZ(team, pp->z) > 0 && std::abs(pp->x) > g.halfWidth - g.boxHalfWidth && forwardZ(team, pp->z) > line)
        f += 80;
    if (inOwnHalf(teamOf(receiver), rp->z) && inAttackingThird(team, pp->z))
        k = 0;
    return category == CPUPASS_FORWARD ? f : category == CPUPASS_SQUARE ? s : k;
}

// ---- the candidate table ----

namespace {

int categoryOf(int team, const WorldPos *passer, const WorldPos *target, int a, int32_t d)
{
    const PitchGeometry &g = PITCH_geometry;
    // Depths toward the attacked goal line: smaller is nearer it.
    const int32_t p = g.halfLength - forwardZ(team, passer->z);
    const int32_t q = g.halfLength - forwardZ(team, target->z);
    const bool central = std::abs(target->x) < g.boxHalfWidth;
    // From the attacking third, a target more than 384 farther from the goal line and outside the
    // box depth is a back pass. Forward needs a central target that is either within the box depth
    // or less than 171, about 60 degrees, off the attacking heading; the rest is square.
    if (inAttackingThird(team, passer->z)) {
        if (q - p > 384 && q > g.boxDepth)
            return CPUPASS_BACK;
        if (central && (q < g.boxDepth || a < 171))
            return CPUPASS_FORWARD;
        return CPUPASS_SQUARE;
    }
    if (forwardZ(team, target->z) > -g.lengthQuarter) {
        if (a < 171)
            return CPUPASS_FORWARD;
        // Past 120 degrees (341) off the attacking heading the pass is back at any length; between
        // 100 and 120 degrees it must also be at least 624 long, so a short lay-off stays square.
        if (a >= 284 && (a >= 341 || d >= 624))
            return CPUPASS_BACK;
        if (forwardZ(team, target->z) > g.lengthQuarter && central)
            return CPUPASS_FORWARD;
        return d > 1920 ? CPUPASS_BACK : CPUPASS_SQUARE;
    }
    // For a target deep in his own half, forward is left only to a wide one nearer the attacked
    // goal than the passer and within about 100 degrees of the attacking heading.
    if (q >= p || central || a > 284)
        return CPUPASS_BACK;
    return CPUPASS_FORWARD;
}

// The passing style's bonus for a pass of distance d to a receiver at rp.
int distanceBonus(int passer, int receiver, const WorldPos *rp, int32_t d, int32_t loftTicks)
{
    const PitchGeometry &g = PITCH_geometry;
    const int team = teamOf(passer), rteam = teamOf(receiver);
    const int ps = clampInt(AI_teams[team].passStyleIndex, 0, 2);
    // Each limit is the smaller of a share of the pitch and a fixed distance, so the bands shrink
    // on small pitches and stop growing on large ones.
    const int32_t shortLimit = g.lengthFifth < 960 ? g.lengthFifth : 960;
    const int32_t mediumLimit = g.lengthThird < 1680 ? g.lengthThird : 1680;
    const int32_t longLimit = g.halfLength < 2640 ? g.halfLength : 2640;
    int veryShort = VERY_SHORT_BONUS[ps], shortB = SHORT_BONUS[ps], medium = MEDIUM_BONUS[ps],
        longB = LONG_BONUS[ps];
    if (loftTicks > LOFTED)
        medium /= 2;
    // These overrides replace the style's values, including the halving for a lofted pass. With
    // style 1 a short pass to a receiver in his own third earns 2 * 60 = 120, a medium one 10 and
    // a long one nothing.
    if (inOwnThird(rteam, rp->z)) {
        medium = 10;
        shortB *= 2;
        longB = 0;
    } else if (inOwnHalf(rteam, rp->z) || inAttackingThird(team, CPUAI_position(passer)->z)) {
        if (d > mediumLimit)
            medium = longB = 0;
        else {
            medium = 15;
            longB = 5;
        }
    }
    if (d < MIN_PASS)
        return veryShort;
    if (d <= shortLimit)
        return shortB;
    if (d <= mediumLimit)
        return medium;
    if (d <= longLimit)
        return longB;
    return 0;
}

int zoneBonus(int passer, int receiver, const WorldPos *rp)
{
    const PitchGeometry &g = PITCH_geometry;
    const int ps = clampInt(AI_teams[teamOf(passer)].passStyleIndex, 0, 2);
    const int rteam = teamOf(receiver);
    const bool wide = std::abs(rp->x) >= g.widthQuarter;
    int zone;
    if (inOwnHalf(rteam, rp->z))
        zone = std::abs(rp->z) >= g.lengthQuarter ? 0 : 1;
    else
        zone = std::abs(rp->z) > g.lengthQuarter ? 3 : 2;
    return ZONE_BONUS[wide][zone][ps];
}

} // namespace

// Table entries and the indexes in best and bestOut follow the team's slots, so a result must go
// through slots to give a player. Each category has two words in best: the highest score at 2 *
// category, and the highest among candidates with large bonuses right after it.
void CPUAI_scorePassTargets(int passer, PassCandidate *table, int *best, int *bestOut, int excluded)
{
    int bestScore[CPUPASS_BEST_WORDS], overall[2] = {0, 0};
    for (int i = 0; i < CPUPASS_BEST_WORDS; i++) {
        bestScore[i] = 0;
        if (best)
            best[i] = AI_NONE;
    }
    if (bestOut)
        bestOut[0] = bestOut[1] = AI_NONE;
    // Cleared before the early return, as skipped team-mates must read as score 0 and the caller
    // reads the results either way.
    if (table)
        std::memset(table, 0, AI_TEAM_PLAYERS * sizeof *table);
    const WorldPos *pp = CPUAI_position(passer);
    if (!table || !pp)
        return;
    const int team = teamOf(passer);
    const PitchGeometry &g = PITCH_geometry;
    const int n = CPUAI_teamSize(team);
    for (int i = 0; i < n; i++) {
        const int t = AI_teams[team].slots[i];
        const WorldPos *tp = CPUAI_position(t);
        if (!tp || t == passer || !AI_players[t].isOutfield)
            continue;
        if (std::abs(tp->x) > g.halfWidth || std::abs(tp->z) > g.halfLength)
            continue;
        PassCandidate &c = table[i];
        // 1. Led toward the attacked goal.
        int32_t lead = PLAYER_distanceToBall(t) / 4;
        // The lead is a quarter of his distance to the ball, capped from 1344 on; a team-mate 800
        // away is aimed at 200 ahead of himself.
        if (lead > 336)
            lead = 336;
        const WorldPos target{tp->x, 0, tp->z + lead * CPUAI_attackDir(team)};
        GeomVector v;
        GEOM_vectorAngle(pp, &target, &v);
        const int a = std::abs(fold(v.heading - attackHeading(team)));
        c.target[0] = target.x;
        c.target[2] = target.z;
        // 2.
        c.category = categoryOf(team, pp, &target, a, v.dist);
        // 3.
        if (v.dist > g.lengthQuarter && c.category == CPUPASS_BACK)
            continue;
        int32_t loft = 0;
        int rating = CPUAI_ratePassTarget(passer, t, &target, &v, &loft);
        // A receiver in the attacked box is worth at least an even rating, but 0 stays 0 because
        // that pass has been ruled out.
        if (rating > 0 && rating < 50 && inAttackedBox(team, tp))
            rating = 50;
        c.rating = rating;
        c.loftTicks = loft;
        c.facing = CPUAI_facingFactor(passer, v.heading, 70, 35);
        // Multiplying by 655 and shifting by 16 divides by about 100; adding 2 and masking rounds
        // to a multiple of 4. Rating 75 at facing 70 gives 52. A rating of 0 ends as 0 and earns
        // no bonuses.
        c.score = ((rating * c.facing * 655 + 32768) >> 16) + 2;
        c.score &= ~3;
        // 4.
        if (c.score != 0) {
            c.zoneBonus = zoneBonus(passer, t, tp) + distanceBonus(passer, t, tp, v.dist, loft);
            c.attackBonus = CPUAI_attackBonus(passer, t, c.category);
            c.score += (c.zoneBonus + c.attackBonus) / 8;
        }
        // 5. Later team-mates win ties.
        if (c.category == excluded || c.score <= 0)
            continue;
        // Uses the full bonuses, not the eighth that went into the score. A candidate of the
        // excluded category has left the loop by now: he keeps his table entry but cannot become a
        // best.
        const bool attacking = c.zoneBonus + c.attackBonus > CPUPASS_ATTACKING;
        int *slot = best ? best + 2 * c.category : nullptr;
        if (c.score >= bestScore[2 * c.category]) {
            bestScore[2 * c.category] = c.score;
            if (slot)
                slot[0] = i;
        }
        if (c.score >= overall[0]) {
            overall[0] = c.score;
            if (bestOut)
                bestOut[0] = i;
        }
        if (attacking) {
            if (c.score >= bestScore[2 * c.category + 1]) {
                bestScore[2 * c.category + 1] = c.score;
                if (slot)
                    slot[1] = i;
            }
            if (c.score >= overall[1]) {
                overall[1] = c.score;
                if (bestOut)
                    bestOut[1] = i;
            }
        }
    }
}

// ---- set pieces and distribution ----

void CPUAI_leadPoint(int passer, int receiver, WorldPos *out)
{
    const WorldPos *rp = CPUAI_position(receiver);
    // The out point stays untouched on bad input, so the set-piece caller checks the receiver
    // before asking for it.
    if (!out || !rp || !validPlayer(passer))
        return;
    const int actor = AI_players[receiver].actor;
    // Ticks to look ahead: 640 from the ball gives 10 + 18 = 28. A receiver moving at 8 a tick is
    // led by 224 along his run; a standing one by 3 * 28 = 84 toward the centre of the goal he
    // attacks.
    const int32_t L = PLAYER_distanceToBall(receiver) / 64 + 18;
    const Fixed vx = ACTOR_getVelocityX(actor), vz = ACTOR_getVelocityZ(actor);
    int32_t len;
    int heading;
    if (ACTOR_getSpeed(actor) == 0) {
        len = 3 * L;
        heading = headingFrom(rp, &PITCH_geometry.goalCentre[AI_teams[teamOf(receiver)].side ^ 1]);
    } else {
        const int32_t dx = (int32_t)(((int64_t)vx * L) >> 16), dz = (int32_t)(((int64_t)vz * L) >> 16);
        len = GEOM_approxLength(dx, dz);
        heading = MATH_atan2(dx, dz);
    }
    if (len > 480)
        len = 480;
    *out = *rp;
    out->y = 0;
    GEOM_pointAt(rp, len, heading, out);
    keepInside(out, 160, 320);
}

int CPUAI_passFromSetPiece(int taker)
{
    if (!validPlayer(taker))
        return 0;
    const int team = teamOf(taker);
    clearPassRoles(taker);
    const int threshold = ATTACKING_THRESHOLD + levelAddend(team);
    const bool throwIn = AI_state.playState == PLAYSTATE_THROW_IN;
    const PitchGeometry &g = PITCH_geometry;
    // The three receivers are tried in role order and the first to reach the threshold gets the
    // ball, even if a later one would rate higher. Returning 0 means nobody did, with the pass
    // receiver left cleared.
    for (int role = ROLE_SET_PIECE_RECEIVER_1; role <= ROLE_SET_PIECE_RECEIVER_3; role++) {
        const int r = AI_teams[team].slots[role];
        if (!CPUAI_position(r) || r == taker || teamOf(r) != team)
            continue;
        WorldPos lead;
        CPUAI_leadPoint(taker, r, &lead);
        GeomVector v;
        // Shortened before rating: a throw is held to 192..1600, inside the range the rating
        // accepts, so distance alone does not lose a receiver.
        limitedVector(&BALL_state.pos, &lead, throwIn ? 192 : 0, throwIn ? 1600 : 2 * g.lengthThird, &v);
        int32_t loft = 0;
        if (CPUAI_ratePassTarget(taker, r, &lead, &v, &loft) < threshold)
            continue;
        if (throwIn) {
            PLAYER_throwBall(taker, v.dist, v.heading, &lead);
        } else {
            // A pass rated as a ground ball is still lifted when longer than 320: 700 gets 100 +
            // 120 = 220 ticks. Up to 320 it stays on the ground with 0 ticks.
            int32_t ticks = loft != 0 ? loft : v.dist > 320 ? v.dist / 7 + 120 : 0;
            ticks = clampInt(ticks, 0, 1600);
            if (ticks != 0)
                GEOM_makePolar(v.dist + 160, v.heading, &v);
            kickTo(taker, &v, &lead, ticks, 0, ticks != 0);
        }
        AI_teams[team].slots[ROLE_PASS_RECEIVER] = r;
        return 1;
    }
    return 0;
}

void CPUAI_distribute(int player, int kickFlag)
{
    const WorldPos *at = CPUAI_position(player);
    if (!at)
        return;
    const int team = teamOf(player);
    AITeam &T = AI_teams[team];
    const PitchGeometry &g = PITCH_geometry;
    const bool keeper = AI_players[player].action == ACTION_KEEPER_HOLD;
    const bool throwIn = AI_state.playState == PLAYSTATE_THROW_IN;
    // 1.
    clearPassRoles(player);
    const bool ownThird = inOwnThird(team, at->z);
    int threshold = ownThird ? OWN_THIRD_THRESHOLD : inAttackingThird(team, at->z) ? ATTACKING_THRESHOLD
                                                                                     : MIDDLE_THRESHOLD;
    // Replaces the zone's threshold for a keeper holding the ball, but back passes stay excluded
    // in his own third.
    if (keeper)
        threshold = ATTACKING_THRESHOLD;
    threshold += levelAddend(team);
    PassCandidate table[AI_TEAM_PLAYERS];
    int best[CPUPASS_BEST_WORDS], bestOut[2];
    CPUAI_scorePassTargets(player, table, best, bestOut, ownThird ? CPUPASS_BACK : -1);
    // Only forward candidates are considered: first the best with large bonuses, then the best of
    // any. If neither reaches the threshold, the throw-in or long-ball fallback below takes over.
    int chosen = best[2 * CPUPASS_FORWARD + 1];
    if (chosen < 0 || table[chosen].score < threshold)
        chosen = best[2 * CPUPASS_FORWARD];

    WorldPos target{};
    int32_t ticks = 0;
    int mate = AI_NONE;
    if (chosen >= 0 && table[chosen].score >= threshold) {
        mate = T.slots[chosen];
        const WorldPos candidate{table[chosen].target[0], 0, table[chosen].target[2]};
        // A target within 48 of the passer is no pass at all, so the choice is dropped and the
        // fallback used.
        if (approx(at, &candidate) < 48)
            mate = AI_NONE;
    }
    if (mate == AI_NONE)
        chosen = -1;
    if (mate != AI_NONE) {
        // 2.
        T.slots[ROLE_PASS_RECEIVER] = mate;
        // The ball goes to where he stands now; the led point in the table served for rating.
        target = *CPUAI_position(mate);
        target.y = 0;
        ticks = table[chosen].loftTicks;
        if (throwIn)
            keepInside(&target, 48, 48);
    } else if (throwIn) {
        // 3. The nearest team-mate, else down the line.
        const int near = TEAM_findNearestToPoint(&BALL_state.pos, team, AI_players[player].positionKey, nullptr);
        if (CPUAI_position(near) && near != player) {
            T.slots[ROLE_PASS_RECEIVER] = near;
            target = *CPUAI_position(near);
        } else {
            const int sx = at->x < 0 ? -1 : 1;
            // Outward on his own side and twice as far forward; cutting it to 1680 and then moving
            // it inside the lines leaves a throw along the touchline.
            target = WorldPos{at->x + 840 * sx, 0, at->z + 1680 * CPUAI_attackDir(team)};
        }
        target.y = 0;
        GeomVector v;
        limitedVector(at, &target, 0, 1680, &v);
        keepInside(&target, 48, 48);
    } else {
        // 4. Long toward the attacked goal, about a random turn.
        const int h = attackHeading(team) + 64 - (int)(RNG_next() % 128);
        WorldPos point = BALL_state.pos;
        point.y = 0;
        GEOM_pointAt(&BALL_state.pos, g.halfLength, h, &point);
        int first = AI_NONE, second = AI_NONE;
        int32_t d1 = 0x7FFFFFFF, d2 = 0x7FFFFFFF;
        for (int i = 0; i < CPUAI_teamSize(team); i++) {
            const int t = T.slots[i];
            const WorldPos *tp = CPUAI_position(t);
            if (!tp || t == player)
                continue;
            const int32_t d = approx(tp, &point);
            if (d < d1) {
                second = first;
                d2 = d1;
                first = t;
                d1 = d;
            } else if (d < d2) {
                second = t;
                d2 = d;
            }
        }
        int pick = first;
        if (first != AI_NONE) {
            for (int i = 0; i < CPUAI_teamSize(team ^ 1); i++) {
                const int o = AI_teams[team ^ 1].slots[i];
                if (CPUAI_position(o) && CONTACT_getPlayerDistance(first, o) < 144) {
                    // One opponent within 144 of the nearest team-mate is enough to switch to the
                    // second nearest. With no second the pick is empty and the ball goes to the
                    // open point, clamped to the field.
                    pick = second;
                    break;
                }
            }
        }
        if (pick != AI_NONE) {
            target = *CPUAI_position(pick);
            target.y = 0;
        } else {
            target = point;
            PITCH_clampToField(&target);
        }
        const int32_t d = approx(at, &target);
        // 1300 gives 216 + 100 = 316 ticks. The minimum of 96 keeps ticks non-zero, which is what
        // marks this kick as lofted further down.
        ticks = clampInt(d / 6 + d / 13, 96, 640);
    }
    if (tracer)
        tracer(player, table, chosen, &target, ticks);

    // 5.
    if (keeper) {
        // The drop kick receives only the rated team-mate; the long-ball fallback leaves that
        // empty, so its target does not reach the keeper.
        KEEPER_dropKick(player, mate);
        return;
    }
    GeomVector v;
    GEOM_vectorAngle(at, &target, &v);
    if (throwIn) {
        PLAYER_throwBall(player, v.dist, v.heading, &target);
        return;
    }
    // Decided before a ground pass gets its own ticks below, or every pass would count as lofted.
    const bool lofted = ticks != 0;
    if (!lofted)
        ticks = v.dist / 7;
    kickTo(player, &v, &target, ticks, kickFlag, lofted);
}

int CPUAI_levelAddend(int team) { return levelAddend(team & 1); }

void CPUAI_kickToReceiver(int player)
{
    if (!validPlayer(player))
        return;
    const int team = teamOf(player);
    const int r = AI_teams[team].slots[ROLE_PASS_RECEIVER];
    const WorldPos *rp = CPUAI_position(r);
    KickState &ks = AI_players[player].kickState;
    if (!rp || (ks.launchMethod != KICK_LAUNCH_TO_HEIGHT && ks.launchMethod != KICK_LAUNCH_SHOT))
        return;
    // Led toward the attacked goal by a sixteenth of the distance between the two: 800 apart moves
    // the aim 50.
    WorldPos target{rp->x, 0, rp->z + CONTACT_getPlayerDistance(player, r) / 16 * CPUAI_attackDir(team)};
    const WorldPos &from = BALL_state.pos;
    GeomVector v;
    GEOM_vectorAngle(&from, &target, &v);
    if (ks.launchA != 0) {
        KICK_setLaunch(player, ks.launchMethod, 1, &target, v.dist / 4, ks.launchB, ks.spin);
        return;
    }
    // Beyond 800 the aim point is pulled back along the same heading; a very near receiver is
    // aimed past, at 80.
    const int32_t d = clampInt(v.dist, 80, 800);
    GEOM_pointAt(&from, d, v.heading, &target);
    int32_t power = d > 320 ? d / 128 : d / 256;
    if (power < 15)
        power = 15;
    target.y = -192;
    KICK_setLaunch(player, KICK_LAUNCH_AT_SPEED, 1, &target, power * 65536, 0, ks.spin);
}

int CPUAI_passPressure(int passer, int receiver, int32_t distance)
{
    if (!validPlayer(passer) || !validPlayer(receiver))
        return 0;
    int budget = 2;
    // The closer the receiver, the smaller the circles in which opponents count: a pass of 400
    // checks 112 around the passer and 160 around the receiver, while long ones reach 288 and 384.
    const int32_t cP = clampInt(distance - 288, 48, 288), cR = clampInt(distance - 240, 48, 384);
    const int opp = teamOf(passer) ^ 1;
    for (int i = 0; i < CPUAI_teamSize(opp) && budget > 0; i++) {
        const int o = AI_teams[opp].slots[i];
        if (!CPUAI_position(o))
            continue;
        int near = AI_NONE;
        int32_t dist = CONTACT_getPlayerDistance(passer, o);
        // The passer is tested first, so an opponent close to both is charged once, by his
        // distance to the passer.
        if (dist < cP) {
            near = passer;
        } else {
            dist = CONTACT_getPlayerDistance(receiver, o);
            if (dist < cR)
                near = receiver;
        }
        if (near == AI_NONE)
            continue;
        const bool behind = PLAYER_relativeSide(near, o, -1) == 1;
        // The budget starts at 2 for an unpressed pass. One opponent within 48 and not behind uses
        // it all; others cost 1 each, so two of them do the same.
        budget -= dist < 48 && !behind ? 2 : 1;
    }
    return budget < 0 ? 0 : budget;
}

// ---- the throw ----

void PLAYER_throwBall(int player, int32_t distance, int heading, const WorldPos *target)
{
    if (!validPlayer(player))
        return;
    (void)target; // the throw goes the clamped length along the heading
    // With this clamp the peak below ranges from 96 + 20 = 116 to 96 + 240 = 336.
    const int32_t len = clampInt(distance, 160, 1920);
    GeomVector v;
    GEOM_makePolar(len, heading, &v);
    WorldPos to = BALL_state.pos;
    GEOM_pointAt(&BALL_state.pos, len, heading, &to);
    to.y = 0;
    // From the hands over the arc's peak (96 + length / 8 high) and down to
    // the point.
    if (KICK_prepare(player, &v, KICK_LAUNCH_TO_HEIGHT, 1, &to, 96 + len / 8, 0, 0, KICK_CLASS_THROW,
                     KICK_FAMILY_FIXED_B))
        PLAYER_setAction(player, ACTION_KICK, 0, 1, 0, 0);
}

void CPUAI_setPassTracer(CpuPassTracer t) { tracer = t; }
