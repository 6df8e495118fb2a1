// The behaviour bench's scenarios of the computer's passing and carrying: a
// forward's proposals, a computer throw-in rating its targets and throwing,
// a forward carrying the ball and shooting, a pressed last defender
// clearing.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using benchtrace::lines;

bool has(const std::string &line, const std::string &text) { return line.find(text) != std::string::npos; }

int count(const std::vector<std::string> &v, const std::string &text)
{
    int n = 0;
    for (const std::string &l : v)
        n += has(l, text);
    return n;
}

TEST(AiBenchCpu, AForwardThirtyYardsOutListsEveryKindOfProposal)
{
    ToolRun r = runTool("aibench", "--scenario cpu-options --ticks 10 --trace options");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    // The forward: the long-shot chance (announced), the through pass, the
    // keep-away pass, the dribble, the one-two and the clearance.
    EXPECT_EQ(count(v, "options player  9  6 proposals"), 1) << r.out;
    for (const char *kind : {"option  shot ", "option  through pass", "option  pass ", "option  dribble",
                             "option  one-two", "option  clearance"})
        EXPECT_GE(count(v, kind), 1) << kind << "\n" << r.out;
    // The wide man by the box: the cross to the far post (at 144 high).
    EXPECT_EQ(count(v, "option  cross        to ("), 1) << r.out;
    EXPECT_EQ(count(v, ", 144, "), 1) << r.out;
    // The same on every run.
    EXPECT_EQ(runTool("aibench", "--scenario cpu-options --ticks 10 --trace options").out, r.out);
}

TEST(AiBenchCpu, AComputerThrowInRatesItsTargetsAndThrows)
{
    ToolRun r = runTool("aibench", "--scenario cpu-throw-in --ticks 200 --trace passes,actions,events");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    int chosen = -1, thrown = -1, made = -1;
    for (int i = 0; i < (int)v.size(); i++) {
        if (chosen < 0 && has(v[i], "passes     9 forward") && has(v[i], "chosen"))
            chosen = i;
        if (thrown < 0 && has(v[i], "to the chosen candidate at") && has(v[i], "receiver 9"))
            thrown = i;
        if (made < 0 && has(v[i], "EVENT_KICK_MADE  3 0 9"))
            made = i;
    }
    ASSERT_GE(chosen, 0) << r.out;
    ASSERT_GE(thrown, 0) << r.out;
    ASSERT_GE(made, 0) << r.out;
    EXPECT_LT(chosen, thrown);
    EXPECT_LT(thrown, made);
    EXPECT_GE(count(v, "  passes    "), 5) << r.out;
}

} // namespace

namespace {

int firstLine(const std::vector<std::string> &v, const std::string &text)
{
    for (int i = 0; i < (int)v.size(); i++)
        if (has(v[i], text))
            return i;
    return -1;
}

TEST(AiBenchCpu, AForwardCarriesTheBallAndShoots)
{
    const std::string args = "--scenario cpu-dribble-shot --ticks 400 --trace actions,events,carrier";
    ToolRun r = runTool("aibench", args);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    const int touch = firstLine(v, "touch   player  9");
    const int decided = firstLine(v, "EVENT_CPU_DECISION  9");
    const int kick = firstLine(v, "ACTION_BALL_CARRIER -> ACTION_KICK");
    const int made = firstLine(v, "EVENT_KICK_MADE  9 0 3");
    // The shot ends at the goal: in, or in the keeper's hands.
    int line = firstLine(v, "crossed the goal line at z 2756");
    if (line < 0)
        line = firstLine(v, "EVENT_SHOT_SAVED");
    ASSERT_GE(touch, 0) << r.out;
    ASSERT_GE(decided, 0) << r.out;
    ASSERT_GE(kick, 0) << r.out;
    ASSERT_GE(made, 0) << r.out;
    ASSERT_GE(line, 0) << r.out;
    EXPECT_LT(touch, decided);
    EXPECT_LT(decided, made);
    EXPECT_LT(made, line);
    // Many touches and decisions while he carries it.
    EXPECT_GE(count(v, "touch   player  9"), 5);
    EXPECT_GE(count(v, "carrier player  9  rule "), 20);
    EXPECT_EQ(runTool("aibench", args).out, r.out);
}

// A carrier standing with his back to the way he wants to go turns with the
// ball once, the foot meeting it a few ticks into the turn, and comes out of
// it carrying the ball up the pitch with touches ahead: no second turn from
// where he stood.
TEST(AiBenchCpu, AStandingCarrierTurnsWithTheBallAndCarriesItOn)
{
    ToolRun r = runTool("aibench", "--scenario carrier-turn --ticks 150 --trace carrier");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    const int turn = firstLine(v, "touch   player  7  clip 22");
    ASSERT_GE(turn, 0) << r.out;
    EXPECT_TRUE(has(v[turn], ", 6 ticks to the ball")) << v[turn];
    EXPECT_EQ(count(v, "touch   player  7  clip 22"), 1) << r.out;
    int lastZ = -1000;
    for (const std::string &l : v)
        if (has(l, "touch   player  7  ground touch"))
            lastZ = std::atoi(l.substr(l.rfind(", ") + 2).c_str());
    EXPECT_GT(lastZ, -520 + 300) << r.out;
}

TEST(AiBenchCpu, APressedLastDefenderClearsThoughAShotIsOn)
{
    ToolRun r = runTool("aibench", "--scenario cpu-last-defender --ticks 40 --trace actions,events,carrier,options");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> v = lines(r.out);
    const int shot = firstLine(v, "option  shot");
    const int cleared = firstLine(v, "carrier player  2  rule 6: clearance");
    const int made = firstLine(v, "EVENT_KICK_MADE  2 0 1");
    ASSERT_GE(shot, 0) << r.out;
    ASSERT_GE(cleared, 0) << r.out;
    ASSERT_GE(made, 0) << r.out;
    EXPECT_LT(shot, cleared);
    EXPECT_LT(cleared, made);
    EXPECT_EQ(firstLine(v, "EVENT_CPU_DECISION"), -1) << r.out;
}

} // namespace
