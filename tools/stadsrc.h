// The stadium as mkenviro makes it: four stands of plain tiers round the
// pitch beyond the boards, with a roof and a back wall each, floodlight
// towers at the corners, the crowd sitting on the tiers, and the cover
// shadow the stands throw on the pitch by day. Everything is measured from
// the pitch of the configuration.
#pragma once

#include "match/pitch.h"
#include "tools/envsrc.h"
#include "tools/ravsrc.h"

#include <cmath>
#include <string>
#include <vector>

namespace stadsrc {

// Stand measures (world units, 48 to the yard).
constexpr float STAND_GAP = 620.0f;   // touchline or goal line to the first tier
constexpr int TIERS = 7;
constexpr float TIER_DEPTH = 230.0f;
constexpr float TIER_RISE = 150.0f;
constexpr float FIRST_TIER = 60.0f;    // the front wall's height
constexpr float BACK_WALL = 420.0f;    // above the last tier
constexpr float ROOF_REACH = 700.0f;   // how far the roof overhangs the back
constexpr float TOWER_HEIGHT = 2900.0f;
constexpr float TOWER_OUT = 700.0f;    // the towers stand beyond the stands' corners
constexpr float LAMP_WIDTH = 420.0f, LAMP_HEIGHT = 240.0f;

inline float standDepth() { return TIER_DEPTH * TIERS; }
inline float standTop() { return FIRST_TIER + TIER_RISE * TIERS; }

// One stand runs along an edge of the pitch: from a to b (the edge's
// length, at the stand's front), facing the pitch along (nx, nz).
struct Stand {
    float ax, az, bx, bz, nx, nz;
};

inline std::vector<Stand> stands(const PitchGeometry &g)
{
    const float hw = (float)g.width / 2 + STAND_GAP, hl = (float)g.length / 2 + STAND_GAP;
    const float sideL = (float)g.length / 2 + 200, endW = (float)g.width / 2 + 200;
    return {{-hw, -sideL, -hw, sideL, 1, 0},
            {hw, sideL, hw, -sideL, -1, 0},
            {endW, -hl, -endW, -hl, 0, 1},
            {-endW, hl, endW, hl, 0, -1}};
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

// The floodlight towers' lamp centres (x, y, z), one a corner, and the
// direction each panel faces (toward the centre spot).
inline std::vector<std::array<float, 3>> lampCentres(const PitchGeometry &g)
{
    const float x = (float)g.width / 2 + STAND_GAP + standDepth() + TOWER_OUT * 0.4f;
    const float z = (float)g.length / 2 + STAND_GAP + standDepth() * 0.5f + TOWER_OUT;
    const float y = TOWER_HEIGHT + LAMP_HEIGHT / 2;
    return {{x, y, z}, {-x, y, z}, {-x, y, -z}, {x, y, -z}};
}

// The stadium: tiers ("stst" seat rows on top, "stcn" risers), the front
// walls, the back walls ("stwl"), the roofs ("strf"), the towers ("sttw")
// and their lamp panels ("stlp"); every part tinted by the variant.
inline ravsrc::Source stadiumModel(const PitchGeometry &g, uint32_t tint, uint32_t lampTint)
{
    ravsrc::Source src = envsrc::oneObject("stad", {"stst", "stcn", "stwl", "strf", "sttw", "stlp"});
    // Every part first: adding one moves the others.
    const struct {
        const char *name, *tex;
        uint32_t colour;
    } parts[] = {{"stadseat", "stst", tint}, {"stadrise", "stcn", tint}, {"stadwall", "stwl", tint},
                 {"stadroof", "strf", tint}, {"stadtowr", "sttw", tint}, {"stadlamp", "stlp", lampTint}};
    for (const auto &p : parts) {
        ravsrc::Part &made = envsrc::addPart(src, p.name, p.tex);
        made.colour = "one";
        made.colours[0] = p.colour;
    }
    ravsrc::Part &seats = src.parts[0], &risers = src.parts[1], &walls = src.parts[2], &roofs = src.parts[3];
    ravsrc::Part &towers = src.parts[4], &lamps = src.parts[5];
    for (const Stand &s : stands(g)) {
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
        for (int k = 0; k < TIERS; k++) {
            const float d0 = TIER_DEPTH * (float)k, d1 = d0 + TIER_DEPTH;
            const float y = FIRST_TIER + TIER_RISE * (float)k;
            // The riser up to this tier (the first is the front wall).
            if (k > 0) {
                standPoint(s, 0, d0, y - TIER_RISE, a);
                standPoint(s, 1, d0, y - TIER_RISE, b);
                standPoint(s, 1, d0, y, c);
                standPoint(s, 0, d0, y, d);
                const float uv[4][2] = {{0, 1}, {reps, 1}, {reps, 0}, {0, 0}};
                quad(risers, a, b, c, d, uv, facing);
            }
            standPoint(s, 0, d0, y, a);
            standPoint(s, 1, d0, y, b);
            standPoint(s, 1, d1, y, c);
            standPoint(s, 0, d1, y, d);
            const float uv[4][2] = {{0, 0}, {reps, 0}, {reps, 1}, {0, 1}};
            quad(seats, a, b, c, d, uv, up);
        }
        // The back wall, from the last tier to the roof line.
        const float back = standDepth(), top = standTop() + BACK_WALL;
        standPoint(s, 0, back, standTop() - TIER_RISE, a);
        standPoint(s, 1, back, standTop() - TIER_RISE, b);
        standPoint(s, 1, back, top, c);
        standPoint(s, 0, back, top, d);
        const float backUv[4][2] = {{0, 3}, {reps, 3}, {reps, 0}, {0, 0}};
        quad(walls, a, b, c, d, backUv, facing);
        // The roof over the back rows, falling a little toward the pitch.
        standPoint(s, 0, back, top, a);
        standPoint(s, 1, back, top, b);
        standPoint(s, 1, back - ROOF_REACH - 400, top - 90, c);
        standPoint(s, 0, back - ROOF_REACH - 400, top - 90, d);
        const float roofUv[4][2] = {{0, 0}, {reps / 2, 0}, {reps / 2, 2}, {0, 2}};
        const float down[3] = {0, -1, 0};
        quad(roofs, a, b, c, d, roofUv, down);
        // Its fascia.
        standPoint(s, 0, back - ROOF_REACH - 400, top - 90, a);
        standPoint(s, 1, back - ROOF_REACH - 400, top - 90, b);
        standPoint(s, 1, back - ROOF_REACH - 400, top - 170, c);
        standPoint(s, 0, back - ROOF_REACH - 400, top - 170, d);
        quad(walls, a, b, c, d, wallUv, facing);
    }
    // The towers: a square mast and a lamp panel facing the centre spot.
    for (const auto &lamp : lampCentres(g)) {
        const float x = lamp[0], z = lamp[2], r = 40.0f;
        const float corners[4][2] = {{x - r, z - r}, {x + r, z - r}, {x + r, z + r}, {x - r, z + r}};
        for (int k = 0; k < 4; k++) {
            const float *p0 = corners[k], *p1 = corners[(k + 1) % 4];
            const float a[3] = {p0[0], 0, p0[1]}, b[3] = {p1[0], 0, p1[1]};
            const float c[3] = {p1[0], TOWER_HEIGHT, p1[1]}, d[3] = {p0[0], TOWER_HEIGHT, p0[1]};
            const float mx = (p0[0] + p1[0]) / 2 - x, mz = (p0[1] + p1[1]) / 2 - z;
            const float n[3] = {mx / r, 0, mz / r};
            const float uv[4][2] = {{0, 24}, {1, 24}, {1, 0}, {0, 0}};
            quad(towers, a, b, c, d, uv, n);
        }
        // The panel: square to the line from the tower to the centre.
        const float dl = std::sqrt(x * x + z * z), fx = -x / dl, fz = -z / dl;
        const float sx = -fz * LAMP_WIDTH / 2, sz = fx * LAMP_WIDTH / 2;
        const float y0 = TOWER_HEIGHT, y1 = TOWER_HEIGHT + LAMP_HEIGHT;
        const float a[3] = {x - sx, y0, z - sz}, b[3] = {x + sx, y0, z + sz};
        const float c[3] = {x + sx, y1, z + sz}, d[3] = {x - sx, y1, z - sz};
        const float n[3] = {fx, 0, fz};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        quad(lamps, a, b, c, d, uv, n);
        const float back[3] = {-fx, 0, -fz};
        quad(towers, b, a, d, c, uv, back);
    }
    return src;
}

// The crowd: a sloping sheet over each stand's tiers, from just above the
// front row to the back, showing one row of spectators a tier ("crwa",
// which the crowd animations turn through crwa, crwb and crwc).
inline ravsrc::Source crowdModel(const PitchGeometry &g, uint32_t tint)
{
    ravsrc::Source src = envsrc::oneObject("crwd", {"crwa"});
    ravsrc::Part &p = envsrc::addPart(src, "crwdall", "crwa");
    p.colour = "one";
    p.colours[0] = tint;
    for (const Stand &s : stands(g)) {
        const float len = standLength(s), reps = std::round(len / 360.0f);
        // One quad a tier: standing on its front edge, leaning back to the
        // next tier's front, so the heads show over the row in front.
        for (int k = 0; k < TIERS; k++) {
            const float d0 = TIER_DEPTH * (float)k + 30.0f, d1 = d0 + TIER_DEPTH * 0.7f;
            const float y0 = FIRST_TIER + TIER_RISE * (float)k, y1 = y0 + TIER_RISE + 40.0f;
            float a[3], b[3], c[3], d[3];
            // Gaps in the crowd at the stand's ends.
            standPoint(s, 0.02f, d0, y0, a);
            standPoint(s, 0.98f, d0, y0, b);
            standPoint(s, 0.98f, d1, y1, c);
            standPoint(s, 0.02f, d1, y1, d);
            const float n[3] = {s.nx * 0.7f, 0.7f, s.nz * 0.7f};
            const float uv[4][2] = {{0, 1}, {reps, 1}, {reps, 0}, {0, 0}};
            quad(p, a, b, c, d, uv, n);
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

// Concrete, seat rows, walls, roof, steel and the lamp panels' cells.
inline std::vector<envsrc::Texture> stadiumTextures()
{
    std::vector<envsrc::Texture> list;
    list.push_back(envsrc::texture("stst", 32, 32, [](int x, int y) {
        const int shade = (int)(hash(x, y, 5) % 14);
        if (y < 4)
            return 0xFF000000u | (uint32_t)(150 + shade) << 16 | (uint32_t)(150 + shade) << 8 | (uint32_t)(155 + shade);
        return (x % 8 < 6 && y > 10) ? 0xFF1E3C8Cu + (uint32_t)shade : 0xFF505868u;
    }));
    list.push_back(envsrc::texture("stcn", 32, 16, [](int x, int y) {
        const uint32_t s = 120 + hash(x, y, 6) % 20;
        return 0xFF000000u | s << 16 | s << 8 | (s + 6);
    }));
    list.push_back(envsrc::texture("stwl", 32, 32, [](int x, int y) {
        const uint32_t s = 90 + hash(x, y, 7) % 14;
        const bool panel = (x % 16 == 0) || (y % 16 == 0);
        return panel ? 0xFF404650u : 0xFF000000u | (s - 10) << 16 | s << 8 | (s + 20);
    }));
    list.push_back(envsrc::texture("strf", 32, 32, [](int x, int y) {
        const uint32_t s = 170 + hash(x, y, 8) % 10;
        return (y % 8 == 0) ? 0xFF8C9098u : 0xFF000000u | s << 16 | s << 8 | s;
    }));
    list.push_back(envsrc::texture("sttw", 16, 16, [](int x, int y) {
        return ((x + y) % 8 == 0 || (x - y + 16) % 8 == 0) ? 0xFF60646Cu : 0xFFA8ACB4u;
    }));
    list.push_back(envsrc::texture("stlp", 32, 16, [](int x, int y) {
        const bool cell = x % 8 >= 1 && x % 8 <= 6 && y % 8 >= 1 && y % 8 <= 6;
        return cell ? 0xFFFFFFF0u : 0xFF303438u;
    }));
    return list;
}

// The cover shadow: one byte a cell over the pitch's corners (columns
// along x, rows along z), 255 in the sun and darker under the stand on the
// +x side, with a soft edge.
inline std::vector<uint32_t> coverCells(int w, int h)
{
    std::vector<uint32_t> cells((size_t)w * (size_t)h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float edge = (float)w * 0.78f + 3.0f * std::sin((float)y * 0.2f);
            const float t = ((float)x - edge) / 6.0f;
            const float shade = t <= 0 ? 0 : t >= 1 ? 1 : t;
            cells[(size_t)y * (size_t)w + (size_t)x] = (uint32_t)(255 - (int)(shade * 150));
        }
    return cells;
}

} // namespace stadsrc
