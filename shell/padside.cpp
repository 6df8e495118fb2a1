// Controllers across machines: four controller nodes per machine, each on
// side 0 (home), side 1 (away) or unassigned (2); the side-select moves; and
// the numbering of the assigned controllers into the 20 controller slots.
#include "shell/padside.h"

#include "cmn/bytes.h"
#include "frontend/framework/feobj.h"
#include "match/aicmd.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "shell/pads.h"

#include <cstring>

namespace {

// Both lists of a machine are ordered by controller number, so a node's
// membership is all they hold: a queued node is assigned, any other node is
// on the free list.
struct PadMachine {
    PadNode nodes[PADS_LOCAL_POSITIONS];
    // The membership flag is separate from the node's side: searches trust it first, and a node's
    // device position means something only while it is true.
    bool queued[PADS_LOCAL_POSITIONS];
};

PadMachine machines[PADS_MACHINES];
// Assigned controllers per side, raised only by side-select moves; claims leave them alone. Index
// 2 is never raised.
int sideCounts[3];
// Points into the machines array, so an entry shows its node's current fields even after the node
// is freed. Only PADS_sendSelects fills it, and clearNodes empties it.
const PadNode *slotTable[PADS_SLOTS];
// Goes up with each node assigned or freed and each full clear, so a caller can detect a change by
// comparing it with the value it last saw.
uint32_t generation;

bool validMachine(int m) { return m >= 0 && m < PADS_MACHINES; }

// This machine's number in the session; -1 when it is not one of 0..7, and
// then no node is this machine's.
int ownMachine()
{
    int m = NETPLAY_service(NETPLAY_OP_MACHINE, nullptr, 0);
    return validMachine(m) ? m : -1;
}

// Stops at 0 because a claimed node was never counted: releasing one while its side stands at 0
// must not make the count negative.
void lowerCount(int side)
{
    if (side >= 0 && side <= 2 && sideCounts[side] > 0)
        sideCounts[side]--;
}

// Leaves the side count and the device link to the caller, who must deal with both first, since
// the side and device position they need are overwritten here.
void freeNode(int m, int c)
{
    PadNode &node = machines[m].nodes[c];
    machines[m].queued[c] = false;
    node.side = 2;
    node.devicePosition = -1;
    generation++;
}

void clearNodes()
{
    for (int m = 0; m < PADS_MACHINES; m++) {
        for (int c = 0; c < PADS_LOCAL_POSITIONS; c++) {
            PadNode &node = machines[m].nodes[c];
            node.machine = m;
            node.controller = (int8_t)c;
            node.side = 2;
            node.devicePosition = -1;
            node.kind = 0;
            machines[m].queued[c] = false;
        }
    }
    std::memset(sideCounts, 0, sizeof sideCounts);
    std::memset(slotTable, 0, sizeof slotTable);
    generation++;
}

// The slot goes in bytes 0-3 and the team in bytes 4-7, the other eight staying zero. Team 2
// deselects the slot.
void postSelect(int slot, int team)
{
    uint8_t payload[16] = {};
    bytes::putLE32(payload, (uint32_t)slot);
    bytes::putLE32(payload + 4, (uint32_t)team);
    PADSIDE_post(CMD_CONTROLLER_SELECT, payload, (int)sizeof payload);
}

// One side-select move of machine m with move word w; true when this
// machine's local links changed.
bool applyMove(int m, int w, int own)
{
    if (!(w & PADS_MOVE_REPORTED))
        return false;
    int side;
    // Left wins when both direction bits are set.
    if (w & PADS_MOVE_LEFT)
        side = 0;
    else if (w & PADS_MOVE_RIGHT)
        side = 1;
    else
        return false;
    // Bits 5-8 hold the device position and bits 1-4 the kind. For example, 0x8047 is a reported
    // left push by the device at position 2, of kind 3.
    const int d = (w >> 5) & 0xF;
    if (d >= PADS_MAX_DEVICES)
        return false; // no such device position on any machine
    PadMachine &machine = machines[m];
    // A device that already has a node is handled entirely in this loop, so it can never take a
    // second one.
    for (int c = 0; c < PADS_LOCAL_POSITIONS; c++) {
        PadNode &node = machine.nodes[c];
        if (!machine.queued[c] || node.devicePosition != d)
            continue;
        if (node.side == side)
            return false; // queued again unchanged
        // Pushed towards the other side: back to the middle first.
        FEOBJ_soundPlay(nullptr, 2, 0);
        // Must come before freeNode, which sets the side to 2 and would lose which count to lower.
        lowerCount(node.side);
        bool changed = false;
        if (m == own) {
            PADS_releaseDevice(d, c);
            changed = true;
        }
        freeNode(m, c);
        return changed;
    }
    if (MMLAUNCH_getState() == 4) {
        // A launched match-up game: the reference machine plays home, every
        // other machine away.
        const int reference = NETPLAY_service(NETPLAY_OP_REFERENCE_MACHINE, nullptr, 0);
        // With reference machine 0, a left push from machine 2 compares false with true and is
        // refused; its right push passes.
        if ((m == reference) != (side == 0))
            return false;
    }
    // The lowest free controller number is taken, so a gap left by a released controller is filled
    // first.
    int c = 0;
    while (c < PADS_LOCAL_POSITIONS && machine.queued[c])
        c++;
    if (c == PADS_LOCAL_POSITIONS)
        return false;
    // Eight machines of four controllers could ask for 32 places, but there are only 20 slots.
    if (sideCounts[0] + sideCounts[1] >= PADS_TOTAL_LIMIT || sideCounts[side] >= PADS_SIDE_LIMIT)
        return false;
    FEOBJ_soundPlay(nullptr, 2, 0);
    PadNode &node = machine.nodes[c];
    node.machine = m;
    node.side = (int8_t)side;
    node.devicePosition = (int8_t)d;
    node.kind = (uint8_t)((w >> 1) & 0xF);
    sideCounts[side]++;
    bool changed = false;
    if (m == own) {
        // The controller number doubles as the local position, which is why the release above
        // passes the same c.
        PADS_assignDevice(d, c);
        changed = true;
    }
    machine.queued[c] = true;
    generation++;
    return changed;
}

} // namespace

uint32_t PADSIDE_generation() { return generation; }

void PADS_initMachines()
{
    clearNodes();
    PADS_releaseAllDevices();
}

// Unlike PADS_resetAll, this leaves the local device links as they are.
void PADS_freeMachines() { clearNodes(); }

void PADS_resetAll()
{
    clearNodes();
    PADS_releaseAllDevices();
}

void PADS_releaseMachine(int machine)
{
    if (!validMachine(machine))
        return;
    const bool local = machine == ownMachine();
    for (int c = 0; c < PADS_LOCAL_POSITIONS; c++) {
        if (!machines[machine].queued[c])
            continue;
        PadNode &node = machines[machine].nodes[c];
        lowerCount(node.side);
        // Needed even when the device position is -1: a claim that found no device still leaves
        // local position c in use.
        if (local)
            PADS_releaseDevice(node.devicePosition, c);
        freeNode(machine, c);
    }
}

int PADS_claimLocal(int side, int controller)
{
    // Outside a valid session number ownMachine gives -1, which PADS_claimMachine rejects.
    return PADS_claimMachine(ownMachine(), side, controller);
}

int PADS_claimMachine(int machine, int side, int controller)
{
    if (controller < 0 || controller >= PADS_LOCAL_POSITIONS || (side != 0 && side != 1))
        return -1;
    const int m = machine;
    if (!validMachine(m) || machines[m].queued[controller])
        return -1;
    PadNode &node = machines[m].nodes[controller];
    node.machine = m;
    node.side = (int8_t)side;
    node.kind = 0;
    // Only this machine's controllers have devices here.
    const int device = m == ownMachine() ? PADS_assignDeviceByIndex(controller, controller) : -1;
    // Both failure results, -1 and -2, are stored as -1; the claim still succeeds, with a node
    // that has no device.
    node.devicePosition = (int8_t)(device >= 0 ? device : -1);
    machines[m].queued[controller] = true;
    generation++;
    return controller;
}

// Run this once per received block. Applying a block twice is not neutral: a right push on a home
// device frees it the first time and assigns it away the second.
int PADS_processSideMoves()
{
    uint8_t all[PADS_BLOCK_BYTES];
    PADS_service(PADS_OP_READ_ALL, all, 0);
    const int own = ownMachine();
    int result = 0;
    for (int m = 0; m < PADS_MACHINES; m++) {
        // Each record's move word is at its byte 12, so machine 2's is read from byte 72 of the
        // block.
        const int w = bytes::getLE16(all + PADS_RECORD_BYTES * m + 12);
        if (applyMove(m, w, own))
            result = 1;
    }
    return result;
}

int PADS_sendSelects(PADS_assignCallback callback)
{
    if (!callback)
        return 0;
    // All slots are cleared first because the numbering is compact: when a controller leaves,
    // later ones move down and the last slot used before must not stay selected.
    for (int slot = 0; slot < PADS_SLOTS; slot++) {
        postSelect(slot, 2);
        slotTable[slot] = nullptr;
    }
    int slot = 0;
    // Numbering stops at 20; any assigned nodes left over get no slot.
    for (int m = 0; m < PADS_MACHINES && slot < PADS_SLOTS; m++) {
        for (int c = 0; c < PADS_LOCAL_POSITIONS && slot < PADS_SLOTS; c++) {
            const PadNode &node = machines[m].nodes[c];
            if (node.side == 2 || !machines[m].queued[c])
                continue;
            postSelect(slot, node.side);
            slotTable[slot] = &node;
            slot++;
        }
    }
    return slot;
}

const PadNode *PADS_findLocalEntry(int controller, int side)
{
    if (controller < 0 || controller >= PADS_LOCAL_POSITIONS)
        return nullptr;
    const int m = ownMachine();
    if (m < 0)
        return nullptr;
    const PadNode &node = machines[m].nodes[controller];
    // Asking for side 2 gives null, as a queued node is on side 0 or 1.
    return machines[m].queued[controller] && node.side == side ? &node : nullptr;
}

const PadNode *PADS_getSlotEntry(int slot)
{
    return slot >= 0 && slot < PADS_SLOTS ? slotTable[slot] : nullptr;
}

int PADS_rumbleSlot(int slot)
{
    const PadNode *node = PADS_getSlotEntry(slot);
    // A slot can still point at a node freed since the last PADS_sendSelects; its device position
    // is then -1 and the slot gets no rumble.
    if (!node || node->machine != ownMachine() || node->devicePosition < 0)
        return -1;
    return PADS_getInputIndex(node->devicePosition);
}

// Gives a side only when all the machine's assigned controllers share it; a split machine reports
// 2, just like one with none.
int PADS_getMachineSide(int machine)
{
    if (!validMachine(machine))
        return 2;
    int side = -1;
    for (int c = 0; c < PADS_LOCAL_POSITIONS; c++) {
        if (!machines[machine].queued[c])
            continue;
        const int s = machines[machine].nodes[c].side;
        if (side == -1)
            side = s;
        else if (side != s)
            return 2;
    }
    return side == -1 ? 2 : side;
}

int PADS_getSideCount(int side) { return side == 0 || side == 1 ? sideCounts[side] : 0; }
