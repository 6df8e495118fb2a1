// Placeholder: the tournament front end. Not built yet; does nothing.
#include "tournament/fetm.h"

void FETM_init() {}
void FETM_resume(int) {}
