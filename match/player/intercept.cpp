// The interception, receiving a pass and following one.
#include "match/player/intercept.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/player/cpureach.h"
#include "match/player/human.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/player/kickdisp.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/records.h"

namespace {

// Brings a player to a ball he does not hold and has him kick it on arrival, or moves him to
// support a team-mate's pass. The interception and receiving handlers are state machines on
// subStep: run to a meeting point, prepare a kick, plan its contact, then wait at the approach
// point and fire. planContact leaves the approach point in scratch, the start tick in timerB and
// the ball's kick counter in kickState, and the waiting steps rely on all three. Following a pass
// keeps no steps and works out its target afresh on each call.
constexpr int32_t REACH_SLACK = -48;
constexpr int32_t INTERCEPT_NEAR = 112;
constexpr int32_t MEET_SPARE = 48;
// Distances from the meeting point at which a receiver stops merely running and plans his kick:
// 192 for a ball met in flight, 288 at the arrival point.
constexpr int32_t MEET_NEAR = 192, ARRIVAL_NEAR = 288;
// Least ticks of warning: a pass must be more than 30 from arrival to be met there, and a landing
// more than 60 away for a receiver to switch to intercepting.
constexpr int ARRIVAL_AHEAD = 30, INTERCEPT_AHEAD = 60;
constexpr int32_t RIVAL_NEAR = 96;
constexpr int32_t SUPPORT_BACK = 240, SUPPORT_ON = 96, SUPPORT_MARGIN = 16;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
// Distance over the ground only; the height of either point is ignored.
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }
// Dereferences the actor's position directly, so callers must have checked the player index first.
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int32_t now() { return (int32_t)AI_getFrameCount(); }
bool playOn() { return AI_state.playState == PLAYSTATE_IN_PLAY; }

void runTo(int player, const WorldPos &point)
{
    WorldPos p{point.x, 0, point.z};
    PLAYER_runTo(player, &p);
}

void giveUp(int player) { AI_players[player].interceptGaveUp = AI_players[player].interceptGaveUp2 = 1; }

// He cannot make the next landing point: it has passed, or his sprint
// falls more than 48 short.
bool cannotReachLanding(int player)
{
    const int t = BALL_ticksUntil(BALL_POINT_DESCENT);
    if (t < 0)
        return true;
    WorldPos Q;
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &Q);
    const WorldPos &at = posOf(player);
    // A sprint of 144 against a distance of 200 gives -56, which is below -48 and fails; a sprint
    // of 160 gives -40 and still counts as reachable.
    return ACTOR_getSprintDistance(AI_players[player].actor, headingFrom(&at, &Q), t, 1, 0) - approx(&at, &Q) <
           REACH_SLACK;
}

// The approach point, the contact time and the kick counter of a kick
// planned to meet the ball at `meet` `ticks` ticks ahead: where the
// planned row's ball point meets it.
void planContact(int player, const WorldPos &meet, int ticks)
{
    AIPlayer &p = AI_players[player];
    KickState &ks = p.kickState;
    WorldPos A;
    // The approach point lies behind the meeting point by the travel of the kick animation, so
    // that the animation itself carries him onto the ball.
    GEOM_pointBehind(&meet, ks.travel, ks.travelHeading, &A);
    p.scratch[0] = A.x;
    p.scratch[1] = A.z;
    const int frames = ks.contactFrame > 0 ? ks.contactFrame : 0;
    // The kick has to start before the ball arrives. At tick 1000, with the ball 30 ticks away and
    // contact on frame 12, it starts at 1018, and the AI tick is scheduled 18 ahead.
    ks.timerB = now() + ticks - frames;
    ks.plannedKickCounter = (int32_t)BALL_getKickCount();
    if (ticks - frames > 0)
        AI_scheduleTick(ticks - frames);
}

// Where and when, from `ticks` ticks ahead on, the ball has come down to
// the height at which the planned row's ball point meets it.
void meetAtContactHeight(int player, WorldPos *meet, int *ticks)
{
    const KickState &ks = AI_players[player].kickState;
    const int32_t h = ACTOR_getAnimBallHeight(ks.anim, ACTOR_AT_FIRST_EVENT, 1) + 12;
    // Looks from at least one tick ahead to 120 beyond the given time. If the path ends or the
    // ball stays too high, `meet` and `ticks` keep the caller's values.
    for (int n = *ticks > 0 ? *ticks : 1; n <= *ticks + 120; n++) {
        WorldPos P;
        if (!BALL_getFuturePosition(n, &P, nullptr))
            return;
        if (P.y <= h) {
            *meet = P;
            *ticks = n;
            return;
        }
    }
}

// Meaningful only after planContact has filled scratch, so it is used from the planning step
// onward.
WorldPos approachPoint(int player) { return WorldPos{AI_players[player].scratch[0], 0, AI_players[player].scratch[1]}; }

// True when the ball has been kicked since planContact ran, which makes the planned meeting point
// and time stale.
bool counterChanged(int player)
{
    return AI_players[player].kickState.plannedKickCounter != (int32_t)BALL_getKickCount();
}

// Clears the kick state before ending the action, so the abandoned plan is not left marked as
// prepared.
int32_t dropKick(int player)
{
    KICK_resetState(&AI_players[player].kickState);
    return PLAYER_endAction(player);
}

// The planned kick: the ball meets the kick, not his body on the way.
int32_t fire(int player)
{
    const KickState &ks = AI_players[player].kickState;
    // The block runs one tick past the contact frame; a contact on frame 12 asks for 13.
    if (ks.contactFrame > 0)
        CONTACT_blockBallTouches(ks.contactFrame + 1);
    return PLAYER_setAction(player, ACTION_KICK, 1, 1, 0, 0);
}

// A human's first-time kick by the action's parameter: 14 a volley, 13 a
// header, 18 a strong shot, any other a shot.
void humanFirstTime(int player)
{
    const AIPlayer &p = AI_players[player];
    const AITeam &T = AI_teams[teamOf(player)];
    // His facing is the starting aim, which CONTROL_getHeldAim is then given the chance to
    // replace.
    int aim = ACTOR_getFacing(p.actor);
    CONTROL_getHeldAim(p.controller, &aim);
    switch (p.actionParam1) {
    case 14: HUMAN_firstTimeVolley(player, T.kickPower, aim); break;
    case 13: HUMAN_firstTimeHeader(player, T.kickPower, T.kickRatio, aim); break;
    default: HUMAN_firstTimeShot(player, T.kickPower, T.kickRatio, aim, p.actionParam1 == 18); break;
    }
}

// A human's prepared kind played at a pass's arrival point.
int groundKind(int kind)
{
    switch (kind) {
    case KICKTYPE_DRIVEN_PASS: return KICKTYPE_PASS;
    case KICKTYPE_VOLLEY_PASS:
    case KICKTYPE_VOLLEY_CROSS: return KICKTYPE_LOB;
    case KICKTYPE_VOLLEY_SHOT: return KICKTYPE_SHOT;
    default: return kind;
    }
}

// The computer's prepared kick requested again for the arrival point: to
// its receiver (class 3, family 2) or plainly by its flight time.
bool rerequest(int player)
{
    KickState &ks = AI_players[player].kickState;
    if (!(ks.flags & KICKFLAG_PREPARED))
        return false;
    // The geometry is copied out first because the request is handed the same kick state it came
    // from.
    GeomVector v{ks.distance, ks.dx, ks.dz, ks.heading};
    const int32_t ticks = ks.launchA;
    if (CPUAI_position(ks.receiver)) {
        const WorldPos &r = posOf(ks.receiver);
        return KICK_requestTo(&ks, &v, &r, ticks, 0, 0, 3, 2) != 0;
    }
    // Without a usable receiver the flight time decides: positive ticks ask for class 1, family 1,
    // and zero or less for class 2, family 0.
    return KICK_requestTo(&ks, &v, nullptr, ticks, 0, 0, ticks <= 0 ? 2 : 1, ticks > 0 ? 1 : 0) != 0;
}

} // namespace

int PLAYER_keeperCanHandle(int player)
{
    // The index test comes first so that posOf is reached only with a valid player.
    return validPlayer(player) && !AI_players[player].isOutfield && KEEPER_mayHandleAt(player, &posOf(player));
}

int PLAYER_findMeeting(int player, int32_t height, WorldPos *point, int *ticksAhead)
{
    if (!CPUAI_position(player))
        return 0;
    const int actor = AI_players[player].actor;
    const WorldPos &at = posOf(player);
    // Sprint reach is measured along his present heading, not toward the candidate point, unlike
    // cannotReachLanding.
    const int travel = ACTOR_getHeading(actor);
    auto reaches = [&](const WorldPos &F, int ahead) {
        // A crossing 200 away needs a sprint of at least 248 in the ticks left, and one that is
        // due now or already past is refused.
        return ahead > 0 && ACTOR_getSprintDistance(actor, travel, ahead, 1, 0) >= approx(&at, &F) + MEET_SPARE;
    };
    WorldPos F;
    int ahead = 0;
    // This height has its own list of crossings, walked by tick until one is reachable or none
    // remain. Other heights use a search that gives up after 20 crossings.
    if (height == RECEIVE_HEIGHT) {
        for (int tick = BALL_state.flightTick;;) {
            tick = BALL_getNextCrossingTick(BALL_LIST_CROSS_76, tick);
            if (tick < 0 || !BALL_getPathPoint(tick, &F, &ahead, nullptr))
                return 0;
            if (reaches(F, ahead))
                break;
        }
    } else {
        BALL_beginHeightSearch(height);
        for (int n = 0;; n++) {
            if (n >= 20 || !BALL_nextHeightCrossing(&F, &ahead, nullptr))
                return 0;
            if (reaches(F, ahead))
                break;
        }
    }
    if (point)
        *point = F;
    if (ticksAhead)
        *ticksAhead = ahead;
    return 1;
}

int PLAYER_canReceivePass(int player, int32_t height) { return PLAYER_findMeeting(player, height, nullptr, nullptr); }

void PLAYER_supportPoint(int player, const WorldPos *point, WorldPos *out)
{
    if (!out)
        return;
    if (!CPUAI_position(player) || !point) {
        *out = point ? *point : WorldPos{};
        return;
    }
    const WorldPos &at = posOf(player);
    WorldPos s = at;
    // A player 400 from the point is placed 240 from it on his own side, then moved 96 along the
    // attacking direction. One at exactly 240 or nearer keeps his place, apart from the clamp.
    if (approx(point, &at) > SUPPORT_BACK) {
        GEOM_pointAt(point, SUPPORT_BACK, headingFrom(point, &at), &s);
        s.z += SUPPORT_ON * CPUAI_attackDir(teamOf(player));
    }
    const PitchGeometry &g = PITCH_geometry;
    s.x = MATH_clamp(s.x, -(g.halfWidth - SUPPORT_MARGIN), g.halfWidth - SUPPORT_MARGIN);
    s.z = MATH_clamp(s.z, -(g.halfLength - SUPPORT_MARGIN), g.halfLength - SUPPORT_MARGIN);
    s.y = 0;
    *out = s;
}

// ---- the interception ----

int32_t PLAYER_actIntercept(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = teamOf(player);
    const AITeam &T = AI_teams[team];
    KickState &ks = p.kickState;
    BallState &b = BALL_state;
    // 1.
    if (b.holder == player)
        BALL_losePossession(player);
    if (b.carrier == player)
        b.carrier = AI_NONE;
    p.interceptGaveUp = p.interceptGaveUp2 = 0;
    // 2.
    if (PLAYER_keeperCanHandle(player) || validPlayer(b.holder) || !playOn()) {
        giveUp(player);
        return PLAYER_endAction(player);
    }
    // 3. The header at goal instead.
    if (T.humanControllers == 0 || (p.controller >= 0 && p.actionParam1 == 15)) {
        WorldPos L;
        BALL_getPredictedPoint(BALL_POINT_LOW, &L);
        const int t = BALL_ticksUntil(BALL_POINT_LOW);
        if (p.subStep < 2 && t >= 0 && CPUAI_isAerialChance(player, &L, t))
            return PLAYER_setAction(player, ACTION_AERIAL, 1, 0, 0, 0);
    }
    // 4.
    const int rival = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];
    // A mark of 1 is what PLAYER_actReceivePass reads to turn a computer receiver to intercepting.
    // A mark already set to something else is left alone.
    if (validPlayer(rival) && AI_players[rival].challengeMark == 0)
        AI_players[rival].challengeMark = 1;

    const WorldPos &at = posOf(player);
    WorldPos Q;
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &Q);
    Q.y = 0;
    // The running target is flattened and kept on the field. The kick is planned from a fresh copy
    // of the landing point further down, which has had neither change.
    PITCH_clampToField(&Q);
    const int t = BALL_ticksUntil(BALL_POINT_DESCENT);
    switch (p.subStep) {
    case 0:
        // 5.
        if (cannotReachLanding(player)) {
            giveUp(player);
            return PLAYER_setAction(player, ACTION_CHASE_BALL, 0, 0, 0, 0);
        }
        runTo(player, Q);
        p.subStep = 1;
        return 0;
    case 1: {
        // 6.
        if (cannotReachLanding(player)) {
            giveUp(player);
            return PLAYER_setAction(player, ACTION_CHASE_BALL, 0, 0, 0, 0);
        }
        // Beyond 112 he only keeps running, re-aiming at the current prediction on each call; the
        // kick is chosen once he is near.
        if (approx(&at, &Q) > INTERCEPT_NEAR) {
            runTo(player, Q);
            return 0;
        }
        // The ball gone past him, or he is off the ground.
        if ((p.controller < 0 && PLAYER_ballMovingAway(player)) || CONTACT_pelvisAbove48(player)) {
            giveUp(player);
            return PLAYER_endAction(player);
        }
        if (p.controller >= 0)
            humanFirstTime(player);
        else
            CPUAI_decideIntercept(player);
        // Both the human and the computer choice report success through this flag; without it
        // there is no animation to time, so he gives up.
        if (!(ks.flags & KICKFLAG_PREPARED)) {
            giveUp(player);
            return PLAYER_endAction(player);
        }
        WorldPos meet;
        BALL_getPredictedPoint(BALL_POINT_DESCENT, &meet);
        int ticks = t;
        // Must come before planContact, since it can move both the meeting point and the time to
        // where the ball has dropped to the kick's height.
        meetAtContactHeight(player, &meet, &ticks);
        planContact(player, meet, ticks);
        runTo(player, approachPoint(player));
        p.subStep = 2;
        return 0;
    }
    default: {
        // 7.
        ACTOR_setDesiredHeading(actor, ks.facing);
        runTo(player, approachPoint(player));
        // Until the start tick he keeps running to the approach point and turning to the kick's
        // facing; the counter is checked only when the kick is due.
        if (now() < ks.timerB)
            return 0;
        if (!counterChanged(player))
            return fire(player);
        giveUp(player);
        return dropKick(player);
    }
    }
}

// ---- receiving a pass ----

int32_t PLAYER_actReceivePass(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    KickState &ks = p.kickState;
    const BallState &b = BALL_state;
    // Being the holder himself does not stop the action, but another player's possession or a
    // stopped match does.
    if ((validPlayer(b.holder) && b.holder != player) || !playOn())
        return PLAYER_endAction(player);
    const WorldPos &at = posOf(player);
    // 1.
    ACTOR_lookAt(actor, &b.pos);
    // Steps 3 and 4 are the waits with a kick already planned, in flight and at the arrival point.
    if (p.subStep == 3 || p.subStep == 4)
        ACTOR_faceTowards(actor, &b.pos);
    // 2. An intercepting opponent contests the ball.
    if (p.controller < 0 && p.challengeMark == 1) {
        if (BALL_ticksUntil(BALL_POINT_DESCENT) > INTERCEPT_AHEAD && !cannotReachLanding(player))
            return PLAYER_setAction(player, ACTION_INTERCEPT, 1, 0, 0, 0);
        // Too little time or too far to run: the mark is dropped so the test is not repeated, and
        // he carries on receiving.
        p.challengeMark = 0;
    }
    const WorldPos meet{p.meetPoint[0], p.meetPoint[1], p.meetPoint[2]};
    switch (p.subStep) {
    case 0: {
        // 3.
        WorldPos F;
        int ahead = 0;
        // Meeting the ball in flight is preferred; the arrival point is tried only when no
        // crossing is reachable.
        if (PLAYER_findMeeting(player, RECEIVE_HEIGHT, &F, &ahead)) {
            p.meetPoint[0] = F.x, p.meetPoint[1] = F.y, p.meetPoint[2] = F.z;
            // Stored as an absolute tick, so later steps get the time left by subtracting the
            // current frame.
            p.meetTick = now() + ahead;
            p.subStep = 1;
            runTo(player, F);
            return 0;
        }
        const int32_t window = p.controller >= 0 ? RECEIVE_WINDOW_HUMAN : RECEIVE_WINDOW_CPU;
        const int arrival = b.arrivalTick - b.flightTick;
        // With arrival at tick 90 and the flight at 50, 40 ticks remain, which passes the limit of
        // 30. A computer player 300 away is still refused, while a human is accepted.
        if (b.arrivalTick >= 0 && approx(&at, &b.landingPoint) <= window && arrival > ARRIVAL_AHEAD) {
            p.meetPoint[0] = b.landingPoint.x, p.meetPoint[1] = 0, p.meetPoint[2] = b.landingPoint.z;
            p.meetTick = now() + arrival;
            p.subStep = 2;
            runTo(player, b.landingPoint);
            return 0;
        }
        return PLAYER_setAction(player, ACTION_CHASE_BALL, 1, 0, 0, 0);
    }
    case 1: {
        // 4. In flight.
        if (approx(&at, &meet) > MEET_NEAR) {
            runTo(player, meet);
            return 0;
        }
        // The ball has already reached the meeting point, so there is no time left to plan a kick.
        if (now() >= p.meetTick)
            return PLAYER_endAction(player);
        // A human's kick is prepared at this moment from the action's parameter; a computer player
        // relies on one prepared earlier.
        if (p.controller >= 0)
            KICK_dispatch(player, p.actionParam1, RECEIVE_HEIGHT);
        // With no kick ready he brings the ball under control instead of playing it first time.
        if (!(ks.flags & KICKFLAG_PREPARED))
            return PLAYER_setAction(player, ACTION_CONTROL_BALL, 1, 1, 0, 0);
        planContact(player, meet, p.meetTick - now());
        ACTOR_faceTowards(actor, &b.pos);
        ACTOR_lookAt(actor, &b.pos);
        runTo(player, approachPoint(player));
        p.subStep = 3;
        return 0;
    }
    case 2: {
        // 5. At the arrival point.
        if (approx(&at, &meet) > ARRIVAL_NEAR) {
            runTo(player, meet);
            return 0;
        }
        if (PLAYER_ballMovingAway(player))
            return PLAYER_endAction(player);
        if (p.controller >= 0) {
            KICK_dispatch(player, groundKind(ks.preparedKind), 0);
        } else if (!rerequest(player)) {
            // The computer's earlier kick could not be requested again, so there is nothing to
            // plan.
            return PLAYER_endAction(player);
        }
        planContact(player, meet, p.meetTick - now());
        runTo(player, approachPoint(player));
        p.subStep = 4;
        return 0;
    }
    default: {
        // 6.
        const bool inFlight = p.subStep == 3;
        const WorldPos A = approachPoint(player);
        runTo(player, A);
        // His position is first judged one tick before the kick is due; until then he only runs.
        if (now() + 1 < ks.timerB)
            return 0;
        const int32_t dA = approx(&at, &A);
        // At 70 from the approach point, a ball moving away cancels either kind. With the ball
        // still coming, the limits are 96 in flight and 80 at the arrival point, so 90 cancels
        // only the latter.
        if ((PLAYER_ballMovingAway(player) && dA > (inFlight ? 64 : 48)) || dA > (inFlight ? 96 : 80))
            return dropKick(player);
        if (now() < ks.timerB)
            return 0;
        if (counterChanged(player))
            return dropKick(player);
        if (inFlight) {
            // An opponent who is there first, going for the same ball.
            const int nearest = CPUAI_nearestOpponent(player);
            if (validPlayer(nearest)) {
                const int32_t od = approx(&posOf(nearest), &meet);
                const int oa = AI_players[nearest].action;
                // All of these must hold: the opponent is strictly nearer the meeting point,
                // within 96 of it, and intercepting or controlling the ball. One who is merely
                // close does not stop the kick.
                if (od < approx(&at, &meet) && od <= RIVAL_NEAR &&
                    (oa == ACTION_INTERCEPT || oa == ACTION_CONTROL_BALL))
                    return dropKick(player);
            }
        }
        return fire(player);
    }
    }
}

// ---- following a pass ----

int32_t PLAYER_actFollowPass(int player)
{
    if (!validPlayer(player))
        return 0;
    const int holder = BALL_state.holder;
    // Ends as soon as the ball is loose or the other team has it.
    if (!validPlayer(holder) || teamOf(holder) != teamOf(player))
        return PLAYER_endAction(player);
    AIPlayer &p = AI_players[player];
    ACTOR_faceTowards(p.actor, &BALL_state.pos);
    const KickState &hk = AI_players[holder].kickState;
    WorldPos point;
    // A kick prepared at a fixed point gives the target directly. Otherwise it is the holder's
    // position, or the restart spot while play is stopped, moved by the kick's dx and dz.
    if ((hk.flags & KICKFLAG_PREPARED) && hk.targetIsPoint) {
        point = WorldPos{hk.target[0], 0, hk.target[2]};
    } else {
        point = playOn() ? posOf(holder) : BALL_state.restartSpot;
        point.x += hk.dx;
        point.z += hk.dz;
    }
    point.y = 0;
    // The pass's own receiver goes to meet it; the others support.
    WorldPos s = point;
    if (hk.receiver != player)
        PLAYER_supportPoint(player, &point, &s);
    PLAYER_runTo(player, &s);
    p.subStep = 0;
    return 0;
}
