// The system palette: 256 ARGB entries (entries 254 and 255 are not used for
// colour matching), its inverse table and nearest-colour search.
#pragma once

#include <cstdint>

enum { PALETTE_INVERSESIZE = 32768 };

// The system palette's 256 entries (all 0 until set).
uint32_t *PALETTE_system();
void PALETTE_set(int first, int count, const uint32_t *argb);
void PALETTE_get(int first, int count, uint32_t *out);
// Red, green, blue triplets of 8 bits (alpha 255).
void PALETTE_setrgb24(int first, int count, const uint8_t *rgb);
void PALETTE_getrgb24(int first, int count, uint8_t *out);
// Triplets of 6-bit values, widened as (v << 2) | (v >> 4).
void PALETTE_setrgb18(int first, int count, const uint8_t *rgb);

// A new 32768-byte table "inversetbl" mapping each 5-bit cell (red x 1024 +
// green x 32 + blue) to the usable entry nearest its centre; null when out
// of memory. The caller frees it with MEM_free.
uint8_t *PALETTE_makeinverse(const uint32_t *argb);
uint8_t *PALETTE_makeinverse18(const uint8_t *rgb);
uint8_t *PALETTE_makeinverse24(const uint8_t *rgb);
// (Re)builds the system palette's table; 1 when it exists.
int PALETTE_buildinverse();
void PALETTE_freeinverse();
// The system palette's table, or null.
const uint8_t *PALETTE_inverse();

// The usable entry (0..253) nearest the colour; 0 when none is nearer than
// 99999. Null palette: the system palette.
int PALETTE_nearest(const uint32_t *palette, uint32_t argb);
