/*
 * Gives the shared match records their one definition and their storage.
 */
#include "match/records.h"

AIPlayer AI_players[AI_PLAYERS];
AITeam AI_teams[2];
MatchState AI_state;
MatchClock AI_clock;
