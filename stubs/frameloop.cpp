// Placeholder: the match frame loop and the application of the settings to it. Not built yet; does nothing.
#include "shell/frameloop.h"

void GAME_applyOptions(GameOptions *) {}
int BE_run() { return 0; }
