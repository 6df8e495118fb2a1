// The cheats screen: its layout makes it; the procedure adds nothing.
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

namespace {

intptr_t FESCR_cheats_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    FE_defaultScreenProc(s, message, p1, p2);
    return 1;
}

} // namespace

void FESCR_cheats_register() { FE_registerScreen(SCR_CHEATS, FESCR_cheats_proc, 30); }
