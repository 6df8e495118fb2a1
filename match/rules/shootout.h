// The penalty shoot-out: kicker orders, five kicks a side, then sudden
// death in single pairs, and the winner's extra goal.
#pragma once

#include <cstdint>

enum { SHOOTOUT_KICKS = 5, SHOOTOUT_ORDER = 11 };

// Result grid entries.
enum { SHOT_NONE = 0, SHOT_MISSED = 1, SHOT_SCORED = 2, SHOT_PENDING = 3 };

// ShootoutState flags.
enum : uint32_t {
    SHOOTOUTFLAG_KICKING_TEAM = 1u << 0, // the team now kicking
    SHOOTOUTFLAG_NEXT_WINS = 1u << 1,    // the next kick wins it for the kicking team
    SHOOTOUTFLAG_MUST_SCORE = 1u << 2,   // the kicking team must score
    SHOOTOUTFLAG_DECIDED = 1u << 5,
};

struct ShootoutState {
    int32_t grid[2][SHOOTOUT_KICKS];    // SHOT_*
    int32_t display[2][SHOOTOUT_KICKS]; // the kicker's shirt digit: his slot + 49
    int32_t goals[2];
    int32_t remaining[2];
    int32_t kicker[2];                  // each team's current kicker: slot in the team
    int32_t pair;                       // kick pair number
    int32_t firstTeam;
    uint32_t flags;                     // SHOOTOUTFLAG_*
    int32_t order[2][SHOOTOUT_ORDER];   // slot numbers
    int32_t orderCount[2];
};
extern ShootoutState SHOOTOUT_state;

// The period start in shoot-out-only mode.
void SHOOTOUT_start();
// The team's kicker order: the sheet's five penalty takers, every other
// outfield player on the pitch, then the goalkeeper; at most 11 entries.
void SHOOTOUT_buildOrder(int team);
// Records the kick of the team now kicking; 2 while undecided, else the
// winner (0 or 1).
int SHOOTOUT_recordKick(int scored);
// The kick scored, or failed (the event that ended it).
void SHOOTOUT_kickScored(int scoringTeam);
void SHOOTOUT_kickMissed(int eventId);
// The team now kicking.
int SHOOTOUT_kickingTeam();
