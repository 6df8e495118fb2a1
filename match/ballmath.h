// Ball flight mathematics in fixed point: the closed forms of the flight
// model for the launchers.
#pragma once

#include "cmn/math.h"

// Derives the flight constants from the drag k, gravity g (per tick,
// negative) and the rolling factor r.
void BALL_initFlightMath(float k, float g, float r);
