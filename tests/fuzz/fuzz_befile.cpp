// Images with offset lists from outside: the check must never read outside
// the image, and every offset of an image it accepts must resolve inside.
#include "cmn/bytes.h"
#include "shell/befile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    if (!BEFILE_checkOffsets(image.data(), image.size()))
        return 0;
    if (BEFILE_relocate(image.data(), image.size()) != image.data() + 4)
        abort();
    // Every listed word's offset lies inside the image.
    for (uint32_t at = bytes::getLE32(image.data());; at += 4) {
        uint32_t word = bytes::getLE32(image.data() + at);
        if (word == 0)
            break;
        if (bytes::getLE32(image.data() + word) >= image.size())
            abort();
    }
    return 0;
}
