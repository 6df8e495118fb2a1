// Hardware voices: buffers of the output device, uploaded samples and the
// streaming chains.
#include "sound/library/sndhw.h"

#include "pc/sounddev.h"
#include "sound/library/sndeax.h"
#include "sound/library/sndfilter.h"
#include "sound/library/sndheap.h"
#include "sound/library/sndmix.h"
#include "sound/library/sndsrc.h"
#include "sound/library/sndstretch.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

struct QuarterTable {
    // There are 257 entries rather than 256 because the falling quadrants read t[256 - i], which
    // reaches 256 when i is 0.
    int32_t t[257];
    QuarterTable()
    {
        for (int i = 0; i <= 256; i++) {
            double v = std::floor(65536.0 * std::sin(3.14159265358979323846 * i / 512.0));
            t[i] = v > 65535.0 ? 65535 : (int32_t)v;
        }
    }
};

const QuarterTable quarter;

} // namespace

// The top two bits of the angle pick the quadrant and the low eight the table place. Angle 300 is
// quadrant 1 with i = 44 and reads t[212]. The mask also wraps negative angles: -1 becomes 1023
// and gives -t[1].
int SND_sine10(int angle)
{
    int a = angle & 1023, i = a & 255;
    switch (a >> 8) {
    case 0: return quarter.t[i];
    case 1: return quarter.t[256 - i];
    case 2: return -quarter.t[i];
    default: return -quarter.t[256 - i];
    }
}

void SND_anglevector(int azimuth, int elevation, float out[3])
{
    int a = (azimuth >> 6) & 1023, e = (elevation >> 6) & 1023;
    // The cosine is the sine a quarter turn (256 steps) further on. Each product carries 65536
    // twice, so one factor is divided out again below.
    int64_t cosE = SND_sine10(e + 256);
    out[0] = (float)((double)SND_sine10(a) * (double)cosE / 65536.0);
    out[1] = (float)SND_sine10(e);
    out[2] = (float)((double)SND_sine10(a + 256) * (double)cosE / 65536.0);
}

// ---------------------------------------------------------------------------
// Uploaded samples.

namespace {

// Each used record owns one device buffer, which the static voices duplicate when they play.
struct HwSample {
    const uint8_t *data;
    int buffer;          // 0 = free record
    int32_t count, loopStart, loopEnd;
    uint16_t rate;
    uint8_t codec, bits; // bits 8: the buffer holds 16-bit samples
};

// Links a region start to the index of its record, so a voice can find the uploaded buffer from
// its setup's key.
struct HwKey {
    const uint8_t *key;  // region start, null = free
    int record;
};

HwSample *records = nullptr;
HwKey *keys = nullptr;
// The pointers as the heap returned them. The scratch pointers below may be moved up to a 16-byte
// boundary, so only these can be given back to SNDHEAP_free.
void *scratchBlock[2] = {nullptr, nullptr};
float *scratch[2] = {nullptr, nullptr};
int pollCount = 0;
// Set once the first voice buffer has asked the device for its frequency limits. Until then the
// two defaults below stand.
bool rangeRead = false;
int freqLo = 100, freqHi = 100000;

// The kinds of active hardware route: 1 static, 2 streaming.
int activeHardware()
{
    int kinds = 0;
    for (int i = 0; i < SND_options.routeCount && i < 12; i++)
        if (SND_options.routes[i] & SND_ROUTE_HARDWARE)
            kinds |= SND_options.routes[i] & (SND_ROUTE_STATIC | SND_ROUTE_STREAMED);
    return kinds;
}

HwKey *findKey(const uint8_t *key)
{
    // A null key has to be refused here, since null marks a free entry and would match the first
    // of those.
    if (!keys || !key)
        return nullptr;
    for (int i = 0; i < SND_HW_KEYS; i++)
        if (keys[i].key == key)
            return &keys[i];
    return nullptr;
}

// Decodes samples [from, to) of a one-shot sample into dst.
bool decode(const uint8_t *data, const uint8_t *end, int codec, int32_t count, int32_t from, int32_t to,
            int16_t *dst)
{
    // The sample is run through the same kind of source node that playback uses. Both loop points
    // are set to -1, so the source runs straight through even when the region loops.
    SndSourceSetup ss;
    std::memset(&ss, 0, sizeof ss);
    ss.data = data;
    ss.dataEnd = end;
    ss.channels = 1;
    ss.sampleCount = count;
    ss.loopStart = ss.loopEnd = -1;
    ss.codec = codec;
    int (*position)(SndNode *) = nullptr;
    SndNode *src = SND_makesource(&ss, &position);
    if (!src)
        return false;
    float tmp[SND_HW_STEP], work[SND_HW_STEP];
    int16_t pcm[SND_HW_STEP];
    // Decoding starts at sample 0 even when only the loop is wanted, and the samples before from
    // are dropped. With from = 1000 and to = 1500, the step at 768 stores only its last 24
    // samples, and the final step at 1280 takes 220.
    int32_t at = 0;
    while (at < to) {
        int n = to - at < SND_HW_STEP ? to - at : SND_HW_STEP;
        int r = SND_pull(src, n, work, tmp);
        if (r < 0)
            break;
        SND_tosample16(pcm, tmp, n);
        for (int i = 0; i < n; i++)
            if (at + i >= from)
                dst[at + i - from] = pcm[i];
        at += n;
    }
    // The release hook runs first, while the node's memory still exists.
    if (src->release)
        src->release(src);
    SNDHEAP_free(src);
    return true;
}

} // namespace

int SND_hwinit()
{
    int kinds = activeHardware();
    pollCount = 0;
    rangeRead = false;
    if (kinds & SND_ROUTE_STATIC) {
        records = static_cast<HwSample *>(SNDHEAP_alloc((int)sizeof(HwSample) * SND_HW_RECORDS));
        keys = static_cast<HwKey *>(SNDHEAP_alloc((int)sizeof(HwKey) * SND_HW_KEYS));
        if (!records || !keys) {
            SND_hwfree();
            return SND_ERR_NOSLOT;
        }
        std::memset(records, 0, sizeof(HwSample) * SND_HW_RECORDS);
        std::memset(keys, 0, sizeof(HwKey) * SND_HW_KEYS);
    }
    if (kinds & SND_ROUTE_STREAMED) {
        for (int i = 0; i < 2; i++) {
            // The 16 extra bytes leave room for moving the start up to a 16-byte boundary without
            // running past the block.
            scratchBlock[i] = SNDHEAP_alloc(8224 + 16);
            if (!scratchBlock[i]) {
                SND_hwfree();
                return SND_ERR_NOSLOT;
            }
            scratch[i] = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(scratchBlock[i]) + 15) & ~(uintptr_t)15);
        }
    }
    return 0;
}

// Gives the device buffers back before the table, because the records hold their handles. The
// pointers are cleared afterwards and SNDHEAP_free ignores null, so a second call does nothing.
void SND_hwfree()
{
    if (records)
        for (int i = 0; i < SND_HW_RECORDS; i++)
            if (records[i].buffer)
                SOUNDDEV_hwrelease(records[i].buffer);
    SNDHEAP_free(records);
    SNDHEAP_free(keys);
    records = nullptr;
    keys = nullptr;
    for (int i = 0; i < 2; i++) {
        SNDHEAP_free(scratchBlock[i]);
        scratchBlock[i] = nullptr;
        scratch[i] = nullptr;
    }
}

int SND_hwupload(const SndRegion *r, const uint8_t *image, const uint8_t *imageEnd)
{
    // Without the static tables, or for a region that is already keyed, there is nothing to do.
    // This test also keeps one start from taking two records.
    if (!records || r->channels != 1 || findKey(r->start))
        return 0;
    int cursor = 0, route;
    bool wanted = false;
    // Goes through the routes until one carries both the hardware and the static bit. A route of 0
    // ends the list.
    while (!wanted && (route = SND_nextroute(&cursor, r->route, 1)) != 0)
        wanted = (route & (SND_ROUTE_HARDWARE | SND_ROUTE_STATIC)) == (SND_ROUTE_HARDWARE | SND_ROUTE_STATIC);
    if (!wanted)
        return 0;
    if (!SND_codecdecodes(r->codec) || r->sampleCount <= 0)
        return SND_ERR_FAIL;
    int32_t from = 0, to = r->sampleCount;
    // The loop end is inclusive, hence the + 1. A loop from 100 to 299 uploads samples 100 up to
    // but not including 300, which is 200 samples. An end past the data is cut to the sample
    // count.
    if (r->loopEnd > 0) {
        from = r->loopStart < 0 ? 0 : r->loopStart;
        to = r->loopEnd + 1 < r->sampleCount ? r->loopEnd + 1 : r->sampleCount;
        if (from >= to)
            return SND_ERR_FAIL;
    }
    // A free record and a free key are both found before the device is asked for a buffer, so
    // running out of either leaves nothing to undo.
    int rec = -1;
    HwKey *key = nullptr;
    for (int i = 0; i < SND_HW_RECORDS && rec < 0; i++)
        if (!records[i].buffer)
            rec = i;
    for (int i = 0; i < SND_HW_KEYS && !key; i++)
        if (!keys[i].key)
            key = &keys[i];
    if (rec < 0 || !key)
        return SND_ERR_NOSLOT;
    int buffer = SOUNDDEV_hwcreate(r->rate, to - from, SOUNDDEV_HW_DEFER);
    if (buffer <= 0)
        return SND_ERR_FAIL;
    int samples = 0;
    int16_t *dst = SOUNDDEV_hwlock(buffer, &samples);
    // The locked size must match exactly, since decode writes by from and to and knows nothing of
    // the buffer's length.
    bool ok = dst && samples == to - from && decode(image + r->dataOffset[0], imageEnd, r->codec, r->sampleCount, from, to, dst);
    SOUNDDEV_hwunlock();
    if (!ok) {
        SOUNDDEV_hwrelease(buffer);
        return SND_ERR_FAIL;
    }
    // The record and key are filled in only after the decode has worked, so a failed upload leaves
    // both free for the next region.
    HwSample &h = records[rec];
    h.data = image + r->dataOffset[0];
    h.buffer = buffer;
    h.count = r->sampleCount;
    h.loopStart = r->loopStart;
    h.loopEnd = r->loopEnd;
    h.rate = r->rate;
    h.codec = r->codec;
    h.bits = 8;
    key->key = r->start;
    key->record = rec;
    return 1;
}

void SND_hwunload(const uint8_t *start)
{
    HwKey *key = findKey(start);
    if (!key)
        return;
    HwSample &h = records[key->record];
    if (h.buffer)
        SOUNDDEV_hwrelease(h.buffer);
    // Zeroing the record sets its buffer to 0, which is what marks it free for another upload.
    std::memset(&h, 0, sizeof h);
    key->key = nullptr;
    key->record = 0;
}

int SND_hwsamples()
{
    int n = 0;
    if (records)
        for (int i = 0; i < SND_HW_RECORDS; i++)
            n += records[i].buffer ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------
// Voice buffers and the streaming chain.

namespace {

// Gets from the head node back to the voice record it is embedded in by subtracting the member's
// offset. It is valid only for the head member of a SndHwVoice, never for a node from the heap.
SndHwVoice *voiceOfHead(SndNode *head)
{
    return reinterpret_cast<SndHwVoice *>(reinterpret_cast<char *>(head) - offsetof(SndHwVoice, head));
}

// The converter: the chain's floats as 16-bit samples (in dst's memory).
int convertNode(SndNode *n, int count, float *work, float *dst, int)
{
    // The local pcm array holds one step, so a larger request is cut down to it.
    if (count > SND_HW_STEP)
        count = SND_HW_STEP;
    int r = SND_pull(n->next, count, work, dst);
    if (r <= 0)
        return r;
    // The conversion goes through a separate array because dst holds the float input and then
    // receives the 16-bit output.
    int16_t pcm[SND_HW_STEP];
    SND_tosample16(pcm, dst, r > count ? count : r);
    std::memcpy(dst, pcm, sizeof(int16_t) * (size_t)(r > count ? count : r));
    return r;
}

// Writes count samples into the buffer's ring at the write position: the
// first valid ones from pcm, silence after them.
void writeRing(SndHwVoice &hw, const int16_t *pcm, int valid, int count)
{
    int samples = 0;
    int16_t *ring = SOUNDDEV_hwlock(hw.buffer, &samples);
    if (ring && samples > 0) {
        for (int i = 0; i < count; i++) {
            ring[hw.writePos] = i < valid ? pcm[i] : 0;
            // The position wraps at the length the device reports, so one write may run over the
            // end of the ring and go on at its start.
            hw.writePos = (hw.writePos + 1) % samples;
        }
    }
    SOUNDDEV_hwunlock();
    // Counted even when the lock failed. The loop in fill waits for this number to grow and would
    // otherwise not end.
    hw.written += count;
}

// The head: the chain's 16-bit samples into the buffer; a result below 2
// writes silence.
int headNode(SndNode *n, int count, float *work, float *dst, int)
{
    // The result goes back unchanged, so a negative one tells fill that the source has ended,
    // while the ring still receives the full count.
    int r = SND_pull(n->next, count, work, dst);
    writeRing(*voiceOfHead(n), reinterpret_cast<const int16_t *>(dst), r >= 2 ? r : 0, count);
    return r;
}

// Fills the ring up to a tenth of a second ahead of the cursor, in steps of
// at most 256 samples; a source that ends marks where its end has played out.
void fill(SndHwVoice &hw)
{
    while (hw.written - hw.played < SND_HW_LATENCY) {
        // The lead wanted is 2205 samples. From an empty start that takes eight steps of 256,
        // which make 2048, and a last one of 157.
        int n = (int)(SND_HW_LATENCY - (hw.written - hw.played));
        if (n > SND_HW_STEP)
            n = SND_HW_STEP;
        int64_t before = hw.written;
        // Once the end is marked the chain is no longer pulled, and only silence follows.
        if (hw.endAt >= 0) {
            writeRing(hw, nullptr, 0, n); // the end plays out
            continue;
        }
        int r = SND_pull(&hw.head, n, scratch[0], scratch[1]);
        // The end is counted from the start of the failed step. If 10000 samples were written
        // before it, the voice ends when 12205 have been played.
        if (r < 0)
            hw.endAt = before + SND_HW_LATENCY;
    }
}

void hwStop(SndOutChannel *o)
{
    SND_hwbufferclose(o);
    SND_hwchainfree(o);
    SND_freevoice(o->hw.slot);
}

int hwStart(SndOutChannel *o) { return SND_hwbufferstart(o); }

void hwRate(SndOutChannel *o, int ratio)
{
    if (!o->hw.buffer)
        return;
    // The factor is the data rate / 4096, so a ratio of 4096 plays at the data rate and 8192 at
    // twice that. The limits are compared before the conversion to int, so an extreme ratio cannot
    // overflow it.
    double f = (double)ratio * o->hw.factor;
    int hz = f < freqLo ? freqLo : f > freqHi ? freqHi : (int)f;
    SOUNDDEV_hwsetfrequency(o->hw.buffer, hz);
}

void hwVolume(SndOutChannel *o, int volume)
{
    // The volume is clamped to 0..127 before it is used as the table index.
    if (o->hw.buffer)
        SOUNDDEV_hwsetvolume(o->hw.buffer, SND_attenuation[volume < 0 ? 0 : volume > 127 ? 127 : volume]);
}

void hwSend(SndOutChannel *, int) {}

void hwPan(SndOutChannel *o, int azimuth, int)
{
    if (!o->hw.buffer)
        return;
    float v[3];
    // The elevation is fixed at 0, so the source stays level with the listener. Dividing by 65536
    // then gives a direction of about unit length: azimuth 16384 comes out close to (1, 0, 0).
    SND_anglevector(azimuth, 0, v);
    SOUNDDEV_hwsetposition(o->hw.buffer, v[0] / 65536.0f, v[1] / 65536.0f, v[2] / 65536.0f);
}

void hwStretch(SndOutChannel *o, int value)
{
    // The node exists only when the data had a usable stretch table, and without one the call
    // changes nothing.
    if (o->hw.stretch)
        SND_stretchset(o->hw.stretch, SND_stretchratio(value));
}

void hwHighpass(SndOutChannel *o, int cutoff)
{
    SND_chainhighpass(&o->hw.chain, &o->hw.highpass, cutoff, o->hw.dataRate, SND_HWORDER_HIGHPASS, 0);
}

void hwLowpass(SndOutChannel *o, int cutoff)
{
    // The coefficient is the cutoff as a fraction of half the data rate: 2205 Hz at 22050 gives
    // 0.2. A cutoff of 0 or less, or no data rate, gives 1.0, which removes the filter.
    float c = cutoff > 0 && o->hw.dataRate > 0 ? (float)cutoff / ((float)o->hw.dataRate / 2.0f) : 1.0f;
    SND_chainlowpass(&o->hw.chain, &o->hw.lowpass, c, SND_HWORDER_LOWPASS, 0);
}

// A buffer that is absent or that the device cannot query counts as not playing, so the voice is
// reported as finished.
bool bufferPlays(const SndOutChannel *o)
{
    SOUNDDEV_hwinfo info;
    return o->hw.buffer && SOUNDDEV_hwquery(o->hw.buffer, &info) == 0 && info.playing;
}

int hwStreamPosition(SndOutChannel *o)
{
    return o->hw.position && o->hw.source ? o->hw.position(o->hw.source) : 0;
}

// The cursor counts from the start of the uploaded buffer. For a looped sample that is the loop's
// first sample, not the region's.
int hwStaticPosition(SndOutChannel *o)
{
    SOUNDDEV_hwinfo info;
    return o->hw.buffer && SOUNDDEV_hwquery(o->hw.buffer, &info) == 0 ? info.cursor : 0;
}

int hwStatus(SndOutChannel *o) { return o->hw.finished || !bufferPlays(o) ? 0 : 1; }

int hwPoll(SndOutChannel *o) { return hwStatus(o) ? 0 : 1; }

// The null hooks are those that would need a node chain, which a static voice does not have. The
// addresses of these two tables also serve as the mark of a voice's kind in SND_hwrefill and
// SND_hwpoll.
const SndOutHooks staticHooks = {hwStop,  hwStart, hwRate,  nullptr, hwVolume,         hwSend,   hwPan,
                                 nullptr, nullptr, nullptr, hwStaticPosition, hwStatus, hwPoll};
const SndOutHooks streamingHooks = {hwStop,     hwStart,   hwRate,  hwStretch,        hwVolume, hwSend, hwPan,
                                    hwHighpass, hwLowpass, nullptr, hwStreamPosition, hwStatus, hwPoll};

} // namespace

int SND_hwbufferopen(SndOutChannel *o, const SndChannelSetup *setup)
{
    SndHwVoice &hw = o->hw;
    if (!rangeRead) {
        SOUNDDEV_hwrange(&freqLo, &freqHi);
        rangeRead = true;
    }
    hw.streaming = (o->route & SND_ROUTE_STREAMED) ? 1 : 0;
    // Uses the same loop end test as SND_hwupload. A looping static voice can therefore repeat its
    // whole buffer, since that buffer holds just the loop.
    hw.looping = setup->sampleCount > 0 && setup->loopEnd > 0;
    if (hw.streaming) {
        hw.buffer = SOUNDDEV_hwcreate(SND_HW_RATE, SND_HW_RING, 0);
    } else {
        HwKey *key = findKey(setup->key);
        // A region that was not uploaded has no key, and the -1 takes the same way out as a
        // refusal by the device.
        hw.buffer = key ? SOUNDDEV_hwduplicate(records[key->record].buffer) : -1;
    }
    if (hw.buffer <= 0) {
        // Failure is stored as 0 because the hooks and the close test the buffer for zero, not for
        // a negative handle.
        hw.buffer = 0;
        return 0;
    }
    if (SOUNDDEV_hw3d(hw.buffer) < 0) {
        SOUNDDEV_hwrelease(hw.buffer);
        hw.buffer = 0;
        return 0;
    }
    hw.dataRate = setup->dataRate;
    hw.factor = (float)setup->dataRate / 4096.0f;
    return 1;
}

int SND_hwbufferstart(SndOutChannel *o)
{
    SndHwVoice &hw = o->hw;
    if (!hw.buffer)
        return SND_ERR_FAIL;
    int flags;
    if (hw.streaming) {
        // The ring is filled before the buffer starts, so the cursor meets samples from the first
        // moment.
        if (scratch[0])
            fill(hw);
        // A streaming buffer loops whatever the sample does, because it is a ring that the refill
        // keeps writing ahead of the cursor.
        flags = SOUNDDEV_HW_LOOP;
    } else {
        flags = SOUNDDEV_HW_LOCATE | (hw.looping ? SOUNDDEV_HW_LOOP : 0);
    }
    if (SOUNDDEV_hwplay(hw.buffer, flags) < 0) {
        // A refused start gives up both the buffer and the chain, so the voice keeps no device
        // handle and no heap nodes.
        SOUNDDEV_hwrelease(hw.buffer);
        hw.buffer = 0;
        SND_hwchainfree(o);
        return SND_ERR_FAIL;
    }
    return 0;
}

void SND_hwbufferclose(SndOutChannel *o)
{
    if (!o->hw.buffer)
        return;
    SOUNDDEV_hwstop(o->hw.buffer);
    SOUNDDEV_hwrelease(o->hw.buffer);
    o->hw.buffer = 0;
}

int SND_hwchainopen(SndOutChannel *o, const SndChannelSetup *setup)
{
    // The head and the converter live in the voice record itself and take no heap. Data is pulled
    // from the head through each next node up to the source, so a lower order is nearer the
    // device.
    SndHwVoice &hw = o->hw;
    hw.chain = nullptr;
    std::memset(&hw.head, 0, sizeof hw.head);
    std::memset(&hw.converter, 0, sizeof hw.converter);
    hw.head.process = headNode;
    hw.head.order = SND_HWORDER_HEAD;
    hw.converter.process = convertNode;
    hw.converter.order = SND_HWORDER_CONVERTER;
    SND_chaininsert(&hw.chain, &hw.head);
    SND_chaininsert(&hw.chain, &hw.converter);
    SndSourceSetup s;
    std::memset(&s, 0, sizeof s);
    s.data = setup->data[0];
    s.dataEnd = setup->dataEnd;
    s.channels = 1;
    s.sampleCount = setup->sampleCount;
    s.loopStart = setup->loopStart;
    s.loopEnd = setup->loopEnd;
    s.codec = setup->codec;
    s.slot = hw.slot;
    s.feed = static_cast<const SndBlockFeed *>(setup->feed);
    SndNode *src = SND_makesource(&s, &hw.position);
    if (!src) {
        SND_hwchainfree(o);
        return 0;
    }
    // The order is set before the insertion, which is given only the chain and the node to place
    // it by.
    src->order = SND_HWORDER_SOURCE;
    hw.source = src;
    SND_chaininsert(&hw.chain, src);
    if (setup->codecTable[0] && setup->codecTableLength[0] >= 6) {
        SndNode *st = SND_makestretch(setup->codecTable[0], setup->codecTableLength[0]);
        // Time-stretch is optional: when the node cannot be made the voice still opens and plays
        // without it.
        if (st) {
            st->order = SND_HWORDER_STRETCH;
            if (setup->sampleCount == 0)
                SND_stretchstream(st, s.feed, 0, src);
            hw.stretch = st;
            SND_chaininsert(&hw.chain, st);
        }
    }
    // The counters have to be reset before the first fill, which works from written - played. An
    // endAt of -1 means the source is still running.
    hw.writePos = 0;
    hw.written = hw.played = 0;
    hw.lastCursor = 0;
    hw.endAt = -1;
    hw.finished = 0;
    return 1;
}

void SND_hwchainfree(SndOutChannel *o)
{
    SndHwVoice &hw = o->hw;
    SndNode *n = hw.chain;
    while (n) {
        // The next pointer is read before the node is freed, as the node's memory may not be used
        // after that.
        SndNode *next = n->next;
        // The head and converter are members of the voice record, not heap allocations, so they
        // are left out of the freeing.
        if (n != &hw.head && n != &hw.converter) {
            if (n->release)
                n->release(n);
            SNDHEAP_free(n);
        }
        n = next;
    }
    hw.chain = nullptr;
    // These point at nodes just freed. Clearing them makes the stretch and position hooks see that
    // nothing is there.
    hw.source = hw.stretch = hw.highpass = hw.lowpass = nullptr;
    hw.position = nullptr;
}

int SND_hwopen(SndOutChannel *o, int slot, const SndChannelSetup *setup)
{
    if (setup->channels != 1)
        return SND_ERR_ROUTE;
    // The slot is stored first because SND_hwchainopen copies it into the source's setup.
    o->hw.slot = slot;
    if (!SND_hwbufferopen(o, setup))
        return SND_ERR_FAIL;
    if (o->hw.streaming) {
        // The scratch is there only if SND_hwinit found an active streaming route. On failure the
        // buffer just opened is given back, and the hooks are set only once everything has worked.
        if (!scratch[0] || !SND_hwchainopen(o, setup)) {
            SND_hwbufferclose(o);
            return SND_ERR_NOSLOT;
        }
        o->hooks = &streamingHooks;
    } else {
        o->hooks = &staticHooks;
    }
    return 1;
}

void SND_hwrefill()
{
    if (!scratch[0] || !SND_lib.outputs)
        return;
    for (int slot = SND_options.softwareVoices; slot < SND_lib.voiceSlots; slot++) {
        const SndVoice &v = SND_lib.voices[slot];
        SndOutChannel *o = &SND_lib.outputs[slot];
        if (v.state == 0 || o->hooks != &streamingHooks || !o->hw.buffer)
            continue;
        SndHwVoice &hw = o->hw;
        SOUNDDEV_hwinfo info;
        if (SOUNDDEV_hwquery(hw.buffer, &info) < 0)
            continue;
        // The cursor moves round the ring, so a negative difference means it has wrapped: from
        // 16000 to 200 is -15800 + 16384 = 584 samples. This holds only while less than one full
        // turn passes between two calls.
        int advance = info.cursor - hw.lastCursor;
        if (advance < 0)
            advance += SND_HW_RING;
        hw.played += advance;
        hw.lastCursor = info.cursor;
        // A voice ends when its end mark has been played or when the device has stopped the buffer
        // by itself. The finished flag is set before the stop, so the status hook already answers
        // 0 during it.
        if ((hw.endAt >= 0 && hw.played >= hw.endAt) || !info.playing) {
            hw.finished = 1;
            SND_stopone(slot);
            continue;
        }
        if (hw.written < hw.played) {
            // The device overtook the writer: write on from its cursor.
            hw.written = hw.played;
            hw.writePos = info.cursor;
        }
        fill(hw);
    }
}

void SND_hwpoll()
{
    // The counter moves only while the outputs exist, and the voices are looked at on its
    // multiples of four.
    if (!SND_lib.outputs || ++pollCount % 4 != 0)
        return;
    for (int slot = SND_options.softwareVoices; slot < SND_lib.voiceSlots; slot++) {
        const SndVoice &v = SND_lib.voices[slot];
        SndOutChannel *o = &SND_lib.outputs[slot];
        // Only active voices without a master slot are stopped from here. Streaming voices are
        // passed over because SND_hwrefill ends them.
        if (v.state == 1 && v.masterSlot < 0 && o->hooks == &staticHooks && o->hooks->poll(o))
            SND_stopone(slot);
    }
}
