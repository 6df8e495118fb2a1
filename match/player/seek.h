// Seeking and receiving the ball.
#pragma once

// 1 when the player holds the ball or is about to receive it.
int SEEK_isClaiming(int player);
