/*
 * Keeps the ball's single state record and changes it when the ball is placed, carried by an
 * animation, won or lost. BALL_loadConstants has to come before BALL_init, which keeps those
 * constants, wipes the rest of the record and derives the fixed-point values and tables. Both
 * placement calls end by starting a flight with no velocity, so the old prediction gives way to
 * one for a ball at rest. Winning or losing possession updates the holder, a two-deep history and
 * the team role slots together, with events and module callbacks going through a replaceable hook
 * table.
 */
#include "match/ball.h"

#include <cstring>

#include "cmn/config.h"
#include "match/aiattrib.h"
#include "match/ballcoll.h"
#include "match/ballflight.h"
#include "match/ballmath.h"
#include "match/player/ballrace.h"
#include "match/balltab.h"
#include "match/contact.h"
#include "match/player/keeper.h"
#include "match/pitch.h"
#include "match/player/player.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "match/stats.h"
#include "match/rules/team.h"
#include "shell/datapath.h"
#include "shell/event.h"
#include "shell/options.h"

namespace {

constexpr Fixed ONE = FIXED_ONE;
// Team flags bit: the team keeps an offside snapshot.
constexpr uint32_t TEAMFLAG_OFFSIDE_SNAPSHOT = 0x04;
constexpr int PERIOD_SHOOTOUT = 3;

struct WeatherSet {
    float bounceY, bounceXZ, rolling;
};
// Set 0 holds these until the start-up reads the keys; set 1 is rain.
WeatherSet weatherSets[2] = {{0.9f, 0.9f, 0.985f}, {0.9f, 0.9f, 0.985f}};

// Phase gained per unit of speed, worked out by BALL_init; while it is 0, BALL_advanceRoll leaves
// the phase where it is.
Fixed rollRateK = 0;

void postEvent(int id, const void *payload, int bytes)
{
    EVENT_post(id, payload, bytes);
}

void cancelIndicator(int player, int kind)
{
    AI_cancelIndicator(player, kind);
}

// The entries are positional and must stay in the order of the BallHooks fields.
const BallHooks defaultHooks = {
    postEvent,
    PLAYER_distanceToBall,
    KEEPER_onRelease,
    TEAM_updatePossessionFlag,
    CONTACT_checkBallTouches,
    BALLRACE_reset,
    BALLRACE_update,
    STATS_addShotOffTarget,
    REFEREE_findRestartPosition,
    cancelIndicator,
};
BallHooks hooks = defaultHooks;

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

// The cast drops the fraction instead of rounding: 0.985 times 65536 is about 64552.96 and gives
// 64552.
Fixed toFixed(float v)
{
    return (Fixed)(v * 65536.0f);
}

// Zeroes the record, then writes -1 wherever 0 would be a real value, since 0 is a valid player
// index, flight tick and path index.
BallState initialBall()
{
    BallState b;
    std::memset(&b, 0, sizeof b);
    b.lastKicker = b.carrier = b.holder = b.prevHolder = b.prevHolder2 = AI_NONE;
    b.teamLastKicker[0] = b.teamLastKicker[1] = AI_NONE;
    b.radius = BALL_RADIUS;
    b.peakHeight = b.arrivalTick = b.descentTick = b.lowTick = -1;
    b.subStepCount = -1;
    b.path.writeIndex = -1;
    b.path.free = BALL_PATH_POINTS;
    b.path.stopTick = b.path.outTick = b.path.goalTick = b.path.boardsTick = -1;
    b.path.frameHitTick = b.path.boxTick = b.path.goalAreaTick = b.path.rollTick = -1;
    return b;
}

bool isKeeper(int p)
{
    return validPlayer(p) && AI_players[p].isOutfield == 0;
}

// The player index is not checked here, so callers must have validated it; the mask keeps the
// result within the two teams.
int teamOf(int p)
{
    return AI_players[p].team & 1;
}

// The goalkeeper release runs for a goalkeeper who is not his team's human
// player.
void releaseKeeper(int old)
{
    if (isKeeper(old) && AI_teams[teamOf(old)].slots[ROLE_HUMAN_PLAYER] != old)
        hooks.keeperRelease(old);
}

} // namespace

BallState BALL_state = initialBall();

void BALL_setHooks(const BallHooks *h)
{
    hooks = h ? *h : defaultHooks;
    // A table with holes falls back to the module behind each hole.
#define BALL_KEEP_HOOK(f)            \
    if (!hooks.f)                    \
        hooks.f = defaultHooks.f;
    BALL_KEEP_HOOK(post)
    BALL_KEEP_HOOK(distanceToBall)
    BALL_KEEP_HOOK(keeperRelease)
    BALL_KEEP_HOOK(updatePossessionFlag)
    BALL_KEEP_HOOK(checkBallTouches)
    BALL_KEEP_HOOK(raceReset)
    BALL_KEEP_HOOK(raceUpdate)
    BALL_KEEP_HOOK(addShotOffTarget)
    BALL_KEEP_HOOK(findRestartPosition)
    BALL_KEEP_HOOK(cancelIndicator)
#undef BALL_KEEP_HOOK
}

const BallHooks *BALL_getHooks()
{
    return &hooks;
}

// A count of 0 or less, or null words, posts the event with a null payload of size 0; three words
// post 12 bytes.
void BALL_postWords(int id, const int32_t *words, int count)
{
    if (count > 0 && words)
        hooks.post(id, words, count * (int)sizeof(int32_t));
    else
        hooks.post(id, nullptr, 0);
}

// ---- model constants ----

void BALL_loadConstants()
{
    BallState &b = BALL_state;
    b.maxSpeedXZ = toFixed(CONFIG_getfloat("MAX_BALL_VELOCITY_XZ"));
    b.maxSpeedY = toFixed(CONFIG_getfloat("MAX_BALL_VELOCITY_Y"));
    b.airDragXZ = CONFIG_getfloat("BALL_AIR_RESISTANCE_XZ");
    b.airDragY = CONFIG_getfloat("BALL_AIR_RESISTANCE_Y");
    b.gravity = CONFIG_getfloat("BALL_GRAVITY");
    weatherSets[0].bounceXZ = CONFIG_getfloat("BALL_BOUNCE_COEFF_XZ");
    weatherSets[0].bounceY = CONFIG_getfloat("BALL_BOUNCE_COEFF_Y");
    weatherSets[0].rolling = CONFIG_getfloat("BALL_ROLLING_COEFF");
}

void BALL_setWeatherSet(int set, float bounceY, float bounceXZ, float rolling)
{
    // Rain is fixed; only the clear-weather set comes from the tuning.
    if (set != 0)
        return;
    weatherSets[0] = WeatherSet{bounceY, bounceXZ, rolling};
}

// Works from the float drag and gravity already in the record, so it must run again after those,
// the weather set or the match weather change.
void BALL_calculateTables(BallState *ball, int weather)
{
    BallState *b = ball ? ball : &BALL_state;
    const WeatherSet &w = weatherSets[weather == 1 ? 1 : 0];
    b->dragXZ = toFixed(b->airDragXZ);
    b->dragY = toFixed(b->airDragY);
    b->gravityFixed = toFixed(b->gravity);
    b->bounceY = toFixed(w.bounceY);
    b->bounceXZ = toFixed(w.bounceXZ);
    b->rollFactor = toFixed(w.rolling);
    BALL_initFlightMath(b->airDragY, b->gravity, w.rolling);
    TIMING_checkpoint("Should be 0");
    // The net planes, then the tables flown with them.
    BALL_loadOrBuildTables();
    TIMING_checkpoint("BALL_calculateTables (Should be 0)");
}

Fixed BALL_rollRate()
{
    return rollRateK;
}

// ---- match and period ----

void BALL_init()
{
    // Every match starts from the ball of a fresh run: nothing of the last
    // match's flights (its predicted path included) carries over. The
    // constants read at AI start-up stay.
    BallState &b = BALL_state;
    // The whole record is copied because the next line wipes it; the values put back include the
    // drag and gravity that BALL_calculateTables reads below.
    const BallState kept = b;
    b = initialBall();
    b.maxSpeedXZ = kept.maxSpeedXZ;
    b.maxSpeedY = kept.maxSpeedY;
    b.airDragXZ = kept.airDragXZ;
    b.airDragY = kept.airDragY;
    b.gravity = kept.gravity;
    b.kickCount = 0;
    b.flags &= ~BALLFLAG_AT_FEET;
    b.radius = BALL_RADIUS;
    // 52428 is 0.8 in 16.16, so with a radius of 7 the rate is about 0.114, or 7489 raw.
    rollRateK = MATH_fixmul(MATH_fixrecip(BALL_RADIUS * ONE), 52428);
    b.holder = b.prevHolder = b.prevHolder2 = AI_NONE;
    b.carrier = AI_NONE;
    b.subStepCount = -1;
    BALL_setBoardsCallback(BALL_boardsCallback);
    BALL_calculateTables(&b, OPTIONS_getMatchWeather(OPTIONS_getCurrent()));
}

void BALL_resetForPeriod()
{
    BallState &b = BALL_state;
    b.holder = b.prevHolder = b.prevHolder2 = AI_NONE;
    int modeClass = OPTIONS_getModeClass(OPTIONS_getCurrent());
    bool shootout = AI_clock.periodKind == PERIOD_SHOOTOUT;
    // Outside mode classes 1 and 3, a shootout starts from the centre spot; any other period keeps
    // the ball where it lies and only brings it to rest.
    if (modeClass != 1 && modeClass != 3) {
        if (shootout) {
            WorldPos centre = PITCH_geometry.centreSpot;
            BALL_place(&centre, 0);
        } else {
            WorldPos here = b.pos;
            BALL_place(&here, 0);
        }
    } else if (shootout) {
        // Copied before the hook runs, so the ball goes to the spot held before the call even if
        // the call writes a new one.
        WorldPos kept = b.restartSpot;
        hooks.findRestartPosition(RESTART_SPOT_PENALTY_OWN_SIDE);
        BALL_place(&kept, 0);
        AI_state.cameraFocus = CAMERA_FOCUS_BALL;
    } else {
        WorldPos here = b.pos;
        BALL_place(&here, 0);
    }
    // Placement does not touch prevPos, so it is levelled here; otherwise the jump to the new
    // place would look like a step of travel.
    b.prevPos = b.pos;
    b.outPoint = b.pos;
    b.teamLastKicker[0] = b.teamLastKicker[1] = AI_NONE;
    b.rollPhase = 0;
    b.spin = 0;
    BALL_resetFlightState();
    b.flags &= ~BALLFLAG_KICKER_SCORED;
}

// ---- placement ----

namespace {

// Takes the same point in whole and in 16.16 form, so a caller with a fixed point keeps its
// fraction in fixPos.
void placeBoth(const WorldPos &ip, const FixVec3 &fp, int keepCarry)
{
    BallState &b = BALL_state;
    b.pos = ip;
    // The predicted points collapse onto the ball, because those of the old flight no longer
    // apply.
    b.lowPoint = b.descentPoint = b.landingPoint = b.placePoint = ip;
    b.fixPos = fp;
    b.stepStartPos = fp;
    b.spin = 0;
    b.landingVector[0] = b.landingVector[1] = b.landingVector[2] = 0;
    b.velocity = FixVec3{0, 0, 0};
    b.groundSpeed = 0;
    b.lastKicker = AI_NONE;
    b.hitState = 0;
    b.hitKind = 0;
    b.subStepCount = -1;
    b.flags &= ~(BALLFLAG_GOAL | BALLFLAG_WALL | BALLFLAG_KEEP_LANDING);
    b.flags |= BALLFLAG_PLACED;
    if (!keepCarry) {
        b.carrier = AI_NONE;
        b.flags &= ~BALLFLAG_CARRIED;
    }
    // Started last, once position, velocity and flags already describe a ball at rest.
    BALL_startFlight(&b.path, 0, 0, 0, 0, 0);
}

} // namespace

void BALL_place(const WorldPos *point, int keepCarry)
{
    WorldPos ip = *point;
    // Shifting as unsigned avoids a left shift of a negative number; -3 becomes 0xFFFD0000, which
    // is -3.0.
    FixVec3 fp{(Fixed)((uint32_t)ip.x << 16), (Fixed)((uint32_t)ip.y << 16), (Fixed)((uint32_t)ip.z << 16)};
    placeBoth(ip, fp, keepCarry);
}

void BALL_placeFixed(const FixVec3 *point, int keepCarry)
{
    FixVec3 fp = *point;
    // The right shift rounds down, not toward zero: -0.5 gives whole unit -1.
    WorldPos ip{fp.x >> 16, fp.y >> 16, fp.z >> 16};
    placeBoth(ip, fp, keepCarry);
}

void BALL_setHeldFlag(int onFeet)
{
    if (onFeet & 1)
        BALL_state.flags |= BALLFLAG_AT_FEET;
    else
        BALL_state.flags &= ~BALLFLAG_AT_FEET;
}

// Accepts a point only from a holder who is also the animation's ball player and the carrier. Once
// BALLFLAG_CARRIED is set, further calls are ignored until something clears it.
void BALL_followAnimation(const FixVec3 *point)
{
    BallState &b = BALL_state;
    if (!validPlayer(b.holder) || b.holder != AI_state.animBallPlayer || b.holder != b.carrier ||
        (b.flags & BALLFLAG_CARRIED))
        return;
    b.carryPoint = *point;
    if (b.carryPoint.y < 0)
        b.carryPoint.y = 0;
    b.flags |= BALLFLAG_CARRIED;
    // Only the whole-unit position moves here; fixPos is left alone.
    b.pos = WorldPos{b.carryPoint.x >> 16, b.carryPoint.y >> 16, b.carryPoint.z >> 16};
}

// ---- possession ----

void BALL_givePossession(int player, int onFeet)
{
    if (!validPlayer(player))
        return;
    BallState &b = BALL_state;
    int32_t word = player;
    // Posted, and the feet flag refreshed, even when the player already holds the ball; the rest
    // below runs only on a change of holder.
    BALL_postWords(EVENT_POSSESSION_GAINED, &word, 1);
    b.flags &= ~(BALLFLAG_WALL | BALLFLAG_AT_FEET);
    if (onFeet & 1)
        b.flags |= BALLFLAG_AT_FEET;
    if (player == b.holder)
        return;
    b.possessionStamp = (int32_t)AI_clock.frameCount;
    STATS_passReached(player);

    int team = teamOf(player);
    AITeam &own = AI_teams[team];
    if (own.flags & TEAMFLAG_OFFSIDE_SNAPSHOT)
        BALL_postWords(EVENT_BALL_TOUCHED, &word, 1);

    int old = b.holder;
    if (validPlayer(old)) {
        // With holder 4 and history 7, 9, a win by player 5 leaves holder 5 and history 4, 7.
        b.prevHolder2 = b.prevHolder;
        b.prevHolder = old;
        // Has to run before the other team's human slot is cleared below; after that, a
        // human-controlled goalkeeper would no longer be recognised and would be released.
        releaseKeeper(old);
        if (old == b.carrier)
            b.carrier = AI_NONE;
    } else if (player == b.prevHolder) {
        // Won straight back with nobody in between: the history keeps the
        // player who had it before him.
        b.prevHolder = b.prevHolder2;
    }

    b.holder = player;
    AI_state.passReceiver = AI_NONE;
    if (AI_state.playState == PLAYSTATE_IN_PLAY) {
        AI_state.setPieceKicker = AI_NONE;
        // Another player who wins the ball in play ends the taker's wait:
        // once it is loose again he may go for it like anyone else.
        if (AI_state.restartTaker != player)
            AI_state.restartTaker = AI_NONE;
    }
    AI_state.throwInTaker = AI_NONE;
    AI_state.penaltyTaker = AI_NONE;

    // The possession clock restarts after an unknown previous holder or one from the other team; a
    // pass between team-mates lets it run on.
    if (!validPlayer(b.prevHolder)) {
        AI_state.possessionTicks = 0;
    } else if (teamOf(b.prevHolder) != team) {
        AI_state.possessionTicks = 0;
        own.ownGoalLineAtGain = PITCH_geometry.goalLineZ[own.side & 1];
    }

    AI_players[player].shotChanceNear = 1;
    AI_players[player].tackleHold = 0;
    AI_state.slowHolderTicks = 0;

    own.slots[ROLE_BALL_WINNER] = player;
    int receiver = own.slots[ROLE_PASS_RECEIVER];
    // A pending receiver survives only while a one-touch kicker is set, and neither when he is the
    // one who got the ball nor when a goalkeeper did.
    if (own.slots[ROLE_ONE_TOUCH_KICKER] == AI_NONE || receiver == player || isKeeper(player))
        own.slots[ROLE_PASS_RECEIVER] = AI_NONE;
    AITeam &other = AI_teams[team ^ 1];
    other.slots[ROLE_PASS_RECEIVER] = AI_NONE;
    other.slots[ROLE_HUMAN_PLAYER] = AI_NONE;
    if (own.slots[ROLE_HUMAN_PLAYER] == player)
        own.slots[ROLE_HUMAN_PLAYER] = AI_NONE;

    hooks.updatePossessionFlag(player, 1);
}

// A call for anyone but the current holder does nothing, not even an event, so a late or repeated
// call cannot disturb the history.
void BALL_losePossession(int player)
{
    BallState &b = BALL_state;
    if (!validPlayer(player) || player != b.holder)
        return;
    int32_t word = player;
    BALL_postWords(EVENT_POSSESSION_LOST, &word, 1);
    b.prevHolder2 = b.prevHolder;
    b.prevHolder = b.holder;
    b.holder = AI_NONE;
    b.flags &= ~BALLFLAG_AT_FEET;
    AI_state.possessionTicks = 0;
    releaseKeeper(player);
    if (player == b.carrier)
        b.carrier = AI_NONE;
    AITeam &own = AI_teams[teamOf(player)];
    if (own.slots[ROLE_HUMAN_PLAYER] != player)
        own.slots[ROLE_HUMAN_PLAYER] = AI_NONE;
    hooks.updatePossessionFlag(player, 0);
}

// ---- reads ----

int BALL_getHolder()
{
    return BALL_state.holder;
}

void BALL_getPosition(int32_t *x, int32_t *y, int32_t *z)
{
    if (x)
        *x = BALL_state.pos.x;
    if (y)
        *y = BALL_state.pos.y;
    if (z)
        *z = BALL_state.pos.z;
}

uint32_t BALL_getKickCount()
{
    return BALL_state.kickCount;
}

int BALL_getCarrier()
{
    return BALL_state.carrier;
}

// ---- rolling phase ----

void BALL_advanceRoll(BallState *b, int n)
{
    Fixed s = b->groundSpeed;
    Fixed k = rollRateK;
    // Up to speed 2 a tick adds k * s / 2. Above it a tick adds k plus k * s / 4, so speed 4 gives
    // about 2k where the slow formula alone would also give 2k, and speed 8 gives 3k instead of
    // 4k.
    if (s > 2 * ONE) {
        b->rollPhase += MATH_fixmul(k / 4, s) * n;
        s = 2 * ONE;
    }
    // The mask wraps the phase at a full turn, which keeps rollQuarter within 0 to 3.
    b->rollPhase = (b->rollPhase + MATH_fixmul(k, s) * n / 2) & 0x3FFFF;
    b->rollQuarter = b->rollPhase >> 16;
    // A ball without horizontal motion keeps its last heading, as no angle can be taken from a
    // zero vector.
    if (b->velocity.x != 0 || b->velocity.z != 0)
        b->heading = MATH_atan2(b->velocity.x, b->velocity.z) & 0x3FF;
}
