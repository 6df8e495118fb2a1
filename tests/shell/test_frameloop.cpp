// The step clock and the match frame loop, driven by hand through the
// timer's test mode: no thread runs and no clock is read.
#include "shell/frameloop.h"

#include "cmn/config.h"
#include "frontend/framework/fe.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/tactics.h"
#include "data/matchsetup.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "pc/cpu.h"
#include "pc/timer.h"
#include "presentation/chore.h"
#include "shell/display.h"
#include "shell/event.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"
#include "shell/stepclock.h"

#include <gtest/gtest.h>

#include "../match/banks.h"

#include "../inisources.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

alignas(16) uint8_t configBlock[0x12000];

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        ASSERT_GT(loadIniSources(), 0); // the match's tuning
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        TIMER_testMode(1);
        // The rates below are those of a 300 MHz processor, whatever this
        // machine is and whatever an earlier test in this process made of it.
        CPU_setclock(300000000);
        GAME_readHardwareInfo();
        FE_initCore(1); // the match's pause-menu front end is up
        // The controllers' records go round through the (one-machine)
        // network session: no record, no step.
        NETPLAY_service(NETPLAY_OP_START, nullptr, 0);
        // Unread ticks would hold the step clock: these tests measure the
        // frame loop's own arithmetic, so the session's pacing is off.
        NETPLAY_service(NETPLAY_OP_SET_INPUT, nullptr, 0);
        PADS_service(PADS_OP_START, nullptr, 0);
        STEPCLOCK_setInputRate(30);
        STEPCLOCK_start();
    }
    void TearDown() override
    {
        BE_setPassHook(nullptr);
        STEPCLOCK_stop();
        CPU_reset();
        PADS_service(PADS_OP_STOP, nullptr, 0);
        NETPLAY_service(NETPLAY_OP_STOP, nullptr, 0);
        TIMER_testMode(0);
        FE_initCore(0);
        CONFIG_shutdown();
    }
    // Applies game speed and render quality and returns the steps that fall
    // due in 100 timer ticks (one second).
    static uint32_t stepsPerSecond(int speed, int quality)
    {
        GameOptions *options = OPTIONS_getCurrent();
        OPTIONS_setGameSpeed(options, speed);
        OPTIONS_setRenderQuality(options, quality);
        GAME_applyOptions(options);
        STEPCLOCK_reset();
        STEPCLOCK_sample(); // the step a reset gives at once
        TIMER_testAdvance(100);
        STEPCLOCK_sample();
        return STEPCLOCK_getSampledSteps();
    }
    // The match half's start-up, with the formation data the match data
    // files would bring.
    // Two computer sides of eleven, made up for the match.
    static void fillSides()
    {
        for (int t = 0; t < 2; t++) {
            MatchTeam &side = MATCHSETUP_sides[t];
            std::memset(&side, 0, sizeof side);
            side.teamId = 6001 + t;
            side.onPitch = side.squadCount = AI_TEAM_PLAYERS;
            side.cpuOnly = 1;
            uint32_t ids[AI_TEAM_PLAYERS];
            for (int k = 0; k < AI_TEAM_PLAYERS; k++)
                side.squad[k].id = ids[k] = (uint32_t)(1000 + t * AI_TEAM_PLAYERS + k);
            TACTICS_makeDefaultSheet(&side.sheet, side.teamId, ids, AI_TEAM_PLAYERS);
        }
    }
    static void initAI()
    {
        SESSION_initAI();
        AI_purge();
        const std::vector<uint8_t> &formations = testbanks::formationData();
        ASSERT_EQ(formations.size(), (size_t)FORMATION_DATA_BYTES);
        const std::vector<uint8_t> &motion = testbanks::gameBank();
        ASSERT_FALSE(motion.empty());
        AI_init(motion.data(), formations.data(), 0, motion.size(), formations.size());
    }
};

TEST_F(FrameLoop, GameSpeedSetsTheStepAndInputRates)
{
    struct Case {
        int speed, quality;
        int ticksPerStep, stepRate;
    } cases[] = {
        {3, 100, 1, 60}, // 60 steps of one tick a second
        {3, 0, 2, 30},   // slow machine: 30 steps of two ticks
        {0, 0, 2, 22},   // 45 / 2, truncated
        {1, 100, 1, 50},
        {2, 100, 1, 55},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " quality " << c.quality);
        STEPCLOCK_setInputRate(60);
        EXPECT_EQ(stepsPerSecond(c.speed, c.quality), (uint32_t)c.stepRate);
        EXPECT_EQ(STEPCLOCK_getTicksPerStep(), c.ticksPerStep);
        EXPECT_EQ(STEPCLOCK_getStepRate(), c.stepRate);
        // The input rate drops to the step rate; the reset sends one record
        // at the first tick, then they follow at the rate.
        EXPECT_EQ(STEPCLOCK_getInputRate(), c.stepRate);
        EXPECT_EQ(STEPCLOCK_getInputCount(), (uint32_t)c.stepRate + 1);
    }
}

TEST_F(FrameLoop, OptionsLeaveTheRatesAloneOutsideTheMatch)
{
    FE_initCore(0);
    STEPCLOCK_setTicksPerStep(2);
    STEPCLOCK_setStepRate(30);
    GameOptions *options = OPTIONS_getCurrent();
    OPTIONS_setGameSpeed(options, 3);
    GAME_applyOptions(options);
    GAME_applyOptions(nullptr);
    EXPECT_EQ(STEPCLOCK_getStepRate(), 30);
    EXPECT_EQ(STEPCLOCK_getTicksPerStep(), 2);
    EXPECT_EQ(STEPCLOCK_getInputRate(), 30);
}

TEST_F(FrameLoop, TheFirstSampleAfterAResetYieldsOneStep)
{
    STEPCLOCK_setStepRate(60);
    TIMER_testAdvance(7);
    STEPCLOCK_reset();
    STEPCLOCK_sample();
    EXPECT_EQ(STEPCLOCK_getSampledSteps(), 1u);
    STEPCLOCK_sample();
    EXPECT_EQ(STEPCLOCK_getSampledSteps(), 0u);
    // Steps fall due on 60 of every 100 ticks, never two in one tick.
    TIMER_testAdvance(5);
    STEPCLOCK_sample();
    EXPECT_EQ(STEPCLOCK_getSampledSteps(), 3u);
    // Stopped, the clock counts nothing.
    STEPCLOCK_stop();
    TIMER_testAdvance(100);
    STEPCLOCK_sample();
    EXPECT_EQ(STEPCLOCK_getSampledSteps(), 0u);
}

TEST_F(FrameLoop, FrameTimeCountsSixtiethsAndCarriesTheFraction)
{
    // One timer tick is 0.6 sixtieths of a second.
    TIMER_testAdvance(1);
    STEPCLOCK_tick();
    EXPECT_EQ(STEPCLOCK_getFrameTime(), (1 << 16) / 100 * 60);
    EXPECT_EQ(STEPCLOCK_getFrameTicks(), 0);
    TIMER_testAdvance(1);
    STEPCLOCK_tick();
    EXPECT_EQ(STEPCLOCK_getFrameTicks(), 1);
    TIMER_testAdvance(5);
    STEPCLOCK_tick();
    EXPECT_EQ(STEPCLOCK_getFrameTicks(), 3);
    EXPECT_EQ(STEPCLOCK_getTotalTicks(), 4u);
}

// Frame-loop runs with a pass hook that plays the part of real time.
struct Pass {
    int ticks;
    int drawn;
};
std::vector<Pass> passes;
int advancePerPass;
int stopAfterPasses;
int stopCode;

void onPass(int ticksRun, int drawn)
{
    passes.push_back({ticksRun, drawn});
    if ((int)passes.size() == stopAfterPasses)
        SESSION_setExitCode(stopCode);
    // A loop that never ends fails its test instead of filling the memory.
    if (passes.size() > 200000)
        SESSION_setExitCode(SESSION_EXIT_QUIT);
    TIMER_testAdvance(advancePerPass);
}

void runFrames(int advance, int stopAfter, int code)
{
    passes.clear();
    advancePerPass = advance;
    stopAfterPasses = stopAfter;
    stopCode = code;
    BE_setPassHook(onPass);
    SESSION_setExitCode(0);
}

TEST_F(FrameLoop, APassRunsAtMostTenTicks)
{
    for (int quality : {100, 0}) {
        SCOPED_TRACE(testing::Message() << "quality " << quality);
        stepsPerSecond(3, quality);
        int ticksPerStep = STEPCLOCK_getTicksPerStep();
        // Half a second per pass: far more steps fall due than a pass runs.
        runFrames(50, 20, SESSION_EXIT_QUIT);
        EXPECT_EQ(BE_runFrames(), SESSION_EXIT_QUIT);
        ASSERT_EQ(passes.size(), 20u);
        // The run starts with a barrier that empties the session: the record
        // of the reset's step is still going round when the first pass polls.
        EXPECT_EQ(passes[0].ticks, 0);
        (void)ticksPerStep;
        for (size_t i = 1; i < passes.size(); i++) {
            EXPECT_EQ(passes[i].ticks, 10) << "pass " << i;
            EXPECT_TRUE(passes[i].drawn);
        }
    }
}

TEST_F(FrameLoop, NoFrameIsDrawnWithoutProgressUnlessFreewheeling)
{
    stepsPerSecond(1, 100); // 50 steps a second: one every other tick
    runFrames(1, 40, SESSION_EXIT_QUIT);
    BE_runFrames();
    int idle = 0;
    for (const auto &p : passes) {
        EXPECT_EQ(p.drawn, p.ticks > 0 ? 1 : 0);
        idle += p.ticks == 0;
    }
    EXPECT_GT(idle, 10);

    CONFIG_setint("RENDER_FREEWHEEL", 1);
    runFrames(1, 40, SESSION_EXIT_QUIT);
    BE_runFrames();
    for (const auto &p : passes)
        EXPECT_TRUE(p.drawn);
}

TEST_F(FrameLoop, RenderEveryAiFrameRunsOneStepAPass)
{
    stepsPerSecond(3, 100);
    CONFIG_setint("RENDER_EVERY_AI_FRAME", 1);
    runFrames(20, 10, SESSION_EXIT_QUIT);
    BE_runFrames();
    EXPECT_EQ(passes[0].ticks, 0); // the first record is still going round the session
    for (size_t i = 1; i < passes.size(); i++)
        EXPECT_EQ(passes[i].ticks, 1);
}

TEST_F(FrameLoop, DemoModeLeavesEveryMatchAsPlayedButAQuit)
{
    stepsPerSecond(3, 100);
    struct Case {
        int demo, code, result;
    } cases[] = {
        {0, SESSION_EXIT_ABANDON, SESSION_EXIT_ABANDON},
        {1, SESSION_EXIT_ABANDON, SESSION_EXIT_PLAYED},
        {1, SESSION_EXIT_RESTART, SESSION_EXIT_PLAYED},
        {1, SESSION_EXIT_QUIT, SESSION_EXIT_QUIT},
    };
    for (const auto &c : cases) {
        CONFIG_setint("DEMO_MODE", c.demo);
        runFrames(1, 3, c.code);
        EXPECT_EQ(BE_runFrames(), c.result) << "demo " << c.demo << " code " << c.code;
    }
}

// The match-up launcher asks for a stop (or a new launch) while the match
// runs: the frame loop ends at once, and a match that was not over is left
// unplayed; one already over stays played.
void onPassStopping(int ticksRun, int drawn)
{
    onPass(ticksRun, drawn);
    if (passes.size() == 3)
        MMLAUNCH_setState(stopCode);
}

TEST_F(FrameLoop, AStopFromTheLauncherLeavesTheMatchUnplayed)
{
    stepsPerSecond(3, 100);
    struct Case {
        int launcher;
        bool over;
        int result;
    } cases[] = {
        {MMLAUNCH_STOPPING, false, SESSION_EXIT_ABANDON},
        {MMLAUNCH_REQUESTED, false, SESSION_EXIT_ABANDON},
        {MMLAUNCH_STOPPING, true, SESSION_EXIT_PLAYED},
    };
    for (const auto &c : cases) {
        runFrames(1, -1, c.launcher);
        BE_setPassHook(onPassStopping);
        AI_clock.clockFlags = c.over ? (uint32_t)CLOCKFLAG_MATCH_OVER : 0u;
        EXPECT_EQ(BE_runFrames(), c.result) << "launcher " << c.launcher << " over " << c.over;
        EXPECT_EQ(passes.size(), 3u);
        EXPECT_EQ(SESSION_matchCompleted() != 0, c.over);
        MMLAUNCH_setState(MMLAUNCH_NONE);
    }
    AI_clock.clockFlags = 0;
}

// While a pause menu is open every step needs an input record first: a poll
// that finds none ends the stepping of the pass, and the steps still due are
// kept for the passes that have records. No frame is drawn without progress,
// even freewheeling, and the frames that are drawn take no time.
struct PausedRun {
    int advancingPasses;             // passes after which 10 timer ticks pass
    int recordsPerPass;              // then: records sent by hand, no time passing
    uint32_t manual;                 // records sent by hand so far
    std::vector<uint32_t> sentAfter; // records sent by the end of each pass
    std::vector<int32_t> frameTimes;
};
PausedRun paused;

void onPausedPass(int ticksRun, int drawn)
{
    passes.push_back({ticksRun, drawn});
    if (drawn)
        paused.frameTimes.push_back(STEPCLOCK_getFrameTime());
    if ((int)passes.size() <= paused.advancingPasses) {
        TIMER_testAdvance(10);
    } else {
        for (int i = 0; i < paused.recordsPerPass; i++, paused.manual++)
            PADS_service(PADS_OP_SEND, nullptr, 0);
    }
    // Every record sent so far comes back from the session (its pump merges
    // one tick a run) without the time moving on.
    for (int i = 0; i < 16; i++)
        NETPLAY_pump();
    paused.sentAfter.push_back(STEPCLOCK_getInputCount() + paused.manual);
    if (passes.size() >= 40)
        SESSION_setExitCode(SESSION_EXIT_QUIT);
}

TEST_F(FrameLoop, APauseMenuPollsBeforeEveryStepAndKeepsWhatIsDue)
{
    stepsPerSecond(3, 100); // 60 one-tick steps a second, 30 records
    CONFIG_setint("RENDER_FREEWHEEL", 1);
    SESSION_resetState();
    SESSION_requestPauseScreen(17, 1);
    SESSION_processRequests(0);
    ASSERT_EQ(SESSION_getState(), SESSION_STATE_PAUSE_MENU);
    // The page is reached through the front end's screen queue, whose
    // barrier starts the input handshake anew.
    while (FE_isScreenChangePending())
        FE_update();
    while (SESSION_pollInput()) {
    } // the records of the second just measured

    paused = PausedRun{8, 5, 0, {}, {}};
    passes.clear();
    SESSION_setExitCode(0);
    BE_setPassHook(onPausedPass);
    EXPECT_EQ(BE_runFrames(), SESSION_EXIT_QUIT);
    EXPECT_EQ(SESSION_getState(), SESSION_STATE_PAUSE_MENU);
    ASSERT_EQ(passes.size(), 40u);

    // A pass runs one step for each record it finds, as long as steps are due.
    int ran = 0;
    uint32_t used = 0;
    for (size_t i = 0; i < passes.size(); i++) {
        SCOPED_TRACE(testing::Message() << "pass " << i);
        const uint32_t available = (i == 0 ? 0 : paused.sentAfter[i - 1]) - used;
        EXPECT_LE((uint32_t)passes[i].ticks, available);
        used += (uint32_t)passes[i].ticks;
        ran += passes[i].ticks;
        EXPECT_EQ(passes[i].drawn, passes[i].ticks > 0 ? 1 : 0);
        if (i > 0 && i <= (size_t)paused.advancingPasses) {
            EXPECT_EQ((uint32_t)passes[i].ticks, available) << "more steps are due than records came";
        }
    }
    // Once time stands still the records run the steps still due, all of
    // them: none was lost to the polls that found no record.
    const int due = (int)STEPCLOCK_getStepCount();
    EXPECT_EQ(ran, due);
    int after = 0;
    for (size_t i = (size_t)paused.advancingPasses + 1; i < passes.size(); i++)
        after += passes[i].ticks;
    EXPECT_GT(after, 10);
    EXPECT_EQ(passes.back().ticks, 0);
    EXPECT_FALSE(paused.frameTimes.empty());
    for (int32_t t : paused.frameTimes)
        EXPECT_EQ(t, 0);
}

// No page is drawn yet for the pause, the match's end or a machine that
// left a network game: the step that finds one open leaves it and play goes
// on (a network game held on the drop page would wait for ever). A page
// asked for by a person stays.
TEST_F(FrameLoop, PagesNothingDrawsAreLeftAtTheNextStep)
{
    struct Case {
        int page;
        bool left;
    } cases[] = {
        {SESSION_SCREEN_PAUSE, true},
        {SESSION_SCREEN_END, true},
        {SESSION_SCREEN_DROP_CONFIRM, true},
        {SESSION_SCREEN_CONTROLLERS, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        SESSION_resetState();
        SESSION_requestPauseScreen(c.page, 0);
        SESSION_processRequests(0);
        ASSERT_EQ(SESSION_getState(), SESSION_STATE_PAUSE_MENU);
        SESSION_step();
        EXPECT_EQ(SESSION_getState() == SESSION_STATE_PLAYING, c.left);
        while (FE_isScreenChangePending())
            FE_update();
    }
    SESSION_resetState();
}

// During a replay a frame's time is the steps due since the last frame at
// the replay's speed, in sixtieths of a second; a frame that saw more than
// 30 steps fall due (a stall) takes none.
TEST_F(FrameLoop, ReplayFrameTimeFollowsTheDueStepsAtTheReplaySpeed)
{
    stepsPerSecond(3, 100); // 60 steps a second
    SESSION_resetState();
    SESSION_requestPauseScreen(SESSION_SCREEN_REPLAY, 0);
    SESSION_processRequests(0);
    ASSERT_TRUE(SESSION_isReplayShowing());
    STEPCLOCK_tick(); // the count of due steps starts here
    struct Case {
        int timerTicks;  // 100 a second: 60 % of them bring a step
        int32_t speed;   // 16.16 frames a tick
        int steps;
    } cases[] = {{10, 65536, 6}, {10, 32768, 6}, {50, 65536, 30}, {60, 65536, 36}, {0, 65536, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.timerTicks << " timer ticks at speed " << c.speed);
        SESSION_setReplaySpeed(c.speed);
        const uint32_t before = STEPCLOCK_getStepCount();
        TIMER_testAdvance(c.timerTicks);
        ASSERT_EQ((int)(STEPCLOCK_getStepCount() - before), c.steps);
        STEPCLOCK_tick();
        const int64_t want = c.steps > 30 ? 0 : (int64_t)c.steps * c.speed * 60 / 60;
        EXPECT_EQ(STEPCLOCK_getFrameTime(), (int32_t)want);
    }
    // A paused replay (speed 0) and a pause menu take no time.
    SESSION_setReplaySpeed(0);
    TIMER_testAdvance(10);
    STEPCLOCK_tick();
    EXPECT_EQ(STEPCLOCK_getFrameTime(), 0);
    SESSION_postRequest(SESSION_REQUEST_RESUME);
    SESSION_processRequests(0);
    SESSION_requestPauseScreen(17, 1);
    SESSION_processRequests(0);
    ASSERT_EQ(SESSION_getState(), SESSION_STATE_PAUSE_MENU);
    TIMER_testAdvance(10);
    STEPCLOCK_tick();
    EXPECT_EQ(STEPCLOCK_getFrameTime(), 0);
    SESSION_postRequest(SESSION_REQUEST_RESUME);
    SESSION_processRequests(0);
}

// A whole match with the placeholder simulation: every period is one run
// of the frame loop; the match ends played, and the program goes on.
TEST_F(FrameLoop, AMatchRunsItsPeriodsAndEndsPlayed)
{
    stepsPerSecond(3, 100);
    CONFIG_setint("SUPER_SOAK_QUICK_GAME", 1); // halves of 10 clock seconds
    OPTIONS_setTieBreak(OPTIONS_getCurrent(), 0); // a draw stands: no extra time
    EVENT_reset();
    EVENT_subscribeMatch(); // the match's listeners, as at match enter
    ASSERT_EQ(CHORE_initSized(nullptr, 0, 0), 1); // the director, which lets the flow go on
    initAI();
    fillSides();
    SESSION_start(0);
    runFrames(10, -1, 0);
    EXPECT_EQ(BE_run(), 0);
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_PLAYED);
    EXPECT_TRUE(SESSION_matchCompleted());
    EXPECT_EQ(AI_clock.periodIndex, 1u);
    EXPECT_TRUE(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER);
    int ticks = 0;
    for (const auto &p : passes)
        ticks += p.ticks;
    EXPECT_GE(ticks, 2 * 10 * 60); // two periods of 10 clock seconds

    // A restart plays the match again from its start; a quit ends the program.
    runFrames(10, 5, SESSION_EXIT_RESTART);
    SESSION_start(0);
    EXPECT_EQ(BE_run(), 0);
    EXPECT_GT(passes.size(), 60u);
    EXPECT_TRUE(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER);
    runFrames(10, 5, SESSION_EXIT_QUIT);
    SESSION_start(0);
    EXPECT_EQ(BE_run(), 1);
    EXPECT_FALSE(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER);
    CHORE_purge();

}

// The attract match ends at its first period end, not played to the end.
TEST_F(FrameLoop, TheAttractMatchEndsWithItsFirstPeriod)
{
    stepsPerSecond(3, 100);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 1);
    ASSERT_EQ(OPTIONS_getModeClass(OPTIONS_getCurrent()), 2);
    EVENT_reset();
    EVENT_subscribeMatch(); // the match's listeners, as at match enter
    ASSERT_EQ(CHORE_initSized(nullptr, 0, 0), 1);
    initAI();
    fillSides();
    SESSION_start(0);
    runFrames(10, -1, 0);
    EXPECT_EQ(BE_run(), 0);
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_ABANDON);
    EXPECT_FALSE(SESSION_matchCompleted());
    EXPECT_TRUE(SESSION_isLeaving());
    EXPECT_EQ(AI_clock.periodIndex, 0u);
    CHORE_purge();
}

} // namespace
