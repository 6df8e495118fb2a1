// Placeholder: the renderer's shape drawing. Not built yet; draws nothing.
// Weak, so that the renderer's own definition replaces it when it exists.
#include "frontend/fer.h"

__attribute__((weak)) void FER_drawShape(FEShapeEntry *, float, float, float, float) {}
