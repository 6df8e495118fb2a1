// The goal nets: the cloth's grid, links and seams, settling into the goal,
// hits, replay bytes; and the nets of the scene (iterations a frame, the
// time a hit keeps the cloth moving, the capture area).
#include "match/pitch.h"
#include "pc/timer.h"
#include "render/ber.h"
#include "render/netcloth.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/stepclock.h"
#include "tools/common/envsrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A cloth on the game's own net, laid on the standard pitch.
struct Cloth {
    float positions[NETCLOTH_CELLS][4] = {};
    float start[NETCLOTH_CELLS][4] = {};
    NetPoint props[NETCLOTH_CELLS];
    NetLinks links[NETCLOTH_CELLS];
    int8_t replay[NETCLOTH_REPLAY_BYTES] = {};
    NetCloth c{};
    envsrc::NetSize size;

    Cloth()
    {
        PITCH_clear();
        PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
        size = envsrc::netSize(PITCH_geometry);
        float cells[NETCLOTH_CELLS][3];
        envsrc::layNet(size, cells);
        for (int p = 0; p < NETCLOTH_CELLS; p++)
            for (int i = 0; i < 3; i++)
                positions[p][i] = start[p][i] = cells[p][i];
        c.rows = NETCLOTH_ROWS;
        c.columns = NETCLOTH_COLUMNS;
        c.positions = positions;
        c.start = start;
        c.props = props;
        c.links = links;
        c.replay = replay;
        int types[NETCLOTH_CELLS];
        NETCLOTH_netTypes(types);
        NETCLOTH_init(&c, types, 0.5f, 300.0f, 2.5f, 1.08f, -25.0f, NETCLOTH_END_ROWS, NETCLOTH_END_COLUMNS);
    }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            NETCLOTH_step(&c);
    }
};

const int kSeams[] = {25, 26, 27, 28, 133, 134, 135, 136};

TEST(NetCloth, GridAndLinksAfterTheSeams)
{
    struct {
        int r, c, point;
    } cells[] = {{0, 0, 0}, {3, 4, 19}, {0, 5, -1}, {4, 0, 20}, {16, 8, 136},
                 {17, 0, 137}, {20, 4, 156}, {20, 5, -1}, {21, 0, -1}, {-1, 0, -1}};
    for (const auto &x : cells)
        EXPECT_EQ(NETCLOTH_gridIndex(x.r, x.c), x.point) << x.r << "," << x.c;
    Cloth cl;
    EXPECT_EQ(cl.c.pointCount, NETCLOTH_POINTS);
    int byCount[9] = {};
    for (int p = 0; p < NETCLOTH_POINTS; p++)
        byCount[cl.links[p].count]++;
    EXPECT_EQ(byCount[4], 103);
    EXPECT_EQ(byCount[3], 42);
    EXPECT_EQ(byCount[2], 4);
    EXPECT_EQ(byCount[0], 8);
    for (int p : kSeams)
        EXPECT_EQ(cl.links[p].count, 0) << p;
    // Nothing links to a seam point; the roof's first free edge point is
    // sewn to the side panel's top edge.
    for (int p = 0; p < NETCLOTH_POINTS; p++)
        for (int k = 0; k < cl.links[p].count; k++)
            for (int s : kSeams)
                EXPECT_NE(cl.links[p].links[k], s) << p;
    const NetLinks &l = cl.links[NETCLOTH_gridIndex(5, 5)];
    bool sewn = false;
    for (int k = 0; k < l.count; k++)
        sewn = sewn || l.links[k] == NETCLOTH_gridIndex(3, 4);
    EXPECT_TRUE(sewn);
}

TEST(NetCloth, SettlesInsideTheGoalWithFixedPointsStillAndSeamsOnTheGround)
{
    Cloth cl;
    cl.steps(480);
    const float e = 0.5f;
    for (int p = 0; p < NETCLOTH_POINTS; p++) {
        const float *q = cl.positions[p];
        EXPECT_LE(std::fabs(q[0]), cl.size.halfWidth + e) << p;
        EXPECT_GE(q[1], 0.0f) << p;
        EXPECT_LE(q[1], cl.size.height + e) << p;
        EXPECT_GE(q[2], -e) << p;
        EXPECT_LE(q[2], std::max(cl.size.depthTop, cl.size.depthBottom) + e) << p;
        if (cl.props[p].type == NETPOINT_FIXED) {
            EXPECT_EQ(std::memcmp(q, cl.start[p], 3 * sizeof(float)), 0) << p;
        }
    }
    for (int p : kSeams)
        EXPECT_EQ(cl.positions[p][1], 0.0f) << p;
    cl.steps(60);
    for (int p : kSeams) {
        EXPECT_EQ(cl.positions[p][1], 0.0f) << p;
        EXPECT_EQ(cl.props[p].velocity[1], 0.0f) << p;
    }
}

// The first six free points found fill the list; a later point takes the
// farthest place (the lowest of equally far ones) only when strictly nearer.
TEST(NetCloth, HitMovesTheSixNearestFreePoints)
{
    Cloth cl;
    for (int p = 0; p < NETCLOTH_POINTS; p++) {
        cl.positions[p][0] = 10000.0f + (float)p;
        cl.positions[p][1] = cl.positions[p][2] = 0.0f;
    }
    const float q[3] = {0, 50, 0};
    for (int p = 30; p <= 36; p++) {
        cl.positions[p][0] = 0;
        cl.positions[p][1] = 50;
        cl.positions[p][2] = 10; // seven points equally far
    }
    cl.positions[40][0] = 0;
    cl.positions[40][1] = 50;
    cl.positions[40][2] = 5;
    cl.positions[37][0] = 0; // fixed: never hit
    cl.positions[37][1] = 50;
    cl.positions[37][2] = 0;
    const float v[4] = {1, 2, 3, 0};
    NETCLOTH_hit(&cl.c, q, v);
    std::vector<int> hit;
    for (int p = 0; p < NETCLOTH_POINTS; p++)
        if (cl.props[p].velocity[0] == 1.0f && cl.props[p].velocity[1] == 2.0f && cl.props[p].velocity[2] == 3.0f)
            hit.push_back(p);
    // 30..35 took the far points' places from the last place down (each
    // time the farthest), so 35 holds place 0: the lowest of the six
    // equally far places, which 40 takes.
    EXPECT_EQ(hit, (std::vector<int>{30, 31, 32, 33, 34, 40}));
}

TEST(NetCloth, ReplayBytesHalveTheDisplacementAndSaturate)
{
    Cloth cl;
    // Seam points have no links: only gravity moves them, and not along x.
    struct {
        int point;
        float dx;
        int byte;
    } cases[] = {{25, 300, -128}, {26, -300, 127}, {27, 10, -5}, {28, -3, 1}};
    for (const auto &k : cases)
        cl.positions[k.point][0] += k.dx;
    cl.steps(1);
    int8_t bytes[NETCLOTH_REPLAY_BYTES];
    NETCLOTH_getReplayBytes(&cl.c, bytes);
    for (const auto &k : cases)
        EXPECT_EQ(bytes[3 * k.point], k.byte) << k.point;
    // Back from the bytes: start - 2 x byte.
    NETCLOTH_setFromReplay(&cl.c, bytes);
    EXPECT_FLOAT_EQ(cl.positions[27][0], cl.start[27][0] + 10.0f);
    EXPECT_FLOAT_EQ(cl.positions[25][0], cl.start[25][0] + 256.0f);
}

// A hit on the far goal, mirrored, is the same hit on the near one.
TEST(NetCloth, FarGoalHitsAreMirroredIntoTheNearGoal)
{
    const float hl = 2756.0f;
    auto fx = [](float f) { return (int32_t)std::lround(f * 65536.0f); };
    const int32_t near[6] = {fx(3), fx(-1), fx(5), fx(40), fx(60), fx(hl + 30)};
    const int32_t far[6] = {fx(-3), fx(-1), fx(-5), fx(-40), fx(60), fx(-hl - 30)};
    float qn[3], vn[4], qf[3], vf[4];
    BER_netHitToNetSpace(near, hl, qn, vn);
    BER_netHitToNetSpace(far, hl, qf, vf);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(qn[i], qf[i]) << i;
        EXPECT_FLOAT_EQ(vn[i], vf[i]) << i;
    }
    EXPECT_FLOAT_EQ(qn[2], 30.0f);
    Cloth a, b;
    a.steps(480);
    b.steps(480);
    NETCLOTH_hit(&a.c, qn, vn);
    NETCLOTH_hit(&b.c, qf, vf);
    a.steps(40);
    b.steps(40);
    EXPECT_EQ(std::memcmp(a.positions, b.positions, sizeof a.positions), 0);
    float moved = 0;
    Cloth still;
    still.steps(520);
    for (int p = 0; p < NETCLOTH_POINTS; p++)
        moved = std::max(moved, std::fabs(a.positions[p][2] - still.positions[p][2]));
    EXPECT_GT(moved, 1.0f);
}

// The nets of a built scene, from the net model mkenviro writes.
class Nets : public ::testing::Test {
protected:
    std::vector<uint8_t> image;
    BEFILE_entry entries[BEFILE_ENTRIES] = {};
    BEFILE_table table{BEFILE_ENTRIES, entries, 0, {}};

    void SetUp() override
    {
        PITCH_clear();
        PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
        image = ravsrc::write(envsrc::netModel(PITCH_geometry));
        BEFILE_setTable(&table);
        entries[15].image = image.data();
        entries[15].imageSize = (int32_t)image.size();
        entries[15].fileData = image.data() + 4;
        RLIB_setoption(4, 14);
        RLIB_setup();
        std::memset(&BER_scene, 0, sizeof BER_scene);
        BER_scene.landmarks[BER_LM_LENGTH] = (float)PITCH_geometry.length;
        TIMER_testMode(1);
        STEPCLOCK_start();
        STEPCLOCK_tick();
        BER_initNets();
    }
    void TearDown() override
    {
        BER_freeNets();
        RLIB_purge();
        STEPCLOCK_stop();
        TIMER_testMode(0);
        BEFILE_setTable(nullptr);
    }
    // A drawn frame after the given timer ticks: the cloth iterations.
    static int frame(int timerTicks)
    {
        TIMER_testAdvance(timerTicks);
        STEPCLOCK_tick();
        BER_updateNets(11);
        return BER_getNetIterations();
    }
    static void hit()
    {
        int32_t payload[7] = {0, 0, 10 << 16, 0, 60 << 16, (2756 + 40) << 16, 1};
        BER_onNetHit(payload);
    }
};

TEST_F(Nets, IterationsPerFrameAndTheActiveTimeAfterHits)
{
    ASSERT_NE(BER_getNetCloth(), nullptr);
    EXPECT_EQ(frame(0), 480); // settling
    EXPECT_EQ(frame(10), 0);  // still until a hit
    hit();
    const uint32_t first = STEPCLOCK_getTotalTicks();
    EXPECT_EQ(frame(50), 11); // about 30 sixtieths: capped
    EXPECT_GT(STEPCLOCK_getFrameTicks(), 11);
    int n = frame(5);
    EXPECT_EQ(n, STEPCLOCK_getFrameTicks()); // one iteration a sixtieth
    while (STEPCLOCK_getTotalTicks() < first + 200) {
        n = frame(10);
        EXPECT_EQ(n, STEPCLOCK_getFrameTicks());
    }
    hit();
    const uint32_t second = STEPCLOCK_getTotalTicks();
    bool beyondFirst = false;
    while ((n = frame(10)) != 0) {
        EXPECT_EQ(n, STEPCLOCK_getFrameTicks());
        beyondFirst = beyondFirst || STEPCLOCK_getTotalTicks() > first + 300;
    }
    EXPECT_TRUE(beyondFirst);
    EXPECT_GE(STEPCLOCK_getTotalTicks(), second + 300);
    EXPECT_LT(STEPCLOCK_getTotalTicks(), second + 300 + 7);
    const NetCloth *c = BER_getNetCloth();
    uint8_t area[616];
    std::memset(area, 0x5A, sizeof area);
    BER_captureGoalState(area);
    for (int i = 0; i < 48; i++)
        EXPECT_EQ(area[i], 0x5A) << i;
    EXPECT_EQ(std::memcmp(area + 48, c->replay, NETCLOTH_REPLAY_BYTES), 0);
    EXPECT_EQ(area[615], 0x5A);
}

} // namespace
