// The tournament ranking screens ("tourank", "toufrank"): the standings
// hub's body with the qualifier series' ranking table in its list.
#pragma once

struct FEScreen;

void FESCR_tourank_register();
// Fills the hub's list with the ranking table and gives the hub the user's
// row (FESCR_stand_setUserRow).
void FESCR_tourank_fillList(FEScreen *screen);
