// The behaviour bench with the rules running the match flow: a ball over
// the goal line, a throw-in thrown into the goal and a goal, each traced from
// the rules' decision through the referee's states to the restart set up and
// taken.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using benchtrace::lines;

int tickOf(const std::string &line) { return std::atoi(line.c_str()); }

TEST(AiBenchReferee, EachStoppageRunsFromTheDecisionToTheRestartTaken)
{
    struct Case {
        const char *scenario;
        std::vector<const char *> inOrder;
    } cases[] = {
        {"goal-kick-out",
         {"EVENT_OUT_GOAL_KICK  0 0 3 0 1 0 0", "EVENT_GOAL_KICK_AWARDED", "referee set state 17 REFSTATE_WHISTLE_PAUSE",
          "EVENT_REFEREE_WHISTLE", "EVENT_REFEREE_SEQ_END", "EVENT_FLOW_CONTINUE",
          "referee set state  2 REFSTATE_SETUP_RESTART", "EVENT_RESTART_SET", "play GOAL_KICK",
          "referee state  2 finished", "EVENT_RESTART_TAKEN"}},
        {"throw-in-into-goal",
         {"EVENT_RESTART_TAKEN", "EVENT_THROW_IN_INTO_GOAL  0 0 1 0 1 0 0", "EVENT_OUT_GOAL_KICK  0 0 3 0 1 0 0",
          "referee set state 17 REFSTATE_WHISTLE_PAUSE", "EVENT_REFEREE_SEQ_END", "EVENT_FLOW_CONTINUE",
          "EVENT_RESTART_SET", "EVENT_RESTART_TAKEN"}},
        {"goal-and-kick-off",
         {"EVENT_GOAL  0 0 6 0 0 0 0", "EVENT_GOAL_SCORED", "EVENT_GOAL_SCORER  11 9",
          "referee set state  6 REFSTATE_GOAL", "EVENT_GOAL_CELEBRATION", "EVENT_REFEREE_SEQ_CUE",
          "EVENT_REFEREE_SEQ_END", "EVENT_FLOW_CONTINUE", "referee set state  2 REFSTATE_SETUP_RESTART",
          "EVENT_RESTART_SET", "play KICK_OFF", "EVENT_RESTART_READY", "EVENT_RESTART_TAKEN"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        ToolRun r = runTool("aibench", std::string("--scenario ") + c.scenario + " --ticks 800 --trace events,referee");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> v = lines(r.out);
        int at = 0;
        for (const char *text : c.inOrder) {
            at = benchtrace::find(v, {text}, at);
            ASSERT_GE(at, 0) << "no \"" << text << "\" in order\n" << r.out;
        }
    }
}

// The whistle pause: its whistle 90 ticks in (the award's own tick is its
// first), the end of the sequence once it is over 120, and the restart
// set up at once when the director answers.
TEST(AiBenchReferee, TheWhistlePauseKeepsItsTicks)
{
    ToolRun r = runTool("aibench", "--scenario goal-kick-out --ticks 300 --trace events,referee");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    const int pause = benchtrace::find(v, {"referee set state 17"});
    const int whistle = benchtrace::find(v, {"EVENT_REFEREE_WHISTLE"});
    const int end = benchtrace::find(v, {"EVENT_REFEREE_SEQ_END"});
    const int set = benchtrace::find(v, {"EVENT_RESTART_SET"});
    ASSERT_GE(pause, 0) << r.out;
    ASSERT_GE(whistle, 0) << r.out;
    ASSERT_GE(end, 0) << r.out;
    ASSERT_GE(set, 0) << r.out;
    EXPECT_EQ(tickOf(v[whistle]) - tickOf(v[pause]), 89);
    EXPECT_EQ(tickOf(v[end]) - tickOf(v[pause]), 120);
    // The director's stoppage sequence (no fade at a goal kick) lets the
    // flow go on three steps after the sequence's end.
    EXPECT_EQ(tickOf(v[set]) - tickOf(v[end]), 3);
}

// aistep's match through the rules: a level tie that needs a winner, with
// the level tie flag, goes through extra time to a shoot-out that decides it.
TEST(AiStepMatch, ALevelTieEndsWithAShootOutWinner)
{
    ToolRun r = runTool("aistep", "--match --winner --tie-flag --goals 0 --quick --every 0");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    const int extra = benchtrace::find(v, {"starts: extra time"});
    const int shootout = benchtrace::find(v, {"starts: shoot-out"}, extra);
    const int decided = benchtrace::find(v, {"decision 2: a winner"}, shootout);
    const int over = benchtrace::find(v, {"match over: "}, decided);
    ASSERT_GE(extra, 0) << r.out;
    ASSERT_GE(shootout, 0) << r.out;
    ASSERT_GE(decided, 0) << r.out;
    ASSERT_GE(over, 0) << r.out;
    EXPECT_NE(v[over].find(" wins"), std::string::npos) << v[over];
}

} // namespace
