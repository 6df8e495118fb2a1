// Processing nodes between a source and the mixer: the resampler (order
// 160), and the hooks of the later stages (time-stretch, filters, reverb).
//
// The resampler: 16.16 position and step, the step at most 4.0; linear
// interpolation keeps two samples of history and leads by none, the cubic
// (Catmull-Rom) one, made when the quality is 50 or more, keeps four and
// leads by one. Output is delayed by history - lead samples, even at a step
// of exactly 1.0, so that changing the step never jumps.
#pragma once

#include "sound/library/sndmix.h"

#include <cstdint>

enum { SND_MAXSTEP = 4 << 16 };

// Creates the resampler of a mixer channel when missing and sets its step.
void SND_mixsetrate(int slot, uint32_t step);
// The resampler's step and kind (1 cubic, 0 linear); -1 without one.
int SND_mixresampler(int slot, uint32_t *step);
// A resampler node on its own, from the heap (tests drive it directly).
SndNode *SND_makeresampler(int cubic);
void SND_resamplerstep(SndNode *node, uint32_t step);

// The time-stretch ratio of a channel that has a time-stretch node.
void SND_mixsetstretch(int slot, int value);
// The mixer's post-mix effect: adds its output into the accumulators.
void SND_reverbprocess(float *acc[4], int n);
