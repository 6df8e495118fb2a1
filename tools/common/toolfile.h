// File helpers shared by the command-line tools: whole-file reads, and
// writes through a temporary file and a rename, so that a failed write never
// leaves a torn or truncated output behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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

// The main of a tool that turns one text source into one checked binary file,
// "TOOL SOURCE OUT": --help, the argument count, reading the source and the
// safe write are the same for all of them. `build` makes the image from the
// source text (the path tells where files it names are found) or says why it
// cannot; `summary` prints the line after a good write.
using ToolBuild = std::function<bool(const std::string &source, const std::string &path, std::vector<uint8_t> &image,
                                     std::string &error)>;
inline int TOOL_sourceToFile(int argc, char **argv, const char *tool, void (*usage)(FILE *), const ToolBuild &build,
                             const std::function<void(const char *out, size_t bytes)> &summary)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> text;
    if (!TOOL_readFile(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, argv[1]);
        return 1;
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!build(std::string(text.begin(), text.end()), argv[1], image, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, argv[1], error.c_str());
        return 1;
    }
    if (!TOOL_writeFile(argv[2], image)) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, argv[2]);
        return 1;
    }
    summary(argv[2], image.size());
    return 0;
}
