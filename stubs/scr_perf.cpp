// Placeholder: the registrar of "tncperf" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_perf_register()
{
    FE_registerScreen(SCR_TNCPERF, FESCR_placeholderProc, 20);
    FE_registerScreen(SCR_CLPERF, FESCR_placeholderProc, 10);
    FE_registerScreen(SCR_CCPERF, FESCR_placeholderProc, 9);
    FE_registerScreen(SCR_CMPPERF, FESCR_placeholderProc, 2);
    FE_registerScreen(SCR_U22PERF, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_TOUPERF, FESCR_placeholderProc, 27);
}
