// The speech codec (codec 4): linear prediction with frames of 432 samples
// in four subframes of 108. Its fixed data (the two reflection-coefficient
// quantisers and the prefix code of voiced pulses) and its synthesis live
// here, shared by the decoder of the sample sources and by the encoder of
// the tools, so that both always agree.
//
// Bit stream: bits are read least significant first, a byte at a time.
// Stream start: 1 bit (always 1, so that the first byte is never 0);
// 4 bits v: voicing threshold T = 32 - v; 4 bits: base gain G0 = (v + 1) x 8;
// 6 bits: gain ratio r = 1.04 + 0.001 v; gains G[k] = G0 r^k, k = 0..63.
// Frame: reflection coefficients k1..k4 (6-bit indices into the 64-entry
// quantiser), k5..k12 (5-bit indices into the 32-entry one); the frame is
// voiced when k1's index is below T. Four subframes: lag 108 + 8 bits,
// pitch gain (4 bits) / 15, excitation gain G[6 bits], grid 1 bit, sparse
// 1 bit, then 54 pulses on every second position from the grid: voiced by
// the prefix code (0, +-1..+-5, a run of 7 + 6 bits zeros, or an escape of
// magnitude 7 + the 1 bits before a 0, then a sign bit, 1 positive);
// unvoiced 01 -> -2, 11 -> +2 (2 bits), else 0 (1 bit). Without sparse,
// the other positions are filled by a six-tap half-band interpolator and
// the gain is halved. Excitation = gain x pulse + pitch gain x the
// excitation lag samples back. Synthesis: the coefficients move from the
// previous frame's to the new in four steps; 3 x 12 samples with the first
// three steps, then 396 with the new ones, through a 12th-order all-pole
// filter.
//
// In a stream each data block starts either a bit stream (first byte not 0)
// or continues the previous one at its second byte (first byte 0); the
// tools write whole frames per block, each block padded to a byte.
#pragma once

#include <cstdint>
#include <vector>

enum { SND_LPC_FRAME = 432, SND_LPC_SUB = 108, SND_LPC_PULSES = 54, SND_LPC_ORDER = 12,
       SND_LPC_HISTORY = 364 }; // lags reach 108 + 255

extern float SND_lpck64[64];  // k1..k4, ascending
extern float SND_lpck32[32];  // k5..k12, ascending
// Builds the quantisers and the prefix code's lookup (idempotent).
void SND_lpcinit();

// A bit reader over [p, end): past the end it reads zeros.
struct SndBitReader {
    const uint8_t *p, *end;
    uint32_t bits;
    int count;
};
void SND_bitstart(SndBitReader *r, const uint8_t *p, const uint8_t *end);
uint32_t SND_bits(SndBitReader *r, int n);
// Bits consumed so far can be told by the tools from the byte position.

// One decoded frame's parameters.
struct SndLpcSub {
    int lag, pitchGain, gain, grid, sparse;
    int pulse[SND_LPC_PULSES];
};
struct SndLpcFrame {
    int k[SND_LPC_ORDER]; // quantiser indices
    SndLpcSub sub[4];
};

// The decoder's state: stream parameters and the synthesis history.
struct SndLpcState {
    int threshold;
    float gains[64];
    float k[SND_LPC_ORDER];         // previous frame's coefficients
    float memory[SND_LPC_ORDER];    // the filter's last outputs, newest first
    float history[SND_LPC_HISTORY]; // the last excitation samples, oldest first
};

// Reads a stream start (the marker bit and the gain parameters) and clears
// the history.
void SND_lpcstart(SndLpcState *s, SndBitReader *r);
// The stream parameters as written.
void SND_lpcstartparams(SndLpcState *s, int voicing, int base, int ratio);
// Reads one frame's parameters.
void SND_lpcreadframe(const SndLpcState *s, SndBitReader *r, SndLpcFrame *f);
// The frame's 432 samples (floats at 16-bit scale); advances the state.
void SND_lpcsynth(SndLpcState *s, const SndLpcFrame *f, float out[SND_LPC_FRAME]);
// Reads and synthesises one frame.
void SND_lpcdecode(SndLpcState *s, SndBitReader *r, float out[SND_LPC_FRAME]);

// Encodes mono samples: one bit stream (start and frames, the last frame
// padded with silence). With framesPerBlock > 0 the frames are split into
// blocks: each block's bytes are appended to blocks, the first starting
// the bit stream, the others beginning with a 0 byte.
std::vector<uint8_t> SND_lpcencode(const std::vector<int16_t> &samples, int framesPerBlock = 0,
                                   std::vector<std::vector<uint8_t>> *blocks = nullptr);
