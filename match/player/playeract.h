// The player action state machine. Every one of the 22 players is, at each
// simulation step, in exactly one of 56 actions; an action selects a handler,
// which is the player's behaviour for as long as the action lasts. Actions
// change only through PLAYER_setAction and PLAYER_endAction; the team step
// runs each player's handler once per step (PLAYER_runHandler). A run script
// takes a player over through the script hooks.
//
// Players are indices 0..21 (match/records.h). The state lives in the
// player's record (action, prevAction, subStep, frames, actionParam1/2,
// actionScratch, holdTimer, flags); the handler and the script hooks, which
// are code and context addresses, are kept here beside the records.
#pragma once

#include <cstdint>

enum {
    ACTION_TAKE_POSITION = 0,
    ACTION_WATCH_BALL = 1,
    ACTION_LINE_RUN = 2,
    ACTION_DEFEND_POSITION = 3,
    ACTION_FORMATION = 4,
    ACTION_ONETWO_RUN = 5,
    ACTION_LINE_WAIT = 6,
    ACTION_HURT = 7,
    ACTION_STUMBLE = 8,
    ACTION_HOLD = 9,
    ACTION_TACKLE = 10,
    ACTION_KICKOFF_TAKER = 11,
    ACTION_KICKOFF_PARTNER = 12,
    ACTION_THROWIN_TAKER = 13,
    ACTION_CORNER_TAKER = 14,
    ACTION_FREEKICK_TAKER = 15,
    ACTION_PENALTY_TAKER = 16,
    ACTION_GOALKICK_TAKER = 17,
    ACTION_SHOOTOUT_TAKER = 18,
    ACTION_WAIT_KICKOFF = 19,
    ACTION_WALL = 20,
    ACTION_CELEBRATE = 21,
    ACTION_WAIT_PERIOD_END = 22,
    ACTION_WAIT_BOOKING = 23,
    ACTION_TACKLE_REACTION = 24,
    ACTION_KEEPER_GUARD = 25,
    ACTION_KEEPER_HOLD = 26,
    ACTION_KEEPER_FREEKICK = 27,
    ACTION_KEEPER_PENALTY = 28,
    ACTION_KEEPER_COLLECT = 29,
    ACTION_KEEPER_RUSH = 30,
    ACTION_KEEPER_SAVE = 31,
    ACTION_KEEPER_PICKUP = 32,
    ACTION_KEEPER_CATCH = 33,
    ACTION_KEEPER_DIVE = 34,
    ACTION_PRESS = 35,
    ACTION_MARK = 36,
    ACTION_BEATEN_DEFENDER = 37,
    ACTION_KICK = 38,
    ACTION_AERIAL = 39,
    ACTION_INTERCEPT = 40,
    ACTION_TRAP_BALL = 41,
    ACTION_COLLECT_BALL = 42,
    ACTION_BALL_CARRIER = 43,
    ACTION_CHASE_BALL = 44,
    ACTION_RECEIVE_PASS = 45,
    ACTION_AWAIT_PASS = 46,
    ACTION_SKILL_MOVE = 47,
    ACTION_SEEK_BALL = 48,
    ACTION_OFFSIDE_TRAP = 49,
    ACTION_DRIBBLE_RUN = 50,
    ACTION_SLIDE_TACKLE = 51,
    ACTION_TACKLE_CONTACT = 52,
    ACTION_DROP_BACK = 53,
    ACTION_CROSS_RUN = 54,
    ACTION_STOP_BALL = 55,
    ACTION_COUNT = 56,

    // The names the ball-carrying and receiving handlers use for five of
    // the actions: the same numbers.
    ACTION_AERIAL_CHALLENGE = ACTION_AERIAL,
    ACTION_CONTROL_BALL = ACTION_TRAP_BALL,
    ACTION_SETTLE_BALL = ACTION_COLLECT_BALL,
    ACTION_FOLLOW_PASS = ACTION_AWAIT_PASS,
    ACTION_DEKE_RUN = ACTION_DRIBBLE_RUN,
};

// Action table flags.
enum : uint32_t {
    ACTIONFLAG_OPEN_PLAY = 0x01, // part of open play: copied to player flag bit 24
    ACTIONFLAG_OWN_BALL = 0x02,  // handles the ball itself: copied to player flag bit 25
    ACTIONFLAG_DOWN = 0x20,      // on the ground or recovering: skipped by the free-player search
};

// An action handler: takes the player, returns a result that only
// PLAYER_setAction passes back to its caller.
typedef int32_t (*PlayerActionHandler)(int player);

struct PlayerActionDef {
    PlayerActionHandler handler; // none: the action is legal but does nothing yet
    uint32_t flags;
    const char *constant;        // "ACTION_TAKE_POSITION", for listings
    const char *handlerName;     // "PLAYER_actTakePosition", for listings
};

extern const PlayerActionDef PlayerActionTable[ACTION_COUNT];

// The row of an action, or none for a number outside 0..55.
const PlayerActionDef *PLAYER_getActionDef(int action);

// Sets a new action. runNow nonzero runs the new handler at once, in the
// same step; force nonzero re-enters the action when it is already current.
// Result: 0 when the change was refused (a held player in open play, the
// same action without force, an action outside 0..55, a player outside
// 0..21), when a run script took the player over, or when the action has no
// handler; otherwise the handler's result when it ran at once, else 1.
int32_t PLAYER_setAction(int player, int action, int runNow, int force, int32_t param1, int32_t param2);
// Ends the current action and returns the player to his default action:
// ACTION_TAKE_POSITION for an outfield player, ACTION_KEEPER_GUARD for a
// goalkeeper. Result as PLAYER_setAction.
int32_t PLAYER_endAction(int player);

// The current handler of the player (none before his first action).
PlayerActionHandler PLAYER_getHandler(int player);
// Per-step dispatch: runs the player's handler once when he has one, the
// actions are not suspended (match flag bit 14) and no run script controls
// him. 1 when it ran.
int PLAYER_runHandler(int player);
// The team step's part of the machine for one player: adds the step's ticks
// to the action frames and counts the hold timer down to 0.
void PLAYER_countActionTicks(int player, int ticks);
// The action step of a team: for each of its players on the pitch, in slot
// order, the tick counts and the dispatch.
void PLAYER_stepTeamActions(int team);

// Forgets every player's handler and script hooks (match start, tools).
void PLAYER_resetActions();

// ---- run-script hooks ----

// A script function: called with the player, its context, the action being
// entered and the reply to fill; answers 1 (wait again with reply), 2
// (release the player), 3 (take immediate control with reply) or any other
// code (nothing changes).
struct PlayerScriptReply;
typedef int (*PlayerScriptFn)(int player, void *context, int action, PlayerScriptReply *reply);
struct PlayerScriptReply {
    PlayerScriptFn fn;
    void *context;
};

// Hook states (player flag bits 4 and 5).
enum {
    SCRIPTHOOK_NONE = 0,
    SCRIPTHOOK_LATER = 1,
    SCRIPTHOOK_NOW = 2,
};

// 0 when a hook is already set; 1 when the script controls the player now
// (his action is open play and deferOnly is 0); 2 when it waits for him.
int PLAYER_takeScriptControl(int player, PlayerScriptFn nowFn, PlayerScriptFn laterFn, void *context,
                             int deferOnly);
// 0 when no hook is set, else clears the hook: 1.
int PLAYER_releaseScriptControl(int player);
void PLAYER_setScriptLater(int player, PlayerScriptFn laterFn, void *context);
// 0 unless the player's action is open play; else 1.
int PLAYER_setScriptNow(int player, PlayerScriptFn nowFn, void *context);
// The hook consulted at every action change: 0 when a script took the
// player over, else 1.
int PLAYER_runScriptHook(int player);
int PLAYER_getScriptState(int player);

// ---- tracing, for tools ----

// Called at every recorded action change, after the record is written.
typedef void (*PlayerActionTracer)(int player, int from, int to, int32_t param1, int32_t param2);
void PLAYER_setActionTracer(PlayerActionTracer tracer);

// ---- the handlers of the table ----
// Each is defined by the module that owns the behaviour; they take the
// player and return a result that the dispatch ignores.

int32_t PLAYER_actTakePosition(int player);
int32_t PLAYER_actWatchBall(int player);
int32_t PLAYER_actLineRun(int player);
int32_t PLAYER_actDefendPosition(int player);
int32_t PLAYER_actFormation(int player);
int32_t PLAYER_actOneTwoRun(int player);
int32_t PLAYER_actLineWait(int player);
int32_t INJURY_actHurt(int player);
int32_t INJURY_actStumble(int player);
int32_t INJURY_actHold(int player);
int32_t TACKLE_actTackle(int player);
int32_t SETPIECE_actKickoffTaker(int player);
int32_t SETPIECE_actKickoffPartner(int player);
int32_t SETPIECE_actThrowInTaker(int player);
int32_t SETPIECE_actKickTaker(int player);
int32_t SETPIECE_actPenaltyTaker(int player);
int32_t SETPIECE_actGoalKickTaker(int player);
int32_t SETPIECE_actWait(int player);
int32_t SETPIECE_actWall(int player);
int32_t SETPIECE_actCelebrate(int player);
int32_t PLAYER_actTackleReaction(int player);
int32_t KEEPER_actGuard(int player);
int32_t KEEPER_actHold(int player);
int32_t KEEPER_actFreeKick(int player);
int32_t KEEPER_actPenalty(int player);
int32_t KEEPER_actCollect(int player);
int32_t KEEPER_actRush(int player);
int32_t KEEPER_actSave(int player);
int32_t KEEPER_actPickup(int player);
int32_t KEEPER_actCatch(int player);
int32_t KEEPER_actDive(int player);
int32_t PLAYER_actPress(int player);
int32_t PLAYER_actMark(int player);
int32_t PLAYER_actBeatenDefender(int player);
int32_t PLAYER_actKick(int player);
int32_t PLAYER_actAerialChallenge(int player);
int32_t PLAYER_actIntercept(int player);
int32_t PLAYER_actControlBall(int player);
int32_t PLAYER_actSettleBall(int player);
int32_t PLAYER_actBallCarrier(int player);
int32_t PLAYER_actChaseBall(int player);
int32_t PLAYER_actReceivePass(int player);
int32_t PLAYER_actFollowPass(int player);
int32_t PLAYER_actSkillMove(int player);
int32_t PLAYER_actSeekBall(int player);
int32_t PLAYER_actOffsideTrap(int player);
int32_t PLAYER_actDekeRun(int player);
int32_t TACKLE_actSlide(int player);
int32_t TACKLE_actContact(int player);
int32_t PLAYER_actDropBack(int player);
int32_t CPUAI_actCrossRun(int player);
int32_t PLAYER_actStopBall(int player);

// The other names of five handlers.
inline int32_t PLAYER_actAerial(int player) { return PLAYER_actAerialChallenge(player); }
inline int32_t PLAYER_actTrapBall(int player) { return PLAYER_actControlBall(player); }
inline int32_t PLAYER_actCollectBall(int player) { return PLAYER_actSettleBall(player); }
inline int32_t PLAYER_actAwaitPass(int player) { return PLAYER_actFollowPass(player); }
inline int32_t PLAYER_actDribbleRun(int player) { return PLAYER_actDekeRun(player); }
