// Throughput of the packed-data codecs: the LZ packer, and the LZ and
// bit-stream decoders on data shaped like the game's files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cmn/pack.h"
#include "cmn/unpack.h"
#include "tests/cmn/codec_helpers.h"

// Times the packer and the unpacker on generated data of 64 KB and 1 MB. Input, packed copy and
// output buffer are all made before the timed loop, so only the codec call is measured. Both
// decoder runs go through UNPACK_data and differ in how their input was packed. Bytes processed
// count unpacked data in all three, so the rates can be compared whatever the packing ratio.
static void BM_PackLz(benchmark::State &state)
{
    codec_test::Bytes in = codec_test::sample((size_t)state.range(0), 11);
    std::vector<uint8_t> out(PACK_bound(in.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(PACK_compress(in.data(), in.size(), out.data(), out.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_PackLz)->Arg(64 << 10)->Arg(1 << 20);

static void BM_UnpackLz(benchmark::State &state)
{
    codec_test::Bytes in = codec_test::sample((size_t)state.range(0), 12);
    std::vector<uint8_t> packed(PACK_bound(in.size()));
    // PACK_compress returns the packed length; cutting the buffer to it gives UNPACK_data the real
    // size, not the larger PACK_bound one.
    packed.resize(PACK_compress(in.data(), in.size(), packed.data(), packed.size()));
    std::vector<uint8_t> out(in.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(UNPACK_data(packed.data(), packed.size(), out.data(), out.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_UnpackLz)->Arg(64 << 10)->Arg(1 << 20);

static void BM_UnpackBits(benchmark::State &state)
{
    codec_test::Bytes in = codec_test::sample((size_t)state.range(0), 13);
    codec_test::Bytes packed = codec_test::packBits(in, 0x32);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(UNPACK_data(packed.data(), packed.size(), out.data(), out.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_UnpackBits)->Arg(64 << 10)->Arg(1 << 20);
