// The match's end by forfeit, shoot-out or golden goal.
#pragma once

void AIAUD_onShootoutDecided();
