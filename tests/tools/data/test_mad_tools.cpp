// mkmad and madplay: the demo movie the build encodes decodes to at least
// 30 dB against its clip, madplay draws every frame of it, and both tools
// refuse what they cannot read.
#include "../../tempdir.h"
#include "render/mad.h"
#include "tools/common/madenc.h"
#include "tools/common/pngfile.h"
#include "tools/common/toolfile.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks the movie encoder and the player from two sides: through the MAD_ decoder called
// directly, and through the mkmad and madplay commands. The first test walks the chunks of the
// built movie, decodes each picture from the one before and measures it against the same frame
// rendered from the clip text. The others make small clips or PNG frames in a temporary directory,
// encode them and look at exit status and printed report. Both paths here lead to files outside
// the tests, so the demo movie must be built before they run.
const std::string kClip = std::string(KAVO_SOURCE_DIR) + "/datasrc/video/demo.txt";
const std::string kMovie = std::string(KAVO_BUILD_DIR) + "/data/movies/demo.mad";

} // namespace

TEST(MadTools, DemoMovieDecodesCloseToItsClip)
{
    MadClip clip;
    std::ifstream in(kClip);
    // read() returns its error as text, so an empty string means success.
    ASSERT_EQ(clip.read(in), "");
    std::vector<uint8_t> movie;
    ASSERT_TRUE(TOOL_readFile(kMovie, movie));
    std::vector<uint32_t> previous, current;
    size_t at = 0;
    int frames = 0, keys = 0;
    bool ended = false;
    while (at < movie.size()) {
        MadChunk c;
        ASSERT_TRUE(MAD_parsechunk(movie.data() + at, movie.size() - at, &c)) << at;
        // The offset moves on at once; c still describes the chunk just parsed and is used for the
        // rest of the pass.
        at += c.size;
        // The buffer and the comparison below are fixed at 256x192, so any other size has to stop
        // the test before decoding.
        ASSERT_EQ(c.width, 256);
        ASSERT_EQ(c.height, 192);
        // MAD_framebytes counts bytes and the vector holds 4-byte elements. After the swap below
        // current holds an older picture, and assign clears it.
        current.assign(MAD_framebytes(256, 192) / 4, 0);
        // The first chunk has no picture before it and gets a null pointer.
        ASSERT_TRUE(MAD_decodeframe(&c, previous.empty() ? nullptr : previous.data(), current.data()));
        if (c.tag == MAD_TAG_END) {
            EXPECT_EQ(current, previous); // the last picture repeats the one before
            ended = true;
            break;
        }
        keys += c.tag == MAD_TAG_KEY;
        // frames is still the index of this picture here; it goes up at the end of the pass.
        double psnr = MADENC_psnr(clip.render(frames), MADENC_torgb(current, 256, 192));
        EXPECT_GE(psnr, 30.0) << "frame " << frames;
        // The picture just decoded becomes the reference for the next chunk, so this comes after
        // its last use as current.
        previous.swap(current);
        frames++;
    }
    EXPECT_TRUE(ended);
    // The loop leaves at the end chunk, so bytes after it would leave at short of the size.
    EXPECT_EQ(at, movie.size());
    EXPECT_EQ(frames, 48);
    EXPECT_EQ(keys, 4);
}

TEST(MadTools, PlayerWritesAStripAndRefusesOtherFiles)
{
    TempDir dir;
    // Every 12th of 48 frames makes 4 pictures. A strip of 2048x384 gives each 512x384, twice the
    // movie's size both ways.
    ToolRun r = runTool("madplay", kMovie + " " + dir / "strip.png --mode 2 --every 12");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("48 frames of 256x192, 4 in"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(2048x384)"), std::string::npos) << r.out;
    std::vector<uint8_t> png;
    ASSERT_TRUE(TOOL_readFile(dir / "strip.png", png));

    // The lengths are given so that the zero bytes stay in; a string made from a plain C string
    // would end at the first one.
    dir.write("bad.mad", std::string("MADk\x10", 5) + std::string(3, '\0') + "not a movie");
    r = runTool("madplay", dir / "bad.mad " + dir / "x.png");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(runTool("madplay", "--help").status, 0);
    // An option value out of range ends with 2, a file that cannot be played with 1.
    EXPECT_EQ(runTool("madplay", kMovie + " " + dir / "x.png --mode 7").status, 2);
}

TEST(MadTools, EncoderChecksItsClipAndReportsQuality)
{
    TempDir dir;
    // 64 and 48 are both multiples of 16, as the encoder demands; the 60 of the later clip is not,
    // as 3 * 16 is 48 and 4 * 16 is 64.
    dir.write("small.txt", "size 64 48\nframes 6\nkeyevery 3\nquantiser 3\nball 8 0xFF0000 0 24 64 24\n");
    // The space inside the quoted file name parts the two paths on the command line.
    ToolRun r = runTool("mkmad", "--min-psnr 30 --clip " + dir / "small.txt " + dir / "small.mad");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("6 frames of 64x48"), std::string::npos) << r.out;
    r = runTool("madplay", dir / "small.mad " + dir / "small.png");
    EXPECT_EQ(r.status, 0) << r.out;

    dir.write("odd.txt", "size 60 48\n");
    r = runTool("mkmad", "--clip " + dir / "odd.txt " + dir / "odd.mad");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("multiples of 16"), std::string::npos) << r.out;
    dir.write("typo.txt", "size 64 48\nbal 3\n");
    r = runTool("mkmad", "--clip " + dir / "typo.txt " + dir / "typo.mad");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;
    EXPECT_EQ(runTool("mkmad", "--help").status, 0);
}

TEST(MadTools, EncoderTakesPngFrames)
{
    TempDir dir;
    MadClip clip;
    clip.width = 48, clip.height = 32, clip.frames = 3, clip.radius = 6, clip.x0 = 0, clip.x1 = 48, clip.y0 = clip.y1 = 16;
    std::string args = "--fps 10 --min-psnr 30";
    // Names are added in frame order, which is the order of the pictures on the command line.
    for (int i = 0; i < 3; i++) {
        MadRgbFrame f = clip.render(i);
        std::string name = dir / ("f" + std::to_string(i) + ".png");
        ASSERT_TRUE(TOOL_writePng(name.c_str(), f.width, f.height, f.rgb.data()));
        args += " " + name;
    }
    ToolRun r = runTool("mkmad", args + " " + dir / "png.mad");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("3 frames of 48x32 at 10 fps"), std::string::npos) << r.out;
    std::vector<uint8_t> movie;
    ASSERT_TRUE(TOOL_readFile(dir / "png.mad", movie));
    MadChunk c;
    ASSERT_TRUE(MAD_parsechunk(movie.data(), movie.size(), &c));
    // Time is in milliseconds with 16 fraction bits: at 10 frames a second a frame lasts 100 ms,
    // and 100 * 65536 = 6553600.
    EXPECT_EQ(c.time, (1000u << 16) / 10);

    // Frames of another size, or not a multiple of 16, are refused.
    MadRgbFrame odd{40, 32, std::vector<uint8_t>(40 * 32 * 3, 100)};
    ASSERT_TRUE(TOOL_writePng((dir / "odd.png").c_str(), 40, 32, odd.rgb.data()));
    r = runTool("mkmad", dir / "odd.png " + dir / "odd.mad");
    EXPECT_EQ(r.status, 1) << r.out;
    // The first frame is good; one missing file among the inputs is enough to fail the run.
    r = runTool("mkmad", dir / "f0.png " + dir / "missing.png " + dir / "two.mad");
    EXPECT_EQ(r.status, 1) << r.out;
}
