// The computer ball carrier's decision and its execution: the proposals of
// the option makers (match/player/cpuopt.h) walked in a fixed priority
// order tuned per difficulty ("CPU_MIN_POSSESS_TIME" and
// "CPUMINDRIBBLETIME" of the team's difficulty row), the one-touch decision
// of a player about to meet the ball, the one-two's return pass, the
// computer shot with its aiming error and curl, the dribble start and the
// deke choice.
//
// The dribble counter is the carrier state's movesTaken
// (match/player/cpuai.h): one per dribble decision, back to 0 whenever a
// player leaves the ball-carrier action.
#pragma once

#include <cstdint>

#include "match/geom.h"
#include "match/player/cpuopt.h"

// The dribble record: exact distance, dx, dz and heading from the carrier
// to the dribble target; a distance of 0 means no dribble.
GeomVector *CPUAI_getDribble();
void CPUAI_clearDribble();

// 1 when the decision is settled for this step (a kick or a deke started,
// or nothing qualified), 0 when the carrier keeps carrying the ball by
// himself (a tackle hold, a one-two of another player, a dribble without a
// deke).
int CPUAI_decideBallCarrier(int player);
// A player about to meet a moving ball at meetPoint on meetTick: 1 when a
// one-touch kick (shot, clearance or the one-two's return pass) was stored
// or made.
int CPUAI_decideOneTouch(int player, const WorldPos *meetPoint, int meetTick);
inline int CPU_decideOnReception(int player, const WorldPos *meetPoint, int meetTick)
{
    return CPUAI_decideOneTouch(player, meetPoint, meetTick);
}
// The one-two's return pass when the stored one-touch kick fires: 1 when
// it was played.
int CPUAI_playReturnPass(int32_t value = 0);
// Carries out a proposal: 1, or for a dribble whether a deke started. aim
// is null, or the meet point of a one-touch kick (the kick is then stored,
// not made).
int CPUAI_executeOption(int player, const CpuOption *option, const WorldPos *aim);
// A computer shot at the target (y its height) with its aiming error and
// curl, power in whole units a tick.
int CPUAI_shoot(int player, const WorldPos *target, int32_t power, const WorldPos *aim);
// The request builders: a lofted kick (launch 7, style 1) and a shot
// (launch 5, style 2); stored with an aim point, else made at once.
int CPUAI_kickLofted(int player, int32_t x, int32_t y, int32_t z, int contact, int32_t ticks, const WorldPos *aim);
int CPUAI_kickShot(int player, int32_t x, int32_t z, int32_t y, int contact, Fixed power, int32_t spin,
                   const WorldPos *aim);
// Toward (x, z): 1 when a deke run started.
int CPUAI_startDribble(int player, int32_t x, int32_t z);
// Sets the player's dekeAnim and dekeSide (-1 and 6 when none).
void CPUAI_chooseDeke(int player);
// The ball above 32, or its recorded peak above 32 while it still rises.
int CPUAI_isBallHigh();
// Runs to the point and pushes a ball running ahead of him on at 0.8 of
// his speed.
void CPUAI_chaseDribble(int player, const WorldPos *point);

// Each decision, for tools that trace it (null: nothing): the rule that
// settled it (1..14, 15 a cross) and the option taken (-1 none).
typedef void (*CpuDecisionTracer)(int player, int rule, const CpuOption *option, const CpuOption *options,
                                  int count);
void CPUAI_setDecisionTracer(CpuDecisionTracer tracer);
