// Language text, keyboard maps, database start-up, money and 16-bit strings.
#include "data/text.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbdelta.h"
#include "data/dbimage.h"
#include "data/feio.h"
#include "frontend/fer.h"
#include "shell/datapath.h"
#include "shell/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The position of an entry in kLanguages is the language number used throughout. moneyFactor is
// 16.16 fixed point, so 0x10000 multiplies by exactly 1.
struct Language {
    const char *code;
    const char *textFile;
    const char *keyMap;
    int32_t moneyFactor;
};

// The first and last entries share the code "eng", so both use the name file zddb_eng.dbi although
// their text files differ. The order must match the language numbers callers pass, and
// TEXT_LANGUAGES must match the length.
const Language kLanguages[TEXT_LANGUAGES] = {
    {"eng", "english.loc", "engkdb.txt", 0x10000},
    {"amr", "english.loc", "engkdb.txt", 0x19999},
    {"fre", "french.loc", "frkdb.txt", 0xA2C1B},
    {"ger", "german.loc", "dekdb.txt", 0x30872},
    {"ita", "italian.loc", "engkdb.txt", 0x300B0},
    {"spa", "spanish.loc", "engkdb.txt", 0x10205A1},
    {"swe", "swedish.loc", "engkdb.txt", 0xD5DA5},
    {"dut", "dutch.loc", "engkdb.txt", 0x36ADA},
    {"brp", "brazport.loc", "engkdb.txt", 0x3045A},
    {"grk", "greek.loc", "grkkdb.txt", 0x1FD8DD2},
    {"heb", "hebrew.loc", "hebkdb.txt", 0x6EC08},
    {"jap", "japan.loc", "engkdb.txt", 0x129691},
    {"kor", "korean.loc", "engkdb.txt", 0x7400000},
    {"eng", "debug.loc", "engkdb.txt", 0x10000},
};

const char kFrontEndPath[] = "data\\cmn\\fe\\";
const char kArtPath[] = "data\\feart\\";
const char kMainImage[] = "zddb.dbi";

// A checked language text file.
struct LocView {
    // Borrowed, not owned: the view is valid just as long as the file block stays loaded. remap
    // and strings are byte offsets from the start of this block.
    const uint8_t *file = nullptr;
    size_t size = 0;
    bool remapped = false;
    uint32_t remap = 0;  // R
    uint32_t entries = 0; // M
    uint32_t strings = 0; // S
    uint32_t count = 0;   // C
};

void *defaultLoad(const char *name, int flags, int *size) { return DATAPATH_loadFileSize(name, flags, size); }
void defaultFree(void *block) { DATAPATH_freeFile(block); }

// A block has to be released by the partner of the function that loaded it, so change the pair
// through TEXT_setFileHooks while no loaded file is held.
TextLoadFn g_load = defaultLoad;
TextFreeFn g_free = defaultFree;

// Owns the block that g_loc points into; null when no checked text is loaded. The two are set and
// cleared together.
uint8_t *g_text = nullptr;
LocView g_loc;
int g_language = -1;
int g_namesLanguage = -1;
char16_t g_keyMap[256];
bool g_keyMapReady = false;
char16_t g_ring[TEXT_RING_BUFFERS][TEXT_RING_CHARS];
int g_ringIndex = 0;
// Kept apart from the ring so that a run of missing ids does not use up buffers other callers
// still hold.
char16_t g_missing[TEXT_RING_CHARS];
// The two files the reset views look into, and their sizes.
uint8_t *g_resetMain = nullptr;
uint8_t *g_resetNames = nullptr;
int g_resetMainSize = 0;
int g_resetNamesSize = 0;

struct Loaded {
    uint8_t *data = nullptr;
    int size = 0;
};

// The caller owns the returned block and gives it back with freeFile. After a negative size data
// is null but size stays negative, so test data before using size.
Loaded loadFile(const char *base, const char *name, int flags)
{
    char path[128];
    std::snprintf(path, sizeof path, "%s%s", base, name);
    Loaded f;
    f.data = (uint8_t *)g_load(path, flags, &f.size);
    if (f.data && f.size < 0) {
        g_free(f.data);
        f.data = nullptr;
    }
    return f;
}

void freeFile(Loaded &f)
{
    if (f.data)
        g_free(f.data);
    f.data = nullptr;
    f.size = 0;
}

// A language outside the table yields the "eng" name file, because TEXT_getLanguageCode falls back
// to that code.
void nameFileOf(int language, char *out, size_t n)
{
    std::snprintf(out, n, "zddb_%s.dbi", TEXT_getLanguageCode(language));
}

// Checks the whole file once so that findIn can follow its offsets without further bounds checks.
// A remap failure is found after the string fields of *v are already filled, so on a 0 result the
// caller must discard the view.
bool parseLoc(const uint8_t *file, size_t size, LocView *v, const char **why)
{
    const char *dummy;
    if (!why)
        why = &dummy;
    if (!file || size < 20) {
        *why = "file too short for its header";
        return false;
    }
    // n four-byte words follow the 16-byte header, and the offset of the string section comes
    // right after them. With n = 2 that offset is at byte 24, so the file needs at least 28 bytes.
    const uint32_t n = bytes::getLE16(file + 14);
    if (16 + 4 * (size_t)n + 4 > size) {
        *why = "header runs past the end of the file";
        return false;
    }
    const uint32_t s = bytes::getLE32(file + 16 + 4 * (size_t)n);
    // Testing s > size first keeps the unsigned subtraction from wrapping; the 16 bytes are the
    // section's own header, which holds the string count at byte 12.
    if (s > size || size - s < 16) {
        *why = "string section outside the file";
        return false;
    }
    const uint32_t c = bytes::getLE32(file + s + 12);
    // Dividing the room left, instead of multiplying c by 4, keeps a huge count from overflowing
    // the test.
    if (c > (size - s - 16) / 4) {
        *why = "string count larger than the file";
        return false;
    }
    const size_t dataStart = s + 16 + 4 * (size_t)c;
    for (uint32_t i = 0; i < c; i++) {
        // String offsets count from the section start, not from the file start. Each must lie
        // behind the offset table and be even, since findIn hands the position out as a char16_t
        // pointer.
        const size_t at = (size_t)s + bytes::getLE32(file + s + 16 + 4 * (size_t)i);
        if (at < dataStart || at >= size || (at & 1)) {
            *why = "string offset outside the string data";
            return false;
        }
        size_t k = at;
        // Walks to the 16-bit zero in steps of one character; reaching the end of the file first
        // means a reader of this string would run past the block.
        while (k + 1 < size && bytes::getLE16(file + k) != 0)
            k += 2;
        if (k + 1 >= size) {
            *why = "string without its terminator";
            return false;
        }
    }
    v->file = file;
    v->size = size;
    v->strings = s;
    v->count = c;
    v->remapped = (bytes::getLE32(file + 8) & 1) != 0;
    v->remap = 0;
    v->entries = 0;
    if (v->remapped) {
        const uint32_t r = bytes::getLE32(file + 4);
        if (r > size || size - r < 16) {
            *why = "remap table outside the file";
            return false;
        }
        const uint32_t m = bytes::getLE32(file + r + 8);
        if (m > (size - r - 16) / 4) {
            *why = "remap count larger than the file";
            return false;
        }
        // findIn searches this table by halves, which needs strictly rising ids; the <= refuses
        // duplicates as well as ids out of order.
        for (uint32_t i = 1; i < m; i++) {
            if (bytes::getLE16(file + r + 16 + 4 * (size_t)i) <= bytes::getLE16(file + r + 16 + 4 * (size_t)(i - 1))) {
                *why = "remap ids not in ascending order";
                return false;
            }
        }
        v->remap = r;
        v->entries = m;
    }
    return true;
}

// Needs a view that passed parseLoc. Without a remap table the id is itself the string index; with
// one, a binary search turns the id into an index first. For ids 10, 20, 35 and a request for 20,
// lo = 0 and hi = 2 give mid = 1, which matches at once and yields that entry's second 16-bit
// field.
const char16_t *findIn(const LocView &v, int id)
{
    long index = id;
    if (v.remapped) {
        if (id < 0 || id > 0xFFFF)
            return nullptr;
        long lo = 0, hi = (long)v.entries - 1;
        index = -1;
        while (lo <= hi) {
            const long mid = (lo + hi) / 2;
            const uint8_t *e = v.file + v.remap + 16 + 4 * (size_t)mid;
            const int key = bytes::getLE16(e);
            if (key == id) {
                index = bytes::getLE16(e + 2);
                break;
            }
            if (key < id)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        if (index < 0)
            return nullptr;
    }
    // The remap check covers the order of the ids but not the indexes they lead to, so the index
    // is tested here for both kinds of file.
    if (index < 0 || index >= (long)v.count)
        return nullptr;
    const size_t at = v.strings + (size_t)bytes::getLE32(v.file + v.strings + 16 + 4 * (size_t)index);
    // The result points into the loaded file and dies with it; nothing is copied.
    return reinterpret_cast<const char16_t *>(v.file + at);
}

char16_t *nextRing()
{
    // Steps before handing out, so the first call gives buffer 1 and buffer 0 comes up on the
    // eighth.
    g_ringIndex = (g_ringIndex + 1) % TEXT_RING_BUFFERS;
    return g_ring[g_ringIndex];
}

} // namespace

void TEXT_setFileHooks(TextLoadFn load, TextFreeFn release)
{
    g_load = load ? load : defaultLoad;
    g_free = release ? release : defaultFree;
}

const char *TEXT_getLanguageCode(int index)
{
    if (index < 0 || index >= TEXT_LANGUAGES)
        return "eng";
    return kLanguages[index].code;
}

const char *TEXT_getLanguageFile(int index)
{
    return kLanguages[index < 0 || index >= TEXT_LANGUAGES ? 0 : index].textFile;
}

const char *TEXT_getKeyMapFile(int index)
{
    return kLanguages[index < 0 || index >= TEXT_LANGUAGES ? 0 : index].keyMap;
}

// ---------------------------------------------------------------------------
// Language text

int TEXT_validateLoc(const uint8_t *file, size_t size, const char **why)
{
    LocView v;
    return parseLoc(file, size, &v, why) ? 1 : 0;
}

const char16_t *TEXT_findString(const uint8_t *file, size_t size, int id)
{
    LocView v;
    if (!parseLoc(file, size, &v, nullptr))
        return nullptr;
    return findIn(v, id);
}

// Fields 0, 1 and 3 need just the 16 header bytes, so they answer even for a file that would fail
// the full check; field 2 runs the complete parse.
int TEXT_getinfo(const uint8_t *file, size_t size, int which)
{
    if (!file || size < 16)
        return -1;
    switch (which) {
    case 0:
        return bytes::getLE16(file + 14);
    case 1:
        return bytes::getLE16(file + 12);
    case 2: {
        LocView v;
        return parseLoc(file, size, &v, nullptr) ? (int)v.count : -1;
    }
    case 3:
        return (int)(bytes::getLE32(file + 8) & 1);
    default:
        return -1;
    }
}

void TEXT_setcount(uint8_t *file, size_t size, int status, int value)
{
    if (file && size >= 16 && status == 0)
        bytes::putLE16(file + 14, (uint16_t)value);
}

// Pointers obtained from TEXT_get into the text are invalid after this. Setting g_language to -1
// makes the next TEXT_setLanguage load again, even for the same language.
void TEXT_unloadLanguage()
{
    if (g_text)
        g_free(g_text);
    g_text = nullptr;
    g_loc = LocView();
    g_language = -1;
}

// Drops the pointer without calling g_free, unlike TEXT_unloadLanguage.
void TEXT_reset()
{
    g_text = nullptr;
    g_loc = LocView();
    g_language = -1;
}

void TEXT_setLanguage(int language)
{
    if (language < 0 || language >= TEXT_LANGUAGES) {
        PRINT_print(PRINT_ALERT, "TEXT: no language %d; English is used\n", language);
        language = 0;
    }
    // Repeating the current language does nothing, even if its text failed to load, because
    // g_language is set on failure too. Call TEXT_unloadLanguage first to force another attempt.
    if (language == g_language)
        return;
    TEXT_unloadLanguage();
    Loaded f = loadFile(kFrontEndPath, kLanguages[language].textFile, 0x10);
    if (f.data) {
        const char *why = "";
        if (parseLoc(f.data, (size_t)f.size, &g_loc, &why)) {
            // Ownership passes to g_text here, so the block must not go through freeFile on this
            // path.
            g_text = f.data;
        } else {
            PRINT_print(PRINT_ALERT, "TEXT: %s refused: %s\n", kLanguages[language].textFile, why);
            freeFile(f);
            // parseLoc may have left fields pointing into the block just freed, so the view is
            // cleared.
            g_loc = LocView();
        }
    } else {
        PRINT_print(PRINT_ALERT, "TEXT: %s cannot be loaded\n", kLanguages[language].textFile);
    }
    OPTIONS_setLanguageDefault(language);
    TEXT_loadKeyMap(language);
    // Must be set before TEXT_refreshFonts, which picks the fonts by g_language.
    g_language = language;
    TEXT_refreshFonts();
}

int TEXT_getLanguage() { return g_language; }

// A found string lives in the text file until the language is unloaded. The text for a missing id
// sits in one shared buffer, so the next missing id overwrites it.
const char16_t *TEXT_get(int id)
{
    if (!g_text)
        return TEXT_widen("no data");
    const char16_t *s = findIn(g_loc, id);
    if (s)
        return s;
    char msg[64];
    std::snprintf(msg, sizeof msg, "id %d: NO TEXT", id);
    size_t i = 0;
    for (; msg[i] && i < TEXT_RING_CHARS - 1; i++)
        g_missing[i] = (unsigned char)msg[i];
    g_missing[i] = 0;
    return g_missing;
}

void TEXT_refreshFonts()
{
    // Lets TEXT_setLanguage run before the front end is up.
    if (!FER_isInitialised())
        return;
    FER_unloadFonts();
    FER_applyColourPrefs();
    FER_loadFonts(g_language);
}

// ---------------------------------------------------------------------------
// Keyboard map

void TEXT_parseKeyMap(const uint8_t *file, size_t size)
{
    // Codes the file does not assign, or all of them when there is no file, stay mapped to a
    // question mark.
    for (char16_t &c : g_keyMap)
        c = u'?';
    g_keyMapReady = true;
    const size_t n = file ? size / 2 : 0;
    // Reads past the end give 0, so the look-ahead tests below need no bounds checks of their own.
    auto at = [&](size_t i) -> char16_t { return i < n ? bytes::getLE16(file + 2 * i) : 0; };
    bool lineStart = true;
    for (size_t i = 0; i < n;) {
        const char16_t c = at(i);
        // END stops the parse just at the start of a line; the same letters later in a line are
        // skipped like other text.
        if (lineStart && c == u'E' && at(i + 1) == u'N' && at(i + 2) == u'D')
            break;
        if (c >= u'0' && c <= u'9') {
            uint32_t value = 0;
            size_t k = i;
            while (k < n && at(k) >= u'0' && at(k) <= u'9') {
                // The cap keeps a long run of digits from wrapping round to a value below 256 and
                // overwriting a valid entry.
                value = std::min<uint32_t>(value * 10 + (uint32_t)(at(k) - u'0'), 100000);
                k++;
            }
            // An assignment is a decimal code, two tabs and one character. For "65", tab, tab,
            // "A", k stops two places after i, value is 65 and at(k + 2) is the A.
            if (at(k) == u'\t' && at(k + 1) == u'\t' && k + 2 < n && value < 256) {
                g_keyMap[value] = at(k + 2);
                // Continues behind the mapped character, so a mapped digit is not read as the
                // start of another code.
                i = k + 3;
            } else {
                i = k;
            }
            lineStart = false;
            continue;
        }
        lineStart = c == u'\n' || c == u'\r';
        i++;
    }
}

void TEXT_loadKeyMap(int language)
{
    Loaded f = loadFile(kArtPath, TEXT_getKeyMapFile(language), 0);
    if (!f.data)
        PRINT_print(PRINT_ALERT, "TEXT: keyboard map %s cannot be loaded\n", TEXT_getKeyMapFile(language));
    // Runs after a failed load too: the null file resets the map, so the previous language's keys
    // do not linger.
    TEXT_parseKeyMap(f.data, (size_t)f.size);
    freeFile(f);
}

char16_t TEXT_mapKey(int code)
{
    if (code < 32 || code > 255)
        return 0;
    return g_keyMapReady ? g_keyMap[code] : u'?';
}

// ---------------------------------------------------------------------------
// Database files

void TEXT_sizeNamePools()
{
    // Each pool gets the largest size found in any language's name file, plus 1024 bytes, so that
    // a later change of language still fits. Name files that cannot be loaded are skipped.
    static const char *const pools[4] = {"group name", "team name", "player first name", "player second name"};
    uint32_t largest[4] = {0, 0, 0, 0};
    for (int lang = 0; lang < TEXT_LANGUAGES; lang++) {
        char name[32];
        nameFileOf(lang, name, sizeof name);
        Loaded f = loadFile(kFrontEndPath, name, 0);
        if (!f.data)
            continue;
        for (int p = 0; p < 4; p++)
            largest[p] = std::max(largest[p], DB_poolImageSize(f.data, (size_t)f.size, pools[p]));
        freeFile(f);
    }
    for (int p = 0; p < 4; p++)
        DB_setPoolBytes(pools[p], (int)std::min<uint32_t>(largest[p] + 1024, 0x7FFFFFF));
}

int TEXT_loadDatabase()
{
    // Forgetting the bound names makes the next TEXT_loadDbNames bind them again, even for the
    // same language, and without carrying over changes from the earlier tables.
    g_namesLanguage = -1;
    Loaded f = loadFile(kFrontEndPath, kMainImage, 0);
    if (!f.data) {
        PRINT_print(PRINT_ALERT, "TEXT: the database image %s cannot be loaded\n", kMainImage);
        return 0;
    }
    const int ok = DB_bindImage(f.data, (size_t)f.size);
    freeFile(f);
    return ok;
}

void TEXT_loadDbNames(int language)
{
    // An id outside the table reads the first language's names, whichever
    // side of the table it lies on.
    if (language < 0 || language >= TEXT_LANGUAGES)
        language = 0;
    if (language == g_namesLanguage)
        return;
    char name[32];
    nameFileOf(language, name, sizeof name);
    Loaded f = loadFile(kFrontEndPath, name, 0);
    // Has to be read before the next line overwrites g_namesLanguage; it decides whether there are
    // old tables to save changes from.
    const bool wasBound = g_namesLanguage >= 0;
    // Set before the load is known to have worked, so a missing name file is reported once and not
    // tried again for the same language until the value is reset.
    g_namesLanguage = language;
    if (!f.data) {
        PRINT_print(PRINT_ALERT, "TEXT: the name file %s cannot be loaded\n", name);
        return;
    }
    // The user's custom names are carried over by the change deltas: saved
    // from the old language's tables, applied behind the new one's strings.
    static const int kNameTables[5] = {DBT_GROUP_NAME, DBT_TEAM_NAME, DBT_PLAYER_FIRST_NAME, DBT_PLAYER_SECOND_NAME,
                                       DBT_PLAYER_NAME_LINK};
    uint8_t *saved[5] = {};
    int sizes[5] = {};
    // The deltas must be taken before DB_bindLangImage puts the new names in place.
    if (wasBound)
        for (int i = 0; i < 5; i++)
            saved[i] = DB_saveTableDelta(kNameTables[i], &sizes[i]);
    DB_bindLangImage(f.data, (size_t)f.size);
    for (int i = 0; i < 5; i++) {
        if (!saved[i])
            continue;
        const char *why = "";
        // Each table's delta is judged alone, so one that is refused loses that table's custom
        // names and leaves the other four to be applied.
        if (!DB_checkDelta(kNameTables[i], saved[i], (size_t)sizes[i], &why))
            PRINT_print(PRINT_ALERT, "TEXT: the custom names of %s are lost: %s\n", DB_table(kNameTables[i])->name,
                        why);
        else
            DB_restoreTableDelta(kNameTables[i], saved[i], (size_t)sizes[i]);
        MEM_free(saved[i]);
    }
    freeFile(f);
}

// Both images must load and validate before DB_reload is called, so a bad file leads to a 0 result
// without the reload being started. With no names bound, language 0 is used.
int TEXT_reloadDatabase()
{
    char name[32];
    nameFileOf(g_namesLanguage < 0 ? 0 : g_namesLanguage, name, sizeof name);
    Loaded main = loadFile(kFrontEndPath, kMainImage, 0);
    Loaded names = loadFile(kFrontEndPath, name, 0);
    int ok = 0;
    if (main.data && names.data && DB_validateImage(main.data, (size_t)main.size, nullptr) &&
        DB_validateLangImage(names.data, (size_t)names.size, nullptr))
        ok = DB_reload(main.data, (size_t)main.size, names.data, (size_t)names.size);
    else
        PRINT_print(PRINT_ALERT, "TEXT: the database cannot be reloaded\n");
    freeFile(main);
    freeFile(names);
    return ok;
}

// Just forgets which names are bound; the tables themselves are left alone.
void TEXT_unloadDatabase() { g_namesLanguage = -1; }
int TEXT_getNamesLanguage() { return g_namesLanguage; }

int TEXT_bindResetImages()
{
    // Releases an earlier pair first, since the globals hold one pair and would otherwise lose it.
    TEXT_unbindResetImages();
    char name[32];
    nameFileOf(g_namesLanguage < 0 ? 0 : g_namesLanguage, name, sizeof name);
    Loaded main = loadFile(kFrontEndPath, kMainImage, 0);
    Loaded names = loadFile(kFrontEndPath, name, 0);
    if (!main.data || !names.data ||
        !DB_bindResetTables(main.data, (size_t)main.size, names.data, (size_t)names.size)) {
        freeFile(main);
        freeFile(names);
        return 0;
    }
    // The files stay loaded while the views are bound, as the views read from them; on the failure
    // path above, both are freed and the globals stay null.
    g_resetMain = main.data;
    g_resetMainSize = main.size;
    g_resetNames = names.data;
    g_resetNamesSize = names.size;
    return 1;
}

void TEXT_unbindResetImages()
{
    // The views must be unbound before the files under them are freed.
    DB_unbindResetTables();
    if (g_resetMain)
        g_free(g_resetMain);
    if (g_resetNames)
        g_free(g_resetNames);
    g_resetMain = g_resetNames = nullptr;
    g_resetMainSize = g_resetNamesSize = 0;
}

void TEXT_loadProfileDb()
{
    // The user settings are applied while the views are bound; the user-file
    // layer reverts tables through the reset tables before it applies the
    // user's edits. A missing or damaged file leaves the defaults.
    TEXT_bindResetImages();
    if (FEIO_isStorageReady())
        FEIO_loadSettings(nullptr, FEIO_LOAD_ALL);
    TEXT_unbindResetImages();
}

void TEXT_init(int language)
{
    // Clears g_language so that TEXT_setLanguage really loads, even if this language was already
    // current.
    TEXT_unloadLanguage();
    TEXT_setLanguage(language);
    TEXT_sizeNamePools();
    DB_sizeTables();
    TEXT_loadDatabase();
    TEXT_loadDbNames(language);
}

void TEXT_purge()
{
    TEXT_unbindResetImages();
    TEXT_unloadLanguage();
    TEXT_unloadDatabase();
}

void TEXT_shutdown() { TEXT_purge(); }
void TEXT_loadStartupData() { TEXT_loadProfileDb(); }
void TEXT_loadDatabaseImages() { TEXT_bindResetImages(); }
void TEXT_freeDatabaseImages() { TEXT_unbindResetImages(); }

// ---------------------------------------------------------------------------
// Money and strings

int32_t TEXT_convertMoney(int32_t amount, int language)
{
    const int64_t factor = language >= 0 && language <= 12 ? kLanguages[language].moneyFactor : 0x10000;
    // The 64-bit product holds any 32-bit amount times any factor in the table. For amount 100 and
    // factor 0x19999 it is 10485700; the shift gives 159, bit 15 is set, and the result is 160.
    const int64_t product = (int64_t)amount * factor;
    // The shift rounds negative products down, and the bit 15 step then corrects them to the
    // nearest unit: -1 times 0x19999 gives -2, with bit 15 clear.
    int64_t result = product >> 16;
    if (product & 0x8000)
        result += 1;
    // A result too large for 32 bits keeps its low 32 bits; it is not clamped.
    return (int32_t)(uint32_t)(uint64_t)result;
}

char16_t *TEXT_widen(const char *text)
{
    char16_t *out = nextRing();
    int i = 0;
    for (; text && text[i] && i < TEXT_RING_CHARS - 1; i++)
        out[i] = (unsigned char)text[i];
    out[i] = 0;
    return out;
}

char *TEXT_narrow(const char16_t *text)
{
    // Uses ring buffer 0 as 512 bytes without advancing the ring, so the result lasts until the
    // next call or until the ring comes round to that buffer. Text already in buffer 0 can be
    // narrowed in place, because the writes stay behind the reads.
    char *out = reinterpret_cast<char *>(g_ring[0]);
    const int room = (int)sizeof(g_ring[0]) - 1;
    int i = 0;
    for (; text && text[i] && i < room; i++)
        out[i] = (char)(text[i] & 0xFF);
    out[i] = 0;
    return out;
}

char16_t *TEXT_scratch()
{
    char16_t *out = nextRing();
    std::memset(out, 0, sizeof(g_ring[0]));
    return out;
}

// capacity includes the terminator: "ab" plus "cdef" with capacity 5 gives "abcd". A dst with no
// terminator within its capacity is cut to capacity - 1 characters.
char16_t *TEXT_wcat(char16_t *dst, const char16_t *src, int capacity)
{
    if (!dst || capacity <= 0)
        return dst;
    int n = 0;
    while (n < capacity - 1 && dst[n])
        n++;
    for (int i = 0; src && src[i] && n < capacity - 1; i++)
        dst[n++] = src[i];
    dst[n] = 0;
    return dst;
}

// A field filled completely gets no terminator. With n = 4, "abc" is stored with one zero and
// returns null, while "abcd" fills the field and returns src + 4.
const char16_t *TEXT_copyFixed(char16_t *dst, const char16_t *src, int n)
{
    if (!dst || n <= 0)
        return nullptr;
    for (int i = 0; i < n; i++) {
        if (!src || !src[i]) {
            for (; i < n; i++)
                dst[i] = 0;
            return nullptr;
        }
        dst[i] = src[i];
    }
    return src + n;
}

// Marks each character whose high byte is zero with 0x0F, so that neither of its bytes is zero:
// 0x0041 becomes 0x0F41. Other characters stay as they are. At most 255 characters of the field
// are handled.
void TEXT_encodeNetString(char16_t *field, int n)
{
    if (!field || n <= 0)
        return;
    n = std::min(n, TEXT_RING_CHARS - 1);
    char16_t *buf = TEXT_scratch();
    TEXT_copyFixed(buf, field, n);
    buf[n] = 0;
    for (int i = 0; buf[i]; i++)
        if ((buf[i] & 0xFF) != 0 && (buf[i] >> 8) == 0)
            buf[i] = (char16_t)(buf[i] | 0x0F00);
    TEXT_copyFixed(field, buf, n);
}

// Undoes the marking, turning 0x0F41 back into 0x0041. It stops at the first character with a zero
// high byte, which is either the end of the text or a character that was not marked.
void TEXT_decodeNetString(char16_t *field, int n)
{
    if (!field || n <= 0)
        return;
    n = std::min(n, TEXT_RING_CHARS - 1);
    char16_t *buf = TEXT_scratch();
    TEXT_copyFixed(buf, field, n);
    buf[n] = 0;
    for (int i = 0; i < n && (buf[i] >> 8) != 0; i++) {
        if ((buf[i] >> 8) == 0x0F)
            buf[i] = (char16_t)(buf[i] & 0xFF);
        // Looks one character ahead; the terminator at buf[n] keeps that read inside the text
        // buffer when i is the last character.
        if ((buf[i + 1] & 0xFF) == 0)
            break;
    }
    TEXT_copyFixed(field, buf, n);
}
