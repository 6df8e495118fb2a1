// Placeholder: the registrar of "tmtrbuy". Not built yet: its screens
// have the placeholder procedure (the default procedure, a back step and
// the common commands).
#include "frontend/framework/fescreen.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

void FESCR_tmtrbuy_register()
{
    FE_registerScreen(SCR_TMTRBUY, FESCR_placeholderProc, 6);
}
