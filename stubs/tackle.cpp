// Placeholder: tackles. Not built yet: nobody tackles, so no tackle is a
// slide.
#include "match/player/tackle.h"

void TACKLE_initAnimIds() {}
int TACKLE_isSlideStartOutsideContact(int) { return 0; }
int TACKLE_isBehindSlide(int) { return 0; }
int TACKLE_isStandingTackle(int) { return 0; }
