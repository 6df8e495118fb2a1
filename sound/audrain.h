// Rain: eight looping layers whose levels follow a rain intensity, played
// only when the match weather is rain.
#pragma once

// The rain level (percent): starts each missing layer and fades every layer
// to it over 100 ticks; "now" does it over 1 tick without starting layers.
void AUDRAIN_setLevel(int level);
void AUDRAIN_setLevelNow(int level);
// The intensity (percent) reached over ticks.
void AUDRAIN_setIntensity(int percent, int ticks);
