// Competition scripts: the checked file layout, the table of types, the
// loaded parts and their schedule blocks, and the built-in and generated
// scripts.
#include "tournament/tmscript.h"
#include "tournament/tmtables.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "shell/datapath.h"
#include "tournament/tm.h"
#include "tournament/tmcalendar.h"
#include "tournament/tminterp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Six bytes with no terminating zero, so they are compared and copied by sizeof, not as a string.
const char kMagic[6] = {'T', 'M', 'D', 'A', 'T', 'A'};
const char kResourcePath[] = "data\\cmn\\fe\\tmdata\\";

// The project's own script files; the table keeps the types, part counts
// and sources.
const TMScriptFile kScriptTable[] = {
    {35, 1, 0, "world.trm", nullptr},
    {36, 1, 0, "contcup2.trm", nullptr},
    {37, 1, 0, "contcup1.trm", nullptr},
    {12, 1, 0, "confleag.trm", nullptr},
    {20, 1, 0, "splitlg.trm", nullptr},
    {38, 1, 0, "zone38.trm", nullptr},
    {39, 1, 0, "zone39.trm", nullptr},
    {40, 1, 0, "zone40.trm", nullptr},
    {41, 1, 0, "zone41.trm", nullptr},
    {42, 1, 0, "zone42.trm", nullptr},
    {43, 1, 0, "zone43.trm", nullptr},
    {45, 1, 0, "qual45.trm", nullptr},
    {46, 1, 0, "qual46.trm", nullptr},
    {44, 1, 0, "qual44.trm", nullptr},
    {5, 2, 0, "league05.trm", "cup05.trm"},
    {6, 2, 0, "league06.trm", "cup06.trm"},
    {7, 2, 0, "league07.trm", "cup07.trm"},
    {8, 2, 0, "league08.trm", "cup08.trm"},
    {9, 2, 0, "league09.trm", "cup09.trm"},
    {10, 2, 0, "league10.trm", "cup10.trm"},
    {11, 2, 0, "league11.trm", "cup11.trm"},
    {13, 2, 0, "league13.trm", "cup13.trm"},
    {14, 2, 0, "league14.trm", "cup14.trm"},
    {15, 2, 0, "league15.trm", "cup15.trm"},
    {16, 2, 0, "league16.trm", "cup16.trm"},
    {17, 2, 0, "league17.trm", "cup17.trm"},
    {18, 2, 0, "league18.trm", "cup18.trm"},
    {19, 2, 0, "league19.trm", "cup19.trm"},
    {47, 1, 1, nullptr, nullptr},
    {48, 1, 1, nullptr, nullptr},
    {49, 1, 0, "series49.trm", nullptr},
    {50, 1, 0, "series50.trm", nullptr},
    {51, 1, 0, "series51.trm", nullptr},
    {52, 1, 0, "series52.trm", nullptr},
    {53, 1, 0, "series53.trm", nullptr},
    {54, 1, 0, "series54.trm", nullptr},
    {55, 1, 0, "series55.trm", nullptr},
    // The classic cup: the menus offer it with its group (79), which its
    // draw fills it from.
    {56, 1, 0, "classic.trm", nullptr},
    {255, 0, 0, nullptr, nullptr},
};

// Memory tags handed to MEM_alloc, indexed by part. The block tags are format strings that take
// the block's number counted from 1, as in "Sched L 1".
const char *const kPartTags[TMSCRIPT_PARTS] = {"TM Comp 1", "TM Comp DCUP", "TM Comp CC1", "TM Comp CC2"};
const char *const kBlockTags[TMSCRIPT_PARTS] = {"Sched L %d", "Sched D %d", "Sched C1 %d", "Sched C2 %d"};

// One loaded script. words and each non-null entry of blocks are MEM allocations owned by the
// part, and freePart gives them back. blocks[k] holds schedule block k + 1, because scripts number
// blocks from 1.
struct Part {
    uint32_t *words;
    int wordCount;
    uint8_t *blocks[TMSCRIPT_BLOCKS];
    int blockLength[TMSCRIPT_BLOCKS];
    int blockCount;
};

// Part 0 comes from the row's first file and part 1 from its second. Parts 2 and 3 come from the
// two continental files, and one-part types leave parts 1 to 3 empty.
Part g_parts[TMSCRIPT_PARTS];
// TM_loadScripts sets it after the whole set of parts is installed. While it is set, the next load
// of a type with a row frees the old parts first.
int g_loaded = 0;
char g_error[256] = "";

// The module buffer: the built-in script of a match-only type, or the
// script generated for types 32 and 33. Later stages resume from it.
uint32_t g_buffer[TMSCRIPT_BUFFER_WORDS];
// Words in use in g_buffer. At 0, TM_scriptWords answers NULL for the buffer source, which is how
// a refused generation withdraws its script.
int g_bufferCount = 0;

// Borrowed, not copied: the caller's bytes must stay valid until TM_loadScripts has installed
// them.
const uint8_t *g_custom = nullptr;
int g_customSize = 0;

// The default pair of file hooks. The release hook receives the pointer that the load hook
// answered, so the two must belong together.
void *defaultLoad(const char *name, int *size) { return DATAPATH_loadFileSize(name, 0, size); }
void defaultFree(void *file) { DATAPATH_freeFile(file); }
TMScriptLoadFn g_load = defaultLoad;
TMScriptFreeFn g_free = defaultFree;

// Types that run a league, a cup and perhaps a continental competition. 12 is left out because it
// has a single script. 25 counts although the table has no row for it, so loading it keeps the
// parts already there.
bool isNationalSeason(int type) { return (type >= 5 && type <= 11) || (type >= 13 && type <= 19) || type == 25; }

int leagueGroupOf(int type)
{
    return TM_tableLookup(TM_LEAGUE_GROUPS, TM_LEAGUE_GROUP_COUNT, type, 0);
}

// Built-in scripts of the match-only types.
const uint32_t kSingleMatch[] = {TMOP_STAGE_AMNT,   1,   TMOP_CREATE,      TMARG_STAGE0, TMOP_STAGE_TYPE,
                                 5,                 TMOP_MATCH_PLAY_TYPE, TMARG_PLAY,   TMOP_INGAME_TIEBREAKER_RULE1,
                                 38,                TMOP_POINTS_WIN,  3,            TMOP_POINTS_DRAW,
                                 1,                 TMOP_POINTS_LOSE, 0,            TMOP_GROUP_AMNT,
                                 1,                 TMOP_CREATE,      TMARG_GROUP0, TMOP_POINTS_WIN,
                                 3,                 TMOP_POINTS_DRAW, 1,            TMOP_GROUP_TEAM_AMNT,
                                 2,                 TMOP_END};
// Word positions of the values the types change.
enum { BUILTIN_STAGE_TYPE = 5, BUILTIN_INGAME = 9, BUILTIN_WIN = 11, BUILTIN_DRAW = 13 };

// Works on an empty or half-installed part and may be called again, since pointers are cleared
// once freed.
void freePart(Part &p)
{
    // Walks all the slots, not blockCount of them, because a part can hold blocks that its count
    // does not cover: TM_loadScripts zeroes the counts on their own.
    for (int k = 0; k < TMSCRIPT_BLOCKS; k++) {
        if (p.blocks[k])
            MEM_free(p.blocks[k]);
        p.blocks[k] = nullptr;
        p.blockLength[k] = 0;
    }
    if (p.words)
        MEM_free(p.words);
    p.words = nullptr;
    p.wordCount = 0;
    p.blockCount = 0;
}

// Turns a checked file into part n: the words, the blocks, the markers.
bool installPart(int n, const char *file, const uint8_t *data, int size)
{
    TMScriptImage img;
    const char *why = nullptr;
    // Nothing is allocated until the whole layout has passed. The copies below use the image's
    // offsets and lengths without testing them again.
    if (!TM_checkImage(data, size, &img, &why)) {
        TM_setScriptError("TM: script file %s refused: %s", file, why);
        return false;
    }
    const int heap = TM_getHeap();
    if (heap < 0) {
        TM_setScriptError("TM: script file %s: the tournament heap is not there", file);
        return false;
    }
    // The part must be empty at this point, because its pointers are overwritten and not freed.
    Part &p = g_parts[n];
    p.words = (uint32_t *)MEM_alloc(kPartTags[n], 4 * img.scriptLength, heap);
    if (!p.words) {
        TM_setScriptError("TM: script file %s: no room for its script", file);
        return false;
    }
    p.wordCount = img.scriptLength;
    // Each script byte of the file becomes one 32-bit word, which is why the allocation is four
    // times the script length.
    for (int i = 0; i < img.scriptLength; i++)
        p.words[i] = data[TMSCRIPT_HEADER + i];
    for (int k = 0; k < img.blockCount; k++) {
        char tag[32];
        std::snprintf(tag, sizeof tag, kBlockTags[n], k + 1);
        p.blocks[k] = (uint8_t *)MEM_alloc(tag, img.blockLength[k], heap);
        if (!p.blocks[k]) {
            TM_setScriptError("TM: script file %s: no room for schedule block %d", file, k + 1);
            return false;
        }
        std::memcpy(p.blocks[k], data + img.blockOffset[k], img.blockLength[k]);
        p.blockLength[k] = img.blockLength[k];
        // Raised block by block, so the count covers just the blocks already copied. After a
        // failure the caller frees what was installed so far.
        p.blockCount = k + 1;
    }
    // Each marker becomes the schedule opcode, and its number byte the
    // number of the part's next block.
    uint32_t next = 0;
    // Bytes 198, 0 ... 198, 0 become TMOP_SCHEDULE, 1 ... TMOP_SCHEDULE, 2. The inner step passes
    // over the number byte, so a number that happens to be 198 is not taken for a marker.
    // TM_checkImage has made sure that the byte is there and that the numbers do not exceed the
    // block count.
    for (int i = 0; i < p.wordCount && p.words[i] != TMSCRIPT_WORD_END; i++) {
        if (p.words[i] == TMSCRIPT_WORD_MARKER) {
            p.words[i] = TMOP_SCHEDULE;
            p.words[++i] = ++next;
        }
    }
    return true;
}

// Builds the name that is both passed to the load hook and shown in messages. A custom row has no
// file name, so its messages say "custom script".
void scriptNameOf(const TMScriptFile *row, int part, char *out, size_t n)
{
    const char *name = part == 0 ? row->first : part == 1 ? row->second : TM_CONTINENTAL_FILES[part - 2];
    if (row->source == TMSCRIPT_SOURCE_RESOURCE)
        std::snprintf(out, n, "%s%s", kResourcePath, name ? name : "");
    else if (row->source == TMSCRIPT_SOURCE_FILE && part >= 2)
        std::snprintf(out, n, "tmdata\\%s", name);
    else
        std::snprintf(out, n, "%s", name ? name : "custom script");
}

// Records the source on the competition before running it, since the script is found again by that
// number. A stage that fails TM_checkStage is turned into TM_SCRIPT_ERROR, so callers test a
// single value for both kinds of failure.
int runOn(ZDTM_COMP *comp, int source)
{
    comp->scriptSource = (uint8_t)source;
    const int r = TM_runScript(comp, 0);
    if (r == TM_SCRIPT_ERROR)
        return r;
    return TM_checkStage(comp) ? r : TM_SCRIPT_ERROR;
}

// The generator's word writer.
struct Writer {
    int n = 0;
    bool full = false;
    void put(uint32_t w)
    {
        // Words beyond the buffer are dropped and flagged. The generator can therefore write on
        // without testing each word and look at the flag once at the end.
        if (n >= TMSCRIPT_BUFFER_WORDS) {
            full = true;
            return;
        }
        g_buffer[n++] = w;
    }
    void put(uint32_t op, uint32_t a) { put(op), put(a); }
};

} // namespace

// Indexed by part number less 2: contseas1.trm is part 2 and contseas2.trm is part 3.
const char *const TM_CONTINENTAL_FILES[2] = {"contseas1.trm", "contseas2.trm"};

// The checks build on each other: the end word fixes where the blocks start, and each block's
// length fixes where the next one starts. On a refusal the image is left partly filled and must
// not be used.
int TM_checkImage(const uint8_t *file, int size, TMScriptImage *img, const char **why)
{
    std::memset(img, 0, sizeof *img);
    // The shortest file accepted has a full header and one script byte, the end word.
    if (!file || size < TMSCRIPT_HEADER + 1) {
        *why = "shorter than its header";
        return 0;
    }
    if (std::memcmp(file, kMagic, sizeof kMagic) != 0) {
        *why = "no TMDATA magic";
        return 0;
    }
    std::memcpy(img->version, file + TMSCRIPT_OFF_VERSION, 4);
    // The 22 name bytes may fill the field without a terminator. The image's 23rd byte, cleared
    // above, ends the string.
    std::memcpy(img->name, file + TMSCRIPT_OFF_NAME, TMSCRIPT_NAME_BYTES);
    img->custom = bytes::getBE16(file + TMSCRIPT_OFF_CUSTOM);
    int n = 0;
    // The search stops at the end of the file or after 4096 bytes, whichever comes first: a
    // 300-byte file gives a limit of 44.
    const int limit = size - TMSCRIPT_HEADER < TMSCRIPT_MAX_WORDS ? size - TMSCRIPT_HEADER : TMSCRIPT_MAX_WORDS;
    while (n < limit && file[TMSCRIPT_HEADER + n] != TMSCRIPT_WORD_END)
        n++;
    if (n >= limit) {
        *why = size - TMSCRIPT_HEADER < TMSCRIPT_MAX_WORDS ? "the script has no end word before the end of the file"
                                                           : "the script has no end word in its first 4096 bytes";
        return 0;
    }
    // n is the index of the end word, so an end word at index 9 gives a length of 10.
    img->scriptLength = n + 1;
    img->blockCount = file[TMSCRIPT_OFF_BLOCK_COUNT];
    // The limit also keeps the length table inside its place in the header: 48 lengths of 2 bytes
    // from offset 34 end at 130, where the custom field begins.
    if (img->blockCount > TMSCRIPT_BLOCKS) {
        *why = "more than 48 schedule blocks";
        return 0;
    }
    int at = TMSCRIPT_HEADER + img->scriptLength;
    for (int k = 0; k < img->blockCount; k++) {
        const int len = bytes::getBE16(file + TMSCRIPT_OFF_LENGTHS + 2 * k);
        // Compared with the bytes left, so at never passes the end of the file and the search
        // below stays inside it.
        if (len < 1 || len > size - at) {
            *why = len < 1 ? "a schedule block of length 0" : "a schedule block runs past the end of the file";
            return 0;
        }
        // Finds the first 0xFF in the block, which must be its last byte. An earlier one, or none
        // at all (a null result), is refused, so no record byte can be 0xFF.
        const void *ff = std::memchr(file + at, TMSCRIPT_BLOCK_END, (size_t)len);
        if ((const uint8_t *)ff != file + at + len - 1) {
            *why = "a schedule block does not end with 0xFF at its stated length";
            return 0;
        }
        // Without the end byte the length must be whole 7-byte records: 15 is two records, 1 is an
        // empty block, and 10 is refused.
        if ((len - 1) % TMSCRIPT_RECORD != 0) {
            *why = "a schedule block holds a part of a record";
            return 0;
        }
        img->blockOffset[k] = at;
        img->blockLength[k] = len;
        at += len;
    }
    // Steps through the script as installPart does, passing over each marker's number byte, so
    // both see the same markers. The end word at index n is left out.
    for (int i = 0; i < n; i++) {
        if (file[TMSCRIPT_HEADER + i] != TMSCRIPT_WORD_MARKER)
            continue;
        if (i + 1 >= n) {
            *why = "a schedule marker without its number byte";
            return 0;
        }
        img->markers++;
        i++;
    }
    // Fewer markers than blocks is accepted. More would give a schedule opcode the number of a
    // block that does not exist.
    if (img->markers > img->blockCount) {
        *why = "more schedule markers than blocks";
        return 0;
    }
    *why = "";
    return 1;
}

// A script of 10 bytes with blocks of 15 and 8 gives 256 + 10 + 23 = 289. The lengths are not
// checked here.
int TM_imageSize(int scriptLength, const int *blockLengths, int blockCount)
{
    int size = TMSCRIPT_HEADER + scriptLength;
    for (int k = 0; k < blockCount; k++)
        size += blockLengths[k];
    return size;
}

// The counts, lengths and capacity are tested before the first byte is written, so those refusals
// leave out untouched. A refusal by the check at the end leaves the rejected bytes in it, and only
// the return value tells.
int TM_writeImage(uint8_t *out, int capacity, const char *name, const uint8_t version[4], uint16_t custom,
                  const uint8_t *script, int scriptLength, const uint8_t *const *blocks, const int *blockLengths,
                  int blockCount, const char **why)
{
    if (blockCount < 0 || blockCount > TMSCRIPT_BLOCKS) {
        *why = "more than 48 schedule blocks";
        return 0;
    }
    if (scriptLength < 1 || scriptLength > TMSCRIPT_MAX_WORDS) {
        *why = "the script is empty or longer than 4096 bytes";
        return 0;
    }
    // Lengths are stored in 16 bits, so a longer block could not be described by the header.
    for (int k = 0; k < blockCount; k++) {
        if (blockLengths[k] < 1 || blockLengths[k] > 0xFFFF) {
            *why = "a schedule block of length 0 or above 65535";
            return 0;
        }
    }
    const int size = TM_imageSize(scriptLength, blockLengths, blockCount);
    if (size > capacity) {
        *why = "the file does not fit its buffer";
        return 0;
    }
    // Clearing the whole header makes unused lengths and the rest of a short name zero.
    std::memset(out, 0, TMSCRIPT_HEADER);
    std::memcpy(out, kMagic, sizeof kMagic);
    std::memcpy(out + TMSCRIPT_OFF_VERSION, version, 4);
    // A longer name is cut to 22 bytes, and one of exactly 22 is stored without a terminator.
    if (name)
        std::memcpy(out + TMSCRIPT_OFF_NAME, name, strnlen(name, TMSCRIPT_NAME_BYTES));
    out[TMSCRIPT_OFF_BLOCK_COUNT] = (uint8_t)blockCount;
    for (int k = 0; k < blockCount; k++)
        bytes::putBE16(out + TMSCRIPT_OFF_LENGTHS + 2 * k, (uint16_t)blockLengths[k]);
    bytes::putBE16(out + TMSCRIPT_OFF_CUSTOM, custom);
    int at = TMSCRIPT_HEADER;
    std::memcpy(out + at, script, (size_t)scriptLength);
    at += scriptLength;
    for (int k = 0; k < blockCount; k++) {
        std::memcpy(out + at, blocks[k], (size_t)blockLengths[k]);
        at += blockLengths[k];
    }
    // Reading the result back tests the contents as well: the end word, the 0xFF ends, whole
    // records and the markers.
    TMScriptImage img;
    if (!TM_checkImage(out, size, &img, why))
        return 0;
    // The check stops at the first 0xFE. A script without blocks that ends early would pass it
    // with its remaining bytes unread, so the lengths are compared too.
    if (img.scriptLength != scriptLength) {
        *why = "the script holds an end word before its last byte";
        return 0;
    }
    return size;
}

const TMScriptFile *TM_scriptRow(int type)
{
    for (const TMScriptFile &row : kScriptTable) {
        // The closing row is a sentinel and not a type, so asking for 255 finds nothing.
        if (row.type == 255)
            break;
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

const TMScriptFile *TM_scriptRowAt(int i)
{
    // Less one for the closing row, which is not handed out.
    const int rows = (int)(sizeof kScriptTable / sizeof kScriptTable[0]) - 1;
    return i >= 0 && i < rows ? &kScriptTable[i] : nullptr;
}

// A null hook restores the default for that hook alone.
void TM_setScriptFileHooks(TMScriptLoadFn load, TMScriptFreeFn release)
{
    g_load = load ? load : defaultLoad;
    g_free = release ? release : defaultFree;
}

void TM_setCustomScript(const uint8_t *file, int size)
{
    g_custom = file;
    g_customSize = file ? size : 0;
}

// Works in two passes: all files are read first and then all are installed, so an unreadable file
// is found before anything is allocated for the parts.
int TM_loadScripts(ZDTM_CUP *, int type)
{
    const TMScriptFile *row = TM_scriptRow(type);
    // Returns before the old parts are freed, so a type without files leaves the loaded scripts in
    // place.
    if (!row)
        return 1;
    if (g_loaded) {
        TM_freeScripts();
        g_loaded = 0;
    }
    // Parts that the new type does not fill then report no blocks.
    for (Part &p : g_parts)
        p.blockCount = 0;
    // A two-file type fills all four parts, because the continental files are always loaded with
    // it.
    const int parts = row->parts == 2 ? TMSCRIPT_PARTS : 1;
    const uint8_t *data[TMSCRIPT_PARTS] = {};
    int sizes[TMSCRIPT_PARTS] = {};
    char names[TMSCRIPT_PARTS][DATAPATH_SIZE];
    bool ok = true;
    for (int n = 0; n < parts && ok; n++) {
        scriptNameOf(row, n, names[n], sizeof names[n]);
        // The custom script is already in memory, so it goes round the load hook here and round
        // the release hook below.
        if (row->source == TMSCRIPT_SOURCE_CUSTOM) {
            data[n] = g_custom;
            sizes[n] = g_customSize;
        } else {
            data[n] = (const uint8_t *)g_load(names[n], &sizes[n]);
        }
        if (!data[n]) {
            TM_setScriptError("TM: script file %s cannot be read", names[n]);
            ok = false;
        }
    }
    for (int n = 0; n < parts && ok; n++)
        ok = installPart(n, names[n], data[n], sizes[n]);
    // The parts hold copies, so the files can go whether or not the load succeeded. Entries never
    // reached are still null and are passed over.
    for (int n = 0; n < parts; n++)
        if (data[n] && row->source != TMSCRIPT_SOURCE_CUSTOM)
            g_free((void *)data[n]);
    // Also frees the parts that were installed before the one that failed, so a type is loaded
    // whole or not at all.
    if (!ok) {
        PRINT_print(PRINT_ALERT, "%s\n", g_error);
        TM_freeScripts();
        return 0;
    }
    g_loaded = 1;
    return 1;
}

void TM_freeScripts()
{
    for (Part &p : g_parts)
        freePart(p);
    g_loaded = 0;
}

int TM_scriptsLoaded() { return g_loaded; }
// Changes the flag and nothing else: the parts keep their contents, and TM_loadScripts frees old
// parts only while the flag is set.
void TM_setScriptsLoaded(int flag) { g_loaded = flag; }

// A load that succeeds does not clear the text, so take it as the reason for a failure only after
// a call has reported one.
const char *TM_scriptError() { return g_error; }

void TM_setScriptError(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    // Longer messages are cut to 255 characters and stay terminated.
    std::vsnprintf(g_error, sizeof g_error, format, ap);
    va_end(ap);
}

// The words stay the module's. A part's pointer ends with the next load or free, and the buffer is
// overwritten by the next built-in or generated script.
const uint32_t *TM_scriptWords(int source, int *count)
{
    if (source >= TM_SOURCE_PART0 && source < TM_SOURCE_PART0 + TMSCRIPT_PARTS) {
        const Part &p = g_parts[source - TM_SOURCE_PART0];
        *count = p.wordCount;
        return p.words;
    }
    if (source == TM_SOURCE_BUFFER && g_bufferCount > 0) {
        *count = g_bufferCount;
        return g_buffer;
    }
    *count = 0;
    return nullptr;
}

const uint8_t *TM_scheduleBlock(int source, uint32_t block, int *length)
{
    *length = 0;
    // The buffer source has no schedule blocks, so it gets NULL.
    if (source < TM_SOURCE_PART0 || source >= TM_SOURCE_PART0 + TMSCRIPT_PARTS)
        return nullptr;
    const Part &p = g_parts[source - TM_SOURCE_PART0];
    // Blocks count from 1, so 0 is refused before the subtraction below could wrap round.
    if (block < 1 || block > (uint32_t)p.blockCount || !p.blocks[block - 1])
        return nullptr;
    *length = p.blockLength[block - 1];
    return p.blocks[block - 1];
}

int TM_partBlockCount(int part) { return part >= 0 && part < TMSCRIPT_PARTS ? g_parts[part].blockCount : 0; }

// The answer points to a static array that is rewritten on each call, so a caller must copy it
// before asking for another type.
int TM_builtinScript(int type, const uint32_t **words)
{
    static uint32_t script[sizeof kSingleMatch / sizeof kSingleMatch[0]];
    const int count = (int)(sizeof kSingleMatch / sizeof kSingleMatch[0]);
    std::memcpy(script, kSingleMatch, sizeof script);
    // Types 1 and 4 use the template as it is: stage type 5, win 3, draw 1. For 2 and 3 only the
    // stage's points become 1 and 0, while the pair after TMARG_GROUP0 keeps 3 and 1.
    switch (type) {
    case 1:
    case 4:
        break;
    case 34:
        script[BUILTIN_STAGE_TYPE] = 6;
        break;
    case 3:
    case 2:
        script[BUILTIN_STAGE_TYPE] = type == 3 ? 8 : 9;
        script[BUILTIN_INGAME] = 35;
        script[BUILTIN_WIN] = 1;
        script[BUILTIN_DRAW] = 0;
        break;
    default:
        *words = nullptr;
        return 0;
    }
    *words = script;
    return count;
}

// The table-driven types need TM_loadScripts first, because their words come from the parts.
// Match-only and generated types fill the module buffer here.
int TM_runCompScripts(ZDTM_COMP *comp0, int type)
{
    ZDTM_CUP *cup = TM_compCup(comp0);
    if ((type >= 1 && type <= 4) || type == 34) {
        const uint32_t *words = nullptr;
        g_bufferCount = TM_builtinScript(type, &words);
        // Copied into the buffer because the competition remembers only a source number, and
        // TM_SOURCE_BUFFER leads to g_buffer.
        std::memcpy(g_buffer, words, sizeof(uint32_t) * g_bufferCount);
        return runOn(comp0, TM_SOURCE_BUFFER);
    }
    if (isNationalSeason(type)) {
        // The league runs on competition 0 and the cup on competition 1, and an error in either
        // stops the rest.
        comp0->dbGroup = (uint8_t)leagueGroupOf(type);
        int r = runOn(comp0, TM_SOURCE_PART0);
        if (r == TM_SCRIPT_ERROR)
            return r;
        cup->compCount++;
        r = runOn(TM_getComp(cup, 1), TM_SOURCE_PART0 + 1);
        if (r == TM_SCRIPT_ERROR)
            return r;
        // The pairing is crosswise: status 1 runs part 3 and status 2 runs part 2. With another
        // status there is no third competition, and the cup's result is the answer.
        const int status = TM_getContinentalStatus();
        if (status == 1 || status == 2) {
            cup->compCount++;
            r = runOn(TM_getComp(cup, 2), TM_SOURCE_PART0 + (status == 1 ? 3 : 2));
        }
        return r;
    }
    if (type == 12 || type == 20) {
        comp0->dbGroup = type == 12 ? 39 : 83;
        return runOn(comp0, TM_SOURCE_PART0);
    }
    // 48 has a table row but is not in these ranges, so it runs nothing and gets the closing
    // TMOP_END.
    if ((type >= 35 && type <= 47) || (type >= 49 && type <= 56))
        return runOn(comp0, TM_SOURCE_PART0);
    if (type == 32 || type == 33) {
        TM_startCalendar(cup);
        return TM_buildGeneratedScript(cup);
    }
    return TMOP_END;
}

// Writes one or two stages into g_buffer, each with its groups. A knock-out tie is written as a
// group of two teams, so league groups and ties share one loop.
int TM_buildGeneratedScript(ZDTM_CUP *cup)
{
    uint8_t *gen = cup->request.generated;
    const int format = gen[TMGEN_FORMAT];
    const int teams = gen[TMGEN_TEAMS];
    const int groups = gen[TMGEN_GROUPS];
    const int qualifiers = gen[TMGEN_QUALIFIERS];
    // Refused early, because the teams of each group are found by dividing by this number.
    if (format == 1 && groups == 0) {
        TM_setScriptError("TM: a generated competition of groups names no groups");
        g_bufferCount = 0;
        return TM_SCRIPT_ERROR;
    }
    // Written back into the request itself, so whoever reads the settings later sees a league as
    // one group.
    if (format == 0)
        gen[TMGEN_GROUPS] = 1;

    // The knock-out stage's size.
    const int entering = format == 1 ? qualifiers * groups : teams;
    // Matches 2, 4, 8, 16 or 32 teams. With 8, k is 2, the code is TMARG_TREE_TIE + 2 and there
    // are 7 ties. Another number leaves both at 0, and the knock-out stage then has no groups.
    int treeCode = 0, ties = 0;
    for (int k = 0; k < 5; k++) {
        if (entering == 2 << k) {
            treeCode = TMARG_TREE_TIE + k;
            ties = (2 << k) - 1;
        }
    }
    // The round codes of the ties, in group order: the first round, then
    // each later round down to the final.
    uint8_t rounds[31];
    int r = 0;
    // For 7 ties, size runs 8, 4, 2 and gives four quarter-finals, two semi-finals and the final.
    // The largest tree has 16 + 8 + 4 + 2 + 1 = 31 ties, which just fills the array.
    for (int size = ties + 1; size >= 2; size /= 2) {
        static const uint8_t kRoundOf[] = {0, TMARG_FINAL, TMARG_SEMI, TMARG_QUARTER, TMARG_ROUND_16, TMARG_ROUND_32};
        // level is the power of two in size and the index into the table: 8 gives 3, the
        // quarter-final.
        int level = 0;
        for (int s = size; s > 1; s /= 2)
            level++;
        for (int i = 0; i < size / 2; i++)
            rounds[r++] = kRoundOf[level];
    }

    struct StageShape {
        int type;
        int groups;
        bool knockout;
    };
    StageShape stages[2];
    int stageCount = 0;
    if (format == 0)
        stages[stageCount++] = {TM_STAGE_LEAGUE, 1, false};
    else if (format == 1) {
        stages[stageCount++] = {TM_STAGE_GROUPS, groups, false};
        stages[stageCount++] = {TM_STAGE_TREE, ties, true};
    } else
        stages[stageCount++] = {TM_STAGE_TREE, ties, true};

    Writer w;
    w.put(TMOP_STAGE_AMNT, (uint32_t)stageCount);
    for (int i = 0; i < stageCount; i++) {
        const StageShape &st = stages[i];
        w.put(TMOP_CREATE, TMARG_STAGE0 + (uint32_t)i);
        w.put(TMOP_STAGE_TYPE, (uint32_t)st.type);
        w.put(TMOP_GROUP_AMNT, (uint32_t)st.groups);
        w.put(TMOP_MATCH_PLAY_TYPE, TMARG_PLAY);
        if (st.knockout)
            w.put(TMOP_PLAYOFF_TREE_SIZE, (uint32_t)treeCode);
        for (int j = 0; j < st.groups; j++) {
            w.put(TMOP_CREATE, TMARG_GROUP0 + (uint32_t)j);
            // A tie has two teams, a league has them all, and groups share them by whole division:
            // 16 teams in 4 groups give 4 each.
            const int groupTeams = st.knockout ? 2 : format == 0 ? teams : teams / groups;
            w.put(TMOP_GROUP_TEAM_AMNT, (uint32_t)groupTeams);
            int legs = gen[TMGEN_LEAGUE_LEGS];
            if (st.knockout) {
                const int round = j < r ? rounds[j] : 0;
                w.put(TMOP_PLAYOFF_ROUND, (uint32_t)round);
                // The final has its own number of legs, so it can be a single match after
                // two-legged rounds.
                legs = round == TMARG_FINAL ? gen[TMGEN_FINAL_LEGS] : gen[TMGEN_KNOCKOUT_LEGS];
            }
            w.put(TMOP_TEAM_MATCHNUM, (uint32_t)legs);
            w.put(TMOP_MATCH_PLAY_TYPE, TMARG_PLAY);
            // A two-legged tie gives no points for any result. The teams stay level on points, and
            // the three tie-break rules of kLegTieRules decide.
            const bool twoLegTie = st.knockout && legs >= 2;
            w.put(TMOP_POINTS_WIN, twoLegTie ? 0 : 3);
            w.put(TMOP_POINTS_DRAW, twoLegTie ? 0 : 1);
            w.put(TMOP_POINTS_LOSE, 0);
            static const uint8_t kTableRules[] = {27, 22, 30, 32};
            static const uint8_t kSingleTieRules[] = {28};
            static const uint8_t kLegTieRules[] = {22, 25, 32};
            const uint8_t *tb = kTableRules;
            int tbCount = 4;
            if (st.knockout) {
                w.put(TMOP_INGAME_TIEBREAKER_RULE1, legs > 1 ? 36 : 35);
                tb = twoLegTie ? kLegTieRules : kSingleTieRules;
                tbCount = twoLegTie ? 3 : 1;
            }
            for (int k = 0; k < tbCount; k++)
                w.put(TMOP_TIEBREAKER_RULE1 + (uint32_t)k, tb[k]);
            // Group stages send on their qualifiers; a league or a tie sends on its winner alone.
            // The cap keeps the rule opcodes below within their range.
            int advance = format == 1 && !st.knockout ? qualifiers : 1;
            if (advance > TM_ADVANCE_RULES)
                advance = TM_ADVANCE_RULES;
            // Rule and place opcodes are numbered in a row, so k = 1 writes TMOP_ADVANCE_RULE1 +
            // 1, TMARG_PLACE1 + 1 and TMARG_POOL: three words for each team that goes on.
            for (int k = 0; k < advance; k++) {
                w.put(TMOP_ADVANCE_RULE1 + (uint32_t)k);
                w.put(TMARG_PLACE1 + (uint32_t)k, TMARG_POOL);
            }
            w.put(TMOP_SCHEDULE_TYPE, TMARG_SCHEDULE_ROUND_ROBIN);
        }
        w.put(TMOP_STAGE_END);
    }
    w.put(TMOP_END);
    // Tested before the count is set, so a script that was cut short is never run.
    if (w.full) {
        TM_setScriptError("TM: the generated script does not fit its buffer");
        g_bufferCount = 0;
        return TM_SCRIPT_ERROR;
    }
    // Must come before the run: TM_scriptWords gives out the buffer only while the count is above
    // 0.
    g_bufferCount = w.n;
    return runOn(TM_getComp(cup, 0), TM_SOURCE_BUFFER);
}
