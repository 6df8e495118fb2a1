// Ball-carrier commentary.
#pragma once

// A holder who has kept the ball for more than 60 ticks, every frame.
void AIAUD_onBallCarrier(int player);
