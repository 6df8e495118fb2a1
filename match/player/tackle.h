// Tackles: whether a tackle may start and which (standing or sliding), the
// tackle-kind table and the choice of kind and animation, how the tackler
// approaches, where the victim will be, and the contact tests by foot
// bones. The three tackle actions themselves are in match/player/tackleact.h.
//
// Players are 0..21 and -1 none; headings are 10-bit; distances world units.
#pragma once

#include <cstdint>

#include "match/geom.h"

enum {
    TACKLE_KINDS = 9,
    TACKLE_KIND_WORDS = 12,
    TACKLE_STANDING = 0,
    TACKLE_SLIDING = 1,
    TACKLE_CHOOSE = 3,    // TACKLE_start: the computer chooses
    TACKLE_CPU_REACH = 144, // a computer player tackles only within this of the ball
};

// The tackle-kind table: columns 0..5 animation rows (0 and 1 resolved at
// AI start), column 6 the type (low byte) and direction (second byte),
// columns 8..10 commentary classes, column 11 bit 0: the knock direction
// follows the animation's root step.
extern int32_t TACKLE_kinds[TACKLE_KINDS][TACKLE_KIND_WORDS];
// The row of a kind as it stands in the table (before the start-up).
const int32_t *TACKLE_kindRow(int kind);
inline int TACKLE_kindType(int kind) { return kind >= 0 && kind < TACKLE_KINDS ? TACKLE_kinds[kind][6] & 0xFF : 0; }
inline int TACKLE_kindDirection(int kind)
{
    return kind >= 0 && kind < TACKLE_KINDS ? (TACKLE_kinds[kind][6] >> 8) & 0xFF : 0;
}

// AI start-up: the table afresh, columns 0 and 1 checked against the
// animation table (a row without motion becomes the invalid row).
void TACKLE_initAnimIds();

// Starts a tackle: mode 0 standing, 1 sliding, 3 the computer chooses. 1
// when ACTION_TACKLE was set; 0 (nothing changed) when the player may not
// tackle now.
int TACKLE_start(int player, int mode);
// The computer's test for a slide.
int TACKLE_maySlide(int tackler, int target);
// A booked player thinks twice before a slide: true when he holds back this
// time (he slides only in "BOOKED_SLIDE_PERCENT" of the chances he would
// take unbooked). Draws the random number only for a booked player.
int TACKLE_bookedHoldsBack(int player);
// The kind and the animation of a tackle aimed at the point; sets the kind
// and the from-behind flag and posts EVENT_TACKLE_KIND.
int TACKLE_chooseKind(int tackler, int target, const WorldPos *point);
void TACKLE_chooseApproach(int tackler, int target, const WorldPos *point, int type);
// Where the target (or, without one, the ball) will be after n frames.
void TACKLE_predictTarget(int target, int tackler, int frames, WorldPos *out);
// How far the tackler stands from the point from which the animation would
// meet the target's predicted position.
int32_t TACKLE_reachDistance(int tackler, int target, int anim);
// 1 the tackler is in front of the target, 2 behind him, 3 beside him and
// facing him, 0 otherwise; 1 without a target.
int TACKLE_relativeFacing(int tackler, int target);
// 1 when the tackler leads with the first foot of the kind's column pair.
int TACKLE_footSide(int tackler, const WorldPos *point);

// ---- contact tests ----

// The whole-unit world position of a bone of the player's current pose.
void TACKLE_getBonePos(int player, int bone, WorldPos *out);
int TACKLE_footAtBall(int player);
int TACKLE_slideFootAtBall(int player);
// 1 when a foot of the tackler meets a foot of the victim; the contact
// point out.
int TACKLE_footHitsVictim(int tackler, int victim, WorldPos *point);

// ---- queries ----

int TACKLE_getOpposingHolder(int player);
int TACKLE_isStandingTackle(int player);
int TACKLE_isBehindSlide(int player);
int TACKLE_isSlideInContact(int player);
int TACKLE_isSlideStartOutsideContact(int player);
// Within 128 of the point (approximate length).
int TACKLE_isNear(int player, const WorldPos *point);
// |a - b| folded to 0..512.
int TACKLE_angleDiff(int a, int b);
// He holds the ball, was not its previous holder and has held it only a
// short while for where he stands (30, 20 or 15 frames by third).
int TACKLE_holderJustReceived(int player);
