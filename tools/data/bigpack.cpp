// bigpack: writes and lists BIG archives.
//
//   bigpack [--form bigf|c0fb] [--align N] OUT.big [NAME=]FILE...
//   bigpack --list ARCHIVE
//
// Members are stored in the order given, right behind the directory (each
// at a multiple of N bytes from the archive's start with --align). A
// member is named after its file (lower case, no directory) unless NAME=
// is given. All directory numbers are big-endian.
#include "cmn/big.h"
#include "cmn/bytes.h"
#include "tools/common/toolfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One file to store: the name for the directory and the complete contents, held in memory until
// the archive is written.
struct Member {
    std::string name;
    std::vector<uint8_t> bytes;
};

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: bigpack [--form bigf|c0fb] [--align N] OUT.big [NAME=]FILE...\n"
                 "       bigpack --list ARCHIVE\n"
                 "\n"
                 "Writes a BIG archive holding the given files, or lists the members of one.\n"
                 "  --form bigf   the \"BIGF\" directory form (default; 32-bit offsets)\n"
                 "  --form c0fb   the C0 FB directory form (24-bit offsets, archive below 16 MB)\n"
                 "  --align N     start every member at a multiple of N bytes (1..4096; for\n"
                 "                images read in place, such as model files)\n"
                 "  NAME=FILE     store FILE under the member name NAME\n");
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the name.
// "art/Ball.FSH" becomes "ball.fsh". The lambda takes an unsigned char because tolower is
// undefined for negative values.
std::string memberName(const std::string &path)
{
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return base;
}

// Rounds up to the next multiple: 13 with 8 gives (13 + 7) / 8 * 8 = 16, and 16 stays 16. It works
// for sizes that are not powers of two; align must not be 0.
size_t alignUp(size_t v, size_t align)
{
    return (v + align - 1) / align * align;
}

// Works in two passes: the first only adds up sizes, the second fills a buffer of exactly that
// size. Both place members with the same alignUp steps in the same order, and must go on doing so,
// or the copies would not fit the buffer.
int write(const std::string &out, bool c0fb, size_t align, const std::vector<Member> &members)
{
    // The fixed part: two bytes of mark, a size and a count of two bytes each for C0 FB, or four
    // 32-bit fields for BIGF.
    size_t dirSize = c0fb ? 6 : 16;
    // An entry is an offset, a size and the name with its zero byte: 3 + 3 + 1 = 7 or 4 + 4 + 1 =
    // 9 bytes plus the letters. A single "a.txt" makes a BIGF directory of 16 + 9 + 5 = 30 bytes.
    for (const Member &m : members)
        dirSize += (c0fb ? 7 : 9) + m.name.size();
    size_t total = dirSize;
    for (const Member &m : members)
        total = alignUp(total, align) + m.bytes.size();
    // Checked before anything is narrowed: offsets have 24 bits here, while the directory size and
    // the entry count have 16 each.
    if (c0fb && (total > 0xFFFFFF || dirSize - 4 > 0xFFFF || members.size() > 0xFFFF)) {
        std::fprintf(stderr, "bigpack: too large for the C0 FB form (%zu bytes); use --form bigf\n", total);
        return 1;
    }
    if (total > 0xFFFFFFFFu) {
        std::fprintf(stderr, "bigpack: archive larger than 4 GB\n");
        return 1;
    }
    // The buffer starts as zeros, which is what the gaps left by the alignment keep.
    std::vector<uint8_t> img(total);
    uint8_t *p = img.data();
    if (c0fb) {
        p[0] = 0xC0;
        p[1] = 0xFB;
        // This form stores the directory's length without its first four bytes; the BIGF form
        // below stores the whole length.
        bytes::putBE16(p + 2, (uint16_t)(dirSize - 4));
        bytes::putBE16(p + 4, (uint16_t)members.size());
        p += 6;
    } else {
        std::memcpy(p, "BIGF", 4);
        bytes::putBE32(p + 4, (uint32_t)total);
        bytes::putBE32(p + 8, (uint32_t)members.size());
        bytes::putBE32(p + 12, (uint32_t)dirSize);
        p += 16;
    }
    // Two positions move side by side: p through the directory entries and offset through the
    // members' contents.
    size_t offset = dirSize;
    for (const Member &m : members) {
        offset = alignUp(offset, align);
        if (c0fb) {
            bytes::putBE24(p, (uint32_t)offset);
            bytes::putBE24(p + 3, (uint32_t)m.bytes.size());
            p += 6;
        } else {
            bytes::putBE32(p, (uint32_t)offset);
            bytes::putBE32(p + 4, (uint32_t)m.bytes.size());
            p += 8;
        }
        std::memcpy(p, m.name.c_str(), m.name.size() + 1);
        p += m.name.size() + 1;
        // An empty member keeps its entry with size 0. The copy is skipped because an empty vector
        // may give a null pointer, which memcpy must not get.
        if (!m.bytes.empty())
            std::memcpy(img.data() + offset, m.bytes.data(), m.bytes.size());
        offset += m.bytes.size();
    }
    if (!TOOL_writeFile(out, img)) {
        std::fprintf(stderr, "bigpack: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// Checks in steps, each with its own message: the file can be read, it has a known form, and its
// directory fits its size. Only then are the entries walked.
int list(const std::string &path)
{
    std::vector<uint8_t> img;
    if (!TOOL_readFile(path, img)) {
        std::fprintf(stderr, "bigpack: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    // The length comes first, so that the form is not looked for in a file shorter than the
    // smallest header.
    if (img.size() < 6 || BIG_identify(img.data()) == BIG_FORM_NONE) {
        std::fprintf(stderr, "bigpack: %s is not a BIG archive\n", path.c_str());
        return 1;
    }
    if (!BIG_validate(img.data(), img.size())) {
        std::fprintf(stderr, "bigpack: %s is damaged (directory, entry count or members outside the file)\n", path.c_str());
        return 1;
    }
    std::printf("%s: %s form, %d entries, directory %d bytes\n", path.c_str(),
                BIG_identify(img.data()) == BIG_FORM_C0FB ? "C0 FB" : "BIGF", BIG_count(img.data()),
                BIG_headersize(img.data()));
    BIG_walk walk;
    BIG_member m;
    BIG_walkbegin(&walk, img.data(), img.size());
    // The offset shown is the distance from the archive's start; a member without data shows 0.
    while (BIG_walknext(&walk, &m))
        std::printf("%4d  %10u  %10u  %s\n", m.index, m.data ? (unsigned)(m.data - img.data()) : 0u, m.size, m.name);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--list") {
        if (args.size() != 2) {
            usage(stderr);
            return 2;
        }
        return list(args[1]);
    }
    bool c0fb = false;
    size_t align = 1;
    size_t i = 0;
    // Options are taken only in front of the output name; the first other argument ends them. Each
    // uses two arguments.
    while (i < args.size() && (args[i] == "--form" || args[i] == "--align")) {
        if (i + 1 >= args.size()) {
            usage(stderr);
            return 2;
        }
        const std::string &v = args[i + 1];
        if (args[i] == "--form") {
            if (v != "bigf" && v != "c0fb") {
                usage(stderr);
                return 2;
            }
            c0fb = v == "c0fb";
        } else {
            char *end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // An empty text would leave *end at zero and pass as a number, so it is tested by
            // itself. The lower bound also keeps a zero out of the division in alignUp.
            if (v.empty() || *end || n < 1 || n > 4096) {
                usage(stderr);
                return 2;
            }
            align = (size_t)n;
        }
        i += 2;
    }
    if (i >= args.size()) {
        usage(stderr);
        return 2;
    }
    std::string out = args[i++];
    std::vector<Member> members;
    for (; i < args.size(); i++) {
        Member m;
        std::string path = args[i];
        // The first '=' splits the argument, so a path that holds one needs a name in front:
        // "A=b=c" stores the file b=c as A. A name given this way keeps its letter case.
        size_t eq = path.find('=');
        if (eq != std::string::npos) {
            m.name = path.substr(0, eq);
            path = path.substr(eq + 1);
        } else {
            m.name = memberName(path);
        }
        // Inputs are all read before write() starts, so one that cannot be read leaves no archive
        // behind.
        if (!TOOL_readFile(path, m.bytes)) {
            std::fprintf(stderr, "bigpack: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
            return 1;
        }
        members.push_back(std::move(m));
    }
    return write(out, c0fb, align, members);
}
