// The behaviour bench's scenarios of players reaching a moving ball: the
// header from a cross, a defender's first-time clearance of a cross, the
// controlled first touch of a lofted pass, the first-time interception and
// the interception that somebody else's touch spoils.
#include "../benchtrace.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace benchtrace;

// Each test here runs one bench scenario for a fixed number of ticks, splits the printed trace
// into lines and gives expectInOrder the text pieces that must turn up one after another. What
// must not happen is checked apart, by a find over the whole run that has to come back negative.
// The tests share no state, so each stands on its own scenario and trace kinds.
TEST(AiBenchReach, TheForwardHeadsTheCrossAtGoal)
{
    ToolRun r = bench("--scenario cross-header --ticks 200 --trace actions,events,reach");
    const std::vector<std::string> v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"player  9", "-> ACTION_INTERCEPT"},
                   {"player  9", "ACTION_INTERCEPT -> ACTION_AERIAL"},
                   {"reach   player  9  header animation"},
                   {"EVENT_AERIAL  9"},
                   {"player  9", "ACTION_AERIAL -> ACTION_KICK"},
                   {"EVENT_KICK_MADE  9 0 15"},
                   {"ball    crossed the goal line at z 2756", "between the posts"}});
}

TEST(AiBenchReach, TheCentreBackMeetsTheCrossAndClearsItUpTheField)
{
    ToolRun r = bench("--scenario cross-clearance --ticks 120 --trace actions,events,reach");
    const std::vector<std::string> v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"player  3", "ACTION_CHASE_BALL -> ACTION_INTERCEPT"},
                   {"reach   player  3  first-time clearance to"},
                   {"player  3", "ACTION_INTERCEPT -> ACTION_KICK"},
                   {"EVENT_KICK_MADE  3 0 4"}});
    // A negative index means that no line matched. A trap by anybody in the whole run fails this,
    // so the clearance can't pass by controlling the ball first and kicking it afterwards.
    EXPECT_LT(find(v, {"EVENT_TRAP"}), 0) << r.out;
    // Away from his goal: the ball is well up the field by the end.
    const int end = find(v, {"end     play IN_PLAY, ball at ("});
    // The index has to be checked before v[end] is read, and the ASSERT leaves the test if the
    // closing line is missing.
    ASSERT_GE(end, 0) << r.out;
    int x = 0, y = 0, z = 0;
    // Reading starts just past the bracket, which the search text above guarantees is there. A
    // tail of "(120, 0, -900)" gives x 120, y 0 and z -900, and the result 3 says that all three
    // were read.
    ASSERT_EQ(std::sscanf(v[end].c_str() + v[end].find('(') + 1, "%d, %d, %d", &x, &y, &z), 3) << v[end];
    EXPECT_GT(z, -1700) << v[end];
}

TEST(AiBenchReach, ALoftedPassIsControlledAndCarriedOn)
{
    ToolRun r = bench("--scenario high-ball-control --ticks 120 --trace actions,events,reach");
    const std::vector<std::string> v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"player  7", "-> ACTION_TRAP_BALL"},
                   {"reach   player  7  touch animation 22"},
                   {"EVENT_TRAP_SPECIAL  7"},
                   {"EVENT_BALL_CONTROLLED  7"},
                   {"player  7", "ACTION_TRAP_BALL -> ACTION_BALL_CARRIER"}});
}

TEST(AiBenchReach, TheInterceptionKicksFirstTimeAtThePlannedContact)
{
    ToolRun r = bench("--scenario cpu-intercept --ticks 120 --trace actions,events,reach");
    const std::vector<std::string> v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"player  7", "-> ACTION_INTERCEPT"},
                   {"reach   player  7  first-time", "first time 1"},
                   {"player  7", "ACTION_INTERCEPT -> ACTION_KICK"},
                   {"EVENT_KICK_MADE  7 0 4"}});
}

// The ball is spoilt by another player, so both refusals below name player 7: a kick by somebody
// else in the same run does not fail the test.
TEST(AiBenchReach, AnInterceptionTouchedByAnotherEndsWithoutAKick)
{
    ToolRun r = bench("--scenario intercept-touched --ticks 120 --trace actions,events,reach");
    const std::vector<std::string> v = lines(r.out);
    expectInOrder(v, r.out, {{"player  7", "-> ACTION_INTERCEPT"}, {"player  7", "ACTION_INTERCEPT -> ACTION_TAKE_POSITION"}});
    EXPECT_LT(find(v, {"player  7", "-> ACTION_KICK"}), 0) << r.out;
    // The blank after the 7 ends the number, so only the kicker's own number matches.
    EXPECT_LT(find(v, {"EVENT_KICK_MADE  7 "}), 0) << r.out;
}

} // namespace
