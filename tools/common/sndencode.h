// Sample encoders of the sound tools: 16-bit and signed 8-bit PCM, and the
// 4-bit ADPCM of 15-byte blocks (28 samples each). The ADPCM encoder picks
// the filter pair and the shift of each block by the least squared error,
// following the decoder's own arithmetic, so that the history it carries is
// exactly the one the library will have.
#pragma once

#include "sound/library/sndmix.h"
#include "sound/library/sndsrc.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline void SNDENC_pcm16(const std::vector<int16_t> &in, std::vector<uint8_t> &out)
{
    for (int16_t s : in) {
        out.push_back((uint8_t)(s & 0xFF));
        out.push_back((uint8_t)((uint16_t)s >> 8));
    }
}

inline void SNDENC_pcm8(const std::vector<int16_t> &in, std::vector<uint8_t> &out)
{
    for (int16_t s : in) {
        int v = (s + 128) >> 8;
        out.push_back((uint8_t)(int8_t)(v > 127 ? 127 : v < -128 ? -128 : v));
    }
}

// Encodes in whole blocks; the last block is padded with zeros.
inline void SNDENC_adpcm(const std::vector<int16_t> &in, std::vector<uint8_t> &out)
{
    SND_sourceinit();
    float x1 = 0, x2 = 0;
    for (size_t at = 0; at < in.size(); at += 28) {
        float s[28];
        for (int i = 0; i < 28; i++)
            s[i] = at + i < in.size() ? (float)in[at + i] : 0.0f;
        double bestErr = -1;
        uint8_t best[15] = {0};
        float bx1 = 0, bx2 = 0;
        for (int f = 0; f < 4; f++) {
            for (int sh = 0; sh < 16; sh++) {
                uint8_t blk[15] = {0};
                blk[0] = (uint8_t)(f << 4 | sh);
                float c1 = SND_adpcmfilter[f][0], c2 = SND_adpcmfilter[f][1];
                float y1 = x1, y2 = x2;
                double err = 0;
                float stepSize = (float)(4096 >> sh);
                for (int i = 0; i < 28; i++) {
                    float pred = c1 * y1 + c2 * y2;
                    // The nibble whose table value lands closest.
                    int guess = (int)((s[i] - pred) / (stepSize > 0 ? stepSize : 1.0f));
                    int bestNib = 0;
                    float bestDiff = -1, bestY = 0;
                    for (int d = -1; d <= 1; d++) {
                        int v = guess + d;
                        if (v < -8 || v > 7)
                            continue;
                        float y = pred + SND_nibbletable[sh][v & 15];
                        float diff = (y - s[i]) * (y - s[i]);
                        if (bestDiff < 0 || diff < bestDiff) {
                            bestDiff = diff;
                            bestNib = v & 15;
                            bestY = y;
                        }
                    }
                    if (bestDiff < 0) {
                        int v = guess < -8 ? -8 : 7;
                        bestNib = v & 15;
                        bestY = pred + SND_nibbletable[sh][bestNib];
                        bestDiff = (bestY - s[i]) * (bestY - s[i]);
                    }
                    err += bestDiff;
                    blk[1 + i / 2] |= (uint8_t)((i & 1) ? bestNib : bestNib << 4);
                    y2 = y1;
                    y1 = bestY;
                }
                if (bestErr < 0 || err < bestErr) {
                    bestErr = err;
                    std::memcpy(best, blk, 15);
                    bx1 = y1;
                    bx2 = y2;
                }
            }
        }
        out.insert(out.end(), best, best + 15);
        x1 = bx1;
        x2 = bx2;
    }
}
