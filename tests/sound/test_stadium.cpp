// The stadium's sound: the crowd model's hooks, crowd events, the crowd
// loop and the music in its slot, chants, the duck, pause and resume. The
// timer runs in its test mode, the sound library on its manual output, the
// data in a folder of the test and in a match bundle made here.
#include "../tempdir.h"
#include "library/sndtest.h"

#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "pc/file.h"
#include "pc/timer.h"
#include "shell/datapath.h"
#include "shell/options.h"
#include "sound/audcht.h"
#include "sound/audcrd.h"
#include "sound/audmus.h"
#include "sound/audsys.h"
#include "sound/library/crd.h"
#include "sound/library/sndseq.h"
#include "sound/srm.h"
#include "tools/common/sndstrfile.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

std::string str(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

// Builds a BIGF archive: a 16-byte header, a directory entry per member (offset, size, name with
// its zero), then the members' data in the same order.
std::vector<uint8_t> archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members)
{
    // The directory is measured first because the data offsets depend on it. An entry for
    // "crowd.crd" takes 8 + 9 + 1 = 18 bytes.
    size_t dir = 16;
    for (const auto &m : members)
        dir += 8 + m.first.size() + 1;
    std::vector<uint8_t> image(dir);
    std::memcpy(image.data(), "BIGF", 4);
    bytes::putBE32(image.data() + 8, (uint32_t)members.size());
    bytes::putBE32(image.data() + 12, (uint32_t)dir);
    size_t at = 16;
    for (const auto &m : members) {
        // The member's data is appended at the end of this pass, so the image's present size is
        // its offset. image.data() is fetched anew each time because insert can move the buffer.
        bytes::putBE32(image.data() + at, (uint32_t)image.size());
        bytes::putBE32(image.data() + at + 4, (uint32_t)m.second.size());
        std::memcpy(image.data() + at + 8, m.first.c_str(), m.first.size() + 1);
        at += 8 + m.first.size() + 1;
        image.insert(image.end(), m.second.begin(), m.second.end());
    }
    // The total size is known only now. It is little-endian, unlike the header's and directory's
    // other numbers.
    bytes::putLE32(image.data() + 4, (uint32_t)image.size());
    return image;
}

// A crowd model of two layers resting at level 100, one state that fires
// nothing.
std::vector<uint8_t> crowdModel()
{
    std::vector<uint8_t> img(CRD_HEADER, 0);
    std::memcpy(img.data(), "CRDl", 4);
    img[4] = 2;
    img[7] = 100;
    bytes::putLE16(img.data() + 8, 100);
    bytes::putLE32(img.data() + 12, 1);
    bytes::putLE16(img.data() + 20, 100);
    bytes::putLE32(img.data() + 24, 1);
    // Layers beyond the first two are marked with -1, stored as 255.
    for (int i = 0; i < CRD_LAYERS; i++)
        img[32 + i] = (uint8_t)(i < 2 ? i : -1);
    for (int s = 0; s < 4; s++) {
        img[40 + 16 * s] = 1;
        img[41 + 16 * s] = 0xFF;
        bytes::putLE16(img.data() + 46 + 16 * s, 511);
        bytes::putLE32(img.data() + 48 + 16 * s, 1 << 16);
    }
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 2; k++) {
            size_t field = 296 + 32 * (size_t)k + 4 * (size_t)i;
            // Curve offsets count from the field that holds them, not from the start of the image.
            // The field is filled before the insert, while the image's size is still the place
            // where the curve will begin.
            bytes::putLE32(img.data() + field, (uint32_t)(img.size() - field));
            img.insert(img.end(), CRD_CURVE, (uint8_t)(k ? 64 : 100));
        }
    return img;
}

// A long sequence: a note, then a wait of many steps.
std::vector<uint8_t> longSequence()
{
    std::vector<uint8_t> s = {0, 0xC0, 0, 1, 0x90, 60, 100};
    // The repeated waits keep the sequence alive while a test counts what is playing.
    for (int i = 0; i < 8; i++)
        s.insert(s.end(), {250, 0xA0, 0});
    s.insert(s.end(), {0, 0xFF, 0x2F});
    return s;
}

// crowd.inf of events with the given sample counts, all on one sample of
// crowd.cat.
std::vector<uint8_t> crowdInfo(const std::vector<int> &samples, std::vector<uint8_t> &cat)
{
    cat = longSequence();
    int total = 0;
    for (int n : samples)
        total += n;
    const size_t e = samples.size();
    // The event count, then a table of e + 1 first-sample indexes from byte 6, then a 32-bit
    // offset per sample. For {2, 0, 1} that is 6 + 8 + 12 = 26 bytes.
    std::vector<uint8_t> inf(2 * e + 8 + 4 * (size_t)total, 0);
    bytes::putLE16(inf.data(), (uint16_t)e);
    int first = 0;
    // One entry more than there are events, so each event's count is the next entry minus its own.
    // {2, 0, 1} gives 0, 2, 2, 3, and event 1 gets 2 - 2 = 0 samples.
    for (size_t k = 0; k <= e; k++) {
        bytes::putLE16(inf.data() + 6 + 2 * k, (uint16_t)first);
        if (k < e)
            first += samples[k];
    }
    return inf; // every offset 0
}

// Makes a mono 300 Hz tone of the given length; 0.3 seconds is about 6615 samples.
std::vector<uint8_t> streamFile(double seconds)
{
    std::vector<int16_t> s((size_t)(22050 * seconds));
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (int16_t)(6000 * std::sin(6.283185307179586 * 300 * (double)i / 22050));
    return SNDSTR_encode(s, 1, 22050, 0, 2048);
}

// Fixture that writes a small data folder, points the settings at it and starts the audio manager
// on it. Tests load a crowd or chant bundle where needed, then call frames() to move requests,
// sound and clock on together.
class Stadium : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 18);
    // The working directory before the test, which TearDown restores.
    char cwd[FILE_DIRECTORYSIZE];
    // Kept in the fixture so that the bytes whose address goes to AUDCRD_init or AUDCHT_init stay
    // in place until after TearDown.
    std::vector<uint8_t> bundle;

    void SetUp() override
    {
        TIMER_testMode(1);
        FILESYS_getdirectory(cwd);
        ASSERT_EQ(CONFIG_init(500, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        CONFIG_settext("LANGUAGE", "English");
        CONFIG_settext("CD DRIVE", (dir.path + "/").c_str());
        CONFIG_settext("INSTALL DIR", dir.path.c_str());
        // One loop file, matching the single strcrd01.str written below.
        CONFIG_setint("CROWD_STREAM_FILES_NUM", 1);
        std::string loopFile = str(streamFile(0.3));
        dir.write("data/audio/sndmisc/strloop/strcrd01.str", loopFile);
        // Number 4 is left out on purpose: the track count must stop at the gap.
        for (int t : {1, 2, 3, 5})
            dir.write("data/audio/music/s0" + std::to_string(t) + ".str", loopFile);
        // The settings and files are in place before the data paths are set up and the audio
        // manager starts.
        DATAPATH_init();
        SND_setoutput(SND_OUTPUT_MANUAL);
        SND_resetoptions();
        AUDSYS_reset();
        AUDSYS_initOptions();
        // The request manager starts before AUDSYS_init, and TearDown shuts the two down the other
        // way round.
        ASSERT_EQ(SRM_init(), 1);
        AUDSYS_init(262144); // opens the music slot
        ASSERT_EQ(AUDSYS_isStarted(), 1);
        ASSERT_NE(AUDMUS_slot(), nullptr);
        // Category 10 starts at 0, which makes the crowd loop play its own files; a test raises it
        // to get the play list.
        for (int c = 0; c < AUDSYS_CATEGORIES; c++)
            AUDSYS_setCategoryVolume(c, c == 10 ? 0 : 100);
    }
    void TearDown() override
    {
        // Chants, loop and crowd are freed while the audio manager and request manager still run.
        AUDCHT_free();
        AUDCRD_freeLoop();
        AUDCRD_free();
        AUDSYS_shutdown();
        SRM_shutdown();
        AUDSYS_reset();
        ASYNCFILE_shutdown();
        FILESYS_setdirectory(cwd);
        FILESYS_shutdown();
        CONFIG_shutdown();
        TIMER_testMode(0);
    }
    void loadCrowd(const std::vector<int> &eventSamples)
    {
        std::vector<uint8_t> cat;
        std::vector<uint8_t> inf = crowdInfo(eventSamples, cat);
        // One voice bank serves as both crowd.bnk and cmidi.bnk.
        std::vector<uint8_t> voices = makeBank({{dcRegion(2000000, 1000)}, {dcRegion(2000000, 1000)}});
        bundle = archive({{"crowd.crd", crowdModel()}, {"crowd.bnk", voices}, {"crowd.inf", inf},
                          {"crowd.cat", cat}, {"cmidi.bnk", voices}});
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(AUDCRD_init(bundle.data()), 1);
    }
    // Runs n steps of the game's audio: requests, manager, cues and library services, then 441
    // rendered frames. The clock moves one tick at the end of each step, so frames(3) leaves it 3
    // ticks further.
    void frames(int n)
    {
        std::vector<int16_t> out(2 * 441);
        for (int f = 0; f < n; f++) {
            SRM_update();
            AUDSYS_update();
            AUDMUS_updateCues();
            SND_runservices(0);
            SND_render(out.data(), 441);
            TIMER_testAdvance(1);
        }
    }
    // Counts live sequences without knowing their handles. A handle is tried as a slot number
    // combined with a serial in steps of 32, so 128 serials are probed for each slot.
    int playingSequences()
    {
        int n = 0;
        for (int h = 0; h < SND_SEQUENCES; h++)
            for (int serial = 0; serial < 4096; serial += 32)
                n += SND_sequencestatus(serial | h) >= 0;
        return n;
    }
};

} // namespace

TEST_F(Stadium, CrowdModelHooksAndEvents)
{
    // Three events: event 0 with one sample, event 1 with none, event 2 with two.
    loadCrowd({1, 0, 2});
    AUDCRD_startCrowd(80);
    EXPECT_EQ(CRD_player()->state, 2);
    AUDCRD_setIntensity(50);
    EXPECT_EQ(CRD_player()->controlTarget, 255);
    // An event without samples plays nothing; events with samples play
    // until their sequence ends; a bad index plays nothing.
    AUDCRD_playEvent(1, 100);
    AUDCRD_playEvent(7, 100);
    EXPECT_EQ(playingSequences(), 0);
    AUDCRD_playEvent(0, 100);
    AUDCRD_playEvent(2, 100);
    // Two events give two sequences: event 2 starts one of its two samples, not both.
    EXPECT_EQ(playingSequences(), 2);
    // The duck: events take the target at once, the model follows the ramp.
    AUDSYS_startDuck(40, 100);
    AUDCRD_refadeEvents(0);
    frames(3);
    // The events are already at the target of 40: 100 x 100 x 40 x 127 / 1e6 is 50.
    EXPECT_EQ(AUDSYS_scaleLevel(3, 100), 50);
    // The model is only 3 ticks into a ramp of 100, from 100 towards 40, so it stands near 98 and
    // its level near 124.
    EXPECT_GT(AUDSYS_scaleLevel(1, 100), 110);
    // Hold pauses the events and ramps the model down; resume brings it back.
    AUDCRD_hold();
    frames(12);
    // The volume is held with its whole part above the low 16 bits, hence the shift.
    EXPECT_EQ(CRD_player()->volume >> 16, 0);
    AUDCRD_resume();
    frames(2);
    // The level given to AUDCRD_startCrowd returns after the hold.
    EXPECT_EQ(AUDCRD_crowdLevel(), 80);
    AUDCRD_free();
    EXPECT_EQ(playingSequences(), 0);
}

// Needs no fixture: these functions work on the bytes and sizes they are passed, and the cat's
// size is given as a plain number.
TEST(CrowdInfo, SamplesAreCheckedAgainstTheTables)
{
    std::vector<uint8_t> cat;
    std::vector<uint8_t> inf = crowdInfo({2, 0, 1}, cat);
    // The offsets follow the 2 x 3 + 8 bytes of count and indexes, so 4 bytes further lies the
    // second one. Sample 0 now covers bytes 0 to 5.
    bytes::putLE32(inf.data() + 2 * 3 + 8 + 4, 5); // event 0's second sample at 5
    uint32_t offset = 0, length = 0;
    EXPECT_EQ(AUDCRD_eventCount(inf.data(), inf.size()), 3);
    // One byte short of the full tables is enough to reject the whole info.
    EXPECT_EQ(AUDCRD_eventCount(inf.data(), inf.size() - 1), -1);
    EXPECT_TRUE(AUDCRD_eventSample(inf.data(), inf.size(), 40, 0, 0, &offset, &length));
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(length, 5u);
    EXPECT_TRUE(AUDCRD_eventSample(inf.data(), inf.size(), 40, 0, 1, &offset, &length));
    // The second sample runs to the end of the 40-byte cat, although the next offset in the table
    // is 0.
    EXPECT_EQ(length, 40u - 5u);
    EXPECT_FALSE(AUDCRD_eventSample(inf.data(), inf.size(), 40, 1, 0, &offset, &length)); // none
    EXPECT_FALSE(AUDCRD_eventSample(inf.data(), inf.size(), 40, 3, 0, &offset, &length)); // no event 3
    EXPECT_FALSE(AUDCRD_eventSample(inf.data(), inf.size(), 4, 0, 1, &offset, &length));  // outside the cat
}

TEST_F(Stadium, CategoryTenChoosesLoopFilesOrThePlayList)
{
    EXPECT_EQ(AUDMUS_trackCount(), 3); // s05 is not after s03
    AUDCRD_initLoop();
    // The category's volume is 0, so the loop chooses its own files and the music stays idle.
    AUDCRD_checkLoopMode();
    EXPECT_EQ(AUDCRD_loopState(), 1);
    frames(80); // the 0.3 s file ends and another starts
    EXPECT_EQ(AUDCRD_loopState(), 1);
    EXPECT_EQ(AUDMUS_isActive(), 0);
    // Any change of source waits for the next AUDCRD_checkLoopMode; with the volume at 50 it hands
    // the slot to the play list.
    AUDSYS_setCategoryVolume(10, 50);
    AUDCRD_checkLoopMode();
    EXPECT_EQ(AUDCRD_loopMode(), 1);
    EXPECT_EQ(AUDCRD_loopState(), 2);
    EXPECT_EQ(AUDMUS_isActive(), 1);
    EXPECT_EQ(AUDCRD_loopPlaysMusic(), 1);
}

TEST_F(Stadium, ShuffledListsNeverStartWithThePreviousLast)
{
    std::set<int> firsts;
    for (int round = 0; round < 30; round++) {
        // Taken before AUDMUS_play, which makes a new list.
        int last = AUDMUS_listEntry(AUDMUS_listLength() - 1);
        AUDMUS_play(100, AUDMUS_SHUFFLED);
        ASSERT_EQ(AUDMUS_listLength(), 3);
        EXPECT_NE(AUDMUS_listEntry(0), last);
        firsts.insert(AUDMUS_listEntry(0));
        AUDMUS_stop();
    }
    // Over 30 rounds each of the three tracks came first at least once, so the rule does not pin
    // the list to a fixed start.
    EXPECT_EQ(firsts.size(), 3u);
}

TEST_F(Stadium, PauseStartsTheListAndResumeFadesItOut)
{
    AUDCRD_initLoop();
    AUDCRD_checkLoopMode();
    ASSERT_EQ(AUDCRD_loopState(), 1);
    // The pause takes the slot from the loop (state 0) and starts the music list (state 1).
    AUDSYS_pause();
    EXPECT_EQ(AUDCRD_loopState(), 0);
    EXPECT_EQ(AUDMUS_state(), 1);
    AUDSYS_resume();
    EXPECT_EQ(AUDMUS_state(), 2);
    EXPECT_EQ(AUDCRD_loopState(), 4); // the loop waits for the music to end
    // One and a half seconds of ticks, with two steps to spare, carry the music through its fade.
    frames(TIMER_rate() * 3 / 2 + 2);
    EXPECT_EQ(AUDMUS_state(), 0);
    // The loop notices that the music has ended in a later step, then starts again.
    frames(2);
    EXPECT_EQ(AUDCRD_loopState(), 1);
}

TEST_F(Stadium, APauseDuringAChantLoadCancelsTheRead)
{
    std::vector<uint8_t> chantBank = makeBank({{dcRegion(100, 1000)}});
    std::vector<uint8_t> inf(10, 0);
    bytes::putLE32(inf.data(), (uint32_t)chantBank.size());
    bytes::putLE16(inf.data() + 4, 2);
    bytes::putLE16(inf.data() + 6, 0);
    bytes::putLE16(inf.data() + 8, AUDCHT_GENERIC);
    // The bank is placed behind as many zero bytes as it is long, so a read from the start of the
    // file would find no bank.
    std::string cat(chantBank.size(), '\0');
    cat += str(chantBank);
    dir.write("data/audio/sndmisc/chant.cat", cat);
    bundle = archive({{"chant.inf", inf}, {"chant.ovm", longSequence()}});
    ASSERT_EQ(AUDCHT_init(bundle.data()), 1);
    AUDCHT_request(30, 30, 60, 100);
    EXPECT_EQ(AUDCHT_state(), 1);
    // Stopping while the chant is still loading must bring the state back to 0 and not let it
    // play.
    AUDCHT_stop(1);
    frames(3);
    EXPECT_EQ(AUDCHT_state(), 0);
    // The pause is still on, so the new request stays in state 1 through all five steps until
    // AUDCHT_unpause.
    AUDCHT_request(30, 30, 60, 100); // paused: a read chant waits
    frames(5);
    EXPECT_EQ(AUDCHT_state(), 1);
    AUDCHT_unpause();
    // The read runs on the file system's threads.
    for (int f = 0; f < 2000 && AUDCHT_state() == 1; f++) {
        // Each round runs one step and then gives the reading threads a real millisecond, for at
        // most 2000 rounds.
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(AUDCHT_state(), 2);
    EXPECT_EQ(playingSequences(), 1);
    AUDCHT_fadeAll(6);
    EXPECT_EQ(AUDCHT_state(), 3);
    // Enough steps for the fade to finish and the chant to be released.
    frames(300);
    EXPECT_EQ(AUDCHT_state(), 0);

    // Two variants of the info: one with its generic mark cleared, one cut to 9 bytes so that its
    // only chant entry is incomplete. Neither may yield a chant.
    std::vector<uint8_t> none = inf, shortInf = inf;
    bytes::putLE16(none.data() + 8, 0);
    shortInf.resize(9);
    uint16_t list[4];
    EXPECT_EQ(AUDCHT_generic(inf.data(), inf.size(), list, 4, nullptr), 1);
    EXPECT_EQ(AUDCHT_generic(none.data(), none.size(), list, 4, nullptr), 0);
    EXPECT_EQ(AUDCHT_generic(shortInf.data(), shortInf.size(), list, 4, nullptr), 0);
}
