// Period whistles: the half-time score and one statistic of the half, the
// full-time verdict, score, summary and sign-off, and a short line at the
// end of each half of extra time on what follows.
#pragma once

// EVENT_PERIOD_WHISTLE (the play state is already the rules' follow-up).
void AIAUD_onPeriodWhistle(int event, const void *payload);
// Queues the final score at level 1.
void AIAUD_finalScoreLine();
