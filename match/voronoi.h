// Voronoi cells of player positions on the pitch plane, built incrementally
// in fixed point so that every machine of a network match gets the same
// cells.
//
// A map holds vertices, half-edges and sites. Each site owns a ring of
// half-edges (its cell), running clockwise with x to the right and z
// upward, so that the site lies on the right-hand side of every edge. An
// edge's twin is the same segment in the neighbouring cell (255 on the
// border of the pitch). Indices are bytes; 255 means none.
//
// The last three site slots always hold three far sites on a triangle
// around the pitch centre; they are never counted in the site count. A new
// site is carved out of its neighbours; finishing clips every cell to the
// box. Every walk is bounded, so one rebuild has a fixed worst case.
//
// The same record serves the fixed region maps, the tackle polygon and the
// small triangles of the AI map queries (match/aimap.h).
#pragma once

#include <cstdint>

#include "cmn/math.h"

enum {
    VORONOI_NONE = 255,

    VORONOI_BEGUN = 0,    // begun, nothing inserted yet
    VORONOI_BUILDING = 1, // at least one cell carved
    VORONOI_READY = 2,    // cells closed and clipped to the box
    VORONOI_EMPTY = 3,    // empty or failed: queries find nothing

    // Capacities used by the game (vertices, edges, sites with the far sites).
    VORONOI_TEAM_VERTICES = 110,
    VORONOI_TEAM_EDGES = 125,
    VORONOI_TEAM_SITES = 14,
    VORONOI_ALL_VERTICES = 200,
    VORONOI_ALL_EDGES = 250,
    VORONOI_ALL_SITES = 25,

    // Box sides must stay below this, so that 5 × the larger side fits 16 bits.
    VORONOI_MAX_SIDE = 6554,
    // Ring, carving, release and clipping walk limits.
    VORONOI_RING_LIMIT = 200,
    VORONOI_CARVE_LIMIT = 2000,
    VORONOI_RELEASE_LIMIT = 300,
    VORONOI_CLIP_LIMIT = 5000,
};

// a·x + b·z = c, scaled so that the larger of |a| and |b| is exactly 1.0.
struct VoronoiLine {
    Fixed a, b, c;
};

struct VoronoiVertex {
    int16_t x, z;  // integer world units
    uint8_t edge;  // an edge at the vertex, 255 until one is made
    uint8_t index; // own index
    Fixed fx, fz;  // the exact values every computation uses
};

struct VoronoiEdge {
    uint8_t start, end; // vertices
    uint8_t site;       // the cell this edge bounds
    uint8_t next, prev; // around that cell
    uint8_t twin;       // same segment in the neighbouring cell, 255 on the border
    uint8_t flag;       // 0
    uint8_t index;      // own index
    VoronoiLine line;
    uint8_t freeNext, freePrev; // free-list links
};

struct VoronoiSite {
    uint8_t edge;   // first edge of the cell ring, 255 while it has none
    int16_t x, z;   // world units
    uint8_t flag;   // 1 once added
    int32_t owner;  // player index, -1 for none (the far sites)
    uint8_t nearest; // nearest site found when it was inserted
    uint8_t mark;   // visit mark of one insertion
    // The extent of the cell's ring (whole units), set when the map is
    // finished: a point below boxZMin, at or above boxZMax, or at or right
    // of boxXMax lies outside the cell (see RegionMap::boxed).
    int16_t boxZMin, boxZMax, boxXMax;
};

struct RegionMap {
    VoronoiVertex *vertices;
    uint8_t vertexCount, vertexCapacity;
    VoronoiEdge *edges;
    uint8_t edgeCount, edgeCapacity;
    VoronoiSite *sites; // regions
    uint8_t siteCount, siteCapacity;
    uint8_t state;     // VORONOI_BEGUN .. VORONOI_EMPTY
    uint8_t startSite; // where the nearest-site search begins
    Fixed xMax, xMin, zMax, zMin;
    uint8_t freeFirst, freeLast; // free-edge list
    // 1 while every real site's box is that of its finished cell: set by
    // VORONOI_finish, cleared by anything else that builds or changes the
    // map (a map made by hand leaves it 0, and its cells are walked whole).
    uint8_t boxed;
};

// Box = ±width/2 in x and ±length/2 in z; counts 0; free list = every edge
// in index order; the far sites and their first diagram built; state 0.
// Returns 1, or 0 (state 3) when the map has no arrays, its capacities
// cannot hold the far sites' diagram, or a side is not 1..6553.
int VORONOI_begin(RegionMap *map, int32_t width, int32_t length);
// Adds a site at (x, z) in world units; owner is a player index (-1 none).
// Returns the new site's index, or 255 on failure (the map is then in state
// 3). A site outside the box, or within 2 units of an earlier one, keeps its
// index but gets no cell.
int VORONOI_addPoint(RegionMap *map, int32_t x, int32_t z, int32_t owner);
// Clips every cell to the box: 1 when the map became ready (and its cells'
// boxes are set), 0 otherwise.
int VORONOI_finish(RegionMap *map);
// Each real site's box (VoronoiSite boxZMin ..): the extent of the vertices
// met on the walk a point-in-cell test makes around its ring, with the same
// steps and stops, so that a point outside the box is one that test never
// counts inside. Sets boxed; for a map whose cells are complete.
void VORONOI_setBoxes(RegionMap *map);
// Copies a map into one of equal or larger capacities (the far sites move
// to the destination's last slots). 0 (destination in state 3) when it is
// smaller or either map has no arrays.
int VORONOI_copy(const RegionMap *source, RegionMap *destination);
// The line of points equidistant from A and B; out is untouched when they
// coincide.
void VORONOI_bisector(const VoronoiSite *a, const VoronoiSite *b, VoronoiLine *out);
// Clips all cells to the box; 1 when done, 0 when the clipping was cut
// short by its step limit or met a cell it could not clip.
int VORONOI_buildCells(RegionMap *map, Fixed xMin, Fixed zMin, Fixed zMax, Fixed xMax);
// An edge from the free list, filled in; it becomes the site's first edge
// and the edge noted at both vertices. 255 when the free list is empty.
int VORONOI_newEdge(RegionMap *map, int start, int end, int next, int prev, const VoronoiLine *line,
                    int twin, int site);

// The crossing of two lines: 1 and the point, 0 when they are parallel.
int VORONOI_intersect(const VoronoiLine *l1, const VoronoiLine *l2, Fixed *x, Fixed *z);
// Side of (x, z) against a line with a tolerance of 0.1 in each coordinate:
// +1 or -1 when a·x + b·z − c has that sign at all four corners 0.1 away,
// 0 when the point counts as on the line.
int VORONOI_side(const VoronoiLine *line, Fixed x, Fixed z);
