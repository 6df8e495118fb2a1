/*
 * Fills BALL_tables, the lookup data for kick timing, curl and lofted launches, by reading a saved
 * image or by computing everything anew. BALL_loadOrBuildTables picks the way; a build runs inside
 * BuildScope, which borrows the global ball record and puts it back. The flight-time and curl
 * tables integrate horizontal motion on their own, while the launch tables go through
 * flyFromOrigin and read ticks and points out of BALL_state.path. The drag in BALL_state has to be
 * set before a build, since the results depend on it.
 */
#include "match/balltab.h"

#include <cstring>

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/fileops.h"
#include "cmn/filesys.h"
#include "cmn/print.h"
#include "match/ball.h"
#include "match/ballcoll.h"
#include "match/ballflight.h"
#include "match/records.h"
#include "shell/datapath.h"

BallTables BALL_tables;

using namespace bytes;

namespace {

constexpr Fixed ONE = FIXED_ONE;
constexpr int N = BALL_PATH_POINTS;
// The vertical speeds of the roll table, and the step of the bounce tables.
constexpr Fixed ROLL_FIRST_VY = 6553;
// With this step the roll table tries at most 159 launches: 6553 + 158 * 3276 = 524161 is the last
// speed not above 524288.
constexpr Fixed ROLL_LAST_VY = 524288;
constexpr Fixed ROLL_STEP = 3276;
constexpr int ROLL_TICKS_AFTER = 7;
constexpr Fixed BOUNCE_FIRST_VY = ONE;
constexpr Fixed BOUNCE_STEP = 6553;
// The bounce tables never go beyond this, whatever the tuning says.
constexpr Fixed BOUNCE_VY_LIMIT = 60 * ONE;
// The flight-time table's spin, and the curl table's start.
constexpr Fixed FLIGHT_SPIN = 1000;
constexpr Fixed CURL_SPEED = 4 * ONE;
// Also the divisor that turns the measured heading into a value per unit of spin, so it must not
// be zero.
constexpr Fixed CURL_SPIN = -1000;

// Set after a successful read and not after a build, so a failed load is tried again at the next
// set-up.
bool loaded = false;

void *defaultLoad(const char *name, int *size)
{
    return DATAPATH_loadFileSize(name, 0, size);
}

void defaultRelease(void *buffer)
{
    DATAPATH_freeFile(buffer);
}

int defaultSave(const char *name, const void *bytes, int size)
{
    if (!FILESYS_initialised())
        return 0;
    return FILE_trysavebuffer(name, bytes, size);
}

const BallTableFile defaultFile = {defaultLoad, defaultRelease, defaultSave};
BallTableFile file = defaultFile;

// The launch flight last flown, so that entries sharing a launch fly it once.
struct Flown {
    bool valid;
    Fixed vy, spin;
};
Flown flown = {};

void flyFromOrigin(Fixed vy, Fixed spin)
{
    if (flown.valid && flown.vy == vy && flown.spin == spin)
        return;
    FixVec3 origin{0, 0, 0};
    BALL_placeFixed(&origin, 0);
    BALL_startFlight(&BALL_state.path, BALLTAB_LAUNCH_SPEED, vy, 0, spin, N);
    flown = Flown{true, vy, spin};
}

// The ring point of a flight tick; ticks of 300 and more read the ring
// entry of tick - 300.
const BallPathPoint &pointOfTick(int t)
{
    return BALL_state.path.points[t % N];
}

void noRace() {}
void noIndicator(int, int) {}

// Building flies the ball many times from the origin: the ball record, the
// race timing and the hooks are put back afterwards, so that a match set-up
// that builds leaves the same state as one that loads.
struct BuildScope {
    BallState savedBall;
    uint32_t savedRace;
    BallHooks savedHooks;
    BuildScope()
    {
        std::memcpy(&savedBall, &BALL_state, sizeof savedBall);
        savedRace = AI_state.raceNotBefore;
        savedHooks = *BALL_getHooks();
        // Starting from the installed hooks keeps those that are not silenced working during the
        // build.
        BallHooks quiet = savedHooks;
        quiet.raceReset = noRace;
        quiet.cancelIndicator = noIndicator;
        BALL_setHooks(&quiet);
        flown.valid = false;
    }
    ~BuildScope()
    {
        BALL_setHooks(&savedHooks);
        std::memcpy(&BALL_state, &savedBall, sizeof savedBall);
        AI_state.raceNotBefore = savedRace;
        // The restored path no longer holds the flight that the memo names.
        flown.valid = false;
        BALL_resetContactMemory();
    }
};

void buildAll()
{
    BALL_buildFlightTimeTable();
    BALL_buildCurlTable(BALL_state.dragXZ, BALL_SPIN_DECAY, BALL_CURL_FACTOR);
    BALL_buildLaunchTable(BALLTAB_ROLL, ROLL_FIRST_VY, ROLL_LAST_VY, ROLL_STEP, BALLTAB_SPIN, 0,
                          ROLL_TICKS_AFTER);
    float top = CONFIG_getfloat("PRETTY_LOB_MAX_Y_VELOCITY");
    // Written as !(top > 0) so that a NaN also gives 0. A limit below BOUNCE_FIRST_VY makes the
    // launch loop run no flights, and the four bounce tables stay empty.
    Fixed last = top > 60.0f ? BOUNCE_VY_LIMIT : !(top > 0.0f) ? 0 : (Fixed)(top * 65536.0f);
    for (int i = 0; i < 4; i++)
        BALL_buildLaunchTable(BALLTAB_BOUNCE1 + i, BOUNCE_FIRST_VY, last, BOUNCE_STEP, BALLTAB_SPIN, 1, i);
}

bool loadFile()
{
    int size = 0;
    void *buffer = file.load ? file.load(BALLTAB_FILE_NAME, &size) : nullptr;
    if (!buffer) {
        PRINT_print(PRINT_ALERT, "%s could not be loaded: building the ball tables\n", BALLTAB_FILE_NAME);
        return false;
    }
    bool ok = BALL_readTableImage(static_cast<const uint8_t *>(buffer), size, &BALL_tables) != 0;
    if (file.release)
        file.release(buffer);
    if (!ok)
        PRINT_print(PRINT_ALERT, "%s is %d bytes, not %d: building the ball tables\n", BALLTAB_FILE_NAME,
                    size, BALLTAB_FILE_BYTES);
    return ok;
}

void saveFile()
{
    static uint8_t image[BALLTAB_FILE_BYTES];
    BALL_writeTableImage(&BALL_tables, image);
    if (!file.save || !file.save(BALLTAB_FILE_NAME, image, BALLTAB_FILE_BYTES))
        PRINT_print(PRINT_ALERT, "%s could not be written\n", BALLTAB_FILE_NAME);
}

} // namespace

// ---- for every match ----

void BALL_loadOrBuildTables()
{
    // Comes before the early returns, so the geometry is set up even when the tables in memory are
    // kept.
    BALL_initGoalGeometry();
    const char *key = "REBUILD_BALL_TABLES";
    int rebuild = CONFIG_exists(key) ? CONFIG_getint(key) : 1;
    if (rebuild <= 0) {
        if (loaded)
            return;
        if (loadFile()) {
            loaded = true;
            return;
        }
        BALL_buildTables();
        return;
    }
    BALL_buildTables();
    if (rebuild > 1)
        saveFile();
}

int BALL_tablesLoaded()
{
    return loaded ? 1 : 0;
}

void BALL_forgetTables()
{
    loaded = false;
}

void BALL_setTableFile(const BallTableFile *f)
{
    file = f ? *f : defaultFile;
}

// ---- building ----

void BALL_buildTables()
{
    BuildScope scope;
    buildAll();
}

// Flies a launch of speed 1.0 and stores the reciprocal of the whole units covered after n ticks.
// A launch that has got 4 units away gives 65536 / 4 = 16384, so 0.25 of speed is needed per unit
// of distance. At n = 1 the quotient is 1.0, which does not fit 16 bits and is held at 65535.
void BALL_buildFlightTimeTable()
{
    const Fixed drag = BALL_state.dragXZ;
    Fixed forward = 0, lateral = 0, fv = ONE, lv = 0, spin = FLIGHT_SPIN;
    BALL_tables.flightTime[0] = 0;
    for (int n = 1; n < BALLTAB_TICKS; n++) {
        forward += fv;
        lateral += lv;
        fv -= MATH_fixmul(drag, fv);
        lv -= MATH_fixmul(drag, lv);
        if (spin != 0) {
            // The lateral line uses the forward speed just changed here; swapping the two lines
            // would alter the table.
            fv += MATH_fixmul(MATH_fixmul(spin, lv), BALL_CURL_FACTOR);
            lv -= MATH_fixmul(MATH_fixmul(spin, fv), BALL_CURL_FACTOR);
            spin = MATH_fixmul(spin, BALL_SPIN_DECAY);
        }
        int32_t length = MATH_fixlength(forward >> 16, lateral >> 16);
        Fixed perUnit = MATH_fixdiv(ONE, length * ONE);
        BALL_tables.flightTime[n] = perUnit >= ONE || perUnit < 0 ? 65535 : (uint16_t)perUnit;
    }
}

// Flies at CURL_SPEED with CURL_SPIN and divides the heading reached by that spin. The two curl
// lines have the opposite order and signs to those of the flight-time table, so the loops can't be
// merged as they stand.
void BALL_buildCurlTable(Fixed drag, Fixed spinDecay, Fixed curl)
{
    Fixed forward = 0, lateral = 0, fv = CURL_SPEED, lv = 0, spin = CURL_SPIN;
    BALL_tables.curl[0] = 0;
    for (int n = 1; n < BALLTAB_TICKS; n++) {
        forward += fv;
        lateral += lv;
        fv -= MATH_fixmul(drag, fv);
        lv -= MATH_fixmul(drag, lv);
        if (spin != 0) {
            lv += MATH_fixmul(MATH_fixmul(spin, fv), curl);
            fv -= MATH_fixmul(MATH_fixmul(spin, lv), curl);
            spin = MATH_fixmul(spin, spinDecay);
        }
        Fixed turn = MATH_fixdiv(MATH_atan2fine(lateral, forward), CURL_SPIN);
        BALL_tables.curl[n] = (uint16_t)(turn & 0xFFFF);
    }
}

void BALL_buildLaunchTable(int table, Fixed firstVy, Fixed lastVy, Fixed step, Fixed spin, int mode,
                           int parameter)
{
    // A step of zero or less would keep the launch loop from ending.
    if (table < 0 || table >= BALLTAB_LAUNCH_TABLES || step <= 0)
        return;
    BallTableEntry *e = BALL_tables.launch[table];
    for (int i = 0; i < BALLTAB_ENTRIES; i++)
        e[i] = BallTableEntry{-1, 0, 0, 0, 0};
    const BallPath &path = BALL_state.path;

    // 1. One launch per vertical speed: the entry of its tick, when later
    // than every tick recorded so far.
    int largest = -1;
    // The 64-bit counter lets v pass lastVy without overflowing, even near the top of the Fixed
    // range.
    for (int64_t v = firstVy; v <= lastVy; v += step) {
        Fixed vy = (Fixed)v;
        flyFromOrigin(vy, 0);
        int t;
        if (mode == 0) {
            if (path.rollTick < 0)
                continue;
            t = path.rollTick + parameter;
        } else {
            if (parameter < 0 || path.listCount[BALL_LIST_BOUNCES] <= parameter)
                continue;
            t = path.lists[BALL_LIST_BOUNCES][parameter];
        }
        // Speeds rise from launch to launch, so the search stops at the first event beyond the
        // table, on the footing that faster launches come later still.
        if (t > BALLTAB_ENTRIES)
            break;
        // Demanding a later tick than before keeps the slowest launch for each tick and the speeds
        // rising along the table. The simTick test admits only ticks the flight has reached.
        if (t > largest && t >= 0 && t < path.simTick && t < BALLTAB_ENTRIES) {
            e[t] = BallTableEntry{t, vy, pointOfTick(t).x >> 16, 0, 0};
            largest = t;
        }
    }

    // 2. Every run of empty entries after a filled one continues that
    // entry's launch.
    int i = 0;
    while (i < BALLTAB_ENTRIES && e[i].tick < 0)
        i++;
    while (i < BALLTAB_ENTRIES) {
        int j = i + 1;
        while (j < BALLTAB_ENTRIES && e[j].tick < 0)
            j++;
        // If launches were recorded at ticks 40 and 43, entries 41 and 42 take the speed of entry
        // 40 with x read at their own ticks. Entries before the first recorded one stay at -1.
        if (j > i + 1) {
            Fixed vy = e[i].launchVy;
            flyFromOrigin(vy, 0);
            for (int t = i + 1; t < j; t++)
                e[t] = BallTableEntry{t, vy, pointOfTick(t).x >> 16, 0, 0};
        }
        i = j;
    }

    // 3. The same launches with the table's spin: where each has got to.
    for (int t = 0; t < BALLTAB_ENTRIES; t++) {
        if (e[t].tick < 0)
            continue;
        // Neighbours in a filled run share a launch speed, so the memo makes this one flight per
        // run instead of one per entry.
        flyFromOrigin(e[t].launchVy, spin);
        const BallPathPoint &p = pointOfTick(t);
        int32_t x = p.x >> 16, z = p.z >> 16;
        e[t].spunDistance = MATH_fixlength(x, z);
        e[t].spunHeading = MATH_atan2(z, x);
    }
}

// ---- the file image ----

void BALL_writeTableImage(const BallTables *t, uint8_t out[BALLTAB_FILE_BYTES])
{
    // Each field is written on its own, so the image does not depend on the machine's byte order.
    // The sizes add up to 2 * 320 * 2 + 5 * 600 * 20 = 61280; the reader must walk the same order.
    uint8_t *p = out;
    for (int i = 0; i < BALLTAB_TICKS; i++, p += 2)
        putLE16(p, t->flightTime[i]);
    for (int i = 0; i < BALLTAB_TICKS; i++, p += 2)
        putLE16(p, t->curl[i]);
    for (int k = 0; k < BALLTAB_LAUNCH_TABLES; k++)
        for (int i = 0; i < BALLTAB_ENTRIES; i++) {
            const BallTableEntry &e = t->launch[k][i];
            putLE32(p, (uint32_t)e.tick);
            putLE32(p + 4, (uint32_t)e.launchVy);
            putLE32(p + 8, (uint32_t)e.plainX);
            putLE32(p + 12, (uint32_t)e.spunDistance);
            putLE32(p + 16, (uint32_t)e.spunHeading);
            p += 20;
        }
}

int BALL_readTableImage(const uint8_t *bytes, int size, BallTables *t)
{
    if (!bytes || size != BALLTAB_FILE_BYTES)
        return 0;
    const uint8_t *p = bytes;
    for (int i = 0; i < BALLTAB_TICKS; i++, p += 2)
        t->flightTime[i] = getLE16(p);
    for (int i = 0; i < BALLTAB_TICKS; i++, p += 2)
        t->curl[i] = getLE16(p);
    for (int k = 0; k < BALLTAB_LAUNCH_TABLES; k++)
        for (int i = 0; i < BALLTAB_ENTRIES; i++) {
            BallTableEntry &e = t->launch[k][i];
            e.tick = (int32_t)getLE32(p);
            e.launchVy = (Fixed)getLE32(p + 4);
            e.plainX = (int32_t)getLE32(p + 8);
            e.spunDistance = (int32_t)getLE32(p + 12);
            e.spunHeading = (int32_t)getLE32(p + 16);
            p += 20;
        }
    return 1;
}
