// The goalkeeper's saves (see keepersave.h).
#include "match/player/keepersave.h"
#include "match/player/keeperpriv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "cmn/config.h"
#include "match/ai.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/pitch.h"
#include "match/player/chase.h"
#include "match/player/keeper.h"
#include "match/player/keeperguard.h"
#include "match/player/keepersearch.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/stats.h"
#include "shell/event.h"

using namespace keeperpriv;

namespace {

// Plain int32_t limits here are whole world units and are compared with WorldPos values, while the
// Fixed ones are 16.16 speeds in units per tick. The two must not be mixed without a shift by 16.
constexpr uint32_t FLAG_CARRY = PLAYERFLAG_ACTION_STARTED;
constexpr int ANIM_REACH_CATCH = 109;
constexpr int ANIM_PICKUP = 180;
constexpr int ANIM_BEATEN = 397;
// The least depth in front of his goal line at which KEEPER_afterSave lets his root stand while he
// has the ball in his hands.
constexpr int32_t BALL_RADIUS_TWICE = 14;
// In KEEPER_afterSave, a ball he possesses but does not have in his hands counts as playable at
// his feet only below this height.
constexpr int32_t LOW_BALL = 16;
constexpr int FRAME_HIT_NEAR = 60;
// Passed to KEEPER_deflectBall as both the lower and the upper limit, so a catch row that does not
// hold the ball sends it off at exactly 20 units a tick, whatever its speed was.
constexpr Fixed CATCH_DEFLECT = 20 * FIXED_ONE;
constexpr Fixed DIVE_DEFLECT_MAX = 100 * FIXED_ONE;
constexpr Fixed PARRY_MIN = 10 * FIXED_ONE, PARRY_MAX = 20 * FIXED_ONE;
constexpr Fixed SMOTHER_LIMIT = FIXED_ONE / 4;
constexpr Fixed PICKUP_SLOW = FIXED_ONE;
constexpr int32_t SAVE_NEAR = 50;
constexpr int32_t PARRY_START_FAR = 80;
constexpr int GOAL_NEAR_TICKS = 20;
constexpr Fixed BEATEN_SPEED = 3 * FIXED_ONE;
constexpr int32_t PICKUP_NEAR = 8;
constexpr int32_t RUSH_LOW = 32, RUSH_AT_START = 24, RUSH_KICKER_NEAR = 241;
constexpr int RUSH_SPRINT_EXTRA = 120;

// These values go into word 3 of the save events. The dive posts its row's style in that place
// instead, so the styles in the dive table share this number space.
enum { KIND_NOT_HELD = 1, KIND_HELD = 2, KIND_RUSH = 8, KIND_SAVE_HELD = 10, KIND_SAVE_FEET = 11 };

const WorldPos &posOf(int p) { return *ACTOR_getPosition(actorOf(p)); }
uint32_t now() { return AI_getFrameCount(); }
uint32_t serial() { return BALL_getKickCount(); }
int32_t approx(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }
// Coinciding points give heading 0. Callers for whom 0 would be the wrong way to face test for
// that case themselves before calling.
int headingFrom(const WorldPos &a, const WorldPos &b)
{
    return a.x == b.x && a.z == b.z ? 0 : MATH_atan2(b.x - a.x, b.z - a.z);
}

// The frame counter starts again with each step, so it counts time within the step and not within
// the whole action.
void nextStep(AIPlayer &p, int step)
{
    p.subStep = step;
    p.frames = 0;
}

// All three conditions are needed: the holder alone may have the ball on the ground, and the
// carrier can still be unset just after possession was given. KEEPER_afterSave fills in the
// carrier before it asks this.
bool holdsInHands(int keeper)
{
    return BALL_getHolder() == keeper && (BALL_state.flags & BALLFLAG_AT_FEET) && BALL_state.carrier == keeper;
}

// A save met on the edge of his area does not carry the ball in his hands
// out of it: he is held back at the edge, the ball with him. While his save
// animation plays, the edge is kept for his hands too, where the animation
// is about to carry the ball.
void keepHandsInArea(int keeper)
{
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos ball = BALL_state.pos;
    WorldPos next = ball;
    if (ACTOR_inOneShot(actorOf(keeper)))
        ACTOR_getAnimBallPoint(actorOf(keeper), &next);
    // Depth is measured from his own goal line into the field, so one formula serves both ends:
    // field is +1 for side 0, whose line is at -halfLength, and -1 for side 1.
    const int32_t line = sideOf(keeper) == 0 ? -g.halfLength : g.halfLength;
    const int32_t field = sideOf(keeper) == 0 ? 1 : -1;
    // The farther of the ball now and the ball point of the animation decides. If that point lies
    // 20 units beyond the box depth, deep is 20 and dz is -20 for side 0 or +20 for side 1, in
    // both cases back toward his own goal.
    const int32_t deep = std::max((ball.z - line) * field, (next.z - line) * field) - g.boxDepth;
    const int32_t wide = std::max(std::abs(ball.x), std::abs(next.x)) - g.boxHalfWidth;
    const int32_t dz = deep > 0 ? -deep * field : 0;
    const int32_t dx = wide > 0 ? (ball.x > 0 ? -wide : wide) : 0;
    if (dx == 0 && dz == 0)
        return;
    // Keeper, ball and carry point all move by the same offset, so the ball keeps its place
    // relative to his hands. Moving only one of them would tear the ball from the hands.
    WorldPos at = posOf(keeper);
    at.x += dx;
    at.z += dz;
    ACTOR_setPositionXZ(actorOf(keeper), &at);
    const WorldPos back{ball.x + dx, ball.y, ball.z + dz};
    BALL_place(&back, 1);
    // The carry point is kept in 16.16, unlike the positions above, so the offset is scaled before
    // it is added.
    BALL_state.carryPoint.x += dx * FIXED_ONE;
    BALL_state.carryPoint.z += dz * FIXED_ONE;
}

// Words 1 and 2 stay 0. Kind, detail and side are words 3 to 5, and whoever receives the event
// depends on that order.
void post(int id, int keeper, int kind, int detail, int side)
{
    int32_t words[6] = {keeper, 0, 0, kind, detail, side};
    EVENT_post(id, words, (int)sizeof words);
}

// Stores the current kick count while the save is on time, and -1 once he starts late or cannot
// reach the start point. A stamp from an earlier kick no longer equals serial(), so it needs no
// clearing when the ball is kicked again.
void stamp(int keeper, bool on) { AI_players[keeper].keeperKickStamp = on ? (int32_t)serial() : -1; }

// The ball in his hands.
void takeInHands(int keeper)
{
    // Possession comes first, and the carrier is set only if he really ended up as the holder. The
    // shift back into the area comes last because it moves the ball together with him.
    BALL_givePossession(keeper, 1);
    KEEPER_setHolding(keeper, 1);
    if (BALL_getHolder() == keeper)
        BALL_state.carrier = keeper;
    keepHandsInArea(keeper);
}

// He stops the ball with his body and has it at his feet, pushed a little
// back the way it came.
void smother(int keeper)
{
    KEEPER_ballToFeet(keeper);
    BALL_givePossession(keeper, 0);
    const FixVec3 &v = BALL_state.velocity;
    // Each ground component is reversed and limited to a quarter unit a tick: 20.0 becomes -0.25,
    // while -0.1 becomes 0.1. The height component is dropped, so the ball stays down.
    const FixVec3 back{std::clamp(-v.x, -SMOTHER_LIMIT, SMOTHER_LIMIT), 0,
                       std::clamp(-v.z, -SMOTHER_LIMIT, SMOTHER_LIMIT)};
    BALL_kickVelocity(AI_NONE, &back, 0, 1, 0);
    // Set after the push, and only if he is still the holder, so that the carrier never names a
    // keeper who has lost the ball.
    if (BALL_getHolder() == keeper)
        BALL_state.carrier = keeper;
}

// A ball he meets where he may not handle it (outside his own area) is not
// caught: he smothers it at his feet instead.
void catchOrSmother(int keeper)
{
    if (KEEPER_mayHandleAt(keeper, &BALL_state.pos))
        takeInHands(keeper);
    else
        smother(keeper);
}

// The save animation from S toward P: played so that its contact frame
// meets the ball, drifting to the corrected start over its F frames, with a
// step due at the contact. 1 when the corrected start reaches S.
int smoothStart(int keeper, int anim, const WorldPos &S, const WorldPos &P, int frames, int reachHeading,
                ActorChooser chooser)
{
    const int actor = actorOf(keeper);
    const int32_t m = CONFIG_getint("SMOOTH_BLIP_MULTIPLIER");
    WorldPos C{};
    // Met right where he stands, the ball is met facing the way he faces.
    int h = ACTOR_getFacing(actor);
    // The time he is allowed for the correction is the frame count times the configured
    // multiplier. The call fills C with the corrected start and may turn h, which goes in as his
    // present facing.
    const int reached = PLAYER_stepToward(keeper, &S, &P, m * std::max(frames, 0), &C, &h);
    // The animation reaches in its own direction, reachHeading, so that is taken off the wanted
    // heading. With h at 300 and a reach heading of 100 it plays at 200, and the hands point along
    // 300.
    ACTOR_playAnim(actor, anim, ACTOR_normHeading(h - reachHeading), chooser, 0, 0);
    const WorldPos &at = posOf(keeper);
    // With no frames before the contact there is nothing to spread the correction over, so he gets
    // neither a drift nor a scheduled step. Otherwise both end on the contact frame.
    if (frames > 0) {
        ACTOR_addDriftBetween(actor, &at, &C, frames);
        AI_scheduleTick(frames);
    }
    return reached;
}

// His team-mate on the ball leaves it to him while he saves: a kind 1
// message with sender marks 3, unless a sender with higher marks has
// written to that player.
void leaveBallToKeeper(int keeper)
{
    constexpr uint32_t MARKS_SHIFT = 29, KEEPER_MARKS = 3;
    const int mate = AI_teams[teamOf(keeper)].slots[ROLE_BALL_PLAYER];
    // The marks are the top three bits of the message kind. The cast to unsigned comes before the
    // shift because marks of 4 and more set the sign bit. A kind of 0x80000002 has marks 4 and is
    // left alone; marks of 3 or less, equal ones included, are overwritten.
    if (!validPlayer(mate) || ((uint32_t)AI_players[mate].messageKind >> MARKS_SHIFT) > KEEPER_MARKS)
        return;
    CHASE_sendMessage(mate, (int32_t)((KEEPER_MARKS << MARKS_SHIFT) | 1u), 1);
}

// The cached catches belong to the team's keeper state and are tied to a kick count. ~0u takes
// them off the current kick, so a plan he has just broken off is not picked up again.
void voidCatches(int keeper)
{
    for (KeeperCatchCache &c : stateOf(keeper).catches)
        c.serial = ~0u;
}

// The last step of a save. -1 abort, 1 the action changed, 0 wait.
int finishing(int keeper, int param, bool clearHolding)
{
    // KEEPER_afterSave reports nothing until the animation is over, so 0 means wait. The same 0
    // comes back when he has the ball neither in his hands nor below LOW_BALL, and the caller asks
    // again at its next step.
    const KeeperAfterSave a = KEEPER_afterSave(keeper);
    if (a.abort)
        return -1;
    if (a.holding) {
        EVENT_post(EVENT_KEEPER_TOUCH);
        PLAYER_setAction(keeper, ACTION_KEEPER_HOLD, 1, 0, 0, 0);
        return 1;
    }
    // The ball is his but on the ground, so he goes on as an ordinary ball carrier. Only
    // KEEPER_actSave asks for the holding state to be cleared, because it sets that state even for
    // a ball stopped at his feet.
    if (a.low) {
        if (clearHolding)
            KEEPER_setHolding(keeper, 0);
        KEEPER_ballToFeet(keeper);
        PLAYER_setAction(keeper, ACTION_BALL_CARRIER, 1, 0, param, 0);
        return 1;
    }
    return 0;
}

} // namespace

// ---- shared ----

void KEEPER_countSave(int keeper, KeeperSaveKind kind)
{
    // Nothing is counted in a shootout or for a ball that carries the wall flag. Callers count
    // before they hand him the ball, so the tests below still see the situation of the shot.
    if (!validPlayer(keeper) || AI_clock.periodKind == PERIOD_SHOOTOUT || (BALL_state.flags & BALLFLAG_WALL))
        return;
    const int team = teamOf(keeper);
    // The tests differ by kind. A catch must come from a shot on target, a dive does not count
    // while his own team has controlled possession, and a parry or a rush passes without either
    // test.
    if (kind == KEEPER_SAVE_CATCH && !KEEPER_isShotOnTarget(keeper))
        return;
    if (kind == KEEPER_SAVE_DIVE && AI_teams[team].controlledPossession)
        return;
    STATS_addSave(team);
    // Smothering a rushing attacker's ball is a save for the keeper but no shot on target for the
    // opponents, and it posts no event.
    if (kind == KEEPER_SAVE_RUSH)
        return;
    STATS_addShotOnTarget(team ^ 1);
    EVENT_post(EVENT_SHOT_SAVED);
}

namespace {

// The point of the ball's way over the last step nearest to a point, on the
// ground plane. A shot covers 20 to 30 units a tick and a step plays several
// ticks, more than a save's reach: measured only where the ball stands at
// each step, or over its last tick alone, a ball flying through the keeper's
// hands earlier in the step would never touch them.
WorldPos nearestOnSegment(const WorldPos &a, const WorldPos &b, const WorldPos &q)
{
    const int64_t dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const int64_t len = dx * dx + dz * dz;
    // Projects q on the way from a to b. With a at x 0, b at x 30 and q at x 10, z 5, along is 300
    // and len is 900, so the point is a third of the way: x 10. The height is interpolated by the
    // same third but has no say in which point is nearest.
    const int64_t along = (int64_t)(q.x - a.x) * dx + (int64_t)(q.z - a.z) * dz;
    // The zero length test must stay ahead of the division below. A ball that did not move on the
    // ground gives b, its latest place, even when its height changed.
    if (len == 0 || along >= len)
        return b;
    if (along <= 0)
        return a;
    return WorldPos{a.x + (int32_t)(dx * along / len), a.y + (int32_t)(dy * along / len),
                    a.z + (int32_t)(dz * along / len)};
}

WorldPos nearestOnBallWay(const WorldPos &q)
{
    const BallState &b = BALL_state;
    // Without recorded ticks only the way from the previous position to the present one can be
    // searched.
    const int n = b.subStepCount;
    if (n <= 0)
        return nearestOnSegment(b.prevPos, b.pos, q);
    // The ticks of the step: from where the step began through each tick's
    // place to where the ball stands now.
    WorldPos from{b.stepStartPos.x >> 16, b.stepStartPos.y >> 16, b.stepStartPos.z >> 16};
    WorldPos best = b.pos;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i <= n; i++) {
        // The round with i equal to n closes the way from the last recorded tick to the present
        // position. If the step had more ticks than the array holds, the rounds beyond it also use
        // the present position, so no entry is read past the end.
        const WorldPos &to = i < n && i < BALL_SUBSTEPS ? b.subStepPos[i] : b.pos;
        const WorldPos p = nearestOnSegment(from, to, q);
        const int64_t ex = p.x - q.x, ez = p.z - q.z, d = ex * ex + ez * ez;
        // The strict comparison keeps the earliest of equally near points, so the height returned
        // is the one the ball had when it first came that close.
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
        from = to;
    }
    return best;
}

} // namespace

// Abort means that he plays no one-shot animation at all. Finished without touched means the
// chance is gone, either because another animation took over or because the window has passed. A
// contact sets both, and all three at 0 mean that the ball has not been met yet.
KeeperContact KEEPER_contactTest(int keeper, int anim)
{
    KeeperContact c{0, 0, 0};
    if (!validPlayer(keeper))
        return KeeperContact{0, 0, 1};
    const int actor = actorOf(keeper);
    if (!ACTOR_inOneShot(actor)) {
        c.abort = 1;
        return c;
    }
    if (ACTOR_getAnim(actor) != anim) {
        c.finished = 1;
        return c;
    }
    const int s = ACTOR_getAnimEventStart(anim), e = ACTOR_getAnimEventEnd(anim), n = ACTOR_getAnimLength(anim);
    const int f = ACTOR_getAnimFrame(actor);
    // Only frames within the event window can meet the ball. With a window of 10 to 14, frame 9
    // waits, 10 to 14 are tested and 15 is finished. A negative start opens the window at once; an
    // end that is negative or past the animation's length never closes it.
    if (s >= 0 && f < s)
        return c;
    if (e >= 0 && e <= n && f > e) {
        c.finished = 1;
        return c;
    }
    const bool mayAct = KEEPER_mayAct(keeper) != 0;
    // The first case that applies decides, so the order matters. A ball that someone holds or
    // carries gets 48 even during the reaching catch, and a rushing keeper gets 16 only if the
    // ball is loose and he may act.
    int32_t reach = 8;
    if (BALL_getHolder() >= 0 || BALL_state.carrier >= 0)
        reach = 48;
    else if (anim == ANIM_REACH_CATCH)
        reach = 32;
    else if (!mayAct)
        reach = 24;
    else if (AI_players[keeper].action == ACTION_KEEPER_RUSH)
        reach = 16;
    // The figure's root stays low: the contact height is the hands' (the
    // animation's ball point). The ball is met within the reach of where he
    // stands (at his hands' height), of his hands, or of any point of his
    // body between his root and his hands: a dive that puts his hands beside
    // the ball still stops a ball that flies into his arms or his chest, and
    // a block at an attacker's feet stops the ball on the ground below his
    // hands.
    WorldPos hands{};
    ACTOR_getAnimBallPoint(actor, &hands);
    const WorldPos &at = posOf(keeper);
    const int32_t tolerance = mayAct ? 24 : 48;
    // The root height is lowered by 8 but kept at ground level or above, so the lowest body point
    // does not sink below a rolling ball.
    const int32_t rootHeight = std::max(ACTOR_getRootHeight(actor) - 8, 0);
    constexpr int BODY_POINTS = 5;
    WorldPos refs[BODY_POINTS + 1];
    refs[0] = WorldPos{at.x, hands.y, at.z};
    // Spreads five points evenly from root to hands, both ends included. Hands 40 units to the
    // side give points at 0, 10, 20, 30 and 40. Dividing by one less than the count is what puts
    // the last point exactly on the hands.
    for (int i = 0; i < BODY_POINTS; i++)
        refs[i + 1] = WorldPos{at.x + (hands.x - at.x) * i / (BODY_POINTS - 1),
                               rootHeight + (hands.y - rootHeight) * i / (BODY_POINTS - 1),
                               at.z + (hands.z - at.z) * i / (BODY_POINTS - 1)};
    for (const WorldPos &from : refs) {
        // Each body point looks for its own nearest place on the ball's way, and the height is
        // compared with the ball's height at that place. A ball that was low when it passed his
        // chest and has risen since is still met.
        const WorldPos ball = nearestOnBallWay(from);
        if (std::abs(from.y - ball.y) <= tolerance && GEOM_approxLength(ball.x - from.x, ball.z - from.z) <= reach) {
            c.finished = c.touched = 1;
            break;
        }
    }
    return c;
}

KeeperAfterSave KEEPER_afterSave(int keeper)
{
    KeeperAfterSave r{0, 0, 0};
    if (!validPlayer(keeper))
        return KeeperAfterSave{0, 0, 1};
    const int actor = actorOf(keeper);
    // The carrier is filled in before the calls below, because holdsInHands demands it; without
    // this the goal line and area limits would be skipped.
    if (BALL_getHolder() == keeper && (BALL_state.flags & BALLFLAG_AT_FEET) && BALL_state.carrier == AI_NONE)
        BALL_state.carrier = keeper;
    KEEPER_keepBallInHands(keeper);
    if (holdsInHands(keeper)) {
        WorldPos root{};
        ACTOR_getAnimRoot(actor, &root);
        const int32_t line = sideOf(keeper) == 0 ? -PITCH_geometry.halfLength : PITCH_geometry.halfLength;
        const int32_t field = sideOf(keeper) == 0 ? 1 : -1;
        const int32_t depth = (root.z - line) * field;
        // Keeps a keeper who has the ball from landing on or behind his own line. A root 5 units
        // in front of it is moved 9 units out, and one 3 units behind it is moved 17, so both end
        // at 14.
        if (std::abs(root.x) <= PITCH_geometry.boxWidth / 2 && depth < BALL_RADIUS_TWICE) {
            WorldPos at = posOf(keeper);
            at.z += (BALL_RADIUS_TWICE - depth) * field;
            ACTOR_setPositionXZ(actor, &at);
        }
        keepHandsInArea(keeper);
    }
    // The limits above apply on every call, but the outcome is told only once the animation has
    // ended. Losing the ball is tested first, since the ball's flags and height say nothing about
    // him when another player has it.
    if (ACTOR_inOneShot(actor))
        return r;
    if (BALL_getHolder() != keeper)
        r.abort = 1;
    else if (BALL_state.flags & BALLFLAG_AT_FEET)
        r.holding = 1;
    else if (BALL_state.pos.y < LOW_BALL)
        r.low = 1;
    return r;
}

void KEEPER_deflectBall(int keeper, Fixed lo, Fixed hi)
{
    if (!validPlayer(keeper))
        return;
    FixVec3 d{};
    ACTOR_getAnimBallStep(actorOf(keeper), &d);
    // The ball point's movement in the animation gives the direction of the deflection. The sums
    // are taken in double because the square of a 16.16 speed does not fit in 32 bits.
    const double len = std::sqrt((double)d.x * d.x + (double)d.z * d.z + (double)d.y * d.y);
    if (len < 1.0) {
        // No root step: the ball stops dead where it is.
        BallState &b = BALL_state;
        // A copy is taken because the call below is given its address while it changes the ball.
        // The velocity is cleared after the flight has been started, so the ball is left at rest
        // whatever that call wrote.
        const FixVec3 at = b.fixPos;
        BALL_placeFixed(&at, 0);
        b.spin = 0;
        b.flags &= ~BALLFLAG_AT_FEET;
        BALL_startFlight(&b.path, 0, 0, 0, 0, -1);
        b.velocity = FixVec3{0, 0, 0};
        return;
    }
    const FixVec3 &v = BALL_state.velocity;
    const double speed = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
    // The ball leaves with 40% of its speed, kept within the caller's limits. With limits of 10
    // and 20, a speed of 30 gives 12, 60 gives 24 and is cut to 20, and 15 gives 6 and is raised
    // to 10.
    double out = std::clamp(speed * 0.4, (double)lo, (double)hi);
    const FixVec3 kick{(Fixed)(d.x / len * out), (Fixed)(d.y / len * out), (Fixed)(d.z / len * out)};
    BALL_kickVelocity(keeper, &kick, 0, 1, 0);
}

// Up to two ticks late still counts as on time, and so does any start once the ball is in the
// goal. Later than that, he starts only if the ball goes out or hits the frame within 60 ticks.
// Callers answer 1 by waiting in the same step, without playing the save.
int KEEPER_isLateStart(int start)
{
    if (start >= -2 || (BALL_state.flags & BALLFLAG_GOAL))
        return 0;
    const BallPath &p = BALL_state.path;
    int out = 0, hit = 0;
    const bool outAhead = KEEPER_markerAhead(p.outTick, nullptr, &out) != 0;
    const bool hitAhead = KEEPER_markerAhead(p.frameHitTick, nullptr, &hit) != 0;
    if (!outAhead && !hitAhead)
        return 1;
    const int first = outAhead && hitAhead ? std::min(out, hit) : outAhead ? out : hit;
    return first > FRAME_HIT_NEAR ? 1 : 0;
}

// Picks the animation that follows a dive. If he has the ball, the proposed one stands; otherwise
// it is swapped for its counterpart without the ball. The callback is not told whose animation it
// is, so it depends on AI_state.animBallPlayer naming the keeper.
int KEEPER_diveFollowUp(int, int next, ActorChooserOut *out)
{
    if (out)
        out->chooser = nullptr;
    const int player = AI_state.animBallPlayer;
    if (!validPlayer(player) || BALL_getHolder() == player)
        return next;
    switch (next) {
    case 3:
        return 2;
    case 104:
        return 102;
    case 105:
        return 103;
    case 106: {
        if (!(BALL_state.flags & BALLFLAG_GOAL))
            return 275;
        // After a goal the sign of his facing picks between two animations, mirrored between the
        // teams: with a facing of 200, team 1 gets 467 and team 0 gets 466.
        const int facing = ACTOR_getFacing(actorOf(player));
        if (teamOf(player) == 1)
            return facing > 0 ? 467 : 466;
        return facing <= 0 ? 467 : 466;
    }
    default:
        return next;
    }
}

int KEEPER_rushFollowUp(int playing, int next, ActorChooserOut *out)
{
    if (out)
        out->chooser = nullptr;
    const int player = AI_state.animBallPlayer;
    if (!validPlayer(player) || AI_players[player].action != ACTION_KEEPER_RUSH)
        return next;
    // Both the holder and the flag are needed, so a rush that ended with the ball merely at his
    // feet is followed by the animation without the ball.
    const bool withBall = BALL_getHolder() == player && (BALL_state.flags & BALLFLAG_AT_FEET);
    const KeeperRushPair &r = KEEPER_rushPair;
    if (playing == r.animA)
        return withBall ? r.afterABall : r.afterA;
    return withBall ? r.afterBBall : r.afterB;
}

// ---- the catch ----

int32_t KEEPER_actCatch(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    const int actor = actorOf(keeper);
    const int kind = std::clamp(p.actionParam1, 0, KEEPER_CATCH_ROWS - 1);
    // The scratch word keeps the parameter as it was given, while the table is read with the
    // clamped value.
    p.actionScratch = p.actionParam1;
    const KeeperCatchRow &row = KEEPER_catchRows[kind];
    const bool notHeld = (row.flags & KEEPER_CATCH_NOT_HELD) != 0;
    // Sent again on each call until the save is in its last step, so that the team-mate does not
    // go back to the ball while the catch is on.
    if (p.subStep < 3)
        leaveBallToKeeper(keeper);
    // The loop lets step 0 run straight on into step 1 in the same call. The other paths return,
    // so it goes round at most twice.
    for (;;) {
        switch (p.subStep) {
        case 0:
            stamp(keeper, true);
            nextStep(p, 1);
            continue;
        case 1: {
            WorldPos H{}, P{};
            int t = 0;
            // The plan is made afresh on each call while he runs. H is where he must stand, t the
            // ticks until the animation must start, negative when that moment has passed, and P
            // the point where the ball is met.
            if (!KEEPER_findCatch(keeper, kind, &H, &t, &P))
                return PLAYER_endAction(keeper);
            PLAYER_runTo(keeper, &H);
            if (ACTOR_getTargetDistance(actor) == 0)
                ACTOR_faceTowards(actor, &BALL_state.pos);
            else
                ACTOR_faceTowards(actor, &H);
            if (t > 0) {
                ACTOR_setDesiredSpeed(actor, ACTOR_getSprintSpeed(actor), 0);
                return 0;
            }
            if (t < 0)
                stamp(keeper, false);
            if (KEEPER_isLateStart(t))
                return 0;
            // smoothStart stands first in the condition because it has to run in every case. A
            // late start or an unreachable spot only withdraws the stamp; the catch is still
            // tried.
            if (!smoothStart(keeper, row.anim, H, P, row.keyFrames, row.reachHeading, nullptr) || t < 0)
                stamp(keeper, false);
            nextStep(p, 2);
            return 0;
        }
        case 2: {
            const int holder = BALL_getHolder();
            const KeeperContact c = KEEPER_contactTest(keeper, row.anim);
            // A team-mate or an opponent who got to the ball first ends the catch just as a broken
            // animation does, and in both cases the cached plans go as well.
            if ((holder >= 0 && holder != keeper) || c.abort) {
                voidCatches(keeper);
                return PLAYER_endAction(keeper);
            }
            if (c.touched) {
                KEEPER_countSave(keeper, KEEPER_SAVE_CATCH);
                // Only rows that hold the ball need the area test. Outside the area he stops it at
                // his feet and the event is still posted as held; rows that knock the ball away
                // work anywhere.
                if (!notHeld && !KEEPER_mayHandleAt(keeper, &BALL_state.pos)) {
                    smother(keeper);
                    post(EVENT_KEEPER_SAVE, keeper, KIND_HELD, row.detail, 0);
                    if (c.finished)
                        nextStep(p, 3);
                    return 0;
                }
                BALL_givePossession(keeper, 1);
                if (!notHeld) {
                    if (BALL_getHolder() == keeper)
                        BALL_state.carrier = keeper;
                    KEEPER_setHolding(keeper, 1);
                    keepHandsInArea(keeper);
                } else {
                    // The ball passes through his possession for a moment before it is knocked
                    // away, and the order matters: the deflection comes last so that neither
                    // possession call can change the velocity it sets.
                    BALL_losePossession(keeper);
                    KEEPER_deflectBall(keeper, CATCH_DEFLECT, CATCH_DEFLECT);
                }
                post(EVENT_KEEPER_SAVE, keeper, notHeld ? KIND_NOT_HELD : KIND_HELD, row.detail, 0);
                if (notHeld && PLAYER_collideOpponents(keeper, 0))
                    return 0;
            }
            if (c.finished)
                nextStep(p, 3);
            return 0;
        }
        default:
            // With the ball in his hands opponents are not tested for a collision. Otherwise a
            // collision puts off the end of the save until a later call.
            if ((BALL_state.flags & BALLFLAG_AT_FEET) || !PLAYER_collideOpponents(keeper, 0)) {
                if (finishing(keeper, 0, false) < 0) {
                    voidCatches(keeper);
                    return PLAYER_endAction(keeper);
                }
            }
            return 0;
        }
    }
}

// ---- the dive ----

int32_t KEEPER_actDive(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    KeeperState &k = stateOf(keeper);
    const int actor = actorOf(keeper);
    const int r = std::clamp(p.actionParam1, 0, KEEPER_DIVE_ROWS - 1);
    p.actionScratch = p.actionParam1;
    const KeeperDiveRow &row = KEEPER_diveRows[r];
    if (p.subStep < 3 && AI_teams[teamOf(keeper)].slots[ROLE_EXPECTED_RECEIVER] != keeper)
        leaveBallToKeeper(keeper);
    WorldPos P{}, S{};
    int L = 0, anim = row.animA;
    // Only the steps before the dive need the plan, which follows the ball on each call. Later
    // steps leave P, S and L at zero and anim at animA, so they must not use them.
    if (p.subStep <= 1) {
        int t = 0, saveRow = 0, contact = 0, start = 0, saveAnim = 0;
        WorldPos sb{}, sp{};
        if (!KEEPER_predictShotLine(keeper, &P, &t) && !(k.shotSerial == serial() && k.shotResult == 1)) 
            return PLAYER_endAction(keeper);
        // A stored shot result for this very kick takes precedence over the prediction just made.
        // Its tick is absolute, so the present frame is subtracted to get the ticks left.
        if (k.shotSerial == serial() && k.shotResult == 1) {
            P = k.shotPoint;
            t = k.shotTick - (int32_t)now();
        }
        // If a save by reach is possible he does not dive: the action ends here and leaves the way
        // free for that save.
        if (KEEPER_findSave(keeper, &saveRow, &contact, &sb, &start, &sp, &saveAnim))
            return PLAYER_endAction(keeper);
        anim = k.diveSide ? row.animA : row.animB;
        const int F = row.keyFrames;
        if (t - F >= 1)
            AI_scheduleTick(t - F);
        FixVec3 v = BALL_state.velocity;
        if (!BALL_getFutureVelocity(t, &v))
            v = BALL_state.velocity;
        // L is the number of ticks until the dive must start. A ball due in 30 ticks and a key
        // frame at 12 give 18, and the step scheduled above falls on that tick. Below zero the
        // dive is already late.
        L = t - F;
        KEEPER_handsStartPoint(keeper, anim, -L, &P, v.x, v.z, &S);
    }
    for (;;) {
        switch (p.subStep) {
        case 0: {
            if (!row.exact) {
                // His reaction time has not run out yet, so the dive gives way to a plain hold for
                // the w ticks that remain. Rows marked exact skip the delay.
                const int w = k.reactionTick - (int32_t)now();
                if (w > 0) {
                    PLAYER_setAction(keeper, ACTION_HOLD, 1, 0, w, 0);
                    AI_scheduleTick(std::max(w, L));
                    return 0;
                }
            }
            stamp(keeper, !row.noStamp);
            nextStep(p, 1);
            continue;
        }
        case 1: {
            ACTOR_setDesiredHeading(actor, PLAYER_headingToBall(keeper));
            PLAYER_runTo(keeper, &S);
            if (L > 0)
                return 0;
            if (L < 0)
                stamp(keeper, false);
            if (KEEPER_isLateStart(L))
                return 0;
            const int heading = anim == row.animA ? row.headingA : row.headingB;
            const int32_t m = CONFIG_getint("SMOOTH_BLIP_MULTIPLIER");
            const int F = std::max<int>(row.keyFrames, 0);
            // Started late, the contact frame comes that much sooner: the
            // drift is done and the step due by then.
            const int toKey = L < 0 ? std::max(F + L, 1) : F;
            WorldPos C{};
            int h = ACTOR_getFacing(actor);
            PLAYER_stepToward(keeper, &S, &P, m * F, &C, &h);
            // Skips into the animation by the ticks already lost, so its contact frame still falls
            // when the ball arrives. It is set before the animation is played.
            if (L < 0)
                ACTOR_setStartTime(actor, -L);
            ACTOR_playAnim(actor, anim, ACTOR_normHeading(h - heading), KEEPER_diveFollowUp, 0, 0);
            // Remembered because the contact step can no longer tell the side: there the local
            // anim is merely the default animA.
            k.diveAnim = anim;
            k.saveRow = r;
            if (F > 0)
                AI_scheduleTick(toKey);
            const int reached = PLAYER_stepToward(keeper, &S, &P, m * F, &C, &h);
            const WorldPos &at = posOf(keeper);
            if (F > 0)
                ACTOR_addDriftBetween(actor, &at, &C, toKey);
            if (!reached)
                stamp(keeper, false);
            post(EVENT_KEEPER_SAVE_START, keeper, row.style, 0, 0);
            nextStep(p, 2);
            return 0;
        }
        case 2: {
            k.penaltyWord = -1;
            const KeeperContact c = KEEPER_contactTest(keeper, k.diveAnim);
            if (c.abort) {
                k.shotLineInvalid = 1;
                return PLAYER_endAction(keeper);
            }
            if (c.touched) {
                KEEPER_countSave(keeper, KEEPER_SAVE_DIVE);
                // The row decides what the contact does: a catch, which becomes a smother outside
                // the area, a parry at 40% of the ball's speed with 100 as the upper limit, or for
                // other results a smother anywhere.
                if (row.result == KEEPER_RESULT_CATCH) {
                    catchOrSmother(keeper);
                } else if (row.result == KEEPER_RESULT_PARRY) {
                    BALL_givePossession(keeper, 1);
                    BALL_losePossession(keeper);
                    KEEPER_deflectBall(keeper, 0, DIVE_DEFLECT_MAX);
                } else {
                    smother(keeper);
                }
                post(EVENT_KEEPER_SAVE, keeper, row.style, row.detail, k.diveSide);
            } else if (row.earlyRecovery) {
                // Rows with early recovery do not play the dive out. Once the animation is past
                // the start of its window without a contact, he goes back to normal movement and
                // on to the last step.
                const int s = ACTOR_getAnimEventStart(k.diveAnim);
                if (s >= 0 && ACTOR_getAnimFrame(actor) > s) {
                    ACTOR_restartLoco(actor);
                    nextStep(p, 3);
                    return 0;
                }
            }
            if (c.finished)
                nextStep(p, 3);
            return 0;
        }
        default:
            if (finishing(keeper, 1, false) < 0) {
                k.shotLineInvalid = 1;
                return PLAYER_endAction(keeper);
            }
            return 0;
        }
    }
}

// ---- the save by reach ----

int32_t KEEPER_actSave(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    KeeperState &k = stateOf(keeper);
    const int actor = actorOf(keeper);
    p.flags &= ~FLAG_CARRY;
    if (p.subStep < 2)
        leaveBallToKeeper(keeper);
    int row = 0, c = 0, s = 0, a = 0;
    WorldPos P{}, S{};
    // Planned afresh on each call, the later steps included, so the row used at the contact is the
    // one found at that moment. c and s are the ticks to the contact and to the start of the
    // animation.
    const int found = KEEPER_findSave(keeper, &row, &c, &P, &s, &S, &a);
    p.actionScratch = row;
    // Without a plan there is nothing to act on, whether he holds the ball
    // or not.
    if (!found && p.subStep == 0)
        return PLAYER_endAction(keeper);
    switch (p.subStep) {
    case 0: {
        int travel = 0, travelHeading = 0;
        // Gives the direction from root to ball at the key frame in the animation's own terms.
        // Taking it off the heading from S to P makes the hands arrive at P.
        ACTOR_getAnimTravel(a, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &travelHeading);
        const WorldPos &at = posOf(keeper);
        if (s > 0) {
            const WorldPos *target = ACTOR_getTarget(actor);
            // He is sent off again only when the planned spot has moved, so an unchanged run is
            // not restarted on each call.
            if (!target || target->x != S.x || target->z != S.z) {
                ACTOR_setDesiredSpeed(actor, ACTOR_getSprintSpeed(actor), 0);
                PLAYER_runTo(keeper, &S);
            }
            if (approx(at, S) > 0)
                ACTOR_faceTowards(actor, &S);
            else
                ACTOR_faceTowards(actor, &BALL_state.pos);
            return 0;
        }
        // The start time has come. Within 50 units on each axis the drift covers what is left by
        // the time of the contact; from farther away he keeps sprinting and the test is made again
        // at the next call.
        if (std::abs(S.x - at.x) <= SAVE_NEAR && std::abs(S.z - at.z) <= SAVE_NEAR) {
            ACTOR_playAnim(actor, a, ACTOR_normHeading(headingFrom(S, P) - travelHeading), nullptr, 0, 0);
            const int ticks = c - s;
            if (ticks > 0) {
                ACTOR_addDriftBetween(actor, &at, &S, ticks);
                AI_scheduleTick(ticks);
            }
            post(EVENT_KEEPER_SAVE_START, keeper, KIND_SAVE_HELD, 0, 0);
            nextStep(p, 1);
            return 0;
        }
        ACTOR_setDesiredSpeed(actor, ACTOR_getSprintSpeed(actor), 0);
        PLAYER_runTo(keeper, &S);
        return 0;
    }
    case 1: {
        // Passing the animation that is playing makes the test for a different animation always
        // agree, so this step ends only by a contact, the end of the window or an abort.
        const KeeperContact ct = KEEPER_contactTest(keeper, ACTOR_getAnim(actor));
        if (ct.abort)
            return PLAYER_endAction(keeper);
        if (ct.touched) {
            const PlayerReachRecord *rows = KEEPER_getSaveRows();
            // A ball met outside his area is stopped at his feet whatever the row.
            const bool inBox = row >= 0 && row < KEEPER_SAVE_ROWS && rows[row].inBoxOnly &&
                               KEEPER_mayHandleAt(keeper, &BALL_state.pos);
            int kind = KIND_SAVE_HELD;
            if (inBox) {
                BALL_givePossession(keeper, 1);
                KEEPER_setHolding(keeper, 1);
                keepHandsInArea(keeper);
            } else {
                BALL_givePossession(keeper, 0);
                // The holding state is set here although the ball is at his feet. The last step
                // therefore calls finishing with clearHolding, which takes it back before he
                // becomes a ball carrier.
                KEEPER_setHolding(keeper, 1);
                BALL_stop();
                kind = KIND_SAVE_FEET;
            }
            if (BALL_getHolder() == keeper)
                BALL_state.carrier = keeper;
            post(EVENT_KEEPER_SAVE, keeper, kind, 0, 0);
        }
        if (ct.finished)
            nextStep(p, 2);
        return 0;
    }
    default:
        if (finishing(keeper, 0, true) < 0) {
            k.saveInvalid = 0;
            return PLAYER_endAction(keeper);
        }
        return 0;
    }
}

// ---- the parry ----

int32_t KEEPER_actCollect(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    KeeperState &k = stateOf(keeper);
    const int actor = actorOf(keeper);
    const KeeperParryAnim &row = KEEPER_parryAnim;
    switch (p.subStep) {
    case 0: {
        WorldPos P{};
        int t = 0;
        if (!KEEPER_findParry(keeper, &P, &t))
            return PLAYER_endAction(keeper);
        const WorldPos &at = posOf(keeper);
        const int h = at.x == P.x && at.z == P.z ? (sideOf(keeper) == 0 ? 512 : 0) : headingFrom(at, P);
        WorldPos S{};
        // Steps back from the meeting point by the animation's reach, so that his hands, and not
        // his feet, arrive at P.
        GEOM_pointAt(&P, -row.reach, h, &S);
        S.y = 0;
        // Above 0 there is time left to run. From 0 down to -2 the parry may start, and anything
        // later counts as missed.
        const int d = t - row.keyFrames;
        if (d > 0) {
            PLAYER_runTo(keeper, &S);
            return 0;
        }
        if (d >= -2) {
            const int32_t m = CONFIG_getint("SMOOTH_BLIP_MULTIPLIER");
            WorldPos C{};
            int hh = ACTOR_getFacing(actor);
            PLAYER_stepToward(keeper, &S, &P, m * std::max<int>(row.keyFrames, 0), &C, &hh);
            // A corrected start more than 80 units away would need too fast a slide. The parry is
            // marked invalid for this ball and he simply runs on.
            if (approx(at, C) > PARRY_START_FAR) {
                k.parryInvalid = 1;
                ACTOR_setDesiredSpeed(actor, ACTOR_getRunSpeed(actor), 0);
                PLAYER_runTo(keeper, &S);
                return 0;
            }
            smoothStart(keeper, row.anim, S, P, row.keyFrames, row.reachHeading, nullptr);
            nextStep(p, 1);
            return 0;
        }
        // Too late for the parry.
        PLAYER_runTo(keeper, &S);
        const BallPath &path = BALL_state.path;
        int goalTicks = 0;
        const bool goal = KEEPER_markerAhead(path.goalTick, nullptr, &goalTicks) != 0;
        // He has been beaten, but he goes on watching only if the ball is on its way into the goal
        // or already there. If it will hit the frame first, or is not going in, the action ends so
        // that he can play on.
        if (KEEPER_markerAhead(path.frameHitTick, nullptr, nullptr) || (!goal && !(BALL_state.flags & BALLFLAG_GOAL)))
            return PLAYER_endAction(keeper);
        if (goal && goalTicks > GOAL_NEAR_TICKS)
            return 0;
        // Before giving up he brakes to 3 units a tick, and the beaten animation waits until he is
        // that slow. With the ball already in the goal it plays at once.
        if (goal) {
            ACTOR_setDesiredSpeed(actor, BEATEN_SPEED, 0);
            if (ACTOR_getSpeed(actor) > BEATEN_SPEED)
                return 0;
        }
        ACTOR_playAnimFacing(actor, ANIM_BEATEN, nullptr, 0, 0);
        nextStep(p, 2);
        return 0;
    }
    case 1: {
        const KeeperContact c = KEEPER_contactTest(keeper, row.anim);
        if (c.abort) {
            k.parryInvalid = 1;
            return PLAYER_endAction(keeper);
        }
        if (c.touched) {
            KEEPER_countSave(keeper, KEEPER_SAVE_PARRY);
            BALL_givePossession(keeper, 1);
            BALL_losePossession(keeper);
            // The order of possession calls is the one used for a catch that does not hold. Here
            // the limits of 10 and 20 give even a slow ball enough pace to leave him.
            KEEPER_deflectBall(keeper, PARRY_MIN, PARRY_MAX);
            post(EVENT_KEEPER_SAVE, keeper, KIND_NOT_HELD, 2, 0);
        }
        if (c.finished)
            nextStep(p, 2);
        return 0;
    }
    default:
        if (finishing(keeper, 0, false) < 0) {
            k.parryInvalid = 1;
            return PLAYER_endAction(keeper);
        }
        return 0;
    }
}

// ---- the pick-up ----

int32_t KEEPER_actPickup(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    const int actor = actorOf(keeper);
    switch (p.subStep) {
    case 0: {
        // He must already possess the ball and it must lie in his own penalty area. Both are
        // checked on each call until the animation starts, since the ball may roll out while he
        // runs to it.
        if (BALL_getHolder() != keeper || !PITCH_inTeamPenaltyArea(sideOf(keeper), &BALL_state.pos))
            return PLAYER_endAction(keeper);
        int travel = 0, th = 0;
        const int F =
            ACTOR_getAnimTravel(ANIM_PICKUP, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &th);
        WorldPos B = BALL_state.pos;
        // Aims at where the ball will be at the key frame. If the animation gives no such frame or
        // the future position is not known, the present place serves.
        if (F < 0 || !BALL_getFuturePosition(F, &B, nullptr))
            B = BALL_state.pos;
        WorldPos S{};
        const WorldPos own = posOf(keeper);
        PLAYER_animReachPoint(keeper, ANIM_PICKUP, &B, 0, 0, &own, &S);
        if (approx(own, S) > PICKUP_NEAR) {
            PLAYER_runTo(keeper, &S);
            const FixVec3 &v = BALL_state.velocity;
            if (std::abs(v.x) > PICKUP_SLOW || std::abs(v.z) > PICKUP_SLOW) {
                // 58982/65536 is about 0.9, so each call takes a tenth off the ground speed: 2.0
                // becomes 1.8. It stops once both components are at 1.0 or less. The product is
                // taken in 64 bits because it does not fit in 32.
                const FixVec3 slow{(Fixed)(((int64_t)v.x * 58982) >> 16), v.y, (Fixed)(((int64_t)v.z * 58982) >> 16)};
                BALL_kickVelocity(keeper, &slow, 0, 0, 0);
            }
            return 0;
        }
        smoothStart(keeper, ANIM_PICKUP, S, B, F, th, nullptr);
        // There is no step 1 in this action; the contact is step 2.
        nextStep(p, 2);
        return 0;
    }
    case 2: {
        const KeeperContact c = KEEPER_contactTest(keeper, ANIM_PICKUP);
        if (c.abort)
            return PLAYER_endAction(keeper);
        if (c.touched) {
            BALL_givePossession(keeper, 1);
            if (BALL_getHolder() == keeper)
                BALL_state.carrier = keeper;
        }
        if (c.finished)
            nextStep(p, 3);
        return 0;
    }
    default:
        if (ACTOR_inOneShot(actor))
            return 0;
        EVENT_post(EVENT_KEEPER_TOUCH);
        return PLAYER_setAction(keeper, ACTION_KEEPER_HOLD, 1, 0, 0, 0);
    }
}

// ---- the rush ----

namespace {

// The player the rushing keeper robbed: the previous holder, or the one
// before when that is the keeper himself.
int robbed(int keeper)
{
    // Once the ball has been his, the previous holder can be the keeper himself, which is why the
    // one before is looked at. A victim from his own team is refused, so a clash with a team-mate
    // is never reported as a tackle.
    const int v = BALL_state.prevHolder == keeper ? BALL_state.prevHolder2 : BALL_state.prevHolder;
    return validPlayer(v) && teamOf(v) != teamOf(keeper) ? v : AI_NONE;
}

// The collision reported as a tackle: one record, filled as it goes, posted
// four times. Words the rules read that are not set here stay 0 (a fair
// challenge).
void reportTackle(int keeper, int victim)
{
    int32_t words[17] = {};
    words[0] = keeper;
    words[1] = victim;
    EVENT_post(EVENT_TACKLE_START, words, (int)sizeof words);
    // The same array goes into all four posts, so what one post sets is still there in the next:
    // word 9 stays 2 from the second on, and word 13 stays 1 in the last two.
    words[7] = 0;
    words[9] = 2;
    EVENT_post(EVENT_TACKLE_OUTCOME, words, (int)sizeof words);
    words[13] = 1;
    EVENT_post(EVENT_TACKLE_RESULT, words, (int)sizeof words);
    words[9] = 2;
    words[10] = 0;
    words[11] = 1;
    words[12] = 0;
    EVENT_post(EVENT_TACKLE_CONTACT, words, (int)sizeof words);
}

// Where the attacker's straight run first reaches the keeper's area; 0
// when it does not.
bool areaEntry(int keeper, int attacker, WorldPos *q, int *ticks)
{
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos &a = posOf(attacker);
    const int actor = actorOf(attacker);
    const double vx = ACTOR_getVelocityX(actor) / 65536.0, vz = ACTOR_getVelocityZ(actor) / 65536.0;
    if (vx == 0 && vz == 0)
        return false;
    const int32_t line = sideOf(keeper) == 0 ? -g.halfLength : g.halfLength;
    const int field = sideOf(keeper) == 0 ? 1 : -1;
    const int32_t half = g.boxWidth / 2;
    const int32_t depth = (a.z - line) * field;
    double t = -1;
    // From in front of the area only its front line is tested. A run parallel to it or away from
    // goal is refused first, which also keeps the division clear of zero. An attacker 100 units
    // short of the line at 5 a tick gets there in 20 ticks.
    if (depth > g.boxDepth) {
        const double front = line + field * g.boxDepth;
        if (vz * field >= 0)
            return false;
        t = (front - a.z) / vz;
        const double x = a.x + vx * t;
        // A run that crosses the front line wide of the area is refused, even if it would come in
        // over the side later.
        if (std::abs(x) > half)
            return false;
    } else {
        // Level with the area he can only come in over the side edge on his own half of x, and
        // must be moving inward. The z at that moment has to lie within the depth of the area.
        const double edge = a.x >= 0 ? half : -half;
        if ((a.x >= 0 && vx >= 0) || (a.x < 0 && vx <= 0))
            return false;
        t = (edge - a.x) / vx;
        const double z = std::abs(a.z + vz * t);
        if (z < g.halfLength - g.boxDepth || z > g.halfLength)
            return false;
    }
    // An attacker already between the side edges gets a negative time here, because the edge lies
    // behind him. He counts as not entering; the caller tests for being inside the area
    // beforehand.
    if (t < 0)
        return false;
    *q = WorldPos{(int32_t)(a.x + vx * t), 0, (int32_t)(a.z + vz * t)};
    *ticks = (int)t;
    return true;
}

} // namespace

int32_t KEEPER_actRush(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    KeeperState &k = stateOf(keeper);
    const int actor = actorOf(keeper);
    const KeeperRushPair &pair = KEEPER_rushPair;
    if (p.subStep < 2)
        leaveBallToKeeper(keeper);
    switch (p.subStep) {
    case 0: {
        // Asked again on each call until the block starts, so he breaks off the run as soon as the
        // reason for it is gone.
        if (!KEEPER_shouldRush(keeper))
            return PLAYER_endAction(keeper);
        KEEPER_rushContact = 0;
        const bool sideA = PLAYER_sideOfPoint(keeper, &BALL_state.pos) == 1;
        const int anim = sideA ? pair.animA : pair.animB;
        const int heading = sideA ? pair.headingA : pair.headingB;
        const int F = std::max<int>(pair.keyFramesA, 0), R = pair.reachA;
        // The man to stop is the holder or, with the ball loose, the last one who had it.
        const int X = BALL_getHolder() >= 0 ? BALL_getHolder() : BALL_state.prevHolder;
        const WorldPos &ball = BALL_state.pos;
        WorldPos M{ball.x, ball.y, ball.z};
        if (validPlayer(X)) {
            // Expects the ball to travel with the attacker until the key frame: a speed of 4.0
            // over 10 ticks moves the point 40 units. Its height comes from the ball's own flight
            // instead.
            M.x += (int32_t)(((int64_t)ACTOR_getVelocityX(actorOf(X)) * F) >> 16);
            M.z += (int32_t)(((int64_t)ACTOR_getVelocityZ(actorOf(X)) * F) >> 16);
        }
        WorldPos ahead = ball;
        if (BALL_getFuturePosition(F, &ahead, nullptr))
            M.y = ahead.y;
        WorldPos goal{};
        KEEPER_goalCentre(keeper, &goal);
        const int g = goal.x == M.x && goal.z == M.z ? (sideOf(keeper) == 0 ? 0 : 512) : headingFrom(goal, M);
        WorldPos S{};
        // He starts one reach short of the meeting point on the line from the goal centre, so the
        // block comes from between the ball and the goal.
        GEOM_pointAt(&M, -R, g, &S);
        S.y = 0;
        const WorldPos &at = posOf(keeper);
        if (M.y < RUSH_LOW) {
            // He may block from within 24 units of the start point, or when he is already closer
            // to the ball than that point is and the ball is within his reach. Without the second
            // case he would back away from a ball at his hands.
            bool block = approx(at, S) <= RUSH_AT_START || (approx(at, M) < approx(S, M) && approx(at, M) <= R);
            // A kick without a receiver is treated as a shot. Nearer than 241 units he blocks at
            // once; from farther away he changes to a dive if a row can be chosen, and otherwise
            // keeps the decision made above.
            if (validPlayer(X) && AI_players[X].action == ACTION_KICK && !validPlayer(AI_state.passReceiver)) {
                if (approx(at, M) < RUSH_KICKER_NEAR) {
                    block = true;
                } else {
                    // No shot to dive at yet: he blocks when he already
                    // can, else keeps coming out below.
                    int row = -1;
                    if (KEEPER_chooseDive(keeper, &row) && row >= 0)
                        return PLAYER_setAction(keeper, ACTION_KEEPER_DIVE, 1, 0, row, 0);
                }
            }
            if (block) {
                const int32_t m = CONFIG_getint("SMOOTH_BLIP_MULTIPLIER");
                WorldPos C{}, E{};
                int h = ACTOR_getFacing(actor);
                PLAYER_stepToward(keeper, &S, &M, m * F, &C, &h);
                PLAYER_animEndPoint(anim, &C, &M, C.x - at.x, C.z - at.z, &E);
                // The block is played only if its end point stays inside the shrunk box. If it
                // would carry him out he makes an ordinary tackle instead, provided the end point
                // is still short of the goal line.
                if (KEEPER_inShrunkBox(keeper, &E, 1)) {
                    ACTOR_playAnim(actor, anim, ACTOR_normHeading(h - heading), KEEPER_rushFollowUp, 0, 0);
                    if (F > 0) {
                        ACTOR_addDriftBetween(actor, &at, &C, F);
                        AI_scheduleTick(F);
                    }
                    k.rushAnim = anim;
                    post(EVENT_KEEPER_SAVE_START, keeper, KIND_RUSH, 0, 0);
                    nextStep(p, 1);
                } else if (std::abs(E.z) < PITCH_geometry.halfLength) {
                    TACKLE_start(keeper, 1);
                }
                return 0;
            }
        }
        WorldPos T{};
        bool toS = false;
        const int holder = BALL_getHolder();
        // He goes for the ball itself if an opponent holds it in play with no negative charge, or
        // if the man is already in the area. Otherwise the attacker's run has to justify it, and
        // failing that he takes his guard position.
        if (validPlayer(holder) && teamOf(holder) != teamOf(keeper) && AI_state.playState == PLAYSTATE_IN_PLAY &&
            k.keeperCharge >= 0)
            toS = true;
        else if (validPlayer(X) && PITCH_inTeamPenaltyArea(sideOf(keeper), &posOf(X)))
            toS = true;
        else if (validPlayer(X)) {
            WorldPos Q{};
            int tau = 0;
            if (areaEntry(keeper, X, &Q, &tau)) {
                const int h = headingFrom(at, Q);
                // Compares how far he could sprint by the attacker's entry plus 120 ticks with his
                // distance to the entry point. For an entry in 40 ticks he is given 160. He comes
                // out if that sprint would not take him beyond the point; with time in hand he
                // stays on guard.
                const int32_t reach = ACTOR_getSprintDistance(actor, h, std::max(0, tau + RUSH_SPRINT_EXTRA), 0, 1);
                toS = reach <= approx(at, Q);
            }
        }
        if (toS)
            T = S;
        else
            KEEPER_guardPosition(keeper, &T);
        ACTOR_faceTowards(actor, &BALL_state.pos);
        if (T.x != at.x || T.z != at.z) {
            // Sprints only while the meeting point is farther from the goal centre than the box is
            // deep; closer in, his speed is left as it was.
            if (approx(goal, M) > PITCH_geometry.boxDepth)
                ACTOR_setDesiredSpeed(actor, ACTOR_getSprintSpeed(actor), 0);
            PLAYER_runTo(keeper, &T);
            PLAYER_setRunTarget(keeper, &T);
        }
        return 0;
    }
    case 1: {
        // Read before the contact test and the collision, since the collision can take the ball
        // from its holder and the decision below needs to know that there was one.
        const bool heldAtStart = BALL_getHolder() >= 0;
        const KeeperContact c = KEEPER_contactTest(keeper, k.rushAnim);
        if (c.abort)
            return PLAYER_endAction(keeper);
        if (PLAYER_collideOpponents(keeper, 1)) {
            KEEPER_rushContact = 1;
            // A collision that did not win him the ball is reported as a tackle only half the
            // time, on the low bit of a random number, and only if someone held the ball
            // beforehand. The block moves to its last step either way.
            if (BALL_getHolder() != keeper && heldAtStart && (RNG_next() & 1)) {
                const int v = robbed(keeper);
                if (validPlayer(v))
                    reportTackle(keeper, v);
            }
            nextStep(p, 2);
            return 0;
        }
        if (c.touched) {
            KEEPER_countSave(keeper, KEEPER_SAVE_RUSH);
            catchOrSmother(keeper);
            post(EVENT_KEEPER_SAVE, keeper, KIND_RUSH, 2, 0);
        }
        if (c.finished) {
            if (!c.touched && KEEPER_rushContact && k.keeperCharge >= 0) {
                const int v = robbed(keeper);
                if (validPlayer(v)) {
                    int32_t words[17] = {};
                    words[0] = keeper;
                    words[1] = v;
                    EVENT_post(EVENT_TACKLE_START, words, (int)sizeof words);
                }
            }
            nextStep(p, 2);
            return 0;
        }
        if (BALL_getHolder() < 0 && BALL_state.prevHolder == keeper)
            PLAYER_collideOpponents(keeper, 1);
        return 0;
    }
    default: {
        const int anim = ACTOR_getAnim(actor);
        // While a rush animation is still the current one and he has the ball, opponents are
        // tested first, and a collision puts off the end of the action. In other cases the outcome
        // is taken straight away.
        if (BALL_getHolder() == keeper && (anim == pair.animA || anim == pair.animB) &&
            PLAYER_collideOpponents(keeper, 1))
            return 0;
        if (finishing(keeper, 0, false) < 0)
            return PLAYER_endAction(keeper);
        return 0;
    }
    }
}
