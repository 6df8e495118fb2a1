// The match-up launcher channel.
#pragma once

void MMLAUNCH_init();
void MMLAUNCH_shutdown();
int MMLAUNCH_getState();
void MMLAUNCH_setState(int state);
// Reports to the match-up launcher: a match run starts, a frame-loop run
// ended, the match ended (with the two teams' statistics), the match half is
// over.
void MMLAUNCH_reportStart();
void MMLAUNCH_reportProgress();
void MMLAUNCH_reportEnd(const void *teamStats);
void MMLAUNCH_finish();
