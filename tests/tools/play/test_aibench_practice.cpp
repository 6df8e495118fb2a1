// The behaviour bench's set-piece practice: computer corners attempt after
// attempt, each placed at a corner and scored, and free kicks that are
// never placed inside a penalty area.
#include "../benchtrace.h"
#include "../../tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using benchtrace::bench;
using benchtrace::lines;

struct Attempt {
    int x, z, result, score0, score1;
    int tick; // when it was scored
};

std::vector<Attempt> attempts(const std::string &out)
{
    std::vector<Attempt> v;
    for (const std::string &l : lines(out)) {
        const size_t at = l.find("attempt ");
        Attempt a{};
        a.tick = std::atoi(l.c_str());
        int n = 0;
        if (at != std::string::npos &&
            std::sscanf(l.c_str() + at, "attempt %d: cursor (%d, %d), result %d, score %d-%d", &n, &a.x, &a.z,
                        &a.result, &a.score0, &a.score1) == 6)
            v.push_back(a);
    }
    return v;
}

TEST(AiBenchPractice, ComputerCornersAreTakenFromTheCornersAndScored)
{
    ToolRun r = bench("--scenario practice-corners --ticks 20000 --trace referee");
    const std::vector<Attempt> v = attempts(r.out);
    ASSERT_GE(v.size(), 10u) << r.out;
    int score[2] = {0, 0};
    bool bothCorners[2] = {false, false};
    for (const Attempt &a : v) {
        EXPECT_EQ(std::abs(a.x), 1785) << r.out;
        EXPECT_EQ(a.z, 2756) << r.out;
        bothCorners[a.x > 0] = true;
        ASSERT_TRUE(a.result == 1 || a.result == 5) << a.result;
        score[a.result == 1 ? 0 : 1]++;
        EXPECT_EQ(a.score0, score[0]);
        EXPECT_EQ(a.score1, score[1]);
    }
    EXPECT_TRUE(bothCorners[0] && bothCorners[1]) << "the computer draws both corners";
    // Between attempts the referee resets, and the next corner is aimed at once.
    EXPECT_NE(r.out.find("referee set state 11 REFSTATE_PRACTICE_RESET"), std::string::npos);
}

TEST(AiBenchPractice, FreeKicksAreNeverPlacedInsideAPenaltyArea)
{
    ToolRun r = bench("--scenario practice-free-kicks --ticks 15000 --trace referee");
    const std::vector<Attempt> v = attempts(r.out);
    ASSERT_GE(v.size(), 4u) << r.out;
    for (const Attempt &a : v) {
        const bool inBox = std::abs(a.x) <= 1056 && std::abs(a.z) >= 2756 - 864;
        EXPECT_FALSE(inBox) << a.x << ", " << a.z;
        EXPECT_GE(a.z, 0) << "in the half the attackers attack";
    }
}

// A carrier who has run the ball up to the goal line and would push it out
// with his next touch stops it; a ball he stopped in the air (after a trap
// at chest height) once hung there for good, and with it the attempt.
// Seeds 3 and 7 were two of those.
TEST(AiBenchPractice, EveryFreeKickAttemptEnds)
{
    TempDir dir;
    for (int seed : {3, 7}) {
        dir.write("fk.txt", "seed " + std::to_string(seed) + "\npractice free-kicks 10 1 10 1\n");
        ToolRun r = runTool("aibench", "--scenario " + dir.path + "/fk.txt --ticks 30000 --trace events");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<Attempt> v = attempts(r.out);
        ASSERT_GE(v.size(), 15u) << "seed " << seed << "\n" << r.out;
        int last = 0;
        for (const Attempt &a : v) {
            EXPECT_LT(a.tick - last, 6000) << "seed " << seed << ": an attempt ran from " << last << " to " << a.tick;
            last = a.tick;
        }
        EXPECT_GT(v.back().tick, 30000 - 6000) << "seed " << seed;
    }
}

} // namespace
