// Switching the human's player: the team-mate a human's aim points at.
#pragma once

#include "match/geom.h"

// The team-mate of the player who lies best in the aim direction from the
// origin, or -1 (g and extra: the search's own values, 0 for the human's
// aim target).
int PLAYER_findTargetInDirection(const WorldPos *origin, int player, int aim, int team, int g, int extra);
