// The software mixer.
#include "sound/library/sndmix.h"

#include "pc/cpu.h"
#include "sound/library/sndfilter.h"
#include "sound/library/sndheap.h"
#include "sound/library/sndout.h"
#include "sound/library/sndsrc.h"
#include "sound/library/sndstretch.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

// Mixes the playing channels into 16-bit output, in blocks of up to 256 samples. Samples are
// pulled as floats through a channel's chain of nodes, scaled by its levels and added to one
// accumulator per output; SND_mix then runs the reverb and converts. The hooks turn a voice's
// controls into settings of its slots, and new levels are reached by a short ramp at the next
// pull. SND_mixinit must come first, as it allocates the channels and buffers and picks the inner
// routines; after that a voice is opened, started and stopped.
SndMixChannel *SND_mixchannels = nullptr;
int SND_mixchannelcount = 0;
SndMixerSetup SND_mixer;
SndMixRoutines SND_routines;

namespace {

enum { BLOCK = 256, WORKFLOATS = 8372 / 4 };

// Pulled samples arrive in work[0]; work[1] is the second buffer handed to SND_pull. Both point
// into workBlock, which holds the addresses to be freed.
float *work[2];
void *workBlock[2];
float *acc[4];
void *accBlock;
// Counted from the front of the accumulators. SND_mix uses it to keep the part of a fade that lies
// beyond a short block.
int accPending = 0;   // samples of a stop fade already in the accumulators
int16_t *staging = nullptr;
int quality = 25;
int routineChoice[4];

// 64-byte-aligned floats from the library heap.
float *alignedFloats(int count, void **block)
{
    *block = SNDHEAP_alloc(count * 4 + 64);
    if (!*block)
        return nullptr;
    // Rounds up to the next multiple of 64, for example 0x1010 to 0x1040; the 64 extra bytes
    // requested leave room for the shift. The heap must get back *block, not the aligned pointer.
    uintptr_t a = (reinterpret_cast<uintptr_t>(*block) + 63) & ~(uintptr_t)63;
    return reinterpret_cast<float *>(a);
}

// ---- routine members -------------------------------------------------

void addPlain(float *dst, const float *src, int n, float gain)
{
    int i = 0;
    // Takes the odd samples first so that the rest is a multiple of four: 10 samples are done as 2
    // and then 8.
    for (; i < (n & 3); i++)
        dst[i] += gain * src[i];
    for (; i < n; i += 4) {
        dst[i] += gain * src[i];
        dst[i + 1] += gain * src[i + 1];
        dst[i + 2] += gain * src[i + 2];
        dst[i + 3] += gain * src[i + 3];
    }
}

void addSse(float *dst, const float *src, int n, float gain)
{
    int i = 0;
    // The aligned loads and stores below fault on other addresses. The destination can be
    // unaligned when a ramp ended early and mixing goes on behind it, and then the plain loop does
    // it all.
    if (((reinterpret_cast<uintptr_t>(dst) | reinterpret_cast<uintptr_t>(src)) & 15) == 0) {
        __m128 g = _mm_set1_ps(gain);
        for (; i + 16 <= n; i += 16) {
            for (int k = 0; k < 16; k += 4) {
                __m128 s = _mm_load_ps(src + i + k);
                __m128 d = _mm_load_ps(dst + i + k);
                _mm_store_ps(dst + i + k, _mm_add_ps(d, _mm_mul_ps(g, s)));
            }
        }
    }
    for (; i < n; i++)
        dst[i] += gain * src[i];
}

void s16Plain(float *dst, const int16_t *src, int n)
{
    for (int i = 0; i < n; i++)
        dst[i] = (float)src[i];
}

// Decodes one block of 15 bytes, a header and 14 bytes of nibbles, into 28 samples. The last two
// outputs go back through x1p and x2p, so blocks must be decoded in order.
void adpcmPlain(float *dst, const uint8_t *block, float *x1p, float *x2p)
{
    int f = block[0] >> 4, s = block[0] & 15;
    // The header's high nibble can reach 15, but filters 0 to 3 are used; the others fall back to
    // 0.
    if (f > 3)
        f = 0;
    float c1 = SND_adpcmfilter[f][0], c2 = SND_adpcmfilter[f][1];
    float x1 = *x1p, x2 = *x2p;
    for (int i = 0; i < 28; i++) {
        // The high nibble of a byte comes first: sample 0 is the top half of block[1], sample 1
        // its low half.
        int nib = (block[1 + i / 2] >> ((i & 1) ? 0 : 4)) & 15;
        float x = c1 * x1 + c2 * x2 + SND_nibbletable[s][nib];
        dst[i] = x;
        x2 = x1;
        x1 = x;
    }
    *x1p = x1;
    *x2p = x2;
}

void adpcmSse(float *dst, const uint8_t *block, float *x1p, float *x2p)
{
    int f = block[0] >> 4, s = block[0] & 15;
    if (f > 3)
        f = 0;
    // The table values of the 28 nibbles first, four at a time, then the
    // prediction on single lanes.
    alignas(16) float delta[28];
    const float *row = SND_nibbletable[s];
    for (int i = 0; i < 28; i += 4) {
        const uint8_t *b = block + 1 + i / 2;
        _mm_store_ps(delta + i, _mm_setr_ps(row[b[0] >> 4], row[b[0] & 15], row[b[1] >> 4], row[b[1] & 15]));
    }
    __m128 c1 = _mm_set_ss(SND_adpcmfilter[f][0]), c2 = _mm_set_ss(SND_adpcmfilter[f][1]);
    __m128 x1 = _mm_set_ss(*x1p), x2 = _mm_set_ss(*x2p);
    // A sample depends on the two before it, so this part cannot run four at a time. The sums are
    // grouped as in adpcmPlain.
    for (int i = 0; i < 28; i++) {
        __m128 x = _mm_add_ss(_mm_add_ss(_mm_mul_ss(c1, x1), _mm_mul_ss(c2, x2)), _mm_load_ss(delta + i));
        _mm_store_ss(dst + i, x);
        x2 = x1;
        x1 = x;
    }
    *x1p = _mm_cvtss_f32(x1);
    *x2p = _mm_cvtss_f32(x2);
}

const float FRACTION = 1.0f / 65536.0f;

// The position is 16.16 fixed point: 0x18000 reads halfway between in[1] and in[2]. The input must
// hold one sample beyond the last whole position, and the returned position lets the caller go on
// from there.
uint32_t linearPlain(float *dst, const float *in, int count, uint32_t pos, uint32_t step)
{
    for (int k = 0; k < count; k++) {
        int i = (int)(pos >> 16);
        float f = (float)(pos & 0xFFFF) * FRACTION;
        float a = in[i], b = in[i + 1];
        dst[k] = a + (b - a) * f;
        pos += step;
    }
    return pos;
}

uint32_t linearSse(float *dst, const float *in, int count, uint32_t pos, uint32_t step)
{
    int k = 0;
    const __m128 frac = _mm_set1_ps(FRACTION);
    for (; k + 4 <= count; k += 4) {
        uint32_t p0 = pos, p1 = pos + step, p2 = pos + 2 * step, p3 = pos + 3 * step;
        __m128 a = _mm_setr_ps(in[p0 >> 16], in[p1 >> 16], in[p2 >> 16], in[p3 >> 16]);
        __m128 b = _mm_setr_ps(in[(p0 >> 16) + 1], in[(p1 >> 16) + 1], in[(p2 >> 16) + 1], in[(p3 >> 16) + 1]);
        __m128i fi = _mm_setr_epi32((int)(p0 & 0xFFFF), (int)(p1 & 0xFFFF), (int)(p2 & 0xFFFF), (int)(p3 & 0xFFFF));
        __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(fi), frac);
        _mm_storeu_ps(dst + k, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f)));
        pos += 4 * step;
    }
    // The plain version finishes the up to three samples left over, starting from the position
    // already advanced.
    return linearPlain(dst + k, in, count - k, pos, step);
}

// A cubic through a and b, shaped by the outer neighbours p and q: t = 0 gives a and t = 1 gives
// b, so successive segments join. The grouping of the terms is the same in cubicSse.
inline float cubicPoint(float p, float a, float b, float q, float t)
{
    float t2 = t * t;
    float t3 = t2 * t;
    float c1 = (0.5f * t) * (b - p);
    float c2 = t2 * ((p + 2.0f * b) - 0.5f * (q + 5.0f * a));
    float c3 = (0.5f * t3) * (((3.0f * (a - b)) - p) + q);
    return ((a + c1) + c2) + c3;
}

// Reads from in[i - 1] to in[i + 2], so the caller must provide one sample before the first
// position and two after the last.
uint32_t cubicPlain(float *dst, const float *in, int count, uint32_t pos, uint32_t step)
{
    for (int k = 0; k < count; k++) {
        int i = (int)(pos >> 16);
        float t = (float)(pos & 0xFFFF) * FRACTION;
        dst[k] = cubicPoint(in[i - 1], in[i], in[i + 1], in[i + 2], t);
        pos += step;
    }
    return pos;
}

uint32_t cubicSse(float *dst, const float *in, int count, uint32_t pos, uint32_t step)
{
    int k = 0;
    const __m128 frac = _mm_set1_ps(FRACTION), half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2.0f),
                 three = _mm_set1_ps(3.0f), five = _mm_set1_ps(5.0f);
    for (; k + 4 <= count; k += 4) {
        int i0 = (int)(pos >> 16), i1 = (int)((pos + step) >> 16), i2 = (int)((pos + 2 * step) >> 16),
            i3 = (int)((pos + 3 * step) >> 16);
        __m128 p = _mm_setr_ps(in[i0 - 1], in[i1 - 1], in[i2 - 1], in[i3 - 1]);
        __m128 a = _mm_setr_ps(in[i0], in[i1], in[i2], in[i3]);
        __m128 b = _mm_setr_ps(in[i0 + 1], in[i1 + 1], in[i2 + 1], in[i3 + 1]);
        __m128 q = _mm_setr_ps(in[i0 + 2], in[i1 + 2], in[i2 + 2], in[i3 + 2]);
        __m128i fi = _mm_setr_epi32((int)(pos & 0xFFFF), (int)((pos + step) & 0xFFFF),
                                    (int)((pos + 2 * step) & 0xFFFF), (int)((pos + 3 * step) & 0xFFFF));
        __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(fi), frac);
        __m128 t2 = _mm_mul_ps(t, t);
        __m128 t3 = _mm_mul_ps(t2, t);
        __m128 c1 = _mm_mul_ps(_mm_mul_ps(half, t), _mm_sub_ps(b, p));
        __m128 c2 = _mm_mul_ps(t2, _mm_sub_ps(_mm_add_ps(p, _mm_mul_ps(two, b)),
                                              _mm_mul_ps(half, _mm_add_ps(q, _mm_mul_ps(five, a)))));
        __m128 c3 = _mm_mul_ps(_mm_mul_ps(half, t3),
                               _mm_add_ps(_mm_sub_ps(_mm_mul_ps(three, _mm_sub_ps(a, b)), p), q));
        _mm_storeu_ps(dst + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(a, c1), c2), c3));
        pos += 4 * step;
    }
    return cubicPlain(dst + k, in, count - k, pos, step);
}

// ---- channels ----------------------------------------------------------

void releaseChain(SndMixChannel &c)
{
    SndNode *n = c.chain;
    while (n) {
        // Fetched before the node is freed.
        SndNode *next = n->next;
        if (n->release)
            n->release(n);
        SNDHEAP_free(n);
        n = next;
    }
    c.chain = nullptr;
    c.source = c.stretch = c.resampler = c.lowpass = c.highpass = nullptr;
    c.position = nullptr;
}

void recomputeSend(SndMixChannel &c)
{
    // The product needs 64 bits before the shift. Volume and send of 16384 give 8192, and the
    // factor 1.5 makes 12288.
    c.sendGain = (int32_t)(1.5 * (((int64_t)c.volume * c.send) >> 15));
}

void jumpLevels(SndMixChannel &c)
{
    for (int o = 0; o < 4; o++)
        c.levels[o] = c.targetLevels[o];
    c.volume = c.targetVolume;
    // Depends on the volume set just above, so it has to follow it.
    recomputeSend(c);
    c.rampPending = 0;
}

// Pulls up to 32 samples and mixes them at offset while the levels move to
// their targets. Returns the samples mixed, or the chain's result when it
// gave nothing (the levels then jump).
int ramp(SndMixChannel &c, int n, int offset)
{
    int m = n < 32 ? n : 32;
    int r = SND_pull(c.chain, m, work[1], work[0]);
    if (r <= 0) {
        jumpLevels(c);
        return r;
    }
    if (r > m)
        r = m;
    const float *src = work[0];
    for (int o = 0; o < SND_mixer.outChannels; o++) {
        int level = c.levels[o];
        // Integer division loses the remainder: from 0 to 1000 over 32 samples the step is 31 and
        // the ramp ends at 992. The jump afterwards lands on the exact target.
        int step = (c.targetLevels[o] - level) / r;
        float *dst = acc[o] + offset;
        for (int i = 0; i < r; i++) {
            level += step;
            dst[i] += src[i] * SND_levelgain(level);
        }
    }
    // Comes before the reverb send, so the send takes the new volume at once for the whole stretch
    // while the direct levels glide.
    jumpLevels(c);
    SND_reverbsend(src, r, c.sendGain, offset);
    return r;
}

void mixChannel(int slot, int n)
{
    SndMixChannel &c = SND_mixchannels[slot];
    int pos = 0;
    if (c.rampPending) {
        int r = ramp(c, n, 0);
        // A negative result means the chain has ended; zero merely means no samples now, and the
        // rest of the block is then tried below.
        if (r < 0) {
            SND_mixstopchannel(slot);
            // The callback runs after the chain has been released, so it finds the channel closed.
            if (SND_mixer.end)
                SND_mixer.end(slot);
            return;
        }
        pos = r;
    }
    if (pos >= n)
        return;
    int r = SND_pull(c.chain, n - pos, work[1], work[0]);
    if (r < 0) {
        SND_mixstopchannel(slot);
        if (SND_mixer.end)
            SND_mixer.end(slot);
        return;
    }
    if (r > n - pos)
        r = n - pos;
    // Silent outputs are skipped, but the samples were still pulled and go to the reverb below, so
    // the channel keeps its place.
    for (int o = 0; o < SND_mixer.outChannels && r > 0; o++)
        if (c.levels[o] != 0)
            SND_routines.add(acc[o] + pos, work[0], r, SND_levelgain(c.levels[o]));
    if (r > 0)
        SND_reverbsend(work[0], r, c.sendGain, pos);
}

// ---- the software route hooks -------------------------------------------

void hookStop(SndOutChannel *o)
{
    for (int i = 0; i < o->mix.channels; i++)
        SND_mixstopchannel(o->mix.slots[i]);
    // Comes last because the voice's slots must be stopped before it is given back; the first slot
    // stands for the voice.
    SND_freevoice(o->mix.slots[0]);
}

void hookRate(SndOutChannel *o, int ratio)
{
    // At equal data and output rates the factor is 16, so a ratio of 4096 gives 65536, which is
    // 1.0 in 16.16. The cap avoids converting a double too large for 32 bits, which is undefined.
    double step = (double)ratio * o->mix.rateFactor;
    uint32_t s = step >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)step;
    for (int i = 0; i < o->mix.channels; i++)
        SND_mixsetrate(o->mix.slots[i], s);
}

// Despite the name, the value goes to the time stretch of the voice's channels.
void hookFilter(SndOutChannel *o, int value)
{
    for (int i = 0; i < o->mix.channels; i++)
        SND_mixsetstretch(o->mix.slots[i], value);
}

void hookVolume(SndOutChannel *o, int volume)
{
    // Kept because hookPan needs it to rebuild the levels, just as this hook reuses the gains the
    // last pan left.
    o->mix.volume = volume;
    for (int i = 0; i < o->mix.channels; i++)
        SND_mixsetlevels(o->mix.slots[i], volume << 8, o->mix.gains[i]);
}

void hookSend(SndOutChannel *o, int level)
{
    for (int i = 0; i < o->mix.channels; i++) {
        SndMixChannel &c = SND_mixchannels[o->mix.slots[i]];
        // Takes effect at once; unlike volume and pan it does not wait for a ramp.
        c.send = level << 8;
        recomputeSend(c);
    }
}

void hookPan(SndOutChannel *o, int azimuth, int)
{
    int n = o->mix.channels;
    for (int i = 0; i < n; i++) {
        int a;
        // A mono voice follows the azimuth given. Voices with more channels ignore it and use
        // their fixed places plus an offset, which is dropped for stereo on two outputs.
        if (n == 1) {
            a = azimuth;
        } else {
            int offset = (n == 2 && SND_mixer.outChannels == 2) ? 0 : o->mix.azimuthOffset[i];
            a = SND_lib.channelAzimuth[n - 1][i] + offset;
        }
        SND_panlevels(a, o->mix.gains[i]);
        SND_mixsetlevels(o->mix.slots[i], o->mix.volume << 8, o->mix.gains[i]);
    }
}

// The back-end parameters: a high-pass cutoff in Hz (0 = none) and a
// low-pass cutoff in Hz (0 or less = none).
void hookHighpass(SndOutChannel *o, int cutoff)
{
    for (int i = 0; i < o->mix.channels; i++)
        SND_mixsethighpass(o->mix.slots[i], cutoff);
}

void hookLowpass(SndOutChannel *o, int cutoff)
{
    // The filter takes a fraction of half the output rate, with 1 for no filtering: at 44100 Hz a
    // cutoff of 11025 gives 0.5.
    float c = cutoff > 0 ? (float)cutoff / ((float)SND_mixer.rate / 2.0f) : 1.0f;
    for (int i = 0; i < o->mix.channels; i++)
        SND_mixsetlowpass(o->mix.slots[i], c);
}

// The first channel answers for the whole voice; without a position function or source the answer
// is 0.
int hookPosition(SndOutChannel *o)
{
    SndMixChannel &c = SND_mixchannels[o->mix.slots[0]];
    return c.position && c.source ? c.position(c.source) : 0;
}

int hookStart(SndOutChannel *o)
{
    SND_mixstart(o);
    return 0;
}

// Filled by position, so the order must follow the members of SndOutHooks.
const SndOutHooks softwareHooks = {hookStop, hookStart, hookRate, hookFilter, hookVolume, hookSend, hookPan,
                                   hookHighpass, hookLowpass, nullptr, hookPosition, nullptr, nullptr};

int openChannel(int slot, const SndChannelSetup *setup, int i)
{
    SndMixChannel &c = SND_mixchannels[slot];
    // A chain left from earlier use must be released before the memset, which would wipe the last
    // pointer to it.
    if (c.state != 0) {
        releaseChain(c);
        c.state = 0;
    }
    std::memset(&c, 0, sizeof c);
    SndSourceSetup s;
    std::memset(&s, 0, sizeof s);
    s.data = setup->data[i];
    s.dataEnd = setup->dataEnd;
    s.channel = i;
    s.channels = setup->channels;
    s.sampleCount = setup->sampleCount;
    s.loopStart = setup->loopStart;
    s.loopEnd = setup->loopEnd;
    s.codec = setup->codec;
    s.slot = slot;
    s.feed = static_cast<const SndBlockFeed *>(setup->feed);
    // May also store the position function that hookPosition calls later. On failure the channel
    // is left cleared, with state 0 and no chain.
    SndNode *src = SND_makesource(&s, &c.position);
    if (!src)
        return SND_ERR_NOSLOT;
    src->order = SND_ORDER_SOURCE;
    src->param = (int16_t)i;
    c.source = src;
    SND_insertnode(slot, src);
    // A channel whose data carries a time-stretch table; streamed data is
    // waited for in the stream player.
    if (setup->codecTable[i] && setup->codecTableLength[i] >= 6) {
        SndNode *st = SND_makestretch(setup->codecTable[i], setup->codecTableLength[i]);
        // A stretch node that cannot be made is not an error: the channel simply plays without
        // one.
        if (st) {
            st->param = (int16_t)i;
            if (setup->sampleCount == 0)
                SND_stretchstream(st, s.feed, i, src);
            c.stretch = st;
            SND_insertnode(slot, st);
        }
    }
    // Opened but not yet heard: SND_mix takes state 2 alone, which SND_mixstart sets.
    c.state = 1;
    return 1;
}

} // namespace

float SND_levelgain(int level)
{
    // Full level gives exactly 1: 32767 x 32769 is 2^30 - 1, which rounds to 2^30 as a float. The
    // product is formed in 64 bits because larger levels would overflow 32.
    return (float)((int64_t)level * 32769) * (1.0f / 1073741824.0f);
}

// Saturates before converting, as a sum of channels can exceed 16 bits. In the default rounding
// mode halves go to the even neighbour, so 2.5 becomes 2.
void SND_tosample16(int16_t *dst, const float *src, int n)
{
    for (int i = 0; i < n; i++) {
        float x = src[i];
        if (x <= -32768.0f)
            dst[i] = -32768;
        else if (x >= 32767.0f)
            dst[i] = 32767;
        else
            dst[i] = (int16_t)std::lrint(x);
    }
}

// The indices are those kept in routineChoice. Sets 0 and 2 hold the same functions, and s16Plain
// serves all three.
const SndMixRoutines SND_routinesets[3] = {
    {addPlain, s16Plain, adpcmPlain, linearPlain, cubicPlain},
    {addSse, s16Plain, adpcmSse, linearSse, cubicSse},
    {addPlain, s16Plain, adpcmPlain, linearPlain, cubicPlain},
};

// The result is a sum of flags: 1 is always present, 2 stands for SSE and 4 for the extended
// feature bit tested last. Without CPUID it is 1.
int SND_probecpu()
{
    if (!CPU_hascpuid())
        return 1;
    uint32_t r[4];
    CPU_cpuid(0, r);
    if (r[0] == 0)
        return 1;
    int cls = 1;
    CPU_cpuid(1, r);
    if (r[2] & (1u << 25)) // edx (stored third)
        cls += 2;
    CPU_cpuid(0x80000000u, r);
    // The extended leaf may be asked for only if the processor reports it.
    if (r[0] >= 0x80000001u) {
        CPU_cpuid(0x80000001u, r);
        if (r[2] & (1u << 31))
            cls += 4;
    }
    return cls;
}

void SND_selectmixroutines(int cls)
{
    bool sse = cls & 2, third = cls & 4;
    // Where both flags are set the third set wins for adding and decoding, but SSE wins for the
    // interpolators: class 7 gives 2, 2, 2, 1 and class 3 gives 1, 0, 1, 1.
    routineChoice[0] = third ? 2 : sse ? 1 : 0;
    routineChoice[1] = third ? 2 : 0;
    routineChoice[2] = third ? 2 : sse ? 1 : 0;
    routineChoice[3] = sse ? 1 : third ? 2 : 0;
    SND_routines.add = SND_routinesets[routineChoice[0]].add;
    SND_routines.s16tofloat = SND_routinesets[routineChoice[1]].s16tofloat;
    SND_routines.adpcm = SND_routinesets[routineChoice[2]].adpcm;
    SND_routines.linear = SND_routinesets[routineChoice[3]].linear;
    SND_routines.cubic = SND_routinesets[routineChoice[3]].cubic;
}

void SND_routinechoice(int out[4])
{
    for (int i = 0; i < 4; i++)
        out[i] = routineChoice[i];
}

int SND_mixinit(const SndMixerSetup *setup)
{
    SND_mixer = *setup;
    work[0] = alignedFloats(WORKFLOATS, &workBlock[0]);
    work[1] = alignedFloats(WORKFLOATS, &workBlock[1]);
    float *a = alignedFloats(BLOCK * 4, &accBlock);
    SND_mixchannels = static_cast<SndMixChannel *>(SNDHEAP_alloc((int)sizeof(SndMixChannel) * setup->channels));
    // Room for 2 x 256 samples of 16 bits, one block for each of the two interleaved outputs.
    staging = setup->interleaved ? static_cast<int16_t *>(SNDHEAP_alloc(1024)) : nullptr;
    if (!work[0] || !work[1] || !a || (setup->channels && !SND_mixchannels) || (setup->interleaved && !staging)) {
        SND_mixfree();
        return SND_ERR_NOSLOT;
    }
    // Set after the check above because SND_mixfree walks this many channels, and on the failure
    // path their memory has not been cleared yet.
    SND_mixchannelcount = setup->channels;
    std::memset(SND_mixchannels, 0, sizeof(SndMixChannel) * setup->channels);
    // A share is 256 floats or 1024 bytes, so all four keep the 64-byte alignment of the first.
    for (int o = 0; o < 4; o++)
        acc[o] = a + BLOCK * o;
    std::memset(a, 0, BLOCK * 4 * sizeof(float));
    accPending = 0;
    SND_sourceinit();
    SND_selectmixroutines(SND_options.cpuRoutines ? SND_probecpu() : 1);
    SND_setquality(SND_options.quality);
    SND_effecthook = SND_applyeffect;
    return 0;
}

void SND_mixfree()
{
    SND_reverbfree();
    SND_effecthook = nullptr;
    if (SND_mixchannels) {
        // The chains hang off the channel array, so they must go before the array is freed.
        for (int s = 0; s < SND_mixchannelcount; s++)
            releaseChain(SND_mixchannels[s]);
    }
    SNDHEAP_free(staging);
    SNDHEAP_free(SND_mixchannels);
    SNDHEAP_free(workBlock[0]);
    SNDHEAP_free(workBlock[1]);
    SNDHEAP_free(accBlock);
    staging = nullptr;
    SND_mixchannels = nullptr;
    SND_mixchannelcount = 0;
    workBlock[0] = workBlock[1] = accBlock = nullptr;
    work[0] = work[1] = nullptr;
}

int SND_mixopen(SndOutChannel *out, int slot, const SndChannelSetup *setup)
{
    const SndVoice &v = SND_lib.voices[slot];
    SndMixVoice &m = out->mix;
    m.channels = setup->channels;
    m.volume = 0;
    m.rateFactor = 16.0f * (float)setup->dataRate / (float)SND_mixer.rate;
    // Checks all slots before opening any, so a bad route returns with no channel touched.
    for (int i = 0; i < setup->channels; i++) {
        m.slots[i] = v.channelSlots[i];
        m.azimuthOffset[i] = setup->azimuthOffset[i];
        if (m.slots[i] < 0 || m.slots[i] >= SND_mixchannelcount)
            return SND_ERR_ROUTE;
    }
    for (int i = 0; i < setup->channels; i++) {
        int r = openChannel(m.slots[i], setup, i);
        if (r < 0) {
            // Undoes the channels opened so far and the one that failed, so a voice opens
            // completely or not at all.
            for (int k = 0; k <= i; k++) {
                releaseChain(SND_mixchannels[m.slots[k]]);
                SND_mixchannels[m.slots[k]].state = 0;
            }
            return r;
        }
    }
    out->hooks = &softwareHooks;
    return 1;
}

void SND_mixstart(SndOutChannel *out)
{
    for (int i = 0; i < out->mix.channels; i++) {
        SndMixChannel &c = SND_mixchannels[out->mix.slots[i]];
        if (c.state == 0)
            continue;
        // Starts right at the levels set since opening, without a fade from zero.
        jumpLevels(c);
        c.state = 2;
    }
}

void SND_mixsetlevels(int slot, int volume, const int16_t gains[4])
{
    if (slot < 0 || slot >= SND_mixchannelcount)
        return;
    SndMixChannel &c = SND_mixchannels[slot];
    c.targetVolume = volume;
    // Gains are fractions of 32768: volume 32512 with gain 16384 gives level 16256. The current
    // levels stay as they are until the next ramp.
    for (int o = 0; o < SND_mixer.outChannels; o++)
        c.targetLevels[o] = (int32_t)(((int64_t)volume * gains[o]) >> 15);
    c.rampPending = 1;
}

void SND_mixstopchannel(int slot)
{
    if (slot < 0 || slot >= SND_mixchannelcount)
        return;
    SndMixChannel &c = SND_mixchannels[slot];
    if (c.state == 0)
        return;
    // A playing channel is faded to zero over up to 32 samples, mixed at once into the front of
    // the accumulators, because its chain is freed right after. A channel not yet started has
    // nothing to fade.
    if (c.state == 2) {
        for (int o = 0; o < 4; o++)
            c.targetLevels[o] = 0;
        c.targetVolume = 0;
        int r = ramp(c, 32, 0);
        // Several channels may stop between two mixes; their fades overlap, so the longest one
        // counts.
        if (r > accPending)
            accPending = r;
    }
    releaseChain(c);
    c.state = 0;
    c.rampPending = 0;
}

void SND_mix(int16_t *out[4], int count)
{
    int16_t *ptr[4];
    for (int o = 0; o < SND_mixer.outChannels; o++)
        ptr[o] = out[o];
    while (count > 0) {
        int n = count < BLOCK ? count : BLOCK;
        for (int s = 0; s < SND_mixchannelcount; s++)
            if (SND_mixchannels[s].state == 2)
                mixChannel(s, n);
        // Runs after the channels have made their sends for this block and before conversion, so
        // its output is part of the samples.
        SND_reverbprocess(acc, n);
        if (SND_mixer.interleaved) {
            SND_tosample16(staging, acc[0], n);
            SND_tosample16(staging + BLOCK, acc[1], n);
            int16_t *d = ptr[0];
            for (int i = 0; i < n; i++) {
                // The second accumulator goes to the even positions and the first to the odd ones;
                // interleaved output uses out[0] alone.
                d[2 * i] = staging[BLOCK + i];
                d[2 * i + 1] = staging[i];
            }
            ptr[0] += 2 * n;
        } else {
            for (int o = 0; o < SND_mixer.outChannels; o++) {
                SND_tosample16(ptr[o], acc[o], n);
                ptr[o] += n;
            }
        }
        // A stop fade may reach past this block: its tail moves to the front.
        for (int o = 0; o < SND_mixer.outChannels; o++) {
            // With a fade of 32 and a block of 20, the last 12 samples move to the front and the
            // other 244 are cleared. Clearing is needed because the channels add to what is there.
            if (accPending > n) {
                std::memmove(acc[o], acc[o] + n, (size_t)(accPending - n) * sizeof(float));
                std::memset(acc[o] + (accPending - n), 0, (size_t)(BLOCK - (accPending - n)) * sizeof(float));
            } else {
                std::memset(acc[o], 0, BLOCK * sizeof(float));
            }
        }
        accPending = accPending > n ? accPending - n : 0;
        count -= n;
    }
}

void SND_setquality(int value) { quality = value; }

int SND_mixquality() { return quality; }

void SND_chaininsert(SndNode **chain, SndNode *node)
{
    // Walking the address of the link makes the head no special case. A new node goes in front of
    // those with the same order.
    SndNode **p = chain;
    while (*p && (*p)->order < node->order)
        p = &(*p)->next;
    node->next = *p;
    *p = node;
}

// Unlinks without freeing, so the caller still owns the node; a node not in the chain is ignored.
void SND_chainremove(SndNode **chain, SndNode *node)
{
    for (SndNode **p = chain; *p; p = &(*p)->next) {
        if (*p == node) {
            *p = node->next;
            node->next = nullptr;
            return;
        }
    }
}

void SND_insertnode(int slot, SndNode *node) { SND_chaininsert(&SND_mixchannels[slot].chain, node); }

// The slot is not checked here, and the channel's own pointers to the node, such as stretch or
// lowpass, are left for the caller to clear.
void SND_removenode(int slot, SndNode *node) { SND_chainremove(&SND_mixchannels[slot].chain, node); }
