// The motion system's per-step work for 25 figures on the demo bank: advancing
// the chains, sampling poses with the world bone matrices, and the compact
// records of the replay.
#include "match/motion.h"
#include "match/pose.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times one motion step for 25 figures in two ways: with full bone matrices, and through the
// compact records. The bank is read from disk once and kept here for the whole run, since the
// motion system is given a pointer into it. Each benchmark calls setUp, starts its figures, then
// on every pass advances the shared clock once before updating each chain, and purges the system
// at the end.
std::vector<uint8_t> g_bank;

// Returns false when the bank cannot be opened or a step of the set-up fails, and the benchmark is
// then skipped. The purge lets a second benchmark start afresh although the bank is already
// loaded.
bool setUp()
{
    if (g_bank.empty()) {
        FILE *f = std::fopen((std::string(KAVO_BENCH_DATA) + "/cmn/be/moai.viv").c_str(), "rb");
        if (!f)
            return false;
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            g_bank.insert(g_bank.end(), buf, buf + n);
        std::fclose(f);
    }
    MOTION_purge();
    return MOTION_init(69, 0) && MOTION_registerBank(g_bank.data(), g_bank.size()) > 0 &&
           MOTION_setReferencePose(nullptr);
}

const char *const kClips[] = {"FLRUNA1", "FLJOGA1", "CLWSLA2", "FSTNDA1", "WJAMEB2", "PLJOSA2"};

// Spreads the figures over the six clips, with every odd one mirrored: figure 7 plays clip 1,
// mirrored, at heading 259. The chains are null beforehand, so each play starts a new one.
void startFigures(std::vector<MotionState *> &chains)
{
    chains.assign(25, nullptr);
    for (int i = 0; i < 25; i++) {
        MotionPlayRequest r{};
        r.anim = MOTION_findAnim(kClips[i % 6]);
        r.flags = MSTATE_LOOPS | ((i & 1) ? MSTATE_MIRRORED : 0);
        r.heading = i * 37;
        MOTION_play(&chains[i], &r, 0);
    }
}

void BM_AdvanceAndMatrices(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("no demo bank; build the game data first");
        return;
    }
    std::vector<MotionState *> chains;
    startFigures(chains);
    MotionPose pose;
    MotionBoneMatrix m[MOTION_BONES];
    int step = 0;
    for (auto _ : state) {
        MOTION_advanceClock(256);
        for (int i = 0; i < 25; i++) {
            // The count goes up once a figure, not once a pass, so the crossfade moves about:
            // count 40 falls on figure 14 of the second pass, count 80 on figure 4 of the fourth.
            if (++step % 40 == 0) {
                // a crossfade now and then, as locomotion changes speed
                MotionPlayRequest r{};
                r.anim = MOTION_findAnim(kClips[(i + step) % 6]);
                r.flags = MSTATE_LOOPS;
                // The phase is taken from the chain while it still holds the old clip, so this
                // comes before the play.
                MOTION_matchPhase(&r, chains[i]);
                // The last argument is eight times what the clock advances in a pass.
                MOTION_play(&chains[i], &r, 8 * 256);
            }
            MOTION_update(&chains[i]);
            MOTION_getBoneMatrices(chains[i], m, &pose);
        }
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * 25);
    MOTION_purge();
}
BENCHMARK(BM_AdvanceAndMatrices);

void BM_CompactPoses(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("no demo bank; build the game data first");
        return;
    }
    std::vector<MotionState *> chains;
    startFigures(chains);
    // One pose, begun as the reference pose, serves all the figures in turn.
    MotionPose pose = MOTION_system.referencePose;
    for (auto _ : state) {
        MOTION_advanceClock(256);
        for (int i = 0; i < 25; i++) {
            MOTION_update(&chains[i]);
            MotionCompactPose rec;
            MOTION_makeCompactPose(&rec, chains[i]);
            // The index stops at 22, so the last three figures share it.
            MOTION_applyCompactPose(&rec, &pose, i < 23 ? i : 22);
        }
        benchmark::DoNotOptimize(pose);
    }
    state.SetItemsProcessed(state.iterations() * 25);
    MOTION_purge();
}
BENCHMARK(BM_CompactPoses);

} // namespace
