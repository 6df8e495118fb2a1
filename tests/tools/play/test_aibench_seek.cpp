// The behaviour bench's scenarios of players seeking a moving ball: the
// pass into a runner's path met by a timed trap, two opponents contesting
// the same meeting, the ground trap and the computer's drop-back after a
// long opposing kick.
#include "../benchtrace.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace benchtrace;

// The tests follow a player's seek by the numbered steps in the trace, from the plan at step 0 to
// the contact at step 14, and compare ticks or text between those lines where the order alone
// would not prove enough. One test also runs the bench a second time on an edited copy of its
// scenario, to show that a setting makes the difference.
TEST(AiBenchSeek, TheRunnerMeetsThePassOnThePlannedFrame)
{
    ToolRun r = bench("--scenario through-pass --ticks 70 --trace actions,events,steps");
    const std::vector<std::string> v = lines(r.out);
    const int planned = find(v, {"seek    player  9  step  0 done  meet ("});
    ASSERT_GE(planned, 0) << r.out;
    // The meeting frame of the last plan is the contact's frame.
    int meet = -1;
    // The seeker may plan more than once, so each later step 0 line overwrites meet and the last
    // plan stands. The number is read from behind the last " at ", four characters long: a line
    // ending in " at 31" gives 31.
    for (int i = planned; i >= 0 && i < (int)v.size(); i = find(v, {"seek    player  9  step  0 done"}, i + 1))
        meet = std::stoi(v[i].substr(v[i].rfind(" at ") + 4));
    expectInOrder(v, r.out,
                  {{"ACTION_SEEK_BALL"},
                   {"seek    player  9  step  2 done  animation"},
                   {"seek    player  9  step  5 stay"},
                   {"seek    player  9  step  9 done"},
                   {"seek    player  9  step 14 done  holder 9"},
                   {"ACTION_SEEK_BALL -> ACTION_COLLECT_BALL"}});
    const int contact = find(v, {"seek    player  9  step 14 done"});
    ASSERT_GE(contact, 0);
    // stoi skips the leading blanks and stops after the tick that opens the line, so a plan for
    // frame 31 needs a contact line stamped 31.
    EXPECT_EQ(std::stoi(v[contact]), meet) << "contact on the meeting frame\n" << r.out;
}

TEST(AiBenchSeek, TheDefendingTeamOfTheHalfWinsAnEvenContest)
{
    ToolRun r = bench("--scenario contested-seek --ticks 60 --trace actions,events,steps");
    const std::vector<std::string> v = lines(r.out);
    const int lost = find(v, {"seek    player  9  step  9 give up"});
    const int won = find(v, {"seek    player 20  step  9 done"});
    ASSERT_GE(lost, 0) << r.out;
    ASSERT_GE(won, 0) << r.out;
    EXPECT_TRUE(has(v[lost], "race row (9, -1, -1600)")) << v[lost];
    // The same meeting frame and grade on both sides.
    auto meeting = [&](const std::string &l) { return l.substr(l.find("meeting at"), 24); };
    // Only 24 characters are compared: the 10 of "meeting at" and the 14 behind them. What the two
    // lines say after that may differ, as one player gives up and the other goes on.
    EXPECT_EQ(meeting(v[lost]), meeting(v[won]));
    expectInOrder(v, r.out, {{"seek    player 20  step 14 done  holder 20"}, {"player 20", "-> ACTION_COLLECT_BALL"}});
}

TEST(AiBenchSeek, GroundTrapsTakeALowBallWithoutAnAnimation)
{
    ToolRun r = bench("--scenario ground-trap --ticks 60 --trace actions,events,steps");
    const std::vector<std::string> v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"seek    player  9  step  3 stay"},
                   {"event    91 EVENT_TRAP_A"},
                   {"event    92 EVENT_TRAP_B  9"},
                   {"player  9", "ACTION_SEEK_BALL -> ACTION_BALL_CARRIER"}});
    // Step 9 is where the trap animation would show, as the second run below proves by expecting
    // it.
    EXPECT_LT(find(v, {"seek    player  9  step  9"}), 0) << "no trap animation\n" << r.out;
    // With the key at 0 the trap animation plays.
    ToolRun shown = runTool("aibench", "--show ground-trap");
    std::string text = shown.out;
    const size_t key = text.find("set NEW_GROUND_TRAPS 1");
    ASSERT_NE(key, std::string::npos) << text;
    // Both texts are 22 characters long, so only the digit changes and the rest of the scenario
    // stays as the tool printed it.
    text.replace(key, 22, "set NEW_GROUND_TRAPS 0");
    // The process number in the name keeps test processes running side by side from writing over
    // each other's file.
    const std::string file = std::string(KAVO_BUILD_DIR) + "/aibench-ground-off-" + std::to_string(getpid()) + ".txt";
    {
        // The inner block closes the stream, which flushes the text to disk before the bench opens
        // the file.
        std::ofstream out(file);
        out << text;
    }
    ToolRun off = bench(("--scenario " + file + " --ticks 60 --trace actions,events,steps").c_str());
    std::remove(file.c_str());
    const std::vector<std::string> w = lines(off.out);
    expectInOrder(w, off.out, {{"seek    player  9  step  9 done"}, {"seek    player  9  step 14 done  holder 9"}});
}

// The order matters more than the ticks here: the opponent's kick comes first, and the defender
// must pass through the drop-back and the chase before he seeks the ball and holds it.
TEST(AiBenchSeek, AComputerDefenderDropsBackThenChases)
{
    ToolRun r = bench("--scenario drop-back --ticks 130 --trace actions,steps");
    const std::vector<std::string> v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"player 20", "-> ACTION_KICK"},
                   {"player  3", "-> ACTION_DROP_BACK"},
                   {"player  3", "ACTION_DROP_BACK -> ACTION_CHASE_BALL"},
                   {"player  3", "ACTION_CHASE_BALL -> ACTION_SEEK_BALL"},
                   {"seek    player  3  step 14 done  holder 3"}});
}

} // namespace
