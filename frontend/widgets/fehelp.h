// Screen helpers: tweens, timers and the screen title.
#pragma once

struct FEScreen;

// Stops every running tween and timer (a new screen is reached).
void FEHELP_resetAnimations();
// Shows the title of the screen entered.
void FEHELP_showScreenTitle(FEScreen *screen);
void FEHELP_freeTitleText();
