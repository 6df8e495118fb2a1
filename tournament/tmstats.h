// Player statistics of the competitions: each player's match recorded in the
// database's statistics table (goals, cards, suspensions, the injury and
// condition after the match and its date).
#pragma once

#include <cstdint>

struct ZDTM_CUP;

// Records one player's match. f and g are the injury days and kind after
// the match, figure his condition. A suspended player misses this match:
// the suspension is cleared and nothing else recorded. 1 when recorded, 0
// when the player was skipped.
int TM_recordPlayerMatch(ZDTM_CUP *cup, uint16_t player, uint16_t team, int goals, int yellowCards, int sentOff, int f,
                         int g, int year, int month, int day, int figure, int compType);
// The day of the year of a date (29 February when the year index divides by 4).
int TM_statsDayOfYear(int year, int month, int day);

struct ZDTM_COMP;
struct PlayerStatsInfo;

// The statistics block of the match presentation (144 bytes, little-endian):
// the season's leading scorer's goals, his name (40 wide characters, the
// last always 0) and team, and the number of teams in the team index.
constexpr int TMSTATS_GOALS = 0;       // signed 32-bit
constexpr int TMSTATS_NAME = 4;        // 40 16-bit characters
constexpr int TMSTATS_NAME_CHARS = 40;
constexpr int TMSTATS_TEAM = 84;       // 32-bit
constexpr int TMSTATS_TEAM_COUNT = 140; // 32-bit

// The "sort team" list: the teams of the competition's current stage (a
// tree's first-round ties; the bye left out), of the team index, or of the
// index's teams seen in this competition. Each answers the list's count.
int TM_listCompTeams(ZDTM_COMP *comp);
int TM_listAllTeams(ZDTM_CUP *cup);
int TM_listSeenTeams(ZDTM_CUP *cup);
// The "sort player" list: the keys (team, player) of the team sheets of the
// competition's current stage's table rows, or of every team of the index.
// The keys carry the team because the statistics records are kept per team:
// a key without it finds no goals to sort by.
int TM_listCompPlayers(ZDTM_COMP *comp);
int TM_listAllPlayers(ZDTM_CUP *cup);
// Clears the saved-match flag of an unpacked statistics record.
void TM_clearStatsFlag(PlayerStatsInfo *record);
// The leading scorer of the team index's players into the statistics block.
// Players level on goals among the first ten are ranked by goals, wins and
// then the user teams' order (the first user team's players first); the
// scorer table keeps the player id as a row's team, his goals as its goals
// for and his team as its home goals. Answers the leader's key, 0 for none.
uint32_t TM_findLeadingScorer(ZDTM_CUP *cup);
