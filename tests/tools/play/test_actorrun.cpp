// The actor run tool on the match bank.
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The tests run actorrun and read its printed table back through ticks(), one Tick per row. The
// run test then checks the whole course: a slow start, the top speed reached but not passed, and a
// standing end on the target. Bad options, an absent bank among them, have to give status 2.
ToolRun actorrun(const std::string &args)
{
    return runTool("actorrun", args);
}


struct Tick {
    double z, speed;
    std::string state;
    int anim;
};

std::vector<Tick> ticks(const std::string &out)
{
    std::vector<Tick> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int t;
        double x;
        Tick k;
        int travel, facing;
        double left;
        // A row counts only if all nine fields can be read in this order, so headings and the
        // closing message drop out.
        if (f >> t >> x >> k.z >> k.speed >> k.state >> travel >> facing >> left >> k.anim)
            v.push_back(k);
    }
    return v;
}

} // namespace

TEST(ActorRun, AcceleratesRunsAndStopsOnTheTarget)
{
    ToolRun r = actorrun("--to 0,0,600 --speed 8 --ticks 120");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Tick> v = ticks(r.out);
    // One row per tick asked for; this also keeps v[0] and v.back() below from reading an empty
    // vector.
    ASSERT_EQ(v.size(), 120u) << r.out;
    EXPECT_LT(v[0].speed, 1.0);
    double top = 0;
    bool sprintClip = false;
    for (const Tick &k : v) {
        top = k.speed > top ? k.speed : top;
        sprintClip |= k.anim == 15;
    }
    EXPECT_DOUBLE_EQ(top, 8.0);
    EXPECT_TRUE(sprintClip);
    EXPECT_DOUBLE_EQ(v.back().z, 600.0);
    EXPECT_EQ(v.back().speed, 0.0);
    EXPECT_EQ(v.back().state, "stand");
    EXPECT_EQ(v.back().anim, 1);
    EXPECT_NE(r.out.find("on the target at 0.00,600.00"), std::string::npos);
}

TEST(ActorRun, RefusesBadOptions)
{
    for (const char *args : {"", "--to 1,2", "--to 0,0,600 --speed 40", "--to 0,0,600 --ticks 0",
                             "--to 0,0,600 --kind 9", "--to 0,0,600 --bank /nonexistent/bank.viv"}) {
        ToolRun r = actorrun(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    }
    ToolRun h = actorrun("--help");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("usage: actorrun"), std::string::npos);
}
