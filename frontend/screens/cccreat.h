// The custom cups: the 10,600-byte block of ten 1060-byte slots the user
// file keeps, and "cccreat", the screen that sets a new cup's format, team
// count, groups, qualifiers, round options and name.
#pragma once

#include <cstdint>
#include <vector>

struct FEScreen;

enum {
    CUP_SLOTS = 10,
    CUP_SLOT_BYTES = 1060,
    CUP_DATA_BYTES = CUP_SLOTS * CUP_SLOT_BYTES,
    CUP_NAME_CHARS = 256,
};

// Byte offsets of a slot (little-endian). The first half serves game mode
// 8, the second every other mode.
enum {
    CUP_A_WORD = 0,
    CUP_A_WORD_B = 2,
    CUP_A_TEAMS = 4,
    CUP_A_SEL6 = 8,
    CUP_A_OPTION = 10,
    CUP_A_NAME = 12,
    CUP_B_WORD = 524,
    CUP_B_TEAMS = 528,
    CUP_B_SEL2 = 532,
    CUP_B_SE10 = 534,
    CUP_B_NAME = 536,
    CUP_FORMAT = 1048,
    CUP_GROUPS = 1050,
    CUP_QUALIFIERS = 1052,
    CUP_SEL8 = 1054,
    CUP_SEL9 = 1056,
    CUP_KEY = 1058,
};

// Formats.
enum { CUP_FORMAT_GROUPS = 0, CUP_FORMAT_KNOCKOUT = 1, CUP_FORMAT_LEAGUE = 2 };

enum {
    CCCREAT_TEXT_NEW_CUP = 6580,
    CCCREAT_TEXT_BACK = 7401,
    CCCREAT_TEXT_NAME_GUARD = 7719,
    CCCREAT_BOX_BACK = 2,
    CCCREAT_NAME_FIELD = 24, // characters of the name field
};

// The block, slot i (null outside 0-9).
uint8_t *FESCR_cccreat_getData();
uint8_t *FESCR_cccreat_slot(int i);
// The first free slot (key 0), -1 when all ten are used.
int FESCR_cccreat_findFree();
// The slot whose key is the group id, -1 for none.
int FESCR_cccreat_find(int key);
// The slot of that key freed; nothing changes without one.
void FESCR_cccreat_release(int key);
void FESCR_cccreat_clearAll();
// After the block was read from the user file: every used slot whose format
// is not 0-2, whose counts are not ones the screen offers or whose names do
// not end within 256 characters is freed, with a message. Returns the
// number freed.
int FESCR_cccreat_checkSlots();
// 1 when every field of a used slot holds what the screen could have stored.
int FESCR_cccreat_slotIsSound(const uint8_t *slot);

// The rows the lists offer: team counts by format; group counts by format
// and team count; teams leaving each group by group and team count.
std::vector<int> FESCR_cccreat_teamRows(int format);
std::vector<int> FESCR_cccreat_groupRows(int format, int teams);
std::vector<int> FESCR_cccreat_qualifierRows(int groups, int teams);

// The restore flag "ccteam" sets, so that going back keeps the team count.
void FESCR_cccreat_setRestore(int on);
int FESCR_cccreat_getRestore();

void FESCR_cccreat_register();
intptr_t FESCR_cccreat_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
void FESCR_cccreat_fill(FEScreen *screen);
void FESCR_cccreat_applyFormat(FEScreen *screen);
void FESCR_cccreat_store(FEScreen *screen);
// The cup's database group made and named after the second half's name;
// its id becomes the working slot's key. 0 when the group table is full.
int FESCR_cccreat_createGroup();
