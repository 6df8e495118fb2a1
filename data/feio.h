// The user-file layer: the user settings file "user\KAVO02" (the last match
// settings, the team choice, rewards, custom cups, the trophy record, the
// user's database edits and the directory of the 20 saved games), saved
// games, the replay list and the link-file import.
//
// The settings file is one file of fixed size made of regions at fixed
// offsets, each read, checked and written on its own, so that one damaged
// region never spoils the others. Every layout is little-endian and is read
// and written field by field. Every write replaces the whole file through the
// file layer's safe save (a temporary file renamed over the old one), so a
// failure or a crash leaves the old or the new file, never a mixture.
//
// Results and the status word: 1 success; -1 refused during a network game;
// -2 cannot delete, no memory, a saved game's data checksum or a snapshot is
// wrong; -6 cannot create or write; -7 cannot read, wrong magic, empty slot;
// -11 checksum mismatch.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameOptions;

enum {
    FEIO_FILE_BYTES = 109516,       // "user\KAVO02"
    FEIO_SETTINGS_OFFSET = 6000,    // the settings buffer mirrors the file from here
    FEIO_SETTINGS_BYTES = 103516,
    FEIO_MAGIC = 0x4B41564F,        // "OVAK" on disk
    FEIO_HEADER_BYTES = 16,
    FEIO_OPTIONS_BYTES = 2160,
    FEIO_REWARD_BYTES = 176,
    FEIO_CUSTOM_CUP_BYTES = 10600,
    FEIO_STAMP_BYTES = 44,
    FEIO_TM_RECORD_BYTES = 2050,
    // File offsets of the regions.
    FEIO_AT_DIRECTORY = 0,
    FEIO_AT_HEADER = 6000,
    FEIO_AT_OPTIONS = 6016,
    FEIO_AT_REWARDS = 8176,
    FEIO_AT_CUSTOM_CUPS = 8416,
    FEIO_AT_DB_EDITS = 19016,
    FEIO_AT_STAMP = 107420,
    FEIO_AT_TM_RECORD = 107464,
    // Load mask bits.
    FEIO_LOAD_OPTIONS = 0x02,
    FEIO_LOAD_TEAMS = 0x04,
    FEIO_LOAD_DB_EDITS = 0x08,
    FEIO_LOAD_REWARDS = 0x10,
    FEIO_LOAD_CUSTOM_CUPS = 0x20,
    FEIO_LOAD_TM_RECORD = 0x80,
    FEIO_LOAD_ALL = 254,
    // File-name kinds of FEIO_getFileName.
    FEIO_NAME_GAME = 2,
    FEIO_NAME_LINK = 5,
};

// ---- start-up and teardown
void FEIO_init();
void FEIO_initList();
void FEIO_purge();

// ---- file names ("user\game%04d.01" for kind 2, "user\xqlink" for kind 5,
// else "user\KAVO02"); valid until the next call.
const char *FEIO_getFileName(void *context, int n, int kind);
const char *FEIO_getProfileFileName();

// ---- whole-profile operations
int FEIO_loadSettings(void *context, int mask);
int FEIO_applySettings(const uint8_t *buffer);
void FEIO_captureSettings();
// Ends the competition and brings the user's stored changes back: the
// result of FEIO_applySettings, or 0 when no competition was active.
int FEIO_endCompetition();
int FEIO_saveProfile(void *context, int erase);
int FEIO_loadProfile(void *context, int erase);
int FEIO_reloadProfile(void *context);
// The settings buffer (FEIO_SETTINGS_BYTES; file offset F at F - 6000).
uint8_t *FEIO_getSettingsBuffer();

// ---- region jobs: a writer returns 0 with the outcome in the status word; a
// reader returns a new block (MEM_free it) holding the region as stored, or
// null with the status -7 or -11.
void FEIO_captureOptions();
void FEIO_captureHeader();
void FEIO_captureRewards();
void FEIO_captureCustomCups();
int FEIO_writeOptions(void *context);
int FEIO_writeHeader(void *context);
int FEIO_writeStamp(void *context);
int FEIO_writeRewards(void *context);
int FEIO_writeTmRecord(void *context);
int FEIO_writeCustomCups(void *context);
uint8_t *FEIO_readOptions(void *context);
uint8_t *FEIO_readHeader(void *context);
uint8_t *FEIO_readStamp(void *context);
uint8_t *FEIO_readRewards(void *context);
uint8_t *FEIO_readTmRecord(void *context);
uint8_t *FEIO_readCustomCups(void *context);
void FEIO_applyStamp(const uint8_t *stamp);

// ---- file primitives. Names may be "user\..." names (the user's directory).
// A new "FEIOread" block of length bytes from offset (length -1: the file's
// size), or null with status -7 (file unreadable, or shorter than the region).
uint8_t *FEIO_readRegion(void *context, const char *name, int offset, int length, int flags);
int FEIO_writeRegion(void *context, const char *name, const void *source, int offset, int length, int fullSize);
void FEIO_putRegion(void *context, const char *name, const void *source, int offset, int length, int fullSize);
int FEIO_ensureFile(void *context, const char *name, int size);
int FEIO_deleteFile(void *context, const char *name);
int FEIO_fileExists(void *context, const char *name);
// The full path of a name as the file layer takes it ("user\" names in the
// user's directory); null when it cannot be made.
const char *FEIO_resolve(const char *name);

// ---- storage queries (one always-present store)
int FEIO_isStorageReady();
int FEIO_prepareStorage(int device);
// 1 when the user's directory can be written (it is made when missing),
// else -13; the status word takes the result.
int FEIO_resetStatus(int device);
// Makes the user's directory: the status, 1 or -13.
int FEIO_formatStorage(int device);
int FEIO_getStatus();
int FEIO_getFreeSpace(int device);
int FEIO_getRequiredKb();
int FEIO_getCompetitionKb();
int FEIO_getMaxRequiredKb();
int FEIO_getProfileKb(int device, int slot);
int FEIO_isStorageBusy();
void FEIO_markStorageBusy(int device);
const char16_t *FEIO_getDeviceLabel(int device);

// ---- flags
int FEIO_getGameSaved();
void FEIO_setGameSaved(int value);
int FEIO_getProfileExists();
void FEIO_setProfileExists(int value);
int FEIO_getProfileSaved();
void FEIO_setProfileSaved(int value);
int FEIO_getOptionsSaved();
void FEIO_setOptionsSaved(int value);
void FEIO_setAutosavePending(int value);
int FEIO_getAutosavePending();
void FEIO_setCompetitionActive();
int FEIO_isCompetitionActive();
void FEIO_setCurrentGame(int autosave, int slot, void *owner);
int FEIO_getGameAutosave();
int FEIO_getCurrentGameSlot();
void *FEIO_getCurrentGameOwner();
int FEIO_getStampPresent();
void FEIO_setStampPresent(int value);
int FEIO_getAutosave();
void FEIO_setAutosave(int value);
// The date text written into stamps and slots: always "12/31/99 11:59".
const char16_t *FEIO_getDateText();

// ---- the link file "user\xqlink": its trophy record into the tournament
// manager's record at start-up (status 1, or -7 when it cannot be read).
void FEIO_importLinkFile();
void FEIO_importLink();

// ---------------------------------------------------------------------------
// Database edit sections: the user's changes to the database as the change
// deltas of ten tables, wrapped in a snapshot (a 60-byte header, then the
// deltas). A saved game holds a snapshot of all ten; the settings keep one
// snapshot per table in a fixed-size section whose word 0 is the crc16 of
// its bytes 4 to its end.

enum {
    FEIO_DB_SECTIONS = 10,
    FEIO_DB_ALL = 0x3FF,
    FEIO_SNAPSHOT_HEADER = 60,
    FEIO_SNAPSHOT_MAGIC = 0x5A444442,
    FEIO_SNAPSHOT_VERSION = 0x10000,
    FEIO_EDIT_AREA_BYTES = 88404, // the ten sections back to back
};
// Results of the user-file layer.
enum {
    FEIO_OK = 1,
    FEIO_NETWORK_GAME = -1,
    FEIO_BAD_DATA = -2,
    FEIO_CANNOT_WRITE = -6,
    FEIO_CANNOT_READ = -7,
    FEIO_UNFORMATTED = -10,
    FEIO_BAD_CHECKSUM = -11,
    FEIO_DEVICE_ERROR = -13,
};

// The section of a flag (0x001 "transfer" … 0x200 "group", in flag order):
// its table, its size and its offset in the edit area; -1 for another flag.
int FEIO_sectionTable(int flag);
int FEIO_sectionSize(int flag);
int FEIO_sectionOffset(int flag);

// A new "DBTEMP" block holding the snapshot of the chosen tables (-1: all);
// its size in *size. Null when memory is short.
uint8_t *FEIO_serialiseDb(int *size, int flags);
// Checks a snapshot of at most size bytes: magic, version, header size,
// size words that add up to its total within size, and every chosen delta
// against its table. 1, or 0 with the reason in why.
int FEIO_checkDbSnapshot(const uint8_t *snapshot, size_t size, int flags, const char **why);
// Applies the chosen tables' deltas of a snapshot: 1, or -2 (nothing
// applied) when it fails its check.
int FEIO_applyDbSnapshot(const uint8_t *snapshot, size_t size, int flags);
// Rebuilds one section of an edit area from the live database and returns
// its checksum; -6 when the table's snapshot is larger than its section
// (the section is left as it was), -2 for a flag that is not a section's.
int FEIO_snapshotDbSectionInto(uint8_t *area, int flag);
// The same on the settings buffer's edit area.
int FEIO_snapshotDbSection(int flag);
// The section's job pair: the writer refreshes the section and writes it into
// the settings file (0; the outcome in the status word: 1, or -6, also when
// the table's changes do not fit their section, which then keeps its old
// bytes in the file); the reader returns a new block holding the section as
// stored, or null with status -7 (unreadable, never written) or -11.
int FEIO_writeDbSection(void *context, int flag);
uint8_t *FEIO_readDbSection(void *context, int flag);
// Checks one section of an edit area: 1, -2 when it was never written (or
// its magic or version is wrong), -11 when its checksum does not match.
int FEIO_checkDbSection(const uint8_t *area, int flag, const char **why);
// Applies the chosen sections of an edit area, in flag order: a missing
// section resets its table (transfers and line-ups emptied; teams, players
// and groups as in the image; names kept) and gives -2; a section that fails
// its checksum gives -11 and stops the walk; otherwise 1. A null area counts
// every chosen section as missing.
int FEIO_applyDbSections(int flags, const uint8_t *area);

// ---------------------------------------------------------------------------
// Saved games: 20 slots, each a file "user\game%04d.01" of 149,036 bytes (the
// tournament manager's 58,412-byte save block, then a database snapshot of
// at most 90,624 bytes) and a 300-byte slot in the directory at the start of
// the settings file, which carries both checksums and both lengths.

enum {
    FEIO_SLOTS = 20,
    FEIO_SLOT_BYTES = 300,
    FEIO_SLOT_INFO_BYTES = 276, // slot bytes 16 to 291
    FEIO_DIRECTORY_BYTES = 6000,
    FEIO_GAME_BYTES = 149036,
    FEIO_TM_SAVE_BYTES = 58412,
    FEIO_SNAPSHOT_ROOM = 90624, // 149,036 - 58,412
    // Slot fields (byte offsets).
    FEIO_SLOT_DATA_CRC = 0,
    FEIO_SLOT_INFO_CRC = 4,
    FEIO_SLOT_MAGIC = 8,
    FEIO_SLOT_STATUS = 12,
    FEIO_SLOT_HOME = 16,      // 23 wide characters
    FEIO_SLOT_AWAY = 62,      // 23
    FEIO_SLOT_LABEL = 108,    // 33
    FEIO_SLOT_DATE = 174,     // 17
    FEIO_SLOT_TYPE = 208,
    FEIO_SLOT_STAGE = 212,
    FEIO_SLOT_STAGE2 = 216,
    FEIO_SLOT_AUTOSAVE = 220,
    FEIO_SLOT_NAME = 224,     // 34
    FEIO_SLOT_TM_LENGTH = 292,
    FEIO_SLOT_SNAPSHOT_LENGTH = 296,
};

int FEIO_writeGame(void *context, int slot);
int FEIO_saveGame(void *context, int slot, int erase);
int FEIO_loadGame(void *context, int slot, int erase);
int FEIO_writeGameInfo(void *context, int slot);
int FEIO_updateGameInfo(void *context);
void FEIO_clearGameInfo();
int FEIO_getGameInfo(int slot, uint8_t *info);
void FEIO_setSlotAutosave(int flag, int slot);
int FEIO_getSlotAutosave(int slot);
void FEIO_fillGameInfo(uint8_t *record, int autosave, int slot, void *owner);
void FEIO_fillCurrentInfo(uint8_t *info);
void FEIO_getCompetitionLabel(int type, char16_t *field);
// The in-memory directory slot (300 bytes), null outside 0..19.
uint8_t *FEIO_getSlot(int slot);

// ---------------------------------------------------------------------------
// The replay list: a copy of the 116-byte header of each of the 99 highlight
// files, with a missing flag. In a network game only the host reads the
// disk; the others receive its list.

enum {
    FEIO_REPLAYS = 99,
    FEIO_REPLAY_HEADER_BYTES = 116,
    FEIO_REPLAY_SLOT_BYTES = 120,
    // The header's texts, 16-bit characters: the match text and the name
    // the user gave the slot.
    FEIO_REPLAY_MATCH_TEXT_AT = 0,
    FEIO_REPLAY_MATCH_TEXT_UNITS = 34,
    FEIO_REPLAY_NAME_AT = 68,
    FEIO_REPLAY_NAME_UNITS = 16,
};

void FEIO_loadReplayList();
void FEIO_freeReplayList();
int FEIO_getReplayInfo(int slot, uint8_t *header);
// What is wrong with a highlight's 116-byte header ("is damaged (...)"), or
// null when it can be listed: the magic, and texts of printable characters
// without the list's field separator.
const char *FEIO_replayHeaderFault(const uint8_t *header);
int FEIO_saveReplay(int slot, uint8_t *header);
int FEIO_deleteReplay(int slot);
// 1 when slot n is listed as missing (also without a list).
int FEIO_isReplayMissing(int slot);
