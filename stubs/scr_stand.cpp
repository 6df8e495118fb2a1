// Placeholder: the registrar of "clstand" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_stand_register()
{
    FE_registerScreen(SCR_CLSTAND, FESCR_placeholderProc, 10);
    FE_registerScreen(SCR_CLFSTAN, FESCR_placeholderProc, 10);
    FE_registerScreen(SCR_CCSTAND, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_CCFSTAN, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_CMPSTAND, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_CMPFSTAN, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_TOUSTAND, FESCR_placeholderProc, 27);
    FE_registerScreen(SCR_TOUFSTAN, FESCR_placeholderProc, 27);
}
