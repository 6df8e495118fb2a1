// The front-end shape table.
#include "frontend/framework/texmgr.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "cmn/mem.h"
#include "cmn/shape.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/feutil.h"

namespace {

// Keeps a table of shape rows, each keyed by file name and four-character id, and ties each row to
// its shape inside a loaded shape file. Rows come in through TEXMGR_add, which leaves the shape
// for TEXMGR_loadAll to find, or through TEXMGR_bindFile, which binds shapes of a block the caller
// already has. TEXMGR_init has to run first; without a table, lookups and adds return null. A
// one-entry cache lets neighbouring rows of the same file share one lookup.
struct Table {
    FEShapeEntry *rows;
    int count;
};
Table *table;

// The last shape file found for a name: names compared exactly.
char cacheName[64];
// Null while cacheValid is set means the last lookup failed, so the next row with that name
// doesn't repeat it.
void *cacheBlock;
bool cacheValid;

// Reduces a path to its file part, cut to TEXMGR_NAME - 1 characters. Adds and finds both go
// through here, so long names are cut alike and still match. A null path or one of 512 characters
// or more gives an empty name.
void filePart(const char *path, char out[TEXMGR_NAME])
{
    char file[512];
    char directory[512];
    out[0] = 0;
    if (!path || std::strlen(path) >= sizeof file)
        return;
    FEUTIL_splitPath(path, directory, file);
    size_t n = std::strlen(file);
    if (n > TEXMGR_NAME - 1)
        n = TEXMGR_NAME - 1;
    std::memcpy(out, file, n);
    out[n] = 0;
}

// Names match without regard to case, unlike in the file cache.
FEShapeEntry *findRow(const char *file, uint32_t id)
{
    for (int i = 0; table && i < table->count; i++) {
        FEShapeEntry &r = table->rows[i];
        if ((r.flags & TEXMGR_INUSE) && r.id == id && !strcasecmp(r.name, file))
            return &r;
    }
    return nullptr;
}

FEShapeEntry *freeRow()
{
    for (int i = 0; table && i < table->count; i++)
        if (!(table->rows[i].flags & TEXMGR_INUSE))
            return &table->rows[i];
    return nullptr;
}

// The shape of id in a file: its size taken, its hot spot cleared.
void bindShape(FEShapeEntry &r, void *file)
{
    r.file = file;
    r.shape = nullptr;
    if (!file)
        return;
    char name[5];
    FEUTIL_idToStr(r.id, name);
    // If the id isn't in the file, shape stays null while width and height keep their earlier
    // values.
    ShapeHeader *shape = SHAPE_find(file, name);
    if (!shape)
        return;
    r.shape = shape;
    r.width = shape->width;
    r.height = shape->height;
    // This writes into the file block itself, so everything using that block sees the cleared hot
    // spot.
    shape->centreX = 0;
    shape->centreY = 0;
}

// A shape file block that passes the shape check, or null.
void *checked(void *block, int size)
{
    return block && size >= SHAPE_FILEHEADER && SHAPE_check(block, (size_t)size) ? block : nullptr;
}

} // namespace

void TEXMGR_init(int rows)
{
    TEXMGR_purge();
    if (rows < 0)
        rows = 0;
    table = static_cast<Table *>(FERES_alloc((int)sizeof(Table), "texmgr"));
    if (!table)
        return;
    // The count stays 0 until the rows exist, so the loops over the table do nothing if their
    // allocation fails.
    table->count = 0;
    table->rows = static_cast<FEShapeEntry *>(FERES_alloc((int)sizeof(FEShapeEntry) * rows, "textbl"));
    if (table->rows) {
        table->count = rows;
        std::memset(static_cast<void *>(table->rows), 0, sizeof(FEShapeEntry) * (size_t)rows);
    }
    TEXMGR_resetCache();
}

void TEXMGR_purge()
{
    if (!table)
        return;
    FERES_free(table->rows);
    FERES_free(table);
    table = nullptr;
    TEXMGR_resetCache();
}

FEShapeEntry *TEXMGR_find(const char *path, uint32_t id)
{
    char file[TEXMGR_NAME];
    filePart(path, file);
    return file[0] ? findRow(file, id) : nullptr;
}

FEShapeEntry *TEXMGR_add(const char *path, uint32_t id, int kind)
{
    char file[TEXMGR_NAME];
    filePart(path, file);
    if (file[0])
        if (FEShapeEntry *r = findRow(file, id)) {
            // A repeated add shares the row and ignores the new kind: two adds of one name and id
            // give one row with refs 2.
            r->refs++;
            return r;
        }
    FEShapeEntry *r = freeRow();
    if (!r)
        return nullptr;
    std::memset(static_cast<void *>(r), 0, sizeof *r);
    std::memcpy(r->name, file, sizeof r->name);
    r->id = id;
    r->kind = kind;
    r->flags = TEXMGR_INUSE;
    if (kind == TEXMGR_KIND_PERMANENT)
        r->flags |= TEXMGR_UNCOUNTED;
    if (kind == TEXMGR_KIND_BOUND)
        r->flags |= TEXMGR_OWNED;
    r->refs = 1;
    return r;
}

// Returns the number of shapes in the file, not of rows bound. An entry in rows is null when the
// path is empty or the table is full, and shapes past maxRows still get table rows.
int TEXMGR_bindFile(const char *path, void *shapeFile, FEShapeEntry **rows, int maxRows)
{
    const int count = shapeFile ? SHAPE_count(shapeFile) : 0;
    const bool named = path && *path;
    for (int i = 0; i < count; i++) {
        FEShapeEntry *r = nullptr;
        if (named) {
            char name[5];
            FERES_shapeFileName(shapeFile, i, name);
            r = TEXMGR_add(path, FEUTIL_strToId(name), TEXMGR_KIND_BOUND);
            if (r) {
                r->kind = TEXMGR_KIND_BOUND;
                // TEXMGR_BOUND keeps TEXMGR_loadAll from looking the file up again. An existing
                // row found by the add is turned into an owned one here.
                r->flags = (r->flags & ~TEXMGR_UNCOUNTED) | TEXMGR_OWNED | TEXMGR_BOUND;
                r->slot = nullptr;
                bindShape(*r, shapeFile);
            }
        }
        if (rows && i < maxRows)
            rows[i] = r;
    }
    return count;
}

// An owned row is cleared at once, whatever its count. A counted row stops at 0 but stays in the
// table, so adding it again brings it back to 1.
void TEXMGR_release(FEShapeEntry *row)
{
    if (!row || !(row->flags & TEXMGR_INUSE))
        return;
    if (row->flags & TEXMGR_OWNED)
        std::memset(static_cast<void *>(row), 0, sizeof *row);
    else if (!(row->flags & TEXMGR_UNCOUNTED) && row->refs > 0)
        row->refs--;
}

// Clears matching rows without looking at their reference counts.
void TEXMGR_releaseKind(int kind)
{
    for (int i = 0; table && i < table->count; i++) {
        FEShapeEntry &r = table->rows[i];
        if ((r.flags & TEXMGR_INUSE) && r.kind == kind)
            std::memset(static_cast<void *>(&r), 0, sizeof r);
    }
}

void TEXMGR_loadAll()
{
    for (int i = 0; table && i < table->count; i++) {
        FEShapeEntry &r = table->rows[i];
        if (!(r.flags & TEXMGR_INUSE) || (r.flags & TEXMGR_BOUND))
            continue;
        void *block = nullptr;
        if (cacheValid && !std::strcmp(cacheName, r.name)) {
            block = cacheBlock;
        } else {
            int size = 0;
            // The screen's own files are tried first; only when that gives no valid block is the
            // file loaded by name.
            void *member = const_cast<void *>(FERES_findScreenFile(r.name, &size));
            block = checked(member, size);
            if (!block && r.name[0]) {
                void *loaded = FERES_loadFile(0, r.name, 0, 0, 0);
                block = checked(loaded, loaded ? MEM_size(loaded) : 0);
                if (!block && loaded)
                    FERES_free(loaded);
            }
            std::snprintf(cacheName, sizeof cacheName, "%s", r.name);
            cacheBlock = block;
            cacheValid = true;
        }
        bindShape(r, block);
        // Set even when no shape was found, so a later call doesn't try the row again.
        r.flags |= TEXMGR_BOUND;
    }
    if (!table)
        return;
    FER_beginShapeTextures();
    FER_uploadShapeTextures(table->rows, table->count);
}

void TEXMGR_resetCache()
{
    cacheName[0] = 0;
    cacheBlock = nullptr;
    cacheValid = false;
}

FEShapeEntry *TEXMGR_rows(int *count)
{
    if (count)
        *count = table ? table->count : 0;
    return table ? table->rows : nullptr;
}
