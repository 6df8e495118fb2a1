// The kicking action: brings the player to the ball, starts the prepared
// kick's animation so that its contact frame meets the ball, tests the foot
// at contact, and after the kick decides whether a restart was taken or
// sent the ball straight out of play.
#include "match/player/actkick.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/player/contest.h"
#include "match/player/control.h"
#include "match/player/deke.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "shell/event.h"

namespace {

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

// ---- default hooks ----

void defPost(int id, const void *payload, int bytes) { EVENT_post(id, payload, bytes); }
void defFace(int player, int heading) { ACTOR_setDesiredHeading(AI_players[player].actor, heading); }
void defRunTo(int player, const WorldPos *point)
{
    WorldPos p = *point;
    PLAYER_runTo(player, &p);
}
void defPosition(int player, WorldPos *out)
{
    const WorldPos *p = ACTOR_getPosition(AI_players[player].actor);
    *out = p ? *p : WorldPos{0, 0, 0};
}
void defRunTargetOffset(int player, Fixed *dx, Fixed *dz)
{
    const AIActor *a = ACTOR_get(AI_players[player].actor);
    *dx = a ? a->targetDX : 0;
    *dz = a ? a->targetDZ : 0;
}
int defMovingAway(int player) { return PLAYER_ballMovingAway(player); }
int defClaimantTakes(int player)
{
    int other = AI_teams[(AI_players[player].team & 1) ^ 1].slots[ROLE_BALL_WINNER];
    return validPlayer(other) && PLAYER_otherTakesBall(player, other);
}
int defHoldTicks(int player) { return ATTRIB_getHoldTicks(player); }
void defSnapshot(int player, const WorldPos *target) { PLAYER_takeKickSnapshot(player, target); }
void defContest(int player) { PLAYER_contestBall(player); }
int defInOneShot(int player) { return ACTOR_inOneShot(AI_players[player].actor); }
void defRestartLoco(int player) { ACTOR_restartLoco(AI_players[player].actor); }
void defDrift(int player, Fixed dx, Fixed dz, int ticks) { ACTOR_addDrift(AI_players[player].actor, dx, dz, ticks); }
int defButton(int player, int button)
{
    int slot = AI_players[player].controller;
    return slot >= 0 ? CONTROL_getButton(slot, button) : 0;
}
void defDribbleRun(int player, int variant) { PLAYER_startDribbleRun(player, variant); }
void defKeeperHolding(int team, int on)
{
    int keeper = AI_teams[team & 1].slots[ROLE_KEEPER];
    if (validPlayer(keeper))
        KEEPER_setHolding(keeper, on);
}
int defCurrentAnim(int player) { return ACTOR_getAnim(AI_players[player].actor); }
int defSchedule(int ticks) { return AI_scheduleTick(ticks); }
uint32_t defFrame() { return AI_getFrameCount(); }
void defAnimRoot(int player, WorldPos *out) { ACTOR_getAnimRoot(AI_players[player].actor, out); }

const KickActionHooks defaults = {
    defPost,        defFace,       defRunTo,       defPosition,      defRunTargetOffset, defMovingAway,
    defClaimantTakes, defHoldTicks, defSnapshot,    defContest,       defInOneShot,       defRestartLoco,
    defDrift,       defButton,     defDribbleRun,  defKeeperHolding, defCurrentAnim,     defSchedule,
    defFrame,       defAnimRoot,
};
KickActionHooks hooks = defaults;
KickStepTracer stepTracer = nullptr;

// Animations that trap the ball before playing it: the player takes it at
// the contact frame and the ball stays linked to him.
bool isTrapAnim(int anim) { return anim == 476 || anim == 477 || anim == 506; }

bool holds(int player) { return BALL_state.holder == player; }
bool otherHolds(int player) { return validPlayer(BALL_state.holder) && BALL_state.holder != player; }
// A goalkeeper holds the ball in his hands.
bool heldInHands()
{
    int h = BALL_state.holder;
    return validPlayer(h) && (BALL_state.flags & BALLFLAG_AT_FEET) && !AI_players[h].isOutfield;
}

int distanceTo(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }

void takePossession(int player)
{
    if (!holds(player))
        BALL_givePossession(player, 1);
}

void releaseLink(int player)
{
    if (BALL_state.carrier == player)
        BALL_state.carrier = AI_NONE;
}

// When his team has more than one player on the pitch, the player holds
// for his hold ticks (not run at once).
void sendToHold(int player)
{
    if (AI_teams[AI_players[player].team & 1].playerCount > 1)
        PLAYER_setAction(player, ACTION_HOLD, 0, 0, hooks.holdTicks(player), 0);
}

// A kick whose launch is already pending (it needs no animation) is
// launched now; a launch takes the offside snapshot.
void launchIfPending(int player, KickState *ks)
{
    if ((ks->flags & KICKFLAG_STARTED) && KICK_execute(ks)) {
        WorldPos t{ks->target[0], ks->target[1], ks->target[2]};
        hooks.takeSnapshot(player, &t);
    }
}

// The contact frame, and the kick animation started.
void startKick(int player, KickState *ks)
{
    ks->timerA = (int32_t)hooks.frame() + ks->contactFrame;
    KICK_startAnimation(ks);
    AI_players[player].actionScratch = ks->anim;
}

// The tests that open sub-steps 1 and 2; true when the handler is done for
// this frame.
bool ballLost(int player, const WorldPos &pos, KickState *ks)
{
    if (hooks.movingAway(player) && distanceTo(pos, BALL_state.pos) > 128) {
        PLAYER_endAction(player);
        return true;
    }
    if (hooks.claimantTakes(player)) {
        sendToHold(player);
        return true;
    }
    if (otherHolds(player)) {
        KICK_resetState(ks);
        AI_players[player].subStep = ACTKICK_AFTER_WAIT;
        return true;
    }
    return false;
}

// Sub-step 1: the ball at his feet or in his hands; false when done.
bool atBall(int player, const WorldPos &pos, KickState *ks)
{
    hooks.face(player, ks->facing);
    if (ballLost(player, pos, ks))
        return false;
    hooks.face(player, ks->facing);
    hooks.schedule(ks->contactFrame);
    startKick(player, ks);
    Fixed dx, dz;
    hooks.runTargetOffset(player, &dx, &dz);
    hooks.drift(player, dx, dz, ks->contactFrame);
    AI_players[player].subStep = ACTKICK_CONTACT;
    return true;
}

// Sub-step 2: the run-up in open play; true when the kick has started.
bool runUp(int player, const WorldPos &pos, KickState *ks)
{
    const WorldPos &b = BALL_state.pos;
    hooks.face(player, ks->facing);
    if (ballLost(player, pos, ks))
        return false;
    if (b.y > 24 || distanceTo(pos, b) > 96) {
        hooks.runTo(player, &b);
        return false;
    }
    Fixed driftX = 0, driftZ = 0;
    if (ks->contactFrame >= 0) {
        // The touch spot: where the foot meets the ball, from where he stands.
        GeomVector v;
        GEOM_makePolar(ks->travel, ks->travelHeading, &v);
        WorldPos spot{pos.x + v.dx, 0, pos.z + v.dz};
        WorldPos clamped = spot;
        PITCH_clampToField(&clamped);
        driftX = (clamped.x - spot.x) * FIXED_ONE;
        driftZ = (clamped.z - spot.z) * FIXED_ONE;
        releaseLink(player);
        if (holds(player) && distanceTo(pos, b) <= 128) {
            if (ks->contactFrame > 0) {
                BALL_kickGround(player, &clamped, ks->contactFrame, 0);
            } else {
                WorldPos at{clamped.x, b.y, clamped.z};
                BALL_place(&at, 0);
            }
        }
        takePossession(player);
    } else {
        if (distanceTo(pos, b) > 32) {
            hooks.runTo(player, &b);
            return false;
        }
        launchIfPending(player, ks);
        takePossession(player);
    }
    startKick(player, ks);
    if (driftX || driftZ)
        hooks.drift(player, driftX, driftZ, ks->contactFrame);
    hooks.schedule(ks->contactFrame);
    AI_players[player].subStep = ACTKICK_CONTACT;
    return true;
}

// Sub-step 3: a restart kick; true when the kick has started.
bool restartKick(int player, const WorldPos &pos, KickState *ks)
{
    const WorldPos &b = BALL_state.pos;
    hooks.face(player, MATH_atan2(b.x - pos.x, b.z - pos.z));
    if (ks->contactFrame >= 0) {
        // He stands the touch spot's distance from the ball, on the far side.
        GeomVector v;
        GEOM_makePolar(ks->travel, ks->travelHeading - 512, &v);
        WorldPos stand{b.x + v.dx, 0, b.z + v.dz};
        if (distanceTo(pos, stand) > 16) {
            hooks.runTo(player, &stand);
            return false;
        }
    } else {
        if (distanceTo(pos, b) > 32) {
            hooks.runTo(player, &b);
            return false;
        }
        launchIfPending(player, ks);
    }
    startKick(player, ks);
    if ((ks->flags & KICKFLAG_EARLY_CONTACT) && holds(player))
        BALL_state.carrier = player;
    hooks.schedule(ks->contactFrame);
    AI_players[player].subStep = ACTKICK_CONTACT;
    return true;
}

// Sub-step 4: the contact. 0 waiting (an explicit return), 1 go on.
int contact(int player, KickState *ks)
{
    AIPlayer &pl = AI_players[player];
    const int32_t now = (int32_t)hooks.frame();
    const int32_t at = ks->timerA;
    if ((ks->flags & KICKFLAG_STARTED) && !heldInHands() && pl.controller >= 0 && hooks.button(player, 12) &&
        hooks.button(player, 13) && now + 1 >= at && AI_state.playState == PLAYSTATE_IN_PLAY) {
        // The human holds the two skill buttons: no kick, a dribble run. Only
        // while the kick is still to come: once launched it stands.
        KICK_resetState(ks);
        hooks.startDribbleRun(player, 1);
        return 0;
    }
    if (now == at) {
        // The foot test: a kick of a moving ball meets it at the
        // animation's ball point, and takes the loose ball there.
        const bool moving = KICK_isMovingBallKick(ks) && (ks->flags & KICKFLAG_STARTED);
        WorldPos root;
        if (moving)
            ACTOR_getAnimBallPoint(AI_players[player].actor, &root);
        else
            hooks.animRoot(player, &root);
        const WorldPos &b = BALL_state.pos;
        // A throw leaves his hands: the ball he holds is met wherever the
        // clip's root stands.
        const bool thrown = ks->kickClass == KICK_CLASS_THROW && holds(player);
        const bool met = thrown || (std::abs(b.y - root.y) <= 24 && distanceTo(root, b) <= 48);
        if (!validPlayer(BALL_state.holder) && (isTrapAnim(ks->anim) || (moving && met)))
            takePossession(player);
        if (holds(player) &&
            ((ks->contactFrame >= 0 && isTrapAnim(ks->anim)) || (ks->flags & KICKFLAG_EARLY_CONTACT)))
            BALL_state.carrier = player;
        if (!met || !holds(player)) {
            // No touch of his in this flight (a goalkeeper's touches honour
            // the mark). A mark of an earlier flight no longer counts, so it
            // is simply replaced.
            pl.keeperKickStamp = (int32_t)BALL_getKickCount();
            KICK_resetState(ks);
            if (hooks.inOneShot(player))
                hooks.restartLoco(player);
            pl.subStep = ACTKICK_AFTER_WAIT;
            return 1;
        }
    }
    // The launch happens in the kick state's contact callback.
    if ((ks->flags & KICKFLAG_STARTED) && hooks.currentAnim(player) == pl.actionScratch)
        return 0;
    releaseLink(player);
    KICK_resetState(ks);
    pl.subStep = ACTKICK_AFTER;
    return 1;
}

// The out-of-play payload: seven words, zero-filled, with the restart kind
// in word 2 and the team awarded it in word 4.
void postOut(int id, int kind, int team)
{
    int32_t words[7] = {0, 0, kind, 0, team, 0, 0};
    hooks.post(id, words, (int)sizeof words);
}

// Sub-steps 5 and 6: the test after the kick. 0 waiting, 1 go on.
int afterKick(int player)
{
    AIPlayer &pl = AI_players[player];
    const int ps = AI_state.playState;
    if (ps == PLAYSTATE_IN_PLAY || ps == PLAYSTATE_OFFSIDE) {
        if (holds(player)) {
            if (pl.prevAction == ACTION_KEEPER_HOLD)
                hooks.post(EVENT_RESTART_TAKEN, nullptr, 0);
            BALL_losePossession(player);
        }
        pl.subStep = ACTKICK_FOLLOW_THROUGH;
        return 1;
    }
    // A restart: nothing before the new flight has started, and nothing more
    // once the kick was found out of play (the rules restart from there).
    if ((BALL_state.flags & BALLFLAG_CARRIED) || pl.scratch[0])
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos &b = BALL_state.pos;
    if ((std::abs(b.x) <= g.halfWidth && std::abs(b.z) <= g.halfLength) || ps == PLAYSTATE_FREE_KICK) {
        hooks.post(ps == PLAYSTATE_SHOOTOUT_KICK ? EVENT_SHOOTOUT_KICK_TAKEN : EVENT_RESTART_TAKEN, nullptr, 0);
        if (holds(player))
            BALL_losePossession(player);
        pl.subStep = ACTKICK_FOLLOW_THROUGH;
        return 1;
    }
    // The restart kick went straight out of play: judged once the ball has
    // made a step of its flight, and posted once. A throw from beyond the
    // touchline that is still coming in is judged when it no longer does.
    if (BALL_state.flightTick <= 0)
        return 0;
    if (ps == PLAYSTATE_THROW_IN && (int64_t)BALL_state.velocity.x * b.x < 0 && std::abs(b.x) > g.halfWidth)
        return 0;
    pl.scratch[0] = 1;
    const int team = pl.team & 1;
    if (pl.prevAction == ACTION_CORNER_TAKER) {
        if (std::abs(b.z) > g.halfLength) {
            postOut(EVENT_OUT_GOAL_KICK, PLAYSTATE_GOAL_KICK, team ^ 1);
        } else {
            int32_t lim = g.halfWidth + BALL_RADIUS;
            BALL_state.outPoint = {MATH_clamp(b.x, -lim, lim), b.y, b.z};
            postOut(EVENT_OUT_THROW_IN, PLAYSTATE_THROW_IN, team ^ 1);
        }
    } else {
        postOut(EVENT_OUT_THROW_IN, PLAYSTATE_THROW_IN, team);
    }
    return 0;
}

} // namespace

void PLAYER_setKickActionHooks(const KickActionHooks *h)
{
    hooks = defaults;
    if (!h)
        return;
    const void *const *src = reinterpret_cast<const void *const *>(h);
    void **dst = reinterpret_cast<void **>(&hooks);
    for (size_t i = 0; i < sizeof(KickActionHooks) / sizeof(void *); i++)
        if (src[i])
            dst[i] = const_cast<void *>(src[i]);
}

const char *PLAYER_kickSubStepName(int subStep)
{
    static const char *const names[] = {"entry",   "at the ball", "run-up",     "restart kick",
                                        "contact", "after kick",  "after wait", "follow-through"};
    return subStep >= 0 && subStep < 8 ? names[subStep] : "?";
}

void PLAYER_setKickStepTracer(KickStepTracer tracer) { stepTracer = tracer; }

namespace {
int32_t actKick(int player, void (*note)(int player));
int tracedStep[AI_PLAYERS];

// Reports a change of sub-step since the last report.
void noteStep(int player)
{
    const AIPlayer &pl = AI_players[player];
    if (pl.action == ACTION_KICK && pl.subStep != tracedStep[player])
        stepTracer(player, tracedStep[player], pl.subStep);
    tracedStep[player] = pl.subStep;
}
void noNote(int) {}
} // namespace

int32_t PLAYER_actKick(int player)
{
    if (!validPlayer(player))
        return 0;
    if (!stepTracer)
        return actKick(player, noNote);
    // Every entry of the action starts at sub-step 0.
    if (AI_players[player].subStep == ACTKICK_ENTRY)
        tracedStep[player] = ACTKICK_ENTRY;
    int32_t r = actKick(player, noteStep);
    noteStep(player);
    return r;
}

namespace {
int32_t actKick(int player, void (*note)(int player))
{
    AIPlayer &pl = AI_players[player];
    KickState *ks = &pl.kickState;
    WorldPos pos;
    hooks.position(player, &pos);

    // Sub-steps fall through to one another within the frame where a step
    // says so; "next frame" leaves the loop.
    for (;;) {
        note(player);
        switch (pl.subStep) {
        case ACTKICK_ENTRY:
            pl.scratch[0] = 0;
            hooks.face(player, ks->facing);
            if (ks->anim == KICK_NO_ANIM) {
                launchIfPending(player, ks);
                pl.subStep = ACTKICK_AFTER;
            } else if (ks->kickClass == 4 || ks->kickClass == 5 || ks->kickClass == 6 ||
                       (holds(player) && heldInHands())) {
                pl.subStep = ACTKICK_AT_BALL;
            } else {
                pl.subStep = AI_state.playState == PLAYSTATE_IN_PLAY ? ACTKICK_RUN_UP : ACTKICK_RESTART;
            }
            continue;

        case ACTKICK_AT_BALL:
            if (!atBall(player, pos, ks))
                return 0;
            break; // contact from the next frame

        case ACTKICK_RUN_UP:
            if (!runUp(player, pos, ks))
                return 0;
            continue;

        case ACTKICK_RESTART:
            if (!restartKick(player, pos, ks))
                return 0;
            continue;

        case ACTKICK_CONTACT:
            if (!contact(player, ks))
                return 0;
            break;

        case ACTKICK_AFTER:
            pl.subStep = ACTKICK_AFTER_WAIT;
            continue;

        case ACTKICK_AFTER_WAIT:
            if (!afterKick(player))
                return 0;
            break;

        case ACTKICK_FOLLOW_THROUGH: {
            hooks.runTo(player, &BALL_state.pos);
            if (hooks.inOneShot(player))
                break;
            hooks.keeperHolding(pl.team & 1, 0);
            if (ks->anim == 95) {
                PLAYER_setAction(player, ACTION_SEEK_BALL, 1, 0, 0, 0);
            } else {
                int prev = pl.prevAction;
                PLAYER_endAction(player);
                if (prev == ACTION_KICKOFF_TAKER)
                    sendToHold(player);
            }
            return 0;
        }

        default: // a sub-step no step leads to
            return 0;
        }
        break;
    }
    hooks.contest(player);
    return 0;
}
} // namespace
