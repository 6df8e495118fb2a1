// Placeholder: ball-carrier commentary. Not built yet; does nothing.
#include "commentary/carrier.h"

void AIAUD_onBallCarrier(int) {}
