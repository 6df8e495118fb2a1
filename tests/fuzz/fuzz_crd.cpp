// Random crowd models loaded with their size, started, driven through
// every crowd state and the control level for many ticks: nothing may be
// read outside the image, and the image is never written.
// fuzz-runs: 3000
#include "sound/library/crd.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndout.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> heap(204800);
    static bool started = false;
    if (!started) {
        SND_setoutput(SND_OUTPUT_MANUAL);
        SndOptions o;
        SND_getoptions(&o);
        o.softwareVoices = 16;
        SND_setoptions(&o);
        if (SND_init(heap.data(), (int)heap.size(), 0) < 0)
            return 0;
        started = true;
    }
    // Inputs start as models more often than not.
    std::vector<uint8_t> image(data, data + size);
    if (image.size() >= 5 && image[0] & 1) {
        std::memcpy(image.data(), "CRDl", 4);
        image[4] = 2;
    }
    const std::vector<uint8_t> copy = image;
    if (CRD_load(-1, image.data(), image.size()) != 0)
        return 0;
    CRD_start(100);
    std::vector<int16_t> out(2 * 160);
    for (int i = 0; i < 40; i++) {
        CRD_setState(i % 16);
        CRD_setControl(i * 37 % 512);
        SND_render(out.data(), 160);
    }
    CRD_unload();
    if (image != copy)
        __builtin_trap();
    return 0;
}
