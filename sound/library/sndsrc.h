// Sample sources: the last node of a mixer channel's chain. Asked for n
// samples, a source delivers n floats of one channel at the sound's own rate
// and at 16-bit scale. Kinds: 16-bit PCM, signed 8-bit PCM, the 4-bit
// ADPCM of 15-byte blocks (28 samples each) and the speech codec of
// sound/library/sndlpc.h; each in three variants: one-shot and looping from
// memory (the speech codec does not loop), and streamed from a block feed.
//
// A memory source answers -1 once it has delivered everything; a streamed
// source pads with zeros and answers what it delivered (0 when nothing).
#pragma once

#include "sound/library/sndmix.h"

#include <cstdint>

// One block handed to a streamed source.
struct SndBlock {
    const uint8_t *data; // null: a block without data (silence)
    int count;           // samples
    int first;           // the first block of its item
    int bytes;           // bytes readable from data (to the end of its chunk)
};

// Where a streamed source takes its blocks from (the stream player).
struct SndBlockFeed {
    // 1 with a block for the channel, 0 when none is pending.
    int (*next)(void *user, int channel, SndBlock *block);
    // Samples of the previous call's blocks now consumed.
    void (*done)(void *user, int channel, int samples);
    // Samples of the channel's blocks not yet taken.
    int (*available)(void *user, int channel);
    void *user;
};

struct SndSourceSetup {
    const uint8_t *data;
    const uint8_t *dataEnd; // where readable data ends (variable-length codecs)
    int channel;          // within its voice
    int channels;
    int32_t sampleCount;  // 0 = streamed
    int32_t loopStart, loopEnd;
    int codec;
    int slot;
    const SndBlockFeed *feed;
};

// The codec byte's group (0 PCM, 3 PCM, 6 ADPCM, 9 speech, 12..21 none).
int SND_codecgroup(int codec);
// 1 when the codec's samples are 16-bit (group 0 and 3 PCM).
int SND_codec16(int codec);
// Variant: 0 one-shot, 1 looping, 2 streamed.
int SND_sourcevariant(int32_t sampleCount, int32_t loopEnd);

// Builds the conversion tables (8-bit and ADPCM nibble tables).
void SND_sourceinit();
// Makes the source node of a channel from the heap; its position function
// is written to *position. Null when the heap is full.
SndNode *SND_makesource(const SndSourceSetup *setup, int (**position)(SndNode *));

// Samples a streamed source holds and has not delivered yet (the rest of
// its block and of a decoded block).
int SND_sourceheld(SndNode *source);
// 1 when the codec has a decoder (its samples can be decoded ahead, as for
// an upload into a hardware buffer).
int SND_codecdecodes(int codec);

extern float SND_8bittable[256];
extern float SND_nibbletable[16][16];
extern const float SND_adpcmfilter[4][2];
