// The simulation step: tick accounting, the scheduler that cuts steps at
// requested instants, and the command stream applied at frame boundaries.
#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "match/ai.h"
#include "match/aicmd.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/fouls.h"
#include "match/player/setpiece.h"
#include "match/rules/narr.h"
#include "match/rules/rules.h"
#include "match/rules/shootout.h"
#include "match/rules/teamframe.h"
#include "match/statehash.h"
#include "match/stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t ONE = 1 << 16;

class SimStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        // The statistics and the territory counters count every step in play.
        std::memset(&STATS_match, 0, sizeof STATS_match);
        for (uint32_t &t : PITCH_geometry.territoryTicks)
            t = 0;
        for (uint16_t &t : PITCH_geometry.territoryPercent)
            t = 0;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        RESTART_reset();
        // The rules' record and the shoot-out start cleared, as at a match start.
        const int referee = RULES_block.refereeActor;
        RULES_block = RulesBlock{};
        RULES_block.refereeActor = referee;
        SHOOTOUT_state = ShootoutState{};
        RULES_clearFoulRecord();
        RULES_clearOffsideSnapshot();
        NARR_reset();
        SETPIECE_resetAim();
        // The commentary draws from the library generator and tells the
        // narrative tracker what it sees: its state starts as at a match
        // start, its generator seeded.
        RAND_seed(0);
        AIAUD_startMatch();
        TEAM_resetFrame();
        AI_initScheduler();
        AI_resetSpaceRotation();
        AICMD_close();
        ASSERT_TRUE(AICMD_open());
    }
    void TearDown() override { AICMD_close(); }
};

TEST_F(SimStep, ScheduledInstantEndsAFrameOnTheWholeTick)
{
    AI_clock.tickFraction = ONE / 4;
    ASSERT_EQ(AI_scheduleTick(3), 1);
    int32_t at[4];
    ASSERT_EQ(AI_schedulerEntries(at, 4), 1);
    EXPECT_EQ(at[0], 3 * ONE - ONE / 4); // 2.75 ticks from now

    std::vector<uint32_t> frames;
    std::vector<int32_t> fractions;
    for (int i = 0; i < 4; i++) {
        AI_tick(ONE, ONE);
        frames.push_back(AI_getFrameCount());
        fractions.push_back(AI_getTickFraction());
    }
    // The third step is cut at the instant: whole tick 3, no fraction left;
    // the cut-off quarter is carried into the fourth.
    EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(fractions, (std::vector<int32_t>{ONE / 4, ONE / 4, 0, ONE / 4}));
    EXPECT_EQ(AI_schedulerEntries(nullptr, 0), 0);
}

TEST_F(SimStep, SchedulerTable)
{
    EXPECT_EQ(AI_scheduleTick(0), 0);
    EXPECT_EQ(AI_scheduleTick(5), 1);
    EXPECT_EQ(AI_scheduleTick(5), 1); // the same instant adds nothing
    EXPECT_EQ(AI_schedulerEntries(nullptr, 0), 1);
    EXPECT_EQ(AI_scheduleTick(2), 1); // goes in front
    EXPECT_EQ(AI_scheduleTick(9), 1); // goes behind
    int32_t at[3];
    ASSERT_EQ(AI_schedulerEntries(at, 3), 3);
    EXPECT_EQ(at[0], 2 * ONE);
    EXPECT_EQ(at[1], 5 * ONE);
    EXPECT_EQ(at[2], 9 * ONE);
    for (int n = 10; n < 27; n++)
        EXPECT_EQ(AI_scheduleTick(n), 1) << n;
    EXPECT_EQ(AI_schedulerEntries(nullptr, 0), AI_SCHEDULER_ENTRIES);
    EXPECT_EQ(AI_scheduleTick(40), 0); // a 21st entry is refused
}

TEST_F(SimStep, LongStepsAreCappedAtSixTicks)
{
    AI_tick(10 * ONE, 10 * ONE);
    EXPECT_EQ(AI_getFrameCount(), 6u);
    EXPECT_EQ(AI_clock.ticksThisFrame, 6);
}

TEST_F(SimStep, TeamOrderAlternatesEveryFrame)
{
    std::vector<int> order;
    for (int i = 0; i < 4; i++) {
        AI_tick(ONE, ONE);
        order.push_back(AI_state.teamOrderFlag);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 0, 1, 0}));
}

// The frame's countdowns (the restart taker's protection and the computer
// carrier's decision countdown) fall by the frame's ticks and stop at 0.
TEST_F(SimStep, CountdownsFallByTheFramesTicksAndStopAtNought)
{
    struct Case {
        int32_t start, step, after;
    } cases[] = {{1, 2, 0}, {5, 2, 3}, {0, 1, 0}, {300, 1, 299}};
    for (const Case &c : cases) {
        AI_clock.restartCountdown = (uint32_t)c.start;
        CPUAI_getCarrierState()->decisionCountdown = c.start;
        AI_tick(c.step * ONE, c.step * ONE);
        ASSERT_EQ(AI_clock.ticksThisFrame, c.step);
        EXPECT_EQ(AI_clock.restartCountdown, (uint32_t)c.after) << c.start << " less " << c.step;
        EXPECT_EQ(CPUAI_getCarrierState()->decisionCountdown, c.after) << c.start << " less " << c.step;
    }
    CPUAI_resetCarrierState();
}

// A step too short to count, a frozen match or a finished period simulates
// nothing, but the queued commands still apply.
TEST_F(SimStep, StepsThatSimulateNothingStillApplyCommands)
{
    struct Case {
        const char *what;
        int32_t length;
        uint32_t stateFlags, clockFlags;
    } cases[] = {
        {"below 1/256 tick", 0xFF, 0, 0},
        {"frozen", ONE, MATCHFLAG_FROZEN, 0},
        {"period over", ONE, 0, CLOCKFLAG_PERIOD_OVER},
    };
    for (const Case &c : cases) {
        SetUp();
        AI_state.flags = c.stateFlags;
        AI_clock.clockFlags = c.clockFlags;
        uint8_t seed[4] = {0x78, 0x56, 0x34, 0x12};
        AICMD_addCommand(CMD_OPTIONS_RANDOMSEED, seed, 4);
        RNG_seed(1);
        AI_tick(c.length, c.length);
        EXPECT_EQ(AI_getFrameCount(), 0u) << c.what;
        EXPECT_EQ(AICMD_pending(), 0) << c.what;
        uint32_t drawn = RNG_next();
        RNG_seed(0x12345678);
        EXPECT_EQ(drawn, RNG_next()) << c.what;
    }
}

TEST_F(SimStep, SeedAppliesBeforeTheFirstTick)
{
    uint8_t seed[4] = {7, 0, 0, 0};
    AICMD_addCommand(CMD_OPTIONS_RANDOMSEED, seed, 4);
    RNG_seed(99);
    EXPECT_EQ(AICMD_pending(), 1);
    AI_tick(ONE, ONE);
    uint32_t drawn = RNG_next();
    RNG_seed(7);
    EXPECT_EQ(drawn, RNG_next());
}

TEST_F(SimStep, OneBatchHoldsAtMost165PadCommands)
{
    uint8_t pad[AICMD_PAD_BYTES] = {};
    for (int i = 0; i < 166; i++)
        AICMD_addCommand(CMD_CONTROL_INPUT0 + i % 20, pad, sizeof pad);
    EXPECT_EQ(AICMD_pending(), 165);
    AICMD_addCommand(CMD_END_FRAME, nullptr, 0); // does not fit either, still applies
    EXPECT_EQ(AICMD_pending(), 0);
}

// The pad command carries both of the slot's buffers: after it applies, the
// state built into the back buffer is current and nothing beyond the two
// buffers was written.
TEST_F(SimStep, PadCommandMakesTheBackBufferCurrent)
{
    const int slot = 4;
    std::memset(CONTROL_getPadBuffer(slot), 0x11, CONTROL_PAD_BYTES);
    std::memset(CONTROL_getBackPadBuffer(slot), 0x22, CONTROL_PAD_BYTES);
    std::memset(CONTROL_getPadStorage(slot + 1), 0x55, 2 * CONTROL_PAD_BYTES);
    uint8_t payload[AICMD_PAD_BYTES];
    std::memcpy(payload, CONTROL_getPadStorage(slot), sizeof payload);
    AICMD_addCommand(CMD_CONTROL_INPUT0 + slot, payload, sizeof payload);
    AICMD_addCommand(CMD_END_FRAME, nullptr, 0);
    EXPECT_EQ(CONTROL_getPadBuffer(slot)[0], 0x22);
    EXPECT_EQ(CONTROL_getPadBuffer(slot)[CONTROL_PAD_BYTES - 1], 0x22);
    EXPECT_EQ(CONTROL_getBackPadBuffer(slot)[0], 0x11);
    EXPECT_EQ(CONTROL_getPadStorage(slot + 1)[0], 0x55);
}

TEST_F(SimStep, OptionsCommandIsDroppedInPassThrough)
{
    uint8_t record[2160] = {};
    AICMD_addCommand(CMD_OPTIONS_ALLOPTIONS, record, sizeof record);
    EXPECT_EQ(AICMD_pending(), 0);
}

// The same command stream applied twice gives the same match records after
// every step.
TEST_F(SimStep, SameCommandStreamSameRecords)
{
    auto run = [this]() {
        SetUp();
        std::vector<uint64_t> hashes;
        uint32_t s = 12345;
        for (int step = 0; step < 300; step++) {
            uint8_t pad[AICMD_PAD_BYTES];
            for (auto &b : pad)
                b = (uint8_t)(s = s * 1103515245u + 12345u) >> 3;
            AICMD_addCommand(CMD_CONTROL_INPUT0 + step % 20, pad, sizeof pad);
            if (step % 50 == 0) {
                uint8_t seed[4] = {(uint8_t)step, 1, 2, 3};
                AICMD_addCommand(CMD_OPTIONS_RANDOMSEED, seed, 4);
            }
            if (step % 7 == 0)
                AI_scheduleTick(1 + step % 5);
            AI_tick(step % 3 == 0 ? 2 * ONE : ONE + (int32_t)(s & 0x7FFF), 2 * ONE);
            hashes.push_back(AI_stateHash() ^ ((uint64_t)RNG_next() << 32));
        }
        return hashes;
    };
    auto first = run();
    auto second = run();
    EXPECT_EQ(first, second);
    EXPECT_GT(AI_getFrameCount(), 300u);
}

} // namespace
