// The end of the program: the exit hook stops and joins every worker thread
// (the timer's tick and pacer threads, the file devices' threads) before it
// frees the configuration store and the heaps, so that no thread runs on
// into memory that is gone.
#include "shell/game.h"

#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

std::atomic<int> g_ticks{0};
std::atomic<int> g_lateTicks{0};
std::atomic<int> g_loaded{0};

// A tick callback that works with the heap and the store, as the game's own
// do: once the store is gone it would be running too late.
void busyTick()
{
    void *p = MEM_alloc("TICK", 256, 0);
    if (!CONFIG_getint("STILL_RUNNING"))
        g_lateTicks++;
    MEM_free(p);
    g_ticks++;
}

int loaded(ASYNCFILE_handle handle)
{
    void *buffer = nullptr;
    int bytes = 0;
    if (ASYNCFILE_release(handle, &buffer, &bytes) == 1 && buffer)
        MEM_free(buffer);
    g_loaded++;
    return 0;
}

void loadMany(const std::string &path, int count)
{
    for (int i = 0; i < count; i++)
        if (ASYNCFILE_handle h = ASYNCFILE_load(path.c_str(), 0))
            ASYNCFILE_setcallback(h, loaded);
}

TEST(Shutdown, ExitHookJoinsTheWorkerThreadsBeforeItFrees)
{
    TempDir dir;
    dir.write("large.bin", std::string(4 << 20, 'x'));
    const std::string path = dir / "large.bin";
    alignas(16) static uint8_t configBlock[0x12000];
    ASSERT_EQ(CONFIG_init(400, configBlock, sizeof configBlock), 1);
    CONFIG_setint("STILL_RUNNING", 1);
    // The platform as the game starts it, with its threads.
    PRINT_init();
    ASSERT_EQ(THREAD_init(0), 1);
    ASSERT_NE(MEM_init(64 << 20), 0);
    ASSERT_GT(TIMER_init(0), 0);
    ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
    ASYNCFILE_init(8, 0);
    ASSERT_EQ(ASYNCFILE_initialised(), 1);
    TIMER_addcallback(busyTick);
    loadMany(path, 2);
    for (int i = 0; i < 4000 && (g_ticks.load() < 3 || g_loaded.load() < 2); i++)
        THREAD_sleep(5);
    ASSERT_GE(g_ticks.load(), 3);
    ASSERT_EQ(g_loaded.load(), 2); // their request blocks are free again
    EXPECT_GE(THREAD_running(), 2); // the tick thread and a file device's at least
    // Busy to the end: loads in flight (in every request block) while the
    // exit handlers run.
    loadMany(path, 8);
    SYS_atexit(GAME_atExit);
    SYS_runatexit();
    EXPECT_EQ(GAME_threadsAtExit(), 0);
    EXPECT_EQ(g_lateTicks.load(), 0);
    EXPECT_EQ(THREAD_running(), 0);
}

} // namespace
