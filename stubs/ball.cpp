// Placeholder: the ball: state, flight and contacts. Not built yet; does nothing.
#include "match/ball.h"

void BALL_update() {}
int BALL_getHolder() { return -1; }
void BALL_getPosition(int32_t *, int32_t *, int32_t *) {}
