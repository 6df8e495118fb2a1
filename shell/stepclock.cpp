// The step clock. The counters are shared with the timer thread as atomic
// 32-bit words; the rates are written by the game thread and read on every
// timer tick.
#include "shell/stepclock.h"

#include "netplay/netplay.h"
#include "pc/timer.h"
#include "shell/display.h"
#include "shell/pads.h"
#include "shell/session.h"

#include <atomic>

namespace {

// Frame times are kept within what the 16.16 accumulator can carry: a frame
// that took longer (a stall of nine minutes) counts as 32767 sixtieths.
constexpr int64_t FRAME_TIME_LIMIT = int64_t(0x7FFF) << 16;
// During a replay a frame that saw more than this many steps fall due (a
// stall, or the step count reset) shows no movement.
constexpr int32_t REPLAY_STEP_LIMIT = 30;

std::atomic<int32_t> stepRate{30};
std::atomic<int32_t> ticksPerStep{2};
std::atomic<int32_t> inputRate{60};

// Each word stands on its own and publishes no other data, so relaxed order is enough for them.
std::atomic<uint32_t> stepCount{1};
std::atomic<int32_t> stepAccumulator{0};
std::atomic<int32_t> inputAccumulator{0};
std::atomic<uint32_t> inputCount{0};
// The timer callback does not touch the words from here on, so they are plain integers.
uint32_t sampledBase;
uint32_t sampledSteps;

uint32_t lastRealTime;
// Moves on only in frames that show a replay. The first such frame after long live play therefore
// sees a large difference, which the step limit turns into no movement.
uint32_t lastReplayStepCount;
int32_t frameTimeAccumulator;
int32_t frameTime;
int frameTicks;
uint32_t totalTicks;

} // namespace

void STEPCLOCK_start()
{
    sampledBase = sampledSteps = 0;
    lastReplayStepCount = 0;
    frameTimeAccumulator = frameTime = 0;
    frameTicks = 0;
    totalTicks = 0;
    // Counters and phases are set before the callback is added, so its first call already finds
    // the input phase at T.
    STEPCLOCK_reset();
    lastRealTime = TIMER_ticks();
    TIMER_addcallback(STEPCLOCK_timerCallback);
}

void STEPCLOCK_stop()
{
    TIMER_removecallback(STEPCLOCK_timerCallback);
}

void STEPCLOCK_reset()
{
    stepCount.store(1, std::memory_order_relaxed);
    stepAccumulator.store(0, std::memory_order_relaxed);
    inputCount.store(0, std::memory_order_relaxed);
    sampledBase = 0;
    sampledSteps = 0;
    inputAccumulator.store(TIMER_rate(), std::memory_order_relaxed);
}

void STEPCLOCK_sample()
{
    // One load serves both lines: a step that falls due in between is left to the next sample
    // instead of being lost. The unsigned difference also holds when the count wraps.
    uint32_t count = stepCount.load(std::memory_order_relaxed);
    sampledSteps = count - sampledBase;
    sampledBase = count;
}

uint32_t STEPCLOCK_getStepCount() { return stepCount.load(std::memory_order_relaxed); }
uint32_t STEPCLOCK_getSampledSteps() { return sampledSteps; }
uint32_t STEPCLOCK_getInputCount() { return inputCount.load(std::memory_order_relaxed); }
uint32_t STEPCLOCK_getTotalTicks() { return totalTicks; }
int STEPCLOCK_getFrameTicks() { return frameTicks; }
int32_t STEPCLOCK_getFrameTime() { return frameTime; }

void STEPCLOCK_setStepRate(int stepsPerSecond) { stepRate.store(stepsPerSecond, std::memory_order_relaxed); }
int STEPCLOCK_getStepRate() { return stepRate.load(std::memory_order_relaxed); }
void STEPCLOCK_setTicksPerStep(int ticks) { ticksPerStep.store(ticks < 1 ? 1 : ticks, std::memory_order_relaxed); }
int STEPCLOCK_getTicksPerStep() { return ticksPerStep.load(std::memory_order_relaxed); }
void STEPCLOCK_setInputRate(int inputsPerSecond) { inputRate.store(inputsPerSecond, std::memory_order_relaxed); }
int STEPCLOCK_getInputRate() { return inputRate.load(std::memory_order_relaxed); }

void STEPCLOCK_timerCallback()
{
    // Returning before either accumulator is touched freezes both phases, so counting resumes
    // where it stopped. Controller records pause along with the steps.
    if (NETPLAY_service(NETPLAY_OP_HOLD_CLOCK, nullptr, 0) != 0 || DISPLAY_isInactive())
        return;
    const int32_t rate = TIMER_rate();
    const int32_t steps = stepRate.load(std::memory_order_relaxed);
    // fetch_add returns the old value, hence the second addition. The remainder is kept: with T =
    // 100 and 60 steps a second the phase runs 60, 20, 80, 40, 0, which makes three steps in five
    // ticks.
    if (stepAccumulator.fetch_add(steps, std::memory_order_relaxed) + steps >= rate) {
        stepAccumulator.fetch_sub(rate, std::memory_order_relaxed);
        stepCount.fetch_add(1, std::memory_order_relaxed);
    }
    const int32_t inputs = inputRate.load(std::memory_order_relaxed);
    if (inputAccumulator.fetch_add(inputs, std::memory_order_relaxed) + inputs >= rate) {
        inputAccumulator.fetch_sub(rate, std::memory_order_relaxed);
        PADS_service(PADS_OP_SEND, nullptr, 0);
        inputCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void STEPCLOCK_tick()
{
    const uint32_t now = TIMER_ticks();
    const uint32_t elapsed = now - lastRealTime;
    lastRealTime = now;

    int64_t time;
    // Tested before the pause menu because a pause-menu replay satisfies both tests and must still
    // move. Time follows the steps: one step at speed 1.0 (65536) and 30 steps a second gives two
    // sixtieths, and a negative speed gives negative time.
    if (SESSION_isReplayShowing()) {
        const uint32_t count = stepCount.load(std::memory_order_relaxed);
        int32_t d = (int32_t)(count - lastReplayStepCount);
        lastReplayStepCount = count;
        if (d > REPLAY_STEP_LIMIT || d < -REPLAY_STEP_LIMIT)
            d = 0;
        const int32_t rate = stepRate.load(std::memory_order_relaxed);
        time = rate > 0 ? (int64_t)d * SESSION_getReplaySpeed() * 60 / rate : 0;
    } else if (SESSION_isPauseMenuOpen()) {
        time = 0;
    } else {
        time = ((int64_t)elapsed << 16) / TIMER_rate() * 60;
    }
    if (time > FRAME_TIME_LIMIT)
        time = FRAME_TIME_LIMIT;
    if (time < -FRAME_TIME_LIMIT)
        time = -FRAME_TIME_LIMIT;
    frameTime = (int32_t)time;

    // Only the fraction is carried over, so with the limits above the sum fits 32 bits. A time of
    // 1.5 adds one tick and keeps 0.5; a time of -0.5 from an empty fraction adds -1 tick and also
    // keeps 0.5.
    frameTimeAccumulator += frameTime;
    frameTicks = (int16_t)(frameTimeAccumulator >> 16);
    frameTimeAccumulator &= 0xFFFF;
    totalTicks += (uint32_t)frameTicks;
}
