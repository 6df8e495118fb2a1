// The match's sound as a player hears it, rendered by the behaviour bench
// (aibench --audio) from the game's own sound data: nothing clips, even at
// a goal's roar; the commentator stands clear of the crowd while he speaks
// (the same mix rendered with and without him, so that the difference is
// his voice and the rest is everything else the player hears at that
// moment); and the referee's whistle rises out of the crowd at a restart.
#include "../toolrun.h"
#include "../../pitchcheck.h"
#include "../../tempdir.h"
#include "tools/common/wavfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Render {
    ToolRun run;
    WavData wav;
};

Render render(const TempDir &dir, const std::string &scenario, int ticks, bool speech, const std::string &more = "")
{
    Render r;
    const std::string path = dir / (scenario + (speech ? "-speech" : "-crowd") + (more.empty() ? "" : "-more") + ".wav");
    r.run = runTool("aibench", "--scenario " + scenario + " --ticks " + std::to_string(ticks) + " --audio " + path +
                                   (speech ? "" : " --mute speech") + more);
    std::string why;
    if (r.run.status == 0 && !WAV_read(path, r.wav, why))
        r.run.status = -2;
    return r;
}

size_t clipped(const WavData &w)
{
    return (size_t)std::count_if(w.samples.begin(), w.samples.end(), [](int16_t v) { return v >= 32767 || v <= -32767; });
}

TEST(AiBenchAudio, TheCommentatorIsHeardOverTheCrowdAtAGoalAndNothingClips)
{
    TempDir dir;
    const Render on = render(dir, "goal", 900, true), off = render(dir, "goal", 900, false);
    ASSERT_EQ(on.run.status, 0) << on.run.out;
    ASSERT_EQ(off.run.status, 0) << off.run.out;
    ASSERT_EQ(on.wav.rate, 22050);
    ASSERT_EQ(on.wav.channels, 2);
    ASSERT_EQ(on.wav.samples.size(), off.wav.samples.size());
    EXPECT_NE(on.run.out.find("crowd reaction 0 volume"), std::string::npos) << on.run.out; // the goal's roar
    EXPECT_EQ(clipped(on.wav), 0u) << on.run.out;
    EXPECT_EQ(clipped(off.wav), 0u) << off.run.out;

    // Every 100 ms in which the commentator speaks (his part of the mix
    // above -30 dBFS): his level over everything else in the same window.
    const size_t window = 2 * 2205;
    std::vector<double> margins;
    double speechPeak = 0;
    for (size_t at = 0; at + window <= on.wav.samples.size(); at += window) {
        double speech = 0, rest = 0;
        for (size_t i = at; i < at + window; i++) {
            const double d = (double)on.wav.samples[i] - off.wav.samples[i], c = off.wav.samples[i];
            speech += d * d;
            rest += c * c;
        }
        speech /= (double)window;
        rest /= (double)window;
        speechPeak = std::max(speechPeak, speech);
        if (speech > std::pow(32768 * std::pow(10.0, -30.0 / 20), 2))
            margins.push_back(10 * std::log10(speech / (rest + 1)));
    }
    ASSERT_GE(margins.size(), 20u) << "the commentator hardly speaks:\n" << on.run.out;
    std::sort(margins.begin(), margins.end());
    const double median = margins[margins.size() / 2];
    EXPECT_GE(median, 6.0) << margins.size() << " windows of speech\n" << on.run.out;
    // Speech as loud as a broadcast voice, not whispered under a quiet crowd.
    EXPECT_GT(10 * std::log10(speechPeak / (32768.0 * 32768.0)), -24.0);
}

// The level (RMS) of a stretch of one channel above f Hz (a high-pass),
// where a whistle is heard and a crowd has little.
double bandLevel(const WavData &w, double f, double fromS, double toS)
{
    const double tau = 6.283185307179586, w0 = tau * f / w.rate, alpha = std::sin(w0) / (2 * 0.7071), c = std::cos(w0);
    const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0, a1 = -2 * c / a0,
                 a2 = (1 - alpha) / a0;
    const size_t from = (size_t)(fromS * w.rate), to = std::min((size_t)(toS * w.rate), w.samples.size() / 2);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, sum = 0;
    for (size_t i = from > 2205 ? from - 2205 : 0; i < to; i++) { // 100 ms to settle
        const double x = w.samples[2 * i], y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        if (i >= from)
            sum += y * y;
    }
    return 10 * std::log10(sum / (double)std::max<size_t>(to - from, 1) + 1);
}

double dominantFrequency(const WavData &w, double fromS)
{
    return ::dominantFrequency(w.samples.data(), w.samples.size() / (size_t)w.channels, w.channels, w.rate, fromS);
}

TEST(AiBenchAudio, TheWhistleAtARestartRisesOutOfTheCrowd)
{
    TempDir dir;
    const Render r = render(dir, "restart-sounds", 600, true);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    EXPECT_EQ(clipped(r.wav), 0u) << r.run.out;
    // The whistle on its own, as its bank holds it: the match must play it
    // at its own pitch (a mix made at another rate than the one written
    // shifts it, and every other sound with it).
    const std::string alone = dir / "whistle.wav";
    const ToolRun played = runTool("sndplay", "--bank " + std::string(KAVO_BUILD_DIR) +
                                                  "/datasrc/audio/game00.bnk --sound 34 --seconds 0.5 --wav " + alone);
    ASSERT_EQ(played.status, 0) << played.out;
    WavData own;
    std::string why;
    ASSERT_TRUE(WAV_read(alone, own, why)) << why;
    const double pitch = dominantFrequency(own, 0.03);
    ASSERT_GT(pitch, 1500.0);
    // Each whistle the commentary blew, at its time in the file: at its own
    // pitch, and out of the crowd (a rise over the moment before it, unless
    // the whistle before still sounds then: the short one lasts 0.3 s, the
    // long one 1.2 s).
    const std::regex blown(R"(heard\s+([0-9.]+) s  game sound (3[45]) volume)");
    int whistles = 0, risen = 0;
    double sounding = -10;
    for (auto it = std::sregex_iterator(r.run.out.begin(), r.run.out.end(), blown); it != std::sregex_iterator(); ++it) {
        const double t = std::stod((*it)[1].str());
        EXPECT_NEAR(dominantFrequency(r.wav, t + 0.03), pitch, 50.0) << "the whistle at " << t << " s";
        whistles++;
        if (t - 0.3 >= sounding) {
            const double before = bandLevel(r.wav, 2500, t - 0.3, t - 0.05),
                         during = bandLevel(r.wav, 2500, t + 0.02, t + 0.25);
            EXPECT_GE(during - before, 6.0) << "the whistle at " << t << " s is lost in the crowd\n" << r.run.out;
            risen++;
        }
        sounding = std::max(sounding, t + ((*it)[2].str() == "35" ? 1.2 : 0.3));
    }
    EXPECT_GE(whistles, 4) << r.run.out; // the corner's, the goal kick's, the final and the last whistles
    EXPECT_GE(risen, 3) << r.run.out;    // the corner's, the goal kick's, the final whistle
}

// The median loudness (dB full scale) of the 100 ms windows of a stretch,
// so that a kick or a whistle in it does not count.
double medianLevel(const WavData &w, double fromS, double toS)
{
    const size_t window = (size_t)w.rate / 10 * (size_t)w.channels;
    std::vector<double> levels;
    for (size_t at = (size_t)(fromS * w.rate) * (size_t)w.channels;
         at + window <= std::min(w.samples.size(), (size_t)(toS * w.rate) * (size_t)w.channels); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; i++)
            sum += (double)w.samples[i] * w.samples[i];
        levels.push_back(10 * std::log10(sum / (double)window / (32768.0 * 32768.0) + 1e-12));
    }
    if (levels.empty())
        return -120;
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() / 2];
}

// The stands at a goal, without the commentator: the roar rises well out of
// the murmur the crowd had settled to, and stays up.
TEST(AiBenchAudio, TheCrowdRoarsAtAGoal)
{
    TempDir dir;
    const Render r = render(dir, "goal-roar", 480, false);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    std::smatch roar;
    ASSERT_TRUE(std::regex_search(r.run.out, roar, std::regex(R"(heard +([0-9.]+) s  crowd reaction 0 volume)")))
        << r.run.out;
    const double at = std::stod(roar[1].str());
    ASSERT_GT(at, 2.5) << r.run.out; // the stands have had time to settle
    const double before = medianLevel(r.wav, at - 1.5, at - 0.6), after = medianLevel(r.wav, at + 1.5, at + 3.5);
    EXPECT_GT(before, -50.0) << "no murmur before the goal";
    EXPECT_GE(after - before, 6.0) << "the crowd at " << before << " dBFS before the goal, " << after << " after\n"
                                   << r.run.out;
    EXPECT_EQ(clipped(r.wav), 0u);
}

// A pass in play: the kick, the passer's name as he gets the ball and the
// receiver's as the pass reaches him, and the crowd in the file.
TEST(AiBenchAudio, APassIsHeardWithTheKickAndBothNames)
{
    TempDir dir;
    const Render r = render(dir, "cpu-ground-pass", 160, true);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    EXPECT_NE(r.run.out.find("heard      1.18 s  effect 21 volume"), std::string::npos) << r.run.out; // the kick
    const std::regex named(R"((\d+)  heard +[0-9.]+ s  name of player ([0-9]+) \(row [01]\)\n)");
    std::vector<std::pair<int, std::string>> names; // tick, name
    for (auto it = std::sregex_iterator(r.run.out.begin(), r.run.out.end(), named); it != std::sregex_iterator(); ++it)
        names.emplace_back(std::stoi((*it)[1].str()), (*it)[2].str());
    std::smatch reached;
    ASSERT_TRUE(std::regex_search(r.run.out, reached, std::regex(R"((\d+)  ball    reached player  6 )"))) << r.run.out;
    const int reachedTick = std::stoi(reached[1].str());
    ASSERT_EQ(names.size(), 2u) << r.run.out;
    EXPECT_LT(names[0].first, 5) << r.run.out;                 // the passer, as he gets the ball
    EXPECT_GE(names[1].first, reachedTick) << r.run.out;       // the receiver, as the pass reaches him
    EXPECT_LE(names[1].first, reachedTick + 10) << r.run.out;
    EXPECT_NE(names[0].second, names[1].second) << r.run.out;
    EXPECT_EQ(clipped(r.wav), 0u);
    const Render quiet = render(dir, "cpu-ground-pass", 160, false);
    ASSERT_EQ(quiet.run.status, 0) << quiet.run.out;
    EXPECT_GT(bandLevel(quiet.wav, 100, 0.6, 1.6), 50.0); // the crowd, above -40 dBFS
}

// Listing the sounds (--trace sounds) does not take them out of the file.
TEST(AiBenchAudio, TracingTheSoundsLeavesTheMixAsItIs)
{
    TempDir dir;
    const Render plain = render(dir, "goal", 300, true), traced = render(dir, "goal", 300, true, " --trace sounds");
    ASSERT_EQ(plain.run.status, 0) << plain.run.out;
    ASSERT_EQ(traced.run.status, 0) << traced.run.out;
    EXPECT_NE(traced.run.out.find("sound   reaction  0 volume"), std::string::npos) << traced.run.out;
    EXPECT_TRUE(plain.wav.samples == traced.wav.samples);
}

TEST(AiBenchAudio, RefusesAnUnknownMute)
{
    const ToolRun r = runTool("aibench", "--scenario goal --audio /dev/null --mute crowd");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--mute takes speech"), std::string::npos) << r.out;
}

} // namespace
