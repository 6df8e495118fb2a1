// The pad button tap tracker.
#include <gtest/gtest.h>

#include "shell/padtrack.h"

#include <string>
#include <vector>

namespace {

// Each entry joins the callback's letter and the tick, so comparing the list checks which callback
// ran, when and how often.
std::vector<std::string> calls;
// Doubles as the loop counter of run(), which is how the callbacks can stamp the current tick.
int now;

void callbackA(void *, const void *) { calls.push_back("A@" + std::to_string(now)); }
void callbackB(void *, const void *) { calls.push_back("B@" + std::to_string(now)); }

// Handler that pressed() puts on the slot; null makes it record the offer and leave the slot
// unarmed.
PADTRACK_handler armWith;
std::vector<int> offered;

void pressed(int ownerValue, PadTrackSlot *slot, void *object)
{
    offered.push_back(slot->id);
    // The 7 given to PADTRACK_update must arrive here unchanged.
    EXPECT_EQ(ownerValue, 7);
    if (armWith)
        PADTRACK_setSlot(slot, object, armWith, callbackA, callbackB, 0, 0);
}

class PadTrack : public ::testing::Test {
protected:
    PadTrackList list;
    void SetUp() override
    {
        calls.clear();
        offered.clear();
        armWith = PADTRACK_doubleTapHandler;
        now = 0;
        PADTRACK_init(&list);
        EXPECT_EQ(PADTRACK_addSlot(&list, 40), 0);
    }
    // Runs ticks 0..last with the button down on the given ticks.
    void run(int last, const std::vector<int> &down)
    {
        for (now = 0; now <= last; now++) {
            int16_t value = 0;
            for (int t : down)
                if (t == now)
                    value = 1;
            PADTRACK_update(&list, pressed, 7, &value, this, 1);
        }
    }
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> v;
        for (int t = from; t <= to; t++)
            v.push_back(t);
        return v;
    }
};

TEST_F(PadTrack, DoubleTapSingleTapAndHold)
{
    // With the first press at tick 0, a hold reports A at 11. A release seen at 3 leaves ticks up
    // to 13 for a second press; at 14 A is reported, and a press on that same tick gives neither B
    // nor a later A.
    struct Case {
        const char *what;
        std::vector<int> down;
        std::vector<std::string> expected;
    } cases[] = {
        {"released at 3, pressed again at 9", {0, 1, 2, 9, 10}, {"B@9"}},
        {"released at 3, no second press", {0, 1, 2}, {"A@14"}},
        {"held for 30 ticks", range(0, 29), {"A@11"}},
        {"second press 11 ticks after the release", {0, 1, 2, 14, 15}, {"A@14"}},
    };
    for (const Case &c : cases) {
        // A fresh list and empty logs keep one case's armed slot from leaking into the next.
        SetUp();
        run(40, c.down);
        EXPECT_EQ(calls, c.expected) << c.what;
    }
}

TEST_F(PadTrack, PressesAreOfferedOnlyWhenNew)
{
    armWith = nullptr; // the owner declines
    // Ticks 1 and 5 follow an up tick, so they are offered; 2 and 3 continue a press, even though
    // no handler was set.
    run(5, {1, 2, 3, 5});
    EXPECT_EQ(offered, (std::vector<int>{40, 40}));
    // The tap handler acts at once.
    SetUp();
    // Must follow SetUp(), which puts the double tap handler back.
    armWith = PADTRACK_tapHandler;
    run(5, {1, 2});
    EXPECT_EQ(calls, (std::vector<std::string>{"A@1"}));
}

TEST_F(PadTrack, DisabledSlotIsPassedOverOnce)
{
    int16_t value = 1;
    PADTRACK_update(&list, pressed, 7, &value, this, 1);
    ASSERT_NE(list.slots[0].handler, nullptr);
    PADTRACK_disableSlot(&list, 0);
    EXPECT_EQ(list.slots[0].handler, nullptr);
    PADTRACK_update(&list, pressed, 7, &value, this, 1); // passed over
    EXPECT_EQ(list.slots[0].skip, 0);
    PADTRACK_update(&list, pressed, 7, &value, this, 1); // still held: not new
    EXPECT_EQ(offered.size(), 1u);
    // One update with the button up is needed before the next press counts as new.
    value = 0;
    PADTRACK_update(&list, pressed, 7, &value, this, 1);
    value = 1;
    PADTRACK_update(&list, pressed, 7, &value, this, 1);
    EXPECT_EQ(offered.size(), 2u);
    PADTRACK_resetAll(&list);
    EXPECT_EQ(list.slots[0].handler, nullptr);
    EXPECT_EQ(list.slots[0].skip, 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PadTrack, ListHoldsTwentySlots)
{
    EXPECT_EQ(list.ready, 1);
    // Starts at 1 because SetUp() already filled index 0.
    for (int i = 1; i < PADTRACK_SLOTS; i++)
        EXPECT_EQ(PADTRACK_addSlot(&list, i), i);
    EXPECT_EQ(PADTRACK_addSlot(&list, 99), -1);
    EXPECT_EQ(list.count, PADTRACK_SLOTS);
    PADTRACK_disableSlot(&list, PADTRACK_SLOTS); // out of range: nothing
}

} // namespace
