// The fixture advance: one step takes fixtures in date order, lets days pass
// for the players of both teams, settles every fixture no user plays (a bye
// or a simulated score), applies each result to the tables, finds the stages
// that ended and runs their end, and stops where the front end must act: at
// a user's fixture, a stage end, a script's request or the end.
//
// A saved game keeps no competition state: it is rebuilt by creating the
// competition again and replaying as many steps as were taken, with the
// user fixtures' step codes and stored scores. The order of everything here
// is therefore part of the saved game's meaning.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_SCHEDULE;

// 1 for the competition types that run by fixture steps.
int TM_runsBySteps(int type);

// The user fixture with the smallest date key among every unfinished
// competition's unplayed fixtures becomes current; 1, or 0 when there is
// none (the current fixture is kept).
int TM_findNextFixture(ZDTM_CUP *cup);
// The step's choice: the next fixture of every group, whoever plays it; the
// smallest key becomes current. 1, or 0 when no group has one left.
int TM_pickStepFixture(ZDTM_CUP *cup);
// One fixture-advance step.
void TM_advanceStep(ZDTM_CUP *cup);
// Sets up the next stage of a competition whose stage ended.
void TM_setupNextStage(ZDTM_COMP *comp);
// Marks finished the competitions whose stages are all played; 1 when that
// completes the whole context by this test.
int TM_allCompsFinished(ZDTM_CUP *cup);
// Applies the score in the competition's current fixture.
void TM_applyResult(ZDTM_COMP *comp);
// Adds one result to the two teams' table rows.
void TM_updateTeamStats(ZDTM_COMP *comp, int group, int fixture);

// Days pass for a team's players up to the fixture's date: injuries heal
// and condition comes back. A date before a player's last update (the year
// index wrapping, or a replayed step) changes nothing.
void TM_passDays(uint16_t team, const ZDTM_SCHEDULE *fixture);
