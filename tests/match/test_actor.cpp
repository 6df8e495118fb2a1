// The animation actors: the built-in animation table, its start-up on a
// motion bank (links, blend limits, heading offsets), the animation queries,
// starting animations, scene lists, the animation sets and the actor queries.
#include <gtest/gtest.h>

#include "match/actor.h"
#include "match/face.h"
#include "match/rng.h"
#include "tests/match/banks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int countFlag(uint32_t flag)
{
    int n = 0;
    for (const AnimDef &row : ANIMTABLE_builtin)
        n += (row.flags & flag) != 0;
    return n;
}

std::string rowName(const AnimDef &row) { return std::string(row.name, strnlen(row.name, ANIM_NAME)); }

} // namespace

// ---- the built-in table ----

TEST(AnimTable, CountsOfTheBuiltInRows)
{
    int both = 0;
    for (int i = 0; i < ANIM_ROWS; i++) {
        const AnimDef &row = ANIMTABLE_builtin[i];
        EXPECT_EQ(row.id, i);
        EXPECT_LT(row.next, ANIM_ROWS) << i;
        EXPECT_EQ(row.headingOffset, 0) << i;
        EXPECT_EQ(row.motion, nullptr) << i;
        EXPECT_GT(strnlen(row.name, ANIM_NAME), 0u) << i;
        EXPECT_LT(strnlen(row.name, ANIM_NAME), (size_t)ANIM_NAME) << i;
        both += (row.flags & ANIMFLAG_LOCO) && (row.flags & ANIMFLAG_ACTION);
    }
    EXPECT_EQ(countFlag(ANIMFLAG_MIRRORED), 215);
    EXPECT_EQ(countFlag(ANIMFLAG_LOCO), 69);
    EXPECT_EQ(countFlag(ANIMFLAG_ACTION), 490);
    EXPECT_EQ(both, 0);
    // start-up gives these
    EXPECT_EQ(countFlag(ANIMFLAG_LOOPS | ANIMFLAG_EVENTS), 0);
}

TEST(AnimTable, TellingRows)
{
    struct Case {
        int row;
        const char *name;
        int next, blendIn, blendOut;
    } cases[] = {
        {0, "AAAAAA", 1, 12, 12},   {1, "FSTNDA1", 1, 12, 12}, {52, "VQKPOA1", 21, 9, 9},
        {53, "VQKPOA1", 21, 9, 9},  {66, "CBSTAA", 66, 12, 12}, {110, "DCCJCA12", 3, 12, 12},
        {276, "MSWIBA1", 276, 16, 16}, {382, "FSTNDZ1", 382, 16, 16}, {551, "DGHOPE7", 2, 6, 12},
        {568, "JIJHFA1", 120, 6, 6}, {78, "AFBLOA3", 79, 12, 12}, {197, "AASNJA1", 198, 12, 12},
    };
    for (const Case &c : cases) {
        const AnimDef &row = ANIMTABLE_builtin[c.row];
        EXPECT_EQ(rowName(row), c.name) << c.row;
        EXPECT_EQ(row.next, c.next) << c.row;
        EXPECT_EQ(row.blendIn, c.blendIn) << c.row;
        EXPECT_EQ(row.blendOut, c.blendOut) << c.row;
    }
    EXPECT_TRUE(ANIMTABLE_builtin[53].flags & ANIMFLAG_MIRRORED);
    EXPECT_FALSE(ANIMTABLE_builtin[52].flags & ANIMFLAG_MIRRORED);
}

// The generator writes the table twice, as this source and as the text the
// bank tools read: both must say the same.
TEST(AnimTable, AgreesWithTheTableText)
{
    std::ifstream in(std::string(KAVO_SOURCE_DIR) + "/datasrc/motion/animtable.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        int index, next, blendIn, blendOut;
        std::string name, flags;
        ASSERT_TRUE((bool)(ls >> index >> name >> flags >> next >> blendIn >> blendOut)) << line;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, ANIM_ROWS);
        const AnimDef &row = ANIMTABLE_builtin[index];
        uint32_t f = (uint32_t)std::stoul(flags, nullptr, 16);
        EXPECT_EQ(rowName(row), name) << index;
        EXPECT_EQ(row.flags, f & ~(uint32_t)ANIMFLAG_LOOPS) << index;
        EXPECT_EQ((f & ANIMFLAG_LOOPS) != 0, next == index) << index;
        EXPECT_EQ(row.next, next) << index;
        EXPECT_EQ(row.blendIn, blendIn) << index;
        EXPECT_EQ(row.blendOut, blendOut) << index;
        rows++;
    }
    EXPECT_EQ(rows, ANIM_ROWS);
}

TEST(AnimTable, BlendLimits)
{
    struct Case {
        int blendIn, blendOut;
        bool events;
        int length, first, last;
        int wantIn, wantOut;
    } cases[] = {
        {12, 12, false, 20, -1, -2, 10, 10}, // half the clip
        {4, 12, false, 20, -1, -2, 6, 10},   // raised to 6 first
        {12, 12, true, 20, 5, 15, 6, 4},     // event at 5: no less than 6; 5 frames after the last
        {12, 12, true, 40, 9, 30, 8, 10},    // event at 9, rounded down to even
        {12, 12, true, 40, 0, 40, 12, 12},   // contact from the first to the last frame
        {6, 12, false, 8, -1, -2, 4, 4},     // a short clip
        {16, 16, false, 60, -1, -2, 12, 16}, // blend-in never above 12 by length
    };
    for (const Case &c : cases) {
        AnimDef row{};
        row.blendIn = (uint16_t)c.blendIn;
        row.blendOut = (uint16_t)c.blendOut;
        row.flags = c.events ? (uint32_t)ANIMFLAG_EVENTS : 0u;
        ACTOR_limitBlends(&row, c.length, c.first, c.last);
        EXPECT_EQ(row.blendIn, c.wantIn) << c.blendIn << " " << c.length << " " << c.first;
        EXPECT_EQ(row.blendOut, c.wantOut) << c.blendOut << " " << c.length << " " << c.last;
        // once more gives the same
        ACTOR_limitBlends(&row, c.length, c.first, c.last);
        EXPECT_EQ(row.blendIn, c.wantIn);
        EXPECT_EQ(row.blendOut, c.wantOut);
    }
}

TEST(AnimTable, EveryIndexChecksAsSixBeforeStartUp)
{
    ACTOR_purgeAnims();
    EXPECT_EQ(ACTOR_checkAnim(0), ANIM_NOT_READY);
    EXPECT_EQ(ACTOR_checkAnim(92), ANIM_NOT_READY);
    EXPECT_EQ(ACTOR_checkAnim(ANIM_INVALID), ANIM_NOT_READY);
}

// ---- start-up on a bank ----

// Kind 2, sideways (state 3) at 1.0 units per tick: the locomotion table's
// choice is row 44.
void sidewaysSlowly(int a)
{
    AIActor *r = ACTOR_get(a);
    r->moveFlags = 0x4;
    r->locoState = 3;
    GEOM_makePolar(FIXED_ONE, 0, &r->velocity);
}

class Actor : public ::testing::Test {
public:
    std::vector<uint8_t> bank;
    std::vector<int> actors;

    void SetUp() override
    {
        bank = testbanks::actorBank();
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        RNG_seed(1234);
    }
    void TearDown() override
    {
        for (int a : actors)
            ACTOR_destroy(a);
        ACTOR_purgeAnims();
    }
    int make(int x = 100, int z = 200)
    {
        int a = ACTOR_create();
        EXPECT_GE(a, 0);
        actors.push_back(a);
        WorldPos p{x, 0, z};
        ACTOR_place(a, 1, &p);
        return a;
    }
};

TEST_F(Actor, StartUpLinksRowsAndLimitsTheirBlends)
{
    EXPECT_EQ(ACTOR_checkAnim(92), 92);
    EXPECT_EQ(ACTOR_checkAnim(45), 45);
    struct Case {
        int row, blendIn, blendOut;
        bool events;
    } cases[] = {
        {92, 10, 10, false}, // 20 frames
        {93, 6, 4, true},    // first event 5, last 15 of 20
        {94, 8, 10, true},   // first event 9, last 30 of 40
        {1, 4, 4, false},    // 8 frames
        {3, 12, 12, false},  // no clip: as built
    };
    for (const Case &c : cases) {
        const AnimDef *row = ACTOR_getAnimDef(c.row);
        EXPECT_EQ(row->blendIn, c.blendIn) << c.row;
        EXPECT_EQ(row->blendOut, c.blendOut) << c.row;
        EXPECT_EQ((row->flags & ANIMFLAG_EVENTS) != 0, c.events) << c.row;
    }
    EXPECT_TRUE(ACTOR_getAnimDef(1)->flags & ANIMFLAG_LOOPS);
    EXPECT_FALSE(ACTOR_getAnimDef(92)->flags & ANIMFLAG_LOOPS);
    EXPECT_EQ(ACTOR_getAnimDef(3)->motion, nullptr);
    EXPECT_EQ(ACTOR_getAnimDef(ANIM_INVALID), nullptr);
}

TEST_F(Actor, HeadingOffsetsTurnTravelAndRootToZero)
{
    // diagonal travel of 10 units along x and z: heading 128; row 44 plays
    // it mirrored, heading -128
    EXPECT_EQ(ACTOR_getAnimDef(44)->headingOffset, 128);
    EXPECT_EQ(ACTOR_getAnimDef(45)->headingOffset, -128);
    for (int row : {44, 45}) {
        int d = -1, h = -1;
        EXPECT_EQ(ACTOR_getAnimTravel(row, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h), 20);
        EXPECT_EQ(d, 14) << row;
        EXPECT_EQ(h, 0) << row;
    }
    // in place, the root turned 100: the offset turns it back
    EXPECT_EQ(ACTOR_getAnimDef(2)->headingOffset, -100);
    EXPECT_EQ(ACTOR_getAnimHeading(2, 0), 0);
    EXPECT_EQ(ACTOR_getAnimDef(289)->headingOffset, -100);
    // start-up again gives the same table
    std::vector<AnimDef> before(ANIM_ROWS);
    for (int i = 0; i < ANIM_ROWS; i++)
        before[i] = *ACTOR_getAnimDef(i);
    ASSERT_TRUE(ACTOR_initAnims(bank.data(), bank.size(), 0));
    for (int i = 0; i < ANIM_ROWS; i++) {
        const AnimDef *row = ACTOR_getAnimDef(i);
        EXPECT_EQ(row->headingOffset, before[i].headingOffset) << i;
        EXPECT_EQ(row->blendIn, before[i].blendIn) << i;
        EXPECT_EQ(row->blendOut, before[i].blendOut) << i;
        EXPECT_EQ(row->flags, before[i].flags) << i;
    }
}

TEST_F(Actor, AnimationQueries)
{
    int d, h;
    EXPECT_EQ(ACTOR_getAnimLength(92), 20);
    EXPECT_EQ(ACTOR_getAnimLength(94), 40);
    EXPECT_EQ(ACTOR_getAnimEventStart(93), 5);
    EXPECT_EQ(ACTOR_getAnimEventEnd(93), 15);
    EXPECT_EQ(ACTOR_getAnimKeyFrame(93), 5); // no key frame: the first event
    EXPECT_EQ(ACTOR_getAnimEventStart(92), -1);
    EXPECT_EQ(ACTOR_getAnimEventEnd(92), -1);
    EXPECT_EQ(ACTOR_getAnimKeyFrame(92), -1);
    EXPECT_EQ(ACTOR_getAnimTravel(93, ACTOR_AT_FIRST_EVENT, ACTOR_AT_LAST_EVENT, 0, 0, &d, &h), 10);
    EXPECT_EQ(ACTOR_getAnimTravel(94, ACTOR_AT_KEY_FRAME, ACTOR_AT_END, 0, 0, &d, &h), 31);
    // a code with no time, and ends the wrong way round
    EXPECT_EQ(ACTOR_getAnimTravel(92, ACTOR_AT_FIRST_EVENT, ACTOR_AT_END, 0, 0, &d, &h), -1);
    d = h = 7;
    EXPECT_EQ(ACTOR_getAnimTravel(44, 10, 5, 0, 0, &d, &h), -1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(ACTOR_getAnimHeading(92, ACTOR_AT_FIRST_EVENT), 1024);
    EXPECT_EQ(ACTOR_getAnimBallHeight(92, ACTOR_AT_FIRST_EVENT, 0), -1);
    // ball heights: 20.5 units, 7.875 units (below 8 only with the clamp)
    EXPECT_EQ(ACTOR_getAnimBallHeight(92, 0, 0), 12);
    EXPECT_EQ(ACTOR_getAnimBallHeight(93, 0, 0), -1);
    EXPECT_EQ(ACTOR_getAnimBallHeight(93, 0, 1), 0);
    EXPECT_EQ(ACTOR_getAnimBallHeight(94, 40, 1), 10); // 8 + 10 units at the end
    // the ball point travels with the root of row 44
    EXPECT_EQ(ACTOR_getAnimTravel(44, 0, 20, ACTOR_POINT_BALL, ACTOR_POINT_BALL, &d, &h), 20);
    EXPECT_EQ(d, 14);
    EXPECT_EQ(h, 0);
    // from the origin to the ball point of frame 0 of row 92: 12.5 units straight ahead
    EXPECT_EQ(ACTOR_getAnimTravel(92, 0, 0, 2, ACTOR_POINT_BALL, &d, &h), 0);
    EXPECT_EQ(d, 12);
    EXPECT_EQ(h, 0);
    // 14 units in 20 frames
    EXPECT_EQ(ACTOR_getAnimNaturalSpeed(44), MATH_fixdiv(14, 20));
    EXPECT_EQ(ACTOR_getAnimNaturalSpeed(92), 0);
}

TEST_F(Actor, MissingClipChecksAsInvalidAndQueriesAnswerAbsent)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(ACTOR_checkAnim(3), ANIM_INVALID);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "'DWBSLA2'\n");
    int d = 5, h = 5;
    for (int anim : {3, (int)ANIM_INVALID, -1, ANIM_INVALID + 200}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ACTOR_getAnimTravel(anim, 0, ACTOR_AT_END, 0, 0, &d, &h), -1) << anim;
        EXPECT_EQ(d, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(ACTOR_getAnimHeading(anim, 0), 1024);
        EXPECT_EQ(ACTOR_getAnimBallHeight(anim, 0, 1), -1);
        EXPECT_EQ(ACTOR_getAnimLength(anim), 0);
        EXPECT_EQ(ACTOR_getAnimNaturalSpeed(anim), 0);
        EXPECT_EQ(ACTOR_getAnimEventStart(anim), -1);
        EXPECT_EQ(ACTOR_getAnimEventEnd(anim), -1);
        EXPECT_EQ(ACTOR_getAnimKeyFrame(anim), -1);
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(Actor, PlayingAMissingClipKeepsThePlayingOne)
{
    int a = make();
    EXPECT_EQ(ACTOR_getAnim(a), ANIM_STAND);
    ASSERT_NE(ACTOR_getMotion(a), nullptr);
    ACTOR_playAnim(a, 92, 0, nullptr, 0, 0);
    EXPECT_EQ(ACTOR_getAnim(a), 92);
    MotionState *head = ACTOR_getMotion(a);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ACTOR_playAnim(a, 3, 0, nullptr, 0, 0), head);
    EXPECT_EQ(ACTOR_playAnim(a, ANIM_INVALID, 0, nullptr, 0, 0), head);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ACTOR_getAnim(a), 92);
    EXPECT_EQ(ACTOR_getMotion(a)->anim, ACTOR_getAnimDef(92)->motion);
    // nothing playing: the actor stands
    int b = ACTOR_create();
    actors.push_back(b);
    EXPECT_EQ(ACTOR_getAnim(b), ANIM_INVALID);
    testing::internal::CaptureStdout();
    EXPECT_NE(ACTOR_playAnim(b, 3, 0, nullptr, 0, 0), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ACTOR_getAnim(b), ANIM_STAND);
}

TEST_F(Actor, PlayingSetsTheAnimationFlagsAndHeading)
{
    int a = make();
    EXPECT_FALSE(ACTOR_isAnimRestricted(a)); // standing idle: locomotion
    EXPECT_FALSE(ACTOR_isFree(a));
    ACTOR_setHeightOffset(a, 30);
    MotionState *head = ACTOR_playAnim(a, 92, 300, nullptr, 0, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(ACTOR_isAnimRestricted(a));
    EXPECT_TRUE(ACTOR_isFree(a));
    EXPECT_EQ(ACTOR_getHeightOffset(a), 0);
    EXPECT_EQ(ACTOR_get(a)->animHeading, 300);
    EXPECT_EQ(head->heading, 300 + ACTOR_getAnimDef(92)->headingOffset);
    EXPECT_EQ(head->animIndex, 92);
    EXPECT_EQ(head->owner, ACTOR_get(a));
    // a crossfade of the row's blend-in (10 frames) from the idle
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->fadeRate, FIXED_ONE / 10);
    // played mirrored, a locomotion clip with its root motion forced; the
    // actor walks sideways slowly in kind 2, so the locomotion callback keeps
    // row 44 as its own choice
    sidewaysSlowly(a);
    head = ACTOR_playAnim(a, 44, 0, nullptr, 2, 1);
    EXPECT_TRUE(head->flags & MSTATE_MIRRORED);
    EXPECT_TRUE(head->flags & MSTATE_LOOPS);
    EXPECT_EQ(head->next, nullptr); // blend type 2: no crossfade
    EXPECT_TRUE(ACTOR_isFree(a));
    EXPECT_FALSE(ACTOR_isAnimRestricted(a));
    ACTOR_playAnim(a, 44, 0, nullptr, 2, 0);
    EXPECT_FALSE(ACTOR_isFree(a));
    // the same animation again only turns it
    ACTOR_get(a)->travelHeading = 40;
    EXPECT_EQ(ACTOR_playAnim(a, 44, 0, nullptr, 0, 0), ACTOR_getMotion(a));
    EXPECT_EQ(ACTOR_getMotion(a)->heading, 40 + 128);
}

TEST_F(Actor, OneShotAndTheAnimatedRoot)
{
    int a = make(100, 200);
    EXPECT_FALSE(ACTOR_inOneShot(a)); // standing idle: locomotion
    ACTOR_playAnim(a, 92, 0, nullptr, 0, 0);
    EXPECT_TRUE(ACTOR_inOneShot(a));
    WorldPos r{};
    int h = ACTOR_getAnimRoot(a, &r);
    EXPECT_EQ(h, ACTOR_getRootHeight(a) - 8);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, h);
    EXPECT_EQ(r.z, 200);
    ACTOR_restartLoco(a);
    EXPECT_FALSE(ACTOR_inOneShot(a));
    EXPECT_FALSE(ACTOR_inOneShot(-1));
}

TEST_F(Actor, PlacementStandsTheActorAtThePoint)
{
    int a = make(100, 200);
    AIActor *r = ACTOR_get(a);
    EXPECT_EQ(ACTOR_getAnim(a), ANIM_STAND);
    EXPECT_EQ(r->droopPitch, -6);
    EXPECT_EQ(r->headPitch, -6);
    EXPECT_TRUE(r->animScaleOn);
    EXPECT_EQ(ACTOR_getPose(a), ACTOR_getSharedPose());
    EXPECT_EQ(ACTOR_getPositionFixed(a)->x, 100 * FIXED_ONE);
    EXPECT_EQ(ACTOR_getPosition(a)->z, 200);
    EXPECT_EQ(ACTOR_getOwnTarget(a)->x, 100);
    EXPECT_EQ(ACTOR_getTarget(a)->z, 200);
    EXPECT_EQ(ACTOR_getTargetDistance(a), 0);
    Fixed p[3];
    MOTION_getPosition(ACTOR_getMotion(a), p);
    EXPECT_EQ(p[0], 100 * FIXED_ONE);
    EXPECT_EQ(p[2], 200 * FIXED_ONE);
    // placed elsewhere without reset: the target follows
    ACTOR_setHeadDroop(a, 14);
    WorldPos q{-50, 0, 10};
    ACTOR_place(a, 0, &q);
    EXPECT_EQ(ACTOR_getOwnTarget(a)->x, -50);
    EXPECT_EQ(r->headPitch, 54);
    MOTION_getPosition(ACTOR_getMotion(a), p);
    EXPECT_EQ(p[0], -50 * FIXED_ONE);
    // the target vector
    r->ownTarget = WorldPos{-50, 0, 110};
    ACTOR_updateTargetVector(a);
    EXPECT_EQ(ACTOR_getTargetDistance(a), 100);
    EXPECT_EQ(ACTOR_getTargetDZ(a), 100);
    EXPECT_EQ(ACTOR_getTargetHeading(a), 0);
    r->ownTarget = WorldPos{-80, 0, 10};
    ACTOR_updateTargetVector(a);
    EXPECT_EQ(ACTOR_getTargetDistance(a), 30);
    EXPECT_EQ(ACTOR_getTargetHeading(a), -256);
}

TEST_F(Actor, HeadDroop)
{
    int a = make();
    struct Case {
        int tiredness, pitch;
    } cases[] = {{0, -6}, {14, 54}, {-3, -6}, {20, 54}, {1, -3}, {7, 22}};
    for (const Case &c : cases) {
        ACTOR_setHeadDroop(a, c.tiredness);
        EXPECT_EQ(ACTOR_get(a)->droopPitch, c.pitch) << c.tiredness;
    }
}

TEST_F(Actor, AnimatedBallPointAndEndPosition)
{
    int a = make(100, 200);
    ACTOR_playAnim(a, 92, 0, nullptr, 2, 0);
    WorldPos b;
    EXPECT_EQ(ACTOR_getAnimBallPoint(a, &b), 12); // 20.5 units up
    EXPECT_EQ(b.z, 212);                          // 12.5 ahead
    ACTOR_playAnim(a, 93, 0, nullptr, 2, 0);
    EXPECT_EQ(ACTOR_getAnimBallPoint(a, &b), 0); // 7.875 units up
    // row 44 takes the root 14 units along the heading it is played at
    sidewaysSlowly(a);
    ACTOR_playAnim(a, 44, 256, nullptr, 2, 1);
    WorldPos end;
    ACTOR_getAnimEndPosition(a, &end);
    EXPECT_EQ(end.x, 114);
    EXPECT_EQ(end.z, 200);
    ACTOR_get(a)->driftX = FIXED_ONE / 2;
    ACTOR_get(a)->driftTicks = 6;
    ACTOR_getAnimEndPosition(a, &end);
    EXPECT_EQ(end.x, 117);
    // the ball step of row 94: rising a quarter unit a frame, clamped below 8
    ACTOR_playAnim(a, 94, 0, nullptr, 2, 0);
    FixVec3 step;
    EXPECT_EQ(ACTOR_getAnimBallStep(a, &step), 1);
    EXPECT_EQ(step.x, 0);
    EXPECT_EQ(step.z, 0);
}

TEST_F(Actor, BoneMatricesAreComputedOncePerFrame)
{
    int a = make();
    MotionBoneMatrix m[MOTION_BONES], again[MOTION_BONES];
    ACTOR_getBoneMatrices(a, m);
    EXPECT_EQ(m[0].pos.x, 100 * FIXED_ONE);
    // the cache answers until it is cleared
    ACTOR_get(a)->boneMatrices[0].pos.x = 12345;
    ACTOR_getBoneMatrices(a, again);
    EXPECT_EQ(again[0].pos.x, 12345);
    ACTOR_clearPoseCache(a);
    ACTOR_getBoneMatrices(a, again);
    EXPECT_EQ(again[0].pos.x, 100 * FIXED_ONE);
}

TEST_F(Actor, AdvanceMovesTheMotionClock)
{
    int32_t before = MOTION_system.clock;
    ACTOR_advanceAll(2 * FIXED_ONE + FIXED_ONE / 2);
    EXPECT_EQ(MOTION_system.clock - before, 640);
    EXPECT_EQ(ACTOR_getHeadTurnLimit(), 18);
    int a = make();
    ACTOR_playAnim(a, 92, 0, nullptr, 2, 0);
    ACTOR_advanceAll(3 * FIXED_ONE);
    MOTION_update(&ACTOR_get(a)->motion);
    EXPECT_EQ(ACTOR_getAnimFrame(a), 3);
}

TEST_F(Actor, LifeCycle)
{
    int a = ACTOR_create();
    ASSERT_GE(a, 0);
    EXPECT_NE(ACTOR_get(a), nullptr);
    EXPECT_EQ(ACTOR_get(a)->motion, nullptr);
    EXPECT_EQ(ACTOR_destroy(a), 1);
    EXPECT_EQ(ACTOR_destroy(a), 0);
    EXPECT_EQ(ACTOR_destroy(-1), 0);
    EXPECT_EQ(ACTOR_get(a), nullptr);
    // no actor: absent answers, nothing written
    EXPECT_EQ(ACTOR_getSpeed(a), 0);
    EXPECT_EQ(ACTOR_getAnim(a), ANIM_INVALID);
    EXPECT_EQ(ACTOR_playAnim(a, 92, 0, nullptr, 0, 0), nullptr);
    ACTOR_setFlags(a, 4);
    EXPECT_EQ(ACTOR_getFlags(a), 0u);
    // the pool has room for every figure and then some
    for (int i = 0; i < ACTOR_MAX; i++)
        actors.push_back(ACTOR_create());
    EXPECT_EQ(ACTOR_create(), -1);
}

TEST_F(Actor, Accessors)
{
    int a = make();
    AIActor *r = ACTOR_get(a);
    ACTOR_putFlags(a, 0x10);
    ACTOR_setFlags(a, 0x3);
    ACTOR_clearFlags(a, 0x1);
    ACTOR_toggleFlags(a, 0x12);
    EXPECT_EQ(ACTOR_getFlags(a), 0x0u);
    ACTOR_setDesiredSpeed(a, 5 * FIXED_ONE, 0);
    EXPECT_EQ(ACTOR_getDesiredSpeed(a), 5 * FIXED_ONE);
    r->timedRun = true;
    ACTOR_setDesiredSpeed(a, 2 * FIXED_ONE, 0);
    EXPECT_EQ(ACTOR_getDesiredSpeed(a), 5 * FIXED_ONE);
    ACTOR_setDesiredSpeed(a, 2 * FIXED_ONE, 1);
    EXPECT_EQ(ACTOR_getDesiredSpeed(a), 2 * FIXED_ONE);
    ACTOR_setAnimScale(a, FIXED_ONE / 2);
    EXPECT_EQ(ACTOR_getAnimScale(a), FIXED_ONE / 2);
    ACTOR_enableAnimScale(a, 0);
    EXPECT_EQ(ACTOR_getAnimScale(a), FIXED_ONE);
    r->facing = 10;
    r->travelHeading = 20;
    EXPECT_EQ(ACTOR_getHeading(a), 10);
    r->velocity.dist = FIXED_ONE;
    EXPECT_EQ(ACTOR_getHeading(a), 20);
    EXPECT_EQ(ACTOR_getSpeed(a), FIXED_ONE);
    r->pos.x = -FIXED_ONE / 2 - 1;
    EXPECT_EQ(ACTOR_getPosition(a)->x, -1);
    r->pos.x = FIXED_ONE / 2;
    EXPECT_EQ(ACTOR_getPosition(a)->x, 1);
}

// ---- scene lists ----

TEST_F(Actor, SceneListRing)
{
    static ActorSceneEntry lists[ACTOR_SCENE_SLOTS + 1][2];
    for (auto &l : lists) {
        std::memset(l, 0, sizeof l);
        std::strcpy(l[0].name, "ASSNBA3");
        std::strcpy(l[1].name, "NOSUCH");
    }
    EXPECT_EQ(ACTOR_addAnimList(nullptr, 2), -1);
    std::vector<int> ids;
    for (int i = 0; i < ACTOR_SCENE_SLOTS; i++) {
        int id = ACTOR_addAnimList(lists[i], 2);
        ASSERT_EQ(id, ANIM_INVALID + i * ACTOR_SCENE_ENTRIES);
        ids.push_back(id);
    }
    EXPECT_EQ(ACTOR_addAnimList(lists[ACTOR_SCENE_SLOTS], 2), -1);
    EXPECT_EQ(lists[0][0].clip, ACTOR_getAnimDef(92)->motion);
    EXPECT_EQ(lists[0][1].clip, nullptr);
    EXPECT_EQ(ACTOR_getSceneEntry(ids[3] + 1), &lists[3][1]);
    EXPECT_EQ(ACTOR_getSceneEntry(ids[3] + 2), nullptr);
    EXPECT_EQ(ACTOR_removeAnimList(ANIM_INVALID + 3 * ACTOR_SCENE_ENTRIES + 1), 0);
    EXPECT_EQ(ACTOR_removeAnimList(100), 0);
    EXPECT_EQ(ACTOR_removeAnimList(ids[3]), 1);
    EXPECT_EQ(ACTOR_removeAnimList(ids[3]), 0);
    EXPECT_EQ(ACTOR_getSceneEntry(ids[3]), nullptr);
    EXPECT_EQ(ACTOR_addAnimList(lists[ACTOR_SCENE_SLOTS], 2), ids[3]);
}

// ---- animation sets ----

TEST(ActorSets, SetOperations)
{
    const int16_t list[] = {10, 20, 30, 20};
    EXPECT_EQ(ACTOR_setIntersect(0xC, 0x6), 0x4u);
    EXPECT_EQ(ACTOR_setMinus(0xC, 0x6), 0x8u);
    EXPECT_TRUE(ACTOR_isSingleMember(0));
    EXPECT_TRUE(ACTOR_isSingleMember(0x8));
    EXPECT_FALSE(ACTOR_isSingleMember(0x9));
    EXPECT_EQ(ACTOR_memberBit(20, list, 4), 0x2u);
    EXPECT_EQ(ACTOR_memberBit(40, list, 4), 0u);
    EXPECT_EQ(ACTOR_pickFirstMember(0xC, list, 4), 30);
    EXPECT_EQ(ACTOR_pickFirstMember(0, list, 4), 0);
    EXPECT_EQ(ACTOR_pickFirstMember(0xC, nullptr, 4), 0);
    EXPECT_EQ(ACTOR_pickFirstMember(0xC, list, 0), 0);
    int index = 5;
    RNG_seed(7);
    RNG_state before = RNG_getState();
    EXPECT_EQ(ACTOR_pickRandomMember(0, list, 4, &index), 0);
    EXPECT_EQ(index, -1);
    RNG_state after = RNG_getState();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(ActorSets, UniformPickDrawsOncePerMember)
{
    const int16_t list[] = {10, 20, 30, 40, 50};
    std::map<int, int> seen;
    RNG_seed(99);
    for (int n = 0; n < 3000; n++) {
        RNG_state s = RNG_getState();
        int index;
        int pick = ACTOR_pickRandomMember(0x1D, list, 5, &index); // 10, 30, 40, 50
        ASSERT_NE(pick, 20);
        ASSERT_EQ(list[index], pick);
        seen[pick]++;
        RNG_state after = RNG_getState();
        RNG_setState(s);
        for (int d = 0; d < 4; d++)
            RNG_next();
        RNG_state drawn = RNG_getState();
        ASSERT_EQ(std::memcmp(&after, &drawn, sizeof after), 0);
    }
    for (int a : {10, 30, 40, 50})
        EXPECT_NEAR(seen[a], 750, 120) << a;
}

TEST(ActorSets, StumblePicks)
{
    RNG_seed(5);
    EXPECT_EQ(ACTOR_pickStumbleAnim(0x100000 | 0x20), 0);
    RNG_state before = RNG_getState();
    EXPECT_EQ(ACTOR_pickStumbleAnim(0x2 | 0x100000 | 0x20), 263);
    RNG_state after = RNG_getState();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "a single candidate draws nothing";
    // 0x1 | 0x200000 | 0x10 | 0x100: 245 alone
    EXPECT_EQ(ACTOR_pickStumbleAnim(0x1 | 0x200000 | 0x10 | 0x100), 245);
    // a mask that would leave nothing narrows nothing: 0x2 | 0x10 | 0x200 keeps 260 and 266 of 0x10,
    // and 0x200 holds neither
    std::map<int, int> seen;
    for (int n = 0; n < 200; n++)
        seen[ACTOR_pickStumbleAnim(0x2 | 0x10 | 0x200 | 0x1000)]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[260], 0);
    EXPECT_GT(seen[266], 0);
}

TEST(ActorSets, TackledPicks)
{
    RNG_seed(6);
    EXPECT_EQ(ACTOR_pickTackledAnim(0x40 | 0x100), 0);
    std::map<int, int> seen;
    for (int n = 0; n < 200; n++)
        seen[ACTOR_pickTackledAnim(0x4)]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[195], 0);
    EXPECT_GT(seen[196], 0);
    EXPECT_EQ(ACTOR_pickTackledAnim(0x8 | 0x40 | 0x100), 26);
    seen.clear();
    for (int n = 0; n < 600; n++)
        seen[ACTOR_pickTackledAnim(0x8 | 0x10 | 0x40)]++;
    EXPECT_EQ(seen.size(), 6u); // 0x40 is not looked at
    // 0x100000 would leave nothing of the side set: only 0x200 narrows
    for (int n = 0; n < 20; n++) {
        int pick = ACTOR_pickTackledAnim(0x2 | 0x100000 | 0x200);
        EXPECT_TRUE(pick == 64 || pick == 62) << pick;
    }
}

TEST(ActorSets, IdlePicks)
{
    RNG_seed(8);
    std::map<int, int> seen;
    for (int n = 0; n < 3000; n++)
        seen[ACTOR_pickIdleAnim(0x400 | 0x40 | 0x20)]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[190], 2000, 120);
    EXPECT_NEAR(seen[382], 1000, 120);
    // without 0x20 the rare idles are removed: 382 is one
    seen.clear();
    for (int n = 0; n < 200; n++)
        seen[ACTOR_pickIdleAnim(0x400 | 0x40)]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[190], 0);
    EXPECT_GT(seen[382], 0);
    seen.clear();
    for (int n = 0; n < 2000; n++)
        seen[ACTOR_pickIdleAnim(0x200)]++;
    EXPECT_EQ(seen.count(289), 0u);
    for (int rare : {186, 203, 204, 279, 278, 286, 288, 287, 381, 384, 383})
        EXPECT_EQ(seen.count(rare), 0u) << rare;
    EXPECT_EQ(seen.size(), 14u);
}

TEST(ActorSets, NumberedLists)
{
    RNG_seed(9);
    std::map<int, int> seen;
    for (int n = 0; n < 400; n++)
        seen[ACTOR_pickListAnim(4)]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count(468), 0u);
    EXPECT_GT(seen[187], 0);
    EXPECT_GT(seen[188], 0);
    EXPECT_EQ(ACTOR_pickListAnim(5), 461);
    EXPECT_EQ(ACTOR_pickListAnim(6), 0);
    EXPECT_EQ(ACTOR_pickListAnim(-1), 0);
    seen.clear();
    for (int n = 0; n < 800; n++)
        seen[ACTOR_pickListAnim(3)]++;
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(Actor, FollowRestriction)
{
    int a = make();
    EXPECT_TRUE(ACTOR_canFollowAnim(a, 92));
    // an action row that is not in the restricted list
    ACTOR_playAnim(a, 92, 0, nullptr, 2, 0);
    EXPECT_TRUE(ACTOR_canFollowAnim(a, 92));
    // an action row of the list (its clip need not be in this bank)
    AIActor *r = ACTOR_get(a);
    r->animRow = ACTOR_getAnimDef(263);
    EXPECT_FALSE(ACTOR_canFollowAnim(a, 1));
    r->animFlags &= (uint8_t)~ACTORANIM_ACTION;
    EXPECT_TRUE(ACTOR_canFollowAnim(a, 1));
}

// ---- the demo bank ----

TEST(ActorDemoBank, EveryRowLinksAndItsOffsetsHold)
{
    std::vector<uint8_t> bank = testbanks::gameBank();
    ASSERT_GT(bank.size(), 16u);
    ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
    int travelling = 0, events = 0;
    for (int i = 0; i < ANIM_ROWS; i++) {
        const AnimDef *row = ACTOR_getAnimDef(i);
        ASSERT_EQ(ACTOR_checkAnim(i), i);
        EXPECT_EQ((row->flags & ANIMFLAG_LOOPS) != 0, row->next == i) << i;
        events += (row->flags & ANIMFLAG_EVENTS) != 0;
        int d, h;
        ASSERT_GE(ACTOR_getAnimTravel(i, 0, ACTOR_AT_END, 0, 0, &d, &h), 0) << i;
        if (d) {
            travelling++;
            EXPECT_EQ(h, 0) << i;
        } else {
            EXPECT_EQ(ACTOR_getAnimHeading(i, 0), 0) << i;
        }
    }
    EXPECT_GT(travelling, 50);
    EXPECT_GT(events, 100);
    ACTOR_purgeAnims();
}

// The rows the dead-ball takers play or measure: the kick-off's side-foot
// pass (and its mirror) and the goal kick meet the ball in a contact window
// that is also their key frame, the goal kick travels to it, the throw-in
// stance holds the ball above the head at its key frame, and the wall rows
// are there to play.
TEST(ActorDemoBank, DeadBallRows)
{
    std::vector<uint8_t> bank = testbanks::gameBank();
    ASSERT_GT(bank.size(), 16u);
    ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
    for (int row : {461, 462, 437}) {
        const int first = ACTOR_getAnimEventStart(row);
        EXPECT_GT(first, 0) << row;
        EXPECT_GT(ACTOR_getAnimEventEnd(row), first) << row;
        EXPECT_EQ(ACTOR_getAnimKeyFrame(row), first) << row;
        EXPECT_LT(ACTOR_getAnimBallHeight(row, ACTOR_AT_FIRST_EVENT, 1), 16) << row << ": the ball on the ground";
    }
    int d = 0, h = 0;
    ACTOR_getAnimTravel(437, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
    EXPECT_GT(d, 16) << "the goal kick's run-up";
    EXPECT_GE(ACTOR_getAnimKeyFrame(3), 0);
    EXPECT_GT(ACTOR_getAnimBallHeight(3, ACTOR_AT_KEY_FRAME, 1), 80) << "the ball above the head";
    for (int row : {119, 197, 198, 199, 200, 201, 202}) {
        EXPECT_EQ(ACTOR_checkAnim(row), row);
        EXPECT_GT(ACTOR_getAnimLength(row), 0) << row;
    }
    ACTOR_purgeAnims();
}

// The trap rows of the seek's two choosers, its lunges and the stop-ball
// trick: each meets the ball at a first event (frame 1 or later), and its
// ball point there lies in the height band its chooser picks it for.
TEST(ActorDemoBank, TrapRowsMeetTheBallAtTheirHeights)
{
    std::vector<uint8_t> bank = testbanks::gameBank();
    ASSERT_GT(bank.size(), 16u);
    ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
    constexpr int FOOT = 0, THIGH = 1, CHEST = 2, HIGH = 3;
    const struct Band {
        int lo, hi;
    } bands[] = {{0, 32}, {33, 64}, {73, 120}, {57, 80}};
    const struct Row {
        int row, band;
    } rows[] = {
        {237, FOOT},  {238, FOOT},  {500, FOOT},  {501, FOOT},  {486, FOOT},  {487, FOOT},  {488, FOOT},
        {489, FOOT},  {490, FOOT},  {491, FOOT},  {502, FOOT},  {480, FOOT},  {481, FOOT},  {482, FOOT},
        {483, FOOT},  {492, FOOT},  {493, FOOT},  {521, FOOT},  {522, FOOT},  {562, FOOT},  {531, THIGH},
        {532, THIGH}, {533, THIGH}, {534, THIGH}, {535, THIGH}, {541, THIGH}, {542, THIGH}, {543, THIGH},
        {544, THIGH}, {547, THIGH}, {545, HIGH},  {539, HIGH},  {540, HIGH},  {529, CHEST}, {530, CHEST},
        {537, CHEST}, {538, CHEST}, {231, CHEST}, {232, CHEST}, {233, CHEST},
    };
    for (const Row &r : rows) {
        EXPECT_GE(ACTOR_getAnimEventStart(r.row), 1) << r.row;
        const int h = ACTOR_getAnimBallHeight(r.row, ACTOR_AT_FIRST_EVENT, 1);
        EXPECT_GE(h, bands[r.band].lo) << r.row;
        EXPECT_LE(h, bands[r.band].hi) << r.row;
        int d = 0, heading = 0;
        ACTOR_getAnimTravel(r.row, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &heading);
        if (r.row != 562) {
            EXPECT_GT(d, 0) << r.row << ": root travel up to the contact";
        }
    }
    ACTOR_purgeAnims();
}

// The tackles: at the key frame of every tackle row the clip's ball point
// lies at a foot (bone 17 or 21), within 16 high and 28 across.
TEST(ActorDemoBank, TackleRowsMeetTheBallWithAFoot)
{
    std::vector<uint8_t> bank = testbanks::gameBank();
    ASSERT_GT(bank.size(), 16u);
    ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
    const int a = ACTOR_create();
    ASSERT_GE(a, 0);
    std::vector<int> rows = {91, 273, 274, 523, 527, 563, 564, 565, 566, 567};
    for (int r = 205; r <= 220; r++)
        rows.push_back(r);
    for (int r = 256; r <= 259; r++)
        rows.push_back(r);
    for (int row : rows) {
        const int key = ACTOR_getAnimKeyFrame(row);
        ASSERT_GT(key, 0) << row;
        const WorldPos at{100, 0, 200};
        ACTOR_place(a, 1, &at);
        ACTOR_setStartTime(a, key);
        ACTOR_playAnim(a, row, 0, nullptr, 2, 1);
        ACTOR_clearPoseCache(a);
        WorldPos ball;
        ACTOR_getAnimBallPoint(a, &ball);
        MotionBoneMatrix m[MOTION_BONES];
        ACTOR_getBoneMatrices(a, m);
        bool met = false;
        for (int bone : {17, 21}) {
            const int fx = m[bone].pos.x >> 16, fy = m[bone].pos.y >> 16, fz = m[bone].pos.z >> 16;
            met = met || (std::abs(fy - ball.y) <= 16 && GEOM_approxLength(fx - ball.x, fz - ball.z) <= 28);
        }
        EXPECT_TRUE(met) << "row " << row << " ball at " << ball.x << " " << ball.y << " " << ball.z;
    }
    ACTOR_destroy(a);
    ACTOR_purgeAnims();
}

// The skill move's rows: the settling touch meets the ball at the foot at
// its first event; the two side-steps (one the other's mirror) take the
// ball across at their key frame and step the root aside past it, to
// opposite sides.
TEST(ActorDemoBank, SkillMoveRows)
{
    std::vector<uint8_t> bank = testbanks::gameBank();
    ASSERT_GT(bank.size(), 16u);
    ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
    EXPECT_GE(ACTOR_getAnimEventStart(73), 1);
    EXPECT_LT(ACTOR_getAnimBallHeight(73, ACTOR_AT_FIRST_EVENT, 1), 16);
    int side[2] = {};
    for (int i = 0; i < 2; i++) {
        const int row = 182 + i;
        const int key = ACTOR_getAnimKeyFrame(row);
        ASSERT_GT(key, 0) << row;
        EXPECT_EQ(ACTOR_getAnimEventStart(row), key) << row;
        EXPECT_GT(ACTOR_getAnimEventEnd(row), key) << row;
        EXPECT_LT(ACTOR_getAnimBallHeight(row, ACTOR_AT_KEY_FRAME, 1), 16) << row;
        int d = 0, h = 0;
        ASSERT_GE(ACTOR_getAnimTravel(row, key, ACTOR_AT_LAST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h), 0);
        EXPECT_GE(d, 24) << row << ": the step aside";
        // The side of the step seen along the clip's start heading.
        side[i] = ACTOR_normHeading(h - ACTOR_getAnimHeading(row, 0));
        EXPECT_GT(std::abs(side[i]), 128) << row << ": aside, not ahead";
    }
    EXPECT_LT((int64_t)side[0] * side[1], 0) << side[0] << " " << side[1];
    ACTOR_purgeAnims();
}

// The bank's face set: the actor starts its clips, crossfading into a new
// one; a clip the bank does not have is refused.
TEST(ActorDemoBank, FaceClipsPlayThroughTheActor)
{
    std::vector<uint8_t> bank = testbanks::gameBank();
    ASSERT_GT(bank.size(), 16u);
    ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
    EXPECT_EQ(ACTOR_playFace(3, 1, 0), -1) << "faces are off until switched on";
    FACE_reset(1);
    ASSERT_EQ(ACTOR_playFace(3, 1, 0), 0);
    const FaceState *head = FACE_getHead(3);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->faceWeight, FACE_WEIGHT_ONE);
    EXPECT_EQ(head->faceFlags & (FACEFLAG_LOOPS | FACEFLAG_CONTINUE), 0) << "flags 0";
    ASSERT_EQ(ACTOR_playFace(3, 2, 8), 0);
    head = FACE_getHead(3);
    ASSERT_NE(head->next, nullptr) << "the old clip stays under the crossfade";
    EXPECT_EQ(head->faceWeight, 0);
    EXPECT_EQ(head->faceFadeRate, FACE_WEIGHT_ONE / 8);
    EXPECT_EQ(ACTOR_playFace(3, 999, 0), -3);
    EXPECT_EQ(ACTOR_playFace(3, 999, 8), -3);
    ACTOR_purgeAnims();
}

namespace {
Fixed g_carried[3];
int g_carries = 0;
int g_holder = 0;
void carry(const Fixed p[3])
{
    std::memcpy(g_carried, p, sizeof g_carried);
    g_carries++;
}
int isHolder(int) { return g_holder; }
} // namespace

TEST_F(Actor, CarriedBallFollowsTheAnimatedBallPoint)
{
    ACTOR_setCallbacks(nullptr, carry, nullptr, nullptr, isHolder, nullptr, nullptr);
    int a = make(100, 200);
    ACTOR_playAnim(a, 92, 0, nullptr, 2, 0);
    g_carries = 0;
    g_holder = 1;
    ACTOR_updateCarriedBall(a); // the window is shut
    EXPECT_EQ(g_carries, 0);
    ACTOR_get(a)->animFlags |= ACTORANIM_BALL_WINDOW;
    g_holder = 0;
    ACTOR_updateCarriedBall(a); // not the carrier
    EXPECT_EQ(g_carries, 0);
    g_holder = 1;
    ACTOR_updateCarriedBall(a);
    ASSERT_EQ(g_carries, 1);
    EXPECT_EQ(g_carried[0], 100 * FIXED_ONE);
    EXPECT_EQ(g_carried[1], 12 * FIXED_ONE + FIXED_ONE / 2); // 20.5 up, lowered by 8
    EXPECT_EQ(g_carried[2], 212 * FIXED_ONE + FIXED_ONE / 2);
    // a figure of half the size reaches half as far
    ACTOR_setBodyScale(a, FIXED_ONE / 2);
    ACTOR_enableBodyScale(a, 1);
    ACTOR_updateCarriedBall(a);
    EXPECT_EQ(g_carried[1], 6 * FIXED_ONE + FIXED_ONE / 4);
    EXPECT_EQ(g_carried[2], 206 * FIXED_ONE + FIXED_ONE / 4);
    WorldPos b;
    EXPECT_EQ(ACTOR_getAnimBallPoint(a, &b), 6);
    // start-up empties the callbacks
    ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
    int c = make();
    ACTOR_get(c)->animFlags |= ACTORANIM_BALL_WINDOW;
    g_carries = 0;
    ACTOR_updateCarriedBall(c);
    EXPECT_EQ(g_carries, 0);
}
