// Set-piece taking: the taker made and his aim started, the throw-in and
// goal-kick cursor's limits, the curl buttons, a corner's aim range, and the
// restart launch's speeds, elevation and error.
#include "tests/match/player/padworld.h"

#include <cmath>
#include <cstdlib>

#include "match/player/playeract.h"
#include "match/player/setpiece.h"

namespace {

using namespace padworld;

// Puts the human on a restart spot, feeds him stick and button frames, and reads the results from
// the shared globals AI_state and SETPIECE_restartAim. Those globals outlive a test, so SetUp
// clears the taker before each one. A test that aims calls restart first, then push for the cursor
// or step with SETPIECE_humanAim for heading and curl. The launch tests skip the taker and write
// the aim fields themselves.
class SetPiece : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        SETPIECE_clearTaker();
    }
    // A restart of the kind for team 0 with the human as its taker, in the
    // taker action, the ball on the spot.
    void restart(int state, int action, int32_t x, int32_t z)
    {
        // Both states get the same restart because SETPIECE_assignTaker makes no taker while play
        // is running and a corner is merely pending.
        AI_state.playState = AI_state.pendingRestart = state;
        FixVec3 b{x * FIXED_ONE, 0, z * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_state.restartSpot = BALL_state.outPoint = WorldPos{x, 0, z};
        put(HUMAN, x, z);
        // The taker's record depends on his action and on where he stands, so he is placed, then
        // given the action, and only then assigned.
        PLAYER_setAction(HUMAN, action, 0, 1, 0, 0);
        SETPIECE_assignTaker(HUMAN, 0, 1);
        AI_state.restartInputOpen = 1;
    }
    // Frames of the human control and the cursor with the stick held.
    void push(int x, int y, int frames, unsigned buttons = 0)
    {
        for (int i = 0; i < frames; i++) {
            step(x, y, buttons);
            SETPIECE_updateCursor();
        }
    }
    WorldPos cursor() const
    {
        return WorldPos{AI_state.restartCursor[0], AI_state.restartCursor[1], AI_state.restartCursor[2]};
    }
    static double speedOf(const FixVec3 &v)
    {
        // The components are widened to double before squaring: 30.0 is 1966080 in 16.16, and its
        // square, about 3.9e12, does not fit 32 bits.
        return std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z) / 65536.0;
    }
};

TEST_F(SetPiece, AHumanThrowInIsAimedWithACursorKeptNearTheBall)
{
    const PitchGeometry &g = PITCH_geometry;
    restart(PLAYSTATE_THROW_IN, ACTION_THROWIN_TAKER, g.halfWidth, 600);
    EXPECT_EQ(AI_state.restartTakerMode, 2);
    EXPECT_EQ(AI_state.restartCursorSlot, SLOT);
    EXPECT_TRUE(posted(EVENT_TAKER_AIMING));
    // The ball lies on the touchline at positive x, so the cursor starts 240 infield of it and
    // level with it.
    EXPECT_EQ(cursor().x, g.halfWidth - 240);
    EXPECT_EQ(cursor().z, 600);
    // Pushed every way for long: never nearer the touchline than 48, never
    // more than 2160 along it from the ball, and each limit reached.
    bool edge = false, along = false;
    const int sticks[][2] = {{127, 0}, {0, 127}, {-127, 0}, {0, -127}, {127, 127}};
    for (const auto &s : sticks) {
        // The cursor is not put back between directions, so each push goes on from where the last
        // one ended.
        for (int i = 0; i < 300; i++) {
            // One frame at a time, so the limits are checked after every move and not just where
            // the cursor comes to rest.
            push(s[0], s[1], 1);
            const WorldPos c = cursor();
            ASSERT_LE(std::abs(c.x), g.halfWidth - 48);
            ASSERT_LE(std::abs(c.z - 600), 2160);
            edge |= std::abs(c.x) == g.halfWidth - 48;
            // With the ball at z 600 the cursor may run from -1560 to 2760. The two flags show
            // that the limits were really met; a cursor that hardly moved would pass the
            // assertions above.
            along |= std::abs(c.z - 600) == 2160;
        }
    }
    EXPECT_TRUE(edge);
    EXPECT_TRUE(along);
}

TEST_F(SetPiece, AGoalKickCursorNeverEntersTheOwnAreaAtTheBallsEnd)
{
    const PitchGeometry &g = PITCH_geometry;
    restart(PLAYSTATE_GOAL_KICK, ACTION_GOALKICK_TAKER, 300, -(g.halfLength - 288));
    EXPECT_EQ(AI_state.restartTakerMode, 1);
    // 32768 is a half in 16.16.
    EXPECT_EQ(SETPIECE_restartAim.power, 32768);
    EXPECT_EQ(SETPIECE_restartAim.elevation, 43);
    // The cursor as a practice restart hands it over, outside the area.
    SETPIECE_giveToHuman(HUMAN);
    AI_state.restartCursor[0] = 0;
    // The start is 200 upfield of the area's front edge, so pushing toward negative z soon drives
    // the cursor against that edge.
    AI_state.restartCursor[2] = -(g.halfLength - g.boxDepth) + 200;
    auto inArea = [&](const WorldPos &c) {
        // The comparisons are strict, so a cursor exactly on the edge counts as outside. The area
        // at positive z is left out by the sign of z.
        return c.z < 0 && std::abs(c.x) < g.boxHalfWidth && std::abs(c.z) > g.halfLength - g.boxDepth;
    };
    const int sticks[][2] = {{0, -127}, {127, -127}, {-127, -127}, {127, 0}, {0, -127}, {-127, 0}};
    bool slid = false;
    for (const auto &s : sticks)
        for (int i = 0; i < 120; i++) {
            const WorldPos before = cursor();
            push(s[0], s[1], 1);
            ASSERT_FALSE(inArea(cursor())) << cursor().x << "," << cursor().z;
            // A cursor that never moved would also stay out of the area, so some movement is
            // required.
            slid |= cursor().x != before.x || cursor().z != before.z;
        }
    EXPECT_TRUE(slid);
}

TEST_F(SetPiece, TheShoulderButtonsStepTheCurl)
{
    restart(PLAYSTATE_FREE_KICK, ACTION_FREEKICK_TAKER, 0, 1200);
    SETPIECE_humanAim(HUMAN); // the first call only keeps the facing
    // Button 6 adds 171 and button 7 takes it away, held within -171 to 171: from 171, three
    // presses of 7 give 0, -171 and -171 again. Only the first `presses` entries of `after` are
    // compared.
    struct Case {
        int32_t from;
        int button;
        int32_t after[3];
        int presses;
    } cases[] = {
        {0, 6, {171, 171}, 2},
        {171, 7, {0, -171, -171}, 3},
        {-171, 6, {0, 171, 171}, 3},
    };
    for (const Case &c : cases) {
        SETPIECE_restartAim.curl = c.from;
        for (int i = 0; i < c.presses; i++) {
            step(0, 0, 1u << c.button);
            SETPIECE_humanAim(HUMAN);
            EXPECT_EQ(SETPIECE_restartAim.curl, c.after[i]) << c.from << " press " << i;
            // The frame with nothing held makes the next pass a fresh press.
            step(0, 0);
            SETPIECE_humanAim(HUMAN);
        }
    }
}

TEST_F(SetPiece, ACornersAimStaysInItsQuadrantsRangeWithTheCurl)
{
    const PitchGeometry &g = PITCH_geometry;
    // The curl put on before the aim is turned (turned into the end of the
    // range, the aim eats the curl), or after the aim reached the end (the
    // aim comes back by half the curl; -505 lies next to the turn's seam).
    for (bool curlFirst : {true, false}) {
        // The second round must not inherit the aim and curl that the first one left.
        SETPIECE_clearTaker();
        restart(PLAYSTATE_CORNER_KICK, ACTION_CORNER_TAKER, g.halfWidth - 10, g.halfLength - 10);
        ASSERT_EQ(SETPIECE_restartAim.cornerRange, 3);
        SETPIECE_humanAim(HUMAN);
        auto curl = [this] {
            step(0, 0, 1u << 6);
            SETPIECE_humanAim(HUMAN);
            step(0, 0);
            SETPIECE_humanAim(HUMAN);
        };
        if (curlFirst)
            curl();
        bool low = false;
        int pass = 0;
        // The stick to the right turns the aim down to -505. The second sweep goes back the other
        // way and the third returns.
        for (int x : {127, -127, 127}) {
            for (int i = 0; i < 200; i++) {
                step(x, 0);
                SETPIECE_humanAim(HUMAN);
                // The limits apply to the aim without half the curl, in headings of 1024 to the
                // circle. With curl 171 the half truncates to 85, so an aim of -420 gives -420 -
                // 85 = -505, still the low end.
                const int d = SETPIECE_restartAim.aimHeading - SETPIECE_restartAim.curl / 2;
                ASSERT_GE(d, -505) << i;
                ASSERT_LE(d, -261) << i;
                low |= d == -505;
            }
            // The curl is checked only after the first sweep; the later sweeps test the range
            // alone.
            if (pass++ != 0)
                continue;
            if (curlFirst) {
                EXPECT_EQ(SETPIECE_restartAim.curl, 0);
            } else {
                curl();
                EXPECT_EQ(SETPIECE_restartAim.aimHeading, -505 + 85);
                EXPECT_EQ(SETPIECE_restartAim.curl, 171);
            }
        }
        EXPECT_TRUE(low);
    }
}

TEST_F(SetPiece, TheLaunchSpeedsHaveTheirFloors)
{
    struct Case {
        int state;
        int32_t elevation;
        Fixed power;
        double speed;
    } cases[] = {
        {PLAYSTATE_THROW_IN, 28, 0, 15.0},  // a throw-in at power 0 still leaves at 15
        {PLAYSTATE_THROW_IN, 28, ONE, 24.0}, // 25 - 5 x 28 / 85
        {PLAYSTATE_GOAL_KICK, 43, 0, 30.0},
        {PLAYSTATE_GOAL_KICK, 43, ONE, 55.0},
        {PLAYSTATE_FREE_KICK, 28, ONE / 2, 20.0},
        {PLAYSTATE_CORNER_KICK, 28, 0, 10.0},
        {PLAYSTATE_CORNER_KICK, 28, ONE, 47.0},
    };
    for (const Case &c : cases) {
        // The speeds are chosen by the play state, so it is enough to set that and the aim; no
        // taker is made here.
        AI_state.playState = c.state;
        SETPIECE_restartAim.aimHeading = 100;
        SETPIECE_restartAim.curl = 0;
        SETPIECE_restartAim.elevation = c.elevation;
        FixVec3 v{};
        WorldPos land{};
        // The spin starts at 7 so that the zero expected below must have been written by the
        // launch.
        int32_t peak = 0, spin = 7;
        SETPIECE_launchRestart(c.power, &land, &peak, &spin, &v);
        EXPECT_NEAR(speedOf(v), c.speed, 0.05) << c.state << " " << c.power;
        EXPECT_EQ(spin, 0);
        EXPECT_GT(peak, 0);
        // The arguments are x, then z, so heading 0 points along positive z and the landing point
        // must lie within one step of the aim of 100.
        EXPECT_NEAR(MATH_atan2(land.x, land.z), 100, 1);
    }
}

TEST_F(SetPiece, AFullPowerFreeKickLeavesAt34WithinThirteenOfTheAim)
{
    AI_state.playState = PLAYSTATE_FREE_KICK;
    int offAim = 0;
    // Fixed seeds make the random error repeatable, and sixty of them sample its spread.
    for (uint32_t seed = 1; seed <= 60; seed++) {
        RNG_seed(seed);
        SETPIECE_restartAim.aimHeading = -200;
        SETPIECE_restartAim.curl = 0;
        SETPIECE_restartAim.elevation = 12;
        FixVec3 v{};
        SETPIECE_launchRestart(ONE, nullptr, nullptr, nullptr, &v);
        // Both components lose the same 8 bits, which leaves their ratio, and so the heading,
        // nearly unchanged.
        const int heading = MATH_atan2(v.x >> 8, v.z >> 8);
        // With the aim at -200 the heading must fall between -213 and -187.
        ASSERT_LE(std::abs(heading + 200), 13) << seed;
        offAim += heading != -200;
        const int32_t across = (int32_t)std::sqrt((double)v.x * v.x + (double)v.z * v.z);
        // The climb is the angle between the vertical speed and the speed over the ground; 34 of
        // 1024 is about 12 degrees.
        EXPECT_NEAR(MATH_atan2(v.y >> 8, across >> 8), 34, 1) << seed;
    }
    // More than half the kicks must miss the exact heading, or a launch with no error at all would
    // pass.
    EXPECT_GT(offAim, 30);
}

TEST_F(SetPiece, TheCurlSpinsTheKick)
{
    for (int32_t curl : {171, -171, 85}) {
        SETPIECE_restartAim.curl = curl;
        int32_t spin = 0;
        SETPIECE_launchRestart(ONE / 2, nullptr, nullptr, &spin, nullptr);
        // Full curl of 171 gives 8192 and its sign carries over; 85 gives 696320 / 171, truncated
        // to 4072.
        EXPECT_EQ(spin, curl * 8192 / 171);
    }
}

TEST_F(SetPiece, TheTakerRecordFollowsHisActionAndPlace)
{
    const PitchGeometry &g = PITCH_geometry;
    // The sign of x picks the throw-in kind, and the signs of x and z together pick one of four
    // corner kinds. The two free-kick rows share a spot, so there the team's side alone makes the
    // difference between 5 and 4.
    struct Case {
        int action, x, z, side, kind;
    } cases[] = {
        {ACTION_THROWIN_TAKER, -g.halfWidth, 0, 0, 1}, {ACTION_THROWIN_TAKER, g.halfWidth, 0, 0, 0},
        {ACTION_CORNER_TAKER, -1000, -2000, 0, 9},     {ACTION_CORNER_TAKER, -1000, 2000, 0, 7},
        {ACTION_CORNER_TAKER, 1000, -2000, 0, 8},      {ACTION_CORNER_TAKER, 1000, 2000, 0, 6},
        {ACTION_GOALKICK_TAKER, 0, 0, 1, 3},           {ACTION_KEEPER_HOLD, 0, 0, 0, 2},
        {ACTION_FREEKICK_TAKER, 0, 0, 1, 5},           {ACTION_FREEKICK_TAKER, 0, 0, 0, 4},
    };
    for (const Case &c : cases) {
        AI_teams[0].side = c.side;
        put(HUMAN, c.x, c.z);
        PLAYER_setAction(HUMAN, c.action, 0, 1, 0, 0);
        EXPECT_EQ(SETPIECE_getTakerRecord(HUMAN)->kind, c.kind) << c.action << " " << c.x << "," << c.z;
    }
}

TEST_F(SetPiece, TheHoldLimitGrowsSixTicksAGradeOfTheTaker)
{
    // Five times the taker's score: 20 + 6 a grade, so grade 6 falls short of 60.
    struct Case {
        uint8_t grade;
        int32_t limit;
    } cases[] = {{0, 100}, {3, 190}, {6, 280}};
    for (const Case &c : cases) {
        // The grade goes in before the restart, since the hold limit is worked out when the taker
        // is made: grade 6 gives 5 x (20 + 36) = 280.
        AI_players[HUMAN].attribs[1] = c.grade;
        restart(PLAYSTATE_FREE_KICK, ACTION_FREEKICK_TAKER, 0, 1200);
        EXPECT_EQ(SETPIECE_restartAim.holdLimit, c.limit) << "grade " << (int)c.grade;
    }
}

TEST_F(SetPiece, ATakerIsMadeOnlyForThePendingRestart)
{
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_state.pendingRestart = PLAYSTATE_CORNER_KICK;
    SETPIECE_assignTaker(HUMAN, 0, 1);
    EXPECT_EQ(AI_state.restartTakerMode, 0);
    EXPECT_EQ(AI_state.setPieceKicker, AI_NONE);
    EXPECT_EQ(AI_state.restartFocus, AI_NONE);
    // Made: grade 1 of 3 gives 20 + 6 x 3: 5 x 38 ticks.
    AI_players[HUMAN].attribs[1] = 3;
    restart(PLAYSTATE_FREE_KICK, ACTION_FREEKICK_TAKER, 0, 1200);
    EXPECT_EQ(AI_state.setPieceKicker, HUMAN);
    EXPECT_EQ(AI_state.restartFocus, HUMAN) << "the human's restart";
    EXPECT_EQ(AI_state.restartTakerMode, 1);
    EXPECT_EQ(SETPIECE_restartAim.holdLimit, 190);
    // 13107 is 0.2 in 16.16, truncated, where a goal kick starts at a half.
    EXPECT_EQ(SETPIECE_restartAim.power, 13107);
    EXPECT_EQ(SETPIECE_restartAim.elevation, 28);
    EXPECT_TRUE(posted(EVENT_TAKER_ASSIGNED));
    // A human free-kick taker faces the attacked goal's centre at once.
    EXPECT_EQ(SETPIECE_restartAim.aimHeading, 0);
    SETPIECE_clearTaker();
    EXPECT_EQ(AI_state.restartTakerMode, 0);
    EXPECT_EQ(SETPIECE_restartAim.taker, AI_NONE);
    EXPECT_EQ(AI_state.restartFocus, AI_NONE);
}

} // namespace
