// Placeholder: the action handlers of player behaviour that are not built
// yet. Each action of the table is legal and does nothing until the module
// that owns its behaviour defines its handler and drops it from here. The
// goalkeeper's six saves end at once, back to his guard.
#include "match/player/playeract.h"

int32_t INJURY_actHurt(int) { return 0; }
int32_t INJURY_actStumble(int) { return 0; }
int32_t INJURY_actHold(int) { return 0; }
int32_t TACKLE_actTackle(int) { return 0; }
int32_t KEEPER_actHold(int) { return 0; }
int32_t KEEPER_actFreeKick(int) { return 0; }
int32_t KEEPER_actPenalty(int) { return 0; }
int32_t KEEPER_actCollect(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actRush(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actSave(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actPickup(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actCatch(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actDive(int player) { return PLAYER_endAction(player); }
int32_t PLAYER_actPress(int) { return 0; }
int32_t PLAYER_actMark(int) { return 0; }
int32_t PLAYER_actBeatenDefender(int) { return 0; }
int32_t PLAYER_actAerialChallenge(int) { return 0; }
int32_t PLAYER_actIntercept(int) { return 0; }
int32_t PLAYER_actControlBall(int) { return 0; }
int32_t PLAYER_actSettleBall(int) { return 0; }
int32_t PLAYER_actChaseBall(int) { return 0; }
int32_t PLAYER_actReceivePass(int) { return 0; }
int32_t PLAYER_actFollowPass(int) { return 0; }
int32_t PLAYER_actSkillMove(int) { return 0; }
int32_t PLAYER_actSeekBall(int) { return 0; }
int32_t PLAYER_actOffsideTrap(int) { return 0; }
int32_t TACKLE_actSlide(int) { return 0; }
int32_t TACKLE_actContact(int) { return 0; }
int32_t PLAYER_actDropBack(int) { return 0; }
int32_t PLAYER_actStopBall(int) { return 0; }
