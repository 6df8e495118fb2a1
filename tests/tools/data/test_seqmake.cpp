// Text scores and seqmake: the compiled events, their timing and repeats
// through the sequence player, refused scores, the crowd and chant tables
// as the game reads them, and sndplay playing a score.
#include "../../sound/library/sndtest.h"
#include "../../tempdir.h"
#include "../toolrun.h"

#include "cmn/bytes.h"
#include "sound/audcht.h"
#include "sound/audcrd.h"
#include "sound/library/sndseq.h"
#include "tools/common/seqscore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The windows of sndplay --scan: (time, level in dB) every 100 ms.
std::vector<std::pair<double, double>> scanLevels(const std::string &scan)
{
    std::vector<std::pair<double, double>> v;
    std::istringstream in(scan);
    for (std::string line; std::getline(in, line);) {
        double t, db;
        int peak;
        if (std::sscanf(line.c_str(), "%lf %lf %d", &t, &db, &peak) == 3)
            v.push_back({t, db});
    }
    return v;
}

TEST(SeqScore, EventsCarryTheStepsToTheNextAndLongGapsAreBridged)
{
    // bpm 60: 100 steps a beat. At one step note offs come before note ons.
    std::vector<uint8_t> got = seqscore::compile("bpm 60\n"
                                                 "program 0 0 3   # comment\n"
                                                 "note 0 0 C4 1\n"
                                                 "note 1 0 60 3 90\n"
                                                 "end 5\n");
    std::vector<uint8_t> want = {
        0,   0xC0, 3,                //   0: program
        100, 0x90, 60, 100,          //   0: on
        0,   0x80, 60, 0,            // 100: off
        255, 0x90, 60, 90, 45, 0, 0, // 100: on, 300 steps: 255 and a bridge of 45
        100, 0x80, 60, 0,            // 400: off
        0,   0x00, 0x00,             // 500: holds the pause before the end
        0,   0xFF, 0x2F,             // 500: the end
    };
    EXPECT_EQ(got, want);
    // A score that starts late opens with an event that does nothing; F#3
    // is a key, not a comment.
    got = seqscore::compile("bpm 60\nnote 0.5 2 F#3 0.5\n");
    want = {50, 0x00, 0x00, 50, 0x92, 54, 100, 0, 0x82, 54, 0, 0, 0xFF, 0x2F};
    EXPECT_EQ(got, want);
}

TEST(SeqScore, BadScoresAreRefusedWithTheirLine)
{
    struct Case {
        const char *score, *message;
    } cases[] = {
        {"note 0 0 C4 1\nbpm 90\n", "line 2: bpm comes before"},
        {"note 0 0 H4 1\n", "line 1: 'H4' is not a key"},
        {"note 0 0 G#9 1\n", "outside 0..127"},
        {"note 0 16 60 1\n", "the channel '16'"},
        {"melody 0 0 1 100 - 60\n", "'-' holds no note"},
        {"loop 0\nnote 0 0 60 1\n", "a 'loop' without its 'repeat'"},
        {"repeat 1 2\n", "follows the score's one 'loop'"},
        {"wobble 0 0\n", "unknown setting 'wobble'"},
        {"note x 0 60 1\n", "'x' is not a number"},
    };
    for (const Case &c : cases) {
        try {
            seqscore::compile(c.score);
            ADD_FAILURE() << c.score;
        } catch (const SeqScoreError &e) {
            EXPECT_NE(e.text.find(c.message), std::string::npos) << c.score << " -> " << e.text;
        }
    }
}

class ScorePlay : public SndTest {
protected:
    void SetUp() override
    {
        SndTest::SetUp();
        start(24);
        load({{dcRegion(1000000, 100)}});
        ASSERT_EQ(SND_initsequencer(), 0);
    }
    // Library ticks until the score's sequence ends.
    int ticksToEnd(const std::string &score)
    {
        std::vector<uint8_t> data = seqscore::compile(score);
        SndParams p;
        SND_initparams(&p);
        int h = SND_playsequence(&p, data.data(), data.size(), bank, -1);
        int n = 0;
        int16_t out[32];
        while (h >= 0 && SND_sequencestatus(h) >= 0 && n < 5000) {
            uint32_t target = SND_lib.ticks + 1;
            while (SND_lib.ticks < target)
                SND_render(out, 16);
            n++;
        }
        return n;
    }
};

TEST_F(ScorePlay, ARepeatedPassagePlaysCountMoreTimesAndWhatFollowsAfter)
{
    // One beat (100 steps) played 3 times; the note at the repeat's beat
    // comes after the repeats.
    EXPECT_NEAR(ticksToEnd("bpm 60\nloop 0\nnote 0 0 60 0.5\nrepeat 1 2\n"), 300, 2);
    EXPECT_NEAR(ticksToEnd("bpm 60\nloop 0\nnote 0 0 60 0.5\nrepeat 1 2\nnote 1 0 62 0.5\n"), 350, 2);
    EXPECT_NEAR(ticksToEnd("bpm 120\nnote 0 0 60 1\nend 4\n"), 200, 2);
}

TEST(SeqmakeTool, CrowdAndChantTablesReadAsTheGameReadsThem)
{
    TempDir dir;
    dir.write("reactions.txt", "event 0  # one sample\n"
                               "sample\n  bpm 60\n  note 0 0 60 1\nendsample\n"
                               "event 1  # none\n"
                               "event 2  # two\n"
                               "sample\n  note 0 0 62 1\nendsample\n"
                               "sample\n  note 0 0 64 2\nendsample\n");
    ToolRun r = runTool("seqmake", "crowd " + (dir / "reactions.txt") + " " + dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint8_t> inf = bytesOf(dir.read("crowd.inf")), cat = bytesOf(dir.read("crowd.cat"));
    ASSERT_EQ(AUDCRD_eventCount(inf.data(), inf.size()), 3);
    const char *scores[] = {"bpm 60\nnote 0 0 60 1\n", "note 0 0 62 1\n", "note 0 0 64 2\n"};
    uint32_t at = 0, length = 0;
    struct Sample {
        int event, which, score;
    } samples[] = {{0, 0, 0}, {2, 0, 1}, {2, 1, 2}};
    for (const Sample &s : samples) {
        ASSERT_TRUE(AUDCRD_eventSample(inf.data(), inf.size(), cat.size(), s.event, s.which, &at, &length));
        EXPECT_EQ(std::vector<uint8_t>(cat.begin() + at, cat.begin() + at + length), seqscore::compile(scores[s.score]));
    }
    EXPECT_FALSE(AUDCRD_eventSample(inf.data(), inf.size(), cat.size(), 1, 0, &at, &length));

    // Chants: two banks of different sizes, the first and last generic.
    dir.write("a.txt", "sound 0\nregion\n  sample tone seconds=0.1\n");
    dir.write("b.txt", "sound 0\nregion\n  sample tone seconds=0.3\n");
    for (const char *b : {"a", "b"})
        ASSERT_EQ(runTool("sndbank", "build " + (dir / b) + ".bnk " + (dir / b) + ".txt").status, 0);
    dir.write("ovm.txt", "program 0 0 0\nnote 0 0 60 4\n");
    dir.write("chants.txt", "ovm ovm.txt\nchant a.bnk generic\nchant b.bnk\nchant a.bnk generic\n");
    r = runTool("seqmake", "chants " + (dir / "chants.txt") + " " + dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    inf = bytesOf(dir.read("chant.inf"));
    cat = bytesOf(dir.read("chant.cat"));
    uint16_t generic[8];
    uint32_t size = 0;
    ASSERT_EQ(AUDCHT_generic(inf.data(), inf.size(), generic, 8, &size), 2);
    EXPECT_EQ(generic[0], 0);
    EXPECT_EQ(generic[1], 2);
    EXPECT_EQ(size, (dir.read("b.bnk").size() + 3) & ~(size_t)3);
    ASSERT_EQ(cat.size(), 3 * (size_t)size);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(SND_validatebank(cat.data() + k * size, size, nullptr), 0) << k;
    EXPECT_EQ(bytesOf(dir.read("chant.ovm")), seqscore::compile(dir.read("ovm.txt")));

    // Refusals name the fault.
    dir.write("bad.txt", "chant a.bnk generic\n");
    r = runTool("seqmake", "chants " + (dir / "bad.txt") + " " + dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("an 'ovm' line"), std::string::npos) << r.out;
    dir.write("bad.txt", "event 1\n");
    r = runTool("seqmake", "crowd " + (dir / "bad.txt") + " " + dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("'event 0' comes next"), std::string::npos) << r.out;
}

TEST(SeqmakeTool, SndplayPlaysAScoreToItsEnd)
{
    TempDir dir;
    dir.write("s.txt", "bpm 60\nprogram 0 0 0\nnote 0 0 60 0.5\nnote 2 0 67 0.5\n");
    const std::string bank = std::string(KAVO_BUILD_DIR) + "/data/audio/test/test.bnk";
    ToolRun r = runTool("sndplay", "--score " + (dir / "s.txt") + " --bank " + bank + " --wav " + (dir / "s.wav"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ended after 3.0"), std::string::npos) << r.out; // the last note dies away
    ToolRun scan = runTool("sndplay", "--scan " + (dir / "s.wav"));
    // Sound at the first note, silence between the notes, sound at the second.
    std::vector<std::pair<double, double>> db = scanLevels(scan.out);
    ASSERT_GE(db.size(), 30u) << scan.out;
    EXPECT_GT(db[1].second, -40.0) << scan.out;
    EXPECT_LT(db[15].second, -90.0) << scan.out;
    EXPECT_GT(db[21].second, -40.0) << scan.out;
}

} // namespace

namespace {

// The mean level (dB) of a scan's 100 ms windows from one second to another.
double meanLevel(const std::string &scan, double from, double to)
{
    double sum = 0;
    int n = 0;
    for (auto [t, db] : scanLevels(scan))
        if (t >= from && t < to) {
            sum += db;
            n++;
        }
    return n ? sum / n : -200;
}

TEST(SndplayStadium, TheCrowdSwellsAtTheCheerAndAtTheChant)
{
    TempDir dir;
    ToolRun r = runTool("sndplay", "--stadium 20 --wav " + (dir / "s.wav"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("11.00 s  a chant"), std::string::npos) << r.out;
    std::string scan = runTool("sndplay", "--scan " + (dir / "s.wav")).out;
    double before = meanLevel(scan, 0.5, 2.5), cheer = meanLevel(scan, 3.5, 5.0);
    double calm = meanLevel(scan, 7, 10), chant = meanLevel(scan, 12, 15);
    EXPECT_GT(before, -60.0) << scan; // the crowd and the rain from the start
    EXPECT_GT(cheer, before + 10) << scan;
    EXPECT_LT(calm, cheer - 10) << scan;
    EXPECT_GT(chant, calm + 6) << scan;
}

} // namespace
