// Team flags and league badges, and the video hooks of the front-end video
// player.
//
// The flags of one league, and the badges of every league, are each drawn
// from a flag sheet: a shape file under "flags\" whose shapes are named by
// the four decimal digits of the team or league id. Up to four sheets are
// loaded at once (shared by reference counts, each on texture pages of its
// own); four display slots each show one sheet in a picture object, whose
// rows the sheet's shapes are bound to, so the picture shows any of them by
// id (message 700).
#pragma once

#include <cstdint>

struct FEScreen;
struct FEShapeEntry;

enum {
    FLAG_SHEETS = 4,
    FLAG_DISPLAYS = 4,
    FLAG_PATH = 128,
    FLAG_PAGE_NAME = 16,
    FLAG_MAX_SHAPES = 96, // shapes of a sheet bound to rows
    FLAG_LEAGUES = 37,    // rows of the league table
    FLAG_BADGES = -1,     // a display slot's league while it shows the badges
    FLAG_PAGE_SIZE = 256,
    FLAG_PAGE_FORMAT = 7,
};

struct FlagSheet {
    char path[FLAG_PATH];
    char page[FLAG_PAGE_NAME]; // the texture page set: the sheet's file name
    void *block;
    FEShapeEntry *rows[FLAG_MAX_SHAPES];
    int32_t count;
    int32_t refs;
};

struct FlagDisplay {
    int32_t sheet;  // sheet slot + 1, 0 none
    int32_t league; // FLAG_BADGES for the badge sheet
};

void FLAG_setHooks();

void FLAG_init();
void FLAG_purge();
// The sheet slot (+ 1) holding the path, loaded into the first free slot
// when none does; 0 when the file is missing or all four slots are in use.
int FLAG_loadSheet(const char *path);
// Drops one reference of a sheet slot (+ 1); the last frees the file, its
// rows and its texture page.
void FLAG_releaseSheet(int sheet);
// The texture page of sheet slot (+ 1) becomes "name.fsh": the old one is
// released when no other slot uses it, the new one loaded from the block
// when no slot holds it yet.
void FLAG_setTexture(int sheet, const char *name, void *block);
void FLAG_showLeagueBadges(int display, FEScreen *screen, uint32_t objectId, int league);
void FLAG_showLeagueFlags(int display, FEScreen *screen, uint32_t objectId, int league, int team);
// A display slot lets go of its sheet.
void FLAG_freeDisplay(int display);

// The sheet name of a league ("korea1"), null for a league not in the table.
const char *FLAG_sheetName(int league);
// The league id of row i of the table (-1 outside it).
int FLAG_tableLeague(int i);
// The four-character id of the last four decimal digits of a value.
uint32_t FLAG_fourDigitId(int value);

// State for tests.
const FlagSheet *FLAG_sheet(int slot);
const FlagDisplay *FLAG_display(int slot);
int FLAG_badgeRows();
