// File helpers shared by the command-line tools: whole-file reads, and
// writes through a temporary file and a rename, so that a failed write never
// leaves a torn or truncated output behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline bool TOOL_readFile(const std::string &path, std::vector<uint8_t> &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

inline bool TOOL_writeFile(const std::string &path, const void *data, size_t size)
{
    std::string tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && (size == 0 || std::fwrite(data, 1, size, f) == size);
    if (f && std::fclose(f) != 0)
        ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

inline bool TOOL_writeFile(const std::string &path, const std::vector<uint8_t> &data)
{
    return TOOL_writeFile(path, data.data(), data.size());
}
