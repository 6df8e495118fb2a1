// The records that hold the state of a match: the 22 players, the two teams,
// the play state and the clock. Every module of the match reads and writes
// them directly; all are single static instances on the game thread.
//
// References between records are indices, never pointers: a "player" is
// 0..21 (team 0's eleven, then team 1's), a "team" 0 or 1, a controller slot
// 0..19, and -1 means none. That keeps the records plain data that can be
// hashed, compared and copied, and keeps event payloads their stated size.
#pragma once

#include <cstdint>

#include "data/teamsheet.h"
#include "match/geom.h"

constexpr int AI_PLAYERS = 22;
constexpr int AI_TEAM_PLAYERS = 11;
constexpr int AI_NONE = -1;

// Play states (MatchState playState). The rules define and use others.
enum {
    PLAYSTATE_KICK_OFF = 0,
    PLAYSTATE_THROW_IN = 1,
    PLAYSTATE_CORNER_KICK = 2,
    PLAYSTATE_GOAL_KICK = 3,
    PLAYSTATE_PENALTY_KICK = 4,
    PLAYSTATE_FREE_KICK = 5,
    PLAYSTATE_SHOOTOUT_KICK = 6,
    PLAYSTATE_SHOOTOUT_TAKEN = 7,
    PLAYSTATE_STOPPED = 8,
    PLAYSTATE_IN_PLAY = 9,
    PLAYSTATE_BOOKING = 10,
    PLAYSTATE_OFFSIDE = 11,
    PLAYSTATE_PERIOD_START = 12,
    PLAYSTATE_CELEBRATION = 13,
    PLAYSTATE_REFEREE_WALK = 19,
    PLAYSTATE_GOAL_KICK_DUE = 20,
};

// AIPlayer flags.
enum : uint32_t {
    PLAYERFLAG_INJURED = 1u << 0,     // serious injury: limps, no skill moves
    PLAYERFLAG_SKIP_SEARCH = 1u << 1, // skipped by nearest-player searches
    PLAYERFLAG_FALLEN = 1u << 2,
    PLAYERFLAG_WALL = 1u << 2,        // a member of the defensive wall
    PLAYERFLAG_SCRIPT_LATER = 1u << 4, // a run script waits for the player
    PLAYERFLAG_SCRIPT_NOW = 1u << 5,   // a run script controls the player: his handler does not run
    PLAYERFLAG_ACTION_STARTED = 1u << 6, // set at every action change; handlers clear it on their first run
    PLAYERFLAG_RESTART_MARK = 1u << 7,
    PLAYERFLAG_HANDLER_MARK = 1u << 8,
    PLAYERFLAG_SCENE_MARK = 1u << 13,
    PLAYERFLAG_HOLD_CENTRED = 1u << 15,
    PLAYERFLAG_CARRYING = 1u << 17,
    PLAYERFLAG_TRAP_STEP = 1u << 18,
    PLAYERFLAG_CARRYING2 = 1u << 22,
    PLAYERFLAG_NO_STEER = 1u << 23,
    PLAYERFLAG_INTERRUPTIBLE = 1u << 24,
    PLAYERFLAG_NO_TOUCH = 1u << 25,
    // The same two bits as the action table sets them: the current action
    // is open play (a button, a sprint or a run script may take it over),
    // and the action handles the ball itself.
    PLAYERFLAG_OPEN_PLAY = PLAYERFLAG_INTERRUPTIBLE,
    PLAYERFLAG_OWN_BALL = PLAYERFLAG_NO_TOUCH,
};

// MatchState flags.
enum : uint32_t {
    MATCHFLAG_RESTART_PENDING = 1u << 0,   // a restart is being set up: the players are not all in place
    MATCHFLAG_RESTART_CLEARANCE = 1u << 1, // players of the other team are kept clear of the restart spot
    MATCHFLAG_SUBSTITUTING = 1u << 2,      // a substitution is being made
    MATCHFLAG_CONTROLLERS_CHANGED = 1u << 3,
    MATCHFLAG_RESTART_SETUP = 1u << 5,     // a restart is being set up: no avoidance, a wider clearance
    MATCHFLAG_GOAL_CLEARS = 1u << 6,       // cleared at every goal
    MATCHFLAG_FROZEN = 1u << 8,
    MATCHFLAG_CARD_SHOWN = 1u << 9,        // a card is being shown
    MATCHFLAG_SHOOTOUT_KICK = 1u << 11,    // the last shoot-out kick went in
    MATCHFLAG_SHOOTOUT_SCORER = 1u << 12,  // set when team 1 had the better of the last shoot-out kick
    MATCHFLAG_SUBS_MADE = 1u << 13,        // cleared after substitutions
    MATCHFLAG_ACTIONS_SUSPENDED = 1u << 14,
    MATCHFLAG_PLAY_RESUMED = 1u << 15,
    MATCHFLAG_WALL_FORMED = 1u << 15,      // a wall stands at this free kick (cleared when play resumes)
    MATCHFLAG_WALL_PLUS_X = 1u << 16,      // the wall covers the post at +x
};

// MatchClock clockFlags.
enum : uint32_t {
    CLOCKFLAG_STOPPED = 1u << 0,
    CLOCKFLAG_HELD = 1u << 1,
    CLOCKFLAG_ADDED_ANNOUNCED = 1u << 2,
    CLOCKFLAG_PLAY_ENDED = 1u << 3,
    CLOCKFLAG_MATCH_OVER = 1u << 4,
    CLOCKFLAG_PERIOD_OVER = 1u << 5,
};

// Team role slots: AITeam::slots[0..10] are the players on the pitch in slot
// order; the slots from 11 on hold the players that have a team role. Most
// roles answer to two names: the older one first, the team play's second.
enum {
    ROLE_BREAKAWAY = 11,          // the team-mate clear on goal
    ROLE_BALL_WINNER = 12,        // ballPlayer: the team's player on the ball
    ROLE_NEAREST_TO_BALL = 13,
    ROLE_HUMAN_PLAYER = 14,       // runPlayer: the human's runner
    ROLE_LAST_DEFENDER = 15,
    ROLE_FORWARD = 16,            // frontRunner
    ROLE_NEAREST_FREE_TO_BALL = 17,
    ROLE_CHASER = 18,
    ROLE_PRESSER = 19,            // engager
    ROLE_ONE_TOUCH_KICKER = 21,   // firstTimePlayer
    ROLE_PASS_RECEIVER = 24,      // expectedReceiver
    ROLE_KEEPER = 25,             // the player whose position code is 0
    ROLE_SET_PIECE_RECEIVER_1 = 29, // setPieceMate[0..2]
    ROLE_SET_PIECE_RECEIVER_2 = 30,
    ROLE_SET_PIECE_RECEIVER_3 = 31,
    ROLE_SLOTS = 32,
    ROLE_BALL_PLAYER = ROLE_BALL_WINNER,
    ROLE_RUN_PLAYER = ROLE_HUMAN_PLAYER,
    ROLE_FRONT_RUNNER = ROLE_FORWARD,
    ROLE_ENGAGER = ROLE_PRESSER,
    ROLE_FIRST_TIME_PLAYER = ROLE_ONE_TOUCH_KICKER,
    ROLE_EXPECTED_RECEIVER = ROLE_PASS_RECEIVER,
    ROLE_SET_PIECE_MATE = ROLE_SET_PIECE_RECEIVER_1,
};

// AITeam flags (teamFlags).
enum : uint32_t {
    TEAMBIT_ATTACKING = 1u << 1,
    TEAMBIT_OFFSIDE_SNAPSHOT = 1u << 2,
    TEAMBIT_FRONT_RUNNER_OFFSIDE = 1u << 3,
    TEAMBIT_CLEARED_FAR = 1u << 4,
    TEAMBIT_WING_ATTACK = 1u << 5,
    TEAMBIT_PERIOD_OVER = 1u << 6,
    TEAMBIT_PHASE = 1u << 7,
};

// A player's kick state: the kick being prepared, started or just made.
// The kick module owns it; the ball and the human control read the fields
// named here. Two fields answer to a second name kept for older readers:
// hasTarget is targetIsPoint, kickType is kickClass, savedAim is kindValue.
struct KickState {
    int32_t player;             // owner
    int32_t receiver;           // the team's expected receiver at preparation, or -1
    int32_t distance;           // length of (dx, dz)
    int32_t dx, dz;             // kick vector from the player
    int32_t heading;            // of (dx, dz)
    int32_t launchMethod;       // 0..8, which ball launcher
    union {
        int32_t targetIsPoint;  // 1 target is a pitch point, 0 it holds the kick vector
        int32_t hasTarget;
    };
    int32_t target[3];          // x, y, z (method 1: the launch velocity)
    int32_t launchA, launchB;   // the launcher's parameters
    int32_t spin;               // 0: chosen at contact
    int32_t firstTimeKind;      // -1, or a kick kind re-evaluated at contact
    union {
        int32_t kindValue;      // the kick-kind routine's word; -99999 after a re-evaluation
        int32_t savedAim;
    };
    uint16_t anim;              // animation row; 569 none
    int16_t facing;             // heading the animation is played with
    int16_t contactHeading;     // root heading at the start plus facing
    int16_t contactFrame;       // frames to the first event frame; -1 none
    int32_t travel;             // root travel to the contact frame
    int32_t travelHeading;      // its heading plus facing, -511..512
    int32_t timerA, timerB;     // the kicking and receiving handlers' timers
    int32_t handlerWord;        // the intercept and receive handlers' word
    union {
        uint8_t kickClass;      // 3 shot, 4 re-aimed, 14 back-heel, 15 header, 16+ feint
        uint8_t kickType;
    };
    uint8_t angleClass;         // 0..4, turn away from the facing
    uint8_t preparedKind;       // the kind prepared for the ball's arrival
    uint8_t firstTime;          // 1: a first-time kick (KICK_perform's flag)
    uint32_t flags;             // KICKFLAG_*
    int32_t plannedKickCounter; // the ball's kick counter the kick was planned for
};
static_assert(sizeof(KickState) == 104, "a kick state is 104 bytes");

// A player's reception plan in the seek-ball action: where and when he
// meets the moving ball and the trap animation that meets it there.
struct SeekPlan {
    int32_t meetPoint[3];     // x, height, z
    int32_t startPoint[3];    // where the trap animation starts (x, unused, z)
    int32_t meetFrame;        // AI frame of the contact
    int32_t startFrame;       // meetFrame less the animation's frames to its first event
    int32_t contactHeading;   // the heading he runs along at the contact
    int32_t headingOffset;    // the heading the animation is played with
    int32_t runSpeed;         // Fixed: the timed run's arrival speed
    int32_t trapAnim;         // animation row
    uint32_t flightStamp;     // the ball's kick counter when the plan was made
    int32_t retries;          // re-plans in the current frame
    int32_t tickScheduled;    // a forced tick is asked for the animation start
    int32_t chooser;          // SEEK_CHOOSER_*
    int32_t stepSet;          // SEEK_STEPS_*
    int32_t straight;         // running at the ball itself (ground trap)
};

// A player's tackle: what he aims at and how, and the contact record of his
// tackle in progress, which the report to the referee is filled from. Each
// tackler keeps his own record, so two tackles at once never clear or
// overwrite each other's flags.
enum {
    TACKLEREC_FROM = 0,      // 0..2: the tackler's position at the start (y 0)
    TACKLEREC_POINT = 3,     // 3..5: the contact point (y 0)
    TACKLEREC_FACING = 6,    // the target's facing at the start
    TACKLEREC_HEADING = 7,   // heading from the tackler to the contact point; 512 without a target
    TACKLEREC_BALL_FIRST = 8, // the slide won the ball before touching the victim
    TACKLEREC_FOUL = 9,      // the slide touched the victim in a way the rules must judge
    TACKLEREC_CONTACT = 10,  // contact made
    TACKLEREC_WON = 11,      // ball won
    TACKLEREC_WORDS = 12,
};
struct TackleState {
    int32_t target;          // the opposing ball holder aimed at, -1 none
    int32_t type;            // 0 standing, 1 sliding
    int32_t kind;            // row of the tackle-kind table, 0..8
    int32_t fromBehind;
    int32_t approach;        // approach mode 0..2; 1 once a slide has won the ball
    int32_t anim;            // the tackle animation
    int32_t slideWindowEnd;  // AI frame the sliding animation's event window closes
    int32_t retackleFrame;   // no tackle before this AI frame (0 none)
    int32_t tacklerPoint[3]; // the contact points of the last report
    int32_t victimPoint[3];
    int32_t stateWord;       // the victim state word
    int32_t beingTackled;    // set while a shoulder challenge on him is under way
    int32_t beatenCount;     // tackles he has beaten with a skill move
    int32_t waitFrame;       // the shoulder challenge's contact frame
    int32_t distance;        // and its contact distance
    int32_t record[TACKLEREC_WORDS];
};

struct AIPlayer {
    int32_t index;        // slot in the team's array, 0..10
    int32_t dbId;         // database id; 0 = nobody in this slot
    // The line-up position code (0 goalkeeper, 1-8 defence, 9-25 midfield,
    // 26-31 attack) and what follows from it: TEAM_setPosition sets them all.
    int32_t position;
    int32_t positionKey;  // the code the team searches compare with their excluded key
    int32_t positionCode2, positionCode3;
    int32_t isOutfield;   // position != 0
    int32_t playerKey;    // positionKey under its older name
    int32_t positionClass; // 0 goalkeeper, 1 defender .. 3 forward
    int32_t line, lineKey; // line of his line-up entry by its list position, 0..3
    int32_t squadIndex, squadIndex2; // the slot he was bound with
    int32_t squadRow;     // his row in the side's squad: match record, grades, squad entry; -1 unbound
    int32_t formationSlot; // his record among the team's formation slot records, 0..10
    int32_t markTarget;   // the opponent he marks, -1 none
    int32_t markedBy;     // the opponent who marks him, -1 none
    int32_t replaceRequested; // a substitute has been asked for him
    int32_t team;         // 0 or 1
    uint8_t attribs[12];  // attribute grades 0..6
    int32_t cellIndexOutfield[2];
    int32_t cellIndex[2]; // 255 = none
    int32_t allOutfieldCellIndex;
    int32_t allCellIndex;
    int32_t runCallStage;
    int32_t runActive;
    int32_t runPoint[3];
    int32_t runWait;
    int32_t goalDistAtGain;
    int32_t shotChanceNear, shotChanceFar;
    int32_t tackleHold;
    TackleState tackle;
    int32_t runKind; // 2 ordinary, 1 called or special
    int32_t dekeSide; // 6 none
    int16_t dekeAnim; // -1 none
    int16_t spare0;
    int32_t dekeStartTime;
    int32_t dekeHeading;
    int32_t dekeStartPoint[3];
    float stamina;           // 0..100
    int32_t sprintBoost;     // Fixed
    int32_t sprintBoostFrame;
    int32_t controller;      // controller slot of a human player, -1 for the computer
    int32_t dribbleInputX, dribbleInputZ;
    int32_t aimX, aimZ;      // a human's stick aim offset: 192 along the held aim, 0 without one
    int32_t prevAction, action; // 0..55
    int32_t subStep;
    int32_t frames;
    int32_t actionParam1, actionParam2;
    int32_t scratch[11];     // the actions' own words
    int32_t actor;           // the player's animation actor
    KickState kickState;
    int32_t interceptGaveUp, interceptGaveUp2;
    int32_t lobFactor;       // Fixed
    int32_t keeperKickStamp;
    int32_t challengeKind;
    int32_t challengeExtra;
    int32_t challengeFlag;
    uint32_t challengeWord;
    uint32_t flags;
    // Short-term energy (0..100) and the stamina drop rate while sprinting.
    float energy;
    float dropRate;
    int32_t injuryType;        // 0 none, 1 a knock, 2 playing injured
    // Taken at a forward kick: how far beyond the offside line, and where.
    int32_t offsideMargin;
    int32_t offsidePosition[3];
    int32_t actionScratch; // the current action's own value; 0 at each change
    int32_t holdTimer;     // ticks in which a stumble or hold may not be left in open play
    // The team play's words read by the player's own step.
    int32_t roleClass;     // line class of his place: 6 and 4 keep running flat out in some phases, below 4 in possession
    int32_t setPieceSlot;  // his set-piece slot, -1 none
    int32_t lineRunFlag;   // kept only while he is in the line run
    int32_t holdStart;     // a goalkeeper: the AI frame he took the ball in his hands, 0 when not holding
    // A penalty: the side aimed at or guessed (0 centre, 1 and 2 the sides,
    // -1 not chosen) and the taker's height class 0..4.
    int32_t penaltyDir, penaltyHeight;
    // A wall member: ticks since the last fidget, the ticks before the
    // next, the fidget's entry of the wall animations and whether it plays.
    int16_t wallTimer, wallLimit, wallAnimIndex, wallFidget;
    // Reaching a moving ball: an opponent who contests the same ball marks
    // him (1 from an interception, 2 from a ball control; 0 none), and the
    // meeting he planned with the ball (point and AI frame).
    int32_t challengeMark;
    int32_t meetPoint[3];
    int32_t meetTick;
    // A message from another player's action to the chase and the seek:
    // pending, the kind (low 29 bits; the top three carry the sender's
    // marks) and the value.
    int32_t messagePending;
    int32_t messageKind;
    int32_t messageValue;
    SeekPlan seek;
};

struct AITeam {
    int32_t index;
    int32_t dbId;     // the database team id
    int32_t side;     // defended goal: 0 the end at negative z, 1 at positive z
    int32_t opponent; // the other team
    TeamSheet sheet;  // the side's team sheet as the match uses it
    int32_t periodLineZ;  // the own goal line at a period start
    int32_t ownGoalLineAtGain;
    int32_t slots[ROLE_SLOTS]; // players on the pitch, then role holders; -1 none
    int32_t aiLevel;           // difficulty row 0..2
    int32_t queuedKick;
    int32_t styleIndex;        // attacking style 0..4 (the team's style)
    int32_t passStyleIndex;    // 0..2
    int32_t oneTouchTick;
    int32_t oneTouchState;     // -1 when a deferred one-touch kick is stored
    int32_t playerCount;
    int32_t humanControllers;  // human controllers playing for the team
    int32_t countGoalSide, countAhead;
    int32_t trapState, trapTimer, trapLine, trapCount, trapHold;
    uint32_t flags;            // TEAMBIT_*
    // Written by the team play.
    int32_t controlledPossession; // the controlled-possession flag
    int32_t lineDepth, supportDepth;
    int32_t roleStamp;         // frame of the first-time player's role, -1 none
    int32_t markCount;         // live marking links
    int32_t restartWord;       // the dead-ball takers' word
    int32_t countdown;         // ticks left of a team time-out
    int32_t injuryCount;       // players injured in the match
    int32_t injuredCount;      // injured players on the pitch
    int32_t kickPower;     // Fixed
    int32_t kickRatio;     // Fixed
    int32_t kickDirection; // Heading
    int32_t designatedKeeper; // 1 when the team has a designated goalkeeper
    int32_t attackLane;       // decays toward 0 in open play
    int32_t seekPlayer;       // the player who last entered the seek-ball action, -1 none
    // Where the formation puts each formation slot now (x and z).
    WorldPos formationTargets[AI_TEAM_PLAYERS];
};

struct MatchState {
    int32_t playState;
    int32_t pendingRestart;
    int32_t prevPlayState;
    uint32_t playStateTick;
    int32_t teamOrderFlag; // toggled every frame; 1 = team 0 decides first
    int32_t mentalityTeam;
    int32_t restartSide;
    int32_t restartTeam;
    int32_t lastPossessionTeam;
    int32_t celebrationSkip[2];
    uint32_t possessionTicks;
    uint32_t slowHolderTicks;
    uint32_t flags;
    int32_t kickerSlot;        // controller slot of the last human kicker
    int32_t restartTaker;      // player
    int32_t frameTargetPlayer; // player; cleared at every frame start
    int32_t passReceiver;      // player
    int32_t animBallPlayer;    // player whose step is running
    int32_t throwInTaker, penaltyTaker;
    int32_t duelMarkPlayer;
    uint32_t duelMarkKick;
    int32_t cameraFocus;       // CAMERA_FOCUS_BALL, CAMERA_FOCUS_SPOT or a player
    int32_t restartTakerMode;  // 0 none, 1 kicked, 2 thrown
    int32_t restartCursorActive;
    int32_t restartRequest;
    int32_t restartCursor[3];
    int32_t restartCursorSlot;
    int32_t setPieceKicker;
    int32_t plannedReceiver;
    int32_t periodTeam0Side;
    int32_t restartInputOpen;
    uint32_t raceNotBefore;
    int32_t networkWord;       // the match network word; 0 from the match start
    int32_t goalScorer;        // player credited with the last goal (the rules)
    int32_t ownGoalPlayer;     // player who put the last goal in his own net, or -1
    WorldPos wallPoints[3];    // the wall: first end, middle, second end
    int32_t shootoutIndex[2];  // each team's slot of its next shoot-out kicker
    // The rules' result: DECISION_* (match/rules/rulesclock.h), the play
    // state that follows the period-end whistle (14 another period, 15 a
    // draw, 16 undecided, 17 a winner) and the winner (2 none).
    int32_t decision, followUpPhase, winner;
    int32_t shootoutTaker;       // player taking the shoot-out kick
    int32_t substitutionPlayer;  // the player going off in a substitution
    int32_t featuredPlayer;      // the player a stoppage features (the fouled player, the offender)
    // The human restart focus: the human-controlled player a restart has
    // been handed to (the taker, or whom the human switched to from him);
    // -1 none, and none once the ball is in play.
    int32_t restartFocus;
};

// What the cameras follow (MatchState cameraFocus), besides a player index.
enum {
    CAMERA_FOCUS_BALL = -1,
    CAMERA_FOCUS_SPOT = -2,
};

struct PeriodDef {
    int32_t kind;
    int32_t length; // clock seconds
    int32_t team0Side;
    int32_t altFlag;
};

struct MatchClock {
    uint32_t periodLength;
    uint32_t matchSeconds;
    uint32_t periodSeconds;
    uint32_t addedSeconds;
    uint32_t tickInSecond;
    uint32_t frameCount;        // whole ticks since the match start
    int32_t ticksThisFrame;
    int32_t tickFraction;       // Fixed
    uint32_t stoppageTicks;
    uint32_t stoppageGraceTicks;
    int32_t clockTicksThisFrame;
    int32_t clockTickFraction;  // Fixed
    uint32_t restartCountdown;
    uint32_t mentalityTicks;
    int32_t specialCountdown;
    int32_t periodKind;
    uint32_t periodIndex;
    uint32_t clockFlags;
    const void *motionArchive;
    const void *formationData;
    PeriodDef periods[7];
    float staminaDrop;
    uint32_t noTouchUntil;      // ball touches are forbidden before this frame
};

extern AIPlayer AI_players[AI_PLAYERS];
extern AITeam AI_teams[2];
extern MatchState AI_state;
extern MatchClock AI_clock;

// The hash of the whole match state is AI_stateHash (match/statehash.h).
