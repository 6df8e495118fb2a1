// Placeholder: match and period set-up, the match clock and controller
// assignment. Not built yet. The start-up empties the step scheduler and
// reads the tick rate; the match start clears the clock; the period
// start makes the next of two periods of 5 clock seconds the running one.
#include "match/aimatch.h"

#include "match/ai.h"
#include "match/kickreq.h"
#include "match/records.h"

namespace {

constexpr uint32_t PERIODS = 2;
constexpr uint32_t PERIOD_SECONDS = 5;
uint32_t nextPeriod;

} // namespace

void AI_assignController(int, int, int, int) {}

void AI_init(const void *, const void *, int)
{
    AI_initScheduler();
    AI_initTickRate();
}

void AI_purge() { KICK_clearDeferred(); }
void AI_resetSquadRecords(int) {}

void AI_startMatch()
{
    KICK_clearDeferred(); // a kick parked in an earlier match never fires
    AI_clock.clockFlags &= ~0x7Fu;
    AI_clock.matchSeconds = AI_clock.periodSeconds = AI_clock.addedSeconds = 0;
    AI_clock.tickInSecond = AI_clock.periodLength = AI_clock.periodIndex = 0;
    AI_clock.frameCount = 0;
    nextPeriod = 0;
}

void AI_startPeriod()
{
    uint32_t index = nextPeriod < PERIODS ? nextPeriod++ : PERIODS - 1;
    AI_clock.periodIndex = index;
    AI_clock.periodLength = PERIOD_SECONDS;
    AI_clock.periodSeconds = AI_clock.tickInSecond = AI_clock.addedSeconds = 0;
    AI_clock.tickFraction = AI_clock.ticksThisFrame = 0;
    AI_clock.clockTickFraction = AI_clock.clockTicksThisFrame = 0;
    AI_clock.clockFlags &= ~(CLOCKFLAG_ADDED_ANNOUNCED | CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_PERIOD_OVER | (1u << 6));
}
