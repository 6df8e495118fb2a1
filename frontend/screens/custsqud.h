// "custsqud", the custom squad builder: a pool of players of a chosen group
// and team (or the free created players) on the left, the squad being built
// on the right; picking a row moves the player across. Also the group list
// the custom cup's team screen shares.
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    CUSTSQUD_POOL = 664,
    CUSTSQUD_SQUAD = 25,
    CUSTSQUD_GROUPS = 40,
    CUSTSQUD_TEAMS = 64,
    CUSTSQUD_SORT_RATING = 97563, // the rating order, best first
    CUSTSQUD_MIN_SQUAD = 16,
};

enum {
    CUSTSQUD_TEXT_TICKER = 7439,
    CUSTSQUD_TEXT_FREE_PLAYERS = 7576,
    CUSTSQUD_TEXT_ALL_GROUPS = 7577,
    CUSTSQUD_TEXT_WHY_BACK = 7406,
    CUSTSQUD_TEXT_CANCEL = 3104,
    CUSTSQUD_TEXT_NO_KEEPER = 7408,
    CUSTSQUD_TEXT_TOO_FEW = 7407,
    CUSTSQUD_TEXT_ONE_PLAYER = 7575,
    CUSTSQUD_TEXT_CHANGES_LEFT = 7413,
    CUSTSQUD_TEXT_DELETE_TEAM = 8311,
    CUSTSQUD_TEXT_RESTORE = 8312,
    CUSTSQUD_BOX_SAVE = 780,
    CUSTSQUD_BOX_REPORT = 782,
    CUSTSQUD_BOX_WHY = 783,
};

// The group rows of a list (LEAG): the all-groups row (group 0, text 7577),
// the user-created groups except `without`, then the 22 built-in groups; or,
// national only, the national groups 86, 90, 200, 84, 204 with row 1
// selected. ids gets the group of each row (up to `max`); returns the rows.
int FESCR_custsqud_fillGroups(FEScreen *screen, const char *listId, int allGroupsRow, int userGroups,
                              int builtinGroups, int without, int nationalOnly, uint16_t *ids, int max);

// The list name of a player: the first name's initial and a blank, then the
// last name; in Hebrew (10) the initial is the first name's last character,
// in Japanese (11) or without a first name there is none; a player known
// by his first name shows it in place of the last name.
void CUSTEDIT_formatPlayerName(uint32_t playerId, int language, char16_t *out, int n);
// The same from a full name and the length of its first name.
void CUSTEDIT_listName(const char16_t *full, int firstLength, int knownByFirst, int language, char16_t *out, int n);

void FESCR_custsqud_register();
intptr_t FESCR_custsqud_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
void FESCR_custsqud_forward(FEScreen *screen);
void FESCR_custsqud_back(FEScreen *screen);
// The team's squad replaced by the one built (created teams only).
void FESCR_custsqud_writeSquad(FEScreen *screen);

// The squad builder as it stands (tests).
int FESCR_custsqud_squadCount();
const uint32_t *FESCR_custsqud_squad();
int FESCR_custsqud_poolCount();
const uint32_t *FESCR_custsqud_pool();
int FESCR_custsqud_sortCriterion();
// Picks pool row n, or takes squad row n out (the lists' choices).
void FESCR_custsqud_pickPool(FEScreen *screen, int row);
void FESCR_custsqud_dropSquad(FEScreen *screen, int row);
