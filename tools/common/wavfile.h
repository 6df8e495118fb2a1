// 16-bit PCM wave files for the sound tools: reading (the "fmt " and "data"
// chunks of a RIFF WAVE file; other chunks are skipped) and writing.
#pragma once

#include "cmn/bytes.h"
#include "tools/common/toolfile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Converts between 16-bit PCM wave files and samples in memory. WAV_read loads the whole file and
// walks its chunks until a fmt chunk has been accepted and a data chunk follows; WAV_write puts a
// fixed 44-byte header before the samples. With interleaving, channel c of frame n is sample n *
// channels + c.
struct WavData {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved frames
};

// Reads a 16-bit PCM wave file; false with a reason on anything else.
inline bool WAV_read(const std::string &path, WavData &out, std::string &why)
{
    std::vector<uint8_t> f;
    if (!TOOL_readFile(path, f)) {
        why = "cannot read " + path;
        return false;
    }
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) || std::memcmp(f.data() + 8, "WAVE", 4)) {
        why = path + " is not a RIFF WAVE file";
        return false;
    }
    size_t p = 12;
    bool haveFmt = false;
    while (p + 8 <= f.size()) {
        uint32_t len = bytes::getLE32(f.data() + p + 4);
        const uint8_t *body = f.data() + p + 8;
        // Compared with the bytes that remain, which cannot go below zero because the loop has
        // made sure of the 8-byte chunk header.
        if (len > f.size() - p - 8) {
            why = path + ": a chunk runs past the end";
            return false;
        }
        if (!std::memcmp(f.data() + p, "fmt ", 4) && len >= 16) {
            int format = bytes::getLE16(body);
            // out is filled before the values are checked, so its contents count only when the
            // function returns true.
            out.channels = bytes::getLE16(body + 2);
            out.rate = (int)bytes::getLE32(body + 4);
            int bits = bytes::getLE16(body + 14);
            if (format != 1 || bits != 16 || out.channels < 1 || out.channels > 4 || out.rate <= 0) {
                why = path + ": only 16-bit PCM with 1 to 4 channels is read";
                return false;
            }
            haveFmt = true;
        } else if (!std::memcmp(f.data() + p, "data", 4) && haveFmt) {
            // An odd last byte and an incomplete last frame are dropped: 15 bytes of stereo make 7
            // samples, of which 6 are kept.
            size_t n = len / 2;
            out.samples.resize(n - n % (size_t)out.channels);
            for (size_t i = 0; i < out.samples.size(); i++)
                out.samples[i] = (int16_t)bytes::getLE16(body + 2 * i);
            return true;
        }
        // Chunks are padded to an even length that len does not include: a length of 5 moves p on
        // by 14.
        p += 8 + len + (len & 1);
    }
    why = path + ": no fmt and data chunks";
    return false;
}

// rate and channels are written unchecked, and samples should hold whole frames.
inline bool WAV_write(const std::string &path, int rate, int channels, const std::vector<int16_t> &samples)
{
    std::vector<uint8_t> f(44 + 2 * samples.size());
    uint8_t *p = f.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 100 samples give 236 in a file of 244.
    bytes::putLE32(p + 4, (uint32_t)(36 + 2 * samples.size()));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    bytes::putLE32(p + 16, 16);
    bytes::putLE16(p + 20, 1);
    bytes::putLE16(p + 22, (uint16_t)channels);
    bytes::putLE32(p + 24, (uint32_t)rate);
    bytes::putLE32(p + 28, (uint32_t)(rate * channels * 2));
    bytes::putLE16(p + 32, (uint16_t)(channels * 2));
    bytes::putLE16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    bytes::putLE32(p + 40, (uint32_t)(2 * samples.size()));
    for (size_t i = 0; i < samples.size(); i++)
        bytes::putLE16(p + 44 + 2 * i, (uint16_t)samples[i]);
    return TOOL_writeFile(path, f);
}
