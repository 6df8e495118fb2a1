// Kick requests: a kick built field by field (begin with the player and the
// launcher, give the fields the launcher needs, commit), checked before it
// is prepared; and one parked request per team, played when a team-mate's
// kick meets the ball.
#pragma once

#include <cstdint>

#include "match/player/kick.h"

// KickRequest missing bits.
enum : uint32_t {
    KICKREQ_TARGET = 1u << 0,
    KICKREQ_SPEED = 1u << 1,
    KICKREQ_LAUNCH_A = 1u << 2,
    KICKREQ_UNSUPPLIED = 1u << 3, // no setter gives it: the method cannot be requested
    KICKREQ_VELOCITY = 1u << 4,
    KICKREQ_VECTOR = 1u << 8,
};

struct KickRequest {
    int32_t committed;    // 1 once a commit or deferral accepted it
    uint32_t missing;     // KICKREQ_* bits still to give
    int32_t player;
    KickVector kickVector;
    int32_t launchMethod; // 0..8
    int32_t targetIsPoint;
    int32_t target[3];
    int32_t launchA;
    int32_t launchB;      // always 0
    int32_t spin;
    int32_t kickClass;
    int32_t family;
};

typedef int (*KickDeferredCallback)(int32_t value);

struct DeferredKick {
    int32_t kickCounter; // the ball's kick counter when parked
    int32_t value;       // the callback's argument
    KickRequest request;
    int (*commit)(KickRequest *request);
    KickDeferredCallback callback;
};

// The fields a launch method needs besides the kick vector; an unknown
// method needs the unsuppliable bit.
uint32_t KICK_requiredFields(int launchMethod);

// Reinitialises the one builder and returns it.
KickRequest *KICK_beginRequest(int player, int launchMethod);
void KICK_requestSetSpin(KickRequest *r, int32_t spin);
void KICK_requestSetFamily(KickRequest *r, int32_t family);
void KICK_requestSetClass(KickRequest *r, int32_t kickClass);
void KICK_requestSetTarget(KickRequest *r, const WorldPos *point);
void KICK_requestSetSpeed(KickRequest *r, int32_t speed);
void KICK_requestSetLaunchA(KickRequest *r, int32_t launchA);
// target := speed at heading and elevation (16.16 products).
void KICK_requestSetVelocity(KickRequest *r, Fixed speed, int heading, int elevation);
void KICK_requestSetVector(KickRequest *r, const KickVector *vector);

// 0 refused (a required field missing), else KICK_prepare's result.
int KICK_commitRequest(KickRequest *r);
// Parks a copy for the player's team; 0 refused.
int KICK_deferRequest(KickRequest *r, KickDeferredCallback callback, int32_t value);
// Replaces the launch part of the player's prepared kick; 1.
int KICK_applyRequestLaunch(const KickRequest *r);
// At every kick contact: the team's parked callback while no launch
// happened since it was parked (or for the one-two's wall player).
int KICK_runDeferredRequest(int player);
// Commits the team's parked copy; 1 when there was one.
int KICK_commitDeferred(int teamIndex);
// Forgets both teams' parked requests (match start and purge).
void KICK_clearDeferred();
const DeferredKick *KICK_getDeferred(int teamIndex);

// The names the human control and the team play give the request's fields:
// the style word is the family, the contact word the class, the ticks the
// launcher's parameter A, the power the speed, the direction the kick
// vector. Their launch (speed, heading, elevation) is KICK_requestSetVelocity
// (KICK_setLaunch is another operation: the launch part of a prepared kick).
inline void KICK_setStyle(KickRequest *r, int32_t style) { KICK_requestSetFamily(r, style); }
inline void KICK_setContact(KickRequest *r, int32_t contact) { KICK_requestSetClass(r, contact); }
inline void KICK_setTarget(KickRequest *r, const WorldPos *point) { KICK_requestSetTarget(r, point); }
inline void KICK_setTicks(KickRequest *r, int32_t ticks) { KICK_requestSetLaunchA(r, ticks); }
inline void KICK_setPower(KickRequest *r, int32_t power) { KICK_requestSetSpeed(r, power); }
inline void KICK_setSpin(KickRequest *r, int32_t spin) { KICK_requestSetSpin(r, spin); }
inline void KICK_setDirection(KickRequest *r, const KickVector *v) { KICK_requestSetVector(r, v); }
