// mkcredits: the credits screen's file from its text source.
//
// The source (UTF-8): a line "[ID]" opens a block whose title is the text
// of that id; each line after it is one line of the block (an empty line
// stays an empty line of the credits); "#" starts a comment line. The file
// written is UTF-16LE text of TAB-separated fields in threes: the block's
// title id on its first line (0 on the others), an empty field, the line.
#include "tools/common/toolfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a text source into a UTF-16LE image in memory and writes it once the whole source has
// passed its checks. main reads the file and hands its bytes to build, which walks them line by
// line, tracks the current block's title and line count, decodes the kept lines with widen and
// appends the finished records with put. build stops at the first error with a message, and main
// then returns 1 without writing. The three limits are enforced in build and printed by usage.
constexpr int MAX_BLOCKS = 230;
constexpr int MAX_LINES = 200;
constexpr int MAX_FIELD = 699;

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkcredits SRC -o FILE\n"
                 "\n"
                 "Writes the credits file FILE (UTF-16LE, TAB-separated fields: title id,\n"
                 "empty, line) from the text source SRC: \"[ID]\" opens a block titled by text\n"
                 "ID, the lines after it are its lines, \"#\" starts a comment. At most %d\n"
                 "blocks of at most %d lines of at most %d characters.\n",
                 MAX_BLOCKS, MAX_LINES, MAX_FIELD);
}

// UTF-8 to UTF-16 (the basic plane); false on a malformed sequence.
bool widen(const std::string &in, std::u16string &out)
{
    out.clear();
    // The lead byte tells how many continuation bytes follow and which of its own bits count: C3
    // A9 leaves 3 from the lead and 29 hex from the second byte, which join to E9 hex.
    for (size_t i = 0; i < in.size();) {
        const uint8_t b = (uint8_t)in[i];
        uint32_t c;
        int more;
        if (b < 0x80) {
            c = b;
            more = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            more = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            more = 2;
        } else {
            // The lead byte of a four-byte sequence ends here too, so a character beyond the basic
            // plane is refused and not split into two units.
            return false;
        }
        // The last continuation byte must lie inside the text before the loop below reads it.
        if (i + (size_t)more >= in.size() && more > 0)
            return false;
        for (int k = 1; k <= more; k++) {
            const uint8_t n = (uint8_t)in[i + (size_t)k];
            if ((n & 0xC0) != 0x80)
                return false;
            c = c << 6 | (n & 0x3F);
        }
        out += (char16_t)c;
        i += (size_t)more + 1;
    }
    return true;
}

void put(std::vector<uint8_t> &out, const std::u16string &text)
{
    for (char16_t c : text) {
        out.push_back((uint8_t)(c & 0xFF));
        out.push_back((uint8_t)(c >> 8));
    }
}

bool build(const std::string &source, std::vector<uint8_t> &image, int *blocks, std::string &error)
{
    int lineNo = 0, inBlock = 0, title = 0;
    *blocks = 0;
    size_t at = 0;
    // The test is <= so that the piece after the last newline is visited as well: for "a\n" the
    // second turn starts at 2, the size, and sees an empty line.
    while (at <= source.size()) {
        size_t end = source.find('\n', at);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(at, end - at);
        at = end + 1;
        lineNo++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (!line.empty() && line[0] == '#')
            continue;
        if (!line.empty() && line[0] == '[') {
            char *stop = nullptr;
            const long id = std::strtol(line.c_str() + 1, &stop, 10);
            // The number must be followed by exactly "]", so "[12]x" is refused. Zero is no valid
            // id because it marks the lines that carry no title.
            if (stop == line.c_str() + 1 || std::strcmp(stop, "]") != 0 || id <= 0 || id > 0xFFFF) {
                error = where + "a block opens with [ID], ID a text id 1..65535";
                return false;
            }
            // An empty line counts as a line here, so a block made of one empty line passes.
            if (*blocks > 0 && inBlock == 0) {
                error = where + "the block before has no line";
                return false;
            }
            if (++*blocks > MAX_BLOCKS) {
                error = where + "more than " + std::to_string(MAX_BLOCKS) + " blocks";
                return false;
            }
            title = (int)id;
            inBlock = 0;
            continue;
        }
        if (*blocks == 0) {
            if (line.empty())
                continue;
            error = where + "a line before the first block";
            return false;
        }
        if (at > source.size() && line.empty())
            break; // the source's last line ending
        std::u16string wide;
        if (!widen(line, wide) || wide.find(u'\t') != std::u16string::npos) {
            error = where + "not UTF-8 text without tabs";
            return false;
        }
        if ((int)wide.size() > MAX_FIELD) {
            error = where + "longer than " + std::to_string(MAX_FIELD) + " characters";
            return false;
        }
        // Counting comes before writing, so the first line of a block sees 1 and takes the title.
        if (++inBlock > MAX_LINES) {
            error = where + "more than " + std::to_string(MAX_LINES) + " lines in a block";
            return false;
        }
        const std::string number = std::to_string(inBlock == 1 ? title : 0);
        // The digits are plain ASCII and widen one by one. The closing TAB ends the third field,
        // and no line break is written: "Art" as the first line under title 45 becomes 45, TAB,
        // TAB, Art, TAB.
        put(image, std::u16string(number.begin(), number.end()) + u"\t\t" + wide + u"\t");
    }
    if (*blocks == 0 || inBlock == 0) {
        error = *blocks == 0 ? "no block" : "the last block has no line";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc != 4 || std::strcmp(argv[2], "-o") != 0) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> text;
    if (!TOOL_readFile(argv[1], text)) {
        std::fprintf(stderr, "mkcredits: cannot read %s: %s\n", argv[1], TOOL_readError().c_str());
        return 1;
    }
    std::vector<uint8_t> image;
    std::string error;
    int blocks = 0;
    if (!build(std::string(text.begin(), text.end()), image, &blocks, error)) {
        std::fprintf(stderr, "mkcredits: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!TOOL_writeFile(argv[3], image)) {
        std::fprintf(stderr, "mkcredits: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("mkcredits: %s: %d blocks, %zu bytes\n", argv[3], blocks, image.size());
    return 0;
}
