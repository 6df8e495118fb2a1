// Placeholder: music. Not built yet; does nothing.
#include "sound/audmus.h"

void AUDMUS_init() {}
void AUDMUS_free() {}
void AUDMUS_update() {}
void AUDMUS_play(int, int) {}
void AUDMUS_fade(int, int) {}
int AUDMUS_isActive() { return 0; }
void AUDMUS_initCues() {}
void AUDMUS_freeCues() {}
void AUDMUS_stopCue() {}
void AUDMUS_refadeCues(int) {}
void AUDMUS_setCueVolume(int) {}
