// chore_script: the presentation director run over scripted events, match
// states and replay recordings, against the traces in tests/fixtures/chore.
#include <gtest/gtest.h>

#include "../toolrun.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kFixtures = std::string(KAVO_SOURCE_DIR) + "/tests/fixtures/chore/";

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ChoreScript, AnswersHelpAndRefusesBadScripts)
{
    ToolRun help = runTool("chore_script", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: chore_script"), std::string::npos);
    EXPECT_EQ(runTool("chore_script", "").status, 2);
    EXPECT_EQ(runTool("chore_script", "--seed x " + kFixtures + "corner.txt").status, 2);
    EXPECT_EQ(runTool("chore_script", kFixtures + "missing.txt").status, 1);
    const std::string bad = testing::TempDir() + "/bad-chore-script.txt";
    for (const char *line : {"event NO_SUCH_EVENT", "step x", "set nothing 1", "record 0", "jump 3"}) {
        std::ofstream(bad) << line << "\n";
        ToolRun r = runTool("chore_script", bad);
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_NE(r.out.find(":1:"), std::string::npos) << line << "\n" << r.out;
    }
}

// Every trace: the period openings, the restart views, the automatic goal,
// foul and offside replays, skips, the match end with its menu, the penalty
// view hold and the demo cameras.
TEST(ChoreScript, TracesMatchTheirGoldenRecords)
{
    for (const char *name : {"first-period", "later-period", "corner", "goal-replay", "foul-replay",
                             "offside-replay", "skip", "match-end", "penalty", "demo-cameras"}) {
        SCOPED_TRACE(name);
        ToolRun r = runTool("chore_script", kFixtures + name + ".txt");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, readText(kFixtures + name + ".out"));
    }
}

} // namespace
