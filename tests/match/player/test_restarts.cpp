// The dead-ball takers: the computer's choices at corners, throw-ins and
// free kicks, the human deadline, the kick-off's pass, the penalty's aim
// and the wall's fidget timing.
#include <gtest/gtest.h>

#include "match/player/restarts.h"

#include "match/player/control.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/player/setpiece.h"
#include "match/rules/fouls.h"
#include "match/rules/practice.h"
#include "match/rules/rules.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"
#include "tests/match/player/cpuworld.h"

namespace {

class Restarts : public cpuworld::World {
protected:
    const PitchGeometry &g = PITCH_geometry;

    void SetUp() override
    {
        World::SetUp();
        SETPIECE_reset();
        OPTIONS_init();
        lineUp(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        lineUp(1, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
    }
    // The player in the action at a step, the restart pending and its spot.
    void takeRestart(int player, int action, int playState, int step, const WorldPos &spot)
    {
        AI_state.playState = AI_state.pendingRestart = playState;
        AI_state.restartTeam = AI_players[player].team;
        BALL_state.restartSpot = spot;
        FixVec3 b{spot.x * FIXED_ONE, spot.y * FIXED_ONE, spot.z * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_givePossession(player, 0);
        AIPlayer &p = AI_players[player];
        p.action = action;
        p.subStep = step;
        p.frames = 0;
        AI_state.restartTakerMode = 1;
    }
    void setModeClass(int c) { OPTIONS_getCurrent()->bytes[OPT_MODE_CLASS] = (uint8_t)c; }
};

TEST_F(Restarts, ComputerCornersAreCrossesIntoTheBox)
{
    const WorldPos spot{-g.halfWidth + 8, 0, g.halfLength - 8};
    for (uint32_t seed = 1; seed <= 60; seed++) {
        RNG_seed(seed);
        put(8, spot.x + 100, spot.z - 100);
        takeRestart(8, ACTION_CORNER_TAKER, PLAYSTATE_CORNER_KICK, 6, spot);
        SETPIECE_actKickTaker(8);
        EXPECT_EQ(AI_state.restartRequest, SETPIECE_CHOICE_CROSS) << seed;
        const WorldPos &t = SETPIECE_takers.restartTarget;
        const int32_t fromLine = g.halfLength - t.z;
        EXPECT_GE(fromLine, 480) << seed;
        EXPECT_LE(fromLine, 959) << seed;
        EXPECT_LE(std::abs(t.x), 895) << seed;
        EXPECT_EQ(AI_players[8].action, ACTION_KICK) << seed;
    }
}

// Where a computer throws: along x = 0 halfway to the goal line beyond 960
// in the half he attacks, else square, at most 719 across on his side.
TEST_F(Restarts, ComputerThrowInTargets)
{
    struct Case {
        int player;
        int32_t z;
        bool centre;
    } cases[] = {{3, 1200, true}, {3, 900, false}, {3, -1500, false}, {14, -1200, true}, {14, 1200, false}};
    for (const Case &c : cases) {
        const int32_t x = -(g.halfWidth + 48);
        put(c.player, x, c.z, 256);
        takeRestart(c.player, ACTION_THROWIN_TAKER, PLAYSTATE_THROW_IN, 5, WorldPos{-g.halfWidth, 0, c.z});
        AI_players[c.player].frames = 400; // past the wait for a near team-mate
        SETPIECE_actThrowInTaker(c.player);
        const WorldPos &t = SETPIECE_takers.restartTarget;
        if (c.centre) {
            const int32_t end = AI_players[c.player].team == 0 ? g.halfLength : -g.halfLength;
            EXPECT_EQ(t.x, 0) << c.z;
            EXPECT_EQ(t.z, (c.z + end) / 2) << c.z;
        } else {
            EXPECT_LE(t.x, 0) << c.z;
            EXPECT_GE(t.x, -719) << c.z;
            EXPECT_EQ(t.z, c.z) << c.z;
        }
        EXPECT_EQ(AI_players[c.player].subStep, 6) << "thrown, " << c.z;
        EXPECT_EQ(AI_state.throwInTaker, c.player);
    }
    // On this pitch the side-0 throw from z 1200 goes to (0, 1978).
    ASSERT_EQ(g.halfLength, 2756);
}

// A central free kick 700 from the goal line with a team-mate ahead of the
// ball: a shot when the draw is at most 28, else a pass; the top-corner
// specialist always shoots, and with nobody ahead it is a shot too.
TEST_F(Restarts, FreeKickChoice)
{
    const WorldPos spot{0, 0, g.halfLength - 700};
    int shots = 0, passes = 0;
    for (uint32_t seed = 1; seed <= 400; seed++) {
        RNG_seed(seed);
        put(10, 0, spot.z - 160);
        put(9, 200, g.halfLength - 300);
        takeRestart(10, ACTION_FREEKICK_TAKER, PLAYSTATE_FREE_KICK, 6, spot);
        const RNG_state before = RNG_getState();
        const int32_t draw = RNG_range(0, 1487);
        RNG_setState(before);
        const int choice = SETPIECE_chooseFreeKick(10);
        EXPECT_EQ(choice, draw <= 28 ? SETPIECE_CHOICE_SHOT : SETPIECE_CHOICE_PASS) << seed;
        (choice == SETPIECE_CHOICE_SHOT ? shots : passes)++;
        AI_players[10].dbId = SETPIECE_TOP_CORNER_ID;
        EXPECT_EQ(SETPIECE_chooseFreeKick(10), SETPIECE_CHOICE_SHOT) << seed;
        AI_players[10].dbId = 0;
    }
    EXPECT_GT(shots, 0);
    EXPECT_GT(passes, shots);
    // Nobody ahead of the ball.
    put(9, 200, 0);
    EXPECT_EQ(SETPIECE_chooseFreeKick(10), SETPIECE_CHOICE_SHOT);
    // Outside the attacking third: a pass.
    put(9, 200, g.halfLength - 300);
    put(10, 0, 0);
    EXPECT_EQ(SETPIECE_chooseFreeKick(10), SETPIECE_CHOICE_PASS);
}

// A direct free kick 30 yards out, nobody ahead of the ball: the aim point
// is pushed out of the frame now and then at every shooting grade (the best
// takers once kept every kick on the point inside the frame), a good share
// stays in, and a poor taker misses more often than a great one.
TEST_F(Restarts, DirectFreeKicksMissTheFrameSometimesAtEveryGrade)
{
    const WorldPos spot{60, 0, g.halfLength - 1440};
    int missed[7] = {};
    const int kicks = 300;
    for (int grade = 0; grade <= 6; grade++) {
        for (uint32_t seed = 1; seed <= (uint32_t)kicks; seed++) {
            RNG_seed(seed * 7 + (uint32_t)grade);
            AI_players[10].attribs[5] = (uint8_t)grade;
            put(10, spot.x, spot.z - 160);
            takeRestart(10, ACTION_FREEKICK_TAKER, PLAYSTATE_FREE_KICK, 6, spot);
            SETPIECE_actKickTaker(10);
            ASSERT_EQ(AI_state.restartRequest, SETPIECE_CHOICE_SHOT) << grade << " " << seed;
            const WorldPos &t = SETPIECE_takers.restartTarget;
            EXPECT_NEAR(t.z, g.halfLength, 8);
            if (std::abs(t.x) > g.goalHalfWidth || t.y > g.goalHeight)
                missed[grade]++;
        }
        EXPECT_GT(missed[grade], kicks / 10) << "grade " << grade;
        EXPECT_LT(missed[grade], kicks * 2 / 3) << "grade " << grade;
    }
    EXPECT_GT(missed[0], missed[6] * 3 / 2);
}

TEST_F(Restarts, AdvancedMateIsTheNearestToTheGoalMouthAhead)
{
    put(9, 600, 2000);
    put(7, -100, 1900);
    put(8, 0, 1000); // behind the depth
    put(5, 0, 2100);
    AI_players[5].flags |= PLAYERFLAG_INJURED;
    EXPECT_EQ(SETPIECE_findAdvancedMate(0, 1500, -1), 7);
    EXPECT_EQ(SETPIECE_findAdvancedMate(0, 1500, AI_players[7].positionKey), 9);
    EXPECT_EQ(SETPIECE_findAdvancedMate(0, 2500, -1), AI_NONE);
    // Side 1 attacks the negative end.
    put(18, 0, -2000);
    EXPECT_EQ(SETPIECE_findAdvancedMate(1, -1500, -1), 18);
}

// A human throw-in taker who never throws has the throw made for him once
// 30 match-clock seconds have passed; in mode class 1 there is no deadline.
TEST_F(Restarts, HumanThrowInDeadline)
{
    for (int practice = 0; practice < 2; practice++) {
        setModeClass(practice ? 1 : 0);
        put(3, -(g.halfWidth + 48), 0, 256);
        AI_players[3].controller = 0;
        AI_teams[0].humanControllers = 1;
        AI_clock.matchSeconds = 100;
        takeRestart(3, ACTION_THROWIN_TAKER, PLAYSTATE_THROW_IN, 1, WorldPos{-g.halfWidth, 0, 0});
        SETPIECE_actThrowInTaker(3); // made the taker: the deadline is 130
        ASSERT_EQ(AI_players[3].subStep, 2);
        EXPECT_EQ(AI_state.restartInputOpen, 1);
        SETPIECE_actThrowInTaker(3);
        ASSERT_EQ(AI_players[3].subStep, 5);
        AI_clock.matchSeconds = 130;
        SETPIECE_actThrowInTaker(3);
        EXPECT_EQ(AI_players[3].subStep, 5) << "not before the deadline";
        AI_clock.matchSeconds = 131;
        SETPIECE_actThrowInTaker(3);
        EXPECT_EQ(AI_players[3].subStep, practice ? 5 : 6) << practice;
        if (!practice) {
            EXPECT_EQ(AI_players[3].kickState.kickClass, KICK_CLASS_THROW);
            EXPECT_TRUE(AI_players[3].kickState.flags & KICKFLAG_PREPARED);
        }
    }
}

TEST_F(Restarts, KickoffTakerOfSideZeroUsesTheRightFootPass)
{
    for (int32_t x : {-40, 40}) {
        put(9, x, -60);
        takeRestart(9, ACTION_KICKOFF_TAKER, PLAYSTATE_KICK_OFF, 0, WorldPos{0, 0, 0});
        SETPIECE_actKickoffTaker(9);
        EXPECT_EQ(AI_players[9].actionParam1, 462) << x;
        EXPECT_EQ(AI_players[9].kickState.anim, 462) << x;
        EXPECT_EQ(AI_players[9].subStep, 1);
    }
    // Not in a kick-off: he gives up.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    SETPIECE_actKickoffTaker(9);
    EXPECT_EQ(AI_players[9].action, ACTION_TAKE_POSITION);
}

TEST_F(Restarts, PenaltyDirectionAndHeight)
{
    CONTROL_init();
    put(9, 0, 2000);
    AI_players[9].controller = 0;
    CONTROL_setSlotPlayer(0, 9);
    const struct {
        int offset, dir;
    } dirs[] = {{100, 1}, {-100, 2}, {85, 0}, {430, 0}, {0, 0}};
    for (const auto &d : dirs) {
        CONTROL_setHeldAim(0, d.offset, 100);
        EXPECT_EQ(SETPIECE_penaltyDirFromStick(9), d.dir) << d.offset;
    }
    // At the other end the base heading is turned half round.
    put(9, 0, -2000);
    CONTROL_setHeldAim(0, 512 + 100, 100);
    EXPECT_EQ(SETPIECE_penaltyDirFromStick(9), 1);
    const struct {
        int32_t meter;
        int cls;
    } heights[] = {{39321, 0}, {39322, 1}, {57016, 2}, {62259, 3}, {65536, 4}};
    for (const auto &h : heights)
        EXPECT_EQ(SETPIECE_penaltyHeightOf(h.meter), h.cls) << h.meter;
}

// The aim table; a guessed direction low down goes to the goalkeeper's
// hands, and without a goalkeeper the table holds.
TEST_F(Restarts, PenaltyAim)
{
    put(9, 10, g.halfLength - 576 - 192);
    AIPlayer &p = AI_players[9];
    p.penaltyDir = 1;
    p.penaltyHeight = 4;
    SETPIECE_aimPenalty(9, 0);
    EXPECT_EQ(p.kickState.target[0], 221);
    EXPECT_EQ(p.kickState.target[1], 144);
    EXPECT_EQ(p.kickState.target[2], g.halfLength);
    EXPECT_EQ(p.kickState.timerA, 11);

    // Class 0, direction 2, keeper 11 guessing it.
    p.penaltyDir = 2;
    p.penaltyHeight = 0;
    AI_players[11].penaltyDir = 2;
    put(11, 0, g.halfLength, 512);
    KEEPER_initPenaltyAnims();
    SETPIECE_aimPenalty(9, 0);
    EXPECT_FALSE(p.kickState.target[0] == -181 && p.kickState.target[1] == 67) << "aimed at the keeper's hands";
    EXPECT_GE(p.kickState.timerA, 7);
    // No goalkeeper on the pitch: the table's point.
    AI_teams[1].slots[0] = AI_NONE;
    AI_players[11].positionKey = AI_players[11].position = 5;
    AI_players[11].isOutfield = 1;
    SETPIECE_aimPenalty(9, 0);
    EXPECT_EQ(p.kickState.target[0], -181);
    EXPECT_EQ(p.kickState.target[1], 67);
    EXPECT_EQ(p.kickState.timerA, 31);
}

// The wall's timing: 120..375 ticks before the first fidget, 45..172 while
// one plays, 180..435 after a completed one; a fidget starts on the step
// the timer first passes the limit.
TEST_F(Restarts, WallFidgetTiming)
{
    for (uint32_t seed = 1; seed <= 20; seed++) {
        RNG_seed(seed);
        AI_state.playState = PLAYSTATE_FREE_KICK;
        BALL_state.restartSpot = WorldPos{0, 0, 1500};
        put(14, 0, 1980, 512); // facing the spot
        AIPlayer &p = AI_players[14];
        p.action = ACTION_WALL;
        p.subStep = 1;
        p.wallTimer = 0;
        SETPIECE_actWall(14);
        ASSERT_EQ(p.subStep, 2) << seed;
        EXPECT_GE(p.wallLimit, 120);
        EXPECT_LE(p.wallLimit, 375);
        const int limit = p.wallLimit;
        int steps = 0;
        while (!p.wallFidget && steps < 1000) {
            SETPIECE_actWall(14);
            steps++;
        }
        EXPECT_EQ(steps, limit + 1) << seed;
        EXPECT_GE(p.wallLimit, 45);
        EXPECT_LE(p.wallLimit, 172);
        EXPECT_EQ((p.wallAnimIndex - 1) % 3, 0);
        const int first = p.wallAnimIndex;
        // The chain goes on while the fidget's time lasts, then ends.
        p.wallTimer = 0;
        EXPECT_EQ(SETPIECE_wallAnimEnd(14), SETPIECE_wallAnims[first + 1]);
        EXPECT_EQ(p.wallFidget, 1);
        p.wallTimer = p.wallLimit;
        EXPECT_EQ(SETPIECE_wallAnimEnd(14), SETPIECE_wallAnims[first + 2]);
        EXPECT_EQ(p.wallFidget, 0);
        EXPECT_GE(p.wallLimit, 180);
        EXPECT_LE(p.wallLimit, 435);
    }
    EXPECT_EQ(SETPIECE_wallAnims[1], 201);
    EXPECT_EQ(SETPIECE_wallAnims[3], 201);
    EXPECT_EQ(SETPIECE_wallAnims[4], 197);
    EXPECT_EQ(SETPIECE_wallAnims[24], 199);
}

TEST_F(Restarts, AbandonedRestartEndsTheTaker)
{
    put(8, -1700, 2700);
    takeRestart(8, ACTION_CORNER_TAKER, PLAYSTATE_CORNER_KICK, 3, WorldPos{-g.halfWidth, 0, g.halfLength});
    AI_state.setPieceKicker = 8;
    AI_state.flags |= 0x4;
    SETPIECE_actKickTaker(8);
    EXPECT_EQ(AI_players[8].action, ACTION_TAKE_POSITION);
    EXPECT_EQ(AI_state.restartTakerMode, 0); // the taker's aim forgotten
    // Flag 0x2000 abandons only a throw-in.
    AI_state.flags = 0x2000;
    takeRestart(8, ACTION_CORNER_TAKER, PLAYSTATE_CORNER_KICK, 3, WorldPos{-g.halfWidth, 0, g.halfLength});
    SETPIECE_actKickTaker(8);
    EXPECT_EQ(AI_players[8].action, ACTION_CORNER_TAKER);
    takeRestart(3, ACTION_THROWIN_TAKER, PLAYSTATE_THROW_IN, 2, WorldPos{-g.halfWidth, 0, 0});
    SETPIECE_actThrowInTaker(3);
    EXPECT_EQ(AI_players[3].action, ACTION_TAKE_POSITION);
}

// A human controlling the fouled player hands his control to the free-kick
// or penalty taker; a corner, practice or a fouled opponent rotate the
// restart among the team's humans instead.
TEST_F(Restarts, FouledPlayersControllerTakesTheFreeKick)
{
    struct Case {
        const char *name;
        int action, playState, fouled, modeClass;
        bool movesControl;
    } cases[] = {
        {"free kick", ACTION_FREEKICK_TAKER, PLAYSTATE_FREE_KICK, 7, 0, true},
        {"penalty", ACTION_PENALTY_TAKER, PLAYSTATE_PENALTY_KICK, 7, 0, true},
        {"corner", ACTION_CORNER_TAKER, PLAYSTATE_CORNER_KICK, 7, 0, false},
        {"practice", ACTION_FREEKICK_TAKER, PLAYSTATE_FREE_KICK, 7, 1, false},
        {"fouled opponent", ACTION_FREEKICK_TAKER, PLAYSTATE_FREE_KICK, 14, 0, false},
        {"nobody fouled", ACTION_FREEKICK_TAKER, PLAYSTATE_FREE_KICK, AI_NONE, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CONTROL_init();
        setModeClass(c.modeClass);
        for (AIPlayer &p : AI_players)
            p.controller = AI_NONE;
        AI_teams[0].humanControllers = 1;
        AI_teams[0].restartWord = 0;
        put(7, 300, 1500);
        AI_players[7].controller = 0;
        CONTROL_setSlotPlayer(0, 7);
        RULES_foul.fouled = c.fouled;
        RULES_foul.fouledSlot = c.fouled >= 0 ? AI_players[c.fouled].controller : AI_NONE;
        const WorldPos spot{0, 0, g.halfLength - 700};
        put(10, 0, spot.z - 100);
        takeRestart(10, c.action, c.playState, 0, spot);
        if (c.action == ACTION_PENALTY_TAKER)
            SETPIECE_actPenaltyTaker(10);
        else
            SETPIECE_actKickTaker(10);
        EXPECT_EQ(AI_players[10].controller, 0);
        EXPECT_EQ(CONTROL_getSlotPlayer(0), 10);
        EXPECT_EQ(AI_players[7].controller, AI_NONE);
        EXPECT_EQ(AI_teams[0].restartWord, c.movesControl ? 0 : 1) << "the rotation moves on only when handed round";
    }
    RULES_foul.fouled = RULES_foul.fouledSlot = AI_NONE;
}

// A penalty practice hands each attempt's taker to the humans in turn by
// the attempts scored so far, not by the match's rotation (which stays).
TEST_F(Restarts, PracticePenaltiesGoToTheHumansInTurnByTheScore)
{
    int slotOf[3] = {};
    for (int goals = 0; goals < 3; goals++) {
        SCOPED_TRACE(goals);
        CONTROL_init();
        setModeClass(1);
        for (AIPlayer &p : AI_players)
            p.controller = AI_NONE;
        AI_teams[0].humanControllers = 2;
        AI_teams[0].restartWord = 5;
        for (int slot : {0, 1}) {
            AI_players[7 + slot].controller = slot;
            CONTROL_setSlotPlayer(slot, 7 + slot);
        }
        PRACTICE_state.goalCount = goals;
        const WorldPos spot{0, 0, g.halfLength - 528};
        put(10, 0, spot.z - 144);
        takeRestart(10, ACTION_PENALTY_TAKER, PLAYSTATE_PENALTY_KICK, 0, spot);
        SETPIECE_actPenaltyTaker(10);
        slotOf[goals] = AI_players[10].controller;
        EXPECT_GE(slotOf[goals], 0);
        EXPECT_EQ(AI_state.restartFocus, 10);
        EXPECT_EQ(AI_teams[0].restartWord, 5);
    }
    EXPECT_NE(slotOf[0], slotOf[1]);
    EXPECT_EQ(slotOf[0], slotOf[2]);
    PRACTICE_state.goalCount = 0;
    setModeClass(0);
}

// While the referee runs a stoppage after a ball out of play of kind 8, the
// other side's waiting outfield players react once (one of them for the
// team); the side that put it out does not.
TEST_F(Restarts, WaitingPlayersReactToTheLastOut)
{
    RULES_block.lastOutKind = 8;
    RULES_block.lastOutTeam = 0;
    AI_state.playState = PLAYSTATE_THROW_IN;
    for (int p : {5, 6, 16, 17}) {
        put(p, (p % 11) * 100 - 500, 300);
        AI_players[p].action = ACTION_WAIT_BOOKING;
        AI_players[p].subStep = 1;
        SETPIECE_actWait(p);
    }
    EXPECT_FALSE(AI_teams[0].flags & TEAMBIT_PHASE);
    EXPECT_TRUE(AI_teams[1].flags & TEAMBIT_PHASE);
    EXPECT_FALSE(ACTOR_inOneShot(AI_players[5].actor));
    EXPECT_TRUE(ACTOR_inOneShot(AI_players[16].actor));
    EXPECT_FALSE(ACTOR_inOneShot(AI_players[17].actor)) << "one reaction a team";
    RULES_block.lastOutKind = 0;
}

// At the walk-off of a finished match the winner the rules decided (a
// shoot-out here, the score level) runs to its goalkeeper; the loser walks
// to the tunnel.
TEST_F(Restarts, WalkOffFollowsTheRulesWinner)
{
    STATS_match.score[0] = STATS_match.score[1] = 1;
    AI_state.winner = 1;
    AI_clock.clockFlags = CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_MATCH_OVER;
    for (int p : {5, 16, 11}) {
        put(p, 0, 0);
        AI_players[p].action = ACTION_WAIT_BOOKING;
        AI_players[p].subStep = 0;
        SETPIECE_actWait(p);
    }
    EXPECT_EQ(ACTOR_getDesiredSpeed(AI_players[5].actor), 3 * FIXED_ONE / 2);
    EXPECT_EQ(ACTOR_getDesiredSpeed(AI_players[16].actor), 9 * FIXED_ONE / 2);
    EXPECT_EQ(ACTOR_getDesiredSpeed(AI_players[11].actor), 3 * FIXED_ONE / 2);
    AI_state.winner = 2; // a draw: everybody walks off
    AI_players[16].subStep = 0;
    SETPIECE_actWait(16);
    EXPECT_EQ(ACTOR_getDesiredSpeed(AI_players[16].actor), 3 * FIXED_ONE / 2);
    STATS_match.score[0] = STATS_match.score[1] = 0;
}

} // namespace
