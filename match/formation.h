// Team formations: the positions the players take.
#pragma once

void FORMATION_init();
// Scale words from the pitch size (match start).
void FORMATION_setPitchScale();
// Per period.
void FORMATION_update();
