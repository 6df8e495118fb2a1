// Sound banks out of the match's audio archives.
#pragma once

#include <cstdint>

// Finds the bank in the bundle, or without one in the temporary archive,
// and registers a copy of it with the sound library (AUDBNK_load): the copy
// outlives both archives, and the caller frees it once the bank is
// unloaded. Returns the copy, or null; *size gets its size.
void *AUDBNK_retreiveAndLoad(void *bundle, const char *name, int *handle, uint32_t *size);
// Registers a bank image of size bytes when its first word is not zero
// (otherwise the image is kept and *handle stays -1); clears *failed.
// Returns 0.
int AUDBNK_load(const void *image, uint32_t size, int *handle, int *failed);
