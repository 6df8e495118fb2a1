// mkfsh: writes a shape file (.fsh) from a text source of datasrc/shapes/:
// every plain pixel type, palettes, long names, data blocks, centres,
// positions with mip levels, LZ-packed shapes, the block-codec forms and
// DXT colour blocks, with pixels from generators, PNG files or drawings.
#include "cmn/shape.h"
#include "tools/common/artdraw.h"
#include "tools/common/shapesrc.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkfsh [--font FILE.ttf] SOURCE.txt OUT.fsh\n"
                 "Writes the shape file that the text SOURCE describes. Each line of the source is\n"
                 "  shape NAME key=value ...      (or \"magic SHPS\"; '#' starts a comment)\n"
                 "with the keys\n"
                 "  type=4|8|1555|565|888|8888|4444|555r|dxt1|dxt3|dxt3b (or the type code, e.g. 0x78)\n"
                 "  size=WxH  pixels=gradient|checker[:N]|rings|alpha|blocks|indices|holes|solid:AARRGGBB|png:FILE\n"
                 "            |draw:FILE:PICTURE\n"
                 "  palette=0x22|0x23|0x24|0x29|0x2A|0x2C|0x2D|0x2E (indexed types; 0x2A by default)\n"
                 "  pack=lz|block|block100  centre=X,Y  pos=X,Y  mips=N  name=\"long name\"  data=\"block text\"\n"
                 "PNG files and drawings are found beside the source. A drawing file holds pictures\n"
                 "of flat shapes and outlines (picture NAME, then fill, rect, frame, disc, ring, oval,\n"
                 "poly, line, text, draw lines; see tools/artdraw.h), painted at the shape's size;\n"
                 "its texts take the glyphs of the font given by --font.\n"
                 "The written file is checked as the game checks it.\n");
}

// Paints the shapes whose pixels are drawings into their raw pixels.
bool paintDrawings(ShapeSourceFile &file, const std::string &dir, const std::string &font, std::string &error)
{
    // Parsed drawing files by name, so that several shapes can take pictures from one file while
    // it is read and parsed once.
    std::map<std::string, ArtFile> drawings;
    // Both handles stay null until a drawing is met and a font was given. Errors in the loop break
    // instead of returning, so that the clean-up at the end runs on every path.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool ok = true;
    for (ShapeSource &s : file.shapes) {
        // rfind with position 0 can match at the start only, which makes this a test for the
        // prefix. Shapes with other pixel sources are left untouched.
        if (s.pixels.rfind("draw:", 0) != 0)
            continue;
        const std::string spec = s.pixels.substr(5);
        // Splitting at the last colon lets FILE hold colons itself. "draw:kit.txt:badge" gives the
        // file kit.txt and the picture badge; an empty part on either side is refused.
        const size_t colon = spec.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == spec.size()) {
            error = "shape " + s.name + ": pixels=draw:FILE:PICTURE";
            ok = false;
            break;
        }
        const std::string name = spec.substr(0, colon), picture = spec.substr(colon + 1);
        if (!drawings.count(name)) {
            std::vector<uint8_t> text;
            if (!TOOL_readFile(dir + "/" + name, text)) {
                error = "cannot read " + name;
                ok = false;
                break;
            }
            std::string why;
            if (!ARTDRAW_parse(std::string(text.begin(), text.end()), drawings[name], why)) {
                error = name + ": " + why;
                ok = false;
                break;
            }
        }
        // The font is opened at the first drawing and kept for the rest. Without --font, face
        // stays null and is handed to ARTDRAW_paint like that.
        if (!face && !font.empty()) {
            if (FT_Init_FreeType(&library) || FT_New_Face(library, font.c_str(), 0, &face)) {
                error = "cannot read the font " + font;
                ok = false;
                break;
            }
        }
        // Checked before painting, because the picture is painted at this size. Indexed types are
        // refused, as a drawing yields colours and not palette indices.
        if (s.width <= 0 || s.height <= 0 || s.width > 1024 || s.height > 1024 || shapesrc::isIndexed(s.type)) {
            error = "shape " + s.name + ": a drawing needs a size up to 1024 x 1024 and a type with colours";
            ok = false;
            break;
        }
        std::string why;
        // An empty result is the sign of failure, with the reason in why.
        s.raw = ARTDRAW_paint(drawings[name], picture, s.width, s.height, face, why);
        if (s.raw.empty()) {
            error = "shape " + s.name + ": " + name + ": " + why;
            ok = false;
            break;
        }
        // Marks the pixels as ready in s.raw for SHAPESRC_build, which runs next, in place of the
        // drawing's name.
        s.pixels = "raw";
    }
    // The face goes before the library it was opened from.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    std::string font;
    // Takes out the leading --font pair by moving the program name up and stepping over two
    // entries: {mkfsh, --font, F, S, O} becomes {mkfsh, S, O}. The option is recognised in first
    // place only.
    if (argc >= 3 && !std::strcmp(argv[1], "--font")) {
        font = argv[2];
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    // Shared by the two lambdas below: build fills it, and the closing message counts its shapes.
    ShapeSourceFile file;
    auto build = [&](const std::string &source, const std::string &path, std::vector<uint8_t> &image,
                     std::string &error) {
        size_t slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
        // The order matters: parsing fills file, painting turns its drawings into raw pixels, and
        // building packs them. The first step to fail stops the chain and leaves its reason in
        // error.
        if (!SHAPESRC_parse(source, file, error) || !paintDrawings(file, dir, font, error) ||
            !SHAPESRC_build(file, dir, image, error))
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
