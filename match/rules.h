// Rules and match flow.
#pragma once

void RULES_frame();
void RULES_clearSetPieceControllers();
