// The competition script interpreter: a word at a time through a table of
// 56 opcode handlers, each taking its arguments from the words after it and
// writing one field of the competition, its stage, the current group or the
// group's rules. A run describes one stage and stops at the stage end; the
// next stage is described when the script runs on from the record's cursor.
#pragma once

#include <cstdint>

struct ZDTM_COMP;

constexpr int TMOP_CREATE = 0;
constexpr int TMOP_STAGE_TYPE = 1;
constexpr int TMOP_STAGE_AMNT = 2;
constexpr int TMOP_PLAYOFF_TREE_SIZE = 3;
constexpr int TMOP_GROUP_AMNT = 4;
constexpr int TMOP_GROUP_TEAM_AMNT = 5;
constexpr int TMOP_SCHEDULE = 6;
constexpr int TMOP_SCHEDULE_TYPE = 7;
constexpr int TMOP_MATCH_PLAY_TYPE = 8;
constexpr int TMOP_POINTS_WIN = 9;
constexpr int TMOP_POINTS_LOSE = 10;
constexpr int TMOP_POINTS_DRAW = 11;
constexpr int TMOP_ADVANCE_RULE1 = 12;       // .. 19
constexpr int TMOP_TIEBREAKER_RULE1 = 20;    // .. 25
constexpr int TMOP_INGAME_TIEBREAKER_RULE1 = 26;
constexpr int TMOP_QUALIFY_RULE1 = 27;       // .. 31
constexpr int TMOP_ADVANCE_TEAMS_INTO = 32;
constexpr int TMOP_TEAMID_SOURCE = 33;
constexpr int TMOP_TEAMID_DB_REQUEST = 34;
constexpr int TMOP_TEAM_MATCHNUM = 35;
constexpr int TMOP_TEAMID_DB_ELIM_REQUEST = 36;
constexpr int TMOP_TEAM_SET_STORAGE = 37;
constexpr int TMOP_TEAM_GET_STORAGE = 38;
constexpr int TMOP_SEED_QUALIFIER = 39;
constexpr int TMOP_STAGE_END = 40;
constexpr int TMOP_TMSL_END = 41;
constexpr int TMOP_RETURN_FRONTEND = 42;
constexpr int TMOP_RETURN_FRONTEND_NO_USERS = 43;
constexpr int TMOP_RETURN_FRONTEND_USERS_ELIMINATED = 44;
constexpr int TMOP_NAME_STAGE = 45;
constexpr int TMOP_NAME_GROUP = 46;
constexpr int TMOP_PLAYOFF_ROUND = 47;
constexpr int TMOP_ADVANCE_BEST_RUNNER = 48;
constexpr int TMOP_INIT_ROUND1 = 49;
constexpr int TMOP_ZUMB_START_ROUND1 = 50;
constexpr int TMOP_INIT_ROUND2 = 51;
constexpr int TMOP_ZUMB_START_ROUND2 = 52;
constexpr int TMOP_CARRY_FORWARD_STATS = 53;
constexpr int TMOP_USE_GROUP_PLAYTYPE = 54;
constexpr int TMOP_COPY_TRANSFERRED_TEAM = 55;
constexpr int TMOP_COUNT = 56;
constexpr int TMOP_END = 254;

// Argument codes.
constexpr int TMARG_STAGE0 = 69;     // CREATE: stages 0-20
constexpr int TMARG_GROUP0 = 90;     // CREATE: groups 0-48; advance destinations
constexpr int TMARG_KIND2 = 13;      // CREATE: creation kinds 2 and 3
constexpr int TMARG_KIND3 = 11;
constexpr int TMARG_PLACE1 = 14;     // table place 1 in advance and storage rules
constexpr int TMARG_POOL = 49;       // advance destination: the qualifier pool
constexpr int TMARG_COMP0 = 139;     // storage target: competition 0-2
constexpr int TMARG_PLAY = 42;       // match play type
constexpr int TMARG_SCHEDULE_BLOCKS = 50;
constexpr int TMARG_SCHEDULE_ROUND_ROBIN = 51;
constexpr int TMARG_TREE_TIE = 60;   // tree sizes 60-64: 1, 2, 4, 8, 16 first-round ties
constexpr int TMARG_ROUND_32 = 54;
constexpr int TMARG_ROUND_16 = 55;
constexpr int TMARG_QUARTER = 56;
constexpr int TMARG_SEMI = 57;
constexpr int TMARG_FINAL = 59;

// Opcode names and their argument counts (NULL / -1 for words above 55).
const char *TM_opcodeName(uint32_t op);
int TM_opcodeArgs(uint32_t op);

// Result of a run that met a word it cannot take (a word above 55 that is
// not the end, or an argument past the end word); TM_scriptError says which.
constexpr int TM_SCRIPT_ERROR = -1;

// Runs the competition's script from word start until the stage end (40)
// or the script's end (254), which it returns; the cursor stays after it.
int TM_runScript(ZDTM_COMP *comp, int32_t start);
// Clears the whole stage (header and all 49 groups), then runs.
int TM_runStageScript(ZDTM_COMP *comp, int32_t start);
// 1 when the stage a run described fits the records: at most 21 stages, 49
// groups (or ties) and 32 teams a group; otherwise 0 with TM_scriptError.
int TM_checkStage(const ZDTM_COMP *comp);
