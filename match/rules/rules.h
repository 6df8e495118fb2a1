// Rules and match flow.
#pragma once

void RULES_frame();
void RULES_clearSetPieceControllers();
// Subscribes the rules' play and flow listeners to the game event bus (the
// last of the match listeners).
void RULES_subscribe();
// The match flow back to its idle pre-match state.
void RULES_resetMatchFlow();
// The practice warp check after a play-state change.
void RULES_checkPracticeWarp();
// The player of the last incident the referee gave: kind 2 the offside
// player, kind 3 the fouling player; -1 none.
int RULES_getIncidentPlayer(int kind);
