// The dead-ball takers: the kick-off taker and his partner, the throw-in,
// corner, free-kick, goal-kick, penalty and shoot-out takers, the players
// who wait while the referee runs a sequence, the wall and the
// celebration. The handlers themselves (SETPIECE_act...) are declared with
// the other action handlers in match/player/playeract.h; this header holds
// the module's data and the helpers the goalkeeper and the tests use.
//
// A taker walks to his place, waits for the set-up to end, and then either
// waits for his human (who kicks through the human control, or has the kick
// made for him when the deadline passes) or decides the kick himself; the
// kick is prepared in his kick state and made by the kicking action.
#pragma once

#include <cstdint>

#include "match/geom.h"

// The module's state: it is match state (the state hash covers it).
struct RestartTakers {
    int32_t cornerQuadrant;        // 0..3, of the restart spot
    WorldPos restartTarget;        // target of a computer corner or free kick
    uint32_t kickTakerDeadline;    // match-clock second after which a human's kick is made for him
    uint32_t goalKickDeadline;
    // The switch-side request of a human penalty taker: pending, value.
    int32_t switchPending[22];
    int32_t switchValue[22];
};
extern RestartTakers SETPIECE_takers;

// Headings a corner taker's stance lies along from the ball, by quadrant
// (he faces the opposite way).
extern const int16_t SETPIECE_cornerFacing[4];
// The wall members' animations: entries 1..3 the stance, then the fidgets,
// three entries each from entry 1 + 3k.
constexpr int SETPIECE_WALL_ANIMS = 25;
extern const int16_t SETPIECE_wallAnims[SETPIECE_WALL_ANIMS];

// Computer kick choices (the restart kick kind).
enum {
    SETPIECE_CHOICE_NONE = 0,
    SETPIECE_CHOICE_PENALTY = 1, // a penalty kicked for a human at his deadline
    SETPIECE_CHOICE_PASS = 8,
    SETPIECE_CHOICE_SHOT = 10,
    SETPIECE_CHOICE_CROSS = 17,
};

// The player who shoots for the top corner from every free kick in reach.
constexpr int32_t SETPIECE_TOP_CORNER_ID = 250;

// Match start: the state cleared.
void SETPIECE_reset();

// The quadrant of a restart spot: 2 + (x > 0) when its z is below 1, else
// 1 when its x is below 1, else 0.
int SETPIECE_cornerQuadrant(const WorldPos *spot);

// Among the team's players on the pitch (not injured, not skipped, not the
// one whose positionKey is excludedKey) standing at or beyond the depth
// toward the goal the team attacks, the one with the least |z - g| + |x|
// (g the attacked goal line's z); ties keep the earlier slot. -1 none.
int SETPIECE_findAdvancedMate(int team, int32_t depth, int excludedKey);

// The spread of a computer's direct free kick for the taker's shooting
// grade 0..6 (16.16, at least 1.0): curves.ini's CPUFK_SPREAD, else the
// built-in 3.0 falling by a quarter a grade to 1.5.
Fixed SETPIECE_freeKickSpread(int grade);

// The computer free-kick choice for the taker where he stands: 8 pass, 10
// shot or 17 cross, drawing from the match generator only where it must.
int SETPIECE_chooseFreeKick(int taker);

// The penalty direction from a human's stick (0 centre, 1 and 2 the
// sides); random for the computer.
int SETPIECE_penaltyDirFromStick(int player);
// The penalty height class 0..4 from the power meter (random for the
// computer).
int SETPIECE_penaltyHeight(int player);
// The class of a power-meter value (16.16, one = full).
int SETPIECE_penaltyHeightOf(int32_t meter);
// Aims the taker's penalty from his direction and height: commit 0 only
// updates his kick state (contact tick, target); 1 commits the kick.
void SETPIECE_aimPenalty(int taker, int commit);

// The end-of-animation chain of a wall member's fidget (the player being
// processed is MatchState animBallPlayer): the next animation to play.
int SETPIECE_wallAnimEnd(int player);

// The switch-side request of the penalty taker's human: value 1 moves him
// to the other side of the ball.
void SETPIECE_requestSwitchSide(int player, int value);
