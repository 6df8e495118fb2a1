// Placeholder: music cues and the front end's music service. Not built yet; does nothing.
#include "sound/audmus.h"

void AUDMUS_update() {}
void AUDMUS_initCues() {}
void AUDMUS_freeCues() {}
void AUDMUS_stopCue() {}
