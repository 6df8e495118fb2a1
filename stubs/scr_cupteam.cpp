// Placeholder: the registrar of "u22team" and its family. Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_cupteam_register()
{
    FE_registerScreen(SCR_U22TEAM, FESCR_placeholderProc, 5);
    FE_registerScreen(SCR_TOUTEAM, FESCR_placeholderProc, 27);
}
