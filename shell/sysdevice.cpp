// The device layer: the keyboard reader.
#include "shell/sysdevice.h"

namespace {

SYSDEVICE_keyStateFunction keyState;
SYSDEVICE_typedKeyFunction typedKey;

struct KeyBit {
    int scancode;
    uint16_t bit;
};

// Arrow keys (extended) and the keypad's 8, 2, 4, 6.
constexpr KeyBit directionKeys[] = {
    {200, PADS_UP}, {72, PADS_UP}, {208, PADS_DOWN}, {80, PADS_DOWN},
    {203, PADS_LEFT}, {75, PADS_LEFT}, {205, PADS_RIGHT}, {77, PADS_RIGHT},
};

struct Hotkey {
    uint8_t code;
    int scancode;
};

constexpr Hotkey hotkeyKeys[] = {
    {1, 1},   {2, 59},  {3, 60},  {4, 61},  {5, 62},  {6, 63},  {7, 64},  {8, 65},
    {9, 66},  {10, 67}, {11, 68}, {12, 87}, {13, 88}, {14, 2},  {15, 3},  {16, 4},
    {17, 5},  {18, 6},  {19, 7},  {20, 8},  {21, 9},  {22, 10}, {23, 11}, {24, 21},
};

bool held(const uint8_t *keys, int scancode)
{
    return scancode > 0 && scancode < 256 && (keys[scancode] & 0x80);
}

} // namespace

void SYSDEVICE_setKeyboardSource(SYSDEVICE_keyStateFunction state, SYSDEVICE_typedKeyFunction typed)
{
    keyState = state;
    typedKey = typed;
}

void SYSDEVICE_readKeyboard(InputDeviceDesc *, DeviceState *state)
{
    const uint8_t *keys = keyState ? keyState() : nullptr;
    if (!state || !keys)
        return;
    state->present = 1;
    for (const KeyBit &k : directionKeys)
        if (held(keys, k.scancode))
            state->buttons |= k.bit;
    const int pairs = PADS_getKeyTableSize() / 8;
    for (int i = 0; i < pairs; i++) {
        int key = 0, function = 0;
        if (PADS_getKeyPair(i, &key, &function) && held(keys, key))
            state->buttons |= (uint16_t)((function & 1023) << 4);
    }
    state->reporter = 0;
    state->code = 0;
    for (const Hotkey &h : hotkeyKeys)
        if (held(keys, h.scancode))
            state->code = h.code;
    if (PADS_service(PADS_OP_GET_MODE, nullptr, 0) != PADS_MODE_MATCH && typedKey)
        state->typed = (uint16_t)typedKey();
}
