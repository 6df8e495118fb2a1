// The behaviour bench's commentary trace: a period started as the match flow
// starts it asks for the pause line, spoken with the game's speech; event
// lines ask for their remarks under the repeat rules and the offside's
// blocker.
#include "../toolrun.h"
#include "../../tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool has(const std::string &out, const std::string &line)
{
    return out.find(line) != std::string::npos;
}

TEST(AiBenchLines, PeriodsAndEventsAskForLines)
{
    ToolRun r = runTool("aibench", "--scenario periods --trace lines --ticks 700");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "     0  line    speech loaded")) << r.out;
    EXPECT_TRUE(has(r.out, "     0  period  0 starts")) << r.out;
    EXPECT_TRUE(has(r.out, "     0  line    request 1910 level 1  take 0 mode 1  spoken\n")) << r.out;
    EXPECT_TRUE(has(r.out, "    40  line    request   35 level 1  take 0 mode 1  spoken\n")) << r.out;
    EXPECT_TRUE(has(r.out, "   200  line    request 1570 level 1")) << r.out;
    EXPECT_TRUE(has(r.out, "   260  line    request   35 level 1  take -1 mode -1  refused: repeat\n")) << r.out;
    // The offside: its own lines, the offender's block lifted by them.
    EXPECT_TRUE(has(r.out, "   400  line    request  780 level 1")) << r.out;
    // (asked for while the speech player still speaks the pause and the
    // offside line: the request is what shows the block lifted)
    EXPECT_TRUE(has(r.out, "   420  line    request  787 level 1")) << r.out;
    EXPECT_TRUE(has(r.out, "   600  period  1 starts")) << r.out;
    // A second into the second half its announcement, with the crowd's roar.
    EXPECT_TRUE(has(r.out, "   660  line    request 1109 level 1")) << r.out;
    ToolRun sounds = runTool("aibench", "--scenario periods --trace sounds --ticks 700");
    ASSERT_EQ(sounds.status, 0) << sounds.out;
    EXPECT_TRUE(has(sounds.out, "   660  sound   reaction  9 volume ")) << sounds.out;
    EXPECT_TRUE(has(sounds.out, "   400  sound   event     34 volume ")) << sounds.out;
    // The restarts' whistles, then the final result's: 35, 35 again 30
    // ticks later and 34 after 90.
    ToolRun restarts = runTool("aibench", "--scenario restart-sounds --trace sounds --ticks 420");
    ASSERT_EQ(restarts.status, 0) << restarts.out;
    for (const char *line : {"   100  sound   event     34 volume ", "   200  sound   event     34 volume ",
                             "   300  sound   reaction  9 volume ", "   300  sound   event     35 volume ",
                             "   330  sound   event     35 volume ", "   390  sound   event     34 volume "})
        EXPECT_TRUE(has(restarts.out, line)) << line << "\n" << restarts.out;
    // Only the first period opens with the pause line.
    EXPECT_FALSE(has(r.out, "   600  line    request 1910")) << r.out;
    // Without the trace nothing of the commentary is printed.
    ToolRun quiet = runTool("aibench", "--scenario periods --trace events --ticks 50");
    ASSERT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_FALSE(has(quiet.out, " line ")) << quiet.out;
    EXPECT_TRUE(has(quiet.out, "EVENT_PERIOD_INFO")) << quiet.out;
    // Bad timed lines are refused.
    TempDir dir;
    for (const char *bad : {"at 1 post NO_SUCH_EVENT\n", "at 1 post EVENT_OFFSIDE x\n", "at 1 period 9\n"}) {
        dir.write("bad.txt", bad);
        ToolRun b = runTool("aibench", "--scenario " + dir.path + "/bad.txt --ticks 5");
        EXPECT_EQ(b.status, 2) << bad << b.out;
    }
}

// Fouls, saves, misses and throw-ins heard from the events of play: the
// booking's line at its end, the card remark when the card is shown and
// the follow-up after it; the save line with its context; a shot over the
// bar and a throw-in near the throwing side's goal.
TEST(AiBenchLines, FoulsSavesMissesAndThrowIns)
{
    struct Case {
        const char *scenario;
        std::vector<std::string> lines; // in this order
    } const cases[] = {
        {"booking",
         {"   133  line    queue    748 level 1  queued", "   134  line    queue    762 level 1  queued",
          "   134  line    queue     28 level 1  queued"}},
        {"penalty-foul", {"  line    queue    785 level 1  queued", "    72  line    queue    753 level 1  queued"}},
        {"keeper-save", {"   120  line    queue   1614 level 1  queued", "   120  line    queue    542 level 2  queued"}},
        {"shot-over", {"  line    queue   1344 level 1  queued", "  line    queue    405 level 2  queued"}},
        {"throw-in", {"  line    queue   1417 level 1  queued"}},
    };
    for (const Case &c : cases) {
        ToolRun r = runTool("aibench", std::string("--scenario ") + c.scenario + " --trace lines --ticks 460");
        ASSERT_EQ(r.status, 0) << r.out;
        size_t at = 0;
        for (const std::string &line : c.lines) {
            const size_t found = r.out.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.scenario << ": " << line << "\n" << r.out;
            if (found != std::string::npos)
                at = found;
        }
    }
}

// A goal: the exclamation at once, the replay line and what waited behind
// the pause line at the replay, and the recap once team 1 has kicked off
// (240 to 360 ticks after the goal). The whistles: the half-time score and
// the final score; a shoot-out's deciding goal hands over to its end.
TEST(AiBenchLines, GoalRecapWhistlesAndShootout)
{
    ToolRun goal = runTool("aibench", "--scenario goal --trace lines,events --ticks 700");
    ASSERT_EQ(goal.status, 0) << goal.out;
    for (const char *line : {"    46  event   132 EVENT_GOAL_SCORER  11 9", "    46  line    queue   1910 level 1  queued",
                             "    46  line    request 1130 level 1", "   160  line    request 1559 level 1",
                             "   160  line    flush   1910 level 1"})
        EXPECT_TRUE(has(goal.out, line)) << line << "\n" << goal.out;
    // The score (1646) or the line the goal analysis prepared (1172).
    size_t recap = goal.out.find("line    request 1646 level 1");
    if (recap == std::string::npos)
        recap = goal.out.find("line    request 1172 level 1");
    const size_t resumed = goal.out.find("EVENT_PLAY_RESUMED");
    ASSERT_NE(recap, std::string::npos) << goal.out;
    ASSERT_NE(resumed, std::string::npos) << goal.out;
    EXPECT_GT(recap, resumed);
    const int tick = std::stoi(goal.out.substr(goal.out.rfind('\n', recap) + 1, 6));
    EXPECT_GE(tick, 46 + 240);
    EXPECT_LE(tick, 46 + 360);

    ToolRun whistles = runTool("aibench", "--scenario whistles --trace lines --ticks 600");
    ASSERT_EQ(whistles.status, 0) << whistles.out;
    for (const char *line : {"   120  line    request 1215 level 1", "   520  line    queue    927 level 1  queued"})
        EXPECT_TRUE(has(whistles.out, line)) << line << "\n" << whistles.out;

    ToolRun shootout = runTool("aibench", "--scenario shootout-end --trace lines --ticks 20");
    ASSERT_EQ(shootout.status, 0) << shootout.out;
    EXPECT_TRUE(has(shootout.out, "    10  line    request  969 level 1")) << shootout.out;

    TempDir dir;
    for (const char *bad : {"at 1 score 1\n", "at 1 score 1 100\n", "at 1 shootout 4 3 won\n"}) {
        dir.write("bad.txt", bad);
        ToolRun b = runTool("aibench", "--scenario " + dir.path + "/bad.txt --ticks 5");
        EXPECT_EQ(b.status, 2) << bad << b.out;
    }
}

} // namespace
