// The output: speaker gains, the tick schedule and the manual output.
#include "sound/library/sndout.h"

#include "sound/library/snd.h"
#include "sound/library/sndheap.h"
#include "sound/library/sndhw.h"
#include "sound/library/sndmix.h"
#include "sound/library/sndvoice.h"

#include "pc/sounddev.h"
#include "pc/thread.h"

#include <atomic>
#include <cstring>

// Turns azimuths into speaker gains, runs the library tick at fixed frame positions while mixing,
// and keeps a device's looping ring filled ahead of its play cursor. SND_openoutput comes first
// and builds the channel table and the mixer; SND_startoutput then opens the device and, for the
// device output alone, starts the thread that repeats SND_writeoutput. SND_render and
// SND_writeoutput both go through SND_renderblock under the library lock, so ticks fall on the
// same frames whichever output runs.
uint8_t SND_speakergains[256][4];

namespace {

SndDeviceCaps manualCaps = {128, 0, 0, 0};
int outputKind = SND_OUTPUT_DEVICE;

// The mixer thread.
THREAD_record mixerRecord;
// The request to run, cleared by SND_stopoutput; mixerAlive is the thread's own answer that it has
// finished with the device.
std::atomic<bool> mixerRunning{false};
std::atomic<bool> mixerAlive{false};
bool mixerStarted = false;

uint32_t tickIndex = 0;   // tick number within the run of 30000
uint32_t scheduled = 0;   // frame of the next tick from the run's start
int framesToNext = 0;
uint64_t rendered = 0;

// Maps 0..127 onto 0..127 along a parabola that lifts the middle: 0 gives 0, 63 gives 95 and 127
// gives 127, so a sound halfway between two speakers gets 95 on both.
int panLaw(int x) { return 2 * x - x * x / 127; }

void runTick()
{
    if (SND_lib.tick)
        SND_lib.tick();
    tickIndex++;
    // Computed from the tick number, not by adding intervals, so rounding never accumulates. At
    // 22050 Hz ticks 1 and 2 fall at 208 and 432, which makes the intervals 208 and 224.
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

void SND_setoutput(int kind)
{
    // A change after the start is ignored, since the open output depends on the kind; an unknown
    // kind becomes the device output.
    if (!SND_lib.started)
        outputKind = kind == SND_OUTPUT_MANUAL || kind == SND_OUTPUT_CLOCKED ? kind : SND_OUTPUT_DEVICE;
}

int SND_output() { return outputKind; }

int SND_probedevice(SndDeviceCaps *caps)
{
    *caps = manualCaps;
    if (outputKind == SND_OUTPUT_MANUAL)
        return 0;
    SOUNDDEV_select(outputKind == SND_OUTPUT_CLOCKED ? SOUNDDEV_CLOCKED : SOUNDDEV_SYSTEM);
    SOUNDDEV_caps dc;
    int r = SOUNDDEV_probe(&dc);
    if (r < 0)
        return r;
    if (outputKind == SND_OUTPUT_DEVICE) {
        // The system device mixes nothing itself: software voices only.
        caps->maxVoices = 128;
        caps->hw3dBuffers = dc.hw3d;
        caps->eax = dc.eax;
        caps->emulated = dc.emulated;
    } else if (dc.hw3d) {
        caps->hw3dBuffers = dc.hw3d; // the clocked device's emulated hardware voices
    }
    return 0;
}

int SND_openoutput()
{
    int slots = SND_lib.voiceSlots;
    // At least one record is allocated, so zero slots still give a real pointer and null can only
    // mean failure.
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
    // If the hardware part fails, the mixer that was just set up is undone here; the table is
    // freed below for either failure.
    if (r >= 0 && (r = SND_hwinit()) < 0)
        SND_mixfree();
    if (r < 0) {
        SNDHEAP_free(SND_lib.outputs);
        SND_lib.outputs = nullptr;
        return r;
    }
    tickIndex = 0;
    scheduled = 0;
    // Zero makes the first SND_renderblock run a tick before it mixes any frame.
    framesToNext = 0;
    rendered = 0;
    return 0;
}

void SND_closeoutput()
{
    SND_hwfree();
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
        // Angles are 16-bit with 65536 as the full circle, so the signed table entries are read as
        // unsigned for the comparisons. A row has to ascend for the search to find the enclosing
        // pair.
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
        // Masking to 16 bits measures across 0. With speakers at 0x4000 and 0xC000, step 0 runs
        // from 0xC000 to 0x4000: span 0x8000, d 0x4000, so both shares are 63 and both gains 95.
        uint32_t span = (to - from) & 0xFFFF, d = (a - from) & 0xFFFF;
        // Speakers at the same angle would divide by zero; the gap between them is then the whole
        // circle.
        if (span == 0)
            span = 65536;
        int toHi = (int)(127u * d / span), toLo = (int)(127u * (span - d) / span);
        SND_speakergains[step][hi] = (uint8_t)panLaw(toHi);
        SND_speakergains[step][lo] = (uint8_t)panLaw(toLo);
    }
}

void SND_panlevels(int azimuth, int16_t gains[4])
{
    // The upper byte of the 16-bit angle picks the step, and the mask wraps negative angles. The
    // largest gain, 127 x 258 = 32766, still fits 16 bits.
    int step = (azimuth >> 8) & 255;
    for (int o = 0; o < 4; o++)
        gains[o] = (int16_t)(SND_speakergains[step][o] * 258);
}

void SND_renderblock(int16_t *out[4], int frames)
{
    int16_t *ptr[4] = {out[0], out[1], out[2], out[3]};
    int stride = SND_mixer.interleaved ? 2 : 1;
    while (frames > 0) {
        // The tick runs before the frames it governs, so its changes take effect at the same frame
        // however the caller divides its requests.
        if (framesToNext <= 0)
            runTick();
        int n = frames < framesToNext ? frames : framesToNext;
        // At low rates rounding can put two ticks on the same frame (at 1000 Hz tick 1 falls at
        // 0); the loop then goes round to run the next tick.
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

uint32_t SND_outputms()
{
    uint64_t frames = outputKind == SND_OUTPUT_MANUAL ? SND_renderedframes() : SOUNDDEV_delivered();
    int rate = SND_options.rate > 0 ? SND_options.rate : 22050;
    return (uint32_t)(frames * 1000 / (uint64_t)rate);
}

uint64_t SND_renderedframes()
{
    SND_lock();
    uint64_t n = rendered;
    SND_unlock();
    return n;
}

void SND_schedule(uint32_t *tick, int *next)
{
    *tick = tickIndex;
    *next = framesToNext;
}

// ---------------------------------------------------------------------------
// The device output.

SndOutputState SND_outstate;

namespace {

int down16(int v) { return v & ~15; }

void resetOutputState(int channels, int emulated)
{
    SndOutputState &d = SND_outstate;
    std::memset(&d, 0, sizeof d);
    int rate = SND_options.rate;
    // The ring holds about 0.4 s. At 22050 Hz it is 8816 frames, with a write-ahead of 432 and a
    // ceiling of 7040.
    d.ring = rate / 40 * 16;
    d.channels = channels;
    d.writeAhead = rate / 800 * 16;
    d.ceiling = down16(d.ring * 8 / 10);
    // Starts at the largest value so that the first measured lead replaces it.
    d.lowestLead = d.ring;
    d.emulated = emulated;
}

// Opens the device for the options; a per-channel layout the device cannot
// give falls back to interleaved stereo.
int openDevice()
{
    SOUNDDEV_select(outputKind == SND_OUTPUT_CLOCKED ? SOUNDDEV_CLOCKED : SOUNDDEV_SYSTEM);
    // Goes round at most twice: the fallback clears perChannel3d and limits the channels to 2, so
    // a second failure returns its code.
    for (;;) {
        int channels = SND_options.channels;
        int r = SND_options.perChannel3d || channels > 2 ? -1
                                                         : SOUNDDEV_open(SND_options.rate, channels, SND_options.rate / 40 * 16);
        if (r == 0) {
            resetOutputState(channels, manualCaps.emulated);
            if (outputKind == SND_OUTPUT_DEVICE)
                SND_outstate.emulated = 0;
            return 0;
        }
        if (!SND_options.perChannel3d && channels <= 2)
            return r;
        // The mixer restarts for interleaved stereo.
        SND_options.perChannel3d = 0;
        if (SND_options.channels > 2)
            SND_options.channels = 2;
        SND_mixfree();
        SndMixerSetup m;
        m.rate = SND_options.rate;
        m.channels = SND_options.softwareVoices;
        m.outChannels = SND_options.channels;
        m.interleaved = SND_options.channels == 2;
        m.end = SND_endvoice;
        if ((r = SND_mixinit(&m)) < 0)
            return r;
        // The gains depend on the channel count, which the fallback may have lowered.
        SND_buildpantable();
    }
}

// Tunes the write-ahead from the distance between the frames written and the frames played. A
// negative lead means the cursor overtook the data, so the write-ahead grows at once; after 3000
// passes without that, it shrinks by 16 frames at most every tenth pass.
void adaptLatency()
{
    SndOutputState &d = SND_outstate;
    int32_t lead = (int32_t)(d.written - d.cursorTotal);
    if (lead >= d.ring)
        lead -= d.ring;
    if (lead >= 0) {
        d.passes++;
        if (lead < d.lowestLead)
            d.lowestLead = lead;
        if (d.passes >= 3000 && d.passes % 10 == 0) {
            if (d.lowestLead > 16 && d.writeAhead > 16)
                d.writeAhead -= 16;
            d.lowestLead = d.ring;
        }
    } else if (d.written > 0) {
        // Grows by the shortfall rounded up to 16: a lead of -20 adds 32.
        d.writeAhead += (-lead + 15) & ~15;
        if (d.writeAhead > d.ceiling)
            d.writeAhead = d.ceiling;
        d.passes = 0;
    }
}

void mixerThread()
{
    int sleepMs = SND_options.sleepMs ? SND_options.sleepMs : 10;
    while (mixerRunning.load()) {
        SND_lock();
        SND_writeoutput();
        SND_unlock();
        THREAD_sleep(sleepMs);
    }
    // Must come before mixerAlive is cleared, because SND_stopoutput goes on to close the device
    // once it sees the flag down.
    SOUNDDEV_threadend();
    mixerAlive.store(false);
}

} // namespace

int SND_writeoutput()
{
    SndOutputState &d = SND_outstate;
    if (!SOUNDDEV_isopen() || d.ring <= 0)
        return 0;
    // mixerThread already holds the lock here, so the lock has to admit its owner again.
    SND_lock();
    d.outputPasses++;
    int status = SOUNDDEV_status();
    if ((status & SOUNDDEV_LOST) || d.stalls > 100) {
        SOUNDDEV_restore();
        d.stalls = 0;
        status = SOUNDDEV_status();
    }
    if (!(status & SOUNDDEV_PLAYING))
        SOUNDDEV_play();
    int cursor = down16(SOUNDDEV_cursor());
    // The movement is taken modulo the ring: from 8800 to 32 in a ring of 8816 is 48 frames. A
    // whole lap between two passes would not be noticed.
    int advance = cursor - d.lastCursor;
    if (advance < 0)
        advance += d.ring;
    if (advance == 0)
        d.stalls++;
    d.cursorTotal += (uint32_t)advance;
    d.lastCursor = cursor;
    int target = 0, span = 0;
    for (int tries = 0; tries <= d.ring / 16; tries++) {
        target = down16(cursor + d.writeAhead) % d.ring;
        span = target - d.writePos;
        if (span < 0)
            span += d.ring;
        // A span of ring - 16 means the target lies 16 frames behind writePos, as when the
        // write-ahead has shrunk and the cursor stood still. Filling it would overwrite almost the
        // whole ring, so the write-ahead grows until the target catches up and the span is 0.
        if (span < d.ring - 16)
            break;
        d.writeAhead += 16;
    }
    if (!d.emulated)
        adaptLatency();
    int parts[2] = {span, 0};
    // A span over the ring's end is written in two parts: from 8800 in a ring of 8816, 48 frames
    // become 16 at the end and 32 at the start.
    if (d.writePos + span > d.ring) {
        parts[0] = d.ring - d.writePos;
        parts[1] = span - parts[0];
    }
    int at = d.writePos;
    for (int k = 0; k < 2; k++) {
        if (parts[k] <= 0)
            continue;
        // Counted even when the lock yields no buffer, because writePos moves to the target
        // regardless and the totals must agree with it.
        d.written += (uint32_t)parts[k];
        int16_t *ring = SOUNDDEV_lock();
        if (ring) {
            int16_t *ptr[4] = {ring + (size_t)at * d.channels, nullptr, nullptr, nullptr};
            SND_renderblock(ptr, parts[k]);
        }
        SOUNDDEV_unlock();
        at = (at + parts[k]) % d.ring;
    }
    d.writePos = target;
    SND_hwpoll();
    SND_hwrefill();
    // Taking the same amount from both totals keeps their difference, the lead that adaptLatency
    // uses, and stops them from wrapping.
    if (d.written > 0x11000000u) {
        d.written -= 0x10000000u;
        d.cursorTotal -= 0x10000000u;
    }
    SND_unlock();
    return span;
}

void SND_setoutputtotals(uint32_t written, uint32_t cursorTotal)
{
    SND_lock();
    SND_outstate.written = written;
    SND_outstate.cursorTotal = cursorTotal;
    SND_unlock();
}

int SND_startoutput()
{
    if (outputKind == SND_OUTPUT_MANUAL)
        return 0;
    SND_lock();
    int r = openDevice();
    SND_unlock();
    if (r < 0)
        return r;
    if (outputKind == SND_OUTPUT_DEVICE) {
        mixerRunning.store(true);
        // Set before the thread exists, so that a stop right after the start still waits for it.
        mixerAlive.store(true);
        std::memset(&mixerRecord, 0, sizeof mixerRecord);
        if (!THREAD_create(mixerThread, 0, THREAD_TIMECRITICAL, 0, &mixerRecord)) {
            mixerRunning.store(false);
            mixerAlive.store(false);
            SOUNDDEV_close();
            return SND_ERR_FAIL;
        }
        mixerStarted = true;
    }
    return 0;
}

void SND_stopoutput()
{
    if (mixerStarted) {
        mixerRunning.store(false);
        // The thread takes the library lock on each pass, so waiting here with the lock held would
        // never end.
        while (mixerAlive.load())
            THREAD_sleep(1);
        THREAD_wait(&mixerRecord, 0);
        mixerStarted = false;
    }
    SND_lock();
    SOUNDDEV_close();
    SND_unlock();
}
