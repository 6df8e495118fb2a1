// Players off the ball: taking up the formation place at dead balls,
// watching the ball, holding the place while the opponents attack (marking,
// the offside line, cutting off a runner clear on goal), open-play and
// restart positioning by possession, the face-off after a tackle, and the
// small helpers those share: the restart zone hold, the human's restart
// place, and the swerve flags with which a ball carrier steps round an
// opponent in his way (actor flags 64 and 128).
#pragma once

#include <cstdint>

#include "match/geom.h"

// Actor flags: while one is set the locomotion steps round an obstacle on
// one side or the other.
enum : uint32_t {
    ACTORFLAG_SWERVE_LEFT = 64,
    ACTORFLAG_SWERVE_RIGHT = 128,
    ACTORFLAG_SWERVES = ACTORFLAG_SWERVE_LEFT | ACTORFLAG_SWERVE_RIGHT,
};

// Player flags used here.
enum : uint32_t {
    PLAYERFLAG_WALL_MEMBER = 1u << 2,     // stands in a defensive wall
    PLAYERFLAG_HUMAN_STEERING = 1u << 17, // a human steered him this frame
};

// The longest a player is kept out of a restart zone, in ticks of his action.
constexpr int PLAYER_RESTART_HOLD_LIMIT = 900;
// How far a formation player follows a team-mate's ball toward the holder's place.
constexpr int32_t PLAYER_SUPPORT_REACH = 480;

// His formation target held onside (y 0); 0 when he has none.
int PLAYER_onsideFormationTarget(int player, WorldPos *out);
// Outside play, for a human without a pad direction: at a kick-off being
// set up the point becomes his onside formation target, at a goal kick or
// free kick (unless he is the restart's planned receiver) it is held
// onside. At a kick-off the point is then kept at least 32 inside his own
// half and he faces the ball.
void PLAYER_adjustHumanRestartTarget(int player, WorldPos *point);
// 1 when the player may position freely; 0 while he is kept out of a
// restart zone (player flag bit 7, dropped after 900 ticks of the action),
// when he has been sent to his onside formation target.
int PLAYER_holdRestartPlace(int player, WorldPos *point);
// In play only: gives the ball carrier `carrier` the swerve flag for the
// side on which the opponent `passer` stands, when the carrier runs with a
// ball he has held for 15 ticks, the opponent is within 112 and lies 28 to
// 484 off the carrier's way. 1 when a flag was set.
bool PLAYER_setSwerveFlag(int passer, int carrier);
// The swerve flags of a ball carrier and the opponents round him: cleared
// once nobody is near, set against the first near opponent in play.
void PLAYER_updateSwerves(int player);
// Clears both swerve flags; a standing player (or one in a face-off) in a
// one-shot animation is put back into his locomotion after each.
void PLAYER_clearSwerve(int player);
// At a corner or free kick, a player in animation 44 or 45 plays the
// tackled reaction for it (when there is one): 1; otherwise 0.
bool PLAYER_restartReactionAnim(int player);
// The reaction animation flag set of a face-off: the opponent's relative
// class 0..3 round the player and whether the player stands in a wall.
uint32_t PLAYER_reactionFlagSet(int relativeClass, bool wallMember);

// The handlers (actions 0, 1, 3, 4 and 24).
int32_t PLAYER_actTakePosition(int player);
int32_t PLAYER_actWatchBall(int player);
int32_t PLAYER_actDefendPosition(int player);
int32_t PLAYER_actFormation(int player);
int32_t PLAYER_actTackleReaction(int player);
