#include "shell/game.h"

int GAME_main(int, char **)
{
    return 0;
}
