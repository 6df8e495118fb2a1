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
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> text;
    if (!TOOL_readFile(argv[1], text)) {
        std::fprintf(stderr, "mkfsh: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source(text.begin(), text.end()), dir = argv[1];
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    ShapeSourceFile file;
    std::string err;
    std::vector<uint8_t> image;
    if (!SHAPESRC_parse(source, file, err) || !SHAPESRC_build(file, dir, image, err)) {
        std::fprintf(stderr, "mkfsh: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    if (!SHAPE_check(image.data(), image.size())) {
        std::fprintf(stderr, "mkfsh: %s: the written file does not pass the shape check\n", argv[1]);
        return 1;
    }
    if (!TOOL_writeFile(argv[2], image)) {
        std::fprintf(stderr, "mkfsh: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("mkfsh: %s: %zu shapes, %zu bytes\n", argv[2], file.shapes.size(), image.size());
    return 0;
}
