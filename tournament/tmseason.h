// The season record of a national season: what one season hands the next
// (the league's final and next orders, promotion and relegation, the cup
// winners, next season's continental fields, the participants and their
// honours), the fields of it that travel in the request, and the start of a
// first season.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct TMRequest;

constexpr int TMSEASON_LIST = 80;   // room of each team list
constexpr int TMSEASON_FORCED = 6;
constexpr int TMSEASON_LOWER = 8;   // the lower division's teams
constexpr int TMSEASON_DIRECT = 16; // the champions' cup's direct entrants
constexpr int TMSEASON_STATS_BYTES = 144;

struct TMSeason {
    uint16_t seasonNumber; // 0 in the first season
    uint16_t userClub;
    uint16_t leagueIndex;  // competition type - 5
    int16_t userPlace;     // the user's club's final place from 0, -1 unranked
    uint16_t continentalStatus; // 0 none, 1 the second cup, 2 the champions' cup
    uint16_t directEntry;  // 1: among the champions' cup's direct entrants
    uint16_t seasonMode;   // 1 goes on, 0 ended by relegation, 2 ended after the third season
    uint16_t sentCount;
    uint16_t cupWinner;
    uint16_t cupRunnerUp;
    uint16_t continentalWinner;
    uint16_t relegationCount;
    uint16_t promotionCount;
    uint16_t lowerCount;
    uint16_t participantCount;
    uint16_t forcedFirstCount;
    uint16_t forcedSecondCount;
    uint16_t forcedDirectCount;
    uint16_t forcedFirst[TMSEASON_FORCED];
    uint16_t forcedDirect[TMSEASON_FORCED];
    uint16_t forcedSecond[TMSEASON_FORCED];
    uint16_t topSix[6];
    uint16_t sent[6];
    uint16_t sentDirect[6];
    uint16_t relegated[4];
    uint16_t promoted[5];
    uint16_t lower[TMSEASON_LOWER];
    uint16_t lowerPromoted[TMSEASON_LOWER];
    uint16_t champsFirst[TMSEASON_LIST];  // next season's champions' cup first-stage field (32 used)
    uint16_t champsDirect[TMSEASON_LIST]; // its direct entrants (16 used)
    uint16_t secondField[TMSEASON_LIST];  // the second cup's field (32 used)
    uint16_t finalOrder[TMSEASON_LIST];
    uint16_t nextOrder[TMSEASON_LIST];    // next season's league order
    uint16_t participants[TMSEASON_LIST];
    uint16_t participantStatus[TMSEASON_LIST];
    uint16_t conferenceSeeds[12];
};

// The module's season record.
TMSeason *TM_season();
void TM_clearSeasonRecord();
// The statistics block of the season's leading scorers.
uint8_t *TM_statsBlock();
void TM_clearStatsBlock();
// The record in its stored form (1472 bytes, little-endian, fields in order).
void TM_packSeason(const TMSeason *s, uint8_t *out);
void TM_unpackSeason(const uint8_t *in, TMSeason *s);
// The context's copy of the record as it was at creation.
void TM_copySeasonToContext(ZDTM_CUP *cup);
const uint8_t *TM_getSeasonCopy(const ZDTM_CUP *cup);
// The continental status the context's copy holds.
int TM_seasonCopyStatus(const ZDTM_CUP *cup);
// The carried fields between the record and the context's request copy
// (request bytes 92-1107).
void TM_storeSeasonFields(ZDTM_CUP *cup);
void TM_loadSeasonFields(ZDTM_CUP *cup);
void TM_storeSeasonRequest(const TMSeason *s, TMRequest *request);
void TM_loadSeasonRequest(const TMRequest *request, TMSeason *s);
// Lists database group 66 as the champions' cup's direct entrants.
void TM_listDefaultChampionsCup();
// 1 when the database group is the current season's league group.
int TM_isSeasonLeagueGroup(int group);
// In a first season, records a team once among the participants.
void TM_noteParticipant(uint16_t team);
// Starts a first season of a league type: the record from the tables and
// the database, the competition created. Answers TM_create's answer.
int TM_startPrefabSeason(ZDTM_CUP *cup, TMRequest *request);
