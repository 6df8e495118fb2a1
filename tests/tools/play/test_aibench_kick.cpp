// The behaviour bench's kick scenarios: a computer ground pass traced from
// the run-up to the ball reaching the receiver, and two restart kicks that
// leave the pitch straight away, with the team each is given to.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using benchtrace::lines;

// The tick a trace line starts with.
int tickOf(const std::string &line) { return std::atoi(line.c_str()); }

TEST(AiBenchKick, AComputerGroundPassReachesItsReceiver)
{
    ToolRun r = runTool("aibench", "--scenario cpu-ground-pass --ticks 120");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> v = lines(r.out);
    int prepared = benchtrace::find(v, {"kick    player  7  prepared to (0, 300), receiver 6"});
    int runUp = benchtrace::find(v, {"step    player  7  ACTION_KICK 0 entry -> 2 run-up"});
    int contact = benchtrace::find(v, {"step    player  7  ACTION_KICK 2 run-up -> 4 contact"});
    // The kicker in word 0 and the class in word 2; the kick vector's owner,
    // an index, in word 6.
    int made = benchtrace::find(v, {"event    94 EVENT_KICK_MADE  7 0 1 0 0 0 0"});
    int played = benchtrace::find(v, {"event    65 EVENT_BALL_PLAYED  7 0 0 0 0 0 7"});
    int after = benchtrace::find(v, {"step    player  7  ACTION_KICK 4 contact -> 5 after kick"});
    int follow = benchtrace::find(v, {"step    player  7  ACTION_KICK 6 after wait -> 7 follow-through"});
    int reached = benchtrace::find(v, {"ball    reached player  6 (team 0 slot  6)"});
    ASSERT_GE(prepared, 0) << r.out;
    ASSERT_GE(runUp, 0) << r.out;
    ASSERT_GE(contact, 0) << r.out;
    ASSERT_GE(made, 0) << r.out;
    ASSERT_GE(played, 0) << r.out;
    ASSERT_GE(after, 0) << r.out;
    ASSERT_GE(follow, 0) << r.out;
    ASSERT_GE(reached, 0) << r.out;
    EXPECT_LT(prepared, runUp);
    EXPECT_LT(contact, made);
    EXPECT_LT(made, played);
    // The launch is the tick at which the contact sub-step ends, at least
    // the animation's contact frames after the kick started.
    EXPECT_EQ(tickOf(v[made]), tickOf(v[played]));
    EXPECT_EQ(tickOf(v[made]), tickOf(v[after]));
    EXPECT_GE(tickOf(v[made]) - tickOf(v[contact]), 14);
    EXPECT_LT(after, follow);
    EXPECT_GT(tickOf(v[reached]), tickOf(v[made]));
    // No restart events in open play.
    EXPECT_EQ(benchtrace::find(v, {"EVENT_RESTART_TAKEN"}), -1);
}

TEST(AiBenchKick, RestartKicksStraightOutAreGivenToTheRightTeam)
{
    struct Case {
        const char *scenario;
        const char *step;
        const char *event; // restart kind in word 2, the team awarded it in word 4
    } cases[] = {
        // A corner over the goal line: a goal kick to the defending team.
        {"corner-over-goal-line", "step    player  9  ACTION_KICK 0 entry -> 3 restart kick",
         "event    59 EVENT_OUT_GOAL_KICK  0 0 3 0 1 0 0"},
        // A throw that never enters the pitch: thrown again by the same team.
        {"throw-in-out", "step    player  4  ACTION_KICK 0 entry -> 3 restart kick",
         "event    62 EVENT_OUT_THROW_IN  0 0 1 0 0 0 0"},
    };
    for (const Case &c : cases) {
        ToolRun r = runTool("aibench", std::string("--scenario ") + c.scenario + " --ticks 120");
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> v = lines(r.out);
        int step = benchtrace::find(v, {c.step}), made = benchtrace::find(v, {"EVENT_KICK_MADE"}), out = benchtrace::find(v, {c.event});
        ASSERT_GE(step, 0) << r.out;
        ASSERT_GE(made, 0) << r.out;
        ASSERT_GE(out, 0) << r.out;
        EXPECT_LT(step, made);
        EXPECT_LT(made, out);
        // Posted once, and the restart is not also taken.
        EXPECT_EQ(r.out.find(c.event, r.out.find(c.event) + 1), std::string::npos);
        EXPECT_EQ(benchtrace::find(v, {"EVENT_RESTART_TAKEN"}), -1) << r.out;
    }
}

TEST(AiBenchKick, KickOrdersAreCheckedAsRequests)
{
    std::string path = std::string(KAVO_BUILD_DIR) + "/aibench-kick-" + std::to_string(getpid()) + ".txt";
    // A ground pass without its launch ticks is refused by the request.
    std::ofstream(path) << "play IN_PLAY\nball at 0 0 -270\nplayer 7 at 0 -300\nat 0 give 7\n"
                           "at 1 kick 7 pass 6 ground\n";
    ToolRun r = runTool("aibench", "--scenario " + path + " --ticks 5");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("kick    player  7  refused: missing fields 0x4"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ACTION_KICK"), std::string::npos) << r.out;
    struct Case {
        const char *text, *message;
    } cases[] = {
        {"at 1 kick 7 somewhere\n", "\"kick\" needs \"to X Z\" or \"pass M\""},
        {"at 1 kick 7 pass 30\n", "\"pass\" takes the receiver 0..21"},
        {"at 1 kick 7 to 0 0 ticks 0\n", "\"ticks\" is 1..600"},
        {"at 1 kick 7 to 0 0 family 14\n", "a kick family is 0..13"},
        {"at 1 kick 7 to 0 0 curl 3\n", "unexpected \"curl\""},
    };
    for (const Case &c : cases) {
        std::ofstream(path) << c.text;
        ToolRun bad = runTool("aibench", "--scenario " + path);
        EXPECT_EQ(bad.status, 2) << c.text;
        EXPECT_NE(bad.out.find(c.message), std::string::npos) << bad.out;
    }
    std::remove(path.c_str());
}

} // namespace
