// Placeholder: seeking the ball. Not built yet: only the holder claims it.
#include "match/player/seek.h"

#include "match/ball.h"

int SEEK_isClaiming(int player)
{
    return player >= 0 && BALL_getHolder() == player;
}
