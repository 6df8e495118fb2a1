// The tournament front end.
#pragma once

void FETM_init();
void FETM_resume(int playedToEnd);

struct ZDTM_CUP;

// The running competition's context, null when none runs.
ZDTM_CUP *FETM_getContext();
// The competition type noted when the current match was set up (written
// into a highlight's header).
int FETM_getMatchCupType();
// The tournament front end's title text (34 wide characters), into which a
// loaded game's competition name goes.
char16_t *FETM_getTitleText();
