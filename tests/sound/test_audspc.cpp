// The match's speech and effect banks: the speech tables checked before
// use, lines and their takes, the play modes, two-name lines, names, the
// speech volume, the duck while the commentator speaks, banks out of
// archives and the repeat rule of effects. The timer runs in its test mode,
// the sound library on its manual output, the data in a folder of the test.
#include "../tempdir.h"

#include "cmn/asyncfile.h"
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "data/matchsetup.h"
#include "pc/file.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "shell/datapath.h"
#include "sound/audbnk.h"
#include "sound/audfe.h"
#include "sound/audsfx.h"
#include "sound/audspc.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndout.h"
#include "sound/srm.h"
#include "tools/common/sndstrfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string str(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

// A "BIGF" archive of named members.
std::vector<uint8_t> archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members)
{
    // Member data starts after the whole directory, so its size is summed before anything is
    // written: 16 header bytes, then 8 bytes, the name and its end zero for each member. For the
    // single member "besfx.bnk" that is 16 + 8 + 10 = 34, and its data begins at byte 34.
    size_t dir = 16;
    for (const auto &m : members)
        dir += 8 + m.first.size() + 1;
    std::vector<uint8_t> image(dir);
    std::memcpy(image.data(), "BIGF", 4);
    bytes::putBE32(image.data() + 8, (uint32_t)members.size());
    bytes::putBE32(image.data() + 12, (uint32_t)dir);
    size_t at = 16;
    for (const auto &m : members) {
        // The image's size before the member is appended is the member's offset, so the entry must
        // be written before the resize below. The resize may move the buffer, which is why
        // image.data() is fetched anew for each write.
        bytes::putBE32(image.data() + at, (uint32_t)image.size());
        bytes::putBE32(image.data() + at + 4, (uint32_t)m.second.size());
        std::memcpy(image.data() + at + 8, m.first.c_str(), m.first.size() + 1);
        at += 8 + m.first.size() + 1;
        const size_t dataAt = image.size();
        image.resize(dataAt + m.second.size());
        std::memcpy(image.data() + dataAt, m.second.data(), m.second.size());
    }
    // The total is known once the last member is in. It is little-endian, while the count, the
    // directory size and the entries are big-endian.
    bytes::putLE32(image.data() + 4, (uint32_t)image.size());
    return image;
}

// A stream item of a tone, 0.2 s.
std::vector<uint8_t> toneItem(double freq)
{
    std::vector<int16_t> s(4410);
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (int16_t)(8000 * std::sin(6.283185307179586 * freq * (double)i / 22050));
    return SNDSTR_encode(s, 1, 22050, 0, 2048);
}

// speech.inf: entries (first take | kind << 24) and take positions in
// units of 32 bytes.
std::vector<uint8_t> speechInfo(const std::vector<uint32_t> &entries, const std::vector<uint32_t> &positions)
{
    // Layout: a 24-byte header with the speech kind at 16 and the entry count at 20, then 4 bytes
    // per entry, then 3 bytes per take position. The number of positions is not stored; a reader
    // has to derive it from the entries or the file size.
    std::vector<uint8_t> b(24 + 4 * entries.size() + 3 * positions.size());
    bytes::putLE32(b.data() + 16, 7);
    bytes::putLE16(b.data() + 20, (uint16_t)entries.size());
    for (size_t i = 0; i < entries.size(); i++)
        bytes::putLE32(b.data() + 24 + 4 * i, entries[i]);
    for (size_t t = 0; t < positions.size(); t++) {
        uint8_t *p = b.data() + 24 + 4 * entries.size() + 3 * t;
        // Positions are 24-bit with the high byte first, unlike the little-endian entries before
        // them.
        p[0] = (uint8_t)(positions[t] >> 16);
        p[1] = (uint8_t)(positions[t] >> 8);
        p[2] = (uint8_t)positions[t];
    }
    return b;
}

// Builds an id table: the count, the width, all ids, then the values row by row, width of them to
// an id. With two ids and width 3 the image is 8 + 4 x 2 x 4 = 40 bytes, and the last value of the
// second id lies at 8 + 8 + 4 x 5 = 36. Each row of values must hold at least width numbers.
std::vector<uint8_t> offsets(const std::vector<uint32_t> &ids, const std::vector<std::vector<int32_t>> &values,
                             uint32_t width)
{
    std::vector<uint8_t> b(8 + 4 * ids.size() * (1 + width));
    bytes::putLE32(b.data(), (uint32_t)ids.size());
    bytes::putLE32(b.data() + 4, width);
    for (size_t i = 0; i < ids.size(); i++) {
        bytes::putLE32(b.data() + 8 + 4 * i, ids[i]);
        for (uint32_t k = 0; k < width; k++)
            bytes::putLE32(b.data() + 8 + 4 * ids.size() + 4 * (i * width + k), (uint32_t)values[i][k]);
    }
    return b;
}

// Items laid out at multiples of 32 bytes; their offsets.
std::vector<uint32_t> layOut(std::vector<uint8_t> &file, const std::vector<std::vector<uint8_t>> &items)
{
    std::vector<uint32_t> at;
    for (const auto &item : items) {
        // Rounds the end of the file up to the next multiple of 32, so 33 becomes 64 and 64 stays.
        // speech.inf stores offsets divided by 32, and an unaligned one would lose its remainder
        // there.
        file.resize((file.size() + 31) / 32 * 32);
        at.push_back((uint32_t)file.size());
        file.insert(file.end(), item.begin(), item.end());
    }
    return at;
}

// Ids the fixture writes into its tables: HOME and AWAY each have one recorded name, NAMELESS has
// a row without names, and PLAYER is the one player in both squads.
enum { HOME = 11, AWAY = 1, NAMELESS = 99, PLAYER = 500 };

// Brings up the services the match audio stands on, over a temporary folder with small generated
// speech files. Speech is not started here: a test sets up its teams first and then calls
// startSpeech, and time and sound move on through runFrames or TIMER_testAdvance.
class MatchAudio : public ::testing::Test {
protected:
    TempDir dir;
    // Memory handed to CONFIG_init; as a member it stays alive until after CONFIG_shutdown in
    // TearDown.
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 18);
    char cwd[FILE_DIRECTORYSIZE];

    void SetUp() override
    {
        TIMER_testMode(1);
        FILESYS_getdirectory(cwd);
        // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_EQ(CONFIG_init(500, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        writeSpeech();
        std::ifstream fe(std::string(KAVO_BUILD_DIR) + "/data/audio/sndmisc/fesfx.bnk", std::ios::binary);
        dir.write("data/audio/sndmisc/fesfx.bnk", std::string(std::istreambuf_iterator<char>(fe), {}));
        CONFIG_settext("LANGUAGE", "English");
        CONFIG_settext("CD DRIVE", (dir.path + "/").c_str());
        CONFIG_settext("INSTALL DIR", dir.path.c_str());
        DATAPATH_init();
        SND_setoutput(SND_OUTPUT_MANUAL);
        SND_resetoptions();
        AUDSYS_reset();
        AUDSYS_initOptions();
        AUDSYS_init(262144);
        ASSERT_EQ(AUDSYS_isStarted(), 1);
        ASSERT_EQ(SRM_init(), 1);
        // Full volume everywhere gives the volume and peak checks a known starting point.
        for (int c = 0; c < AUDSYS_CATEGORIES; c++)
            AUDSYS_setCategoryVolume(c, 100);
        MATCHSETUP_sides[0].teamId = HOME;
        MATCHSETUP_sides[1].teamId = AWAY;
        for (MatchTeam &m : MATCHSETUP_sides) {
            m.squadCount = 1;
            m.squad[0].id = PLAYER;
        }
    }
    void TearDown() override
    {
        // Services go down in the reverse of their start order, the speech and effects before the
        // sound system they play through. The working directory is put back while the file system
        // is still up.
        AUDSPC_free();
        AUDFE_free();
        SRM_shutdown();
        AUDSYS_shutdown();
        AUDSYS_reset();
        ASYNCFILE_shutdown();
        FILESYS_setdirectory(cwd);
        FILESYS_shutdown();
        CONFIG_shutdown();
        TIMER_testMode(0);
    }

    // Lines 10 (two takes), 11 (none), 12 (kind 5, one take); 13 is the
    // last entry.
    void writeSpeech()
    {
        std::vector<uint8_t> speech, teams, players;
        std::vector<uint32_t> takes = layOut(speech, {toneItem(300), toneItem(400), toneItem(500)});
        std::vector<uint32_t> t = layOut(teams, {toneItem(600), toneItem(700)});
        std::vector<uint32_t> p = layOut(players, {toneItem(800), toneItem(900)});
        std::vector<uint32_t> entries(14, 0);
        entries[11] = entries[12] = 2;
        entries[12] |= 5u << 24;
        entries[13] = 3;
        dir.write("data/audio/spc/eng/speech.inf", str(speechInfo(entries, {takes[0] / 32, takes[1] / 32, takes[2] / 32})));
        dir.write("data/audio/spc/eng/speech.str", str(speech));
        dir.write("data/audio/spc/eng/teams.str", str(teams));
        dir.write("data/audio/spc/eng/players.str", str(players));
        // The values are byte offsets into teams.str and players.str. The first item of each file
        // lies at offset 0, so 0 is a real position and -1 stands for a missing name. HOME's name
        // is in the first column and AWAY's in the second, as a two-name line needs one of each.
        std::vector<uint8_t> big = archive({
            {"teams.off", offsets({HOME, AWAY, NAMELESS}, {{(int32_t)t[0], -1, -1}, {-1, (int32_t)t[1], -1}, {-1, -1, -1}}, 3)},
            {"players.off", offsets({PLAYER}, {{(int32_t)p[0], (int32_t)p[1]}}, 2)},
        });
        dir.write("data/audio/spc/eng/audspc.big", str(big));
    }

    // Call it after MATCHSETUP_sides holds the teams the test wants. The ASSERT leaves this helper
    // alone, not the calling test.
    void startSpeech()
    {
        AUDSPC_init(nullptr);
        ASSERT_EQ(AUDSPC_isLoaded(), 1);
        AUDSPC_load(0);
    }

    // Runs frames of the game (requests, speech, duck, output); the peak of
    // what was played.
    int runFrames(int frames)
    {
        int peak = 0;
        // Interleaved stereo, 441 frames for each timer tick; at 100 ticks a second that is 44100
        // frames a second, so sound and clock advance together.
        std::vector<int16_t> out(2 * 441);
        for (int f = 0; f < frames; f++) {
            SRM_update();
            AUDSPC_update();
            AUDSYS_duckTo(TIMER_ticks());
            SND_runservices(0);
            SND_render(out.data(), 441);
            TIMER_testAdvance(1);
            for (int16_t s : out)
                peak = std::max(peak, std::abs((int)s));
        }
        return peak;
    }
};

TEST(SpeechTables, DamagedTablesAreRefused)
{
    const std::vector<uint8_t> good = speechInfo({0, 2, 2, 3}, {0, 1, 2});
    AudspcInfo info;
    ASSERT_EQ(AUDSPC_parseInfo(good.data(), good.size(), 96, &info), 1);
    EXPECT_EQ(info.speechKind, 7u);
    EXPECT_EQ(AUDSPC_infoTakes(&info, 0), 2);
    EXPECT_EQ(AUDSPC_infoTakes(&info, 1), 0);
    EXPECT_EQ(AUDSPC_infoTakes(&info, 3), 0); // the last entry has none
    EXPECT_EQ(AUDSPC_infoPosition(&info, 2), 64u);
    // Each case breaks one rule. 30 bytes end inside the second entry, which starts at 28; a
    // stream of 64 bytes ends exactly where take 2 would begin; entries up to 4 want four
    // positions where three exist. The 256 takes all have valid positions, so the count alone is
    // refused, and 20 bytes are less than the 24-byte header.
    struct Case {
        const char *what;
        std::vector<uint8_t> image;
        int64_t stream;
    } cases[] = {
        {"entries past the end", std::vector<uint8_t>(good.begin(), good.begin() + 30), 96},
        {"a position past speech.str", good, 64},
        {"takes past the position table", speechInfo({0, 2, 4}, {0, 1, 2}), 96},
        {"entries going back", speechInfo({2, 0, 3}, {0, 1, 2}), 96},
        {"over 255 takes", speechInfo({0, 256}, std::vector<uint32_t>(256, 0)), 96},
        {"no header", std::vector<uint8_t>(20), 96},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AUDSPC_parseInfo(c.image.data(), c.image.size(), c.stream, &info), 0) << c.what;

    AudspcOffsets t;
    const std::vector<uint8_t> teams = offsets({5, 6}, {{1, 2, 3}, {4, 5, 6}}, 3);
    ASSERT_EQ(AUDSPC_parseOffsets(teams.data(), teams.size(), 3, &t), 1);
    EXPECT_EQ(AUDSPC_offsetValue(&t, AUDSPC_findId(&t, 6), 2), 6);
    EXPECT_EQ(AUDSPC_findId(&t, 7), -1);
    EXPECT_EQ(AUDSPC_parseOffsets(teams.data(), teams.size() - 1, 3, &t), 0); // short by a byte
    EXPECT_EQ(AUDSPC_parseOffsets(teams.data(), teams.size(), 4, &t), 0);     // too few values
    std::vector<uint8_t> huge = teams;
    // At 16 bytes an id the true size is 2^34 + 8. In 32-bit arithmetic the product wraps to 0,
    // leaving 8, which would seem to fit the 40-byte image.
    bytes::putLE32(huge.data(), 0x40000000); // a count whose size wraps in 32 bits
    EXPECT_EQ(AUDSPC_parseOffsets(huge.data(), huge.size(), 3, &t), 0);
}

TEST_F(MatchAudio, LinesTakesAndPlayModes)
{
    // No frames run in this test, so nothing plays to its end and the busy count changes through
    // the play calls alone.
    startSpeech();
    EXPECT_EQ(AUDSPC_getSpeechKind(), 7);
    EXPECT_EQ(AUDSPC_getTakeCount(10), 2);
    EXPECT_EQ(AUDSPC_getTakeCount(11), 0);
    EXPECT_EQ(AUDSPC_getTakeCount(13), 0);
    EXPECT_EQ(AUDSPC_playLine(11, 0, 1), 0); // no take
    EXPECT_EQ(AUDSPC_playLine(10, 2, 1), 0); // past its takes
    EXPECT_EQ(AUDSPC_playName(PLAYER + 1, 0), 0); // not in players.off
    EXPECT_EQ(AUDSPC_playName(PLAYER, 2), 0);
    // The refused calls above must leave nothing queued, or this first mode 0 style start and the
    // counts after it would not hold.
    ASSERT_EQ(AUDSPC_playName(PLAYER, 0), 1);
    EXPECT_EQ(AUDSPC_playLine(10, 0, 0), 0); // mode 0 waits for nothing
    EXPECT_EQ(AUDSPC_playName(PLAYER, 1), 0);
    EXPECT_EQ(AUDSPC_isBusy(), 1);
    EXPECT_EQ(AUDSPC_playLine(10, 1, 1), 1); // mode 1 queues behind
    EXPECT_EQ(AUDSPC_isBusy(), 2);
    EXPECT_EQ(AUDSPC_playLine(10, 0, 2), 1); // mode 2 replaces what is there
    // Two items were queued before the call; both are gone and the new line is the one left.
    EXPECT_EQ(AUDSPC_isBusy(), 1);
    EXPECT_EQ(AUDSPC_playLine(10, 0, 3), 0);
}

TEST_F(MatchAudio, TwoNameLinesNeedBothTeamsNames)
{
    MATCHSETUP_sides[1].teamId = NAMELESS;
    startSpeech();
    EXPECT_EQ(AUDSPC_playLine(12, 0, 1), 0);
    // A refused line leaves no part of itself behind, neither the line nor the one name that was
    // found.
    EXPECT_EQ(AUDSPC_isBusy(), 0);
    // The speech is freed and started again around the change of team, so nothing of the first
    // start carries over.
    AUDSPC_free();
    MATCHSETUP_sides[1].teamId = AWAY;
    startSpeech();
    EXPECT_EQ(AUDSPC_playLine(12, 0, 1), 1);
    EXPECT_EQ(AUDSPC_isBusy(), 3); // the line and two names
}

TEST_F(MatchAudio, TheSpeechVolumeTakesTheBoost)
{
    startSpeech();
    AUDSPC_setDuck(0, 0, 50, 0);
    EXPECT_EQ(AUDSPC_volume(), 127); // 127 x 150 / 100, capped
    AUDSPC_setDuck(0, 0, 0, 0);
    AUDSYS_setCategoryVolume(5, 50);
    // 127 x 50 / 100 = 63.5, truncated.
    EXPECT_EQ(AUDSPC_volume(), 63);
}

TEST_F(MatchAudio, SpeakingDucksTheCrowdUntilTheSpeechEnds)
{
    startSpeech();
    AUDSPC_setDuck(6, 60, 0, 6); // 6/60 s: 10 ticks at 100 ticks a second
    // The target is what remains of 100 after the duck of 60.
    EXPECT_EQ(AUDSYS_duckTarget(), 40);
    // Puts the duck back to 100 in 0 ticks, so that the 40 seen below comes from the speaking and
    // not from the AUDSPC_setDuck call above.
    AUDSYS_startDuck(100, 0);
    ASSERT_EQ(AUDSPC_playLine(10, 0, 0), 1);
    int peak = runFrames(3);
    EXPECT_EQ(AUDSPC_state(), AUDSPC_SPEAKING);
    EXPECT_EQ(AUDSYS_duckTarget(), 40);
    int played = 0;
    // The stream's reader runs on the file system's threads: frames go on
    // (a bounded number) until the item has played.
    for (int f = 0; f < 20000 && AUDSPC_isBusy(); f++) {
        // Peak and play time are kept as maxima over all frames, because the frame in which the
        // sound arrives depends on the reader's threads.
        peak = std::max(peak, runFrames(1));
        played = std::max(played, AUDSPC_getPlayTime());
        // The test clock does not wait for real time, so the loop yields to give the reader a
        // turn.
        THREAD_sleep(0);
    }
    EXPECT_EQ(AUDSPC_isBusy(), 0);
    EXPECT_GT(played, 0);
    EXPECT_GT(peak, 1000);
    // Twice the 10 ticks of the fade, so the current level as well as the target is back at 100.
    runFrames(20);
    EXPECT_EQ(AUDSPC_state(), AUDSPC_IDLE);
    EXPECT_EQ(AUDSYS_duckTarget(), 100);
    EXPECT_EQ(AUDSYS_duckCurrent(), 100);
}

TEST_F(MatchAudio, AnEffectRepeatsOnlyAfterTenTicks)
{
    AUDFE_load();
    EXPECT_GE(AUDFE_play(3), 0);
    EXPECT_LT(AUDFE_play(3), 0);
    // Effect 4 starts in the same tick in which effect 3 was just refused: the rule is kept per
    // effect. The refused try at tick 9 does not restart the wait, since tick 10 is accepted.
    EXPECT_GE(AUDFE_play(4), 0);
    TIMER_testAdvance(9);
    EXPECT_LT(AUDFE_play(4), 0);
    TIMER_testAdvance(1);
    EXPECT_GE(AUDFE_play(4), 0);
}

TEST_F(MatchAudio, BanksOutOfArchives)
{
    // A bank whose first word is 0 is kept but not registered.
    const uint8_t empty[16] = {};
    // Both start with values the call has to change, so the checks below show that it wrote them.
    int handle = 5, failed = 1;
    EXPECT_EQ(AUDBNK_load(empty, sizeof empty, &handle, &failed), 0);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(failed, 0);
    // Teams 27 and 99 both use the code "eng".
    MATCHSETUP_sides[0].teamId = 27;
    MATCHSETUP_sides[1].teamId = 99;
    char name[64];
    AUDSFX_bundleName(name, sizeof name);
    EXPECT_STREQ(name, "data\\audio\\engeng.big");
    // 33 lies between two listed teams and still gives "eng", as does 0: codes belong to exact
    // ids, not to ranges, and other ids fall back to "eng".
    const std::pair<uint32_t, const char *> codes[] = {{27, "eng"}, {32, "fre"}, {34, "ger"}, {41, "ita"},
                                                       {74, "spa"}, {0, "eng"},  {33, "eng"}};
    for (const auto &c : codes)
        EXPECT_STREQ(AUDSFX_teamCode(c.first), c.second) << c.first;
    // A bank found in a bundle is registered from a copy that outlives it.
    std::ifstream fe(std::string(KAVO_BUILD_DIR) + "/data/audio/sndmisc/fesfx.bnk", std::ios::binary);
    std::vector<uint8_t> bank((std::istreambuf_iterator<char>(fe)), {});
    ASSERT_FALSE(bank.empty());
    std::vector<uint8_t> bundle = archive({{"besfx.bnk", bank}});
    uint32_t size = 0;
    void *copy = AUDBNK_retreiveAndLoad(bundle.data(), "besfx.bnk", &handle, &size);
    ASSERT_NE(copy, nullptr);
    // The bundle has one member, so its bytes are the last of the image and start at the bundle's
    // size less the bank's. A pointer to that place would mean no copy was made.
    EXPECT_NE(copy, bundle.data() + (bundle.size() - bank.size()));
    EXPECT_EQ(size, bank.size());
    EXPECT_GE(handle, 0);
    EXPECT_EQ(AUDBNK_retreiveAndLoad(bundle.data(), "missing.bnk", &handle, &size), nullptr);
    // TearDown calls AUDSYS_shutdown again, so a second call has to be accepted.
    AUDSYS_shutdown(); // unloads the bank before its image goes
    MEM_free(copy);
}

} // namespace
