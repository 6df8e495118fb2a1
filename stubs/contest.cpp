// Placeholder: the contest for the ball. Not built yet; nobody is contested.
#include "match/player/contest.h"

void PLAYER_contestBall(int) {}
