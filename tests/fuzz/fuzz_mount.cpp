// Archives from outside through the file system: each input becomes an
// archive file that is mounted (or refused), and every member of a mounted
// one is opened and read back through the queued operations, both as
// "archive|member" and by its bare name.
//
// The first byte chooses how the input becomes an archive: as it stands,
// behind a "BIGF" magic, or as the members of a well-formed archive of
// either form that the second byte may damage in one place.
//
// fuzz-runs: 3000
#include "cmn/big.h"
#include "cmn/bytes.h"
#include "cmn/filesys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_path;

void removeArchive() { unlink(g_path.c_str()); }

std::vector<uint8_t> buildArchive(const uint8_t *data, size_t size, bool c0fb)
{
    std::vector<std::vector<uint8_t>> members(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0 && members.size() < 8)
            members.emplace_back();
        else
            members.back().push_back(data[i]);
    }
    size_t dir = c0fb ? 6 : 16;
    for (size_t i = 0; i < members.size(); i++)
        dir += (c0fb ? 7 : 9) + 2;
    std::vector<uint8_t> img(dir);
    size_t pos = c0fb ? 6 : 16, offset = dir;
    for (size_t i = 0; i < members.size(); i++) {
        const std::vector<uint8_t> &m = members[i];
        if (c0fb) {
            bytes::putBE24(&img[pos], (uint32_t)offset);
            bytes::putBE24(&img[pos + 3], (uint32_t)m.size());
            pos += 6;
        } else {
            bytes::putBE32(&img[pos], (uint32_t)offset);
            bytes::putBE32(&img[pos + 4], (uint32_t)m.size());
            pos += 8;
        }
        img[pos++] = 'm';
        img[pos++] = (uint8_t)('0' + i);
        img[pos++] = 0;
        offset += m.size();
        img.insert(img.end(), m.begin(), m.end());
    }
    if (c0fb) {
        img[0] = 0xC0;
        img[1] = 0xFB;
        bytes::putBE16(&img[2], (uint16_t)(dir - 4));
        bytes::putBE16(&img[4], (uint16_t)members.size());
    } else {
        std::memcpy(&img[0], "BIGF", 4);
        bytes::putBE32(&img[4], (uint32_t)img.size());
        bytes::putBE32(&img[8], (uint32_t)members.size());
        bytes::putBE32(&img[12], (uint32_t)dir);
    }
    return img;
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_path.empty()) {
        FILESYS_init(0, 0, 0);
        // Memory-backed when the system has it: one file is written per input.
        const char *tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        g_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavo-fuzz-mount-" + std::to_string(getpid()) + ".big";
        std::atexit(removeArchive);
    }
    if (size < 2)
        return 0;
    std::vector<uint8_t> img;
    switch (data[0] % 3) {
    case 0:
        img.assign(data + 1, data + size);
        break;
    case 1:
        img.resize(size + 3);
        std::memcpy(img.data(), "BIGF", 4);
        std::memcpy(img.data() + 4, data + 1, size - 1);
        break;
    default:
        img = buildArchive(data + 2, size - 2, data[1] & 1);
        if ((data[1] & 6) == 6)
            img[(data[1] * 7919u) % img.size()] ^= data[1];
        break;
    }
    FILE *f = std::fopen(g_path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(img.data(), 1, img.size(), f);
    std::fclose(f);

    int id = 0;
    if (!FILESYS_mount(g_path.c_str(), 0, 100, &id))
        return 0;
    check(BIG_validate(img.data(), img.size()));
    char name[64];
    std::vector<uint8_t> got;
    for (int i = 0; i < 16 && BIG_entryname(img.data(), i, name, sizeof name); i++) {
        uint32_t offset = 0, length = 0;
        BIG_findentry(img.data(), name, 0, &offset, &length);
        for (const std::string &path : {g_path + "|" + name, std::string(name)}) {
            int file = 0;
            if (!FILESYS_open(path.c_str(), 1, 100, &file))
                continue; // an absent member (offset 0) or a bare name that another file takes first
            int n = FILESYS_size(file, 100);
            got.assign((size_t)n + 1, 0);
            int read = FILESYS_read(file, 0, got.data(), n + 1, 100);
            FILESYS_close(file, 100);
            if (path[0] != 'm')
                check(n == (int)length && read == n && std::memcmp(got.data(), img.data() + offset, (size_t)n) == 0);
        }
    }
    check(FILESYS_unmount(id, 100) == 1);
    return 0;
}
