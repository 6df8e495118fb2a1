// The sound tools on the test bank: sndplay's voice dump and the scan of
// what it rendered; sndbank's writer and its refusals.
#include "../../tempdir.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string bank = std::string(KAVO_BUILD_DIR) + "/data/audio/test/test.bnk";

// The ratio column of the first voice line of a dump.
int dumpedRatio(const std::string &out)
{
    std::smatch m;
    std::regex line("\n +0 +[0-9]+ +[0-9]+ +[0-9]+ +([0-9]+) ");
    return std::regex_search(out, m, line) ? std::stoi(m[1]) : -1;
}

// The RMS column of a scan, one value per 100 ms.
std::vector<double> levels(const std::string &out)
{
    std::vector<double> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        double t, db;
        int peak;
        if (std::sscanf(line.c_str(), "%lf %lf %d", &t, &db, &peak) == 3)
            v.push_back(db);
    }
    return v;
}

} // namespace

TEST(SndTools, PlayDumpsTheRatioAndTheScanShowsAttackAndRelease)
{
    EXPECT_EQ(dumpedRatio(runTool("sndplay", "--bank " + bank + " --sound 0 --key 72 --dump --seconds 0.1").out), 8192);
    EXPECT_EQ(dumpedRatio(runTool("sndplay", "--bank " + bank + " --sound 0 --key 48 --dump --seconds 0.1").out), 2048);
    TempDir dir;
    ToolRun play = runTool("sndplay", "--bank " + bank + " --sound 0 --seconds 2 --wav " + (dir / "s.wav"));
    ASSERT_EQ(play.status, 0) << play.out;
    ToolRun scan = runTool("sndplay", "--scan " + (dir / "s.wav"));
    ASSERT_EQ(scan.status, 0) << scan.out;
    std::vector<double> db = levels(scan.out);
    ASSERT_EQ(db.size(), 20u) << scan.out;
    EXPECT_LT(db[0], db[1]);          // the attack
    EXPECT_GT(db[1], -20.0);
    EXPECT_LT(db[10], db[5] - 6.0);   // the release
    EXPECT_LT(db[15], -100.0);        // and silence after it
    // Sound 1 starts three voices of one group.
    ToolRun group = runTool("sndplay", "--bank " + bank + " --sound 1 --dump --seconds 0.1");
    EXPECT_NE(group.out.find("group"), std::string::npos);
    EXPECT_EQ(std::count(group.out.begin(), group.out.end(), '\n'), 6) << group.out;
}

TEST(SndTools, BankWriterRefusesBadDescriptionsAndListsWhatItWrote)
{
    TempDir dir;
    dir.write("ok.txt", "sound 2\nregion\n rootkey 48\n codec pcm8\n envelope 5 127 10 0\n"
                        " sample noise seconds=0.1 seed=3\n");
    ToolRun b = runTool("sndbank", "build " + (dir / "ok.bnk") + " " + (dir / "ok.txt"));
    ASSERT_EQ(b.status, 0) << b.out;
    ToolRun l = runTool("sndbank", "list " + (dir / "ok.bnk"));
    EXPECT_EQ(l.status, 0) << l.out;
    EXPECT_NE(l.out.find("sound 2"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("rootkey=48"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("codec=9"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("load check: loads"), std::string::npos) << l.out;
    const char *bad[] = {"region\n", "sound 0\nregion\n bogus 3\n", "sound 0\nregion\n rootkey\n",
                         "sound 0\nregion\n sample tone freq=x\n", "sound 0\nregion\n rootkey 60\n",
                         "sound 0\nregion\n sample wav file=missing.wav\n"};
    for (const char *text : bad) {
        dir.write("bad.txt", text);
        ToolRun r = runTool("sndbank", "build " + (dir / "bad.bnk") + " " + (dir / "bad.txt"));
        EXPECT_EQ(r.status, 1) << text << r.out;
        EXPECT_NE(r.out.find("sndbank: "), std::string::npos) << r.out;
    }
    // A truncated bank: listed, and refused by the load check.
    dir.write("cut.bnk", std::string(30, '\x01'));
    ToolRun c = runTool("sndbank", "list " + (dir / "cut.bnk"));
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("refused"), std::string::npos) << c.out;
    EXPECT_EQ(runTool("sndbank", "--help").status, 0);
    EXPECT_EQ(runTool("sndplay", "--help").status, 0);
}

TEST(SndTools, TheDeviceOutputMatchesTheRenderedSoundWindowByWindow)
{
    TempDir dir;
    ASSERT_EQ(runTool("sndplay", "--bank " + bank + " --sound 0 --seconds 1 --wav " + (dir / "s.wav")).status, 0);
    std::vector<double> rendered = levels(runTool("sndplay", "--scan " + (dir / "s.wav") + " --onset").out);
    ASSERT_GE(rendered.size(), 9u);
    // SDL's disk driver writes what the mixer thread put out to a file, here
    // a little slower than real time. A mixer thread starved of the
    // processor for longer than the write-ahead lets the device play old
    // frames, as any real-time output would: a run is tried up to three
    // times, and one must match.
    std::string diff;
    for (int attempt = 0; attempt < 3; attempt++) {
        std::string raw = dir / ("out" + std::to_string(attempt) + ".raw");
        std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=20 SDL_DISKAUDIOFILE=" + raw + " " +
                          std::string(KAVO_BUILD_DIR) + "/tools/sndplay --bank " + bank +
                          " --sound 0 --device --seconds 1 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        ASSERT_EQ(pclose(p), 0) << out;
        EXPECT_NE(out.find("write-ahead"), std::string::npos) << out;
        std::vector<double> device = levels(runTool("sndplay", "--scan " + raw + " --raw 22050,2 --onset").out);
        ASSERT_GE(device.size(), 8u);
        // Whole windows that both files hold after the onset.
        size_t n = std::min(device.size(), rendered.size()) - 1;
        diff.clear();
        for (size_t i = 0; i < n; i++)
            if (std::fabs(device[i] - rendered[i]) > 1.0)
                diff += " window " + std::to_string(i) + ": " + std::to_string(device[i]) + " dB, rendered " +
                        std::to_string(rendered[i]);
        if (diff.empty())
            break;
    }
    EXPECT_EQ(diff, "");
}

TEST(SndTools, AStreamFileEncodesListsAndPlaysToItsEnd)
{
    TempDir dir;
    ASSERT_EQ(runTool("sndplay", "--bank " + bank + " --sound 0 --seconds 1 --wav " + (dir / "s.wav")).status, 0);
    ToolRun enc = runTool("sndstream", "encode " + (dir / "s.wav") + " " + (dir / "s.str") + " --block 1000");
    ASSERT_EQ(enc.status, 0) << enc.out;
    ToolRun list = runTool("sndstream", "list " + (dir / "s.str"));
    ASSERT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find("SCHl"), std::string::npos);
    EXPECT_NE(list.out.find("tag 132 rate       = 22050"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("blocks 22"), std::string::npos) << list.out; // 22050 frames in blocks of 1008
    EXPECT_NE(list.out.find("SCEl"), std::string::npos);
    ToolRun play = runTool("sndplay", "--stream " + (dir / "s.str") + " --seconds 3 --wav " + (dir / "p.wav"));
    ASSERT_EQ(play.status, 0) << play.out;
    EXPECT_NE(play.out.find("item ended"), std::string::npos) << play.out;
    std::vector<double> orig = levels(runTool("sndplay", "--scan " + (dir / "s.wav") + " --onset").out);
    std::vector<double> streamed = levels(runTool("sndplay", "--scan " + (dir / "p.wav") + " --onset").out);
    ASSERT_GE(streamed.size(), 10u);
    for (size_t i = 0; i + 1 < orig.size() && orig[i] > -60; i++)
        EXPECT_NEAR(streamed[i], orig[i], 1.0) << "window " << i;
    EXPECT_EQ(runTool("sndstream", "encode " + (dir / "s.wav") + " x.str --codec 5").status, 2);
    EXPECT_EQ(runTool("sndstream", "list " + (dir / "missing.str")).status, 1);
}

// The commentary's speech data names every team of the demo database: a
// line that calls both teams plays for pairings taken across the whole
// list (every seventh team against the next), not only the quick match's.
TEST(SndTools, TheCommentaryCallsAnyPairingOfTheDatabasesTeams)
{
    const ToolRun teams = runTool("dbtool", "--no-user teams");
    ASSERT_EQ(teams.status, 0) << teams.out;
    std::vector<int> ids;
    const std::regex row(R"(\n +([0-9]+)  [A-Z]{3} )");
    for (auto it = std::sregex_iterator(teams.out.begin(), teams.out.end(), row); it != std::sregex_iterator(); ++it)
        ids.push_back(std::stoi((*it)[1].str()));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ASSERT_GT(ids.size(), 100u) << teams.out;
    for (size_t i = 0; i + 1 < ids.size(); i += 7) {
        const std::string pair = std::to_string(ids[i]) + " --away " + std::to_string(ids[i + 1]);
        const ToolRun r = runTool("sndplay", "--line 1078 --seconds 0.1 --home " + pair);
        EXPECT_EQ(r.status, 0) << "--home " << pair << "\n" << r.out;
    }
    const ToolRun missing = runTool("sndplay", "--line 1078 --seconds 0.1 --home 65000 --away " + std::to_string(ids[0]));
    EXPECT_EQ(missing.status, 1) << missing.out; // a team with no name recorded: the line does not play
}
