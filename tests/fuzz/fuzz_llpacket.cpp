// Arbitrary datagrams into both ends of an open link-layer connection, between
// packets that the two ends send each other.
// fuzz-runs: 5000
#include "cmn/llpacket.h"
#include "tests/fuzz/connfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return connfuzz::run(&LLPACKET_ops, MEMLINK_PACKETS, data, size);
}
