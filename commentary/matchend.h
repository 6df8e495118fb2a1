// The match's end by forfeit, shoot-out or golden goal: a crowd reaction,
// what the result means in the competition, a final line, and a closing
// summary with the sign-off (the pause line, then 1022).
#pragma once

// The crowd at the end: 5 after a closing line, 4 level, else 3.
void AIAUD_endCrowdReaction();
// The sign-off: the pause line, then 1022.
void AIAUD_signOff();

// The shoot-out was decided (by the kick shootoutDecider tells).
void AIAUD_onShootoutDecided();
// The shoot-out's final line.
void AIAUD_shootoutFinalLine();
// The play state became the booking with the referee's card decided.
void AIAUD_onCardState();
// A side is down to six players: the closing commentary of the forfeit.
void AIAUD_forfeitAnnouncement();
// The consequence of a forfeit in a competition of kind A; the request's
// result, 0 when none.
int AIAUD_forfeitVerdictA();
// A goal in a late period of extra time ends the match.
void AIAUD_onGoldenGoal();
// The golden goal's summary line; 1 when level 1 held a line.
int AIAUD_goldenGoalSummary();
