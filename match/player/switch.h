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

// Where the player must stand, and how he must face, so that the
// animation's first event frame meets the ball: the point (y 0), the facing
// to play it with, the drift from where he stands to that point, and the
// frames to the event; spare is always 0. The ball point is where the ball
// will be at the event, or where it is now with useBallNow (or when its
// path is unknown). 0 when the animation has no event to meet it with.
int PLAYER_animApproachPoint(int player, int anim, int useBallNow, WorldPos *point, int *facing, int32_t *driftX,
                             int32_t *driftZ, int *frames, int *spare);
