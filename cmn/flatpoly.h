// Flat polygons: untextured rectangles, pixels, frames, lines and polygons
// drawn into the current window through the 3D driver (a driver window
// without pixels).
#pragma once

#include <cstdint>

// The depth given to every vertex sent to the driver (z 0 and rhw 1.0 at
// start).
void FLATPOLY_setdepth(float z, float rhw);
void FLATPOLY_getdepth(float *z, float *rhw);

// A filled rectangle clipped to the float clip rectangle, one quad; u runs
// 0..1 left to right and v 0..1 top to bottom before clipping.
void FLATPOLY_rect(float x, float y, float width, float height, uint32_t colour);
void FLATPOLY_pixel(float x, float y, uint32_t colour);
// The outline of a rectangle with inclusive corners, as four rectangles.
void FLATPOLY_frame(float x0, float y0, float x1, float y1, uint32_t colour);
// A line clipped to the clip rectangle.
void FLATPOLY_line(float x0, float y0, float x1, float y1, uint32_t colour);

// Fill modes of flatpoly.
enum { FLATPOLY_SOLID = 0, FLATPOLY_SHADE = 1, FLATPOLY_BLEND = 2 };

// A polygon of count (x, y) pairs. On a driver window without pixels it
// goes to the driver as one triangle fan: 1 when drawn, 0 when there is
// nothing to draw (fewer than 3 points, no memory). A window with pixels
// draws it in software (render/softpoly.h), with that road's results.
int flatpoly(uint32_t colour, int count, const int32_t *points, int winding, int mode);
// The same with up to 64 points given by pointers.
int flatpolylist(uint32_t colour, int count, const int32_t *const *points, int winding, int mode);
enum { FLATPOLY_LISTMAX = 64 };
// Copies up to FLATPOLY_LISTMAX points given by pointers into out (pairs);
// the count copied, 0 when a pointer is null.
int FLATPOLY_copypoints(int count, const int32_t *const *points, int32_t *out);
