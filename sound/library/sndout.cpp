// The output: speaker gains, the tick schedule and the manual output.
#include "sound/library/sndout.h"

#include "sound/library/snd.h"
#include "sound/library/sndheap.h"
#include "sound/library/sndmix.h"
#include "sound/library/sndvoice.h"

#include <cstring>

uint8_t SND_speakergains[256][4];

namespace {

SndDeviceCaps manualCaps = {128, 0, 0, 0};

uint32_t tickIndex = 0;   // tick number within the run of 30000
uint32_t scheduled = 0;   // frame of the next tick from the run's start
int framesToNext = 0;
uint64_t rendered = 0;

int panLaw(int x) { return 2 * x - x * x / 127; }

void runTick()
{
    if (SND_lib.tick)
        SND_lib.tick();
    tickIndex++;
    uint32_t at = (uint32_t)(((uint64_t)tickIndex * SND_options.rate / 100) & ~15ull);
    framesToNext = (int)(at - scheduled);
    scheduled = at;
    if (tickIndex >= 30000) {
        tickIndex = 0;
        scheduled = 0;
    }
}

} // namespace

void SND_setmanualcaps(const SndDeviceCaps *caps) { manualCaps = *caps; }

int SND_probedevice(SndDeviceCaps *caps)
{
    *caps = manualCaps;
    return 0;
}

int SND_openoutput()
{
    int slots = SND_lib.voiceSlots;
    SND_lib.outputs = static_cast<SndOutChannel *>(SNDHEAP_alloc((int)sizeof(SndOutChannel) * (slots ? slots : 1)));
    if (!SND_lib.outputs)
        return SND_ERR_NOSLOT;
    std::memset(SND_lib.outputs, 0, sizeof(SndOutChannel) * (size_t)slots);
    SndMixerSetup m;
    m.rate = SND_options.rate;
    m.channels = SND_options.softwareVoices;
    m.outChannels = SND_options.channels;
    m.interleaved = SND_options.channels == 2 && !SND_options.perChannel3d;
    m.end = SND_endvoice;
    int r = SND_mixinit(&m);
    if (r < 0) {
        SNDHEAP_free(SND_lib.outputs);
        SND_lib.outputs = nullptr;
        return r;
    }
    tickIndex = 0;
    scheduled = 0;
    framesToNext = 0;
    rendered = 0;
    return 0;
}

void SND_closeoutput()
{
    SND_mixfree();
    SNDHEAP_free(SND_lib.outputs);
    SND_lib.outputs = nullptr;
}

void SND_buildpantable()
{
    int n = SND_options.channels;
    if (n < 1 || n > 4)
        n = 2;
    std::memset(SND_speakergains, 0, sizeof SND_speakergains);
    for (int step = 0; step < 256; step++) {
        if (n == 1) {
            SND_speakergains[step][0] = 127;
            continue;
        }
        const int16_t *row = SND_options.speakerAzimuth[n - 1];
        uint32_t a = (uint32_t)step * 256;
        // The two speakers that enclose the angle: across 0 when it lies at
        // or before the first or at or after the last.
        int lo = n - 1, hi = 0;
        if (a > (uint16_t)row[0] && a < (uint16_t)row[n - 1]) {
            for (int i = 0; i + 1 < n; i++)
                if (a >= (uint16_t)row[i] && a < (uint16_t)row[i + 1]) {
                    lo = i;
                    hi = i + 1;
                    break;
                }
        }
        uint32_t from = (uint16_t)row[lo], to = (uint16_t)row[hi];
        uint32_t span = (to - from) & 0xFFFF, d = (a - from) & 0xFFFF;
        if (span == 0)
            span = 65536;
        int toHi = (int)(127u * d / span), toLo = (int)(127u * (span - d) / span);
        SND_speakergains[step][hi] = (uint8_t)panLaw(toHi);
        SND_speakergains[step][lo] = (uint8_t)panLaw(toLo);
    }
}

void SND_panlevels(int azimuth, int16_t gains[4])
{
    int step = (azimuth >> 8) & 255;
    for (int o = 0; o < 4; o++)
        gains[o] = (int16_t)(SND_speakergains[step][o] * 258);
}

void SND_renderblock(int16_t *out[4], int frames)
{
    int16_t *ptr[4] = {out[0], out[1], out[2], out[3]};
    int stride = SND_mixer.interleaved ? 2 : 1;
    while (frames > 0) {
        if (framesToNext <= 0)
            runTick();
        int n = frames < framesToNext ? frames : framesToNext;
        if (n <= 0)
            continue;
        SND_mix(ptr, n);
        for (int o = 0; o < 4; o++)
            if (ptr[o])
                ptr[o] += n * stride;
        framesToNext -= n;
        frames -= n;
        rendered += (uint64_t)n;
    }
}

int SND_render(int16_t *out, int frames)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    SND_lock();
    int16_t *ptr[4] = {out, nullptr, nullptr, nullptr};
    SND_renderblock(ptr, frames);
    SND_unlock();
    return 0;
}

uint64_t SND_renderedframes() { return rendered; }

void SND_schedule(uint32_t *tick, int *next)
{
    *tick = tickIndex;
    *next = framesToNext;
}
