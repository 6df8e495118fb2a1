// Competition scripts: the compiled file (".trm"), the table of competition
// types and their files, the four loaded script parts with their schedule
// blocks, the built-in scripts of the match-only types and the scripts
// generated for the custom league and cup types 32 and 33.
//
// A file is a 256-byte header (magic "TMDATA", version bytes, a name, the
// number of schedule blocks and their big-endian lengths at 34 + 2k), the
// script at 256 (one byte a word, ending 0xFE; at most 4096 bytes) and the
// schedule blocks back to back: 7-byte fixture records ending 0xFF. In the
// script the schedule opcode is written 0xC6 followed by a number byte that
// readers ignore; the loader makes it the opcode and the number of the
// part's next block, in order.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;

constexpr int TMSCRIPT_HEADER = 256;
constexpr int TMSCRIPT_MAX_WORDS = 4096;
constexpr int TMSCRIPT_BLOCKS = 48;
constexpr int TMSCRIPT_PARTS = 4;
constexpr int TMSCRIPT_RECORD = 7;
constexpr int TMSCRIPT_NAME_BYTES = 22;
constexpr int TMSCRIPT_WORD_END = 254;     // 0xFE: the end of the script
constexpr int TMSCRIPT_WORD_MARKER = 198;  // 0xC6: the schedule opcode in a file
constexpr int TMSCRIPT_BLOCK_END = 0xFF;
constexpr int TMSCRIPT_BUFFER_WORDS = 4096;

// Header fields.
constexpr int TMSCRIPT_OFF_VERSION = 6;
constexpr int TMSCRIPT_OFF_NAME = 10;
constexpr int TMSCRIPT_OFF_BLOCK_COUNT = 32;
constexpr int TMSCRIPT_OFF_LENGTHS = 34;
constexpr int TMSCRIPT_OFF_CUSTOM = 130;

// Record bytes of a schedule block.
constexpr int TMREC_HOME = 0;
constexpr int TMREC_AWAY = 1;     // bit 5: a slot of another group (bits 0-4 slot, 6-7 group)
constexpr int TMREC_WEEKDAY = 2;
constexpr int TMREC_MONTH = 3;    // 0-11
constexpr int TMREC_DAY = 4;      // from 1
constexpr int TMREC_SLOT = 5;     // kick-off 10:00 + 15 minutes a slot
constexpr int TMREC_YEAR = 6;

// The kick-off of a record's slot byte in minutes after midnight: 10:00 and
// 15 minutes a slot, the slot in the byte's low six bits. The custom
// builder draws the top two bits apart from the slot (the byte is kept as
// drawn); they carry no time, so a custom fixture kicks off between 10:00
// and 21:45 like a written one.
constexpr int TMREC_SLOT_BITS = 63;
constexpr int TM_kickOffMinutes(uint8_t slot) { return 600 + 15 * (slot & TMREC_SLOT_BITS); }

// A checked file: where its parts lie.
struct TMScriptImage {
    char name[TMSCRIPT_NAME_BYTES + 1];
    uint8_t version[4];
    uint16_t custom;
    int scriptLength;            // words, the end word included
    int blockCount;
    int blockOffset[TMSCRIPT_BLOCKS];
    int blockLength[TMSCRIPT_BLOCKS]; // bytes, the end byte included
    int markers;
};

// Checks a file: the magic, the end word inside the file and its first 4096
// script bytes, at most 48 blocks, each inside the file with its first 0xFF
// exactly at its stated end after whole records, every marker followed by
// its number byte, no more markers than blocks. 1 when sound; otherwise 0
// and *why says what is wrong.
int TM_checkImage(const uint8_t *file, int size, TMScriptImage *image, const char **why);
// The size of a file of the given script and blocks.
int TM_imageSize(int scriptLength, const int *blockLengths, int blockCount);
// Writes a file: the script bytes (ending 0xFE), the blocks (each ending
// 0xFF). Returns the bytes written, or 0 (with *why) when the parts break the
// layout or do not fit the capacity. The written file passes TM_checkImage.
int TM_writeImage(uint8_t *out, int capacity, const char *name, const uint8_t version[4], uint16_t custom,
                  const uint8_t *script, int scriptLength, const uint8_t *const *blocks, const int *blockLengths,
                  int blockCount, const char **why);

// The table of competition types with script files.
constexpr int TMSCRIPT_SOURCE_RESOURCE = 0, TMSCRIPT_SOURCE_CUSTOM = 1, TMSCRIPT_SOURCE_FILE = 2;
struct TMScriptFile {
    uint8_t type;
    uint8_t parts;
    uint8_t source;
    const char *first;
    const char *second;
};
// The row of a type, or NULL when the type has no files.
const TMScriptFile *TM_scriptRow(int type);
// The row at index i of the table (37 rows), NULL past the end.
const TMScriptFile *TM_scriptRowAt(int i);
// The files of the continental cups a two-part type loads as parts 2 and 3.
extern const char *const TM_CONTINENTAL_FILES[2];

// Where files come from: by default the data paths ("data\cmn\fe\tmdata\"
// for the resource files); tools and tests may read them another way. The
// name is the data path; the load answers the file and its size, or NULL.
typedef void *(*TMScriptLoadFn)(const char *name, int *size);
typedef void (*TMScriptFreeFn)(void *file);
void TM_setScriptFileHooks(TMScriptLoadFn load, TMScriptFreeFn release);
// The custom tournament's script file in memory (source 1); it stays the
// caller's and is never freed here.
void TM_setCustomScript(const uint8_t *file, int size);

// Loads the parts of a type. A type without a row loads nothing and keeps
// what is loaded (answer 1). A file that cannot be read or fails the checks
// is refused with a message naming it and the reason: nothing stays loaded
// and the answer is 0.
int TM_loadScripts(ZDTM_CUP *cup, int type);
void TM_freeScripts();
int TM_scriptsLoaded();
void TM_setScriptsLoaded(int flag);
// The last refusal of the loader or the interpreter ("" when none).
const char *TM_scriptError();
void TM_setScriptError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The words of a script source (TM_SOURCE_*): NULL when none is there.
const uint32_t *TM_scriptWords(int source, int *count);
// Schedule block k (from 1) of a source: its bytes and length, or NULL.
const uint8_t *TM_scheduleBlock(int source, uint32_t block, int *length);
// Loaded blocks of a part.
int TM_partBlockCount(int part);

// Runs the scripts of a type on the competitions of comp0's context. Answers
// the last interpreter result (40 or 254), or -1 when a script was missing or
// refused.
int TM_runCompScripts(ZDTM_COMP *comp0, int type);
// The built-in script of a match-only type (1-4, 34) as words ending 254:
// the count, or 0 when the type has none.
int TM_builtinScript(int type, const uint32_t **words);
// Writes the script of a generated type (32, 33) from the request's settings
// into the module buffer and runs it on comp 0. Answers as TM_runCompScripts.
int TM_buildGeneratedScript(ZDTM_CUP *cup);
