// The match's end by forfeit, shoot-out or golden goal.
#pragma once

void AIAUD_onShootoutDecided();
// The play state became the booking with the referee's card decided.
void AIAUD_onCardState();
// A side is down to six players: the closing commentary of the forfeit.
void AIAUD_forfeitAnnouncement();
