// Models, parts and instances: the objects the library builds over a
// checked model image, their rows, texture tables and vertex buffers, the
// bindings of textures to their materials and the choice of a part's
// animation frame.
#include "scene3d/rlibint.h"

#include "cmn/clip.h"
#include "cmn/print.h"
#include "pc/karvendrv.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Caps that RLIB_loadmodel clamps its counts to, so a request beyond them is cut down rather than
// refused.
enum { MAXINSTANCES = 4096, MAXROWS = 64 };

bool validScene(int scene) { return scene >= 0 && static_cast<std::size_t>(scene) < rlib.scenes.size(); }

// The choice between the two row lists is made here alone; any non-zero flag means the instance
// rows.
std::vector<LodRow> *rowSet(RenderModel *model, int instanceRows)
{
    return instanceRows ? &model->instanceRows : &model->rows;
}

// Returns null for a null model or a row outside the chosen list, so callers can use the result as
// their whole argument check.
LodRow *rowOf(RenderModel *model, int row, int instanceRows)
{
    if (!model)
        return nullptr;
    std::vector<LodRow> *rows = rowSet(model, instanceRows);
    return row >= 0 && static_cast<std::size_t>(row) < rows->size() ? &(*rows)[row] : nullptr;
}

// Gives each row one flag per node, all clear. A lone row covers every distance from 0 to FLT_MAX;
// with more rows the ranges are left to RLIB_setlodrange. A count of 0 leaves the list empty.
void makeRows(std::vector<LodRow> &rows, int count, int nodes)
{
    rows.resize(static_cast<std::size_t>(count));
    for (LodRow &r : rows)
        r.needed.assign(static_cast<std::size_t>(nodes), 0);
    if (count == 1) {
        rows[0].nearD = 0;
        rows[0].farD = FLT_MAX;
    }
}

// Needed nodes spread to their relative parents, from the last down to 1.
void spreadNeeds(const RenderModel *model, LodRow &row, int from)
{
    // A negative parent is an offset back from the node itself: node 5 with parent -2 marks node
    // 3. Walking downwards means a parent marked here is visited later in the same pass, so one
    // pass marks the whole chain. Other parent values are not followed.
    const NodeRecord *nodes = model->nodeRecords();
    for (int i = from; i >= 1; i--)
        if (row.needed[i] && nodes[i].parent < 0)
            row.needed[i + nodes[i].parent] = 1;
}

// Every array is sized by the same count, so one vertex index serves them all. The buffer is
// counted by refs and has to be let go through RLIB_releasebuffer, not deleted directly.
VertexBuffer *newBuffer(int count)
{
    auto *b = new VertexBuffer;
    b->count = count;
    b->vertices.assign(static_cast<std::size_t>(count), ClipVertex{});
    b->codes.assign(static_cast<std::size_t>(count), 0);
    b->scratch.assign(16 * static_cast<std::size_t>(count), 0);
    return b;
}

// The highest node a part's skin stream and node list name.
int maxNode(const RavImage &img, const PartMesh *mesh)
{
    // Starts at 0, so a part that names no node still asks for node 0. RLIB_addparts compares the
    // result with the model's node count.
    int most = 0;
    int sources, outputs;
    const char *why;
    RLIB_walkskin(
        img, mesh,
        [&](const SkinBlock &b) {
            for (int k = 0; k < b.command; k++)
                most = std::max(most, b.nodes[k]);
        },
        [](int, int, int, int) { return true; }, &sources, &outputs, &why);
    if (const uint16_t *nodes = img.at<const uint16_t>(mesh->nodes, mesh->nodeCount))
        for (uint32_t i = 0; i < mesh->nodeCount; i++)
            most = std::max(most, static_cast<int>(nodes[i]));
    return most;
}

// Frees what the part owns but takes it out of no list: the row and the groups that hold it must
// be dropped or cleaned by the caller. The vertex buffer is only released, because other parts may
// share it.
void freePart(ModelPart *p)
{
    delete p->attribs;
    for (AttribSet *s : p->groupSets)
        delete s;
    if (p->buffer)
        RLIB_releasebuffer(p->buffer);
    delete p;
}

// Parts hold the addresses of these tables in their attribute sets, so the parts that use them
// have to be freed first.
void freeTables(RenderModel *model)
{
    for (int i = 0; i < model->tableCount; i++)
        delete model->tables[i];
    std::fill(model->tables, model->tables + RLIB_MAXTABLES, nullptr);
    model->tableCount = 0;
}

// A model keeps one table for each image its main parts come from, found again by the image's
// address. Parts added from the same image in several calls therefore share their texture handles.
TextureTable *tableFor(RenderModel *model, RavImage *img)
{
    for (int i = 0; i < model->tableCount; i++)
        if (model->tables[i]->image == img)
            return model->tables[i];
    if (model->tableCount >= RLIB_MAXTABLES) {
        PRINT_print(PRINT_GRAPHICS, "RLIB_addparts - a model takes at most %d texture tables\n", RLIB_MAXTABLES);
        return nullptr;
    }
    const RavRoot *root = img->header();
    auto *t = new TextureTable;
    t->image = img;
    t->nameCount = static_cast<int>(root->textureCount);
    t->names = img->at<const uint32_t>(root->textureNames, root->textureCount);
    // The handle list below points into this array's storage, so the array must not be resized
    // after this.
    t->handleArray.assign(root->textureCount, 0);
    t->handles.count = t->nameCount;
    t->handles.handles = t->handleArray.data();
    t->materialCount = static_cast<int>(root->materialCount);
    t->materials = img->at<MaterialRecord>(root->materials, root->materialCount);
    // With no material records the count becomes 0, and RLIB_setgroupmaterial's range test then
    // turns every index away.
    if (!t->materials)
        t->materialCount = 0;
    model->tables[model->tableCount++] = t;
    return t;
}

// The second word of the coordinate record leads to the floats, a u and a v for each output vertex
// of frame 0. Null means the part has no coordinates to rewrite.
const float *frameUVs(const ModelPart *p)
{
    const MeshFrame &f0 = p->frames()[0];
    if (!f0.uvSets)
        return nullptr;
    const uint32_t *rec = p->image->at<const uint32_t>(f0.uvRecord, 2);
    return rec ? p->image->at<const float>(rec[1], 2 * static_cast<std::size_t>(f0.outputCount)) : nullptr;
}

// Rewrites the coordinates of the part's groups that draw with texture j.
void rebind(ModelPart *p, int j, const RlibTexRect &r)
{
    const float *uv = frameUVs(p);
    if (!uv)
        return;
    const MeshFrame &f0 = p->frames()[0];
    const GroupRecord *groups = p->groups();
    int groupCount = static_cast<int>(p->mesh->groupCount);
    for (int g = 0; g < groupCount; g++) {
        std::intptr_t n;
        // Only a group whose own set names texture j is rewritten; a group without a set, or
        // without a texture state in it, is passed over.
        if (!p->groupSets[g] || !RLIB_findattrib(p->groupSets[g], KARVEN_STATE_TEXTURE, &n) || n != j)
            continue;
        const uint16_t *idx = p->image->at<const uint16_t>(groups[g].indices, groups[g].indexCount);
        auto write = [&](int v) {
            // Coordinates are always computed from the image's own, not from the last result, so
            // binding again does not pile up. With offset 0.5 and scale 0.25, a u of 0.4 becomes
            // 0.6. It also makes it harmless that an index list names a vertex more than once.
            float u2 = r.uOffset + r.uScale * uv[2 * v], v2 = r.vOffset + r.vScale * uv[2 * v + 1];
            if (p->ownBuffer) {
                p->buffer->vertices[v].u = u2;
                p->buffer->vertices[v].v = v2;
            } else {
                p->uvOverride[2 * v] = u2;
                p->uvOverride[2 * v + 1] = v2;
            }
        };
        // The override begins as a full copy, so vertices of groups that use other textures keep
        // their coordinates.
        if (!p->ownBuffer && p->uvOverride.empty())
            p->uvOverride.assign(uv, uv + 2 * static_cast<std::size_t>(f0.outputCount));
        // With a single group the whole buffer can be written in order, without going through the
        // index list.
        if (p->ownBuffer && groupCount == 1) {
            for (uint32_t v = 0; v < f0.outputCount; v++)
                write(static_cast<int>(v));
        } else if (idx) {
            for (uint32_t k = 0; k < groups[g].indexCount; k++)
                write(idx[k]);
        }
    }
}

// A result counts only if it was stamped in the current frame. An older stamp says nothing about
// this frame, so the object is then treated as possibly in view.
bool outsideThisFrame(int stamp, int result) { return stamp == rlib.frame && result == 0; }

} // namespace

// These accessors look the records up in the image on each call; the part and the model keep no
// pointer to them.
MeshFrame *ModelPart::frames() const { return image->at<MeshFrame>(mesh->frames, mesh->frameCount); }
GroupRecord *ModelPart::groups() const { return image->at<GroupRecord>(mesh->groups, mesh->groupCount); }
NodeRecord *RenderModel::nodeRecords() const { return image->at<NodeRecord>(object->nodes, object->nodeCount); }

void RLIB_releasebuffer(VertexBuffer *buffer)
{
    if (buffer && --buffer->refs == 0)
        delete buffer;
}

// Parts go before the texture tables their attributes point at. Nothing here removes the model
// from rlib.models, the scenes' lists or the part groups, so that is left to the caller.
void RLIB_freemodel(RenderModel *model)
{
    for (std::vector<LodRow> *rows : {&model->rows, &model->instanceRows})
        for (LodRow &r : *rows)
            for (ModelPart *p : r.parts)
                freePart(p);
    freeTables(model);
    delete model->attribs;
    delete model->instanceAttribs;
    delete model;
}

// ---------------------------------------------------------------- models

RenderModel *RLIB_loadmodel(void *root, const char *name, int scene, int instanceScene, int rows, int instanceRows,
                            int instances, int hidden)
{
    RavImage *img = RLIB_findimage(root);
    if (!img) {
        PRINT_print(PRINT_GRAPHICS, "RLIB_loadmodel - the model file was not checked\n");
        return nullptr;
    }
    // A negative count becomes 0, and with no instances the instance scene is neither checked nor
    // used.
    instances = std::clamp(instances, 0, static_cast<int>(MAXINSTANCES));
    if (!name || !validScene(scene) || (instances && !validScene(instanceScene)))
        return nullptr;
    const RavRoot *header = img->header();
    const NameEntry *entries = img->at<const NameEntry>(header->entries, header->entryCount);
    ModelObject *object = nullptr;
    // The first model entry that passes the prefix test wins; a non-null object ends the loop.
    for (uint32_t i = 0; entries && i < header->entryCount && !object; i++)
        if (entries[i].kind == RAV_MODEL && RLIB_prefix(img->text(entries[i].name), name))
            object = img->at<ModelObject>(entries[i].object);
    if (!object)
        return nullptr;

    auto *m = new RenderModel;
    m->image = img;
    m->object = object;
    m->notHidden = hidden ? 0 : 1;
    if (object->attribs)
        m->attribs = new AttribSet(*img, object->attribs);
    m->nodeCount = static_cast<int>(object->nodeCount);
    makeRows(m->rows, std::clamp(rows, 1, static_cast<int>(MAXROWS)), m->nodeCount);
    // A model with instances needs at least one instance row, so a request for 0 is raised to 1;
    // without instances 0 stands.
    makeRows(m->instanceRows, std::clamp(instanceRows, instances ? 1 : 0, static_cast<int>(MAXROWS)), m->nodeCount);
    static const float pivot[3] = {30, 70, -30};
    // Grows the box by 1.9 about a fixed point, not about its own centre. On the x axis, where the
    // point is 30, limits of 10 and 50 become -8 and 68.
    for (int k = 0; k < 6; k++)
        m->bigBox[k] = (object->box[k] - pivot[k % 3]) * 1.9f + pivot[k % 3];
    m->locals.resize(static_cast<std::size_t>(m->nodeCount));
    // Every node starts from the object's default matrix, or from the identity when the object has
    // none.
    const Matrix34 *defaults = img->at<const Matrix34>(object->defaults, object->nodeCount);
    for (int i = 0; i < m->nodeCount; i++) {
        if (defaults)
            m->locals[i] = defaults[i];
        else
            RLIB_identity(&m->locals[i]);
    }
    m->nodes.resize(static_cast<std::size_t>(m->nodeCount));
    m->instances.resize(static_cast<std::size_t>(instances));
    for (ModelInstance &in : m->instances) {
        RLIB_identity(&in.placement);
        in.nodes.resize(static_cast<std::size_t>(m->nodeCount));
    }
    rlib.models.push_back(m);
    // The second value tells the two uses of a model apart: 0 enters it for its main rows, 1 for
    // its instances. A model can so be listed twice, even in one scene.
    rlib.scenes[scene]->models.push_back({m, 0});
    // Keeps the sort buffer's capacity at no less than the number of entries in the scene's list.
    rlib.scenes[scene]->sortBuffer.reserve(rlib.scenes[scene]->models.size());
    if (instances) {
        rlib.scenes[instanceScene]->models.push_back({m, 1});
        rlib.scenes[instanceScene]->sortBuffer.reserve(rlib.scenes[instanceScene]->models.size());
    }
    return m;
}

// Asks for one main row and no instance rows; RLIB_loadmodel raises the latter to one when there
// are instances.
RenderModel *RLIB_addmodel(void *root, const char *name, int scene, int instanceScene, int instances, int hidden)
{
    return RLIB_loadmodel(root, name, scene, instanceScene, 1, 0, instances, hidden);
}

PartGroup *RLIB_addparts(void *root, const char *prefix, RenderModel *model, int row, int instanceRows)
{
    RavImage *img = RLIB_findimage(root);
    if (!img) {
        PRINT_print(PRINT_GRAPHICS, "RLIB_addparts - the model file was not checked\n");
        return nullptr;
    }
    LodRow *r = rowOf(model, row, instanceRows);
    if (!r || !prefix)
        return nullptr;
    TextureTable *table = nullptr;
    // Only main rows get a texture table. Failing here, before any part is made, leaves the row
    // untouched when the tables are full.
    if (!instanceRows && !(table = tableFor(model, img)))
        return nullptr;
    const RavRoot *header = img->header();
    const NameEntry *entries = img->at<const NameEntry>(header->entries, header->entryCount);
    auto *group = new PartGroup;
    group->model = model;
    for (uint32_t i = 0; entries && i < header->entryCount; i++) {
        const NameEntry &e = entries[i];
        const char *name = img->text(e.name);
        if (e.kind != RAV_PART || !RLIB_prefix(name, prefix))
            continue;
        PartMesh *mesh = img->at<PartMesh>(e.object);
        // The node numbers index the row's flags below, so a part that reaches past the model's
        // last node is skipped. A part naming node 19 needs a model of at least 20 nodes. The
        // other matching parts are still added.
        int most = maxNode(*img, mesh);
        if (most >= model->nodeCount) {
            PRINT_print(PRINT_GRAPHICS, "RLIB_addparts - part %s names node %d of a model of %d\n", name, most,
                        model->nodeCount);
            continue;
        }
        auto *p = new ModelPart;
        p->model = model;
        p->image = img;
        p->mesh = mesh;
        p->maxNode = most;
        // A part always gets a set, if an empty one, because the table's addresses are stored in
        // it further down. A group without attributes gets a null entry instead, which keeps
        // groupSets in step with the group numbers.
        p->attribs = mesh->attribs ? new AttribSet(*img, mesh->attribs) : new AttribSet;
        const GroupRecord *groups = p->groups();
        for (uint32_t g = 0; g < mesh->groupCount; g++)
            p->groupSets.push_back(groups[g].attribs ? new AttribSet(*img, groups[g].attribs) : nullptr);
        p->name = name;
        p->table = table;
        // A group whose indices can't be found still adds an empty copy, so that the copies stay
        // numbered like the groups.
        if (rlib.options[12]) {
            for (uint32_t g = 0; g < mesh->groupCount; g++) {
                const uint16_t *idx = img->at<const uint16_t>(groups[g].indices, groups[g].indexCount);
                p->indexCopies.emplace_back(idx ? idx : nullptr, idx ? idx + groups[g].indexCount : nullptr);
            }
        }
        const MeshFrame &f0 = p->frames()[0];
        // A part with its own buffer is left alone by RLIB_sharebuffers, and its colours and
        // texture coordinates are changed in that buffer instead of in the image or an override.
        if (rlib.options[7]) {
            p->ownBuffer = 1;
            p->buffer = newBuffer(static_cast<int>(f0.outputCount));
            const uint32_t *colours = img->at<const uint32_t>(f0.colours, f0.colourCount);
            for (uint32_t v = 0; v < f0.outputCount; v++) {
                // No colours means opaque white. A single colour is used for all vertices with its
                // alpha as stored, while colours per vertex are made opaque: 0x00112233 becomes
                // 0xFF112233.
                uint32_t c = 0xFFFFFFFFu;
                if (colours && f0.colourCount == 1)
                    c = colours[0];
                else if (colours && f0.colourCount > 1)
                    c = colours[v] | 0xFF000000u;
                p->buffer->vertices[v].colour = c;
            }
        }
        if (table) {
            // RLIB_setmaterialtexture later recognises the table's parts by this very address, so
            // the table must stay where it is while they live.
            p->attribs->set(RLIB_LIBRARY | RLIB_HANDLES, reinterpret_cast<std::intptr_t>(&table->handles));
            p->attribs->set(RLIB_LIBRARY | RLIB_MATERIALS, reinterpret_cast<std::intptr_t>(table->materials));
        }
        // The row owns the part; the group only refers to it.
        r->parts.push_back(p);
        group->parts.push_back(p);
        // The part's nodes are marked in this row alone, then their parents, since a node's place
        // depends on the chain above it.
        if (const uint16_t *nodes = img->at<const uint16_t>(mesh->nodes, mesh->nodeCount))
            for (uint32_t k = 0; k < mesh->nodeCount; k++)
                r->needed[nodes[k]] = 1;
        spreadNeeds(model, *r, model->nodeCount - 1);
    }
    // If nothing matched, no group is registered and the caller gets null.
    if (group->parts.empty()) {
        delete group;
        return nullptr;
    }
    rlib.groups.push_back(group);
    return group;
}

void RLIB_clearparts(RenderModel *model, int instanceRows)
{
    if (!model)
        return;
    // The parts are gathered first because the groups have to be searched for their addresses
    // before they are freed. The groups themselves stay registered, perhaps empty, so a PartGroup
    // pointer held by a caller remains valid.
    std::vector<ModelPart *> gone;
    for (LodRow &r : *rowSet(model, instanceRows)) {
        gone.insert(gone.end(), r.parts.begin(), r.parts.end());
        r.parts.clear();
        // For the main rows this also wipes the marks made by RLIB_neednode, which have to be
        // asked for again.
        std::fill(r.needed.begin(), r.needed.end(), 0);
    }
    // Groups made earlier forget the parts, so that no one reaches them.
    for (PartGroup *g : rlib.groups)
        if (g->model == model)
            g->parts.erase(std::remove_if(g->parts.begin(), g->parts.end(),
                                          [&](ModelPart *p) {
                                              return std::find(gone.begin(), gone.end(), p) != gone.end();
                                          }),
                           g->parts.end());
    for (ModelPart *p : gone)
        freePart(p);
    // Only the main rows' parts use the texture tables.
    if (!instanceRows)
        freeTables(model);
}

// Compares the whole name without regard to case and returns the first match in the order the
// parts were added.
ModelPart *RLIB_findpart(PartGroup *group, const char *name)
{
    if (!group || !name)
        return nullptr;
    for (ModelPart *p : group->parts)
        if (strcasecmp(p->name, name) == 0)
            return p;
    return nullptr;
}

int RLIB_partcount(const PartGroup *group) { return group ? static_cast<int>(group->parts.size()) : 0; }

ModelPart *RLIB_grouppart(const PartGroup *group, int index)
{
    return group && index >= 0 && static_cast<std::size_t>(index) < group->parts.size() ? group->parts[index]
                                                                                         : nullptr;
}

// Changes only the shown flag of matching parts; the row's needed nodes stay as they were.
void RLIB_showparts(RenderModel *model, int row, int instanceRows, const char *prefix, int on)
{
    LodRow *r = rowOf(model, row, instanceRows);
    if (!r)
        return;
    for (ModelPart *p : r->parts)
        if (RLIB_prefix(p->name, prefix))
            p->shown = on ? 1 : 0;
}

void RLIB_showpartsall(RenderModel *model, int instanceRows, const char *prefix, int on)
{
    if (!model)
        return;
    for (std::size_t i = 0; i < rowSet(model, instanceRows)->size(); i++)
        RLIB_showparts(model, static_cast<int>(i), instanceRows, prefix, on);
}

// The index is checked against row 0 and then against each row in turn, so a row with fewer parts
// is skipped. It treats parts at the same position in different rows as belonging together, which
// relies on the order they were added.
void RLIB_showpartindex(RenderModel *model, int part, int on)
{
    if (!model || model->rows.empty() || part < 0 || static_cast<std::size_t>(part) >= model->rows[0].parts.size())
        return;
    for (LodRow &r : model->rows)
        if (static_cast<std::size_t>(part) < r.parts.size())
            r.parts[part]->shown = on ? 1 : 0;
}

void RLIB_showmodel(RenderModel *model, int on)
{
    if (model)
        model->shown = on ? 1 : 0;
}

void RLIB_showinstances(RenderModel *model, int on)
{
    if (model)
        model->instancesShown = on ? 1 : 0;
}

// A row that does not exist is ignored, and the current one stays.
void RLIB_setlod(RenderModel *model, int row)
{
    if (rowOf(model, row, 0))
        model->row = row;
}

void RLIB_setlodrange(RenderModel *model, int instanceRows, int row, float nearD, float farD)
{
    if (LodRow *r = rowOf(model, row, instanceRows)) {
        r->nearD = nearD;
        r->farD = farD;
    }
}

void RLIB_neednode(RenderModel *model, int node)
{
    if (!model || node < 0 || node >= model->nodeCount)
        return;
    // Marks the node in every main row, so it stays needed whichever is drawn; instance rows are
    // not touched. Spreading can begin at the node itself because parents have lower numbers.
    for (LodRow &r : model->rows) {
        r.needed[node] = 1;
        spreadNeeds(model, r, node);
    }
}

void RLIB_setbounds(RenderModel *model, float x0, float y0, float z0, float x1, float y1, float z1)
{
    if (!model)
        return;
    // The box lies in the image's object record, so another model built over the same object sees
    // the new limits too.
    float *b = model->object->box;
    b[0] = x0;
    b[1] = y0;
    b[2] = z0;
    b[3] = x1;
    b[4] = y1;
    b[5] = z1;
}

void RLIB_setmodelmatrix(RenderModel *model, int node, const Matrix34 *m)
{
    if (model && m && node >= 0 && node < model->nodeCount)
        model->locals[node] = *m;
}

namespace {

// Copies four rows and drops the fourth value of each: element 13 of the source, row 3 column 1,
// lands in element 10.
void from44(const float *m44, Matrix34 &out)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++)
            out.m[r * 3 + c] = m44[r * 4 + c];
}

} // namespace

void RLIB_setmodelmatrices(RenderModel *model, int first, int count, const float *matrices)
{
    if (!model || !matrices || first < 0 || count < 0 || first > model->nodeCount)
        return;
    // Cut by subtraction, so a huge count can't overflow: with 20 nodes, first 18 and count 5, two
    // matrices are read. A first equal to the node count is allowed and reads none.
    count = std::min(count, model->nodeCount - first);
    for (int i = 0; i < count; i++)
        from44(matrices + 16 * i, model->locals[first + i]);
    // Nodes after the written range return to their defaults, if the object has any, while those
    // before first keep their matrices.
    if (const Matrix34 *defaults = model->image->at<const Matrix34>(model->object->defaults, model->object->nodeCount))
        for (int i = first + count; i < model->nodeCount; i++)
            model->locals[i] = defaults[i];
}

void RLIB_setmodelrotation(RenderModel *model, int node, float a1, float a2, float a3)
{
    if (model && node >= 0 && node < model->nodeCount)
        RLIB_rotation(a1, a2, a3, model->locals[node].m);
}

void RLIB_setinstancematrix(RenderModel *model, int instance, const float *matrix44)
{
    if (model && matrix44 && instance >= 0 && static_cast<std::size_t>(instance) < model->instances.size())
        from44(matrix44, model->instances[instance].placement);
}

// Makes one buffer, large enough for the biggest part, for all parts without their own, so its
// contents can serve only one part at a time. Parts added afterwards join it only when this is
// called again.
void RLIB_sharebuffers()
{
    int largest = 0;
    for (RenderModel *m : rlib.models)
        for (std::vector<LodRow> *rows : {&m->rows, &m->instanceRows})
            for (LodRow &r : *rows)
                for (ModelPart *p : r.parts)
                    largest = std::max(largest, static_cast<int>(p->frames()[0].outputCount));
    // This drops the library's hold on the old buffer. It lives on until the last part using it
    // lets go in the loop below.
    if (rlib.shared)
        RLIB_releasebuffer(rlib.shared);
    rlib.shared = newBuffer(largest);
    for (RenderModel *m : rlib.models)
        for (std::vector<LodRow> *rows : {&m->rows, &m->instanceRows})
            for (LodRow &r : *rows)
                for (ModelPart *p : r.parts)
                    if (!p->ownBuffer) {
                        if (p->buffer)
                            RLIB_releasebuffer(p->buffer);
                        p->buffer = rlib.shared;
                        // One reference for each part, matched by the release in freePart.
                        rlib.shared->refs++;
                    }
}

void RLIB_setgroupcolour(PartGroup *group, uint32_t argb)
{
    if (!group)
        return;
    for (ModelPart *p : group->parts) {
        if (p->ownBuffer) {
            for (ClipVertex &v : p->buffer->vertices)
                v.colour = argb;
        } else {
            // Here the colours are the image's own, so every part that draws from the same mesh
            // without a buffer of its own changes with it.
            const MeshFrame &f0 = p->frames()[0];
            if (uint32_t *c = p->image->at<uint32_t>(f0.colours, f0.colourCount))
                std::fill(c, c + f0.colourCount, argb);
        }
    }
}

void RLIB_setgroupmaterial(PartGroup *group, int material, float r, float g, float b, int ar, int ag, int ab)
{
    if (!group || material < 0)
        return;
    for (ModelPart *p : group->parts)
        if (p->table && material < p->table->materialCount) {
            // The record belongs to the image, so the change reaches every part that uses this
            // material. The added colours keep only their low eight bits: 256 becomes 0.
            MaterialRecord &m = p->table->materials[material];
            m.red = r;
            m.green = g;
            m.blue = b;
            m.addRed = static_cast<uint8_t>(ar);
            m.addGreen = static_cast<uint8_t>(ag);
            m.addBlue = static_cast<uint8_t>(ab);
        }
}

// Describes only the group's first part, in its frame 0. The pointers lead straight into the
// image, so writing through them changes the mesh; either may be left out. The return value counts
// vertices, not floats.
int RLIB_getgroupmesh(PartGroup *group, float **positions, float **normals)
{
    if (!group || group->parts.empty())
        return 0;
    const ModelPart *p = group->parts[0];
    const MeshFrame &f0 = p->frames()[0];
    if (positions)
        *positions = p->image->at<float>(f0.positions, 3 * static_cast<std::size_t>(f0.sourceCount));
    if (normals)
        *normals = p->image->at<float>(f0.normals, 3 * static_cast<std::size_t>(f0.sourceCount));
    return static_cast<int>(f0.sourceCount);
}

void RLIB_setmaterialtexture(RenderModel *model, const char *prefix, const RlibTexRect *rect)
{
    if (!model || !prefix || !rect)
        return;
    // With this option on, hidden models and those already found out of view this frame are
    // skipped to save work, and the texture has to be set again once they appear.
    bool visibleOnly = rlib.options[13] != 0;
    if (visibleOnly && (!model->shown || outsideThisFrame(model->viewStamp, model->viewResult)))
        return;
    for (int t = 0; t < model->tableCount; t++) {
        TextureTable *table = model->tables[t];
        for (int j = 0; j < table->nameCount; j++) {
            if (!RLIB_prefix(table->image->text(table->names[j]), prefix))
                continue;
            // The handle is stored before the parts are looked at, so it changes even if each part
            // is then skipped.
            table->handleArray[j] = rect->handle;
            for (LodRow &r : model->rows)
                for (ModelPart *p : r.parts) {
                    if (visibleOnly && (!p->shown || outsideThisFrame(p->viewStamp, p->viewResult)))
                        continue;
                    std::intptr_t handles;
                    // Texture number j has a meaning only within its own table, so a part is
                    // rewritten only if its attributes still point at this one.
                    if (RLIB_findattrib(p->attribs, RLIB_LIBRARY | RLIB_HANDLES, &handles) &&
                        handles == reinterpret_cast<std::intptr_t>(&table->handles))
                        rebind(p, j, *rect);
                }
        }
    }
}

// ---------------------------------------------------------------- animation frames

int RLIB_selectframe(ModelPart *p, int keepLast)
{
    // Picks the frame to draw and returns its number. Modes 3 and 4 read it from the library
    // state, the others derive it from the time. Frame 0 doubles as the place for blended
    // positions, which are written into the image, so parts on the same mesh overwrite each
    // other's blend.
    if (!p)
        return 0;
    const PartMesh *mesh = p->mesh;
    MeshFrame *frames = p->frames();
    int count = static_cast<int>(mesh->frameCount);
    std::size_t floats = 3 * static_cast<std::size_t>(frames[0].sourceCount);
    const uint16_t *table = p->image->at<const uint16_t>(mesh->frameTable, mesh->frameTableCount);
    auto state = [](int n) { return static_cast<int>(RLIB_libstate(n)); };
    auto clampFrame = [&](long f) { return static_cast<int>(std::clamp(f, 0L, static_cast<long>(count - 1))); };
    // The table gives the first frame of each animation. If animation 1 starts at frame 11, an
    // offset of 3 gives 14, which a mesh of 12 frames cuts to 11. Without a table the offset alone
    // is the frame.
    auto pick = [&](int anim, int offset) {
        long first = 0;
        if (table)
            first = table[std::clamp(anim, 0, static_cast<int>(mesh->frameTableCount) - 1)];
        return clampFrame(first + offset);
    };
    auto positions = [&](int f) { return p->image->at<float>(frames[f].positions, floats); };
    // Frame 0 becomes a + (b - a) w.
    auto blend = [&](int a, int b, float w) {
        // Each value is read before it is written, so frame 0 may itself be a source, as it is
        // when mode 4 blends again. If positions are missing, frame 0 keeps what it had.
        float *out = positions(0);
        const float *pa = positions(a), *pb = positions(b);
        if (!out || !pa || !pb)
            return;
        for (std::size_t k = 0; k < floats; k++)
            out[k] = pa[k] + (pb[k] - pa[k]) * w;
    };

    int mode = state(RLIB_ANIMMODE);
    int frame;
    if (mode == 4) {
        int n = std::clamp(state(RLIB_ARRAYCOUNT), 0, static_cast<int>(RLIB_MAXARRAY));
        frame = pick(state(RLIB_ANIMS), state(RLIB_FRAMES));
        // An array of n entries takes n - 1 steps, each starting from the frame the last one left.
        for (int i = 0; i + 1 < n; i++) {
            int source = frame;
            int target = pick(state(RLIB_ANIMS + 1), state(RLIB_FRAMES + (i == 0 ? 1 : i)));
            float w = RLIB_getfloat(RLIB_libstate(RLIB_WEIGHTS + 1 + i));
            // Weights of exactly 0 and 1 need no blending: the frame is used as it stands and
            // frame 0 is not written.
            if (w == 0) {
                frame = source;
            } else if (w == 1) {
                frame = target;
            } else {
                blend(source, target, w);
                frame = 0;
            }
        }
    } else if (mode == 3) {
        frame = pick(state(RLIB_ANIMS), state(RLIB_FRAMES));
    } else {
        float rate = RLIB_getfloat(RLIB_libstate(RLIB_RATE));
        float x = rlib.time * rate + RLIB_getfloat(RLIB_libstate(RLIB_PHASE));
        // With no motion to follow, the caller chooses between the frame picked last time and
        // frame 0.
        if (count < 2 || rate == 0) {
            frame = keepLast ? p->frame : 0;
        } else if (count == 2 || !std::isfinite(x)) {
            // An infinite or undefined x also ends here, as it could not be turned into a frame
            // number below.
            frame = 1; // the one key frame
        } else {
            // The key frames run from 1 to count - 1, so there are count - 2 steps between them:
            // six frames give keys 1 to 5 and four steps.
            float keys = static_cast<float>(count - 2);
            if (mode == 2) {
                // Mode 2 runs forwards and then back. With four steps the period is 8, and an x of
                // 6.5 folds to 1.5, which is halfway between frames 2 and 3.
                float period = 2 * keys;
                x = std::fmod(x, period);
                if (x < 0)
                    x += period;
                if (x >= keys)
                    x = period - x;
            } else {
                // The other modes start over at the end. With four steps, -0.5 leaves fmod as -0.5
                // and becomes 3.5, halfway between frames 4 and 5.
                x = std::fmod(x, keys);
                if (x < 0)
                    x += keys;
            }
            // Adding 1 steps over frame 0, which is no key frame here.
            float e = x + 1;
            int i = clampFrame(static_cast<long>(e));
            float f = e - static_cast<float>(i);
            // An exact hit needs no blend, and the last frame has no next one to blend with.
            if (f <= 0 || i + 1 >= count) {
                frame = i;
            } else {
                blend(i, i + 1, f);
                frame = 0;
            }
        }
    }
    // Kept for a later call with keepLast.
    p->frame = frame;
    return frame;
}

// Makes an empty set on first use. It belongs to the model and is deleted in RLIB_freemodel, so
// the caller must not free it.
AttribSet *RLIB_getmodelattribs(RenderModel *model)
{
    if (!model)
        return nullptr;
    if (!model->attribs)
        model->attribs = new AttribSet;
    return model->attribs;
}

// As for models, the set stays the part's own and goes with it in freePart.
AttribSet *RLIB_getattribset(ModelPart *part)
{
    if (!part)
        return nullptr;
    if (!part->attribs)
        part->attribs = new AttribSet;
    return part->attribs;
}
