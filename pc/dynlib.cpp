// Shared libraries through the dynamic loader.
#include "pc/dynlib.h"

#include "cmn/print.h"

#include <dlfcn.h>

void *DYNLIB_open(const char *path)
{
    if (!path || !*path)
        return nullptr;
    // RTLD_NOW resolves all symbols here, so a missing one fails the load and not a later call.
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Fetched right after the failure, since a later dl call replaces the text.
        const char *why = dlerror();
        PRINT_print(PRINT_SYSTEM, "DYNLIB: %s does not load: %s\n", path, why ? why : "?");
    }
    return library;
}

void *DYNLIB_symbol(void *library, const char *name)
{
    return library && name ? dlsym(library, name) : nullptr;
}

void DYNLIB_close(void *library)
{
    if (library)
        dlclose(library);
}
