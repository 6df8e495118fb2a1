// Stand-alone driver for the fuzz targets when libFuzzer is not available:
// feeds a fixed number of seeded random inputs (with runs of repeated and
// zero bytes, which the format readers find most interesting) to the target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    uint64_t s = 0x9E3779B97F4A7C15ull;
    auto next = [&s]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    std::vector<uint8_t> buf;
    for (long i = 0; i < runs; i++) {
        size_t len = next() % 4097;
        buf.resize(len);
        for (size_t j = 0; j < len; j++) {
            uint64_t r = next();
            switch (r % 8) {
            case 0: buf[j] = 0; break;
            case 1: buf[j] = 0xFF; break;
            case 2: buf[j] = j ? buf[j - 1] : 0; break;
            default: buf[j] = (uint8_t)(r >> 8); break;
            }
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("fuzz driver: %ld inputs run\n", runs);
    return 0;
}
