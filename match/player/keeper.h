// The goalkeeper: his save animations measured once and kept in tables, the
// per-team keeper state that the save searches cache between steps, his
// step in the team's player pass, and the small questions the rest of the
// game asks about him (does he hold the ball, may he handle it, does a
// human send him out).
//
// A save is an animation whose contact frame meets the ball: for each table
// row the start-up measures the frames from the start to that frame, how far
// and in which direction the root travels by then, and how high the ball
// point is at that moment. An animation the bank lacks measures -1 frames
// and is never chosen.
#pragma once

#include <cstdint>

#include "match/geom.h"

// ---- the tables ----

// Catch rows (ACTION_KEEPER_CATCH kinds 0, 1, 2).
constexpr int KEEPER_CATCH_ROWS = 3;
enum : uint32_t {
    KEEPER_CATCH_CONTESTED = 1u << 0,  // tested against the nearest opponent; measured at full speed
    KEEPER_CATCH_NOT_HELD = 1u << 1,   // deflected, not kept
    KEEPER_CATCH_ALONG_LINE = 1u << 2, // the start point is the catch point moved toward his goal
};
struct KeeperCatchRow {
    int32_t anim;
    int16_t keyFrames;     // -1: not playable
    int16_t reach;
    int16_t reachHeading;
    int16_t contactHeight;
    int16_t minDepth, maxDepth; // of the start point from his goal line
    uint8_t detail;             // sent with EVENT_KEEPER_SAVE
    uint32_t flags;             // KEEPER_CATCH_*
};

// Dive rows (ACTION_KEEPER_DIVE).
constexpr int KEEPER_DIVE_ROWS = 45;
enum { KEEPER_RESULT_PARRY = 0, KEEPER_RESULT_CATCH = 1, KEEPER_RESULT_SMOTHER = 2 };
struct KeeperDiveRow {
    int32_t animA, animB;  // the dive to one side and its mirror
    int32_t outside;       // only for a point outside his shrunk box
    int32_t exact;         // he must reach the start point; no reaction delay
    int32_t noStamp;       // he does not take over the ball's touches
    int32_t earlyRecovery; // a miss returns to running after the first event frame
    int32_t result;        // KEEPER_RESULT_*
    uint8_t style, detail;
    int16_t keyFrames;     // of A; -1: not playable
    int16_t headingA, headingB;
    int16_t contactHeight; // of A
    int32_t useCount;
};

// Save rows (ACTION_KEEPER_SAVE): the reach search's candidate records
// (match/player/playergeom.h), the first nine fields as the table gives them.
constexpr int KEEPER_SAVE_ROWS = 5;

// The parry (ACTION_KEEPER_COLLECT).
struct KeeperParryAnim {
    int32_t anim;
    int16_t keyFrames, reach, reachHeading, contactHeight;
};

// The rush (ACTION_KEEPER_RUSH): the block to either side and what follows.
struct KeeperRushPair {
    int32_t animA, animB;
    int16_t keyFramesA, reachA, headingA, headingB;
    int32_t afterABall, afterBBall, afterA, afterB;
};

// The penalty animations: entry (3 × taker direction + keeper direction) × 5
// + height class.
constexpr int KEEPER_PENALTY_ANIMS = 45;

extern KeeperCatchRow KEEPER_catchRows[KEEPER_CATCH_ROWS];
extern KeeperDiveRow KEEPER_diveRows[KEEPER_DIVE_ROWS];
extern KeeperParryAnim KEEPER_parryAnim;
extern KeeperRushPair KEEPER_rushPair;
extern int32_t KEEPER_penaltyAnims[KEEPER_PENALTY_ANIMS];

// The save row table's values (animation, near margin, far margin, max
// height, height check, velocity aligned, on pitch, in box only, out of box
// only) as a reach search candidate list.
struct PlayerReachRecord;
const PlayerReachRecord *KEEPER_getSaveRows();

// ---- the per-team state ----

enum : uint32_t {
    KEEPERFLAG_HOLDING = 1u << 0,  // the ball is in his hands
    KEEPERFLAG_RELEASED = 1u << 1, // he dropped it to his feet: no handling until someone else has it
};

struct KeeperCatchCache {
    WorldPos approach;
    uint32_t serial;  // the ball's flight counter when computed
    int32_t startTick;
    WorldPos ball;
    int32_t result;
    int32_t opponent; // the opposing ball player it was computed against
};

// All integers, no padding: the state hash takes it as its bytes.
struct KeeperState {
    int32_t keeperCharge;  // controller slot holding the charge button, -1 none
    uint32_t keeperFlags;  // KEEPERFLAG_*
    KeeperCatchCache catches[KEEPER_CATCH_ROWS];
    // The save cache.
    int32_t saveInvalid;
    uint32_t saveSerial;
    int32_t saveContactTick;
    WorldPos saveBall;
    int32_t saveOpponent, saveOwn;
    int32_t saveAnim;
    WorldPos saveStart;
    int32_t saveStartTick;
    int32_t saveLastSearch;
    int32_t saveRow;
    // The dive state.
    int32_t penaltyWord;   // -1 open play; in a penalty 5, then his direction 0..2
    int32_t reactionTick;
    uint32_t reactionSerial;
    int32_t diveAnim;
    int32_t shotLineInvalid;
    int32_t diveSide;      // 1: animation A
    uint32_t shotSerial;
    int32_t shotTick;
    WorldPos shotPoint;
    int32_t shotResult;
    // The parry cache.
    uint32_t parrySerial;
    int32_t parryTick;
    WorldPos parryBall;
    int32_t parryInvalid;
    int32_t parryResult;
    int32_t rushAnim;
    // The distribution state (match/player/keeperhold.h).
    int32_t carrying;      // he walks with the ball in his hands
    int32_t spotSet;       // the walk target of this hold is chosen
    int32_t walked;        // distance walked since the hold began
    uint32_t deadline;     // match-clock second by which he distributes
    int32_t holdFacing;    // the heading he turns to before distributing
    WorldPos lastPos;      // his position after the previous step
    WorldPos walkTarget;
    int32_t receiver;      // the team-mate a human's throw or kick is meant for, -1 none
};

extern KeeperState KEEPER_states[2];
// The current rush touched the attacker.
extern int32_t KEEPER_rushContact;

// ---- start-up and the step ----

// Both states cleared (caches invalid), the animations checked against the
// bank and every row measured. At AI start-up, match and period starts.
void KEEPER_init();
// A match's start: the dive rows' use counts start again (each period's
// start keeps them).
void KEEPER_startMatch();
// The penalty animation table (AI start-up).
void KEEPER_initPenaltyAnims();
inline void KEEPER_initAnimDefaults() { KEEPER_initPenaltyAnims(); }
// The goalkeeper's step in the team's player pass, in place of the
// outfield frame; team flag bit 0 while he rushes out.
void KEEPER_frame(int keeper);

// ---- control ----

// The goalkeeper does not hold the ball: a human's controller is handed on
// (unless he is the expected receiver), he becomes the team's keeper, and
// the released flag is cleared once another player has the ball.
void KEEPER_onRelease(int keeper);
// A human's controller goes to the team-mate nearest the set-piece cursor.
void KEEPER_passControlToCursorMate(int player);
// He plays the ball with his feet: humans take him, the team's keeper role
// is cleared, the ball goes to his feet.
void KEEPER_ballToFeet(int keeper);

// A ball in his hands goes where his hands are: at his chest, in front of
// him, while no animation carries it.
void KEEPER_keepBallInHands(int keeper);

// The point he starts a save animation from so that its contact frame
// brings his hands (the animation's ball point) onto the ball point P: the
// travel from his root at the start to his hands at the contact frame, which
// the save tables measure, oriented as PLAYER_animReachPoint orients it (by
// the direction dx, dz, else toward his own goal centre). The save is
// played along the same travel, so the hands, not his root, meet the ball.
// A save started fromFrame frames into itself travels only from that frame.
void KEEPER_handsStartPoint(int keeper, int anim, int fromFrame, const WorldPos *P, int32_t dx, int32_t dz,
                            WorldPos *out);

// ---- questions ----

// A human holds the keeper-charge button, the ball is in play and no
// team-mate holds it.
int KEEPER_isCharged(int keeper);
// He is his team's keeper, has not released the ball, and holds it.
int KEEPER_holdsBallSafe(int player);
int KEEPER_getCharge(int keeper);
void KEEPER_setCharge(int keeper, int slot);
int KEEPER_isHolding(int keeper);
void KEEPER_setHolding(int keeper, int on);
int KEEPER_isReleased(int keeper);
void KEEPER_setReleased(int keeper, int on);
void KEEPER_startHold(int keeper);
void KEEPER_endHold(int keeper);
// His team is not in controlled possession and he has not released the ball.
int KEEPER_mayAct(int keeper);
// KEEPER_mayAct and the point lies in his own penalty area.
int KEEPER_mayHandleAt(int player, const WorldPos *point);
int KEEPER_isCarrying(int keeper);
// More than 160 inside a penalty area at either end.
int KEEPER_isDeepInArea(int player);

// The same questions under the names the human control and the team play
// use.
inline int TEAM_isKeeperPickUpBarred(int keeper) { return KEEPER_isReleased(keeper); }
inline int KEEPER_getHoldState(int keeper) { return KEEPER_isCarrying(keeper); }
inline int TEAM_getKeeperController(int keeper) { return KEEPER_getCharge(keeper); }
inline void TEAM_setKeeperController(int keeper, int slot) { KEEPER_setCharge(keeper, slot); }

// ---- for tools ----

// What a search answered, for the bench's trace: one call per search run
// by the guard (kind: 'c' catch with its kind, 'd' dive, 's' save, 'p'
// parry, 'r' rush; cached 1 when the answer came from a cache).
typedef void (*KeeperTracer)(int keeper, char kind, int index, int result, int cached, const WorldPos *point,
                             int ticks);
void KEEPER_setTracer(KeeperTracer tracer);
void KEEPER_trace(int keeper, char kind, int index, int result, int cached, const WorldPos *point, int ticks);
