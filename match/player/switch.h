// Switching the human's player: the team-mate a human's aim points at.
#pragma once

#include "match/geom.h"

// The team-mate of the player who lies best in the aim direction from the
// origin, or -1 (g and extra: the search's own values, 0 for the human's
// aim target).
int PLAYER_findTargetInDirection(const WorldPos *origin, int player, int aim, int team, int g, int extra);
// Hands a human's control on to the team-mate who matters next when the
// ball changes hands: 0 when the player holds the ball, 2 when the choice
// is the player himself, else 1 (apply 0: nothing is changed).
int PLAYER_autoSwitchControl(int player, int apply);
