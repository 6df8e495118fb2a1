// The SDL pad back end on SDL's virtual joysticks: a pad SDL has a mapping
// for is read through the mapping, another as a plain joystick.
#include <gtest/gtest.h>

#include "pc/input.h"
#include "pc/joystick.h"

#include <SDL.h>

#include <cstring>

namespace {

class Joystick : public ::testing::Test {
protected:
    void SetUp() override
    {
        INPUT_release();
        INPUT_setbackend(nullptr);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        INPUT_release();
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    static SDL_Joystick *attach(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        // Held open so that its values can be set.
        return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    static const INPUT_deviceinfo *info(int device)
    {
        return reinterpret_cast<const INPUT_deviceinfo *>(INPUT_getstate(device, 2));
    }
    static const INPUT_joystate &state(int device)
    {
        return reinterpret_cast<const INPUT_polled *>(INPUT_getstate(device, 6))->joy;
    }
};

TEST_F(Joystick, APlainJoystickGivesItsAxesButtonsAndHats)
{
    SDL_Joystick *wheel = attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 5, 1);
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(INPUT_init(), 1);
    ASSERT_EQ(INPUT_getstate(0, 1), 3); // the keyboard, the mouse and the wheel
    const INPUT_deviceinfo *d = info(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, INPUT_TYPE_JOYSTICK | 6 << 8);
    EXPECT_EQ(d->flags & (INPUT_ATTACHED | INPUT_MAPPED), INPUT_ATTACHED);
    EXPECT_EQ(d->axismask, 0x7);
    EXPECT_EQ(d->buttonmask, 0x1F);
    EXPECT_EQ(d->hatmask, 1);

    SDL_JoystickSetVirtualAxis(wheel, 0, -32768);
    SDL_JoystickSetVirtualAxis(wheel, 1, 32767);
    SDL_JoystickSetVirtualButton(wheel, 4, 1);
    SDL_JoystickSetVirtualHat(wheel, 0, SDL_HAT_RIGHT);
    INPUT_update();
    const INPUT_joystate &s = state(2);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 65535);
    EXPECT_EQ(s.z, 32768);
    EXPECT_EQ(s.buttons[4], 0x80);
    EXPECT_EQ(s.buttons[3], 0);
    EXPECT_EQ(s.pov[0], 9000u);
    EXPECT_EQ(s.pov[1], 0xFFFFFFFFu);
    INPUT_axisinfo axis;
    ASSERT_EQ(INPUT_getaxisinfo(2, 0, &axis), 1);
    EXPECT_EQ(axis.min, 0);
    EXPECT_EQ(axis.max, 65535);
    SDL_JoystickClose(wheel);
}

TEST_F(Joystick, AMappedPadIsReadThroughItsMapping)
{
    // SDL maps a virtual game controller itself: a b x y back guide start,
    // the stick clicks, the shoulders, the direction pad as buttons 11..14,
    // the sticks and triggers as axes 0..5.
    SDL_Joystick *raw = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(INPUT_init(), 1);
    ASSERT_EQ(INPUT_getstate(0, 1), 3);
    const INPUT_deviceinfo *d = info(2);
    ASSERT_NE(d, nullptr);
    EXPECT_STRNE(d->productname, "");
    EXPECT_EQ(d->flags & INPUT_MAPPED, INPUT_MAPPED);
    EXPECT_EQ(d->axismask, 0xDB);
    EXPECT_EQ(d->buttonmask, 0x1FFF);

    SDL_JoystickSetVirtualAxis(raw, 0, 16384);  // left stick right of centre
    SDL_JoystickSetVirtualAxis(raw, 3, -32768); // right stick up
    SDL_JoystickSetVirtualAxis(raw, 5, 32767);  // right trigger in
    SDL_JoystickSetVirtualButton(raw, 0, 1);    // A
    SDL_JoystickSetVirtualButton(raw, 6, 1);    // start
    INPUT_update();
    INPUT_joystate s = state(2);
    EXPECT_EQ(s.x, 16384 + 32768);
    EXPECT_EQ(s.y, 32768);
    EXPECT_EQ(s.ry, 0);
    EXPECT_EQ(s.rx, 32768);
    EXPECT_EQ(s.slider[1], 65534);
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[7], 0x80); // the right trigger, pressed past half way
    EXPECT_EQ(s.buttons[8], 0x80); // start is the game's button 8
    EXPECT_EQ(s.buttons[1], 0);

    // The direction pad drives the stick to its limits.
    SDL_JoystickSetVirtualButton(raw, 11, 1); // up
    SDL_JoystickSetVirtualButton(raw, 13, 1); // left
    INPUT_update();
    s = state(2);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.pov[0], 31500u);
    SDL_JoystickClose(raw);
}

} // namespace
