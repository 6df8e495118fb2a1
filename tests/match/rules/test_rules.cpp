// The rules' out-of-play decision and goal credit, the referee state
// machine's waits, and the referee's place in play.
#include "match/rules/rules.h"

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/fouls.h"
#include "match/rules/referee.h"
#include "match/rules/refstate.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

#include <cstring>
#include <vector>

namespace {

// One recorded event: its id and seven payload words. Keeping a copy lets a test run the rules
// first and afterwards read the kind and the team by their OUTWORD_ index.
struct Posted {
    int id;
    int32_t words[7];
};
std::vector<Posted> posted;
void record(int id, const void *payload)
{
    Posted p{id, {}};
    // An event without a payload keeps the zeros from the initialiser. With one, sizeof p.words =
    // 7 x 4 = 28 bytes are read, so an event handed to this callback has to be subscribed with
    // size 28, as SetUp does.
    if (payload)
        std::memcpy(p.words, payload, sizeof p.words);
    posted.push_back(p);
}
// Gives the earliest event with this id, or null if none was posted. The pointer leads into the
// vector, so it must not be used after the next clear or push_back.
const Posted *find(int id)
{
    for (const Posted &p : posted)
        if (p.id == id)
            return &p;
    return nullptr;
}
int count(int id)
{
    int n = 0;
    for (const Posted &p : posted)
        n += p.id == id;
    return n;
}

// Puts both teams on the pitch, empties the fields that tell who touched the ball last and records
// the rules' events. The tests write ball and match state directly, call a rules function and
// compare the recorded events with the state it leaves behind.
class Rules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once. The teams have to stand before the loop below,
        // which places their actors.
        ASSERT_TRUE(twoteams::setUp(actors));
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        OPTIONS_init();
        STATS_reset();
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        for (int i = 0; i < AI_PLAYERS; i++) {
            AIPlayer &p = AI_players[i];
            p.position = p.positionKey = p.index == 0 ? 0 : p.index;
            p.markTarget = p.markedBy = p.setPieceSlot = AI_NONE;
            p.formationSlot = p.index;
            // Team 0 lines up along z = -1000 and team 1 along z = 1000, with x growing by 140
            // from -1500: index 5 stands at -1500 + 700 = -800. A test that needs a player at a
            // goal has to move him.
            put(i, -1500 + 140 * p.index, i < AI_TEAM_PLAYERS ? -1000 : 1000);
        }
        // Player 0 is a real player, team 0's goalkeeper, so "nobody" has to be written as
        // AI_NONE. A zero here would make him the last to touch the ball.
        BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.lastKicker = AI_NONE;
        BALL_state.teamLastKicker[0] = BALL_state.teamLastKicker[1] = AI_NONE;
        BALL_state.path.goalTick = -1;
        AI_state.throwInTaker = AI_state.setPieceKicker = AI_state.penaltyTaker = AI_NONE;
        AI_state.playState = AI_state.prevPlayState = PLAYSTATE_IN_PLAY;
        RULES_block.matchMode = RULESMODE_MATCH;
        RULES_block.refereeState = 0;
        // The reset comes before the subscriptions; the other way round it would drop the recorder
        // as well, and the checks would find no events.
        EVENT_reset();
        posted.clear();
        for (int id : {EVENT_OUT_GOAL_KICK, EVENT_OUT_GOAL_KICK_EDGE, EVENT_OUT_CORNER, EVENT_OUT_THROW_IN, EVENT_GOAL,
                       EVENT_THROW_IN_INTO_GOAL, EVENT_SHOT_WIDE, EVENT_REFEREE_WHISTLE, EVENT_REFEREE_SEQ_END,
                       EVENT_RESTART_READY, EVENT_RESTART_SET})
            EVENT_subscribe(id, 28, record);
    }
    void TearDown() override
    {
        // A test may end while a referee state is still waiting. SetUp writes refereeState but not
        // the handler, so it is cleared here to keep the wait out of the next test.
        RULES_block.stateHandler = nullptr;
        EVENT_reset();
        CONFIG_shutdown();
        twoteams::tearDown(actors);
    }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
    }
    // Steps as the rules' step runs the current state.
    void steps(int n, int ticks)
    {
        // A state that has finished leaves the handler null, so n is an upper bound and a generous
        // one does no harm.
        for (int i = 0; i < n && RULES_block.stateHandler; i++) {
            // The timer moves before the call, so the handler already sees the ticks of the
            // current step.
            RULES_block.stateTimer += ticks;
            RULES_block.stateHandler(ticks);
        }
    }
    int actors[AI_PLAYERS];
    // The configuration works in this block from CONFIG_init to CONFIG_shutdown, so it has to live
    // as long as the fixture.
    alignas(8) unsigned char configBlock[32768];
};

// Players 0 to 10 are team 0 and 11 to 21 team 1, so the last player to touch the ball also gives
// the side. In the last row player 14 of team 1 sends it over his own goal line, and the corner
// goes to team 0.
TEST_F(Rules, OutOfPlayDecisions)
{
    const PitchGeometry &g = PITCH_geometry;
    const int32_t top = g.halfLength + 1; // team 1's goal line (team 0 attacks +z)
    struct Case {
        const char *what;
        int32_t exitX, exitZ;
        uint32_t flags;
        int prevState;
        int last;       // the previous holder, also the last to touch
        int32_t lastX, lastZ;
        int takerKind;  // 1 throw-in taker, 5 set-piece kicker
        int event, kind, team;
        bool shotWide;
    } cases[] = {
        {"over a touchline", g.halfWidth + 10, 0, 0, PLAYSTATE_IN_PLAY, 5, 0, 0, 0, EVENT_OUT_THROW_IN, 1, 1, false},
        {"thrown into the opponents' goal: their goal kick", 0, top, BALLFLAG_GOAL, PLAYSTATE_THROW_IN, 5,
         g.halfWidth, 2000, 1, EVENT_OUT_GOAL_KICK, 3, 1, true},
        {"thrown into his own goal: the opponents' corner", 0, -top, BALLFLAG_GOAL, PLAYSTATE_THROW_IN, 5,
         g.halfWidth, -2000, 1, EVENT_OUT_CORNER, 2, 1, false},
        {"free kick into his own goal: a corner", 0, -top, BALLFLAG_GOAL, PLAYSTATE_FREE_KICK, 3, 0, -1500, 5,
         EVENT_OUT_CORNER, 2, 1, false},
        {"an attacker near the area line: kind 17", 1000, top, 0, PLAYSTATE_IN_PLAY, 9, 500,
         g.halfLength - g.boxDepth, 0, EVENT_OUT_GOAL_KICK_EDGE, 17, 1, false},
        {"a shot wide from afar", 300, top, 0, PLAYSTATE_IN_PLAY, 9, 0, 0, 0, EVENT_OUT_GOAL_KICK, 3, 1, true},
        {"a defender's touch: corner", 1500, top, 0, PLAYSTATE_IN_PLAY, 14, 0, 2000, 0, EVENT_OUT_CORNER, 2, 0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        BALL_state.outPoint = WorldPos{c.exitX, 0, c.exitZ};
        BALL_state.flags = BALLFLAG_OUT | c.flags;
        BALL_state.holder = AI_NONE;
        BALL_state.prevHolder = BALL_state.lastKicker = c.last;
        // Where the last player stands matters: the two goal-kick rows of player 9 differ just in
        // the exit point and in his place. At the area line he gives kind 17 and no shot wide;
        // from the centre spot he gives kind 3 and a shot wide.
        put(c.last, c.lastX, c.lastZ);
        AI_state.prevPlayState = c.prevState;
        // Both taker fields are written in each row, so the taker of an earlier row cannot count
        // as this row's.
        AI_state.throwInTaker = c.takerKind == 1 ? c.last : AI_NONE;
        AI_state.setPieceKicker = c.takerKind == 5 ? c.last : AI_NONE;
        // The statistics are reset once in SetUp and add up over the rows, so a row is judged by
        // the difference it makes.
        const int wideBefore = STATS_match.teams[0].shotsOffTarget;
        RULES_checkOutOfPlay();
        const Posted *e = find(c.event);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->words[OUTWORD_KIND], c.kind);
        EXPECT_EQ(e->words[OUTWORD_TEAM], c.team);
        // This holds for the three rows with BALLFLAG_GOAL too: a ball thrown straight in, or a
        // free kick into the taker's own goal, ends as a goal kick or a corner.
        EXPECT_EQ(find(EVENT_GOAL), nullptr);
        EXPECT_EQ(find(EVENT_SHOT_WIDE) != nullptr, c.shotWide);
        EXPECT_EQ(STATS_match.teams[0].shotsOffTarget - wideBefore, c.shotWide ? 1 : 0);
        EXPECT_EQ(RULES_block.lastOutKind, c.kind);
        EXPECT_EQ(RULES_block.lastOutTeam, c.team);
    }
    // Thrown into a goal, it is reported as such too.
    posted.clear();
    BALL_state.outPoint = WorldPos{0, 0, top};
    BALL_state.flags = BALLFLAG_OUT | BALLFLAG_GOAL;
    AI_state.prevPlayState = PLAYSTATE_THROW_IN;
    AI_state.throwInTaker = BALL_state.prevHolder = BALL_state.lastKicker = 5;
    RULES_checkOutOfPlay();
    EXPECT_EQ(count(EVENT_THROW_IN_INTO_GOAL), 1);
    // Never touched this period: no decision.
    posted.clear();
    // The out point and the goal flag still stand from the throw above, so the missing touch alone
    // explains why nothing is posted.
    AI_state.throwInTaker = BALL_state.prevHolder = BALL_state.lastKicker = AI_NONE;
    RULES_checkOutOfPlay();
    EXPECT_TRUE(posted.empty());
}

// Scorer and own-goal player are separate results. When keeper 11 parries the ball in (kickTouch
// 1), the credit passes to team 0's last kicker, 9. If prevHolder2 is defender 15, player 9 stays
// the scorer and 15 is noted as the own-goal player. A plain touch by defender 14 puts him in both
// fields.
TEST_F(Rules, GoalCreditWithKeepersAndOwnGoals)
{
    const int32_t top = PITCH_geometry.halfLength + 1; // team 0 scores here
    struct Case {
        const char *what;
        int lastKicker, holder, kickTouch, teamLast0, prevHolder2;
        int scorer, ownGoal;
    } cases[] = {
        {"the shooter", 9, AI_NONE, 0, 9, AI_NONE, 9, AI_NONE},
        {"a defender's touch in: his own goal", 14, AI_NONE, 0, 9, AI_NONE, 14, 14},
        {"the keeper parries it in: the last attacker", 11, AI_NONE, 1, 9, AI_NONE, 9, AI_NONE},
        {"parried in after a defender's pass back", 11, AI_NONE, 1, 9, 15, 9, 15},
        {"nobody of either side near: the nearest defender", AI_NONE, AI_NONE, 0, AI_NONE, AI_NONE, 20, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        BALL_state.outPoint = WorldPos{0, 0, top};
        BALL_state.flags = BALLFLAG_OUT | BALLFLAG_GOAL;
        BALL_state.lastKicker = c.lastKicker;
        BALL_state.holder = c.holder;
        BALL_state.prevHolder = c.lastKicker;
        BALL_state.kickTouch = c.kickTouch;
        BALL_state.teamLastKicker[0] = c.teamLast0;
        BALL_state.prevHolder2 = c.prevHolder2;
        if (c.lastKicker == AI_NONE) {
            // Someone must have touched it to decide at all: the previous
            // holder, of the scoring team, far away from the goal.
            BALL_state.prevHolder = 9;
            put(9, 0, -2000);
            // Player 20 is moved to 50 units before his own goal line, while his team mates stay
            // on z = 1000. That makes him the nearest defender to a ball crossing at x = 0.
            put(20, 100, PITCH_geometry.halfLength - 50);
        }
        AI_state.prevPlayState = PLAYSTATE_IN_PLAY;
        RULES_checkOutOfPlay();
        const Posted *goal = find(EVENT_GOAL);
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->words[OUTWORD_SCORING_TEAM], 0);
        EXPECT_EQ(goal->words[OUTWORD_KIND], OUTKIND_GOAL);
        EXPECT_EQ(AI_state.goalScorer, c.scorer);
        EXPECT_EQ(AI_state.ownGoalPlayer, c.ownGoal);
        EXPECT_EQ(RULES_block.scoringTeam, 0);
    }
}

// The whistle needs the timer to be exactly 90. Steps of 1 and 2 land on it, after 90 and 45
// steps; steps of 7 go from 84 to 91 and miss it. The sequence still ends once in all three rows,
// so its end does not depend on the whistle.
TEST_F(Rules, TheWhistleComesAt90UnlessAStepJumpsOverIt)
{
    struct Case {
        int ticks;
        int whistles;
    } cases[] = {{1, 1}, {2, 1}, {7, 0}};
    for (const Case &c : cases) {
        posted.clear();
        RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
        steps(1000, c.ticks);
        EXPECT_EQ(count(EVENT_REFEREE_WHISTLE), c.whistles) << c.ticks;
        EXPECT_EQ(count(EVENT_REFEREE_SEQ_END), 1);
        EXPECT_EQ(RULES_block.stateHandler, nullptr);
        EXPECT_TRUE(AI_teams[0].flags & TEAMBIT_PERIOD_OVER);
    }
}

TEST_F(Rules, AFreeKickWithoutACardIsNotAnnouncedReady)
{
    struct Case {
        int kind;
        bool card;
        bool ready;
    } cases[] = {{PLAYSTATE_FREE_KICK, false, false}, {PLAYSTATE_FREE_KICK, true, true},
                 {PLAYSTATE_PENALTY_KICK, false, true}, {PLAYSTATE_THROW_IN, false, false}};
    // Both places are filled in beforehand because the rows need different ones: the foul's
    // position for free kick and penalty, the out point for the throw-in.
    RULES_foul.position = WorldPos{300, 0, 1500};
    BALL_state.outPoint = WorldPos{PITCH_geometry.halfWidth + 5, 0, 500};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        posted.clear();
        AI_state.pendingRestart = c.kind;
        AI_state.restartTeam = 0;
        RULES_foul.card = c.card ? 1 : 0;
        // The flags start empty, so the check on MATCHFLAG_RESTART_SETUP at the end of the row is
        // about this row's own restart.
        AI_state.flags = 0;
        RULES_setRefereeState(REFSTATE_SETUP_RESTART);
        // The restart is set on entering the state, before a single step has run; the ready event
        // can come only later, when the wait is over.
        EXPECT_EQ(count(EVENT_RESTART_SET), 1);
        EXPECT_EQ(AI_state.playState, c.kind);
        // Nobody runs to his place here: the wait gives up after 1200 ticks.
        steps(1199, 1);
        EXPECT_NE(RULES_block.stateHandler, nullptr);
        // The wait is still on after 1199 ticks. Steps beyond its end do nothing, so 200 more
        // cover the limit with room to spare.
        steps(200, 1);
        EXPECT_EQ(RULES_block.stateHandler, nullptr);
        EXPECT_EQ(count(EVENT_RESTART_READY), c.ready ? 1 : 0);
        EXPECT_FALSE(AI_state.flags & MATCHFLAG_RESTART_SETUP);
    }
}

// A plain TEST without the fixture, so it has to create the referee, the options and the pitch
// itself and give the referee back at the end.
TEST(Referee, InPlayHeStandsOffTheBallOnTheDiagonal)
{
    ASSERT_EQ(REFEREE_init(), 1);
    OPTIONS_init();
    // A match's mode class (a practice test before may have left its own).
    OPTIONS_derive(OPTIONS_getCurrent());
    PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    struct Case {
        int32_t bx, bz, x, z;
    } cases[] = {{0, 0, 288, 288}, {0, 2000, -750, 1500}, {400, -2000, 750, -1500}};
    // With the ball on the centre spot he stands 288 away on both axes. At z = 2000 he goes to
    // (-750, 1500), and at z = -2000 to the mirrored point (750, -1500), although that ball lies
    // at x = 400.
    for (const Case &c : cases) {
        BALL_state.pos = WorldPos{c.bx, 0, c.bz};
        REFEREE_walkToRestart(PLAYSTATE_IN_PLAY);
        const WorldPos *t = ACTOR_getOwnTarget(REFEREE_getActor());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->x, c.x) << c.bz;
        EXPECT_EQ(t->z, c.z) << c.bz;
    }
    REFEREE_purge();
    EXPECT_EQ(REFEREE_getActor(), -1);
}

} // namespace

namespace {

int flowAnswers = 0;
// A director that answers every continue of the flow by asking again.
void askAgain(int, const void *)
{
    flowAnswers++;
    // The event is handled while the outer request is still running, so this call nests inside it.
    // Without a limit in the flow the two would call each other until the stack ran out.
    REFEREE_continueFlow(5);
}

TEST_F(Rules, ADirectorThatKeepsAskingTheFlowToGoOnIsCutShort)
{
    flowAnswers = 0;
    RULES_block.pendingStoppage = 0;
    EVENT_subscribe(EVENT_FLOW_CONTINUE, 0, askAgain);
    REFEREE_continueFlow(5);
    // The outer request and three nested ones reach the listener, which makes four answers. The
    // fifth request is dropped, but its 5 ticks are still added: 5 x 5 = 25.
    EXPECT_EQ(flowAnswers, 4);
    EXPECT_EQ(RULES_block.pendingStoppage, 25) << "the dropped request keeps its stoppage";
    // Once out of it, the next request goes through again.
    flowAnswers = 0;
    // Getting four answers again shows that the nesting count went back to its start when the
    // calls returned.
    REFEREE_continueFlow(0);
    EXPECT_EQ(flowAnswers, 4);
}

int periodWhistles = 0;
// A whistle listener that starts things over: the period's end is
// announced again from inside its own processing.
void endAgain(int, const void *)
{
    // The cap keeps a failing run finite: it would end with a count above 50 rather than with an
    // endless recursion.
    if (++periodWhistles > 50)
        return;
    // With the play-ended flag taken away again, that flag cannot be what holds back the second
    // round; the processing itself has to refuse it.
    AI_clock.clockFlags &= ~CLOCKFLAG_PLAY_ENDED;
    EVENT_post(EVENT_PERIOD_END);
}

TEST_F(Rules, ThePeriodEndIsNotProcessedAgainFromInsideItself)
{
    periodWhistles = 0;
    OPTIONS_setStopClock(OPTIONS_getCurrent(), 1);
    // RULES_onFlowEvent answers the period end by posting the whistle, and endAgain answers the
    // whistle with another period end. The second one therefore arrives while the first is still
    // being processed.
    EVENT_subscribe(EVENT_PERIOD_END, 0, RULES_onFlowEvent);
    EVENT_subscribe(EVENT_PERIOD_WHISTLE, 0, endAgain);
    RULES_block.quickPeriodEnd = 1;
    AI_clock.clockFlags = 0;
    EVENT_post(EVENT_PERIOD_END);
    EXPECT_EQ(periodWhistles, 1);
    // The outer round was not disturbed by the refused one and still reached its referee state.
    EXPECT_EQ(RULES_block.refereeState, REFSTATE_PERIOD_END);
}

} // namespace
