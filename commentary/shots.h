// Shots past the keeper, woodwork, deflections and save sounds.
#pragma once

// Each frame while nobody holds the ball.
void AIAUD_checkPastKeeper();
// The ball reached path mark 1 or 2.
void AIAUD_pathMark(int mark);
// A deflection: 0 the ball deflected, 1 a block, 2 a keeper's touch.
void AIAUD_onDeflection(int kind);
void AIAUD_keeperSaveSound(int keeper, int word3);
