// Front-end movie sprites: the slots of the animated shape sequences.
#pragma once

void FEMOVIE_init();
void FEMOVIE_purge();
