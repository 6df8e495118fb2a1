// Arbitrary bytes into both ends of an open packet-layer connection over a byte
// stream, between packets that the two ends send each other.
// fuzz-runs: 5000
#include "cmn/conn.h"
#include "cmn/packet.h"
#include "cmn/memlink.h"
#include "pc/timer.h"

#include <cstdint>
#include <cstring>

namespace {

MEMLINK_pair *pair;
ConnRec ends[2];
uint32_t delivered;

int accept(ConnRec *, const void *data, int length)
{
    // Touch every byte handed up.
    const auto *p = static_cast<const uint8_t *>(data);
    for (int i = 0; i < length; i++)
        delivered += p[i];
    return 1;
}

void reopen()
{
    CONN_close(&ends[0]);
    CONN_close(&ends[1]);
    if (pair)
        MEMLINK_destroy(pair);
    pair = MEMLINK_create(MEMLINK_STREAM, 1);
    for (ConnRec &r : ends) {
        r = ConnRec{};
        r.receive = accept;
    }
    MEMLINK_openboth(pair, &ends[0], &ends[1], &PACKET_ops, 40, 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        TIMER_testMode(1);
        CONNpackettimeout = 1500;
        started = true;
    }
    if (!pair || !CONN_isopen(&ends[0]) || !CONN_isopen(&ends[1]))
        reopen();
    size_t at = 0;
    int chunk = 0;
    while (at + 2 <= size) {
        int control = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        MEMLINK_inject(pair, control & 1, data + at, (int)length);
        at += length;
        if (control & 2) {
            uint8_t packet[40];
            std::memset(packet, control, sizeof packet);
            int n = 1 + (int)(length % 40);
            uint32_t flags = (control & 8) ? (uint32_t)CONN_UNSEQUENCED : 0u;
            CONN_sendpacket(&ends[(control >> 2) & 1], packet, (uint32_t)n | flags);
        }
        if (++chunk % 4 == 0 || (control & 16))
            TIMER_testAdvance(1 + ((control >> 5) & 3));
    }
    TIMER_testAdvance(2);
    return 0;
}
