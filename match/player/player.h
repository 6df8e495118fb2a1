// Player behaviour: the services the rest of the match asks of a player.
#pragma once

#include <cstdint>

#include "match/geom.h"

// Exact distance from the player's actor to the ball's whole-unit position.
int32_t PLAYER_distanceToBall(int player);
// True while the match is a set-piece practice of penalties.
bool PLAYER_inPenaltyPractice();
// 1 when the player is his team's loose-ball chaser and the race favours
// him.
int PLAYER_shouldChase(int player);
// 1 when the player may play the ball now: he holds it, or he is the
// seeking player who won the loose-ball race and meets the ball within 20
// ticks; on a team with human controllers not while his meeting lies more
// than 100 ticks ahead or the ball has flown fewer than 15 ticks (the
// one-two wall player excepted).
int PLAYER_canPlayBall(int player);
// A throw-in: the ball thrown distance (160..1920) along the heading from
// where it is, flying 96 + distance / 8 ticks; the thrower enters the
// kicking action. The target point is where the thrower aimed.
void PLAYER_throwBall(int player, int32_t distance, int heading, const WorldPos *target);
