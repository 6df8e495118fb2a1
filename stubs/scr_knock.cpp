// Placeholder: the registrar of "cmpknock" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_knock_register()
{
    FE_registerScreen(SCR_CMPKNOCK, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_CMPFKNOC, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_CCKNOCK, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_CCFKNOC, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_U22KNOCK, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_U22FKNOC, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_TOUKNOCK, FESCR_placeholderProc, 27);
    FE_registerScreen(SCR_TOUFKNOC, FESCR_placeholderProc, 27);
    FE_registerScreen(SCR_TOUCROSS, FESCR_placeholderProc, 27);
    FE_registerScreen(SCR_TOUFCROS, FESCR_placeholderProc, 27);
}
