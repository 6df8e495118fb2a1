// The computer's passing: how safely each team-mate can be reached, which
// of them a computer player passes to from the hands, a throw-in, a set
// piece or a loose ball he has reached, the lead given to a moving
// receiver, the follow-up kick toward the intended receiver and the count
// of opponents pressing a pass (for the commentary).
//
// The own third of a team is the part of its own half beyond the third line
// of its side; the attacking third the same at the attacked end.
#pragma once

#include <cstdint>

#include "match/geom.h"

// Pass categories.
enum {
    CPUPASS_FORWARD = 0,
    CPUPASS_SQUARE = 1, // square or medium
    CPUPASS_BACK = 2,   // backward or long
    CPUPASS_CATEGORIES = 3,
};

// One team-mate as a pass target; all zero for a team-mate who was skipped.
struct PassCandidate {
    int32_t category;    // CPUPASS_*
    int32_t target[3];   // y 0
    int32_t loftTicks;   // 0 a ground pass, else the lofted flight time
    int32_t rating;      // safety 0..100
    int32_t facing;      // 100, 70 or 35
    int32_t zoneBonus;   // by the passing style, the distance and the zone
    int32_t attackBonus; // by the attacking style and the category
    int32_t score;
};

// Index of the best candidate of each category, and of the best attacking
// one (zone and attack bonus above 140), -1 none: best[2c] and best[2c+1];
// overall in bestOut[0] and bestOut[1].
constexpr int CPUPASS_BEST_WORDS = 2 * CPUPASS_CATEGORIES;
constexpr int32_t CPUPASS_ATTACKING = 140;

// How safely the receiver gets a pass to target: 0..100. vector is
// {approximate distance d, dx, dz, heading} from the passer to the target;
// *loftOut gets 0 for a ground pass or the lofted flight time. Rates 0 with
// fewer than 2 players on the passer's team, for d below 192, a high ball
// (above 96) beyond 1440, or a throw beyond 1680.
int CPUAI_ratePassTarget(int passer, int receiver, const WorldPos *target, const GeomVector *vector,
                         int32_t *loftOut);
// Fills one candidate per player of the passer's team, in team order
// (table holds 11), and the best indices; category `excluded` (-1 none)
// never becomes a best.
void CPUAI_scorePassTargets(int passer, PassCandidate *table, int *best, int *bestOut, int excluded);
// 100 when heading lies within 256 of the player's facing, mid below 342,
// else low.
int CPUAI_facingFactor(int player, int heading, int mid, int low);
// The attacking bonus of a pass of the category to the receiver (one draw
// of the match generator for the passer's random crossing line).
int CPUAI_attackBonus(int passer, int receiver, int category);
// A point ahead of the receiver for a set-piece pass.
void CPUAI_leadPoint(int passer, int receiver, WorldPos *out);
// A throw-in or free-kick pass to the first of the team's set-piece
// receivers who rates well enough: 1 when one was started.
int CPUAI_passFromSetPiece(int taker);
// Passes on from the hands, a throw-in or a loose ball; kickFlag goes to
// the kick request.
void CPUAI_distribute(int player, int kickFlag);
// The restart kick of a computer taker (kind 11 a throw-in, 0 the
// goalkeeper's hands): the distribution.
inline void CPUAI_planRestartKick(int player, int kind) { CPUAI_distribute(player, kind); }
// The follow-up kick toward the team's pass receiver: re-aims a prepared
// kick of launch method 4 or 6.
void CPUAI_kickToReceiver(int player);
inline void CPUAI_reaimAtReceiver(int player) { CPUAI_kickToReceiver(player); }
// What the difficulty row adds to every pass threshold of the team.
int CPUAI_levelAddend(int team);
// 2 less the opponents pressing a pass of that distance (0..2).
int CPUAI_passPressure(int passer, int receiver, int32_t distance);

// What the distribution chose, for tools that trace it (null: nothing): the
// candidate table (11 entries, null when none was filled), the chosen
// team-order index (-1 none), the target and the loft ticks.
typedef void (*CpuPassTracer)(int player, const PassCandidate *table, int chosen, const WorldPos *target,
                              int32_t ticks);
void CPUAI_setPassTracer(CpuPassTracer tracer);
