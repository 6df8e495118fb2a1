// The kick dispatcher: kick types turned into complete kicks (aim,
// distance, flight time, class and family, the team's receiver), the goal
// mouth's aim points, penalty aims, clearances, the receiver choice and the
// lead in front of the receiver.
#include "match/player/kickdisp.h"

#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/switch.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"
#include "shell/event.h"

namespace {

constexpr int32_t NO_AIM = KICK_KIND_REEVALUATED; // the kept aim: none
constexpr Fixed ONE = FIXED_ONE;

// A 3 by 3 grid over the goal mouth: the index modulo 3 picks the column from negative to positive
// x, and the index divided by 3 picks the row from top to ground. z stays 0 here; the choosers
// copy a point and set z on the copy.
WorldPos aimPoints[KICK_AIM_POINTS];
// Nonzero while KICK_probeDispatch runs. It makes the aim search reuse the saved heading and the
// dispatcher replace just the launch part of the kick.
int probeFlag = 0;
KickDispatchTracer tracer = nullptr;
// Rewritten at the start of a dispatch: -1 forbids turning the pass into a shot, 0 allows it.
// KICK_choosePassTarget stores KICK_REDIRECT_SHOT when it wants the pass aimed again as a shot.
int redirectWord = 0;

struct PenaltyAim {
    int32_t set, x, y;
};
// Indexed by player. An entry serves one penalty: KICK_choosePenaltyTarget clears its flag after a
// human aim, even when the stick was used instead.
PenaltyAim humanPenaltyAim[AI_PLAYERS];

// Aim point index by stick octant.
const int8_t PENALTY_POSITIVE[9] = {4, 1, 2, 5, 8, 7, 6, 3, 0};
// The same rows as PENALTY_POSITIVE with the columns swapped, because the taker faces the other
// way: octant 2 gives point 2 there and point 0 here.
const int8_t PENALTY_NEGATIVE[9] = {4, 1, 0, 3, 6, 7, 8, 5, 2};
// The two shot tables differ in the rows, not the columns: octant 3 gives point 7 (ground, centre)
// for side 0 and point 1 (top, centre) for side 1.
const int8_t SHOT_SIDE0[9] = {4, 5, 8, 7, 6, 3, 0, 1, 2};
const int8_t SHOT_SIDE1[9] = {4, 5, 2, 1, 0, 3, 6, 7, 8};
// Points in the two outer columns, from which the computer draws at random; CENTRE_COLUMN holds
// the rest of the grid.
const int8_t SIDE_COLUMNS[6] = {0, 3, 6, 2, 5, 8};
const int8_t CENTRE_COLUMN[3] = {1, 4, 7};

// How a type aims (step 1).
enum Aim : uint8_t {
    AIM_EMPTY,     // distance 0
    AIM_GOAL,      // the goal mouth, the row's mode
    AIM_FACING,    // 48 along the facing, to himself
    AIM_RECEIVER,  // a team-mate and his lead, or space
    AIM_SHOT,      // own half: a clearance; else the goal (computer mode 1, human the row's mode)
    AIM_CLEARANCE,
    AIM_PLANNED,   // the planned restart receiver
};

// The flight-time rule (step 4) besides the base and divisor.
enum Flight : uint8_t {
    FLIGHT_RULE,   // by the contact word
    FLIGHT_AIM,    // the aim step's value (or the speed) stands
    FLIGHT_LOB,    // base + d / (LOB ratio x lob factor)
    FLIGHT_LOB_RATIO,
    FLIGHT_CROSS,  // base + d / (CROSS ratio x lob factor)
};

struct TypeRow {
    Aim aim;
    int8_t mode;      // goal or receiver mode
    int8_t g;         // the receiver search's g
    int16_t height;   // contact height the aim step gives; -1 keeps a
    int16_t minD, maxD; // 0, 0: the aim is kept
    int16_t base, div;
    Flight flight;
    int8_t contact, style;
    int8_t firstTime;
};

// Indexed by kick type, so the order must match the type numbers. Example, row 5: the distance is
// held to 192..1440 and the flight time is 0 + d / 32, so a pass of 640 gets 20.
const TypeRow TYPES[KICKTYPE_COUNT] = {
    /* 0 */ {AIM_EMPTY, 0, 0, -1, 384, 1280, 160, 10, FLIGHT_RULE, 1, 1, 0},
    /* 1 */ {AIM_GOAL, 3, 0, -1, 384, 1280, 160, 10, FLIGHT_RULE, 1, 1, 0},
    /* 2 */ {AIM_GOAL, 4, 0, -1, 192, 1440, 0, 0, FLIGHT_AIM, 2, 0, 0},
    /* 3 */ {AIM_FACING, 0, 0, 96, 0, 0, 160, 3, FLIGHT_RULE, 1, 1, 0},
    /* 4 */ {AIM_RECEIVER, 2, 1, 76, 384, 4800, 192, 0, FLIGHT_LOB, 1, 1, 0},
    /* 5 */ {AIM_RECEIVER, 2, 0, 0, 192, 1440, 0, 32, FLIGHT_RULE, 2, 0, 0},
    /* 6 */ {AIM_SHOT, 0, 0, -1, 480, 2160, 0, 0, FLIGHT_AIM, 3, 2, 0},
    /* 7 */ {AIM_RECEIVER, 1, 1, 76, 384, 4800, 192, 0, FLIGHT_LOB, 1, 1, 0},
    /* 8 */ {AIM_RECEIVER, 1, 0, 0, 192, 1440, 0, 32, FLIGHT_RULE, 2, 0, 0},
    /* 9 */ {AIM_RECEIVER, 0, 0, 0, 320, 1600, 0, 0, FLIGHT_AIM, 6, 4, 0},
    /* 10 */ {AIM_RECEIVER, 2, 1, 76, 384, 4800, 0, 0, FLIGHT_RULE, 6, 4, 0},
    /* 11 */ {AIM_RECEIVER, 3, 4, 76, 384, 4800, 0, 0, FLIGHT_RULE, 6, 4, 0},
    /* 12 */ {AIM_SHOT, 0, 0, -1, 320, 1920, 0, 0, FLIGHT_AIM, 6, 4, 0},
    /* 13 */ {AIM_RECEIVER, 2, 3, 0, 240, 2400, 0, 0, FLIGHT_RULE, 4, 6, 1},
    /* 14 */ {AIM_RECEIVER, 0, 3, -192, 80, 800, 0, 0, FLIGHT_AIM, 4, 6, 1},
    /* 15 */ {AIM_SHOT, 5, 0, -1, 240, 1680, 0, 0, FLIGHT_AIM, 4, 6, 1},
    /* 16 */ {AIM_RECEIVER, 2, 1, 76, 320, 1920, 120, 44, FLIGHT_RULE, 5, 5, 0},
    /* 17 */ {AIM_RECEIVER, 2, 0, 0, 320, 1920, 120, 44, FLIGHT_RULE, 5, 5, 0},
    /* 18 */ {AIM_SHOT, 5, 0, -1, 320, 1920, 0, 0, FLIGHT_AIM, 5, 5, 0},
    /* 19 */ {AIM_CLEARANCE, 0, 0, -1, 480, 2160, 0, 0, FLIGHT_AIM, 3, 2, 0},
    /* 20 */ {AIM_RECEIVER, 3, 4, 76, 384, 4800, 192, 0, FLIGHT_CROSS, 1, 1, 0},
    /* 21 */ {AIM_RECEIVER, 3, 4, 76, 384, 4800, 192, 0, FLIGHT_CROSS, 1, 1, 0},
    /* 22 */ {AIM_SHOT, 0, 0, -1, 480, 2160, 0, 0, FLIGHT_AIM, 3, 2, 0},
    /* 23 */ {AIM_GOAL, 4, 0, -1, 192, 1440, 0, 32, FLIGHT_RULE, 2, 0, 0},
    /* 24 */ {AIM_GOAL, 3, 0, -1, 384, 4800, 192, 0, FLIGHT_LOB_RATIO, 1, 1, 0},
    /* 25 */ {AIM_EMPTY, 0, 0, -1, 384, 4800, 192, 0, FLIGHT_LOB_RATIO, 1, 1, 0},
    /* 26 */ {AIM_PLANNED, 0, 0, 76, 192, 1600, 128, 24, FLIGHT_RULE, 9, 11, 0},
};

// Role slots and search results may hold no player, so they pass this test before they are used as
// an index.
bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int sideOf(int p) { return AI_teams[teamOf(p)].side & 1; }
bool isHuman(int p) { return AI_players[p].controller >= 0; }

WorldPos positionOf(int p)
{
    WorldPos at;
    KICK_getHooks()->position(p, &at);
    return at;
}
int facingOf(int p) { return KICK_getHooks()->facing(p); }
// Read from the actor directly, unlike the facing, which goes through the hook table; a test that
// installs hooks does not change this value.
int motionHeadingOf(int p) { return ACTOR_getHeading(AI_players[p].actor); }
Fixed speedOf(int p) { return KICK_getHooks()->speed(p); }

int fold(int h) { return KICK_foldHeading(h); }
uint32_t udraw() { return RNG_next(); }

Fixed spreadOf(int type)
{
    // The result is the 16.16 modulus of the random widening in KICK_chooseGoalTarget. With 1.0
    // the remainder stays below 1.0 and is raised to 1.0, so the aim point is not widened; 1.5 and
    // 2.5 let it drift outwards.
    if (type == KICKTYPE_VOLLEY_SHOT || type == KICKTYPE_FIRST_TIME_SHOT)
        return ONE + ONE / 2;
    if (type == KICKTYPE_OVERHEAD_SHOT)
        return 2 * ONE + ONE / 2;
    return ONE;
}

// Own half: the team's side equals the sign test z >= 0 of his position.
bool inOwnHalf(int p) { return sideOf(p) == (positionOf(p).z >= 0 ? 1 : 0); }

// In the third he attacks: z plus the third line of his own end lies on
// the other side of the sign test from his side.
bool inAttackedThird(int p)
{
    // Side 0 defends z < 0, so for it the sum must be zero or more; for side 1 it must be
    // negative.
    const int side = sideOf(p);
    return ((positionOf(p).z + PITCH_geometry.thirdLineZ[side]) >= 0 ? 1 : 0) != side;
}

// The aim record {distance, dx, dz, heading} of (dx, dz), exact.
KickVector exactAim(const WorldPos &from, const WorldPos &to)
{
    KickVector v;
    GEOM_vectorExact(&from, &to, &v);
    v.heading = MATH_atan2(v.dx, v.dz);
    return v;
}

// The human's aim: his held aim or stick direction, else his facing.
int humanAim(int p)
{
    int h;
    // h is written when a held aim exists; otherwise the facing is used, so h is not read unset.
    if (CONTROL_getHeldAim(AI_players[p].controller, &h))
        return h;
    return facingOf(p);
}

// The goalkeeper of the team: its keeper role, else the man in goal.
int keeperOf(int team)
{
    const int k = AI_teams[team & 1].slots[ROLE_KEEPER];
    // The fallback may find nobody either, so callers test the result with validPlayer.
    return validPlayer(k) ? k : TEAM_findKeeper(team & 1);
}

int32_t within(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The aim step of the goal-mouth types (1, 2, 23, 24 and the shot types
// outside the own half).
void goalAim(int p, int mode, Fixed spread, KickVector *aim, int32_t *time, int32_t *height)
{
    KICK_chooseGoalTarget(p, aim, time, height, mode, spread);
}

} // namespace

// ---- aim points and tables ----

void KICK_initAimPoints()
{
    // The outer columns lie 32 inside the posts and the top row 16 under the bar. A goal 400 wide
    // and 160 high would give x of -168, 0, 168 and y of 144, 80, 0. PITCH_geometry must be filled
    // before this runs, and this must run before a goal aim is chosen.
    const int32_t w = PITCH_geometry.goalWidth, h = PITCH_geometry.goalHeight;
    const int32_t xs[3] = {32 - (w >> 1), 0, (w >> 1) - 32};
    const int32_t ys[3] = {h - 16, h >> 1, 0};
    for (int i = 0; i < KICK_AIM_POINTS; i++)
        aimPoints[i] = WorldPos{xs[i % 3], ys[i / 3], 0};
}

const WorldPos *KICK_getAimPoint(int index)
{
    // Points into the live table, so a later KICK_initAimPoints changes what the caller sees.
    return index >= 0 && index < KICK_AIM_POINTS ? &aimPoints[index] : nullptr;
}

int KICK_penaltyPointIndex(int takerZ, int octant)
{
    if (octant < 0 || octant > 8)
        return -1;
    return takerZ >= 0 ? PENALTY_POSITIVE[octant] : PENALTY_NEGATIVE[octant];
}

int KICK_shotPointIndex(int side, int octant)
{
    if (octant < 0 || octant > 8)
        return -1;
    return (side & 1) ? SHOT_SIDE1[octant] : SHOT_SIDE0[octant];
}

void KICK_setHumanPenaltyAim(int player, int32_t x, int32_t y)
{
    if (validPlayer(player))
        humanPenaltyAim[player] = PenaltyAim{1, x, y};
}

void KICK_resetDispatcher()
{
    // The tracer and the aim points are left as they are.
    probeFlag = 0;
    redirectWord = 0;
    for (PenaltyAim &a : humanPenaltyAim)
        a = PenaltyAim{};
}

// The word survives the dispatch, so after a redirected pass it still reads KICK_REDIRECT_SHOT
// until the next dispatch or reset.
int KICK_getRedirectWord() { return redirectWord; }

// ---- the aim choices ----

void KICK_chooseClearance(int player, KickVector *aim, int32_t *time, int32_t *height)
{
    // The direction follows the sign of his z alone, away from the end he stands in. Heading 0 is
    // +z and 512 is the half turn to -z.
    const int32_t dz = positionOf(player).z < 0 ? 1920 : -1920;
    *aim = KickVector{1920, 0, dz, dz > 0 ? 0 : 512};
    *time = 480;
    *height = 240;
}

void KICK_choosePenaltyTarget(int player, KickVector *aim, int32_t *time, int32_t *height)
{
    const PitchGeometry &g = PITCH_geometry;
    const int32_t w = g.goalWidth, h = g.goalHeight;
    int model = CONFIG_getint("PK_MODEL");
    if (model != 1)
        model = 0; // anything else reads as the stick model
    WorldPos point{0, 0, 0};
    const WorldPos pos = positionOf(player);
    if (isHuman(player)) {
        // A reference, so that clearing the flag below reaches the table and a point given for
        // this penalty cannot serve a later one.
        PenaltyAim &given = humanPenaltyAim[player];
        if (model == 1 && given.set) {
            point.x = given.x;
            point.y = given.y;
        } else {
            int octant = CONTROL_getStickOctant(AI_players[player].controller);
            point = aimPoints[KICK_penaltyPointIndex(pos.z, octant)];
        }
        given.set = 0;
    } else if (model == 1) {
        // Both spans at least one unit: a modulo by zero has no answer.
        int32_t spanX = (int32_t)(CONFIG_getfloat("PK_CPU_SPANX") * (float)g.goalHalfWidth);
        int32_t spanY = (int32_t)(CONFIG_getfloat("PK_CPU_SPANY") * (float)h);
        if (spanX < 1)
            spanX = 1;
        if (spanY < 1)
            spanY = 1;
        // The draws give magnitudes from 0 to span - 1, and a further draw picks the sign of x: a
        // span of 100 covers -99..99. y stays positive.
        point.x = (int32_t)(udraw() % (uint32_t)spanX);
        point.y = (int32_t)(udraw() % (uint32_t)spanY);
        if (udraw() & 1)
            point.x = -point.x;
    } else {
        // The opposing goalkeeper's offset from the centre decides the side: the further he has
        // moved, the likelier the shot goes to the other side.
        const int keeper = keeperOf(teamOf(player) ^ 1);
        const int32_t kx = validPlayer(keeper) ? positionOf(keeper).x : 0;
        const int32_t akx = std::abs(kx);
        // One draw in eight goes down the middle, whatever the goalkeeper does.
        if ((udraw() & 7) == 0) {
            point = aimPoints[CENTRE_COLUMN[udraw() % 3]];
        } else if (akx >= 32 && (int32_t)(udraw() % (uint32_t)akx) > 32) {
            point.x = kx <= 0 ? (w >> 1) - 32 : 32 - (w >> 1);
            // Half the draws go to middle height. The other half splits three to one, so ground
            // gets 3/8 and the top row 1/8.
            if (udraw() & 1)
                point.y = h >> 1;
            else
                point.y = (udraw() & 3) != 0 ? 0 : h - 16;
        } else {
            point = aimPoints[SIDE_COLUMNS[udraw() % 6]];
        }
    }
    // The goal is taken from the ball's half, not from the taker's side, so the ball must already
    // be at the right end.
    point.z = BALL_state.pos.z < 0 ? -g.halfLength : g.halfLength;
    *aim = exactAim(BALL_state.pos, point);
    *time = -1;
    *height = point.y > 0 ? point.y : 0;
}

// Picks a grid point, moves it to the attacked goal line, scales it away from the goal's centre,
// then turns it into a vector from the origin. Mode 3 also computes a flight time of 160..400,
// mode 4 lengthens the vector, and mode 5 sinks a ground-row point by 80..319.
void KICK_chooseGoalTarget(int player, KickVector *aim, int32_t *time, int32_t *height, int mode, Fixed spread)
{
    const PitchGeometry &g = PITCH_geometry;
    // 1.
    int32_t lastKicker = BALL_state.lastKicker;
    // Posted before the penalty branch, so penalty aims announce themselves too. The payload is a
    // local copy of the last kicker.
    EVENT_post(EVENT_KICK_AIM, &lastKicker, 4);
    // 2.
    const int action = AI_players[player].action;
    // Penalty takers leave here, so the mode and the spread have no effect on them.
    if (action == ACTION_PENALTY_TAKER || action == ACTION_SHOOTOUT_TAKER) {
        KICK_choosePenaltyTarget(player, aim, time, height);
        return;
    }
    // 3.
    const WorldPos pos = positionOf(player);
    const WorldPos &ball = BALL_state.pos;
    // The ball is the origin if it is within 320 of him, otherwise his own position. Step 6 of
    // KICK_dispatch repeats this test when it adds the vector back, so the two must stay alike or
    // the target point shifts.
    const WorldPos origin = GEOM_approxLength(ball.x - pos.x, ball.z - pos.z) <= 320 ? ball : pos;
    // 4.
    int c;
    if (isHuman(player)) {
        c = KICK_shotPointIndex(sideOf(player), CONTROL_getDirectionOctant(AI_players[player].controller));
    } else if ((udraw() & 127) <= 100) {
        // 101 of 128 draws, about 79 percent, choose an outer column.
        c = SIDE_COLUMNS[udraw() % 6];
    } else {
        c = CENTRE_COLUMN[udraw() % 3];
    }
    // 5.
    WorldPos point = aimPoints[c];
    const int attacked = sideOf(player) ^ 1;
    point.z = g.goalLineZ[attacked];
    // Within 160 of the attacked goal line and roughly between the posts, the line could be beside
    // or behind him. The point is put 160 beyond him instead, so the kick still goes forward.
    if (std::abs(pos.z) > g.halfLength - 160 && sideOf(player) == (pos.z >= 0 ? 0 : 1) &&
        std::abs(pos.x) < g.goalHalfWidth + 80)
        point.z = pos.z + (pos.z >= 0 ? 160 : -160);
    // 6.
    if (mode == 5 && c >= 6)
        point.y -= 80 + (int32_t)(udraw() % 240);
    // 7.
    Fixed f;
    const int team = teamOf(player);
    if (CONTROL_isPowering(team)) {
        f = ONE;
        // A partly filled meter leaves the point where it is; a full one pushes it outwards, and
        // the more so the further out the kick is taken.
        if (CONTROL_getPowerMeter(team) == ONE) {
            // q is the distance from the goal line beyond 480. At 1920 from the line q is 1440, v
            // is 1.5 and f is 2.5. The top centre point adds 1.2 instead of 1.0.
            int32_t q = within(g.halfLength - std::abs(origin.z) - 480, 0, 2160);
            Fixed v = MATH_fixdiv(q, 960);
            // Below 0.4 the value is rounded at random to 0 or 0.4; the smaller it is, the
            // likelier 0.
            if (v < 26214)
                v = (uint32_t)v < udraw() % 26214 ? 0 : 26214;
            f = v + (c == 1 ? 78643 : ONE);
        }
    } else {
        int32_t r = (int32_t)(udraw() * 16u);
        // A spread of 0 would divide by zero, so it counts as a remainder of 0. The clamp keeps f
        // at 1.0 or more, so a point is not pulled towards the centre.
        f = within(spread != 0 ? r % spread : 0, ONE, 5 * ONE / 2);
    }
    // The outer columns lie just 32 inside the posts, so a factor well above 1.0 sends the kick
    // wide; the centre column stays at 0.
    point.x = MATH_fixmul(point.x, f);
    if (c != 4 && c != 7)
        point.y = MATH_fixmul(point.y, f);
    // 8.
    KickVector v = exactAim(origin, point);
    *height = point.y;
    // 9.
    *time = mode == 3 ? within((point.y > 128 ? point.y : 128) + v.dist / 16, 160, 400) : -1;
    // 10.
    int32_t d = mode == 4 ? v.dist * 7 / 4 : v.dist;
    // In mode 4 the vector keeps its heading but reaches past the goal: 400 becomes 700.
    GEOM_makePolar(d, fold(v.heading), aim);
}

int32_t KICK_freeBallDistance(int player, int heading, int g)
{
    // A goalkeeper gets a fixed distance and the pitch boundaries are not looked at.
    if (!AI_players[player].isOutfield)
        return g == 2 ? 1840 : 960;
    if (g == 2)
        return 1600;
    const PitchGeometry &pg = PITCH_geometry;
    const WorldPos pos = positionOf(player);
    Fixed s, c;
    // Heading 0 points along +z, so the sine goes with x and the cosine with z.
    MATH_sincos(heading, &s, &c);
    // The distance to the first boundary line met: the touchline over the
    // sine against the goal line over the cosine. A heading along one line
    // never meets it: the other line counts alone.
    const int64_t side = s > 0 ? pg.halfWidth - pos.x : pg.halfWidth + pos.x;
    const int64_t end = c > 0 ? pg.halfLength - pos.z : pg.halfLength + pos.z;
    // -1 means no line met yet. The 64-bit type matters because the distances are multiplied by
    // 65536 before the division: 800 to the touchline at a sine of 0.5 gives 1600.
    int64_t best = -1;
    if (s != 0)
        best = side * ONE / std::abs(s);
    if (c != 0) {
        int64_t e = end * ONE / std::abs(c);
        if (best < 0 || e < best)
            best = e;
    }
    // A player standing outside the lines can give a negative distance.
    if (best < 0)
        best = 0;
    if (best > 1760)
        return 1280;
    if (best <= 544)
        return 960;
    // Between the two fixed cases the ball is meant to stop 448 short of the line: 1600 gives
    // 1152.
    return (int32_t)best - 448;
}

int KICK_findAimTarget(int player, int g, int *heading, const KickVector *aim)
{
    AIPlayer &p = AI_players[player];
    int h;
    if (!isHuman(player)) {
        h = facingOf(player);
    } else if (probeFlag && p.kickState.savedAim != NO_AIM) {
        h = p.kickState.savedAim;
    } else {
        h = humanAim(player);
        p.kickState.savedAim = h;
    }
    if (heading)
        *heading = h;
    WorldPos origin = BALL_state.pos;
    int extra = 0;
    // For g 7 the length of the incoming aim is handed to the search. Otherwise, except for g 1
    // and 2, the one-touch kicker searches from where the ball will land, not from where it is
    // now.
    if (g == 7)
        extra = aim ? aim->dist : 0;
    else if (g != 1 && g != 2 && AI_teams[teamOf(player)].slots[ROLE_ONE_TOUCH_KICKER] == player)
        origin = BALL_state.landingPoint;
    return PLAYER_findTargetInDirection(&origin, player, h, teamOf(player), g, extra);
}

// Gives the lead as a distance and a heading from the receiver. The order of the branches matters:
// a throw-in overrides everything, and g 1 or 7 is tested before modes 1 and 2, so a type with
// mode 2 and g 1 gets the marking rule.
void KICK_receiverLead(int player, int receiver, int mode, int g, int32_t *distance, int *heading)
{
    const PitchGeometry &pg = PITCH_geometry;
    const WorldPos P = positionOf(player), R = positionOf(receiver);
    const int32_t D = GEOM_approxLength(R.x - P.x, R.z - P.z);
    const int playState = AI_state.playState;
    int32_t L = 0;
    int H = 0;
    if (playState == PLAYSTATE_THROW_IN) {
        H = motionHeadingOf(receiver);
        // A receiver at a speed of 2.0 or less gets a token 32; a faster one is led by the run
        // distance his actor predicts.
        L = speedOf(receiver) <= 2 * ONE ? 32 : ACTOR_getRunDistance(AI_players[receiver].actor, H, 65, 0, 0);
    } else if (mode == 0) {
        L = 0;
        H = 0;
    } else if (mode == 3) {
        // The meeting point lies 480 in front of the goal line at the end where the kicker stands.
        // A held aim moves it by up to 512 across and 320 along the pitch.
        WorldPos cross{0, 0, pg.halfLength - 480};
        if (P.z < 0)
            cross.z = -cross.z;
        int a;
        if (isHuman(player) && CONTROL_getHeldAim(AI_players[player].controller, &a)) {
            Fixed s, c;
            MATH_sincos(a, &s, &c);
            cross.x += MATH_fixmul(s, 512);
            cross.z += MATH_fixmul(c, 320);
        }
        L = GEOM_approxLength(cross.x - R.x, cross.z - R.z);
        // The receiver is led towards the point but by no more than 480, so a distant one is not
        // expected to reach it.
        if (L > 480)
            L = 480;
        H = MATH_atan2(cross.x - R.x, cross.z - R.z);
    } else if (g == 1 || g == 7) {
        int32_t nd = 0;
        const int n = TEAM_findNearestToPoint(&R, teamOf(player) ^ 1, TEAM_NO_KEY, &nd);
        // With an opponent within 320 the ball goes to the side away from him, by about 0.15 of (D
        // - nd): D 1000 and nd 200 give about 120. Unmarked, he is led by a tenth of the pass
        // distance along his run.
        if (validPlayer(n) && nd <= 320) {
            const WorldPos N = positionOf(n);
            H = MATH_atan2(R.x - N.x, R.z - N.z);
            L = within(MATH_fixmul(9830, D - nd), 0, 320);
        } else {
            L = MATH_fixmul(6553, D);
            H = motionHeadingOf(receiver);
        }
    } else if (playState == PLAYSTATE_FREE_KICK || playState == PLAYSTATE_CORNER_KICK) {
        L = 0;
        H = 0;
    } else if (mode == 2) {
        L = 32;
        H = facingOf(receiver);
    } else if (mode == 1) {
        // The lead goes towards the attacked end: about 0.3 D + 240, held to 240..960, so D 1000
        // gives about 540.
        H = sideOf(player) == 0 ? 0 : 512;
        L = within(MATH_fixmul(19660, D) + 240, 240, 960);
        // The further his run turns away from that heading, the shorter the lead: factors 1.0,
        // 0.9, 0.75 and 0.55 in steps of 128, an eighth of a turn. A man running the opposite way
        // gets about 297 of 540.
        const int e = std::abs(fold(H - motionHeadingOf(receiver)));
        static const Fixed factors[4] = {65536, 58982, 49152, 36044};
        L = MATH_fixmul(L, factors[e < 128 ? 0 : e < 256 ? 1 : e < 384 ? 2 : 3]);
        if (L < 160)
            L = 160;
    }
    // 8. Never so far ahead that the ball would be nearer the goalkeeper.
    if (inAttackedThird(player)) {
        const int keeper = keeperOf(teamOf(player) ^ 1);
        if (validPlayer(keeper)) {
            const WorldPos K = positionOf(keeper);
            const int64_t dx = std::abs(R.x - K.x), dz = std::abs(R.z - K.z);
            // The division below needs a nonzero dz; level with the goalkeeper the lead is left
            // uncapped.
            if (dz >= 1) {
                // Moving from the receiver along z towards the goalkeeper, (dz² + dx²) / (2 dz) is
                // the point equally far from both; 32 is taken off as a margin. With dx 300 and dz
                // 400 that is 312 - 32 = 280. The squares need 64 bits.
                int64_t cap = (dz * dz + dx * dx) / (2 * dz) - 32;
                if (cap < 80)
                    cap = 80;
                if (L > cap)
                    L = (int32_t)cap;
            }
        }
    }
    *distance = L;
    *heading = H;
}

int KICK_choosePassTarget(int player, KickVector *aim, int g, int mode, int given)
{
    const PitchGeometry &pg = PITCH_geometry;
    const WorldPos &ball = BALL_state.pos;
    const int team = teamOf(player);
    // 1.
    const int runPlayer = AI_teams[team].slots[ROLE_HUMAN_PLAYER];
    // While the human player role is filled, a computer kicker passes to that player or not at
    // all. This return leaves the aim untouched.
    if (!isHuman(player) && validPlayer(runPlayer) && runPlayer != given)
        return AI_NONE;
    // A valid given receiver skips the search, and with it the redirect to a shot and the pass
    // into space.
    int R = given;
    if (!validPlayer(R)) {
        // 3.
        int aimHeading = 0;
        R = KICK_findAimTarget(player, g, &aimHeading, aim);
        if (!validPlayer(R))
            R = AI_NONE;
        // Mode 1 would lead a goalkeeper far towards the other end, so he gets the short lead of
        // mode 2.
        if (R != AI_NONE && !AI_players[R].isOutfield && mode == 1)
            mode = 2;
        // 4.
        bool toSpace = R == AI_NONE;
        if (redirectWord != -1 && isHuman(player) && inAttackedThird(player) && (mode == 0 || mode == 2)) {
            const WorldPos goal = pg.goalCentre[sideOf(player) ^ 1];
            GeomVector toGoal;
            const int Hg = GEOM_vectorAngle(&ball, &goal, &toGoal);
            const int32_t Dg = toGoal.dist;
            // Turning the receiver's heading to the ball by 512 gives the direction from the ball
            // to him, comparable with the heading to the goal.
            const int Hr = R != AI_NONE ? PLAYER_headingToBall(R) + 512 : 512;
            const int eg = std::abs(fold(aimHeading - Hg)), er = std::abs(fold(aimHeading - Hr));
            const int32_t px = std::abs(positionOf(player).x);
            // The pass becomes a shot if the goal fits the aim better than the receiver does, or
            // if there is no receiver and he is less than 240 from the centre line in x. The goal
            // must also be nearer than 864 and within 199 of the aim, about 70 degrees.
            if (!(er <= eg && (R != AI_NONE || px >= 240)) && g == 0 && Dg < 864 && eg < 199) {
                redirectWord = KICK_REDIRECT_SHOT;
                return AI_NONE;
            }
        }
        if (toSpace) {
            // 5.
            const int32_t d = g == 7 && aim ? aim->dist : KICK_freeBallDistance(player, aimHeading, g);
            // The point is measured from the player but the vector from the ball, since the ball
            // is what travels.
            const WorldPos P = positionOf(player);
            WorldPos point{0, 0, 0};
            GEOM_pointAt(&P, d, aimHeading, &point);
            point.y = 0;
            *aim = exactAim(ball, point);
            return AI_NONE;
        }
    }
    // 6.
    int32_t L;
    int H;
    KICK_receiverLead(player, R, mode, g, &L, &H);
    const WorldPos at = positionOf(R);
    WorldPos point{0, 0, 0};
    GEOM_pointAt(&at, L, H, &point);
    // The lead may carry the point off the pitch, so it is held 80 inside the lines. If the ball
    // itself is beyond that bound in z, its own z is used, so the pass does not have to turn back.
    point.x = within(point.x, -(pg.halfWidth - 80), pg.halfWidth - 80);
    const int32_t bound = pg.halfLength - 80;
    if (point.z > bound)
        point.z = ball.z > bound ? ball.z : bound;
    else if (point.z < -bound)
        point.z = ball.z < -bound ? ball.z : -bound;
    point.y = 0;
    *aim = exactAim(ball, point);
    return R;
}

// ---- the dispatcher ----

int KICK_dispatch(int player, int type, int32_t a)
{
    if (!validPlayer(player))
        return 0;
    if (type < 0 || type >= KICKTYPE_COUNT)
        type = KICKTYPE_HOOF;
    AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    // -1 keeps these passes from being turned into shots, so they stay with the type they were
    // asked for.
    redirectWord = (type == 9 || type == 10 || type == 11 || type == 13 || type == 14) ? -1 : 0;

    // Types with an empty aim keep this zero vector; step 3 then raises the distance to the row's
    // minimum along the heading of (0, 0).
    KickVector aim{0, 0, 0, MATH_atan2(0, 0)};
    int32_t time = 0;
    int32_t height = a;
    int receiver = AI_NONE;
    int32_t speed = 0;

    // 1. The aim step (a redirected pass is aimed again as type 2).
    for (;;) {
        // Runs at most twice: a redirect changes the type to KICKTYPE_SHOT_LOW, which the test at
        // the end excludes.
        const TypeRow &row = TYPES[type];
        if (row.height != -1)
            height = row.height;
        switch (row.aim) {
        case AIM_EMPTY:
            break;
        case AIM_GOAL:
            goalAim(player, row.mode, spreadOf(type), &aim, &time, &height);
            break;
        case AIM_FACING:
            GEOM_makePolar(48, facingOf(player), &aim);
            receiver = player;
            break;
        case AIM_SHOT:
            if (inOwnHalf(player))
                KICK_chooseClearance(player, &aim, &time, &height);
            else
                goalAim(player, isHuman(player) ? row.mode : 1, spreadOf(type), &aim, &time, &height);
            break;
        case AIM_CLEARANCE:
            KICK_chooseClearance(player, &aim, &time, &height);
            break;
        case AIM_RECEIVER:
        case AIM_PLANNED: {
            int given = row.aim == AIM_PLANNED ? AI_state.plannedReceiver : AI_NONE;
            // For a computer kicker the human player role is the given receiver; if it is empty,
            // the search in KICK_choosePassTarget runs.
            if (row.aim == AIM_RECEIVER && !isHuman(player))
                given = AI_teams[team].slots[ROLE_HUMAN_PLAYER];
            receiver = KICK_choosePassTarget(player, &aim, row.g, row.mode, given);
            break;
        }
        }
        if (redirectWord == KICK_REDIRECT_SHOT && type != KICKTYPE_SHOT_LOW) {
            type = KICKTYPE_SHOT_LOW;
            receiver = AI_NONE;
            // The pass row may have overwritten the height, so the caller's value is put back
            // before the shot row is applied.
            height = a;
            continue;
        }
        break;
    }
    // Looked up again because a redirect may have changed the type.
    const TypeRow &row = TYPES[type];

    // 2.
    if (p.action == ACTION_THROWIN_TAKER)
        height = 76;

    // 3. The distance range; the aim rebuilt from its heading.
    int32_t d = aim.dist;
    if (type == KICKTYPE_DRIVEN_PASS) {
        // The speed comes from the full distance, before the next step halves it: 1280 gives 20.0
        // and a kick of 640. The floor of 16.0 holds up to 1087.
        const int32_t s = d >> 6;
        speed = (s > 16 ? s : 16) * ONE;
        d = within(d / 2, 320, 1600);
    } else if (type == KICKTYPE_FIRST_TIME_FLICK) {
        // Beyond 320 the speed is d / 128 but at least 16; up to 320 the second branch always
        // comes out at 15.
        const int32_t s = d > 320 ? (d >> 7 > 16 ? d >> 7 : 16) : (d >> 8 > 15 ? d >> 8 : 15);
        speed = s * ONE;
        d = within(d, row.minD, row.maxD);
    } else if (row.minD != 0 || row.maxD != 0) {
        d = within(d, row.minD, row.maxD);
    }
    if (type != KICKTYPE_KNOCK_ON)
        GEOM_makePolar(d, MATH_atan2(aim.dx, aim.dz), &aim);

    // 4. Flight time.
    if (row.flight == FLIGHT_AIM || row.contact == 3) {
        // For these two types the time word carries the 16.16 launch speed, as
        // KICK_LAUNCH_AT_SPEED expects; the others keep what the aim step gave.
        if (type == KICKTYPE_DRIVEN_PASS || type == KICKTYPE_FIRST_TIME_FLICK)
            time = speed;
    } else {
        // The configured ratios replace the row's divisor, which is 0 in those rows; a divisor
        // that still ends up 0 leaves the base time alone.
        int32_t div = row.div;
        if (row.flight == FLIGHT_LOB)
            div = MATH_fixmul(CONFIG_getint("LOB_PEAK_RATIO"), p.lobFactor);
        else if (row.flight == FLIGHT_CROSS)
            div = MATH_fixmul(CONFIG_getint("CROSS_PEAK_RATIO"), p.lobFactor);
        else if (row.flight == FLIGHT_LOB_RATIO)
            div = CONFIG_getint("LOB_PEAK_RATIO");
        // Contact words 4 to 6 ignore the divisor. Type 10 at height 76 and distance 1500 gets 76
        // + 288 + 100 = 464; type 16 at 880 gets 120 + 20 = 140.
        if (d == 0)
            time = row.base;
        else if (row.contact >= 4 && row.contact <= 6)
            time = (type == 10 || type == 11 || type == 13) ? height + 288 + d / 15 : row.base + d / 44;
        else
            time = div != 0 ? row.base + d / div : row.base;
    }

    // 5.
    AI_teams[team].slots[ROLE_PASS_RECEIVER] = receiver;

    // Spin and family of the crosses.
    int32_t spin = 0;
    int style = row.style;
    if (type == KICKTYPE_CROSS || type == KICKTYPE_CROSS_FAR) {
        // The spin grows with the ball's distance from the goal line: 200 gives 5000, and from 320
        // on it stays at the cap of 8000.
        spin = 25 * (PITCH_geometry.halfLength - std::abs(BALL_state.pos.z));
        if (spin > 8000)
            spin = 8000;
        if (inAttackedThird(player))
            style = 7;
    }

    // 6. Target point and origin.
    const WorldPos pos = positionOf(player);
    const WorldPos &ball = BALL_state.pos;
    const WorldPos origin = GEOM_approxLength(ball.x - pos.x, ball.z - pos.z) <= 320 ? ball : pos;
    // The aim is relative, so it is added to the ball or, when that is out of reach, to the
    // kicker; y carries the contact height.
    const WorldPos target{origin.x + aim.dx, height, origin.z + aim.dz};
    const int code = (type == KICKTYPE_DRIVEN_PASS || type == KICKTYPE_FIRST_TIME_FLICK) ? KICK_LAUNCH_AT_SPEED
                                                                                          : KICK_LAUNCH_SHOT;
    int result = 1;
    // A probe keeps the animation, class and family already prepared and replaces the launch;
    // result then stays 1.
    if (probeFlag)
        KICK_storeProbe(player, code, 1, &target, time, 0, spin);
    else
        result = KICK_perform(player, &aim, code, 1, &target, time, 0, spin, row.contact, style, row.firstTime);
    // Also called for probes, and with the type after a redirect, which may differ from the one
    // asked for.
    if (tracer)
        tracer(player, type, receiver, &aim, time, result);
    return result;
}

void KICK_setDispatchTracer(KickDispatchTracer fn) { tracer = fn; }

int KICK_probeDispatch(int player, int type, int32_t a)
{
    if (!validPlayer(player))
        return 0;
    // The flag is global, so it is lowered right after the call; otherwise the next ordinary kick
    // would be stored without being prepared.
    probeFlag = 1;
    int r = KICK_dispatch(player, type, a);
    probeFlag = 0;
    // The saved heading belongs to one kick. Dropping it makes a later probe without a fresh
    // dispatch read the input again.
    AI_players[player].kickState.savedAim = NO_AIM;
    return r;
}

void KICK_probeDispatchHook(int player, int type, int height) { KICK_probeDispatch(player, type, height); }
