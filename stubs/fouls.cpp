// Placeholder: fouls, cards, advantage and offside. Not built yet: every
// tackle is clean, no offside snapshot is taken and no offside is called,
// and the booking, sending-off, offside and advantage states finish at once.
#include "match/rules/fouls.h"

#include "match/records.h"
#include "match/rules/rules.h"

FoulRecord RULES_foul = {AI_NONE, AI_NONE, {}};

void RULES_clearFoulRecord() { RULES_foul = FoulRecord{AI_NONE, AI_NONE, {}}; }
void RULES_clearFoulPlayers() { RULES_foul.fouler = RULES_foul.fouled = AI_NONE; }
void RULES_judgeTackle(const void *) {}
void RULES_giveFoul(const void *) {}
void RULES_takeOffsideSnapshot(int, const void *) {}
void RULES_checkOffside(int) {}

void RULES_refBooking(int) { RULES_block.stateHandler = nullptr; }
void RULES_refSendingOff(int) { RULES_block.stateHandler = nullptr; }
void RULES_refOffside(int) { RULES_block.stateHandler = nullptr; }
void RULES_refAdvantage(int) { RULES_block.stateHandler = nullptr; }

int RULES_getIncidentPlayer(int kind) { return kind == 3 ? RULES_foul.fouler : -1; }
