// A whole match played by the game on SDL's disk audio driver: the file it
// writes holds the stadium's sound from the first period's start to the
// match's end, with no silent stretch, and the commentator's lines and the
// players' names. The sound channel prints when each sound starts, at the
// output's time.
#include "../pitchcheck.h"
#include "../tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

// The output time of the first line matching pattern (whose group 1 is the
// time), or -1.
long timeOf(const std::string &log, const char *pattern)
{
    std::smatch m;
    return std::regex_search(log, m, std::regex(pattern)) ? std::stol(m[1].str()) : -1;
}

// One match played for every test here: its log and the sound file.
struct Played {
    int status = -1;
    std::string log, raw;
};

const Played &playedMatch()
{
    static Played played;
    static bool done = false;
    if (done)
        return played;
    done = true;
    TempDir dir;
    std::string cmd = "cd '" + dir.path + "' && XDG_RUNTIME_DIR='" + dir.path +
                      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + dir.path +
                      "/out.raw' PRINT_CHANNEL=sound "
                      "ASAN_OPTIONS=\"$ASAN_OPTIONS:halt_on_error=1\" UBSAN_OPTIONS=\"$UBSAN_OPTIONS:halt_on_error=1\" '" +
                      std::string(KAVO_BUILD_DIR) +
                      "/kavo2002' -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 -OPTIONS/TIE_BREAK=0 "
                      ">log.txt 2>&1";
    played.status = std::system(cmd.c_str());
    played.log = dir.read("log.txt");
    played.raw = dir.read("out.raw");
    return played;
}

// The loudness (RMS of both channels) of a stretch of the sound file.
double rmsOf(const std::string &raw, long fromMs, long toMs)
{
    const long rate = 22050, frames = (long)raw.size() / 4;
    long from = fromMs * rate / 1000, to = toMs * rate / 1000;
    if (to > frames)
        to = frames;
    if (to <= from)
        return 0;
    double sum = 0;
    for (long f = from; f < to; f++) {
        int16_t s[2];
        std::memcpy(s, raw.data() + f * 4, 4);
        sum += (double)s[0] * s[0] + (double)s[1] * s[1];
    }
    return std::sqrt(sum / (2.0 * (double)(to - from)));
}

TEST(StadiumMatch, TheCrowdIsHeardFromThePeriodStartToTheMatchEnd)
{
    const Played &played = playedMatch();
    ASSERT_EQ(played.status, 0) << played.log;
    const std::string &log = played.log;
    long start = timeOf(log, R"(AIAUD - period 0 starts @(\d+) ms)");
    long end = timeOf(log, R"(AUDCRD - the crowd stops @(\d+) ms)");
    ASSERT_GE(start, 0) << log;
    // The built data holds the crowd's reactions and the chants.
    EXPECT_EQ(log.find("AUDCRD - no crowd events"), std::string::npos) << log;
    EXPECT_EQ(log.find("AUDCHT - no chants"), std::string::npos) << log;
    ASSERT_GT(end, start + 10000) << log;

    // Stereo 16-bit frames at 22050 Hz, from the device's open on.
    const std::string &raw = played.raw;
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

TEST(StadiumMatch, TheCommentatorSpeaksAndTheCrowdAnswers)
{
    const Played &played = playedMatch();
    ASSERT_EQ(played.status, 0) << played.log;
    const std::string &log = played.log;
    // The second half's announcement a second into the period, with the
    // crowd's roar (reaction 9) beside it, and heard in the sound file.
    const long second = timeOf(log, R"(AIAUD - period 1 starts @(\d+) ms)");
    ASSERT_GE(second, 0) << log;
    const size_t startsAt = log.find("AIAUD - period 1 starts");
    const std::string after = log.substr(startsAt);
    const long line = timeOf(after, R"(AUDSPC - line 1109 take \d+ mode \d+ @(\d+) ms)");
    const long roar = timeOf(after, R"(AUDCRD - reaction 9 at \d+% @(\d+) ms)");
    ASSERT_GE(roar, second) << log;
    // Sixty steps in; the output's clock runs a little ahead of the steps.
    EXPECT_LE(roar - second, 3000) << log;
    if (line >= 0) {
        EXPECT_LE(line - second, 3000) << log;
        EXPECT_LE(std::labs(roar - line), 250) << log;
        EXPECT_GT(rmsOf(played.raw, line, line + 500), 32768 * std::pow(10.0, -50.0 / 20)) << log;
    } else {
        // The opener waits for nobody: while the half-time summary is still
        // being spoken it is refused, as any line that would interrupt.
        long lastBefore = -1;
        const std::regex started(R"(AUDSPC - line \d+ take \d+ mode \d+ @(\d+) ms)");
        const std::string before = log.substr(0, startsAt);
        for (auto it = std::sregex_iterator(before.begin(), before.end(), started); it != std::sregex_iterator(); ++it)
            lastBefore = std::stol((*it)[1].str());
        ASSERT_GE(lastBefore, 0) << log;
        EXPECT_LE(second - lastBefore, 6000) << log;
    }
    // Lines of play and players' names are spoken during the match.
    int lines = 0, names = 0;
    const std::regex spoken(R"(AUDSPC - (line|name) )");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), spoken);
         it != std::sregex_iterator(); ++it)
        ((*it)[1].str() == "line" ? lines : names)++;
    EXPECT_GE(lines, 3) << log;
    EXPECT_GE(names, 1) << log;
}

// Nothing reaches full scale in the whole match, and every whistle the
// referee blows (the short one at a restart, the long one at a period's
// end) is heard in the file at the whistle's own pitch (the bank's 2900 Hz).
TEST(StadiumMatch, NothingClipsAndEveryWhistleSoundsAtItsPitch)
{
    const Played &played = playedMatch();
    ASSERT_EQ(played.status, 0) << played.log;
    const size_t count = played.raw.size() / 2;
    std::vector<int16_t> samples(count);
    std::memcpy(samples.data(), played.raw.data(), count * 2);
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(), [](int16_t v) { return v >= 32767 || v <= -32767; }), 0);
    int whistles = 0;
    const std::regex blown(R"(AUDSFX - game sound 3[45] volume \d+ @(\d+) ms)");
    for (auto it = std::sregex_iterator(played.log.begin(), played.log.end(), blown); it != std::sregex_iterator();
         ++it) {
        const double at = std::stod((*it)[1].str()) / 1000;
        if ((at + 1.8) * 22050 > (double)count / 2)
            continue; // blown as the file ends
        // The device's output runs at the machine's pace, and the file
        // starts when the device opens, some way into the log's clock (the
        // processor clock is measured while start-up goes on): the whistle
        // is looked for from a little before its logged time to 1.6 s after.
        bool heard = false;
        for (double from = std::max(0.0, at - 0.1); from < at + 1.6 && !heard; from += 0.05)
            heard = std::fabs(dominantFrequency(samples.data(), count / 2, 2, 22050, from) - 2900.0) <= 50.0;
        EXPECT_TRUE(heard) << "the whistle at " << at << " s";
        whistles++;
    }
    EXPECT_GE(whistles, 3) << played.log; // the kick-off's, half time's and full time's at least
}

} // namespace
