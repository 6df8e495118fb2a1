// On-pitch indicators, attribute grades and the difficulty table.
#pragma once

void AI_ageIndicators();
void AI_cancelIndicator(int player, int kind);
void AI_postIndicator(int player, int kind, int frames, float param1, float param2);
void AI_initSquadRecords(int resetStamina);
