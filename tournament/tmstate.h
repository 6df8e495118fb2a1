// The tournament manager's state as the user files see it: the save block
// of a running competition with its copy of the match settings, the current
// fixture, the competition's type, stage kinds and name.
#pragma once

#include <cstdint>

struct GameOptions;
struct ZDTM_CUP;

// Stores the options copy in the persistent block and refreshes the 58,412-
// byte save block from the context (with the seen teams' player statistics
// when a buffer is given), then copies it into buffer (room bytes). Returns
// 58,412, or 0 when the room is short. Without a context the block is
// copied as it stands.
int TM_saveState(ZDTM_CUP *context, uint8_t *buffer, const GameOptions *options, int optionsBytes, int room);
// Loads a saved game's block: the competition created again from its
// request and its steps replayed with their stored results; the saved
// options copy written to optionsOut. 1, or TM_SAVE_REFUSED (nothing
// applied). Without a context the block is kept in the persistent area.
int TM_restoreState(ZDTM_CUP *context, const uint8_t *block, GameOptions *optionsOut, int optionsBytes);
// The current fixture's home and away team ids.
void TM_getCurrentFixture(ZDTM_CUP *context, uint16_t *home, uint16_t *away);
// The competition type byte, 0 to 58.
int TM_getCupType(ZDTM_CUP *context);
// The stage type of competition comp mapped 2 to 1, 3 to 2, others to 0.
int TM_getStageKind(ZDTM_CUP *context, int comp);
// The competition's own name (a wide string, never null).
const char16_t *TM_getCupName(ZDTM_CUP *context);

// A block refused by the checks below (nothing of it is applied).
constexpr int TM_SAVE_REFUSED = -11;
// Checks a save block's counts before anything is applied: stored results
// and the step cursor within 1,985, at most 32 user teams, the statistics
// offset 0 and a type that can be created (the block's and its request's).
// 1, or TM_SAVE_REFUSED.
int TM_checkSaveBlock(const uint8_t *block);
// Writes the persistent block from the context: the counts, the request,
// the seen bits (every indexed team of a type that runs by steps) and, with
// statistics, the seen teams' player statistics (at most the area: a team
// that does not fit whole is left out, with a message). Answers whether the
// type runs by steps.
int TM_fillSaveBlock(ZDTM_CUP *cup, int withStatistics);
// Replays the persistent block's steps into a newly created competition:
// a redraw put back from the block, the steps run until the restore ends,
// the seen teams' statistics read back (with statistics), the date order
// rebuilt.
void TM_replaySaveBlock(ZDTM_CUP *cup, int withStatistics);
// After a competition match: rebuilds from the persistent block, storing the
// match's score as the user's result, or, when abandoned, leaving the
// fixture to be played again (interruptedMatch set). 1, or TM_SAVE_REFUSED.
int TM_restoreAfterMatch(ZDTM_CUP *context, GameOptions *optionsOut, int optionsBytes, int abandon, int homeGoals,
                         int awayGoals);
