// Crowd chants.
#pragma once

// Match start and end; init returns 1 when the chants loaded.
int AUDCHT_init();
void AUDCHT_free();
// Per-frame service.
void AUDCHT_update();
// Stops the crowd chant (the flag: paused rather than ended).
void AUDCHT_stop(int pause);
// Lets chants stopped by a pause start again.
void AUDCHT_unpause();
// A chant: the fade-in and fade-out ticks, the ticks it holds and its level.
void AUDCHT_request(int fadeIn, int fadeOut, int hold, int level);
// Fades every chant out over ticks.
void AUDCHT_fadeAll(int ticks);
// The chants take the duck's target over ticks.
void AUDCHT_refade(int ticks);
