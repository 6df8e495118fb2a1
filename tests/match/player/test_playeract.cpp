// The player action state machine: the table, action changes and their
// guards, the per-step dispatch and the run-script hooks.
#include "match/player/playeract.h"

#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Puts one player of team 0 into an action and reads back what the change did to his record, his
// team and the ball. Most tests go through PLAYER_setAction, whose third argument runs the new
// handler at once and whose fourth forces a change to the action he is already in. With the third
// at 0 the result is 1 for a change made and 0 for one refused; with it at 1 the result is the
// handler's own. The records are globals, so the fixture rebuilds them before each test, and a
// test may write fields directly to set up a state that the guards would not let it reach.
constexpr int OUTFIELD = 3;
// Index 0 within a team is the one SetUp leaves with isOutfield at 0, so this is team 0's
// goalkeeper.
constexpr int KEEPER = 0;

class Actions : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        // After the wipe these would be 0, which is a real player (team 0's goalkeeper), so
        // "nobody" has to be written out, and only after the memset.
        BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = AI_NONE;
        BALL_state.carrier = AI_NONE;
        for (int i = 0; i < AI_PLAYERS; i++) {
            AIPlayer &p = AI_players[i];
            // Both teams lie in one array, eleven to a team: entry 14 becomes index 3 of team 1,
            // with dbId 114.
            p.index = i % AI_TEAM_PLAYERS;
            p.squadRow = p.index;
            p.team = i / AI_TEAM_PLAYERS;
            p.dbId = 100 + i;
            p.isOutfield = p.index != 0;
            p.actor = -1;
            p.controller = AI_NONE;
        }
        for (int t = 0; t < 2; t++) {
            AI_teams[t].index = t;
            AI_teams[t].side = t;
            AI_teams[t].opponent = t ^ 1;
            // The leading role slots name the team's own players in order, so slot 3 of team 1
            // holds player 14; the slots past the eleventh stay empty.
            for (int s = 0; s < ROLE_SLOTS; s++)
                AI_teams[t].slots[s] = s < AI_TEAM_PLAYERS ? t * AI_TEAM_PLAYERS + s : AI_NONE;
            AI_teams[t].seekPlayer = AI_NONE;
        }
        // The guard on held players and the script hooks depend on the play state, so tests start
        // in open play unless they set another.
        AI_state.playState = PLAYSTATE_IN_PLAY;
        PLAYER_resetActions();
        EVENT_reset();
    }
    void TearDown() override
    {
        // The tracer outlives the test that set it. If an ASSERT ended that test early, its
        // expectations would otherwise run on the next test's action changes.
        PLAYER_setActionTracer(nullptr);
        EVENT_reset();
    }
    // Team 0's offside trap runs with its line far up the pitch, so that a
    // player put into the step-up (ACTION_OFFSIDE_TRAP) stays in it.
    void trapRunning()
    {
        AI_teams[0].trapState = 1;
        AI_teams[0].trapHold = 0;
        // "Far up" is away from the goal the team defends, whichever end
        // the pitch (set up or not by an earlier test) gives it.
        AI_teams[0].trapLine = PITCH_geometry.goalLineZ[AI_teams[0].side & 1] < 0 ? 100000 : -100000;
    }
};

TEST_F(Actions, TableRowsShareHandlersAndCarryTheirFlags)
{
    for (int a = 0; a < ACTION_COUNT; a++) {
        const PlayerActionDef *row = PLAYER_getActionDef(a);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->handler, nullptr) << a;
        // Masks out the three known flags: a row fails if it carries any other bit.
        EXPECT_EQ(row->flags & ~(ACTIONFLAG_OPEN_PLAY | ACTIONFLAG_OWN_BALL | ACTIONFLAG_DOWN), 0u) << a;
    }
    // Valid rows run from 0 to ACTION_COUNT - 1; one step past either end gives null, not a
    // neighbouring row.
    EXPECT_EQ(PLAYER_getActionDef(-1), nullptr);
    EXPECT_EQ(PLAYER_getActionDef(ACTION_COUNT), nullptr);
    const PlayerActionDef *t = PlayerActionTable;
    EXPECT_EQ(t[ACTION_CORNER_TAKER].handler, t[ACTION_FREEKICK_TAKER].handler);
    EXPECT_EQ(t[ACTION_PENALTY_TAKER].handler, t[ACTION_SHOOTOUT_TAKER].handler);
    EXPECT_EQ(t[ACTION_WAIT_KICKOFF].handler, t[ACTION_WAIT_PERIOD_END].handler);
    EXPECT_EQ(t[ACTION_WAIT_KICKOFF].handler, t[ACTION_WAIT_BOOKING].handler);
    EXPECT_NE(t[ACTION_CORNER_TAKER].handler, t[ACTION_PENALTY_TAKER].handler);
    EXPECT_EQ(t[ACTION_HOLD].flags, ACTIONFLAG_DOWN);
    EXPECT_EQ(t[ACTION_KEEPER_SAVE].flags, ACTIONFLAG_OWN_BALL);
    EXPECT_EQ(t[ACTION_KEEPER_GUARD].flags, ACTIONFLAG_OPEN_PLAY);
    EXPECT_EQ(t[ACTION_KICK].flags, 0u);
    EXPECT_STREQ(t[ACTION_AERIAL].handlerName, "PLAYER_actAerialChallenge");
    EXPECT_STREQ(t[ACTION_DRIBBLE_RUN].constant, "ACTION_DRIBBLE_RUN");
    EXPECT_EQ(ACTION_DEKE_RUN, ACTION_DRIBBLE_RUN);
    EXPECT_EQ(ACTION_SETTLE_BALL, 42);
}

TEST_F(Actions, AChangeRecordsTheNewActionAndResetsItsCounters)
{
    AIPlayer &p = AI_players[OUTFIELD];
    // Written straight into the record with non-zero counters, so that each reset below can be
    // told from a field that was 0 all along.
    p.action = ACTION_TAKE_POSITION;
    p.subStep = 4;
    p.frames = 90;
    p.actionScratch = 7;
    p.flags = PLAYERFLAG_HANDLER_MARK | PLAYERFLAG_OPEN_PLAY;
    p.challengeFlag = 1;
    // The top three bits plus 5. The change must strip those three bits and keep the low part,
    // hence the 5 expected below.
    p.challengeWord = 0xE0000005u;
    PLAYER_setActionTracer([](int player, int from, int to, int32_t p1, int32_t p2) {
        EXPECT_EQ(player, OUTFIELD);
        EXPECT_EQ(from, ACTION_TAKE_POSITION);
        EXPECT_EQ(to, ACTION_INTERCEPT);
        EXPECT_EQ(p1, 15);
        EXPECT_EQ(p2, -2);
    });
    // The handler is not run here, so the zeros checked below come from the change itself and the
    // 1 means accepted.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_INTERCEPT, 0, 0, 15, -2), 1);
    EXPECT_EQ(p.action, ACTION_INTERCEPT);
    EXPECT_EQ(p.prevAction, ACTION_TAKE_POSITION);
    EXPECT_EQ(p.subStep, 0);
    EXPECT_EQ(p.frames, 0);
    EXPECT_EQ(p.actionScratch, 0);
    EXPECT_EQ(p.actionParam1, 15);
    EXPECT_EQ(p.actionParam2, -2);
    // Takeover bit off, own ball handling on, started, handler mark gone.
    EXPECT_EQ(p.flags, PLAYERFLAG_OWN_BALL | PLAYERFLAG_ACTION_STARTED);
    EXPECT_EQ(p.challengeFlag, 0);
    EXPECT_EQ(p.challengeWord, 5u);
    EXPECT_EQ(PLAYER_getHandler(OUTFIELD), &PLAYER_actIntercept);

    // The tracer's expectations fit the first change only, so it has to go before the second.
    PLAYER_setActionTracer(nullptr);
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_SEEK_BALL, 0, 0, 0, 0), 1);
    // Seeking the ball also enters the player in his team's record, which SetUp had left at
    // AI_NONE.
    EXPECT_EQ(AI_teams[0].seekPlayer, OUTFIELD);
    // The two handling bits follow the new action's table row: own ball, set by the intercept,
    // goes off and open play comes on.
    EXPECT_EQ(p.flags & (PLAYERFLAG_OPEN_PLAY | PLAYERFLAG_OWN_BALL), PLAYERFLAG_OPEN_PLAY);
}

TEST_F(Actions, TheSameActionNeedsForce)
{
    AIPlayer &p = AI_players[OUTFIELD];
    trapRunning();
    ASSERT_EQ(PLAYER_setAction(OUTFIELD, ACTION_OFFSIDE_TRAP, 0, 0, 1, 2), 1);
    p.subStep = 3;
    p.frames = 40;
    // Cleared by hand to show that a refused request does not set it again.
    p.flags &= ~PLAYERFLAG_ACTION_STARTED;
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_OFFSIDE_TRAP, 1, 0, 9, 9), 0);
    EXPECT_EQ(p.subStep, 3);
    EXPECT_EQ(p.frames, 40);
    EXPECT_EQ(p.actionParam1, 1);
    // Still the action from before the first change, the 0 left by the wipe; the refused request
    // has not shifted it.
    EXPECT_EQ(p.prevAction, 0);
    EXPECT_EQ(p.flags & PLAYERFLAG_ACTION_STARTED, 0u);

    // Forced, the action starts over; run at once, the handler's result.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_OFFSIDE_TRAP, 1, 1, 9, 8), 0);
    // The 0 returned above is the handler's, not a refusal: the counters are back at 0 and the new
    // parameters 9 and 8 were taken. Only the record tells the two apart.
    EXPECT_EQ(p.subStep, 0);
    EXPECT_EQ(p.frames, 0);
    EXPECT_EQ(p.actionParam1, 9);
    // A forced restart is recorded like any other change, so the previous and the current action
    // are the same.
    EXPECT_EQ(p.prevAction, ACTION_OFFSIDE_TRAP);
    EXPECT_NE(p.flags & PLAYERFLAG_ACTION_STARTED, 0u);
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_OFFSIDE_TRAP, 0, 1, 0, 0), 1);
}

TEST_F(Actions, AHeldPlayerStaysDownInOpenPlay)
{
    struct Case {
        int current;
        int holdTimer;
        int playState;
        int wanted;
        bool allowed;
    };
    // With time left on the hold timer in open play, a player in ACTION_HOLD may go only to
    // ACTION_STUMBLE, and one in ACTION_STUMBLE nowhere. The same request passes once the timer is
    // 0 or play has stopped, and ACTION_HURT is not guarded even with 30 on the timer.
    const Case cases[] = {
        {ACTION_HOLD, 30, PLAYSTATE_IN_PLAY, ACTION_STUMBLE, true},
        {ACTION_HOLD, 30, PLAYSTATE_IN_PLAY, ACTION_TAKE_POSITION, false},
        {ACTION_HOLD, 30, PLAYSTATE_IN_PLAY, ACTION_HURT, false},
        {ACTION_HOLD, 30, PLAYSTATE_IN_PLAY, ACTION_HOLD, false},
        {ACTION_STUMBLE, 30, PLAYSTATE_IN_PLAY, ACTION_HOLD, false},
        {ACTION_STUMBLE, 30, PLAYSTATE_IN_PLAY, ACTION_CHASE_BALL, false},
        {ACTION_STUMBLE, 30, PLAYSTATE_IN_PLAY, ACTION_STUMBLE, false},
        {ACTION_STUMBLE, 30, PLAYSTATE_FREE_KICK, ACTION_TAKE_POSITION, true},
        {ACTION_HOLD, 30, PLAYSTATE_STOPPED, ACTION_WALL, true},
        {ACTION_HOLD, 0, PLAYSTATE_IN_PLAY, ACTION_CHASE_BALL, true},
        {ACTION_HURT, 30, PLAYSTATE_IN_PLAY, ACTION_TAKE_POSITION, true},
    };
    AIPlayer &p = AI_players[OUTFIELD];
    for (const Case &c : cases) {
        // Set directly, because going through PLAYER_setAction would meet the guard left by the
        // previous case.
        p.action = c.current;
        p.holdTimer = c.holdTimer;
        AI_state.playState = c.playState;
        // Forced, so a refusal comes from the hold guard and not from asking for the same action;
        // not run, so the result is plain 1 or 0.
        int32_t result = PLAYER_setAction(OUTFIELD, c.wanted, 0, 1, 0, 0);
        EXPECT_EQ(result, c.allowed ? 1 : 0) << c.current << " -> " << c.wanted << " in " << c.playState;
        EXPECT_EQ(p.action, c.allowed ? c.wanted : c.current) << c.current << " -> " << c.wanted;
    }
}

TEST_F(Actions, AnOutOfRangeActionIsRefused)
{
    AIPlayer &p = AI_players[OUTFIELD];
    ASSERT_EQ(PLAYER_setAction(OUTFIELD, ACTION_MARK, 0, 0, 0, 0), 1);
    // Even forced and run at once, a number outside the table leaves the current action alone. The
    // cast gives the braced list a single element type.
    for (int action : {255, (int)ACTION_COUNT, -1}) {
        EXPECT_EQ(PLAYER_setAction(OUTFIELD, action, 1, 1, 0, 0), 0) << action;
        EXPECT_EQ(p.action, ACTION_MARK);
    }
    EXPECT_EQ(PLAYER_setAction(-1, ACTION_MARK, 0, 1, 0, 0), 0);
    EXPECT_EQ(PLAYER_setAction(AI_PLAYERS, ACTION_MARK, 0, 1, 0, 0), 0);
    EXPECT_EQ(PLAYER_endAction(AI_PLAYERS), 0);
}

TEST_F(Actions, ARefusedChangeStillDropsThePendingDribbleMove)
{
    AIPlayer &p = AI_players[OUTFIELD];
    auto pending = [&] {
        p.dekeSide = 1;
        p.dekeAnim = 96;
        p.dekeStartTime = 500;
    };
    p.action = ACTION_PRESS;
    pending();
    // Refused as the same action without force, yet the pending move is dropped before the call
    // returns. Its empty values are 6, -1 and 0, so a zeroed dekeSide does not mean "none".
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_PRESS, 0, 0, 0, 0), 0);
    EXPECT_EQ(p.dekeSide, 6);
    EXPECT_EQ(p.dekeAnim, -1);
    EXPECT_EQ(p.dekeStartTime, 0);

    pending();
    // The dribble run is the action that uses the pending move, so changing to it keeps all three
    // fields.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_DRIBBLE_RUN, 0, 0, 97, 0), 1);
    EXPECT_EQ(p.dekeSide, 1);
    EXPECT_EQ(p.dekeAnim, 96);
    EXPECT_EQ(p.dekeStartTime, 500);
}

TEST_F(Actions, TheGoalkeepersFormationIsHisGuard)
{
    AIPlayer &k = AI_players[KEEPER];
    ASSERT_EQ(k.isOutfield, 0);
    EXPECT_EQ(PLAYER_setAction(KEEPER, ACTION_FORMATION, 0, 0, 0, 0), 1);
    // The request is mapped before it is stored, so the record never shows ACTION_FORMATION for
    // him.
    EXPECT_EQ(k.action, ACTION_KEEPER_GUARD);
    EXPECT_EQ(PLAYER_getHandler(KEEPER), &KEEPER_actGuard);
    k.subStep = 2;
    k.frames = 12;
    // Already guarding: the mapped request is the same action.
    EXPECT_EQ(PLAYER_setAction(KEEPER, ACTION_FORMATION, 0, 0, 0, 0), 0);
    EXPECT_EQ(k.subStep, 2);
    EXPECT_EQ(k.frames, 12);
    // Ending the default action changes nothing but leaves the sub-step at -1.
    k.holdTimer = 5;
    // His default is the guard he is already in, so the change is refused and 0 comes back, but
    // the sub-step and the hold timer have been written by then.
    EXPECT_EQ(PLAYER_endAction(KEEPER), 0);
    EXPECT_EQ(k.action, ACTION_KEEPER_GUARD);
    EXPECT_EQ(k.subStep, -1);
    EXPECT_EQ(k.holdTimer, 0);

    // An outfield player's formation is the formation; his default position.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_FORMATION, 0, 0, 0, 0), 1);
    EXPECT_EQ(AI_players[OUTFIELD].action, ACTION_FORMATION);
    AI_players[OUTFIELD].flags |= PLAYERFLAG_RESTART_MARK | PLAYERFLAG_SCENE_MARK;
    EXPECT_EQ(PLAYER_endAction(OUTFIELD), 1);
    EXPECT_EQ(AI_players[OUTFIELD].action, ACTION_TAKE_POSITION);
    // Here the change to the default is accepted, and its reset leaves 0 where the goalkeeper kept
    // -1.
    EXPECT_EQ(AI_players[OUTFIELD].subStep, 0);
    EXPECT_EQ(AI_players[OUTFIELD].flags & (PLAYERFLAG_RESTART_MARK | PLAYERFLAG_SCENE_MARK), 0u);
}

// Kept outside the test because the subscribed callback captures nothing.
std::vector<int> lost;

TEST_F(Actions, ChasingTheBallLetsItGo)
{
    lost.clear();
    EVENT_subscribe(EVENT_POSSESSION_LOST, 4, [](int, const void *payload) {
        int32_t w;
        std::memcpy(&w, payload, 4);
        lost.push_back(w);
    });
    BALL_state.holder = OUTFIELD;
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_CHASE_BALL, 0, 0, 0, 0), 1);
    EXPECT_EQ(BALL_state.holder, AI_NONE);
    EXPECT_EQ(lost, std::vector<int>{OUTFIELD});
    // Not the holder: nothing.
    BALL_state.holder = 5;
    // Forced, since he is already chasing; player 5 keeps the ball because only the holder's own
    // chase releases it.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_CHASE_BALL, 0, 1, 0, 0), 1);
    EXPECT_EQ(BALL_state.holder, 5);
    EXPECT_EQ(lost.size(), 1u);
}

TEST_F(Actions, DispatchRunsTheHandlerUnlessSuspendedOrScripted)
{
    EXPECT_EQ(PLAYER_runHandler(OUTFIELD), 0); // no action yet
    ASSERT_EQ(PLAYER_setAction(OUTFIELD, ACTION_TAKE_POSITION, 0, 1, 0, 0), 1);
    EXPECT_EQ(PLAYER_runHandler(OUTFIELD), 1);
    AI_state.flags |= MATCHFLAG_ACTIONS_SUSPENDED;
    EXPECT_EQ(PLAYER_runHandler(OUTFIELD), 0);
    AI_state.flags &= ~MATCHFLAG_ACTIONS_SUSPENDED;
    // Null hooks are accepted. The 1 means control was taken at once, and from then on the handler
    // is skipped although the action is unchanged.
    ASSERT_EQ(PLAYER_takeScriptControl(OUTFIELD, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(PLAYER_runHandler(OUTFIELD), 0); // a script has him now
    EXPECT_EQ(PLAYER_releaseScriptControl(OUTFIELD), 1);
    EXPECT_EQ(PLAYER_runHandler(OUTFIELD), 1);
    EXPECT_EQ(PLAYER_runHandler(-1), 0);
}

TEST_F(Actions, TheTeamStepCountsFramesAndTheHoldTimer)
{
    AIPlayer &p = AI_players[OUTFIELD];
    trapRunning();
    ASSERT_EQ(PLAYER_setAction(OUTFIELD, ACTION_OFFSIDE_TRAP, 0, 0, 30, 0), 1);
    p.holdTimer = 3;
    // Two ticks a step: the frames go 0, 2, 4, while the hold timer goes 3, 1 and then stops at 0
    // instead of reaching -1.
    AI_clock.ticksThisFrame = 2;
    PLAYER_stepTeamActions(0);
    EXPECT_EQ(p.frames, 2);
    EXPECT_EQ(p.holdTimer, 1);
    PLAYER_stepTeamActions(0);
    EXPECT_EQ(p.frames, 4);
    EXPECT_EQ(p.holdTimer, 0);
    EXPECT_EQ(AI_players[OUTFIELD + AI_TEAM_PLAYERS].frames, 0); // the other team
    // The wipe left this at 0, so the step itself must have reset it to nobody.
    EXPECT_EQ(AI_state.animBallPlayer, AI_NONE);
    PLAYER_stepTeamActions(2); // no such team: nothing
    EXPECT_EQ(p.frames, 4);
}

// A scripted run: the hook answers the code it is given in its context.
struct ScriptCall {
    int player;
    int action;
};
std::vector<ScriptCall> scriptCalls;
// Stands in as the follow-up hook: it answers 0, leaves the reply alone and records no call, so
// scriptCalls does not grow when it is asked.
int scriptNext(int, void *, int, PlayerScriptReply *)
{
    return 0;
}
// The context points at the test's own code variable, so changing that variable changes the next
// answer. It has to outlive the hook. Each call also names scriptNext as the function to ask next.
int script(int player, void *context, int action, PlayerScriptReply *reply)
{
    scriptCalls.push_back({player, action});
    reply->fn = scriptNext;
    reply->context = context;
    return *static_cast<int *>(context);
}

TEST_F(Actions, ScriptHooks)
{
    scriptCalls.clear();
    AIPlayer &p = AI_players[OUTFIELD];
    int code = 0;
    // The kick's table row has no open-play flag, which is why the script can only be queued: 2
    // means waiting, 1 taken now, 0 refused.
    ASSERT_EQ(PLAYER_setAction(OUTFIELD, ACTION_KICK, 0, 0, 0, 0), 1);
    // Not in open play: the script can only wait for him.
    EXPECT_EQ(PLAYER_takeScriptControl(OUTFIELD, script, script, &code, 0), 2);
    EXPECT_EQ(PLAYER_getScriptState(OUTFIELD), SCRIPTHOOK_LATER);
    EXPECT_EQ(PLAYER_takeScriptControl(OUTFIELD, script, script, &code, 0), 0); // already hooked
    // A waiting script is not asked about an action outside open play.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_TACKLE, 0, 0, 0, 0), 1);
    EXPECT_TRUE(scriptCalls.empty());

    // Code 1: keep waiting with the reply.
    code = 1;
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_PRESS, 0, 0, 0, 0), 1);
    ASSERT_EQ(scriptCalls.size(), 1u);
    EXPECT_EQ(scriptCalls[0].action, ACTION_PRESS);
    EXPECT_EQ(PLAYER_getScriptState(OUTFIELD), SCRIPTHOOK_LATER);

    // The reply's function is asked next; a code it does not know changes
    // nothing.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_MARK, 1, 0, 0, 0), 0); // ran: the placeholder's 0
    EXPECT_EQ(scriptCalls.size(), 1u);
    // The reply to code 1 had put scriptNext in place, so the recording hook must be set again
    // before the next code can be tried.
    PLAYER_setScriptLater(OUTFIELD, script, &code);

    // Code 3: the script takes him now; the handler does not run at once.
    code = 3;
    // The change is made, but the 0 shows that the run asked for was skipped, as the script now
    // owns him.
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_CHASE_BALL, 1, 0, 0, 0), 0);
    EXPECT_EQ(p.action, ACTION_CHASE_BALL);
    EXPECT_EQ(PLAYER_getScriptState(OUTFIELD), SCRIPTHOOK_NOW);
    EXPECT_EQ(PLAYER_runHandler(OUTFIELD), 0);

    // Code 2: handed back.
    ASSERT_TRUE(PLAYER_setScriptNow(OUTFIELD, script, &code));
    code = 2;
    EXPECT_EQ(PLAYER_setAction(OUTFIELD, ACTION_WATCH_BALL, 0, 0, 0, 0), 1);
    EXPECT_EQ(PLAYER_getScriptState(OUTFIELD), SCRIPTHOOK_NONE);
    EXPECT_EQ(p.flags & (PLAYERFLAG_SCRIPT_LATER | PLAYERFLAG_SCRIPT_NOW), 0u);
    // Code 2 has already removed the hook, so there is nothing left to release.
    EXPECT_EQ(PLAYER_releaseScriptControl(OUTFIELD), 0);

    // In open play the script takes him at once, unless it only defers.
    EXPECT_EQ(PLAYER_takeScriptControl(OUTFIELD, script, script, &code, 1), 2);
    EXPECT_EQ(PLAYER_releaseScriptControl(OUTFIELD), 1);
    EXPECT_EQ(PLAYER_takeScriptControl(OUTFIELD, script, script, &code, 0), 1);
    EXPECT_EQ(PLAYER_getScriptState(OUTFIELD), SCRIPTHOOK_NOW);
    EXPECT_EQ(PLAYER_releaseScriptControl(OUTFIELD), 1);
    // Immediate control needs open play.
    ASSERT_EQ(PLAYER_setAction(OUTFIELD, ACTION_KICK, 0, 0, 0, 0), 1);
    EXPECT_EQ(PLAYER_setScriptNow(OUTFIELD, script, &code), 0);
}

} // namespace
