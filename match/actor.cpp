/*
 * Keeps a fixed table of actors and moves each one by one of two routes. In locomotion, turning
 * and speed rules move the actor and its clip is made to follow; in a one-shot or scripted clip,
 * the clip's root motion moves the actor. The motion system calls back into the stand, locomotion,
 * one-shot and scripted handlers, which pick the next clip, and the handler now installed is the
 * actor's transition state. ACTOR_init comes first, since it clears the callbacks and links the
 * clips; ACTOR_advanceAll then sets the clock step and head-turn allowance that ACTOR_update works
 * with.
 */
#include "match/actor.h"

#include "cmn/big.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "match/face.h"
#include "match/rng.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ACTOR_SANITIZER_STACK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by this macro, Clang by __has_feature above. Should both apply,
// the two definitions are identical, which the preprocessor accepts.
#define ACTOR_SANITIZER_STACK 1
#endif
#ifdef ACTOR_SANITIZER_STACK
#include <sanitizer/common_interface_defs.h>
#endif

// An index into this table is the actor number used by the whole interface. A null slot is free;
// ACTOR_create fills slots and ACTOR_destroy empties them.
AIActor *ACTOR_table[ACTOR_MAX];
// The target getters return its address when there is no such actor, so their result can be read
// without a null test.
const WorldPos ACTOR_noPoint = {0, 0, 0};

namespace {

// A list of scene clips lent by the caller. The array is not copied, so it must outlive its
// registration; a null list marks the slot as free.
struct SceneSlot {
    ActorSceneEntry *list;
    int count;
};

// Hooks into the rest of the game. Each may be null, and each use tests for that first.
struct Callbacks {
    int (*idleFlags)();
    void (*carryBall)(const Fixed point[3]);
    Fixed (*tickFraction)();
    int (*ticksThisFrame)();
    int (*isBallHolder)(int actor);
    int (*frameCount)();
    int (*ballWindowEnd)();
};

// The working copy of the built-in table. Linking changes flags, blend lengths and heading offsets
// in place, so ACTOR_initAnims copies the table afresh before it links.
AnimDef g_rows[ANIM_ROWS];
// While this is false, ACTOR_checkAnim answers ANIM_NOT_READY and ACTOR_playAnim cuts instead of
// blending.
bool g_ready = false;
void *g_bank = nullptr;
// Stands in as the actor's row while a scene clip plays, because scene clips have no row of their
// own.
AnimDef *g_defaultRow = nullptr;
MotionPose g_pose;
int g_headTurnLimit = 0;
int g_heap = 0;
// One request shared by all plays. Each player clears and fills it immediately before MOTION_play,
// so nothing between those two steps may start another clip.
MotionPlayRequest g_request;
SceneSlot g_scenes[ACTOR_SCENE_SLOTS];
// The slot that took the last list; the next search for a free slot begins here.
int g_sceneCursor = 0;
Callbacks g_cb;

AIActor *get(int actor)
{
    // The one gate for actor numbers: out of range and empty slots both give null, and the callers
    // test for that alone.
    return actor >= 0 && actor < ACTOR_MAX ? ACTOR_table[actor] : nullptr;
}

// Movement is judged by speed alone, so many choices between travel heading and facing hang on
// velocity.dist being exactly 0.
bool moving(const AIActor *a) { return a->velocity.dist != 0; }

int g_farPoints = 0;

// A whole-unit coordinate taken inside the world, and in 16.16. A point
// beyond it is a fault of whoever computed it: the first of a match is
// reported (with the calling stack in the sanitizer builds) and all are
// counted for the tools that watch a match.
int32_t inWorld(int32_t units)
{
    if (units >= -ACTOR_WORLD_LIMIT && units <= ACTOR_WORLD_LIMIT)
        return units;
    // The count is tested before it is raised, so the first far point alone is printed while later
    // ones are still counted. clearModuleState starts the count again.
    if (g_farPoints++ == 0) {
        PRINT_print(PRINT_ALERT, "ACTOR: a point %d units from the centre, beyond the world, taken at its edge\n",
                    (int)units);
#ifdef ACTOR_SANITIZER_STACK
        __sanitizer_print_stack_trace();
#endif
    }
    return units < 0 ? -ACTOR_WORLD_LIMIT : ACTOR_WORLD_LIMIT;
}
// The clamp must come before the multiplication: a coordinate beyond 32767 whole units has no
// 16.16 form in 32 bits.
Fixed worldFixed(int32_t units) { return inWorld(units) * FIXED_ONE; }

// The difference a - b of two 16.16 world coordinates, held inside 32 bits
// whatever they are.
Fixed worldDelta(Fixed a, Fixed b) { return (Fixed)std::clamp<int64_t>((int64_t)a - b, INT32_MIN, INT32_MAX); }

// The linked row of an index, without the missing-clip report.
AnimDef *linkedRow(int anim)
{
    if (anim < 0 || anim >= ANIM_ROWS)
        return nullptr;
    AnimDef *row = &g_rows[anim];
    // Every valid index has a row, but it can be played only with a loaded clip. Callers therefore
    // read null as "nothing to play or measure".
    return MOTION_isAnimLoaded(row->motion) ? row : nullptr;
}

// The row of an index passed through ACTOR_checkAnim.
AnimDef *checkedRow(int anim) { return linkedRow(ACTOR_checkAnim(anim)); }

// The 8.8 time of a frame code in the locked clip; negative when it has none.
int32_t codeTime(const MotionAnim *clip, int code)
{
    // Codes from 0 up are plain frame numbers, so frame 12 becomes 3072.
    if (code >= 0)
        return code * 256;
    MotionClipInfo ci;
    MOTION_clipInfo(clip, &ci);
    switch (code) {
    case ACTOR_AT_FIRST_EVENT:
        // A clip without a first event holds a negative number here, so the time turns out
        // negative and the callers take it as none.
        return ci.firstEvent * 256;
    case ACTOR_AT_LAST_EVENT:
        // The last event lies two frames before the last marker: marker 30 gives frame 28, or
        // 7168. A marker below 2 gives a negative time, again meaning none.
        return (ci.lastMarker - 2) * 256;
    case ACTOR_AT_KEY_FRAME:
        return (ci.keyFrame >= 0 ? ci.keyFrame : ci.firstEvent) * 256;
    case ACTOR_AT_END:
        // The clip length is in 8.8 already, unlike the marker frames, so it is not multiplied.
        return MOTION_getClipLength(clip);
    default:
        return -1;
    }
}

// Reads the root or ball point at a time, mirrored when the row is. Another value of which gives
// the origin, so travel can measure from a clip's own zero point.
void endPoint(const AnimDef *row, int32_t time, int which, Fixed out[3])
{
    int mirrored = (row->flags & ANIMFLAG_MIRRORED) != 0;
    if (which == ACTOR_POINT_ROOT)
        MOTION_getRootAt(row->motion, time, mirrored, out);
    else if (which == ACTOR_POINT_BALL)
        MOTION_getBallAtKey(row->motion, time, mirrored, out);
    else
        out[0] = out[1] = out[2] = 0;
}

// Measures how far and which way a point of the clip moves between two moments. Returns the whole
// frames between them, or -1. The outputs are zeroed before the first exit because several callers
// use them without looking at the result.
int travel(AnimDef *row, int from, int to, int fromPoint, int toPoint, int *distance, int *heading)
{
    *distance = *heading = 0;
    if (!row)
        return -1;
    MOTION_lockClip(row->motion);
    int32_t t1 = codeTime(row->motion, from), t2 = codeTime(row->motion, to);
    // Equal moments are allowed and give 0 frames, while a span running backwards is refused. This
    // exit has to unlock as well, since the lock is already held.
    if (t1 < 0 || t2 < 0 || t2 < t1) {
        MOTION_unlockClip(row->motion);
        return -1;
    }
    Fixed a[3], b[3];
    endPoint(row, t1, fromPoint, a);
    endPoint(row, t2, toPoint, b);
    // The two points are copies, so the clip can be released before the arithmetic.
    MOTION_unlockClip(row->motion);
    Fixed dx = b[0] - a[0], dz = b[2] - a[2];
    // Only whole units are measured. A shift of 0.75 by 0.5 units counts as no movement, and its
    // heading is then set to 0 rather than taken from a direction that means little.
    int32_t ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
    *distance = MATH_fixlength(ax >> 16, az >> 16);
    *heading = *distance ? ACTOR_normHeading(MATH_atan2(dx, dz) + row->headingOffset) : 0;
    return (t2 - t1) / 256;
}

int rootHeading(AnimDef *row, int at)
{
    // 1024 is one full turn and serves as the mark for "no heading". Callers compare against it
    // before they use the result.
    if (!row)
        return 1024;
    MOTION_lockClip(row->motion);
    int32_t t = codeTime(row->motion, at);
    int h = 1024;
    if (t >= 0)
        h = ACTOR_normHeading(MOTION_getKeyHeading(row->motion, t, (row->flags & ANIMFLAG_MIRRORED) != 0) +
                              row->headingOffset);
    MOTION_unlockClip(row->motion);
    return h;
}

// Height of the ball point less 8 units, in whole units. A point at 20.5 gives 12; one at 5 gives
// -3, or 0 with clampLow. A missing row or time gives -1.
int ballHeight(AnimDef *row, int at, int clampLow)
{
    if (!row)
        return -1;
    MOTION_lockClip(row->motion);
    int32_t t = codeTime(row->motion, at);
    int h = -1;
    if (t >= 0) {
        Fixed p[3];
        MOTION_getBallAtKey(row->motion, t, (row->flags & ANIMFLAG_MIRRORED) != 0, p);
        h = clampLow && p[1] < 8 * FIXED_ONE ? 0 : (p[1] >> 16) - 8;
    }
    MOTION_unlockClip(row->motion);
    return h;
}

// Length in whole frames, with any part of a frame dropped; 0 tells callers there is no clip.
int animLength(AnimDef *row)
{
    if (!row)
        return 0;
    MOTION_lockClip(row->motion);
    int n = MOTION_getClipLength(row->motion) / 256;
    MOTION_unlockClip(row->motion);
    return n;
}

// Clip header values of a linked row; -1 when the row has no clip.
bool clipInfo(int anim, MotionClipInfo *ci)
{
    // Goes through linkedRow, so asking about a missing clip prints nothing. The result says
    // whether ci was filled, and the values are copies that stay usable after the unlock.
    AnimDef *row = linkedRow(anim);
    if (!row || !MOTION_lockClip(row->motion))
        return false;
    MOTION_clipInfo(row->motion, ci);
    MOTION_unlockClip(row->motion);
    return true;
}

// The stored scale counts only while switched on; otherwise the ball point is read at scale 1.0.
Fixed ballScale(const AIActor *a) { return a->bodyScaleOn ? a->bodyScale : FIXED_ONE; }

// Returns the module to its state before loading. The rows, the heap number, the callbacks and the
// actors are left alone, so ACTOR_initAnims has to deal with the rows and heap itself.
void clearModuleState()
{
    g_headTurnLimit = 0;
    std::memset(&g_request, 0, sizeof g_request);
    MOTION_identityPose(&g_pose);
    g_bank = nullptr;
    g_defaultRow = nullptr;
    std::memset(g_scenes, 0, sizeof g_scenes);
    g_sceneCursor = 0;
    g_ready = false;
    g_farPoints = 0;
}

// The motion pool is gone: no actor keeps a chain into it.
void dropChains()
{
    // Actors keep their animRow, which points into the static g_rows and stays valid. Only the
    // pointer into the motion pool has to go.
    for (AIActor *a : ACTOR_table)
        if (a)
            a->motion = nullptr;
}

} // namespace

// ---- life cycle ----

int ACTOR_init(void *bank, size_t size, int heap)
{
    ACTOR_initConstants();
    int ok = ACTOR_initAnims(bank, size, heap);
    // The callbacks are cleared even when loading failed, so ACTOR_setCallbacks has to be called
    // after this method or its hooks are lost.
    std::memset(&g_cb, 0, sizeof g_cb);
    return ok;
}

// A null argument keeps the hook already installed, so hooks can be given over several calls. None
// can be removed this way; ACTOR_init clears them all at once.
void ACTOR_setCallbacks(int (*idleFlags)(), void (*carryBall)(const Fixed point[3]), Fixed (*tickFraction)(),
                        int (*ticksThisFrame)(), int (*isBallHolder)(int actor), int (*frameCount)(),
                        int (*ballWindowEnd)())
{
    if (idleFlags)
        g_cb.idleFlags = idleFlags;
    if (carryBall)
        g_cb.carryBall = carryBall;
    if (tickFraction)
        g_cb.tickFraction = tickFraction;
    if (ticksThisFrame)
        g_cb.ticksThisFrame = ticksThisFrame;
    if (isBallHolder)
        g_cb.isBallHolder = isBallHolder;
    if (frameCount)
        g_cb.frameCount = frameCount;
    if (ballWindowEnd)
        g_cb.ballWindowEnd = ballWindowEnd;
}

// Takes the lowest free slot and returns its number, or -1 when the table is full or memory runs
// out.
int ACTOR_create()
{
    for (int i = 0; i < ACTOR_MAX; i++) {
        if (ACTOR_table[i])
            continue;
        auto *a = static_cast<AIActor *>(MEM_alloc("AI:ACTOR DEF", (int)sizeof(AIActor), g_heap));
        if (!a)
            return -1;
        // Zeroed memory is a valid idle state: no row, no motion chain, no chooser and no flags.
        // ACTOR_place later supplies the pose and the standing clip.
        std::memset(a, 0, sizeof *a);
        ACTOR_table[i] = a;
        return i;
    }
    return -1;
}

int ACTOR_destroy(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return 0;
    MEM_free(a);
    // The number is free again at once, so the next ACTOR_create may hand it to a different actor.
    ACTOR_table[actor] = nullptr;
    return 1;
}

AIActor *ACTOR_get(int actor) { return get(actor); }

int ACTOR_farPoints() { return g_farPoints; }

// Puts an actor at rest at a point, standing, and makes the point its own target. With fullReset
// it also forgets what it was playing, so the standing clip starts a new chain.
void ACTOR_place(int actor, int fullReset, const WorldPos *point)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return;
    if (fullReset) {
        // With the row cleared, ACTOR_playAnim cannot take its shortcut for an animation that is
        // already playing.
        a->animRow = nullptr;
        a->nextAnimChooser = nullptr;
        a->motion = nullptr;
        // Heads are turned in 1024ths of a circle, so -6 is about two degrees. ACTOR_setHeadDroop
        // gives the same value for 0.
        a->droopPitch = -6;
    }
    // Standing has to start before the head yaw is set, because the yaw is read from the chain
    // this call leaves in a->motion.
    ACTOR_playAnim(actor, ANIM_STAND, 0, nullptr, 0, 0);
    a->animScaleOn = true;
    a->pose = &g_pose;
    a->headPitch = a->droopPitch;
    a->lookPitch = 0;
    a->headYaw = a->lookYaw = (int16_t)ACTOR_normHeading(MOTION_getHeading(a->motion));
    a->pos.x = worldFixed(point->x);
    a->pos.z = worldFixed(point->z);
    a->timedRun = false;
    if (!a->tempTargetOn && a->ownTarget.x == point->x && a->ownTarget.z == point->z)
        return;
    a->ownTarget.x = inWorld(point->x);
    a->ownTarget.z = inWorld(point->z);
    a->tempTargetOn = false;
    // pos was set from this same point above, so the whole units differ only when the point lay
    // beyond the world and was taken at its edge.
    if (!moving(a) && (a->pos.x >> 16) == point->x && (a->pos.z >> 16) == point->z) {
        a->pos.x = worldFixed(point->x);
        a->pos.z = worldFixed(point->z);
        ACTOR_updateTargetVector(actor);
        Fixed p[3] = {a->pos.x, a->pos.y, a->pos.z};
        MOTION_setPosition(a->motion, p);
    } else {
        ACTOR_updateTargetVector(actor);
    }
    a->locoState = 0;
}

void ACTOR_purgeAnims()
{
    // After this no clip is valid, so the links in the rows and the chains of the actors are
    // dropped too. ACTOR_checkAnim reports ANIM_NOT_READY until ACTOR_initAnims runs again.
    MOTION_purge();
    // No row keeps a link to a clip of the purged bank.
    for (AnimDef &row : g_rows)
        row.motion = nullptr;
    dropChains();
    g_bank = nullptr;
    g_ready = false;
}

// ---- per AI frame ----

void ACTOR_clearPoseCache(int actor)
{
    // ACTOR_getBoneMatrices computes once and then repeats its result until this flag falls.
    // Starting a clip lowers it, but advancing the clock does not, so a caller wanting the new
    // pose must clear it.
    if (AIActor *a = get(actor))
        a->matricesValid = false;
}

void ACTOR_advanceAll(Fixed dt)
{
    // dt is 16.16 ticks. A step of 2.0 allows 18 heading units of head turn and moves the clock by
    // 512 in 8.8; a step below 1.0 gives the head no allowance.
    g_headTurnLimit = 9 * (dt >> 16);
    MOTION_advanceClock(dt >> 8);
}

int ACTOR_getHeadTurnLimit() { return g_headTurnLimit; }

// ---- per actor ----

void ACTOR_setHeadDroop(int actor, int t)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    t = t < 0 ? 0 : t > 14 ? 14 : t;
    // Turns t into t + t/2 degrees, rounds that to 1024ths of a circle and takes off 6. For 14
    // this is 21 degrees, 60 units, so 54; for 0 it is -6.
    a->droopPitch = (int16_t)(((t + t / 2) * 1024 + 180) / 360 - 6);
}

// Moves the ball with the animation. It acts only inside the clip's ball window and while the game
// names this actor as the holder.
void ACTOR_updateCarriedBall(int actor)
{
    AIActor *a = get(actor);
    if (!a || !(a->animFlags & ACTORANIM_BALL_WINDOW) || !a->motion || !g_cb.isBallHolder ||
        !g_cb.isBallHolder(actor))
        return;
    Fixed p[3];
    MOTION_getBallPoint(a->motion, p, ballScale(a));
    // The same 8 units are taken off in ACTOR_endBallWindow, so the last carried point lines up
    // with those before it.
    p[1] -= 8 * FIXED_ONE;
    if (g_cb.carryBall)
        g_cb.carryBall(p);
}

// Starts an animation for an actor and returns the head of its motion chain. blendType 0 uses the
// row's blend-in length, 1 its blend-out and 2 none. forceRootMotion lets the clip drive the
// position even if it is a locomotion row.
MotionState *ACTOR_playAnim(int actor, int anim, int heading, ActorChooser chooser, int blendType,
                            int forceRootMotion)
{
    AIActor *a = get(actor);
    if (!a)
        return nullptr;
    // The same animation again: only its heading follows the actor.
    if (a->animRow && anim == a->animRow->id && !forceRootMotion && blendType != 2) {
        MOTION_setHeading(a->motion, ACTOR_normHeading(a->animRow->headingOffset +
                                                        (moving(a) ? a->travelHeading : a->facing)));
        return a->motion;
    }
    anim = ACTOR_checkAnim(anim);
    // ACTOR_rechooseLoco below can play a clip through this very method. It therefore runs before
    // the actor's fields and the shared request are filled, and it may already have changed
    // animRow.
    AnimDef *row = linkedRow(anim);
    // A locomotion row ends idling at the target first.
    if (row && (row->flags & ANIMFLAG_LOCO))
        ACTOR_rechooseLoco(actor);
    if (!row) {
        // Not a row, or its clip is missing: the playing animation goes on;
        // an actor with nothing playing stands.
        if (a->animRow && a->motion)
            return a->motion;
        row = linkedRow(ANIM_STAND);
        if (!row)
            return a->motion;
    }
    heading = ACTOR_normHeading(heading);

    // Both clips touch the ball across the change: the ball point blends.
    if (a->animRow && g_cb.isBallHolder && g_cb.isBallHolder(actor)) {
        // The blend needs an old clip whose last event reaches its end and a new one whose first
        // event is frame 0. A 40-frame clip with last marker 42 passes, as 42 - 2 is not below 40.
        // ACTOR_endBallWindow switches the blend off.
        MotionClipInfo was, now;
        if (clipInfo(a->animRow->id, &was) && clipInfo(row->id, &now) && was.lastMarker >= 2 &&
            (was.lastMarker - 2) >= animLength(a->animRow) && now.firstEvent == 0)
            MOTION_setBallBlend(1);
    }

    // Must follow the comparison above, which still needs the old row.
    a->animRow = row;
    a->nextAnimChooser = chooser;
    // The flags describe the clip now starting, so those of the last one are wiped and set again
    // from the row. An open ball window is dropped here without telling the game.
    a->animFlags &= (uint8_t) ~(ACTORANIM_SCRIPTED | ACTORANIM_BALL_WINDOW | ACTORANIM_ACTION | ACTORANIM_LOCO |
                                ACTORANIM_ROOT_FORCED);
    if (row->flags & ANIMFLAG_ACTION)
        a->animFlags |= ACTORANIM_ACTION;
    if (row->flags & ANIMFLAG_LOCO)
        a->animFlags |= ACTORANIM_LOCO;
    if (forceRootMotion)
        a->animFlags |= ACTORANIM_ROOT_FORCED;
    // Height offset and drift belong to the clip that was playing; callers that want them must set
    // them after this call.
    a->heightOffset = 0;
    a->driftTicks = 0;

    MotionPlayRequest &r = g_request;
    std::memset(&r, 0, sizeof r);
    r.anim = row->motion;
    r.flags = ((row->flags & ANIMFLAG_MIRRORED) ? (uint32_t)MSTATE_MIRRORED : 0u) |
              ((row->flags & ANIMFLAG_LOOPS) ? (uint32_t)MSTATE_LOOPS : 0u);
    r.animIndex = row->id;
    r.owner = a;
    r.pos[0] = a->pos.x;
    r.pos[2] = a->pos.z;
    // The row's offset turns the clip so that its own direction counts as 0. animHeading keeps the
    // value without the offset, because the headings from travel include it already.
    r.heading = ACTOR_normHeading(row->headingOffset + heading);
    a->animHeading = (int16_t)heading;
    // The callback is the actor's transition state. No stale event reaches
    // a new one-shot callback.
    if (ACTOR_isStandingIdle(actor)) {
        // Standing idle is tested before the kind of row, so even a locomotion clip gets the idle
        // callback once the actor has settled at its target.
        r.callback = ACTOR_standAnimEvent;
    } else if (row->flags & ANIMFLAG_LOCO) {
        r.callback = ACTOR_locoAnimEvent;
    } else {
        r.callback = ACTOR_oneShotAnimEvent;
        if (a->motion)
            a->motion->flags &=
                ~(uint32_t)(MSTATE_PERIODIC | MSTATE_WRAPPED | MSTATE_FIRSTEVENT | MSTATE_LASTEVENT);
    }

    // Before the bank is ready there is no crossfade, whatever type was asked for.
    int blend = !g_ready || blendType == 2 ? 0 : blendType == 1 ? row->blendOut : row->blendIn;
    if (row->flags & ANIMFLAG_LOCO) {
        MOTION_matchPhase(&r, a->motion);
    } else if (a->startFrame > 0) {
        // Frame 10 becomes 2560. A start frame of 0 means none was set, and the clip then begins
        // at the part of a tick already elapsed.
        r.start = a->startFrame * 256;
    } else {
        r.start = g_cb.tickFraction ? g_cb.tickFraction() >> 8 : 0;
    }
    // Cleared even when a locomotion clip did not use it, so a frame given to ACTOR_setStartTime
    // lasts for one play.
    a->startFrame = 0;
    a->matricesValid = false;
    return MOTION_play(&a->motion, &r, blend * 256);
}

// Refreshes the cached offset, heading and distance to the target in force. Speed, turning and
// idle tests read these fields, so this has to run after each change of position or target.
void ACTOR_updateTargetVector(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    const WorldPos *t = a->tempTargetOn ? &a->tempTarget : &a->ownTarget;
    a->targetDX = worldDelta(worldFixed(t->x), a->pos.x);
    a->targetDZ = worldDelta(worldFixed(t->z), a->pos.z);
    a->targetHeading = ACTOR_normHeading(MATH_atan2(a->targetDX, a->targetDZ));
    Fixed s = MATH_sin(a->targetHeading);
    // Dividing by the sine gives the distance without a square root: 3 across and 4 along has sine
    // 0.6, and 3 / 0.6 is 5. With a sine of 0 the target lies straight along z, and targetDZ is
    // the distance.
    Fixed d = s == 0 ? a->targetDZ : MATH_fixdiv64(a->targetDX, s);
    // INT32_MIN has no positive counterpart in 32 bits, so it becomes the largest distance.
    a->targetDistance = d >= 0 ? d : d == INT32_MIN ? INT32_MAX : -d;
}

// ---- the animation table ----

int ACTOR_initAnims(void *bank, size_t size, int heap)
{
    // A second load goes through here too. The old clips are discarded and the actors let go of
    // them before the rows are overwritten.
    MOTION_purge();
    dropChains();
    g_bank = nullptr;
    g_ready = false;
    std::memcpy(g_rows, ANIMTABLE_builtin, sizeof g_rows);
    // A row that names itself as its successor is a loop.
    for (AnimDef &row : g_rows)
        if (row.next == row.id)
            row.flags |= ANIMFLAG_LOOPS;
    clearModuleState();
    // Set after clearModuleState and before MOTION_init; ACTOR_create takes its memory from this
    // heap.
    g_heap = heap;
    // On failure g_ready is still false, so every animation lookup goes on answering
    // ANIM_NOT_READY.
    if (!MOTION_init(ACTOR_MOTION_STATES, heap))
        return 0;
    MOTION_setClock(0);
    MOTION_registerBank(bank, size);
    g_bank = bank;
    g_defaultRow = &g_rows[ANIM_STAND];
    g_ready = true;
    ACTOR_linkAnims();
    MOTION_setReferencePose(&g_pose);
    for (AnimDef &row : g_rows) {
        // travel and rootHeading both add this field, so it has to be 0 while the clip is being
        // measured.
        row.headingOffset = 0;
        if (!MOTION_isAnimLoaded(row.motion))
            continue;
        int d, h;
        travel(&row, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
        // A clip whose root travels towards 256 gets -256 and so plays along heading 0. A clip
        // that stays in place is lined up by the heading of its root at frame 0 instead.
        int offset = d != 0 ? -h : -rootHeading(&row, 0);
        row.headingOffset = (int16_t)ACTOR_normHeading(offset);
    }
    return 1;
}

// Tests whether a bank could serve every named row of the built-in table, without registering or
// linking anything. On failure it returns 0 and, if given room, writes the first reason found.
int ACTOR_checkBank(void *bank, size_t size, char *reason, size_t reasonBytes)
{
    // The reason buffer is optional; snprintf cuts a long message to fit and still ends it with a
    // zero.
    auto fail = [&](const char *format, const char *name) {
        if (reason && reasonBytes)
            std::snprintf(reason, reasonBytes, format, name);
        return 0;
    };
    BIG_walk walk;
    if (!bank || !BIG_walkbegin(&walk, bank, size))
        return fail("is not a whole archive (empty, cut or damaged)%s", "");
    // The clips the motion system would register, by name.
    std::vector<const char *> clips;
    BIG_member m;
    while (BIG_walknext(&walk, &m))
        if (m.data && MOTION_isClipName(m.name) && MOTION_checkClip(m.data, m.size, nullptr))
            clips.push_back(m.name);
    auto less = [](const char *a, const char *b) { return std::strcmp(a, b) < 0; };
    // Sorted by text rather than by pointer, so each row's name can be found by binary search.
    std::sort(clips.begin(), clips.end(), less);
    auto has = [&](const char *name) { return std::binary_search(clips.begin(), clips.end(), name, less); };
    if (!has("AAAAAA"))
        return fail("has no usable reference pose \"%s\"", "AAAAAA");
    for (const AnimDef &row : ANIMTABLE_builtin) {
        char name[ANIM_NAME + 1];
        // Row names have a fixed width and may fill it, so the terminating zero is added by hand
        // before the name is used as a string.
        std::memcpy(name, row.name, ANIM_NAME);
        name[ANIM_NAME] = 0;
        if (name[0] && !has(name))
            return fail("has no usable clip \"%s\"", name);
    }
    return 1;
}

// Shortens a row's blends so that a crossfade does not run over the clip's events or past half its
// length. Limits are rounded down to an even number of frames.
void ACTOR_limitBlends(AnimDef *row, int length, int firstEvent, int lastEvent)
{
    bool events = (row->flags & ANIMFLAG_EVENTS) != 0;
    int in = row->blendIn < 6 ? 6 : row->blendIn;
    // The blend-in should be over by the first event, but not below 6 frames: event 10 limits 12
    // to 10, event 9 to 8, event 3 to 6. Without such an event the limit is half the clip, at most
    // 12, so an 8-frame clip gets 4.
    int limit = events && firstEvent > 0 && firstEvent < in ? (firstEvent > 6 ? firstEvent : 6)
                                                            : (length / 2 < 12 ? length / 2 : 12);
    if (limit < in)
        in = limit & ~1;
    row->blendIn = (uint16_t)in;
    int out = row->blendOut;
    int tail = length - lastEvent;
    // The blend-out has to fit in the frames after the last event. A 40-frame clip with its last
    // event at 33 leaves 7, so a blend of 10 becomes 6. In other cases half the length is the
    // limit.
    limit = events && tail > 0 && tail < out ? tail : length / 2;
    if (limit < out)
        out = limit & ~1;
    row->blendOut = (uint16_t)out;
}

// Gives each row its clip and fits the row's blends to it. It expects rows fresh from the built-in
// table, since the flags and blends are changed in place.
void ACTOR_linkAnims()
{
    for (AnimDef &row : g_rows) {
        MotionAnim *clip = MOTION_findAnim(row.name);
        // A row whose clip cannot be used is passed over and keeps the blends and flags it had.
        if (!MOTION_isAnimLoaded(clip) || !MOTION_lockClip(clip))
            continue;
        row.motion = clip;
        MotionClipInfo ci;
        MOTION_clipInfo(clip, &ci);
        int length = MOTION_getClipLength(clip) / 256;
        int e1 = ci.firstEvent < 0 ? -1 : ci.firstEvent;
        int e2 = ci.lastMarker - 2;
        if (e1 >= 0 || e2 >= 0)
            row.flags |= ANIMFLAG_EVENTS;
        ACTOR_limitBlends(&row, length, e1, e2);
        MOTION_unlockClip(clip);
    }
}

// Unlike linkedRow, this gives the row whether or not its clip is loaded, so its flags can be read
// at any time.
AnimDef *ACTOR_getAnimDef(int anim) { return anim >= 0 && anim < ANIM_ROWS ? &g_rows[anim] : nullptr; }

// The gate for animation numbers: a playable index comes back unchanged, anything else as one of
// two codes. A row without its clip is named on standard output each time it is asked for.
int ACTOR_checkAnim(int anim)
{
    if (!g_ready)
        return ANIM_NOT_READY;
    if (anim < 0 || anim >= ANIM_ROWS)
        return ANIM_INVALID;
    if (MOTION_isAnimLoaded(g_rows[anim].motion))
        return anim;
    char name[ANIM_NAME + 1] = {};
    std::memcpy(name, g_rows[anim].name, ANIM_NAME);
    std::printf("'%s'\n", name);
    return ANIM_INVALID;
}

// Registers a list and returns the id of its first entry, entry n having that id plus n; -1 if no
// slot is free. The list is kept by pointer and its clip fields are written. It may hold at most
// ACTOR_SCENE_ENTRIES entries, as the id has room for no more.
int ACTOR_addAnimList(ActorSceneEntry *list, int count)
{
    if (!list || count < 0)
        return -1;
    for (int i = 0; i < ACTOR_SCENE_SLOTS; i++) {
        int s = (g_sceneCursor + i) % ACTOR_SCENE_SLOTS;
        if (g_scenes[s].list)
            continue;
        g_scenes[s].list = list;
        g_scenes[s].count = count;
        g_sceneCursor = s;
        for (int n = 0; n < count; n++) {
            char name[ANIM_NAME + 1] = {};
            std::memcpy(name, list[n].name, ANIM_NAME);
            list[n].clip = MOTION_findAnim(name);
        }
        // Scene ids begin at ANIM_INVALID, just where row numbers stop. That is how
        // ACTOR_playScriptedAnim tells the two kinds apart.
        return ANIM_INVALID + s * ACTOR_SCENE_ENTRIES;
    }
    return -1;
}

int ACTOR_removeAnimList(int baseId)
{
    int rel = baseId - ANIM_INVALID;
    // The mask tests for a multiple of ACTOR_SCENE_ENTRIES, which holds only while that is a power
    // of two. Only the id returned by ACTOR_addAnimList is accepted, not one of an entry inside
    // the list.
    if (rel < 0 || (rel & (ACTOR_SCENE_ENTRIES - 1)))
        return 0;
    int s = rel / ACTOR_SCENE_ENTRIES;
    if (s >= ACTOR_SCENE_SLOTS || !g_scenes[s].list)
        return 0;
    g_scenes[s].list = nullptr;
    g_scenes[s].count = 0;
    return 1;
}

const ActorSceneEntry *ACTOR_getSceneEntry(int anim)
{
    int rel = anim - ANIM_INVALID;
    if (rel < 0)
        return nullptr;
    // The reverse of the id arithmetic in ACTOR_addAnimList: the quotient is the slot and the
    // remainder the entry.
    int s = rel / ACTOR_SCENE_ENTRIES, n = rel % ACTOR_SCENE_ENTRIES;
    if (s >= ACTOR_SCENE_SLOTS || !g_scenes[s].list || n >= g_scenes[s].count)
        return nullptr;
    return &g_scenes[s].list[n];
}

MotionPose *ACTOR_getSharedPose() { return &g_pose; }

// ---- animation queries ----

int ACTOR_getAnimTravel(int anim, int from, int to, int fromPoint, int toPoint, int *distance, int *heading)
{
    int d, h;
    // travel writes both locals even when it fails, so a caller that ignores the -1 still reads 0
    // and 0.
    int frames = travel(checkedRow(anim), from, to, fromPoint, toPoint, &d, &h);
    if (distance)
        *distance = d;
    if (heading)
        *heading = h;
    return frames;
}

// Gives 1024 when there is no clip or no such moment; callers have to test for it before doing
// arithmetic.
int ACTOR_getAnimHeading(int anim, int at) { return rootHeading(checkedRow(anim), at); }

int ACTOR_getAnimBallHeight(int anim, int at, int clampLow) { return ballHeight(checkedRow(anim), at, clampLow); }

int ACTOR_getAnimLength(int anim) { return animLength(checkedRow(anim)); }

int ACTOR_getAnimEventStart(int anim)
{
    MotionClipInfo ci;
    return clipInfo(anim, &ci) && ci.firstEvent >= 0 ? ci.firstEvent : -1;
}

int ACTOR_getAnimEventEnd(int anim)
{
    MotionClipInfo ci;
    // Subtracts the same two frames as codeTime, so the frame agrees with the one
    // ACTOR_AT_LAST_EVENT stands for.
    return clipInfo(anim, &ci) && ci.lastMarker >= 2 ? ci.lastMarker - 2 : -1;
}

int ACTOR_getAnimKeyFrame(int anim)
{
    MotionClipInfo ci;
    if (!clipInfo(anim, &ci))
        return -1;
    int k = ci.keyFrame >= 0 ? ci.keyFrame : ci.firstEvent;
    return k >= 0 ? k : -1;
}

// The clip's mean root speed in units per frame. Both operands are whole numbers, so the quotient
// is 16.16 directly: 120 units over 40 frames gives 3.0. A missing clip leaves the length at 0 and
// the result at 0.
Fixed ACTOR_getAnimNaturalSpeed(int anim)
{
    AnimDef *row = checkedRow(anim);
    int d, h;
    travel(row, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
    int length = animLength(row);
    return length > 0 ? MATH_fixdiv(d, length) : 0;
}

// ---- animation sets ----

namespace {

// The built-in lists; an entry's index is its bit in a set.
constexpr int16_t STUMBLE[] = {244, 245, 246, 248, 249, 250, 251, 252, 253, 242,
                               260, 261, 262, 263, 264, 265, 266, 267, 268, 255};
constexpr int16_t TACKLED[] = {26, 27, 64, 61, 62, 63, 195, 196};
// 190, 194 and 283 are listed twice. Each then owns two bits, and mask sets both, so they are
// drawn twice as often as the others.
constexpr int16_t IDLE[] = {191, 192, 186, 194, 289, 203, 204, 190, 190, 194, 279, 278, 276, 277, 280,
                            281, 282, 283, 283, 285, 284, 286, 288, 287, 381, 382, 193, 384, 383};
constexpr int16_t FOLLOW_RESTRICTED[] = {244, 245, 246, 248, 249, 250, 251, 252, 253, 242, 260, 261, 262,
                                         263, 264, 265, 266, 267, 268, 65,  122, 103, 102, 447, 448, 255};

template <size_t N> constexpr int count(const int16_t (&)[N]) { return (int)N; }

// The set of every entry of a list that is one of the given animations.
template <size_t N> constexpr uint32_t mask(const int16_t (&list)[N], std::initializer_list<int> members)
{
    // Built at compile time by comparing numbers, so lists can be reordered without editing the
    // sets. A member that is not in the list adds no bit.
    uint32_t m = 0;
    for (size_t i = 0; i < N; i++)
        for (int a : members)
            if (list[i] == a)
                m |= 1u << i;
    return m;
}

// Shifting a 32-bit value by 32 is undefined, hence the separate answer for a full list.
template <size_t N> constexpr uint32_t all(const int16_t (&)[N]) { return N >= 32 ? ~0u : (1u << N) - 1; }

constexpr uint32_t STUMBLE_START1 = mask(STUMBLE, {244, 245, 246, 248, 249, 250, 251, 252, 253, 242, 255});
constexpr uint32_t STUMBLE_START2 = mask(STUMBLE, {260, 261, 262, 263, 264, 265, 266, 267, 268});
constexpr uint32_t STUMBLE_LOW = mask(STUMBLE, {244, 248, 249, 250, 260, 261, 262, 263});
constexpr uint32_t STUMBLE_HIGH = mask(STUMBLE, {245, 246, 251, 252, 253, 242, 264, 265, 266, 267, 268, 255});
constexpr uint32_t STUMBLE_10 = mask(STUMBLE, {244, 245, 246, 251, 242, 260, 266});
constexpr uint32_t STUMBLE_20 = mask(STUMBLE, {248, 263, 264, 265, 255});
constexpr uint32_t STUMBLE_40 = mask(STUMBLE, {245, 246, 249, 250, 252, 253, 261, 262, 264, 265, 267, 268});
constexpr uint32_t STUMBLE_100 = mask(STUMBLE, {245, 250, 252, 262, 264, 268});
constexpr uint32_t STUMBLE_200 = mask(STUMBLE, {246, 249, 253, 261, 265, 267});

constexpr uint32_t TACKLED_FRONT = mask(TACKLED, {195, 196});
constexpr uint32_t TACKLED_BACK = mask(TACKLED, {26, 27, 64, 61, 62, 63});
constexpr uint32_t TACKLED_SIDE = mask(TACKLED, {64, 61, 62, 63});
constexpr uint32_t TACKLED_40 = mask(TACKLED, {26, 27});
constexpr uint32_t TACKLED_100 = mask(TACKLED, {26, 61, 63, 195});
constexpr uint32_t TACKLED_200 = mask(TACKLED, {27, 64, 62, 196});

constexpr uint32_t IDLE_CALM =
    mask(IDLE, {192, 289, 204, 190, 276, 277, 280, 281, 285, 284, 286, 382, 193, 384, 383});
constexpr uint32_t IDLE_RELAXED = all(IDLE) & ~mask(IDLE, {289});
constexpr uint32_t IDLE_DEFAULT =
    mask(IDLE, {191, 192, 186, 194, 190, 279, 276, 280, 281, 283, 288, 381, 382, 193});
constexpr uint32_t IDLE_RARE = mask(IDLE, {186, 203, 204, 279, 278, 286, 288, 287, 381, 384, 383});
constexpr uint32_t IDLE_40 = mask(IDLE, {191, 190, 382});

// Entries 260 to 268 sit at positions 10 to 18, which is 0x7FC00; 195 and 196 sit at 6 and 7,
// which is 0xC0. The assertion stops the build if a list is changed so that these move.
static_assert(STUMBLE_START2 == 0x7FC00 && TACKLED_FRONT == 0xC0, "set masks");

// Narrowing: the candidates AND m, unless that leaves nothing or one
// candidate (or none) is all that remains already.
void narrow(uint32_t &set, uint32_t m)
{
    if (ACTOR_isSingleMember(set))
        return;
    if (set & m)
        set &= m;
}

// A set with one candidate is answered without touching the random generator; only a real choice
// uses up random numbers.
int finish(uint32_t set, const int16_t *list, int n)
{
    if (ACTOR_isSingleMember(set))
        return ACTOR_pickFirstMember(set, list, n);
    int index;
    return ACTOR_pickRandomMember(set, list, n, &index);
}

struct NumberedList {
    int16_t entries[8];
    int count;
    uint32_t picked;
};

// picked marks the entries that may be drawn. 0x24 has bits 2 and 5, so the fifth list yields 187
// or 188 alone, and 0x4 leaves 461 as the sole answer of the last.
constexpr NumberedList NUMBERED[] = {
    {{271, 272, 398, 399}, 4, 0xF},
    {{92, 93}, 2, 0x3},
    {{387, 388, 389}, 3, 0x7},
    {{390, 391, 392, 393, 394, 395, 396, 397}, 8, 0xFF},
    {{468, 470, 187, 469, 471, 188}, 6, 0x24},
    {{473, 475, 461}, 3, 0x4},
};

} // namespace

uint32_t ACTOR_setIntersect(uint32_t a, uint32_t b) { return a & b; }

uint32_t ACTOR_setMinus(uint32_t a, uint32_t b) { return a & ~b; }

// Clearing the lowest set bit leaves nothing if there was at most one, so the empty set counts as
// well.
int ACTOR_isSingleMember(uint32_t a) { return (a & (a - 1)) == 0; }

// For a number listed twice, only the bit of its first place is returned. Places from 32 up have
// no bit and are not searched.
uint32_t ACTOR_memberBit(int anim, const int16_t *list, int n)
{
    if (!list)
        return 0;
    for (int i = 0; i < n && i < 32; i++)
        if (list[i] == anim)
            return 1u << i;
    return 0;
}

int ACTOR_pickFirstMember(uint32_t set, const int16_t *list, int n)
{
    if (!set || !list || n <= 0)
        return 0;
    for (int i = 0; i < n && i < 32; i++)
        if (set & (1u << i))
            return list[i];
    return 0;
}

// Draws one member of the set, all equally likely, in a single pass. An empty set or no list gives
// 0, with -1 as the index.
int ACTOR_pickRandomMember(uint32_t set, const int16_t *list, int n, int *index)
{
    int choice = -1;
    uint32_t k = 1;
    if (list)
        for (int i = 0; i < n && i < 32; i++) {
            if (!(set & (1u << i)))
                continue;
            // The k-th candidate replaces the choice with chance 1/k. Of three, the first is kept
            // with 1/2 times 2/3, the second with 1/2 times 2/3 and the third with 1/3, so each
            // has a third. One random number is used per candidate.
            if (RNG_next() % k == 0)
                choice = i;
            k++;
        }
    if (index)
        *index = choice;
    return choice >= 0 ? list[choice] : 0;
}

// Starts from one of two sets and narrows it by groups of flags. 0x100011 takes the first set, the
// low entries leave 244, 248, 249 and 250, and 0x10 then leaves 244. Within each group the flag
// tested first wins, and a group that would empty the set is passed over.
int ACTOR_pickStumbleAnim(uint32_t flags)
{
    uint32_t set;
    if (flags & 0x1)
        set = STUMBLE_START1;
    else if (flags & 0x2)
        set = STUMBLE_START2;
    else
        return 0;
    if (flags & 0x100000)
        narrow(set, STUMBLE_LOW);
    else if (flags & 0x200000)
        narrow(set, STUMBLE_HIGH);
    if (flags & 0x10)
        narrow(set, STUMBLE_10);
    else if (flags & 0x20)
        narrow(set, STUMBLE_20);
    else if (flags & 0x40)
        narrow(set, STUMBLE_40);
    // 0x1000, 0x2000, 0x4000, 0x8000, 0x10000 and 0x400 narrow nothing.
    if (flags & 0x100)
        narrow(set, STUMBLE_100);
    else if (flags & 0x200)
        narrow(set, STUMBLE_200);
    return finish(set, STUMBLE, count(STUMBLE));
}

// Works like the stumble choice. 0x148 starts from the back set, 0x40 leaves 26 and 27, and 0x100
// then settles on 26. Without a direction flag the answer is 0.
int ACTOR_pickTackledAnim(uint32_t flags)
{
    uint32_t set;
    if (flags & 0x4)
        set = TACKLED_FRONT;
    else if (flags & 0x8)
        set = TACKLED_BACK;
    else if (flags & 0x1)
        set = TACKLED_FRONT;
    else if (flags & 0x2)
        set = TACKLED_SIDE;
    else
        return 0;
    // 0x10 and 0x20 select empty masks, which narrow nothing.
    if (!(flags & (0x10 | 0x20)) && (flags & 0x40))
        narrow(set, TACKLED_40);
    if (flags & 0x100000)
        narrow(set, TACKLED_40);
    if (flags & 0x100)
        narrow(set, TACKLED_100);
    else if (flags & 0x200)
        narrow(set, TACKLED_200);
    return finish(set, TACKLED, count(TACKLED));
}

int ACTOR_pickIdleAnim(uint32_t flags)
{
    uint32_t set = all(IDLE);
    if (flags & 0x200)
        narrow(set, IDLE_RELAXED);
    else if (flags & 0x400)
        narrow(set, IDLE_CALM);
    else
        narrow(set, IDLE_DEFAULT);
    // Rare entries are taken out unless 0x20 allows them, and only when something else remains.
    // With flags 0 this removes 186, 279, 288 and 381 from the default set.
    if (!(flags & 0x20) && !ACTOR_isSingleMember(set) && ACTOR_setMinus(set, IDLE_RARE))
        set = ACTOR_setMinus(set, IDLE_RARE);
    if (flags & 0x40)
        narrow(set, IDLE_40);
    return finish(set, IDLE, count(IDLE));
}

int ACTOR_pickListAnim(int n)
{
    if (n < 0 || n >= (int)(sizeof NUMBERED / sizeof NUMBERED[0]))
        return 0;
    int index;
    return ACTOR_pickRandomMember(NUMBERED[n].picked, NUMBERED[n].entries, NUMBERED[n].count, &index);
}

// ---- actor queries ----

int ACTOR_canFollowAnim(int actor, int)
{
    // Outside an action clip anything may follow. Inside one, only the clips in FOLLOW_RESTRICTED
    // refuse a follower.
    AIActor *a = get(actor);
    if (!a || !(a->animFlags & ACTORANIM_ACTION))
        return 1;
    return ACTOR_memberBit(ACTOR_getAnim(actor), FOLLOW_RESTRICTED, count(FOLLOW_RESTRICTED)) == 0;
}

int ACTOR_isAnimRestricted(int actor)
{
    AIActor *a = get(actor);
    return a && (a->animFlags & ACTORANIM_ACTION);
}

int ACTOR_isFree(int actor)
{
    AIActor *a = get(actor);
    // A missing actor counts as free here, whereas ACTOR_inOneShot answers 0 for it; apart from
    // that the two tests are the same.
    return !a || !(a->animFlags & ACTORANIM_LOCO) || (a->animFlags & ACTORANIM_ROOT_FORCED);
}

int ACTOR_getAnim(int actor)
{
    AIActor *a = get(actor);
    return a && a->animRow ? (int)a->animRow->id : (int)ANIM_INVALID;
}

int ACTOR_getAnimFrame(int actor)
{
    AIActor *a = get(actor);
    return a && a->motion ? a->motion->time >> 8 : 0;
}

int ACTOR_getRootHeight(int actor)
{
    AIActor *a = get(actor);
    return a ? MOTION_getRootHeight(a->motion) >> 16 : 0;
}

int ACTOR_getAnimRoot(int actor, WorldPos *out)
{
    AIActor *a = get(actor);
    // Takes the same 8 units off as the ball heights do.
    int height = a ? ACTOR_getRootHeight(actor) - 8 : 0;
    if (out) {
        const WorldPos *p = ACTOR_getPosition(actor);
        *out = {p->x, height, p->z};
    }
    return height;
}

int ACTOR_inOneShot(int actor)
{
    AIActor *a = get(actor);
    return a && (!(a->animFlags & ACTORANIM_LOCO) || (a->animFlags & ACTORANIM_ROOT_FORCED)) ? 1 : 0;
}

int ACTOR_getAnimBallPoint(int actor, WorldPos *out)
{
    AIActor *a = get(actor);
    Fixed p[3] = {0, 0, 0};
    if (a)
        MOTION_getBallPoint(a->motion, p, ballScale(a));
    // Without an actor the point stays at zero, which would read as -8; the test below turns that,
    // and any other low point, into 0.
    int height = (p[1] >> 16) - 8;
    if (height < 0)
        height = 0;
    if (out) {
        out->x = p[0] >> 16;
        out->y = height;
        out->z = p[2] >> 16;
    }
    return height;
}

// The ball's movement in 16.16 over the frame after next, from frame + 1 to frame + 2. Returns 0
// and leaves out untouched when the clip is too short to have both frames.
int ACTOR_getAnimBallStep(int actor, FixVec3 *out)
{
    AIActor *a = get(actor);
    if (!a || !a->animRow || !a->motion)
        return 0;
    int anim = a->animRow->id;
    int frame = a->motion->time >> 8;
    if (frame + 2 > ACTOR_getAnimLength(anim))
        return 0;
    int d, t;
    ACTOR_getAnimTravel(anim, frame + 1, frame + 2, ACTOR_POINT_BALL, ACTOR_POINT_BALL, &d, &t);
    // The travel heading is relative to the clip as played at heading 0, so the heading it is
    // being played at is added.
    int h = a->animHeading + t;
    if (out) {
        // A whole distance times a 16.16 sine is 16.16 already, so no fixed multiply is needed.
        out->x = MATH_sin(h) * d;
        out->y = (ACTOR_getAnimBallHeight(anim, frame + 2, 1) - ACTOR_getAnimBallHeight(anim, frame + 1, 1)) *
                 FIXED_ONE;
        out->z = MATH_cos(h) * d;
    }
    return 1;
}

// Foretells where the clip will leave the actor: the present position, plus the drift still to
// come, plus the root travel from the current frame to the end.
void ACTOR_getAnimEndPosition(int actor, WorldPos *out)
{
    AIActor *a = get(actor);
    if (!out)
        return;
    out->x = out->y = out->z = 0;
    if (!a)
        return;
    const WorldPos *p = ACTOR_getPosition(actor);
    int d = 0, t = 0;
    if (a->animRow && a->motion)
        ACTOR_getAnimTravel(a->animRow->id, a->motion->time >> 8, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT,
                            &d, &t);
    int h = ACTOR_normHeading(a->animHeading + t);
    // Each product pairs a 16.16 value with a whole number, so fixmul gives whole units: a drift
    // of 0.5 a tick over 20 ticks adds 10, and 100 units at sine 0.5 add 50.
    out->x = p->x + MATH_fixmul(a->driftX, (int32_t)a->driftTicks) + MATH_fixmul(d, MATH_sin(h));
    out->z = p->z + MATH_fixmul(a->driftZ, (int32_t)a->driftTicks) + MATH_fixmul(d, MATH_cos(h));
    out->y = 0;
}

void ACTOR_getBoneMatrices(int actor, MotionBoneMatrix out[MOTION_BONES])
{
    AIActor *a = get(actor);
    if (!a)
        return;
    // The result is kept in the actor, so further calls only copy it until the flag is cleared. An
    // actor without a pose of its own uses the shared one.
    if (!a->matricesValid) {
        MOTION_getBoneMatrices(a->motion, a->boneMatrices, a->pose ? a->pose : &g_pose);
        a->matricesValid = true;
    }
    std::memcpy(out, a->boneMatrices, sizeof a->boneMatrices);
}

// ---- plain accessors ----

namespace {
const FixVec3 kNoPos = {0, 0, 0};
} // namespace

// Returns a pointer into the actor, not a copy. It follows the actor's movement and is dead after
// ACTOR_destroy.
const FixVec3 *ACTOR_getPositionFixed(int actor)
{
    AIActor *a = get(actor);
    return a ? &a->pos : &kNoPos;
}

int ACTOR_getFacing(int actor)
{
    AIActor *a = get(actor);
    return a ? a->facing : 0;
}

int ACTOR_getDesiredHeading(int actor)
{
    AIActor *a = get(actor);
    return a ? a->desiredHeading : 0;
}

int ACTOR_getHeading(int actor)
{
    AIActor *a = get(actor);
    // The course counts while the actor moves, the way the body faces when it is at rest.
    return a ? (moving(a) ? a->travelHeading : a->facing) : 0;
}

int ACTOR_getTargetHeading(int actor)
{
    AIActor *a = get(actor);
    // Less than one unit from the target the direction to it means little, so the actor's own
    // heading is given.
    if (a && (a->targetDistance >> 16) != 0)
        return a->targetHeading;
    return ACTOR_getHeading(actor);
}

Fixed ACTOR_getSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->velocity.dist : 0;
}

Fixed ACTOR_getVelocityX(int actor)
{
    AIActor *a = get(actor);
    return a ? a->velocity.dx : 0;
}

Fixed ACTOR_getVelocityZ(int actor)
{
    AIActor *a = get(actor);
    return a ? a->velocity.dz : 0;
}

int ACTOR_getTargetDistance(int actor)
{
    AIActor *a = get(actor);
    return a ? a->targetDistance >> 16 : 0;
}

int ACTOR_getTargetDX(int actor)
{
    AIActor *a = get(actor);
    return a ? a->targetDX >> 16 : 0;
}

int ACTOR_getTargetDZ(int actor)
{
    AIActor *a = get(actor);
    return a ? a->targetDZ >> 16 : 0;
}

const WorldPos *ACTOR_getTarget(int actor)
{
    AIActor *a = get(actor);
    // A temporary target hides the own target for as long as it is on.
    return a ? (a->tempTargetOn ? &a->tempTarget : &a->ownTarget) : &ACTOR_noPoint;
}

const WorldPos *ACTOR_getOwnTarget(int actor)
{
    AIActor *a = get(actor);
    return a ? &a->ownTarget : &ACTOR_noPoint;
}

int ACTOR_hasTempTarget(int actor)
{
    AIActor *a = get(actor);
    return a && a->tempTargetOn;
}

int ACTOR_isTimedRun(int actor)
{
    AIActor *a = get(actor);
    return a && a->timedRun;
}

Fixed ACTOR_getSprintSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->sprintSpeed : 0;
}

void ACTOR_setSprintSpeed(int actor, Fixed speed)
{
    if (AIActor *a = get(actor))
        a->sprintSpeed = speed;
}

Fixed ACTOR_getRunSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->runSpeed : 0;
}

void ACTOR_setRunSpeed(int actor, Fixed speed)
{
    if (AIActor *a = get(actor))
        a->runSpeed = speed;
}

Fixed ACTOR_getDesiredSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->desiredSpeed : 0;
}

void ACTOR_setDesiredSpeed(int actor, Fixed speed, int force)
{
    AIActor *a = get(actor);
    // During a timed run the speed belongs to ACTOR_timedRunStep, and other callers are ignored
    // unless they force it.
    if (a && (!a->timedRun || force))
        a->desiredSpeed = speed;
}

void ACTOR_setAcceleration(int actor, Fixed acceleration)
{
    if (AIActor *a = get(actor))
        a->acceleration = acceleration;
}

void ACTOR_setAnimRate(int actor, Fixed rate)
{
    if (AIActor *a = get(actor))
        a->animRate = rate;
}

// Heading units added at each ACTOR_stepScripted, so the turn goes on until this is set back to 0.
void ACTOR_setScriptTurn(int actor, int turn)
{
    if (AIActor *a = get(actor))
        a->scriptTurn = (int16_t)turn;
}

// Starting a clip sets this to 0, so it has to be given after the clip. ACTOR_update turns it into
// the actor's height during one-shots.
void ACTOR_setHeightOffset(int actor, int offset)
{
    if (AIActor *a = get(actor))
        a->heightOffset = (int16_t)offset;
}

int ACTOR_getHeightOffset(int actor)
{
    AIActor *a = get(actor);
    return a ? a->heightOffset : 0;
}

// Sets a goal, not the head itself: ACTOR_updateHeadLook turns the head there step by step and
// keeps it within reach of the body.
void ACTOR_setHeadYaw(int actor, int yaw)
{
    if (AIActor *a = get(actor))
        a->lookYaw = (int16_t)yaw;
}

// The goal is followed only while ACTORMOVE_LOOK_AT is raised.
void ACTOR_setHeadPitch(int actor, int pitch)
{
    if (AIActor *a = get(actor))
        a->lookPitch = (int16_t)pitch;
}

void ACTOR_setAnimScale(int actor, Fixed scale)
{
    if (AIActor *a = get(actor))
        a->animScale = scale;
}

void ACTOR_enableAnimScale(int actor, int on)
{
    if (AIActor *a = get(actor))
        a->animScaleOn = on != 0;
}

Fixed ACTOR_getAnimScale(int actor)
{
    AIActor *a = get(actor);
    // Switched off, the stored scale is kept but 1.0 is reported.
    return a && a->animScaleOn ? a->animScale : FIXED_ONE;
}

void ACTOR_setBodyScale(int actor, Fixed scale)
{
    if (AIActor *a = get(actor))
        a->bodyScale = scale;
}

void ACTOR_enableBodyScale(int actor, int on)
{
    if (AIActor *a = get(actor))
        a->bodyScaleOn = on != 0;
}

MotionPose *ACTOR_getPose(int actor)
{
    AIActor *a = get(actor);
    return a ? a->pose : nullptr;
}

MotionState *ACTOR_getMotion(int actor)
{
    AIActor *a = get(actor);
    return a ? a->motion : nullptr;
}

uint32_t ACTOR_getFlags(int actor)
{
    AIActor *a = get(actor);
    return a ? a->moveFlags : 0;
}

// Replaces the whole word, including flags this code raises itself such as ACTORMOVE_RECHOOSE;
// ACTOR_setFlags adds to it instead.
void ACTOR_putFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags = flags;
}

void ACTOR_setFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags |= flags;
}

void ACTOR_clearFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags &= ~flags;
}

void ACTOR_toggleFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags ^= flags;
}

// ---- transitions and locomotion ----

namespace {

// Seventeen buckets match the range 0 to 16 that ACTOR_speedBucket can give.
enum { LOCO_KINDS = 8, LOCO_BUCKETS = 17 };

// A run of speed buckets with equal cells: forward, backward and the two
// sideways columns.
struct LocoRun {
    // The bucket range includes both ends.
    int kind, first, last;
    int16_t cols[4];
};

constexpr int16_t LOCO_STAND[LOCO_KINDS] = {1, 1, 2, 3, 4, 5, 1, 1};

// A bucket is half a unit of speed. The run {0, 8, 9, {9, 31, 42, 43}} says that kind 0, around
// speeds 4.0 and 4.5, plays 9 forward, 31 backward and 42 or 43 sideways.
constexpr LocoRun LOCO_RUNS[] = {
    {0, 1, 3, {6, 30, 36, 37}},    {0, 4, 4, {7, 30, 36, 37}},    {0, 5, 5, {7, 31, 38, 39}},
    {0, 6, 6, {8, 31, 38, 39}},    {0, 7, 7, {8, 31, 40, 41}},    {0, 8, 9, {9, 31, 42, 43}},
    {0, 10, 10, {10, 31, 42, 43}}, {0, 11, 11, {11, 31, 42, 43}}, {0, 12, 13, {12, 31, 42, 43}},
    {0, 14, 14, {13, 31, 42, 43}}, {0, 15, 15, {14, 31, 42, 43}}, {0, 16, 16, {15, 31, 42, 43}},
    {1, 1, 3, {16, 30, 36, 37}},   {1, 4, 16, {17, 31, 36, 37}},  {2, 1, 5, {18, 32, 44, 45}},
    {2, 6, 6, {18, 32, 40, 41}},   {2, 7, 7, {19, 31, 40, 41}},   {2, 8, 10, {19, 31, 42, 43}},
    {2, 11, 13, {20, 31, 42, 43}}, {2, 14, 14, {13, 31, 42, 43}}, {2, 15, 15, {14, 31, 42, 43}},
    {2, 16, 16, {15, 31, 42, 43}}, {3, 1, 4, {21, 33, 46, 47}},   {3, 5, 7, {22, 33, 48, 49}},
    {3, 8, 16, {22, 33, 50, 51}},  {4, 1, 5, {24, 34, 59, 60}},   {4, 6, 7, {25, 35, 40, 41}},
    {4, 8, 9, {9, 35, 42, 43}},    {4, 10, 10, {10, 35, 42, 43}}, {4, 11, 11, {11, 35, 42, 43}},
    {4, 12, 13, {12, 35, 42, 43}}, {4, 14, 14, {13, 35, 42, 43}}, {4, 15, 15, {14, 35, 42, 43}},
    {4, 16, 16, {15, 35, 42, 43}}, {6, 1, 3, {6, 30, 61, 62}},    {6, 4, 4, {7, 30, 61, 62}},
    {6, 5, 5, {7, 31, 38, 39}},    {6, 6, 6, {8, 31, 38, 39}},    {6, 7, 7, {8, 31, 40, 41}},
    {6, 8, 11, {26, 31, 42, 43}},  {6, 12, 15, {28, 31, 42, 43}}, {6, 16, 16, {15, 31, 42, 43}},
    {7, 1, 3, {6, 30, 63, 64}},    {7, 4, 4, {7, 30, 63, 64}},    {7, 5, 5, {7, 31, 38, 39}},
    {7, 6, 6, {8, 31, 38, 39}},    {7, 7, 7, {8, 31, 40, 41}},    {7, 8, 11, {27, 31, 42, 43}},
    {7, 12, 15, {29, 31, 42, 43}}, {7, 16, 16, {15, 31, 42, 43}},
};

struct LocoCell {
    int16_t anim;
    Fixed refSpeed; // 0: the clip plays at rate 1.0
};

// The table with its runs expanded: kind, bucket, column (0 standing).
struct LocoTable {
    LocoCell cells[LOCO_KINDS][LOCO_BUCKETS][5];
    constexpr LocoTable() : cells()
    {
        // Each cell first gets the kind's standing clip. Cells no run reaches, such as those of
        // bucket 0, therefore still hold something playable.
        for (int k = 0; k < LOCO_KINDS; k++)
            for (int b = 0; b < LOCO_BUCKETS; b++)
                for (int c = 0; c < 5; c++)
                    cells[k][b][c] = {LOCO_STAND[k], 0};
        for (const LocoRun &r : LOCO_RUNS)
            for (int b = r.first; b <= r.last; b++)
                for (int c = 0; c < 4; c++) {
                    // Column 0 is for standing, so the four moving columns shift up by one. They
                    // then match locoState 1 to 4.
                    cells[r.kind][b][c + 1].anim = r.cols[c];
                    if (r.kind == 0) // kind 5 moves as kind 0
                        cells[5][b][c + 1].anim = r.cols[c];
                }
    }
};

constexpr LocoTable LOCO;
// Spot checks made at build time, among them that kind 5 took over the moving cells of kind 0
// while keeping its own standing clip.
static_assert(LOCO.cells[0][9][1].anim == 9 && LOCO.cells[5][16][4].anim == 43 && LOCO.cells[5][3][0].anim == 5 &&
                  LOCO.cells[1][16][1].anim == 17 && LOCO.cells[7][0][2].anim == 1,
              "locomotion table");

constexpr uint32_t PENDING_EVENTS = MSTATE_PERIODIC | MSTATE_WRAPPED | MSTATE_FIRSTEVENT | MSTATE_LASTEVENT;

// A motion state carries only its owner's address, so the number is found by searching the table.
// An owner that is no longer there gives -1.
int indexOf(const AIActor *a)
{
    for (int i = 0; i < ACTOR_MAX; i++)
        if (a && ACTOR_table[i] == a)
            return i;
    return -1;
}

// The switch between the two routes of ACTOR_update: true means the actor moves the clip, false
// means the clip moves the actor.
bool locoMode(const AIActor *a)
{
    return (a->animFlags & ACTORANIM_LOCO) && !(a->animFlags & ACTORANIM_ROOT_FORCED);
}

int playingAnim(const AIActor *a) { return a->animRow ? (int)a->animRow->id : (int)ANIM_INVALID; }

bool isLocoRow(int anim)
{
    AnimDef *row = ACTOR_getAnimDef(anim);
    return row && (row->flags & ANIMFLAG_LOCO);
}

// Plays facing when the actor stands, along its travel heading when it moves.
MotionState *playByMotion(int actor, int anim, ActorChooser chooser, int blendType, int force)
{
    AIActor *a = get(actor);
    return moving(a) ? ACTOR_playAnimTravel(actor, anim, chooser, blendType, force)
                     : ACTOR_playAnimFacing(actor, anim, chooser, blendType, force);
}

// Idling ends: a chooser hands over to the one-shot callback, otherwise
// locomotion takes over (restarted unless it already drives the actor).
void leaveStand(int actor)
{
    AIActor *a = get(actor);
    if (!a->motion)
        return;
    // With a chooser waiting, only the callback changes. The current clip plays on, and the
    // one-shot handler asks the chooser when the end is near.
    if (a->nextAnimChooser) {
        a->motion->callback = ACTOR_oneShotAnimEvent;
    } else {
        a->motion->callback = ACTOR_locoAnimEvent;
        if (!locoMode(a))
            ACTOR_restartLoco(actor);
    }
}

// The part every callback shares. Returns the actor, or none when the state
// belongs to no actor.
AIActor *prologue(MotionState *s, int *actor)
{
    AIActor *a = static_cast<AIActor *>(s->owner);
    *actor = indexOf(a);
    // A state that is no longer the head of its actor's chain must not steer the actor, so its
    // events are ignored.
    if (*actor < 0 || a->motion != s)
        return nullptr;
    // The events are copied and then cleared, so each is acted on once.
    uint32_t f = s->flags;
    s->flags &= ~PENDING_EVENTS;
    if (f & MSTATE_WRAPPED)
        s->flags &= ~(uint32_t)MSTATE_LASTLATCH;
    if (f & MSTATE_LASTEVENT) {
        if (s->callback == ACTOR_standAnimEvent)
            leaveStand(*actor);
        // leaveStand may have started another clip, which already dropped the ball window; this
        // call then does nothing.
        ACTOR_endBallWindow(*actor);
    } else if (s->flags & MSTATE_FIRSTLATCH) {
        a->animFlags |= ACTORANIM_BALL_WINDOW;
    }
    return a;
}

// The clip has ended or fewer than its row's blend-out frames remain.
bool handOverDue(const AIActor *a, const MotionState *s)
{
    if (s->flags & MSTATE_ENDED)
        return true;
    int blendOut = a->animRow ? a->animRow->blendOut : 0;
    // With 8 frames left and a blend-out of 10, the next clip is due. With exactly as many frames
    // left as the blend-out, it is not yet.
    return (s->endTime - s->time) / 256 < blendOut;
}

} // namespace

int ACTOR_locoTableAnim(int kind, int bucket, int column)
{
    if (kind < 0 || kind >= LOCO_KINDS || bucket < 0 || bucket >= LOCO_BUCKETS || column < 0 || column > 4)
        return ANIM_INVALID;
    // Standing has one clip per kind, so the bucket is ignored for column 0.
    return LOCO.cells[kind][column ? bucket : 0][column].anim;
}

int ACTOR_speedBucket(Fixed speed, int isMoving)
{
    // Adding a quarter before dividing by a half rounds to the nearest half unit: 4.0 falls in
    // bucket 8 and 4.25 in bucket 9. From 7.75 up it is 16.
    int64_t b = ((int64_t)speed + FIXED_ONE / 4) >> 15;
    if (b > 16)
        b = 16;
    if (b < 0)
        b = 0;
    // Bucket 0 holds standing clips, so even the slowest movement is raised to 1.
    if (isMoving && b == 0)
        b = 1;
    return (int)b;
}

// True when the actor has nothing left to do: idling is allowed, the target is less than a unit
// away, the body has turned fully and the speed is exactly 0.
int ACTOR_isStandingIdle(int actor)
{
    AIActor *a = get(actor);
    return a && (a->moveFlags & ACTORMOVE_IDLE_AT_TARGET) && (a->targetDistance >> 16) == 0 &&
           a->facing == a->desiredHeading && a->velocity.dist == 0;
}

// Chooses the clip for the present speed, kind and direction. It also writes animRate and
// prevSpeed, so it is not a plain query: a second call in the same step averages the speed with
// itself.
int ACTOR_chooseLocoAnim(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return ANIM_INVALID;
    Fixed speed = a->velocity.dist;
    // While a crossfade runs the playing clip stays; only its rate follows.
    if (!(a->moveFlags & ACTORMOVE_RECHOOSE) && a->motion && (a->motion->flags & MSTATE_HASOLDER) && a->animRow) {
        int playing = a->animRow->id;
        Fixed natural = ACTOR_getAnimNaturalSpeed(playing);
        Fixed rate = natural ? MATH_fixdiv(speed, natural) : FIXED_ONE;
        // The playing clip is stretched or slowed to the actor's speed. In a timed run that is
        // accepted only from half to double rate: 7.0 against a natural 3.0 is 2.33, so a new clip
        // is looked for.
        if (!a->timedRun || (rate >= FIXED_ONE / 2 && rate <= 2 * FIXED_ONE)) {
            a->animRate = rate;
            return playing;
        }
    }
    Fixed choice = 0;
    // Averaging with the last speed softens jumps during locomotion: from 4.0 to 6.0 the choice is
    // made for 5.0, bucket 10. Coming from another kind of clip, the old speed has no bearing.
    if (moving(a))
        choice = locoMode(a) ? (Fixed)(((int64_t)speed + a->prevSpeed) / 2) : speed;
    a->prevSpeed = speed;
    int bucket = ACTOR_speedBucket(choice, moving(a));
    int kind = 0;
    // The flag bits 1 to 7 name the kind. The lowest one raised wins, and with none it is kind 0.
    for (int k = 1; k <= 7; k++)
        if (a->moveFlags & (1u << k)) {
            kind = k;
            break;
        }
    int column = a->locoState >= 1 && a->locoState <= 4 ? a->locoState : 0;
    const LocoCell &cell = LOCO.cells[kind][column ? bucket : 0][column];
    if ((a->moveFlags & ACTORMOVE_ALT_IDLE) && cell.anim == ANIM_STAND) {
        a->animRate = FIXED_ONE;
        return ANIM_STAND_ALT;
    }
    a->animRate = cell.refSpeed ? MATH_fixdiv(speed, cell.refSpeed) : FIXED_ONE;
    return cell.anim;
}

MotionState *ACTOR_playAnimToHeading(int actor, int anim, int heading, ActorChooser chooser, int blendType,
                                     int forceRootMotion)
{
    if (!get(actor))
        return nullptr;
    int root = ACTOR_getAnimHeading(ACTOR_checkAnim(anim), 0);
    if (root == 1024) // no clip: nothing to line up
        root = 0;
    // The clip's own starting direction is taken off, so that the body, not the clip's zero,
    // points at the heading: a root starting at 100 is played at 200 to face 300.
    return ACTOR_playAnim(actor, anim, ACTOR_normHeading(heading - root), chooser, blendType, forceRootMotion);
}

MotionState *ACTOR_playAnimFacing(int actor, int anim, ActorChooser chooser, int blendType, int forceRootMotion)
{
    AIActor *a = get(actor);
    if (!a)
        return nullptr;
    return ACTOR_playAnimToHeading(actor, anim, a->facing, chooser, blendType, forceRootMotion);
}

MotionState *ACTOR_playAnimTravel(int actor, int anim, ActorChooser chooser, int blendType, int forceRootMotion)
{
    AIActor *a = get(actor);
    if (!a)
        return nullptr;
    // At rest there is no course to line up with, so the facing decides.
    if (!moving(a))
        return ACTOR_playAnimFacing(actor, anim, chooser, blendType, forceRootMotion);
    int checked = ACTOR_checkAnim(anim);
    int d = 0, h = 0;
    ACTOR_getAnimTravel(checked, 0, 1, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
    // The clip is lined up by the way its root moves in the first frame. If that is less than a
    // whole unit, the direction of the root is used instead.
    if (d == 0) {
        h = ACTOR_getAnimHeading(checked, 0);
        if (h == 1024)
            h = 0;
    }
    return ACTOR_playAnim(actor, anim, ACTOR_normHeading(a->travelHeading - h), chooser, blendType,
                          forceRootMotion);
}

void ACTOR_restartLoco(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    // Without this flag ACTOR_chooseLocoAnim could hold on to the clip that is still crossfading.
    a->moveFlags |= ACTORMOVE_RECHOOSE;
    // Changed beforehand so that ACTOR_rechooseLoco, which ACTOR_playAnim calls for locomotion
    // rows, finds no idle state left to end.
    if (a->motion && a->motion->callback == ACTOR_standAnimEvent)
        a->motion->callback = ACTOR_locoAnimEvent;
    playByMotion(actor, ACTOR_chooseLocoAnim(actor), nullptr, 0, 0);
}

void ACTOR_snapToLoco(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    a->driftTicks = 0;
    // Clearing the forced flag gives the position back to the movement code, and blend type 2 then
    // cuts without a crossfade.
    a->animFlags &= (uint8_t)~ACTORANIM_ROOT_FORCED;
    playByMotion(actor, ACTOR_chooseLocoAnim(actor), nullptr, 2, 0);
}

// Ends idling, and does nothing unless the idle callback is installed. A waiting chooser goes
// first; otherwise locomotion takes over, with a new clip if it is not already driving.
void ACTOR_rechooseLoco(int actor)
{
    AIActor *a = get(actor);
    if (!a || !a->motion || a->motion->callback != ACTOR_standAnimEvent)
        return;
    if (a->nextAnimChooser) {
        a->motion->callback = ACTOR_oneShotAnimEvent;
        return;
    }
    a->motion->callback = ACTOR_locoAnimEvent;
    if (!locoMode(a)) {
        a->moveFlags |= ACTORMOVE_RECHOOSE;
        playByMotion(actor, ACTOR_chooseLocoAnim(actor), nullptr, 0, 0);
    }
}

int ACTOR_resolveStandAnim(int actor, int *anim)
{
    AIActor *a = get(actor);
    if (!a || !anim)
        return 0;
    if (!(a->moveFlags & ACTORMOVE_IDLE_AT_TARGET)) {
        ACTOR_rechooseLoco(actor);
        return 0;
    }
    // From here on the answer replaces *anim: standing becomes ANIM_STAND_STILL, and anything else
    // becomes the clip already playing, so an idle clip is not broken off.
    if (!ACTOR_isStandingIdle(actor))
        return 0;
    *anim = *anim == ANIM_STAND ? (int)ANIM_STAND_STILL : playingAnim(a);
    a->animRate = FIXED_ONE;
    return 1;
}

void ACTOR_endBallWindow(int actor)
{
    AIActor *a = get(actor);
    if (!a || !(a->animFlags & ACTORANIM_BALL_WINDOW))
        return;
    Fixed p[3] = {0, 0, 0};
    // The ball is placed one last time before the window closes, so it leaves from the clip's
    // final point.
    MOTION_getBallPoint(a->motion, p, ballScale(a));
    p[1] -= 8 * FIXED_ONE;
    if (g_cb.carryBall)
        g_cb.carryBall(p);
    MOTION_setBallBlend(0);
    // Lowered before the game is told, so a hook that calls back in here finds the window closed.
    a->animFlags &= (uint8_t)~ACTORANIM_BALL_WINDOW;
    if (g_cb.ballWindowEnd)
        g_cb.ballWindowEnd();
}

// Drives an actor at rest. A waiting chooser is served at once; while the actor is still idle the
// next idle clip is chosen near the end of this one; otherwise locomotion takes over again.
MotionState *ACTOR_standAnimEvent(MotionState *s)
{
    int actor;
    AIActor *a = prologue(s, &actor);
    if (!a)
        return s;
    if (a->motion != s || s->callback != ACTOR_standAnimEvent)
        return a->motion; // the prologue handed over already
    int playing = playingAnim(a);
    if (ActorChooser chooser = a->nextAnimChooser) {
        // Changed before the chooser runs, because ACTOR_playAnim would otherwise see an idle
        // state to end.
        s->callback = ACTOR_oneShotAnimEvent;
        ActorChooserOut out = {nullptr};
        int next = ACTOR_checkAnim(chooser(playing, playing, &out));
        // Locomotion clips blend in and leave the movement to the actor. Other clips use the
        // blend-out length and drive the position themselves.
        if (isLocoRow(next))
            ACTOR_playAnimFacing(actor, next, out.chooser, 0, 0);
        else
            ACTOR_playAnimFacing(actor, next, out.chooser, 1, 1);
        return a->motion;
    }
    if (ACTOR_isStandingIdle(actor)) {
        if (!handOverDue(a, s))
            return s;
        uint32_t flags = g_cb.idleFlags ? (uint32_t)g_cb.idleFlags() : 0;
        int target;
        // After a still clip, one draw in four may lead to an idle move, and then only if the game
        // raises 0x20. The random number is drawn whenever the still clip plays, whatever the
        // flags say.
        bool draw = playing == ANIM_STAND_STILL && (RNG_next() & 3) == 3;
        if (playing == ANIM_STAND_STILL && !(draw && (flags & 0x20))) {
            target = ANIM_STAND_STILL;
        } else {
            target = ACTOR_pickIdleAnim(flags);
            // One more draw makes a repeat less likely but does not rule it out. With 0x40 a
            // repeat is accepted at once.
            if (target == playing && !(flags & 0x40))
                target = ACTOR_pickIdleAnim(flags);
        }
        if (target == 0) {
            leaveStand(actor);
            target = ANIM_STAND;
        }
        // An idle clip other than ANIM_STAND is forced so that it runs as a one-shot; ACTOR_update
        // keeps the actor in place meanwhile.
        if (target != playingAnim(a))
            ACTOR_playAnimFacing(actor, target, nullptr, 0, target != ANIM_STAND);
        return a->motion;
    }
    // Reached when the actor has a reason to move or turn again: the callback is handed on before
    // any new clip is chosen.
    s->callback = ACTOR_locoAnimEvent;
    if (!locoMode(a)) {
        a->moveFlags |= ACTORMOVE_RECHOOSE;
        playByMotion(actor, ACTOR_chooseLocoAnim(actor), nullptr, 0, 0);
    }
    if (playingAnim(a) != ANIM_STAND)
        ACTOR_playAnimFacing(actor, ANIM_STAND, nullptr, 0, 0);
    return a->motion;
}

// Runs during locomotion and picks the clip afresh from the actor's present state at each event.
MotionState *ACTOR_locoAnimEvent(MotionState *s)
{
    int actor;
    AIActor *a = prologue(s, &actor);
    if (!a)
        return s;
    if (a->motion != s)
        return a->motion;
    int choice = ACTOR_chooseLocoAnim(actor);
    int playing = playingAnim(a);
    if (!(a->moveFlags & ACTORMOVE_IDLE_AT_TARGET)) {
        ACTOR_rechooseLoco(actor);
    } else if (ACTOR_isStandingIdle(actor)) {
        choice = choice == ANIM_STAND ? (int)ANIM_STAND_STILL : playing;
        a->animRate = FIXED_ONE;
    }
    // The same clip is not started again; only its rate is matched to the speed worked out just
    // before.
    if (choice == playing) {
        MOTION_setRate(a->motion, a->animRate);
        return a->motion;
    }
    if (ACTOR_isStandingIdle(actor))
        ACTOR_playAnimFacing(actor, choice, nullptr, 0, 1);
    else
        playByMotion(actor, choice, nullptr, 0, 0);
    return a->motion;
}

MotionState *ACTOR_oneShotAnimEvent(MotionState *s)
{
    int actor;
    AIActor *a = prologue(s, &actor);
    if (!a)
        return s;
    if (a->motion != s)
        return a->motion;
    // Until the blend-out is due nothing changes, so a one-shot is not cut short from here.
    if (!handOverDue(a, s) || !a->animRow)
        return s;
    ActorChooserOut out = {nullptr};
    // The row's successor is the default. A chooser may replace it, and through out it can name
    // the chooser for the clip after that.
    int next = a->animRow->next;
    if (a->nextAnimChooser)
        next = a->nextAnimChooser(a->animRow->id, next, &out);
    next = ACTOR_checkAnim(next);
    // Any locomotion successor means "go back to moving", so the actual clip is chosen from the
    // present speed and direction.
    if (isLocoRow(next)) {
        next = ACTOR_checkAnim(ACTOR_chooseLocoAnim(actor));
        if (isLocoRow(next)) {
            playByMotion(actor, next, out.chooser, 0, 0);
            return a->motion;
        }
    }
    ACTOR_playAnimFacing(actor, next, out.chooser, 0, 1);
    return a->motion;
}

// Only the shared bookkeeping is done. No successor is chosen, so a scripted clip loops until
// someone plays another.
MotionState *ACTOR_scriptedAnimEvent(MotionState *s)
{
    int actor;
    AIActor *a = prologue(s, &actor);
    return a ? a->motion : s;
}

int ACTOR_playFace(int faceActor, int clip, int blendFrames)
{
    const FaceRequest request{clip, blendFrames, 0};
    return FACE_play(faceActor, &request);
}

// Plays a table row or a registered scene clip under script control. The clip loops and drives the
// position, and its end starts nothing else. Returns the id played, or ANIM_INVALID with the actor
// untouched.
int ACTOR_playScriptedAnim(int actor, int anim, int heading, int startFrame, int blendFrames, int mirror)
{
    AIActor *a = get(actor);
    if (!a)
        return ANIM_INVALID;
    MotionAnim *clip = nullptr;
    bool mirrored;
    int played = ACTOR_normHeading(heading);
    int blend;
    AnimDef *row;
    if (anim < ANIM_INVALID) {
        anim = ACTOR_checkAnim(anim);
        row = linkedRow(anim);
        if (!row)
            return ANIM_INVALID;
        // 0 asks for a short blend of 2 frames, a negative number for the row's own length, and a
        // positive number is used as it is.
        blend = blendFrames == 0 ? 2 : blendFrames < 0 ? row->blendIn : blendFrames;
        clip = row->motion;
        // A row that is mirrored already turns back to normal when mirroring is asked for.
        mirrored = ((row->flags & ANIMFLAG_MIRRORED) != 0) != (mirror != 0);
        // Mirroring reverses the direction of the offset: heading 200 with offset 30 plays at 230,
        // or at 170 when mirrored.
        played = ACTOR_normHeading(mirror ? heading - row->headingOffset : heading + row->headingOffset);
    } else {
        const ActorSceneEntry *e = ACTOR_getSceneEntry(anim);
        if (!e || !MOTION_isAnimLoaded(e->clip) || !g_defaultRow)
            return ANIM_INVALID;
        // Scene entries carry no blend length, so a negative number falls back to 2 frames as
        // well.
        blend = blendFrames <= 0 ? 2 : blendFrames;
        clip = e->clip;
        mirrored = ((e->flags & ANIMFLAG_MIRRORED) != 0) != (mirror != 0);
        // Gives code that reads animRow something valid. ACTOR_getAnim then reports the standing
        // row, not the scene id.
        row = g_defaultRow;
    }
    a->animHeading = (int16_t)ACTOR_normHeading(heading);
    a->animRow = row;
    a->animFlags &= (uint8_t) ~(ACTORANIM_LOCO | ACTORANIM_BALL_WINDOW);
    a->animFlags |= ACTORANIM_ACTION | ACTORANIM_SCRIPTED | ACTORANIM_ROOT_FORCED;
    // A chooser left over from the clip before would otherwise still be waiting.
    a->nextAnimChooser = nullptr;
    a->animRate = FIXED_ONE;
    a->heightOffset = 0;
    MotionPlayRequest &r = g_request;
    std::memset(&r, 0, sizeof r);
    r.anim = clip;
    r.flags = (mirrored ? (uint32_t)MSTATE_MIRRORED : 0u) | MSTATE_LOOPS | MSTATE_NOSNAP;
    r.animIndex = anim;
    r.owner = a;
    r.pos[0] = a->pos.x;
    r.pos[2] = a->pos.z;
    r.heading = played;
    // The part of a tick already elapsed is added to the start frame, as for other one-shots.
    r.start = (g_cb.tickFraction ? g_cb.tickFraction() >> 8 : 0) + startFrame * 256;
    r.callback = ACTOR_scriptedAnimEvent;
    a->matricesValid = false;
    MOTION_play(&a->motion, &r, blend * 256);
    return anim;
}

int ACTOR_stepScripted(int actor)
{
    AIActor *a = get(actor);
    if (!a || !(a->animFlags & ACTORANIM_SCRIPTED) || !a->motion)
        return 0;
    if (a->scriptTurn) {
        a->animHeading = (int16_t)ACTOR_normHeading(a->animHeading + a->scriptTurn);
        MOTION_setHeading(a->motion, a->animHeading);
    }
    // Passed on at every step, so a rate given to ACTOR_setAnimRate takes effect at the next one.
    MOTION_setRate(a->motion, a->animRate);
    return MOTION_update(&a->motion);
}

void ACTOR_setStartTime(int actor, int frame)
{
    // Used by the next ACTOR_playAnim of a clip that is not locomotion; 0 leaves the start to the
    // tick fraction.
    if (AIActor *a = get(actor))
        a->startFrame = frame;
}

// Spreads a displacement evenly over some ticks, on top of the clip's own movement: 10.0 units
// over 20 ticks move the actor 0.5 each. Refused in locomotion, where the clip does not drive the
// position. Starting another clip cancels it.
int ACTOR_addDrift(int actor, Fixed dx, Fixed dz, int ticks)
{
    AIActor *a = get(actor);
    if (!a || locoMode(a) || ticks <= 0 || (dx == 0 && dz == 0))
        return 0;
    a->driftX = dx / ticks;
    a->driftZ = dz / ticks;
    a->driftTicks = (uint32_t)ticks;
    return 1;
}

int ACTOR_addDriftBetween(int actor, const WorldPos *from, const WorldPos *to, int ticks)
{
    if (!from || !to)
        return 0;
    auto fixedDelta = [](int32_t a, int32_t b) {
        // The difference is taken in 64 bits and held to 32767 units, so that multiplying by
        // FIXED_ONE stays inside 32 bits.
        return (Fixed)std::clamp<int64_t>((int64_t)a - b, -INT16_MAX, INT16_MAX) * FIXED_ONE;
    };
    return ACTOR_addDrift(actor, fixedDelta(to->x, from->x), fixedDelta(to->z, from->z), ticks);
}

// ---- update and movement ----

namespace {

// Rounds to the nearest 16.16 value; the half is taken away for negative numbers because the cast
// cuts towards zero.
constexpr Fixed F(double v) { return (Fixed)(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// Indexed by locoState: standing and forward allow 12 units a tick, backward and sideways 4.
constexpr Fixed SPEED_CAP[5] = {12 * FIXED_ONE, 12 * FIXED_ONE, 4 * FIXED_ONE, 4 * FIXED_ONE, 4 * FIXED_ONE};
constexpr Fixed HALF_UNIT = FIXED_ONE / 2;
constexpr Fixed TEMP_TARGET_REACHED = 8 * FIXED_ONE;
constexpr Fixed FAR_TARGET = 240 * FIXED_ONE;
// In 1024ths of a circle, so about 30 degrees to either side of the body.
constexpr int HEAD_TURN_MAX = 85;

// Timed-run profiles: a, t, u, v, w, A, B.
struct RunProfile {
    // Coefficients of the equation that ACTOR_planTimedRun solves for the cruising speed. w and A
    // are also the signed accelerations of the first and the last phase.
    Fixed a, t, u, v, w, A, B;
};
RunProfile g_profiles[4];

int iabs(int v) { return v < 0 ? -v : v; }
int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
Fixed fmin(Fixed a, Fixed b) { return a < b ? a : b; }

// Fixed turn rate between 0 and 8.0 units per tick, constant above.
Fixed turnRate(Fixed speed, int atRest, int atSprint)
{
    if (speed > 8 * FIXED_ONE)
        speed = 8 * FIXED_ONE;
    if (speed < 0)
        speed = 0;
    return GEOM_lerp(0, 8 * FIXED_ONE, atRest * FIXED_ONE, atSprint * FIXED_ONE, speed);
}

// Rounded half away from zero to whole units.
int32_t roundWhole(Fixed v) { return v < 0 ? -(int32_t)(((int64_t)-v + HALF_UNIT) >> 16) : (v + HALF_UNIT) >> 16; }

// Distance (Fixed) covered in T ticks (Fixed) going from speed s to aim c at
// the acceleration; the new speed after whole ticks into *speedOut.
Fixed runDistance(Fixed s, Fixed c, Fixed acc, Fixed T, int ticks, Fixed *speedOut, bool closedForm)
{
    if (c == s) {
        if (speedOut)
            *speedOut = c;
        return MATH_fixmul(c, T);
    }
    Fixed diff = c > s ? c - s : s - c;
    // t is the time needed to reach the aim, in fractional ticks.
    Fixed t = acc > 0 ? MATH_fixdiv(diff, acc) : T; // no acceleration: never reached
    if (acc > 0 && t < T) {
        if (speedOut)
            *speedOut = c;
        // Mean speed while the speed changes, then the aim for the rest. From 2.0 to 4.0 at 0.5
        // over 10 ticks: 4 ticks at 3.0 and 6 at 4.0 make 36 units.
        return MATH_fixmul(t, (Fixed)(((int64_t)c + s) / 2)) + MATH_fixmul(c, T - t);
    }
    if (closedForm) {
        // Used for predictions, where T may hold part of a tick. speedOut is not written on this
        // path.
        Fixed half = MATH_fixmul(acc, T) / 2;
        return MATH_fixmul(T, c > s ? s + half : s - half);
    }
    // The aim is not reached, so the speed changes by whole ticks: from 0 at 0.5 for 2 ticks it is
    // 1.0, and the distance is the mean 0.5 times 2.
    Fixed ns = c > s ? s + acc * ticks : s - acc * ticks;
    if (speedOut)
        *speedOut = ns;
    return (Fixed)(((int64_t)s + ns) * ticks / 2);
}

void setChainPosition(AIActor *a)
{
    Fixed p[3] = {a->pos.x, a->pos.y, a->pos.z};
    MOTION_setPosition(a->motion, p);
}

bool targetIs(const AIActor *a, const WorldPos *p)
{
    const WorldPos *t = a->tempTargetOn ? &a->tempTarget : &a->ownTarget;
    return t->x == p->x && t->z == p->z;
}

} // namespace

void ACTOR_initConstants()
{
    // The four shapes of a run, by the signs of w and A: speed up twice, speed up then slow down,
    // slow down twice, slow down then speed up, each at half a unit per tick.
    const RunProfile rows[4] = {
        {0, F(0.5), F(1.0), F(-1.0), F(0.5), F(0.5), F(-0.5)},
        {F(1.0), F(-0.5), F(-1.0), F(-1.0), F(0.5), F(-0.5), F(0.5)},
        {0, F(0.5), F(-1.0), F(1.0), F(-0.5), F(-0.5), F(-0.5)},
        {F(-1.0), F(-0.5), F(1.0), F(1.0), F(-0.5), F(0.5), F(0.5)},
    };
    std::memcpy(g_profiles, rows, sizeof rows);
}

// Heading units per tick the course may turn: 43 at rest, 23 at speed 4.0 and 3 from 8.0 up, so a
// fast runner takes wide curves.
int ACTOR_travelTurnRate(Fixed speed) { return turnRate(speed, 43, 3) >> 16; }

// The body turns faster than the course: 71 units a tick at rest, 57 at speed 4.0, 43 from 8.0 up.
int ACTOR_facingTurnRate(Fixed speed) { return turnRate(speed, 71, 43) >> 16; }

Fixed ACTOR_speedCap(int locoState) { return SPEED_CAP[locoState >= 0 && locoState <= 4 ? locoState : 0]; }

// Moves one actor by a step. When a clip drives, position, facing and speed are read back from it.
// In locomotion they are worked out first, and ACTOR_syncMotion writes them to the chain at the
// end.
void ACTOR_update(int actor, int ticks)
{
    AIActor *a = get(actor);
    if (!a || ticks < 1)
        return;
    if (!locoMode(a)) {
        // The old position is kept because in this mode course and speed are derived from how far
        // the clip moved the actor.
        Fixed ox = a->pos.x, oz = a->pos.z;
        MOTION_update(&a->motion);
        // Tested again because MOTION_update may have run a callback that changed the clip, and
        // with it the mode.
        if (locoMode(a)) {
            // A callback started a locomotion clip during the advance.
            int anim = ACTOR_chooseLocoAnim(actor);
            ACTOR_resolveStandAnim(actor, &anim);
            if (ACTOR_isStandingIdle(actor))
                ACTOR_playAnimFacing(actor, anim, nullptr, 0, 1);
            else
                playByMotion(actor, anim, nullptr, 0, 0);
        } else if (a->motion) {
            Fixed root[3];
            if (a->driftTicks > 0) {
                uint32_t n = (uint32_t)(g_cb.ticksThisFrame ? g_cb.ticksThisFrame() : ticks);
                // Drift stops exactly at its end: with 3 ticks left and 4 elapsed, 3 are used. It
                // also keeps the unsigned counter from wrapping.
                if (n > a->driftTicks)
                    n = a->driftTicks;
                a->driftTicks -= n;
                MOTION_getPosition(a->motion, root);
                root[0] += a->driftX * (int32_t)n;
                root[2] += a->driftZ * (int32_t)n;
                // Drift is applied to the chain and not to pos, because pos is read from the chain
                // just below.
                MOTION_setPosition(a->motion, root);
            }
            if (!ACTOR_isStandingIdle(actor)) {
                MOTION_getPosition(a->motion, root);
                a->pos.x = root[0];
                a->pos.z = root[2];
                a->pos.y = a->heightOffset * FIXED_ONE;
            } else {
                setChainPosition(a); // a fidget does not move the actor
            }
            a->facing = ACTOR_normHeading(MOTION_getHeading(a->motion));
            Fixed dx = a->pos.x - ox, dz = a->pos.z - oz;
            // Without any movement there is no direction to take, so the course falls back to the
            // facing.
            a->travelHeading = dx || dz ? ACTOR_normHeading(MATH_atan2(dx, dz)) : a->facing;
            a->headYaw = (int16_t)a->facing;
            // Squared in 64 bits and brought back to 16.16: 3 and 4 units give 25.0, whose root is
            // 5.0. Sums beyond 32 bits are held at the largest value before the root.
            int64_t sq = ((int64_t)dx * dx + (int64_t)dz * dz) >> 16;
            Fixed len = MATH_fixsqrt(sq > INT32_MAX ? INT32_MAX : (Fixed)sq);
            a->velocity.dist = len / ticks;
            a->velocity.dx = dx;
            a->velocity.dz = dz;
            a->velocity.heading = a->travelHeading;
            ACTOR_updateLocoState(actor);
            ACTOR_updateTargetVector(actor);
        }
    } else {
        // Kept from before the move so that running past the target can be noticed afterwards.
        int before = a->targetHeading;
        // Comes first because it sets the desired speed that ACTOR_moveStep aims for.
        if (a->timedRun)
            ACTOR_timedRunStep(actor, ticks);
        // Turning comes before moving: the step goes along the new course, and its speed is
        // reduced by how far off the course was.
        int left = ACTOR_turn(actor, ticks);
        ACTOR_moveStep(actor, ticks, left);
        ACTOR_updateLocoState(actor);
        ACTOR_updateTargetVector(actor);
        // Only the own target is snapped to. A heading that jumps from 0 to 512, more than a
        // quarter turn, shows that the target now lies behind.
        if (!a->tempTargetOn) {
            // The target heading swung round: the actor ran past its target.
            if (iabs(ACTOR_normHeading(a->targetHeading - before)) > 256)
                ACTOR_setPositionXZ(actor, &a->ownTarget);
        } else if (a->targetDistance < TEMP_TARGET_REACHED) {
            // Within 8 units a temporary target counts as reached, and the actor goes on to its
            // own target.
            ACTOR_dropTempTarget(actor);
        }
        // Run after the move, so that callbacks choose their clips from the new speed and
        // direction.
        MOTION_update(&a->motion);
    }
    // Writes the new state to the chain head, which the callbacks above may have replaced.
    ACTOR_syncMotion(actor, 0, 0);
}

// Turns the course towards the target and the body towards its desired heading, each at its own
// rate. Returns how far the course was off before this step: 100 off at speed 4.0 over 2 ticks
// turns by 46 but still returns 100.
int ACTOR_turn(int actor, int ticks)
{
    AIActor *a = get(actor);
    if (!a)
        return 0;
    bool far = a->targetDistance != 0;
    // An actor at rest has no course to bend, so it takes the target's direction at once and
    // nothing is left to turn.
    int c = moving(a) ? a->travelHeading : far ? a->targetHeading : a->facing;
    int f = far ? ACTOR_normHeading(a->targetHeading - c) : 0;
    int tr = ACTOR_travelTurnRate(a->velocity.dist) * ticks;
    int fr = ACTOR_facingTurnRate(a->velocity.dist) * ticks;
    a->travelHeading = ACTOR_normHeading(c + clampi(f, -tr, tr));
    a->facing = ACTOR_normHeading(a->facing + clampi(ACTOR_normHeading(a->desiredHeading - a->facing), -fr, fr));
    return iabs(f);
}

Fixed ACTOR_approachSpeed(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return 0;
    // There is no slowing down for temporary targets, as they are only passed, nor while the
    // target is more than 240 units away.
    if (a->tempTargetOn || a->targetDistance > FAR_TARGET)
        return a->sprintSpeed;
    // A moving actor whose course is not exactly on the target gets 0 here, so near the target it
    // brakes until it has turned.
    if (a->targetDistance < HALF_UNIT || (moving(a) && a->targetHeading != a->travelHeading))
        return 0;
    // 6553 is almost 0.1 in 16.16, so at 100 units the limit is about 10.0 and it falls in step
    // with the distance.
    return MATH_fixmul(a->targetDistance, 6553);
}

void ACTOR_moveStep(int actor, int ticks, int turnLeft)
{
    AIActor *a = get(actor);
    if (!a || ticks < 1)
        return;
    // The aim is the lowest of four limits: the wish, the approach to the target, the turn still
    // to make and the cap of the movement direction.
    Fixed c = fmin(a->desiredSpeed, ACTOR_approachSpeed(actor));
    // A course 128 units off halves the sprint speed; from 256, a quarter turn, it is 0.
    Fixed turnFactor = FIXED_ONE - turnLeft * (FIXED_ONE / 256);
    c = fmin(c, MATH_fixmul(a->sprintSpeed, turnFactor < 0 ? 0 : turnFactor));
    c = fmin(c, ACTOR_speedCap(a->locoState));
    if (c < 0)
        c = 0;
    Fixed s = a->velocity.dist;
    Fixed ns = 0;
    if (s > 0 || c > 0) {
        Fixed d = runDistance(s, c, a->acceleration, ticks * FIXED_ONE, ticks, &ns, false);
        int h = moving(a) ? a->travelHeading : a->targetHeading;
        GEOM_makePolar(ns, h, &a->velocity);
        // Here the point carries 16.16 values instead of whole units, matching the distance d.
        WorldPos p = {a->pos.x, 0, a->pos.z};
        GEOM_pointAt(&p, d, h, &p);
        a->pos.x = p.x;
        a->pos.z = p.z;
    } else {
        a->velocity.dist = a->velocity.dx = a->velocity.dz = 0;
    }
    // An actor that has stopped within half a unit is put exactly on its target. The distance
    // becomes 0 and the approach does not start again.
    if (c == 0 && ns == 0 && a->targetDistance < HALF_UNIT && a->targetDistance != 0) {
        const WorldPos *t = ACTOR_getTarget(actor);
        a->pos.x = worldFixed(t->x);
        a->pos.z = worldFixed(t->z);
        ACTOR_updateTargetVector(actor);
        setChainPosition(a);
    }
    a->pos.y = 0;
}

// Sorts the movement by the angle between course and body: 1 forward, 2 backward, 3 and 4 the two
// sides, 0 at rest.
void ACTOR_updateLocoState(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    int prev = a->locoState, state;
    if (a->velocity.dist == 0) {
        state = 0;
    } else {
        int rel = ACTOR_normHeading(a->travelHeading - a->facing);
        int d = iabs(rel);
        // About 45 and 140 degrees. The limits below shift in favour of the present state, so an
        // angle near a border does not flip the clip each step: at 135 units a forward runner
        // stays forward and a sideways one stays sideways.
        int fwd = 128, back = 398;
        if (prev == 1) {
            fwd = 142;
            back = 412;
        } else if (prev == 3 || prev == 4) {
            fwd = 114;
            back = 426;
        }
        state = d < fwd ? 1 : d >= back ? 2 : rel > 0 ? 4 : 3;
    }
    // Lets ACTOR_chooseLocoAnim replace the clip even while a crossfade is running.
    if (state != prev)
        a->moveFlags |= ACTORMOVE_RECHOOSE;
    a->locoState = state;
}

void ACTOR_syncMotion(int actor, int forcePosition, int forceHeading)
{
    AIActor *a = get(actor);
    if (!a || !a->motion)
        return;
    bool loco = locoMode(a);
    // In locomotion the chain takes its heading and position from the actor. When a clip drives,
    // that would overwrite the clip's movement, so it happens only if forced.
    if (loco || forceHeading)
        MOTION_setHeading(a->motion, ACTOR_normHeading((a->animRow ? a->animRow->headingOffset : 0) +
                                                       (moving(a) ? a->travelHeading : a->facing)));
    if (loco || forcePosition)
        setChainPosition(a);
    if (loco)
        ACTOR_updateHeadLook(actor);
}

// Brings the head one limited step closer to its goal and passes it on. Yaw is given to the motion
// system relative to the body, pitch as it is.
void ACTOR_updateHeadLook(int actor)
{
    AIActor *a = get(actor);
    if (!a || !a->motion)
        return;
    int L = ACTOR_getHeadTurnLimit();
    int B = ACTOR_normHeading(MOTION_getHeading(a->motion));
    // Below speed 3.0 the head is held level at -6; the droop shows only when running faster.
    int pitch = a->velocity.dist < 3 * FIXED_ONE ? -6 : a->droopPitch;
    int step;
    if (a->moveFlags & ACTORMOVE_HEAD_FOLLOWS) {
        step = ACTOR_normHeading(B - a->headYaw);
    } else {
        // The goal is held within reach of the body: with the body at 0, a look at 200 becomes 85,
        // and with an allowance of 18 the head first goes to 18.
        int rel = clampi(ACTOR_normHeading(a->lookYaw - B), -HEAD_TURN_MAX, HEAD_TURN_MAX);
        step = ACTOR_normHeading(B + rel - a->headYaw);
        if (a->moveFlags & ACTORMOVE_LOOK_AT)
            pitch = a->lookPitch;
    }
    int yaw = ACTOR_normHeading(a->headYaw + clampi(step, -L, L));
    // Clamped once more after the step, because the body may have turned further than the head
    // could follow.
    int rel = clampi(ACTOR_normHeading(yaw - B), -HEAD_TURN_MAX, HEAD_TURN_MAX);
    a->headYaw = (int16_t)ACTOR_normHeading(B + rel);
    // About -70 to 50 degrees.
    pitch = clampi(pitch, -199, 142);
    a->headPitch = (int16_t)(a->headPitch + clampi(pitch - a->headPitch, -L, L));
    MOTION_setHeadYaw(a->motion, rel);
    MOTION_setHeadPitch(a->motion, a->headPitch);
}

void ACTOR_moveTo(int actor, const WorldPos *point)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return;
    // Repeating the same target costs nothing. If a temporary target is on, the call goes through,
    // since it also has to cancel that target.
    if (!a->tempTargetOn && targetIs(a, point))
        return;
    a->ownTarget.x = inWorld(point->x);
    a->ownTarget.z = inWorld(point->z);
    a->tempTargetOn = false;
    // Already at the point and at rest: the fraction of a unit is removed so the distance becomes
    // exactly 0.
    if (!moving(a) && (a->pos.x >> 16) == point->x && (a->pos.z >> 16) == point->z) {
        a->pos.x = worldFixed(point->x);
        a->pos.z = worldFixed(point->z);
        ACTOR_updateTargetVector(actor);
        setChainPosition(a);
    } else {
        ACTOR_updateTargetVector(actor);
    }
}

// Sends the actor by way of another point without losing its own target. Returns 1 if that point
// is already within 8 units, and 0 if nothing changed.
int ACTOR_setTempTarget(int actor, const WorldPos *point)
{
    AIActor *a = get(actor);
    if (!a || !point || (a->tempTargetOn && a->tempTarget.x == point->x && a->tempTarget.z == point->z))
        return 0;
    a->tempTarget.x = inWorld(point->x);
    a->tempTarget.z = inWorld(point->z);
    a->tempTargetOn = true;
    ACTOR_updateTargetVector(actor);
    return a->targetDistance < TEMP_TARGET_REACHED;
}

void ACTOR_dropTempTarget(int actor)
{
    AIActor *a = get(actor);
    if (!a || !a->tempTargetOn)
        return;
    a->tempTargetOn = false;
    // The own target was kept throughout, so the vector only has to be worked out again for it.
    ACTOR_updateTargetVector(actor);
}

// Moves the actor at once but leaves its speed and targets as they are; ACTOR_warp also stops it.
void ACTOR_setPositionXZ(int actor, const WorldPos *point)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return;
    a->pos.x = worldFixed(point->x);
    a->pos.z = worldFixed(point->z);
    ACTOR_updateTargetVector(actor);
    setChainPosition(a);
}

void ACTOR_warp(int actor, const WorldPos *point, const WorldPos *look)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return;
    a->pos.x = worldFixed(point->x);
    a->pos.z = worldFixed(point->z);
    ACTOR_updateTargetVector(actor);
    setChainPosition(a);
    // Stopped before ACTOR_moveTo, whose branch for an actor at rest then applies.
    a->velocity.dist = a->velocity.dx = a->velocity.dz = 0;
    ACTOR_moveTo(actor, point);
    // A look point equal to the position has no direction, so the facing is kept.
    if (look && (look->x != point->x || look->z != point->z)) {
        a->facing = a->desiredHeading =
            ACTOR_normHeading(MATH_atan2(look->x - point->x, look->z - point->z));
    }
    a->driftTicks = 0;
    // Drift and forced root motion end here, so that the locomotion clip, cut in without a blend,
    // leaves the movement to the actor.
    a->animFlags &= (uint8_t)~ACTORANIM_ROOT_FORCED;
    ACTOR_playAnimFacing(actor, ACTOR_chooseLocoAnim(actor), nullptr, 2, 0);
    if (a->motion) {
        bool loco = locoMode(a);
        if (loco || look)
            MOTION_setHeading(a->motion,
                              ACTOR_normHeading((a->animRow ? a->animRow->headingOffset : 0) + a->facing));
        setChainPosition(a);
        if (loco)
            ACTOR_updateHeadLook(actor);
    }
    a->moveFlags |= ACTORMOVE_RECHOOSE;
}

void ACTOR_setDesiredHeading(int actor, int heading)
{
    if (AIActor *a = get(actor))
        a->desiredHeading = ACTOR_normHeading(heading);
}

// Turns the body at once. ACTOR_setDesiredHeading sets only the goal, which ACTOR_turn approaches
// at its limited rate.
void ACTOR_setHeading(int actor, int heading)
{
    if (AIActor *a = get(actor))
        a->facing = a->desiredHeading = ACTOR_normHeading(heading);
}

void ACTOR_setDesiredHeadingVec(int actor, int dx, int dz)
{
    AIActor *a = get(actor);
    // A zero vector has no direction, so the old wish stays.
    if (a && (dx || dz))
        a->desiredHeading = ACTOR_normHeading(MATH_atan2(dx, dz));
}

void ACTOR_faceTowards(int actor, const WorldPos *point)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return;
    const WorldPos *p = ACTOR_getPosition(actor);
    if (point->x != p->x || point->z != p->z)
        a->desiredHeading = ACTOR_normHeading(MATH_atan2(point->x - p->x, point->z - p->z));
}

int ACTOR_isFacingDesired(int actor)
{
    AIActor *a = get(actor);
    return a && a->facing == a->desiredHeading;
}

int ACTOR_isHeadingDone(int actor)
{
    AIActor *a = get(actor);
    return a && (moving(a) ? a->travelHeading : a->facing) == a->desiredHeading;
}

void ACTOR_setVelocity(int actor, Fixed speed, int heading)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    // Set together with the speed, so the next step does not aim back at an older wish.
    a->desiredSpeed = speed;
    a->travelHeading = ACTOR_normHeading(heading);
    GEOM_makePolar(speed, a->travelHeading, &a->velocity);
}

// Aims the head at a point and returns the pitch. It sets goals only; ACTOR_updateHeadLook does
// the turning.
int ACTOR_lookAt(int actor, const WorldPos *point)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return 0;
    GeomVector v;
    GEOM_vectorApprox(ACTOR_getPosition(actor), point, &v);
    a->lookYaw = (int16_t)(v.dx || v.dz ? ACTOR_normHeading(MATH_atan2(v.dx, v.dz)) : a->facing);
    a->moveFlags |= ACTORMOVE_LOOK_AT;
    // A point at height 96 gives pitch 0 and a higher one a negative pitch.
    a->lookPitch = (int16_t)-MATH_atan2(point->y - 96, v.dist);
    return a->lookPitch;
}

namespace {

// Estimates in whole units how far the actor would get along a heading in some ticks, without
// moving it. Speed limits and acceleration match those of the real movement; turning is charged as
// lost time.
int predictRun(int actor, Fixed aim, int heading, int ticks, int sprintCap, int ignoreState)
{
    AIActor *a = get(actor);
    if (!a || ticks <= 0)
        return 0;
    // A run of more than half a minute already crosses the whole pitch;
    // longer ones (a side that will never arrive) are held there so that
    // the time and the distance still fit in 16.16.
    ticks = ticks < 2048 ? ticks : 2048;
    aim = fmin(aim, ACTOR_speedCap(ignoreState ? 0 : a->locoState));
    aim = fmin(aim, sprintCap ? a->sprintSpeed : a->runSpeed);
    Fixed T = ticks * FIXED_ONE;
    if (moving(a)) {
        int turn = iabs(ACTOR_normHeading(a->travelHeading - heading));
        Fixed rate = turnRate(a->velocity.dist, 43, 3);
        // 22937 is about 0.35 in 16.16. A turn of 230 units at speed 4.0 takes 10 ticks at 23
        // each, of which 3.5 are counted as lost.
        T -= MATH_fixmul(MATH_fixdiv(turn * FIXED_ONE, rate), 22937);
    }
    // The whole time would go into turning, so no distance is made.
    if (T <= 0)
        return 0;
    return runDistance(a->velocity.dist, aim, a->acceleration, T, ticks, nullptr, true) >> 16;
}

} // namespace

// Works from the speed the actor wants at present; ACTOR_getSprintDistance asks the same for its
// sprint speed.
int ACTOR_getRunDistance(int actor, int heading, int ticks, int sprintCap, int ignoreState)
{
    AIActor *a = get(actor);
    return a ? predictRun(actor, a->desiredSpeed, heading, ticks, sprintCap, ignoreState) : 0;
}

int ACTOR_getSprintDistance(int actor, int heading, int ticks, int sprintCap, int ignoreState)
{
    AIActor *a = get(actor);
    return a ? predictRun(actor, a->sprintSpeed, heading, ticks, sprintCap, ignoreState) : 0;
}

void ACTOR_runToArriveAt(int actor, const WorldPos *point, int frames, Fixed arrivalSpeed)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return;
    ACTOR_moveTo(actor, point);
    // The same point is set as temporary target too, because ACTOR_approachSpeed does not brake
    // for those and the run keeps control of the speed.
    ACTOR_setTempTarget(actor, point);
    ACTOR_updateTargetVector(actor);
    a->timedRun = true;
    a->phaseTicks = 0;
    a->runPhase = 0;
    a->runTarget.x = inWorld(point->x);
    a->runTarget.z = inWorld(point->z);
    a->arrivalSpeed = arrivalSpeed;
    // Kept as a frame number, so time spent turning in phase 0 comes off what the plan has left.
    a->arrivalFrame = (uint32_t)((g_cb.frameCount ? g_cb.frameCount() : 0) + frames);
}

void ACTOR_cancelTimedRun(int actor)
{
    if (AIActor *a = get(actor))
        a->timedRun = false;
}

// Finds a cruising speed that covers distance d in time t when starting at v0 and ending at v1.
// The shapes in g_profiles are tried in order and the first that fits is taken; 0 means none does.
int ACTOR_planTimedRun(Fixed v0, Fixed v1, Fixed d, Fixed t, ActorRunPlan *out)
{
    int32_t trt = roundWhole(t);
    // A phase length; exactly 0 counts as -1 (no such phase fits).
    auto phase = [](Fixed num, Fixed rate) {
        Fixed q = MATH_fixdiv(num, rate);
        return q == 0 ? -1 : roundWhole(q);
    };
    for (const RunProfile &p : g_profiles) {
        Fixed b = MATH_fixmul(p.v, v1) + MATH_fixmul(p.u, v0) + MATH_fixmul(p.t, t);
        // For v0 and v1 of 0, 150 units and 40 ticks, the second shape gives x*x - 20x + 75 = 0,
        // so x is 5 or 15. With 5 the phases last 10, 20 and 10 ticks and cover 25 + 100 + 25
        // units.
        Fixed c = MATH_fixmul(p.B, d) + MATH_fixmul(p.w, MATH_fixmul(v1, v1)) - MATH_fixmul(p.A, MATH_fixmul(v0, v0));
        Fixed roots[2] = {0, 0};
        int n = GEOM_solveQuadratic(p.a, b, c, &roots[0], &roots[1]);
        for (int i = 0; i < n; i++) {
            Fixed x = roots[i];
            int32_t t1 = phase(x - v0, p.w), t3 = phase(v1 - x, p.A);
            // A negative phase means this shape cannot join the speeds, so the next shape is
            // tried.
            if (t1 < 0 || t3 < 0)
                break;
            // One tick over is allowed for rounding, and cruiseTicks is then -1. In the example
            // above, root 15 needs 60 ticks of 40 and falls out here.
            if (t1 + t3 < trt + 2 && x > 0) {
                if (out) {
                    out->cruiseSpeed = x;
                    out->accelTicks = t1;
                    out->finalTicks = t3;
                    out->cruiseTicks = trt - (t1 + t3);
                }
                return 1;
            }
        }
    }
    return 0;
}

// Leads a timed run through its phases: 0 turns to the target and makes the plan, 1 speeds up or
// down and cruises, 2 changes to the arrival speed. It only sets the desired speed; ACTOR_moveStep
// does the moving.
void ACTOR_timedRunStep(int actor, int ticks)
{
    AIActor *a = get(actor);
    if (!a || !a->timedRun)
        return;
    a->phaseTicks += ticks;
    if (a->runPhase == 0) {
        bool far = a->targetDistance != 0;
        int c = far ? a->targetHeading : moving(a) ? a->travelHeading : a->facing;
        int off = iabs(ACTOR_normHeading(a->travelHeading - c));
        // More than a quarter turn off course the run is held to 5.0.
        a->desiredSpeed = off <= 256 ? a->sprintSpeed : 5 * FIXED_ONE;
        // The plan assumes a straight run, so it waits until course and body are both within 43
        // units, about 15 degrees, of the target.
        if (off > 43)
            return;
        int f = far ? a->targetHeading : !moving(a) ? a->facing : a->travelHeading;
        if (iabs(ACTOR_normHeading(a->facing - f)) > 43)
            return;
        const WorldPos *t = ACTOR_getTarget(actor);
        const WorldPos *p = ACTOR_getPosition(actor);
        a->runTarget.x = t->x;
        a->runTarget.z = t->z;
        a->runStartSpeed = a->velocity.dist;
        int dx = t->x - p->x, dz = t->z - p->z;
        a->runHeading = ACTOR_normHeading(MATH_atan2(dx, dz));
        a->runDistance = MATH_fixlength(iabs(dx), iabs(dz));
        int now = g_cb.frameCount ? g_cb.frameCount() : 0;
        ActorRunPlan plan;
        // Signed, as the arrival frame may already have passed while the actor was turning.
        const int32_t left = (int32_t)a->arrivalFrame - now;
        // A run or a time too long for 16.16 has no plan.
        if (a->runDistance > INT16_MAX || left > INT16_MAX || left < -INT16_MAX ||
            !ACTOR_planTimedRun(a->velocity.dist, a->arrivalSpeed, a->runDistance * FIXED_ONE, left * FIXED_ONE,
                                &plan) ||
            plan.cruiseSpeed > a->sprintSpeed + FIXED_ONE / 4) {
            // Without a usable plan the timing is given up, but the sprint speed set above stays,
            // so the actor still hurries there.
            a->timedRun = false;
            return;
        }
        a->cruiseSpeed = plan.cruiseSpeed;
        a->accelTicks = plan.accelTicks;
        a->cruiseTicks = plan.cruiseTicks;
        a->finalTicks = plan.finalTicks;
        a->desiredSpeed = a->cruiseSpeed;
        // Ticks are counted afresh for each phase, so those spent turning do not shorten the
        // cruise.
        a->phaseTicks = 0;
        a->runPhase = 1;
    }
    // Speeding up and cruising share one phase, because the desired speed is the cruising speed in
    // both.
    if (a->runPhase == 1 && a->phaseTicks >= a->accelTicks + a->cruiseTicks) {
        a->desiredSpeed = a->arrivalSpeed;
        a->phaseTicks = 0;
        a->runPhase = 2;
    }
    if (a->runPhase == 2 && a->phaseTicks >= a->finalTicks)
        a->timedRun = false;
}
