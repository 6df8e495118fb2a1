// Highlight files: a recorded replay saved to a slot and loaded back as the
// next match's replay; damaged, short and foreign files refused with their
// codes; a failed write keeps the old highlight; and two machines that load
// the same slot, the holder sending and the other receiving, ending every
// transfer together.
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/hilite.h"
#include "pc/userdir.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "shell/options.h"
#include "shell/session.h"

#include "../data/builtdata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises highlight files through the real replay, scene, database and session modules, with a
// made-up snapshot source in place of a match. The fixture records 60 snapshots and a valid scene;
// tests save them to a slot, change the file on disk, load it and look at what the session would
// play. The session's replay hooks are replaced by ones that copy the source they are given, so an
// empty copy means that nothing was handed over. For two machines, a second thread runs the same
// load, and a shared Wire carries blocks and barriers between the two. Most of the state is
// global, so set-up and tear-down must stay matched.
std::vector<uint8_t> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter image leaves no tail of the old file behind; the file-size cases
// depend on that.
void writeAll(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Snapshots that change a little with every step.
int g_step = 0;
// Every value comes from the step counter, so frames differ from each other yet repeat from run to
// run. At step 2, object 1 gets a position word of 2 * 2 * 3000 = 12000 and a pose word of 2 * 77
// + 1 = 155. Objects lie 16 bytes apart in the positions and 28 in the poses.
void capture(uint8_t *s)
{
    const int k = g_step++;
    for (int o = 0; o < REPLAY_OBJECTS; o++) {
        bytes::putLE32(s + REPSNAP_POSITIONS + 16 * o, (uint32_t)(k * (o + 1) * 3000));
        bytes::putLE32(s + REPSNAP_POSES + 28 * o, (uint32_t)(k * 77 + o));
    }
    bytes::putLE32(s + REPSNAP_BALL, (uint32_t)(k * 1000));
    bytes::putLE32(s + REPSNAP_STAMP, (uint32_t)k);
}

// The replay the session was handed, as its pause page would start it.
std::vector<uint8_t> g_started;
// Copies the whole allocation, using MEM_size for its length, so the source must be a block from
// the MEM heap. The copy can be longer than the highlight body, which is why the tests compare
// only the first HILITE_BODY_BYTES. A null source is refused and leaves g_started as it was.
int startSource(void *source, int)
{
    if (!source)
        return 0;
    g_started.assign((const uint8_t *)source, (const uint8_t *)source + MEM_size(source));
    return 1;
}
void stopSource(int) {}
int stepSource(int32_t) { return 1; }
const SessionReplayOps recordingOps = {startSource, stopSource, stepSource, stepSource};

// A scene record whose every index is in range.
void goodScene()
{
    MatchSceneRecord &r = BER_scene;
    std::memset(&r, 0, sizeof r);
    r.objectCount = BER_OBJECTS;
    r.kitCount = BER_KITS;
    for (auto &k : r.kits)
        k.kitId = 1;
    // Objects 0 to 10 form group 0, 11 to 21 group 1, and the rest group 2, each counted from 0
    // within its group. Object 15, for example, gets group 1, index 4 and kind 2; object 22 gets
    // group 2, index 0 and kind 4.
    for (int i = 0; i < BER_OBJECTS; i++) {
        r.objects[i].group = i < 11 ? 0 : i < 22 ? 1 : 2;
        r.objects[i].index = i < 22 ? i % 11 : i - 22;
        r.objects[i].kind = i < 22 ? 2 * r.objects[i].group : 4;
    }
    r.team[1].name = 1;
    r.team[2].name = 2;
    r.trophyHolder = -1;
    r.crowdReaction = -1;
    // Nine bytes are the eight characters of the name and its terminator.
    std::memcpy(r.trophyShape, "utwo.fsh", 9);
}

// Gives each test a private user folder, a freshly built database and a recorded replay, and takes
// the global hooks out again afterwards.
class Highlights : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders; the removal below clears what an earlier run may have left.
        dir = testing::TempDir() + "hilite-" + std::to_string(getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + dir + "'").c_str());
        mkdir(dir.c_str(), 0700);
        USERDIR_set(dir.c_str());
        // The hooks must be in place before the database and texts are loaded, as they supply the
        // built files; std::free is the matching release for the buffers.
        TEXT_setFileHooks(builtFile, std::free);
        DB_destroyHeap();
        DB_createHeap();
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        TEXT_init(0);
        TeamInfo team;
        ASSERT_EQ(DB_getTeam(&team, 1, 0), 1) << "the built database";
        ASSERT_EQ(DB_getTeam(&team, 11, 0), 1);
        // Both sides use teams just confirmed to be in the database; a scene naming a team it
        // lacks is refused on loading, as DamagedFilesAreRefused shows.
        MATCHSETUP_sides[0].teamId = 1;
        MATCHSETUP_sides[1].teamId = 11;
        goodScene();
        // Restarting the counter makes the first snapshot step 0 in every test. The capture source
        // is set before recording starts, since REPLAY_record takes its snapshots from it.
        g_step = 0;
        REPLAY_setCaptureSource(capture);
        ASSERT_EQ(REPLAY_alloc(REPLAY_MATCH_BYTES, 0), 1);
        record(60);
        std::memset(header, 0, sizeof header);
        std::memcpy(header, "Cup final", 9);
        bytes::putLE32(header + HILITE_MAGIC_AT, HILITE_MAGIC);
        SESSION_setReplayOps(&recordingOps);
        g_started.clear();
    }
    void TearDown() override
    {
        // Runs even when a test stops early at an ASSERT, so the next test does not start with
        // wireService still installed.
        HILITE_setNetService(nullptr);
        SESSION_setReplaySource(nullptr);
        SESSION_setReplayOps(nullptr);
        REPLAY_release();
        REPLAY_setCaptureSource(nullptr);
        TEXT_purge();
        DB_destroyHeap();
        TEXT_setFileHooks(nullptr, nullptr);
        USERDIR_set(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    static void record(int n)
    {
        for (int i = 0; i < n; i++)
            REPLAY_record();
    }
    // The path on disk for a slot. HILITE_fileName gives the same file as the game names it, with
    // a "user\" prefix that the user folder set in SetUp replaces.
    std::string file(int slot) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/hilite%02d.sav", slot);
        return dir + name;
    }
    int save(int slot)
    {
        char name[64];
        HILITE_fileName(name, sizeof name, slot);
        return HILITE_save(header, name);
    }
    // The replay the session holds now (the pause page's start sees it).
    static std::vector<uint8_t> sessionReplay()
    {
        g_started.clear();
        SESSION_stopPauseReplay();
        SESSION_startPauseReplay();
        SESSION_stopPauseReplay();
        return g_started;
    }

    std::string dir;
    uint8_t header[HILITE_HEADER_BYTES];
};

TEST_F(Highlights, SlotSevenIsNamedInTheUserFolder)
{
    char name[64];
    HILITE_fileName(name, sizeof name, 7);
    EXPECT_STREQ(name, "user\\hilite07.sav");
    ASSERT_EQ(save(7), 1);
    EXPECT_EQ(readAll(file(7)).size(), (size_t)HILITE_FILE_BYTES);
    EXPECT_FALSE(exists(file(7) + ".~save")) << "no temporary file is left";
}

// The file holds the header, the checksum, the replay copy, the scene and
// zeros; loading it hands the same replay to the next match.
TEST_F(Highlights, SavedThenLoadedGivesTheSameReplay)
{
    ASSERT_EQ(save(3), 1);
    const std::vector<uint8_t> image = readAll(file(3));
    ASSERT_EQ(image.size(), (size_t)HILITE_FILE_BYTES);
    EXPECT_EQ(std::memcmp(image.data(), header, HILITE_HEADER_BYTES), 0);
    // The stored value must equal one computed from the finished image, so the checksum cannot
    // depend on what its own field held beforehand.
    EXPECT_EQ(bytes::getLE32(&image[HILITE_CHECK_AT]), HILITE_checksum(image.data()));
    std::vector<uint8_t> copy(HILITE_REPLAY_BYTES, 0);
    ASSERT_NE(REPLAY_copyForHighlight(0x7FFFFFFF, copy.data(), (int)copy.size()), nullptr);
    // The 60 recorded states are stored as 59, one less than the number of states; this matches
    // the refusal to save a single state. Playing the copy below reports 60.
    EXPECT_EQ(bytes::getLE32(copy.data()), 59u) << "every recorded frame";
    EXPECT_EQ(std::memcmp(&image[HILITE_REPLAY_AT], copy.data(), copy.size()), 0);
    std::vector<uint8_t> scene(HILITE_SCENE_BYTES);
    BER_saveSceneRecord(scene.data());
    EXPECT_EQ(std::memcmp(&image[HILITE_SCENE_AT], scene.data(), scene.size()), 0);
    for (int i = HILITE_SCENE_AT + HILITE_SCENE_BYTES; i < HILITE_FILE_BYTES; i++)
        ASSERT_EQ(image[i], 0) << i;

    // Another match's replay in the buffer; the highlight replaces it.
    REPLAY_reset();
    // Five new states make the live buffer differ from the file, so a match after loading can only
    // come from the highlight.
    record(5);
    ASSERT_EQ(HILITE_load(3), 1);
    const std::vector<uint8_t> loaded = sessionReplay();
    ASSERT_GE(loaded.size(), (size_t)HILITE_BODY_BYTES);
    EXPECT_EQ(std::memcmp(loaded.data(), &image[HILITE_REPLAY_AT], HILITE_BODY_BYTES), 0);
    EXPECT_EQ(REPLAY_startCopy(loaded.data(), (int)loaded.size()), 60) << "the replay plays all its frames";
    REPLAY_stop(0);
}

// Damaged, foreign and wrongly sized files: -2 for a bad checksum or a scene
// that does not load, -1 for everything that is not a highlight.
TEST_F(Highlights, DamagedFilesAreRefused)
{
    // The good image stays in memory and each case damages a fresh copy, so no case inherits the
    // damage of another.
    ASSERT_EQ(save(1), 1);
    const std::vector<uint8_t> good = readAll(file(1));
    struct Case {
        const char *what;
        void (*damage)(std::vector<uint8_t> &);
        int expected;
    };
    // Size and magic faults give -1. Content faults give -2, and the checksum has to catch a
    // single flipped bit from the first replay byte to the last reserved byte. The high byte of
    // the stored checksum counts too, so comparing only its low half would let that case through.
    const Case cases[] = {
        {"bit in the first replay byte", [](std::vector<uint8_t> &f) { f[120] ^= 1; }, -2},
        {"bit in a frame", [](std::vector<uint8_t> &f) { f[200000] ^= 0x40; }, -2},
        {"bit in the scene", [](std::vector<uint8_t> &f) { f[HILITE_SCENE_AT + 9] ^= 2; }, -2},
        {"bit in the reserved end", [](std::vector<uint8_t> &f) { f[HILITE_FILE_BYTES - 1] ^= 0x80; }, -2},
        {"checksum's high half", [](std::vector<uint8_t> &f) { f[HILITE_CHECK_AT + 3] = 1; }, -2},
        {"another magic", [](std::vector<uint8_t> &f) { f[HILITE_MAGIC_AT] ^= 1; }, -1},
        {"one byte short", [](std::vector<uint8_t> &f) { f.pop_back(); }, -1},
        {"one byte long", [](std::vector<uint8_t> &f) { f.push_back(0); }, -1},
        {"empty", [](std::vector<uint8_t> &f) { f.clear(); }, -1},
        {"a team the database lacks, checksum made good",
         [](std::vector<uint8_t> &f) {
             // The scene is written back before the checksum is computed again. With the checksum
             // correct, the refusal can come only from the scene, whose away team 0xFFF0 is not in
             // the database.
             MatchSceneRecord r;
             BER_readSceneRecord(&f[HILITE_SCENE_AT], &r);
             r.awayTeamId = 0xFFF0;
             BER_writeSceneRecord(&r, &f[HILITE_SCENE_AT]);
             bytes::putLE32(&f[HILITE_CHECK_AT], HILITE_checksum(f.data()));
         },
         -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        writeAll(file(1), bad);
        EXPECT_EQ(HILITE_load(1), c.expected);
        // A refused file must leave the session without a source, and not with a partly checked
        // one.
        EXPECT_TRUE(sessionReplay().empty()) << "nothing handed to the match";
    }
    std::remove(file(1).c_str());
    EXPECT_EQ(HILITE_load(1), -1) << "missing";
    EXPECT_EQ(HILITE_load(99), -1) << "no such slot";
    EXPECT_EQ(HILITE_load(-1), -1);
}

TEST_F(Highlights, NothingRecordedWritesNothing)
{
    // All three cases return -2 and create no file, unlike a failed write, which returns -1. A
    // single state is refused because a frame needs two.
    REPLAY_reset();
    EXPECT_EQ(save(2), -2);
    EXPECT_FALSE(exists(file(2)));
    record(1);
    EXPECT_EQ(save(2), -2) << "one state is no frame";
    EXPECT_FALSE(exists(file(2)));
    REPLAY_release();
    EXPECT_EQ(save(2), -2) << "no replay buffer";
    EXPECT_FALSE(exists(file(2)));
}

TEST_F(Highlights, AFailedWriteKeepsTheOldHighlight)
{
    ASSERT_EQ(save(4), 1);
    const std::vector<uint8_t> first = readAll(file(4));
    // Thirty more states make the new highlight differ from the first; otherwise an overwritten
    // file could still compare equal.
    record(30);
    // A directory with the temporary file's name makes opening that file for writing fail. Saving
    // writes there first, so the old highlight has to remain byte for byte and still load.
    mkdir((file(4) + ".~save").c_str(), 0700);
    EXPECT_EQ(save(4), -1);
    rmdir((file(4) + ".~save").c_str());
    EXPECT_EQ(readAll(file(4)), first);
    EXPECT_EQ(HILITE_load(4), 1);
}

TEST_F(Highlights, ChecksumOfAnEmptyBody)
{
    // Everything outside the body is 0xAA and the body is zero. The fixed result therefore pins
    // down the checksum's starting value and shows that the bytes around the body do not enter it.
    std::vector<uint8_t> image(HILITE_FILE_BYTES, 0xAA);
    std::memset(&image[HILITE_REPLAY_AT], 0, HILITE_BODY_BYTES);
    EXPECT_EQ(HILITE_checksum(image.data()), 0x8907u);
}

// ---------------------------------------------------------------------------
// Two machines in one process: machine 0 holds the files, machine 1 receives.
// A fake session joins them: blocks sent by one are queued for the other,
// the barrier waits for both. The two run one at a time (the lock is free
// only while one of them waits), so the match-state modules are never used
// by both at once. Every wait is bounded.

struct Wire {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<uint8_t>> queued[2]; // blocks waiting for machine i
    int barriers[2] = {};
};
Wire *g_wire;
thread_local int t_machine;
// The lock the current thread holds, so that wireService can wait on it although its signature has
// no room for it. It must be set before a call that may wait.
thread_local std::unique_lock<std::mutex> *t_held;

// Gives up the lock while waiting, which is what lets the other machine run. It returns false if
// the condition still fails after 20 seconds, so a lost partner ends in a failed result and not a
// hang.
bool waitFor(const std::function<bool()> &ready)
{
    return g_wire->changed.wait_for(*t_held, std::chrono::seconds(20), ready);
}

int wireService(int op, void *buffer, int argument)
{
    Wire &w = *g_wire;
    const int me = t_machine, other = 1 - t_machine;
    switch (op) {
    case 10:
        return me;
    case 11:
        return me == 0;
    case 13:
        return 1;
    // Each machine raises its own count and waits until the other's has caught up. The test is "at
    // least" and not "equal": if machine 0 waits at 1, machine 1 can pass and reach its next
    // barrier at 2 before machine 0 wakes, and 2 >= 1 still lets it go.
    case 23:
        w.barriers[me]++;
        w.changed.notify_all();
        return waitFor([&] { return w.barriers[other] >= w.barriers[me]; }) ? 1 : 0;
    case 33:
        // The block is copied, so the sender may reuse or free its buffer at once.
        w.queued[other].emplace_back((const uint8_t *)buffer, (const uint8_t *)buffer + argument);
        w.changed.notify_all();
        return 1;
    case 35: {
        if (!waitFor([&] { return !w.queued[me].empty(); }))
            return 0;
        // The block leaves the queue before its size is checked, so one too large for the buffer
        // is lost and the call returns 0. A shorter block is accepted, and its length is not
        // reported.
        std::vector<uint8_t> block = std::move(w.queued[me].front());
        w.queued[me].pop_front();
        if (!buffer || (int)block.size() > argument)
            return 0;
        std::memcpy(buffer, block.data(), block.size());
        return 1;
    }
    default:
        return 0;
    }
}

// Both machines load the slot; the results of machine 0 and machine 1.
std::pair<int, int> loadOnBoth(int slot)
{
    Wire &w = *g_wire;
    // Taken before the thread starts, so machine 1 stays blocked on its own lock until machine 0
    // first waits or finishes.
    std::unique_lock<std::mutex> held(w.lock);
    int other = 0;
    std::thread t([&] {
        std::unique_lock<std::mutex> mine(w.lock);
        t_machine = 1;
        t_held = &mine;
        other = HILITE_load(slot);
        w.changed.notify_all();
    });
    t_machine = 0;
    t_held = &held;
    const int own = HILITE_load(slot);
    // Must come before the join: machine 1 needs the lock to finish, and joining while holding it
    // would hang. The join also makes it safe to read the other result.
    held.unlock();
    t.join();
    return {own, other};
}

TEST_F(Highlights, TwoMachinesEndEveryTransferTogether)
{
    Wire wire;
    g_wire = &wire;
    HILITE_setNetService(wireService);
    ASSERT_EQ(save(5), 1);
    const std::vector<uint8_t> good = readAll(file(5));

    struct Case {
        const char *what;
        void (*prepare)(const std::string &path, const std::vector<uint8_t> &good);
        int expected;
    };
    // A good load comes first and last, so the final case shows that the refused transfers left
    // nothing behind that spoils a later one. Each case writes its file from the good image, so
    // the removed file is no obstacle to the next.
    const Case cases[] = {
        {"a highlight", [](const std::string &, const std::vector<uint8_t> &) {}, 1},
        {"a missing file", [](const std::string &path, const std::vector<uint8_t> &) { std::remove(path.c_str()); }, -1},
        {"a file one byte short",
         [](const std::string &path, const std::vector<uint8_t> &g) {
             writeAll(path, std::vector<uint8_t>(g.begin(), g.end() - 1));
         },
         -1},
        {"another magic",
         [](const std::string &path, const std::vector<uint8_t> &g) {
             std::vector<uint8_t> bad = g;
             bad[HILITE_MAGIC_AT + 3] = 0;
             writeAll(path, bad);
         },
         -1},
        {"a flipped bit",
         [](const std::string &path, const std::vector<uint8_t> &g) {
             std::vector<uint8_t> bad = g;
             bad[300000] ^= 4;
             writeAll(path, bad);
         },
         -2},
        {"a highlight again", [](const std::string &path, const std::vector<uint8_t> &g) { writeAll(path, g); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(file(5), good);
        // The counts run on through all the cases, so only the difference is checked. Two meetings
        // per load bring both to 12 after the six cases; a machine that left early after an error
        // would break the count or time out.
        const int before = wire.barriers[0];
        const auto [own, other] = loadOnBoth(5);
        EXPECT_EQ(own, c.expected);
        EXPECT_EQ(other, c.expected);
        EXPECT_EQ(wire.barriers[0] - before, 2) << "both meet twice";
        EXPECT_EQ(wire.barriers[1], wire.barriers[0]);
        // A block left in a queue would be taken as the first block of the next load.
        EXPECT_TRUE(wire.queued[0].empty() && wire.queued[1].empty()) << "nothing left on the line";
    }
    EXPECT_EQ(sessionReplay().size() >= (size_t)HILITE_BODY_BYTES, true);

    // Only the holder deletes.
    t_machine = 1;
    EXPECT_EQ(HILITE_delete(5), 1);
    EXPECT_TRUE(exists(file(5)));
    t_machine = 0;
    EXPECT_EQ(HILITE_delete(5), 1);
    EXPECT_FALSE(exists(file(5)));
    g_wire = nullptr;
}

} // namespace
