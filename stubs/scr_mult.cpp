// Placeholder: the registrar of "multmain" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_mult_register()
{
    FE_registerScreen(SCR_MULTMAIN, FESCR_placeholderProc, 17);
    FE_registerScreen(SCR_MULTDTIP, FESCR_placeholderProc, 17);
    FE_registerScreen(SCR_MULTNTWK, FESCR_placeholderProc, 17);
    FE_registerScreen(SCR_MULTMODM, FESCR_placeholderProc, 17);
    FE_registerScreen(SCR_MULTSERL, FESCR_placeholderProc, 17);
}
