// The speech codec: its fixed data, the decoder's synthesis and the encoder.
#include "sound/library/sndlpc.h"

#include <cmath>
#include <cstring>

// Turns a bit stream into frame parameters, the parameters into an excitation signal, and the
// excitation into samples through an all-pole filter whose coefficients glide from frame to frame.
// The encoder goes the other way, but measures its choices with the decoder's own pulse,
// excitation and synthesis code. SndLpcState carries gains, coefficients, filter memory and
// excitation history between frames, so frames must be handled in stream order. The tables built
// by SND_lpcinit must exist before a frame is read or synthesised; SND_lpcstart and SND_lpcencode
// see to that, SND_lpcstartparams does not.
float SND_lpck64[64];
float SND_lpck32[32];

namespace {

const double PI = 3.14159265358979323846;
const float LIMIT = 1.0e6f;
// Used on both sides of a gap, so the weights sum to 2 x 0.50083, or about 1.0017: between equal
// pulses the filled value nearly equals the pulses.
const float HALFBAND[3] = {0.59738594f, -0.11459156f, 0.01803268f}; // at distances 1, 3, 5

// The voiced pulses' prefix code: per state, symbols as bit strings in
// reading order. State 0 follows a zero (or starts a subframe), state 1 a
// pulse that is not zero.
enum { SYM_VALUE = 0, SYM_RUN = 1, SYM_ESCAPE = 2 };
// The value matters for SYM_VALUE alone; runs and escapes carry their size in the bits that follow
// the code.
struct Code {
    const char *bits;
    int kind, value;
};
// Both codes are complete: the strings of a state cover all 256 patterns of 8 bits, so no lookup
// entry keeps length 0 and the reading loop must advance. Zero appears twice here; findCode
// returns the first match, so the encoder writes "0".
const Code state0[] = {{"0", SYM_VALUE, 0},        {"100", SYM_VALUE, 1},      {"101", SYM_VALUE, -1},
                       {"1100", SYM_VALUE, 2},     {"1101", SYM_VALUE, -2},    {"11100", SYM_RUN, 0},
                       {"111010", SYM_VALUE, 3},   {"111011", SYM_VALUE, -3},  {"1111000", SYM_VALUE, 4},
                       {"1111001", SYM_VALUE, -4}, {"1111010", SYM_VALUE, 5},  {"1111011", SYM_VALUE, -5},
                       {"111110", SYM_ESCAPE, 0},  {"111111", SYM_VALUE, 0}};
const Code state1[] = {{"00", SYM_VALUE, 0},      {"010", SYM_VALUE, 1},     {"011", SYM_VALUE, -1},
                       {"100", SYM_VALUE, 2},     {"101", SYM_VALUE, -2},    {"1100", SYM_VALUE, 3},
                       {"1101", SYM_VALUE, -3},   {"11100", SYM_VALUE, 4},   {"11101", SYM_VALUE, -4},
                       {"111100", SYM_VALUE, 5},  {"111101", SYM_VALUE, -5}, {"111110", SYM_RUN, 0},
                       {"111111", SYM_ESCAPE, 0}};

struct Entry {
    uint8_t kind, length, next;
    int8_t value;
};
// Indexing by 8 bits suffices because the longest code has 7; unused high bits of the index belong
// to the next symbol.
Entry lookup[512]; // state x the next 8 bits (the first bit lowest)
bool built = false;

void addCodes(int state, const Code *codes, int n)
{
    for (int c = 0; c < n; c++) {
        int len = (int)std::strlen(codes[c].bits);
        int prefix = 0;
        // The first character lands in the lowest bit, matching the reader: "1100" becomes 3, not
        // 12.
        for (int i = 0; i < len; i++)
            prefix |= (codes[c].bits[i] == '1') << i;
        // A value other than zero or an escape leads to state 1, a zero or a run to state 0.
        // writeVoiced makes the same transitions by itself, so the two must change together.
        int next = codes[c].kind == SYM_VALUE && codes[c].value != 0 ? 1 : codes[c].kind == SYM_ESCAPE ? 1 : 0;
        // Repeats the entry for all values of the bits after the code. "100" has prefix 1 and
        // length 3, so it fills 32 entries: 1, 9, 17 and so on up to 249.
        for (int rest = 0; rest < (1 << (8 - len)); rest++) {
            Entry &e = lookup[state * 256 + (prefix | (rest << len))];
            e.kind = (uint8_t)codes[c].kind;
            e.length = (uint8_t)len;
            e.next = (uint8_t)next;
            e.value = (int8_t)codes[c].value;
        }
    }
}

// Leaves 25 to 32 bits waiting. The bits above count are zero on entry, which lets new bytes be
// merged with an or; r->p therefore runs ahead of the bits really consumed.
void fillReservoir(SndBitReader *r)
{
    while (r->count <= 24) {
        uint32_t b = r->p < r->end ? *r->p++ : 0;
        r->bits |= b << r->count;
        r->count += 8;
    }
}

// The refill guarantees 25 bits, so n must not exceed 25.
uint32_t peekBits(SndBitReader *r, int n)
{
    fillReservoir(r);
    return r->bits & ((1u << n) - 1);
}

void skipBits(SndBitReader *r, int n)
{
    fillReservoir(r);
    r->bits >>= n;
    r->count -= n;
}

float safe(float v)
{
    // NaN is the one value that differs from itself. It has to become 0 here, because the
    // comparisons below would let it through and it would then circulate in the history or filter
    // memory.
    if (!(v == v))
        return 0.0f;
    return v > LIMIT ? LIMIT : v < -LIMIT ? -LIMIT : v;
}

// Reflection coefficients to the direct-form predictor a[1..12] (a[0]
// unused): y[n] = e[n] - sum a[i] y[n - i].
void toDirect(const float k[SND_LPC_ORDER], float a[SND_LPC_ORDER + 1])
{
    float prev[SND_LPC_ORDER + 1];
    for (int i = 0; i <= SND_LPC_ORDER; i++)
        a[i] = 0.0f;
    for (int m = 1; m <= SND_LPC_ORDER; m++) {
        // Both a[i] and a[m - i] of the previous order are needed, so the update works from a
        // copy. With k = 0.5, 0.2 the first order gives a[1] = 0.5, the second a[1] = 0.5 + 0.2 x
        // 0.5 = 0.6 and a[2] = 0.2.
        std::memcpy(prev, a, sizeof prev);
        float km = k[m - 1];
        for (int i = 1; i < m; i++)
            a[i] = prev[i] + km * prev[m - i];
        a[m] = km;
    }
}

// The four coefficient sets of a frame: three steps from the previous
// coefficients, then the new ones.
void frameSets(const float from[SND_LPC_ORDER], const float to[SND_LPC_ORDER], float a[4][SND_LPC_ORDER + 1])
{
    // The blend is done on reflection coefficients, not on the direct form: a mix of two values
    // inside -1..1 stays inside, which keeps the all-pole filter stable at each step. Going from 0
    // to 0.8 gives 0.2, 0.4, 0.6, 0.8.
    for (int step = 1; step <= 4; step++) {
        float k[SND_LPC_ORDER];
        for (int i = 0; i < SND_LPC_ORDER; i++)
            k[i] = from[i] + (to[i] - from[i]) * (float)step / 4.0f;
        toDirect(k, a[step - 1]);
    }
}

// t counts from the start of the frame, not of the subframe, so the whole transition lies within
// the first 36 samples of subframe 0.
int setOf(int t) { return t < 12 ? 0 : t < 24 ? 1 : t < 36 ? 2 : 3; }

void frameCoefficients(const SndLpcFrame *f, float k[SND_LPC_ORDER])
{
    for (int i = 0; i < SND_LPC_ORDER; i++) {
        int idx = f->k[i];
        k[i] = i < 4 ? SND_lpck64[idx & 63] : SND_lpck32[idx & 31];
    }
}

// A subframe's pulse part of the excitation: gain x the pulse train (with
// the half-band fill when it is not sparse).
void pulsePart(const float gains[64], const SndLpcSub *sub, int voiced, float e[SND_LPC_SUB])
{
    float p[SND_LPC_SUB] = {};
    int grid = sub->grid & 1;
    // The last position is 1 + 2 x 53 = 107, just inside the subframe. For unvoiced frames the
    // sign alone counts, so the encoder's +-1 and the reader's +-2 give the same pulse of +-2.
    for (int j = 0; j < SND_LPC_PULSES; j++)
        p[grid + 2 * j] = voiced ? (float)sub->pulse[j] : (sub->pulse[j] > 0 ? 2.0f : sub->pulse[j] < 0 ? -2.0f : 0.0f);
    float gain = gains[sub->gain & 63];
    if (!sub->sparse) {
        // Visits the positions without pulses. All distances are odd, so the sum reads pulse
        // positions only and filling in place cannot feed on values just filled; neighbours
        // outside the subframe count as zero.
        for (int n = 1 - grid; n < SND_LPC_SUB; n += 2) {
            float v = 0.0f;
            for (int t = 0; t < 3; t++) {
                int d = 2 * t + 1;
                if (n - d >= 0)
                    v += HALFBAND[t] * p[n - d];
                if (n + d < SND_LPC_SUB)
                    v += HALFBAND[t] * p[n + d];
            }
            p[n] = v;
        }
        gain *= 0.5f;
    }
    for (int n = 0; n < SND_LPC_SUB; n++)
        e[n] = gain * p[n];
}

// Holds the lag within 108..363. A shorter lag would index beyond the end of the history, into
// excitation that does not exist yet; lags read from a stream already lie in this range.
int lagOf(const SndLpcSub *sub)
{
    return sub->lag < SND_LPC_SUB ? SND_LPC_SUB : sub->lag >= SND_LPC_HISTORY ? SND_LPC_HISTORY - 1 : sub->lag;
}

// One subframe's excitation; the history moves on by it.
void excite(SndLpcState *s, const SndLpcSub *sub, int voiced, float e[SND_LPC_SUB])
{
    pulsePart(s->gains, sub, voiced, e);
    int lag = lagOf(sub);
    float pg = (float)(sub->pitchGain & 15) / 15.0f;
    // The old history must be read before it is shifted below. Clamping matters because a pitch
    // gain of 15 / 15 = 1 feeds the signal back undiminished, and new pulses could pile up without
    // bound.
    for (int n = 0; n < SND_LPC_SUB; n++)
        e[n] = safe(e[n] + pg * s->history[SND_LPC_HISTORY - lag + n]);
    // Drops the oldest 108 samples and keeps 256; the ranges overlap, hence memmove.
    std::memmove(s->history, s->history + SND_LPC_SUB, sizeof(float) * (SND_LPC_HISTORY - SND_LPC_SUB));
    std::memcpy(s->history + SND_LPC_HISTORY - SND_LPC_SUB, e, sizeof(float) * SND_LPC_SUB);
}

// ---- the encoder's bit writer ----------------------------------------------

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int count = 0;
    void put(uint32_t v, int n)
    {
        for (int i = 0; i < n; i++) {
            acc |= ((v >> i) & 1u) << count;
            if (++count == 8) {
                bytes.push_back((uint8_t)acc);
                acc = 0;
                count = 0;
            }
        }
    }
    void putString(const char *bits)
    {
        for (const char *c = bits; *c; c++)
            put(*c == '1', 1);
    }
    void flush()
    {
        if (count) {
            bytes.push_back((uint8_t)acc);
            acc = 0;
            count = 0;
        }
    }
};

// Gives null when nothing matches. writeVoiced uses the result unchecked, so its pulses must have
// magnitudes 0..5 or at least 7; quantVoiced sees to this.
const Code *findCode(const Code *codes, int n, int kind, int value)
{
    for (int i = 0; i < n; i++)
        if (codes[i].kind == kind && (kind != SYM_VALUE || codes[i].value == value))
            return &codes[i];
    return nullptr;
}

void writeVoiced(BitWriter &w, const int *pulse)
{
    int state = 0;
    for (int j = 0; j < SND_LPC_PULSES;) {
        const Code *codes = state ? state1 : state0;
        int n = state ? (int)(sizeof state1 / sizeof state1[0]) : (int)(sizeof state0 / sizeof state0[0]);
        int run = 0;
        // The cap of 70 is 7 plus the largest 6-bit number, 63. A subframe has 54 pulses, so the
        // end of the subframe stops the count first.
        while (j + run < SND_LPC_PULSES && pulse[j + run] == 0 && run < 70)
            run++;
        // Shorter runs have no run code and go out as single zeros, one per pass. A run of 10 is
        // written as the run code and then 3.
        if (run >= 7) {
            w.putString(findCode(codes, n, SYM_RUN, 0)->bits);
            w.put((uint32_t)(run - 7), 6);
            j += run;
            state = 0;
            continue;
        }
        int v = pulse[j];
        int mag = v < 0 ? -v : v;
        // Magnitude 9 becomes the escape code, two 1 bits, a 0 to end them and the sign bit.
        if (mag >= 7) {
            w.putString(findCode(codes, n, SYM_ESCAPE, 0)->bits);
            for (int i = 7; i < mag; i++)
                w.put(1, 1);
            w.put(0, 1);
            w.put(v > 0, 1);
            state = 1;
        } else {
            w.putString(findCode(codes, n, SYM_VALUE, v)->bits);
            state = v != 0;
        }
        j++;
    }
}

// The pulse nearest v among what the code carries (magnitudes 0..5, 7..15).
int quantVoiced(float v)
{
    float a = std::fabs(v);
    int m = (int)std::lround(a);
    // Magnitude 6 has no code, so 5.8 goes down to 5 and 6.2 up to 7.
    if (m == 6)
        m = a < 6.0f ? 5 : 7;
    if (m > 15)
        m = 15;
    return v < 0 ? -m : m;
}

// Unvoiced pulses are 0 or +-2.
int quantUnvoiced(float v) { return v >= 1.0f ? 1 : v <= -1.0f ? -1 : 0; }

// Field order and widths must match SND_lpcreadframe. No voiced flag is written: the reader
// derives it from k[0], so the argument has to come from the same comparison.
void writeFrame(BitWriter &w, const SndLpcFrame &f, bool voiced)
{
    for (int i = 0; i < SND_LPC_ORDER; i++)
        w.put((uint32_t)f.k[i], i < 4 ? 6 : 5);
    for (int q = 0; q < 4; q++) {
        const SndLpcSub &sub = f.sub[q];
        w.put((uint32_t)(sub.lag - SND_LPC_SUB), 8);
        w.put((uint32_t)sub.pitchGain, 4);
        w.put((uint32_t)sub.gain, 6);
        w.put((uint32_t)sub.grid, 1);
        w.put((uint32_t)sub.sparse, 1);
        if (voiced) {
            writeVoiced(w, sub.pulse);
            continue;
        }
        for (int j = 0; j < SND_LPC_PULSES; j++) {
            if (sub.pulse[j] == 0) {
                w.put(0, 1);
            } else {
                w.put(1, 1);
                w.put(sub.pulse[j] > 0, 1);
            }
        }
    }
}

// The Levinson recursion on 13 autocorrelations: the reflection
// coefficients of A(z) = 1 + sum a_i z^-i.
void levinson(const double r[SND_LPC_ORDER + 1], float k[SND_LPC_ORDER])
{
    double a[SND_LPC_ORDER + 1] = {1.0}, prev[SND_LPC_ORDER + 1];
    double err = r[0];
    for (int m = 1; m <= SND_LPC_ORDER; m++) {
        // With no prediction error left there is nothing to divide by, so the remaining
        // coefficients become 0.
        if (err <= 0.0) {
            for (int i = m; i <= SND_LPC_ORDER; i++)
                k[i - 1] = 0.0f;
            return;
        }
        double acc = r[m];
        for (int i = 1; i < m; i++)
            acc += a[i] * r[m - i];
        double km = -acc / err;
        // The limit keeps 1 - km x km positive, so the error cannot drop to zero or change sign,
        // and lies inside the +-0.997 span of the 64-entry table. For r[0] = 1 and r[1] = 0.9, km
        // is -0.9 and the error falls to 0.19.
        if (km > 0.995)
            km = 0.995;
        if (km < -0.995)
            km = -0.995;
        std::memcpy(prev, a, sizeof a);
        for (int i = 1; i < m; i++)
            a[i] = prev[i] + km * prev[m - i];
        a[m] = km;
        err *= 1.0 - km * km;
        k[m - 1] = (float)km;
    }
}

// A tie keeps the lower index, and a value beyond the table gets the nearer end entry.
int nearest(const float *table, int n, float v)
{
    int best = 0;
    for (int i = 1; i < n; i++)
        if (std::fabs(table[i] - v) < std::fabs(table[best] - v))
            best = i;
    return best;
}

} // namespace

void SND_lpcinit()
{
    if (built)
        return;
    // Even steps in the arcsine make the table finest near +-1, where the filter is most
    // sensitive: neighbours are about 0.047 apart in the middle and about 0.005 at the ends.
    double lo = std::asin(-0.997), hi = std::asin(0.997);
    for (int i = 0; i < 64; i++)
        SND_lpck64[i] = (float)std::sin(lo + (hi - lo) * i / 63.0);
    lo = std::asin(-0.75);
    hi = std::asin(0.72);
    for (int i = 0; i < 32; i++)
        SND_lpck32[i] = (float)std::sin(lo + (hi - lo) * i / 31.0);
    std::memset(lookup, 0, sizeof lookup);
    addCodes(0, state0, (int)(sizeof state0 / sizeof state0[0]));
    addCodes(1, state1, (int)(sizeof state1 / sizeof state1[0]));
    built = true;
}

void SND_bitstart(SndBitReader *r, const uint8_t *p, const uint8_t *end)
{
    r->p = p;
    r->end = end;
    r->bits = 0;
    r->count = 0;
}

// The first bit read is the lowest of the result. From the byte 0x11, reading 1 bit and then 4
// bits gives 1 and 8.
uint32_t SND_bits(SndBitReader *r, int n)
{
    uint32_t v = peekBits(r, n);
    skipBits(r, n);
    return v;
}

void SND_lpcstartparams(SndLpcState *s, int voicing, int base, int ratio)
{
    std::memset(s, 0, sizeof *s);
    // The threshold lies in 17..32. Since the upper half of the first table holds the positive
    // coefficients, a frame with a positive first coefficient is never voiced.
    s->threshold = 32 - (voicing & 15);
    double g0 = ((base & 15) + 1) * 8.0, r = 1.04 + 0.001 * (ratio & 63);
    for (int k = 0; k < 64; k++)
        s->gains[k] = (float)(g0 * std::pow(r, k));
}

void SND_lpcstart(SndLpcState *s, SndBitReader *r)
{
    SND_lpcinit();
    SND_bits(r, 1);
    // Initialisers in one declaration run from left to right, which the bit order depends on; as
    // arguments of a single call their order would not be fixed.
    int v = (int)SND_bits(r, 4), g = (int)SND_bits(r, 4), q = (int)SND_bits(r, 6);
    SND_lpcstartparams(s, v, g, q);
}

// Once the data runs out the zeros read still make a valid frame: voiced, shortest lag, no pitch
// gain and no pulses, so its excitation is silent.
void SND_lpcreadframe(const SndLpcState *s, SndBitReader *r, SndLpcFrame *f)
{
    for (int i = 0; i < SND_LPC_ORDER; i++)
        f->k[i] = (int)SND_bits(r, i < 4 ? 6 : 5);
    bool voiced = f->k[0] < s->threshold;
    for (int q = 0; q < 4; q++) {
        SndLpcSub &sub = f->sub[q];
        sub.lag = SND_LPC_SUB + (int)SND_bits(r, 8);
        sub.pitchGain = (int)SND_bits(r, 4);
        sub.gain = (int)SND_bits(r, 6);
        sub.grid = (int)SND_bits(r, 1);
        sub.sparse = (int)SND_bits(r, 1);
        int j = 0;
        if (!voiced) {
            for (; j < SND_LPC_PULSES; j++) {
                if (SND_bits(r, 1) == 0)
                    sub.pulse[j] = 0;
                else
                    sub.pulse[j] = SND_bits(r, 1) ? 2 : -2;
            }
            continue;
        }
        int state = 0;
        while (j < SND_LPC_PULSES) {
            const Entry &e = lookup[state * 256 + peekBits(r, 8)];
            skipBits(r, e.length);
            if (e.kind == SYM_RUN) {
                int run = 7 + (int)SND_bits(r, 6);
                // A run can claim up to 70 zeros, so it is cut at the end of the subframe to stay
                // inside the pulse array.
                for (int i = 0; i < run && j < SND_LPC_PULSES; i++)
                    sub.pulse[j++] = 0;
            } else if (e.kind == SYM_ESCAPE) {
                int mag = 7;
                // Bounds the escape on damaged data: magnitudes stop at 71, and in that case no
                // closing 0 is consumed.
                while (mag < 7 + 64 && SND_bits(r, 1))
                    mag++;
                sub.pulse[j++] = SND_bits(r, 1) ? mag : -mag;
            } else {
                sub.pulse[j++] = e.value;
            }
            state = e.next;
        }
    }
}

void SND_lpcsynth(SndLpcState *s, const SndLpcFrame *f, float out[SND_LPC_FRAME])
{
    float k[SND_LPC_ORDER], a[4][SND_LPC_ORDER + 1];
    frameCoefficients(f, k);
    // Needs the previous frame's coefficients, so s->k is replaced after the last sample and not
    // before.
    frameSets(s->k, k, a);
    bool voiced = f->k[0] < s->threshold;
    for (int q = 0; q < 4; q++) {
        float e[SND_LPC_SUB];
        excite(s, &f->sub[q], voiced, e);
        for (int n = 0; n < SND_LPC_SUB; n++) {
            int t = q * SND_LPC_SUB + n;
            const float *c = a[setOf(t)];
            float y = e[n];
            for (int i = 1; i <= SND_LPC_ORDER; i++)
                y -= c[i] * s->memory[i - 1];
            // The clamped value goes into both the output and the filter memory, so one bad sample
            // cannot spoil those that follow.
            y = safe(y);
            std::memmove(s->memory + 1, s->memory, sizeof(float) * (SND_LPC_ORDER - 1));
            s->memory[0] = y;
            out[t] = y;
        }
    }
    std::memcpy(s->k, k, sizeof k);
}

void SND_lpcdecode(SndLpcState *s, SndBitReader *r, float out[SND_LPC_FRAME])
{
    SndLpcFrame f;
    SND_lpcreadframe(s, r, &f);
    SND_lpcsynth(s, &f, out);
}

std::vector<uint8_t> SND_lpcencode(const std::vector<int16_t> &samples, int framesPerBlock,
                                   std::vector<std::vector<uint8_t>> *blocks)
{
    SND_lpcinit();
    const int voicing = 8, base = 0, ratio = 63; // T = 24; gains 8 .. about 3800
    BitWriter w;
    // The start takes 15 bits: the first byte is 0x11 and the first frame begins in the top bit of
    // the second.
    w.put(1, 1);
    w.put(voicing, 4);
    w.put(base, 4);
    w.put(ratio, 6);
    SndLpcState s;
    SND_lpcstartparams(&s, voicing, base, ratio);
    // Rounds up, so 433 samples make 2 frames. Empty input makes none: the result is the two bytes
    // of the stream start, and no block is appended.
    size_t frames = (samples.size() + SND_LPC_FRAME - 1) / SND_LPC_FRAME;
    // Zeros surround the samples because the analysis window reaches 54 samples beyond the frame
    // on both sides and the residual looks 12 samples back.
    std::vector<float> x(SND_LPC_SUB + frames * SND_LPC_FRAME + 2 * SND_LPC_SUB, 0.0f);
    for (size_t i = 0; i < samples.size(); i++)
        x[SND_LPC_SUB + i] = (float)samples[i];
    // The blocks' own writer: the first block starts the bit stream.
    BitWriter bw;
    bw.put(1, 1);
    bw.put(voicing, 4);
    bw.put(base, 4);
    bw.put(ratio, 6);
    for (size_t fr = 0; fr < frames; fr++) {
        const float *cur = x.data() + SND_LPC_SUB + fr * SND_LPC_FRAME;
        // Autocorrelation over the frame and half a subframe around it,
        // Hamming-windowed, with a little white noise added.
        const int len = SND_LPC_FRAME + SND_LPC_SUB;
        double win[len];
        for (int i = 0; i < len; i++)
            win[i] = (double)cur[i - SND_LPC_SUB / 2] * (0.54 - 0.46 * std::cos(2 * PI * i / (len - 1)));
        double r[SND_LPC_ORDER + 1];
        // The lag window is computed for 22050 samples a second whatever the input's rate. It
        // shrinks the last lag by about 2 per cent.
        for (int l = 0; l <= SND_LPC_ORDER; l++) {
            double acc = 0;
            for (int i = l; i < len; i++)
                acc += win[i] * win[i - l];
            // A lag window smooths the spectrum's peaks.
            r[l] = acc * std::exp(-0.5 * std::pow(2 * PI * 60.0 * l / 22050.0, 2));
        }
        r[0] *= 1.0001;
        float kf[SND_LPC_ORDER] = {};
        // A silent or nearly silent frame keeps all coefficients at 0.
        if (r[0] > 1.0)
            levinson(r, kf);
        SndLpcFrame f;
        std::memset(&f, 0, sizeof f);
        for (int i = 0; i < SND_LPC_ORDER; i++)
            f.k[i] = i < 4 ? nearest(SND_lpck64, 64, kf[i]) : nearest(SND_lpck32, 32, kf[i]);
        bool voiced = f.k[0] < s.threshold;
        float kq[SND_LPC_ORDER], a[4][SND_LPC_ORDER + 1];
        frameCoefficients(&f, kq);
        frameSets(s.k, kq, a);
        // The open-loop residual through the decoder's own coefficient steps.
        float res[SND_LPC_FRAME];
        // The inverse of the synthesis filter, run over the original samples and not the decoded
        // ones; cur[t - i] reaches into the previous frame or the leading zeros.
        for (int t = 0; t < SND_LPC_FRAME; t++) {
            const float *c = a[setOf(t)];
            float v = cur[t];
            for (int i = 1; i <= SND_LPC_ORDER; i++)
                v += c[i] * cur[t - i];
            res[t] = v;
        }
        // The search must move the history on after each subframe, as the next one predicts from
        // it. It does so on a copy, since SND_lpcsynth later advances s by the same frame.
        SndLpcState work = s;
        for (int q = 0; q < 4; q++) {
            const float *target = res + q * SND_LPC_SUB;
            SndLpcSub &sub = f.sub[q];
            // The lag and pitch gain that best match the excitation history.
            double bestErr = 0;
            for (int n = 0; n < SND_LPC_SUB; n++)
                bestErr += (double)target[n] * target[n];
            sub.lag = SND_LPC_SUB;
            sub.pitchGain = 0;
            for (int lag = SND_LPC_SUB; lag < SND_LPC_SUB + 256; lag++) {
                const float *h = work.history + SND_LPC_HISTORY - lag;
                double c = 0, e2 = 0;
                for (int n = 0; n < SND_LPC_SUB; n++) {
                    c += (double)target[n] * h[n];
                    e2 += (double)h[n] * h[n];
                }
                // The pitch gain cannot be negative, and an empty history would divide by zero;
                // such lags are passed over, leaving gain 0 if none fits.
                if (e2 <= 0 || c <= 0)
                    continue;
                // c / e2 is the least-squares gain; 0.5 becomes 7.5 and rounds to 8. The error is
                // then measured with the rounded gain, and a tie keeps the shorter lag.
                int g = (int)std::lround(c / e2 * 15.0);
                g = g > 15 ? 15 : g;
                double gf = g / 15.0, err = 0;
                for (int n = 0; n < SND_LPC_SUB; n++) {
                    double d = target[n] - gf * h[n];
                    err += d * d;
                }
                if (err < bestErr) {
                    bestErr = err;
                    sub.lag = lag;
                    sub.pitchGain = g;
                }
            }
            float rest[SND_LPC_SUB];
            const float *h = work.history + SND_LPC_HISTORY - sub.lag;
            for (int n = 0; n < SND_LPC_SUB; n++)
                rest[n] = target[n] - (float)sub.pitchGain / 15.0f * h[n];
            // Grid, sparseness and gain by the error of the excitation they give.
            double best = -1;
            SndLpcSub trial = sub;
            for (int grid = 0; grid < 2; grid++)
                for (int sparse = 0; sparse < 2; sparse++)
                    for (int g = 0; g < 64; g++) {
                        trial.grid = grid;
                        trial.sparse = sparse;
                        trial.gain = g;
                        // pulsePart halves the gain when the gaps are filled, so the pulses must
                        // be scaled by the same halved value.
                        float gain = work.gains[g] * (sparse ? 1.0f : 0.5f);
                        for (int j = 0; j < SND_LPC_PULSES; j++) {
                            float v = rest[grid + 2 * j] / gain;
                            trial.pulse[j] = voiced ? quantVoiced(v) : quantUnvoiced(v);
                        }
                        float e[SND_LPC_SUB];
                        // Tries all 256 settings through the decoder's own code, so the error
                        // includes the filled positions too.
                        pulsePart(work.gains, &trial, voiced, e);
                        double err = 0;
                        for (int n = 0; n < SND_LPC_SUB; n++) {
                            double d = rest[n] - e[n];
                            err += d * d;
                        }
                        if (best < 0 || err < best) {
                            best = err;
                            int lag = sub.lag, pg = sub.pitchGain;
                            sub = trial;
                            sub.lag = lag;
                            sub.pitchGain = pg;
                        }
                    }
            float e[SND_LPC_SUB];
            excite(&work, &sub, voiced, e);
        }
        float out[SND_LPC_FRAME];
        // The samples are not used; the call brings s to the state a decoder has after this frame,
        // which the next frame's analysis starts from.
        SND_lpcsynth(&s, &f, out);
        writeFrame(w, f, voiced);
        if (framesPerBlock > 0) {
            writeFrame(bw, f, voiced);
            if ((fr + 1) % (size_t)framesPerBlock == 0 || fr + 1 == frames) {
                // Padding to a byte lets the next block start afresh. With no bits waiting, the 0
                // byte put in below is complete and the next frame begins exactly at the second
                // byte.
                bw.flush();
                if (blocks)
                    blocks->push_back(bw.bytes);
                bw.bytes.assign(1, 0); // the next block continues the bit stream
            }
        }
    }
    w.flush();
    return w.bytes;
}
