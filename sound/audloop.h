// The loading-screen loop: a looping bank sound ("feloop%02d.bnk", the
// number from the ticks) that fades in while the match loads.
#pragma once

void AUDLOOP_init();
void AUDLOOP_load();
void AUDLOOP_start();
void AUDLOOP_stop();
void AUDLOOP_purge();
// 1 while it plays.
int AUDLOOP_isPlaying();
