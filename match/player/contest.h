// The contest for the ball: two opponents who both play the same ball.
#pragma once

// Marks the player as having acted this frame and, when he and the opposing
// claimant both play the ball from interception, decides which of them
// plays it.
void PLAYER_contestBall(int player);
