// The referee: the animated official who stands at each restart and keeps
// near play, the rules' resets at match and period starts, the foul and card
// thresholds from the strictness setting, the restart spot of each restart
// kind, and the call that lets the match flow go on after a stoppage
// sequence.
#pragma once

#include <cstdint>

// Restart kinds of REFEREE_findRestartPosition.
enum { RESTART_SPOT_PENALTY_OWN_SIDE = 6 };

// The foul and card thresholds (angles of a tackle's severity).
struct RefereeThresholds {
    float cardLow, cardHigh;
    float foulLow, foulHigh;
};
extern RefereeThresholds REFEREE_thresholds;

// Writes the ball's restartSpot for a restart kind.
void REFEREE_findRestartPosition(int kind);

// The referee's animation actor, or -1 when there is none.
int REFEREE_getActor();
// Creates the referee's actor with a cleared rules record (1 when created),
// and frees it.
int REFEREE_init();
void REFEREE_purge();
// The referee to the centre at the match start.
void REFEREE_startMatch();
// Clears the rules state for a period of that kind and places the referee.
void REFEREE_startPeriod(int periodKind);
// The referee's step, at the end of the rules' step.
void REFEREE_frame();
// His target for a restart kind or a follow-up phase.
void REFEREE_walkToRestart(int kind);
// Places him at his target at once, facing the ball when asked.
void REFEREE_warpToTarget(int faceBall);
// The stoppage sequence is over: the amount joins the pending stoppage and
// EVENT_FLOW_CONTINUE is posted.
void REFEREE_continueFlow(int32_t amount);
// The thresholds from "REFEREE_STRICTNESS"; also empties the offside
// snapshot and the foul's players and clears advantage and sending-off.
void REFEREE_setStrictness();
