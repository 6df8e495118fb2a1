// The storage-job sequencer in the game's own front end, on a scripted
// user-file layer (statuses, writes and formatting as a test wants them) and
// on the real one: its questions, progress and outcome boxes, what the owner
// screen and the callback hear, and the bounds of its job table.
#include "game.h"

#include "cmn/mem.h"
#include "cmn/wstr.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/widgets/fewidgets.h"
#include "pc/userdir.h"

#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

// ---- the scripted user-file layer
namespace io {
std::deque<int> resets; // what the status reads give in turn; then `ready`
int ready;
std::deque<int> writeResults; // what each write leaves; then 1
int formatResult;
std::set<int> saved;          // types whose section holds data
bool fileThere;
int loadResult;
int status;
std::vector<int> writes;
std::vector<int> writeTicks;
int formats;
std::vector<int> loads;

void clear()
{
    resets.clear();
    ready = 1;
    writeResults.clear();
    formatResult = 1;
    saved.clear();
    fileThere = false;
    loadResult = 1;
    status = 1;
    writes.clear();
    writeTicks.clear();
    formats = 0;
    loads.clear();
}
int resetStatus(int)
{
    if (!resets.empty()) {
        status = resets.front();
        resets.pop_front();
    } else {
        status = ready;
    }
    return status;
}
int getStatus() { return status; }
int isBusy() { return 0; }
int format(int)
{
    formats++;
    status = formatResult;
    if (status == 1)
        ready = 1;
    return status;
}
int fileExists() { return fileThere; }
int loadSettings(int mask)
{
    loads.push_back(mask);
    return status = loadResult;
}
void write(int type)
{
    writes.push_back(type);
    writeTicks.push_back(FE_getTicks());
    status = 1;
    if (!writeResults.empty()) {
        status = writeResults.front();
        writeResults.pop_front();
    }
}
int hasData(int type) { return saved.count(type) ? 1 : 0; }

const StorageIo layer = {resetStatus, getStatus, isBusy, format, fileExists, loadSettings, write, hasData};
} // namespace io

struct Done {
    std::string screen;
    uint32_t serial;
    int value, argument;
};
std::vector<Done> done;
std::vector<int> results;

intptr_t ownerProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if ((message & 0xFFFF) == FEMSG_STORAGEDONE)
        done.push_back({s->name, s->serial, (int)p1, (int)p2});
    return FE_defaultScreenProc(s, message, p1, p2);
}

void callback(int result) { results.push_back(result); }

// A text as the box shows it, without the white space the wrap may move.
std::string squeeze(const char16_t *t)
{
    std::string out;
    for (; t && *t; t++)
        if (*t != u' ' && *t != u'\n')
            out += (char)*t;
    return out;
}

std::string textOf(int id1, int id2 = 0)
{
    if (id1 == 1260) {
        char16_t out[256];
        const WSTR_Arg label = WSTR_txt(FEIO_getDeviceLabel(0));
        WSTR_format(out, 256, TEXT_get(1260), &label, 1);
        return squeeze(out);
    }
    return squeeze(TEXT_get(id1)) + (id2 ? squeeze(TEXT_get(id2)) : "");
}

class fescr_storage : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        io::clear();
        done.clear();
        results.clear();
        STORAGE_setIo(&io::layer);
        MSGBOX_register();
        FE_registerScreen("matchsel", ownerProc, 12);
        FE_gotoScreen("matchsel", 0);
        ticks(2);
        ASSERT_EQ(current(), "matchsel");
        owner = FE_getCurrentScreen();
    }
    void TearDown() override
    {
        STORAGE_setIo(nullptr);
        MSGBOX_setCallback(nullptr);
        USERDIR_set(nullptr);
        game::Fixture::TearDown();
    }
    // Ticks until a box of the sequencer with buttons is up (at most n
    // ticks); with `progress`, any box.
    bool boxUp(int n = 80, bool progress = false)
    {
        for (int i = 0; i < n; i++) {
            if (MSGBOX_isOpen() && current() != "matchsel" && (progress || !shown().empty()))
                return true;
            ticks(1);
        }
        return false;
    }
    // Ticks until the box shows this text.
    bool boxSays(const std::string &text, int n = 80)
    {
        for (int i = 0; i < n; i++) {
            if (MSGBOX_isOpen() && current() != "matchsel" && boxText() == text)
                return true;
            ticks(1);
        }
        return false;
    }
    bool idle(int n = 200)
    {
        for (int i = 0; i < n && STORAGE_getState() != 0; i++)
            ticks(1);
        return STORAGE_getState() == 0;
    }
    static std::string boxText()
    {
        std::string out;
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            out += squeeze(MSGBOX_getLine(i));
        return out;
    }
    std::string shown()
    {
        std::string out;
        for (int b = 1; b <= 7; b++) {
            const std::string id = "BTN" + std::to_string(b);
            FEObject *o = object(id.c_str());
            if (o && !(o->flags & FEOBJ_HIDDEN))
                out += (out.empty() ? "" : " ") + id;
        }
        return out;
    }
    // Presses a button of the open box; the answer (BTN1's once the key is
    // up) arrives in the ticks after.
    void press(const char *button)
    {
        command(button);
        ticks(2);
    }
    FEScreen *owner = nullptr;
};

TEST_F(fescr_storage, ConfirmedSaveAsksShowsProgressAndTells)
{
    io::saved = {3};
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 1), 1);
    ASSERT_EQ(STORAGE_addJob(owner, 19, callback, 1), 1);
    ASSERT_TRUE(boxUp());
    // The overwrite question: yes or no, focus on no.
    EXPECT_EQ(boxText(), textOf(7628));
    EXPECT_EQ(shown(), "BTN1 BTN2");
    EXPECT_EQ(focusId(), "BTN2");
    EXPECT_TRUE(io::writes.empty());
    press("BTN1");
    ASSERT_TRUE(boxUp(80, true));
    EXPECT_EQ(boxText(), textOf(1177));
    EXPECT_EQ(shown(), "");
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::writes, (std::vector<int>{3, 19}));
    // Each of two jobs keeps the progress box up for at least 50 units.
    ASSERT_EQ(io::writeTicks.size(), 2u);
    EXPECT_GE(io::writeTicks[1] - io::writeTicks[0], 50);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(1178));
    EXPECT_EQ(shown(), "BTN3");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].value, 0);
    EXPECT_EQ(done[0].argument, 0);
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(FEIO_getProfileSaved(), 1);
    press("BTN3");
    EXPECT_EQ(current(), "matchsel");
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(STORAGE_getJobCount(), 0);
}

TEST_F(fescr_storage, WithoutConfirmNoBoxAtAll)
{
    io::saved = {3, 8};
    ASSERT_EQ(STORAGE_addJob(owner, 8, callback, 0), 1);
    for (int i = 0; i < 80; i++) {
        ticks(1);
        ASSERT_FALSE(MSGBOX_isOpen()) << "tick " << i;
    }
    EXPECT_EQ(io::writes, std::vector<int>{8});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].argument, 0);
    EXPECT_EQ(results, std::vector<int>{1});
    // A failure asks nothing either: the queue is given up.
    io::writeResults = {-3};
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 0), 1);
    for (int i = 0; i < 80; i++) {
        ticks(1);
        ASSERT_FALSE(MSGBOX_isOpen()) << "tick " << i;
    }
    EXPECT_EQ(STORAGE_getState(), 0);
    EXPECT_EQ(done.back().argument, 1);
    EXPECT_EQ(results.back(), -3);
}

TEST_F(fescr_storage, DecliningTheOverwriteWritesNothing)
{
    io::saved = {12};
    ASSERT_EQ(STORAGE_addJob(owner, 12, callback, 1), 1);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(7739)); // a database section
    press("BTN2");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(io::writes.empty());
    EXPECT_EQ(results, std::vector<int>{STORAGE_DECLINED});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].value, 0);
    EXPECT_EQ(done[0].argument, 1);
    EXPECT_FALSE(MSGBOX_isOpen());

    io::saved = {10};
    ASSERT_EQ(STORAGE_addJob(owner, 10, callback, 1), 1);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(7741)); // the first two database sections
    press("BTN2");
}

TEST_F(fescr_storage, NoRoomIsToldAndReported)
{
    io::writeResults = {-6};
    ASSERT_EQ(STORAGE_addJob(owner, 5, callback, 1), 1);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(1068));
    EXPECT_EQ(shown(), "BTN3");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].argument, 2);
    EXPECT_EQ(results, std::vector<int>{-6});
}

TEST_F(fescr_storage, UnformattedStorageIsFormattedAndTheQueueRetried)
{
    io::ready = -10;
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 1), 1);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(1031, 1210));
    EXPECT_EQ(shown(), "BTN1 BTN2");
    press("BTN1");
    ASSERT_TRUE(boxSays(textOf(1158))); // formatting
    ASSERT_TRUE(boxSays(textOf(1162))); // formatted: the box closes itself
    EXPECT_EQ(io::formats, 1);
    EXPECT_EQ(shown(), "");
    for (int i = 0; i < 100 && io::writes.empty(); i++)
        ticks(1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::writes, std::vector<int>{3});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].argument, 0);
    EXPECT_EQ(results, std::vector<int>{1});
    ASSERT_TRUE(boxSays(textOf(1178)));
    press("BTN3");

    // Formatting that fails finishes, and the owner hears why.
    done.clear();
    results.clear();
    io::ready = -10;
    io::formatResult = -2;
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 1), 1);
    ASSERT_TRUE(boxUp());
    press("BTN1");
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::formats, 2);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(1078));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].value, -2);
    EXPECT_EQ(done[0].argument, 22);
    EXPECT_EQ(results, std::vector<int>{-2});
    press("BTN3");
    ticks(20);
    EXPECT_FALSE(MSGBOX_isOpen()); // no box a tick
}

TEST_F(fescr_storage, DeviceFailuresBeforeAndAfterTheWritePhase)
{
    struct Case {
        const char *what;
        std::deque<int> resets, writes;
        int text1, text2;
    };
    const Case cases[] = {
        {"-4 twice before writing", {-4, -4}, {}, 1260, 0},
        {"-3 before writing", {-3}, {}, 1260, 0},
        {"-13", {-13}, {}, 1260, 0},
        {"-4 while writing", {}, {-4}, 1086, 1266},
        {"-3 while writing", {}, {-3}, 1086, 1266},
        {"another failure", {}, {-2}, 1266, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        io::resets = c.resets;
        io::writeResults = c.writes;
        io::writes.clear();
        done.clear();
        results.clear();
        ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 1), 1);
        ASSERT_TRUE(boxUp(80));
        EXPECT_EQ(boxText(), textOf(c.text1, c.text2));
        EXPECT_EQ(shown(), "BTN1 BTN2"); // retry or give up
        press("BTN2");
        ASSERT_TRUE(idle());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].argument, 1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_LT(results[0], 0);
    }

    // -4 is read a second time: a good second read goes on.
    io::resets = {-4, 1};
    io::writes.clear();
    ASSERT_EQ(STORAGE_addJob(owner, 3, nullptr, 0), 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::writes, std::vector<int>{3});

    // Retrying restarts the whole queue; -3 then forgets the write phase.
    io::writes.clear();
    io::writeResults = {-4};
    io::resets = {1, 1, -3};
    results.clear();
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 1), 1);
    ASSERT_EQ(STORAGE_addJob(owner, 19, callback, 1), 1);
    ASSERT_TRUE(boxUp(80));
    EXPECT_EQ(boxText(), textOf(1086, 1266));
    press("BTN1");
    ASSERT_TRUE(boxUp(80));
    EXPECT_EQ(boxText(), textOf(1260));
    press("BTN1");
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::writes, (std::vector<int>{3, 3, 19}));
    EXPECT_EQ(results, std::vector<int>{1});
}

TEST_F(fescr_storage, LoadJobs)
{
    // Nothing saved yet.
    ASSERT_EQ(STORAGE_addLoadJob(owner, 20, callback), 1);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(6666));
    EXPECT_EQ(results, std::vector<int>{-7});
    press("BTN3");
    // Quietly: a success and no box.
    results.clear();
    ASSERT_EQ(STORAGE_addLoadJob(owner, 21, callback), 1);
    for (int i = 0; i < 30; i++) {
        ticks(1);
        ASSERT_FALSE(MSGBOX_isOpen());
    }
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_TRUE(io::loads.empty());
    // With a file: asked, loaded with every section but the directory.
    results.clear();
    io::fileThere = true;
    ASSERT_EQ(STORAGE_addLoadJob(owner, 20, callback), 1);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(1268));
    EXPECT_EQ(shown(), "BTN1 BTN2");
    press("BTN1");
    ASSERT_TRUE(boxSays(textOf(54)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::loads, std::vector<int>{254});
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_TRUE(done.empty());
    // A damaged file: the load failure.
    results.clear();
    io::loadResult = -11;
    ASSERT_EQ(STORAGE_addLoadJob(owner, 20, callback), 1);
    ASSERT_TRUE(boxUp());
    press("BTN1");
    ASSERT_TRUE(idle());
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(1267));
    EXPECT_EQ(results, std::vector<int>{-11});
}

TEST_F(fescr_storage, TheJobTableIsBounded)
{
    const int types[] = {3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (int t : types)
        ASSERT_EQ(STORAGE_addJob(owner, t, nullptr, 0), 1) << t;
    EXPECT_EQ(STORAGE_addJob(owner, 18, nullptr, 0), 0); // a 15th
    EXPECT_EQ(STORAGE_getJobCount(), 14);
    ASSERT_TRUE(idle(400));
    EXPECT_EQ(io::writes.size(), 14u);
    // A type queued already, a type that is no job, a load behind saves.
    io::writes.clear();
    ASSERT_EQ(STORAGE_addJob(owner, 3, nullptr, 0), 1);
    EXPECT_EQ(STORAGE_addJob(owner, 3, nullptr, 0), 0);
    EXPECT_EQ(STORAGE_addJob(owner, 6, nullptr, 0), 0);
    EXPECT_EQ(STORAGE_addJob(owner, 20, nullptr, 0), 0);
    EXPECT_EQ(STORAGE_addLoadJob(owner, 20, nullptr), 0);
    // A job added to the running queue goes behind it: nothing written twice.
    for (int i = 0; i < 10 && io::writes.empty(); i++)
        ticks(1);
    ASSERT_EQ(io::writes, std::vector<int>{3});
    ASSERT_EQ(STORAGE_addJob(owner, 19, callback, 0), 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::writes, (std::vector<int>{3, 19}));
    // ... also once the writes have ended: it runs next.
    io::writes.clear();
    results.clear();
    io::writeResults = {-6};
    ASSERT_EQ(STORAGE_addJob(owner, 4, callback, 0), 1);
    for (int i = 0; i < 40 && STORAGE_getState() != 14; i++)
        ticks(1);
    ASSERT_EQ(STORAGE_getState(), 14);
    ASSERT_EQ(STORAGE_addJob(owner, 19, callback, 0), 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(io::writes, (std::vector<int>{4, 19}));
    EXPECT_EQ(results, (std::vector<int>{-6, 1}));
}

TEST_F(fescr_storage, AScreenThatHasGoneHearsNothing)
{
    const uint32_t first = owner->serial;
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 0), 1);
    // The owner leaves and the same screen comes again: a new instance in
    // the same record.
    FE_gotoScreen("matchsel", 0);
    ticks(1);
    ASSERT_EQ(current(), "matchsel");
    ASSERT_EQ(FE_getCurrentScreen(), owner);
    ASSERT_NE(owner->serial, first);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(results, std::vector<int>{1}); // the callback still runs
    // The new instance's own job reaches it.
    ASSERT_EQ(STORAGE_addJob(FE_getCurrentScreen(), 3, callback, 0), 1);
    ASSERT_TRUE(idle());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].serial, owner->serial);
}

TEST_F(fescr_storage, OnTheUserFiles)
{
    STORAGE_setIo(nullptr);
    // A user directory that cannot be written: the retry box, device text.
    const std::string blocker = runtime + "/blocker";
    std::ofstream(blocker) << "x";
    USERDIR_set((blocker + "/user").c_str());
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 1), 1);
    ASSERT_TRUE(boxUp());
    EXPECT_EQ(boxText(), textOf(1260));
    EXPECT_EQ(shown(), "BTN1 BTN2");
    press("BTN2");
    ASSERT_TRUE(idle());
    EXPECT_EQ(results, std::vector<int>{-13});
    EXPECT_EQ(done.back().argument, 1);

    // A writable one: the settings are written and read back.
    results.clear();
    const std::string dir = runtime + "/fresh/user";
    USERDIR_set(dir.c_str());
    ASSERT_EQ(STORAGE_addJob(owner, 3, callback, 0), 1);
    ASSERT_EQ(STORAGE_addJob(owner, 19, callback, 0), 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(results, std::vector<int>{1});
    struct stat st;
    ASSERT_EQ(stat((dir + "/KAVO02").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, FEIO_FILE_BYTES);
    uint8_t *options = FEIO_readOptions(nullptr);
    EXPECT_NE(options, nullptr);
    if (options)
        MEM_free(options);
}

} // namespace
