// Placeholder: fouls, cards, advantage and offside. Not built yet: every
// tackle is clean, no offside snapshot is taken and no offside is called,
// and the booking, sending-off, offside and advantage states finish at once.
#include "match/rules/fouls.h"

#include "match/records.h"
#include "match/rules/rules.h"

FoulRecord RULES_foul = {AI_NONE, AI_NONE, {}};
RulesIncident RULES_incident = {0, AI_NONE, 0, 0, AI_NONE};

void RULES_clearFoulRecord() { RULES_foul = FoulRecord{AI_NONE, AI_NONE, {}}; }
void RULES_clearFoulPlayers() { RULES_foul.fouler = RULES_foul.fouled = AI_NONE; }
void RULES_fillTackleReport(int victim, int tackler, const int32_t *record, int intent, int32_t *report)
{
    if (!report)
        return;
    report[0] = tackler;
    report[1] = victim;
    report[5] = record ? record[TACKLEREC_HEADING] : 512;
    report[6] = record ? record[TACKLEREC_FACING] : 0;
    report[8] = intent;
    report[10] = record ? record[TACKLEREC_BALL_FIRST] : 0;
    report[11] = record ? record[TACKLEREC_FOUL] : 0;
}
int RULES_isBooking() { return 0; }
void RULES_judgeTackle(const void *) {}
void RULES_giveFoul(const void *) {}
void RULES_takeOffsideSnapshot(int, const void *) {}
void RULES_checkOffside(int) {}

void RULES_refBooking(int) { RULES_block.stateHandler = nullptr; }
void RULES_refSendingOff(int) { RULES_block.stateHandler = nullptr; }
void RULES_refOffside(int) { RULES_block.stateHandler = nullptr; }
void RULES_refAdvantage(int) { RULES_block.stateHandler = nullptr; }

int RULES_getIncidentPlayer(int kind) { return kind == 3 ? RULES_foul.fouler : -1; }
