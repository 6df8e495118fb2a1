// Placeholder: the narrative tracker. Not built yet: its listeners take
// their subscriptions with their payload sizes and do nothing.
#include "match/rules/narr.h"

#include "shell/event.h"

namespace {

void ignore(int, const void *) {}

const short subscriptions[][2] = {
    {51, 24}, {52, 24}, {84, 24}, {106, 24}, {101, 24}, {97, 24},  {98, 24},  {86, 24},  {109, 24},
    {94, 24}, {78, 4},  {79, 4},  {85, 24},  {139, 24}, {138, 24}, {140, 24}, {115, 24},
};

} // namespace

void NARR_frame() {}

void NARR_subscribe()
{
    for (const auto &s : subscriptions)
        EVENT_subscribe(s[0], s[1], ignore);
}
void NARR_reset() {}
int NARR_getState() { return 0; }
int NARR_getPrevState() { return 0; }
int NARR_setState(int) { return 0; }
int NARR_getHolder() { return -1; }
uint32_t NARR_getPossessionTicks() { return 0; }
void NARR_addPoints(int, int, int) {}
void NARR_scoreChallenge(int, int, int32_t) {}
void NARR_scoreShot(int, int, int, int) {}
int NARR_isChanceOnGoal(int, int32_t, int) { return 0; }
int NARR_isInWall(int) { return 0; }
void NARR_setShotFlag(int) {}
int NARR_isLatePeriod() { return 0; }
