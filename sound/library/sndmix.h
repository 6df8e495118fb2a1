// The software mixer: every software voice channel owns a mixer channel
// with a chain of processing nodes (a source, then optional time-stretch,
// resampler, high-pass and low-pass stages). The mixer pulls float samples
// through each chain, adds them into one float accumulator per output
// channel with per-channel levels, and converts the accumulators to 16 bits.
//
// Levels are integers with 32,767 as unity (a level times 32,769 / 2^30 is
// the float gain); samples are floats at 16-bit scale. Blocks are at most
// 256 samples. The inner loops exist in a plain and an SSE member, chosen
// once from the processor's features; both give the same bits.
#pragma once

#include "sound/library/sndvoice.h"

#include <cstdint>

enum { SND_ORDER_SOURCE = 240, SND_ORDER_STRETCH = 200, SND_ORDER_RESAMPLER = 160,
       SND_ORDER_HIGHPASS = 80, SND_ORDER_LOWPASS = 40 };

// What the output hands the mixer.
struct SndMixerSetup {
    int rate;            // output rate, Hz
    int channels;        // mixer channels (software voice slots)
    int outChannels;     // 1..4
    int interleaved;     // one interleaved stereo buffer
    void (*end)(int slot); // a channel's source ended
};

struct SndMixChannel {
    uint8_t state;       // 0 free, 1 set up, 2 playing
    uint8_t rampPending;
    int32_t send;        // route send 0..127 << 8
    int32_t sendGain;    // 1.5 x (volume x send >> 15)
    int32_t volume, targetVolume;
    int32_t levels[4], targetLevels[4];
    SndNode *chain;
    int (*position)(SndNode *source);
    SndNode *source, *stretch, *resampler, *lowpass, *highpass;
};

// The processor's routine families.
struct SndMixRoutines {
    // dst[i] += gain x src[i]
    void (*add)(float *dst, const float *src, int n, float gain);
    // 16-bit samples to floats
    void (*s16tofloat)(float *dst, const int16_t *src, int n);
    // one 15-byte ADPCM block into 28 floats; x1, x2 the filter history
    void (*adpcm)(float *dst, const uint8_t *block, float *x1, float *x2);
    // interpolation of count outputs from in at 16.16 position pos by step;
    // returns the end position (input index in the upper half)
    uint32_t (*linear)(float *dst, const float *in, int count, uint32_t pos, uint32_t step);
    uint32_t (*cubic)(float *dst, const float *in, int count, uint32_t pos, uint32_t step);
};

// The members: 0 plain, 1 SSE, 2 the third kind (filled with the plain ones).
extern const SndMixRoutines SND_routinesets[3];
// The members in use.
extern SndMixRoutines SND_routines;
// Processor class: 1 plain, +2 SSE, +4 the third kind.
int SND_probecpu();
// Chooses the members for a processor class (0 allowed: plain only).
void SND_selectmixroutines(int cpuclass);
// Which set each family took (0, 1 or 2), in the order add, s16tofloat,
// adpcm, interpolation.
void SND_routinechoice(int out[4]);

extern SndMixChannel *SND_mixchannels;
extern int SND_mixchannelcount;
extern SndMixerSetup SND_mixer;

int SND_mixinit(const SndMixerSetup *setup);
void SND_mixfree();
// Sets up the mixer channels of a voice; 1 on success.
int SND_mixopen(SndOutChannel *out, int slot, const SndChannelSetup *setup);
void SND_mixstart(SndOutChannel *out);
void SND_mixsetlevels(int slot, int volume, const int16_t gains[4]);
void SND_mixstopchannel(int slot);
// Renders count frames; out[i] is output channel i's pointer (interleaved:
// out[0] takes the frames).
void SND_mix(int16_t *out[4], int count);
void SND_setquality(int value);
int SND_mixquality();

void SND_insertnode(int slot, SndNode *node);
void SND_removenode(int slot, SndNode *node);
// The same on any chain: inserted before the first node whose order is not
// smaller than its own; unlinked.
void SND_chaininsert(SndNode **chain, SndNode *node);
void SND_chainremove(SndNode **chain, SndNode *node);

// Pulls count samples from a node into dst.
inline int SND_pull(SndNode *node, int count, float *work, float *dst)
{
    return node ? node->process(node, count, work, dst, node->param) : -1;
}

// Float gain of a level.
float SND_levelgain(int level);
// Rounds and clamps floats to 16-bit samples.
void SND_tosample16(int16_t *dst, const float *src, int n);
