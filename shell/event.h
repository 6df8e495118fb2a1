// The game event bus.
#pragma once

void EVENT_subscribeMatch();
void EVENT_reset();
