// The goals: two frames and two soft nets. Both net models are instances of
// one model file and share its vertex array; the cloth runs once, in the
// space of the goal at +z, and writes the array each drawn frame. A hit on
// the far goal is mirrored into that space. The cloth's shape goes into
// every replay snapshot and comes back from it while a replay shows.
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/texpage.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "render/netcloth.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/event.h"
#include "shell/session.h"
#include "shell/stepclock.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int ROW_NET = 15, ROW_FRAME = 16, ROW_NET_SHAPES = 17, ROW_NET_PAGES = 18;
constexpr int NET_SCENE = 11;
// Run in one go in the first update, so the net has sagged into shape before it is first written
// out.
constexpr int SETTLE_ITERATIONS = 480;
constexpr int MAX_ITERATIONS = 11;
constexpr int ACTIVE_TICKS = 300;
// Where the net's bytes begin in a capture area; the writer and the reader must agree on it.
constexpr int CAPTURE_OFFSET = 48;
constexpr float PI = 3.14159265358979f;

// The cloth's buffers are owned here and released by freeBuffers, while mesh points into the
// model's own vertices and is not freed. The ready flag goes up only when the whole set-up has
// succeeded, and the update, the hit and the capture all test it.
struct Nets {
    NetCloth cloth;
    RenderModel *models[4]; // net A (+z), net B (-z), frame C (+z), frame D (-z)
    float *mesh;            // the shared vertex array, 3 floats a vertex
    int ready;
    int settle;
    // Compared through a signed difference, which survives the counter's wrap: now 0xFFFFFFF0 and
    // end 0x10 give -32, so the net still moves.
    uint32_t activeUntil;
    int lastIterations;
};
Nets nets;

void freeBuffers()
{
    NetCloth &c = nets.cloth;
    MEM_free(c.links);
    MEM_free(c.props);
    MEM_free(c.positions);
    MEM_free(c.start);
    MEM_free(c.replay);
    // Also nulls the pointers, so nothing freed can be reached through the cloth.
    std::memset(&c, 0, sizeof c);
}

RenderModel *addGoalModel(void *root, float angle, float z)
{
    RenderModel *m = RLIB_addmodel(root, "", NET_SCENE, 0, 0, 0);
    if (!m)
        return nullptr;
    RLIB_addparts(root, "", m, 0, 0);
    RLIB_setmodelmatrix(m, 0, RLIB_makematrix(0.0f, angle, 0.0f, 0.0f, 0.0f, z));
    return m;
}

// Stores the model through out even when it is null, and returns the part group, from which the
// set-up gets the vertex array.
PartGroup *addNet(void *root, float angle, float z, TexSlot *slot, RenderModel **out)
{
    RenderModel *m = RLIB_addmodel(root, "", NET_SCENE, 0, 0, 0);
    *out = m;
    if (!m)
        return nullptr;
    AttribSet *a = RLIB_getmodelattribs(m);
    RLIB_attrib(a, 1010, 2);
    RLIB_attrib(a, 2002, 1);
    RLIB_attrib(a, 1002, 0);
    RLIB_attrib(a, 1011, 3);
    PartGroup *g = RLIB_addparts(root, "", m, 0, 0);
    RLIB_setmodelmatrix(m, 0, RLIB_makematrix(0.0f, angle, 0.0f, 0.0f, 0.0f, z));
    if (slot)
        TEXPAGE_bindMaterial(m, "nett", slot);
    return g;
}

// All or nothing: if one buffer is missing, the others are given back and 0 is returned.
int allocCloth()
{
    NetCloth &c = nets.cloth;
    c.links = static_cast<NetLinks *>(MEM_alloc("netlinks", (int)sizeof(NetLinks) * NETCLOTH_CELLS, 0));
    c.props = static_cast<NetPoint *>(MEM_alloc("netprops", (int)sizeof(NetPoint) * NETCLOTH_CELLS, 0));
    c.positions = static_cast<float(*)[4]>(MEM_alloc("netpoints", 16 * NETCLOTH_CELLS, 0));
    c.start = static_cast<float(*)[4]>(MEM_alloc("netstartpoints", 16 * NETCLOTH_CELLS, 0));
    c.replay = static_cast<int8_t *>(MEM_alloc("replaypoints", NETCLOTH_REPLAY_BYTES, 0));
    if (!c.links || !c.props || !c.positions || !c.start || !c.replay) {
        freeBuffers();
        return 0;
    }
    // Grid cells that no mesh vertex maps to keep these zeros.
    std::memset(c.positions, 0, 16 * NETCLOTH_CELLS);
    std::memset(c.replay, 0, NETCLOTH_REPLAY_BYTES);
    return 1;
}

// Entry i of the order names the grid cell of vertex i. The grid has four floats a point and the
// mesh three, so the fourth is dropped.
void writeMesh()
{
    const int *order = NETCLOTH_meshOrder();
    for (int i = 0; i < NETCLOTH_POINTS; i++)
        std::memcpy(&nets.mesh[3 * i], nets.cloth.positions[order[i]], 3 * sizeof(float));
}

void onNetHit(int, const void *payload)
{
    BER_onNetHit(payload);
}

} // namespace

// Words 0 to 2 are the velocity and 3 to 5 the position, in 16.16 fixed point, so 65536 is 1.0.
// The results are measured from the goal line.
void BER_netHitToNetSpace(const int32_t *words, float halfLength, float q[3], float v[4])
{
    for (int i = 0; i < 3; i++) {
        v[i] = (float)words[i] / 65536.0f;
        q[i] = (float)words[3 + i] / 65536.0f;
    }
    v[3] = 0.0f;
    if (q[2] < 0.0f) {
        // The far goal, turned half a turn about y into the near one's space.
        q[0] = -q[0];
        v[0] = -v[0];
        // With a half length of 5000, a hit at z -5100 becomes 100, just as one at 5100 does for
        // the near goal.
        q[2] = std::fabs(q[2] + halfLength);
        v[2] = -v[2];
    } else {
        q[2] -= halfLength;
    }
}

// Each stage can fail without undoing the one before: without a net model the frames still stand,
// and without a cloth the nets are drawn but do not move. Clearing the state drops the cloth's
// pointers, so an earlier cloth must be released with BER_freeNets first.
void BER_initNets()
{
    std::memset(&nets, 0, sizeof nets);
    const float hl = BER_scene.landmarks[BER_LM_LENGTH] / 2;
    void *netRoot = BER_getModelFile(ROW_NET);
    void *frameRoot = BER_getModelFile(ROW_FRAME);
    const BEFILE_entry *pages = BEFILE_getEntry(ROW_NET_PAGES);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
    if (const void *shapes = BEFILE_getData(ROW_NET_SHAPES)) {
        TEXPAGE_assignShapes(shapes);
        TEXPAGE_createTextures();
    }
    TexSlot *nett = TEXPAGE_findSlot("DEFAULT", "nett");
    TexSlot *sbar = TEXPAGE_findSlot("DEFAULT", "sbar");
    if (frameRoot) {
        // The frames are turned the opposite way to the nets: here the one at +z gets the half
        // turn, while among the nets it is the one at -z.
        const float angles[2] = {PI, 0.0f}, zs[2] = {hl, -hl};
        for (int k = 0; k < 2; k++) {
            RenderModel *m = addGoalModel(frameRoot, angles[k], zs[k]);
            nets.models[2 + k] = m;
            if (!m)
                continue;
            RLIB_attrib(RLIB_getmodelattribs(m), 1002, 0);
            if (sbar)
                TEXPAGE_bindMaterial(m, "sbar", sbar);
        }
    }
    if (!netRoot)
        return;
    addNet(netRoot, 0.0f, hl, nett, &nets.models[0]);
    PartGroup *shared = addNet(netRoot, PI, -hl, nett, &nets.models[1]);
    float *positions = nullptr;
    const int count = RLIB_getgroupmesh(shared, &positions, nullptr);
    // The count must match exactly, since writeMesh writes NETCLOTH_POINTS vertices through this
    // pointer.
    if (count != NETCLOTH_POINTS || !positions) {
        PRINT_print(PRINT_GRAPHICS, "BER_initNets - the net model has %d vertices, not %d: the nets stay still\n",
                    count, NETCLOTH_POINTS);
        return;
    }
    if (!allocCloth())
        return;
    NetCloth &c = nets.cloth;
    nets.mesh = positions;
    nets.settle = 1;
    c.rows = NETCLOTH_ROWS;
    c.columns = NETCLOTH_COLUMNS;
    const int *order = NETCLOTH_meshOrder();
    // The reverse of writeMesh: model vertices go to their grid cells.
    for (int i = 0; i < NETCLOTH_POINTS; i++)
        std::memcpy(c.positions[order[i]], &positions[3 * i], 3 * sizeof(float));
    // Has to follow the loop above, so that the start shape is the model's own.
    std::memcpy(c.start, c.positions, 16 * NETCLOTH_CELLS);
    int types[NETCLOTH_CELLS];
    NETCLOTH_netTypes(types);
    NETCLOTH_init(&c, types, 0.5f, 300.0f, 2.5f, 1.08f, -25.0f, NETCLOTH_END_ROWS, NETCLOTH_END_COLUMNS);
    nets.ready = 1;
    RLIB_setscenecallback(NET_SCENE, BER_updateNets, 0);
    EVENT_subscribe(EVENT_BALL_HIT_FRAME, 28, onNetHit);
}

// The scene callback stays registered, but with ready at 0 it returns at once.
void BER_freeNets()
{
    freeBuffers();
    nets.ready = 0;
    nets.mesh = nullptr;
}

// One source of movement is chosen per frame: settling first, then a showing replay, then live
// steps after a hit. If none applies, the cloth rests.
void BER_updateNets(int)
{
    nets.lastIterations = 0;
    if (!nets.ready)
        return;
    NetCloth &c = nets.cloth;
    if (nets.settle) {
        for (int i = 0; i < SETTLE_ITERATIONS; i++)
            NETCLOTH_step(&c);
        nets.settle = 0;
        nets.lastIterations = SETTLE_ITERATIONS;
    } else if (SESSION_isReplayShowing()) {
        uint8_t *area = nullptr;
        REPLAY_getCaptureArea(&area);
        // No snapshot to show: the net keeps its last shape.
        if (area)
            NETCLOTH_setFromReplay(&c, reinterpret_cast<const int8_t *>(area + CAPTURE_OFFSET));
    } else if ((int32_t)(STEPCLOCK_getTotalTicks() - nets.activeUntil) < 0) {
        int n = STEPCLOCK_getFrameTicks();
        // One step a tick, at most 11: a frame of 20 ticks runs 11 and the rest are not made up.
        n = n < 0 ? 0 : n > MAX_ITERATIONS ? MAX_ITERATIONS : n;
        for (int i = 0; i < n; i++)
            NETCLOTH_step(&c);
        nets.lastIterations = n;
    }
    // Written on every frame once ready, even when no step was run.
    writeMesh();
}

// Reads six 32-bit words from the payload. Both goals feed the one cloth, so a hit on either moves
// both nets. Each hit starts the 300 ticks of movement anew.
void BER_onNetHit(const void *payload)
{
    if (!nets.ready)
        return;
    int32_t words[6];
    std::memcpy(words, payload, sizeof words);
    float q[3], v[4];
    BER_netHitToNetSpace(words, BER_scene.landmarks[BER_LM_LENGTH] / 2, q, v);
    NETCLOTH_hit(&nets.cloth, q, v);
    nets.activeUntil = STEPCLOCK_getTotalTicks() + ACTIVE_TICKS;
}

// For the last update: 480 after settling, 0 to 11 after a hit, and 0 at rest or during a replay.
int BER_getNetIterations()
{
    return nets.lastIterations;
}

const NetCloth *BER_getNetCloth()
{
    return nets.ready ? &nets.cloth : nullptr;
}

// 0 and 1 are the nets, 2 and 3 the frames, with the goal at +z first in each pair. Null also
// stands for a model that could not be added.
RenderModel *BER_getGoalModel(int i)
{
    return i >= 0 && i < 4 ? nets.models[i] : nullptr;
}

// The area must hold NETCLOTH_REPLAY_BYTES from the offset on. Without a cloth the bytes are
// zeroed, so the snapshot holds no leftovers.
void BER_captureGoalState(uint8_t *area)
{
    if (nets.ready)
        NETCLOTH_getReplayBytes(&nets.cloth, reinterpret_cast<int8_t *>(area + CAPTURE_OFFSET));
    else
        std::memset(area + CAPTURE_OFFSET, 0, NETCLOTH_REPLAY_BYTES);
}

// Does not depend on the nets being ready, as the callback copes with either case.
void BER_initGoalCapture()
{
    REPLAY_setCaptureCallback(BER_captureGoalState);
}
