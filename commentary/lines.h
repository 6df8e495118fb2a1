// Commentary lines: the built-in line table (how often, how and how likely
// each of the 2,031 lines may be spoken), the per-match record of what was
// said, the six priority queues, the choice of a recorded take and the rule
// by which a new line joins the speech already playing.
//
// A line passes the gate when, in this order: the mode class is neither 1
// nor 3; the sound mix is not 1; no commentary blocker is set; the line has
// a take; a roll of RAND_get() % 100 is below its chance (drawn only when
// the tests before passed); and its repeat interval has run since it was
// last spoken (class 14: never again in the match).
#pragma once

#include <cstdint>

enum { AIAUD_LINES = 2031, AIAUD_PAUSE_LINE = 1910, AIAUD_LEVELS = 6, AIAUD_QUEUE_SIZE = 20 };
enum { AIAUD_REPEAT_NEVER = 14 };

struct AiaudLineRow {
    uint8_t repeatClass; // 0..14
    uint8_t playMode;    // 0 only when idle, 1 queued, 2 interrupting
    uint8_t chance;      // percent
};
// A line's row; null for a line outside 0..2030.
const AiaudLineRow *AIAUD_lineRow(int line);
// The repeat interval of a class in ticks (0xFFFFFFFF for class 14).
uint32_t AIAUD_repeatInterval(int repeatClass);

struct AiaudLineUse {
    uint32_t lastSpokenTick;
    uint16_t timesSpoken;
    uint8_t takeCursor;
};
const AiaudLineUse *AIAUD_lineUse(int line);

// The speech player the lines are played through: the audio manager's by
// default; tests put a recorder in its place (null puts the default back).
struct AiaudSpeechPlayer {
    int (*getTakeCount)(int line);
    int (*playLine)(int line, int take, int mode);
    int (*isBusy)();
    int (*getPlayTime)();
    int (*playName)(int playerId, int row);
};
void AIAUD_setSpeechPlayer(const AiaudSpeechPlayer *player);
const AiaudSpeechPlayer *AIAUD_speechPlayer();

// Puts line at the end of queue level (1..6) when the gate lets it
// through; 1 when queued. Level 0, above 6 or a full queue: 0 before the
// gate.
int AIAUD_queueLine(int line, int level);
// Speaks one line of every non-empty level (the least spoken, picked at
// random), then empties every queue; 1 when at least one level spoke and
// none of those tried failed. force goes to the levels tried before the
// first success.
int AIAUD_flushQueues(int force);
// Speaks line now (as a level-1 line) when the gate lets it through; 1 when
// it started.
int AIAUD_requestLine(int line, int force);
void AIAUD_clearQueues();
void AIAUD_clearLevel(int level);
int AIAUD_getLevelCount(int level);
// The queued line at position i of a level, -1 none.
int AIAUD_getQueued(int level, int i);
// The play rule: level 1 (and direct requests) adjust the mode to the
// speech of the last poll and may put the pause line first; other levels
// play the line's own mode. The result of the speech player.
int AIAUD_playLine(int level, int line, int mode, int force, int take);
// Match-start reset of the speech state, the line use records and queues.
void AIAUD_resetSpeech();
// The speech player's state into the director's, once per AI frame.
void AIAUD_pollSpeech();
// The per-match shuffle of the take order and of every line's cursor.
void AIAUD_shuffleTakes();
// The largest take count (low byte) of any line, from the speech player.
void AIAUD_computeMaxTakes();
int AIAUD_getMaxTakes();
void AIAUD_setMaxTakes(int takes);
const uint8_t *AIAUD_takeOrder();

// What the lines did, for tools: every request, queue and flush.
enum {
    AIAUD_TRACE_REQUEST = 0, // AIAUD_requestLine
    AIAUD_TRACE_QUEUE = 1,   // AIAUD_queueLine
    AIAUD_TRACE_FLUSH = 2,   // a line spoken (or not) from a level by a flush
};
// Why a line was refused: a gate test 1..6, or one of these.
enum {
    AIAUD_REFUSED_NONE = 0,
    AIAUD_REFUSED_MODE_CLASS = 1,
    AIAUD_REFUSED_SOUND_MIX = 2,
    AIAUD_REFUSED_BLOCKER = 3,
    AIAUD_REFUSED_NO_TAKE = 4,
    AIAUD_REFUSED_CHANCE = 5,
    AIAUD_REFUSED_REPEAT = 6,
    AIAUD_REFUSED_LEVEL = 7,     // level outside 1..6, a full queue or a line outside the table
    AIAUD_REFUSED_NO_SPEECH = 8, // no speech loaded
    AIAUD_REFUSED_PLAYER = 9,    // the play rule or the speech player refused
};
struct AiaudLineTrace {
    int kind;
    uint32_t tick;
    int line;
    int level;
    int take;    // -1 when none was chosen
    int mode;    // the mode played, -1 when nothing was played
    int result;  // 1 queued or started
    int refused; // AIAUD_REFUSED_*
};
void AIAUD_setLineTrace(void (*trace)(const AiaudLineTrace *entry));
const char *AIAUD_refusedName(int refused);
