// The time-stretch node.
#include "sound/library/sndstretch.h"

#include "cmn/bytes.h"
#include "sound/library/sndheap.h"
#include "sound/library/sndsrc.h"

#include <cmath>
#include <cstring>

namespace {

enum { HOLD = 1280, OUT = 1024 };

struct Stretch {
    SndNode node;
    const uint8_t *table;
    int tableLength;
    int n;               // frame length
    int64_t left;        // input samples the table still covers
    int cursor;          // next frame byte
    float ratio, drift;
    int splices;
    int ended;           // the input has ended
    int holdCount;
    int outPos, outCount;
    // Streamed data: where the input waits before the source takes it.
    const SndBlockFeed *feed;
    int channel;
    SndNode *source;
    float hold[HOLD];    // input taken from the next node, not yet used
    float out[OUT];      // output made, not yet handed on
};

Stretch *of(SndNode *n) { return reinterpret_cast<Stretch *>(n); }

// Pulls from the next node until want samples are held (or its end).
void fill(Stretch *s, int want, float *work)
{
    while (!s->ended && s->holdCount < want) {
        int k = want - s->holdCount;
        if (k > 256)
            k = 256;
        float tmp[256];
        int r = SND_pull(s->node.next, k, work, tmp);
        if (r < 0) {
            s->ended = 1;
            break;
        }
        if (r == 0)
            break; // nothing yet (a stream waiting for data)
        if (r > k)
            r = k;
        std::memcpy(s->hold + s->holdCount, tmp, sizeof(float) * (size_t)r);
        s->holdCount += r;
    }
}

void take(Stretch *s, int k)
{
    if (k > s->holdCount)
        k = s->holdCount;
    std::memmove(s->hold, s->hold + k, sizeof(float) * (size_t)(s->holdCount - k));
    s->holdCount -= k;
}

// One frame of the table into the output buffer; false when the input
// cannot give it yet.
bool frame(Stretch *s, float *work)
{
    int n = s->n;
    int offset = s->table[6 + s->cursor];
    SndStretchStep st = SND_stretchdecide(s->ratio, s->drift, n, offset);
    int need = st.kind == SND_STRETCH_COPY ? n : st.kind == SND_STRETCH_SKIP ? st.input : 2 * n;
    fill(s, need, work);
    if (s->holdCount < need) {
        // Nothing more will come within the table when the held input is
        // all it still covers (the end of a streamed item).
        if (!s->ended && s->holdCount < s->left)
            return false;
        // The input ends inside the frame: the rest plays as it is.
        st.kind = SND_STRETCH_COPY;
        st.input = st.output = s->holdCount;
        st.bytes = 1;
        st.drift = s->drift;
    }
    const float *x = s->hold;
    float inv = 1.0f / (float)n;
    switch (st.kind) {
    case SND_STRETCH_SKIP: {
        int skip = st.input - n;
        for (int i = 0; i < n; i++)
            s->out[i] = x[i] + (x[skip + i] - x[i]) * ((float)i * inv);
        s->splices++;
        break;
    }
    case SND_STRETCH_REPEAT: {
        int back = 2 * n - st.input;
        std::memcpy(s->out, x, sizeof(float) * (size_t)n);
        for (int i = 0; i < n; i++)
            s->out[n + i] = x[n + i] + (x[n - back + i] - x[n + i]) * ((float)i * inv);
        s->splices++;
        break;
    }
    default:
        std::memcpy(s->out, x, sizeof(float) * (size_t)st.output);
        break;
    }
    s->outPos = 0;
    s->outCount = st.output;
    take(s, st.input);
    s->drift = st.drift;
    s->cursor += st.bytes;
    s->left -= st.input;
    return true;
}

// Input samples (beyond those held) that the frames making count more
// output samples need, by the same decisions on copies of the cursor and
// the drift, at most what the table still covers.
int64_t inputNeeded(const Stretch *s, int count)
{
    int64_t made = s->outCount - s->outPos, consumed = 0, peak = 0, left = s->left;
    int cursor = s->cursor;
    float drift = s->drift;
    while (made < count && left > 0 && 6 + cursor < s->tableLength) {
        SndStretchStep st = SND_stretchdecide(s->ratio, drift, s->n, s->table[6 + cursor]);
        int fillTo = st.kind == SND_STRETCH_COPY ? s->n : st.kind == SND_STRETCH_SKIP ? st.input : 2 * s->n;
        int64_t reach = consumed + (fillTo < left ? fillTo : left);
        if (reach > peak)
            peak = reach;
        consumed += st.input;
        made += st.output;
        left -= st.input;
        drift = st.drift;
        cursor += st.bytes;
    }
    // Past the table requests pass straight through: nothing to wait for.
    if (consumed > peak)
        peak = consumed;
    return peak - s->holdCount;
}

int process(SndNode *node, int count, float *work, float *dst, int)
{
    Stretch *s = of(node);
    // Streamed data: nothing until the stream player holds all the input
    // this request needs.
    if (s->feed && s->feed->available && !s->ended) {
        int64_t need = inputNeeded(s, count);
        int64_t have = (int64_t)s->feed->available(s->feed->user, s->channel) + (s->source ? SND_sourceheld(s->source) : 0);
        if (need > have) {
            for (int i = 0; i < count; i++)
                dst[i] = 0.0f;
            return 0;
        }
    }
    int made = 0;
    while (made < count) {
        if (s->outPos < s->outCount) {
            int k = s->outCount - s->outPos;
            if (k > count - made)
                k = count - made;
            std::memcpy(dst + made, s->out + s->outPos, sizeof(float) * (size_t)k);
            s->outPos += k;
            made += k;
            continue;
        }
        if (s->left <= 0 || 6 + s->cursor >= s->tableLength) {
            // Past the table: held input first, then straight through.
            if (s->holdCount > 0) {
                int k = s->holdCount < count - made ? s->holdCount : count - made;
                std::memcpy(dst + made, s->hold, sizeof(float) * (size_t)k);
                take(s, k);
                made += k;
                continue;
            }
            if (s->ended)
                break;
            int r = SND_pull(s->node.next, count - made, work, dst + made);
            if (r < 0) {
                s->ended = 1;
                break;
            }
            made += r;
            break;
        }
        if (!frame(s, work))
            break;
        if (s->outCount == 0 && s->ended)
            break;
    }
    if (made == 0 && s->ended && s->holdCount == 0 && s->outPos >= s->outCount)
        return -1;
    for (int i = made; i < count; i++)
        dst[i] = 0.0f;
    return made;
}

} // namespace

float SND_stretchratio(int value)
{
    float r = (float)value / 4096.0f;
    return r < 0.5f ? 0.5f : r > 2.0f ? 2.0f : r;
}

SndStretchStep SND_stretchdecide(float ratio, float drift, int n, int offset)
{
    float c = ratio * (float)n;
    float d = (float)n + drift - c;
    int s = offset + n / 2;
    SndStretchStep st = {SND_STRETCH_COPY, n, n, 1, d};
    if (ratio < 1.0f) {
        float r = drift + (float)(2 * n - s) - 2 * c;
        if (std::fabs(r) <= std::fabs(d) && s <= n)
            st = {SND_STRETCH_REPEAT, 2 * n - s, 2 * n, 2, r};
    } else {
        float r = drift + (float)(s + n) - c;
        if (std::fabs(r) <= std::fabs(d))
            st = {SND_STRETCH_SKIP, s + n, n, 1, r};
    }
    return st;
}

SndNode *SND_makestretch(const uint8_t *table, int length)
{
    if (!table || length < 6 || table[1] == 0)
        return nullptr;
    Stretch *s = static_cast<Stretch *>(SNDHEAP_alloc((int)sizeof(Stretch)));
    if (!s)
        return nullptr;
    std::memset(s, 0, sizeof *s);
    s->node.process = process;
    s->node.order = SND_ORDER_STRETCH;
    s->table = table;
    s->tableLength = length;
    s->n = 2 * table[1];
    s->left = bytes::getLE32(table + 2);
    s->ratio = 1.0f;
    return &s->node;
}

void SND_stretchstream(SndNode *node, const SndBlockFeed *feed, int channel, SndNode *source)
{
    if (!node)
        return;
    of(node)->feed = feed;
    of(node)->channel = channel;
    of(node)->source = source;
}

void SND_stretchset(SndNode *node, float ratio)
{
    if (node)
        of(node)->ratio = ratio;
}

float SND_stretchget(const SndNode *node) { return node ? reinterpret_cast<const Stretch *>(node)->ratio : 0.0f; }

int SND_stretchsplices(const SndNode *node) { return node ? reinterpret_cast<const Stretch *>(node)->splices : 0; }
