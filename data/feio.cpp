// The user settings file, the file primitives every user file goes through,
// the storage answers and flags the save screens read, and the link import.
#include "data/feio.h"

#include "cmn/bytes.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/feiostate.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/fescr.h"
#include "netplay/netplay.h"
#include "pc/file.h"
#include "pc/path.h"
#include "pc/userdir.h"
#include "shell/options.h"
#include "tournament/tm.h"

#include <cstdio>
#include <cstring>
#include <string>

// Keeps the user's settings in one memory buffer that mirrors the settings file from offset 6000
// on, and moves fixed regions between that buffer, the file and the running game. Saving goes from
// live state through a capture or pack step into the buffer, then through FEIO_writeRegion into
// the file; loading copies the file into the buffer, checks the regions that carry a checksum and
// applies them. The buffer, the status of the last operation and the save flags are shared in
// g_feio, and many jobs report their outcome only through its status. The storage answers are
// mostly fixed values, and the link import takes a trophy record from a separate file.
FeioState g_feio;
// Kept outside g_feio, so the wholesale reset in FEIO_init leaves it as it was.
int g_feioGameSaved = 0;

namespace {

// Buffer offsets of the regions (file offset - 6000).
constexpr int BUF_HEADER = FEIO_AT_HEADER - FEIO_SETTINGS_OFFSET;
constexpr int BUF_OPTIONS = FEIO_AT_OPTIONS - FEIO_SETTINGS_OFFSET;
constexpr int BUF_REWARDS = FEIO_AT_REWARDS - FEIO_SETTINGS_OFFSET;
constexpr int BUF_CUSTOM_CUPS = FEIO_AT_CUSTOM_CUPS - FEIO_SETTINGS_OFFSET;
constexpr int BUF_DB_EDITS = FEIO_AT_DB_EDITS - FEIO_SETTINGS_OFFSET;
constexpr int BUF_STAMP = FEIO_AT_STAMP - FEIO_SETTINGS_OFFSET;
constexpr int BUF_TM_RECORD = FEIO_AT_TM_RECORD - FEIO_SETTINGS_OFFSET;
static_assert(BUF_DB_EDITS + FEIO_EDIT_AREA_BYTES == BUF_STAMP, "the edit sections end at the stamp");
static_assert(BUF_TM_RECORD + FEIO_TM_RECORD_BYTES + 2 == FEIO_SETTINGS_BYTES, "the settings end two bytes on");

// Free space a new file needs beyond its own size.
constexpr uint64_t CREATE_MARGIN = 5242880;
// Used in place of CREATE_MARGIN when the file to be created is user\KAVO02. Either margin is
// added to the full file size before the comparison with the free space.
constexpr uint64_t CREATE_MARGIN_PROFILE = 5352396;

// Stamp fields.
constexpr int STAMP_PRESENT = 32;
// Part of the checksummed stamp. stampInto leaves this word alone, so a save carries over the
// value last set in the buffer.
constexpr int STAMP_AUTOSAVE = 36;
// The checksum covers the whole stamp including this word, so the word has to count as 0 both when
// the sum is made and when it is checked.
constexpr int STAMP_CRC = 40;

// Fixed text of 14 characters. In the stamp it fills 28 bytes of a 32-byte field and the rest
// stays zero, which is why the next stamp field starts at 32.
const char16_t kDateText[] = u"12/31/99 11:59";

// Null until ensureSettings has succeeded, so callers either go through that first or test the
// result.
uint8_t *settings() { return g_feio.settings; }

// Allocates the buffer on first use and zeroes it, so regions not yet captured or loaded read as
// zeros. Later calls keep the existing contents. False means there was no memory and the buffer is
// still null.
bool ensureSettings()
{
    if (g_feio.settings)
        return true;
    g_feio.settings = (uint8_t *)MEM_alloc("settings", FEIO_SETTINGS_BYTES, 0);
    if (g_feio.settings)
        std::memset(g_feio.settings, 0, FEIO_SETTINGS_BYTES);
    return g_feio.settings != nullptr;
}

// True when a trophy record exists or could just be allocated; on false, TM_getRecord must not be
// dereferenced.
bool ensureTmRecord()
{
    return TM_getRecord() || TM_allocRecord();
}

bool isNetworkGame() { return NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0; }

// ---- region checks

int headerCheck(const uint8_t *h)
{
    if (bytes::getLE32(h + 4) != FEIO_MAGIC)
        return FEIO_CANNOT_READ;
    return bytes::getLE32(h) == MEM_crc16(h + 4, FEIO_HEADER_BYTES - 4) ? FEIO_OK : FEIO_BAD_CHECKSUM;
}

// Unlike the header, the options are summed over their full length with the checksum word taken as
// 0. The work is done on a copy because the caller's block is const and must keep its stored sum
// for the comparison.
uint32_t optionsCrc(const uint8_t *o)
{
    uint8_t copy[FEIO_OPTIONS_BYTES];
    std::memcpy(copy, o, sizeof copy);
    bytes::putLE32(copy, 0);
    return MEM_crc16(copy, sizeof copy);
}

int optionsCheck(const uint8_t *o)
{
    if (bytes::getLE32(o + 4) != FEIO_MAGIC)
        return FEIO_CANNOT_READ;
    return bytes::getLE32(o) == optionsCrc(o) ? FEIO_OK : FEIO_BAD_CHECKSUM;
}

// Same scheme as optionsCrc, with the zeroed word at STAMP_CRC instead of at the start.
uint32_t stampCrc(const uint8_t *s)
{
    uint8_t copy[FEIO_STAMP_BYTES];
    std::memcpy(copy, s, sizeof copy);
    bytes::putLE32(copy + STAMP_CRC, 0);
    return MEM_crc16(copy, sizeof copy);
}

bool allZero(const uint8_t *p, int n)
{
    for (int i = 0; i < n; i++)
        if (p[i])
            return false;
    return true;
}

// ---- applying regions

void applyHeader(const uint8_t *h)
{
    MATCHSETUP_setTeam(0, bytes::getLE16(h + 10));
    MATCHSETUP_setGroup(0, bytes::getLE16(h + 8));
    MATCHSETUP_setTeam(1, bytes::getLE16(h + 14));
    MATCHSETUP_setGroup(1, bytes::getLE16(h + 12));
}

void applyOptions(const uint8_t *o)
{
    // The stored bytes are validated in a local copy first, so out-of-range choices do not reach
    // the current options. Only then are they copied over and the derived values, the loaded flag,
    // the language and the audio levels brought into line.
    GameOptions loaded;
    std::memcpy(loaded.bytes, o, sizeof loaded.bytes);
    // Choices outside their ranges (a language past the 14, a half length
    // the match cannot play) take their defaults.
    const int reset = OPTIONS_validate(&loaded);
    if (reset)
        PRINT_print(PRINT_ALERT, "FEIO: %d settings of the stored options were out of range and take their defaults\n",
                    reset);
    GameOptions *current = OPTIONS_getCurrent();
    OPTIONS_copy(&loaded, current, 0);
    OPTIONS_derive(current);
    OPTIONS_setLoadedFlag(current, 1);
    FEIO_applyLanguageAndAudio(current);
}

void applyRewards(const uint8_t *r)
{
    FESCR_rewards_unpack(r);
}

void applyCustomCups(const uint8_t *c)
{
    // Without a cup data area the stored cups are skipped silently. The slots are checked after
    // the copy because the copy replaces the whole area.
    if (uint8_t *data = FESCR_cccreat_getData()) {
        std::memcpy(data, c, FEIO_CUSTOM_CUP_BYTES);
        FESCR_cccreat_checkSlots();
    }
}

void applyTmRecord(const uint8_t *r)
{
    if (!ensureTmRecord())
        return;
    // The record is unpacked into a local and taken over even when the unpacking reports a cut, so
    // a record that is too long still loads in part. FEIO_importLinkFile is stricter and drops
    // such a record.
    TMRecord rec;
    if (!TM_unpackRecord(r, &rec))
        PRINT_print(PRINT_ALERT, "FEIO: the stored trophy record lists more teams than it has room for; cut\n");
    *TM_getRecord() = rec;
}

// The database back to the state of its files.
void resetDatabase()
{
    // Transfers and team management are emptied outright, while groups, teams and players are
    // reverted with the help of their reset tables. The user's own groups, teams and players are
    // then dropped separately.
    DB_clearTable(DB_table(DBT_TRANSFER));
    DB_clearTable(DB_table(DBT_TEAM_MANAGE));
    DB_revertTable(DBT_GROUP, DBT_GROUP_RESET);
    DB_revertTable(DBT_TEAM, DBT_TEAM_RESET);
    DB_revertTable(DBT_PLAYER, DBT_PLAYER_RESET);
    DB_dropUserGroups();
    DB_dropUserTeams();
    DB_dropUserPlayers();
}

// The ten sections one at a time in flag order: -11 when any fails its
// checksum, else 1.
int applyEditSections(const uint8_t *area)
{
    int result = FEIO_OK;
    // The flags are single bits, 1 << 0 = 1 up to 1 << 9 = 512. A failed section does not stop the
    // loop, so the sections after it are still applied.
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        if (FEIO_applyDbSections(1 << i, area) == FEIO_BAD_CHECKSUM)
            result = FEIO_BAD_CHECKSUM;
    return result;
}

const char *regionProblem(int check) { return check == FEIO_BAD_CHECKSUM ? "damaged (checksum)" : "never written"; }

// The save order of the sections.
const int kSaveOrder[FEIO_DB_SECTIONS] = {1, 2, 4, 8, 512, 128, 16, 32, 64, 256};

// Turns a buffer offset into a file offset by adding FEIO_SETTINGS_OFFSET: buffer offset 0 lands
// at file offset 6000. Passing FEIO_FILE_BYTES as the full size makes a missing file come into
// being at its complete length.
int writeSettingsRegion(void *context, int bufferOffset, int length)
{
    return FEIO_writeRegion(context, FEIO_getProfileFileName(), settings() + bufferOffset,
                            bufferOffset + FEIO_SETTINGS_OFFSET, length, FEIO_FILE_BYTES);
}

// Returns a newly allocated block that the caller must free, or null with the reason in
// g_feio.status. The settings buffer is not touched.
uint8_t *readSettingsRegion(void *context, int bufferOffset, int length)
{
    return FEIO_readRegion(context, FEIO_getProfileFileName(), bufferOffset + FEIO_SETTINGS_OFFSET, length, 0);
}

// Takes ownership of the block: it records why the region was refused, frees the block and returns
// null, so a reader can return this call's result directly.
uint8_t *refuseRegion(uint8_t *block, int check, const char *what)
{
    g_feio.status = check;
    PRINT_print(PRINT_ALERT, "FEIO: the %s region of the settings file is %s\n", what, regionProblem(check));
    MEM_free(block);
    return nullptr;
}

void stampInto(uint8_t *s)
{
    // The order matters: text and present flag go in first, then the checksum over the finished
    // stamp. A change to any stamp field after this point leaves the stored sum out of date.
    FEIO_putWide(s, kDateText, 16, 15);
    bytes::putLE32(s + STAMP_PRESENT, 1);
    bytes::putLE32(s + STAMP_CRC, 0);
    bytes::putLE32(s + STAMP_CRC, stampCrc(s));
}

} // namespace

void FEIO_applyLanguageAndAudio(GameOptions *options)
{
    // A language outside 0 to TEXT_LANGUAGES - 1 falls back to 0 here as well, since this can be
    // called with options that did not pass through applyOptions.
    int language = OPTIONS_getLanguage(options);
    if (language < 0 || language >= TEXT_LANGUAGES)
        language = 0;
    TEXT_setLanguage(language);
    TEXT_loadDbNames(language);
    FE_applyAudioLevels(options);
}

// Writes text as little-endian 16-bit units into a field of capacity units. The field is cleared
// first and at most capacity - 1 units are copied, so it stays terminated: capacity 16 gives at
// most 15 characters. Null text leaves an empty field.
void FEIO_putWide(uint8_t *field, const char16_t *text, int capacity, int maxChars)
{
    std::memset(field, 0, (size_t)capacity * 2);
    for (int i = 0; text && text[i] && i < maxChars && i < capacity - 1; i++)
        bytes::putLE16(field + 2 * i, (uint16_t)text[i]);
}

// ---------------------------------------------------------------- start-up

void FEIO_init()
{
    // The three buffers are released before the state is replaced below, because the assignment
    // drops the only pointers held here.
    if (g_feio.settings)
        MEM_free(g_feio.settings);
    if (g_feio.directory)
        MEM_free(g_feio.directory);
    if (g_feio.replays)
        MEM_free(g_feio.replays);
    g_feio = FeioState{};
    g_feio.status = FEIO_OK;
    FEIO_initList();
    ensureSettings();
}

// Does its work once; a second call returns at once until FEIO_purge or FEIO_init clears the flag.
// It also ends an active competition and clears the saved flags, but leaves the settings buffer
// alone.
void FEIO_initList()
{
    if (g_feio.listInitialised)
        return;
    g_feio.listInitialised = 1;
    g_feio.competitionActive = 0;
    g_feio.profileExists = g_feio.profileSaved = g_feio.optionsSaved = 0;
    g_feio.status = FEIO_OK;
    if (!g_feio.directory)
        g_feio.directory = (uint8_t *)MEM_alloc("gamelist", FEIO_DIRECTORY_BYTES, 0);
    if (g_feio.directory)
        std::memset(g_feio.directory, 0, FEIO_DIRECTORY_BYTES);
}

// Frees the replay list and the directory and clears listInitialised, so a later FEIO_initList
// allocates the directory again. The settings buffer survives.
void FEIO_purge()
{
    if (g_feio.replays)
        FEIO_freeReplayList();
    if (g_feio.directory)
        MEM_free(g_feio.directory);
    g_feio.directory = nullptr;
    g_feio.listInitialised = 0;
}

// The buffer stays owned by g_feio, so callers must not free it. Null is possible when memory runs
// out.
uint8_t *FEIO_getSettingsBuffer()
{
    ensureSettings();
    return g_feio.settings;
}

// ---------------------------------------------------------------- names

const char *FEIO_getFileName(void *, int n, int kind)
{
    // The name is built in g_feio.name, which the next call here or to FEIO_getProfileFileName
    // overwrites. Game 12 gives user\game0012.01; a number outside 0 to 9999 is taken as 0, which
    // keeps the four digits.
    if (kind == FEIO_NAME_GAME)
        std::snprintf(g_feio.name, sizeof g_feio.name, "user\\game%04d.01", n < 0 || n > 9999 ? 0 : n);
    else if (kind == FEIO_NAME_LINK)
        std::snprintf(g_feio.name, sizeof g_feio.name, "user\\xqlink");
    else
        std::snprintf(g_feio.name, sizeof g_feio.name, "user\\KAVO02");
    return g_feio.name;
}

const char *FEIO_getProfileFileName()
{
    std::snprintf(g_feio.name, sizeof g_feio.name, "user\\KAVO02");
    return g_feio.name;
}

// Returns a static buffer that the next call overwrites, or null when the name cannot be resolved.
// Copy the path if it has to outlast another FEIO call.
const char *FEIO_resolve(const char *name)
{
    static char path[PATH_MAX_NAME];
    return USERDIR_resolve(name, path, sizeof path) ? path : nullptr;
}

// ---------------------------------------------------------------- primitives

uint8_t *FEIO_readRegion(void *, const char *name, int offset, int length, int flags)
{
    const char *path = FEIO_resolve(name);
    int size = 0;
    void *file = path ? FILE_tryloadallocsize(path, &size, 0) : nullptr;
    if (!file) {
        g_feio.status = FEIO_CANNOT_READ;
        return nullptr;
    }
    // A negative length means up to the end of the file. With an offset past the end, say 6000 in
    // a 5000-byte file, it comes out as -1000 and is refused by the range test below.
    if (length < 0)
        length = size - offset;
    uint8_t *block = nullptr;
    // The sum is formed in 64 bits so that a large offset plus length cannot wrap around and pass.
    // A zero length is valid and still allocates one byte, so success is told from failure by the
    // pointer.
    if (offset >= 0 && length >= 0 && (int64_t)offset + length <= size)
        block = (uint8_t *)MEM_alloc("FEIOread", length > 0 ? length : 1, flags);
    if (block)
        std::memcpy(block, (uint8_t *)file + offset, (size_t)length);
    FILE_free(file);
    if (!block) {
        g_feio.status = FEIO_CANNOT_READ;
        return nullptr;
    }
    g_feio.status = FEIO_OK;
    g_feio.lastRead = block;
    return block;
}

// Changes part of a file by loading it whole, patching the region in memory and saving it whole. A
// missing file is built from zeros at fullSize, or at length when fullSize is 0. The result is
// also left in g_feio.status.
int FEIO_writeRegion(void *, const char *name, const void *source, int offset, int length, int fullSize)
{
    const int full = fullSize ? fullSize : length;
    const char *resolved = FEIO_resolve(name);
    if (!resolved || offset < 0 || length < 0 || (int64_t)offset + length > full) {
        g_feio.status = FEIO_CANNOT_WRITE;
        return g_feio.status;
    }
    // A copy is taken because FEIO_resolve returns its static buffer, which another resolve would
    // overwrite while this path is still needed for the save.
    const std::string path = resolved;
    // Only names below user need the user's directory to be made. Testing the separator at index 4
    // keeps a name that merely begins with those letters, such as userdata, out of this.
    if (strncasecmp(name, "user", 4) == 0 && (name[4] == '\\' || name[4] == '/') && !USERDIR_make()) {
        PRINT_print(PRINT_ALERT, "FEIO: the user's directory %s cannot be made\n", USERDIR_get());
        g_feio.status = FEIO_CANNOT_WRITE;
        return g_feio.status;
    }
    int size = 0;
    uint8_t *image = (uint8_t *)FILE_tryloadallocsize(path.c_str(), &size, 0);
    // An image of the wrong size is discarded, so the bytes outside the region being written
    // become zero in the new file.
    if (image && size != full) {
        // A file of the wrong size is made whole again first: the regions
        // are read at their fixed offsets.
        PRINT_print(PRINT_ALERT, "FEIO: %s is %d bytes, not %d; it is made anew\n", name, size, full);
        FILE_free(image);
        image = nullptr;
    } else if (!image) {
        const bool profile = strcasecmp(name, "user\\KAVO02") == 0;
        const uint64_t free = FILESYS_freespace64(path.c_str());
        // The space check applies only when no file was loaded. A reported free space of 0 skips
        // the check, and the save itself then decides.
        if (free && free < (uint64_t)full + (profile ? CREATE_MARGIN_PROFILE : CREATE_MARGIN)) {
            g_feio.status = FEIO_CANNOT_WRITE;
            return g_feio.status;
        }
    }
    uint8_t *block = image ? image : (uint8_t *)MEM_alloc("tmpcrf", full, 0);
    if (!block) {
        g_feio.status = FEIO_CANNOT_WRITE;
        return g_feio.status;
    }
    if (!image)
        std::memset(block, 0, (size_t)full);
    // With length 0 the source is not read and may be null, which FEIO_ensureFile relies on to
    // create a zero-filled file.
    if (length)
        std::memcpy(block + offset, source, (size_t)length);
    // The whole file is replaced at once: a failure leaves the old file.
    const int ok = FILE_trysavebuffer(path.c_str(), block, full);
    // The block comes from one of two allocators and has to go back to the same one: a loaded
    // image to FILE_free, a fresh block to MEM_free.
    if (image)
        FILE_free(image);
    else
        MEM_free(block);
    g_feio.status = ok ? FEIO_OK : FEIO_CANNOT_WRITE;
    return g_feio.status;
}

// For callers that want no return value; the outcome can still be read through FEIO_getStatus.
void FEIO_putRegion(void *context, const char *name, const void *source, int offset, int length, int fullSize)
{
    FEIO_writeRegion(context, name, source, offset, length, fullSize);
}

int FEIO_ensureFile(void *context, const char *name, int size)
{
    // Creating the file is a side job, so the earlier status is put back and failure shows only in
    // the return value. An existing file is left alone, whatever its size.
    const int saved = g_feio.status;
    int result = FEIO_OK;
    if (!FEIO_fileExists(context, name))
        result = FEIO_writeRegion(context, name, nullptr, 0, 0, size);
    g_feio.status = saved;
    return result;
}

int FEIO_deleteFile(void *context, const char *name)
{
    const char *path = FEIO_resolve(name);
    // A file that is not there is as good as deleted.
    const int ok = path && (!FEIO_fileExists(context, name) || deletefile(path));
    g_feio.status = ok ? FEIO_OK : FEIO_BAD_DATA;
    return g_feio.status;
}

int FEIO_fileExists(void *, const char *name)
{
    const char *path = FEIO_resolve(name);
    return path && FILE_exists(path) ? 1 : 0;
}

// ---------------------------------------------------------------- load and apply

int FEIO_loadSettings(void *context, int mask)
{
    if (isNetworkGame())
        return FEIO_NETWORK_GAME;
    ensureTmRecord();
    if (!g_feio.settings) {
        if (!ensureSettings())
            return FEIO_BAD_DATA;
        TM_buildRecordTeams();
    }
    g_feio.status = FEIO_OK;
    int result = FEIO_OK;
    // A settings file of another size is not read (its regions are at
    // fixed offsets); it is said, and the next save makes it whole again.
    const char *path = FEIO_resolve(FEIO_getProfileFileName());
    // A missing file gives -1 and passes the size test, so that FEIO_readRegion below reports it
    // as unreadable without the message about a wrong size.
    const int size = path && FILE_exists(path) ? FILE_trygetsize(path) : -1;
    if (size >= 0 && size != FEIO_FILE_BYTES) {
        PRINT_print(PRINT_ALERT, "FEIO: the settings file %s is %d bytes, not %d; it is not read\n", path, size,
                    FEIO_FILE_BYTES);
        g_feio.status = FEIO_CANNOT_READ;
        g_feio.profileExists = 0;
        return g_feio.status;
    }
    uint8_t *block = FEIO_readRegion(context, FEIO_getProfileFileName(), FEIO_SETTINGS_OFFSET, FEIO_SETTINGS_BYTES, 0);
    if (!block) {
        g_feio.profileExists = 0;
        return g_feio.status;
    }
    std::memcpy(settings(), block, FEIO_SETTINGS_BYTES);
    MEM_free(block);
    uint8_t *s = settings();

    if (mask & FEIO_LOAD_TEAMS) {
        const int check = headerCheck(s + BUF_HEADER);
        g_feio.status = check;
        if (check == FEIO_OK)
            applyHeader(s + BUF_HEADER);
        else if (check == FEIO_BAD_CHECKSUM) {
            result = FEIO_BAD_CHECKSUM;
            PRINT_print(PRINT_ALERT, "FEIO: the team choice of the settings file is damaged (checksum); not applied\n");
        }
    }
    if (mask & FEIO_LOAD_OPTIONS) {
        const int check = optionsCheck(s + BUF_OPTIONS);
        g_feio.status = check;
        if (check == FEIO_OK)
            applyOptions(s + BUF_OPTIONS);
        else if (check == FEIO_BAD_CHECKSUM) {
            result = FEIO_BAD_CHECKSUM;
            PRINT_print(PRINT_ALERT, "FEIO: the options of the settings file are damaged (checksum); not applied\n");
        }
    }
    if (mask & FEIO_LOAD_REWARDS) {
        applyRewards(s + BUF_REWARDS);
        g_feio.status = FEIO_OK;
    }
    if (mask & FEIO_LOAD_TM_RECORD) {
        applyTmRecord(s + BUF_TM_RECORD);
        g_feio.status = FEIO_OK;
    }
    if (mask & FEIO_LOAD_CUSTOM_CUPS) {
        applyCustomCups(s + BUF_CUSTOM_CUPS);
        g_feio.status = FEIO_OK;
    }
    if (mask & FEIO_LOAD_DB_EDITS) {
        // The edits are laid over a database brought back to its files' state. Without this,
        // earlier changes that the file does not mention would remain.
        resetDatabase();
        if (applyEditSections(s + BUF_DB_EDITS) == FEIO_BAD_CHECKSUM)
            result = FEIO_BAD_CHECKSUM;
    }
    // The date stamp: its checksum word stays 0 in the buffer.
    uint8_t *stamp = s + BUF_STAMP;
    const uint32_t stored = bytes::getLE32(stamp + STAMP_CRC);
    bytes::putLE32(stamp + STAMP_CRC, 0);
    // A stamp of nothing but zeros, as eraseProfile leaves it in the file, counts as absent rather
    // than damaged, whatever checksum zeros produce. Other stamps must match their stored sum.
    if (stored != stampCrc(stamp) && !(stored == 0 && allZero(stamp, FEIO_STAMP_BYTES))) {
        result = FEIO_BAD_CHECKSUM;
        PRINT_print(PRINT_ALERT, "FEIO: the date stamp of the settings file is damaged (checksum)\n");
    }
    // Reached even when a region was damaged: the flags say that a settings file was read, and the
    // result says whether it was intact.
    g_feio.profileExists = g_feio.profileSaved = g_feio.optionsSaved = 1;
    return result;
}

// Applies a buffer in the settings layout without reading the file. Here a header or options
// region that fails its check for whatever reason, a missing magic included, gives
// FEIO_BAD_CHECKSUM, whereas FEIO_loadSettings passes over a missing magic. The remaining regions
// are applied even so.
int FEIO_applySettings(const uint8_t *buffer)
{
    if (!buffer)
        return FEIO_BAD_CHECKSUM;
    int result = FEIO_OK;
    if (optionsCheck(buffer + BUF_OPTIONS) == FEIO_OK)
        applyOptions(buffer + BUF_OPTIONS);
    else
        result = FEIO_BAD_CHECKSUM;
    if (headerCheck(buffer + BUF_HEADER) == FEIO_OK)
        applyHeader(buffer + BUF_HEADER);
    else
        result = FEIO_BAD_CHECKSUM;
    applyRewards(buffer + BUF_REWARDS);
    applyTmRecord(buffer + BUF_TM_RECORD);
    applyCustomCups(buffer + BUF_CUSTOM_CUPS);
    if (applyEditSections(buffer + BUF_DB_EDITS) == FEIO_BAD_CHECKSUM)
        result = FEIO_BAD_CHECKSUM;
    return result;
}

void FEIO_captureOptions()
{
    if (!ensureSettings())
        return;
    GameOptions *current = OPTIONS_getCurrent();
    // The magic lies inside the checksummed range, so it is set before the sum is made. The live
    // options get the magic and the sum too, and the buffer receives an exact copy of them.
    OPTIONS_setMagic(current, FEIO_MAGIC);
    OPTIONS_setChecksum(current, 0);
    OPTIONS_setChecksum(current, optionsCrc(current->bytes));
    std::memcpy(settings() + BUF_OPTIONS, current->bytes, FEIO_OPTIONS_BYTES);
}

void FEIO_captureHeader()
{
    if (!ensureSettings())
        return;
    uint8_t *h = settings() + BUF_HEADER;
    bytes::putLE32(h + 4, FEIO_MAGIC);
    bytes::putLE16(h + 8, (uint16_t)MATCHSETUP_getGroup(0));
    bytes::putLE16(h + 10, (uint16_t)MATCHSETUP_getTeam(0));
    bytes::putLE16(h + 12, (uint16_t)MATCHSETUP_getGroup(1));
    bytes::putLE16(h + 14, (uint16_t)MATCHSETUP_getTeam(1));
    // Computed last, because it covers the magic and the four ids written above.
    bytes::putLE32(h, MEM_crc16(h + 4, FEIO_HEADER_BYTES - 4));
}

void FEIO_captureRewards()
{
    if (ensureSettings())
        FESCR_rewards_pack(settings() + BUF_REWARDS);
}

void FEIO_captureCustomCups()
{
    if (ensureSettings())
        if (const uint8_t *data = FESCR_cccreat_getData())
            std::memcpy(settings() + BUF_CUSTOM_CUPS, data, FEIO_CUSTOM_CUP_BYTES);
}

// Refreshes only the buffer, and only the options, the team choice and the ten database sections.
// Rewards, cups, the trophy record and the stamp keep what the buffer already held. The file is
// not written.
void FEIO_captureSettings()
{
    FEIO_captureOptions();
    FEIO_captureHeader();
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        FEIO_snapshotDbSection(1 << i);
}

int FEIO_endCompetition()
{
    if (!g_feio.competitionActive)
        return 0;
    // The flag is cleared first, so a second call does nothing and returns 0. The player
    // statistics are emptied, and then the game is set back to whatever the settings buffer holds.
    g_feio.competitionActive = 0;
    DB_clearTable(DB_table(DBT_PLAYER_STATS));
    return FEIO_applySettings(settings());
}

// ---------------------------------------------------------------- region jobs

int FEIO_writeOptions(void *context)
{
    FEIO_captureOptions();
    if (settings())
        writeSettingsRegion(context, BUF_OPTIONS, FEIO_OPTIONS_BYTES);
    return 0;
}

int FEIO_writeHeader(void *context)
{
    FEIO_captureHeader();
    if (settings())
        writeSettingsRegion(context, BUF_HEADER, FEIO_HEADER_BYTES);
    return 0;
}

int FEIO_writeStamp(void *context)
{
    if (!ensureSettings())
        return 0;
    g_feio.profileExists = 1;
    stampInto(settings() + BUF_STAMP);
    writeSettingsRegion(context, BUF_STAMP, FEIO_STAMP_BYTES);
    return 0;
}

int FEIO_writeRewards(void *context)
{
    FEIO_captureRewards();
    if (settings())
        writeSettingsRegion(context, BUF_REWARDS, FEIO_REWARD_BYTES);
    return 0;
}

int FEIO_writeTmRecord(void *context)
{
    if (!ensureSettings())
        return 0;
    // If no trophy record can be had, the region is written with what the buffer already contains.
    if (ensureTmRecord())
        TM_packRecord(TM_getRecord(), settings() + BUF_TM_RECORD);
    writeSettingsRegion(context, BUF_TM_RECORD, FEIO_TM_RECORD_BYTES);
    return 0;
}

int FEIO_writeCustomCups(void *context)
{
    FEIO_captureCustomCups();
    if (settings())
        writeSettingsRegion(context, BUF_CUSTOM_CUPS, FEIO_CUSTOM_CUP_BYTES);
    return 0;
}

// The block belongs to the caller and is only returned after its magic and checksum have passed.
// Nothing is applied to the game or copied into the settings buffer.
uint8_t *FEIO_readOptions(void *context)
{
    uint8_t *block = readSettingsRegion(context, BUF_OPTIONS, FEIO_OPTIONS_BYTES);
    if (!block)
        return nullptr;
    const int check = optionsCheck(block);
    return check == FEIO_OK ? block : refuseRegion(block, check, "options");
}

uint8_t *FEIO_readHeader(void *context)
{
    uint8_t *block = readSettingsRegion(context, BUF_HEADER, FEIO_HEADER_BYTES);
    if (!block)
        return nullptr;
    const int check = headerCheck(block);
    return check == FEIO_OK ? block : refuseRegion(block, check, "team choice");
}

uint8_t *FEIO_readStamp(void *context)
{
    uint8_t *block = readSettingsRegion(context, BUF_STAMP, FEIO_STAMP_BYTES);
    if (!block)
        return nullptr;
    return bytes::getLE32(block + STAMP_CRC) == stampCrc(block) ? block
                                                                : refuseRegion(block, FEIO_BAD_CHECKSUM, "date stamp");
}

// This region and the next two are returned without a check by this code, so a non-null block only
// means that the bytes could be read.
uint8_t *FEIO_readRewards(void *context) { return readSettingsRegion(context, BUF_REWARDS, FEIO_REWARD_BYTES); }
uint8_t *FEIO_readTmRecord(void *context) { return readSettingsRegion(context, BUF_TM_RECORD, FEIO_TM_RECORD_BYTES); }
uint8_t *FEIO_readCustomCups(void *context)
{
    return readSettingsRegion(context, BUF_CUSTOM_CUPS, FEIO_CUSTOM_CUP_BYTES);
}

void FEIO_applyStamp(const uint8_t *stamp)
{
    if (stamp && ensureSettings())
        std::memcpy(settings() + BUF_STAMP, stamp, FEIO_STAMP_BYTES);
}

// ---------------------------------------------------------------- whole profile

namespace {

// Chooses between two ways of erasing. If a directory slot has status FEIO_OK, the file must stay
// for its directory, and only the settings after it are zeroed; otherwise the whole file is
// deleted. The buffer's stamp flags are cleared only when that succeeded.
int eraseProfile(void *context)
{
    bool present = false;
    uint8_t *infoArea = FESCR_load_getSlotInfoArea();
    for (int n = 0; n < FEIO_SLOTS; n++) {
        const uint8_t *slot = FEIO_getSlot(n);
        if (slot && (int32_t)bytes::getLE32(slot + FEIO_SLOT_STATUS) == FEIO_OK) {
            // The slot's details are copied to the place of the same index, so slot 3 lands at 3 *
            // FEIO_SLOT_INFO_BYTES even when the slots before it are empty.
            if (infoArea)
                std::memcpy(infoArea + n * FEIO_SLOT_INFO_BYTES, slot + FEIO_SLOT_HOME, FEIO_SLOT_INFO_BYTES);
            present = true;
        }
    }
    if (present) {
        // The directory stays; everything after it becomes zero.
        uint8_t *zeros = (uint8_t *)MEM_alloc("tmpcrf", FEIO_SETTINGS_BYTES, 0);
        if (!zeros) {
            g_feio.status = FEIO_CANNOT_WRITE;
            return g_feio.status;
        }
        std::memset(zeros, 0, FEIO_SETTINGS_BYTES);
        FEIO_writeRegion(context, FEIO_getProfileFileName(), zeros, FEIO_SETTINGS_OFFSET, FEIO_SETTINGS_BYTES,
                         FEIO_FILE_BYTES);
        MEM_free(zeros);
        if (g_feio.status == FEIO_OK)
            g_feio.profileExists = 1;
    } else {
        FEIO_deleteFile(context, FEIO_getProfileFileName());
        if (g_feio.status == FEIO_OK)
            g_feio.profileExists = 0;
    }
    if (g_feio.status == FEIO_OK) {
        if (ensureSettings()) {
            bytes::putLE32(settings() + BUF_STAMP + STAMP_AUTOSAVE, 0);
            bytes::putLE32(settings() + BUF_STAMP + STAMP_PRESENT, 0);
        }
        g_feio.profileSaved = 0;
    }
    return g_feio.status;
}

} // namespace

// Runs sixteen region jobs: options, header, ten sections, stamp, rewards, trophy record and cups.
// Each write that goes through replaces the whole file, so an interruption between jobs leaves a
// complete file with some regions new and others old. The return value is FEIO_OK even without a
// buffer; only the erase path returns the status.
int FEIO_saveProfile(void *context, int erase)
{
    if (erase)
        return eraseProfile(context);
    if (!ensureSettings()) {
        g_feio.status = FEIO_BAD_DATA;
        return FEIO_OK;
    }
    FEIO_writeOptions(context);
    FEIO_writeHeader(context);
    for (int flag : kSaveOrder)
        FEIO_writeDbSection(context, flag);
    FEIO_writeStamp(context);
    FEIO_writeRewards(context);
    FEIO_writeTmRecord(context);
    FEIO_writeCustomCups(context);
    return FEIO_OK;
}

int FEIO_loadProfile(void *context, int erase)
{
    return erase ? eraseProfile(context) : FEIO_loadSettings(context, FEIO_LOAD_ALL);
}

int FEIO_reloadProfile(void *context) { return FEIO_loadSettings(context, FEIO_LOAD_ALL); }

// ---------------------------------------------------------------- database sections

int FEIO_snapshotDbSection(int flag)
{
    if (!ensureSettings())
        return FEIO_BAD_DATA;
    return FEIO_snapshotDbSectionInto(settings() + BUF_DB_EDITS, flag);
}

int FEIO_writeDbSection(void *context, int flag)
{
    const int size = FEIO_sectionSize(flag);
    // An unknown flag has no size and is ignored, with the status left unchanged.
    if (size < 0)
        return 0;
    const int crc = FEIO_snapshotDbSection(flag);
    if (crc < 0) {
        // Too large for its section (or no memory): the file keeps the old
        // section.
        g_feio.status = FEIO_CANNOT_WRITE;
        return 0;
    }
    writeSettingsRegion(context, BUF_DB_EDITS + FEIO_sectionOffset(flag), size);
    return 0;
}

uint8_t *FEIO_readDbSection(void *context, int flag)
{
    const int size = FEIO_sectionSize(flag);
    if (size < 0) {
        g_feio.status = FEIO_CANNOT_READ;
        return nullptr;
    }
    const int offset = FEIO_sectionOffset(flag);
    uint8_t *block = readSettingsRegion(context, BUF_DB_EDITS + offset, size);
    if (!block)
        return nullptr;
    // The block is one section: check it as the first section of an area
    // laid out like the edit area.
    const char *why = "";
    uint8_t *area = (uint8_t *)MEM_alloc("FEIOread", offset + size, 0);
    // Starts as a failure, so that a block which could not be checked for lack of memory is
    // refused as well.
    int check = FEIO_CANNOT_READ;
    if (area) {
        // The section goes to its usual offset because the check looks for it by flag. A section
        // of 100 bytes at offset 300 needs an area of 400 bytes, of which only 300 to 399 are
        // filled.
        std::memcpy(area + offset, block, (size_t)size);
        check = FEIO_checkDbSection(area, flag, &why);
        MEM_free(area);
    }
    if (check == FEIO_OK) {
        g_feio.status = FEIO_OK;
        return block;
    }
    MEM_free(block);
    // Anything but a checksum failure is reported as FEIO_CANNOT_READ, including the case where
    // the area could not be allocated.
    g_feio.status = check == FEIO_BAD_CHECKSUM ? FEIO_BAD_CHECKSUM : FEIO_CANNOT_READ;
    return nullptr;
}

// ---------------------------------------------------------------- storage

int FEIO_isStorageReady() { return 1; }
// Clears the status without looking at the disk; FEIO_resetStatus is the call that tests the
// user's directory.
int FEIO_prepareStorage(int)
{
    g_feio.status = FEIO_OK;
    return 1;
}
// Storage is available while the user's directory is there to be written
// (made when missing); otherwise the device is in error (-13).
int FEIO_resetStatus(int)
{
    g_feio.status = USERDIR_make() ? FEIO_OK : FEIO_DEVICE_ERROR;
    return g_feio.status;
}
// "Formatting" the store makes the user's directory.
int FEIO_formatStorage(int)
{
    g_feio.status = USERDIR_make() ? FEIO_OK : FEIO_DEVICE_ERROR;
    return g_feio.status;
}
int FEIO_getStatus() { return g_feio.status; }
int FEIO_getFreeSpace(int) { return 8388608; }
// The sizes here are fixed figures and nothing is measured. An active competition raises the
// answer from 106 to 145, which is also the maximum given below.
int FEIO_getRequiredKb() { return g_feio.competitionActive ? 145 : 106; }
int FEIO_getCompetitionKb() { return g_feio.competitionActive ? 145 : 0; }
int FEIO_getMaxRequiredKb() { return 145; }
int FEIO_getProfileKb(int, int) { return 101; }
int FEIO_isStorageBusy() { return 0; }
void FEIO_markStorageBusy(int) {}
// Devices count from 0 and labels from 1, so device 2 is shown as 3. Outside 0 to 3 the label is
// an empty string, not null.
const char16_t *FEIO_getDeviceLabel(int device)
{
    static const char16_t *const labels[4] = {u"1", u"2", u"3", u"4"};
    return device >= 0 && device < 4 ? labels[device] : u"";
}

// ---------------------------------------------------------------- flags

int FEIO_getGameSaved() { return g_feioGameSaved; }
void FEIO_setGameSaved(int value) { g_feioGameSaved = value; }
int FEIO_getProfileExists() { return g_feio.profileExists; }
void FEIO_setProfileExists(int value) { g_feio.profileExists = value; }
int FEIO_getProfileSaved() { return g_feio.profileSaved; }
void FEIO_setProfileSaved(int value) { g_feio.profileSaved = value; }
int FEIO_getOptionsSaved() { return g_feio.optionsSaved; }
void FEIO_setOptionsSaved(int value) { g_feio.optionsSaved = value; }
void FEIO_setAutosavePending(int value) { g_feio.autosavePending = value; }
int FEIO_getAutosavePending() { return g_feio.autosavePending; }
// Only sets the flag. It is cleared by FEIO_endCompetition, which also restores the settings, or
// by FEIO_initList when the list is set up anew.
void FEIO_setCompetitionActive() { g_feio.competitionActive = 1; }
int FEIO_isCompetitionActive() { return g_feio.competitionActive; }

void FEIO_setCurrentGame(int autosave, int slot, void *owner)
{
    g_feio.currentAutosave = autosave;
    g_feio.currentSlot = slot;
    g_feio.currentOwner = owner;
}

int FEIO_getGameAutosave() { return g_feio.currentAutosave; }
int FEIO_getCurrentGameSlot() { return g_feio.currentSlot; }
void *FEIO_getCurrentGameOwner() { return g_feio.currentOwner; }

// Reads the flag from the buffer without allocating one; with no buffer the answer is 0.
int FEIO_getStampPresent()
{
    return g_feio.settings ? (int)bytes::getLE32(g_feio.settings + BUF_STAMP + STAMP_PRESENT) : 0;
}

void FEIO_setStampPresent(int value)
{
    if (ensureSettings())
        bytes::putLE32(settings() + BUF_STAMP + STAMP_PRESENT, (uint32_t)value);
}

int FEIO_getAutosave()
{
    return g_feio.settings ? (int)bytes::getLE32(g_feio.settings + BUF_STAMP + STAMP_AUTOSAVE) : 0;
}

// Changes the buffer only and leaves the stamp's checksum as it was. The value reaches the file
// with the next FEIO_writeStamp, which also renews the sum.
void FEIO_setAutosave(int value)
{
    if (ensureSettings())
        bytes::putLE32(settings() + BUF_STAMP + STAMP_AUTOSAVE, (uint32_t)value);
}

const char16_t *FEIO_getDateText() { return kDateText; }

// ---------------------------------------------------------------- link file

void FEIO_importLinkFile()
{
    g_feio.status = FEIO_OK;
    void *context = nullptr;
    uint8_t *block = FEIO_readRegion(context, FEIO_getFileName(context, 0, FEIO_NAME_LINK), 0,
                                     FEIO_TM_RECORD_BYTES, 0);
    if (!block)
        return; // no link file (or one shorter than a record): status -7
    if (ensureTmRecord()) {
        TMRecord rec;
        // The current trophy record is replaced only by one that unpacked completely. Otherwise it
        // stays as it was and the status becomes FEIO_CANNOT_READ.
        if (TM_unpackRecord(block, &rec))
            *TM_getRecord() = rec;
        else {
            PRINT_print(PRINT_ALERT, "FEIO: the link file's trophy record lists more teams than it has room for\n");
            g_feio.status = FEIO_CANNOT_READ;
        }
    }
    MEM_free(block);
}

void FEIO_importLink() { FEIO_importLinkFile(); }
