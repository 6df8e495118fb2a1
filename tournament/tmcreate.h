// Creating a competition from a request: the context cleared and seeded, the
// user teams, the scripts run, the draw of the type, and the groups of the
// first stage filled with teams and given their fixtures. The same group
// filling runs for every later stage.
//
// Every draw goes through the context's generator in a fixed order: a saved
// game is restored by creating the competition again from its request.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_GROUP;
struct TMRequest;

// Creates the competition. Answers the team index's count, or -1 when the
// request or the competition's scripts are refused (TM_scriptError says why).
int TM_create(ZDTM_CUP *cup, TMRequest *request);
// The progress callback every created context takes over.
void TM_registerProgressCallback(void (*callback)(ZDTM_CUP *cup));

// Fills the current stage's groups and builds their fixtures and the
// fixture order. 1, or 0 when a group's fixtures are refused.
int TM_buildStageFixtures(ZDTM_COMP *comp);
int TM_buildTie(ZDTM_COMP *comp, int g);
void TM_fillGroupFromDb(ZDTM_COMP *comp, ZDTM_GROUP *group);
void TM_placeAdvanceEntries(ZDTM_COMP *comp, int g);
void TM_fillFromPool(ZDTM_COMP *comp, int g);
void TM_fillFromQualifierList(ZDTM_COMP *comp, int g);
void TM_dealGeneratedTeams(ZDTM_COMP *comp);
// Appends a team to the context's list of teams taking part (room checked).
void TM_addContextTeam(ZDTM_CUP *cup, uint16_t team);
// The fixed starting order of a league database group (NULL when it has
// none) and its length.
const uint16_t *TM_leagueOrder(int dbGroup, int *count);
