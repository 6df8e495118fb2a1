// Frames and scenes: each enabled scene drawn with its attribute set and
// callbacks, plainly, sorted by state or split into a far and a near pass;
// models and instances tested against the view once a frame, given a level
// of detail and their node matrices, and their parts drawn.
#include "scene3d/rlibint.h"

#include "cmn/clip.h"
#include "pc/karven.h"

#include <algorithm>
#include <cfloat>

// Renders a frame scene by scene. For each model the steps run in a fixed order: the view test
// fills node 0 and the depths, the level of detail is chosen from the middle depth, the nodes its
// row needs are transformed, and the parts of that row are drawn. View results carry the value of
// rlib.frame as a stamp and are reused until that counter moves on. Attribute sets are pushed
// before a model is tested, since the test itself reads library state, and popped in reverse order
// afterwards.
int RLIB_skinpart(const Matrix34 *nodes, ModelPart *part, int result);
void RLIB_resetbias();

namespace {

// Answers null for a negative reference or one past the last slot, so a node tied to a slot that
// does not exist is skipped instead of read out of bounds.
const Matrix34 *slotMatrix(int ref)
{
    return ref >= 0 && static_cast<std::size_t>(ref) < rlib.slots.size() ? &rlib.slots[ref] : nullptr;
}

void setDepthRangeFromStates()
{
    RLIB_setdepthrange(RLIB_getfloat(RLIB_libstate(RLIB_NEAR)), RLIB_getfloat(RLIB_libstate(RLIB_FAR)));
}

// Builds the matrices of the nodes marked in the current row, for the model itself (instance -1)
// or for one instance. Node 0 is not touched: the view test must have filled it this frame. The
// instance number is not checked here; RLIB_transformnodes does that.
void transform(RenderModel *m, int instance)
{
    ModelInstance *in = instance >= 0 ? &m->instances[instance] : nullptr;
    const std::vector<LodRow> &rows = in ? m->instanceRows : m->rows;
    int row = in ? in->row : m->row;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return;
    const std::vector<uint8_t> &needed = rows[row].needed;
    Matrix34 *nodes = in ? in->nodes.data() : m->nodes.data();
    const NodeRecord *records = m->nodeRecords();
    for (int i = 1; i < m->nodeCount; i++) {
        if (!needed[i])
            continue;
        int ref = records[i].parent;
        // A negative parent counts back from the node itself: node 5 with parent -2 hangs on node
        // 3. Parents therefore come first in the array and are finished when their children read
        // them. A marked node whose parent is not marked would be built on an old matrix.
        if (ref < 0) {
            nodes[i] = *RLIB_mulmatrix(&m->locals[i], &nodes[i + ref]);
        } else if (const Matrix34 *slot = slotMatrix(ref)) {
            // A node tied straight to a slot does not inherit the instance's placement through
            // node 0, so the placement is put in here, between the local matrix and the slot.
            Matrix34 local = m->locals[i];
            if (in)
                local = *RLIB_mulmatrix(&local, &in->placement);
            nodes[i] = *RLIB_mulmatrix(&local, slot);
        }
    }
    // The offsets go in only after the whole hierarchy is built. Applied in the first loop, a
    // node's offset would be passed on to its children as well.
    for (int i = 1; i < m->nodeCount; i++)
        if (needed[i])
            nodes[i] = *RLIB_mulmatrix(reinterpret_cast<const Matrix34 *>(records[i].offset), &nodes[i]);
    if (!in)
        RLIB_modelshade(m);
}

// Node transforms once a frame.
void transformOnce(RenderModel *m)
{
    // The stamp does not record the row, so the level of detail has to be chosen before the first
    // call in a frame; after that, choosing another row transforms nothing more here.
    if (m->transformStamp == rlib.frame)
        return;
    transform(m, -1);
    m->transformStamp = rlib.frame;
}

// Expects RLIB_modelvisible to have run this frame, as it takes viewResult and the depths from the
// model without testing again.
void drawMainRow(RenderModel *m)
{
    RLIB_pushattribs(m->attribs);
    RLIB_selectlod(m, -1);
    transformOnce(m);
    RLIB_drawparts(m, m->nodes.data(), m->row, 0, m->viewResult);
    RLIB_popattribs(m->attribs);
}

void drawPlain(RenderScene *scene)
{
    // On a scene's first draw the models are tested, given their level of detail and transformed,
    // but nothing is drawn.
    bool first = scene->firstDraw;
    RLIB_resetqueue();
    for (const ModelEntry &e : scene->models) {
        RenderModel *m = e.model;
        if (!m->shown)
            continue;
        if (!e.instances) {
            RLIB_pushattribs(m->attribs);
            // The attributes must be in place by now: the test looks up the parent model in
            // library state.
            int r = RLIB_modelvisible(m);
            if (r) {
                RLIB_selectlod(m, -1);
                // Transforms without looking at the stamp, because a child's test may have
                // transformed this model earlier in the frame for another row.
                transform(m, -1);
                m->transformStamp = rlib.frame;
                if (!first)
                    RLIB_drawparts(m, m->nodes.data(), m->row, 0, r);
            }
            RLIB_popattribs(m->attribs);
        } else if (m->instancesShown) {
            RLIB_pushattribs(m->instanceAttribs);
            for (std::size_t i = 0; i < m->instances.size(); i++) {
                int r = RLIB_instancevisible(m, static_cast<int>(i));
                if (!r)
                    continue;
                RLIB_selectlod(m, static_cast<int>(i));
                RLIB_transformnodes(m, static_cast<int>(i));
                if (!first)
                    RLIB_drawparts(m, m->instances[i].nodes.data(), m->instances[i].row, 1, r);
            }
            RLIB_popattribs(m->instanceAttribs);
        }
    }
    RLIB_sortqueue();
    if (!first)
        RLIB_drawqueue();
}

} // namespace

// Answers 0 for out of view, otherwise the result of the box test, and computes it once a frame. A
// model attached to a parent takes over the parent's result and depths and is not tested by its
// own box; any other model is placed by its slot and tested.
int RLIB_modelvisible(RenderModel *m)
{
    if (!m || m->nodeCount == 0)
        return 0;
    if (m->viewStamp == rlib.frame)
        return m->viewResult;
    auto *parent = reinterpret_cast<RenderModel *>(RLIB_libstate(RLIB_PARENT));
    if (parent && parent != m) {
        int node = static_cast<int>(RLIB_libstate(RLIB_PARENTNODE));
        // The parent's own attribute set is not pushed here, so it is judged by its slot unless it
        // was already tested this frame. The state is put back afterwards for the code that still
        // runs under the child's attributes.
        RLIB_setrawlibstate(RLIB_PARENT, 0);
        int r = RLIB_modelvisible(parent);
        // The parent's nodes must be current before one is copied below. When the parent is out of
        // view the copy may be old, but the child's result is then 0 too.
        if (r)
            transformOnce(parent);
        RLIB_setrawlibstate(RLIB_PARENT, reinterpret_cast<std::intptr_t>(parent));
        if (node >= 0 && node < parent->nodeCount)
            m->nodes[0] = parent->nodes[node];
        m->viewResult = r;
        m->minZ = parent->minZ;
        m->midZ = parent->midZ;
        m->maxZ = parent->maxZ;
    } else {
        // The check of model images refuses a negative parent for node 0, so this is a slot
        // number. Without such a slot the model counts as out of view and its depths keep their
        // old values.
        const Matrix34 *slot = slotMatrix(m->nodeRecords()[0].parent);
        if (!slot) {
            m->viewResult = 0;
        } else {
            m->nodes[0] = *RLIB_mulmatrix(&m->locals[0], slot);
            m->viewResult = RLIB_boxvisible(m->object->box, &m->nodes[0], &m->minZ, &m->midZ, &m->maxZ);
        }
    }
    m->viewStamp = rlib.frame;
    return m->viewResult;
}

// Same test for one instance, with its placement between the local matrix and the slot. The parent
// state is not consulted. Result, depths and node 0 are kept in the instance, apart from those of
// the model.
int RLIB_instancevisible(RenderModel *m, int instance)
{
    if (!m || instance < 0 || static_cast<std::size_t>(instance) >= m->instances.size() || m->nodeCount == 0)
        return 0;
    ModelInstance &in = m->instances[instance];
    if (in.viewStamp == rlib.frame)
        return in.viewResult;
    const Matrix34 *slot = slotMatrix(m->nodeRecords()[0].parent);
    in.viewResult = 0;
    if (slot) {
        Matrix34 local = *RLIB_mulmatrix(&m->locals[0], &in.placement);
        in.nodes[0] = *RLIB_mulmatrix(&local, slot);
        in.viewResult = RLIB_boxvisible(m->object->box, &in.nodes[0], &in.minZ, &in.midZ, &in.maxZ);
    }
    in.viewStamp = rlib.frame;
    return in.viewResult;
}

// Moves the current row up or down until the distance fits, starting from the row of the last
// call. Needs midZ from this frame's view test. An instance number out of range changes nothing.
void RLIB_selectlod(RenderModel *m, int instance)
{
    if (!m)
        return;
    ModelInstance *in = instance >= 0 && static_cast<std::size_t>(instance) < m->instances.size()
                            ? &m->instances[instance]
                            : nullptr;
    if (instance >= 0 && !in)
        return;
    const std::vector<LodRow> &rows = in ? m->instanceRows : m->rows;
    int &r = in ? in->row : m->row;
    if (rows.empty())
        return;
    // The stored row may lie outside the table, so it is brought into range before it is used as
    // an index.
    r = std::clamp(r, 0, static_cast<int>(rows.size()) - 1);
    float d = RLIB_projection()->distanceScale * (in ? in->midZ : m->midZ);
    // Overlapping ranges give hysteresis: a row stays while near <= d <= far.
    int last = static_cast<int>(rows.size()) - 1;
    // With row 0 covering 0 to 100 and row 1 covering 80 to 200, a distance of 90 keeps whichever
    // row is current; 110 moves row 0 to row 1, and only below 80 does it go back.
    if (d < rows[r].nearD) {
        while (r > 0) {
            r--;
            if (!(d < rows[r].nearD))
                break;
        }
    } else if (d > rows[r].farD) {
        while (r < last) {
            r++;
            if (!(d > rows[r].farD))
                break;
        }
    }
}

// Transforms on every call and leaves transformStamp alone, so transformOnce will still do its own
// work later in the frame.
void RLIB_transformnodes(RenderModel *m, int instance)
{
    if (m && (instance < 0 || static_cast<std::size_t>(instance) < m->instances.size()))
        transform(m, instance);
}

// Tests the part's box at each node it lists, or at node 0 when it has no list, and joins the
// results: 0 if all gave 0, 2 if all gave 2, otherwise 1. Results of 2 and 0 make 1, and the loop
// can stop there because no further node could change that.
int RLIB_partvisible(ModelPart *part)
{
    if (!part)
        return 0;
    if (part->viewStamp == rlib.frame)
        return part->viewResult;
    RenderModel *m = part->model;
    transformOnce(m);
    const uint16_t *nodes = part->image->at<const uint16_t>(part->mesh->nodes, part->mesh->nodeCount);
    int count = nodes ? static_cast<int>(part->mesh->nodeCount) : 1;
    bool any = false, partly = false;
    for (int i = 0; i < count && !(any && partly); i++) {
        int node = nodes ? nodes[i] : 0;
        int r = RLIB_boxvisible(part->mesh->box, &m->nodes[node], nullptr, nullptr, nullptr);
        any = any || r != 0;
        partly = partly || r != 2;
    }
    part->viewResult = !any ? 0 : partly ? 1 : 2;
    part->viewStamp = rlib.frame;
    return part->viewResult;
}

// Answers just 0 or 1. It stops at the first hit, so instances after that one may remain untested
// this frame.
int RLIB_isvisible(RenderModel *m)
{
    if (!m)
        return 0;
    if (RLIB_modelvisible(m))
        return 1;
    for (std::size_t i = 0; i < m->instances.size(); i++)
        if (RLIB_instancevisible(m, static_cast<int>(i)))
            return 1;
    return 0;
}

// The nodes must have been transformed for this same row, or parts would be placed by matrices
// left from earlier.
void RLIB_drawparts(RenderModel *m, const Matrix34 *nodes, int row, int instanceRows, int result)
{
    if (!m || !nodes)
        return;
    const std::vector<LodRow> &rows = instanceRows ? m->instanceRows : m->rows;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return;
    if (RLIB_libstate(RLIB_DEPTHSTEP))
        RLIB_resetbias();
    for (ModelPart *p : rows[row].parts) {
        if (!p->shown)
            continue;
        RLIB_pushattribs(p->attribs);
        // Only the low byte of the state switches the test on for each part. Otherwise the result
        // passed in for the whole model stands for all its parts.
        int r = (RLIB_libstate(RLIB_PARTTEST) & 0xFF) ? RLIB_partvisible(p) : result;
        if (r) {
            if (m->lightCount && p->table)
                RLIB_lightbuffer(m, p->table);
            RLIB_drawpart(nodes, p, r);
        }
        RLIB_popattribs(p->attribs);
    }
}

// Brings a part's vertices up to date once a frame, however many of its groups are drawn. The
// stamp is set for parts out of view as well, so they are not tried again.
int RLIB_preparepart(ModelPart *part)
{
    if (part->transformStamp == rlib.frame)
        return part->viewResult;
    RenderModel *m = part->model;
    int r = RLIB_partvisible(part);
    if (r) {
        transformOnce(m);
        if (m->lightCount && part->table)
            RLIB_lightbuffer(m, part->table);
        r = RLIB_skinpart(m->nodes.data(), part, r);
    }
    part->transformStamp = rlib.frame;
    return r;
}

// Draws models reaching to depth x or beyond first, then the nearer ones with a depth range of
// their own. x is a view depth, in the units of maxZ.
void RLIB_drawscenesplit(RenderScene *scene, float x)
{
    if (!scene)
        return;
    RLIB_setdepthrange(0.01f, FLT_MAX);
    std::vector<RenderModel *> &sorted = scene->sortBuffer;
    sorted.clear();
    for (const ModelEntry &e : scene->models) {
        if (!e.model->shown)
            continue;
        RLIB_pushattribs(e.model->attribs);
        int r = RLIB_modelvisible(e.model);
        RLIB_popattribs(e.model->attribs);
        if (r)
            sorted.push_back(e.model);
    }
    // Farthest first; models of equal depth keep their order in the scene.
    std::stable_sort(sorted.begin(), sorted.end(), [](RenderModel *a, RenderModel *b) { return a->maxZ > b->maxZ; });
    std::size_t n = sorted.size();
    if (n == 0)
        return;
    std::size_t i = 0;
    // With far depths of 900, 400 and 50 and x at 100, i stops at 2: the first two models make the
    // far pass, the last one the near pass.
    while (i < n && !(sorted[i]->maxZ < x))
        i++;
    RLIB_resetqueue();
    setDepthRangeFromStates();
    // Option 15 leaves out the models of the far pass; the near pass is drawn as usual.
    if (!RLIB_getoption(15))
        for (std::size_t k = 0; k < i; k++)
            drawMainRow(sorted[k]);
    RLIB_sortqueue();
    RLIB_drawqueue();
    if (i == n)
        return;
    const RlibProjection *p = RLIB_projection();
    // The list is sorted, so this is the largest depth in the near pass and its range can end
    // there.
    float depth = sorted[i]->maxZ;
    RLIB_setdepthrange(0.01f, depth);
    // The viewport takes reciprocal depths: 100 is 1 / 0.01, matching the near end set above, and
    // a depth of 50 gives 0.02.
    CLIP_setviewport(0, 0, p->viewW, p->viewH, 100.0f, 1.0f / depth);
    KARVEN_flushwindow();
    // The extra window is cleared between the passes, so the near models do not meet what the far
    // pass left in it. The hidden window is selected again before drawing goes on.
    KARVEN_window(KARVEN_WINDOW_EXTRA);
    KARVEN_clearwindow();
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    RLIB_resetqueue();
    for (std::size_t k = i; k < n; k++)
        drawMainRow(sorted[k]);
    RLIB_sortqueue();
    RLIB_drawqueue();
}

// Both callbacks and all drawing run between the push and the pop, and so under the scene's
// attributes.
void RLIB_drawscene(RenderScene *scene, int index)
{
    if (!scene)
        return;
    RLIB_pushattribs(scene);
    RLIB_flushstate();
    std::intptr_t clear = RLIB_libstate(RLIB_CLEAR);
    // 1 clears the window currently selected, 2 only the extra one; any other value clears
    // nothing.
    if (clear == 1) {
        KARVEN_clearwindow();
    } else if (clear == 2) {
        KARVEN_window(KARVEN_WINDOW_EXTRA);
        KARVEN_clearwindow();
        KARVEN_window(KARVEN_WINDOW_HIDDEN);
    }
    setDepthRangeFromStates();
    const RlibProjection *p = RLIB_projection();
    CLIP_setviewport(0, 0, p->viewW, p->viewH, 1.0f / p->nearD, 1.0f / p->farD);
    // The first draw skips this callback, but not the one after the scene.
    if (!scene->firstDraw && scene->pre)
        scene->pre(index);
    // The split is given in the scaled distance that level of detail uses, so dividing by
    // distanceScale turns it into a view depth: 200 at a scale of 2 splits at 100. A scale of 0
    // falls through to plain drawing, and sorted drawing takes precedence over a split.
    float split = RLIB_getfloat(RLIB_libstate(RLIB_SPLIT));
    if (RLIB_libstate(RLIB_SORTED) & 0xFF)
        RLIB_drawsorted(scene);
    else if (split != 0 && p->distanceScale != 0)
        RLIB_drawscenesplit(scene, split / p->distanceScale);
    else
        drawPlain(scene);
    if (scene->post) {
        RLIB_flushstate();
        scene->post(index);
    }
    RLIB_popattribs(scene);
    scene->firstDraw = 0;
}

namespace {
RlibSceneCallback drawHook = nullptr;
}

void RLIB_setdrawhook(RlibSceneCallback hook) { drawHook = hook; }

// Returns the new frame number. Raising the counter is what makes the stamped results stale;
// stamps start at -1 and the counter at 1, so a new object is computed at its first use.
int RLIB_drawframe()
{
    RLIB_setfpu(1);
    if (RLIB_getoption(6))
        RLIB_resetstate();
    RLIB_pushattribs(&rlib.defaultSet);
    RLIB_transformlights();
    for (std::size_t i = 0; i < rlib.scenes.size(); i++)
        if (rlib.scenes[i]->enabled) {
            // The hook gets each enabled scene's index in the list before that scene is drawn, and
            // -1 after the last one.
            if (drawHook)
                drawHook(static_cast<int>(i));
            RLIB_drawscene(rlib.scenes[i], static_cast<int>(i));
        }
    if (drawHook)
        drawHook(-1);
    setDepthRangeFromStates();
    RLIB_popattribs(&rlib.defaultSet);
    RLIB_setfpu(0);
    return ++rlib.frame;
}

// Advances the frame counter without drawing any scene, so stamped results are computed afresh
// next time.
int RLIB_finishframe()
{
    setDepthRangeFromStates();
    return ++rlib.frame;
}

// Shows what was drawn; the frame counter is not moved here.
void RLIB_endframe()
{
    KARVEN_flushwindow();
    KARVEN_pageflip();
    if (RLIB_getoption(10))
        KARVEN_sync(0);
}

// ---------------------------------------------------------------- state-sorted drawing

namespace {

// One group waiting to be drawn. Its attribute sets are popped again before it is drawn, so the
// key has to carry the texture, blend and cull settings by itself.
struct DrawRecord {
    uint64_t key;
    ModelPart *part;
    uint16_t group;
};

std::vector<DrawRecord> records;

// Blend bit on top, the (even) texture handle in the middle, cull at the
// bottom: opaque before blended, grouped by texture.
uint64_t recordKey()
{
    std::intptr_t blend = RLIB_pendingstate(KARVEN_STATE_BLEND), cull = RLIB_pendingstate(KARVEN_STATE_CULL);
    // The mask frees bits 63 and 0 for the flags, which is why the handle has to be even. Handle
    // 0x1000 with blending and culling on gives 0x8000000000001001. For both states 0 and -1 count
    // as off. Call this while the group's attributes are pushed.
    uint64_t key = static_cast<uint64_t>(RLIB_pendinghandle()) & 0x7FFFFFFFFFFFFFFEull;
    if (blend != 0 && blend != -1)
        key |= 1ull << 63;
    if (cull != 0 && cull != -1)
        key |= 1;
    return key;
}

void drawRecords()
{
    // Among equal keys the part pointer decides, which keeps the groups of one part together.
    std::sort(records.begin(), records.end(), [](const DrawRecord &a, const DrawRecord &b) {
        return a.key != b.key ? a.key < b.key : std::less<ModelPart *>()(a.part, b.part);
    });
    for (const DrawRecord &r : records) {
        if (!RLIB_preparepart(r.part))
            continue;
        // Takes the key apart again: 0x8000000000001001 gives handle 0x1000 and 2 for both flags,
        // whatever nonzero values the states had.
        RLIB_setdirectcull(static_cast<std::intptr_t>(r.key & 0x7FFFFFFFFFFFFFFEull), (r.key >> 63) ? 2 : 0,
                           (r.key & 1) ? 2 : 0);
        RLIB_drawpartgroup(r.part, r.group);
    }
    records.clear();
}

} // namespace

// Parts with the queue state set hand their triangles to the queue at once; the groups of all
// others become records. The queue is drawn last, after the records.
void RLIB_drawsorted(RenderScene *scene)
{
    RLIB_resetqueue();
    records.clear();
    records.reserve(RLIB_RECORDS);
    for (const ModelEntry &e : scene->models) {
        RenderModel *m = e.model;
        if (!m->shown)
            continue;
        RLIB_pushattribs(m->attribs);
        if (RLIB_modelvisible(m) && !m->rows.empty()) {
            RLIB_selectlod(m, -1);
            for (ModelPart *p : m->rows[m->row].parts) {
                if (!p->shown)
                    continue;
                RLIB_pushattribs(p->attribs);
                if (RLIB_partvisible(p)) {
                    bool queue = RLIB_libstate(RLIB_QUEUE) != 0;
                    // Queued groups need finished vertices now. Recorded ones are prepared in
                    // drawRecords, so 1 merely lets the loop run.
                    int r = queue ? RLIB_preparepart(p) : 1;
                    for (uint32_t g = 0; r && g < p->mesh->groupCount; g++) {
                        RLIB_pushattribs(p->groupSets[g]);
                        if (queue) {
                            const GroupRecord &gr = p->groups()[g];
                            // A group with an odd handle is not queued. The vertex codes go along
                            // only when the result is 1, partly in view.
                            if (!(RLIB_pendinghandle() & 1))
                                RLIB_queuetris(p->buffer->vertices.data(), r == 1 ? p->buffer->codes.data() : nullptr,
                                               static_cast<int>(p->frames()[0].outputCount),
                                               static_cast<int>(gr.indexCount / 3),
                                               p->image->at<const uint16_t>(gr.indices, gr.indexCount));
                        } else {
                            // Beyond the records there are: draw those sorted so far, and go on.
                            if (records.size() >= RLIB_RECORDS)
                                drawRecords();
                            // When the records fill up and are drawn early, the sorted order holds
                            // within each batch, not across the whole scene.
                            records.push_back({recordKey(), p, static_cast<uint16_t>(g)});
                        }
                        RLIB_popattribs(p->groupSets[g]);
                    }
                }
                RLIB_popattribs(p->attribs);
            }
        }
        RLIB_popattribs(m->attribs);
    }
    drawRecords();
    RLIB_sortqueue();
    RLIB_drawqueue();
}
