// Drawing through the null driver: the vertex pipeline, group drawing,
// frames and scenes, levels of detail, attachment, split drawing and the
// transparency queue.
#include "rlibtest.h"

#include "cmn/clip.h"

#include <algorithm>

namespace {

// Runs small grid models through visibility, node transforms and drawing, and checks the calls
// that reach the null driver. Tests either take the stages by hand, in that order, or let
// RLIB_drawframe run a whole scene; the queue tests feed in screen triangles directly. Reading the
// driver's record also empties it, so a test reads it once just before the step it measures and
// once after. Attribute sets pushed on the library's shared state are popped again by the test
// that pushed them.
const char *gridSource = R"(
texture skin
material 255.0 255.0 255.0 0 0 0 255
object flat
node slot 0
node -1
part tile
mesh grid 20 20 3 1
skin 1 0
group skin
part high
mesh grid 20 20 1 1
at 0 0 0
skin 1 1
group skin
)";

// Adds a view, a depth range and a matching clip viewport to the library fixture, plus a helper
// that puts grid models in front of the eye.
class RlibDraw : public Rlib {
protected:
    void SetUp() override
    {
        Rlib::SetUp();
        // With 0.7854 (45 degrees) the right edge lies at x = z, so one unit at depth z covers
        // 319.5 / z pixels.
        RLIB_setview(0, 0, 640, 480, 0.7854f, 1.3333f);
        RLIB_setdepthrange(1, 1000);
        // The clipper holds its own limits as 1/z: 1 for the near depth of 1 and 1/1000 for the
        // far depth of 1000. They have to agree with the depth range set above.
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 1000);
    }
    // A model made from the grid source, standing at (x, y, z) before the
    // identity camera (looking along +z).
    RenderModel *grid(float x, float y, float z, PartGroup **parts = nullptr, int scene = 0)
    {
        // The image is built on the first call, and later models in the same test share it.
        if (!root)
            root = image(gridSource);
        RenderModel *m = RLIB_addmodel(root, "flat", scene, 0, 0, 0);
        PartGroup *g = RLIB_addparts(root, "", m, 0, 0);
        if (parts)
            *parts = g;
        RLIB_sharebuffers();
        RLIB_setmodelmatrix(m, 0, RLIB_makematrix(-1.5707963f, 0, 0, x, y, z)); // the grid faces the eye
        return m;
    }
    void *root = nullptr;
};

// Takes the recorded draws, all of them for a null name, and empties the record. A second call
// without new drawing returns nothing, and draws filtered out by name are lost too.
std::vector<NullDraw> draws(const char *name)
{
    std::vector<NullDraw> all = nullDraws(nullRecord()), some;
    for (NullDraw &d : all)
        if (!name || d.name == name)
            some.push_back(d);
    return some;
}

TEST_F(RlibDraw, AWhollyInsidePartGoesToTheDriverInOneMesh)
{
    PartGroup *g;
    RenderModel *m = grid(0, 0, 100, &g);
    ModelPart *p = RLIB_grouppart(g, 0);
    // 2 means the bounds are wholly inside the view. The same value goes to RLIB_drawpart below,
    // where it selects the path that needs no outcodes.
    EXPECT_EQ(RLIB_modelvisible(m), 2);
    RLIB_transformnodes(m, -1);
    // A marker value: if the draw computed any outcodes, the check on codes[0] below would see it
    // change.
    std::fill(p->buffer->codes.begin(), p->buffer->codes.end(), 0xEE);
    nullRecord();
    EXPECT_EQ(RLIB_drawpart(m->nodes.data(), p, 2), 2);
    std::vector<NullDraw> d = draws(nullptr);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "drawtrimesh");
    // The tile part has 3 x 1 cells of two triangles each.
    EXPECT_EQ(d[0].count, 6);
    EXPECT_EQ(p->buffer->codes[0], 0xEE); // no codes computed
    // The vertices are projected: the grid spans x -10..10 at depth 100.
    float lo = 1e9f, hi = -1e9f;
    for (const ClipVertex &v : d[0].vertices) {
        lo = std::min(lo, v.x);
        hi = std::max(hi, v.x);
        EXPECT_NEAR(v.rhw, 0.01f, 1e-5f);
    }
    EXPECT_NEAR(hi - lo, 20 * 319.5f / 100, 0.1f);
}

TEST_F(RlibDraw, RunsWriteACopyForEachSeam)
{
    // Command 1, one block of one sub-block on node 0: total 5 in runs 3, 0, 2.
    uint8_t bytes[64] = {};
    const uint8_t stream[] = {1, 1, 1, 0, 5, 3, 0, 2, 0};
    std::memcpy(bytes + 40, stream, sizeof stream);
    RavImage img{bytes, sizeof bytes};
    PartMesh mesh{};
    // An offset from the start of the image, matching where the stream was copied to, not a
    // pointer.
    mesh.skin = 40;
    int sources = 0, outputs = 0, last = 0;
    const char *why;
    ASSERT_EQ(RLIB_walkskin(img, &mesh, [](const SkinBlock &) {},
                            [&](int, int out, int copies, int) {
                                // One past the last slot written; being equal to the output count
                                // shows that the copies end exactly where the buffer does.
                                last = out + copies;
                                return true;
                            },
                            &sources, &outputs, &why),
              1);
    EXPECT_EQ(sources, 5);
    // Vertices in the first run are written once, in the second twice, in the third three times: 3
    // x 1 + 0 x 2 + 2 x 3 = 9.
    EXPECT_EQ(outputs, 9);
    EXPECT_EQ(last, 9);
}

TEST_F(RlibDraw, AVertexBehindTheEyeSendsItsTriangleToTheClipper)
{
    PartGroup *g;
    RenderModel *m = grid(0, 0, 5, &g); // spans z -5..15 once turned flat
    // Replaces the turned matrix with an unturned one: the grid lies flat 5 below the eye, and its
    // z runs from 5 - 10 to 5 + 10.
    RLIB_setmodelmatrix(m, 0, RLIB_makematrix(0, 0, 0, 0, -5, 5));
    ModelPart *p = RLIB_grouppart(g, 0);
    RLIB_transformnodes(m, -1);
    // Under the identity camera the local matrix is already the view-space one, so it can serve as
    // node 0 without a call to RLIB_modelvisible.
    m->nodes[0] = m->locals[0];
    nullRecord();
    EXPECT_EQ(RLIB_drawpart(m->nodes.data(), p, 1), 1);
    int behind = 0;
    for (int i = 0; i < p->buffer->count; i++) {
        // rhw is 1/z, so a negative value means behind the eye. Such a vertex must carry the near
        // code, or its triangle would be drawn from a mirrored projection instead of being cut.
        if (p->buffer->vertices[i].rhw < 0) {
            behind++;
            EXPECT_TRUE(p->buffer->codes[i] & CLIP_NEAR);
        }
    }
    // Guards against an empty test: without vertices behind the eye the checks would prove
    // nothing.
    EXPECT_GT(behind, 0);
    // Nothing behind the eye reaches the driver.
    int drawn = 0;
    for (const NullDraw &d : draws(nullptr)) {
        if (d.numbers.empty()) {
            for (const ClipVertex &v : d.vertices)
                EXPECT_GE(v.rhw, 0) << d.name;
        }
        // An indexed draw may carry the whole vertex buffer, including vertices behind the eye
        // that no triangle uses, so only the indexed ones are checked.
        for (unsigned n : d.numbers)
            EXPECT_GE(d.vertices[n].rhw, 0) << d.name;
        drawn++;
    }
    EXPECT_GT(drawn, 0);
}

// Draws a part with a light buffer filled by hand, so that the expected colours follow from known
// numbers and not from materials or light colours. Each call of the helper makes a new model with
// its own lights, so lights do not add up between calls.
class RlibLit : public RlibDraw {
protected:
    // The part lit by the given view-space light directions with a light
    // buffer of diffuse red 200 and ambient red 40 per light.
    ClipVertex litVertex(std::vector<std::array<float, 3>> dirs, float specular = 0)
    {
        PartGroup *g;
        RenderModel *m = grid(0, 0, 100, &g);
        ModelPart *p = RLIB_grouppart(g, 0);
        for (auto &d : dirs) {
            RenderLight *l = RLIB_newlight();
            RLIB_addlight(l, m);
            // Written directly in view space; RLIB_transformlights would derive it from the world
            // direction and a camera slot.
            std::copy(d.begin(), d.end(), l->viewDir);
        }
        TextureTable *t = p->table;
        t->lightBuffer.assign(1, LightBlock{});
        for (int i = 0; i < 4; i++) {
            t->lightBuffer[0].diffuse[0][i] = 200;
            t->lightBuffer[0].ambient[0][i] = 40;
            t->lightBuffer[0].alpha[i] = 0xFF000000u;
            // Unlike both the ambient 40 and the diffuse 200, so a vertex that takes the packed
            // colour can be recognised.
            t->lightBuffer[0].packed[i] = 0xFF070707u;
        }
        // Marks the buffer as made for the current frame, so that the draw uses these values
        // instead of building its own from the materials.
        t->lightStamp = rlib.frame;
        AttribSet spec;
        spec.set(RLIB_LIBRARY | RLIB_SPECULAR, RLIB_floatstate(specular));
        RLIB_pushattribs(&spec);
        Matrix34 flat;
        RLIB_identity(&flat); // normals (0, 1, 0) stay (0, 1, 0)
        flat.m[11] = 100;
        // One matrix for each of the two nodes that the source declares.
        std::vector<Matrix34> nodes(2, flat);
        RLIB_drawpart(nodes.data(), p, 2);
        RLIB_popattribs(&spec);
        return p->buffer->vertices[0];
    }
};

TEST_F(RlibLit, OneLightAndSeveralLights)
{
    ClipVertex v = litVertex({{0, 0.5f, 0.8660254f}});
    EXPECT_EQ((v.colour >> 16) & 0xFF, 140u); // rnd(0.5 x 200) + 40
    EXPECT_EQ(v.specular, 0xFF000000u);
    // The normal (0, 1, 0) gives a dot product of -0.2: the vertex faces away and takes the packed
    // colour as it stands, not ambient 40.
    v = litVertex({{0, -0.2f, 0.98f}});
    EXPECT_EQ(v.colour, 0xFF070707u); // row 7
    v = litVertex({{0, 1, 0}, {0, 1, 0}});
    EXPECT_EQ((v.colour >> 16) & 0xFF, 255u); // 40 + 200 + 200 saturates
}

TEST_F(RlibDraw, DepthBiasStepsTriangleByTriangle)
{
    PartGroup *g;
    RenderModel *m = grid(0, 0, 100, &g);
    AttribSet bias;
    // With this step each triangle's z comes out 1.0 further than the one before it.
    bias.set(RLIB_LIBRARY | RLIB_DEPTHSTEP, 32768);
    RLIB_pushattribs(&bias);
    RLIB_modelvisible(m);
    RLIB_transformnodes(m, -1);
    nullRecord();
    RLIB_drawparts(m, m->nodes.data(), 0, 0, 2);
    RLIB_popattribs(&bias);
    // Each triangle has its own offset, so the part arrives as single triangles and not as one
    // mesh.
    std::vector<NullDraw> d = draws("drawtri");
    ASSERT_GE(d.size(), 3u);
    float base = d[0].vertices[0].z;
    EXPECT_NEAR(d[1].vertices[0].z - base, 1.0f, 1e-3f);
    EXPECT_NEAR(d[2].vertices[0].z - base, 2.0f, 1e-3f);
}

TEST_F(RlibDraw, AnOddHandleIsNotDrawn)
{
    PartGroup *g;
    RenderModel *m = grid(0, 0, 100, &g);
    RlibTexRect odd{3, 1, 1, 0, 0};
    RLIB_setmaterialtexture(m, "skin", &odd);
    RLIB_modelvisible(m);
    RLIB_transformnodes(m, -1);
    nullRecord();
    RLIB_drawparts(m, m->nodes.data(), 0, 0, 2);
    EXPECT_TRUE(draws(nullptr).empty());
    RlibTexRect even{4, 1, 1, 0, 0};
    RLIB_setmaterialtexture(m, "skin", &even);
    // The model has not moved, so its visibility and nodes still hold and only the drawing is
    // repeated.
    RLIB_drawparts(m, m->nodes.data(), 0, 0, 2);
    std::string rec = nullRecord();
    EXPECT_TRUE(contains(rec, "settexture(4)")) << rec;
}

TEST_F(RlibLit, MaskFiftySevenWritesNoCoordinates)
{
    PartGroup *g;
    RenderModel *m = grid(0, 0, 100, &g);
    ModelPart *p = RLIB_grouppart(g, 0);
    for (int i = 0; i < 2; i++)
        RLIB_addlight(RLIB_newlight(), m);
    p->table->lightBuffer.assign(1, LightBlock{});
    p->table->lightStamp = rlib.frame;
    AttribSet spec;
    spec.set(RLIB_LIBRARY | RLIB_SPECULAR, RLIB_floatstate(1.0f));
    RLIB_pushattribs(&spec);
    RLIB_modelvisible(m);
    RLIB_transformnodes(m, -1);
    // -7 is a marker that no grid coordinate equals: where it survives a draw, the coordinates
    // were not written.
    for (ClipVertex &v : p->buffer->vertices)
        v.u = -7;
    RLIB_drawpart(m->nodes.data(), p, 1); // clipped: mask 57
    EXPECT_EQ(p->buffer->vertices[1].u, -7.0f);
    RLIB_drawpart(m->nodes.data(), p, 2); // inside: mask 56 copies them
    EXPECT_NE(p->buffer->vertices[1].u, -7.0f);
    RLIB_popattribs(&spec);
}

// At namespace scope because the callbacks are lambdas without captures. The test sets both to 0
// before use.
int pre = 0, post = 0;

TEST_F(RlibDraw, FramesScenesAndCallbacks)
{
    pre = post = 0;
    PartGroup *g;
    grid(0, 0, 100, &g, 0);
    RLIB_setscenecallback(0, [](int) { pre++; }, 0);
    RLIB_setscenecallback(0, [](int) { post++; }, 1);
    // Scene 1 is disabled below. Steps of 100 would make a callback from it stand out from scene
    // 0's steps of 1.
    RLIB_setscenecallback(1, [](int) { pre += 100; }, 0);
    RLIB_setscenecallback(1, [](int) { post += 100; }, 1);
    RLIB_enablescene(1, 0);
    nullRecord();
    EXPECT_EQ(RLIB_drawframe(), 2);
    EXPECT_EQ(pre, 0); // a first draw: no pre-draw callback and no parts
    EXPECT_EQ(post, 1);
    EXPECT_TRUE(draws(nullptr).empty());
    EXPECT_EQ(RLIB_drawframe(), 3);
    EXPECT_EQ(pre, 1);
    EXPECT_EQ(post, 2);
    // One model with two parts, drawn from the second frame on.
    EXPECT_EQ(draws("drawtrimesh").size(), 2u);
    // Clearing by library state 3.
    RLIB_attrib(RLIB_getscene(0), 2003, 2);
    RLIB_drawframe();
    std::string rec = nullRecord();
    EXPECT_TRUE(contains(rec, "window(3)\nclearwindow()\nwindow(2)")) << rec;
    RLIB_endframe();
    EXPECT_TRUE(contains(nullRecord(), "pageflip"));
}

TEST_F(RlibDraw, LevelsOfDetailHoldBetweenTheirRanges)
{
    RenderModel *m = grid(0, 0, 100);
    RenderModel *two = RLIB_loadmodel(root, "flat", 0, 0, 2, 0, 0, 0);
    // The two ranges overlap from 80 to 100, and inside the overlap the current row is kept.
    RLIB_setlodrange(two, 0, 0, 0, 100);
    RLIB_setlodrange(two, 0, 1, 80, 1000);
    const float scale = RLIB_projection()->distanceScale;
    struct Step {
        float d;
        int row;
    };
    // 90 lies in both ranges and keeps row 0; 120 is past row 0's limit and gives 1; 90 again
    // keeps 1; 50 is below row 1's start and gives 0; 5000 is past both and gives the far row.
    const Step steps[] = {{90, 0}, {120, 1}, {90, 1}, {50, 0}, {5000, 1}};
    for (const Step &s : steps) {
        // The selection compares midZ times the distance scale, so dividing here makes s.d the
        // distance compared, whatever the projection.
        two->midZ = s.d / scale;
        RLIB_selectlod(two, -1);
        EXPECT_EQ(two->row, s.row) << s.d;
    }
    m->midZ = 1e30f; // one row spans every distance
    RLIB_selectlod(m, -1);
    EXPECT_EQ(m->row, 0);
}

TEST_F(RlibDraw, AnAttachedModelFollowsItsParent)
{
    RenderModel *parent = grid(30, 0, 200);
    RLIB_neednode(parent, 1);
    RenderModel *child = grid(0, 0, 0);
    // The attribute holds an integer, so the parent's pointer is stored as one; the parent has to
    // outlive this use.
    RLIB_setattrib(RLIB_getmodelattribs(child), RLIB_LIBRARY | RLIB_PARENT, reinterpret_cast<std::intptr_t>(parent));
    RLIB_setattrib(RLIB_getmodelattribs(child), RLIB_LIBRARY | RLIB_PARENTNODE, 1);
    // The parent is looked up in the attributes in force, so the child's own set has to be pushed
    // around the call.
    RLIB_pushattribs(child->attribs);
    // The child is asked first, while the parent has not been tested yet, so the result cannot
    // lean on an earlier call for the parent.
    int r = RLIB_modelvisible(child);
    RLIB_popattribs(child->attribs);
    EXPECT_EQ(r, RLIB_modelvisible(parent));
    EXPECT_EQ(child->midZ, parent->midZ);
    for (int k = 0; k < 12; k++)
        EXPECT_EQ(child->nodes[0].m[k], parent->nodes[1].m[k]);
    EXPECT_EQ(RLIB_isvisible(child), 1);
}

TEST_F(RlibDraw, SplitDrawingNearAndFar)
{
    grid(0, 0, 100);
    grid(10, 0, 300);
    auto frame = [&](float split) {
        RLIB_attribf(RLIB_getscene(0), 2013, split * RLIB_projection()->distanceScale);
        // A scene's first draw shows no parts, so the flag is reset to make this frame draw its
        // models.
        RLIB_getscene(0)->firstDraw = 0;
        nullRecord();
        RLIB_drawframe();
        return nullRecord();
    };
    // Every model nearer than the split: all in the near pass, depth cleared first.
    std::string rec = frame(5000);
    EXPECT_TRUE(contains(rec, "window(3)\nclearwindow()\nwindow(2)")) << rec;
    // Two models of two parts each.
    EXPECT_EQ(nullDraws(rec).size(), 4u);
    // Every model beyond it: the far pass only.
    rec = frame(10);
    EXPECT_FALSE(contains(rec, "window(3)")) << rec;
    EXPECT_EQ(nullDraws(rec).size(), 4u);
    // Between them: the far one first, then the depth cleared, then the near one.
    rec = frame(200);
    // The depth clear divides the record: draws before it belong to the far pass, draws after it
    // to the near pass.
    std::size_t clear = rec.find("window(3)");
    // Has to stop the test here, since substr would throw on npos.
    ASSERT_NE(clear, std::string::npos);
    EXPECT_EQ(nullDraws(rec.substr(0, clear)).size(), 2u);
    EXPECT_EQ(nullDraws(rec.substr(clear)).size(), 2u);
}

// Triangles at given depths, one triangle a group of three vertices.
void queueDepths(std::vector<ClipVertex> &v, std::initializer_list<float> depths)
{
    for (float z : depths) {
        std::size_t first = v.size();
        v.resize(first + 3);
        // All three vertices get the same z, so the sort key does not depend on which of them it
        // is taken from. The corners (0, 0), (10, 0) and (20, 10) give a real area, which the
        // culling test needs.
        for (int k = 0; k < 3; k++)
            v[first + k] = ClipVertex{static_cast<float>(10 * k), static_cast<float>(10 * (k == 2)), z, 1, 0, 0, 0, 0};
    }
}

TEST_F(RlibDraw, TheQueueDrawsBackToFront)
{
    RLIB_resetqueue();
    std::vector<ClipVertex> v;
    queueDepths(v, {0.2f, 0.9f, 0.5f, 0.5f});
    // Vertex 9 is the first of the fourth triangle (3 x 3); its x tells two triangles of equal
    // depth apart.
    v[9].x = 77; // the second of the equal pair
    const uint16_t idx[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    RLIB_queuetris(v.data(), nullptr, 12, 4, idx);
    RLIB_sortqueue();
    nullRecord();
    RLIB_drawqueue();
    std::vector<NullDraw> d = draws("drawtri");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_FLOAT_EQ(d[0].vertices[0].z, 0.9f);
    EXPECT_FLOAT_EQ(d[1].vertices[0].z, 0.5f);
    EXPECT_EQ(d[1].vertices[0].x, 0.0f); // equal keys in queueing order
    EXPECT_EQ(d[2].vertices[0].x, 77.0f);
    EXPECT_FLOAT_EQ(d[3].vertices[0].z, 0.2f);
    // Option 18: nothing drawn, and the next scene's reset empties it.
    RLIB_setoption(18, 1);
    RLIB_drawqueue();
    EXPECT_TRUE(draws(nullptr).empty());
    RLIB_setoption(18, 0);
    RLIB_resetqueue();
    EXPECT_EQ(RLIB_queuekeys(), 0);
}

TEST_F(RlibDraw, QueueBatchesCodesAndCulling)
{
    RLIB_resetqueue();
    std::vector<ClipVertex> v;
    std::vector<uint16_t> idx;
    // One more than the 64 triangles of a batch, so the last one opens a second batch.
    for (int t = 0; t < 65; t++) {
        queueDepths(v, {0.5f});
        for (int k = 0; k < 3; k++)
            idx.push_back(static_cast<uint16_t>(3 * t + k));
    }
    RLIB_queuetris(v.data(), nullptr, static_cast<int>(v.size()), 65, idx.data());
    ASSERT_EQ(RLIB_queuekeys(), 65);
    // Above the 16 depth bits a key holds the batch in 10 bits and the triangle within it in 6.
    // Triangle 64 is batch 1, triangle 0; triangle 63 is batch 0, triangle 63.
    EXPECT_EQ(RLIB_queuekey()[64] >> 16, 1u); // batch 1, triangle 0
    EXPECT_EQ(RLIB_queuekey()[63] >> 16, 0u | 63u << 10);
    // All three codes sharing a bit: not queued.
    RLIB_resetqueue();
    // The first triangle has 4 & 4 & 4 = 4 and is wholly outside one edge. The second has 4 & 0 &
    // 4 = 0, so it may cross the view and is kept.
    uint8_t codes[6] = {4, 4, 4, 4, 0, 4};
    RLIB_queuetris(v.data(), codes, 6, 2, idx.data());
    EXPECT_EQ(RLIB_queuekeys(), 1);
    // Culling while queueing; the queue itself draws with culling off.
    RLIB_resetqueue();
    AttribSet cull;
    cull.set(KARVEN_STATE_CULL, 2);
    RLIB_pushattribs(&cull);
    // The same triangle in both windings, so culling drops exactly one of them.
    const uint16_t both[6] = {0, 1, 2, 0, 2, 1};
    RLIB_queuetris(v.data(), nullptr, 3, 2, both);
    EXPECT_EQ(RLIB_queuekeys(), 1);
    // Sends the pushed cull state to the driver before the record is emptied, so the setstate
    // found below comes from the queue's own drawing.
    RLIB_flushstate();
    nullRecord();
    RLIB_drawqueue();
    std::string rec = nullRecord();
    EXPECT_TRUE(contains(rec, "setstate(2,0)")) << rec;
    RLIB_popattribs(&cull);
    // Keys beyond the far plane are held below the batch number.
    RLIB_resetqueue();
    // Scaled by 65535 without a limit, 5.0 would give 327675, which spills 4 into the batch bits
    // and would point the key at the wrong batch.
    v[0].z = v[1].z = v[2].z = 5.0f;
    RLIB_queuetris(v.data(), nullptr, 3, 1, idx.data());
    EXPECT_EQ(RLIB_queuekey()[0], 65535u);
}

} // namespace
