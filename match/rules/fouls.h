// Fouls, cards, advantage and offside: the rules' judgement of tackles and
// offside positions, the foul record and the referee states that act them
// out (booking, sending-off, offside, advantage).
#pragma once

#include <cstdint>

#include "match/geom.h"

// Foul kinds: 0 and 1 a standing tackle, 3 and 4 a slide (1 more when the
// tackle came in along direction 2), 7 offside.
enum { FOULKIND_OFFSIDE = 7 };

// The present foul or offside (players and controller slots -1 when none).
struct FoulRecord {
    int32_t kind;         // FOULKIND_*
    int32_t card;         // 0 none, 1 yellow, 2 red
    int32_t spare2;
    int32_t secondYellow; // the booking found the yellow to be his second
    int32_t penalty;      // the foul lies in the penalty area the fouling team defends
    int32_t victimState;  // the report's victim state word
    int32_t spare6;
    uint32_t frame;       // AI frame of the decision
    WorldPos position;    // y 0, clamped inside the pitch lines
    int32_t fouler;       // offside: the offender
    int32_t fouled;       // offside: none
    int32_t spare13;
    int32_t foulerSlot;   // controller slots, -1 none
    int32_t fouledSlot;
};
static_assert(sizeof(FoulRecord) == 64, "the foul record is sixteen words");
extern FoulRecord RULES_foul;

// The offside snapshot: the kicker's team-mates beyond the line at the
// pass, where they stood (an entry is free when its player is -1).
constexpr int OFFSIDE_ENTRIES = 10;
struct OffsideEntry {
    int32_t x, y, z;
    int32_t player;
};
struct OffsideSnapshot {
    OffsideEntry entries[OFFSIDE_ENTRIES];
};
extern OffsideSnapshot RULES_offside;

// The tackle report (the 68-byte payload of EVENT_TACKLE_CONTACT and
// EVENT_FOUL_GIVEN): words 0 the tackler, 1 the victim, 5 the approach
// heading, 6 the contact heading, 8 the foul intent, 10 and 11 the
// ball-first and foul-contact flags of the tackle's contact record; the
// tackler fills 7 (the victim's state word) and 9 (the contact class).
enum { TACKLEREPORT_WORDS = 17 };
void RULES_fillTackleReport(int victim, int tackler, const int32_t *record, int intent, int32_t *report);
// 1 while the referee is booking a player: nobody starts a tackle then.
int RULES_isBooking();
// The player has been shown a yellow card in this match and is still on.
int RULES_isBooked(int player);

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
// Clears the fouling and the fouled player and the advantage (the end of a
// restart set-up).
void RULES_clearFoulPlayers();
// The card and foul angles of this match's strictness.
void RULES_thresholds(float *card, float *foul);
// The foul judgement of a tackle contact (the tackle report).
void RULES_judgeTackle(const void *report);
// The foul in the record given: a free kick or a penalty, then the booking.
void RULES_giveFoul(const void *report);
// The offside snapshot at a forward kick (the kicker and his kick state).
void RULES_takeOffsideSnapshot(int kicker, const void *kick);
// The offside call when a player touches the ball.
void RULES_checkOffside(int player);
// Empties the snapshot and clears both teams' snapshot bits; the second
// frees its entries only.
void RULES_clearOffsideSnapshot();
void RULES_clearOffsidePlayers();

// The referee states of fouls and offside (match/rules/refstate.h).
void RULES_refBooking(int ticks);
void RULES_refSendingOff(int ticks);
void RULES_refOffside(int ticks);
void RULES_refAdvantage(int ticks);
