// Placeholder: ball flight mathematics. Not built yet; does nothing.
#include "match/ballmath.h"

void BALL_initFlightMath(float, float, float) {}
