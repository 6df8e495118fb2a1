// The file layer and the path names.
#include "pc/file.h"
#include "pc/path.h"

#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Checks name translation and the file calls, mostly against real files in a temporary directory
// that a test makes for itself. A typical file test opens a handle, passes it to the read, seek
// and write calls, closes it and then compares what is on disk. The handle table and the last
// error outlive a single call, so an error is checked straight after the call that sets it. Tests
// that size the table themselves free it at their end.
std::string bytesOf(int n)
{
    std::string s((size_t)n, 0);
    // The step of 7 gives 256 different bytes before the pattern repeats, so in a 100-byte file
    // data from a wrong offset cannot match. Byte 95 is 95 * 7 + 3 = 668, stored as 668 - 512 =
    // 156.
    for (int i = 0; i < n; i++)
        s[(size_t)i] = (char)(i * 7 + 3);
    return s;
}

// Drops openfile's own result and returns the handle alone. Open handles are negative, so 0 can
// stand for a failed open.
int openOrZero(const std::string &name, int flags)
{
    int h = 0;
    openfile(name.c_str(), flags, 0, &h);
    return h;
}

} // namespace

TEST(Path, NativeNames)
{
    // A drive letter and its colon are dropped, so an absolute name stays absolute and
    // "c:relative" stays relative. A leading ! goes too, and a run of separators becomes one
    // slash.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"data\\cmn\\ini.big", "data/cmn/ini.big"},
        {"C:\\kavo\\user\\KAVO02", "/kavo/user/KAVO02"},
        {"c:relative\\x", "relative/x"},
        {"!/home/a//b\\\\c", "/home/a/b/c"},
        {"data\\cmn\\ini.big|Ai.INI", "data/cmn/ini.big|Ai.INI"},
        {"data\\x.big|sub\\name", "data/x.big|sub\\name"}, // the member name is kept as it stands
        {"", ""},
    };
    for (const Case &c : cases) {
        char out[256];
        EXPECT_EQ(PATH_native(c.in, out, sizeof out), 1) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // "data/x" needs 7 bytes with its terminator. A buffer of 4 gets an empty string, not the
    // cut-off "dat".
    char small[4];
    EXPECT_EQ(PATH_native("data\\x", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(Path, DataNamesStayInsideTheirRoot)
{
    // Two dots count only as a whole path part, so "a..b" passes. "data/../x" is refused although
    // it would end inside the root. One bar is allowed, and the parts on both sides of it are
    // checked.
    struct Case {
        const char *name;
        int safe;
    } cases[] = {
        {"data\\cmn\\ini.big", 1}, {"user/KAVO02", 1}, {"a..b\\c", 1}, {"x.big|member.ini", 1},
        {"..\\secret", 0}, {"data\\..\\..\\x", 0}, {"data/../x", 0}, {"data\\..", 0}, {"\\etc\\passwd", 0},
        {"/etc/passwd", 0}, {"C:\\x", 0}, {"c:x", 0}, {"!x", 0}, {"", 0}, {"x.big|..\\y", 0},
        {"..\\x.big|y", 0}, {"a|b|c", 0}, {"line\nbreak", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PATH_isdatasafe(c.name), c.safe) << c.name;
    EXPECT_EQ(PATH_isdatasafe(nullptr), 0);
}

TEST(Path, FindsFilesWhateverTheirCase)
{
    TempDir dir;
    dir.write("data/cmn/ini.big", "x");
    char out[PATH_MAX_NAME];
    // Each part after the temporary directory differs in case from the disk. The result must carry
    // the disk's spelling, since the native file system may tell the two apart.
    std::string name = dir.path + "\\DATA\\Cmn\\INI.BIG";
    ASSERT_EQ(PATH_find(name.c_str(), out, sizeof out, 0), 1);
    EXPECT_EQ(std::string(out), dir / "data/cmn/ini.big");
    // A missing file is not found; with create its directory is resolved and
    // the new name kept as spelt.
    name = dir.path + "\\DATA\\CMN\\New.Ini";
    EXPECT_EQ(PATH_find(name.c_str(), out, sizeof out, 0), 0);
    ASSERT_EQ(PATH_find(name.c_str(), out, sizeof out, 1), 1);
    EXPECT_EQ(std::string(out), dir / "data/cmn/New.Ini");
    // With create, an existing file of another case is the one replaced.
    name = dir.path + "\\DATA\\CMN\\INI.BIG";
    ASSERT_EQ(PATH_find(name.c_str(), out, sizeof out, 1), 1);
    EXPECT_EQ(std::string(out), dir / "data/cmn/ini.big");
    // The directory must exist.
    name = dir.path + "\\nodir\\x";
    EXPECT_EQ(PATH_find(name.c_str(), out, sizeof out, 1), 0);
}

TEST(File, HandlesAreComplementsOfSlots)
{
    TempDir dir;
    dir.write("a", "abc");
    ASSERT_EQ(initfiletable(4), 1);
    int h = openOrZero(dir / "a", FILEOPEN_READ);
    // The first open takes slot 0 and gives ~0 = -1, the next takes slot 1 and gives ~1 = -2.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(openOrZero(dir / "a", FILEOPEN_READ), -2);
    char c;
    // The complement of a slot number is below zero, so 0 can never name an open file. The read
    // returns no bytes and the last error gives the reason.
    EXPECT_EQ(readfile(0, &c, 1), 0);
    EXPECT_EQ(FILE_lasterror(), FILE_EINVALIDHANDLE);
    EXPECT_EQ(filedrive(h), FILE_DISKDRIVE);
    // A call that succeeds resets the last error, so the invalid handle from the read above no
    // longer shows.
    EXPECT_EQ(FILE_lasterror(), 0);
    EXPECT_EQ(closefile(h), 1);
    EXPECT_EQ(closefile(h), 0);
    EXPECT_EQ(FILE_lasterror(), FILE_EINVALIDHANDLE);
    freefiletable();
}

TEST(File, FullTableRefusesOpens)
{
    TempDir dir;
    dir.write("a", "abc");
    ASSERT_EQ(initfiletable(1), 1);
    // The loop fills as many slots as the table reports, not the 1 asked for, so the test holds if
    // the table is larger than requested.
    int slots = filetableslots();
    std::vector<int> open;
    for (int i = 0; i < slots; i++)
        open.push_back(openOrZero(dir / "a", FILEOPEN_READ));
    for (int h : open)
        EXPECT_NE(h, 0);
    // Starting from a value other than 0 proves that a failed open writes the handle. A caller
    // that looks only at the handle then sees the failure.
    int h = 12345;
    EXPECT_EQ(openfile((dir / "a").c_str(), FILEOPEN_READ, 0, &h), 0);
    EXPECT_EQ(h, 0);
    // Memory files take their slots from the same table, so they are refused as well.
    EXPECT_EQ(openmemfile("x", 1, 0, 0, &h), 0);
    EXPECT_EQ(h, 0);
    freefiletable();
}

TEST(File, ReadsAndSeeksStayInsideTheFile)
{
    TempDir dir;
    dir.write("hundred", bytesOf(100));
    std::string data = bytesOf(100);
    // Plain and mapped files have to give the same counts and positions, so both go through the
    // same checks.
    for (int mapped : {0, (int)FILEOPEN_MAPPED}) {
        int h = openOrZero(dir / "hundred", FILEOPEN_READ | mapped);
        ASSERT_NE(h, 0);
        char buf[32];
        ASSERT_EQ(seekfile(h, 95), 1);
        // Only 100 - 95 = 5 bytes are left, and a short count is the normal result, not an error.
        EXPECT_EQ(readfile(h, buf, 10), 5);
        EXPECT_EQ(std::memcmp(buf, data.data() + 95, 5), 0);
        // A seek outside the file succeeds but is clamped to its ends: 200 becomes 100 and -5
        // becomes 0.
        ASSERT_EQ(seekfile(h, 200), 1);
        EXPECT_EQ(filepos(h), 100);
        EXPECT_EQ(readfile(h, buf, 10), 0);
        EXPECT_EQ(filepos(h), 100);
        ASSERT_EQ(seekfile(h, -5), 1);
        EXPECT_EQ(filepos(h), 0);
        EXPECT_EQ(closefile(h), 1);
    }
}

TEST(File, WritesGrowPlainFilesOnly)
{
    TempDir dir;
    dir.write("plain", bytesOf(100));
    dir.write("mapped", bytesOf(100));
    std::string fifty(50, 'w');

    int h = openOrZero(dir / "plain", FILEOPEN_READ | FILEOPEN_WRITE);
    ASSERT_NE(h, 0);
    seekfile(h, 90);
    // The write ends at 90 + 50 = 140, so a plain file grows by 40 bytes.
    EXPECT_EQ(writefile(h, fifty.data(), 50), 50);
    int64_t size = 0;
    fileinfo(h, nullptr, nullptr, &size);
    EXPECT_EQ(size, 140);
    closefile(h);
    EXPECT_EQ(dir.read("plain").size(), 140u);

    h = openOrZero(dir / "mapped", FILEOPEN_READ | FILEOPEN_WRITE | FILEOPEN_MAPPED);
    ASSERT_NE(h, 0);
    ASSERT_NE(filebase(h), nullptr);
    seekfile(h, 90);
    // A mapping keeps the size it was made with. From 90 there is room for 100 - 90 = 10 bytes,
    // and the count tells the caller that the other 40 were not written.
    EXPECT_EQ(writefile(h, fifty.data(), 50), 10);
    closefile(h);
    std::string after = dir.read("mapped");
    ASSERT_EQ(after.size(), 100u);
    EXPECT_EQ(after.substr(90), std::string(10, 'w'));

    // Files opened for reading, and memory files, are never written.
    h = openOrZero(dir / "plain", FILEOPEN_READ | FILEOPEN_MAPPED);
    EXPECT_EQ(writefile(h, fifty.data(), 5), 0);
    EXPECT_NE(FILE_lasterror(), 0);
    closefile(h);
    char bytes[8] = {};
    openmemfile(bytes, sizeof bytes, 0, 0, &h);
    EXPECT_EQ(writefile(h, fifty.data(), 5), 0);
    EXPECT_EQ(bytes[0], 0);
    closefile(h);
}

// CREATE alone demands a new file and TRUNCATE alone an existing one. Both together accept an
// existing file and empty it; neither opens only what is there.
TEST(File, CreationModes)
{
    TempDir dir;
    dir.write("old", "old contents");
    int rw = FILEOPEN_READ | FILEOPEN_WRITE;
    EXPECT_EQ(openOrZero(dir / "old", rw | FILEOPEN_CREATE), 0);
    EXPECT_EQ(FILE_lasterror(), EEXIST);
    EXPECT_EQ(openOrZero(dir / "missing", rw | FILEOPEN_TRUNCATE), 0);
    EXPECT_EQ(FILE_lasterror(), ENOENT);
    EXPECT_EQ(openOrZero(dir / "missing", rw), 0);

    int h = openOrZero(dir / "old", rw | FILEOPEN_CREATE | FILEOPEN_TRUNCATE);
    ASSERT_NE(h, 0);
    // The old text is 12 bytes long, so reading back just "new" shows that the open emptied the
    // file.
    EXPECT_EQ(writefile(h, "new", 3), 3);
    closefile(h);
    EXPECT_EQ(dir.read("old"), "new");

    h = openOrZero(dir / "fresh", rw | FILEOPEN_CREATE);
    ASSERT_NE(h, 0);
    closefile(h);
    EXPECT_EQ(dir.read("fresh"), "");
    // A directory is not a file.
    EXPECT_EQ(openOrZero(dir.path, FILEOPEN_READ), 0);
    // Deleting finds the file whatever its case, so "FRESH" removes "fresh" and the second call
    // has nothing left to delete.
    EXPECT_EQ(deletefile((dir / "FRESH").c_str()), 1);
    EXPECT_EQ(deletefile((dir / "fresh").c_str()), 0);
}

TEST(File, MappingFailureClosesTheFile)
{
    TempDir dir;
    dir.write("empty", "");
    ASSERT_EQ(initfiletable(1), 1);
    int slots = filetableslots();
    // A file of length zero cannot be mapped, so each open fails after the file itself was found.
    // Two rounds more than there are slots would run the table out if a failure kept its slot.
    for (int i = 0; i < slots + 2; i++) {
        int h = 7;
        EXPECT_EQ(openfile((dir / "empty").c_str(), FILEOPEN_READ | FILEOPEN_MAPPED, 0, &h), 0);
        EXPECT_EQ(h, 0);
        EXPECT_NE(FILE_lasterror(), 0);
    }
    // Every slot is still free.
    std::vector<int> open;
    // Without the mapping flag the same empty file opens normally, so it can fill the table.
    for (int i = 0; i < slots; i++)
        open.push_back(openOrZero(dir / "empty", FILEOPEN_READ));
    for (int h : open)
        EXPECT_NE(h, 0);
    freefiletable();
}

TEST(File, MemoryFilesReadInTransferUnits)
{
    std::string data = bytesOf(40000);
    int h = 0;
    ASSERT_EQ(openmemfile(data.data(), (int64_t)data.size(), 5, 0, &h), 1);
    int flags = 0, unit = 0;
    fileinfo(h, &flags, &unit, nullptr);
    EXPECT_EQ(flags, FILEOPEN_MAPPED);
    EXPECT_EQ(unit, FILE_TRANSFERUNIT);
    EXPECT_EQ(filedrive(h), 5);
    // The base is the caller's own pointer, not a copy, so the data must outlive the handle.
    EXPECT_EQ(filebase(h), data.data());
    std::string out(40000, 0);
    EXPECT_EQ(readfile(h, out.data(), 50000), 40000);
    EXPECT_EQ(out, data);
    closefile(h);
}

TEST(File, StopReadEndsAReadAfterItsPiece)
{
    // 32 << 20 is 33,554,432 bytes, which keeps the read busy long enough for the other thread to
    // reach it.
    const int size = 32 << 20;
    std::vector<char> data((size_t)size, 'x'), out((size_t)size);
    // The stop has to land while the read runs; on a busy machine the read
    // may finish first, so try again a few times before judging.
    for (int attempt = 0; attempt < 50; attempt++) {
        int h = 0;
        ASSERT_EQ(openmemfile(data.data(), size, 0, 0, &h), 1);
        std::atomic<bool> finished{false};
        std::thread stopper([&] {
            // stopread is repeated until it succeeds, as it may come before the read has begun.
            // The flag ends the loop when the read finishes first; without it the join could wait
            // forever.
            while (!finished && !stopread(h))
                std::this_thread::yield();
        });
        int got = readfile(h, out.data(), size);
        finished = true;
        stopper.join();
        if (got < size) {
            // The stop takes effect between pieces, so the count is a whole number of units and
            // the position matches the bytes delivered.
            EXPECT_EQ(got % FILE_TRANSFERUNIT, 0);
            EXPECT_EQ(filepos(h), got);
            closefile(h);
            return;
        }
        closefile(h);
    }
    FAIL() << "no read was ever stopped";
}

TEST(File, CurrentDirectoryAndFreeSpace)
{
    TempDir dir;
    dir.write("Sub/x", "1");
    char saved[FILE_DIRECTORYSIZE];
    // The current directory belongs to the whole process, so it is saved here and put back before
    // the temporary one goes away.
    FILESYS_getdirectory(saved);
    std::string windows = dir.path + "\\SUB";
    FILESYS_setdirectory(windows.c_str());
    char now[FILE_DIRECTORYSIZE];
    FILESYS_getdirectory(now);
    char expect[PATH_MAX];
    // The temporary directory may lie behind a symbolic link, and the current directory is
    // reported with links resolved, so the expected name is resolved too.
    ASSERT_NE(realpath((dir / "Sub").c_str(), expect), nullptr);
    EXPECT_STREQ(now, expect);
    char full[PATH_MAX];
    ASSERT_EQ(FILESYS_fullpath("X", full, sizeof full), 1); // relative, other letter case
    EXPECT_EQ(std::string(full), std::string(expect) + "/x");
    EXPECT_EQ(FILESYS_fullpath("nothing", full, sizeof full), 0);
    EXPECT_STREQ(full, "");
    FILESYS_setdirectory(saved);

    uint64_t space = FILESYS_freespace64(dir.path.c_str());
    EXPECT_GT(space, 0u);
    // The 32-bit form stops at its maximum instead of wrapping: 5 GiB free gives 0xFFFFFFFF, not 1
    // GiB.
    EXPECT_EQ(FILESYS_freespace(dir.path.c_str()), space > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)space);
    EXPECT_EQ(FILESYS_freespace("/no/such/place"), 0u);
    EXPECT_EQ(pathdrivenumber("C:\\x"), FILE_DISKDRIVE);
    EXPECT_EQ(pathdrivenumber("data\\a.big|b"), 0);
}
