// The match clock with its added time, when a period may end, the work at a
// period end, and the decisions that follow a period or a deciding goal:
// another period, extra time, a replay of extra time, a shoot-out or the
// result, with the score targets of the fixture, the aggregate and away
// goals of a second leg.
#pragma once

#include <cstdint>

// The clock step: the step's clock ticks (RULES_frame), or the stoppage
// handed over when play continues.
void RULES_updateClock(int32_t ticks);
// 0 when the period may end now, nonzero while play must go on.
int RULES_mayEndPeriod();
// The end-of-period work, once per period end.
void RULES_processEndHalf();
// Fill the result fields of the match state (decision, follow-up phase,
// restart team and winner).
void RULES_decideAfterPeriod();
void RULES_decideAfterGoal();
// A decided shoot-out whose match the score left undecided: its winner is
// the match's, and the match is over.
void RULES_decideByShootout(int winner);
void RULES_decideNeedsWinner();
// At the period-end whistle: the keepers let go, the referee walks off for
// the follow-up phase and play takes that phase.
void RULES_changePeriodPhase();
// 0 team 0 wins, 1 team 1 wins, 2 undecided, by the fixture's score targets.
int RULES_compareScores(int32_t a, int32_t b);
// The result so far in the same form (aggregate and away goals in a second
// leg).
int RULES_getMatchResult();

// Result decisions (MatchState decision).
enum { DECISION_NONE = 0, DECISION_NEXT_PERIOD = 1, DECISION_DECIDED = 2 };
