// The tournament manager's stored records: the competition request (it
// travels inside saved games) and the save block of the persistent area.
// Both have fixed layouts, little-endian, written and read field by field.
#pragma once

#include <cstdint>

constexpr int TMREQUEST_BYTES = 2480;
constexpr int TMREQUEST_USER_TEAMS = 32;
constexpr int TMREQUEST_SEASON_WORDS = 508;   // the season record's carried fields, bytes 92-1107
constexpr int TMREQUEST_ANNOUNCE = 55;
constexpr int TMREQUEST_GENERATED_TEAMS = 32;
constexpr int TMREQUEST_NAME_CHARS = 32;
constexpr int TMREQUEST_CUSTOM_BYTES = 1060;

// Byte offsets in the stored request.
constexpr int TMREQ_KEEP_STATE = 0;
constexpr int TMREQ_LOAD_SCRIPTS = 1;
constexpr int TMREQ_TYPE = 2;
constexpr int TMREQ_USER_COUNT = 3;
constexpr int TMREQ_USER_TEAMS = 4;
constexpr int TMREQ_SEEDS = 68;
constexpr int TMREQ_SEASON = 92;
constexpr int TMREQ_FE_MATCH_COMP = 1108;
constexpr int TMREQ_FE_SECOND_COMP = 1110;
constexpr int TMREQ_FE_SELECTED_COMP = 1112;
constexpr int TMREQ_ANNOUNCE_A = 1114; // words 0-19
constexpr int TMREQ_ANNOUNCE_B = 1178; // words 20-22
constexpr int TMREQ_ANNOUNCE_C = 1184; // words 23-54
constexpr int TMREQ_CUSTOM_FLAG = 1248;
constexpr int TMREQ_CUSTOM_GROUP = 1282;
constexpr int TMREQ_GENERATED_TEAMS = 1284;
constexpr int TMREQ_GENERATED = 1348;
constexpr int TMREQ_NAME = 1356;
constexpr int TMREQ_CUSTOM = 1420;

// The eight settings bytes of the generated types 32 and 33.
constexpr int TMGEN_FORMAT = 0;       // 0 league, 1 groups then knock-out, 2 knock-out
constexpr int TMGEN_TEAMS = 1;
constexpr int TMGEN_GROUPS = 2;
constexpr int TMGEN_QUALIFIERS = 3;   // per group
constexpr int TMGEN_KNOCKOUT_LEGS = 4;
constexpr int TMGEN_FINAL_LEGS = 5;
constexpr int TMGEN_START_MONTH = 6;
constexpr int TMGEN_LEAGUE_LEGS = 7;

struct TMRequest {
    uint8_t keepState;   // 0: creation clears the persistent area
    uint8_t loadScripts; // 1: creation loads the script files
    uint8_t compType;
    uint8_t userTeamCount;
    uint16_t userTeams[TMREQUEST_USER_TEAMS];
    uint32_t seeds[6];
    uint16_t season[TMREQUEST_SEASON_WORDS];
    uint16_t feMatchComp;
    uint16_t feSecondComp;
    uint16_t feSelectedComp;
    uint16_t announce[TMREQUEST_ANNOUNCE];
    uint8_t customFlag;
    uint16_t customGroup;
    uint16_t generatedTeams[TMREQUEST_GENERATED_TEAMS];
    uint8_t generated[8];
    char16_t name[TMREQUEST_NAME_CHARS];
    uint8_t custom[TMREQUEST_CUSTOM_BYTES];
};

// Writes the request's 2480 bytes (unused bytes zero).
void TM_packRequest(const TMRequest *req, uint8_t *out);
// Reads a stored request. Returns 1, or 0 when it names more user teams than
// it has room for (the count is then cut to the room).
int TM_unpackRequest(const uint8_t *in, TMRequest *req);

constexpr int TMSAVE_BYTES = 58412;
constexpr int TMSAVE_INDEX_TEAMS = 80;
constexpr int TMSAVE_RESULTS = 1985;
constexpr int TMSAVE_STEP_CODES = 1985;
constexpr int TMSAVE_SEEN_BYTES = 23;
constexpr int TMSAVE_OPTIONS_BYTES = 2160;
constexpr int TMSAVE_STATS_BYTES = 25200;

// Byte offsets of the save block's fields.
constexpr int TMSAVE_STATS_OFFSET = 12;     // 32-bit
constexpr int TMSAVE_TEAM_INDEX = 24;       // 80 16-bit team ids
constexpr int TMSAVE_REDRAW_RNG = 184;      // six 32-bit words
constexpr int TMSAVE_ROUND_CODE = 208;
constexpr int TMSAVE_STAGES_DONE = 210;
constexpr int TMSAVE_FIXTURES_REACHED = 236;
constexpr int TMSAVE_TYPE = 246;            // 8-bit
constexpr int TMSAVE_REDRAWS = 248;
constexpr int TMSAVE_REDRAW_SECOND = 250;
constexpr int TMSAVE_REQUEST = 252;         // TMREQUEST_BYTES
constexpr int TMSAVE_STEPS = 2732;
constexpr int TMSAVE_RESULT_COUNT = 2734;
constexpr int TMSAVE_STEP_CURSOR = 2736;
constexpr int TMSAVE_RESULT_LIST = 2738;    // 1985 pairs: home goals, away goals
constexpr int TMSAVE_STEP_LIST = 6708;      // 497 bytes of 2-bit codes
constexpr int TMSAVE_SEEN = 7205;           // 23 bytes
constexpr int TMSAVE_OPTIONS = 7228;        // 2160 bytes
constexpr int TMSAVE_STATS = 33212;         // 25200 bytes
// The player statistics of more seen teams than the statistics area holds
// go on in the block's otherwise unused space after the settings copy: a
// competition of 60 teams keeps every team's statistics.
constexpr int TMSAVE_STATS_MORE = 9388;
constexpr int TMSAVE_STATS_MORE_BYTES = TMSAVE_STATS - TMSAVE_STATS_MORE;

// Step codes of the user fixtures met.
constexpr int TM_STEP_REACHED = 0;
constexpr int TM_STEP_SIMULATED = 1;
constexpr int TM_STEP_STORED = 2;

// 16- and 32-bit fields of the block (offsets above).
uint16_t TM_saveGet16(const uint8_t *save, int offset);
void TM_savePut16(uint8_t *save, int offset, uint16_t value);
uint32_t TM_saveGet32(const uint8_t *save, int offset);
void TM_savePut32(uint8_t *save, int offset, uint32_t value);

// 2-bit step codes, four a byte; an index outside 0..1984 is ignored (read: 0).
void TM_putStepCode(uint8_t *save, int index, int code);
int TM_getStepCode(const uint8_t *save, int index);
