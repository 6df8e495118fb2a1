// Team placement helpers of the draws: pot strengths, the weighted count,
// the team index of every team taking part and its seen bits.
#pragma once

#include <cstdint>
#include <vector>

struct ZDTM_CUP;

constexpr int TM_INDEX_TEAMS = 100; // every distinct team a context can hold
constexpr int TM_INDEX_SAVED = 80;  // the ids the save block keeps

// A national team's pot strength (5 for a team the table does not list).
int TM_getPotStrength(uint16_t team);
// A number 1-9 drawn with weight equal to its value.
int TM_drawWeightedCount(ZDTM_CUP *cup);
// Rebuilds the index of every team of every group of every competition in
// use (in competition, group and slot order, each once); answers its count.
int TM_buildTeamIndex(ZDTM_CUP *cup);
int TM_teamIndexCount();
uint16_t TM_teamIndexAt(int i);
// The seen bit of a team of the index (in the persistent save block); a team
// outside the index or past the bits has none.
int TM_isTeamSeen(ZDTM_CUP *cup, uint16_t team);
void TM_markTeamSeen(ZDTM_CUP *cup, uint16_t team);

struct ZDTM_COMP;
struct ZDTM_STAGE;

// The teams of a database group in the database's order (none for group 0).
std::vector<uint16_t> TM_listDbGroup(int group);
// The groups a stage's teams stand in: a tree's first-round ties by its size
// code (60: 1, 61: 2, 62: 4, 63: 8, 64: 16, 65: 32, 68: 12), else the
// stage's groups.
int TM_firstRoundGroups(const ZDTM_STAGE *stage);

// Writes a team into a group's next slot, appends it to the context's team
// list and notes it among the season's participants (room checked, logged).
void TM_placeTeam(ZDTM_COMP *comp, int g, uint16_t team);
// When the first user team of comp 0 is not in the competition's groups, it
// replaces the first team of group 0 (and that team in the context's list).
void TM_forceUserTeam(ZDTM_COMP *comp);

// The domestic cup of a league season: 16 clubs of the cup's database group
// drawn into ties 0-7 of competition 1.
void TM_drawDomesticCup(ZDTM_CUP *cup);
// The two special leagues' fixed groups (types 12 and 57; type 20).
void TM_placeFixedTwelve(ZDTM_CUP *cup);
void TM_placeFixedTen(ZDTM_CUP *cup);
// Fills the first stage's groups in order: from the champions' cup list
// (type 37), the second cup list (type 36) or the database group, wrapping
// at the database group's count; then the user is forced in.
void TM_placeFromList(ZDTM_COMP *comp, int group, int type);
// The continental competition of a league season (status 1 or 2).
void TM_placeContinental(ZDTM_COMP *comp, int group);
// The database group's teams in order, cycling; the user forced in.
void TM_placeCyclic(ZDTM_COMP *comp, int group);
// Types 49-55: each group from its own database group.
void TM_placeFromDbGroups(ZDTM_CUP *cup, int type);

// The group draw of competition 0's first stage run again: 20 swaps of two
// teams of two groups, then the fixtures, flags and index rebuilt. Outside
// restoring, the generator words after the swaps, the redraw count and the
// index's team ids go to the save block.
void TM_redrawGroups(ZDTM_CUP *cup);
// Puts a saved draw back without drawing: the saved teams into the groups'
// places in order, the saved generator words, fixtures, flags and index.
void TM_restoreGroupDraw(ZDTM_CUP *cup);

// 1 when every team of the pot-strength table is in the list, else -1.
int TM_allPotTeamsListed(const uint16_t *list, int count);
// 1 when the team is not in the list, else 0.
int TM_isNotInList(uint16_t team, const uint16_t *list, int count);
// 1 when the team is in the team index.
int TM_isIndexedTeam(uint16_t team);
