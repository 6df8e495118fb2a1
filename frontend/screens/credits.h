// The credits: blocks of a title and its lines read from "credits.txt",
// shown page by page in two fading text panels (FAD1 the title, FAD2 up to
// ten lines), then back to the extras screen.
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    FESCR_CREDITS_BLOCKS = 230,
    FESCR_CREDITS_LINES = 200,       // in a block
    FESCR_CREDITS_FIELD = 699,       // characters of a field
    FESCR_CREDITS_PAGE_LINES = 10,
    FESCR_CREDITS_END_UNITS = 100,   // FE-tick units from the end to "insideov"
};

// A block: the title's text id, the lines (each a copied 16-bit text).
struct CreditBlock {
    int32_t title;
    char16_t *lines[FESCR_CREDITS_LINES];
    int32_t count;
};

// Reads a credits file (16-bit characters, TAB-separated fields in threes:
// a number, a field skipped, a line; a non-zero number opens a block titled
// by that text id) into the screen's blocks, after freeing the last ones.
// Stops at 230 blocks; drops lines past 200 in a block and lines before the
// first block; cuts fields at 699 characters; an odd last byte is ignored.
// Returns the block count.
int FESCR_credits_read(const uint8_t *bytes, int size);
// Loads "credits.txt" (front-end base path 0) into the blocks.
void FESCR_credits_load(FEScreen *screen);
// Frees every block.
void FESCR_credits_free();
int FESCR_credits_blockCount();
const CreditBlock *FESCR_credits_block(int index);
// How long a page of a block of `lines` lines stays, in credits ticks.
int FESCR_credits_holdTime(int lines);
// The screen's page state (0 start, 1 showing, 2 changing) and whether the
// run has ended.
int FESCR_credits_state();
int FESCR_credits_done();
