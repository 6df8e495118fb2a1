// The tournament manager's own random generator and the fixture date key.
//
// The generator's six words live in the context, seeded from the request, so
// that a competition is rebuilt exactly by replaying its draws in the same
// order. The date key orders fixtures; its odd spacing (an hour has 32 minute
// steps, the group term outweighs a minute) is part of the replayed order.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_SCHEDULE;

// Seeds the generator's words from six seeds and counts no draws yet.
void TM_seedRandom(ZDTM_CUP *cup, const uint32_t seeds[6]);
// The next 16-bit value. The tag names the caller in the trace.
uint16_t TM_random(ZDTM_CUP *cup, const char *tag = nullptr);

// A trace of every draw: its number (from 1), the value and the caller's tag.
typedef void (*TMRandomTraceFn)(uint32_t number, uint16_t value, const char *tag);
void TM_setRandomTrace(TMRandomTraceFn trace);

// The date key of a fixture, and its sequence number in its group.
uint32_t TM_fixtureDateKey(const ZDTM_SCHEDULE *fixture);
int TM_fixtureSequence(const ZDTM_SCHEDULE *fixture);
