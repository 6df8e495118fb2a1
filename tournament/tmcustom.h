// The custom tournament builder: a custom cup's 1060-byte settings (the slot
// layout of frontend/screens/cccreat.h) compiled in memory into a competition
// script file of competition type 47 — the script words, one schedule block a
// group or tie, dated on the builder's own four-year calendar. Every random
// choice is a draw of the context's generator in a fixed order, so the same
// seeds compile the same file byte for byte (a saved game compiles it again).
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct TMRequest;

constexpr int TMCUSTOM_SETTINGS_BYTES = 1060;
// Fields of the settings read here.
constexpr int TMCUSTOM_LEAGUE_TEAMS = 4;     // 32-bit
constexpr int TMCUSTOM_DRAW = 2;             // how groups meet in the knock-out (bits below)
constexpr int TMCUSTOM_LEAGUE_MEETINGS = 8;
constexpr int TMCUSTOM_TEAMS = 528;          // 32-bit: all teams (knock-out tree or all groups)
constexpr int TMCUSTOM_GROUP_MEETINGS = 532;
constexpr int TMCUSTOM_START_MONTH = 534;
constexpr int TMCUSTOM_FORMAT = 1048;        // 0 groups then knock-out, 1 knock-out, 2 league
constexpr int TMCUSTOM_GROUPS = 1050;
constexpr int TMCUSTOM_THROUGH = 1052;       // teams through from each group
constexpr int TMCUSTOM_TIE_LEGS = 1054;
constexpr int TMCUSTOM_FINAL_LEGS = 1056;
constexpr int TMCUSTOM_KEY = 1058;           // the cup's database group
constexpr int TMCUSTOM_FIRST_GROUP = 3000;   // custom database groups start here
// The draw word: set, the groups are crossed into the knock-out
// (TM_customFirstTie); clear, as cups started before were: a group's places
// go to the ties in turn, two a tie (a saved cup replays with its own draw).
// The custom cup screen never writes the word; the competition start sets
// the bit in the copy it compiles.
constexpr uint16_t TMCUSTOM_DRAW_CROSSED = 1;

// Work buffers.
constexpr int TMCUSTOM_IMAGE_BYTES = 16000;
constexpr int TMCUSTOM_WORDS = 2048;         // 8,192 bytes of 32-bit words
constexpr int TMCUSTOM_BLOCKS = 64;
constexpr int TMCUSTOM_PAIRS = 1280;         // "groupData": a match day a pair

// Checks settings against the values the custom cup screen offers: format
// 0-2, meetings 1, 2 or 4, legs 1-2, start month 0-11; a league of 2-24
// teams (its two team counts equal); a knock-out of 4, 8, 16 or 32; groups
// of 4, 8, 16, 24 or 32 teams in 1, 2, 4 or 8 groups dividing them (at least
// 2 groups above 16 teams), with 1,
// 2, 4 or 8 through from each, at most half a group and at least 2 in all;
// a key from the custom groups. 1 when sound, else 0 with *field naming
// the first field refused.
int TM_checkCustomSettings(const uint8_t *settings, const char **field);

// Compiles settings into the script file and makes it type 47's script
// (the settings copied for TM_fillCustomRequest). Draws from the context's
// generator, which the caller seeds. Answers the file's size, or 0 when the
// settings break the work buffers (TM_scriptError says why). The settings
// are compiled as they are: callers check them first.
int TM_buildCustomScript(const uint8_t *settings, ZDTM_CUP *cup);
// The first knock-out tie of the team finishing at `place` (from 0) in
// group `group` when `groups` groups send `through` teams each: groups are
// crossed in pairs (A1 v B2, B1 v A2), every first-round tie sets a place
// against its mirror (1st v last), and a group's teams are spread over the
// tree so that they meet as late as the numbers allow (with one group, the
// seeded bracket 1 v 4, 2 v 3). -1 for counts the screen cannot set.
int TM_customFirstTie(int groups, int through, int group, int place);
// Frees every work buffer there is (and takes the file back from type 47).
void TM_freeCustomScript();
// The settings last compiled, into the request's custom data.
void TM_fillCustomRequest(TMRequest *request);
// The file last compiled (NULL when none).
const uint8_t *TM_customImage(int *size);

// The parts of a build, for tests and tools. The work buffers must exist
// (TM_buildCustomScript makes them). TM_buildCustomPart answers the number
// of script words, or 0 when a buffer overflowed.
int TM_buildCustomPart(const uint8_t *settings, ZDTM_CUP *cup);
// The block of round-robin group g (copy: group 0's pairs and dates with
// new kick-off bytes); answers its records.
int TM_buildLeagueSchedule(ZDTM_CUP *cup, int group, int teams, int meetings, int copy);
// The pair list of a round robin and the match day of each pair; answers
// the number of pairs.
int TM_buildPairList(ZDTM_CUP *cup, int teams, int meetings);
// Pair i of the last list: home and away slot and its match day (0-4).
void TM_customPair(int i, int *home, int *away, int *matchDay);
// The block of knock-out tie k; answers its records.
int TM_buildTieSchedule(ZDTM_CUP *cup, int tie, int legs, int indexInRound);

// The builder's calendar: 48 months from January of year 0 (a leap year
// starting on weekday 6; years 1-3 start on weekdays 1, 2 and 3).
struct TMCustomDate {
    int year;
    int month;   // 0-11
    int day;     // day index from 0
    int length;  // days of the month
    int weekday; // 0-6
};
void TM_customCalendarStart(int month);
// Moves on n days; 0 (staying on the table's last day) when that would
// pass the table's end.
int TM_customCalendarAdvance(int days);
TMCustomDate TM_customCalendarNow();
// The days of a match-day gap for a competition of F fixtures and a draw r.
int TM_customGapDays(int fixtures, uint16_t r);
