// Rules and match flow.
#pragma once

void RULES_frame();
void RULES_clearSetPieceControllers();
// Subscribes the rules' play and flow listeners to the game event bus (the
// last of the match listeners).
void RULES_subscribe();
