// Switching the human's player and the skill move; where a player stands
// to meet the ball with an animation's first event.
#include <gtest/gtest.h>

#include <cmath>

#include "match/actor.h"
#include "match/ballflight.h"
#include "match/player/switch.h"
#include "tests/match/player/humanworld.h"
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

// ---- the switch search and the automatic switch ----

namespace {

using humanworld::HUMAN;
using humanworld::SLOT;

class Switch : public humanworld::World {
protected:
    void SetUp() override
    {
        humanworld::World::SetUp();
        for (int i = 0; i < AI_PLAYERS; i++)
            AI_players[i].kickState.receiver = AI_NONE;
    }
    // A player `distance` from the point on the heading.
    void around(int player, const WorldPos &from, int32_t distance, int heading)
    {
        const double a = heading * 2 * M_PI / 1024;
        put(player, from.x + (int)std::lround(distance * std::sin(a)), from.z + (int)std::lround(distance * std::cos(a)));
    }
};

} // namespace

// For each row: the goalkeeper straight along the aim at the row's ideal
// distance and an outfield team-mate 40 off the aim at the same distance.
// Only row 0 takes the goalkeeper; the others take the outfield player.
TEST_F(Switch, TheSearchRowsAndTheGoalkeeper)
{
    const int32_t ideal[6] = {512, 3200, 3200, 512, 2080, 400};
    const WorldPos origin{0, 0, -2000};
    constexpr int SEARCHER = 5, MATE = 6;
    for (int row = 0; row < 6; row++) {
        put(SEARCHER, origin.x, origin.z);
        around(0, origin, ideal[row], 0);
        around(MATE, origin, ideal[row], 40);
        EXPECT_EQ(PLAYER_findSwitchCandidate(&origin, SEARCHER, 0, 0, row, 0), row == 0 ? 0 : MATE) << "row " << row;
        // The goalkeeper alone: a candidate of row 0 only.
        put(MATE, 3000, -2600);
        EXPECT_EQ(PLAYER_findSwitchCandidate(&origin, SEARCHER, 0, 0, row, 0), row == 0 ? 0 : AI_NONE) << "row " << row;
    }
    // Rows the table does not have find nobody; row 7 is row 1 with the
    // ideal distance four times the value.
    put(0, -1500, -2600);
    around(MATE, origin, 1000, 0);
    around(7, origin, 2000, 0);
    for (int row : {-1, 6, 8})
        EXPECT_EQ(PLAYER_findSwitchCandidate(&origin, SEARCHER, 0, 0, row, 250), AI_NONE) << row;
    EXPECT_EQ(PLAYER_findSwitchCandidate(&origin, SEARCHER, 0, 0, 7, 250), MATE);
    EXPECT_EQ(PLAYER_findSwitchCandidate(&origin, SEARCHER, 0, 0, 7, 500), 7);
    // The kick code's name is the same search.
    EXPECT_EQ(PLAYER_findTargetInDirection(&origin, SEARCHER, 0, 0, 7, 500), 7);
}

TEST_F(Switch, TheSearchLimitsAndTheBackwardColumn)
{
    const WorldPos origin{0, 0, 0};
    constexpr int SEARCHER = 5, NEAR = 6, FARTHER = 8;
    put(SEARCHER, 0, 0);
    struct Case {
        const char *what;
        int row, aim;
        int32_t nearDist, farDist;
        int nearHeading, farHeading;
        int want;
    } cases[] = {
        // Row 1 forward: the ideal is 3200, backward (toward the own goal at -z) 720.
        {"forward, row 1", 1, 0, 800, 3000, 0, 0, FARTHER},
        {"backward, row 1", 1, 512, 800, 3000, 512, 512, NEAR},
        {"backward within 170, row 1", 1, 512 - 160, 800, 3000, 352, 352, NEAR},
        // Row 2: 1920 is its least distance, 5600 its greatest.
        {"inside the least distance", 2, 0, 1800, 5700, 0, 0, AI_NONE},
        // Beyond the row's greatest angle (row 2: 114).
        {"outside the angle", 2, 0, 2000, 3200, 120, -130, AI_NONE},
        {"inside the angle", 2, 0, 2000, 3200, 120, -110, FARTHER},
    };
    for (const Case &c : cases) {
        around(NEAR, origin, c.nearDist, c.nearHeading);
        around(FARTHER, origin, c.farDist, c.farHeading);
        EXPECT_EQ(PLAYER_findSwitchCandidate(&origin, SEARCHER, c.aim, 0, c.row, 0), c.want) << c.what;
    }
}

// A human taking a throw-in with the stick held toward a team-mate 350 away
// picks him with row 5, though another stands nearer, 150 off the line.
TEST_F(Switch, AThrowInTakerAimsAtTheMateOnHisLine)
{
    AI_state.playState = PLAYSTATE_THROW_IN;
    AI_state.restartTaker = HUMAN;
    put(HUMAN, -1600, 0);
    put(5, -1600 + 350, 0);
    put(6, -1600 + 200, 150);
    const WorldPos from = at(HUMAN);
    EXPECT_EQ(PLAYER_findSwitchCandidate(&from, HUMAN, 256, 0, 5, 0), 5);
    CONTROL_setHeldAim(SLOT, 256, 10);
    // The human's restart: it goes with him to the player he switches to.
    AI_state.restartFocus = HUMAN;
    EXPECT_EQ(PLAYER_autoSwitchControl(HUMAN, 0), 1);
    EXPECT_EQ(AI_players[HUMAN].controller, SLOT) << "apply 0 changes nothing";
    EXPECT_EQ(AI_state.restartFocus, HUMAN) << "apply 0 changes nothing";
    AI_teams[0].slots[ROLE_FIRST_TIME_PLAYER] = 9;
    EXPECT_EQ(PLAYER_autoSwitchControl(HUMAN, 1), 1);
    EXPECT_EQ(AI_state.restartFocus, 5);
    EXPECT_EQ(AI_players[5].controller, SLOT);
    EXPECT_EQ(AI_players[HUMAN].controller, AI_NONE);
    EXPECT_EQ(CONTROL_getSlotPlayer(SLOT), 5);
    EXPECT_EQ(AI_teams[0].slots[ROLE_FIRST_TIME_PLAYER], AI_NONE);
}

TEST_F(Switch, TheHolderKeepsHisPlayer)
{
    give(HUMAN);
    AI_state.restartFocus = HUMAN;
    EXPECT_EQ(PLAYER_autoSwitchControl(HUMAN, 1), 0);
    EXPECT_EQ(AI_players[HUMAN].controller, SLOT);
    EXPECT_EQ(AI_state.restartFocus, HUMAN);
}

// With two human controllers on the team outside play, the switch goes to
// the free player nearest the expected receiver (the other human here).
TEST_F(Switch, TwoHumansOutsidePlaySwitchToTheReceiversNearestFreeMate)
{
    constexpr int OTHER = 9, SLOT2 = 3;
    AI_players[OTHER].controller = SLOT2;
    CONTROL_setSlotPlayer(SLOT2, OTHER);
    AI_teams[0].humanControllers = 2;
    AI_teams[0].slots[ROLE_EXPECTED_RECEIVER] = OTHER;
    BALL_state.landingPoint = WorldPos{0, 0, 0};
    put(HUMAN, 100, 100);
    put(OTHER, 1000, 800);
    put(4, 1100, 900); // nearest the receiver
    put(5, 50, 0);     // nearest the ball's destination
    for (int state : {PLAYSTATE_FREE_KICK, PLAYSTATE_CORNER_KICK, PLAYSTATE_STOPPED}) {
        AI_state.playState = state;
        EXPECT_EQ(PLAYER_autoSwitchControl(HUMAN, 0), 1);
        EXPECT_EQ(AI_players[4].controller, AI_NONE);
    }
    EXPECT_EQ(PLAYER_autoSwitchControl(HUMAN, 1), 1);
    EXPECT_EQ(AI_players[4].controller, SLOT);
    // In play the nearest free team-mate to the destination is chosen.
    again();
    AI_players[OTHER].controller = SLOT2;
    CONTROL_setSlotPlayer(SLOT2, OTHER);
    AI_teams[0].humanControllers = 2;
    AI_teams[0].slots[ROLE_EXPECTED_RECEIVER] = OTHER;
    put(HUMAN, 100, 100);
    put(OTHER, 1000, 800);
    put(4, 1100, 900);
    put(5, 50, 0);
    EXPECT_EQ(PLAYER_autoSwitchControl(HUMAN, 1), 1);
    EXPECT_EQ(AI_players[5].controller, SLOT);
}

// While the opponents' goalkeeper has the ball in his hands, team-mates
// behind the opponent nearest the own goal line are passed over.
TEST_F(Switch, NobodyBehindTheDeepestOpponentWhileTheirKeeperDistributes)
{
    struct Case {
        bool keeperHolds;
        int want;
    } cases[] = {{false, 5}, {true, 6}};
    for (const Case &c : cases) {
        again();
        put(HUMAN, 1000, 0);
        put(5, 0, -1450); // nearest the destination, behind the deepest opponent
        put(6, 0, -700);
        put(15, 300, -1000); // the opponent nearest team 0's goal line
        const int holder = c.keeperHolds ? 11 : 18;
        WorldPos b = at(holder);
        BALL_place(&b, 0);
        BALL_givePossession(holder, 1);
        BALL_state.landingPoint = WorldPos{0, 0, -1500};
        EXPECT_EQ(PLAYER_autoSwitchControl(HUMAN, 1), 1);
        EXPECT_EQ(AI_players[c.want].controller, SLOT) << c.keeperHolds;
    }
}

// ---- the skill move ----

namespace {

constexpr int CARRIER = 9;   // team 0, attacking the goal at positive z
constexpr int CHASER = 20;   // team 1's chaser
constexpr int ENGAGER = 19;  // team 1's engager
constexpr int OTHER = 17;    // another defender of team 1

class Skill : public Keeper {
protected:
    void SetUp() override
    {
        Keeper::SetUp();
        put(CARRIER, 0, 0);
        ACTOR_setHeading(actors[CARRIER], 0);
        AIPlayer &p = AI_players[CARRIER];
        p.controller = 0;
        p.flags |= PLAYERFLAG_HOLD_CENTRED;
        const WorldPos ball{0, 0, 20};
        BALL_place(&ball, 0);
        BALL_givePossession(CARRIER, 1);
        AI_teams[1].slots[ROLE_CHASER] = CHASER;
        AI_teams[1].slots[ROLE_ENGAGER] = ENGAGER;
        put(CHASER, 0, 300);
        put(ENGAGER, 400, 600);
    }
    const AIPlayer &carrier() const { return AI_players[CARRIER]; }
    void start()
    {
        ASSERT_EQ(PLAYER_setAction(CARRIER, ACTION_SKILL_MOVE, 1, 0, 0, 0), 0);
        ASSERT_EQ(carrier().action, ACTION_SKILL_MOVE);
    }
};

} // namespace

// Releasing the skill button (or losing the human's control) returns the
// carrier to carrying the ball at once; losing the ball ends the move.
TEST_F(Skill, ReleasingTheButtonReturnsToTheCarrierAtOnce)
{
    struct Case {
        const char *what;
        bool release, computer, loseBall;
        int want;
    } cases[] = {
        {"the button released", true, false, false, ACTION_BALL_CARRIER},
        {"the computer in control", false, true, false, ACTION_BALL_CARRIER},
        {"the ball lost", false, false, true, ACTION_TAKE_POSITION},
        {"the button held", false, false, false, ACTION_SKILL_MOVE},
    };
    for (const Case &c : cases) {
        AIPlayer &p = AI_players[CARRIER];
        p.flags |= PLAYERFLAG_HOLD_CENTRED;
        p.controller = 0;
        BALL_state.holder = CARRIER;
        start();
        EXPECT_EQ(carrier().subStep, 2) << "standing still, he settles nothing";
        if (c.release)
            p.flags &= ~PLAYERFLAG_HOLD_CENTRED;
        if (c.computer)
            p.controller = AI_NONE;
        if (c.loseBall)
            BALL_state.holder = AI_NONE;
        PLAYER_runHandler(CARRIER);
        EXPECT_EQ(carrier().action, c.want) << c.what;
        PLAYER_setAction(CARRIER, ACTION_TAKE_POSITION, 0, 1, 0, 0);
    }
}

// The first frame resets the move's words; a carrier still on the move
// settles the ball first.
TEST_F(Skill, TheFirstFrameResetsTheMove)
{
    AI_players[CARRIER].tackle.beatenCount = 3;
    start();
    EXPECT_EQ(carrier().tackle.beatenCount, 0);
    EXPECT_EQ(carrier().actionParam1, -1);
    EXPECT_EQ(carrier().actionParam2, -1);
    EXPECT_EQ(carrier().frames, 0);
    PLAYER_setAction(CARRIER, ACTION_TAKE_POSITION, 0, 1, 0, 0);
    ACTOR_setVelocity(actors[CARRIER], 3 * 65536, 0);
    start();
    EXPECT_EQ(carrier().subStep, 1);
}

// Against a defender in front he side-steps with the ball (one side for a
// defender on the left, the other for one on the right) and his animation
// carries it; a defender behind him gets no side-step.
TEST_F(Skill, TheSideStepIsChosenAgainstTheDefender)
{
    struct Case {
        const char *what;
        int x, z;
    } cases[] = {{"in front, to the left", -120, 300}, {"in front, to the right", 120, 300}, {"behind", 0, -300}};
    int played[3] = {};
    for (int i = 0; i < 3; i++) {
        put(CHASER, cases[i].x, cases[i].z);
        ACTOR_playAnim(actors[CARRIER], ANIM_STAND, 0, nullptr, 2, 0);
        BALL_state.carrier = AI_NONE;
        start();
        PLAYER_runHandler(CARRIER);
        played[i] = ACTOR_getAnim(actors[CARRIER]);
        const bool sideStep = played[i] == SKILL_FEINT_LEFT_ANIM || played[i] == SKILL_FEINT_RIGHT_ANIM;
        EXPECT_EQ(sideStep, i < 2) << cases[i].what << ": " << played[i];
        EXPECT_EQ(BALL_state.carrier, i < 2 ? CARRIER : AI_NONE) << cases[i].what;
        PLAYER_setAction(CARRIER, ACTION_TAKE_POSITION, 0, 1, 0, 0);
    }
    EXPECT_NE(played[0], played[1]);
}

TEST_F(Skill, SettlingTheBall)
{
    // Both still: the ball is settled at once.
    EXPECT_EQ(PLAYER_settleBall(CARRIER), 1);
    EXPECT_EQ(BALL_state.groundSpeed, 0);
    // A rolling ball far off: he sprints to meet it.
    launch(0, 0, 400, 0, 0, 3.0);
    EXPECT_EQ(PLAYER_settleBall(CARRIER), 0);
    EXPECT_TRUE(ACTOR_hasTempTarget(actors[CARRIER]));
    EXPECT_NE(ACTOR_getAnim(actors[CARRIER]), SKILL_SETTLE_ANIM);
    // Near: the settling touch, the ball his animation's.
    launch(0, 0, 40, 0, 0, 3.0);
    BALL_state.holder = CARRIER;
    EXPECT_EQ(PLAYER_settleBall(CARRIER), 0);
    EXPECT_EQ(ACTOR_getAnim(actors[CARRIER]), SKILL_SETTLE_ANIM);
    EXPECT_EQ(BALL_state.carrier, CARRIER);
}

// The defender the move is played against, and the slot remembered in the
// holder's first parameter (a slot outside 0..10 is nobody).
TEST_F(Skill, TheBeatenDefender)
{
    struct Case {
        const char *what;
        int32_t chaserZ, engagerZ, otherZ; // straight ahead of the holder
        bool sameMan;
        int32_t slot; // the remembered slot
        int want;
        int32_t slotAfter;
    } cases[] = {
        {"a near chaser", 200, 300, 500, false, -1, CHASER, CHASER - 11},
        {"a far chaser, no one remembered", 400, 300, 500, false, -1, AI_NONE, -1},
        {"the remembered man nearer", 400, 300, 250, false, OTHER - 11, OTHER, OTHER - 11},
        {"the remembered man farther", 400, 300, 500, false, OTHER - 11, OTHER, OTHER - 11},
        {"one chaser and engager", 400, 400, 500, true, -1, CHASER, CHASER - 11},
        {"one chaser and engager, the other farther", 400, 400, 500, true, OTHER - 11, CHASER, CHASER - 11},
        {"one chaser and engager, the other nearer", 400, 400, 420, true, OTHER - 11, OTHER, OTHER - 11},
        {"a slot beyond the team", 400, 400, 500, true, 11, CHASER, CHASER - 11},
        {"a slot far beyond the team", 400, 400, 500, true, 99, CHASER, CHASER - 11},
    };
    start();
    for (const Case &c : cases) {
        put(CHASER, 0, c.chaserZ);
        put(ENGAGER, 0, c.engagerZ);
        put(OTHER, 0, c.otherZ);
        AI_teams[1].slots[ROLE_ENGAGER] = c.sameMan ? CHASER : ENGAGER;
        AI_players[CARRIER].actionParam1 = c.slot;
        EXPECT_EQ(PLAYER_pickBeatenDefender(1), c.want) << c.what;
        EXPECT_EQ(AI_players[CARRIER].actionParam1, c.slotAfter) << c.what;
    }
    // Only against an opponent's skill move.
    EXPECT_EQ(PLAYER_pickBeatenDefender(0), AI_NONE);
    PLAYER_setAction(CARRIER, ACTION_BALL_CARRIER, 0, 1, 0, 0);
    EXPECT_EQ(PLAYER_pickBeatenDefender(1), AI_NONE);
}

// A defender who is not the one picked leaves the action; the picked one
// backs off to a point between the ball and his goal.
TEST_F(Skill, TheBeatenDefenderBacksOff)
{
    start();
    put(CHASER, 200, 300);
    put(OTHER, 0, 500);
    PLAYER_setAction(OTHER, ACTION_BEATEN_DEFENDER, 1, 1, 0, 0);
    EXPECT_EQ(AI_players[OTHER].action, ACTION_TAKE_POSITION);
    PLAYER_setAction(CHASER, ACTION_BEATEN_DEFENDER, 1, 1, 0, 0);
    EXPECT_EQ(AI_players[CHASER].action, ACTION_BEATEN_DEFENDER);
    const WorldPos *t = ACTOR_getTarget(actors[CHASER]);
    EXPECT_NEAR(t->x, 0, 2);
    EXPECT_NEAR(t->z, 20 + 112, 2);
}

TEST_F(Skill, CirclingRoundTheBall)
{
    const WorldPos centre{0, 0, 200};
    struct Case {
        const char *what;
        WorldPos point;
        bool bent;
    } cases[] = {
        {"straight through", {0, 0, 400}, true},
        {"into the circle", {10, 0, 170}, true},
        {"wide of it", {300, 0, 0}, false},
        {"short of it", {0, 0, 100}, false},
    };
    for (const Case &c : cases) {
        WorldPos p = c.point;
        const int32_t r = PLAYER_circleAround(CARRIER, &centre, 64, &p);
        EXPECT_EQ(r != 0, c.bent) << c.what;
        if (c.bent) {
            EXPECT_NEAR(std::hypot(p.x - centre.x, p.z - centre.z), 72, 1.5) << c.what;
            EXPECT_NE(p.x, 0) << c.what << ": to a side";
        } else {
            EXPECT_EQ(p.x, c.point.x) << c.what;
            EXPECT_EQ(p.z, c.point.z) << c.what;
        }
    }
}
