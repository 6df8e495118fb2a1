// Ball tables: for every flight time, the launch speed that covers a unit
// of distance and the heading change a unit of spin causes; for lofted
// balls, which launch makes the ball start rolling, or bounce for the first
// to fourth time, at a given tick. They come from the real flight model:
// the builder flies the ball with the path integrator and records what
// happens. Building takes some hundred thousand integrator ticks, so the
// block can be loaded from, and saved to, "data/cmn/be/balltab.bin"
// (exactly the 61,280 bytes of the block, little-endian, no header).
//
// "REBUILD_BALL_TABLES": absent or positive, the tables are built at every
// match set-up; above 1 the result is saved to the file as well; 0 or less,
// the file is loaded on the first match of the run and kept in memory.
#pragma once

#include <cstdint>

#include "cmn/math.h"

constexpr int BALLTAB_TICKS = 320;         // entries of the flight-time and curl tables
constexpr int BALLTAB_ENTRIES = 600;       // entries of a launch table
constexpr int BALLTAB_LAUNCH_TABLES = 5;
constexpr int BALLTAB_FILE_BYTES = 61280;
constexpr const char *BALLTAB_FILE_NAME = "data/cmn/be/balltab.bin";

// Launch tables.
enum {
    BALLTAB_ROLL = 0,    // entry tick = first rolling tick + 7
    BALLTAB_BOUNCE1 = 1, // entry tick = tick of the first bounce (2..4: later bounces)
};

// The launch tables were flown at this horizontal speed, and re-flown with
// this spin for the curl columns.
constexpr Fixed BALLTAB_LAUNCH_SPEED = 16 * FIXED_ONE;
constexpr Fixed BALLTAB_SPIN = -9000;

// One entry of a launch table; its index is the flight tick.
struct BallTableEntry {
    int32_t tick;         // = the index; -1 when the entry is empty
    Fixed launchVy;       // vertical launch speed of the flight recorded here
    int32_t plainX;       // x at that tick of the launch along +x without spin (whole units)
    int32_t spunDistance; // distance from the origin at that tick with the table's spin
    int32_t spunHeading;  // heading of that point, MATH_atan2(z, x), 10-bit
};

struct BallTables {
    // Launch speed per unit of distance for a flight of n ticks (16.16, at
    // most 65535); [0] = 0.
    uint16_t flightTime[BALLTAB_TICKS];
    // Heading change in 65536ths of a turn per unit of raw spin over n
    // ticks; [0] = 0.
    uint16_t curl[BALLTAB_TICKS];
    BallTableEntry launch[BALLTAB_LAUNCH_TABLES][BALLTAB_ENTRIES];
};
static_assert(sizeof(BallTables) == BALLTAB_FILE_BYTES, "the ball tables are the file's 61,280 bytes");

extern BallTables BALL_tables;

// ---- for every match ----

// The goal geometry, then the tables: loaded or built by the rule of
// "REBUILD_BALL_TABLES" (above). A file that is missing or not exactly
// 61,280 bytes long is not used: the tables are built and the reason is
// printed. Needs the ball's 16.16 constants (BALL_calculateTables).
void BALL_loadOrBuildTables();
// 1 once the file has been loaded in this run.
int BALL_tablesLoaded();
// Forgets that the file was loaded (the next match set-up loads it again).
void BALL_forgetTables();

// ---- building ----

// Every table, flying the ball with the current constants. The ball record
// and the match state are left as they were.
void BALL_buildTables();
void BALL_buildFlightTimeTable();
void BALL_buildCurlTable(Fixed drag, Fixed spinDecay, Fixed curl);
// mode 0: entry tick = first rolling tick + parameter; mode 1: entry tick =
// tick of bounce number parameter (0 = first).
void BALL_buildLaunchTable(int table, Fixed firstVy, Fixed lastVy, Fixed step, Fixed spin, int mode,
                           int parameter);

// ---- the file image ----

// The block as the file's bytes.
void BALL_writeTableImage(const BallTables *tables, uint8_t out[BALLTAB_FILE_BYTES]);
// The block from the file's bytes; 0 (and nothing changed) unless size is
// exactly 61,280.
int BALL_readTableImage(const uint8_t *bytes, int size, BallTables *tables);

// Where the file is read and written. The defaults go through the data-path
// loader and the whole-file save; tools and tests may point them elsewhere.
struct BallTableFile {
    void *(*load)(const char *name, int *size); // a buffer with the file, or null
    void (*release)(void *buffer);
    int (*save)(const char *name, const void *bytes, int size); // 1 when written
};
// Installs a table (copied); null restores the defaults.
void BALL_setTableFile(const BallTableFile *file);
