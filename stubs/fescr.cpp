// Placeholder: front-end screens called by the shell. Not built yet; does nothing.
#include "frontend/fescr.h"

void FESCR_pickAttractTeams() {}
void FESCR_fevideo_start(int) {}
void FESCR_clearTeamChanges() {}
