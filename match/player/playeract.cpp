/*
 * Holds the table that maps each action number to its handler, and moves players from one action
 * to the next. PLAYER_setAction checks a request, writes the player's record, stores the new
 * handler in hooks and may run it at once; PLAYER_stepTeamActions then adds the step's ticks and
 * dispatches the stored handler on later steps. The state is split between AI_players and hooks,
 * both indexed by player, and the script bits in a player's flags say which of his script
 * functions is in force. Every accepted action change consults that script, which may take the
 * player over before the new handler runs. The record is written before the script is asked, so
 * the script sees the new action and its flags.
 */
#include "match/player/playeract.h"

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/player/cpuai.h"
#include "match/geom.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/team.h"

#include <cstddef>

// The constant c is used just for its text; it does not choose the row's index. The # operator
// keeps both names as strings for listings.
#define ROW(c, h, f) {h, f, #c, #h}

// Indexed directly by action number, so the rows must stand in the order of the ACTION_ enum: a
// swapped pair would give two actions each other's handler and flags. Too many rows fail to
// compile, but too few leave zeroed rows at the end, with no handler and no flags.
const PlayerActionDef PlayerActionTable[ACTION_COUNT] = {
    ROW(ACTION_TAKE_POSITION, PLAYER_actTakePosition, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_WATCH_BALL, PLAYER_actWatchBall, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_LINE_RUN, PLAYER_actLineRun, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_DEFEND_POSITION, PLAYER_actDefendPosition, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_FORMATION, PLAYER_actFormation, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_ONETWO_RUN, PLAYER_actOneTwoRun, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_LINE_WAIT, PLAYER_actLineWait, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_HURT, INJURY_actHurt, ACTIONFLAG_DOWN),
    ROW(ACTION_STUMBLE, INJURY_actStumble, ACTIONFLAG_DOWN),
    ROW(ACTION_HOLD, INJURY_actHold, ACTIONFLAG_DOWN),
    ROW(ACTION_TACKLE, TACKLE_actTackle, 0),
    ROW(ACTION_KICKOFF_TAKER, SETPIECE_actKickoffTaker, 0),
    ROW(ACTION_KICKOFF_PARTNER, SETPIECE_actKickoffPartner, 0),
    ROW(ACTION_THROWIN_TAKER, SETPIECE_actThrowInTaker, 0),
    ROW(ACTION_CORNER_TAKER, SETPIECE_actKickTaker, 0),
    ROW(ACTION_FREEKICK_TAKER, SETPIECE_actKickTaker, 0),
    ROW(ACTION_PENALTY_TAKER, SETPIECE_actPenaltyTaker, 0),
    ROW(ACTION_GOALKICK_TAKER, SETPIECE_actGoalKickTaker, 0),
    ROW(ACTION_SHOOTOUT_TAKER, SETPIECE_actPenaltyTaker, 0),
    ROW(ACTION_WAIT_KICKOFF, SETPIECE_actWait, 0),
    ROW(ACTION_WALL, SETPIECE_actWall, 0),
    ROW(ACTION_CELEBRATE, SETPIECE_actCelebrate, 0),
    ROW(ACTION_WAIT_PERIOD_END, SETPIECE_actWait, 0),
    ROW(ACTION_WAIT_BOOKING, SETPIECE_actWait, 0),
    ROW(ACTION_TACKLE_REACTION, PLAYER_actTackleReaction, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_KEEPER_GUARD, KEEPER_actGuard, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_KEEPER_HOLD, KEEPER_actHold, 0),
    ROW(ACTION_KEEPER_FREEKICK, KEEPER_actFreeKick, 0),
    ROW(ACTION_KEEPER_PENALTY, KEEPER_actPenalty, 0),
    ROW(ACTION_KEEPER_COLLECT, KEEPER_actCollect, 0),
    ROW(ACTION_KEEPER_RUSH, KEEPER_actRush, 0),
    ROW(ACTION_KEEPER_SAVE, KEEPER_actSave, ACTIONFLAG_OWN_BALL),
    ROW(ACTION_KEEPER_PICKUP, KEEPER_actPickup, 0),
    ROW(ACTION_KEEPER_CATCH, KEEPER_actCatch, 0),
    ROW(ACTION_KEEPER_DIVE, KEEPER_actDive, 0),
    ROW(ACTION_PRESS, PLAYER_actPress, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_MARK, PLAYER_actMark, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_BEATEN_DEFENDER, PLAYER_actBeatenDefender, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_KICK, PLAYER_actKick, 0),
    ROW(ACTION_AERIAL, PLAYER_actAerialChallenge, 0),
    ROW(ACTION_INTERCEPT, PLAYER_actIntercept, ACTIONFLAG_OWN_BALL),
    ROW(ACTION_TRAP_BALL, PLAYER_actControlBall, 0),
    ROW(ACTION_COLLECT_BALL, PLAYER_actSettleBall, ACTIONFLAG_OWN_BALL),
    ROW(ACTION_BALL_CARRIER, PLAYER_actBallCarrier, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_CHASE_BALL, PLAYER_actChaseBall, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_RECEIVE_PASS, PLAYER_actReceivePass, 0),
    ROW(ACTION_AWAIT_PASS, PLAYER_actFollowPass, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_SKILL_MOVE, PLAYER_actSkillMove, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_SEEK_BALL, PLAYER_actSeekBall, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_OFFSIDE_TRAP, PLAYER_actOffsideTrap, 0),
    ROW(ACTION_DRIBBLE_RUN, PLAYER_actDekeRun, 0),
    ROW(ACTION_SLIDE_TACKLE, TACKLE_actSlide, 0),
    ROW(ACTION_TACKLE_CONTACT, TACKLE_actContact, 0),
    ROW(ACTION_DROP_BACK, PLAYER_actDropBack, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_CROSS_RUN, CPUAI_actCrossRun, ACTIONFLAG_OPEN_PLAY),
    ROW(ACTION_STOP_BALL, PLAYER_actStopBall, ACTIONFLAG_OPEN_PLAY),
};

#undef ROW

namespace {

// The playing-injured limp loop and the animation that leaves it.
constexpr int ANIM_INJURED_LIMP = 79;
constexpr int ANIM_INJURED_LIMP_END = 80;
// No pending dribble move.
constexpr int32_t DEKE_NONE = 6;
// The sender's marks in the top three bits of a player message kind.
constexpr uint32_t MESSAGE_MARKS = 0xE0000000u;
// The two bits are handled as one field: code that switches state clears both before setting one,
// so later and now are not set together.
constexpr uint32_t SCRIPT_BITS = PLAYERFLAG_SCRIPT_LATER | PLAYERFLAG_SCRIPT_NOW;

// The code addresses that belong to a player but stay out of his record. The two script functions
// share one context, and the script bits in his flags, not a non-null pointer, decide which
// function is used.
struct ActionHooks {
    PlayerActionHandler handler;
    PlayerScriptFn scriptNow;
    PlayerScriptFn scriptLater;
    void *scriptContext;
};

ActionHooks hooks[AI_PLAYERS];
// Null means no tracing; there is a single tracer for all players.
PlayerActionTracer tracer = nullptr;

bool validPlayer(int player)
{
    return player >= 0 && player < AI_PLAYERS;
}

// Puts the wanted speed back to the actor's run speed. PLAYER_setAction does this before the new
// handler can run, so a handler that wants another pace must set it itself, and a pace set by the
// old action does not carry over.
void normalSpeed(const AIPlayer &p)
{
    ACTOR_setDesiredSpeed(p.actor, ACTOR_getRunSpeed(p.actor), 0);
}

// The approximate distance from the player to the goal line he attacks.
int32_t distanceToAttackedGoal(const AIPlayer &p)
{
    const WorldPos *at = ACTOR_getPosition(p.actor);
    if (!at)
        return 0;
    int side = AI_teams[p.team & 1].side;
    // Side 0 attacks the positive z goal line, any other side the negative one. With a half length
    // of 3000, a side 0 player at z 2000 gives a z part of 2000 - 3000 = -1000; on the other side
    // it would be 5000.
    int32_t goalZ = side == 0 ? PITCH_geometry.halfLength : -PITCH_geometry.halfLength;
    return GEOM_approxLength(at->x, at->z - goalZ);
}

// Drops the script functions, their context and both script bits together. The handler stays, so
// the player carries on with his current action at the next dispatch.
void clearHooks(AIPlayer &p, ActionHooks &h)
{
    h.scriptNow = nullptr;
    h.scriptLater = nullptr;
    h.scriptContext = nullptr;
    p.flags &= ~SCRIPT_BITS;
}

} // namespace

const PlayerActionDef *PLAYER_getActionDef(int action)
{
    if (action < 0 || action >= ACTION_COUNT)
        return nullptr;
    return &PlayerActionTable[action];
}

// Refusals come first and leave the action as it was; after them the record is changed for good,
// even if a script then takes the player over. A result of 0 therefore does not prove a refusal:
// with runNow set, the handler's own result is returned and may be 0 too.
int32_t PLAYER_setAction(int player, int action, int runNow, int force, int32_t param1, int32_t param2)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    ActionHooks &h = hooks[player];

    // 1: a change drops the pending dribble move, even a refused one.
    if (action != ACTION_DRIBBLE_RUN) {
        p.dekeSide = DEKE_NONE;
        p.dekeAnim = -1;
        p.dekeStartTime = 0;
    }
    // A number outside the table (the restarts use 255 for "none") is no
    // action: refused.
    if (action < 0 || action >= ACTION_COUNT)
        return 0;

    // 2: a stumbling or held player stays down in open play until his hold
    // time is over; only a hold may turn into a stumble.
    if ((p.action == ACTION_STUMBLE || p.action == ACTION_HOLD) && p.holdTimer > 0 &&
        AI_state.playState == PLAYSTATE_IN_PLAY && !(p.action == ACTION_HOLD && action == ACTION_STUMBLE))
        return 0;

    // 3: the goalkeeper's formation action is his guard.
    if (!p.isOutfield && action == ACTION_FORMATION)
        action = ACTION_KEEPER_GUARD;

    // 4: the same action again only when forced.
    if (action == p.action && !force)
        return 0;

    // 5.
    if (p.action == ACTION_BALL_CARRIER)
        CPUAI_resetCarrierState();

    // 6: entry work of the new action.
    switch (action) {
    case ACTION_BALL_CARRIER:
        // The distance is taken when a new spell on the ball begins. Coming back from a skill
        // move, or re-entering by force, continues the same spell and keeps the first distance.
        if (p.action != ACTION_SKILL_MOVE && p.action != ACTION_BALL_CARRIER)
            p.goalDistAtGain = distanceToAttackedGoal(p);
        break;
    case ACTION_CHASE_BALL:
        BALL_losePossession(player);
        break;
    case ACTION_COLLECT_BALL: {
        const AITeam &t = AI_teams[p.team & 1];
        // Control moves to the collecting player just when his team has human controllers and no
        // player of it is in the human slot; a player already under control is not displaced.
        if (t.humanControllers > 0 && t.slots[ROLE_HUMAN_PLAYER] < 0)
            TEAM_takeHumanControl(player);
        break;
    }
    default:
        break;
    }

    // 7: a player limping off the end of play leaves the limp loop.
    if ((p.flags & PLAYERFLAG_INJURED) && AI_state.playState != PLAYSTATE_IN_PLAY &&
        AI_state.playState != PLAYSTATE_BOOKING && ACTOR_getAnim(p.actor) == ANIM_INJURED_LIMP)
        ACTOR_playAnim(p.actor, ANIM_INJURED_LIMP_END, ACTOR_getFacing(p.actor), nullptr, 1, 0);

    // 8: the change itself.
    const PlayerActionDef &row = PlayerActionTable[action];
    // Saved before the overwrite, since both prevAction and the tracer need it. On a forced
    // re-entry it equals the new action.
    int from = p.action;
    p.flags &= ~PLAYERFLAG_HANDLER_MARK;
    p.action = action;
    p.prevAction = from;
    // Each entry starts the handler from step 0 with no ticks counted, a forced re-entry included.
    // PLAYER_actLineRun, for one, relies on this for its single look back per run.
    p.actionScratch = 0;
    p.subStep = 0;
    p.frames = 0;
    p.actionParam1 = param1;
    p.actionParam2 = param2;
    // Both bits are cleared and then derived again from the table row, so nothing lingers from the
    // old action. This must happen before PLAYER_runScriptHook, which reads the open play bit to
    // decide whether a waiting script is asked.
    p.flags &= ~(PLAYERFLAG_OPEN_PLAY | PLAYERFLAG_OWN_BALL);
    if (row.flags & ACTIONFLAG_OPEN_PLAY)
        p.flags |= PLAYERFLAG_OPEN_PLAY;
    if (row.flags & ACTIONFLAG_OWN_BALL)
        p.flags |= PLAYERFLAG_OWN_BALL;
    h.handler = row.handler;

    // 9.
    if (action == ACTION_SEEK_BALL)
        AI_teams[p.team & 1].seekPlayer = player;

    // 10-11.
    normalSpeed(p);
    p.challengeFlag = 0;
    // Clears the top three bits and keeps the lower 29.
    p.challengeWord &= ~MESSAGE_MARKS;
    p.flags |= PLAYERFLAG_ACTION_STARTED;
    // Reports the action actually entered: a goalkeeper sent to ACTION_FORMATION shows up as
    // ACTION_KEEPER_GUARD. Changes that a script takes over in the next step are reported as well.
    if (tracer)
        tracer(player, from, action, param1, param2);

    // 12: a run script may take the player over here.
    if (!PLAYER_runScriptHook(player))
        return 0;
    if (!h.handler)
        return 0;
    // This call does not go through PLAYER_runHandler, so the suspended-actions flag does not hold
    // it back. The handler may itself call PLAYER_setAction, so the player can be in a different
    // action on return.
    if (runNow)
        return h.handler(player);
    return 1;
}

// Clears what could block or outlive the action, then asks for the default one without running its
// handler, which waits for the next dispatch.
int32_t PLAYER_endAction(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    // An accepted change sets this back to 0. The value -1 remains when PLAYER_setAction refuses,
    // as it does when the player is already in his default action, because force is 0.
    p.subStep = -1;
    // Must come before PLAYER_setAction: a stumbling or held player with hold time left would be
    // refused in open play.
    p.holdTimer = 0;
    p.flags &= ~(PLAYERFLAG_RESTART_MARK | PLAYERFLAG_HANDLER_MARK | PLAYERFLAG_SCENE_MARK);
    normalSpeed(p);
    BALL_losePossession(player);
    // The goalkeeper's ACTION_FORMATION is turned into ACTION_KEEPER_GUARD by PLAYER_setAction.
    return PLAYER_setAction(player, p.isOutfield ? ACTION_TAKE_POSITION : ACTION_FORMATION, 0, 0, 0, 0);
}

PlayerActionHandler PLAYER_getHandler(int player)
{
    return validPlayer(player) ? hooks[player].handler : nullptr;
}

int PLAYER_runHandler(int player)
{
    if (!validPlayer(player))
        return 0;
    PlayerActionHandler handler = hooks[player].handler;
    // A script in immediate control replaces the handler, while one that is still waiting leaves
    // it running.
    if (!handler || (AI_state.flags & MATCHFLAG_ACTIONS_SUSPENDED) ||
        (AI_players[player].flags & SCRIPT_BITS) == PLAYERFLAG_SCRIPT_NOW)
        return 0;
    handler(player);
    return 1;
}

void PLAYER_countActionTicks(int player, int ticks)
{
    if (!validPlayer(player) || ticks <= 0)
        return;
    AIPlayer &p = AI_players[player];
    p.frames += ticks;
    // Stops at 0 instead of going negative: with 4 ticks, a timer of 10 becomes 6 and a timer of 3
    // becomes 0.
    p.holdTimer = p.holdTimer > ticks ? p.holdTimer - ticks : 0;
}

void PLAYER_stepTeamActions(int team)
{
    if (team < 0 || team > 1)
        return;
    int ticks = AI_getTicksThisFrame();
    for (int slot = 0; slot < AI_TEAM_PLAYERS; slot++) {
        int player = AI_teams[team].slots[slot];
        // Empty slots and records without a database id are passed over; they get neither ticks
        // nor a dispatch.
        if (!validPlayer(player) || AI_players[player].dbId == 0)
            continue;
        // Names the player being stepped for as long as his handler runs; it is put back to
        // AI_NONE after the loop.
        AI_state.animBallPlayer = player;
        // Counting comes first, so the handler sees frames and holdTimer with this step's ticks
        // already applied.
        PLAYER_countActionTicks(player, ticks);
        PLAYER_runHandler(player);
    }
    AI_state.animBallPlayer = AI_NONE;
}

// With the handlers gone, PLAYER_runHandler skips a player until his next accepted
// PLAYER_setAction. The players' records, their flags included, are not touched here.
void PLAYER_resetActions()
{
    for (ActionHooks &h : hooks)
        h = ActionHooks{};
    CPUAI_resetCarrierState();
}

// Stores one of the two functions and never calls it here; it is first asked at a later action
// change. An existing hook is not replaced, so the holder must release the player first.
int PLAYER_takeScriptControl(int player, PlayerScriptFn nowFn, PlayerScriptFn laterFn, void *context, int deferOnly)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    ActionHooks &h = hooks[player];
    if (p.flags & SCRIPT_BITS)
        return 0;
    // Immediate control needs an open play action. In a tackle or a set piece the script waits
    // instead, and nowFn is not kept.
    if ((p.flags & PLAYERFLAG_OPEN_PLAY) && !deferOnly) {
        h.scriptNow = nowFn;
        h.scriptContext = context;
        p.flags |= PLAYERFLAG_SCRIPT_NOW;
        return 1;
    }
    h.scriptLater = laterFn;
    h.scriptContext = context;
    p.flags |= PLAYERFLAG_SCRIPT_LATER;
    return 2;
}

int PLAYER_releaseScriptControl(int player)
{
    if (!validPlayer(player) || !(AI_players[player].flags & SCRIPT_BITS))
        return 0;
    clearHooks(AI_players[player], hooks[player]);
    return 1;
}

// Unlike PLAYER_takeScriptControl this overrides a hook already set. A player under immediate
// control goes back to waiting, so his handler is dispatched again.
void PLAYER_setScriptLater(int player, PlayerScriptFn laterFn, void *context)
{
    if (!validPlayer(player))
        return;
    AIPlayer &p = AI_players[player];
    hooks[player].scriptLater = laterFn;
    hooks[player].scriptContext = context;
    p.flags = (p.flags & ~SCRIPT_BITS) | PLAYERFLAG_SCRIPT_LATER;
}

// Also replaces a hook already set, but a refusal outside open play leaves the old hook as it was.
int PLAYER_setScriptNow(int player, PlayerScriptFn nowFn, void *context)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    if (!(p.flags & PLAYERFLAG_OPEN_PLAY))
        return 0;
    hooks[player].scriptNow = nowFn;
    hooks[player].scriptContext = context;
    p.flags = (p.flags & ~SCRIPT_BITS) | PLAYERFLAG_SCRIPT_NOW;
    return 1;
}

int PLAYER_getScriptState(int player)
{
    if (!validPlayer(player))
        return SCRIPTHOOK_NONE;
    switch (AI_players[player].flags & SCRIPT_BITS) {
    case PLAYERFLAG_SCRIPT_LATER:
        return SCRIPTHOOK_LATER;
    case PLAYERFLAG_SCRIPT_NOW:
        return SCRIPTHOOK_NOW;
    default:
        return SCRIPTHOOK_NONE;
    }
}

// PLAYER_setAction calls this after writing the new action and its flags. A result of 1 lets the
// new handler go ahead, 0 keeps it from running at once.
int PLAYER_runScriptHook(int player)
{
    if (!validPlayer(player))
        return 1;
    AIPlayer &p = AI_players[player];
    ActionHooks &h = hooks[player];
    int state = PLAYER_getScriptState(player);
    if (state == SCRIPTHOOK_NONE)
        return 1;
    // A waiting script is asked only when the new action is open play.
    if (state == SCRIPTHOOK_LATER && !(p.flags & PLAYERFLAG_OPEN_PLAY))
        return 1;
    // A missing function counts as no objection: the action proceeds and the state bits stay.
    PlayerScriptFn fn = state == SCRIPTHOOK_LATER ? h.scriptLater : h.scriptNow;
    if (!fn)
        return 1;
    // Starts out null, so a script that answers 1 or 3 must fill in the function it wants asked
    // next time, or none will be.
    PlayerScriptReply reply{nullptr, nullptr};
    switch (fn(player, h.scriptContext, p.action, &reply)) {
    // The script keeps waiting with its new function, and the action goes ahead.
    case 1:
        h.scriptLater = reply.fn;
        h.scriptContext = reply.context;
        p.flags = (p.flags & ~SCRIPT_BITS) | PLAYERFLAG_SCRIPT_LATER;
        return 1;
    case 2:
        clearHooks(p, h);
        return 1;
    // The new action stays recorded, but its handler is held back now by the 0 and on later steps
    // by the script bit that PLAYER_runHandler tests.
    case 3:
        h.scriptNow = reply.fn;
        h.scriptContext = reply.context;
        p.flags = (p.flags & ~SCRIPT_BITS) | PLAYERFLAG_SCRIPT_NOW;
        return 0;
    default:
        return 1;
    }
}

// Replaces the previous tracer; null turns tracing off.
void PLAYER_setActionTracer(PlayerActionTracer t)
{
    tracer = t;
}
