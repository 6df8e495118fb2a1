// The end of a national season: the league's final order, promotion and
// relegation, the cup winners and the honours of the participants, where the
// user's club plays next season and which clubs go with it, the draws of next
// season's continental fields, and the next season created from the same
// request with new seeds.
//
// Every draw here goes through the context's generator, in the order below,
// so that a season replays exactly.
#pragma once

#include <cstdint>

struct ZDTM_CUP;

// Participant status bits: the honours of the season just played, and the
// cups won during the running season.
constexpr int TM_HONOUR_TREBLE = 1;       // league, domestic cup and continental cup
constexpr int TM_HONOUR_DOUBLE = 2;       // league and domestic cup
constexpr int TM_HONOUR_CUPS = 4;         // domestic cup and continental cup
constexpr int TM_HONOUR_CONTINENTAL = 8;
constexpr int TM_HONOUR_CHAMPION = 16;
constexpr int TM_HONOUR_RUNNER_UP = 32;
constexpr int TM_HONOUR_CUP = 64;
constexpr int TM_WON_DOMESTIC_CUP = 0x80;
constexpr int TM_WON_CONTINENTAL_CUP = 0x100;

// Season-mode states of the season record.
constexpr int TM_SEASON_RELEGATED = 0;
constexpr int TM_SEASON_GOES_ON = 1;
constexpr int TM_SEASON_COMPLETE = 2;

// How many times a field's draw is repeated for a team already drawn before
// the league's list is walked from the last draw for the next free team.
constexpr int TM_FIELD_REDRAWS = 16;

// The season's end into the season record (and the carried fields into the
// context's request); see the steps in the source.
void TM_processSeason(ZDTM_CUP *cup);
// Processes the season and, unless the season mode ended, creates the next
// season: 1 when created, 0 when the season mode is over (or the next
// season cannot be created).
int TM_nextSeason(ZDTM_CUP *cup);

// Next season's fields from the forced entries and the other leagues, each
// shuffled; a field short of its size is made up with byes.
void TM_drawChampionsCupField(ZDTM_CUP *cup);  // 32 first-stage teams
void TM_drawDirectEntrants(ZDTM_CUP *cup);     // 16 direct entrants
void TM_drawSecondCupField(ZDTM_CUP *cup);     // the second cup's field

// The draws' picks from one league's teams (n of them). One team for a
// field: drawn, and drawn again while taken (at most TM_FIELD_REDRAWS
// times), then the list walked on from the last draw to the first team not
// taken; 0 when every team is taken. The first-stage pair: a, then b until
// b falls on another team (once for a league of one team); the team at a,
// and with two to send the team at b; answers the teams written to out.
uint16_t TM_drawFreeTeam(ZDTM_CUP *cup, const uint16_t *teams, int n, const uint16_t *taken, int takenCount,
                         const uint16_t *takenToo = nullptr, int takenTooCount = 0);
int TM_drawLeaguePair(ZDTM_CUP *cup, const uint16_t *teams, int n, int sent, uint16_t out[2]);

// Marks the winners of the domestic cup (competition 1) and of the
// continental cup (competition 2) when each has finished.
void TM_markCupWinners(ZDTM_CUP *cup);
// A participant's status word, -1 for a team that is not a participant.
int TM_participantStatus(uint16_t team);
