// Model files and the objects made from them: the check, the round trip
// from source text, models, parts, rows, buffers, texture bindings and the
// choice of animation frames.
#include "rlibtest.h"

#include "cmn/texpage.h"
#include "tools/common/toolfile.h"

#include <cfloat>
#include <map>

namespace {

using RlibModel = Rlib;

// A failed read only records a test failure, since EXPECT does not stop the test. The function
// still returns a string, so the callers assert on the parse that follows.
std::string readSource(const char *name)
{
    std::vector<uint8_t> text;
    EXPECT_TRUE(TOOL_readFile(std::string(KAVO_SOURCE_DIR) + "/datasrc/models/" + name, text));
    return std::string(text.begin(), text.end());
}

// The output vertex's source vertex, from the skin stream.
std::vector<int> sourceOf(const ModelPart *p)
{
    // Output vertices start at -1, so one that the skin walk never reaches shows up later as a
    // missing source instead of passing for source vertex 0.
    std::vector<int> of(p->frames()[0].outputCount, -1);
    int s, o;
    const char *why;
    RLIB_walkskin(
        *p->image, p->mesh, [](const SkinBlock &) {},
        [&](int src, int out, int copies, int) {
            // The copies of one source vertex lie side by side in the output: source 5 at output 7
            // with 2 copies fills of[7] and of[8] with 5.
            for (int k = 0; k < copies; k++)
                of[out + k] = src;
            return true;
        },
        &s, &o, &why);
    return of;
}

// Reads one source text by two routes. The parser and the builder supply the expected values in
// src and built, the loaders supply the values in m and g, and the loop compares them part by
// part. The later checks look up attributes and walk the skin streams of the same four parts.
TEST_F(RlibModel, WhatTheTextGivesReadsBack)
{
    ravsrc::Source src;
    std::string error;
    std::string text = readSource("test.txt");
    ASSERT_TRUE(ravsrc::parse(text, src, error)) << error;
    std::vector<ravsrc::Built> built;
    void *root = image(text, &built);
    RenderModel *m = RLIB_loadmodel(root, "FIG", 0, 1, 1, 1, 2, 0); // prefix, case ignored
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->nodeCount, 3);
    EXPECT_EQ(m->nodeRecords()[2].parent, -1);
    EXPECT_FLOAT_EQ(m->locals[2].m[9], 10.0f); // the default matrices
    EXPECT_FLOAT_EQ(m->locals[1].m[10], 30.0f);
    std::intptr_t v;
    // Attribute ids carry RLIB_LIBRARY for library states; without that flag the same number would
    // name a driver state.
    ASSERT_TRUE(RLIB_findattrib(RLIB_getmodelattribs(m), RLIB_LIBRARY | 0, &v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(RLIB_getscene(1)->models.size(), 1u);
    EXPECT_EQ(RLIB_getscene(1)->models[0].instances, 1);
    PartGroup *g = RLIB_addparts(root, "", m, 0, 0);
    ASSERT_EQ(RLIB_partcount(g), 4);
    const TextureTable *t = m->tables[0];
    ASSERT_EQ(t->nameCount, 2);
    EXPECT_STREQ(t->image->text(t->names[1]), "ball");
    ASSERT_EQ(t->materialCount, 2);
    EXPECT_EQ(t->materials[1].alpha, 128);
    EXPECT_EQ(t->materials[1].addRed, 40);
    // One index serves the loaded group, the parsed parts and the built parts alike, so this loop
    // also relies on the loader keeping the order of the source. The name check is what reveals a
    // change of order.
    for (int i = 0; i < 4; i++) {
        const ModelPart *p = RLIB_grouppart(g, i);
        const ravsrc::Part &sp = src.parts[i];
        const ravsrc::Built &b = built[i];
        EXPECT_STREQ(p->name, sp.name.c_str());
        const MeshFrame &f0 = p->frames()[0];
        ASSERT_EQ(f0.sourceCount, b.vertices.size()) << p->name;
        ASSERT_EQ(static_cast<int>(f0.outputCount), b.outputCount) << p->name;
        // A mesh has one frame more than its key frames, because frame 0 comes before them and
        // doubles as the place where blended positions are written. Five key frames therefore make
        // six frames.
        EXPECT_EQ(p->mesh->frameCount, static_cast<uint32_t>(sp.keyFrames + 1));
        EXPECT_EQ(p->mesh->groupCount, sp.groups.size());
        EXPECT_EQ(f0.colourCount, b.colours.size());
        // Positions are stored per source vertex and texture coordinates per output vertex. This
        // map joins the two, so that a corner's index can be followed to both.
        std::vector<int> of = sourceOf(p);
        const float *pos = p->image->at<const float>(f0.positions, 3 * f0.sourceCount);
        // The second word of the uv record is itself an offset, which leads to two floats for each
        // output vertex.
        const float *uv = p->image->at<const float>(p->image->at<const uint32_t>(f0.uvRecord, 2)[1], 2 * f0.outputCount);
        // Every triangle of every group: the same corners in the same order.
        for (uint32_t gi = 0; gi < p->mesh->groupCount; gi++) {
            const GroupRecord &gr = p->groups()[gi];
            const uint16_t *idx = p->image->at<const uint16_t>(gr.indices, gr.indexCount);
            ASSERT_EQ(gr.indexCount, b.tris[gi].size());
            for (uint32_t k = 0; k < gr.indexCount; k++) {
                const ravsrc::Corner &c = b.tris[gi][k];
                const ravsrc::Vertex &want = b.vertices[c.vertex];
                // A group index names an output vertex. With idx[k] = 8 and of[8] = 5, the
                // position is read from pos[15] to pos[17] and the coordinates from uv[16] and
                // uv[17].
                int out = idx[k], s = of[out];
                ASSERT_GE(s, 0);
                for (int a = 0; a < 3; a++)
                    ASSERT_FLOAT_EQ(pos[3 * s + a], b.framePositions[0][3 * s + a]);
                // The parsed vertex is compared directly only for parts without key frames. Parts
                // that have them are held to the built positions of frame 0 alone.
                if (sp.keyFrames == 0) {
                    for (int a = 0; a < 3; a++)
                        ASSERT_FLOAT_EQ(pos[3 * s + a], want.p[a]) << p->name;
                }
                // A vertex that carries several texture coordinates has one output copy for each,
                // and the corner's copy number tells which pair this output must hold.
                ASSERT_FLOAT_EQ(uv[2 * out], want.uv[c.copy].first) << p->name << " " << k;
                ASSERT_FLOAT_EQ(uv[2 * out + 1], want.uv[c.copy].second);
            }
            std::intptr_t tex = -1;
            // A negative texture number means that the source group names no texture, so there is
            // no attribute to look for.
            if (sp.groups[gi].texture >= 0) {
                ASSERT_TRUE(RLIB_findattrib(p->groupSets[gi], KARVEN_STATE_TEXTURE, &tex));
                EXPECT_EQ(tex, sp.groups[gi].texture);
            }
        }
    }
    // Library states 4 and 5 on the main row's parts.
    ASSERT_TRUE(RLIB_findattrib(RLIB_grouppart(g, 0)->attribs, RLIB_LIBRARY | RLIB_HANDLES, &v));
    // The attribute value is an address cast to an integer. It must point into this model's own
    // table, which is why the address is compared and not the contents.
    EXPECT_EQ(v, reinterpret_cast<std::intptr_t>(&t->handles));
    ASSERT_TRUE(RLIB_findattrib(RLIB_grouppart(g, 3)->attribs, RLIB_LIBRARY | RLIB_MATERIALS, &v));
    EXPECT_EQ(v, reinterpret_cast<std::intptr_t>(t->materials));
    ASSERT_TRUE(RLIB_findattrib(RLIB_grouppart(g, 3)->attribs, RLIB_LIBRARY | RLIB_ANIMMODE, &v));
    EXPECT_EQ(v, 2);
    // The skin commands 2, 3 and 4 with their weights; the body's seam copies.
    const char *commands[4] = {"2:1", "3:1", "4:1", "1:1"};
    for (int i = 0; i < 4; i++) {
        int seen[5] = {};
        float w0 = 0;
        int s, o, most = 0;
        const char *why;
        const ModelPart *p = RLIB_grouppart(g, i);
        RLIB_walkskin(
            *p->image, p->mesh,
            [&](const SkinBlock &b) {
                seen[b.command]++;
                // A block without a weight list counts as weight 1, which is the value expected of
                // part 3. The variable keeps the first weight of the last block walked.
                w0 = b.weights ? b.weights[0] : 1;
            },
            [&](int, int, int copies, int) {
                most = std::max(most, copies);
                return true;
            },
            &s, &o, &why);
        EXPECT_EQ(std::to_string(commands[i][0] - '0') + ":" + std::to_string(seen[commands[i][0] - '0']),
                  commands[i]);
        EXPECT_FLOAT_EQ(w0, i == 0 ? 0.75f : i == 1 ? 0.5f : i == 2 ? 0.4f : 1.0f);
        if (i == 0) {
            EXPECT_EQ(most, 2);
        } else if (i == 1) {
            EXPECT_EQ(most, 10); // the sphere's poles
        }
    }
    // The body's two materials by height.
    std::map<int, int> materials;
    int s, o;
    const char *why;
    RLIB_walkskin(
        *RLIB_grouppart(g, 0)->image, RLIB_grouppart(g, 0)->mesh, [](const SkinBlock &) {},
        [&](int, int, int, int material) {
            // The last argument is the material number for the vertices just visited. Only the
            // number of different materials is checked, not how the vertices are shared out
            // between them.
            materials[material]++;
            return true;
        },
        &s, &o, &why);
    EXPECT_EQ(materials.size(), 2u);
}

// Starts from a file that passes the check and spoils one thing at a time in a fresh copy. A
// refusal can then come only from that one change, and the good image stays usable as the source
// of offsets for the next case.
TEST_F(RlibModel, AnyOffsetPointedOutsideIsRefused)
{
    ravsrc::Source src;
    std::string error;
    ASSERT_TRUE(ravsrc::parse(readSource("test.txt"), src, error));
    std::vector<uint8_t> good = ravsrc::write(src);
    char why[96];
    ASSERT_EQ(RLIB_checkmodelfile(good.data(), good.size(), why, sizeof why), 1) << why;
    uint32_t list;
    // The file's first word is the offset of a list ended by a zero. Each entry in the list is the
    // position of a word that itself holds an offset.
    std::memcpy(&list, good.data(), 4);
    int fields = 0;
    for (uint32_t at = list;; at += 4) {
        uint32_t field;
        std::memcpy(&field, good.data() + at, 4);
        if (!field)
            break;
        std::vector<uint8_t> bad = good;
        // The file size is the smallest offset that lies outside, one past the last byte, so a
        // check that is off by one would let it through.
        uint32_t outside = static_cast<uint32_t>(bad.size());
        std::memcpy(bad.data() + field, &outside, 4);
        EXPECT_EQ(RLIB_checkmodelfile(bad.data(), bad.size(), why, sizeof why), 0) << "field at " << field;
        fields++;
    }
    // Guards the loop above: a list that ended at once would leave it with nothing to test and no
    // failure.
    EXPECT_GT(fields, 40);
    // Counts, records and streams that do not fit.
    auto patched = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + at, &value, 4);
        return RLIB_checkmodelfile(bad.data(), bad.size(), why, sizeof why);
    };
    // The root follows the leading word, so its fields need an added 4 when they are patched. The
    // offsets stored in the file count from its first byte and can be passed to patched as they
    // are.
    const RavRoot *root = reinterpret_cast<const RavRoot *>(good.data() + 4);
    EXPECT_EQ(patched(4 + 24, root->entryCount + 1000), 0);
    EXPECT_EQ(patched(4 + 16, 0), 0) << "material numbers beyond the records";
    RavImage img{good.data(), good.size()};
    const NameEntry *entries = img.at<const NameEntry>(root->entries, root->entryCount);
    // Entry 4 is read as a part mesh and entry 0, further down, as a model object. These indices
    // depend on the order of test.txt, so adding an entry ahead of them there would break the
    // casts.
    const PartMesh *flag = img.at<const PartMesh>(entries[4].object);
    const MeshFrame *f0 = img.at<const MeshFrame>(flag->frames, 1);
    uint32_t meshAt = entries[4].object, frameAt = flag->frames;
    // Raising the output count by one leaves the skin stream one vertex short, and lowering the
    // source count by one leaves it one too long. Both disagreements have to be noticed, not just
    // reads past the end.
    EXPECT_EQ(patched(frameAt + 16, f0->outputCount + 1), 0) << "output count";
    EXPECT_EQ(patched(frameAt, f0->sourceCount - 1), 0) << "source count";
    EXPECT_EQ(patched(meshAt + 64, 7), 0) << "frame table count";
    const GroupRecord *gr = img.at<const GroupRecord>(flag->groups, 1);
    std::vector<uint8_t> bad = good;
    // Only the first index of the group is changed. Indices are 16 bits wide, so two bytes are
    // copied and its neighbour keeps its value.
    uint16_t big = 60000;
    std::memcpy(bad.data() + gr->indices, &big, 2);
    EXPECT_EQ(RLIB_checkmodelfile(bad.data(), bad.size(), why, sizeof why), 0);
    EXPECT_STREQ(why, "group index beyond the output vertices");
    bad = good;
    bad[flag->skin] = 9;
    EXPECT_EQ(RLIB_checkmodelfile(bad.data(), bad.size(), why, sizeof why), 0);
    const ModelObject *figure = img.at<const ModelObject>(entries[0].object);
    // Parents are relative, so -5 in the first node would point before the start of the node
    // array.
    int32_t far = -5;
    bad = good;
    std::memcpy(bad.data() + figure->nodes + 52, &far, 4);
    EXPECT_EQ(RLIB_checkmodelfile(bad.data(), bad.size(), why, sizeof why), 0);
    EXPECT_STREQ(why, "node parent outside its model");
    EXPECT_EQ(RLIB_checkmodelfile(good.data(), 30, why, sizeof why), 0);
    // A refused image gives the loaders nothing.
    bad = good;
    bad[flag->skin] = 9;
    // These calls take the root, four bytes into the file, and not the file's first byte.
    // Registration reports the refusal as 0 and the loaders as null.
    EXPECT_EQ(RLIB_registerfile(bad.data() + 4, bad.size()), 0);
    EXPECT_EQ(RLIB_loadmodel(bad.data() + 4, "figure", 0, 0, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(RLIB_addparts(bad.data() + 4, "", nullptr, 0, 0), nullptr);
}

// Nodes 1 and 3 have the parent -1, the node just before them, while 0 and 2 start chains of their
// own at slots. The second number after skin is the node: legA uses 1, legC 3, armB and LegD 0,
// and toofar names 9, which does not exist. The names differ in case, and armB lies between two
// legs.
const char *threeParts = R"(
texture skin
material 255.0 255.0 255.0 0 0 0 255
object thing
node slot 0
node -1
node slot 1
node -1
part legA
mesh box 1 1 1
skin 1 1
part armB
mesh box 1 1 1
skin 1 0
part legC
mesh grid 2 2 1 1
skin 1 3
colour one 80112233
group skin
part LegD
mesh box 1 1 1
skin 1 0
colour gradient 00000000 10FFFFFF
part toofar
mesh box 1 1 1
skin 1 9
)";

// Follows one model with two rows through adding, finding, hiding and clearing parts. The steps
// build on each other, because the row contents and the shown flags set early are what the later
// checks read.
TEST_F(RlibModel, PartsByPrefixInTableOrder)
{
    void *root = image(threeParts);
    RenderModel *m = RLIB_loadmodel(root, "thing", 0, 0, 2, 0, 0, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rows.size(), 2u);
    EXPECT_EQ(RLIB_loadmodel(root, "nothing", 0, 0, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(RLIB_loadmodel(root, "thing", 5, 0, 1, 0, 0, 0), nullptr); // no scene 5
    EXPECT_EQ(RLIB_addparts(root, "leg", m, 2, 0), nullptr);             // no row 2
    PartGroup *legs = RLIB_addparts(root, "LEG", m, 1, 0);
    ASSERT_EQ(RLIB_partcount(legs), 3);
    EXPECT_STREQ(RLIB_grouppart(legs, 0)->name, "legA");
    EXPECT_STREQ(RLIB_grouppart(legs, 1)->name, "legC");
    EXPECT_STREQ(RLIB_grouppart(legs, 2)->name, "LegD");
    EXPECT_EQ(RLIB_findpart(legs, "LEGC"), RLIB_grouppart(legs, 1));
    // Looking up a single part needs the whole name, with case ignored; a prefix that was enough
    // to add parts finds nothing here.
    EXPECT_EQ(RLIB_findpart(legs, "leg"), nullptr);
    // Needed nodes spread only through relative parents.
    EXPECT_EQ(m->rows[1].needed, (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(m->rows[0].needed, (std::vector<uint8_t>{0, 0, 0, 0}));
    // Asking for node 3 directly marks 3 and its parent 2 in row 0. The spreading stops there,
    // because node 2 starts at a slot.
    RLIB_neednode(m, 3);
    EXPECT_EQ(m->rows[0].needed, (std::vector<uint8_t>{0, 0, 1, 1}));
    PartGroup *all = RLIB_addparts(root, "", m, 0, 0); // the part naming node 9 is refused
    EXPECT_EQ(RLIB_partcount(all), 4);
    // Parts were added twice from the same root, yet there is one table: it belongs to the file
    // and not to the call.
    EXPECT_EQ(m->tableCount, 1);
    EXPECT_EQ(RLIB_addparts(root, "zzz", m, 0, 0), nullptr);
    // One main row spans every distance.
    RenderModel *one = RLIB_addmodel(root, "thing", 1, 0, 0, 1);
    EXPECT_EQ(one->rows[0].nearD, 0.0f);
    EXPECT_EQ(one->rows[0].farD, 3.4028235e38f);
    EXPECT_EQ(one->notHidden, 0);
    // The same index means different parts in the two rows: part 1 is armB in row 0, which holds
    // all four parts, but legC in row 1, which holds only the legs.
    RLIB_showpartindex(m, 1, 0); // part 1 of each main row
    EXPECT_EQ(m->rows[0].parts[1]->shown, 0);
    EXPECT_EQ(m->rows[1].parts[1]->shown, 0);
    RLIB_showpartsall(m, 0, "leg", 0);
    EXPECT_EQ(m->rows[0].parts[0]->shown, 0);
    EXPECT_EQ(m->rows[0].parts[1]->shown, 0);
    // The empty prefix matches each part, but the call reaches row 0 alone, so legC in row 1 stays
    // hidden.
    RLIB_showparts(m, 0, 0, "", 1);
    EXPECT_EQ(m->rows[0].parts[1]->shown, 1);
    EXPECT_EQ(m->rows[1].parts[1]->shown, 0);
    // Clearing forgets the parts in the groups made earlier too.
    RLIB_clearparts(m, 0);
    EXPECT_EQ(RLIB_partcount(legs), 0);
    EXPECT_EQ(RLIB_partcount(all), 0);
    EXPECT_EQ(m->tableCount, 0);
    EXPECT_EQ(m->rows[1].needed, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(RlibModel, OwnBuffersTakeTheirColoursOnce)
{
    // Option 7 has to be on while the parts are added, as that is when a part gets its own buffer.
    // Turning it off afterwards leaves those buffers in place.
    RLIB_setoption(7, 1);
    RLIB_setoption(12, 1);
    void *root = image(threeParts);
    RenderModel *m = RLIB_addmodel(root, "thing", 0, 0, 0, 0);
    PartGroup *g = RLIB_addparts(root, "", m, 0, 0);
    RLIB_setoption(7, 0);
    ModelPart *none = RLIB_findpart(g, "legA"), *one = RLIB_findpart(g, "legC"), *each = RLIB_findpart(g, "legD");
    ASSERT_TRUE(none && one && each && none->ownBuffer);
    // Without a colour record the vertices are white, and the texture coordinates stay 0 until a
    // texture is bound.
    for (const ClipVertex &v : none->buffer->vertices) {
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_EQ(v.u, 0.0f);
    }
    for (const ClipVertex &v : one->buffer->vertices)
        EXPECT_EQ(v.colour, 0x80112233u);
    for (const ClipVertex &v : each->buffer->vertices)
        EXPECT_EQ(v.colour >> 24, 0xFFu); // the top byte forced opaque
    // With the top byte the same in all vertices, comparing whole colours orders them by the
    // gradient alone. The ends 00000000 and 10FFFFFF come out as FF000000 and FFFFFFFF.
    auto [lo, hi] = std::minmax_element(each->buffer->vertices.begin(), each->buffer->vertices.end(),
                                        [](const ClipVertex &a, const ClipVertex &b) { return a.colour < b.colour; });
    EXPECT_EQ(lo->colour, 0xFF000000u);
    EXPECT_EQ(hi->colour, 0xFFFFFFFFu);
    // 32-bit copies of the indices under option 12.
    ASSERT_EQ(one->indexCopies.size(), 1u);
    const GroupRecord &gr = one->groups()[0];
    EXPECT_EQ(one->indexCopies[0].size(), gr.indexCount);
    EXPECT_EQ(one->indexCopies[0][2], one->image->at<const uint16_t>(gr.indices, 3)[2]);
    RLIB_setgroupcolour(g, 0xFF00FF00);
    EXPECT_EQ(each->buffer->vertices[3].colour, 0xFF00FF00u);
    // Parts without their own buffer share the largest.
    PartGroup *shared = RLIB_addparts(root, "arm", m, 0, 0);
    // The shared buffer is made after the parts are added, since its size depends on them. The box
    // needs 24 vertices, four for each of its six faces.
    RLIB_sharebuffers();
    ModelPart *arm = RLIB_grouppart(shared, 0);
    EXPECT_EQ(arm->buffer, rlib.shared);
    EXPECT_EQ(rlib.shared->count, 24);
    EXPECT_EQ(none->buffer->refs, 1);
}

// Binds the same texture to a part with its own buffer and to one on the shared buffer. The first
// has its vertices rewritten in place. The second cannot, as other parts draw from that buffer
// too, so it keeps a separate list of coordinates.
TEST_F(RlibModel, BindingRewritesTheCoordinates)
{
    const char *text = R"(
texture skin
texture other
material 255.0 255.0 255.0 0 0 0 255
object thing
node slot 0
part one
mesh grid 2 2 1 1
skin 1 0
group skin
part two
mesh grid 2 2 1 1
skin 1 0
group other
group skin
)";
    RLIB_setoption(7, 1);
    void *root = image(text);
    RenderModel *m = RLIB_addmodel(root, "thing", 0, 0, 0, 0);
    PartGroup *own = RLIB_addparts(root, "one", m, 0, 0);
    RLIB_setoption(7, 0);
    PartGroup *shared = RLIB_addparts(root, "two", m, 0, 0);
    RLIB_sharebuffers();
    ModelPart *a = RLIB_grouppart(own, 0), *b = RLIB_grouppart(shared, 0);
    const float *uv = a->image->at<const float>(a->image->at<const uint32_t>(a->frames()[0].uvRecord, 2)[1], 8);
    // Handle 6 with extent 1 and start 0 in both directions leaves the coordinates as the file has
    // them.
    RlibTexRect same{6, 1, 1, 0, 0};
    // The material name is a prefix with case ignored, so "SK" reaches "skin" and leaves the
    // handle of "other" at 0.
    RLIB_setmaterialtexture(m, "SK", &same);
    EXPECT_EQ(m->tables[0]->handleArray[0], 6);
    EXPECT_EQ(m->tables[0]->handleArray[1], 0);
    for (int v = 0; v < 4; v++) {
        EXPECT_EQ(a->buffer->vertices[v].u, uv[2 * v]);
        EXPECT_EQ(a->buffer->vertices[v].v, uv[2 * v + 1]);
    }
    // A page slot 64 wide at U 64 of a 256-wide page.
    TexPage page{};
    page.width = page.height = 256;
    TexSlot slot{};
    slot.page = &page;
    slot.width = slot.height = 64;
    slot.u = 64;
    TEXPAGE_bindMaterial(m, "skin", &slot);
    // The range is drawn in by half a texel at each side, so filtering does not pick up the
    // neighbouring slot. For 64 texels at 64 it runs from 64.5/256 to 127.5/256, which makes the
    // extent 63/256.
    const float start = 64.5f / 256, extent = 63.0f / 256;
    for (int v = 0; v < 4; v++) {
        EXPECT_FLOAT_EQ(a->buffer->vertices[v].u, start + extent * uv[2 * v]);
        EXPECT_FLOAT_EQ(a->buffer->vertices[v].v, 0.5f / 256 + extent * uv[2 * v + 1]);
    }
    // The shared-buffer part: an override for its "skin" group's vertices only.
    ASSERT_EQ(b->uvOverride.size(), 8u);
    EXPECT_FLOAT_EQ(b->uvOverride[2], start + extent * uv[2]);
    // A slot as wide as its page binds start 0 and extent 1.
    slot.u = 0;
    slot.width = 256;
    TEXPAGE_bindMaterial(m, "skin", &slot);
    // Only U is compared, because the slot's height is still 64 and V keeps its inset range.
    for (int v = 0; v < 4; v++)
        EXPECT_FLOAT_EQ(a->buffer->vertices[v].u, uv[2 * v]);
    // With option 13 a hidden model is left alone.
    RLIB_setoption(13, 1);
    RLIB_showmodel(m, 0);
    RlibTexRect moved{8, 1, 1, 0.5f, 0};
    RLIB_setmaterialtexture(m, "skin", &moved);
    // The 0 was left by the page bindings above, which replaced handle 6. Had the call reached the
    // hidden model, the handle would be 8.
    EXPECT_EQ(m->tables[0]->handleArray[0], 0);
    RLIB_showmodel(m, 1);
    RLIB_setmaterialtexture(m, "skin", &moved);
    EXPECT_EQ(m->tables[0]->handleArray[0], 8);
    RLIB_setoption(13, 0);
}

TEST_F(RlibModel, TablesAndNodesKeepToTheirLimits)
{
    std::vector<void *> roots;
    // The text is the same each time, but each image has a root of its own and so needs its own
    // table in the model.
    for (int i = 0; i < 21; i++)
        roots.push_back(image(threeParts));
    RenderModel *m = RLIB_loadmodel(roots[0], "thing", 0, 0, 1, 1, 1, 0);
    for (int i = 0; i < 20; i++)
        EXPECT_NE(RLIB_addparts(roots[i], "armB", m, 0, 0), nullptr) << i;
    EXPECT_EQ(RLIB_addparts(roots[20], "armB", m, 0, 0), nullptr); // a 21st table
    EXPECT_EQ(m->tableCount, 20);
    EXPECT_NE(RLIB_addparts(roots[20], "armB", m, 0, 1), nullptr); // instance rows need none
    // Matrices from the 4 x 4 form; nodes after the run back to their defaults.
    const char *text = R"(
object tree
node slot 0
node -1 default 1 2 3
node -1 default 4 5 6
)";
    void *root = image(text);
    RenderModel *t = RLIB_addmodel(root, "tree", 0, 0, 0, 0);
    // The translation 7 8 9 sits in the last row of the 4 x 4 form and goes to m[9] to m[11] of
    // the 3 x 4 form. The 99s fill the column that has no place there.
    float m44[16] = {1, 0, 0, 99, 0, 1, 0, 99, 0, 0, 1, 99, 7, 8, 9, 1};
    Matrix34 moved;
    RLIB_identity(&moved);
    moved.m[9] = 50;
    RLIB_setmodelmatrix(t, 2, &moved);
    // Sets node 1 only, yet node 2 changes as well: its 50 from the call before gives way to the
    // default 4.
    RLIB_setmodelmatrices(t, 1, 1, m44);
    EXPECT_EQ(t->locals[1].m[9], 7.0f);
    EXPECT_EQ(t->locals[1].m[11], 9.0f);
    EXPECT_EQ(t->locals[1].m[2], 0.0f); // the fourth column dropped
    EXPECT_EQ(t->locals[2].m[9], 4.0f);
    RLIB_setmodelrotation(t, 1, 0, 0, 0);
    EXPECT_EQ(t->locals[1].m[9], 7.0f); // the translation kept
    RLIB_setmodelmatrices(t, 2, 5, m44); // cut to the nodes there are
    EXPECT_EQ(t->locals[2].m[9], 7.0f);
    RLIB_setinstancematrix(m, 0, m44);
    EXPECT_EQ(m->instances[0].placement.m[10], 8.0f);
    // This call and the two after it use an instance or node number out of range. Nothing is
    // compared afterwards; the test shows only that they return.
    RLIB_setinstancematrix(m, 1, m44); // no such instance
    RLIB_setmodelmatrix(t, 3, &moved);
    RLIB_neednode(t, -1);
}

TEST_F(RlibModel, AnimationFrames)
{
    const char *text = R"(
object flag
node slot 0
part cloth
mesh grid 2 2 1 1
skin 1 0
frames 5 wave 2.0
anim 1 3
)";
    void *root = image(text);
    RenderModel *m = RLIB_addmodel(root, "flag", 0, 0, 0, 0);
    ModelPart *p = RLIB_grouppart(RLIB_addparts(root, "", m, 0, 0), 0);
    // Frame 0 and the five key frames, which are numbered 1 to 5.
    ASSERT_EQ(p->mesh->frameCount, 6u);
    AttribSet set;
    set.set(RLIB_LIBRARY | RLIB_ANIMMODE, 2);
    set.set(RLIB_LIBRARY | RLIB_RATE, RLIB_floatstate(1.0f));
    RLIB_pushattribs(&set);
    std::vector<int> seen;
    for (int t = 0; t < 10; t++) {
        RLIB_settime(static_cast<float>(t));
        seen.push_back(RLIB_selectframe(p, 0));
    }
    // Mode 2 runs up and back without repeating the ends, so five key frames take 8 steps: time 8
    // is at frame 1 again and time 9 at frame 2.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 4, 3, 2, 1, 2}));
    RLIB_popattribs(&set);
    // Looped, with a negative time: the remainder is taken non-negative.
    set.set(RLIB_LIBRARY | RLIB_ANIMMODE, 0);
    RLIB_pushattribs(&set);
    seen.clear();
    for (int t = -2; t < 5; t++) {
        RLIB_settime(static_cast<float>(t));
        seen.push_back(RLIB_selectframe(p, 0));
    }
    // Looping has a period of 4, from key 1 up to key 5, where it starts over at key 1. Time -2
    // becomes 2 and gives frame 3.
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 1, 2, 3, 4, 1}));
    // Between frames: frame 0 takes the blend.
    RLIB_settime(0.5f);
    // A result of 0 means that the positions were mixed into frame 0. The pointer f0 reads that
    // storage, so it sees the later blend as well.
    EXPECT_EQ(RLIB_selectframe(p, 0), 0);
    const MeshFrame *f = p->frames();
    const float *f0 = p->image->at<const float>(f[0].positions, 12);
    const float *f1 = p->image->at<const float>(f[1].positions, 12);
    const float *f2 = p->image->at<const float>(f[2].positions, 12);
    EXPECT_FLOAT_EQ(f0[1], (f1[1] + f2[1]) / 2);
    RLIB_popattribs(&set);
    // Fixed frames through the frame table, clamped to the frames there are.
    struct Case {
        int anim, offset, frame;
    };
    // Animations 0 and 1 start at frames 1 and 3. Animation 1 with offset 1 gives 4, and offset 9
    // gives 12, cut to 5. Animation 7 falls back to the last one and gives 3, and offset -9 gives
    // -8, raised to 0.
    const Case cases[] = {{0, 0, 1}, {1, 1, 4}, {1, 9, 5}, {7, 0, 3}, {0, -9, 0}};
    for (const Case &c : cases) {
        AttribSet fixed;
        fixed.set(RLIB_LIBRARY | RLIB_ANIMMODE, 3);
        fixed.set(RLIB_LIBRARY | RLIB_ANIMS, c.anim);
        fixed.set(RLIB_LIBRARY | RLIB_FRAMES, c.offset);
        RLIB_pushattribs(&fixed);
        EXPECT_EQ(RLIB_selectframe(p, 0), c.frame) << c.anim << " " << c.offset;
        RLIB_popattribs(&fixed);
    }
    // Blended: weight 0.25 from frame 1 toward frame 3.
    AttribSet blended;
    blended.set(RLIB_LIBRARY | RLIB_ANIMMODE, 4);
    // Two entries are blended. Entry 0 is not set here and so keeps animation 0, which is frame 1;
    // entry 1 is animation 1, which is frame 3.
    blended.set(RLIB_LIBRARY | RLIB_ARRAYCOUNT, 2);
    blended.set(RLIB_LIBRARY | (RLIB_ANIMS + 1), 1);
    blended.set(RLIB_LIBRARY | (RLIB_WEIGHTS + 1), RLIB_floatstate(0.25f));
    RLIB_pushattribs(&blended);
    const float *f3 = p->image->at<const float>(f[3].positions, 12);
    EXPECT_EQ(RLIB_selectframe(p, 0), 0);
    EXPECT_FLOAT_EQ(f0[1], f1[1] + (f3[1] - f1[1]) * 0.25f);
    RLIB_popattribs(&blended);
    // No rate: frame 0, or the last frame chosen when asked to keep it.
    RLIB_settime(0);
    EXPECT_EQ(RLIB_selectframe(p, 1), 0);
    // Set by hand to a frame other than 0, so that keeping the last frame can be told from falling
    // back to frame 0.
    p->frame = 4;
    EXPECT_EQ(RLIB_selectframe(p, 1), 4);
}

TEST_F(RlibModel, BakedColoursFromTheBakeLight)
{
    const char *text = R"(
texture skin
material 1.0 1.0 1.0 10 20 30 255
object thing
node slot 0
part top
mesh grid 2 2 1 1
skin 1 0
)";
    RLIB_setoption(7, 1);
    void *root = image(text);
    RenderModel *m = RLIB_addmodel(root, "thing", 0, 0, 0, 0);
    ModelPart *p = RLIB_grouppart(RLIB_addparts(root, "", m, 0, 0), 0);
    RLIB_setoption(7, 0);
    RenderLight *l = RLIB_newlight();
    RLIB_setlightdir(l, 0, 1, 0);
    RLIB_setlightcolour(l, 100, 50, 0);
    RLIB_setlightambient(l, 5, 5, 5);
    RLIB_bakelighting(m); // no bake light: nothing
    EXPECT_EQ(p->buffer->vertices[0].colour, 0xFFFFFFFFu);
    RLIB_setbakelight(l, m);
    RLIB_bakelighting(m);
    // Each channel adds the ambient light, the material's added colour and the light at full
    // strength, as the grid faces it: red 5 + 10 + 100 = 115, green 75 and blue 35.
    EXPECT_EQ(p->buffer->vertices[0].colour, 0xFF000000u | (5 + 10 + 100) << 16 | (5 + 20 + 50) << 8 | (5 + 30));
    RLIB_setlightdir(l, 0, -1, 0); // from below: the unlit colour
    RLIB_bakelighting(m);
    // Baking starts afresh and does not add to the colours baked before: red is 5 + 10 = 15, not
    // 130.
    EXPECT_EQ(p->buffer->vertices[3].colour, 0xFF000000u | 15 << 16 | 25 << 8 | 35);
}

} // namespace
