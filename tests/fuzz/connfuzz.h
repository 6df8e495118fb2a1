// The body of the connection fuzz targets: arbitrary bytes into both ends
// of an open connection over an in-memory link, between packets that the
// two ends send each other, with the ticks going on in between. A dropped
// connection is opened again for the next input.
#pragma once

#include "cmn/conn.h"
#include "cmn/memlink.h"
#include "pc/timer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace connfuzz {

inline MEMLINK_pair *pair;
inline ConnRec ends[2];
inline uint32_t delivered;

inline int accept(ConnRec *, const void *data, int length)
{
    // Touch every byte handed up.
    const auto *p = static_cast<const uint8_t *>(data);
    for (int i = 0; i < length; i++)
        delivered += p[i];
    return 1;
}

inline void reopen(const ConnProtocolOps *protocol, int kind)
{
    CONN_close(&ends[0]);
    CONN_close(&ends[1]);
    if (pair)
        MEMLINK_destroy(pair);
    pair = MEMLINK_create(kind, 1);
    for (ConnRec &r : ends) {
        r = ConnRec{};
        r.receive = accept;
    }
    MEMLINK_openboth(pair, &ends[0], &ends[1], protocol, 40, 4);
}

// Each chunk of the input: a control byte (which end it goes to, whether a
// packet is sent and how, whether ticks pass), a length, then the bytes.
inline int run(const ConnProtocolOps *protocol, int kind, const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        TIMER_testMode(1);
        CONNpackettimeout = 1500;
        started = true;
    }
    if (!pair || !CONN_isopen(&ends[0]) || !CONN_isopen(&ends[1]))
        reopen(protocol, kind);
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

} // namespace connfuzz
