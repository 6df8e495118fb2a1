// Team sheets: the line-up, the bench and pending substitutions.
#pragma once

int TEAMSHEET_queueSwap(int team, int playerOn, int playerOff);
