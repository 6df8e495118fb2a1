// Placeholder: the registrar of "tncfix" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_fix_register()
{
    FE_registerScreen(SCR_TNCFIX, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_CLFIX, FESCR_placeholderProc, 10);
    FE_registerScreen(SCR_CCFIX, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_CMPFIX, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_U22FIX, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_TOUFIX, FESCR_placeholderProc, 27);
}
