// The scene library's records: the model file layout as the library reads
// it, and the objects the library builds. Shared by the library's sources,
// its tools and its tests; callers of the library use scene3d/rlib.h.
#pragma once

#include "scene3d/rlib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct ClipVertex;

// ---------------------------------------------------------------- model file
//
// A model image: u32 offset of the fix-up list at 0, the root at 4. Every
// "offset" field is a 32-bit offset from the image's start (0 = none), read
// through RavImage::at, which answers null outside the image. All fields
// are little-endian and 4-byte aligned.

struct RavRoot {
    uint32_t textureCount;
    uint32_t textureNames; // textureCount offsets of names
    uint32_t unused8, unused12;
    uint32_t materialCount;
    uint32_t materials;    // MaterialRecord[materialCount]
    uint32_t entryCount;
    uint32_t entries;      // NameEntry[entryCount]
};
static_assert(sizeof(RavRoot) == 32);

enum { RAV_MODEL = 0, RAV_PART = 1 };

struct NameEntry {
    uint32_t name;
    uint32_t kind; // RAV_MODEL or RAV_PART
    uint32_t object;
};
static_assert(sizeof(NameEntry) == 12);

struct AttribList {
    uint32_t count;
    uint32_t pairs; // count pairs of (id, value)
};

struct ModelObject {
    uint32_t nodeCount;
    uint32_t nodes;    // NodeRecord[nodeCount]
    uint32_t defaults; // Matrix34[nodeCount] or 0
    uint32_t unused[4];
    float box[6];      // min x, y, z, max x, y, z in node 0's space
    uint32_t attribs;  // AttribList or 0
};
static_assert(sizeof(ModelObject) == 56);

struct NodeRecord {
    int32_t parent; // < 0: node (this + parent); else a matrix slot
    float offset[12];
};
static_assert(sizeof(NodeRecord) == 52);

struct PartMesh {
    uint32_t frameCount;
    uint32_t frames;       // MeshFrame[frameCount]
    uint32_t skin;         // skin stream bytes
    uint32_t weights;      // floats
    uint32_t materialRuns; // bytes
    uint32_t groupCount;
    uint32_t groups;       // GroupRecord[groupCount]
    float box[6];
    uint32_t nodeCount;
    uint32_t nodes;        // u16[nodeCount]
    uint32_t attribs;      // AttribList or 0
    uint32_t frameTableCount;
    uint32_t frameTable;   // u16[frameTableCount]: first frame of each animation
};
static_assert(sizeof(PartMesh) == 72);

struct MeshFrame {
    uint32_t sourceCount;
    uint32_t positions; // float[3 sourceCount]
    uint32_t unused8;
    uint32_t normals;   // float[3 sourceCount] or 0
    uint32_t outputCount;
    uint32_t colourCount; // 0, 1 or outputCount
    uint32_t colours;
    uint32_t uvSets;      // 0 none
    uint32_t uvRecord;    // two words, the second the offset of outputCount (u, v) pairs
};
static_assert(sizeof(MeshFrame) == 36);

struct GroupRecord {
    uint32_t unused;
    uint32_t indexCount; // three per triangle
    uint32_t indices;    // u16
    uint32_t attribs;    // AttribList or 0
};
static_assert(sizeof(GroupRecord) == 16);

struct MaterialRecord {
    float red, green, blue; // diffuse factors
    uint8_t addBlue, addGreen, addRed, alpha;
};
static_assert(sizeof(MaterialRecord) == 16);

// Skin stream commands: 1..4 nodes a block.
enum { RAV_SKINMAX = 4 };

// A recorded (checked) model image.
struct RavImage {
    uint8_t *base;
    std::size_t size;
    void *root() const { return base + 4; }
    const RavRoot *header() const { return reinterpret_cast<const RavRoot *>(base + 4); }

    // count records of T at the offset, or null (offset 0, outside, or
    // misaligned).
    template <class T> T *at(uint32_t offset, std::size_t count = 1) const
    {
        if (offset == 0 || offset % alignof(T) != 0 || offset > size ||
            count > (size - offset) / sizeof(T))
            return nullptr;
        return reinterpret_cast<T *>(base + offset);
    }
    // A zero-terminated text at the offset, or null.
    const char *text(uint32_t offset) const
    {
        if (offset == 0 || offset >= size || !std::memchr(base + offset, 0, size - offset))
            return nullptr;
        return reinterpret_cast<const char *>(base + offset);
    }
};

// The recorded image a root belongs to, or null.
RavImage *RLIB_findimage(const void *root);

// One step of a part's skin stream.
struct SkinBlock {
    int command;            // 1..4
    int nodes[RAV_SKINMAX];
    const float *weights;   // command - 1 weights
};

// Walks a part's skin stream as drawing does, bounds-checked: block(const
// SkinBlock &) at each sub-block, then vertex(source, output, copies,
// material) for each source vertex. Returns 1 when the stream ends
// properly, else 0 with the reason. Source and output counts walked come
// back through the pointers.
template <class BlockFn, class VertexFn>
int RLIB_walkskin(const RavImage &img, const PartMesh *mesh, BlockFn &&block, VertexFn &&vertex, int *sources,
                  int *outputs, const char **why)
{
    const uint8_t *end = img.base + img.size;
    const uint8_t *s = mesh->skin ? img.base + mesh->skin : nullptr;
    const uint8_t *m = mesh->materialRuns ? img.base + mesh->materialRuns : nullptr;
    if ((mesh->skin && mesh->skin >= img.size) || (mesh->materialRuns && mesh->materialRuns >= img.size)) {
        *why = "skin or material stream outside the image";
        return 0;
    }
    uint32_t weightAt = mesh->weights;
    int src = 0, out = 0;
    auto fail = [&](const char *text) {
        *why = text;
        *sources = src;
        *outputs = out;
        return 0;
    };
    if (!s) {
        *sources = *outputs = 0;
        return 1;
    }
    for (;;) {
        if (s >= end)
            return fail("skin stream runs out");
        int command = *s++;
        if (command == 0)
            break;
        if (command > RAV_SKINMAX)
            return fail("unknown skin command");
        if (s >= end)
            return fail("skin stream runs out");
        int blocks = *s++;
        for (int b = 0; b < blocks; b++) {
            if (end - s < 1 + command)
                return fail("skin stream runs out");
            int subs = *s++;
            SkinBlock blk{};
            blk.command = command;
            for (int k = 0; k < command; k++)
                blk.nodes[k] = *s++;
            for (int sb = 0; sb < subs; sb++) {
                blk.weights = nullptr;
                if (command > 1) {
                    blk.weights = img.at<const float>(weightAt, static_cast<std::size_t>(command - 1));
                    if (!blk.weights)
                        return fail("not enough weights");
                    weightAt += 4u * static_cast<uint32_t>(command - 1);
                }
                block(static_cast<const SkinBlock &>(blk));
                if (s >= end)
                    return fail("skin stream runs out");
                int total = *s++;
                int done = 0;
                for (int j = 0; done < total; j++) {
                    if (s >= end)
                        return fail("skin stream runs out");
                    int k = *s++;
                    if (done + k > total)
                        return fail("skin runs exceed their sub-block");
                    int left = 0, material = 0; // run 0: the pair being used up
                    for (int v = 0; v < k; v++) {
                        if (m) {
                            if (j == 0) {
                                while (left == 0) {
                                    if (end - m < 2)
                                        return fail("material runs run out");
                                    left = m[0];
                                    material = m[1];
                                    m += 2;
                                }
                                left--;
                            } else {
                                if (end - m < j + 1)
                                    return fail("material runs run out");
                                material = m[0];
                                m += j + 1;
                            }
                        }
                        if (!vertex(src, out, j + 1, material))
                            return fail("skin vertex refused");
                        src++;
                        out += j + 1;
                    }
                    done += k;
                }
            }
        }
    }
    *sources = src;
    *outputs = out;
    return 1;
}

// ---------------------------------------------------------------- attribute sets

struct AttribEntry {
    uint32_t id;
    std::intptr_t value;
};

// Library-state entries (ids without the marker) first, then driver-state
// entries.
struct AttribSet {
    uint32_t libCount = 0;
    uint32_t total = 0;
    AttribEntry *entries = nullptr;

    AttribSet() = default;
    // From a model file's attribute list.
    AttribSet(const RavImage &img, uint32_t list);
    ~AttribSet();
    AttribSet(const AttribSet &) = delete;
    AttribSet &operator=(const AttribSet &) = delete;
    void set(uint32_t id, std::intptr_t value);
    // The value slot of an id, or null.
    std::intptr_t *find(uint32_t id);
};

// ---------------------------------------------------------------- objects

struct RenderModel;
struct ModelPart;

struct ModelEntry {
    RenderModel *model;
    uint8_t instances;
};

struct RenderScene : AttribSet {
    std::vector<ModelEntry> models;
    RlibSceneCallback pre = nullptr, post = nullptr;
    uint8_t enabled = 1;
    uint8_t firstDraw = 1;
    std::vector<RenderModel *> sortBuffer;
};

struct LodRow {
    float nearD = 0, farD = 0;
    std::vector<ModelPart *> parts;
    std::vector<uint8_t> needed; // a byte a node
};

// Light buffer of one material: lane i for the model's light i.
struct LightBlock {
    float diffuse[3][4];   // red, green, blue x 255
    int32_t ambient[3][4]; // clamped 0..255
    uint32_t alpha[4];     // alpha << 24
    uint32_t packed[4];    // alpha, ambient red, green, blue
};
static_assert(sizeof(LightBlock) == 128);

struct TextureTable {
    RavImage *image;
    int nameCount;
    const uint32_t *names; // offsets of the texture names
    std::vector<std::intptr_t> handleArray;
    RlibHandles handles;   // what library state 4 of its parts points at
    int materialCount;
    MaterialRecord *materials;
    std::vector<LightBlock> lightBuffer;
    int lightStamp = -1;
};

struct VertexBuffer {
    int refs = 1;
    int format = 1;
    int count = 0;
    std::vector<ClipVertex> vertices;
    std::vector<uint8_t> codes;
    std::vector<uint8_t> scratch; // 16 bytes a vertex
    int bytesPerVertex = 32;
    int wordsPerVertex = 8;
    int fullStamp = -1;
};

struct ModelPart {
    RenderModel *model = nullptr;
    RavImage *image = nullptr;
    PartMesh *mesh = nullptr;
    AttribSet *attribs = nullptr;
    std::vector<AttribSet *> groupSets; // null for groups without a list
    VertexBuffer *buffer = nullptr;
    std::vector<float> uvOverride;      // (u, v) an output vertex, empty when none
    int viewResult = 0, viewStamp = -1;
    const char *name = "";
    uint8_t ownBuffer = 0;
    uint8_t shown = 1;
    TextureTable *table = nullptr;
    int lightStamp = -1, transformStamp = -1;
    std::vector<std::vector<uint32_t>> indexCopies; // per group, when option 12 is set
    int frame = 0;
    int maxNode = 0; // the highest node its skin and node list name

    MeshFrame *frames() const;
    GroupRecord *groups() const;
};

struct ModelInstance {
    Matrix34 placement;
    int viewResult = 0, viewStamp = -1;
    float minZ = 0, midZ = 0, maxZ = 0;
    int row = 0;
    std::vector<Matrix34> nodes;
};

struct RenderModel {
    RavImage *image = nullptr;
    ModelObject *object = nullptr;
    uint8_t shown = 1;
    uint8_t notHidden = 1;
    TextureTable *tables[RLIB_MAXTABLES] = {};
    int tableCount = 0;
    AttribSet *attribs = nullptr;
    std::vector<LodRow> rows, instanceRows;
    AttribSet *instanceAttribs = nullptr;
    float bigBox[6] = {};
    uint8_t instancesShown = 1;
    int nodeCount = 0;
    std::vector<Matrix34> locals;
    int viewResult = 0, viewStamp = -1;
    float minZ = 0, midZ = 0, maxZ = 0;
    int row = 0;
    int transformStamp = -1;
    std::vector<Matrix34> nodes;
    uint8_t shade = 255;
    std::vector<ModelInstance> instances;
    int lightCount = 0;
    RenderLight *lights[RLIB_MAXLIGHTS] = {};
    RenderLight *bakeLight = nullptr;

    NodeRecord *nodeRecords() const;
};

struct PartGroup {
    RenderModel *model = nullptr;
    std::vector<ModelPart *> parts;
};

struct ShadowMap {
    int width = 0, height = 0;
    const uint8_t *cells = nullptr;
    float originX = 0, originZ = 0, extentX = 0, extentZ = 0;
    float slopeX = 0, slopeZ = 0;
    float colour[3] = {};
    int ambient[3] = {};
    float cellsX = 0, cellsZ = 0;
};

struct ShadowHolder {
    int refs = 1;
    ShadowMap map;
};

struct RenderLight {
    float dir[3] = {0.57735f, 0.57735f, 0.57735f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    int ambient[3] = {0, 0, 0};
    ShadowHolder *active = nullptr, *parked = nullptr;
    float viewDir[3] = {};
};

// ---------------------------------------------------------------- library globals

struct RlibGlobals {
    int options[RLIB_OPTIONS];
    std::vector<RenderScene *> scenes;
    std::vector<Matrix34> slots;
    std::vector<float> eyes; // three a slot
    AttribSet defaultSet;
    std::vector<RenderModel *> models;
    std::vector<PartGroup *> groups;
    std::vector<RenderLight *> lights;
    VertexBuffer *shared = nullptr;
    int frame = 1;
    float time = 0;
    int arrayCount = 0;
};
extern RlibGlobals rlib;

// Internal helpers shared by the library's sources.
int RLIB_prefix(const char *name, const char *prefix); // case ignored
void RLIB_applyattribs(AttribSet *set);
// The rotation rows X, Y, Z (nine floats) of three angles.
void RLIB_rotation(float a1, float a2, float a3, float *m);
void RLIB_lightbuffer(RenderModel *model, TextureTable *table);
void RLIB_freemodel(RenderModel *model);
void RLIB_freelight(RenderLight *light);
void RLIB_releasebuffer(VertexBuffer *buffer);
void RLIB_clearimages();
float RLIB_getfloat(std::intptr_t value);
// The texture the pending driver state 1 picks from library state 4's
// table (0 for none).
std::intptr_t RLIB_pendinghandle();
void RLIB_setrawlibstate(int n, std::intptr_t value);
// State-sorted drawing of a scene.
void RLIB_drawsorted(RenderScene *scene);
// Draws one group of a part as its part's draw left it.
void RLIB_drawpartgroup(ModelPart *part, int group);
// A part transformed and lit once a frame (state-sorted drawing): its result.
int RLIB_preparepart(ModelPart *part);
// RLIB_round held to its valid range 0..8388607.
inline int RLIB_rnd(float f)
{
    if (!(f > 0))
        return 0;
    return f >= 8388607.0f ? 8388607 : RLIB_round(f);
}
