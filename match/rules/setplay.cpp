#include "match/rules/setplay.h"

namespace {

// The routine state: 0 idle. Nothing starts a routine.
int g_state = 0;

} // namespace

int SETPLAY_update()
{
    return g_state;
}

void SETPLAY_reset() { g_state = 0; }

void SETPLAY_stop() { g_state = 0; }

bool SETPLAY_isRunning() { return g_state != 0; }

bool SETPLAY_isRunningActive() { return g_state != 0; }
