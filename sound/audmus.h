// Music: the play list, the in-match cues and the front end's music service.
#pragma once

void AUDMUS_init();
void AUDMUS_free();
void AUDMUS_update();
// Starts the play list at a level (percent); shuffled unless inOrder.
void AUDMUS_play(int level, int inOrder);
// Fades the music to a level (0: out) over ms.
void AUDMUS_fade(int level, int ms);
// 1 while music plays.
int AUDMUS_isActive();
// The in-match music cues.
void AUDMUS_initCues();
void AUDMUS_freeCues();
void AUDMUS_stopCue();
// The cues take the duck's target over ticks.
void AUDMUS_refadeCues(int ticks);
// The in-match cues' volume (percent), from the commentary's tuning.
void AUDMUS_setCueVolume(int level);
