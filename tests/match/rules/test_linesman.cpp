// The linesmen's states from the award, offside, booking and restart
// events, the offside-seen signal that falls back to following at once,
// and where they stand.
#include "match/rules/linesman.h"

#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

namespace {

class Linesmen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        OPTIONS_init();
        ASSERT_EQ(LINESMAN_init(), 1);
        LINESMAN_startMatch();
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_clock.ticksThisFrame = 1;
        BALL_state.prevHolder = AI_NONE;
    }
    void TearDown() override
    {
        LINESMAN_purge();
        twoteams::tearDown(actors);
    }
    void states(int a, int b)
    {
        EXPECT_EQ(LINESMAN_getState(0), a);
        EXPECT_EQ(LINESMAN_getState(1), b);
    }
    int actors[AI_PLAYERS];
};

TEST_F(Linesmen, StatesFollowTheEvents)
{
    // The match start parks them far off; the period's first step brings
    // them to their touchlines.
    EXPECT_EQ(LINESMAN_getPosX(0), 10000 * FIXED_ONE);
    LINESMAN_update();
    EXPECT_EQ(LINESMAN_getPosX(0), (PITCH_geometry.halfWidth + 48) * FIXED_ONE);
    EXPECT_EQ(LINESMAN_getPosX(1), -(PITCH_geometry.halfWidth + 48) * FIXED_ONE);

    BALL_state.pos = WorldPos{PITCH_geometry.halfWidth, 0, 300}; // out on linesman 0's side
    LINESMAN_onEvent(EVENT_THROW_IN_AWARDED, nullptr);
    states(LINESMAN_THROW_IN, LINESMAN_FOLLOW);
    LINESMAN_onEvent(EVENT_CORNER_AWARDED, nullptr);
    states(LINESMAN_CORNER, LINESMAN_FOLLOW);
    LINESMAN_onEvent(EVENT_BOOKING, nullptr);
    states(LINESMAN_BOOKING, LINESMAN_BOOKING);
    // They stand while booking: no target set.
    LINESMAN_frame();
    states(LINESMAN_BOOKING, LINESMAN_BOOKING);
    LINESMAN_onEvent(EVENT_RESTART_SET, nullptr);
    states(LINESMAN_NEUTRAL, LINESMAN_NEUTRAL);
    LINESMAN_onEvent(EVENT_PLAY_RESUMED, nullptr);
    states(LINESMAN_FOLLOW, LINESMAN_FOLLOW);

    // Team 0 (side 0) has the ball: the defenders are side 1, so linesman 1
    // keeps following and linesman 0, watching the attacked half, flags.
    BALL_state.holder = 9;
    LINESMAN_onEvent(EVENT_OFFSIDE_FLAG, nullptr);
    states(LINESMAN_OFFSIDE_FLAG, LINESMAN_FOLLOW);
    LINESMAN_onEvent(EVENT_OFFSIDE_POSITION, nullptr);
    states(LINESMAN_OFFSIDE_SEEN, LINESMAN_FOLLOW);
    LINESMAN_frame(); // the signal, then back to following at once
    states(LINESMAN_FOLLOW, LINESMAN_FOLLOW);
    EXPECT_EQ(LINESMAN_records[0].signalShown, 1);
    BALL_state.holder = AI_NONE;
}

// A restart spot's place: 192 toward the halfway line, and for linesman 1
// a restart 672 or more up the pitch parks him at 480.
TEST_F(Linesmen, RestartSpotPlaces)
{
    struct Case {
        int playState;
        int32_t spotZ;
        int32_t z0, z1;
    } cases[] = {
        {PLAYSTATE_THROW_IN, 300, 492, 108},
        {PLAYSTATE_CORNER_KICK, 2700, 2508, 480},
        {PLAYSTATE_CORNER_KICK, -2700, -480, -2508},
    };
    for (const Case &c : cases) {
        AI_state.playState = c.playState;
        BALL_state.restartSpot = WorldPos{0, 0, c.spotZ};
        LINESMAN_onEvent(EVENT_RESTART_SET, nullptr);
        LINESMAN_update();
        EXPECT_EQ(LINESMAN_getPosZ(0), c.z0 * FIXED_ONE) << c.spotZ;
        EXPECT_EQ(LINESMAN_getPosZ(1), c.z1 * FIXED_ONE) << c.spotZ;
    }
}

} // namespace
