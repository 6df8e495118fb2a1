// Placeholder: rules and match flow. Not built yet: their two listeners take
// their subscriptions with their payload sizes and do nothing. The match
// clock is the one thing kept, so that a match runs its course through the
// period table: the clock counts the running period's clock ticks, 60 to a
// clock second (there is no referee to stop it, so it never stands and no
// added time builds up), and the period is over once its length has run. A
// period that would decide the match (the second half, the second extra-time
// period, the extra periods after it) ends the match unless the tie needs a
// winner and the score is level; a shoot-out, which nobody takes yet, ends
// it at once.
#include "match/rules/rules.h"

#include "match/aimatch.h"
#include "match/records.h"
#include "match/stats.h"
#include "shell/options.h"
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
    if (clock.clockFlags & CLOCKFLAG_PERIOD_OVER)
        return;
    if (clock.periodKind != PERIOD_SHOOTOUT) {
        // No period started yet (length 0): the clock stands.
        if (clock.periodLength == 0)
            return;
        if (clock.clockTicksThisFrame > 0)
            clock.tickInSecond += (uint32_t)clock.clockTicksThisFrame;
        while (clock.tickInSecond >= 60) {
            clock.tickInSecond -= 60;
            clock.periodSeconds++;
            clock.matchSeconds++;
        }
        if (clock.periodSeconds < clock.periodLength + clock.addedSeconds)
            return;
    }
    clock.clockFlags |= CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_PERIOD_OVER;
    bool level = STATS_match.score[0] == STATS_match.score[1];
    bool needsWinner = OPTIONS_getNeedsWinner(OPTIONS_getCurrent()) != 0;
    bool deciding = clock.periodKind == PERIOD_SHOOTOUT || clock.periodIndex == 1 || clock.periodIndex >= 3;
    if (deciding && (clock.periodKind == PERIOD_SHOOTOUT || !needsWinner || !level))
        clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
}

void RULES_clearSetPieceControllers() {}

void RULES_subscribe()
{
    for (const auto &s : subscriptions)
        EVENT_subscribe(s[0], s[1], ignore);
}
void RULES_resetMatchFlow() {}
void RULES_checkPracticeWarp() {}

int RULES_getIncidentPlayer(int)
{
    return -1;
}
