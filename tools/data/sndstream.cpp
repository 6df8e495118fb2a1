// sndstream: writes audio stream files from wave files and lists them.
//
//   sndstream encode IN.wav OUT.str [--codec 0|4|9|10] [--block N]
//   sndstream list FILE
#include "cmn/bytes.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndstream.h"
#include "tools/common/sndstrfile.h"
#include "tools/common/toolfile.h"
#include "tools/common/wavfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to, "usage: sndstream encode IN.wav OUT.str [--codec 0|4|9|10] [--block N]\n"
                     "       sndstream list FILE\n"
                     "\n"
                     "encode  writes the wave file's samples as one stream item: a header chunk\n"
                     "        (rate, channels, codec, sample total), a block-count chunk, one data\n"
                     "        chunk per block of N samples per channel (default 2048; ADPCM rounds\n"
                     "        to 28, the speech codec to 432) and an end chunk. Codecs: 0 16-bit\n"
                     "        PCM, 4 speech (linear prediction), 9 8-bit PCM, 10 ADPCM (default).\n"
                     "list    prints every chunk with its size, the header's tags, block counts\n"
                     "        and data blocks' sample counts.\n");
}

// An unknown tag gives an empty name, so the listing still shows its number and value.
const char *tagName(int tag)
{
    switch (tag) {
    case SND_TAG_RATE: return "rate";
    case SND_TAG_CHANNELS: return "channels";
    case SND_TAG_CODEC: return "codec";
    case SND_TAG_COUNT: return "samples";
    case SND_TAG_ROUTE: return "route";
    case SND_TAG_OLDROUTE: return "old route";
    case SND_TAG_PRIORITY: return "level";
    case SND_TAG_BENDRANGE: return "bend range";
    case SND_TAG_SEND: return "send";
    default: return "";
    }
}

void printable(const uint8_t *p, char out[5])
{
    for (int i = 0; i < 4; i++)
        out[i] = p[i] >= 32 && p[i] < 127 ? (char)p[i] : '?';
    out[4] = 0;
}

// Walks the chunks from the start, each one's size leading to the next. Returns 0 only if the
// chunks fill the file exactly; an empty file passes with 0 chunks.
int list(const std::string &path)
{
    std::vector<uint8_t> f;
    if (!TOOL_readFile(path, f)) {
        std::fprintf(stderr, "sndstream: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    size_t at = 0;
    int chunks = 0;
    // Both header words must lie inside the file. A tail of 1 to 7 bytes ends the loop and makes
    // the last line return 1.
    while (at + 8 <= f.size()) {
        uint32_t tag = bytes::getLE32(f.data() + at), size = bytes::getLE32(f.data() + at + 4);
        char name[5];
        printable(f.data() + at, name);
        // The size counts the 8 header bytes too, so a smaller one is refused; a size of 0 would
        // keep the loop in place forever. Comparing with what is left also keeps the reads below
        // inside the file.
        if (size < 8 || size > f.size() - at) {
            std::printf("%8zu  %s  bad size %u\n", at, name, size);
            return 1;
        }
        const uint8_t *c = f.data() + at;
        std::printf("%8zu  %s  %8u", at, name, size);
        // The tags start 12 bytes into the chunk. A shorter header chunk falls through to the
        // plain line at the end.
        if (tag == SND_CHUNK_HEADER && size >= 12) {
            std::printf("\n");
            SndCursor cur = {c + 12, c + size};
            SndTag t;
            // Stops at the end of the tags, at one that cannot be read, or at SND_ITEM_NEXTREGION;
            // tags after that one are not shown.
            while (SND_readtag(&cur, &t) == 1 && t.tag != SND_ITEM_NEXTREGION)
                std::printf("          tag %3d %-10s = %lld\n", t.tag, tagName(t.tag), (long long)t.value);
        } else if (tag == SND_CHUNK_COUNT && size >= 12) {
            std::printf("  blocks %u\n", bytes::getLE32(c + 8));
        } else if (tag == SND_CHUNK_DATA && size >= 12) {
            // The top bit is not part of the count: 0x80000800 prints as 2048.
            std::printf("  samples %u\n", bytes::getLE32(c + 8) & 0x7FFFFFFF);
        } else {
            std::printf("\n");
        }
        at += size;
        chunks++;
    }
    std::printf("%d chunks, %zu bytes\n", chunks, f.size());
    return at == f.size() ? 0 : 1;
}

} // namespace

// Exit codes: 0 for success, 1 when a file cannot be read, used or written, 2 for a wrong command
// line.
int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "list"))
        return list(argv[2]);
    // IN and OUT have fixed places, so options are read from argument 4 on.
    if (argc < 4 || std::strcmp(argv[1], "encode") != 0) {
        usage(stderr);
        return 2;
    }
    int codec = 10, block = 2048;
    for (int i = 4; i < argc; i++) {
        std::string a = argv[i];
        // Every option takes a value, so a lone last argument is refused before its name is looked
        // at.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "sndstream: %s needs a value\n", a.c_str());
            return 2;
        }
        char *end = nullptr;
        long v = std::strtol(argv[++i], &end, 10);
        // The test of *end refuses trailing text such as "10x". When an option is repeated, the
        // last one counts.
        if (a == "--codec" && *end == 0 && (v == 0 || v == 4 || v == 9 || v == 10)) {
            codec = (int)v;
        } else if (a == "--block" && *end == 0 && v >= 1 && v <= 65536) {
            block = (int)v;
        } else {
            std::fprintf(stderr, "sndstream: bad option %s %s\n", a.c_str(), argv[i]);
            usage(stderr);
            return 2;
        }
    }
    WavData w;
    std::string why;
    if (!WAV_read(argv[2], w, why)) {
        std::fprintf(stderr, "sndstream: %s\n", why.c_str());
        return 1;
    }
    // This also keeps the channel count from being zero in the division for the report below.
    if (w.channels < 1 || w.channels > 4 || w.rate < 1 || w.rate > 65535) {
        std::fprintf(stderr, "sndstream: %s: %d channels at %d Hz cannot be streamed (1..4 channels, up to 65535 Hz)\n",
                     argv[2], w.channels, w.rate);
        return 1;
    }
    std::vector<uint8_t> out = SNDSTR_encode(w.samples, w.channels, w.rate, codec, block);
    if (!TOOL_writeFile(argv[3], out)) {
        std::fprintf(stderr, "sndstream: cannot write %s\n", argv[3]);
        return 1;
    }
    // The samples of all channels are counted together: 96000 samples in 2 channels are 48000
    // frames.
    std::printf("%s: %zu frames, %d Hz, %d channels, codec %d, %zu bytes\n", argv[3],
                w.samples.size() / (size_t)w.channels, w.rate, w.channels, codec, out.size());
    return 0;
}
