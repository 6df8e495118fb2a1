// Placeholder: switching the human's player. Not built yet: the team-mate
// found in the aim direction is simply the one whose direction from the
// origin lies nearest the aim, within a quarter turn (the nearer on a tie).
#include "match/player/switch.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/records.h"

int PLAYER_findTargetInDirection(const WorldPos *origin, int player, int aim, int team, int, int)
{
    if (!origin || team < 0 || team > 1)
        return -1;
    int best = -1, bestAngle = 257, bestDist = 0;
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        const int m = AI_teams[team].slots[k];
        if (m < 0 || m >= AI_PLAYERS || m == player || AI_players[m].dbId == 0)
            continue;
        const WorldPos *at = ACTOR_getPosition(AI_players[m].actor);
        if (!at)
            continue;
        const int dx = at->x - origin->x, dz = at->z - origin->z;
        if (dx == 0 && dz == 0)
            continue;
        int angle = (MATH_atan2(dx, dz) - aim) & 1023;
        if (angle > 512)
            angle = 1024 - angle;
        const int dist = GEOM_approxLength(dx, dz);
        if (angle < bestAngle || (angle == bestAngle && dist < bestDist)) {
            best = m;
            bestAngle = angle;
            bestDist = dist;
        }
    }
    return bestAngle <= 256 ? best : -1;
}

// Nobody is chosen: the human keeps his player.
int PLAYER_autoSwitchControl(int, int) { return 0; }
