// The forward run to the offside line and the wait there.
#include "match/player/linerun.h"

#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/player/stamina.h"
#include "match/rules/team.h"
#include "match/player/wallpass.h"

namespace {

constexpr int32_t RUN_SHORT_OF_LINE = 96;
constexpr int32_t CALLED_RUN_BEYOND_LINE = 48;
constexpr int32_t WAIT_SHORT_OF_LINE = 144;
constexpr int32_t ARRIVED = 32;
constexpr int LOOK_BACK_AFTER = 20;
constexpr int LOOK_BACK_CONE = 28;

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

int sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

// Sign of the goal line the player's team attacks.
int attackSign(const AIPlayer &p)
{
    const AITeam &opp = AI_teams[AI_teams[p.team & 1].opponent & 1];
    return sign(PITCH_geometry.goalLineZ[opp.side & 1]);
}

int fold(int heading)
{
    heading &= 1023;
    return heading > 512 ? heading - 1024 : heading;
}

// The ball's claimant plays for the other team.
bool opponentsClaim(const AIPlayer &p)
{
    int c = RESTART_getBallClaimant();
    return validPlayer(c) && AI_players[c].team != p.team;
}

bool nobodyHolds()
{
    return !validPlayer(BALL_getHolder());
}

void giveUp(int player)
{
    AIPlayer &p = AI_players[player];
    p.runActive = 0;
    p.runKind = 2;
    PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
}

// The line run or the wait is over and the planned one-two is off.
void endRun(int player)
{
    PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
    WALLPASS_setPlanWord(0);
    AI_players[player].runActive = 0;
}

int32_t offsideDepth(const AIPlayer &p)
{
    int32_t line = 0;
    TEAM_getOffsideLineWithBall(p.team & 1, &line);
    return std::abs(line);
}

} // namespace

int32_t PLAYER_lineRunDepth(int player, int runKind)
{
    if (!validPlayer(player))
        return 0;
    const AIPlayer &p = AI_players[player];
    int32_t k = runKind == 1 ? -CALLED_RUN_BEYOND_LINE : RUN_SHORT_OF_LINE;
    return (offsideDepth(p) - k) * attackSign(p);
}

int32_t PLAYER_actLineRun(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    if (AI_state.playState != PLAYSTATE_IN_PLAY || p.controller >= 0) {
        giveUp(player);
        return 0;
    }
    // The opponents have the ball: the run is off, though this step goes on
    // (a later step may still switch).
    if (opponentsClaim(p))
        giveUp(player);

    const int s = attackSign(p);
    const int32_t line = PLAYER_lineRunDepth(player, p.runKind);
    PLAYER_sprintPress(player);

    // Arrived, or (held by the line) across it: wait there.
    const WorldPos *at = ACTOR_getPosition(actor);
    const WorldPos *target = ACTOR_getOwnTarget(actor);
    if (at && target) {
        bool arrived = std::abs(at->x - target->x) <= ARRIVED && std::abs(at->z - target->z) <= ARRIVED;
        const AITeam &team = AI_teams[p.team & 1];
        bool across = CONFIG_getint("CPURUNOFFSIDE") == 0 && std::abs(at->z) > std::abs(line) &&
                      sign(at->z) == s && (team.slots[ROLE_PASS_RECEIVER] != player || nobodyHolds());
        if (arrived || across) {
            p.runWait = CONFIG_getint("AFTER_RUN_WAIT_TIME");
            ACTOR_dropTempTarget(actor);
            WorldPos hold{p.runPoint[0], 0, line};
            ACTOR_moveTo(actor, &hold);
            p.runKind = 2;
            PLAYER_setAction(player, ACTION_LINE_WAIT, 1, 0, 0, 0);
        }
    }

    // Once a run, a look back over the shoulder toward the ball.
    if (p.subStep == 0 && p.frames > LOOK_BACK_AFTER &&
        std::abs(fold(ACTOR_getTargetHeading(actor) - ACTOR_getHeading(actor))) <= LOOK_BACK_CONE) {
        int side = fold(PLAYER_headingToBall(player) - ACTOR_getFacing(actor));
        ACTOR_playAnimFacing(actor, side > 0 ? ANIM_LINE_RUN_LOOK_RIGHT : ANIM_LINE_RUN_LOOK_LEFT, nullptr, 0, 0);
        p.frames = 0;
        p.subStep = 1;
    }

    // The ball is loose and coming to him, a human has him, or he keeps goal.
    const AITeam &team = AI_teams[p.team & 1];
    if ((nobodyHolds() && (team.slots[ROLE_PASS_RECEIVER] == player || AI_state.passReceiver == player)) ||
        p.controller >= 0 || !p.isOutfield)
        giveUp(player);
    if (PLAYER_shouldChase(player)) {
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
        WALLPASS_setPlanWord(0);
        p.runActive = 0;
        p.runKind = 2;
    }
    if (p.runActive == 0)
        ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
    return 0;
}

int32_t PLAYER_actLineWait(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    if (AI_state.playState != PLAYSTATE_IN_PLAY || p.controller >= 0) {
        p.runActive = 0;
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
        return 0;
    }
    int holder = BALL_getHolder();
    if (validPlayer(holder)) {
        const WorldPos *h = ACTOR_getPosition(AI_players[holder].actor);
        if (h)
            ACTOR_faceTowards(actor, h);
    }

    // Hold the run point, but no deeper than 144 short of the line.
    const bool heldByLine = CONFIG_getint("CPURUNOFFSIDE") == 0;
    const int s = attackSign(p);
    const int32_t line = heldByLine ? s * (offsideDepth(p) - WAIT_SHORT_OF_LINE) : 0;
    p.runWait -= AI_getTicksThisFrame();
    WorldPos hold{p.runPoint[0], 0, p.runPoint[2]};
    if (heldByLine && sign(hold.z) == s && std::abs(hold.z) >= std::abs(line))
        hold.z = line;
    ACTOR_dropTempTarget(actor);
    PITCH_clampToField(&hold);
    ACTOR_moveTo(actor, &hold);

    if (opponentsClaim(p)) {
        p.runActive = 0;
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
    }
    if (p.runWait <= 0 || p.controller >= 0)
        endRun(player);
    if (PLAYER_shouldChase(player))
        endRun(player);
    return 0;
}
