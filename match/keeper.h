// The goalkeeper.
#pragma once

// The goalkeeper no longer holds the ball: controller switch, keeper role,
// the team's keeper-hold word.
void KEEPER_onRelease(int keeper);
