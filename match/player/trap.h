// A ball that arrives in the air or at speed: the aerial challenge
// (ACTION_AERIAL_CHALLENGE, a header at goal), the controlled first touch
// at the ball's low point (ACTION_CONTROL_BALL) and settling a ball that
// reaches the player (ACTION_SETTLE_BALL). Their handlers are declared with
// the others in match/player/playeract.h.
//
// The header plays animation 125 or 126 and heads the ball with kick class
// 15; the first touch plays one of the rows 225..234, chosen by where the
// player wants the ball to go against where it comes from.
#pragma once

#include <cstdint>

#include "match/geom.h"

enum {
    TRAP_ANIM_HEADER = 125,       // and 126
    TRAP_ANIM_NO_AIM = 234,       // a human who holds no aim
    TRAP_HEADER_LOW = 48,         // a header meets the ball between these heights
    TRAP_HEADER_HIGH = 96,
};

// The sector 0..15 of the direction of play against the ball's travel
// heading: ((direction - travel + 32) / 64) mod 16, the difference wrapped
// into a turn first.
int PLAYER_firstTouchSector(int direction, int ballHeading);
// The first-touch row of a sector (225..233).
int PLAYER_firstTouchAnim(int sector);
// The first-touch row for the player now: by his human's held aim (234
// when he holds none) or the computer's clearing heading.
int PLAYER_chooseFirstTouch(int player);


// Each header and first touch played, for tools that trace them (null:
// nothing): the row, the frames to its contact and where it meets the ball
// (the header) or where the player stands (the first touch).
typedef void (*TrapTracer)(int player, int anim, int ticks, const WorldPos *point);
void PLAYER_setTrapTracer(TrapTracer tracer);
