// The tackle actions: the standing tackle (which may become a shoulder
// challenge), the sliding tackle with its injuries, and the contact
// variants; every tackle that touches its victim reports to the referee.
// The action handlers themselves are declared with the action table
// (match/player/playeract.h).
#pragma once

#include <cstdint>

#include "match/geom.h"

enum {
    TACKLE_SLIDE_ANIM = 523,
    TACKLE_SLIDE_ANIM_2 = 527,
    TACKLE_HOLD_SLIDE = 90,    // frames a victim is held after a slide
    TACKLE_HOLD_STANDING = 60, // and after a standing tackle
    TACKLE_KNOCK_TICKS = 60,   // the knocked-on ball arrives after these
};

// Result classes of EVENT_TACKLE_RESULT.
enum {
    TACKLERESULT_MISSED = 1,
    TACKLERESULT_BEATEN = 2, // beaten by a skill move
    TACKLERESULT_LOOSE = 3,  // the ball knocked loose
    TACKLERESULT_WON = 4,    // the ball won cleanly
};

// Plays the tackle animation so that it meets the point from the start
// point: the drift carries him there by the key frame, at which a step
// boundary is scheduled; a target doing a skill move close by hurdles it.
void TACKLE_playTackleAnim(int tackler, int target, int anim, const WorldPos *point, const WorldPos *start,
                           int flag);
// Against a target doing a skill move (or running flat out) the point moves
// aside; against a goalkeeper holding the ball it moves back a little.
void TACKLE_adjustForSkillMove(int tackler, int target, WorldPos *point);
// The report of a tackle that touched its victim (or its knock); knocked
// when a collision already knocked him.
void TACKLE_reportContact(int tackler, int victim, const int32_t *record, const WorldPos *point, int knocked);
// Knocks the ball on from the tackler along the tackle, a random distance of
// his knock range, arriving in 60 ticks.
void TACKLE_knockBallOn(int tackler);
