// The behaviour bench's tackles: a standing tackle that wins the ball
// cleanly, a slide from behind that wins it and then catches the victim's
// foot, a tackle that meets nothing, and a slide that injures its victim.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using benchtrace::bench;
using benchtrace::expectInOrder;
using benchtrace::find;
using benchtrace::has;
using benchtrace::lines;

// Payload words as the bench prints them: "event  ID NAME  w0 w1 ...".
const char *const RESULT_WON = "EVENT_TACKLE_RESULT  0 0 0 0 0 0 0 0 0 0 0 0 0 4 ";
// The three result texts differ only in their last word: 4 for won, 3 for loose and 1 for missed.
// The blank at the end closes that word, so a 1 can't match a longer number that starts with 1.
const char *const RESULT_LOOSE = "EVENT_TACKLE_RESULT  0 0 0 0 0 0 0 0 0 0 0 0 0 3 ";
const char *const RESULT_MISSED = "EVENT_TACKLE_RESULT  0 0 0 0 0 0 0 0 0 0 0 0 0 1 ";

TEST(AiBenchTackle, AStandingTackleWinsTheBallCleanly)
{
    ToolRun r = bench("--scenario standing-tackle --ticks 40 --trace events,actions");
    auto v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"event   122", " 13 9 "},
                   {"event   123", "EVENT_TACKLE_KIND  0 0 0 0 0 0 0 0 4 "},
                   {"event   130", " 13"},
                   {"EVENT_POSSESSION_GAINED  13"},
                   {RESULT_WON},
                   {"player  9", "-> ACTION_HOLD  params 60"}});
    // The ordered list only proves that the won result is there. This adds that no loose result
    // turns up anywhere in the run.
    EXPECT_LT(find(v, {RESULT_LOOSE}), 0) << r.out;
}

// The order is the point of this test: the tackle's result comes before the victim's hold, and the
// contact event with player 9 comes last. The result expected is the loose one, and the hold is 90
// where the standing tackle gives 60.
TEST(AiBenchTackle, ASlideFromBehindWinsTheBallThenCatchesTheFoot)
{
    ToolRun r = bench("--scenario slide-from-behind --ticks 40 --trace events,actions");
    auto v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"event   122", " 13 9 "},
                   {"event   123"},
                   {"event   130", " 13"},
                   {RESULT_LOOSE},
                   {"event    48", " 9"},
                   {"player  9", "-> ACTION_HOLD  params 90"},
                   {"event   124", "EVENT_TACKLE_OUTCOME  13 9 0 0 0 0 0 0 0 2 "},
                   {"event    68", "EVENT_TACKLE_CONTACT  13 9 0 0 0 0 0 0 1 2 0 1 "}});
}

// With nobody met, the event that names tackler and victim carries -1 in the victim's place, where
// the other tackles carry 9.
TEST(AiBenchTackle, AMissIsCleanAndNeverReported)
{
    ToolRun r = bench("--scenario tackle-miss --ticks 40 --trace events,actions");
    auto v = lines(r.out);
    expectInOrder(v, r.out, {{"event   122", " 13 -1 "}, {RESULT_MISSED}, {"event   120"}});
    // Event 68 is the tackle contact that the slide from behind ends with. The padding before the
    // number is part of the text, so an event 168 would not match.
    EXPECT_LT(find(v, {"event    68"}), 0) << r.out;
}

TEST(AiBenchTackle, AnInjuredVictimGoesDownHurt)
{
    ToolRun r = bench("--scenario injury --ticks 40 --trace events,actions");
    auto v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"event    48", " 9"}, {"event    27", " 9"}, {"player  9", "-> ACTION_HURT  params 2"}});
    // The hurt action takes the place of the hold that the victims of the other two tackles get,
    // so a hold anywhere in the run is wrong.
    EXPECT_LT(find(v, {"player  9", "-> ACTION_HOLD"}), 0) << r.out;
}

} // namespace

namespace {

// The referee judges the slide from behind: advantage first, then the foul
// and a yellow card.
TEST(AiBenchTackle, TheRefereeBooksASlideFromBehindAfterAdvantage)
{
    // The first four lines carry their tick, so contact, judgement from behind, advantage and the
    // referee's state 19 must all fall in tick 10. The later lines are bound by order alone, and
    // the 230 ticks leave room for the foul, the card and the restart to follow.
    ToolRun r = benchtrace::bench("--scenario foul-booking --ticks 230 --trace events,referee");
    auto v = benchtrace::lines(r.out);
    benchtrace::expectInOrder(v, r.out,
                              {{"    10  event    68", "EVENT_TACKLE_CONTACT  13 9 "},
                               {"    10  event   125", "EVENT_TACKLE_FROM_BEHIND  13 9 "},
                               {"    10  event   118", "EVENT_FOUL_ADVANTAGE  13 9 "},
                               {"    10  referee set state 19"},
                               {"event    69", "EVENT_FOUL_GIVEN"},
                               {"referee set state  3"},
                               {"event     4", "EVENT_BOOKING"},
                               {"event   115", "EVENT_CARD  13 9 0 0 0 0 0 0 0 0 0 0 0 0 2 "},
                               {"event     6", "EVENT_BOOKING_CARD"},
                               {"event   184", "EVENT_BOOKING_DONE"},
                               {"event    20", "EVENT_RESTART_SET"}});
}

} // namespace
