// The top menu and the flag the friendly team select reads.
#pragma once

enum { FESCR_TOPMENU_IDLE_UNITS = 30001 };

// 1 when the friendly team select was reached by the top menu's first
// button (cleared when the top menu is entered again).
int FESCR_topmenu_cameFrom();
