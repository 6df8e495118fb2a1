// Switching the human's player and his skill move: where a player stands
// to meet the ball with an animation's first event.
#include "match/player/switch.h"

#include "match/actor.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/records.h"

int PLAYER_animApproachPoint(int player, int anim, int useBallNow, WorldPos *point, int *facing, int32_t *driftX,
                             int32_t *driftZ, int *frames, int *spare)
{
    if (spare)
        *spare = 0;
    if (player < 0 || player >= AI_PLAYERS || !point || !facing || !driftX || !driftZ || !frames)
        return 0;
    const int actor = AI_players[player].actor;
    const WorldPos &at = *ACTOR_getPosition(actor);
    int travel = 0, travelHeading = 0;
    const int contact =
        ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &travelHeading);
    if (contact < 0) {
        *point = WorldPos{at.x, 0, at.z};
        *facing = ACTOR_getFacing(actor);
        *driftX = *driftZ = 0;
        *frames = -1;
        return 0;
    }
    WorldPos ball = BALL_state.pos;
    if (useBallNow || !BALL_getFuturePosition(contact, &ball, nullptr))
        ball = BALL_state.pos;
    const int startHeading = ACTOR_getAnimHeading(anim, 0);
    const int r = ACTOR_normHeading(ACTOR_getFacing(actor) + travelHeading - startHeading);
    GeomVector along{};
    GEOM_makePolar(travel, r, &along);
    *driftX = ball.x - at.x - along.dx;
    *driftZ = ball.z - at.z - along.dz;
    *facing = ACTOR_getFacing(actor) - startHeading;
    *point = WorldPos{at.x + *driftX, 0, at.z + *driftZ};
    *frames = contact;
    return 1;
}
