/*
 * Simulates the ball's flight ahead of time into a ring of points and then plays those points
 * back, so that other code can ask where the ball will be. BALL_startFlight empties the ring and
 * launches from the ball's current position; BALL_predict appends ticks by moving, colliding and
 * then changing the velocity; BALL_step consumes them and raises the events their flags call for.
 * BALL_update drives both for a frame, with a separate route for a carried ball. The queries and
 * searches read the same ring in BALL_state, and some of them extend it. Throughout, simTick
 * equals flightTick plus ahead, and free plus ahead equals N.
 */
#include "match/ballflight.h"

#include <cstdlib>

#include "match/ballcoll.h"
#include "match/records.h"
#include "shell/event.h"

namespace {

constexpr Fixed ONE = FIXED_ONE;
constexpr int N = BALL_PATH_POINTS;
// Indicator kind of a shot.
constexpr int INDICATOR_SHOT = 12;
// A bounce this close to the holder is not a bounce: the ball goes on flat.
constexpr int32_t HOLDER_BOUNCE_RANGE = 64;
// The loose-ball race waits for this many predicted points.
constexpr int RACE_MIN_AHEAD = 60;
// A rolling ball stops below 0.1 units a tick on both axes.
constexpr int32_t ROLL_STOP_AXIS = 6553;
// The square of ROLL_STOP_AXIS, so the combined ground speed must be under the limit too. Raw
// speeds of 5000 on both axes pass the axis tests, but their squares add up to 50000000, so the
// ball rolls on.
constexpr int64_t ROLL_STOP_SQUARED = 42941809;
constexpr int PERIOD_SHOOTOUT = 3;
// Predicted-point queries extend the path in chunks of this many ticks.
constexpr int PREDICT_CHUNK = 15;

// The wall and bounce events carry no detail: a zeroed 24-byte record.
const int32_t noDetail[6] = {};

// The last result of the raceUpdate hook. A nonzero value keeps BALL_predict from calling the hook
// again until a new flight or BALL_resetFlightState clears it.
int raceMarker = 0;
// Consecutive frames on which the ball was carried. It is still 0 while the first of them is
// worked out, and BALL_moveToCarryPoint then leaves the ball where it is.
int carriedSteps = 0;

// State of the one plane search, shared by all callers: a new BALL_beginPlaneSearch discards the
// search in progress.
struct PlaneSearch {
    FixVec3 origin;
    FixVec3 normal;
    // Side of the plane last seen, 1 or -1; 0 while the ball has so far been exactly on it.
    int side;
    int cursor; // ticks ahead of the last point looked at
};
PlaneSearch plane = {};

struct HeightSearch {
    Fixed height;
    int cursor;
};
HeightSearch heightSearch = {};

// Maps any index into 0..N-1. The remainder of a negative number is negative in C++, hence the
// correction: -1 becomes N - 1.
int wrap(int i)
{
    i %= N;
    return i < 0 ? i + N : i;
}

// The shift rounds towards minus infinity, not towards zero: a raw -32768 (-0.5) becomes -1.
WorldPos whole(const FixVec3 &v)
{
    return WorldPos{v.x >> 16, v.y >> 16, v.z >> 16};
}

FixVec3 pointPos(const BallPathPoint &p)
{
    return FixVec3{p.x, p.y, p.z};
}

Fixed groundSpeedOf(const FixVec3 &v)
{
    return GEOM_approxLength(v.x, v.z);
}

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

// The velocity change of one tick in the air: drag, curl, gravity.
void airStep(const BallState *b, FixVec3 *vel, Fixed *spin)
{
    vel->x -= MATH_fixmul(vel->x, b->dragXZ);
    vel->y -= MATH_fixmul(vel->y, b->dragY);
    vel->z -= MATH_fixmul(vel->z, b->dragXZ);
    if (*spin != 0) {
        // The curl pushes at right angles to the ground velocity. The z line uses the x just
        // changed here, so swapping the two lines would alter every curled path.
        vel->x += MATH_fixmul(MATH_fixmul(*spin, vel->z), BALL_CURL_FACTOR);
        vel->z -= MATH_fixmul(MATH_fixmul(*spin, vel->x), BALL_CURL_FACTOR);
        *spin = MATH_fixmul(*spin, BALL_SPIN_DECAY);
    }
    // Gravity is added, so gravityFixed has to be negative to pull the ball down.
    vel->y += b->gravityFixed;
}

// The absolute values are copies of pos and prev. Both tick loops refresh them after moving the
// ball and before BALL_collide, and any new code that moves pos must do the same.
void refreshAbs(BallPath *p)
{
    p->absX = std::abs(p->pos.x);
    p->absZ = std::abs(p->pos.z);
    p->absPrevX = std::abs(p->prev.x);
    p->absPrevZ = std::abs(p->prev.z);
}

// The write index starts at -1 because nextWritePoint advances before it writes, which puts the
// first point in slot 0, where readIndex waits.
void resetRing(BallPath *p)
{
    p->readIndex = 0;
    p->writeIndex = -1;
    p->free = N;
    p->ahead = 0;
}

// Claims the next slot and clears the flags left from its earlier use, since the tick only ORs
// flags in. It does not touch free or ahead; the caller adjusts them after its loop.
BallPathPoint *nextWritePoint(BallPath *p)
{
    p->writeIndex = p->writeIndex >= N - 1 ? 0 : p->writeIndex + 1;
    BallPathPoint *pt = &p->points[p->writeIndex];
    pt->flags = 0;
    return pt;
}

void appendTick(BallPath *p, int list, int tick)
{
    // A full list silently ignores further ticks, so the earliest entries are the ones kept.
    if (p->listCount[list] < BALL_TICK_LIST_MAX)
        p->lists[list][p->listCount[list]++] = (int16_t)tick;
}

void dropFirst(BallPath *p, int list)
{
    int n = p->listCount[list];
    if (n <= 0)
        return;
    for (int i = 1; i < n; i++)
        p->lists[list][i - 1] = p->lists[list][i];
    p->listCount[list] = (int16_t)(n - 1);
}

// The predicted point of absolute flight tick t, when it is still ahead.
const BallPathPoint *pointOfTick(const BallState *b, int t)
{
    const BallPath &p = b->path;
    // The point at readIndex belongs to tick flightTick. With flightTick 40 and readIndex N - 1,
    // tick 43 gives k = 3 and slot 2.
    int k = t - b->flightTick;
    if (t < 0 || k < 0 || k >= p.ahead)
        return nullptr;
    return &p.points[wrap(p.readIndex + k)];
}

// The point n ticks ahead (1 = next), n within the predicted points.
const BallPathPoint *pointAhead(const BallPath &p, int n)
{
    return &p.points[wrap(p.readIndex + n - 1)];
}

// Makes at least n points ahead available (extending when allowed).
bool ensureAhead(int n, int extend)
{
    BallState &b = BALL_state;
    // The ring holds N points, so a request beyond that cannot be met even by extending.
    if (n > N)
        return false;
    if (n > b.path.ahead) {
        if (!extend)
            return false;
        // BALL_predict adds no more than the free slots, so the count is checked again below
        // instead of trusting the request.
        BALL_predict(&b, &b.path, n - b.path.ahead);
    }
    return n <= b.path.ahead;
}

int *predictedTickField(BallState &b, int kind)
{
    switch (kind) {
    case BALL_POINT_DESCENT:
        return &b.descentTick;
    case BALL_POINT_LOW:
        return &b.lowTick;
    case BALL_POINT_LANDING:
        return &b.arrivalTick;
    default:
        return nullptr;
    }
}

void extendUntilKnown(BallState &b, int *value)
{
    // The pointer refers to a field of BALL_state, so the loop sees a tick as soon as the
    // prediction stores it. A carried ball follows its carrier and is not extended, unless it is
    // in a net. A chunk that comes back short means the ring is full, which ends the search.
    while (*value == -1 && (!(b.flags & BALLFLAG_CARRIED) || b.hitState != 0)) {
        if (BALL_predict(&b, &b.path, PREDICT_CHUNK) < PREDICT_CHUNK)
            break;
    }
}

// Woodwork attribution: the attacking team's last kicker, when the ball is
// loose and no goal is on the path. The shot counts as off target unless
// the same tick was a wall rebound.
int woodworkAttribution(BallState *b, uint32_t f)
{
    if (!(f & (PATHFLAG_POST | PATHFLAG_BAR)) || b->path.goalTick != -1 ||
        AI_clock.periodKind == PERIOD_SHOOTOUT)
        return AI_NONE;
    // Side 1 defends the goal at positive z and side 0 the other. The position is that of the
    // point being played, as BALL_step has already moved the ball.
    int defendingSide = b->pos.z > 0 ? 1 : 0;
    int defending = -1;
    for (int t = 0; t < 2; t++)
        if (AI_teams[t].side == defendingSide) {
            defending = t;
            break;
        }
    if (defending < 0 || validPlayer(b->holder))
        return AI_NONE;
    int attacking = defending ^ 1;
    if (!validPlayer(b->lastKicker) || (AI_players[b->lastKicker].team & 1) != attacking)
        return AI_NONE;
    if (!(f & PATHFLAG_WALL))
        BALL_getHooks()->addShotOffTarget(attacking);
    return b->lastKicker;
}

// When several net flags are set, the lowest kind wins: kinds 3 and 5 together give 3. The eight
// flags must stay on consecutive bits starting at PATHFLAG_NET_KIND1.
int lowestNetKind(uint32_t f)
{
    for (int k = 1; k <= 8; k++)
        if (f & (PATHFLAG_NET_KIND1 << (k - 1)))
            return k;
    return 0;
}

} // namespace

// ---- module state ----

int BALL_getRaceMarker()
{
    return raceMarker;
}

int BALL_getCarriedSteps()
{
    return carriedSteps;
}

void BALL_resetFlightState()
{
    raceMarker = 0;
    carriedSteps = 0;
}

// ---- the integrator ----

void BALL_startFlight(BallPath *path, Fixed vx, Fixed vy, Fixed vz, Fixed spin, int ticks)
{
    BallState &b = BALL_state;
    const BallHooks *h = BALL_getHooks();
    // BALL_step compares this counter before and after the touch check to notice that the ring was
    // replaced under it.
    b.kickCount++;
    h->raceReset();
    h->cancelIndicator(AI_NONE, INDICATOR_SHOT);
    b.flags &= ~BALLFLAG_KICKER_SCORED;
    b.flightTick = 0;
    b.peakHeight = b.arrivalTick = b.descentTick = b.lowTick = -1;
    b.bounceEvents = 0;

    // The flight starts from fixPos, so a caller that wants to launch from elsewhere has to set
    // fixPos first.
    path->launchPos = path->pos = path->prev = b.fixPos;
    refreshAbs(path);
    FixVec3 v{vx, vy, vz};
    b.velocity = path->launchVel = path->vel = v;
    b.groundSpeed = groundSpeedOf(v);
    b.spin = path->launchSpin = path->simSpin = spin;
    path->launchStamp = (int32_t)AI_clock.frameCount;
    path->simTick = 0;
    path->netState = NETSTATE_FREE;
    path->netContact = 0;
    path->netRelease = 0;
    path->stopTick = path->outTick = path->goalTick = path->boardsTick = -1;
    path->frameHitTick = path->boxTick = path->goalAreaTick = path->rollTick = -1;
    for (int i = 0; i < BALL_TICK_LISTS; i++)
        path->listCount[i] = 0;
    resetRing(path);
    raceMarker = 0;
    AI_state.raceNotBefore = AI_clock.frameCount + 5;
    BALL_resetContactMemory();
    // With no velocity nothing is predicted and the ring stays empty. BALL_moveToCarryPoint relies
    // on this to fill it with its own points, and otherwise BALL_step predicts one tick at a time.
    if (vx == 0 && vy == 0 && vz == 0)
        return;
    if (ticks == -1)
        ticks = 180;
    if (ticks > N)
        ticks = N;
    BALL_predict(&b, path, ticks);
}

// The same move-then-accelerate order as BALL_predict, but without collisions, rolling or any
// change to the path.
void BALL_flyTick(const BallState *ball, FixVec3 *pos, FixVec3 *vel, Fixed *spin)
{
    pos->x += vel->x;
    pos->y += vel->y;
    pos->z += vel->z;
    airStep(ball, vel, spin);
}

// Returns the number of ticks really added, which is less than n when the ring runs out of room.
// Callers use a short count as the sign to stop.
int BALL_predict(BallState *b, BallPath *p, int n)
{
    int count = n < p->free ? n : p->free;
    if (count < 0)
        count = 0;
    for (int i = 0; i < count; i++) {
        BallPathPoint *pt = nextWritePoint(p);
        p->prev = p->pos;
        p->pos.x += p->vel.x;
        p->pos.y += p->vel.y;
        p->pos.z += p->vel.z;
        refreshAbs(p);

        BALL_collide(b, p, pt);
        // Taken after the collision, so a bounce that turns the ball upwards is not mistaken for
        // an apex. An apex is a tick that leaves the collision rising and is no longer rising once
        // the velocity has been updated.
        Fixed savedVy = p->vel.y;

        if (p->netState == NETSTATE_HELD) {
            BALL_netHold(b, p);
        } else if (p->netState == NETSTATE_RELEASED) {
            // Counts down after the net lets go: a netRelease of 3 returns the state to free on
            // the third tick.
            if (--p->netRelease <= 0) {
                p->netState = NETSTATE_FREE;
                p->netContact = 0;
            }
        }

        // Height or vertical speed means the ball is in the air. On the ground with no vertical
        // speed it rolls, and once the ground speed is gone too, the first such tick is recorded
        // as stopTick.
        if (p->pos.y > 0 || p->vel.y != 0) {
            airStep(b, &p->vel, &p->simSpin);
        } else if (p->vel.x != 0 || p->vel.z != 0) {
            pt->flags |= PATHFLAG_ROLLING;
            if (p->rollTick == -1)
                p->rollTick = (int16_t)p->simTick;
            p->vel.x = MATH_fixmul(p->vel.x, b->rollFactor);
            p->vel.z = MATH_fixmul(p->vel.z, b->rollFactor);
            if (std::abs(p->vel.x) < ROLL_STOP_AXIS && std::abs(p->vel.z) < ROLL_STOP_AXIS &&
                (int64_t)p->vel.x * p->vel.x + (int64_t)p->vel.z * p->vel.z < ROLL_STOP_SQUARED)
                p->vel.x = p->vel.z = 0;
        } else if (p->stopTick == -1) {
            p->stopTick = (int16_t)p->simTick;
        }

        // Rolling and resting points have zero vertical velocity, so they carry PATHFLAG_FALLING
        // as well.
        if (p->vel.y <= 0) {
            pt->flags |= PATHFLAG_FALLING;
            if (savedVy > 0) {
                pt->flags |= PATHFLAG_APEX;
                // The next apex of the flight gives the peak height.
                if (p->listCount[BALL_LIST_APEXES] == 0)
                    b->peakHeight = p->pos.y >> 16;
                appendTick(p, BALL_LIST_APEXES, p->simTick);
            }
        }

        // Stored after the collision step and the net hold, so the point is where the ball really
        // ends the tick.
        pt->x = p->pos.x;
        pt->y = p->pos.y;
        pt->z = p->pos.z;
        p->simTick++;
    }
    p->free -= count;
    p->ahead += count;

    if (AI_state.playState == PLAYSTATE_IN_PLAY && b->flightTick > 1 && !validPlayer(b->holder) &&
        p->ahead > RACE_MIN_AHEAD && raceMarker == 0)
        raceMarker = BALL_getHooks()->raceUpdate();
    return count;
}

// ---- playback ----

void BALL_step(BallState *b, int n)
{
    BallPath *p = &b->path;
    const BallHooks *h = BALL_getHooks();
    // Kept from before the loop, because velocity and ground speed are overwritten at each point
    // while the hit events report the values the frame began with.
    const FixVec3 startVelocity = b->velocity;
    const Fixed startGroundSpeed = b->groundSpeed;
    // Only the first BALL_SUBSTEPS positions are kept for the frame; with a larger n the remaining
    // ticks are still played.
    b->subStepCount = n < BALL_SUBSTEPS ? (n < 0 ? 0 : n) : BALL_SUBSTEPS;

    for (int i = 0; i < n; i++) {
        // Nothing predicted (a flight started with no velocity): predict the
        // tick about to be played.
        if (p->ahead <= 0 && BALL_predict(b, p, 1) == 0)
            break;
        // A copy, not a reference: a touch below can start a new flight and overwrite this slot.
        const BallPathPoint pt = p->points[p->readIndex];
        b->fixPrevPos = b->fixPos;
        b->prevPos = whole(b->fixPos);
        b->fixPos = pointPos(pt);
        b->pos = whole(b->fixPos);
        if (i < BALL_SUBSTEPS)
            b->subStepPos[i] = b->pos;
        // The distance really covered in this tick, including any shift by a contact. The path's
        // own vel cannot be used, as it already belongs to the last predicted tick.
        b->velocity = FixVec3{b->fixPos.x - b->fixPrevPos.x, b->fixPos.y - b->fixPrevPos.y,
                              b->fixPos.z - b->fixPrevPos.z};
        b->groundSpeed = groundSpeedOf(b->velocity);

        const uint32_t f = pt.flags;
        const uint32_t kicks = b->kickCount;
        if (!(f & (PATHFLAG_OUT | PATHFLAG_POST | PATHFLAG_BAR | PATHFLAG_WALL | PATHFLAG_NET_ANY)))
            h->checkBallTouches();
        if (b->kickCount != kicks) {
            // A touch started a new flight from this point: its first point
            // is the next one played.
            b->pathFlags = 0;
            // The read index must not advance here, since the ring now belongs to the new flight.
            // The tick is used up all the same.
            continue;
        }
        b->pathFlags = f;

        // Leaving the field of play.
        if (f & (PATHFLAG_OUT | PATHFLAG_NET_LINE)) {
            int ps = AI_state.playState;
            if (ps == PLAYSTATE_IN_PLAY || ps == PLAYSTATE_FREE_KICK || AI_clock.periodKind == PERIOD_SHOOTOUT) {
                AI_teams[0].slots[ROLE_PASS_RECEIVER] = AI_NONE;
                AI_teams[1].slots[ROLE_PASS_RECEIVER] = AI_NONE;
                b->flags |= BALLFLAG_OUT;
                b->flags &= ~BALLFLAG_AT_FEET;
                b->outPoint = b->pos;
                // Pushes the point one unit further from the halfway line: z = -500 becomes -501,
                // and z = 500 becomes 501.
                b->outPoint.z += b->pos.z >= 0 ? 1 : -1;
                if (p->goalTick != -1)
                    b->flags |= BALLFLAG_GOAL;
                h->post(EVENT_BALL_CROSSED_LINE, b, (int)sizeof *b);
            }
        } else {
            b->flags &= ~BALLFLAG_OUT;
        }

        const int attributed = woodworkAttribution(b, f);
        const int32_t attribution[2] = {startGroundSpeed, attributed};

        // Net contact.
        if (f & PATHFLAG_NET_ANY) {
            b->hitKind = lowestNetKind(f);
            // Only the first point of a net contact posts the hit. The state returns to 0 at the
            // first point without a net flag, after which a new contact posts again. While it is
            // nonzero, BALL_update does not treat the ball as carried.
            if (b->hitState == 0) {
                const int32_t hit[7] = {startVelocity.x, startVelocity.y, startVelocity.z,
                                        b->fixPos.x,     b->fixPos.y,     b->fixPos.z,
                                        b->hitKind};
                BALL_postWords(EVENT_BALL_HIT_FRAME, hit, 7);
                BALL_postWords(EVENT_BALL_HIT_FRAME_SFX, attribution, 2);
            }
            b->carrier = AI_NONE;
            if (validPlayer(b->holder))
                BALL_losePossession(b->holder);
            b->hitState = (f & PATHFLAG_IN_NET) ? 2 : 1;
        } else {
            b->hitState = 0;
            b->hitKind = 0;
        }

        // The woodwork.
        const bool dribbleKick =
            validPlayer(b->lastKicker) && AI_players[b->lastKicker].kickState.kickType == 3;
        if (f & PATHFLAG_POST) {
            BALL_postWords(EVENT_BALL_PATH_A, attribution, 2);
            if (dribbleKick)
                h->post(EVENT_DRIBBLE_TOUCH_HIT, nullptr, 0);
        }
        if (f & PATHFLAG_BAR) {
            BALL_postWords(EVENT_BALL_PATH_B, attribution, 2);
            if (dribbleKick)
                h->post(EVENT_DRIBBLE_TOUCH_HIT, nullptr, 0);
        }

        // A wall rebound.
        if (f & PATHFLAG_WALL) {
            b->carrier = AI_NONE;
            b->flags |= BALLFLAG_WALL;
            BALL_postWords(EVENT_BALL_PATH_C, noDetail, 6);
        }

        // A bounce.
        if (f & PATHFLAG_BOUNCE) {
            if (!validPlayer(b->holder) || h->distanceToBall(b->holder) >= HOLDER_BOUNCE_RANGE) {
                BALL_postWords(EVENT_BALL_CONTROLLED, noDetail, 6);
                // The list is advanced before its head is read, so peakHeight moves on to the next
                // apex. If that tick is not among the points ahead, the old height stays.
                dropFirst(p, BALL_LIST_APEXES);
                if (p->listCount[BALL_LIST_APEXES] > 0) {
                    const BallPathPoint *apex = pointOfTick(b, p->lists[BALL_LIST_APEXES][0]);
                    if (apex)
                        b->peakHeight = apex->y >> 16;
                }
                dropFirst(p, BALL_LIST_BOUNCES);
                if (p->listCount[BALL_LIST_BOUNCES] > 0 && !(b->flags & BALLFLAG_KEEP_LANDING)) {
                    // flightTick still names the bounce being played, which is what pointOfTick
                    // needs to find the next landing. BALLFLAG_KEEP_LANDING leaves the landing
                    // point as it was set.
                    int t = p->lists[BALL_LIST_BOUNCES][0];
                    const BallPathPoint *land = pointOfTick(b, t);
                    if (land) {
                        b->landingPoint = WorldPos{land->x >> 16, 0, land->z >> 16};
                        b->arrivalTick = t;
                    }
                }
                b->bounceEvents++;
            } else {
                // At the holder's feet the ball does not bounce: it goes on
                // flat from here.
                b->velocity.y = 0;
                BALL_startFlight(p, b->velocity.x, 0, b->velocity.z, b->spin, 10);
                b->bounceEvents++;
                // The new flight has reset the ring and flightTick, so the bookkeeping at the end
                // of the loop would skip its first point.
                continue;
            }
        }

        if (f & PATHFLAG_ROLLING)
            b->peakHeight = 0;

        // The low point moves on to the next crossing of height 76.
        while (p->listCount[BALL_LIST_CROSS_76] > 0 && b->lowTick >= 0 && b->lowTick < b->flightTick) {
            dropFirst(p, BALL_LIST_CROSS_76);
            if (p->listCount[BALL_LIST_CROSS_76] == 0) {
                b->lowTick = -1;
                break;
            }
            int t = p->lists[BALL_LIST_CROSS_76][0];
            const BallPathPoint *low = pointOfTick(b, t);
            b->lowPoint = low ? WorldPos{low->x >> 16, low->y >> 16, low->z >> 16} : whole(b->stepStartPos);
            b->lowTick = t;
        }

        // The point is played.
        p->readIndex = p->readIndex >= N - 1 ? 0 : p->readIndex + 1;
        p->ahead--;
        p->free++;
        if (p->ahead <= 0)
            resetRing(p);
        b->flightTick++;
    }

    // With no landing left ahead, or none known yet (-1), the landing point follows the ball.
    if (b->arrivalTick < b->flightTick && !(b->flags & BALLFLAG_KEEP_LANDING))
        b->landingPoint = b->pos;
    if (!(b->flags & BALLFLAG_AT_FEET))
        BALL_advanceRoll(b, n);
}

void BALL_update()
{
    BallState &b = BALL_state;
    int n = AI_clock.ticksThisFrame;
    if (n <= 0)
        return;
    // Must be saved before BALL_step moves the ball; the step also falls back on it for the low
    // point.
    b.stepStartPos = b.fixPos;
    if ((b.flags & BALLFLAG_CARRIED) && b.hitState == 0) {
        // The zero velocity clears the old path without predicting, so the ring holds just the n
        // carry points that are played at once.
        BALL_startFlight(&b.path, 0, 0, 0, 0, 0);
        BALL_moveToCarryPoint(&b, &b.path, n);
        carriedSteps++;
        BALL_step(&b, n);
        // The flag lasts for one frame: unless it is set again, the next update takes the
        // free-flight route and resets carriedSteps.
        b.flags &= ~BALLFLAG_CARRIED;
    } else {
        carriedSteps = 0;
        // Adds up to eight ticks for each one played, so the path grows until the ring is full.
        // With n = 2, up to 16 points are added and 2 consumed.
        BALL_predict(&b, &b.path, 8 * n);
        BALL_step(&b, n);
    }
}

void BALL_moveToCarryPoint(BallState *b, BallPath *p, int n)
{
    FixVec3 v{0, 0, 0};
    if (carriedSteps > 0 && n > 0) {
        // The reciprocal of n spreads the remaining distance over the frame's ticks. With n = 2,
        // an x offset of 20 units gives 10 a tick; an offset of 40 would give 20 and is limited to
        // 15, so the ball lags behind and catches up over later frames.
        Fixed r = MATH_fixrecip(n * ONE);
        v.x = MATH_clamp(MATH_fixmul(b->carryPoint.x - b->fixPos.x, r), -15 * ONE, 15 * ONE);
        v.y = MATH_clamp(MATH_fixmul(b->carryPoint.y - b->fixPos.y, r), -10 * ONE, 10 * ONE);
        v.z = MATH_clamp(MATH_fixmul(b->carryPoint.z - b->fixPos.z, r), -15 * ONE, 15 * ONE);
        Fixed len = GEOM_length3(&v);
        if (len > 30 * ONE) {
            Fixed s = MATH_fixdiv(30 * ONE, len);
            v.x = MATH_fixmul(v.x, s);
            v.y = MATH_fixmul(v.y, s);
            v.z = MATH_fixmul(v.z, s);
        }
    }
    b->velocity = v;
    b->groundSpeed = groundSpeedOf(v);
    p->vel = v;
    int count = n < p->free ? n : p->free;
    // Like the loop in BALL_predict but without drag, gravity or rolling, so the ball moves in a
    // straight line unless a collision changes it.
    for (int i = 0; i < count; i++) {
        BallPathPoint *pt = nextWritePoint(p);
        p->prev = p->pos;
        p->pos.x += p->vel.x;
        p->pos.y += p->vel.y;
        p->pos.z += p->vel.z;
        refreshAbs(p);
        BALL_collide(b, p, pt);
        pt->x = p->pos.x;
        pt->y = p->pos.y;
        pt->z = p->pos.z;
        p->simTick++;
    }
    if (count > 0) {
        p->free -= count;
        p->ahead += count;
    }
}

// ---- ring arithmetic ----

int BALL_getPathTickOfIndex(const BallPath *path, int index)
{
    // Counts from 1 for the next point to play: with readIndex 5, slot 7 is tick 3. Slots beyond
    // the predicted points give -1.
    int t = wrap(index - path->readIndex) + 1;
    return t > path->ahead ? -1 : t;
}

int BALL_getPathIndex(const BallPath *path, int offset)
{
    // The offset counts from 0 at the read index, unlike pointAhead, which counts from 1.
    if (offset > path->simTick)
        return -1;
    int i = path->readIndex + offset;
    if (i >= N)
        i -= N;
    return i < 0 || i >= N ? -1 : i;
}

// ---- points by flight tick ----

int BALL_getPathPointFixed(int t, FixVec3 *point, int *ticksAhead, uint32_t *flags)
{
    const BallState &b = BALL_state;
    // Tick -1 is the mark for an unknown tick in the path fields, so such a value can be passed in
    // directly and simply fails.
    const BallPathPoint *pt = t == -1 ? nullptr : pointOfTick(&b, t);
    if (!pt)
        return 0;
    if (point)
        *point = pointPos(*pt);
    if (ticksAhead)
        *ticksAhead = t - b.flightTick;
    if (flags)
        *flags = pt->flags;
    return 1;
}

int BALL_getPathPoint(int t, WorldPos *point, int *ticksAhead, uint32_t *flags)
{
    FixVec3 f;
    if (!BALL_getPathPointFixed(t, &f, ticksAhead, flags))
        return 0;
    if (point)
        *point = whole(f);
    return 1;
}

// ---- points by ticks ahead ----

int BALL_getPathSample(int n, int extend, FixVec3 *velocity, WorldPos *point, uint32_t *flags)
{
    BallState &b = BALL_state;
    if (n < 0)
        return 0;
    if (n == 0) {
        if (velocity)
            *velocity = b.velocity;
        if (point)
            *point = b.pos;
        if (flags)
            *flags = b.pathFlags;
        return 2;
    }
    if (!ensureAhead(n, extend))
        return 0;
    const BallPathPoint *pt = pointAhead(b.path, n);
    // The velocity of a point is its distance from the one before. For n = 1 that is the ball's
    // present position, because the played point has already left the ring.
    FixVec3 before = n == 1 ? b.fixPos : pointPos(*pointAhead(b.path, n - 1));
    if (velocity)
        *velocity = FixVec3{pt->x - before.x, pt->y - before.y, pt->z - before.z};
    if (point)
        *point = WorldPos{pt->x >> 16, pt->y >> 16, pt->z >> 16};
    if (flags)
        *flags = pt->flags;
    return 2;
}

int BALL_getPathVelocity(int n, int extend, FixVec3 *velocity)
{
    return BALL_getPathSample(n, extend, velocity, nullptr, nullptr);
}

int BALL_getPathPosition(int n, int extend, WorldPos *point, uint32_t *flags)
{
    const BallState &b = BALL_state;
    // The position is filled in even when the call fails, so a caller that ignores the result
    // still gets the ball's current place. The flags are left untouched on failure.
    if (n <= 0) {
        if (point)
            *point = b.pos;
        if (n < 0)
            return 0;
        if (flags)
            *flags = b.pathFlags;
        return 2;
    }
    if (BALL_getPathSample(n, extend, nullptr, point, flags))
        return 2;
    if (point)
        *point = b.pos;
    return 0;
}

int BALL_getPathPeakHeight(int n, int extend, int32_t *height)
{
    const BallState &b = BALL_state;
    // Fly on from the point until the vertical velocity turns. At n = 0 the
    // point is where the ball is now: the caller always gets a height.
    // At n = 0 the flight goes on from where the ball is, at its current
    // velocity; from a path point, at the velocity its sample gives after
    // one more tick of drag and gravity.
    Fixed y, vy;
    if (n == 0) {
        y = b.fixPos.y;
        vy = b.velocity.y;
    } else {
        FixVec3 v;
        if (!BALL_getPathSample(n, extend, &v, nullptr, nullptr))
            return 0;
        y = pointAhead(b.path, n)->y;
        vy = v.y - MATH_fixmul(v.y, b.dragY) + b.gravityFixed;
    }
    // Flies on without collisions, so a bar or net in the way does not lower the result. The ring
    // is not extended here, and the iteration limit bounds the work. If the ball is already
    // falling, the height of the starting point is returned.
    for (int i = 0; i < 2 * N && vy > 0; i++) {
        y += vy;
        vy = vy - MATH_fixmul(vy, b.dragY) + b.gravityFixed;
    }
    if (height)
        *height = y >> 16;
    return 2;
}

namespace {

// Future queries stop at the end of the motion when it is known.
int clampFuture(int n)
{
    const BallState &b = BALL_state;
    bool still = b.velocity.x == 0 && b.velocity.y == 0 && b.velocity.z == 0 && b.pos.y == 0;
    if (b.path.stopTick != -1 || still) {
        // This is ahead minus 1. With simTick 100 and flightTick 40, a request for 200 ticks
        // becomes 59, where a stopped ball lies anyway. If nothing is predicted the result would
        // be -1, and 0 gives the current state instead.
        int last = b.path.simTick - b.flightTick - 1;
        if (n > last)
            n = last;
        if (n < 0)
            n = 0;
    }
    return n;
}

} // namespace

int BALL_getFuturePosition(int n, WorldPos *point, uint32_t *flags)
{
    return BALL_getPathPosition(clampFuture(n), 1, point, flags);
}

int BALL_getFutureVelocity(int n, FixVec3 *velocity)
{
    return BALL_getPathVelocity(clampFuture(n), 1, velocity);
}

int BALL_getFuturePeakHeight(int n, int32_t *height)
{
    return BALL_getPathPeakHeight(clampFuture(n), 1, height);
}

// ---- predicted points ----

int BALL_getPredictedTick(int kind)
{
    BallState &b = BALL_state;
    int *value = predictedTickField(b, kind);
    if (!value)
        return -1;
    extendUntilKnown(b, value);
    return *value;
}

int BALL_ticksUntil(int kind)
{
    // Returns -1 both for an unknown tick and for one already played; 0 means the next point to be
    // played.
    const int t = BALL_getPredictedTick(kind);
    if (t < 0)
        return -1;
    const int left = t - BALL_state.flightTick;
    return left < 0 ? -1 : left;
}

void BALL_getPredictedPoint(int kind, WorldPos *out)
{
    BallState &b = BALL_state;
    int *value = predictedTickField(b, kind);
    if (!value || !out)
        return;
    // The point is copied even if the tick is still unknown after extending. A caller that needs
    // to tell the difference must ask BALL_getPredictedTick.
    extendUntilKnown(b, value);
    *out = kind == BALL_POINT_DESCENT ? b.descentPoint : kind == BALL_POINT_LOW ? b.lowPoint : b.landingPoint;
}

int BALL_getNextCrossingTick(int list, int tick)
{
    if (list < 0 || list >= BALL_TICK_LISTS)
        return -1;
    const BallPath &p = BALL_state.path;
    for (int i = 0; i < p.listCount[list]; i++)
        if (p.lists[list][i] > tick)
            return p.lists[list][i];
    return -1;
}

// ---- path searches ----

namespace {

// Only the sign of the distance matters, so the normal need not have unit length.
int sideOf(const FixVec3 &point)
{
    int64_t d = (int64_t)(point.x - plane.origin.x) * plane.normal.x +
                (int64_t)(point.y - plane.origin.y) * plane.normal.y +
                (int64_t)(point.z - plane.origin.z) * plane.normal.z;
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

} // namespace

void BALL_beginPlaneSearch(const WorldPos *point, const FixVec3 *normal)
{
    plane.origin = FixVec3{(Fixed)((uint32_t)point->x << 16), (Fixed)((uint32_t)point->y << 16),
                           (Fixed)((uint32_t)point->z << 16)};
    plane.normal = *normal;
    // Halving all three components keeps the direction and leaves room in the 64-bit sum of
    // products in sideOf. A normal of (3, 0, 1) becomes (1.5, 0, 0.5) and then (0.75, 0, 0.25).
    while (std::abs(plane.normal.x) > ONE || std::abs(plane.normal.y) > ONE || std::abs(plane.normal.z) > ONE) {
        plane.normal.x >>= 1;
        plane.normal.y >>= 1;
        plane.normal.z >>= 1;
    }
    plane.side = sideOf(BALL_state.fixPos);
    plane.cursor = 0;
}

// Reports the last point before the ball changes sides, so ticksAhead 0 means its current
// position. The search does not extend the path. The cursor counts from the current position, so a
// search should be finished before BALL_step plays more points.
int BALL_nextPlaneCrossing(WorldPos *point, int *ticksAhead, uint32_t *flags, int *fromPositive)
{
    const BallState &b = BALL_state;
    const BallPath &p = b.path;
    for (int k = plane.cursor + 1; k <= p.ahead && k <= N; k++) {
        const BallPathPoint *pt = pointAhead(p, k);
        int s = sideOf(pointPos(*pt));
        // Points exactly on the plane are passed over, so touching it and turning back is no
        // crossing. A search that starts on the plane takes the first side it meets as its
        // starting side.
        if (s == 0)
            continue;
        if (plane.side == 0) {
            plane.side = s;
            continue;
        }
        if (s == plane.side)
            continue;
        const FixVec3 before = k == 1 ? b.fixPos : pointPos(*pointAhead(p, k - 1));
        if (point)
            *point = whole(before);
        if (ticksAhead)
            *ticksAhead = k - 1;
        if (flags)
            *flags = k == 1 ? b.pathFlags : pointAhead(p, k - 1)->flags;
        if (fromPositive)
            *fromPositive = plane.side > 0;
        plane.side = s;
        plane.cursor = k;
        return 1;
    }
    plane.cursor = p.ahead;
    return 0;
}

void BALL_beginHeightSearch(int32_t height)
{
    heightSearch.height = (Fixed)((uint32_t)height << 16);
    heightSearch.cursor = 0;
}

// Continues from the cursor like the plane search, but reports whichever of the two points around
// the crossing is nearer in height, the later one on a tie. For height 76, a step from 70 to 79
// reports the later point and one from 74 to 80 the earlier.
int BALL_nextHeightCrossing(WorldPos *point, int *ticksAhead, uint32_t *flags)
{
    const BallState &b = BALL_state;
    const BallPath &p = b.path;
    const Fixed h = heightSearch.height;
    int k0 = heightSearch.cursor;
    Fixed prevY = k0 == 0 ? b.fixPos.y : pointAhead(p, k0)->y;
    for (int k = k0 + 1; k <= p.ahead && k <= N; k++) {
        const BallPathPoint *pt = pointAhead(p, k);
        // A point exactly at the height counts as above it: rising to it is a crossing, while
        // falling to it is not until the ball goes lower.
        if ((prevY >= h) != (pt->y >= h)) {
            heightSearch.cursor = k;
            int64_t dPrev = std::abs((int64_t)prevY - h);
            int64_t dCur = std::abs((int64_t)pt->y - h);
            if (dPrev < dCur) {
                if (point)
                    *point = k == 1 ? b.pos : whole(pointPos(*pointAhead(p, k - 1)));
                if (ticksAhead)
                    *ticksAhead = k - 1;
                if (flags)
                    *flags = k == 1 ? b.pathFlags : pointAhead(p, k - 1)->flags;
            } else {
                if (point)
                    *point = whole(pointPos(*pt));
                if (ticksAhead)
                    *ticksAhead = k;
                if (flags)
                    *flags = pt->flags;
            }
            return 1;
        }
        prevY = pt->y;
    }
    // All predicted points have been checked, so a further call looks only at points added since.
    heightSearch.cursor = p.ahead;
    return 0;
}
