// Audio chunk sequences from the input streamed through a sound stream on
// the manual output until the item ends (or a bounded time passes): headers
// with any tags, counts, data blocks with any sample counts and channel
// offsets, ends and other chunks. Every block the stream hands to its
// player must lie inside its chunk; nothing may be read outside the input.
// fuzz-runs: 2000
#include "cmn/bytes.h"
#include "cmn/strm.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndout.h"
#include "sound/library/sndstream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const uint32_t tags[6] = {SND_CHUNK_HEADER, SND_CHUNK_COUNT, SND_CHUNK_DATA, SND_CHUNK_DATA, SND_CHUNK_END,
                          0x4B4E554Au};

// Chunks from the input: a selector byte, a size byte pair, then payload
// bytes taken from the input as they come.
std::vector<uint8_t> build(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at + 3 <= size && out.size() < 200000) {
        uint8_t sel = data[at];
        uint32_t n = bytes::getLE16(data + at + 1) % 3000;
        at += 3;
        uint32_t tag = tags[sel % 6];
        size_t take = n < size - at ? n : size - at;
        uint8_t h[8];
        bytes::putLE32(h, tag);
        bytes::putLE32(h + 4, (uint32_t)(8 + take));
        out.insert(out.end(), h, h + 8);
        out.insert(out.end(), data + at, data + at + take);
        at += take;
    }
    return out;
}

// Every block held by the player lies inside its chunk.
void checkRing(const SndStream *s)
{
    const SndPlayer &p = s->player;
    for (int k = 0, i = p.releaseIndex; k < p.inRing; k++, i = (i + 1) % p.capacity) {
        const SndPlayerEntry &e = p.entries[i];
        if (!e.chunk)
            continue;
        const uint8_t *c = static_cast<const uint8_t *>(e.chunk);
        uint32_t size = bytes::getLE32(c + 4) & 0xFFFFFF;
        int64_t need = SND_databytes(p.format.codec, e.countWord & 0x7FFFFFFF);
        for (int ch = 0; ch < p.channels; ch++)
            if (e.data[ch] < c + 12 || e.data[ch] + need > c + size)
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> heap(204800);
    static bool started = false;
    if (!started) {
        SND_setoutput(SND_OUTPUT_MANUAL);
        SndOptions o;
        SND_getoptions(&o);
        o.softwareVoices = 16;
        SND_setoptions(&o);
        if (SND_init(heap.data(), (int)heap.size(), 0) < 0)
            return 0;
        started = true;
    }
    std::vector<uint8_t> chunks = build(data, size);
    if (chunks.empty())
        return 0;
    static std::vector<uint8_t> block((size_t)SND_streamsizeown(4, 12) + 32768);
    SndParams p;
    SND_initparams(&p);
    int stream = SND_openstream(&p, 4, 12, block.data(), (int)block.size());
    if (stream < 0)
        abort();
    SndStream *s = SND_streamrecord(stream);
    int32_t request = STRM_queuememory(s->reader, chunks.data(), (int)chunks.size(), SND_CHUNK_END);
    int item = request ? SND_queuerequest(stream, size > 0 && (data[0] & 1) ? 100 : 0, request) : -1;
    std::vector<int16_t> out(2 * 512);
    for (int turn = 0; turn < 120 && item >= 0; turn++) {
        SND_servicestreams();
        checkRing(s);
        SND_render(out.data(), 512);
        int32_t st[4];
        SND_getitemstatus(item, st);
        if (st[0] == SND_ITEM_GONE)
            break;
    }
    SND_closestream(stream);
    return 0;
}
