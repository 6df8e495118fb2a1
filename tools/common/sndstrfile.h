// Audio stream files of the sound tools: a header chunk with the format's
// tags, a block-count chunk, data chunks of one block each and an end
// chunk (the chunk layout of sound/library/sndstream.h).
#pragma once

#include "cmn/bytes.h"
#include "sound/library/sndstream.h"
#include "sound/library/sndlpc.h"
#include "tools/common/sndencode.h"

#include <cstdint>
#include <string>
#include <vector>

inline void SNDSTR_chunk(std::vector<uint8_t> &out, uint32_t tag, const std::vector<uint8_t> &body)
{
    uint8_t h[8];
    bytes::putLE32(h, tag);
    bytes::putLE32(h + 4, (uint32_t)(8 + body.size()));
    out.insert(out.end(), h, h + 8);
    out.insert(out.end(), body.begin(), body.end());
}

inline void SNDSTR_tag(std::vector<uint8_t> &out, int tag, int64_t v, int len)
{
    out.push_back((uint8_t)tag);
    out.push_back((uint8_t)len);
    for (int i = len - 1; i >= 0; i--)
        out.push_back((uint8_t)((uint64_t)v >> (8 * i)));
}

// The header chunk's body for a format and a sample total.
inline std::vector<uint8_t> SNDSTR_header(int rate, int channels, int codec, int64_t total)
{
    std::vector<uint8_t> b(4, 0);
    SNDSTR_tag(b, 132, rate, 2);
    SNDSTR_tag(b, 130, channels, 1);
    SNDSTR_tag(b, 160, codec, 1);
    SNDSTR_tag(b, 133, total, 4);
    b.push_back(255);
    return b;
}

// Encodes interleaved samples as one stream item: codec 0 (16-bit), 9
// (8-bit), 10 (ADPCM; blocks rounded to whole 28-sample units) or 4 (the
// speech codec; blocks rounded to whole 432-sample frames). Each
// data block holds block samples per channel (the last one the rest).
inline std::vector<uint8_t> SNDSTR_encode(const std::vector<int16_t> &interleaved, int channels, int rate, int codec,
                                          int block)
{
    size_t frames = interleaved.size() / (size_t)channels;
    if (codec == 10)
        block = (block + 27) / 28 * 28;
    if (codec == 4)
        block = (block + SND_LPC_FRAME - 1) / SND_LPC_FRAME * SND_LPC_FRAME;
    if (block < 1)
        block = 1;
    std::vector<std::vector<uint8_t>> coded((size_t)channels);
    // The speech codec codes whole frames: one piece of bit stream per block.
    std::vector<std::vector<std::vector<uint8_t>>> pieces((size_t)channels);
    for (int c = 0; c < channels; c++) {
        std::vector<int16_t> one(frames);
        for (size_t i = 0; i < frames; i++)
            one[i] = interleaved[i * (size_t)channels + (size_t)c];
        if (codec == 4)
            SND_lpcencode(one, block / SND_LPC_FRAME, &pieces[(size_t)c]);
        else if (codec == 9)
            SNDENC_pcm8(one, coded[(size_t)c]);
        else if (codec == 10)
            SNDENC_adpcm(one, coded[(size_t)c]);
        else
            SNDENC_pcm16(one, coded[(size_t)c]);
    }
    size_t blocks = (frames + (size_t)block - 1) / (size_t)block;
    std::vector<uint8_t> out;
    SNDSTR_chunk(out, SND_CHUNK_HEADER, SNDSTR_header(rate, channels, codec, (int64_t)frames));
    std::vector<uint8_t> count(4);
    bytes::putLE32(count.data(), (uint32_t)blocks);
    SNDSTR_chunk(out, SND_CHUNK_COUNT, count);
    for (size_t b = 0; b < blocks; b++) {
        size_t from = b * (size_t)block, n = frames - from < (size_t)block ? frames - from : (size_t)block;
        size_t bytesFrom = (size_t)SND_databytes(codec, (int64_t)from);
        size_t bytesN = (size_t)SND_databytes(codec, (int64_t)n);
        std::vector<uint8_t> body(4 + 4 * (size_t)channels);
        bytes::putLE32(body.data(), (uint32_t)n);
        for (int c = 0; c < channels; c++) {
            bytes::putLE32(body.data() + 4 + 4 * c, (uint32_t)(body.size() - 4 - 4 * (size_t)channels));
            if (codec == 4) {
                const std::vector<uint8_t> &piece = pieces[(size_t)c][b];
                body.insert(body.end(), piece.begin(), piece.end());
                continue;
            }
            const std::vector<uint8_t> &d = coded[(size_t)c];
            size_t end = bytesFrom + bytesN < d.size() ? bytesFrom + bytesN : d.size();
            body.insert(body.end(), d.begin() + (std::ptrdiff_t)bytesFrom, d.begin() + (std::ptrdiff_t)end);
        }
        SNDSTR_chunk(out, SND_CHUNK_DATA, body);
    }
    SNDSTR_chunk(out, SND_CHUNK_END, {});
    return out;
}
