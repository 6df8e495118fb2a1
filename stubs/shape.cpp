// Placeholder: shape files: pictures and their headers. Not built yet; does nothing.
#include "cmn/shape.h"

int SHAPE_count(const void *) { return 0; }
int SHAPE_size(const void *, int, int *, int *) { return 0; }
const void *SHAPE_pixels(const void *, int, int *type)
{
    if (type)
        *type = 0;
    return nullptr;
}
