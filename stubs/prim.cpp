// Placeholder: primitive tables and gradient rectangles of the front end. Not built yet; does nothing.
#include "frontend/prim.h"

void PRIM_init() {}
void PRIM_setClip(int, int, int, int) {}
void PRIM_gradientRect(int, int, int, int, unsigned, unsigned, unsigned, unsigned) {}
