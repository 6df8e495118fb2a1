// The computer tactics: the carrier's counters, the shooting-lane tests and
// the runs of the carrier's team-mates.
#include "match/player/cpuai.h"

#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/player/stamina.h"
#include "match/rules/team.h"

namespace {
// One record for the whole match, shared by whichever computer player has the ball. The carrier
// code raises movesTaken with each dribble it starts and compares it with the waits of the
// difficulty row, so a count left over from another player would let passes and crosses through
// too early.
CpuCarrierState carrier;
}

// Hands out the live record, not a copy: what a caller writes through the pointer is what the next
// decision reads.
CpuCarrierState *CPUAI_getCarrierState()
{
    return &carrier;
}

void CPUAI_resetCarrierState()
{
    carrier = CpuCarrierState{};
}

const WorldPos *CPUAI_position(int player)
{
    // The range test has to come before the table lookup. Callers pass slot values straight in and
    // use the null answer as their test for an empty slot.
    if (player < 0 || player >= AI_PLAYERS)
        return nullptr;
    return ACTOR_getPosition(AI_players[player].actor);
}

int CPUAI_nearestOpponent(int player)
{
    // Masking with 1 keeps the team index at 0 or 1, and the exclusive or then picks the other
    // side.
    const int opp = (AI_players[player].team & 1) ^ 1;
    int best = AI_NONE;
    int32_t bd = 0x7FFFFFFF;
    for (int i = 0; i < CPUAI_teamSize(opp); i++) {
        const int o = AI_teams[opp].slots[i];
        // A slot may hold no valid player. It is skipped before any distance is measured, so best
        // stays AI_NONE when no slot qualifies.
        if (!CPUAI_position(o))
            continue;
        const int32_t d = CONTACT_getPlayerDistance(player, o);
        if (d < bd) {
            bd = d;
            best = o;
        }
    }
    return best;
}

int CPUAI_attackDir(int team)
{
    return (AI_teams[team & 1].side & 1) == 0 ? 1 : -1;
}

int CPUAI_teamSize(int team)
{
    int n = AI_teams[team & 1].playerCount;
    // Clamped to 0..AI_TEAM_PLAYERS so that loops over the slots stay inside the team's list even
    // when the stored count is out of range.
    return n < 0 ? 0 : n > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : n;
}

// ---- shots at goal ----

namespace {

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

// 1 when no opposing outfield player stands in a cone from point to the
// centre of the goal the team attacks; an opposing goalkeeper in it goes to
// keeperOut.
int isConeClear(int team, const WorldPos *point, int *keeperOut, Fixed width)
{
    // An unknown team counts as blocked, and keeperOut is left as it was.
    if (team != 0 && team != 1)
        return 0;
    const AITeam &opp = AI_teams[team ^ 1];
    // The goal under attack is found through the defending side's own end, so the test follows the
    // teams when their side values change.
    WorldPos goal{0, 0, PITCH_geometry.goalLineZ[opp.side & 1]};
    // The cone is built in the shared AIMAP_shotTriangle. The corridor and the lane test both
    // overwrite it, so its contents belong to the latest test only.
    AIMAP_buildCone(&AIMAP_shotTriangle, point, &goal, width);
    int n = opp.playerCount < 0 ? 0 : opp.playerCount > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : opp.playerCount;
    int clear = 1;
    for (int i = 0; i < n; i++) {
        int o = opp.slots[i];
        if (!validPlayer(o))
            continue;
        const WorldPos *p = ACTOR_getPosition(AI_players[o].actor);
        Vec3 v{(float)p->x, 0.0f, (float)p->z};
        // No region found means that the opponent stands outside the cone.
        if (AIMAP_findRegion(&v, &AIMAP_shotTriangle) == VORONOI_NONE)
            continue;
        // The loop goes on after a blocker is found, so a goalkeeper later in the list is still
        // reported. A goalkeeper never makes the cone count as blocked, and without one in it
        // keeperOut is not written, so the caller must set it beforehand.
        if (AI_players[o].isOutfield)
            clear = 0;
        else if (keeperOut)
            *keeperOut = o;
    }
    return clear;
}

} // namespace

int CPUAI_isShotCorridorClear(int team, const WorldPos *point, int *keeperOut)
{
    Fixed width = PITCH_inPenaltyArea(point) ? 10 * FIXED_ONE : 8 * FIXED_ONE;
    return isConeClear(team, point, keeperOut, width);
}

int CPUAI_isShotLaneClear(int team, const WorldPos *point, int *keeperOut)
{
    return isConeClear(team, point, keeperOut, 40 * FIXED_ONE);
}

int CPUAI_isClearOnGoal(int player, WorldPos *out)
{
    if (player < 0)
        player = BALL_state.holder;
    // Checked again after the holder was filled in, because a loose ball may leave no valid
    // holder.
    if (player < 0 || player >= AI_PLAYERS || !ACTOR_getPosition(AI_players[player].actor))
        return 0;
    const WorldPos &at = *ACTOR_getPosition(AI_players[player].actor);
    const int team = AI_players[player].team & 1, opp = team ^ 1;
    // He attacks the goal at the other side's end.
    const int32_t goalZ = AI_teams[team].side == 0 ? PITCH_geometry.halfLength : -PITCH_geometry.halfLength;
    // Written before the tests below, so a valid player's vector to the goal is available even
    // when the answer is 0.
    if (out)
        *out = WorldPos{-at.x, 0, goalZ - at.z};
    // Standing exactly on the halfway line (z 0) passes as being in the attacked half.
    if ((goalZ > 0 && at.z < 0) || (goalZ < 0 && at.z > 0))
        return 0;
    const int32_t mine = GEOM_approxLength(at.x, goalZ - at.z);
    for (int s = 0; s < AI_TEAM_PLAYERS; s++) {
        int o = AI_teams[opp].slots[s];
        if (o < 0 || o >= AI_PLAYERS || !AI_players[o].isOutfield || !ACTOR_getPosition(AI_players[o].actor))
            continue;
        const WorldPos &op = *ACTOR_getPosition(AI_players[o].actor);
        // Only a strictly nearer opponent spoils the chance: at 900 against the player's 900 he is
        // still clear, at 899 he is not.
        if (GEOM_approxLength(op.x, goalZ - op.z) < mine)
            return 0;
    }
    return 1;
}

// ---- runs ----

namespace {

constexpr int32_t RUN_SHORT_OF_LINE = 96;
constexpr int32_t RUN_MIN_DISTANCE = 48;
constexpr int32_t RUN_ARROW_MIN_DISTANCE = 240;
constexpr int32_t LINE_MARGIN = 144;   // support points keep this far inside the lines
constexpr float TIRED = 50.0f;
constexpr int32_t CARRIER_MIN_DISTANCE = 480;
constexpr int32_t CROSS_ARRIVED = 48;
constexpr int32_t CROSS_FACE_HOLDER = 288;
constexpr int32_t CROSS_SPRINT = 575;
constexpr int32_t BEHIND_SPOT = 480;
// Both peel limits are compared with the runner's frames counter, which is set to 0 on arrival:
// the near-side peel can start at 61, the far-side one at 91.
constexpr int CROSS_NEAR_PEEL_AFTER = 60;
constexpr int CROSS_FAR_PEEL_FROM = 91;

int signOf(int32_t v)
{
    return (v > 0) - (v < 0);
}

const WorldPos *posOf(int player)
{
    return CPUAI_position(player);
}

int32_t exactDistance(const WorldPos *a, const WorldPos *b)
{
    GeomVector v;
    return GEOM_vectorExact(a, b, &v);
}

int attackDir(int team)
{
    return CPUAI_attackDir(team);
}

int teamListSize(int team)
{
    return CPUAI_teamSize(team);
}

bool offsidePlaced(int32_t z, int32_t line)
{
    // The sign test keeps the two halves apart: with the line at 1000, z 1001 is beyond it, while
    // z 1000 and z -1001 are not. With a line of 0 nobody counts as beyond it.
    return std::abs(z) > std::abs(line) && signOf(z) == signOf(line);
}

// A team-mate the carrier's team may send on a support run.
bool eligibleRunner(int r, int carrier, int32_t line)
{
    if (!validPlayer(r) || r == carrier)
        return false;
    const AIPlayer &R = AI_players[r];
    if (R.team != AI_players[carrier].team || R.controller >= 0)
        return false;
    // A human side's runners must have breath for the run: the energy of the
    // moment, which refills as he rests, not his stamina for the match.
    if (AI_teams[R.team & 1].humanControllers > 0 && R.energy < TIRED)
        return false;
    const WorldPos *at = posOf(r);
    if (!at || offsidePlaced(at->z, line))
        return false;
    // CPUAI_startRun stores run kind 2, which is no bar here. Once such a runner has left
    // ACTION_LINE_RUN he can be chosen again.
    return R.action != ACTION_LINE_RUN && R.runKind != 1;
}

} // namespace

int CPUAI_forwardVertices(int team, int32_t line, CpuForwardVertex *out)
{
    const int dir = attackDir(team);
    // The corners come from a diagram of the opponents alone. A Voronoi corner is equally far from
    // the sites around it, so these points are the gaps between defenders.
    const RegionMap &opp = AIMAP_diagram[AIMAP_TEAM0 + ((team & 1) ^ 1)];
    const RegionMap &all = AIMAP_diagram[AIMAP_ALL];
    const PitchGeometry &g = PITCH_geometry;
    bool taken[CPUAI_MAX_FORWARD_VERTICES] = {};
    int n = 0;
    for (int region = 0; region < opp.siteCount; region++) {
        EdgeWalk walk;
        for (int e = AIMAP_beginEdgeWalk(&walk, &opp, region); e != VORONOI_NONE; e = AIMAP_nextEdge(&walk)) {
            const int vi = opp.edges[e].start;
            // Neighbouring cells share their corners, so the walk meets the same index several
            // times. The limit on vi protects the taken table and also bounds the output, since
            // each index is stored at most once.
            if (vi < 0 || vi >= opp.vertexCount || vi >= CPUAI_MAX_FORWARD_VERTICES || taken[vi])
                continue;
            // Marked before the position tests, so a rejected corner is not examined again from
            // the next cell.
            taken[vi] = true;
            const VoronoiVertex &v = opp.vertices[vi];
            if (g.halfWidth - std::abs(v.x) <= LINE_MARGIN || g.halfLength - std::abs(v.z) <= LINE_MARGIN)
                continue;
            if (std::abs(v.z) <= std::abs(line) || signOf(v.z) != dir)
                continue;
            const Vec3 q{(float)v.x, 0.0f, (float)v.z};
            // Looked up in the diagram of both teams: the owner may be an opponent, and the caller
            // has to filter for that.
            const int cell = AIMAP_findRegion(&q, &all);
            if (cell == VORONOI_NONE || cell >= all.siteCount)
                continue;
            out[n++] = CpuForwardVertex{WorldPos{v.x, 0, v.z}, all.sites[cell].owner, all.sites[cell].z};
        }
    }
    return n;
}

namespace {

// The last corner of the opponents' cells beyond the line that lies in an
// eligible runner's own cell, ahead of him.
int supportVertex(int carrier, int32_t line, WorldPos *out)
{
    CpuForwardVertex corners[CPUAI_MAX_FORWARD_VERTICES];
    const int n = CPUAI_forwardVertices(AI_players[carrier].team & 1, line, corners);
    int runner = AI_NONE;
    for (int i = 0; i < n; i++) {
        const CpuForwardVertex &c = corners[i];
        // Later matches overwrite earlier ones, so the walking order decides who runs. The output
        // point is written only together with a runner.
        if (!eligibleRunner(c.owner, carrier, line) || std::abs(c.at.z) <= std::abs(c.ownerZ))
            continue;
        // A runner already in the penalty area is not drawn out of it again.
        if (PITCH_inPenaltyArea(posOf(c.owner)) && !PITCH_inPenaltyArea(&c.at))
            continue;
        runner = c.owner;
        *out = c.at;
    }
    return runner;
}

// The last eligible team-mate for whom two thirds of the way from the
// carrier to the farthest point of his cell lies beyond the line.
int supportMate(int carrier, int32_t line, WorldPos *out)
{
    const int team = AI_players[carrier].team & 1, dir = attackDir(team);
    const WorldPos *c = posOf(carrier);
    // Multiplying by dir gives the depth still ahead of the carrier at either end. Attacking
    // negative z with the line at -1000, a carrier at -800 has 200 left and goes on, while one at
    // -900 has 100 and is refused.
    if (!c || (int64_t)(line - c->z) * dir <= LINE_MARGIN)
        return AI_NONE;
    int runner = AI_NONE;
    for (int i = 0; i < teamListSize(team); i++) {
        int r = AI_teams[team].slots[i];
        if (!eligibleRunner(r, carrier, line))
            continue;
        WorldPos f;
        AIMAP_getCellForwardPoint(&f, r);
        // From a carrier at z 300 and a cell point at z 1200 the target is 300 + 900 * 2 / 3 =
        // 900. Multiplying before dividing avoids losing the fraction early.
        WorldPos v{c->x + (f.x - c->x) * 2 / 3, 0, c->z + (f.z - c->z) * 2 / 3};
        if (std::abs(v.z) > std::abs(line) && signOf(v.z) == dir && exactDistance(c, &v) > CARRIER_MIN_DISTANCE) {
            runner = r;
            *out = v;
        }
    }
    return runner;
}

// The holder is wide of the penalty area and level with it, at the end his
// team attacks.
bool holderOutWide(int holder, const WorldPos *at)
{
    const PitchGeometry &g = PITCH_geometry;
    return std::abs(at->x) > g.boxHalfWidth && std::abs(at->z) > g.halfLength - g.boxDepth &&
           signOf(at->z) == attackDir(AI_players[holder].team);
}

} // namespace

void CPUAI_startRun(int player, const WorldPos *target, int showIndicator, int wait)
{
    if (!validPlayer(player) || !target)
        return;
    AIPlayer &p = AI_players[player];
    if (!p.isOutfield)
        return;
    const WorldPos *at = posOf(player);
    if (!at)
        return;
    WorldPos t{target->x, 0, target->z};
    if (CONFIG_getint("CPURUNOFFSIDE") == 0) {
        // A player holding his line is not sent beyond it.
        int32_t offside = 0;
        TEAM_getOffsideLineWithBall(p.team & 1, &offside);
        // An offside line at 1500 gives a limit of 1404, and one at -1500 gives -1404. A waiting
        // player sent to z 1600 is then sent to 1404 instead.
        int32_t line = (std::abs(offside) - RUN_SHORT_OF_LINE) * signOf(offside);
        if (std::abs(t.z) >= std::abs(line) && signOf(t.z) == attackDir(p.team) && p.action == ACTION_LINE_WAIT)
            t.z = line;
    }
    // Measured after the target was pulled back, so a player already waiting at the limit gets no
    // needless run.
    int32_t d = exactDistance(at, &t);
    if (d < RUN_MIN_DISTANCE)
        return;
    if (showIndicator && d > RUN_ARROW_MIN_DISTANCE) {
        // The old arrow is withdrawn first, so a new order replaces it.
        AI_cancelIndicator(player, CPUAI_RUN_INDICATOR);
        AI_postIndicator(player, CPUAI_RUN_INDICATOR, CPUAI_RUN_INDICATOR_FRAMES, at->x, at->z, t.x, t.z);
    }
    // All refusals come before this point, so a refused order leaves the player's action and his
    // earlier run request untouched.
    p.runActive = 1;
    p.runKind = 2;
    p.runPoint[0] = t.x;
    p.runPoint[1] = t.y;
    p.runPoint[2] = t.z;
    p.runWait = wait;
    ACTOR_dropTempTarget(p.actor);
    ACTOR_moveTo(p.actor, &t);
    PLAYER_setAction(player, ACTION_LINE_RUN, 0, 0, 0, 0);
}

int CPUAI_updateSupport(int carrier)
{
    if (!validPlayer(carrier))
        return 0;
    int32_t line = 0;
    TEAM_getOffsideLine(AI_players[carrier].team & 1, &line);
    WorldPos point{};
    // A gap between the defenders is preferred; the carrier's own forward direction is only the
    // fallback.
    int runner = supportVertex(carrier, line, &point);
    if (runner == AI_NONE)
        runner = supportMate(carrier, line, &point);
    if (runner == AI_NONE)
        return 0;
    CPUAI_startRun(runner, &point, 1, 1);
    return 1;
}

int32_t CPUAI_actCrossRun(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = p.team & 1;
    // The run lasts while a team-mate holds the ball out wide by the box
    // and the run target still lies in the runner's own cell.
    int h = BALL_getHolder();
    // hp doubles as the condition for going on: it stays null when the runner is under human
    // control, has the ball himself, or when no team-mate holds it.
    const WorldPos *hp = nullptr;
    if (p.controller < 0 && validPlayer(h) && h != player && AI_players[h].team == p.team)
        hp = posOf(h);
    bool going = hp && holderOutWide(h, hp);
    if (going) {
        // The team's own diagram is used, so the runner gives up his target once a team-mate
        // stands nearer to it than he does. The target's x and z travel in actionParam1 and
        // actionParam2.
        const RegionMap &own = AIMAP_diagram[AIMAP_TEAM0 + team];
        Vec3 q{(float)p.actionParam1, 0.0f, (float)p.actionParam2};
        int cell = AIMAP_findRegion(&q, &own);
        going = cell != VORONOI_NONE && cell < own.siteCount && own.sites[cell].owner == player;
    }
    if (!going) {
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
        return 0;
    }

    if (p.subStep == 0) {
        // Running in.
        ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
        // The distance picks the behaviour: below 48 he has arrived, up to 287 he watches the
        // holder, up to 575 he looks where he runs, and beyond that he also sprints.
        int d = ACTOR_getTargetDistance(actor);
        if (d < CROSS_ARRIVED) {
            // Restarted here so that the peel delays count from the arrival and not from the start
            // of the run.
            p.frames = 0;
            p.subStep = 1;
        } else if (d < CROSS_FACE_HOLDER) {
            ACTOR_faceTowards(actor, hp);
        } else {
            ACTOR_faceTowards(actor, ACTOR_getOwnTarget(actor));
            if (d > CROSS_SPRINT)
                PLAYER_sprintPress(player);
        }
        return 0;
    }

    // Arrived: wait for the cross, then peel off toward a side of the box.
    ACTOR_setDesiredSpeed(actor, 0, 0);
    ACTOR_faceTowards(actor, hp);
    if (p.frames <= CROSS_NEAR_PEEL_AFTER)
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    // side cannot be 0 here, because holderOutWide has already required the holder to be beyond
    // the box width.
    const int dir = attackDir(team), side = signOf(hp->x);
    int32_t line = 0;
    TEAM_getOffsideLineWithBall(team, &line);
    // The near runner is recognised by his target depth alone, through exact equality. Whoever
    // gives out this action must compute the depth with the same formula, or he is treated as the
    // far runner.
    if (p.actionParam2 == dir * (g.halfLength - g.spotDistance - BEHIND_SPOT)) {
        WorldPos nearSide{side * g.boxHalfDepth, 0, line};
        // An accepted run changes the action to ACTION_LINE_RUN and so ends the wait. If the spot
        // is within the minimum run distance nothing changes and he keeps waiting.
        CPUAI_startRun(player, &nearSide, 1, 1);
    } else if (p.frames >= CROSS_FAR_PEEL_FROM && p.actionParam1 != 0) {
        WorldPos farSide{-side * g.boxHalfDepth, 0, line};
        CPUAI_startRun(player, &farSide, 1, 1);
    }
    return 0;
}

