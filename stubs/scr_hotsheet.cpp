// Placeholder: the hot sheet. Not built yet: it never opens and keeps no
// data.
#include "frontend/screens/hotsheet.h"

void FESCR_hotsheet_open(FEScreen *) {}
void FESCR_hotsheet_free() {}
