// Music cues and the front end's music service.
#pragma once

void AUDMUS_update();
// The in-match music cues.
void AUDMUS_initCues();
void AUDMUS_freeCues();
void AUDMUS_stopCue();
