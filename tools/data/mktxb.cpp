// mktxb: writes a texture animation file (.txb) from its text source.
//
//   mktxb SOURCE.txt OUT.txb
#include "tools/common/toolfile.h"
#include "tools/common/txbsrc.h"

#include <cstdio>
#include <cstring>

namespace {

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

int main(int argc, char **argv)
{
    // Declared outside both lambdas because they share it: build fills it and the report reads its
    // counts, so the report only makes sense after a build that succeeded.
    txbsrc::Source src;
    // Turns the source text into the file's bytes in image, or returns false with the reason in
    // error. The second string goes unnamed because building needs only the source text.
    auto build = [&](const std::string &source, const std::string &, std::vector<uint8_t> &image, std::string &error) {
        if (!txbsrc::parse(source, src, error))
            return false;
        image = txbsrc::write(src);
        char why[80];
        // The check reads the finished bytes, not src, so a source that parses can still be
        // refused here. The text in why is copied into error because the buffer ends with this
        // call.
        if (!TEXPAGE_checkAnims(image.data(), image.size(), why, sizeof why)) {
            error = std::string("the file fails its check: ") + why;
            return false;
        }
        return true;
    };
    return TOOL_sourceToFile(argc, argv, "mktxb", usage, build, [&](const char *out, size_t bytes) {
        std::printf("%s: %zu animations, %zu targets, %zu slot names, %zu bytes\n", out, src.anims.size(),
                    src.targets.size(), src.names.size(), bytes);
    });
}
