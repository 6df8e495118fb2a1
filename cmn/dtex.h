// Dynamic texture manager: textures in the driver's video memory.
#pragma once

// Frees the driver's textures and marks every texture as not resident.
void DTEX_unloadvram();
// Gives the textures video memory again: the mip level reached, negative
// when that failed.
int DTEX_loadvram();
