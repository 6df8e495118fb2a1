// Placeholder: the tournament front end's routing to the competition screens after a match. Not built yet: does nothing.
#include "tournament/fetm.h"

void FETM_resume(int) {}
