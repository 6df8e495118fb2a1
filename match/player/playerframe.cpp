// The outfield player's step and his open-play action choice.
#include "match/player/playerframe.h"

#include <bit>
#include <cstdlib>

#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/player/ballrace.h"
#include "match/contact.h"
#include "match/geom.h"
#include "match/player/keeper.h"
#include "match/rules/mark.h"
#include "match/pitch.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/player/seek.h"
#include "match/player/stamina.h"
#include "match/player/tackle.h"
#include "match/rules/team.h"
#include "match/player/wallpass.h"

namespace {

constexpr Fixed ONE = 65536;

// Far from the ball: the distance (and the distance along the pitch) beyond
// which a computer player jogging to his place stops running flat out.
constexpr int32_t EFFORT_FAR = 960;
constexpr int32_t EFFORT_FAR_ALONG = 480;
// The actor flags of the frame are set for players this near the ball.
constexpr int32_t NEAR_BALL = 1920;
// Restart exclusion radii besides the centre circle's, and the set-up's margin.
constexpr int32_t THROW_IN_RADIUS = 192;
constexpr int32_t RESTART_RADIUS = 480;
constexpr int32_t SETUP_MARGIN = 32;
// A presser this much farther from the ball than his team's engager leaves
// the press to him.
constexpr int32_t PRESS_LEAD = 64;
// A loose ball this fast, kicked this recently by an opponent, is let go
// back to the team's shape rather than chased.
constexpr Fixed DROP_BACK_SPEED = 6 * ONE;
// The race: a lead above -15 ticks with a value above -240 still favours him.
constexpr int32_t RACE_LEAD_FLOOR = -15;
constexpr int32_t RACE_VALUE_FLOOR = -240;

PlayerFrameTracer tracer = nullptr;

bool valid(int player) { return player >= 0 && player < AI_PLAYERS; }
int teamOf(int player) { return AI_players[player].team & 1; }
int sideOf(int team) { return AI_teams[team & 1].side & 1; }
// The team of a player, or -1 for none.
int teamOfOrNone(int player) { return valid(player) ? teamOf(player) : -1; }

bool inPlay() { return AI_state.playState == PLAYSTATE_IN_PLAY; }

bool holdsBallAtFeet(int player)
{
    return BALL_getHolder() == player && (BALL_state.flags & BALLFLAG_AT_FEET);
}

// A point in the half a team defends (a point on the halfway line belongs
// to side 1's half).
bool inOwnHalf(int team, int32_t z) { return sideOf(team) == (z >= 0 ? 1 : 0); }

// The ball in the third the team attacks; a ball on the third's line is in it.
bool ballInAttackingThird(int team)
{
    int32_t line = PITCH_geometry.length / 6;
    int32_t z = BALL_state.pos.z;
    return sideOf(team) == 0 ? z >= line : z <= -line;
}

void trace(int player, int stage)
{
    if (tracer)
        tracer(player, stage);
}

bool isRunAction(int action)
{
    return action == ACTION_LINE_RUN || action == ACTION_ONETWO_RUN || action == ACTION_LINE_WAIT ||
           action == ACTION_CROSS_RUN;
}

// Ends the marking link of a player who marks someone.
void releaseMarking(int player)
{
    int target = TEAM_getMarkTarget(player);
    if (target >= 0)
        TEAM_unlinkMarked(target);
}

// The choice for a player without the ball when the ball is loose in play.
int looseBallChoice(int player)
{
    AIPlayer &p = AI_players[player];
    int team = teamOf(player);
    const AITeam &t = AI_teams[team];
    int action = p.action;
    if (AI_state.restartTaker == player)
        return action == ACTION_SEEK_BALL ? action : ACTION_FORMATION;
    int keeper = t.slots[ROLE_KEEPER];
    if (t.slots[ROLE_BALL_WINNER] != player || action == ACTION_INTERCEPT || action == ACTION_KICK ||
        p.prevAction == ACTION_INTERCEPT || (keeper != AI_NONE && keeper == AI_state.passReceiver))
        return t.slots[ROLE_PASS_RECEIVER] == player ? ACTION_AWAIT_PASS : ACTION_FORMATION;

    // He is the team's ball player: after an opponent's fast kick the
    // computer drops back into shape, otherwise it goes for the ball.
    float x = (float)std::abs(PITCH_geometry.goalLineZ[sideOf(team)] - BALL_state.pos.z) /
              (float)(PITCH_geometry.halfLength > 0 ? PITCH_geometry.halfLength : 1);
    if (x > 1.0f)
        x = 1.0f;
    const AIDifficulty *row = AI_getDifficultyRow(t.aiLevel);
    int lastHolder = BALL_state.prevHolder;
    bool dropBack = valid(lastHolder) && teamOf(lastHolder) != team &&
                    (float)BALL_state.flightTick <= (float)(row->cpuIgnoreBallTime / 2) * (1.0f + x) &&
                    t.humanControllers == 0 && BALL_state.groundSpeed >= DROP_BACK_SPEED;
    int candidate = dropBack ? ACTION_DROP_BACK : ACTION_CHASE_BALL;
    // The seek is where the chase leads once the meeting is planned: a
    // chaser who is seeking the ball keeps his plan.
    if (candidate == ACTION_CHASE_BALL && action == ACTION_SEEK_BALL)
        candidate = ACTION_SEEK_BALL;
    return PLAYER_shouldChase(player) ? candidate : ACTION_FORMATION;
}

} // namespace

// ---- the frame ----

void PLAYER_setFrameTracer(PlayerFrameTracer t) { tracer = t; }

void PLAYER_traceFrame(int player, int stage) { trace(player, stage); }

void PLAYER_beginFrame(int player)
{
    if (!valid(player))
        return;
    AI_state.animBallPlayer = player;
    PLAYER_updateEffortFlag(player);
    AI_players[player].flags &= ~PLAYERFLAG_HOLD_SHORT;
}

int PLAYER_avoidsThisFrame(int player)
{
    if (!valid(player))
        return 0;
    int state = AI_state.playState;
    if ((AI_state.flags & MATCHFLAG_RESTART_SETUP) || state < PLAYSTATE_KICK_OFF || state > PLAYSTATE_CELEBRATION)
        return 0;
    // A slide on its way in, or any slide from behind, goes straight.
    if (AI_players[player].action == ACTION_TACKLE &&
        (TACKLE_isSlideStartOutsideContact(player) || TACKLE_isBehindSlide(player)))
        return 0;
    return 1;
}

void PLAYER_faceStep(int player)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    int actor = p.actor;
    ACTOR_putFlags(actor, 0);
    p.flags &= ~(PLAYERFLAG_BALL_AT_FEET | PLAYERFLAG_SKIP_MOVE | PLAYERFLAG_DRIBBLE_CAP);
    if (holdsBallAtFeet(player))
        return;
    if (ACTOR_getSpeed(actor) == 0)
        ACTOR_faceTowards(actor, &BALL_state.pos);
    else
        ACTOR_setDesiredHeading(actor, ACTOR_getHeading(actor));
}

void PLAYER_handlerStep(int player)
{
    if (!valid(player))
        return;
    PLAYER_runHandler(player);
    trace(player, FRAMESTAGE_HANDLER);
    if (!inPlay()) {
        PLAYER_keepClearOfRestart(player);
        trace(player, FRAMESTAGE_CLEARANCE);
    }
}

void PLAYER_setFrameActorFlags(int player)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    int actor = p.actor;
    uint32_t f = 0;
    int holder = BALL_getHolder();
    if (holdsBallAtFeet(player)) {
        if (p.controller < 0)
            p.flags |= PLAYERFLAG_BALL_AT_FEET;
        ACTOR_setFlags(actor, FRAMEFLAG_ON_BALL | FRAMEFLAG_STILL);
        return;
    }
    if (holder == player) {
        if (p.action == ACTION_SKILL_MOVE)
            f |= FRAMEFLAG_SKILL;
        else if (p.action == ACTION_KEEPER_RUSH)
            f |= FRAMEFLAG_KEEPER_READY;
    } else if (PLAYER_distanceToBall(player) <= NEAR_BALL) {
        if (p.isOutfield) {
            if (inPlay())
                f |= FRAMEFLAG_NEAR_BALL;
        } else if (inPlay() || p.action == ACTION_KEEPER_PENALTY) {
            f |= FRAMEFLAG_KEEPER_READY;
        }
    }
    if (!inPlay() && ACTOR_isHeadingDone(actor))
        f |= FRAMEFLAG_STILL;
    if (p.flags & PLAYERFLAG_INJURED)
        f |= FRAMEFLAG_INJURED;
    int state = AI_state.playState;
    if (state != PLAYSTATE_PENALTY_KICK && state != PLAYSTATE_SHOOTOUT_KICK && state != PLAYSTATE_IN_PLAY &&
        (p.action == ACTION_FORMATION || p.action == ACTION_KEEPER_GUARD) && ACTOR_getTargetDistance(actor) == 0 &&
        ACTOR_isFacingDesired(actor) && ACTOR_getSpeed(actor) == 0)
        f |= FRAMEFLAG_SETTLED;
    if (f)
        ACTOR_setFlags(actor, f);
}

void PLAYER_endFrame(int player)
{
    if (!valid(player))
        return;
    PLAYER_setFrameActorFlags(player);
    PLAYER_postIndicators(player);
    ACTOR_updateCarriedBall(AI_players[player].actor);
    STAMINA_update(player);
}

void PLAYER_frame(int player)
{
    if (!valid(player) || AI_players[player].dbId == 0)
        return;
    PLAYER_beginFrame(player);
    trace(player, FRAMESTAGE_BEGIN);
    PLAYER_syncAnimation(player, AI_players[player].actor, PLAYER_avoidsThisFrame(player));
    trace(player, FRAMESTAGE_MOVE);
    PLAYER_faceStep(player);
    trace(player, FRAMESTAGE_FACE);
    PLAYER_handlerStep(player);
    PLAYER_endFrame(player);
    trace(player, FRAMESTAGE_END);
}

// ---- full effort ----

void PLAYER_updateEffortFlag(int player)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    p.flags |= PLAYERFLAG_FULL_EFFORT;
    if (p.action != ACTION_FORMATION || p.controller >= 0)
        return;
    const WorldPos &at = *ACTOR_getPosition(p.actor);
    if (PLAYER_distanceToBall(player) < EFFORT_FAR || std::abs(BALL_state.pos.z - at.z) < EFFORT_FAR_ALONG)
        return;
    int team = teamOf(player);
    const AITeam &t = AI_teams[team];
    bool keep = false;
    if (p.roleClass == 6)
        keep = ballInAttackingThird(team) || TEAM_getBreakawayPlayer(team) != AI_NONE ||
               (t.flags & (1u << 5)) != 0;
    else if (p.roleClass == 4)
        keep = (t.flags & (1u << 4)) != 0;
    else if (p.roleClass < 4)
        keep = teamOfOrNone(BALL_getHolder()) == team;
    if (!keep)
        p.flags &= ~PLAYERFLAG_FULL_EFFORT;
}

// ---- the restart clearance ----

int32_t PLAYER_restartRadius()
{
    switch (AI_state.playState) {
    case PLAYSTATE_KICK_OFF:
        return PITCH_geometry.circleRadius;
    case PLAYSTATE_THROW_IN:
        return THROW_IN_RADIUS;
    default:
        return RESTART_RADIUS;
    }
}

int PLAYER_isClearOfRestart(const WorldPos *point)
{
    if (!point)
        return 0;
    const WorldPos &spot = BALL_state.restartSpot;
    return GEOM_approxLength(point->x - spot.x, point->z - spot.z) >= PLAYER_restartRadius() ? 1 : 0;
}

void PLAYER_keepClearOfRestart(int player)
{
    if (!valid(player) || inPlay())
        return;
    AIPlayer &p = AI_players[player];
    int actor = p.actor;
    int team = teamOf(player);
    int state = AI_state.playState;
    const WorldPos &at = *ACTOR_getPosition(actor);
    if (state == PLAYSTATE_KICK_OFF && !inOwnHalf(team, at.z))
        return;
    bool penalty = state == PLAYSTATE_PENALTY_KICK || state == PLAYSTATE_SHOOTOUT_KICK;
    bool taker = p.action == ACTION_PENALTY_TAKER || p.action == ACTION_SHOOTOUT_TAKER || p.action == ACTION_KICK;
    if (state == PLAYSTATE_GOAL_KICK || (penalty && !taker)) {
        // Out of the penalty area at the ball's end; the goalkeepers stay.
        if (p.isOutfield) {
            WorldPos target = *ACTOR_getOwnTarget(actor);
            PITCH_avoidPenaltyArea(BALL_state.pos.z > 0 ? 1 : 0, &at, &target);
            PLAYER_runTo(player, &target);
        }
        return;
    }
    if ((AI_state.restartTeam & 1) == team && !(state == PLAYSTATE_KICK_OFF && p.action == ACTION_FORMATION))
        return;
    if (!(AI_state.flags & MATCHFLAG_RESTART_CLEARANCE) || p.action == ACTION_WALL)
        return;
    int32_t radius = PLAYER_restartRadius();
    if (AI_state.flags & MATCHFLAG_RESTART_SETUP)
        radius += SETUP_MARGIN;
    WorldPos target = *ACTOR_getOwnTarget(actor);
    WorldPos out{};
    if (CONTACT_steerAround(&at, ACTOR_getVelocityX(actor), ACTOR_getVelocityZ(actor), ACTOR_getFacing(actor),
                            &BALL_state.restartSpot, radius, 0, 0, &target, &out))
        PLAYER_runTo(player, &out);
}

// ---- indicators ----

void PLAYER_postIndicators(int player)
{
    if (!valid(player))
        return;
    const AIPlayer &p = AI_players[player];
    const int frames = 1;
    int holder = BALL_getHolder();
    if (p.controller >= 0) {
        int kind = holder == player || SEEK_isClaiming(player) ? FRAMEINDICATOR_HUMAN_BALL : FRAMEINDICATOR_HUMAN;
        AI_postIndicator(player, kind, frames, p.controller);
        AI_postIndicator(player, FRAMEINDICATOR_ENERGY, frames, std::bit_cast<int32_t>(p.energy),
                         std::bit_cast<int32_t>(STAMINA_get(player)));
        for (int a = 0; a < AI_GRADES; a++)
            if (p.attribs[a] == AI_MAX_GRADE)
                AI_postIndicator(player, FRAMEINDICATOR_TOP_GRADE, frames, a);
    }
    if (p.flags & PLAYERFLAG_INJURED)
        AI_postIndicator(player, FRAMEINDICATOR_INJURED, frames);
    if (p.setPieceSlot >= 0 && !inPlay() && AI_teams[teamOf(player)].humanControllers > 0) {
        AI_postIndicator(player, FRAMEINDICATOR_SET_PIECE, frames, p.setPieceSlot);
        return;
    }
    if (AI_state.frameTargetPlayer == player && valid(holder) && AI_players[holder].controller >= 0)
        AI_postIndicator(player, FRAMEINDICATOR_PASS_TARGET, frames, AI_players[holder].controller);
}

// ---- the open-play action choice ----

int PLAYER_shouldChase(int player)
{
    if (!valid(player))
        return 0;
    int team = teamOf(player);
    if (BALLRACE_getChaser(team) != player)
        return 0;
    int32_t lead = BALLRACE_getLead(team);
    const AIDifficulty *row = AI_getDifficultyRow(AI_teams[team].aiLevel);
    if (lead > row->cpuSeekBallMinAdvantageTime)
        return 1;
    return lead > RACE_LEAD_FLOOR && BALLRACE_getValue(team) > RACE_VALUE_FLOOR ? 1 : 0;
}

void PLAYER_selectAction(int player)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    int action = p.action;
    int team = teamOf(player);
    AITeam &t = AI_teams[team];
    int holder = BALL_getHolder();
    if (action == ACTION_TACKLE_REACTION)
        return;

    // The runner of a planned one-two sets off for the return pass.
    if (action != ACTION_ONETWO_RUN && holder != player && WALLPASS_getRunner() == player) {
        WorldPos back{WALLPASS_getReturnX(), 0, WALLPASS_getReturnZ()};
        PLAYER_runTo(player, &back);
        PLAYER_setAction(player, ACTION_ONETWO_RUN, 0, 0, 0, 0);
        WALLPASS_setPlanWord(1);
        return;
    }
    if (action == ACTION_STOP_BALL)
        return;

    // Runs go on while the team keeps the ball.
    bool leavesRun = false;
    if (isRunAction(action)) {
        if ((p.controller < 0 || action == ACTION_ONETWO_RUN) &&
            (teamOfOrNone(holder) == team || teamOfOrNone(BALL_state.prevHolder) == team ||
             RESTART_getPossessionTeam() == team))
            return;
        leavesRun = true;
        if (action == ACTION_ONETWO_RUN) {
            WALLPASS_setPlanWord(0);
            WALLPASS_setRunner(AI_NONE);
            WALLPASS_setWallPlayer(AI_NONE);
        }
    }
    if (action != ACTION_LINE_RUN)
        p.lineRunFlag = 0;

    int result = action;
    if (valid(holder)) {
        if (holder == player) {
            t.slots[ROLE_BALL_WINNER] = player;
        } else if (teamOf(holder) == team) {
            result = t.slots[ROLE_PASS_RECEIVER] == player ? ACTION_AWAIT_PASS : ACTION_FORMATION;
        } else if (inPlay()) {
            if ((BALL_state.flags & BALLFLAG_AT_FEET) && !AI_players[holder].isOutfield) {
                result = ACTION_FORMATION; // the keeper has it in his hands
            } else if (MARK_getFreeEngager() == player) {
                result = ACTION_PRESS;
                releaseMarking(player);
            } else if (action == ACTION_PRESS) {
                int engager = TEAM_getEngager(team);
                if (valid(engager) && PLAYER_distanceToBall(player) - PLAYER_distanceToBall(engager) > PRESS_LEAD)
                    result = ACTION_FORMATION;
                else
                    releaseMarking(player);
            }
        }
    } else if (inPlay()) {
        result = looseBallChoice(player);
    } else if (p.controller < 0) {
        result = ACTION_FORMATION;
    }
    // A run that is over is never kept, whatever the choice would keep.
    if (leavesRun && result == action)
        result = ACTION_FORMATION;
    if (AI_state.playState == PLAYSTATE_KICK_OFF)
        result = ACTION_FORMATION;
    if (result != action)
        PLAYER_setAction(player, result, 0, 0, 0, 0);
}

// ---- roles ----

void PLAYER_clearRoles(int player)
{
    if (!valid(player))
        return;
    AITeam &t = AI_teams[teamOf(player)];
    if (t.slots[ROLE_PASS_RECEIVER] == player)
        t.slots[ROLE_PASS_RECEIVER] = AI_NONE;
    if (t.slots[ROLE_ONE_TOUCH_KICKER] == player)
        t.slots[ROLE_ONE_TOUCH_KICKER] = AI_NONE;
    if (AI_state.passReceiver == player)
        AI_state.passReceiver = AI_NONE;
}

int PLAYER_isKeeperInOwnArea(int player)
{
    if (!valid(player) || AI_players[player].isOutfield)
        return 0;
    const WorldPos &at = *ACTOR_getPosition(AI_players[player].actor);
    return PITCH_inTeamPenaltyArea(sideOf(teamOf(player)), &at) && !KEEPER_mayAct(player) ? 1 : 0;
}
