// Placeholder: the action handlers of player behaviour that are not built
// yet. Each action of the table is legal and does nothing until the module
// that owns its behaviour defines its handler and drops it from here.
#include "match/player/playeract.h"

int32_t PLAYER_actOffsideTrap(int) { return 0; }
