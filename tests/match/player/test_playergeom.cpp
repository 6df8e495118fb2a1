// Player geometry: view cones and sides, meeting a moving point, the offside
// line, the snapshot at a forward kick and keeping a run target onside.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "shell/event.h"
#include "shell/options.h"
#include "tests/match/banks.h"
#include "tests/match/twoteams.h"

namespace {

int g_offsidePosts = 0;
void countOffside(int, const void *) { g_offsidePosts++; }

// Both teams on the pitch with an actor each; team 0 defends negative z and
// attacks positive z.
class PlayerGeom : public ::testing::Test {
public:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        for (int i = 0; i < AI_PLAYERS; i++) {
            const AIPlayer &p = AI_players[i];
            // Everybody waits by the halfway line in his own half until a
            // test moves him.
            put(i, -1000 + 100 * p.index, p.team == 0 ? -10 : 10);
        }
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.restartTaker = AI_NONE;
        GameOptions *o = OPTIONS_getCurrent();
        OPTIONS_setOffsides(o, 1);
        EVENT_reset();
        g_offsidePosts = 0;
        EVENT_subscribe(EVENT_OFFSIDE_POSITION, 0, countOffside);
    }
    void TearDown() override
    {
        EVENT_reset();
        twoteams::tearDown(actors);
    }
    void put(int player, int x, int z, int facing = 0)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[player], 1, &p);
        ACTOR_get(actors[player])->facing = facing;
    }
    const WorldPos &posOfPlayer(int player) { return *ACTOR_getPosition(actors[player]); }
    static void ballAt(int x, int z)
    {
        BALL_state.pos = {x, 0, z};
        BALL_state.fixPos = {x * 65536, 0, z * 65536};
    }
};

} // namespace

TEST_F(PlayerGeom, ConesAndSides)
{
    put(1, 0, 0, 0); // facing +z
    struct Case {
        WorldPos point;
        int degrees, inCone, inFront, side;
    } cases[] = {
        {{0, 0, 500}, 90, 1, 1, 0},    // straight ahead
        {{500, 0, 0}, 90, 1, 0, 0},    // heading 256: the edge of a 90-degree cone, not in front
        {{500, 0, -3}, 90, 0, 0, 0},   // just past the edge
        {{-500, 0, 1}, 90, 1, 1, 1},   // left of him: heading -255
        {{0, 0, -500}, 180, 1, 0, 0},  // behind: heading 512 within a half turn
        {{0, 0, -500}, 179, 0, 0, 0},
        {{0, 0, 0}, 10, 1, 1, 1},      // standing on the point
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.z << " " << c.degrees);
        EXPECT_EQ(PLAYER_isInFacingCone(1, &c.point, c.degrees), c.inCone);
        EXPECT_EQ(PLAYER_isInFront(1, &c.point), c.inFront);
        EXPECT_EQ(PLAYER_sideOfPoint(1, &c.point), c.side);
    }

    // The ball within 86 of the facing.
    ballAt(300, 1000);
    EXPECT_EQ(PLAYER_isFacingBall(1), 1);
    ballAt(1000, 300);
    EXPECT_EQ(PLAYER_isFacingBall(1), 0);
    EXPECT_EQ(PLAYER_headingToBall(1), MATH_atan2(1000, 300));

    put(2, 0, 500);
    put(3, 0, -500);
    put(4, 300, 10);
    put(5, -300, 10);
    EXPECT_EQ(PLAYER_relativeSide(1, 2, PLAYER_NO_HEADING), 0);
    EXPECT_EQ(PLAYER_relativeSide(1, 3, PLAYER_NO_HEADING), 1);
    EXPECT_EQ(PLAYER_relativeSide(1, 4, PLAYER_NO_HEADING), 3);
    EXPECT_EQ(PLAYER_relativeSide(1, 5, PLAYER_NO_HEADING), 2);
    EXPECT_EQ(PLAYER_relativeSide(1, 2, 300), 3); // the given heading is used
    EXPECT_EQ(PLAYER_isFacingPlayer(1, 4, 90), 1);
    EXPECT_EQ(PLAYER_isFacingPlayer(1, 3, 90), 0);
}

TEST_F(PlayerGeom, BallComingStraightAtHim)
{
    put(1, 0, 0, 0);
    BALL_state.path.launchPos = {0, 0, 1000 * 65536};
    ballAt(0, 400);
    EXPECT_EQ(PLAYER_ballApproachAngle(1), 0);
    put(1, 0, 0, 512); // his back to it
    EXPECT_EQ(PLAYER_ballApproachAngle(1), 512);
}

TEST(PlayerIntercept, ReciprocalTable)
{
    PLAYER_buildReciprocals();
    EXPECT_EQ(PLAYER_reciprocal(0), 0);
    EXPECT_EQ(PLAYER_reciprocal(1), 65536);
    EXPECT_EQ(PLAYER_reciprocal(3), 21845);
    EXPECT_EQ(PLAYER_reciprocal(179), 366);
    EXPECT_EQ(PLAYER_reciprocal(180), 0);
}

TEST(PlayerIntercept, MeetsOrGivesUp)
{
    const int32_t maxX = 1785, maxZ = 2756;
    WorldPos start{0, 0, 0}, out;
    struct Case {
        WorldPos target;
        double speed, vx, vz;
        int tick;
        WorldPos at;
    } cases[] = {
        {{0, 0, 100}, 10, 0, 0, 10, {0, 0, 100}},    // a still target 100 away at 10 a tick
        {{0, 0, 100}, 6, 2, 0, 20, {40, 0, 100}},    // crossing: (2, 5) per tick, approximately 6, at tick 20
        {{0, 0, 100}, 3.9, 3, 0, -1, {0, 0, 0}},     // the speed counts in whole units: 3 never catches 3
        {{1700, 0, 0}, 4, 10, 0, -1, {0, 0, 0}},     // leaves the pitch at tick 9 before he gets there
        {{0, 0, 2700}, 30, 0, 10, -1, {0, 0, 0}},    // out over the goal line
        {{0, 0, 100}, 1, 0, 0, 100, {0, 0, 100}},
        {{0, 0, 1000}, 5, 0, 0, -1, {0, 0, 1000}},   // 200 ticks away: beyond the search
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.z << " speed " << c.speed);
        WorldPos target = c.target;
        target.y = 55;
        int t = PLAYER_interceptPoint(&start, (Fixed)(c.speed * 65536), &target, (Fixed)(c.vx * 65536),
                                      (Fixed)(c.vz * 65536), maxX, maxZ, &out);
        EXPECT_EQ(t, c.tick);
        if (c.tick > 0) {
            EXPECT_EQ(out.x, c.at.x);
            EXPECT_EQ(out.y, 0);
            EXPECT_EQ(out.z, c.at.z);
        }
    }
}

TEST_F(PlayerGeom, OffsideMarginAgainstTheSecondLastOpponent)
{
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = 13;
    put(11, 0, 2700);  // their keeper, deepest
    put(13, 0, 1000);  // second last: depth 1000 + 2756 from our goal line
    put(9, 0, 1040);
    put(10, 0, 1049);
    put(8, 0, -200);   // in his own half
    EXPECT_EQ(PLAYER_offsideMargin(9), 40);
    EXPECT_EQ(PLAYER_offsideMargin(10), 49);
    EXPECT_EQ(PLAYER_offsideMargin(8), 0);
    // A ball held nearer their goal than the line moves the line up to it.
    BALL_state.holder = 7;
    ballAt(0, 1045);
    EXPECT_EQ(PLAYER_offsideMargin(9), 0);
    EXPECT_EQ(PLAYER_offsideMargin(10), 4);
    // No last defender: nobody is beyond.
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = AI_NONE;
    EXPECT_EQ(PLAYER_offsideMargin(10), 0);

    // The same for the team attacking negative z.
    AI_teams[0].slots[ROLE_LAST_DEFENDER] = 2;
    BALL_state.holder = AI_NONE;
    put(0, 0, -2700);
    put(2, 0, -500);
    put(20, 0, -600);
    EXPECT_EQ(PLAYER_offsideMargin(20), 100);
}

TEST_F(PlayerGeom, SnapshotRecordsOnlyClearOffsidePositions)
{
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = 13;
    put(11, 0, 2700);
    put(13, 0, 1000);
    put(9, 0, 1040);  // 40 beyond: not recorded
    put(10, 30, 1049); // 49 beyond: recorded
    put(6, 0, 0);     // the kicker
    WorldPos forward{0, 0, 300}, backward{0, 0, -300};

    PLAYER_takeKickSnapshot(6, &forward);
    EXPECT_EQ(AI_players[9].offsideMargin, 0);
    EXPECT_EQ(AI_players[10].offsideMargin, 49);
    EXPECT_EQ(AI_players[10].offsidePosition[0], 30);
    EXPECT_EQ(AI_players[10].offsidePosition[2], 1049);
    EXPECT_TRUE(AI_teams[0].flags & 4u);
    EXPECT_EQ(g_offsidePosts, 1);

    struct Case {
        const char *what;
        void (*set)();
        bool backwardKick;
    } cases[] = {
        {"throw-in countdown", [] { AI_clock.restartCountdown = 120; }, false},
        {"penalty", [] { AI_state.playState = PLAYSTATE_PENALTY_KICK; }, false},
        {"offside option off", [] { OPTIONS_setOffsides(OPTIONS_getCurrent(), 0); }, false},
        {"front runner is the kicker", [] { AI_teams[0].slots[ROLE_FORWARD] = 6; }, false},
        {"backward kick", [] {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AI_clock.restartCountdown = 0;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        OPTIONS_setOffsides(OPTIONS_getCurrent(), 1);
        AI_teams[0].slots[ROLE_FORWARD] = AI_NONE;
        AI_players[10].offsideMargin = 77;
        AI_teams[0].flags |= 4u;
        g_offsidePosts = 0;
        c.set();
        PLAYER_takeKickSnapshot(6, c.backwardKick ? &backward : &forward);
        EXPECT_EQ(AI_players[10].offsideMargin, 0); // the marks are cleared in any case
        EXPECT_FALSE(AI_teams[0].flags & 4u);
        EXPECT_EQ(g_offsidePosts, 0);
    }
}

TEST_F(PlayerGeom, OffsidePointAndOnsideTarget)
{
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = 13;
    put(13, 0, 1000);
    put(9, 0, 1200);
    ballAt(0, 500);
    EXPECT_EQ(PLAYER_isOffsidePoint(9, 1), 1);
    AI_state.playState = PLAYSTATE_CORNER_KICK;
    EXPECT_EQ(PLAYER_isOffsidePoint(9, 1), 0);
    AI_state.playState = PLAYSTATE_IN_PLAY;
    ballAt(0, 1300); // the ball ahead of him
    EXPECT_EQ(PLAYER_isOffsidePoint(9, 1), 0);
    ballAt(0, 500);

    // A run beyond the defender is brought back 48 onside of him...
    put(9, 0, 600);
    WorldPos want{100, 0, 1500}, out;
    PLAYER_limitToOnside(9, &want, &out);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.z, 952);
    // ...or of the ball when that is deeper than the defender.
    ballAt(0, 1100);
    PLAYER_limitToOnside(9, &want, &out);
    EXPECT_EQ(out.z, 1052);
    // Within 16 of where he stands: he stays.
    put(9, 0, 1060);
    PLAYER_limitToOnside(9, &want, &out);
    EXPECT_EQ(out.z, 1060);
    // A defender in our half: the target goes 48 into our own half.
    ballAt(0, 500);
    put(13, 0, -100);
    PLAYER_limitToOnside(9, &want, &out);
    EXPECT_EQ(out.z, -48);
    // A point in his own half is kept.
    WorldPos home{0, 0, -700};
    PLAYER_limitToOnside(9, &home, &out);
    EXPECT_EQ(out.z, -700);
}

TEST_F(PlayerGeom, StandPointForAnAnimation)
{
    put(1, 0, 0);
    OPTIONS_setSpecialFlag7(OPTIONS_getCurrent(), 0);
    WorldPos ball{0, 70, 1000}, out;
    // Facing from the ball toward his own position: he stands between.
    PLAYER_animStandPoint(1, 50, 0, 0, &ball, 0, 0, &posOfPlayer(1), &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 950);
    // Along the ball's travel when no face point is given.
    PLAYER_animStandPoint(1, 50, 0, 0, &ball, 100, 0, nullptr, &out);
    EXPECT_EQ(out.x, 50);
    EXPECT_EQ(out.z, 1000);
    // Neither: toward the goal he defends (team 0 at negative z), turned by
    // the animation's own turn.
    PLAYER_animStandPoint(1, 50, 0, 0, &ball, 0, 0, nullptr, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, 950);
    PLAYER_animStandPoint(1, 50, 256, 0, &ball, 0, 0, nullptr, &out);
    EXPECT_EQ(out.x, -50);
    EXPECT_EQ(out.z, 1000);
    // The special flag turns the whole thing round.
    OPTIONS_setSpecialFlag7(OPTIONS_getCurrent(), 1);
    PLAYER_animStandPoint(1, 50, 0, 0, &ball, 0, 0, &posOfPlayer(1), &out);
    EXPECT_EQ(out.z, 1050);
    OPTIONS_setSpecialFlag7(OPTIONS_getCurrent(), 0);
}

// ---- which animation reaches the ball first ----

namespace {

class PlayerReach : public PlayerGeom {
public:
    std::vector<uint8_t> bank;

    void SetUp() override
    {
        bank = testbanks::actorBank();
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        PlayerGeom::SetUp();
        for (int a : actors) {
            ACTOR_setSprintSpeed(a, 7 * 65536);
            ACTOR_setRunSpeed(a, 5 * 65536);
            ACTOR_setAcceleration(a, 32768);
        }
    }
    void TearDown() override
    {
        PlayerGeom::TearDown();
        ACTOR_purgeAnims();
    }
    static void ballRestsAt(int x, int z)
    {
        WorldPos p{x, 0, z};
        BALL_place(&p, 0);
    }
    static PlayerReachRecord record(int anim)
    {
        PlayerReachRecord r;
        std::memset(&r, 0, sizeof r);
        r.anim = anim;
        return r;
    }
    struct Result {
        int index = -2, tick = -1, startTick = -1, anim = -1;
        WorldPos ball{-1, -1, -1}, stand{-1, -1, -1};
    };
    static Result search(int player, int opponent, PlayerReachRecord *records, int count)
    {
        Result r;
        r.index = PLAYER_chooseReachAnim(player, opponent, records, count, &r.tick, &r.ball, &r.startTick, &r.stand,
                                         &r.anim);
        return r;
    }
    int32_t reach(int player, const WorldPos &to, int ticks)
    {
        const WorldPos &at = posOfPlayer(player);
        return ACTOR_getSprintDistance(actors[player], MATH_atan2(to.x - at.x, to.z - at.z), ticks, 1, 0);
    }
};

} // namespace

TEST_F(PlayerReach, FirstTickHeCanStandInTime)
{
    put(5, 0, 0);
    ballRestsAt(0, 600);
    PlayerReachRecord recs[2] = {record(93), record(93)};
    recs[0].inBoxOnly = 1; // only for a goalkeeper: never an outfield player's
    recs[1].outOfBoxOnly = 1;
    Result r = search(5, 5, recs, 2);
    ASSERT_EQ(r.index, 1);
    EXPECT_EQ(r.anim, 93);
    EXPECT_EQ(recs[1].keyFrames, 5);
    EXPECT_EQ(r.tick % 5, 0);
    EXPECT_EQ(r.startTick, r.tick - 5);
    EXPECT_EQ(r.ball.x, 0);
    EXPECT_EQ(r.ball.z, 600);
    // He stands short of the ball on his own side of it, and could not
    // have been there a search step earlier.
    EXPECT_EQ(r.stand.y, 0);
    EXPECT_GT(r.stand.z, 500);
    EXPECT_LT(r.stand.z, 600);
    int32_t dist = MATH_fixlength(r.stand.x, r.stand.z);
    EXPECT_GE(reach(5, r.stand, r.tick - 5), dist);
    EXPECT_LT(reach(5, r.stand, r.tick - 10), dist);
    EXPECT_EQ(recs[0].candidate, 0);
    EXPECT_EQ(recs[1].candidate, 1);

    // An opponent standing on the ball gets there first: out for good.
    put(16, 0, 600);
    PlayerReachRecord near = record(93);
    near.nearMargin = 10;
    EXPECT_EQ(search(5, 16, &near, 1).index, -1);
    EXPECT_EQ(near.rejected, 1);

    // An opponent far away: the record waits until he comes within his reach
    // of the ball point (plus the far margin).
    put(16, 0, 2600);
    PlayerReachRecord far = record(93);
    far.nearMargin = -100000; // (a margin that takes his reach below 0 holds nothing)
    far.farMargin = 100;
    Result late = search(5, 16, &far, 1);
    ASSERT_EQ(late.index, 0);
    EXPECT_GT(late.tick, r.tick);
    EXPECT_GE(reach(16, late.ball, late.tick) + 100, 2000);
    EXPECT_LT(reach(16, late.ball, late.tick - 5) + 100, 2000);
}

TEST_F(PlayerReach, RecordsThatCannotServe)
{
    put(5, 0, 0);
    ballRestsAt(0, 600);
    // An animation without a key frame ends the search.
    PlayerReachRecord recs[2] = {record(93), record(92)};
    EXPECT_EQ(search(5, 5, recs, 2).index, -1);

    // The height test: the resting ball never rises to 50, but always to 0.
    PlayerReachRecord high = record(93);
    high.heightCheck = 1;
    high.maxHeight = 50;
    EXPECT_EQ(search(5, 5, &high, 1).index, 0);
    high.maxHeight = 0;
    EXPECT_EQ(search(5, 5, &high, 1).index, -1);

    // A stand point off the pitch: from outside the touchline he would meet
    // a ball on the line from beyond it.
    int32_t edge = PITCH_geometry.halfWidth;
    put(5, edge + 300, 0);
    ballRestsAt(edge - 1, 0);
    int travel = 0, heading = 0;
    ACTOR_getAnimTravel(93, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &heading);
    ASSERT_GE(travel, 4);
    PlayerReachRecord onPitch = record(93);
    EXPECT_EQ(search(5, 5, &onPitch, 1).index, 0);
    onPitch.onPitch = 1;
    EXPECT_EQ(search(5, 5, &onPitch, 1).index, -1);

    EXPECT_EQ(search(5, 5, nullptr, 1).index, -1);
    EXPECT_EQ(search(AI_NONE, 5, &onPitch, 1).index, -1);
}
