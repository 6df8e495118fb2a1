// The front-end shape table: the shapes that screens and widgets draw, loaded
// in batches from the front-end art.
#pragma once

void TEXMGR_init(int rows);
void TEXMGR_purge();
// Loads the shapes entered since the last call.
void TEXMGR_loadAll();
