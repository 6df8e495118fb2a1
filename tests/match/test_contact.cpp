// Player-ball contact and player proximity: the pair cache, reach and the
// touch rules, body capsules, the per-tick pass, collisions, stumbles and
// steering round other players.
#include <gtest/gtest.h>

#include "match/actor.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "shell/event.h"
#include "tests/match/banks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<int> g_events;
int g_pelvis[AI_PLAYERS];
int32_t g_distance = 0;
int g_deflections = 0;
Fixed g_loss = 0;
int g_goalAfter = -1;
std::vector<int> g_shots, g_saves;

void recordPost(int id, const void *, int) { g_events.push_back(id); }
int32_t fakeDistance(int) { return g_distance; }
int fakePelvis(int p) { return g_pelvis[p]; }
void fakeDeflect(int, const FixVec3 *, Fixed loss, int)
{
    g_deflections++;
    g_loss = loss;
    BALL_state.path.goalTick = (int16_t)g_goalAfter;
}
void recordShot(int team) { g_shots.push_back(team); }
void recordSave(int team) { g_saves.push_back(team); }

// A trunk standing at the origin: pelvis (bone 1) at 40, bones 2, 3 and the
// head (4) at 60, 80 and 90; every other bone far below the ground.
void trunkBones(int, MotionBoneMatrix out[MOTION_BONES])
{
    std::memset(out, 0, sizeof(MotionBoneMatrix) * MOTION_BONES);
    for (int b = 0; b < MOTION_BONES; b++)
        out[b].pos = {(b * 1000) << 16, -2000 << 16, 0};
    const int ys[5] = {40, 40, 60, 80, 90};
    for (int b = 0; b <= 4; b++)
        out[b].pos = {0, ys[b] << 16, 0};
}

class Contact : public ::testing::Test {
protected:
    std::vector<uint8_t> bank;

    void SetUp() override
    {
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].team = i / AI_TEAM_PLAYERS;
            AI_players[i].index = i % AI_TEAM_PLAYERS;
            AI_players[i].squadRow = AI_players[i].index;
            AI_players[i].isOutfield = AI_players[i].index != 0;
            AI_players[i].actor = -1;
            AI_players[i].controller = -1;
            g_pelvis[i] = 72;
        }
        for (int t = 0; t < 2; t++) {
            AI_teams[t].index = t;
            for (int &s : AI_teams[t].slots)
                s = AI_NONE;
        }
        AI_state.passReceiver = AI_NONE;
        BallHooks bh{};
        bh.post = recordPost;
        BALL_setHooks(&bh);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.lastKicker = AI_NONE;
        BALL_state.radius = 7;
        BALL_state.path.goalTick = -1;
        ContactHooks h{};
        h.post = recordPost;
        h.distanceToBall = fakeDistance;
        h.pelvisHeight = fakePelvis;
        h.boneMatrices = trunkBones;
        h.deflect = fakeDeflect;
        h.addShotOnTarget = recordShot;
        h.addSave = recordSave;
        CONTACT_setHooks(&h);
        CONTACT_resetPairCache();
        g_events.clear();
        g_shots.clear();
        g_saves.clear();
        g_distance = 0;
        g_deflections = 0;
        g_goalAfter = -1;
    }
    void TearDown() override
    {
        CONTACT_setHooks(nullptr);
        BALL_setHooks(nullptr);
        if (!bank.empty()) {
            for (int i = 0; i < AI_PLAYERS; i++)
                ACTOR_destroy(AI_players[i].actor);
            ACTOR_purgeAnims();
        }
    }

    // Actors for the first n players, placed at the points given.
    void actors(std::initializer_list<WorldPos> points)
    {
        bank = testbanks::gameBank();
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        int i = 0;
        for (WorldPos p : points) {
            AI_players[i].actor = ACTOR_create();
            AI_players[i].dbId = 100 + i;
            ACTOR_place(AI_players[i].actor, 1, &p);
            i++;
        }
    }
    // The ball crossing the trunk from -x to +x at a centre height of 75.
    void ballAcrossTrunk()
    {
        BALL_state.stepStartPos = {-50 << 16, 68 << 16, 0};
        BALL_state.fixPos = {50 << 16, 68 << 16, 0};
        BALL_state.pos = {50, 68, 0};
    }
};

TEST(ContactPairs, IndexFormulaCoversTheHalfMatrix)
{
    std::set<int> seen;
    for (int i = 0; i < AI_PLAYERS; i++)
        for (int j = i + 1; j < AI_PLAYERS; j++) {
            int k = CONTACT_pairIndex(i, j);
            EXPECT_GE(k, 0);
            EXPECT_LT(k, CONTACT_PAIRS);
            seen.insert(k);
        }
    EXPECT_EQ(seen.size(), 231u);
    EXPECT_EQ(CONTACT_pairIndex(0, 1), 0);
    EXPECT_EQ(CONTACT_pairIndex(0, 21), 20);
    EXPECT_EQ(CONTACT_pairIndex(1, 2), 21);
    EXPECT_EQ(CONTACT_pairIndex(20, 21), 230);
}

TEST(ContactSeverity, ImpactTable)
{
    struct {
        double dvx, dvz;
        int severity;
    } cases[] = {{12, 0, 2}, {0, -12, 2}, {11.9, 0, 1}, {3, 0, 1}, {0, 2.99, 0}, {2.2, 2.2, 1}, {0, 0, 0}};
    for (auto c : cases)
        EXPECT_EQ(CONTACT_severity((Fixed)(c.dvx * 65536), (Fixed)(c.dvz * 65536)), c.severity) << c.dvx << " " << c.dvz;
}

TEST(ContactSectors, StumbleSectorsAndReactions)
{
    struct {
        int relative, sector;
        uint32_t reaction;
    } cases[] = {{-470, 0, 0x10}, {-469, 1, 0x210}, {-383, 2, 0x240}, {-126, 2, 0x240}, {-125, 3, 0x220},
                 {0, 4, 0x20},    {46, 4, 0x20},    {47, 5, 0x120},   {133, 6, 0x140},   {476, 7, 0x110},
                 {477, 0, 0x10},  {512, 0, 0x10},   {1024, 4, 0x20}};
    for (auto c : cases) {
        uint32_t reaction;
        int kind;
        EXPECT_EQ(CONTACT_stumbleSector(c.relative, &reaction, &kind), c.sector) << c.relative;
        EXPECT_EQ(reaction, c.reaction) << c.relative;
        EXPECT_EQ(kind, (c.sector == 2 || c.sector == 6) ? 2 : 3) << c.relative;
    }
}

TEST_F(Contact, ReachGrowsAsTheBodyGoesDown)
{
    AI_players[3].isOutfield = 1;
    g_pelvis[3] = 72;
    EXPECT_EQ(CONTACT_reach(3), 40);
    g_pelvis[3] = 90;
    EXPECT_EQ(CONTACT_reach(3), 40);
    g_pelvis[3] = 0;
    EXPECT_EQ(CONTACT_reach(3), 144);
    g_pelvis[3] = 36; // sin(acos(0.5)) = 0.866
    EXPECT_NEAR(CONTACT_reach(3), 124, 1);
    AI_players[0].isOutfield = 0;
    g_pelvis[0] = 72;
    EXPECT_EQ(CONTACT_reach(0), 144);
}

TEST_F(Contact, BodyCapsulesReportTheLastPartAndTheEarliestNormal)
{
    ballAcrossTrunk();
    FixVec3 normal;
    int part;
    ASSERT_EQ(CONTACT_findBodyHit(2, &normal, &part), 1);
    EXPECT_EQ(part, 1); // head-neck and trunk both met; the trunk comes later in the table
    EXPECT_LT(normal.x, -60000);
    // above the head, nothing
    BALL_state.stepStartPos.y = BALL_state.fixPos.y = 120 << 16;
    EXPECT_EQ(CONTACT_findBodyHit(2, &normal, &part), 0);
    EXPECT_EQ(part, CONTACT_PARTS);
}

TEST_F(Contact, LastKickerTouchesHisOwnKickOnlySliding)
{
    ballAcrossTrunk();
    BALL_state.lastKicker = 4;
    EXPECT_EQ(CONTACT_touchBall(4), 0);
    EXPECT_EQ(g_deflections, 0);
    AI_players[4].action = CONTACT_ACTION_SLIDE;
    g_pelvis[4] = 10;
    EXPECT_EQ(CONTACT_touchBall(4), 1);
    EXPECT_EQ(g_deflections, 1);
    EXPECT_EQ(g_loss, 16384); // the trunk
    // another player touches the kick; a team-mate of the pass receiver does not
    AI_state.passReceiver = 6;
    EXPECT_EQ(CONTACT_touchBall(5), 0);
    AI_state.passReceiver = 13;
    AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER] = 7;
    EXPECT_EQ(CONTACT_touchBall(5), 1);
    EXPECT_EQ(AI_state.passReceiver, AI_NONE);
    EXPECT_EQ(AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER], AI_NONE);
    // out of reach, or flagged untouchable
    g_distance = 41;
    EXPECT_EQ(CONTACT_touchBall(5), 0);
    g_distance = 0;
    AI_players[5].flags |= PLAYERFLAG_NO_TOUCH;
    EXPECT_EQ(CONTACT_touchBall(5), 0);
}

TEST_F(Contact, ForbiddenWindowAndTheHighBall)
{
    ballAcrossTrunk();
    AI_teams[0].slots[0] = 3;
    AI_clock.frameCount = 100;
    CONTACT_blockBallTouches(30);
    CONTACT_blockBallTouches(5); // never shortens the window
    EXPECT_EQ(CONTACT_getNoTouchUntil(), 130u);
    AI_clock.frameCount = 129;
    CONTACT_checkBallTouches();
    EXPECT_EQ(g_deflections, 0);
    AI_clock.frameCount = 130;
    CONTACT_checkBallTouches();
    EXPECT_EQ(g_deflections, 1);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back(), EVENT_BALL_DEFLECTED);
    BALL_state.pos.y = 145;
    CONTACT_checkBallTouches();
    EXPECT_EQ(g_deflections, 1);
}

TEST_F(Contact, KeeperSaveCountsOnlyWhenTheGoalIsStopped)
{
    ballAcrossTrunk();
    AI_teams[1].slots[0] = 11; // the keeper of team 1
    AI_players[11].keeperKickStamp = -1;
    BALL_state.lastKicker = 9; // team 0 shoots
    BALL_state.path.goalTick = 40;
    BALL_state.flightTick = 10;
    g_goalAfter = 35; // still going in
    CONTACT_checkBallTouches();
    EXPECT_EQ(g_deflections, 1);
    EXPECT_TRUE(g_shots.empty());
    EXPECT_TRUE(g_saves.empty());
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back(), EVENT_KEEPER_TOUCHED_BALL);

    g_events.clear();
    BALL_state.holder = BALL_state.prevHolder = AI_NONE; // the touch made the keeper the previous holder
    BALL_state.path.goalTick = 40;
    g_goalAfter = -1; // saved
    CONTACT_checkBallTouches();
    EXPECT_EQ(g_shots, std::vector<int>{0});
    EXPECT_EQ(g_saves, std::vector<int>{1});
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back(), EVENT_KEEPER_BALL);

    // a keeper who already dealt with this flight is passed over
    AI_players[11].keeperKickStamp = (int32_t)BALL_state.kickCount;
    CONTACT_checkBallTouches();
    EXPECT_EQ(g_deflections, 2);
}

TEST_F(Contact, OutfieldBlockUnderAGoalThreat)
{
    ballAcrossTrunk();
    AI_teams[1].slots[3] = 14;
    BALL_state.lastKicker = 9;
    BALL_state.path.goalTick = 40;
    CONTACT_checkBallTouches();
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back(), EVENT_BALL_BLOCKED);
}

TEST_F(Contact, PairCacheRefreshRule)
{
    actors({{0, 0, 0}, {480, 0, 480}});
    AI_clock.frameCount = 1;
    EXPECT_EQ(CONTACT_getPlayerDistance(0, 1), 720);
    EXPECT_EQ(CONTACT_getPlayerAngle(0, 1), 128);
    EXPECT_EQ(CONTACT_getPlayerAngle(1, 0), 128 - 512);
    EXPECT_EQ(CONTACT_getPlayerDistance(1, 1), 0);
    WorldPos far{960, 0, 960};
    ACTOR_place(AI_players[1].actor, 0, &far);
    AI_clock.frameCount = 11; // ten frames old: still the cached value
    EXPECT_EQ(CONTACT_getPlayerDistance(0, 1), 720);
    AI_clock.frameCount = 12;
    EXPECT_EQ(CONTACT_getPlayerDistance(0, 1), 1440);
    WorldPos near{100, 0, 960};
    ACTOR_place(AI_players[1].actor, 0, &near); // within 240 in x: always fresh
    EXPECT_EQ(CONTACT_getPlayerDistance(0, 1), 1010);
}

TEST_F(Contact, TwoPlayersOnOneSpotStepApart)
{
    actors({{200, 0, 300}, {200, 0, 300}});
    AIActor *a = ACTOR_get(AI_players[0].actor);
    a->animFlags = ACTORANIM_LOCO;
    a->targetDistance = 10 << 16;
    a->ownTarget = {200, 0, 600};
    WorldPos target;
    ASSERT_EQ(CONTACT_avoidPlayers(0, &target), 1);
    const WorldPos *t = ACTOR_getTarget(AI_players[0].actor);
    EXPECT_EQ(target.x, t->x + 1);
    EXPECT_EQ(target.z, t->z);
    // a player in the wall is not avoided
    AI_players[1].action = CONTACT_ACTION_WALL;
    EXPECT_EQ(CONTACT_avoidPlayers(0, &target), 0);
}

TEST(ContactSteer, WedgeTestsAndTieBreaks)
{
    WorldPos from{0, 0, 0}, obstacle{0, 0, 100}, out;
    // the goal straight behind the obstacle: steer round it
    WorldPos goal{0, 0, 300};
    EXPECT_EQ(CONTACT_steerAround(&from, 0, 1 << 16, 0, &obstacle, 48, 0, 0, &goal, &out), 1);
    EXPECT_GT(std::abs(out.x), 40);
    EXPECT_EQ(out.y, 0);
    // a goal well to the side: the way is free
    WorldPos side{300, 0, 100};
    EXPECT_EQ(CONTACT_steerAround(&from, 0, 1 << 16, 0, &obstacle, 48, 0, 0, &side, &out), 0);
    EXPECT_EQ(out.x, 300);
    EXPECT_EQ(out.z, 100);
    // a goal before the obstacle: free
    WorldPos short_{0, 0, 20};
    EXPECT_EQ(CONTACT_steerAround(&from, 0, 1 << 16, 0, &obstacle, 48, 0, 0, &short_, &out), 0);
    // inside the circle: pushed out along the heading from the obstacle
    WorldPos in{0, 0, 80};
    EXPECT_EQ(CONTACT_steerAround(&in, 0, 1 << 16, 0, &obstacle, 48, 0, 0, &goal, &out), 1);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, 100 - 49);
    // a goal slightly to the right of the obstacle: the tangent on that side
    WorldPos right{40, 0, 300};
    EXPECT_EQ(CONTACT_steerAround(&from, 0, 1 << 16, 0, &obstacle, 48, 0, 0, &right, &out), 1);
    EXPECT_GT(out.x, 0);
    WorldPos left{-40, 0, 300};
    EXPECT_EQ(CONTACT_steerAround(&from, 0, 1 << 16, 0, &obstacle, 48, 0, 0, &left, &out), 1);
    EXPECT_LT(out.x, 0);
    // the goal inside the circle: the point pushed out toward the goal side
    WorldPos inside{0, 0, 120};
    EXPECT_EQ(CONTACT_steerAround(&from, 0, 1 << 16, 0, &obstacle, 48, 0, 0, &inside, &out), 1);
    EXPECT_GT(MATH_fixlength(out.x - obstacle.x, out.z - obstacle.z), 48);
}

TEST(ContactSteer, Helpers)
{
    WorldPos c{0, 0, 0}, p;
    CONTACT_pushOutward(&c, 48, 256, &p);
    EXPECT_EQ(p.x, 49);
    EXPECT_EQ(p.z, 0);
    WorldPos goal{10, 0, 0}, t1{0, 0, 5}, t2{0, 0, -5};
    EXPECT_EQ(CONTACT_nearerByDistance(&goal, &t1, &t2), &t2); // a tie goes to t2
    WorldPos from{0, 0, 0};
    WorldPos a{5, 0, 5}, b{5, 0, 5};
    CONTACT_pickTangent(&from, 0, &a, &b);
    EXPECT_EQ(a.x, 2);
    EXPECT_EQ(a.z, 0);
    EXPECT_EQ(b.x, 2);
    WorldPos obstacle{0, 0, 50}, beyond{0, 0, 100}, before{0, 0, 20};
    EXPECT_EQ(CONTACT_lineClear(&from, &obstacle, &beyond), 0);
    EXPECT_EQ(CONTACT_lineClear(&from, &obstacle, &before), 1);
    EXPECT_EQ(CONTACT_lineClear(&from, &obstacle, &from), 1);
}


TEST_F(Contact, CollisionSeverityFromTheImpact)
{
    actors({{0, 0, 0}, {10, 0, 0}});
    auto run = [&](double speed, int requestA, int requestB, int *sa, int *sb) {
        for (int i = 0; i < 2; i++) {
            AIActor *a = ACTOR_get(AI_players[i].actor);
            a->velocity.dx = (Fixed)((i ? -speed : speed) * 65536);
            a->velocity.dz = 0;
            AI_players[i].action = 0;
        }
        return CONTACT_collidePlayers(0, 1, requestA, requestB, sa, sb, 0, 0);
    };
    int sa = -1, sb = -1;
    g_events.clear();
    int started = run(8.0, 4, 4, &sa, &sb);
    EXPECT_EQ(started, sa || sb);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(sa, 2);
    EXPECT_EQ(sb, 2);
    EXPECT_EQ(run(2.5, 4, 4, &sa, &sb), 1);
    EXPECT_EQ(sa, 1);
    EXPECT_EQ(sb, 1);
    EXPECT_EQ(run(2.5, 1, 0, &sa, &sb), 1); // a fixed severity; b takes no part
    EXPECT_EQ(sa, 1);
    EXPECT_EQ(sb, 0);
    if (started) {
        EXPECT_EQ(AI_players[0].action, CONTACT_ACTION_STUMBLE);
        EXPECT_NE(std::find(g_events.begin(), g_events.end(), (int)EVENT_STUMBLE_A), g_events.end());
        EXPECT_NE(std::find(g_events.begin(), g_events.end(), (int)EVENT_STUMBLE_C), g_events.end());
    }
    // a player on the ground takes no part; nobody taking part: nothing
    g_pelvis[0] = g_pelvis[1] = 16;
    EXPECT_EQ(run(8.0, 4, 4, &sa, &sb), 0);
    EXPECT_EQ(sa, 0);
    EXPECT_EQ(sb, 0);
    // too far apart and not closing
    g_pelvis[0] = g_pelvis[1] = 72;
    WorldPos far{100, 0, 0};
    ACTOR_place(AI_players[1].actor, 0, &far);
    EXPECT_EQ(run(-1.0, 4, 4, &sa, &sb), 0);
}


// Masses come from the players' balance grades: in a head-on run where two
// equal players both go down hard, the steadier one only stumbles.
TEST_F(Contact, TheSteadierPlayerTakesLessOfTheImpact)
{
    actors({{0, 0, 0}, {10, 0, 0}});
    auto run = [&](int gradeA, int gradeB, int *sa, int *sb) {
        for (int i = 0; i < 2; i++) {
            AIActor *a = ACTOR_get(AI_players[i].actor);
            a->velocity.dx = (i ? -7 : 7) * 65536;
            a->velocity.dz = 0;
            AI_players[i].action = 0;
            AI_players[i].attribs[7] = (uint8_t)(i ? gradeB : gradeA);
        }
        return CONTACT_collidePlayers(0, 1, 4, 4, sa, sb, 0, 0);
    };
    const struct {
        int gradeA, gradeB, severityA, severityB;
    } cases[] = {{3, 3, 2, 2}, {6, 0, 1, 2}, {0, 6, 2, 1}};
    for (const auto &c : cases) {
        int sa = -1, sb = -1;
        EXPECT_EQ(run(c.gradeA, c.gradeB, &sa, &sb), 1);
        EXPECT_EQ(sa, c.severityA) << c.gradeA << " v " << c.gradeB;
        EXPECT_EQ(sb, c.severityB) << c.gradeA << " v " << c.gradeB;
    }
}


TEST_F(Contact, PushHeadingKeptNearTheTravelOfALowFastPlayer)
{
    actors({{0, 0, 0}});
    AIActor *a = ACTOR_get(AI_players[0].actor);
    a->velocity.dx = 16 << 16; // heading 256
    a->velocity.dz = 0;
    g_pelvis[0] = 50;
    EXPECT_EQ(CONTACT_limitPush(0, 1, 0), 256 - 171);
    EXPECT_EQ(CONTACT_limitPush(0, 1, 512), 256 + 171);
    EXPECT_EQ(CONTACT_limitPush(0, 1, 300), 300);
    EXPECT_EQ(CONTACT_limitPush(0, 2, 0), 0);   // other kinds pass
    g_pelvis[0] = 72;                            // upright: no limit
    EXPECT_EQ(CONTACT_limitPush(0, 1, 0), 0);
    g_pelvis[0] = 50;
    a->velocity.dx = 14 << 16;                   // slower than 15 on both axes
    EXPECT_EQ(CONTACT_limitPush(0, 1, 0), 0);
    EXPECT_EQ(CONTACT_pelvisAbove48(0), 2);
    g_pelvis[0] = 30;
    EXPECT_EQ(CONTACT_pelvisAbove48(0), 0);
}

} // namespace

// A player running into the opponents: the first of them in team order that
// he collides with is knocked over, the tackle hit is posted with him, and
// with kind 0 he takes his share of the impact too.
TEST_F(Contact, PlayerCollidesWithTheFirstOpponentInTeamOrder)
{
    actors({{0, 0, 0}});
    const WorldPos spots[3] = {{500, 0, 0}, {10, 0, 0}, {12, 0, 0}};
    for (int k = 0; k < 3; k++) {
        int o = 11 + k;
        AI_players[o].actor = ACTOR_create();
        AI_players[o].dbId = 200 + k;
        ACTOR_place(AI_players[o].actor, 1, &spots[k]);
        AI_teams[1].slots[k] = o;
    }
    std::vector<int32_t> hits;
    EVENT_reset();
    static std::vector<int32_t> *s_hits;
    s_hits = &hits;
    EVENT_subscribe(EVENT_TACKLE_HIT, 4, [](int, const void *payload) {
        int32_t w;
        std::memcpy(&w, payload, sizeof w);
        s_hits->push_back(w);
    });
    auto charge = [](double speed) {
        ACTOR_get(AI_players[0].actor)->velocity.dx = (Fixed)(speed * 65536);
        for (int o : {11, 12, 13}) {
            ACTOR_get(AI_players[o].actor)->velocity.dx = (Fixed)(-speed * 65536);
            AI_players[o].action = 0;
        }
        AI_players[0].action = 0;
    };

    charge(8.0);
    EXPECT_EQ(PLAYER_collideOpponents(0, 1), 1);
    EXPECT_EQ(AI_players[12].action, CONTACT_ACTION_STUMBLE);
    EXPECT_EQ(AI_players[13].action, 0); // only the first
    EXPECT_EQ(AI_players[11].action, 0); // too far
    EXPECT_EQ(AI_players[0].action, 0);  // kind 1: he stays up
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], 0);

    charge(8.0);
    EXPECT_EQ(PLAYER_collideOpponents(0, 0), 1);
    EXPECT_EQ(AI_players[0].action, CONTACT_ACTION_STUMBLE);

    // Nobody near: nothing happens, nothing is posted.
    hits.clear();
    const WorldPos away{-900, 0, 0};
    ACTOR_place(AI_players[0].actor, 1, &away);
    charge(-1.0);
    EXPECT_EQ(PLAYER_collideOpponents(0, 0), 0);
    EXPECT_TRUE(hits.empty());
    EVENT_reset();
}
