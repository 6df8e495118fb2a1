// Placeholder: the registrar of "tncgroup" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_group_register()
{
    FE_registerScreen(SCR_TNCGROUP, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_TNCBRACK, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_CCGROUP, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_CCBRACK, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_U22BRACK, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_TOUGROUP, FESCR_placeholderProc, 27);
    FE_registerScreen(SCR_TOUBRACK, FESCR_placeholderProc, 27);
}
