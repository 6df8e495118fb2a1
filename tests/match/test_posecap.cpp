// Pose capture: two snapshots of the figures, the ball and the camera,
// read back interpolated by the fraction of a step.
#include <gtest/gtest.h>

#include "match/actor.h"
#include "match/ball.h"
#include "match/posecap.h"
#include "match/records.h"
#include "presentation/camera.h"
#include "shell/event.h"
#include "tests/match/banks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compares raw bytes, padding included, so it holds for poses that were copied or cleared whole,
// not merely set field by field.
bool samePose(const MotionPose &a, const MotionPose &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writes the camera state words directly. Heading and pitch share word 0 as 16-bit halves: 0x1234
// and 0x0F00 give 0x12340F00. A pitch above 0xFFFF would spill into the heading. The words not set
// here are zeroed.
void setCamera(uint32_t heading, uint32_t pitch, int32_t fov, int32_t eyeX, int32_t roll)
{
    uint32_t *w = CAMERA_getState()->words;
    std::memset(w, 0, sizeof(uint32_t) * 9);
    w[0] = heading << 16 | pitch;
    w[1] = (uint32_t)fov;
    w[2] = (uint32_t)eyeX;
    w[8] = (uint32_t)roll;
}

// Runs the capture against the real global player, ball, camera and event state, with two actors
// as players 0 and 1.
class PoseCapture : public ::testing::Test {
protected:
    std::vector<uint8_t> bank;
    // gtest calls TearDown even when an ASSERT ends SetUp early, so an actor not yet created
    // reaches ACTOR_destroy as -1.
    int actors[2] = {-1, -1};

    void SetUp() override
    {
        bank = testbanks::gameBank();
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        std::memset(AI_players, 0, sizeof AI_players);
        for (int i = 0; i < 2; i++) {
            actors[i] = ACTOR_create();
            ASSERT_GE(actors[i], 0);
            // Actor 0 starts at x 0 and actor 1 at x 100, both at z 48; the expected positions in
            // the tests build on these.
            WorldPos p{100 * i, 0, 48};
            ACTOR_place(actors[i], 1, &p);
            // A dbId of 0 marks an absent player, so numbering starts at 1 to have both captured.
            AI_players[i].dbId = 1 + i;
            AI_players[i].actor = actors[i];
        }
        AI_players[1].actor = actors[1];
        std::memset(&BALL_state, 0, sizeof BALL_state);
        setCamera(0, 0, 0, 0, 0);
        EVENT_reset();
        POSECAP_init();
    }
    void TearDown() override
    {
        for (int a : actors)
            ACTOR_destroy(a);
        ACTOR_purgeAnims();
        // The player table is global and outlives the fixture, so it must not keep indices of
        // destroyed actors.
        std::memset(AI_players, 0, sizeof AI_players);
        EVENT_reset();
    }
    void moveActor(int i, int x, int z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[i], 0, &p);
    }
};

TEST_F(PoseCapture, NothingCapturedGivesTheReferencePose)
{
    EXPECT_EQ(POSECAP_getCount(), 0);
    MotionPose pose;
    // The filler makes sure that a pose left unwritten cannot pass for the reference pose.
    std::memset(&pose, 0x5A, sizeof pose);
    EXPECT_EQ(POSECAP_getPose(0, &pose, 1, FIXED_ONE / 2), 0u);
    EXPECT_TRUE(samePose(pose, MOTION_system.referencePose));
}

TEST_F(PoseCapture, FirstCaptureFillsBothSlots)
{
    setCamera(0x1234, 0x0F00, 40 << 16, 5 << 16, 7);
    POSECAP_update();
    EXPECT_EQ(POSECAP_getCount(), 1);
    // With a single capture there is nothing older to blend from, so it goes into both slots and
    // every fraction reads the same.
    EXPECT_EQ(std::memcmp(POSECAP_getSlot(0), POSECAP_getSlot(1), sizeof(PoseSnapshot)), 0);
    // Captured positions are 16.16 fixed point, while WorldPos holds whole units.
    EXPECT_EQ(POSECAP_getSlot(0)->positions[1].x, 100 << 16);
    MotionPose a, b;
    POSECAP_getPose(0, &a, 1, 0);
    POSECAP_getPose(0, &b, 1, FIXED_ONE / 3);
    EXPECT_TRUE(samePose(a, b));
    // Two empty poses would also be equal, so this proves that something was sampled.
    EXPECT_FALSE(samePose(a, MotionPose{}));
    int32_t heading, pitch, fov, roll;
    FixVec3 eye;
    POSECAP_getCamera(&eye, &heading, &pitch, &fov, &roll, 1, FIXED_ONE / 3);
    EXPECT_EQ(heading, 0x1234);
    EXPECT_EQ(pitch, 0x0F00);
    EXPECT_EQ(fov, 40 << 16);
    EXPECT_EQ(eye.x, 5 << 16);
    EXPECT_EQ(roll, 7);
}

TEST_F(PoseCapture, PositionsAndCameraInterpolate)
{
    setCamera(0xFF00, 0x0100, 30 << 16, 0, 100);
    POSECAP_update();
    moveActor(0, 96, 48);
    // Both angles cross the 16-bit wrap, in opposite directions. Heading goes from 0xFF00 to
    // 0x0100, 0x200 forward, so half a step adds 0x100 and lands on 0; a quarter adds 0x80 and
    // gives 0xFF80.
    setCamera(0x0100, 0xFF00, 50 << 16, 64 << 16, 200);
    POSECAP_update();
    EXPECT_EQ(POSECAP_getCount(), 2);

    FixVec3 t0[11], t1[11], lines[2], ref, ball;
    uint32_t word;
    POSECAP_getPositions(t0, t1, lines, &ref, &ball, &word, 1, FIXED_ONE / 2);
    EXPECT_EQ(t0[0].x, 48 << 16);
    EXPECT_EQ(t0[0].z, 48 << 16);
    // Outputs passed as null are skipped. Fraction 0 reads the older capture and FIXED_ONE the
    // newer.
    POSECAP_getPositions(t0, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0);
    EXPECT_EQ(t0[0].x, 0);
    POSECAP_getPositions(t0, nullptr, nullptr, nullptr, nullptr, nullptr, 1, FIXED_ONE);
    EXPECT_EQ(t0[0].x, 96 << 16);
    // one step further back: the newer slot is the older capture
    POSECAP_getPositions(t0, nullptr, nullptr, nullptr, nullptr, nullptr, 2, FIXED_ONE);
    EXPECT_EQ(t0[0].x, 0);

    int32_t heading, pitch, fov, roll;
    FixVec3 eye;
    POSECAP_getCamera(&eye, &heading, &pitch, &fov, &roll, 1, FIXED_ONE / 2);
    EXPECT_EQ(heading, 0x0000); // along the shorter arc, not 0x8000
    EXPECT_EQ(pitch, 0x0000);
    EXPECT_EQ(fov, 40 << 16);
    EXPECT_EQ(eye.x, 32 << 16);
    EXPECT_EQ(roll, 150);
    POSECAP_getCamera(nullptr, &heading, nullptr, nullptr, nullptr, 1, FIXED_ONE / 4);
    EXPECT_EQ(heading, 0xFF80);
    POSECAP_getCamera(nullptr, &heading, nullptr, nullptr, nullptr, 1, 0);
    EXPECT_EQ(heading, 0xFF00);
}

TEST_F(PoseCapture, CameraCutCapturesTwice)
{
    setCamera(0x1000, 0, 0, 0, 0);
    POSECAP_update();
    moveActor(0, 480, 0);
    setCamera(0x9000, 0, 0, 0, 0);
    EVENT_post(EVENT_CAMERA_CHANGED);
    // The pending event makes this update overwrite both slots, so nothing is blended across the
    // cut. Otherwise half a step would show actor 0 at x 240, where he never stood.
    POSECAP_update();
    EXPECT_EQ(POSECAP_getCount(), 2);
    EXPECT_EQ(std::memcmp(POSECAP_getSlot(0), POSECAP_getSlot(1), sizeof(PoseSnapshot)), 0);
    // Fraction 0 is the telling one: an older slot still holding the first capture would give
    // heading 0x1000 and x 0.
    for (Fixed f : {Fixed(0), Fixed(FIXED_ONE / 3), Fixed(FIXED_ONE)}) {
        int32_t heading;
        FixVec3 t0[11];
        POSECAP_getCamera(nullptr, &heading, nullptr, nullptr, nullptr, 1, f);
        POSECAP_getPositions(t0, nullptr, nullptr, nullptr, nullptr, nullptr, 1, f);
        EXPECT_EQ(heading, 0x9000) << f;
        EXPECT_EQ(t0[0].x, 480 << 16) << f;
    }
    // the request was used up
    moveActor(0, 0, 0);
    POSECAP_update();
    FixVec3 t0[11];
    POSECAP_getPositions(t0, nullptr, nullptr, nullptr, nullptr, nullptr, 1, FIXED_ONE / 2);
    // Blending is back: halfway from 480 to 0. Had the request persisted, both slots would hold 0.
    EXPECT_EQ(t0[0].x, 240 << 16);
}

TEST_F(PoseCapture, WithoutPosesACaptureKeepsPositionsAndKeyFlags)
{
    POSECAP_update();
    // Copied by value, since the later captures rewrite the slot behind the pointer.
    const PoseSnapshot sampled = *POSECAP_getSlot(0);
    POSECAP_init();
    // Has to follow POSECAP_init, which switches poses back on, as the end of this test relies on.
    POSECAP_setPoses(0);
    moveActor(1, 240, 48);
    POSECAP_update();
    const PoseSnapshot *s = POSECAP_getSlot(0);
    EXPECT_EQ(s->positions[1].x, 240 << 16);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(s->keyFlags[i], sampled.keyFlags[i]) << i;
        // The earlier capture had filled these poses, so finding them empty also shows that
        // POSECAP_init clears the slots.
        EXPECT_TRUE(samePose(s->poses[i], MotionPose{})) << i; // left as they were
    }
    // on again with the next start
    POSECAP_init();
    POSECAP_update();
    EXPECT_TRUE(samePose(POSECAP_getSlot(0)->poses[0], sampled.poses[0]));
}

TEST_F(PoseCapture, AbsentPlayersKeepTheirSlot)
{
    POSECAP_update();
    AI_players[1].dbId = 0;
    moveActor(1, 960, 960);
    POSECAP_update();
    // A second capture after the player left, so that both slots have been rewritten without him.
    POSECAP_update();
    for (int s = 0; s < 2; s++)
        EXPECT_EQ(POSECAP_getSlot(s)->positions[1].x, 100 << 16) << s;
    FixVec3 t0[11];
    POSECAP_getPositions(t0, nullptr, nullptr, nullptr, nullptr, nullptr, 1, FIXED_ONE / 2);
    EXPECT_EQ(t0[1].x, 100 << 16);
}

TEST_F(PoseCapture, BallWordPacksPhaseAndHeading)
{
    BALL_state.rollPhase = 0x3FFF0;
    BALL_state.heading = -4; // 10-bit
    BALL_state.fixPos = {0, 7 << 16, 0};
    POSECAP_update();
    // The phase sits above bit 12 and the heading in the low 10 bits, where -4 becomes 0x3FC.
    EXPECT_EQ(POSECAP_getSlot(0)->ballWord, (0x3FFF0u << 12) | 0x3FCu);
    // The phase wraps at 0x40000, so from 0x3FFF0 to 0x10 is 0x20 forward; half of that lands
    // exactly on 0.
    BALL_state.rollPhase = 0x10; // wrapped
    BALL_state.heading = 200;
    BALL_state.fixPos = {96 << 16, 7 << 16, 0};
    POSECAP_update();
    FixVec3 ball;
    uint32_t word;
    POSECAP_getPositions(nullptr, nullptr, nullptr, nullptr, &ball, &word, 1, FIXED_ONE / 2);
    EXPECT_EQ(ball.x, 48 << 16);
    // The heading is not blended: midway between -4 and 200 would be 98.
    EXPECT_EQ(word, 200u); // forward through the wrap: phase 0, the newer heading
    POSECAP_getPositions(nullptr, nullptr, nullptr, nullptr, nullptr, &word, 1, 0);
    EXPECT_EQ(word, (0x3FFF0u << 12) | 0x3FCu);
    POSECAP_getPositions(nullptr, nullptr, nullptr, nullptr, nullptr, &word, 1, FIXED_ONE);
    EXPECT_EQ(word, (0x10u << 12) | 200u);
}

} // namespace
