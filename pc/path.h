// Path names: from the program's Windows-style names to the system's.
//
// Names in the code and the data are written the Windows way
// ("data\cmn\ini.big", "C:\kavo\user\KAVO02"). PATH_native turns one into a
// path of this system: '\' becomes '/', a drive letter ("C:") is dropped so
// that "C:\x" names "/x" (every drive is the one disk; FILE_DISKDRIVE), a
// leading "!" (the full-path form of the data paths) is dropped, and runs of
// '/' become one. A name of the form "archive|member" names a member of an
// archive: only the archive part is converted, the member name is kept as
// it stands (it is looked up in the archive's directory).
//
// PATH_find then finds a file on disk whatever the letter case of its name:
// the data tools write lower-case names, while the code may ask for
// "DATA\CMN\INI.BIG".
//
// Names that come from data files, saved games or the network are checked
// with PATH_isdatasafe before they are used: they must stay inside the
// directory they are relative to.
#pragma once

#include <cstddef>

enum { PATH_MAX_NAME = 1024 };

// Converts a Windows-style name into a system path in out (size bytes).
// Returns 1, or 0 (out emptied) when the result does not fit. NULL counts as
// the empty name.
int PATH_native(const char *name, char *out, size_t size);

// Finds the system path of a name on disk: name is converted with
// PATH_native, then each part of it that does not exist as spelt is matched
// against the entries of its directory without regard to ASCII letter case
// (the exact spelling wins; otherwise the first match in name order).
// create: the last part need not exist; when no entry matches it, it is kept
// as spelt (the directory part must exist). Returns 1 with the path in out,
// or 0 when no such file exists (out then holds the name as converted).
int PATH_find(const char *name, char *out, size_t size, int create);

// 1 when a relative name from outside the program stays inside the
// directory it is relative to: not empty, no "!" or drive letter, no leading
// '/' or '\', no ".." part and no control characters. Both halves of an
// "archive|member" name are checked.
int PATH_isdatasafe(const char *name);

// Upper-case drive letter of the name when it starts with one ("c:x" gives
// 'C'), else 0.
int PATH_driveletter(const char *name);
