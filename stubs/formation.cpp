// Placeholder: team formations. Not built yet; does nothing.
#include "match/formation.h"

void FORMATION_init() {}
void FORMATION_setPitchScale() {}
void FORMATION_update() {}
