// Program entry, start-up order and the top-level loop.
#pragma once

int GAME_main(int argc, char **argv);
