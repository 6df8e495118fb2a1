// The device layer's keyboard reader, alone and registered with the controls
// service.
#include <gtest/gtest.h>

#include "cmn/bytes.h"
#include "match/rng.h"
#include "netplay/netplay.h"
#include "shell/display.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/sysdevice.h"

#include <cstring>

namespace {

uint8_t keys[256];
int nextTyped;

const uint8_t *keyboardState() { return keys; }
int typed()
{
    int t = nextTyped;
    nextTyped = 0;
    return t;
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        GAME_getHardwareInfo()->cpuMHz = 0;
        RNG_seed(1);
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        std::memset(keys, 0, sizeof keys);
        nextTyped = 0;
        SYSDEVICE_setKeyboardSource(keyboardState, typed);
        NETPLAY_service(NETPLAY_OP_START, nullptr, 0);
        PADS_service(PADS_OP_START, nullptr, 0);
    }
    void TearDown() override
    {
        PADS_service(PADS_OP_STOP, nullptr, 0);
        NETPLAY_service(NETPLAY_OP_STOP, nullptr, 0);
        SYSDEVICE_setKeyboardSource(nullptr, nullptr);
    }
    static DeviceState read()
    {
        InputDeviceDesc desc{};
        DeviceState s{};
        SYSDEVICE_readKeyboard(&desc, &s);
        return s;
    }
    static void press(int scancode, bool down = true) { keys[scancode] = down ? 0x80 : 0; }
};

TEST_F(Keyboard, DirectionsButtonsAndHotkeys)
{
    press(200); // up arrow
    press(75);  // keypad 4
    press(30);  // A: button 0
    press(57);  // Space: button 9
    press(1);   // Esc
    press(59);  // F1, after Esc in the table
    DeviceState s = read();
    EXPECT_EQ(s.present, 1);
    EXPECT_EQ(s.buttons, PADS_UP | PADS_LEFT | PADS_BUTTON0 | PADS_BUTTON0 << 9);
    EXPECT_EQ(s.code, SYSDEVICE_HOTKEY_F1);
    std::memset(keys, 0, sizeof keys);
    press(21);
    press(11);
    EXPECT_EQ(read().code, SYSDEVICE_HOTKEY_Y);

    // Space moved to button 0: A presses nothing, Space button 0 only.
    PADS_setKey(57, 1);
    std::memset(keys, 0, sizeof keys);
    press(30);
    EXPECT_EQ(read().buttons, 0);
    press(57);
    EXPECT_EQ(read().buttons, PADS_BUTTON0);

    // The platform keyboard, with no window: nothing is written.
    SYSDEVICE_setKeyboardSource(nullptr, nullptr);
    EXPECT_EQ(read().present, 0);
}

TEST_F(Keyboard, TypedKeysOutsideTheMatchOnly)
{
    nextTyped = 0x4800;
    EXPECT_EQ(read().typed, 0x4800);
    PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_MATCH);
    nextTyped = 'a';
    EXPECT_EQ(read().typed, 0);
    EXPECT_EQ(nextTyped, 'a'); // left in the queue
}

TEST_F(Keyboard, RegisteredKeyboardInTheFrontEnd)
{
    InputDeviceDesc desc{};
    desc.kind = PADS_KIND_KEYBOARD;
    desc.read = SYSDEVICE_readKeyboard;
    ASSERT_EQ(PADS_addDevice(&desc), 0);
    auto tick = [] {
        PADS_service(PADS_OP_SEND, nullptr, 0);
        EXPECT_EQ(PADS_service(PADS_OP_RECEIVE, nullptr, 0), 1);
        uint8_t focus[PADS_RECORD_BYTES];
        PADS_service(PADS_OP_READ_FOCUS, focus, 0);
        return bytes::getLE32(focus + 12);
    };
    press(60); // F2 held: not yet reported
    press(208);
    EXPECT_EQ(tick(), PADS_KEY_DOWN | PADS_KEY_NO_PRESS);
    EXPECT_EQ(PADS_service(PADS_OP_FIRST_CODE, nullptr, 0), 0);
    press(60, false);
    press(208, false);
    press(30);
    nextTyped = 'a';
    EXPECT_EQ(tick(), PADS_KEY_SELECT | 'a');
    EXPECT_EQ(PADS_service(PADS_OP_FIRST_CODE, nullptr, 0), 3);
    EXPECT_EQ(PADS_readTypedKey(), 'a');
}

} // namespace

namespace {

TEST(KnownDevices, ProductNamesGiveTheirKinds)
{
    struct Case {
        const char *name;
        int kind;
    } cases[] = {
        {"Gravis GamePad Pro USB", 7}, // entries 5 and 6 fail, 7 matches with "USB"
        {"Logitech WingMan", 14},      // blank-free, no longer entry 13's own name
        {"keyboard", 1},
        {"GamePad", 6},                // a shortened form of entry 6's name
        {"Side", 21},                  // entry 19 is Microsoft..., entry 21 begins with it
        {"Logitech Cordless Pad", 0},
        {"A Name Longer Than Any Entry Of The Table And Its Suffixes Put Together, Surely", 0},
        {"", 0},
        {"   ", 0},                    // no name: no known controller
    };
    for (const Case &c : cases)
        EXPECT_EQ(SYSDEVICE_findKnownDevice(c.name, 12), c.kind) << c.name;
    EXPECT_EQ(SYSDEVICE_findKnownDevice(nullptr), 0);
    EXPECT_EQ(SYSDEVICE_knownDevices[13].picture, 0x57494E47u); // "WING"
}

TEST(KnownDevices, VendorMapsAndKindsByName)
{
    int16_t map[12] = {};
    EXPECT_EQ(SYSDEVICE_getDefaultMap("Logitech Cordless Pad", map), 14);
    const int16_t first[12] = {1, 2, 3, 4, 5, 10, 7, 8, 9, 6, 11, 0};
    EXPECT_EQ(std::memcmp(map, first, sizeof map), 0);
    EXPECT_EQ(SYSDEVICE_getDefaultMap("gravis pad", map), 7);
    EXPECT_EQ(map[3], 5);
    EXPECT_EQ(SYSDEVICE_getDefaultMap("Unknown", map), 3);
    EXPECT_EQ(map[3], 5); // untouched

    EXPECT_EQ(PADS_findKindByName("pad usb"), 3); // no entry, no vendor
    EXPECT_EQ(PADS_deviceFromName("gravis gamepad pro (usb)"), 7);
    EXPECT_EQ(PADS_deviceFromName("GamePad"), 6);       // exactly, not a shortened form
    EXPECT_EQ(PADS_deviceFromName("Game"), 3);
    EXPECT_EQ(PADS_deviceFromName("Logitech WingMan"), 14); // vendor map: blank in entry 13
    EXPECT_EQ(PADS_deviceFromName("Microsoft X"), 20);
}

} // namespace
