// Placeholder: tactics and substitutions. Not built yet; a tactic set gets
// no formation blocks.
#include "match/tactics.h"

#include "data/teamsheet.h"

void TACTICS_resolveBlocks(TacticSet *set)
{
    for (unsigned char &b : set->blocks)
        b = 255;
}
