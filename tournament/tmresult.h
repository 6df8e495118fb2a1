// Deciding the fixtures nobody plays: a bye gives the real team a 1-0 win, a
// user side that cannot field seven players forfeits, and every other score
// comes from a weighted draw on the two teams' ratings. Every decided score
// also makes player statistics: scorers, cards, injuries and condition.
//
// A team's rating is its overall rating attribute in the database (the
// fourth of its ratings, attr[4]); a team the database does not hold rates 1.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_SCHEDULE;

// 1 for the placeholder team (a bye).
int TM_isPlaceholderTeam(uint16_t team);
// The real team wins 1-0.
void TM_setByeResult(ZDTM_CUP *cup, ZDTM_SCHEDULE *fixture);
// A team's rating (1 when the database does not hold it).
int TM_teamRating(uint16_t team);
// The outcome of a simulated match from its draw r (0-99) and the ratings:
// the favourite is the home team only when its rating is higher.
constexpr int TM_OUTCOME_DRAW = 0;
constexpr int TM_OUTCOME_UPSET = 1;
constexpr int TM_OUTCOME_FAVOURITE = 2;
int TM_resultOutcome(int r, int homeRating, int awayRating, int userPlays);
// The loser's (or both sides') goals and the winner's from the goals draw.
void TM_resultGoals(uint16_t m, int *loser, int *winner);
// Writes a simulated score into the fixture and makes its player statistics.
void TM_simulateFixture(ZDTM_CUP *cup, ZDTM_SCHEDULE *fixture);
// The seven-player rule for the user teams of competition 0: 1 when it
// decided the fixture (the score is stored as a user result, code 2).
int TM_checkForfeit(ZDTM_CUP *cup, ZDTM_COMP *comp, ZDTM_SCHEDULE *fixture);
// The player statistics of the current fixture; always takes 256 draws.
void TM_simulatePlayerStats(ZDTM_CUP *cup, int simulated);
// Decides and applies the user's current fixture without a match (simulated,
// a bye, a forfeit or the debugger's forced score) and writes its step code.
void TM_applyUserResult(ZDTM_CUP *cup);

// The players a team's sheet lists that can play (not injured, suspended or
// banned); -1 for a team the database does not hold.
int TM_availablePlayers(uint16_t team);

// The tournament debugger's forced results: a one-shot score for the next
// fixture simulated, and a win rate (0-15 of 16) of the user teams per
// competition. A rate below 0 switches the rates off.
void TM_setForcedScore(int home, int away);
void TM_setForcedScoreFlag(int flag);
int TM_forcedScorePending();
void TM_setUserWinRate(int comp, int rate);
