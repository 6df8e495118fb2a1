// Player run scripts: the registry, the instance pool and the interpreter.
#include "match/rules/choreo.h"

#include <cstdlib>

#include "cmn/bytes.h"

using bytes::getLE16;
using bytes::getLE32;
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rules/team.h"

// One word per team; bit n stands for the team's player n, held by a run script. bindParts sets
// the bits and releasePart clears them.
uint32_t CHOREO_held[2];

namespace {

struct ScriptEntry {
    // Equal to the entry's index in scripts, so an id can be used directly as the subscript.
    int32_t id;
    // Instances started and not yet released; while it is above 0, unregistering needs force.
    uint32_t running;
    bool registered;
    // The caller's memory, not a copy: it has to stay in place until the script is unregistered.
    const uint8_t *blob; // null while free
    uint32_t length;
};

ScriptEntry scripts[CHOREO_MAX_SCRIPTS];
ChoreoInstance instances[CHOREO_MAX_INSTANCES];
ChoreoTracer tracer = nullptr;
// The pool is set up by CHOREO_init; before that nothing runs.
bool ready = false;

// A point chain longer than this is taken for a loop in the data.
constexpr int MAX_CHAIN_STEPS = 64;
// Run planning.
constexpr int32_t STRAIGHT_RUN = 50;
constexpr int32_t STRAIGHT_CURVE = 200;
// Headings count 1024 to the turn, so 256 is a right angle. Stopping at 255 keeps the cosine that
// CHOREO_planPath divides by away from zero.
constexpr int32_t MAX_CURVE = 255;
constexpr int32_t CURVE_LEVEL_RUN = 256;
constexpr int32_t MAX_CURVE_LEVEL = 3;
// Points of a curve nearer to the player than this are passed over, unless it is the last one.
constexpr int32_t SKIP_NEAR_POINT = 32;
constexpr int32_t ARRIVED = 54;

// Outcomes of one operation.
enum { OP_COMPLETE, OP_WAIT, OP_END_INSTANCE, OP_FINISH_PART };
// Outcomes of a part's step.
enum { STEP_RUNNING = 0, STEP_FINISHED = 1, STEP_END = 2 };

// ---- reading the blob ----

bool fits(uint32_t length, int64_t off, int64_t size)
{
    // The sum is taken in 64 bits, so a large offset from the data can't wrap round and pass. A
    // size of 0 at the very end fits, which allows an empty program there.
    return off >= 0 && size >= 0 && off + size <= (int64_t)length;
}

// The three readers check no bounds: the caller must have covered the range with fits or readOp
// first.
int32_t rd32(const uint8_t *b, int64_t off) { return (int32_t)getLE32(b + off); }
int16_t rd16s(const uint8_t *b, int64_t off) { return (int16_t)getLE16(b + off); }
uint16_t rd16(const uint8_t *b, int64_t off) { return getLE16(b + off); }

// A point reference's z or x sign: +1 or -1.
int sgn(bool plus) { return plus ? 1 : -1; }

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

int teamOfSide(int side)
{
    // Looks at team 1 alone and relies on the two teams defending opposite ends.
    return AI_teams[1].side == side ? 1 : 0;
}

// Works on the masks it is given, so bindParts can try a binding on a copy. The bit is the
// player's place in his team: player 14 of team 1 is bit 14 - 11 = 3.
void heldSet(int player, bool on, uint32_t masks[2])
{
    const AIPlayer &p = AI_players[player];
    const uint32_t bit = 1u << ((player - (p.team & 1) * AI_TEAM_PLAYERS) & 31);
    if (on)
        masks[p.team & 1] |= bit;
    else
        masks[p.team & 1] &= ~bit;
}

bool isBusy(int player)
{
    // The ball holder, a human's player and the team's expected receiver take precedence over a
    // script. Unless its keep-when-busy flag is set, a part loses such a player for good.
    const AIPlayer &p = AI_players[player];
    return BALL_state.holder == player || p.controller != AI_NONE ||
           AI_teams[p.team & 1].slots[ROLE_PASS_RECEIVER] == player;
}

// Opcodes that need the player under the script's direct control.
bool needsControl(int32_t op)
{
    // The remaining opcodes deal with signals, done bits and callbacks, so a part can go on
    // through them while its player is held back or busy.
    return op == CHOREO_OP_MOVE || op == CHOREO_OP_CONTROL || op == CHOREO_OP_WAIT_TICKS ||
           op == CHOREO_OP_ACTOR;
}

// The operands each opcode reads.
int32_t operandSize(int32_t op)
{
    // These are minimum sizes. The callback operation gets 0 because its operand block may have
    // any length, and an unknown opcode gets 0 because runOp steps over it.
    switch (op) {
    case CHOREO_OP_MOVE:
        return CHOREO_MOVE_SIZE;
    case CHOREO_OP_RAISE:
    case CHOREO_OP_WAIT_SIGNALS:
    case CHOREO_OP_CONTROL:
    case CHOREO_OP_WAIT_DONE:
    case CHOREO_OP_WAIT_TICKS:
        return 4;
    case CHOREO_OP_ACTOR:
        return 12;
    default:
        return 0;
    }
}

// The operation at the part's instruction: false when its length is not
// positive, or it or its operands run past the blob.
bool readOp(const ChoreoInstance &in, const ChoreoPart &part, int32_t *op, int32_t *len)
{
    if (!fits(in.length, part.instruction, CHOREO_OP_SIZE))
        return false;
    *op = rd32(in.blob, part.instruction);
    *len = rd32(in.blob, part.instruction + 4);
    // A length of 0 would leave runProgram on the same operation for ever, and a negative one
    // would send it backwards.
    if (*len <= 0 || !fits(in.length, part.instruction, *len))
        return false;
    // Once this holds, the handlers in runOp can read their operands without further checks. A
    // longer operation is accepted, since the part advances by the stated length.
    return *len >= CHOREO_OP_SIZE + (*op >= 0 ? operandSize(*op) : 0);
}

void trace(const ChoreoInstance &in, const ChoreoPart &part, int kind, int result, int final,
           const WorldPos *point, uint32_t value)
{
    if (!tracer)
        return;
    ChoreoTrace t{};
    t.kind = kind;
    t.instance = in.id;
    t.slot = part.slot;
    t.player = part.player;
    int32_t op = -1, len = 0;
    // CHOREO_update traces after the step, so this is the operation the part now stands at; -1
    // means it is finished or can't be read.
    if (!(part.flags & CHOREO_PART_FINISHED) && !readOp(in, part, &op, &len))
        op = -1;
    t.opcode = op;
    t.opState = part.opState;
    t.result = result;
    t.final = final;
    if (point)
        t.point = *point;
    t.value = value;
    tracer(&t);
}

// ---- parts ----

void clearPart(ChoreoPart &part, ChoreoInstance *in, int slot)
{
    // Zero is a real player index, so the cleared part needs AI_NONE set explicitly. Slot -1 marks
    // the lead part.
    part = ChoreoPart{};
    part.slot = slot;
    part.player = AI_NONE;
    part.instance = in;
}

// Sets the part's record, data area and first instruction from its area.
bool setArea(ChoreoPart &part, const ChoreoInstance &in, int64_t record)
{
    part.record = (uint32_t)record;
    // The area is found relative to its own record, with the data first and the program right
    // behind it. A record at 100 holding offset 40 and data size 8 has its data at 140 and its
    // program at 148.
    int64_t area = record + rd32(in.blob, record);
    int32_t dataSize = rd32(in.blob, record + 4);
    if (dataSize < 0 || !fits(in.length, area, dataSize))
        return false;
    // 0 stands for a part without data.
    part.dataArea = dataSize ? (uint32_t)area : 0;
    int64_t program = area + dataSize;
    // A program outside the blob ends the part at its first operation.
    part.instruction = fits(in.length, program, 0) ? (uint32_t)program : in.length;
    return true;
}

void releasePart(ChoreoPart &part)
{
    // Relies on clearPart having set the instance pointer. The finished flag makes a second
    // release harmless to the player: his speed, hook and held bit are touched once.
    ChoreoInstance &in = *part.instance;
    if (validPlayer(part.player) && !(part.flags & CHOREO_PART_FINISHED)) {
        // While control is still pending, the part has installed no hook and set no speed, so
        // there is nothing to undo.
        if (!(part.flags & CHOREO_PART_CONTROL_PENDING)) {
            int actor = AI_players[part.player].actor;
            Fixed speed = part.savedSpeed;
            // Without a saved speed he goes on at his run speed if he still has ground to cover,
            // and gets 0 otherwise.
            if (!speed)
                speed = ACTOR_getTargetDistance(actor) > 0 ? ACTOR_getRunSpeed(actor) : 0;
            ACTOR_setDesiredSpeed(actor, speed, 0);
            PLAYER_releaseScriptControl(part.player);
        }
        // A player bound but never driven goes back to the searches too.
        heldSet(part.player, false, CHOREO_held);
    }
    // A finished part counts as done, so others waiting for it in a wait-done operation go on. The
    // lead has slot -1, which can't be used as a shift count.
    if (part.slot >= 0)
        in.doneMask |= 1u << part.slot;
    // Replaces the whole flag word, so hold, busy and suspended marks go too.
    part.flags = CHOREO_PART_FINISHED;
}

void releaseInstance(ChoreoInstance &in)
{
    for (uint32_t i = 0; i < in.partCount; i++)
        releasePart(in.parts[i]);
    releasePart(in.lead);
    // Kept in a local because the slot is marked free before the tracer and the end callback are
    // told which script ended.
    const int scriptId = in.scriptId;
    if (scriptId >= 0 && scriptId < CHOREO_MAX_SCRIPTS && scripts[scriptId].running)
        scripts[scriptId].running--;
    // A negative script id is what CHOREO_start looks for in a free slot.
    in.scriptId = -1;
    if (tracer) {
        ChoreoTrace t{};
        t.kind = CHOREO_TRACE_RELEASE;
        t.instance = in.id;
        t.slot = -1;
        t.player = AI_NONE;
        t.opcode = -1;
        t.value = (uint32_t)scriptId;
        tracer(&t);
    }
    // Comes last, when players and slot are already free, so the callback may start another
    // script, even in this slot.
    if (in.endCallback)
        in.endCallback(scriptId, in.id);
}

// Gives the player back to his own code under the deferred hook.
void deferControl(ChoreoPart &part)
{
    // If the direct hook is not in force, the player already runs his own code and his speed is
    // left alone.
    if (PLAYER_getScriptState(part.player) != SCRIPTHOOK_NOW)
        return;
    PLAYER_setScriptLater(part.player, CHOREO_deferredHook, &part);
    ACTOR_setDesiredSpeed(AI_players[part.player].actor, part.savedSpeed, 0);
}

// Takes direct control when the player's action allows it.
bool takeControl(ChoreoPart &part)
{
    // On refusal nothing has changed. The callers then mark the part suspended, and
    // CHOREO_deferredHook lifts that later.
    if (!PLAYER_setScriptNow(part.player, CHOREO_directHook, &part))
        return false;
    int actor = AI_players[part.player].actor;
    // Has to be read before the next line overwrites it; deferControl and releasePart put it back.
    part.savedSpeed = ACTOR_getDesiredSpeed(actor);
    ACTOR_setDesiredSpeed(actor, part.scriptSpeed, 0);
    return true;
}

void issueRun(ChoreoPart &part, WorldPos point, int mode)
{
    // Middle points of a curve come with mode 0, and the last point with the path's finalMode.
    if (mode)
        PLAYER_runTo(part.player, &point);
    else
        PLAYER_setRunTarget(part.player, &point);
}

// ---- operations ----

int opMove(ChoreoInstance &in, ChoreoPart &part, int64_t operands, bool fresh)
{
    // opState runs 0 plan the path, 1 fetch the next point, 2 running to a middle point, 3 running
    // to the last. The lead part has no player, so a move there completes at once.
    if (!validPlayer(part.player))
        return OP_COMPLETE;
    const int actor = AI_players[part.player].actor;
    // The player's own code may have sent him elsewhere while the script was out of control, so
    // the stored target is issued again. In states 0 and 1 a new target follows below anyway.
    if (fresh && (part.opState == 2 || part.opState == 3))
        issueRun(part, WorldPos{part.work[0], 0, part.work[2]}, part.lastRunMode);
    // Applied at every step of the move, not just at its start, so values changed in between are
    // overridden.
    ACTOR_putFlags(actor, part.actorFlags);
    ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);

    if (part.opState == 0) {
        const uint16_t flags = rd16(in.blob, operands);
        int32_t curve = rd16s(in.blob, operands + 2);
        const int32_t chain = rd32(in.blob, operands + 8);
        // Bit 0 of the orientation turns the script to the other end, bit 1 reflects it across the
        // pitch's length.
        const int mirror = in.orientation & 1, flip = (in.orientation >> 1) & 1;
        const WorldPos *at = ACTOR_getPosition(actor);
        if (!at)
            return OP_FINISH_PART;
        // The path starts from where the player stands when the operation begins, not from where
        // he stood when he was bound.
        const WorldPos from{at->x, 0, at->z};
        WorldPos target{};
        if (!CHOREO_walkPointSteps(in.blob, in.length, in.base, AI_teams[in.owner].side, mirror, flip, flags & 1,
                                   chain, &from, &target))
            return OP_FINISH_PART;
        // A reflection swaps left and right, so the run has to bend the other way: 60 becomes -60.
        if (flip)
            curve = -curve;
        // Bit 1 of the operand flags makes the last point use mode 0, like the middle ones.
        CHOREO_planPath(&from, &target, curve, (flags & 2) ? 0 : 1, &part.path);
        part.opState = 1;
    }
    if (part.opState == 1) {
        const WorldPos *at = ACTOR_getPosition(actor);
        const WorldPos here = at ? *at : WorldPos{};
        WorldPos p{};
        int final;
        // Fetches points until one is at least 32 away. With points 20, 30 and 45 away, the third
        // is taken. The last point ends the loop however near it is, so the run still finishes on
        // the target.
        for (;;) {
            final = CHOREO_nextPathPoint(&part.path, &p);
            PITCH_clampToField(&p);
            if (final || GEOM_approxLength(p.x - here.x, p.z - here.z) >= SKIP_NEAR_POINT)
                break;
        }
        const int mode = final ? part.path.finalMode : 0;
        issueRun(part, p, mode);
        // Kept for issuing the run again after an interruption, together with the mode.
        part.work[0] = p.x;
        part.work[1] = 0;
        part.work[2] = p.z;
        part.lastRunMode = mode;
        part.opState = final ? 3 : 2;
        trace(in, part, CHOREO_TRACE_TARGET, 0, final, &p, 0);
    }
    // Reaching the last point completes the move, possibly in the step that issued it. Reaching a
    // middle one returns to state 1, and the next point is fetched at the next step.
    if (ACTOR_getTargetDistance(actor) <= ARRIVED) {
        if (part.opState == 3)
            return OP_COMPLETE;
        part.opState = 1;
    }
    return OP_WAIT;
}

int opControl(ChoreoInstance &in, ChoreoPart &part, int64_t operands)
{
    // The first word selects flags, the second says whether to set or clear them. Flags outside
    // the mask stay as they are.
    const uint16_t mask = rd16(in.blob, operands);
    const uint16_t on = rd16(in.blob, operands + 2);
    if (on) {
        part.flags |= mask & CHOREO_PART_KEEP_WHEN_BUSY;
        if (mask & CHOREO_PART_HOLD) {
            // The hold bit also makes CHOREO_deferredHook refuse, so the player isn't taken back
            // while the hold lasts.
            part.flags |= CHOREO_PART_HOLD;
            if (validPlayer(part.player))
                deferControl(part);
        }
        return OP_COMPLETE;
    }
    part.flags &= ~(mask & CHOREO_PART_KEEP_WHEN_BUSY);
    if (mask & CHOREO_PART_HOLD) {
        part.flags &= ~CHOREO_PART_HOLD;
        if (validPlayer(part.player) && !isBusy(part.player) && !(part.flags & CHOREO_PART_HOLD) &&
            PLAYER_getScriptState(part.player) != SCRIPTHOOK_NOW && !takeControl(part))
            part.flags |= CHOREO_PART_SUSPENDED;
    }
    return OP_COMPLETE;
}

int runOp(ChoreoInstance &in, ChoreoPart &part, int32_t op, int32_t len, bool fresh)
{
    const int64_t operands = (int64_t)part.instruction + CHOREO_OP_SIZE;
    switch (op) {
    case CHOREO_OP_MOVE:
        return opMove(in, part, operands, fresh);
    case CHOREO_OP_RAISE: {
        const uint32_t mask = (uint32_t)rd32(in.blob, operands);
        // Goes into the raised word, not the latched one, so waiting parts see it at the next
        // update whatever their order.
        in.signalsRaised |= mask;
        trace(in, part, CHOREO_TRACE_RAISE, 0, 0, nullptr, mask);
        return OP_COMPLETE;
    }
    case CHOREO_OP_WAIT_SIGNALS:
        // The mask is copied once and each signal seen is struck off, so the signals may come in
        // different updates. With mask 5, signal 1 leaves 4, and signal 4 later completes the
        // wait.
        if (part.opState == 0) {
            part.work[0] = rd32(in.blob, operands);
            part.opState = 1;
        }
        part.work[0] = (int32_t)((uint32_t)part.work[0] & ~in.signalsLatched);
        return part.work[0] == 0 ? OP_COMPLETE : OP_WAIT;
    case CHOREO_OP_CONTROL:
        return opControl(in, part, operands);
    case CHOREO_OP_END:
        return OP_END_INSTANCE;
    case CHOREO_OP_FINISH:
        return OP_FINISH_PART;
    case CHOREO_OP_MARK_DONE:
        // The part goes on running after this. The lead needs its own bit because its slot is -1.
        in.doneMask |= part.slot < 0 ? CHOREO_LEAD_DONE : 1u << part.slot;
        return OP_COMPLETE;
    case CHOREO_OP_WAIT_DONE: {
        const uint32_t mask = (uint32_t)rd32(in.blob, operands);
        // Needs all the bits set now. Done bits stay set once raised, unlike signals, which last
        // for one update.
        return (in.doneMask & mask) == mask ? OP_COMPLETE : OP_WAIT;
    }
    case CHOREO_OP_CALLBACK:
        // The callback gets a pointer straight into the blob and the number of bytes behind the
        // operation's header.
        if (in.opCallback)
            in.opCallback(part.player, in.blob + operands, (uint32_t)(len - CHOREO_OP_SIZE));
        return OP_COMPLETE;
    case CHOREO_OP_WAIT_TICKS:
        if (part.opState == 0) {
            part.work[0] = 0;
            part.opState = 1;
        }
        // The frame in which the wait starts counts too. At 2 ticks a frame, a wait of 5 reaches
        // 2, 4, 6 and ends in the third step; a wait of 0 ends at once.
        part.work[0] = (int32_t)((uint32_t)part.work[0] + (uint32_t)AI_getTicksThisFrame());
        return (uint32_t)part.work[0] >= (uint32_t)rd32(in.blob, operands) ? OP_COMPLETE : OP_WAIT;
    case CHOREO_OP_ACTOR: {
        // Bits are set first and cleared after, so a bit in both words ends up clear: flags 1, set
        // 6, clear 3 gives 4. opMove puts the result on the actor.
        part.actorFlags = (part.actorFlags | (uint32_t)rd32(in.blob, operands)) & ~(uint32_t)rd32(in.blob, operands + 4);
        const int32_t speed = rd32(in.blob, operands + 8);
        // -1 leaves the speed unchanged. Another value is also remembered, so that takeControl can
        // apply it again.
        if (speed != -1) {
            part.scriptSpeed = speed;
            if (validPlayer(part.player))
                ACTOR_setDesiredSpeed(AI_players[part.player].actor, speed, 0);
        }
        return OP_COMPLETE;
    }
    default:
        // An opcode not known here is stepped over by its stated length.
        return OP_COMPLETE;
    }
}

// Runs operations until one waits or the part ends.
int runProgram(ChoreoInstance &in, ChoreoPart &part)
{
    // The fresh mark is used up by the first operation run. It concerns a move that was
    // interrupted, and a later operation starts from state 0 anyway.
    bool fresh = (part.flags & CHOREO_PART_FRESH) != 0;
    part.flags &= ~CHOREO_PART_FRESH;
    for (;;) {
        int32_t op, len;
        // Running off the end of the program is a normal way for a part to finish, as is meeting a
        // damaged operation.
        if (!readOp(in, part, &op, &len)) {
            releasePart(part);
            return STEP_FINISHED;
        }
        // A player part whose player is held back or busy waits at an
        // operation that needs him.
        if (part.slot >= 0 && needsControl(op) &&
            (part.flags & (CHOREO_PART_HOLD | CHOREO_PART_BUSY | CHOREO_PART_SUSPENDED)))
            return STEP_RUNNING;
        const int r = runOp(in, part, op, len, fresh);
        fresh = false;
        switch (r) {
        case OP_WAIT:
            return STEP_RUNNING;
        case OP_END_INSTANCE:
            // The part isn't released here: CHOREO_update releases the whole instance on this
            // result.
            return STEP_END;
        case OP_FINISH_PART:
            releasePart(part);
            return STEP_FINISHED;
        default:
            // The next operation starts from state 0 but inherits the work words, so each
            // operation that uses them must set them first. It runs in the same update.
            part.instruction += (uint32_t)len;
            part.opState = 0;
        }
    }
}

// Decides whether a player part may run its program in this update, and moves control between
// script and player when his busy state changes. The lead skips these checks and goes straight to
// runProgram.
int stepPart(ChoreoInstance &in, ChoreoPart &part)
{
    if (part.flags & CHOREO_PART_FINISHED)
        return STEP_FINISHED;
    if (part.slot >= 0) {
        if (!validPlayer(part.player)) {
            releasePart(part);
            return STEP_FINISHED;
        }
        const bool busy = isBusy(part.player);
        // Without the keep-when-busy flag the part ends here and doesn't come back when the player
        // is free again.
        if (busy && !(part.flags & CHOREO_PART_KEEP_WHEN_BUSY)) {
            releasePart(part);
            return STEP_FINISHED;
        }
        // CHOREO_deferredHook clears this flag from the player's side; until then the program
        // stands still.
        if (part.flags & CHOREO_PART_SUSPENDED)
            return STEP_RUNNING;
        const bool held = (part.flags & CHOREO_PART_HOLD) != 0;
        // Control is requested at the part's first step, not while binding. If the call returns 2
        // and the part isn't held, the part waits as suspended.
        if (part.flags & CHOREO_PART_CONTROL_PENDING) {
            part.flags &= ~CHOREO_PART_CONTROL_PENDING;
            int r = PLAYER_takeScriptControl(part.player, CHOREO_directHook, CHOREO_deferredHook, &part, held);
            if (r == 2 && !held) {
                part.flags |= CHOREO_PART_SUSPENDED;
                return STEP_RUNNING;
            }
        }
        int32_t op, len;
        if (!readOp(in, part, &op, &len)) {
            releasePart(part);
            return STEP_FINISHED;
        }
        const bool needs = needsControl(op);
        // A held part still gets past this point with an operation that doesn't need the player,
        // such as raising a signal.
        if (held && needs)
            return STEP_RUNNING;
        if (busy) {
            // The busy flag marks the change, so control is handed over once and not at every
            // step.
            if (!(part.flags & CHOREO_PART_BUSY)) {
                part.flags |= CHOREO_PART_BUSY;
                deferControl(part);
            }
            if (needs)
                return STEP_RUNNING;
        } else if (part.flags & CHOREO_PART_BUSY) {
            part.flags &= ~CHOREO_PART_BUSY;
            // The busy mark is already gone, but control stays with the player as long as the hold
            // lasts.
            if (held)
                return STEP_RUNNING;
            if (!takeControl(part)) {
                part.flags |= CHOREO_PART_SUSPENDED;
                return STEP_RUNNING;
            }
            // Makes a move that was under way send its target again.
            if (needs)
                part.flags |= CHOREO_PART_FRESH;
        }
    }
    return runProgram(in, part);
}

// The player parts: bound in role order until one finds nobody.
void bindParts(ChoreoInstance &in, int64_t leadRecord)
{
    // Players held by other scripts are marked first, so that the nearest-player searches below
    // pass them over.
    for (int t = 0; t < 2; t++)
        for (int n = 0; n < AI_TEAM_PLAYERS; n++)
            if (CHOREO_held[t] & (1u << n))
                AI_players[t * AI_TEAM_PLAYERS + n].flags |= PLAYERFLAG_SKIP_SEARCH;
    // A copy that starts with the players already held: the marks of old and new ones can be
    // removed from it at the end, and CHOREO_held stays untouched until the result is known.
    uint32_t work[2] = {CHOREO_held[0], CHOREO_held[1]};
    const int side = AI_teams[in.owner].side;
    const int mirror = in.orientation & 1, flip = (in.orientation >> 1) & 1;
    // The first role is found relative to the lead record, and each later one relative to the role
    // before it.
    int64_t role = leadRecord + rd32(in.blob, leadRecord + 8);
    uint32_t bound = 0;
    for (uint32_t i = 0; i < in.partCount; i++) {
        ChoreoPart &part = in.parts[i];
        // Parts left without a player by any of these exits are finished at their first step by
        // stepPart.
        if (!fits(in.length, role, CHOREO_ROLE_SIZE) || !setArea(part, in, role))
            break;
        const uint16_t kind = rd16(in.blob, role + 12);
        const uint16_t initial = rd16(in.blob, role + 14);
        const int32_t flags = rd32(in.blob, role + 20);
        int player = AI_NONE;
        // Kind 1 names the player by a role code; kind 0 takes the one nearest to a point worked
        // out from the script.
        if (kind == 1) {
            player = CHOREO_resolvePlayer(side, rd32(in.blob, role + 16));
        } else if (kind == 0) {
            const int32_t resolved = rd32(in.blob, role + 24);
            // The word at 24 wins when it isn't 0, otherwise the one at 16 gives the point chain.
            const int32_t chain = resolved ? resolved : rd32(in.blob, role + 16);
            const WorldPos origin{0, 0, 0};
            WorldPos p{};
            if (CHOREO_walkPointSteps(in.blob, in.length, in.base, side, mirror, flip, flags & 1, chain, &origin,
                                      &p)) {
                // Bit 1 of the role's flags searches the opponents instead of the owner's team.
                const int team = (flags & 2) ? AI_teams[in.owner].opponent & 1 : in.owner;
                player = TEAM_findNearestFree(&p, team, -1);
                // With no free player near the point, the wider search may still supply one.
                if (player < 0)
                    player = TEAM_findNearestToPoint(&p, team, -1, nullptr);
            }
        }
        if (!validPlayer(player))
            break;
        part.player = player;
        part.scriptSpeed = ACTOR_getRunSpeed(AI_players[player].actor);
        // Cleared for a bound part, so that a wait-done operation really waits for it.
        in.doneMask &= ~(1u << i);
        // Set straight away, so the search for the next role doesn't choose the same player.
        AI_players[player].flags |= PLAYERFLAG_SKIP_SEARCH;
        heldSet(player, true, work);
        // Of the initial flags in the data, just these two are accepted.
        part.flags = CHOREO_PART_CONTROL_PENDING | (initial & (CHOREO_PART_KEEP_WHEN_BUSY | CHOREO_PART_HOLD));
        bound++;
        const int32_t next = rd32(in.blob, role + 8);
        // The last role may end the chain with 0; before that, a link that doesn't lead forward
        // stops the binding.
        if (next <= 0 && i + 1 < in.partCount)
            break;
        role += next;
    }
    // The marks were needed for the searches above alone and are removed again, also when the
    // binding stopped early.
    for (int t = 0; t < 2; t++)
        for (int n = 0; n < AI_TEAM_PLAYERS; n++)
            if (work[t] & (1u << n))
                AI_players[t * AI_TEAM_PLAYERS + n].flags &= ~PLAYERFLAG_SKIP_SEARCH;
    // The new holds count only if each part found a player; otherwise CHOREO_held keeps its old
    // value.
    if (bound == in.partCount) {
        CHOREO_held[0] = work[0];
        CHOREO_held[1] = work[1];
    }
}

} // namespace

// ---- references and paths ----

int CHOREO_resolvePoint(int side, int flip, int code, const WorldPos *current, WorldPos *out)
{
    // Returns 1 without writing out, so the caller's starting value stands as the point.
    if (code < 4 || code > 43)
        return 1;
    // The code holds the kind from bit 2 up, the end in bit 1 (set for the given side's own) and
    // the x half in bit 0. Code 27 is kind 6 with both bits set: at flip 0, side 1 gets x negative
    // and z positive, side 0 the reverse, a half turn apart.
    const int kind = code >> 2;
    const int b = (code & 1) ^ (flip & 1);
    const int S = (code & 2) ? side : 1 - side;
    const int zs = sgn(S == 1);
    const int xs = sgn((b ^ (side == 1 ? 1 : 0)) == 1);
    const PitchGeometry &g = PITCH_geometry;
    switch (kind) {
    case CHOREO_REF_WALL_END:
        *out = AI_state.wallPoints[b ? 0 : 2];
        break;
    case CHOREO_REF_WALL_MIDDLE:
        *out = AI_state.wallPoints[1];
        break;
    case CHOREO_REF_RESTART_SPOT:
        *out = BALL_state.restartSpot;
        break;
    case CHOREO_REF_BALL:
        BALL_getPosition(&out->x, &out->y, &out->z);
        break;
    case CHOREO_REF_GOAL_POST:
        *out = WorldPos{xs * g.goalHalfWidth, 0, zs * g.halfLength};
        break;
    case CHOREO_REF_GOAL_CENTRE:
        *out = WorldPos{0, 0, zs * g.halfLength};
        break;
    case CHOREO_REF_BALL_PLAYER: {
        const int who = AI_teams[teamOfSide(S)].slots[ROLE_BALL_PLAYER];
        // Without a ball player the reference fails, and with it the whole point chain.
        if (!validPlayer(who))
            return 0;
        const WorldPos *at = ACTOR_getPosition(AI_players[who].actor);
        if (!at)
            return 0;
        *out = *at;
        break;
    }
    case CHOREO_REF_TOUCHLINE:
        *out = WorldPos{xs * g.halfWidth, 0, current->z};
        break;
    case CHOREO_REF_GOAL_LINE:
        *out = WorldPos{current->x, 0, zs * g.halfLength};
        break;
    default: // CHOREO_REF_CORNER
        *out = WorldPos{xs * g.halfWidth, 0, zs * g.halfLength};
        break;
    }
    return 1;
}

int CHOREO_walkPointSteps(const uint8_t *blob, uint32_t length, uint32_t base, int side, int mirror, int flip,
                          int absolute, int32_t chain, const WorldPos *start, WorldPos *out)
{
    // Each step shifts the point or replaces it, and its last word leads to the next step, counted
    // from base; 0 ends the chain. On failure out is left unwritten.
    WorldPos c{start->x, 0, start->z};
    int64_t step = (int64_t)base + chain;
    for (int n = 0;; n++) {
        if (n >= MAX_CHAIN_STEPS || !fits(length, step, CHOREO_STEP_SIZE))
            return 0;
        const int16_t kind = rd16s(blob, step);
        const int16_t refA = rd16s(blob, step + 2), refB = rd16s(blob, step + 4), refC = rd16s(blob, step + 6);
        const int32_t v1 = rd32(blob, step + 12), v2 = rd32(blob, step + 16);
        const int32_t next = rd32(blob, step + 20);
        WorldPos a{0, 0, 0};
        if (refA && !CHOREO_resolvePoint(side, flip, refA, &c, &a))
            return 0;
        WorldPos d{0, 0, 0};
        if (kind == 1) {
            // In kind 1, v1 is a distance and v2 a heading measured from the line between the two
            // references. The references are already flipped, so v2 alone still has to be
            // reversed.
            Heading h = v2;
            if (flip)
                h = -ACTOR_normHeading(h);
            WorldPos bp{0, 0, 0};
            if (refB && !CHOREO_resolvePoint(side, flip, refB, &c, &bp))
                return 0;
            const Heading ab = MATH_atan2(bp.x - a.x, bp.z - a.z);
            // The mask wraps the sum into one turn: 900 + 200 gives 76.
            GEOM_headingVector(v1, (h + ab) & 0x3FF, &d);
        } else {
            // Mirroring is a half turn and reverses both axes, flipping reverses x alone. An
            // offset of (100, 40) mirrored is (-100, -40), and flipped as well (100, -40).
            d.x = mirror ? -v1 : v1;
            d.z = mirror ? -v2 : v2;
            if (flip)
                d.x = -d.x;
        }
        if (!absolute) {
            c.x += d.x;
            c.z += d.z;
        } else {
            // The third reference replaces the first as the base; when it is 0, the first one
            // stays.
            if (refC && !CHOREO_resolvePoint(side, flip, refC, &c, &a))
                return 0;
            c.x = a.x + d.x;
            c.z = a.z + d.z;
        }
        if (!next)
            break;
        step = (int64_t)base + next;
    }
    *out = WorldPos{c.x, 0, c.z};
    return 1;
}

int CHOREO_resolvePlayer(int side, int code)
{
    const int role = code >> 1;
    // Bit 0 set means the team defending the given side, clear the other one; the role sits above
    // it.
    const int team = (code & 1) ? teamOfSide(side) : teamOfSide(1 - side);
    const AITeam &t = AI_teams[team];
    // The taker and the planned receiver count just in the play states from kick-off to shoot-out
    // kick; outside them these roles give nobody.
    const bool restart = AI_state.playState >= PLAYSTATE_KICK_OFF && AI_state.playState <= PLAYSTATE_SHOOTOUT_KICK;
    int player = AI_NONE;
    switch (role) {
    case CHOREO_ROLE_KEEPER:
        player = TEAM_findKeeper(team);
        break;
    case CHOREO_ROLE_PASS_TARGET:
        player = t.slots[ROLE_PASS_RECEIVER];
        break;
    case CHOREO_ROLE_BALL_PLAYER:
        player = t.slots[ROLE_BALL_PLAYER];
        break;
    case CHOREO_ROLE_BALL_HOLDER:
        // Whoever holds the ball, of either team: the team bit has no effect here.
        player = BALL_state.holder;
        break;
    case CHOREO_ROLE_TAKER:
        player = restart ? AI_state.restartTaker : AI_NONE;
        break;
    case CHOREO_ROLE_PLANNED_RECEIVER:
        player = restart ? AI_state.plannedReceiver : AI_NONE;
        break;
    default:
        break;
    }
    return validPlayer(player) ? player : AI_NONE;
}

void CHOREO_planPath(const WorldPos *from, const WorldPos *target, int32_t curve, int finalMode, ChoreoPath *path)
{
    *path = ChoreoPath{};
    path->finalMode = (int16_t)finalMode;
    path->target = WorldPos{target->x, 0, target->z};
    const int32_t d = GEOM_approxLength(target->x - from->x, target->z - from->z);
    if (curve > MAX_CURVE)
        curve = MAX_CURVE;
    if (curve < -MAX_CURVE)
        curve = -MAX_CURVE;
    const int32_t mag = std::abs(curve);
    // Short runs go straight unless the bend is sharp: 40 units at curve 100 is straight, 40 at
    // curve 220 is still curved.
    if (curve == 0 || (d < STRAIGHT_RUN && mag < STRAIGHT_CURVE)) {
        path->kind = 0;
        return;
    }
    path->kind = 1;
    const Heading h = MATH_atan2(target->x - from->x, target->z - from->z);
    // (d / 2) / cos in 16.16, truncated to whole units.
    const int32_t reach = MATH_fixdiv64(d / 2, MATH_cos(mag));
    WorldPos k{};
    // Puts the control point beside the middle of the straight line. For a run of 400 at curve
    // 128, an eighth of a turn, reach is 200 / 0.707 = 282, which lies about 200 along and 200 to
    // the side.
    GEOM_pointAt(from, reach, (h + curve) & 0x3FF, &k);
    k.y = 0;
    // Longer runs get a higher level: a distance of 100 gives 1, 300 gives 2, and from 512 on it
    // is 3.
    int32_t level = d / CURVE_LEVEL_RUN + 1;
    if (level > MAX_CURVE_LEVEL)
        level = MAX_CURVE_LEVEL;
    const WorldPos f{from->x, 0, from->z};
    GEOM_beginCurveStep(&f, &path->target, &k, &path->curve, level);
}

int CHOREO_nextPathPoint(ChoreoPath *path, WorldPos *out)
{
    // A straight path has one point, the target, which is also its last.
    if (path->kind == 0) {
        *out = path->target;
        return 1;
    }
    // GEOM_curveStep's 0 becomes 1 here, the sign to opMove that this is the last point.
    return GEOM_curveStep(&path->curve, out) == 0 ? 1 : 0;
}

// ---- the registry and the pool ----

void CHOREO_init()
{
    ready = true;
    // This wipes the state without releasing players or calling end callbacks; CHOREO_stopAll does
    // that for running scripts.
    CHOREO_held[0] = CHOREO_held[1] = 0;
    for (int i = 0; i < CHOREO_MAX_SCRIPTS; i++)
        scripts[i] = ScriptEntry{i, 0, false, nullptr, 0};
    for (int i = 0; i < CHOREO_MAX_INSTANCES; i++) {
        instances[i] = ChoreoInstance{};
        instances[i].id = i;
        instances[i].scriptId = -1;
    }
}

int CHOREO_registerScript(const uint8_t *blob, uint32_t length)
{
    if (!ready)
        CHOREO_init();
    if (!blob || length < CHOREO_HEADER_SIZE)
        return -1;
    const int32_t parts = rd32(blob, 8);
    // The parts of an instance are a fixed array, so a script with more of them is refused here.
    if (parts < 0 || parts > CHOREO_MAX_PARTS)
        return -1;
    for (ScriptEntry &e : scripts)
        if (!e.registered) {
            e.registered = true;
            e.running = 0;
            e.blob = blob;
            e.length = length;
            return e.id;
        }
    return -1;
}

int CHOREO_unregisterScript(int id, int force)
{
    // Returns 0 for an id that isn't registered, 1 when the script is running and force is off,
    // and 2 once it is removed.
    if (!ready || id < 0 || id >= CHOREO_MAX_SCRIPTS || !scripts[id].registered)
        return 0;
    ScriptEntry &e = scripts[id];
    if (e.running) {
        if (!force)
            return 1;
        // Must come before the entry is cleared, because the instances read the blob through their
        // own pointers.
        for (ChoreoInstance &in : instances)
            if (in.scriptId == id)
                releaseInstance(in);
    }
    if (e.blob) {
        e.registered = false;
        e.blob = nullptr;
        e.length = 0;
    }
    return 2;
}

int CHOREO_start(int ownerTeam, ChoreoOpCallback opCallback, ChoreoEndCallback endCallback, int scriptId)
{
    if (!ready)
        return -1;
    ChoreoInstance *free = nullptr;
    for (ChoreoInstance &in : instances)
        if (in.scriptId < 0) {
            free = &in;
            break;
        }
    if (!free || scriptId < 0 || scriptId >= CHOREO_MAX_SCRIPTS || !scripts[scriptId].registered ||
        !scripts[scriptId].blob || ownerTeam < 0 || ownerTeam > 1)
        return -1;
    const ScriptEntry &e = scripts[scriptId];
    const uint8_t *blob = e.blob;
    const int side = AI_teams[ownerTeam].side;

    // Orientation, before anything changes.
    const uint16_t hflags = rd16(blob, 12);
    WorldPos zero{0, 0, 0}, p{0, 0, 0};
    // The header's reference point tells which half of the pitch, in x, the script is to be played
    // on.
    if (!CHOREO_resolvePoint(side, 0, rd16s(blob, 14), &zero, &p))
        return -1;
    int flip = (hflags & 1) ? p.x < 0 : p.x >= 0;
    const int mirror = ((hflags >> 1) & 1) != (side & 1);
    // Mirroring already reverses x, so the flip is inverted to make up for it. With header flags
    // 1, the point at x 300 and an owner on side 1, flip goes from 0 to 1, and a script offset of
    // +100 in x stays +100.
    if (mirror)
        flip = !flip;

    ChoreoInstance &in = *free;
    const int id = in.id;
    in = ChoreoInstance{};
    in.id = id;
    in.scriptId = -1;
    in.owner = ownerTeam;
    in.blob = blob;
    in.length = e.length;
    const int64_t base = rd32(blob, 4);
    in.base = fits(e.length, base, 0) ? (uint32_t)base : e.length;
    in.partCount = (uint32_t)rd32(blob, 8);
    in.opCallback = opCallback;
    in.endCallback = endCallback;
    // Slots start as done and bindParts clears the bits of the parts it binds, so waiting on an
    // unused slot doesn't block.
    in.doneMask = 0xFFFFFFFFu;
    in.orientation = (uint32_t)mirror | ((uint32_t)flip << 1);

    clearPart(in.lead, &in, -1);
    for (int i = 0; i < CHOREO_MAX_PARTS; i++)
        clearPart(in.parts[i], &in, i);
    const int64_t lead = rd32(blob, 0);
    if (fits(e.length, lead, CHOREO_LEAD_SIZE) && setArea(in.lead, in, lead))
        bindParts(in, lead);
    else
        in.lead.instruction = e.length; // a broken script ends at its first step

    scripts[scriptId].running++;
    // Set last: until now the slot still counts as free.
    in.scriptId = scriptId;
    return id;
}

int CHOREO_isLeadDone(int instanceId)
{
    if (!ready || instanceId < 0 || instanceId >= CHOREO_MAX_INSTANCES)
        return 0;
    const ChoreoInstance &in = instances[instanceId];
    // Also 0 once the instance has been released, so 0 doesn't prove that the lead is still
    // running.
    return in.scriptId >= 0 && (in.lead.flags & CHOREO_PART_FINISHED) ? 1 : 0;
}

void CHOREO_update()
{
    if (!ready)
        return;
    for (ChoreoInstance &in : instances) {
        if (in.scriptId < 0)
            continue;
        // Signals raised in one update are seen by all parts in the next and then dropped. Without
        // this step, the order of the parts would decide who sees them.
        in.signalsLatched = in.signalsRaised;
        in.signalsRaised = 0;
        int r = stepPart(in, in.lead);
        trace(in, in.lead, CHOREO_TRACE_STEP, r, 0, nullptr, 0);
        if (r == STEP_END) {
            releaseInstance(in);
            continue;
        }
        uint32_t finished = 0;
        bool ended = false;
        for (uint32_t i = 0; i < in.partCount; i++) {
            r = stepPart(in, in.parts[i]);
            trace(in, in.parts[i], CHOREO_TRACE_STEP, r, 0, nullptr, 0);
            if (r == STEP_END) {
                ended = true;
                // The remaining parts aren't stepped any more in this update.
                break;
            }
            if (r == STEP_FINISHED)
                finished++;
        }
        // The player parts decide the end: a finished lead doesn't stop them, and a running lead
        // doesn't keep the instance alive once they are finished.
        if (ended || finished == in.partCount)
            releaseInstance(in);
    }
}

void CHOREO_stopAll()
{
    if (!ready)
        return;
    for (ChoreoInstance &in : instances)
        if (in.scriptId >= 0)
            releaseInstance(in);
}

void CHOREO_purge()
{
    // Stopping first lets the end callbacks run while the scripts are still registered.
    CHOREO_stopAll();
    for (int i = 0; i < CHOREO_MAX_SCRIPTS; i++)
        CHOREO_unregisterScript(i, 1);
}

const ChoreoInstance *CHOREO_getInstance(int id)
{
    if (!ready || id < 0 || id >= CHOREO_MAX_INSTANCES)
        return nullptr;
    // A free slot is returned as well; its scriptId is then negative.
    return &instances[id];
}

void CHOREO_setTracer(ChoreoTracer t)
{
    tracer = t;
}

// ---- the player's hooks ----

int CHOREO_directHook(int player, void *context, int action, PlayerScriptReply *reply)
{
    (void)action;
    // In an action of open play the script keeps the player. In another action the reply names the
    // deferred hook, and the part is suspended until that hook gives him back.
    if (!validPlayer(player) || (AI_players[player].flags & PLAYERFLAG_OPEN_PLAY))
        return 0;
    ChoreoPart *part = static_cast<ChoreoPart *>(context);
    reply->fn = CHOREO_deferredHook;
    reply->context = part;
    if (part)
        part->flags |= CHOREO_PART_SUSPENDED;
    return 1;
}

int CHOREO_deferredHook(int player, void *context, int action, PlayerScriptReply *reply)
{
    (void)action;
    ChoreoPart *part = static_cast<ChoreoPart *>(context);
    reply->context = part;
    // Refuses while the player is busy or the part is held, so the script stays suspended and the
    // hook can be asked again.
    if (!part || !validPlayer(player) || isBusy(player) || (part->flags & CHOREO_PART_HOLD))
        return 0;
    part->flags &= ~CHOREO_PART_SUSPENDED;
    // While suspended he may have been given another target, so opMove has to issue its own again.
    part->flags |= CHOREO_PART_FRESH;
    reply->fn = CHOREO_directHook;
    return 3;
}
