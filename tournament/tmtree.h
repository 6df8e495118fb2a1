// Knock-out trees and user-team elimination. A tree is a stage of two-team
// ties; when the ties of a round are decided their winners fill the ties of
// the next round, which only then get their fixtures. Two tie formats of the
// special leagues: a best-of-three series and a single match with a replay.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_SCHEDULE;

// Fills the next round after a result of a tree stage, when its round is done.
void TM_advanceTree(ZDTM_COMP *comp);
// The current tie's series: 0 when the stage is not a tree, else 1. A match
// that is not needed is cancelled: 255:255, played, never applied.
int TM_checkBestOfThree(ZDTM_COMP *comp);
int TM_checkReplay(ZDTM_COMP *comp);
// Whether a user team is still in; status 1 when it is out.
void TM_updateUserTeamStatus(ZDTM_COMP *comp, uint16_t team, int compIndex);
void TM_updateAllUserTeamStatus(ZDTM_CUP *cup);
// 1 when the team can reach none of the places of the group's list (0 the
// advance positions, 1 the qualify rules, 2 the storage position).
int TM_checkQualificationRule(ZDTM_COMP *comp, int group, uint16_t team, int list);
// 1 when either team of the fixture is the placeholder.
int TM_hasPlaceholder(ZDTM_CUP *cup, const ZDTM_SCHEDULE *fixture);
// The final tie of a tree size code (the last tie of its tree), -1 for a
// code without one.
int TM_treeFinalTie(int code);
// 1 for a fixture a best-of-three or a replay cancelled (255:255).
int TM_isCancelledFixture(const ZDTM_SCHEDULE *f);
