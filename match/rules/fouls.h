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
