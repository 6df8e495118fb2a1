// Placeholder: shape files: pictures and their headers. Not built yet; does nothing.
#include "cmn/shape.h"

int SHAPE_count(const void *) { return 0; }
int SHAPE_size(const void *, int, int *, int *) { return 0; }
