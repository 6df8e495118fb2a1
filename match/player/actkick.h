// The kicking action (ACTION_KICK): the handler PLAYER_actKick, declared
// with the other handlers in match/player/playeract.h, carries out every prepared
// kick: passes, shots, clearances, crosses, restart kicks, throws and the
// goalkeeper's distribution.
//
// The kick state (match/player/kick.h) holds what the handler reads: the animation
// (KICK_NO_ANIM none), the heading to face, the touch spot (travel and
// travelHeading: where the ball must lie when the kick starts, from the
// player in open play or from the ball at a restart), the touch ticks
// (contactFrame: frames from the animation's start to its contact, -1 when
// the kick has no touch spot) and the kick class (4, 5 and 6 are played
// from where the ball is, without a run-up). The handler keeps the AI frame
// of the contact in the kick state's timerA, the animation it started in
// the player's actionScratch, and in his scratch[0] whether the out-of-play
// event of a restart kick has been posted (it is posted once).
//
// Sub-steps: 0 entry, 1 ball at the feet or in the hands, 2 run-up in open
// play, 3 restart kick, 4 contact, 5 and 6 after the kick (restart taken, or
// the restart kick went straight out of play), 7 follow-through. The launch
// itself happens in the kick state's contact callback, which the animation
// calls at the end of the kick animation's ball window.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "match/geom.h"

// What the action asks of the actors, the player geometry, the human
// control, the goalkeeper and the event bus. The defaults call the modules;
// tests install their own.
struct KickActionHooks {
    void (*post)(int id, const void *payload, int bytes);   // EVENT_post
    void (*face)(int player, int heading);                  // the desired heading
    void (*runTo)(int player, const WorldPos *point);       // PLAYER_runTo
    void (*position)(int player, WorldPos *out);            // the actor's position
    void (*runTargetOffset)(int player, Fixed *dx, Fixed *dz); // from his position to his run target
    int (*movingAway)(int player);                          // PLAYER_ballMovingAway
    int (*claimantTakes)(int player);                       // the opposing claimant is taking the ball
    int (*holdTicks)(int player);                           // ATTRIB_getHoldTicks
    void (*takeSnapshot)(int player, const WorldPos *target); // PLAYER_takeKickSnapshot
    void (*contest)(int player);                            // PLAYER_contestBall
    int (*inOneShot)(int player);                           // ACTOR_inOneShot
    void (*restartLoco)(int player);                        // ACTOR_restartLoco
    void (*drift)(int player, Fixed dx, Fixed dz, int ticks); // ACTOR_addDrift
    int (*button)(int player, int button);                  // CONTROL_getButton of his slot
    void (*startDribbleRun)(int player, int variant);       // PLAYER_startDribbleRun
    void (*keeperHolding)(int team, int on);                // KEEPER_setHolding of the team's keeper
    int (*currentAnim)(int player);                         // ACTOR_getAnim
    int (*schedule)(int ticks);                             // AI_scheduleTick
    uint32_t (*frame)();                                    // AI_getFrameCount
    void (*animRoot)(int player, WorldPos *out);            // ACTOR_getAnimRoot
};
// Installs a table (copied; null entries keep the defaults); null restores
// the defaults.
void PLAYER_setKickActionHooks(const KickActionHooks *hooks);

// Sub-steps of the action, for listings and tests.
enum {
    ACTKICK_ENTRY = 0,
    ACTKICK_AT_BALL = 1,
    ACTKICK_RUN_UP = 2,
    ACTKICK_RESTART = 3,
    ACTKICK_CONTACT = 4,
    ACTKICK_AFTER = 5,
    ACTKICK_AFTER_WAIT = 6,
    ACTKICK_FOLLOW_THROUGH = 7,
};
// The name of a sub-step ("run-up", ...), "?" outside 0..7.
const char *PLAYER_kickSubStepName(int subStep);

// Called at every change of sub-step the handler makes, also those that
// fall through within a frame; null stops it. For tools.
typedef void (*KickStepTracer)(int player, int from, int to);
void PLAYER_setKickStepTracer(KickStepTracer tracer);
