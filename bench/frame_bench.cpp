// The match frame (scene, players, stadium, HUD) drawn by the software
// driver and by the OpenGL driver (Mesa through SDL's offscreen video
// driver) at 640x480 and 1024x768: each case runs matchshot --bench on the
// quick match's kick-off view and reports its frames a second and
// milliseconds a frame; the stage shares matchshot prints go to the log.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Result {
    bool ok = false;
    double fps = 0, ms = 0, cpuMs = 0; // cpuMs: processor time a frame, every thread
    std::string out;
};

Result run(const char *driver, const char *size, int frames)
{
    Result r;
    const std::string cmd = std::string(KAVO_BENCH_GAME) + "/tools/matchshot --driver " + driver + " --size " + size +
                            " --view 0 --ticks 60 --bench " + std::to_string(frames) +
                            " --out /tmp/kavo-frame-bench 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), (int)line.size(), p)) {
        r.out += line.data();
        // "matchshot: bench N frames at WxH on D: F frames a second, M ms a frame
        // (P ms of processor time, all threads)"
        if (!std::strstr(line.data(), "matchshot: bench "))
            continue;
        const char *last = std::strrchr(line.data(), ':');
        if (last && std::sscanf(last + 1, "%lf frames a second, %lf ms a frame (%lf ms of processor time", &r.fps,
                                &r.ms, &r.cpuMs) >= 2)
            r.ok = true;
    }
    r.ok = pclose(p) == 0 && r.ok;
    return r;
}

void frame(benchmark::State &state, const char *driver, const char *size)
{
    Result last;
    for (auto _ : state) {
        last = run(driver, size, 120);
        if (!last.ok) {
            state.SkipWithError(("matchshot failed: " + last.out).c_str());
            return;
        }
        state.SetIterationTime(last.ms / 1000.0);
    }
    state.counters["fps"] = last.fps;
    state.counters["ms"] = last.ms;
    state.counters["cpu_ms"] = last.cpuMs;
    std::fprintf(stderr, "%s", last.out.c_str());
}

BENCHMARK_CAPTURE(frame, soft_640x480, "soft", "640x480")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, soft_1024x768, "soft", "1024x768")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, gl_640x480, "gl", "640x480")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, gl_1024x768, "gl", "1024x768")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
