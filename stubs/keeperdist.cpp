// Placeholder: the goalkeeper's distribution and dead balls. Not built yet:
// he never sets himself for a free kick, nor passes on from his hands.
#include "match/player/keeperdist.h"

int KEEPER_facesFreeKick(int) { return 0; }
int KEEPER_distribute(int, int) { return 0; }
