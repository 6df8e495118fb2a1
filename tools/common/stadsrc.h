// The stadium as mkenviro makes it: four stands of plain tiers round the
// pitch beyond the boards, with a roof and a back wall each, floodlight
// towers at the corners, the crowd sitting on the tiers, and the cover
// shadow the stands throw on the pitch by day. Everything is measured from
// the pitch of the configuration.
#pragma once

#include "match/pitch.h"
#include "tools/common/envsrc.h"
#include "tools/common/ravsrc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace stadsrc {

// Stand measures (world units, 48 to the yard) common to every ground.
constexpr float FIRST_TIER = 60.0f;    // the front wall's height
constexpr float BACK_WALL = 420.0f;    // above the last tier
constexpr float LAMP_WIDTH = 420.0f, LAMP_HEIGHT = 240.0f;

// What makes one ground look like itself: how far its stands stand off the
// pitch, how many tiers the sides and ends have and how steep they are,
// which stands carry a roof, whether the ends are standing terraces,
// floodlight towers at the corners or lamps along the side roofs, and the
// colours of its seats, walls, roofs, steel and grass.
struct Style {
    int number;                  // the stadium number of its files
    const char *name;            // for the tool's listing
    float gap;                   // touchline or goal line to the first tier
    int sideTiers, endTiers;
    float tierDepth, tierRise;
    bool sideRoof, endRoof;
    float roofReach;             // how far a roof overhangs the back rows
    bool terraceEnds;            // the ends are terraces of concrete steps
    bool towers;                 // corner towers; else lamps on the side roofs
    float towerHeight, towerOut; // the towers' height and how far out they stand
    uint32_t seat, seatGap, wall, roof, steel;
    int seatPattern;             // 0 plain, 1 blocks of the second colour
    uint32_t seat2;
    int grass[3], grassDark[3];  // the two grass colours
    int stripeBands;             // mowing bands over the length
    float coverEdge;             // where the cover shadow starts (fraction of x)
    float crowdTiers;            // the share of the tiers (from the front) the crowd fills
    int crowdBlocks;             // the crowd sits in this many blocks along a stand
};

// The five grounds of the options screen: stadiums 4, 8, 5, 6 and 7.
inline const std::vector<Style> &styles()
{
    static const std::vector<Style> list = {
        {4, "the national stadium: seven blue tiers all round, roofs and corner towers", 620, 7, 7, 230, 150, true,
         true, 700, false, true, 2900, 700, 0xFF1E3C8Cu, 0xFF505868u, 0xFF5A6478u, 0xFFAAAAAAu, 0xFFA8ACB4u, 0, 0,
         {62, 138, 52}, {44, 104, 40}, 16, 0.78f, 1.0f, 1},
        {5, "the compact club ground: five red tiers close to the touchlines, open ends", 470, 5, 4, 210, 135, true,
         false, 520, false, true, 2300, 420, 0xFFB42020u, 0xFF3C3434u, 0xFF7A3A30u, 0xFF8C8C94u, 0xFF7C8088u, 0, 0,
         {70, 146, 48}, {52, 116, 36}, 12, 0.84f, 1.0f, 2},
        {6, "the bowl: ten steep yellow tiers under one roof, lamps along the roofs", 700, 10, 10, 200, 175, true, true,
         900, false, false, 0, 0, 0xFFD8B818u, 0xFF404448u, 0xFF9CA0A8u, 0xFFE4E8EEu, 0xFFC8CCD4u, 1, 0xFF1C7838u,
         {56, 128, 60}, {40, 98, 46}, 20, 0.70f, 0.6f, 1},
        {7, "the old ground: green side stands, standing terraces behind the goals, tall towers", 560, 4, 6, 220, 110,
         true, false, 600, true, true, 3400, 900, 0xFF1E6434u, 0xFF3C4038u, 0xFF8C4A34u, 0xFF5C6064u, 0xFF4C5058u, 0,
         0, {54, 120, 44}, {40, 92, 34}, 10, 0.82f, 1.0f, 1},
        {8, "the new arena: eight white and orange tiers, pale roofs, lamps along the roofs", 600, 8, 8, 220, 160, true,
         true, 800, false, false, 0, 0, 0xFFE07018u, 0xFF585C64u, 0xFFD8DCE0u, 0xFFF0F2F4u, 0xFFE0E4E8u, 1, 0xFFECECEC,
         {66, 150, 64}, {48, 120, 48}, 24, 0.74f, 0.75f, 3},
    };
    return list;
}

inline const Style &style(int number)
{
    for (const Style &s : styles())
        if (s.number == number)
            return s;
    return styles()[0];
}

// One stand runs along an edge of the pitch: from a to b (the edge's
// length, at the stand's front), facing the pitch along (nx, nz).
struct Stand {
    float ax, az, bx, bz, nx, nz;
    int tiers;
    bool roof, terrace, side;
};

inline float standDepth(const Style &st, const Stand &s) { return st.tierDepth * (float)s.tiers; }
inline float standTop(const Style &st, const Stand &s) { return FIRST_TIER + st.tierRise * (float)s.tiers; }
inline float sideDepth(const Style &st) { return st.tierDepth * (float)st.sideTiers; }

inline std::vector<Stand> stands(const PitchGeometry &g, const Style &st)
{
    const float hw = (float)g.width / 2 + st.gap, hl = (float)g.length / 2 + st.gap;
    const float sideL = (float)g.length / 2 + 200, endW = (float)g.width / 2 + 200;
    return {{-hw, -sideL, -hw, sideL, 1, 0, st.sideTiers, st.sideRoof, false, true},
            {hw, sideL, hw, -sideL, -1, 0, st.sideTiers, st.sideRoof, false, true},
            {endW, -hl, -endW, -hl, 0, 1, st.endTiers, st.endRoof, st.terraceEnds, false},
            {-endW, hl, endW, hl, 0, -1, st.endTiers, st.endRoof, st.terraceEnds, false}};
}

// A quad of four points (in order round it) with texture coordinates and
// one normal.
inline void quad(ravsrc::Part &p, const float a[3], const float b[3], const float c[3], const float d[3],
                 const float uv[4][2], const float n[3])
{
    const int first = (int)p.listVertices.size();
    const float *pts[4] = {a, b, c, d};
    for (int k = 0; k < 4; k++)
        p.listVertices.push_back({pts[k][0], pts[k][1], pts[k][2], uv[k][0], uv[k][1], n[0], n[1], n[2]});
    p.listTriangles.insert(p.listTriangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// The point of a stand at distance t along its edge (0..1), depth d back
// from its front and height y.
inline void standPoint(const Stand &s, float t, float d, float y, float out[3])
{
    out[0] = s.ax + (s.bx - s.ax) * t - s.nx * d;
    out[1] = y;
    out[2] = s.az + (s.bz - s.az) * t - s.nz * d;
}

inline float standLength(const Stand &s)
{
    return std::sqrt((s.bx - s.ax) * (s.bx - s.ax) + (s.bz - s.az) * (s.bz - s.az));
}

// The lamps' centres (x, y, z): one a corner on the towers, or three along
// the front of each side roof.
inline std::vector<std::array<float, 3>> lampCentres(const PitchGeometry &g, const Style &st)
{
    if (st.towers) {
        const float depth = st.tierDepth * (float)std::max(st.sideTiers, st.endTiers);
        const float x = (float)g.width / 2 + st.gap + depth + st.towerOut * 0.4f;
        const float z = (float)g.length / 2 + st.gap + depth * 0.5f + st.towerOut;
        const float y = st.towerHeight + LAMP_HEIGHT / 2;
        return {{x, y, z}, {-x, y, z}, {-x, y, -z}, {x, y, -z}};
    }
    const float top = FIRST_TIER + st.tierRise * (float)st.sideTiers + BACK_WALL;
    const float x = (float)g.width / 2 + st.gap + sideDepth(st) - st.roofReach - 400 + 60;
    const float y = top + LAMP_HEIGHT / 2 - 60;
    std::vector<std::array<float, 3>> out;
    for (float z : {-0.6f, 0.0f, 0.6f}) {
        out.push_back({x, y, z * (float)g.length / 2});
        out.push_back({-x, y, -z * (float)g.length / 2});
    }
    return out;
}

// Leaves out the parts with nothing to draw (a ground without towers or
// terraces), keeping the order of the rest.
inline void dropEmptyParts(ravsrc::Source &src)
{
    std::vector<int> map(src.parts.size(), -1);
    std::vector<ravsrc::Part> kept;
    for (std::size_t i = 0; i < src.parts.size(); i++)
        if (!src.parts[i].listVertices.empty()) {
            map[i] = (int)kept.size();
            kept.push_back(src.parts[i]);
        }
    std::vector<std::pair<int, int>> order;
    for (const auto &o : src.order)
        if (o.first != RAV_PART)
            order.push_back(o);
        else if (map[(std::size_t)o.second] >= 0)
            order.push_back({RAV_PART, map[(std::size_t)o.second]});
    src.parts = kept;
    src.order = order;
}

// The stadium: tiers ("stst" seat rows on top, "stcn" risers, "sttr" the
// terraces' steps), the front walls, the back walls ("stwl"), the roofs
// ("strf"), the towers ("sttw") and the lamp panels ("stlp"); every part
// tinted by the variant.
inline ravsrc::Source stadiumModel(const PitchGeometry &g, const Style &st, uint32_t tint, uint32_t lampTint)
{
    ravsrc::Source src = envsrc::oneObject("stad", {"stst", "stcn", "stwl", "strf", "sttw", "stlp", "sttr"});
    // Every part first: adding one moves the others.
    const struct {
        const char *name, *tex;
        uint32_t colour;
    } parts[] = {{"stadseat", "stst", tint}, {"stadrise", "stcn", tint}, {"stadwall", "stwl", tint},
                 {"stadroof", "strf", tint}, {"stadtowr", "sttw", tint}, {"stadlamp", "stlp", lampTint},
                 {"stadterr", "sttr", tint}};
    for (const auto &p : parts) {
        ravsrc::Part &made = envsrc::addPart(src, p.name, p.tex);
        made.colour = "one";
        made.colours[0] = p.colour;
    }
    ravsrc::Part &seats = src.parts[0], &risers = src.parts[1], &walls = src.parts[2], &roofs = src.parts[3];
    ravsrc::Part &towers = src.parts[4], &lamps = src.parts[5], &terraces = src.parts[6];
    for (const Stand &s : stands(g, st)) {
        const float len = standLength(s), reps = std::round(len / 96.0f);
        const float up[3] = {0, 1, 0}, facing[3] = {s.nx, 0, s.nz};
        float a[3], b[3], c[3], d[3];
        // The front wall.
        standPoint(s, 0, 0, 0, a);
        standPoint(s, 1, 0, 0, b);
        standPoint(s, 1, 0, FIRST_TIER, c);
        standPoint(s, 0, 0, FIRST_TIER, d);
        const float wallUv[4][2] = {{0, 1}, {reps, 1}, {reps, 0}, {0, 0}};
        quad(walls, a, b, c, d, wallUv, facing);
        for (int k = 0; k < s.tiers; k++) {
            const float d0 = st.tierDepth * (float)k, d1 = d0 + st.tierDepth;
            const float y = FIRST_TIER + st.tierRise * (float)k;
            // The riser up to this tier (the first is the front wall).
            if (k > 0) {
                standPoint(s, 0, d0, y - st.tierRise, a);
                standPoint(s, 1, d0, y - st.tierRise, b);
                standPoint(s, 1, d0, y, c);
                standPoint(s, 0, d0, y, d);
                const float uv[4][2] = {{0, 1}, {reps, 1}, {reps, 0}, {0, 0}};
                quad(s.terrace ? terraces : risers, a, b, c, d, uv, facing);
            }
            standPoint(s, 0, d0, y, a);
            standPoint(s, 1, d0, y, b);
            standPoint(s, 1, d1, y, c);
            standPoint(s, 0, d1, y, d);
            const float uv[4][2] = {{0, 0}, {reps, 0}, {reps, 1}, {0, 1}};
            quad(s.terrace ? terraces : seats, a, b, c, d, uv, up);
        }
        // The back wall, from the last tier to the roof line (a low one
        // behind an open stand).
        const float back = standDepth(st, s), top = standTop(st, s) + (s.roof ? BACK_WALL : BACK_WALL / 3);
        standPoint(s, 0, back, standTop(st, s) - st.tierRise, a);
        standPoint(s, 1, back, standTop(st, s) - st.tierRise, b);
        standPoint(s, 1, back, top, c);
        standPoint(s, 0, back, top, d);
        const float backUv[4][2] = {{0, 3}, {reps, 3}, {reps, 0}, {0, 0}};
        quad(walls, a, b, c, d, backUv, facing);
        if (!s.roof)
            continue;
        // The roof over the back rows, falling a little toward the pitch.
        const float front = back - st.roofReach - 400;
        standPoint(s, 0, back, top, a);
        standPoint(s, 1, back, top, b);
        standPoint(s, 1, front, top - 90, c);
        standPoint(s, 0, front, top - 90, d);
        const float roofUv[4][2] = {{0, 0}, {reps / 2, 0}, {reps / 2, 2}, {0, 2}};
        const float down[3] = {0, -1, 0};
        quad(roofs, a, b, c, d, roofUv, down);
        // Its fascia.
        standPoint(s, 0, front, top - 90, a);
        standPoint(s, 1, front, top - 90, b);
        standPoint(s, 1, front, top - 170, c);
        standPoint(s, 0, front, top - 170, d);
        quad(walls, a, b, c, d, wallUv, facing);
    }
    for (const auto &lamp : lampCentres(g, st)) {
        const float x = lamp[0], z = lamp[2], r = 40.0f;
        // The towers: a square mast under each lamp panel.
        if (st.towers) {
            const float corners[4][2] = {{x - r, z - r}, {x + r, z - r}, {x + r, z + r}, {x - r, z + r}};
            for (int k = 0; k < 4; k++) {
                const float *p0 = corners[k], *p1 = corners[(k + 1) % 4];
                const float a[3] = {p0[0], 0, p0[1]}, b[3] = {p1[0], 0, p1[1]};
                const float c[3] = {p1[0], st.towerHeight, p1[1]}, d[3] = {p0[0], st.towerHeight, p0[1]};
                const float mx = (p0[0] + p1[0]) / 2 - x, mz = (p0[1] + p1[1]) / 2 - z;
                const float n[3] = {mx / r, 0, mz / r};
                const float uv[4][2] = {{0, 24}, {1, 24}, {1, 0}, {0, 0}};
                quad(towers, a, b, c, d, uv, n);
            }
        }
        // The panel: square to the line from the lamp to the centre.
        const float dl = std::sqrt(x * x + z * z), fx = -x / dl, fz = -z / dl;
        const float sx = -fz * LAMP_WIDTH / 2, sz = fx * LAMP_WIDTH / 2;
        const float y0 = lamp[1] - LAMP_HEIGHT / 2, y1 = lamp[1] + LAMP_HEIGHT / 2;
        const float a[3] = {x - sx, y0, z - sz}, b[3] = {x + sx, y0, z + sz};
        const float c[3] = {x + sx, y1, z + sz}, d[3] = {x - sx, y1, z - sz};
        const float n[3] = {fx, 0, fz};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        quad(lamps, a, b, c, d, uv, n);
        const float back[3] = {-fx, 0, -fz};
        quad(towers, b, a, d, c, uv, back);
    }
    dropEmptyParts(src);
    return src;
}

// The crowd: a sloping sheet over each stand's tiers, from just above the
// front row to the back, showing one row of spectators a tier ("crwa",
// which the crowd animations turn through crwa, crwb and crwc).
inline ravsrc::Source crowdModel(const PitchGeometry &g, const Style &st, uint32_t tint)
{
    ravsrc::Source src = envsrc::oneObject("crwd", {"crwa"});
    ravsrc::Part &p = envsrc::addPart(src, "crwdall", "crwa");
    p.colour = "one";
    p.colours[0] = tint;
    for (const Stand &s : stands(g, st)) {
        const float len = standLength(s), reps = std::round(len / 360.0f);
        // One quad a tier: standing on its front edge, leaning back to the
        // next tier's front, so the heads show over the row in front.
        const int filled = std::max(1, (int)std::lround(st.crowdTiers * (float)s.tiers));
        const int blocks = std::max(1, st.crowdBlocks);
        const float gap = 0.05f, block = (0.96f - gap * (float)(blocks - 1)) / (float)blocks;
        for (int k = 0; k < filled; k++) {
            const float d0 = st.tierDepth * (float)k + 30.0f, d1 = d0 + st.tierDepth * 0.7f;
            const float y0 = FIRST_TIER + st.tierRise * (float)k, y1 = y0 + st.tierRise + 40.0f;
            // Gaps in the crowd at the stand's ends and between its blocks.
            for (int b = 0; b < blocks; b++) {
                const float t0 = 0.02f + (float)b * (block + gap), t1 = t0 + block;
                float pa[3], pb[3], pc[3], pd[3];
                standPoint(s, t0, d0, y0, pa);
                standPoint(s, t1, d0, y0, pb);
                standPoint(s, t1, d1, y1, pc);
                standPoint(s, t0, d1, y1, pd);
                const float n[3] = {s.nx * 0.7f, 0.7f, s.nz * 0.7f};
                const float r = std::round(reps * (t1 - t0) / 0.96f);
                const float uv[4][2] = {{0, 1}, {r, 1}, {r, 0}, {0, 0}};
                quad(p, pa, pb, pc, pd, uv, n);
            }
        }
    }
    return src;
}

// A small deterministic noise.
inline uint32_t hash(int x, int y, int seed)
{
    uint32_t v = (uint32_t)x * 2654435761u ^ (uint32_t)y * 40503u ^ (uint32_t)seed * 97531u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
}

// A row of spectators 128 x 32: each 8-pixel column a person with a shirt
// in one of the crowd's colours and a face; frame f lifts some of them
// (arms up) so that turning the frames makes the crowd move.
inline envsrc::Texture crowdTexture(const char *name, int frame)
{
    static const uint32_t shirts[] = {0xFFC82828u, 0xFF2848B8u, 0xFFE8E8E8u, 0xFFE0C020u, 0xFF202020u,
                                      0xFF30A050u, 0xFFD07020u, 0xFF7838A0u};
    static const uint32_t skins[] = {0xFFE8B890u, 0xFFC08860u, 0xFF8A5A3Au, 0xFFF0C8A8u};
    return envsrc::texture(name, 128, 32, [frame](int x, int y) {
        const int person = x / 8, col = x % 8;
        const uint32_t h = hash(person, 0, 3);
        // Who stands up in this frame, and how far.
        const int lift = ((hash(person, frame, 11) % 3) == 0 && frame) ? 4 + (int)(h % 3) : 0;
        const int top = 6 + (int)(h % 4) - lift; // the head's top
        const uint32_t shirt = shirts[h % 8], skin = skins[(h >> 8) % 4];
        const bool armsUp = lift && (col == 0 || col == 7) && y >= top - 4 && y < top + 8;
        if (armsUp)
            return skin;
        if (col >= 2 && col <= 5 && y >= top && y < top + 5)
            return (y == top && (h & 16)) ? 0xFF302010u : skin; // hair or face
        if (col >= 1 && col <= 6 && y >= top + 5)
            return shirt;
        // The seats behind.
        return ((x + y) & 1) ? 0xFF30343Cu : 0xFF282C34u;
    });
}

inline uint32_t shade(uint32_t colour, int d)
{
    auto c = [d](uint32_t v) { return (uint32_t)std::clamp((int)v + d, 0, 255); };
    return 0xFF000000u | c(colour >> 16 & 255) << 16 | c(colour >> 8 & 255) << 8 | c(colour & 255);
}

// Concrete, seat rows, walls, roof, steel, the lamp panels' cells and the
// terraces' steps with their crush barriers, in the ground's colours.
inline std::vector<envsrc::Texture> stadiumTextures(const Style &st)
{
    std::vector<envsrc::Texture> list;
    list.push_back(envsrc::texture("stst", 32, 32, [st](int x, int y) {
        const int d = (int)(hash(x, y, 5) % 14);
        if (y < 4)
            return 0xFF000000u | (uint32_t)(150 + d) << 16 | (uint32_t)(150 + d) << 8 | (uint32_t)(155 + d);
        const uint32_t seat = st.seatPattern == 1 && (x / 16 + y / 16) % 2 ? st.seat2 : st.seat;
        return (x % 8 < 6 && y > 10) ? shade(seat, d) : st.seatGap;
    }));
    list.push_back(envsrc::texture("stcn", 32, 16, [](int x, int y) {
        const uint32_t s = 120 + hash(x, y, 6) % 20;
        return 0xFF000000u | s << 16 | s << 8 | (s + 6);
    }));
    list.push_back(envsrc::texture("stwl", 32, 32, [st](int x, int y) {
        const int d = (int)(hash(x, y, 7) % 14);
        const bool panel = (x % 16 == 0) || (y % 16 == 0);
        return panel ? shade(st.wall, -40) : shade(st.wall, d - 7);
    }));
    list.push_back(envsrc::texture("strf", 32, 32, [st](int x, int y) {
        const int d = (int)(hash(x, y, 8) % 10);
        return (y % 8 == 0) ? shade(st.roof, -30) : shade(st.roof, d);
    }));
    list.push_back(envsrc::texture("sttw", 16, 16, [st](int x, int y) {
        return ((x + y) % 8 == 0 || (x - y + 16) % 8 == 0) ? shade(st.steel, -70) : st.steel;
    }));
    list.push_back(envsrc::texture("stlp", 32, 16, [](int x, int y) {
        const bool cell = x % 8 >= 1 && x % 8 <= 6 && y % 8 >= 1 && y % 8 <= 6;
        return cell ? 0xFFFFFFF0u : 0xFF303438u;
    }));
    list.push_back(envsrc::texture("sttr", 32, 32, [](int x, int y) {
        const uint32_t s = 104 + hash(x, y, 9) % 18;
        if (y >= 6 && y < 9 && x % 16 != 0)
            return 0xFF8A2A20u; // a crush barrier
        return 0xFF000000u | s << 16 | s << 8 | (s - 4);
    }));
    return list;
}

// The cover shadow: one byte a cell over the pitch's corners (columns
// along x, rows along z), 255 in the sun and darker under the stand on the
// +x side, with a soft edge.
inline std::vector<uint32_t> coverCells(int w, int h, float edgeAt)
{
    std::vector<uint32_t> cells((size_t)w * (size_t)h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float edge = (float)w * edgeAt + 3.0f * std::sin((float)y * 0.2f);
            const float t = ((float)x - edge) / 6.0f;
            const float shade = t <= 0 ? 0 : t >= 1 ? 1 : t;
            cells[(size_t)y * (size_t)w + (size_t)x] = (uint32_t)(255 - (int)(shade * 150));
        }
    return cells;
}

} // namespace stadsrc

namespace stadsrc {

// ---------------------------------------------------------------- stadium objects

// A box part of a model: its name, texture, size and centre.
inline void addBox(ravsrc::Source &src, const std::string &name, const std::string &texture, float sx, float sy,
                   float sz, float x, float y, float z)
{
    ravsrc::Part p;
    p.name = name;
    p.mesh = "box";
    p.args[0] = sx;
    p.args[1] = sy;
    p.args[2] = sz;
    p.at[0] = x;
    p.at[1] = y;
    p.at[2] = z;
    p.nodes = {0};
    p.materials.clear();
    ravsrc::Group grp;
    grp.texture = envsrc::textureIndex(src, texture);
    grp.attribs.push_back({1, (uint32_t)grp.texture});
    p.groups.push_back(grp);
    src.order.push_back({RAV_PART, (int)src.parts.size()});
    src.parts.push_back(p);
}

// A standing figure facing +z: legs, body, head and two arms hanging from
// the shoulders (a height of about 90).
inline void addFigure(ravsrc::Source &src, const std::string &name, const std::string &legs, const std::string &body,
                      float crouch = 0)
{
    const float legH = 44 - crouch;
    addBox(src, name + "legs", legs, 14, legH, 10, 0, legH / 2, 0);
    addBox(src, name + "body", body, 20, 34, 12, 0, legH + 17, 0);
    addBox(src, name + "head", "sdsk", 10, 12, 10, 0, legH + 40, 0);
    addBox(src, name + "arml", body, 5, 30, 6, -13, legH + 17, 0);
    addBox(src, name + "armr", body, 5, 30, 6, 13, legH + 17, 0);
}

// ---------------------------------------------------------------- object key frames

// The key-frame sets the sequence tables play (set, frames 0..length-1):
// 0 sway, 1 look round, 2 lean, 3 shift the weight, 4 stretch, 5 nod,
// 6 cheer (jumping with the arms up), 7 despair (head in the hands),
// 8 protest (an arm waving), 9 clap.
constexpr int FRAME_SETS = 10;
constexpr int SET_LENGTHS[FRAME_SETS] = {17, 22, 14, 21, 13, 15, 22, 22, 7, 7};

// What a part of a figure is, for its moves.
enum class Limb { Other, Legs, Body, Head, ArmLeft, ArmRight };

inline Limb limbOf(const std::string &part)
{
    const std::string tail = part.size() >= 4 ? part.substr(part.size() - 4) : part;
    if (tail == "legs" || tail == "shin")
        return Limb::Legs;
    if (tail == "body")
        return Limb::Body;
    if (tail == "head")
        return Limb::Head;
    if (tail == "arml")
        return Limb::ArmLeft;
    if (tail == "armr")
        return Limb::ArmRight;
    return Limb::Other;
}

// The move of one limb in frame f of a set; hips at height hip, the
// shoulders at shoulder.
inline ravsrc::Part::FrameMove limbMove(Limb limb, int set, int f, float hip, float shoulder)
{
    const float pi = 3.14159265f;
    const float t = (float)f / (float)(SET_LENGTHS[set] - 1), phase = 2 * pi * t;
    ravsrc::Part::FrameMove m{{0, 0, 0}, 0, 0, {0, hip, 0}};
    const bool arm = limb == Limb::ArmLeft || limb == Limb::ArmRight;
    const bool upper = limb == Limb::Body || limb == Limb::Head || arm;
    const float side = limb == Limb::ArmLeft ? -1.0f : 1.0f;
    if (arm)
        m.pivot[0] = side * 13, m.pivot[1] = shoulder;
    if (limb == Limb::Head)
        m.pivot[1] = shoulder;
    switch (set) {
    case 0: // sway
        if (upper)
            m.move[0] = 3 * std::sin(phase);
        break;
    case 1: // look round
        if (limb == Limb::Head)
            m.turnY = 0.7f * std::sin(phase);
        else if (limb == Limb::Body)
            m.turnY = 0.15f * std::sin(phase), m.pivot[1] = hip;
        break;
    case 2: // lean forward and back
        if (upper)
            m.turnX = 0.3f * std::sin(phase), m.pivot[0] = 0, m.pivot[1] = hip;
        break;
    case 3: // shift the weight
        m.move[0] = 4 * std::sin(phase);
        break;
    case 4: // stretch
        if (arm)
            m.turnX = -2.6f * std::sin(pi * t);
        break;
    case 5: // nod
        if (limb == Limb::Head)
            m.turnX = 0.35f * std::sin(2 * phase);
        break;
    case 6: // cheer: two jumps, the arms up and shaking
        m.move[1] = 28 * std::fabs(std::sin(2 * phase));
        if (arm)
            m.turnX = -2.9f + 0.3f * std::sin(4 * phase), m.turnY = 0;
        break;
    case 7: // despair
        if (limb == Limb::Body || limb == Limb::Head)
            m.turnX = 0.45f * std::sin(pi * t), m.pivot[1] = hip;
        if (arm)
            m.turnX = -2.3f * std::sin(pi * t);
        break;
    case 8: // protest: the right arm waves over the head
        if (limb == Limb::ArmRight)
            m.turnX = -2.4f + 0.6f * std::sin(2 * phase);
        if (limb == Limb::Body)
            m.move[2] = 3 * std::sin(phase);
        break;
    case 9: // clap
        if (arm)
            m.turnX = -1.3f, m.turnY = -side * 0.35f * std::fabs(std::sin(2 * phase));
        break;
    default: break;
    }
    return m;
}

// Gives every part of a figure model the ten key-frame sets (its frame
// table holds each set's first frame); hip and shoulder heights as built.
inline void animateFigure(ravsrc::Source &src, float hip, float shoulder)
{
    for (ravsrc::Part &p : src.parts) {
        const Limb limb = limbOf(p.name);
        p.frameMoves.clear();
        p.anims.clear();
        for (int set = 0; set < FRAME_SETS; set++) {
            p.anims.push_back((int)p.frameMoves.size() + 1);
            for (int f = 0; f < SET_LENGTHS[set]; f++)
                p.frameMoves.push_back(limbMove(limb, set, f, hip, shoulder));
        }
        p.keyFrames = (int)p.frameMoves.size();
    }
}

// The flag holder's flag swings about its pole in eight frames, which the
// model plays back and forth by itself.
inline void animateFlag(ravsrc::Part &flag, float poleX, float poleZ)
{
    flag.frameMoves.clear();
    for (int k = 0; k < 8; k++) {
        const float a = 0.5f * std::sin(2 * 3.14159265f * (float)k / 8.0f);
        flag.frameMoves.push_back({{0, 0, 0}, 0, a, {poleX, 0, poleZ}});
    }
    flag.keyFrames = 8;
}

// Every object model by its object name; the textures are the sideline
// sheet's (and "poll", "flgl" for the flag holder).
inline ravsrc::Source objectModel(const std::string &name)
{
    const std::vector<std::string> textures = {"sdyl", "sddk", "sdsk", "sdbl", "sdgy", "sdbk", "sdwt", "sdpx",
                                               "sdbt", "sdsh", "hslw", "camw", "poll", "flgl"};
    ravsrc::Source src = envsrc::oneObject(name, textures);
    if (name == "secu") {
        addFigure(src, name, "sddk", "sdyl");
        animateFigure(src, 44, 76);
    } else if (name == "came") {
        addFigure(src, name, "sddk", "sdbl");
        addBox(src, name + "tpod", "sdgy", 4, 60, 4, 0, 30, 18);
        addBox(src, name + "cams", "sdgy", 12, 14, 30, 0, 68, 22);
    } else if (name == "foto") {
        addFigure(src, name, "sddk", "sdbk", 18);
        addBox(src, name + "cams", "sdgy", 8, 8, 14, 0, 60, 12);
    } else if (name == "hcch") {
        addFigure(src, name, "sddk", "sddk");
        animateFigure(src, 44, 76);
    } else if (name == "hpla") {
        // Sitting: the legs forward, the bib over the jacket.
        addBox(src, name + "legs", "camw", 14, 10, 30, 0, 28, 10);
        addBox(src, name + "shin", "camw", 14, 24, 10, 0, 12, 24);
        addBox(src, name + "body", "hslw", 20, 34, 12, 0, 50, 0);
        addBox(src, name + "head", "sdsk", 10, 12, 10, 0, 73, 0);
        addBox(src, name + "arml", "hslw", 5, 30, 6, -13, 50, 0);
        addBox(src, name + "armr", "hslw", 5, 30, 6, 13, 50, 0);
        animateFigure(src, 33, 65);
    } else if (name == "gcan") {
        // The dugout: a bench, a back wall and a clear roof.
        addBox(src, name + "bnch", "sdwt", 260, 24, 30, 0, 12, 0);
        addBox(src, name + "back", "sdwt", 280, 100, 6, 0, 50, -24);
        addBox(src, name + "roof", "sdpx", 280, 4, 70, 0, 100, 8);
    } else if (name == "botl") {
        addBox(src, name + "body", "sdbt", 6, 20, 6, 0, 10, 0);
    } else if (name == "cshd") {
        ravsrc::Part &p = envsrc::addPart(src, "cshdflat", "sdsh");
        p.listVertices = {{-150, 1, -40, 0, 0, 0, 1, 0}, {150, 1, -40, 1, 0, 0, 1, 0}, {150, 1, 60, 1, 1, 0, 1, 0},
                          {-150, 1, 60, 0, 1, 0, 1, 0}};
        p.listTriangles = {0, 2, 1, 0, 3, 2};
    } else if (name == "fllh") {
        addFigure(src, name, "sddk", "sdbl");
        addBox(src, name + "pole", "poll", 2, 90, 2, 14, 90, 6);
        ravsrc::Part &p = envsrc::addPart(src, "fllhflag", "flgl");
        p.listVertices = {{14, 134, 6, 0, 0, 0, 0, 1}, {62, 134, 6, 1, 0, 0, 0, 1}, {62, 110, 6, 1, 1, 0, 0, 1},
                          {14, 110, 6, 0, 1, 0, 0, 1}};
        p.listTriangles = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        animateFlag(p, 14, 6);
    }
    return src;
}

inline const std::vector<std::string> &objectModelNames()
{
    static const std::vector<std::string> names = {"secu", "came", "foto", "gcan", "hcch",
                                                   "hpla", "botl", "cshd", "fllh"};
    return names;
}

// The sideline sheet: plain colours for the figures and their things.
inline std::vector<envsrc::Texture> sidelineTextures()
{
    auto plain = [](const char *name, uint32_t c) { return envsrc::texture(name, 8, 8, [c](int, int) { return c; }); };
    return {plain("sdyl", 0xFFE8D020u), plain("sddk", 0xFF24262Cu), plain("sdsk", 0xFFD8A880u),
            plain("sdbl", 0xFF203C78u), plain("sdgy", 0xFF707478u), plain("sdbk", 0xFF101010u),
            plain("sdwt", 0xFFD8DCE0u), plain("sdpx", 0x80C8E0F0u), plain("sdbt", 0xFF3070E0u),
            plain("sdsh", 0x60000000u), plain("hslw", 0xFFF08020u), plain("hslx", 0xFF20A0F0u),
            plain("camw", 0xFF303848u), plain("camx", 0xFF484030u), plain("poll", 0xFFE0E0E0u)};
}

// A layout record: position, angles, type and group.
struct Placed {
    float x, y, z, a1, a2, a3;
    int type, group;
};

// Everybody round the pitch: stewards facing the crowd, cameramen and
// photographers, the two benches (players, coaches, the dugouts and their
// shadows), bottles by the goals, flag holders on the end stands' front
// rows and three lamps a floodlight tower.
inline std::vector<Placed> layout(const PitchGeometry &g, const Style &st)
{
    std::vector<Placed> out;
    const float hw = (float)g.width / 2, hl = (float)g.length / 2, pi = 3.14159265f;
    for (int k = -3; k <= 3; k++) {
        out.push_back({hw + 420, 0, (float)k * 760, 0, pi / 2, 0, 0, 0});
        if (k != 0)
            out.push_back({-hw - 420, 0, (float)k * 760, 0, -pi / 2, 0, 0, 0});
    }
    for (int k = -1; k <= 1; k += 2) {
        out.push_back({(float)k * 900, 0, hl + 420, 0, 0, 0, 0, 0});
        out.push_back({(float)k * 900, 0, -hl - 420, 0, pi, 0, 0, 0});
    }
    // Cameramen: the angle is added to their turn toward the ball.
    for (float z : {-1400.0f, 0.0f, 1400.0f})
        out.push_back({hw + 330, 0, z, 0, 0, 0, 1, 0});
    out.push_back({500, 0, hl + 330, 0, 0, 0, 1, 0});
    out.push_back({-500, 0, -hl - 330, 0, 0, 0, 1, 0});
    for (int k = 0; k < 6; k++) {
        const float x = -1100.0f + 440.0f * (float)k;
        out.push_back({x, 0, hl + 170, 0, 0, 0, 2, 0});
        out.push_back({-x, 0, -hl - 170, 0, 0, 0, 2, 0});
    }
    // The benches on the -x touchline: the home one at -z, the away at +z.
    const float bx = -hw - 330;
    for (int side = 0; side < 2; side++) {
        const float z0 = side == 0 ? -700.0f : 700.0f;
        out.push_back({bx - 10, 0, z0, 0, pi / 2, 0, 6, 0});
        out.push_back({bx - 10, 0, z0, 0, pi / 2, 0, 12, 0});
        for (int k = 0; k < 5; k++) {
            const int type = side == 0 ? (k < 3 ? 3 : 4) : (k < 3 ? 8 : 10);
            out.push_back({bx, 0, z0 - 100 + 50 * (float)k, 0, pi / 2, 0, type, k});
        }
        out.push_back({bx + 90, 0, z0 + (side == 0 ? 170.0f : -170.0f), 0, pi / 2, 0, side == 0 ? 5 : 7, 0});
        if (side == 1)
            out.push_back({bx + 90, 0, z0 - 230, 0, pi / 2, 0, 9, 0});
    }
    for (int k = -1; k <= 1; k += 2) {
        out.push_back({(float)k * 260, 0, hl + 60, 0, 0, 0, 11, 0});
        out.push_back({(float)k * 260, 0, -hl - 60, 0, 0, 0, 11, 0});
    }
    // Flag holders on the end stands' second tier.
    const float ty = FIRST_TIER + st.tierRise, tz = hl + st.gap + st.tierDepth * 1.4f;
    for (int k = -3; k <= 3; k++) {
        out.push_back({(float)k * 330, ty, -tz, 0, 0, 0, 16, 0});
        out.push_back({(float)k * 330 + 160, ty, tz, 0, 0, 0, 17, 0});
    }
    // The lamps: the big one in the middle of each panel, a light and a
    // small one beside it, a little in front of the panel.
    for (const auto &lamp : lampCentres(g, st)) {
        const float d = std::sqrt(lamp[0] * lamp[0] + lamp[2] * lamp[2]);
        const float fx = -lamp[0] / d, fz = -lamp[2] / d, sx = -fz, sz = fx;
        const float x = lamp[0] + fx * 40, z = lamp[2] + fz * 40;
        out.push_back({x, lamp[1], z, 0, 0, 0, 19, 0});
        out.push_back({x + sx * 130, lamp[1] + 50, z + sz * 130, 0, 0, 0, 20, 0});
        out.push_back({x - sx * 130, lamp[1] - 50, z - sz * 130, 0, 0, 0, 21, 0});
    }
    return out;
}

// The layout file: a zero word, the record count, a count of reserved
// words (here 1) and those words, then 36 bytes a record.
inline std::vector<uint8_t> layoutFile(const std::vector<Placed> &list)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
        for (int k = 0; k < 4; k++)
            out.push_back((uint8_t)(v >> (8 * k)));
    };
    auto real = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        word(v);
    };
    word(0);
    word((uint32_t)list.size());
    word(1);
    word(0);
    for (const Placed &p : list) {
        real(p.x);
        real(p.y);
        real(p.z);
        real(p.a1);
        real(p.a2);
        real(p.a3);
        word((uint32_t)p.type);
        word(0);
        out.push_back((uint8_t)p.group);
        out.push_back((uint8_t)(p.group >> 8));
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// ---------------------------------------------------------------- flares

// The flare sprites: a soft glow, a ring, a hexagon and a star of streaks,
// white (each element's colour tints them).
inline std::vector<envsrc::Texture> flareTextures()
{
    std::vector<envsrc::Texture> list;
    auto radial = [](const char *name, const std::function<float(float, float, float)> &a) {
        return envsrc::texture(name, 32, 32, [=](int x, int y) {
            const float dx = ((float)x - 15.5f) / 15.5f, dy = ((float)y - 15.5f) / 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Clear beyond the disc, so the quad's corners never show.
            float v = r >= 1.0f ? 0.0f : a(dx, dy, r);
            v = v < 0 ? 0 : v > 1 ? 1 : v;
            return (uint32_t)(v * 255.0f) << 24 | 0xFFFFFFu;
        });
    };
    list.push_back(radial("flr0", [](float, float, float r) { return (1 - r) * (1 - r); }));
    list.push_back(radial("flr1", [](float, float, float r) { return 1 - std::fabs(r - 0.8f) * 8; }));
    list.push_back(radial("flr2", [](float dx, float dy, float) {
        const float ax = std::fabs(dx), ay = std::fabs(dy);
        const float hex = std::max(ax * 0.866f + ay * 0.5f, ay);
        return hex < 0.85f ? 0.55f : 0.0f;
    }));
    list.push_back(radial("flr3", [](float dx, float dy, float r) {
        const float streak = std::max(0.0f, std::max(1 - std::fabs(dy) * 12, 1 - std::fabs(dx) * 12)) * (1 - r);
        return std::max(streak, (1 - r) * (1 - r) * (1 - r));
    }));
    return list;
}

// The three flare texts: the towers' big lamps, the lights beside them and
// the small ones.
inline std::string flareText(int kind)
{
    if (kind == 0)
        return "7\n0.35 0.45 720\n"
               "flr3 0.0 1.3 ( 230 255 255 240 )\n"
               "flr0 0.0 0.9 ( 200 255 250 220 )\n"
               "flr2 0.3 0.16 ( 110 150 150 255 )\n"
               "flr1 0.5 0.26 ( 90 200 230 255 )\n"
               "flr2 0.7 0.1 ( 120 255 210 150 )\n"
               "flr0 0.85 0.22 ( 90 160 200 255 )\n"
               "flr1 1.0 0.36 ( 70 255 255 255 )\n";
    if (kind == 1)
        return "5\n0.3 0.35 540\n"
               "flr0 0.0 0.8 ( 190 255 250 230 )\n"
               "flr3 0.0 0.9 ( 160 255 255 255 )\n"
               "flr2 0.4 0.12 ( 100 200 220 255 )\n"
               "flr1 0.75 0.2 ( 80 255 230 180 )\n"
               "flr0 1.0 0.18 ( 70 180 200 255 )\n";
    return "3\n0.25 0.25 360\n"
           "flr0 0.0 0.6 ( 170 255 255 240 )\n"
           "flr2 0.5 0.08 ( 80 200 220 255 )\n"
           "flr1 0.9 0.14 ( 60 255 255 255 )\n";
}

} // namespace stadsrc
