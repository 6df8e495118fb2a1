// Shape files: pictures and their headers.
#pragma once

int SHAPE_count(const void *image);
int SHAPE_size(const void *image, int index, int *width, int *height);
// The pixels of shape index and its pixel type (0x78 565, 0x7D 8888, ...);
// null when the image has no such shape.
const void *SHAPE_pixels(const void *image, int index, int *type);
