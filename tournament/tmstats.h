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
