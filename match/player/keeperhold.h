// The goalkeeper with the ball in his hands and at dead balls: holding,
// walking and turning with it, throwing, drop-kicking or dropping it to his
// feet; his place beside the wall at a free kick; facing a penalty.
#pragma once

#include "match/geom.h"

// The distribution's own values.
enum {
    KEEPER_HOLD_DROP_TICKS = 480,     // a held ball is dropped to his feet after this
    KEEPER_THROW_LONG = 720,          // a throw is never longer
    KEEPER_DROPKICK_LEAD = 320,       // a receiver is led by at most this
    KEEPER_DROPKICK_LONGEST = 3600,   // a drop kick is never longer
};

// What a human's buttons ask of a keeper holding the ball (MatchState
// restartRequest); the hold reads these and the computer's own choices.
enum {
    KEEPER_CHOICE_DROP_KICK = 4,
    KEEPER_CHOICE_DROP = 11,
    KEEPER_CHOICE_THROW = 13,
};

// An opposing free kick is taken in his defensive third.
int KEEPER_facesFreeKick(int keeper);
// Prepares a throw toward the point: at most KEEPER_THROW_LONG, a long
// throw (launch 38, family 9) when cut, else a roll (launch 40, family 10).
void KEEPER_throw(int keeper, const WorldPos *target);
// Builds and commits a drop kick toward the receiver's lead point, or 2400
// along his facing without one (-1). 1 when the request was committed.
int KEEPER_dropKick(int keeper, int receiver);
// The penalty direction he guesses (0 centre, 1 and 2 the sides): 1 when it
// changed.
int KEEPER_penaltyAim(int keeper);
// Both teams' distribution states cleared.
void KEEPER_clearDistribution();

// The drop kick's speed (16.16, "DROPKICK_POWER" kept within 0..35.0) and
// elevation (10-bit, from "DROPKICK_ANGLE" in degrees).
int32_t KEEPER_dropKickSpeed();
int KEEPER_dropKickElevation();
