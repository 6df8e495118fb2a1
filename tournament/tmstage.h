// The end of a stage: each group's advance rules turn table places into the
// advance entries the next stage's groups fill from; hooks of their own for
// some competition types (the qualifying zones, the two-conference league,
// the split season, the second series, the champions' cup entrants); the
// storage rules; and the seeded pairing of the generated knock-outs.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;

// Rebuilds the advance list from the groups' advance rules (not for a tree).
void TM_applyAdvanceRules(ZDTM_CUP *cup, ZDTM_COMP *comp);
// The stage-end hook of the competition's type, if it has one.
void TM_runStageEndHook(ZDTM_CUP *cup, ZDTM_COMP *comp);
// Every group with a store position hands the team at it to the competition
// its store rule names.
void TM_applyStorageRules(ZDTM_CUP *cup, ZDTM_COMP *comp);
// 50 swaps of two entries; the seeded pairing: by position, highest first,
// the first with the last.
void TM_shuffleAdvanceList(ZDTM_COMP *comp);
void TM_seedAdvanceList(ZDTM_COMP *comp);
// 1 when a user team of the competition is in its advance list, or when an
// extra step is left (which is used up); else 0.
int TM_userTeamAdvancing(ZDTM_COMP *comp);

// The hooks (TM_runStageEndHook picks them by type).
void TM_seedConferencePlayoffs(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_splitSeasonEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_zoneEuropeEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_zoneAsiaEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_zoneOceaniaEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_zoneSouthAmericaEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_zoneAfricaEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_zoneNorthAmericaEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_secondSeriesEnd(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_type29End(ZDTM_CUP *cup, ZDTM_COMP *comp);
void TM_drawChampionsCupEntrants(ZDTM_CUP *cup, ZDTM_COMP *comp);
