// Match and period set-up, the match clock and controller assignment.
#pragma once

void AI_assignController(int slot, int team, int word1, int word2);
// AI start-up at match enter.
void AI_init(const void *motionArchive, const void *formationData, int actorOption);
// AI shut-down at match leave.
void AI_purge();
// Reset for a new match or a restart of it.
void AI_startMatch();
// Starts the next period (before every run of the match frame loop).
void AI_startPeriod();
// Both teams' squad records anew (stamina too with the flag) and AI levels.
void AI_resetSquadRecords(int resetStamina);
