// Rules and match flow: what happens when the ball leaves play, a goal is
// scored or a stoppage sequence ends. The play listener decides restarts
// from the events gameplay posts; the flow listener drives the match between
// stoppages (period starts and ends, restarts taken, the sequence after a
// goal). Each stoppage is acted out by the referee state machine
// (match/rules/refstate.h); the clock and the results are in
// match/rules/rulesclock.h, the shoot-out in match/rules/shootout.h.
#pragma once

#include <cstdint>

// Match modes.
enum { RULESMODE_MATCH = 0, RULESMODE_PRACTICE = 1, RULESMODE_SHOOTOUT = 2 };

// Match-flow states (RulesBlock flowState).
enum {
    FLOWSTATE_NONE = 0,
    FLOWSTATE_RESTART_AWARDED = 1,
    FLOWSTATE_SUBS_PENDING = 7,
    FLOWSTATE_PERIOD_OVER = 8,
    FLOWSTATE_RESULT_PENDING = 9,
    FLOWSTATE_PRACTICE_SCORING = 12,
    FLOWSTATE_PRACTICE_GOAL = 13,
};

// The rules' record, cleared whole when the referee is created.
struct RulesBlock {
    int32_t matchMode;        // RULESMODE_*, set at each period start
    int32_t lastOutKind;      // restart kind of the last out-of-play decision
    int32_t lastOutTeam;
    void (*stateHandler)(int ticks); // the referee state running, null once finished
    int32_t refereeState;     // REFSTATE_* last set
    int32_t subStep;
    int32_t flowState;        // FLOWSTATE_*
    int32_t sendingOffPending;
    int32_t foulInProgress;   // the play listener ignores every event meanwhile
    int32_t scoringTeam;      // the team credited with the last ball in a goal; 2 after a period start
    int32_t quickPeriodEnd;   // the period end follows a deciding goal: no wait
    int32_t nextKickoffTeam;
    int32_t advantagePending;
    int32_t pendingStoppage;  // handed to the clock when play continues
    int32_t stateChanged;
    int32_t stateTimer;       // ticks in the current referee state
    int32_t refereeActor;     // -1 none
};
extern RulesBlock RULES_block;

// Out-of-play payload words (seven 32-bit words, 28 bytes).
enum { OUTWORD_KIND = 2, OUTWORD_TEAM = 4, OUTWORD_SCORING_TEAM = 5, OUTWORDS = 7 };
// Restart kind of a goal kick after a ball last touched by an attacker near
// the penalty-area line (handled as a goal kick), and of a goal.
enum { OUTKIND_GOAL_KICK_EDGE = 17, OUTKIND_GOAL = 6 };

// One simulation step of rules and referee, after the ball physics.
void RULES_frame();
void RULES_clearSetPieceControllers();
// Subscribes the rules' play and flow listeners to the game event bus (the
// last of the match listeners).
void RULES_subscribe();
void RULES_onPlayEvent(int id, const void *payload);
void RULES_onFlowEvent(int id, const void *payload);
// The out-of-play decision for a ball that crossed a line.
void RULES_checkOutOfPlay();
// Goal handling in match mode.
void RULES_goalScored(int scoringTeam);
// The match flow back to its idle pre-match state.
void RULES_resetMatchFlow();
// The practice warp check after a play-state change.
void RULES_checkPracticeWarp();
// The player of the last incident the referee gave: kind 2 the offside
// player, kind 3 the fouling player; -1 none.
int RULES_getIncidentPlayer(int kind);
// The player of the last substitution (the one who went off), -1 none.
int RULES_getSubstitutionPlayer();
// The shoot-out flags (0x04, 0x20: the shoot-out is decided).
uint32_t RULES_getShootoutFlags();
