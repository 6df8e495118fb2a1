// Placeholder: the tournament front end. Not built yet: no competition runs; the title text is kept.
#include "tournament/fetm.h"

void FETM_init() {}
void FETM_resume(int) {}

namespace {
char16_t g_title[34];
} // namespace

ZDTM_CUP *FETM_getContext() { return nullptr; }
int FETM_getMatchCupType() { return 0; }
char16_t *FETM_getTitleText() { return g_title; }
