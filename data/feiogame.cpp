// Saved games and the game-info directory of the user-file layer.
//
// A game is written under a temporary name first, then its directory slot,
// then renamed into place; a load that finds the slot matching the temporary
// file instead of the game file completes the rename. So a failure or a
// crash at any point leaves the old or the new game loadable.
#include "data/feio.h"

#include "cmn/bytes.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/dbteam.h"
#include "data/feiostate.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "pc/file.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmstate.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The bounds check for all directory access by number. It gives null while no directory is
// allocated or when n is out of range, so callers test the result. A slot has the same offset, n *
// FEIO_SLOT_BYTES, in memory and in the profile file.
uint8_t *slotAt(int n) { return g_feio.directory && n >= 0 && n < FEIO_SLOTS ? g_feio.directory + n * FEIO_SLOT_BYTES : nullptr; }

// Read back as signed, so that a negative status survives being stored as an unsigned word.
int32_t slotStatus(const uint8_t *slot) { return (int32_t)bytes::getLE32(slot + FEIO_SLOT_STATUS); }
void setSlotStatus(uint8_t *slot, int status) { bytes::putLE32(slot + FEIO_SLOT_STATUS, (uint32_t)status); }

// The zero magic makes FEIO_loadGame refuse the slot, and the status is what FEIO_getGameInfo
// reports. Other fields keep their bytes, and the profile file is unchanged until the caller
// writes the slot.
void markEmpty(uint8_t *slot)
{
    bytes::putLE32(slot + FEIO_SLOT_MAGIC, 0);
    setSlotStatus(slot, FEIO_CANNOT_READ);
}

// Has to be stored anew after any change to the info part, since FEIO_updateGameInfo rejects a
// slot whose sum differs.
uint32_t infoCrc(const uint8_t *slot) { return MEM_crc16(slot + FEIO_SLOT_HOME, FEIO_SLOT_INFO_BYTES); }

// The lengths a slot may carry: the save block's, and a snapshot that fits
// the game file after it.
bool lengthsFit(const uint8_t *slot)
{
    const uint32_t tm = bytes::getLE32(slot + FEIO_SLOT_TM_LENGTH);
    const uint32_t snapshot = bytes::getLE32(slot + FEIO_SLOT_SNAPSHOT_LENGTH);
    return tm == FEIO_TM_SAVE_BYTES && snapshot >= FEIO_SNAPSHOT_HEADER && snapshot <= FEIO_SNAPSHOT_ROOM;
}

// Id 0 and an id the database does not know both give an empty name.
void teamName(uint16_t id, uint8_t *field)
{
    TeamInfo info{};
    const bool found = id && DB_getTeam(&info, id, 0);
    FEIO_putWide(field, found ? info.name : u"", 23, 15);
}

// Saving, loading and erasing all depend on the same suffix: it is how a load finds a save that
// stopped before its rename.
std::string tempName(const char *gameName) { return std::string(gameName) + ".new"; }

// Moves a game from its temporary name into place: 1 when done.
int renameIntoPlace(const std::string &temp, const std::string &gameName)
{
    const char *resolved = FEIO_resolve(temp.c_str());
    const std::string from = resolved ? resolved : ""; // the next resolve reuses the buffer
    const char *to = FEIO_resolve(gameName.c_str());
    return !from.empty() && to && renamefile(from.c_str(), to);
}

// The info part of the current competition at field offsets relative to the
// slot (info points at slot byte 0).
void fillInfo(uint8_t *slot)
{
    ZDTM_CUP *cup = FETM_getContext();
    uint16_t home = 0, away = 0;
    // The ids start at 0, so a side that is not filled in gets an empty name.
    TM_getCurrentFixture(cup, &home, &away);
    teamName(home, slot + FEIO_SLOT_HOME);
    teamName(away, slot + FEIO_SLOT_AWAY);
    const int type = TM_getCupType(cup);
    bytes::putLE32(slot + FEIO_SLOT_TYPE, (uint32_t)type);
    const int stage = TM_getStageKind(cup, 0);
    bytes::putLE32(slot + FEIO_SLOT_STAGE, (uint32_t)stage);
    bytes::putLE32(slot + FEIO_SLOT_STAGE2, (uint32_t)stage);
    char16_t label[33] = {};
    FEIO_getCompetitionLabel(type, label);
    FEIO_putWide(slot + FEIO_SLOT_LABEL, label, 33, 32);
    FEIO_putWide(slot + FEIO_SLOT_NAME, TM_getCupName(cup), 34, 33);
}

// Reads a game file into a 149,036-byte block: the bytes it has (a shorter
// file leaves zeros after them). Null when it cannot be read.
uint8_t *readGameFile(const char *name)
{
    const char *path = FEIO_resolve(name);
    int size = 0;
    void *file = path ? FILE_tryloadallocsize(path, &size, 0) : nullptr;
    if (!file)
        return nullptr;
    uint8_t *block = (uint8_t *)MEM_alloc("gameData", FEIO_GAME_BYTES, 0);
    if (block) {
        // Gives a short file known bytes after its end; the data checksum then decides whether the
        // game is whole.
        std::memset(block, 0, FEIO_GAME_BYTES);
        // A file longer than a game is cut to the block.
        std::memcpy(block, file, (size_t)(size < FEIO_GAME_BYTES ? size : FEIO_GAME_BYTES));
    }
    FILE_free(file);
    return block;
}

// Sums the save block and the snapshot behind it, but not the padding after them. It has no bounds
// check of its own: lengthsFit must have passed for the slot, or the sum could run past the image.
uint32_t dataCrc(const uint8_t *image, const uint8_t *slot)
{
    const uint32_t n = bytes::getLE32(slot + FEIO_SLOT_TM_LENGTH) + bytes::getLE32(slot + FEIO_SLOT_SNAPSHOT_LENGTH);
    return MEM_crc16(image, (int)n);
}

// The user's stored edits back over the database after a load that could
// not go ahead once the database had been reloaded.
void restoreUserEdits()
{
    const uint8_t *area = FEIO_getSettingsBuffer();
    if (!area)
        return;
    // The buffer begins at FEIO_SETTINGS_OFFSET, so the position of the edits has to be made
    // relative to that.
    area += FEIO_AT_DB_EDITS - FEIO_SETTINGS_OFFSET;
    // One section per call, because FEIO_applyDbSections stops at the first bad checksum and would
    // leave the sections after it without their edits.
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        FEIO_applyDbSections(1 << i, area);
}

// Returns the result of deleting the game file itself; that of the temporary file is ignored, as
// there is normally none. The slot in memory is emptied in either case, the one on disk only after
// the game file has gone.
int eraseGame(void *context, int n, bool ensureProfile)
{
    uint8_t *slot = slotAt(n);
    const char *name = FEIO_getFileName(context, n, FEIO_NAME_GAME);
    const std::string temp = tempName(name);
    // Goes before the game file. Left until last, a stop between the two deletions could leave a
    // temporary file matching the slot, and the next load would bring the erased game back.
    FEIO_deleteFile(context, temp.c_str());
    const int deleted = FEIO_deleteFile(context, FEIO_getFileName(context, n, FEIO_NAME_GAME));
    if (slot)
        markEmpty(slot);
    if (deleted != FEIO_OK || !slot)
        return deleted;
    if (ensureProfile && FEIO_ensureFile(context, FEIO_getProfileFileName(), FEIO_FILE_BYTES) != FEIO_OK) {
        g_feio.status = FEIO_CANNOT_WRITE;
        return deleted;
    }
    FEIO_writeRegion(context, FEIO_getProfileFileName(), slot, n * FEIO_SLOT_BYTES, FEIO_SLOT_BYTES, FEIO_FILE_BYTES);
    return deleted;
}

} // namespace

// Points into the shared directory, so the caller must not free it, and writing through it changes
// the directory itself. Null for a bad number or without a directory.
uint8_t *FEIO_getSlot(int slot) { return slotAt(slot); }

// The field must hold 33 units: up to 32 characters and the closing zero. Type 5 gives the name of
// group 13 and a blank, type 28 gives text 5842 alone, and type 32 the current competition's own
// name.
void FEIO_getCompetitionLabel(int type, char16_t *field)
{
    if (!field)
        return;
    struct Row {
        int type;
        int kind; // 0 group + blank, 1 text, 2 text + blank, 3 own name
        int id;
    };
    static const Row rows[] = {
        {5, 0, 13},    {6, 0, 19},    {7, 0, 16},    {8, 0, 31},    {9, 0, 25},    {10, 0, 50},   {11, 0, 53},
        {12, 0, 39},   {13, 0, 4},    {14, 0, 189},  {15, 0, 56},   {16, 0, 28},   {17, 0, 80},   {18, 0, 41},
        {19, 0, 10},   {20, 0, 83},   {22, 0, 1369}, {23, 0, 44},   {24, 0, 976},  {26, 0, 7},    {27, 0, 22},
        {38, 0, 84},   {39, 0, 86},   {40, 0, 83},   {41, 0, 89},   {42, 0, 90},   {43, 0, 200},  {49, 0, 175},
        {50, 0, 171},  {51, 0, 163},  {52, 0, 168},  {53, 0, 159},  {54, 0, 180},  {55, 0, 185},  {28, 1, 5842},
        {29, 1, 5311}, {30, 1, 5317}, {31, 1, 5320}, {35, 1, 6082}, {36, 1, 3231}, {37, 1, 3230}, {56, 1, 6075},
        {58, 1, 178},  {44, 2, 7320}, {45, 2, 7320}, {46, 2, 7320}, {32, 3, 0},    {33, 3, 0},    {47, 3, 0},
        {48, 3, 0},
    };
    // The fallback for a type without a row, such as 21: text 6101 with no blank.
    Row row = {type, 1, 6101};
    for (const Row &r : rows)
        if (r.type == type)
            row = r;
    const char16_t *text = u"";
    GroupInfo group{};
    if (row.kind == 0)
        text = DB_getGroup(&group, (uint32_t)row.id) ? group.name : u"";
    else if (row.kind == 3)
        text = TM_getCupName(FETM_getContext());
    else
        text = TEXT_get(row.id);
    int i = 0;
    for (; text && text[i] && i < 32; i++)
        field[i] = text[i];
    // The blank is added only where it fits. A name of 31 characters gets it at index 31 and the
    // zero at 32; one of 32 characters goes without, so the zero never falls outside the field.
    if ((row.kind == 0 || row.kind == 2) && i < 32)
        field[i++] = u' ';
    field[i] = 0;
}

// Clears the whole record first, so the lengths, checksums and status are zero until
// FEIO_writeGame sets them. It also makes this slot the current game, beyond filling the record.
void FEIO_fillGameInfo(uint8_t *record, int autosave, int slot, void *owner)
{
    if (!record)
        return;
    std::memset(record, 0, FEIO_SLOT_BYTES);
    bytes::putLE32(record + FEIO_SLOT_MAGIC, FEIO_MAGIC);
    bytes::putLE32(record + FEIO_SLOT_AUTOSAVE, (uint32_t)autosave);
    fillInfo(record);
    FEIO_putWide(record + FEIO_SLOT_DATE, FEIO_getDateText(), 17, 16);
    FEIO_setCurrentGame(autosave, slot, owner);
}

void FEIO_fillCurrentInfo(uint8_t *info)
{
    if (!info)
        return;
    // fillInfo writes at slot offsets, so a scratch slot is filled and just its info part copied
    // out. The caller's buffer needs FEIO_SLOT_INFO_BYTES. No date is set here.
    uint8_t slot[FEIO_SLOT_BYTES] = {};
    fillInfo(slot);
    std::memcpy(info, slot + FEIO_SLOT_HOME, FEIO_SLOT_INFO_BYTES);
}

// Everything is built and checked in memory before the first write to disk. The returned status is
// also left in g_feio.status.
int FEIO_writeGame(void *context, int n)
{
    uint8_t *slot = slotAt(n);
    if (!slot) {
        g_feio.status = FEIO_BAD_DATA;
        return g_feio.status;
    }
    uint8_t previous[FEIO_SLOT_BYTES];
    std::memcpy(previous, slot, sizeof previous);
    // The flag is carried over from the slot into the new record, so FEIO_setSlotAutosave has to
    // be called before the save to take effect.
    const int autosave = (int)bytes::getLE32(slot + FEIO_SLOT_AUTOSAVE);

    uint8_t *record = (uint8_t *)MEM_alloc("svdata", FEIO_SLOT_BYTES, 0);
    uint8_t *save = (uint8_t *)MEM_alloc("svtmp", FEIO_TM_SAVE_BYTES, 0);
    int snapshotSize = 0;
    // All sections are stored, so the size depends on how much the user has changed and is checked
    // against the room below.
    uint8_t *snapshot = FEIO_serialiseDb(&snapshotSize, -1);
    uint8_t *image = (uint8_t *)MEM_alloc("gameData", FEIO_GAME_BYTES, 0);
    int status = FEIO_OK;
    // The tests run in this order because each later one uses the blocks that this one proves are
    // there.
    if (!record || !save || !snapshot || !image)
        status = FEIO_BAD_DATA;
    else if (snapshotSize > FEIO_SNAPSHOT_ROOM) {
        PRINT_print(PRINT_ALERT, "FEIO: the database changes (%d bytes) do not fit a saved game (%d bytes)\n",
                    snapshotSize, FEIO_SNAPSHOT_ROOM);
        status = FEIO_CANNOT_WRITE;
    } else if (TM_saveState(FETM_getContext(), save, OPTIONS_getCurrent(), FEIO_OPTIONS_BYTES, FEIO_TM_SAVE_BYTES) !=
               FEIO_TM_SAVE_BYTES)
        status = FEIO_BAD_DATA;
    else if (TM_checkSaveBlock(save) < 0) {
        // Never a game that could not be loaded back.
        PRINT_print(PRINT_ALERT, "FEIO: game %d is not written: its competition could not be loaded back\n", n);
        status = FEIO_BAD_DATA;
    }
    if (status == FEIO_OK) {
        FEIO_fillGameInfo(record, autosave, n, context);
        bytes::putLE32(record + FEIO_SLOT_TM_LENGTH, FEIO_TM_SAVE_BYTES);
        bytes::putLE32(record + FEIO_SLOT_SNAPSHOT_LENGTH, (uint32_t)snapshotSize);
        // The file always has its full length; zeros fill the space between the snapshot and the
        // end.
        std::memset(image, 0, FEIO_GAME_BYTES);
        std::memcpy(image, save, FEIO_TM_SAVE_BYTES);
        std::memcpy(image + FEIO_TM_SAVE_BYTES, snapshot, (size_t)snapshotSize);
        // Covers exactly the two lengths stored above, so dataCrc gets the same sum when the game
        // is loaded.
        bytes::putLE32(record + FEIO_SLOT_DATA_CRC, MEM_crc16(image, FEIO_TM_SAVE_BYTES + snapshotSize));
        // Must follow FEIO_fillGameInfo, which writes the names, the label and the date that this
        // sum covers.
        bytes::putLE32(record + FEIO_SLOT_INFO_CRC, infoCrc(record));
        setSlotStatus(record, FEIO_OK);

        // The game under its temporary name, then its slot, then the rename.
        const std::string gameName = FEIO_getFileName(context, n, FEIO_NAME_GAME);
        const std::string temp = tempName(gameName.c_str());
        status = FEIO_writeRegion(context, temp.c_str(), image, 0, FEIO_GAME_BYTES, FEIO_GAME_BYTES);
        if (status == FEIO_OK) {
            // The slot changes only once the temporary file is written. From here until the slot
            // is on disk, a failure puts back the bytes kept in previous.
            std::memcpy(slot, record, FEIO_SLOT_BYTES);
            status = FEIO_writeRegion(context, FEIO_getProfileFileName(), slot, n * FEIO_SLOT_BYTES, FEIO_SLOT_BYTES,
                                      FEIO_FILE_BYTES);
            // Without a slot that names it, the temporary file is of no use to a later load.
            if (status != FEIO_OK)
                FEIO_deleteFile(context, temp.c_str());
        }
        if (status == FEIO_OK) {
            // Should the rename fail, the slot already names the temporary
            // file's data and the next load completes it.
            if (!renameIntoPlace(temp, gameName))
                PRINT_print(PRINT_ALERT, "FEIO: %s is left under its temporary name\n", gameName.c_str());
        }
    }
    MEM_free(record);
    MEM_free(save);
    MEM_free(snapshot);
    MEM_free(image);
    if (status != FEIO_OK) {
        // The slot keeps the game it had: nothing on disk has changed for it.
        std::memcpy(slot, previous, sizeof previous);
        PRINT_print(PRINT_ALERT, "FEIO: game %d was not saved (status %d)\n", n, status);
    }
    g_feio.status = status;
    return status;
}

// Erasing here also makes sure the profile file exists before the emptied slot is written; erasing
// through FEIO_loadGame does not.
int FEIO_saveGame(void *context, int slot, int erase)
{
    if (!erase)
        return FEIO_writeGame(context, slot);
    return eraseGame(context, slot, true);
}

// Runs in stages: checks on the files and the slot, then the database, then the competition, then
// the options and the title. Once the database has been reloaded, each failure has to put the
// user's edits back before returning.
int FEIO_loadGame(void *context, int n, int erase)
{
    if (erase)
        return eraseGame(context, n, false);
    uint8_t *slot = slotAt(n);
    const std::string gameName = FEIO_getFileName(context, n, FEIO_NAME_GAME);
    uint8_t *image = readGameFile(gameName.c_str());
    const std::string temp = tempName(gameName.c_str());
    // A missing game file is not yet a failure: when a first save stopped before its rename, the
    // temporary file is the only copy.
    const bool tempThere = FEIO_fileExists(context, temp.c_str());
    if (!image && !tempThere) {
        g_feio.status = FEIO_CANNOT_READ;
        return FEIO_CANNOT_READ;
    }
    // Every check comes before anything is changed.
    int result = FEIO_OK;
    // The lengths must be tested before the branch below, as dataCrc relies on them.
    if (!slot || bytes::getLE32(slot + FEIO_SLOT_MAGIC) != FEIO_MAGIC || !lengthsFit(slot))
        result = FEIO_CANNOT_READ;
    else if (!image || dataCrc(image, slot) != bytes::getLE32(slot + FEIO_SLOT_DATA_CRC)) {
        // A save that stopped before its rename: the slot names the data of
        // the temporary file.
        uint8_t *pending = tempThere ? readGameFile(temp.c_str()) : nullptr;
        if (pending && dataCrc(pending, slot) == bytes::getLE32(slot + FEIO_SLOT_DATA_CRC)) {
            // The result is not needed: the right data is already in memory, and if the rename
            // fails the next load finds the same match and tries again.
            renameIntoPlace(temp, gameName);
            MEM_free(image);
            image = pending;
        } else {
            MEM_free(pending);
            result = FEIO_BAD_DATA;
        }
    }
    // The zeros for a null slot are never used, because such a load already has a failing result.
    const uint32_t tmLength = slot ? bytes::getLE32(slot + FEIO_SLOT_TM_LENGTH) : 0;
    const uint32_t snapshotLength = slot ? bytes::getLE32(slot + FEIO_SLOT_SNAPSHOT_LENGTH) : 0;
    const char *why = "";
    // Its shape now; its deltas against the database once that is reloaded.
    if (result == FEIO_OK && !FEIO_checkDbSnapshot(image + tmLength, snapshotLength, 0, &why)) {
        PRINT_print(PRINT_ALERT, "FEIO: game %d holds a damaged database snapshot: %s\n", n, why);
        result = FEIO_BAD_DATA;
    }
    // Its competition too: a game that cannot be restored whole is refused
    // before anything is changed.
    if (result == FEIO_OK && TM_checkSaveBlock(image) < 0) {
        PRINT_print(PRINT_ALERT, "FEIO: game %d holds a competition that cannot be restored\n", n);
        result = FEIO_BAD_DATA;
    }
    if (result != FEIO_OK) {
        if (result == FEIO_BAD_DATA)
            PRINT_print(PRINT_ALERT, "FEIO: game %d does not match its directory slot (data checksum)\n", n);
        MEM_free(image);
        g_feio.status = result;
        return result;
    }

    // From here on the database is changed. The snapshot holds changes only, so it has to go onto
    // freshly loaded tables and not onto the edits in use until now.
    TEXT_reloadDatabase();
    if (FEIO_applyDbSnapshot(image + tmLength, snapshotLength, FEIO_DB_ALL) != FEIO_OK) {
        // No delta was applied, since the whole snapshot is checked first, so the reloaded
        // database just needs the user's edits again.
        restoreUserEdits();
        MEM_free(image);
        g_feio.status = FEIO_BAD_DATA;
        return FEIO_BAD_DATA;
    }
    uint8_t *save = (uint8_t *)MEM_alloc("svtmp", FEIO_TM_SAVE_BYTES, 0);
    GameOptions saved{};
    // Starts as refused, so that a failed allocation below takes the same way back as a
    // competition that could not be restored.
    int restored = TM_SAVE_REFUSED;
    if (save) {
        std::memcpy(save, image, FEIO_TM_SAVE_BYTES);
        restored = TM_restoreState(FETM_getContext(), save, &saved, FEIO_OPTIONS_BYTES);
        MEM_free(save);
    }
    if (restored < 0) {
        // The competition as it was, and the database with the user's edits.
        PRINT_print(PRINT_ALERT, "FEIO: game %d could not be restored; nothing is loaded\n", n);
        // Here the game's snapshot is already in the tables, so the database must be loaded again
        // before the user's edits go on.
        TEXT_reloadDatabase();
        restoreUserEdits();
        MEM_free(image);
        g_feio.status = FEIO_BAD_DATA;
        return FEIO_BAD_DATA;
    }
    FEIO_setCurrentGame((int)bytes::getLE32(slot + FEIO_SLOT_AUTOSAVE), n, context);
    GameOptions *current = OPTIONS_getCurrent();
    // The saved options replace the current ones only when they carry the magic, and are validated
    // before the copy. Otherwise the current options stay; the two calls after this run in both
    // cases.
    if (OPTIONS_getMagic(&saved) == FEIO_MAGIC) {
        OPTIONS_validate(&saved);
        OPTIONS_copy(&saved, current, 0);
    }
    OPTIONS_derive(current);
    FEIO_applyLanguageAndAudio(current);
    if (char16_t *title = FETM_getTitleText()) {
        for (int i = 0; i < 34; i++)
            title[i] = (char16_t)bytes::getLE16(slot + FEIO_SLOT_NAME + 2 * i);
        // The slot's name may fill all 34 units, so the last is forced to zero to end the text.
        title[33] = 0;
    }
    MEM_free(image);
    g_feio.status = FEIO_OK;
    return FEIO_OK;
}

// Writes the slot as it stands in memory, with its info checksum renewed. The game file and the
// data checksum are not touched, so this serves for changes to the directory entry alone.
int FEIO_writeGameInfo(void *context, int n)
{
    uint8_t *slot = slotAt(n);
    if (!slot) {
        g_feio.status = FEIO_BAD_DATA;
        return g_feio.status;
    }
    bytes::putLE32(slot + FEIO_SLOT_INFO_CRC, infoCrc(slot));
    return FEIO_writeRegion(context, FEIO_getProfileFileName(), slot, n * FEIO_SLOT_BYTES, FEIO_SLOT_BYTES,
                            FEIO_FILE_BYTES);
}

// Returns FEIO_OK even when the directory cannot be read; g_feio.status then holds
// FEIO_CANNOT_READ, and any directory in memory keeps its contents.
int FEIO_updateGameInfo(void *context)
{
    uint8_t *block = FEIO_readRegion(context, FEIO_getProfileFileName(), 0, FEIO_DIRECTORY_BYTES, 0);
    if (!block || !g_feio.directory) {
        MEM_free(block);
        g_feio.status = FEIO_CANNOT_READ;
        return FEIO_OK;
    }
    std::memcpy(g_feio.directory, block, FEIO_DIRECTORY_BYTES);
    MEM_free(block);
    for (int n = 0; n < FEIO_SLOTS; n++) {
        uint8_t *slot = slotAt(n);
        // Both lengths must be nonzero as well as the magic being right; a slot failing this
        // counts as empty, not as damaged, and is reported without a message.
        const bool present = bytes::getLE32(slot + FEIO_SLOT_MAGIC) == FEIO_MAGIC &&
                             bytes::getLE32(slot + FEIO_SLOT_TM_LENGTH) && bytes::getLE32(slot + FEIO_SLOT_SNAPSHOT_LENGTH);
        // The status read from the file is not relied on: each of the three branches sets it
        // afresh from what the slot holds.
        if (present && lengthsFit(slot) && bytes::getLE32(slot + FEIO_SLOT_INFO_CRC) == infoCrc(slot))
            setSlotStatus(slot, FEIO_OK);
        else if (present) {
            PRINT_print(PRINT_ALERT, "FEIO: directory slot %d is damaged (%s)\n", n,
                        lengthsFit(slot) ? "info checksum" : "lengths");
            // The cleared magic stops a load, while the different status lets FEIO_getGameInfo
            // tell a damaged slot from an empty one.
            bytes::putLE32(slot + FEIO_SLOT_MAGIC, 0);
            setSlotStatus(slot, FEIO_BAD_CHECKSUM);
        } else
            markEmpty(slot);
    }
    return FEIO_OK;
}

// Empties the directory in memory only; the games and the profile file stay, and
// FEIO_updateGameInfo reads the slots back.
void FEIO_clearGameInfo()
{
    for (int n = 0; n < FEIO_SLOTS; n++)
        if (uint8_t *slot = slotAt(n))
            markEmpty(slot);
}

// Returns the slot's status and fills info only when that is FEIO_OK, so the caller must test the
// result before using the buffer. With null it just asks for the status.
int FEIO_getGameInfo(int n, uint8_t *info)
{
    const uint8_t *slot = slotAt(n);
    if (!slot)
        return FEIO_CANNOT_READ;
    const int status = slotStatus(slot);
    if (status == FEIO_OK && info)
        std::memcpy(info, slot + FEIO_SLOT_HOME, FEIO_SLOT_INFO_BYTES);
    return status;
}

// Changes memory only. The flag reaches the disk with the next FEIO_writeGame or
// FEIO_writeGameInfo for the slot.
void FEIO_setSlotAutosave(int flag, int n)
{
    if (uint8_t *slot = slotAt(n))
        bytes::putLE32(slot + FEIO_SLOT_AUTOSAVE, (uint32_t)flag);
}

// A bad slot number gives 0, the same as a slot whose flag is not set.
int FEIO_getSlotAutosave(int n)
{
    const uint8_t *slot = slotAt(n);
    return slot ? (int)bytes::getLE32(slot + FEIO_SLOT_AUTOSAVE) : 0;
}
