// The attacking options of a computer ball carrier.
#include "match/player/cpuopt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/curve.h"
#include "match/pitch.h"
#include "match/player/cpuai.h"
#include "match/player/player.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"

namespace {

constexpr int SHOOTING_GRADE = 5;
constexpr int32_t MAX_POWER = 55;
constexpr int32_t LINE_MARGIN = 144;
constexpr int32_t FAR_FROM_MATE = 480;
constexpr int32_t KEEPAWAY_RANGE = 800;
constexpr int32_t PRESSED = 400;
constexpr int32_t DRIBBLE_MARGIN = 200;
constexpr int32_t WALL_BLOCKER_RANGE = 192;
constexpr Fixed WALL_CONE = 30 * 65536;
constexpr int32_t CLEARANCE_LENGTH = 2880;
constexpr int32_t CLEARANCE_TICKS = 120;
constexpr int32_t CROSS_HEIGHT = 144;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
// Does no range check of its own, so the player must be valid before the call. The mask keeps the
// result at 0 or 1, fit to index AI_teams.
int teamOf(int p) { return AI_players[p].team & 1; }
int signOf(int32_t v) { return (v > 0) - (v < 0); }
int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t exact(const WorldPos *a, const WorldPos *b)
{
    GeomVector v;
    return GEOM_vectorExact(a, b, &v);
}
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
Vec3 planePoint(const WorldPos *p) { return Vec3{(float)p->x, 0.0f, (float)p->z}; }

// The attacked goal line.
int32_t attackedLine(int team) { return PITCH_geometry.goalLineZ[(AI_teams[team].side & 1) ^ 1]; }

// The meaning of a, b, c and lofted depends on the kind. A shot stores power and the announced
// flag in a and b; a pass or cross stores receiver and ticks there; a one-two stores the wall
// player, the blocker and the carrier in a, b and c.
void setOption(CpuOption *out, int kind, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c,
               int32_t lofted)
{
    *out = CpuOption{kind, {x, y, z}, a, b, c, lofted};
}

// 1 when an opponent of the team on the pitch stands in the map's triangle.
bool opponentIn(int team, const RegionMap *map)
{
    // The map is tested against every opposing slot that has a position; empty slots are skipped.
    // Callers rebuild the triangle just before they ask.
    const int opp = team ^ 1;
    for (int i = 0; i < CPUAI_teamSize(opp); i++) {
        const WorldPos *p = CPUAI_position(AI_teams[opp].slots[i]);
        if (!p)
            continue;
        const Vec3 v = planePoint(p);
        if (AIMAP_findRegion(&v, map) != VORONOI_NONE)
            return true;
    }
    return false;
}

// The region of the map whose site the player owns, 255 none.
int cellOf(const RegionMap *map, int player)
{
    for (int r = 0; r < map->siteCount; r++)
        if (map->sites[r].owner == player)
            return r;
    return VORONOI_NONE;
}

// ---- shots ----

// When a computer carrier shoots: ai.ini's CPUSHOT_ keys, each standing at
// its built-in value when the ini leaves it out.
struct ShotLimits {
    int nearRange = 1440;  // the near long-shot chance, to the goal's centre
    int farRange = 2160;   // the far one
    int nearGrade = 3;     // the shooting grade each needs at least
    int farGrade = 6;
    int nearSpace = 48;    // the near one: the covering opponent this far from the ball
    int keeperClose = 576; // a keeper this close shoots only through a gap...
    int keeperNear = 960;  // ...this near, with a covering opponent on him
    int openGap = 28;      // the gap beside the keeper worth aiming at...
    int keeperReach = 0;   // ...beyond the reach of his hands, this far to his side
    int missClose = 3;     // tenths of the general shots that miss: keeper close,
    int missOpen = 4;      // an open corner,
    int missAimed = 3;     // an aimed shot from near
};

ShotLimits shotLimits()
{
    ShotLimits l;
    CONFIG_readint("CPUSHOT_NEAR_CHANCE_RANGE", &l.nearRange);
    CONFIG_readint("CPUSHOT_FAR_CHANCE_RANGE", &l.farRange);
    CONFIG_readint("CPUSHOT_NEAR_CHANCE_GRADE", &l.nearGrade);
    CONFIG_readint("CPUSHOT_FAR_CHANCE_GRADE", &l.farGrade);
    CONFIG_readint("CPUSHOT_NEAR_CHANCE_SPACE", &l.nearSpace);
    CONFIG_readint("CPUSHOT_KEEPER_CLOSE", &l.keeperClose);
    CONFIG_readint("CPUSHOT_KEEPER_NEAR", &l.keeperNear);
    CONFIG_readint("CPUSHOT_OPEN_GAP", &l.openGap);
    CONFIG_readint("CPUSHOT_KEEPER_REACH", &l.keeperReach);
    CONFIG_readint("CPUSHOT_MISS_TENTHS_CLOSE", &l.missClose);
    CONFIG_readint("CPUSHOT_MISS_TENTHS_OPEN", &l.missOpen);
    CONFIG_readint("CPUSHOT_MISS_TENTHS_AIMED", &l.missAimed);
    return l;
}

// The aim of a miss: wide and high of the near post, or at the keeper.
void missAim(const WorldPos *carrier, const WorldPos *keeper, int32_t G, WorldPos *aim)
{
    const PitchGeometry &g = PITCH_geometry;
    // Even draws go off target: up to 95 beyond the post and up to 47 above the bar, on the
    // carrier's side. From x 0 the sign is 0, so the aim is over the middle of the bar.
    if ((RNG_next() & 1) == 0) {
        const int32_t wide = g.goalHalfWidth + (int32_t)(RNG_next() % 96);
        const int32_t high = g.goalHeight + (int32_t)(RNG_next() % 48);
        *aim = WorldPos{signOf(carrier->x) * wide, high, G};
    } else {
        // Shifts the aim from 48 on one side of the keeper to 47 on the other, at half the goal's
        // height. Without a keeper the same spread lies around the middle of the goal line.
        const int32_t off = (int32_t)(RNG_next() % 96);
        *aim = keeper ? WorldPos{keeper->x - off + 48, g.goalHeight / 2, keeper->z}
                      : WorldPos{-off + 48, g.goalHeight / 2, G};
    }
}

void shotAt(int player, CpuOption *out, const WorldPos *aim, float factor, int announced)
{
    setOption(out, CPUOPT_SHOT, aim->x, aim->y, aim->z, CPUAI_shotPower(player, factor), announced, 0, 0);
}

// A general aim, a miss with the probability tenths in ten.
void generalShot(int player, CpuOption *out, WorldPos aim, const WorldPos *keeper, int tenths)
{
    const WorldPos *c = CPUAI_position(player);
    // With tenths at 3, the draws 0, 1 and 2 miss, so three shots in ten. The miss and power draws
    // are both made whatever the outcome, and missAim draws more only for a miss.
    const bool miss = (int)(RNG_next() % 10) < tenths;
    const float factor = 0.80f + (float)(RNG_next() % 15) * 0.01f;
    if (miss)
        missAim(c, keeper, aim.z, &aim);
    shotAt(player, out, &aim, factor, 0);
}

} // namespace

// Multiplies a curve value for the shot's strength by one for the player's shooting grade. The
// product is capped before it is cut to whole units, then raised to at least 1: 40 times 1.5 gives
// 60 and so 55, while 0.4 gives 1. A player out of range counts as grade 0.
int CPUAI_shotPower(int player, float factor)
{
    const int grade = validPlayer(player) ? AI_players[player].attribs[SHOOTING_GRADE] : 0;
    float a = 0.0f, b = 0.0f;
    CURVE_evaluate("SHOT_POWER", factor, &a);
    CURVE_evaluate("SHOT_ATTRIB_POWER", (float)grade, &b);
    const float p = a * b;
    int power = p >= (float)MAX_POWER ? MAX_POWER : (int)p;
    return power < 1 ? 1 : power;
}

// Compares the angles, seen from the shooter, between the keeper and each post, and returns the
// side of the larger as -1 or +1 in x. Equal gaps, or a missing position, give -1.
int CPUAI_chooseShotSide(int shooter, int keeper, int *gapOut)
{
    int gaps[2] = {0, 0}; // -x side, +x side
    const WorldPos *pp = CPUAI_position(shooter), *kp = CPUAI_position(keeper);
    if (pp && kp) {
        const int team = teamOf(shooter);
        const float px = (float)pp->x, pz = (float)pp->z, kx = (float)kp->x, kz = (float)kp->z;
        const float ex = px - kx, ez = pz - kz;
        const float len = std::sqrt(ex * ex + ez * ez);
        const int32_t pk = (int32_t)len;
        if (len > 0.0f) {
            const float dx = ex / len, dz = ez / len;
            for (int side = 0; side < 2; side++) {
                const float qx = (float)((side ? 1 : -1) * PITCH_geometry.goalHalfWidth);
                const float qz = (float)attackedLine(team);
                // Finds where the line from shooter to post crosses the plane through the keeper
                // square to the shooter. With the shooter at (0, 0), the keeper at (0, 300) and
                // the post at (200, 600), t is 300 / 600 = 0.5, the crossing is (100, 300), and
                // the gap is the angle of 100 across at 300 away.
                const float proj = (px - qx) * dx + (pz - qz) * dz;
                // The line to this post runs parallel to the keeper's plane and never crosses it.
                // Skipping it avoids a division by zero and leaves the gap at 0.
                if (proj == 0.0f)
                    continue;
                const float t = (ex * dx + ez * dz) / proj;
                const float xx = px + (qx - px) * t, xz = pz + (qz - pz) * t;
                const float kxLen = std::sqrt((xx - kx) * (xx - kx) + (xz - kz) * (xz - kz));
                gaps[side] = std::abs(MATH_atan2((int32_t)kxLen, pk));
            }
        }
    }
    const int s = gaps[1] > gaps[0] ? 1 : -1;
    if (gapOut)
        *gapOut = gaps[s > 0 ? 1 : 0];
    return s;
}

// Works down from the clearest chance to the weakest and stops at the first that fits. A return of
// 1 does not always mean a shot: with a clear corridor but no good aim, the proposal can be a
// dribble toward the goal.
int CPUAI_optionShot(int player, CpuOption *out, const WorldPos *aimPoint)
{
    const WorldPos *c = CPUAI_position(player);
    if (!c || !out)
        return 0;
    AIPlayer &P = AI_players[player];
    const int team = teamOf(player);
    const PitchGeometry &g = PITCH_geometry;
    const int32_t G = attackedLine(team);
    // For a one-touch kick the corridor and the distances to goal and keeper start from the meet
    // point. The own-half test, the shooting angle and the choice of side still use where the
    // player stands now.
    const WorldPos S = aimPoint ? *aimPoint : *c;
    const WorldPos goal{0, 0, G};
    const int32_t D = exact(&S, &goal);
    const int sx = signOf(S.x);
    // 1. Never from his own half.
    if (signOf(c->z) == signOf(g.goalLineZ[AI_teams[team].side & 1]))
        return 0;
    // 2.
    const int C = AIMAP_getCoveringOpponent(player);
    const ShotLimits L = shotLimits();
    int K = AI_NONE;
    // corridor is 1 when the wide cone is clear, 2 when only the narrow lane is, and 0 when
    // neither is. The later steps treat 1 and 2 differently.
    int corridor = CPUAI_isShotCorridorClear(team, &S, &K) ? 1 : 0;
    if (corridor == 0) {
        const int wideKeeper = K;
        K = AI_NONE;
        if (CPUAI_isShotLaneClear(team, &S, &K))
            corridor = 2;
        // The narrow lane is a thin wedge at the shooter's feet: a keeper
        // who has come out to him stands in the way even beside it, and is
        // the keeper to beat, not an open goal.
        const WorldPos *wk = CPUAI_position(wideKeeper);
        // With the default of 576, a keeper 400 from the ball who was found only by the wide test
        // is put back as the one to beat. At 700 he stays out, and step 5 sees an open goal.
        if (K == AI_NONE && wk && exact(wk, &S) < L.keeperClose)
            K = wideKeeper;
    }
    const WorldPos *kp = CPUAI_position(K);
    // 3. Outfield players in both the wide cone and the narrow lane leave
    // no shot, keeper or not: with the keeper off the lane the goal is not
    // open, and a shot at its middle would go straight at them.
    if (corridor == 0)
        return 0;
    // 4.
    const int32_t KD = kp ? exact(kp, &S) : 100000;
    // 5. Nobody to beat.
    if (!kp) {
        // This shot skips the miss draw and goes to the middle of the goal at half height.
        const WorldPos aim{0, g.goalHeight / 2, G};
        shotAt(player, out, &aim, 0.8f, 1);
        return 1;
    }
    const int grade = P.attribs[SHOOTING_GRADE];
    const WorldPos postPoint{sx * (g.goalHalfWidth - 8), 0, G};
    const WorldPos top{signOf(c->x) * (g.goalHalfWidth - 16), g.goalHeight - 16, G};
    const int angle = std::abs(MATH_atan2(std::abs(c->x - top.x), std::abs(c->z - G)));
    // 6. The one-off long-shot chances.
    if (corridor != 1) {
        // Having no covering opponent counts as having space. Only corridor 2 gets this far, since
        // 0 has already returned.
        const bool cFar = !validPlayer(C) || PLAYER_distanceToBall(C) > L.nearSpace;
        if (P.shotChanceNear && D < L.nearRange && grade >= L.nearGrade && cFar &&
            PLAYER_isInFacingCone(player, &postPoint, 120) && angle < 171) {
            // The chance is spent as soon as the proposal is built, whether the shot turns out on
            // target or not. Gathering options therefore changes the player's state, and asking
            // twice can give different answers.
            P.shotChanceNear = 0;
            const bool on = (RNG_next() & 1) == 0;
            WorldPos aim = top;
            if (on) {
                shotAt(player, out, &aim, 0.80f + (float)(RNG_next() % 19) * 0.01f, 1);
            } else {
                const float f = 0.95f + (float)(RNG_next() % 5) * 0.01f;
                missAim(c, kp, G, &aim);
                shotAt(player, out, &aim, f, 1);
            }
            return 1;
        }
        // Also tried when the near chance fails. It allows more distance but asks for a higher
        // grade, a narrower facing cone and a smaller angle, and ignores the covering opponent.
        if (P.shotChanceFar && D < L.farRange && grade >= L.farGrade && PLAYER_isInFacingCone(player, &postPoint, 60) &&
            angle < 114) {
            P.shotChanceFar = 0;
            const bool on = (RNG_next() & 1) == 1;
            WorldPos aim = top;
            const float f = 0.95f + (float)(RNG_next() % 5) * 0.01f;
            if (!on)
                missAim(c, kp, G, &aim);
            shotAt(player, out, &aim, f, 1);
            return 1;
        }
    }
    // 7. The general aim.
    int gap = 0;
    // s picks the side for every aim below. The gap can turn negative once the keeper's reach is
    // taken off, and then fails each openGap test.
    const int s = CPUAI_chooseShotSide(player, K, &gap);
    // The gap is measured to the keeper's body; what his hands reach to
    // that side is not open, and a keeper near the shooter covers a wide
    // angle with them.
    if (L.keeperReach > 0)
        gap -= std::abs(MATH_atan2(L.keeperReach, KD > 0 ? KD : 1));
    const int32_t tx = s * (g.goalHalfWidth - 16);
    if (KD < L.keeperClose) {
        // A close keeper without a gap ends the search here, so not even the dribble at the bottom
        // is proposed. With a gap the aim is low, at height 16.
        if (gap <= L.openGap)
            return 0;
        generalShot(player, out, WorldPos{tx, 16, G}, kp, L.missClose);
        return 1;
    }
    const WorldPos farPost{-tx, 0, G};
    const bool cClose = validPlayer(C) && PLAYER_distanceToBall(C) < 144 && KD < L.keeperNear;
    // Two ways to a high shot at the open side: through the narrow lane with the opposite post in
    // range, or under pressure, with the opponent within 144 of the ball and the keeper nearer
    // than keeperNear.
    if (gap > L.openGap && ((corridor == 2 && exact(c, &farPost) < L.nearRange) || cClose)) {
        generalShot(player, out, WorldPos{tx, g.goalHeight - 16, G}, kp, L.missOpen);
        return 1;
    }
    if (corridor == 1) {
        // Only a one-touch kick takes this branch. D is the distance to the goal's centre, so
        // keeperNear limits the range to goal here.
        if (aimPoint && D <= L.keeperNear && gap > L.openGap) {
            generalShot(player, out, WorldPos{tx, g.goalHeight - 16, G}, kp, L.missAimed);
            return 1;
        }
        if (std::abs(G - c->z) > g.goalAreaDepth) {
            const int32_t cover = validPlayer(C) ? PLAYER_distanceToBall(C) : 0;
            // Carries the ball toward the open corner while he is still outside the goal area's
            // depth. Unlike in CPUAI_optionDribble, both a and b are 1, whatever the opponent's
            // distance.
            setOption(out, CPUOPT_DRIBBLE, tx, 0, G, 1, 1, cover, 0);
            return 1;
        }
    }
    return 0;
}

// ---- passes ----

namespace {

// Beyond the line means farther from the halfway line on the same side. With the line at 1000, z
// 1200 is beyond it, but 900 and -1200 are not. A line at 0 has no sign, so nobody is beyond it.
bool offsidePlaced(int32_t z, int32_t line) { return std::abs(z) > std::abs(line) && signOf(z) == signOf(line); }

bool skippedOffside(int mate, int32_t line)
{
    const WorldPos *p = CPUAI_position(mate);
    return p && offsidePlaced(p->z, line) && CONFIG_getint("CPURUNOFFSIDE") == 0;
}

// The last vertex of the opponents' cells that qualifies as a through-pass
// point; its receiver in *receiver.
bool throughVertex(int carrier, int32_t line, WorldPos *out, int *receiver)
{
    const int team = teamOf(carrier);
    const bool carrierInBox = PITCH_inPenaltyArea(CPUAI_position(carrier)) != 0;
    CpuForwardVertex corners[CPUAI_MAX_FORWARD_VERTICES];
    const int n = CPUAI_forwardVertices(team, line, corners);
    bool found = false;
    // Later matches overwrite earlier ones, so the order of the corners decides the receiver;
    // leaving the loop early would change the choice.
    for (int i = 0; i < n; i++) {
        const CpuForwardVertex &c = corners[i];
        const int r = c.owner;
        if (!validPlayer(r) || r == carrier || teamOf(r) != team)
            continue;
        // The corner must lie nearer a goal line than its owner, so that he runs forward onto the
        // ball.
        if (std::abs(c.at.z) <= std::abs(c.ownerZ) || skippedOffside(r, line))
            continue;
        if (carrierInBox && !PITCH_inPenaltyArea(&c.at))
            continue;
        *out = c.at;
        *receiver = r;
        found = true;
    }
    return found;
}

// The last team-mate two thirds of the way to whose forward cell point lies
// a through-pass point.
bool throughMate(int carrier, int32_t line, WorldPos *out, int *receiver)
{
    const int team = teamOf(carrier), dir = CPUAI_attackDir(team);
    const bool carrierInBox = PITCH_inPenaltyArea(CPUAI_position(carrier)) != 0;
    bool found = false;
    for (int i = 0; i < CPUAI_teamSize(team); i++) {
        const int r = AI_teams[team].slots[i];
        const WorldPos *rp = CPUAI_position(r);
        if (!rp || r == carrier)
            continue;
        WorldPos f;
        AIMAP_getCellForwardPoint(&f, r);
        // Multiplies before dividing to keep whole-unit precision. A mate at z 600 with his
        // forward point at z 1500 gets V at 600 + 900 * 2 / 3 = 1200.
        const WorldPos V{rp->x + (f.x - rp->x) * 2 / 3, 0, rp->z + (f.z - rp->z) * 2 / 3};
        if ((carrierInBox && !PITCH_inPenaltyArea(&V)) || skippedOffside(r, line))
            continue;
        if (std::abs(V.z) <= std::abs(line) || signOf(V.z) != dir)
            continue;
        // The run must be longer than 480 and start more than 144 short of the offside line.
        // Attacking toward +z with the line at 1000, a mate going straight from 600 to 1200 passes
        // with 600 and 400; one starting at 900 is only 100 short and is refused.
        if (exact(rp, &V) <= FAR_FROM_MATE || (int64_t)(line - rp->z) * dir <= LINE_MARGIN)
            continue;
        *out = V;
        *receiver = r;
        found = true;
    }
    return found;
}

} // namespace

// Looks for a corner of the opponents' cells first and tries a team-mate's forward run only when
// none qualifies. Both searches are given the same offside line.
int CPUAI_optionThroughPass(int player, CpuOption *out)
{
    const WorldPos *c = CPUAI_position(player);
    if (!c || !out)
        return 0;
    int32_t line = 0;
    TEAM_getOffsideLine(teamOf(player), &line);
    WorldPos V{};
    int r = AI_NONE;
    if (!throughVertex(player, line, &V, &r) && !throughMate(player, line, &V, &r))
        return 0;
    const int32_t ticks = AIMAP_estimateReachTicks(r, &V);
    // AIMAP_passTriangle is a shared work area that the one-two also overwrites, so it must be
    // built right before the open-space test. The ticks are passed as 16.16 fixed point.
    AIMAP_buildSector(&AIMAP_passTriangle, c, &V, ticks * 65536);
    const int lofted = AIMAP_isOpenSpace(player, r, &AIMAP_passTriangle, V.x, V.z) ? 0 : 1;
    setOption(out, CPUOPT_THROUGH_PASS, V.x, 0, V.z, r, ticks, 1, lofted);
    return 1;
}

// Passes to keep possession only when an opponent covers the carrier within 800. A first search
// takes the first spot that is good enough; a second, for a pressed or cornered carrier, compares
// all open spots.
int CPUAI_optionKeepAway(int player, CpuOption *out)
{
    const WorldPos *c = CPUAI_position(player);
    if (!c || !out)
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    const int C = AIMAP_getCoveringOpponent(player);
    const WorldPos *cp = CPUAI_position(C);
    if (!cp)
        return 0;
    // Distance to the nearest touchline or goal line.
    const int32_t E = std::min(g.halfWidth - std::abs(c->x), g.halfLength - std::abs(c->z));
    const int32_t dC = approx(c, cp);
    if (dC > KEEPAWAY_RANGE)
        return 0;
    int mode = CONFIG_getint("CPUTARGET");
    // Modes from 1 up index landmarkDistance at mode - 1, so a value outside the range falls back
    // to 0, the choice by opponents' distance.
    if (mode < 0 || mode > AIMAP_LANDMARKS)
        mode = 0;
    SupportSpot spots[AI_TEAM_PLAYERS];
    int count = 0;
    AIMAP_findPassingSpots(player, spots, &count, AI_TEAM_PLAYERS);
    SupportSpot own{};
    AIMAP_getLandmarkDistances(&own, player);
    // First pass.
    for (int i = 0; i < count; i++) {
        const SupportSpot &s = spots[i];
        if (!s.open)
            continue;
        const bool take = mode == 0 ? s.oppDistance > dC && s.playerDistance > FAR_FROM_MATE
                                    : s.landmarkDistance[mode - 1] > own.landmarkDistance[mode - 1];
        if (take) {
            setOption(out, CPUOPT_PASS, s.x, 0, s.z, s.mate, s.reachTicks + 10, 0, 0);
            return 1;
        }
    }
    // The second search runs when either distance is under 400: an opponent 500 away still leads
    // to it if the pitch edge is 350 away.
    if (dC >= PRESSED && E >= PRESSED)
        return 0;
    // Pressed or cornered: the freest spot, or the one nearest the landmark.
    int pick = -1;
    // Mode 0 looks for the largest opponent distance and starts from 0; the landmark modes look
    // for the smallest and start from a high bound. The comparisons are strict, so the earlier of
    // two equal spots is kept.
    int32_t bound = mode == 0 ? 0 : 1000000;
    for (int i = 0; i < count; i++) {
        const SupportSpot &s = spots[i];
        if (!s.open)
            continue;
        if (mode == 0) {
            if (s.playerDistance > FAR_FROM_MATE && s.oppDistance > bound) {
                bound = s.oppDistance;
                pick = i;
            }
        } else if (s.landmarkDistance[mode - 1] < bound) {
            bound = s.landmarkDistance[mode - 1];
            pick = i;
        }
    }
    if (pick < 0)
        return 0;
    const SupportSpot &s = spots[pick];
    setOption(out, CPUOPT_PASS, s.x, 0, s.z, s.mate, s.reachTicks < 1 ? 5 : s.reachTicks, 1, 0);
    return 1;
}

int CPUAI_optionDribble(int player, CpuOption *out)
{
    const WorldPos *c = CPUAI_position(player);
    if (!c || !out)
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    const int team = teamOf(player), dir = CPUAI_attackDir(team);
    WorldPos t;
    AIMAP_getCellForwardPoint(&t, player);
    // Multiplying by the direction makes the attacking half positive for both teams. Past this
    // mark the target changes from the cell's forward point to the cell corner nearest the aim.
    if (c->z * dir > g.lengthQuarter) {
        WorldPos aim{0, 0, dir * (g.halfLength - g.boxDepth)};
        // A winger outside the penalty area's width keeps to his flank and
        // goes on toward the goal line, to cross from there.
        if (CONFIG_getint("CPUDRIBBLE_BYLINE") && std::abs(c->x) > g.boxHalfWidth)
            aim = WorldPos{c->x, 0, dir * g.halfLength};
        AIMAP_getNearestCellVertex(&t, player, &aim);
    }
    // Applied last, so that no target, the goal-line aim included, comes within 200 of the pitch's
    // edge.
    t.x = clampInt(t.x, -(g.halfWidth - DRIBBLE_MARGIN), g.halfWidth - DRIBBLE_MARGIN);
    t.z = clampInt(t.z, -(g.halfLength - DRIBBLE_MARGIN), g.halfLength - DRIBBLE_MARGIN);
    const WorldPos *cp = CPUAI_position(AIMAP_getCoveringOpponent(player));
    // A distance of 0 also stands for no covering opponent. The pressed flag in a tests cp
    // separately, so 0 alone does not set it.
    const int32_t cover = cp ? approx(c, cp) : 0;
    setOption(out, CPUOPT_DRIBBLE, t.x, 0, t.z, cp && cover < DRIBBLE_MARGIN ? 1 : 0, 0, cover, 0);
    return 1;
}

// Proposes a cross only from four regions of the first scenario map. The receiver is the team-mate
// whose cell holds the point 16 in front of the goal; if the carrier owns that cell himself, there
// is no cross.
int CPUAI_optionCross(int player, CpuOption *out)
{
    const WorldPos *c = CPUAI_position(player);
    if (!c || !out || AIMAP_scenarioCount < 1)
        return 0;
    const Vec3 at = planePoint(c);
    const int zone = AIMAP_findRegion(&at, &AIMAP_scenario[0]);
    if (zone != 0 && zone != 1 && zone != 7 && zone != 9)
        return 0;
    const int team = teamOf(player);
    const WorldPos mouth{0, 0, attackedLine(team) - 16 * CPUAI_attackDir(team)};
    const RegionMap &own = AIMAP_diagram[AIMAP_TEAM0 + team];
    const Vec3 m = planePoint(&mouth);
    const int cell = AIMAP_findRegion(&m, &own);
    if (cell == VORONOI_NONE || cell >= own.siteCount)
        return 0;
    const int r = own.sites[cell].owner;
    const WorldPos *rp = CPUAI_position(r);
    if (!rp || r == player)
        return 0;
    // Meets the receiver halfway: with the mouth at x 0 and the receiver at x 200, the ball is
    // aimed at x 100.
    WorldPos target{(mouth.x + rp->x) / 2, CROSS_HEIGHT, (mouth.z + rp->z) / 2};
    int32_t ticks = AIMAP_estimateReachTicks(r, &target);
    // The average speed the receiver needs to be there in time, for example 300 units in 60 ticks
    // gives 5. Raising the ticks to at least 1 keeps the division valid.
    const int32_t speed = exact(rp, &target) / (ticks < 1 ? 1 : ticks);
    setOption(out, CPUOPT_CROSS, target.x, target.y, target.z, r, ticks, speed, 1);
    return 1;
}

// Needs three things in turn: an opponent close ahead in the carrier's own cell, a free team-mate
// in a neighbouring cell, and a clear return path behind that opponent. In both searches the last
// match is kept.
int CPUAI_optionWallPass(int player, CpuOption *out)
{
    const WorldPos *c = CPUAI_position(player);
    if (!c || !out)
        return 0;
    const int team = teamOf(player), opp = team ^ 1, dir = CPUAI_attackDir(team);
    const RegionMap &own = AIMAP_diagram[AIMAP_TEAM0 + team];
    const int cell = cellOf(&own, player);
    if (cell == VORONOI_NONE)
        return 0;
    // 1. The opponent in his cell just ahead of him.
    int B = AI_NONE;
    for (int i = 0; i < CPUAI_teamSize(opp); i++) {
        const int o = AI_teams[opp].slots[i];
        const WorldPos *op = CPUAI_position(o);
        if (!op)
            continue;
        const Vec3 v = planePoint(op);
        if (AIMAP_inRegion(&v, &own, cell) && signOf(op->z - c->z) == dir && approx(c, op) < WALL_BLOCKER_RANGE)
            B = o;
    }
    const WorldPos *bp = CPUAI_position(B);
    if (!bp)
        return 0;
    // 2. A team-mate across an edge of his cell, ahead, in front of him and
    // with nobody in between.
    int W = AI_NONE;
    EdgeWalk walk;
    for (int e = AIMAP_beginEdgeWalk(&walk, &own, cell); e != VORONOI_NONE; e = AIMAP_nextEdge(&walk)) {
        // The twin is the same edge seen from the neighbouring cell, so its site names the
        // neighbour. An edge without a twin has no cell on the other side.
        const int twin = own.edges[e].twin;
        if (twin == VORONOI_NONE || twin >= own.edgeCount)
            continue;
        const int site = own.edges[twin].site;
        if (site >= own.siteCount)
            continue;
        const int w = own.sites[site].owner;
        const WorldPos *wp = CPUAI_position(w);
        if (!wp || w == player || teamOf(w) != team)
            continue;
        if (signOf(wp->z - c->z) != dir || !PLAYER_isFacingPlayer(player, w, 90))
            continue;
        AIMAP_buildCone(&AIMAP_passTriangle, c, wp, WALL_CONE);
        if (!opponentIn(team, &AIMAP_passTriangle))
            W = w;
    }
    const WorldPos *wp = CPUAI_position(W);
    if (!wp)
        return 0;
    // 3. The return point beyond the blocker.
    const int32_t n = (int32_t)((float)exact(c, wp) * 0.1f);
    // The return point lies straight ahead of the carrier at seven tenths of the distance to the
    // wall player. At 500 apart n is 50, so R is 350 ahead.
    const WorldPos R{c->x, 0, c->z + 7 * n * signOf(bp->z - c->z)};
    AIMAP_buildCone(&AIMAP_passTriangle, wp, &R, WALL_CONE);
    // The shared triangle now covers the return leg, from the wall player to R. R must also lie
    // past the blocker, or the carrier would not have got by him.
    if (opponentIn(team, &AIMAP_passTriangle) || (R.z - bp->z) * dir <= 0 || !PLAYER_isFacingPlayer(W, player, 60))
        return 0;
    // The last field holds a number here, not a flag: n less 5, but at least 1. An n of 50 gives
    // 45, and an n of 2 gives 1.
    setOption(out, CPUOPT_WALL_PASS, R.x, 0, R.z, W, B, player, n - 5 < 1 ? 1 : n - 5);
    return 1;
}

// Each maker writes at options[n] and returns 1 only when it has a proposal, so a refusal leaves
// the slot for the next maker. The array needs room for seven entries, and two of them can be
// dribbles, since the shot maker may propose one.
int CPUAI_gatherOptions(int player, CpuOption *options, const WorldPos *aimPoint)
{
    if (!options || !CPUAI_position(player))
        return 0;
    int n = 0;
    if (CONFIG_getint("CPUSHOTS"))
        n += CPUAI_optionShot(player, &options[n], aimPoint);
    if (CONFIG_getint("CPUTHROUGHPASSES"))
        n += CPUAI_optionThroughPass(player, &options[n]);
    if (CONFIG_getint("CPUKEEPAWAY"))
        n += CPUAI_optionKeepAway(player, &options[n]);
    if (CONFIG_getint("CPUDRIBBLE"))
        n += CPUAI_optionDribble(player, &options[n]);
    // The cross has no config switch of its own, unlike the other makers.
    n += CPUAI_optionCross(player, &options[n]);
    if (CONFIG_getint("CPUWALLPASS"))
        n += CPUAI_optionWallPass(player, &options[n]);
    if (CONFIG_getint("CPUCLEARANCE")) {
        const WorldPos *c = CPUAI_position(player);
        // Needs no conditions beyond its switch, so with that on the list is never empty. The
        // target is 2880 straight ahead and is not clamped to the pitch.
        setOption(&options[n++], CPUOPT_CLEARANCE, c->x, 0, c->z + CLEARANCE_LENGTH * CPUAI_attackDir(teamOf(player)),
                  CLEARANCE_TICKS, 0, 0, 0);
    }
    return n;
}

const char *CPUAI_optionName(int kind)
{
    // Indexed by the kind's value, so the names must stay in the order of the CPUOPT_ values. A
    // kind added without a name would leave a null entry, which the range check below does not
    // catch.
    static const char *const names[CPUOPT_KINDS] = {"shot",  "pass",     "through pass", "dribble",
                                                    "cross", "one-two", "clearance"};
    return kind >= 0 && kind < CPUOPT_KINDS ? names[kind] : "?";
}
