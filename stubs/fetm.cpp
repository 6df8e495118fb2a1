// Placeholder: the announcements of the tournament front end after a match
// (qualification, trophies, the season's end). Not built yet: nothing is
// announced.
#include "tournament/fetmroute.h"

int FETM_announce(FEScreen *) { return 0; }
