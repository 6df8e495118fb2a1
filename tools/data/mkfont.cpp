// mkfont: writes font data ("FNTF") from a glyph bitmap source or from a
// TrueType font rasterised with FreeType into 16 grey levels; writes the
// data as a C++ array; lists a font file's header, glyphs and kerning.
#include "cmn/bytes.h"
#include "cmn/font.h"
#include "cmn/shape.h"
#include "tools/common/fontsrc.h"
#include "tools/common/toolfile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns a glyph bitmap source or a rasterised TrueType font into one FontSource, which is then
// written as font data, as source text or as a C++ array; a separate path loads finished font data
// and prints it. main picks the path from the arguments: rasterise or readSource fills the
// FontSource, FONTSRC_place runs on it, and then the output is made. That order matters, since
// both writing paths stop if placement fails. The exit code is 2 for bad arguments and 1 when
// reading, rasterising, placing or writing fails.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkfont SOURCE.txt OUT.ffn\n"
                 "       mkfont --ttf FONT.ttf --size PX [options] OUT.ffn\n"
                 "       mkfont --cpp ARRAY SOURCE.txt OUT.cpp\n"
                 "       mkfont --list FILE.ffn\n"
                 "Writes font data (version 200, 4-bit glyph image) from a glyph bitmap source (see\n"
                 "tools/fontsrc.h), or rasterises a TrueType font with FreeType into 16 grey levels.\n"
                 "  --ttf FONT     the TrueType font to rasterise\n"
                 "  --size PX      its pixel height\n"
                 "  --codes LIST   the character codes, e.g. 32-126,160-255 (default 32-126)\n"
                 "  --wide         16-bit character codes (else 8-bit)\n"
                 "  --kern         keep the font's kerning pairs among the codes\n"
                 "  --palette N    2 plain (default), 3 outline, 4 two-tone\n"
                 "  --cell WxH     every glyph a WxH cell with the advance W and no offsets\n"
                 "  --grid WxH     place the cells on a grid of that pitch, 16 to a row\n"
                 "  --mono         two levels only (0 and 15)\n"
                 "  --baseline N   the cell row of the baseline (else the ascent)\n"
                 "  --ascent N     the ascent to write (else the font's)\n"
                 "  --text         write the glyph bitmap source instead of the data\n"
                 "  --cpp ARRAY    write the data of a source as a C++ array named ARRAY (and ARRAY's\n"
                 "                 size as FONT_builtinsize when ARRAY is FONT_builtindata)\n"
                 "  --list FILE    print the header, every glyph and every kerning pair of font data\n");
}

// Splits the list at commas and appends to codes, so a second --codes adds to the first. Order and
// duplicates are kept. On failure, codes from the parts before the bad one stay in the vector.
bool parseCodes(const std::string &list, std::vector<int> &codes)
{
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        std::string part = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        int first = 0, lastCode = 0;
        char dash = 0;
        // The count of converted fields tells the forms apart: "65" gives 1 and stands for 65-65,
        // "32-126" gives 3 with '-' in dash. An empty part, as in "65,,66", converts nothing and
        // is refused, while a trailing comma just ends the loop.
        int n = std::sscanf(part.c_str(), "%d%c%d", &first, &dash, &lastCode);
        if (n == 1)
            lastCode = first;
        else if (n != 3 || dash != '-')
            return false;
        // Code 0 and reversed ranges are refused, and the upper limit keeps each code within 16
        // bits.
        if (first < 1 || lastCode > 65535 || first > lastCode)
            return false;
        for (int c = first; c <= lastCode; c++)
            codes.push_back(c);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return !codes.empty();
}

// Settings for rasterise. The defaults double as "not given": cellW 0 means proportional glyphs,
// gridW 0 means no fixed grid, and -1 for ascent or baseline means the value is taken from
// elsewhere. main checks the ranges and fills an empty code list before the struct is used.
struct TtfOptions {
    std::string file;
    int size = 0;
    std::vector<int> codes;
    bool wide = false, kern = false, mono = false;
    int palette = 2;
    int cellW = 0, cellH = 0, gridW = 0, gridH = 0;
    int ascent = -1;
    int baseline = -1; // cell row of the baseline
};

// Loads the codes one by one and appends a glyph for each to s, either as a fixed cell or cropped
// to its bitmap. It fails only when FreeType does not start or the font cannot be opened at the
// size; a code the font lacks is not an error.
bool rasterise(const TtfOptions &o, FontSource &s, std::string &error)
{
    FT_Library library;
    // FreeType calls return 0 on success, so a nonzero result is the failure branch here and
    // below.
    if (FT_Init_FreeType(&library)) {
        error = "FreeType did not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, o.file.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.size))) {
        // Closing the library also releases a face that opened but refused the size, so no
        // separate FT_Done_Face is needed.
        FT_Done_FreeType(library);
        error = "cannot read " + o.file + " at that size";
        return false;
    }
    // Face metrics are in 1/64 pixel, and the descender is negative below the baseline. A
    // descender of -256 becomes -4 after the shift and is stored as 4.
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    s.codes = o.wide ? 16 : 8;
    s.palette = o.palette;
    s.ascent = o.ascent >= 0 ? o.ascent : std::min(ascent, 255);
    s.descent = std::min(descent, 255);
    int index = 0;
    for (int code : o.codes) {
        FontSourceGlyph g;
        g.code = code;
        FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        // Glyph index 0 means the font has no glyph for the code, so it counts as missing instead
        // of drawing the font's own placeholder.
        bool have = glyph && !FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
        const FT_Bitmap *b = have ? &face->glyph->bitmap : nullptr;
        // Turns one grey byte into a level from 0 to 15, rounding to the nearest: 128 gives (1920
        // + 127) / 255 = 8, and 255 gives 15. Rows are stepped by pitch because they can be longer
        // than the width. It reads through b, so callers must first know that b is not null.
        auto level = [&](int x, int y) {
            int v = b->buffer[y * b->pitch + x];
            return o.mono ? (v >= 96 ? 15 : 0) : (v * 15 + 127) / 255;
        };
        // In cell mode each code yields a glyph, even a missing one, so a cell's number equals the
        // code's position in the list.
        if (o.cellW) {
            g.width = o.cellW;
            g.height = o.cellH;
            g.advance = o.cellW;
            g.texels.assign(static_cast<size_t>(o.cellW) * o.cellH, 0);
            if (b && b->pixel_mode == FT_PIXEL_MODE_GRAY) {
                // The glyph is moved left if it would cross the right edge: in an 8-wide cell, a
                // 7-wide bitmap with left bearing 2 starts at column 1. One wider than the cell
                // starts at 0 and loses its right columns in the bounds test below.
                int left = std::max(0, std::min(face->glyph->bitmap_left, o.cellW - static_cast<int>(b->width)));
                // bitmap_top counts rows up from the baseline, so baseline row 12 and a top of 9
                // start the bitmap at row 3. The result can be negative for tall glyphs; those
                // rows are clipped.
                int top = (o.baseline >= 0 ? o.baseline : s.ascent) - face->glyph->bitmap_top;
                for (int y = 0; y < static_cast<int>(b->rows); y++)
                    for (int x = 0; x < static_cast<int>(b->width); x++)
                        if (left + x < o.cellW && top + y >= 0 && top + y < o.cellH)
                            g.texels[static_cast<size_t>(top + y) * o.cellW + left + x] =
                                static_cast<uint8_t>(std::max<int>(g.texels[static_cast<size_t>(top + y) * o.cellW + left + x], level(x, y)));
            } else if (code != 32) {
                // No glyph: a box.
                for (int y = 1; y < o.cellH - 1; y++)
                    for (int x = 1; x < o.cellW - 1; x++)
                        if (y == 1 || y == o.cellH - 2 || x == 1 || x == o.cellW - 2)
                            g.texels[static_cast<size_t>(y) * o.cellW + x] = 15;
            }
            // Cells run left to right, 16 to a row: with a 12x16 pitch, index 17 lands at x 12, y
            // 16.
            if (o.gridW) {
                g.x = (index % 16) * o.gridW;
                g.y = (index / 16) * o.gridH;
            }
        } else if (have) {
            // The advance is rounded from 1/64 pixel to whole pixels, so 490 becomes 522 >> 6 = 8,
            // then held to the range of a signed byte.
            g.advance = std::clamp(static_cast<int>((face->glyph->advance.x + 32) >> 6), -128, 127);
            // A glyph without pixels, such as a space, skips this block but is still added below,
            // because its advance is needed.
            if (b->pixel_mode == FT_PIXEL_MODE_GRAY && b->width && b->rows) {
                g.width = std::min(static_cast<int>(b->width), 255);
                g.height = std::min(static_cast<int>(b->rows), 255);
                g.xoffset = std::clamp(face->glyph->bitmap_left, -128, 127);
                // The offset runs down from the ascent line to the bitmap's first row: ascent 12
                // with a top of 9 gives 3. It uses s.ascent, so an ascent given by the user shifts
                // the glyphs too.
                g.yoffset = std::clamp(s.ascent - face->glyph->bitmap_top, -128, 127);
                for (int y = 0; y < g.height; y++)
                    for (int x = 0; x < g.width; x++)
                        g.texels.push_back(static_cast<uint8_t>(level(x, y)));
            }
        } else {
            index++;
            continue; // the font has no glyph for it
        }
        s.glyphs.push_back(g);
        index++;
    }
    // Tries each ordered pair of codes, so the work grows with the square of the list. Pairs with
    // a missing glyph are passed over.
    if (o.kern && FT_HAS_KERNING(face)) {
        for (int a : o.codes) {
            FT_UInt ga = FT_Get_Char_Index(face, static_cast<FT_ULong>(a));
            for (int c : o.codes) {
                FT_UInt gc = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
                FT_Vector k;
                if (ga && gc && !FT_Get_Kerning(face, ga, gc, FT_KERNING_DEFAULT, &k)) {
                    // Adding 32 with the sign of the value rounds to the nearest pixel both ways,
                    // since the division truncates towards zero: -70 gives -102 / 64 = -1. Pairs
                    // that round to 0 are dropped.
                    int amount = static_cast<int>((k.x + (k.x < 0 ? -32 : 32)) / 64);
                    if (amount)
                        s.kerning.push_back(FontSourceKern{a, c, amount});
                }
            }
        }
    }
    // The row count is rounded up, so 95 codes take (95 + 15) / 16 = 6 rows. Without a grid,
    // neither the image size nor the glyph positions are set in this function.
    if (o.gridW) {
        s.imageWidth = 16 * o.gridW;
        s.imageHeight = ((index + 15) / 16) * o.gridH;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// Returns the process exit code and prints its own errors. It mixes two views of the font: header
// bytes taken straight from the file data, and the fields of the FontRec that FONT_create made
// from it.
int list(const std::string &path)
{
    std::vector<uint8_t> data;
    if (!TOOL_readFile(path, data)) {
        std::fprintf(stderr, "mkfont: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    // The driver is set before FONT_create, and the raw header bytes are read only once that call
    // has accepted the data.
    FONT_setdriver(&FONT_swdriver);
    FontRec *font = FONT_create(data.data(), data.size());
    if (!font) {
        std::fprintf(stderr, "mkfont: %s is not sound font data\n", path.c_str());
        return 1;
    }
    const uint8_t *b = data.data();
    const auto *image = font->image;
    static const char *const kinds[] = {"8-bit", "16-bit", "Shift-JIS", "?"};
    // The mask keeps the index inside the four names. The two origin bytes are cast to signed so
    // that 0xFF prints as -1, not 255.
    std::printf("%s: version %d, %d glyphs, %s codes, palette kind %u, origin %d %d, ascent %d descent %d "
                "(measured %d %d), image %dx%d type 0x%02X\n",
                path.c_str(), bytes::getLE16(b + 8), font->glyphCount, kinds[b[14] & 3],
                FONT_getstate(font, FONT_STATE_PALETTEKIND), static_cast<int8_t>(b[16]), static_cast<int8_t>(b[17]), b[18],
                b[19], font->ascent, font->descent, image->width, image->height, image->type);
    std::printf("%6s %5s %5s %5s %5s %4s %4s %4s\n", "code", "width", "height", "x", "y", "adv", "xoff", "yoff");
    for (int i = 0; i < font->glyphCount; i++) {
        const FontGlyph &g = font->glyphs[i];
        // Stays empty outside 33 to 126, so control codes, the space and wide codes never reach
        // the terminal as raw characters.
        char shown[8] = "";
        if (g.code >= 33 && g.code < 127)
            std::snprintf(shown, sizeof shown, "'%c'", g.code);
        std::printf("%6d %5d %5d %5d %5d %4d %4d %4d  %s\n", g.code, g.width, g.height, g.x, g.y, g.advance, g.xoffset,
                    g.yoffset, shown);
    }
    const FontKern *pairs = nullptr;
    int n = FONT_getkerning(font, &pairs);
    std::printf("%d kerning pairs\n", n);
    for (int i = 0; i < n; i++)
        std::printf("  %d %d %d\n", pairs[i].previous, pairs[i].next, pairs[i].amount);
    // Freed last, because the image and glyphs printed above belong to the font.
    FONT_free(font);
    return 0;
}

// Reads and parses a glyph bitmap source into s. Both failures are reported here, so the caller
// just sets the exit code.
bool readSource(const std::string &path, FontSource &s)
{
    std::vector<uint8_t> text;
    std::string error;
    if (!TOOL_readFile(path, text)) {
        std::fprintf(stderr, "mkfont: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return false;
    }
    if (!FONTSRC_parse(std::string(text.begin(), text.end()), s, error)) {
        std::fprintf(stderr, "mkfont: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Places the glyphs, then writes either form of the result. Placement comes first for text output
// too, so s is not const and the image size printed at the end is read after that step.
bool writeData(FontSource &s, const std::string &out, bool asText)
{
    std::string error;
    if (!FONTSRC_place(s, error)) {
        std::fprintf(stderr, "mkfont: %s\n", error.c_str());
        return false;
    }
    bool ok;
    if (asText) {
        std::string t = FONTSRC_text(s);
        ok = TOOL_writeFile(out, t.data(), t.size());
    } else {
        std::vector<uint8_t> data = FONTSRC_write(s);
        ok = TOOL_writeFile(out, data.data(), data.size());
    }
    if (!ok)
        std::fprintf(stderr, "mkfont: cannot write %s\n", out.c_str());
    else
        std::printf("%s: %zu glyphs, %zu kerning pairs, image %dx%d\n", out.c_str(), s.glyphs.size(), s.kerning.size(),
                    s.imageWidth, s.imageHeight);
    return ok;
}

} // namespace

// Parses all arguments before doing any work, then takes the first mode that applies: listing,
// TrueType, or a source file with or without an array name.
int main(int argc, char **argv)
{
    TtfOptions o;
    std::string cppArray, listFile;
    std::vector<std::string> files;
    bool asText = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option that needs a value but comes last fails its own test, falls through to the
        // final branch and gets the usage text.
        bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--wide") {
            o.wide = true;
        } else if (a == "--kern") {
            o.kern = true;
        } else if (a == "--mono") {
            o.mono = true;
        } else if (a == "--text") {
            asText = true;
        } else if (a == "--ttf" && more) {
            o.file = argv[++i];
        } else if (a == "--size" && more) {
            o.size = std::atoi(argv[++i]);
        } else if (a == "--palette" && more) {
            o.palette = std::atoi(argv[++i]);
        } else if (a == "--baseline" && more) {
            o.baseline = std::atoi(argv[++i]);
        } else if (a == "--ascent" && more) {
            o.ascent = std::atoi(argv[++i]);
        } else if (a == "--codes" && more) {
            if (!parseCodes(argv[++i], o.codes)) {
                std::fprintf(stderr, "mkfont: bad code list \"%s\"\n", argv[i]);
                return 2;
            }
        } else if ((a == "--cell" || a == "--grid") && more) {
            int w = 0, h = 0;
            // "8x16" sets width 8 and height 16. Both must be 1 to 255, so a zero width can keep
            // meaning "not given".
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 255 || h > 255) {
                std::fprintf(stderr, "mkfont: bad size \"%s\"\n", argv[i]);
                return 2;
            }
            (a == "--cell" ? o.cellW : o.gridW) = w;
            (a == "--cell" ? o.cellH : o.gridH) = h;
        } else if (a == "--cpp" && more) {
            cppArray = argv[++i];
        } else if (a == "--list" && more) {
            listFile = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            files.push_back(a);
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (!listFile.empty())
        return list(listFile);
    FontSource s;
    if (!o.file.empty()) {
        // A grid needs a cell size because rasterise gives glyphs their grid positions only in
        // cell mode, yet would set the image size from the grid regardless. A size that is not a
        // number reads as 0 and is refused here as well.
        if (files.size() != 1 || o.size <= 0 || o.size > 200 || o.palette < 2 || o.palette > 4 || (o.gridW && !o.cellW)) {
            usage(stderr);
            return 2;
        }
        if (o.codes.empty())
            parseCodes("32-126", o.codes);
        std::string error;
        if (!rasterise(o, s, error)) {
            std::fprintf(stderr, "mkfont: %s\n", error.c_str());
            return 1;
        }
        return writeData(s, files[0], asText) ? 0 : 1;
    }
    if (files.size() != 2) {
        usage(stderr);
        return 2;
    }
    if (!readSource(files[0], s))
        return 1;
    if (cppArray.empty())
        return writeData(s, files[1], asText) ? 0 : 1;
    // Runs the same place and write steps as writeData, but keeps the bytes in memory to turn them
    // into array text.
    std::string error;
    if (!FONTSRC_place(s, error)) {
        std::fprintf(stderr, "mkfont: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> data = FONTSRC_write(s);
    std::string from = files[0];
    // Keeps the path from its last "datasrc/" on, so "/work/tree/datasrc/a.txt" is passed as
    // "datasrc/a.txt" and the name does not depend on where the tree lies. Other paths are passed
    // whole.
    size_t cut = from.rfind("datasrc/");
    if (cut != std::string::npos)
        from = from.substr(cut);
    std::string sizeName = cppArray == "FONT_builtindata" ? "FONT_builtinsize" : cppArray + "_size";
    std::string t = FONTSRC_cpp(data, cppArray, sizeName, "cmn/font.h", from);
    if (!TOOL_writeFile(files[1], t.data(), t.size())) {
        std::fprintf(stderr, "mkfont: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("%s: %s, %zu bytes\n", files[1].c_str(), cppArray.c_str(), data.size());
    return 0;
}
