// The 3D scene library: scenes of models made from model files (.rav), each
// model a tree of nodes with parts (meshes) in level-of-detail rows, lit by
// lights, seen through the cameras of the matrix slots, governed by
// attribute sets that feed one render-state cache.
//
// Callers hold plain pointers to the library's objects and never free them:
// RLIB_purge frees everything the library made. A lookup that finds nothing
// answers null or 0. Numbers of scenes, slots, nodes, rows and instances
// outside what exists are ignored (null or 0 from the calls that answer).
//
// Attribute ids. The game's ids (RLIB_attrib and its kin): 1000 + n is
// driver state n (n 0..67), 2000 + n library state n (n 0..22), 10 the array
// count (library state 23, at most 4) for ids 7, 8 and 9, which set library
// states 24, 28 and 32 on from an array (RLIB_attribv). The library's own
// ids (RLIB_setattrib): RLIB_LIBRARY | n is library state n (0..35), any
// other id driver state n (0..67). Values are std::intptr_t: some library
// states hold pointers; a float travels as its 32-bit pattern.
#pragma once

#include <cstddef>
#include <cstdint>

// Rows X, Y, Z (the axes) and T (the translation): a point p becomes
// p.x X + p.y Y + p.z Z + T.
struct Matrix34 {
    float m[12];
};

struct AttribSet;
struct ClipVertex;
struct RenderScene;
struct RenderModel;
struct ModelPart;
struct PartGroup;
struct RenderLight;

constexpr uint32_t RLIB_LIBRARY = 0x80000000u;

enum {
    RLIB_OPTIONS = 20,
    RLIB_LIBSTATES = 36,
    RLIB_DRVSTATES = 68,
    RLIB_MAXTABLES = 20, // texture tables a model
    RLIB_MAXLIGHTS = 4,  // lights a model
    RLIB_MAXARRAY = 4,   // entries of the arrays of ids 7, 8, 9
};

// Library states.
enum {
    RLIB_PARTTEST = 0,     // 1: parts are tested against the view one by one
    RLIB_QUEUE = 2,        // groups go to the transparency queue
    RLIB_CLEAR = 3,        // 1 clear the scene's window, 2 clear window 3 and return to 2
    RLIB_HANDLES = 4,      // const RlibHandles *: driver state 1 picks the texture there
    RLIB_MATERIALS = 5,    // the texture table's material records
    RLIB_CLIPFORMAT = 8,   // CLIP_setvertexformat
    RLIB_CLIPMODE = 9,     // CLIP_setmode
    RLIB_NEAR = 10,        // float
    RLIB_FAR = 11,         // float
    RLIB_SPLIT = 13,       // float: split distance
    RLIB_DEPTHSTEP = 14,   // depth bias a triangle, in 2^-15
    RLIB_SORTED = 15,      // state-sorted drawing
    RLIB_DEPTHOFFSET = 16, // running depth offset, in 2^-15
    RLIB_PHASE = 17,       // float: animation phase
    RLIB_RATE = 18,        // float: animation rate
    RLIB_ANIMMODE = 19,    // 2 ping-pong, 3 fixed frame, 4 blended, else looped
    RLIB_PARENT = 20,      // RenderModel * the model is attached to
    RLIB_PARENTNODE = 21,
    RLIB_SPECULAR = 22,    // float
    RLIB_ARRAYCOUNT = 23,
    RLIB_ANIMS = 24,       // 24..27 animation numbers
    RLIB_FRAMES = 28,      // 28..31 frame offsets
    RLIB_WEIGHTS = 32,     // 32..35 blend weights (floats)
};

// A texture table's handles as library state 4 holds them: driver state 1
// picks entry n when n is below the count.
struct RlibHandles {
    int count;
    std::intptr_t *handles;
};

// What RLIB_setmaterialtexture binds: the texture and the rectangle
// (u' = uOffset + uScale u, v' = vOffset + vScale v).
struct RlibTexRect {
    std::intptr_t handle;
    float uScale, vScale, uOffset, vOffset;
};

typedef void (*RlibSceneCallback)(int scene);

// ---------------------------------------------------------------- set-up

void RLIB_setoption(int index, int value);
int RLIB_getoption(int index);
// Scenes (option 4) and matrix slots (option 5), the state cache reset,
// frame 1, clock 0. Scenes that exist are kept with their attributes,
// callbacks and models up to the new count.
void RLIB_setup();
void RLIB_purge();
void RLIB_settime(float t);
float RLIB_gettime();
int RLIB_framenumber();
int RLIB_scenecount();
int RLIB_slotcount();
// The scene (null beyond the count); it serves as its attribute set.
RenderScene *RLIB_getscene(int index);
AttribSet *RLIB_sceneattribs(RenderScene *scene);
// which 0: before the scene's models, else after them.
void RLIB_setscenecallback(int scene, RlibSceneCallback callback, int which);
void RLIB_enablescene(int scene, int on);
int RLIB_isscenenabled(int scene);

// ---------------------------------------------------------------- drawing

// Draws every enabled scene in index order; the new frame number.
int RLIB_drawframe();
// Called by RLIB_drawframe before each enabled scene with its index, and
// with -1 after the last (for timing the scenes); null for none.
void RLIB_setdrawhook(RlibSceneCallback hook);
// Flushes the window and flips it (and waits under option 10).
void RLIB_endframe();
// A frame drawn pass by pass as RLIB_drawframe draws it (the default set
// pushed, the lights transformed, RLIB_drawscene for each enabled scene)
// ends here, before the default set is popped: the depth range from the
// states, and the new frame number.
int RLIB_finishframe();
void RLIB_drawscene(RenderScene *scene, int index);
void RLIB_drawscenesplit(RenderScene *scene, float distance);
// The cached view tests: 0 outside, 1 partly, 2 wholly inside (3 after
// RLIB_setcamera: visible, clipped). instance -1 is the model itself.
int RLIB_modelvisible(RenderModel *model);
int RLIB_instancevisible(RenderModel *model, int instance);
void RLIB_selectlod(RenderModel *model, int instance);
void RLIB_transformnodes(RenderModel *model, int instance);
void RLIB_drawparts(RenderModel *model, const Matrix34 *nodes, int row, int instanceRows, int result);
int RLIB_partvisible(ModelPart *part);
int RLIB_isvisible(RenderModel *model);
// One part with the given node matrices (0 when nothing was drawn).
int RLIB_drawpart(const Matrix34 *nodes, ModelPart *part, int result);

// The transparency queue: up to 1024 batches of 64 triangles, 32768 keys.
enum { RLIB_BATCHES = 1024, RLIB_BATCHTRIS = 64, RLIB_KEYS = 32768, RLIB_RECORDS = 8192 };
void RLIB_resetqueue();
// vertexCount vertices (with codes or null) of which count triangles are
// queued; the queue keeps its own copy of them.
void RLIB_queuetris(const ClipVertex *vertices, const uint8_t *codes, int vertexCount, int count,
                    const uint16_t *indices);
void RLIB_sortqueue();
void RLIB_drawqueue();
int RLIB_queuekeys();
const uint32_t *RLIB_queuekey();
// Sorts by the low 16 bits, largest first, keeping the order of equals.
void RLIB_sortkeys(int count, uint32_t *values, uint32_t *scratch);

// ---------------------------------------------------------------- attributes

void RLIB_attrib(AttribSet *set, int id, std::intptr_t value);
void RLIB_attribf(AttribSet *set, int id, float value);
// Ids 7, 8, 9: array-count 32-bit words from values; ids above 10 as
// RLIB_attrib with the pointer as value.
void RLIB_attribv(AttribSet *set, int id, const void *values);
int RLIB_arraycount();
void RLIB_setattrib(AttribSet *set, uint32_t id, std::intptr_t value);
// 1 and the value when the set holds the id.
int RLIB_findattrib(const AttribSet *set, uint32_t id, std::intptr_t *value);
int RLIB_attribcount(const AttribSet *set);
AttribSet *RLIB_getmodelattribs(RenderModel *model);
AttribSet *RLIB_getattribset(ModelPart *part);
void RLIB_groupattrib(PartGroup *group, int id, std::intptr_t value);
void RLIB_setgroupattrib(PartGroup *group, uint32_t id, std::intptr_t value);
// Applying a set twice (in reverse order of the sets applied) undoes it.
void RLIB_pushattribs(AttribSet *set);
void RLIB_popattribs(AttribSet *set);
// The default set (what RLIB_attrib(null, ...) writes).
AttribSet *RLIB_defaultattribs();
void RLIB_flushstate();
void RLIB_resetstate();
void RLIB_settexture(std::intptr_t handle);
// The direct setters of sorted drawing: the texture, then each state whose
// value differs from what the driver last got.
void RLIB_setdirect(std::intptr_t texture, std::intptr_t blend, std::intptr_t colourop);
void RLIB_setdirectcull(std::intptr_t texture, std::intptr_t blend, std::intptr_t cull);
// The cache, for tests and tools.
std::intptr_t RLIB_libstate(int n);
std::intptr_t RLIB_pendingstate(int n);
std::intptr_t RLIB_sentstate(int n);
std::intptr_t RLIB_currenttexture();
float RLIB_statefloat(std::intptr_t value);
std::intptr_t RLIB_floatstate(float value);

// ---------------------------------------------------------------- model files

// Checks a model image of size bytes (image start, not its root): every
// offset, count and record inside, node references, skin streams,
// material numbers, group indices and frame tables. 1, or 0 with the
// reason in why.
int RLIB_checkmodelfile(const void *image, std::size_t size, char *why, std::size_t whySize);
// Checks the image behind a root (image start + 4) and records it: the
// loaders take only recorded roots. 1 when it passed; a failure is named
// on "graphics".
int RLIB_registerfile(void *root, std::size_t imageSize);
void RLIB_releasefile(void *root);
int RLIB_isregistered(const void *root);

// ---------------------------------------------------------------- models

RenderModel *RLIB_loadmodel(void *root, const char *name, int scene, int instanceScene, int rows, int instanceRows,
                            int instances, int hidden);
RenderModel *RLIB_addmodel(void *root, const char *name, int scene, int instanceScene, int instances, int hidden);
PartGroup *RLIB_addparts(void *root, const char *prefix, RenderModel *model, int row, int instanceRows);
void RLIB_clearparts(RenderModel *model, int instanceRows);
ModelPart *RLIB_findpart(PartGroup *group, const char *name);
void RLIB_showparts(RenderModel *model, int row, int instanceRows, const char *prefix, int on);
void RLIB_showpartsall(RenderModel *model, int instanceRows, const char *prefix, int on);
void RLIB_showpartindex(RenderModel *model, int part, int on);
void RLIB_showmodel(RenderModel *model, int on);
void RLIB_showinstances(RenderModel *model, int on);
void RLIB_setlod(RenderModel *model, int row);
void RLIB_setlodrange(RenderModel *model, int instanceRows, int row, float nearD, float farD);
void RLIB_neednode(RenderModel *model, int node);
void RLIB_setbounds(RenderModel *model, float x0, float y0, float z0, float x1, float y1, float z1);
void RLIB_setmodelmatrix(RenderModel *model, int node, const Matrix34 *m);
// count 4 x 4 matrices (16 floats each, the fourth of each row dropped).
void RLIB_setmodelmatrices(RenderModel *model, int first, int count, const float *matrices);
void RLIB_setmodelrotation(RenderModel *model, int node, float a1, float a2, float a3);
void RLIB_setinstancematrix(RenderModel *model, int instance, const float *matrix44);
void RLIB_sharebuffers();
void RLIB_setgroupcolour(PartGroup *group, uint32_t argb);
void RLIB_setgroupmaterial(PartGroup *group, int material, float r, float g, float b, int ar, int ag, int ab);
int RLIB_getgroupmesh(PartGroup *group, float **positions, float **normals);
void RLIB_setmaterialtexture(RenderModel *model, const char *prefix, const RlibTexRect *rect);
// The frame a part draws this time (blends written into frame 0); keepLast:
// a part without animation keeps the frame chosen last.
int RLIB_selectframe(ModelPart *part, int keepLast);
int RLIB_partcount(const PartGroup *group);
ModelPart *RLIB_grouppart(const PartGroup *group, int index);

// ---------------------------------------------------------------- matrices and points

const Matrix34 *RLIB_makematrix(float a1, float a2, float a3, float x, float y, float z);
const Matrix34 *RLIB_makeviewmatrix(float a1, float a2, float a3, float x, float y, float z);
const Matrix34 *RLIB_mulmatrix(const Matrix34 *a, const Matrix34 *b);
void RLIB_identity(Matrix34 *m);
void RLIB_setmatrix(const Matrix34 *m);
void RLIB_transformpoint(const float *in, float *out);
void RLIB_transformpoints(int count, const float *in, float *out);
void RLIB_setprojection(unsigned x, unsigned y, unsigned w, unsigned h, float a, float k);
void RLIB_setview(unsigned x, unsigned y, unsigned w, unsigned h, float a, float k);
void RLIB_setdepthrange(float nearD, float farD);
// The reciprocal depth of a view-space point. A point exactly in the eye's
// plane would give infinities (and NaN screen positions) that the clipper
// cannot cut; it gets a large finite value, well beyond the near plane.
inline float RLIB_rhw(float z) { return z == 0.0f ? 10000.0f : 1.0f / z; }
// x, y, depth and (with rhw) the reciprocal depth of a view-space point.
void RLIB_perspective(const float *v, float *out, int rhw);
int RLIB_outcode(const float *v);
// 0 all outside one plane, 2 all inside, else 1.
int RLIB_outcodes(int count, const float *v);
int RLIB_boxvisible(const float *box, const Matrix34 *m, float *minZ, float *midZ, float *maxZ);
int RLIB_round(float f);
void RLIB_setfpu(int on);
void RLIB_setcamera(int slot, const Matrix34 *m);
const Matrix34 *RLIB_getslot(int slot);
const float *RLIB_geteye(int slot);
void RLIB_transformslot(int slot, int count, const float *in, float *out);
void RLIB_projectworld(int slot, int count, const float *in, float *out);
void RLIB_projectrhw(int slot, int count, const float *in, float *out);
void RLIB_projectview(int count, const float *in, float *out);
void RLIB_projectvertices(int count, const float *in, ClipVertex *out);
int RLIB_pickground(int slot, float px, float py, float *x, float *z);
void RLIB_screentoworld(int slot, float px, float py, float depth, float *x, float *y, float *z);

// The projection as set, for the pipelines and tests.
struct RlibProjection {
    float w, h, cx, cy, cotX, cotY, sx, sy;
    float nearD, farD, depthScale; // depthScale = 1 / (far - near)
    float distanceScale;           // 2 tan a
    float viewW, viewH;
    float halfW, halfH, focal, negFocal, ratio;
};
const RlibProjection *RLIB_projection();

// ---------------------------------------------------------------- lights

RenderLight *RLIB_newlight();
int RLIB_addlight(RenderLight *light, RenderModel *model);
void RLIB_removelight(RenderLight *light, RenderModel *model);
// A zero direction is refused (the last one stays).
void RLIB_setlightdir(RenderLight *light, float x, float y, float z);
void RLIB_setlightangles(RenderLight *light, float a1, float a2, float a3);
void RLIB_setlightcolour(RenderLight *light, float r, float g, float b);
void RLIB_setlightambient(RenderLight *light, int r, int g, int b);
// 1, or 0 when the light's direction has y = 0 (the slopes would be
// infinite).
int RLIB_newshadowmap(RenderLight *light, int width, int height, const uint8_t *cells);
void RLIB_setshadowarea(RenderLight *light, float ox, float oz, float ex, float ez);
void RLIB_setshadowcolour(RenderLight *light, float r, float g, float b, int ar, int ag, int ab);
void RLIB_enableshadow(RenderLight *light, int on);
void RLIB_setbakelight(RenderLight *light, RenderModel *model);
void RLIB_bakelighting(RenderModel *model);
// Every light's direction into view space through slot 0 (each frame).
void RLIB_transformlights();
// The model's shade under light 0's shadow map (255 without one); stored in
// the model.
int RLIB_modelshade(RenderModel *model);
