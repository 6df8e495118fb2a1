// The team frame: each step's team decisions (the role searches, the
// attacking mode, the counts and depths, human control following the ball)
// and the player pass. The expensive searches run for the thinking team
// only (AI_state.teamOrderFlag, flipped every step), so the two teams take
// turns; the players' counters and their action choice run every step.
// Players and teams are indices, -1 none.
#pragma once

#include <cstdint>

#include "match/geom.h"
#include "match/rules/restart.h"

// What the team frame carries from step to step besides the team records:
// where the ball was last under control (held, or dead), and the point each
// team's last search pass judged the ball by. Match state: the state hash
// covers it.
struct TeamFrameState {
    WorldPos ballRefPoint;
    WorldPos searchPoint[2];
};
extern TeamFrameState TEAM_frameState;

// Match start: the ball's reference point at the centre spot.
void TEAM_resetFrame();
// The decision pass of a team.
void TEAM_decide(int team);
// The player pass: every player's own step in slot order (the goalkeeper's
// frame or the outfield frame), after a one-two runner who is free to go
// has been sent on his run.
void TEAM_updatePlayers(int team);
// The attacking-mode decision of the team's search pass; also keeps team
// flag bits 4 (ball cleared far) and 5 (wing attack) and both teams'
// breakaway players.
bool TEAM_isAttacking(int team);
// Sets team flag bit 3 when the team's front runner stands offside and
// nobody or a team-mate holds the ball (offside option on, not in practice).
void TEAM_checkFrontRunnerOffside(int team);
// Keeps both teams' controlled-possession flags on a gain (gained 1) or a
// loss (0) of the ball by a player.
void TEAM_updatePossessionFlag(int player, int gained);
// Both teams' last defender (the outfield player not skipped by searches
// nearest his own goal line in depth) and front runner (the same for the
// opponents' goal line).
void TEAM_updateLastDefenders();
// The z of the team's defensive line and of its support line from the
// players in their formation places (kept while play is not running).
void TEAM_updateLineDepths(int team);
// Role players of the team's decisions (-1 none): the outfield player who
// engages the ball, and the team-mate clear on goal.
int TEAM_getEngager(int team);
int TEAM_getBreakawayPlayer(int team);
