// Tackles, fouls and cards: the steps of every tackle (the contact, its
// kind, how hard, from behind, how it ended) gathered into one tackle
// record, the referee's card decision and the booking scene, and the
// remarks on a clean tackle, on the end of a booking with its follow-ups,
// and on the card shown or the sending-off.
#pragma once

// A tackle, card, booking or play-state event (the foul listener's events
// but 117 and 121).
void AIAUD_recordFoulEvent(int event, const void *payload);
// The tackle record forgotten (a period start): the tackle kind back to
// 4; the match's foul counts stay.
void AIAUD_clearTackle();
// The end of a booking scene: points, the side's counters, the line on the
// foul, and for a foul without a card the follow-up remarks.
void AIAUD_onBookingDone();
// The remarks after the foul or the card: penalties conceded, the time and
// the score, the side's cards.
void AIAUD_foulFollowUp();
// The card step of the booking scene: the remark on the card shown; a red
// card that leaves six players hands over to the forfeit announcement.
void AIAUD_onCardShown();
void AIAUD_onSendingOff();
// A tackle that gave no foul.
void AIAUD_onCleanTackle();
// 1 when a team is down to six players by sendings-off.
int AIAUD_isDownToSix(int team);
// The cut-scene player's cues at a booking's card step: the card shown and
// the sending-off.
void AIAUD_sayCardDecision();
void AIAUD_saySendingOff();
