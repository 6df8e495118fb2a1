// Model images: the check every image passes once before the library uses
// it, and the register of checked images the loaders take roots from.
#include "scene3d/rlibint.h"

#include "cmn/print.h"
#include "shell/befile.h"

#include <algorithm>
#include <cstdio>

namespace {

// Checks a model image from its root down through every table, mesh and skin stream, and keeps a
// record of each image that passes. Registering runs the check and adds the record; lookups then
// go by the root's address, four bytes past the image's start. The register owns its RavImage
// records but not the image bytes, so a record's pointer is good only until its root is released
// or registered again, or the register is cleared.
std::vector<RavImage *> images;

// Stops at the first fault and keeps its reason. The larger checks call the smaller ones and pass
// a false straight up; why stays null when everything passes.
struct Checker {
    const RavImage &img;
    const char *why = nullptr;

    // Returns false in every case, so a check can leave with a single return statement.
    bool fail(const char *text)
    {
        if (!why)
            why = text;
        return false;
    }

    // Offset 0 means no list and passes. Each pair is two 32-bit words, so a count of 3 needs 24
    // bytes; with a count of 0 the pairs offset is not looked at.
    bool attribs(uint32_t offset)
    {
        if (!offset)
            return true;
        const AttribList *l = img.at<const AttribList>(offset);
        if (!l)
            return fail("attribute list outside the image");
        if (l->count && !img.at<const uint32_t>(l->pairs, 2 * static_cast<std::size_t>(l->count)))
            return fail("attribute pairs outside the image");
        return true;
    }

    bool object(const ModelObject *o)
    {
        if (o->nodeCount == 0)
            return fail("model object without nodes");
        const NodeRecord *nodes = img.at<const NodeRecord>(o->nodes, o->nodeCount);
        if (!nodes)
            return fail("node records outside the image");
        // A negative parent counts back from the node: at node 2, -2 means node 0 and passes,
        // while -3 would land at -1. Node 0 must therefore name a matrix slot. Slot numbers are
        // not judged here, as drawing looks them up with a range test. The 64-bit sum keeps the
        // unsigned index from wrapping.
        for (uint32_t i = 0; i < o->nodeCount; i++)
            if (nodes[i].parent < 0 && static_cast<int64_t>(i) + nodes[i].parent < 0)
                return fail("node parent outside its model");
        if (o->defaults && !img.at<const Matrix34>(o->defaults, o->nodeCount))
            return fail("default matrices outside the image");
        return attribs(o->attribs);
    }

    // Frame 0 supplies the vertex counts that everything else in the part is measured against: the
    // other frames, the colours, the skin stream and the group indices.
    bool part(const PartMesh *p, uint32_t materialCount)
    {
        if (p->frameCount == 0)
            return fail("part without frames");
        const MeshFrame *frames = img.at<const MeshFrame>(p->frames, p->frameCount);
        if (!frames)
            return fail("mesh frames outside the image");
        const MeshFrame &f0 = frames[0];
        std::size_t src = f0.sourceCount, out = f0.outputCount;
        // 65536 vertices still pass, since their indices run from 0 to 65535.
        if (out > 65536)
            return fail("more output vertices than 16-bit indices reach");
        for (uint32_t i = 0; i < p->frameCount; i++) {
            // One skin stream serves all frames, so each must have the same number of source
            // vertices for it to consume.
            if (frames[i].sourceCount != src)
                return fail("frames of different vertex counts");
            if (src && !img.at<const float>(frames[i].positions, 3 * src))
                return fail("positions outside the image");
        }
        if (f0.normals && !img.at<const float>(f0.normals, 3 * src))
            return fail("normals outside the image");
        // Either no colours, one for the whole part, or one for each output vertex: with 500
        // outputs, a count of 2 is refused.
        if (f0.colourCount > 1 && f0.colourCount != out)
            return fail("colour count is neither 0, 1 nor the output count");
        if (f0.colourCount && !img.at<const uint32_t>(f0.colours, f0.colourCount))
            return fail("colours outside the image");
        if (f0.uvSets) {
            // The record is two words, and the second is the offset of the coordinate pairs, two
            // floats for each output vertex.
            const uint32_t *rec = img.at<const uint32_t>(f0.uvRecord, 2);
            if (!rec || (out && !img.at<const float>(rec[1], 2 * out)))
                return fail("texture coordinates outside the image");
        }
        int sources = 0, outputs = 0;
        const char *skinWhy = nullptr;
        bool materialsOk = true;
        // A dry run of the walk that drawing makes: nothing is computed, but running off the image
        // or ending too early shows up here. The material number matters only if the part has
        // material runs; without them the walk reports 0 even when there are no materials.
        int ok = RLIB_walkskin(
            img, p, [](const SkinBlock &) {},
            [&](int, int, int, int material) {
                if (p->materialRuns && static_cast<uint32_t>(material) >= materialCount) {
                    materialsOk = false;
                    return false;
                }
                return true;
            },
            &sources, &outputs, &skinWhy);
        // Asked before the walk's own result, which would give only the general reason that a
        // vertex was refused.
        if (!materialsOk)
            return fail("material number beyond the material records");
        if (!ok)
            return fail(skinWhy);
        // A source vertex can write several output copies: ten sources, three of them with two
        // copies, make 13 outputs. Both totals must match exactly, or drawing would read past the
        // positions or leave outputs unwritten. A part without a skin stream walks as 0 and 0, so
        // it passes only with no vertices.
        if (static_cast<std::size_t>(sources) != src)
            return fail("skin stream does not consume exactly the source vertices");
        if (static_cast<std::size_t>(outputs) != out)
            return fail("skin stream does not write exactly the output vertices");
        if (p->groupCount) {
            const GroupRecord *groups = img.at<const GroupRecord>(p->groups, p->groupCount);
            if (!groups)
                return fail("group records outside the image");
            for (uint32_t g = 0; g < p->groupCount; g++) {
                if (groups[g].indexCount % 3)
                    return fail("group index count not a multiple of 3");
                if (groups[g].indexCount) {
                    const uint16_t *idx = img.at<const uint16_t>(groups[g].indices, groups[g].indexCount);
                    if (!idx)
                        return fail("group indices outside the image");
                    // Each index is looked at, because drawing uses them to pick output vertices
                    // directly.
                    for (uint32_t k = 0; k < groups[g].indexCount; k++)
                        if (idx[k] >= out)
                            return fail("group index beyond the output vertices");
                }
                // The reason has already been noted by the inner check.
                if (!attribs(groups[g].attribs))
                    return false;
            }
        }
        if (p->nodeCount && !img.at<const uint16_t>(p->nodes, p->nodeCount))
            return fail("part node list outside the image");
        if (p->frameTableCount) {
            const uint16_t *table = img.at<const uint16_t>(p->frameTable, p->frameTableCount);
            if (!table)
                return fail("frame table outside the image");
            // The table gives the first frame of each animation, so each entry has to name an
            // existing frame.
            for (uint32_t i = 0; i < p->frameTableCount; i++)
                if (table[i] >= p->frameCount)
                    return fail("frame table names a frame beyond the frames");
        }
        return attribs(p->attribs);
    }

    bool all()
    {
        // Comes first because the root is read without a bounds test: 4 bytes of fix-up offset and
        // 32 of root make 36 the smallest size.
        if (img.size < 4 + sizeof(RavRoot))
            return fail("image too small");
        if (!BEFILE_checkOffsets(img.base, img.size))
            return fail("fix-up list outside the image");
        const RavRoot *root = img.header();
        // A table with a count of 0 is passed over, whatever its offset holds.
        if (root->textureCount) {
            const uint32_t *names = img.at<const uint32_t>(root->textureNames, root->textureCount);
            if (!names)
                return fail("texture names outside the image");
            for (uint32_t i = 0; i < root->textureCount; i++)
                if (!img.text(names[i]))
                    return fail("texture name outside the image");
        }
        if (root->materialCount && !img.at<const MaterialRecord>(root->materials, root->materialCount))
            return fail("material records outside the image");
        if (root->entryCount) {
            const NameEntry *entries = img.at<const NameEntry>(root->entries, root->entryCount);
            if (!entries)
                return fail("name table outside the image");
            for (uint32_t i = 0; i < root->entryCount; i++) {
                const NameEntry &e = entries[i];
                if (!img.text(e.name))
                    return fail("object name outside the image");
                // The kind decides which record the object offset is read as, so an unknown kind
                // cannot be checked and refuses the whole image.
                if (e.kind == RAV_MODEL) {
                    const ModelObject *o = img.at<const ModelObject>(e.object);
                    if (!o)
                        return fail("model object outside the image");
                    if (!object(o))
                        return false;
                } else if (e.kind == RAV_PART) {
                    const PartMesh *p = img.at<const PartMesh>(e.object);
                    if (!p)
                        return fail("part mesh outside the image");
                    if (!part(p, root->materialCount))
                        return false;
                } else {
                    return fail("unknown object kind");
                }
            }
        }
        return true;
    }
};

} // namespace

// Answers 1 or 0 and writes "ok" or the reason to why, cut to whySize; a null why or a size of 0
// is allowed.
int RLIB_checkmodelfile(const void *image, std::size_t size, char *why, std::size_t whySize)
{
    // Offsets are tested for alignment relative to the image's start, which only helps if the
    // start itself is 4-byte aligned.
    if (!image || (reinterpret_cast<std::uintptr_t>(image) & 3)) {
        if (why && whySize)
            std::snprintf(why, whySize, "%s", "no image or a misaligned one");
        return 0;
    }
    RavImage img{static_cast<uint8_t *>(const_cast<void *>(image)), size};
    Checker c{img};
    bool ok = c.all();
    if (why && whySize)
        std::snprintf(why, whySize, "%s", ok ? "ok" : c.why);
    return ok ? 1 : 0;
}

// Compares addresses only, so any other pointer into the image finds nothing.
RavImage *RLIB_findimage(const void *root)
{
    for (RavImage *img : images)
        if (img->root() == root)
            return img;
    return nullptr;
}

// Drops the record and leaves the image's memory to the caller. A root that was never registered,
// or null, is ignored.
void RLIB_releasefile(void *root)
{
    auto it = std::find_if(images.begin(), images.end(), [&](RavImage *img) { return img->root() == root; });
    if (it != images.end()) {
        delete *it;
        images.erase(it);
    }
}

// imageSize counts from the image's start, including the 4 bytes before the root. Any earlier
// record of this root goes first, so a refused image is left unregistered even if it had passed
// before.
int RLIB_registerfile(void *root, std::size_t imageSize)
{
    RLIB_releasefile(root);
    if (!root)
        return 0;
    char why[96];
    uint8_t *image = static_cast<uint8_t *>(root) - 4;
    if (!RLIB_checkmodelfile(image, imageSize, why, sizeof why)) {
        PRINT_print(PRINT_GRAPHICS, "RLIB_registerfile - model file refused: %s\n", why);
        return 0;
    }
    images.push_back(new RavImage{image, imageSize});
    return 1;
}

int RLIB_isregistered(const void *root) { return RLIB_findimage(root) != nullptr; }

// Deletes each record; pointers from RLIB_findimage must not be used after this.
void RLIB_clearimages()
{
    for (RavImage *img : images)
        delete img;
    images.clear();
}
