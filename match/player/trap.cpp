// The aerial challenge, the controlled first touch and settling the ball.
#include "match/player/trap.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/carrier.h"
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
#include "match/player/stamina.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"
#include "shell/event.h"

namespace {

// Brings a player to an arriving ball and turns the meeting into a header, a trap or a push. Three
// action handlers do this, each a state machine on the player's subStep that does a little per
// call and keeps its points and times in scratch, kickState and the action parameters, so a later
// step relies on what an earlier one stored. Headers and first touches are planned before they are
// played: the plan gives the clip's travel and contact frame, and the clip starts when the
// predicted ball fits them. Settling can hand a ball over to the controlled touch, and both can
// finish through afterControl.
TrapTracer tracer;

// Indexed by the sector from PLAYER_firstTouchSector. Sectors 15 and 0 lie on either side of
// straight on and share row 228.
constexpr int FIRST_TOUCH[16] = {228, 227, 225, 225, 231, 231, 229, 229, 233, 230, 230, 232, 232, 226, 226, 228};

constexpr int32_t HEADER_SHORT = 48, HEADER_LONG = 160;
constexpr int HEADER_TO_GOAL = 214;
// Headings count 1024 to the turn, so 171 is about 60 degrees, and HEADER_TO_GOAL is about 75.
constexpr int HEADER_AIM_LIMIT = 171;
constexpr int32_t HEADER_LENGTH = 1920;
constexpr int32_t ROOT_AT_BALL = 48;
constexpr int32_t CONTROL_NEAR = 192, CONTROL_FACE = 128, CONTROL_LOOK = 240;
constexpr int32_t CONTROL_STAND = 80, CONTROL_TAKE = 64, CONTROL_KICK = 192;
constexpr int CONTROL_APPROACH = 341;
// The slack is negative on purpose: a player may fall up to 48 short of the point and still count
// as reaching it.
constexpr int32_t YIELD_NEAR = 64, YIELD_MARGIN = 16, REACH_SLACK = -48;
constexpr int32_t SETTLE_HIGH = 96, SETTLE_LIFT = 76, SETTLE_LOW = 32;
constexpr int SETTLE_FRONT = 86, SETTLE_ACROSS = 384, SETTLE_FACING = 340, SETTLE_REVERSE = 114;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int fold(int h) { return ACTOR_normHeading(h); }
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int32_t now() { return (int32_t)AI_getFrameCount(); }
bool playOn() { return AI_state.playState == PLAYSTATE_IN_PLAY; }
int32_t toBall(int p) { return approx(&posOf(p), &BALL_state.pos); }

void runTo(int player, const WorldPos &point)
{
    WorldPos p{point.x, 0, point.z};
    PLAYER_runTo(player, &p);
}

// After the ball: the chase, running at it.
int32_t chaseBall(int player)
{
    PLAYER_setRunTarget(player, &BALL_state.pos);
    return PLAYER_setAction(player, ACTION_CHASE_BALL, 0, 0, 0, 0);
}

// The heading offset of the planned row: from the heading it is played at
// to the player's heading to the ball at the contact.
int planOffset(const KickState &ks) { return fold(ks.travelHeading - ks.facing); }

// Spreads the move from where the planned row's ball point would be to
// `to` over the frames.
void driftTo(int player, const WorldPos &from, const WorldPos &to, int frames)
{
    if (frames > 0)
        ACTOR_addDriftBetween(AI_players[player].actor, &from, &to, frames);
}

void postPlayer(int id, int player)
{
    int32_t w = player;
    EVENT_post(id, &w, 4);
}

// The opponents' ball winner is challenged, unless already marked.
void markRival(int player, int mark)
{
    // The lowest team bit picks the side, so ^ 1 gives the opponents. A mark already set is kept,
    // which makes it harmless to call this on each tick.
    const int r = AI_teams[teamOf(player) ^ 1].slots[ROLE_BALL_WINNER];
    if (validPlayer(r) && AI_players[r].challengeMark == 0)
        AI_players[r].challengeMark = mark;
}

void clearReceivers(int player)
{
    AITeam &T = AI_teams[teamOf(player)];
    T.slots[ROLE_PASS_RECEIVER] = AI_NONE;
    if (AI_state.passReceiver == player)
        AI_state.passReceiver = AI_NONE;
}

// The end of the ball control: possession and the touch given up, the walk
// cycle back when a clip plays.
int32_t leaveControl(int player)
{
    const int actor = AI_players[player].actor;
    if (BALL_state.holder == player)
        BALL_losePossession(player);
    if (BALL_state.carrier == player)
        BALL_state.carrier = AI_NONE;
    if (ACTOR_isFree(actor))
        ACTOR_restartLoco(actor);
    return PLAYER_endAction(player);
}

// The end of both controlling actions: the carrier's action, or the
// one-touch kicker's kick.
int32_t afterControl(int player, bool stored)
{
    AIPlayer &p = AI_players[player];
    AITeam &T = AI_teams[teamOf(player)];
    // Without the ball there is nothing to carry or kick, so he only stops being the expected
    // receiver.
    if (BALL_state.holder != player) {
        clearReceivers(player);
        return PLAYER_endAction(player);
    }
    // He kicks at once only if he is the one-touch kicker, his animation allows it and the ball is
    // within 192; otherwise he carries it.
    if (T.slots[ROLE_ONE_TOUCH_KICKER] != player || ACTOR_isAnimRestricted(p.actor) || toBall(player) > CONTROL_KICK)
        return PLAYER_setAction(player, ACTION_BALL_CARRIER, 0, 1, 0, 0);
    BALL_givePossession(player, 1);
    if (stored) {
        PLAYER_playStoredKick(player, 0);
    } else {
        // The queued kick is read and zeroed before it is dispatched, so the same request is not
        // played a second time.
        const int kind = T.queuedKick;
        T.queuedKick = 0;
        KICK_dispatch(player, kind, BALL_state.pos.y);
    }
    return PLAYER_setAction(player, ACTION_KICK, 1, 1, 0, 0);
}

} // namespace

void PLAYER_setTrapTracer(TrapTracer t) { tracer = t; }

// ---- the first touch ----

int PLAYER_firstTouchSector(int direction, int ballHeading) { return ((direction - ballHeading + 32) & 1023) >> 6; }

int PLAYER_firstTouchAnim(int sector) { return FIRST_TOUCH[sector & 15]; }

// The answer can change from tick to tick with the held aim, so the controlled touch asks again
// while it waits. An invalid player gets the same row as a human without an aim.
int PLAYER_chooseFirstTouch(int player)
{
    if (!validPlayer(player))
        return TRAP_ANIM_NO_AIM;
    const AIPlayer &p = AI_players[player];
    int direction = 0;
    if (p.controller >= 0) {
        if (!CONTROL_getHeldAim(p.controller, &direction))
            return TRAP_ANIM_NO_AIM;
    } else {
        direction = CPUAI_clearHeading(player);
    }
    return PLAYER_firstTouchAnim(PLAYER_firstTouchSector(direction, BALL_state.heading));
}

// ---- the aerial challenge ----

int32_t PLAYER_actAerialChallenge(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = teamOf(player);
    KickState &ks = p.kickState;
    const BallState &b = BALL_state;
    // A holder of either side, himself included, ends the challenge: it is only for a ball nobody
    // has.
    if (validPlayer(b.holder) || !playOn())
        return PLAYER_endAction(player);
    const WorldPos &at = posOf(player);
    for (;;) {
        switch (p.subStep) {
        case 0: {
            // Both the present height and the peak must be under 48; a low ball that will still
            // rise is worth waiting for.
            if (b.pos.y < TRAP_HEADER_LOW && b.peakHeight < TRAP_HEADER_LOW)
                return chaseBall(player);
            if (!p.isOutfield && KEEPER_mayHandleAt(player, &at))
                return PLAYER_endAction(player);
            // The random number is drawn before the plan is tested, so it is used up even when he
            // ends up chasing.
            const int anim = (RNG_next() & 1) ? TRAP_ANIM_HEADER + 1 : TRAP_ANIM_HEADER;
            const int t = BALL_ticksUntil(BALL_POINT_LOW);
            // Adding 512, half a turn, makes him face against the ball's flight.
            if (t < 0 || !KICK_planAnim(&ks, anim, fold(b.heading + 512)))
                return chaseBall(player);
            WorldPos L, stand;
            BALL_getPredictedPoint(BALL_POINT_LOW, &L);
            // He must stand short of the low point by the clip's own travel, so that the movement
            // of the animation carries him onto the ball.
            GEOM_pointBehind(&L, ks.travel, ks.travelHeading, &stand);
            p.scratch[0] = stand.x;
            p.scratch[1] = stand.z;
            ks.timerB = now() + t - ks.contactFrame;
            ACTOR_setDesiredHeading(actor, ks.facing);
            runTo(player, stand);
            p.subStep = 1;
            return 0;
        }
        case 1: {
            ACTOR_setDesiredHeading(actor, ks.facing);
            if (b.pos.y < TRAP_HEADER_LOW && BALL_ticksUntil(BALL_POINT_LOW) < 0)
                return chaseBall(player);
            WorldPos target{p.scratch[0], 0, p.scratch[1]};
            // Once the ball is below 96 the planned place gives way to a true interception, taken
            // at the mean of his run speed and present speed. A negative result means no meeting
            // point, and the planned place stays.
            if (b.pos.y < TRAP_HEADER_HIGH) {
                const Fixed speed = (ACTOR_getRunSpeed(actor) + ACTOR_getSpeed(actor)) / 2;
                WorldPos meet;
                if (PLAYER_interceptPoint(&at, speed, &b.pos, b.velocity.x, b.velocity.z, PITCH_geometry.halfWidth,
                                          PITCH_geometry.halfLength, &meet) >= 0)
                    target = meet;
            }
            runTo(player, target);
            WorldPos F;
            // F is where the ball would be at the contact if the clip started on this tick; all
            // the tests below judge that moment, not the present one.
            if (!BALL_getFuturePosition(ks.contactFrame, &F, nullptr))
                return PLAYER_endAction(player);
            // Until the ball comes down to him: a ball still high, or still
            // on its way up from the cross, is waited for.
            if (F.y > TRAP_HEADER_HIGH || BALL_ticksUntil(BALL_POINT_LOW) > ks.contactFrame)
                return 0;
            if (F.y < TRAP_HEADER_LOW)
                return PLAYER_endAction(player);
            const int32_t l = approx(&at, &F);
            const int m = headingFrom(&at, &F);
            const WorldPos &goal = PITCH_geometry.goalCentre[(AI_teams[team].side & 1) ^ 1];
            const bool aimed = p.controller >= 0 || std::abs(fold(m - headingFrom(&at, &goal))) <= HEADER_TO_GOAL;
            // The clip can be stretched only so far: with a travel of 60, the ball must be between
            // 12 and 220 away. A ball beyond the goal line, or a computer player's header too far
            // off the goal, is given up.
            if (std::abs(F.z) > PITCH_geometry.halfLength || l < ks.travel - HEADER_SHORT ||
                l > ks.travel + HEADER_LONG || !aimed)
                return PLAYER_endAction(player);
            const int anim = ks.anim;
            // Planned again with the real heading to the ball, since the first plan assumed he
            // would meet it head on. The facing and contact frame used below come from this plan.
            KICK_planAnim(&ks, anim, m);
            ACTOR_playAnim(actor, anim, ks.facing, nullptr, 0, 1);
            AI_scheduleTick(ks.contactFrame);
            WorldPos reachPoint;
            GEOM_pointAt(&at, ks.travel, m, &reachPoint);
            // The drift makes up what the clip's travel lacks. With a travel of 60, a ball 100
            // away and 8 frames to the contact, the missing 40 is spread at 5 a frame.
            driftTo(player, reachPoint, F, ks.contactFrame);
            ks.timerB = now() + ks.contactFrame;
            // The header is his touch: the body does not meet the ball first.
            CONTACT_blockBallTouches(ks.contactFrame + 1);
            if (tracer)
                tracer(player, anim, ks.contactFrame, &F);
            p.subStep = 2;
            return 0;
        }
        case 2: {
            // The ball has already left him, so he must not head it again; step 3 only lets the
            // clip run out.
            if (b.lastKicker == player) {
                p.subStep = 3;
                continue;
            }
            if (now() < ks.timerB)
                return 0;
            WorldPos root;
            ACTOR_getAnimRoot(actor, &root);
            // The contact is checked against the real ball, not the prediction. If it is over 48
            // from the animation root or outside the header heights, he has missed.
            if (approx(&root, &b.pos) > ROOT_AT_BALL || b.pos.y < TRAP_HEADER_LOW || b.pos.y > TRAP_HEADER_HIGH) {
                p.subStep = 3;
                continue;
            }
            BALL_givePossession(player, 0);
            const WorldPos &goal = PITCH_geometry.goalCentre[(AI_teams[team].side & 1) ^ 1];
            const int facing = ACTOR_getFacing(actor);
            int h = fold(headingFrom(&at, &goal) - facing);
            // The header turns towards the goal by at most 171 from his facing. Facing 0 with the
            // goal at 300, he heads along 171; with the goal at 100, along 100.
            h = fold(facing + (h > HEADER_AIM_LIMIT ? HEADER_AIM_LIMIT : h < -HEADER_AIM_LIMIT ? -HEADER_AIM_LIMIT : h));
            postPlayer(EVENT_AERIAL, player);
            GeomVector v;
            GEOM_makePolar(HEADER_LENGTH, h, &v);
            KICK_requestTo(&ks, &v, nullptr, b.pos.y + (int32_t)(RNG_next() % 64), 0, 0, KICK_CLASS_HEADER,
                           KICK_FAMILY_NONE);
            return PLAYER_setAction(player, ACTION_KICK, 1, 1, 0, 0);
        }
        default:
            // A clip still playing is waited for, so the action does not end in the middle of the
            // jump.
            if (ACTOR_isFree(actor))
                return 0;
            return PLAYER_endAction(player);
        }
    }
}

// ---- the controlled first touch ----

int32_t PLAYER_actControlBall(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = teamOf(player);
    AITeam &T = AI_teams[team];
    KickState &ks = p.kickState;
    // A reference to the live state, so the tests below see changes of holder and carrier made
    // earlier in the same call.
    const BallState &b = BALL_state;
    if (!playOn() || (validPlayer(b.holder) && b.holder != player))
        return leaveControl(player);
    const WorldPos &at = posOf(player);
    // The predicted tick serves as the identity of the prediction: step 0 stores it, and a
    // different value later means the ball's path has changed.
    const int tick = BALL_getPredictedTick(BALL_POINT_LOW);
    const int t = BALL_ticksUntil(BALL_POINT_LOW);
    WorldPos L;
    BALL_getPredictedPoint(BALL_POINT_LOW, &L);
    L.y = 0;
    const int rival = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];

    // 1. A computer player yields to the interception when the opposing
    // ball winner is at his point first.
    if (p.controller < 0 && T.humanControllers == 0 && b.holder != player && validPlayer(rival)) {
        const AIPlayer &r = AI_players[rival];
        if (r.action == ACTION_AERIAL || r.action == ACTION_INTERCEPT || r.action == ACTION_CONTROL_BALL) {
            const WorldPos *rt = ACTOR_getTarget(r.actor), *mt = ACTOR_getTarget(actor);
            WorldPos Q;
            BALL_getPredictedPoint(BALL_POINT_DESCENT, &Q);
            const int q = BALL_ticksUntil(BALL_POINT_DESCENT);
            // He yields only if the rival is within 64 of his target and at least 16 nearer to it
            // than he is to his own, and if he can still make the later point. With the rival 20
            // away he must be at least 36 away; a sprint of 200 towards a point 240 off leaves
            // -40, which passes.
            if (rt && mt && approx(&posOf(rival), rt) <= YIELD_NEAR &&
                approx(&posOf(rival), rt) + YIELD_MARGIN <= approx(&at, mt) && t >= 0 && q >= 0 &&
                ACTOR_getSprintDistance(actor, headingFrom(&at, &Q), q, 1, 0) - approx(&at, &Q) >= REACH_SLACK)
                return PLAYER_setAction(player, ACTION_INTERCEPT, 1, 0, 0, 0);
        }
    }
    // 2.
    if (p.subStep > 0) {
        // A changed path makes the stored stand point worthless, so the approach starts again.
        // From step 4 the clip is running and is left to finish.
        if (p.subStep < 4 && tick != p.scratch[0])
            p.subStep = 0;
        const WorldPos target = p.subStep >= 2 ? WorldPos{p.scratch[1], 0, p.scratch[2]} : L;
        const int32_t d = approx(&at, &target);
        if (d <= CONTROL_FACE)
            ACTOR_faceTowards(actor, &b.pos);
        if (d <= CONTROL_LOOK)
            ACTOR_lookAt(actor, &b.pos);
        // Before the clip starts, a passed low point, a lost prediction or a ball moving away ends
        // the approach. Step 4 is exempt so that it can judge the contact itself; if it fails to
        // take the ball, the next call, in step 5, leaves here.
        if ((t < 0 && p.subStep < 3) || (p.subStep < 4 && (tick < 0 || PLAYER_ballMovingAway(player))) ||
            (p.subStep > 4 && b.holder != player && b.carrier != player))
            return leaveControl(player);
    }
    // 3.
    markRival(player, 2);
    if (p.subStep > 0 && p.actionParam2 == 2)
        PLAYER_sprintPress(player);

    for (;;) {
        switch (p.subStep) {
        case 0: {
            runTo(player, L);
            p.scratch[0] = tick;
            // Reach class 0 means he cannot get there. The class is kept, because class 2 makes
            // him sprint on the following calls.
            p.actionParam2 = CPUAI_reachClass(player, &L, t);
            if (p.actionParam2 == 0)
                return leaveControl(player);
            p.subStep = 1;
            return 0;
        }
        case 1:
            runTo(player, L);
            if (approx(&at, &L) > CONTROL_NEAR)
                return 0;
            p.subStep = 2;
            continue;
        case 2: {
            const int anim = PLAYER_chooseFirstTouch(player);
            p.actionParam1 = anim;
            if (!KICK_planAnim(&ks, anim, fold(b.heading + 512)))
                return leaveControl(player);
            WorldPos A;
            // From here he runs to a place short of the low point by the clip's travel, and no
            // longer to the low point itself.
            GEOM_pointBehind(&L, ks.travel, ks.travelHeading, &A);
            p.scratch[1] = A.x;
            p.scratch[2] = A.z;
            ks.timerB = now() + t;
            // A step boundary is put where the clip must start: with the low point 20 ticks off
            // and the contact at frame 6, that is 14 ticks ahead.
            if (t - ks.contactFrame > 0)
                AI_scheduleTick(t - ks.contactFrame);
            runTo(player, A);
            p.subStep = 3;
            return 0;
        }
        case 3: {
            const int anim = PLAYER_chooseFirstTouch(player);
            // A new aim changes the row, and with it the stand point, so step 2 plans afresh in
            // the same call. With fewer than 5 ticks left the old row is kept. Step 2 returns
            // after planning, so the loop cannot spin.
            if (anim != p.actionParam1 && t >= 5) {
                p.subStep = 2;
                continue;
            }
            const WorldPos A{p.scratch[1], 0, p.scratch[2]};
            if (ks.contactFrame < t) {
                runTo(player, A);
                return 0;
            }
            // Last check before he commits: the ball must come from within about 120 degrees, and
            // he must be no more than 80 from his place, since the drift below has to cover the
            // rest.
            if (PLAYER_ballApproachAngle(player) > CONTROL_APPROACH || approx(&at, &A) > CONTROL_STAND)
                return leaveControl(player);
            // The plan's offset between travel and facing is taken off the heading to the ball, so
            // that the clip travels towards where the ball is now.
            ACTOR_playAnim(actor, p.actionParam1, fold(PLAYER_headingToBall(player) - planOffset(ks)), nullptr, 0, 1);
            if (tracer)
                tracer(player, p.actionParam1, ks.contactFrame, &A);
            driftTo(player, at, A, ks.contactFrame);
            AI_scheduleTick(ks.contactFrame);
            // Keeps the body from meeting the ball before the planned contact; step 4 renews the
            // block for 5 more.
            CONTACT_blockBallTouches(20);
            ks.timerB = now() + ks.contactFrame;
            p.subStep = 4;
            return 0;
        }
        case 4:
            if (now() < ks.timerB)
                return 0;
            CONTACT_blockBallTouches(5);
            // Within 64 of the ball at the contact he takes it. Setting the carrier as well lets
            // step 5 go on even if possession lapses, as the exit test needs both to be gone.
            if (toBall(player) <= CONTROL_TAKE) {
                BALL_givePossession(player, 1);
                BALL_state.carrier = player;
                clearReceivers(player);
                postPlayer(EVENT_TRAP_SPECIAL, player);
                // A team with human controllers but no controlled player gets one here: the man
                // who has just trapped the ball.
                if (T.humanControllers > 0 && !validPlayer(T.slots[ROLE_HUMAN_PLAYER]))
                    TEAM_takeHumanControl(player);
                runTo(player, b.pos);
            } else if (ACTOR_isFree(actor)) {
                ACTOR_restartLoco(actor);
            }
            p.subStep = 5;
            return 0;
        default:
            runTo(player, b.pos);
            if (ACTOR_isFree(actor))
                return 0;
            postPlayer(EVENT_BALL_CONTROLLED, player);
            return afterControl(player, false);
        }
    }
}

// ---- settling the ball ----

int32_t PLAYER_actSettleBall(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = teamOf(player);
    KickState &ks = p.kickState;
    const BallState &b = BALL_state;
    if (!playOn() || (validPlayer(b.holder) && b.holder != player))
        return PLAYER_endAction(player);
    const int rival = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];
    // Tested before each step: a rival about to take the ball turns settling into holding him off.
    if (validPlayer(rival) && PLAYER_isAboutToLoseBall(player, rival))
        return PLAYER_setAction(player, ACTION_HOLD, 0, 0, ATTRIB_getHoldTicks(player), 0);
    const int facing = ACTOR_getFacing(actor);
    // He aims at the ball five ticks ahead so as not to trail behind it. The present position is
    // filled in first as a starting value.
    auto follow = [&]() {
        WorldPos ahead = b.pos;
        BALL_getFuturePosition(5, &ahead, nullptr);
        runTo(player, ahead);
    };
    switch (p.subStep) {
    case 0: {
        if (!p.isOutfield)
            PLAYER_keeperLeavesBox(player);
        const int32_t y = b.pos.y;
        const bool front = std::abs(fold(PLAYER_headingToBall(player) - facing)) <= SETTLE_FRONT;
        // Height decides the way on: 80 goes to the controlled touch, 60 to the push in step 4, 20
        // straight to step 6. The controlled touch also needs the ball in front and coming at him;
        // failing that, he drops through to the end and lets it go.
        if (y < SETTLE_HIGH && y > SETTLE_LIFT) {
            BALL_losePossession(player);
            if (front && std::abs(fold(b.heading - facing)) > SETTLE_ACROSS) {
                const int t = BALL_ticksUntil(BALL_POINT_LOW);
                if (t > 2)
                    AI_scheduleTick(t - 2);
                return PLAYER_setAction(player, ACTION_CONTROL_BALL, 0, 1, 0, 0);
            }
        } else if (y <= SETTLE_LOW) {
            postPlayer(EVENT_TRAP_A, player);
            postPlayer(EVENT_TRAP_B, player);
            BALL_givePossession(player, 1);
            p.subStep = 6;
            follow();
            return 0;
        } else if (y < SETTLE_HIGH && std::abs(fold(PLAYER_headingToBall(player) - facing)) <= SETTLE_FACING) {
            BALL_givePossession(player, 1);
            postPlayer(EVENT_TRAP_A, player);
            p.subStep = 4;
            follow();
            return 0;
        }
        // A ball at 96 or higher, or one he cannot meet: he lets it go.
        BALL_losePossession(player);
        return PLAYER_endAction(player);
    }
    case 1:
        p.subStep = 2;
        follow();
        return 0;
    case 2: {
        if (now() < ks.timerB)
            break;
        // A moving ball must come within 114, about 40 degrees, of head on; a ball at rest passes
        // whatever its heading.
        if (b.groundSpeed != 0 && std::abs(fold(b.heading - fold(facing + 512))) > SETTLE_REVERSE)
            return PLAYER_endAction(player);
        BALL_givePossession(player, 1);
        postPlayer(EVENT_TRAP_SPECIAL, player);
        // A push along his facing with a downward part, so that the ball goes to the ground in
        // front of him.
        FixVec3 v{MATH_fixmul(32 * 1024, MATH_sin(facing)), -4 * FIXED_ONE, MATH_fixmul(32 * 1024, MATH_cos(facing))};
        BALL_kickVelocity(player, &v, 0, 1, 0);
        p.subStep = 3;
        break;
    }
    case 3:
        if (ACTOR_isFree(actor))
            break;
        postPlayer(EVENT_BALL_CONTROLLED, player);
        return PLAYER_setAction(player, ACTION_BALL_CARRIER, 0, 1, 0, 0);
    case 4: {
        const Fixed speed = b.groundSpeed;
        const int toBallHeading = PLAYER_headingToBall(player);
        int h;
        // A fast ball keeps its own line, a slow one goes the way he is reaching for it, and
        // between 1.5 and 5.5 the halfway heading is used: 100 to the ball and 200 for its travel
        // give 150.
        if (speed >= 5 * FIXED_ONE + FIXED_ONE / 2)
            h = b.heading;
        else if (speed < FIXED_ONE + FIXED_ONE / 2)
            h = toBallHeading;
        else
            h = fold(toBallHeading + fold(b.heading - toBallHeading) / 2);
        // He pushes only within 32 of the ball, and not in the first 10 flight ticks after his own
        // kick, which would touch it twice. Meanwhile he follows it, unless it is getting away.
        if ((b.lastKicker == player && b.flightTick < 10) || toBall(player) >= SETTLE_LOW) {
            if (PLAYER_ballMovingAway(player))
                return PLAYER_endAction(player);
            break;
        }
        // The push: his own velocity, at most his run speed along the
        // heading, and 4.0 more along it.
        Fixed along = MATH_fixmul(ACTOR_getVelocityX(actor), MATH_sin(h)) + MATH_fixmul(ACTOR_getVelocityZ(actor), MATH_cos(h));
        if (along > ACTOR_getRunSpeed(actor))
            along = ACTOR_getRunSpeed(actor);
        // Movement against the heading counts as none, so the push is at least 4.0: a speed of 2
        // along the heading gives 6, and running backwards gives 4.
        if (along < 0)
            along = 0;
        along += 4 * FIXED_ONE;
        FixVec3 v{MATH_fixmul(along, MATH_sin(h)), b.velocity.y / 2, MATH_fixmul(along, MATH_cos(h))};
        BALL_kickVelocity(player, &v, 0, 1, 0);
        BALL_givePossession(player, 1);
        p.subStep = 5;
        break;
    }
    case 5:
        if (p.frames < 15)
            break;
        return PLAYER_setAction(player, ACTION_BALL_CARRIER, 0, 1, 0, 0);
    default:
        // A ball running away from him faster than 4.0 is slowed to that speed on its own line,
        // with its vertical speed kept, so that he can stay with it.
        if (toBall(player) > SETTLE_LOW && b.groundSpeed > 4 * FIXED_ONE) {
            FixVec3 v{MATH_fixmul(4 * FIXED_ONE, MATH_sin(b.heading)), b.velocity.y,
                      MATH_fixmul(4 * FIXED_ONE, MATH_cos(b.heading))};
            BALL_kickVelocity(player, &v, 0, 1, 0);
            BALL_givePossession(player, 1);
        }
        return afterControl(player, true);
    }
    follow();
    return 0;
}
