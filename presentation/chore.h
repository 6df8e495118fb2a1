// The presentation director: everything around the football that is not the
// football itself. It hears the match's game events and keeps a short list
// of concurrent tasks, the chores, each a small phase machine stepped once
// per simulation step: the stoppage sequence (fade out, the referee's flow,
// a replay, fade in), cut-scenes, automatic replays played from the replay
// buffer with the scripts of "camrep.dat", the period end with the break and
// end menus, the penalty view hold, the demo cameras of attract mode and the
// automatic skip. Restarts get their situation view, depth of field and
// crowd reaction from it; the captions ride on its caption chore.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmn/math.h"

// The director flags (ChoreState flags), one bit per state.
enum : uint32_t {
    CHOREFLAG_STOP_ACTIVE = 1u << 0,       // the stoppage sequence is fading out
    CHOREFLAG_STOP_RUNNING = 1u << 1,      // a stoppage sequence (chore 7) runs
    CHOREFLAG_STOP_SECOND = 1u << 2,       // the stoppage sequence is fading back in
    CHOREFLAG_REPLAY_SHOWING = 1u << 3,
    CHOREFLAG_CUT_PENDING = 1u << 4,       // a cut-scene is about to play
    CHOREFLAG_CUT_CHOSEN = 1u << 5,        // a cut-scene has been chosen
    CHOREFLAG_PENALTY = 1u << 6,           // the last restart was a penalty
    CHOREFLAG_SPECIAL = 1u << 7,           // a special sequence (a forfeit)
    CHOREFLAG_HOLD = 1u << 8,              // the sequence hold: no break menu on a skip
    CHOREFLAG_OPENING = 1u << 9,           // the period has not had its first restart
    CHOREFLAG_SUBS_PENDING = 1u << 10,
    CHOREFLAG_REPLAY_WANTED = 1u << 11,
    CHOREFLAG_WAIT = 1u << 12,             // the sequence waits
    CHOREFLAG_FOLLOW_UP = 1u << 13,        // the referee's flow goes on after the sequence
    CHOREFLAG_PERIOD_END_PENDING = 1u << 14,
    CHOREFLAG_NO_FIRST_FADE = 1u << 15,
    CHOREFLAG_SUB_APPLIED = 1u << 16,      // the substitution block is applied
    CHOREFLAG_SKIP_REQUESTED = 1u << 17,
    CHOREFLAG_SUB_SCENE = 1u << 18,        // a substitution scene was started
    CHOREFLAG_SPECIAL_END = 1u << 19,      // the special end sequence
    CHOREFLAG_SUSPENDED = 1u << 20,
    CHOREFLAG_REPLAY_OVER = 1u << 21,      // an automatic replay has just finished (CHORE_isBusy)
    CHOREFLAG_MENU_SUSPENDED = 1u << 22,   // suspended for a menu
};

// Chore types.
enum {
    CHORE_CUTSCENE = 0,
    CHORE_STOPPAGE = 7,
    CHORE_PENALTY_HOLD = 9,
    CHORE_CAPTIONS = 10,
    CHORE_REPLAY = 12,
    CHORE_PERIOD_END = 13,
    CHORE_DEMO_CAMERAS = 15,
    CHORE_AUTO_SKIP = 16,
    CHORE_TYPES = 17,
};

// ChoreEntry flags.
enum : uint16_t {
    CHOREENTRY_FRESH = 1u << 1,      // started this step: its timer does not count yet
    CHOREENTRY_PROTECTED = 1u << 2,  // a skip leaves it alone
    CHOREENTRY_PLAY = 1u << 5,
    CHOREENTRY_END = 1u << 6,
};

// Replay kinds.
enum { CHORE_REPLAY_NONE = 0, CHORE_REPLAY_GOAL = 1, CHORE_REPLAY_OFFSIDE = 2, CHORE_REPLAY_FOUL = 3 };

// Fade modes: 0 the stoppage sequence fades through black, 1 it adds no fade
// (a transition covers the cut).
enum { CHORE_FADE_BLACK = 0, CHORE_FADE_NONE = 1 };

constexpr int CHORE_LIST = 15;
constexpr int CHORE_SUB_BLOCK_BYTES = 72;
constexpr int CHORE_TRANSITION_TICKS = 30;
constexpr int CHORE_TRANSITION_LONG_TICKS = 45; // kind 5
constexpr int CHORE_SKIP_TICKS = 30;

struct ChoreEntry {
    uint32_t timer; // simulation ticks since the phase began
    uint32_t value; // a length in ticks some phases use
    uint16_t flags; // CHOREENTRY_*
    uint16_t wake;  // the phase a wake-up with this value sets; 0 none
    uint16_t type;
    uint16_t phase;
};

// One entry of the substitution block: the player's index word (the slot in
// the team for an on-pitch entry, the player for an incoming one) and his
// three swap words.
struct ChoreSubEntry {
    int32_t index;
    int32_t swap[3];
};

// The substitution block, 72 bytes as CHORE_getSubstitutionInfo copies it:
// the match minute (s32); a byte with the team in its high four bits and, in
// its low four, 1 when two substitutions are expected; a spare byte; the
// count of substitutions recorded (u16, 0..2); two on-pitch entries, then
// two incoming entries.
struct ChoreSubBlock {
    int32_t minute;
    uint8_t teamAndTwo;
    uint8_t spare;
    uint16_t count;
    ChoreSubEntry onPitch[2];
    ChoreSubEntry incoming[2];
};
static_assert(sizeof(ChoreSubBlock) == CHORE_SUB_BLOCK_BYTES, "the substitution block is 72 bytes");

// A caption kind's pacing: its display time and the lead time added to the
// wait before it shows (ticks), its flags (CAPDESC_*), the wake values it
// waits for after and before showing, and the hold after it.
struct CaptionDescriptor {
    int32_t display;
    int32_t lead;
    uint16_t flags;
    int16_t wakeAfter;
    int16_t wakeBefore;
    uint16_t hold;
};

enum : uint16_t {
    CAPDESC_WAKE_IF_CUT = 1u << 4,   // wait for the before-show wake only while a cut-scene is chosen
    CAPDESC_MAY_END = 1u << 7,       // may end once its display time has passed
    CAPDESC_QUICK = 1u << 8,         // ends right after showing
    CAPDESC_LONG_PAUSE = 1u << 9,    // a long pause follows
    CAPDESC_WAIT_AFTER = 1u << 12,   // after showing, wait for the after-show wake
};

constexpr int CHORE_CAPTION_QUEUE = 9;
constexpr int CHORE_STORED_CAPTIONS = 16;
constexpr int CHORE_STORED_BYTES = 180;

// A substitution caption waiting to be shown (180 bytes): the players coming
// on and going off, their numbers and names, the team and the minute.
struct StoredCaption {
    int32_t team;
    int32_t minute;
    int32_t playerOn, playerOff;
    int32_t numberOn, numberOff;
    char16_t nameOn[22];
    char16_t nameOff[22];
    uint8_t spare[CHORE_STORED_BYTES - 24 - 88];
};
static_assert(sizeof(StoredCaption) == CHORE_STORED_BYTES, "a stored caption record is 180 bytes");

// A team's goalkeeper record: the goalkeeper in slot 0 at the start of the
// first period (database id, -1 none or once replaced), his replacement (-1
// none) and each one's share of the team's goalkeeper count.
struct CaptionKeeper {
    int32_t keeper;
    int32_t replacement;
    int32_t keeperShare;
    int32_t replacementShare;
};

// The information captions' share of the state (the caption sequencer).
struct ChoreCaptions {
    const CaptionDescriptor *descriptor; // the caption being shown
    int32_t length;     // the transition length, and the pause before the next caption
    int32_t displayEnd; // ticks on the sequencer's timer
    uint32_t flags;     // CAPFLAG_*
    int32_t storedCount;
    int32_t storedCursor;
    uint16_t kickoffState; // 0, 1 (the 40 % score caption due), 2 (the 80 % one)
    uint16_t queueCount;
    int32_t queue[CHORE_CAPTION_QUEUE][2]; // kind, object (a player 0..21, or -1)
    int32_t keeperCount[2][2];             // per team: keeper gatherings and corners this half
    int32_t goalKicks[2];
    int32_t toggle[2];                     // per team: flips at every corner
    CaptionKeeper keepers[2];
    StoredCaption stored[CHORE_STORED_CAPTIONS];
    StoredCaption building;
    int32_t goals[2];
    // The substitution caption lists: player, team and stored record.
    int32_t subs[16][3];
    int32_t subCount;
};

// The caption flags.
enum : uint32_t {
    CAPFLAG_MATCH_INTRO = 1u << 0,
    CAPFLAG_INJURY = 1u << 1,
    CAPFLAG_YELLOW_PENDING = 1u << 2,
    CAPFLAG_RED_PENDING = 1u << 3,
    CAPFLAG_KEEPER = 1u << 4,
    CAPFLAG_SCORES_DUE = 1u << 7,
    CAPFLAG_POSSESSION_DUE = 1u << 8,
    CAPFLAG_OFFSIDE_PENDING = 1u << 9,
    CAPFLAG_STORED = 1u << 11,      // stored records present
    CAPFLAG_STORED_MODE = 1u << 12, // showing stored records (short transitions)
    CAPFLAG_QUEUED = 1u << 13,
    CAPFLAG_PRESENTING = 1u << 15,  // the caption presentation is active
    CAPFLAG_DONE = 1u << 16,
    CAPFLAG_END_OR_BREAK = 1u << 17,
    CAPFLAG_SHOWING = 1u << 18,
    CAPFLAG_RESET = 1u << 19,
    CAPFLAG_FLUSH = 1u << 20,
    CAPFLAG_HIDE_PENDING = 1u << 21,
};

struct ChoreState {
    uint32_t flags;        // CHOREFLAG_*
    int32_t endMark;       // set when the end menu is asked for
    int32_t frameValue;    // the cut-scene frames left when skipped
    int32_t titleSide;     // 0 or 1, 2 none
    int32_t fadeMode;      // CHORE_FADE_*
    uint32_t transition;   // bit 0 while a transition the director asked for runs
    int32_t titleState;    // 1 when the match decides a title
    int32_t autoReplay;    // the automatic-replay decision, 0 or 1
    int32_t replayKind;    // CHORE_REPLAY_*
    int32_t cutHold;       // a cut-scene keeps the figures
    uint32_t skipTimer;    // ticks since the last skip
    int32_t autoSkip;
    uint16_t count;        // chores in the list
    uint16_t current;      // the chore being run
    uint16_t injuries;
    ChoreCaptions captions;
    // The automatic replay.
    Fixed replayBudget;    // frames left of the stretch being played
    Fixed replaySpeed;     // frames per step
    int32_t scriptRead;    // read offset in the script
    int32_t scriptIndex;   // the script chosen
    // The demo cameras.
    uint32_t demoTimer;
    int32_t demoView;
    uint32_t demoPeriod;
    ChoreSubBlock sub;
    int32_t injury[3][2];  // player, team
    ChoreEntry list[CHORE_LIST];
    // The start key came while a stoppage sequence ran that has nothing to
    // skip: the break menu opens when the sequence ends, at the dead ball.
    int32_t breakWanted;
};

// The director's block: 1, or 0 when it exists already. data is "camrep.dat"
// (the match data file of row 3), which it indexes; without it (or with a
// damaged one) replays run without scripts. The sized form is for callers
// that hold an image of their own.
// The break menu asked for: the end-or-break captions, the director
// suspended and the break menu posted (not while the command stream plays
// back).
void CHORE_breakMenu();
int CHORE_init(const void *data, int flags);
int CHORE_initSized(const void *data, size_t bytes, int flags);
void CHORE_purge();
// Subscribes the director's listener to the game event bus (part of the
// match listeners).
void CHORE_subscribe();
void CHORE_onEvent(int id, const void *payload);
// One step of the director, at the start of every simulation step.
void CHORE_update();

// Starts a chore: 1 when one of that type runs already or the list is full;
// else appends it (phase 1, fresh), runs its first phase at once and
// returns 0.
int CHORE_start(int type);
void CHORE_remove(int index);
void CHORE_skip();
// Asks for a scene transition (EVENT_TRANSITION): the kind as given for
// 2..5, else 1; returns its length, 30 ticks or 45 for kind 5.
int CHORE_requestTransition(int kind);
// The renderer's depth of field (EVENT_RENDER_EFFECT "depthoffield"): a
// target (-3 the general setting, 0..24 a scene object) and a 16.16 amount.
void CHORE_postDepthOfField(int32_t target, int32_t amount);
// Places ball, teams and linesmen for a pending restart, without blending.
void CHORE_placeForRestart(int restart);

// The side that wins the title this match decides: 0 or 1, 2 none.
int CHORE_getTitleSide();
inline int CHORE_getResultTeam() { return CHORE_getTitleSide(); }
int CHORE_isSubstitutionApplied();
// 1 while an automatic replay has just finished (the audio manager holds
// its music cues meanwhile).
int CHORE_isBusy();
void CHORE_getSubstitutionInfo(void *out);
void CHORE_applySubstitution();
void CHORE_undoSubstitution();
// The popup request inside the director's state (the in-game popups).
void *CHORE_getPopupRequest();
// 16.16 speed of the director's replay while it shows one, else 1.0.
int32_t CHORE_getReplaySpeed();
// The kind of the replay the director shows: 2 offside, 3 foul, 0 none
// or another.
int CHORE_getReplayKind();

// The replay scripts.
void CHORE_chooseReplayScript();
void CHORE_chooseReplayCamera();
// The pitch zone 0..8 of a position (world units).
int CHORE_zoneOf(int32_t x, int32_t z);
// Inspection (tools, tests): the replay file's script groups (0 0 when none
// was accepted), a script's bytes, a zone's items and an item's track and
// used flag.
void CHORE_getScriptGroups(int *first, int *second);
const uint8_t *CHORE_getScript(int index, int *bytes);
int CHORE_getZoneItems(int zone, int *items, int max);
int CHORE_getItemTrack(int item, int *used);
// The last track started for a replay, -1 none.
int CHORE_getLastTrack();

// The captions.
// Queues the captions of a restart, by the play state (at EVENT_RESTART_SET).
void CHORE_restartCaptions();
// Queues the end-of-match captions.
void CHORE_endOfMatchCaptions();
// A caption kind for a player (0..21) or none (-1); dropped when the queue
// is full.
void CHORE_queueCaption(int kind, int object);
void CHORE_processCaptions();
void CHORE_flushCaptions();
// Fills the popup request for a kind and makes its descriptor current.
void CHORE_buildCaption(int kind, int object);
// The descriptor of a caption kind (null for none).
const CaptionDescriptor *CHORE_captionDescriptor(int kind);
// The match time of the request in seconds of a 90-minute match, from a
// clock in clock seconds.
uint32_t CHORE_matchMinute(uint32_t clock);
// The two possession percentages from the teams' zone counters (0 0 when
// there are none); they add up to 100.
void CHORE_possessionPercent(int *first, int *second);
// A team's goalkeeper count for the request (balls its goalkeepers
// gathered, shared between the starting goalkeeper and his replacement).
int CHORE_keeperCount(int team);
// Inspection (tools, tests): the queue's kinds, at most max of them.
int CHORE_getCaptionQueue(int *kinds, int max);

// The state (tools, tests); null outside a match.
ChoreState *CHORE_getState();
