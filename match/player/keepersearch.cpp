// The goalkeeper's save searches (see keepersearch.h).
#include "match/player/keepersearch.h"
#include "match/player/keeperpriv.h"

#include <cstdlib>

#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/keeper.h"
#include "match/player/keeperguard.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"

using namespace keeperpriv;

namespace {

constexpr int32_t RIVAL_MARGIN = 240;      // an opponent this much short of the catch point still beats him
constexpr int32_t LAUNCH_MARGIN = 96;
constexpr int32_t DIVE_MAX_HEIGHT = 144;
constexpr int32_t DIVE_MAX_HEIGHT_BARRED = 120;
constexpr int32_t DIVE_HEIGHT_TOLERANCE = 25;
constexpr int32_t EXACT_NEAR = 8;
constexpr int EXACT_HEADING = 28;
constexpr Fixed PARRY_MIN_SPEED = 10 * FIXED_ONE;
// The integer division gives 403 / 20 = 20, so the limit is 28.
constexpr int32_t DIVE_FARTHER = 403 / 20 + 8;
constexpr int32_t SHORTFALL_SLACK = 4;
// Ticks that must pass before the save by reach is searched again, unless a ball player has
// changed.
constexpr int SAVE_SEARCH_EVERY = 20;
// A change of either ball player discards a planned save only while its contact is still at least
// this many ticks away.
constexpr int SAVE_CHANGE_AHEAD = 11;
constexpr int32_t POST_MARGIN = 32;
constexpr int FREE_KICK_REACTION_TICKS = 4;
constexpr int32_t QUICK_TAKER_ID = 250;

// Dereferences the actor's position without a check, so a caller looping over team slots has to
// test ACTOR_getPosition first, as the crowd count does.
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int32_t now() { return (int32_t)AI_getFrameCount(); }
// The key of the stored catch, shot line, dive reaction, save and parry: an answer found for one
// kick count is not taken as current after the next kick.
uint32_t serial() { return BALL_getKickCount(); }
int32_t exactDistance(const WorldPos &a, const WorldPos &b) { return MATH_fixlength(b.x - a.x, b.z - a.z); }
int32_t approxDistance(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }
int headingOf(const WorldPos &a, const WorldPos &b)
{
    // Two equal points have no direction; 0 stands in so that atan2 is not asked for the angle of
    // a zero vector.
    return a.x == b.x && a.z == b.z ? 0 : MATH_atan2(b.x - a.x, b.z - a.z);
}
int fold(int h)
{
    h = ACTOR_normHeading(h);
    return h < 0 ? -h : h;
}
bool ballMoves()
{
    const BallState &b = BALL_state;
    // A ball above the ground counts as moving even at zero velocity, since it has yet to fall.
    return b.velocity.x != 0 || b.velocity.y != 0 || b.velocity.z != 0 || b.pos.y != 0;
}
bool inHisBox(int keeper, const WorldPos &p) { return PITCH_inTeamPenaltyArea(sideOf(keeper), &p) != 0; }

// The ball's velocity t ticks ahead, the current one when unknown.
FixVec3 velocityAt(int t)
{
    FixVec3 v = BALL_state.velocity;
    if (t > 0)
        BALL_getFutureVelocity(t, &v);
    return v;
}

// The first bounce ahead: its ticks (0 with none) and point (the ball's own
// place with none).
int firstBounce(WorldPos *point)
{
    const BallState &b = BALL_state;
    *point = b.pos;
    int tick = BALL_getPredictedTick(BALL_POINT_LANDING);
    if (tick < 0)
        return 0;
    BALL_getPredictedPoint(BALL_POINT_LANDING, point);
    // The predicted tick counts from the start of the flight. Landing tick 40 at flight tick 25
    // gives 15. A landing already passed gives 0, yet the point still holds that landing place.
    return tick > b.flightTick ? tick - b.flightTick : 0;
}

// He reaches the point in `ticks` at the speed factor (16.16).
bool reachable(int keeper, const WorldPos &point, int ticks, Fixed factor)
{
    const WorldPos &at = posOf(keeper);
    if (at.x == point.x && at.z == point.z)
        return true;
    // The sprint distance is scaled by the factor before it is compared: a run of 100 at a factor
    // of 32768 (one half) covers only 50.
    int64_t run = ACTOR_getSprintDistance(AI_players[keeper].actor, headingOf(at, point), ticks, 1, 1);
    return MATH_fixmul((int32_t)run, factor) >= exactDistance(at, point);
}

// Stores a definite "no" for this kick, so that later calls need no new search. The entry is reset
// first, so its points and start tick mean nothing; a caller must look at the result before using
// them.
void storeNoCatch(int keeper, int kind, int opponent)
{
    KeeperCatchCache &c = stateOf(keeper).catches[kind];
    c = KeeperCatchCache{};
    c.serial = serial();
    c.result = 0;
    c.opponent = opponent;
}

// The cache keeps absolute ticks and turns them into a count from now at each answer: start tick
// 500 reads as 20 at tick 480 and as -5 at tick 505. A negative count means the start is overdue.
int answerCatch(int keeper, int kind, WorldPos *approach, int *startTicks, WorldPos *ballPoint, int cached)
{
    const KeeperCatchCache &c = stateOf(keeper).catches[kind];
    if (approach)
        *approach = c.approach;
    if (startTicks)
        *startTicks = c.startTick - now();
    if (ballPoint)
        *ballPoint = c.ball;
    KEEPER_trace(keeper, 'c', kind, c.result, cached, &c.ball, c.startTick - now());
    return c.result;
}

} // namespace

// ---- catches ----

int KEEPER_findCatch(int keeper, int kind, WorldPos *approach, int *startTicks, WorldPos *ballPoint)
{
    if (!validPlayer(keeper) || kind < 0 || kind >= KEEPER_CATCH_ROWS || BALL_getHolder() >= 0)
        return 0;
    const KeeperCatchRow &row = KEEPER_catchRows[kind];
    const KeeperCatchCache &c = stateOf(keeper).catches[kind];
    const int opponent = AI_teams[teamOf(keeper) ^ 1].slots[ROLE_BALL_PLAYER];
    const bool contested = (row.flags & KEEPER_CATCH_CONTESTED) != 0;
    // A contested row also depends on who the opponents' ball player is, so a change there forces
    // a new search. While the keeper himself carries the ball, the stored answer is given whatever
    // its age.
    if ((c.serial == serial() && (c.opponent == opponent || !contested)) || BALL_state.carrier == keeper)
        return answerCatch(keeper, kind, approach, startTicks, ballPoint, 1);
    if (row.keyFrames < 0)
        return 0;
    BALL_beginHeightSearch(row.contactHeight);
    WorldPos p;
    int t;
    uint32_t flags;
    bool first = true;
    while (BALL_nextHeightCrossing(&p, &t, &flags)) {
        // Only a falling ball is caught: a rising one is met on its way down.
        if (!(flags & PATHFLAG_FALLING))
            continue;
        // A return of 1 means the question is settled, not that a catch exists: the crossing may
        // have stored a "no", and answerCatch then returns 0. A return of 0 moves on to the next
        // falling crossing.
        if (KEEPER_tryCatchAt(keeper, kind, t, &p, first ? 1 : 0, opponent))
            return answerCatch(keeper, kind, approach, startTicks, ballPoint, 0);
        first = false;
    }
    // Without a usable crossing the "no" is stored only when the ball is below the contact height
    // and its path has settled. Otherwise nothing is stored and the next call searches again.
    if (BALL_state.pos.y < row.contactHeight && KEEPER_ballSettles())
        storeNoCatch(keeper, kind, opponent);
    KEEPER_trace(keeper, 'c', kind, 0, 0, nullptr, 0);
    return 0;
}

int KEEPER_tryCatchAt(int keeper, int kind, int t, const WorldPos *point, int first, int opponent)
{
    if (!validPlayer(keeper) || !point || kind < 0 || kind >= KEEPER_CATCH_ROWS)
        return 0;
    const KeeperCatchRow &row = KEEPER_catchRows[kind];
    const BallState &b = BALL_state;
    const WorldPos P = *point;
    WorldPos bounce;
    // A ball on the ground with no bounce ahead, one going out, or a keeper who may not act rules
    // out the catch for the whole kick, so no further crossing is tried.
    if ((firstBounce(&bounce) == 0 && b.pos.y == 0) || KEEPER_isBallGoingOut(keeper) || !KEEPER_mayAct(keeper)) {
        storeNoCatch(keeper, kind, opponent);
        return 1;
    }
    const FixVec3 v = velocityAt(t);
    WorldPos goal;
    KEEPER_goalCentre(keeper, &goal);
    const bool alongLine = (row.flags & KEEPER_CATCH_ALONG_LINE) != 0;
    const bool contested = (row.flags & KEEPER_CATCH_CONTESTED) != 0;
    WorldPos H;
    // Such a row starts at its fixed reach from the ball point toward the goal centre; for the
    // others the start follows from the animation's own reach and the ball's direction of flight.
    if (alongLine) {
        GEOM_pointAt(&P, row.reach, headingOf(P, goal), &H);
        H.y = 0;
    } else {
        PLAYER_animReachPoint(keeper, row.anim, &P, v.x, v.z, nullptr, &H);
    }
    const Fixed factor = contested ? FIXED_ONE : ATTRIB_getLevelKeeperFactor(teamOf(keeper));
    // Ticks left for running before the animation must begin. With t = 30 and 12 key frames he has
    // 18; with t = 10 the result is -2 and this crossing is dropped, though a later one may still
    // do.
    const int run = t - row.keyFrames;
    if (row.keyFrames < 0 || run < 0)
        return 0;
    WorldPos chosen = H;
    if (!reachable(keeper, H, run, factor)) {
        // A steeply falling ball: the start point without a direction.
        bool steep = v.y < 0 && -(int64_t)v.y > 2 * ((int64_t)std::abs(v.x) + std::abs(v.z));
        if (alongLine || !steep)
            return 0;
        WorldPos H2;
        PLAYER_animReachPoint(keeper, row.anim, &P, 0, 0, nullptr, &H2);
        if (!reachable(keeper, H2, run, factor))
            return 0;
        chosen = H2;
    }
    // A cross from a wide place near halfway into his goal area.
    const WorldPos launch{b.path.launchPos.x >> 16, b.path.launchPos.y >> 16, b.path.launchPos.z >> 16};
    const bool crossField = PITCH_inGoalArea(sideOf(keeper), &P) &&
                            approxDistance(launch, P) + LAUNCH_MARGIN < approxDistance(launch, goal) &&
                            std::abs(launch.x) > PITCH_geometry.boxHalfWidth &&
                            std::abs(launch.z) <= PITCH_geometry.boxDepth;
    const bool settles = KEEPER_ballSettles() || !ballMoves();
    // The race against the opponent is skipped for an uncontested row at its first falling
    // crossing and for such a cross. At later crossings uncontested rows have to win it too.
    if (!((!contested && first) || crossField) && validPlayer(opponent)) {
        const WorldPos &o = posOf(opponent);
        int32_t d = approxDistance(o, P);
        // An opponent standing exactly on the point blocks this crossing only, unless the ball's
        // path has settled; then the "no" is stored for the kick.
        if (d == 0) {
            if (!settles)
                return 0;
            storeNoCatch(keeper, kind, opponent);
            return 1;
        }
        int32_t rival = ACTOR_getSprintDistance(AI_players[opponent].actor, headingOf(o, P), t, 1, 1);
        // With the opponent 1000 away, a sprint of more than 760 within t ticks is enough to give
        // up the catch for this kick.
        if (rival > d - RIVAL_MARGIN) {
            storeNoCatch(keeper, kind, opponent);
            return 1;
        }
    }
    // Two opponents about the point: he stays.
    const int32_t claim = ATTRIB_getKeeperReachTime(keeper, &P);
    int crowd = 0;
    const AITeam &them = AI_teams[teamOf(keeper) ^ 1];
    for (int s = 0; s < AI_TEAM_PLAYERS; s++) {
        int o = them.slots[s];
        // Empty slots and actors without a position are skipped before posOf dereferences them.
        if (validPlayer(o) && AI_players[o].dbId != 0 && ACTOR_getPosition(AI_players[o].actor) &&
            approxDistance(posOf(o), P) < claim)
            crowd++;
    }
    if (crowd >= 2) {
        if (!settles)
            return 0;
        storeNoCatch(keeper, kind, opponent);
        return 1;
    }
    const int32_t depth = KEEPER_depthOf(keeper, &chosen);
    // The depth limits apply to the start point, the penalty area to the ball point. Failing here
    // stores nothing, so the next crossing is tried.
    if (depth < row.minDepth || depth > row.maxDepth || !inHisBox(keeper, P))
        return 0;
    // Unless the row is flagged as not held, the place where the animation leaves him must lie in
    // his area too, not just the point of contact.
    if (!(row.flags & KEEPER_CATCH_NOT_HELD)) {
        WorldPos end = chosen;
        PLAYER_animEndPoint(row.anim, &chosen, &P, 0, 0, &end);
        if (!inHisBox(keeper, end))
            return 0;
    }
    return KEEPER_recordCatch(keeper, kind, t, &P, &chosen, opponent);
}

int KEEPER_recordCatch(int keeper, int kind, int t, const WorldPos *point, const WorldPos *approach, int opponent)
{
    // An obstructed path up to the contact refuses the catch without storing anything, which lets
    // the search go on to a later crossing.
    if (!validPlayer(keeper) || !point || !approach || kind < 0 || kind >= KEEPER_CATCH_ROWS ||
        !KEEPER_isPathClear(t))
        return 0;
    KeeperCatchCache &c = stateOf(keeper).catches[kind];
    // The animation has to begin its key frames ahead of the contact: now 1000, t = 30 and 12 key
    // frames give start tick 1018.
    c.startTick = now() + t - KEEPER_catchRows[kind].keyFrames;
    c.ball = *point;
    c.serial = serial();
    c.approach = *approach;
    c.opponent = opponent;
    c.result = 1;
    AI_scheduleTick(c.startTick - now());
    return 1;
}

// ---- the shot line and the dive ----

int KEEPER_predictShotLine(int keeper, WorldPos *point, int *ticks)
{
    if (!validPlayer(keeper))
        return 0;
    KeeperState &k = stateOf(keeper);
    auto answer = [&](int cached) {
        if (point)
            *point = k.shotPoint;
        if (ticks)
            *ticks = k.shotTick - now();
        KEEPER_trace(keeper, 'l', 0, k.shotResult, cached, &k.shotPoint, k.shotTick - now());
        return k.shotResult;
    };
    // The stored line serves while the kick is the same, no one has marked it invalid and the shot
    // is still on target. KEEPER_chooseDive marks it when the ball crosses too high.
    if ((k.shotSerial == serial() && !k.shotLineInvalid && KEEPER_isShotOnTarget(keeper)) ||
        BALL_state.carrier == keeper)
        return answer(1);

    const WorldPos &at = posOf(keeper);
    const WorldPos &ball = BALL_state.pos;
    const int side = sideOf(keeper);
    const bool onBall = at.x == ball.x && at.z == ball.z;
    // On top of the ball there is no direction to it, so a fixed heading per side is used; heading
    // 0 points along +z, and side 0 has its own half at negative z.
    const int h = onBall ? (side == 0 ? 0 : 512) : headingOf(at, ball);
    WorldPos Q;
    int32_t toBall = exactDistance(at, ball);
    // The plane stands up to 16 units in front of him, but not beyond a ball that is closer than
    // that.
    GEOM_pointAt(&at, toBall < 16 ? toBall : 16, h, &Q);
    Q.y = 0;
    Fixed sine, cosine;
    MATH_sincos(h, &sine, &cosine);
    // By default the plane is upright and square to the line from him to the ball.
    FixVec3 normal{sine, 0, cosine};
    // The line through him across the way to the ball, where it meets his
    // goal line near the goal: the plane turns toward a post.
    WorldPos goal, I;
    KEEPER_goalCentre(keeper, &goal);
    const int32_t w = PITCH_geometry.goalHalfWidth + POST_MARGIN;
    if (GEOM_intersectLines(&at, cosine, -sine, &goal, FIXED_ONE, 0, &I) && std::abs(I.x) < w) {
        int32_t u;
        if (KEEPER_depthOf(keeper, &at) < KEEPER_depthOf(keeper, &ball)) {
            // With the ball farther out than he is, the post on the side of the meeting point is
            // taken. If that point lies between the goal's middle and his own x, the other post
            // is: at.x = 50 with I.x = 20 gives -w.
            u = I.x <= 0 ? -w : w;
            if ((at.x > 0 && I.x >= 0 && I.x < at.x) || (at.x < 0 && I.x > at.x && I.x <= 0))
                u = -u;
        } else {
            // The ball is no farther from the goal line than he is: the post on the ball's side is
            // taken.
            u = ball.x <= 0 ? -w : w;
        }
        // This vector is square to the line from him to the chosen post point, so the plane runs
        // along that line. From (0, -1000) to (400, -1100) the way is (400, -100) and the normal
        // (-100, -400); their product is 0.
        int32_t nx = I.z - at.z, nz = at.x - u;
        FixVec3 raw;
        // He stands exactly on the post point, which leaves no line to be square to. The direction
        // to the ball replaces it, or the x axis if he is on the ball as well.
        if (nx == 0 && nz == 0) {
            if (onBall)
                raw = FixVec3{at.x >= 0 ? FIXED_ONE : -FIXED_ONE, 0, 0};
            else
                raw = FixVec3{(ball.x - at.x) * 256, 0, (ball.z - at.z) * 256};
        } else {
            raw = FixVec3{nx * 256, 0, nz * 256};
        }
        GEOM_normalize3(&raw, &normal);
    }
    BALL_beginPlaneSearch(&Q, &normal);
    WorldPos P;
    int t = 0;
    uint32_t flags;
    int from;
    bool found = BALL_nextPlaneCrossing(&P, &t, &flags, &from) != 0;
    // A crossing less than a tick away has no stretch of path to test.
    bool clear = t < 1 || KEEPER_isPathClear(t);
    if (found && clear) {
        k.shotSerial = serial();
        k.shotTick = now() + t;
        k.shotPoint = P;
        k.shotResult = 1;
        k.shotLineInvalid = 0;
        if (point)
            *point = P;
        if (ticks)
            *ticks = t;
        KEEPER_trace(keeper, 'l', 0, 1, 0, &P, t);
        // A newly found line is stored with result 1, but this call reports it only during the
        // penalty action. In other actions a later call gets it from the cache.
        return AI_players[keeper].action == ACTION_KEEPER_PENALTY ? 1 : 0;
    }
    // "No crossing" is kept only once the path has settled; before that the next call searches
    // again.
    if (KEEPER_ballSettles() && clear) {
        k.shotSerial = serial();
        k.shotResult = 0;
        k.shotLineInvalid = 0;
    }
    KEEPER_trace(keeper, 'l', 0, 0, 0, nullptr, 0);
    return 0;
}

namespace {

// One candidate of the dive choice.
struct DiveCandidate {
    // Cleared by the filters as they reject the row; a cleared candidate does not come back.
    int32_t alive;
    // Distance still missing between where he can get to and where the dive must start.
    int32_t shortfall;
    // Ticks between his earliest set-off and the start of the dive; negative when he would be
    // late.
    int32_t slack;
    WorldPos start;
    WorldPos reach;
};

} // namespace

// Works out a start point, slack and shortfall for each dive row, strikes out rows filter by
// filter and draws at random among those left. The chosen row and animation are set before the
// save by reach is consulted, so a return of 0 can still leave both filled in.
int KEEPER_chooseDive(int keeper, int *row)
{
    if (row)
        *row = -1;
    if (!validPlayer(keeper) || BALL_getHolder() >= 0)
        return 0;
    const WorldPos at = posOf(keeper);
    const int side = sideOf(keeper);
    if (!PITCH_inTeamPenaltyArea(side, &at))
        return 0;
    WorldPos P;
    int t;
    if (!KEEPER_predictShotLine(keeper, &P, &t))
        return 0;
    KeeperState &k = stateOf(keeper);
    // Marking the line invalid makes the next call work out the crossing anew instead of reading
    // this one back.
    if (P.y > (KEEPER_mayAct(keeper) ? DIVE_MAX_HEIGHT : DIVE_MAX_HEIGHT_BARRED)) {
        k.shotLineInvalid = 1;
        return 0;
    }
    if (!PITCH_inTeamPenaltyArea(side, &P) && !PITCH_inGoal(side, &P))
        return 0;
    const WorldPos &ball = BALL_state.pos;
    // Picks the side of the animation by where the ball will pass, seen against the ball's present
    // direction: headings of 100 to the ball and 60 to the point differ by -40, which gives 1 and
    // animA.
    const int s = ACTOR_normHeading(headingOf(at, P) - headingOf(at, ball)) <= 0 ? 1 : 0;
    k.diveSide = s;

    // The reaction: when he may set off.
    int32_t R = now();
    // With any other penalty word there is no delay and he may set off at once.
    if (k.penaltyWord == -1) {
        // The delay is drawn once per kick and then reused; drawing it at each call would keep
        // moving his set-off.
        if (k.reactionSerial == serial()) {
            R = k.reactionTick;
        } else {
            int lo = 0, hi = 0;
            if (AI_state.prevPlayState == PLAYSTATE_FREE_KICK &&
                now() - (int32_t)AI_state.playStateTick <= FREE_KICK_REACTION_TICKS) {
                ATTRIB_getKeeperQuickDelayRange(keeper, &lo, &hi);
                int taker = AI_state.restartTaker;
                // Against this taker the range shrinks to its upper end, so he gets the longest of
                // the quick delays.
                if (validPlayer(taker) && AI_players[taker].dbId == QUICK_TAKER_ID)
                    lo = hi;
            } else {
                ATTRIB_getKeeperDelayRange(keeper, &lo, &hi);
            }
            // A range of 4..9 at tick 500 gives a set-off from 504 to 509. A reversed range falls
            // back to its first value, and a set-off in the past is raised to now.
            R = now() + (hi >= lo ? RNG_range(lo, hi) : lo);
            if (R < now())
                R = now();
            k.reactionTick = R;
            k.reactionSerial = serial();
        }
    }

    const bool inside = KEEPER_inShrunkBox(keeper, &P, 1) != 0;
    const FixVec3 v = velocityAt(t);
    const Fixed speed = GEOM_length3(&v);
    const int32_t keeperToP = exactDistance(at, P);
    DiveCandidate c[KEEPER_DIVE_ROWS];
    for (int i = 0; i < KEEPER_DIVE_ROWS; i++) {
        const KeeperDiveRow &r = KEEPER_diveRows[i];
        DiveCandidate &d = c[i];
        d = DiveCandidate{};
        d.alive = r.keyFrames >= 0 && (r.outside ? !inside : inside);
        if (!d.alive)
            continue;
        const int anim = s ? r.animA : r.animB;
        // At tick 500 with t = 30, 14 key frames and set-off at 506 the slack is 10; with set-off
        // at 520 it is -4.
        d.slack = now() + t - r.keyFrames - R;
        // Too late for the whole dive, it starts that many frames into
        // itself and travels only the rest of its way.
        KEEPER_handsStartPoint(keeper, anim, -d.slack, &P, v.x, v.z, &d.start);
        d.reach = at;
        // Without spare ticks he does not run at all, so the whole way to the start point counts
        // as shortfall.
        if (d.slack > 0 && !(at.x == d.start.x && at.z == d.start.z)) {
            int h = headingOf(at, d.start);
            int32_t run = ACTOR_getSprintDistance(AI_players[keeper].actor, h, d.slack, 1, 0);
            if (run >= exactDistance(at, d.start))
                d.reach = d.start;
            else
                GEOM_pointAt(&at, run, h, &d.reach);
            d.reach.y = 0;
        }
        d.shortfall = exactDistance(d.reach, d.start);
    }
    // Each filter sees only the survivors of those before it, and the least shortfall and the
    // slack limits below are taken from those survivors, so the order decides the result. Nothing
    // restores a row if the list runs empty.
    auto filter = [&](auto keep) {
        for (int i = 0; i < KEEPER_DIVE_ROWS; i++)
            if (c[i].alive && !keep(KEEPER_diveRows[i], c[i]))
                c[i].alive = 0;
    };
    // An exact row needs time for all its key frames and a start point he gets within 8 units of.
    filter([&](const KeeperDiveRow &r, const DiveCandidate &d) {
        return !r.exact || (t >= r.keyFrames && d.shortfall <= EXACT_NEAR);
    });
    // Seen from the ball point, the place he reaches must also lie in nearly the same direction as
    // the planned start.
    filter([&](const KeeperDiveRow &r, const DiveCandidate &d) {
        return !r.exact || fold(headingOf(P, d.start) - headingOf(P, d.reach)) <= EXACT_HEADING;
    });
    // The limit is strict: a row made for height 100 takes a ball at 124 but not at 125.
    filter([&](const KeeperDiveRow &r, const DiveCandidate &) {
        return std::abs(r.contactHeight - P.y) < DIVE_HEIGHT_TOLERANCE;
    });
    // Rows that parry are kept for balls of at least 10 units a tick.
    filter([&](const KeeperDiveRow &r, const DiveCandidate &) {
        return r.result != KEEPER_RESULT_PARRY || speed >= PARRY_MIN_SPEED;
    });
    // Drops dives that would have him set off from clearly farther away than he already is.
    filter([&](const KeeperDiveRow &, const DiveCandidate &d) {
        return exactDistance(d.start, P) <= keeperToP + DIVE_FARTHER;
    });
    int32_t least = INT32_MAX;
    for (const DiveCandidate &d : c)
        if (d.alive && d.shortfall < least)
            least = d.shortfall;
    // With no candidate left, least is still INT32_MAX and adding the slack would overflow; the
    // filter tests alive first, so the sum is not evaluated then.
    filter([&](const KeeperDiveRow &, const DiveCandidate &d) { return d.shortfall <= least + SHORTFALL_SLACK; });
    bool anyOnTime = false;
    int32_t best = INT32_MAX, worst = INT32_MIN;
    for (const DiveCandidate &d : c)
        if (d.alive) {
            if (d.slack >= 0) {
                anyOnTime = true;
                best = d.slack < best ? d.slack : best;
            }
            worst = d.slack > worst ? d.slack : worst;
        }
    // Among dives he can start in time the tightest wins, otherwise the least late one: slacks 3,
    // 8 and -2 keep 3, slacks -5 and -2 keep -2.
    filter([&](const KeeperDiveRow &, const DiveCandidate &d) { return d.slack == (anyOnTime ? best : worst); });
    bool anyCatch = false;
    for (int i = 0; i < KEEPER_DIVE_ROWS; i++)
        anyCatch = anyCatch || (c[i].alive && KEEPER_diveRows[i].result == KEEPER_RESULT_CATCH);
    // As soon as one catching dive survives, the others are dropped.
    if (anyCatch)
        filter([&](const KeeperDiveRow &r, const DiveCandidate &) { return r.result == KEEPER_RESULT_CATCH; });

    int count = 0;
    for (const DiveCandidate &d : c)
        count += d.alive ? 1 : 0;
    if (count == 0) {
        KEEPER_trace(keeper, 'd', -1, 0, 0, &P, t);
        return 0;
    }
    // The count is known to be above zero here, as the modulo requires. The pick counts down over
    // living rows only: of three, a pick of 1 takes the second.
    int pick = (int)(RNG_next() % (uint32_t)count), chosen = -1;
    for (int i = 0; i < KEEPER_DIVE_ROWS && chosen < 0; i++)
        if (c[i].alive && pick-- == 0)
            chosen = i;
    KeeperDiveRow &r = KEEPER_diveRows[chosen];
    r.useCount++;
    k.diveAnim = s ? r.animA : r.animB;
    if (row)
        *row = chosen;
    if (R > now())
        AI_scheduleTick(R - now());
    int saveRow, contact, start, anim;
    WorldPos sb, sp;
    // The save by reach has precedence: when one is found, the dive is reported as 0.
    const int dive = KEEPER_findSave(keeper, &saveRow, &contact, &sb, &start, &sp, &anim) ? 0 : 1;
    KEEPER_trace(keeper, 'd', chosen, dive, 0, &P, t);
    return dive;
}

// ---- the save by reach ----

int KEEPER_findSave(int keeper, int *row, int *contactTicks, WorldPos *ballPoint, int *startTicks,
                    WorldPos *startPoint, int *anim)
{
    if (!validPlayer(keeper) || AI_state.restartTaker == keeper)
        return 0;
    KeeperState &k = stateOf(keeper);
    auto answer = [&](int cached) {
        if (row)
            *row = k.saveRow;
        if (contactTicks)
            *contactTicks = k.saveContactTick - now();
        if (ballPoint)
            *ballPoint = k.saveBall;
        if (startTicks)
            *startTicks = k.saveStartTick - now();
        if (startPoint)
            *startPoint = k.saveStart;
        if (anim)
            *anim = k.saveAnim;
        KEEPER_trace(keeper, 's', k.saveRow, 1, cached, &k.saveBall, k.saveContactTick - now());
        return 1;
    };
    // Marks the stored save unusable, so that later calls do not answer from it until a search
    // succeeds.
    auto invalid = [&]() {
        k.saveInvalid = 1;
        KEEPER_trace(keeper, 's', -1, 0, 0, nullptr, 0);
        return 0;
    };
    const int side = sideOf(keeper);
    const WorldPos &at = posOf(keeper);
    // He must be in his own half; side 0 defends at negative z.
    if (BALL_getHolder() >= 0 || (side == 0 ? at.z > 0 : at.z < 0))
        return invalid();
    const int team = teamOf(keeper);
    const int opponent = AI_teams[team ^ 1].slots[ROLE_BALL_PLAYER];
    const int own = AI_teams[team].slots[ROLE_BALL_PLAYER];
    bool valid = !k.saveInvalid && k.saveSerial == serial();
    const bool changed = k.saveContactTick - now() >= SAVE_CHANGE_AHEAD && (opponent != k.saveOpponent || own != k.saveOwn);
    if (changed)
        valid = false;
    // The stored plan holds only up to its start tick; after that it has to be searched again.
    if (valid && now() <= k.saveStartTick)
        return answer(1);
    // The interval runs from the last search in which both passes found a save, as only that one
    // updates the tick.
    if (!changed && now() - k.saveLastSearch < SAVE_SEARCH_EVERY)
        return 0;
    WorldPos bounce;
    firstBounce(&bounce);
    // The first bounce, or the ball's present place if none is ahead, must lie in his own half
    // too.
    if (side == 0 ? bounce.z >= 0 : bounce.z <= 0)
        return invalid();

    // Against the opponents' ball player, then against his own side's.
    PlayerReachRecord rows[KEEPER_SAVE_ROWS];
    int tick = 0, start = 0, chosenAnim = 0, chosen = -1;
    WorldPos ball{}, from{};
    const int second = AI_state.passReceiver == keeper ? keeper : own;
    // Both passes must find a reach. The second overwrites what the first found, so the first acts
    // only as a condition and the plan comes from the second.
    for (int pass = 0; pass < 2; pass++) {
        // Each pass gets its own copy of the records, so changes made to them reach neither the
        // next pass nor the table.
        for (int i = 0; i < KEEPER_SAVE_ROWS; i++)
            rows[i] = KEEPER_getSaveRows()[i];
        int rival = pass == 0 ? opponent : second;
        chosen = PLAYER_chooseReachAnim(keeper, validPlayer(rival) ? rival : keeper, rows, KEEPER_SAVE_ROWS, &tick,
                                        &ball, &start, &from, &chosenAnim);
        if (chosen < 0 || !PITCH_onField(&ball))
            return invalid();
    }
    k.saveLastSearch = now();
    // While he already plays the save for this kick, the stored plan stays as it is; replacing it
    // would move the contact the running animation was started for.
    if (AI_players[keeper].action == ACTION_KEEPER_SAVE && k.saveSerial == serial()) {
        k.saveInvalid = 0;
        return answer(1);
    }
    // For these rows both the ball point and the place where the animation ends must lie in the
    // shrunk box.
    if (rows[chosen].inBoxOnly) {
        WorldPos end = from;
        PLAYER_animEndPoint(chosenAnim, &from, &ball, 0, 0, &end);
        if (!KEEPER_inShrunkBox(keeper, &ball, 0) || !KEEPER_inShrunkBox(keeper, &end, 0))
            return invalid();
    }
    if (!KEEPER_isPathClear(tick))
        return invalid();
    k.saveSerial = serial();
    k.saveContactTick = now() + tick;
    k.saveBall = ball;
    k.saveStartTick = now() + start;
    k.saveStart = from;
    k.saveAnim = chosenAnim;
    k.saveOpponent = opponent;
    k.saveOwn = own;
    k.saveRow = chosen;
    k.saveInvalid = 0;
    if (start > 0)
        AI_scheduleTick(start);
    return answer(0);
}

// ---- the parry ----

int KEEPER_findParry(int keeper, WorldPos *point, int *ticks)
{
    if (!validPlayer(keeper))
        return 0;
    KeeperState &k = stateOf(keeper);
    auto answer = [&](int cached) {
        if (point)
            *point = k.parryBall;
        if (ticks)
            *ticks = k.parryTick - now();
        KEEPER_trace(keeper, 'p', 0, k.parryResult, cached, &k.parryBall, k.parryTick - now());
        return k.parryResult;
    };
    // A stored "no" is answered here as well, so the result and not the presence of an entry tells
    // whether there is a parry.
    if (k.parrySerial == serial() && !k.parryInvalid)
        return answer(1);
    if (BALL_getHolder() >= 0 || !KEEPER_mayAct(keeper) || KEEPER_isBallGoingOut(keeper))
        return 0;
    const KeeperParryAnim &a = KEEPER_parryAnim;
    int t = 0;
    if (a.keyFrames >= 0 && KEEPER_isShotOnTarget(keeper)) {
        BALL_beginHeightSearch(a.contactHeight);
        WorldPos P;
        uint32_t flags;
        while (BALL_nextHeightCrossing(&P, &t, &flags)) {
            if (!(flags & PATHFLAG_FALLING))
                continue;
            WorldPos goal;
            KEEPER_goalCentre(keeper, &goal);
            const WorldPos &at = posOf(keeper);
            // The ball must come down no farther from the goal centre than he stands, which is
            // what makes it a ball passing behind him.
            if (KEEPER_inGoalZone(sideOf(keeper), &P) && approxDistance(P, goal) <= approxDistance(at, goal) &&
                inHisBox(keeper, P) && (t < 1 || KEEPER_isPathClear(t))) {
                k.parrySerial = serial();
                k.parryBall = P;
                k.parryTick = now() + t;
                k.parryResult = 1;
                k.parryInvalid = 0;
                // The parry starts its key frames before the contact: t = 20 with 8 key frames
                // leaves 12 ticks. A start already due is not scheduled.
                if (t - a.keyFrames > 0)
                    AI_scheduleTick(t - a.keyFrames);
                return answer(0);
            }
            // Only the first falling crossing is judged; t keeps its tick for the test below.
            break;
        }
    }
    // The "no" is stored only if the path has settled and is clear up to the crossing examined; an
    // obstructed one is looked at again on the next call.
    if (KEEPER_ballSettles() && !(t > 0 && !KEEPER_isPathClear(t))) {
        k.parrySerial = serial();
        k.parryResult = 0;
        k.parryInvalid = 0;
    }
    KEEPER_trace(keeper, 'p', 0, 0, 0, nullptr, 0);
    return 0;
}
