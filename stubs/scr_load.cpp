// Placeholder: the registrar of "load". Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_load_register()
{
    FE_registerScreen(SCR_LOAD, FESCR_placeholderProc, 18);
}

#include "frontend/fescr.h"

void FESCR_load_setMode(int) {}
void FESCR_load_saveCurrent() {}
void FESCR_load_markAutosave() {}
