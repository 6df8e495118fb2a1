// Kick requests and the per-team parked request.
#include "match/player/kickreq.h"

#include <cstring>

#include "match/ball.h"

namespace {

// One builder serves all callers: the next KICK_beginRequest wipes it, so a request pointer holds
// its contents only until then. Deferring copies it out.
KickRequest builder;
// One slot for each team; a new deferral overwrites the one before.
DeferredKick deferred[2];

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

void giveField(KickRequest *r, uint32_t bit) { r->missing &= ~bit; }

// Step 1 of a commit or a deferral: accept once every required field is in.
bool accept(KickRequest *r)
{
    if (!r || !validPlayer(r->player))
        return false;
    // Once accepted, a request stays accepted: later calls skip the mask, so a parked copy can
    // still be committed.
    if (r->committed == 0) {
        if (r->missing != 0)
            return false;
        r->committed = 1;
    }
    return true;
}

} // namespace

// The bits returned must be cleared by setters before accept() lets the request through.
// KICKREQ_UNSUPPLIED is cleared by none of them, so such a launch method is refused at commit and
// at deferral.
uint32_t KICK_requiredFields(int launchMethod)
{
    switch (launchMethod) {
    case KICK_LAUNCH_LOFTED:
    case KICK_LAUNCH_SHOT:
        return 0;
    case KICK_LAUNCH_VELOCITY:
        return KICKREQ_VELOCITY;
    case KICK_LAUNCH_GROUND:
    case KICK_LAUNCH_LOB:
    case KICK_LAUNCH_BOUNCE_LOB:
    case KICK_LAUNCH_FROM_TABLE:
        return KICKREQ_TARGET | KICKREQ_LAUNCH_A;
    case KICK_LAUNCH_AT_SPEED:
        return KICKREQ_TARGET | KICKREQ_SPEED;
    case KICK_LAUNCH_TO_HEIGHT: // needs the peak height, which no setter gives
    default:
        return KICKREQ_TARGET | KICKREQ_UNSUPPLIED;
    }
}

KickRequest *KICK_beginRequest(int player, int launchMethod)
{
    std::memset(&builder, 0, sizeof builder);
    builder.committed = 0;
    // The kick vector is needed whatever the method, so even a lofted kick, which requires 0 here,
    // waits for KICK_requestSetVector.
    builder.missing = KICK_requiredFields(launchMethod) | KICKREQ_VECTOR;
    builder.player = player;
    builder.launchMethod = launchMethod;
    builder.targetIsPoint = 1;
    builder.spin = 1;
    builder.kickClass = KICK_CLASS_SHOT;
    builder.family = KICK_FAMILY_LOFTED;
    return &builder;
}

void KICK_requestSetSpin(KickRequest *r, int32_t spin) { r->spin = spin; }
void KICK_requestSetFamily(KickRequest *r, int32_t family) { r->family = family; }
void KICK_requestSetClass(KickRequest *r, int32_t kickClass) { r->kickClass = kickClass; }

void KICK_requestSetTarget(KickRequest *r, const WorldPos *point)
{
    r->target[0] = point->x;
    r->target[1] = point->y;
    r->target[2] = point->z;
    giveField(r, KICKREQ_TARGET);
}

// Shares the launchA field with KICK_requestSetLaunchA but clears a different bit, so the setter
// must match the launch method.
void KICK_requestSetSpeed(KickRequest *r, int32_t speed)
{
    r->launchA = speed;
    giveField(r, KICKREQ_SPEED);
}

void KICK_requestSetLaunchA(KickRequest *r, int32_t launchA)
{
    r->launchA = launchA;
    giveField(r, KICKREQ_LAUNCH_A);
}

// Splits the speed into x, y and z and stores them in target, which then holds a velocity, not a
// place. At elevation 0 the y part is 0 and the whole speed lies in the ground plane.
void KICK_requestSetVelocity(KickRequest *r, Fixed speed, int heading, int elevation)
{
    Fixed sh, ch, se, ce;
    MATH_sincos(heading, &sh, &ch);
    MATH_sincos(elevation, &se, &ce);
    r->target[0] = MATH_fixmul(MATH_fixmul(speed, sh), ce);
    r->target[1] = MATH_fixmul(speed, se);
    r->target[2] = MATH_fixmul(MATH_fixmul(speed, ch), ce);
    giveField(r, KICKREQ_VELOCITY);
}

void KICK_requestSetVector(KickRequest *r, const KickVector *vector)
{
    r->kickVector = *vector;
    giveField(r, KICKREQ_VECTOR);
}

int KICK_commitRequest(KickRequest *r)
{
    if (!accept(r))
        return 0;
    WorldPos target{r->target[0], r->target[1], r->target[2]};
    return KICK_prepare(r->player, &r->kickVector, r->launchMethod, r->targetIsPoint, &target, r->launchA,
                        r->launchB, r->spin, r->kickClass, r->family);
}

int KICK_deferRequest(KickRequest *r, KickDeferredCallback callback, int32_t value)
{
    if (!accept(r))
        return 0;
    // Comes after accept(), so the copy below carries committed = 1.
    DeferredKick &d = deferred[AI_players[r->player].team & 1];
    d.kickCounter = (int32_t)BALL_getKickCount();
    d.request = *r;
    d.commit = KICK_commitRequest;
    d.callback = callback;
    d.value = value;
    return 1;
}

// Reads neither the missing mask nor the committed flag: fields not set go in with the defaults
// from KICK_beginRequest.
int KICK_applyRequestLaunch(const KickRequest *r)
{
    if (!r || !validPlayer(r->player))
        return 0;
    WorldPos target{r->target[0], r->target[1], r->target[2]};
    KICK_setLaunch(r->player, r->launchMethod, r->targetIsPoint, &target, r->launchA, r->launchB, r->spin);
    return 1;
}

int KICK_runDeferredRequest(int player)
{
    if (!validPlayer(player))
        return 0;
    DeferredKick &d = deferred[AI_players[player].team & 1];
    if (!d.callback)
        return 0;
    // The request holds only while the kick count is unchanged: parked at 41, it is refused at 42
    // unless the wall player asks. The slot is not emptied afterwards.
    if (d.kickCounter == (int32_t)BALL_getKickCount() || player == KICK_getHooks()->wallPlayer())
        return d.callback(d.value);
    return 0;
}

// Ignores the kick count. The 1 means a request was parked, not that KICK_prepare succeeded.
int KICK_commitDeferred(int teamIndex)
{
    if (teamIndex < 0 || teamIndex > 1)
        return 0;
    DeferredKick &d = deferred[teamIndex];
    if (!d.commit)
        return 0;
    d.commit(&d.request);
    return 1;
}

// Zeroed callbacks mark the slots as empty for the two functions above.
void KICK_clearDeferred() { std::memset(deferred, 0, sizeof deferred); }

const DeferredKick *KICK_getDeferred(int teamIndex)
{
    return teamIndex >= 0 && teamIndex <= 1 ? &deferred[teamIndex] : nullptr;
}
