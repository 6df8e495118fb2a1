// The match of a competition fixture: the settings record (GameOptions) and
// the two sides' match records (MATCHSETUP_sides) prepared from the current
// fixture before a user plays it, and the players' statistics recorded from
// the match afterwards.
//
// Side 0 is the fixture's home team, side 1 its away team. The competition
// words written into the sides: table figures, tie goals, recent form and
// the six predicted places, matches in the season and the table's team
// count, the squad figures, the series flags, the classic category
// (teamClass), the league code (teamGroup), the first leg's goals of a
// second leg decided on aggregate (firstLegGoals) and the flag word's bits:
//   bit 0   the team data's own flag
//   bit 9   the side's last match of the season
//   bit 11  a qualifier series match, bit 12 one that counts for the ranking
//   bit 13  the participant was in last season's league (from the second season)
//   bits 14-22 the participant's status bits 1-9
#pragma once

#include <cstdint>

struct GameOptions;
struct MatchStats;
struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_GROUP;
struct ZDTM_SCHEDULE;
struct ZDTM_STAGE;

// Values of the match being set up that are not settings: the fixture's
// kick-off code and date, the away side's rivalry mark, the tie's history
// and the first-leg flags of a second leg.
struct TMMatchContext {
    int kickoff;      // the fixture's time-of-day code
    int month, day;
    int rivalryMark;  // 39 or 33: the away team is a rival of the home team
    int tieHistory;   // 1 while a tie's earlier legs count for this match
    int firstLeg[2];  // 1: the side leads after the first leg
    int sideFlag[2];  // the team records' low flag bits
    int rememberedMode;
    int rememberedTime;
};
TMMatchContext *TM_matchContext();

// Sets up the match of the current fixture into the current settings record
// and MATCHSETUP_sides.
void TM_setupFixtureMatch(ZDTM_CUP *cup);
// After the user's match: the time of day and game mode put back, the
// temporary teams of a one-off stage dropped, and (unless the match was
// interrupted) each line-up player's match recorded.
void TM_updatePlayerStatsAfterMatch(ZDTM_CUP *cup);
// The score of a match just played as the competition keeps it: the goals of
// play, and one more for the side that won a penalty shoot-out. A tie's table
// knows only goals, so a tie left level by play goes to the team that won it
// on penalties, in a single match and on aggregate alike. In the competition
// types whose tables give a shoot-out win its own points (12 and 20), the
// home goals also carry the decision bit (0x80).
void TM_keptMatchScore(const MatchStats *match, int compType, int *homeGoals, int *awayGoals);

// 1 when the team record of side 0 (home) or 1 carries either of its two
// lowest flag bits.
int TM_sideFlag(int side);
// The home (home = 1) or away team of the current fixture; in a one-off
// stage competition 0's first or second user team.
uint16_t TM_matchTeam(ZDTM_CUP *cup, int home);
// The classic categories of the two teams (1..5, 0 for none) into the sides.
void TM_setClassicCategories(uint16_t home, uint16_t away);
// The special team list's category of a team, 0 when it is not listed.
int TM_classicCategory(uint16_t team);
void TM_setRivalryMarks(uint16_t home, uint16_t away);
void TM_resetTieContext(ZDTM_CUP *cup);
void TM_clearSideFlags(ZDTM_CUP *cup);

// 1 when the database lists the team in the group.
int TM_groupListsTeam(int group, uint16_t team);

// The set-up's operations, in the order the set-up calls them.
int TM_getTeamLeagueCode(uint16_t team);
int TM_isNonFixtureStage(int stageType);
int TM_isNationalLeagueType(ZDTM_CUP *cup);
void TM_setPlayerMatchFlags(ZDTM_CUP *cup, uint16_t home, uint16_t away);
void TM_setRecentForm(ZDTM_CUP *cup, uint16_t home, uint16_t away);
void TM_loadMatchSides(uint16_t home, uint16_t away);
void TM_summariseSquads(ZDTM_CUP *cup, uint16_t home, uint16_t away);
void TM_setVenueAndTime(ZDTM_CUP *cup, const ZDTM_SCHEDULE *fixture, int stageType);
void TM_copyTableFigures(ZDTM_COMP *comp, const ZDTM_STAGE *stage, const ZDTM_GROUP *group, uint16_t home,
                         uint16_t away);
void TM_setSeasonFigures(ZDTM_CUP *cup, ZDTM_COMP *comp, const ZDTM_GROUP *group, uint16_t home, uint16_t away);
void TM_setCompetitionTier(ZDTM_CUP *cup);
int TM_setSeriesFlags12(ZDTM_CUP *cup, const ZDTM_STAGE *stage, const ZDTM_GROUP *group);
int TM_setSeriesFlags20(ZDTM_CUP *cup, const ZDTM_STAGE *stage, const ZDTM_GROUP *group);
void TM_setRoundKind(ZDTM_CUP *cup, ZDTM_COMP *comp, const ZDTM_STAGE *stage, uint16_t home, uint16_t away,
                     int compIndex);
void TM_setLegAndAggregate(const ZDTM_STAGE *stage, const ZDTM_GROUP *group, uint16_t home, uint16_t away);
void TM_setFixturePosition(ZDTM_CUP *cup, ZDTM_COMP *comp, const ZDTM_SCHEDULE *fixture, int stageType,
                           int compIndex);
