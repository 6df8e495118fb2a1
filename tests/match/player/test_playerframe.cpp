// The player's frame: the order of its pieces, the full-effort flag, the
// restart exclusion zone, the actor flags and indicators; the open-play
// action choice and the loose-ball chase.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "tests/inisources.h"
#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/player/ballrace.h"
#include "match/player/keeper.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/player/stamina.h"
#include "match/rules/team.h"
#include "match/player/wallpass.h"
#include "tests/match/twoteams.h"

namespace {

constexpr Fixed ONE = 65536;

alignas(8) uint8_t g_config[1 << 18];

std::vector<std::pair<int, int>> g_trace;
void record(int player, int stage) { g_trace.push_back({player, stage}); }

class PlayerFrame : public ::testing::Test {
public:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(2000, g_config, sizeof g_config), 1);
        ASSERT_GT(loadIniSources(), 0);
        AI_readDifficultyTable();
        ASSERT_TRUE(twoteams::setUp(actors));
        BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.carrier = AI_NONE;
        BALL_state.lastKicker = AI_NONE;
        AI_state.restartTaker = AI_state.passReceiver = AI_state.frameTargetPlayer = AI_NONE;
        AI_state.animBallPlayer = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_clock.ticksThisFrame = 1;
        AI_clock.frameCount = 1000;
        AI_clearIndicators();
        PLAYER_resetActions();
        BALLRACE_reset();
        WALLPASS_reset();
        AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
        for (int i = 0; i < AI_PLAYERS; i++) {
            AIPlayer &p = AI_players[i];
            p.setPieceSlot = AI_NONE;
            p.energy = p.stamina = 100.0f;
            put(i, -1000 + 150 * p.index, p.team == 0 ? -500 : 500);
            ACTOR_setRunSpeed(actors[i], 5 * ONE);
            ACTOR_setSprintSpeed(actors[i], 7 * ONE);
        }
        AI_teams[0].slots[ROLE_KEEPER] = 0;
        AI_teams[1].slots[ROLE_KEEPER] = 11;
        ball(0, 0);
    }
    void TearDown() override
    {
        PLAYER_setFrameTracer(nullptr);
        twoteams::tearDown(actors);
    }
    void put(int player, int x, int z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[player], 1, &p);
    }
    void ball(int x, int z)
    {
        BALL_state.pos = WorldPos{x, 0, z};
        BALL_state.landingPoint = BALL_state.pos;
    }
    void act(int player, int action)
    {
        PLAYER_setAction(player, action, 0, 1, 0, 0);
        ASSERT_EQ(AI_players[player].action, action);
    }
    void hold(int player, bool atFeet = true)
    {
        BALL_state.holder = player;
        if (atFeet)
            BALL_state.flags |= BALLFLAG_AT_FEET;
        else
            BALL_state.flags &= ~BALLFLAG_AT_FEET;
        // The team in possession follows, as the step's restart positioning keeps it.
        RESTART_updatePossession(AI_state.playState);
    }
};

const char *stageName(int s)
{
    static const char *names[] = {"begin", "move", "face", "handler", "clearance", "end"};
    return s >= 0 && s < 6 ? names[s] : "?";
}

std::string stages(int player)
{
    std::string out;
    for (auto [p, s] : g_trace)
        if (p == player)
            out += std::string(out.empty() ? "" : " ") + stageName(s);
    return out;
}

} // namespace

TEST_F(PlayerFrame, PiecesRunInOrder)
{
    PLAYER_setFrameTracer(record);
    act(5, ACTION_FORMATION);
    AIPlayer &p = AI_players[5];
    p.flags |= PLAYERFLAG_HOLD_SHORT | PLAYERFLAG_BALL_AT_FEET | PLAYERFLAG_SKIP_MOVE | PLAYERFLAG_DRIBBLE_CAP;
    p.energy = 50.0f;
    STAMINA_set(5, 100.0f);
    ACTOR_setFlags(actors[5], 0x40);
    put(5, 100, 0); // near the ball: the end of the frame gives him actor flag 256 in play

    // What each piece has done by the time the next one starts.
    struct Seen {
        int current = -2;
        uint32_t flags = 0, actorFlags = 0;
        float energy = 0;
    } seen[6];
    static Seen *g_seen;
    g_seen = seen;
    PLAYER_setFrameTracer([](int player, int stage) {
        record(player, stage);
        Seen &s = g_seen[stage];
        s.current = AI_state.animBallPlayer;
        s.flags = AI_players[player].flags;
        s.actorFlags = ACTOR_getFlags(AI_players[player].actor);
        s.energy = AI_players[player].energy;
    });
    g_trace.clear();
    PLAYER_frame(5);
    EXPECT_EQ(stages(5), "begin move face handler end");
    EXPECT_EQ(seen[FRAMESTAGE_BEGIN].current, 5);
    EXPECT_FALSE(seen[FRAMESTAGE_BEGIN].flags & PLAYERFLAG_HOLD_SHORT);
    EXPECT_TRUE(seen[FRAMESTAGE_BEGIN].flags & PLAYERFLAG_SKIP_MOVE); // cleared only after the movement step
    EXPECT_EQ(seen[FRAMESTAGE_FACE].actorFlags, 0u);
    EXPECT_FALSE(seen[FRAMESTAGE_FACE].flags & (PLAYERFLAG_BALL_AT_FEET | PLAYERFLAG_SKIP_MOVE | PLAYERFLAG_DRIBBLE_CAP));
    // The handler runs before the actor flags and the energy update.
    EXPECT_EQ(seen[FRAMESTAGE_HANDLER].actorFlags, 0u);
    EXPECT_EQ(seen[FRAMESTAGE_HANDLER].energy, 50.0f);
    EXPECT_EQ(seen[FRAMESTAGE_END].actorFlags, (uint32_t)FRAMEFLAG_NEAR_BALL);
    EXPECT_GT(seen[FRAMESTAGE_END].energy, 50.0f);
    EXPECT_EQ(AI_state.animBallPlayer, 5); // stays set until the next frame begins

    // Outside play the restart clearance follows the handler.
    AI_state.playState = PLAYSTATE_THROW_IN;
    g_trace.clear();
    PLAYER_frame(5);
    EXPECT_EQ(stages(5), "begin move face handler clearance end");

    // The team's player pass: slot order, the goalkeeper through his own
    // frame (the same pieces), the empty slot skipped.
    AI_players[7].dbId = 0;
    g_trace.clear();
    TEAM_updatePlayers(1);
    TEAM_updatePlayers(0);
    std::vector<int> order;
    for (auto [pl, s] : g_trace)
        if (s == FRAMESTAGE_BEGIN)
            order.push_back(pl);
    std::vector<int> expect{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10};
    EXPECT_EQ(order, expect);
    EXPECT_EQ(stages(0), "begin move face handler clearance end");

    // A goalkeeper rushing out marks his team (the handlers held, so that
    // the rush is still his action after the step).
    AI_state.playState = PLAYSTATE_IN_PLAY;
    act(11, ACTION_KEEPER_RUSH);
    AI_state.flags |= MATCHFLAG_ACTIONS_SUSPENDED;
    KEEPER_frame(11);
    AI_state.flags &= ~MATCHFLAG_ACTIONS_SUSPENDED;
    EXPECT_EQ(AI_teams[1].flags & 1u, 1u);
    act(11, ACTION_KEEPER_GUARD);
    KEEPER_frame(11);
    EXPECT_EQ(AI_teams[1].flags & 1u, 0u);
}

TEST_F(PlayerFrame, FullEffortFlag)
{
    // Player 5 of team 0 (attacking +z) 2000 from the ball and 1000 from it
    // along the pitch; the third line is one sixth of the length from the
    // halfway line.
    const int third = PITCH_geometry.length / 6;
    struct Case {
        const char *what;
        int action, controller, roleClass;
        int ballZ;
        int holder;     // -1 loose
        uint32_t teamFlags;
        bool near;      // 900 from the ball instead
        bool keeps;
    } cases[] = {
        {"back, opponents on the ball", ACTION_FORMATION, -1, 2, 0, 15, 0, false, false},
        {"the same under human control", ACTION_FORMATION, 0, 2, 0, 15, 0, false, true},
        {"back, his team on the ball", ACTION_FORMATION, -1, 2, 0, 9, 0, false, true},
        {"near the ball", ACTION_FORMATION, -1, 2, 0, 15, 0, true, true},
        {"not in formation", ACTION_MARK, -1, 2, 0, 15, 0, false, true},
        {"class 6, ball in the attacking third", ACTION_FORMATION, -1, 6, third + 10, -1, 0, false, true},
        {"class 6, ball on the third line", ACTION_FORMATION, -1, 6, third, -1, 0, false, true},
        {"class 6, ball outside the third", ACTION_FORMATION, -1, 6, third - 1, -1, 0, false, false},
        {"class 6, wing attack", ACTION_FORMATION, -1, 6, 0, -1, 1u << 5, false, true},
        {"class 4, ball cleared far", ACTION_FORMATION, -1, 4, 0, -1, 1u << 4, false, true},
        {"class 4 otherwise", ACTION_FORMATION, -1, 4, 0, -1, 1u << 5, false, false},
        {"class 5, his team on the ball", ACTION_FORMATION, -1, 5, 0, 9, 1u << 4, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        act(5, c.action);
        AIPlayer &p = AI_players[5];
        p.controller = c.controller;
        p.roleClass = c.roleClass;
        p.flags &= ~PLAYERFLAG_FULL_EFFORT;
        AI_teams[0].flags = c.teamFlags;
        ball(0, c.ballZ);
        BALL_state.holder = c.holder;
        if (c.near)
            put(5, 0, c.ballZ - 900);
        else
            put(5, 1732, c.ballZ - 1000);
        PLAYER_updateEffortFlag(5);
        EXPECT_EQ((p.flags & PLAYERFLAG_FULL_EFFORT) != 0, c.keeps);
    }
}

TEST_F(PlayerFrame, RestartExclusionZone)
{
    struct Radius {
        int state;
        int radius;
    } radii[] = {
        {PLAYSTATE_KICK_OFF, 480}, {PLAYSTATE_THROW_IN, 192}, {PLAYSTATE_CORNER_KICK, 480},
        {PLAYSTATE_FREE_KICK, 480},
    };
    BALL_state.restartSpot = WorldPos{100, 0, 200};
    for (const Radius &r : radii) {
        AI_state.playState = r.state;
        EXPECT_EQ(PLAYER_restartRadius(), r.radius);
        WorldPos in{100 + r.radius - 1, 0, 200}, on{100, 0, 200 - r.radius};
        EXPECT_EQ(PLAYER_isClearOfRestart(&in), 0) << r.state;
        EXPECT_EQ(PLAYER_isClearOfRestart(&on), 1) << r.state;
    }

    // A throw-in by team 1: the other team's players are sent out of the
    // zone, 192 from the spot, 224 while the restart is set up.
    const int touch = PITCH_geometry.halfWidth;
    BALL_state.restartSpot = WorldPos{touch, 0, 0};
    AI_state.playState = PLAYSTATE_THROW_IN;
    AI_state.restartTeam = 1;
    struct Case {
        const char *what;
        int player, action;
        uint32_t matchFlags;
        int expect; // distance of his new target from the spot; 0: left alone
    } cases[] = {
        {"opponent", 5, ACTION_FORMATION, MATCHFLAG_RESTART_CLEARANCE, 192},
        {"opponent during the set-up", 5, ACTION_FORMATION, MATCHFLAG_RESTART_CLEARANCE | MATCHFLAG_RESTART_SETUP,
         224},
        {"clearance not active", 5, ACTION_FORMATION, 0, 0},
        {"wall member", 5, ACTION_WALL, MATCHFLAG_RESTART_CLEARANCE, 0},
        {"the throwing team", 16, ACTION_FORMATION, MATCHFLAG_RESTART_CLEARANCE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        act(c.player, c.action);
        AI_state.flags = c.matchFlags;
        put(c.player, touch - 60, 50);
        PLAYER_keepClearOfRestart(c.player);
        const WorldPos &t = *ACTOR_getTarget(actors[c.player]);
        int d = MATH_fixlength(t.x - touch, t.z);
        if (c.expect)
            EXPECT_NEAR(d, c.expect, 2);
        else
            EXPECT_EQ(d, MATH_fixlength(-60, 50));
    }

    // At a goal kick outfield players leave the penalty area at the ball's
    // end; the goalkeeper stays.
    AI_state.playState = PLAYSTATE_GOAL_KICK;
    ball(300, PITCH_geometry.halfLength - 100);
    WorldPos inBox{0, 0, PITCH_geometry.halfLength - 300};
    for (int player : {16, 11}) {
        act(player, player == 11 ? ACTION_KEEPER_GUARD : ACTION_FORMATION);
        ACTOR_place(actors[player], 1, &inBox);
        PLAYER_keepClearOfRestart(player);
        bool left = !PITCH_inPenaltyArea(ACTOR_getTarget(actors[player]));
        EXPECT_EQ(left, player == 16) << player;
    }
}

TEST_F(PlayerFrame, ActorFlagsAndIndicators)
{
    // A computer player with the ball at his feet.
    hold(9);
    PLAYER_setFrameActorFlags(9);
    EXPECT_EQ(ACTOR_getFlags(actors[9]), (uint32_t)(FRAMEFLAG_ON_BALL | FRAMEFLAG_STILL));
    EXPECT_TRUE(AI_players[9].flags & PLAYERFLAG_BALL_AT_FEET);

    // Near the loose ball in play: outfield 256, goalkeeper 4; limping adds 2.
    BALL_state.holder = AI_NONE;
    put(0, 0, -300);
    put(3, 200, 0);
    AI_players[3].flags |= PLAYERFLAG_INJURED;
    ACTOR_putFlags(actors[0], 0);
    ACTOR_putFlags(actors[3], 0);
    PLAYER_setFrameActorFlags(0);
    PLAYER_setFrameActorFlags(3);
    EXPECT_EQ(ACTOR_getFlags(actors[0]), (uint32_t)FRAMEFLAG_KEEPER_READY);
    EXPECT_EQ(ACTOR_getFlags(actors[3]), (uint32_t)(FRAMEFLAG_NEAR_BALL | FRAMEFLAG_INJURED));

    // Standing on his place at a throw-in, facing as he wants.
    AI_state.playState = PLAYSTATE_THROW_IN;
    act(4, ACTION_FORMATION);
    ACTOR_putFlags(actors[4], 0);
    PLAYER_setFrameActorFlags(4);
    EXPECT_EQ(ACTOR_getFlags(actors[4]) & FRAMEFLAG_SETTLED, (uint32_t)FRAMEFLAG_SETTLED);

    // Indicators: a human player with two top grades; the injured one; a
    // set-piece slot outside play hides the pass-target mark.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_players[6].controller = 2;
    AI_players[6].attribs[1] = AI_players[6].attribs[7] = 6;
    AI_teams[0].humanControllers = 1;
    PLAYER_postIndicators(6);
    EXPECT_TRUE(AI_hasIndicator(6, FRAMEINDICATOR_HUMAN));
    EXPECT_FALSE(AI_hasIndicator(6, FRAMEINDICATOR_HUMAN_BALL));
    AI_clearIndicators();
    AI_players[6].energy = 70.0f;
    STAMINA_set(6, 80.0f);
    PLAYER_postIndicators(6);
    const PitchIndicator *energy = nullptr;
    for (const PitchIndicator &d : AI_indicators)
        if (d.frames > 0 && d.player == 6 && d.kind == FRAMEINDICATOR_ENERGY)
            energy = &d;
    ASSERT_NE(energy, nullptr);
    EXPECT_EQ(energy->params[0], std::bit_cast<int32_t>(70.0f));
    EXPECT_EQ(energy->params[1], std::bit_cast<int32_t>(80.0f));
    int grades = 0;
    for (const PitchIndicator &d : AI_indicators)
        if (d.frames > 0 && d.player == 6 && d.kind == FRAMEINDICATOR_TOP_GRADE)
            grades += d.params[0];
    EXPECT_EQ(grades, 1 + 7);
    PLAYER_postIndicators(3);
    EXPECT_TRUE(AI_hasIndicator(3, FRAMEINDICATOR_INJURED));

    hold(6);
    AI_state.frameTargetPlayer = 8;
    PLAYER_postIndicators(8);
    EXPECT_TRUE(AI_hasIndicator(8, FRAMEINDICATOR_PASS_TARGET));
    AI_clearIndicators();
    AI_state.playState = PLAYSTATE_FREE_KICK;
    AI_players[8].setPieceSlot = 1;
    PLAYER_postIndicators(8);
    EXPECT_TRUE(AI_hasIndicator(8, FRAMEINDICATOR_SET_PIECE));
    EXPECT_FALSE(AI_hasIndicator(8, FRAMEINDICATOR_PASS_TARGET));
}

TEST_F(PlayerFrame, SelectActionFromTheTeamSituation)
{
    enum Holder { LOOSE, SELF, MATE, OPPONENT, OPPONENT_KEEPER };
    struct Case {
        const char *what;
        int state;
        int action, controller;
        Holder holder;
        bool expectedReceiver, restartTaker;
        int expect;
    } cases[] = {
        {"team-mate on the ball", PLAYSTATE_IN_PLAY, ACTION_CHASE_BALL, -1, MATE, false, false, ACTION_FORMATION},
        {"team-mate passing to him", PLAYSTATE_IN_PLAY, ACTION_FORMATION, -1, MATE, true, false, ACTION_AWAIT_PASS},
        {"on the ball himself", PLAYSTATE_IN_PLAY, ACTION_BALL_CARRIER, -1, SELF, false, false, ACTION_BALL_CARRIER},
        {"opposing keeper has it in his hands", PLAYSTATE_IN_PLAY, ACTION_MARK, -1, OPPONENT_KEEPER, false, false,
         ACTION_FORMATION},
        {"opponent on the ball: marking goes on", PLAYSTATE_IN_PLAY, ACTION_MARK, -1, OPPONENT, false, false,
         ACTION_MARK},
        {"opponent on the ball outside play", PLAYSTATE_FREE_KICK, ACTION_MARK, -1, OPPONENT, false, false,
         ACTION_MARK},
        {"loose ball, not the ball player", PLAYSTATE_IN_PLAY, ACTION_CHASE_BALL, -1, LOOSE, false, false,
         ACTION_FORMATION},
        {"loose ball, the expected receiver", PLAYSTATE_IN_PLAY, ACTION_FORMATION, -1, LOOSE, true, false,
         ACTION_AWAIT_PASS},
        {"loose ball, the restart taker", PLAYSTATE_IN_PLAY, ACTION_MARK, -1, LOOSE, true, true, ACTION_FORMATION},
        {"the restart taker seeking the ball", PLAYSTATE_IN_PLAY, ACTION_SEEK_BALL, -1, LOOSE, false, true,
         ACTION_SEEK_BALL},
        {"loose ball outside play, computer", PLAYSTATE_CORNER_KICK, ACTION_MARK, -1, LOOSE, false, false,
         ACTION_FORMATION},
        {"loose ball outside play, human", PLAYSTATE_CORNER_KICK, ACTION_MARK, 1, LOOSE, false, false, ACTION_MARK},
        {"kick-off", PLAYSTATE_KICK_OFF, ACTION_MARK, 1, OPPONENT, false, false, ACTION_FORMATION},
        {"kick-off, on the ball", PLAYSTATE_KICK_OFF, ACTION_BALL_CARRIER, -1, SELF, false, false,
         ACTION_FORMATION},
        {"tackle reaction is kept", PLAYSTATE_IN_PLAY, ACTION_TACKLE_REACTION, -1, MATE, false, false,
         ACTION_TACKLE_REACTION},
        {"stopping the ball is kept", PLAYSTATE_KICK_OFF, ACTION_STOP_BALL, -1, LOOSE, false, false,
         ACTION_STOP_BALL},
        {"cross run while his team keeps the ball", PLAYSTATE_IN_PLAY, ACTION_CROSS_RUN, -1, MATE, false, false,
         ACTION_CROSS_RUN},
        {"cross run when the opponents win it", PLAYSTATE_IN_PLAY, ACTION_CROSS_RUN, -1, OPPONENT, false, false,
         ACTION_FORMATION},
        {"human on a line run", PLAYSTATE_IN_PLAY, ACTION_LINE_RUN, 1, MATE, false, false, ACTION_FORMATION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AI_state.playState = c.state;
        act(6, c.action);
        AIPlayer &p = AI_players[6];
        p.controller = c.controller;
        p.lineRunFlag = 1;
        AI_teams[0].slots[ROLE_PASS_RECEIVER] = c.expectedReceiver ? 6 : AI_NONE;
        AI_state.restartTaker = c.restartTaker ? 6 : AI_NONE;
        switch (c.holder) {
        case LOOSE: break;
        case SELF: hold(6); break;
        case MATE: hold(9); break;
        case OPPONENT: hold(20); break;
        case OPPONENT_KEEPER: hold(11); break;
        }
        PLAYER_selectAction(6);
        EXPECT_EQ(p.action, c.expect);
        // The line-run word is cleared once the choice is made by anyone
        // not on a line run.
        bool kept = c.action == ACTION_TACKLE_REACTION || c.action == ACTION_STOP_BALL ||
                    (c.action == ACTION_CROSS_RUN && c.expect == ACTION_CROSS_RUN);
        EXPECT_EQ(p.lineRunFlag, kept || c.action == ACTION_LINE_RUN ? 1 : 0);
        if (c.holder == SELF) {
            EXPECT_EQ(AI_teams[0].slots[ROLE_BALL_WINNER], 6);
        }
    }
}

TEST_F(PlayerFrame, PressingAndTheEngager)
{
    // The opponents hold the ball 1000 up the pitch; team 0's engager is
    // player 9 there, 500 from the ball.
    hold(18);
    ball(0, 1000);
    AI_teams[0].slots[ROLE_PRESSER] = 9;
    put(9, 0, 500);
    for (int behind : {70, 60}) {
        act(6, ACTION_PRESS);
        put(6, 0, 500 - behind);
        PLAYER_selectAction(6);
        EXPECT_EQ(AI_players[6].action, behind > 64 ? ACTION_FORMATION : ACTION_PRESS) << behind;
    }
}

TEST_F(PlayerFrame, TheBallPlayerChasesWhenTheRaceFavoursHim)
{
    // Player 6 is team 0's ball player; the ball is loose in play, rolling
    // fast after an opponent's kick.
    const AIDifficulty *row = AI_getDifficultyRow(0);
    const int margin = row->cpuSeekBallMinAdvantageTime;
    AI_teams[0].aiLevel = 0;
    AI_teams[0].slots[ROLE_BALL_WINNER] = 6;
    struct Case {
        const char *what;
        int chaser;
        int32_t arrival, otherArrival, value;
        int lastHolder, flightTick;
        Fixed speed;
        int humans;
        int expect;
    } cases[] = {
        {"clear lead, a slow ball", 6, 1010, 1010 + margin + 1, 0, 20, 1, ONE, 0, ACTION_CHASE_BALL},
        {"behind but close", 6, 1010, 1000, -200, 20, 1, ONE, 0, ACTION_CHASE_BALL},
        {"too far behind", 6, 1020, 1000, -200, 20, 1, ONE, 0, ACTION_FORMATION},
        {"close but the value is poor", 6, 1010, 1000, -250, 20, 1, ONE, 0, ACTION_FORMATION},
        {"not the chaser", 7, 1010, 1100, 0, 20, 1, ONE, 0, ACTION_FORMATION},
        {"opponent's fresh fast kick", 6, 1010, 1100, 0, 20, 1, 6 * ONE, 0, ACTION_DROP_BACK},
        {"the same with a human on the team", 6, 1010, 1100, 0, 20, 1, 6 * ONE, 1, ACTION_CHASE_BALL},
        {"the same kicked by a team-mate", 6, 1010, 1100, 0, 9, 1, 6 * ONE, 0, ACTION_CHASE_BALL},
        {"the same kicked long ago", 6, 1010, 1100, 0, 20, 200, 6 * ONE, 0, ACTION_CHASE_BALL},
        {"fast kick, race lost", 6, 1030, 1000, 0, 20, 1, 6 * ONE, 0, ACTION_FORMATION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        act(6, ACTION_FORMATION);
        BALLRACE_reset();
        BALLRACE_setChaser(c.chaser, c.arrival, c.value);
        BALLRACE_setChaser(17, c.otherArrival, 0);
        BALL_state.prevHolder = c.lastHolder;
        BALL_state.flightTick = c.flightTick;
        BALL_state.groundSpeed = c.speed;
        AI_teams[0].humanControllers = c.humans;
        EXPECT_EQ(PLAYER_shouldChase(6), c.expect != ACTION_FORMATION);
        PLAYER_selectAction(6);
        EXPECT_EQ(AI_players[6].action, c.expect);
    }
}

// The taker of a throw-in waits while his throw is loose, but only until
// another player has won the ball in play: once a team-mate had it and lost
// it, the taker is his team's ball player like anyone else and goes for it
// (a taker left waiting stood beside a dead ball for the rest of play). A
// gain outside play, or the taker's own, does not end the wait.
TEST_F(PlayerFrame, TheRestartTakerChasesOnceAnotherPlayerWonTheBall)
{
    AI_teams[0].aiLevel = 0;
    AI_teams[0].humanControllers = 0;
    AI_state.restartTaker = 6;
    AI_teams[0].slots[ROLE_BALL_WINNER] = 6;
    auto raceFavoursSix = [] {
        BALLRACE_reset();
        BALLRACE_setChaser(6, 1010, 0);
        BALLRACE_setChaser(17, 1200, 0);
    };
    raceFavoursSix();
    act(6, ACTION_FORMATION);
    PLAYER_selectAction(6);
    EXPECT_EQ(AI_players[6].action, ACTION_FORMATION) << "his own throw is loose: he waits";

    // The taker's own gain and a gain outside play leave him the taker.
    BALL_givePossession(6, 1);
    BALL_losePossession(6);
    EXPECT_EQ(AI_state.restartTaker, 6);
    AI_state.playState = PLAYSTATE_THROW_IN;
    BALL_givePossession(9, 1);
    BALL_losePossession(9);
    EXPECT_EQ(AI_state.restartTaker, 6);

    // A team-mate wins it in play and loses it again.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    BALL_givePossession(9, 1);
    BALL_losePossession(9);
    EXPECT_EQ(AI_state.restartTaker, AI_NONE);
    AI_teams[0].slots[ROLE_BALL_WINNER] = 6;
    raceFavoursSix();
    PLAYER_selectAction(6);
    EXPECT_EQ(AI_players[6].action, ACTION_CHASE_BALL);
}

// The drop-back inputs are the ball's flight ticks since the kick and its
// ground speed: an opponent's lofted kick 10 ticks ago at 5.0 across and 4.0
// up (3-D speed 6.4) is chased, the same kick at 6.0 across is let go.
TEST_F(PlayerFrame, DropBackReadsTheTicksSinceTheKickAndTheGroundSpeed)
{
    const AIDifficulty *row = AI_getDifficultyRow(0);
    AI_teams[0].aiLevel = 0;
    AI_teams[0].slots[ROLE_BALL_WINNER] = 6;
    AI_teams[0].humanControllers = 0;
    ball(0, 0); // halfway: the kick-age limit is word 11 / 2 x 1.5
    ASSERT_GE((float)(row->cpuIgnoreBallTime / 2) * 1.5f, 10.0f) << "the kick is recent enough";
    struct Case {
        Fixed across;
        int expect;
    } cases[] = {{5 * ONE, ACTION_CHASE_BALL}, {6 * ONE, ACTION_DROP_BACK}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.across);
        act(6, ACTION_FORMATION);
        BALL_state.prevHolder = 20;
        BALL_startFlight(&BALL_state.path, c.across, 4 * ONE, 0, 0, 0);
        BALL_state.flightTick = 10;
        BALLRACE_setChaser(6, 1010, 0); // a new flight starts a new race
        BALLRACE_setChaser(17, 1100, 0);
        ASSERT_EQ(BALL_state.groundSpeed, c.across);
        PLAYER_selectAction(6);
        EXPECT_EQ(AI_players[6].action, c.expect);
    }
}

TEST_F(PlayerFrame, TheOneTwoRunner)
{
    // The planned runner sets off for the return point.
    WALLPASS_setRunner(7);
    WALLPASS_setWallPlayer(9);
    WALLPASS_setReturnX(300);
    WALLPASS_setReturnZ(400);
    hold(9);
    act(7, ACTION_FORMATION);
    PLAYER_selectAction(7);
    EXPECT_EQ(AI_players[7].action, ACTION_ONETWO_RUN);
    EXPECT_EQ(WALLPASS_getPlanWord(), 1);
    const WorldPos &t = *ACTOR_getTarget(actors[7]);
    EXPECT_EQ(t.x, 300);
    EXPECT_EQ(t.z, 400);

    // He keeps running while his team keeps the ball; when the opponents
    // win it the plan is dropped.
    PLAYER_selectAction(7);
    EXPECT_EQ(AI_players[7].action, ACTION_ONETWO_RUN);
    hold(15);
    PLAYER_selectAction(7);
    EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
    EXPECT_EQ(WALLPASS_getRunner(), AI_NONE);
    EXPECT_EQ(WALLPASS_getWallPlayer(), AI_NONE);
    EXPECT_EQ(WALLPASS_getPlanWord(), 0);
}

TEST_F(PlayerFrame, RolesAndTheKeeperInHisArea)
{
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = 4;
    AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER] = 4;
    AI_state.passReceiver = 4;
    AI_teams[0].slots[ROLE_BALL_WINNER] = 4;
    PLAYER_clearRoles(4);
    EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], AI_NONE);
    EXPECT_EQ(AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER], AI_NONE);
    EXPECT_EQ(AI_state.passReceiver, AI_NONE);
    EXPECT_EQ(AI_teams[0].slots[ROLE_BALL_WINNER], 4);

    put(0, 0, -PITCH_geometry.halfLength + 100);
    EXPECT_EQ(PLAYER_isKeeperInOwnArea(0), 0); // he may act
    AI_teams[0].controlledPossession = 1;
    EXPECT_EQ(PLAYER_isKeeperInOwnArea(0), 1);
    put(0, 0, 0);
    EXPECT_EQ(PLAYER_isKeeperInOwnArea(0), 0);
    EXPECT_EQ(PLAYER_isKeeperInOwnArea(4), 0);
}
