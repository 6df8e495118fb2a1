// Groups and teams: the packed "group" and "team" records, their work
// records, membership, squads of created teams, the group and team lists,
// resets to the image and the two temporary match teams.
#pragma once

#include "data/teamsheet.h"

#include <cstdint>

struct GroupInfo {
    char16_t name[32];
    uint16_t id;
    uint16_t word;
    uint16_t nameIndex;
    uint8_t editState;
    uint8_t childrenAreGroups;
    uint8_t flag;
    uint8_t childCount;
    uint16_t children[64];
};
static_assert(sizeof(GroupInfo) == 202, "GroupInfo is 202 bytes");

enum { TEAM_ATTRS = 49, GROUP_MAX_CHILDREN = 64, TEAM_MAX_SQUAD = 32, TEAM_MAX_MONEY = 131000 };

struct TeamInfo {
    char16_t name[22];
    char16_t name2[22];
    char16_t abbreviation[6];
    char16_t shortName[15];
    uint16_t id;
    uint16_t idCopy;
    uint16_t nameIndex;
    uint16_t nation;
    uint16_t word;
    uint32_t balance;
    int32_t squadValue;
    uint32_t money;
    int32_t worth;
    uint16_t byteA;
    uint8_t editState;
    uint8_t attr[TEAM_ATTRS];
    TeamSheet sheet;
};
static_assert(sizeof(TeamInfo) == 572, "TeamInfo is a 572-byte work record");

// attr indices with a meaning of their own.
enum {
    TEAMATTR_USER_MANAGED = 7,
    TEAMATTR_STADIUM = 19, // the home stadium (0-4 are the game's stadiums)
    TEAMATTR_SQUAD_SIZE = 44
};

// Team record layout.
enum {
    TEAMREC_CAPTAIN = 32,
    TEAMREC_KICKERS = 34,
    TEAMREC_SQUAD = 52
};

// Edit state of a record of "group", "team" or "player" (kind by table),
// and setting it.
int DB_editState(int table, const uint8_t *rec);
void DB_setEditState(int table, uint8_t *rec, int state);

// Groups.
int DB_getGroup(GroupInfo *info, uint32_t id);
int DB_setGroup(GroupInfo *info, uint32_t id);
int DB_createGroup(GroupInfo *info, uint32_t id);
int DB_resetGroup(uint32_t id);
int DB_dropGroupName(uint32_t id);
int DB_addTeamToGroup(uint32_t group, uint32_t team);
int DB_removeTeamFromGroup(uint32_t group, uint32_t team);
int DB_listGroups(uint32_t id);
int DB_listFlaggedGroups();
int DB_listUserGroups();
int DB_listSubGroups(uint32_t id);

// Teams.
int DB_getTeam(TeamInfo *info, uint32_t id, uint32_t sheetMode);
int DB_setTeam(TeamInfo *info, uint32_t id);
int DB_createTeam(TeamInfo *info, uint32_t id);
int DB_resetTeam(uint32_t id);
int DB_dropTeamName(uint32_t id);
int DB_setTeamName(TeamInfo *info, uint32_t id, const char16_t *text, int append);
int DB_replaceTeamInGroups(uint32_t team);
int DB_addToSquad(uint32_t team, uint32_t player);
int DB_removeFromSquad(uint32_t team, uint32_t player);
// Squad of a team record: count, and entry i (player, shirt number, slot).
int DB_teamSquadCount(const uint8_t *rec);
void DB_setTeamSquadCount(uint8_t *rec, int count);
// The position of a team in "team", -1 when absent.
int DB_teamPosition(uint32_t id);
int DB_listGroupTeams(uint32_t group);
int DB_listUserTeams();
int DB_listUngroupedUserTeams();
int DB_cloneMatchTeams(uint32_t teamA, uint32_t teamB, uint32_t *outA, uint32_t *outB);
// The team a temporary match team (6001, 6002) was copied from, whose kits
// and flags it wears; any other id is its own.
uint32_t DB_matchTeamSource(uint32_t id);
int DB_dropMatchTeams(uint32_t cloneA, uint32_t cloneB);

// Reverting to the image and dropping the user's records.
int DB_revertTable(int table, int resetTable);
int DB_revertRecord(int table, int resetTable, uint32_t id, int *indexOut, int *resetIndexOut);
void DB_dropUserGroups();
void DB_dropUserTeams();
void DB_dropUserPlayers();
