// The computer tactics of the ball carrier and the team: the counters of
// the carrier's move choice, the shooting-lane tests, and the runs of the
// carrier's team-mates into space and into the box.
#pragma once

#include <cstdint>

#include "match/geom.h"

// The computer ball carrier's move choice.
struct CpuCarrierState {
    int32_t movesTaken;
    int32_t decisionCountdown; // the AI frame counts it down
    int32_t consecutiveChecks;
};

CpuCarrierState *CPUAI_getCarrierState();
// Zeroes the three counters: when a player leaves the ball-carrier action,
// and at the AI reset.
void CPUAI_resetCarrierState();

// 1 when no opposing outfield player stands in the wide shooting cone from
// point to the centre of the goal the team attacks (wider still from inside
// a penalty area); an opposing goalkeeper found in it goes to *keeperOut
// (which may be null). An opposing team with nobody on the pitch gives 1.
int CPUAI_isShotCorridorClear(int team, const WorldPos *point, int *keeperOut);
// The same test on the narrow lane.
int CPUAI_isShotLaneClear(int team, const WorldPos *point, int *keeperOut);

// 1 when the player (the ball holder for -1) stands in the half he attacks
// and at least as near the centre of the goal he attacks as every opposing
// outfield player; out (may be null) gets the vector from him to that goal
// centre (y 0).
int CPUAI_isClearOnGoal(int player, WorldPos *out);

// A corner of the opposing team's cells that lies beyond the line in the
// team's attacking direction and clear of the touch and goal lines, with the
// owner of the whole pitch's cell it lies in and that owner's site depth.
struct CpuForwardVertex {
    WorldPos at;
    int owner;
    int32_t ownerZ;
};
constexpr int CPUAI_MAX_FORWARD_VERTICES = 256;
// Fills out (room for CPUAI_MAX_FORWARD_VERTICES) with every such corner,
// each once, in the diagrams' walking order; answers how many.
int CPUAI_forwardVertices(int team, int32_t line, CpuForwardVertex *out);

// ---- runs ----

// The run arrow shown over a computer runner (indicator parameters: from x,
// from z, to x, to z) and how long it stays.
constexpr int CPUAI_RUN_INDICATOR = 4;
constexpr int CPUAI_RUN_INDICATOR_FRAMES = 90;

// Orders a run to the target: the run request is filled (run kind 2, wait
// as given) and the player enters ACTION_LINE_RUN. Goalkeepers never run,
// and a target within 48 orders nothing. A player holding his line is not
// sent beyond it (96 short of the offside line) unless "CPURUNOFFSIDE" is
// set. showIndicator posts a run arrow for runs longer than 240.
void CPUAI_startRun(int player, const WorldPos *target, int showIndicator, int wait);
// Sends one computer team-mate of the carrier on a forward run beyond the
// opponents' offside line: to a corner of the opponents' cells inside his
// own cell, else two thirds of the way from the carrier to the farthest
// point of a runner's cell. Human-controlled players, players on a run or
// standing offside, and (when a human plays in the team) players tired
// below 50 are never sent. 1 when a run was ordered.
int CPUAI_updateSupport(int carrier);

// ---- shared by the computer tactics ----

// The player's position (his actor's), null for no player.
const WorldPos *CPUAI_position(int player);
// +1 for the team that attacks the positive-z goal (side 0), else -1.
int CPUAI_attackDir(int team);
// The opponent nearest the player (the first of equals in slot order),
// AI_NONE when the other side has nobody.
int CPUAI_nearestOpponent(int player);
// How many of the team's first slots hold its players on the pitch.
int CPUAI_teamSize(int team);
