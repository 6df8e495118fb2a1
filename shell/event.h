// The game event bus.
#pragma once

void EVENT_subscribeMatch();
void EVENT_reset();

// Event ids.
enum {
    EVENT_SKIP = 35,
    EVENT_CONTROLLERS_CHANGED = 185,
};

// Delivers an event with its payload (or none) to the id's subscribers.
void EVENT_post(int id, const void *payload);
