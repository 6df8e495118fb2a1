// Team placement helpers of the draws: pot strengths, the weighted count,
// the team index of every team taking part and its seen bits.
#pragma once

#include <cstdint>

struct ZDTM_CUP;

constexpr int TM_INDEX_TEAMS = 100; // every distinct team a context can hold
constexpr int TM_INDEX_SAVED = 80;  // the ids the save block keeps

// A national team's pot strength (5 for a team the table does not list).
int TM_getPotStrength(uint16_t team);
// A number 1-9 drawn with weight equal to its value.
int TM_drawWeightedCount(ZDTM_CUP *cup);
// Rebuilds the index of every team of every group of every competition in
// use (in competition, group and slot order, each once); answers its count.
int TM_buildTeamIndex(ZDTM_CUP *cup);
int TM_teamIndexCount();
uint16_t TM_teamIndexAt(int i);
// The seen bit of a team of the index (in the persistent save block); a team
// outside the index or past the bits has none.
int TM_isTeamSeen(ZDTM_CUP *cup, uint16_t team);
void TM_markTeamSeen(ZDTM_CUP *cup, uint16_t team);
