// The animation actors: one per figure on the pitch (the 22 players, the
// referee and the two linesmen). An actor turns gameplay's orders into a
// position, a heading, a speed and a chain of playing motion clips.
// Gameplay names animations by their row in the animation table
// (match/animtable.h); the actor looks up the clip, starts it through the
// motion system with the row's heading offset, blends and mirror flag, and
// answers questions about animations before anything is played.
//
// Actors are referred to by their index (0..ACTOR_MAX - 1), which the owner
// keeps in its record; -1 or an index that holds no actor names none, and
// every operation on it does nothing and answers its "absent" value.
//
// Units: positions are Fixed world units (48 to the yard) or whole units;
// headings are 10-bit values kept in -511..512; animation time is in 8.8
// frames, one frame per simulation tick at rate 1.0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmn/math.h"
#include "cmn/vec.h"
#include "match/animtable.h"
#include "match/geom.h"
#include "match/motion.h"
#include "match/pose.h"

enum {
    ACTOR_MAX = 32,
    ACTOR_MOTION_STATES = 69,
    // Scene animation lists: ANIM_INVALID + slot × 128 + entry.
    ACTOR_SCENE_SLOTS = 99,
    ACTOR_SCENE_ENTRIES = 128,
    // Animation rows with a telling meaning.
    ANIM_REFERENCE = 0,    // the bind pose
    ANIM_STAND = 1,        // standing idle; every placed actor starts with it
    ANIM_NOT_READY = 6,    // what every index checks as before start-up
    ANIM_STAND_ALT = 66,   // the alternative standing idle
    ANIM_STAND_STILL = 382, // idle at the target
};

// No actor stands or is sent farther from the centre spot than this on
// either axis (whole world units, beyond the point out of sight where the
// figures wait between periods): a point beyond it is taken at the limit,
// so that every position in 16.16 and every difference of two stay inside
// 32 bits.
constexpr int32_t ACTOR_WORLD_LIMIT = 16383;

// Frame codes of the animation queries (besides frame numbers 0 and up).
enum {
    ACTOR_AT_FIRST_EVENT = -100,
    ACTOR_AT_LAST_EVENT = -99,
    ACTOR_AT_KEY_FRAME = -98,
    ACTOR_AT_END = -97,
};

// What is measured at each end of ACTOR_getAnimTravel.
enum {
    ACTOR_POINT_ROOT = 0,
    ACTOR_POINT_BALL = 1,
};

// animFlags.
enum : uint8_t {
    ACTORANIM_ACTION = 0x04,     // the row is an action
    ACTORANIM_LOCO = 0x08,       // the row is a locomotion row
    ACTORANIM_BALL_WINDOW = 0x10, // the ball-contact window is open
    ACTORANIM_SCRIPTED = 0x20,
    ACTORANIM_ROOT_FORCED = 0x40, // the clip drives the actor although it is locomotion
};

// moveFlags: gameplay's orders for the current step.
enum : uint32_t {
    ACTORMOVE_KINDS = 0xFE,       // 0x2..0x80: locomotion kind 1..7 (lowest bit wins)
    ACTORMOVE_ALT_IDLE = 0x100,
    ACTORMOVE_IDLE_AT_TARGET = 0x200,
    ACTORMOVE_HEAD_FOLLOWS = 0x400,
    ACTORMOVE_LOOK_AT = 0x800,
    ACTORMOVE_RECHOOSE = 0x1000,
};

// Gameplay's chooser of the animation that follows the playing one: called
// with the playing animation and its row's follow-on; it may install the
// chooser for the animation after (out->chooser) and returns the animation
// to start.
struct ActorChooserOut;
typedef int (*ActorChooser)(int playing, int next, ActorChooserOut *out);
struct ActorChooserOut {
    ActorChooser chooser;
};

// Speed, x and z components (Fixed) and heading of a motion.
typedef GeomVector PolarVec;

struct AIActor {
    AnimDef *animRow;            // row of the playing animation (row 1 for a scene animation)
    ActorChooser nextAnimChooser;
    MotionState *motion;         // chain head; none until the first play
    MotionPose *pose;            // the shared scratch pose
    MotionBoneMatrix boneMatrices[MOTION_BONES];
    bool matricesValid;          // the cache holds this AI frame's matrices
    Fixed animRate;
    int32_t startFrame;          // start frame of the next play; 0 = the tick fraction
    int16_t scriptTurn;
    int16_t heightOffset;        // whole units, while the clip drives the actor
    int16_t droopPitch;          // head pitch from tiredness
    int16_t headPitch;
    int16_t lookPitch;
    int16_t lookYaw;
    int16_t headYaw;
    int16_t animHeading;         // heading the playing animation was started at
    uint8_t animFlags;
    Fixed driftX, driftZ;        // per tick, added to the root motion
    uint32_t driftTicks;
    Fixed animScale;
    bool animScaleOn;
    Fixed bodyScale;             // scale of the animated ball point
    bool bodyScaleOn;
    WorldPos posInt;             // pos rounded to whole units
    FixVec3 pos;
    WorldPos ownTarget;
    WorldPos tempTarget;
    bool tempTargetOn;           // the temporary target is the current one
    Fixed targetDX, targetDZ;    // from the position to the current target
    Fixed targetDistance;
    int32_t targetHeading;
    int32_t facing;
    int32_t travelHeading;
    int32_t desiredHeading;
    int32_t locoState;           // 0 standing, 1 forward, 2 backward, 3 and 4 sideways
    PolarVec velocity;
    Fixed prevSpeed;
    Fixed desiredSpeed;
    Fixed sprintSpeed, runSpeed;
    Fixed acceleration;
    uint32_t moveFlags;
    bool timedRun;
    // The timed-run plan.
    WorldPos runTarget;
    uint32_t arrivalFrame;
    Fixed runStartSpeed, arrivalSpeed;
    int32_t runHeading, runDistance;
    int32_t accelTicks, cruiseTicks, finalTicks;
    Fixed cruiseSpeed;
    int32_t runPhase, phaseTicks;
};

// One entry of a scene animation list (the cut-scene player's).
struct ActorSceneEntry {
    MotionAnim *clip; // filled at registration
    uint32_t flags;   // ANIMFLAG_MIRRORED
    char name[ANIM_NAME];
};

// ---- life cycle ----

// AI start-up: starts the animation table on the bank (a motion bank of
// size bytes held in memory by the caller while the match runs) and empties
// the callbacks. 0 when the motion system cannot be started.
int ACTOR_init(void *bank, size_t size, int heap);
// The gameplay callbacks; empty arguments leave their slot as it is. They
// act on the player whose step is running.
void ACTOR_setCallbacks(int (*idleFlags)(), void (*carryBall)(const Fixed point[3]), Fixed (*tickFraction)(),
                        int (*ticksThisFrame)(), int (*isBallHolder)(int actor), int (*frameCount)(),
                        int (*ballWindowEnd)());
// A new zero-filled actor; its index, or -1 when none can be had.
int ACTOR_create();
// 1 when the actor was freed, 0 when the index holds none.
int ACTOR_destroy(int actor);
// The record of an actor; none for an index that holds none.
AIActor *ACTOR_get(int actor);
// Puts the actor at a whole-unit point (x and z) standing; a full reset (at
// the match start, after the motion states were reset) forgets its chain.
void ACTOR_place(int actor, int fullReset, const WorldPos *point);
// How many coordinates beyond ACTOR_WORLD_LIMIT were taken at the limit
// since the animations were started (each is a fault of its caller).
int ACTOR_farPoints();
// AI shut-down: frees the motion system and forgets the bank.
void ACTOR_purgeAnims();

// ---- per AI frame ----

void ACTOR_clearPoseCache(int actor);
// dt: Fixed ticks the frame advances.
void ACTOR_advanceAll(Fixed dt);
// Head-turn limit of the last advance: 9 heading units per whole tick.
int ACTOR_getHeadTurnLimit();

// ---- per actor ----

// Head pitch from tiredness 0..14 (outside values are clamped).
void ACTOR_setHeadDroop(int actor, int tiredness);
// While the ball window is open and the actor carries the ball, hands the
// animated ball point to the carryBall callback.
void ACTOR_updateCarriedBall(int actor);
// Starts animation anim at the world heading (the row's heading offset is
// added). chooser picks what follows; blendType 0 crossfades over the row's
// blend-in, 1 over its blend-out, 2 not at all; forceRootMotion makes the
// clip drive the actor even when it is a locomotion clip. A missing clip is
// refused: the playing animation goes on (row 1 starts when nothing plays).
// Returns the chain head.
MotionState *ACTOR_playAnim(int actor, int anim, int heading, ActorChooser chooser, int blendType,
                            int forceRootMotion);
// Recomputes the vector, distance and heading from the position to the
// current target.
void ACTOR_updateTargetVector(int actor);

// ---- transitions and locomotion ----

// The chain callbacks: the transition state of an actor (stand idle at the
// target, locomotion, one-shot, scripted). Each receives the chain head and
// returns the chain head.
MotionState *ACTOR_standAnimEvent(MotionState *head);
MotionState *ACTOR_locoAnimEvent(MotionState *head);
MotionState *ACTOR_oneShotAnimEvent(MotionState *head);
MotionState *ACTOR_scriptedAnimEvent(MotionState *head);
// moveFlags 0x200, within a whole unit of the target, facing as desired and
// not moving.
int ACTOR_isStandingIdle(int actor);
// The animation of the locomotion table for the actor's speed, kind and
// locomotion state; sets animRate.
int ACTOR_chooseLocoAnim(int actor);
// The locomotion table cell of a kind (0..7), speed bucket (0..16) and
// column (1..4; 0 the standing idle); ANIM_INVALID outside the table.
int ACTOR_locoTableAnim(int kind, int bucket, int column);
// Speed bucket of a speed: twice the speed rounded half up, at most 16; a
// moving actor never gets 0.
int ACTOR_speedBucket(Fixed speed, int moving);
// Plays so that the clip's frame-0 root heading is the facing, or the given
// heading; along the travel heading (facing when standing).
MotionState *ACTOR_playAnimFacing(int actor, int anim, ActorChooser chooser, int blendType, int forceRootMotion);
MotionState *ACTOR_playAnimToHeading(int actor, int anim, int heading, ActorChooser chooser, int blendType,
                                     int forceRootMotion);
MotionState *ACTOR_playAnimTravel(int actor, int anim, ActorChooser chooser, int blendType, int forceRootMotion);
void ACTOR_restartLoco(int actor);
void ACTOR_snapToLoco(int actor);
void ACTOR_rechooseLoco(int actor);
int ACTOR_resolveStandAnim(int actor, int *anim);
// Cut-scenes and scripted officials: anim is a row or a scene list id.
// Returns the animation started.
int ACTOR_playScriptedAnim(int actor, int anim, int heading, int startFrame, int blendFrames, int mirror);
int ACTOR_stepScripted(int actor);
// Starts a facial clip on a face actor with a crossfade of blendFrames
// frames (FACE_play with flags 0); its result: 0, -1 faces off, -2 no free
// face state, -3 a clip in no registered face set.
int ACTOR_playFace(int faceActor, int clip, int blendFrames);
void ACTOR_setStartTime(int actor, int frame);
// Spreads a displacement (Fixed) over the next ticks of an animated clip;
// 0 in locomotion mode, for 0 ticks or a zero displacement.
int ACTOR_addDrift(int actor, Fixed dx, Fixed dz, int ticks);
// ACTOR_addDrift of the move from one whole-unit point to another, held
// inside what 16.16 can carry whatever the points are.
int ACTOR_addDriftBetween(int actor, const WorldPos *from, const WorldPos *to, int ticks);
// Closes the ball window: the last carried ball point, then ballWindowEnd.
void ACTOR_endBallWindow(int actor);

// ---- update and movement ----

// The timed-run profiles.
void ACTOR_initConstants();
// The per-step update by whole ticks.
void ACTOR_update(int actor, int ticks);
// Turns the travel heading and facing; returns the travel turn still to do.
int ACTOR_turn(int actor, int ticks);
void ACTOR_moveStep(int actor, int ticks, int turnLeft);
void ACTOR_updateLocoState(int actor);
void ACTOR_syncMotion(int actor, int forcePosition, int forceHeading);
void ACTOR_updateHeadLook(int actor);
// Travel and facing turn rates at a speed, whole heading units per tick.
int ACTOR_travelTurnRate(Fixed speed);
int ACTOR_facingTurnRate(Fixed speed);
// Speed cap of a locomotion state.
Fixed ACTOR_speedCap(int locoState);
// The approach speed for the target alone (before the turn and state caps).
Fixed ACTOR_approachSpeed(int actor);
void ACTOR_moveTo(int actor, const WorldPos *point);
int ACTOR_setTempTarget(int actor, const WorldPos *point);
void ACTOR_dropTempTarget(int actor);
void ACTOR_setPositionXZ(int actor, const WorldPos *point);
void ACTOR_warp(int actor, const WorldPos *point, const WorldPos *lookPoint);
void ACTOR_setDesiredHeading(int actor, int heading);
void ACTOR_setHeading(int actor, int heading);
void ACTOR_setDesiredHeadingVec(int actor, int dx, int dz);
void ACTOR_faceTowards(int actor, const WorldPos *point);
int ACTOR_isFacingDesired(int actor);
int ACTOR_isHeadingDone(int actor);
void ACTOR_setVelocity(int actor, Fixed speed, int heading);
int ACTOR_lookAt(int actor, const WorldPos *point);
int ACTOR_getRunDistance(int actor, int heading, int ticks, int sprintCap, int ignoreState);
int ACTOR_getSprintDistance(int actor, int heading, int ticks, int sprintCap, int ignoreState);
void ACTOR_runToArriveAt(int actor, const WorldPos *point, int frames, Fixed arrivalSpeed);
void ACTOR_cancelTimedRun(int actor);
void ACTOR_timedRunStep(int actor, int ticks);
// A three-phase run from speed v0 to v1 over distance d in time t (Fixed
// ticks): 1 with the plan, 0 when no profile fits.
struct ActorRunPlan {
    Fixed cruiseSpeed;
    int32_t accelTicks, cruiseTicks, finalTicks;
};
int ACTOR_planTimedRun(Fixed v0, Fixed v1, Fixed d, Fixed t, ActorRunPlan *out);

// ---- the animation table ----

// Start-up of the table on a bank, and the linking of rows to clips.
int ACTOR_initAnims(void *bank, size_t size, int heap);
// Checks a motion bank of size bytes before anything plays with it: a sound
// archive in which every clip name of the animation table, and the reference
// pose "AAAAAA", has a member that passes the clip checks. 1 when usable;
// otherwise 0 with the first fault described in reason.
int ACTOR_checkBank(void *bank, size_t size, char *reason, size_t reasonBytes);
void ACTOR_linkAnims();
// Blend limits of a row from its clip's length and event frames (-1 when
// none; lastEvent is the last-event marker minus 2).
void ACTOR_limitBlends(AnimDef *row, int length, int firstEvent, int lastEvent);
// The working row of an animation index; none outside 0..568.
AnimDef *ACTOR_getAnimDef(int anim);
// The index to use: 6 before start-up; the index when its clip is in the
// bank; otherwise its name is printed and ANIM_INVALID returned.
int ACTOR_checkAnim(int anim);
// Registers a scene animation list; its base id, or -1.
int ACTOR_addAnimList(ActorSceneEntry *list, int count);
int ACTOR_removeAnimList(int baseId);
// The scene list entry an id beyond ANIM_INVALID names; none when absent.
const ActorSceneEntry *ACTOR_getSceneEntry(int anim);
// The shared scratch pose (the reference pose after start-up).
MotionPose *ACTOR_getSharedPose();

// ---- animation queries (frame codes: a frame, or ACTOR_AT_...) ----

int ACTOR_getAnimTravel(int anim, int from, int to, int fromPoint, int toPoint, int *distance, int *heading);
int ACTOR_getAnimHeading(int anim, int at);
int ACTOR_getAnimBallHeight(int anim, int at, int clampLow);
int ACTOR_getAnimLength(int anim);
int ACTOR_getAnimEventStart(int anim);
int ACTOR_getAnimEventEnd(int anim);
int ACTOR_getAnimKeyFrame(int anim);
Fixed ACTOR_getAnimNaturalSpeed(int anim);

// ---- animation sets (32-bit masks over a list) ----

uint32_t ACTOR_setIntersect(uint32_t a, uint32_t b);
uint32_t ACTOR_setMinus(uint32_t a, uint32_t b);
int ACTOR_isSingleMember(uint32_t a);
uint32_t ACTOR_memberBit(int anim, const int16_t *list, int count);
int ACTOR_pickFirstMember(uint32_t set, const int16_t *list, int count);
int ACTOR_pickRandomMember(uint32_t set, const int16_t *list, int count, int *index);
int ACTOR_pickStumbleAnim(uint32_t flags);
int ACTOR_pickTackledAnim(uint32_t flags);
int ACTOR_pickIdleAnim(uint32_t flags);
int ACTOR_pickListAnim(int n);

// ---- actor queries ----

int ACTOR_canFollowAnim(int actor, int anim);
int ACTOR_isAnimRestricted(int actor);
int ACTOR_isFree(int actor);
int ACTOR_getAnim(int actor);
int ACTOR_getAnimFrame(int actor);
int ACTOR_getRootHeight(int actor);
// The animated root in whole units: the actor's position, at the root's
// height less 8. Returns the height.
int ACTOR_getAnimRoot(int actor, WorldPos *out);
// 1 while the actor plays an animation that is not a locomotion cycle (an
// action, a kick, a gesture) or one whose root motion was forced, so that
// gameplay may restart his locomotion; 0 in locomotion or for no actor.
int ACTOR_inOneShot(int actor);
// Whole units, height above the ground; returns the height.
int ACTOR_getAnimBallPoint(int actor, WorldPos *out);
int ACTOR_getAnimBallStep(int actor, FixVec3 *out);
void ACTOR_getAnimEndPosition(int actor, WorldPos *out);
void ACTOR_getBoneMatrices(int actor, MotionBoneMatrix out[MOTION_BONES]);

// ---- plain accessors ----

const FixVec3 *ACTOR_getPositionFixed(int actor);

// The actors by index (null for a free index), and the point given for an
// actor that does not exist: read by the position below, which is asked
// for so often that it is written out where it is used.
extern AIActor *ACTOR_table[ACTOR_MAX];
extern const WorldPos ACTOR_noPoint;

// The position rounded to whole units (brought up to date in posInt on
// every call); the origin for an actor that does not exist.
inline const WorldPos *ACTOR_getPosition(int actor)
{
    AIActor *a = actor >= 0 && actor < ACTOR_MAX ? ACTOR_table[actor] : nullptr;
    if (!a)
        return &ACTOR_noPoint;
    a->posInt.x = (a->pos.x + FIXED_ONE / 2) >> 16;
    a->posInt.y = (a->pos.y + FIXED_ONE / 2) >> 16;
    a->posInt.z = (a->pos.z + FIXED_ONE / 2) >> 16;
    return &a->posInt;
}
int ACTOR_getFacing(int actor);
int ACTOR_getDesiredHeading(int actor);
int ACTOR_getHeading(int actor);
int ACTOR_getTargetHeading(int actor);
Fixed ACTOR_getSpeed(int actor);
Fixed ACTOR_getVelocityX(int actor);
Fixed ACTOR_getVelocityZ(int actor);
int ACTOR_getTargetDistance(int actor);
int ACTOR_getTargetDX(int actor);
int ACTOR_getTargetDZ(int actor);
const WorldPos *ACTOR_getTarget(int actor);
const WorldPos *ACTOR_getOwnTarget(int actor);
int ACTOR_hasTempTarget(int actor);
int ACTOR_isTimedRun(int actor);
Fixed ACTOR_getSprintSpeed(int actor);
void ACTOR_setSprintSpeed(int actor, Fixed speed);
Fixed ACTOR_getRunSpeed(int actor);
void ACTOR_setRunSpeed(int actor, Fixed speed);
Fixed ACTOR_getDesiredSpeed(int actor);
void ACTOR_setDesiredSpeed(int actor, Fixed speed, int force);
void ACTOR_setAcceleration(int actor, Fixed acceleration);
void ACTOR_setAnimRate(int actor, Fixed rate);
void ACTOR_setScriptTurn(int actor, int turn);
void ACTOR_setHeightOffset(int actor, int offset);
int ACTOR_getHeightOffset(int actor);
void ACTOR_setHeadYaw(int actor, int yaw);
void ACTOR_setHeadPitch(int actor, int pitch);
void ACTOR_setAnimScale(int actor, Fixed scale);
void ACTOR_enableAnimScale(int actor, int on);
Fixed ACTOR_getAnimScale(int actor);
void ACTOR_setBodyScale(int actor, Fixed scale);
void ACTOR_enableBodyScale(int actor, int on);
MotionPose *ACTOR_getPose(int actor);
MotionState *ACTOR_getMotion(int actor);
uint32_t ACTOR_getFlags(int actor);
void ACTOR_putFlags(int actor, uint32_t flags);
void ACTOR_setFlags(int actor, uint32_t flags);
void ACTOR_clearFlags(int actor, uint32_t flags);
void ACTOR_toggleFlags(int actor, uint32_t flags);

// Heading normalised into -511..512.
inline int ACTOR_normHeading(int h) { return ((h + 511) & 0x3FF) - 511; }
