// The referee state machine.
#include "match/rules/refstate.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/keeper.h"
#include "match/player/stamina.h"
#include "match/records.h"
#include "match/rules/fouls.h"
#include "match/rules/formation.h"
#include "match/rules/linesman.h"
#include "match/rules/practice.h"
#include "match/rules/referee.h"
#include "match/rules/restart.h"
#include "match/rules/rules.h"
#include "match/rules/rulesclock.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"
#include "match/rules/teamframe.h"
#include "match/stats.h"
#include "shell/event.h"

namespace {

// Steps the match through its stoppages, one referee state at a time. RULES_setRefereeState looks
// the handler up in stateTable, resets the step and timer in the shared rules record and runs it
// once straight away. A handler that has to wait returns early and picks up on a later call from
// subStep and stateTimer, until finish() removes it. Handlers report progress through posted
// events, and the restart setup can break off for substitutions, which then put the flow back to
// an awarded restart.
constexpr int WHISTLE_AT = 90;
constexpr int WHISTLE_PAUSE_END = 120;
constexpr int PLACES_GIVE_UP = 1200;
constexpr int SHOOTOUT_PLACE_WAIT = 120;
constexpr int READY_WAIT = 60;
constexpr int GOAL_CUE = 30;
constexpr int PERIOD_END_WAIT = 40;
constexpr int PERIOD_END_CUE = 20;
constexpr int SHOOTOUT_WAIT = 180;
constexpr int32_t SHOOTOUT_MOUTH_MARGIN = 48;

RulesBlock &R = RULES_block;

// Only the handler goes; refereeState, subStep and stateTimer keep their last values, so
// refereeState alone does not tell whether a state is still running.
void finish() { R.stateHandler = nullptr; }
void nextStep()
{
    R.subStep++;
    // Each step's wait is measured from the start of that step, not from the start of the state.
    R.stateTimer = 0;
}
int kind() { return AI_state.pendingRestart; }
int team() { return AI_state.restartTeam == 1 ? 1 : 0; }

void warpBoth()
{
    TEAM_warpToTargets(0);
    TEAM_warpToTargets(1);
}

void refStop(int)
{
    AI_setPlayState(PLAYSTATE_STOPPED, team());
    finish();
}

void refSetupRestart(int)
{
    // The steps below are separate ifs, not a switch, so one call runs on through several of them
    // until one returns.
    const int k = kind(), t = team();
    if (R.subStep == 0) {
        // The keeper has to let go before the ball is placed, and the spot must be found before
        // the ball and the players' targets are set from it.
        RULES_releaseHeldBall();
        if (k == PLAYSTATE_KICK_OFF)
            AI_resetPeriodState();
        AI_state.flags |= MATCHFLAG_RESTART_PENDING | MATCHFLAG_RESTART_CLEARANCE | MATCHFLAG_RESTART_SETUP;
        AI_state.flags &= ~MATCHFLAG_SUBS_MADE;
        TEAM_setRestartFlagAll(0, 1);
        TEAM_setRestartFlagAll(1, 1);
        REFEREE_findRestartPosition(k);
        BALL_place(&BALL_state.restartSpot, 0);
        AI_state.cameraFocus = CAMERA_FOCUS_BALL;
        RESTART_updateTargets(k, 1);
        TEAM_moveToRestartPositions(0, k, 0);
        TEAM_moveToRestartPositions(1, k, 0);
        REFEREE_warpToTarget(0);
        // Everybody is moved to the first set of places before the second pass is worked out, and
        // then moved again. The last defenders and the linesmen are updated after that, so they
        // see the final places.
        warpBoth();
        TEAM_moveToRestartPositions(0, k, 1);
        TEAM_moveToRestartPositions(1, k, 1);
        warpBoth();
        TEAM_updateLastDefenders();
        LINESMAN_update();
        AI_setPlayState(k, t);
        nextStep();
    }
    if (R.subStep == 1) {
        int side = 0, slot = 0, incoming = 0;
        // Substitutions wait for a restart after the clock has started and are never taken in a
        // shoot-out.
        if (AI_clock.matchSeconds > 0 && AI_clock.periodKind != PERIOD_SHOOTOUT &&
            TACTICS_peekPendingSub(&side, &slot, &incoming)) {
            R.flowState = FLOWSTATE_SUBS_PENDING;
            // Ends the state before posting, so that a handler installed by a listener is not
            // wiped. The setup does not carry on from here: setting the state again starts it from
            // step 0.
            finish();
            EVENT_post(EVENT_SUBS_PENDING);
            return;
        }
        nextStep();
    }
    if (R.subStep == 2) {
        REFEREE_walkToRestart(k);
        REFEREE_warpToTarget(1);
        warpBoth();
        TEAM_updateLastDefenders();
        if (k == PLAYSTATE_KICK_OFF)
            CONTROL_switchToBallNearest();
        EVENT_post(EVENT_RESTART_SET);
        nextStep();
        // Only a shoot-out kick stops at step 3 for its extra wait; the other kinds advance twice
        // and go straight to step 4.
        if (k != PLAYSTATE_SHOOTOUT_KICK)
            nextStep();
        return;
    }
    if (R.subStep == 3) {
        if (R.stateTimer >= SHOOTOUT_PLACE_WAIT)
            nextStep();
        return;
    }
    if (R.subStep == 4) {
        // Waits until no player of either team still has the restart flag raised in step 0. The
        // limit of 1200 keeps one player who never arrives from holding up the match.
        if ((TEAM_anyRestartFlag(0) || TEAM_anyRestartFlag(1)) && R.stateTimer < PLACES_GIVE_UP)
            return;
        AI_state.flags &= ~MATCHFLAG_RESTART_PENDING;
        nextStep();
    }
    if (R.subStep == 5) {
        const int s = AI_state.playState;
        // These four wait for 60 and may be announced. Corners, throw-ins and goal kicks pass
        // through in the same call without the ready event.
        if (s == PLAYSTATE_KICK_OFF || s == PLAYSTATE_PENALTY_KICK || s == PLAYSTATE_FREE_KICK ||
            s == PLAYSTATE_SHOOTOUT_KICK) {
            if (R.stateTimer < READY_WAIT)
                return;
            // A free kick is announced only after a foul that brought a card
            // (the booking has long cleared its card-shown flag by now).
            if (s != PLAYSTATE_FREE_KICK || RULES_foul.card > 0)
                EVENT_post(EVENT_RESTART_READY);
        }
        TEAM_chooseSetPieceMates(0);
        TEAM_chooseSetPieceMates(1);
        finish();
        AI_state.flags &= ~MATCHFLAG_RESTART_SETUP;
        RULES_clearFoulPlayers();
    }
}

void refGoal(int)
{
    // The timer restarts at each step, so the cue comes when it first passes 30 and the end when
    // it passes 30 again.
    switch (R.subStep) {
    case 0:
        AI_setPlayState(PLAYSTATE_CELEBRATION, team());
        EVENT_post(EVENT_GOAL_CELEBRATION);
        nextStep();
        break;
    case 1:
        if (R.stateTimer > GOAL_CUE) {
            EVENT_post(EVENT_REFEREE_SEQ_CUE);
            nextStep();
        }
        break;
    default:
        if (R.stateTimer > GOAL_CUE) {
            EVENT_post(EVENT_REFEREE_SEQ_END);
            finish();
        }
        break;
    }
}

void refWalkToSpot(int)
{
    REFEREE_walkToRestart(kind());
    AI_setPlayState(PLAYSTATE_REFEREE_WALK, team());
    finish();
}

void refGoalKickDue(int)
{
    AI_setPlayState(PLAYSTATE_GOAL_KICK_DUE, team());
    finish();
}

void periodEndWhistle()
{
    EVENT_post(EVENT_REFEREE_SEQ_END);
    EVENT_post(EVENT_FLOW_NEXT);
    // The phase changes between the posts, so listeners to the two whistle events below already
    // find the new one.
    RULES_changePeriodPhase();
    EVENT_post(EVENT_PERIOD_END_WHISTLE);
    EVENT_post(EVENT_PERIOD_WHISTLE);
}

void refPeriodEnd(int)
{
    if (R.subStep == 0) {
        RULES_setStoppageFlags();
        R.stateTimer = 0;
        R.subStep = 1;
    }
    if (R.subStep == 1) {
        // The quick end, also used when a team is reduced, skips both waits: whistle and cue go
        // out in the same call. Otherwise the whistle waits until the timer passes 40 and the cue
        // until it passes 20 more.
        if (R.quickPeriodEnd || STATS_isTeamReduced(0) || STATS_isTeamReduced(1)) {
            periodEndWhistle();
            EVENT_post(EVENT_REFEREE_SEQ_CUE);
            finish();
            R.quickPeriodEnd = 0;
            return;
        }
        if (R.stateTimer <= PERIOD_END_WAIT)
            return;
        periodEndWhistle();
        nextStep();
        return;
    }
    if (R.stateTimer > PERIOD_END_CUE) {
        EVENT_post(EVENT_REFEREE_SEQ_CUE);
        finish();
        // Cleared on both ways out, so that a quick end does not carry over to the next period
        // end.
        R.quickPeriodEnd = 0;
    }
}

void refShootoutWait(int)
{
    const WorldPos &b = BALL_state.pos;
    // Both tests use absolute values, so this covers a strip as wide as the goal plus 48 each
    // side, running the whole pitch and 48 past either goal line.
    const bool inMouth = std::abs(b.z) <= PITCH_geometry.halfLength + SHOOTOUT_MOUTH_MARGIN &&
                         std::abs(b.x) <= PITCH_geometry.goalHalfWidth + SHOOTOUT_MOUTH_MARGIN;
    const bool live = BALL_state.groundSpeed > 0 || BALL_state.velocity.y != 0 || BALL_getHolder() >= 0;
    // The kick goes on only while the ball is in the strip and moving or held, and for less than
    // 180. Leaving the strip, coming to rest or running out of time ends it.
    if (inMouth && live && R.stateTimer < SHOOTOUT_WAIT)
        return;
    finish();
    EVENT_post(EVENT_OUT_THROW_IN);
}

void refSubstitutions(int)
{
    int side = 0, slot = 0, incoming = 0;
    // The bound of two full benches ends the loop even if the pending list never empties.
    for (int guard = 0; guard < 2 * SHEET_MAX_BENCH && TACTICS_peekPendingSub(&side, &slot, &incoming); guard++) {
        AI_state.flags |= MATCHFLAG_SUBSTITUTING;
        // Read before the change is made, because afterwards the same slot holds the player coming
        // on, who is read from it below.
        const int outgoing = AI_teams[side & 1].slots[slot];
        AI_state.substitutionPlayer = outgoing;
        const int32_t words[6] = {outgoing, 0, 0, 0, 0, 0};
        EVENT_post(EVENT_SUBSTITUTION_PLAYER, words, (int)sizeof words);
        TACTICS_makePendingSub();
        EVENT_post(EVENT_SUBSTITUTION);
        const int in = AI_teams[side & 1].slots[slot];
        if (in >= 0 && in < AI_PLAYERS) {
            WorldPos at{};
            // The new player takes a place for stopped play; the restart setup moves him to his
            // real one when it runs again.
            FORMATION_getRestartPosition(PLAYSTATE_STOPPED, in, &at);
            PLAYER_placeAndReset(in, &at, PLAYSTATE_STOPPED, 0);
        }
    }
    AI_state.flags &= ~(MATCHFLAG_SUBSTITUTING | MATCHFLAG_SUBS_MADE);
    finish();
    // Hands the flow back as an awarded restart, the counterpart of the pending state set in
    // refSetupRestart, and does so before the event so that listeners see it.
    R.flowState = FLOWSTATE_RESTART_AWARDED;
    EVENT_post(EVENT_SUBS_DONE);
}

void refWhistlePause(int)
{
    if (R.subStep == 0) {
        RULES_setStoppageFlags();
        R.stateTimer = 0;
        R.subStep = 1;
    }
    // Tested for equality so that the whistle sounds once; a greater-than test would repeat it on
    // each call up to 120.
    if (R.stateTimer == WHISTLE_AT)
        EVENT_post(EVENT_REFEREE_WHISTLE);
    if (R.stateTimer > WHISTLE_PAUSE_END) {
        EVENT_post(EVENT_REFEREE_SEQ_END);
        EVENT_post(EVENT_FLOW_NEXT);
        finish();
    }
}

void refMatchEnd(int)
{
    AI_clock.clockFlags |= CLOCKFLAG_PERIOD_OVER;
    EVENT_post(EVENT_MATCH_END);
}

// Fills entries 13 and 14, so choosing one of them installs a handler that does nothing and never
// finishes.
void refNothing(int) {}


// Indexed by the REFSTATE value, so the order has to match that enum and the names in
// RULES_stateName.
void (*const stateTable[REFSTATE_COUNT])(int) = {
    nullptr,         refStop,         refSetupRestart, RULES_refBooking, RULES_refSendingOff,
    RULES_refOffside, refGoal,        refWalkToSpot,   refPeriodEnd,     RULES_refPracticeRestart,
    RULES_refPracticeScore, RULES_refPracticeReset, refShootoutWait, refNothing, refNothing,
    refGoalKickDue,  refSubstitutions, refWhistlePause, refMatchEnd,     RULES_refAdvantage,
};

void (*stateTracer)(int state) = nullptr;

} // namespace

void RULES_setStateTracer(void (*tracer)(int state)) { stateTracer = tracer; }

const char *RULES_stateName(int state)
{
    static const char *const names[REFSTATE_COUNT] = {
        "REFSTATE_NONE",          "REFSTATE_STOP",           "REFSTATE_SETUP_RESTART", "REFSTATE_BOOKING",
        "REFSTATE_SENDING_OFF",   "REFSTATE_OFFSIDE",        "REFSTATE_GOAL",          "REFSTATE_WALK_TO_SPOT",
        "REFSTATE_PERIOD_END",    "REFSTATE_PRACTICE_RESTART", "REFSTATE_PRACTICE_SCORE", "REFSTATE_PRACTICE_RESET",
        "REFSTATE_SHOOTOUT_WAIT", "(none)",                  "(none)",                 "REFSTATE_GOAL_KICK_DUE",
        "REFSTATE_SUBSTITUTIONS", "REFSTATE_WHISTLE_PAUSE",  "REFSTATE_MATCH_END",     "REFSTATE_ADVANTAGE",
    };
    return state >= 0 && state < REFSTATE_COUNT ? names[state] : "?";
}

void RULES_setRefereeState(int state)
{
    // REFSTATE_NONE is refused along with values out of range, so this call cannot be used to stop
    // a running state.
    if (state <= REFSTATE_NONE || state >= REFSTATE_COUNT)
        return;
    if (stateTracer)
        stateTracer(state);
    R.stateChanged = 1;
    R.refereeState = state;
    R.stateHandler = stateTable[state];
    R.stateTimer = 0;
    R.subStep = 0;
    // Runs last, when the step and timer are already 0, so the first step is done before this
    // returns. One-step states such as refStop have finished by then.
    if (R.stateHandler)
        R.stateHandler(0);
}

void RULES_releaseHeldBall()
{
    for (int t = 0; t < 2; t++) {
        const int keeper = TEAM_findKeeper(t);
        // Acts only on a keeper who is the current holder and has the ball at his feet or in his
        // hands; an outfield player keeps it.
        if (keeper < 0 || keeper >= AI_PLAYERS || BALL_getHolder() != keeper ||
            !((BALL_state.flags & BALLFLAG_AT_FEET) || KEEPER_isHolding(keeper)))
            continue;
        BALL_losePossession(keeper);
        const int actor = AI_players[keeper].actor;
        // A one-shot animation still playing would go on without the ball, so he is put back into
        // normal movement before control passes to a team mate.
        if (ACTOR_inOneShot(actor))
            ACTOR_restartLoco(actor);
        KEEPER_passControlToCursorMate(keeper);
    }
}

void RULES_setStoppageFlags()
{
    for (AITeam &t : AI_teams)
        t.flags = (t.flags | TEAMBIT_PERIOD_OVER) & ~TEAMBIT_PHASE;
}
