// The ranking table of the qualifier series (types 44-46): the national
// teams of one database group with their ranking points. Every fixture
// settled moves the two teams' points, and at the same time the other ranked
// teams play random matches among themselves.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_SCHEDULE;
struct TMRanking;

// The database group the ranked teams come from.
constexpr int TM_RANKING_GROUP = 195;

// Builds the table at creation.
void TM_initRanking(ZDTM_COMP *comp);
// Counts one match (teams, goals and month of the fixture).
void TM_rankMatch(ZDTM_COMP *comp, const ZDTM_SCHEDULE *fixture);
// Random matches between every other ranked team, counted in the table.
void TM_rankOtherMatches(ZDTM_COMP *comp, const ZDTM_SCHEDULE *fixture);
// Ranking points of one team for one match (result 0 win, 1 loss, 2 draw).
int TM_rankPoints(int category, int goalsFor, int goalsAgainst, int result, int away);
void TM_sortRanking(TMRanking *table);
void TM_updateRankMoves(TMRanking *table);
// A team's starting points (0 for a team the table does not list).
int TM_rankStartPoints(uint16_t team);

// Queries of the front end.
int TM_getRankingCount(ZDTM_CUP *cup);
// 8 bytes: team, points and points this month (16-bit, little-endian), the
// best rank and the movement. 0 when the rank is past the count.
int TM_getRankingEntry(ZDTM_CUP *cup, uint8_t *out, int rank);
int TM_getMatchKind(ZDTM_CUP *cup, int n);
