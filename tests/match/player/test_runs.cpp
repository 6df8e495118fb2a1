// Runs off the ball: support runs beyond the opponents' offside line, runs
// into the box for a wide carrier, the cross-run action, and the forward run
// to the line with the wait there.
#include <gtest/gtest.h>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/player/cpuai.h"
#include "match/player/linerun.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/spacectl.h"
#include "match/player/stamina.h"
#include "match/rules/team.h"
#include "shell/options.h"
#include "tests/match/banks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Players sent on a cross run, as the action machine records the changes.
std::vector<int> crossRunners;

void traceCrossRuns(int player, int, int to, int32_t, int32_t)
{
    if (to == ACTION_CROSS_RUN)
        crossRunners.push_back(player);
}

// Team 0 (side 0) attacks the positive-z goal; players 0 and 11 keep goal.
// Every player stands deep in his own half until a test places him; only
// the players a test lines up are on the pitch.
class Runs : public ::testing::Test {
protected:
    alignas(8) uint8_t block[16384];
    std::vector<uint8_t> bank;

    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(256, block, sizeof block), 1);
        CONFIG_setint("USE_CROSS_RUNS", 1);
        CONFIG_setint("CPURUNOFFSIDE", 0);
        CONFIG_setint("AFTER_RUN_WAIT_TIME", 120);
        PITCH_init(3570, 5512);
        ASSERT_EQ(AIMAP_init(), 1);
        bank = testbanks::gameBank();
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = AI_NONE;
        BALL_state.carrier = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.passReceiver = AI_state.restartTaker = AI_NONE;
        for (int t = 0; t < 2; t++) {
            AITeam &team = AI_teams[t];
            team.index = t;
            team.side = t;
            team.opponent = t ^ 1;
            for (int &s : team.slots)
                s = AI_NONE;
        }
        for (int p = 0; p < AI_PLAYERS; p++) {
            AIPlayer &pl = AI_players[p];
            pl.team = p / AI_TEAM_PLAYERS;
            pl.index = p % AI_TEAM_PLAYERS;
            pl.isOutfield = pl.index != 0;
            pl.controller = AI_NONE;
            STAMINA_set(p, 100.0f);
            pl.actor = ACTOR_create();
            ASSERT_GE(pl.actor, 0);
            ACTOR_setRunSpeed(pl.actor, 6 * FIXED_ONE);
            ACTOR_setSprintSpeed(pl.actor, 8 * FIXED_ONE);
            put(p, -1500 + pl.index * 250, pl.team == 0 ? -2000 : 2000);
        }
        PLAYER_resetActions();
        AI_clearIndicators();
        crossRunners.clear();
        PLAYER_setActionTracer(traceCrossRuns);
    }
    void TearDown() override
    {
        PLAYER_setActionTracer(nullptr);
        for (const AIPlayer &pl : AI_players)
            ACTOR_destroy(pl.actor);
        ACTOR_purgeAnims();
        AIMAP_purge();
        CONFIG_shutdown();
        BALL_state.holder = AI_NONE;
    }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
        TEAM_updateLastDefenders(); // as the team frame keeps them
    }
    // Moves a player without giving him a new target.
    void move(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_setPositionXZ(AI_players[player].actor, &p);
        TEAM_updateLastDefenders();
    }
    void lineUp(int team, std::initializer_list<int> players)
    {
        AI_teams[team].playerCount = (int)players.size();
        int i = 0;
        for (int p : players)
            AI_teams[team].slots[i++] = p;
        TEAM_updateLastDefenders();
    }
    // Every player back in formation with no run ordered.
    void calm()
    {
        for (int p = 0; p < AI_PLAYERS; p++) {
            AIPlayer &pl = AI_players[p];
            pl.action = ACTION_FORMATION;
            pl.runActive = 0;
            pl.runKind = 0;
            pl.runWait = 0;
            pl.controller = AI_NONE;
            pl.energy = 100.0f;
            STAMINA_set(p, 100.0f);
        }
        AI_teams[0].humanControllers = AI_teams[1].humanControllers = 0;
    }
    const WorldPos &target(int player) { return *ACTOR_getOwnTarget(AI_players[player].actor); }
};

// A wide carrier (player 5) by the penalty area team 0 attacks, with three
// team-mates in the box: player 1 near the far corner, 2 near the spot and 3
// in front of it. Team 1's last defender stands at z = 1500, so the three
// are beyond the offside line and no support run takes them first.
class CrossRuns : public Runs {
protected:
    void SetUp() override
    {
        Runs::SetUp();
        lineUp(0, {0, 1, 2, 3, 5});
        lineUp(1, {11, 12, 13, 14});
        put(0, 0, -2600);
        put(1, -700, 2300);
        put(2, 0, 2150);
        put(3, 100, 1650);
        put(11, 0, 2650);
        put(12, -400, 1500);
        put(13, 400, 1200);
        put(14, -1200, 800);
        BALL_state.holder = 5;
        calm();
    }
    void carrierAt(int32_t x)
    {
        put(5, x, 2000);
        AI_rebuildAllSpace();
    }
};

} // namespace

TEST_F(CrossRuns, OnlyACarrierWideOfTheAreaSendsTheBoxRunners)
{
    const PitchGeometry &g = PITCH_geometry;
    for (int32_t x : {g.boxHalfWidth, -g.boxHalfWidth, 0}) {
        calm();
        carrierAt(x);
        crossRunners.clear();
        AI_updateCrossRuns();
        EXPECT_TRUE(crossRunners.empty()) << "carrier x " << x;
    }

    // One unit wider: the far corner of the area, the spot and the zone
    // behind it, each to the man whose cell holds it. From the other wing
    // the far corner lies nearest player 3, who then takes no second point.
    struct Want {
        int player;
        int32_t x, z;
    };
    const int32_t spot = g.halfLength - g.spotDistance, line = g.halfLength - g.boxDepth;
    struct Case {
        int32_t carrierX;
        std::vector<Want> want;
    } cases[] = {
        {g.boxHalfWidth + 1, {{1, -g.boxHalfWidth, line}, {2, 0, spot}, {3, 0, spot - 480}}},
        {-g.boxHalfWidth - 1, {{2, 0, spot}, {3, g.boxHalfWidth, line}}},
    };
    for (const Case &c : cases) {
        calm();
        carrierAt(c.carrierX);
        crossRunners.clear();
        AI_updateCrossRuns();
        EXPECT_EQ(crossRunners.size(), c.want.size()) << "carrier x " << c.carrierX;
        for (const Want &w : c.want) {
            SCOPED_TRACE(testing::Message() << "carrier x " << c.carrierX << ", player " << w.player);
            const AIPlayer &p = AI_players[w.player];
            EXPECT_EQ(p.action, ACTION_CROSS_RUN);
            EXPECT_EQ(p.actionParam1, w.x);
            EXPECT_EQ(p.actionParam2, w.z);
            EXPECT_EQ(target(w.player).x, w.x);
            EXPECT_EQ(target(w.player).z, w.z);
        }
    }
    EXPECT_NE(AI_players[1].action, ACTION_CROSS_RUN);
}

TEST_F(CrossRuns, RunnersOnOtherRunsOrUnderHumanControlAreNotSent)
{
    struct Case {
        const char *name;
        void (*set)(AIPlayer &);
    } cases[] = {
        {"on an ordered run", [](AIPlayer &p) { p.runActive = 1; }},
        {"human-controlled", [](AIPlayer &p) { p.controller = 0; }},
        {"on a called run", [](AIPlayer &p) { p.runKind = 1; }},
    };
    for (const Case &c : cases) {
        calm();
        carrierAt(PITCH_geometry.boxHalfWidth + 200);
        c.set(AI_players[2]);
        crossRunners.clear();
        AI_updateCrossRuns();
        EXPECT_EQ(std::count(crossRunners.begin(), crossRunners.end(), 2), 0) << c.name;
        EXPECT_EQ(AI_players[1].action, ACTION_CROSS_RUN) << c.name;
        EXPECT_EQ(AI_players[3].action, ACTION_CROSS_RUN) << c.name;
    }
    // Already on a cross run: his run is not given again.
    calm();
    carrierAt(PITCH_geometry.boxHalfWidth + 200);
    PLAYER_setAction(2, ACTION_CROSS_RUN, 0, 0, 123, 456);
    AI_updateCrossRuns();
    EXPECT_EQ(AI_players[2].actionParam1, 123);
    EXPECT_EQ(AI_players[2].actionParam2, 456);
    // The carrier himself is never sent.
    EXPECT_EQ(std::count(crossRunners.begin(), crossRunners.end(), 5), 0);
}

TEST_F(CrossRuns, TheRunEndsWhenTheCarrierComesInsideOrLosesTheBall)
{
    carrierAt(PITCH_geometry.boxHalfWidth + 200);
    AI_updateCrossRuns();
    ASSERT_EQ(AI_players[3].action, ACTION_CROSS_RUN);
    PLAYER_runHandler(3);
    EXPECT_EQ(AI_players[3].action, ACTION_CROSS_RUN);

    struct Case {
        const char *name;
        int holder;
        int32_t x;
    } cases[] = {{"carrier inside the area line", 5, PITCH_geometry.boxHalfWidth},
                 {"ball loose", AI_NONE, PITCH_geometry.boxHalfWidth + 200},
                 {"an opponent has it", 12, PITCH_geometry.boxHalfWidth + 200}};
    for (const Case &c : cases) {
        calm();
        BALL_state.holder = 5;
        carrierAt(PITCH_geometry.boxHalfWidth + 200);
        AI_updateCrossRuns();
        ASSERT_EQ(AI_players[3].action, ACTION_CROSS_RUN) << c.name;
        put(5, c.x, 2000);
        BALL_state.holder = c.holder;
        PLAYER_runHandler(3);
        EXPECT_EQ(AI_players[3].action, ACTION_FORMATION) << c.name;
    }
}

TEST_F(CrossRuns, ArrivedRunnersPeelOffTowardTheSidesOfTheBox)
{
    const PitchGeometry &g = PITCH_geometry;
    carrierAt(g.boxHalfWidth + 200);
    AI_updateCrossRuns();
    // Both runners stand on their points.
    const int32_t spot = g.halfLength - g.spotDistance;
    move(3, 0, spot - 480);
    move(1, -g.boxHalfWidth, g.halfLength - g.boxDepth);
    AI_rebuildAllSpace();
    for (int p : {1, 3}) {
        ASSERT_EQ(AI_players[p].action, ACTION_CROSS_RUN);
        PLAYER_runHandler(p);
        EXPECT_EQ(AI_players[p].subStep, 1) << p;
    }
    int32_t line = 0;
    TEAM_getOffsideLineWithBall(0, &line);
    ASSERT_EQ(line, 1500);

    // The man in front of the spot goes to the near side after 60 frames.
    AI_players[3].frames = 60;
    PLAYER_runHandler(3);
    EXPECT_EQ(AI_players[3].action, ACTION_CROSS_RUN);
    AI_players[3].frames = 61;
    PLAYER_runHandler(3);
    EXPECT_EQ(AI_players[3].action, ACTION_LINE_RUN);
    EXPECT_EQ(AI_players[3].runPoint[0], g.boxHalfDepth);
    EXPECT_EQ(AI_players[3].runPoint[2], line);

    // The man at the far corner goes to the far side from frame 91.
    AI_players[1].frames = 90;
    PLAYER_runHandler(1);
    EXPECT_EQ(AI_players[1].action, ACTION_CROSS_RUN);
    AI_players[1].frames = 91;
    PLAYER_runHandler(1);
    EXPECT_EQ(AI_players[1].action, ACTION_LINE_RUN);
    EXPECT_EQ(AI_players[1].runPoint[0], -g.boxHalfDepth);
    EXPECT_EQ(AI_players[1].runKind, 2);
}

namespace {

// The carrier (player 5) in his own half; team 1's back line at z = 850
// with a gap in the middle, where player 7's cell reaches through toward the
// goalkeeper: the corner of the opponents' cells in that gap is his run.
class SupportRuns : public Runs {
protected:
    void SetUp() override
    {
        Runs::SetUp();
        lineUp(0, {0, 5, 7});
        lineUp(1, {11, 12, 13});
        put(0, 0, -2600);
        put(5, 0, -200);
        put(7, 0, 700);
        put(11, 0, 2650);
        put(12, -1200, 850);
        put(13, 1200, 850);
        BALL_state.holder = 5;
        calm();
        AI_rebuildAllSpace();
    }
};

} // namespace

TEST_F(SupportRuns, ARunnerIsSentThroughTheGapBeyondTheLine)
{
    int32_t line = 0;
    ASSERT_EQ(TEAM_getOffsideLine(0, &line), 1);
    ASSERT_EQ(line, 850);
    EXPECT_EQ(CPUAI_updateSupport(5), 1);
    const AIPlayer &r = AI_players[7];
    EXPECT_EQ(r.action, ACTION_LINE_RUN);
    EXPECT_EQ(r.runActive, 1);
    EXPECT_EQ(r.runKind, 2);
    EXPECT_EQ(r.runWait, 1);
    EXPECT_GT(r.runPoint[2], line);
    EXPECT_LT(r.runPoint[2], PITCH_geometry.halfLength - 144);
    EXPECT_EQ(target(7).z, r.runPoint[2]);
    EXPECT_EQ(AI_hasIndicator(7, CPUAI_RUN_INDICATOR), 1);
    // The point is a corner of the opponents' cells.
    const RegionMap &opp = AIMAP_diagram[AIMAP_TEAM1];
    bool corner = false;
    for (int v = 0; v < opp.vertexCount; v++)
        corner |= opp.vertices[v].x == r.runPoint[0] && opp.vertices[v].z == r.runPoint[2];
    EXPECT_TRUE(corner);
}

TEST_F(SupportRuns, HumansTiredPlayersAndRunnersAlreadyGoingAreNotChosen)
{
    struct Case {
        const char *name;
        int humans;
        void (*set)(int);
        int sent;
    } cases[] = {
        {"a computer player", 0, [](int) {}, 1},
        {"human-controlled", 1, [](int p) { AI_players[p].controller = 0; }, 0},
        {"out of breath, a human in the team", 1, [](int p) { AI_players[p].energy = 49.9f; }, 0},
        {"out of breath, no human in the team", 0, [](int p) { AI_players[p].energy = 49.9f; }, 1},
        {"breath at 50, a human in the team", 1, [](int p) { AI_players[p].energy = 50.0f; }, 1},
        // Worn over the match but rested for the moment: he still runs.
        {"low stamina, fresh energy, a human in the team", 1, [](int p) { STAMINA_set(p, 20.0f); }, 1},
        {"on a called run", 0, [](int p) { AI_players[p].runKind = 1; }, 0},
        {"already on a line run", 0, [](int p) { AI_players[p].action = ACTION_LINE_RUN; }, 0},
    };
    for (const Case &c : cases) {
        calm();
        AI_teams[0].humanControllers = c.humans;
        c.set(7);
        EXPECT_EQ(CPUAI_updateSupport(5), c.sent) << c.name;
        EXPECT_EQ(AI_players[7].runActive, c.sent) << c.name;
    }
    // Standing beyond the line: offside-placed, not sent.
    calm();
    put(7, 0, 900);
    AI_rebuildAllSpace();
    EXPECT_EQ(CPUAI_updateSupport(5), 0);
}

TEST_F(SupportRuns, CrossRunUpdateRunsSupportUnlessHumansTurnedItOff)
{
    GameOptions *options = OPTIONS_getCurrent();
    const int before = OPTIONS_getCrossRuns(options);
    CONFIG_setint("USE_CROSS_RUNS", 0);
    AI_updateCrossRuns();
    EXPECT_EQ(AI_players[7].action, ACTION_LINE_RUN);

    calm();
    AI_teams[0].humanControllers = 1;
    OPTIONS_setCrossRuns(options, 0);
    AI_updateCrossRuns();
    EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
    // The option only binds a team with humans.
    AI_teams[0].humanControllers = 0;
    AI_updateCrossRuns();
    EXPECT_EQ(AI_players[7].action, ACTION_LINE_RUN);
    OPTIONS_setCrossRuns(options, before);
}

TEST_F(SupportRuns, OffsideLine)
{
    int32_t line = 0;
    // The last defender in the attackers' own half: the line is halfway.
    move(12, -1200, -100);
    move(13, 1200, -200);
    EXPECT_EQ(TEAM_getOffsideLine(0, &line), 1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(TEAM_getOffsideLine(1, &line), 1);
    EXPECT_EQ(line, -200); // team 1 attacks the negative end: the carrier is team 0's last man
    // With a run player the ball counts when it is deeper in the opponents' half.
    move(12, -1200, 850);
    BALL_state.pos.z = 1200;
    EXPECT_EQ(TEAM_getOffsideLineWithBall(0, &line), 1);
    EXPECT_EQ(line, 850);
    AI_teams[0].slots[ROLE_HUMAN_PLAYER] = 7;
    EXPECT_EQ(TEAM_getOffsideLineWithBall(0, &line), 1);
    EXPECT_EQ(line, 1200);
    BALL_state.pos.z = -1200;
    EXPECT_EQ(TEAM_getOffsideLineWithBall(0, &line), 1);
    EXPECT_EQ(line, 850);
    // No defender but the goalkeeper: the attackers' own goal line.
    lineUp(1, {11});
    EXPECT_EQ(TEAM_getOffsideLine(0, &line), 0);
    EXPECT_EQ(line, -PITCH_geometry.halfLength);
}

TEST_F(SupportRuns, StartingARun)
{
    // A goalkeeper stays where he is; a point within 48 orders nothing.
    WorldPos far{0, 0, 1500};
    CPUAI_startRun(0, &far, 1, 1);
    EXPECT_EQ(AI_players[0].action, ACTION_FORMATION);
    EXPECT_EQ(AI_players[0].runActive, 0);
    WorldPos near{30, 0, 730};
    CPUAI_startRun(7, &near, 1, 1);
    EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
    EXPECT_EQ(AI_players[7].runActive, 0);

    // A player holding his line is not sent beyond it: 96 short of the
    // offside line, unless runs may go offside.
    for (int offside : {0, 1}) {
        calm();
        CONFIG_setint("CPURUNOFFSIDE", offside);
        AI_players[7].action = ACTION_LINE_WAIT;
        CPUAI_startRun(7, &far, 0, 0);
        EXPECT_EQ(AI_players[7].action, ACTION_LINE_RUN) << offside;
        EXPECT_EQ(AI_players[7].runPoint[2], offside ? 1500 : 850 - 96) << offside;
        EXPECT_EQ(AI_players[7].runWait, 0);
        EXPECT_EQ(AI_hasIndicator(7, CPUAI_RUN_INDICATOR), 0) << "no arrow asked for";
    }
    // A player who is not holding his line runs to the point as given.
    calm();
    CONFIG_setint("CPURUNOFFSIDE", 0);
    CPUAI_startRun(7, &far, 1, 1);
    EXPECT_EQ(AI_players[7].runPoint[2], 1500);
    EXPECT_EQ(AI_hasIndicator(7, CPUAI_RUN_INDICATOR), 1);
}

namespace {

// Player 7 on a line run toward (0, 1500); team 1's line at z = 850.
class LineRun : public SupportRuns {
protected:
    void order(int kind)
    {
        calm();
        WorldPos far{0, 0, 1500};
        CPUAI_startRun(7, &far, 0, 1);
        ASSERT_EQ(AI_players[7].action, ACTION_LINE_RUN);
        AI_players[7].runKind = kind;
    }
};

} // namespace

TEST_F(LineRun, StopsAtItsLineAndWaitsThere)
{
    // A computer run stops 96 short of the line, a called run 48 beyond.
    struct Case {
        int kind;
        int32_t z;
        bool stops;
    } cases[] = {{2, 754, false}, {2, 755, true}, {1, 898, false}, {1, 899, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "run kind " << c.kind << " at z " << c.z);
        put(7, 0, 700);
        order(c.kind);
        move(7, 0, c.z);
        PLAYER_runHandler(7);
        if (!c.stops) {
            EXPECT_EQ(AI_players[7].action, ACTION_LINE_RUN);
            EXPECT_EQ(AI_players[7].runKind, c.kind);
            continue;
        }
        EXPECT_EQ(AI_players[7].action, ACTION_LINE_WAIT);
        EXPECT_EQ(AI_players[7].runKind, 2);
        EXPECT_EQ(AI_players[7].runWait, 120);
        // The wait holds the run point, but 144 short of the line.
        EXPECT_EQ(target(7).z, 850 - 144);
    }
    // Held by nothing: he runs on.
    CONFIG_setint("CPURUNOFFSIDE", 1);
    put(7, 0, 700);
    order(2);
    move(7, 0, 1000);
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].action, ACTION_LINE_RUN);
    // On his point he waits there.
    move(7, 20, 1480);
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].action, ACTION_LINE_WAIT);
    EXPECT_EQ(target(7).z, 1500);
}

TEST_F(LineRun, TheExpectedReceiverRunsOnWhileATeamMateHoldsTheBall)
{
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = 7;
    put(7, 0, 700);
    order(2);
    move(7, 0, 1000);
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].action, ACTION_LINE_RUN);
    // The ball is loose: he is no longer running for the line.
    BALL_state.holder = AI_NONE;
    PLAYER_runHandler(7);
    EXPECT_NE(AI_players[7].action, ACTION_LINE_RUN);
    EXPECT_EQ(AI_players[7].runActive, 0);
}

TEST_F(LineRun, GivesUpWhenPlayStopsAHumanTakesOverOrTheOpponentsHaveTheBall)
{
    struct Case {
        const char *name;
        void (*set)();
    } cases[] = {
        {"play stopped", [] { AI_state.playState = PLAYSTATE_THROW_IN; }},
        {"human control", [] { AI_players[7].controller = 0; }},
        {"opponents hold the ball", [] { BALL_state.holder = 12; }},
    };
    for (const Case &c : cases) {
        for (int action : {ACTION_LINE_RUN, ACTION_LINE_WAIT}) {
            SCOPED_TRACE(testing::Message() << c.name << ", action " << action);
            AI_state.playState = PLAYSTATE_IN_PLAY;
            BALL_state.holder = 5;
            put(7, 0, 700);
            order(1);
            if (action == ACTION_LINE_WAIT)
                PLAYER_setAction(7, ACTION_LINE_WAIT, 0, 0, 0, 0);
            AI_players[7].runWait = 100;
            c.set();
            PLAYER_runHandler(7);
            EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
            EXPECT_EQ(AI_players[7].runActive, 0);
            if (action == ACTION_LINE_RUN) {
                EXPECT_EQ(AI_players[7].runKind, 2);
            }
        }
    }
    // A goalkeeper on a run (a called one) gives it up as well.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    BALL_state.holder = 5;
    calm();
    PLAYER_setAction(0, ACTION_LINE_RUN, 0, 0, 0, 0);
    AI_players[0].runActive = 1;
    PLAYER_runHandler(0);
    EXPECT_EQ(AI_players[0].action, ACTION_KEEPER_GUARD);
    EXPECT_EQ(AI_players[0].runActive, 0);
}

TEST_F(LineRun, LooksBackOncePerRunAfterTwentyTicks)
{
    put(7, 0, 700);
    order(2);
    // Running straight at his target.
    AIActor *a = ACTOR_get(AI_players[7].actor);
    a->travelHeading = a->facing = ACTOR_getTargetHeading(AI_players[7].actor);
    AI_players[7].frames = 20;
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].subStep, 0);
    AI_players[7].frames = 21;
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].subStep, 1);
    EXPECT_EQ(AI_players[7].frames, 0);
    AI_players[7].frames = 40;
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].frames, 40);
    // Running across: no look back.
    order(2);
    a->travelHeading = a->facing = ACTOR_getTargetHeading(AI_players[7].actor) + 200;
    AI_players[7].frames = 21;
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].subStep, 0);
}

TEST_F(LineRun, TheWaitLastsItsTicks)
{
    put(7, 0, 700);
    order(2);
    PLAYER_setAction(7, ACTION_LINE_WAIT, 0, 0, 0, 0);
    AI_players[7].runWait = 5;
    AI_clock.ticksThisFrame = 2;
    PLAYER_runHandler(7);
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].action, ACTION_LINE_WAIT);
    EXPECT_EQ(AI_players[7].runWait, 1);
    PLAYER_runHandler(7);
    EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
    EXPECT_EQ(AI_players[7].runActive, 0);
}
