// The front-end shape table: one row per (shape file, four-character shape
// id) of every picture the front end draws. Resource loading enters the
// rows of an art directory's shapes; TEXMGR_loadAll then binds every new row
// to its file and shape in one pass, so that the renderer builds the texture
// pages once per screen change. Widgets look rows up by file and id.
#pragma once

#include <cstdint>

struct ShapeHeader;
struct TexSlot;

enum {
    TEXMGR_NAME = 16,
    TEXMGR_INUSE = 0x1,     // flags
    TEXMGR_UNCOUNTED = 0x2, // releases leave the count alone
    TEXMGR_BOUND = 0x4,     // file and shape were looked up
    TEXMGR_OWNED = 0x8,     // a release clears the row
    TEXMGR_KIND_PERMANENT = 0, // the global and pause art
    TEXMGR_KIND_SCREEN = 1,    // the current screen directory's art
    TEXMGR_KIND_BOUND = 2,     // rows made by TEXMGR_bindFile
};

// A row (all zero when free).
struct FEShapeEntry {
    char name[TEXMGR_NAME]; // file part of the path, at most 15 characters
    uint32_t id;
    void *file;          // the loaded shape file
    ShapeHeader *shape;  // the shape inside it
    int32_t width, height;
    int32_t refs;
    uint32_t flags;
    int32_t kind;
    TexSlot *slot;       // texture slot cached by the renderer (null: look it up)
};

void TEXMGR_init(int rows);
void TEXMGR_purge();
// The first row in use with this id and the file part of path (any case);
// null for none or an empty path.
FEShapeEntry *TEXMGR_find(const char *path, uint32_t id);
// The row of (file part of path, id): an existing one counts once more,
// else the first free row is taken with a count of 1; null when full.
FEShapeEntry *TEXMGR_add(const char *path, uint32_t id, int kind);
// Rows for every shape of a shape file the caller loaded, owned and bound
// at once; rows[i] gets shape i's row (null with an empty path). Returns the
// shape count.
int TEXMGR_bindFile(const char *path, void *shapeFile, FEShapeEntry **rows, int maxRows);
void TEXMGR_release(FEShapeEntry *row);
void TEXMGR_releaseKind(int kind);
// Binds every row not bound yet to its file and shape; a row whose file or
// shape is missing is bound without a shape and never tried again. Then the
// renderer finds the rows' texture slots and loads the changed pages.
void TEXMGR_loadAll();
void TEXMGR_resetCache();
// The table (tools, tests and the renderer's upload).
FEShapeEntry *TEXMGR_rows(int *count);
