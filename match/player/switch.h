// Switching the human's player and his skill move. A human controls one
// player of his team at a time: when the ball changes hands, a pass is
// played or his player goes down, control jumps to the team-mate who
// matters next. With the skill button held (player flag bit 15), a human
// ball carrier stops, settles the ball and plays one of two side-steps
// chosen against the nearest defender. The handlers are declared with the
// action table (match/player/playeract.h).
#pragma once

#include <cstdint>

#include "match/geom.h"

// The directional search of the team-mates of a player: rows 0..5 of the
// search table, or 7 (row 1 with the ideal distance 4 × value). The
// team-mate whose heading from the origin lies nearest the given heading
// and whose distance lies nearest the row's ideal one; -1 when none
// qualifies or the row is unknown.
int PLAYER_findSwitchCandidate(const WorldPos *origin, int player, int heading, int team, int row, int value);
// The same search under the name the kick and control code use (row and
// value as above).
int PLAYER_findTargetInDirection(const WorldPos *origin, int player, int aim, int team, int g, int extra);
// Hands a human's control on to the team-mate who matters next when the
// ball changes hands: 0 when the player holds the ball, 2 when the choice
// is the player himself (or nobody), else 1 (apply 0: nothing is changed).
int PLAYER_autoSwitchControl(int player, int apply);

// Where the player must stand, and how he must face, so that the
// animation's first event frame meets the ball: the point (y 0), the facing
// to play it with, the drift from where he stands to that point, and the
// frames to the event; spare is always 0. The ball point is where the ball
// will be at the event, or where it is now with useBallNow (or when its
// path is unknown). 0 when the animation has no event to meet it with.
int PLAYER_animApproachPoint(int player, int anim, int useBallNow, WorldPos *point, int *facing, int32_t *driftX,
                             int32_t *driftZ, int *frames, int *spare);

// ---- the skill move ----

// The settling touch of the skill move and the two side-steps.
enum {
    SKILL_SETTLE_ANIM = 73,
    SKILL_FEINT_LEFT_ANIM = 182,
    SKILL_FEINT_RIGHT_ANIM = 183,
};

// Brings the ball under the player's feet: 1 once it is still at his feet
// (he and the ball slow enough, nothing restricting his animation), else 0
// while he sprints to it or plays the settling touch.
int PLAYER_settleBall(int player);
// Where a side-step leaves the ball and the player: the heading to play it
// with (so that its key frame meets the ball), the ball point at its last
// event and the end point. 0 when the animation has neither a key frame nor
// an event.
int PLAYER_feintPoints(int player, int anim, int *offset, WorldPos *ballPoint, WorldPos *endPoint);
// The defender of the team a skill move is played against (the slot is
// remembered in the holder's actionParam1), or -1.
int PLAYER_pickBeatenDefender(int team);
// Bends the run from the player to the point round the circle: when the
// straight run would cross it, the point moves radius + 8 from the centre
// toward the nearer tangent point. Returns a nonzero value when it did.
int32_t PLAYER_circleAround(int player, const WorldPos *centre, int32_t radius, WorldPos *point);
