// The match surroundings as mkenviro makes them: the goal frame and the goal
// net laid on the cloth's grid, from the pitch measures. The tests include
// it to hold the cloth against the same net the game loads.
#pragma once

#include "match/pitch.h"
#include "render/netcloth.h"
#include "tools/common/ravsrc.h"
#include "tools/common/shapesrc.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace envsrc {

// A texture made here: its slot name, size and ARGB pixels.
struct Texture {
    std::string name;
    int width, height;
    std::vector<uint32_t> argb;
    int mips = 0;
    int posX = 0, posY = 0; // where a layout pack places it
};

inline Texture texture(const std::string &name, int w, int h, const std::function<uint32_t(int, int)> &pixel)
{
    Texture t{name, w, h, std::vector<uint32_t>((size_t)w * (size_t)h), 0};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            t.argb[(size_t)y * (size_t)w + (size_t)x] = pixel(x, y);
    return t;
}

// A shape file of the textures (32-bit pixels).
inline bool shapeFile(const std::vector<Texture> &list, std::vector<uint8_t> &out, std::string &error)
{
    ShapeSourceFile f;
    for (const Texture &t : list) {
        ShapeSource s;
        s.name = t.name;
        s.type = 0x7D;
        s.width = t.width;
        s.height = t.height;
        s.pixels = "raw";
        s.raw = t.argb;
        s.mips = t.mips;
        s.posX = t.posX;
        s.posY = t.posY;
        f.shapes.push_back(s);
    }
    return SHAPESRC_build(f, ".", out, error);
}

// A page list: one page a texture, of the texture's own size, so that
// coordinates beyond 0..1 repeat it.
inline std::string pageList(const std::string &name, const std::vector<Texture> &list)
{
    std::string out;
    for (const Texture &t : list) {
        const std::string w = std::to_string(t.width), h = std::to_string(t.height);
        out += "TPAGE\n  NAME=" + name + "\n  LAYOUT=DEFAULT\n  TYPE=ARGB_8888\n  WIDTH=" + w + "\n  HEIGHT=" + h +
               (t.mips ? "\n  MIPMAPS=" + std::to_string(t.mips) : std::string()) +
               "\n  TSLOT\n    NAME=" + t.name + "\n    WIDTH=" + w + "\n    HEIGHT=" + h +
               "\n    UOFFSET=0\n    VOFFSET=0\n  }\n}\n";
    }
    return out + "}\n";
}

// The net's measures in net space (x across, y up, z behind the line).
struct NetSize {
    float halfWidth, height, depthTop, depthBottom;
};

inline NetSize netSize(const PitchGeometry &g)
{
    return NetSize{(float)g.goalWidth / 2 + (float)g.postWidth, (float)g.goalHeight + (float)g.barWidth,
                   (float)g.netDepthTop, (float)g.netDepthBottom};
}

// Every cell of the cloth grid at its start: the side panels (rows 0..3 at
// -x, 17..20 at +x) run from the post (their first or last row) back, from
// the ground (column 0) up; the middle rows run across the goal, columns
// 0..4 up the back and 4..8 along the roof to the crossbar.
inline void layNet(const NetSize &n, float out[NETCLOTH_CELLS][3])
{
    for (int p = 0; p < NETCLOTH_CELLS; p++)
        out[p][0] = out[p][1] = out[p][2] = 0;
    auto depth = [&](float y) { return n.depthBottom + (n.depthTop - n.depthBottom) * y / n.height; };
    for (int r = 0; r < NETCLOTH_ROWS; r++)
        for (int c = 0; c < NETCLOTH_COLUMNS; c++) {
            const int p = NETCLOTH_gridIndex(r, c);
            if (p < 0)
                continue;
            float x, y, z;
            if (r < NETCLOTH_END_ROWS || r >= NETCLOTH_ROWS - NETCLOTH_END_ROWS) {
                const bool left = r < NETCLOTH_END_ROWS;
                const float back = left ? (float)r : (float)(NETCLOTH_ROWS - 1 - r);
                x = left ? -n.halfWidth : n.halfWidth;
                y = n.height * (float)c / 4;
                z = depth(y) * back / 4;
            } else {
                x = -n.halfWidth + 2 * n.halfWidth * (float)(r - NETCLOTH_END_ROWS) / 12;
                if (c <= 4) {
                    y = n.height * (float)c / 4;
                    z = depth(y);
                } else {
                    y = n.height;
                    z = n.depthTop * (float)(8 - c) / 4;
                }
            }
            out[p][0] = x;
            out[p][1] = y;
            out[p][2] = z;
        }
}

// The sewn partner of a seam point (the point itself for any other).
inline int sewn(int p)
{
    for (int k = 0; k < 4; k++) {
        if (p == NETCLOTH_gridIndex(NETCLOTH_END_ROWS, 5 + k))
            return NETCLOTH_gridIndex(3 - k, 4);
        if (p == NETCLOTH_gridIndex(NETCLOTH_ROWS - NETCLOTH_END_ROWS - 1, 5 + k))
            return NETCLOTH_gridIndex(17 + k, 4);
    }
    return p;
}

// net.rav: one object, one part of 157 vertices in the cloth's mesh order;
// its triangles use the sewn partners in place of the seam points.
inline ravsrc::Source netModel(const PitchGeometry &g)
{
    float cells[NETCLOTH_CELLS][3];
    layNet(netSize(g), cells);
    const int *order = NETCLOTH_meshOrder();
    int meshOf[NETCLOTH_CELLS];
    for (int &m : meshOf)
        m = -1;
    for (int i = 0; i < NETCLOTH_POINTS; i++)
        meshOf[order[i]] = i;
    ravsrc::Source src;
    src.textures.push_back("nett");
    ravsrc::Object o;
    o.name = "net";
    o.nodes.push_back(ravsrc::Node{0, {0, 0, 0}, false, {}});
    src.objects.push_back(o);
    src.order.push_back({RAV_MODEL, 0});
    ravsrc::Part p;
    p.name = "net";
    p.mesh = "list";
    p.nodes = {0};
    p.materials.clear();
    for (int i = 0; i < NETCLOTH_POINTS; i++) {
        const float *c = cells[order[i]];
        // The texture repeats a mesh square every cell.
        int row = 0, col = 0;
        for (int r = 0; r < NETCLOTH_ROWS; r++)
            for (int k = 0; k < NETCLOTH_COLUMNS; k++)
                if (NETCLOTH_gridIndex(r, k) == order[i]) {
                    row = r;
                    col = k;
                }
        p.listVertices.push_back({c[0], c[1], c[2], (float)col * 2.0f, (float)row * 2.0f, 0, 1, 0});
    }
    for (int r = 0; r + 1 < NETCLOTH_ROWS; r++)
        for (int c = 0; c + 1 < NETCLOTH_COLUMNS; c++) {
            int q[4] = {NETCLOTH_gridIndex(r, c), NETCLOTH_gridIndex(r, c + 1), NETCLOTH_gridIndex(r + 1, c + 1),
                        NETCLOTH_gridIndex(r + 1, c)};
            if (q[0] < 0 || q[1] < 0 || q[2] < 0 || q[3] < 0)
                continue;
            for (int &v : q)
                v = meshOf[sewn(v)];
            p.listTriangles.insert(p.listTriangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        }
    ravsrc::Group grp;
    grp.texture = 0;
    grp.attribs.push_back({1, 0});
    p.groups.push_back(grp);
    src.parts.push_back(p);
    src.order.push_back({RAV_PART, 0});
    return src;
}

// netp.rav: the two posts and the crossbar, white, centred on the goal
// line.
inline ravsrc::Source frameModel(const PitchGeometry &g)
{
    ravsrc::Source src;
    src.textures.push_back("sbar");
    ravsrc::Object o;
    o.name = "netp";
    o.nodes.push_back(ravsrc::Node{0, {0, 0, 0}, false, {}});
    src.objects.push_back(o);
    src.order.push_back({RAV_MODEL, 0});
    const float pw = (float)g.postWidth, bw = (float)g.barWidth;
    const float x = (float)g.goalWidth / 2 + pw / 2, top = (float)g.goalHeight + bw;
    struct Piece {
        const char *name;
        float size[3], at[3];
    } pieces[] = {
        {"postl", {pw, top, pw}, {-x, top / 2, 0}},
        {"postr", {pw, top, pw}, {x, top / 2, 0}},
        {"bar", {2 * x + pw, bw, bw}, {0, (float)g.goalHeight + bw / 2, 0}},
    };
    for (const Piece &pc : pieces) {
        ravsrc::Part p;
        p.name = pc.name;
        p.mesh = "box";
        p.nodes = {0};
        for (int k = 0; k < 3; k++) {
            p.args[k] = pc.size[k];
            p.at[k] = pc.at[k];
        }
        p.materials.clear();
        ravsrc::Group grp;
        grp.texture = 0;
        grp.attribs.push_back({1, 0});
        p.groups.push_back(grp);
        src.order.push_back({RAV_PART, (int)src.parts.size()});
        src.parts.push_back(p);
    }
    return src;
}

// ---------------------------------------------------------------- pitch and sky

// A source with one object of one node; parts are added to it.
inline ravsrc::Source oneObject(const std::string &name, const std::vector<std::string> &textures)
{
    ravsrc::Source src;
    src.textures = textures;
    ravsrc::Object o;
    o.name = name;
    o.nodes.push_back(ravsrc::Node{0, {0, 0, 0}, false, {}});
    src.objects.push_back(o);
    src.order.push_back({RAV_MODEL, 0});
    return src;
}

inline int textureIndex(const ravsrc::Source &src, const std::string &name)
{
    for (std::size_t i = 0; i < src.textures.size(); i++)
        if (src.textures[i] == name)
            return (int)i;
    return -1;
}

// Adds a list part; texture "" draws untextured.
inline ravsrc::Part &addPart(ravsrc::Source &src, const std::string &name, const std::string &texture)
{
    ravsrc::Part p;
    p.name = name;
    p.mesh = "list";
    p.nodes = {0};
    p.materials.clear();
    ravsrc::Group grp;
    const int t = texture.empty() ? -1 : textureIndex(src, texture);
    if (t >= 0) {
        grp.texture = t;
        grp.attribs.push_back({1, (uint32_t)t});
    }
    p.groups.push_back(grp);
    src.order.push_back({RAV_PART, (int)src.parts.size()});
    src.parts.push_back(p);
    return src.parts.back();
}

// A flat rectangle at height y from (x0, z0) to (x1, z1) in nx x nz cells,
// its texture repeating every `repeat` units, facing up.
inline void addRect(ravsrc::Part &p, float x0, float z0, float x1, float z1, float y, int nx, int nz, float repeat)
{
    const int first = (int)p.listVertices.size();
    for (int j = 0; j <= nz; j++)
        for (int i = 0; i <= nx; i++) {
            const float x = x0 + (x1 - x0) * (float)i / (float)nx, z = z0 + (z1 - z0) * (float)j / (float)nz;
            p.listVertices.push_back({x, y, z, x / repeat, z / repeat, 0, 1, 0});
        }
    for (int j = 0; j < nz; j++)
        for (int i = 0; i < nx; i++) {
            const int a = first + j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
            p.listTriangles.insert(p.listTriangles.end(), {a, c, b, b, c, d});
        }
}

// The grass beyond the touchlines and goal lines before the margin.
constexpr float PITCH_RUNOFF = 144.0f;
// The darker margin around it.
constexpr float PITCH_MARGIN = 1400.0f;

// The pitch: the darker margin, then the grass over the playing area and
// its run-off, both tinted by the variant's light.
inline ravsrc::Source pitchModel(const PitchGeometry &g, uint32_t tint)
{
    ravsrc::Source src = oneObject("pitch", {"grsm", "grss"});
    const float hw = (float)g.width / 2 + PITCH_RUNOFF, hl = (float)g.length / 2 + PITCH_RUNOFF;
    const float mw = hw + PITCH_MARGIN, ml = hl + PITCH_MARGIN;
    ravsrc::Part &margin = addPart(src, "margin", "grsm");
    margin.colour = "one";
    margin.colours[0] = tint;
    addRect(margin, -mw, -ml, mw, -hl, 0, 8, 2, 256);
    addRect(margin, -mw, hl, mw, ml, 0, 8, 2, 256);
    addRect(margin, -mw, -hl, -hw, hl, 0, 2, 12, 256);
    addRect(margin, hw, -hl, mw, hl, 0, 2, 12, 256);
    ravsrc::Part &grass = addPart(src, "grass", "grss");
    grass.colour = "one";
    grass.colours[0] = tint;
    addRect(grass, -hw, -hl, hw, hl, 0, 8, 12, 256);
    return src;
}

// Lighter bands across the pitch: every other one of 16 along its length.
inline ravsrc::Source stripeModel(const PitchGeometry &g, int bands = 16)
{
    ravsrc::Source src = oneObject("stripes", {"strp"});
    const float hw = (float)g.width / 2 + PITCH_RUNOFF, hl = (float)g.length / 2;
    ravsrc::Part &p = addPart(src, "stripes", "strp");
    p.colour = "one";
    p.colours[0] = 0x30FFFFFF;
    for (int b = 1; b < bands; b += 2) {
        const float z0 = -hl + 2 * hl * (float)b / (float)bands, z1 = -hl + 2 * hl * (float)(b + 1) / (float)bands;
        addRect(p, -hw, z0, hw, z1, 0, 6, 2, 64);
    }
    return src;
}

// The sky: a dome of three bands about the centre spot, from a skirt below
// the horizon (bottom colour) through the middle colour to the top colour
// overhead; untextured, seen from inside.
inline ravsrc::Source skyModel(const uint32_t colours[3])
{
    ravsrc::Source src = oneObject("sky", {});
    src.objects[0].attribs.push_back({2, 0});
    const float r = 15000.0f, pi = 3.14159265f;
    const int segments = 24;
    struct Band {
        const char *name;
        float from, to; // elevation, radians
        int rings;
        uint32_t low, high;
    } bands[] = {{"skycd0", -0.35f, 0.0f, 1, colours[2], colours[2]},
                 {"skycd1", 0.0f, 0.45f, 3, colours[2], colours[1]},
                 {"skycd2", 0.45f, pi / 2, 4, colours[1], colours[0]}};
    for (const Band &b : bands) {
        ravsrc::Part &p = addPart(src, b.name, "");
        p.colour = "gradient";
        p.colours[0] = b.low;
        p.colours[1] = b.high;
        p.uv = false;
        for (int k = 0; k <= b.rings; k++) {
            const float e = b.from + (b.to - b.from) * (float)k / (float)b.rings;
            for (int s = 0; s <= segments; s++) {
                const float a = 2 * pi * (float)s / (float)segments;
                p.listVertices.push_back({r * std::cos(e) * std::sin(a), r * std::sin(e), r * std::cos(e) * std::cos(a),
                                          0, 0, 0, -1, 0});
            }
        }
        for (int k = 0; k < b.rings; k++)
            for (int s = 0; s < segments; s++) {
                const int a = k * (segments + 1) + s, c = a + segments + 1;
                p.listTriangles.insert(p.listTriangles.end(), {a, a + 1, c, a + 1, c + 1, c});
            }
    }
    return src;
}

// ---------------------------------------------------------------- boards

constexpr int BOARD_DESIGNS = 8;
constexpr float BOARD_HEIGHT = 44.0f, BOARD_LENGTH = 288.0f, BOARD_GAP = 240.0f;

// A ring of boards round the pitch, a fixed distance beyond the touchlines
// and goal lines, facing in; texture "ad0N" by turns. The night and rain
// variants tint them.
inline ravsrc::Source boardModel(const PitchGeometry &g, uint32_t tint)
{
    std::vector<std::string> names;
    for (int k = 0; k < BOARD_DESIGNS; k++)
        names.push_back("ad0" + std::to_string(k));
    ravsrc::Source src = oneObject("adbd", names);
    std::vector<ravsrc::Part *> parts;
    for (int k = 0; k < BOARD_DESIGNS; k++) {
        ravsrc::Part &p = addPart(src, "ad0" + std::to_string(k), names[k]);
        p.colour = "one";
        p.colours[0] = tint;
    }
    for (int k = 0; k < BOARD_DESIGNS; k++)
        parts.push_back(&src.parts[k]);
    const float hw = (float)g.width / 2 + BOARD_GAP, hl = (float)g.length / 2 + BOARD_GAP;
    int design = 0;
    // One side: boards from a to b (x, z), facing (nx, nz).
    auto side = [&](float ax, float az, float bx, float bz, float nx, float nz) {
        const float len = std::sqrt((bx - ax) * (bx - ax) + (bz - az) * (bz - az));
        const int count = (int)(len / BOARD_LENGTH);
        for (int i = 0; i < count; i++) {
            const float t0 = (float)i / (float)count, t1 = (float)(i + 1) / (float)count;
            const float x0 = ax + (bx - ax) * t0, z0 = az + (bz - az) * t0;
            const float x1 = ax + (bx - ax) * t1, z1 = az + (bz - az) * t1;
            ravsrc::Part &p = *parts[design++ % BOARD_DESIGNS];
            const int first = (int)p.listVertices.size();
            p.listVertices.push_back({x0, BOARD_HEIGHT, z0, 0, 0, nx, 0, nz});
            p.listVertices.push_back({x1, BOARD_HEIGHT, z1, 1, 0, nx, 0, nz});
            p.listVertices.push_back({x1, 0, z1, 1, 1, nx, 0, nz});
            p.listVertices.push_back({x0, 0, z0, 0, 1, nx, 0, nz});
            p.listTriangles.insert(p.listTriangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    };
    side(-hw, -hl, -hw, hl, 1, 0);
    side(hw, hl, hw, -hl, -1, 0);
    side(hw, -hl, -hw, -hl, 0, 1);
    side(-hw, hl, hw, hl, 0, -1);
    return src;
}

// ---------------------------------------------------------------- flags

// A corner flag: a white pole of 80 units and a cloth at its top (texture
// "cfl0", which the animation turns through cfl0..cfl3).
inline ravsrc::Source cornerFlagModel()
{
    ravsrc::Source src = oneObject("crnrflag", {"pole", "cfl0"});
    ravsrc::Part &pole = addPart(src, "pole", "pole");
    const float h = 80.0f, r = 1.0f;
    for (int k = 0; k < 4; k++) {
        const float a0 = 1.5707963f * (float)k, a1 = 1.5707963f * (float)(k + 1);
        const int first = (int)pole.listVertices.size();
        pole.listVertices.push_back({r * std::cos(a0), 0, r * std::sin(a0), 0, 1, std::cos(a0), 0, std::sin(a0)});
        pole.listVertices.push_back({r * std::cos(a1), 0, r * std::sin(a1), 1, 1, std::cos(a1), 0, std::sin(a1)});
        pole.listVertices.push_back({r * std::cos(a1), h, r * std::sin(a1), 1, 0, std::cos(a1), 0, std::sin(a1)});
        pole.listVertices.push_back({r * std::cos(a0), h, r * std::sin(a0), 0, 0, std::cos(a0), 0, std::sin(a0)});
        pole.listTriangles.insert(pole.listTriangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    ravsrc::Part &cloth = addPart(src, "cloth", "cfl0");
    cloth.listVertices.push_back({0, h, 0, 0, 0, 0, 0, 1});
    cloth.listVertices.push_back({24, h, 0, 1, 0, 0, 0, 1});
    cloth.listVertices.push_back({24, h - 16, 0, 1, 1, 0, 0, 1});
    cloth.listVertices.push_back({0, h - 16, 0, 0, 1, 0, 0, 1});
    cloth.listTriangles = {0, 1, 2, 0, 2, 3};
    return src;
}

// A linesman's flag: one part of two triangle groups, "red" and "yel", a
// cloth split on its diagonals, held at the origin.
inline ravsrc::Source linesmanFlagModel()
{
    ravsrc::Source src = oneObject("lineflag", {"red", "yel"});
    ravsrc::Part &p = addPart(src, "flag", "red");
    ravsrc::Group yel;
    yel.texture = 1;
    yel.attribs.push_back({1, 1});
    p.groups.push_back(yel);
    const float w = 14, h = 10, y = 8;
    p.listVertices = {{0, y, 0, 0, 0, 0, 0, 1},      {w, y, 0, 1, 0, 0, 0, 1},         {w, y + h, 0, 1, 1, 0, 0, 1},
                      {0, y + h, 0, 0, 1, 0, 0, 1},  {w / 2, y + h / 2, 0, 0.5f, 0.5f, 0, 0, 1}};
    // Red: top and left; yellow: bottom and right.
    p.listTriangles = {2, 3, 4, 3, 0, 4, 0, 1, 4, 1, 2, 4};
    return src;
}

// ---------------------------------------------------------------- ball

// The ball: a sphere of the match's ball radius with its panel texture.
inline ravsrc::Source ballModel(float radius)
{
    ravsrc::Source src = oneObject("ball", {"ball"});
    ravsrc::Part p;
    p.name = "ball";
    p.mesh = "sphere";
    p.args[0] = radius;
    p.args[1] = 16;
    p.args[2] = 10;
    p.nodes = {0};
    p.materials.clear();
    ravsrc::Group grp;
    grp.texture = 0;
    grp.attribs.push_back({1, 0});
    p.groups.push_back(grp);
    src.order.push_back({RAV_PART, 0});
    src.parts.push_back(p);
    return src;
}

} // namespace envsrc
