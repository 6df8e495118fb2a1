// The actions of a human's buttons: passing, shooting, off the ball, the
// goalkeeper's and the penalty taker's. The control contexts arm them in a
// controller slot's tap tracker; each takes the player, and the kicking
// ones the power information: non-null exactly when a power press played
// them (the address of the press's held time; the power itself, its ratio
// and the direction are in the player's team record), null for a tap.
#pragma once

#include <cstdint>

#include "cmn/math.h"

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
// Tells the team's one-touch kicker (the player himself when there is none;
// the control moves to him) to play the kick type first time when the loose
// ball arrives: 4 lob, 5 pass, 6 shot. 1 when the request was stored.
int HUMAN_requestOneTouch(int player, int type);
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

// ---- the kicks the buttons build ----

// A kick type handed to the kick dispatcher by a button tap: in play, with
// an action that may be taken over, the holder kicks at once (ACTION_KICK);
// a player more than 160 from a loose ball goes to receive it and plays
// the type on arrival. 1 when either happened.
int HUMAN_tapKick(int player, int type);
// A called run of the team-mate in the aim direction: the centre of the
// goal line, then the near corner, then the far corner.
void HUMAN_callRun(int player);
// A pass straight along the heading by the power ("PASS_POWER"), lofted or
// along the ground. 1 when the kick was prepared.
int HUMAN_manualPass(int player, Fixed power, int heading, int lofted);
// A power pass bent toward the best-placed team-mate, never more than 63
// from the aim; 0 without a controller or a team-mate.
int HUMAN_assistedPass(int player, int aim);
int HUMAN_lobKick(int player, Fixed power, Fixed ratio, int aim);
int HUMAN_assistedLob(int player, Fixed power, Fixed ratio, int aim);
// A lob led to the team-mate the aim picked this frame (request of the
// given launch method); 0 when there is none.
int HUMAN_leadPass(int player, Fixed power, int kind);
// A powered shot: a chip at or below "CHIP_POWER_THRESHOLD", else a drive.
int HUMAN_shotKick(int player, Fixed power, Fixed ratio, int aim);
// The aim bent toward the goal mouth (shots) or a window about the
// attacked penalty spot (crosses) when it points outside it.
int HUMAN_assistShotAim(int player, int aim, int grade, float factor, int overpowered);
int HUMAN_assistCrossAim(int player, int aim, int grade, int overpowered);
// The first-time kicks of a human's player meeting a high ball.
int HUMAN_firstTimeVolley(int player, Fixed power, int aim);
int HUMAN_firstTimeHeader(int player, Fixed power, Fixed power2, int aim);
int HUMAN_firstTimeShot(int player, Fixed power, Fixed power2, int aim, int strong);
// The team's stored one-touch kick by its kind (team oneTouchState): 6 a
// shot, 4 a lob, -1 the parked request, any other a pass (lofted by the
// flag) with the team's power, ratio and direction.
int PLAYER_playStoredKick(int player, int flag);
