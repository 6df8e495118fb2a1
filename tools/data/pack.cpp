// pack: writes and checks packed files.
//
//   pack IN OUT            packs IN into OUT
//   pack --unpack IN OUT   unpacks a packed file
//   pack --info FILE...    shows the header of each file and checks that it unpacks
//
// Packed files hold an LZ stream behind a type 0x10 header (0x90 from
// 16 MB on), which the game's loaders unpack as they load the file.
#include "cmn/pack.h"
#include "cmn/unpack.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: pack IN OUT\n"
                 "       pack --unpack IN OUT\n"
                 "       pack --info FILE...\n"
                 "\n"
                 "Packs a file with the LZ codec that the game's loaders unpack as they load it,\n"
                 "unpacks a packed file, or shows and checks packed files.\n"
                 "  IN OUT          write OUT: IN packed (an empty IN gives an empty OUT)\n"
                 "  --unpack IN OUT write OUT: the unpacked contents of the packed file IN\n"
                 "  --info FILE...  print the codec and sizes of each file and unpack it to check\n"
                 "                  it; the exit status is 1 when any file is damaged\n");
}

// Reports a failed write in one place, so the callers only turn the result into an exit status. An
// empty file comes in as null data with size 0.
bool writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    if (TOOL_writeFile(path, data, size))
        return true;
    std::fprintf(stderr, "pack: cannot write %s\n", path.c_str());
    return false;
}

// Used for the --info output only. A codec outside the four cases reads "none" instead of stopping
// the listing.
const char *codecName(int codec)
{
    switch (codec) {
    case PACK_CODEC_LZ: return "LZ";
    case PACK_CODEC_BITS: return "bit stream";
    case PACK_CODEC_PAIRS: return "byte pairs";
    case PACK_CODEC_BLOCK: return "colour blocks";
    default: return "none";
    }
}

// Returns the exit status: 0 once OUT is written, otherwise 1 after a message. Reading and packing
// finish in memory first, so a failure in either leaves OUT untouched.
int packFile(const std::string &in, const std::string &out)
{
    std::vector<uint8_t> src;
    if (!TOOL_readFile(in, src)) {
        std::fprintf(stderr, "pack: cannot read %s: %s\n", in.c_str(), TOOL_readError().c_str());
        return 1;
    }
    // The size has to fit 32 bits: 4294967295 bytes still pass, one more is refused before the
    // output buffer is allocated.
    if (src.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "pack: %s is 4 GB or more, too large to pack\n", in.c_str());
        return 1;
    }
    if (src.empty()) // an empty file needs no unpacking
        return writeFile(out, nullptr, 0) ? 0 : 1;
    // The packed size is unknown until the codec has run, so dst gets the bound for this input and
    // only the first n bytes are written. A result of 0 means failure.
    std::vector<uint8_t> dst(PACK_bound(src.size()));
    size_t n = PACK_compress(src.data(), src.size(), dst.data(), dst.size());
    if (n == 0) {
        std::fprintf(stderr, "pack: cannot pack %s\n", in.c_str());
        return 1;
    }
    return writeFile(out, dst.data(), n) ? 0 : 1;
}

// The reverse of packFile, with the same exit statuses. OUT is written only after the whole file
// has unpacked to the size it announces.
int unpackFile(const std::string &in, const std::string &out)
{
    std::vector<uint8_t> src;
    if (!TOOL_readFile(in, src)) {
        std::fprintf(stderr, "pack: cannot read %s: %s\n", in.c_str(), TOOL_readError().c_str());
        return 1;
    }
    size_t size = UNPACK_size(src.data(), src.size());
    if (size == 0) {
        std::fprintf(stderr, "pack: %s is not packed\n", in.c_str());
        return 1;
    }
    std::vector<uint8_t> dst(size);
    // The announced size is both the room given and the result demanded. If 1000 bytes are
    // announced and 990 come out, the file counts as damaged and nothing is written.
    if (UNPACK_data(src.data(), src.size(), dst.data(), dst.size()) != size) {
        std::fprintf(stderr, "pack: %s: damaged packed data\n", in.c_str());
        return 1;
    }
    return writeFile(out, dst.data(), dst.size()) ? 0 : 1;
}

// Goes through all the paths even when one fails; status remembers the failure for the end. A file
// that isn't packed is reported but leaves the status alone.
int info(const std::vector<std::string> &paths)
{
    int status = 0;
    for (const std::string &path : paths) {
        std::vector<uint8_t> src;
        if (!TOOL_readFile(path, src)) {
            std::fprintf(stderr, "pack: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
            status = 1;
            continue;
        }
        PACK_header h;
        // A header announcing 0 bytes is treated as not packed, which also keeps the percentage
        // below from dividing by zero.
        if (!UNPACK_header(src.data(), src.size(), &h) || h.unpackedSize == 0) {
            std::printf("%s: not packed, %zu bytes\n", path.c_str(), src.size());
            continue;
        }
        // The line is built up piece by piece and gets its newline only with the verdict, "ok" or
        // "DAMAGED", after the trial unpacking.
        std::printf("%s: type 0x%02X (%s), header %u bytes", path.c_str(), (unsigned)h.type, codecName(h.codec),
                    h.headerSize);
        if (h.type & 1 && h.codec != PACK_CODEC_BLOCK)
            std::printf(", packed size field %u", h.packedSize);
        if (h.codec == PACK_CODEC_BLOCK)
            std::printf(", width %d", h.width);
        // The percentage is the whole file, header included, against the unpacked size: 250 bytes
        // that unpack to 1000 print 25.0%.
        std::printf(", %zu bytes unpack to %u (%.1f%%)", src.size(), h.unpackedSize,
                    100.0 * (double)src.size() / (double)h.unpackedSize);
        std::vector<uint8_t> dst(h.unpackedSize);
        if (UNPACK_data(src.data(), src.size(), dst.data(), dst.size()) == h.unpackedSize) {
            std::printf(": ok\n");
        } else {
            std::printf(": DAMAGED\n");
            status = 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help that was asked for goes to stdout with status 0; a call without arguments gets the same
    // text on stderr with status 2, the status of every usage error here.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--info") {
        if (args.size() < 2) {
            usage(stderr);
            return 2;
        }
        return info(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (args[0] == "--unpack") {
        if (args.size() != 3) {
            usage(stderr);
            return 2;
        }
        return unpackFile(args[1], args[2]);
    }
    // rfind from position 0 tests for a prefix, so a mistyped option such as --unpak is not taken
    // for an input file. A file whose name does start with "--" can be given as ./--name.
    if (args.size() != 2 || args[0].rfind("--", 0) == 0) {
        usage(stderr);
        return 2;
    }
    return packFile(args[0], args[1]);
}
