// Shape files: pictures and their headers.
#pragma once

int SHAPE_count(const void *image);
int SHAPE_size(const void *image, int index, int *width, int *height);
