// The goal-net cloth: point masses on a grid of 21 rows by 9 columns, joined
// by springs of zero rest length to their grid neighbours. Rows 0..3 and
// 17..20 (the side panels) have 5 columns, rows 4..16 (the back and the
// roof) all 9; the side panels are sewn to the roof's edges. Points are
// fixed (on the frame and the ground line), anchored (pulled back to where
// they started) or free. Net space: x across the goal, y up, z behind the
// goal line, in world units.
#pragma once

#include <cstdint>

enum {
    NETCLOTH_ROWS = 21,
    NETCLOTH_COLUMNS = 9,
    NETCLOTH_CELLS = NETCLOTH_ROWS * NETCLOTH_COLUMNS, // 189
    NETCLOTH_POINTS = 157,                            // the valid cells
    NETCLOTH_END_ROWS = 4,
    NETCLOTH_END_COLUMNS = 5,
    NETCLOTH_LINKS = 8,
    NETCLOTH_REPLAY_BYTES = 3 * NETCLOTH_CELLS, // 567
    NETCLOTH_NEAREST = 6,
};

enum { NETPOINT_FREE = 0, NETPOINT_FIXED = 1, NETPOINT_ANCHORED = 2 };

struct NetPoint {
    int32_t type;
    float velocity[4];
    float force[4]; // the last computed force
};

struct NetLinks {
    int32_t count;
    int32_t links[NETCLOTH_LINKS];
};

struct NetCloth {
    int rows, columns;
    int endRows, endColumns;
    float (*positions)[4];  // NETCLOTH_CELLS
    float (*start)[4];      // NETCLOTH_CELLS, the shape as loaded
    NetPoint *props;        // NETCLOTH_CELLS
    NetLinks *links;        // NETCLOTH_CELLS
    int8_t *replay;         // NETCLOTH_REPLAY_BYTES
    int pointCount;
    float replayScale;
    float mass;
    float springFactor;
    float forceFactor;
    float gravity[4];
};

// The point number of a cell, -1 for a cell outside the net.
int NETCLOTH_gridIndex(int row, int column);
// Keeps the constants (mass 0.1 x massWord; gravity (0, gravityY, 0) times
// the force factor), links the grid and sews the seams, types the points
// from types (NETCLOTH_CELLS entries). The buffers of the cloth are the
// caller's; positions and start are filled already.
void NETCLOTH_init(NetCloth *cloth, const int *types, float replayScale, float massWord, float springFactor,
                   float forceFactor, float gravityY, int endRows, int endColumns);
// One iteration: forces, velocities, positions, replay bytes.
void NETCLOTH_step(NetCloth *cloth);
// The ball at q with velocity v (x, y, z, 0) strikes the net: the nearest
// points that are not fixed take its velocity.
void NETCLOTH_hit(NetCloth *cloth, const float q[3], const float v[4]);
// The replay bytes (NETCLOTH_REPLAY_BYTES): displacement from the start
// shape times the replay scale, saturated to a signed byte.
void NETCLOTH_getReplayBytes(const NetCloth *cloth, int8_t *dst);
// Positions from replay bytes: start - byte / scale.
void NETCLOTH_setFromReplay(NetCloth *cloth, const int8_t *bytes);
// The type table of the game's net (NETCLOTH_CELLS entries).
void NETCLOTH_netTypes(int *types);
// Mesh vertex i of the net model is cloth point NETCLOTH_meshOrder()[i].
const int *NETCLOTH_meshOrder();
