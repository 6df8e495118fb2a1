/*
 * Decides what happens when the ball meets a body, when two players run into each other and when a
 * runner has to go round somebody. Ball touches pass cheap rule checks first, then a sweep of the
 * ball's last step against capsules laid along the bones, and end in a deflection, events and
 * statistics. Collisions and hard shots both end in CONTACT_startStumble, which takes a word of
 * reaction bits and a heading. Steering works on whole-unit ground positions and uses the cached
 * pair distances to pass over distant players. Calls that tests or other modules may replace go
 * through g_hooks; headings have 1024 steps to the turn.
 */
#include "match/contact.h"

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/player/player.h"
#include "match/records.h"
#include "match/stats.h"
#include "shell/event.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int PERIOD_SHOOTOUT = 3;
constexpr uint32_t NEVER = 0xFFFFFFFFu; // a pair entry not computed since the reset

// One body part as a thick line between two bones. The factor times the BODY_COLLISION_SCALING
// setting gives its radius, and loss is the 16.16 value handed to the deflect hook (39321 is 0.6).
struct Capsule {
    int8_t boneA, boneB;
    float factor;
    Fixed loss;
    // The smaller of the two is the ground speed above which a fresh shot knocks the player: 18
    // for the first row, 30 for a row with 99 and 30.
    int8_t knockA, knockB;
};

const Capsule CAPSULES[CONTACT_PARTS] = {
    {4, 3, 5.28f, 39321, 20, 18},   {3, 2, 8.64f, 16384, 25, 20},  {2, 1, 8.64f, 16384, 25, 20},
    {6, 7, 3.36f, 16384, 30, 25},   {7, 8, 2.88f, 16384, 99, 30},  {10, 11, 3.36f, 16384, 30, 25},
    {11, 12, 2.88f, 16384, 99, 30}, {1, 14, 5.28f, 19660, 99, 30}, {14, 15, 4.32f, 32768, 99, 99},
    {15, 16, 4.32f, 26214, 99, 99}, {1, 18, 5.28f, 19660, 99, 30}, {18, 19, 4.32f, 32768, 99, 99},
    {19, 20, 4.32f, 26214, 99, 99},
};

struct Sector {
    int from; // lowest relative heading of the sector
    uint32_t reaction;
    int kind;
};
// Sector 0 is what lies below -469 or from 477.
const Sector SECTORS[8] = {{477, 0x10, 3},   {-469, 0x210, 3}, {-383, 0x240, 2}, {-125, 0x220, 3},
                           {-39, 0x20, 3},   {47, 0x120, 3},   {133, 0x140, 2},  {391, 0x110, 3}};

PairEntry g_pairs[CONTACT_PAIRS];
bool g_pairsReady = false; // the match start resets the cache; until then it starts empty

// Brings a heading into -511..512, so that differences can be compared by size: 600 becomes -424.
// The mask also handles negative input.
int wrap(int h)
{
    h &= 1023;
    return h > 512 ? h - 1024 : h;
}

int actorOf(int p) { return p >= 0 && p < AI_PLAYERS ? AI_players[p].actor : -1; }

// ---- default hooks ----

void defaultPost(int id, const void *payload, int bytes) { EVENT_post(id, payload, bytes); }
int defaultPelvis(int p) { return ACTOR_getRootHeight(actorOf(p)); }
void defaultBones(int p, MotionBoneMatrix out[MOTION_BONES]) { ACTOR_getBoneMatrices(actorOf(p), out); }
int defaultSetAction(int p, int action, int, int, int param1, int param2)
{
    AIPlayer &pl = AI_players[p];
    // Has to be saved before action is overwritten on the next line.
    pl.prevAction = pl.action;
    pl.action = action;
    pl.subStep = 0;
    pl.frames = 0;
    pl.actionParam1 = param1;
    pl.actionParam2 = param2;
    return 1;
}
int defaultBusy(int) { return 0; }
// Extrapolates in a straight line from the present velocity, leaving the height alone. The 64-bit
// product keeps speed times frames from overflowing before the shift.
void defaultAhead(int p, int frames, WorldPos *out)
{
    int a = actorOf(p);
    const WorldPos *pos = ACTOR_getPosition(a);
    *out = pos ? *pos : WorldPos{0, 0, 0};
    out->x += (int32_t)(((int64_t)ACTOR_getVelocityX(a) * frames) >> 16);
    out->z += (int32_t)(((int64_t)ACTOR_getVelocityZ(a) * frames) >> 16);
}
void defaultRumble(int, int, int, int) {}

// Filled by position, so the order must follow the members of ContactHooks.
const ContactHooks DEFAULTS = {defaultPost,    PLAYER_distanceToBall, defaultPelvis, defaultBones,
                               defaultSetAction, defaultBusy,         ATTRIB_getBalance, defaultAhead,
                               defaultRumble,  STATS_addShotOnTarget, STATS_addSave,  BALL_deflect};
ContactHooks g_hooks = DEFAULTS;

void postPlayer(int id, int player)
{
    int32_t word = player;
    g_hooks.post(id, &word, 4);
}

// ---- pair cache ----

PairEntry *refresh(int a, int b)
{
    if (!g_pairsReady)
        CONTACT_resetPairCache();
    int i = a < b ? a : b, j = a < b ? b : a;
    PairEntry &e = g_pairs[CONTACT_pairIndex(i, j)];
    const WorldPos *pi = ACTOR_getPosition(actorOf(i)), *pj = ACTOR_getPosition(actorOf(j));
    WorldPos zero{0, 0, 0};
    if (!pi)
        pi = &zero;
    if (!pj)
        pj = &zero;
    int32_t dx = pj->x - pi->x, dz = pj->z - pi->z;
    uint32_t now = AI_clock.frameCount;
    // NEVER needs its own test: at frame 0 the unsigned difference now - NEVER is 1, which would
    // pass for a fresh entry.
    bool stale = e.distanceFrame == NEVER || e.angleFrame == NEVER || now - e.distanceFrame > CONTACT_REFRESH ||
                 now - e.angleFrame > CONTACT_REFRESH;
    // Nearness on either axis is enough to recompute at once; other pairs may be up to
    // CONTACT_REFRESH frames old.
    if (stale || std::abs(dx) < CONTACT_NEAR || std::abs(dz) < CONTACT_NEAR) {
        e.distance = GEOM_approxLength(dx, dz);
        e.angle = wrap(MATH_atan2(dx, dz));
        e.distanceFrame = e.angleFrame = now;
    }
    return &e;
}

// ---- stumbles ----

int band(int kind, int height, int pelvis)
{
    int u = pelvis - 48 < 0 ? 0 : pelvis - 48;
    if (kind == 3)
        return height < u + 32 ? 0x2000 : height < u + 64 ? 0x4000 : 0x1000;
    return height < u + 48 ? 0x10000 : 0x8000;
}

bool inAction(int p, std::initializer_list<int> actions)
{
    for (int a : actions)
        if (AI_players[p].action == a)
            return true;
    return false;
}

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

// ---- bounding boxes ----

struct Box {
    Fixed lo[3], hi[3];
};

// The box round the segment from a to b, widened by grow on every side; with grow 0 it is the
// tight box of the ball's step.
Box boxOf(const FixVec3 &a, const FixVec3 &b, Fixed grow)
{
    Box r;
    const Fixed pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; k++) {
        r.lo[k] = (pa[k] < pb[k] ? pa[k] : pb[k]) - grow;
        r.hi[k] = (pa[k] < pb[k] ? pb[k] : pa[k]) + grow;
    }
    return r;
}

bool overlap(const Box &a, const Box &b)
{
    for (int k = 0; k < 3; k++)
        if (a.hi[k] < b.lo[k] || b.hi[k] < a.lo[k])
            return false;
    return true;
}

bool inside(const Box &b, const FixVec3 &p)
{
    const Fixed q[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++)
        if (q[k] < b.lo[k] || q[k] > b.hi[k])
            return false;
    return true;
}

Fixed capsuleRadius(int part)
{
    float scale = CONFIG_getfloat("BODY_COLLISION_SCALING");
    return (Fixed)(CAPSULES[part].factor * scale * 65536.0f);
}

int32_t dist(const WorldPos &a, const WorldPos &b) { return MATH_fixlength(b.x - a.x, b.z - a.z); }
int headingBetween(const WorldPos &a, const WorldPos &b) { return wrap(MATH_atan2(b.x - a.x, b.z - a.z)); }
bool samePoint(const WorldPos &a, const WorldPos &b) { return a.x == b.x && a.z == b.z; }

} // namespace

void CONTACT_setHooks(const ContactHooks *hooks)
{
    // Starting from the defaults means that a null member gets the default, not what an earlier
    // call installed.
    g_hooks = DEFAULTS;
    if (!hooks)
        return;
#define TAKE(f)                                                                                                   \
    if (hooks->f)                                                                                                 \
        g_hooks.f = hooks->f;
    TAKE(post) TAKE(distanceToBall) TAKE(pelvisHeight) TAKE(boneMatrices) TAKE(setAction) TAKE(lastKickerBusy)
    TAKE(balance) TAKE(positionAhead) TAKE(rumble) TAKE(addShotOnTarget) TAKE(addSave) TAKE(deflect)
#undef TAKE
}

const ContactHooks *CONTACT_getHooks() { return &g_hooks; }

// ---- the pair cache ----

void CONTACT_resetPairCache()
{
    g_pairsReady = true;
    std::memset(g_pairs, 0, sizeof g_pairs);
    for (PairEntry &e : g_pairs)
        e.distanceFrame = e.angleFrame = NEVER;
}

// Returns the entry as it stands, without a refresh, so it may be old or still stamped NEVER.
const PairEntry *CONTACT_getPair(int a, int b)
{
    if (!validPlayer(a) || !validPlayer(b) || a == b)
        return nullptr;
    return &g_pairs[CONTACT_pairIndex(a < b ? a : b, a < b ? b : a)];
}

int32_t CONTACT_getPlayerDistance(int a, int b)
{
    if (a == b || !validPlayer(a) || !validPlayer(b))
        return 0;
    return refresh(a, b)->distance;
}

int32_t CONTACT_getPlayerAngle(int a, int b)
{
    if (a == b || !validPlayer(a) || !validPlayer(b))
        return 0;
    int32_t h = refresh(a, b)->angle;
    // Seen from the higher player the heading is half a turn round: a stored 100 becomes 612,
    // wrapped to -412.
    return a < b ? h : wrap(h + 512);
}

// ---- touches ----

void CONTACT_blockBallTouches(int frames)
{
    // The block is only ever extended. A call at frame 100 for 30 frames blocks until 130, and one
    // at 110 for 5 frames changes nothing.
    uint32_t until = AI_clock.frameCount + (uint32_t)(frames < 0 ? 0 : frames);
    if (until > AI_clock.noTouchUntil)
        AI_clock.noTouchUntil = until;
}

uint32_t CONTACT_getNoTouchUntil() { return AI_clock.noTouchUntil; }

// Distance within which the costly body test is worth doing. For outfield players it is 144 *
// sqrt(1 - (pelvis / 72)^2), at least 40: an upright pelvis of 72 gives 40, one at 36 about 124,
// and one on the ground the full 144. A lower body stretches further over the grass.
int32_t CONTACT_reach(int player)
{
    if (!AI_players[player].isOutfield)
        return 144;
    int pelvis = g_hooks.pelvisHeight(player);
    Fixed r = pelvis <= 0 ? 0 : pelvis >= 72 ? FIXED_ONE : MATH_fixdiv(pelvis, 72);
    int32_t reach = MATH_fixmul(144 << 16, MATH_sin(MATH_acos(r))) >> 16;
    return reach < 40 ? 40 : reach;
}

// Sweeps the ball along v against one bone. On a hit, t is the fraction of v at which contact
// happens; on a miss neither t nor normal is written.
int CONTACT_capsuleHit(const MotionBoneMatrix *m, int boneA, int boneB, Fixed r, const FixVec3 *p,
                       const FixVec3 *v, Fixed *t, FixVec3 *normal)
{
    const FixVec3 &a = m[boneA].pos, &b = m[boneB].pos;
    // Adding the ball's radius to the bone's lets the ball be swept as a point.
    Fixed grow = r + (BALL_RADIUS << 16);
    FixVec3 end{p->x + v->x, p->y + v->y, p->z + v->z};
    Box bone = boxOf(a, b, grow), ball = boxOf(*p, end, 0);
    if (!overlap(bone, ball))
        return 0;
    FixVec3 axis{b.x - a.x, b.y - a.y, b.z - a.z}, u;
    GEOM_normalize3(&axis, &u);
    Fixed t1, t2;
    FixVec3 n;
    // The sweep receives a point and a direction but no bone length, so a hit can lie past either
    // end of the bone or outside this step. The box tests on c below rule those out.
    if (!GEOM_sweepHit(p, v, &a, &u, grow, &t1, &t2, &n))
        return 0;
    // The marker value is no usable time, so contact is put at the start of the step.
    if (t1 == GEOM_SWEEP_PARALLEL_T)
        t1 = 0;
    FixVec3 c{p->x + MATH_fixmul(v->x, t1), p->y + MATH_fixmul(v->y, t1), p->z + MATH_fixmul(v->z, t1)};
    // Two units of slack keep fixed-point rounding from throwing away contacts at the very edge.
    Box ballGrown = boxOf(*p, end, 2 << 16), boneGrown = boxOf(a, b, grow + (2 << 16));
    if (!inside(ballGrown, c) || !inside(boneGrown, c))
        return 0;
    *t = t1;
    *normal = n;
    return 1;
}

// Tries every capsule against the ball's last step and keeps the normal of the earliest contact.
// Without a hit, part stays at CONTACT_PARTS, which must not be used as an index into CAPSULES.
int CONTACT_findBodyHit(int player, FixVec3 *normal, int *part)
{
    *part = CONTACT_PARTS;
    const BallState &ball = BALL_state;
    Fixed lift = ball.radius << 16;
    FixVec3 p{ball.stepStartPos.x, ball.stepStartPos.y + lift, ball.stepStartPos.z};
    FixVec3 v{ball.fixPos.x - ball.stepStartPos.x, ball.fixPos.y - ball.stepStartPos.y,
              ball.fixPos.z - ball.stepStartPos.z};
    // A ball that did not move has no step to sweep, so the player's motion is reversed and given
    // to the ball instead. If both are still there is no contact.
    if (!v.x && !v.y && !v.z) {
        int a = actorOf(player);
        p = {ball.fixPos.x, ball.fixPos.y + lift, ball.fixPos.z};
        v = {-ACTOR_getVelocityX(a), 0, -ACTOR_getVelocityZ(a)};
        if (!v.x && !v.z)
            return 0;
    }
    MotionBoneMatrix m[MOTION_BONES];
    g_hooks.boneMatrices(player, m);
    bool hit = false;
    Fixed best = 0;
    for (int i = 0; i < CONTACT_PARTS; i++) {
        Fixed t;
        FixVec3 n;
        if (!CONTACT_capsuleHit(m, CAPSULES[i].boneA, CAPSULES[i].boneB, capsuleRadius(i), &p, &v, &t, &n))
            continue;
        if (!hit || t < best) {
            best = t;
            *normal = n;
        }
        hit = true;
        *part = i;
    }
    return hit ? 1 : 0;
}

// Returns 1 when the player touched the ball and it was deflected. The tests run from cheap to
// costly, so the bone matrices are fetched only for a player who is near enough and allowed to
// touch.
int CONTACT_touchBall(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &pl = AI_players[player];
    BallState &ball = BALL_state;
    int team = pl.team;
    if (g_hooks.distanceToBall(player) > CONTACT_reach(player))
        return 0;
    // While a pass is under way to a team-mate, or to the player himself, the ball is left for the
    // receiver to take and does not bounce off the team's bodies.
    if (AI_state.passReceiver >= 0 && AI_state.passReceiver < AI_PLAYERS && AI_players[AI_state.passReceiver].team == team)
        return 0;
    if (AI_teams[team & 1].slots[ROLE_PASS_RECEIVER] == player)
        return 0;
    // The kicker's own body would otherwise stop the ball as it leaves the foot; a slide and a
    // keeper are exempt.
    if (ball.lastKicker == player && pl.isOutfield && pl.action != CONTACT_ACTION_SLIDE)
        return 0;
    if (pl.flags & PLAYERFLAG_NO_TOUCH)
        return 0;
    if (validPlayer(ball.lastKicker) && g_hooks.lastKickerBusy(ball.lastKicker))
        return 0;
    FixVec3 normal{0, 0, 0};
    int part;
    if (!CONTACT_findBodyHit(player, &normal, &part))
        return 0;
    // The touch ends any planned reception, so both teams drop their receiver and one-touch kicker
    // before the ball changes course.
    for (AITeam &t : AI_teams) {
        t.slots[ROLE_PASS_RECEIVER] = AI_NONE;
        t.slots[ROLE_ONE_TOUCH_KICKER] = AI_NONE;
    }
    AI_state.passReceiver = AI_NONE;
    BALL_givePossession(player, 0);
    BALL_losePossession(player);
    const Capsule &c = CAPSULES[part];
    int knock = c.knockA < c.knockB ? c.knockA : c.knockB;
    // Only a shot less than 20 frames old knocks an outfield player back. The speed limit is in
    // whole units, hence the shift to compare it with the 16.16 ground speed.
    if ((int32_t)(AI_clock.frameCount - (uint32_t)ball.path.launchStamp) < 20 && pl.isOutfield &&
        ball.groundSpeed > (knock << 16)) {
        CONTACT_knockPlayer(player, 1, ball.heading, ball.pos.y);
        g_hooks.setAction(player, CONTACT_ACTION_HOLD, 0, 0, 30, 0);
    }
    g_hooks.deflect(player, &normal, c.loss, 1);
    return 1;
}

// Allows at most one touch per call, since each branch after a touch returns. Team 0 is tried
// first, in slot order, so with two bodies in the way the earlier slot wins.
void CONTACT_checkBallTouches()
{
    BallState &ball = BALL_state;
    if (ball.holder >= 0) {
        if (!CONFIG_getint("PB_COLLISION_MODE"))
            return;
        if (validPlayer(ball.holder) && !AI_players[ball.holder].isOutfield)
            return;
    }
    if (ball.pos.y > 144 || AI_clock.frameCount < AI_clock.noTouchUntil)
        return;
    // The player the ball is credited to: the holder, else the previous holder, else the last
    // kicker.
    int reference = ball.holder >= 0 ? ball.holder : ball.prevHolder >= 0 ? ball.prevHolder : ball.lastKicker;
    // Read before any touch, because the deflection may replace the path and with it goalTick.
    bool goalAhead = ball.path.goalTick >= 0 && ball.path.goalTick >= ball.flightTick;
    for (int t = 0; t < 2; t++) {
        for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
            int p = AI_teams[t].slots[k];
            if (!validPlayer(p))
                continue;
            AIPlayer &pl = AI_players[p];
            if (pl.isOutfield && p == ball.holder)
                continue;
            // A keeper is passed over for as long as his stamp equals the current kick count, so
            // the next kick makes him eligible again.
            if (!pl.isOutfield && (uint32_t)pl.keeperKickStamp == ball.kickCount)
                continue;
            bool threat = validPlayer(reference) && AI_players[reference].team != pl.team && goalAhead;
            if (!CONTACT_touchBall(p))
                continue;
            if (pl.isOutfield) {
                postPlayer(threat ? EVENT_BALL_BLOCKED : EVENT_BALL_DEFLECTED, p);
                return;
            }
            postPlayer(EVENT_KEEPER_TOUCHED_BALL, p);
            if (!threat)
                return;
            // goalTick is read again after the deflection. If the ball is still going in, or this
            // is a shootout, no shot on target or save is counted.
            if (ball.path.goalTick >= 0 || AI_clock.periodKind == PERIOD_SHOOTOUT)
                return;
            g_hooks.addShotOnTarget(AI_players[reference].team);
            g_hooks.addSave(pl.team);
            g_hooks.post(EVENT_KEEPER_BALL, nullptr, 0);
            return;
        }
    }
}

// ---- proximity ----

int CONTACT_avoidPlayers(int player, WorldPos *target)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &pl = AI_players[player];
    int a = pl.actor;
    AIActor *actor = ACTOR_get(a);
    if (!actor || (pl.flags & PLAYERFLAG_NO_STEER))
        return 0;
    // Far from the ball, only players with a controller or with flag bits 0x30 equal to 0x20 go on
    // to the obstacle search.
    if (g_hooks.distanceToBall(player) >= 801 && pl.controller < 0 && (pl.flags & 0x30) != 0x20)
        return 0;
    if (BALL_state.holder == player || ACTOR_isFree(a) || pl.action == CONTACT_ACTION_NO_STEER)
        return 0;
    if (!actor->velocity.dx && !actor->velocity.dz && !actor->targetDistance)
        return 0;
    const WorldPos *t = ACTOR_getTarget(a);
    const WorldPos from = *ACTOR_getPosition(a);
    *target = t ? *t : from;
    for (int o = 0; o < AI_PLAYERS; o++) {
        if (o == player || !AI_players[o].dbId || AI_players[o].action == CONTACT_ACTION_WALL)
            continue;
        const AIActor *other = ACTOR_get(AI_players[o].actor);
        if (!other || CONTACT_getPlayerDistance(player, o) > 160)
            continue;
        const WorldPos there = *ACTOR_getPosition(AI_players[o].actor);
        // Two players on the same spot give no direction to steer in, so a step of one unit in x
        // separates them.
        if (samePoint(there, from)) {
            target->x += 1;
            return 1;
        }
        WorldPos out;
        WorldPos goal = *target;
        if (CONTACT_steerAround(&from, actor->velocity.dx, actor->velocity.dz, actor->facing, &there, 48,
                                other->velocity.dx, other->velocity.dz, &goal, &out)) {
            // A detour equal to the goal changes nothing, so the search moves on; the first real
            // detour wins.
            if (!samePoint(out, goal)) {
                *target = out;
                return 1;
            }
        }
    }
    return 0;
}

// Grades a velocity change by its squared length: 2 from 12 units, 1 from 3 units, else 0. A
// change of (5, 11) gives 25 + 121 = 146 and so 2, while (2, 2) gives 8 and so 0.
int CONTACT_severity(Fixed dvx, Fixed dvz)
{
    int64_t s = (int64_t)MATH_fixmul(dvx, dvx) + MATH_fixmul(dvz, dvz);
    return s >= (int64_t)144 << 16 ? 2 : s >= (int64_t)9 << 16 ? 1 : 0;
}

int CONTACT_stumbleSector(int relative, uint32_t *reaction, int *kind)
{
    int h = wrap(relative);
    int sector = 0;
    // Scans from the highest threshold down, so the first one not above h is its sector: 100 lands
    // in sector 5 (47 to 132). Sector 0 straddles the half-turn and is what remains.
    if (h >= -469 && h < 477)
        for (int s = 7; s >= 1; s--)
            if (h >= SECTORS[s].from) {
                sector = s;
                break;
            }
    if (reaction)
        *reaction = SECTORS[sector].reaction;
    if (kind)
        *kind = SECTORS[sector].kind;
    return sector;
}

int CONTACT_pelvisAbove48(int player)
{
    int u = g_hooks.pelvisHeight(player) - 48;
    return u < 0 ? 0 : u;
}

// Keeps the push of a low, fast-moving player within 171 steps, about 60 degrees, of his travel.
// Travelling at heading 0, a push of 300 becomes 171. Other kinds, a pelvis at 72 or more, and
// speeds under 15 on both axes pass through merely wrapped.
int CONTACT_limitPush(int player, int kind, int heading)
{
    if (kind != 1 || !validPlayer(player))
        return wrap(heading);
    const AIActor *a = ACTOR_get(AI_players[player].actor);
    if (!a || g_hooks.pelvisHeight(player) >= 72)
        return wrap(heading);
    Fixed vx = a->velocity.dx, vz = a->velocity.dz;
    if (std::abs(vx) < (15 << 16) && std::abs(vz) < (15 << 16))
        return wrap(heading);
    int travel = (vx || vz) ? MATH_atan2(vx, vz) : a->facing;
    int d = wrap(heading - travel);
    if (d > 171)
        heading = travel + 171;
    else if (d < -171)
        heading = travel - 171;
    return wrap(heading);
}

// Starts the stumble that the word describes. Events, rumble and the loss of roles follow only
// once setAction has accepted, so a refusal leaves no trace of them.
int CONTACT_startStumble(int player, uint32_t word, int heading)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &pl = AI_players[player];
    int anim = ACTOR_pickStumbleAnim(word);
    if (!ACTOR_canFollowAnim(pl.actor, anim) ||
        inAction(player, {CONTACT_ACTION_TACKLE, CONTACT_ACTION_SLIDE, CONTACT_ACTION_TACKLE2}))
        return 0;
    if (!g_hooks.setAction(player, CONTACT_ACTION_STUMBLE, 0, 0, anim, heading))
        return 0;
    bool hard = (word & 0x100000) != 0;
    postPlayer(hard ? EVENT_STUMBLE_A : EVENT_STUMBLE_B, player);
    g_hooks.rumble(player, hard ? 5 : 4, heading, hard ? 15 : 10);
    if (word & 0x2)
        g_hooks.post(EVENT_STUMBLE_C, nullptr, 0);
    AITeam &team = AI_teams[pl.team & 1];
    // Slots from AI_TEAM_PLAYERS upward hold roles; the stumbling player gives them up but keeps
    // his place in the team list below.
    for (int s = AI_TEAM_PLAYERS; s < ROLE_SLOTS; s++)
        if (team.slots[s] == player)
            team.slots[s] = AI_NONE;
    return 1;
}

// Adds a push of 2 units (kind 1) or 3 units (other non-zero kinds) to the player's velocity and
// asks for a matching stumble. The velocity stays changed even if the stumble is refused. A pelvis
// at 16 or lower means no effect.
void CONTACT_knockPlayer(int player, int kind, int pushHeading, int height)
{
    if (kind == 0 || !validPlayer(player))
        return;
    int pelvis = g_hooks.pelvisHeight(player);
    if (pelvis <= 16)
        return;
    AIActor *a = ACTOR_get(AI_players[player].actor);
    if (!a)
        return;
    Fixed push = kind == 1 ? 2 << 16 : 3 << 16;
    // Hits well below the pelvis reverse the push. A pelvis at 72 puts the limit at 56, one under
    // 48 puts it at 32.
    bool low = pelvis < 48 ? height < 32 : height < pelvis - 16;
    Fixed px = MATH_fixmul(push, MATH_sin(pushHeading)), pz = MATH_fixmul(push, MATH_cos(pushHeading));
    if (low) {
        px = -px;
        pz = -pz;
    }
    a->velocity.dx += px;
    a->velocity.dz += pz;
    a->velocity.dist = MATH_fixlength(a->velocity.dx, a->velocity.dz);
    a->velocity.heading = wrap(pushHeading);
    int sectorKind;
    uint32_t reaction;
    // Subtracting half a turn gives the side the blow came from relative to the facing: 0 is
    // straight from the front, 512 from behind.
    CONTACT_stumbleSector(pushHeading - a->facing - 512, &reaction, &sectorKind);
    uint32_t word = reaction | (uint32_t)band(sectorKind, height, pelvis) | (pelvis >= 72 ? 2u : 1u) |
                    (kind == 2 ? 0x100000u : 0x200000u);
    CONTACT_startStumble(player, word, wrap(pushHeading));
}

// Resolves a collision between two players and returns 1 if either starts to stumble. A request of
// 0 leaves that player out, 4 has the severity worked out from the impact, and other values are
// taken as the severity itself. After the call a severity is non-zero only for a player whose
// stumble began.
int CONTACT_collidePlayers(int a, int b, int requestA, int requestB, int *severityA, int *severityB, int force,
                           int keepOwn)
{
    int dummyA, dummyB;
    if (!severityA)
        severityA = &dummyA;
    if (!severityB)
        severityB = &dummyB;
    *severityA = *severityB = 0;
    if (!validPlayer(a) || !validPlayer(b) || a == b)
        return 0;
    AIActor *aa = ACTOR_get(AI_players[a].actor), *ab = ACTOR_get(AI_players[b].actor);
    if (!aa || !ab)
        return 0;
    int pelvisA = g_hooks.pelvisHeight(a), pelvisB = g_hooks.pelvisHeight(b);
    if (pelvisA <= 16)
        requestA = 0;
    if (pelvisB <= 16)
        requestB = 0;
    if (!requestA && !requestB)
        return 0;
    const WorldPos pa = *ACTOR_getPosition(AI_players[a].actor), pb = *ACTOR_getPosition(AI_players[b].actor);
    if (!force) {
        int dx = std::abs(pa.x - pb.x), dz = std::abs(pa.z - pb.z);
        // Players more than 23 units apart on an axis still collide if one frame ahead brings them
        // closer and within 23 on both axes.
        if (dx > 23 || dz > 23) {
            WorldPos na, nb;
            g_hooks.positionAhead(a, 1, &na);
            g_hooks.positionAhead(b, 1, &nb);
            int ndx = std::abs(na.x - nb.x), ndz = std::abs(na.z - nb.z);
            bool nearer = GEOM_approxLength(ndx, ndz) < GEOM_approxLength(dx, dz);
            if (!nearer || ndx > 23 || ndz > 23)
                return 0;
        }
    }
    // Balance serves as mass; a player who was not asked to react counts as 256.
    Fixed m1 = requestA ? g_hooks.balance(a) << 16 : 256 << 16;
    Fixed m2 = requestB ? g_hooks.balance(b) << 16 : 256 << 16;
    const Fixed SCALE = 3440209; // 52.4934
    // The impact is worked out in velocities multiplied by 60 / 52.4934, so the severity limits
    // apply to that scale: 3 there is about 2.62 in actor velocity. unscale reverses it for the
    // push headings.
    auto scale = [&](Fixed v) { return MATH_fixdiv(MATH_fixmul(v, 60 << 16), SCALE); };
    auto unscale = [&](Fixed v) { return MATH_fixdiv(MATH_fixmul(v, SCALE), 60 << 16); };
    Fixed v1[2] = {scale(aa->velocity.dx), scale(aa->velocity.dz)};
    Fixed v2[2] = {scale(ab->velocity.dx), scale(ab->velocity.dz)};
    Fixed n1[2], n2[2];
    for (int k = 0; k < 2; k++) {
        // Per axis, a collision with restitution 0.8 that keeps the total momentum. With equal
        // masses and speeds 10 and 0, the first leaves with 0.2 * 10 / 2 = 1 and the second with
        // 1.8 * 10 / 2 = 9.
        int32_t num1 = MATH_fixmul(m1 - (int32_t)(0.8f * (float)m2), v1[k]) + (int32_t)(1.8f * (float)MATH_fixmul(m2, v2[k]));
        int32_t num2 = MATH_fixmul(m2 - (int32_t)(0.8f * (float)m1), v2[k]) + (int32_t)(1.8f * (float)MATH_fixmul(m1, v1[k]));
        n1[k] = MATH_fixdiv(num1, m1 + m2);
        n2[k] = MATH_fixdiv(num2, m1 + m2);
    }
    *severityA = requestA == 4 ? CONTACT_severity(n1[0] - v1[0], n1[1] - v1[1]) : requestA;
    *severityB = requestB == 4 ? CONTACT_severity(n2[0] - v2[0], n2[1] - v2[1]) : requestB;
    Fixed pushA[2] = {n1[0], n1[1]}, pushB[2] = {n2[0], n2[1]};
    // With keepOwn the first player goes on along his own course, and so does the second if he is
    // moving. A second player who is practically still is sent against the computed result. The
    // severities above are not affected.
    if (keepOwn) {
        pushA[0] = v1[0];
        pushA[1] = v1[1];
        if (std::abs(v2[0]) > 1000 || std::abs(v2[1]) > 1000) {
            pushB[0] = v2[0];
            pushB[1] = v2[1];
        } else {
            pushB[0] = -n2[0];
            pushB[1] = -n2[1];
        }
    }
    int ha = CONTACT_limitPush(a, requestA, MATH_atan2(unscale(pushA[0]), unscale(pushA[1])));
    int hb = CONTACT_limitPush(b, requestB, MATH_atan2(unscale(pushB[0]), unscale(pushB[1])));
    int kindA, kindB;
    uint32_t reactA, reactB;
    // Both sectors are taken before the headings are spread apart below, so the spreading alters
    // the direction of the stumble but not the choice of reaction.
    CONTACT_stumbleSector(ha - aa->facing - 512, &reactA, &kindA);
    CONTACT_stumbleSector(hb - ab->facing - 512, &reactB, &kindB);
    if (!ACTOR_isFree(AI_players[a].actor) && !ACTOR_isFree(AI_players[b].actor)) {
        int d = wrap(ha - hb);
        // Nearly parallel pushes, within 43 steps or about 15 degrees, would keep the two bodies
        // together. With d = 11 the shift is 16 each way, which makes the gap 43.
        if (std::abs(d) < 43) {
            int s = (43 - d) >> 1;
            if (d >= 0) {
                ha += s;
                hb -= s;
            } else {
                ha -= s;
                hb += s;
            }
            // Halving rounds down: d = 10 also shifts by 16 and ends at 42. With keepOwn the
            // second heading is then set exactly 43 from the first.
            if (keepOwn && std::abs(wrap(ha - hb)) < 43)
                hb = d >= 0 ? ha - 43 : ha + 43;
        }
    }
    ha = wrap(ha);
    hb = wrap(hb);
    int started = 0;
    auto stumble = [&](int p, int request, int pelvis, uint32_t react, int kind, int otherHeight, int heading,
                       int *severity) {
        if (!request)
            return;
        uint32_t word = react | (uint32_t)band(kind, otherHeight, pelvis) | (pelvis >= 72 ? 2u : 1u) |
                        (*severity == 2 ? 0x100000u : *severity == 1 ? 0x200000u : 0u);
        if (CONTACT_startStumble(p, word, heading))
            started = 1;
        else
            *severity = 0;
    };
    stumble(a, requestA, pelvisA, reactA, kindA, pb.y, ha, severityA);
    stumble(b, requestB, pelvisB, reactB, kindB, pa.y, hb, severityB);
    return started;
}

// ---- steering ----

void CONTACT_pushOutward(const WorldPos *centre, int radius, int heading, WorldPos *out)
{
    for (int r = radius; r <= radius + 64; r++) {
        GEOM_pointAt(centre, r, heading, out);
        out->y = 0;
        if (MATH_fixlength(out->x - centre->x, out->z - centre->z) > radius)
            return;
    }
}

void CONTACT_pickTangent(const WorldPos *from, int r, WorldPos *t1, WorldPos *t2)
{
    // When rounding makes the tangent points coincide with each other or with the start, they give
    // no direction. Both become a point 2 units to the side, a quarter turn from r.
    if (samePoint(*t1, *t2) || samePoint(*t1, *from) || samePoint(*t2, *from)) {
        GEOM_pointAt(from, 2, wrap(r + 256), t1);
        t1->y = 0;
        *t2 = *t1;
    }
}

const WorldPos *CONTACT_nearerByDistance(const WorldPos *goal, const WorldPos *t1, const WorldPos *t2)
{
    return dist(*t1, *goal) < dist(*t2, *goal) ? t1 : t2;
}

// Drops a perpendicular from the obstacle onto the line to p. If its foot comes before p, the walk
// would pass the obstacle first: a foot at 60 on a way of 100 blocks, one at 120 does not. Lengths
// of 2 or less are too short to judge and count as clear.
int CONTACT_lineClear(const WorldPos *from, const WorldPos *obstacle, const WorldPos *p)
{
    if (samePoint(*from, *p))
        return 1;
    int32_t dx = p->x - from->x, dz = p->z - from->z;
    WorldPos f;
    if (!GEOM_intersectLinesInt(from, obstacle, dx, dz, -dz, dx, &f))
        return 1;
    int32_t dp = dist(*from, *p), df = dist(*from, f);
    if (!(df < dp) || dp <= 2 || df <= 2)
        return 1;
    return 0;
}

// Plans a way past one round obstacle. Returns 0 with the goal itself when the straight way is
// free, else 1 with an intermediate point: outward when already inside the circle, a tangent
// point, or the circle's edge when the goal lies inside it.
int CONTACT_steerAround(const WorldPos *from, Fixed vx, Fixed vz, int facing, const WorldPos *obstacle, int radius,
                        Fixed obstacleVx, Fixed obstacleVz, const WorldPos *goal, WorldPos *out)
{
    // The last resort when start, obstacle and goal all share one point and no heading can be
    // measured.
    auto fallback = [&]() { return (vx || vz) ? wrap(MATH_atan2(vx, vz)) : wrap(facing + 512); };
    int r;
    if (!samePoint(*obstacle, *from))
        r = headingBetween(*obstacle, *from);
    else if (!samePoint(*obstacle, *goal))
        r = headingBetween(*obstacle, *goal);
    else
        r = fallback();
    if (dist(*obstacle, *from) <= radius) {
        CONTACT_pushOutward(obstacle, radius, r, out);
        return 1;
    }
    WorldPos t1, t2;
    GEOM_circleTangents(obstacle, radius, from, &t1, &t2);
    // Tangent points lie on the circle itself; moving them just outside keeps a player who arrives
    // there from being treated as inside.
    CONTACT_pushOutward(obstacle, radius, headingBetween(*obstacle, t1), &t1);
    CONTACT_pushOutward(obstacle, radius, headingBetween(*obstacle, t2), &t2);
    CONTACT_pickTangent(from, r, &t1, &t2);
    int g;
    if (!samePoint(*obstacle, *goal))
        g = headingBetween(*obstacle, *goal);
    else if (!samePoint(*obstacle, *from))
        g = headingBetween(*obstacle, *from);
    else
        g = fallback();
    WorldPos target{goal->x, 0, goal->z};
    if (dist(*obstacle, *goal) > radius) {
        bool free = samePoint(*goal, *from);
        if (!free) {
            int a = headingBetween(*from, *goal), b1 = headingBetween(*from, t1), b2 = headingBetween(*from, t2);
            // The way is free when the goal's heading is outside the span from t1 to t2, or the
            // goal is no further than t1. With b1 = -40 and b2 = 40, a heading of 10 is blocked
            // and one of 60 is free.
            free = ((a - b1) & 1023) > 512 || ((b2 - a) & 1023) >= 512 || dist(*from, t1) >= dist(*from, *goal);
        }
        if (free) {
            *out = target;
            return 0;
        }
        if (obstacleVx || obstacleVz) {
            int m = wrap(MATH_atan2(obstacleVx, obstacleVz));
            int d = std::abs(wrap(m - r));
            // The obstacle is coming almost straight at the player, within about 30 degrees.
            // Taking t2 regardless of the goal keeps the choice from flipping between frames.
            if (d < 85) {
                *out = t2;
                return 1;
            }
            // The obstacle approaches at an angle, so the tangent point further from its direction
            // of travel is taken, which leads behind it.
            if (d < 256) {
                int d1 = std::abs(wrap(headingBetween(*obstacle, t1) - m));
                int d2 = std::abs(wrap(headingBetween(*obstacle, t2) - m));
                *out = d1 > d2 ? t1 : t2;
                return 1;
            }
        }
        *out = *CONTACT_nearerByDistance(goal, &t1, &t2);
        return 1;
    }
    WorldPos p;
    CONTACT_pushOutward(obstacle, radius, g, &p);
    // Already at the edge, so the player holds his place instead of making steps of one unit.
    if (dist(p, *from) <= 1)
        p = WorldPos{from->x, 0, from->z};
    // The edge point nearest the goal may lie on the far side of the obstacle; then a tangent
    // point comes first.
    if (!CONTACT_lineClear(from, obstacle, &p))
        *out = *CONTACT_nearerByDistance(goal, &t1, &t2);
    else
        *out = p;
    return 1;
}
