// The user-file layer.
#pragma once

void FEIO_init();
void FEIO_purge();
void FEIO_importLink();
