// The device layer: the known-device table, the vendor maps, the config.dat
// maps, device registration and config.txt, and the keyboard, mouse and pad
// readers.
#include "shell/sysdevice.h"

#include "frontend/fer.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/key.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "shell/options.h"

#include <algorithm>
#include <bit>
#include <vector>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Packs four characters with the first in the top byte, so "KEYB" becomes 0x4B455942. The array
// size of five accepts only literals of exactly four characters.
constexpr uint32_t code4(const char (&c)[5])
{
    return (uint32_t)(uint8_t)c[0] << 24 | (uint32_t)(uint8_t)c[1] << 16 | (uint32_t)(uint8_t)c[2] << 8 |
           (uint32_t)(uint8_t)c[3];
}

// One row of fallback button order for names that begin with the prefix; kind is the device kind
// handed back with it. The rows fill 12 cells and only those 12 are copied out.
struct VendorMap {
    const char *prefix;
    int16_t cells[16];
    int kind;
};

// The first row whose prefix fits wins, so a name such as "Microsoft SideWinder" takes the
// "Microsoft" row and the later "Sidewinder" row is not reached.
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
    // The device name has to be the shorter or equal one, which also keeps candidate[i] in range
    // below. An empty name would fit every candidate, so the caller sorts it out first.
    if (name.size() > candidate.size())
        return false;
    for (size_t i = 0; i < name.size(); i++)
        if (std::toupper((unsigned char)name[i]) != std::toupper((unsigned char)candidate[i]))
            return false;
    return true;
}

} // namespace

// Rows are searched from the top and the first fit wins, so their order matters. Rows without
// names are placeholders that each search skips. Kind 0 doubles as the answer for an unknown
// device, so no named row may use it.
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
    // A short name takes the earliest row it begins: "Game Pad" loses its blank and gives 6,
    // although "GamepadPro" in row 8 would fit as well.
    for (const KnownDevice &entry : SYSDEVICE_knownDevices) {
        if (!entry.name || !entry.altName)
            continue;
        if (beginsCandidate(bare, entry.name) || beginsCandidate(bare, entry.altName))
            return entry.kind;
        // The suffixes serve device names longer than the table's own: "Gamepad Pro USB" becomes
        // "GamepadProUSB", which fits no bare name but does fit "GamepadPro" with "USB" added, and
        // gives 8.
        for (const char *suffix : SYSDEVICE_nameSuffixes)
            if (beginsCandidate(bare, std::string(entry.name) + suffix) ||
                beginsCandidate(bare, std::string(entry.altName) + suffix))
                return entry.kind;
    }
    return 0;
}

// Compares the start of the name as it stands, blanks included, with each vendor prefix. Without a
// fit it returns 3, the kind of the table's "Default" row, and leaves the map untouched. A map
// that is passed in needs room for 12 cells.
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

// The two sources that SYSDEVICE_readKeyboard goes through; SYSDEVICE_setKeyboardSource can
// replace them.
SYSDEVICE_keyStateFunction keyState = platformKeyState;
SYSDEVICE_typedKeyFunction typedKey = platformTypedKey;
// Set after a read that took a typed character: the next read takes none,
// so that every character is a press and a release of its own, even when
// the keyboard queue holds several (fast typing, doubled letters).
bool typedGap;

// Return and keypad Enter select in the front end.
constexpr int selectKeys[] = {28, 156};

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

// The reader runs through all rows without stopping, so when several of these keys are held the
// last row among them supplies the code. With scancodes 1 and 59 down the code is 2.
constexpr Hotkey hotkeyKeys[] = {
    {1, 1},   {2, 59},  {3, 60},  {4, 61},  {5, 62},  {6, 63},  {7, 64},  {8, 65},
    {9, 66},  {10, 67}, {11, 68}, {12, 87}, {13, 88}, {14, 2},  {15, 3},  {16, 4},
    {17, 5},  {18, 6},  {19, 7},  {20, 8},  {21, 9},  {22, 10}, {23, 11}, {24, 21},
};

// The top bit of a key's byte means down. Scancodes outside 1..255 count as not held, which keeps
// values from the key table inside the state array.
bool held(const uint8_t *keys, int scancode)
{
    return scancode > 0 && scancode < 256 && (keys[scancode] & 0x80);
}

} // namespace

// A null argument brings back the platform routine. The gap is cleared so that the first read from
// the new source may take a character at once.
void SYSDEVICE_setKeyboardSource(SYSDEVICE_keyStateFunction state, SYSDEVICE_typedKeyFunction typed)
{
    keyState = state ? state : platformKeyState;
    typedKey = typed ? typed : platformTypedKey;
    typedGap = false;
}

const uint8_t *SYSDEVICE_readKeyState() { return keyState ? keyState() : nullptr; }

// Adds this keyboard's keys to the record. Button bits are only ORed in, so bits already there
// survive. Without a key state nothing is written, not even the present mark.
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
        // The low ten function bits land on button bits 4 to 13, the same places
        // SYSDEVICE_readJoystick uses for pad buttons: function 1 sets 0x10. Several keys may
        // drive one function.
        if (PADS_getKeyPair(i, &key, &function) && held(keys, key))
            state->buttons |= (uint16_t)((function & 1023) << 4);
    }
    state->reporter = 0;
    state->code = 0;
    for (const Hotkey &h : hotkeyKeys)
        if (held(keys, h.scancode))
            state->code = h.code;
    // The mode decides what else the keys mean: the select keys press button 0 only in the front
    // end and in side select, and characters are taken in every mode except a match.
    const int mode = PADS_service(PADS_OP_GET_MODE, nullptr, 0);
    if (mode == PADS_MODE_FRONT_END || mode == PADS_MODE_SIDE_SELECT)
        for (int scancode : selectKeys)
            if (held(keys, scancode))
                state->buttons |= PADS_BUTTON0;
    if (mode != PADS_MODE_MATCH && typedKey) {
        // Typing "ll" takes three reads: the first delivers a letter, the second delivers none and
        // clears the gap, the third delivers the other letter. A read that finds the queue empty
        // leaves the gap clear, so the next one looks again.
        if (typedGap) {
            typedGap = false;
        } else {
            state->typed = (uint16_t)typedKey();
            typedGap = state->typed != 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Files.

namespace {

// The data paths: names relative to the install (or disc) directory.
void *fileLoad(const char *name, int *size) { return DATAPATH_loadFileSize(name, 0, size); }
void fileFree(void *buffer) { DATAPATH_freeFile(buffer); }
int fileSave(const char *name, const void *data, int size) { return DATAPATH_save(name, data, size); }

SYSDEVICE_loadFunction loadFunction = fileLoad;
SYSDEVICE_freeFunction freeFunction = fileFree;
SYSDEVICE_saveFunction saveFunction = fileSave;

// A whole text file, empty when it cannot be read.
std::string loadText(const char *name)
{
    // The bytes are copied into the string and the buffer is released before returning, so callers
    // own nothing. A negative size counts as zero, and an unreadable file looks the same as an
    // empty one.
    int size = 0;
    void *buffer = loadFunction ? loadFunction(name, &size) : nullptr;
    if (!buffer)
        return {};
    std::string text(static_cast<const char *>(buffer), (size_t)std::max(size, 0));
    if (freeFunction)
        freeFunction(buffer);
    return text;
}

// The reader of config.dat items.
struct ConfigReader {
    // The cursor only moves forward, and the text need not end in a zero byte, so each loop
    // compares with end before it reads a character.
    const char *p;
    const char *end;

    void skipBlanks()
    {
        while (p < end && std::isspace((unsigned char)*p))
            p++;
    }
    // A name in double quotes, cut to size - 1 characters.
    bool name(char *out, size_t size)
    {
        skipBlanks();
        if (p >= end || *p != '"')
            return false;
        const char *q = p + 1;
        while (q < end && *q != '"')
            q++;
        if (q >= end)
            return false; // no closing quote
        // Only the copy is shortened. The cursor still moves behind the closing quote, so an
        // overlong name does not upset the items that follow it.
        const size_t n = std::min((size_t)(q - p - 1), size - 1);
        std::memcpy(out, p + 1, n);
        out[n] = 0;
        p = q + 1;
        return true;
    }
    // An integer; the reader stays put when the next item is none.
    bool number(long *out)
    {
        skipBlanks();
        const char *q = p;
        if (q < end && (*q == '-' || *q == '+'))
            q++;
        // A sign without a digit is no number; the cursor then stays on the sign.
        if (q >= end || !std::isdigit((unsigned char)*q))
            return false;
        long v = 0;
        while (q < end && std::isdigit((unsigned char)*q)) {
            // Once the value has nine digits further ones are read but not added. The largest
            // result is 999999999, which fits a 32-bit long.
            if (v < 100000000)
                v = v * 10 + (*q - '0');
            q++;
        }
        *out = *p == '-' ? -v : v;
        p = q;
        return true;
    }
};

constexpr size_t CONFIG_NAME_SIZE = 80;

} // namespace

void SYSDEVICE_setFileFunctions(SYSDEVICE_loadFunction load, SYSDEVICE_freeFunction release,
                                SYSDEVICE_saveFunction save)
{
    // Each null restores that one default. Load and release belong together, because loadText
    // hands the loaded buffer to whichever release routine is set.
    loadFunction = load ? load : fileLoad;
    freeFunction = release ? release : fileFree;
    saveFunction = save ? save : fileSave;
}

// Walks entries made of a quoted name, a count, a second quoted name, a number and up to 16
// values, and returns the kind of the first entry that fits the device and is a known one. count
// and cells are written only then, so a caller can preset its defaults.
int SYSDEVICE_parseConfigMap(const char *text, int length, const char *deviceName, int *count, int16_t *cells)
{
    if (!text || length <= 0 || !deviceName)
        return 0;
    ConfigReader r{text, text + length};
    for (;;) {
        char entryName[CONFIG_NAME_SIZE], secondName[CONFIG_NAME_SIZE];
        long entryCount = 0, ignored = 0;
        // An item of the wrong sort ends the whole search, since there is no mark from which to
        // pick up the next entry.
        if (!r.name(entryName, sizeof entryName) || !r.number(&entryCount))
            return 0;
        if (!r.name(secondName, sizeof secondName) || !r.number(&ignored))
            return 0;
        long values[16] = {};
        // The loop stops at the first item that is no number, normally the quote of the next
        // entry. Values that are not given stay zero.
        for (int i = 0; i < 16 && r.number(&values[i]); i++) {
        }
        r.skipBlanks();
        // Zero means that the names match. The kind is then looked up from the entry's name, not
        // the device's; if that name is unknown the search goes on with the next entry.
        if (OPTIONS_matchDeviceName(entryName, deviceName) == 0) {
            const int kind = SYSDEVICE_findKnownDevice(entryName);
            if (kind != 0) {
                // The count is held within 2..16, so an entry that says 40 yields 16.
                if (count)
                    *count = (int)std::clamp(entryCount, 2L, 16L);
                if (cells)
                    for (int i = 0; i < 12; i++)
                        cells[i] = (int16_t)std::clamp(values[i], -32768L, 32767L);
                return kind;
            }
        }
        // Blanks were skipped before this test, so a trailing newline does not pass for one more
        // entry.
        if (r.p >= r.end)
            return 0;
    }
}

int SYSDEVICE_readConfigMap(const char *fileName, const char *deviceName, int *count, int16_t *cells)
{
    const std::string text = loadText(fileName);
    return SYSDEVICE_parseConfigMap(text.data(), (int)text.size(), deviceName, count, cells);
}

namespace {

// The tries for a known-device entry: name, alternative name, then each
// suffix after each of them.
int knownMapIn(const std::string &text, const KnownDevice &entry, int *count, int16_t *cells)
{
    auto tryName = [&](const std::string &name) {
        return SYSDEVICE_parseConfigMap(text.data(), (int)text.size(), name.c_str(), count, cells);
    };
    // The entry must have both names, which the callers check. Each try scans the text from its
    // start, and the first hit ends the tries, so its cells are not overwritten by a later one.
    if (text.empty())
        return 0;
    int kind = tryName(entry.name);
    if (!kind)
        kind = tryName(entry.altName);
    for (int i = 0; i < SYSDEVICE_NAME_SUFFIXES && !kind; i++) {
        kind = tryName(std::string(entry.name) + SYSDEVICE_nameSuffixes[i]);
        if (!kind)
            kind = tryName(std::string(entry.altName) + SYSDEVICE_nameSuffixes[i]);
    }
    return kind;
}

int knownMap(const std::string &user, const std::string &data, const KnownDevice &entry, int *count,
             int16_t *cells)
{
    // The user's file goes first and the data file is consulted only when it has no entry. A map
    // comes whole from one file; the two are not mixed.
    const int kind = knownMapIn(user, entry, count, cells);
    return kind ? kind : knownMapIn(data, entry, count, cells);
}

} // namespace

int SYSDEVICE_readKnownMap(int kind, int *count, int16_t *cells)
{
    // Loads both files on each call. An unknown kind, and kind 0 whose rows have no names, gives 0
    // and leaves the outputs alone.
    for (const KnownDevice &entry : SYSDEVICE_knownDevices)
        if (entry.name && entry.altName && entry.kind == kind)
            return knownMap(loadText(SYSDEVICE_USER_CONFIG), loadText(SYSDEVICE_DATA_CONFIG), entry, count, cells);
    return 0;
}

// ---------------------------------------------------------------------------
// Registration.

namespace {

bool started = false;
std::vector<int32_t> effectSlots; // by input index, -1 none

const INPUT_deviceinfo *describe(int i)
{
    return reinterpret_cast<const INPUT_deviceinfo *>(INPUT_getstate(i, 2));
}

} // namespace

// Copies the whole product name array, so the destination must be at least that large. The result
// is 0 whether or not the device exists, and the destination is left untouched when it does not.
int SYSDEVICE_getDeviceName(int inputIndex, char *destination)
{
    const INPUT_deviceinfo *info = describe(inputIndex);
    if (info && destination)
        std::memcpy(destination, info->productname, sizeof info->productname);
    return 0;
}

// Gives -1 for an index out of range, for a device without an effect, and for any index before
// SYSDEVICE_initAll or after SYSDEVICE_purge.
int SYSDEVICE_effectSlot(int inputIndex)
{
    return inputIndex >= 0 && inputIndex < (int)effectSlots.size() ? effectSlots[(size_t)inputIndex] : -1;
}

void SYSDEVICE_initJoy(int inputIndex, std::string *report)
{
    const INPUT_deviceinfo *described = describe(inputIndex);
    if (!described)
        return;
    // Works on a copy, so the calls into the input library further down cannot change the
    // description in use.
    const INPUT_deviceinfo info = *described;
    InputDeviceDesc desc{};
    // The starting count is the number of bits in the button mask, held within 2..16: a mask of
    // 0x3FF gives 10. A config entry found below replaces it.
    int count = std::clamp(std::popcount((uint32_t)info.buttonmask), 2, 16);
    int16_t cells[12] = {};
    const char *name = info.productname;
    // The sources are asked from the most specific to the most general: the user's file, the data
    // file, the table of names, and last the vendor prefixes. A pad known only by its name in the
    // table keeps zero cells.
    int kind = SYSDEVICE_readConfigMap(SYSDEVICE_USER_CONFIG, name, &count, cells);
    if (!kind)
        kind = SYSDEVICE_readConfigMap(SYSDEVICE_DATA_CONFIG, name, &count, cells);
    if (!kind)
        kind = SYSDEVICE_findKnownDevice(name);
    // Written before the vendor fallback, so "NO" marks a pad that neither the files nor the table
    // know, even though it still receives a kind below.
    if (report) {
        *report += kind ? "YES" : "NO";
        *report += "\t\"";
        *report += name;
        *report += "\"\n";
    }
    // The vendor maps put the raw buttons of the vendors' own pads in order;
    // a mapped pad's buttons already are.
    if (!kind)
        kind = info.flags & INPUT_MAPPED ? 3 : SYSDEVICE_getDefaultMap(name, cells);
    // The range of axis 0 is stored for the whole device, and scaleAxis applies it to each stick
    // axis.
    INPUT_axisinfo axis;
    INPUT_getaxisinfo(inputIndex, 0, &axis);
    desc.kind = (uint8_t)kind;
    desc.inputIndex = (uint8_t)inputIndex;
    desc.customMap = 1;
    desc.read = SYSDEVICE_readJoystick;
    desc.buttonCount = count;
    std::memcpy(desc.cells, cells, sizeof desc.cells);
    desc.axisMin = axis.min;
    desc.axisMax = axis.max;
    desc.axisMask = info.axismask;
    PADS_addDevice(&desc);
}

// Registers the devices once, until SYSDEVICE_purge clears the flag, then fills the options with
// the maps of known devices and writes the report.
void SYSDEVICE_initAll()
{
    if (started)
        return;
    started = true;
    effectSlots.clear();
    std::string report;
    const int n = (int)INPUT_getstate(0, 1);
    // Sized before any device is set up, with one place for each input index, so skipped devices
    // keep -1 and the indexes stay in step with the input library.
    effectSlots.assign((size_t)std::max(n, 0), -1);
    for (int i = 0; i < n; i++) {
        const INPUT_deviceinfo *described = describe(i);
        if (!described)
            continue;
        const INPUT_deviceinfo info = *described;
        InputDeviceDesc desc{};
        desc.inputIndex = (uint8_t)i;
        switch (info.type & 0xFF) {
        case INPUT_TYPE_MOUSE:
            desc.kind = PADS_KIND_MOUSE;
            desc.read = SYSDEVICE_readMouse;
            PADS_addDevice(&desc);
            break;
        case INPUT_TYPE_KEYBOARD:
            desc.kind = PADS_KIND_KEYBOARD;
            desc.read = SYSDEVICE_readKeyboard;
            PADS_addDevice(&desc);
            break;
        case INPUT_TYPE_JOYSTICK: {
            // A pad that is not attached is passed over: it gets no descriptor, no report line and
            // no effect.
            if (!(info.flags & INPUT_ATTACHED))
                break;
            SYSDEVICE_initJoy(i, &report);
            if (!(info.flags & INPUT_FORCEFEEDBACK) || !FF_enable(i))
                break;
            // One full push of a second on every pad with force feedback.
            INPUT_effectparams push{};
            push.type = INPUT_FF_CONSTANT;
            const int32_t magnitude = 10000;
            std::memcpy(push.block, &magnitude, sizeof magnitude);
            push.duration = 1000000;
            push.gain = 100;
            push.axes = 3;
            push.trigger = -1;
            push.direction = (info.type >> 8 & 0xFF) == 6 ? 90 : 0;
            const int slot = FF_create(i, &push);
            // The slot is kept because SYSDEVICE_rumble later changes and restarts this same
            // effect instead of creating one for each rumble.
            effectSlots[(size_t)i] = slot;
            FF_download(slot);
            FF_start(slot);
            break;
        }
        default:
            break;
        }
    }
    GameOptions *options = OPTIONS_getCurrent();
    OPTIONS_setButtonMapState(options, 1);
    // Both files are read once for the whole table; going through SYSDEVICE_readKnownMap would
    // load them again for each entry.
    const std::string user = loadText(SYSDEVICE_USER_CONFIG), data = loadText(SYSDEVICE_DATA_CONFIG);
    for (const KnownDevice &entry : SYSDEVICE_knownDevices) {
        if (!entry.name || !entry.altName)
            continue;
        int count = 0;
        int16_t cells[12] = {};
        if (!knownMap(user, data, entry, &count, cells))
            continue;
        // The options are indexed by the looked-up kind. The lookup strips blanks from the name it
        // is given, so "Wingman Rumad" finds no row and the alternative name supplies 18.
        int k = SYSDEVICE_findKnownDevice(entry.name);
        if (!k)
            k = SYSDEVICE_findKnownDevice(entry.altName);
        // The file's map is copied only while the flag is clear, and setting the flag then
        // protects the cells from being overwritten on a later start. The device name is stored
        // either way.
        if (OPTIONS_getCustomMapFlag(options, k) == 0) {
            for (int c = 0; c < 12; c++)
                OPTIONS_setButtonCell(options, k, nullptr, c, cells[c]);
            OPTIONS_setCustomMapFlag(options, k, 1);
        }
        OPTIONS_setDeviceName(options, k, entry.name);
    }
    if (saveFunction)
        saveFunction(SYSDEVICE_REPORT, report.data(), (int)report.size());
}

void SYSDEVICE_purge()
{
    // Lets a later SYSDEVICE_initAll register the devices again. With the slots gone,
    // SYSDEVICE_rumble does nothing until then.
    started = false;
    effectSlots.clear();
}

// ---------------------------------------------------------------------------
// Mouse and pad readers.

namespace {

const MOUSE_state *platformMouseState(int inputIndex)
{
    const INPUT_deviceinfo *info = describe(inputIndex);
    // A detached mouse yields no state, and SYSDEVICE_readMouse then leaves the record as it was.
    if (!info || !(info->flags & INPUT_ATTACHED))
        return nullptr;
    return reinterpret_cast<const MOUSE_state *>(INPUT_getstate(inputIndex, 6));
}

SYSDEVICE_mouseStateFunction mouseState = platformMouseState;

// Raw axis v into a byte: (v - min) * 255 / (max - min), no scaling when the
// range is empty or upside down. While the analog latch is clear a value at
// either limit or at the centre is left alone; any other value sets it.
void scaleAxis(InputDeviceDesc *desc, int32_t v, uint8_t *out)
{
    // A pad that reports only its limits and the centre does not get past this test, so its stick
    // bytes keep their values. The latch belongs to the device: one axis at an in-between value
    // opens the scaling for all of its axes.
    if (!desc->analogLatch) {
        if (v == desc->axisMin || v == desc->axisMax || v == INPUT_AXIS_CENTRE)
            return;
        desc->analogLatch = 1;
    }
    if (desc->axisMax <= desc->axisMin)
        return;
    // The product is taken in 64 bits because a wide range times 255 may not fit 32. With limits 0
    // and 65535 a value of 49152 gives 191.
    const int64_t scaled = ((int64_t)v - desc->axisMin) * 255 / ((int64_t)desc->axisMax - desc->axisMin);
    *out = (uint8_t)std::clamp<int64_t>(scaled, 0, 255);
}

} // namespace

void SYSDEVICE_setMouseSource(SYSDEVICE_mouseStateFunction state)
{
    mouseState = state ? state : platformMouseState;
}

void SYSDEVICE_readMouse(InputDeviceDesc *desc, DeviceState *state)
{
    if (!desc || !state)
        return;
    const MOUSE_state *m = mouseState ? mouseState(desc->inputIndex) : nullptr;
    if (!m)
        return;
    float originX = 0, originY = 0;
    FER_getOrigin(&originX, &originY);
    // The position is held 24 by 20 pixels inside the right and bottom edges before the page
    // origin is taken off: on a screen 640 wide x stops at 616.
    const int x = (int)((float)std::min(m->x, DISPLAY_screenWidth() - 24) - originX);
    const int y = (int)((float)std::min(m->y, DISPLAY_screenHeight() - 20) - originY);
    // Two 11-bit fields, x below y: (100, 50) packs to 102500. A negative coordinate keeps its low
    // 11 bits, so -1 is stored as 0x7FF.
    state->mousePosition = ((uint32_t)x & 0x7FF) | ((uint32_t)y & 0x7FF) << 11;
    // One wheel notch is 120 units, and a smaller movement divides to 0. A notch backwards is -1,
    // stored as 0x7FF; the two buttons sit just above in bits 11 and 12.
    state->mouseWord = ((uint32_t)(m->wheel / 120) & 0x7FF) | (m->buttons[0] ? 1u << 11 : 0) |
                       (m->buttons[1] ? 1u << 12 : 0);
    state->present = 1;
}

void SYSDEVICE_readJoystick(InputDeviceDesc *desc, DeviceState *state)
{
    if (!desc || !state)
        return;
    const auto *polled = reinterpret_cast<const INPUT_polled *>(INPUT_getstate(desc->inputIndex, 6));
    if (!polled)
        return;
    const INPUT_joystate &j = polled->joy;
    uint32_t b = 0;
    for (int i = 0; i < 16; i++)
        if (j.buttons[i])
            b |= 1u << i;
    // Until the pad is first used its axes may read all zero, which the thresholds below would
    // take for up and left. Any other position than zero or the centre, or a button, sets the
    // latch, and it stays set.
    if (!(j.x == 0 && j.y == 0) && !(j.x == INPUT_AXIS_CENTRE && j.y == INPUT_AXIS_CENTRE))
        desc->touchedLatch = 1;
    if (b)
        desc->touchedLatch = 1;
    if (desc->touchedLatch) {
        // A direction counts beyond a quarter or three quarters of a 65536 range; the thresholds
        // themselves do not count. This uses the raw value, so it works before the analog latch is
        // set.
        if (j.y < 16384)
            state->buttons |= PADS_UP;
        if (j.y > 49152)
            state->buttons |= PADS_DOWN;
        if (j.x < 16384)
            state->buttons |= PADS_LEFT;
        if (j.x > 49152)
            state->buttons |= PADS_RIGHT;
        // Of the 16 buttons read, the first ten reach the record: button 0 sets 0x10 and button 9
        // sets 0x2000.
        state->buttons |= (uint16_t)((b & 1023) << 4);
        const int mask = desc->axisMask;
        auto has = [mask](int bit) { return (mask >> bit & 1) != 0; };
        if (has(0))
            scaleAxis(desc, j.x, &state->stick1x);
        if (has(1))
            scaleAxis(desc, j.y, &state->stick1y);
        state->stick2x = state->stick2y = 127;
        const int kind = desc->kind;
        const bool rumblePad = kind == 17 || kind == 18;
        // Picks the axes of the second stick from the axis mask and the kind; the first case that
        // fits decides. The cases that assign null are there to stop the later ones, so kind 19
        // does not take rz or z. A mask with bits 0, 1, 2 and 5 gives rz across and z down; with
        // bit 6 added, kinds 17 and 18 use rz and the first slider.
        const int32_t *second[2] = {nullptr, nullptr};
        if (has(3))
            second[0] = &j.rx;
        else if (kind == 19)
            second[0] = nullptr;
        else if (rumblePad && has(6) && has(2))
            second[0] = has(5) ? &j.rz : nullptr;
        else if (has(5) && !has(6) && !has(7))
            second[0] = &j.rz;
        if (has(4))
            second[1] = &j.ry;
        else if (kind == 19)
            second[1] = nullptr;
        else if (rumblePad && has(6) && !has(2))
            second[1] = nullptr;
        else if (rumblePad && has(6) && has(2) && has(5))
            second[1] = &j.slider[0];
        else if (has(2) && !has(6) && !has(7))
            second[1] = &j.z;
        // Without a chosen axis the byte keeps the middle value 127 set above.
        if (second[0])
            scaleAxis(desc, *second[0], &state->stick2x);
        if (second[1])
            scaleAxis(desc, *second[1], &state->stick2y);
        // Comes after the scaling because scaleAxis may set the latch during this very read.
        state->flags = desc->analogLatch ? 1 : 0;
    }
    // Set even while the pad is untouched, so a connected pad counts as present before its first
    // use.
    state->present = 1;
}

// Replays the push created at registration with a new length and gain. The third argument is not
// used, and the result is 1 even when the slot leads to no effect.
int SYSDEVICE_rumble(int slot, int strength, int, int length)
{
    const int effect = SYSDEVICE_effectSlot(PADS_rumbleSlot(slot));
    if (effect < 0)
        return 1;
    // The length counts fifteenths of a second and the effect wants microseconds: 15 gives
    // 1000000. The product is taken in 64 bits, since it leaves 32 from a length of 2148 on.
    const int32_t duration = (int32_t)((int64_t)length * 1000000 / 15);
    // Strength 5 is full gain, so 3 gives 60.
    const int32_t gain = strength * 100 / 5;
    FF_modify(effect, 0, nullptr, &duration, &gain, nullptr, nullptr, nullptr);
    FF_start(effect);
    return 1;
}
