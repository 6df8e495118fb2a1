// Player behaviour: the services the rest of the match asks of a player.
#pragma once

#include <cstdint>

// Exact distance from the player's actor to the ball's whole-unit position.
int32_t PLAYER_distanceToBall(int player);
// 1 when the player is his team's loose-ball chaser and the race favours
// him.
int PLAYER_shouldChase(int player);
