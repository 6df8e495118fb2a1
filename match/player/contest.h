// The contest for the ball: two opponents who both play the same ball in
// the air.
#pragma once

// Marks the player as having acted this frame (PLAYERFLAG_NO_STEER) and,
// when he and the opposing ball winner both play the ball from an
// interception (ACTION_INTERCEPT, or a kick that came from it), decides the
// duel once per flight: the player wins with his duel chance against the
// rival; both see the same winner for as long as the ball is not kicked
// again. The winner gets the duel contact.
void PLAYER_resolveAerialDuel(int player);
// The name the kicking action and the seek use.
inline void PLAYER_contestBall(int player) { PLAYER_resolveAerialDuel(player); }
// The winner's contact in a duel: the rival beside him (within 96) loses
// his planned kick and gives the ball up, bumped into a hold of his hold
// ticks times strength.
void PLAYER_duelContact(int player, int strength);
// The winner of the current flight's duel, -1 none decided.
int PLAYER_getDuelWinner();
