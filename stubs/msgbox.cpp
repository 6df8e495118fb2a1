// Placeholder: the front end's message boxes. Not built yet: no box opens.
#include "frontend/msgbox.h"

void MSGBOX_open(FEScreen *, int, int, int) {}
void MSGBOX_openQuitConfirm(FEScreen *, int, const void *) {}
void MSGBOX_setCallback(MSGBOX_Callback) {}
void MSGBOX_applyDefaultButton(FEScreen *) {}
