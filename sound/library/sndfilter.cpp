// The resampler and the hooks of the later processing stages.
#include "sound/library/sndfilter.h"

#include "sound/library/sndheap.h"

#include <cstring>

namespace {

struct Resampler {
    SndNode node;
    int cubic;
    uint32_t pos;     // fraction of the next output's position
    uint32_t step;
    int lead, history;
    float held[4];
};

int resample(SndNode *n, int count, float *work, float *dst, int)
{
    Resampler *r = reinterpret_cast<Resampler *>(n);
    uint64_t end = (uint64_t)r->pos + (uint64_t)count * r->step;
    int m = (int)(end >> 16);
    std::memcpy(work, r->held, sizeof(float) * (size_t)r->history);
    if (m > 0) {
        // Input after the history; the destination is scratch until then.
        int got = SND_pull(n->next, m, dst, work + r->history);
        if (got <= 0)
            return got;
    }
    const float *in = work + r->lead;
    if (r->cubic)
        SND_routines.cubic(dst, in, count, r->pos, r->step);
    else
        SND_routines.linear(dst, in, count, r->pos, r->step);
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

int SND_mixresampler(int slot, uint32_t *step)
{
    if (slot < 0 || slot >= SND_mixchannelcount || !SND_mixchannels[slot].resampler)
        return -1;
    Resampler *r = reinterpret_cast<Resampler *>(SND_mixchannels[slot].resampler);
    if (step)
        *step = r->step;
    return r->cubic;
}

void SND_mixsetstretch(int slot, int)
{
    // Only a channel whose data carries a time-stretch table has a
    // time-stretch node; none is made here.
    (void)slot;
}

void SND_reverbprocess(float *[4], int) {}
