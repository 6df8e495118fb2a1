// The buttons of a human's player off the ball and at a penalty: the player
// switch, the sprint, the tackles, the skill moves, the high-ball actions
// (meet the ball, or prepare a kick for its arrival, handing control to the
// team-mate best placed for it), the one-touch requests, and the penalty
// taker's buttons (taker change, run-up side, the kick and its power press).
#include "match/player/human.h"
#include "match/player/humanpriv.h"

#include <cstdlib>
#include <initializer_list>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpureach.h"
#include "match/player/deke.h"
#include "match/player/kickdisp.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/restarts.h"
#include "match/player/stamina.h"
#include "match/player/switch.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/rules/team.h"
#include "shell/event.h"
#include "shell/options.h"
#include "shell/padtrack.h"

namespace {

constexpr int32_t PREPARE_HEIGHT = 76;        // the kick dispatcher's contact height of a prepared kick
constexpr int32_t STRONG_SHOT_REACH = 160;    // the strong shot: within this of the descent point
constexpr int32_t TEAM_KICK_TICKS = 10;       // a one-touch pass is not asked for this soon after a mate's kick
constexpr Fixed CLEARANCE_POWER = 0xCCCC;     // the own-half one-touch shot: 0.8
constexpr Fixed CLEARANCE_RATIO = 0x6666;     // 0.4
constexpr uint32_t PENALTY_SIDE_WORD = 0x20000005u;
constexpr int STICK_FULL = 127;

using namespace humanpriv;
int actorOf(int p) { return AI_players[p].actor; }
bool playOn() { return AI_state.playState == PLAYSTATE_IN_PLAY; }
bool restricted(int p) { return ACTOR_isAnimRestricted(actorOf(p)) != 0; }
bool seekingOrTrapping(int p)
{
    const int a = AI_players[p].action;
    return a == ACTION_SEEK_BALL || a == ACTION_TRAP_BALL;
}
bool buttonHeld(int p, int button)
{
    return hasController(p) && CONTROL_getButton(slotOf(p), CONTROL_buttonField(button)) != 0;
}
bool inOpponentsHalf(int p) { return sideOf(p) == 0 ? positionOf(p).z > 0 : positionOf(p).z < 0; }
bool inOwnHalf(int p) { return !inOpponentsHalf(p); }
// In the third of the pitch his team attacks.
bool inAttackedThird(int p)
{
    const int side = sideOf(p);
    return ((positionOf(p).z + PITCH_geometry.thirdLineZ[side]) >= 0 ? 1 : 0) != side;
}

// The switch rule: not while holding the ball, and at a dead ball not for
// the planned receiver of the restart.
void switchRule(int p)
{
    if (BALL_state.holder == p)
        return;
    if (playOn() || p != AI_state.plannedReceiver)
        PLAYER_autoSwitchControl(p, 1);
}

// The player best placed to take over the control for a point (the player
// himself included, the goalkeeper left out).
int nearestForSwitch(int p, const WorldPos &point)
{
    return TEAM_findNearestForSwitch(&point, teamOf(p), AI_players[p].positionKey, 1);
}

// The human's control moves from p to n; n is the one who acts then.
int handOver(int p, int n)
{
    if (!validPlayer(n))
        return AI_NONE;
    if (n != p)
        TEAM_moveHumanControl(p, n);
    return n;
}

// Meets the high ball where it lands: the interception action plays the
// header (13), volley (14), shot (15) or strong shot (18).
void meet(int p, int kind)
{
    const int n = handOver(p, nearestForSwitch(p, BALL_state.landingPoint));
    if (!validPlayer(n))
        return;
    if ((!restricted(n) || AI_players[n].action == ACTION_TRAP_BALL) && CPUAI_canReachLanding(n))
        PLAYER_setAction(n, ACTION_INTERCEPT, 0, 0, kind, 0);
}

// Prepares a kick of the type for the ball's arrival where it comes down
// through the contact height.
void prepare(int p, int type)
{
    WorldPos low;
    BALL_getPredictedPoint(BALL_POINT_LOW, &low);
    const int n = handOver(p, nearestForSwitch(p, low));
    if (!validPlayer(n) || restricted(n))
        return;
    KICK_dispatch(n, type, PREPARE_HEIGHT);
    AI_players[n].kickState.preparedKind = (uint8_t)type;
    PLAYER_setAction(n, ACTION_RECEIVE_PASS, 0, 1, type, 0);
}

// The test of the high-ball buttons 1: a goalkeeper holding the ball for a
// restart leaves only the switch; a ball claimed by someone else too.
// True when the button's own action may go on.
bool highBallMayAct(int p)
{
    const int kicker = AI_state.setPieceKicker;
    if (validPlayer(kicker) && AI_players[kicker].action == ACTION_KEEPER_HOLD && BALL_state.holder == kicker) {
        if (BALL_state.holder == p || (!playOn() && p == AI_state.plannedReceiver))
            return false;
        PLAYER_autoSwitchControl(p, 1);
        return false;
    }
    const int claimant = RESTART_getBallClaimant();
    if (!validPlayer(claimant) || claimant == p)
        return true;
    switchRule(p);
    return false;
}

// Who a one-touch request is for: the team's one-touch kicker, its ball
// winner, its pass receiver, else the team-mate best placed for the
// landing point.
int oneTouchPlayer(int p)
{
    const AITeam &t = AI_teams[teamOf(p)];
    for (int role : {ROLE_ONE_TOUCH_KICKER, ROLE_BALL_WINNER, ROLE_PASS_RECEIVER})
        if (validPlayer(t.slots[role]))
            return t.slots[role];
    return nearestForSwitch(p, BALL_state.landingPoint);
}

// Step 1 of a request: the control moves to the player it is for. -1 when
// another human has him.
int takeOverOneTouch(int p)
{
    const int o = oneTouchPlayer(p);
    if (!validPlayer(o) || o == p)
        return p;
    if (hasController(o))
        return AI_NONE;
    TEAM_moveHumanControl(p, o);
    return o;
}

void markOneTouch(int p, int type)
{
    AITeam &t = AI_teams[teamOf(p)];
    t.slots[ROLE_ONE_TOUCH_KICKER] = p;
    if (!validPlayer(AI_state.passReceiver))
        AI_state.passReceiver = p;
    t.oneTouchState = type;
    t.oneTouchTick = (int32_t)AI_getFrameCount();
}

bool inContext3(int p) { return hasController(p) && CONTROL_getContext(slotOf(p)) == CONTEXT_OFF_BALL; }

// A stick component of the penalty press: a value field (a digital pad,
// in whole units) counts as -127, 0 or 127.
int32_t penaltyComponent(int slot, int field, int32_t v)
{
    const int type = CONTROL_getFieldType(slot, field);
    if (type == 2 || type == 4)
        return (v / 65536) * STICK_FULL;
    return v;
}

void readPenaltyStick(int slot, int32_t *x, int32_t *y)
{
    CONTROL_readStick(slot, x, y);
    int fx = CONTROL_FIELD_ALT_X, fy = CONTROL_FIELD_ALT_Y;
    if (CONTROL_getRawField(slot, fx) == 0 && CONTROL_getRawField(slot, fy) == 0) {
        fx = CONTROL_FIELD_STICK_X;
        fy = CONTROL_FIELD_STICK_Y;
    }
    *x = penaltyComponent(slot, fx, *x);
    *y = penaltyComponent(slot, fy, *y);
}

} // namespace

// ---- off the ball ----

void HUMAN_switchPlayer(int player)
{
    if (validPlayer(player))
        switchRule(player);
}

void HUMAN_sprint(int player)
{
    if (validPlayer(player) && (AI_players[player].flags & PLAYERFLAG_INTERRUPTIBLE))
        PLAYER_sprintPress(player);
}

void HUMAN_slideTackle(int player)
{
    if (!validPlayer(player))
        return;
    const WorldPos at = positionOf(player);
    if (std::abs(at.x) <= PITCH_geometry.halfWidth && std::abs(at.z) <= PITCH_geometry.halfLength)
        TACKLE_start(player, TACKLE_SLIDING);
}

void HUMAN_standingTackle(int player)
{
    if (validPlayer(player))
        TACKLE_start(player, TACKLE_STANDING);
}

void HUMAN_skillMove(int player)
{
    if (!validPlayer(player) || restricted(player) || (AI_players[player].flags & PLAYERFLAG_INJURED))
        return;
    PLAYER_startDeke(player, buttonHeld(player, 4) ? 0 : 2);
}

void HUMAN_skillMoveDouble(int player)
{
    if (!validPlayer(player) || restricted(player) || (AI_players[player].flags & PLAYERFLAG_INJURED))
        return;
    PLAYER_startDeke(player, buttonHeld(player, 4) ? 5 : 3);
}

// ---- high balls ----

void HUMAN_meetHeader(int player)
{
    if (validPlayer(player))
        meet(player, 13);
}

void HUMAN_meetShot(int player)
{
    if (validPlayer(player))
        meet(player, 15);
}

void HUMAN_meetVolley(int player)
{
    if (validPlayer(player) && highBallMayAct(player))
        meet(player, 14);
}

void HUMAN_arrivalPass(int player)
{
    if (validPlayer(player) && highBallMayAct(player))
        prepare(player, 9);
}

void HUMAN_arrivalShot(int player)
{
    if (!validPlayer(player))
        return;
    const AIPlayer &p = AI_players[player];
    if (p.attribs[1] > 4 && p.attribs[5] > 4 && p.attribs[3] > 3 && p.attribs[2] > 3 &&
        RESTART_getBallClaimant() == player && BALL_getPredictedTick(BALL_POINT_DESCENT) >= 0 &&
        inAttackedThird(player)) {
        WorldPos d;
        BALL_getPredictedPoint(BALL_POINT_DESCENT, &d);
        const WorldPos at = positionOf(player);
        if (MATH_fixlength(d.x - at.x, d.z - at.z) <= STRONG_SHOT_REACH) {
            meet(player, 18);
            return;
        }
    }
    prepare(player, 12);
}

void HUMAN_arrivalFlick(int player)
{
    if (!validPlayer(player))
        return;
    const WorldPos at = positionOf(player);
    const bool deep = std::abs(at.z) > PITCH_geometry.boxLineZ - std::abs(at.x) / 2;
    if (playOn() && deep && inOpponentsHalf(player) && !validPlayer(AI_teams[teamOf(player)].slots[ROLE_HUMAN_PLAYER]))
        prepare(player, 11);
    else
        prepare(player, 10);
}

void HUMAN_endHighBall(int player)
{
    if (!validPlayer(player))
        return;
    const int a = AI_players[player].action;
    if (a == ACTION_RECEIVE_PASS || a == ACTION_INTERCEPT)
        PLAYER_endAction(player);
}

// ---- one-touch requests ----

int HUMAN_requestOneTouch(int player, int type)
{
    if (!validPlayer(player))
        return 0;
    const int p = takeOverOneTouch(player);
    if (!validPlayer(p) || !AI_players[p].isOutfield)
        return 0;
    if (restricted(p) && !seekingOrTrapping(p))
        return 0;
    if (!inContext3(p) && AI_teams[teamOf(p)].slots[ROLE_ONE_TOUCH_KICKER] == p)
        return 0;
    markOneTouch(p, type);
    if (!seekingOrTrapping(p))
        PLAYER_setAction(p, ACTION_CHASE_BALL, 0, 0, 0, 0);
    return 1;
}

void HUMAN_oneTouchLob(int player, const int32_t *power)
{
    if (!validPlayer(player))
        return;
    if (BALL_state.holder == player)
        HUMAN_lob(player, power);
    else if (PLAYER_canPlayBall(player))
        HUMAN_requestOneTouch(player, 4);
}

void HUMAN_oneTouchPass(int player, const int32_t *power)
{
    if (!validPlayer(player))
        return;
    if (BALL_state.holder == player) {
        HUMAN_pass(player, power);
        return;
    }
    const int claimant = RESTART_getBallClaimant();
    if (!validPlayer(claimant) || claimant == player) {
        if (!PLAYER_canPlayBall(player))
            return;
        if (player != AI_state.setPieceKicker && BALL_state.holder == AI_NONE) {
            const int kicker = BALL_state.lastKicker;
            if (BALL_state.flightTick < TEAM_KICK_TICKS && validPlayer(kicker) && teamOf(kicker) == teamOf(player))
                return; // his team has just kicked it
            HUMAN_requestOneTouch(player, 5);
            return;
        }
    }
    switchRule(player);
}

void HUMAN_oneTouchShot(int player, const int32_t *power)
{
    if (!validPlayer(player))
        return;
    if (BALL_state.holder == player) {
        HUMAN_shoot(player, power);
        return;
    }
    if (!PLAYER_canPlayBall(player))
        return;
    const int p = takeOverOneTouch(player);
    if (!validPlayer(p) || !AI_players[p].isOutfield)
        return;
    if (restricted(p) && !seekingOrTrapping(p))
        return;
    AITeam &t = AI_teams[teamOf(p)];
    if (inContext3(p) || t.slots[ROLE_ONE_TOUCH_KICKER] != p) {
        markOneTouch(p, 6);
        if (!power || inOwnHalf(p)) {
            // A clearance-like lob straight toward the attacked goal.
            t.oneTouchState = 4;
            t.kickDirection = sideOf(p) == 1 ? 512 : 0;
            t.kickPower = CLEARANCE_POWER;
            t.kickRatio = CLEARANCE_RATIO;
        }
    }
    if (AI_players[p].action != ACTION_SEEK_BALL)
        PLAYER_setAction(p, ACTION_SEEK_BALL, 1, 1, 0, 0);
}

// ---- the penalty taker ----

void HUMAN_changePenaltyTaker(int player)
{
    if (!validPlayer(player) || PLAYER_inPenaltyPractice() || AI_state.pendingRestart != PLAYSTATE_PENALTY_KICK ||
        AI_teams[teamOf(player)].playerCount < 3 || AI_state.playState == PLAYSTATE_SHOOTOUT_KICK)
        return;
    const int32_t limit = AI_players[player].actionParam1;
    PLAYER_endAction(player);
    const int next = TEAM_nextOutfield(player);
    if (!validPlayer(next) || next == player)
        return;
    EVENT_post(EVENT_HUMAN_100, (int32_t)next);
    PLAYER_setAction(next, ACTION_PENALTY_TAKER, 0, 1, limit, 0);
}

void HUMAN_penaltySwitchSide(int player)
{
    if (!validPlayer(player) || !AI_state.restartInputOpen)
        return;
    AIPlayer &p = AI_players[player];
    if (p.challengeExtra != 0 || (p.challengeWord >> 29) > 1)
        return;
    p.challengeWord = PENALTY_SIDE_WORD;
    p.challengeKind = 1;
    p.challengeFlag = 1;
    SETPIECE_requestSwitchSide(player, 1);
}

void HUMAN_penaltyKick(int player, const int32_t *aim)
{
    if (!validPlayer(player))
        return;
    if (CONFIG_getint("PK_MODEL") == 1 && aim) {
        AI_players[player].meetPoint[0] = aim[0];
        AI_players[player].meetPoint[1] = aim[1];
        KICK_setHumanPenaltyAim(player, aim[0], aim[1]);
    }
    AI_state.restartRequest = 0;
    AI_state.restartInputOpen = 0;
}

int HUMAN_penaltyPower(PadTrackSlot *slot, int a)
{
    if (!slot || !slot->object)
        return 1;
    const AIPlayer *object = static_cast<const AIPlayer *>(slot->object);
    if (object < AI_players || object >= AI_players + AI_PLAYERS)
        return 1;
    const int player = (int)(object - AI_players);
    if (validPlayer(BALL_state.holder) && BALL_state.holder != player)
        return 1;
    const int32_t t = slot->heldTime;
    std::intptr_t &sumX = slot->scratch[0], &sumY = slot->scratch[1];
    if (t == 0)
        sumX = sumY = 0;
    const int64_t g64 = (int64_t)t * CONFIG_getint("PK_POWERUP_RATE") * STICK_FULL;
    const Fixed g = g64 > 0x7FFFFFFF ? 0x7FFFFFFF : (Fixed)g64;
    const int team = teamOf(player);
    if (a != 0 && g < FIXED_ONE) {
        if (hasController(player)) {
            int32_t x, y;
            readPenaltyStick(slotOf(player), &x, &y);
            sumX += x;
            sumY += y;
        }
        CONTROL_setPowerValue(team, g);
        return 0;
    }
    const PitchGeometry &geo = PITCH_geometry;
    int32_t aim[2] = {0, geo.goalHeight / 2};
    // A press released at its first update has no average: it aims at the
    // centre of the goal.
    if (t > 0) {
        const float f = (float)g / 65536.0f;
        int32_t x = (int32_t)((float)(int32_t)(sumX / t) * f) * geo.goalHalfWidth;
        x = (int32_t)(CONFIG_getfloat("PK_WIDTH_SCALAR") * (float)x) / 128;
        if (BALL_state.pos.z > 0)
            x = -x;
        int32_t y = (int32_t)((float)(int32_t)(sumY / t) * f) * (geo.goalHeight / 2);
        y = (int32_t)(CONFIG_getfloat("PK_HEIGHT_SCALAR") * (float)y) / 128 + geo.goalHeight / 2;
        aim[0] = x;
        aim[1] = y;
    }
    CONTROL_setPowerValue(team, g);
    if (slot->callbackA)
        slot->callbackA(slot->object, aim);
    return 1;
}
