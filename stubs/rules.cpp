// Placeholder: rules and match flow. Not built yet; does nothing.
#include "match/rules.h"

void RULES_frame() {}
void RULES_clearSetPieceControllers() {}
