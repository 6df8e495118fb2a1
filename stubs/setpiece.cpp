// Placeholder: set-piece taking. Not built yet: the aim cursor and the
// restart buttons do nothing; the restart aim only holds what the power
// press writes.
#include "match/player/setpiece.h"

RestartAim SETPIECE_restartAim = {-1, 0, 0, 0, 0, 0, nullptr, -1};

void SETPIECE_updateCursor() {}
void SETPIECE_clearTaker() {}
void SETPIECE_humanKick(int) {}
void SETPIECE_humanPass(int, int) {}
void SETPIECE_humanPass0(int player) { SETPIECE_humanPass(player, 0); }
void SETPIECE_humanPass1(int player) { SETPIECE_humanPass(player, 1); }
void SETPIECE_humanPass2(int player) { SETPIECE_humanPass(player, 2); }
