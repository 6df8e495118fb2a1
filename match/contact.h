// Player-ball contact and player proximity.
#pragma once

// The per-tick pass: does a player's body stand in the ball's way? A touch
// deflects the ball (and may start a new flight).
void CONTACT_checkBallTouches();
