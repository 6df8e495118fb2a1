// The goalkeeper's guard action, his guard position, the rush decision and
// the tests on the ball's path (see keeperguard.h).
#include "match/player/keeperguard.h"
#include "match/player/keeperpriv.h"

#include <cstdlib>

#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/cpuai.h"
#include "match/player/keeper.h"
#include "match/player/keeperhold.h"
#include "match/player/keepersearch.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playermove.h"
#include "match/player/stamina.h"
#include "match/records.h"
#include "match/rules/team.h"

using namespace keeperpriv;

namespace {

// Decides what the goalkeeper does while he does not have the ball. KEEPER_actGuard is the entry:
// it settles control and the injury, free kick and shoot-out cases, lets actOnBall try the saves
// when a ball in play is near, and otherwise runs him to the point from KEEPER_guardPosition. The
// first attempt that succeeds sets an action and ends the step, so the order of the attempts is
// their priority. The path tests read event markers in BALL_state.path through KEEPER_markerAhead,
// and KEEPER_depthOf turns positions at either end into one distance from his own goal line.
constexpr int32_t GUARD_RANGE = 2400;       // he acts on the ball within this of it
constexpr int32_t KIND2_OPPONENT = 560;     // an opponent this near the catch point: deflect it
constexpr int32_t FEET_RANGE = 48;          // a slow ball this near is taken at his feet
constexpr Fixed FEET_SPEED = 2 * FIXED_ONE;
constexpr Fixed SAVE_SLOW_BALL = 5 * FIXED_ONE;
constexpr int SAVE_FLIGHT_TICKS = 60;
constexpr int32_t HIGH_BALL = 120;          // above it he is placed by where it comes down
constexpr int32_t WIDE_BALL = 1439;
constexpr int32_t SPRINT_DISTANCE = 320;
constexpr int32_t NEAR_BALL = 160;
constexpr int32_t OFF_LINE = 160;
constexpr int32_t TARGET_NEAR = 144;
constexpr int32_t SHOOTOUT_X = 1056 + 48;
constexpr int32_t SHOOTOUT_DEPTH = 720;
constexpr int32_t SHOOTOUT_STEP = 320;
constexpr int32_t RUSH_NEAR_BALL = 96;
constexpr int32_t RUSH_KICK_NEAR = 240;
constexpr int32_t RUSH_KICK_NEAR_RUSHING = 480;
constexpr int32_t RUSH_ANY_HOLDER = 480;    // a holder this near his goal is rushed whoever else is near
constexpr int RUSH_FLIGHT_TICKS = 15;
constexpr int RUSH_POSSESSION_TICKS = 3;
constexpr int32_t OUT_MARGIN = 96;
// This and WIDE_OF_POST are used with opposite comparisons in KEEPER_inGoalZone and
// KEEPER_isBallGoingOut, so a ball counted as inside the zone is not also counted as high or wide.
// Change them together for both.
constexpr int32_t OVER_BAR = 48;
constexpr int32_t WIDE_OF_POST = 80;
constexpr int32_t HIGH_EXIT = 288;
constexpr int32_t SHRINK = 16;

// Dereferences the position directly, so callers must know that the player number is valid and his
// actor has a position.
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int32_t exactDistance(const WorldPos &a, const WorldPos &b) { return MATH_fixlength(b.x - a.x, b.z - a.z); }
int32_t approxDistance(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }
// Height counts too: a motionless ball held above the ground is not still in this sense.
bool ballStill()
{
    const BallState &b = BALL_state;
    return b.velocity.x == 0 && b.velocity.y == 0 && b.velocity.z == 0 && b.pos.y == 0;
}
int headingOf(int32_t dx, int32_t dz) { return dx == 0 && dz == 0 ? 0 : MATH_atan2(dx, dz); }
// Makes left and right alike: deviations of -100 and 100 both give 100, so callers can compare
// with a single limit.
int fold(int h)
{
    h = ACTOR_normHeading(h);
    return h < 0 ? -h : h;
}

} // namespace

// ---- shared ----

void KEEPER_goalCentre(int keeper, WorldPos *out)
{
    *out = WorldPos{0, 0, sideOf(keeper) == 0 ? -PITCH_geometry.halfLength : PITCH_geometry.halfLength};
}

// Zero on his goal line, positive into the pitch, negative behind it. With a half length of 5000,
// z -4800 for side 0 and z 4800 for side 1 both give 200.
int32_t KEEPER_depthOf(int keeper, const WorldPos *point)
{
    return sideOf(keeper) == 0 ? point->z + PITCH_geometry.halfLength : PITCH_geometry.halfLength - point->z;
}

// Succeeds only for an event that exists and that the path can still supply. On failure the
// outputs are left untouched, so callers may read them only after a 1.
int KEEPER_markerAhead(int marker, WorldPos *point, int *ticks)
{
    WorldPos at;
    int ahead = 0;
    if (marker < 0 || !BALL_getPathPoint(marker, &at, &ahead, nullptr))
        return 0;
    if (point)
        *point = at;
    if (ticks)
        *ticks = ahead;
    return 1;
}

int KEEPER_ballSettles() { return KEEPER_markerAhead(BALL_state.path.stopTick, nullptr, nullptr) || ballStill() ? 1 : 0; }

// ---- the path tests ----

int KEEPER_isPathClear(int ticks)
{
    const BallPath &p = BALL_state.path;
    int t;
    // Both limits are strict. For 20 ticks, a hit 19 ahead blocks the path, while one 20 ahead or
    // happening now does not. The order of the tests also keeps t from being read before it is
    // set.
    if (KEEPER_markerAhead(p.frameHitTick, nullptr, &t) && t > 0 && t < ticks)
        return 0;
    if (KEEPER_markerAhead(p.outTick, nullptr, &t) && t > 0 && t < ticks)
        return 0;
    return 1;
}

int KEEPER_inGoalZone(int side, const WorldPos *point)
{
    if (!point)
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    bool atEnd = side == 0 ? point->z < 0 : point->z > 0;
    // Depth is not tested, only the half, the height and the width, so this is meant for points
    // already known to lie near the goal, such as a frame hit or an exit point. A point at z 0
    // belongs to neither side.
    return atEnd && point->y <= g.goalHeight + OVER_BAR && std::abs(point->x) <= g.goalHalfWidth + WIDE_OF_POST ? 1
                                                                                                             : 0;
}

int KEEPER_inShrunkBox(int keeper, const WorldPos *point, int strict)
{
    if (!validPlayer(keeper) || !point)
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    int32_t depth = KEEPER_depthOf(keeper, point);
    // The strict argument moves only the limit at the goal line, from 16 to 0. A point at depth 10
    // passes with it and fails without it.
    if (std::abs(point->x) > g.boxHalfWidth - SHRINK || depth > g.boxDepth - SHRINK || depth < (strict ? 0 : SHRINK))
        return 0;
    return KEEPER_mayAct(keeper);
}

int KEEPER_isBallGoingOut(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    const BallState &b = BALL_state;
    if (b.holder >= 0)
        return 0;
    // A ball last held by his own side is not left to run out, since the restart would go to the
    // opponents.
    if (validPlayer(b.prevHolder) && teamOf(b.prevHolder) == teamOf(keeper))
        return 0;
    // A ball about to hit the frame may rebound, so its exit is not relied on.
    if (KEEPER_markerAhead(b.path.frameHitTick, nullptr, nullptr))
        return 0;
    WorldPos out;
    if (!KEEPER_markerAhead(b.path.outTick, &out, nullptr))
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    if (std::abs(out.x) > g.halfWidth - OUT_MARGIN)
        return 1;
    // An exit this far from his own line is at the other end or over the side, where he has no
    // goal to protect.
    if (KEEPER_depthOf(keeper, &out) > OUT_MARGIN)
        return 1;
    // Over his own goal line: only a ball high or wide enough, and high
    // now, that comes down off the pitch.
    if (out.y > g.goalHeight + OVER_BAR || std::abs(out.x) > g.goalHalfWidth + WIDE_OF_POST) {
        WorldPos landing;
        BALL_getPredictedPoint(BALL_POINT_LANDING, &landing);
        if (b.pos.y >= HIGH_EXIT && out.y >= HIGH_EXIT && !PITCH_onField(&landing))
            return 1;
    }
    return 0;
}

int KEEPER_isShotOnTarget(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    const BallState &b = BALL_state;
    const int side = sideOf(keeper);
    // A ball in the other half is not treated as a shot, whatever its path.
    if (side == 0 ? b.pos.z > 0 : b.pos.z < 0)
        return 0;
    WorldPos at;
    if (KEEPER_markerAhead(b.path.frameHitTick, &at, nullptr) && KEEPER_inGoalZone(side, &at))
        return 1;
    const bool toward = side == 0 ? b.velocity.z < 0 : b.velocity.z > 0;
    bool skipMotion = false;
    // An exit at the far end rules the shot out unless the ball is now moving his way; an exit
    // inside the goal zone settles it. An exit elsewhere at his own end falls through to the line
    // test below.
    if (KEEPER_markerAhead(b.path.outTick, &at, nullptr)) {
        bool otherEnd = side == 0 ? at.z > 0 : at.z < 0;
        if (otherEnd) {
            if (!toward)
                return 0;
            skipMotion = true;
        } else if (KEEPER_inGoalZone(side, &at)) {
            return 1;
        }
    }
    if (!skipMotion && !toward)
        return 0;
    // The line test is worth making only if the ball reaches the goal area or is already in it; a
    // slow ball that stops short is no shot.
    if (!KEEPER_markerAhead(b.path.goalAreaTick, nullptr, nullptr) && !PITCH_inGoalArea(side, &b.pos))
        return 0;
    WorldPos goal, cross;
    KEEPER_goalCentre(keeper, &goal);
    // Extends the ball's ground direction to the goal line, given as the goal centre with a
    // direction purely along x. A ball moving parallel to that line has no crossing and answers 0.
    if (!GEOM_intersectLines(&b.pos, b.velocity.x, b.velocity.z, &goal, FIXED_ONE, 0, &cross))
        return 0;
    return std::abs(cross.x) <= PITCH_geometry.goalHalfWidth + WIDE_OF_POST ? 1 : 0;
}

// ---- positioning ----

void KEEPER_guardPosition(int keeper, WorldPos *out)
{
    if (!validPlayer(keeper) || !out)
        return;
    const AIPlayer &p = AI_players[keeper];
    const WorldPos &at = posOf(keeper);
    const WorldPos &ball = BALL_state.pos;
    // When a human sends him out, the ball itself is the target, with none of the limits applied
    // below.
    if (KEEPER_isCharged(keeper)) {
        *out = WorldPos{ball.x, 0, ball.z};
        return;
    }
    WorldPos goal;
    KEEPER_goalCentre(keeper, &goal);
    WorldPos point{};
    bool clamp = true;
    if (approxDistance(at, ball) <= GUARD_RANGE) {
        // A high ball is judged by where it comes down, but the wide-ball test below still uses
        // where it is now.
        WorldPos ref = ball;
        if (ball.y > HIGH_BALL)
            BALL_getPredictedPoint(BALL_POINT_DESCENT, &ref);
        const int32_t ballDepth = KEEPER_depthOf(keeper, &ball);
        // For a ball out wide and level with the box he stays almost central, shifted by a
        // thirty-second of its x: a ball at x 1600 puts him at x 50. His distance from the line
        // comes from his own limit.
        if (std::abs(ball.x) > WIDE_BALL && ballDepth >= 0 && ballDepth <= PITCH_geometry.boxDepth) {
            const int32_t depth = ATTRIB_getKeeperLimit(keeper);
            point = WorldPos{ball.x / 32, 0, goal.z + (sideOf(keeper) == 0 ? depth : -depth)};
            clamp = false;
        } else {
            int32_t dx = ref.x - goal.x, dz = ref.z - goal.z;
            int32_t d = MATH_fixlength(dx, dz);
            // With the ball exactly on the goal centre there is no direction to take, so he faces
            // straight up the pitch: 0 for side 0, 512 for side 1.
            int h = dx == 0 && dz == 0 ? (sideOf(keeper) == 0 ? 0 : 512) : MATH_atan2(dx, dz);
            // The angle off his goal's axis, 0..512.
            int a = fold(h - (sideOf(keeper) == 0 ? 0 : 512));
            int32_t r = ATTRIB_scaleKeeperDistance(keeper, d, 0);
            // The minimum distance grows with the angle. With a goal half width of 240, an angle
            // of 256 requires at least 216, while a ball straight ahead gives -40 and so sets no
            // real minimum.
            if (r < PITCH_geometry.goalHalfWidth + a - 280)
                r = PITCH_geometry.goalHalfWidth + a - 280;
            GEOM_pointAt(&goal, r, h, &point);
            point.y = 0;
        }
    } else {
        int32_t dx = ball.x - goal.x, dz = ball.z - goal.z;
        int h = headingOf(dx, dz);
        // For a distant ball the scaled value is his own distance to the ball, not the ball's
        // distance to the goal; the direction is still from the goal to the ball.
        GEOM_pointAt(&goal, ATTRIB_scaleKeeperDistance(keeper, exactDistance(at, ball), 0), h, &point);
        point.y = 0;
    }
    if (clamp)
        PITCH_clampToField(&point);
    const WorldPos *target = ACTOR_getTarget(p.actor);
    // The new point replaces his current target only if it differs by more than a tolerance, if he
    // has no target or if a charge button is held. Otherwise each small movement of the ball would
    // make him shuffle.
    if (!target || KEEPER_getCharge(keeper) >= 0 ||
        exactDistance(*target, point) > ATTRIB_scaleKeeperGoalDistance(keeper, &point)) {
        *out = point;
        KEEPER_trace(keeper, 'g', 0, 1, 0, out, 0);
        return;
    }
    *out = WorldPos{target->x, 0, target->z};
    // Traces the rejected point, not the one returned, so a tool can see what was passed over.
    KEEPER_trace(keeper, 'g', 0, 0, 0, &point, 0);
}

int KEEPER_shouldRush(int keeper)
{
    if (!validPlayer(keeper) || !KEEPER_mayAct(keeper))
        return 0;
    const BallState &b = BALL_state;
    const uint32_t now = AI_getFrameCount();
    int attacker = b.holder;
    if (attacker < 0) {
        // After the ball has left a player he still counts as the attacker for a short window. At
        // frame 1000 a launch stamp of 985 passes and 984 does not; a possession stamp of 997
        // passes and 998 does not. The 64-bit casts keep a stamp later than the current frame from
        // wrapping to a huge difference.
        if ((int64_t)now - b.path.launchStamp > RUSH_FLIGHT_TICKS ||
            (int64_t)now - b.possessionStamp < RUSH_POSSESSION_TICKS)
            return 0;
        attacker = b.prevHolder;
    }
    if (!validPlayer(attacker) || !ACTOR_getPosition(AI_players[attacker].actor))
        return 0;
    const WorldPos &a = posOf(attacker), &k = posOf(keeper);
    WorldPos start = b.pos;
    BALL_getPathPosition(0, 0, &start, nullptr);
    // The path's start must be beside the attacker, which ties the ball to him even when nobody
    // formally holds it.
    if (approxDistance(start, a) > RUSH_NEAR_BALL || teamOf(attacker) == teamOf(keeper))
        return 0;
    // The human's order comes before the area, team-mate and direction tests, but only while the
    // attacker really has the ball.
    if (b.holder == attacker && AI_state.playState == PLAYSTATE_IN_PLAY && KEEPER_isCharged(keeper))
        return 1;
    const int side = sideOf(keeper);
    if ((side == 0 ? a.z > 0 : a.z < 0) || !PITCH_inTeamPenaltyArea(side, &k))
        return 0;
    if (AI_players[attacker].action == ACTION_KICK) {
        // The limit is wider once he is rushing, so he does not turn back halfway. At 300 from a
        // kicking attacker a new rush is refused, but one under way continues.
        int32_t near = AI_players[keeper].action == ACTION_KEEPER_RUSH ? RUSH_KICK_NEAR_RUSHING : RUSH_KICK_NEAR;
        if (exactDistance(k, a) > near)
            return 0;
    }
    WorldPos goal;
    KEEPER_goalCentre(keeper, &goal);
    // A holder with team-mates of the keeper between him and the goal is
    // left to them unless he is already close in: the keeper who comes out
    // at him leaves the goal open behind them. Beyond the keeper's range he
    // must also be running at the goal.
    const int32_t fromGoal = exactDistance(a, goal);
    if (b.holder == attacker && fromGoal >= RUSH_ANY_HOLDER && !CPUAI_isClearOnGoal(attacker, nullptr))
        return 0;
    if (b.holder == attacker && fromGoal >= ATTRIB_getKeeperRange(keeper)) {
        const int actor = AI_players[attacker].actor;
        // A standing attacker has no useful direction of movement, so his facing is used.
        int heading = ACTOR_getSpeed(actor) > 0 ? ACTOR_getHeading(actor) : ACTOR_getFacing(actor);
        // A half turn is 512 here, so 256 is a quarter turn: a holder heading further than that
        // from the goal's direction is not rushed.
        if (fold(heading - headingOf(goal.x - a.x, goal.z - a.z)) > 256)
            return 0;
    }
    return 1;
}

// ---- the guard ----

namespace {

// The ball is in his penalty area.
bool ballInHisBox(int keeper) { return PITCH_inTeamPenaltyArea(sideOf(keeper), &BALL_state.pos) != 0; }

// Steps a-f: 1 when an action was taken.
bool actOnBall(int keeper)
{
    const AIPlayer &p = AI_players[keeper];
    const int team = teamOf(keeper), opp = team ^ 1;
    const BallState &b = BALL_state;

    // a. The catches, kinds 0, 2 and 1.
    static const int ORDER[3] = {0, 2, 1};
    bool found[3] = {false, false, false};
    WorldPos last{};
    // All three kinds are searched even after a success, because the choice below needs to know
    // which are available. The point kept is from the last success in this order, so kind 1 takes
    // precedence over 2, and 2 over 0.
    for (int kind : ORDER) {
        WorldPos approach, ball;
        int start;
        if (KEEPER_findCatch(keeper, kind, &approach, &start, &ball)) {
            found[kind] = true;
            last = ball;
        }
    }
    if (found[0] || found[1] || found[2]) {
        int32_t d = TEAM_FAR;
        int near = TEAM_findNearestToPoint(&last, opp, TEAM_NO_KEY, &d);
        // With kinds 0 and 2 found, an opponent 500 from the catch point gives the deflection and
        // one 600 away gives the plain catch. Kind 2 is also the last resort when nothing else was
        // found.
        int kind = near >= 0 && d <= KIND2_OPPONENT && found[2] ? 2 : found[0] ? 0 : found[1] ? 1 : 2;
        PLAYER_setAction(keeper, ACTION_KEEPER_CATCH, 0, 0, kind, 0);
        return true;
    }
    // b. A dive.
    int row = -1;
    if (KEEPER_chooseDive(keeper, &row)) {
        PLAYER_setAction(keeper, ACTION_KEEPER_DIVE, 0, 0, row, 0);
        return true;
    }
    // c. Out at the attacker.
    int rush = KEEPER_shouldRush(keeper);
    // Refusals are traced as well, so the trace has a rush answer for each step that gets this
    // far.
    KEEPER_trace(keeper, 'r', 0, rush, 0, nullptr, 0);
    if (rush) {
        PLAYER_setAction(keeper, ACTION_KEEPER_RUSH, 0, 0, 0, 0);
        return true;
    }
    // d. A save by reach, when the ball has been travelling a while, is
    // slow or is in his area; with humans, when he is sent out.
    const bool slow = b.groundSpeed < SAVE_SLOW_BALL;
    const bool inBox = ballInHisBox(keeper);
    bool trySave;
    // For a team without humans the time in flight opens the search; for a team with humans the
    // charge button takes its place. A slow ball or one in his area is enough for either.
    if (AI_teams[team].humanControllers == 0)
        trySave = (int64_t)AI_getFrameCount() - b.path.launchStamp > SAVE_FLIGHT_TICKS || slow || inBox;
    else
        trySave = KEEPER_getCharge(keeper) >= 0 || slow || inBox;
    if (trySave) {
        int contact, start, anim;
        WorldPos ball, from;
        // The search fills in the contact and start as well, but only the row goes on to the
        // action.
        if (KEEPER_findSave(keeper, &row, &contact, &ball, &start, &from, &anim)) {
            PLAYER_setAction(keeper, ACTION_KEEPER_SAVE, 0, 0, row, 0);
            return true;
        }
    }
    // e. A parry.
    WorldPos parry;
    int ticks;
    if (KEEPER_findParry(keeper, &parry, &ticks)) {
        PLAYER_setAction(keeper, ACTION_KEEPER_COLLECT, 0, 0, 0, 0);
        return true;
    }
    // f. A slow ball at his feet.
    if (approxDistance(posOf(keeper), b.pos) <= FEET_RANGE && b.holder < 0 && b.carrier < 0 && b.pos.y == 0 &&
        b.groundSpeed < FEET_SPEED && AI_state.restartTaker != keeper) {
        BALL_givePossession(keeper, 0);
        PLAYER_setAction(keeper, ACTION_BALL_CARRIER, 0, 0, 0, 0);
        return true;
    }
    (void)p;
    return false;
}

} // namespace

// Returns 1 when it has set another action and 0 when he stays on guard and merely has a new place
// to run to.
int32_t KEEPER_actGuard(int keeper)
{
    if (!validPlayer(keeper) || !ACTOR_getPosition(AI_players[keeper].actor))
        return 0;
    AIPlayer &p = AI_players[keeper];
    const int side = sideOf(keeper);
    const int actor = p.actor;
    // KEEPER_frame suppresses steering round other players while this flag is set, so clearing it
    // lets him avoid them again on guard.
    p.flags &= ~PLAYERFLAG_ACTION_STARTED;

    // 1. He does not hold the ball.
    KEEPER_onRelease(keeper);
    if (ACTOR_getTargetDistance(actor) < TARGET_NEAR)
        p.flags &= ~PLAYERFLAG_RESTART_MARK;
    if (p.injuryType == 2) {
        // Running to his own position keeps an injured keeper where he stands.
        WorldPos here = posOf(keeper);
        PLAYER_runTo(keeper, &here);
        return 0;
    }
    // 2. An opposing free kick.
    if (KEEPER_facesFreeKick(keeper)) {
        PLAYER_setAction(keeper, ACTION_KEEPER_FREEKICK, 0, 0, 0, 0);
        return 1;
    }
    // 3. In a shoot-out the kicking team's keeper stands aside.
    const int taker = AI_state.restartTaker;
    if (AI_clock.periodKind == PERIOD_SHOOTOUT && validPlayer(taker) && teamOf(taker) == teamOf(keeper)) {
        // The sign places him at the end where the kicks are taken. With a half length of 5000 and
        // the spot at negative z, he goes to x 1104, z -4280.
        const int32_t sign = BALL_state.restartSpot.z < 0 ? -1 : 1;
        const int32_t depth = PITCH_geometry.halfLength - SHOOTOUT_DEPTH;
        WorldPos aside{SHOOTOUT_X, 0, sign * depth};
        const WorldPos &at = posOf(keeper);
        // While he is that deep and still more than 320 from his target, the point moves 320
        // nearer the goal line, to z -4600 in that example.
        if (std::abs(at.z) >= depth && ACTOR_getTargetDistance(actor) > SHOOTOUT_STEP)
            aside.z += sign * SHOOTOUT_STEP;
        PLAYER_runTo(keeper, &aside);
        return 0;
    }
    const BallState &b = BALL_state;
    const bool inPlay = AI_state.playState == PLAYSTATE_IN_PLAY;
    // 4. Acting on the ball.
    if (inPlay && approxDistance(posOf(keeper), b.pos) <= GUARD_RANGE) {
        // If nothing could be done with the ball, the step goes on to positioning below.
        if (actOnBall(keeper))
            return 1;
    } else if (ballStill()) {
        // 5. A dead ball: the human's control goes to the cursor's man.
        PLAYER_clearRoles(keeper);
        KEEPER_passControlToCursorMate(keeper);
    }

    // 6. Positioning.
    WorldPos target;
    KEEPER_guardPosition(keeper, &target);
    const WorldPos &at = posOf(keeper);
    const bool inBox = AI_state.playState != PLAYSTATE_KICK_OFF && PITCH_inTeamPenaltyArea(side, &at);
    const int toBall = headingOf(b.pos.x - at.x, b.pos.z - at.z);
    if (inPlay) {
        const int32_t d = exactDistance(at, target);
        bool sprint = false;
        // A loose ball with no player within 160 of it leaves him time to sprint to a distant
        // place without turning to face the ball. The player checks cover a search that finds
        // nobody.
        if (d > SPRINT_DISTANCE && b.holder < 0) {
            int oppNear = TEAM_findNearestToBall(teamOf(keeper) ^ 1, TEAM_NO_KEY);
            int mateNear = TEAM_findNearestToBall(teamOf(keeper), TEAM_NO_KEY);
            bool contested = (validPlayer(oppNear) && approxDistance(posOf(oppNear), b.pos) <= NEAR_BALL) ||
                             (validPlayer(mateNear) && approxDistance(posOf(mateNear), b.pos) <= NEAR_BALL);
            if (!contested) {
                PLAYER_sprintPress(keeper);
                PLAYER_runTo(keeper, &target);
                return 0;
            }
            sprint = KEEPER_isCharged(keeper) != 0;
        } else {
            sprint = KEEPER_isCharged(keeper) != 0;
        }
        if (inBox) {
            // Off the line from the ball to his place: hurry there first.
            int64_t lx = target.x - b.pos.x, lz = target.z - b.pos.z;
            int64_t len = MATH_fixlength((int32_t)lx, (int32_t)lz);
            // The cross product divided by the line's length is his distance from that line. With
            // the ball at 0, 0, his place at 0, 1000 and himself at 200, 500 it is 200, which
            // exceeds the limit. If the ball is exactly on his place the length is 0, and the test
            // avoids dividing by it.
            int64_t off = len ? std::llabs(lx * (at.z - b.pos.z) - lz * (at.x - b.pos.x)) / len : 0;
            if (d > NEAR_BALL && AI_state.restartTeam != teamOf(keeper) && off > OFF_LINE) {
                PLAYER_sprintPress(keeper);
                PLAYER_runTo(keeper, &target);
                return 0;
            }
            // Inside his area he keeps facing the ball while moving; outside it his heading is
            // left to the run.
            ACTOR_setDesiredHeading(actor, toBall);
        }
        if (sprint)
            PLAYER_sprintPress(keeper);
        PLAYER_runTo(keeper, &target);
        return 0;
    }
    // With the ball out of play there is no sprinting: he takes his place, turned to the ball if
    // he is in his area and it is not a kick-off.
    if (inBox)
        ACTOR_setDesiredHeading(actor, toBall);
    PLAYER_runTo(keeper, &target);
    return 0;
}
