// Placeholder: player behaviour. Not built yet: there are no actors, so no
// player is near the ball.
#include "match/player.h"

int32_t PLAYER_distanceToBall(int) { return 0x7FFFFFFF; }
