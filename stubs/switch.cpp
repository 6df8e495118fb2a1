// Placeholder: switching the human's player. Not built yet: no team-mate is
// found in the aim direction.
#include "match/player/switch.h"

int PLAYER_findTargetInDirection(const WorldPos *, int, int, int, int, int) { return -1; }
