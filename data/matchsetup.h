// Match setup: the two sides of a match.
#pragma once

void MATCHSETUP_setDefaultOptions();
void MATCHSETUP_buildSide(int side, int teamId);
