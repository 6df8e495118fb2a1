// Placeholder: the font cache. Not built yet; does nothing.
#include "cmn/fm.h"

void FM_init(int, int, int) {}
void FM_purge() {}
