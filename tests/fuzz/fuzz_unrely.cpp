// Arbitrary bytes into both ends of an open unreliable-layer connection, between
// packets that the two ends send each other.
// fuzz-runs: 5000
#include "cmn/unrely.h"
#include "tests/fuzz/connfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return connfuzz::run(&UNRELY_ops, MEMLINK_STREAM, data, size);
}
