// Group tables: ranking by points and the group's tie-break rules, head to
// head among level rows, position queries, and the best and worst places a
// team can still reach.
//
// Tie-break codes: 22 goals for, 23 goals at home, 24 goals away, 25 goals
// away doubled, 26 nothing, 27 goal difference, 28 wins, 29 away wins, 30
// head-to-head wins among the level rows, 31 decides at once keeping the
// order, 32 user teams first in the order of the user team list.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_GROUP;
struct ZDTM_TEAMSTAT;

// One ranking pass: points, then the rules on equal points.
void TM_sortGroupTable(ZDTM_COMP *comp, ZDTM_GROUP *group);
// Ranks a table completely (head to head recounted when the rules ask).
void TM_sortGroup(ZDTM_COMP *comp, ZDTM_GROUP *group);
// The table row of a team (for types 12 and 57 in a stage of groups, in any
// group of the stage), or NULL.
ZDTM_TEAMSTAT *TM_findTeamStat(ZDTM_COMP *comp, ZDTM_GROUP *group, uint16_t team);
// A team's place from 1 (the team count plus one when absent); the team at
// a position code (14 first), 0 when there is none.
int TM_teamPosition(const ZDTM_GROUP *group, uint16_t team);
uint16_t TM_teamAtPosition(const ZDTM_GROUP *group, int code);
// The place (from 0) a team reaches when the group's remaining fixtures go
// its way, or against it. Both change the table they are given: pass a copy.
int TM_bestPosition(ZDTM_CUP *cup, ZDTM_COMP *comp, ZDTM_GROUP *group, uint16_t team);
int TM_worstPosition(ZDTM_CUP *cup, ZDTM_COMP *comp, ZDTM_GROUP *group, uint16_t team);
