// Player run scripts: a few players of one team driven through a routine of
// runs to computed points, waits and signals between the runners, while the
// rest of the match goes on.
//
// A script is a little-endian blob that the caller owns and keeps alive
// while it is registered; the interpreter reads it in place, field by field,
// and never writes to it. Every offset in it is checked against its length:
// a part whose operation has no positive length or runs past the blob ends
// there, a point chain that leaves the blob fails.
//
// Layout (offsets in bytes):
//   header:  +0 lead record offset, +4 base offset (both from the header),
//            +8 player parts 0..7, +12 u16 flags (bit 0 flip sense, bit 1
//            design side), +14 i16 orientation point reference.
//   lead:    +0 area offset (from the record), +4 data-area size,
//            +8 first role record offset (from the record).
//   role:    +0 area offset, +4 data-area size, +8 record length, +12 u16
//            binding kind (0 nearest to a point, 1 role code), +14 u16 part
//            flags (keep when busy, hold), +16 kind 0: point chain offset
//            from the base, kind 1: role code, +20 flags (bit 0 absolute
//            steps, bit 1 search the opponents), +24 resolved chain (0: use
//            +16).
//   area:    the data area, then the program: operations of +0 opcode,
//            +4 length (offset of the next), operands from +8.
//   move:    +0 u16 flags (bit 0 absolute steps, bit 1 direct target),
//            +2 i16 curve (1024 to a turn, |curve| < 256), +4 u16
//            unresolved, +8 point chain offset from the base.
//   step:    24 bytes: +0 i16 kind (0 offset, 1 polar), +2/+4/+6 i16
//            references A, B, C, +8 unresolved, +12 x or distance, +16 z or
//            heading, +20 next step from the base (0 ends the chain).
#pragma once

#include <cstdint>

#include "match/geom.h"
#include "match/player/playeract.h"

enum {
    CHOREO_MAX_SCRIPTS = 1,
    CHOREO_MAX_INSTANCES = 1,
    CHOREO_MAX_PARTS = 7,
    CHOREO_HEADER_SIZE = 16,
    CHOREO_LEAD_SIZE = 12,
    CHOREO_ROLE_SIZE = 28,
    CHOREO_OP_SIZE = 8,
    CHOREO_MOVE_SIZE = 12,
    CHOREO_STEP_SIZE = 24,
};

// Opcodes. 11 and above complete at once without effect.
enum {
    CHOREO_OP_MOVE = 0,
    CHOREO_OP_RAISE = 1,
    CHOREO_OP_WAIT_SIGNALS = 2,
    CHOREO_OP_CONTROL = 3,
    CHOREO_OP_END = 4,
    CHOREO_OP_FINISH = 5,
    CHOREO_OP_MARK_DONE = 6,
    CHOREO_OP_WAIT_DONE = 7,
    CHOREO_OP_CALLBACK = 8,
    CHOREO_OP_WAIT_TICKS = 9,
    CHOREO_OP_ACTOR = 10,
};

// Point reference kinds: code = kind * 4 + side bit (2) + x bit (1).
enum {
    CHOREO_REF_WALL_END = 1,
    CHOREO_REF_WALL_MIDDLE = 2,
    CHOREO_REF_RESTART_SPOT = 3,
    CHOREO_REF_BALL = 4,
    CHOREO_REF_GOAL_POST = 5,
    CHOREO_REF_GOAL_CENTRE = 6,
    CHOREO_REF_BALL_PLAYER = 7,
    CHOREO_REF_TOUCHLINE = 8,
    CHOREO_REF_GOAL_LINE = 9,
    CHOREO_REF_CORNER = 10,
};

// Player role codes: role * 2 + 1 for the owner's team, + 0 for the other.
enum {
    CHOREO_ROLE_KEEPER = 1,
    CHOREO_ROLE_PASS_TARGET = 2,
    CHOREO_ROLE_BALL_PLAYER = 3,
    CHOREO_ROLE_BALL_HOLDER = 4,
    CHOREO_ROLE_TAKER = 5,
    CHOREO_ROLE_PLANNED_RECEIVER = 6,
};

// Part flags.
enum : uint16_t {
    CHOREO_PART_KEEP_WHEN_BUSY = 0x01,
    CHOREO_PART_HOLD = 0x02,
    CHOREO_PART_CONTROL_PENDING = 0x04,
    CHOREO_PART_SUSPENDED = 0x08,
    CHOREO_PART_BUSY = 0x10,
    CHOREO_PART_FINISHED = 0x20,
    CHOREO_PART_FRESH = 0x40,
};

// The lead part's bit in the done mask.
constexpr uint32_t CHOREO_LEAD_DONE = 1u << 31;

// Operation 8: the part's player (-1 for the lead) and its operand block.
typedef void (*ChoreoOpCallback)(int player, const uint8_t *operands, uint32_t length);
// Called once an instance is free again (it may start another script).
typedef void (*ChoreoEndCallback)(int scriptId, int instanceId);

// A run's path: one straight point, or the points of an arc then its end.
struct ChoreoPath {
    int16_t finalMode; // 1 PLAYER_runTo, 0 PLAYER_setRunTarget
    int16_t kind;      // 0 straight, 1 curve
    WorldPos target;
    CurveStep curve;
};

struct ChoreoInstance;

struct ChoreoPart {
    int32_t slot;          // -1 the lead, else 0..6
    int32_t player;        // -1 none
    uint32_t actorFlags;
    Fixed scriptSpeed;
    Fixed savedSpeed;
    uint16_t flags;        // CHOREO_PART_*
    int16_t opState;
    uint32_t instruction;  // offset of the current operation in the blob
    int32_t work[3];       // run target; pending mask or tick count in [0]
    int32_t lastRunMode;
    ChoreoPath path;
    ChoreoInstance *instance;
    uint32_t record;       // offset of the lead or role record it was built from
    uint32_t dataArea;     // offset of its data area, 0 for none
};

struct ChoreoInstance {
    int32_t id;
    int32_t scriptId;      // -1 while free
    uint32_t partCount;
    int32_t owner;         // team
    const uint8_t *blob;
    uint32_t length;
    uint32_t base;         // offset of the base in the blob
    ChoreoPart lead;
    ChoreoPart parts[CHOREO_MAX_PARTS];
    uint32_t signalsLatched;
    uint32_t signalsRaised;
    uint32_t doneMask;
    ChoreoOpCallback opCallback;
    ChoreoEndCallback endCallback;
    uint32_t orientation;  // bit 0 mirror, bit 1 flip
};

// Held masks: bit n of team t set while that team's player n is bound.
extern uint32_t CHOREO_held[2];

void CHOREO_init();
// The id of the registry entry now holding the script, or -1 when none is
// free or the blob is too short for its header or has more than 7 parts.
int CHOREO_registerScript(const uint8_t *blob, uint32_t length);
// 0 unknown id; 1 instances running and no force (nothing changes); 2 done
// (with force every instance of it is released first).
int CHOREO_unregisterScript(int id, int force);
// The instance id, or -1 (no free instance, unknown script, orientation
// reference unresolved). Either callback may be null.
int CHOREO_start(int ownerTeam, ChoreoOpCallback opCallback, ChoreoEndCallback endCallback, int scriptId);
int CHOREO_isLeadDone(int instanceId);
// Once per simulation step: every active instance advances each part.
void CHOREO_update();
void CHOREO_stopAll();
void CHOREO_purge();

// The script-control hooks installed on a driven player.
int CHOREO_directHook(int player, void *context, int action, PlayerScriptReply *reply);
int CHOREO_deferredHook(int player, void *context, int action, PlayerScriptReply *reply);

// ---- the pieces, for tools and tests ----

// A point reference for an owner of the given side; 0 when it cannot be
// resolved (kind 7 without a ball player). Codes outside 4..43 succeed and
// leave out as it was.
int CHOREO_resolvePoint(int side, int flip, int code, const WorldPos *current, WorldPos *out);
// Walks the point chain at offset `chain` from the base; 0 when a step lies
// outside the blob, the chain is too long or a reference fails.
int CHOREO_walkPointSteps(const uint8_t *blob, uint32_t length, uint32_t base, int side, int mirror, int flip,
                          int absolute, int32_t chain, const WorldPos *start, WorldPos *out);
// The player of a role code, -1 for none.
int CHOREO_resolvePlayer(int side, int code);
void CHOREO_planPath(const WorldPos *from, const WorldPos *target, int32_t curve, int finalMode, ChoreoPath *path);
// The next point of a path; 1 when it is the final point.
int CHOREO_nextPathPoint(ChoreoPath *path, WorldPos *out);

const ChoreoInstance *CHOREO_getInstance(int id);

// ---- tracing, for tools ----
enum {
    CHOREO_TRACE_STEP = 0,    // a part's step: its operation, op state and result
    CHOREO_TRACE_TARGET = 1,  // a run target issued (point, final or not)
    CHOREO_TRACE_RAISE = 2,   // signals raised (mask in value)
    CHOREO_TRACE_RELEASE = 3, // the instance released
};
struct ChoreoTrace {
    int kind;
    int instance;
    int slot;       // -1 the lead
    int player;
    int opcode;     // -1 none (the part has finished)
    int opState;
    int result;     // step: 0 running, 1 finished, 2 end the instance
    int final;      // target: 1 the final point
    WorldPos point;
    uint32_t value;
};
typedef void (*ChoreoTracer)(const ChoreoTrace *t);
void CHOREO_setTracer(ChoreoTracer tracer);
