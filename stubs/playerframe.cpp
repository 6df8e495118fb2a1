// Placeholder: the player frame and the open-play action choice. Not built
// yet; with no loose-ball race nobody is a team's chaser.
#include "match/player/player.h"

int PLAYER_shouldChase(int)
{
    return 0;
}
