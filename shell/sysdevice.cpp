// The device layer: the known-device table, the vendor maps and the
// keyboard reader.
#include "shell/sysdevice.h"

#include "pc/graph.h"
#include "pc/key.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t code4(const char (&c)[5])
{
    return (uint32_t)(uint8_t)c[0] << 24 | (uint32_t)(uint8_t)c[1] << 16 | (uint32_t)(uint8_t)c[2] << 8 |
           (uint32_t)(uint8_t)c[3];
}

struct VendorMap {
    const char *prefix;
    int16_t cells[16];
    int kind;
};

constexpr VendorMap defaultMaps[] = {
    {"Logitech", {1, 2, 3, 4, 5, 10, 7, 8, 9, 6, 11, 0}, 14},
    {"Wingman", {1, 2, 3, 4, 5, 10, 7, 8, 9, 6, 11, 0}, 14},
    {"Microsoft", {1, 2, 3, 4, 5, 10, 7, 8, 9, 6, 11, 0}, 20},
    {"Sidewinder", {1, 2, 3, 4, 5, 10, 7, 8, 9, 6, 11, 0}, 20},
    {"Xterminator", {1, 2, 3, 4, 5, 10, 7, 8, 9, 6, 11, 0}, 7},
    {"Gravis", {1, 2, 3, 5, 4, 9, 7, 8, 10, 6, 11, 0}, 7},
    {"Eliminator", {1, 2, 3, 5, 4, 9, 7, 8, 10, 6, 11, 0}, 7},
};

std::string withoutBlanks(const char *name)
{
    std::string s;
    for (const char *p = name; *p; p++)
        if (*p != ' ')
            s += *p;
    return s;
}

// The name equals the candidate's first characters, letter case ignored.
bool beginsCandidate(const std::string &name, const std::string &candidate)
{
    if (name.size() > candidate.size())
        return false;
    for (size_t i = 0; i < name.size(); i++)
        if (std::toupper((unsigned char)name[i]) != std::toupper((unsigned char)candidate[i]))
            return false;
    return true;
}

} // namespace

const KnownDevice SYSDEVICE_knownDevices[SYSDEVICE_KNOWN_DEVICES] = {
    {0, nullptr, nullptr, code4("KEYB")},
    {1, "Keyboard", "Keyboard", code4("KEYB")},
    {2, "Mouse", "Mouse", code4("KEYB")},
    {3, "Default", "Default", code4("GENE")},
    {4, "DestroyerTiltpad", "DestroyerTiltpad", code4("GPRO")},
    {5, "EliminatorGamePadPro", "GravisEliminatorGamePadPro", code4("GPRO")},
    {6, "GamePad", "GravisGamePad", code4("GPRO")},
    {7, "GravisGamePadPro", "GravisGamePadPro", code4("GPRO")},
    {8, "GamepadPro", "GamepadPro", code4("GPRO")},
    {9, "Xterminator", "GravisXterminatorDigitalGamePad", code4("GPRO")},
    {10, "Interact3DProgramPad", "Interact3DProgramPad", code4("GENE")},
    {11, "InteractGamingDevice", "InterAct HammerHead Fx", code4("GENE")},
    {12, "AxisPad", "AxisPad", code4("GENE")},
    {13, "Logitech WingMan", "WingMan", code4("WING")},
    {14, "LogitechWingManGamepad", "WingManGamepad", code4("WING")},
    {15, "LogitechWingManGamePad(Black)", "LogitechWingManGamepadBlack", code4("WING")},
    {16, "LogitechWingManGamepadExtreme", "WingManGamepadExtreme", code4("WING")},
    {17, "LogitechWingManRumblePad", "WingManRumblePad", code4("WING")},
    {18, "Wingman Rumad", "WingManblePad", code4("WING")},
    {19, "MicrosoftSidewinderFreeStylePro", "MicrosoftSidewinderFreeStylePro", code4("SIDE")},
    {20, "MicrosoftSideWindergamepad", "MicrosoftSideWindergamepad", code4("SIDE")},
    {21, "SideWinderGamePadUSBversion1.0", "SideWinderGamePadUSBversion1.0", code4("SIDE")},
    {22, "SideWinderGamePadProUSBversion1.0", "SideWinderGamePadProUSBversion1.0", code4("SIDE")},
    {23, "EliminatorAftershock", "GravisEliminatorAftershock", code4("GPRO")},
    {24, "SidewinderPlugandPlay", "SidewinderPlugandPlay", code4("SIDE")},
    {0, nullptr, nullptr, 0},
    {0, nullptr, nullptr, 0},
    {0, nullptr, nullptr, 0},
};

const char *const SYSDEVICE_nameSuffixes[SYSDEVICE_NAME_SUFFIXES] = {"USB",        "(USB)",  "GamePort",
                                                                    "(GamePort)", "laptop", "(laptop)"};

int SYSDEVICE_findKnownDevice(const char *name, int)
{
    if (!name)
        return 0;
    const std::string bare = withoutBlanks(name);
    if (bare.empty())
        return 0; // a nameless device is no known controller
    for (const KnownDevice &entry : SYSDEVICE_knownDevices) {
        if (!entry.name || !entry.altName)
            continue;
        if (beginsCandidate(bare, entry.name) || beginsCandidate(bare, entry.altName))
            return entry.kind;
        for (const char *suffix : SYSDEVICE_nameSuffixes)
            if (beginsCandidate(bare, std::string(entry.name) + suffix) ||
                beginsCandidate(bare, std::string(entry.altName) + suffix))
                return entry.kind;
    }
    return 0;
}

int SYSDEVICE_getDefaultMap(const char *name, int16_t *map)
{
    if (!name)
        return 3;
    for (const VendorMap &row : defaultMaps) {
        const size_t n = std::strlen(row.prefix);
        if (std::strlen(name) < n)
            continue;
        bool match = true;
        for (size_t i = 0; i < n && match; i++)
            match = std::toupper((unsigned char)name[i]) == std::toupper((unsigned char)row.prefix[i]);
        if (!match)
            continue;
        if (map)
            for (int i = 0; i < 12; i++)
                map[i] = row.cells[i];
        return row.kind;
    }
    return 3;
}

namespace {

// The platform keyboard: the key state of this thread's snapshot, and the
// window's key queue (never the terminal: the reader runs on the timer
// thread too).
const uint8_t *platformKeyState()
{
    if (!KEY_hasdevice())
        return nullptr;
    const auto *polled = reinterpret_cast<const KEY_polled *>(KEY_getstate(6));
    return polled ? polled->keys : nullptr;
}

int platformTypedKey() { return GRAPH_gethwnd() ? KEY_poll() : 0; }

SYSDEVICE_keyStateFunction keyState = platformKeyState;
SYSDEVICE_typedKeyFunction typedKey = platformTypedKey;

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
    keyState = state ? state : platformKeyState;
    typedKey = typed ? typed : platformTypedKey;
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
