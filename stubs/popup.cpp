// Placeholder: in-game popups. Not built yet; does nothing.
#include "presentation/popup.h"

void POPUP_load() {}
void POPUP_purge() {}
void POPUP_update() {}
int POPUP_getState() { return 0; }
