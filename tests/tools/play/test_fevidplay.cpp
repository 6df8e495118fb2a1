// fevidplay and the movies the build makes: the introduction plays in the
// band of its layout with a sound that is not silent (SDL's disk audio
// driver), six frames are decoded before its clock starts, every movie of
// the table starts, and the gl driver's pictures match the software ones.
#include "../../tempdir.h"
#include "cmn/bytes.h"
#include "render/mad.h"
#include "tools/common/pngfile.h"
#include "tools/common/toolfile.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kVideo = std::string(KAVO_BUILD_DIR) + "/data/video/";

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const
    {
        const uint8_t *p = &rgb[((size_t)y * w + x) * 3];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    int level(int x, int y) const
    {
        const uint32_t c = at(x, y);
        return (int)((c >> 16) & 255) + (int)((c >> 8) & 255) + (int)(c & 255);
    }
};

bool readPicture(const std::string &path, Picture &p) { return TOOL_readPng(path.c_str(), p.w, p.h, p.rgb); }

// The shots a run wrote (a frame dropped under load is named instead).
std::vector<std::string> shotsOf(const std::string &out)
{
    std::vector<std::string> paths;
    std::regex shown("frame [0-9]+ shown: (\\S+)");
    for (std::sregex_iterator i(out.begin(), out.end(), shown), end; i != end; ++i)
        paths.push_back((*i)[1]);
    return paths;
}

// fevidplay with its sound going to a file through SDL's disk driver.
ToolRun play(const std::string &args, const std::string &soundFile)
{
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + soundFile + " " + std::string(KAVO_BUILD_DIR) +
                            "/tools/fevidplay " + args + " --seconds 30 2>&1";
    ToolRun r{-1, ""};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        r.out += buf;
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

} // namespace

TEST(FeVidPlay, EveryMovieOfTheTableIsMadeAndStartsWithAKeyFrame)
{
    for (const char *name : {"ovlogo", "intro", "credits", "xsell", "xsell_na"}) {
        std::vector<uint8_t> movie;
        ASSERT_TRUE(TOOL_readFile(kVideo + name + ".mad", movie)) << name;
        // Audio chunks first (their header, then the sound half a second
        // ahead), then the first picture: a key frame.
        size_t at = 0;
        int audio = 0;
        MadChunk c{};
        while (at + 8 <= movie.size() && !MAD_parsechunk(movie.data() + at, movie.size() - at, &c)) {
            EXPECT_EQ(std::string((const char *)movie.data() + at, 2), "SC") << name;
            at += bytes::getLE32(movie.data() + at + 4);
            audio++;
        }
        EXPECT_GE(audio, 3) << name;
        EXPECT_EQ(c.tag, (uint32_t)MAD_TAG_KEY) << name;
        const bool large = std::string(name) == "intro" || std::string(name) == "credits";
        EXPECT_EQ(c.width, large ? 640 : 320) << name;
        EXPECT_EQ(c.height, large ? 480 : 240) << name;
        EXPECT_EQ(c.time, (1000u << 16) / 15) << name;
    }
}

TEST(FeVidPlay, IntroPlaysInItsBandWithSound)
{
    TempDir dir;
    // Several frames asked for: under load some are dropped rather than shown, and a very busy machine can drop
    // them all (the tool then answers 1), so the movie is played again up to twice.
    ToolRun r{-1, ""};
    for (int attempt = 0; attempt < 3; attempt++) {
        r = play("1 --driver soft --trace --shots 1,15,30,45,60,75 --out " + dir.path, dir.path + "/sound.raw");
        if (r.status == 0 || r.out.find(" shown: ") != std::string::npos)
            break;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    // Six frames decoded before the clock starts (phase 3 is play).
    std::istringstream lines(r.out);
    std::string line;
    int decodedAtStart = -1;
    while (std::getline(lines, line))
        if (line.find("phase 3") != std::string::npos) {
            std::smatch m;
            std::regex_search(line, m, std::regex("decoded ([0-9]+)"));
            decodedAtStart = std::stoi(m[1]);
            break;
        }
    EXPECT_GE(decodedAtStart, 6) << r.out;
    const std::vector<std::string> shots = shotsOf(r.out);
    ASSERT_FALSE(shots.empty()) << r.out;
    for (const std::string &path : shots) {
        Picture p;
        ASSERT_TRUE(readPicture(path, p)) << path;
        ASSERT_EQ(p.w, 640);
        ASSERT_EQ(p.h, 480);
        // Black above y 40 and from y 440; the movie between.
        for (int x : {5, 320, 635}) {
            EXPECT_EQ(p.at(x, 20), 0u) << path;
            EXPECT_EQ(p.at(x, 460), 0u) << path;
            EXPECT_GT(p.level(x, 45), 30) << path;
            EXPECT_GT(p.level(x, 435), 30) << path;
        }
    }
}

TEST(FeVidPlay, SoundOnTheDiskDriverIsNotSilent)
{
    TempDir dir;
    const std::string raw = dir.path + "/sound.raw";
    ToolRun r = play("0 --driver null", raw);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("with sound"), std::string::npos) << r.out;
    std::vector<uint8_t> data;
    ASSERT_TRUE(TOOL_readFile(raw, data)) << r.out;
    // Signed 16-bit samples: the loudest well above the noise floor.
    int loudest = 0;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const int v = (int16_t)(data[i] | data[i + 1] << 8);
        loudest = std::max(loudest, v < 0 ? -v : v);
    }
    EXPECT_GT(loudest, 2000) << data.size() << " bytes\n" << r.out;
}

TEST(FeVidPlay, GlShotsMatchTheSoftwareOnes)
{
    // The movie runs on the clock, so which frames each run shows depends on the machine's load: ask for every
    // other frame and compare those both runs showed, and play the pair again when a busy machine left none.
    std::string frames;
    for (int f = 2; f <= 44; f += 2)
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    int compared = 0;
    std::string outs;
    for (int attempt = 0; attempt < 3 && compared == 0; attempt++) {
        TempDir dir;
        ToolRun soft =
            play("0 --driver soft --layout 1 --shots " + frames + " --out " + dir.path + "/soft", dir.path + "/a.raw");
        ASSERT_EQ(soft.status, 0) << soft.out;
        ToolRun gl =
            play("0 --driver gl --layout 1 --shots " + frames + " --out " + dir.path + "/gl", dir.path + "/b.raw");
        if (gl.status != 0 && gl.out.find("cannot open") != std::string::npos && !std::getenv("CI"))
            GTEST_SKIP() << "no OpenGL context: " << gl.out;
        ASSERT_EQ(gl.status, 0) << gl.out;
        outs += soft.out + gl.out;
        for (const std::string &path : shotsOf(soft.out)) {
            const std::string name = path.substr(path.rfind('/') + 1);
            Picture a, b;
            ASSERT_TRUE(readPicture(path, a));
            if (!readPicture(dir.path + "/gl/" + name, b))
                continue; // dropped in the other run
            ASSERT_EQ(a.w, b.w);
            ASSERT_EQ(a.h, b.h);
            double sum = 0;
            int worst = 0;
            for (size_t i = 0; i < a.rgb.size(); i++) {
                const int d = std::abs((int)a.rgb[i] - (int)b.rgb[i]);
                sum += d;
                worst = std::max(worst, d);
            }
            EXPECT_LT(sum / (double)a.rgb.size(), 2.0) << name;
            EXPECT_LE(worst, 48) << name;
            compared++;
        }
    }
    EXPECT_GT(compared, 0) << outs;
}
