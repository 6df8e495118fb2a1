// The user's directory: where the settings file, saved games and highlights
// live. A writable "user" folder beside the executable when there is one
// (the build tree, a portable copy); otherwise $XDG_DATA_HOME/kavo2002/user
// (~/.local/share/kavo2002/user when the variable is unset), made on first
// use. An installed game never writes into its install directory.
//
// Names in the code say "user\NAME"; USERDIR_resolve turns such a name into
// the full-path form the file layer takes ("!" + the directory's path).
#pragma once

#include <cstddef>

// The directory's path (without a trailing '/'); empty when none can be
// named. Looking does not make it: USERDIR_make does, before a write.
const char *USERDIR_get();
// Makes the directory (and its parents) when it does not exist yet: 1 when
// it exists and is writable.
int USERDIR_make();
// Uses this directory instead (tools and tests); null or empty goes back to
// the rule above.
void USERDIR_set(const char *path);
// A name that starts with "user\" (any letter case, either slash) becomes the
// full path of that file in the user's directory; any other name is copied
// as it is. 1, or 0 (out emptied) when it does not fit or the rest of the
// name would climb out of the directory.
int USERDIR_resolve(const char *name, char *out, size_t size);
