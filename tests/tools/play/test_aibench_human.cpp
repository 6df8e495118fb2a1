// The behaviour bench's human scenarios: a powered drive from 20 yards that
// goes in between the posts, and a tapped pass the dispatcher plays to the
// team-mate the stick points at, and the cycle of called runs.
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool has(const std::string &out, const std::string &line) { return out.find(line) != std::string::npos; }

TEST(AiBenchHuman, PoweredDriveGoesInBetweenThePosts)
{
    ToolRun r = runTool("aibench", "--scenario human-shot --ticks 150 --trace actions,events,control");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "    24  control slot  0 player  9  HUMAN_shoot, power 43434 (0.663)")) << r.out;
    EXPECT_TRUE(has(r.out, "    24  event    84 EVENT_KICK_AIM"));
    EXPECT_TRUE(has(r.out, "    24  action  player  9 (team 0 slot  9)  ACTION_FORMATION -> ACTION_KICK"));
    EXPECT_TRUE(has(r.out, "step    player  9  ACTION_KICK 2 run-up -> 4 contact"));
    // The kick made is a shot (class 3 in word 2).
    EXPECT_TRUE(has(r.out, "event    94 EVENT_KICK_MADE  9 0 3 "));
    EXPECT_TRUE(has(r.out, "crossed the goal line at z 2756"));
    EXPECT_TRUE(has(r.out, "between the posts and under the bar"));
    EXPECT_LT(r.out.find("EVENT_KICK_AIM"), r.out.find("EVENT_KICK_MADE"));
}

TEST(AiBenchHuman, TappedPassReachesTheMateTheStickPointsAt)
{
    ToolRun r = runTool("aibench", "--scenario human-tap-pass --ticks 80 --trace events,control");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "     6  control slot  0 player  7  HUMAN_pass, no power")) << r.out;
    EXPECT_TRUE(has(r.out, "     6  kick    player  7  type 5 to receiver 6:"));
    EXPECT_TRUE(has(r.out, "event    94 EVENT_KICK_MADE  7 0 2 "));
    EXPECT_TRUE(has(r.out, "ball    reached player  6 (team 0 slot  6)"));
}

TEST(AiBenchHuman, CalledRunsGoCentreNearCornerFarCorner)
{
    ToolRun r = runTool("aibench", "--scenario human-called-run --ticks 60 --trace actions,events,control");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "     6  action  player  9 (team 0 slot  9)  ACTION_FORMATION -> ACTION_LINE_RUN")) << r.out;
    EXPECT_TRUE(has(r.out, "     6  run     player  9  called, stage 1, to (0, 2756)"));
    EXPECT_TRUE(has(r.out, "    26  run     player  9  called, stage 2, to (-1785, 2756)"));
    EXPECT_TRUE(has(r.out, "    46  run     player  9  called, stage 3, to (1785, 2756)"));
    EXPECT_TRUE(has(r.out, "    46  event   113 EVENT_PASS_BUTTON  9"));
}

} // namespace
