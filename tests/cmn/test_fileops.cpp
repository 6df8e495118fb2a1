// Whole-file operations: exists, size, load, save, packed loading.
#include "cmn/fileops.h"

#include "cmn/abort.h"
#include "cmn/big.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/pack.h"
#include "pc/file.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <vector>

namespace {

// Gathers the text of each abort report since the last clear. Reports are appended, so a test
// compares the whole string, and "" proves that nothing was reported.
std::string g_aborts;
// Takes the place of the abort handler while a test runs. It returns instead of ending the
// program, so the call that reported goes on to its failure value and a test can check both. Text
// beyond 1023 characters is cut by vsnprintf.
void recordAbort(const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    g_aborts += text;
}

// Gives the same bytes for the same arguments. Each run of seven shares a base that grows by seed:
// with seed 1, byte 6 is 0 + 0 and byte 7 is 1 + 1 = 2; with seed 5, byte 7 is 5 + 1 = 6.
std::string pattern(int n, int seed = 1)
{
    std::string s((size_t)n, 0);
    for (int i = 0; i < n; i++)
        s[(size_t)i] = (char)((i / 7) * seed + (i % 3));
    return s;
}

// The buffer starts at the upper bound and is cut to the length PACK_compress returned, so a file
// written from it has no zero bytes after the packed data.
std::string packed(const std::string &plain)
{
    std::string out(PACK_bound(plain.size()), 0);
    size_t n = PACK_compress(plain.data(), plain.size(), out.data(), out.size());
    out.resize(n);
    return out;
}

// Copies exactly n bytes, zeros included, since loaded data need not end in a terminator. The
// caller still has to free p.
std::string bufferText(void *p, int n) { return std::string(static_cast<char *>(p), (size_t)n); }

// Each test gets its own directory and a freshly started file system, so the pool counts and abort
// text it checks are its own.
class FileOps : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        g_aborts.clear();
        // Set before FILESYS_init, so a report made during start-up is recorded too.
        ABORT_callback = recordAbort;
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
    }
    void TearDown() override
    {
        // The file system stops while recordAbort is still in place; only then does the normal
        // handler return.
        FILESYS_shutdown();
        ABORT_install();
    }
    std::string name(const std::string &file) { return dir / file; }
};

} // namespace

TEST_F(FileOps, ExistsSizeAndLoad)
{
    std::string data = pattern(50000);
    dir.write("data/cmn/thing.bin", data);
    dir.write("empty", "");
    // Backslashes and other letter case than the file written above: the lookup has to bridge both
    // to find data/cmn/thing.bin.
    std::string windows = dir.path + "\\DATA\\CMN\\Thing.bin";
    EXPECT_EQ(FILE_exists(windows.c_str()), 1);
    EXPECT_EQ(FILE_trygetsize(windows.c_str()), 50000);

    int size = 0;
    void *p = FILE_tryloadallocsize(windows.c_str(), &size, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 50000);
    EXPECT_EQ(bufferText(p, size), data);
    FILE_free(p);

    // An empty file still yields a buffer, with size 0, so null is left to mean failure. That
    // buffer must be freed like the others.
    p = FILE_tryloadallocsize(name("empty").c_str(), &size, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 0);
    FILE_free(p);

    // Missing files: the silent forms say nothing, the reporting forms stop.
    std::string missing = name("missing.bin");
    EXPECT_EQ(FILE_exists(missing.c_str()), 0);
    EXPECT_EQ(FILE_trygetsize(missing.c_str()), 0);
    EXPECT_EQ(FILE_tryloadalloc(missing.c_str(), 0), nullptr);
    EXPECT_EQ(g_aborts, "");
    // The reporting form returns null here only because recordAbort comes back to it.
    EXPECT_EQ(FILE_loadalloc(missing.c_str(), 0), nullptr);
    EXPECT_EQ(g_aborts, "FILE_load - unable to open file " + missing + "\n");
    g_aborts.clear();
    EXPECT_EQ(FILE_getsize(missing.c_str()), 0);
    EXPECT_EQ(g_aborts, "FILE_size - unable to open file " + missing + "\n");
    // Every op has gone back to the pool, those of the failed calls included. One left uncompleted
    // would make the free count smaller.
    EXPECT_EQ(FILESYS_freeops(), FILESYS_totalops());
}

// Whole-file loads take regular files only: a FIFO nobody writes to, a
// directory or a device is refused at once rather than waited on or read
// for ever, and the device thread is free for the next load.
TEST_F(FileOps, LoadsRefuseWhatIsNotAFile)
{
    const std::string fifo = name("pipe.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The directory has a file-like name, so the refusal has to rest on what the path is, not on
    // how it is spelled.
    std::filesystem::create_directories(name("folder.ini"));
    for (const std::string &path : {fifo, name("folder.ini"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        int size = -1;
        EXPECT_EQ(FILE_tryloadallocsize(path.c_str(), &size, 0), nullptr);
        EXPECT_EQ(FILE_trygetsize(path.c_str()), 0);
    }
    dir.write("after.ini", "A = 1\n");
    void *p = FILE_tryloadalloc(name("after.ini").c_str(), 0);
    EXPECT_NE(p, nullptr);
    FILE_free(p);
    EXPECT_EQ(g_aborts, "");
}

TEST_F(FileOps, SaveReplacesTheWholeFile)
{
    std::string target = name("user/KAVO02");
    dir.write("user/kavo02", pattern(20000)); // the same file, other letter case
    // Shorter than the old 20000 bytes and different from byte 7 on, so both an untouched file and
    // a leftover tail would show.
    std::string shorter = pattern(300, 5);
    ASSERT_EQ(FILE_trysavebuffer(target.c_str(), shorter.data(), 300), 1);
    EXPECT_EQ(dir.read("user/kavo02"), shorter); // no old tail
    std::vector<std::string> files;
    for (auto &e : std::filesystem::directory_iterator(dir / "user"))
        files.push_back(e.path().filename().string());
    // A single entry also proves that the save went to the existing kavo02 and did not add a
    // KAVO02 beside it.
    EXPECT_EQ(files, std::vector<std::string>{"kavo02"}); // no temporary left

    std::string fresh = name("user/new.dat");
    // Saving no bytes is a success and makes an empty file. The 1 returned is a success flag, not
    // a byte count.
    ASSERT_EQ(FILE_savebuffer(fresh.c_str(), "", 0), 1);
    EXPECT_EQ(dir.read("user/new.dat"), "");

    // A save that cannot be made leaves the old file whole.
    std::string nodir = name("nodir/x.dat");
    EXPECT_EQ(FILE_trysavebuffer(nodir.c_str(), "abc", 3), 0);
    EXPECT_EQ(g_aborts, "");
    EXPECT_EQ(FILE_savebuffer(nodir.c_str(), "abc", 3), 0);
    EXPECT_EQ(g_aborts, "FILE_save - unable to open file " + nodir + "\n");
    // A negative length is refused before the target is touched: the 300 bytes saved earlier are
    // still there.
    EXPECT_EQ(FILE_trysavebuffer(target.c_str(), "x", -1), 0);
    EXPECT_EQ(dir.read("user/kavo02"), shorter);
}

TEST_F(FileOps, PackedLoading)
{
    std::string plain = pattern(300, 3);
    dir.write("plain.bin", plain);
    dir.write("packed.bin", packed(plain));
    std::string bad = packed(plain);
    bad.resize(bad.size() / 2);
    dir.write("damaged.bin", bad);
    // Guards the test itself: if packing left the bytes unchanged, the packed cases below would
    // prove nothing.
    ASSERT_NE(dir.read("packed.bin"), plain);

    void *p = FILE_loadpackdata(name("plain.bin").c_str(), 0);
    ASSERT_NE(p, nullptr);
    // This loader has no size output, so the length is taken from the memory block.
    EXPECT_EQ(bufferText(p, MEM_size(p)), plain);
    FILE_free(p);
    p = FILE_loadpackdata(name("packed.bin").c_str(), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MEM_size(p), 300);
    EXPECT_EQ(bufferText(p, 300), plain);
    FILE_free(p);
    EXPECT_EQ(FILE_loadpackdata(name("damaged.bin").c_str(), 0), nullptr);
    EXPECT_EQ(FILE_packedsize(name("packed.bin").c_str()), 300);
    // 0 means the file is not packed; its own 300 bytes are not what is asked for here.
    EXPECT_EQ(FILE_packedsize(name("plain.bin").c_str()), 0);
    EXPECT_EQ(g_aborts, "");

    // Into a caller's buffer: cut to the maximum, never written past it; a
    // maximum of 0 or less takes the whole file.
    for (const char *file : {"plain.bin", "packed.bin"}) {
        SCOPED_TRACE(file);
        // The filler is 100 bytes longer than the data, so a write past the allowed end replaces a
        // '#' and is seen.
        std::string out(400, '#');
        EXPECT_EQ(FILE_loadpackinto(name(file).c_str(), out.data(), 100), 100);
        EXPECT_EQ(out.substr(0, 100), plain.substr(0, 100));
        EXPECT_EQ(out.substr(100), std::string(300, '#'));
        for (int all : {0, -1}) {
            out.assign(400, '#');
            EXPECT_EQ(FILE_loadpackinto(name(file).c_str(), out.data(), all), 300);
            EXPECT_EQ(out.substr(0, 300), plain);
            EXPECT_EQ(out.substr(300), std::string(100, '#'));
        }
        out.assign(400, '#');
        EXPECT_EQ(FILE_loadpackinto(name(file).c_str(), out.data(), 400), 300);
        EXPECT_EQ(out.substr(300), std::string(100, '#'));
        EXPECT_EQ(FILE_loadpackinto(name(file).c_str(), nullptr, 400), 0);
    }
    {
        std::string out(400, '#');
        // One byte less than the file holds, the closest cut: 299 bytes arrive and 400 - 299 = 101
        // fillers stay.
        EXPECT_EQ(FILE_loadinto(name("plain.bin").c_str(), out.data(), 299), 299);
        EXPECT_EQ(out.substr(0, 299), plain.substr(0, 299));
        EXPECT_EQ(out.substr(299), std::string(101, '#'));
        out.assign(400, '#');
        EXPECT_EQ(FILE_tryloadinto(name("plain.bin").c_str(), out.data(), 0), 300);
        EXPECT_EQ(out.substr(0, 300), plain);
        EXPECT_EQ(out.substr(300), std::string(100, '#'));
        EXPECT_EQ(FILE_loadinto(name("packed.bin").c_str(), out.data(), -5), (int)dir.read("packed.bin").size())
            << "no unpacking";
        EXPECT_EQ(FILE_loadinto(name("missing.bin").c_str(), out.data(), 10), 0);
    }
    EXPECT_EQ(FILE_loadpackinto(name("damaged.bin").c_str(), bad.data(), 400), 0);
    EXPECT_EQ(g_aborts, "");
    std::string out(100, 0);
    // Unlike FILE_loadpackinto on the same file just above, this form reports the failure as well
    // as returning 0.
    EXPECT_EQ(FILE_loadpackat(name("damaged.bin").c_str(), out.data(), 100), 0);
    EXPECT_EQ(g_aborts, "FILE_loadpackat - unable to unpack file " + name("damaged.bin") + "\n");
}

TEST_F(FileOps, ListsAndArchiveHeaders)
{
    dir.write("a", "first");
    dir.write("b", "second");
    std::string a = name("a"), b = name("b"), c = name("c");
    const char *names[] = {a.c_str(), b.c_str()};
    void *buffers[2] = {};
    ASSERT_EQ(FILE_tryloadlist(2, names, buffers, 0), 1);
    EXPECT_EQ(bufferText(buffers[0], 5), "first");
    EXPECT_EQ(bufferText(buffers[1], 6), "second");
    FILE_free(buffers[0]);
    FILE_free(buffers[1]);
    const char *withMissing[] = {a.c_str(), c.c_str()};
    EXPECT_EQ(FILE_tryloadlist(2, withMissing, buffers, 0), 0);
    // One missing file fails the whole list. The slots still held the pointers freed above, so
    // null shows that they were reset, even for "a", which exists.
    EXPECT_EQ(buffers[0], nullptr);
    EXPECT_EQ(buffers[1], nullptr);

    // An archive whose directory is longer than the first 2704 bytes.
    std::vector<std::string> members;
    // The names run from 36 to 38 characters, 5590 in total, which alone takes the directory well
    // past the first 2704 bytes.
    for (int i = 0; i < 150; i++) {
        std::string member = "member-with-a-rather-long-name-" + std::to_string(i) + ".ini";
        dir.write("m/" + member, std::to_string(i));
        members.push_back(dir / ("m/" + member));
    }
    std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/bigpack '" + name("long.big") + "'";
    for (const std::string &m : members)
        cmd += " '" + m + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int held = 0;
    void *header = FILE_tryloadbig(name("long.big").c_str(), 0, &held);
    ASSERT_NE(header, nullptr);
    EXPECT_GT(held, (int)FILE_BIGPREFIX);
    // The block holds the complete header, neither just the prefix nor the whole archive.
    EXPECT_EQ(held, BIG_headersize(header));
    uint32_t offset = 0, size = 0;
    EXPECT_NE(BIG_findentry(header, "MEMBER-WITH-A-RATHER-LONG-NAME-149.INI", 0, &offset, &size), nullptr);
    // Member 149 contains its own number as text, three characters.
    EXPECT_EQ(size, 3u);
    FILE_free(header);
    EXPECT_EQ(FILE_tryloadbig(a.c_str(), 0), nullptr); // not an archive
    // The cut lies beyond the first 2704 bytes but before the directory ends, so the prefix is
    // intact and the failure comes from the rest of the header.
    std::string cut = dir.read("long.big").substr(0, 3000);
    dir.write("cut.big", cut);
    EXPECT_EQ(FILE_tryloadbig(name("cut.big").c_str(), 0), nullptr); // header past the end
}

TEST_F(FileOps, SectionHoldsLessUrgentOpsOfOtherThreads)
{
    // Steps the two threads: 0 at the start, 1 once the holder is inside the section, 2 when it
    // may leave.
    std::atomic<int> stage{0};
    std::thread holder([&] {
        FILESYS_atomic(
            [](int, void *s) {
                // The lambda captures nothing, so the counter reaches it through the user pointer.
                auto *stage = static_cast<std::atomic<int> *>(s);
                *stage = 1;
                while (*stage != 2)
                    std::this_thread::yield();
                return 1;
            },
            FILE_DISKDRIVE, FILE_PRIORITY, &stage);
    });
    // Without this wait the markers could be queued and run before the section exists.
    while (stage != 1)
        std::this_thread::yield();
    FILE_ophandle slow = FILESYS_queuemarker(FILE_DISKDRIVE, 150, 0);
    FILE_ophandle urgent = FILESYS_queuemarker(FILE_DISKDRIVE, 50, 0);
    EXPECT_EQ(FILESYS_waitop(urgent), 1);
    // Checked after the urgent op has finished: the device was working and still passed over the
    // op queued first. A lower number is more urgent, and the section lies between 50 and 150.
    EXPECT_EQ(FILESYS_opstatus(slow), 0);
    // Must come before the join and before the wait on the slow op, as both need the section to
    // end.
    stage = 2;
    holder.join();
    EXPECT_EQ(FILESYS_waitop(slow), 1);
    FILESYS_completeop(slow);
    FILESYS_completeop(urgent);
}
