// Goal analysis: the match story kept at every goal (who scored last, the
// largest lead, how a side went ahead), the goal crowd and chant, the score
// recap armed, and the commentary. A goal from open play is greeted at once
// (1130); what is said about it waits for the automatic replay: the replay
// line (pendingReplayLine) and the context lines queued behind a pause line
// at level 1. Penalties and own goals take short paths; the goal that
// decides a shoot-out and a goal in a late period of extra time hand over
// to the match-end commentary.
#pragma once

#include <cstdint>

// EVENT_GOAL_SCORER: the beaten goalkeeper and the scorer (-1 none).
void AIAUD_onGoal(int32_t keeper, int32_t scorer);

// The remark on a side scoring twice in quick succession was the last
// goal's; kept for the program, not reset by a match start.
int AIAUD_quickDoubleNoted();
void AIAUD_setQuickDoubleNoted(int noted);
