// Configuration store: one process-wide set of named, typed variables that
// every module reads where it uses them, filled from code defaults, ini text
// and the command line (later sources overwrite earlier ones).
//
// Everything lives in one block the caller hands to CONFIG_init: a string
// hash table at its start and a bump arena behind it. The store never frees
// anything and makes no heap allocation. Every word kept in the block is 32
// bits: a string or blob value is the offset of its text or record from the
// start of the block, a function value is the index of its hook in the
// store's table of registered hooks.
//
// Names are stored upper-cased (a-z only) and looked up exactly as given, so
// callers ask in upper case ("OPTIONS/HALF_MINUTES").
//
// Limits: ini names (prefix/section/key), sections, keys, hook names, call
// arguments and command-line names hold at most 255 characters and value
// texts at most 1023; longer texts are cut at those lengths.
//
// When the store is full (every table slot taken or the arena used up), a new
// variable or a larger text is refused: the setter returns 0, prints a line on
// the general channel, and the store keeps what it had.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    CONFIG_TYPE_STRING = 1,
    CONFIG_TYPE_INT = 2,
    CONFIG_TYPE_FLOAT = 3,
    CONFIG_TYPE_FUNCTION = 4,
    CONFIG_TYPE_BLOB = 5,
};

// One variable, 8 bytes in the arena.
struct CONFIG_var {
    int32_t type;   // CONFIG_TYPE_*
    uint32_t value; // integer, float bits, hook index, or offset of a text or blob record
};
static_assert(sizeof(CONFIG_var) == 8, "a configuration variable is 8 bytes");

// A hook of a function variable: called with a variable name and a value
// text. It usually stores the value itself (CONFIG_settext) and then reacts.
// The result is ignored.
typedef int (*CONFIG_hook)(const char *name, const char *value);

// Longest texts the readers keep (characters, without the terminating NUL).
enum { CONFIG_MAX_NAME = 255, CONFIG_MAX_VALUE = 1023, CONFIG_MAX_HOOKS = 64 };

// Builds the store in memory: the hash table (B = smallest power of two not
// below 2 * entries) at the start, the arena behind it. Does nothing when the
// store is already up. Returns 1 when the store is ready, 0 when the block is
// too small for the table.
int CONFIG_init(int entries, void *memory, int bytes);
// Forgets the store and the registered hooks; the block stays the caller's.
void CONFIG_shutdown();

// Setters return nonzero when stored, 0 when the store is not up or full.
int CONFIG_setint(const char *name, int value);
int CONFIG_setfunction(const char *name, CONFIG_hook hook);
// Sets type and value word as they are. A string, blob or function word must
// be one the store handed out (an offset of a text or blob record in the
// block, a hook index); any other such word is refused.
int CONFIG_setvalue(const char *name, int type, uint32_t value);
// Stores a copy of n bytes, over the old bytes when the variable already
// holds a blob of at least n bytes.
int CONFIG_setblob(const char *name, const void *bytes, int n);
// Sets a variable from value text: hook keys ("NAME:HOOK"), call texts
// ("HOOK(args)"), integers (decimal, "-" sign, "0x" with lower-case hex
// digits), floats (with one '.'), curve texts and strings. An empty text, "-"
// or "0x" is the integer 1. The text is read, never written.
int CONFIG_settext(const char *name, const char *text);

int CONFIG_exists(const char *name);
// Type of a variable, 0 when absent.
int CONFIG_gettype(const char *name);
// The value word as stored (a float yields its bits); 0 when absent.
int CONFIG_getint(const char *name);
// An integer converted to float, any other value word read as float bits.
float CONFIG_getfloat(const char *name);
// Text of a string variable; NULL when absent or not a string.
const char *CONFIG_getstring(const char *name);
// Bytes of a blob variable (behind its 32-bit length); NULL when absent or
// not a blob.
void *CONFIG_getblob(const char *name);
// Length of a blob variable; 0 when absent or not a blob.
int CONFIG_getbloblength(const char *name);
// Write the value to *out when the variable exists; otherwise leave *out.
void CONFIG_readint(const char *name, int *out);
void CONFIG_readfloat(const char *name, float *out);

// Reads ini text (need not end with NUL). Returns the number of entries read.
int CONFIG_parsebuffer(const char *text, int length, const char *prefix);
// Reads every member of an ini archive (a BIG archive image of size bytes) in
// directory order. The archive is checked whole first: a damaged one gives
// nothing, and -1 is returned. Otherwise the number of entries read.
int CONFIG_parsearchive(void *image, size_t size, const char *prefix);
// Reads an ini file through the data paths; 0 when it cannot be loaded or when
// ini files are skipped.
int CONFIG_parsefile(const char *fileName, const char *prefix);
// Once set, CONFIG_parsefile reads nothing (the ini archive supplied it all).
void CONFIG_skipinifiles(int flag);
// Settings from outside the game (the command line, the user's ini file)
// may create new variables in only a share of the store (1 / this of its
// table and of its arena), so that they never push out the game's own keys;
// further new ones are refused with one message on the "alert" channel.
// Changing a variable that exists is always allowed.
enum { CONFIG_OUTSIDE_SHARE = 4 };
// Marks the settings that follow as coming from outside (1) or not (0).
void CONFIG_setoutside(int on);
// Command-line arguments: -NAME=value sets NAME from the text, -NAME sets it
// to 1 (the '-' is optional); they always count as settings from outside.
// Returns count, 0 when count <= 0.
int CONFIG_parseargs(int count, const char *const *arguments, const char *prefix);

// n bytes (rounded up to 4) from the arena, NULL when they do not fit.
void *CONFIG_alloc(int n);
// Upper-cases a-z in place; NULL accepted.
void CONFIG_upper(char *text);
