// Space control: the rotating rebuild of the players' diagrams and the
// football queries asked of them.
#include <gtest/gtest.h>

#include "cmn/config.h"
#include "commentary/breakaway.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/player/cpuai.h"
#include "presentation/camera.h"
#include "shell/event.h"
#include "match/aimap.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/spacectl.h"
#include "tests/match/banks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two full teams on a standard pitch: player 0 and 11 keep goal; team 0
// defends the negative-z end.
class SpaceControl : public ::testing::Test {
protected:
    alignas(8) uint8_t block[16384];
    std::vector<uint8_t> bank;

    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(256, block, sizeof block), 1);
        PITCH_init(3570, 5512);
        ASSERT_EQ(AIMAP_init(), 1);
        bank = testbanks::gameBank();
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        for (int t = 0; t < 2; t++) {
            AITeam &team = AI_teams[t];
            team.index = t;
            team.side = t;
            team.opponent = t ^ 1;
            team.playerCount = AI_TEAM_PLAYERS;
            for (int &s : team.slots)
                s = -1;
            for (int i = 0; i < AI_TEAM_PLAYERS; i++)
                team.slots[i] = t * AI_TEAM_PLAYERS + i;
            team.slots[ROLE_KEEPER] = t * AI_TEAM_PLAYERS;
        }
        for (int p = 0; p < AI_PLAYERS; p++) {
            AIPlayer &pl = AI_players[p];
            pl.team = p / AI_TEAM_PLAYERS;
            pl.index = p % AI_TEAM_PLAYERS;
            pl.squadRow = pl.index;
            pl.isOutfield = pl.index != 0;
            pl.controller = -1;
            pl.actor = ACTOR_create();
            ASSERT_GE(pl.actor, 0);
            ACTOR_setRunSpeed(pl.actor, 6 * FIXED_ONE);
            ACTOR_setSprintSpeed(pl.actor, 8 * FIXED_ONE);
        }
        // A plausible spread: team 0 in its own half, team 1 in the other.
        for (int p = 0; p < AI_PLAYERS; p++) {
            int t = p / AI_TEAM_PLAYERS, i = p % AI_TEAM_PLAYERS;
            int sign = t == 0 ? -1 : 1;
            if (i == 0)
                put(p, 37 * sign, 2600 * sign);
            else
                put(p, -1400 + ((i - 1) % 5) * 700 + t * 150, sign * (400 + ((i - 1) / 5) * 900) - t * 130);
        }
    }
    void TearDown() override
    {
        for (const AIPlayer &pl : AI_players)
            ACTOR_destroy(pl.actor);
        ACTOR_purgeAnims();
        AIMAP_purge();
        CONFIG_shutdown();
    }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
    }
    // Only the players listed stay on the pitch, in that order.
    void lineUp(int team, std::initializer_list<int> players)
    {
        AI_teams[team].playerCount = (int)players.size();
        int i = 0;
        for (int p : players)
            AI_teams[team].slots[i++] = p;
    }
};

struct Snapshot {
    std::vector<int32_t> words;
};

Snapshot snapshot()
{
    Snapshot s;
    auto add = [&](int32_t v) { s.words.push_back(v); };
    for (const RegionMap &m : AIMAP_diagram) {
        add(m.state);
        add(m.vertexCount);
        add(m.edgeCount);
        add(m.siteCount);
        for (int i = 0; i < m.vertexCount; i++) {
            add(m.vertices[i].fx);
            add(m.vertices[i].fz);
        }
        for (int i = 0; i < m.edgeCount; i++) {
            const VoronoiEdge &e = m.edges[i];
            for (int v : {e.start, e.end, e.site, e.next, e.prev, e.twin})
                add(v);
        }
        for (int i = 0; i < m.siteCount; i++) {
            add(m.sites[i].x);
            add(m.sites[i].z);
            add(m.sites[i].owner);
            add(m.sites[i].edge);
        }
    }
    for (const AIPlayer &p : AI_players)
        for (int v : {p.cellIndexOutfield[0], p.cellIndexOutfield[1], p.cellIndex[0], p.cellIndex[1],
                      p.allOutfieldCellIndex, p.allCellIndex})
            add(v);
    return s;
}

} // namespace

TEST_F(SpaceControl, RotationEndsWhereAFullRebuildDoes)
{
    AI_rebuildAllSpace();
    // The diagrams that are read are clipped to the pitch; the outfield
    // working maps they are copied from stay open.
    for (int d = 0; d < AIMAP_DIAGRAMS; d++) {
        const bool working = d == AIMAP_TEAM0_OUTFIELD || d == AIMAP_TEAM1_OUTFIELD || d == AIMAP_ALL_OUTFIELD;
        ASSERT_EQ(AIMAP_diagram[d].state, working ? VORONOI_BUILDING : VORONOI_READY) << d;
    }
    Snapshot full = snapshot();

    // Every player's indices name his own site.
    for (int p = 0; p < AI_PLAYERS; p++) {
        const AIPlayer &pl = AI_players[p];
        EXPECT_EQ(AIMAP_diagram[AIMAP_TEAM0 + pl.team].sites[pl.cellIndex[pl.team]].owner, p);
        EXPECT_EQ(AIMAP_diagram[AIMAP_ALL].sites[pl.allCellIndex].owner, p);
        if (pl.isOutfield) {
            EXPECT_EQ(AIMAP_diagram[AIMAP_ALL_OUTFIELD].sites[pl.allOutfieldCellIndex].owner, p);
        }
    }
    EXPECT_EQ(AIMAP_diagram[AIMAP_ALL].siteCount, 22);
    EXPECT_EQ(AIMAP_diagram[AIMAP_ALL_OUTFIELD].siteCount, 20);
    EXPECT_EQ(AIMAP_diagram[AIMAP_TEAM1].siteCount, 11);

    // Start from other maps, then rotate through the three parts from the
    // first positions: each part rebuilds only its own diagrams.
    std::vector<WorldPos> was;
    for (const AIPlayer &pl : AI_players)
        was.push_back(*ACTOR_getPosition(pl.actor));
    for (int p = 0; p < AI_PLAYERS; p++)
        put(p, was[p].x / 2 + 13, was[p].z / 3 - 7);
    AI_rebuildAllSpace();
    ASSERT_NE(snapshot().words, full.words);
    for (int p = 0; p < AI_PLAYERS; p++)
        put(p, was[p].x, was[p].z);
    AI_rebuildSpaceMap(1);
    AI_rebuildSpaceMap(2);
    EXPECT_NE(snapshot().words, full.words) << "team 0's diagrams were rebuilt out of turn";
    AI_rebuildSpaceMap(0);
    EXPECT_EQ(snapshot().words, full.words);
}

// In the order of the rotation (team 0, team 1, combined) with one player
// of each team on the move: the combined diagrams show both where they
// stand, so neither team is seen a step later than the other there.
TEST_F(SpaceControl, CombinedPartPlacesBothTeamsWhereTheyStand)
{
    AI_rebuildAllSpace();
    const int movers[2] = {4, 15};
    WorldPos old[2];
    for (int t = 0; t < 2; t++)
        old[t] = *ACTOR_getPosition(AI_players[movers[t]].actor);
    AI_rebuildSpaceMap(0);
    for (int t = 0; t < 2; t++)
        put(movers[t], old[t].x + 300, old[t].z + 200);
    AI_rebuildSpaceMap(1);
    AI_rebuildSpaceMap(2);
    for (int t = 0; t < 2; t++) {
        const AIPlayer &pl = AI_players[movers[t]];
        for (int d : {AIMAP_ALL, AIMAP_ALL_OUTFIELD}) {
            const VoronoiSite &site =
                AIMAP_diagram[d].sites[d == AIMAP_ALL ? pl.allCellIndex : pl.allOutfieldCellIndex];
            EXPECT_EQ(site.owner, movers[t]) << t << " " << d;
            EXPECT_EQ(site.x, old[t].x + 300) << t << " " << d;
            EXPECT_EQ(site.z, old[t].z + 200) << t << " " << d;
        }
    }
    // Team 0's own diagram waits for its next turn.
    EXPECT_EQ(AIMAP_diagram[AIMAP_TEAM0].sites[AI_players[movers[0]].cellIndex[0]].x, old[0].x);
    // Team 0's outfield sites keep their indices in the team diagram, and
    // the keeper comes after them.
    EXPECT_EQ(AI_players[0].cellIndex[0], 10);
    for (int p = 1; p < AI_TEAM_PLAYERS; p++)
        EXPECT_EQ(AI_players[p].cellIndex[0], AI_players[p].cellIndexOutfield[0]);
}

TEST_F(SpaceControl, CoveringOpponentAndReachTicks)
{
    AI_rebuildAllSpace();
    // Player 1 stands in the cell of the nearest team 1 player.
    const WorldPos *me = ACTOR_getPosition(AI_players[1].actor);
    int best = -1;
    int64_t bestD = INT64_MAX;
    for (int p = 11; p < 22; p++) {
        const WorldPos *o = ACTOR_getPosition(AI_players[p].actor);
        int64_t d = (int64_t)(o->x - me->x) * (o->x - me->x) + (int64_t)(o->z - me->z) * (o->z - me->z);
        if (d < bestD) {
            bestD = d;
            best = p;
        }
    }
    EXPECT_EQ(AIMAP_getCoveringOpponent(1), best);
    EXPECT_EQ(AIMAP_getCoveringOpponent(-1), -1);

    // Standing: 30 ticks to his own position; 7 units a tick on top of that.
    EXPECT_EQ(AIMAP_estimateReachTicks(1, me), 30);
    WorldPos away{me->x, 0, me->z + 700};
    EXPECT_EQ(AIMAP_estimateReachTicks(1, &away), 130);
    EXPECT_EQ(AIMAP_estimateReachTicks(-1, &away), 0);
    // Moving 2 units a tick toward it: 60 units are covered in the first 30.
    ACTOR_get(AI_players[1].actor)->velocity.dz = 2 * FIXED_ONE;
    EXPECT_EQ(AIMAP_estimateReachTicks(1, &away), 30 + 640 / 7);
}

TEST_F(SpaceControl, SupportSpotStepsAwayFromAMarkerCloserThan400)
{
    // Team 0: keeper, the passer P behind, the mate M at the halfway line.
    // Team 1: keeper and the marker O straight upfield of M.
    lineUp(0, {0, 1, 2});
    lineUp(1, {11, 12});
    put(1, 0, -1000);
    put(2, 0, 0);
    struct Case {
        int32_t gap, spotZ;
    } cases[] = {{399, -300}, {400, 0}, {700, 0}};
    for (const Case &c : cases) {
        put(12, 0, c.gap);
        AI_rebuildAllSpace();
        SupportSpot spots[10];
        int count = 0;
        AIMAP_findPassingSpots(1, spots, &count, 10);
        ASSERT_EQ(count, 1) << c.gap;
        EXPECT_EQ(spots[0].mate, 2);
        EXPECT_EQ(spots[0].opponent, 12);
        EXPECT_EQ(spots[0].x, 0);
        EXPECT_EQ(spots[0].z, c.spotZ) << c.gap;
        EXPECT_EQ(spots[0].oppDistance, c.gap - c.spotZ);
        EXPECT_EQ(spots[0].playerDistance, 1000 + c.spotZ);
        EXPECT_EQ(spots[0].touchlineDistance, 1785);
        EXPECT_EQ(spots[0].landmarkDistance[4], 0) << "M stands on the centre spot";
        EXPECT_EQ(spots[0].landmarkDistance[1], 2756);
        EXPECT_EQ(spots[0].open, 1) << "nobody in the pass's way";
    }
    // The marker between the two: the pass lane is shut.
    put(12, 0, -500);
    AI_rebuildAllSpace();
    SupportSpot spot;
    int count = 0;
    AIMAP_findPassingSpots(1, &spot, &count, 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(spot.open, 0);
    // No room left: nothing is written.
    AIMAP_findPassingSpots(1, &spot, &count, 1);
    EXPECT_EQ(count, 1);
}

TEST_F(SpaceControl, MatesFarBehindAreNotOffered)
{
    lineUp(0, {0, 1, 2});
    lineUp(1, {11, 12});
    put(1, 0, 1000);
    put(2, 0, -500); // 1500 behind, in his own half beyond the line at gain
    put(12, 500, 0);
    AI_teams[0].ownGoalLineAtGain = -2756;
    AI_rebuildAllSpace();
    SupportSpot spots[4];
    int count = 0;
    AIMAP_findPassingSpots(1, spots, &count, 4);
    EXPECT_EQ(count, 0);
    put(2, 0, -400); // 1400 behind
    AI_rebuildAllSpace();
    AIMAP_findPassingSpots(1, spots, &count, 4);
    EXPECT_EQ(count, 1);
}

TEST_F(SpaceControl, CellVerticesAndExits)
{
    // Before any rebuild: the origin and the player's own position.
    WorldPos out{1, 1, 1}, target{0, 0, 2000};
    AIMAP_getCellForwardPoint(&out, 3);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, 0);
    AIMAP_getNearestCellVertex(&out, 3, &target);
    EXPECT_EQ(out.x, ACTOR_getPosition(AI_players[3].actor)->x);
    EXPECT_EQ(out.z, ACTOR_getPosition(AI_players[3].actor)->z);

    // Four players in a square: each cell is a quarter of the pitch.
    lineUp(0, {1, 2});
    lineUp(1, {12, 13});
    put(1, -500, -500);
    put(2, 500, -500);
    put(12, -500, 500);
    put(13, 500, 500);
    AI_rebuildAllSpace();
    AIMAP_getCellForwardPoint(&out, 1);
    EXPECT_EQ(out.x, 0) << "of the two vertices on the halfway line, the central one";
    EXPECT_EQ(out.z, 0);
    AIMAP_getCellForwardPoint(&out, 12);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, 0);
    WorldPos corner{-2000, 0, -3000};
    AIMAP_getNearestCellVertex(&out, 1, &corner);
    EXPECT_EQ(out.x, -1785);
    EXPECT_EQ(out.z, -2756);

    int edge = -1;
    WorldPos ahead{-500, 0, 500};
    AIMAP_getCellExitPoint(&out, 1, &ahead, &edge, nullptr, AIMAP_EXIT_AHEAD, nullptr, 255);
    EXPECT_NE(edge, 255);
    EXPECT_EQ(out.x, -500);
    EXPECT_EQ(out.z, 0);
    AIMAP_getCellExitPoint(&out, 1, &ahead, &edge, nullptr, AIMAP_EXIT_BEHIND, nullptr, 255);
    EXPECT_EQ(out.x, -500);
    EXPECT_EQ(out.z, -2756);
    int first = edge;
    AIMAP_getCellExitPoint(&out, 1, &ahead, &edge, nullptr, AIMAP_EXIT_EITHER, nullptr, 255);
    EXPECT_NE(edge, 255);
    EXPECT_TRUE((out.z == 0 || out.z == -2756) && out.x == -500);
    // Skipping the only edge behind leaves the start point.
    AIMAP_getCellExitPoint(&out, 1, &ahead, &edge, nullptr, AIMAP_EXIT_BEHIND, nullptr, first);
    EXPECT_EQ(edge, 255);
    EXPECT_EQ(out.z, -500);

    // The neighbours around team 1's player 12, seen by player 1.
    WorldPos pts[16];
    int n = 0;
    AIMAP_collectCellNeighbours(1, 12, pts, &n, 16);
    ASSERT_GE(n, 2);
    bool sawMate = false;
    for (int i = 0; i < n; i++)
        sawMate |= pts[i].x == 500 && pts[i].z == 500;
    EXPECT_TRUE(sawMate);
    WorldPos gaps[32];
    int g = 0;
    AIMAP_getGapPoints(1, 12, gaps, &g, 32);
    EXPECT_EQ(g, 2 * n);
}

// ---- the breakaway cue ----

namespace {

int breakawayEvents = 0;
int32_t lastBreakawayPlayer = -1;

void countBreakaway(int, const void *payload)
{
    breakawayEvents++;
    std::memcpy(&lastBreakawayPlayer, payload, sizeof lastBreakawayPlayer);
}

// Player 1 runs at team 1's goal from the centre spot; team 1's keeper is
// on his line and its one defender stands far off behind the runner.
class Breakaway : public SpaceControl {
protected:
    Fixed normal = 0;

    void SetUp() override
    {
        SpaceControl::SetUp();
        CONFIG_setint("BREAKAWAYCAM_GOALDIST", 10);
        CONFIG_setint("BREAKAWAYCAM_NEARESTDIST", 5);
        CONFIG_setint("BREAKAWAYCAM_GOALIEDIST", 10);
        CONFIG_setint("BREAKAWAYCAM_ANGLETOGOALIE", 30);
        CONFIG_setint("GAME_SPEED", 50);
        AI_initTickRate();
        normal = AI_getTickRate() * FIXED_ONE;
        ASSERT_GT(normal, 12 * FIXED_ONE);
        EVENT_reset();
        breakawayEvents = 0;
        lastBreakawayPlayer = -1;
        ASSERT_EQ(EVENT_subscribe(EVENT_BREAKAWAY, 4, countBreakaway), 1);
        CAMERA_setBreakawayMode(2);
        AIAUD_resetBreakaway();
        AI_setBreakawayRate(normal);
        AI_state.playState = PLAYSTATE_IN_PLAY;
        lineUp(0, {0, 1, 2});
        lineUp(1, {11, 12});
        put(1, 0, 0);
        put(2, -600, -300);
        put(11, 0, 2600);
        put(12, 1000, -500);
        face(1, 0, 2600);
        BALL_state.holder = 1;
        AI_rebuildAllSpace();
    }
    void TearDown() override
    {
        CAMERA_setBreakawayMode(0);
        AIAUD_resetBreakaway();
        BALL_state.holder = -1;
        EVENT_reset();
        SpaceControl::TearDown();
    }
    void face(int player, int32_t x, int32_t z)
    {
        WorldPos to{x, 0, z};
        GeomVector v;
        ACTOR_get(AI_players[player].actor)->facing = GEOM_vectorAngle(ACTOR_getPosition(AI_players[player].actor), &to, &v);
    }
};

} // namespace

TEST_F(Breakaway, EventOncePerBreakaway)
{
    AI_updateBreakawayCam();
    EXPECT_EQ(breakawayEvents, 1);
    EXPECT_EQ(lastBreakawayPlayer, 1);
    EXPECT_EQ(AIAUD_isBreakaway(), 1);
    EXPECT_EQ(AIAUD_isBreakawayCue(), 1);
    EXPECT_EQ(AIAUD_getBreakawayState()->team, 0);
    AI_updateBreakawayCam();
    AI_updateBreakawayCam();
    EXPECT_EQ(breakawayEvents, 1);

    // A defender closes in: no breakaway this frame; he drops off again and
    // the next one is posted.
    put(12, 0, 150);
    AI_rebuildAllSpace();
    AI_updateBreakawayCam();
    EXPECT_EQ(AIAUD_getBreakawayState()->ahead, 0);
    EXPECT_EQ(breakawayEvents, 1);
    put(12, 1000, -500);
    AI_rebuildAllSpace();
    AI_updateBreakawayCam();
    EXPECT_EQ(breakawayEvents, 2);

    // Facing away from the keeper, or a camera without a breakaway mode, or
    // the ball out of play: none.
    struct Case {
        const char *name;
        int mode, playState, faceZ;
    } cases[] = {{"facing away", 2, PLAYSTATE_IN_PLAY, -2600},
                 {"no breakaway mode", 0, PLAYSTATE_IN_PLAY, 2600},
                 {"out of play", 2, PLAYSTATE_STOPPED, 2600}};
    for (const Case &c : cases) {
        AIAUD_resetBreakaway();
        breakawayEvents = 0;
        CAMERA_setBreakawayMode(c.mode);
        AI_state.playState = c.playState;
        face(1, 0, c.faceZ);
        AI_updateBreakawayCam();
        EXPECT_EQ(breakawayEvents, 0) << c.name;
        EXPECT_EQ(AIAUD_isBreakaway(), 0) << c.name;
    }
}

TEST_F(Breakaway, SlowMotionHoldsThenRisesToTheNormalRate)
{
    AI_updateBreakawayCam();
    ASSERT_EQ(AIAUD_isBreakaway(), 1);
    EXPECT_EQ(AI_getBreakawayRate(), 10 * FIXED_ONE);
    EXPECT_EQ(AIAUD_isBreakawayView(), 1);
    for (int frame = 0; frame < 20; frame++) {
        AI_updateBreakawayCam();
        ASSERT_EQ(AI_getBreakawayRate(), 10 * FIXED_ONE) << frame;
    }
    for (Fixed want = 11 * FIXED_ONE; want <= normal; want += FIXED_ONE) {
        AI_updateBreakawayCam();
        ASSERT_EQ(AI_getBreakawayRate(), want);
    }
    AI_updateBreakawayCam();
    EXPECT_EQ(AI_getBreakawayRate(), normal);

    // A camera that only cues: the event once, full speed at once, and the
    // breakaway camera never goes on.
    AIAUD_resetBreakaway();
    AI_setBreakawayRate(10 * FIXED_ONE);
    CAMERA_setBreakawayMode(1);
    breakawayEvents = 0;
    for (int frame = 0; frame < 3; frame++) {
        AI_updateBreakawayCam();
        EXPECT_EQ(AI_getBreakawayRate(), normal) << frame;
        EXPECT_EQ(AIAUD_isBreakaway(), 0) << frame;
        EXPECT_EQ(AIAUD_isBreakawayView(), 0) << frame;
        EXPECT_EQ(AIAUD_isBreakawayCue(), 1) << frame;
    }
    EXPECT_EQ(breakawayEvents, 1);
    // A button asks for the view: the camera goes on and the slow motion
    // runs until the rate is back.
    AIAUD_setBreakawayButton(1);
    AI_updateBreakawayCam();
    EXPECT_EQ(AIAUD_isBreakaway(), 1);
    EXPECT_EQ(AIAUD_isBreakawayView(), 1);
    EXPECT_EQ(AI_getBreakawayRate(), 10 * FIXED_ONE);
    EXPECT_EQ(breakawayEvents, 1);
}

TEST_F(Breakaway, CameraGoesOffWhenThePlayChanges)
{
    struct Case {
        const char *name;
        int holder, playState;
    } cases[] = {{"other team wins it", 12, PLAYSTATE_IN_PLAY},
                 {"out of play", 1, PLAYSTATE_THROW_IN},
                 {"a team-mate receives it", 2, PLAYSTATE_IN_PLAY},
                 {"nobody has it, still in play", -1, PLAYSTATE_IN_PLAY}};
    for (const Case &c : cases) {
        AIAUD_resetBreakaway();
        BALL_state.holder = 1;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_updateBreakawayCam();
        ASSERT_EQ(AIAUD_isBreakaway(), 1);
        for (int i = 0; i < 5; i++)
            AI_updateBreakawayCam();
        BALL_state.holder = c.holder;
        AI_state.playState = c.playState;
        AI_updateBreakawayCam();
        const BreakawayState *b = AIAUD_getBreakawayState();
        if (c.holder == -1) {
            EXPECT_EQ(AIAUD_isBreakaway(), 1) << c.name;
            EXPECT_EQ(b->ahead, 0) << c.name;
            continue;
        }
        EXPECT_EQ(AIAUD_isBreakaway(), 0) << c.name;
        EXPECT_EQ(b->team, -1) << c.name;
        EXPECT_EQ(b->player, -1) << c.name;
        EXPECT_EQ(b->hold, 20) << c.name;
        EXPECT_EQ(AI_getBreakawayRate(), 10 * FIXED_ONE) << c.name;
    }
}

TEST_F(Breakaway, ShotCorridorAndLane)
{
    WorldPos from{0, 0, 0};
    int keeper = -1;
    EXPECT_EQ(CPUAI_isShotCorridorClear(0, &from, &keeper), 1);
    EXPECT_EQ(keeper, 11);
    // A defender wide of the narrow lane but inside the wide corridor.
    put(12, 500, 1500);
    keeper = -1;
    EXPECT_EQ(CPUAI_isShotCorridorClear(0, &from, &keeper), 0);
    EXPECT_EQ(CPUAI_isShotLaneClear(0, &from, &keeper), 1);
    put(12, 0, 1500);
    EXPECT_EQ(CPUAI_isShotLaneClear(0, &from, nullptr), 0);
    lineUp(1, {});
    EXPECT_EQ(CPUAI_isShotCorridorClear(0, &from, nullptr), 1);
}
