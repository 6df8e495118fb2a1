// Front-end movie sprites: up to eight frame-by-frame animations, each a
// shape file whose shapes are its frames. The animated pictures register a
// loaded shape file, step its frame and draw the current frame into the
// current window.
#pragma once

enum { FEMOVIE_SLOTS = 8 };

// A cleared slot table from the front-end pool (an old one is freed).
void FEMOVIE_init();
void FEMOVIE_purge();
// The first free slot takes the file (its ownership too), the frame count
// (16-bit) and frame 0; -1 for a null file or when every slot is taken.
int FEMOVIE_add(void *shapeFile, int frameCount);
// Slot numbers are 16-bit; a slot outside 0..7 changes and draws nothing.
void FEMOVIE_setFrame(int slot, int frame);
// The current frame with its hot spot cleared, drawn with WINDOW_drawshape
// at (round(x), round(y)) into the current window (a driver window is
// locked for it); nothing for an empty slot or a frame below 0 or not below
// the count.
void FEMOVIE_draw(int slot, float x, float y);
// Frees the slot's shape file and the slot.
void FEMOVIE_remove(int slot);
// The slot's frame count, frame and file (tests and tools); 0 / null when
// the slot is out of range or empty.
int FEMOVIE_getFrame(int slot);
void *FEMOVIE_getFile(int slot);
