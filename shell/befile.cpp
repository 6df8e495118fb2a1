// The match data-file table.
#include "shell/befile.h"

#include "cmn/big.h"
#include "cmn/bytes.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "pc/file.h"
#include "shell/datapath.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Rows first to last, both included; names must supply one string for each of them, up to eleven.
struct Run {
    int first, last;
    const char *names[11];
    // For a file or archive, dir indexes the table's directories; for a row inside an archive it
    // is the parent's row number. Rows 66 to 73 give 65, the row of texture.big.
    int group, type, dir;
    uint32_t flags;
};

// The built-in table as runs of rows sharing group, type, directory or
// parent row, and flags.
const Run kRuns[] = {
    {0, 0, {"moai.viv"}, 0, 0, 1, 0x30000},
    {1, 4, {"aiscript.viv", "camkick.dat", "camrep.dat", "formdata.kpr"}, 0, 0, 1, 0},
    {5, 5, {"popups.abg"}, 2, 0, 2, 0},
    {6, 6, {"static.big"}, 1, 0, 3, 0},
    {7, 7, {"purge.big"}, 2, 0, 3, 0x10},
    {8, 8, {"04cd_s.big"}, 1, 0, 3, 0},
    {9, 9, {"04cd_p.big"}, 2, 0, 3, 0x10},
    {10, 10, {"ball.rav"}, 1, 3, 6, 0x40000},
    {11, 12, {"ball.fsh", "ball.tpl"}, 2, 3, 7, 0x10},
    {13, 16, {"crnrflag.rav", "lineflag.rav", "net.rav", "netp.rav"}, 1, 3, 6, 0x40000},
    {17, 20, {"net.fsh", "net.tpl", "indic16.fsh", "indic16.tpl"}, 2, 3, 7, 0x10},
    {21, 21, {"adbd04cd.rav"}, 1, 3, 8, 0x40000},
    {22, 22, {"adbord01.fsh"}, 2, 0, 3, 0x10},
    {23, 23, {"adbord.tpl"}, 2, 3, 7, 0x10},
    {24, 34, {"kickarrw.rav", "arrwshdw.rav", "secu.rav", "came.rav", "foto.rav", "gcan.rav", "hcch.rav",
              "hpla.rav", "botl.rav", "cshd.rav", "fllh.rav"}, 1, 3, 6, 0x40000},
    {35, 35, {"slp04cd.slk"}, 2, 3, 9, 0x10},
    {36, 42, {"sideline.fsh", "sideline.tpl", "flare.tpl", "flare.fsh", "flare.txt", "flsm.txt", "fllight.txt"},
     2, 3, 7, 0x10},
    {43, 43, {"pit04cd.rav"}, 1, 3, 8, 0x40000},
    {44, 45, {"pit04cd.fsh", "pit04cd.tpl"}, 2, 3, 9, 0x10},
    {46, 49, {"detail.fsh", "detail.tpl", "pitln01.fsh", "pitln01.tpl"}, 2, 3, 7, 0x10},
    {50, 50, {""}, 1, 3, 8, 0x40000},
    {51, 52, {"misc16.fsh", "misc16.tpl"}, 2, 3, 7, 0x10},
    {53, 53, {"crnrflag.txb"}, 1, 3, 6, 0},
    {54, 54, {"crwd04cd.rav"}, 1, 3, 8, 0x40000},
    {55, 56, {"crowd.fsh", "crowd.tpl"}, 2, 3, 7, 0x10},
    {57, 57, {"crowd.txb"}, 1, 3, 6, 0},
    {58, 59, {"sky04cd.rav", "stad04cd.rav"}, 1, 3, 8, 0x40000},
    {60, 61, {"stad04cd.fsh", "stad04cd.tpl"}, 2, 3, 9, 0x10},
    {62, 62, {""}, 1, 3, 8, 0},
    {63, 63, {"head.big"}, 1, 0, 5, 0x10000},
    {64, 64, {"player.big"}, 1, 0, 5, 0},
    {65, 65, {"texture.big"}, 2, 0, 5, 0x10},
    {66, 73, {"layhi.tpl", "laymed.tpl", "laylow.tpl", "layalpha.tpl", "skin001.fsh", "skin002.fsh", "skin003.fsh",
              "skin004.fsh"}, 2, 3, 65, 0x10},
    {74, 74, {"pkshared.fsh"}, 1, 0, 5, 0x10},
    {75, 76, {"face.big", "hair.big"}, 1, 0, 5, 0x30000},
    {77, 77, {"jnum.big"}, 2, 0, 5, 0x30000},
    {78, 78, {"kits.big"}, 2, 1, 5, 0x10},
    {79, 82, {"jh00001.fsh", "gk00001.fsh", "ja00002.fsh", "gk00002.fsh"}, 1, 2, 78, 0},
    {83, 88, {"ref001.fsh", "sh001.fsh", "sh002.fsh", "sk001.fsh", "sk002.fsh", "paljer.fsh"}, 2, 2, 78, 0x10},
    {89, 89, {"flags.big"}, 2, 1, 5, 0x10},
    {90, 91, {"flh00000.fsh", "fla00000.fsh"}, 2, 2, 89, 0x10},
    {92, 92, {""}, 1, 0, 3, 0x40000},
    {93, 93, {""}, 2, 0, 3, 0x10},
    {94, 94, {""}, 2, 3, 7, 0x10},
    {95, 95, {"rparms.txt"}, 2, 3, 7, 0x10},
};

BEFILE_entry g_defaultEntries[BEFILE_ENTRIES];
BEFILE_table g_default = {BEFILE_ENTRIES, g_defaultEntries, BEFILE_DIRECTORIES,
                          {"data\\cmn\\fe", "data\\cmn\\be", "data\\popups", "data\\enviro", "data\\enviro",
                           "data\\player"}};
// The table in use. While it is null, entry finds no row, so lookups return null and loads do
// nothing.
BEFILE_table *g_table = nullptr;

void buildDefault()
{
    for (const Run &run : kRuns) {
        for (int row = run.first; row <= run.last; row++) {
            // The whole entry is wiped, run-time fields included, without releasing anything it
            // held.
            BEFILE_entry &e = g_defaultEntries[row];
            std::memset(static_cast<void *>(&e), 0, sizeof e);
            std::snprintf(e.name, sizeof e.name, "%s", run.names[row - run.first]);
            e.group = (int8_t)run.group;
            e.type = run.type;
            e.dirOrParent = (int16_t)run.dir;
            e.flags = run.flags;
        }
    }
}

// Checks a row number against the table; functions taking one go through it and treat null as no
// such row.
BEFILE_entry *entry(int row)
{
    if (!g_table || row < 0 || row >= g_table->count)
        return nullptr;
    return &g_table->entries[row];
}

const char *directory(int index)
{
    // The index is held to the table's own count and to the fixed array, in case a table claims
    // more directories than the array holds.
    if (!g_table || index < 0 || index >= g_table->directoryCount || index >= BEFILE_DIRECTORIES)
        return nullptr;
    return g_table->directories[index];
}

// Forgets a row's data without freeing it, so a row that holds some must go through unloadRow
// first.
void clearRow(BEFILE_entry &e)
{
    e.fileData = nullptr;
    e.ownedBuffer = nullptr;
    e.fileHandle = 0;
    e.mappingHandle = 0;
    e.image = nullptr;
    e.imageSize = 0;
}

// Maps a file read-only. NULL when it cannot be opened; an existing file
// that cannot be mapped stops the program with start-up message 3.
void *mapFile(const char *name, BEFILE_entry &e)
{
    char path[DATAPATH_SIZE];
    if (!DATAPATH_build(path, name))
        return nullptr;
    // An empty file has nothing to map: it is refused as empty, not taken
    // for a machine short of memory.
    if (FILE_exists(path) && FILE_trygetsize(path) <= 0)
        return nullptr;
    int handle = 0;
    int ok = openfile(path, FILEOPEN_READ | FILEOPEN_SHAREREAD | FILEOPEN_MAPPED, 0, &handle);
    if (!ok) {
        // A failed open can still have handed back a handle.
        if (handle)
            closefile(handle);
        if (FILE_exists(path))
            GAME_messageBox(nullptr, GAME_startupMessage(3, -1), GAME_BOX_OK, GAME_BOX_KIND_FATAL);
        return nullptr;
    }
    int64_t size = 0;
    fileinfo(handle, nullptr, nullptr, &size);
    // The row keeps the file open because its data is the mapping itself; unloadRow closes it.
    e.fileHandle = handle;
    // Only a marker that the row is mapped, which tells unloadRow to close the file instead of
    // freeing memory.
    e.mappingHandle = 1;
    // imageSize is a signed 32-bit field, so larger files are capped instead of turning negative.
    e.imageSize = (int32_t)(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    return filebase(handle);
}

// Releases by owner: an archive is unmounted, a mapping closed, a private buffer freed. A member
// owns nothing, as its pointer leads into its parent's image, so it only forgets it and must not
// be used once the parent is unloaded. On a row already cleared this does nothing.
void unloadRow(BEFILE_entry &e)
{
    if (e.type == BEFILE_ARCHIVE) {
        if (e.fileHandle)
            DATAPATH_unmount(e.fileHandle);
        e.fileHandle = 0;
    } else if (e.mappingHandle) {
        if (e.fileHandle)
            closefile(e.fileHandle);
        e.fileHandle = 0;
        e.mappingHandle = 0;
    } else if (e.ownedBuffer) {
        MEM_free(e.ownedBuffer);
        e.ownedBuffer = nullptr;
    }
    e.fileData = nullptr;
    e.image = nullptr;
    e.imageSize = 0;
}

// Where a row's file is, for a message: "data\\enviro\\sky04cd.rav", or a
// member "crowd.fsh in data\\enviro\\crowd.big".
void describeRow(const BEFILE_entry &e, char *out, size_t size)
{
    const bool inner = e.type == BEFILE_MEMBER || e.type == BEFILE_MOUNTED;
    const BEFILE_entry *parent = inner ? entry(e.dirOrParent) : nullptr;
    const char *dir = inner ? nullptr : directory(e.dirOrParent);
    // A row that names itself as parent is described like a plain file.
    if (parent && parent != &e) {
        const char *pdir = directory(parent->dirOrParent);
        std::snprintf(out, size, "%s in %s\\%s", e.name, pdir ? pdir : "", parent->name);
    } else {
        std::snprintf(out, size, "%s\\%s", dir ? dir : "", e.name);
    }
}

// Every row of the table fails the one way: the file is named with what
// was wrong, and the row counts as missing (its reader then goes on
// without it, or stops the start with the install message).
void refuse(const BEFILE_entry &e, const char *what)
{
    char where[BEFILE_DIRSIZE + 2 * BEFILE_NAMESIZE + 32];
    describeRow(e, where, sizeof where);
    PRINT_print(PRINT_ALERT, "BEFILE_load - %s %s: not loaded\n", where, what);
}

// Why a file row gave nothing.
const char *whyUnread(const BEFILE_entry &e)
{
    const char *dir = directory(e.dirOrParent);
    char name[DATAPATH_SIZE], path[DATAPATH_SIZE];
    // The reason is found by looking at the file again after the failure. A path that cannot be
    // built counts as missing.
    if (!dir || std::snprintf(name, sizeof name, "%s\\%s", dir, e.name) >= (int)sizeof name ||
        !DATAPATH_build(path, name) || !FILE_exists(path))
        return "is missing";
    return FILE_trygetsize(path) <= 0 ? "is empty" : "cannot be read";
}

bool hasExtension(const char *name, const char *extension)
{
    size_t n = std::strlen(name);
    // The extension must be four characters with its dot, since exactly the last four of the name
    // are compared, ignoring case.
    return n >= 4 && strcasecmp(name + n - 4, extension) == 0;
}

// Rows whose file is a shape file, or an archive of members, by its
// extension.
bool isShapeFile(const char *name) { return hasExtension(name, ".fsh"); }
bool isArchiveFile(const char *name) { return hasExtension(name, ".big") || hasExtension(name, ".viv"); }

} // namespace

// The image's first word is the offset of a list that ends with a zero word. Each entry in it is
// the offset of another word, which itself holds an offset into the image. With 32 bytes, list at
// 16 holding 8 and 0, and the word at 8 holding 24, all is in range and the result is 1.
int BEFILE_checkOffsets(const void *image, size_t size)
{
    if (!image || size < 4 || size > 0x7FFFFFFF)
        return 0;
    const auto *b = static_cast<const uint8_t *>(image);
    uint32_t list = bytes::getLE32(b);
    for (uint32_t at = list;; at += 4) {
        // A list without its zero ends here when it reaches the end of the image. The sums are
        // done in 64 bits because an offset near the top of 32 bits would wrap and pass.
        if ((uint64_t)at + 4 > size)
            return 0;
        uint32_t word = bytes::getLE32(b + at);
        if (word == 0)
            return 1;
        if ((uint64_t)word + 4 > size)
            return 0;
        if (bytes::getLE32(b + word) >= size)
            return 0;
    }
}

void *BEFILE_relocate(void *image, size_t size)
{
    // Nothing in the image is rewritten: the offsets stay offsets, and BEFILE_resolve turns them
    // into addresses when asked. The result is just past the first word.
    return BEFILE_checkOffsets(image, size) ? static_cast<uint8_t *>(image) + 4 : nullptr;
}

const void *BEFILE_resolve(int row, uint32_t at)
{
    BEFILE_entry *e = entry(row);
    // The position counts from the start of the image, not from the data pointer, which for a
    // fixed-up file lies 4 bytes further on. A word at 8 that holds 24 resolves to image + 24.
    if (!e || !e->image || (uint64_t)at + 4 > (uint64_t)e->imageSize)
        return nullptr;
    uint32_t offset = bytes::getLE32(e->image + at);
    return offset < (uint32_t)e->imageSize ? e->image + offset : nullptr;
}

void BEFILE_setTable(BEFILE_table *table)
{
    g_table = table;
    if (!table)
        return;
    // Each row starts as not loaded. Nothing is released, so a table that still holds data must be
    // unloaded before it is set again.
    for (int i = 0; i < table->count; i++)
        clearRow(table->entries[i]);
}

BEFILE_table *BEFILE_defaultTable()
{
    // Rebuilding puts back the built-in names, undoing any change made by BEFILE_setName.
    buildDefault();
    return &g_default;
}

void BEFILE_useDefaultTable() { BEFILE_setTable(BEFILE_defaultTable()); }

int BEFILE_setName(int row, const char *name)
{
    BEFILE_entry *e = entry(row);
    if (!e)
        return 0;
    // Null empties the name and counts as success; a name that is too long empties it too but
    // returns 0. BEFILE_load skips a row with an empty name. Data already loaded is not touched.
    if (!name || std::strlen(name) >= BEFILE_NAMESIZE) {
        e->name[0] = 0;
        return name ? 0 : 1;
    }
    std::strcpy(e->name, name);
    return 1;
}

// The row's type decides where the bytes come from; they are then checked, and only data that
// passes sets fileData. A mounted archive returns null even on success, as its result is the
// handle kept in fileHandle.
void *BEFILE_load(int row, int)
{
    BEFILE_entry *e = entry(row);
    if (!e || !e->name[0])
        return nullptr;
    // Drops old pointers without freeing them, so a loaded row has to be unloaded before it is
    // loaded again.
    clearRow(*e);
    // Only the low 16 bits of the flags go to the loaders.
    int memFlags = (int)(e->flags & 0xFFFF);
    void *data = nullptr;
    int size = 0;
    switch (e->type) {
    case BEFILE_FILE: {
        const char *dir = directory(e->dirOrParent);
        char path[DATAPATH_SIZE];
        if (!dir || std::snprintf(path, sizeof path, "%s\\%s", dir, e->name) >= (int)sizeof path)
            break;
        // Mapping needs both flags; a row with only one of them is loaded into memory.
        if ((e->flags & BEFILE_MAP) && (e->flags & BEFILE_READONLY)) {
            data = mapFile(path, *e);
            size = e->imageSize;
        } else {
            // Copy-on-write rows get a private copy: changeable in memory,
            // never written back.
            size = DATAPATH_size(path);
            data = DATAPATH_load(path, nullptr, memFlags, 0, 0);
            e->ownedBuffer = data;
        }
        break;
    }
    case BEFILE_ARCHIVE: {
        const char *dir = directory(e->dirOrParent);
        char path[DATAPATH_SIZE];
        if (dir && std::snprintf(path, sizeof path, "%s\\%s", dir, e->name) < (int)sizeof path)
            e->fileHandle = DATAPATH_mount(path, memFlags);
        if (!e->fileHandle)
            refuse(*e, "is missing or damaged (the archive cannot be mounted)");
        return nullptr;
    }
    case BEFILE_MOUNTED: {
        // One character longer than a name, for the leading mark.
        char path[BEFILE_NAMESIZE + 1];
        std::snprintf(path, sizeof path, "!%s", e->name);
        data = DATAPATH_load(path, nullptr, memFlags, 0, 1);
        // The size is that of the memory block, not a size read from the archive.
        size = data ? MEM_size(data) : 0;
        e->ownedBuffer = data;
        break;
    }
    case BEFILE_MEMBER: {
        BEFILE_entry *parent = entry(e->dirOrParent);
        // The parent must be loaded already. The member then points into its image and gets no
        // buffer of its own.
        if (parent && parent != e && parent->image && parent->imageSize > 0) {
            data = BIG_entrybynamesized(const_cast<uint8_t *>(parent->image), (size_t)parent->imageSize, e->name);
            // The lookup leaves the size in a global, so it is read at once, before another lookup
            // can change it.
            size = data ? (int)BIG_lastsize : 0;
        }
        break;
    }
    default:
        break;
    }
    if (!data) {
        // A member of an archive that is itself missing or refused was
        // named with it.
        const BEFILE_entry *parent = e->type == BEFILE_FILE ? nullptr : entry(e->dirOrParent);
        // A member needs its parent's image, a mounted row its parent's mount handle, so each is
        // tested for its own.
        const bool parentThere = parent && parent != e &&
                                 (e->type == BEFILE_MEMBER ? parent->image != nullptr : parent->fileHandle != 0);
        if (e->type == BEFILE_FILE)
            refuse(*e, whyUnread(*e));
        else if (parentThere)
            refuse(*e, "is missing");
        clearRow(*e);
        return nullptr;
    }
    e->image = static_cast<const uint8_t *>(data);
    e->imageSize = size;
    // There may be a buffer or an open mapping behind an empty result, so the row is unloaded, not
    // just cleared.
    if (size <= 0) {
        refuse(*e, "is empty");
        unloadRow(*e);
        return nullptr;
    }
    // This concerns archives held as plain data, whose members are found through the parent's
    // image; mounted ones have returned above.
    if (e->type != BEFILE_ARCHIVE && isArchiveFile(e->name) && !BIG_validate(data, (size_t)size)) {
        // Checked whole here, so that its members are not each named missing.
        refuse(*e, "is damaged (not a whole archive)");
        unloadRow(*e);
        return nullptr;
    }
    if (isShapeFile(e->name) && !SHAPE_check(data, (size_t)size)) {
        // A damaged shape file counts as missing.
        refuse(*e, "is damaged (not a whole shape file)");
        unloadRow(*e);
        return nullptr;
    }
    if (e->flags & BEFILE_FIXUP) {
        if (!BEFILE_checkOffsets(data, (size_t)size)) {
            // Offsets outside the image: the file counts as missing.
            refuse(*e, "is damaged (offsets outside the file)");
            unloadRow(*e);
            return nullptr;
        }
        // The data starts after the list offset, while image keeps pointing at the first word,
        // from which BEFILE_resolve counts.
        e->fileData = static_cast<uint8_t *>(data) + 4;
    } else {
        e->fileData = data;
    }
    return e->fileData;
}

void *BEFILE_loadEntry(int row) { return BEFILE_load(row, 0); }

void BEFILE_unloadEntry(int row)
{
    if (BEFILE_entry *e = entry(row))
        unloadRow(*e);
}

// Rows load in ascending order, so a parent must have a lower number than its members, as in the
// built-in table. A parent in another group has to be loaded beforehand. Mounted archives return
// null and are not counted.
int BEFILE_loadGroup(int group)
{
    int loaded = 0;
    for (int row = 0; g_table && row < g_table->count; row++)
        if (g_table->entries[row].group == group && BEFILE_load(row, 0))
            loaded++;
    return loaded;
}

// Parents are released before their members here, which works because unloading a member only
// drops its pointers and does not read the parent's image.
void BEFILE_unloadGroup(int group)
{
    for (int row = 0; g_table && row < g_table->count; row++)
        if (g_table->entries[row].group == group)
            unloadRow(g_table->entries[row]);
}

void BEFILE_unloadAll()
{
    for (int row = 0; g_table && row < g_table->count; row++)
        if (g_table->entries[row].fileData)
            unloadRow(g_table->entries[row]);
    // The table is detached as well, so later calls find no rows until one is set again.
    g_table = nullptr;
}

void *BEFILE_getData(int row)
{
    BEFILE_entry *e = entry(row);
    // Null for a row that is out of range, not loaded, refused or a mounted archive.
    return e ? e->fileData : nullptr;
}

BEFILE_entry *BEFILE_getEntry(int row) { return entry(row); }

// Only files and archives have a path of their own; other rows leave out empty and return 0.
int BEFILE_rowPath(int row, char *out, size_t size)
{
    const BEFILE_entry *e = entry(row);
    if (!out || !size)
        return 0;
    out[0] = 0;
    if (!e || (e->type != BEFILE_FILE && e->type != BEFILE_ARCHIVE))
        return 0;
    const char *dir = directory(e->dirOrParent);
    // A path that does not fit returns 0, although out then holds its cut-off start.
    return dir && std::snprintf(out, size, "%s\\%s", dir, e->name) < (int)size ? 1 : 0;
}
