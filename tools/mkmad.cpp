// mkmad: encodes a procedural clip (a text source of datasrc/video/) or a
// series of PNG frames into a MAD movie, and reports the quality of every
// frame as the game's decoder gives it back.
#include "madenc.h"
#include "pngfile.h"
#include "toolfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns the options into one set of encoding parameters, then feeds frames one at a time to a
// MadEncoder and gathers its chunks in memory. Frames come through a single loader, either
// rendered from the clip or read from PNG files, so the encoding loop does not care about the
// source. After each frame the encoder's reference picture is compared with the input to measure
// the loss. The movie is written in one go after the end chunk, so a frame that fails to load
// leaves no partial output.
void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: mkmad [options] --clip SOURCE.txt OUT.mad\n"
                 "       mkmad [options] --fps N FRAME.png... OUT.mad\n"
                 "Encodes a movie of MAD chunks: key frames of DC and run/level codes, predicted frames\n"
                 "of block copies with a small motion search, and \"MADe\" last. Prints each frame's\n"
                 "kind, bytes and PSNR (dB, RGB) as decoded, then the lowest and the mean.\n"
                 "  --clip SOURCE   a clip source (size, frames, fps, quantiser, keyevery, gradient, ball)\n"
                 "  --fps N         frame rate of PNG frames (default 25); every PNG has the same size,\n"
                 "                  multiples of 16 up to 1024\n"
                 "  --quantiser Q   1..127, coarser with larger values (default: the clip's, else 2)\n"
                 "  --keyevery N    a key frame every N frames (default: the clip's, else 12)\n"
                 "  --min-psnr DB   fail (exit 1) when a frame comes back below DB\n"
                 "  --quiet         only the summary line\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string clipPath, out;
    std::vector<std::string> pngs;
    // Zero in q and keyEvery means "not given", which lets the clip's value and then the built-in
    // default fill them in later.
    int fps = 25, q = 0, keyEvery = 0;
    double minPsnr = 0;
    bool quiet = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the next argument and advances the loop's own index, so the value is not read
        // again as an option or a file name.
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mkmad: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--clip") {
            clipPath = value("--clip");
        } else if (a == "--fps") {
            fps = std::atoi(value("--fps"));
        } else if (a == "--quantiser") {
            q = std::atoi(value("--quantiser"));
        } else if (a == "--keyevery") {
            keyEvery = std::atoi(value("--keyevery"));
        } else if (a == "--min-psnr") {
            minPsnr = std::atof(value("--min-psnr"));
        } else if (a == "--quiet") {
            quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "mkmad: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else {
            pngs.push_back(a);
        }
    }
    if (pngs.empty()) {
        usage(stderr);
        return 2;
    }
    // The last plain argument is the output and those before it are frames, in playing order.
    out = pngs.back();
    pngs.pop_back();
    // Equal answers mean that both sources were given or neither was. With --clip and one file
    // name, the list is empty after the pop and the test passes.
    if (clipPath.empty() == pngs.empty()) {
        std::fprintf(stderr, "mkmad: give either --clip SOURCE or PNG frames\n");
        return 2;
    }

    MadClip clip;
    int frames;
    if (!clipPath.empty()) {
        std::ifstream in(clipPath);
        if (!in) {
            std::fprintf(stderr, "mkmad: cannot read %s\n", clipPath.c_str());
            return 1;
        }
        std::string error = clip.read(in);
        if (!error.empty()) {
            std::fprintf(stderr, "mkmad: %s: %s\n", clipPath.c_str(), error.c_str());
            return 1;
        }
        frames = clip.frames;
        // A clip's own rate replaces --fps, whereas its quantiser and key interval only apply when
        // the command line left them at zero.
        fps = clip.fps;
        if (!q)
            q = clip.q;
        if (!keyEvery)
            keyEvery = clip.keyEvery;
    } else {
        frames = (int)pngs.size();
    }
    if (!q)
        q = 2;
    if (!keyEvery)
        keyEvery = 12;
    // Checked after the defaults are merged, so values from a clip obey the same limits. It also
    // keeps the divisions by fps and keyEvery below from meeting a zero.
    if (q < 1 || q > 127 || keyEvery < 1 || fps < 1 || fps > 1000) {
        std::fprintf(stderr, "mkmad: quantiser 1..127, keyevery 1 or more, fps 1..1000\n");
        return 2;
    }

    auto load = [&](int i, MadRgbFrame &f) -> bool {
        if (!clipPath.empty()) {
            f = clip.render(i);
            return true;
        }
        if (!TOOL_readPng(pngs[i].c_str(), f.width, f.height, f.rgb)) {
            std::fprintf(stderr, "mkmad: cannot read the picture %s\n", pngs[i].c_str());
            return false;
        }
        return true;
    };
    // Frame 0 is loaded ahead of the loop because its size sets up the encoder; the loop then
    // reuses it instead of loading it twice.
    MadRgbFrame first;
    if (!load(0, first))
        return 1;
    if (!MAD_checksize(first.width, first.height)) {
        std::fprintf(stderr, "mkmad: %dx%d: sizes are multiples of 16 up to 1024\n", first.width, first.height);
        return 1;
    }
    // Milliseconds per frame in 16.16 fixed point: 25 fps gives 40 ms, stored as 40 * 65536 =
    // 2621440.
    uint32_t frameTime = (uint32_t)((1000ull << 16) / (unsigned)fps);
    MadEncoder enc(first.width, first.height, q, frameTime);
    std::vector<uint8_t> movie;
    double lowest = 99, sum = 0;
    for (int i = 0; i < frames; i++) {
        MadRgbFrame f;
        if (i == 0)
            f = first;
        else if (!load(i, f))
            return 1;
        // The encoder was built for the first frame's size, so a frame of another size ends the
        // run.
        if (f.width != first.width || f.height != first.height) {
            std::fprintf(stderr, "mkmad: frame %d is %dx%d, the first %dx%d\n", i, f.width, f.height, first.width,
                         first.height);
            return 1;
        }
        // Frame 0 is always a key frame, as it has nothing before it to predict from. With an
        // interval of 12, frames 12, 24 and so on follow.
        bool key = i % keyEvery == 0;
        std::vector<uint8_t> chunk = enc.frame(f, key);
        movie.insert(movie.end(), chunk.begin(), chunk.end());
        // Must come after enc.frame for the same picture, as it reads the encoder's reference as
        // that call left it.
        double psnr = MADENC_psnr(f, MADENC_torgb(enc.reference, f.width, f.height));
        lowest = std::min(lowest, psnr);
        sum += psnr;
        if (!quiet)
            std::printf("frame %3d %s %7zu bytes  %5.2f dB\n", i, key ? "key      " : "predicted", chunk.size(), psnr);
    }
    std::vector<uint8_t> end = enc.end();
    movie.insert(movie.end(), end.begin(), end.end());
    if (!TOOL_writeFile(out, movie)) {
        std::fprintf(stderr, "mkmad: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d frames of %dx%d at %d fps, quantiser %d, %zu bytes; PSNR lowest %.2f dB, mean %.2f dB\n",
                out.c_str(), frames, first.width, first.height, fps, q, movie.size(), lowest, sum / frames);
    // The movie is already on disk at this point, so a result below the threshold changes the exit
    // code but leaves the file for inspection. A threshold of zero or less turns the test off.
    if (minPsnr > 0 && lowest < minPsnr) {
        std::fprintf(stderr, "mkmad: a frame came back at %.2f dB, below %.2f\n", lowest, minPsnr);
        return 1;
    }
    return 0;
}
