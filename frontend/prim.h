// Primitive tables and gradient rectangles of the front end.
#pragma once

void PRIM_init();
void PRIM_setClip(int x0, int y0, int x1, int y1);
void PRIM_gradientRect(int x, int y, int width, int height, unsigned c0, unsigned c1, unsigned c2, unsigned c3);
