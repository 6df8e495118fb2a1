// Team records and team decisions.
#pragma once

#include <cstdint>

#include "match/geom.h"

void TEAM_updateMentality(int team);
void TEAM_decide(int team);
// The player pass: every player's own step in slot order (the goalkeeper's
// frame or the outfield frame), after a one-two runner who is free to go
// has been sent on his run.
void TEAM_updatePlayers(int team);
void TEAM_substituteInjured();
void TEAM_assignSetPieceControllers(int team);
// The team's aiLevel from the difficulty option and where the humans play.
void TEAM_setAiLevels(int team);
// Links the 22 player records to the two teams and creates their actors;
// frees them.
void TEAM_init();
void TEAM_purge();
// Fills the team from its team sheet for a match with that many players
// on the pitch, and copies the players' attribute grades.
void TEAM_startMatch(int team, int onPitch);
// Sides and kick-off placement at a period start.
void TEAM_startPeriod(int team, int side, int playState);
// Role and flag upkeep on play-state changes.
void TEAM_assignPhaseRoles(int team, int playState);
void TEAM_clearSetPieceRoles(int team);
void TEAM_clearOffsideMarks(int team);
void TEAM_clearPlayerFlag7(int team, int value);
// The team's nearest player to a point that no human controls (outfield
// first), skipping the player with that key (255: none); -1 when none.
int TEAM_findNearestFree(const WorldPos *point, int team, int key, int flag);
// Keeps both teams' controlled-possession flags on a gain (gained 1) or a
// loss (0) of the ball by a player.
void TEAM_updatePossessionFlag(int player, int gained);
// Gives the player the human controller of his team (the team's human
// player becomes him).
void TEAM_takeHumanControl(int player);
// The offside line for the team's attackers, a signed z: the opponents'
// last defender's z, or 0 when he stands in the half the team defends
// (result 1); with no last defender the team's own goal line (result 0).
int TEAM_getOffsideLine(int team, int32_t *line);
// The same, but while the team has a run player the ball's z counts when it
// lies deeper in the opponents' half than the line.
int TEAM_getOffsideLineWithBall(int team, int32_t *line);
// Role players of the team's decisions (-1 none): the outfield player who
// engages the ball, and the team-mate clear on goal.
int TEAM_getEngager(int team);
int TEAM_getBreakawayPlayer(int team);
// Marking links: the opponent the player marks (-1 none); ending the link
// of the player who marks `target`.
int TEAM_getMarkTarget(int player);
void TEAM_unlinkMarked(int target);
