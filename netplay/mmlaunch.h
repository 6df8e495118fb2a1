// The match-up launcher channel.
#pragma once

void MMLAUNCH_init();
void MMLAUNCH_shutdown();
int MMLAUNCH_getState();
void MMLAUNCH_setState(int state);
