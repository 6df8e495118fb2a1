// madplay: decodes every frame of a MAD movie with the game's decoder, draws
// each into a 16-bit window with the game's frame conversion, and writes
// them side by side as a strip (a PNG).
#include "cmn/window.h"
#include "tools/common/pngfile.h"
#include "render/mad.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The text goes to whichever stream the caller picks: stdout for --help, which is a success, and
// stderr for a bad command line.
void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: madplay FILE.mad OUT.png [--mode 0..3] [--every N] [--columns N]\n"
                 "Decodes every picture chunk of a MAD movie (\"MADk\" key frames, \"MADm\" predicted frames;\n"
                 "\"MADe\" ends it) and writes the frames as a strip, row by row, through a 16-bit window.\n"
                 "  --mode M     0 the frame as it is, 1 double size with blank rows between, 2 the rows\n"
                 "               between averaged, 3 the columns interpolated too (default 0)\n"
                 "  --every N    only every Nth frame in the strip (default 1)\n"
                 "  --columns N  frames a row of the strip (default 8)\n"
                 "Prints one line per chunk and a summary; exits 1 on a file it cannot read or decode.\n");
}

} // namespace

// Works in two passes. The first walks the chunks from front to back, decoding each one and
// keeping the chosen frames as RGB pictures; the second copies those pictures into one large
// strip, whose size is known only once the number of pictures is. Exit status 2 means a bad
// command line, 1 a file, decoding, window or output failure, 0 a written strip.
int main(int argc, char **argv)
{
    std::vector<std::string> files;
    int mode = 0, every = 1, columns = 8;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Captures i by reference, so that reading the value also steps the argument loop past it.
        // An option at the very end of the line ends the program with status 2.
        auto number = [&](const char *name) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "madplay: %s needs a value\n", name);
                std::exit(2);
            }
            return std::atoi(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--mode") {
            mode = number("--mode");
        } else if (a == "--every") {
            every = number("--every");
        } else if (a == "--columns") {
            columns = number("--columns");
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "madplay: unknown option %s\n", a.c_str());
            return 2;
        } else {
            files.push_back(a);
        }
    }
    // These limits protect the arithmetic below: every is a divisor, columns sets the divisor of
    // the grid, and mode goes straight to the frame conversion.
    if (files.size() != 2 || mode < 0 || mode > 3 || every < 1 || columns < 1 || columns > 64) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> data;
    if (!TOOL_readFile(files[0], data)) {
        std::fprintf(stderr, "madplay: cannot read %s: %s\n", files[0].c_str(), TOOL_readError().c_str());
        return 1;
    }
    int width = 0, height = 0, count = 0, shown = 0;
    std::vector<uint32_t> previous, current;
    std::vector<std::vector<uint8_t>> pictures;
    size_t at = 0;
    bool ended = false;
    while (at < data.size() && !ended) {
        MadChunk c;
        // The parser sees only the bytes that are left. A chunk smaller than its own header is
        // refused as well, since a size of 0 would leave the offset where it is and the loop would
        // never end.
        if (!MAD_parsechunk(data.data() + at, data.size() - at, &c) || c.size < MAD_HEADERBYTES) {
            std::fprintf(stderr, "madplay: %s: no MAD chunk at byte %zu\n", files[0].c_str(), at);
            return 1;
        }
        at += c.size;
        // The first chunk must be a key frame because there is no earlier picture to predict from.
        // Its size becomes the size of the whole movie and is checked before any buffer is sized
        // from it.
        if (count == 0) {
            if (c.tag != MAD_TAG_KEY) {
                std::fprintf(stderr, "madplay: %s: the first chunk is not a key frame\n", files[0].c_str());
                return 1;
            }
            width = c.width;
            height = c.height;
            if (!MAD_checksize(width, height)) {
                std::fprintf(stderr, "madplay: %s: %dx%d cannot be decoded\n", files[0].c_str(), width, height);
                return 1;
            }
        }
        ended = c.tag == MAD_TAG_END;
        // Every chunk is decoded at the first key frame's size, whatever its own header gave, so
        // the previous and current buffers always match.
        c.width = width;
        c.height = height;
        current.assign(MAD_framebytes(width, height) / 4, 0);
        // Every chunk is decoded, even those that --every leaves out, because a predicted frame
        // builds on the one before it. The first chunk gets a null previous frame.
        if (!MAD_decodeframe(&c, previous.empty() ? nullptr : previous.data(), current.data())) {
            std::fprintf(stderr, "madplay: %s: chunk %d cannot be decoded\n", files[0].c_str(), count);
            return 1;
        }
        // The tag is printed as its four bytes in memory order; the precision of 4 is needed
        // because no terminator follows them. The time is a 16.16 fixed-point number.
        std::printf("chunk %3d %.4s %7u bytes  %.2f ms\n", count, reinterpret_cast<const char *>(&c.tag), c.size,
                    c.time / 65536.0);
        if (!ended) {
            // The count starts at 0, so the first frame is in the strip whatever N is; with
            // --every 3 the strip gets frames 0, 3 and 6.
            if (count % every == 0) {
                int k = mode ? 2 : 1;
                // Modes 1 to 3 double both sides, so the window is made at the output size. It
                // must be set before the conversion, which is given no window.
                WindowRec *w = WINDOW_create(width * k, height * k, 16, 0);
                if (!w || !WINDOW_set(w)) {
                    std::fprintf(stderr, "madplay: no memory for a %dx%d window\n", width * k, height * k);
                    return 1;
                }
                MAD_convertframe(0, 0, current.data(), width, height, mode);
                std::vector<uint8_t> rgb((size_t)width * k * height * k * 3);
                for (int y = 0; y < height * k; y++)
                    for (int x = 0; x < width * k; x++) {
                        // The pitch is in bytes, so half of it is the step between rows in 16-bit
                        // pixels; it need not equal the width.
                        uint16_t p = static_cast<uint16_t *>(w->pixels)[(size_t)y * (w->pitch / 2) + x];
                        uint8_t *o = &rgb[3 * ((size_t)y * width * k + x)];
                        // Splits a 5-6-5 pixel and widens each part to 8 bits by repeating its top
                        // bits below. Full scale stays full scale: 31 gives 248 + 7 = 255, and 16
                        // gives 128 + 4 = 132.
                        int r = p >> 11, g = p >> 5 & 63, b = p & 31;
                        o[0] = (uint8_t)(r << 3 | r >> 2), o[1] = (uint8_t)(g << 2 | g >> 4), o[2] = (uint8_t)(b << 3 | b >> 2);
                    }
                WINDOW_release();
                WINDOW_kill(w);
                pictures.push_back(std::move(rgb));
                shown++;
            }
            // The new frame becomes the reference for the next chunk. The old reference's storage
            // is taken over by current, which is refilled with zeros before the next decode.
            previous.swap(current);
            count++;
        }
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "madplay: %s: no frames\n", files[0].c_str());
        return 1;
    }
    int k = mode ? 2 : 1, fw = width * k, fh = height * k;
    // A short movie gets a strip no wider than its pictures, and the row count rounds up: 10
    // pictures in 8 columns give (10 + 7) / 8 = 2 rows.
    int cols = std::min(columns, (int)pictures.size()), rows = ((int)pictures.size() + cols - 1) / cols;
    // Zero filled, so the unused cells of the last row come out black.
    std::vector<uint8_t> strip((size_t)fw * cols * fh * rows * 3, 0);
    for (size_t i = 0; i < pictures.size(); i++) {
        // Picture 9 of a strip with 8 columns lands in column 1 of row 1.
        int ox = (int)(i % cols) * fw, oy = (int)(i / cols) * fh;
        for (int y = 0; y < fh; y++)
            std::copy_n(&pictures[i][(size_t)y * fw * 3], (size_t)fw * 3,
                        &strip[(((size_t)oy + y) * fw * cols + ox) * 3]);
    }
    if (!TOOL_writePng(files[1].c_str(), fw * cols, fh * rows, strip.data())) {
        std::fprintf(stderr, "madplay: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("%s: %d frames of %dx%d%s, %d in %s (%dx%d)\n", files[0].c_str(), count, width, height,
                ended ? "" : " (no end chunk)", shown, files[1].c_str(), fw * cols, fh * rows);
    return 0;
}
