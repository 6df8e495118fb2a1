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

// ---- The competition and its groups ----
int TM_isDomesticLeagueType(int type);
int TM_getCurrentComp(ZDTM_CUP *cup);
int TM_getCompRound(ZDTM_CUP *cup, int n);
int TM_getCompDbGroup(ZDTM_CUP *cup);
// 1 when the team is one of competition n's user teams.
int TM_compHasTeam(ZDTM_CUP *cup, int n, uint16_t team);
int TM_getGroupCount(ZDTM_CUP *cup, int n);
int TM_getGroupTeamCount(ZDTM_CUP *cup, int n, int g);
uint16_t TM_getGroupTeam(ZDTM_CUP *cup, int n, int g, int i);
struct ZDTM_GROUP;
struct ZDTM_TEAMSTAT;
// Group g of competition n and its i-th table row; NULL out of range.
ZDTM_GROUP *TM_getGroup(ZDTM_CUP *cup, int n, int g);
ZDTM_TEAMSTAT *TM_getTeamStat(ZDTM_CUP *cup, int n, int g, int i);
// The tree code of competition n's stage as 1 ("=") to 6 ("D"); 0 else.
int TM_getTreeSizeIndex(ZDTM_CUP *cup, int n);
// The bracket phase of the world-cup style types.
int TM_isBracketStage(ZDTM_CUP *cup);
int TM_inPlayoffs12(ZDTM_CUP *cup);
int TM_inPlayoffs20(ZDTM_CUP *cup);
// Type 12: the last group of competition 0 holding its first user team.
int TM_getUserGroup12(ZDTM_CUP *cup);

// ---- Fixtures ----
// Runs the search for the next fixture, then answers the current one.
ZDTM_SCHEDULE *TM_getNextFixture(ZDTM_CUP *cup);
// The fixture the search would answer, the competition's cursors left as
// they were: a look that leaves nothing for a restore to replay (the
// screens' next-fixture lines).
ZDTM_SCHEDULE *TM_peekNextFixture(ZDTM_CUP *cup);
// Competition n's i-th fixture in date order; NULL out of range.
ZDTM_SCHEDULE *TM_getFixture(ZDTM_CUP *cup, int n, int i);
int TM_getOrderedFixtureTotal(ZDTM_CUP *cup);
// The fixture's date as the user sees it: a league's later seasons and
// type 47 show the stored dates in later years.
void TM_getFixtureDate(ZDTM_CUP *cup, const ZDTM_SCHEDULE *fixture, int *month, int *day, int *year);
// Points of the team's last count fixtures of competition 0 before its
// current one (3 a win, 1 a draw); -1 when fewer are found.
int TM_getFormPoints(ZDTM_CUP *cup, uint16_t team, int count);
// The same fixtures one by one, the last first (3, 1 or 0; -1 when missing).
void TM_getFormResults(ZDTM_CUP *cup, uint16_t team, int count, int32_t *out);
// Six predicted table places of the current fixture's home (side 0) or away
// team: the worst case after a win, a loss and a draw, then the best case
// after a win, a loss and a draw.
void TM_predictTablePositions(ZDTM_CUP *cup, int32_t *out, int side);

// ---- Brackets ----
int TM_getBracketTie(ZDTM_CUP *cup, int n, int slot);
int TM_isBracketTieInUse(ZDTM_CUP *cup, int n, int slot);
int TM_getBracketTieFixtureCount(ZDTM_CUP *cup, int n, int slot);
ZDTM_SCHEDULE *TM_getBracketTieFixture(ZDTM_CUP *cup, int n, int slot, int k);

// ---- Winners and qualifiers ----
int TM_userWonType20(ZDTM_CUP *cup);
int TM_getQualifiedCount(ZDTM_CUP *cup, int n);
uint16_t TM_getQualifiedTeam(ZDTM_CUP *cup, int n, int i);
int TM_isQualified(ZDTM_CUP *cup, int n, uint16_t team);
// Competition 0's qualified list: the count (16-bit), 64 team ids (16-bit),
// then 64 flag bytes, little-endian; entries past the count 0. 194 bytes.
constexpr int TM_QUALIFIED_COPY_BYTES = 2 + 64 * 2 + 64;
void TM_copyQualifiedList(ZDTM_CUP *cup, uint8_t *out);
