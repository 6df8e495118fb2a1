// The queued file system: devices, ordering, atomic sections, transfers,
// callbacks, cancelling and mounted archives.
#include "cmn/filesys.h"

#include "cmn/abort.h"
#include "cmn/mem.h"
#include "pc/file.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

const int DISK = FILE_DISKDRIVE;

std::string g_aborts;
// Returns to its caller, so a misuse report can be checked along with the value the call gives
// back. Text beyond 511 characters is cut.
void recordAbort(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    g_aborts += text;
}

// Guards g_order while callbacks append to it. The tests read the list without the lock, after the
// ops concerned have finished or been cancelled.
std::mutex g_orderLock;
std::vector<intptr_t> g_order;
// Notes the op's user value rather than its handle. Tests number their ops in the order of
// queueing, so the list reads directly as the order of running.
void recordOrder(FILE_ophandle, int, intptr_t user)
{
    std::lock_guard<std::mutex> guard(g_orderLock);
    g_order.push_back(user);
}

// The product i x 13 repeats every 256 bytes, so i / 256 is added to tell the blocks apart. Byte 0
// is 0, byte 256 is 1 and byte 8192 is 32; a piece put at the wrong block offset would therefore
// not match.
std::string pattern(int n)
{
    std::string s((size_t)n, 0);
    for (int i = 0; i < n; i++)
        s[(size_t)i] = (char)(i * 13 + i / 256);
    return s;
}

// Packs members into an archive with the project's tool.
bool pack(const std::string &out, const std::vector<std::string> &members, const char *form = "bigf")
{
    // The single quotes keep a path with spaces as one shell argument.
    std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/bigpack --form " + form + " '" + out + "'";
    for (const std::string &m : members)
        cmd += " '" + m + "'";
    return std::system(cmd.c_str()) == 0;
}

// Runs each test inside its own directory with a new file system. The working directory belongs to
// the whole process, so it is saved first and put back at the end.
class Filesys : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        // Bare names are looked for in the current directory first.
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        g_aborts.clear();
        g_order.clear();
        ABORT_callback = recordAbort;
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
    }
    void TearDown() override
    {
        // Stopped while recordAbort still receives reports and before the directory changes back.
        FILESYS_shutdown();
        ABORT_install();
        EXPECT_EQ(chdir(saved), 0);
    }
    char saved[4096];
    // Opens, sizes, reads and closes at priority 100. The marker text sets a failed open apart
    // from an empty file, which gives "". The handle is local, so several threads may call this at
    // once; a short read or failed close counts against the running test.
    std::string load(const std::string &name, int mode = FILE_MODE_READ)
    {
        int file = 0;
        if (!FILESYS_open(name.c_str(), mode, 100, &file))
            return "<missing>";
        int size = FILESYS_size(file, 100);
        std::string s((size_t)size, 0);
        EXPECT_EQ(FILESYS_read(file, 0, s.data(), size, 100), size);
        EXPECT_EQ(FILESYS_close(file, 100), 1);
        return s;
    }
};

} // namespace

TEST_F(Filesys, PoolAndDevices)
{
    // The pool's op count follows from the page size, so 85 is expected only with pages of 4096
    // bytes.
    if (MEM_pagesize() == 4096) {
        EXPECT_EQ(FILESYS_totalops(), 85);
    }
    EXPECT_EQ(FILESYS_freeops(), FILESYS_totalops());
    EXPECT_EQ(FILESYS_pathdevice("data\\cmn\\ini.big"), DISK);
    // A path with a bar names an archive member and goes to device 0 instead of the disk.
    EXPECT_EQ(FILESYS_pathdevice("data\\cmn\\ini.big|ai.ini"), 0);
    // Neither FILESYS_init nor the path lookups start the device; the first op on it does.
    EXPECT_FALSE(FILESYS_devicerunning(DISK));
    dir.write("a", "abc");
    EXPECT_EQ(FILESYS_exists((dir / "a").c_str(), 100), 1);
    EXPECT_TRUE(FILESYS_devicerunning(DISK)); // started on first use
    EXPECT_EQ(FILESYS_exists((dir / "b").c_str(), 100), 0);
    EXPECT_EQ(FILESYS_exists(dir.path.c_str(), 100), 0); // a directory is no file
    EXPECT_EQ(FILESYS_freeops(), FILESYS_totalops());
    EXPECT_EQ(g_aborts, "");
}

TEST_F(Filesys, UrgentOpsFirstEqualOnesInOrder)
{
    // A section at priority 0 holds every op back while they are queued.
    struct Args {
        std::vector<FILE_ophandle> ops;
    } args;
    FILESYS_atomic(
        [](int, void *a) {
            auto *args = static_cast<Args *>(a);
            // Index is queueing order, value is priority, and lower runs first: the 50s are 1 and
            // 5, the 60s 2 and 4, the 150s 0 and 3. That gives 1, 5, 2, 4, 0, 3.
            int priorities[] = {150, 50, 60, 150, 60, 50};
            for (int i = 0; i < 6; i++) {
                FILE_ophandle h = FILESYS_queuemarker(DISK, priorities[i], i);
                // Attached while the op is still held, so the callback runs when the op finishes.
                // Attached to a finished op it would run at once and record the order of attaching
                // instead.
                FILESYS_callbackop(h, recordOrder);
                args->ops.push_back(h);
            }
            EXPECT_EQ(FILESYS_opstatus(args->ops[0]), 0);
            return 1;
        },
        DISK, 0, &args);
    // Waiting in queueing order does not disturb the result, since the order is recorded by the
    // callbacks.
    for (FILE_ophandle h : args.ops) {
        EXPECT_EQ(FILESYS_waitop(h), 1);
        FILESYS_completeop(h);
    }
    EXPECT_EQ(g_order, (std::vector<intptr_t>{1, 5, 2, 4, 0, 3}));
}

TEST_F(Filesys, AtomicSectionHoldsLessUrgentOps)
{
    dir.write("f", "12345");
    struct Args {
        std::string name;
        FILE_ophandle slow = 0;
        // 9 is none of the statuses expected below, so an assignment that never happened would
        // show.
        int inner = 0, slowStatusInside = 9, urgentStatus = 9;
    } args;
    args.name = dir / "f";
    int result = FILESYS_atomic(
        [](int priority, void *a) {
            auto *args = static_cast<Args *>(a);
            EXPECT_EQ(priority, 100);
            args->slow = FILESYS_queuemarker(DISK, 150, 0);
            int file = 0;
            // The section's own ops go in at 100 - 1 = 99, more urgent than the section, so they
            // get through. Waiting here for one at 150 would never end, as it is held until this
            // function returns.
            if (FILESYS_open(args->name.c_str(), FILE_MODE_READ, priority - 1, &file)) {
                args->inner = FILESYS_size(file, priority - 1);
                FILESYS_close(file, priority - 1);
            }
            FILE_ophandle urgent = FILESYS_queuemarker(DISK, 50, 0);
            args->urgentStatus = FILESYS_waitop(urgent);
            FILESYS_completeop(urgent);
            // Read after the urgent op has run: the device had its chance and left the slow op
            // pending, although that one was queued earlier.
            args->slowStatusInside = FILESYS_opstatus(args->slow);
            // A less urgent section inside this one is refused.
            EXPECT_EQ(FILESYS_atomic([](int, void *) { return 7; }, DISK, 150, nullptr), 0);
            // The function's result becomes the result of FILESYS_atomic, which is why a refused
            // section can be told by its 0.
            return 42;
        },
        DISK, 100, &args);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(args.inner, 5);
    EXPECT_EQ(args.urgentStatus, 1);
    EXPECT_EQ(args.slowStatusInside, 0);
    EXPECT_EQ(FILESYS_waitop(args.slow), 1);
    FILESYS_completeop(args.slow);
    // "Lower" in the message means less urgent, which is the larger number.
    EXPECT_EQ(g_aborts, "FILESYS_atomic - CALLED AT PRIORITY (150) LOWER THAN CURRENT DEVICE PRIORITY (100).\n");

    g_aborts.clear();
    // Devices go from 0 to 31, as a handle keeps them in its low five bits, so 32 is the first
    // illegal one. The function is not run: its 7 does not come back.
    EXPECT_EQ(FILESYS_atomic([](int, void *) { return 7; }, 32, 100, nullptr), 0);
    EXPECT_EQ(g_aborts, "FILESYS_atomic - CALLED WITH ILLEGAL FILE DEVICE (32).\n");
}

TEST_F(Filesys, ReadsGoInPiecesOf8192)
{
    std::string data = pattern(100000);
    dir.write("big", data);
    dir.write("small", data.substr(0, 10000));
    // Static because the lambda below captures nothing and can reach only variables of static
    // storage. It outlives the test body, hence the clear.
    static std::vector<int> pieces;
    pieces.clear();
    // Stands in for the queueing function that FILESYS_transfer calls for each piece: it notes the
    // size, then passes the request on unchanged so the data really arrives.
    auto recordingRead = [](int file, int position, void *buffer, int count, int priority, intptr_t user) {
        pieces.push_back(count);
        return FILESYS_queueread(file, position, buffer, count, priority, user);
    };
    int file = 0;
    ASSERT_TRUE(FILESYS_open((dir / "big").c_str(), FILE_MODE_READ, 100, &file));
    std::string out(20000, 0);
    EXPECT_EQ(FILESYS_transfer(file, 1000, out.data(), 20000, 100, recordingRead), 20000);
    // 8192 + 8192 + 3616 = 20000. Pieces are counted from the start of the request, not from
    // multiples of 8192 in the file: the first is full although it begins at 1000.
    EXPECT_EQ(pieces, (std::vector<int>{8192, 8192, 3616}));
    EXPECT_EQ(out, data.substr(1000, 20000));
    FILESYS_close(file, 100);

    ASSERT_TRUE(FILESYS_open((dir / "small").c_str(), FILE_MODE_READ, 100, &file));
    // Asking for more than the file holds is no error; the count returned is what was there.
    EXPECT_EQ(FILESYS_read(file, 0, out.data(), 20000, 100), 10000);
    EXPECT_EQ(out.substr(0, 10000), data.substr(0, 10000));
    // Only 10000 - 9000 = 1000 bytes lie beyond this position.
    EXPECT_EQ(FILESYS_read(file, 9000, out.data(), 20000, 100), 1000);
    FILESYS_close(file, 100);
    EXPECT_EQ(FILESYS_freeops(), FILESYS_totalops());
}

TEST_F(Filesys, WritesAndCreationModes)
{
    std::string name = dir / "new";
    std::string data = pattern(30000);
    int file = 0;
    EXPECT_FALSE(FILESYS_open(name.c_str(), FILE_MODE_TRUNCATE, 100, &file)); // no such file
    EXPECT_EQ(file, 0);
    ASSERT_TRUE(FILESYS_open(name.c_str(), FILE_MODE_CREATE, 100, &file));
    EXPECT_EQ(FILESYS_write(file, 0, data.data(), 30000, 100), 30000);
    EXPECT_EQ(FILESYS_size(file, 100), 30000);
    FILESYS_close(file, 100);
    EXPECT_FALSE(FILESYS_open(name.c_str(), FILE_MODE_CREATE, 100, &file)); // exists now
    // The refused create must not have emptied the file.
    EXPECT_EQ(load(name), data);
    // Mode 0 opens the existing file for changing without emptying it, so the cut to 10 below
    // keeps its first ten bytes.
    ASSERT_TRUE(FILESYS_open(name.c_str(), 0, 100, &file));
    EXPECT_EQ(FILESYS_setsize(file, 10, 100), 1);
    EXPECT_EQ(FILESYS_size(file, 100), 10);
    FILESYS_close(file, 100);
    EXPECT_EQ(load(name), data.substr(0, 10));
    EXPECT_EQ(FILESYS_delete(name.c_str(), 100), 1);
    EXPECT_EQ(FILESYS_exists(name.c_str(), 100), 0);
    // Deleting a file that is already gone returns 0 and, as the last check shows, reports
    // nothing.
    EXPECT_EQ(FILESYS_delete(name.c_str(), 100), 0);
    // A bad handle fails without harm.
    char buf[4];
    EXPECT_EQ(FILESYS_read(-40, 0, buf, 4, 100), 0);
    EXPECT_EQ(FILESYS_close(-40, 100), 0);
    EXPECT_EQ(g_aborts, "");
}

TEST_F(Filesys, CallbacksAndCancelling)
{
    // A callback on a finished op runs before FILESYS_callbackop returns.
    FILE_ophandle h = FILESYS_queuemarker(DISK, 100, 77);
    // The op has to be finished before the callback is attached, or this would test the ordinary
    // path.
    ASSERT_EQ(FILESYS_waitop(h), 1);
    FILESYS_callbackop(h, recordOrder);
    EXPECT_EQ(g_order, (std::vector<intptr_t>{77}));
    FILESYS_completeop(h);

    dir.write("f", "abcdef");
    int file = 0;
    ASSERT_TRUE(FILESYS_open((dir / "f").c_str(), FILE_MODE_READ, 100, &file));
    struct Args {
        int file;
        char buf[8];
    } args{file, {}};
    FILESYS_atomic(
        [](int, void *a) {
            auto *args = static_cast<Args *>(a);
            g_order.clear();
            // Priority 200 inside a section at 0 cannot start, so the cancel below is sure to find
            // the read still pending.
            FILE_ophandle read = FILESYS_queueread(args->file, 0, args->buf, 6, 200, 5);
            FILESYS_callbackop(read, [](FILE_ophandle, int status, intptr_t user) {
                g_order.push_back(user * 100 + status);
            });
            EXPECT_EQ(FILESYS_opstatus(read), 0);
            FILESYS_cancelop(read);
            // The user value is 5 and the status -1: 5 x 100 - 1 = 499.
            EXPECT_EQ(g_order, (std::vector<intptr_t>{499})); // called with -1 at once
            EXPECT_EQ(FILESYS_opstatus(read), -1);
            EXPECT_EQ(FILESYS_waitop(read), -1);
            EXPECT_EQ(FILESYS_completeop(read), 0);
            // The handle has gone from 0 (pending) through -1 (cancelled) to -3, given once it has
            // been completed. A cancelled op still needs that completion to be released.
            EXPECT_EQ(FILESYS_opstatus(read), -3);
            return 1;
        },
        DISK, 0, &args);
    // The buffer began as zeros and the file starts with 'a', so 0 proves the read never ran.
    EXPECT_EQ(args.buf[0], 0);
    FILESYS_close(file, 100);

    // An open cancelled before it ran gives no file.
    std::string fname = dir / "f";
    FILE_ophandle open = 0;
    // The section passes on one pointer only, so the name and the place for the handle travel as a
    // pair.
    std::pair<std::string *, FILE_ophandle *> openArgs(&fname, &open);
    FILESYS_atomic(
        [](int, void *a) {
            auto *args = static_cast<std::pair<std::string *, FILE_ophandle *> *>(a);
            *args->second = FILESYS_queueopen(args->first->c_str(), FILE_MODE_READ, 200, 0);
            FILESYS_cancelop(*args->second);
            return 1;
        },
        DISK, 0, &openArgs);
    EXPECT_EQ(FILESYS_waitop(open), -1);
    // Completing an open normally yields the file handle; 0 means there is none to close.
    EXPECT_EQ(FILESYS_completeop(open), 0);

    // Waits from other threads than the main one.
    std::vector<std::thread> threads;
    // Shared by all the threads, hence atomic: 4 threads x 20 loads = 80.
    std::atomic<int> loaded{0};
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; i++)
                if (load(fname) == "abcdef")
                    loaded++;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(loaded, 80);

    // Re-prioritising a pending op moves it ahead.
    g_order.clear();
    std::vector<FILE_ophandle> ops;
    FILESYS_atomic(
        [](int, void *a) {
            auto *ops = static_cast<std::vector<FILE_ophandle> *>(a);
            for (int i = 0; i < 3; i++) {
                ops->push_back(FILESYS_queuemarker(DISK, 100, i));
                FILESYS_callbackop(ops->back(), recordOrder);
            }
            // All three were queued at 100. Moving the last to 20 puts it first, while the other
            // two keep their order: 2, 0, 1.
            FILESYS_setoppriority((*ops)[2], 20);
            return 1;
        },
        DISK, 0, &ops);
    for (FILE_ophandle op : ops) {
        FILESYS_waitop(op);
        FILESYS_completeop(op);
    }
    EXPECT_EQ(g_order, (std::vector<intptr_t>{2, 0, 1}));

    EXPECT_EQ(g_aborts, "");
    // The loop above has already completed this op, so a second completion is reported as misuse.
    FILESYS_completeop(ops[0]);
    EXPECT_EQ(g_aborts, "FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n");
}

TEST_F(Filesys, HandlesSkipZeroWhenTheSequenceWraps)
{
    // A handle is the sequence number shifted left by five, plus the device. The sequence has 24
    // bits, so starting at 0xFFFFFE reaches the wrap on the third op, where it goes on with 1
    // instead of 0.
    FILESYS_setsequence(DISK, 0xFFFFFE);
    std::vector<uint32_t> sequences;
    for (int i = 0; i < 4; i++) {
        FILE_ophandle h = FILESYS_queuemarker(DISK, 100, 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(h & 31, DISK);
        sequences.push_back((uint32_t)h >> 5);
        FILESYS_waitop(h);
        FILESYS_completeop(h);
    }
    EXPECT_EQ(sequences, (std::vector<uint32_t>{0xFFFFFE, 0xFFFFFF, 1, 2}));
    // Device 0 too: its handles would be 0 with sequence 0.
    FILESYS_setsequence(0, 0xFFFFFF);
    FILE_ophandle a = FILESYS_queuemarker(0, 100, 0), b = FILESYS_queuemarker(0, 100, 0);
    // Sequence 0xFFFFFF on device 0 gives 0x1FFFFFE0. The next handle skips sequence 0, which
    // would make it 0, and is 1 x 32 = 32.
    EXPECT_EQ(a, (FILE_ophandle)(0xFFFFFF << 5));
    EXPECT_EQ(b, 1 << 5);
    // Waiting for b is enough: ops of equal priority run in the order queued, so a has finished by
    // then.
    FILESYS_waitop(b);
    FILESYS_completeop(a);
    FILESYS_completeop(b);
}

TEST_F(Filesys, MountedArchives)
{
    dir.write("one/same.ini", "from one");
    dir.write("one/kavo-only-one.ini", "only in one");
    dir.write("two/same.ini", "from two");
    dir.write("two/kavo-only-two.ini", "only in two");
    std::string one = dir / "one.big", two = dir / "two.big";
    ASSERT_TRUE(pack(one, {dir / "one/same.ini", dir / "one/kavo-only-one.ini"}));
    // Built in the other form, so the lookups below cover both kinds of archive.
    ASSERT_TRUE(pack(two, {dir / "two/same.ini", dir / "two/kavo-only-two.ini"}, "c0fb"));
    // A file on disk whose name holds the bar is never opened through it.
    dir.write("two.big|same.ini", "on disk");
    // Nothing is mounted yet. The file on disk with exactly this name must not be found instead.
    EXPECT_EQ(load(two + "|same.ini"), "<missing>");
    EXPECT_EQ(FILESYS_exists((two + "|same.ini").c_str(), 100), 0);

    int id1 = 0, id2 = 0;
    ASSERT_TRUE(FILESYS_mount(one.c_str(), 0, 100, &id1));
    ASSERT_TRUE(FILESYS_mount(two.c_str(), 0, 100, &id2));
    // Ids count down from -1 in the order of mounting.
    EXPECT_EQ(id1, -1);
    EXPECT_EQ(id2, -2);
    // Bare member names: the first archive that holds one, any letter case.
    EXPECT_EQ(load("SAME.INI"), "from one");
    EXPECT_EQ(load("kavo-only-two.ini"), "only in two");
    EXPECT_EQ(FILESYS_exists("Kavo-Only-One.ini", 100), 1);
    // archive|member: only that archive.
    EXPECT_EQ(load(two + "|same.ini"), "from two");
    // The member exists in the first archive, but a path that names an archive does not fall back
    // to the others.
    EXPECT_EQ(load(two + "|kavo-only-one.ini"), "<missing>");
    EXPECT_EQ(load(dir / "three.big|same.ini"), "<missing>");
    // Members are read-only.
    EXPECT_EQ(load("same.ini", FILE_MODE_TRUNCATE), "<missing>");

    // An open member does not outlive its archive.
    int member = 0;
    ASSERT_TRUE(FILESYS_open((one + "|same.ini").c_str(), FILE_MODE_READ, 100, &member));
    EXPECT_EQ(FILESYS_unmount(id1, 100), 1);
    // The id is used up by the first unmount; a second one returns 0 without a report.
    EXPECT_EQ(FILESYS_unmount(id1, 100), 0);
    char buf[8];
    // The handle was opened before the unmount and now reads nothing.
    EXPECT_EQ(FILESYS_read(member, 0, buf, 8, 100), 0);
    // With the first archive gone, the bare name falls to the next one that holds it.
    EXPECT_EQ(load("same.ini"), "from two");
    EXPECT_EQ(load("kavo-only-one.ini"), "<missing>");
    EXPECT_EQ(g_aborts, "");
}

TEST_F(Filesys, DamagedArchivesAreNotMounted)
{
    dir.write("m.ini", pattern(3000));
    std::string good = dir / "good.big";
    ASSERT_TRUE(pack(good, {dir / "m.ini"}));
    std::string bytes = dir.read("good.big");
    // A single byte missing at the end is enough to refuse the mount.
    std::string truncated = bytes.substr(0, bytes.size() - 1);
    std::string badHeader = bytes;
    badHeader[15] = (char)0xFF; // header size far past the end
    dir.write("truncated.big", truncated);
    dir.write("badheader.big", badHeader);
    dir.write("text.big", "just some text, no archive");
    dir.write("empty.big", "");
    for (const char *name : {"truncated.big", "badheader.big", "text.big", "empty.big", "missing.big"}) {
        // Starts at a value other than 0, so the check below proves that a failed mount clears it.
        int id = 5;
        EXPECT_FALSE(FILESYS_mount((dir / name).c_str(), 0, 100, &id)) << name;
        EXPECT_EQ(id, 0);
    }
    int id = 0;
    // The undamaged archive mounts, so the refusals above come from the damage and not from the
    // way it was packed.
    ASSERT_TRUE(FILESYS_mount(good.c_str(), 0, 100, &id));
    EXPECT_EQ(load(good + "|m.ini"), pattern(3000));
    // An archive held inside a mounted archive can be mounted in turn.
    dir.write("inner/x.txt", "inner text");
    // The inner archive has to be on disk before the outer one can pack it.
    ASSERT_TRUE(pack(dir / "inner.big", {dir / "inner/x.txt"}));
    ASSERT_TRUE(pack(dir / "outer.big", {dir / "inner.big"}));
    int outer = 0, inner = 0;
    ASSERT_TRUE(FILESYS_mount((dir / "outer.big").c_str(), 0, 100, &outer));
    // The bar path is resolved through the mounted outer archive, so the order of these two mounts
    // matters.
    ASSERT_TRUE(FILESYS_mount((dir / "outer.big|inner.big").c_str(), 0, 100, &inner));
    EXPECT_EQ(load("x.txt"), "inner text");
    EXPECT_EQ(FILESYS_unmount(outer, 100), 1);
    // The inner archive was never unmounted by its own id, yet its member can no longer be loaded.
    EXPECT_EQ(load("x.txt"), "<missing>"); // its bytes went with the outer archive
    EXPECT_EQ(FILESYS_freeops(), FILESYS_totalops());
}
