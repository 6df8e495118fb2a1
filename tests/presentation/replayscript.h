// Scripted replay snapshots: state k is a deterministic function of k, with
// some words changing by small and some by large amounts.
#pragma once

#include <cstdint>

#include "cmn/bytes.h"
#include "presentation/replay.h"

namespace replayscript {

inline void state(int k, uint8_t *s)
{
    for (int o = 0; o < 25; o++) {
        uint8_t *rec = s + REPSNAP_POSITIONS + 16 * o;
        bytes::putLE32(rec, (uint32_t)(k * (o + 1) * 3000 - 0x100000 * o));
        bytes::putLE32(rec + 4, (uint32_t)((k * 37) % 500) << 8);
        bytes::putLE32(rec + 8, (uint32_t)(o * 70000 - k * 40));
        bytes::putLE32(rec + 12, (uint32_t)((k * (o + 3)) & 0x3FF));
        bytes::putLE32(s + REPSNAP_POSES + 28 * o, (uint32_t)(k * 77 + o));
    }
    bytes::putLE32(s + REPSNAP_BALL, (uint32_t)(k * 1000));
    bytes::putLE32(s + REPSNAP_BALL + 4, (uint32_t)((k % 13) * 65536));
    bytes::putLE32(s + REPSNAP_BALL + 8, (uint32_t)(-k * 2500));
    bytes::putLE32(s + REPSNAP_COUNT0, 11);
    bytes::putLE16(s + REPSNAP_COUNT1, 11);
    bytes::putLE32(s + REPSNAP_STAMP, (uint32_t)k);
    for (int i = 0; i < REPLAY_CAPTURE_BYTES; i += 4)
        bytes::putLE32(s + REPSNAP_CAPTURE + i, (uint32_t)(k * i));
}

} // namespace replayscript
