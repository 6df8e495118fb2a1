// Tactics and substitutions: tactic sets resolved into formation blocks.
#pragma once

struct TacticSet;

// Sets the set's six formation block numbers (255 for none) from its three
// rows.
void TACTICS_resolveBlocks(TacticSet *set);
