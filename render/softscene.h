// The software polygons' driver scene: flat fills in each mode and textured
// polygons in each span group, drawn in software into the locked hidden
// window of a 16-bit mode (and an 8-bit memory window blitted into it).
#pragma once

void SOFTSCENE_polys();
