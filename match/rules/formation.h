// Team formations: the positions the players take.
#pragma once

void FORMATION_init();
// Scale words from the pitch size (match start).
void FORMATION_setPitchScale();
// Per period.
void FORMATION_update();

struct WorldPos;
// The player's formation target: where his formation slot stands now.
// 0 when he has none.
int FORMATION_getTarget(int player, WorldPos *out);
