// Model sources: the text that mkrav turns into model files (.rav), the mesh
// generators it uses and the writer of the file image. The tests include it
// to build images and to compare what the library reads with what the text
// gave.
//
// A source is a list of lines; '#' starts a comment. File-level lines:
//   texture NAME                     texture name number 0, 1, ... (in order)
//   material RF GF BF RADD GADD BADD ALPHA
//                                    material record number 0, 1, ...
//   object NAME                      a model object; the lines below it until the next
//                                    object or part belong to it:
//     node PARENT [offset X Y Z] [default X Y Z [A1 A2 A3]]
//                                    PARENT "slot N" (a matrix slot) or -K (node this - K)
//     box X0 Y0 Z0 X1 Y1 Z1          (default: the union of the file's part boxes)
//     attrib drv|lib N VALUE         VALUE an integer, 0x hex, or a float when it has a '.'
//   part NAME                        a part mesh:
//     mesh box SX SY SZ | sphere R SEGMENTS RINGS | grid SX SZ NX NZ | cylinder R H SEGMENTS | list
//     vertex X Y Z U V [NX NY NZ]    a vertex of a list mesh (normal default: up), in order
//     triangle A B C                 a triangle of a list mesh's vertices
//     at X Y Z                       moves the mesh
//     skin N NODE... [weights W...]  one to four nodes (command N), N - 1 weights
//     nodes N...                     the part's node list (default: the skin's nodes)
//     colour none | one AARRGGBB | gradient AARRGGBB AARRGGBB (per vertex, bottom to top)
//     materials M...                 material numbers in bands from bottom to top (default 0)
//     frames K wave|scale A          K key frames made from the mesh (a wave along x, or a
//                                    scale pulse); frame 0 is the work frame
//     anim FIRST...                  the frame table: first frame of each animation
//     group TEXTURE|- [drv N V]... [lib N V]...
//                                    a triangle group drawing with that texture (driver
//                                    state 1); several groups share the triangles in turn
//     attrib drv|lib N VALUE         the part's own attribute list
//     nouv, nonormals                leave the coordinates or the normals out
//
// Generated meshes: a box has four vertices a face; a UV sphere and a
// cylinder have a seam of vertices with two copies (u 0 and 1) and the
// sphere's poles one vertex with a copy a segment; a grid has none.
#pragma once

#include "scene3d/rlibint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ravsrc {

// One state setting, written to the image as two words, id then value. A float value is kept as
// its bit pattern, so whoever reads it has to know the type from the id.
struct Attrib {
    uint32_t id; // RLIB_LIBRARY | n for library states
    uint32_t value;
};

// One node line of an object. parse accepts a relative parent only when it points back to an
// earlier node, so the first node of an object has to name a slot.
struct Node {
    int parent = -1;  // < 0 relative, else a slot
    float offset[3] = {0, 0, 0};
    // One node with a default makes writeObject emit a matrix for each node of the object; the
    // nodes without one then get def's zero angles and zero position.
    bool hasDefault = false;
    float def[6] = {0, 0, 0, 0, 0, 0}; // x, y, z, a1, a2, a3
};

struct Object {
    std::string name;
    std::vector<Node> nodes;
    bool hasBox = false;
    float box[6] = {};
    std::vector<Attrib> attribs;
};

// A vertex as generated: position, normal and its copies' coordinates.
struct Vertex {
    // The length of uv is the number of copies and decides where build sorts the vertex. At least
    // one entry is needed: the run loop in writePart looks for counts from 1 up and would not get
    // past a vertex without any.
    float p[3], n[3];
    std::vector<std::pair<float, float>> uv; // one a copy
};
// A triangle corner: a vertex and its copy.
struct Corner {
    // Copy k of a vertex is output vertex firstOutput[vertex] + k, and that sum is what writePart
    // stores as the index.
    int vertex, copy;
};

struct Group {
    // writePart does not read this number. The texture reaches the image through the state 1 entry
    // that parse puts in attribs, so a group built in code needs that entry as well.
    int texture = -1; // -1 none
    std::vector<Attrib> attribs;
};

struct Part {
    std::string name;
    std::string mesh = "box";
    float args[4] = {1, 1, 1, 0};
    float at[3] = {0, 0, 0};
    // The number of nodes that move the part, 1 to 4. The first command entries of skinNodes are
    // used, and weights holds either command - 1 values or none, which means equal shares.
    int command = 1;
    int skinNodes[4] = {0, 0, 0, 0};
    std::vector<float> weights;
    std::vector<int> nodes;
    // Tells a nodes line with no numbers, which gives an empty list, from no nodes line, where
    // parse copies the skin's nodes.
    bool nodesGiven = false;
    std::string colour = "none";
    uint32_t colours[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    std::vector<int> materials = {0};
    int keyFrames = 0;
    // Key frames given as moves of the whole mesh (built by the tools, not
    // read from text): each frame turns the mesh about x, then about y,
    // round the pivot, then moves it; keyFrames is their count.
    struct FrameMove {
        float move[3];
        float turnX, turnY;
        float pivot[3];
    };
    // When this is not empty, build makes its key frames from these moves and leaves frameKind and
    // frameAmount unused.
    std::vector<FrameMove> frameMoves;
    std::string frameKind = "wave";
    float frameAmount = 0;
    std::vector<int> anims;
    std::vector<Group> groups;
    std::vector<Attrib> attribs;
    bool uv = true, normals = true;
    std::vector<std::array<float, 8>> listVertices; // x y z u v nx ny nz
    // Flat list, three vertex numbers a triangle, counted from 0 in the order of the vertex lines.
    std::vector<int> listTriangles;
};

struct Source {
    std::vector<std::string> textures;
    std::vector<MaterialRecord> materials;
    std::vector<Object> objects;
    std::vector<Part> parts;
    // Objects and parts live in separate vectors; this list keeps how they were interleaved, and
    // write lays out the name entries in the same order.
    std::vector<std::pair<int, int>> order; // (kind, index) in the order written
};

// What a part became: the generated mesh and its arrangement in the file.
struct Built {
    std::vector<Vertex> vertices;         // as generated
    std::vector<std::vector<Corner>> tris; // per group, three corners a triangle
    // Source order is the order of the skin stream, the positions and the normals. Output order
    // follows it with each vertex repeated once a copy, and is the order of the indices, the
    // coordinates and a gradient's colours.
    std::vector<int> sourceOrder;         // generated vertex of each source vertex
    std::vector<int> firstOutput;         // first output vertex of each generated vertex
    int outputCount = 0;
    std::vector<int> material;            // of each generated vertex
    std::vector<uint32_t> colours;        // of each output vertex (empty for none)
    std::vector<std::vector<float>> framePositions; // per frame, three floats a source vertex
    float box[6];
};

// Reads a 32-bit attribute value. A '.' selects the float form and stores its bits, so "1.0" gives
// 0x3F800000 and "1" gives 1. Base 0 takes 0x as hex and a leading 0 as octal, and a negative
// integer wraps: -1 becomes 0xFFFFFFFF. The whole word must be used up, so "1e3" is refused for
// want of a '.'.
inline bool parseValue(const std::string &text, uint32_t &out)
{
    char *end = nullptr;
    if (text.find('.') != std::string::npos) {
        float f = std::strtof(text.c_str(), &end);
        std::memcpy(&out, &f, 4);
    } else {
        long long v = std::strtoll(text.c_str(), &end, 0);
        out = static_cast<uint32_t>(v);
    }
    return end && *end == 0 && !text.empty();
}

// Reads N and VALUE; the caller has already taken kind from the stream, which lets the group line
// loop over several attributes. Nothing is added to the list on failure, and an empty or unknown
// kind is a failure too.
inline bool parseAttrib(std::istringstream &in, std::vector<Attrib> &list, const std::string &kind)
{
    int n;
    std::string value;
    if (!(in >> n >> value) || n < 0)
        return false;
    Attrib a;
    a.id = kind == "lib" ? (RLIB_LIBRARY | static_cast<uint32_t>(n)) : static_cast<uint32_t>(n);
    if ((kind != "lib" && kind != "drv") || !parseValue(value, a.value))
        return false;
    list.push_back(a);
    return true;
}

// Reads the text line by line into src, then checks what needs the whole text and fills in the
// defaults. It adds to src without clearing it, and on failure src keeps what was read so far
// while error says why. The checks after the loop report the number of the last line, so their
// messages name the object or part instead.
inline bool parse(const std::string &text, Source &src, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // At most one of these two is set, and it decides which words a line may start with. Both
    // point into vectors that grow, so they are taken again after each emplace_back and the other
    // one is set to null.
    Object *object = nullptr;
    Part *part = nullptr;
    auto bad = [&](const std::string &why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        number++;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        if (word == "texture") {
            std::string name;
            if (!(in >> name))
                return bad("texture needs a name");
            src.textures.push_back(name);
        } else if (word == "material") {
            float f[3];
            int add[4];
            if (!(in >> f[0] >> f[1] >> f[2] >> add[0] >> add[1] >> add[2] >> add[3]))
                return bad("material needs three factors, three additions and an alpha");
            // The text gives the additions as red, green, blue, but the record takes them in
            // reverse with alpha last: "10 20 30 255" is stored as 30, 20, 10, 255.
            MaterialRecord m{f[0], f[1], f[2], static_cast<uint8_t>(add[2]), static_cast<uint8_t>(add[1]),
                             static_cast<uint8_t>(add[0]), static_cast<uint8_t>(add[3])};
            src.materials.push_back(m);
        } else if (word == "object") {
            src.objects.emplace_back();
            object = &src.objects.back();
            part = nullptr;
            if (!(in >> object->name))
                return bad("object needs a name");
            src.order.push_back({RAV_MODEL, static_cast<int>(src.objects.size()) - 1});
        } else if (word == "part") {
            src.parts.emplace_back();
            part = &src.parts.back();
            object = nullptr;
            if (!(in >> part->name))
                return bad("part needs a name");
            src.order.push_back({RAV_PART, static_cast<int>(src.parts.size()) - 1});
        } else if (object && word == "node") {
            Node n;
            std::string p;
            if (!(in >> p))
                return bad("node needs a parent");
            if (p == "slot") {
                if (!(in >> n.parent) || n.parent < 0)
                    return bad("slot needs a number of 0 or more");
            } else {
                // atoi gives 0 for a word that is not a number, and the test below refuses 0
                // together with the positive numbers. With two nodes read so far, -1 and -2 are
                // accepted and -3 is not.
                n.parent = std::atoi(p.c_str());
                if (n.parent >= 0 || static_cast<int>(object->nodes.size()) + n.parent < 0)
                    return bad("a parent is a slot or a node before this one");
            }
            std::string key;
            while (in >> key) {
                if (key == "offset") {
                    if (!(in >> n.offset[0] >> n.offset[1] >> n.offset[2]))
                        return bad("offset needs x y z");
                } else if (key == "default") {
                    n.hasDefault = true;
                    if (!(in >> n.def[0] >> n.def[1] >> n.def[2]))
                        return bad("default needs x y z");
                    float a;
                    // The angles are optional, and those left out stay 0. A failed read also ends
                    // the loop over the line's words, so offset goes before default, as in the
                    // grammar.
                    for (int k = 3; k < 6 && in >> a; k++)
                        n.def[k] = a;
                } else {
                    return bad("unknown node word " + key);
                }
            }
            object->nodes.push_back(n);
        } else if (object && word == "box") {
            object->hasBox = true;
            for (float &b : object->box)
                if (!(in >> b))
                    return bad("box needs six numbers");
        } else if ((object || part) && word == "attrib") {
            std::string kind;
            in >> kind;
            if (!parseAttrib(in, object ? object->attribs : part->attribs, kind))
                return bad("attrib needs drv|lib N VALUE");
        } else if (part && word == "mesh") {
            if (!(in >> part->mesh))
                return bad("mesh needs a kind");
            // The count of numbers that must follow the mesh kind; -1 marks an unknown kind. A
            // list needs none here because its data comes from the vertex and triangle lines.
            int need = part->mesh == "box" || part->mesh == "sphere" || part->mesh == "cylinder" ? 3
                       : part->mesh == "grid"                                                    ? 4
                       : part->mesh == "list"                                                    ? 0
                                                                                                 : -1;
            if (need < 0)
                return bad("unknown mesh " + part->mesh);
            for (int k = 0; k < need; k++)
                if (!(in >> part->args[k]))
                    return bad("mesh " + part->mesh + " needs " + std::to_string(need) + " numbers");
            bool counts = part->mesh != "box" && part->mesh != "list";
            if (counts) {
                // Index of the first argument that is a division count: SEGMENTS of a sphere is
                // args[1], while the counts of a grid or cylinder start at args[2]. A closed ring
                // needs at least 3 segments, a grid only 1 cell. The limit of 64 keeps generated
                // meshes small: the largest grid has 65 * 65 = 4225 vertices, well within 16-bit
                // indices.
                int first = part->mesh == "sphere" ? 1 : 2;
                for (int k = first; k < need; k++)
                    if (part->args[k] < (part->mesh == "grid" ? 1 : 3) || part->args[k] > 64)
                        return bad("mesh divisions out of range");
            }
        } else if (part && word == "vertex") {
            // Laid out as x y z u v nx ny nz, so the 1 is the y of the default normal. The normal
            // loop below stops quietly at the end of the line and leaves that default in place.
            std::array<float, 8> v{0, 0, 0, 0, 0, 0, 1, 0};
            for (int k = 0; k < 5; k++)
                if (!(in >> v[k]))
                    return bad("vertex needs x y z u v");
            for (int k = 5; k < 8 && in >> v[k]; k++) {
            }
            part->listVertices.push_back(v);
        } else if (part && word == "triangle") {
            int t[3];
            if (!(in >> t[0] >> t[1] >> t[2]))
                return bad("triangle needs three vertices");
            part->listTriangles.insert(part->listTriangles.end(), t, t + 3);
        } else if (part && word == "at") {
            if (!(in >> part->at[0] >> part->at[1] >> part->at[2]))
                return bad("at needs x y z");
        } else if (part && word == "skin") {
            if (!(in >> part->command) || part->command < 1 || part->command > 4)
                return bad("skin needs a command 1..4");
            // The skin stream stores a node number in one byte, hence the limit of 255.
            for (int k = 0; k < part->command; k++)
                if (!(in >> part->skinNodes[k]) || part->skinNodes[k] < 0 || part->skinNodes[k] > 255)
                    return bad("skin needs its nodes (0..255)");
            std::string key;
            part->weights.clear();
            if (in >> key) {
                if (key != "weights")
                    return bad("skin nodes end with weights");
                float w;
                while (in >> w)
                    part->weights.push_back(w);
                // The word weights may be left out altogether; the list then stays empty and
                // writePart uses equal shares. Once the word is there the count must fit, so "skin
                // 3 0 1 2 weights 0.5 0.3" is right with two.
                if (static_cast<int>(part->weights.size()) != part->command - 1)
                    return bad("skin needs one weight fewer than nodes");
            }
        } else if (part && word == "nodes") {
            part->nodesGiven = true;
            part->nodes.clear();
            int n;
            while (in >> n)
                part->nodes.push_back(n);
        } else if (part && word == "colour") {
            if (!(in >> part->colour))
                return bad("colour needs none, one or gradient");
            int need = part->colour == "none" ? 0 : part->colour == "one" ? 1 : part->colour == "gradient" ? 2 : -1;
            if (need < 0)
                return bad("unknown colour " + part->colour);
            for (int k = 0; k < need; k++) {
                std::string c;
                if (!(in >> c))
                    return bad("colour needs AARRGGBB");
                part->colours[k] = static_cast<uint32_t>(std::strtoul(c.c_str(), nullptr, 16));
            }
        } else if (part && word == "materials") {
            part->materials.clear();
            int m;
            while (in >> m)
                part->materials.push_back(m);
            if (part->materials.empty())
                return bad("materials needs at least one number");
        } else if (part && word == "frames") {
            if (!(in >> part->keyFrames >> part->frameKind >> part->frameAmount) || part->keyFrames < 1 ||
                part->keyFrames > 64 || (part->frameKind != "wave" && part->frameKind != "scale"))
                return bad("frames needs K (1..64), wave or scale, and an amount");
        } else if (part && word == "anim") {
            int f;
            while (in >> f)
                part->anims.push_back(f);
        } else if (part && word == "group") {
            Group g;
            std::string tex;
            if (!(in >> tex))
                return bad("group needs a texture or -");
            if (tex != "-") {
                // The texture must be declared above the group line, since the names known so far
                // are searched. The search does not stop at a match, so of two textures with the
                // same name the later number is taken.
                for (std::size_t i = 0; i < src.textures.size(); i++)
                    if (src.textures[i] == tex)
                        g.texture = static_cast<int>(i);
                if (g.texture < 0)
                    return bad("unknown texture " + tex);
                // Put in before the attributes of the line itself, so the texture state is first
                // in the group's list. A group with "-" gets no such entry.
                g.attribs.push_back({1, static_cast<uint32_t>(g.texture)});
            }
            std::string kind;
            while (in >> kind)
                if (!parseAttrib(in, g.attribs, kind))
                    return bad("group attributes are drv|lib N VALUE");
            part->groups.push_back(g);
        } else if (part && word == "nouv") {
            part->uv = false;
        } else if (part && word == "nonormals") {
            part->normals = false;
        } else {
            return bad("unknown line " + word);
        }
    }
    // These checks wait for the end of the text because a material line may come after the part
    // that uses it, and an object's nodes follow its own line.
    for (const Object &o : src.objects)
        if (o.nodes.empty())
            return bad("object " + o.name + " has no nodes");
    for (Part &p : src.parts) {
        // build shares the triangles out over the groups and has nowhere to put them when there
        // are none, so each parsed part gets at least one group. A part filled in by code must
        // bring its own.
        if (p.groups.empty())
            p.groups.push_back(Group{});
        if (!p.nodesGiven)
            p.nodes.assign(p.skinNodes, p.skinNodes + p.command);
        // A file without materials writes no material runs.
        if (src.materials.empty() && p.materials == std::vector<int>{0})
            p.materials.clear();
        for (int m : p.materials)
            if (m < 0 || static_cast<std::size_t>(m) >= src.materials.size())
                return bad("part " + p.name + " uses material " + std::to_string(m) + " of " +
                           std::to_string(src.materials.size()));
        // Frame 0 is the work frame and the K key frames are 1 to K, so K itself is a valid first
        // frame. Without a frames line only 0 passes.
        for (int a : p.anims)
            if (a < 0 || a > p.keyFrames)
                return bad("part " + p.name + " has an animation beyond its frames");
        if (p.mesh == "list") {
            if (p.listVertices.size() > 65535)
                return bad("part " + p.name + " has more than 65535 vertices");
            for (int t : p.listTriangles)
                if (t < 0 || static_cast<std::size_t>(t) >= p.listVertices.size())
                    return bad("part " + p.name + " has a triangle beyond its vertices");
        } else if (!p.listVertices.empty() || !p.listTriangles.empty()) {
            return bad("part " + p.name + " has vertices but its mesh is not a list");
        }
    }
    return true;
}

// ---------------------------------------------------------------- generators

inline void generate(const Part &p, std::vector<Vertex> &v, std::vector<Corner> &tris)
{
    const float pi = 3.14159265358979f;
    // Adds a vertex moved by the part's at and returns its number. It comes without coordinates,
    // and each use below has to push at least one pair.
    auto vertex = [&](float x, float y, float z, float nx, float ny, float nz) {
        v.push_back(Vertex{{x + p.at[0], y + p.at[1], z + p.at[2]}, {nx, ny, nz}, {}});
        return static_cast<int>(v.size()) - 1;
    };
    // Corners are given so that the cross product of (b - a) and (c - a) points the way of the
    // normals, outward for the closed shapes and up for a grid. Keep that order in a new
    // generator.
    auto tri = [&](Corner a, Corner b, Corner c) {
        tris.push_back(a);
        tris.push_back(b);
        tris.push_back(c);
    };
    if (p.mesh == "list") {
        for (const std::array<float, 8> &a : p.listVertices) {
            int i = vertex(a[0], a[1], a[2], a[5], a[6], a[7]);
            v[i].uv.push_back({a[3], a[4]});
        }
        for (std::size_t k = 0; k + 2 < p.listTriangles.size(); k += 3)
            tri({p.listTriangles[k], 0}, {p.listTriangles[k + 1], 0}, {p.listTriangles[k + 2], 0});
    } else if (p.mesh == "box") {
        float h[3] = {p.args[0] / 2, p.args[1] / 2, p.args[2] / 2};
        // Six faces, two an axis. Each face has its own four vertices because a corner of the box
        // needs a different normal on each of the three faces that meet there.
        for (int axis = 0; axis < 3; axis++)
            for (int sign = -1; sign <= 1; sign += 2) {
                int u = (axis + 1) % 3, w = (axis + 2) % 3;
                int first = static_cast<int>(v.size());
                for (int k = 0; k < 4; k++) {
                    float c[3], n[3] = {0, 0, 0};
                    float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sw = k >= 2 ? 1.0f : -1.0f;
                    c[axis] = static_cast<float>(sign) * h[axis];
                    // The extra sign mirrors the face on the negative side, so the same two
                    // triangles wind outward on both. For axis 0 and sign 1 the corners go (-,-),
                    // (+,-), (+,+), (-,+) in y and z; for sign -1 the y signs swap.
                    c[u] = su * h[u] * static_cast<float>(sign);
                    c[w] = sw * h[w];
                    n[axis] = static_cast<float>(sign);
                    int i = vertex(c[0], c[1], c[2], n[0], n[1], n[2]);
                    v[i].uv.push_back({su > 0 ? 1.0f : 0.0f, sw > 0 ? 0.0f : 1.0f});
                }
                tri({first, 0}, {first + 1, 0}, {first + 2, 0});
                tri({first, 0}, {first + 2, 0}, {first + 3, 0});
            }
    } else if (p.mesh == "grid") {
        int nx = static_cast<int>(p.args[2]), nz = static_cast<int>(p.args[3]);
        for (int j = 0; j <= nz; j++)
            for (int i = 0; i <= nx; i++) {
                float fu = static_cast<float>(i) / static_cast<float>(nx), fv = static_cast<float>(j) / static_cast<float>(nz);
                int k = vertex((fu - 0.5f) * p.args[0], 0, (fv - 0.5f) * p.args[1], 0, 1, 0);
                v[k].uv.push_back({fu, fv});
            }
        for (int j = 0; j < nz; j++)
            for (int i = 0; i < nx; i++) {
                // Vertices are numbered row by row, nx + 1 to a row. With nx = 2, the cell i = 0,
                // j = 1 has a = 3, b = 4, c = 6 and d = 7.
                int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
                tri({a, 0}, {c, 0}, {b, 0});
                tri({b, 0}, {c, 0}, {d, 0});
            }
    } else if (p.mesh == "sphere" || p.mesh == "cylinder") {
        bool sphere = p.mesh == "sphere";
        float r = p.args[0];
        int segments = static_cast<int>(p.args[sphere ? 1 : 2]);
        int rings = sphere ? static_cast<int>(p.args[2]) : 1;
        // Rows of the side: the seam vertex of each row has two copies.
        std::vector<int> rowStart;
        // A sphere's first and last rings shrink to the poles, which are added later as single
        // vertices, so its rows are 1 to rings - 1. Three rings give two rows with one strip
        // between them. A cylinder has just its top and bottom rows.
        int firstRow = sphere ? 1 : 0, lastRow = sphere ? rings - 1 : 1;
        for (int ring = firstRow; ring <= lastRow; ring++) {
            float fv = static_cast<float>(ring) / static_cast<float>(sphere ? rings : 1);
            float theta = fv * pi;
            float y = sphere ? r * std::cos(theta) : p.args[1] * (0.5f - fv);
            float rr = sphere ? r * std::sin(theta) : r;
            rowStart.push_back(static_cast<int>(v.size()));
            for (int s = 0; s < segments; s++) {
                float phi = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
                float x = rr * std::cos(phi), z = rr * std::sin(phi);
                float ny = sphere ? std::cos(theta) : 0;
                int k = vertex(x, y, z, x / r, ny, z / r);
                v[k].uv.push_back({static_cast<float>(s) / static_cast<float>(segments), fv});
                // The seam vertex is the start and the end of its row, so it needs u = 0 for the
                // first segment and u = 1 for the last. A second copy gives both without a second
                // position in the skin stream.
                if (s == 0)
                    v[k].uv.push_back({1.0f, fv});
            }
        }
        auto side = [&](int row, int s) {
            // Segment s's corner; the last segment closes on copy 1 of the seam.
            if (s == segments)
                return Corner{rowStart[row], 1};
            return Corner{rowStart[row] + s, 0};
        };
        for (std::size_t row = 0; row + 1 < rowStart.size(); row++)
            for (int s = 0; s < segments; s++) {
                Corner a = side(static_cast<int>(row), s), b = side(static_cast<int>(row), s + 1);
                Corner c = side(static_cast<int>(row) + 1, s), d = side(static_cast<int>(row) + 1, s + 1);
                tri(a, b, c);
                tri(b, d, c);
            }
        for (int end = 0; end < 2; end++) {
            float y = sphere ? (end == 0 ? r : -r) : p.args[1] * (end == 0 ? 0.5f : -0.5f);
            float ny = end == 0 ? 1.0f : -1.0f;
            // The row next to this end: the first for the top, the last for the bottom. The two
            // ends list a and b in opposite order so that both face outward.
            int row = end == 0 ? 0 : static_cast<int>(rowStart.size()) - 1;
            if (sphere) {
                // A pole: one vertex, a copy a segment.
                int pole = vertex(0, y, 0, 0, ny, 0);
                // Each triangle at the pole uses its own copy, with u in the middle of its
                // segment: four segments give 0.125, 0.375, 0.625 and 0.875.
                for (int s = 0; s < segments; s++)
                    v[pole].uv.push_back({(static_cast<float>(s) + 0.5f) / static_cast<float>(segments),
                                          end == 0 ? 0.0f : 1.0f});
                for (int s = 0; s < segments; s++) {
                    Corner a = side(row, s), b = side(row, s + 1);
                    if (end == 0)
                        tri({pole, s}, b, a);
                    else
                        tri({pole, s}, a, b);
                }
            } else {
                // A cap: a centre and its own ring (normals along the axis).
                int centre = vertex(0, y, 0, 0, ny, 0);
                v[centre].uv.push_back({0.5f, 0.5f});
                int first = static_cast<int>(v.size());
                for (int s = 0; s < segments; s++) {
                    float phi = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
                    int k = vertex(r * std::cos(phi), y, r * std::sin(phi), 0, ny, 0);
                    v[k].uv.push_back({0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
                }
                for (int s = 0; s < segments; s++) {
                    // The ring closes on its own first vertex. No seam copy is needed here because
                    // the cap's coordinates lie on a circle round (0.5, 0.5) and meet again after
                    // a full turn.
                    Corner a{first + s, 0}, b{first + (s + 1) % segments, 0};
                    if (end == 0)
                        tri({centre, 0}, b, a);
                    else
                        tri({centre, 0}, a, b);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- the image

class Writer {
public:
    std::vector<uint8_t> out;
    // Offsets of the fields that hold an offset themselves, collected by ptr; write puts them at
    // the end of the image as the fix-up list.
    std::vector<uint32_t> fixups;

    // Pads to a multiple of four, adds zeroed space and returns its offset: with 5 bytes in out,
    // alloc(8) returns 8 and leaves 16. Growing may move the buffer, so callers keep offsets and
    // not pointers into out. Record fields that are never set stay 0 thanks to the fill.
    uint32_t alloc(std::size_t bytes)
    {
        while (out.size() % 4)
            out.push_back(0);
        uint32_t at = static_cast<uint32_t>(out.size());
        out.resize(out.size() + bytes, 0);
        return at;
    }
    void u32(uint32_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }
    void f32(uint32_t at, float v) { std::memcpy(&out[at], &v, 4); }
    // Writes an offset field. A target of 0 means there is nothing to point at, so it is left out
    // of the fix-ups and stays 0. This works because write reserves the start of the image first
    // and no other item can land at offset 0.
    void ptr(uint32_t at, uint32_t target)
    {
        u32(at, target);
        if (target)
            fixups.push_back(at);
    }
    uint32_t text(const std::string &s)
    {
        // The extra byte is the closing zero, which alloc has already written.
        uint32_t at = alloc(s.size() + 1);
        std::memcpy(&out[at], s.c_str(), s.size());
        return at;
    }
    uint32_t bytes(const std::vector<uint8_t> &b)
    {
        uint32_t at = alloc(b.size());
        if (!b.empty())
            std::memcpy(&out[at], b.data(), b.size());
        return at;
    }
    uint32_t floats(const std::vector<float> &f)
    {
        uint32_t at = alloc(4 * f.size());
        if (!f.empty())
            std::memcpy(&out[at], f.data(), 4 * f.size());
        return at;
    }
    uint32_t words(const std::vector<uint32_t> &w)
    {
        uint32_t at = alloc(4 * w.size());
        if (!w.empty())
            std::memcpy(&out[at], w.data(), 4 * w.size());
        return at;
    }
    uint32_t halves(const std::vector<uint16_t> &h)
    {
        uint32_t at = alloc(2 * h.size());
        if (!h.empty())
            std::memcpy(&out[at], h.data(), 2 * h.size());
        return at;
    }
    // Writes the id and value pairs, then a record of their count and offset, and returns the
    // record. An empty list gives 0, which ptr leaves as a null field.
    uint32_t attribs(const std::vector<Attrib> &list)
    {
        if (list.empty())
            return 0;
        std::vector<uint32_t> pairs;
        for (const Attrib &a : list) {
            pairs.push_back(a.id);
            pairs.push_back(a.value);
        }
        uint32_t p = words(pairs);
        uint32_t l = alloc(8);
        u32(l, static_cast<uint32_t>(list.size()));
        ptr(l + 4, p);
        return l;
    }
};

// Blends the four bytes separately and rounds each, so 00000000 and FFFFFFFF at 0.5 give 80808080.
// t has to be within 0 to 1: beyond that a byte could leave 0 to 255 and spill into its
// neighbours.
inline uint32_t lerpColour(uint32_t a, uint32_t b, float t)
{
    uint32_t c = 0;
    for (int s = 0; s < 32; s += 8) {
        float x = static_cast<float>((a >> s) & 0xFF), y = static_cast<float>((b >> s) & 0xFF);
        c |= static_cast<uint32_t>(std::lround(x + (y - x) * t)) << s;
    }
    return c;
}

// Generates a part and arranges it the way the skin stream writes it.
inline Built build(const Part &p)
{
    Built b;
    std::vector<Corner> all;
    generate(p, b.vertices, all);
    std::size_t n = b.vertices.size();
    float lo = 1e30f, hi = -1e30f;
    for (const Vertex &v : b.vertices) {
        lo = std::min(lo, v.p[1]);
        hi = std::max(hi, v.p[1]);
    }
    // Height within the mesh from 0 at the bottom to 1 at the top. A flat mesh gives 0 throughout,
    // so it takes the first material and the first gradient colour.
    auto height = [&](const Vertex &v) { return hi > lo ? (v.p[1] - lo) / (hi - lo) : 0.0f; };
    for (const Vertex &v : b.vertices) {
        if (p.materials.empty()) {
            b.material.push_back(0);
            continue;
        }
        // The clamp is for the topmost vertex. With three materials, height 0.5 gives 1.5 and band
        // 1, while height 1 gives 3, which is brought back to band 2.
        std::size_t band = std::min(p.materials.size() - 1,
                                    static_cast<std::size_t>(height(v) * static_cast<float>(p.materials.size())));
        b.material.push_back(p.materials[band]);
    }
    // Sub-blocks of up to 255 vertices, each ordered by copy count.
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; i++)
        order[i] = static_cast<int>(i);
    // The stream groups the vertices of a sub-block by copy count, so each block of 255 is sorted
    // on its own. writePart cuts at the same 255, and both must change together. The stable sort
    // keeps the generated order among equal counts.
    for (std::size_t first = 0; first < n; first += 255) {
        std::size_t last = std::min(n, first + 255);
        std::stable_sort(order.begin() + static_cast<long>(first), order.begin() + static_cast<long>(last),
                         [&](int a, int c) { return b.vertices[a].uv.size() < b.vertices[c].uv.size(); });
    }
    b.sourceOrder = order;
    b.firstOutput.assign(n, 0);
    // For a sphere of 4 segments and 3 rings, the seam vertices 0 and 4 have two copies and the
    // poles 8 and 9 have four. The order is 1 2 3 5 6 7 0 4 8 9, the first outputs of 0, 4, 8 and
    // 9 are 6, 8, 10 and 14, and outputCount is 18.
    for (int g : order) {
        b.firstOutput[g] = b.outputCount;
        b.outputCount += static_cast<int>(b.vertices[g].uv.size());
    }
    if (p.colour != "none") {
        // "one" keeps a single entry for the whole part, while a gradient has one for each output
        // vertex. writePart stores the size of this list as the colour count.
        b.colours.assign(p.colour == "one" ? 1 : static_cast<std::size_t>(b.outputCount), p.colours[0]);
        if (p.colour == "gradient")
            for (int g : order)
                for (std::size_t k = 0; k < b.vertices[g].uv.size(); k++)
                    b.colours[b.firstOutput[g] + k] = lerpColour(p.colours[0], p.colours[1], height(b.vertices[g]));
    }
    // Triangles shared out among the groups in turn, a block each.
    std::size_t triangles = all.size() / 3, groups = p.groups.size();
    b.tris.resize(groups);
    for (std::size_t t = 0; t < triangles; t++) {
        // Gives each group a run of neighbouring triangles: five triangles and two groups give 0 0
        // 0 1 1. With more groups than triangles some stay empty, and writePart gives those a
        // count of 0 and no indices.
        std::size_t g = t * groups / std::max<std::size_t>(triangles, 1);
        for (int k = 0; k < 3; k++)
            b.tris[g].push_back(all[3 * t + k]);
    }
    // Frames: frame 0 the work frame (the mesh), then the key frames.
    std::vector<float> base;
    // Taken in source order, so a position lines up with its vertex in the skin stream. The frames
    // below are changed copies of this list and keep that order.
    for (int g : order)
        base.insert(base.end(), b.vertices[g].p, b.vertices[g].p + 3);
    b.framePositions.push_back(base);
    for (std::size_t k = 0; k < p.frameMoves.size(); k++) {
        const Part::FrameMove &m = p.frameMoves[k];
        std::vector<float> f = base;
        const float cx = std::cos(m.turnX), sx = std::sin(m.turnX), cy = std::cos(m.turnY), sy = std::sin(m.turnY);
        for (std::size_t i = 0; i < f.size(); i += 3) {
            float x = f[i] - m.pivot[0], y = f[i + 1] - m.pivot[1], z = f[i + 2] - m.pivot[2];
            // The angles are in radians. The turn about x comes first and its z1 feeds the turn
            // about y; a quarter turn about y alone takes (1, 0, 0) to (0, 0, -1) relative to the
            // pivot.
            const float y1 = y * cx - z * sx, z1 = y * sx + z * cx;
            const float x2 = x * cy + z1 * sy, z2 = -x * sy + z1 * cy;
            f[i] = x2 + m.pivot[0] + m.move[0];
            f[i + 1] = y1 + m.pivot[1] + m.move[1];
            f[i + 2] = z2 + m.pivot[2] + m.move[2];
        }
        b.framePositions.push_back(f);
    }
    for (int k = 1; k <= (p.frameMoves.empty() ? p.keyFrames : 0); k++) {
        std::vector<float> f = base;
        // The first key frame has phase 0 and the last stops one step short of a full turn, so the
        // cycle can repeat without a doubled frame. Four scale frames with an amount of 0.5 have
        // the factors 1, 1.5, 1 and 0.5.
        float phase = 2 * 3.14159265f * static_cast<float>(k - 1) / static_cast<float>(p.keyFrames);
        for (std::size_t i = 0; i < f.size(); i += 3) {
            if (p.frameKind == "wave") {
                f[i + 1] += p.frameAmount * std::sin(phase + f[i]);
            } else {
                float s = 1 + p.frameAmount * std::sin(phase);
                // Scales about the point the mesh was moved to, so an at line does not make the
                // part drift as it pulses.
                for (int c = 0; c < 3; c++)
                    f[i + c] = p.at[c] + (f[i + c] - p.at[c]) * s;
            }
        }
        b.framePositions.push_back(f);
    }
    // With key frames, the work frame starts as a copy of the first of them and not as the plain
    // mesh. That matters for frameMoves, whose first frame may already be turned or moved.
    if (b.framePositions.size() > 1)
        b.framePositions[0] = b.framePositions[1];
    // The box covers the positions of all frames, so it holds for the whole animation. Without
    // vertices the start values would remain, and they are replaced by zeros below.
    for (int c = 0; c < 3; c++) {
        b.box[c] = 1e30f;
        b.box[3 + c] = -1e30f;
    }
    for (const std::vector<float> &f : b.framePositions)
        for (std::size_t i = 0; i < f.size(); i += 3)
            for (int c = 0; c < 3; c++) {
                b.box[c] = std::min(b.box[c], f[i + c]);
                b.box[3 + c] = std::max(b.box[3 + c], f[i + c]);
            }
    if (n == 0)
        for (float &x : b.box)
            x = 0;
    return b;
}

// Writes a part mesh; its offset.
inline uint32_t writePart(Writer &w, const Part &p, const Built &b)
{
    // b must be what build made of this same p. Each piece of data is written before the record
    // that points to it, since ptr needs the finished offset; the PartMesh itself therefore comes
    // last.
    std::size_t n = b.vertices.size();
    // The skin stream: one command, one block, sub-blocks of up to 255.
    std::vector<uint8_t> skin, runs;
    std::vector<float> weights;
    if (n) {
        skin.push_back(static_cast<uint8_t>(p.command));
        skin.push_back(1);
        std::size_t subs = (n + 254) / 255;
        skin.push_back(static_cast<uint8_t>(subs));
        for (int k = 0; k < p.command; k++)
            skin.push_back(static_cast<uint8_t>(p.skinNodes[k]));
        for (std::size_t first = 0; first < n; first += 255) {
            std::size_t last = std::min(n, first + 255);
            // Each sub-block has its own set of command - 1 weights, so the same values are
            // repeated for each one. Without given weights a command of 4 writes 0.25 three times.
            for (int k = 0; k < p.command - 1; k++)
                weights.push_back(p.weights.empty() ? 1.0f / static_cast<float>(p.command) : p.weights[k]);
            skin.push_back(static_cast<uint8_t>(last - first));
            // Runs by copy count: run j holds the vertices with j + 1 copies.
            std::size_t i = first;
            // Goes on until the sub-block is used up and writes a 0 for a copy count that does not
            // occur. The sphere of 4 segments and 3 rings gives the run lengths 6, 2, 0 and 2.
            for (std::size_t j = 0; i < last; j++) {
                std::size_t k = i;
                while (k < last && b.vertices[b.sourceOrder[k]].uv.size() == j + 1)
                    k++;
                skin.push_back(static_cast<uint8_t>(k - i));
                if (p.materials.empty()) {
                } else if (j == 0) {
                    // Vertices with one copy store their materials as pairs of length and number:
                    // materials 0 0 0 1 1 1 become 3 0 3 1. Vertices with more copies store one
                    // number for each copy instead, without lengths.
                    for (std::size_t s = i; s < k;) {
                        int m = b.material[b.sourceOrder[s]];
                        std::size_t e = s;
                        while (e < k && e - s < 255 && b.material[b.sourceOrder[e]] == m)
                            e++;
                        runs.push_back(static_cast<uint8_t>(e - s));
                        runs.push_back(static_cast<uint8_t>(m));
                        s = e;
                    }
                } else {
                    for (std::size_t s = i; s < k; s++)
                        for (std::size_t c = 0; c <= j; c++)
                            runs.push_back(static_cast<uint8_t>(b.material[b.sourceOrder[s]]));
                }
                i = k;
            }
        }
        skin.push_back(0);
    }
    std::vector<float> normals, uvs;
    std::vector<uint32_t> colours = b.colours;
    for (int g : b.sourceOrder)
        normals.insert(normals.end(), b.vertices[g].n, b.vertices[g].n + 3);
    // Coordinates go by output vertex, so the copies of a vertex sit side by side from its
    // firstOutput on.
    uvs.assign(2 * static_cast<std::size_t>(b.outputCount), 0);
    for (int g : b.sourceOrder)
        for (std::size_t k = 0; k < b.vertices[g].uv.size(); k++) {
            uvs[2 * (b.firstOutput[g] + k)] = b.vertices[g].uv[k].first;
            uvs[2 * (b.firstOutput[g] + k) + 1] = b.vertices[g].uv[k].second;
        }

    uint32_t skinAt = n ? w.bytes(skin) : 0;
    uint32_t weightsAt = weights.empty() ? 0 : w.floats(weights);
    uint32_t runsAt = runs.empty() ? 0 : w.bytes(runs);
    // Groups.
    std::vector<uint32_t> groupIndices, groupAttribs;
    for (std::size_t g = 0; g < p.groups.size(); g++) {
        std::vector<uint16_t> idx;
        // Here the corners become output vertex numbers. In the sphere of 4 segments and 3 rings,
        // copy 1 of seam vertex 0 is index 6 + 1 = 7.
        for (const Corner &c : b.tris[g])
            idx.push_back(static_cast<uint16_t>(b.firstOutput[c.vertex] + c.copy));
        groupIndices.push_back(idx.empty() ? 0 : w.halves(idx));
        groupAttribs.push_back(w.attribs(p.groups[g].attribs));
    }
    // Sixteen bytes a group: the first word stays 0, then the index count, which is three times
    // the triangles, the indices and the attributes. The indices and attribute lists are written
    // before this so that the records lie together as one array.
    uint32_t groupsAt = w.alloc(16 * p.groups.size());
    for (std::size_t g = 0; g < p.groups.size(); g++) {
        uint32_t r = groupsAt + 16 * static_cast<uint32_t>(g);
        w.u32(r + 4, static_cast<uint32_t>(b.tris[g].size()));
        w.ptr(r + 8, groupIndices[g]);
        w.ptr(r + 12, groupAttribs[g]);
    }
    // Frames.
    uint32_t normalsAt = p.normals && n ? w.floats(normals) : 0;
    uint32_t coloursAt = colours.empty() ? 0 : w.words(colours);
    uint32_t uvRecord = 0;
    if (p.uv) {
        uint32_t pairs = b.outputCount ? w.floats(uvs) : 0;
        uvRecord = w.alloc(8);
        w.u32(uvRecord, 1);
        w.ptr(uvRecord + 4, pairs);
    }
    std::vector<uint32_t> positionsAt;
    for (const std::vector<float> &f : b.framePositions)
        positionsAt.push_back(n ? w.floats(f) : 0);
    // Thirty-six bytes a frame. The key frames carry just the vertex count and positions; normals,
    // colours and coordinates are set in frame 0 alone, and the fields left out stay 0.
    uint32_t framesAt = w.alloc(36 * b.framePositions.size());
    for (std::size_t f = 0; f < b.framePositions.size(); f++) {
        uint32_t r = framesAt + 36 * static_cast<uint32_t>(f);
        w.u32(r, static_cast<uint32_t>(n));
        w.ptr(r + 4, positionsAt[f]);
        if (f == 0) {
            w.ptr(r + 12, normalsAt);
            w.u32(r + 16, static_cast<uint32_t>(b.outputCount));
            w.u32(r + 20, static_cast<uint32_t>(colours.size()));
            w.ptr(r + 24, coloursAt);
            w.u32(r + 28, p.uv ? 1 : 0);
            w.ptr(r + 32, uvRecord);
        }
    }
    std::vector<uint16_t> nodes(p.nodes.begin(), p.nodes.end());
    uint32_t nodesAt = nodes.empty() ? 0 : w.halves(nodes);
    uint32_t attribsAt = w.attribs(p.attribs);
    std::vector<uint16_t> table(p.anims.begin(), p.anims.end());
    uint32_t tableAt = table.empty() ? 0 : w.halves(table);

    // The fields are set by byte offset up to byte 71, not through the struct, so a change to
    // PartMesh has to be followed here by hand.
    uint32_t m = w.alloc(sizeof(PartMesh));
    w.u32(m, static_cast<uint32_t>(b.framePositions.size()));
    w.ptr(m + 4, framesAt);
    w.ptr(m + 8, skinAt);
    w.ptr(m + 12, weightsAt);
    w.ptr(m + 16, runsAt);
    w.u32(m + 20, static_cast<uint32_t>(p.groups.size()));
    w.ptr(m + 24, groupsAt);
    for (int c = 0; c < 6; c++)
        w.f32(m + 28 + 4 * static_cast<uint32_t>(c), b.box[c]);
    w.u32(m + 52, static_cast<uint32_t>(nodes.size()));
    w.ptr(m + 56, nodesAt);
    w.ptr(m + 60, attribsAt);
    w.u32(m + 64, static_cast<uint32_t>(table.size()));
    w.ptr(m + 68, tableAt);
    return m;
}

// Writes the nodes, their default matrices, the attributes and then the object record, and returns
// the record's offset. partsBox supplies the box when the source gave none.
inline uint32_t writeObject(Writer &w, const Object &o, const float *partsBox)
{
    uint32_t nodesAt = w.alloc(sizeof(NodeRecord) * o.nodes.size());
    bool defaults = false;
    for (std::size_t i = 0; i < o.nodes.size(); i++) {
        const Node &n = o.nodes[i];
        uint32_t r = nodesAt + static_cast<uint32_t>(sizeof(NodeRecord) * i);
        // A relative parent keeps its sign in the word: -1 is stored as 0xFFFFFFFF.
        w.u32(r, static_cast<uint32_t>(n.parent));
        // Nine rotation values and then three of position. A node gets the identity rotation with
        // its offset in the last three places; turns come only from the default matrices.
        static const float id[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        for (int k = 0; k < 12; k++)
            w.f32(r + 4 + 4 * static_cast<uint32_t>(k), k >= 9 ? n.offset[k - 9] : id[k]);
        defaults = defaults || n.hasDefault;
    }
    uint32_t defaultsAt = 0;
    if (defaults) {
        defaultsAt = w.alloc(sizeof(Matrix34) * o.nodes.size());
        for (std::size_t i = 0; i < o.nodes.size(); i++) {
            const Node &n = o.nodes[i];
            Matrix34 m;
            RLIB_rotation(n.def[3], n.def[4], n.def[5], m.m);
            for (int c = 0; c < 3; c++)
                m.m[9 + c] = n.def[c];
            // The step of 48 is twelve floats and has to agree with the Matrix34 size used for the
            // allocation above.
            for (int k = 0; k < 12; k++)
                w.f32(defaultsAt + static_cast<uint32_t>(48 * i + 4 * static_cast<std::size_t>(k)), m.m[k]);
        }
    }
    uint32_t attribsAt = w.attribs(o.attribs);
    uint32_t at = w.alloc(sizeof(ModelObject));
    w.u32(at, static_cast<uint32_t>(o.nodes.size()));
    w.ptr(at + 4, nodesAt);
    w.ptr(at + 8, defaultsAt);
    // Bytes 12 to 27 of the record are not written and stay 0 from alloc.
    for (int c = 0; c < 6; c++)
        w.f32(at + 28 + 4 * static_cast<uint32_t>(c), o.hasBox ? o.box[c] : partsBox[c]);
    w.ptr(at + 52, attribsAt);
    return at;
}

// The whole image; the parts as built come back through built.
inline std::vector<uint8_t> write(const Source &src, std::vector<Built> *built = nullptr)
{
    Writer w;
    // Must be the first allocation: the fixed offsets 0 to 32 used at the end rely on it. Word 0
    // takes the offset of the fix-up list and the root follows at 4.
    w.alloc(4 + sizeof(RavRoot));
    std::vector<Built> parts;
    float box[6] = {0, 0, 0, 0, 0, 0};
    // Parts are built before anything is written because an object may stand above them in the
    // source and still needs the union of their boxes.
    for (const Part &p : src.parts) {
        parts.push_back(build(p));
        const float *b = parts.back().box;
        for (int c = 0; c < 3; c++) {
            // The first part sets the box outright; joining it with the starting zeros would pull
            // the origin into the box.
            box[c] = parts.size() == 1 ? b[c] : std::min(box[c], b[c]);
            box[3 + c] = parts.size() == 1 ? b[3 + c] : std::max(box[3 + c], b[3 + c]);
        }
    }
    std::vector<uint32_t> names;
    for (const std::string &t : src.textures)
        names.push_back(w.text(t));
    uint32_t namesAt = names.empty() ? 0 : w.alloc(4 * names.size());
    for (std::size_t i = 0; i < names.size(); i++)
        w.ptr(namesAt + 4 * static_cast<uint32_t>(i), names[i]);
    uint32_t materialsAt = src.materials.empty() ? 0 : w.alloc(sizeof(MaterialRecord) * src.materials.size());
    for (std::size_t i = 0; i < src.materials.size(); i++)
        std::memcpy(&w.out[materialsAt + sizeof(MaterialRecord) * i], &src.materials[i], sizeof(MaterialRecord));
    std::vector<uint32_t> entryName, entryObject;
    // Names and contents are written first and their offsets kept, so that the entries can follow
    // as one unbroken array.
    for (const auto &[kind, index] : src.order) {
        if (kind == RAV_MODEL) {
            entryName.push_back(w.text(src.objects[index].name));
            entryObject.push_back(writeObject(w, src.objects[index], box));
        } else {
            entryName.push_back(w.text(src.parts[index].name));
            entryObject.push_back(writePart(w, src.parts[index], parts[index]));
        }
    }
    uint32_t entriesAt = src.order.empty() ? 0 : w.alloc(sizeof(NameEntry) * src.order.size());
    for (std::size_t i = 0; i < src.order.size(); i++) {
        uint32_t r = entriesAt + static_cast<uint32_t>(sizeof(NameEntry) * i);
        w.ptr(r, entryName[i]);
        w.u32(r + 4, static_cast<uint32_t>(src.order[i].first));
        w.ptr(r + 8, entryObject[i]);
    }
    // Root fields by their offset in the image, four more than in RavRoot. Bytes 12 to 19 are left
    // at 0.
    w.u32(4, static_cast<uint32_t>(src.textures.size()));
    w.ptr(8, namesAt);
    w.u32(20, static_cast<uint32_t>(src.materials.size()));
    w.ptr(24, materialsAt);
    w.u32(28, static_cast<uint32_t>(src.order.size()));
    w.ptr(32, entriesAt);
    // The fix-up list: every offset field, then 0.
    std::vector<uint32_t> list = w.fixups;
    // The 0 can end the list because no fix-up has that offset: word 0 is written with u32 and not
    // with ptr. This has to come after the last ptr call, or a field would be missing from the
    // list.
    list.push_back(0);
    uint32_t listAt = w.words(list);
    w.u32(0, listAt);
    if (built)
        *built = parts;
    return w.out;
}

} // namespace ravsrc
