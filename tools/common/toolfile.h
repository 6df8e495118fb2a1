// File helpers shared by the command-line tools: whole-file reads, and
// writes through a temporary file and a rename, so that a failed write never
// leaves a torn or truncated output behind.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Input files are read whole, and only regular files: a directory, a FIFO
// or a device (/dev/zero reads for ever) is refused before a byte is read,
// and so is a file larger than the limit. On failure TOOL_readError() says
// why, for a message after the file's name.
constexpr uint64_t TOOL_READ_LIMIT = 1ull << 30;

inline std::string &TOOL_readError()
{
    static std::string why;
    return why;
}

inline bool TOOL_readFile(const std::string &path, std::vector<uint8_t> &out, uint64_t limit = TOOL_READ_LIMIT)
{
    std::string &why = TOOL_readError();
    out.clear();
    // Not blocking on the open: a FIFO without a writer would wait for one.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = false;
    if (::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = "is a directory";
    else if (!S_ISREG(st.st_mode))
        why = "is not a regular file";
    else if ((uint64_t)st.st_size > limit)
        why = "is larger than " + std::to_string(limit) + " bytes";
    else {
        out.resize((size_t)st.st_size);
        size_t got = 0;
        ok = true;
        // A file that grows while it is read is taken as far as its size
        // said; one that shrinks is a failed read.
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                why = n < 0 ? std::strerror(errno) : "became shorter while it was read";
                ok = false;
                break;
            }
            got += (size_t)n;
        }
        if (!ok)
            out.clear();
    }
    ::close(fd);
    if (ok)
        why.clear();
    return ok;
}

inline bool TOOL_readText(const std::string &path, std::string &text, uint64_t limit = TOOL_READ_LIMIT)
{
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(path, bytes, limit))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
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
        std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, argv[1], TOOL_readError().c_str());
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
