// The ball trace tool on the shipped ball keys.
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>

namespace {

ToolRun trace(const std::string &args)
{
    return runTool("balltrace", args);
}

// Gives the tick printed after label, -1 for "none" and -2 when no line matches, so a missing line
// can't pass for an event that did not happen.
int summaryTick(const std::string &out, const std::string &label)
{
    std::smatch m;
    // The newline ties label to the start of a line, so "out" can't match inside a longer word.
    std::regex line("\n" + label + " +([0-9]+|none)");
    if (!std::regex_search(out, m, line))
        return -2;
    return m[1] == "none" ? -1 : std::stoi(m[1]);
}

// From the penalty spot (12 yards out) toward the top right corner.
const char *penalty = "--from 0,0,2180 --vel 7.5,6.6,24 --ticks 80";

TEST(BallTrace, PenaltyToTheTopCornerScoresTheSameWayEveryTime)
{
    ToolRun a = trace(penalty);
    ASSERT_EQ(a.status, 0) << a.out;
    int goal = summaryTick(a.out, "goal");
    EXPECT_GT(goal, 15) << a.out;
    EXPECT_LT(goal, 40) << a.out;
    // The goal also counts as the ball going out, on the same tick.
    EXPECT_EQ(summaryTick(a.out, "out"), goal);
    EXPECT_EQ(summaryTick(a.out, "woodwork"), -1);
    EXPECT_NE(a.out.find(" GOAL "), std::string::npos);
    ToolRun b = trace(penalty);
    EXPECT_EQ(a.out, b.out);
}

TEST(BallTrace, LoftedPassLandsAndRolls)
{
    // A 25 m/s lofted pass at 37 degrees.
    ToolRun r = trace("--from 0,0,-1200 --vel 0,13,17.5 --ticks 600 --quiet");
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch m;
    // Asserted first because std::stod throws on the empty capture of a failed match.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("landing +[0-9]+ at .*, ([0-9.]+) yards")));
    double carry = std::stod(m[1]);
    EXPECT_GT(carry, 38.0);
    EXPECT_LT(carry, 50.0);
    // Above 0 rules out both -1 and -2: the ball must come to rest within the 600 ticks.
    EXPECT_GT(summaryTick(r.out, "stopped"), 0) << r.out;
}

TEST(BallTrace, RefusesBadArguments)
{
    EXPECT_EQ(trace("--help").status, 0);
    EXPECT_EQ(trace("--from 1,2 --vel 0,0,0").status, 2);
    EXPECT_EQ(trace("--from 0,0,0").status, 2);
    EXPECT_EQ(trace("--from 0,0,0 --vel 0,0,1 --ticks -3").status, 2);
    EXPECT_EQ(trace("--from 0,0,0 --vel 0,0,1 --spin x").status, 2);
    // Well-formed arguments with an unusable data folder give 1, not the 2 of bad arguments.
    EXPECT_EQ(trace("--from 0,0,0 --vel 0,0,1 --data /nonexistent").status, 1);
}

} // namespace
