// The match data-file table: the files the match loads, by row, in groups
// that are loaded and unloaded together.
//
// Each row names a file and says where it lives (a table directory, a
// mounted archive, or a parent archive already in memory), how it is
// brought into memory (loaded, mapped, mounted, or found inside its parent),
// whether it carries a list of 32-bit offsets to check, and its load group:
// 0 the simulation's data, 1 what stays in memory during the match, 2 what
// the scene needs only while it is built (loaded before group 1, whose kit
// rows are found through archives group 2 mounts).
//
// Images with offsets keep them as they are: their first word is the offset
// of a list of 32-bit offsets ended by 0, each naming a 32-bit word that
// holds an offset from the image's start. Loading checks every one of them
// against the image's size; an image that fails is treated as missing.
// Consumers read through BEFILE_resolve, which checks again.
//
// A row whose file is missing stays empty (data NULL); the caller decides.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    BEFILE_ENTRIES = 96,
    BEFILE_DIRECTORIES = 6,
    BEFILE_NAMESIZE = 32,
    BEFILE_DIRSIZE = 64,
};

// Row types.
enum { BEFILE_FILE = 0, BEFILE_ARCHIVE = 1, BEFILE_MOUNTED = 2, BEFILE_MEMBER = 3 };
// Row flags above the memory flags (bits 0-15).
enum : uint32_t {
    BEFILE_MAP = 0x10000,
    BEFILE_READONLY = 0x20000,
    BEFILE_FIXUP = 0x40000,
};

struct BEFILE_entry {
    char name[BEFILE_NAMESIZE]; // empty: the row is inert
    int8_t group;
    int8_t reserved;
    int16_t dirOrParent; // directory (types 0, 1), parent row (3), archive row (2)
    int32_t type;
    uint32_t flags;
    void *fileData;    // the row's data (4 bytes into an image with offsets)
    void *ownedBuffer; // freed at unload
    int32_t fileHandle;    // a mapped row's open file; an archive row's mount id
    int32_t mappingHandle; // 1 while a row is mapped
    const uint8_t *image;  // start of the row's bytes
    int32_t imageSize;
};

struct BEFILE_table {
    int32_t count;
    BEFILE_entry *entries;
    int32_t directoryCount;
    char directories[BEFILE_DIRECTORIES][BEFILE_DIRSIZE];
};

void BEFILE_setTable(BEFILE_table *table);
void BEFILE_useDefaultTable();
BEFILE_table *BEFILE_defaultTable();
// Copies the name into the row (NULL empties it). A name longer than 31
// characters is refused: the row is emptied and 0 returned.
int BEFILE_setName(int row, const char *name);
void *BEFILE_load(int row, int ignored);
void *BEFILE_loadEntry(int row);
void BEFILE_unloadEntry(int row);
// Every row of the group in table order; returns the rows that have data.
int BEFILE_loadGroup(int group);
void BEFILE_unloadGroup(int group);
// Every row with data is unloaded; then no table is current.
void BEFILE_unloadAll();
void *BEFILE_getData(int row);
// The data path of a row that lives in a table directory (as
// "data\cmn\be\moai.viv"): 1, or 0 with out empty for other rows.
int BEFILE_rowPath(int row, char *out, size_t size);
BEFILE_entry *BEFILE_getEntry(int row);

// 1 when the image's offset list and every offset it names lie inside the
// image's size bytes.
int BEFILE_checkOffsets(const void *image, size_t size);
// image + 4 when its offsets check out, else NULL.
void *BEFILE_relocate(void *image, size_t size);
// The address the 32-bit offset stored at byte `at` of the row's image
// names (image start + offset), or NULL when either lies outside the image.
const void *BEFILE_resolve(int row, uint32_t at);
