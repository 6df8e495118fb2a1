// Commentary context: which side leads, which side the commentary speaks
// for, how late it is, where a side would stand with the current score,
// how a two-legged tie stands. Pure reads of the match state, the match
// settings and the director's counters.
#pragma once

// 0 or 1: that side leads; 2 level. A side reduced (or down to six
// players) loses every such question; in extra time the golden-goal
// scorer leads; in a shoot-out the shoot-out goals count.
int AIAUD_whichSideLeads();
// The side the commentary speaks for.
int AIAUD_focusSide();
// The second half from 35 minutes on, or once added time began.
int AIAUD_isLateSecondHalf();
// The first half up to 12 minutes (false while the period has no length).
int AIAUD_isEarlyFirstHalf();
// A side's 1-based table position with the current score, by the table's
// two orderings.
int AIAUD_positionNowA(int side);
int AIAUD_positionNowB(int side);
// Table places that count for promotion or qualification; 99 none.
int AIAUD_qualifyPlaces();
// The two figures the tie is decided on.
void AIAUD_tiePair(int *first, int *second);
// 0 or 1: that side goes through; 2 undecided.
int AIAUD_tieResult();
// Goals a side must have in this match to be ahead in the tie; -1 none.
int AIAUD_goalsNeeded(int side);
// Arms the score recap (240 + 60 x (rand % 3) ticks from now); disarms it
// in a shoot-out.
void AIAUD_scheduleScoreRecap();
// Queues the season-stage remark of a side at a level.
void AIAUD_seasonRemark(int side, int level);
