// The commentary director: the match's commentator and sound producer. It
// listens to 63 kinds of match events, runs once per AI frame and keeps a
// small pool of timers; everything it says goes through the line functions
// (commentary/lines.h), every sound it makes through the eight audio hooks
// that the sound system fills at the match's audio start.
//
// Ticks are AI frame counts (AI_getFrameCount); player references are
// player indices 0..21, -1 none; side-valued fields hold 0, 1 or 2 (none).
#pragma once

#include <cstdint>

// The eight audio hooks the sound system fills at the match's audio start
// (null: a do-nothing function), in slot order: a crowd event sound (index,
// volume), a positional effect (kind, sound, pan, volume), a crowd reaction
// (index, volume), the crowd model's start (level), the crowd model's level
// (0..100), a crowd chant (side, duration, parameter, length, volume), the
// crowd events' fade-out (ticks) and the duck under the commentary (attack,
// duck percent, boost percent, release).
struct AiaudHooks {
    void (*crowdEvent)(int index, int volume);
    void (*positionalSfx)(int kind, int sound, int pan, int volume);
    void (*crowdReaction)(int index, int volume);
    void (*crowdModel)(int level);
    void (*crowdLevel)(int level);
    void (*chant)(int side, int duration, int parameter, int length, int volume);
    void (*crowdEventFade)(int ticks);
    void (*speechDuck)(int attack, int duckPercent, int boostPercent, int release);
};
// Fills the hooks: every slot first gets the do-nothing function; then
// slots 0 and 1 take theirs, slots 2..4 unless the mode class is 1, slots
// 5..7 unless it is 1 or 3. Null (or a null slot) keeps the do-nothing one.
void AIAUD_setCallbacks(const AiaudHooks *hooks);
// The hooks as installed (never a null slot).
const AiaudHooks *AIAUD_hooks();

// The director's tables and tuning for a match, from the match's audio
// archive image (or the file in data\audio when there is none), and the
// largest take count of any line; purge gives the tables back.
void AIAUD_init(void *archive);
void AIAUD_purge();
// 1 while the tables are held.
int AIAUD_hasTables();

// Subscribes the director's three listeners to the game event bus (part of
// the match listeners), 63 subscriptions in a fixed order.
void AIAUD_subscribe();
// Subscription i (0..62) in order: its event id and payload bytes; -1 past
// the end.
int AIAUD_subscriptionAt(int i, int *bytes);
// The per-match reset (match enter, after AIAUD_init).
void AIAUD_startMatch();
// A period's start (the period-information event).
void AIAUD_startPeriod();
// The crowd model, the rain and the pause line when a period's play is
// about to begin.
void AIAUD_startPeriodAmbience();
// Once per AI frame, near its end.
void AIAUD_update();

// The sound mix (1 silences the commentary and takes the second tuning
// file): a change reloads the tuning; the start-up only stores it.
void AIAUD_setSoundMix(int mix);
void AIAUD_initSoundMix(int mix);
int AIAUD_getSoundMix();

// Timers: a callback after delay ticks, run by AIAUD_update; a nonzero
// result frees the timer, 0 runs it again delay ticks later. Ten at most;
// a request beyond them, a null callback or missing tables are ignored.
enum { AIAUD_TIMERS = 10 };
typedef int (*AiaudTimerFn)();
void AIAUD_addTimer(AiaudTimerFn callback, uint32_t delay);
void AIAUD_clearTimers();
int AIAUD_pendingTimers();

// The one deferred analysis step: runs with its delay once delay ticks
// have passed; nonzero clears it, 0 runs it again delay ticks later.
typedef int (*AiaudDeferFn)(uint32_t delay);
void AIAUD_setDeferred(AiaudDeferFn callback, uint32_t delay);

// The two competition tests.
int AIAUD_isCompetitionKindA();
int AIAUD_isCompetitionKindB();

// Per-side statistics.
enum { AIAUD_SIDE_SLOTS = 22 };
struct AiaudSideStats {
    int32_t substitutions;
    int32_t batches;
    int32_t sideSaves;
    int32_t sentOff;
    int32_t redCards;
    int32_t yellowCards;
    int32_t penaltiesConceded;
    int32_t penaltiesScored;
    int32_t goalKicks;    // goal kicks given to the side
    int32_t startPlayers; // kept across the match start; set at the first period start
    int32_t counters[AIAUD_SIDE_SLOTS][4]; // A, B, C, D by squad slot
};
extern AiaudSideStats AIAUD_sides[2];
// Counters A, B and C of a player (A stands still while the rules hold an
// own-goal scorer); shots as A + B + C of a player or a side.
void AIAUD_countA(int player);
void AIAUD_countB(int player);
void AIAUD_countC(int player);
int AIAUD_playerShots(int player);
int AIAUD_teamShots(int side);

// The director's state. Cleared at every match start: everything 0,
// player references -1, with the exceptions of AIAUD_clearState.
struct AiaudState {
    // Speech.
    uint16_t lastLineId;          // 0xFFFF none
    uint32_t lastLineTick;
    int32_t nameSpokenLast;
    int32_t speechBusy;
    uint16_t speechQueuedBehind;
    uint32_t speechPlayPosMs;
    uint32_t silenceTicks;
    int32_t commentaryBlocker;    // player; while set, no line is asked for

    // Ball holder tracking.
    int32_t lastHolder;
    int32_t lastPasser;
    int32_t lastCarrier;
    int32_t lastDribbler;
    int32_t holderStartZ;
    int32_t lastKicker;
    int32_t interceptNote;        // player of the interception notes
    int32_t switchPlayNote;
    int32_t kickDirClass;         // side-valued
    int32_t crossKind;
    int32_t trapNote;
    uint32_t longPassTick;
    int32_t plainSaveFlag;
    int32_t looseBallFlags[4];

    // Deferred step.
    AiaudDeferFn deferCallback;
    uint32_t deferDelay;
    uint32_t deferStartTick;

    // Situations.
    uint32_t setPieceTick;
    uint32_t saveTickB;
    int32_t scoringSide;          // side-valued
    int32_t tackleKind;           // 4 none
    int32_t cardPending;
    uint16_t pendingReplayLine;
    uint16_t recapLine1, recapLine2; // 2031 none
    uint32_t recapTick;           // the score recap is due; 0 none
    int32_t missClass;
    int32_t shotPending;
    int32_t substitutionNote;
    int32_t addedTimeFlag;

    // The match story: the goals, the half-time score and the end. Side
    // notes are side-valued (2 none).
    int32_t lastScoringSide;      // the side the last goal counted for
    uint32_t lastGoalTick;
    int32_t ownGoalNote;          // the last goal was an own goal
    int32_t largestLead;          // the largest margin of the match so far
    int32_t earlyOpenerSide;      // went 1-0 up early in the first half
    int32_t lateLeadSide;         // went one up late in the second half
    int32_t shortHandedLeadSide;  // went one up with fewer players on the pitch
    int32_t extraManLeadSide;     // went one up with more players on the pitch
    int32_t penaltyLeadSide;      // went one up from the penalty spot
    int32_t ownGoalLeadSide;      // went one up through an own goal
    int32_t bigDeficitSide;       // trailed by a big margin at half time
    int32_t finalWordSaid;        // a line that closes the match was said

    // Crowd.
    int32_t crowdTarget;          // 16.16
    int32_t crowdLevel;           // 16.16
    int32_t crowdStep;            // 16.16
    uint16_t crowdApplied;        // 0xFFFF none
    int32_t crowdPhase;
    int32_t ballPeak;
    int32_t chantState;           // 0..4; 4 the chant after a goal
    int32_t chantSide;            // side-valued, 2 both
    uint32_t chantDue;
    uint32_t chantExtraGap;
    int32_t shoutRearm;
    uint32_t shoutTick, shoutWait; // a wait of 0 is drawn when next needed
    int32_t lastShout, prevShout;
    int32_t seqSound, seqPan, seqVolume, seqCount;
    uint32_t seqTick, seqGap, pickTick, pickWait;
    int32_t lastSeq, prevSeq;
    uint32_t thunderTick, thunderWait;

    // Effects.
    uint32_t reactionThirteenTick;
    int32_t pendingCrowdEvent;
    int32_t pendingFallPoint[3];

    // Kick and possession analysis (switchPlayNote counts the forward
    // ground passes in a row, trapNote a trap since the kick).
    int32_t prevKicker;
    int32_t kickStartPos[3];
    int32_t kickKind;
    int32_t prevCrossKind, crossRepeat;
    uint32_t crossTick;
    int32_t kickOnTarget, kickWasFifteen;
    uint32_t lastPossLineTick;
    int32_t switchReceiver;
    uint32_t switchTick;
    uint32_t playTick, setPieceAttackTick;
    uint32_t lastTackleTick;

    // Name calling.
    int32_t nameCallPlayer, lastNamedPlayer, prevNamedPlayer;
    uint32_t lastNameTick, prevNameTick;
    uint8_t nameRow;

    // The ball carrier.
    int32_t challenger;
    int32_t lastZ;
    int32_t runNoted, pressureNoted;
    uint32_t attackTickA, attackTickB; // 0 not yet said
    int32_t dribbleCount;
    uint32_t openGoalTick;

    // Phase lines.
    uint32_t timeCheckTick;       // 0 none yet
    int32_t subIncoming;          // first incoming player of the batch
    int32_t subKind;              // 0 flagged squad player, 1 hurt, 2 goalkeeper, 3 other
    int32_t lastShootoutKicks;

    // Tackles, fouls and cards (the tackle record: tackler and tackled are
    // players, -1 none; the card kind 1 a foul without a card, 2 a yellow,
    // 3 a second yellow, 4 a red).
    int32_t tackler, tackled;
    int32_t foulClass;            // 0..3, 3 an injuring foul
    int32_t fromBehind;
    int32_t tackleResult;         // 3 and 4: the tackler won the ball (4 cleanly)
    int32_t tackledHadBall, tackledHurt;
    int32_t cardKind;
    int32_t cardShown;
    uint8_t hardFouls, injuringFouls; // the match's fouls of class 2 or more, of class 3 on unhurt players
    int32_t wonFromKeeper, wonInDefence;
    int32_t introDone;

    // Shots, saves and misses.
    uint32_t lastSaveTick;
    int32_t saveSide;             // side-valued
    uint32_t woodworkTickA, woodworkTickB;
    int32_t shootoutDecider;      // 0 not yet, 1 scored, 2 saved, 3 the frame or a miss
    uint32_t saveRun;
    uint32_t saveTickC;
    int32_t nearMissNote;
    int32_t missSide;             // side-valued
    int32_t missRun;
};
extern AiaudState AIAUD_state;
// The match-start clear of the state record and the side statistics.
void AIAUD_clearState();

// Posted-event listeners (also called by tools and tests).
void AIAUD_onEvent(int event, const void *payload);
void AIAUD_onBallPathEvent(int event, const void *payload);
void AIAUD_onFoulEvent(int event, const void *payload);

// The two debug lines around a name call go here (null: the sound channel).
void AIAUD_setDebugPrint(void (*print)(const char *text));
#include "commentary/breakaway.h"
