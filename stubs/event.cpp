// Placeholder: the game event bus. Not built yet; does nothing.
#include "shell/event.h"

void EVENT_subscribeMatch() {}
void EVENT_reset() {}
void EVENT_post(int, const void *) {}
