// The one-two plan and the runner's action.
#include "match/player/wallpass.h"

#include <cstdlib>

#include "cmn/math.h"
#include "cmn/vec.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playergeom.h"
#include "match/player/stamina.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/rules/team.h"

namespace {

// Keeps the state of a single one-two, shared by both teams, and drives the run of the player who
// is to get the ball back. Setters let other code fill in the plan and the return point;
// PLAYER_actOneTwoRun then steers the runner there on each call and tests whether the move is
// over. A nonzero planWord keeps the run alive, so it and the runner must be set before the action
// can last beyond one call.
struct Plan {
    int wallPlayer = AI_NONE;
    int runner = AI_NONE;
    int planWord = 0;
    int stage = 0;
    int claimFlag = 0;
};
Plan plan;
// Kept over a reset: the receiving code may still read them.
int returnX = 0, returnZ = 0;
WorldPos fixedReturn{};

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

// The runner's aim: a human's held aim when his controller holds one, else
// his facing.
int runnerAim(const AIPlayer &p)
{
    int aim = ACTOR_getFacing(p.actor);
    int held = 0;
    if (p.controller >= 0 && CONTROL_getHeldAim(p.controller, &held))
        aim = held;
    return aim;
}

void setReturnAhead(const AIPlayer &p)
{
    const WorldPos *at = ACTOR_getPosition(p.actor);
    if (!at)
        return;
    WorldPos r = WALLPASS_pointAhead(at, runnerAim(p));
    returnX = r.x;
    returnZ = r.z;
}

// Only planWord is zeroed here. The two players stay set so that the remaining end tests of the
// same call can still read them; the last block of the run clears them.
void endRun(int player)
{
    PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
    plan.planWord = 0;
}

} // namespace

void WALLPASS_reset()
{
    plan = Plan{};
}

int WALLPASS_getWallPlayer() { return plan.wallPlayer; }
// An index out of range is stored as AI_NONE, so readers need only compare with that.
void WALLPASS_setWallPlayer(int player) { plan.wallPlayer = validPlayer(player) ? player : AI_NONE; }
int WALLPASS_getRunner() { return plan.runner; }
void WALLPASS_setRunner(int player) { plan.runner = validPlayer(player) ? player : AI_NONE; }
int WALLPASS_getPlanWord() { return plan.planWord; }
void WALLPASS_setPlanWord(int word) { plan.planWord = word; }
int WALLPASS_getStage() { return plan.stage; }
void WALLPASS_setStage(int stage) { plan.stage = stage; }
int WALLPASS_getClaimFlag() { return plan.claimFlag; }
void WALLPASS_setClaimFlag(int flag) { plan.claimFlag = flag ? 1 : 0; }
int WALLPASS_getReturnX() { return returnX; }
int WALLPASS_getReturnZ() { return returnZ; }
void WALLPASS_setReturnX(int x) { returnX = x; }
void WALLPASS_setReturnZ(int z) { returnZ = z; }

// Takes a copy held inside the pitch: later changes to returnX and returnZ do not move it until
// this is called again.
void WALLPASS_fixReturnPoint()
{
    fixedReturn = WorldPos{returnX, 0, returnZ};
    PITCH_clampToField(&fixedReturn);
}

WorldPos WALLPASS_getFixedReturnPoint() { return fixedReturn; }

const WorldPos *WALLPASS_getPoint() { return &fixedReturn; }

// Sine goes to x and cosine to z, with 1024 to the turn: an aim of 0 adds the lead to z, and 256,
// a quarter turn, adds it to x. The result may lie off the pitch, so users clamp it.
WorldPos WALLPASS_pointAhead(const WorldPos *at, int aim)
{
    const float turns = (float)aim / 1024.0f;
    float s, c;
    MATH_sincosf(&turns, &s, &c);
    return WorldPos{at->x + (int32_t)((float)WALLPASS_LEAD * s), 0, at->z + (int32_t)((float)WALLPASS_LEAD * c)};
}

int32_t PLAYER_actOneTwoRun(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    if (AI_state.playState != PLAYSTATE_IN_PLAY) {
        p.runActive = 0;
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
        return 0;
    }
    // The opponents won the ball: the move is over.
    const int holder = BALL_getHolder();
    // Clearing the runner also makes the next test true, so the call ends there.
    if (validPlayer(holder) && AI_players[holder].team != p.team) {
        plan.wallPlayer = plan.runner = AI_NONE;
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
        plan.planWord = 0;
    }
    if (plan.runner != player) {
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
        ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
        return 0;
    }

    // A human runner never arrives: his return point stays ahead of him.
    if (p.controller < 0)
        TEAM_stealHumanControl(player, AI_NONE, 0);
    // Tested afresh, because the call above can change who controls him.
    if (p.controller >= 0)
        setReturnAhead(p);
    const WorldPos *at = ACTOR_getPosition(actor);
    // Computer runners too get a new point once within the lead on both axes, so the run does not
    // stop at its target.
    if (at && std::abs(at->x - returnX) < WALLPASS_LEAD && std::abs(at->z - returnZ) < WALLPASS_LEAD)
        setReturnAhead(p);
    WorldPos to{returnX, 0, returnZ};
    // Only the copy is clamped; the stored return point keeps its raw value.
    PITCH_clampToField(&to);
    ACTOR_moveTo(actor, &to);

    if (plan.planWord == 0) {
        PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
        ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
        return 0;
    }
    PLAYER_sprintPress(player);
    // The flag stays set for the rest of the run. Until the wall player has claimed the ball,
    // another holder does not end the move.
    if (plan.wallPlayer != AI_NONE && RESTART_getBallClaimant() == plan.wallPlayer)
        plan.claimFlag = 1;

    // The end tests, each going on to the next.
    const int nowHolder = BALL_getHolder();
    const bool expected = AI_teams[p.team & 1].slots[ROLE_PASS_RECEIVER] == player;
    // An offside position ends the run unless the pass is already meant for him.
    if ((plan.claimFlag && validPlayer(nowHolder) && nowHolder != plan.wallPlayer) ||
        (PLAYER_isOffsidePoint(player, 1) && !expected))
        endRun(player);
    if (p.position == 0 && plan.claimFlag && expected)
        endRun(player);
    if (PLAYER_shouldChase(player)) {
        endRun(player);
        plan.wallPlayer = AI_NONE;
    }
    // Catches whichever end test fired above, so the plan is cleared in one place.
    if (plan.planWord == 0) {
        ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
        plan.wallPlayer = plan.runner = AI_NONE;
    }
    return 0;
}
