// The behaviour bench's officials: a pass to a man standing offside with
// the linesman's flag, a backward pass that is never offside, the offside
// trap that puts a forward offside, advantage
// played, a straight red for a foul on a goalkeeper holding the ball, and
// the linesmen through a booking.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using benchtrace::bench;
using benchtrace::expectInOrder;
using benchtrace::find;
using benchtrace::lines;

// Takes a line index as find returns it. A missing line (-1) gives -1 instead of indexing the
// vector, so the interval checks below can still be worked out when one end is absent.
int tickOf(const std::vector<std::string> &v, int line) { return line >= 0 ? std::atoi(v[line].c_str()) : -1; }

TEST(AiBenchOfficials, AnOffsidePassIsFlaggedAndGivenAsAFreeKick)
{
    ToolRun r = bench("--scenario offside-pass --ticks 300 --trace events,referee,linesmen");
    auto v = lines(r.out);
    // The order matters as much as the lines: linesman 0 notes the offside (state 4) before the
    // referee enters state 5, and raises the flag (state 3) only after that call. The spaces in
    // "EVENT_OFFSIDE  9 " keep it from matching EVENT_OFFSIDE_POSITION or EVENT_OFFSIDE_FLAG.
    expectInOrder(v, r.out,
                  {{"event    65 EVENT_BALL_PLAYED  6 "},
                   {"event    67 EVENT_OFFSIDE_POSITION"},
                   {"linesman 0  state 4 offside seen"},
                   {"linesman 0  state 1 follow", "anim 494"},
                   {"referee set state  5"},
                   {"EVENT_OFFSIDE  9 "},
                   {"event     8 EVENT_OFFSIDE_FLAG"},
                   {"linesman 0  state 3 offside flag", "anim 494"},
                   {"EVENT_REFEREE_WHISTLE"},
                   {"EVENT_REFEREE_SEQ_END"},
                   {"referee state  5 finished"},
                   {"referee set state  2"},
                   {"event    20 EVENT_RESTART_SET"},
                   {"referee state  2", "play FREE_KICK"},
                   {"end     play FREE_KICK, ball at (200, 0, 1500), holder 1"}});
    // The whistle 60 ticks after the call; the other linesman never flags.
    const int call = find(v, {"referee set state  5"});
    // The search starts at the call's own line, so an earlier whistle cannot be taken for this
    // one. A call traced at tick 100 needs its whistle at tick 161.
    EXPECT_EQ(tickOf(v, find(v, {"EVENT_REFEREE_WHISTLE"}, call)) - tickOf(v, call), 61) << r.out;
    // A negative index means no such line. These checks compare exact text, so they must follow
    // the trace's wording and column spacing if those change.
    EXPECT_LT(find(v, {"linesman 1  state 3"}), 0) << r.out;
    EXPECT_LT(find(v, {"linesman 1  state 4"}), 0) << r.out;
}

TEST(AiBenchOfficials, ABackwardPassIsNeverOffside)
{
    ToolRun r = bench("--scenario backward-pass --ticks 150 --trace events,referee,linesmen");
    auto v = lines(r.out);
    // The pass must be played and received first; without it the absence checks below would prove
    // nothing.
    expectInOrder(v, r.out, {{"EVENT_BALL_PLAYED  9 "}, {"ball    reached player  6"}});
    EXPECT_LT(find(v, {"EVENT_OFFSIDE_POSITION"}), 0) << r.out;
    EXPECT_LT(find(v, {"referee set state  5"}), 0) << r.out;
    // The flag test above sees anim 494 on linesman lines, so this check needs linesmen in the
    // trace list.
    EXPECT_LT(find(v, {"anim 494"}), 0) << r.out;
}

TEST(AiBenchOfficials, TheBackLineStepsUpAndCatchesTheForwardOffside)
{
    ToolRun r = bench("--scenario offside-trap --ticks 300 --trace actions,events,referee");
    auto v = lines(r.out);
    // Team 1's back four step up one after another before the pass.
    const int pass = find(v, {"EVENT_BALL_PLAYED  6 "});
    // Stops here without a pass, because the count below compares line positions against it.
    ASSERT_GT(pass, 0) << r.out;
    int stepping = 0;
    for (const char *p : {"player 12", "player 13", "player 14", "player 15"}) {
        const int at = find(v, {p, "-> ACTION_OFFSIDE_TRAP"});
        // Adds 1 for a defender whose first step up is traced before the pass. The test for at >=
        // 0 is needed because a missing line is -1, which would also count as less than pass.
        stepping += at >= 0 && at < pass;
    }
    EXPECT_GE(stepping, 2) << r.out;
    EXPECT_LT(find(v, {"(team 0", "-> ACTION_OFFSIDE_TRAP"}), 0) << r.out;
    // Here the referee's call waits for player 9 to touch the ball; being in the offside position
    // at the pass is not enough. The trap is dropped after the call.
    expectInOrder(v, r.out,
                  {{"EVENT_BALL_PLAYED  6 "},
                   {"event    67 EVENT_OFFSIDE_POSITION"},
                   {"EVENT_BALL_TOUCHED  9"},
                   {"referee set state  5"},
                   {"EVENT_OFFSIDE  9 "},
                   {"ACTION_OFFSIDE_TRAP -> ACTION_TAKE_POSITION"}});
    // Without the trap the line stays where it was and the pass is onside.
    std::string text = runTool("aibench", "--show offside-trap").out;
    const size_t key = text.find("set OFFSIDE_TRAP 1");
    ASSERT_NE(key, std::string::npos) << text;
    // 18 is the length of "set OFFSIDE_TRAP 1", so only the value changes and the rest of the
    // scenario stays identical for the comparison.
    text.replace(key, 18, "set OFFSIDE_TRAP 0");
    const std::string file = std::string(KAVO_BUILD_DIR) + "/aibench-trap-off-" + std::to_string(getpid()) + ".txt";
    {
        // The inner block closes the stream, so the whole scenario is on disk before the bench
        // reads it.
        std::ofstream out(file);
        out << text;
    }
    ToolRun off = bench(("--scenario " + file + " --ticks 300 --trace actions,events,referee").c_str());
    // Removed before the checks, so a failed assertion does not leave the file behind.
    std::remove(file.c_str());
    auto w = lines(off.out);
    // The pass must still happen with the trap off, or the missing offside would say nothing about
    // the trap.
    ASSERT_GE(find(w, {"EVENT_BALL_PLAYED  6 "}), 0) << off.out;
    EXPECT_LT(find(w, {"ACTION_OFFSIDE_TRAP"}), 0) << off.out;
    EXPECT_LT(find(w, {"EVENT_OFFSIDE_POSITION"}), 0) << off.out;
    EXPECT_LT(find(w, {"referee set state  5"}), 0) << off.out;
}

TEST(AiBenchOfficials, AdvantageIsPlayedWhenTheForwardRunsOnAtGoal)
{
    ToolRun r = bench("--scenario foul-advantage --ticks 100 --trace events,referee");
    auto v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"EVENT_TACKLE_CONTACT  13 9 "},
                   {"EVENT_FOUL_ADVANTAGE  13 9 "},
                   {"referee set state 19"},
                   {"EVENT_TACKLE_CLEAN"},
                   {"referee state 19 finished"},
                   {"end     play IN_PLAY", "holder 9"}});
    // The same contact must not also be punished: advantage replaces the foul, and player 9 still
    // holds the ball at the end.
    EXPECT_LT(find(v, {"EVENT_FOUL_GIVEN"}), 0) << r.out;
    EXPECT_LT(find(v, {"EVENT_TACKLE_FROM_BEHIND"}), 0) << r.out;
    EXPECT_LT(find(v, {"EVENT_CARD"}), 0) << r.out;
}

TEST(AiBenchOfficials, AFoulOnTheKeeperHoldingTheBallIsAStraightRed)
{
    ToolRun r = bench("--scenario keeper-red --ticks 200 --trace events,referee");
    auto v = lines(r.out);
    // A straight red still runs through the booking: state 3 shows the card and finishes, and only
    // then does state 4 send the player off, before the free kick is set.
    expectInOrder(v, r.out,
                  {{"EVENT_TACKLE_CONTACT  9 11 "},
                   {"EVENT_FOUL_GIVEN  9 11 "},
                   {"referee set state  3"},
                   {"event     4 EVENT_BOOKING"},
                   {"EVENT_CARD  9 11 0 0 0 0 0 0 0 0 0 0 0 0 4 "},
                   {"EVENT_BOOKING_CARD"},
                   {"EVENT_BOOKING_DONE"},
                   {"EVENT_FLOW_CONTINUE"},
                   {"referee set state  4"},
                   {"event     7 EVENT_SENT_OFF"},
                   {"event    20 EVENT_RESTART_SET"},
                   {"play FREE_KICK"}});
    EXPECT_LT(find(v, {"EVENT_FOUL_ADVANTAGE"}), 0) << r.out;
}

TEST(AiBenchOfficials, TheLinesmenStandThroughTheBookingAndTheFreeKickIsAnnounced)
{
    ToolRun r = bench("--scenario foul-booking --ticks 400 --trace events,referee,linesmen");
    auto v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"event     4 EVENT_BOOKING"},
                   {"linesman 0  state 8 booking"},
                   {"linesman 1  state 8 booking"},
                   {"EVENT_BOOKING_DONE"},
                   {"event    20 EVENT_RESTART_SET"},
                   {"linesman 0  state 0 neutral"},
                   {"linesman 1  state 0 neutral"},
                   {"referee state  2 sub-step 5"},
                   {"EVENT_RESTART_READY"}});
    // Nothing moves them between the booking and the restart set-up.
    const int booking = find(v, {"linesman 1  state 8"}), set = find(v, {"EVENT_RESTART_SET"});
    // Covers the lines strictly between linesman 1's booking line, the later of the two, and the
    // restart. With no restart line set is -1 and the loop does not run, so the ordered list above
    // has to establish that both exist.
    for (int i = booking + 1; i < set; i++)
        EXPECT_EQ(v[i].find("linesman"), std::string::npos) << v[i];
    const int last = find(v, {"referee state  2 sub-step 5"});
    // Measured from the referee's sub-step 5, not from the restart event: sub-step 5 at tick 300
    // means ready at tick 360.
    EXPECT_EQ(tickOf(v, find(v, {"EVENT_RESTART_READY"}, last)) - tickOf(v, last), 60) << r.out;
}

} // namespace
