// The kicking action: the run-up in open play to the launch at the end of
// the ball window, the foot test at contact, the ways the ball can be lost
// before the kick, the restart kick from its stand point, and the decisions
// after a restart kick (taken, or straight out of play and for whom).
#include "match/player/actkick.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/player/kick.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "cmn/config.h"
#include "shell/event.h"
#include "shell/options.h"
#include "tests/match/kickworld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int TAKER = 9; // team 0
constexpr int MATE = 7;
constexpr int OPPONENT = 15;
constexpr int CONTACT = 6; // frames from the kick animation's start to its contact
constexpr int TRAVEL = 40; // root travel to the ball point at contact, straight ahead

alignas(8) unsigned char configBlock[1 << 16];

struct Post {
    int id;
    std::vector<int32_t> words;
};
std::vector<Post> posts;
WorldPos positions[AI_PLAYERS];
WorldPos root;
WorldPos lastRunTarget;
uint32_t frameNow = 100;
int animNow = 0;
bool oneShot = false;
bool movingAway = false, claimant = false;
bool skillButtons = false;
int dribbleRuns = 0;
struct Drift {
    Fixed dx, dz;
    int ticks;
};
std::vector<Drift> drifts;
std::vector<int> scheduled;

void fakePost(int id, const void *payload, int bytes)
{
    Post p{id, {}};
    const int32_t *w = static_cast<const int32_t *>(payload);
    for (int i = 0; payload && i < bytes / 4; i++)
        p.words.push_back(w[i]);
    posts.push_back(p);
}
void noFace(int, int) {}
void fakeRunTo(int, const WorldPos *p) { lastRunTarget = *p; }
void fakePosition(int player, WorldPos *out) { *out = positions[player]; }
Fixed offsetX = 0, offsetZ = 0;
void fakeOffset(int, Fixed *dx, Fixed *dz)
{
    *dx = offsetX;
    *dz = offsetZ;
}
int fakeMovingAway(int) { return movingAway; }
int fakeClaimant(int) { return claimant; }
int fakeHoldTicks(int) { return 17; }
void noSnapshot(int, const WorldPos *) {}
void noContest(int) {}
int fakeOneShot(int) { return oneShot; }
void fakeLoco(int) { oneShot = false; }
void fakeDrift(int, Fixed dx, Fixed dz, int ticks) { drifts.push_back({dx, dz, ticks}); }
int fakeButton(int, int b) { return skillButtons && (b == 12 || b == 13); }
void fakeDribble(int, int variant) { dribbleRuns += variant == 1; }
void noHolding(int, int) {}
int fakeAnim(int) { return animNow; }
int fakeSchedule(int n)
{
    scheduled.push_back(n);
    return 1;
}
uint32_t fakeFrame() { return frameNow; }
void fakeRoot(int, WorldPos *out) { *out = root; }

int kFacing(int) { return 0; }
Fixed kSpeed(int) { return 0; }
int kMeasure(int anim, KickAnimInfo *out)
{
    *out = KickAnimInfo{anim == KICK_NO_ANIM ? -1 : CONTACT, TRAVEL, 0, 9, 0};
    return anim != KICK_NO_ANIM;
}
void kPlay(int, int anim, int)
{
    animNow = anim;
    oneShot = true;
}
void kBlock(int, int) {}

class ActKick : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(256, configBlock, sizeof configBlock), 1);
        kickworld::setUp();
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].actor = -1;
            AI_players[i].keeperKickStamp = 0; // as the match start leaves it
            positions[i] = {0, 0, 0};
        }
        AI_teams[0].playerCount = AI_teams[1].playerCount = 11;
        KickHooks kh{};
        kh.post = fakePost;
        kh.facing = kFacing;
        kh.speed = kSpeed;
        kh.position = fakePosition;
        kh.animRoot = fakeRoot;
        kh.measureAnim = kMeasure;
        kh.playAnim = kPlay;
        kh.blockBallTouches = kBlock;
        KICK_setHooks(&kh);
        KickActionHooks ah{fakePost,    noFace,         fakeRunTo,  fakePosition, fakeOffset,   fakeMovingAway,
                           fakeClaimant, fakeHoldTicks, noSnapshot, noContest,    fakeOneShot,  fakeLoco,
                           fakeDrift,   fakeButton,     fakeDribble, noHolding,   fakeAnim,     fakeSchedule,
                           fakeFrame,   fakeRoot};
        PLAYER_setKickActionHooks(&ah);
        PLAYER_resetActions();
        posts.clear();
        drifts.clear();
        scheduled.clear();
        root = {0, 0, 0};
        lastRunTarget = {-1, -1, -1};
        frameNow = 100;
        animNow = 0;
        oneShot = false;
        movingAway = claimant = skillButtons = false;
        dribbleRuns = 0;
        offsetX = offsetZ = 0;
    }
    void TearDown() override
    {
        PLAYER_setKickActionHooks(nullptr);
        KICK_setHooks(nullptr);
        kickworld::tearDown();
        CONFIG_shutdown();
    }
    static const Post *find(int id)
    {
        for (const Post &p : posts)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    // The taker at `at` with a ground pass prepared toward +z, in the kicking
    // action's first sub-step.
    static void preparePass(const WorldPos &at, int prevAction = ACTION_BALL_CARRIER)
    {
        positions[TAKER] = at;
        KickVector v{600, 0, 600, 0};
        WorldPos t{at.x, 0, at.z + 600};
        ASSERT_EQ(KICK_prepare(TAKER, &v, KICK_LAUNCH_GROUND, 1, &t, 40, 0, 0, 1, KICK_FAMILY_GROUND_PASS), 1);
        AIPlayer &p = AI_players[TAKER];
        p.prevAction = prevAction;
        p.action = ACTION_KICK;
        p.subStep = ACTKICK_ENTRY;
    }
    // The taker has kicked a restart; the ball is in flight at (x, z).
    static void afterRestart(int playState, int prevAction, int x, int z)
    {
        AI_state.playState = playState;
        AIPlayer &p = AI_players[TAKER];
        p.action = ACTION_KICK;
        p.prevAction = prevAction;
        p.subStep = ACTKICK_AFTER;
        p.scratch[0] = 0;
        WorldPos b{x, 20, z};
        BALL_place(&b, 0);
        BALL_state.flightTick = 3;
        posts.clear();
    }
};

TEST_F(ActKick, AnOpenPlayPassRollsTheBallToTheSpotAndLaunchesAtTheWindowEnd)
{
    WorldPos b{0, 0, 10};
    BALL_place(&b, 0);
    BALL_givePossession(TAKER, 1);
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = MATE;
    preparePass({0, 0, -20});
    AIPlayer &p = AI_players[TAKER];

    // Run-up: the ball rolled to the touch spot (40 ahead), the animation
    // started, a step boundary asked for at the contact.
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_CONTACT);
    EXPECT_EQ(BALL_state.lastKicker, TAKER);
    EXPECT_EQ(BALL_state.landingPoint.z, -20 + TRAVEL);
    EXPECT_EQ(BALL_state.arrivalTick, CONTACT);
    EXPECT_EQ(BALL_state.holder, TAKER);
    EXPECT_EQ(animNow, p.kickState.anim);
    EXPECT_EQ(p.kickState.timerA, (int32_t)frameNow + CONTACT);
    EXPECT_EQ(scheduled, std::vector<int>{CONTACT});
    EXPECT_TRUE(drifts.empty()); // the spot lies inside the lines

    // Before the contact nothing happens.
    frameNow += CONTACT - 1;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_CONTACT);
    // At the contact the foot meets the ball: the ball follows his animation
    // until the window closes.
    frameNow++;
    WorldPos spot{0, 0, -20 + TRAVEL};
    BALL_place(&spot, 0);
    root = {0, -8, -20 + TRAVEL - 10};
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_CONTACT);
    EXPECT_EQ(BALL_state.carrier, TAKER);
    EXPECT_EQ(find(EVENT_KICK_MADE), nullptr);

    // The window end: the animation's callback for the player whose frame
    // runs launches the ball, which his animation no longer carries.
    frameNow += 2;
    BALL_state.flags |= BALLFLAG_CARRIED;
    AI_state.animBallPlayer = TAKER;
    EXPECT_EQ(KICK_onContactFrame(), 1);
    EXPECT_EQ(BALL_state.flags & BALLFLAG_CARRIED, 0u);
    EXPECT_EQ(BALL_state.landingPoint.z, -20 + 600);
    const Post *made = find(EVENT_KICK_MADE);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->words[0], TAKER);
    const Post *played = find(EVENT_BALL_PLAYED);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->words[6], TAKER);
    EXPECT_EQ(AI_state.passReceiver, MATE);

    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_AFTER);
    EXPECT_EQ(BALL_state.carrier, AI_NONE);
    // In play he lets the ball go and follows through.
    frameNow++;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_FOLLOW_THROUGH);
    EXPECT_EQ(BALL_state.holder, AI_NONE);
    EXPECT_EQ(find(EVENT_RESTART_TAKEN), nullptr);
}

TEST_F(ActKick, TheFootMissingTheBallAbandonsTheKick)
{
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = MATE;
    WorldPos b{0, 0, 10};
    BALL_place(&b, 0);
    BALL_givePossession(TAKER, 1);
    preparePass({0, 0, -20});
    AIPlayer &p = AI_players[TAKER];
    PLAYER_actKick(TAKER);
    ASSERT_EQ(p.subStep, ACTKICK_CONTACT);
    const uint32_t kicks = BALL_getKickCount();
    frameNow += CONTACT;
    root = {0, 30, 20}; // the ball 30 below the animated root
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_AFTER_WAIT);
    EXPECT_EQ(p.kickState.flags & (KICKFLAG_STARTED | KICKFLAG_PREPARED), 0u);
    EXPECT_FALSE(oneShot); // back to his locomotion
    EXPECT_EQ(p.keeperKickStamp, (int32_t)kicks); // no touch in this flight
    // The contact callback finds nothing to launch.
    AI_state.animBallPlayer = TAKER;
    EXPECT_EQ(KICK_onContactFrame(), 0);
    EXPECT_EQ(BALL_getKickCount(), kicks);
    EXPECT_EQ(find(EVENT_KICK_MADE), nullptr);
}

TEST_F(ActKick, LosingTheBallBeforeTheKick)
{
    WorldPos b{0, 0, 300};
    BALL_place(&b, 0);
    AIPlayer &p = AI_players[TAKER];

    // The ball far off: he runs to it and waits.
    preparePass({0, 0, 0});
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_RUN_UP);
    EXPECT_EQ(lastRunTarget.z, 300);
    // Running away from him beyond 128: the action ends.
    movingAway = true;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.action, ACTION_TAKE_POSITION);
    movingAway = false;

    // An opponent about to take it: he holds for his hold ticks.
    preparePass({0, 0, 0});
    claimant = true;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.action, ACTION_HOLD);
    EXPECT_EQ(p.actionParam1, 17);
    claimant = false;

    // Another player holds it: the kick is forgotten, he waits.
    preparePass({0, 0, 0});
    BALL_givePossession(OPPONENT, 1);
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.action, ACTION_KICK);
    EXPECT_EQ(p.subStep, ACTKICK_AFTER_WAIT);
    EXPECT_EQ(p.kickState.flags & KICKFLAG_PREPARED, 0u);
}

TEST_F(ActKick, HoldingBothSkillButtonsBeforeContactStartsADribbleRun)
{
    WorldPos b{0, 0, 10};
    BALL_place(&b, 0);
    BALL_givePossession(TAKER, 1);
    AI_players[TAKER].controller = 2;
    preparePass({0, 0, -20});
    PLAYER_actKick(TAKER);
    skillButtons = true;
    frameNow += CONTACT - 2; // two frames before: too early
    PLAYER_actKick(TAKER);
    EXPECT_EQ(dribbleRuns, 0);
    frameNow++;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(dribbleRuns, 1);
    EXPECT_EQ(AI_players[TAKER].kickState.flags & KICKFLAG_STARTED, 0u);
}

TEST_F(ActKick, AGoalkeeperKicksFromHisHandsWithoutARunUp)
{
    constexpr int KEEPER = 0;
    WorldPos b{0, 0, -2300};
    BALL_place(&b, 0);
    BALL_givePossession(KEEPER, 1); // held in his hands
    AIPlayer &k = AI_players[KEEPER];
    k.controller = 1;
    positions[KEEPER] = {0, 0, -2320};
    KickVector v{1500, 0, 1500, 0};
    WorldPos t{0, 0, -800};
    ASSERT_EQ(KICK_prepare(KEEPER, &v, KICK_LAUNCH_LOB, 1, &t, 50, 0, 0, 1, KICK_FAMILY_KEEPER_KICK), 1);
    k.prevAction = ACTION_KEEPER_HOLD;
    k.action = ACTION_KICK;
    k.subStep = ACTKICK_ENTRY;
    // The kick starts at once; he drifts to his run target meanwhile.
    offsetX = 5 * 65536;
    offsetZ = 12 * 65536;
    PLAYER_actKick(KEEPER);
    EXPECT_EQ(k.subStep, ACTKICK_CONTACT);
    EXPECT_EQ(animNow, k.kickState.anim);
    ASSERT_EQ(drifts.size(), 1u);
    EXPECT_EQ(drifts[0].dx, offsetX);
    EXPECT_EQ(drifts[0].dz, offsetZ);
    EXPECT_EQ(drifts[0].ticks, CONTACT);
    EXPECT_EQ(scheduled, std::vector<int>{CONTACT});
    // The skill buttons do nothing with the ball in his hands.
    skillButtons = true;
    frameNow += CONTACT;
    root = {0, -8, -2310};
    PLAYER_actKick(KEEPER);
    EXPECT_EQ(dribbleRuns, 0);
    EXPECT_EQ(k.subStep, ACTKICK_CONTACT);
    AI_state.animBallPlayer = KEEPER;
    ASSERT_EQ(KICK_onContactFrame(), 1);
    ASSERT_NE(find(EVENT_KICK_MADE), nullptr);
    // Nor once the ball has gone.
    PLAYER_actKick(KEEPER);
    EXPECT_EQ(dribbleRuns, 0);
    EXPECT_EQ(k.subStep, ACTKICK_AFTER);
    // His distribution counts as a restart taken.
    PLAYER_actKick(KEEPER);
    EXPECT_NE(find(EVENT_RESTART_TAKEN), nullptr);
    EXPECT_EQ(BALL_state.holder, AI_NONE);
    EXPECT_EQ(k.subStep, ACTKICK_FOLLOW_THROUGH);
}

TEST_F(ActKick, ARestartKickStartsFromTheStandPointBehindTheBall)
{
    AI_state.playState = PLAYSTATE_CORNER_KICK;
    WorldPos b{500, 0, 1500};
    BALL_place(&b, 0);
    BALL_givePossession(TAKER, 1);
    AIPlayer &p = AI_players[TAKER];
    preparePass({500, 0, 1300}, ACTION_CORNER_TAKER);
    // The stand point is the touch spot's distance behind the ball.
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_RESTART);
    EXPECT_EQ(lastRunTarget.x, 500);
    EXPECT_EQ(lastRunTarget.z, 1500 - TRAVEL);
    positions[TAKER] = {500, 0, 1500 - TRAVEL - 10};
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.subStep, ACTKICK_CONTACT);
    EXPECT_EQ(animNow, p.kickState.anim);
    EXPECT_EQ(BALL_state.carrier, TAKER); // contact before the last event frame
}

TEST_F(ActKick, ARestartKickStraightOutOfPlayIsGivenToTheRightTeam)
{
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int playState, prevAction, x, z;
        int event, kind, team;
    } cases[] = {
        // A throw that never enters the pitch is retaken by the thrower's team.
        {PLAYSTATE_THROW_IN, ACTION_THROWIN_TAKER, g.halfWidth + 30, 500, EVENT_OUT_THROW_IN, PLAYSTATE_THROW_IN, 0},
        // A corner over the goal line: a goal kick to the defending team.
        {PLAYSTATE_CORNER_KICK, ACTION_CORNER_TAKER, 300, g.halfLength + 40, EVENT_OUT_GOAL_KICK,
         PLAYSTATE_GOAL_KICK, 1},
        // A corner over the touchline: a throw-in to the other team.
        {PLAYSTATE_CORNER_KICK, ACTION_CORNER_TAKER, -(g.halfWidth + 60), g.halfLength - 100, EVENT_OUT_THROW_IN,
         PLAYSTATE_THROW_IN, 1},
    };
    for (const Case &c : cases) {
        afterRestart(c.playState, c.prevAction, c.x, c.z);
        const WorldPos out = BALL_state.outPoint;
        BALL_state.flightTick = 0; // not before a step of the flight
        PLAYER_actKick(TAKER);
        EXPECT_TRUE(posts.empty());
        BALL_state.flightTick = 1;
        PLAYER_actKick(TAKER);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].id, c.event);
        EXPECT_EQ(posts[0].words, (std::vector<int32_t>{0, 0, c.kind, 0, c.team, 0, 0}));
        // Posted once; he waits for the rules, even when the ball comes back.
        PLAYER_actKick(TAKER);
        WorldPos back{0, 0, 0};
        BALL_place(&back, 0);
        BALL_state.flightTick = 5;
        PLAYER_actKick(TAKER);
        EXPECT_EQ(posts.size(), 1u);
        EXPECT_EQ(AI_players[TAKER].subStep, ACTKICK_AFTER_WAIT);
        if (c.prevAction == ACTION_CORNER_TAKER && c.event == EVENT_OUT_THROW_IN) {
            EXPECT_EQ(BALL_state.outPoint.x, -(g.halfWidth + BALL_RADIUS));
            EXPECT_EQ(BALL_state.outPoint.z, c.z);
        } else {
            EXPECT_EQ(BALL_state.outPoint.x, out.x);
            EXPECT_EQ(BALL_state.outPoint.z, out.z);
        }
    }
}

TEST_F(ActKick, ARestartThatStaysInOrAFreeKickIsTaken)
{
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int playState, x, event;
    } cases[] = {
        {PLAYSTATE_CORNER_KICK, 0, EVENT_RESTART_TAKEN},
        {PLAYSTATE_FREE_KICK, g.halfWidth + 100, EVENT_RESTART_TAKEN}, // free kicks always count as taken
        {PLAYSTATE_SHOOTOUT_KICK, 0, EVENT_SHOOTOUT_KICK_TAKEN},
    };
    for (const Case &c : cases) {
        afterRestart(c.playState, ACTION_FREEKICK_TAKER, c.x, 0);
        BALL_givePossession(TAKER, 1);
        posts.clear();
        // Nothing while his animation still carries the ball.
        BALL_state.flags |= BALLFLAG_CARRIED;
        PLAYER_actKick(TAKER);
        EXPECT_TRUE(posts.empty());
        BALL_state.flags &= ~BALLFLAG_CARRIED;
        PLAYER_actKick(TAKER);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].id, c.event);
        EXPECT_TRUE(posts[0].words.empty());
        EXPECT_EQ(BALL_state.holder, AI_NONE);
        EXPECT_EQ(AI_players[TAKER].subStep, ACTKICK_FOLLOW_THROUGH);
    }
}

TEST_F(ActKick, AfterTheFollowThrough)
{
    AIPlayer &p = AI_players[TAKER];
    // Still in the kick's animation: he stays.
    p.action = ACTION_KICK;
    p.prevAction = ACTION_KICKOFF_TAKER;
    p.subStep = ACTKICK_FOLLOW_THROUGH;
    oneShot = true;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.action, ACTION_KICK);
    // Back in locomotion: the kick-off taker holds.
    oneShot = false;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.action, ACTION_HOLD);
    // After the push ahead (animation 95) he goes after the ball.
    p.action = ACTION_KICK;
    p.subStep = ACTKICK_FOLLOW_THROUGH;
    p.kickState.anim = 95;
    PLAYER_actKick(TAKER);
    EXPECT_EQ(p.action, ACTION_SEEK_BALL);
}

} // namespace
