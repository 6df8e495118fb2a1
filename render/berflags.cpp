// The flags: four corner flags waving by a texture animation, and the two
// linesmen's flags, two models of one file that share its vertex array
// with a posed copy each (only one of them is shown at a time).
#include "cmn/mem.h"
#include "cmn/texanim.h"
#include "cmn/texpage.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/stepclock.h"

#include <cstring>

namespace {

constexpr int ROW_CORNER_FLAG = 13, ROW_LINESMAN_FLAG = 14, ROW_MISC_SHAPES = 51, ROW_CORNER_ANIMS = 53;

// The linesmen's part follows one rule: mesh points at vertices that belong to the loaded model,
// while posed holds copies allocated here. Only the copies are freed, and showing a flag writes
// its copy over mesh.
struct Flags {
    RenderModel *corners[4];
    void *anims;
    TxbAnim *anim;
    RenderModel *linesman[2];
    float *mesh; // the shared vertex array
    int vertices;
    float *posed[2];
};
Flags flags;

} // namespace

void BER_initCornerFlags()
{
    // Only the corner fields are cleared, so the linesmen's flags can be set up before or after.
    std::memset(flags.corners, 0, sizeof flags.corners);
    flags.anims = nullptr;
    flags.anim = nullptr;
    // The landmarks give full width and length, and the pitch centre is the origin: 68 by 105 puts
    // the corners at 34 and 52.5 either side.
    const float hw = BER_scene.landmarks[BER_LM_WIDTH] / 2, hl = BER_scene.landmarks[BER_LM_LENGTH] / 2;
    const float at[4][2] = {{hw, hl}, {-hw, hl}, {-hw, -hl}, {hw, -hl}};
    void *root = BER_getModelFile(ROW_CORNER_FLAG);
    const void *shapes = BEFILE_getData(ROW_MISC_SHAPES);
    for (int k = 0; k < 4 && root; k++) {
        RenderModel *m = RLIB_addmodel(root, "", 11, 0, 0, 0);
        flags.corners[k] = m;
        // A model that fails leaves its entry null, and the remaining corners are still tried.
        if (!m)
            continue;
        RLIB_addparts(root, "", m, 0, 0);
        AttribSet *a = RLIB_getmodelattribs(m);
        RLIB_attrib(a, 1010, 2);
        RLIB_attrib(a, 1002, 0);
        RLIB_setmodelmatrix(m, 0, RLIB_makematrix(0, 0, 0, at[k][0], 0, at[k][1]));
        if (shapes)
            TEXPAGE_bindModel(m, shapes, 0);
    }
    const BEFILE_entry *e = BEFILE_getEntry(ROW_CORNER_ANIMS);
    void *image = BEFILE_getData(ROW_CORNER_ANIMS);
    if (e && image && e->imageSize > 0 && (flags.anims = TEXPAGE_relocateAnims(image, (std::size_t)e->imageSize)))
        flags.anim = TEXPAGE_selectAnim(flags.anims, "flag");
}

void BER_animateCornerFlags()
{
    if (!flags.anims || !flags.anim)
        return;
    // The one animation is advanced once and then applied to all four models, so the flags wave in
    // step.
    TEXPAGE_updateAnim(flags.anim, STEPCLOCK_getFrameTicks());
    TEXPAGE_applyAnimAll(flags.corners, 4, flags.anims);
}

// Clearing both animation pointers turns BER_animateCornerFlags into a no-op. The models are only
// forgotten here, not removed from the scene.
void BER_freeCornerFlags()
{
    if (flags.anims)
        TEXPAGE_releaseAnims(flags.anims);
    flags.anims = nullptr;
    flags.anim = nullptr;
    std::memset(flags.corners, 0, sizeof flags.corners);
}

// Transforms packed x, y, z triples in place, each point as a row vector: entries 0 to 8 turn it
// and 9 to 11 move it. With no turn and a move of (19.5, -10, 9), the point (1, 2, 3) becomes
// (20.5, -8, 12).
void BER_poseMesh(float *points, int count, const Matrix34 *m)
{
    for (int i = 0; i < count; i++) {
        float *p = points + 3 * i;
        // The three values are read first because the loop below overwrites them one at a time.
        const float x = p[0], y = p[1], z = p[2];
        for (int c = 0; c < 3; c++)
            p[c] = x * m->m[c] + y * m->m[3 + c] + z * m->m[6 + c] + m->m[9 + c];
    }
}

void BER_initLinesmanFlags()
{
    flags.linesman[0] = flags.linesman[1] = nullptr;
    flags.mesh = nullptr;
    flags.vertices = 0;
    void *root = BER_getModelFile(ROW_LINESMAN_FLAG);
    if (!root)
        return;
    TexSlot *red = TEXPAGE_findSlot("DEFAULT", "redf"), *yellow = TEXPAGE_findSlot("DEFAULT", "yelf");
    PartGroup *group = nullptr;
    for (int n = 0; n < 2; n++) {
        RenderModel *m = RLIB_addmodel(root, "", 11, 0, 0, 0);
        flags.linesman[n] = m;
        if (!m)
            continue;
        // The group of the last model made is kept for the vertex lookup after the loop; either
        // would do, as both models share the array.
        group = RLIB_addparts(root, "", m, 0, 0);
        AttribSet *a = RLIB_getmodelattribs(m);
        RLIB_attrib(a, 1002, 0);
        RLIB_attrib(a, 2016, 0);
        if (red)
            TEXPAGE_bindMaterial(m, "red", red);
        if (yellow)
            TEXPAGE_bindMaterial(m, "yel", yellow);
        if (RenderLight *light = BER_getLight(0))
            RLIB_addlight(light, m);
        // Both stay hidden until BER_showLinesmanFlag picks one, since the shared vertices can
        // hold just one pose.
        RLIB_showmodel(m, 0);
    }
    float *positions = nullptr;
    const int v = RLIB_getgroupmesh(group, &positions, nullptr);
    if (v <= 0 || !positions)
        return;
    static const float angles[2][3] = {{0.195f, -0.25f, 1.0f}, {-0.105f, 0.275f, 1.0f}};
    static const float places[2][3] = {{19.5f, -10.0f, 9.0f}, {-18.5f, -10.0f, 12.5f}};
    static const char *const tags[2] = {"linesmenflag1", "linesmenflag2"};
    for (int k = 0; k < 2; k++) {
        flags.posed[k] = static_cast<float *>(MEM_alloc(tags[k], 3 * v * (int)sizeof(float), 0));
        // If either copy fails, the whole set is dropped, and the getters then return null for
        // both flags.
        if (!flags.posed[k]) {
            BER_freeLinesmanFlags();
            return;
        }
        // Each copy starts from the same unposed vertices; posing the shared array directly would
        // apply the second pose on top of the first.
        std::memcpy(flags.posed[k], positions, 3 * (size_t)v * sizeof(float));
        const Matrix34 m = *RLIB_makematrix(angles[k][0], angles[k][1], angles[k][2], places[k][0], places[k][1],
                                            places[k][2]);
        BER_poseMesh(flags.posed[k], v, &m);
    }
    // Set only after both copies are ready, so a non-null mesh means that both poses can be used.
    flags.mesh = positions;
    flags.vertices = v;
}

// Hides both flags first, so a number outside 0 and 1 simply leaves none showing.
void BER_showLinesmanFlag(int n)
{
    for (RenderModel *m : flags.linesman)
        if (m)
            RLIB_showmodel(m, 0);
    if (n < 0 || n > 1 || !flags.linesman[n])
        return;
    // The pose goes in before the model is shown. Without copies the flag still appears, with
    // whatever vertices the array holds.
    if (flags.mesh && flags.posed[n])
        std::memcpy(flags.mesh, flags.posed[n], 3 * (size_t)flags.vertices * sizeof(float));
    RLIB_showmodel(flags.linesman[n], 1);
}

AttribSet *BER_getLinesmanFlagAttribs(int n)
{
    return n >= 0 && n <= 1 && flags.linesman[n] ? RLIB_getmodelattribs(flags.linesman[n]) : nullptr;
}

RenderModel *BER_getLinesmanFlagModel(int n)
{
    return n >= 0 && n <= 1 ? flags.linesman[n] : nullptr;
}

RenderModel *BER_getCornerFlagModel(int k)
{
    return k >= 0 && k < 4 ? flags.corners[k] : nullptr;
}

void BER_freeLinesmanFlags()
{
    for (float *&p : flags.posed) {
        MEM_free(p);
        p = nullptr;
    }
    flags.mesh = nullptr;
    flags.vertices = 0;
    flags.linesman[0] = flags.linesman[1] = nullptr;
}
