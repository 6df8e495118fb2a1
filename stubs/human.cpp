// Placeholder: the off-the-ball, high-ball and penalty buttons of a human
// (the goalkeeper's are built in match/player/human.cpp). Not built yet:
// every action does nothing, and the penalty power press ends at once.
#include "match/player/human.h"

void HUMAN_skillMove(int) {}
void HUMAN_skillMoveDouble(int) {}
void HUMAN_sprint(int) {}
void HUMAN_meetHeader(int) {}
void HUMAN_meetVolley(int) {}
void HUMAN_meetShot(int) {}
void HUMAN_arrivalFlick(int) {}
void HUMAN_arrivalPass(int) {}
void HUMAN_arrivalShot(int) {}
void HUMAN_endHighBall(int) {}
void HUMAN_slideTackle(int) {}
void HUMAN_standingTackle(int) {}
void HUMAN_switchPlayer(int) {}
void HUMAN_oneTouchLob(int, const int32_t *) {}
void HUMAN_oneTouchPass(int, const int32_t *) {}
void HUMAN_oneTouchShot(int, const int32_t *) {}
void HUMAN_penaltySwitchSide(int) {}
void HUMAN_changePenaltyTaker(int) {}
void HUMAN_penaltyKick(int, const int32_t *) {}
int HUMAN_penaltyPower(PadTrackSlot *, int) { return 1; }
