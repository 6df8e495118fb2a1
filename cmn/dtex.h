// Dynamic texture manager: every texture keeps a copy in system memory;
// textures of equal size, format, palette type and mip levels form a type,
// and video memory is handed out type by type. A selected texture without
// video memory takes over that of the least recently used texture of its
// type and is loaded again from its copy.
//
// Textures are TextureRec pointers. A value of 16 or less given where a
// texture is expected is a driver value and goes to the driver unchanged.
#pragma once

#include <cstdint>

struct TextureRec;
struct ShapeHeader;

enum {
    DTEX_MAXTYPES = 64,
    DTEX_NAMESIZE = 8,             // 7 characters and a zero
    DTEX_PALETTEBYTES = 1024,      // 256 entries of 32 bits
    DTEX_FORMAT_NOALPHA = 0x100,   // format word: no alpha wanted
    DTEX_FORMAT_NOCOPY = 0x200,    // format word: no system copy
    DTEX_CLUT_NOALPHA = 0x100,     // CLUT word: no alpha in the palette
    DTEX_DRIVERVALUE = 16,         // values up to this are the driver's
};

// TextureRec::flags.
enum { DTEX_CHANGED = 1, DTEX_LOADED = 2, DTEX_PALETTE = 8, DTEX_NOCOPY = 16 };

struct TextureRec {
    TextureRec *next;         // in its type's list of all textures, newest first
    int type;                 // index of its type
    TextureRec *vprev, *vnext; // in the type's video-memory list (old end first)
    std::intptr_t handle;     // driver texture, 0 without video memory
    uint8_t *copy;            // system copy: a 16-byte shape header, then the texels
    uint8_t *texels;
    uint8_t *palette;         // DTEX_PALETTEBYTES for formats 1 and 2, else null
    int serial;               // number within its type
    int format;               // requested format word
    int clut;                 // requested CLUT word
    int flags;
    char name[DTEX_NAMESIZE];
};

struct TextureType {
    int count;
    int mipWord;  // mip levels in the low byte, stage in the third
    int format;   // driver format
    int clut;     // driver CLUT type
    int width, height;
    int bytes;    // of one texture, mip levels included
    int quota[3];
    TextureRec *all;          // newest first
    TextureRec *recent, *old; // ends of the video-memory list
};

// What DTEX_getbuffer gives.
struct DTEX_buffer {
    int serial;
    ShapeHeader *shape; // the copy's header
    uint8_t *texels;
    uint8_t *palette;   // null without one
    int format;         // driver format
    int requested;      // requested format word
};

// What DTEX_foreach and the swap callback get.
struct DTEX_info_rec {
    int width, height;
    int format; // requested format word
    const char *name;
    TextureRec *texture;
};

void DTEX_enable();
void DTEX_disable();
int DTEX_enabled();
// Through the manager when it is on, else straight to the driver.
std::intptr_t DTEX_talloc(int width, int height, int format, int clut, int mip);
void DTEX_tupdate(std::intptr_t texture, const void *texels, const void *palette);
void DTEX_tselect(std::intptr_t texture);

TextureRec *DTEX_create(int width, int height, int format, int clut, int mip, const char *name);
void DTEX_update(TextureRec *texture, const void *texels, const void *palette);
// Selects for drawing (null or a driver value passed on).
void DTEX_settexture(TextureRec *texture);
void DTEX_touch(TextureRec *texture);
// Unlinks and frees a texture; one holding video memory gives it back.
void DTEX_free(TextureRec *texture);
// Hands out video memory: the last tier reached, or -1.
int DTEX_loadvram();
void DTEX_unloadvram();
void DTEX_checkvram();
void DTEX_treset();
void DTEX_reset();
int DTEX_resetcount();
void DTEX_setquota(int tier, int count, int width, int height, int format, int clut, int mip);
// Pool size in bytes (0: back to 12 MiB). 1 when a pool exists afterwards.
int DTEX_setpool(int bytes);
int DTEX_getbuffer(TextureRec *texture, DTEX_buffer *out);
void DTEX_markchanged(TextureRec *texture);
// Sets the 256 ARGB entries of an indexed texture's palette.
void DTEX_setpalette(TextureRec *texture, const uint32_t *argb);
// Best driver format (and CLUT type) for a request; both words in and out.
void DTEX_chooseformat(int *format, int *clut);
int DTEX_formatcost(int format, int clut, int candidate, int candidateClut);
// Converts count texels (and the palette) between formats.
void DTEX_converttexels(int fromFormat, int fromClut, int toFormat, int toClut, const void *texels, void *out,
                        const void *palette, void *outPalette, int count);

// Reports and further operations.
void DTEX_info(int channel);
void DTEX_foreach(void (*function)(const DTEX_info_rec *, void *), void *user);
void DTEX_setpolicy(int policy);
void DTEX_setswapcallback(void (*callback)(const DTEX_info_rec *receiver, const DTEX_info_rec *giver));
void DTEX_demote(TextureRec *texture);
void DTEX_setkeep(TextureRec *texture, int keep);
TextureRec *DTEX_current();
void DTEX_preferindexed(int flag);
// Replaces the preference list of a requested format (terminated by 0).
void DTEX_setpreference(int format, const int *list);

// Inspection for tools and tests.
int DTEX_typecount();
const TextureType *DTEX_type(int index);
int DTEX_resident();
