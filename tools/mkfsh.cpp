// mkfsh: writes a shape file (.fsh) from a text source of datasrc/shapes/:
// every plain pixel type, palettes, long names, data blocks, centres,
// positions with mip levels, LZ-packed shapes, the block-codec forms and
// DXT colour blocks, with pixels from generators or PNG files.
#include "cmn/shape.h"
#include "tools/shapesrc.h"
#include "tools/toolfile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkfsh SOURCE.txt OUT.fsh\n"
                 "Writes the shape file that the text SOURCE describes. Each line of the source is\n"
                 "  shape NAME key=value ...      (or \"magic SHPS\"; '#' starts a comment)\n"
                 "with the keys\n"
                 "  type=4|8|1555|565|888|8888|4444|555r|dxt1|dxt3|dxt3b (or the type code, e.g. 0x78)\n"
                 "  size=WxH  pixels=gradient|checker[:N]|rings|alpha|blocks|indices|holes|solid:AARRGGBB|png:FILE\n"
                 "  palette=0x22|0x23|0x24|0x29|0x2A|0x2C|0x2D|0x2E (indexed types; 0x2A by default)\n"
                 "  pack=lz|block|block100  centre=X,Y  pos=X,Y  mips=N  name=\"long name\"  data=\"block text\"\n"
                 "PNG files are found beside the source. The written file is checked as the game checks it.\n");
}

} // namespace

int main(int argc, char **argv)
{
    ShapeSourceFile file;
    auto build = [&](const std::string &source, const std::string &path, std::vector<uint8_t> &image,
                     std::string &error) {
        size_t slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
        if (!SHAPESRC_parse(source, file, error) || !SHAPESRC_build(file, dir, image, error))
            return false;
        if (!SHAPE_check(image.data(), image.size())) {
            error = "the written file does not pass the shape check";
            return false;
        }
        return true;
    };
    return TOOL_sourceToFile(argc, argv, "mkfsh", usage, build, [&](const char *out, size_t bytes) {
        std::printf("mkfsh: %s: %zu shapes, %zu bytes\n", out, file.shapes.size(), bytes);
    });
}
