// BIG archives: the directory of an archive image held in memory.
#pragma once

// Size of the member that the last pointer or offset lookup found (0 when none).
extern int BIG_lastsize;

int BIG_count(const void *image);
void *BIG_entrybyindex(void *image, int index);
