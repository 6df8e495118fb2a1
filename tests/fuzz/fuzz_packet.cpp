// Arbitrary bytes into both ends of an open packet-layer connection, between
// packets that the two ends send each other.
// fuzz-runs: 5000
#include "cmn/packet.h"
#include "tests/fuzz/connfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return connfuzz::run(&PACKET_ops, MEMLINK_STREAM, data, size);
}
