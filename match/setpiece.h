// Set-piece taking: the aim cursor.
#pragma once

void SETPIECE_updateCursor();
