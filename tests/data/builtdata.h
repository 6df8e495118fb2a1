// The built data for tests that start the database as the game does:
// served by name ("data\\cmn\\fe\\NAME") from the build tree, through the text
// module's file hooks (free with std::free).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline void *builtFile(const char *name, int, int *size)
{
    std::string rel = name;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    FILE *f = std::fopen((std::string(KAVO_BUILD_DIR) + "/" + rel).c_str(), "rb");
    if (!f)
        return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    void *p = std::malloc(bytes.size() + 1);
    std::memcpy(p, bytes.data(), bytes.size());
    *size = (int)bytes.size();
    return p;
}
