// Placeholder: texture pages and slots. Not built yet; does nothing.
#include "cmn/texpage.h"

void TEXPAGE_init(int, int) {}
void TEXPAGE_purge() {}
