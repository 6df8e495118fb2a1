// In-game popups.
#pragma once

void POPUP_load();
void POPUP_purge();
