// The tournament front end.
#pragma once

void FETM_init();
void FETM_resume(int playedToEnd);
