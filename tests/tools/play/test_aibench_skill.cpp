// The behaviour bench's skill move: a human carrier with the skill button
// held (flag bit 15) enters the move, settles the ball that runs on ahead of
// him, side-steps against the defender and carries the ball again in the
// tick the button comes up; the flag line itself and its refusals.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchtrace::bench;
using benchtrace::expectInOrder;
using benchtrace::find;
using benchtrace::lines;

TEST(AiBenchSkill, TheCarrierSettlesSideStepsAndCarriesOnWhenTheButtonComesUp)
{
    ToolRun r = bench("--scenario skill-move --ticks 100 --trace actions,skill");
    auto v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"12  flag    player  9  bit 15 on"},
                   {"player  9", "ACTION_BALL_CARRIER -> ACTION_SKILL_MOVE"},
                   {"skill   player  9  sub-step 1", "(settle)", "carried by 9"},
                   {"skill   player  9  sub-step 2", "(side-step)", "carried by 9"},
                   {"80  flag    player  9  bit 15 off"},
                   {"player  9", "ACTION_SKILL_MOVE -> ACTION_BALL_CARRIER"}});
    // The side-step is one of the two rows, played once the ball is still.
    const int step = find(v, {"skill   player  9  sub-step 2", "(side-step)"});
    ASSERT_GE(step, 0);
    int anim = 0;
    double speed = -1;
    ASSERT_EQ(std::sscanf(v[step].c_str() + v[step].find("anim"), "anim %d (side-step)  ball speed %lf", &anim, &speed),
              2)
        << v[step];
    EXPECT_TRUE(anim == 182 || anim == 183) << v[step];
    EXPECT_EQ(speed, 0.0) << v[step];
    // Back to carrying the ball in the very tick the button comes up, and
    // never before.
    const int off = find(v, {"flag    player  9  bit 15 off"});
    const int back = find(v, {"player  9", "ACTION_SKILL_MOVE -> ACTION_BALL_CARRIER"});
    ASSERT_GE(off, 0);
    ASSERT_EQ(back, off + 1) << r.out;
    unsigned offTick = 0, backTick = 0;
    std::sscanf(v[off].c_str(), "%u", &offTick);
    std::sscanf(v[back].c_str(), "%u", &backTick);
    EXPECT_EQ(backTick, offTick + 1) << "the action change is stamped after the tick";
}

TEST(AiBenchSkill, TheFlagLineIsChecked)
{
    struct Case {
        const char *line, *error;
    } cases[] = {
        {"at 1 flag 9 15", "\"flag\" takes a player 0..21, a bit 0..31 and on or off"},
        {"at 1 flag 9 32 on", "\"flag\" takes a player 0..21, a bit 0..31 and on or off"},
        {"at 1 flag 22 15 on", "\"flag\" takes a player 0..21, a bit 0..31 and on or off"},
        {"at 1 flag 9 15 up", "\"flag\" takes a player 0..21, a bit 0..31 and on or off"},
    };
    for (const Case &c : cases) {
        const std::string file = testing::TempDir() + "skill-flag.txt";
        FILE *f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "play IN_PLAY\nball at 0 0 0\n%s\n", c.line);
        std::fclose(f);
        ToolRun r = runTool("aibench", ("--scenario " + file + " --ticks 2").c_str());
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << c.line << "\n" << r.out;
    }
}

} // namespace
