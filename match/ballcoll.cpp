/*
 * Resolves what a predicted ball hits during one tick: ground, pitch walls, posts, bar, nets and
 * the surround behind the lines. BALL_collide gathers candidate contacts as fractions of the tick,
 * lets the earliest one act on position and velocity, then marks lines, areas and net flags on the
 * path point. A ball caught by a net enters a held state, and BALL_netHold then slows it and pulls
 * it to a target until it comes back through the surface. BALL_initGoalGeometry must have set the
 * net planes before either is used. Heights refer to the bottom of the ball, so the planes allow
 * for its size.
 */
#include "match/ballcoll.h"

#include <cstdlib>

#include "cmn/math.h"
#include "match/ballmath.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/options.h"

namespace {

constexpr Fixed ONE = FIXED_ONE;
// One more than a full tick, so that a contact at exactly the end of the tick still beats it in
// candidate().
constexpr Fixed NO_CONTACT = ONE + 1; // the best fraction before any contact
constexpr Fixed LOSS_BOARDS = 39321;  // 0.6
constexpr Fixed NET_DAMP = 9830;      // 0.15
constexpr Fixed NET_LIMIT = 16384;    // 0.25

// Candidate contacts of one tick.
enum {
    // These numbers are private to the tick and differ from the NET_ surfaces stored in the path;
    // respond() translates, for instance HIT_BACK_INSIDE 7 to NET_BACK_INSIDE 4.
    HIT_NONE = 0,
    HIT_POST = 1,
    HIT_BAR = 2,
    HIT_SIDE_WALL = 3,
    HIT_END_WALL = 4,
    HIT_ROOF_INSIDE = 5,
    HIT_SIDE_INSIDE = 6,
    HIT_BACK_INSIDE = 7,
    HIT_ROOF_OUTSIDE = 8,
    HIT_SIDE_OUTSIDE = 9,
    HIT_BACK_OUTSIDE = 10,
};

// Zero until BALL_initGoalGeometry fills it, and compared with absolute z so that one set serves
// both goals.
BallNetPlanes planes = {};
BallBoardsCallback boardsCallback = nullptr;
// Net contact flags remembered across the ticks of a net contact.
uint32_t contactMemory = 0;

Fixed fx(int32_t units)
{
    return (Fixed)((uint32_t)units << 16);
}

// Zero counts as positive, so a product with this sign never collapses to 0.
int sgn(Fixed v)
{
    return v < 0 ? -1 : 1;
}



// The fraction of the tick (16.16) at which a coordinate moving from a to b
// reaches the plane p, or -1 when it does not get there this tick or does
// not move across it.
Fixed planeFraction(Fixed a, Fixed b, Fixed p)
{
    // Widened to 64 bits, as the difference and its product with 65536 can exceed 32. Moving from
    // 10 to 20 past a plane at 15 gives 32768, half a tick.
    int64_t across = (int64_t)b - a;
    if (across == 0)
        return -1;
    int64_t t = ((int64_t)p - a) * 65536 / across;
    if (t < 0 || t > ONE)
        return -1;
    return (Fixed)t;
}

// The same, only for a coordinate that goes from below p to p or above.
Fixed planeUp(Fixed a, Fixed b, Fixed p)
{
    // A coordinate that starts exactly on the plane does not count, so a ball left on a plane is
    // not reported as hitting it again.
    return a < p && b >= p ? planeFraction(a, b, p) : -1;
}

// The same, only from above p to p or below.
Fixed planeDown(Fixed a, Fixed b, Fixed p)
{
    return a > p && b <= p ? planeFraction(a, b, p) : -1;
}

Fixed lerp(Fixed a, Fixed b, Fixed t)
{
    return a + MATH_fixmul(b - a, t);
}

// Working data of one tick: the ball, its path, the point being written, and the earliest contact
// found so far in best and kind.
struct Tick {
    BallState *b;
    BallPath *p;
    BallPathPoint *pt;
    const PitchGeometry &g;
    Fixed best;
    int kind;
    int simTick;
};

// Rejects the -1 of a miss. The comparison is strict, so on a tie the candidate offered first wins
// and the order of the calls matters.
void candidate(Tick &k, int kind, Fixed t)
{
    if (t >= 0 && t < k.best) {
        k.best = t;
        k.kind = kind;
    }
}

// Looks at the two ends of a movement, not at what lies between them; callers widen the range to
// allow for this.
bool either(Fixed a, Fixed b, Fixed lo, Fixed hi)
{
    return (a >= lo && a <= hi) || (b >= lo && b <= hi);
}

// A crossing of height h this tick: flag, tick list, and for the first two
// crossings on the way down the predicted point.
void heightCrossing(Tick &k, Fixed h, uint32_t flag, int list, WorldPos *point, int32_t *tick)
{
    Fixed py = k.p->prev.y, y = k.p->pos.y;
    bool up = py < h && y >= h;
    bool down = py > h && y <= h;
    if (!up && !down)
        return;
    k.pt->flags |= flag;
    // Crossings up and down share one count. A ball launched from below goes up at count 0 and
    // comes down at count 1, one launched from above comes down at count 0, and either way it is
    // the first descent that is stored.
    int before = k.p->listCount[list];
    if (before < BALL_TICK_LIST_MAX)
        k.p->lists[list][k.p->listCount[list]++] = (int16_t)k.simTick;
    if (before < 2 && down) {
        *point = WorldPos{k.p->pos.x >> 16, k.p->pos.y >> 16, k.p->pos.z >> 16};
        *tick = k.simTick;
    }
}

// Acts only below the ground, so a ball at exactly height 0 rolls on without a bounce.
void groundBounce(Tick &k)
{
    BallPath *p = k.p;
    BallState *b = k.b;
    if (p->pos.y >= 0)
        return;
    k.pt->flags |= PATHFLAG_BOUNCE;
    p->pos.y = 0;
    if (p->listCount[BALL_LIST_BOUNCES] < BALL_TICK_LIST_MAX) {
        // The landing point belongs to the first bounce, and BALLFLAG_KEEP_LANDING protects one
        // that is already set. The vector below starts at the ball's current position, not at the
        // launch.
        if (p->listCount[BALL_LIST_BOUNCES] == 0 && !(b->flags & BALLFLAG_KEEP_LANDING)) {
            b->landingPoint = WorldPos{p->pos.x >> 16, 0, p->pos.z >> 16};
            b->arrivalTick = k.simTick;
            GeomVector v;
            GEOM_vectorApprox(&b->pos, &b->landingPoint, &v);
            b->landingVector[0] = v.dist;
            b->landingVector[1] = v.dx;
            b->landingVector[2] = v.dz;
        }
        p->lists[BALL_LIST_BOUNCES][p->listCount[BALL_LIST_BOUNCES]++] = (int16_t)k.simTick;
    }
    p->vel.x = MATH_fixmul(p->vel.x, b->bounceXZ);
    p->vel.z = MATH_fixmul(p->vel.z, b->bounceXZ);
    // The restitution f² grows with the impact speed: slow balls hardly bounce.
    Fixed a = std::abs(p->vel.y);
    // With s = 1.5 times the impact speed, f is s / (s + 1). An impact at 2 gives s = 3, f = 0.75
    // and a rebound of 2 * 0.5625 = 1.125; one at 0.5 rebounds at only about 0.09.
    Fixed s = MATH_fixmul(a, ONE + ONE / 2);
    Fixed f = MATH_fixdiv(s, s + ONE);
    p->vel.y = -MATH_fixmul(p->vel.y, MATH_fixmul(f, f));
    // Cuts off the endless run of ever smaller bounces.
    if (p->vel.y < 3276) // 0.05
        p->vel.y = 0;
}

// Keeps a ball in the net from leaving through a surface other than the one it touched: the roof
// limits x and z, the back x, the sides y and z. Motion further outward turns round at a quarter
// of its speed, so 8 becomes -2. Contacts from outside the goal are left alone.
void netVelocityLimits(Tick &k)
{
    BallPath *p = k.p;
    const Fixed side = fx(k.g.goalHalfWidth + k.g.postWidth / 2 - k.b->radius); // 199
    const Fixed roof = fx(k.g.barWidth / 2 + k.g.goalHeight - 2 * k.b->radius);  // 125
    int c = p->netContact;
    if (c < NET_ROOF_INSIDE || c > NET_BACK_INSIDE)
        return;
    auto limitX = [&]() {
        if (p->absX >= side && sgn(p->vel.x) == sgn(p->pos.x) && p->vel.x != 0)
            p->vel.x = -MATH_fixmul(p->vel.x, NET_LIMIT);
    };
    auto limitZ = [&]() {
        if (p->absZ >= planes.backInTop && sgn(p->vel.z) == sgn(p->pos.z) && p->vel.z != 0)
            p->vel.z = -MATH_fixmul(p->vel.z, NET_LIMIT);
    };
    if (c == NET_ROOF_INSIDE) {
        limitX();
        limitZ();
    } else if (c == NET_BACK_INSIDE) {
        limitX();
    } else {
        if (p->pos.y >= roof && p->vel.y > 0)
            p->vel.y = -MATH_fixmul(p->vel.y, NET_LIMIT);
        limitZ();
    }
}

// Records one goal per path, at the first tick that qualifies. A ball that has already met the
// surround cannot score, nor one that went out ten or more ticks ago: with outTick 100, tick 109
// still counts and tick 110 does not.
void markGoal(Tick &k)
{
    BallPath *p = k.p;
    BallState *b = k.b;
    if (p->goalTick != -1)
        return;
    if (p->boardsTick != -1 && p->boardsTick <= k.simTick)
        return;
    if (p->outTick != -1 && k.simTick >= p->outTick + 10)
        return;
    k.pt->flags |= PATHFLAG_GOAL | PATHFLAG_OUT;
    p->goalTick = (int16_t)k.simTick;
    if (b->lastKicker >= 0 && b->lastKicker < AI_PLAYERS) {
        int side = AI_teams[AI_players[b->lastKicker].team & 1].side;
        // A goal at positive z belongs to side 1, so a kicker whose team has side 0 gets the flag
        // there.
        if (side != (p->pos.z > 0 ? 1 : 0))
            b->flags |= BALLFLAG_KICKER_SCORED;
    }
}

// The net-depth rule for the target of a side-net contact.
Fixed netDepthTarget(Tick &k, Fixed contactZ)
{
    // Looks 7.5 ticks ahead along z, then keeps the target between the goal line and the back of
    // the net. From 5 units behind the line at speed 2 toward the pitch, the guess lies 10 units
    // in front of it, and the target becomes 2 units behind it. It needs the velocity before the
    // net damps it.
    Fixed t = contactZ + MATH_fixmul(k.p->vel.z, 7 * ONE + ONE / 2);
    Fixed hl = fx(k.g.halfLength);
    if (std::abs(t) > planes.backInBottom)
        return sgn(contactZ) * (planes.backInBottom - 2 * ONE);
    if (std::abs(t) < hl)
        return sgn(contactZ) * (hl + 2 * ONE);
    return t;
}

// Saves the position before contact, whose sign of z later tells BALL_netHold which goal this is,
// and puts the path into the held state.
void enterNet(Tick &k, int contact, uint32_t hitFlag)
{
    BallPath *p = k.p;
    p->netEntryPrev = p->prev;
    p->netContact = contact;
    p->netState = NETSTATE_HELD;
    k.pt->flags |= hitFlag | PATHFLAG_IN_NET;
}

// The landing point follows the target, so readers of the prediction see where the net leads the
// ball.
void setNetTarget(Tick &k, const FixVec3 &target)
{
    k.p->netTarget = target;
    k.b->landingPoint = WorldPos{target.x >> 16, target.y >> 16, target.z >> 16};
}

void mirror(Fixed *u, Fixed *w, Fixed nu, Fixed nw, Fixed speedScale)
{
    // Outgoing direction: the reversed incoming direction mirrored about the
    // normal (fine angles, 65536 to a turn).
    int32_t normal = MATH_atan2fine(nu, nw);
    int32_t reversed = MATH_atan2fine(*u, *w) + FINE_TURN / 2;
    // With the normal at 0 and the ball heading 40000, the reversed heading is 72768 and the
    // result 58304; the mask also wraps negative angles.
    int32_t out = (2 * normal - reversed) & (FINE_TURN - 1);
    // Measured before the components are overwritten below, which it depends on.
    Fixed speed = MATH_fixmul(speedScale, BALL_fixLength2(*u, *w));
    Fixed s, c;
    MATH_sincosfine(out, &s, &c);
    *u = MATH_fixmul(speed, s);
    *w = MATH_fixmul(speed, c);
}

// The contact point of a plane lies on the plane: the interpolation may
// leave it a fraction of a unit to either side.
void snapToPlane(Tick &k, FixVec3 &c)
{
    const PitchGeometry &g = k.g;
    const int r = k.b->radius;
    switch (k.kind) {
    case HIT_SIDE_WALL:
        // The two wall planes here must equal those tested in BALL_collide, or a rebound would be
        // moved off its wall.
        c.x = sgn(c.x) * fx(g.halfWidth - r - 1);
        break;
    case HIT_END_WALL:
        c.z = sgn(c.z) * fx(g.halfLength - r - 1);
        break;
    case HIT_ROOF_INSIDE:
        c.y = fx(g.barWidth / 2 + g.goalHeight - 2 * r);
        break;
    case HIT_SIDE_INSIDE:
        c.x = sgn(c.x) * fx(g.postWidth / 2 + g.goalHalfWidth - r);
        break;
    case HIT_BACK_INSIDE:
        c.z = sgn(c.z) * planes.backInTop;
        break;
    case HIT_ROOF_OUTSIDE:
        c.y = fx(g.goalHeight + g.barWidth / 2);
        break;
    case HIT_SIDE_OUTSIDE:
        c.x = sgn(c.x) * fx(g.postWidth / 2 + g.goalHalfWidth + r);
        break;
    case HIT_BACK_OUTSIDE:
        c.z = sgn(c.z) * planes.backOutBottom;
        break;
    // Post and bar are round, so their contact point stays as interpolated.
    default:
        break;
    }
}

// Puts the ball at the contact point and drops the rest of the tick's travel, then changes
// velocity by the kind of contact. absX and absZ still describe the end of the tick without
// contact while this runs; BALL_collide refreshes them afterwards.
void respond(Tick &k, FixVec3 contact)
{
    BallPath *p = k.p;
    BallState *b = k.b;
    const PitchGeometry &g = k.g;
    snapToPlane(k, contact);
    const Fixed postZ = sgn(contact.z) * fx(g.halfLength - g.postWidth / 2);
    FixVec3 &v = p->vel;
    p->pos = contact;

    switch (k.kind) {
    case HIT_POST: {
        if (p->frameHitTick == -1)
            p->frameHitTick = (int16_t)k.simTick;
        k.pt->flags |= PATHFLAG_POST;
        Fixed postX = sgn(contact.x) * fx(g.goalHalfWidth + g.postWidth / 2);
        // The normal runs from the post's axis to the ball, in the ground plane, so a glancing hit
        // turns the ball aside rather than straight back.
        mirror(&v.x, &v.z, contact.x - postX, contact.z - postZ, ONE / 2);
        v.y /= 2;
        break;
    }
    case HIT_BAR: {
        if (p->frameHitTick == -1)
            p->frameHitTick = (int16_t)k.simTick;
        k.pt->flags |= PATHFLAG_BAR;
        // The bar's centre lowered by the radius, because y is the bottom of the ball and the
        // normal must run between centres.
        Fixed barY = fx(g.goalHeight + g.barWidth / 2 - b->radius);
        mirror(&v.y, &v.z, contact.y - barY, contact.z - postZ, ONE / 2);
        v.x = MATH_fixmul(v.x, 49152);
        break;
    }
    case HIT_SIDE_WALL:
    case HIT_END_WALL: {
        k.pt->flags |= PATHFLAG_WALL;
        Fixed &c = k.kind == HIT_SIDE_WALL ? v.x : v.z;
        c = -MATH_fixmul(c, 49152);
        // A carried ball comes off the wall at no more than 5 per tick: an incoming 8 gives -6,
        // which is held at -5.
        if (b->flags & BALLFLAG_CARRIED)
            c = MATH_clamp(c, -5 * ONE, 5 * ONE);
        break;
    }
    case HIT_ROOF_INSIDE:
        enterNet(k, NET_ROOF_INSIDE, PATHFLAG_NET_KIND1);
        v.y = 0;
        markGoal(k);
        setNetTarget(k, FixVec3{contact.x, 0, contact.z});
        // Needs the surface that enterNet has just stored, so it cannot move above that call.
        netVelocityLimits(k);
        p->pos.y = contact.y - ONE;
        v.x >>= 1;
        v.z >>= 1;
        break;
    case HIT_SIDE_INSIDE:
    case HIT_SIDE_OUTSIDE: {
        bool inside = k.kind == HIT_SIDE_INSIDE;
        bool same = (contact.x < 0) == (contact.z < 0);
        // Equal signs of x and z select the second of the two side kinds: inside, 3 instead of 2,
        // with path flag 0x40000.
        int contactKind = (inside ? NET_SIDE_INSIDE : NET_SIDE_OUTSIDE) + (same ? 1 : 0);
        // A side net counts as a goal only if both ends of the tick lie short of the back plane.
        if (inside && p->absZ < planes.backInTop && p->absPrevZ < planes.backInTop)
            markGoal(k);
        enterNet(k, contactKind, PATHFLAG_NET_KIND1 << (contactKind - 1));
        // Taken before the damping below, since the target depends on the speed at which the ball
        // came in.
        setNetTarget(k, FixVec3{contact.x, 0, netDepthTarget(k, contact.z)});
        if (inside)
            netVelocityLimits(k);
        v.x = -MATH_fixmul(v.x, NET_DAMP);
        v.y = MATH_fixmul(v.y, NET_DAMP);
        v.z = MATH_fixmul(v.z, NET_DAMP);
        // Off the net: inside toward the goal's centre, outside away from it.
        p->pos.x += (inside ? -1 : 1) * sgn(contact.x) * ONE;
        break;
    }
    case HIT_BACK_INSIDE: {
        enterNet(k, NET_BACK_INSIDE, PATHFLAG_NET_KIND1 << (NET_BACK_INSIDE - 1));
        markGoal(k);
        const Fixed side = fx(g.goalHalfWidth + g.postWidth / 2 - b->radius);
        // Aims at where the ball would drift in five ticks, using the undamped sideways speed; a
        // drift past the side net is brought back to 183.
        Fixed tx = contact.x + v.x * 5;
        if (std::abs(tx) > side)
            tx = sgn(v.x) * fx(183);
        setNetTarget(k, FixVec3{tx, 0, contact.z});
        netVelocityLimits(k);
        v.z = -MATH_fixmul(v.z, NET_DAMP);
        v.x = MATH_fixmul(v.x, NET_DAMP);
        v.y = MATH_fixmul(v.y, NET_DAMP);
        p->pos.z -= sgn(contact.z) * ONE;
        break;
    }
    case HIT_ROOF_OUTSIDE:
        enterNet(k, NET_ROOF_OUTSIDE, PATHFLAG_NET_KIND1 << (NET_ROOF_OUTSIDE - 1));
        // The target lies 6 units below the roof. Velocity stays as it is here, because
        // BALL_netHold works out the bounce or sag on top of the net.
        setNetTarget(k, FixVec3{contact.x, contact.y - 6 * ONE, contact.z});
        break;
    case HIT_BACK_OUTSIDE:
        enterNet(k, NET_BACK_OUTSIDE, PATHFLAG_NET_KIND1 << (NET_BACK_OUTSIDE - 1));
        setNetTarget(k, FixVec3{contact.x, 0, sgn(contact.z) * planes.backOutBottom});
        v.z = -MATH_fixmul(v.z, NET_DAMP);
        v.x = MATH_fixmul(v.x, NET_DAMP);
        v.y = MATH_fixmul(v.y, NET_DAMP);
        p->pos.z += sgn(contact.z) * ONE;
        break;
    default:
        break;
    }
}

// Offers contacts with the frame, the inside of the goal and its outside, in that order. Absolute
// x and z let one set of tests serve both goals and both posts.
void frameAndNets(Tick &k)
{
    BallPath *p = k.p;
    const PitchGeometry &g = k.g;
    const int r = k.b->radius;
    const Fixed hl = fx(g.halfLength);
    const Fixed ax = p->absX, apx = p->absPrevX, az = p->absZ, apz = p->absPrevZ;
    const Fixed y = p->pos.y, py = p->prev.y;
    const Fixed dx = p->pos.x - p->prev.x, dy = p->pos.y - p->prev.y, dz = p->pos.z - p->prev.z;
    const Fixed sideIn = fx(g.postWidth / 2 + g.goalHalfWidth - r);  // 199
    const Fixed sideOut = fx(g.postWidth / 2 + g.goalHalfWidth + r); // 213
    const Fixed roofIn = fx(g.barWidth / 2 + g.goalHeight - 2 * r);  // 125
    const Fixed roofOut = fx(g.goalHeight + g.barWidth / 2);         // 139
    const Fixed barAxis = fx(g.goalHeight + g.barWidth / 2 - r);     // 132
    const Fixed frameR = fx(g.postWidth / 2 + r);                    // 12

    // Posts and bar.
    if (either(az, apz, fx(g.halfLength - g.postWidth - r - 10), fx(g.halfLength + r + 10)) &&
        (ax <= fx(r + g.postWidth + 10 + g.goalHalfWidth) || apx <= fx(r + g.postWidth + 10 + g.goalHalfWidth))) {
        const Fixed postZ = sgn(p->pos.z) * fx(g.halfLength - g.postWidth / 2);
        if ((ax >= fx(g.goalHalfWidth - r - 10) || apx >= fx(g.goalHalfWidth - r - 10)) &&
            (y <= barAxis || py <= barAxis)) {
            const Fixed postX = sgn(p->pos.x) * fx(g.goalHalfWidth + g.postWidth / 2);
            // Seen from above, the ball's centre moves toward a circle of post half width plus
            // ball radius, 12 units. The centre is given relative to the start of the tick.
            candidate(k, HIT_POST, BALL_circleHit(dx, dz, postX - p->prev.x, postZ - p->prev.z, frameR));
        }
        if (either(y, py, fx(g.goalHeight - r - 10), fx(r + g.barWidth + 10 + g.goalHeight)))
            candidate(k, HIT_BAR, BALL_circleHit(dy, dz, barAxis - py, postZ - p->prev.z, frameR));
    }

    // The start of the tick decides whether the ball counts as being in the goal, with some room
    // at the sides so that one crossing the side plane is included.
    if (apx <= fx(g.postWidth / 2 - r + 32 + g.goalHalfWidth) && apz <= planes.backInBottom && py <= roofIn) {
        // Inside the goal.
        if (az >= planes.backInTop &&
            (p->goalTick != -1 || AI_state.playState == PLAYSTATE_CELEBRATION || apz < fx(g.halfLength + r))) {
            Fixed t = planeUp(apz, az, planes.backInTop);
            // Reaching the depth of the net is not enough: at that same instant the ball must be
            // between the side nets.
            if (t >= 0 && std::abs(lerp(p->prev.x, p->pos.x, t)) < sideIn)
                candidate(k, HIT_BACK_INSIDE, t);
        }
        if (az >= hl) {
            if (ax >= sideIn) {
                Fixed t = planeUp(apx, ax, sideIn);
                Fixed cz = t >= 0 ? std::abs(lerp(p->prev.z, p->pos.z, t)) : 0;
                if (t >= 0 && cz > hl && cz < planes.backInTop)
                    candidate(k, HIT_SIDE_INSIDE, t);
            }
            if (y >= roofIn) {
                Fixed t = planeUp(py, y, roofIn);
                if (t >= 0) {
                    Fixed cx = std::abs(lerp(p->prev.x, p->pos.x, t));
                    Fixed cz = std::abs(lerp(p->prev.z, p->pos.z, t));
                    if (cx < sideIn && cz > hl && cz < planes.backInTop)
                        candidate(k, HIT_ROOF_INSIDE, t);
                }
            }
            // The goal line: the whole ball over it between the posts and
            // under the bar, before any contact of this tick.
            const Fixed line = fx(g.halfLength + r);
            Fixed t = planeUp(apz, az, line);
            // A contact found earlier in the tick wins over the line. If the line is reached at
            // 32768 but a post at 20000, no goal is marked here, so the frame and inner nets must
            // be offered first.
            if (t >= 0 && t < k.best && std::abs(lerp(p->prev.x, p->pos.x, t)) <= sideIn &&
                lerp(py, y, t) <= roofIn)
                markGoal(k);
        }
    }

    // Outside the goal: the nets seen from behind and above.
    const Fixed backOut = planes.backOutBottom;
    // Leaves early when both ends of the tick lie on the same far side of the goal box, where no
    // outer net can be reached.
    bool skip = (az < hl && apz < hl) || (az > backOut && apz > backOut) || (ax > sideOut && apx > sideOut) ||
                (y > roofOut && py > roofOut);
    if (skip)
        return;
    if (az >= hl && ax <= sideOut) {
        // From outside, the ball meets the net as its distance from the middle shrinks, hence
        // planeDown here and planeUp inside.
        Fixed t = planeDown(apx, ax, sideOut);
        Fixed cz = t >= 0 ? std::abs(lerp(p->prev.z, p->pos.z, t)) : 0;
        if (t >= 0 && cz > hl && cz < backOut + 8 * ONE)
            candidate(k, HIT_SIDE_OUTSIDE, t);
    }
    Fixed t = planeDown(py, y, roofOut);
    if (t >= 0) {
        Fixed cx = std::abs(lerp(p->prev.x, p->pos.x, t));
        Fixed cz = std::abs(lerp(p->prev.z, p->pos.z, t));
        // The roof reaches back only to the upper depth of the net, so this uses backOutTop, not
        // the bottom plane used for the back.
        if (cx < sideOut && cz > hl && cz < planes.backOutTop)
            candidate(k, HIT_ROOF_OUTSIDE, t);
    }
    if (az <= backOut) {
        t = planeDown(apz, az, backOut);
        if (t >= 0 && std::abs(lerp(p->prev.x, p->pos.x, t)) < sideOut && lerp(py, y, t) < roofOut)
            candidate(k, HIT_BACK_OUTSIDE, t);
    }
}

} // namespace

// ---- set-up ----

void BALL_initGoalGeometry()
{
    const PitchGeometry &g = PITCH_geometry;
    const int r = BALL_RADIUS;
    // Each plane is where the ball's centre is when its edge meets the net, so the radius is taken
    // off inside and added outside.
    planes.backInBottom = fx(g.halfLength + g.netDepthBottom - r);
    planes.backOutBottom = fx(g.halfLength + g.netDepthBottom + r);
    planes.backInTop = fx(g.halfLength + g.netDepthTop - r);
    planes.backOutTop = fx(g.halfLength + g.netDepthTop + r);
}

const BallNetPlanes *BALL_getNetPlanes()
{
    return &planes;
}

void BALL_setBoardsCallback(BallBoardsCallback callback)
{
    boardsCallback = callback;
}

void BALL_resetContactMemory()
{
    // One value serves all paths, so net flags left by one flight could otherwise be added to
    // points of another.
    contactMemory = 0;
}

// ---- helpers ----

Fixed BALL_circleHit(Fixed dx, Fixed dy, Fixed cx, Fixed cy, Fixed r)
{
    // Products of 16.16 values kept in 64 bits as 16.16.
    int64_t dd = ((int64_t)dx * dx + (int64_t)dy * dy) >> 16;
    // Steps shorter than about 1/256 of a unit also end up as 0 after the shift and count as no
    // movement.
    if (dd == 0)
        return -1;
    int64_t dc = ((int64_t)dx * cx + (int64_t)dy * cy) >> 16;
    int64_t cross = ((int64_t)dx * cy - (int64_t)dy * cx) >> 16;
    // A negative value means that the line of travel passes the circle without touching it.
    int64_t disc = ((dd * r) >> 16) * r / ONE - ((cross * cross) >> 16);
    if (disc < 0)
        return -1;
    int64_t root = (int64_t)MATH_isqrt64((uint64_t)disc << 16);
    // The smaller root is the moment of entry. A step of (8, 0) toward a centre at (10, 0) with
    // radius 6 gives dd 64, dc 80 and root 48, so t is 32 / 64, half a tick.
    int64_t t = ((dc - root) << 16) / dd;
    // A ball that starts inside the circle gives a negative t and no hit. Results above ONE may be
    // returned; candidate() drops them as later than this tick.
    if (t < 0 || t > 0x7FFFFFFF)
        return -1;
    return (Fixed)t;
}

void BALL_reflect(FixVec3 *v, const FixVec3 *n, Fixed loss)
{
    // The normal must have length 1, and loss is the share of speed kept. Falling at 10 onto a
    // flat surface with 0.6 gives d = -10 and a rebound of 6.
    Fixed d = MATH_fixmul(v->x, n->x) + MATH_fixmul(v->y, n->y) + MATH_fixmul(v->z, n->z);
    Fixed d2 = 2 * d;
    v->x = MATH_fixmul(loss, v->x - MATH_fixmul(d2, n->x));
    v->y = MATH_fixmul(loss, v->y - MATH_fixmul(d2, n->y));
    v->z = MATH_fixmul(loss, v->z - MATH_fixmul(d2, n->z));
}

// ---- the surround ----

Fixed BALL_boardsCallback(const FixVec3 *prev, const FixVec3 *pos, FixVec3 *normal)
{
    const PitchGeometry &g = PITCH_geometry;
    // A ball at 48 or higher at both ends of the tick passes over the boards.
    if (prev->y >= fx(48) && pos->y >= fx(48))
        return -1;
    Fixed result = -1;
    const Fixed apz = std::abs(prev->z), az = std::abs(pos->z);
    const Fixed apx = std::abs(prev->x), ax = std::abs(pos->x);
    Fixed s, c;
    // 22 of 1024 steps is about 7.7 degrees, so the boards lean back slightly and send the ball a
    // little upward.
    MATH_sincos(22, &s, &c);
    // Behind a goal line.
    if (apz < fx(g.halfLength + 89) && fx(g.halfLength + 89) <= az && ax > fx(417) && ax < fx(g.halfWidth + 135)) {
        *normal = FixVec3{0, s, pos->z > 0 ? -c : c};
        // A fixed half, not the true crossing: the caller puts the ball midway between the two
        // ends of the tick.
        result = ONE / 2;
    }
    // Beside a touchline, where the stadium has boards.
    int stadium = OPTIONS_getMatchStadium(OPTIONS_getCurrent());
    Fixed zLo, zHi;
    if (stadium == 1 || stadium == 2) {
        zLo = fx(621);
        zHi = fx(g.halfLength - 208);
    } else {
        zLo = fx(425);
        zHi = fx(g.halfLength - 404);
    }
    if (apx < fx(g.halfWidth + 216) && fx(g.halfWidth + 216) <= ax && az > zLo && az < zHi) {
        *normal = FixVec3{pos->x > 0 ? -c : c, s, 0};
        // If both boards are met in one tick, this one replaces the normal set above.
        result = ONE / 2;
    }
    return result;
}

// ---- the collision step ----

void BALL_collide(BallState *b, BallPath *p, BallPathPoint *pt)
{
    Tick k{b, p, pt, PITCH_geometry, NO_CONTACT, HIT_NONE, p->simTick};
    const PitchGeometry &g = k.g;
    const int r = b->radius;

    heightCrossing(k, fx(120), PATHFLAG_CROSS_120, BALL_LIST_CROSS_120, &b->descentPoint, &b->descentTick);
    heightCrossing(k, fx(76), PATHFLAG_CROSS_76, BALL_LIST_CROSS_76, &b->lowPoint, &b->lowTick);
    // Comes before the walls, frame and nets, so that they see the height already clipped to the
    // ground.
    groundBounce(k);

    // Walls, only on a walled pitch.
    if (OPTIONS_getSpecialFlag0(OPTIONS_getCurrent())) {
        const Fixed wx = fx(g.halfWidth - r - 1);
        if (p->absX > wx && p->absPrevX <= wx)
            candidate(k, HIT_SIDE_WALL, planeFraction(p->absPrevX, p->absX, wx));
        const Fixed wz = fx(g.halfLength - r - 1);
        // The goal mouth is an opening in the end wall, up to height 132 and 206 to either side;
        // once a goal is recorded, the end wall no longer acts at all.
        bool mouth = p->pos.y <= fx(132) && p->absX <= fx(206);
        if (p->goalTick == -1 && p->absZ > wz && p->absPrevZ <= wz && !mouth)
            candidate(k, HIT_END_WALL, planeFraction(p->absPrevZ, p->absZ, wz));
    }

    // A held ball skips the frame and net tests, which would otherwise catch it again while
    // BALL_netHold is moving it.
    if (p->netState == NETSTATE_HELD)
        netVelocityLimits(k);
    else
        frameAndNets(k);

    if (k.kind != HIT_NONE) {
        // One contact acts per tick, the earliest; the others are dropped, not carried over.
        FixVec3 contact{lerp(p->prev.x, p->pos.x, k.best), lerp(p->prev.y, p->pos.y, k.best),
                        lerp(p->prev.z, p->pos.z, k.best)};
        respond(k, contact);
        // The response moved the ball, and the line and area tests below read these absolute
        // values.
        p->absX = std::abs(p->pos.x);
        p->absZ = std::abs(p->pos.z);
    }

    // Lines and the surround.
    if (p->absZ > fx(g.halfLength + r)) {
        // Kept from the first tick only, while the point flag is set on each later tick beyond the
        // line too. A ball past both lines is handled as beyond the goal line.
        if (p->outTick == -1)
            p->outTick = (int16_t)k.simTick;
        pt->flags |= PATHFLAG_OUT;
        if (p->goalTick != -1)
            pt->flags |= PATHFLAG_OUT_AFTER_GOAL | PATHFLAG_OUT;
    } else if (p->absX > fx(g.halfWidth + r)) {
        if (p->outTick == -1)
            p->outTick = (int16_t)k.simTick;
        pt->flags |= PATHFLAG_OUT;
    }
    if ((pt->flags & PATHFLAG_OUT) && boardsCallback) {
        FixVec3 n{0, 0, 0};
        Fixed at = boardsCallback(&p->prev, &p->pos, &n);
        if (at >= 0 && at <= ONE) {
            BALL_reflect(&p->vel, &n, LOSS_BOARDS);
            // Blends the two ends of the tick: at 0 is the previous position, at ONE the new one.
            p->pos = FixVec3{MATH_fixmul(p->pos.x, at) + MATH_fixmul(p->prev.x, ONE - at),
                             MATH_fixmul(p->pos.y, at) + MATH_fixmul(p->prev.y, ONE - at),
                             MATH_fixmul(p->pos.z, at) + MATH_fixmul(p->prev.z, ONE - at)};
            p->absX = std::abs(p->pos.x);
            p->absZ = std::abs(p->pos.z);
            if (p->boardsTick == -1)
                p->boardsTick = (int16_t)k.simTick;
        }
    }

    // Areas.
    if (p->absZ > fx(g.boxLineZ) && p->absX < fx(g.boxHalfWidth)) {
        pt->flags |= PATHFLAG_PENALTY_AREA;
        if (p->boxTick == -1)
            p->boxTick = (int16_t)k.simTick;
    }
    if (p->absZ > fx(g.goalAreaLineZ) && p->absX < fx(g.goalAreaHalfWidth)) {
        pt->flags |= PATHFLAG_GOAL_AREA;
        if (p->goalAreaTick == -1)
            p->goalAreaTick = (int16_t)k.simTick;
    }

    // A net contact lasts: ticks without one of their own carry it on.
    if (p->netState != NETSTATE_FREE) {
        if (pt->flags & PATHFLAG_NET_ANY) {
            // Remembers the latest surface, so that following ticks without a contact show the
            // same net flags.
            contactMemory = pt->flags & PATHFLAG_NET_ANY;
        } else {
            pt->flags |= contactMemory;
            if (p->netState == NETSTATE_HELD)
                pt->flags |= PATHFLAG_IN_NET;
        }
    }
}

// ---- the net hold ----

void BALL_netHold(BallState *b, BallPath *p)
{
    const PitchGeometry &g = PITCH_geometry;
    const int r = b->radius;
    const int c = p->netContact;
    // Taken from the position before contact, so the goal stays the same however the net moves the
    // ball.
    const Fixed sz = sgn(p->netEntryPrev.z);
    const Fixed sideIn = fx(g.postWidth / 2 + g.goalHalfWidth - r);
    const Fixed sideOut = fx(g.postWidth / 2 + g.goalHalfWidth + r);
    const Fixed roofIn = fx(g.barWidth / 2 + g.goalHeight - 2 * r);
    const Fixed roofOut = fx(g.goalHeight + g.barWidth / 2);
    FixVec3 &v = p->vel;

    // 1. Still held? The segment from a point inside the net surface to the
    // ball must still cross that surface.
    FixVec3 ref{0, fx(16), sz * (planes.backInTop - fx(16))};
    bool test = true;
    // Each surface reduces to one axis: a reference point on the near side, the ball and the plane
    // between them. For the inner roof the reference is 16 and the plane 125, so a ball at 130 is
    // still held and one at 120 is let go.
    Fixed refC = 0, ballC = 0, plane = 0;
    switch (c) {
    case NET_ROOF_INSIDE:
        refC = ref.y, ballC = p->pos.y, plane = roofIn;
        break;
    case NET_SIDE_INSIDE:
    case NET_SIDE_INSIDE + 1:
        refC = 0, ballC = std::abs(p->pos.x), plane = sideIn;
        break;
    case NET_BACK_INSIDE:
        // A ball this far behind the net is kept held without the crossing test.
        if (p->absZ >= planes.backInBottom + fx(16))
            test = false;
        refC = planes.backInTop - fx(16), ballC = p->absZ, plane = planes.backInTop;
        break;
    case NET_ROOF_OUTSIDE:
        refC = fx(155), ballC = p->pos.y, plane = roofOut;
        break;
    case NET_SIDE_OUTSIDE:
    case NET_SIDE_OUTSIDE + 1:
        refC = fx(229), ballC = std::abs(p->pos.x), plane = sideOut;
        break;
    case NET_BACK_OUTSIDE:
        refC = planes.backOutBottom + fx(16), ballC = p->absZ, plane = planes.backOutBottom;
        break;
    default:
        test = false;
        break;
    }
    if (test) {
        bool crosses = (refC < plane) != (ballC < plane) || ballC == plane;
        if (!crosses) {
            // Release changes the state only; the damping and pull below still act on this tick.
            p->netState = NETSTATE_RELEASED;
            p->netRelease = 60;
        }
    }

    if (c == NET_ROOF_OUTSIDE) {
        // 2. On the roof of the net.
        int64_t h2 = (int64_t)v.x * v.x + (int64_t)v.z * v.z;
        // The squares carry 32 fraction bits, so this means faster than 8 per tick across the
        // ground while falling.
        if (h2 > ((int64_t)64 << 32) && v.y < 0) {
            // Bounces off with 0.3 of the fall, held between 3 and 5, and a fifth of the
            // horizontal speed: falling at 12 gives 3.6 upward.
            v.y = MATH_clamp(MATH_fixmul(std::abs(v.y), 19660), 3 * ONE, 5 * ONE);
            v.x = MATH_fixmul(v.x, 13107);
            v.z = MATH_fixmul(v.z, 13107);
        } else {
            // The roof sags under the ball and pushes back along the
            // bisector of the directions to its two edges.
            const Fixed hl = fx(g.halfLength);
            Fixed backZ = sz * planes.backOutTop, frontZ = sz * hl;
            Fixed d1y = roofOut - p->pos.y, d1z = backZ - p->pos.z;
            Fixed d2y = roofOut - p->pos.y, d2z = frontZ - p->pos.z;
            Fixed d1 = BALL_fixLength2(d1y, d1z), d2 = BALL_fixLength2(d2y, d2z);
            Fixed len = planes.backOutTop - hl;
            // The roof pushes back once the distances to both edges add up to over 1.1 times its
            // depth. With a depth of 100, a ball in the middle and 25 below has about 112 and
            // qualifies.
            if ((int64_t)d1 + d2 > (int64_t)len + len / 10) {
                int32_t a = MATH_atan2(d1z, d1y) + MATH_atan2(d2z, d2y);
                // Brings the sum within half a turn, so that its half stays within a quarter turn
                // of straight up and the normal never points down.
                while (a > 512)
                    a -= 1024;
                while (a < -511)
                    a += 1024;
                Fixed s, cc;
                MATH_sincos(a / 2, &s, &cc);
                FixVec3 n{0, cc, s};
                Fixed into = MATH_fixmul(v.y, n.y) + MATH_fixmul(v.z, n.z);
                Fixed vs = std::abs(v.y);
                if (vs < 327) { // 0.005
                    // Almost still: the ball gets one tick of gravity upward, which cancels the
                    // pull, and loses its horizontal motion.
                    v = FixVec3{0, -b->gravityFixed, 0};
                } else if (into < 0) {
                    // Slow movement is returned almost whole, so the ball rocks on the roof, while
                    // a faster fall keeps only 0.3.
                    if (vs < 2 * ONE)
                        BALL_reflect(&v, &n, 64225); // 0.98
                    else if (v.y < 0)
                        BALL_reflect(&v, &n, 19660); // 0.3
                }
            }
        }
        if (p->absX > sideOut)
            v.x = -v.x;
        return;
    }

    // 3. Any other net: damped and pulled toward the net target.
    v.x = MATH_fixmul(v.x, 49152);
    v.y = MATH_fixmul(v.y, 49152);
    v.z = MATH_fixmul(v.z, 49152);
    // Taken after the damping but before the pull, so the cap below can tell whether the pull made
    // the ball faster.
    Fixed oldSpeed = GEOM_approxLength(v.x, v.z);
    FixVec3 d{p->netTarget.x - p->pos.x, p->netTarget.y - p->pos.y, p->netTarget.z - p->pos.z};
    int32_t dist = (int32_t)(MATH_isqrt64((uint64_t)((int64_t)d.x * d.x + (int64_t)d.y * d.y + (int64_t)d.z * d.z)) >> 16);
    // Avoids a division by 0 at the target and lets the pull fade over the last 5 units.
    if (dist < 5)
        dist = 5;
    // Dividing by the distance makes the pull about 0.8 per tick however far the target is: at
    // distance 20, f is 2621, and 20 times that is 0.8.
    Fixed f = 52428 / dist; // 0.8 / D
    v.x += MATH_fixmul(d.x, f);
    v.y += MATH_fixmul(d.y, f);
    v.z += MATH_fixmul(d.z, f);
    Fixed speed = GEOM_approxLength(v.x, v.z);
    // Caps horizontal speed at 16 only if the pull raised it; a ball that came in faster and is
    // slowing down is not cut. A speed of 20 is scaled by 0.8.
    if (speed > oldSpeed && speed > 16 * ONE) {
        Fixed s = MATH_fixdiv(16 * ONE, speed);
        v.x = MATH_fixmul(v.x, s);
        v.z = MATH_fixmul(v.z, s);
    }
}
