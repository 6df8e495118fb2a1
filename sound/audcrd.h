// The crowd: the crowd-model player, crowd reactions and events, and the
// crowd loop (the stadium's background stream, which may carry music).
#pragma once

// Match start and end.
int AUDCRD_init();
void AUDCRD_free();
// 1 when the crowd model or the crowd events loaded.
int AUDCRD_isLoaded();
// The crowd loop.
void AUDCRD_initLoop();
void AUDCRD_startLoop();
void AUDCRD_stopLoop();
// 1 when the crowd-loop slot plays music.
int AUDCRD_loopPlaysMusic();
// Lets go of the music in the crowd-loop slot (the music goes on alone).
void AUDCRD_releaseLoop();
// Re-evaluates whether the crowd-loop slot plays the crowd or music.
void AUDCRD_checkLoopMode();
// Holds and resumes the crowd while the game is paused.
void AUDCRD_hold();
void AUDCRD_resume();
// Per-frame services.
void AUDCRD_updateEvents();
void AUDCRD_updateLoop();
// Crowd events take the duck's target over ticks.
void AUDCRD_refadeEvents(int ticks);
// The commentary's crowd hooks: a crowd reaction (crowd state, crowd
// sequence), the crowd model's start at a level and its level 0..100.
void AUDCRD_playEvent(int state, int sequence);
void AUDCRD_startCrowd(int level);
void AUDCRD_setIntensity(int level);
// The commentary's crowd-model level (percent) and crowd-loop level.
void AUDCRD_setCrowdLevel(int level);
void AUDCRD_setLoopVolume(int level);
