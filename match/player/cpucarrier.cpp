// The computer ball carrier's decision and its execution.
#include "match/player/cpucarrier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/curve.h"
#include "match/pitch.h"
#include "match/player/cpuai.h"
#include "match/player/kickreq.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/stamina.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rng.h"
#include "shell/event.h"

namespace {

// The vector of the current dribble, one for the whole match. CPUAI_startDribble overwrites it and
// CPUAI_getDribble hands out the live record.
GeomVector dribble;
CpuDecisionTracer decisionTracer;

constexpr int32_t PRESSED_DEFENDER = 400;
constexpr int32_t CLOSE = 192, VERY_CLOSE = 96;
constexpr int32_t LONG_DRIBBLE = 480, COVER_FAR = 192;
constexpr int32_t RUNNER_NEAR = 384;
constexpr int32_t CROSS_ARRIVING = 288;
// A cross travels between CROSS_SLOW and CROSS_FAST units a tick on average.
constexpr int32_t CROSS_SLOW = 12, CROSS_FAST = 24;
constexpr int RETURN_TICKS = 60, RETURN_TICKS_CALLBACK = 40;
constexpr int SHOT_SPIN = 8000;
constexpr int HIGH = 32;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int fold(int h) { return ACTOR_normHeading(h); }
int sign(int v) { return (v > 0) - (v < 0); }
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int32_t exact(const WorldPos *a, const WorldPos *b)
{
    GeomVector v;
    return GEOM_vectorExact(a, b, &v);
}
// The x difference goes first because headings are measured from the z axis; CPUAI_chaseDribble
// turns one back with the sine for x and the cosine for z.
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }

const AIDifficulty *rowOf(int team)
{
    int level = AI_teams[team].aiLevel;
    // The level is limited to 0..2 before the lookup: -1 reads row 0 and 5 reads row 2.
    return AI_getDifficultyRow(level < 0 ? 0 : level > 2 ? 2 : level);
}
int movesTaken() { return CPUAI_getCarrierState()->movesTaken; }

void post(int id, int32_t a, int32_t b, int words)
{
    // There is room for two words, so words must not exceed 2. With 1 only the first value is
    // sent.
    int32_t w[2] = {a, b};
    EVENT_post(id, w, 4 * words);
}

// The direction record from the origin (the aim point when given, else the
// ball) to the target.
GeomVector directionTo(const WorldPos *aim, const WorldPos *target)
{
    GeomVector v;
    GEOM_vectorAngle(aim ? aim : &BALL_state.pos, target, &v);
    return v;
}

// Stored as the team's one-touch kick with an aim point, else made now
// and the kicking action entered.
int finish(int player, KickRequest *r, const WorldPos *aim)
{
    // The stored path does not touch the player's action, because he has not reached the ball yet.
    if (aim)
        return KICK_deferRequest(r, nullptr, 0);
    // Committed before the action changes, so a refused kick leaves the player doing what he did.
    if (!KICK_commitRequest(r))
        return 0;
    PLAYER_setAction(player, ACTION_KICK, 0, 1, 0, 0);
    return 1;
}

// A ground pass from the ball (launch 8, style 0, contact 2) to the
// point in at least one tick; the kicking action on commit.
int groundPass(int player, const WorldPos *to, int32_t ticks)
{
    const WorldPos target{to->x, 0, to->z};
    KickRequest *r = KICK_beginRequest(player, KICK_LAUNCH_FROM_TABLE);
    KICK_setStyle(r, 0);
    KICK_setContact(r, 2);
    KICK_setTarget(r, &target);
    KICK_setTicks(r, ticks < 1 ? 1 : ticks);
    // No aim point is passed on, so this pass starts from the ball's present place and is struck
    // now, not stored.
    const GeomVector v = directionTo(nullptr, &target);
    KICK_setDirection(r, &v);
    return finish(player, r, nullptr);
}

void receiverRuns(int receiver, const CpuOption *o)
{
    // auxC is the option's wish for a run by the receiver. The run goes to the same spot as the
    // ball, at ground height.
    if (o->auxC && validPlayer(receiver)) {
        const WorldPos t{o->target[0], 0, o->target[2]};
        CPUAI_startRun(receiver, &t, 1, 1);
    }
}

// The one-two's return point: where the runner's line along his facing
// leaves his cell, clamped to the pitch, with the ticks he needs; a runner
// already near it gets it `lead` ticks ahead of him instead.
bool returnPoint(int runner, int divisorExtra, int closeTicks, int closeExtra, WorldPos *out, int32_t *ticks)
{
    // Besides filling out and ticks, this changes the shared wall-pass state, even if the caller's
    // kick is refused afterwards.
    const WorldPos *rp = CPUAI_position(runner);
    if (!rp)
        return false;
    const int actor = AI_players[runner].actor;
    const int f = ACTOR_getFacing(actor);
    WorldPos far;
    // The far point only has to lie beyond the runner's cell, so that the line toward it crosses
    // the cell's edge. Half a pitch length along his facing serves for that.
    GEOM_pointAt(rp, PITCH_geometry.halfLength, f, &far);
    int edge = VORONOI_NONE;
    AIMAP_getCellExitPoint(out, runner, &far, &edge, nullptr, AIMAP_EXIT_AHEAD, rp, VORONOI_NONE);
    // The shift turns the fixed-point speed into whole units a tick. With 600 units to go, a
    // sprint of 9 and an extra of 1, he needs 60 ticks; the divisor is held at 1 or more to avoid
    // dividing by zero.
    const int32_t sprint = ACTOR_getSprintSpeed(actor) >> 16;
    *ticks = exact(rp, out) / (sprint + divisorExtra < 1 ? 1 : sprint + divisorExtra);
    // The ticks were worked out for the point before this clamp and are not shortened by it.
    PITCH_clampToField(out);
    WALLPASS_setReturnX(out->x);
    WALLPASS_setReturnZ(out->z);
    // When the point is under 384 away, both the time and the place are replaced: a sprint of 9,
    // an extra of 2 and 60 ticks put the ball 660 ahead of him.
    if (exact(rp, out) < RUNNER_NEAR) {
        *ticks = closeTicks;
        GEOM_pointAt(rp, (sprint + closeExtra) * closeTicks, f, out);
        WALLPASS_setReturnX(out->x);
        WALLPASS_setReturnZ(out->z);
    }
    // The return point is fixed from the X and Z set above, so it has to come after them. What the
    // caller gets is the fixed point, which may differ from the one set.
    WALLPASS_fixReturnPoint();
    const WorldPos fixed = WALLPASS_getFixedReturnPoint();
    *out = WorldPos{fixed.x, 0, fixed.z};
    return true;
}

// The return pass request from the wall player: lofted (launch 7, contact
// as given, target 96 high) or along the ground (launch 2, contact 2).
KickRequest *returnRequest(int wall, const WorldPos *point, int32_t ticks, int loftedContact, int loftedExtra,
                           const WorldPos *from)
{
    // The wall-pass state decides between the lofted and the ground ball; loftedContact and
    // loftedExtra have no effect on a ground return.
    const bool lofted = WALLPASS_getLofted() != 0;
    KickRequest *r = KICK_beginRequest(wall, lofted ? KICK_LAUNCH_BOUNCE_LOB : KICK_LAUNCH_GROUND);
    KICK_setContact(r, lofted ? loftedContact : 2);
    KICK_setStyle(r, 0);
    const WorldPos target{point->x, lofted ? 96 : 0, point->z};
    KICK_setTarget(r, &target);
    KICK_setTicks(r, lofted ? ticks + loftedExtra : ticks);
    GeomVector v;
    // The direction starts where the ball will be struck: the meeting point for a first-time
    // return, otherwise the wall player's position.
    GEOM_vectorAngle(from, &target, &v);
    KICK_setDirection(r, &v);
    return r;
}

void setOneTouch(int player, int team)
{
    AITeam &t = AI_teams[team];
    t.slots[ROLE_ONE_TOUCH_KICKER] = player;
    t.oneTouchState = -1;
    t.oneTouchTick = (int32_t)AI_getFrameCount();
}

int trace(int player, int rule, const CpuOption *taken, const CpuOption *options, int count, int result)
{
    // The result was computed before the call, so the tracer sees the match after the option has
    // been carried out. The options lie in the caller's local array and must not be kept by the
    // tracer.
    if (decisionTracer)
        decisionTracer(player, rule, taken, options, count);
    return result;
}

const CpuOption *first(const CpuOption *o, int n, int kind)
{
    // The order of the list matters: of several options of one kind the earliest is used.
    for (int i = 0; i < n; i++)
        if (o[i].kind == kind)
            return &o[i];
    return nullptr;
}

bool coverWithin(int player, int32_t range)
{
    // Without a covering opponent the position is null and the answer is false. The player's own
    // position is not checked here, so callers must have done that.
    const WorldPos *c = CPUAI_position(AIMAP_getCoveringOpponent(player));
    return c && approx(CPUAI_position(player), c) < range;
}

// The dribble decisions a winger keeps the ball before he crosses: ai.ini's
// CPUCROSS_WAIT, else the row's wait before a pass.
int crossWait(const AIDifficulty *row)
{
    // The extra 1 lines the default up with the pass rule. Passes need a count above
    // cpuMinDribbleTime, crosses a count of at least this value, so a row value of 4 opens both at
    // 5.
    int wait = row->cpuMinDribbleTime + 1;
    CONFIG_readint("CPUCROSS_WAIT", &wait);
    return wait;
}

// A cross is on from outside the penalty area's width, level with the
// area or nearer the goal line, to a team-mate in the attacked area or
// arriving at its front line (within CROSS_ARRIVING of it).
bool crossIsOn(int player, int receiver)
{
    const WorldPos *at = CPUAI_position(player), *r = CPUAI_position(receiver);
    if (!at || !r || receiver == player)
        return false;
    const PitchGeometry &g = PITCH_geometry;
    // Multiplying z by dir lets one comparison serve both ends: a player at z -1400 whose team
    // attacks negative z is 1400 deep.
    const int dir = CPUAI_attackDir(teamOf(player));
    return std::abs(at->x) > g.boxHalfWidth && at->z * dir >= g.boxLineZ &&
           r->z * dir >= g.boxLineZ - CROSS_ARRIVING && std::abs(r->x) < g.boxHalfWidth;
}

} // namespace

GeomVector *CPUAI_getDribble() { return &dribble; }
void CPUAI_clearDribble() { dribble = GeomVector{}; }
// A null tracer switches the reporting off.
void CPUAI_setDecisionTracer(CpuDecisionTracer t) { decisionTracer = t; }

int CPUAI_isBallHigh()
{
    const BallState &b = BALL_state;
    // The stored peak may lie below the present height, so the larger of the two is taken.
    const int32_t peak = b.peakHeight > b.pos.y ? b.peakHeight : b.pos.y;
    // A ball at height 10 that is rising to a peak of 80 counts as high, but the same ball on its
    // way down does not.
    return b.pos.y > HIGH || (peak > HIGH && b.velocity.y > 0);
}

// ---- the decision ----

int CPUAI_decideBallCarrier(int player)
{
    // The rules are tried from top to bottom, and the first that matches ends the decision even if
    // its option returns 0. The exception is the return pass, which falls through when its kick is
    // refused. The numbers given to trace are labels, not the order: 15 is tested before 5.
    if (!CPUAI_position(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    // 1.
    if (p.tackleHold)
        return trace(player, 1, nullptr, nullptr, 0, 0);
    // 2.
    const int wall = WALLPASS_getWallPlayer(), runner = WALLPASS_getRunner();
    // The ball has ended up with someone other than the wall player, so the one-two is off. Both
    // roles are cleared, or the next decision would stop here again.
    if (validPlayer(wall) && wall != player) {
        WALLPASS_setRunner(AI_NONE);
        WALLPASS_setWallPlayer(AI_NONE);
        return trace(player, 2, nullptr, nullptr, 0, 0);
    }
    // 3. The wall player plays it back.
    if (wall == player && validPlayer(runner) && teamOf(runner) == team) {
        WorldPos point;
        int32_t ticks = 0;
        if (returnPoint(runner, 1, RETURN_TICKS, 2, &point, &ticks)) {
            KickRequest *r = returnRequest(player, &point, ticks, 1, 0, CPUAI_position(player));
            // The receiver and the action are set only once the kick is accepted; otherwise the
            // ordinary options below still get their chance.
            if (KICK_commitRequest(r)) {
                AI_teams[team].slots[ROLE_PASS_RECEIVER] = runner;
                PLAYER_setAction(player, ACTION_KICK, 0, 1, 0, 0);
                return trace(player, 3, nullptr, nullptr, 0, 1);
            }
        }
    }
    // 4.
    CpuOption o[CPUOPT_KINDS];
    // The array holds CPUOPT_KINDS entries and only the first n are valid. The null aim point
    // means that the options are for a kick from the ball where it is now.
    const int n = CPUAI_gatherOptions(player, o, nullptr);
    // The row holds two waits that are both measured in movesTaken. Below cpuMinPossessTime an
    // available dribble goes before clearances and shots, and passes open above cpuMinDribbleTime.
    // The dribbles raise the count themselves.
    const AIDifficulty *row = rowOf(team);
    const CpuOption *c;
    // 15. A winger level with the penalty area who has had the ball for the
    // cross time crosses when the team-mate the cross is meant for is in the
    // box or arriving at it: he does not wait to settle the ball as long as
    // a carrier who keeps it, nor run it over the goal line meanwhile.
    if ((c = first(o, n, CPUOPT_CROSS)) && movesTaken() >= crossWait(row) && crossIsOn(player, c->auxA))
        return trace(player, 15, c, o, n, CPUAI_executeOption(player, c, nullptr));
    // 5.
    if (movesTaken() < row->cpuMinPossessTime && (c = first(o, n, CPUOPT_DRIBBLE)))
        return trace(player, 5, c, o, n, CPUAI_executeOption(player, c, nullptr));
    // 6.
    if (AI_teams[team].slots[ROLE_LAST_DEFENDER] == player && coverWithin(player, PRESSED_DEFENDER) &&
        (c = first(o, n, CPUOPT_CLEARANCE)))
        return trace(player, 6, c, o, n, CPUAI_executeOption(player, c, nullptr));
    // 7.
    if ((c = first(o, n, CPUOPT_WALL_PASS)) && !PITCH_inPenaltyArea(CPUAI_position(player))) {
        // Announced before the option runs, with the passer and the wall player as its two words.
        post(EVENT_ONETWO, player, c->auxA, 2);
        return trace(player, 7, c, o, n, CPUAI_executeOption(player, c, nullptr));
    }
    // 8.
    for (int i = 0; i < n; i++)
        if (o[i].kind == CPUOPT_SHOT && o[i].auxB) {
            // A shot with auxB set goes ahead of the promising dribbles of rule 9; other shots
            // have to wait until rule 10.
            post(EVENT_CPU_DECISION, player, 0, 1);
            return trace(player, 8, &o[i], o, n, CPUAI_executeOption(player, &o[i], nullptr));
        }
    // 9.
    const WorldPos &at = *CPUAI_position(player);
    // The length is measured along z only, so a long run across the pitch does not qualify unless
    // auxB is set.
    for (int i = 0; i < n; i++)
        if (o[i].kind == CPUOPT_DRIBBLE &&
            (o[i].auxB || (std::abs(o[i].target[2] - at.z) > LONG_DRIBBLE && o[i].auxC > COVER_FAR)))
            return trace(player, 9, &o[i], o, n, CPUAI_executeOption(player, &o[i], nullptr));
    // 10.
    if ((c = first(o, n, CPUOPT_SHOT)))
        return trace(player, 10, c, o, n, CPUAI_executeOption(player, c, nullptr));
    // 11, 12. Passes wait for the dribble time unless the receiver is
    // straight ahead.
    const int kinds[2] = {CPUOPT_THROUGH_PASS, CPUOPT_PASS};
    // Through passes are tried before plain ones, and k turns into rule number 11 or 12. A pass
    // whose receiver is not in front fails here during the wait, and the dribble below takes over.
    for (int k = 0; k < 2; k++)
        if ((c = first(o, n, kinds[k])) &&
            (movesTaken() > row->cpuMinDribbleTime || PLAYER_isFacingPlayer(player, c->auxA, 30)))
            return trace(player, 11 + k, c, o, n, CPUAI_executeOption(player, c, nullptr));
    // 13.
    if ((c = first(o, n, CPUOPT_DRIBBLE)))
        return trace(player, 13, c, o, n, CPUAI_executeOption(player, c, nullptr));
    // 14.
    return trace(player, 14, nullptr, o, n, 1);
}

int CPUAI_decideOneTouch(int player, const WorldPos *meetPoint, int meetTick)
{
    // This decides before the ball arrives, so kicks are stored with the meeting point as their
    // aim. An answer of 0 leaves the player without a first-time kick.
    if (!CPUAI_position(player) || !meetPoint)
        return 0;
    const int team = teamOf(player);
    // 1.
    CPUAI_updateSupport(player);
    // 2.
    const int wall = WALLPASS_getWallPlayer(), runner = WALLPASS_getRunner();
    if (validPlayer(wall) && wall != player) {
        WALLPASS_setRunner(AI_NONE);
        WALLPASS_setWallPlayer(AI_NONE);
        return 0;
    }
    // 3. The return pass, stored to fire when the ball arrives.
    if (wall == player && validPlayer(runner) && teamOf(runner) == team) {
        // The return point already fixed for the one-two is used here; the callback works out a
        // fresh one when the kick is due.
        WorldPos P = WALLPASS_getFixedReturnPoint();
        P.y = 0;
        PITCH_clampToField(&P);
        // The runner's time is shortened by the ticks until the ball arrives. If he needs 50
        // ticks, the frame is 1000 and the ball comes at 1020, 50 - 20 = 30 remain for the pass; a
        // lofted one gets 30 more.
        const int32_t ticks = AIMAP_estimateReachTicks(runner, &P) + ((int32_t)AI_getFrameCount() - meetTick);
        KickRequest *r = returnRequest(player, &P, ticks, 1, 30, meetPoint);
        // The callback is stored with the request. The kicker and receiver roles are filled only
        // when the request is accepted.
        if (KICK_deferRequest(r, CPUAI_playReturnPass, 0)) {
            setOneTouch(player, team);
            AI_teams[team].slots[ROLE_PASS_RECEIVER] = runner;
            return 1;
        }
        // A refused return does not fall through to the shots below, unlike in
        // CPUAI_decideBallCarrier.
        return 0;
    }
    // 4. A clearance under pressure or a shot, first time.
    CpuOption o[CPUOPT_KINDS];
    const int n = CPUAI_gatherOptions(player, o, meetPoint);
    // There is no ranking between clearance and shot: the first usable one in the list is taken,
    // and the other kinds are passed over.
    for (int i = 0; i < n; i++) {
        bool take = false;
        if (o[i].kind == CPUOPT_CLEARANCE)
            take = AI_teams[team].slots[ROLE_LAST_DEFENDER] == player && coverWithin(player, PRESSED_DEFENDER);
        else if (o[i].kind == CPUOPT_SHOT) {
            take = true;
            if (o[i].auxB)
                post(EVENT_CPU_DECISION, player, 0, 1);
        }
        if (!take)
            continue;
        CPUAI_executeOption(player, &o[i], meetPoint);
        setOneTouch(player, team);
        return trace(player, o[i].kind == CPUOPT_SHOT ? 10 : 6, &o[i], o, n, 1);
    }
    return 0;
}

int CPUAI_playReturnPass(int32_t)
{
    const int wall = WALLPASS_getWallPlayer(), runner = WALLPASS_getRunner();
    // Both players are looked up again, since either role may have been cleared between storing
    // the kick and playing it.
    if (!CPUAI_position(wall) || !CPUAI_position(runner))
        return 0;
    WorldPos point;
    int32_t ticks = 0;
    // The point is worked out anew from where the runner is now. With a sprint of 9 the close case
    // puts the ball 9 * 40 = 360 ahead of him.
    if (!returnPoint(runner, 0, RETURN_TICKS_CALLBACK, 0, &point, &ticks))
        return 0;
    KickRequest *r = returnRequest(wall, &point, ticks, 2, 30, CPUAI_position(wall));
    if (!KICK_commitRequest(r))
        return 0;
    const int team = teamOf(wall);
    setOneTouch(wall, team);
    AI_teams[team].slots[ROLE_PASS_RECEIVER] = runner;
    return 1;
}

// ---- execution ----

int CPUAI_executeOption(int player, const CpuOption *o, const WorldPos *aim)
{
    if (!o || !CPUAI_position(player))
        return 0;
    AITeam &t = AI_teams[teamOf(player)];
    const WorldPos target{o->target[0], o->target[1], o->target[2]};
    // The option's fields change their meaning with the kind. auxA is the power of a shot, the
    // receiver of a pass, the sprint flag of a dribble and the ticks of a clearance; auxB gives
    // the ticks of passes and crosses. A new kind must be filled and read in the same way on both
    // sides.
    switch (o->kind) {
    case CPUOPT_SHOT:
        return CPUAI_shoot(player, &target, o->auxA, aim);
    case CPUOPT_PASS:
        t.slots[ROLE_PASS_RECEIVER] = o->auxA;
        groundPass(player, &target, o->auxB);
        receiverRuns(o->auxA, o);
        return 1;
    case CPUOPT_THROUGH_PASS:
        // For a through pass lofted is a flag, while the wall pass below uses the same field as
        // its ticks.
        if (o->lofted == 0)
            groundPass(player, &target, o->auxB);
        else
            CPUAI_kickLofted(player, target.x, 0, target.z, 1, o->auxB, aim);
        t.slots[ROLE_PASS_RECEIVER] = o->auxA;
        receiverRuns(o->auxA, o);
        return 1;
    case CPUOPT_DRIBBLE: {
        const int actor = AI_players[player].actor;
        ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
        if (o->auxA)
            PLAYER_sprintPress(player);
        // Unlike the passes, a dribble can answer 0, for example when the ball is too high.
        return CPUAI_startDribble(player, target.x, target.z);
    }
    case CPUOPT_WALL_PASS: {
        WorldPos back = target;
        PITCH_clampToField(&back);
        t.slots[ROLE_PASS_RECEIVER] = o->auxA;
        const WorldPos *wp = CPUAI_position(o->auxA);
        // The ball goes to where the wall player stands, not to the option's target, which is the
        // place where the passer wants it back.
        if (wp)
            groundPass(player, wp, o->lofted);
        // The passer becomes the runner. These two roles are what makes the wall player's own
        // decision return the ball.
        WALLPASS_setRunner(player);
        WALLPASS_setWallPlayer(o->auxA);
        WALLPASS_setLofted(0);
        WALLPASS_setReturnX(back.x);
        WALLPASS_setReturnZ(back.z);
        // Must follow the two setters above, as it fixes the point they describe.
        WALLPASS_fixReturnPoint();
        WALLPASS_setPlanWord(0);
        WALLPASS_setStage(0);
        return 1;
    }
    case CPUOPT_CLEARANCE:
        CPUAI_kickLofted(player, target.x, 0, target.z, 1, o->auxA, aim);
        return 1;
    case CPUOPT_CROSS: {
        // A lofted ball that comes down at the cross point when the receiver
        // gets there (no sooner or later than a cross's pace allows), with
        // his run. Struck like a shot, a cross flew on over the goal line
        // beyond everybody about as often as it found the box.
        const WorldPos *at = CPUAI_position(player);
        const int32_t d = exact(at, &target);
        // For a distance of 600 the limits are 600 / 24 + 1 = 26 and 600 / 12 + 1 = 51, so a
        // receiver due in 20 ticks gives 26 and one due in 80 gives 51. The added 1 keeps a very
        // short cross from having no flight time.
        const int32_t ticks = std::clamp<int32_t>(o->auxB, d / CROSS_FAST + 1, d / CROSS_SLOW + 1);
        CPUAI_kickLofted(player, target.x, 0, target.z, 1, ticks, aim);
        t.slots[ROLE_PASS_RECEIVER] = o->auxA;
        receiverRuns(o->auxA, o);
        return 1;
    }
    }
    return 0;
}

int CPUAI_shoot(int player, const WorldPos *target, int32_t power, const WorldPos *aim)
{
    const WorldPos *s = CPUAI_position(player);
    if (!s || !target)
        return 0;
    const AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    // 1. The spread in whole degrees.
    int v = 0;
    float acc = 0.0f;
    // Adding 0.5 rounds to the nearest degree: a curve value of 0.5 and a variance of 7 give 4.
    // Without the setting or a curve value v stays 0 and the shot has no spread.
    if (CONFIG_exists("CPUSHOT_ACCURACY") && CURVE_evaluate("CPUSHOT_ACCURACY", (float)p.attribs[5] / 6.0f, &acc))
        v = (int)(acc * rowOf(team)->cpuShotMaxVariance + 0.5f);
    // 2. Curl away from the keeper.
    int32_t spin = 0;
    const int keeper = AI_teams[team ^ 1].slots[ROLE_KEEPER];
    if (validPlayer(keeper) && CPUAI_position(keeper)) {
        const int a = fold(headingFrom(s, target));
        const int k = fold(CONTACT_getPlayerAngle(player, keeper));
        // The difference is folded again so that its sign tells on which side of the shot the
        // keeper stands, even across the wrap of the headings. A keeper exactly on the line gives
        // no spin.
        spin = SHOT_SPIN * sign(fold(k - a));
    }
    // 3.
    int h = 0, e = 0;
    // Besides skipping needless draws, this keeps the remainder below from dividing by zero.
    if (v > 0) {
        // The remainder runs from 0 to 2v - 1, so v = 4 gives -3 to 4 degrees. Sideways and height
        // errors are drawn separately, in this order.
        h = v - (int)(RNG_next() % (uint32_t)(2 * v));
        e = v - (int)(RNG_next() % (uint32_t)(2 * v));
    }
    // 4. Turned about the vertical by h degrees.
    const float rad = 3.14159265f / 180.0f;
    const float dx = (float)(target->x - s->x), dz = (float)(target->z - s->z);
    const float ch = std::cos((float)h * rad), sh = std::sin((float)h * rad);
    // The turn is made about the shooter, so the distance stays the same apart from rounding. A
    // target 1000 ahead along z turned by 4 degrees lands at x 69, z 997 relative to him.
    WorldPos t{s->x + (int32_t)(dx * ch + dz * sh), target->y, s->z + (int32_t)(-dx * sh + dz * ch)};
    // 5. The height turned by e degrees the same way.
    const float w = (float)MATH_fixlength(t.x - s->x, target->y);
    const float ce = std::cos((float)e * rad), se = std::sin((float)e * rad);
    t.y = (int32_t)((float)target->y * ce + w * se);
    // A downward error can put the aim point below the pitch, so it is lifted to just above the
    // ground.
    if (t.y < 0)
        t.y = 1;
    // 6.
    return CPUAI_kickShot(player, t.x, t.z, t.y, 3, power * 65536, spin, aim);
}

int CPUAI_kickLofted(int player, int32_t x, int32_t y, int32_t z, int contact, int32_t ticks, const WorldPos *aim)
{
    if (!validPlayer(player))
        return 0;
    const WorldPos target{x, y, z};
    KickRequest *r = KICK_beginRequest(player, KICK_LAUNCH_BOUNCE_LOB);
    KICK_setStyle(r, 1);
    KICK_setContact(r, contact);
    KICK_setTarget(r, &target);
    // A lofted ball is described by its flight time, whereas CPUAI_kickShot gives a speed instead.
    KICK_setTicks(r, ticks);
    const GeomVector v = directionTo(aim, &target);
    KICK_setDirection(r, &v);
    return finish(player, r, aim);
}

int CPUAI_kickShot(int player, int32_t x, int32_t z, int32_t y, int contact, Fixed power, int32_t spin,
                   const WorldPos *aim)
{
    if (!validPlayer(player))
        return 0;
    // The parameters come as x, z, y here but as x, y, z in CPUAI_kickLofted. Swapping them still
    // compiles, so check the order at each call.
    const WorldPos target{x, y, z};
    KickRequest *r = KICK_beginRequest(player, KICK_LAUNCH_AT_SPEED);
    KICK_setStyle(r, 2);
    KICK_setContact(r, contact);
    KICK_setTarget(r, &target);
    // The power is fixed-point: CPUAI_shoot multiplies its whole number by 65536 before the call.
    KICK_setPower(r, power);
    KICK_setSpin(r, spin);
    const GeomVector v = directionTo(aim, &target);
    KICK_setDirection(r, &v);
    return finish(player, r, aim);
}

// ---- dribbling ----

int CPUAI_startDribble(int player, int32_t x, int32_t z)
{
    const WorldPos *at = CPUAI_position(player);
    // Refused before anything is changed, so a high ball neither counts as a move nor disturbs the
    // last dribble.
    if (!at || CPUAI_isBallHigh())
        return 0;
    const WorldPos to{x, 0, z};
    GEOM_vectorExact(at, &to, &dribble);
    dribble.heading = MATH_atan2(dribble.dx, dribble.dz);
    // A carrier who runs with the ball has no receiver, so the one from an earlier pass is
    // dropped.
    AI_teams[teamOf(player)].slots[ROLE_PASS_RECEIVER] = AI_NONE;
    // Counted before the deke is chosen, because CPUAI_chooseDeke reads the count. It therefore
    // rises even when no deke follows.
    CPUAI_getCarrierState()->movesTaken++;
    CPUAI_chooseDeke(player);
    const AIPlayer &p = AI_players[player];
    // Without a deke the answer is 0 and the action stays as it is, but the dribble vector has
    // been set and can be read through CPUAI_getDribble.
    if (p.dekeAnim < 0)
        return 0;
    PLAYER_setAction(player, ACTION_DEKE_RUN, 0, 1, p.dekeAnim, 0);
    return 1;
}

void CPUAI_chooseDeke(int player)
{
    if (!validPlayer(player))
        return;
    AIPlayer &p = AI_players[player];
    // The values for no deke are written first, so each early return below leaves them in place
    // and no old choice survives.
    p.dekeAnim = -1;
    p.dekeSide = 6;
    const WorldPos *at = CPUAI_position(player);
    const int team = teamOf(player);
    // Dekes start only 20 moves after the minimum possession: with a row value of 5 the first can
    // come at move 25.
    if (!at || movesTaken() < rowOf(team)->cpuMinPossessTime + 20)
        return;
    // Three quarters of the half width, written without a division: with 1000 a carrier up to x
    // 750 counts as central.
    const bool central = 4 * std::abs(at->x) <= 3 * PITCH_geometry.halfWidth;
    const int facing = ACTOR_getFacing(p.actor), travel = ACTOR_getHeading(p.actor);
    // 1. The presser closing him down.
    const int presser = AI_teams[team ^ 1].slots[ROLE_PRESSER];
    const WorldPos *pp = CPUAI_position(presser);
    if (pp && teamOf(presser) != team && central) {
        const int a = fold(facing - headingFrom(at, pp));
        const int r = fold(ACTOR_getFacing(AI_players[presser].actor) - travel);
        // The presser has to be both nearly in front and close. The sign of r, his facing against
        // the carrier's travel, then picks the animation and the side.
        if (std::abs(a) < 85 && approx(at, pp) < CLOSE) {
            p.dekeAnim = r < 0 ? 96 : 97;
            p.dekeSide = r < 0 ? 0 : 1;
            return;
        }
    }
    // 2. The opponent covering him.
    const int C = AIMAP_getCoveringOpponent(player);
    const WorldPos *cp = CPUAI_position(C);
    if (!cp || !central)
        return;
    // The covering opponent is judged by his heading to the ball, offset by 512, and not by his
    // position as the presser is.
    const int u = fold(PLAYER_headingToBall(C) - 512);
    const int a = fold(facing - u);
    const int r = fold(ACTOR_getFacing(AI_players[C].actor) - travel);
    const int32_t d = approx(at, cp);
    int deke = -1;
    // Two zones are tried: a narrow one of 85 to either side out to 192, and a wider one of 256
    // out to 96. An opponent at angle 120 triggers a deke from 90 away but not from 150.
    if (std::abs(a) < 85 && d < CLOSE)
        deke = r < 0 ? 96 : 97;
    else if (std::abs(a) < 256 && d < VERY_CLOSE)
        deke = r >= 0 ? 97 : 96;
    // The side is 0 for both animations here, unlike in the presser's case, where it follows the
    // animation.
    if (deke >= 0) {
        p.dekeAnim = (int16_t)deke;
        p.dekeSide = 0;
    }
}

void CPUAI_chaseDribble(int player, const WorldPos *point)
{
    if (!validPlayer(player) || !point)
        return;
    const int actor = AI_players[player].actor;
    // A local copy is handed on because the caller's point is const.
    WorldPos to = *point;
    PLAYER_runTo(player, &to);
    const BallState &b = BALL_state;
    const bool rolling = b.groundSpeed != 0;
    // A ball with no ground speed has no useful heading, so the direction from the player to it
    // stands in.
    const int ballTravel = rolling ? b.heading : PLAYER_headingToBall(player);
    // The ball is touched only while he runs roughly its way and it is more than 80 from him;
    // otherwise it rolls on undisturbed.
    if (std::abs(fold(ACTOR_getHeading(actor) - ballTravel)) < 256 && PLAYER_distanceToBall(player) > 80) {
        const Fixed speed = MATH_fixmul(ACTOR_getSpeed(actor), 52429); // 0.8
        Fixed s, c;
        MATH_sincos(ballTravel, &s, &c);
        // The ball keeps its own direction but gets less than his speed, so he gains on it as he
        // runs.
        FixVec3 v{MATH_fixmul(speed, s), b.velocity.y, MATH_fixmul(speed, c)};
        FixVec3 ahead;
        // The vertical part is taken from the ball's predicted motion one tick on, so the touch
        // changes only the roll. Without a prediction the present value stays.
        if (BALL_getFutureVelocity(1, &ahead))
            v.y = ahead.y;
        BALL_kickVelocity(player, &v, 0, 1, 0);
    }
    // Set on both paths and after PLAYER_runTo, so he keeps running whether or not the ball was
    // touched.
    ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
}
