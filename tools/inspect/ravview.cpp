// ravview: shows what a model file (.rav) holds, checked as the scene
// library checks it, and what the library loads from it.
//
//   ravview --list FILE
#include "tools/common/toolfile.h"

#include "cmn/mem.h"
#include "scene3d/rlibint.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// main passes stdout for a help request and stderr for wrong arguments, so that errors stay out of
// redirected output.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: ravview --list FILE\n"
                 "\n"
                 "Checks the model file as the scene library does before it uses one (offsets,\n"
                 "counts and records inside the image, node references, skin streams, material\n"
                 "numbers, group indices, frame tables) and, when it passes, prints its texture\n"
                 "names, materials, objects with their nodes, parts with their frames, vertices,\n"
                 "skin, groups and attributes, then what the library loads: each object as a\n"
                 "model with the parts it takes. The last line is the verdict: \"ok\", or\n"
                 "\"refused: \" and the reason.\n");
}

// Turns an attribute list into text such as "lib 4 = 1, drv 1 = 2 (name)". The list is an offset
// into the image and its pairs are a second offset inside it, so both are resolved through img.at.
// A list that does not resolve and a list without pairs both read "none".
std::string attribText(const RavImage &img, uint32_t list, const RavRoot *root)
{
    const AttribList *l = img.at<const AttribList>(list);
    if (!l)
        return "none";
    // Each attribute is two 32-bit words, an id and a value. The count is widened before it is
    // doubled, so that the product is formed in size_t.
    const uint32_t *pairs = img.at<const uint32_t>(l->pairs, 2 * static_cast<std::size_t>(l->count));
    std::string out;
    for (uint32_t i = 0; pairs && i < l->count; i++) {
        uint32_t id = pairs[2 * i], v = pairs[2 * i + 1];
        char buf[96];
        // The RLIB_LIBRARY bit of the id selects the prefix and is masked out of the printed
        // number. The value is shown as signed, so 0xFFFFFFFF reads as -1. The texture name is
        // added to the string separately and so does not have to fit in buf.
        std::snprintf(buf, sizeof buf, "%s%s %u = %d", i ? ", " : "", id & RLIB_LIBRARY ? "lib" : "drv",
                      id & ~RLIB_LIBRARY, static_cast<int32_t>(v));
        out += buf;
        const uint32_t *names = img.at<const uint32_t>(root->textureNames, root->textureCount);
        // Only id 1 without the library bit is treated as a texture number. A value outside the
        // name table keeps its plain number and gets no name.
        if (!(id & RLIB_LIBRARY) && id == 1 && names && v < root->textureCount)
            out += std::string(" (") + img.text(names[v]) + ")";
    }
    return out.empty() ? "none" : out;
}

// Prints the records straight from the image. Most pointers from img.at are used here without a
// null test, so the image must have passed RLIB_checkmodelfile first, as main ensures.
void list(const RavImage &img)
{
    const RavRoot *root = img.header();
    const uint32_t *names = img.at<const uint32_t>(root->textureNames, root->textureCount);
    std::printf("textures %u:", root->textureCount);
    for (uint32_t i = 0; i < root->textureCount; i++)
        std::printf(" %u %s", i, img.text(names[i]));
    std::printf("\nmaterials %u\n", root->materialCount);
    const MaterialRecord *mats = img.at<const MaterialRecord>(root->materials, root->materialCount);
    for (uint32_t i = 0; i < root->materialCount; i++)
        std::printf("  material %u: factors %.3g %.3g %.3g, additions %u %u %u, alpha %u\n", i, mats[i].red,
                    mats[i].green, mats[i].blue, mats[i].addRed, mats[i].addGreen, mats[i].addBlue, mats[i].alpha);
    const NameEntry *entries = img.at<const NameEntry>(root->entries, root->entryCount);
    for (uint32_t e = 0; e < root->entryCount; e++) {
        const char *name = img.text(entries[e].name);
        // The kind decides how the entry's object offset is read: RAV_MODEL as a ModelObject,
        // anything else as a PartMesh in the code after the continue.
        if (entries[e].kind == RAV_MODEL) {
            const ModelObject *o = img.at<const ModelObject>(entries[e].object);
            std::printf("object %s: %u nodes, box %g %g %g .. %g %g %g, default matrices %s, attributes %s\n", name,
                        o->nodeCount, o->box[0], o->box[1], o->box[2], o->box[3], o->box[4], o->box[5],
                        o->defaults ? "yes" : "no", attribText(img, o->attribs, root).c_str());
            const NodeRecord *nodes = img.at<const NodeRecord>(o->nodes, o->nodeCount);
            for (uint32_t i = 0; i < o->nodeCount; i++) {
                std::printf("  node %u: ", i);
                // A negative parent is relative to the node itself: node 5 with parent -2 hangs
                // from node 3. Zero or more is not a node index but a slot number, and is printed
                // as such.
                if (nodes[i].parent < 0)
                    std::printf("parent node %d", static_cast<int>(i) + nodes[i].parent);
                else
                    std::printf("slot %d", nodes[i].parent);
                std::printf(", offset %g %g %g\n", nodes[i].offset[9], nodes[i].offset[10], nodes[i].offset[11]);
            }
            continue;
        }
        const PartMesh *p = img.at<const PartMesh>(entries[e].object);
        // The vertex counts, colours, coordinates and normals printed below are those of frame 0,
        // whatever the number of frames.
        const MeshFrame *f = img.at<const MeshFrame>(p->frames, p->frameCount);
        std::printf("part %s: %u frames, %u source and %u output vertices, colours %s, coordinates %s, normals %s\n",
                    name, p->frameCount, f[0].sourceCount, f[0].outputCount,
                    f[0].colourCount == 0   ? "none"
                    : f[0].colourCount == 1 ? "one"
                                            : "per vertex",
                    f[0].uvSets ? "yes" : "no", f[0].normals ? "yes" : "no");
        // One counter for each command up to RAV_SKINMAX, so that a block's command can be the
        // index directly. Entry 0 is not printed.
        int byCommand[RAV_SKINMAX + 1] = {}, mostCopies = 0, sources, outputs;
        const char *why;
        // The walk is run here for its callbacks: the first counts the sub-blocks by command, the
        // second keeps the largest copy count it is given. Its result, the totals and the reason
        // are not read, because the file has already been checked.
        RLIB_walkskin(
            img, p, [&](const SkinBlock &b) { byCommand[b.command]++; },
            [&](int, int, int copies, int) {
                mostCopies = std::max(mostCopies, copies);
                return true;
            },
            &sources, &outputs, &why);
        std::printf("  skin: sub-blocks by command 1:%d 2:%d 3:%d 4:%d, copies a vertex up to %d\n", byCommand[1],
                    byCommand[2], byCommand[3], byCommand[4], mostCopies);
        std::printf("  nodes:");
        const uint16_t *pn = img.at<const uint16_t>(p->nodes, p->nodeCount);
        for (uint32_t i = 0; i < p->nodeCount; i++)
            std::printf(" %u", pn[i]);
        std::printf(", box %g %g %g .. %g %g %g, attributes %s\n", p->box[0], p->box[1], p->box[2], p->box[3],
                    p->box[4], p->box[5], attribText(img, p->attribs, root).c_str());
        // The frame table is optional, and a part without one gets no such line.
        if (p->frameTableCount) {
            const uint16_t *t = img.at<const uint16_t>(p->frameTable, p->frameTableCount);
            std::printf("  frame table:");
            for (uint32_t i = 0; i < p->frameTableCount; i++)
                std::printf(" %u", t[i]);
            std::printf("\n");
        }
        const GroupRecord *g = img.at<const GroupRecord>(p->groups, p->groupCount);
        // Three indices make a triangle, so an indexCount of 12 prints as 4 triangles.
        for (uint32_t i = 0; i < p->groupCount; i++)
            std::printf("  group %u: %u triangles, attributes %s\n", i, g[i].indexCount / 3,
                        attribText(img, g[i].attribs, root).c_str());
    }
}

// Runs the file through the library itself, where list only reads the records. The steps depend on
// each other: memory and options, then the setup, then the registration of the image, and only
// then can models and parts be added from it by name.
void loads(const RavImage &img)
{
    // 16 << 20 is 16 MiB, or 16777216 bytes.
    MEM_init(16 << 20);
    RLIB_setoption(4, 1);
    RLIB_setoption(5, 2);
    RLIB_setup();
    if (!RLIB_registerfile(img.root(), img.size)) {
        RLIB_purge();
        return;
    }
    const RavRoot *root = img.header();
    const NameEntry *entries = img.at<const NameEntry>(root->entries, root->entryCount);
    for (uint32_t e = 0; e < root->entryCount; e++) {
        // Part entries are not added on their own; they show up here only through a model that
        // takes them. A part that appears in the listing but on none of these lines is taken by no
        // model.
        if (entries[e].kind != RAV_MODEL)
            continue;
        const char *name = img.text(entries[e].name);
        RenderModel *m = RLIB_addmodel(img.root(), name, 0, 0, 0, 0);
        // Parts are added to a model, so without a model the call is left out and the group stays
        // null.
        PartGroup *g = m ? RLIB_addparts(img.root(), "", m, 0, 0) : nullptr;
        std::printf("library: model %s takes %d parts:", name, RLIB_partcount(g));
        for (int i = 0; i < RLIB_partcount(g); i++)
            std::printf(" %s", RLIB_grouppart(g, i)->name);
        std::printf("\n");
    }
    // The image belongs to main, and main's buffer outlives this call, so the library is shut down
    // while the data it was given still exists.
    RLIB_purge();
}

} // namespace

int main(int argc, char **argv)
{
    // Tested before the argument count, because a lone --help would fail the test for three
    // arguments.
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--list") != 0) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> file;
    if (!TOOL_readFile(argv[2], file)) {
        std::fprintf(stderr, "ravview: cannot read %s: %s\n", argv[2], TOOL_readError().c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[2], file.size());
    char why[96];
    // The check has to come before any use of the records, since list follows their offsets and
    // counts. A refusal is a result of the tool, so its reason goes to stdout as the last line,
    // while an unreadable file is reported on stderr. Both end with code 1.
    if (!RLIB_checkmodelfile(file.data(), file.size(), why, sizeof why)) {
        std::printf("refused: %s\n", why);
        return 1;
    }
    // The image refers to the bytes held by file, so the vector must not be resized or destroyed
    // while img is in use.
    RavImage img{file.data(), file.size()};
    list(img);
    loads(img);
    std::printf("ok\n");
    return 0;
}
