// Layout packs: shape files (alone or as the members of a BIG archive)
// whose shapes carry their place on a large virtual sheet; the sheet is cut
// into pages of one size, and each shape gets a slot on the page of its
// cell. TEXPAGE_loadPack (cmn/texpage.h) runs the steps below.
#pragma once

#include "cmn/texpage.h"

#include <cstddef>

enum { VLAY_PAGES = 128, VLAY_SLOTS = 2048 };

// The work block of one pack.
struct VlayBlock {
    int pageWidth, pageHeight;
    TexPage pages[VLAY_PAGES];
    int cellX[VLAY_PAGES], cellY[VLAY_PAGES];
    TexSlot slots[VLAY_SLOTS];
    int pageType[VLAY_SLOTS];
    int pageCount, slotCount;
};

// A work block (page size 0: 256), or null when one exists already or memory
// runs out; VLAY_free gives it back.
VlayBlock *VLAY_open(int pageWidth, int pageHeight);
void VLAY_free(VlayBlock *block);
// Adds a slot for every named shape of the source (a shape file, or every
// shape file member of a "BIGF" archive); the slots added.
int VLAY_collect(VlayBlock *block, const char *name, void *source, size_t size, int pageType, int perMember);
// Gives every slot the page of its cell (made on first need, at most
// VLAY_PAGES; the slots of further cells are dropped with a message) and a
// place relative to it; the pages made.
int VLAY_layout(VlayBlock *block, const char *name);
// Copies the pages and slots into free records of the texture pages; the
// slots copied.
int VLAY_copy(VlayBlock *block);
// Places every shape of the source in the slot reserved by its set and
// name; the shapes placed.
int VLAY_fill(const char *name, void *source, size_t size, int perMember);
