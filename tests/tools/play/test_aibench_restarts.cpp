// The behaviour bench's restart scenarios: each computer taker's steps,
// the restart's events in order and the kick.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using benchtrace::lines;

struct Case {
    const char *scenario;
    int ticks;
    bool takerReady; // the taker-ready event is posted (not at kick-offs and penalties)
    std::vector<std::string> inOrder;
};

TEST(AiBenchRestarts, ComputerTakersTakeTheirRestarts)
{
    const Case cases[] = {
        {"kickoff-cpu", 200, false,
         {"step    player  9  ACTION_KICKOFF_TAKER 0 -> 1", "step    player  9  ACTION_KICKOFF_TAKER 1 -> 2",
          "event    98 EVENT_KICKOFF_TAKER", "step    player  9  ACTION_KICKOFF_TAKER 2 -> 5",
          "ACTION_KICKOFF_TAKER -> ACTION_KICK", "event    94 EVENT_KICK_MADE  9"}},
        {"throw-in-cpu", 200, true,
         {"step    player  3  ACTION_THROWIN_TAKER 0 -> 1", "step    player  3  ACTION_THROWIN_TAKER 2 -> 5",
          "event    25 EVENT_TAKER_READY", "event   101 EVENT_THROW_IN_TAKER  3",
          "step    player  3  ACTION_THROWIN_TAKER 5 -> 6", "ACTION_THROWIN_TAKER -> ACTION_KICK",
          "event    94 EVENT_KICK_MADE  3 0 9"}},
        // Straight across by the corner flag: the thrower stands farther
        // from the ball than a foot reaches, but it is in his hands.
        {"throw-in-corner", 150, true,
         {"ACTION_THROWIN_TAKER -> ACTION_KICK", "event    94 EVENT_KICK_MADE  8 0 9",
          "ACTION_KICK 4 contact -> 5 after kick", "event    57 EVENT_RESTART_TAKEN", "end     play IN_PLAY"}},
        {"corner-cpu", 260, true,
         {"step    player  8  ACTION_CORNER_TAKER 0 -> 1", "step    player  8  ACTION_CORNER_TAKER 3 -> 6",
          "event    25 EVENT_TAKER_READY", "event   104 EVENT_CORNER_TAKEN  8", "ACTION_CORNER_TAKER -> ACTION_KICK",
          "event    94 EVENT_KICK_MADE  8"}},
        {"free-kick-cpu", 470, true,
         {"step    player 10  ACTION_FREEKICK_TAKER 0 -> 1", "  61  event   102", "step    player 10  ACTION_FREEKICK_TAKER 1 -> 2",
          "step    player 10  ACTION_FREEKICK_TAKER 3 -> 6", "event    25 EVENT_TAKER_READY", "event   103 ",
          "ACTION_FREEKICK_TAKER -> ACTION_KICK", "event    94 EVENT_KICK_MADE  10", "play    FREE_KICK -> IN_PLAY",
          "step    player 14  ACTION_WALL 2 -> 3", "player 14 (team 1 slot  3)  ACTION_WALL -> ACTION_TAKE_POSITION"}},
        {"goal-kick-cpu", 400, true,
         {"step    player 11  ACTION_GOALKICK_TAKER 0 -> 1", "step    player 11  ACTION_GOALKICK_TAKER 3 -> 4",
          "event   106 ", "event    25 EVENT_TAKER_READY", "ACTION_GOALKICK_TAKER -> ACTION_KICK",
          "event    94 EVENT_KICK_MADE  11"}},
        {"penalty-cpu", 260, false,
         {"step    player  9  ACTION_PENALTY_TAKER 0 -> 1", "event    29 EVENT_PENALTY_RUNUP",
          "event    99 EVENT_PENALTY_TAKER  9", "ACTION_PENALTY_TAKER -> ACTION_KICK",
          "event    94 EVENT_KICK_MADE  9 0 3"}},
    };
    for (const Case &c : cases) {
        ToolRun r = runTool("aibench", std::string("--scenario ") + c.scenario + " --ticks " + std::to_string(c.ticks));
        ASSERT_EQ(r.status, 0) << c.scenario << "\n" << r.out;
        const std::vector<std::string> v = lines(r.out);
        int at = 0;
        for (const std::string &text : c.inOrder) {
            const int found = benchtrace::find(v, {text.c_str()}, at);
            ASSERT_GE(found, 0) << c.scenario << ": \"" << text << "\" after line " << at << "\n" << r.out;
            at = found;
        }
        EXPECT_EQ(benchtrace::find(v, {"EVENT_TAKER_READY"}) >= 0, c.takerReady) << c.scenario;
    }
}

TEST(AiBenchRestarts, AKeeperWhoCatchesOnHisLineKeepsTheBallInFrontOfIt)
{
    // The throw runs along team 1's goal line; the keeper meets it standing
    // where it comes, and holds it facing it, not his own net.
    ToolRun r = runTool("aibench", "--scenario throw-in-corner --ticks 320");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    EXPECT_GE(benchtrace::find(v, {"event    95 EVENT_KEEPER_SAVE  11"}), 0) << r.out;
    EXPECT_LT(benchtrace::find(v, {"EVENT_GOAL "}), 0) << r.out;
    EXPECT_LT(benchtrace::find(v, {"crossed the goal line"}), 0) << r.out;
}

TEST(AiBenchRestarts, WallMembersFidgetWhileTheyWait)
{
    ToolRun r = runTool("aibench", "--scenario free-kick-cpu --ticks 400");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    int fidgets = 0;
    for (const std::string &l : v)
        fidgets += l.find("wall    player") != std::string::npos && l.find("fidgets: animation") != std::string::npos;
    EXPECT_GE(fidgets, 3) << r.out;
}

TEST(AiBenchRestarts, AHumansKickOffIsHisUntilTheComputerTakesItAtTheDeadline)
{
    // The human's control moves to the taker, who is named the restart
    // focus; nobody kicks, and the computer kicks off for him once 1801
    // ticks have gone by, not before.
    ToolRun r = runTool("aibench", "--scenario restart-focus-kickoff --ticks 1900 --trace control,events");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    const int handed = benchtrace::find(v, {"control slot  0 player 10"});
    ASSERT_GE(handed, 0) << r.out;
    const int focus = benchtrace::find(v, {"focus   restart focus 10  controller 0"}, handed);
    ASSERT_GE(focus, 0) << r.out;
    const int kick = benchtrace::find(v, {"event    98 EVENT_KICKOFF_TAKER"}, focus);
    ASSERT_GE(kick, 0) << r.out;
    EXPECT_GE(std::stoi(v[(size_t)kick]), 1801) << v[(size_t)kick];
    EXPECT_GE(benchtrace::find(v, {"focus   restart focus -1"}, kick), 0) << r.out;
}

} // namespace
