// Front-end resources: pools, base paths, file hooks and the pause archive.
#pragma once

typedef void *(*FERES_LoadHook)(const char *name, int flags);
typedef int (*FERES_LoadIntoHook)(const char *name, void *destination);
typedef int (*FERES_NameHook)(const char *name);
typedef int (*FERES_AsyncOpenHook)(const char *name, int argument, void (*done)(void *buffer, int handle), int *handle);
typedef int (*FERES_AsyncCloseHook)(int handle);

// Whether an image is a BIG archive of the "BIGF" form.
int FERES_isBigArchive(const void *image);

void FERES_init(int poolBytes, const char *path0, const char *path1, const char *path2);
void FERES_purge();
void FERES_initTemp(int bytes);
void FERES_purgeTemp();
void FERES_setPath(int n, const char *path);
void FERES_openPauseArchive();
void FERES_closePauseArchive();
void FERES_setLoadHook(int n, FERES_LoadHook hook);
void FERES_setLoadIntoHook(int n, FERES_LoadIntoHook hook);
void FERES_setSizeHook(FERES_NameHook hook);
void FERES_setExistsHook(FERES_NameHook hook);
void FERES_setAsyncHooks(FERES_AsyncOpenHook open, FERES_AsyncCloseHook close);

// Blocks of the front end's pools, each with its owner's tag.
void *FERES_alloc(int size, const char *tag);
void FERES_free(void *block);
// The shapes of a resource directory, loaded for the program's lifetime.
void FERES_loadDirectory(const char *name);
// A screen's resources: pushed and loaded when it is reached, popped when
// it goes.
void FERES_pushScreen(const char *name);
void FERES_loadScreen(const char *name);
void FERES_popScreen();
