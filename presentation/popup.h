// In-game popups.
#pragma once

void POPUP_load();
void POPUP_purge();
// One popup step (every playing simulation step).
void POPUP_update();
// Non-zero while a popup is shown.
int POPUP_getState();
