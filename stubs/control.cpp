// Placeholder: controller slots keep their pad buffers; there is no human
// control yet.
#include "match/player/control.h"

#include "match/ai.h"

namespace {
// Keeps state per controller slot: a pair of pad buffers with an index telling which is current,
// the player on the slot, and a held aim with the frame at which it ends. The functions that index
// by slot check its range first, so a bad slot is ignored or answered with null, -1 or 0. Rumble
// and stick angles go on to callbacks and are dropped until one is set.
uint8_t storage[CONTROL_SLOTS][2][CONTROL_PAD_BYTES];
int current[CONTROL_SLOTS];

bool valid(int slot)
{
    return slot >= 0 && slot < CONTROL_SLOTS;
}
} // namespace

uint8_t *CONTROL_getPadBuffer(int slot) { return valid(slot) ? storage[slot][current[slot]] : nullptr; }
uint8_t *CONTROL_getBackPadBuffer(int slot) { return valid(slot) ? storage[slot][current[slot] ^ 1] : nullptr; }
// Swaps the roles of the two buffers without copying, so a pointer fetched as current before the
// flip is the back buffer after it.
void CONTROL_flipPadBuffer(int slot)
{
    if (valid(slot))
        current[slot] ^= 1;
}
uint8_t *CONTROL_getPadStorage(int slot) { return valid(slot) ? &storage[slot][0][0] : nullptr; }
void CONTROL_setTeamPowering(int) {}
void CONTROL_update() {}
int CONTROL_getRecentPower(int, int32_t *) { return 0; }
void CONTROL_forgetKicker(int) {}
static int slotPlayer[CONTROL_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
static ControlRumbleFn rumbleFn;
void CONTROL_setRumbleCallback(ControlRumbleFn fn)
{
    if (fn)
        rumbleFn = fn;
}
void CONTROL_rumble(int slot, int strength, int direction, int length)
{
    if (!rumbleFn || !valid(slot))
        return;
    // The mask also wraps negative sums: direction -300 gives -44, masked to 980, then -44 again;
    // direction 512 gives 768, then -256.
    int turned = (direction + 256) & 1023; // a quarter turn on, as -511..512
    if (turned > 512)
        turned -= 1024;
    rumbleFn(slot, strength, turned, length);
}
void CONTROL_init()
{
    for (int &p : slotPlayer)
        p = -1;
}
int CONTROL_getSlotPlayer(int slot) { return valid(slot) ? slotPlayer[slot] : -1; }
void CONTROL_setSlotPlayer(int slot, int player)
{
    if (valid(slot))
        slotPlayer[slot] = player;
}
int CONTROL_getButton(int, int) { return 0; }
void CONTROL_setContext(int, int) {}
void CONTROL_initButtons(int) {}
void CONTROL_clearPadBuffers(int) {}

namespace {
int heldAim[CONTROL_SLOTS];
uint32_t heldAimUntil[CONTROL_SLOTS];
ControlStickAngleFn stickAngleFn = nullptr;
} // namespace

void CONTROL_setHeldAim(int slot, int heading, int frames)
{
    if (!valid(slot))
        return;
    heldAim[slot] = heading;
    // Ten frames set at frame count 100 end at 110, so the aim is last reported at 109. A length
    // of zero or less stores 0, which the count has already reached, so the next read finds no
    // aim.
    heldAimUntil[slot] = frames > 0 ? AI_getFrameCount() + (uint32_t)frames : 0;
}

int CONTROL_getHeldAim(int slot, int *heading)
{
    if (!valid(slot))
        return 0;
    if (AI_getFrameCount() >= heldAimUntil[slot]) {
        heldAimUntil[slot] = 0;
        heldAim[slot] = 0;
        return 0;
    }
    if (heading)
        *heading = heldAim[slot];
    return 1;
}

void CONTROL_setStickAngleCallback(ControlStickAngleFn fn)
{
    if (fn)
        stickAngleFn = fn;
}

void CONTROL_stickAngle(int slot, int value, int heading)
{
    if (valid(slot) && stickAngleFn)
        stickAngleFn(slot, value, heading);
}
