// Positions of hardware voices: 10-bit angles (1024 to a circle) to sines
// in units of 65536, and an azimuth and elevation to a direction vector.
#pragma once

#include <cstdint>

// The sine of a 10-bit angle in units of 65536, from a 257-entry quarter
// table T[i] = floor(65536 sin(pi i / 512)) capped at 65535.
int SND_sine10(int angle);
// The direction of a 16-bit azimuth (0 ahead, 16384 right) and elevation:
// with A = azimuth / 64 and E = elevation / 64 as 10-bit angles,
// x = sin A cos E, y = sin E, z = cos A cos E, each times 65536.
void SND_anglevector(int azimuth, int elevation, float out[3]);
