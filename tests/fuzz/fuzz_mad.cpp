// Movie pictures from outside: the first bytes choose a frame size, a
// quantiser and a drawing mode; the rest is decoded as a key frame, then
// as a predicted frame over it, and both are drawn into a window at an
// offset that leaves part of them outside. The same bytes are also read as
// a chunk.
#include "cmn/window.h"
#include "fuzz_input.h"
#include "render/mad.h"

#include <cstdint>
#include <vector>

// fuzz-runs: 4000

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MadChunk chunk;
    if (MAD_parsechunk(data, size, &chunk)) {
        std::vector<uint32_t> out(MAD_MAXSIZE / 2 * 64);
        if (MAD_checksize(chunk.width, chunk.height) && chunk.height <= 64)
            MAD_decodeframe(&chunk, nullptr, out.data());
    }
    if (size < 4)
        return 0;
    int width = 16 * (1 + data[0] % 6), height = 16 * (1 + data[1] % 4), q = static_cast<int8_t>(data[2]);
    int mode = data[3] % 5; // 4: refused
    fuzz::Block coded(data + 4, size - 4);
    size_t words = MAD_framebytes(width, height) / 4;
    std::vector<uint32_t> key(words), next(words);
    MadChunk k{MAD_TAG_KEY, 0, 0, width, height, q, coded.get(), static_cast<int>(coded.size)};
    MAD_decodeframe(&k, nullptr, key.data());
    MadChunk m{MAD_TAG_FRAME, 0, 0, width, height, q, coded.get(), static_cast<int>(coded.size)};
    MAD_decodeframe(&m, key.data(), next.data());
    for (int bits : {16, 15, 32}) {
        WindowRec *w = WINDOW_create(80, 60, bits, 0);
        if (!w)
            continue;
        WINDOW_set(w);
        MAD_convertframe(-(data[0] % 37), -(data[1] % 23), next.data(), width, height, mode);
        MAD_convertframe(data[2] % 70, data[3] % 50, key.data(), width, height, mode);
        WINDOW_release();
        WINDOW_kill(w);
    }
    return 0;
}
