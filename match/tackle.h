// Tackles.
#pragma once

// The animation ids of the tackles (AI start-up).
void TACKLE_initAnimIds();
