// Placeholder: the goalkeeper's distribution and dead balls. Not built yet:
// he never sets himself for a free kick.
#include "match/player/keeperdist.h"

int KEEPER_facesFreeKick(int) { return 0; }
