// The device layer's keyboard reader, alone and registered with the controls
// service.
#include <gtest/gtest.h>

#include "cmn/bytes.h"
#include "match/rng.h"
#include "data/text.h"
#include "netplay/netplay.h"
#include "pc/timer.h"
#include "shell/display.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/sysdevice.h"
#include "frontend/fer.h"
#include "match/aimatch.h"
#include "pc/input.h"
#include "tests/pc/fakepads.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
        TIMER_testMode(1);
        NETPLAY_service(NETPLAY_OP_START, nullptr, 0);
        PADS_service(PADS_OP_START, nullptr, 0);
    }
    void TearDown() override
    {
        // Key pairs live in the settings record and survive its defaults:
        // put them back so that no test sees another's remap.
        PADS_restoreDefaultKeys();
        PADS_service(PADS_OP_STOP, nullptr, 0);
        NETPLAY_service(NETPLAY_OP_STOP, nullptr, 0);
        TIMER_testMode(0);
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
        TIMER_testAdvance(2); // the record comes back once the session's pump has run twice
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

TEST_F(Keyboard, TypedCharactersComeOneRecordApart)
{
    InputDeviceDesc desc{};
    desc.kind = PADS_KIND_KEYBOARD;
    desc.read = SYSDEVICE_readKeyboard;
    ASSERT_EQ(PADS_addDevice(&desc), 0);
    // The queue holds "Kaa": each character is followed by a record
    // without one, so the front end sees a press and a release of each.
    static const char *queue;
    queue = "Kaa";
    SYSDEVICE_setKeyboardSource(keyboardState, [] { return *queue ? (int)(uint8_t)*queue++ : 0; });
    std::vector<uint32_t> words;
    for (int i = 0; i < 7; i++) {
        PADS_service(PADS_OP_SEND, nullptr, 0);
        TIMER_testAdvance(2);
        PADS_service(PADS_OP_RECEIVE, nullptr, 0);
        uint8_t focus[PADS_RECORD_BYTES];
        PADS_service(PADS_OP_READ_FOCUS, focus, 0);
        words.push_back(bytes::getLE32(focus + 12));
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{'K', 0, 'a', 0, 'a', 0, 0}));

    // Return held selects; its typed 13 stays in bytes 10-11 only.
    SYSDEVICE_setKeyboardSource(keyboardState, typed);
    press(28);
    nextTyped = 13;
    PADS_service(PADS_OP_SEND, nullptr, 0);
    TIMER_testAdvance(2);
    PADS_service(PADS_OP_RECEIVE, nullptr, 0);
    uint8_t focus[PADS_RECORD_BYTES];
    PADS_service(PADS_OP_READ_FOCUS, focus, 0);
    EXPECT_EQ(bytes::getLE32(focus + 12), PADS_KEY_SELECT);
    EXPECT_EQ(bytes::getLE16(focus + 10), 13);
}

TEST_F(Keyboard, KeyForRemap)
{
    EXPECT_EQ(PADS_readKeyForRemap(), 0); // no keyboard registered
    InputDeviceDesc desc{};
    desc.kind = PADS_KIND_KEYBOARD;
    desc.read = SYSDEVICE_readKeyboard;
    ASSERT_EQ(PADS_addDevice(&desc), 0);
    auto typedKey = [](int c) {
        nextTyped = c;
        PADS_service(PADS_OP_SEND, nullptr, 0);
        TIMER_testAdvance(2);
        PADS_service(PADS_OP_RECEIVE, nullptr, 0);
        return PADS_readKeyForRemap();
    };
    TEXT_setLanguage(0);
    EXPECT_EQ(typedKey('k'), 'k');
    EXPECT_EQ(typedKey('5'), 0); // the digits are refused
    EXPECT_EQ(typedKey('^'), '^');
    TEXT_setLanguage(3);
    EXPECT_EQ(typedKey('^'), 0);
    TEXT_setLanguage(2);
    EXPECT_EQ(typedKey('5'), '5'); // on a French keyboard the digits are shifted
    EXPECT_EQ(typedKey(':'), 0);
    TEXT_setLanguage(0);
    press(54); // right Shift, nothing typed
    EXPECT_EQ(typedKey(0), 0x9400);
    press(15);
    EXPECT_EQ(typedKey(0), 0x9200); // Tab comes first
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

namespace {

std::map<std::string, std::string> files; // by name: the fake file system
int saves;

void *loadFile(const char *name, int *size)
{
    auto it = files.find(name);
    if (it == files.end())
        return nullptr;
    void *buffer = std::malloc(it->second.size() + 1);
    std::memcpy(buffer, it->second.data(), it->second.size());
    *size = (int)it->second.size();
    return buffer;
}
void freeFile(void *buffer) { std::free(buffer); }
int saveFile(const char *name, const void *data, int size)
{
    saves++;
    files[name] = std::string(static_cast<const char *>(data), (size_t)size);
    return 1;
}

MOUSE_state mouse;
bool mouseAttached;
const MOUSE_state *mouseState(int) { return mouseAttached ? &mouse : nullptr; }

// The device layer on scripted pads and files.
class Devices : public ::testing::Test {
protected:
    void SetUp() override
    {
        GAME_getHardwareInfo()->cpuMHz = 0;
        RNG_seed(1);
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        files.clear();
        saves = 0;
        SYSDEVICE_setFileFunctions(loadFile, freeFile, saveFile);
        fakepads::reset();
        NETPLAY_service(NETPLAY_OP_START, nullptr, 0);
        PADS_service(PADS_OP_START, nullptr, 0);
        SYSDEVICE_purge();
    }
    void TearDown() override
    {
        SYSDEVICE_purge();
        PADS_service(PADS_OP_STOP, nullptr, 0);
        NETPLAY_service(NETPLAY_OP_STOP, nullptr, 0);
        fakepads::stop();
        fakepads::reset();
        SYSDEVICE_setFileFunctions(nullptr, nullptr, nullptr);
        SYSDEVICE_setMouseSource(nullptr);
    }
    static void startDevices()
    {
        fakepads::start();
        SYSDEVICE_initAll();
    }
    static DeviceState readPad(int position)
    {
        DeviceState s{};
        PADS_pollDevice(position, &s, 1, 1);
        return s;
    }
};

TEST_F(Devices, WithNoPadTheReportIsWrittenEmpty)
{
    startDevices();
    ASSERT_EQ(files.count(SYSDEVICE_REPORT), 1u);
    EXPECT_EQ(files[SYSDEVICE_REPORT], "");
    EXPECT_EQ(PADS_getDeviceCount(), 0); // no window here: no keyboard or mouse either
    EXPECT_EQ(OPTIONS_getButtonMapState(OPTIONS_getCurrent()), 1);
    // Only the first start-up acts.
    SYSDEVICE_initAll();
    EXPECT_EQ(saves, 1);
}

TEST_F(Devices, PadsAreRecognisedReportedAndRegistered)
{
    fakepads::add("Logitech Cordless Pad", 1);      // no entry matches: vendor map
    fakepads::add("Gravis GamePad Pro USB", 20);    // a known controller
    fakepads::add("Unplugged", 4, 3, 0);            // not attached: neither registered nor reported
    fakepads::add("Some Pad", 13, 0xDB);            // nothing known: the generic kind
    fakepads::add("Logitech Mapped Pad", 13, 0xDB, INPUT_ATTACHED | INPUT_MAPPED); // buttons in order already
    startDevices();
    EXPECT_EQ(files[SYSDEVICE_REPORT], "NO\t\"Logitech Cordless Pad\"\nYES\t\"Gravis GamePad Pro USB\"\nNO\t\"Some "
                                       "Pad\"\nNO\t\"Logitech Mapped Pad\"\n");
    ASSERT_EQ(PADS_getDeviceCount(), 4);
    EXPECT_EQ(PADS_getDeviceDesc(3)->kind, 3);
    EXPECT_EQ(PADS_getDeviceDesc(3)->cells[5], 0);
    const InputDeviceDesc *d = PADS_getDeviceDesc(0);
    EXPECT_EQ(d->kind, 14);
    EXPECT_EQ(d->inputIndex, 2);
    EXPECT_EQ(d->buttonCount, 2); // one button counts as two
    EXPECT_EQ(d->customMap, 1);
    EXPECT_EQ(d->cells[5], 10);   // the first vendor map
    EXPECT_EQ(d->cells[9], 6);
    EXPECT_EQ(d->axisMin, 0);
    EXPECT_EQ(d->axisMax, 65535);
    EXPECT_EQ(d->read, SYSDEVICE_readJoystick);
    d = PADS_getDeviceDesc(1);
    EXPECT_EQ(d->kind, 7);
    EXPECT_EQ(d->buttonCount, 16); // twenty buttons count as sixteen
    EXPECT_EQ(d->cells[0], 0);
    d = PADS_getDeviceDesc(2);
    EXPECT_EQ(d->kind, 3);
    EXPECT_EQ(d->inputIndex, 5);
    EXPECT_EQ(d->buttonCount, 13);
    EXPECT_EQ(d->axisMask, 0xDB);
    char name[260] = {};
    SYSDEVICE_getDeviceName(5, name);
    EXPECT_STREQ(name, "Some Pad");
}

TEST_F(Devices, ConfigDatEntriesGiveKindCountAndCells)
{
    // The user's file comes first; the data file only when it has no entry.
    files[SYSDEVICE_DATA_CONFIG] = "\"My Pad\" 8 \"x\" 0  1 2 3 4 5 6 7 8 9 10 11 12 0 0 0 0\n";
    files[SYSDEVICE_USER_CONFIG] =
        "\"My Pad\" 6 \"x\" 0  1 2 3 4 5 6 7 8 9 10 11 12 0 0 0 0\n"                  // no known controller
        "\"my pad\" 10 \"x\" 0  2 1 0 0 0 0 0 0 0 0 -1 0 0 0 0 0\n";                   // not it either
    fakepads::add("My Pad", 4);
    fakepads::add("Gravis GamePad Pro", 4);
    files[SYSDEVICE_DATA_CONFIG] +=
        "\"Gravis GamePad Pro\" 40 \"second\" 0  3 4 1 2 0 0 0 0 0 0 0 0 9 9 9 9\n";
    startDevices();
    EXPECT_EQ(files[SYSDEVICE_REPORT], "NO\t\"My Pad\"\nYES\t\"Gravis GamePad Pro\"\n");
    const InputDeviceDesc *d = PADS_getDeviceDesc(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, 7);
    EXPECT_EQ(d->buttonCount, 16);
    EXPECT_EQ(d->cells[0], 3);
    EXPECT_EQ(d->cells[3], 2);
    EXPECT_EQ(d->cells[11], 0);
    // The start-up stored the entry's map as kind 7's, with the entry's name.
    GameOptions *o = OPTIONS_getCurrent();
    EXPECT_EQ(OPTIONS_getCustomMapFlag(o, 7), 1);
    EXPECT_EQ(OPTIONS_getButtonCell(o, 7, 0), 3);
    char name[44];
    OPTIONS_getDeviceName(o, 7, name, sizeof name);
    EXPECT_STREQ(name, "GravisGamePadPro");
    // A kind with a custom map of its own keeps its cells.
    EXPECT_EQ(OPTIONS_getCustomMapFlag(o, 14), 0);

    // Reloading kind 7's map reads it again; with no entry the cells are 0.
    OPTIONS_setButtonCell(o, 7, nullptr, 0, 5);
    PADS_reloadDeviceMap(7);
    EXPECT_EQ(OPTIONS_getButtonCell(o, 7, 0), 3);
    EXPECT_EQ(OPTIONS_getCustomMapFlag(o, 7), 0);
    files.clear();
    PADS_reloadDeviceMap(7);
    EXPECT_EQ(OPTIONS_getButtonCell(o, 7, 0), 0);
}

TEST(ConfigDat, EntriesAreParsedAndMatched)
{
    auto parse = [](const std::string &text, const char *device, int *count, int16_t *cells) {
        return SYSDEVICE_parseConfigMap(text.data(), (int)text.size(), device, count, cells);
    };
    int count = -5;
    int16_t cells[12];
    std::fill(cells, cells + 12, 77);
    // Two matching entries, the first naming no known controller: the second
    // gives the result, its count and its cells 0..11.
    const std::string two = "\"Pad (USB)\" 4 \"a\" 1  1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
                            "\"AxisPad\" 1 \"b\" 1  2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 1\n"
                            "\"Axis Pad\" 9 \"c\" 1  9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n";
    EXPECT_EQ(parse(two, "pad usb", &count, cells), 0); // matches, but is no known controller
    EXPECT_EQ(count, -5);
    EXPECT_EQ(parse(two, "axis pad", &count, cells), 12);
    EXPECT_EQ(count, 2); // clamped to 2..16
    EXPECT_EQ(cells[0], 2);
    EXPECT_EQ(cells[11], 13);

    // An entry with only ten numbers stops after the tenth; the next entry is
    // read normally.
    const std::string ten = "\"DestroyerTiltpad\" 12 \"x\" 0  1 2 3 4 5 6 7 8 9 10\n"
                            "\"GamePad\" 12 \"y\" 0  5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5\n";
    std::fill(cells, cells + 12, 77);
    EXPECT_EQ(parse(ten, "Destroyer Tiltpad", &count, cells), 4);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(cells[9], 10);
    EXPECT_EQ(cells[10], 0);
    EXPECT_EQ(parse(ten, "GamePad", &count, cells), 6);
    EXPECT_EQ(cells[10], 5);

    // Broken entries end the reading; a long name is cut, never overflows.
    EXPECT_EQ(parse("\"GamePad 12 \"y\" 0 1 2", "GamePad", &count, cells), 0);       // no closing quote
    EXPECT_EQ(parse("\"GamePad\" x \"y\" 0 1 2", "GamePad", &count, cells), 0);      // no count
    EXPECT_EQ(parse("\"GamePad\" 2 3 4\n\"GamePad\" 2 \"y\" 0 1", "GamePad", &count, cells), 0);
    EXPECT_EQ(parse("\"GamePad\" 2 \"y\" 0", "GamePad", &count, cells), 6);           // end of file: no cells
    EXPECT_EQ(cells[0], 0);
    const std::string longName = "\"GamePad" + std::string(5000, 'x') + "\" 2 \"" + std::string(5000, 'y') +
                                 "\" 0 1\n\"GamePad\" 3 \"z\" 0 4";
    EXPECT_EQ(parse(longName, "GamePad", &count, cells), 6);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(parse("", "GamePad", &count, cells), 0);
    EXPECT_EQ(SYSDEVICE_parseConfigMap(nullptr, 3, "GamePad", &count, cells), 0);
}

TEST_F(Devices, PadReaderLatchesAndScaling)
{
    fakepads::Pad &p = fakepads::add("Some Pad", 12, 0x1B); // x, y, z... x and y rotation
    (void)p;
    startDevices();
    auto &state = fakepads::pads[0].state;
    // Resting at the centre, never touched: nothing but the present flag.
    DeviceState s = readPad(0);
    EXPECT_EQ(s.present, 1);
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(s.stick2x, 0);
    // A stick at its limit while the analog latch is clear: a direction, no
    // stick value.
    state.x = 65535;
    s = readPad(0);
    EXPECT_EQ(s.buttons & PADS_DIRECTIONS, PADS_RIGHT);
    EXPECT_EQ(s.stick1x, 0);
    EXPECT_EQ(s.stick2x, 127);
    EXPECT_EQ(s.flags, 0);
    // Back at the centre: no direction.
    state.x = 32768;
    s = readPad(0);
    EXPECT_EQ(s.buttons & PADS_DIRECTIONS, 0);
    // An intermediate value sets the latch; the limit then gives 255.
    state.x = 40000;
    s = readPad(0);
    EXPECT_EQ(s.flags, 1);
    EXPECT_EQ(s.stick1x, 40000 * 255 / 65535);
    state.x = 65535;
    state.y = 0;
    state.rx = 0;
    state.buttons[0] = state.buttons[9] = state.buttons[12] = 0x80;
    s = readPad(0);
    EXPECT_EQ(s.stick1x, 255);
    EXPECT_EQ(s.stick1y, 0);
    EXPECT_EQ(s.stick2x, 0);
    EXPECT_EQ(s.stick2y, 127);
    EXPECT_EQ(s.buttons & PADS_DIRECTIONS, PADS_RIGHT | PADS_UP);
    EXPECT_EQ(s.buttons & PADS_BUTTONS, PADS_BUTTON0 | PADS_BUTTON0 << 9); // buttons 10..15 do not count
}

TEST_F(Devices, PadReaderScalesByTheRangeAndSkipsAnEmptyOne)
{
    fakepads::rangeMin = 1000;
    fakepads::rangeMax = 3000;
    fakepads::add("Some Pad", 4, 0x3);
    startDevices();
    auto &state = fakepads::pads[0].state;
    state.x = 2000;
    state.y = 3000;
    DeviceState s = readPad(0);
    EXPECT_EQ(s.stick1x, 127); // (2000 - 1000) * 255 / 2000
    EXPECT_EQ(s.stick1y, 255); // never above 255
    state.x = 500;             // below the range
    s = readPad(0);
    EXPECT_EQ(s.stick1x, 0);

    // An empty or upside-down range is not scaled.
    InputDeviceDesc desc = *PADS_getDeviceDesc(0);
    desc.axisMin = desc.axisMax = 0;
    desc.analogLatch = 1;
    state.x = 12345;
    s = {};
    SYSDEVICE_readJoystick(&desc, &s);
    EXPECT_EQ(s.stick1x, 0);
}

TEST_F(Devices, TouchedByAButtonAlone)
{
    fakepads::add("Some Pad", 4, 0x3);
    startDevices();
    auto &state = fakepads::pads[0].state;
    state.buttons[1] = 0x80;
    DeviceState s = readPad(0);
    EXPECT_EQ(s.buttons, PADS_BUTTON0 << 1);
    state.buttons[1] = 0;
    s = readPad(0);
    EXPECT_EQ(s.stick2x, 127); // touched for good
}

TEST_F(Devices, MouseReader)
{
    SYSDEVICE_setMouseSource(mouseState);
    mouse = {};
    mouse.x = 1000;
    mouse.y = 100;
    mouse.wheel = -240;
    mouse.buttons[1] = 0x80;
    InputDeviceDesc desc{};
    DeviceState s{};
    mouseAttached = false;
    SYSDEVICE_readMouse(&desc, &s);
    EXPECT_EQ(s.present, 0);
    mouseAttached = true;
    SYSDEVICE_readMouse(&desc, &s);
    EXPECT_EQ(s.present, 1);
    EXPECT_EQ(s.mousePosition & 0x7FF, 616u); // 640 - 24
    EXPECT_EQ(s.mousePosition >> 11 & 0x7FF, 100u);
    EXPECT_EQ(s.mouseWord & 0x7FF, (uint32_t)-2 & 0x7FF);
    EXPECT_EQ(s.mouseWord >> 11, 2u); // right button only
    FER_setOrigin(16.0f, 8.0f);
    s = {};
    SYSDEVICE_readMouse(&desc, &s);
    EXPECT_EQ(s.mousePosition & 0x7FF, 600u);
    EXPECT_EQ(s.mousePosition >> 11 & 0x7FF, 92u);
    FER_setOrigin(0.0f, 0.0f);
}

TEST_F(Devices, ForceFeedbackPadsPushOnceAndRumble)
{
    fakepads::add("Wheel", 4, 3, INPUT_ATTACHED | INPUT_FORCEFEEDBACK, 6);
    fakepads::add("Pad", 4, 3, INPUT_ATTACHED);
    startDevices();
    EXPECT_EQ(fakepads::calls, (std::vector<std::string>{"reset 0", "create 0", "update 0", "start 0"}));
    ASSERT_EQ(fakepads::effects.size(), 1u);
    const INPUT_effect &push = fakepads::effects[0];
    int32_t magnitude;
    std::memcpy(&magnitude, push.block, 4);
    EXPECT_EQ(magnitude, 10000);
    EXPECT_EQ(push.duration, 1000000);
    EXPECT_EQ(push.gain, 10000);
    EXPECT_EQ(push.direction, 9000); // a wheel pushes sideways
    EXPECT_EQ(SYSDEVICE_effectSlot(2), 0);
    EXPECT_EQ(SYSDEVICE_effectSlot(3), -1);

    // Controller slot 0 on this machine's first local position, the wheel.
    uint8_t block[PADS_BLOCK_BYTES] = {};
    bytes::putLE16(block + 12, (uint16_t)(PADS_MOVE_REPORTED | 3 << 1 | 0 << 5 | PADS_MOVE_RIGHT));
    PADS_storeBlock(block);
    PADS_processSideMoves();
    PADS_sendSelects(AI_assignController);
    ASSERT_EQ(PADS_rumbleSlot(0), 2);
    fakepads::calls.clear();
    EXPECT_EQ(SYSDEVICE_rumble(0, 1, 0, 3), 1);
    EXPECT_EQ(fakepads::effects[0].duration, 200000);
    EXPECT_EQ(fakepads::effects[0].gain, 2000);
    EXPECT_EQ(fakepads::calls, (std::vector<std::string>{"update 0", "start 0"}));
    EXPECT_EQ(SYSDEVICE_rumble(5, 5, 0, 15), 1); // no such slot: nothing
}

TEST_F(Devices, ButtonsForRemapAreRawAndLeaveOutTheStartButton)
{
    fakepads::add("Some Pad", 12, 0x3);
    startDevices();
    auto &state = fakepads::pads[0].state;
    state.buttons[0] = state.buttons[8] = state.buttons[11] = 0x80;
    EXPECT_EQ(PADS_readButtonsForRemap(0), 1); // button 8 plays start; 11 is beyond the ten
    // A map that plays start on raw button 2 leaves button 8 in.
    GameOptions *o = OPTIONS_getCurrent();
    PADS_mapButton(3, 256, 4, 0);
    state.buttons[2] = 0x80;
    EXPECT_EQ(PADS_readButtonsForRemap(0), 1 | 256);
    EXPECT_EQ(OPTIONS_getButtonCell(o, 3, 8), 3);
    EXPECT_EQ(PADS_readButtonsForRemap(7), 0);
    // The bare read leaves the registered pad's latches alone.
    EXPECT_EQ(PADS_getDeviceDesc(0)->touchedLatch, 0);
}

TEST_F(Devices, ACustomKeySurvivesADefaultOfTheKeys)
{
    PADS_setKey(57, 1); // Space to button 0; the pairs are stored at once
    GameOptions *o = OPTIONS_getCurrent();
    int key, function;
    OPTIONS_getKeyPair(o, 0, &key, &function);
    EXPECT_EQ(key, 57);
    EXPECT_EQ(function, 1);
    OPTIONS_getKeyPair(o, 8, &key, &function);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(function, 512);
    OPTIONS_setDefaults(o, OPTIONS_GROUP_ALL & ~OPTIONS_GROUP_KEYS);
    EXPECT_EQ(PADS_getKey(1), 57);
    EXPECT_EQ(PADS_getKey(512), -1);
    // The service, started again, takes every stored pair.
    PADS_service(PADS_OP_STOP, nullptr, 0);
    PADS_service(PADS_OP_START, nullptr, 0);
    EXPECT_EQ(PADS_getKey(1), 57);
    EXPECT_EQ(PADS_getKey(512), -1);
    PADS_restoreDefaultKeys();
    EXPECT_EQ(PADS_getKey(1), 0);
}

} // namespace
