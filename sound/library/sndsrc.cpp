// Sample sources and decoders.
#include "sound/library/sndsrc.h"

#include "sound/library/sndheap.h"
#include "sound/library/sndlpc.h"

#include <cstring>

// Turns stored or streamed sample data into float samples for a node. SND_makesource picks a
// process function from a table by codec group and variant (one-shot, looping, streamed), and that
// function then advances the Source behind the node. One-shot functions return -1 once they have
// run dry, and streamed ones draw blocks from a feed and tell it at their next call how many
// samples they used. Decoders that work in fixed blocks keep the surplus in a buffer between
// calls. SND_sourceinit has to fill the tables before 8-bit data is converted.
float SND_8bittable[256];
float SND_nibbletable[16][16];
const float SND_adpcmfilter[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

namespace {

// What a speech-codec source keeps beside the common part.
struct Lpc {
    SndLpcState state;
    SndBitReader reader;
    float frame[SND_LPC_FRAME];
    // The frame is used up when pos reaches avail; the next decode starts both afresh.
    int pos, avail;      // samples of the frame used and valid
    int started;         // the memory stream's start has been read
};

// What every source keeps.
struct Source {
    // Must stay the first member: src() casts the node's address straight to the Source.
    SndNode node;
    const uint8_t *data;
    int32_t count;        // samples in memory
    int32_t next;         // next sample index to read (memory), samples held (streamed)
    // loopEnd is the last sample played, not the one behind it.
    int32_t loopStart, loopEnd;
    int32_t delivered;    // samples delivered
    int is16;
    // ADPCM
    float x1, x2;
    // Decoder history as it was just before the loop-start block, valid once saved is set.
    float sx1, sx2;
    int saved;
    int32_t nextBlock;    // next block to decode
    // One decoded block of 28 samples; those from holdPos up to holdCount are still to be
    // delivered.
    float hold[28];
    int holdPos, holdCount;
    // streamed
    const SndBlockFeed *feed;
    int channel;
    SndBlock block;
    int blockPos;         // samples of the block used
    int pendingDone;      // samples to report at the next call
    const uint8_t *dataEnd;
    Lpc *lpc;             // the speech codec's part (its own block)
};

Source *src(SndNode *n) { return reinterpret_cast<Source *>(n); }

int position(SndNode *n) { return src(n)->delivered; }

// Converts m PCM samples from index at into dst.
void convert(const Source *s, const uint8_t *base, int32_t at, int m, float *dst)
{
    // An 8-bit sample is one byte, so the sample index is also the byte offset; the table brings
    // it to 16-bit scale.
    if (!s->is16) {
        const uint8_t *p = base + at;
        for (int i = 0; i < m; i++)
            dst[i] = SND_8bittable[p[i]];
        return;
    }
    // Sample data need not be aligned: through an aligned copy.
    alignas(16) int16_t tmp[256];
    const uint8_t *p = base + 2 * (size_t)at;
    while (m > 0) {
        // Long runs go through the buffer in pieces: 600 samples take 256, 256 and 88.
        int k = m < 256 ? m : 256;
        std::memcpy(tmp, p, 2 * (size_t)k);
        SND_routines.s16tofloat(dst, tmp, k);
        dst += k;
        p += 2 * k;
        m -= k;
    }
}

void zeros(float *dst, int n)
{
    if (n > 0)
        std::memset(dst, 0, sizeof(float) * (size_t)n);
}

// ---- PCM ------------------------------------------------------------------

int pcmOneShot(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    // The end is reported only on the call after the last samples. The call that delivers them
    // pads with zeros and still returns the full count.
    if (s->next >= s->count)
        return -1;
    int m = s->count - s->next < count ? s->count - s->next : count;
    convert(s, s->data, s->next, m, dst);
    s->next += m;
    s->delivered += m;
    zeros(dst + m, count - m);
    return count;
}

int pcmLoop(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    int k = 0;
    while (k < count) {
        // The end sample itself plays, hence the + 1. With a loop of 100 to 199, next at 190 and
        // 20 samples wanted, ten come from 190 to 199 and ten from 100 to 109.
        int avail = s->loopEnd + 1 - s->next;
        int m = count - k < avail ? count - k : avail;
        convert(s, s->data, s->next, m, dst + k);
        s->next += m;
        k += m;
        if (s->next > s->loopEnd)
            s->next = s->loopStart;
    }
    s->delivered += count;
    return count;
}

// Reports the previous call's consumption, then takes the next block when
// the current one is used up; false when the feed has none.
bool streamBlock(Source *s)
{
    if (s->block.data && s->blockPos < s->block.count)
        return true;
    if (!s->feed || !s->feed->next)
        return false;
    // Filled apart from s->block, so that a feed with nothing to give leaves the current block as
    // it is.
    SndBlock b;
    if (!s->feed->next(s->feed->user, s->channel, &b))
        return false;
    s->block = b;
    s->blockPos = 0;
    if (!b.data)
        s->block.count = b.count > 0 ? b.count : 0;
    return true;
}

// Runs at the start of each streamed call, before a new block is asked for, so the feed learns of
// the last call's use first. Clearing the count keeps it from being reported twice.
void reportDone(Source *s)
{
    if (s->pendingDone && s->feed && s->feed->done)
        s->feed->done(s->feed->user, s->channel, s->pendingDone);
    s->pendingDone = 0;
}

int pcmStream(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    reportDone(s);
    int k = 0;
    while (k < count && streamBlock(s)) {
        int left = s->block.count - s->blockPos;
        // A block without samples is dropped and the feed asked again, so a feed must not hand out
        // empty blocks without end.
        if (left <= 0) {
            s->block.data = nullptr;
            s->block.count = 0;
            continue;
        }
        int m = count - k < left ? count - k : left;
        if (s->block.data)
            convert(s, s->block.data, s->blockPos, m, dst + k);
        else
            zeros(dst + k, m);
        s->blockPos += m;
        k += m;
        if (s->blockPos >= s->block.count) {
            s->block.data = nullptr;
            s->block.count = 0;
        }
    }
    zeros(dst + k, count - k);
    // Only samples that came from blocks count here, not the padding. A starved stream thus
    // returns fewer than count, even 0, but not the -1 of a one-shot source.
    s->pendingDone = k;
    s->delivered += k;
    return k;
}

// ---- ADPCM ----------------------------------------------------------------

// Copies held samples; returns how many.
int drainHold(Source *s, float *dst, int want)
{
    int m = s->holdCount - s->holdPos;
    if (m > want)
        m = want;
    if (m > 0) {
        std::memcpy(dst, s->hold + s->holdPos, sizeof(float) * (size_t)m);
        s->holdPos += m;
    }
    return m > 0 ? m : 0;
}

int adpcmOneShot(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    // Both must be used up: the last block may be decoded already while part of it still waits in
    // hold.
    if (s->holdPos >= s->holdCount && s->next >= s->count)
        return -1;
    int k = drainHold(s, dst, count);
    while (k < count && s->next < s->count) {
        // 15 bytes make 28 samples, so sample 56 starts at byte 30. While data is left, next stays
        // a multiple of 28, as only the last block can be shorter.
        const uint8_t *b = s->data + 15 * (size_t)(s->next / 28);
        int valid = s->count - s->next < 28 ? s->count - s->next : 28;
        // A whole block that fits is decoded straight into the output. Anything else goes through
        // hold, since the decoder writes 28 samples whatever is wanted.
        if (count - k >= 28 && valid == 28) {
            SND_routines.adpcm(dst + k, b, &s->x1, &s->x2);
            k += 28;
        } else {
            SND_routines.adpcm(s->hold, b, &s->x1, &s->x2);
            s->holdPos = 0;
            s->holdCount = valid;
            k += drainHold(s, dst + k, count - k);
        }
        s->next += valid;
    }
    s->delivered += k;
    zeros(dst + k, count - k);
    return count;
}

int adpcmLoop(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    int loopBlock = s->loopStart / 28;
    int k = 0;
    while (k < count) {
        k += drainHold(s, dst + k, count - k);
        if (k >= count)
            break;
        int holdStart;
        // Blocks depend on the samples before them, so a jump back needs the old history as well.
        // With a loop of 40 to 99 the loop block is 1, and its first 40 - 28 = 12 samples are
        // skipped.
        if (s->nextBlock * 28 > s->loopEnd) {
            // Back to the loop-start block with the history it had on the
            // first pass; its samples before the loop start are dropped.
            s->nextBlock = loopBlock;
            s->x1 = s->sx1;
            s->x2 = s->sx2;
            holdStart = s->loopStart - loopBlock * 28;
        } else {
            // The first pass always comes through this block, as the loop start is not behind the
            // loop end, so the history is there before the first jump needs it.
            if (s->nextBlock == loopBlock && !s->saved) {
                s->sx1 = s->x1;
                s->sx2 = s->x2;
                s->saved = 1;
            }
            holdStart = 0;
        }
        SND_routines.adpcm(s->hold, s->data + 15 * (size_t)s->nextBlock, &s->x1, &s->x2);
        // Cuts the block that holds the loop end: for a loop end of 99, block 3 starts at sample
        // 84 and keeps 100 - 84 = 16 samples.
        int end = s->loopEnd + 1 - s->nextBlock * 28;
        s->holdCount = end < 28 ? end : 28;
        s->holdPos = holdStart;
        s->nextBlock++;
    }
    s->delivered += count;
    return count;
}

int adpcmStream(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    reportDone(s);
    // Samples left over from an earlier block come first; they may outlast the block they were
    // decoded from.
    int k = drainHold(s, dst, count);
    while (k < count && streamBlock(s)) {
        int left = s->block.count - s->blockPos;
        if (left <= 0) {
            s->block.data = nullptr;
            s->block.count = 0;
            continue;
        }
        int valid = left < 28 ? left : 28;
        if (s->block.data) {
            const uint8_t *b = s->block.data + 15 * (size_t)(s->blockPos / 28);
            SND_routines.adpcm(s->hold, b, &s->x1, &s->x2);
        } else {
            zeros(s->hold, 28);
        }
        s->holdPos = 0;
        s->holdCount = valid;
        // The block's position counts decoded samples and can run ahead of the output by what hold
        // keeps. The feed is told only of delivered ones.
        s->blockPos += valid;
        if (s->blockPos >= s->block.count) {
            s->block.data = nullptr;
            s->block.count = 0;
        }
        int m = drainHold(s, dst + k, count - k);
        k += m;
    }
    zeros(dst + k, count - k);
    s->pendingDone = k;
    s->delivered += k;
    return k;
}

// ---- no decoder: silence ----------------------------------------------------

int silenceOneShot(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    // Keeps the count as a real decoder would, so the silent sound ends when the audible one would
    // have.
    if (s->next >= s->count)
        return -1;
    int m = s->count - s->next < count ? s->count - s->next : count;
    s->next += m;
    s->delivered += m;
    zeros(dst, count);
    return count;
}

int silenceLoop(SndNode *n, int count, float *, float *dst, int)
{
    src(n)->delivered += count;
    zeros(dst, count);
    return count;
}

// Takes the blocks as they come (so that the stream's time runs) and plays
// silence for them.
int silenceStream(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    reportDone(s);
    int k = 0;
    while (k < count && streamBlock(s)) {
        int left = s->block.count - s->blockPos;
        int m = count - k < left ? count - k : left;
        if (m > 0) {
            s->blockPos += m;
            k += m;
        }
        if (s->blockPos >= s->block.count) {
            s->block.data = nullptr;
            s->block.count = 0;
        }
    }
    zeros(dst, count);
    // The blocks are used up and reported at the normal rate although their data is not read.
    s->pendingDone = k;
    s->delivered += k;
    return k;
}

// ---- the speech codec -------------------------------------------------------------

int drainFrame(Lpc *l, float *dst, int want)
{
    int m = l->avail - l->pos;
    if (m > want)
        m = want;
    if (m <= 0)
        return 0;
    std::memcpy(dst, l->frame + l->pos, sizeof(float) * (size_t)m);
    l->pos += m;
    return m;
}

int lpcOneShot(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    Lpc *l = s->lpc;
    if (l->pos >= l->avail && s->next >= s->count)
        return -1;
    // The stream's start is read at the first call and not when the source is made; later frames
    // go on from the same reader and state.
    if (!l->started) {
        SND_bitstart(&l->reader, s->data, s->dataEnd);
        SND_lpcstart(&l->state, &l->reader);
        l->started = 1;
    }
    int k = drainFrame(l, dst, count);
    while (k < count && s->next < s->count) {
        SND_lpcdecode(&l->state, &l->reader, l->frame);
        l->pos = 0;
        // The decoder fills a whole frame, but the last one counts only up to the sample count.
        l->avail = s->count - s->next < SND_LPC_FRAME ? s->count - s->next : SND_LPC_FRAME;
        s->next += l->avail;
        k += drainFrame(l, dst + k, count - k);
    }
    s->delivered += k;
    zeros(dst + k, count - k);
    return count;
}

// Takes the next block: a block whose first byte is not 0 starts a bit
// stream, one whose first byte is 0 continues it at its second byte.
bool lpcBlock(Source *s)
{
    if (!s->feed || !s->feed->next)
        return false;
    SndBlock b;
    if (!s->feed->next(s->feed->user, s->channel, &b))
        return false;
    s->block = b;
    s->block.count = b.count > 0 ? b.count : 0;
    s->blockPos = 0;
    Lpc *l = s->lpc;
    if (b.data && b.bytes > 0) {
        if (b.data[0] != 0) {
            SND_bitstart(&l->reader, b.data, b.data + b.bytes);
            SND_lpcstart(&l->state, &l->reader);
        } else {
            // The decoder state is left alone here, so the speech carries on across the block
            // border; only the reader moves to the new bytes.
            SND_bitstart(&l->reader, b.data + 1, b.data + b.bytes);
        }
    }
    return true;
}

int lpcStream(SndNode *n, int count, float *, float *dst, int)
{
    Source *s = src(n);
    Lpc *l = s->lpc;
    reportDone(s);
    int k = drainFrame(l, dst, count);
    while (k < count) {
        // Both values start at zero, so the first call fetches a block too. This test does not
        // look at the data pointer, so a block without data plays its full count as silence.
        if (s->block.count - s->blockPos <= 0 && !lpcBlock(s))
            break;
        int left = s->block.count - s->blockPos;
        if (left <= 0)
            continue;
        if (s->block.data && s->block.bytes > 0)
            SND_lpcdecode(&l->state, &l->reader, l->frame);
        else
            std::memset(l->frame, 0, sizeof l->frame);
        l->pos = 0;
        // Each block ends its last frame: samples of the frame beyond the block's count are not
        // played, and the next block starts with a new one.
        l->avail = left < SND_LPC_FRAME ? left : SND_LPC_FRAME;
        s->blockPos += l->avail;
        k += drainFrame(l, dst + k, count - k);
    }
    zeros(dst + k, count - k);
    s->pendingDone = k;
    s->delivered += k;
    return k;
}

// The codec part is a heap block of its own, which freeing the Source would not return. The hook
// is set only for sources that have one.
void releaseLpc(SndNode *n)
{
    Source *s = src(n);
    SNDHEAP_free(s->lpc);
    s->lpc = nullptr;
}

// The codec table: a group of three (one-shot, looping, streamed) per
// codec group; groups without a decoder play silence.
const SND_processfunction codecTable[24] = {
    pcmOneShot, pcmLoop, pcmStream,             // 0 PCM
    pcmOneShot, pcmLoop, pcmStream,             // 3 PCM
    adpcmOneShot, adpcmLoop, adpcmStream,       // 6 ADPCM
    lpcOneShot, lpcOneShot, lpcStream,          // 9 speech codec (no looping)
    silenceOneShot, silenceLoop, silenceStream, // 12
    silenceOneShot, silenceLoop, silenceStream, // 15
    silenceOneShot, silenceLoop, silenceStream, // 18
    silenceOneShot, silenceLoop, silenceStream, // 21
};

} // namespace

// The result is the index of the group's first entry in codecTable, to which the variant 0, 1 or 2
// is added. An unknown codec is treated as PCM.
int SND_codecgroup(int codec)
{
    switch (codec) {
    case 9: return 0;
    case 7: case 8: return 3;
    case 10: return 6;
    case 4: return 9;
    case 14: return 12;
    case 15: return 15;
    case 16: return 18;
    case 64: return 21;
    default: return 0;
    }
}

// Matters only to convert(), so only for PCM; codec 9 is the 8-bit one.
int SND_codec16(int codec) { return codec != 9; }

// The groups from 12 up are those that play silence. An unknown codec falls into group 0 and so
// counts as decodable.
int SND_codecdecodes(int codec) { return SND_codecgroup(codec) <= 9; }

// Adds the decoded samples not yet delivered to those left in the current stream block. For a
// source in memory the block is empty, so its undecoded data is not counted.
int SND_sourceheld(SndNode *n)
{
    const Source *s = src(n);
    int held = s->lpc ? s->lpc->avail - s->lpc->pos : s->holdCount - s->holdPos;
    int left = s->block.count - s->blockPos;
    return (held > 0 ? held : 0) + (left > 0 ? left : 0);
}

int SND_sourcevariant(int32_t sampleCount, int32_t loopEnd)
{
    // A count of zero marks a stream, whatever the loop says; otherwise a loop end of 0 or less
    // means no loop.
    if (sampleCount == 0)
        return 2;
    return loopEnd > 0 ? 1 : 0;
}

void SND_sourceinit()
{
    // The cast makes the byte signed: 0x80 becomes -128 * 256 = -32768 and 0x7F becomes 32512.
    for (int b = 0; b < 256; b++)
        SND_8bittable[b] = (float)((int8_t)b * 256);
    for (int s = 0; s < 16; s++)
        for (int n = 0; n < 16; n++) {
            // Nibbles 8 to 15 are negative, 15 being -1. The shift works on the integer and rounds
            // down, so for shift 13 nibble 15 gives -1 but nibble 1 gives 0.
            int v = n < 8 ? n : n - 16;
            SND_nibbletable[s][n] = (float)((v * 4096) >> s);
        }
}

SndNode *SND_makesource(const SndSourceSetup *setup, int (**pos)(SndNode *))
{
    Source *s = static_cast<Source *>(SNDHEAP_alloc((int)sizeof(Source)));
    if (!s)
        return nullptr;
    // The process functions rely on the zeros: nothing held, no block taken, nothing to report,
    // the speech stream not started.
    std::memset(s, 0, sizeof *s);
    int variant = SND_sourcevariant(setup->sampleCount, setup->loopEnd);
    s->node.process = codecTable[SND_codecgroup(setup->codec) + variant];
    // Only the pointer is kept, so the data has to stay in place as long as the source plays.
    s->data = setup->data;
    s->count = setup->sampleCount > 0 ? setup->sampleCount : 0;
    s->is16 = SND_codec16(setup->codec);
    // The loop lies within the data.
    s->loopEnd = setup->loopEnd < s->count - 1 ? setup->loopEnd : s->count - 1;
    // Limited after the end, so the loop keeps at least one sample: in 1000 samples a loop of 1500
    // to 1200 becomes 999 to 999.
    s->loopStart = setup->loopStart < 0 ? 0 : setup->loopStart > s->loopEnd ? s->loopEnd : setup->loopStart;
    s->feed = setup->feed;
    s->channel = setup->channel;
    // Without an end the speech reader gets an empty range and not an unbounded one.
    s->dataEnd = setup->dataEnd ? setup->dataEnd : setup->data;
    if (SND_codecgroup(setup->codec) == 9) {
        SND_lpcinit();
        s->lpc = static_cast<Lpc *>(SNDHEAP_alloc((int)sizeof(Lpc)));
        if (!s->lpc) {
            // A failed second allocation gives the first one back, and *pos is left unwritten.
            SNDHEAP_free(s);
            return nullptr;
        }
        std::memset(s->lpc, 0, sizeof *s->lpc);
        s->node.release = releaseLpc;
    }
    *pos = position;
    return &s->node;
}
