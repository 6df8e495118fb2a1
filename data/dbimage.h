// The database image files: the main image "zddb.dbi" with the group, team
// and player records, and one name file "zddb_%s.dbi" per language with the
// name pools and the player name links. Loaders take the file already in
// memory and check every count and offset against its size.
#pragma once

#include <cstddef>
#include <cstdint>

// Main image header: stamp words and the three section offsets.
enum {
    DBIMAGE_STAMP1 = 4,
    DBIMAGE_STAMP2 = 8,
    DBIMAGE_GROUPS = 12,
    DBIMAGE_TEAMS = 16,
    DBIMAGE_PLAYERS = 20,
    DBIMAGE_HEADER_SIZE = 24
};

// Name file header.
enum {
    DBLANG_STAMP1 = 4,
    DBLANG_STAMP2 = 8,
    DBLANG_GROUP_NAMES = 12,
    DBLANG_TEAM_NAMES = 16,
    DBLANG_LINKS = 24,
    DBLANG_FIRST_NAMES = 28,
    DBLANG_SECOND_NAMES = 32,
    DBLANG_HEADER_SIZE = 36
};

// Name link flag bits.
enum : uint16_t {
    DBLINK_KNOWN_BY_FIRST = 0x0002,
    DBLINK_EMPTY = 0x0004,
    DBLINK_NEW = 0x0008,
    DBLINK_WRITTEN = 0x0070,
    DBLINK_PLAIN_FIRST = 0x0040,
    DBLINK_OWNS_FIRST = 0x0100,
    DBLINK_OWNS_SECOND = 0x0200,
    DBLINK_USER = 0x0400
};

// Reservation units of the four pools (the longest name in bytes).
enum {
    DB_GROUP_NAME_UNIT = 80,
    DB_TEAM_NAME_UNIT = 94,
    DB_FIRST_NAME_UNIT = 18,
    DB_SECOND_NAME_UNIT = 30
};

// Checks a main image; 1 when sound, else 0 with a reason in *why.
int DB_validateImage(const uint8_t *image, size_t size, const char **why);
// Checks a language name file; 1 when sound, else 0 with a reason.
int DB_validateLangImage(const uint8_t *file, size_t size, const char **why);

// Copies the three sections into "group", "team" and "player"; 0 (and
// nothing changed) when the image is refused.
int DB_bindImage(const uint8_t *image, size_t size);
// Loads the four pools and the name links; 0 when the file is refused.
int DB_bindLangImage(const uint8_t *file, size_t size);
// The eight read-only reset tables as views into the two loaded files,
// which must stay loaded while the views are bound.
int DB_bindResetTables(const uint8_t *image, size_t imageSize, const uint8_t *names, size_t namesSize);
void DB_unbindResetTables();
void DB_bindResetTable(int index, int count, uint32_t stamp1, uint32_t stamp2, const uint8_t *records);
void DB_unbindResetTable(int index);

// Total size of a named pool's image in a name file, 0 when absent or damaged.
uint32_t DB_poolImageSize(const uint8_t *file, size_t size, const char *poolName);
// Sets a pool table's string budget before sizing.
void DB_setPoolBytes(const char *poolName, int bytes);

// Names.
const char16_t *DB_groupNameAt(int i);
// The full-name part of the team-name entry at position i.
const char16_t *DB_teamFullNameAt(int i);
// Splits the team-name entry at name index into buffer: a count word (the
// full name's length), then the abbreviation, the short name and the full
// name at character offsets 1, 7 and 22 (44 characters in all).
int DB_unpackTeamName(int index, char16_t *buffer);
enum { DB_TEAM_NAME_BUFFER = 44 };
