// The computer player who reaches a loose or moving ball: the first-time
// shot among five aim points, the decision between that shot, a first-time
// pass, a cross and a clearance, and the reach tests that the chase, the
// interception and the ball-control actions ask before they commit.
//
// The shooting grade is the player's attribute grade 5; the team style its
// styleIndex (0..4). "The next landing point" is where the ball comes down
// through 120 (BALL_POINT_DESCENT); the low point where it comes below 76
// (BALL_POINT_LOW).
#pragma once

#include <cstdint>

#include "match/geom.h"

// One of the five aims of a first-time shot.
struct ShotAim {
    int32_t target[3];     // x, height, the attacked goal line's z
    int32_t loftTicks;     // 0, or the flight time of a chip over the goalkeeper
    int32_t openness;      // 0..100 from the shot line, 0 no shot
    int32_t facing;        // 100, 70 or 35
    int32_t distanceValue;
    int32_t angleValue;
    int32_t score;
};
constexpr int CPUAI_SHOT_AIMS = 5;

// The best of five aims at the attacked goal (filled into aims, which holds
// five): its index. The spread error of the shooter shifts every aim's x
// after it was scored.
int CPUAI_chooseFirstTimeShot(int player, ShotAim *aims);
// How open the line from the player along vector to target is: 0..100. May
// change the target's height (target[1]) and set *loftOut (a chip's flight
// time; 0 none).
int CPUAI_rateShotLine(int player, int32_t *target, const GeomVector *vector, int32_t *loftOut);
// The style tables: by the shot's distance (a chip of more than 171 ticks
// counts more from 960 to 1344; 50 more inside the attacked penalty area),
// and by the angle the goal mouth shows the player.
int CPUAI_shotDistanceValue(int player, int32_t distance, int32_t loft);
int CPUAI_goalAngleValue(int player);
// 1 when the opponent leaves the player time to turn to the heading; 0
// without an opponent.
int CPUAI_hasTimeToTurn(int player, int opponent, int heading);

// The interception's first-time kick: a shot, a pass or a clearance,
// always requested (kick class 4, family 6). The first-time flag given to
// the kick: 1 unless the ball lands within 25 ticks.
int CPUAI_decideIntercept(int player);
// A loose ball reached: 1 when a kick (shot, cross or pass) was started, 0
// when the player should take the ball on. kickFlag is the first-time flag
// the kick-style table reads.
int CPUAI_decideLooseBall(int player, int kickFlag);

// Whether to go for the next landing point against the rival (none: no).
int CPUAI_shouldIntercept(int player, int rival);
// He reaches the next landing point before the ball comes down.
int CPUAI_canReachLanding(int player);
// 1 easily (128 to spare without the turn), 2 just (64 to spare with the
// turn), 0 not: the point in `ticks` ticks at sprint.
int CPUAI_reachClass(int player, const WorldPos *point, int ticks);
// Whether a header or volley at goal is on at point (48..96 high), `ticks`
// ticks ahead.
int CPUAI_isAerialChance(int player, const WorldPos *point, int ticks);
// The heading a computer player's first touch sends the ball: down the
// pitch (toward the nearer touchline on a wing attack), bent away from
// the opposing presser.
int CPUAI_clearHeading(int player);

// The names the chase and the seek use.
inline int PLAYER_canReachLowPoint(int player, const WorldPos *point, int ticks)
{
    return CPUAI_reachClass(player, point, ticks);
}
inline int PLAYER_wantsAerial(int player, const WorldPos *point, int ticks)
{
    return CPUAI_isAerialChance(player, point, ticks);
}
inline int PLAYER_canIntercept(int player) { return CPUAI_canReachLanding(player); }
// Against the opposing claimant (the other team's ball winner).
int CPU_canContestDrop(int player);

// Each first-time decision, for tools that trace it (null: nothing): what
// was chosen ('S' shot, 'P' pass, 'C' cross, 'K' clearance, 'T' take the
// ball on), the target and the flight ticks.
typedef void (*CpuReachTracer)(int player, char what, const WorldPos *target, int32_t ticks);
void CPUAI_setReachTracer(CpuReachTracer tracer);
