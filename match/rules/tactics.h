// Tactics and substitutions: tactic sets resolved into formation blocks; the
// line-up and the squad behind the players on the pitch.
#pragma once

struct TacticSet;

// Sets the set's six formation block numbers (255 for none) from its three
// rows.
void TACTICS_resolveBlocks(TacticSet *set);

// The squad index (0..21) of the team's on-pitch player (0..21); 0 when the
// player is not on that team's pitch.
int TACTICS_getSquadIndex(int team, int player);
// Marks the team sheet as changed by a sending-off.
void TACTICS_flagSendingOff();
// Stores every squad player's match record in the database.
void TACTICS_flushPlayerStats();
// Writes both sides' line-ups, tactics and player statistics to the database.
void TACTICS_commitTeamChanges();
