// The two linesmen.
#pragma once

void LINESMAN_frame();
// Subscribes the linesmen's listener to the game event bus (part of the
// match listeners).
void LINESMAN_subscribe();
