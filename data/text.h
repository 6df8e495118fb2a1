// Language text and database start-up: the table of languages, the text of
// the current language looked up by id, the keyboard character map, the
// loading of the database files, money in the language's currency and the
// small 16-bit string helpers the front end and the network code share.
#pragma once

#include <cstddef>
#include <cstdint>

enum { TEXT_LANGUAGES = 14 };

// Start-up: the language text, the name-pool budgets, the tables, the main
// image and the language's names.
void TEXT_init(int language);
// Front-end purge: frees the text and forgets the bound names.
void TEXT_shutdown();
void TEXT_purge();
// Reloads the front end's fonts for the current language. The fonts are
// not built yet, so there is nothing to reload.
void TEXT_refreshFonts();
// Start-up's last step: the reset views are bound while the user settings
// are applied, then released.
void TEXT_loadStartupData();
void TEXT_loadProfileDb();
// Front-end entry and leave: the reset views of the database.
void TEXT_loadDatabaseImages();
void TEXT_freeDatabaseImages();
int TEXT_bindResetImages();
void TEXT_unbindResetImages();

// Three-letter code of language 0..13 ("eng" for the debug language and
// for any index outside the table).
const char *TEXT_getLanguageCode(int index);
// The language's text file and keyboard map file names.
const char *TEXT_getLanguageFile(int index);
const char *TEXT_getKeyMapFile(int index);

void TEXT_setLanguage(int language);
int TEXT_getLanguage();
void TEXT_unloadLanguage();
void TEXT_reset();
// The text of an id; never null. "no data" before a text is loaded,
// "id N: NO TEXT" for an id the file does not hold.
const char16_t *TEXT_get(int id);

// Checks a language text file: every count, offset and string end. 1 when
// sound, else 0 with a reason in *why.
int TEXT_validateLoc(const uint8_t *file, size_t size, const char **why);
// The string of an id in a checked text file, null when absent.
const char16_t *TEXT_findString(const uint8_t *file, size_t size, int id);

// Fields of a text file of size bytes: 0 the 16-bit field at byte 14, 1 the
// one at byte 12, 2 the string count, 3 bit 0 of the flags word; -1 for a
// file too short (or, for 2, one that does not check).
int TEXT_getinfo(const uint8_t *file, size_t size, int which);
// Writes value into the 16-bit field at byte 14 when status is 0.
void TEXT_setcount(uint8_t *file, size_t size, int status, int value);

// Keyboard character map.
void TEXT_loadKeyMap(int language);
// Builds the map from a keyboard map file's 16-bit text (bytes, size).
void TEXT_parseKeyMap(const uint8_t *file, size_t size);
char16_t TEXT_mapKey(int code);

// Database files.
void TEXT_sizeNamePools();
int TEXT_loadDatabase();
void TEXT_loadDbNames(int language);
int TEXT_reloadDatabase();
void TEXT_unloadDatabase();
// The language whose names are bound, -1 before any.
int TEXT_getNamesLanguage();

// Money: amount × the language's 16.16 factor, rounded by bit 15.
int32_t TEXT_convertMoney(int32_t amount, int language);

// 16-bit strings. Ring buffers hold 255 characters and a terminator; a
// buffer handed out stays valid until seven more have been taken.
enum { TEXT_RING_BUFFERS = 8, TEXT_RING_CHARS = 256 };
char16_t *TEXT_widen(const char *text);
char *TEXT_narrow(const char16_t *text);
char16_t *TEXT_scratch();
// Appends src to dst, a buffer of capacity characters; the result is always
// terminated. Returns dst.
char16_t *TEXT_wcat(char16_t *dst, const char16_t *src, int capacity);
// Copies up to n characters into an n-character field: null when src ended
// (the rest zero-filled), else the source position after the n copied.
const char16_t *TEXT_copyFixed(char16_t *dst, const char16_t *src, int n);
void TEXT_encodeNetString(char16_t *field, int n);
void TEXT_decodeNetString(char16_t *field, int n);

// Where files come from: by default the data paths; tools and tests may
// read them another way. name is a data path such as "data\cmn\fe\zddb.dbi".
typedef void *(*TextLoadFn)(const char *name, int flags, int *size);
typedef void (*TextFreeFn)(void *block);
void TEXT_setFileHooks(TextLoadFn load, TextFreeFn release);
