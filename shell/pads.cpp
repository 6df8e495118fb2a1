// Controls service: devices, input modes, controller records and key maps.
#include "shell/pads.h"

#include "cmn/bytes.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "match/aicmd.h"
#include "match/player/control.h"
#include "frontend/fenet.h"
#include "netplay/netplay.h"
#include "pc/key.h"
#include "pc/lock.h"
#include "presentation/camera.h"
#include "shell/options.h"
#include "shell/padside.h"
#include "shell/sysdevice.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

namespace {

struct PadDevice {
    // The device's own index in the devices array, used to find its pollDisabled and presentFlags
    // cells. PADS_addDevice sets it and hands the same number back as the device's handle.
    int position;
    uint8_t sideLatch;     // bit 3 left held, bit 2 right held
    uint16_t startLatch;   // bit 8 while the start button is held
    uint16_t heldHotkey;   // keyboard code held at the last poll
    uint16_t backLatch;    // a pad's back button (or B), or on the controller select the keyboard's select, held
    InputDeviceDesc desc;
};

// An ordered list of device positions.
struct PositionList {
    // Indexes into devices, in polling order. append does not look for duplicates, so callers move
    // a device from one list to the other and do not add it twice.
    int items[PADS_MAX_DEVICES];
    int count;

    void clear() { count = 0; }
    void append(int p)
    {
        // When the list is full the position is dropped without a report.
        if (count < PADS_MAX_DEVICES)
            items[count++] = p;
    }
    bool remove(int p)
    {
        for (int i = 0; i < count; i++) {
            if (items[i] == p) {
                // Closes the gap and keeps the order of the rest. Removing index 1 of 4 moves 4 -
                // 1 - 1 = 2 items; removing the last one moves none. Source and target overlap,
                // hence memmove.
                std::memmove(items + i, items + i + 1, sizeof(int) * (size_t)(count - i - 1));
                count--;
                return true;
            }
        }
        return false;
    }
    bool contains(int p) const
    {
        for (int i = 0; i < count; i++)
            if (items[i] == p)
                return true;
        return false;
    }
};

std::atomic<bool> started{false};
// Made at the first start and kept: the timer thread may be sending while
// the service stops.
LOCK_object *serviceLock;
std::atomic<int> inputMode{PADS_MODE_FRONT_END};
// The machine whose record readFocus hands out. PADS_OP_SET_FOCUS accepts only valid machine
// numbers, which keeps readFocus inside the block.
int focusMachine;
int firstCodeMachine;
// The first non-zero code of the last block, by lowest machine number. 0 means no machine sent
// one, and firstCodeMachine is then 0 as well, so test the code before trusting the machine.
int firstCode;
// The record under construction. send clears and fills it while it holds the service lock, and the
// build functions below write straight into it.
uint8_t outgoing[PADS_RECORD_BYTES];
// The last merged block: one record of PADS_RECORD_BYTES for each machine, in machine order.
uint8_t block[PADS_BLOCK_BYTES];
uint32_t blockSerial; // grows with every received block
// Non-zero cells make pollDevice skip the device and leave the caller's state as it was.
uint8_t pollDisabled[PADS_MAX_DEVICES];
uint8_t presentFlags[PADS_MAX_DEVICES];
uint8_t savedPresentFlags[PADS_MAX_DEVICES];

PadDevice devices[PADS_MAX_DEVICES];
int deviceCount;
int mouseDevice = -1;
int keyboardDevice = -1;
PositionList deviceList;   // registered devices not linked to a used position
PositionList assignedList; // devices linked to a used position
// The device index linked to each local position, or -1. For a used position this is the assigned
// device; for a free one it is the device that side select is sampling there at the moment.
int positionLink[PADS_LOCAL_POSITIONS] = {-1, -1, -1, -1};
bool positionUsed[PADS_LOCAL_POSITIONS];

PADS_commandFunction commandFunction;

// The built-in key pairs (scan codes of the standard PC keyboard).
constexpr int defaultKeys[PADS_KEY_PAIRS] = {30, 31, 32, 16, 17, 18, 44, 46, 57};
constexpr int defaultFunctions[PADS_KEY_PAIRS] = {1, 2, 4, 8, 16, 32, 64, 128, 512};
// The chosen key of each pair: 0 means the built-in key applies, -1 means the pair has lost its
// key, and another value is the key itself. effectiveKey and PADS_getKeyPair turn these into
// usable keys.
int keys[PADS_KEY_PAIRS];
int functions[PADS_KEY_PAIRS] = {1, 2, 4, 8, 16, 32, 64, 128, 512};
// Declared early because start loads the stored pairs through it.
bool setKeyPair(int key, int function);

// The logical-button bit table of the button maps.
constexpr int buttonBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 0, 0, 0, 0};

// Holds the service lock for the length of a scope, so early returns release it too. Until the
// first start there is no lock and the guard does nothing.
class Guard {
public:
    Guard()
    {
        if (serviceLock)
            LOCK_enter(serviceLock);
    }
    ~Guard()
    {
        if (serviceLock)
            LOCK_leave(serviceLock);
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

bool validMachine(int m) { return m >= 0 && m < PADS_MACHINES; }
bool validDevice(int d) { return d >= 0 && d < deviceCount; }
bool validPosition(int p) { return p >= 0 && p < PADS_LOCAL_POSITIONS; }

// This machine's number in the session; -1 when it is not one of 0..7.
int ownMachine()
{
    int m = NETPLAY_service(NETPLAY_OP_MACHINE, nullptr, 0);
    return validMachine(m) ? m : -1;
}

// Sends a command to the installed function, or to the AICMD queue when none is installed. Setting
// the function back to null therefore restores the queue.
void post(int type, const void *payload, int length)
{
    if (commandFunction)
        commandFunction(type, payload, length);
    else
        AICMD_addCommand(type, payload, length);
}

// The code fills the top six bits of the head word, so it runs from 0 to 63: a head of 0x0400
// gives code 1. The low ten bits are left for the camera heading.
int recordCode(const uint8_t *record) { return bytes::getLE16(record) >> 10; }

// Writes a code into bits 10-15 of the record head when they are empty.
void putCode(uint8_t *record, int code)
{
    // The first writer wins: once a code is in, later ones are ignored. The build functions rely
    // on this, since the order in which they poll decides whose code is sent.
    uint16_t head = bytes::getLE16(record);
    if ((head >> 10) == 0 && code != 0)
        bytes::putLE16(record, (uint16_t)((head & 0x3FF) | ((code & 0x3F) << 10)));
}

void putTyped(uint8_t *record, uint16_t typed)
{
    // As with the code, the first typed character stays. It lies at bytes 10-11 of the record.
    if (bytes::getLE16(record + 10) == 0)
        bytes::putLE16(record + 10, typed);
}

void putMouse(uint8_t *record, const DeviceState &s)
{
    // Bytes 2-5 and 6-9 hold the mouse in front-end and side-select records. In a match record the
    // pad entries start at byte 2 instead, so the mode decides how these bytes are read.
    bytes::putLE32(record + 2, s.mousePosition);
    bytes::putLE32(record + 6, s.mouseWord);
}

void putEntry(uint8_t *entry, const DeviceState &s)
{
    // One local position's pad entry in a match record: buttons, two sticks and flags in seven
    // bytes. PADS_toPadState reads the same offsets back, so the two must change together.
    bytes::putLE16(entry, s.buttons);
    entry[2] = s.stick1x;
    entry[3] = s.stick1y;
    entry[4] = s.stick2x;
    entry[5] = s.stick2y;
    entry[6] = s.flags;
}

// Button map of the match: each logical button 0..9 takes the raw button its
// cell names, from the buttons as read (remaps never chain).
void applyButtonMap(const InputDeviceDesc &desc, DeviceState *s)
{
    // A cell is a raw button number plus one. With cell 3 the source is bit 4 + 3 - 1 = 6, so the
    // logical button follows raw button 2. A cell of -1 silences the button, and 0 leaves it as it
    // was read.
    const uint16_t raw = s->buttons;
    uint16_t out = raw;
    for (int i = 0; i < 10; i++) {
        const int cell = desc.cells[i];
        const uint16_t bit = (uint16_t)(PADS_BUTTON0 << i);
        if (cell == -1) {
            out &= (uint16_t)~bit;
        } else if (cell >= 1 && cell <= 12) {
            // Raw buttons 10 and 11 lie above the word (bits 14-15, never set).
            const int source = 4 + cell - 1;
            if (source < 16 && (raw & (1u << source)))
                out |= bit;
            else
                out &= (uint16_t)~bit;
        }
    }
    s->buttons = out;
}

// A held hotkey already reported as it went down.
constexpr uint16_t HOTKEY_REPORTED = 0x100;

// The menus, not a match or its pause pages.
bool inMenus() { return inputMode != PADS_MODE_MATCH && !FE_isPauseMode(); }

// Reads one device and filters the state. Returns 0 when the device cannot
// be read (ending a list walk), 1 otherwise.
int pollDevice(PadDevice *d, DeviceState *s, bool keepDirections, bool keepButtons)
{
    if (!d || d->desc.kind >= PADS_KIND_LIMIT || !d->desc.read)
        return 0;
    // A disabled device still counts as read, so a list walk goes on to the devices after it.
    if (pollDisabled[d->position])
        return 1;
    // The reader gets the stored descriptor, not a copy, so anything it keeps there lasts until
    // the next poll.
    d->desc.read(&d->desc, s);
    if (d->desc.customMap && FE_isPauseMode())
        applyButtonMap(d->desc, s);
    presentFlags[d->position] = s->present;
    // In the menus a pad's back button and B go back, and on the controller
    // select (where the select keys are not read) the keyboard's select keys
    // lead on as a pad's start does: both reported on release.
    int backReleased = 0;
    // This must run before the masks below: with keepButtons false they would clear the very bits
    // the latch watches, and the release would go unseen.
    if (inMenus() && d->desc.kind != PADS_KIND_MOUSE) {
        const bool keyboard = d->desc.kind == PADS_KIND_KEYBOARD;
        const uint16_t bits = keyboard ? (inputMode == PADS_MODE_SIDE_SELECT ? PADS_BUTTON0 : 0)
                                       : (uint16_t)((PADS_BUTTON0 << 1) | (PADS_BUTTON0 << 9));
        if (s->buttons & bits) {
            d->backLatch = 1;
        } else if (d->backLatch) {
            d->backLatch = 0;
            backReleased = keyboard ? 1 : PADS_CODE_BACK;
        }
    }
    if (!keepDirections)
        s->buttons &= (uint16_t)~PADS_DIRECTIONS;
    // Even without the buttons, start has to pass, because the start latch further down needs to
    // see it held and released.
    if (!keepButtons)
        s->buttons &= (uint16_t)(PADS_START | 0xC000 | PADS_DIRECTIONS);
    if (d->desc.kind == PADS_KIND_KEYBOARD) {
        // A hotkey is reported once, when it is released.
        const uint8_t code = s->code;
        s->reporter = 0;
        s->code = 0;
        // The latch turns a held key into one report. With code 59 down, heldHotkey becomes 59 and
        // nothing is sent; while it stays down the two are equal; when the code drops to 0, 59 is
        // reported and the latch cleared. If another key takes over without a gap, the first stays
        // latched and is the one reported.
        if (d->heldHotkey != code) {
            if (d->heldHotkey == 0) {
                d->heldHotkey = code;
                // Esc in the menus is the way back, not the pad's start, and
                // goes back as it is pressed: on its release the page it
                // left (a film it ended) is gone.
                if (code == 1 && inMenus()) {
                    s->code = PADS_CODE_BACK;
                    s->reporter = d->desc.inputIndex;
                    // The extra bit marks the press as already sent, so the release clears the
                    // latch without a second report. It also makes the latch differ from the code
                    // while the key is held, which is harmless because neither branch then
                    // applies.
                    d->heldHotkey = HOTKEY_REPORTED | code;
                }
            } else if (code == 0) {
                if (!(d->heldHotkey & HOTKEY_REPORTED)) {
                    s->code = (uint8_t)d->heldHotkey;
                    s->reporter = d->desc.inputIndex;
                }
                d->heldHotkey = 0;
            }
        }
    }
    // The start button likewise: held sets the latch, the release reports it.
    if (s->buttons & PADS_START) {
        d->startLatch = 0x100;
        s->buttons &= (uint16_t)~PADS_START;
    } else if (d->startLatch) {
        d->startLatch = 0;
        s->buttons |= PADS_START;
    }
    // A hotkey found in the same poll takes precedence. Since the latch is already cleared, the
    // back report is then dropped and not delayed.
    if (backReleased && s->code == 0) {
        s->code = (uint8_t)backReleased;
        s->reporter = d->desc.inputIndex;
        return 1;
    }
    // An ordinary button names its device as the reporter but leaves the code at 0. A released
    // start gives code 1, the same code a keyboard's Esc key gives.
    if ((s->buttons & PADS_BUTTONS) && s->code == 0) {
        s->reporter = d->desc.inputIndex;
        s->code = (s->buttons & PADS_START) ? 1 : 0;
    }
    return 1;
}

// Several devices read for one state: each device reads into its own state,
// and the results are merged (first code and typed character, buttons and
// mouse words together), so that one device's latches never see another's
// buttons.
void merge(DeviceState *into, const DeviceState &s)
{
    // The reporter travels with its code, so the merged state names the device that really sent
    // it. Sticks are not merged; walkShared has to turn them into directions first if they are to
    // count.
    if (into->code == 0 && s.code != 0) {
        into->code = s.code;
        into->reporter = s.reporter;
    }
    if (into->typed == 0)
        into->typed = s.typed;
    // Joining with OR gives a usable mouse word as long as just one device in the walk fills it.
    into->mousePosition |= s.mousePosition;
    into->mouseWord |= s.mouseWord;
    into->buttons |= s.buttons;
    into->present |= s.present;
}

// Walks a list: poll and stick-to-directions for each device, merged into
// one state. Stops at a device that cannot be read.
void walkShared(const PositionList &list, DeviceState *shared, bool keepDirections, bool keepButtons,
                bool sticks)
{
    for (int i = 0; i < list.count; i++) {
        // A fresh zeroed state for each device: a disabled device leaves it untouched and so adds
        // nothing to the merge.
        DeviceState s{};
        if (!pollDevice(&devices[list.items[i]], &s, keepDirections, keepButtons))
            break;
        if (sticks)
            PADS_stickToDirections(&s);
        merge(shared, s);
    }
}

// The front end's key word of the devices' held directions and select
// button, with the typed key in its low half. Return selects: it is held
// as the select button, and its typed 13 stays out of the key word.
uint32_t frontEndKeyWord(const DeviceState &s, uint16_t typed)
{
    // Directions sit in the low four bits of the buttons and move to bits 26-29: left, bit 3,
    // becomes bit 29. The typed character keeps the low half to itself.
    uint32_t word = typed == 13 ? 0 : typed;
    const uint32_t directions = s.buttons & PADS_DIRECTIONS;
    if (directions)
        word |= (directions << 26) | PADS_KEY_NO_PRESS;
    if (s.buttons & PADS_BUTTON0)
        word |= PADS_KEY_SELECT;
    return word;
}

void buildFrontEndRecord()
{
    // Devices are read with their directions and buttons, which only feed
    // the key word; the record's buttons stay out.
    DeviceState shared{};
    // Unassigned devices come first, so their code and character win over those of assigned
    // devices. The second walk merges into the same state, which leaves the directions and select
    // buttons of both lists together for the key word.
    walkShared(deviceList, &shared, true, true, true);
    putCode(outgoing, shared.code);
    putTyped(outgoing, shared.typed);
    walkShared(assignedList, &shared, true, true, true);
    putCode(outgoing, shared.code);
    putTyped(outgoing, shared.typed);
    if (mouseDevice >= 0)
        putMouse(outgoing, shared);
    // Must come after both putTyped calls, because the typed character is read back from the
    // record.
    bytes::putLE32(outgoing + 12, frontEndKeyWord(shared, bytes::getLE16(outgoing + 10)));
}

// Side select: one local position's device. Returns true when it reported a
// direction (which ends the walk).
bool pollPositionForSideSelect(int p)
{
    const int link = positionLink[p];
    // A position without a usable device, or with the mouse, reports nothing and lets the walk go
    // on.
    if (!validDevice(link) || link == mouseDevice)
        return false;
    PadDevice *d = &devices[link];
    DeviceState s{};
    pollDevice(d, &s, true, false);
    PADS_stickToDirections(&s);
    // Left and right are reported once, on release.
    const uint16_t sideBits[2] = {PADS_LEFT, PADS_RIGHT};
    // Holding left sets bit 3 in sideLatch and hides the bit; the first poll without it clears the
    // latch and shows left once. Up and down are not latched and count for as long as they are
    // held.
    for (uint16_t bit : sideBits) {
        if (s.buttons & bit) {
            d->sideLatch |= (uint8_t)bit;
            s.buttons &= (uint16_t)~bit;
        } else if (d->sideLatch & bit) {
            d->sideLatch &= (uint8_t)~bit;
            s.buttons |= bit;
        }
    }
    const int directions = s.buttons & PADS_DIRECTIONS;
    // Packs the move: kind in bits 1-4, device in bits 5-8, local position in bits 9-11,
    // directions in bits 12-15. Kind 2, device 3, position 1 and left (8) give 0x0004 | 0x0060 |
    // 0x0200 | 0x8000 = 0x8264, before the reported flag is added.
    uint16_t move = (uint16_t)(((d->desc.kind & 0xF) << 1) | ((link & 0xF) << 5) | ((p & 7) << 9) |
                               (directions << 12));
    if (directions)
        move |= PADS_MOVE_REPORTED;
    // Each polled position overwrites this word. That is why the caller stops at the first
    // direction: going on would replace the move with the next position's word.
    bytes::putLE16(outgoing + 12, move);
    putCode(outgoing, s.code);
    putTyped(outgoing, s.typed);
    return directions != 0;
}

void buildSideSelectRecord()
{
    // Pair the free local positions with devices, round-robin, so that with
    // more devices than positions each tick samples a different subset.
    int freePositions[PADS_LOCAL_POSITIONS], n = 0;
    for (int p = 0; p < PADS_LOCAL_POSITIONS; p++)
        if (!positionUsed[p])
            freePositions[n++] = p;
    const int pairs = n < deviceList.count ? n : deviceList.count;
    // With four free positions and devices 0 to 4, the first tick links 0, 1, 2, 3 and leaves the
    // list as 4, 0, 1, 2, 3; the next tick links 4, 0, 1, 2. The mouse uses up its turn without
    // being linked, so that position keeps its earlier link.
    for (int i = 0; i < pairs; i++) {
        const int head = deviceList.items[0];
        if (head != mouseDevice)
            positionLink[freePositions[i]] = head;
        deviceList.remove(head);
        deviceList.append(head);
    }
    // On the pause pages the keyboard's code 1 is picked up directly, whether or not the keyboard
    // is linked to a position in this tick. Other codes from this poll are not sent.
    if (FE_isPauseMode() && keyboardDevice >= 0) {
        DeviceState s{};
        pollDevice(&devices[keyboardDevice], &s, false, false);
        if (s.code == 1)
            putCode(outgoing, 1);
    }
    outgoing[12] &= (uint8_t)~PADS_MOVE_REPORTED;
    bool stop = false;
    // Used positions go first, so a player who already holds a position is heard before a device
    // that is only being sampled.
    for (int p = 0; p < PADS_LOCAL_POSITIONS && !stop; p++)
        if (positionUsed[p])
            stop = pollPositionForSideSelect(p);
    for (int p = 0; p < PADS_LOCAL_POSITIONS && !stop; p++)
        if (!positionUsed[p])
            stop = pollPositionForSideSelect(p);
    // Polled on its own because the positions above skip the mouse, and done even when a direction
    // ended their walk.
    if (mouseDevice >= 0) {
        DeviceState s{};
        pollDevice(&devices[mouseDevice], &s, true, false);
        putMouse(outgoing, s);
    }
}

void buildMatchRecord()
{
    DeviceState shared{};
    // Devices without a position add only their code to a match record, such as start on a spare
    // pad. Their buttons and directions are not copied into an entry.
    walkShared(deviceList, &shared, true, true, false);
    putCode(outgoing, shared.code);
    for (int p = 0; p < PADS_LOCAL_POSITIONS; p++) {
        // The entry of an unused or unlinked position stays zero from the clearing in send, which
        // reads as a digital pad with nothing pressed.
        if (!positionUsed[p] || !validDevice(positionLink[p]))
            continue;
        DeviceState s{};
        pollDevice(&devices[positionLink[p]], &s, true, true);
        putCode(outgoing, s.code);
        putEntry(outgoing + 2 + PADS_ENTRY_BYTES * p, s);
    }
    // Read again after the codes are in, so that bits 10-15 survive when the heading takes the low
    // ten. The shift by 6 brings a 16-bit heading to 0..1023: 0x8000 becomes 512.
    const uint16_t head = bytes::getLE16(outgoing);
    const int heading = (CAMERA_getHeading() & 0xFFFF) >> 6;
    bytes::putLE16(outgoing, (uint16_t)((head & 0xFC00) | heading));
}

int send()
{
    Guard guard;
    // Tested under the lock, since stop clears the flag under the same lock: a send that was
    // waiting then finds the service stopped and touches no device.
    if (!started)
        return 0;
    // Read once, so a mode change during the tick cannot give a record checked for one mode and
    // built for another. PADS_OP_SET_MODE stores its argument unchecked; this range test is what
    // rejects odd values.
    const int mode = inputMode.load();
    if (mode < PADS_MODE_FRONT_END || mode > PADS_MODE_MATCH)
        return 0;
    // The put functions fill only empty fields, so leftovers of the last tick would block the new
    // code and character.
    std::memset(outgoing, 0, sizeof outgoing);
    switch (mode) {
    case PADS_MODE_FRONT_END: buildFrontEndRecord(); break;
    case PADS_MODE_SIDE_SELECT: buildSideSelectRecord(); break;
    default: buildMatchRecord(); break;
    }
    NETPLAY_service(NETPLAY_OP_SEND_INPUT, outgoing, PADS_RECORD_BYTES);
    return 1;
}

// A merged block becomes the last received one.
void storeBlock(const uint8_t *records)
{
    std::memcpy(block, records, PADS_BLOCK_BYTES);
    // PADS_pollSelectChange compares this number to tell a new block from one it has already
    // handled.
    blockSerial++;
    // Reset first, so a block without codes does not keep the code of the one before.
    firstCodeMachine = 0;
    firstCode = 0;
    for (int m = 0; m < PADS_MACHINES; m++) {
        const int code = recordCode(block + PADS_RECORD_BYTES * m);
        if (code) {
            firstCodeMachine = m;
            firstCode = code;
            break;
        }
    }
}

int receive()
{
    FENET_service(12, nullptr, 0);
    uint8_t tick[NETPLAY_TICK_BYTES];
    {
        Guard guard;
        // Without a finished tick the previous block stays in place and the serial does not move.
        if (!NETPLAY_service(NETPLAY_OP_READ_TICK, tick, 0))
            return 0;
    }
    storeBlock(tick + NETPLAY_TICK_HEADER);
    return 1;
}

int readFocus(void *buffer)
{
    if (!buffer)
        return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    // The record is the focus machine's, but its code field is replaced with the block's first
    // code. Readers of the focus record thus see a code from any machine, while the characters,
    // mouse and key word come from the focus machine alone.
    std::memcpy(out, block + PADS_RECORD_BYTES * focusMachine, PADS_RECORD_BYTES);
    const uint16_t head = bytes::getLE16(out);
    bytes::putLE16(out, (uint16_t)((head & 0x3FF) | ((firstCode & 0x3F) << 10)));
    return 0;
}

void start()
{
    // A second start changes nothing; registered devices and assignments stay.
    if (started)
        return;
    // The lock has to exist before the guard below is built, or the guard would hold nothing.
    if (!serviceLock)
        serviceLock = LOCK_create();
    Guard guard;
    started = true;
    inputMode = PADS_MODE_FRONT_END;
    focusMachine = firstCodeMachine = firstCode = 0;
    std::memset(outgoing, 0, sizeof outgoing);
    std::memset(block, 0, sizeof block);
    std::memset(pollDisabled, 0, sizeof pollDisabled);
    std::memset(presentFlags, 0, sizeof presentFlags);
    std::memset(savedPresentFlags, 0, sizeof savedPresentFlags);
    std::memset(devices, 0, sizeof devices);
    // Starting forgets all devices, so they have to be registered after it.
    deviceCount = 0;
    mouseDevice = keyboardDevice = -1;
    deviceList.clear();
    assignedList.clear();
    for (int p = 0; p < PADS_LOCAL_POSITIONS; p++) {
        positionLink[p] = -1;
        positionUsed[p] = false;
    }
    for (int i = 0; i < PADS_KEY_PAIRS; i++) {
        keys[i] = 0;
        functions[i] = defaultFunctions[i];
    }
    PADS_initMachines();
    FENET_service(0, nullptr, 0);
    // The stored key pairs, when the settings record has them (they are
    // also handed over when the record's key assignments are rebuilt).
    GameOptions *options = OPTIONS_getCurrent();
    int key, function;
    // Pairs go through setKeyPair and not PADS_setKey, so loading does not write the settings
    // back. A pair that loses its key to an earlier one gets its own stored key when its turn
    // comes.
    if (options && OPTIONS_getKeyBlockSet(options))
        for (int i = 0; i < PADS_KEY_PAIRS; i++)
            if (OPTIONS_getKeyPair(options, i, &key, &function))
                setKeyPair(key, function);
}

void stop()
{
    if (!started)
        return;
    FENET_service(1, nullptr, 0);
    // Taking the lock waits for a send in progress before the device lists are emptied.
    Guard guard;
    started = false;
    PADS_freeMachines();
    deviceList.clear();
    assignedList.clear();
    deviceCount = 0;
    mouseDevice = keyboardDevice = -1;
}

int keyPairOf(int function)
{
    for (int i = 0; i < PADS_KEY_PAIRS; i++)
        if (functions[i] == function)
            return i;
    return -1;
}

// The key a pair answers to. A result of -1 means none, so callers compare only positive keys.
int effectiveKey(int i) { return keys[i] == 0 ? defaultKeys[i] : keys[i]; }

// Gives the pair of the function the key; any other pair holding the same
// key loses it. 0 when no pair has the function.
bool setKeyPair(int key, int function)
{
    const int i = keyPairOf(function);
    if (i < 0)
        return false;
    // A key of 0 returns the pair to its built-in key, and that key is then taken from any other
    // pair using it.
    keys[i] = key;
    const int k = effectiveKey(i);
    if (k > 0) {
        // Built-in keys count as held too. Giving function 1 the key 31 sets keys[0] to 31; pair 1
        // still has 0 but answers to its default 31, so it becomes -1 and function 2 is left
        // without a key.
        for (int j = 0; j < PADS_KEY_PAIRS; j++)
            if (j != i && effectiveKey(j) == k)
                keys[j] = -1;
    }
    return true;
}

int bitIndex(int bit)
{
    // The table ends in zero cells, so without this test a bit of 0 would be found at index 12.
    if (bit == 0)
        return -1;
    for (int i = 0; i < 16; i++)
        if (buttonBits[i] == bit)
            return i;
    return -1;
}

bool mapsEditable(GameOptions *o)
{
    if (!o)
        return false;
    // State 0 keeps one map block for each local position, state 1 one for each device kind, as
    // assignDeviceTo shows. Other states leave the maps alone.
    const int state = OPTIONS_getButtonMapState(o);
    return state == 0 || state == 1;
}

// Loads the button map of a settings block into a device's descriptor.
void loadButtonMap(PadDevice *d, int blockIndex)
{
    GameOptions *o = OPTIONS_getCurrent();
    if (!o || blockIndex < 0 || blockIndex >= OPTIONS_MAP_DEVICES)
        return;
    for (int i = 0; i < OPTIONS_MAP_CELLS; i++)
        d->desc.cells[i] = (int16_t)OPTIONS_getButtonCell(o, blockIndex, i);
    // This flag is what lets pollDevice apply the cells just copied.
    d->desc.customMap = 1;
}

int assignDeviceTo(int device, int p, bool checkCustomFlag)
{
    // The caller must hold the lock and have checked p. The position becomes used even when the
    // device turns out not to be free, so a result of 0 does not mean that nothing changed.
    positionUsed[p] = true;
    // The removal is also the test: it succeeds only for a device still in deviceList, so one
    // device cannot be given to two positions.
    if (!validDevice(device) || !deviceList.remove(device)) {
        // No such free device: the position is used without one, and never
        // keeps a link to a device another position or list holds.
        positionLink[p] = -1;
        return 0;
    }
    assignedList.append(device);
    positionLink[p] = device;
    PadDevice *d = &devices[device];
    GameOptions *o = OPTIONS_getCurrent();
    const int state = o ? OPTIONS_getButtonMapState(o) : -1;
    if (state == 0) {
        // State 0 takes the block of the position; the custom flag is consulted only when the
        // caller asks for it. State 1 below takes the block of the device's kind and ignores the
        // flag.
        if (!checkCustomFlag || OPTIONS_getCustomMapFlag(o, p) > 0)
            loadButtonMap(d, p);
    } else if (state == 1) {
        const int kind = d->desc.kind;
        if (kind < PADS_KIND_LIMIT)
            loadButtonMap(d, kind);
    }
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Devices and local positions.

int PADS_addDevice(const InputDeviceDesc *desc)
{
    if (!desc)
        return -1;
    Guard guard;
    if (deviceCount >= PADS_MAX_DEVICES)
        return -1;
    const int n = deviceCount;
    PadDevice *d = &devices[n];
    // Clears the latches, so a new device starts with no button or hotkey counted as held.
    std::memset(d, 0, sizeof *d);
    d->position = n;
    d->desc = *desc;
    deviceCount++;
    deviceList.append(n);
    // When several mice or keyboards are registered, the latest one is the one remembered.
    if (desc->kind == PADS_KIND_MOUSE)
        mouseDevice = n;
    else if (desc->kind == PADS_KIND_KEYBOARD)
        keyboardDevice = n;
    return n;
}

const InputDeviceDesc *PADS_getDeviceDesc(int n) { return validDevice(n) ? &devices[n].desc : nullptr; }
int PADS_getDeviceKind(int n) { return validDevice(n) ? devices[n].desc.kind : 0; }
int PADS_getInputIndex(int n) { return validDevice(n) ? devices[n].desc.inputIndex : -1; }
int PADS_getDeviceCount() { return deviceCount; }
// Returns the present flag left by the device's last poll. A device not polled since the start
// gives 0, and a disabled one keeps its old value.
int PADS_getAssignment(int n)
{
    if (n < 0 || n >= PADS_MAX_DEVICES)
        return 0;
    Guard guard;
    return presentFlags[n];
}

void PADS_saveAssignments()
{
    Guard guard;
    std::memcpy(savedPresentFlags, presentFlags, sizeof presentFlags);
}

int PADS_assignDevice(int devicePosition, int localPosition)
{
    Guard guard;
    // A position already in use is refused untouched; release it before linking another device.
    if (!validPosition(localPosition) || positionUsed[localPosition])
        return 0;
    return assignDeviceTo(devicePosition, localPosition, true);
}

int PADS_assignDeviceByIndex(int inputIndex, int localPosition)
{
    Guard guard;
    // -2 means the position was refused and nothing changed. -1 means no free device has this
    // input index, and the position is now used without a device.
    if (!validPosition(localPosition) || positionUsed[localPosition])
        return -2;
    int device = -1;
    for (int i = 0; i < deviceList.count; i++) {
        if (devices[deviceList.items[i]].desc.inputIndex == inputIndex) {
            device = deviceList.items[i];
            break;
        }
    }
    return assignDeviceTo(device, localPosition, false) ? device : -1;
}

int PADS_releaseDevice(int devicePosition, int localPosition)
{
    Guard guard;
    if (!validPosition(localPosition) || !positionUsed[localPosition])
        return 0;
    // The device goes to the end of the free list. The caller must name the device linked to this
    // position, because the link itself is not compared.
    if (validDevice(devicePosition) && assignedList.remove(devicePosition))
        deviceList.append(devicePosition);
    positionLink[localPosition] = -1;
    positionUsed[localPosition] = false;
    return 1;
}

void PADS_releaseAllDevices()
{
    Guard guard;
    // Taking the head each time hands the devices back in the order they were assigned.
    while (assignedList.count > 0) {
        const int d = assignedList.items[0];
        assignedList.remove(d);
        deviceList.append(d);
    }
    for (int p = 0; p < PADS_LOCAL_POSITIONS; p++)
        positionUsed[p] = false;
}

int PADS_getLocalDevice(int localPosition)
{
    return validPosition(localPosition) ? positionLink[localPosition] : -1;
}

int PADS_isLocalUsed(int localPosition) { return validPosition(localPosition) && positionUsed[localPosition]; }

int PADS_pollDevice(int devicePosition, DeviceState *state, int keepDirections, int keepButtons)
{
    if (!state || !validDevice(devicePosition))
        return 0;
    // This poll shares the latches with send. A release reported here is used up and does not
    // appear in the next record, so polling from two places splits the events between them.
    Guard guard;
    return pollDevice(&devices[devicePosition], state, keepDirections != 0, keepButtons != 0);
}

void PADS_stickToDirections(DeviceState *state)
{
    // Directions already pressed win, and the stick is then ignored.
    if (!state || (state->buttons & PADS_DIRECTIONS))
        return;
    const int x = state->stick1x, y = state->stick1y;
    // Both axes at 0 count as a state without stick data, not as a push to the top left corner.
    if (x == 0 && y == 0)
        return;
    const int h = x < 64 ? PADS_LEFT : x > 196 ? PADS_RIGHT : 0;
    const int v = y < 64 ? PADS_UP : y > 196 ? PADS_DOWN : 0;
    int bit;
    // Sets one direction at most. Near the top left the axis further out wins: x 10, y 30 gives
    // left, and equal values give up. On the top right and bottom left diagonals the horizontal
    // direction is taken.
    if (h == PADS_LEFT && v == PADS_UP)
        bit = x < y ? PADS_LEFT : PADS_UP;
    else if (h == PADS_RIGHT && v == PADS_DOWN)
        bit = y < x ? PADS_RIGHT : PADS_DOWN;
    else if (h)
        bit = h;
    else
        bit = v;
    state->buttons |= (uint16_t)bit;
}

// ---------------------------------------------------------------------------
// Pad states and pad commands.

void PADS_toPadState(const uint8_t *entry, int heading, uint8_t *out)
{
    if (!out)
        return;
    int16_t f[24] = {};
    if (entry) {
        const uint16_t buttons = bytes::getLE16(entry);
        const bool analog = entry[6] & 1;
        if (analog) {
            // Centres the bytes on 127 and turns y so that up is positive: x 0 to 255 becomes -127
            // to 128, y 0 to 255 becomes 127 to -128.
            f[0] = (int16_t)(entry[2] - 127);
            f[1] = (int16_t)(127 - entry[3]);
            f[2] = (int16_t)(entry[4] - 127);
            f[3] = (int16_t)(127 - entry[5]);
        } else {
            f[0] = (int16_t)((buttons & PADS_LEFT) ? -1 : (buttons & PADS_RIGHT) ? 1 : 0);
            f[1] = (int16_t)((buttons & PADS_UP) ? 1 : (buttons & PADS_DOWN) ? -1 : 0);
        }
        // Output button i takes raw button order[i]: output 0 comes from raw button 4, bit 8 of
        // the word. Raw button 8, the start button, is not copied.
        const int order[8] = {4, 2, 1, 0, 3, 5, 6, 7};
        for (int i = 0; i < 8; i++)
            f[PADS_PS_BUTTONS + i] = (int16_t)((buttons >> (4 + order[i])) & 1);
        f[PADS_PS_BUTTON9] = (int16_t)((buttons >> (4 + 9)) & 1);
        f[PADS_PS_KIND] = (int16_t)(analog ? 4 : 3);
    } else {
        // Without an entry the state is a digital pad at rest, though the heading is still filled
        // in.
        f[PADS_PS_KIND] = 3;
    }
    // Turns the heading by a quarter of its 1024 steps and folds it into -511..512: 0 becomes 256,
    // while 512 becomes 768 and then -256.
    int h = (heading + 256) & 1023;
    if (h > 512)
        h -= 1024;
    f[PADS_PS_HEADING] = (int16_t)h;
    for (int i = 0; i < 24; i++)
        bytes::putLE16(out + 2 * i, (uint16_t)f[i]);
}

int PADS_padStateField(const uint8_t *state, int field)
{
    if (!state || field < 0 || field >= 24)
        return 0;
    // The cast brings the sign back: a stored 0xFFFF is read as -1.
    return (int16_t)bytes::getLE16(state + 2 * field);
}

void PADS_sendPadStates()
{
    uint8_t all[PADS_BLOCK_BYTES];
    // One copy serves the whole loop, so all slots are built from the same block.
    PADS_service(PADS_OP_READ_ALL, all, 0);
    for (int slot = 0; slot < PADS_SLOTS; slot++) {
        const PadNode *node = PADS_getSlotEntry(slot);
        if (!node || !validMachine(node->machine) || node->controller < 0 ||
            node->controller >= PADS_LOCAL_POSITIONS)
            continue;
        // The slot's node names the machine and the local position on it. The entry offset below
        // is the one buildMatchRecord writes, and the heading is that of the player's own machine.
        const uint8_t *record = all + PADS_RECORD_BYTES * node->machine;
        const int heading = bytes::getLE16(record) & 0x3FF;
        uint8_t *back = CONTROL_getBackPadBuffer(slot);
        uint8_t *storage = CONTROL_getPadStorage(slot);
        if (!back || !storage)
            continue;
        PADS_toPadState(record + 2 + PADS_ENTRY_BYTES * node->controller, heading, back);
        // Both buffers of the slot travel: applying the command flips the
        // slot and lays them back, so the state just built becomes current.
        post(CMD_CONTROL_INPUT0 + slot, storage, AICMD_PAD_BYTES);
    }
}

int PADS_readTypedKey()
{
    uint8_t record[PADS_RECORD_BYTES];
    PADS_service(PADS_OP_READ_FOCUS, record, 0);
    const int typed = bytes::getLE16(record + 10);
    if (typed)
        return typed;
    // With no character typed, bits 11 and 12 of the mouse word are the answer, as 0 to 3: a mouse
    // word of 0x0800 gives 1.
    return (int)((bytes::getLE32(record + 6) >> 11) & 3);
}

int PADS_readButtonsForRemap(int devicePosition)
{
    InputDeviceDesc desc;
    {
        Guard guard;
        if (!validDevice(devicePosition) || !devices[devicePosition].desc.read)
            return 0;
        // Works on a copy, so the reading does not disturb the latches that normal polling keeps
        // in the descriptor, and the reader runs without the lock.
        desc = devices[devicePosition].desc;
    }
    // The bare reader: no map, no masks, latches fresh.
    desc.analogLatch = desc.touchedLatch = 0;
    DeviceState s{};
    desc.read(&desc, &s);
    // Bits 4-13 become raw buttons 0-9: a button word of 0x0020 gives 2, button 1.
    int raw = (s.buttons >> 4) & 0x3FF;
    // The button that serves as start, 256 in logical bits, is taken out, so it cannot be chosen
    // for another function. A result of 0 or -1 means there is nothing to take out.
    const int start = PADS_getMappedButton(desc.kind, 256);
    if (start > 0)
        raw &= ~start;
    return raw;
}

namespace {

// Characters the key remap refuses, by language: the digits and signs of
// the main row (their positions differ on a French keyboard), and a few
// dead keys.
bool refusedForLanguage(int c, int language)
{
    static const char common[] = "1234567890*+-./=`";
    // Unsigned, so that 0xE9 compares as 233 with the character code and not as a negative number.
    static const unsigned char french[] = {'&', 0xE9, '"', '\'', '(', '-', 0xE8, '_', 0xE7, 0xE0,
                                           '*', '+', '-', '.', '/', '=', 0xB2, '<', ':'};
    if (language == 2) {
        for (unsigned char r : french)
            if (c == r)
                return true;
    } else if (c > 0 && c < 256 && std::strchr(common, c)) {
        return true;
    }
    switch (language) {
    case 3: return c == '^';
    case 4:
    case 8: return c == '\\';
    case 5: return c == 0xA1;
    case 7: return c == 0xB2;
    default: return false;
    }
}

} // namespace

int PADS_readKeyForRemap()
{
    uint8_t record[PADS_RECORD_BYTES];
    PADS_service(PADS_OP_READ_FOCUS, record, 0);
    const int typed = bytes::getLE16(record + 10);
    if (typed) {
        // A character without a scan code, or one refused for the language, ends the call with 0;
        // the modifier keys are not tried in its place.
        if (KEY_scancode(typed) == 0 || refusedForLanguage(typed, TEXT_getLanguage()))
            return 0;
        return typed;
    }
    if (keyboardDevice < 0)
        return 0;
    // This local hides the table of key pairs. It is indexed by scan code, and the high bit of a
    // byte means the key is down.
    const uint8_t *keys = SYSDEVICE_readKeyState();
    if (!keys)
        return 0;
    // Tab and the Shift keys get values above the 8-bit characters, so they cannot be taken for a
    // typed one.
    if (keys[15] & 0x80)
        return 0x9200; // Tab
    if (keys[42] & 0x80)
        return 0x9300; // left Shift
    if (keys[54] & 0x80)
        return 0x9400; // right Shift
    return 0;
}

int PADS_pollSelectChange()
{
    static uint32_t processedSerial;
    static uint32_t seenGeneration;
    // Side moves are applied once for each new block, however often the menu polls; otherwise one
    // reported move would be carried out again on every call.
    if (blockSerial != processedSerial) {
        processedSerial = blockSerial;
        PADS_processSideMoves();
    }
    const uint32_t generation = PADSIDE_generation();
    // The result is -1 once after the generation changes and 0 until it changes again.
    if (generation == seenGeneration)
        return 0;
    seenGeneration = generation;
    return -1;
}

void PADS_setCommandFunction(PADS_commandFunction function) { commandFunction = function; }

void PADS_storeBlock(const uint8_t *records)
{
    // Puts a block in place as receive does, with the serial and first code brought up to date.
    if (records)
        storeBlock(records);
}

void PADSIDE_post(int type, const void *payload, int length) { post(type, payload, length); }

// ---------------------------------------------------------------------------
// Key pairs.

int PADS_getKeyTableSize() { return PADS_KEY_PAIRS * 8; }

int PADS_getKeyPair(int i, int *key, int *function)
{
    if (i < 0 || i >= PADS_KEY_PAIRS)
        return 0;
    int k = keys[i], f = functions[i];
    // An untouched pair shows its built-in key and function, so pair 0 gives key 30 and function
    // 1. A pair that lost its key shows 0.
    if (k == 0) {
        k = defaultKeys[i];
        f = defaultFunctions[i];
    } else if (k == -1) {
        k = 0;
    }
    if (key)
        *key = k;
    if (function)
        *function = f;
    return 1;
}

void PADS_storeKeys()
{
    GameOptions *o = OPTIONS_getCurrent();
    if (!o)
        return;
    // Stores the raw cells with their 0 and -1 marks, so untouched pairs stay tied to the built-in
    // keys when start loads them again.
    for (int i = 0; i < PADS_KEY_PAIRS; i++)
        OPTIONS_setKeyPair(o, i, keys[i], functions[i]);
    OPTIONS_setKeyBlockSet(o, 1);
}

void PADS_setKey(int key, int function)
{
    // An unknown function leaves both the table and the settings unchanged.
    if (setKeyPair(key, function))
        PADS_storeKeys();
}

void PADS_restoreDefaultKeys()
{
    for (int i = 0; i < PADS_KEY_PAIRS; i++) {
        keys[i] = 0;
        functions[i] = defaultFunctions[i];
    }
    PADS_storeKeys();
}

int PADS_getKey(int function)
{
    const int i = keyPairOf(function);
    // Gives the raw cell, unlike PADS_getKeyPair: 0 for a pair on its built-in key or an unknown
    // function, -1 for a pair without a key. PADS_getDefaultKey supplies the key behind a 0.
    return i < 0 ? 0 : keys[i];
}

int PADS_getDefaultKey(int function)
{
    for (int i = 0; i < PADS_KEY_PAIRS; i++)
        if (defaultFunctions[i] == function)
            return defaultKeys[i];
    return 0;
}

// ---------------------------------------------------------------------------
// Button maps.

void PADS_mapButton(int kind, int logicalBit, int rawBit, int mode)
{
    GameOptions *o = OPTIONS_getCurrent();
    const int b = bitIndex(logicalBit), c = bitIndex(rawBit);
    if (!mapsEditable(o) || b < 0 || c < 0 || b >= OPTIONS_MAP_CELLS || c >= OPTIONS_MAP_CELLS)
        return;
    OPTIONS_setCustomMapFlag(o, kind, 1);
    // Both cells are read before the first write, because the swap below needs the old values.
    const int cellB = OPTIONS_getButtonCell(o, kind, b), cellC = OPTIONS_getButtonCell(o, kind, c);
    switch (mode) {
    case 0:
        // Only b changes; c keeps its cell, so one raw button may then serve both.
        OPTIONS_setButtonCell(o, kind, nullptr, b, c + 1);
        break;
    case 1:
        // The swap treats an empty cell as the button's own number plus one. With b 0, c 2 and
        // both cells empty, b gets 3 and c gets 1; if b held 5 and c was empty, c gets 5 and b
        // gets 3. A -1 counts as filled and moves across too.
        if (cellB && cellC) {
            OPTIONS_setButtonCell(o, kind, nullptr, b, cellC);
            OPTIONS_setButtonCell(o, kind, nullptr, c, cellB);
        } else if (cellB) {
            OPTIONS_setButtonCell(o, kind, nullptr, c, cellB);
            OPTIONS_setButtonCell(o, kind, nullptr, b, c + 1);
        } else {
            OPTIONS_setButtonCell(o, kind, nullptr, b, cellC ? cellC : c + 1);
            OPTIONS_setButtonCell(o, kind, nullptr, c, b + 1);
        }
        break;
    case 2:
        // The move: b takes over c's raw button, and c is left with none.
        OPTIONS_setButtonCell(o, kind, nullptr, b, c + 1);
        OPTIONS_setButtonCell(o, kind, nullptr, c, -1);
        break;
    default:
        break;
    }
}

int PADS_getMappedButton(int kind, int logicalBit)
{
    const int b = bitIndex(logicalBit);
    if (b < 0)
        return 0;
    GameOptions *o = OPTIONS_getCurrent();
    // Without an editable, customised map the button stands for itself.
    if (!mapsEditable(o) || OPTIONS_getCustomMapFlag(o, kind) <= 0 || b >= OPTIONS_MAP_CELLS)
        return logicalBit;
    const int cell = OPTIONS_getButtonCell(o, kind, b);
    if (cell == 0)
        return logicalBit;
    if (cell == -1)
        return -1;
    // A cell is an index plus one: cell 9 gives buttonBits[8], which is 256. Cells 13 to 16 fall
    // on the zero end of the table and give 0, as does a number outside 1..16.
    return cell >= 1 && cell <= 16 ? buttonBits[cell - 1] : 0;
}

void PADS_clearButton(int kind, int logicalBit)
{
    GameOptions *o = OPTIONS_getCurrent();
    const int b = bitIndex(logicalBit);
    if (!mapsEditable(o) || b < 0 || b >= OPTIONS_MAP_CELLS)
        return;
    // The flag makes the map count as customised; without it PADS_getMappedButton would go on
    // returning the plain button.
    OPTIONS_setCustomMapFlag(o, kind, 1);
    OPTIONS_setButtonCell(o, kind, nullptr, b, -1);
}

void PADS_reloadDeviceMap(int kind)
{
    GameOptions *o = OPTIONS_getCurrent();
    if (!o)
        return;
    const int state = OPTIONS_getButtonMapState(o);
    if (state != 0 && state != 1)
        return;
    OPTIONS_setCustomMapFlag(o, kind, 0);
    int count = 0;
    // Zero cells mean that each button stands for itself, and state 0 resets to exactly that.
    // State 1 fills them from the known map of the kind.
    int16_t cells[12] = {};
    if (state == 1)
        SYSDEVICE_readKnownMap(kind, &count, cells);
    for (int i = 0; i < 10; i++)
        OPTIONS_setButtonCell(o, kind, nullptr, i, cells[i]);
}

int PADS_getPositionKind(int localPosition)
{
    const int d = PADS_getLocalDevice(localPosition);
    // Kind 3 is the answer for a position without a device, for kind 0 and for kinds past the
    // limit.
    if (!validDevice(d))
        return 3;
    const int kind = devices[d].desc.kind;
    return kind > 0 && kind < PADS_KIND_LIMIT ? kind : 3;
}

int PADS_findKindByName(const char *name)
{
    if (!name)
        return 3;
    std::string bare;
    // Spaces and letter case are removed from the given name, so " ab C" compares as "ABC". The
    // cast matters: toupper is undefined for negative char values.
    for (const char *p = name; *p; p++)
        if (*p != ' ')
            bare += (char)std::toupper((unsigned char)*p);
    auto same = [&bare](const std::string &candidate) {
        if (candidate.size() != bare.size())
            return false;
        for (size_t i = 0; i < bare.size(); i++)
            if (std::toupper((unsigned char)candidate[i]) != bare[i])
                return false;
        return true;
    };
    // The first entry that matches wins, either by one of its names alone or by a name with a
    // known suffix.
    for (const KnownDevice &entry : SYSDEVICE_knownDevices) {
        if (!entry.name || !entry.altName)
            continue;
        if (same(entry.name) || same(entry.altName))
            return entry.kind;
        for (const char *suffix : SYSDEVICE_nameSuffixes)
            if (same(std::string(entry.name) + suffix) || same(std::string(entry.altName) + suffix))
                return entry.kind;
    }
    // The unchanged name is passed on here, spaces and case included.
    const int kind = SYSDEVICE_getDefaultMap(name, nullptr);
    return kind >= PADS_KIND_LIMIT ? 3 : kind;
}

// ---------------------------------------------------------------------------
// The service.

int PADS_service(int op, void *buffer, int argument)
{
    switch (op) {
    case PADS_OP_START:
        start();
        return 0;
    case PADS_OP_STOP:
        stop();
        return 0;
    case PADS_OP_SEND:
        return send();
    case PADS_OP_RECEIVE:
        // Before a start, or after a stop, receiving gives 0 without touching the network
        // services.
        return started ? receive() : 0;
    case PADS_OP_READ_FOCUS:
        return readFocus(buffer);
    case PADS_OP_READ_ALL:
        if (buffer)
            std::memcpy(buffer, block, PADS_BLOCK_BYTES);
        return 0;
    case PADS_OP_SET_MODE:
        inputMode = argument;
        return 0;
    case PADS_OP_GET_MODE:
        return inputMode.load();
    case PADS_OP_CLEAR_FOCUS:
        focusMachine = 0;
        return 0;
    case PADS_OP_SET_FOCUS:
        if (validMachine(argument))
            focusMachine = argument;
        return 0;
    case PADS_OP_GET_FOCUS:
        return focusMachine;
    case PADS_OP_OWN_CODE:
        // A machine without a number in the session gives 0, the same as no code, so the block is
        // not indexed with -1.
        return ownMachine() < 0 ? 0 : recordCode(block + PADS_RECORD_BYTES * ownMachine());
    case PADS_OP_FIRST_CODE:
        if (buffer) {
            // Fills three bytes: the machine, a zero and the code. The code is also the return
            // value, so the buffer may be null.
            auto *out = static_cast<uint8_t *>(buffer);
            out[0] = (uint8_t)firstCodeMachine;
            out[1] = 0;
            out[2] = (uint8_t)firstCode;
        }
        return firstCode;
    case PADS_OP_FIRST_MACHINE:
        return firstCodeMachine;
    case PADS_OP_OWN_CHAR:
        return ownMachine() < 0 ? 0 : bytes::getLE16(block + PADS_RECORD_BYTES * ownMachine() + 10);
    case PADS_OP_MAP_BUTTON:
        if (buffer) {
            // The buffer holds four ints in this order: map block, logical bit, raw bit and mode.
            const int *a = static_cast<const int *>(buffer);
            PADS_mapButton(a[0], a[1], a[2], a[3]);
        }
        return 0;
    case PADS_OP_RELOAD_MAP:
        PADS_reloadDeviceMap(argument);
        return 0;
    case PADS_OP_SET_KEY:
        if (buffer) {
            const int *a = static_cast<const int *>(buffer);
            PADS_setKey(a[0], a[1]);
            PADS_storeKeys();
        }
        return 0;
    case PADS_OP_STORE_KEYS:
        PADS_storeKeys();
        return 0;
    case PADS_OP_RESTORE_KEYS:
        PADS_restoreDefaultKeys();
        return 0;
    case PADS_OP_GET_KEY:
        return PADS_getKey(argument);
    case PADS_OP_MAPPED_BUTTON:
        if (buffer) {
            const int *a = static_cast<const int *>(buffer);
            return PADS_getMappedButton(a[0], a[1]);
        }
        return 0;
    case PADS_OP_CLEAR_BUTTON:
        if (buffer) {
            const int *a = static_cast<const int *>(buffer);
            PADS_clearButton(a[0], a[1]);
        }
        return 0;
    case PADS_OP_SET_DEVICE_OPTION:
        if (buffer && OPTIONS_getCurrent())
            OPTIONS_setDeviceOption(OPTIONS_getCurrent(), *static_cast<const uint8_t *>(buffer));
        return 0;
    case PADS_OP_GET_DEVICE_OPTION:
        return OPTIONS_getCurrent() ? (uint8_t)OPTIONS_getDeviceOption(OPTIONS_getCurrent()) : 0;
    case PADS_OP_DISABLE_POLL:
    case PADS_OP_ENABLE_POLL:
        // The argument is a device position, and it may be set before a device is registered
        // there. The lock keeps the change from falling in the middle of a send.
        if (argument >= 0 && argument < PADS_MAX_DEVICES) {
            Guard guard;
            pollDisabled[argument] = op == PADS_OP_DISABLE_POLL;
        }
        return 0;
    default:
        return 0;
    }
}
