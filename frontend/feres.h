// Front-end resources: the front end's two pools, its three base paths, the
// replaceable file hooks, the art directories (BIG archives of shape files
// entered in the FE shape table), the stack of screen resources that holds
// each stacked screen's layout image, and the pause archive from which the
// pause menus take their layouts.
//
// FERESPERM lives from FERES_init to FERES_purge (the base paths); FERESTEMP
// from FERES_initTemp to FERES_purgeTemp (screens, objects, all art). A
// block asked for while no temporary pool exists comes from the permanent
// one, and from the general heap while neither exists (tools and tests).
//
// Base paths: 0 the front-end art folder, 1 the common front-end folder,
// 2 the user folder. Names are Windows-style and found whatever the case of
// their letters (the file layer and the archive lookup ignore case).
#pragma once

#include <cstdint>

typedef void *(*FERES_LoadHook)(const char *name, int flags);
typedef int (*FERES_LoadIntoHook)(const char *name, void *destination);
typedef int (*FERES_NameHook)(const char *name);
typedef void (*FERES_EventHook)(int n);
typedef int (*FERES_AsyncOpenHook)(const char *name, int argument, void (*done)(void *buffer, int handle), int *handle);
typedef int (*FERES_AsyncCloseHook)(int handle);

enum {
    FERES_PATHS = 3,
    FERES_EVENT_HOOKS = 6,
    FERES_EVENT_SCREENLOAD = 4, // called before a screen's layout is loaded
    FERES_EVENT_SCREENPOP = 5,  // called after a screen's resources are popped
    FERES_DIR_NAME = 15,
    FERES_FILE_NAME = 12,
    FERES_SCREEN_NAME = 16, // as long as a screen name
    FERES_LANGUAGES = 14,
};

// A shape file of a loaded art directory and the names of its shapes.
struct FERESFILE {
    char name[FERES_FILE_NAME + 1];
    int count;
    const void *file; // the shape file inside the archive
    char (*shapes)[5]; // count names of four characters and a terminator
    FERESFILE *next;
};

// Whether an image is a BIG archive of the "BIGF" form.
int FERES_isBigArchive(const void *image);

// The pools and the base paths. FERES_init takes the permanent pool's size
// (none when 0 or less) and the paths in the order 1, 0, 2: the shell passes
// "data\cmn\fe\" and then "data\feart\".
void FERES_init(int poolBytes, const char *path1, const char *path0, const char *path2);
void FERES_purge();
void FERES_initTemp(int bytes);
void FERES_purgeTemp();
void FERES_setPath(int n, const char *path);
const char *FERES_getPath(int n);

// Blocks of the front end's pools, each with its owner's tag: from FERESTEMP,
// or from FERESPERM when the flags carry FERES_permFlags() (or no temporary
// pool exists). Bits 8-11 of the flags are dropped. FERES_free takes null
// and returns null.
void *FERES_alloc(int size, const char *tag, int flags = 0);
void *FERES_free(void *block);
int FERES_permFlags();
int FERES_tempFlags();

// Files through the hooks: base path n + name, load hook `hook` (0 plain,
// 1 unpacking packed files), the block in the pool the flags choose, or
// null. The blocks are the memory manager's (MEM_size gives their size).
void *FERES_loadFile(int pathIndex, const char *name, int flags, int unused, int hook);
int FERES_fileSize(int pathIndex, const char *name);
int FERES_fileExists(int pathIndex, const char *name);

// The hooks (defaults where none is set: the whole-file operations).
void FERES_setLoadHook(int n, FERES_LoadHook hook);
void FERES_setLoadIntoHook(int n, FERES_LoadIntoHook hook);
void FERES_setSizeHook(FERES_NameHook hook);
void FERES_setExistsHook(FERES_NameHook hook);
void FERES_setEventHook(int n, FERES_EventHook hook);
void FERES_setOpenHook(FERES_AsyncOpenHook hook);
void FERES_setCloseHook(FERES_AsyncCloseHook hook);
void FERES_setAsyncHooks(FERES_AsyncOpenHook open, FERES_AsyncCloseHook close);
// Event hook n with n, when installed.
void FERES_callHook(int n);
// The close hook with arg; -1 when none is installed.
int FERES_callCloseHook(int arg);

// The pause archive "data\beart\pause.big" (opened only in pause mode).
void FERES_openPauseArchive();
void FERES_closePauseArchive();
void *FERES_getPauseArchive();
// Unpacked size of an entry, its stored size when not packed, 0 when absent.
int FERES_pauseEntrySize(const char *name, void *archive);

// A screen's resources: a record pushed when the screen is reached, its
// layout image loaded (in the front end "NAME.bly", or "DIR\NAME.bly" when
// the screen is registered with a directory, under base path 0; in pause
// mode "NAME.lbp" from the pause archive) with the art it needs, popped when
// the screen goes. FERES_loadScreen returns 1 when it loaded art.
void FERES_pushScreen(const char *name);
int FERES_loadScreen(const char *name = nullptr);
void FERES_popScreen();
int FERES_getScreenDepth();

// An art directory: slot 0 for "GLOBAL" and "PAUSE", slot 1 for a screen's.
void FERES_loadDirectory(const char *name);
// The name of the current screen art ("" when none).
const char *FERES_getArtDirectory();

// A layout or other member for the current screen: the top screen record's
// image when the name is its name with ".bly" (any case), else a member of
// the slot-0 then slot-1 archive; null when absent. size: its bytes.
const void *FERES_findScreenFile(const char *name, int *size = nullptr);
// Shape files of the loaded art.
FERESFILE *FERES_findShapeFile(const char *name);
void FERES_shapeName(const FERESFILE *file, int i, char *out);
int FERES_shapeIndex(const FERESFILE *file, uint32_t id);
int FERES_shapeCount(const FERESFILE *file);
// The same for a shape file block of its own.
int FERES_shapeFileCount(const void *shapeFile);
void FERES_shapeFileName(const void *shapeFile, int i, char *out);

// The suffix of an art archive for a language number (".abg" out of range).
const char *FERES_languageSuffix(int language);
