// Placeholder: the commentary director. Not built yet: its listeners take
// their subscriptions with their payload sizes, so that the event bus is
// filled as in a real match, and do nothing.
#include "commentary/aiaud.h"

#include "shell/event.h"

namespace {

void ignore(int, const void *) {}

// Event id and payload bytes, in subscription order.
const short subscriptions[][2] = {
    {132, 24}, {133, 24}, {50, 24},  {76, 24},  {75, 24},  {77, 24},  {78, 4},   {79, 4},   {80, 24},
    {81, 24},  {85, 24},  {87, 4},   {88, 4},   {89, 4},   {90, 24},  {91, 24},  {92, 24},  {94, 24},
    {95, 24},  {96, 24},  {98, 24},  {99, 24},  {100, 24}, {103, 24}, {104, 24}, {101, 24}, {107, 24},
    {108, 4},  {109, 4},  {110, 24}, {131, 24}, {135, 24}, {16, 4},   {14, 4},   {137, 24}, {140, 24},
    {83, 4},   {138, 24}, {139, 24}, {9, 4},    {154, 4},  {155, 4},  {156, 4},  {157, 4},  {40, 4},
    {122, 68}, {123, 68}, {121, 68}, {124, 68}, {125, 4},  {126, 68}, {115, 68}, {120, 4},  {117, 68},
    {184, 4},  {127, 4},  {128, 4},  {48, 24},  {130, 68}, {129, 4},  {165, 4},  {113, 4},  {172, 8},
};

} // namespace

void AIAUD_subscribe()
{
    for (const auto &s : subscriptions)
        EVENT_subscribe(s[0], s[1], ignore);
}

void AIAUD_setCallbacks(const AiaudHooks *) {}
void AIAUD_init(void *) {}
void AIAUD_purge() {}
void AIAUD_startPeriodAmbience() {}
void AIAUD_update() {}
void AIAUD_startMatch() {}
