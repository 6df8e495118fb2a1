// The match state hash, field by field.
//
// Every record below is hashed one field at a time. The sizes are checked
// at compile time so that a field added to a record without being added
// here stops the build: add it to the record's function below and change
// the size.
#include "match/statehash.h"

#include "cmn/rand.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/motion.h"
#include "match/pitch.h"
#include "match/player/keeper.h"
#include "match/player/restarts.h"
#include "match/player/setpiece.h"
#include "match/records.h"
#include "match/rules/fouls.h"
#include "match/rules/narr.h"
#include "match/rules/referee.h"
#include "match/rules/rules.h"
#include "match/rules/shootout.h"
#include "match/rng.h"
#include "match/rules/restart.h"
#include "match/stats.h"

#include <bit>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

// The expected size is the sum of what hashKick feeds in: 23 four-byte values, four two-byte and
// four single bytes, 92 + 8 + 4 = 104. Recount this way after a change, so that the number is
// corrected only together with the hash function.
static_assert(sizeof(KickState) == 104, "a KickState field is missing from AI_stateHash");
static_assert(sizeof(TackleState) == 124, "a TackleState field is missing from AI_stateHash");
// The nested SeekPlan and TackleState enter as sizeof terms, so 528 covers only the player's own
// fields, the embedded KickState included. Growth in a nested record leaves 528 alone.
static_assert(sizeof(AIPlayer) == 528 + sizeof(SeekPlan) + sizeof(TackleState), "an AIPlayer field is missing from AI_stateHash");
static_assert(sizeof(AITeam) == 772, "an AITeam field is missing from AI_stateHash");
static_assert(sizeof(MatchState) == 228, "a MatchState field is missing from AI_stateHash");
// MatchClock, like AIActor further down, holds pointers, so its expected size also depends on the
// pointer width of the target.
static_assert(sizeof(MatchClock) == 208, "a MatchClock field is missing from AI_stateHash");
static_assert(sizeof(BallState) == 5524, "a BallState field is missing from AI_stateHash");
static_assert(sizeof(BallPath) == 5128, "a BallPath field is missing from AI_stateHash");
static_assert(sizeof(AIActor) == 1528, "an AIActor field is missing from AI_stateHash");
static_assert(sizeof(MatchStats) == 1756, "a MatchStats field is missing from AI_stateHash");

namespace {

// FNV-1a over the values' little-endian bytes.
struct Hasher {
    // The 64-bit FNV offset basis. Starting from a nonzero value lets even leading zero bytes move
    // the hash: XOR with 0 leaves h as it is, but the multiplication then changes it.
    uint64_t h = 0xCBF29CE484222325ull;

    void byte(uint8_t b)
    {
        // XOR before multiply is what makes this FNV-1a; the other order gives different hashes.
        // Each step works on the result of the last, so the same values fed in another order give
        // another hash.
        h ^= b;
        // The product wraps modulo 2^64, which is defined for unsigned integers and therefore
        // equal on every machine.
        h *= 0x100000001B3ull;
    }
    void u32(uint32_t v)
    {
        // Shifting takes the bytes out by value, lowest first, whatever the byte order of the
        // machine: 0x01020304 feeds 04, 03, 02, 01.
        for (int i = 0; i < 4; i++)
            byte((uint8_t)(v >> (8 * i)));
    }
    void i32(int32_t v) { u32((uint32_t)v); }
    void i16(int16_t v)
    {
        byte((uint8_t)v);
        // The detour through uint16_t makes the shift bring in zeros rather than copies of the
        // sign. For -2 the two bytes are FE and then FF.
        byte((uint8_t)((uint16_t)v >> 8));
    }
    // The cast keeps all 16 bits, so 65535 travels as -1 and still feeds FF, FF.
    void u16(uint16_t v) { i16((int16_t)v); }
    void u8(uint8_t v) { byte(v); }
    void flag(bool v) { byte(v ? 1 : 0); }
    // The bits are hashed, not the numeric value: 0.0 and -0.0 compare equal yet hash differently,
    // and a difference in the last bit of a result shows. bit_cast reads them without breaking the
    // aliasing rules.
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    // n counts elements, not bytes. It isn't hashed itself, so callers pass fixed array lengths; a
    // length that varied would have to be fed in as well, as hashActor does with its depth.
    void i32s(const int32_t *v, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            i32(v[i]);
    }
    void u8s(const uint8_t *v, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            byte(v[i]);
    }
    // A record of integers only, without padding (checked at compile time):
    // its bytes are its values.
    template <typename T> void record(const T &r)
    {
        // The trait rejects floats and padding but accepts pointers, so a type handed to record
        // must hold none: an address would differ from run to run.
        static_assert(std::has_unique_object_representations_v<T>, "a record with padding or floats");
        // The bytes go in as they lie in memory, which on a little-endian machine is the order u32
        // produces.
        u8s(reinterpret_cast<const uint8_t *>(&r), sizeof r);
    }
    void pos(const WorldPos &p)
    {
        i32(p.x);
        i32(p.y);
        i32(p.z);
    }
    void vec(const FixVec3 &v)
    {
        i32(v.x);
        i32(v.y);
        i32(v.z);
    }
};

// The order of the calls is part of the result, here and in the functions below. Moving a line
// changes the hash for an unchanged match, so hashes can be compared only between builds that feed
// the fields in the same order.
void hashKick(Hasher &h, const KickState &k)
{
    h.i32(k.player);
    h.i32(k.receiver);
    h.i32(k.distance);
    h.i32(k.dx);
    h.i32(k.dz);
    h.i32(k.heading);
    h.i32(k.launchMethod);
    h.i32(k.targetIsPoint);
    h.i32s(k.target, 3);
    h.i32(k.launchA);
    h.i32(k.launchB);
    h.i32(k.spin);
    h.i32(k.firstTimeKind);
    h.i32(k.kindValue);
    h.u16(k.anim);
    h.i16(k.facing);
    h.i16(k.contactHeading);
    h.i16(k.contactFrame);
    h.i32(k.travel);
    h.i32(k.travelHeading);
    h.i32(k.timerA);
    h.i32(k.timerB);
    h.i32(k.handlerWord);
    h.u8(k.kickClass);
    h.u8(k.angleClass);
    h.u8(k.preparedKind);
    h.u8(k.firstTime);
    h.u32(k.flags);
    h.i32(k.plannedKickCounter);
}

void hashPlayer(Hasher &h, const AIPlayer &p)
{
    h.i32(p.index);
    h.i32(p.dbId);
    h.i32(p.position);
    h.i32(p.positionKey);
    h.i32(p.positionCode2);
    h.i32(p.positionCode3);
    h.i32(p.isOutfield);
    h.i32(p.playerKey);
    h.i32(p.positionClass);
    h.i32(p.line);
    h.i32(p.lineKey);
    h.i32(p.squadIndex);
    h.i32(p.squadIndex2);
    h.i32(p.squadRow);
    h.i32(p.formationSlot);
    h.i32(p.markTarget);
    h.i32(p.markedBy);
    h.i32(p.replaceRequested);
    h.i32(p.team);
    // attribs is an array of bytes, so its sizeof is also its element count. With a wider element
    // type u8s would no longer fit.
    h.u8s(p.attribs, sizeof p.attribs);
    h.i32s(p.cellIndexOutfield, 2);
    h.i32s(p.cellIndex, 2);
    h.i32(p.allOutfieldCellIndex);
    h.i32(p.allCellIndex);
    h.i32(p.runCallStage);
    h.i32(p.runActive);
    h.i32s(p.runPoint, 3);
    h.i32(p.runWait);
    h.i32(p.goalDistAtGain);
    h.i32(p.shotChanceNear);
    h.i32(p.shotChanceFar);
    h.i32(p.tackleHold);
    {
        // The tackle record is fed in at its place among the player's fields and has its own size
        // check, so a new field there belongs in this block.
        const TackleState &k = p.tackle;
        h.i32(k.target);
        h.i32(k.type);
        h.i32(k.kind);
        h.i32(k.fromBehind);
        h.i32(k.approach);
        h.i32(k.anim);
        h.i32(k.slideWindowEnd);
        h.i32(k.retackleFrame);
        h.i32s(k.tacklerPoint, 3);
        h.i32s(k.victimPoint, 3);
        h.i32(k.stateWord);
        h.i32(k.beingTackled);
        h.i32(k.beatenCount);
        h.i32(k.waitFrame);
        h.i32(k.distance);
        h.i32s(k.record, TACKLEREC_WORDS);
    }
    h.i32(p.runKind);
    h.i32(p.dekeSide);
    h.i16(p.dekeAnim);
    h.i16(p.spare0);
    h.i32(p.dekeStartTime);
    h.i32(p.dekeHeading);
    h.i32s(p.dekeStartPoint, 3);
    // A float carried from step to step: two machines that round its arithmetic differently part
    // here, even if the values print alike.
    h.f32(p.stamina);
    h.i32(p.sprintBoost);
    h.i32(p.sprintBoostFrame);
    h.i32(p.controller);
    h.i32(p.dribbleInputX);
    h.i32(p.dribbleInputZ);
    h.i32(p.aimX);
    h.i32(p.aimZ);
    h.i32(p.prevAction);
    h.i32(p.action);
    h.i32(p.subStep);
    h.i32(p.frames);
    h.i32(p.actionParam1);
    h.i32(p.actionParam2);
    h.i32s(p.scratch, 11);
    // Only the number that ACTOR_get takes is hashed here. The actor behind it follows in
    // AI_stateHash, right after this player.
    h.i32(p.actor);
    hashKick(h, p.kickState);
    h.i32(p.interceptGaveUp);
    h.i32(p.interceptGaveUp2);
    h.i32(p.lobFactor);
    h.i32(p.keeperKickStamp);
    h.i32(p.challengeKind);
    h.i32(p.challengeExtra);
    h.i32(p.challengeFlag);
    h.u32(p.challengeWord);
    h.u32(p.flags);
    h.f32(p.energy);
    h.f32(p.dropRate);
    h.i32(p.injuryType);
    h.i32(p.offsideMargin);
    h.i32s(p.offsidePosition, 3);
    h.i32(p.actionScratch);
    h.i32(p.holdTimer);
    h.i32(p.roleClass);
    h.i32(p.setPieceSlot);
    h.i32(p.lineRunFlag);
    h.i32(p.holdStart);
    h.i32(p.penaltyDir);
    h.i32(p.penaltyHeight);
    // The casts pick the two-byte path, so each of these four fields adds exactly two bytes.
    h.u16((uint16_t)p.wallTimer);
    h.u16((uint16_t)p.wallLimit);
    h.u16((uint16_t)p.wallAnimIndex);
    h.u16((uint16_t)p.wallFidget);
    h.i32(p.challengeMark);
    h.i32s(p.meetPoint, 3);
    h.i32(p.meetTick);
    h.i32(p.messagePending);
    h.i32(p.messageKind);
    h.i32(p.messageValue);
    const SeekPlan &s = p.seek;
    h.i32s(s.meetPoint, 3);
    h.i32s(s.startPoint, 3);
    h.i32(s.meetFrame);
    h.i32(s.startFrame);
    h.i32(s.contactHeading);
    h.i32(s.headingOffset);
    h.i32(s.runSpeed);
    h.i32(s.trapAnim);
    h.u32(s.flightStamp);
    h.i32(s.retries);
    h.i32(s.tickScheduled);
    h.i32(s.chooser);
    h.i32(s.stepSet);
    h.i32(s.straight);
}

void hashTeam(Hasher &h, const AITeam &t)
{
    h.i32(t.index);
    h.i32(t.dbId);
    h.i32(t.side);
    h.i32(t.opponent);
    // The sheet goes in as one block, so a field added to it is hashed without an edit here. In
    // return it must stay free of floats, padding and pointers, or record refuses it or takes in
    // an address.
    h.record(t.sheet);
    h.i32(t.periodLineZ);
    h.i32(t.ownGoalLineAtGain);
    h.i32s(t.slots, ROLE_SLOTS);
    h.i32(t.aiLevel);
    h.i32(t.queuedKick);
    h.i32(t.styleIndex);
    h.i32(t.passStyleIndex);
    h.i32(t.oneTouchTick);
    h.i32(t.oneTouchState);
    h.i32(t.playerCount);
    h.i32(t.humanControllers);
    h.i32(t.countGoalSide);
    h.i32(t.countAhead);
    h.i32(t.trapState);
    h.i32(t.trapTimer);
    h.i32(t.trapLine);
    h.i32(t.trapCount);
    h.i32(t.trapHold);
    h.u32(t.flags);
    h.i32(t.controlledPossession);
    h.i32(t.lineDepth);
    h.i32(t.supportDepth);
    h.i32(t.roleStamp);
    h.i32(t.markCount);
    h.i32(t.restartWord);
    h.i32(t.countdown);
    h.i32(t.injuryCount);
    h.i32(t.injuredCount);
    h.i32(t.kickPower);
    h.i32(t.kickRatio);
    h.i32(t.kickDirection);
    h.i32(t.designatedKeeper);
    h.i32(t.attackLane);
    h.i32(t.seekPlayer);
    // Runs over the whole array, so the number of values fed in is the same in every step.
    for (const WorldPos &p : t.formationTargets)
        h.pos(p);
}

void hashState(Hasher &h, const MatchState &s)
{
    h.i32(s.playState);
    h.i32(s.pendingRestart);
    h.i32(s.prevPlayState);
    h.u32(s.playStateTick);
    h.i32(s.teamOrderFlag);
    h.i32(s.mentalityTeam);
    h.i32(s.restartSide);
    h.i32(s.restartTeam);
    h.i32(s.lastPossessionTeam);
    h.i32s(s.celebrationSkip, 2);
    h.u32(s.possessionTicks);
    h.u32(s.slowHolderTicks);
    h.u32(s.flags);
    h.i32(s.kickerSlot);
    h.i32(s.restartTaker);
    h.i32(s.frameTargetPlayer);
    h.i32(s.passReceiver);
    h.i32(s.animBallPlayer);
    h.i32(s.throwInTaker);
    h.i32(s.penaltyTaker);
    h.i32(s.duelMarkPlayer);
    h.u32(s.duelMarkKick);
    h.i32(s.cameraFocus);
    h.i32(s.restartTakerMode);
    h.i32(s.restartCursorActive);
    h.i32(s.restartRequest);
    h.i32s(s.restartCursor, 3);
    h.i32(s.restartCursorSlot);
    h.i32(s.setPieceKicker);
    h.i32(s.plannedReceiver);
    h.i32(s.periodTeam0Side);
    h.i32(s.restartInputOpen);
    h.u32(s.raceNotBefore);
    h.i32(s.networkWord);
    h.i32(s.goalScorer);
    h.i32(s.ownGoalPlayer);
    for (const WorldPos &p : s.wallPoints)
        h.pos(p);
    h.i32s(s.shootoutIndex, 2);
    h.i32(s.decision);
    h.i32(s.followUpPhase);
    h.i32(s.winner);
    h.i32(s.shootoutTaker);
    h.i32(s.substitutionPlayer);
    h.i32(s.featuredPlayer);
    h.i32(s.restartFocus);
}

// The rules' record: its state handler as the state it runs.
void hashRules(Hasher &h, const RulesBlock &r)
{
    h.i32(r.matchMode);
    h.i32(r.lastOutKind);
    h.i32(r.lastOutTeam);
    // Only whether a handler is set goes in, since a function's address can differ between builds
    // and runs. A change from one handler to another reaches the hash through the other values of
    // this record.
    h.flag(r.stateHandler != nullptr);
    h.i32(r.refereeState);
    h.i32(r.subStep);
    h.i32(r.flowState);
    h.i32(r.sendingOffPending);
    h.i32(r.foulInProgress);
    h.i32(r.scoringTeam);
    h.i32(r.quickPeriodEnd);
    h.i32(r.nextKickoffTeam);
    h.i32(r.advantagePending);
    h.i32(r.pendingStoppage);
    h.i32(r.stateChanged);
    h.i32(r.stateTimer);
}

// The clock without its two data references (addresses).
void hashClock(Hasher &h, const MatchClock &c)
{
    h.u32(c.periodLength);
    h.u32(c.matchSeconds);
    h.u32(c.periodSeconds);
    h.u32(c.addedSeconds);
    h.u32(c.tickInSecond);
    h.u32(c.frameCount);
    h.i32(c.ticksThisFrame);
    h.i32(c.tickFraction);
    h.u32(c.stoppageTicks);
    h.u32(c.stoppageGraceTicks);
    h.i32(c.clockTicksThisFrame);
    h.i32(c.clockTickFraction);
    h.u32(c.restartCountdown);
    h.u32(c.mentalityTicks);
    h.i32(c.specialCountdown);
    h.i32(c.periodKind);
    h.u32(c.periodIndex);
    h.u32(c.clockFlags);
    // Both references are reduced to set or not set. What they point to isn't hashed.
    h.flag(c.motionArchive != nullptr);
    h.flag(c.formationData != nullptr);
    for (const PeriodDef &p : c.periods) {
        h.i32(p.kind);
        h.i32(p.length);
        h.i32(p.team0Side);
        h.i32(p.altFlag);
    }
    h.f32(c.staminaDrop);
    h.u32(c.noTouchUntil);
}

void hashPath(Hasher &h, const BallPath &p)
{
    // The whole array is hashed, not just a stretch given by readIndex and writeIndex. Points left
    // over from an earlier path count too, so they must agree between two runs as well.
    for (const BallPathPoint &q : p.points) {
        h.i32(q.x);
        h.i32(q.y);
        h.i32(q.z);
        h.u32(q.flags);
    }
    h.i32(p.readIndex);
    h.i32(p.writeIndex);
    h.i32(p.free);
    h.i32(p.ahead);
    h.i32(p.launchStamp);
    h.i32(p.simTick);
    h.i32(p.netRelease);
    h.i32(p.netState);
    h.i32(p.netContact);
    h.vec(p.launchPos);
    h.vec(p.launchVel);
    h.i32(p.launchSpin);
    h.vec(p.netTarget);
    h.vec(p.netEntryPrev);
    h.vec(p.vel);
    h.vec(p.pos);
    h.vec(p.prev);
    h.i32(p.absX);
    h.i32(p.absZ);
    h.i32(p.absPrevX);
    h.i32(p.absPrevZ);
    h.i32(p.simSpin);
    // The braces build an initializer_list, which needs one common type: a tick changed to another
    // type stops the build here instead of being converted silently.
    for (int16_t t : {p.stopTick, p.outTick, p.goalTick, p.boardsTick, p.frameHitTick, p.boxTick, p.goalAreaTick,
                      p.rollTick})
        h.i16(t);
    for (int16_t n : p.listCount)
        h.i16(n);
    // Every slot of every list is fed in, without regard to listCount, so unused slots have to be
    // equal in both runs.
    for (const auto &list : p.lists)
        for (int16_t v : list)
            h.i16(v);
}

void hashBall(Hasher &h, const BallState &b)
{
    h.i32(b.spin);
    h.i32s(b.landingVector, 3);
    h.vec(b.velocity);
    h.i32(b.groundSpeed);
    h.i32(b.lastKicker);
    h.i32(b.peakHeight);
    h.i32(b.arrivalTick);
    h.i32(b.flightTick);
    h.i32(b.descentTick);
    h.i32(b.lowTick);
    h.vec(b.stepStartPos);
    h.u32(b.kickCount);
    hashPath(h, b.path);
    h.i32(b.subStepCount);
    for (const WorldPos &p : b.subStepPos)
        h.pos(p);
    // The addresses serve only to walk over the separate members; what is hashed is the position
    // behind each one.
    for (const WorldPos *p : {&b.pos, &b.prevPos, &b.placePoint, &b.landingPoint, &b.outPoint, &b.descentPoint,
                              &b.lowPoint, &b.restartSpot})
        h.pos(*p);
    h.i32s(b.teamLastKicker, 2);
    h.i32(b.radius);
    h.i32(b.rollPhase);
    h.i32(b.rollQuarter);
    h.i32(b.heading);
    h.i32(b.bounceEvents);
    h.i32(b.bounceY);
    h.i32(b.bounceXZ);
    h.i32(b.rollFactor);
    h.i32(b.maxSpeedXZ);
    h.i32(b.maxSpeedY);
    // Drag and gravity go in twice, as these floats and as the integer fields that follow, so a
    // difference between the two forms shows even when only one of them has changed.
    h.f32(b.airDragXZ);
    h.f32(b.airDragY);
    h.f32(b.gravity);
    h.i32(b.dragXZ);
    h.i32(b.dragY);
    h.i32(b.gravityFixed);
    h.u32(b.pathFlags);
    h.i32(b.possessionStamp);
    h.i32(b.hitState);
    h.i32(b.hitKind);
    h.vec(b.fixPos);
    h.vec(b.fixPrevPos);
    h.i32(b.carrier);
    h.vec(b.carryPoint);
    h.i32(b.kickTouch);
    h.i32(b.kickKind);
    h.u32(b.flags);
    h.i32(b.holder);
    h.i32(b.prevHolder);
    h.i32(b.prevHolder2);
}

// A motion state's playback values: what it plays (by index), where and how
// far. Its links, clip and owner are addresses; its decoder is a cache of
// the clip's keys.
void hashMotionState(Hasher &h, const MotionState &m)
{
    h.i32(m.headYaw);
    h.i32(m.headPitch);
    h.u32(m.flags);
    h.i32(m.eventTime);
    h.i32(m.time);
    h.i32(m.keyIndex);
    h.i32(m.keyFraction);
    h.i32(m.lastClock);
    h.i32(m.endTime);
    h.i32(m.sinceCallback);
    h.u32(m.playSerial);
    h.i32(m.weight);
    h.i32(m.fadeRate);
    h.i32(m.rate);
    h.i32(m.heading);
    h.i32(m.headingCos);
    h.i32(m.headingSin);
    h.i32(m.keyHeading);
    h.i32s(m.ballPoint, 3);
    h.i32s(m.rootPos, 3);
    h.i32s(m.prevRootKey, 3);
    h.i32s(m.rootKey, 3);
    // The index stands in for the clip, whose address can't be compared between runs.
    h.i32(m.animIndex);
    h.flag(m.callback != nullptr);
}

// An actor's gameplay values and the chain of motion states it plays. The
// bone matrices and the pose are caches rebuilt from those.
void hashActor(Hasher &h, const AIActor &a)
{
    h.flag(a.animRow != nullptr);
    h.flag(a.nextAnimChooser != nullptr);
    int depth = 0;
    // Follows the links from the actor's current state until the chain ends. The limit of 64 keeps
    // the walk finite if the links ever form a loop; states beyond it aren't hashed.
    for (const MotionState *m = a.motion; m && depth < 64; m = m->next, depth++)
        hashMotionState(h, *m);
    // The length closes the variable part. Without it, the values of one more motion state and the
    // fields after the chain would be one undivided run of bytes; an actor with no motion feeds
    // just a 0 here.
    h.i32(depth);
    h.i32(a.animRate);
    h.i32(a.startFrame);
    // As with the path's ticks, all members named here must be int16_t for the list to compile.
    for (int16_t v : {a.scriptTurn, a.heightOffset, a.droopPitch, a.headPitch, a.lookPitch, a.lookYaw, a.headYaw,
                      a.animHeading})
        h.i16(v);
    h.u8(a.animFlags);
    h.i32(a.driftX);
    h.i32(a.driftZ);
    h.u32(a.driftTicks);
    h.i32(a.animScale);
    h.flag(a.animScaleOn);
    h.i32(a.bodyScale);
    h.flag(a.bodyScaleOn);
    h.pos(a.posInt);
    h.vec(a.pos);
    h.pos(a.ownTarget);
    h.pos(a.tempTarget);
    h.flag(a.tempTargetOn);
    h.i32(a.targetDX);
    h.i32(a.targetDZ);
    h.i32(a.targetDistance);
    h.i32(a.targetHeading);
    h.i32(a.facing);
    h.i32(a.travelHeading);
    h.i32(a.desiredHeading);
    h.i32(a.locoState);
    h.i32(a.velocity.dist);
    h.i32(a.velocity.dx);
    h.i32(a.velocity.dz);
    h.i32(a.velocity.heading);
    h.i32(a.prevSpeed);
    h.i32(a.desiredSpeed);
    h.i32(a.sprintSpeed);
    h.i32(a.runSpeed);
    h.i32(a.acceleration);
    h.u32(a.moveFlags);
    h.flag(a.timedRun);
    h.pos(a.runTarget);
    h.u32(a.arrivalFrame);
    h.i32(a.runStartSpeed);
    h.i32(a.arrivalSpeed);
    h.i32(a.runHeading);
    h.i32(a.runDistance);
    h.i32(a.accelTicks);
    h.i32(a.cruiseTicks);
    h.i32(a.finalTicks);
    h.i32(a.cruiseSpeed);
    h.i32(a.runPhase);
    h.i32(a.phaseTicks);
}

void hashStats(Hasher &h, const MatchStats &s)
{
    h.i32s(s.score, 2);
    h.i32(s.goalLogCount);
    h.i32(s.bookingLogCount);
    // All entries are hashed, also those past goalLogCount. STATS_awardForfeit sets the count to 0
    // but leaves the entries, so goals dropped that way still show in the hash until STATS_reset
    // clears them.
    for (const GoalLogEntry &g : s.goalLog) {
        h.u8(g.flags);
        h.u8(g.squadIndex);
        h.i16(g.time);
    }
    for (const BookingLogEntry &b : s.bookingLog) {
        h.u8(b.flags);
        h.u8(b.squadIndex);
        h.i16(b.time);
    }
    for (const TeamStats &t : s.teams) {
        h.i32(t.shotsOnTarget);
        h.i32(t.saves);
        h.i32(t.shotsOffTarget);
        h.i32(t.corners);
        h.i32(t.bookings);
        h.i32(t.fouls);
        h.i32(t.offsides);
        h.i32(t.attackThirdTicks);
        h.i32(t.middleThirdTicks);
        h.i32(t.defenceThirdTicks);
        h.i32(t.passes);
        h.i32(t.passesCompleted);
        h.u32(t.teamFlags);
        for (const SquadMatchRec &r : t.squad) {
            h.i32(r.squadIndex);
            // The spare fields are hashed like the others, so code that starts to use one is
            // covered at once.
            for (uint16_t v : {r.spare0, r.offsides, r.fouls, r.fouled, r.goals, r.spare1, r.ownGoals})
                h.u16(v);
            h.u8(r.sizeClass);
            h.u8(r.spare2);
            h.f32(r.stamina);
            h.u8s(r.playerFlags, 2);
            h.u8(r.cardFlags);
            h.u8(r.spare3);
        }
    }
    h.i32(s.passPending);
}

} // namespace

// One hash runs through all the parts, and a mark is a copy of it at that point. Marks are
// therefore cumulative: once a part differs, the later ones can be expected to differ too, and
// only the first difference tells where to look. With a null pointer just the final value is
// returned.
uint64_t AI_stateHash(uint64_t *marks)
{
    Hasher h;
    int mark = 0;
    auto markHere = [&] {
        // The 22 players take marks 0 to 21 and the ten other parts 22 to 31, which fills
        // STATEHASH_MARKS exactly. A further part needs a larger constant; past the end its mark
        // is dropped, though its values still enter the hash.
        if (marks && mark < STATEHASH_MARKS)
            marks[mark++] = h.h;
    };
    for (const AIPlayer &p : AI_players) {
        hashPlayer(h, p);
        // The player's actor, where he has one.
        const AIActor *a = ACTOR_get(p.actor);
        // Hashed in both cases, so that a player without an actor can be told from one with an
        // actor.
        h.flag(a != nullptr);
        if (a)
            hashActor(h, *a);
        markHere();
    }
    for (const AITeam &t : AI_teams)
        hashTeam(h, t);
    markHere();
    hashState(h, AI_state);
    h.record(RESTART_state);
    h.record(SETPIECE_takers);
    {
        // The restart aim: the press it is tied to only as whether there is one.
        const RestartAim &a = SETPIECE_restartAim;
        h.i32(a.taker);
        h.i32(a.aimHeading);
        h.i32(a.curl);
        h.i32(a.elevation);
        h.i32(a.power);
        h.i32(a.holdLimit);
        // heldPress is an address and enters as set or not set; the other members of the aim are
        // plain values.
        h.flag(a.heldPress != nullptr);
        h.i32(a.cornerRange);
    }
    markHere();
    hashRules(h, RULES_block);
    h.record(RULES_foul);
    h.record(RULES_offside);
    h.record(NARR_state);
    h.record(SHOOTOUT_state);
    markHere();
    // Without a referee actor nothing is fed in, and mark 25 then equals mark 24.
    if (const AIActor *referee = ACTOR_get(REFEREE_getActor()))
        hashActor(h, *referee);
    markHere();
    hashClock(h, AI_clock);
    markHere();
    hashBall(h, BALL_state);
    markHere();
    hashStats(h, STATS_match);
    markHere();
    // The goalkeepers' caches and the dive rows' use counts.
    for (const KeeperState &k : KEEPER_states)
        h.record(k);
    h.i32(KEEPER_rushContact);
    // Of each dive row only the use count is hashed; a change to any other member of a row
    // wouldn't show.
    for (const KeeperDiveRow &r : KEEPER_diveRows)
        h.i32(r.useCount);
    for (uint32_t v : PITCH_geometry.territoryTicks)
        h.u32(v);
    for (uint16_t v : PITCH_geometry.territoryPercent)
        h.u16(v);
    markHere();
    const RNG_state rng = RNG_getState();
    for (uint32_t w : rng.w)
        h.u32(w);
    // This is mark 30, STATEHASH_SIMULATION_MARK. Everything the simulation depends on has to be
    // hashed above it, because AI_simulationHash sees nothing that comes later.
    markHere();
    // The library generator must stay last. Moved further up, it would enter every mark after it,
    // and machines that draw different numbers of frames would disagree in AI_simulationHash.
    for (uint32_t w : RAND_state.s)
        h.u32(w);
    markHere();
    return h.h;
}

uint64_t AI_simulationHash()
{
    uint64_t marks[STATEHASH_MARKS] = {};
    AI_stateHash(marks);
    // Because the marks are cumulative, this one already covers all the parts before it. Adding or
    // removing a marked part ahead of the simulation's generator shifts its index, and the
    // constant must move with it.
    return marks[STATEHASH_SIMULATION_MARK];
}
