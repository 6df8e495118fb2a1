// BIG archives: a directory followed by the members' bytes, looked up in an
// archive image held in memory.
//
// Two directory forms are read: "BIGF" (32-bit offsets and sizes) and C0 FB
// (24-bit). All directory numbers are big-endian; offsets count from the first
// byte of the archive. A member whose offset is 0 counts as absent.
//
// An image is only ever walked inside the bytes it is known to hold. The
// plain forms below take the image alone and trust its header size for the
// directory (the caller loaded or mapped at least the header and directory);
// the "sized" forms take the number of bytes present and also refuse members
// that lie outside them. BIG_validate checks a whole archive once, so that a
// damaged file is refused before anything is looked up in it.
//
// A loop over the members of an archive goes through the checked walk
// (BIG_walkbegin, BIG_walknext): it validates the archive once and then reads
// the directory in one pass. Index loops up to BIG_count are only for images
// that BIG_validate accepted.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    BIG_FORM_NONE = 0,
    BIG_FORM_C0FB = 1,
    BIG_FORM_BIGF = 2,
};

// Size of the member that the last pointer or offset lookup found (0 when none).
extern int BIG_lastsize;

// 1 for the C0 FB form, 2 for "BIGF", 0 for anything else.
int BIG_identify(const void *image);
// Bytes of header and directory; 0 for an unknown form.
int BIG_headersize(const void *image);
// The entry-count field; 0 for an unknown form. Not used by the walk.
int BIG_count(const void *image);

// The entry with that name (any letter case) or, with no name, the entry at
// the 0-based index in directory order. Returns a pointer to the entry's name
// inside the directory, or NULL; the offset and size go through the out
// pointers that are given (both 0 when nothing is found).
const char *BIG_findentry(const void *image, const char *name, int index, uint32_t *offset, uint32_t *size);
const char *BIG_locateentry(const void *image, const char *name, int index, uint32_t *offset, uint32_t *size);
// The member's offset, 0 when absent; sets BIG_lastsize.
uint32_t BIG_entryoffset(const void *image, const char *name);
// image + offset of a member, or NULL; sets BIG_lastsize.
void *BIG_entrybyindex(void *image, int index);
void *BIG_entrybyname(void *image, const char *name);
void *BIG_findbyname(void *image, const char *name);
// For each comma-separated name of the list, the member pointer (NULL when
// absent) goes into the next out slot. The commas are restored afterwards.
// Returns the last pointer.
void *BIG_locatemany(void *image, char *list, void **out);
// A copy of the index-th member's name in buffer (of bufferSize bytes), or
// NULL with the buffer emptied.
char *BIG_entryname(const void *image, int index, char *buffer, size_t bufferSize);

// Checks an archive of imageSize bytes: a known form, the directory inside the
// image, every entry's name terminated inside the directory, every member
// inside the image, and as many entries as the count field says. 1 when
// sound, 0 otherwise.
int BIG_validate(const void *image, size_t imageSize);

// One member met by the checked walk. data is NULL for a member whose offset
// is 0 (absent).
struct BIG_member {
    const char *name;
    uint8_t *data;
    uint32_t size;
    int index;
};

// The state of a checked walk.
struct BIG_walk {
    uint8_t *image;
    size_t pos;
    size_t end;
    int form;
    int index;
};

// Validates the archive of imageSize bytes once and starts a walk over its
// members. 0 when the archive is refused: the walk then yields nothing.
int BIG_walkbegin(BIG_walk *walk, void *image, size_t imageSize);
// The next member in directory order: 1 with the member filled in, 0 after
// the last one.
int BIG_walknext(BIG_walk *walk, BIG_member *member);
// The same lookups within an image of imageSize bytes: a member that does not
// lie wholly inside the image is not found.
void *BIG_entrybyindexsized(void *image, size_t imageSize, int index);
void *BIG_entrybynamesized(void *image, size_t imageSize, const char *name);
