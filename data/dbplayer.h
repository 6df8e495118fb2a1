// Player records: the 20-byte packed record of the "player" table, its name
// link, and the unpacked work record every other part of the program reads.
#pragma once

#include <cstdint>

struct PlayerInfo {
    uint16_t id;
    uint16_t idCopy;
    uint32_t value;
    int16_t skillSum;
    int16_t nationality;
    uint8_t editState;
    uint8_t imageFlag;
    uint8_t heightCm;
    uint8_t unused;
    uint16_t weightKg;
    uint8_t skinTone;
    uint8_t attrA;
    uint8_t attrB;
    uint8_t hairColour;
    uint8_t attrC;
    uint8_t attrD;
    uint16_t attrE;
    uint8_t attrF; // natural position code 0..31
    uint8_t attrG;
    uint8_t age;
    uint8_t skills[12];
    uint8_t attrH;
    uint8_t attrI;
    uint8_t knownByFirstName;
    uint16_t firstNameLength;
    int16_t nameTag;
    char16_t fullName[40];
    uint8_t attrJ; // shirt number of modified and created players
};
static_assert(sizeof(PlayerInfo) == 132, "PlayerInfo is a 132-byte work record");

// A player's names as DB_unpackPlayerName gives them.
struct PlayerName {
    uint16_t flags;
    uint16_t firstWord;
    char16_t first[40];
    char16_t second[40];
};

// Skill indices of PlayerInfo.skills; the record packs them in this bit order.
enum { PLAYER_SKILLS = 12 };
// Clamps applied when a player is stored.
enum {
    PLAYER_MAX_SKILL = 6,
    PLAYER_MAX_SKIN = 3,
    PLAYER_MAX_HAIR = 5,
    PLAYER_MAX_ATTR_B = 30,
    PLAYER_MAX_ATTR_C = 8,
    PLAYER_MAX_ATTR_D = 147
};

// Packing between a 20-byte record and the fields of a PlayerInfo (no
// clamps, no names): the layout of the image files.
void DB_unpackPlayerRecord(const uint8_t *rec, PlayerInfo *info);
void DB_packPlayerRecord(uint8_t *rec, const PlayerInfo *info);

int DB_getPlayer(PlayerInfo *info, uint32_t id);
int DB_getPlayerRaw(PlayerInfo *info, uint32_t id);
int DB_setPlayer(PlayerInfo *info, uint32_t id);
int DB_createPlayer(PlayerInfo *info, uint32_t id);
// Reverts a modified player to the image (record, names and link flags) or
// deletes a created one (his names, squad places and transfers go with
// him). 1 when something was reverted or deleted; 0 for an absent player
// or one that is as in the image.
int DB_resetPlayer(uint32_t id);
// Unpacks the player (info may be null) and returns 1 when the team's team
// sheet lists him; 0 when the player or the team is absent or he is not
// listed.
int DB_getPlayerInTeam(PlayerInfo *info, uint32_t player, uint32_t team);
int DB_setPlayerName(uint32_t id, const char16_t *first, const char16_t *second);
void DB_dropPlayerName(uint8_t *link, int position);
int DB_unpackPlayerName(int position, PlayerName *out);
const char16_t *DB_playerSecondNameAt(int position);
// The next free id from base upwards over a table's consecutive ids.
uint32_t DB_nextFreeId(int table, uint32_t base);

// Lists into "sort player": each empties the list first and returns its count.
// The players of the team's team sheet (the eleven, then the bench and the
// reserves), each once, as team << 16 | player.
int DB_listTeamPlayers(uint32_t team);
int DB_listUserPlayers();
// Created players who are in no squad and transfer into no team.
int DB_listFreePlayers();
// Into "sort team": every team whose squad holds the player (table order),
// then the to-team of each of his transfers (0 for none). Returns the count.
int DB_listPlayerTeams(uint32_t player);
void DB_sortPlayerList(int criterion);
