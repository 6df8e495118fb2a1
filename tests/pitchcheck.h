// The strongest frequency of a stretch of sound, for the tests that check a
// sound plays at its own pitch in a mix.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The strongest frequency (a 25 Hz grid from 1 kHz to just under half the
// rate) of 200 ms of the first channel of interleaved 16-bit samples
// (frames of them, channels a frame), from fromS seconds in.
inline double dominantFrequency(const int16_t *samples, size_t frames, int channels, int rate, double fromS)
{
    const size_t ch = (size_t)channels, from = (size_t)(fromS * rate), to = std::min(from + (size_t)(0.2 * rate), frames);
    double best = 0, bestF = 0;
    for (double f = 1000; f < 0.48 * rate; f += 25) {
        const double c = 2 * std::cos(6.283185307179586 * f / rate);
        double a = 0, b = 0;
        for (size_t i = from; i < to; i++) {
            const double n = samples[ch * i] + c * a - b;
            b = a;
            a = n;
        }
        const double power = a * a + b * b - c * a * b;
        if (power > best) {
            best = power;
            bestF = f;
        }
    }
    return bestF;
}
