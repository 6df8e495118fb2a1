// mkmad: encodes a procedural clip (a text source of datasrc/video/) or a
// series of PNG frames into a MAD movie, with a sound track interleaved
// when one is given, and reports the quality of every frame as the game's
// decoder gives it back.
#include "tools/common/madenc.h"
#include "tools/common/pngfile.h"
#include "tools/common/sndstrfile.h"
#include "tools/common/toolfile.h"
#include "tools/common/wavfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: mkmad [options] --clip SOURCE.txt OUT.mad\n"
                 "       mkmad [options] --fps N FRAME.png... OUT.mad\n"
                 "Encodes a movie of MAD chunks: key frames of DC and run/level codes, predicted frames\n"
                 "of block copies with a small motion search, and \"MADe\" last. Prints each frame's\n"
                 "kind, bytes and PSNR (dB, RGB) as decoded, then the lowest and the mean.\n"
                 "A sound track (--audio, or the clip's notes) is encoded as an audio stream (\"SCHl\",\n"
                 "\"SCCl\", \"SCDl\" blocks of a tenth of a second, \"SCEl\") whose chunks are put\n"
                 "between the pictures in time order, the sound half a second ahead.\n"
                 "  --clip SOURCE   a clip source (size, frames, fps, quantiser, keyevery, gradient, ball,\n"
                 "                  noball, text, scroll, sound, note)\n"
                 "  --audio WAV     a 16-bit PCM wave file as the sound track (cut or padded to the movie)\n"
                 "  --pcm           store the sound as 16-bit PCM (default: 4-bit ADPCM)\n"
                 "  --fps N         frame rate of PNG frames (default 25); every PNG has the same size,\n"
                 "                  multiples of 16 up to 1024\n"
                 "  --quantiser Q   1..127, coarser with larger values (default: the clip's, else 2)\n"
                 "  --keyevery N    a key frame every N frames (default: the clip's, else 12)\n"
                 "  --min-psnr DB   fail (exit 1) when a frame comes back below DB\n"
                 "  --quiet         only the summary line\n");
}

} // namespace

// Runs in one pass: options, then the clip or PNG frames, the encoding of each picture, the sound
// track, and the file. The exit code is 1 when reading, writing or the quality limit fails and 2
// for a wrong command line.
int main(int argc, char **argv)
{
    std::string clipPath, out, audioPath;
    bool pcm = false;
    std::vector<std::string> pngs;
    // For q and keyEvery, 0 means not given. The clip may then fill them in, and after it the
    // defaults 2 and 12.
    int fps = 25, q = 0, keyEvery = 0;
    double minPsnr = 0;
    bool quiet = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Steps i past the value through the captured reference, so the loop does not take it for
        // a file name. A missing value ends the program here, so callers need no null test.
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
        } else if (a == "--audio") {
            audioPath = value("--audio");
        } else if (a == "--pcm") {
            pcm = true;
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
    // The last plain argument is the output; what is left are the frames. The two sides of the
    // test below are equal when both a clip and frames are given or neither is, and both cases are
    // refused.
    out = pngs.back();
    pngs.pop_back();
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
        // With a clip its own frame rate holds and --fps has no effect, whereas the quantiser and
        // key distance from the command line go before the clip's.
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
    // Tested after the clip and the defaults are merged, so values from a clip source are held to
    // the same ranges. fps is a divisor further down and must not be 0.
    if (q < 1 || q > 127 || keyEvery < 1 || fps < 1 || fps > 1000) {
        std::fprintf(stderr, "mkmad: quantiser 1..127, keyevery 1 or more, fps 1..1000\n");
        return 2;
    }

    // Hides where a picture comes from: clips are rendered by frame number, PNG frames read by
    // position on the command line.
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
    // The first picture is needed ahead of the loop, as its size sets up the encoder. The loop
    // uses it again instead of loading it twice.
    MadRgbFrame first;
    if (!load(0, first))
        return 1;
    if (!MAD_checksize(first.width, first.height)) {
        std::fprintf(stderr, "mkmad: %dx%d: sizes are multiples of 16 up to 1024\n", first.width, first.height);
        return 1;
    }
    // Milliseconds per frame with 16 fraction bits: at 25 fps, 65536000 / 25 = 2621440, which is
    // 40 * 65536.
    uint32_t frameTime = (uint32_t)((1000ull << 16) / (unsigned)fps);
    MadEncoder enc(first.width, first.height, q, frameTime);
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<double> times;
    // Starting at 99 also caps the figure: if all frames come back better than that, the lowest is
    // still reported as 99.
    double lowest = 99, sum = 0;
    for (int i = 0; i < frames; i++) {
        MadRgbFrame f;
        if (i == 0)
            f = first;
        else if (!load(i, f))
            return 1;
        if (f.width != first.width || f.height != first.height) {
            std::fprintf(stderr, "mkmad: frame %d is %dx%d, the first %dx%d\n", i, f.width, f.height, first.width,
                         first.height);
            return 1;
        }
        // Frame 0 is always a key frame, which gives the predicted ones something to copy from.
        // With a distance of 12, the next are 12 and 24.
        bool key = i % keyEvery == 0;
        std::vector<uint8_t> chunk = enc.frame(f, key);
        pictures.push_back(chunk);
        times.push_back(i * 1000.0 / fps);
        // Compares the source with the picture the encoder holds as its reference after this
        // frame. It has to be measured before the next call of enc.frame moves that on.
        double psnr = MADENC_psnr(f, MADENC_torgb(enc.reference, f.width, f.height));
        lowest = std::min(lowest, psnr);
        sum += psnr;
        if (!quiet)
            std::printf("frame %3d %s %7zu bytes  %5.2f dB\n", i, key ? "key      " : "predicted", chunk.size(), psnr);
    }
    // The end chunk gets a time as well, the end of the last picture, so that pictures and times
    // stay equally long. 50 frames at 25 fps put it at 2000 ms.
    pictures.push_back(enc.end());
    times.push_back(frames * 1000.0 / fps);

    // The sound track: a wave file, or the clip's notes.
    std::vector<int16_t> samples;
    // A rate of 0 means there is no sound, and the movie is then written from pictures alone.
    int rate = 0, channels = 1;
    // A wave file goes before the clip's notes; with --audio the notes are not used.
    if (!audioPath.empty()) {
        WavData wav;
        std::string why;
        if (!WAV_read(audioPath, wav, why)) {
            std::fprintf(stderr, "mkmad: %s\n", why.c_str());
            return 1;
        }
        samples = std::move(wav.samples);
        rate = wav.rate;
        channels = wav.channels;
    } else if (!clipPath.empty()) {
        samples = clip.track();
        rate = clip.soundRate;
    }
    std::vector<uint8_t> movie;
    int64_t soundFrames = 0;
    if (!samples.empty() && rate > 0) {
        // As long as the pictures.
        soundFrames = (int64_t)frames * rate / fps;
        // Cuts a longer track and pads a shorter one with silence. The vector holds the samples of
        // all channels together: 50 pictures at 25 fps and 22050 Hz make 44100 sample frames, or
        // 88200 values in stereo.
        samples.resize((size_t)(soundFrames * channels), 0);
        // The last argument is the block length, a tenth of a second: 2205 sample frames at 22050
        // Hz. The 500.0 passed to the interleaving is the lead of the sound in milliseconds.
        std::vector<uint8_t> audio = SNDSTR_encode(samples, channels, rate, pcm ? 0 : 10, rate / 10);
        movie = MADENC_interleave(pictures, times, audio, rate, 500.0);
    } else {
        // Without sound there is nothing to order by time, so the chunks simply follow each other,
        // the end chunk last.
        for (const std::vector<uint8_t> &p : pictures)
            movie.insert(movie.end(), p.begin(), p.end());
    }
    if (!TOOL_writeFile(out, movie)) {
        std::fprintf(stderr, "mkmad: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d frames of %dx%d at %d fps, quantiser %d, %zu bytes; PSNR lowest %.2f dB, mean %.2f dB\n",
                out.c_str(), frames, first.width, first.height, fps, q, movie.size(), lowest, sum / frames);
    // soundFrames stays 0 for a movie without sound, which also keeps the division by rate away
    // from 0.
    if (soundFrames)
        std::printf("%s: sound %.2f s at %d Hz, %d channel%s, %s\n", out.c_str(), (double)soundFrames / rate, rate,
                    channels, channels == 1 ? "" : "s", pcm ? "16-bit PCM" : "ADPCM");
    // Comes after the writing, so a movie below the limit is still there to look at although the
    // exit code is 1. A limit of 0, the default, turns the test off.
    if (minPsnr > 0 && lowest < minPsnr) {
        std::fprintf(stderr, "mkmad: a frame came back at %.2f dB, below %.2f\n", lowest, minPsnr);
        return 1;
    }
    return 0;
}
