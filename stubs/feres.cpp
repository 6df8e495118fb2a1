// Placeholder: front-end resources: pools, base paths, file hooks and the pause archive. Not built yet; does nothing.
#include "frontend/feres.h"

#include <cstring>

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
