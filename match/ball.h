// The ball: state, flight and contacts.
#pragma once

#include <cstdint>

void BALL_update();
int BALL_getHolder();
void BALL_getPosition(int32_t *x, int32_t *y, int32_t *z);
