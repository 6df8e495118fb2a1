// Rain: eight looping layers whose levels follow a rain intensity, played
// only when the match weather is rain.
#pragma once

// The rain level (percent): starts each missing layer and fades every layer
// to it over 100 ticks; "now" does it over 1 tick without starting layers.
void AUDRAIN_setLevel(int level);
void AUDRAIN_setLevelNow(int level);
// The intensity (percent) reached over ticks.
void AUDRAIN_setIntensity(int percent, int ticks);

// Match start and end (rain.crd and rain.bnk from the bundle or the
// resident archive, only when the match weather is rain).
void AUDRAIN_init(void *bundle);
void AUDRAIN_free();
// 1 when the rain loaded.
int AUDRAIN_isLoaded();
// Every layer fades to silence, or to the scaled level, over ticks (a pause,
// a cue; the resume starts the missing layers again).
void AUDRAIN_fadeOut(int ticks);
void AUDRAIN_fadeToLevel(int level, int ticks);
void AUDRAIN_restart(int ticks);
// The category handler: layers re-fade over ticks.
void AUDRAIN_refade(int ticks);
// The volume of layer i (0..127) at the current level and intensity.
int AUDRAIN_layerVolume(int i);
