// The customise menu "custmain" and the customise hub "custehub": players,
// teams and custom cups, each created new or worked on in the hub, which
// lists what exists by group, team and player, opens the editors on it,
// resets or deletes it, and asks on leaving whether to save the user file.
#pragma once

#include <cstdint>

struct FEScreen;

// The kinds of the menu and hub.
enum { CUST_KIND_PLAYERS = 0, CUST_KIND_TEAMS = 1, CUST_KIND_CUPS = 2 };

// Room held back in the database's change capacities.
enum { CUST_PLAYER_RESERVE = 64, CUST_TEAM_RESERVE = 2 };

enum {
    CUSTMAIN_TEXT_CHOICE = 5013,
    CUSTMAIN_TEXT_SAVE = 5628,
    CUSTMAIN_TEXT_NO_PLAYER_ROOM = 7415,
    CUSTMAIN_TEXT_NO_TEAM_ROOM = 7416,
    CUSTMAIN_TEXT_NO_CUP_ROOM = 7417,
    CUSTMAIN_BOX_NO_ROOM = 72549,
};

// The hub's texts.
enum {
    CUSTEHUB_TEXT_EDIT_DETAILS = 7332,
    CUSTEHUB_TEXT_EDIT_LOOKS = 7333,
    CUSTEHUB_TEXT_EDIT_SKILLS = 5482,
    CUSTEHUB_TEXT_EDIT_TEAM = 7330,
    CUSTEHUB_TEXT_SQUAD = 8291,
    CUSTEHUB_TEXT_EDIT_CUP = 6118,
    CUSTEHUB_TEXT_EMPTY = 7335,
    CUSTEHUB_TEXT_ALL_GROUPS = 7577,
    CUSTEHUB_TEXT_FREE_PLAYERS = 7576,
    CUSTEHUB_TEXT_RESET_PLAYER = 7389,
    CUSTEHUB_TEXT_RESET_PLAYERS = 7390,
    CUSTEHUB_TEXT_RESET_TEAM = 8292,
    CUSTEHUB_TEXT_RESET_TEAMS = 8293,
    CUSTEHUB_TEXT_DELETE_PLAYER = 7393,
    CUSTEHUB_TEXT_DELETE_PLAYERS = 7394,
    CUSTEHUB_TEXT_DELETE_TEAM = 7395,
    CUSTEHUB_TEXT_DELETE_TEAMS = 7396,
    CUSTEHUB_TEXT_DELETE_CUP = 7397,
    CUSTEHUB_TEXT_DELETE_CUPS = 7398,
    CUSTEHUB_TEXT_PLAYER_IN_SQUAD = 7518,
    CUSTEHUB_TEXT_PLAYERS_IN_SQUADS = 7519,
    CUSTEHUB_TEXT_TEAM_IN_GROUP = 7520,
    CUSTEHUB_TEXT_TEAMS_IN_GROUPS = 7521,
    CUSTEHUB_TEXT_RESET_OR_DELETE = 8310,
};

// The hub's boxes.
enum {
    CUSTEHUB_BOX_RESET_PLAYER = 101,
    CUSTEHUB_BOX_RESET_TEAM = 102,
    CUSTEHUB_BOX_SAVE_PLAYERS = 103, // 103 + kind
    CUSTEHUB_BOX_DELETE_PLAYER = 106,
    CUSTEHUB_BOX_DELETE_TEAM = 107,
    CUSTEHUB_BOX_DELETE_CUP = 108,
    CUSTEHUB_BOX_PLAYER_IN_SQUAD = 109,
    CUSTEHUB_BOX_PLAYERS_IN_SQUADS = 110,
    CUSTEHUB_BOX_TEAM_IN_GROUP = 111,
    CUSTEHUB_BOX_TEAMS_IN_GROUPS = 112,
};

// 1 when there is room for another record of the kind: players need more
// than 64 changes left in the "player" table, teams more than 2 in "team",
// cups a change left in "group" and a free custom-cup slot.
int FESCR_custmain_hasRoom(int kind);
// The same, and without room the kind is remembered and the no-room box
// (kind 0, box id 72549) opened; 1 when there is room.
int FESCR_custmain_checkRoom(FEScreen *screen, int kind);

void FESCR_custmain_register();
intptr_t FESCR_custmain_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

void FESCR_custehub_register();
intptr_t FESCR_custehub_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// The hub set up for its kind, its lists filled.
void FESCR_custehub_setup(FEScreen *screen);
void FESCR_custehub_fillGroups(FEScreen *screen, int allGroupsRow, int userGroups, int builtinGroups);
void FESCR_custehub_fillTeams(FEScreen *screen, int freePlayersRow);
void FESCR_custehub_fillPlayers(FEScreen *screen);
// Forgets the kept rows.
void FESCR_custehub_clearMemory();
