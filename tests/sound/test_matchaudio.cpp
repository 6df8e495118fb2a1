// A whole match played by the game on SDL's disk audio driver: the file it
// writes holds the stadium's sound from the first period's start to the
// match's end, with no silent stretch. The sound channel prints when each
// sound starts, at the output's time.
#include "../tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace {

// The output time of the first line matching pattern (whose group 1 is the
// time), or -1.
long timeOf(const std::string &log, const char *pattern)
{
    std::smatch m;
    return std::regex_search(log, m, std::regex(pattern)) ? std::stol(m[1].str()) : -1;
}

TEST(StadiumMatch, TheCrowdIsHeardFromThePeriodStartToTheMatchEnd)
{
    TempDir dir;
    std::string cmd = "cd '" + dir.path + "' && XDG_RUNTIME_DIR='" + dir.path +
                      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + dir.path +
                      "/out.raw' PRINT_CHANNEL=sound "
                      "ASAN_OPTIONS=\"$ASAN_OPTIONS:halt_on_error=1\" UBSAN_OPTIONS=\"$UBSAN_OPTIONS:halt_on_error=1\" '" +
                      std::string(KAVO_BUILD_DIR) +
                      "/kavo2002' -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 -OPTIONS/TIE_BREAK=0 "
                      ">log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << dir.read("log.txt");
    std::string log = dir.read("log.txt");
    long start = timeOf(log, R"(AIAUD - period 0 starts @(\d+) ms)");
    long end = timeOf(log, R"(AUDCRD - the crowd stops @(\d+) ms)");
    ASSERT_GE(start, 0) << log;
    // The built data holds the crowd's reactions and the chants.
    EXPECT_EQ(log.find("AUDCRD - no crowd events"), std::string::npos) << log;
    EXPECT_EQ(log.find("AUDCHT - no chants"), std::string::npos) << log;
    ASSERT_GT(end, start + 10000) << log;

    // Stereo 16-bit frames at 22050 Hz, from the device's open on.
    std::string raw = dir.read("out.raw");
    const long rate = 22050, frames = (long)raw.size() / 4;
    ASSERT_GE(frames * 1000 / rate, end) << "the file lacks the end of the match";
    auto energy = [&](long frame) {
        int16_t s[2];
        std::memcpy(s, raw.data() + frame * 4, 4);
        return (int64_t)s[0] * s[0] + (int64_t)s[1] * s[1];
    };
    // Every 500 ms window from one second after the start to the end has
    // sound above -50 dB.
    const long window = rate / 2, from = (start + 1000) * rate / 1000, to = end * rate / 1000;
    int64_t sum = 0;
    for (long f = from; f < from + window; f++)
        sum += energy(f);
    long quietest = from;
    int64_t least = sum;
    for (long f = from; f + window < to; f++) {
        sum += energy(f + window) - energy(f);
        if (sum < least) {
            least = sum;
            quietest = f + 1;
        }
    }
    double rms = std::sqrt((double)least / (2.0 * window));
    EXPECT_GT(rms, 32768 * std::pow(10.0, -50.0 / 20)) << "silent from " << quietest * 1000 / rate << " ms\n" << log;
}

} // namespace
