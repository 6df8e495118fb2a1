// Asynchronous file requests: loads into new and caller's buffers, range
// reads, callbacks, release, cancel and handles.
#include "cmn/asyncfile.h"

#include "cmn/abort.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "pc/file.h"
#include "pc/thread.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks asynchronous loads and range reads against known file contents. pattern() makes the data,
// a request is started, and ASYNCFILE_release or waitDone sees it through before bytes and buffer
// are compared. The fixture starts the file system and eight request blocks for each test and
// routes abort messages into g_aborts, which joins them in one string, so a test that provokes
// several compares or clears them in order. Some tests count the free blocks at the end, so a
// request left behind shows.
std::string g_aborts;
void recordAbort(const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    g_aborts += text;
}

std::string pattern(int n)
{
    std::string s((size_t)n, 0);
    // i * 7 alone repeats every 256 bytes. i / 251 shifts it, so byte 0 is 0 but byte 256 is 1,
    // and data from a neighbouring block doesn't match.
    for (int i = 0; i < n; i++)
        s[(size_t)i] = (char)(i * 7 + i / 251);
    return s;
}

// Waits (bounded) for a request to finish.
bool waitDone(ASYNCFILE_handle h)
{
    for (int i = 0; i < 20000; i++) {
        // 0 means still under way. An unknown handle answers -1 and fails at once instead of using
        // up the 20,000 polls.
        if (ASYNCFILE_done(h) != 0)
            return ASYNCFILE_done(h) == 1;
        THREAD_sleep(1);
    }
    return false;
}

class AsyncFile : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        g_aborts.clear();
        ABORT_callback = recordAbort;
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        // Started after the file system and shut down before it. Several tests count on these 8
        // blocks.
        ASYNCFILE_init(8, 0);
    }
    void TearDown() override
    {
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        ABORT_install();
    }
    std::string name(const std::string &file) { return dir / file; }
};

std::atomic<int> g_calls{0};
std::atomic<ASYNCFILE_handle> g_calledWith{0};
std::thread::id g_callThread;
int countCall(ASYNCFILE_handle h)
{
    g_callThread = std::this_thread::get_id();
    g_calledWith = h;
    // Goes up last: a test that sees the new count also sees the handle and the plain, non-atomic
    // thread id.
    g_calls++;
    return 7;
}

} // namespace

TEST_F(AsyncFile, LoadAtReadsNoMoreThanTheMaximum)
{
    std::string data = pattern(100000);
    dir.write("big.bin", data);
    std::vector<char> buffer(30000, 'x');
    ASYNCFILE_handle h = ASYNCFILE_loadat(name("big.bin").c_str(), buffer.data(), 20000);
    // The serial fills the bits above the low 8, so a real handle is at least 256 and 0 is left
    // for failure.
    ASSERT_GE(h, 256);
    ASSERT_TRUE(waitDone(h));
    void *out = nullptr;
    int bytes = 0;
    EXPECT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
    EXPECT_EQ(out, buffer.data());
    EXPECT_EQ(bytes, 20000);
    EXPECT_EQ(std::string(buffer.data(), 20000), data.substr(0, 20000));
    EXPECT_EQ(buffer[20000], 'x'); // nothing beyond the maximum

    // Maximum 0: the whole file.
    std::vector<char> all(100000);
    h = ASYNCFILE_loadat(name("big.bin").c_str(), all.data(), 0);
    // No waitDone here: release has to wait for the load itself.
    EXPECT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
    EXPECT_EQ(bytes, 100000);
    EXPECT_EQ(std::string(all.data(), all.size()), data);
    EXPECT_EQ(ASYNCFILE_freeblocks(), 8);
    EXPECT_EQ(g_aborts, "");
}

TEST_F(AsyncFile, LoadAllocatesTheFileAndHandsItOver)
{
    for (int size : {0, 5000, 8192, 16384, 70001}) {
        std::string data = pattern(size);
        dir.write("f.bin", data);
        ASYNCFILE_handle h = ASYNCFILE_load(name("f.bin").c_str(), 0);
        ASSERT_GE(h, 256);
        void *out = nullptr;
        int bytes = -1;
        ASSERT_EQ(ASYNCFILE_release(h, &out, &bytes), 1) << size;
        // Holds for size 0 as well: an empty file gives a buffer with 0 bytes, a missing one a
        // null pointer.
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(bytes, size);
        EXPECT_GE(MEM_size(out), size);
        EXPECT_EQ(std::string(static_cast<char *>(out), (size_t)bytes), data);
        MEM_free(out);
        // The handle is now unknown.
        EXPECT_EQ(ASYNCFILE_done(h), -1);
        EXPECT_EQ(ASYNCFILE_release(h, &out, &bytes), -1);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(bytes, 0);
        EXPECT_EQ(ASYNCFILE_cancel(h), -1);
    }
    // A file that cannot be opened: no buffer, no bytes.
    ASYNCFILE_handle h = ASYNCFILE_load(name("missing.bin").c_str(), 0);
    // The request is accepted all the same; the failed open shows only in what release hands out.
    ASSERT_GE(h, 256);
    // A non-null start value proves that release clears it.
    void *out = this;
    int bytes = -1;
    EXPECT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(ASYNCFILE_freeblocks(), 8);
    EXPECT_EQ(g_aborts, "");
}

TEST_F(AsyncFile, AGrowingFileNeverOverrunsItsBuffer)
{
    // The load reads what the size op found, however much the file grows
    // meanwhile.
    std::string path = name("grow.bin");
    dir.write("grow.bin", pattern(40000));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        std::string piece(1024, 'g');
        for (int written = 0; !stop && written < (2 << 20); written += 1024) {
            out << piece;
            out.flush();
        }
    });
    for (int i = 0; i < 20; i++) {
        ASYNCFILE_handle h = ASYNCFILE_load(path.c_str(), 0);
        void *out = nullptr;
        int bytes = 0;
        EXPECT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
        // Not an ASSERT: leaving the test here would destroy a thread that hasn't been joined,
        // which ends the process.
        EXPECT_NE(out, nullptr);
        if (out) {
            EXPECT_LE(bytes, MEM_size(out));
            EXPECT_GE(bytes, 40000);
            MEM_free(out);
        }
    }
    stop = true;
    writer.join();
}

TEST_F(AsyncFile, RangeReadOfAnOpenFile)
{
    std::string data = pattern(50000);
    dir.write("r.bin", data);
    int file = 0;
    ASSERT_TRUE(FILESYS_open(name("r.bin").c_str(), FILE_MODE_READ, 100, &file));
    std::vector<char> buffer(30000);
    ASYNCFILE_handle h = ASYNCFILE_read(file, 12345, buffer.data(), 30000);
    void *out = nullptr;
    int bytes = 0;
    ASSERT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
    EXPECT_EQ(bytes, 30000);
    EXPECT_EQ(std::string(buffer.data(), 30000), data.substr(12345, 30000));
    // Past the end: a short read.
    h = ASYNCFILE_read(file, 45000, buffer.data(), 30000);
    ASSERT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
    // Only 50000 - 45000 = 5000 bytes are left.
    EXPECT_EQ(bytes, 5000);
    // The file stays open.
    EXPECT_EQ(FILESYS_read(file, 0, buffer.data(), 10, 100), 10);
    FILESYS_close(file, 100);
}

TEST_F(AsyncFile, Callbacks)
{
    dir.write("c.bin", pattern(30000));
    // Installed on a finished request: called before setcallback returns, on
    // the installing thread.
    g_calls = 0;
    ASYNCFILE_handle h = ASYNCFILE_load(name("c.bin").c_str(), 0);
    ASSERT_TRUE(waitDone(h));
    ASYNCFILE_setcallback(h, countCall);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_calledWith, h);
    EXPECT_EQ(g_callThread, std::this_thread::get_id());
    // A second callback is refused.
    ASYNCFILE_setcallback(h, countCall);
    EXPECT_EQ(g_aborts, "ASYNCFILE_setcallback - callback already installed\n");
    g_aborts.clear();
    void *out = nullptr;
    int bytes = 0;
    ASSERT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
    MEM_free(out);
    // Still 1: the refused callback was not called, nor did release call the first one again.
    EXPECT_EQ(g_calls, 1);

    // Installed at once: called exactly once when the chain ends.
    g_calls = 0;
    h = ASYNCFILE_load(name("c.bin").c_str(), 0);
    ASYNCFILE_setcallback(h, countCall);
    ASSERT_TRUE(waitDone(h));
    // The request can count as done before its callback has run, so this allows 5,000 more sleeps
    // of 1 ms.
    for (int i = 0; i < 5000 && g_calls == 0; i++)
        THREAD_sleep(1);
    EXPECT_EQ(g_calls, 1);
    ASSERT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
    MEM_free(out);

    // h was released above, so it is unknown now. The text stands alone because g_aborts was
    // cleared earlier.
    ASYNCFILE_setcallback(h, countCall);
    EXPECT_EQ(g_aborts, "ASYNCFILE_setcallback - unknown request handle\n");
}

TEST_F(AsyncFile, CancelFreesAnOwnedBuffer)
{
    dir.write("k.bin", pattern(200000));
    std::string path = name("k.bin");
    // Taken before the first load, so a buffer left behind would lower the later figure.
    int freeBefore = MEM_totalfree(0);
    // Cancelled at once (whatever step it has reached), and cancelled after
    // it has finished.
    for (int finished = 0; finished < 2; finished++) {
        // Eight rounds match the eight blocks: a load gets a block even if no cancelled request
        // has given its own back yet.
        for (int i = 0; i < 8; i++) {
            ASYNCFILE_handle h = ASYNCFILE_load(path.c_str(), 0);
            ASSERT_GE(h, 256);
            if (finished) {
                ASSERT_TRUE(waitDone(h));
            }
            EXPECT_EQ(ASYNCFILE_cancel(h), 1);
            // The handle dies with the first cancel, though the block may come back later; hence
            // the wait below.
            EXPECT_EQ(ASYNCFILE_cancel(h), -1);
            void *out = this;
            int bytes = -1;
            EXPECT_EQ(ASYNCFILE_release(h, &out, &bytes), -1);
            EXPECT_EQ(out, nullptr);
        }
        for (int i = 0; i < 20000 && ASYNCFILE_freeblocks() < 8; i++)
            THREAD_sleep(1);
        EXPECT_EQ(ASYNCFILE_freeblocks(), 8);
        EXPECT_EQ(MEM_totalfree(0), freeBefore);
    }
    EXPECT_EQ(g_aborts, "");
}

TEST_F(AsyncFile, HandlesAndTheirSerials)
{
    dir.write("s.bin", "abc");
    std::string path = name("s.bin");
    ASYNCFILE_setserial(0x7FFFFE00u);
    ASYNCFILE_handle a = ASYNCFILE_load(path.c_str(), 0);
    ASYNCFILE_handle b = ASYNCFILE_load(path.c_str(), 0);
    ASYNCFILE_handle c = ASYNCFILE_load(path.c_str(), 0);
    EXPECT_EQ(a & ~0xFF, 0x7FFFFE00);
    EXPECT_EQ(b & ~0xFF, 0x7FFFFF00);
    // 0x7FFFFF00 + 256 would be 0x80000000, which is negative in a signed 32-bit handle, so the
    // serial starts again at 256.
    EXPECT_EQ(c & ~0xFF, 256); // wrapped, never below 256 nor negative
    for (ASYNCFILE_handle h : {a, b, c}) {
        EXPECT_GT(h, 255);
        void *out = nullptr;
        int bytes = 0;
        EXPECT_EQ(ASYNCFILE_release(h, &out, &bytes), 1);
        EXPECT_EQ(bytes, 3);
        MEM_free(out);
    }
    // Handles that name no request.
    for (ASYNCFILE_handle h : {0, 5, 255, -1, 0x1000 | 200, a})
        EXPECT_EQ(ASYNCFILE_done(h), -1) << h;
}

TEST_F(AsyncFile, FatalMisuse)
{
    // SetUp has already done this once. The recorder returns, so the test can go on after the
    // message.
    ASYNCFILE_init(8, 0);
    EXPECT_EQ(g_aborts, "ASYNCFILE_init - already initialized\n");
    g_aborts.clear();
    ASYNCFILE_shutdown();
    ASYNCFILE_init(257, 0);
    EXPECT_EQ(g_aborts, "ASYNCFILE_init - too many async requests specified (max 256)\n");
    g_aborts.clear();
    // Works without a shutdown, since the refused call left nothing initialized.
    ASYNCFILE_init(2, 0);
    dir.write("m.bin", "xyz");
    std::string path = name("m.bin");
    ASYNCFILE_handle a = ASYNCFILE_load(path.c_str(), 0);
    ASYNCFILE_handle b = ASYNCFILE_load(path.c_str(), 0);
    // a and b were not released, so both blocks stay taken even if the loads have finished.
    EXPECT_EQ(ASYNCFILE_load(path.c_str(), 0), 0);
    char buffer[8];
    EXPECT_EQ(ASYNCFILE_loadat(path.c_str(), buffer, 8), 0);
    // File -1 draws no complaint of its own: the lack of a block is reported first.
    EXPECT_EQ(ASYNCFILE_read(-1, 0, buffer, 8), 0);
    EXPECT_EQ(g_aborts, "ASYNCFILE_load - out of async request blocks\n"
                        "ASYNCFILE_loadat - out of async request blocks\n"
                        "ASYNCFILE_read - out of async request blocks\n");
    // Shutdown cancels what is left (and frees its buffers).
    (void)a;
    (void)b;
}
