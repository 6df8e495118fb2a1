// Speech-codec bit streams from the input through both sources: the memory
// source over the whole input, and the streamed source over the input cut
// into blocks (each block's first byte says whether it starts or continues
// the bit stream). Nothing may be read outside the input, and every sample
// stays finite and bounded.
// fuzz-runs: 3000
#include "sound/library/sndheap.h"
#include "sound/library/sndlpc.h"
#include "sound/library/sndmix.h"
#include "sound/library/sndsrc.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Feed {
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<int> counts;
    size_t next = 0;
};

int nextBlock(void *user, int, SndBlock *b)
{
    Feed &f = *static_cast<Feed *>(user);
    if (f.next >= f.blocks.size())
        return 0;
    // Each block in a buffer of its own size, so that a read past it is seen.
    b->data = f.blocks[f.next].empty() ? nullptr : f.blocks[f.next].data();
    b->bytes = (int)f.blocks[f.next].size();
    b->count = f.counts[f.next];
    b->first = f.next == 0;
    f.next++;
    return 1;
}

void check(const float *x, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(x[i]) || std::fabs(x[i]) > 1.0e6f)
            std::abort();
}

std::vector<uint8_t> heap(1 << 20);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    SNDHEAP_init(heap.data(), (uint32_t)heap.size());
    SND_sourceinit();
    SND_selectmixroutines(1);
    float work[256], buf[256];
    std::vector<uint8_t> copy(data + 2, data + size);
    int count = 1 + (data[0] | (data[1] << 8)) % 6000;

    SndSourceSetup s;
    std::memset(&s, 0, sizeof s);
    s.data = copy.data();
    s.dataEnd = copy.data() + copy.size();
    s.channels = 1;
    s.sampleCount = count;
    s.loopStart = s.loopEnd = -1;
    s.codec = 4;
    int (*pos)(SndNode *) = nullptr;
    SndNode *mem = SND_makesource(&s, &pos);
    for (int guard = 0; guard < 100; guard++) {
        int r = SND_pull(mem, 256, work, buf);
        if (r < 0)
            break;
        check(buf, 256);
    }
    mem->release(mem);
    SNDHEAP_free(mem);

    // Blocks: a length byte, then that many bytes; the sample count from
    // the length.
    Feed feed;
    size_t at = 2;
    while (at < size) {
        size_t n = data[at++] % 200;
        if (n > size - at)
            n = size - at;
        feed.blocks.emplace_back(data + at, data + at + n);
        feed.counts.push_back((int)(n * 5 + (n & 7)));
        at += n;
    }
    SndBlockFeed bf = {nextBlock, nullptr, nullptr, &feed};
    std::memset(&s, 0, sizeof s);
    s.codec = 4;
    s.channels = 1;
    s.feed = &bf;
    SndNode *st = SND_makesource(&s, &pos);
    for (int guard = 0; guard < 400; guard++) {
        int r = SND_pull(st, 256, work, buf);
        check(buf, 256);
        if (r <= 0)
            break;
    }
    st->release(st);
    SNDHEAP_free(st);
    return 0;
}
