// The time-stretch node: plays a channel faster or slower at the same
// pitch by pitch-synchronous splicing. The channel's table gives the frame
// length and, for each frame of input, the offset at which a splice may
// join it: byte 0 not used; byte 1 half the frame length (N = 2 x byte 1);
// bytes 2..5 the input samples it covers (little-endian); then one byte a
// frame. Ratio > 1 plays faster, < 1 slower (value / 4096, 0.5..2.0).
//
// For each frame, with offset o and s = o + N / 2, expected input c =
// ratio x N and drift the input taken beyond what was expected so far:
// - ratio < 1: repeating s samples (2N - s input for 2N output) when its
//   drift is no further from 0 than copying's;
// - otherwise: skipping s samples (s + N input for N output) on the same
//   condition;
// - else the frame is copied (N for N).
// A splice joins its two segments with a linear cross-fade over N samples.
// Past the samples the table covers, requests pass straight through. On
// streamed data the node waits (produces 0) until the stream player holds
// every input sample a request needs.
#pragma once

#include "sound/library/sndmix.h"

#include <cstdint>

enum { SND_STRETCH_COPY = 0, SND_STRETCH_REPEAT = 1, SND_STRETCH_SKIP = 2 };

struct SndStretchStep {
    int kind;        // SND_STRETCH_*
    int input;       // input samples taken
    int output;      // output samples made
    int bytes;       // table bytes used
    float drift;     // the drift after the step
};
// The decision for a frame.
SndStretchStep SND_stretchdecide(float ratio, float drift, int n, int offset);
// The ratio of a stretch value: value / 4096 within 0.5..2.0.
float SND_stretchratio(int value);

// A time-stretch node over a table of length bytes (null when the table is
// shorter than 6 bytes, its frame length 0, or the heap is full).
SndNode *SND_makestretch(const uint8_t *table, int length);
// Makes a stretch node read streamed input: it then produces nothing (0)
// until the feed's pending samples and what the source holds cover all
// the input a request needs.
struct SndBlockFeed;
void SND_stretchstream(SndNode *node, const SndBlockFeed *feed, int channel, SndNode *source);
void SND_stretchset(SndNode *node, float ratio);
float SND_stretchget(const SndNode *node);
// Splices made so far (tests).
int SND_stretchsplices(const SndNode *node);
