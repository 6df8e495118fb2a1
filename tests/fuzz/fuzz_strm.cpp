// Chunk files from outside through a stream: each input becomes a chunk
// file (as it stands, or as chunks built from its bytes with sizes that may
// be bad or larger than the ring) that is streamed into a small ring, routed
// over two sub-streams and a drop channel, and drained. The stream must end
// every request and never report more bytes than the file holds.
//
// fuzz-runs: 400
#include "cmn/bytes.h"
#include "cmn/filesys.h"
#include "cmn/strm.h"
#include "pc/thread.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_path;
void removeFile() { unlink(g_path.c_str()); }

std::vector<uint8_t> buildFile(const uint8_t *data, size_t size)
{
    if (size == 0 || data[0] < 64)
        return std::vector<uint8_t>(data, data + size);
    static const char *tags[] = {"AUDI", "VIDE", "DROP", "ENDS"};
    std::vector<uint8_t> out;
    for (size_t i = 1; i + 3 <= size; i += 3) {
        uint8_t header[8];
        uint8_t t = data[i];
        uint32_t tag = t < 250 ? bytes::getLE32(reinterpret_cast<const uint8_t *>(tags[t % 4])) : 0xFFFFFFFFu - (t & 1);
        uint32_t n = bytes::getLE16(data + i + 1);
        if (t & 0x80)
            n = n % 400 + 8; // mostly sound chunks
        else if (t & 0x40)
            n *= 4; // up to 256 KB: larger than the ring
        bytes::putLE32(header, tag);
        bytes::putLE32(header + 4, n);
        out.insert(out.end(), header, header + 8);
        out.resize(out.size() + (n > 8 ? std::min<size_t>(n - 8, 70000) : 0), (uint8_t)i);
        if (out.size() > 300000)
            break;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_path.empty()) {
        char name[] = "/tmp/kavo-fuzz-strm-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            return 0;
        close(fd);
        g_path = name;
        std::atexit(removeFile);
        FILESYS_init(0, 0, 0);
    }
    std::vector<uint8_t> file = buildFile(data, size);
    FILE *f = std::fopen(g_path.c_str(), "wb");
    if (!f)
        return 0;
    if (!file.empty())
        std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    static std::vector<uint8_t> block(STRM_blocksize(4, 3, 2) + 24576 + 64);
    STRM_substream *h = STRM_create(4, 3, 2, block.data(), (int)block.size());
    if (!h)
        abort();
    STRM_substream *two = STRM_getsubstream(h, 2);
    STRM_setchannel(h, 1, 0xFFFFFFFFu, bytes::getLE32(reinterpret_cast<const uint8_t *>("DROP")), -2);
    STRM_setchannel(h, 2, 0xFFFFFFFFu, bytes::getLE32(reinterpret_cast<const uint8_t *>("VIDE")), 2);
    uint32_t endTag = size > 1 && (data[size - 1] & 1) ? bytes::getLE32(reinterpret_cast<const uint8_t *>("ENDS")) : 0;
    STRM_queuefile(h, g_path.c_str(), 0, endTag);
    STRM_queuememory(h, file.data(), (int)file.size(), endTag);
    STRM_queuefile(h, g_path.c_str(), size > 2 ? data[1] : 0, 0);

    int64_t seen = 0;
    int idle = 0;
    void *held = nullptr;
    for (int turn = 0;; turn++) {
        STRM_substream *sub = turn & 1 ? two : h;
        void *c = STRM_nextchunk(sub);
        if (c) {
            seen += bytes::getLE32(static_cast<uint8_t *>(c) + 4) & 0xFFFFFF;
            // Hold one chunk for a while now and then.
            if (!held && (turn % 7) == 0)
                held = c;
            else
                STRM_release(h, c);
            idle = 0;
            continue;
        }
        if (held && (turn % 3) == 0) {
            STRM_release(h, held);
            held = nullptr;
        }
        if (!held && STRM_finished(h) && STRM_finished(two))
            break;
        if (++idle > 20000)
            abort(); // the stream stopped without finishing
        THREAD_sleep(idle > 100 ? 1 : 0);
    }
    // Three passes, each rounded to 64-byte boundaries at most per chunk.
    if (seen > (int64_t)file.size() * 3 * 9 + 3 * 64)
        abort();
    STRM_destroy(h);
    return 0;
}
