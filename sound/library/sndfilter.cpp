// The resampler and the hooks of the later processing stages.
#include "sound/library/sndfilter.h"

#include "sound/library/sndheap.h"
#include "sound/library/sndstretch.h"

#include <cstring>

namespace {

// Builds the processing nodes a mixer channel can carry, and one reverb that all channels share.
// Sound is pulled: a node's process function asks SND_pull for input from the next node, works on
// it and hands it up, keeping in its own struct what the next block needs. Each such struct begins
// with its SndNode, because the code casts between the two. The SND_mix functions check the slot,
// then create, retune or drop a node, keeping the channel's pointer in step with the chain. The
// reverb stands outside the chains: SND_reverbsend adds to its input block and SND_reverbprocess
// turns that into output.
struct Resampler {
    SndNode node;
    int cubic;
    // Stays below 65536 between calls, since the whole part of the position is consumed as input
    // samples.
    uint32_t pos;     // fraction of the next output's position
    uint32_t step;
    int lead, history;
    // The newest inputs of the previous block (four for cubic, two for linear), so that
    // interpolation can reach across the block boundary.
    float held[4];
};

int resample(SndNode *n, int count, float *work, float *dst, int)
{
    Resampler *r = reinterpret_cast<Resampler *>(n);
    // Positions are 16.16 fixed point, summed in 64 bits so that count x step cannot wrap. With
    // pos 0x8000, step 0x18000 and count 4, end is 0x68000: six new inputs are needed and a
    // fraction of 0x8000 carries over.
    uint64_t end = (uint64_t)r->pos + (uint64_t)count * r->step;
    int m = (int)(end >> 16);
    std::memcpy(work, r->held, sizeof(float) * (size_t)r->history);
    // At a small step m can be 0; no input is pulled then and the outputs come from the held
    // samples alone.
    if (m > 0) {
        // Input after the history; the destination is scratch until then.
        int got = SND_pull(n->next, m, dst, work + r->history);
        if (got <= 0)
            return got;
    }
    // Cubic starts one sample in, which leaves an older neighbour before the first position.
    const float *in = work + r->lead;
    if (r->cubic)
        SND_routines.cubic(dst, in, count, r->pos, r->step);
    else
        SND_routines.linear(dst, in, count, r->pos, r->step);
    // work holds history + m samples, so the newest ones start at m. With m at 0 this stores the
    // same values again.
    std::memcpy(r->held, work + m, sizeof(float) * (size_t)r->history);
    r->pos = (uint32_t)(end & 0xFFFF);
    return count;
}

} // namespace

SndNode *SND_makeresampler(int cubic)
{
    Resampler *r = static_cast<Resampler *>(SNDHEAP_alloc((int)sizeof(Resampler)));
    if (!r)
        return nullptr;
    std::memset(r, 0, sizeof *r);
    r->node.process = resample;
    r->node.order = SND_ORDER_RESAMPLER;
    r->cubic = cubic;
    r->lead = cubic ? 1 : 0;
    r->history = cubic ? 4 : 2;
    r->step = 1 << 16;
    return &r->node;
}

// Steps above SND_MAXSTEP are clamped. The fraction and the held samples stay as they are, so the
// rate can change while the channel plays.
void SND_resamplerstep(SndNode *node, uint32_t step)
{
    reinterpret_cast<Resampler *>(node)->step = step < (uint32_t)SND_MAXSTEP ? step : (uint32_t)SND_MAXSTEP;
}

void SND_mixsetrate(int slot, uint32_t step)
{
    if (slot < 0 || slot >= SND_mixchannelcount)
        return;
    SndMixChannel &c = SND_mixchannels[slot];
    if (c.state == 0)
        return;
    // The node is made at the first rate change and kept from then on. Quality is read only here,
    // so a later change of quality does not alter an existing resampler.
    if (!c.resampler) {
        SndNode *n = SND_makeresampler(SND_mixquality() >= 50);
        if (!n)
            return;
        n->param = c.source ? c.source->param : 0;
        c.resampler = n;
        SND_insertnode(slot, n);
    }
    SND_resamplerstep(c.resampler, step);
}

// Returns 1 for cubic, 0 for linear and -1 when the slot is out of range or has no resampler;
// *step is left alone in the last case.
int SND_mixresampler(int slot, uint32_t *step)
{
    if (slot < 0 || slot >= SND_mixchannelcount || !SND_mixchannels[slot].resampler)
        return -1;
    Resampler *r = reinterpret_cast<Resampler *>(SND_mixchannels[slot].resampler);
    if (step)
        *step = r->step;
    return r->cubic;
}

void SND_mixsetstretch(int slot, int value)
{
    // Only a channel whose data carries a time-stretch table has a
    // time-stretch node; none is made here.
    if (slot >= 0 && slot < SND_mixchannelcount && SND_mixchannels[slot].state != 0 && SND_mixchannels[slot].stretch)
        SND_stretchset(SND_mixchannels[slot].stretch, SND_stretchratio(value));
}

// ---- low-pass ----------------------------------------------------------------

namespace {

struct LowPass {
    SndNode node;
    float y, oneMinusC, c;
};

// One-pole filter: each output moves from the previous output towards the input by the share c.
// With c at 0.25, a steady input of 1 after silence gives 0.25, then 0.4375. The last output is
// kept in y, so blocks join without a jump.
int lowpass(SndNode *n, int count, float *work, float *dst, int)
{
    LowPass *f = reinterpret_cast<LowPass *>(n);
    int got = SND_pull(n->next, count, work, dst);
    if (got <= 0)
        return got;
    float y = f->y;
    for (int i = 0; i < got; i++) {
        y = f->oneMinusC * y + f->c * dst[i];
        dst[i] = y;
    }
    f->y = y;
    return got;
}

// Unlinks and frees a chain's node.
void dropNode(SndNode **chain, SndNode *&node)
{
    if (!node)
        return;
    // The node leaves the chain before its release hook runs and its memory goes, so the chain
    // never points at freed memory. Clearing the caller's pointer afterwards lets a later call
    // create the node afresh.
    SND_chainremove(chain, node);
    if (node->release)
        node->release(node);
    SNDHEAP_free(node);
    node = nullptr;
}

bool channelLive(int slot) { return slot >= 0 && slot < SND_mixchannelcount && SND_mixchannels[slot].state != 0; }

int sourceParam(const SndMixChannel &ch) { return ch.source ? ch.source->param : 0; }

} // namespace

void SND_chainlowpass(SndNode **chain, SndNode **node, float c, int order, int param)
{
    // At c = 1 the filter would pass its input unchanged, so the node is removed instead. The
    // negated test also sends a NaN this way.
    if (!(c < 1.0f)) {
        dropNode(chain, *node);
        return;
    }
    if (c < 0.0f)
        c = 0.0f;
    if (!*node) {
        LowPass *f = static_cast<LowPass *>(SNDHEAP_alloc((int)sizeof(LowPass)));
        // If memory runs out the chain is left as it was, and *node stays null, so the next call
        // tries again.
        if (!f)
            return;
        std::memset(f, 0, sizeof *f);
        f->node.process = lowpass;
        f->node.order = (int16_t)order;
        f->node.param = (int16_t)param;
        *node = &f->node;
        SND_chaininsert(chain, &f->node);
    }
    // Only the coefficients change on an existing node; y is kept, which avoids a jump in the
    // sound. The two must add up to 1 to keep a constant signal at its level.
    LowPass *f = reinterpret_cast<LowPass *>(*node);
    f->c = c;
    f->oneMinusC = 1.0f - c;
}

void SND_mixsetlowpass(int slot, float c)
{
    if (!channelLive(slot))
        return;
    SndMixChannel &ch = SND_mixchannels[slot];
    SND_chainlowpass(&ch.chain, &ch.lowpass, c, SND_ORDER_LOWPASS, sourceParam(ch));
}

SndNode *SND_mixlowpass(int slot) { return channelLive(slot) ? SND_mixchannels[slot].lowpass : nullptr; }

// ---- FIR high-pass -------------------------------------------------------------

namespace {

const double PI = 3.14159265358979323846;

struct HighPass {
    SndNode node;
    double gain;
    int rate;
    double k;
    double taps[5];
    int half;
    float held[8]; // the last eight inputs, oldest first
};

// Nine-tap symmetric filter: samples at equal distance from the centre p[-4] share a tap, so five
// taps are enough and the output lags by four samples. work needs room for count + 8 samples.
int highpass(SndNode *n, int count, float *work, float *dst, int)
{
    HighPass *f = reinterpret_cast<HighPass *>(n);
    // Input after the eight carried samples.
    int got = SND_pull(n->next, count, dst, work + 8);
    if (got <= 0)
        return got;
    std::memcpy(work, f->held, sizeof f->held);
    const double *t = f->taps;
    const float *x = work + 8; // x[i - m] for m up to 8
    int i = 0;
    // Whole groups of nine outputs are done here and the remainder below, with the same formula;
    // 20 samples make two groups and two single steps.
    for (; i + 9 <= got; i += 9) {
        for (int k = 0; k < 9; k++) {
            const float *p = x + i + k;
            dst[i + k] = (float)(f->gain * (t[0] * (p[0] + p[-8]) + t[1] * (p[-1] + p[-7]) + t[2] * (p[-2] + p[-6]) +
                                            t[3] * (p[-3] + p[-5]) + t[4] * p[-4]));
        }
    }
    for (; i < got; i++) {
        const float *p = x + i;
        dst[i] = (float)(f->gain * (t[0] * (p[0] + p[-8]) + t[1] * (p[-1] + p[-7]) + t[2] * (p[-2] + p[-6]) +
                                    t[3] * (p[-3] + p[-5]) + t[4] * p[-4]));
    }
    // Counted from work this is position got, so it also works for short blocks: with got at 3 it
    // keeps five of the old carried samples and the three new ones.
    std::memcpy(f->held, x + got - 8, sizeof f->held);
    return got;
}

} // namespace

double SND_sine(double x)
{
    double twoPi = 2 * PI;
    while (x >= twoPi)
        x -= twoPi;
    while (x < 0)
        x += twoPi;
    // x - x^3/3! + ... seven terms
    double term = x, sum = x;
    // Each term comes from the one before, so no factorials are computed: the divisors are 6, 20,
    // 42 and so on. x was first brought into 0 to 2 pi because so short a series fails for large
    // values.
    for (int k = 1; k < 7; k++) {
        term *= -x * x / (double)((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

double SND_cosine(double x)
{
    double twoPi = 2 * PI;
    while (x >= twoPi)
        x -= twoPi;
    while (x < 0)
        x += twoPi;
    double term = 1, sum = 1;
    for (int k = 1; k < 7; k++) {
        term *= -x * x / (double)((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}

// Makes half of a symmetric high-pass from cutoff a and sample rate r: taps[4] is the centre and
// taps[0] the outermost. k is the cutoff as a share of half the rate, so 1000 at 8000 gives k =
// 0.25 and a centre of 0.75 before scaling.
void SND_firdesign(double taps[5], double a, double r)
{
    double k = 2 * a / r;
    for (int m = 1; m <= 4; m++) {
        double t = SND_sine(PI * m * k) / (PI * m);
        // Hamming window, which tapers the cut-off sine series; it falls to 0.08 at the outermost
        // tap (m = 4).
        double w = 0.54 - 0.46 * SND_cosine(PI * (4 - m) / 4);
        taps[4 - m] = -(t * w);
    }
    taps[4] = 1 - k;
    // The response at Nyquist: the alternating sum of all nine taps.
    double h = taps[4];
    for (int j = 0; j < 4; j++)
        h += 2 * taps[j] * ((j & 1) ? -1 : 1);
    // Dividing by this magnitude gives the highest frequency a gain of 1, whatever the cutoff. A
    // zero response is left unscaled to avoid dividing by 0.
    double mag = h < 0 ? -h : h;
    if (mag > 0)
        for (int j = 0; j < 5; j++)
            taps[j] /= mag;
}

SndNode *SND_makehighpass(int cutoff, int rate)
{
    HighPass *f = static_cast<HighPass *>(SNDHEAP_alloc((int)sizeof(HighPass)));
    if (!f)
        return nullptr;
    std::memset(f, 0, sizeof *f);
    f->node.process = highpass;
    f->node.order = SND_ORDER_HIGHPASS;
    f->gain = 1.0;
    f->rate = rate;
    f->half = 4;
    f->k = 2.0 * cutoff / rate;
    SND_firdesign(f->taps, cutoff, rate);
    return &f->node;
}

void SND_chainhighpass(SndNode **chain, SndNode **node, int cutoff, int rate, int order, int param)
{
    if (cutoff <= 0) {
        dropNode(chain, *node);
        return;
    }
    if (!*node) {
        SndNode *n = SND_makehighpass(cutoff, rate);
        if (!n)
            return;
        n->order = (int16_t)order;
        n->param = (int16_t)param;
        *node = n;
        SND_chaininsert(chain, n);
        return;
    }
    // The existing node is retuned with the rate it was made for; the rate, order and param
    // arguments matter only on creation. The carried samples stay, so the sound runs on.
    HighPass *f = reinterpret_cast<HighPass *>(*node);
    f->k = 2.0 * cutoff / f->rate;
    SND_firdesign(f->taps, cutoff, f->rate);
}

void SND_mixsethighpass(int slot, int cutoff)
{
    if (!channelLive(slot))
        return;
    SndMixChannel &ch = SND_mixchannels[slot];
    SND_chainhighpass(&ch.chain, &ch.highpass, cutoff, SND_mixer.rate, SND_ORDER_HIGHPASS, sourceParam(ch));
}

SndNode *SND_mixhighpass(int slot) { return channelLive(slot) ? SND_mixchannels[slot].highpass : nullptr; }

// ---- effect nodes ---------------------------------------------------------------

int SND_addeffect(int slot, int value, const SndEffect *e)
{
    // The size must cover at least an SndNode, since the effect's own data follows that header in
    // the same allocation.
    if (!channelLive(slot) || !e || !e->process || e->size < (int)sizeof(SndNode))
        return SND_ERR_BAD;
    SndNode *n = static_cast<SndNode *>(SNDHEAP_alloc(e->size));
    if (!n)
        return SND_ERR_NOSLOT;
    std::memset(n, 0, (size_t)e->size);
    n->process = e->process;
    n->release = e->release;
    n->order = (int16_t)e->order;
    n->param = SND_mixchannels[slot].source ? SND_mixchannels[slot].source->param : 0;
    // Setup runs on a zeroed node after the common fields are filled, so it may change them, and
    // before the node joins the chain.
    if (e->setup)
        e->setup(n, e->user, value);
    SND_insertnode(slot, n);
    return 0;
}

int SND_removeeffect(int slot, int order)
{
    if (!channelLive(slot))
        return SND_ERR_BAD;
    SndMixChannel &ch = SND_mixchannels[slot];
    for (SndNode *n = ch.chain; n; n = n->next) {
        // The channel holds its own pointers to these five nodes, and removing one here would
        // leave such a pointer dangling. Among the others, the first with a matching order goes.
        if (n->order == order && n != ch.source && n != ch.resampler && n != ch.lowpass && n != ch.highpass &&
            n != ch.stretch) {
            // dropNode sets n to null through its reference, so the loop must not go on to
            // n->next; the return ensures that.
            dropNode(&ch.chain, n);
            return 0;
        }
    }
    return SND_ERR_BAD;
}

// ---- reverb ---------------------------------------------------------------------

const uint8_t SND_reverbpreset[24] = {0, 0, 0, 0, 4, 0, 0, 250, 0, 100, 64, 0, 0, 70, 64, 95, 0, 49, 76, 0, 0, 34, 76, 95};

namespace {

// An all-pass delay line with damping in its feedback path. read and write hold the same value,
// from length down to 1, and the buffer position is length - read.
struct Line {
    int length;
    int read, write;  // countdowns to the end of the buffer
    float *buffer;
    float g, minusG;
    float s;          // damping state
    float p, q;
};

enum { MAXLINES = 12, BLOCK = 256 };

struct Reverb {
    int lines[3];     // input stage, first branch, second branch
    Line line[MAXLINES];
    float *input, *branch[2];
    int idle;
} reverb;

bool reverbOn = false;

bool isPrime(int n)
{
    if (n < 2)
        return false;
    for (int d = 2; d * d <= n; d++)
        if (n % d == 0)
            return false;
    return true;
}

// Runs a line over n samples from src into dst (may be the same).
void runLine(Line &l, const float *src, float *dst, int n)
{
    float *buf = l.buffer;
    // The oldest sample sits at pos: it is read for the output and then overwritten with the new
    // one, giving a delay of exactly length samples. Each input is copied before its output is
    // stored, which is why src and dst may be the same.
    int pos = l.length - l.read;
    for (int i = 0; i < n; i++) {
        float x = src[i];
        float y = l.minusG * x + buf[pos];
        float w = x + l.g * y;
        l.s = l.p * l.s + l.q * w;
        buf[pos] = l.s;
        dst[i] = y;
        if (++pos == l.length)
            pos = 0;
    }
    l.read = l.write = l.length - pos;
}

} // namespace

int SND_reverbinit(int rate, const uint8_t *preset)
{
    // A running reverb is torn down first, so calling this again restarts it with silent lines.
    SND_reverbfree();
    if (!preset)
        preset = SND_reverbpreset;
    std::memset(&reverb, 0, sizeof reverb);
    int total = 0;
    for (int i = 0; i < 3; i++) {
        reverb.lines[i] = preset[4 + i];
        total += preset[4 + i];
    }
    // The check comes before any allocation, because total bounds the loop that fills reverb.line.
    if (total > MAXLINES)
        return SND_ERR_BAD;
    double decay = preset[7];
    reverb.input = static_cast<float *>(SNDHEAP_alloc(BLOCK * 3 * (int)sizeof(float)));
    if (!reverb.input)
        return SND_ERR_NOSLOT;
    // Both branches are slices of the one input allocation, so only input is ever freed.
    reverb.branch[0] = reverb.input + BLOCK;
    reverb.branch[1] = reverb.input + 2 * BLOCK;
    std::memset(reverb.input, 0, BLOCK * 3 * sizeof(float));
    for (int i = 0; i < total; i++) {
        const uint8_t *d = preset + 8 + 4 * i;
        int ms = (int16_t)((d[0] << 8) | d[1]);
        int8_t g = (int8_t)d[2], x = (int8_t)d[3];
        int len = rate * ms / 1000;
        if (len < 3)
            len = 3;
        // Prime lengths share no common factor, so the echoes of different lines seldom coincide.
        // At 22050 Hz, 20 ms gives 441 samples, which is raised to 443.
        while (!isPrime(len))
            len++;
        Line &l = reverb.line[i];
        l.length = len;
        l.read = l.write = len;
        l.buffer = static_cast<float *>(SNDHEAP_alloc(len * (int)sizeof(float)));
        if (!l.buffer) {
            SND_reverbfree();
            return SND_ERR_NOSLOT;
        }
        std::memset(l.buffer, 0, sizeof(float) * (size_t)len);
        l.g = (float)(g / 127.0);
        l.minusG = -l.g;
        // p and q split the feedback between the old damping state and the new sample. Their sum
        // is (decay + 100) / 350, so a decay of 250 gives 1 and a decay of 75 gives 0.5.
        l.p = (float)(x / 127.0 * (decay + 100) / 350);
        l.q = (float)((1 - x / 127.0) * (decay + 100) / 350);
    }
    // Starts as if long idle, so SND_reverbprocess does nothing until the first send.
    reverb.idle = 2000;
    reverbOn = true;
    return 0;
}

void SND_reverbfree()
{
    if (!reverbOn)
        return;
    for (Line &l : reverb.line)
        SNDHEAP_free(l.buffer);
    SNDHEAP_free(reverb.input);
    std::memset(&reverb, 0, sizeof reverb);
    reverbOn = false;
}

int SND_reverbactive() { return reverbOn ? 1 : 0; }

int SND_reverbline(int i) { return reverbOn && i >= 0 && i < MAXLINES ? reverb.line[i].length : 0; }

// Counts processed blocks since the last send. It also reads 0 when the reverb is off.
int SND_reverbidle() { return reverb.idle; }

void SND_reverbsend(const float *samples, int n, int sendGain, int offset)
{
    if (!reverbOn || sendGain == 0)
        return;
    float g = SND_levelgain(sendGain);
    float *in = reverb.input + offset;
    // Sends add up until the block is processed; samples that would land past the 256-sample block
    // are dropped.
    for (int i = 0; i < n && offset + i < BLOCK; i++)
        in[i] += g * samples[i];
    reverb.idle = 0;
}

void SND_reverbprocess(float *acc[4], int n)
{
    if (!reverbOn)
        return;
    // After 2000 blocks without a send the tail is taken to have died away, and the lines stop
    // running.
    if (reverb.idle >= 2000)
        return;
    reverb.idle++;
    if (n > BLOCK)
        n = BLOCK;
    int at = 0;
    // Lines are stored in the order input stage, first branch, second branch, and at runs through
    // them without a reset; a skipped branch has no lines, so the index stays right.
    for (int i = 0; i < reverb.lines[0]; i++)
        runLine(reverb.line[at++], reverb.input, reverb.input, n);
    for (int b = 0; b < 2; b++) {
        if (!reverb.lines[b + 1])
            continue;
        std::memcpy(reverb.branch[b], reverb.input, sizeof(float) * (size_t)n);
        for (int i = 0; i < reverb.lines[b + 1]; i++)
            runLine(reverb.line[at++], reverb.branch[b], reverb.branch[b], n);
    }
    // Even outputs take the first branch and odd ones the second, falling back to the input stage
    // when that branch has no lines. acc must hold a buffer for each output channel.
    for (int o = 0; o < SND_mixer.outChannels; o++) {
        const float *from = reverb.input;
        if ((o & 1) && reverb.lines[2])
            from = reverb.branch[1];
        else if (!(o & 1) && reverb.lines[1])
            from = reverb.branch[0];
        for (int i = 0; i < n; i++)
            acc[o][i] += from[i];
    }
    // Cleared because the next sends add to it.
    std::memset(reverb.input, 0, sizeof(float) * BLOCK);
}

void SND_applyeffect(int environment, int, int)
{
    // Changing from one non-zero environment to another leaves the running reverb and its tail
    // untouched.
    if (environment == 0)
        SND_reverbfree();
    else if (!reverbOn)
        SND_reverbinit(SND_mixer.rate, nullptr);
}
