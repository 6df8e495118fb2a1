// The goalkeeper's saves: what follows a dive or a rush, the ball sent away
// from his hands, the statistics of a save, and a held ball never behind his
// goal line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cmn/math.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/player/keeper.h"
#include "match/player/keeperguard.h"
#include "match/player/keepersave.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/stats.h"
#include "shell/event.h"
#include "tests/match/player/keeperworld.h"

using namespace keeperworld;

namespace {

std::vector<int> g_posted;
void record(int id, const void *, int) { g_posted.push_back(id); }

double speedOf(const FixVec3 &v)
{
    return std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z) / 65536.0;
}

} // namespace

TEST_F(Keeper, WithoutTheBallHisDiveAndRushEndEmptyHanded)
{
    AI_state.animBallPlayer = KEEPER;
    struct Case {
        int next, empty;
    } dive[] = {{3, 2}, {104, 102}, {105, 103}, {106, 275}, {120, 120}};
    for (const Case &c : dive) {
        BALL_state.holder = AI_NONE;
        EXPECT_EQ(KEEPER_diveFollowUp(0, c.next, nullptr), c.empty) << c.next;
        BALL_givePossession(KEEPER, 1);
        EXPECT_EQ(KEEPER_diveFollowUp(0, c.next, nullptr), c.next) << c.next;
        BALL_losePossession(KEEPER);
    }
    // A goal behind him: he turns away, to the side his facing gives.
    BALL_state.flags |= BALLFLAG_GOAL;
    ACTOR_setHeading(actors[KEEPER], 100);
    EXPECT_EQ(KEEPER_diveFollowUp(0, 106, nullptr), 466);
    ACTOR_setHeading(actors[KEEPER], -100);
    EXPECT_EQ(KEEPER_diveFollowUp(0, 106, nullptr), 467);
    BALL_state.flags &= ~BALLFLAG_GOAL;

    const KeeperRushPair &r = KEEPER_rushPair;
    AI_players[KEEPER].action = ACTION_KEEPER_RUSH;
    EXPECT_EQ(KEEPER_rushFollowUp(r.animA, 1, nullptr), r.afterA);
    EXPECT_EQ(KEEPER_rushFollowUp(r.animB, 1, nullptr), r.afterB);
    BALL_givePossession(KEEPER, 1);
    EXPECT_EQ(KEEPER_rushFollowUp(r.animA, 1, nullptr), r.afterABall);
    EXPECT_EQ(KEEPER_rushFollowUp(r.animB, 1, nullptr), r.afterBBall);
    AI_players[KEEPER].action = ACTION_KEEPER_GUARD;
    EXPECT_EQ(KEEPER_rushFollowUp(r.animA, 1, nullptr), 1) << "outside the rush the follow-up stays";
}

TEST_F(Keeper, DeflectionSpeeds)
{
    struct Case {
        double ballSpeed;
        Fixed lo, hi;
        double out;
    } cases[] = {
        {30.0, 20 * FIXED_ONE, 20 * FIXED_ONE, 20.0}, // a not-held catch: always 20
        {10.0, 20 * FIXED_ONE, 20 * FIXED_ONE, 20.0},
        {30.0, 0, 100 * FIXED_ONE, 12.0},             // a dive parry: 0.4 of the speed
        {300.0, 0, 100 * FIXED_ONE, 100.0},           //   capped at 100
        {10.0, 10 * FIXED_ONE, 20 * FIXED_ONE, 10.0}, // a parry by reach: within 10..20
        {40.0, 10 * FIXED_ONE, 20 * FIXED_ONE, 16.0},
        {80.0, 10 * FIXED_ONE, 20 * FIXED_ONE, 20.0},
    };
    put(KEEPER, 0, -halfLength() + 100);
    for (const Case &c : cases) {
        ACTOR_playAnim(actors[KEEPER], 373, 0, nullptr, 2, 1);
        ACTOR_update(actors[KEEPER], 3);
        FixVec3 step{};
        ACTOR_getAnimBallStep(actors[KEEPER], &step);
        ASSERT_TRUE(step.x != 0 || step.z != 0) << "the dive moves his hands";
        launch(0, 40, -halfLength() + 200, 0, 0, -c.ballSpeed);
        KEEPER_deflectBall(KEEPER, c.lo, c.hi);
        EXPECT_NEAR(speedOf(BALL_state.velocity), c.out, 0.05) << c.ballSpeed;
    }
}

TEST_F(Keeper, DeflectionWithoutARootStepStopsTheBall)
{
    ACTOR_restartLoco(actors[KEEPER]);
    launch(0, 40, -halfLength() + 200, 0, 0, -20.0);
    KEEPER_deflectBall(KEEPER, 10 * FIXED_ONE, 20 * FIXED_ONE);
    EXPECT_EQ(speedOf(BALL_state.velocity), 0.0);
}

TEST_F(Keeper, SaveStatistics)
{
    struct Case {
        int periodKind;
        uint32_t ballFlags;
        KeeperSaveKind kind;
        int saves, onTarget, posted;
    } cases[] = {
        {PERIOD_SHOOTOUT, 0, KEEPER_SAVE_PARRY, 0, 0, 0},
        {PERIOD_SHOOTOUT, 0, KEEPER_SAVE_RUSH, 0, 0, 0},
        {0, BALLFLAG_WALL, KEEPER_SAVE_PARRY, 0, 0, 0},
        {0, 0, KEEPER_SAVE_PARRY, 1, 1, 1},
        {0, 0, KEEPER_SAVE_RUSH, 1, 0, 0},
    };
    EVENT_setTracer(record);
    for (const Case &c : cases) {
        STATS_match = MatchStats{};
        g_posted.clear();
        AI_clock.periodKind = c.periodKind;
        BALL_state.flags = c.ballFlags;
        KEEPER_countSave(KEEPER, c.kind);
        EXPECT_EQ(STATS_match.teams[0].saves, c.saves) << c.kind;
        EXPECT_EQ(STATS_match.teams[1].shotsOnTarget, c.onTarget) << c.kind;
        int saved = 0;
        for (int id : g_posted)
            saved += id == EVENT_SHOT_SAVED;
        EXPECT_EQ(saved, c.posted) << c.kind;
    }
    EVENT_setTracer(nullptr);
}

TEST_F(Keeper, AHeldBallIsNeverLeftBehindHisGoalLine)
{
    struct Case {
        int32_t x, depth, want;
    } cases[] = {{0, -30, 14}, {300, 5, 14}, {0, 40, 40}, {1200, -30, -30}};
    for (const Case &c : cases) {
        put(KEEPER, c.x, -halfLength() + c.depth);
        BALL_givePossession(KEEPER, 1);
        BALL_state.carrier = KEEPER;
        KEEPER_afterSave(KEEPER);
        EXPECT_EQ(ACTOR_getPosition(actors[KEEPER])->z, -halfLength() + c.want) << c.x << "," << c.depth;
        BALL_losePossession(KEEPER);
    }
}

// A catch made on the edge of his area, whose animation carries him on, is
// held back at the edge: the ball in his hands never leaves the area, whether
// his hands hold it or the animation carries it.
TEST_F(Keeper, AHeldBallIsNeverCarriedOutOfHisArea)
{
    const int32_t depth = PITCH_geometry.boxDepth, wide = PITCH_geometry.boxHalfWidth;
    struct Case {
        int32_t x, z; // the ball in his hands, z from his goal line
        int heading;
        bool carried;
        int32_t wantX, wantZ;
    } const cases[] = {
        {300, depth + 30, 0, false, 300, depth},           // out of the front of it
        {300, depth + 30, 0, true, 300, depth},            //   the animation carrying the ball
        {wide + 25, 400, 256, true, wide, 400},            // out of its side
        {-wide - 25, depth + 10, -256, false, -wide, depth}, // out of its corner
        {300, depth - 20, 0, false, 300, depth - 20},      // inside it he goes on
    };
    for (const Case &c : cases) {
        BALL_init();
        AI_state.animBallPlayer = KEEPER;
        const WorldPos ball{c.x, 40, -halfLength() + c.z};
        GeomVector back{};
        GEOM_makePolar(12, c.heading, &back);
        put(KEEPER, ball.x - back.dx, ball.z - back.dz);
        ACTOR_setHeading(actors[KEEPER], c.heading);
        BALL_givePossession(KEEPER, 1);
        BALL_state.carrier = KEEPER;
        BALL_place(&ball, 1);
        if (c.carried) {
            const FixVec3 hands{ball.x * FIXED_ONE, ball.y * FIXED_ONE, ball.z * FIXED_ONE};
            BALL_followAnimation(&hands);
        }
        const WorldPos before = *ACTOR_getPosition(actors[KEEPER]);
        KEEPER_afterSave(KEEPER);
        const std::string what = std::to_string(c.x) + "," + std::to_string(c.z) + (c.carried ? " carried" : "");
        EXPECT_EQ(BALL_state.pos.x, c.wantX) << what;
        EXPECT_EQ(BALL_state.pos.z, -halfLength() + c.wantZ) << what;
        EXPECT_TRUE(PITCH_inTeamPenaltyArea(0, &BALL_state.pos)) << what;
        const WorldPos &at = *ACTOR_getPosition(actors[KEEPER]);
        EXPECT_EQ(at.x - before.x, c.wantX - ball.x) << what << ": he moves with the ball";
        EXPECT_EQ(at.z - before.z, c.wantZ - c.z) << what;
        if (c.carried) {
            EXPECT_EQ(BALL_state.carryPoint.x >> 16, c.wantX) << what << ": the animation carries it from there";
            EXPECT_EQ(BALL_state.carryPoint.z >> 16, -halfLength() + c.wantZ) << what;
        }
        EXPECT_EQ(BALL_getHolder(), KEEPER) << what;
        EXPECT_NE(BALL_state.flags & BALLFLAG_AT_FEET, 0u) << what << ": still in his hands";
        BALL_losePossession(KEEPER);
    }
}

TEST_F(Keeper, HisTeamMateOnTheBallLeavesItToHimUntilTheLastStep)
{
    constexpr int MATE = 5;
    using Handler = int32_t (*)(int);
    struct Case {
        const char *what;
        Handler act;
        int action, step;
        uint32_t marks;
        bool keeperExpected, sent;
    } cases[] = {
        {"catch", KEEPER_actCatch, ACTION_KEEPER_CATCH, 1, 0, false, true},
        {"catch, last step", KEEPER_actCatch, ACTION_KEEPER_CATCH, 3, 0, false, false},
        {"dive", KEEPER_actDive, ACTION_KEEPER_DIVE, 2, 0, false, true},
        {"dive to the pass meant for him", KEEPER_actDive, ACTION_KEEPER_DIVE, 2, 0, true, false},
        {"dive, last step", KEEPER_actDive, ACTION_KEEPER_DIVE, 3, 0, false, false},
        {"save", KEEPER_actSave, ACTION_KEEPER_SAVE, 1, 3, false, true},
        {"save, last step", KEEPER_actSave, ACTION_KEEPER_SAVE, 2, 0, false, false},
        {"rush", KEEPER_actRush, ACTION_KEEPER_RUSH, 1, 0, false, true},
        {"rush, last step", KEEPER_actRush, ACTION_KEEPER_RUSH, 2, 0, false, false},
        {"a sender with higher marks", KEEPER_actCatch, ACTION_KEEPER_CATCH, 1, 4, false, false},
    };
    put(KEEPER, 0, -halfLength() + 40);
    put(MATE, 0, -halfLength() + 600);
    AI_teams[0].slots[ROLE_BALL_PLAYER] = MATE;
    for (const Case &c : cases) {
        AIPlayer &m = AI_players[MATE];
        m.messagePending = 0;
        m.messageKind = (int32_t)(c.marks << 29);
        m.messageValue = 0;
        AI_teams[0].slots[ROLE_EXPECTED_RECEIVER] = c.keeperExpected ? KEEPER : AI_NONE;
        AIPlayer &k = AI_players[KEEPER];
        k.action = c.action;
        k.subStep = c.step;
        k.actionParam1 = 0;
        c.act(KEEPER);
        EXPECT_EQ(m.messagePending, c.sent ? 1 : 0) << c.what;
        if (c.sent) {
            EXPECT_EQ((uint32_t)m.messageKind, (3u << 29) | 1u) << c.what;
            EXPECT_EQ(m.messageValue, 1) << c.what;
        }
    }
}

// A shot covers more ground in a tick than a dive's reach: the contact test
// follows the ball's way since the last tick, so a ball that flew through
// his hands between two steps is touched; one that flew past him is not.
TEST_F(Keeper, ADiveTouchesABallThatFliesThroughHisHandsBetweenTwoSteps)
{
    constexpr int DIVE = 373;
    put(KEEPER, 0, -halfLength() + 100);
    AI_players[KEEPER].action = ACTION_KEEPER_DIVE;
    ACTOR_playAnim(actors[KEEPER], DIVE, 0, nullptr, 2, 1);
    const int start = ACTOR_getAnimEventStart(DIVE);
    ASSERT_GE(start, 0);
    for (int i = 0; i < 60 && ACTOR_getAnimFrame(actors[KEEPER]) < start; i++) {
        ACTOR_advanceAll(FIXED_ONE);
        ACTOR_update(actors[KEEPER], 1);
    }
    ASSERT_GE(ACTOR_getAnimFrame(actors[KEEPER]), start);
    ASSERT_LE(ACTOR_getAnimFrame(actors[KEEPER]), ACTOR_getAnimEventEnd(DIVE));
    WorldPos hands{};
    ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
    struct Case {
        int fromX, toX; // the ball's x a tick ago and now, across his hands' z
        int touched;
    } const cases[] = {
        {0, 0, 1},     // at his hands now
        {-14, 14, 1},  // through them between the two steps
        {-30, 30, 1},  // a shot's tick
        {60, 90, 0},   // past him
        {-90, -60, 0}, // short of him
    };
    for (const Case &c : cases) {
        BALL_state.holder = BALL_state.carrier = AI_NONE;
        BALL_state.prevPos = WorldPos{hands.x + c.fromX, hands.y, hands.z};
        BALL_state.pos = WorldPos{hands.x + c.toX, hands.y, hands.z};
        EXPECT_EQ(KEEPER_contactTest(KEEPER, DIVE).touched, c.touched) << c.fromX << " -> " << c.toX;
    }
}

namespace {

// Plays the animation from where he stands until its contact window opens.
void playToWindow(int actor, int anim, int heading)
{
    ACTOR_playAnim(actor, anim, heading, nullptr, 2, 1);
    const int start = ACTOR_getAnimEventStart(anim);
    for (int i = 0; i < 60 && ACTOR_getAnimFrame(actor) < start; i++) {
        ACTOR_advanceAll(FIXED_ONE);
        ACTOR_update(actor, 1);
    }
}

} // namespace

// A step plays several ticks: the ball that went through his hands in the
// first tick of a step and is past him at its end was touched all the same.
TEST_F(Keeper, TheContactTestFollowsEveryTickOfAStep)
{
    constexpr int DIVE = 373;
    put(KEEPER, 0, -halfLength() + 100);
    AI_players[KEEPER].action = ACTION_KEEPER_DIVE;
    playToWindow(actors[KEEPER], DIVE, 0);
    ASSERT_GE(ACTOR_getAnimFrame(actors[KEEPER]), ACTOR_getAnimEventStart(DIVE));
    WorldPos hands{};
    ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
    struct Case {
        int x[3]; // the ball's x where the step began, after its first tick, now
        int touched;
    } const cases[] = {
        {{-20, 10, 40}, 1},   // through his hands in the first tick
        {{-90, -60, -30}, 0}, // short of him all the step
        {{70, 100, 130}, 0},  // past him all the step
    };
    for (const Case &c : cases) {
        BALL_state.holder = BALL_state.carrier = AI_NONE;
        BALL_state.stepStartPos = FixVec3{(hands.x + c.x[0]) * FIXED_ONE, hands.y * FIXED_ONE, hands.z * FIXED_ONE};
        BALL_state.subStepCount = 2;
        BALL_state.subStepPos[0] = WorldPos{hands.x + c.x[1], hands.y, hands.z};
        BALL_state.subStepPos[1] = BALL_state.pos = WorldPos{hands.x + c.x[2], hands.y, hands.z};
        BALL_state.prevPos = BALL_state.subStepPos[0];
        EXPECT_EQ(KEEPER_contactTest(KEEPER, DIVE).touched, c.touched) << c.x[0] << " -> " << c.x[2];
    }
}

// A rushing keeper's block spreads him on the ground with his hands raised:
// the ball at the attacker's feet is met by his body below his hands.
TEST_F(Keeper, ABlockMeetsTheBallOnTheGroundBelowHisHands)
{
    const KeeperRushPair &r = KEEPER_rushPair;
    put(KEEPER, 0, -halfLength() + 600);
    AI_players[KEEPER].action = ACTION_KEEPER_RUSH;
    playToWindow(actors[KEEPER], r.animA, 0);
    WorldPos hands{};
    ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
    const WorldPos at = *ACTOR_getPosition(actors[KEEPER]);
    ASSERT_GT(hands.y, 24) << "the hands are off the ground at the contact";
    BALL_givePossession(RIVAL, 0);
    struct Case {
        int along; // how far along the way from his root to his hands, in quarters
        int beyond;
        int touched;
    } const cases[] = {
        {2, 0, 1}, // under his arms
        {4, 0, 1}, // under his hands
        {4, 120, 0}, // well beyond his hands
    };
    for (const Case &c : cases) {
        WorldPos ball{at.x + (hands.x - at.x) * c.along / 4, 0, at.z + (hands.z - at.z) * c.along / 4};
        ball.z += (hands.z >= at.z ? 1 : -1) * c.beyond;
        BALL_state.subStepCount = -1;
        BALL_state.prevPos = BALL_state.pos = ball;
        EXPECT_EQ(KEEPER_contactTest(KEEPER, r.animA).touched, c.touched) << c.along << " " << c.beyond;
    }
}

// A dive is planned so that its contact frame puts his hands on the point
// where the ball crosses his line, not his root: started from the planned
// point and played toward that point, the hands arrive on it. A dive started
// late (some frames into itself, the ball already near) travels only the rest
// of the way: its planned point is nearer the ball, and the hands still
// arrive on it.
TEST_F(Keeper, ADiveStartedFromItsPlannedPointPutsHisHandsOnTheBall)
{
    struct Case {
        int row, late;
    } const cases[] = {{0, 0}, {4, 0}, {13, 0}, {17, 0}, {30, 0}, {14, 12}, {9, 16}, {17, 8}};
    for (const Case &c : cases) {
        const KeeperDiveRow &row = KEEPER_diveRows[c.row];
        ASSERT_GT(row.keyFrames, c.late) << c.row;
        const WorldPos P{120, row.contactHeight, -halfLength() + 60};
        WorldPos S{};
        KEEPER_handsStartPoint(KEEPER, row.animA, c.late, &P, 0, -28 * FIXED_ONE, &S);
        put(KEEPER, S.x, S.z);
        const int heading = S.x == P.x && S.z == P.z ? 0 : MATH_atan2(P.x - S.x, P.z - S.z);
        ACTOR_setStartTime(actors[KEEPER], c.late);
        ACTOR_playAnim(actors[KEEPER], row.animA, ACTOR_normHeading(heading - row.headingA), nullptr, 2, 1);
        for (int i = c.late; i < row.keyFrames; i++) {
            ACTOR_advanceAll(FIXED_ONE);
            ACTOR_update(actors[KEEPER], 1);
        }
        WorldPos hands{};
        ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
        EXPECT_LE(std::abs(hands.x - P.x) + std::abs(hands.z - P.z), 8) << "row " << c.row << " late " << c.late
                                                                         << ": hands at " << hands.x << "," << hands.z
                                                                         << " for " << P.x << "," << P.z;
    }
}

// A dive that only gets a hand to the ball pushes it on round the post:
// away from the middle of the goal, toward his goal line and up, so that it
// goes behind rather than dropping in front of his goal; a dive that gathers
// the ball keeps it with his hands.
TEST_F(Keeper, AParryDiveTurnsTheBallRoundThePost)
{
    struct Case {
        int row, side; // side: +1 the ball to the right of the goal's middle, -1 to the left
        bool parry;
    } const cases[] = {{0, 1, true}, {13, -1, true}, {17, 1, true}, {9, -1, true}, {30, 1, false}};
    for (const Case &c : cases) {
        const KeeperDiveRow &row = KEEPER_diveRows[c.row];
        ASSERT_EQ(row.result == KEEPER_RESULT_PARRY, c.parry) << c.row;
        const WorldPos P{120 * c.side, row.contactHeight, -halfLength() + 60};
        // the animation of the row that dives out from the middle toward the ball
        int anim = row.animA, reach = row.headingA;
        WorldPos S{};
        KEEPER_handsStartPoint(KEEPER, anim, 0, &P, 0, -28 * FIXED_ONE, &S);
        if (std::abs(S.x) > std::abs(P.x)) {
            anim = row.animB;
            reach = row.headingB;
            KEEPER_handsStartPoint(KEEPER, anim, 0, &P, 0, -28 * FIXED_ONE, &S);
        }
        ASSERT_LT(std::abs(S.x), std::abs(P.x)) << c.row;
        put(KEEPER, S.x, S.z);
        const int heading = MATH_atan2(P.x - S.x, P.z - S.z);
        ACTOR_playAnim(actors[KEEPER], anim, ACTOR_normHeading(heading - reach), nullptr, 2, 1);
        for (int i = 0; i < row.keyFrames; i++) {
            ACTOR_advanceAll(FIXED_ONE);
            ACTOR_update(actors[KEEPER], 1);
        }
        launch(P.x, P.y, P.z, 0, 0, -30.0);
        KEEPER_deflectBall(KEEPER, 0, 100 * FIXED_ONE);
        const FixVec3 &v = BALL_state.velocity;
        if (!c.parry) {
            EXPECT_LT(v.y, 0) << "row " << c.row << ": the hands come down with the ball";
            continue;
        }
        EXPECT_GT(v.x * c.side, 0) << "row " << c.row << ": away from the middle";
        EXPECT_LT(v.z, 0) << "row " << c.row << ": toward his goal line";
        EXPECT_GT(std::abs(v.x), std::abs(v.z)) << "row " << c.row << ": more out than back";
        EXPECT_GE(v.y, 0) << "row " << c.row << ": not into the ground";
    }
}

// A keeper already rushing at an attacker who shapes to shoot from beyond
// blocking range, with no shot to dive at yet, keeps coming out: he runs at
// the point in front of the ball rather than standing where he is.
TEST_F(Keeper, ARushAtAKickerBeyondBlockingRangeKeepsComingOut)
{
    const int kz = -halfLength() + 150;
    put(KEEPER, 0, kz);
    put(RIVAL, 0, kz + 450);
    ACTOR_get(actors[RIVAL])->facing = 512; // toward the goal
    WorldPos ball{0, 0, kz + 450};
    BALL_place(&ball, 0);
    BALL_givePossession(RIVAL, 1);
    AI_players[RIVAL].action = ACTION_KICK;
    AI_players[KEEPER].action = ACTION_KEEPER_RUSH;
    AI_players[KEEPER].subStep = 0;
    ASSERT_TRUE(KEEPER_shouldRush(KEEPER));
    KEEPER_actRush(KEEPER);
    EXPECT_EQ(AI_players[KEEPER].action, ACTION_KEEPER_RUSH);
    EXPECT_EQ(AI_players[KEEPER].subStep, 0) << "no block from this far";
    const WorldPos *target = ACTOR_getTarget(actors[KEEPER]);
    ASSERT_NE(target, nullptr) << "he stands still";
    EXPECT_GT(target->z, kz + 200) << "he runs out toward the ball";
    EXPECT_LT(target->z, ball.z);
}

// A keeper may take the ball in his hands only inside his own area: a dive
// or a catch that meets the ball outside it stops the ball at his feet.
TEST_F(Keeper, HeTakesTheBallInHisHandsOnlyInsideHisArea)
{
    struct Case {
        int action, anim, param, x;
        bool inHands;
    } const cases[] = {
        {ACTION_KEEPER_DIVE, KEEPER_diveRows[41].animA, 41, 800, true},
        {ACTION_KEEPER_DIVE, KEEPER_diveRows[41].animA, 41, 1400, false},
        {ACTION_KEEPER_CATCH, KEEPER_catchRows[0].anim, 0, 800, true},
        {ACTION_KEEPER_CATCH, KEEPER_catchRows[0].anim, 0, 1400, false},
    };
    for (const Case &c : cases) {
        BALL_init();
        KEEPER_init();
        put(KEEPER, c.x, -halfLength() + 200);
        AIPlayer &p = AI_players[KEEPER];
        p.action = c.action;
        p.actionParam1 = c.param;
        p.subStep = 2;
        KEEPER_states[0].diveAnim = c.anim;
        playToWindow(actors[KEEPER], c.anim, 0);
        WorldPos hands{};
        ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
        ASSERT_EQ(PITCH_inTeamPenaltyArea(0, &hands) != 0, c.inHands) << "the ball where the case puts it";
        BALL_state.subStepCount = -1;
        BALL_state.prevPos = BALL_state.pos = hands;
        if (c.action == ACTION_KEEPER_DIVE)
            KEEPER_actDive(KEEPER);
        else
            KEEPER_actCatch(KEEPER);
        ASSERT_EQ(BALL_getHolder(), KEEPER) << "action " << c.action << " at x " << c.x << ": he stops the ball";
        EXPECT_EQ((BALL_state.flags & BALLFLAG_AT_FEET) != 0, c.inHands) << "action " << c.action << " at x " << c.x;
        EXPECT_EQ(KEEPER_isHolding(KEEPER) != 0, c.inHands) << "action " << c.action << " at x " << c.x;
    }
}

// A ball caught on the side line of his area, with the catch reaching his
// hands out over the line, is taken in them with the keeper held back: the
// hands that hold the ball are inside the area.
TEST_F(Keeper, ACatchOnTheLineOfHisAreaKeepsHisHandsInside)
{
    const int anim = KEEPER_catchRows[1].anim; // the reaching catch
    const int32_t z = -halfLength() + 200;
    BALL_init();
    KEEPER_init();
    put(KEEPER, 0, z);
    playToWindow(actors[KEEPER], anim, 0);
    WorldPos hands{};
    ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
    // His hands 10 over the side line, the ball met 30 nearer the middle.
    const int32_t x = PITCH_geometry.boxHalfWidth + 10 - hands.x;
    BALL_init();
    KEEPER_init();
    put(KEEPER, x, z);
    AIPlayer &p = AI_players[KEEPER];
    p.action = ACTION_KEEPER_CATCH;
    p.actionParam1 = 1;
    p.subStep = 2;
    playToWindow(actors[KEEPER], anim, 0);
    ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
    ASSERT_EQ(hands.x, PITCH_geometry.boxHalfWidth + 10) << "his hands where the case puts them";
    WorldPos ball = hands;
    ball.x -= 30;
    ASSERT_TRUE(PITCH_inTeamPenaltyArea(0, &ball));
    BALL_state.subStepCount = -1;
    BALL_state.prevPos = BALL_state.pos = ball;
    KEEPER_actCatch(KEEPER);
    ASSERT_EQ(BALL_getHolder(), KEEPER);
    EXPECT_NE(BALL_state.flags & BALLFLAG_AT_FEET, 0u) << "met inside his area, the ball is in his hands";
    ACTOR_getAnimBallPoint(actors[KEEPER], &hands);
    EXPECT_LE(hands.x, PITCH_geometry.boxHalfWidth) << "his hands held back inside the line";
    EXPECT_LE(ACTOR_getPosition(actors[KEEPER])->x, x - 10) << "he is held back with them";
}
