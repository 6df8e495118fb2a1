// A player's own step. Each simulation step the team's player pass runs one
// frame for each outfield player (the goalkeeper runs the same pieces in his
// own frame): the frame moves and animates him, lets his action handler
// act, keeps him out of the way of a restart, tells the animation system how
// he should stand and look, posts his on-pitch indicators and updates his
// energy and stamina. Separately, the team's decision pass asks every step
// which open-play action each outfield player should be in.
#pragma once

#include <cstdint>

struct WorldPos;

// Actor flags the frame sets for the idle and look animations.
enum : uint32_t {
    FRAMEFLAG_INJURED = 2,      // playing injured
    FRAMEFLAG_KEEPER_READY = 4, // a goalkeeper near the ball, or rushing out with it
    FRAMEFLAG_ON_BALL = 8,      // holds the ball at his feet
    FRAMEFLAG_SKILL = 32,       // holds the ball in a skill move
    FRAMEFLAG_NEAR_BALL = 256,  // an outfield player near the ball in play
    FRAMEFLAG_SETTLED = 512,    // stands on his place outside play
    FRAMEFLAG_STILL = 1024,     // turned as he wants to be, or on the ball
};

// On-pitch indicator kinds the frame posts (one frame each).
enum {
    FRAMEINDICATOR_ENERGY = 0,     // energy and stamina, as float bits
    FRAMEINDICATOR_HUMAN = 2,      // controller number
    FRAMEINDICATOR_HUMAN_BALL = 3, // a human who has or is about to have the ball
    FRAMEINDICATOR_PASS_TARGET = 5, // the human holder's pass target: the holder's controller
    FRAMEINDICATOR_INJURED = 6,
    FRAMEINDICATOR_SET_PIECE = 7,  // set-piece slot
    FRAMEINDICATOR_TOP_GRADE = 8,  // an attribute of grade 6: its index
};

// The outfield player's whole step: begin, movement step, facing, handler
// (and the restart clearance), end.
void PLAYER_frame(int player);

// The pieces of the step, in the order the frames call them.
// He becomes the player whose step runs (the actor callbacks act on him);
// his full-effort flag is decided and his holding-short flag cleared.
void PLAYER_beginFrame(int player);
// 1 when the movement step may steer him round other players this frame.
int PLAYER_avoidsThisFrame(int player);
// Actor flags cleared, the per-frame movement flags cleared, and unless he
// has the ball at his feet: standing, he turns to the ball; moving, he
// wants to face the way he goes.
void PLAYER_faceStep(int player);
// The action handler; outside play, then, the restart clearance.
void PLAYER_handlerStep(int player);
// The actor flags of the frame, the indicators, the carried ball and the
// energy and stamina update.
void PLAYER_endFrame(int player);
// The actor flags alone (the goalkeeper's frame uses them too).
void PLAYER_setFrameActorFlags(int player);

// Full-effort running (flag bit 16): set every frame, cleared for a
// computer player in his formation action far from the ball unless his
// place and the phase of play want him running.
void PLAYER_updateEffortFlag(int player);

// Outside play: a player of the team not taking the restart is sent round
// its exclusion zone (the centre circle at a kick-off, 192 at a throw-in,
// 480 otherwise, 32 wider while the restart is set up); at goal kicks and
// penalties outfield players leave the penalty area at the ball's end.
void PLAYER_keepClearOfRestart(int player);
// 1 when the point lies at least the exclusion radius from the restart spot.
int PLAYER_isClearOfRestart(const WorldPos *point);
// The exclusion radius of the current play state (without the set-up's 32).
int32_t PLAYER_restartRadius();

// The player's on-pitch indicators for this frame.
void PLAYER_postIndicators(int player);

// The open-play action choice of an outfield player in an open-play
// action, once per step; sets the chosen action when it differs.
void PLAYER_selectAction(int player);
// 1 when he is his team's loose-ball chaser and the race favours him.
int PLAYER_shouldChase(int player);

// Clears him from his team's expected receiver and one-touch kicker and
// from the current pass receiver.
void PLAYER_clearRoles(int player);
// 1 for a goalkeeper inside his own penalty area who may not act.
int PLAYER_isKeeperInOwnArea(int player);

// ---- tracing the frame, for tests and tools ----

enum {
    FRAMESTAGE_BEGIN = 0,
    FRAMESTAGE_MOVE = 1,
    FRAMESTAGE_FACE = 2,
    FRAMESTAGE_HANDLER = 3,
    FRAMESTAGE_CLEARANCE = 4, // after the handler, outside play
    FRAMESTAGE_END = 5,
};
// Called after each piece of a frame with the player and the stage.
typedef void (*PlayerFrameTracer)(int player, int stage);
void PLAYER_setFrameTracer(PlayerFrameTracer tracer);
// Called by the goalkeeper's frame after each of its pieces.
void PLAYER_traceFrame(int player, int stage);
