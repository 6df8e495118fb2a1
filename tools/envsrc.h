// The match surroundings as mkenviro makes them: the goal frame and the goal
// net laid on the cloth's grid, from the pitch measures. The tests include
// it to hold the cloth against the same net the game loads.
#pragma once

#include "match/pitch.h"
#include "render/netcloth.h"
#include "tools/ravsrc.h"
#include "tools/shapesrc.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace envsrc {

// A texture made here: its slot name, size and ARGB pixels.
struct Texture {
    std::string name;
    int width, height;
    std::vector<uint32_t> argb;
};

inline Texture texture(const std::string &name, int w, int h, const std::function<uint32_t(int, int)> &pixel)
{
    Texture t{name, w, h, std::vector<uint32_t>((size_t)w * (size_t)h)};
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

} // namespace envsrc
