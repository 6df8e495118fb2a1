// Injuries and knock-downs: the roll for a tackle that hits its victim, the
// injury it does (winded, or playing injured for the rest of the match), and
// the three actions that keep a player down or still: hurt, stumbling and
// held.
#pragma once

#include "match/actor.h"

enum {
    INJURY_NONE = 0,
    INJURY_WINDED = 1,
    INJURY_INJURED = 2,
    INJURY_HURT_TICKS = 240, // the longest a hurt player waits for his lying-hurt animation
};

// 0 nothing, 1 winded or 2 injured: both outfield players, the victim
// outside his own defensive third, "INJURY_PERCENTAGE" percent of the time
// hurt, "INJURY_CHANCE_OF_WINDING" percent of those only winded.
int INJURY_rollForTackle(int tackler, int victim);
// Applies a rolled injury and sends the player into ACTION_HURT; nothing
// with the injuries option off or for a player already playing injured.
void INJURY_apply(int kind, int player);
// The end callback of a knock animation: a hurt player goes on to lie hurt.
int INJURY_hurtFollowUp(int anim, int proposed, ActorChooserOut *out);
// The drawn injury: kind 1..12 by band, and the length of the band drawn
// with it (5..21, 26..42 or 47..70).
void INJURY_draw(int *kind, int *length);
