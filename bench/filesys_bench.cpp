// The queued file system: the round trip of one op, whole-file loads from
// disk and from a mounted archive.
#include "cmn/fileops.h"
#include "cmn/filesys.h"
#include "pc/thread.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Times the queued file system on one op at a time, on whole files from disk and on a member of a
// mounted archive. The first call of files() builds the one Files object, which starts the thread
// and file layers, writes the test files and mounts the archive. Each benchmark calls it ahead of
// its timed loop, so none of that is counted. The object lives until the process exits.
struct Files {
    std::string dir;
    Files()
    {
        THREAD_init(0);
        FILESYS_init(0, 0, 0);
        char pattern[] = "/tmp/kavo-bench-XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp";
        for (int kb : {4, 64, 1024}) {
            std::ofstream(dir + "/f" + std::to_string(kb), std::ios::binary) << std::string((size_t)kb * 1024, 'x');
        }
        // The packer sits in the build tree's tools/ beside bench/.
        char self[4096] = {};
        // readlink writes no terminator: the zeroed buffer and the byte held back supply it.
        std::string build = readlink("/proc/self/exe", self, sizeof self - 1) > 0 ? self : "";
        // Swaps the program's name for "/..": /b/bench/x becomes /b/bench/.., which is /b.
        build = build.substr(0, build.find_last_of('/')) + "/..";
        std::string cmd = build + "/tools/bigpack '" + dir + "/a.big' '" + dir + "/f64' >/dev/null";
        if (std::system(cmd.c_str()) == 0) {
            int id = 0;
            FILESYS_mount((dir + "/a.big").c_str(), 0, 100, &id);
        }
    }
    ~Files()
    {
        FILESYS_shutdown();
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
};

Files &files()
{
    static Files f;
    return f;
}

void BM_OpRoundTrip(benchmark::State &state)
{
    files();
    for (auto _ : state) {
        FILE_ophandle h = FILESYS_queuemarker(3, 100, 0);
        // The op is waited for before it is completed, so one op at most is outstanding.
        FILESYS_waitop(h);
        FILESYS_completeop(h);
    }
}
BENCHMARK(BM_OpRoundTrip);

void BM_LoadFromDisk(benchmark::State &state)
{
    std::string name = files().dir + "/f" + std::to_string(state.range(0));
    for (auto _ : state) {
        void *p = FILE_tryloadalloc(name.c_str(), 0);
        benchmark::DoNotOptimize(p);
        FILE_free(p);
    }
    // The argument is in kilobytes and also names the file: 64 loads f64 and counts 65536 bytes a
    // pass.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024);
}
BENCHMARK(BM_LoadFromDisk)->Arg(4)->Arg(64)->Arg(1024);

void BM_LoadArchiveMember(benchmark::State &state)
{
    // The bar parts the archive's path from the member's name, which is f64 without the directory
    // it was packed from.
    std::string name = files().dir + "/a.big|f64";
    for (auto _ : state) {
        void *p = FILE_tryloadalloc(name.c_str(), 0);
        benchmark::DoNotOptimize(p);
        FILE_free(p);
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1024);
}
BENCHMARK(BM_LoadArchiveMember);

} // namespace
