// The goalkeeper.
#pragma once

// The goalkeeper no longer holds the ball: controller switch, keeper role,
// the team's keeper-hold word.
void KEEPER_onRelease(int keeper);
// The goalkeepers' state at AI start-up, match and period starts.
void KEEPER_init();
// The goalkeepers' default animations.
void KEEPER_initAnimDefaults();
