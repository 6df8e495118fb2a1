// The operations the front end moves a competition on with, and the
// queries it reads the running competition through.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_SCHEDULE;

// One fixture-advance step, for the types that run by steps.
void TM_advance(ZDTM_CUP *cup);
// Type 43: the competition's extra steps, each running on over one stage
// stop.
void TM_runExtraSteps(ZDTM_CUP *cup);
// Settles the user's current fixture without playing it.
void TM_finishUserFixture(ZDTM_CUP *cup);
// The front end has shown a stage's end: the steps may run again.
void TM_clearStageStop(ZDTM_CUP *cup);
int TM_stageStopped(const ZDTM_CUP *cup);
int TM_isFinished(const ZDTM_CUP *cup);
// The current competition's current fixture (NULL before the first step).
ZDTM_SCHEDULE *TM_getCurrentFixture(ZDTM_CUP *cup);
// The current group's round: codes of the last 32 to the final as 1-5, 0
// for any other.
int TM_getPlayoffRound(ZDTM_CUP *cup);
// The final group of competition n (the last tie of a tree, else group 0)
// ranked: its first and second team; 0 when there is none.
uint16_t TM_getWinner(ZDTM_CUP *cup, int n);
uint16_t TM_getRunnerUp(ZDTM_CUP *cup, int n);
// The index of competition n's final group, -1 when it has none.
int TM_finalGroup(ZDTM_CUP *cup, int n);
