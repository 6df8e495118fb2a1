// Process entry: hands the arguments to the game's own entry.
#include "shell/game.h"

int main(int argc, char **argv)
{
    return GAME_main(argc, argv);
}
