// Placeholder: rules and match flow. Not built yet: their two listeners take
// their subscriptions with their payload sizes and do nothing. The match
// clock is the one thing kept, so that a match runs its course: the clock
// counts the running period's simulated ticks, 60 to a clock second, and the
// period is over once its length (AI_clock.periodLength clock seconds) has
// run; the end of the second period (index 1) is the end of the match.
#include "match/rules.h"

#include "match/records.h"
#include "shell/event.h"

namespace {

void ignore(int, const void *) {}

const short subscriptions[][2] = {
    {74, 0},  {61, 28}, {62, 28}, {63, 28}, {59, 28}, {60, 28}, {64, 28}, {66, 28}, {65, 28}, {72, 0},
    {73, 0},  {68, 68}, {69, 68}, {55, 0},  {56, 0},  {53, 0},  {54, 0},  {57, 0},  {58, 0},  {15, 28},
};

} // namespace

void RULES_frame()
{
    MatchClock &clock = AI_clock;
    // No period started (length 0): the clock stands.
    if ((clock.clockFlags & CLOCKFLAG_PERIOD_OVER) || clock.periodLength == 0)
        return;
    if (clock.clockTicksThisFrame > 0)
        clock.tickInSecond += (uint32_t)clock.clockTicksThisFrame;
    while (clock.tickInSecond >= 60) {
        clock.tickInSecond -= 60;
        clock.periodSeconds++;
    }
    if (clock.periodSeconds >= clock.periodLength) {
        clock.clockFlags |= CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_PERIOD_OVER;
        if (clock.periodIndex >= 1)
            clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
    }
}

void RULES_clearSetPieceControllers() {}

void RULES_subscribe()
{
    for (const auto &s : subscriptions)
        EVENT_subscribe(s[0], s[1], ignore);
}
