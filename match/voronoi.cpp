// Voronoi cells of player positions: incremental fixed-point construction.
//
// Inserting a site S: find its nearest site N by walking from the start
// site through the neighbours, then walk around the new cell. In each cell
// X that the new cell takes a part of, the bisector of S and X splits the
// ring: its vertices are classed as kept (X's side), lost (S's side) or on
// the line. A vertex is classed once per insertion, so that the two cells
// sharing an edge always agree on where it is cut, and a cut point is made
// once and shared by both twins. The walk moves from X into the cell across
// the edge where X's kept part ends, and closes when it is back at N. Only
// when the whole walk is consistent are the rings changed: the lost parts
// of the old rings go back on the free list and each cell gets one new edge
// whose twin is an edge of the new cell.
#include "match/voronoi.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// A vertex's class against a bisector: IN is the old site's side (kept), OUT the new site's side
// (lost), ON the line within TOLERANCE. UNKNOWN must stay 0 or another single-byte value, because
// carve sets the whole table with memset.
enum { CLASS_UNKNOWN = 0, CLASS_IN = 1, CLASS_ON = 2, CLASS_OUT = 3 };

const Fixed TOLERANCE = 6553; // 0.1

// The shift goes through unsigned so that a negative unit count is well defined: -3 becomes
// 0xFFFD0000, which is -3.0. Units outside the 16-bit range wrap.
inline Fixed toFixed(int32_t units) { return (Fixed)((uint32_t)units << 16); }

// a·x + b·z − c with rounded products, without 32-bit overflow.
inline int64_t lineValue(const VoronoiLine *l, Fixed x, Fixed z)
{
    // Each product is widened before the sum. The sign of the result tells the side of the line;
    // zero is on it.
    return (int64_t)MATH_fixmul(l->a, x) + (int64_t)MATH_fixmul(l->b, z) - (int64_t)l->c;
}

inline int sign64(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Sets both forms of a position together. The fixed pair drives the geometry here, the whole pair
// feeds the boxes; the shift rounds down, so -0.5 is stored as -1.
void setVertex(VoronoiVertex *v, Fixed x, Fixed z)
{
    v->fx = x;
    v->fz = z;
    v->x = (int16_t)(x >> 16);
    v->z = (int16_t)(z >> 16);
}

// A new vertex, 255 when the array is full.
int newVertex(RegionMap *map, Fixed x, Fixed z)
{
    // Index 255 means none, so a map never hands out more than 255 vertices (0..254), whatever its
    // capacity.
    if (map->vertexCount >= map->vertexCapacity || map->vertexCount >= VORONOI_NONE)
        return VORONOI_NONE;
    int i = map->vertexCount++;
    VoronoiVertex *v = &map->vertices[i];
    setVertex(v, x, z);
    // VORONOI_newEdge fills this in when the first edge using the vertex is made.
    v->edge = VORONOI_NONE;
    v->index = (uint8_t)i;
    return i;
}

// Puts the edge at the head of the free list, so it is the next one VORONOI_newEdge hands out. Its
// ring links are wiped: a caller walking a ring must read next before freeing. The twin's own link
// to e is left as it was.
void freeEdge(RegionMap *map, int e)
{
    VoronoiEdge *edge = &map->edges[e];
    edge->freePrev = VORONOI_NONE;
    edge->freeNext = map->freeFirst;
    if (map->freeFirst != VORONOI_NONE)
        map->edges[map->freeFirst].freePrev = (uint8_t)e;
    else
        map->freeLast = (uint8_t)e;
    map->freeFirst = (uint8_t)e;
    edge->next = edge->prev = edge->twin = VORONOI_NONE;
}

// Whether the free list holds at least need edges: the walk stops once it
// has counted them (the list is long, an insertion needs a few).
bool freeEdgesAtLeast(const RegionMap *map, int need)
{
    // A need of zero or less is met at once, without touching the list. The capacity test ends the
    // walk even if the list were to loop.
    int n = 0;
    for (int e = map->freeFirst; n < need && e != VORONOI_NONE && n <= map->edgeCapacity; e = map->edges[e].freeNext)
        n++;
    return n >= need;
}

// Squared distance in whole units, in 64 bits so that large differences cannot overflow. Only
// compared, so no root is needed.
inline int64_t dist2(const VoronoiSite *a, int32_t x, int32_t z)
{
    int64_t dx = (int64_t)a->x - x, dz = (int64_t)a->z - z;
    return dx * dx + dz * dz;
}

// Drops the map: in the empty state VORONOI_addPoint and VORONOI_finish both refuse it until
// VORONOI_begin sets it up again.
void fail(RegionMap *map)
{
    map->siteCount = 0;
    map->state = VORONOI_EMPTY;
    map->boxed = 0;
}

} // namespace

void VORONOI_setBoxes(RegionMap *map)
{
    for (int i = 0; i < map->siteCount; i++) {
        VoronoiSite *s = &map->sites[i];
        // The limits start inverted, so a site without a ring keeps zMin above zMax and no z lies
        // within its box. No lower x limit is kept.
        int16_t zMin = INT16_MAX, zMax = INT16_MIN, xMax = INT16_MIN;
        const int first = s->edge;
        if (first != VORONOI_NONE && first < map->edgeCount) {
            int e = first, steps = 0;
            do {
                // edgeCount is one more than the highest slot ever used, so no sound ring is
                // longer. A broken ring ends the walk and the box covers what was seen so far.
                if (e >= map->edgeCount || ++steps > map->edgeCount)
                    break;
                const VoronoiEdge *edge = &map->edges[e];
                if (edge->start >= map->vertexCount || edge->end >= map->vertexCount)
                    break;
                for (int v : {edge->start, edge->end}) {
                    const VoronoiVertex *p = &map->vertices[v];
                    zMin = p->z < zMin ? p->z : zMin;
                    zMax = p->z > zMax ? p->z : zMax;
                    xMax = p->x > xMax ? p->x : xMax;
                }
                e = edge->next;
            } while (e != first && e != VORONOI_NONE);
        }
        s->boxZMin = zMin;
        s->boxZMax = zMax;
        s->boxXMax = xMax;
    }
    // Holds until the map changes: begin, addPoint, buildCells and every new edge clear it.
    map->boxed = 1;
}

namespace {

// The point where an edge is cut by a line, held between the edge's ends
// (rounding never moves it outside the segment).
void cutPoint(const RegionMap *map, const VoronoiEdge *e, const VoronoiLine *line, Fixed *x, Fixed *z)
{
    const VoronoiVertex *s = &map->vertices[e->start];
    const VoronoiVertex *t = &map->vertices[e->end];
    Fixed px, pz;
    // Lines too close to parallel have no usable crossing; the edge's start stands in for it.
    if (!VORONOI_intersect(line, &e->line, &px, &pz)) {
        px = s->fx;
        pz = s->fz;
    }
    // Each axis is clamped on its own, as either end may be the smaller. With ends at x 10 and 20,
    // a rounded 20.001 becomes 20.
    Fixed lo = s->fx < t->fx ? s->fx : t->fx, hi = s->fx < t->fx ? t->fx : s->fx;
    *x = px < lo ? lo : (px > hi ? hi : px);
    lo = s->fz < t->fz ? s->fz : t->fz;
    hi = s->fz < t->fz ? t->fz : s->fz;
    *z = pz < lo ? lo : (pz > hi ? hi : pz);
}

// ---- insertion ----

// Where the new cell takes a part of one old cell.
struct Cut {
    // The old cell being cut, X in the description above.
    uint8_t site;
    uint8_t leave, enter;     // edge where the kept part ends / begins again
    uint8_t leaveV, enterV;   // the vertices there
    uint8_t keepL, keepE;     // last kept edge before / first after the new edge
    // Its sign has no fixed meaning: which side is the new site's is worked out in planCut.
    VoronoiLine line;         // bisector of the new site and this site
};

// Working tables of one insertion. Vertex and edge numbers fit in a byte, so 256 entries cover
// every index without a range check.
struct Insertion {
    RegionMap *map;
    int site; // the new site
    uint8_t vclass[256];
    uint8_t cutAt[256]; // vertex made where an edge was cut, per edge
};

// outSign is the sign the bisector gives on the new site's side. The first answer is kept even
// when a neighbouring cell asks with its own bisector: a Voronoi vertex is equally far from the
// sites around it, so the answers could differ only by rounding, and such a difference would break
// the walk.
int classify(Insertion *ins, int v, const VoronoiLine *line, int outSign)
{
    if (ins->vclass[v] != CLASS_UNKNOWN)
        return ins->vclass[v];
    const VoronoiVertex *p = &ins->map->vertices[v];
    int s = VORONOI_side(line, p->fx, p->fz);
    int c = s == 0 ? CLASS_ON : (s == outSign ? CLASS_OUT : CLASS_IN);
    ins->vclass[v] = (uint8_t)c;
    return c;
}

// The vertex where edge e is cut by line: shared with its twin.
int cutVertex(Insertion *ins, int e, const VoronoiLine *line)
{
    RegionMap *map = ins->map;
    if (ins->cutAt[e] != VORONOI_NONE)
        return ins->cutAt[e];
    int t = map->edges[e].twin;
    // The neighbour's walk may have cut the same edge already, from its twin. Reusing that vertex
    // is what lets carve compare leaveV and enterV by index.
    if (t != VORONOI_NONE && ins->cutAt[t] != VORONOI_NONE)
        return ins->cutAt[e] = ins->cutAt[t];
    Fixed x, z;
    cutPoint(map, &map->edges[e], line, &x, &z);
    int v = newVertex(map, x, z);
    // When the vertex array is full this stores 255, the same as not cut, and planCut gives up on
    // that value.
    ins->cutAt[e] = (uint8_t)v;
    if (t != VORONOI_NONE)
        ins->cutAt[t] = (uint8_t)v;
    return v;
}

// Finds where the bisector of the new site and cut->site splits that
// site's ring. 1 when it crosses the ring exactly once each way.
int planCut(Insertion *ins, Cut *cut)
{
    RegionMap *map = ins->map;
    const VoronoiSite *s = &map->sites[ins->site];
    const VoronoiSite *x = &map->sites[cut->site];
    cut->line = VoronoiLine{0, 0, 0};
    VORONOI_bisector(x, s, &cut->line);
    // VORONOI_bisector scales its line without regard to which site comes first, so the new site's
    // side has to be measured. The result is 0 when both sites share a point, since the line then
    // stays all zero, and no cut can be planned.
    int outSign = sign64(lineValue(&cut->line, toFixed(s->x), toFixed(s->z)));
    if (outSign == 0)
        return 0;
    int first = x->edge;
    if (first == VORONOI_NONE)
        return 0;
    int leaves = 0, enters = 0, e = first, steps = 0;
    do {
        if (e >= map->edgeCapacity || ++steps > VORONOI_RING_LIMIT)
            return 0;
        const VoronoiEdge *edge = &map->edges[e];
        int cs = classify(ins, edge->start, &cut->line, outSign);
        int ce = classify(ins, edge->end, &cut->line, outSign);
        // A vertex on the line counts as kept. For a ring IN, ON, OUT, OUT, the leave edge is ON
        // to OUT and the enter edge is OUT to IN; the edge from IN to ON is no crossing.
        if (cs != CLASS_OUT && ce == CLASS_OUT) {
            leaves++;
            cut->leave = (uint8_t)e;
        } else if (cs == CLASS_OUT && ce != CLASS_OUT) {
            enters++;
            cut->enter = (uint8_t)e;
        }
        int n = edge->next;
        if (n >= map->edgeCapacity)
            return 0;
        // An open ring (a far cell): the line must not run through its open side.
        if (map->edges[n].start != edge->end &&
            (ce == CLASS_OUT || classify(ins, map->edges[n].start, &cut->line, outSign) == CLASS_OUT))
            return 0;
        e = n;
    } while (e != first);
    // Cells are convex, so a line that cuts one goes out once and comes back once. No crossing, or
    // more than one, means the classes do not fit together.
    if (leaves != 1 || enters != 1)
        return 0;

    const VoronoiEdge *l = &map->edges[cut->leave];
    const VoronoiEdge *n = &map->edges[cut->enter];
    // When the line runs through the start of the leave edge, that vertex serves as the cut and
    // the whole edge is lost, so the kept part ends one edge earlier. Otherwise the edge is split
    // and its first piece stays.
    if (ins->vclass[l->start] == CLASS_ON) {
        cut->leaveV = l->start;
        cut->keepL = l->prev;
    } else {
        int v = cutVertex(ins, cut->leave, &cut->line);
        if (v == VORONOI_NONE)
            return 0;
        cut->leaveV = (uint8_t)v;
        cut->keepL = cut->leave;
    }
    // The mirror case: with the line through the end of the enter edge, that edge is lost entirely
    // and the kept part begins at the next one.
    if (ins->vclass[n->end] == CLASS_ON) {
        cut->enterV = n->end;
        cut->keepE = n->next;
    } else {
        int v = cutVertex(ins, cut->enter, &cut->line);
        if (v == VORONOI_NONE)
            return 0;
        cut->enterV = (uint8_t)v;
        cut->keepE = cut->enter;
    }
    // Both cuts at one vertex would give the new edge no length, so that is a failure too.
    return cut->leaveV != cut->enterV;
}

// Carves the new cell; 1 on success.
int carve(RegionMap *map, int site, int nearest)
{
    // Kept out of the stack and separate for each thread. carve refills ins at every call and
    // reads only the cuts written in this call.
    static thread_local Insertion ins;
    static thread_local Cut cuts[256];
    ins.map = map;
    ins.site = site;
    std::memset(ins.vclass, CLASS_UNKNOWN, sizeof ins.vclass);
    std::memset(ins.cutAt, VORONOI_NONE, sizeof ins.cutAt);

    // Plan the walk around the new cell.
    int count = 0, cell = nearest, steps = 0;
    // One round for each old cell: plan its cut, check it against the previous one, then cross the
    // leave edge into the neighbour. Up to the release further down no ring is changed; only
    // vertices and marks are added.
    for (;;) {
        if (++steps > VORONOI_CARVE_LIMIT || count >= 255)
            return 0;
        Cut *c = &cuts[count];
        c->site = (uint8_t)cell;
        if (!planCut(&ins, c))
            return 0;
        // The mark holds the new site's index, which differs for every insertion into a map, so
        // marks of earlier insertions need no clearing.
        map->sites[cell].mark = (uint8_t)site;
        if (count > 0) {
            // This cell is entered where the previous one was left.
            const Cut *p = &cuts[count - 1];
            // Both cells must see the same edge and the same cut vertex, or the new cell's ring
            // would have a gap here.
            if (c->enter != map->edges[p->leave].twin || c->enterV != p->leaveV)
                return 0;
        }
        count++;
        int twin = map->edges[c->leave].twin;
        if (twin == VORONOI_NONE || twin >= map->edgeCapacity)
            return 0;
        cell = map->edges[twin].site;
        if (cell == nearest) {
            // Back at the first cell: its enter edge was found before the last cell was known, so
            // the joint is checked only now.
            if (cuts[0].enter != twin || cuts[0].enterV != c->leaveV)
                return 0;
            break;
        }
        // Meeting a marked cell other than the first means the walk is going round without
        // closing.
        if (cell >= map->siteCapacity || map->sites[cell].mark == site)
            return 0;
    }

    // Count what is released and check there are edges enough.
    int released = 0;
    for (int i = 0; i < count; i++) {
        const Cut *c = &cuts[i];
        // The lost edges lie between the two kept ones. Counting them first also proves that the
        // release loop below will reach its end.
        int r = map->edges[c->keepL].next, n = 0;
        while (r != c->keepE) {
            if (r >= map->edgeCapacity || ++n > VORONOI_RELEASE_LIMIT)
                return 0;
            r = map->edges[r].next;
        }
        released += n;
    }
    // Each cut cell needs two new edges and first gives back its lost ones. Three cells losing one
    // edge each need 6 - 3 = 3 more from the free list.
    if (!freeEdgesAtLeast(map, 2 * count - released))
        return 0;

    // Release the lost parts and shorten the cut edges.
    for (int i = 0; i < count; i++) {
        const Cut *c = &cuts[i];
        int r = map->edges[c->keepL].next;
        while (r != c->keepE) {
            // Read before freeEdge, which wipes the link.
            int n = map->edges[r].next;
            freeEdge(map, r);
            r = n;
        }
        // Only this cell's half-edges are shortened. Their twins belong to the neighbouring cells
        // of the walk and get the same vertices in those cells' turns.
        map->edges[c->keepL].end = c->leaveV;
        map->edges[c->keepE].start = c->enterV;
    }

    // One new edge in every old cell, its twin in the new cell.
    uint8_t own[256];
    for (int i = 0; i < count; i++) {
        const Cut *c = &cuts[i];
        // ex closes the old ring from leaveV to enterV; es runs the other way for the new cell. es
        // can name ex as its twin at once, while ex gets its own twin link afterwards.
        int ex = VORONOI_newEdge(map, c->leaveV, c->enterV, c->keepE, c->keepL, &c->line, VORONOI_NONE, c->site);
        int es = VORONOI_newEdge(map, c->enterV, c->leaveV, VORONOI_NONE, VORONOI_NONE, &c->line, ex, site);
        if (ex == VORONOI_NONE || es == VORONOI_NONE)
            return 0;
        map->edges[ex].twin = (uint8_t)es;
        map->edges[c->keepL].next = (uint8_t)ex;
        map->edges[c->keepE].prev = (uint8_t)ex;
        own[i] = (uint8_t)es;
    }
    for (int i = 0; i < count; i++) {
        // es of cut i ends at its leaveV, which the walk proved to be the enterV of cut i + 1, so
        // walk order is ring order. With three cuts, own[2] is followed by own[0] and own[0] is
        // preceded by own[2].
        map->edges[own[i]].next = own[(i + 1) % count];
        map->edges[own[i]].prev = own[(i + count - 1) % count];
    }
    return 1;
}

// The site nearest (x, z), walking from the start site through the
// neighbours; 255 when a ring is too long or broken.
int nearestSite(const RegionMap *map, int32_t x, int32_t z)
{
    // The walk goes downhill: from each site it moves to the neighbour closest to the point and
    // stops when none is closer. In a Voronoi diagram a site with no closer neighbour is the
    // nearest one. left is the site just come from, which is known to be farther.
    int current = map->startSite, left = VORONOI_NONE;
    if (current >= map->siteCapacity)
        return VORONOI_NONE;
    int64_t best = dist2(&map->sites[current], x, z);
    for (int moves = 0; best != 0; moves++) {
        // Distances fall with every move, so no site comes up twice; the limit guards against
        // links that do not describe a proper diagram.
        if (moves > map->siteCapacity * 4)
            return VORONOI_NONE;
        int first = map->sites[current].edge, e = first, steps = 0, pick = VORONOI_NONE;
        int64_t pickDist = best;
        if (first == VORONOI_NONE)
            break;
        do {
            if (e >= map->edgeCapacity || ++steps > VORONOI_RING_LIMIT)
                return VORONOI_NONE;
            int t = map->edges[e].twin;
            if (t != VORONOI_NONE) {
                if (t >= map->edgeCapacity)
                    return VORONOI_NONE;
                // The neighbour across an edge is the owner of its twin.
                int n = map->edges[t].site;
                if (n != left && n < map->siteCapacity) {
                    int64_t d = dist2(&map->sites[n], x, z);
                    // Strictly closer, so two equally near sites cannot send the walk back and
                    // forth.
                    if (d < pickDist) {
                        pickDist = d;
                        pick = n;
                    }
                }
            }
            e = map->edges[e].next;
        } while (e != first);
        if (pick == VORONOI_NONE)
            break;
        left = current;
        current = pick;
        best = pickDist;
    }
    return current;
}

// ---- clipping ----

// 1 when the vertex is inside the box side (lines included).
inline int insideSide(const VoronoiVertex *v, int side, Fixed value)
{
    // The side numbers follow the order of values in VORONOI_buildCells: 0 is xMin, 1 xMax, 2
    // zMin, 3 zMax.
    switch (side) {
    case 0: return v->fx >= value;
    case 1: return v->fx <= value;
    case 2: return v->fz >= value;
    default: return v->fz <= value;
    }
}

// An exact comparison is enough, because sideCut sets the coordinate of a cut vertex to the side's
// value itself.
inline int onSide(const VoronoiVertex *v, int side, Fixed value)
{
    return (side < 2 ? v->fx : v->fz) == value;
}

// Does for a box side what cutVertex does for a bisector: one vertex for each cut edge, shared
// with its twin, and 255 when the vertices run out.
int sideCut(RegionMap *map, uint8_t *cutAt, int e, int side, const VoronoiLine *sideLine)
{
    if (cutAt[e] != VORONOI_NONE)
        return cutAt[e];
    int t = map->edges[e].twin;
    if (t != VORONOI_NONE && t < map->edgeCapacity && cutAt[t] != VORONOI_NONE)
        return cutAt[e] = cutAt[t];
    Fixed x, z;
    cutPoint(map, &map->edges[e], sideLine, &x, &z);
    // Rounding in the intersection could leave the vertex just off the side; pinning the
    // coordinate makes insideSide and onSide hold for it exactly.
    if (side < 2)
        x = sideLine->c;
    else
        z = sideLine->c;
    int v = newVertex(map, x, z);
    cutAt[e] = (uint8_t)v;
    if (t != VORONOI_NONE && t < map->edgeCapacity)
        cutAt[t] = (uint8_t)v;
    return v;
}

} // namespace

// The side of a line with a tolerance: 0 when a square reaching 0.1 each way around the point
// touches the line. For the line x = 10, an x of 10.05 gives 0 and 10.2 gives 1.
int VORONOI_side(const VoronoiLine *line, Fixed x, Fixed z)
{
    int64_t base = lineValue(line, x, z);
    int64_t da = MATH_fixmul(line->a, TOLERANCE), db = MATH_fixmul(line->b, TOLERANCE);
    // The four corners give base ± da ± db: they share a sign when the
    // corner nearest the line already has it.
    int64_t reach = (da < 0 ? -da : da) + (db < 0 ? -db : db);
    if (base - reach > 0)
        return 1;
    if (base + reach < 0)
        return -1;
    return 0;
}

// Solves the two line equations by determinants. Returns 0 and leaves x and z untouched when the
// determinant rounds to zero or a term does not fit 32 bits. For x = 3 and z = 2 the determinant
// is 1 and the numerators are 3 and 2.
int VORONOI_intersect(const VoronoiLine *l1, const VoronoiLine *l2, Fixed *x, Fixed *z)
{
    int64_t det = (int64_t)MATH_fixmul(l1->a, l2->b) - MATH_fixmul(l1->b, l2->a);
    if (det == 0 || det > INT32_MAX || det < INT32_MIN)
        return 0;
    int64_t nx = (int64_t)MATH_fixmul(l2->b, l1->c) - MATH_fixmul(l1->b, l2->c);
    int64_t nz = (int64_t)MATH_fixmul(l1->a, l2->c) - MATH_fixmul(l2->a, l1->c);
    if (nx > INT32_MAX || nx < INT32_MIN || nz > INT32_MAX || nz < INT32_MIN)
        return 0;
    *x = MATH_fixdiv((int32_t)nx, (int32_t)det);
    *z = MATH_fixdiv((int32_t)nz, (int32_t)det);
    return 1;
}

// The line of points equally far from a and b, scaled so that the larger coefficient is 1 and the
// other stays within -1..1, which keeps the fixed-point products small. For a (0, 0) and b (4, 2)
// it is x + 0.5z = 2.5, through the midpoint (2, 1). Sites at the same point leave out unchanged.
void VORONOI_bisector(const VoronoiSite *a, const VoronoiSite *b, VoronoiLine *out)
{
    int32_t dz = toFixed(b->z - a->z), dx = toFixed(b->x - a->x);
    if (dz == 0 && dx == 0)
        return;
    int32_t hz = dz / 2, hx = dx / 2;
    int32_t adz = dz < 0 ? -dz : dz, adx = dx < 0 ? -dx : dx;
    if (adz < adx) {
        out->a = FIXED_ONE;
        out->b = MATH_fixdiv(dz, dx);
        // c is the line's value at the midpoint. A coefficient times a whole coordinate is already
        // fixed-point, so only the half difference needs MATH_fixmul.
        out->c = toFixed(a->x) + hx + out->b * a->z + MATH_fixmul(hz, out->b);
    } else {
        out->b = FIXED_ONE;
        out->a = MATH_fixdiv(dx, dz);
        out->c = toFixed(a->z) + hz + out->a * a->x + MATH_fixmul(hx, out->a);
    }
}

// Takes the first free edge and fills it; 255 when none is left. Only this edge's own links are
// set: the caller must point the ring neighbours and the twin back at it.
int VORONOI_newEdge(RegionMap *map, int start, int end, int next, int prev, const VoronoiLine *line,
                    int twin, int site)
{
    map->boxed = 0;
    int e = map->freeFirst;
    if (e == VORONOI_NONE || e >= map->edgeCapacity)
        return VORONOI_NONE;
    VoronoiEdge *edge = &map->edges[e];
    map->freeFirst = edge->freeNext;
    if (map->freeFirst != VORONOI_NONE)
        map->edges[map->freeFirst].freePrev = VORONOI_NONE;
    else
        map->freeLast = VORONOI_NONE;
    edge->start = (uint8_t)start;
    edge->end = (uint8_t)end;
    edge->next = (uint8_t)next;
    edge->prev = (uint8_t)prev;
    edge->line = *line;
    edge->twin = (uint8_t)twin;
    edge->site = (uint8_t)site;
    edge->flag = 0;
    edge->index = (uint8_t)e;
    edge->freeNext = edge->freePrev = VORONOI_NONE;
    // Repointing the site and both vertices matters after a cut: the edge they named before may
    // have just gone back on the free list.
    map->sites[site].edge = (uint8_t)e;
    map->vertices[start].edge = (uint8_t)e;
    map->vertices[end].edge = (uint8_t)e;
    // A high-water mark; freeing edges does not lower it.
    if (e >= map->edgeCount)
        map->edgeCount = (uint8_t)(e + 1);
    return e;
}

namespace {

// A begun map depends only on its capacities and its box: the game begins
// maps of a few kinds over and over, so each kind's first result is kept
// and copied.
struct Begun {
    // The key findBegun compares, together with the box size.
    uint8_t vertexCapacity, edgeCapacity, siteCapacity;
    int32_t width, length;
    // Only the counts, state, limits and list ends are read back from here. Its array pointers
    // still belong to the map it was taken from; the contents are in the vectors.
    RegionMap map;
    std::vector<VoronoiVertex> vertices;
    std::vector<VoronoiEdge> edges;
    std::vector<VoronoiSite> sites;
};

constexpr int BEGUN_KINDS = 6;
// One store for each thread, so no locking is needed.
thread_local Begun begun[BEGUN_KINDS];
thread_local int begunCount = 0, begunNext = 0;

Begun *findBegun(const RegionMap *map, int32_t width, int32_t length)
{
    for (int i = 0; i < begunCount; i++) {
        Begun &b = begun[i];
        if (b.vertexCapacity == map->vertexCapacity && b.edgeCapacity == map->edgeCapacity &&
            b.siteCapacity == map->siteCapacity && b.width == width && b.length == length)
            return &b;
    }
    return nullptr;
}

void copyBegun(const Begun &b, RegionMap *map)
{
    // The sizes are the kept capacities, which findBegun has matched with the map's own, so the
    // copies fit. The map keeps its own array pointers and capacities.
    std::memcpy(map->vertices, b.vertices.data(), sizeof(VoronoiVertex) * b.vertices.size());
    std::memcpy(map->edges, b.edges.data(), sizeof(VoronoiEdge) * b.edges.size());
    std::memcpy(map->sites, b.sites.data(), sizeof(VoronoiSite) * b.sites.size());
    map->vertexCount = b.map.vertexCount;
    map->edgeCount = b.map.edgeCount;
    map->siteCount = b.map.siteCount;
    map->state = b.map.state;
    map->startSite = b.map.startSite;
    map->xMax = b.map.xMax;
    map->xMin = b.map.xMin;
    map->zMax = b.map.zMax;
    map->zMin = b.map.zMin;
    map->freeFirst = b.map.freeFirst;
    map->freeLast = b.map.freeLast;
    map->boxed = b.map.boxed;
}

void keepBegun(const RegionMap *map, int32_t width, int32_t length)
{
    // Slots are filled in turn; a seventh kind replaces the one kept longest.
    Begun &b = begun[begunNext];
    begunNext = (begunNext + 1) % BEGUN_KINDS;
    if (begunCount < BEGUN_KINDS)
        begunCount++;
    b.vertexCapacity = map->vertexCapacity;
    b.edgeCapacity = map->edgeCapacity;
    b.siteCapacity = map->siteCapacity;
    b.width = width;
    b.length = length;
    b.map = *map;
    b.vertices.assign(map->vertices, map->vertices + map->vertexCapacity);
    b.edges.assign(map->edges, map->edges + map->edgeCapacity);
    b.sites.assign(map->sites, map->sites + map->siteCapacity);
}

int beginFresh(RegionMap *map, int32_t width, int32_t length);

} // namespace

// Starts a map on a box centred on the origin. The caller must have set the three arrays and their
// capacities; a refused map is left empty.
int VORONOI_begin(RegionMap *map, int32_t width, int32_t length)
{
    // The starting figure needs four vertices (the origin and three ray ends), six edges (three
    // rays with two half-edges each) and three far sites; the fourth site slot leaves room for a
    // real one.
    if (!map->vertices || !map->edges || !map->sites || map->vertexCapacity < 4 || map->edgeCapacity < 6 ||
        map->siteCapacity < 4 || width < 1 || length < 1 || width >= VORONOI_MAX_SIDE ||
        length >= VORONOI_MAX_SIDE) {
        map->boxed = 0;
        map->state = VORONOI_EMPTY;
        map->siteCount = 0;
        return 0;
    }
    if (const Begun *b = findBegun(map, width, length)) {
        copyBegun(*b, map);
        return 1;
    }
    const int ok = beginFresh(map, width, length);
    if (ok)
        keepBegun(map, width, length);
    return ok;
}

namespace {

// Every slot of the arrays is set: the map's whole content follows from
// its capacities and the box.
int beginFresh(RegionMap *map, int32_t width, int32_t length)
{
    map->boxed = 0;
    // Halved after the conversion, so an odd size keeps its half: a width of 105 gives -52.5 to
    // 52.5.
    map->xMax = toFixed(width) / 2;
    map->xMin = -map->xMax;
    map->zMax = toFixed(length) / 2;
    map->zMin = -map->zMax;
    map->vertexCount = map->edgeCount = map->siteCount = 0;
    for (int i = 0; i < map->siteCapacity; i++) {
        VoronoiSite *s = &map->sites[i];
        *s = VoronoiSite{};
        s->edge = s->nearest = s->mark = VORONOI_NONE;
        s->owner = -1;
    }
    for (int i = 0; i < map->vertexCapacity; i++) {
        map->vertices[i] = VoronoiVertex{};
        map->vertices[i].edge = VORONOI_NONE;
        map->vertices[i].index = (uint8_t)i;
    }
    for (int i = 0; i < map->edgeCapacity; i++) {
        VoronoiEdge *e = &map->edges[i];
        *e = VoronoiEdge{};
        e->start = e->end = e->site = e->next = e->prev = e->twin = VORONOI_NONE;
        e->index = (uint8_t)i;
        // All edges start out free, chained in index order from slot 0 to the last.
        e->freePrev = (uint8_t)(i == 0 ? VORONOI_NONE : i - 1);
        e->freeNext = (uint8_t)(i + 1 == map->edgeCapacity ? VORONOI_NONE : i + 1);
    }
    map->freeFirst = 0;
    map->freeLast = (uint8_t)(map->edgeCapacity - 1);

    // Three far sites on an equilateral triangle around the centre.
    int64_t c = width > length ? width : length;
    // The far sites take the last three slots, so real sites can be numbered from 0 up without
    // moving them.
    int top = map->siteCapacity - 1, left = top - 1, right = top - 2;
    VoronoiSite *far[3] = {&map->sites[top], &map->sites[left], &map->sites[right]};
    far[0]->x = 0;
    // They stand about 2.12 times the longer side from the centre, well outside the box. For c =
    // 100 they are (0, 212), (-184, -107) and (183, -107), as the shifts round down.
    far[0]->z = (int16_t)((c * 69511) >> 15);
    far[1]->x = (int16_t)((c * -120389) >> 16);
    far[1]->z = (int16_t)((c * -69511) >> 16);
    far[2]->x = (int16_t)((c * 120389) >> 16);
    far[2]->z = (int16_t)((c * -69511) >> 16);
    for (VoronoiSite *s : far)
        s->flag = 1;

    // One vertex at the origin and three rays along the bisectors, cut at
    // x = −5c, z = −5c and x = +5c.
    int origin = newVertex(map, 0, 0);
    Fixed bound = toFixed((int32_t)(5 * c));
    struct Ray {
        int p, q;
        VoronoiLine cutLine;
    } rays[3] = {
        {top, left, {FIXED_ONE, 0, -bound}},
        {left, right, {0, FIXED_ONE, -bound}},
        {right, top, {FIXED_ONE, 0, bound}},
    };
    int leaving[256], arriving[256];
    leaving[top] = leaving[left] = leaving[right] = VORONOI_NONE;
    arriving[top] = arriving[left] = arriving[right] = VORONOI_NONE;
    for (const Ray &r : rays) {
        VoronoiLine line;
        VORONOI_bisector(&map->sites[r.p], &map->sites[r.q], &line);
        Fixed x = 0, z = 0;
        VORONOI_intersect(&line, &r.cutLine, &x, &z);
        // The coordinate fixed by the cut line is set exactly; only the other one comes from the
        // intersection.
        if (r.cutLine.a)
            x = r.cutLine.c;
        else
            z = r.cutLine.c;
        int end = newVertex(map, x, z);
        // The site on the right of origin → end owns that half-edge.
        const VoronoiSite *p = &map->sites[r.p];
        // For c = 100 the first ray ends at x = -500 and p is the top site (0, 212): the product
        // is -500 · 212, below zero, so the top site owns the half-edge going out and the left one
        // the half-edge coming back.
        int64_t cross = (int64_t)(x >> 16) * p->z - (int64_t)(z >> 16) * p->x;
        int out = cross < 0 ? r.p : r.q, in = out == r.p ? r.q : r.p;
        int e1 = VORONOI_newEdge(map, origin, end, VORONOI_NONE, VORONOI_NONE, &line, VORONOI_NONE, out);
        int e2 = VORONOI_newEdge(map, end, origin, VORONOI_NONE, VORONOI_NONE, &line, e1, in);
        // e1 was made before its twin existed, so this link is added afterwards.
        map->edges[e1].twin = (uint8_t)e2;
        leaving[out] = e1;
        arriving[in] = e2;
    }
    for (int s : {top, left, right}) {
        int a = arriving[s], l = leaving[s];
        // A far cell has just two half-edges. They meet at the origin, but from the end of l to
        // the start of a the ring jumps across its open side; this is the gap planCut tests for.
        map->edges[a].next = map->edges[a].prev = (uint8_t)l;
        map->edges[l].next = map->edges[l].prev = (uint8_t)a;
        map->sites[s].edge = (uint8_t)l;
    }
    // Every nearest-site walk begins at the top far site, which has a ring from the start.
    map->startSite = (uint8_t)top;
    map->state = VORONOI_BEGUN;
    return 1;
}

} // namespace

// Returns the new site's index, or 255 on failure. An index does not promise a cell: a point
// outside the box, or almost on another site, keeps its slot but has no ring.
int VORONOI_addPoint(RegionMap *map, int32_t x, int32_t z, int32_t owner)
{
    map->boxed = 0;
    if (map->state != VORONOI_BEGUN && map->state != VORONOI_BUILDING) {
        map->state = VORONOI_EMPTY;
        return VORONOI_NONE;
    }
    // The last three slots belong to the far sites: with a capacity of 25, 22 points fit and the
    // next one drops the map.
    if (map->siteCount + 3 >= map->siteCapacity) {
        fail(map);
        return VORONOI_NONE;
    }
    int index = map->siteCount++;
    VoronoiSite *s = &map->sites[index];
    s->edge = VORONOI_NONE;
    s->x = (int16_t)x;
    s->z = (int16_t)z;
    s->flag = 1;
    s->owner = owner;
    s->nearest = VORONOI_NONE;
    s->mark = VORONOI_NONE;

    // Compared in 64 bits, so a coordinate too large for fixed-point is still found to be outside.
    // Points on the border count as inside.
    int64_t fx = (int64_t)x * 65536, fz = (int64_t)z * 65536;
    if (fx < map->xMin || fx > map->xMax || fz < map->zMin || fz > map->zMax)
        return index;

    int nearest = nearestSite(map, x, z);
    if (nearest == VORONOI_NONE) {
        map->state = VORONOI_EMPTY;
        return VORONOI_NONE;
    }
    // Set before the closeness test, so that a point without its own cell still tells which site
    // it lies next to.
    s->nearest = (uint8_t)nearest;
    const VoronoiSite *n = &map->sites[nearest];
    // Within 2 units on both axes the bisector would be too poorly defined to carve with, so the
    // point shares the existing site's place.
    if (n->x - x <= 2 && x - n->x <= 2 && n->z - z <= 2 && z - n->z <= 2)
        return index;

    if (!carve(map, index, nearest)) {
        fail(map);
        return VORONOI_NONE;
    }
    map->state = VORONOI_BUILDING;
    return index;
}

// Cuts every real cell to the box, one side after the other, and closes each cut ring with an edge
// along the side. Returns 0 as soon as a ring does not fit, with the cells before it already
// changed.
int VORONOI_buildCells(RegionMap *map, Fixed xMin, Fixed zMin, Fixed zMax, Fixed xMax)
{
    // The order here is not that of the parameters: it must match the side numbers of insideSide,
    // where sides below 2 are the x limits.
    const Fixed values[4] = {xMin, xMax, zMin, zMax};
    uint8_t cutAt[256];
    map->boxed = 0;
    int steps = 0;
    for (int side = 0; side < 4; side++) {
        Fixed value = values[side];
        VoronoiLine sideLine = side < 2 ? VoronoiLine{FIXED_ONE, 0, value} : VoronoiLine{0, FIXED_ONE, value};
        // Cut vertices are shared only within one side; an edge shortened here may need another
        // cut at the next.
        std::memset(cutAt, VORONOI_NONE, sizeof cutAt);
        // The far sites lie beyond siteCount, so their open rings are not clipped.
        for (int i = 0; i < map->siteCount; i++) {
            int first = map->sites[i].edge;
            if (first == VORONOI_NONE)
                continue;
            int leave = VORONOI_NONE, enter = VORONOI_NONE, leaves = 0, enters = 0, outside = 0;
            int e = first, ring = 0;
            do {
                if (e >= map->edgeCapacity || ++ring > VORONOI_RING_LIMIT || ++steps > VORONOI_CLIP_LIMIT)
                    return 0;
                const VoronoiEdge *edge = &map->edges[e];
                if (edge->start >= map->vertexCount || edge->end >= map->vertexCount)
                    return 0;
                int in0 = insideSide(&map->vertices[edge->start], side, value);
                int in1 = insideSide(&map->vertices[edge->end], side, value);
                outside += !in0;
                if (in0 && !in1) {
                    leave = e;
                    leaves++;
                } else if (!in0 && in1) {
                    enter = e;
                    enters++;
                }
                e = edge->next;
            } while (e != first);
            // outside counts the vertices beyond the side; with none the ring stays as it is. A
            // ring entirely beyond the side has no crossing and fails the next test.
            if (!outside)
                continue;
            if (leaves != 1 || enters != 1)
                return 0;

            VoronoiEdge *l = &map->edges[leave];
            VoronoiEdge *n = &map->edges[enter];
            int keepL, keepE, pl, pe;
            // The same choice as in planCut: a vertex already on the side is used as it is and the
            // edge beyond it is dropped, otherwise the edge is split.
            if (onSide(&map->vertices[l->start], side, value)) {
                pl = l->start;
                keepL = l->prev;
            } else {
                pl = sideCut(map, cutAt, leave, side, &sideLine);
                keepL = leave;
            }
            if (onSide(&map->vertices[n->end], side, value)) {
                pe = n->end;
                keepE = n->next;
            } else {
                pe = sideCut(map, cutAt, enter, side, &sideLine);
                keepE = enter;
            }
            if (pl == VORONOI_NONE || pe == VORONOI_NONE || pl == pe)
                return 0;
            int r = map->edges[keepL].next, released = 0;
            while (r != keepE) {
                if (r >= map->edgeCapacity || ++released > VORONOI_RELEASE_LIMIT || ++steps > VORONOI_CLIP_LIMIT)
                    return 0;
                int next = map->edges[r].next;
                freeEdge(map, r);
                r = next;
            }
            map->edges[keepL].end = (uint8_t)pl;
            map->edges[keepE].start = (uint8_t)pe;
            // An edge along the box has no twin, since there is no cell on its other side.
            int b = VORONOI_newEdge(map, pl, pe, keepE, keepL, &sideLine, VORONOI_NONE, i);
            if (b == VORONOI_NONE)
                return 0;
            map->edges[keepL].next = (uint8_t)b;
            map->edges[keepE].prev = (uint8_t)b;
        }
    }
    return 1;
}

// Clips the cells and makes the map ready. Returns 1 only for the call that does so: a map already
// ready gives 0 and is left unchanged. A map in which no point was carved ends up empty.
int VORONOI_finish(RegionMap *map)
{
    if (map->state == VORONOI_READY)
        return 0;
    map->boxed = 0;
    if (map->state != VORONOI_BUILDING) {
        map->state = VORONOI_EMPTY;
        return 0;
    }
    if (map->siteCount == 0) {
        // The single slot 0 gets the whole box.
        int v0 = newVertex(map, map->xMin, map->zMax), v1 = newVertex(map, map->xMax, map->zMax);
        int v2 = newVertex(map, map->xMin, map->zMin), v3 = newVertex(map, map->xMax, map->zMin);
        if (v3 == VORONOI_NONE || !freeEdgesAtLeast(map, 4)) {
            map->state = VORONOI_EMPTY;
            return 0;
        }
        const VoronoiLine lines[4] = {{FIXED_ONE, 0, map->xMin}, {0, FIXED_ONE, map->zMax},
                                      {FIXED_ONE, 0, map->xMax}, {0, FIXED_ONE, map->zMin}};
        const int ends[4][2] = {{v2, v0}, {v0, v1}, {v1, v3}, {v3, v2}};
        int e[4];
        for (int k = 0; k < 4; k++)
            e[k] = VORONOI_newEdge(map, ends[k][0], ends[k][1], VORONOI_NONE, VORONOI_NONE, &lines[k],
                                   VORONOI_NONE, 0);
        for (int k = 0; k < 4; k++) {
            map->edges[e[k]].next = (uint8_t)e[(k + 1) % 4];
            map->edges[e[k]].prev = (uint8_t)e[(k + 3) % 4];
        }
        map->state = VORONOI_READY;
        return 1;
    }
    if (!VORONOI_buildCells(map, map->xMin, map->zMin, map->zMax, map->xMax)) {
        map->state = VORONOI_EMPTY;
        return 0;
    }
    map->state = VORONOI_READY;
    // The boxes must come after the clipping, which moves the ring vertices and clears boxed.
    VORONOI_setBoxes(map);
    return 1;
}

// Copies a map into arrays that may be larger. Vertices and edges keep their indices; only the far
// sites move, so references to them are renumbered. On failure the destination is left empty.
int VORONOI_copy(const RegionMap *source, RegionMap *destination)
{
    RegionMap *d = destination;
    const RegionMap *s = source;
    // Stays 0 after a successful copy, so the destination needs VORONOI_setBoxes before its boxes
    // count as valid.
    d->boxed = 0;
    if (!s->vertices || !s->edges || !s->sites || !d->vertices || !d->edges || !d->sites ||
        d->vertexCapacity < s->vertexCapacity || d->edgeCapacity < s->edgeCapacity ||
        d->siteCapacity < s->siteCapacity || s->siteCapacity < 3) {
        d->state = VORONOI_EMPTY;
        d->siteCount = 0;
        return 0;
    }
    // From 10 site slots to 25 the shift is 15: the far sites go from 7, 8, 9 to 22, 23, 24, while
    // real sites and 255 pass through moveSite unchanged.
    int shift = d->siteCapacity - s->siteCapacity;
    int farFrom = s->siteCapacity - 3;
    auto moveSite = [&](uint8_t v) -> uint8_t {
        return v != VORONOI_NONE && v >= farFrom && v < s->siteCapacity ? (uint8_t)(v + shift) : v;
    };

    std::memcpy(d->vertices, s->vertices, sizeof(VoronoiVertex) * s->vertexCapacity);
    for (int i = s->vertexCapacity; i < d->vertexCapacity; i++) {
        d->vertices[i] = VoronoiVertex{};
        d->vertices[i].edge = VORONOI_NONE;
        d->vertices[i].index = (uint8_t)i;
    }

    std::memcpy(d->edges, s->edges, sizeof(VoronoiEdge) * s->edgeCapacity);
    if (shift != 0)
        for (int i = 0; i < s->edgeCapacity; i++)
            d->edges[i].site = moveSite(d->edges[i].site);
    for (int i = s->edgeCapacity; i < d->edgeCapacity; i++) {
        VoronoiEdge *e = &d->edges[i];
        *e = VoronoiEdge{};
        e->start = e->end = e->site = e->next = e->prev = e->twin = VORONOI_NONE;
        e->index = (uint8_t)i;
        // Chains the added slots among themselves; the first one's link back is set below, once
        // the end of the source's list is known.
        e->freePrev = (uint8_t)(i - 1);
        e->freeNext = (uint8_t)(i + 1 == d->edgeCapacity ? VORONOI_NONE : i + 1);
    }
    d->freeFirst = s->freeFirst;
    d->freeLast = s->freeLast;
    if (d->edgeCapacity > s->edgeCapacity) {
        int extra = s->edgeCapacity;
        // With no free edge in the source the added ones become the whole list, otherwise they
        // follow its last entry. From 60 edges to 100, slots 60 to 99 are added.
        if (s->freeLast == VORONOI_NONE) {
            d->freeFirst = (uint8_t)extra;
            d->edges[extra].freePrev = VORONOI_NONE;
        } else {
            d->edges[s->freeLast].freeNext = (uint8_t)extra;
            d->edges[extra].freePrev = s->freeLast;
        }
        d->freeLast = (uint8_t)(d->edgeCapacity - 1);
    }

    // Real sites keep their slots; the far sites go to the last three.
    for (int i = 0; i < d->siteCapacity; i++) {
        VoronoiSite *t = &d->sites[i];
        if (i < farFrom) {
            *t = s->sites[i];
        } else if (i >= d->siteCapacity - 3) {
            *t = s->sites[i - shift];
        } else {
            *t = VoronoiSite{};
            t->edge = t->nearest = t->mark = VORONOI_NONE;
            t->owner = -1;
            continue;
        }
        // nearest may name a far site and has to move with it. mark needs no change, as it holds
        // the index of an inserted site, which keeps its slot.
        t->nearest = moveSite(t->nearest);
    }
    d->vertexCount = s->vertexCount;
    d->edgeCount = s->edgeCount;
    d->siteCount = s->siteCount;
    d->startSite = moveSite(s->startSite);
    d->xMax = s->xMax;
    d->xMin = s->xMin;
    d->zMax = s->zMax;
    d->zMin = s->zMin;
    d->state = s->state;
    return 1;
}
