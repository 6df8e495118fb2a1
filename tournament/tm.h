// The tournament manager's records and heap.
//
// One context record (ZDTM_CUP) holds everything of one running competition:
// up to three competition records (the competition itself, and for a national
// season its domestic cup and its continental cup), each with the stage being
// played, its groups (or the ties of a knock-out tree), their rules, tables
// and fixtures. Links between records are indices, never addresses: a
// competition knows its own number in the context, a group the index of its
// first fixture and the number of its schedule block, a fixture the index of
// its partner (-1 when it has none).
//
// The "TM PERM" heap (64 KB) holds the script parts and schedule blocks and
// the trophy record (TMRecord); it lives from front-end start-up to shutdown.
#pragma once

#include "tournament/tmsave.h"

#include <cstdint>

constexpr int TM_COMPS = 3;
constexpr int TM_STAGES = 21;
constexpr int TM_GROUPS = 49;
constexpr int TM_GROUP_TEAMS = 32;
constexpr int TM_FIXTURES = 1985;
constexpr int TM_ADVANCE = 96;
constexpr int TM_CONTEXT_TEAMS = 100;
constexpr int TM_QUALIFIERS = 48;
constexpr int TM_COMP_USER_TEAMS = 65;
constexpr int TM_USER_STATUS = 36;
constexpr int TM_QUALIFIED = 32;
constexpr int TM_ADVANCE_RULES = 8;
constexpr int TM_TIEBREAKERS = 6;
constexpr int TM_INGAME_TIEBREAKERS = 1;
constexpr int TM_QUALIFY_RULES = 5;
constexpr int TM_BYE = 1998;          // the placeholder team: an empty place
constexpr int TM_HEAP_BYTES = 65536;
constexpr int TM_RECORD_ENTRIES = 512;
constexpr int TM_RECORD_BYTES = 2050; // count + 512 entries of team and trophy bits
constexpr int TM_SEASON_BYTES = 1472;

// Stage types.
constexpr int TM_STAGE_GROUPS = 1;
constexpr int TM_STAGE_TREE = 2;
constexpr int TM_STAGE_SCRIPTED = 3;
constexpr int TM_STAGE_LEAGUE = 4;

// One row of a group's table.
struct ZDTM_TEAMSTAT {
    uint16_t team;
    uint8_t headToHeadWins;
    uint8_t played;
    uint8_t won;
    uint8_t awayWins;
    uint8_t lost;
    uint8_t drawn;
    int16_t points;
    int16_t goalsFor;
    int16_t goalsAgainst;
    int16_t goalsHome;
    int16_t goalsAway;
    uint8_t winRun;
    uint8_t loseRun;
};

struct ZDTM_RULES {
    uint8_t advanceCount;
    uint8_t tieBreakerCount;
    uint8_t inGameCount;
    uint8_t qualifyCount;
    uint8_t storePosition;
    uint8_t storeComp;
    uint8_t advancePos[TM_ADVANCE_RULES];
    uint8_t advanceDest[TM_ADVANCE_RULES];
    uint8_t tieBreakers[TM_TIEBREAKERS];
    uint8_t inGameTieBreaker;
    uint8_t qualifyRules[TM_QUALIFY_RULES];
};

// One fixture. The packed bytes are read and written through the accessors
// below, which mask every field.
struct ZDTM_SCHEDULE {
    uint16_t home;
    uint16_t away;
    uint16_t dateWord;  // bits 0-11 sequence in the group, 12-15 month
    uint8_t homeGoals;  // bit 7: won on the deciding shoot-out (types 12, 20)
    uint8_t awayGoals;
    uint8_t flags;      // bit 0 user fixture, bit 1 played, 2-7 kick-off minute
    uint8_t dayByte;    // bits 0-1 year index, 2-6 day of month
    uint8_t hourByte;   // bits 0-4 kick-off hour, 5-7 weekday
    uint8_t groupByte;  // bits 0-5 group number, 6-7 kept
    uint8_t timeByte;   // bits 0-5 time-of-day code (1 day, 2 night), 6-7 kept
    int32_t partner;    // index of the linked fixture, -1 for none
};

struct ZDTM_GROUP {
    uint8_t teamCount;
    uint8_t matchNum;   // legs: matches per pairing
    int8_t pointsWin;
    int8_t pointsDraw;
    int8_t pointsLose;
    uint32_t schedule;  // number of the schedule block (from 1) in the competition's script; 0 none
    uint8_t teamsListed;
    uint8_t advanceInto;
    uint16_t fixtureCount;
    uint16_t fixturesPlayed;
    uint16_t dbRequest;
    uint16_t seedQualifier;
    uint16_t teams[TM_GROUP_TEAMS];
    uint16_t firstFixture;
    uint16_t cursor;
    uint8_t fromStorage;
    uint8_t active;
    uint8_t playoffRound;
    uint16_t groupName;
    uint8_t useGroupPlayType;
    ZDTM_TEAMSTAT table[TM_GROUP_TEAMS];
    int32_t fixtureBase; // index of the group's first fixture record
    ZDTM_RULES rules;
};

struct ZDTM_STAGE {
    uint8_t groupCount;
    uint8_t treeGroups;
    uint8_t stageType;
    uint8_t matchPlayType;
    uint8_t treeSize;
    uint8_t stageComplete;
    uint16_t stageName;
    uint16_t scheduleType;
    ZDTM_GROUP groups[TM_GROUPS];
};

struct TMAdvanceEntry {
    uint8_t dest;    // group of the next stage; 125 the qualifier pool
    uint16_t team;
    uint8_t position;
    uint8_t placed;
};

// Where a competition's script words come from.
constexpr int TM_SOURCE_PART0 = 0; // .. TM_SOURCE_PART0 + 3: the loaded parts
constexpr int TM_SOURCE_BUFFER = 4; // the module buffer: built-in and generated scripts
constexpr int TM_SOURCE_NONE = 0xFF;

struct ZDTM_COMP {
    uint8_t index;   // this record's number in its context (the back link)
    uint8_t teamSource;
    uint8_t stageCount;
    uint8_t stageIndex;
    uint8_t userTeamCount;
    uint8_t dbGroup;
    uint8_t returnToFrontEnd;
    uint16_t userTeams[TM_COMP_USER_TEAMS];
    uint8_t userTeamStatus[TM_USER_STATUS];
    uint16_t fixtureTotal;
    uint16_t fixturesPlayed;
    uint16_t curFixture;
    uint16_t fixtureGroup;
    uint16_t storedTeam;
    int16_t roundStartMode;
    uint8_t copyTransferredTeam;
    uint8_t carryForwardStats;
    uint8_t advanceBestRunner;
    uint8_t finished;
    uint8_t userMatchPending;
    uint8_t returnNoUsers;
    uint8_t returnUsersEliminated;
    uint16_t advanceCount;
    uint16_t fixtureOrderCount;
    uint16_t qualifiedCount;
    uint16_t qualified[TM_QUALIFIED];
    uint8_t qualifiedKind[TM_QUALIFIED];
    TMAdvanceEntry advanceList[TM_ADVANCE];
    ZDTM_STAGE stage;
    // Interpreter state.
    uint8_t scriptSource; // TM_SOURCE_*
    int32_t scriptCursor; // index of the next word
    uint32_t scriptWord;
    uint16_t createKind;
    uint16_t scriptStage;
    uint16_t scriptGroup;
    ZDTM_SCHEDULE fixtures[TM_FIXTURES];
    uint16_t fixtureOrder[TM_FIXTURES];
    uint16_t extraSteps;
    int16_t lastStageFlag;
    uint16_t userMatches;
};

struct ZDTM_CUP;
typedef void (*TMProgressFn)(ZDTM_CUP *cup);

// The calendar of a context.
struct TMCalendar {
    uint8_t month;
    uint8_t day;
    uint8_t weekday;
    uint16_t year;
    uint8_t gapPosition;
    uint8_t savedMonth;
    uint8_t savedDay;
    uint8_t savedWeekday;
    uint16_t savedYear;
    uint16_t daysAdvanced;
    uint16_t matchDays;
};

// The ranking table of the qualifier series (types 44-46): national teams
// with their ranking points, re-ranked after every match counted.
constexpr int TM_RANK_ENTRIES = 64;
struct TMRankEntry {
    uint16_t team;
    uint16_t points;
    uint16_t monthPoints;
    uint8_t rank;      // 0 first
    uint8_t bestRank;
    uint8_t prevRank;
    int8_t movement;   // previous rank minus rank
    uint8_t spare[4];
};
struct TMRanking {
    uint8_t count;
    uint8_t month;     // the month of the last match counted
    TMRankEntry entries[TM_RANK_ENTRIES];
    uint8_t order[TM_RANK_ENTRIES]; // the entry at each rank
};

struct ZDTM_CUP {
    int16_t curFixtureComp;  // competition of the current fixture, -1 none
    int16_t curFixtureIndex; // the fixture in it, -1 none
    ZDTM_COMP comps[TM_COMPS];
    uint8_t qualifierList[TM_QUALIFIERS][6];
    uint8_t seasonCopy[TM_SEASON_BYTES];
    uint16_t qualifierCount;
    uint16_t qualifierCursor;
    uint8_t compType;
    uint16_t compCount;
    uint16_t curComp;
    uint16_t matchesPlayed;
    uint8_t restoring;
    uint8_t interruptedMatch;
    uint16_t stepsDone;
    uint32_t seeds[6];
    uint32_t rng[6];
    uint32_t randomDraws; // draws taken from rng since it was seeded
    uint16_t resultCursor;
    uint16_t stepCursor;
    uint8_t qualifyingRoundMode;
    uint16_t teamCount;
    uint16_t teams[TM_CONTEXT_TEAMS];
    uint16_t pendingRoundComp;
    uint16_t forcedTeam;
    uint8_t stageStop;
    uint32_t seedCopy;
    uint16_t transferredTeam;
    uint16_t totalGoals;
    uint16_t fixturesReached;
    uint32_t lastFixtureKey;
    uint16_t redrawCount;
    uint16_t redrawSecond;
    TMCalendar calendar;
    uint16_t roundFixturesReached;
    ZDTM_GROUP scorerTable;
    TMProgressFn feCallback;
    TMRequest request;
    uint8_t finished;
    uint8_t seasonOver;
    TMRanking ranking;
};

// The trophy record: teams and the trophy bits they have won.
struct TMRecordEntry {
    uint16_t team;
    uint16_t trophies;
};
struct TMRecord {
    uint16_t count;
    TMRecordEntry entries[TM_RECORD_ENTRIES];
};

// Fixture fields. Setters mask the value to the field's width and keep the
// other bits of the byte.
inline int TM_fixtureMonth(const ZDTM_SCHEDULE *f) { return f->dateWord >> 12; }
inline int TM_fixtureYear(const ZDTM_SCHEDULE *f) { return f->dayByte & 3; }
inline int TM_fixtureDay(const ZDTM_SCHEDULE *f) { return (f->dayByte >> 2) & 31; }
inline int TM_fixtureHour(const ZDTM_SCHEDULE *f) { return f->hourByte & 31; }
inline int TM_fixtureWeekday(const ZDTM_SCHEDULE *f) { return f->hourByte >> 5; }
inline int TM_fixtureMinute(const ZDTM_SCHEDULE *f) { return f->flags >> 2; }
inline int TM_fixtureGroup(const ZDTM_SCHEDULE *f) { return f->groupByte & 63; }
inline int TM_fixtureTimeCode(const ZDTM_SCHEDULE *f) { return f->timeByte & 63; }
inline int TM_fixtureIsUser(const ZDTM_SCHEDULE *f) { return f->flags & 1; }
inline int TM_fixturePlayed(const ZDTM_SCHEDULE *f) { return (f->flags >> 1) & 1; }
void TM_setFixtureSequence(ZDTM_SCHEDULE *f, int sequence);
void TM_setFixtureMonth(ZDTM_SCHEDULE *f, int month);
void TM_setFixtureYear(ZDTM_SCHEDULE *f, int year);
void TM_setFixtureDay(ZDTM_SCHEDULE *f, int day);
void TM_setFixtureHour(ZDTM_SCHEDULE *f, int hour);
void TM_setFixtureWeekday(ZDTM_SCHEDULE *f, int weekday);
void TM_setFixtureMinute(ZDTM_SCHEDULE *f, int minute);
void TM_setFixtureGroup(ZDTM_SCHEDULE *f, int group);
void TM_setFixtureTimeCode(ZDTM_SCHEDULE *f, int code);
void TM_setFixtureUser(ZDTM_SCHEDULE *f, int on);
void TM_setFixturePlayed(ZDTM_SCHEDULE *f, int on);

// The heap: made at front-end start-up, released at shutdown.
void TM_initHeap();
void TM_purgeHeap();
// The heap's index for allocations, -1 when there is none.
int TM_getHeap();
// The trophy record: allocated once from the heap (NULL without a heap).
TMRecord *TM_allocRecord();
TMRecord *TM_getRecord();
// Fills the trophy record with the distinct teams of the record groups of
// the database, in order, trophies cleared. Returns the count.
int TM_buildRecordTeams();
// The record as the user's settings file stores it (TM_RECORD_BYTES,
// little-endian). Reading answers 0 when the count was past the room (it is
// then cut to it).
void TM_packRecord(const TMRecord *rec, uint8_t *out);
// The trophy bit of a competition type (0 for a type without a trophy).
int TM_trophyBit(int type);
// A finished competition won by the first user team of competition 0 (for
// the qualifying zones: qualified with it) ORs the type's trophy bit into
// that team's record entry. 1 when a bit was recorded; a team without an
// entry gets nothing.
int TM_recordTrophy(ZDTM_CUP *cup);
int TM_unpackRecord(const uint8_t *in, TMRecord *rec);

// Competition n (0-2) of a context; stamps the record's back link. The
// context of a competition record.
ZDTM_COMP *TM_getComp(ZDTM_CUP *cup, int n);
ZDTM_CUP *TM_compCup(ZDTM_COMP *comp);
// Appends a user team; returns the new count, or 0 when the list is full.
int TM_addEntrant(ZDTM_COMP *comp, uint16_t team);
// Sets the user-fixture flag (and the partner's) on every fixture a user team
// plays: of every competition in use for its own user teams, or of one
// competition for the user teams of every competition.
void TM_markUserFixtures(ZDTM_CUP *cup);
void TM_markUserFixturesOf(ZDTM_CUP *cup, ZDTM_COMP *comp);
int TM_isUserTeam(const ZDTM_COMP *comp, uint16_t team);
int TM_userTeamStatus(const ZDTM_COMP *comp, uint16_t team);

// The season's continental status (0 none, 1 the second cup, 2 the
// champions' cup): the season record's field.
int TM_getContinentalStatus();
void TM_setContinentalStatus(int status);

// 1 when the team is in a group of a competition in use, or, in a national
// season whose continental status is 2, among the season's 16 direct
// entrants of the champions' cup.
int TM_teamTakesPart(ZDTM_CUP *cup, uint16_t team);
// The user teams of every competition in use that stand among the first
// qualifierCount entries of the qualifier list, plus 1 when the last
// competition in use has extra steps left.
int TM_countUserTeamsLeft(ZDTM_CUP *cup);
// 1 when no user team of any competition is still in (or there are none).
int TM_allUserTeamsOut(ZDTM_CUP *cup);
// 1 when every competition in use is finished.
int TM_everyCompFinished(const ZDTM_CUP *cup);

// The persistent save block (TMSAVE_BYTES); it survives the context.
uint8_t *TM_getSaveBlock();
// Writes a step code at the context's step-code cursor and moves it on.
void TM_putStepCodeNext(ZDTM_CUP *cup, int code);
// Appends a decided score (a user's match played, or a score the tournament
// manager decided for a user fixture) to the stored results; answers the
// count before it, or -1 when the list is full.
int TM_storeUserResult(ZDTM_CUP *cup, int homeGoals, int awayGoals);
