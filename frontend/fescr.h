// Front-end screens called by the shell.
#pragma once

void FESCR_pickAttractTeams();
void FESCR_fevideo_start(int reason);
// Clears the team-management changes word.
void FESCR_clearTeamChanges();
