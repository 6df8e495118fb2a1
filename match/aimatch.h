// Match and period set-up, the match clock and controller assignment.
#pragma once

void AI_assignController(int slot, int team, int word1, int word2);
