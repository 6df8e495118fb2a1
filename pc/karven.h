// The 3D driver binding.
#pragma once

int KARVEN_setstate(int state, long value);
int KARVEN_beginscene();
int KARVEN_endscene();
int KARVEN_blitshape(const void *image, int index, int x, int y, int width, int height);
int KARVEN_pageflip();
