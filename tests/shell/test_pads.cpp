// The controls service: fake devices (a descriptor and a scripted read
// function) and the loopback network session.
#include <gtest/gtest.h>

#include "cmn/bytes.h"
#include "match/aicmd.h"
#include "match/aimatch.h"
#include "match/player/control.h"
#include "match/rng.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "pc/timer.h"
#include "shell/display.h"
#include "shell/options.h"
#include "shell/pads.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// What each fake device reports, by input index, and how often it was read.
DeviceState script[8];
int reads[8];

void fakeRead(InputDeviceDesc *desc, DeviceState *state)
{
    *state = script[desc->inputIndex];
    state->present = 1;
    reads[desc->inputIndex]++;
}

InputDeviceDesc device(int kind, int inputIndex)
{
    InputDeviceDesc d{};
    d.kind = (uint8_t)kind;
    d.inputIndex = (uint8_t)inputIndex;
    d.read = fakeRead;
    return d;
}

int addDevice(int kind, int inputIndex)
{
    InputDeviceDesc d = device(kind, inputIndex);
    return PADS_addDevice(&d);
}

struct Command {
    int type;
    std::vector<uint8_t> payload;
};
std::vector<Command> commands;

void capture(int type, const void *payload, int length)
{
    const auto *p = static_cast<const uint8_t *>(payload);
    commands.push_back({type, std::vector<uint8_t>(p, p + length)});
}

using Record = std::vector<uint8_t>;

class Pads : public ::testing::Test {
protected:
    void SetUp() override
    {
        GAME_getHardwareInfo()->cpuMHz = 0;
        RNG_seed(1);
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        std::memset(script, 0, sizeof script);
        std::memset(reads, 0, sizeof reads);
        commands.clear();
        TIMER_testMode(1);
        NETPLAY_service(NETPLAY_OP_START, nullptr, 0);
        PADS_service(PADS_OP_START, nullptr, 0);
        PADS_setCommandFunction(capture);
    }
    void TearDown() override
    {
        PADS_setCommandFunction(nullptr);
        PADS_service(PADS_OP_STOP, nullptr, 0);
        NETPLAY_service(NETPLAY_OP_STOP, nullptr, 0);
        TIMER_testMode(0);
        MMLAUNCH_setState(0);
    }

    // One input tick through the offline session: this machine's record
    // goes out and comes back as machine 0 of the merged block once the
    // session's pump has run twice.
    static Record tick()
    {
        EXPECT_EQ(PADS_service(PADS_OP_SEND, nullptr, 0), 1);
        TIMER_testAdvance(2);
        EXPECT_EQ(PADS_service(PADS_OP_RECEIVE, nullptr, 0), 1);
        Record all(PADS_BLOCK_BYTES);
        PADS_service(PADS_OP_READ_ALL, all.data(), 0);
        return Record(all.begin(), all.begin() + PADS_RECORD_BYTES);
    }
    static int firstCode() { return PADS_service(PADS_OP_FIRST_CODE, nullptr, 0); }

    // A merged block with move word w for machine m (and none for the others).
    static void moves(std::initializer_list<std::pair<int, int>> words)
    {
        uint8_t block[PADS_BLOCK_BYTES] = {};
        for (auto [m, w] : words)
            bytes::putLE16(block + PADS_RECORD_BYTES * m + 12, (uint16_t)w);
        PADS_storeBlock(block);
        PADS_processSideMoves();
    }
    static int move(int kind, int device, int dir)
    {
        return PADS_MOVE_REPORTED | kind << 1 | device << 5 | dir;
    }
};

Record bytesOf(std::initializer_list<std::pair<int, int>> set)
{
    Record r(PADS_RECORD_BYTES, 0);
    for (auto [at, v] : set)
        r[at] = (uint8_t)v;
    return r;
}

TEST_F(Pads, StartButtonAndHotkeyAreReportedOnceOnRelease)
{
    ASSERT_EQ(addDevice(3, 0), 0);
    ASSERT_EQ(addDevice(PADS_KIND_KEYBOARD, 1), 1);
    // A pad holds start with other buttons and a direction: in the front end
    // only the key word's select and direction bits reach the record while
    // it is held.
    script[0].buttons = PADS_START | PADS_BUTTON0 | PADS_BUTTON0 << 3 | PADS_LEFT;
    for (int i = 0; i < 5; i++) {
        Record r = tick();
        EXPECT_EQ(bytes::getLE32(r.data() + 12), PADS_KEY_LEFT | PADS_KEY_NO_PRESS | PADS_KEY_SELECT);
        std::memset(r.data() + 12, 0, 4);
        EXPECT_EQ(r, Record(PADS_RECORD_BYTES, 0)) << "tick " << i;
        EXPECT_EQ(firstCode(), 0);
    }
    script[0].buttons = 0;
    Record r = tick();
    EXPECT_EQ(r, bytesOf({{1, 1 << 2}})); // code 1 in bits 10-15
    EXPECT_EQ(firstCode(), 1);
    EXPECT_EQ(PADS_service(PADS_OP_FIRST_MACHINE, nullptr, 0), 0);
    EXPECT_EQ(tick(), Record(PADS_RECORD_BYTES, 0));
    EXPECT_EQ(firstCode(), 0);

    // The keyboard's F1 (hotkey code 2) likewise.
    script[1].code = 2;
    for (int i = 0; i < 4; i++) {
        tick();
        EXPECT_EQ(firstCode(), 0);
    }
    script[1].code = 0;
    tick();
    EXPECT_EQ(firstCode(), 2);
    uint8_t first[3] = {9, 9, 9};
    EXPECT_EQ(PADS_service(PADS_OP_FIRST_CODE, first, 0), 2);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], 2);
    EXPECT_EQ(PADS_service(PADS_OP_OWN_CODE, nullptr, 0), 2);
    tick();
    EXPECT_EQ(firstCode(), 0);
}

TEST_F(Pads, OneDevicesStartNeverReachesAnothersLatches)
{
    // The pad comes first in the walk; the keyboard after it must not take
    // the pad's released start as a hotkey of its own.
    addDevice(3, 0);
    addDevice(PADS_KIND_KEYBOARD, 1);
    script[0].buttons = PADS_START;
    tick();
    script[0].buttons = 0;
    tick();
    EXPECT_EQ(firstCode(), 1);
    tick();
    EXPECT_EQ(firstCode(), 0) << "start reported a second time";
}

TEST_F(Pads, FrontEndRecordBytes)
{
    addDevice(PADS_KIND_KEYBOARD, 0);
    addDevice(PADS_KIND_MOUSE, 1);
    script[0].typed = 0x4800; // cursor up: scan code in the high byte
    script[1].mousePosition = 5u | (7u << 11);
    script[1].mouseWord = 1u << 12; // right button
    Record r = tick();
    EXPECT_EQ(r, bytesOf({{2, 5}, {3, 7 << 3}, {7, 0x10}, {11, 0x48}, {13, 0x48}}));
    EXPECT_EQ(PADS_service(PADS_OP_OWN_CHAR, nullptr, 0), 0x4800);
    EXPECT_EQ(PADS_readTypedKey(), 0x4800);
    script[0].typed = 0;
    tick();
    EXPECT_EQ(PADS_readTypedKey(), 2); // the right mouse button

    // The focus record carries the first code of the whole block.
    uint8_t focus[PADS_RECORD_BYTES];
    PADS_service(PADS_OP_READ_FOCUS, focus, 0);
    EXPECT_EQ(bytes::getLE32(focus + 2), 5u | (7u << 11));
    EXPECT_EQ(PADS_service(PADS_OP_READ_FOCUS, nullptr, 0), 0);
}

TEST_F(Pads, FrontEndKeyWordFromEveryDevice)
{
    addDevice(PADS_KIND_KEYBOARD, 0);
    addDevice(3, 1);
    addDevice(3, 2);
    PADS_assignDevice(2, 0); // assigned devices count as well
    struct Case {
        uint16_t keyboard, pad1, pad2;
        uint8_t stickX, stickY;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {PADS_UP, 0, 0, 0, 0, PADS_KEY_UP | PADS_KEY_NO_PRESS},
        {0, PADS_RIGHT, PADS_BUTTON0, 0, 0, PADS_KEY_RIGHT | PADS_KEY_NO_PRESS | PADS_KEY_SELECT},
        {0, 0, PADS_BUTTON0 << 1, 127, 250, PADS_KEY_DOWN | PADS_KEY_NO_PRESS}, // a stick, and button 1
        {0, 0, 0, 127, 127, 0},
    };
    for (const Case &c : cases) {
        script[0].buttons = c.keyboard;
        script[1].buttons = c.pad1;
        script[1].stick1x = c.stickX;
        script[1].stick1y = c.stickY;
        script[2].buttons = c.pad2;
        Record r = tick();
        EXPECT_EQ(bytes::getLE32(r.data() + 12), c.expected);
    }
}

TEST_F(Pads, SideSelectRecordBytes)
{
    addDevice(PADS_KIND_KEYBOARD, 0);
    addDevice(5, 1);
    PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_SIDE_SELECT);
    EXPECT_EQ(PADS_service(PADS_OP_GET_MODE, nullptr, 0), PADS_MODE_SIDE_SELECT);
    // Left held: latched, nothing reported yet; the move word names the last
    // position polled (local 1, device 1, kind 5).
    script[1].buttons = PADS_LEFT;
    EXPECT_EQ(tick(), bytesOf({{12, 5 << 1 | 1 << 5}, {13, 1 << 1}}));
    EXPECT_EQ(PADS_getLocalDevice(0), 0);
    EXPECT_EQ(PADS_getLocalDevice(1), 1);
    // Released: reported once.
    script[1].buttons = 0;
    EXPECT_EQ(tick(), bytesOf({{12, 1 | 5 << 1 | 1 << 5}, {13, 1 << 1 | 0x80}}));
    EXPECT_EQ(tick()[12] & 1, 0);
    // Up and down are reported while held, and a stick gives directions.
    script[1].stick1x = 127;
    script[1].stick1y = 250;
    Record r = tick();
    EXPECT_EQ(bytes::getLE16(r.data() + 12), PADS_MOVE_REPORTED | 5 << 1 | 1 << 5 | 1 << 9 | PADS_MOVE_DOWN);
}

TEST_F(Pads, SideSelectSamplesADifferentDeviceEachTick)
{
    for (int i = 0; i < 6; i++)
        addDevice(3, i);
    for (int p = 0; p < 3; p++)
        ASSERT_EQ(PADS_assignDevice(p, p), 1);
    PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_SIDE_SELECT);
    std::vector<int> linked;
    for (int i = 0; i < 4; i++) {
        tick();
        linked.push_back(PADS_getLocalDevice(3));
    }
    EXPECT_EQ(linked, (std::vector<int>{3, 4, 5, 3}));
}

TEST_F(Pads, MatchRecordBytes)
{
    addDevice(PADS_KIND_KEYBOARD, 0);
    addDevice(3, 1);
    addDevice(3, 2);
    ASSERT_EQ(PADS_assignDevice(1, 2), 1);
    ASSERT_EQ(PADS_assignDevice(2, 0), 1);
    PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_MATCH);
    script[1] = DeviceState{};
    script[1].buttons = PADS_BUTTON0 | PADS_BUTTON0 << 9 | PADS_UP;
    script[1].stick1x = 10;
    script[1].stick1y = 20;
    script[1].stick2x = 30;
    script[1].stick2y = 40;
    script[1].flags = 1;
    script[2].buttons = PADS_RIGHT | PADS_BUTTON0 << 3;
    script[0].code = 5; // a hotkey of the unassigned keyboard
    script[0].typed = 'x'; // never part of a match record
    Record r = tick();
    // Entry 0 (bytes 2-8) from device 2, entry 2 (bytes 16-22) from device 1.
    EXPECT_EQ(r, bytesOf({{2, 0x84}, {16, 0x11}, {17, 0x20}, {18, 10}, {19, 20}, {20, 30}, {21, 40}, {22, 1}}));
    script[0].code = 0;
    r = tick();
    EXPECT_EQ(r[1] >> 2, 5);
}

TEST_F(Pads, StickToDirections)
{
    struct Case {
        int x, y, buttons, expected;
    } cases[] = {
        {64, 196, 0, 0},             // on the thresholds: none
        {0, 0, 0, 0},                // no stick
        {0, 127, 0, PADS_LEFT},
        {197, 127, 0, PADS_RIGHT},
        {127, 63, 0, PADS_UP},
        {127, 197, 0, PADS_DOWN},
        {10, 20, 0, PADS_LEFT},      // left and up: the more deflected
        {20, 10, 0, PADS_UP},
        {250, 240, 0, PADS_RIGHT},   // right and down
        {240, 250, 0, PADS_DOWN},
        {10, 250, 0, PADS_LEFT},     // left and down: left
        {250, 10, 0, PADS_RIGHT},    // right and up: right
        {0, 127, PADS_UP, PADS_UP},  // a direction already set: unchanged
    };
    for (const Case &c : cases) {
        DeviceState s{};
        s.stick1x = (uint8_t)c.x;
        s.stick1y = (uint8_t)c.y;
        s.buttons = (uint16_t)c.buttons;
        PADS_stickToDirections(&s);
        EXPECT_EQ(s.buttons, c.expected) << "x " << c.x << " y " << c.y;
    }
}

TEST_F(Pads, PadStateFromEntries)
{
    uint8_t state[PADS_PAD_STATE_BYTES];
    const uint8_t rest[7] = {0, 0, 127, 127, 127, 127, 1};
    PADS_toPadState(rest, 300, state);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_STICK_X), 0);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_STICK_Y), 0);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_SECOND_X), 0);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_HEADING), -468);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_KIND), 4);

    // Analog extremes; buttons 4, 2, 1, 0, 3, 5, 6, 7 in fields 6..13.
    uint8_t analog[7] = {};
    bytes::putLE16(analog, (uint16_t)(PADS_BUTTON0 << 4 | PADS_BUTTON0 << 7 | PADS_BUTTON0 << 9 | PADS_START));
    analog[2] = 255, analog[3] = 0, analog[4] = 0, analog[5] = 255, analog[6] = 1;
    PADS_toPadState(analog, 0, state);
    const int expected[24] = {128, 127, -127, -128, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 256, 4};
    for (int f = 0; f < 24; f++)
        EXPECT_EQ(PADS_padStateField(state, f), expected[f]) << "field " << f;
    EXPECT_EQ(state[0], 128); // little-endian
    EXPECT_EQ(state[1], 0);

    // Digital: left wins over right, up over down; sticks ignored.
    uint8_t digital[7] = {};
    bytes::putLE16(digital, (uint16_t)(PADS_LEFT | PADS_RIGHT | PADS_DOWN | PADS_BUTTON0));
    digital[2] = 200;
    PADS_toPadState(digital, 768, state);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_STICK_X), -1);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_STICK_Y), -1);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_BUTTONS + 3), 1);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_HEADING), 0);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_KIND), 3);
    // The heading range is -511..512.
    PADS_toPadState(digital, 256, state);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_HEADING), 512);
    PADS_toPadState(digital, 257, state);
    EXPECT_EQ(PADS_padStateField(state, PADS_PS_HEADING), -511);
}

TEST_F(Pads, PadCommandsMakeTheNewStateCurrent)
{
    PADS_setCommandFunction(nullptr);
    AICMD_close();
    ASSERT_TRUE(AICMD_open());
    addDevice(3, 0);
    ASSERT_EQ(PADS_claimLocal(1, 0), 0);
    EXPECT_EQ(PADS_sendSelects(AI_assignController), 1);
    AICMD_addCommand(CMD_END_FRAME, nullptr, 0);
    PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_MATCH);

    uint8_t expected[PADS_PAD_STATE_BYTES], previous[PADS_PAD_STATE_BYTES];
    for (int step = 0; step < 3; step++) {
        script[0].flags = 1;
        script[0].stick1x = (uint8_t)(100 + step);
        script[0].stick1y = 127;
        script[0].stick2x = script[0].stick2y = 127;
        Record r = tick();
        std::memcpy(previous, CONTROL_getPadBuffer(0), sizeof previous);
        PADS_toPadState(r.data() + 2, 0, expected);
        PADS_sendPadStates();
        EXPECT_EQ(AICMD_pending(), 1);
        AICMD_addCommand(CMD_END_FRAME, nullptr, 0);
        EXPECT_EQ(std::memcmp(CONTROL_getPadBuffer(0), expected, sizeof expected), 0) << "step " << step;
        EXPECT_EQ(PADS_padStateField(CONTROL_getPadBuffer(0), PADS_PS_STICK_X), 100 + step - 127);
        if (step > 0) {
            EXPECT_EQ(std::memcmp(CONTROL_getBackPadBuffer(0), previous, sizeof previous), 0);
        }
    }
    AICMD_close();
}

TEST_F(Pads, PadCommandCarriesBothBuffersOfTheSlot)
{
    addDevice(3, 0);
    PADS_claimLocal(0, 0);
    PADS_sendSelects(AI_assignController);
    commands.clear();
    PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_MATCH);
    script[0].buttons = PADS_UP;
    tick();
    PADS_sendPadStates();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].type, CMD_CONTROL_INPUT0 + 0);
    ASSERT_EQ(commands[0].payload.size(), (size_t)AICMD_PAD_BYTES);
    EXPECT_EQ(std::memcmp(commands[0].payload.data(), CONTROL_getPadStorage(0), AICMD_PAD_BYTES), 0);
    EXPECT_EQ(PADS_padStateField(CONTROL_getBackPadBuffer(0), PADS_PS_STICK_Y), 1);
}

TEST_F(Pads, SendSelectsNumbersControllersByMachineThenController)
{
    // Machine 0 (this one): controllers 0 and 2 on side 1.
    EXPECT_EQ(PADS_claimLocal(1, 0), 0);
    EXPECT_EQ(PADS_claimLocal(1, 2), 2);
    // Machine 1: controller 0 then 1 to side 0, then controller 0 pushed
    // right, back to the middle.
    moves({{1, move(3, 0, PADS_MOVE_LEFT)}});
    moves({{1, move(3, 1, PADS_MOVE_LEFT)}});
    moves({{1, move(3, 0, PADS_MOVE_RIGHT)}});
    EXPECT_EQ(PADS_getMachineSide(1), 0);
    EXPECT_EQ(PADS_getMachineSide(0), 1);
    EXPECT_EQ(PADS_getMachineSide(2), 2);
    EXPECT_EQ(PADS_getMachineSide(9), 2);

    commands.clear();
    EXPECT_EQ(PADS_sendSelects(nullptr), 0);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(PADS_sendSelects(AI_assignController), 3);
    ASSERT_EQ(commands.size(), 23u);
    auto select = [](const Command &c, int slot, int team) {
        uint8_t payload[16] = {};
        bytes::putLE32(payload, (uint32_t)slot);
        bytes::putLE32(payload + 4, (uint32_t)team);
        return c.type == CMD_CONTROLLER_SELECT && c.payload == std::vector<uint8_t>(payload, payload + 16);
    };
    for (int slot = 0; slot < 20; slot++)
        EXPECT_TRUE(select(commands[slot], slot, 2)) << "deselect " << slot;
    EXPECT_TRUE(select(commands[20], 0, 1));
    EXPECT_TRUE(select(commands[21], 1, 1));
    EXPECT_TRUE(select(commands[22], 2, 0));
    const int expected[3][2] = {{0, 0}, {0, 2}, {1, 1}};
    for (int slot = 0; slot < 3; slot++) {
        const PadNode *node = PADS_getSlotEntry(slot);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->machine, expected[slot][0]);
        EXPECT_EQ(node->controller, expected[slot][1]);
    }
    for (int slot = 3; slot < 21; slot++)
        EXPECT_EQ(PADS_getSlotEntry(slot), nullptr);
    EXPECT_EQ(PADS_getSlotEntry(-1), nullptr);
}

TEST_F(Pads, SideLimits)
{
    // Every machine pushes right twice: side 1 fills to 10 after machine 1's
    // second push, and machine 2's second push is ignored.
    std::initializer_list<std::pair<int, int>> first = {
        {0, move(3, 0, PADS_MOVE_RIGHT)}, {1, move(3, 0, PADS_MOVE_RIGHT)}, {2, move(3, 0, PADS_MOVE_RIGHT)},
        {3, move(3, 0, PADS_MOVE_RIGHT)}, {4, move(3, 0, PADS_MOVE_RIGHT)}, {5, move(3, 0, PADS_MOVE_RIGHT)},
        {6, move(3, 0, PADS_MOVE_RIGHT)}, {7, move(3, 0, PADS_MOVE_RIGHT)}};
    moves(first);
    EXPECT_EQ(PADS_getSideCount(1), 8);
    moves({{0, move(3, 1, PADS_MOVE_RIGHT)}, {1, move(3, 1, PADS_MOVE_RIGHT)}, {2, move(3, 1, PADS_MOVE_RIGHT)}});
    EXPECT_EQ(PADS_getSideCount(1), 10);
    EXPECT_EQ(PADS_getMachineSide(1), 1);
    EXPECT_NE(PADS_findLocalEntry(1, 1), nullptr);
    // Machine 2 has only its first controller on side 1.
    uint8_t none[PADS_BLOCK_BYTES] = {};
    PADS_storeBlock(none);
    commands.clear();
    EXPECT_EQ(PADS_sendSelects(AI_assignController), 10);
    const PadNode *last = PADS_getSlotEntry(9);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->machine, 7);
    // The other side still takes controllers; an up or down push moves nothing.
    moves({{2, move(3, 1, PADS_MOVE_LEFT)}, {3, move(3, 1, PADS_MOVE_UP)}});
    EXPECT_EQ(PADS_getSideCount(0), 1);
    EXPECT_EQ(PADS_getSideCount(2), 0);
    EXPECT_EQ(PADS_getSideCount(-1), 0);
}

TEST_F(Pads, PushedLeftThenRightGoesThroughTheMiddle)
{
    moves({{2, move(5, 3, PADS_MOVE_LEFT)}});
    EXPECT_EQ(PADS_getSideCount(0), 1);
    EXPECT_EQ(PADS_getMachineSide(2), 0);
    moves({{2, move(5, 3, PADS_MOVE_LEFT)}}); // the same side: unchanged
    EXPECT_EQ(PADS_getSideCount(0), 1);
    moves({{2, move(5, 3, PADS_MOVE_RIGHT)}});
    EXPECT_EQ(PADS_getSideCount(0), 0);
    EXPECT_EQ(PADS_getSideCount(1), 0);
    EXPECT_EQ(PADS_getMachineSide(2), 2);
    moves({{2, move(5, 3, PADS_MOVE_RIGHT)}});
    EXPECT_EQ(PADS_getSideCount(1), 1);
    PADS_sendSelects(AI_assignController);
    ASSERT_NE(PADS_getSlotEntry(0), nullptr);
    EXPECT_EQ(PADS_getSlotEntry(0)->kind, 5);
    EXPECT_EQ(PADS_getSlotEntry(0)->devicePosition, 3);
    // Another machine's controller never rumbles a pad of this machine.
    EXPECT_EQ(PADS_rumbleSlot(0), -1);
    PADS_releaseMachine(2);
    EXPECT_EQ(PADS_getSideCount(1), 0);
    EXPECT_EQ(PADS_getMachineSide(2), 2);
}

TEST_F(Pads, LaunchedMatchUpKeepsTheReferenceMachineHome)
{
    MMLAUNCH_setState(4); // the reference machine is 0 in the loopback session
    moves({{1, move(3, 0, PADS_MOVE_LEFT)}, {0, move(3, 0, PADS_MOVE_RIGHT)}});
    EXPECT_EQ(PADS_getSideCount(0), 0);
    EXPECT_EQ(PADS_getSideCount(1), 0);
    moves({{1, move(3, 0, PADS_MOVE_RIGHT)}, {0, move(3, 0, PADS_MOVE_LEFT)}});
    EXPECT_EQ(PADS_getMachineSide(1), 1);
    EXPECT_EQ(PADS_getMachineSide(0), 0);
}

TEST_F(Pads, OwnMovesLinkAndReleaseLocalDevices)
{
    addDevice(3, 4);
    addDevice(7, 5);
    uint8_t block[PADS_BLOCK_BYTES] = {};
    bytes::putLE16(block + 12, (uint16_t)move(7, 1, PADS_MOVE_RIGHT));
    PADS_storeBlock(block);
    EXPECT_EQ(PADS_processSideMoves(), 1);
    EXPECT_EQ(PADS_getLocalDevice(0), 1);
    EXPECT_TRUE(PADS_isLocalUsed(0));
    const PadNode *node = PADS_findLocalEntry(0, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(PADS_findLocalEntry(0, 0), nullptr);
    PADS_sendSelects(AI_assignController);
    EXPECT_EQ(PADS_rumbleSlot(0), 5); // the input index of device position 1
    bytes::putLE16(block + 12, (uint16_t)move(7, 1, PADS_MOVE_LEFT));
    PADS_storeBlock(block);
    EXPECT_EQ(PADS_processSideMoves(), 1);
    EXPECT_FALSE(PADS_isLocalUsed(0));
    EXPECT_EQ(PADS_getLocalDevice(0), -1);
    // The device is free again.
    EXPECT_EQ(PADS_assignDevice(1, 3), 1);
}

TEST_F(Pads, SelectChangeIsReportedOncePerChange)
{
    EXPECT_EQ(PADS_pollSelectChange(), -1); // the start itself is a change
    EXPECT_EQ(PADS_pollSelectChange(), 0);
    uint8_t block[PADS_BLOCK_BYTES] = {};
    bytes::putLE16(block + 30 * 3 + 12, (uint16_t)move(3, 0, PADS_MOVE_RIGHT));
    PADS_storeBlock(block);
    EXPECT_EQ(PADS_pollSelectChange(), -1);
    // The same block is not applied a second time (it would undo the move).
    EXPECT_EQ(PADS_pollSelectChange(), 0);
    EXPECT_EQ(PADS_getMachineSide(3), 1);
    PADS_resetAll();
    EXPECT_EQ(PADS_pollSelectChange(), -1);
    EXPECT_EQ(PADS_getMachineSide(3), 2);
}

TEST_F(Pads, HostileMachineNumbersAndDevicePositionsAreIgnored)
{
    PADS_service(PADS_OP_SET_FOCUS, nullptr, 5);
    EXPECT_EQ(PADS_service(PADS_OP_GET_FOCUS, nullptr, 0), 5);
    for (int bad : {8, -1, 1000, -2147483647 - 1}) {
        PADS_service(PADS_OP_SET_FOCUS, nullptr, bad);
        EXPECT_EQ(PADS_service(PADS_OP_GET_FOCUS, nullptr, 0), 5);
    }
    uint8_t focus[PADS_RECORD_BYTES];
    PADS_service(PADS_OP_READ_FOCUS, focus, 0);
    PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
    EXPECT_EQ(PADS_service(PADS_OP_GET_FOCUS, nullptr, 0), 0);
    // A move word naming device position 8..15 names no device anywhere.
    moves({{4, move(3, 12, PADS_MOVE_LEFT)}});
    EXPECT_EQ(PADS_getSideCount(0), 0);
    EXPECT_EQ(PADS_getMachineSide(4), 2);
    PADS_releaseMachine(8);
    PADS_releaseMachine(-1);
    EXPECT_EQ(PADS_getMachineSide(-1), 2);
    // Device positions out of range.
    EXPECT_EQ(PADS_getDeviceDesc(8), nullptr);
    EXPECT_EQ(PADS_getInputIndex(-1), -1);
    EXPECT_EQ(PADS_assignDevice(0, 4), 0);
    EXPECT_EQ(PADS_releaseDevice(0, -1), 0);
    PADS_service(PADS_OP_DISABLE_POLL, nullptr, 99);
}

TEST_F(Pads, ClaimLocalTakesOnlyFreeControllers)
{
    addDevice(PADS_KIND_KEYBOARD, 0);
    addDevice(3, 1);
    EXPECT_EQ(PADS_claimLocal(0, 1), 1);
    EXPECT_EQ(PADS_getLocalDevice(1), 1); // input device 1 serves position 1
    EXPECT_EQ(PADS_claimLocal(1, 1), -1);  // already claimed
    EXPECT_EQ(PADS_claimLocal(0, 4), -1);
    EXPECT_EQ(PADS_claimLocal(2, 0), -1);
    // No input device 3: the controller is claimed without a device.
    EXPECT_EQ(PADS_claimLocal(1, 3), 3);
    EXPECT_TRUE(PADS_isLocalUsed(3));
    EXPECT_EQ(PADS_getLocalDevice(3), -1);
    EXPECT_EQ(PADS_getSideCount(0), 0); // counts are not changed
    ASSERT_NE(PADS_findLocalEntry(1, 0), nullptr);
    EXPECT_EQ(PADS_findLocalEntry(1, 0)->devicePosition, 1);
    // Releasing the machine frees its positions and never makes a count negative.
    PADS_releaseMachine(0);
    EXPECT_EQ(PADS_findLocalEntry(1, 0), nullptr);
    EXPECT_FALSE(PADS_isLocalUsed(1));
    EXPECT_EQ(PADS_getSideCount(0), 0);
    EXPECT_EQ(PADS_getSideCount(1), 0);
    EXPECT_EQ(PADS_assignDevice(1, 0), 1);
}

TEST_F(Pads, DevicesBeyondEightAndUnreadableDevices)
{
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(addDevice(3, i), i);
    EXPECT_EQ(addDevice(3, 8), -1);
    EXPECT_EQ(PADS_getDeviceCount(), 8);
    EXPECT_EQ(PADS_getDeviceKind(7), 3);
    EXPECT_EQ(PADS_getInputIndex(7), 7);
    PADS_service(PADS_OP_STOP, nullptr, 0);
    PADS_service(PADS_OP_START, nullptr, 0);
    EXPECT_EQ(PADS_getDeviceCount(), 0);

    // An invalid kind is never read, and hides the devices behind it in the
    // same walk; a disabled device is passed over.
    addDevice(3, 0);
    addDevice(30, 1);
    addDevice(3, 2);
    tick();
    EXPECT_EQ(reads[0], 1);
    EXPECT_EQ(reads[1], 0);
    EXPECT_EQ(reads[2], 0);
    EXPECT_EQ(PADS_getAssignment(0), 1);
    EXPECT_EQ(PADS_getAssignment(2), 0);
    PADS_service(PADS_OP_DISABLE_POLL, nullptr, 0);
    tick();
    EXPECT_EQ(reads[0], 1);
    PADS_service(PADS_OP_ENABLE_POLL, nullptr, 0);
    tick();
    EXPECT_EQ(reads[0], 2);
    // An unknown mode sends nothing.
    PADS_service(PADS_OP_SET_MODE, nullptr, 3);
    EXPECT_EQ(PADS_service(PADS_OP_SEND, nullptr, 0), 0);
    EXPECT_EQ(PADS_service(PADS_OP_RECEIVE, nullptr, 0), 0);
    for (int op : {14, 17, 18, 19, 20, 22, 27, 34, -1})
        EXPECT_EQ(PADS_service(op, nullptr, 0), 0) << "op " << op;
}

TEST_F(Pads, KeyPairs)
{
    int key, function;
    EXPECT_EQ(PADS_getKeyTableSize(), 72);
    PADS_setKey(57, 1); // Space to button 0: pair 8 loses its key
    ASSERT_TRUE(PADS_getKeyPair(0, &key, &function));
    EXPECT_EQ(key, 57);
    EXPECT_EQ(function, 1);
    ASSERT_TRUE(PADS_getKeyPair(8, &key, &function));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(function, 512);
    EXPECT_EQ(PADS_getKey(512), -1);
    GameOptions *o = OPTIONS_getCurrent();
    PADS_service(PADS_OP_STORE_KEYS, nullptr, 0);
    EXPECT_EQ(OPTIONS_getKeyBlockSet(o), 1);
    OPTIONS_getKeyPair(o, 0, &key, &function);
    EXPECT_EQ(key, 57);
    OPTIONS_getKeyPair(o, 8, &key, &function);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(function, 512);
    PADS_setKey(0, 1); // back to A
    PADS_getKeyPair(0, &key, &function);
    EXPECT_EQ(key, 30);
    EXPECT_EQ(PADS_getKey(1), 0);
    EXPECT_EQ(PADS_getDefaultKey(512), 57);
    EXPECT_EQ(PADS_getDefaultKey(256), 0);
    PADS_setKey(44, 3); // no pair has function 3
    EXPECT_FALSE(PADS_getKeyPair(9, &key, &function));
    int pair[2] = {17, 2};
    PADS_service(PADS_OP_SET_KEY, pair, 0);
    EXPECT_EQ(PADS_service(PADS_OP_GET_KEY, nullptr, 2), 17);
    PADS_getKeyPair(4, &key, &function); // W was pair 4's
    EXPECT_EQ(key, 0);
    PADS_service(PADS_OP_RESTORE_KEYS, nullptr, 0);
    PADS_getKeyPair(4, &key, &function);
    EXPECT_EQ(key, 17);
}

TEST_F(Pads, ButtonMapEdits)
{
    GameOptions *o = OPTIONS_getCurrent();
    OPTIONS_setButtonMapState(o, 0);
    EXPECT_EQ(PADS_getMappedButton(3, 4), 4); // no custom map
    PADS_mapButton(3, 1, 4, 1); // swap two unchanged cells 0 and 2
    EXPECT_EQ(OPTIONS_getButtonCell(o, 3, 0), 3);
    EXPECT_EQ(OPTIONS_getButtonCell(o, 3, 2), 1);
    EXPECT_EQ(OPTIONS_getCustomMapFlag(o, 3), 1);
    EXPECT_EQ(PADS_getMappedButton(3, 1), 4);
    EXPECT_EQ(PADS_getMappedButton(3, 2), 2);
    EXPECT_EQ(PADS_getMappedButton(3, 3), 0); // not a bit of the table
    int args[2] = {3, 2};
    PADS_service(PADS_OP_CLEAR_BUTTON, args, 0);
    EXPECT_EQ(PADS_service(PADS_OP_MAPPED_BUTTON, args, 0), -1);
    PADS_mapButton(3, 8, 16, 2); // move: cell 3 = 5, cell 4 = -1
    EXPECT_EQ(OPTIONS_getButtonCell(o, 3, 3), 5);
    EXPECT_EQ(OPTIONS_getButtonCell(o, 3, 4), -1);
    PADS_reloadDeviceMap(3);
    EXPECT_EQ(OPTIONS_getCustomMapFlag(o, 3), 0);
    EXPECT_EQ(OPTIONS_getButtonCell(o, 3, 0), 0);
    // A device linked with state 0 takes the map block of its position.
    OPTIONS_setCustomMapFlag(o, 1, 1);
    OPTIONS_setButtonCell(o, 1, nullptr, 0, 2);
    addDevice(3, 0);
    PADS_assignDevice(0, 1);
    EXPECT_EQ(PADS_getDeviceDesc(0)->customMap, 1);
    EXPECT_EQ(PADS_getDeviceDesc(0)->cells[0], 2);
    EXPECT_EQ(PADS_getPositionKind(1), 3);
    uint8_t option = 1;
    PADS_service(PADS_OP_SET_DEVICE_OPTION, &option, 0);
    EXPECT_EQ(PADS_service(PADS_OP_GET_DEVICE_OPTION, nullptr, 0), 1);
}

void sendFromTimer() { PADS_service(PADS_OP_SEND, nullptr, 0); }

TEST_F(Pads, RecordsAreSentFromTheTimerTick)
{
    TIMER_testMode(1);
    TIMER_addcallback(sendFromTimer);
    addDevice(3, 0);
    script[0].buttons = PADS_START;
    TIMER_testAdvance(2);
    script[0].buttons = 0;
    TIMER_testAdvance(1);
    TIMER_removecallback(sendFromTimer);
    TIMER_testAdvance(10); // the session's pump passes the records on, one a tick
    std::vector<int> codes;
    while (PADS_service(PADS_OP_RECEIVE, nullptr, 0))
        codes.push_back(firstCode());
    EXPECT_EQ(codes, (std::vector<int>{0, 0, 1}));
}

TEST_F(Pads, SendOnAnotherThreadWhileDevicesMove)
{
    for (int i = 0; i < 4; i++)
        addDevice(3, i);
    PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_SIDE_SELECT);
    std::atomic<bool> done{false};
    std::thread timer([&] {
        while (!done.load())
            PADS_service(PADS_OP_SEND, nullptr, 0);
    });
    for (int round = 0; round < 300; round++) {
        for (int p = 0; p < 4; p++)
            PADS_assignDevice((p + round) % 4, p);
        while (PADS_service(PADS_OP_RECEIVE, nullptr, 0)) {
        }
        if (round % 2) {
            PADS_releaseAllDevices();
        } else {
            for (int p = 0; p < 4; p++)
                PADS_releaseDevice(PADS_getLocalDevice(p), p);
        }
    }
    // The service stops and starts again under a sending timer thread.
    for (int i = 0; i < 50; i++) {
        PADS_service(PADS_OP_STOP, nullptr, 0);
        PADS_service(PADS_OP_START, nullptr, 0);
        PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_SIDE_SELECT);
        for (int d = 0; d < 4; d++)
            addDevice(3, d);
    }
    done = true;
    timer.join();
    // Every device is on the device list, once.
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(PADS_assignDevice(p, p), 1) << "device " << p;
}

} // namespace
