// playerview: one footballer drawn headless through the renderer's viewer
// mode, in his team's kit, its away kit and its plain kit.
#include "../toolrun.h"
#include "../../tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tests run playerview without a window and check its exit status, the kit files it names and
// the picture itself. Unusable options have to give 2, valid ones that ask for something the data
// lacks 1. For the picture, the tool prints the shirt colour and writes raw pixels beside the PNG,
// and shirtPixels() compares the two.
TEST(PlayerView, AnswersHelpAndRefusesBadOptions)
{
    ToolRun help = runTool("playerview", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: playerview"), std::string::npos);
    for (const char *bad : {"", "--kind 5 x.png", "--number 256 x.png", "--team 0 x.png", "--size 10x10 x.png",
                            "--driver vga x.png", "--frame -1 x.png", "--frobnicate x.png"})
        EXPECT_EQ(runTool("playerview", bad).status, 2) << bad;
    TempDir dir;
    const std::string out = " " + dir.path + "/x.png";
    // Things the data lacks: a team, a clip, a frame past the clip's end, a
    // plain keeper's kit.
    for (const char *missing : {"--team 4999", "--clip NOSUCH", "--clip FLRUNA1 --frame 100000", "--kind 1 --plain"})
        EXPECT_EQ(runTool("playerview", missing + out).status, 1) << missing;
}

// The picture's pixels within 24 of the shirt colour the tool names.
int shirtPixels(const std::string &printed, const std::string &rgbFile, int *figure)
{
    // The colour is the hexadecimal number after the first bracket that follows the label; strtoul
    // stops at the first character that is no hex digit.
    const size_t at = printed.find("shirt colour ");
    const size_t open = printed.find('(', at);
    if (at == std::string::npos || open == std::string::npos)
        return -1;
    const unsigned long c = std::strtoul(printed.c_str() + open + 1, nullptr, 16);
    const int r = (int)(c >> 16 & 0xFF), g = (int)(c >> 8 & 0xFF), b = (int)(c & 0xFF);
    std::ifstream f(rgbFile, std::ios::binary);
    const std::vector<uint8_t> px((std::istreambuf_iterator<char>(f)), {});
    // Three bytes for each pixel of 240x320, 230400 in all, with no header. A file that cannot be
    // opened reads as empty and also ends here, with *figure left unset.
    if (px.size() != 240u * 320u * 3u)
        return -1;
    int n = 0;
    *figure = 0;
    // The first pixel stands for the background: a pixel that differs from it in any channel
    // counts towards the figure.
    for (size_t i = 0; i < px.size(); i += 3) {
        n += std::abs(px[i] - r) <= 24 && std::abs(px[i + 1] - g) <= 24 && std::abs(px[i + 2] - b) <= 24;
        *figure += px[i] != px[0] || px[i + 1] != px[1] || px[i + 2] != px[2];
    }
    return n;
}

TEST(PlayerView, DrawsTheFigureInItsKitsShirtColour)
{
    TempDir dir;
    const struct {
        const char *args, *kitFile;
    } cases[] = {
        {"--team 11 --kind 0 --number 23 --clip FLRUNA1 --frame 10", "kit jh00011.fsh"},
        {"--team 11 --kind 2 --number 7 --front", "kit ja00011.fsh"},
        {"--team 11 --kind 0 --number 7 --plain", "kit pk001.fsh with sh000.fsh, sk000.fsh and paljer.fsh"},
        {"--team 1 --kind 3", "kit jg000"},
    };
    for (const auto &c : cases) {
        const std::string png = dir.path + "/figure.png";
        ToolRun r = runTool("playerview", std::string(c.args) + " --raw " + png);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.kitFile), std::string::npos) << c.args << "\n" << r.out;
        int figure = 0;
        const int shirt = shirtPixels(r.out, png + ".rgb", &figure);
        EXPECT_GT(figure, 2000) << c.args;
        EXPECT_GT(shirt, 300) << c.args << "\n" << r.out;
        // Background pixels within the shirt colour's tolerance would count as shirt but not as
        // figure, and so push shirt past figure.
        EXPECT_LT(shirt, figure) << c.args;
    }
}

} // namespace
