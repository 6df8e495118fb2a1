// The goalkeeper: his save tables measured on the game's bank, the save
// searches on real ball flights, the guard's choice and the tests on his
// area and goal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "match/actor.h"
#include "match/ai.h"
#include "match/animtable.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/keeper.h"
#include "match/player/keeperguard.h"
#include "match/player/keepersearch.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "tests/match/banks.h"
#include "tests/match/twoteams.h"
#include "tests/match/player/keeperworld.h"

using namespace keeperworld;

TEST(KeeperTables, PenaltyAnimationsByTakerKeeperAndClass)
{
    KEEPER_initPenaltyAnims();
    auto entry = [](int taker, int dir, int cls) { return KEEPER_penaltyAnims[(3 * taker + dir) * 5 + cls]; };
    EXPECT_EQ(entry(1, 1, 2), 375);
    EXPECT_EQ(KEEPER_penaltyAnims[22], 375);
    EXPECT_EQ(entry(0, 0, 0), 311);
    EXPECT_EQ(entry(2, 2, 0), 306);
    for (int cls = 0; cls < 5; cls++) {
        EXPECT_EQ(entry(2, 0, cls), 549);
        EXPECT_EQ(entry(0, 1, cls), 550);
        EXPECT_EQ(entry(2, 1, cls), 550);
        EXPECT_EQ(entry(1, 2, cls), 549);
    }
}

// Every save row of the built bank meets the ball at a contact frame far
// enough in, the dives cover every height up to above the bar, the two held
// catches differ, and the low saves meet the ball below their ball heights.
TEST_F(Keeper, TheBankServesEverySaveRow)
{
    auto playable = [](int anim, int frames) {
        return frames >= 4 && ACTOR_getAnimEventStart(anim) >= 0 && ACTOR_getAnimEventEnd(anim) >= 0;
    };
    for (const KeeperCatchRow &r : KEEPER_catchRows)
        EXPECT_TRUE(playable(r.anim, r.keyFrames)) << "catch animation " << r.anim;
    for (const KeeperDiveRow &r : KEEPER_diveRows)
        EXPECT_TRUE(playable(r.animA, r.keyFrames)) << "dive animation " << r.animA;
    EXPECT_TRUE(playable(KEEPER_parryAnim.anim, KEEPER_parryAnim.keyFrames));
    EXPECT_TRUE(playable(KEEPER_rushPair.animA, KEEPER_rushPair.keyFramesA));
    for (int h = 0; h <= 144; h++) {
        bool met = false;
        for (const KeeperDiveRow &r : KEEPER_diveRows)
            met = met || std::abs(r.contactHeight - h) <= 24;
        EXPECT_TRUE(met) << "no dive meets a ball at height " << h;
    }
    EXPECT_NE(KEEPER_catchRows[0].contactHeight, KEEPER_catchRows[1].contactHeight);
    for (int i = 0; i < KEEPER_SAVE_ROWS; i++) {
        const PlayerReachRecord &r = KEEPER_getSaveRows()[i];
        int reach, heading;
        EXPECT_GE(ACTOR_getAnimTravel(r.anim, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &reach,
                                      &heading),
                  4);
        EXPECT_LT(ACTOR_getAnimBallHeight(r.anim, ACTOR_AT_KEY_FRAME, 1), r.maxHeight) << "save row " << i;
    }
    // The first start-up leaves every cache invalid.
    EXPECT_EQ(KEEPER_states[0].saveInvalid, 1);
    EXPECT_EQ(KEEPER_states[0].parryInvalid, 1);
    EXPECT_EQ(KEEPER_states[0].shotLineInvalid, 1);
    EXPECT_EQ(KEEPER_getCharge(KEEPER), AI_NONE);
}

// The keeper's play with the ball on the bank: the pick-up meets the ball on
// the ground, the drops let it fall from his hands to his feet within their
// window, the turns on the spot turn him each his own way (269 to higher
// headings), the guessed penalty saves of the two low classes meet the ball
// within five frames, and a parry dive reaches farther than a dive that
// gathers the ball.
TEST_F(Keeper, TheBankServesHisPlayWithTheBall)
{
    auto window = [](int anim) { return ACTOR_getAnimEventStart(anim) >= 0 && ACTOR_getAnimEventEnd(anim) >= 0; };
    EXPECT_TRUE(window(180));
    EXPECT_LE(ACTOR_getAnimBallHeight(180, ACTOR_AT_FIRST_EVENT, 1), 16);
    for (int drop : {55, 56}) {
        EXPECT_TRUE(window(drop)) << drop;
        EXPECT_GT(ACTOR_getAnimBallHeight(drop, ACTOR_AT_FIRST_EVENT, 1), 32) << drop;
        EXPECT_LE(ACTOR_getAnimBallHeight(drop, ACTOR_AT_LAST_EVENT, 1), 16) << drop;
    }
    struct Turn {
        int anim, sign;
    } turns[] = {{269, 1}, {270, -1}};
    for (const Turn &t : turns) {
        const int a = actors[KEEPER];
        ACTOR_setHeading(a, 0);
        ACTOR_playAnimFacing(a, t.anim, nullptr, 0, 0);
        for (int i = 0; i < 80 && ACTOR_inOneShot(a); i++) {
            ACTOR_advanceAll(FIXED_ONE);
            ACTOR_update(a, 1);
        }
        // Handed on to his stance as the blend-out begins, short of the full quarter turn.
        EXPECT_GT(ACTOR_normHeading(ACTOR_getFacing(a)) * t.sign, 128) << t.anim;
    }
    KEEPER_initPenaltyAnims();
    for (int dir = 0; dir < 3; dir++)
        for (int cls = 0; cls < 2; cls++) {
            const int anim = KEEPER_penaltyAnims[(3 * dir + dir) * 5 + cls];
            EXPECT_TRUE(window(anim)) << anim;
            EXPECT_LT(ACTOR_getAnimEventStart(anim), 6) << anim;
        }
    int parry = 0, gather = 0;
    for (const KeeperDiveRow &r : KEEPER_diveRows) {
        int reach = 0, heading = 0;
        if (r.outside || ACTOR_getAnimTravel(r.animA, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL,
                                             &reach, &heading) < 0)
            continue;
        int &most = r.result == KEEPER_RESULT_PARRY ? parry : gather;
        most = std::max(most, reach);
    }
    EXPECT_GT(parry, gather + 8);
}

// A bank without the keeper's clips: every row measures -1 and no search
// ever plans with it.
TEST(KeeperTables, AnAnimationTheBankLacksIsNeverPlayable)
{
    const std::vector<uint8_t> &bank = testbanks::actorBank();
    ASSERT_GT(bank.size(), 16u);
    ASSERT_TRUE(ACTOR_init(const_cast<uint8_t *>(bank.data()), bank.size(), 0));
    ASSERT_EQ(ACTOR_checkAnim(110), ANIM_INVALID);
    KEEPER_init();
    EXPECT_EQ(KEEPER_catchRows[0].anim, ANIM_INVALID);
    EXPECT_EQ(KEEPER_catchRows[0].keyFrames, -1);
    EXPECT_EQ(KEEPER_diveRows[0].keyFrames, -1);
    EXPECT_EQ(KEEPER_parryAnim.keyFrames, -1);
    ACTOR_purgeAnims();
}

// A lob still rising when it first passes the catch height is caught on its
// way down; the plan is cached for the flight.
TEST_F(Keeper, ARisingBallIsCaughtOnItsWayDown)
{
    launch(300, 0, -1300, -2, 6, -13);
    const int height = KEEPER_catchRows[0].contactHeight;
    WorldPos down;
    int t;
    ASSERT_TRUE(fallingCrossing(height, &down, &t));
    ASSERT_GT(t, 40);
    put(KEEPER, down.x, down.z - 120);

    WorldPos approach, ball;
    int start;
    ASSERT_EQ(KEEPER_findCatch(KEEPER, 0, &approach, &start, &ball), 1);
    EXPECT_EQ(ball.x, down.x);
    EXPECT_EQ(ball.z, down.z);
    EXPECT_EQ(start, t - KEEPER_catchRows[0].keyFrames);
    FixVec3 v;
    ASSERT_TRUE(BALL_getFutureVelocity(t, &v));
    EXPECT_LE(v.y, 0);
    EXPECT_EQ(KEEPER_states[0].catches[0].serial, BALL_getKickCount());

    // Two opponents within the claim radius of that point: he stays.
    KEEPER_init();
    put(RIVAL, down.x + 200, down.z);
    put(RIVAL - 1, down.x - 200, down.z + 100);
    EXPECT_EQ(KEEPER_findCatch(KEEPER, 0, &approach, &start, &ball), 0);
    // One is not enough.
    KEEPER_init();
    put(RIVAL - 1, 0, 1500);
    EXPECT_EQ(KEEPER_findCatch(KEEPER, 0, &approach, &start, &ball), 1);
}

// A crossing too soon for the animation is skipped without caching anything,
// so the crossing after the bounce is planned.
TEST_F(Keeper, AnOverdueCrossingIsNotCached)
{
    const int height = KEEPER_catchRows[0].contactHeight;
    launch(0, height + 4, -2300, 0, -5, 0);
    put(KEEPER, 0, -2400);
    int t;
    WorldPos first;
    ASSERT_TRUE(fallingCrossing(height, &first, &t));
    ASSERT_LT(t, KEEPER_catchRows[0].keyFrames);
    // Only the overdue crossing: nothing is cached for this flight.
    const uint32_t flight = BALL_getKickCount();
    WorldPos approach, ball;
    int start;
    int result = KEEPER_findCatch(KEEPER, 0, &approach, &start, &ball);
    if (result == 0) {
        EXPECT_NE(KEEPER_states[0].catches[0].serial, flight);
    } else {
        // The ball rose again after its bounce: the later crossing it is.
        EXPECT_GE(start, 0);
        EXPECT_GT(start + KEEPER_catchRows[0].keyFrames, t);
    }
}

// The guard takes the held catch; with an opponent within 560 of the catch
// point the deflection along the goal line comes first.
TEST_F(Keeper, GuardPrefersTheDeflectionWithAnAttackerNear)
{
    launch(300, 0, -1300, -2, 6, -13);
    WorldPos down;
    int t;
    ASSERT_TRUE(fallingCrossing(KEEPER_catchRows[0].contactHeight, &down, &t));
    put(KEEPER, down.x, down.z - 120);
    PLAYER_setAction(KEEPER, ACTION_KEEPER_GUARD, 0, 1, 0, 0);
    KEEPER_actGuard(KEEPER);
    EXPECT_EQ(AI_players[KEEPER].action, ACTION_KEEPER_CATCH);
    EXPECT_EQ(AI_players[KEEPER].actionParam1, 0);

    WorldPos approach, ball;
    int start;
    ASSERT_EQ(KEEPER_findCatch(KEEPER, 2, &approach, &start, &ball), 1) << "no deflection for this flight";
    KEEPER_init();
    put(RIVAL, ball.x + 300, ball.z + 200);
    PLAYER_setAction(KEEPER, ACTION_KEEPER_GUARD, 0, 1, 0, 0);
    KEEPER_actGuard(KEEPER);
    EXPECT_EQ(AI_players[KEEPER].action, ACTION_KEEPER_CATCH);
    EXPECT_EQ(AI_players[KEEPER].actionParam1, 2);
}

// A slow ball rolling at him is saved by reach, never by a dive; in open
// play the first sight of a shot only caches its line.
TEST_F(Keeper, NoDiveWhileASaveByReachExists)
{
    put(KEEPER, 0, -halfLength() + 150);
    launch(40, 0, -halfLength() + 900, 0, 0, -9);
    WorldPos p;
    int t;
    EXPECT_EQ(KEEPER_predictShotLine(KEEPER, &p, &t), 0);
    EXPECT_EQ(KEEPER_states[0].shotResult, 1);
    EXPECT_EQ(KEEPER_states[0].shotSerial, BALL_getKickCount());
    int row, contact, start, anim;
    WorldPos ball, from;
    ASSERT_EQ(KEEPER_findSave(KEEPER, &row, &contact, &ball, &start, &from, &anim), 1);
    EXPECT_EQ(KEEPER_chooseDive(KEEPER, &row), 0);
}

// A shot at the corner: the shot line is cached on first sight and the dive
// follows a step later, a catching dive where one meets the ball; a ball
// slower than 10 never gets a parrying dive.
TEST_F(Keeper, ShotAtTheCornerDivesAStepLater)
{
    struct Case {
        double speed;
    } cases[] = {{22.0}, {9.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        KEEPER_init();
        // A stride toward the post: a catching dive meets the ball whatever
        // his reaction draws.
        put(KEEPER, 30, -halfLength() + 60);
        // From 900 out toward the inside of the post, about 60 high there.
        const double ticks = 900 / c.speed;
        launch(-150, 40, -halfLength() + 900, 330 / ticks, 0.0715 * ticks - 20 / ticks, -c.speed);
        int row = -1;
        EXPECT_EQ(KEEPER_chooseDive(KEEPER, &row), 0); // first sight: the line only
        EXPECT_EQ(KEEPER_states[0].shotResult, 1);
        int uses[KEEPER_DIVE_ROWS];
        for (int i = 0; i < KEEPER_DIVE_ROWS; i++)
            uses[i] = KEEPER_diveRows[i].useCount;
        KEEPER_chooseDive(KEEPER, &row);
        if (c.speed > 10) {
            ASSERT_GE(row, 0);
            EXPECT_EQ(KEEPER_diveRows[row].result, KEEPER_RESULT_CATCH);
            EXPECT_EQ(KEEPER_diveRows[row].useCount, uses[row] + 1);
            EXPECT_EQ(KEEPER_states[0].diveSide, 0); // toward the ball's side
        }
        if (row >= 0) {
            EXPECT_NE(KEEPER_diveRows[row].result, KEEPER_RESULT_PARRY);
        }
    }
}

// An attacker who has just kicked is rushed only when near: within 240, or
// 480 when the keeper was already rushing.
TEST_F(Keeper, RushAtAKickerOnlyWhenNear)
{
    struct Case {
        int distance;
        int keeperAction;
        int rush;
    } cases[] = {
        {200, ACTION_KEEPER_GUARD, 1},
        {300, ACTION_KEEPER_GUARD, 0},
        {300, ACTION_KEEPER_RUSH, 1},
        {470, ACTION_KEEPER_RUSH, 1},
        {520, ACTION_KEEPER_RUSH, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        const int kz = -halfLength() + 300;
        put(KEEPER, 0, kz);
        put(RIVAL, 0, kz + c.distance);
        ACTOR_get(actors[RIVAL])->facing = 512; // toward the goal
        WorldPos at{0, 0, kz + c.distance};
        BALL_place(&at, 0);
        BALL_givePossession(RIVAL, 1);
        AI_players[RIVAL].action = ACTION_KICK;
        AI_players[KEEPER].action = c.keeperAction;
        EXPECT_EQ(KEEPER_shouldRush(KEEPER), c.rush);
    }
}

// A carrier with a defender between him and the goal is left to the
// defender unless he is close in; the best keeper's longer range changes
// nothing about that.
TEST_F(Keeper, RushAtACarrierWithADefenderGoalSideOnlyWhenCloseIn)
{
    constexpr int DEFENDER = 3;
    struct Case {
        int fromGoal;
        bool defender;
        int rush;
    } const cases[] = {
        {700, false, 1}, // through on goal
        {700, true, 0},
        {600, true, 0},
        {400, true, 1}, // close in: he comes out all the same
    };
    AI_players[KEEPER].attribs[9] = 6;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fromGoal);
        SCOPED_TRACE(c.defender);
        const int gz = -halfLength();
        put(KEEPER, 0, gz + 100);
        put(RIVAL, 0, gz + c.fromGoal);
        put(DEFENDER, c.defender ? 60 : -1500, c.defender ? gz + c.fromGoal - 150 : 1500);
        ACTOR_get(actors[RIVAL])->facing = 512; // toward the goal
        WorldPos at{0, 0, gz + c.fromGoal};
        BALL_place(&at, 0);
        BALL_givePossession(RIVAL, 1);
        AI_players[RIVAL].action = ACTION_BALL_CARRIER;
        AI_players[KEEPER].action = ACTION_KEEPER_GUARD;
        EXPECT_EQ(KEEPER_shouldRush(KEEPER), c.rush);
    }
}

TEST_F(Keeper, AreaAndGoalEdges)
{
    const int hl = halfLength();
    put(KEEPER, 0, -hl + 100);
    struct Case {
        WorldPos at;
        int deep;
    } deep[] = {
        {{0, 0, -hl + 703}, 1}, {{0, 0, -hl + 704}, 0}, {{895, 0, -hl + 100}, 1},
        {{896, 0, -hl + 100}, 0}, {{-895, 0, hl - 100}, 1}, {{0, 0, 0}, 0},
    };
    for (const Case &c : deep) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z);
        put(5, c.at.x, c.at.z);
        EXPECT_EQ(KEEPER_isDeepInArea(5), c.deep);
    }
    struct Zone {
        int side;
        WorldPos p;
        int in;
    } zones[] = {
        {0, {281, 182, -hl}, 1}, {0, {282, 0, -hl}, 0}, {0, {0, 183, -hl}, 0},
        {0, {-281, 0, -1}, 1},   {0, {0, 0, 1}, 0},     {1, {0, 0, hl}, 1}, {1, {0, 0, -5}, 0},
    };
    for (const Zone &z : zones) {
        SCOPED_TRACE(testing::Message() << z.side << ": " << z.p.x << "," << z.p.y << "," << z.p.z);
        EXPECT_EQ(KEEPER_inGoalZone(z.side, &z.p), z.in);
    }
    struct Box {
        WorldPos p;
        int strict, in;
    } boxes[] = {
        {{1040, 0, -hl + 100}, 0, 1}, {{1041, 0, -hl + 100}, 0, 0}, {{0, 0, -hl + 848}, 0, 1},
        {{0, 0, -hl + 849}, 0, 0},    {{0, 0, -hl + 16}, 0, 1},     {{0, 0, -hl + 15}, 0, 0},
        {{0, 0, -hl + 15}, 1, 1},     {{0, 0, -hl - 1}, 1, 0},
    };
    for (const Box &b : boxes) {
        SCOPED_TRACE(testing::Message() << b.p.x << "," << b.p.z << " strict " << b.strict);
        EXPECT_EQ(KEEPER_inShrunkBox(KEEPER, &b.p, b.strict), b.in);
    }
    // Only while he may act: not once he has released the ball.
    WorldPos inside{0, 0, -hl + 100};
    KEEPER_setReleased(KEEPER, 1);
    EXPECT_EQ(KEEPER_inShrunkBox(KEEPER, &inside, 0), 0);
    EXPECT_EQ(KEEPER_mayHandleAt(KEEPER, &inside), 0);
    KEEPER_setReleased(KEEPER, 0);
    EXPECT_EQ(KEEPER_mayHandleAt(KEEPER, &inside), 1);
}
