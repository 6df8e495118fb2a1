// The ball carrier: the action of the player who holds the ball in open
// play (ACTION_BALL_CARRIER, its handler PLAYER_actBallCarrier is declared
// with the others in match/player/playeract.h) and the questions it asks
// about the ball and the players around it.
//
// The carrier hands the decision to the computer (match/player/cpucarrier.h)
// or follows his human's held aim, and dribbles: small ground touches that
// keep the ball ahead of him, turn animations for sharp changes of
// direction (221/222 from a turn of 428, 223/224 from 229), and the stop
// animation 73 when he stops with no dribble target.
#pragma once

#include <cstdint>

#include "match/geom.h"

// The turn and stop animations.
enum {
    CARRIER_ANIM_SHARP_TURN = 221, // and 222 for the other side
    CARRIER_ANIM_TURN = 223,       // and 224
    CARRIER_ANIM_STOP = 73,
    CARRIER_ANIM_NONE = 569,
};

// 1 when the opponent holds the ball, or (the ball no higher than 144) he
// is nearer the ball than the carrier, within 48 of it, facing it within 85
// and not turned more than 340 from his travel.
int PLAYER_isAboutToLoseBall(int carrier, int opponent);
// 1 when the ball's position one tick ahead is nearer the player than now.
int PLAYER_isBallApproaching(int player);
// 1 when the heading to the ball lies within 256 of his travel heading
// while he moves, and within 256 of the ball's travel heading while the
// ball moves.
int PLAYER_isBallInFront(int player);
// 1 when the ball point lies within touch reach: 96 on the pitch plane and
// below 48 high.
int PLAYER_isBallInReach(int player, const WorldPos *ball);
// A touch animation played at the heading: where he must start so that
// the animation's first ball event meets the ball as it will then be
// (*point), the heading, the drift from where he stands to that start
// (*dx, *dz), the frames to the event (*ticks) and whether the touch is due
// (*due: he is within 48 of the start). A row without a ball event gives
// the ball's point, 0 ticks and not due. 1 when the row has a ball event.
int PLAYER_planTouch(int player, int anim, int heading, WorldPos *point, int *headingOut, int32_t *dx, int32_t *dz,
                     int *ticks, int *due);
// 1 while the opposing ball-winner closes on the carrier: within 400 of
// him, moving, his travel within 128 of the heading to the carrier.
int PLAYER_isChallenged(int winner, int carrier);
// The shielding step: the carrier keeps his eyes on the nearest opponent.
void PLAYER_shieldBall(int carrier);
// The dribble record from a human's input: the touch length along the
// heading (a zero length clears it).
void PLAYER_setDribbleFromInput(int player, int32_t length, int heading, GeomVector *record);
// A goalkeeper carrying the ball out of his area: a team with humans takes
// him over, the team's keeper role is cleared and he holds the ball again
// at his feet.
void PLAYER_keeperLeavesBox(int player);

// Where the touch of a human's dribble goes near the lines: a heading that
// would take the ball over the touchline or the goal line is bent along it.
// x and z are the ball's, attackingThirdMouth 1 when he is in his attacking
// third in front of the goal (the goal line does not bend him then).
int PLAYER_bendDribbleHeading(int heading, int32_t x, int32_t z, int attackingThirdMouth);

// Each touch of a carrier, for tools that trace it (null: nothing): the
// animation (CARRIER_ANIM_NONE for a ground touch), its ticks and the point.
typedef void (*CarrierTouchTracer)(int player, int anim, int ticks, const WorldPos *point);
void PLAYER_setCarrierTracer(CarrierTouchTracer tracer);
