// Placeholder: the layout loader. Not built yet: every layout is empty.
#include "frontend/framework/layman.h"

int LAYMAN_count(const char *) { return 0; }
void LAYMAN_alloc(int, int) {}
void LAYMAN_free() {}
LayoutObject *LAYMAN_load(const char *, LayoutObject *) { return nullptr; }
LayoutObject *LAYMAN_first() { return nullptr; }
uint32_t LAYMAN_getDefaultFocus() { return 0; }
int LAYMAN_dropNavButton(const LayoutObject *, int *isNav)
{
    if (isNav)
        *isNav = 0;
    return 0;
}
int LAYMAN_getScreenAttribute(int, int32_t *) { return 0; }
