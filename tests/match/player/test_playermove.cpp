// Run targets: the field clamp and its exceptions, holding short; the
// formation and jog speeds with their floors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "match/actor.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/player/control.h"
#include "match/pitch.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "tests/match/twoteams.h"

namespace {

constexpr Fixed ONE = 65536;

class PlayerMove : public ::testing::Test {
public:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        for (int i = 0; i < AI_PLAYERS; i++) {
            const AIPlayer &p = AI_players[i];
            WorldPos at{-1000 + 100 * p.index, 0, p.team == 0 ? -10 : 10};
            ACTOR_place(actors[i], 1, &at);
            ACTOR_setRunSpeed(actors[i], 5 * ONE);
            ACTOR_setSprintSpeed(actors[i], 7 * ONE);
        }
        AI_state.playState = PLAYSTATE_IN_PLAY;
    }
    void TearDown() override
    {
        twoteams::tearDown(actors);
    }
    void put(int player, int x, int z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[player], 1, &p);
    }
    void target(int player, int x, int z)
    {
        WorldPos p{x, 0, z};
        ACTOR_moveTo(actors[player], &p);
    }
};

} // namespace

TEST_F(PlayerMove, FieldClampAndItsExceptions)
{
    const int touch = PITCH_geometry.halfWidth;
    struct Case {
        const char *what;
        int state, action;
        int expectX;
    } cases[] = {
        {"in play", PLAYSTATE_IN_PLAY, 0, touch - 16},
        {"free kick", PLAYSTATE_FREE_KICK, 0, touch - 16},
        {"seeking the ball", PLAYSTATE_IN_PLAY, 48, touch + 20},
        {"throw-in", PLAYSTATE_THROW_IN, 0, touch + 20},
        {"kick-off", PLAYSTATE_KICK_OFF, 0, touch + 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AI_state.playState = c.state;
        AI_players[3].action = c.action;
        AI_players[3].flags = PLAYERFLAG_TEMP_TARGET;
        WorldPos p{touch + 20, 0, 300};
        EXPECT_EQ(PLAYER_runTo(3, &p), 1);
        EXPECT_EQ(p.x, c.expectX);
        EXPECT_EQ(ACTOR_getOwnTarget(actors[3])->x, c.expectX);
        EXPECT_FALSE(AI_players[3].flags & PLAYERFLAG_TEMP_TARGET);
        // A player who stood still gets his run speed to go there with.
        EXPECT_EQ(ACTOR_getDesiredSpeed(actors[3]), 5 * ONE);
        put(3, -700, -10);
        ACTOR_setDesiredSpeed(actors[3], 0, 1);
    }
}

TEST_F(PlayerMove, ScriptedPlayerHoldsShortNearTheBall)
{
    BALL_state.pos = {0, 0, 3000};
    put(4, 0, 0);
    target(4, 0, 300);
    AI_players[4].flags = 1u << 5; // under a run script
    WorldPos near{0, 0, 320};       // 320 <= 3000 / 8 and not nearer than his target
    EXPECT_EQ(PLAYER_runTo(4, &near), 0);
    EXPECT_TRUE(AI_players[4].flags & PLAYERFLAG_HOLD_SHORT);
    EXPECT_EQ(ACTOR_getOwnTarget(actors[4])->z, 300);
    // Running flat out he never holds.
    AI_players[4].flags = (1u << 5) | PLAYERFLAG_FULL_EFFORT;
    EXPECT_EQ(PLAYER_runTo(4, &near), 1);
    EXPECT_EQ(ACTOR_getOwnTarget(actors[4])->z, 320);
}

TEST_F(PlayerMove, JogFactorNeverBelowATenth)
{
    // A target far behind the play in open play: the factor hits its floor.
    BALL_state.holder = 20;
    BALL_state.pos = {0, 0, 2500};
    put(5, 0, -2000);
    target(5, 0, -2600);
    EXPECT_EQ(PLAYER_jogFactor(5, 10 * ONE), MATH_fixmul(10 * ONE, 6553));
    // Near the ball: full speed at most.
    target(5, 0, 2400);
    EXPECT_LE(PLAYER_jogFactor(5, 10 * ONE), 10 * ONE);
    EXPECT_GT(PLAYER_jogFactor(5, 10 * ONE), 9 * ONE);
    // At a kick-off, or with the play stopped, the speed is kept.
    AI_state.playState = PLAYSTATE_KICK_OFF;
    target(5, 0, -2600);
    EXPECT_EQ(PLAYER_jogFactor(5, 10 * ONE), 10 * ONE);
    AI_state.playState = PLAYSTATE_STOPPED;
    EXPECT_EQ(PLAYER_jogFactor(5, 10 * ONE), 10 * ONE);
}

TEST_F(PlayerMove, FormationSpeedStateFactor)
{
    // A computer player 2000 from his target with the team moving up and
    // every one sprinting: the sprint speed times the state factor.
    AI_teams[0].flags = (1u << 1) | (1u << 4);
    BALL_state.holder = 15;
    put(6, 0, 2100);
    target(6, 0, 100); // 2000 away, the target nearer the halfway line than the ball
    BALL_state.pos = {0, 0, 500};
    Fixed none = PLAYER_formationSpeed(6, 6 * ONE);
    EXPECT_EQ(none, 7 * ONE); // 0.35 + 2000 × 1966 / 2^20 clamps to 1.0
    put(6, 0, -1000);
    target(6, 0, 1000);
    BALL_state.pos = {0, 0, 800}; // nearer the halfway line than his target, he farther than the ball
    Fixed f = 22937 + 2000 * 327 / 16;
    EXPECT_EQ(PLAYER_formationSpeed(6, 6 * ONE), MATH_fixmul(7 * ONE, f));

    // A goalkeeper keeps his desired speed; a human too.
    ACTOR_setDesiredSpeed(actors[0], 3 * ONE, 1);
    EXPECT_EQ(PLAYER_formationSpeed(0, 6 * ONE), 3 * ONE);
    AI_players[6].controller = 0;
    ACTOR_setDesiredSpeed(actors[6], 2 * ONE, 1);
    EXPECT_EQ(PLAYER_formationSpeed(6, 6 * ONE), 2 * ONE);
}

TEST_F(PlayerMove, MovementStepSpeedAndHead)
{
    AIActor *a = ACTOR_get(actors[7]);
    put(7, 0, 0);
    BALL_state.pos = {0, 0, 2000};
    struct Case {
        const char *what;
        uint32_t flags;
        int32_t boost;
        float energy;
        Fixed desired, expect;
        int injuryType = 0;
    } cases[] = {
        {"jogging", 0, 0, 100, 3 * ONE, 3 * ONE},
        {"ball at his feet", 1u << 20, 0, 100, 3 * ONE, 3 * ONE / 2},
        {"sprinting", 0, 2 * ONE, 50, 3 * ONE, 2 * ONE + 5 * ONE + ONE / 2},
        {"playing injured", PLAYERFLAG_INJURED, 0, 100, 7 * ONE, 4 * ONE, 2},
        // The flag alone decides: an injury type without it limits nothing.
        {"injury type 2 without the flag", 0, 0, 100, 7 * ONE, 7 * ONE, 2},
        {"the flag with no injury type", PLAYERFLAG_INJURED, 0, 100, 7 * ONE, 4 * ONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AI_players[7].injuryType = c.injuryType;
        AI_players[7].flags = c.flags;
        AI_players[7].sprintBoost = c.boost;
        AI_players[7].energy = c.energy;
        ACTOR_setDesiredSpeed(actors[7], c.desired, 1);
        PLAYER_syncAnimation(7, actors[7], 0);
        EXPECT_EQ(ACTOR_getDesiredSpeed(actors[7]), c.expect);
    }

    // A tired player looks down at his feet whatever happens around him;
    // a fresh one far from the ball looks ahead at eye height.
    AI_players[7].injuryType = 0;
    AI_players[7].flags = 0;
    AI_players[7].sprintBoost = 0;
    AI_players[7].energy = 20;
    PLAYER_syncAnimation(7, actors[7], 0);
    EXPECT_EQ(a->lookPitch, -MATH_atan2(-96, 0));
    AI_players[7].energy = 90;
    PLAYER_syncAnimation(7, actors[7], 0);
    EXPECT_EQ(a->lookPitch, 0);

    // Skipping the step leaves the speed alone.
    AI_players[7].flags = PLAYERFLAG_SKIP_MOVE;
    AI_players[7].sprintBoost = 2 * ONE;
    ACTOR_setDesiredSpeed(actors[7], ONE, 1);
    PLAYER_syncAnimation(7, actors[7], 0);
    EXPECT_EQ(ACTOR_getDesiredSpeed(actors[7]), ONE);
}

TEST_F(PlayerMove, ADribblerSlowsByHisGradeOnesSyncRate)
{
    // 60 ticks toward a far point at a desired 5.0: dribbling costs 20 % of
    // the pace at grade 1 of 0 and 10 % at grade 6.
    AI_clock.ticksThisFrame = 1;
    BALL_state.pos = {0, 0, 6000};
    auto run = [&](uint32_t flags, uint8_t grade) {
        put(7, 0, 0);
        ACTOR_get(actors[7])->animFlags |= ACTORANIM_LOCO;
        WorldPos far{0, 0, 4000};
        PLAYER_runTo(7, &far);
        ACTOR_setAcceleration(actors[7], ONE / 2);
        AI_players[7].flags = flags;
        AI_players[7].attribs[1] = grade;
        ACTOR_setDesiredSpeed(actors[7], 5 * ONE, 1);
        for (int i = 0; i < 60; i++)
            PLAYER_syncAnimation(7, actors[7], 0);
        return ACTOR_getPosition(actors[7])->z;
    };
    const int32_t free = run(0, 0), slow = run(PLAYERFLAG_DRIBBLE_CAP, 0), quick = run(PLAYERFLAG_DRIBBLE_CAP, 6);
    ASSERT_GT(free, 200);
    EXPECT_LT(quick, free);
    EXPECT_GT(quick - slow, free / 20);
}

TEST_F(PlayerMove, StepToward)
{
    put(8, 0, 0);
    ACTOR_get(actors[8])->facing = 0;
    WorldPos from{0, 0, 100}, to{100, 0, 100}, out;
    int heading = -1;
    // Standing still: a plain step of 30 toward the point.
    EXPECT_EQ(PLAYER_stepToward(8, &from, &to, 30, &out, &heading), 0);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, 30);
    EXPECT_EQ(heading, MATH_atan2(100, 70));
    // A step longer than the way left ends on the point.
    EXPECT_EQ(PLAYER_stepToward(8, &from, &to, 150, &out, &heading), 1);
    EXPECT_EQ(out.z, 100);
    EXPECT_EQ(heading, 256);
    // Standing on it: the point itself, facing the target.
    put(8, 0, 100);
    heading = 7;
    EXPECT_EQ(PLAYER_stepToward(8, &from, &from, 30, &out, &heading), 1);
    EXPECT_EQ(heading, 7); // the target is the point: the heading is kept
    EXPECT_EQ(out.z, 100);
    // A step that ends on the target (a save met where he will stand) keeps
    // the heading too, not "due +z" (a keeper on the +z line faced his net).
    put(8, 0, 0);
    heading = -256;
    EXPECT_EQ(PLAYER_stepToward(8, &from, &from, 150, &out, &heading), 1);
    EXPECT_EQ(out.z, 100);
    EXPECT_EQ(heading, -256);
}

TEST_F(PlayerMove, SteersRoundAPlayerInTheWayAndKeepsHisTarget)
{
    // Player 5 runs up the pitch; an opponent stands in his way near the
    // ball. Each frame's step goes round him, and afterwards the run point
    // (or the handler's temporary target) is what it was.
    BALL_state.pos = {0, 0, 300};
    AI_clock.ticksThisFrame = 2;
    struct Case {
        const char *what;
        bool avoid, temp;
    } cases[] = {
        {"straight through without avoidance", false, false},
        {"round him, run point kept", true, false},
        {"round him, temporary target kept", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put(5, 0, 0);
        put(16, 0, 120);
        for (int p : {5, 16})
            ACTOR_get(actors[p])->animFlags |= ACTORANIM_LOCO;
        CONTACT_resetPairCache();
        WorldPos goal{0, 0, 1000};
        PLAYER_runTo(5, &goal);
        if (c.temp) {
            WorldPos near{0, 0, 40};
            ACTOR_moveTo(actors[5], &near);
            PLAYER_setRunTarget(5, &goal);
        }
        ACTOR_setAcceleration(actors[5], ONE / 2);
        ACTOR_setDesiredSpeed(actors[5], 5 * ONE, 1);
        int32_t widest = 0;
        for (int f = 0; f < 20; f++) {
            AI_clock.frameCount++;
            PLAYER_syncAnimation(5, actors[5], c.avoid ? 1 : 0);
            int32_t x = ACTOR_getPosition(actors[5])->x;
            widest = std::max(widest, x < 0 ? -x : x);
            EXPECT_EQ(ACTOR_hasTempTarget(actors[5]) != 0, c.temp);
            EXPECT_EQ(ACTOR_getTarget(actors[5])->z, 1000);
        }
        EXPECT_GT(ACTOR_getPosition(actors[5])->z, 0); // he got going
        if (c.avoid)
            EXPECT_GT(widest, 8);
        else
            EXPECT_EQ(widest, 0);
    }
}

TEST_F(PlayerMove, WhomTheBallHolderLooksAt)
{
    BALL_state.holder = 5;
    put(5, 0, 0);
    ACTOR_get(actors[5])->facing = 0; // up the pitch, toward +z
    AI_teams[1].slots[ROLE_KEEPER] = 11;
    put(11, 0, PITCH_geometry.halfLength - 20);
    struct Case {
        const char *what;
        int ballPlayer;
        WorldPos him, holder;
        int expect;
    } cases[] = {
        {"the opponent on the ball just ahead", 16, {0, 0, 100}, {0, 0, 0}, 16},
        {"that opponent further off but nearly straight ahead", 16, {100, 0, 350}, {0, 0, 0}, 16},
        {"in their area, the ball player behind him", 16, {0, 0, 1500}, {0, 0, 2200}, 11},
        {"in their area, no ball player", AI_NONE, {0, 0, 0}, {0, 0, 2200}, 11},
        {"away from their area, the ball player wide", 16, {-600, 0, 0}, {0, 0, 0}, 16},
        {"nobody to look at", AI_NONE, {0, 0, 0}, {0, 0, 0}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AI_teams[1].slots[ROLE_BALL_WINNER] = c.ballPlayer;
        put(16, c.him.x, c.him.z);
        put(5, c.holder.x, c.holder.z);
        ACTOR_get(actors[5])->facing = 0;
        EXPECT_EQ(PLAYER_lookTarget(5), c.expect);
    }
}

namespace {
int g_stickSlot = -1, g_stickValue = 0, g_stickHeading = 0;
void recordStick(int slot, int value, int heading)
{
    g_stickSlot = slot;
    g_stickValue = value;
    g_stickHeading = heading;
}
} // namespace

TEST_F(PlayerMove, HumanAimPoints)
{
    const int32_t edge = PITCH_geometry.halfWidth, goal = PITCH_geometry.halfLength;
    AIPlayer &p = AI_players[6];
    AI_clock.frameCount = 100;
    put(6, 0, 1000);

    // No aim held, or a computer player: his own position, no offset.
    WorldPos out;
    p.controller = 2;
    CONTROL_setHeldAim(2, 256, 0);
    PLAYER_stickAimPoint(6, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, 1000);
    EXPECT_EQ(p.aimX, 0);
    // Aiming along +x: twice the 192 offset ahead, kept 16 inside the line.
    CONTROL_setHeldAim(2, 256, 10);
    PLAYER_stickAimPoint(6, &out);
    EXPECT_EQ(p.aimX, 192);
    EXPECT_EQ(p.aimZ, 0);
    EXPECT_EQ(out.x, 384);
    EXPECT_EQ(out.z, 1000);
    put(6, edge - 100, 1000);
    PLAYER_stickAimPoint(6, &out);
    EXPECT_EQ(out.x, edge - 16);
    // The hold runs out.
    AI_clock.frameCount += 10;
    PLAYER_stickAimPoint(6, &out);
    EXPECT_EQ(out.x, edge - 100);

    // A cross aims 480 short of the goal line at his end; a human's aim
    // moves it 512 across and 320 along.
    PLAYER_crossAimPoint(6, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, goal - 480);
    put(6, -300, -1000);
    PLAYER_crossAimPoint(6, &out);
    EXPECT_EQ(out.z, -(goal - 480));
    CONTROL_setHeldAim(2, 256, 10);
    PLAYER_crossAimPoint(6, &out);
    EXPECT_EQ(out.x, 512);
    EXPECT_EQ(out.z, -(goal - 480));
    CONTROL_setHeldAim(2, 512, 10);
    PLAYER_crossAimPoint(6, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, -(goal - 480) - 320);
    p.controller = -1; // the computer's crosses ignore any aim
    PLAYER_crossAimPoint(6, &out);
    EXPECT_EQ(out.z, -(goal - 480));

    // The stick angle goes to the controller relative to his facing.
    CONTROL_setStickAngleCallback(recordStick);
    ACTOR_get(actors[6])->facing = 100;
    PLAYER_feedStickAngle(6, 7, 356);
    EXPECT_EQ(g_stickSlot, -1); // a computer player has no controller
    p.controller = 3;
    PLAYER_feedStickAngle(6, 7, -400);
    EXPECT_EQ(g_stickSlot, 3);
    EXPECT_EQ(g_stickValue, 7);
    EXPECT_EQ(g_stickHeading, 524 - 1024);
}

TEST_F(PlayerMove, RootNearAPoint)
{
    put(8, 100, 100);
    // The actor's root stands 8 below its pelvis height (0 with no motion).
    WorldPos point{130, 0, 100};
    EXPECT_EQ(PLAYER_rootNear(8, &point, 40, 10), 1);
    EXPECT_EQ(PLAYER_rootNear(8, &point, 20, 10), 0);
    EXPECT_EQ(PLAYER_rootNear(8, &point, 40, 5), 0);
    point.y = 30;
    EXPECT_EQ(PLAYER_rootNear(8, &point, 40, 10), 0);
    EXPECT_EQ(PLAYER_rootNear(AI_NONE, &point, 40, 100), 0);
}
