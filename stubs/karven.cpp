// Placeholder: the 3D driver binding. Not built yet; does nothing.
#include "pc/karven.h"

int KARVEN_setstate(int, long) { return 0; }
int KARVEN_beginscene() { return 0; }
int KARVEN_endscene() { return 0; }
int KARVEN_blitshape(const void *, int, int, int, int, int) { return 0; }
int KARVEN_pageflip() { return 0; }
