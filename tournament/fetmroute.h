// Where the competition screens lead: the front end taken back after a
// competition match (FETM_resume, in fetm.h), the continue and simulate
// actions of the competition screens and the stage screen of each game
// mode. Every screen change is a goto (FE_gotoScreen mode 0) by a name of
// frontend/screens/scrnames.h.
#pragma once

struct FEScreen;

// The stage screen of the selected competition for the game mode (nothing
// for a mode without competition screens).
void FETM_gotoModeStageType();
// Season mode: competition n's title, and, when n is not the selected one
// (or n is -1: the selected one again), its stage screen.
void FETM_selectComp(int n);
// The continue action of the competition hub (after FETM_checkAfterMatch).
void FETM_continue();
// The continue action of the stage screens.
void FETM_gotoNextMatchScreen();
// The forward action of the group and bracket overviews.
void FETM_gotoGroupStageScreen();
// After a simulated or played round.
void FETM_gotoResultScreen();
// The continue action in the season mode and of the world-cup style leagues
// (types 12 and 20).
void FETM_seasonContinue();
// The simulate action: when a side of the user's fixture has fewer than 7
// starters it cannot play; a box (kind 0, the box id) says so, the fixture
// is settled without a match and 1 is answered. 0 (nothing done) for a
// fixture both sides can play, or when the competition cannot go on.
int FETM_simulateUserFixture(FEScreen *screen, int boxId);
// The group of the selected competition in which the user plays next.
int FETM_getUserFixtureGroup();
