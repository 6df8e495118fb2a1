// Placeholder: the registrar of "editply2". Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_editply2_register()
{
    FE_registerScreen(SCR_EDITPLY2, FESCR_placeholderProc, 3);
}
