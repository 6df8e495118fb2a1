// The input layer on a scripted pad back end: the device table, states seen
// from other threads, axis information and force-feedback effects.
#include <gtest/gtest.h>

#include "pc/input.h"
#include "tests/pc/fakepads.h"

#include <cstring>
#include <thread>

namespace {

// Drives the input layer with pads whose state and failures a test sets by hand. A test adds its
// pads, starts the layer, then changes a pad or looks at the calls the pads recorded. The device
// table is built at the start, with the keyboard and mouse as 0 and 1, so the first usable pad is
// device 2. The scripted pads are global, so they are reset before and after each test, and
// stopped before the last reset. INPUT_getstate returns an integer whose meaning depends on the
// query number; the helpers cast it to the right structure.
class Input : public ::testing::Test {
protected:
    void SetUp() override { fakepads::reset(); }
    void TearDown() override
    {
        fakepads::stop();
        fakepads::reset();
    }
    static const INPUT_deviceinfo *info(int device)
    {
        return reinterpret_cast<const INPUT_deviceinfo *>(INPUT_getstate(device, 2));
    }
    // On the thread that started the layer this query reads the device afresh; on another thread
    // it gives the last published state.
    static const INPUT_polled *polled(int device)
    {
        return reinterpret_cast<const INPUT_polled *>(INPUT_getstate(device, 6));
    }
};

TEST_F(Input, TheTableKeepsThirtyTwoDevices)
{
    // The keyboard and the mouse come first; 33 pads more than fill the table.
    for (int i = 0; i < 33; i++)
        fakepads::add(("Pad " + std::to_string(i)).c_str());
    fakepads::start();
    EXPECT_EQ(INPUT_getstate(0, 1), INPUT_MAX_DEVICES);
    EXPECT_EQ(INPUT_getstate(31, 1), INPUT_MAX_DEVICES);
    // Query 1 gives the device count for a number inside the table and 0 for one outside it.
    EXPECT_EQ(INPUT_getstate(32, 1), 0);
    EXPECT_EQ(INPUT_getstate(-1, 1), 0);
    ASSERT_NE(info(31), nullptr);
    // Two entries are taken already, so entry 31 holds pad 31 - 2 = 29, and pads 30 to 32 find no
    // room.
    EXPECT_STREQ(info(31)->productname, "Pad 29");
    EXPECT_EQ(INPUT_getstate(2, 8), 2);
    EXPECT_EQ(INPUT_getstate(1, 8), 3);
    EXPECT_EQ(INPUT_getstate(2, 5), 0); // not a state
    // INPUT_init runs once.
    fakepads::add("Late pad");
    INPUT_init();
    EXPECT_EQ(INPUT_getstate(0, 1), INPUT_MAX_DEVICES);
}

TEST_F(Input, APadThatCannotBeSetUpLeavesItsEntryToTheNext)
{
    fakepads::add("Broken").describable = false;
    fakepads::add("Good", 4, 0x1B, INPUT_ATTACHED | INPUT_FORCEFEEDBACK);
    fakepads::start();
    // The broken pad leaves no gap: the count is 2 + 1 = 3 and the good pad becomes device 2.
    ASSERT_EQ(INPUT_getstate(0, 1), 3);
    const INPUT_deviceinfo *d = info(2);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->productname, "Good");
    EXPECT_EQ(d->axismask, 0x1B);
    // Four buttons give one bit each, (1 << 4) - 1 = 0xF.
    EXPECT_EQ(d->buttonmask, 0xF);
    EXPECT_EQ(d->flags, INPUT_ATTACHED | INPUT_FORCEFEEDBACK);
    INPUT_axisinfo axis;
    // The range is set after the start and still has to come back, so it must be asked for at the
    // call.
    fakepads::rangeMin = 10;
    fakepads::rangeMax = 500;
    ASSERT_EQ(INPUT_getaxisinfo(2, 0, &axis), 1);
    EXPECT_EQ(axis.min, 10);
    EXPECT_EQ(axis.max, 500);
    EXPECT_STREQ(axis.name, "axis");
    EXPECT_EQ(INPUT_getaxisinfo(5, 0, &axis), 0);
}

TEST_F(Input, StatesArePublishedForOtherThreads)
{
    fakepads::Pad &p = fakepads::add("Pad");
    p.state.x = 100;
    p.state.buttons[3] = 0x80;
    fakepads::start();
    const INPUT_polled *s = polled(2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type & 0xFF, INPUT_TYPE_JOYSTICK);
    EXPECT_EQ(s->joy.x, 100);
    EXPECT_EQ(s->joy.buttons[3], 0x80);

    // Another thread sees the last published state and never reads the
    // device itself.
    fakepads::pads[0].state.x = 200;
    int seen = -1;
    // The thread is joined at once, so seen needs no lock. It must get 100 although the pad
    // already says 200.
    std::thread([&seen] { seen = polled(2)->joy.x; }).join();
    EXPECT_EQ(seen, 100);
    INPUT_update();
    std::thread([&seen] { seen = polled(2)->joy.x; }).join();
    EXPECT_EQ(seen, 200);

    // A read that fails clears the state.
    fakepads::pads[0].readable = false;
    // No INPUT_update is needed, because the query on this thread tries the read itself. The 200
    // and the pressed button must not linger.
    EXPECT_EQ(polled(2)->joy.x, 0);
    EXPECT_EQ(polled(2)->joy.buttons[3], 0);
}

TEST_F(Input, EffectsAreCreatedStartedAndModified)
{
    fakepads::add("Rumble", 4, 3, INPUT_ATTACHED | INPUT_FORCEFEEDBACK);
    fakepads::add("Plain", 4, 3, INPUT_ATTACHED);
    fakepads::start();
    EXPECT_EQ(FF_enable(3), 0);  // no force feedback
    EXPECT_EQ(FF_enable(0), 0);  // the keyboard
    ASSERT_EQ(FF_enable(2), 1);
    EXPECT_EQ(FF_enable(2), 0);  // already on

    INPUT_effectparams p{};
    p.type = INPUT_FF_CONSTANT;
    p.duration = 1000000;
    // Gain and direction are stored in hundredths: 100 becomes 10000 and 90 becomes 9000.
    p.gain = 100;
    p.trigger = 2;
    p.direction = 90;
    const int slot = FF_create(2, &p);
    ASSERT_EQ(slot, 0);
    const INPUT_effect *e = FF_geteffect(slot);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->gain, 10000);
    EXPECT_EQ(e->direction, 9000);
    EXPECT_EQ(e->trigger, 50);
    EXPECT_EQ(e->blockSize, 4);
    p.type = 13;
    // Failure is -1 because 0 is a valid slot.
    EXPECT_EQ(FF_create(2, &p), -1);

    // FF_start returns 0 for success, unlike FF_enable, which returns 1.
    EXPECT_EQ(FF_start(slot), 0);
    EXPECT_EQ(FF_isplaying(slot), 1);
    EXPECT_EQ(FF_start(5), -1); // a free slot

    // The duration is capped at 1,500,000 microseconds.
    const int32_t longer = 2000000;
    // A null pointer leaves that value as it is, so only the duration changes here.
    EXPECT_EQ(FF_modify(slot, 0, nullptr, &longer, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(FF_geteffect(slot)->duration, 1500000);
    EXPECT_EQ(fakepads::effects[0].duration, 1500000);
    // The same request is capped to 1500000 again, which equals the stored value, so nothing
    // changes and the result is 0.
    EXPECT_EQ(FF_modify(slot, 0, nullptr, &longer, nullptr, nullptr, nullptr, nullptr), 0);

    // With nothing given, mode 1 restarts a finite effect every call...
    fakepads::calls.clear();
    FF_modify(slot, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    FF_modify(slot, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(fakepads::calls, (std::vector<std::string>{"start 0", "start 0"}));
    // ...but not an endless effect that is playing.
    const int32_t endless = -1;
    fakepads::calls.clear();
    // A duration of -1 means endless and is not capped. The effect is already playing, so mode 2
    // sends an update without a new start.
    EXPECT_EQ(FF_modify(slot, 2, nullptr, &endless, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(FF_geteffect(slot)->duration, -1);
    EXPECT_EQ(fakepads::calls, (std::vector<std::string>{"update 0"}));
    fakepads::calls.clear();
    FF_modify(slot, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(fakepads::calls.empty());

    // Enabling again frees the device's slots.
    const int32_t gain = 50;
    EXPECT_EQ(FF_modify(slot, 3, nullptr, nullptr, &gain, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(FF_geteffect(slot)->gain, 5000);
    INPUT_release();
    // Releasing the layer empties the slot, so looking it up gives null.
    EXPECT_EQ(FF_geteffect(slot), nullptr);
}

TEST_F(Input, ThirtyTwoEffectSlots)
{
    fakepads::add("Rumble", 4, 3, INPUT_ATTACHED | INPUT_FORCEFEEDBACK);
    fakepads::start();
    ASSERT_EQ(FF_enable(2), 1);
    INPUT_effectparams p{};
    p.trigger = -1;
    // Slots are handed out from the lowest up, and creating an effect takes one even if it is
    // never started.
    for (int i = 0; i < INPUT_MAX_EFFECTS; i++)
        ASSERT_EQ(FF_create(2, &p), i);
    EXPECT_EQ(FF_create(2, &p), -1);
    // A trigger of -1 is stored unchanged, while the 2 in the test above became 50.
    EXPECT_EQ(FF_geteffect(0)->trigger, -1);
}

} // namespace
