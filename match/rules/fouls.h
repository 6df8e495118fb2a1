// Fouls, cards, advantage and offside: the rules' judgement of tackles and
// offside positions, the foul record and the referee states that act them
// out (booking, sending-off, offside, advantage).
#pragma once

#include <cstdint>

#include "match/geom.h"

// The last foul: who fouled whom and where (players -1 when none).
struct FoulRecord {
    int32_t fouler;
    int32_t fouled;
    WorldPos position;
};
extern FoulRecord RULES_foul;

// The tackle report (the 68-byte payload of EVENT_TACKLE_CONTACT and
// EVENT_FOUL_GIVEN): words 0 the tackler, 1 the victim, 5 the approach
// heading, 6 the contact heading, 8 the foul intent, 10 and 11 the
// ball-first and foul-contact flags of the tackle's contact record; the
// tackler fills 7 (the victim's state word) and 9 (the contact class).
enum { TACKLEREPORT_WORDS = 17 };
void RULES_fillTackleReport(int victim, int tackler, const int32_t *record, int intent, int32_t *report);
// 1 while the referee is booking a player: nobody starts a tackle then.
int RULES_isBooking();

// The last incident the referee gave, as the presentation reads it.
struct RulesIncident {
    int32_t card;          // 0 none, 1 yellow, 2 red
    int32_t bookedPlayer;  // -1 none
    int32_t injury;        // 1 when the stop is for an injury
    int32_t frame;         // the replay buffer's frame counter at the offside or the foul
    int32_t offsidePlayer; // -1 none
};
extern RulesIncident RULES_incident;

// Clears the foul record whole (match start).
void RULES_clearFoulRecord();
// Clears the fouling and the fouled player (the end of a restart set-up).
void RULES_clearFoulPlayers();
// The foul judgement of a tackle contact (the 68-byte tackle report).
void RULES_judgeTackle(const void *report);
// The foul given; report null when given at once after advantage.
void RULES_giveFoul(const void *report);
// The offside snapshot at a forward kick (the kicker and his kick vector).
void RULES_takeOffsideSnapshot(int kicker, const void *kick);
// The offside call when a player touches the ball.
void RULES_checkOffside(int player);

// The referee states of fouls and offside (match/rules/refstate.h).
void RULES_refBooking(int ticks);
void RULES_refSendingOff(int ticks);
void RULES_refOffside(int ticks);
void RULES_refAdvantage(int ticks);
