// Placeholder: the registrar of "fcontr" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_contr_register()
{
    FE_registerScreen(SCR_FCONTR, FESCR_placeholderProc, 1);
    FE_registerScreen(SCR_CMPCONTR, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_CLCONTR, FESCR_placeholderProc, 10);
    FE_registerScreen(SCR_CCCONTR, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_TCONTR, FESCR_placeholderProc, 7);
    FE_registerScreen(SCR_U22CONTR, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_TOUCONTR, FESCR_placeholderProc, 27);
}
