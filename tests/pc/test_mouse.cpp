// The mouse: both access modes, limits, clamping, the wheel and the cursor.
#include "window.h"

#include <thread>

namespace {
const MOUSE_state &polled() { return *reinterpret_cast<const MOUSE_state *>(MOUSE_getstate(6)); }
} // namespace

TEST_F(WindowTest, DeviceMotionIsClampedToTheLimits)
{
    MOUSE_setlimits(0, 0, 0, 640, 480, 1200);
    ASSERT_EQ(MOUSE_setstate(7, 6), 1); // the device, not exclusive
    EXPECT_EQ(MOUSE_getstate(7), 6);
    GRAPH_pump(); // the pointer moves that set-up made
    polled();
    MOUSE_setstate(3, 20);
    MOUSE_setstate(4, 100);
    motion(300, 300, -50, 30);
    GRAPH_pump();
    MOUSE_state s = polled();
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.x, 0);   // 20 - 50, clamped
    EXPECT_EQ(s.y, 130); // motion is relative: the pointer's position is not read
    // Motion is taken once.
    EXPECT_EQ(polled().x, 0);
    motion(0, 0, 1000, 1000);
    motion(0, 0, 5, 5);
    GRAPH_pump();
    s = polled();
    EXPECT_EQ(s.x, 640);
    EXPECT_EQ(s.y, 480);

    // Without clamping the sum goes on; coordinate mode 3 takes the motion
    // as the position.
    MOUSE_setstate(9, 0);
    motion(0, 0, 10, -600);
    GRAPH_pump();
    s = polled();
    EXPECT_EQ(s.x, 650);
    EXPECT_EQ(s.y, -120);
    MOUSE_setstate(8, 3);
    motion(0, 0, 7, -3);
    GRAPH_pump();
    s = polled();
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.y, -3);
    EXPECT_EQ(MOUSE_getstate(8), 3);
    EXPECT_EQ(MOUSE_getstate(9), 0);
}

TEST_F(WindowTest, ButtonsReadPerAccessMode)
{
    MOUSE_setlimits(0, 0, 0, 640, 480, 1200);
    EXPECT_EQ(MOUSE_getstate(7), MOUSE_ACCESS_CURSOR);
    button(SDL_BUTTON_LEFT, true, 10, 10);
    button(SDL_BUTTON_MIDDLE, true, 10, 10);
    GRAPH_pump();
    MOUSE_state s = polled();
    EXPECT_EQ(s.buttons[0], 0x70);
    EXPECT_EQ(s.buttons[1], 0);
    EXPECT_EQ(s.buttons[2], 0x70);
    EXPECT_EQ(s.buttons[3], 0);
    MOUSE_setstate(7, 6);
    s = polled();
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[2], 0x80);
    button(SDL_BUTTON_LEFT, false, 10, 10);
    button(SDL_BUTTON_RIGHT, true, 10, 10);
    GRAPH_pump();
    s = polled();
    EXPECT_EQ(s.buttons[0], 0);
    EXPECT_EQ(s.buttons[1], 0x80);
}

TEST_F(WindowTest, CursorFollowsTheWindowsMouseMessagesInsideItsRectangle)
{
    MOUSE_setlimits(0, 0, 0, 640, 480, 1200);
    motion(123, 45, 0, 0);
    GRAPH_pump();
    MOUSE_state s = polled();
    EXPECT_EQ(s.x, 123);
    EXPECT_EQ(s.y, 45);
    // Points outside the rectangle are clamped into it.
    MOUSE_setlimits(100, 50, 0, 300, 200, 1200);
    motion(10, 400, 0, 0);
    GRAPH_pump();
    s = polled();
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y, 200);
    // Setting the position moves the cursor, clamped.
    MOUSE_setstate(3, 250);
    MOUSE_setstate(4, 0);
    int x, y, b;
    MOUSE_getcursor(&x, &y, &b);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 50);
    // From another thread the move is handed to the game thread.
    std::thread mover([] { MOUSE_setcursor(1000, 1000); });
    mover.join();
    MOUSE_getcursor(&x, &y, nullptr);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    GRAPH_pump();
}

TEST_F(WindowTest, WheelAddsUpWithinItsLimits)
{
    MOUSE_setlimits(0, 0, 0, 640, 480, 1200);
    wheel(3);
    GRAPH_pump();
    EXPECT_EQ(polled().wheel, 360);
    EXPECT_EQ(polled().wheel, 360); // taken once
    wheel(-5);
    GRAPH_pump();
    EXPECT_EQ(polled().wheel, 0);
    wheel(20);
    GRAPH_pump();
    EXPECT_EQ(polled().wheel, 1200);
    MOUSE_setstate(5, 600);
    EXPECT_EQ(polled().wheel, 600);
    // The device mode reads the wheel as the device's third axis.
    MOUSE_setstate(7, 6);
    wheel(-1);
    GRAPH_pump();
    EXPECT_EQ(polled().wheel, 480);
}

TEST(Mouse, WithoutAWindowThereIsNoDevice)
{
    ASSERT_EQ(GRAPH_gethwnd(), nullptr);
    MOUSE_init();
    EXPECT_EQ(MOUSE_hasdevice(), 0);
    EXPECT_EQ(MOUSE_getstate(2), 0);
    // Polling still answers.
    EXPECT_NE(MOUSE_getstate(6), 0);
}
