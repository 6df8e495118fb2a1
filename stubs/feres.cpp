// Placeholder: front-end resources: pools, base paths, file hooks and the pause archive. Not built yet; does nothing.
#include "frontend/feres.h"

#include <cstring>

#include "cmn/mem.h"

int FERES_isBigArchive(const void *image) { return image && std::memcmp(image, "BIGF", 4) == 0; }

void FERES_init(int, const char *, const char *, const char *) {}
void FERES_purge() {}
void FERES_initTemp(int) {}
void FERES_purgeTemp() {}
void FERES_setPath(int, const char *) {}
void FERES_openPauseArchive() {}
void FERES_closePauseArchive() {}
void FERES_setLoadHook(int, FERES_LoadHook) {}
void FERES_setLoadIntoHook(int, FERES_LoadIntoHook) {}
void FERES_setSizeHook(FERES_NameHook) {}
void FERES_setExistsHook(FERES_NameHook) {}
void FERES_setAsyncHooks(FERES_AsyncOpenHook, FERES_AsyncCloseHook) {}
// The pools do not exist yet: blocks come from the general heap.
void *FERES_alloc(int size, const char *tag) { return MEM_alloc(tag, size, 0); }
void FERES_free(void *block)
{
    if (block)
        MEM_free(block);
}
void FERES_loadDirectory(const char *) {}
void FERES_pushScreen(const char *) {}
void FERES_loadScreen(const char *) {}
void FERES_popScreen() {}
