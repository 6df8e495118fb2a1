// mktxb: writes a texture animation file (.txb) from its text source.
//
//   mktxb SOURCE.txt OUT.txb
#include "tools/toolfile.h"
#include "tools/txbsrc.h"

#include <cstdio>
#include <cstring>

namespace {

// Goes to stdout when help is asked for and to stderr on misuse, so that a redirected output stays
// free of error text.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mktxb SOURCE.txt OUT.txb\n"
                 "\n"
                 "Writes the texture animations of a source: animations of keys, each key a track that\n"
                 "switches a material between texture slots (set DEFAULT) over time. The written file\n"
                 "is checked as the game checks it.\n"
                 "\n"
                 "Source lines ('#' starts a comment):\n"
                 "  anim NAME\n"
                 "  key TARGET START SPEED REPEATS [pingpong] [fromlast] : SLOT SLOT ...\n"
                 "      TARGET the material, START the time the track starts, SPEED 256ths of a\n"
                 "      frame a time unit, REPEATS the runs (0 for ever), then the slots shown\n");
}

} // namespace

// Exit status 2 means wrong arguments, 1 means that reading, parsing, checking or writing failed,
// and 0 means the file was written. Each step returns at the first failure, before the output is
// touched.
int main(int argc, char **argv)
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
        std::fprintf(stderr, "mktxb: cannot read %s\n", argv[1]);
        return 1;
    }
    txbsrc::Source src;
    std::string error;
    if (!txbsrc::parse(std::string(text.begin(), text.end()), src, error)) {
        std::fprintf(stderr, "mktxb: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The image is built wholly in memory and must pass the check before the write, so a source
    // that parses but gives a bad image never replaces an existing output file.
    std::vector<uint8_t> image = txbsrc::write(src);
    // Receives the reason for a failed check; its size is passed along so that the text stays
    // within the 80 bytes.
    char why[80];
    if (!TEXPAGE_checkAnims(image.data(), image.size(), why, sizeof why)) {
        std::fprintf(stderr, "mktxb: %s: the file fails its check: %s\n", argv[1], why);
        return 1;
    }
    if (!TOOL_writeFile(argv[2], image)) {
        std::fprintf(stderr, "mktxb: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu animations, %zu targets, %zu slot names, %zu bytes\n", argv[2], src.anims.size(),
                src.targets.size(), src.names.size(), image.size());
    return 0;
}
