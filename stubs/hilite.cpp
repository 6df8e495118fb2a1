// Placeholder: highlight files. The file names are real; nothing is recorded
// yet, so no highlight can be saved or loaded.
#include "frontend/hilite.h"

#include "data/feio.h"

#include <cstdio>

void HILITE_fileName(char *buffer, size_t size, int slot)
{
    if (buffer && size)
        std::snprintf(buffer, size, "user\\hilite%02d.sav", slot < 0 || slot > 99 ? 0 : slot);
}

int HILITE_load(int) { return -1; }
int HILITE_save(const uint8_t *, const char *) { return -2; }

int HILITE_delete(int slot)
{
    char name[64];
    HILITE_fileName(name, sizeof name, slot);
    return FEIO_deleteFile(nullptr, name);
}
