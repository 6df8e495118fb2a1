// Where a player stands to meet the ball with an animation's first event.
#include <gtest/gtest.h>

#include "match/actor.h"
#include "match/ballflight.h"
#include "match/player/switch.h"
#include "tests/match/player/keeperworld.h"

using namespace keeperworld;

namespace {

constexpr int PLAYER = 9;
constexpr int SETTLE = 96; // a touch with a ball event

// The point the animation's travel carries him to from the approach point.
WorldPos meets(const WorldPos &from, int anim, int facing)
{
    int travel = 0, heading = 0;
    ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &heading);
    GeomVector v{};
    GEOM_makePolar(travel, ACTOR_normHeading(facing + heading), &v);
    return WorldPos{from.x + v.dx, 0, from.z + v.dz};
}

} // namespace

TEST_F(Keeper, ApproachPointMeetsTheBallAtTheEvent)
{
    put(PLAYER, 100, -200);
    ACTOR_setHeading(actors[PLAYER], 300);
    struct Case {
        bool moving, useNow;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case &c : cases) {
        if (c.moving)
            launch(400, 0, 100, -3.0, 0, 2.0);
        else
            launch(400, 0, 100, 0, 0, 0);
        WorldPos point{}, want = BALL_state.pos;
        int facing = 0, frames = 0, spare = 7;
        int32_t dx = 0, dz = 0;
        ASSERT_EQ(PLAYER_animApproachPoint(PLAYER, SETTLE, c.useNow, &point, &facing, &dx, &dz, &frames, &spare), 1);
        EXPECT_EQ(spare, 0);
        EXPECT_GT(frames, 0);
        if (c.moving && !c.useNow)
            BALL_getFuturePosition(frames, &want, nullptr);
        const int start = ACTOR_getAnimHeading(SETTLE, 0);
        EXPECT_EQ(facing, ACTOR_getFacing(actors[PLAYER]) - start);
        EXPECT_EQ(point.y, 0);
        EXPECT_EQ(point.x, 100 + dx);
        EXPECT_EQ(point.z, -200 + dz);
        const WorldPos at = meets(point, SETTLE, ACTOR_getFacing(actors[PLAYER]) - start);
        EXPECT_NEAR(at.x, want.x, 1) << c.moving << c.useNow;
        EXPECT_NEAR(at.z, want.z, 1) << c.moving << c.useNow;
    }
}

TEST_F(Keeper, ApproachPointOfAnAnimationWithoutEventIsRefused)
{
    WorldPos point{};
    int facing = 0, frames = 0, spare = 7;
    int32_t dx = 1, dz = 1;
    EXPECT_EQ(PLAYER_animApproachPoint(PLAYER, 100000, 0, &point, &facing, &dx, &dz, &frames, &spare), 0);
    EXPECT_EQ(spare, 0);
    EXPECT_EQ(frames, -1);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(PLAYER_animApproachPoint(-1, SETTLE, 0, &point, &facing, &dx, &dz, &frames, &spare), 0);
}
