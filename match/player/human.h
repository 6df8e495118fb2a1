// The actions of a human's buttons: passing, shooting, off the ball, the
// goalkeeper's and the penalty taker's. The control contexts arm them in a
// controller slot's tap tracker; each takes the player, and the kicking
// ones the power information: non-null exactly when a power press played
// them (the address of the press's held time; the power itself, its ratio
// and the direction are in the player's team record), null for a tap.
#pragma once

#include <cstdint>

struct PadTrackSlot;

// With the ball at the feet (contexts 0 and 7).
void HUMAN_pass(int player, const int32_t *power);
void HUMAN_lob(int player, const int32_t *power);
void HUMAN_shoot(int player, const int32_t *power);
void HUMAN_throughBall(int player);
void HUMAN_trick(int player);
void HUMAN_oneTwo(int player);
void HUMAN_skillMove(int player);
void HUMAN_skillMoveDouble(int player);
void HUMAN_sprint(int player);
// A high ball (context 1): holds, double taps and the release of a hold.
void HUMAN_meetHeader(int player);
void HUMAN_meetVolley(int player);
void HUMAN_meetShot(int player);
void HUMAN_arrivalFlick(int player);
void HUMAN_arrivalPass(int player);
void HUMAN_arrivalShot(int player);
void HUMAN_endHighBall(int player);
// Defending and off the ball (contexts 2, 3, 8).
void HUMAN_slideTackle(int player);
void HUMAN_standingTackle(int player);
void HUMAN_switchPlayer(int player);
void HUMAN_oneTouchLob(int player, const int32_t *power);
void HUMAN_oneTouchPass(int player, const int32_t *power);
void HUMAN_oneTouchShot(int player, const int32_t *power);
// The goalkeeper holding the ball (context 5).
void HUMAN_keeperKick(int player);
void HUMAN_keeperThrow(int player);
void HUMAN_keeperDrop(int player);
// The penalty taker (context 6). The kick takes the aim {x, y} of the
// penalty power press, or none.
void HUMAN_penaltySwitchSide(int player);
void HUMAN_changePenaltyTaker(int player);
void HUMAN_penaltyKick(int player, const int32_t *aim);
// The tracker handler of the penalty button with "PK_MODEL" 1 (a: the
// pressure 0..127 of this update); non-zero when done.
int HUMAN_penaltyPower(PadTrackSlot *slot, int a);
