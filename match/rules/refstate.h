// The referee state machine: every stoppage acted out as a state whose
// handler runs once when the state is set and again every step until it
// declares itself finished (the whistle pause, the restart set-up, the goal,
// the period end, the shoot-out wait, substitutions, the match end). The
// handlers post the events the presentation, the commentary and the
// linesmen react to; the director answers with REFEREE_continueFlow.
#pragma once

enum {
    REFSTATE_NONE = 0,
    REFSTATE_STOP = 1,
    REFSTATE_SETUP_RESTART = 2,
    REFSTATE_BOOKING = 3,
    REFSTATE_SENDING_OFF = 4,
    REFSTATE_OFFSIDE = 5,
    REFSTATE_GOAL = 6,
    REFSTATE_WALK_TO_SPOT = 7,
    REFSTATE_PERIOD_END = 8,
    REFSTATE_PRACTICE_RESTART = 9,
    REFSTATE_PRACTICE_SCORE = 10,
    REFSTATE_PRACTICE_RESET = 11,
    REFSTATE_SHOOTOUT_WAIT = 12,
    REFSTATE_GOAL_KICK_DUE = 15,
    REFSTATE_SUBSTITUTIONS = 16,
    REFSTATE_WHISTLE_PAUSE = 17,
    REFSTATE_MATCH_END = 18,
    REFSTATE_ADVANTAGE = 19,
    REFSTATE_COUNT = 20,
};

// Sets a state (1..19) and runs its handler at once, within the call.
void RULES_setRefereeState(int state);
// A goalkeeper holding the ball in his hands lets it go (team 0, then 1).
void RULES_releaseHeldBall();
// Sets bit 6 and clears bit 7 of both teams' flags (the stoppage flags).
void RULES_setStoppageFlags();
// Tools: called with each state as it is set, before its handler runs
// (null: none).
void RULES_setStateTracer(void (*tracer)(int state));
// The state's constant name ("REFSTATE_..."), "?" outside the table.
const char *RULES_stateName(int state);
