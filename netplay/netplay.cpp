#include "netplay/netplay.h"

#include <cstdint>
#include <cstring>

namespace {

// Controller records queued for input ticks and not yet read back.
constexpr int QUEUE_LENGTH = 16;
uint8_t queue[QUEUE_LENGTH][NETPLAY_RECORD_BYTES];
int queueHead;
int queueCount;
bool started;

int sendInput(const void *record, int length)
{
    if (!started || !record || length <= 0 || queueCount == QUEUE_LENGTH)
        return 0;
    int slot = (queueHead + queueCount) % QUEUE_LENGTH;
    std::memset(queue[slot], 0, NETPLAY_RECORD_BYTES);
    std::memcpy(queue[slot], record, length < NETPLAY_RECORD_BYTES ? length : NETPLAY_RECORD_BYTES);
    queueCount++;
    return 1;
}

// The merged frame of a one-machine game: this machine's record in slot 0,
// every other machine's slot zero.
int readTick(void *buffer)
{
    if (!started || !buffer || queueCount == 0)
        return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    std::memset(out, 0, NETPLAY_TICK_BYTES);
    out[0] = (uint8_t)(NETPLAY_KIND_TICK << 3);
    out[3] = (uint8_t)(NETPLAY_RECORD_BYTES * NETPLAY_MACHINES);
    out[4] = 1;
    std::memcpy(out + NETPLAY_TICK_HEADER, queue[queueHead], NETPLAY_RECORD_BYTES);
    queueHead = (queueHead + 1) % QUEUE_LENGTH;
    queueCount--;
    return NETPLAY_KIND_TICK;
}

} // namespace

int NETPLAY_service(int op, void *buffer, int argument)
{
    switch (op) {
    case NETPLAY_OP_START:
        started = true;
        queueHead = queueCount = 0;
        return 1;
    case NETPLAY_OP_STOP:
        started = false;
        queueHead = queueCount = 0;
        return 1;
    case NETPLAY_OP_SEND_INPUT:
        return sendInput(buffer, argument);
    case NETPLAY_OP_READ_TICK:
        return readTick(buffer);
    case NETPLAY_OP_MACHINE:
    case NETPLAY_OP_REFERENCE_MACHINE:
        return 0;
    case NETPLAY_OP_BARRIER:
    case NETPLAY_OP_IS_OPEN:
    case NETPLAY_OP_IS_RUNNING:
    case NETPLAY_OP_HOLD_CLOCK:
    default:
        // Not connected.
        return 0;
    }
}
