// Placeholder: the registrar of "tourank" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_tourank_register()
{
    FE_registerScreen(SCR_TOURANK, FESCR_placeholderProc, 27);
    FE_registerScreen(SCR_TOUFRANK, FESCR_placeholderProc, 27);
}

#include "frontend/screens/tourank.h"

// Not built yet: the ranking screens fill no list.
void FESCR_tourank_fillList(FEScreen *) {}
