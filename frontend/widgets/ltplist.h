// Team and player lists: the list-widget slots shared by the screens.
#pragma once

void LTPLIST_init();
void LTPLIST_purge();
