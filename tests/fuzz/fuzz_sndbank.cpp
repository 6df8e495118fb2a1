// Random bank images registered with their size, every sound played at a
// few keys and velocities and some blocks mixed: nothing may be read outside
// the image.
// fuzz-runs: 5000
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndout.h"
#include "sound/library/sndvoice.h"

#include "cmn/bytes.h"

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
    // An exactly sized copy, so that a read past the end is caught.
    std::vector<uint8_t> image(data, data + size);
    int bank = -1;
    if (SND_loadbank(&bank, image.data(), image.size()) != 8)
        return 0;
    int sounds = size >= 8 ? bytes::getLE16(image.data() + 6) : 0;
    std::vector<int16_t> out(2 * 700);
    SndParams p;
    SND_initparams(&p);
    for (int s = 0; s < sounds && s < 32; s++) {
        for (int key : {0, 60, 127}) {
            p.key = (uint8_t)key;
            p.velocity = (uint8_t)(key ? 127 : 1);
            int h = SND_playsound(bank, s, &p);
            if (h >= 0 && key == 60) {
                SND_setvoicebend(h, 127);
                SND_releasevoice(h);
            }
        }
        SND_render(out.data(), 700);
    }
    SND_render(out.data(), 300);
    SND_stopallvoices();
    SND_render(out.data(), 64);
    SND_unloadbank(bank);
    return 0;
}
