// The ball: its one state record, placement, the carried ball and
// possession with its history.
//
// World units are 48 to the yard: x across, y up (y is the bottom of the
// ball, 0 on the ground), z along the pitch. Velocities are displacements
// per simulation tick. A "player" is an index 0..21 and -1 means none.
//
// The ball does not move tick by tick on its own: every flight is predicted
// ahead into a ring of path points (match/ballflight.h) and the step plays
// the ring, so every query of the future sees exactly what will happen until
// a player touches the ball or a new flight starts. The collisions that the
// prediction runs are in match/ballcoll.h.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "cmn/vec.h"
#include "match/geom.h"

constexpr int BALL_PATH_POINTS = 300;
constexpr int BALL_TICK_LISTS = 4;
constexpr int BALL_TICK_LIST_MAX = 20;
constexpr int BALL_SUBSTEPS = 6;
constexpr int BALL_RADIUS = 7;

// Ball flags (BallState flags).
enum : uint32_t {
    BALLFLAG_OUT = 0x01,            // left the field of play while in play
    BALLFLAG_GOAL = 0x02,           // that crossing was a goal
    BALLFLAG_KICKER_SCORED = 0x04,  // scored in the goal the last kicker's team attacks
    BALLFLAG_WALL = 0x08,           // rebounded from a side wall
    BALLFLAG_PLACED = 0x10,
    BALLFLAG_AT_FEET = 0x20,        // the holder has the ball at his feet
    BALLFLAG_CARRIED = 0x40,        // the holder's animation carries the ball
    BALLFLAG_KEEP_LANDING = 0x80,   // keep landingPoint where it is
};

// Path point flags.
enum : uint32_t {
    PATHFLAG_OUT = 0x10,            // wholly beyond a touchline or goal line
    PATHFLAG_GOAL = 0x20,           // entered a goal this tick
    PATHFLAG_BOUNCE = 0x40,
    PATHFLAG_PENALTY_AREA = 0x80,
    PATHFLAG_GOAL_AREA = 0x100,
    PATHFLAG_FALLING = 0x200,       // vertical velocity after the tick <= 0
    PATHFLAG_CROSS_120 = 0x400,
    PATHFLAG_CROSS_76 = 0x800,
    PATHFLAG_POST = 0x1000,
    PATHFLAG_BAR = 0x2000,
    PATHFLAG_WALL = 0x8000,
    PATHFLAG_NET_KIND1 = 0x10000,   // net contact kind k: 0x10000 << (k - 1)
    PATHFLAG_NET_ANY = 0xff0000,
    PATHFLAG_NET_LINE = 0x700000,   // kinds 5..7 (outside the goal) also cross a line
    PATHFLAG_IN_NET = 0x1000000,
    PATHFLAG_APEX = 0x2000000,
    PATHFLAG_ROLLING = 0x4000000,
    PATHFLAG_OUT_AFTER_GOAL = 0x8000000,
};

// Tick lists of BallPath.
enum {
    BALL_LIST_CROSS_120 = 0,
    BALL_LIST_CROSS_76 = 1,
    BALL_LIST_BOUNCES = 2,
    BALL_LIST_APEXES = 3,
};

// Net surfaces (BallPath netContact, and the path flag kinds).
enum {
    NET_ROOF_INSIDE = 1,
    NET_SIDE_INSIDE = 2,      // 3 when x and z have the same sign
    NET_BACK_INSIDE = 4,
    NET_ROOF_OUTSIDE = 5,
    NET_SIDE_OUTSIDE = 6,     // 7 when x and z have the same sign
    NET_BACK_OUTSIDE = 8,
};

// BallPath netState.
enum { NETSTATE_FREE = 0, NETSTATE_RELEASED = 1, NETSTATE_HELD = 2 };

struct BallPathPoint {
    Fixed x, y, z;
    uint32_t flags;
};

// The predicted path of the current flight. The point of flight tick t holds
// the position after t + 1 ticks.
struct BallPath {
    BallPathPoint points[BALL_PATH_POINTS];
    int32_t readIndex;   // next point to play
    int32_t writeIndex;  // last point written, -1 none
    int32_t free;        // BALL_PATH_POINTS - ahead
    int32_t ahead;       // predicted points not yet played
    int32_t launchStamp; // MatchClock frameCount at the launch
    int32_t simTick;     // ticks integrated since the launch
    int32_t netRelease;  // ticks before a released net contact is forgotten
    int32_t netState;    // NETSTATE_*
    int32_t netContact;  // NET_* surface holding the ball
    FixVec3 launchPos;
    FixVec3 launchVel;
    Fixed launchSpin;
    FixVec3 netTarget;    // where the net pulls the ball
    FixVec3 netEntryPrev; // previous position on the tick the ball met the net
    FixVec3 vel;          // integrator velocity
    FixVec3 pos;          // integrator position
    FixVec3 prev;         // integrator position one tick earlier
    Fixed absX, absZ, absPrevX, absPrevZ;
    Fixed simSpin;
    int16_t stopTick;     // came to rest
    int16_t outTick;      // first tick wholly beyond a line
    int16_t goalTick;     // entered a goal
    int16_t boardsTick;   // first tick against the pitch surround
    int16_t frameHitTick; // first post or bar hit
    int16_t boxTick;      // first tick over a penalty area
    int16_t goalAreaTick; // first tick over a goal area
    int16_t rollTick;     // first tick of rolling
    int16_t listCount[BALL_TICK_LISTS];
    int16_t lists[BALL_TICK_LISTS][BALL_TICK_LIST_MAX];
};

struct BallState {
    Fixed spin;               // spin of the current flight as launched
    int32_t landingVector[3]; // approximate distance, dx, dz to landingPoint
    FixVec3 velocity;         // displacement of the last tick
    Fixed groundSpeed;        // GEOM_approxLength of vx, vz
    int32_t lastKicker;       // player; -1 after a placement
    int32_t peakHeight;       // next apex, whole units; -1 at a launch, 0 rolling
    int32_t arrivalTick;      // flight tick of landingPoint, -1 none
    int32_t flightTick;       // ticks played in the current flight
    int32_t descentTick;      // flight tick of descentPoint, -1 none
    int32_t lowTick;          // flight tick of lowPoint, -1 none
    FixVec3 stepStartPos;     // position at the start of the step
    uint32_t kickCount;       // flights started since the match set-up
    BallPath path;
    int32_t subStepCount;     // ticks recorded by the last step (<= 6); -1 after a placement
    WorldPos subStepPos[BALL_SUBSTEPS];
    WorldPos pos;             // whole-unit part of fixPos
    WorldPos prevPos;
    WorldPos placePoint;
    WorldPos landingPoint;    // where the ball next comes down
    WorldPos outPoint;        // where it left the field of play
    WorldPos descentPoint;    // where it comes down through height 120
    WorldPos lowPoint;        // where it crosses height 76
    WorldPos restartSpot;     // written by the referee
    int32_t teamLastKicker[2];
    int32_t radius;
    int32_t rollPhase;        // 18 bits, 0x40000 to a turn
    int32_t rollQuarter;      // rollPhase >> 16
    int32_t heading;          // 10-bit heading of the horizontal motion
    int32_t bounceEvents;     // bounces played in the current flight
    Fixed bounceY;
    Fixed bounceXZ;
    Fixed rollFactor;         // speed kept per tick rolling
    Fixed maxSpeedXZ;
    Fixed maxSpeedY;
    float airDragXZ;
    float airDragY;
    float gravity;            // per tick, negative
    Fixed dragXZ, dragY, gravityFixed;
    uint32_t pathFlags;       // flags of the path point of the current tick
    int32_t possessionStamp;  // frameCount at the last change of holder
    int32_t hitState;         // 0 none, 1 frame or net contact this tick, 2 in a net
    int32_t hitKind;          // contact kind 1..8
    FixVec3 fixPos;
    FixVec3 fixPrevPos;
    int32_t carrier;          // player whose animation carries the ball
    FixVec3 carryPoint;
    int32_t kickTouch;
    int32_t kickKind;
    uint32_t flags;           // BALLFLAG_*
    int32_t holder;
    int32_t prevHolder;
    int32_t prevHolder2;
};

// The one ball of the match.
extern BallState BALL_state;

// ---- what the ball asks of the rest of the match ----

// Every call the ball makes into players, teams, the referee, the
// statistics and the event bus goes through this table, so that the ball
// can run alone (the trace tool, tests). The defaults call the modules.
struct BallHooks {
    void (*post)(int id, const void *payload, int bytes); // EVENT_post
    int32_t (*distanceToBall)(int player);            // PLAYER_distanceToBall
    void (*keeperRelease)(int keeper);                // KEEPER_onRelease
    void (*updatePossessionFlag)(int player, int gained); // TEAM_updatePossessionFlag
    void (*checkBallTouches)();                       // CONTACT_checkBallTouches
    void (*raceReset)();                              // BALLRACE_reset
    int (*raceUpdate)();                              // BALLRACE_update
    void (*addShotOffTarget)(int team);               // STATS_addShotOffTarget
    void (*findRestartPosition)(int type);            // REFEREE_findRestartPosition
    void (*cancelIndicator)(int player, int kind);    // AI_cancelIndicator
};
// Installs a table (copied); null restores the defaults.
void BALL_setHooks(const BallHooks *hooks);
const BallHooks *BALL_getHooks();

// ---- model constants ----

// The simulation start-up: reads "MAX_BALL_VELOCITY_XZ", "MAX_BALL_VELOCITY_Y"
// (stored as 16.16, truncated), "BALL_AIR_RESISTANCE_XZ",
// "BALL_AIR_RESISTANCE_Y", "BALL_GRAVITY" into the ball, and
// "BALL_BOUNCE_COEFF_XZ", "BALL_BOUNCE_COEFF_Y", "BALL_ROLLING_COEFF" into
// weather set 0. An absent key reads 0.
void BALL_loadConstants();
// Weather set of bounce and rolling constants: 0 clear, 1 rain (fixed at
// 0.9, 0.9, 0.985); other weathers use set 0.
void BALL_setWeatherSet(int set, float bounceY, float bounceXZ, float rolling);
// The 16.16 forms of the drag and gravity floats, and the weather set's
// bounce and rolling constants; then the goal geometry and the flight
// tables. A null ball is the global one.
void BALL_calculateTables(BallState *ball, int weather);

// ---- match and period ----

// Per match: kick count 0, radius, rolling rate, no holders, the surround
// callback, then the tables for the match weather.
void BALL_init();
// At every period start: no holders; the ball placed for the period.
void BALL_resetForPeriod();

// ---- placement and the carried ball ----

// Puts the ball at rest at an integer point (BALL_place) or a fixed point
// (BALL_placeFixed) and starts a flight with no velocity. Without keepCarry
// the carrier is dropped.
void BALL_place(const WorldPos *point, int keepCarry);
void BALL_placeFixed(const FixVec3 *point, int keepCarry);
// The holder's animation puts the ball at a point this tick.
void BALL_followAnimation(const FixVec3 *point);
void BALL_setHeldFlag(int onFeet);

// ---- possession ----

void BALL_givePossession(int player, int onFeet);
void BALL_losePossession(int player);

// ---- short reads for the simulation step ----

int BALL_getHolder();
void BALL_getPosition(int32_t *x, int32_t *y, int32_t *z);
// Flights started since the match set-up.
uint32_t BALL_getKickCount();
// The player whose animation carries the ball, or -1.
int BALL_getCarrier();

// ---- the rolling phase (used by the step) ----

// Rolling-phase rate: the inverse radius times 0.8.
Fixed BALL_rollRate();
void BALL_advanceRoll(BallState *ball, int ticks);

// Posts an event whose payload is count 32-bit words (none: no payload).
void BALL_postWords(int id, const int32_t *words, int count);
