// Processing nodes between a source and the mixer: the resampler (order
// 160), the 9-tap FIR high-pass (80), the one-pole low-pass (40) and the
// effect nodes of the library's users; and the mixer's reverb, a network of
// filtered allpass delay lines fed by every channel's send. Each filter node
// is made the first time its parameter turns active and removed when it
// returns to neutral, so an unfiltered voice costs nothing.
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

// Low-pass y = (1 - c) y + c x: c < 1.0 makes (or keeps) the node, c >= 1.0
// removes it.
void SND_mixsetlowpass(int slot, float c);
// The 9-tap FIR high-pass at a cutoff in Hz; 0 or less removes it.
void SND_mixsethighpass(int slot, int cutoff);
// The same on any chain (the hardware streaming chains): the node kept in
// *node, made at the given order.
void SND_chainlowpass(SndNode **chain, SndNode **node, float c, int order, int param);
void SND_chainhighpass(SndNode **chain, SndNode **node, int cutoff, int rate, int order, int param);
// The filter nodes of a channel (null when absent).
SndNode *SND_mixlowpass(int slot);
SndNode *SND_mixhighpass(int slot);

// The high-pass design for a cutoff a at rate r: taps[0..4], taps[4] the
// centre, taps[j] at distance 4 - j from it.
void SND_firdesign(double taps[5], double a, double r);
// Sine and cosine by seven-term Taylor series after reducing the angle
// below 2 pi.
double SND_sine(double x);
double SND_cosine(double x);
// A high-pass node on its own (tests drive it directly).
SndNode *SND_makehighpass(int cutoff, int rate);

// A caller-defined processing node.
struct SndEffect {
    int size;                                         // bytes of the node, SndNode first
    void (*setup)(SndNode *node, void *user, int value);
    void *user;
    int order;
    SND_processfunction process;
    void (*release)(SndNode *node);
};
int SND_addeffect(int slot, int value, const SndEffect *effect);
int SND_removeeffect(int slot, int order);

// The reverb. A preset record: bytes 4, 5, 6 the lines of the input stage,
// the first and the second branch; byte 7 the decay; from byte 8 four bytes
// a line: delay in ms (16-bit big-endian), coefficient, damping (signed).
extern const uint8_t SND_reverbpreset[24];
// Builds the lines for an output rate (null: the built-in preset); -9 when
// the heap cannot hold them.
int SND_reverbinit(int rate, const uint8_t *preset);
void SND_reverbfree();
// 1 while a reverb exists.
int SND_reverbactive();
// The length of line i (0 when there is none).
int SND_reverbline(int i);
// Blocks the reverb has seen without a send (2000 and more: idle).
int SND_reverbidle();
// A channel's send: adds gain x samples into the reverb input at offset.
void SND_reverbsend(const float *samples, int n, int sendGain, int offset);
// The mixer's post-mix effect: adds its output into the accumulators.
void SND_reverbprocess(float *acc[4], int n);
// The effect route hook: environment 0 removes the reverb, any other starts
// it at the output rate.
void SND_applyeffect(int environment, int param1, int param2);
