// The team frame: each step's team decisions (role searches, possession,
// depths), the player pass, the phase roles at play-state changes and the
// role queries the player code asks. Players and teams are indices.
#pragma once

// The decision pass of a team.
void TEAM_decide(int team);
// The player pass: every player's own step in slot order (the goalkeeper's
// frame or the outfield frame), after a one-two runner who is free to go
// has been sent on his run.
void TEAM_updatePlayers(int team);
// Role and flag upkeep on play-state changes.
void TEAM_assignPhaseRoles(int team, int playState);
void TEAM_clearSetPieceMates(int team);
inline void TEAM_clearSetPieceRoles(int team) { TEAM_clearSetPieceMates(team); }
// Keeps both teams' controlled-possession flags on a gain (gained 1) or a
// loss (0) of the ball by a player.
void TEAM_updatePossessionFlag(int player, int gained);
// Both teams' last defender (the outfield player not skipped by searches
// nearest his own goal line in depth) and front runner (the same for the
// opponents' goal line).
void TEAM_updateLastDefenders();
// Role players of the team's decisions (-1 none): the outfield player who
// engages the ball, and the team-mate clear on goal.
int TEAM_getEngager(int team);
int TEAM_getBreakawayPlayer(int team);
