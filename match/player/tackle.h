// Tackles.
#pragma once

// The animation ids of the tackles (AI start-up).
void TACKLE_initAnimIds();
// Of a player in the tackle action: 1 for a sliding tackle that is not yet
// in contact with the ball holder; 1 for the slide from behind.
int TACKLE_isSlideStartOutsideContact(int player);
int TACKLE_isBehindSlide(int player);
// 1 for a player in a standing tackle.
int TACKLE_isStandingTackle(int player);
