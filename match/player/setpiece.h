// Set-piece taking: the aim cursor.
#pragma once

void SETPIECE_updateCursor();
// Forgets the set-piece taker.
void SETPIECE_clearTaker();
