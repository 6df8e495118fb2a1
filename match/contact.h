// Player-ball contact and player proximity.
//
// Every played tick of the ball asks whether a player's body is in the
// ball's way. A touch is not a possession: it deflects the ball off the part
// of the body it met, with a loss that depends on the part, and may knock
// the player over. Around it: a cache of the distances and headings between
// the 22 players, steering a moving player round others, the collision of
// two players and the choice of a stumble reaction.
//
// Players are 0..21 (team 0's eleven, then team 1's); headings are 10-bit
// (1024 to a turn) in -511..512; points are whole world units.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "cmn/vec.h"
#include "match/geom.h"
#include "match/pose.h"

enum {
    CONTACT_PAIRS = 231,
    CONTACT_PARTS = 13,    // body capsules; part 13 means none
    CONTACT_REFRESH = 10,  // frames a cached distance or heading is kept
    CONTACT_NEAR = 240,    // nearer than this in x or z: always recomputed
};

// Actions the contacts read or start.
enum {
    CONTACT_ACTION_STUMBLE = 8,
    CONTACT_ACTION_HOLD = 9,
    CONTACT_ACTION_TACKLE = 10,
    CONTACT_ACTION_WALL = 20,
    CONTACT_ACTION_NO_STEER = 37,
    CONTACT_ACTION_SLIDE = 51,
    CONTACT_ACTION_TACKLE2 = 52,
};

struct PairEntry {
    int32_t angle;         // heading from the lower-index player to the other
    int32_t distance;      // GEOM_approxLength of dx, dz
    uint32_t distanceFrame;
    uint32_t angleFrame;
};

// What the contacts ask of the players, their actions and controllers. The
// defaults read the actors and records; the actions, the restart and tackle
// predicates, balance and force feedback belong to player behaviour, and
// until it installs its own these do the least (an action is entered by
// writing the player record; no predicate holds; equal balance; no rumble).
struct ContactHooks {
    void (*post)(int id, const void *payload, int bytes);      // EVENT_post
    int32_t (*distanceToBall)(int player);                     // PLAYER_distanceToBall
    int (*pelvisHeight)(int player);                           // ACTOR_getRootHeight of his actor
    void (*boneMatrices)(int player, MotionBoneMatrix out[MOTION_BONES]); // ACTOR_getBoneMatrices
    int (*setAction)(int player, int action, int runNow, int force, int param1, int param2); // PLAYER_setAction
    int (*lastKickerBusy)(int player);                         // restart or tackle action under way
    int32_t (*balance)(int player);                            // ATTRIB_getBalance
    void (*positionAhead)(int player, int frames, WorldPos *out); // PLAYER_positionAhead
    void (*rumble)(int player, int strength, int heading, int value); // PLAYER_rumbleController
    void (*addShotOnTarget)(int team);                         // TeamStats shotsOnTarget + 1
    void (*addSave)(int team);                                 // TeamStats saves + 1
    void (*deflect)(int player, const FixVec3 *normal, Fixed loss, int touch); // BALL_deflect
};
// Installs a table (copied; empty entries keep the default); null restores
// the defaults.
void CONTACT_setHooks(const ContactHooks *hooks);
const ContactHooks *CONTACT_getHooks();

// ---- the pair cache ----

// Entry of the pair of players i < j.
inline int CONTACT_pairIndex(int i, int j) { return i * 22 + j - (i + 2) * (i + 1) / 2; }
void CONTACT_resetPairCache();
const PairEntry *CONTACT_getPair(int a, int b);
int32_t CONTACT_getPlayerDistance(int a, int b);
int32_t CONTACT_getPlayerAngle(int a, int b);

// ---- touches ----

// No touches until frameCount + frames (the later of that and any window
// already set).
void CONTACT_blockBallTouches(int frames);
uint32_t CONTACT_getNoTouchUntil();
// The player's reach to the ball: 144 for a goalkeeper, else 144 ×
// sin(acos(pelvis / 72)), at least 40.
int32_t CONTACT_reach(int player);
// 1 when the player touched the ball this tick (and deflected it).
int CONTACT_touchBall(int player);
// Tests this step's ball movement against the 13 body capsules: 1 on a hit,
// with the normal of the earliest contact and the last part hit (13: none).
int CONTACT_findBodyHit(int player, FixVec3 *normal, int *part);
// The per-tick pass over both teams.
void CONTACT_checkBallTouches();

// ---- proximity ----

// Steers the player round nearby players; 1 when the target was changed.
int CONTACT_avoidPlayers(int player, WorldPos *target);
// Collision of two players (requests 0 no part, 1 or 2 fixed severity, 4
// severity from the impact); 1 when either stumbles.
int CONTACT_collidePlayers(int a, int b, int requestA, int requestB, int *severityA, int *severityB, int force,
                           int keepOwn);
// Severity of a change of scaled velocity: 2 from 144.0, 1 from 9.0, else 0.
int CONTACT_severity(Fixed dvx, Fixed dvz);
void CONTACT_knockPlayer(int player, int kind, int pushHeading, int height);
// 1 when the stumble started.
int CONTACT_startStumble(int player, uint32_t word, int heading);
// Stumble sector 0..7 of a relative heading, with its reaction word and
// band kind (2 or 3).
int CONTACT_stumbleSector(int relative, uint32_t *reaction, int *kind);
int CONTACT_limitPush(int player, int kind, int heading);
int CONTACT_pelvisAbove48(int player);

// A path point that passes the circular obstacle toward the goal: 0 when
// the direct way is free (out = goal), else 1.
int CONTACT_steerAround(const WorldPos *from, Fixed vx, Fixed vz, int facing, const WorldPos *obstacle, int radius,
                        Fixed obstacleVx, Fixed obstacleVz, const WorldPos *goal, WorldPos *out);
void CONTACT_pushOutward(const WorldPos *centre, int radius, int heading, WorldPos *out);
void CONTACT_pickTangent(const WorldPos *from, int r, WorldPos *t1, WorldPos *t2);
// t1 or t2, whichever is nearer the goal (t2 on a tie).
const WorldPos *CONTACT_nearerByDistance(const WorldPos *goal, const WorldPos *t1, const WorldPos *t2);
int CONTACT_lineClear(const WorldPos *from, const WorldPos *obstacle, const WorldPos *p);
// 1 when the capsule (bones a, b of the matrices, radius r) is met by the
// moving point p + t·v within the boxes; entry parameter and normal out.
int CONTACT_capsuleHit(const MotionBoneMatrix *m, int boneA, int boneB, Fixed r, const FixVec3 *p,
                       const FixVec3 *v, Fixed *t, FixVec3 *normal);
