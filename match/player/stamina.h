// Stamina and fatigue: a player's short-term energy, which sprinting burns
// and rest refills, his long-term stamina, which only falls while he
// sprints with the fatigue option on and caps how far energy refills, and
// the sprint boost that tapping the sprint button gives.
#pragma once

#include <cstdint>

// A player's stamina drop rate from his grades and the match's half length.
void STAMINA_initDropRate(int player);
// The fatigue table of the match.
void STAMINA_buildTable();
// The module's counters back to 0 (every period start).
void STAMINA_resetCounters();

// The energy and stamina update of one player, at the end of his frame.
void STAMINA_update(int player);
// Stamina regained at the start of a period: period 1 (the second half)
// gives back half of what was lost, at most 25; later periods at most 12.
void STAMINA_periodRecovery(int player, int periodIndex);
// Long-term stamina of a player (5..100), kept in his squad match record,
// and setting it.
float STAMINA_get(int player);
void STAMINA_set(int player, float stamina);
// Takes amount from his short-term energy, never below floor (a deke run
// costs 10 and may leave 1). Energy refills toward his stamina as he rests;
// the long-term stamina is not touched.
void STAMINA_spendEnergy(int player, float amount, float floor);

// A sprint press: a CPU press gives a fixed boost when it follows the last
// press closely; a human's boost grows with the rate of his taps, within
// limits that shrink as his energy falls.
void PLAYER_sprintPress(int player);

struct WorldPos;
// Places a player for a restart or a period and resets him: at `point`, or
// where he stands when point is null, facing the ball; energy full, sprint
// and transient flags cleared; injuries cleared with clearInjury 1; at a
// period start his stamina recovers (the first period sets his drop rate).
// 0 when there is no such player.
int PLAYER_placeAndReset(int player, const WorldPos *point, int restartType, int clearInjury);

// Copies the player's physical attributes into his actor: the animation
// scale of his size class (1.0 for a goalkeeper), then as
// PLAYER_reapplyMotion.
void PLAYER_setActorMotion(int player);
// Acceleration, run and sprint speeds from his grades (4.0 while playing
// injured), the desired speed back to the run speed, and the head droop of
// his tiredness. After an injury the injured speeds take effect this way.
void PLAYER_reapplyMotion(int player);
// The size class 0..3 of his squad match record (1 when he has none).
int PLAYER_sizeClass(int player);
