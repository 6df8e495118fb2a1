// Shared libraries loaded by path at run time: bound at once and kept to
// themselves (their symbols are not offered to later libraries).
#pragma once

// The library's handle, or null when it cannot be loaded (the reason goes to
// the "system" print channel).
void *DYNLIB_open(const char *path);
// An exported symbol of a loaded library, or null.
void *DYNLIB_symbol(void *library, const char *name);
void DYNLIB_close(void *library);
