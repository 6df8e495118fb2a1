// Random sequence data played on a small bank through many ticks, with
// fades and a pause: nothing may be read outside the data.
// fuzz-runs: 3000
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndout.h"
#include "sound/library/sndseq.h"
#include "sound/library/sndvoice.h"

#include "cmn/bytes.h"

#include <cstdint>
#include <vector>

namespace {

// One sound: a short one-channel 16-bit region of 200 samples.
std::vector<uint8_t> smallBank()
{
    std::vector<uint8_t> img(24, 0);
    bytes::putLE32(img.data(), 1);
    bytes::putLE16(img.data() + 6, 1);
    bytes::putLE32(img.data() + 20, 4);
    // Writes a six-byte entry: the tag, the length 4 and the value with its high byte first.
    auto tag = [&](int t, uint32_t v) {
        img.push_back((uint8_t)t);
        img.push_back(4);
        for (int i = 3; i >= 0; i--)
            img.push_back((uint8_t)(v >> (8 * i)));
    };
    tag(160, 0);
    tag(133, 200);
    tag(136, 0);
    // The last entry's value is the position of the samples, not known until the list is closed
    // and padded, so its place is kept. Here the value lies at 38, the list ends at 43 and padding
    // gives 44, which is written back.
    size_t at = img.size() - 4;
    img.push_back(255);
    while (img.size() % 4)
        img.push_back(0);
    bytes::putBE32(img.data() + at, (uint32_t)img.size());
    // 400 bytes are the 200 samples of 16 bits announced by tag 133.
    img.insert(img.end(), 400, 0x10);
    return img;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> heap(204800);
    static std::vector<uint8_t> bankImage = smallBank();
    static int bank = -1;
    static bool started = false;
    // Set up once for all inputs. The bank image is static because the bank stays loaded between
    // them.
    if (!started) {
        SND_setoutput(SND_OUTPUT_MANUAL);
        SndOptions o;
        SND_getoptions(&o);
        o.softwareVoices = 16;
        SND_setoptions(&o);
        if (SND_init(heap.data(), (int)heap.size(), 0) < 0 || SND_initsequencer() < 0 ||
            SND_loadbank(&bank, bankImage.data(), bankImage.size()) != 8)
            return 0;
        started = true;
    }
    std::vector<uint8_t> seq(data, data + size); // exactly sized
    SndParams p;
    SND_initparams(&p);
    // Ranges from 2048 to 10208, within 16 bits; a first byte of 64 gives 4096, the value used for
    // empty input.
    p.tempoMul = (uint16_t)(size ? 2048u + data[0] * 32u : 4096u);
    int a = SND_playsequence(&p, seq.data(), seq.size(), bank, bank);
    int b = SND_playsequence(nullptr, seq.data(), seq.size(), bank, -1);
    std::vector<int16_t> out(2 * 160);
    // Sixty blocks of 160 frames. The second sequence is paused after block 20 and resumed after
    // block 30, so ten blocks are mixed while it is paused.
    for (int i = 0; i < 60; i++) {
        SND_render(out.data(), 160);
        if (i == 10)
            SND_fadesequence(a, 5, 40);
        if (i == 20)
            SND_pausesequence(b);
        if (i == 30)
            SND_resumesequence(b);
    }
    // Both are stopped before the local sequence data they play from is destroyed.
    SND_stopsequence(a);
    SND_stopsequence(b);
    return 0;
}
