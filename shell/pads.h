// Controls service: devices, input modes, controller records, key maps and
// the assignment of controllers to sides across machines.
//
// The service is one door, PADS_service (op, buffer, argument). It keeps the
// input devices the device layer registers (at most 8, numbered by
// registration order: the device position), links them to this machine's
// four local controller positions, and once per input tick builds this
// machine's 30-byte controller record (PadRecord) for the current input mode.
// The network session merges the records of up to 8 machines; the service
// keeps the last merged block. In the match every assigned controller's entry
// becomes a 48-byte PadState, posted as a pad command of the AI command
// stream.
//
// PADS_OP_SEND runs on the timer thread; every other operation on the game
// thread. One service lock serialises the record builders with the
// operations that move devices and positions between lists, and with the
// session calls.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Operation numbers of PADS_service. Unknown and unused numbers return 0.
enum {
    PADS_OP_START = 0,
    PADS_OP_STOP = 1,
    PADS_OP_SEND = 2,          // timer thread: build and send this machine's record
    PADS_OP_RECEIVE = 3,       // take the next merged block: 1, or 0 when none is ready
    PADS_OP_READ_FOCUS = 4,    // buffer >= 30 bytes: the focus machine's record, code bits = first code
    PADS_OP_READ_ALL = 5,      // buffer >= 240 bytes: the merged block
    PADS_OP_SET_MODE = 6,      // argument: input mode 0, 1 or 2
    PADS_OP_GET_MODE = 7,
    PADS_OP_CLEAR_FOCUS = 8,
    PADS_OP_SET_FOCUS = 9,     // argument: machine 0..7 (other values ignored)
    PADS_OP_GET_FOCUS = 10,
    PADS_OP_OWN_CODE = 11,     // code of this machine's received record
    PADS_OP_FIRST_CODE = 12,   // optional 3-byte buffer {machine, 0, code}; returns the code
    PADS_OP_FIRST_MACHINE = 13,
    PADS_OP_RESERVED = 14,
    PADS_OP_OWN_CHAR = 15,     // typed character of this machine's received record
    PADS_OP_MAP_BUTTON = 16,   // buffer: int[4] {kind, logical bit, raw bit, mode}
    PADS_OP_RELOAD_MAP = 21,   // argument: device kind
    PADS_OP_SET_KEY = 23,      // buffer: int[2] {key, function}
    PADS_OP_STORE_KEYS = 24,
    PADS_OP_RESTORE_KEYS = 25,
    PADS_OP_GET_KEY = 26,      // argument: function
    PADS_OP_MAPPED_BUTTON = 28, // buffer: int[2] {kind, logical bit}
    PADS_OP_CLEAR_BUTTON = 29,  // buffer: int[2] {kind, logical bit}
    PADS_OP_SET_DEVICE_OPTION = 30, // buffer: one byte
    PADS_OP_GET_DEVICE_OPTION = 31,
    PADS_OP_DISABLE_POLL = 32, // argument: device position
    PADS_OP_ENABLE_POLL = 33,  // argument: device position
};

// Input modes.
enum {
    PADS_MODE_FRONT_END = 0,
    PADS_MODE_SIDE_SELECT = 1,
    PADS_MODE_MATCH = 2,
};

constexpr int PADS_MAX_DEVICES = 8;
constexpr int PADS_LOCAL_POSITIONS = 4;
constexpr int PADS_MACHINES = 8;
constexpr int PADS_RECORD_BYTES = 30;
constexpr int PADS_BLOCK_BYTES = PADS_RECORD_BYTES * PADS_MACHINES; // 240
constexpr int PADS_ENTRY_BYTES = 7;
constexpr int PADS_PAD_STATE_BYTES = 48;
constexpr int PADS_SLOTS = 20;
// Device kinds: 1 keyboard, 2 mouse, 3 generic controller, 4..24 known
// controllers; 28 and above are invalid.
constexpr int PADS_KIND_KEYBOARD = 1;
constexpr int PADS_KIND_MOUSE = 2;
constexpr int PADS_KIND_LIMIT = 28;

// The code of the menus' way back: the keyboard's Esc (which is the start
// code, 1, in a match) and a pad's back button or B, reported on release.
constexpr int PADS_CODE_BACK = 30;

// Bits of the buttons word of a DeviceState and of a controller entry.
enum {
    PADS_UP = 0x0001,
    PADS_DOWN = 0x0002,
    PADS_RIGHT = 0x0004,
    PADS_LEFT = 0x0008,
    PADS_DIRECTIONS = 0x000F,
    PADS_BUTTON0 = 0x0010,    // button n is PADS_BUTTON0 << n, n = 0..9
    PADS_START = 0x1000,      // button 8
    PADS_BUTTONS = 0x3FF0,    // buttons 0..9
};

// The move word of a side-select record (bytes 12-13).
enum {
    PADS_MOVE_REPORTED = 0x0001,
    PADS_MOVE_UP = 0x1000,
    PADS_MOVE_DOWN = 0x2000,
    PADS_MOVE_RIGHT = 0x4000,
    PADS_MOVE_LEFT = 0x8000,
};

// The front end's key word, bytes 12-15 of a front-end record: the typed key
// in bits 0-15 (a character, or a key's scan code in the high byte: up
// 0x4800, down 0x5000, page up 0x4900, page down 0x5100, home 0x4700, end
// 0x4F00), the select button held (button 0 of any device: 0x40000), the
// directions held (up, down, right, left in bits 26-29, from direction keys,
// pads and sticks), which press nothing (0x1000000).
enum : uint32_t {
    PADS_KEY_TYPED = 0x0000FFFFu,
    PADS_KEY_SELECT = 0x00040000u,
    PADS_KEY_NO_PRESS = 0x01000000u,
    PADS_KEY_UP = 0x04000000u,
    PADS_KEY_DOWN = 0x08000000u,
    PADS_KEY_RIGHT = 0x10000000u,
    PADS_KEY_LEFT = 0x20000000u,
};

// What one device read produces. Cleared by the caller before each read,
// filled by the device's read function, then filtered by the service. The
// field order and offsets are those of the record builders (bytes 12..18 are
// a controller entry).
struct DeviceState {
    uint16_t typed;         // 0: typed character (keyboard, outside the match mode)
    uint8_t reporter;       // 2: input index of the device that pressed a button
    uint8_t code;           // 3: 0 none, 1 start pressed, else a keyboard hotkey code
    uint32_t mousePosition; // 4: bits 0-10 x, 11-21 y (signed 11-bit each)
    uint32_t mouseWord;     // 8: bits 0-10 wheel, bit 11 left button, bit 12 right button
    uint16_t buttons;       // 12: PADS_UP.. directions, buttons 0..9 in bits 4..13
    uint8_t stick1x;        // 14: 0..255, 127 centre
    uint8_t stick1y;        // 15: small = up
    uint8_t stick2x;        // 16
    uint8_t stick2y;        // 17
    uint8_t flags;          // 18: bit 0 analog controller
    uint8_t present;        // 19: set by a reader that produced data
};
static_assert(sizeof(DeviceState) == 20, "a device state is 20 bytes");
static_assert(offsetof(DeviceState, buttons) == 12 && offsetof(DeviceState, present) == 19,
              "the controller entry is bytes 12..18 of a device state");

struct InputDeviceDesc;
// A device's read function: fills the state from the device. It receives the
// service's own copy of the descriptor and may keep its state (latches) in
// the fields the service does not read.
typedef void (*PADS_readFunction)(InputDeviceDesc *desc, DeviceState *state);

// Filled by the device layer and copied whole into the service.
struct InputDeviceDesc {
    uint8_t analogLatch;    // the joystick reader's
    int32_t axisMin;        // range of the x axis
    int32_t axisMax;
    int32_t buttonCount;    // 2..16
    int32_t axisMask;
    uint8_t touchedLatch;   // the joystick reader's
    uint8_t kind;           // device kind
    uint8_t inputIndex;     // the device's number in the input layer
    PADS_readFunction read;
    uint8_t customMap;      // 1: cells 0-9 remap the buttons in the match
    int16_t cells[12];      // cell i drives logical button i: 0 raw i, -1 off, v raw v-1
};

// Registers a device (the device layer calls it for every mouse, keyboard and
// usable joystick). Returns its device position, or -1 for a ninth device.
int PADS_addDevice(const InputDeviceDesc *desc);
// Device position n (0..7): its descriptor copy (null when none), kind byte
// and input index (-1 when none).
const InputDeviceDesc *PADS_getDeviceDesc(int n);
int PADS_getDeviceKind(int n);
int PADS_getInputIndex(int n);
int PADS_getDeviceCount();
// The present flag of device position n at its last poll; 0 when none.
int PADS_getAssignment(int n);
// Copies the eight present flags into a second array.
void PADS_saveAssignments();
// Links the device of position d to local position p (p must be free).
// Returns 1 when linked, 0 otherwise. Also loads the device's button map.
int PADS_assignDevice(int devicePosition, int localPosition);
// The same with the device chosen by its input index. Returns the linked
// device's position, -1 when no free device has that index (the position is
// then in use without a device), -2 when p is not free.
int PADS_assignDeviceByIndex(int inputIndex, int localPosition);
// Unlinks used local position p; the device of position d returns to the
// device list. Returns 1, or 0 when p is not in use.
int PADS_releaseDevice(int devicePosition, int localPosition);
void PADS_releaseAllDevices();
// The device linked to local position p (-1 when none) and whether p is used.
int PADS_getLocalDevice(int localPosition);
int PADS_isLocalUsed(int localPosition);

// Reads the device of position n once, filtered as the record builders do
// (keepDirections, keepButtons: what survives). Returns 0 when the device
// cannot be read (none, invalid kind, no read function), else 1.
int PADS_pollDevice(int devicePosition, DeviceState *state, int keepDirections, int keepButtons);
// Sets one direction from the first stick when no direction bit is set.
void PADS_stickToDirections(DeviceState *state);

// A PadState: 24 signed 16-bit fields, little-endian.
enum {
    PADS_PS_STICK_X = 0,
    PADS_PS_STICK_Y = 1,
    PADS_PS_SECOND_X = 2,
    PADS_PS_SECOND_Y = 3,
    PADS_PS_BUTTONS = 6,      // 6..13: buttons 4, 2, 1, 0, 3, 5, 6, 7
    PADS_PS_BUTTON9 = 17,
    PADS_PS_HEADING = 22,     // -511..512
    PADS_PS_KIND = 23,        // 4 analog, 3 digital
};
// Builds the 48-byte PadState of a 7-byte controller entry and a view
// heading (1024ths of a turn).
void PADS_toPadState(const uint8_t *entry, int heading, uint8_t *out);
// Field f of a 48-byte PadState.
int PADS_padStateField(const uint8_t *state, int field);

// The merged block turned into pad commands, once per AI step before the
// step's commands are applied.
void PADS_sendPadStates();
// The focus record's typed character, or else its mouse buttons (1 left, 2
// right); 0 when none.
int PADS_readTypedKey();
// For the side-select screen, after each receive: processes the moves of a
// newly received block once, and returns -1 when the assignments changed
// since the last call, else 0.
int PADS_pollSelectChange();

// ---------------------------------------------------------------------------
// Key pairs: nine {key, function}. The key is a scan code (0 the built-in key,
// -1 none); the function is the logical-button bit the key presses.
constexpr int PADS_KEY_PAIRS = 9;
int PADS_getKeyTableSize();            // 72
// Pair i: key 0 gives the built-in pair, key -1 gives {0, function}.
// Returns 0 (outputs untouched) for an index outside 0..8.
int PADS_getKeyPair(int i, int *key, int *function);
// Gives the pair whose function is the given bit the key; any other pair
// holding the same key (0 counting as the built-in key) loses it (-1).
// The settings record hands its pairs over through this when it is
// defaulted; PADS_OP_SET_KEY also stores the pairs back (PADS_storeKeys).
void PADS_setKey(int key, int function);
// The nine pairs into the current settings record, its key block marked set.
void PADS_storeKeys();
void PADS_restoreDefaultKeys();
int PADS_getKey(int function);         // 0 when no pair has the function
int PADS_getDefaultKey(int function);  // 0 when none

// Button maps kept in the settings record, by device kind.
// mode 0 assign, 1 swap, 2 move; other modes only set the custom flag.
void PADS_mapButton(int kind, int logicalBit, int rawBit, int mode);
// The raw bit that drives a logical bit: the logical bit itself without a
// custom map or for an unchanged cell, -1 for a disabled cell, 0 for a bit
// not in the table.
int PADS_getMappedButton(int kind, int logicalBit);
void PADS_clearButton(int kind, int logicalBit);
// With button-map state 0: the kind's custom flag and cells 0-9 cleared.
void PADS_reloadDeviceMap(int kind);
// The device kind of a controller name: blanks removed, letter case
// ignored, a known controller's name or alternative name, alone or with a
// suffix; else the kind of its vendor map (3 when none).
int PADS_findKindByName(const char *name);
// The device kind of the device linked to local position p (3 when none).
int PADS_getPositionKind(int localPosition);
// For the button remap screen: the raw buttons 0..9 (bit n = button n) held
// on the device of the position, read bare (no map, no masks, no latches),
// without the button that plays the start button on its kind.
int PADS_readButtonsForRemap(int devicePosition);
// For the key remap screen: the focus record's typed character when it is a
// key of the keyboard tables and the language allows it (else 0); with none
// typed, Tab 0x9200, left Shift 0x9300 or right Shift 0x9400 while held on
// the registered keyboard, else 0.
int PADS_readKeyForRemap();

// ---------------------------------------------------------------------------
// Controllers across machines: four nodes per machine, each unassigned
// (side 2) or on side 0 (home) or 1 (away).
struct PadNode {
    int32_t machine;
    int8_t controller;      // 0..3, also the local position serving it
    int8_t side;            // 0, 1, 2 = unassigned
    int8_t devicePosition;  // on its own machine, -1 when none
    uint8_t kind;           // device kind from the move word
};

constexpr int PADS_SIDE_LIMIT = 10;
constexpr int PADS_TOTAL_LIMIT = 20;

void PADS_initMachines();
void PADS_freeMachines();
// Every node unassigned, every local link released, the counts 0.
void PADS_resetAll();
// Every assigned node of machine m unassigned.
void PADS_releaseMachine(int machine);
// This machine's free controller c goes to the side, served by input device
// c. Returns c, or -1 when c is not free (claimed, or not 0..3) or the side
// is not 0 or 1. The side counts are not changed.
int PADS_claimLocal(int side, int controller);
// The same for controller c of machine m (0..7): another machine's controller
// gets its node only, its device being on that machine.
int PADS_claimMachine(int machine, int side, int controller);
// Applies the side-select moves of the merged block; 1 when this machine's
// local links changed.
int PADS_processSideMoves();
// Posts the controller selects of the 20 slots (a deselect for each, then a
// select for each assigned node in machine and controller order). Does
// nothing and returns 0 when the callback is null; otherwise returns the
// number of slots assigned.
typedef void (*PADS_assignCallback)(int slot, int team, int word1, int word2);
int PADS_sendSelects(PADS_assignCallback callback);
const PadNode *PADS_findLocalEntry(int controller, int side);
const PadNode *PADS_getSlotEntry(int slot);
// Input device index for slot n's force feedback; -1 when the slot has no
// node, the node is another machine's, or it has no device.
int PADS_rumbleSlot(int slot);
int PADS_getMachineSide(int machine);
int PADS_getSideCount(int side);

// Test seam: where the service posts its AI commands (null: the command
// stream).
typedef void (*PADS_commandFunction)(int type, const void *payload, int length);
void PADS_setCommandFunction(PADS_commandFunction function);
// Takes a merged block of eight records (240 bytes) as if it had just been
// received (replays, tools and tests).
void PADS_storeBlock(const uint8_t *records);

// ---------------------------------------------------------------------------
// Names the front-end screens use for the operations above.
inline int PADS_getDeviceIndex(int n) { return PADS_getInputIndex(n); }
inline int PADS_getActionKey(int function) { return PADS_getKey(function); }
inline int PADS_deviceFromName(const char *name) { return PADS_findKindByName(name); }
inline const InputDeviceDesc *PADS_getDeviceRecord(int n) { return PADS_getDeviceDesc(n); }

int PADS_service(int op, void *buffer, int argument);
