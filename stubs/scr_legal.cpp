// Placeholder: the registrar of "legalscr" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_legal_register()
{
    FE_registerScreen(SCR_LEGALSCR, FESCR_placeholderProc, 14);
    FE_registerScreen(SCR_LEGALLNF, FESCR_placeholderProc, 14);
    FE_registerScreen(SCR_LEGALSTD, FESCR_placeholderProc, 14);
}
