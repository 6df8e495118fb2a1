// The one-two plan.
#pragma once

#include "match/geom.h"

void WALLPASS_reset();
// The plan: the wall player who returns the pass, the runner who receives
// it back at the return point, the plan word (1 while the runner is on
// his way) and the stage.
int WALLPASS_getWallPlayer();
void WALLPASS_setWallPlayer(int player);
int WALLPASS_getRunner();
void WALLPASS_setRunner(int player);
int WALLPASS_getPlanWord();
void WALLPASS_setPlanWord(int word);
int WALLPASS_getStage();
void WALLPASS_setStage(int stage);
int WALLPASS_getReturnX();
int WALLPASS_getReturnZ();
void WALLPASS_setReturnX(int x);
void WALLPASS_setReturnZ(int z);
// Whether the return pass is lofted.
int WALLPASS_getLofted();
void WALLPASS_setLofted(int lofted);
// The return point as the runner is sent to it: fixed from the return
// point, 16 inside the lines.
void WALLPASS_fixReturnPoint();
const WorldPos *WALLPASS_getPoint();
