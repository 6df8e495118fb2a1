// Placeholder: tackles. Not built yet; does nothing.
#include "match/tackle.h"

void TACKLE_initAnimIds() {}
