// The goal-net cloth (see netcloth.h).
#include "render/netcloth.h"

#include <cmath>
#include <cstring>

namespace {

// An anchored point is pulled toward its start position with this in place of the spring factor;
// the force factor multiplies both.
constexpr float ANCHOR_STIFFNESS = 25.0f;
constexpr float DAMPING_FACTOR = 9.4f;

// Fixed: the posts, the crossbar, the ground lines and the frame's corners.
const int kFixed[] = {156, 155, 154, 153, 152, 147, 142, 137, 132, 128, 127, 119, 118, 110, 109, 101, 100, 92, 91, 83, 82,
                      74,  73,  65,  64,  56,  55,  47,  46,  38,  37,  29,  24,  20,  15,  10,  5,   4,  3,  2,  1,  0};
// Anchored: the edges where the side panels meet the roof and the back.
const int kAnchored[] = {151, 146, 141, 131, 130, 129, 123, 114, 105, 96, 87, 78,
                         69,  60,  51,  42,  33,  23,  22,  21,  19,  14, 9};

// The entries are the point numbers index() gives for the default grid, so this table and the two
// type lists above hold only for 21 x 9 cells with 4 x 5 side panels. Mesh vertex 1, for example,
// is point 136, the last cell of row 16.
const int kMeshOrder[NETCLOTH_POINTS] = {
    28,  136, 0,   135, 156, 4,   134, 27,  133, 25,  26,  152, 1,   2,   3,   5,   10,  15,  20,  29,  37,  38,  46,
    47,  55,  56,  64,  65,  73,  74,  82,  83,  91,  92,  100, 101, 109, 110, 118, 119, 127, 128, 137, 142, 147, 153,
    154, 155, 9,   14,  19,  24,  132, 141, 146, 151, 6,   7,   8,   11,  12,  13,  16,  17,  18,  21,  22,  23,  30,
    31,  32,  33,  34,  35,  36,  39,  40,  41,  42,  43,  44,  45,  48,  49,  50,  51,  52,  53,  54,  57,  58,  59,
    60,  61,  62,  63,  66,  67,  68,  69,  70,  71,  72,  75,  76,  77,  78,  79,  80,  81,  84,  85,  86,  87,  88,
    89,  90,  93,  94,  95,  96,  97,  98,  99,  102, 103, 104, 105, 106, 107, 108, 111, 112, 113, 114, 115, 116, 117,
    120, 121, 122, 123, 124, 125, 126, 129, 130, 131, 138, 139, 140, 143, 144, 145, 148, 149, 150};

int index(const NetCloth *c, int r, int col)
{
    if (r < 0 || r >= c->rows || col < 0)
        return -1;
    const int endCells = c->endRows * c->endColumns;
    const int middleRows = c->rows - 2 * c->endRows;
    if (r < c->endRows)
        return col < c->endColumns ? c->endColumns * r + col : -1;
    if (r < c->rows - c->endRows)
        return col < c->columns ? endCells + c->columns * (r - c->endRows) + col : -1;
    return col < c->endColumns
               ? endCells + c->columns * middleRows + c->endColumns * (r - (c->rows - c->endRows)) + col
               : -1;
}

// Takes index() results as they come: -1 adds nothing, and a full list drops the link rather than
// writing past its end. The grid asks for at most four links a point.
void addLink(NetLinks &l, int to)
{
    if (to >= 0 && l.count < NETCLOTH_LINKS)
        l.links[l.count++] = to;
}

// Searches the lists of all points, so the grid must be fully linked and pointCount final. The
// list of the target point itself gains no link.
void redirect(NetCloth *c, int from, int to)
{
    for (int p = 0; p < c->pointCount; p++)
        for (int k = 0; k < c->links[p].count; k++)
            if (c->links[p].links[k] == from)
                c->links[p].links[k] = to;
}

// f += unit(d) x |d| x k; the unit of a zero vector is zero.
void pull(float *f, const float *d, float k)
{
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The length cancels below, leaving d x k. Without this return two coinciding points would
    // give 0 / 0, and the NaN would spread through the net.
    if (len == 0.0f)
        return;
    const float strength = len * k;
    for (int i = 0; i < 3; i++)
        f[i] += d[i] / len * strength;
}

} // namespace

int NETCLOTH_gridIndex(int row, int column)
{
    // index() reads only the four sizes, so a cloth with null buffers is enough here.
    NetCloth c{};
    c.rows = NETCLOTH_ROWS;
    c.columns = NETCLOTH_COLUMNS;
    c.endRows = NETCLOTH_END_ROWS;
    c.endColumns = NETCLOTH_END_COLUMNS;
    return index(&c, row, column);
}

// The caller must also have set rows and columns, which are read here but not assigned. massWord
// must not be 0, because the step divides by the mass. The replay bytes are left alone until the
// first step.
void NETCLOTH_init(NetCloth *cloth, const int *types, float replayScale, float massWord, float springFactor,
                   float forceFactor, float gravityY, int endRows, int endColumns)
{
    NetCloth &c = *cloth;
    c.replayScale = replayScale;
    c.mass = massWord * 0.1f;
    c.springFactor = springFactor;
    c.forceFactor = forceFactor;
    c.gravity[0] = 0.0f;
    c.gravity[1] = gravityY * forceFactor;
    c.gravity[2] = 0.0f;
    c.gravity[3] = 0.0f;
    c.endRows = endRows;
    c.endColumns = endColumns;
    std::memset(c.links, 0, sizeof(NetLinks) * NETCLOTH_CELLS);
    c.pointCount = 0;
    for (int r = 0; r < c.rows; r++)
        for (int col = 0; col < c.columns; col++) {
            const int p = index(&c, r, col);
            if (p < 0)
                continue;
            NetLinks &l = c.links[p];
            addLink(l, index(&c, r, col + 1));
            addLink(l, index(&c, r, col - 1));
            addLink(l, index(&c, r + 1, col));
            addLink(l, index(&c, r - 1, col));
            // As the numbering has no gaps, the count of valid cells is also one past the highest
            // point number: 20 + 117 + 20 = 157.
            c.pointCount++;
        }
    // Seams: the roof's side edges (the first and last middle rows, from
    // the column past the side panels' width) are sewn to the side panels'
    // top edges; the points there are left without links.
    const int lastMiddle = c.rows - endRows - 1;
    // With the default sizes k = 0 sews point 25 (row 4, column 5) to 19 (row 3, column 4) and 133
    // to 141; k = 3 ends with 28 to 4 and 136 to 156. Each step along the roof goes one row
    // further out on the panel.
    for (int k = 0; endColumns + k < c.columns; k++) {
        const int col = endColumns + k;
        const int g = index(&c, endRows, col), o = index(&c, lastMiddle, col);
        const int gTo = index(&c, endRows - 1 - k, endColumns - 1);
        const int oTo = index(&c, lastMiddle + 1 + k, endColumns - 1);
        if (g < 0 || o < 0 || gTo < 0 || oTo < 0)
            continue;
        // After the redirects no spring leads to these points either, so where they lie has no
        // effect on their old neighbours.
        c.links[g].count = 0;
        c.links[o].count = 0;
        redirect(&c, g, gTo);
        redirect(&c, o, oTo);
    }
    std::memset(c.props, 0, sizeof(NetPoint) * NETCLOTH_CELLS);
    // Without a type table all points are free, and nothing holds the net up but the floor at y =
    // 0.
    for (int p = 0; p < NETCLOTH_CELLS; p++)
        c.props[p].type = types ? types[p] : NETPOINT_FREE;
}

// Positions move only in the second loop, once all velocities are known. In a single loop a point
// would see some neighbours already moved, and the result would depend on the numbering. There is
// no time step: a velocity is the distance moved per call.
void NETCLOTH_step(NetCloth *cloth)
{
    NetCloth &c = *cloth;
    const float spring = c.forceFactor * c.springFactor;
    const float anchor = c.forceFactor * ANCHOR_STIFFNESS;
    // The mass is a tenth of the mass word, so this is about 1 / massWord. It scales gravity too,
    // so a larger mass word slows the fall.
    const float scale = 1.0f / (c.mass * 10.0f);
    // 0.94 squared, about 0.884: a velocity loses some 12 percent in each iteration before the new
    // force is added.
    const float damp = (DAMPING_FACTOR * 0.1f) * (DAMPING_FACTOR * 0.1f);
    for (int p = 0; p < c.pointCount; p++) {
        NetPoint &pt = c.props[p];
        if (pt.type == NETPOINT_FIXED)
            continue;
        float f[3] = {0, 0, 0};
        const float *pos = c.positions[p];
        // The order of float additions affects the last bits of the sum, so changing the direction
        // of this loop can change the motion slightly.
        for (int k = c.links[p].count - 1; k >= 0; k--) {
            const float *n = c.positions[c.links[p].links[k]];
            const float d[3] = {n[0] - pos[0], n[1] - pos[1], n[2] - pos[2]};
            pull(f, d, spring);
        }
        for (int i = 0; i < 3; i++)
            f[i] += c.gravity[i];
        if (pt.type == NETPOINT_ANCHORED) {
            const float d[3] = {c.start[p][0] - pos[0], c.start[p][1] - pos[1], c.start[p][2] - pos[2]};
            pull(f, d, anchor);
        }
        for (int i = 0; i < 3; i++)
            pt.force[i] = f[i] * scale;
        pt.force[3] = 0.0f;
        const float vy = pt.velocity[1];
        for (int i = 0; i < 4; i++)
            pt.velocity[i] *= damp;
        // A falling point is not damped.
        if (vy < 0.0f)
            pt.velocity[1] = vy;
        for (int i = 0; i < 3; i++)
            pt.velocity[i] += pt.force[i];
    }
    for (int p = 0; p < c.pointCount; p++) {
        NetPoint &pt = c.props[p];
        if (pt.type == NETPOINT_FIXED)
            continue;
        for (int i = 0; i < 3; i++)
            c.positions[p][i] += pt.velocity[i];
        // The ground stops a point and takes its downward speed, which would otherwise keep
        // growing, as falling is not damped.
        if (c.positions[p][1] < 0.0f) {
            c.positions[p][1] = 0.0f;
            pt.velocity[1] = 0.0f;
        }
    }
    // Fixed points are included and give 0 while they stay at their start. Only pointCount triples
    // are written, 471 of the 567 bytes for 157 points.
    for (int p = 0; p < c.pointCount; p++)
        for (int i = 0; i < 3; i++) {
            float b = (c.start[p][i] - c.positions[p][i]) * c.replayScale;
            // Clamping must come before the cast, since converting a float outside the byte's
            // range is undefined. The cast drops the fraction: start 10, position 8 and scale 4
            // give 8, while 8.9 would also be stored as 8.
            b = b < -128.0f ? -128.0f : b > 127.0f ? 127.0f : b;
            c.replay[3 * p + i] = (int8_t)b;
        }
}

// There is no distance limit, so the caller decides whether the ball touches the net at all. With
// fewer than six movable points all of them are taken.
void NETCLOTH_hit(NetCloth *cloth, const float q[3], const float v[4])
{
    NetCloth &c = *cloth;
    int kept[NETCLOTH_NEAREST];
    float dist[NETCLOTH_NEAREST];
    int count = 0;
    for (int p = 0; p < c.pointCount; p++) {
        if (c.props[p].type == NETPOINT_FIXED)
            continue;
        const float dx = c.positions[p][0] - q[0], dy = c.positions[p][1] - q[1], dz = c.positions[p][2] - q[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (count < NETCLOTH_NEAREST) {
            kept[count] = p;
            dist[count++] = d;
            continue;
        }
        // Once six are kept, a nearer point replaces the farthest of them. Squared distances order
        // the points as well as true ones, and on a tie the earlier point stays.
        int far = 0;
        for (int k = 1; k < NETCLOTH_NEAREST; k++)
            if (dist[k] > dist[far])
                far = k;
        if (d < dist[far]) {
            kept[far] = p;
            dist[far] = d;
        }
    }
    // The old velocity is replaced, not added to; positions follow in the next step. v[3] is not
    // read.
    for (int k = 0; k < count; k++)
        for (int i = 0; i < 3; i++)
            c.props[kept[k]].velocity[i] = v[i];
}

void NETCLOTH_getReplayBytes(const NetCloth *cloth, int8_t *dst)
{
    std::memcpy(dst, cloth->replay, NETCLOTH_REPLAY_BYTES);
}

void NETCLOTH_setFromReplay(NetCloth *cloth, const int8_t *bytes)
{
    NetCloth &c = *cloth;
    // A scale of 0 restores the start shape instead of dividing by zero. Velocities are not
    // touched, so a later step carries on with the old ones.
    const float back = c.replayScale != 0.0f ? 1.0f / c.replayScale : 0.0f;
    for (int p = 0; p < NETCLOTH_CELLS; p++)
        for (int i = 0; i < 3; i++)
            c.positions[p][i] = c.start[p][i] - back * (float)bytes[3 * p + i];
}

void NETCLOTH_netTypes(int *types)
{
    // Zero is NETPOINT_FREE, which is what points in neither list and the cells past the last
    // point keep.
    std::memset(types, 0, sizeof(int) * NETCLOTH_CELLS);
    for (int p : kFixed)
        types[p] = NETPOINT_FIXED;
    for (int p : kAnchored)
        types[p] = NETPOINT_ANCHORED;
}

const int *NETCLOTH_meshOrder()
{
    return kMeshOrder;
}
