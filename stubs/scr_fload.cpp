// Placeholder: the registrar of "fload" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_fload_register()
{
    FE_registerScreen(SCR_FLOAD, FESCR_placeholderProc, 1);
    FE_registerScreen(SCR_CMPLOAD, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_CLLOAD, FESCR_placeholderProc, 10);
    FE_registerScreen(SCR_CCLOAD, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_TLOAD, FESCR_placeholderProc, 7);
    FE_registerScreen(SCR_HLOAD, FESCR_placeholderProc, 16);
    FE_registerScreen(SCR_U22LOAD, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_TOULOAD, FESCR_placeholderProc, 27);
}
