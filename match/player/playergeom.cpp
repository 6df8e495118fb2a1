// Player geometry, meeting moving points and the offside line.
#include "match/player/playergeom.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/contact.h"
#include "match/ai.h"
#include "match/player/ballrace.h"
#include "match/player/keeper.h"
#include "match/player/playeract.h"
#include "match/player/wallpass.h"
#include "match/rules/practice.h"
#include "match/rules/restart.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/event.h"
#include "shell/options.h"

namespace {

// Set on the kicking team when PLAYER_takeKickSnapshot records at least one team mate, and cleared
// on both teams at the next snapshot.
constexpr uint32_t TEAMFLAG_OFFSIDE_SNAPSHOT = 1u << 2;

// Entry n holds 1/n as 16.16 fixed point, so entry 4 is 16384. It is filled on first use, and each
// reader checks g_recipBuilt first.
Fixed g_recip[PLAYER_RECIPROCALS];
bool g_recipBuilt = false;

bool valid(int player) { return player >= 0 && player < AI_PLAYERS; }

// No range check here: the index must already have passed valid() or onPitch().
const WorldPos &posOf(int player) { return *ACTOR_getPosition(AI_players[player].actor); }

int facingOf(int player) { return ACTOR_getFacing(AI_players[player].actor); }

// A heading difference folded to 0..512.
int fold(int h) { return std::abs(ACTOR_normHeading(h)); }

// Heading from a to b, and whether the two differ in x or z.
bool headingBetween(const WorldPos &a, const WorldPos &b, int *h)
{
    // Only x and z count, so height never changes a heading. A full turn is 1024 units.
    int32_t dx = b.x - a.x, dz = b.z - a.z;
    // Coinciding points have no direction. Writing 0 still gives a defined heading to callers that
    // ignore the result, while the cone tests use the false to answer 1.
    if (dx == 0 && dz == 0) {
        *h = 0;
        return false;
    }
    *h = MATH_atan2(dx, dz);
    return true;
}

int teamOf(int player) { return AI_players[player].team & 1; }
int sideOf(int team) { return AI_teams[team].side & 1; }
int opponentOf(int team) { return team ^ 1; }

// +1 for a team attacking positive z (side 0), -1 for the other.
int attackSign(int team) { return sideOf(team) == 0 ? 1 : -1; }

// A point in the half the team defends.
bool inOwnHalf(int team, int32_t z) { return sideOf(team) == (z >= 0 ? 1 : 0); }

// Distance of z from the goal line the team defends.
int32_t depthFromOwnGoal(int team, int32_t z) { return PITCH_geometry.halfLength + attackSign(team) * z; }

// A player with dbId 0 is an unused entry, so loops over the slots must skip him as well as
// AI_NONE.
bool onPitch(int player) { return valid(player) && AI_players[player].dbId != 0; }

// Folds any index that is out of range into AI_NONE, so callers need only one comparison before
// they use the player.
int roleHolder(int team, int role)
{
    int p = AI_teams[team].slots[role];
    return valid(p) ? p : AI_NONE;
}

} // namespace

// ---- directions and cones ----

bool PLAYER_inPenaltyPractice()
{
    // The practice's own type: the mode's sub-class is not the kind of
    // restart practised.
    constexpr int MODE_CLASS_PRACTICE = 1;
    const GameOptions *o = OPTIONS_getCurrent();
    return o && OPTIONS_getModeClass(o) == MODE_CLASS_PRACTICE && PRACTICE_state.type == PRACTICE_PENALTIES;
}

int32_t PLAYER_distanceToBall(int player)
{
    // Without a player or an actor the answer is the largest 32-bit value, so a test for nearness
    // fails instead of passing by accident.
    if (!valid(player) || !ACTOR_get(AI_players[player].actor))
        return 0x7FFFFFFF;
    const WorldPos &p = posOf(player);
    // Measured along the ground: a ball high above his head is at distance 0.
    return MATH_fixlength(BALL_state.pos.x - p.x, BALL_state.pos.z - p.z);
}

int PLAYER_canPlayBall(int player)
{
    if (!valid(player))
        return 0;
    if (BALL_state.holder == player)
        return 1;
    const AIPlayer &p = AI_players[player];
    // Apart from the holder, only the race winner whose seek has passed its first sub-step can
    // qualify.
    if (p.action != ACTION_SEEK_BALL || p.subStep == 0 || RESTART_getRaceWinner() != player)
        return 0;
    int32_t arrival = BALLRACE_getArrival(p.team & 1);
    if (arrival < 0)
        return 0;
    // The arrival is an absolute frame number, so this is the number of ticks still to go. With
    // arrival 1500, frame 1485 leaves 15 and he can play the ball, while frame 1470 leaves 30 and
    // he cannot. An arrival already past gives a negative number and still counts.
    int64_t ahead = (int64_t)arrival - (int64_t)AI_getFrameCount();
    // A team with a human controller must also let the ball fly 15 ticks first, except for the
    // wall player of a one-two, who has to play it at once.
    if (AI_teams[p.team & 1].humanControllers > 0 && player != WALLPASS_getWallPlayer() &&
        (ahead > 100 || BALL_state.flightTick < 15))
        return 0;
    return ahead <= 20 ? 1 : 0;
}

int PLAYER_headingToBall(int player)
{
    if (!valid(player))
        return 0;
    int h;
    headingBetween(posOf(player), BALL_state.pos, &h);
    return h;
}

int PLAYER_headingTo(int player, const WorldPos *point)
{
    if (!valid(player) || !point)
        return 0;
    int h;
    headingBetween(posOf(player), *point, &h);
    return h;
}

int PLAYER_ballMovingAway(int player)
{
    if (!valid(player))
        return 0;
    WorldPos next;
    if (!BALL_getFuturePosition(1, &next, nullptr))
        return 0;
    const WorldPos &p = posOf(player), &b = BALL_state.pos;
    // Compares his distance to the ball one tick ahead with the distance now. The test is strict,
    // so a ball lying still is not moving away.
    return GEOM_approxLength(next.x - p.x, next.z - p.z) > GEOM_approxLength(b.x - p.x, b.z - p.z) ? 1 : 0;
}

int PLAYER_isInFacingCone(int player, const WorldPos *point, int degrees)
{
    if (!valid(player) || !point)
        return 0;
    int h;
    if (!headingBetween(posOf(player), *point, &h))
        return 1;
    // Degrees become heading units, rounded to the nearest: 30 gives 30900 / 360 = 85. The limit
    // applies to each side of his facing, so 90 accepts a half circle and 180 accepts everything.
    int limit = (degrees * 1024 + 180) / 360;
    return fold(h - facingOf(player)) <= limit ? 1 : 0;
}

int PLAYER_isFacingBall(int player)
{
    if (!valid(player))
        return 0;
    int h;
    if (!headingBetween(posOf(player), BALL_state.pos, &h))
        return 1;
    // 86 units is just over 30 degrees to either side.
    return fold(h - facingOf(player)) <= 86 ? 1 : 0;
}

int PLAYER_isFacingPlayer(int player, int other, int degrees)
{
    // Only the other player is checked here, because his position is read before the call; the
    // cone test checks the first one.
    if (!valid(other))
        return 0;
    return PLAYER_isInFacingCone(player, &posOf(other), degrees);
}

int PLAYER_sideOfPoint(int player, const WorldPos *point)
{
    if (!valid(player) || !point)
        return 0;
    int h;
    if (!headingBetween(posOf(player), *point, &h))
        return 1;
    int rel = ACTOR_normHeading(h - facingOf(player));
    // A point at a negative turn from his facing gives 1: facing 100 with the point at heading 50
    // is -50. Straight ahead and straight behind both give 0.
    return rel >= -511 && rel <= -1 ? 1 : 0;
}

int PLAYER_isInFront(int player, const WorldPos *point)
{
    if (!valid(player) || !point)
        return 0;
    int h;
    if (!headingBetween(posOf(player), *point, &h))
        return 1;
    // 256 is a quarter turn and the test is strict, so a point exactly sideways is not in front.
    return fold(h - facingOf(player)) < 256 ? 1 : 0;
}

int PLAYER_relativeSide(int player, int other, int heading)
{
    if (!valid(player))
        return 0;
    int h = heading;
    // A heading passed in takes the place of the other player, who may then be invalid.
    if (heading == PLAYER_NO_HEADING) {
        if (!valid(other))
            return 0;
        headingBetween(posOf(player), posOf(other), &h);
    }
    // The circle is cut into quarters centred on his facing: 0 ahead (up to 128 either way), 1
    // behind (over 384), 3 for the positive side and 2 for the negative. Facing 0, a heading of
    // 200 gives 3, -200 gives 2 and 400 gives 1.
    int rel = ACTOR_normHeading(h - facingOf(player));
    int a = std::abs(rel);
    if (a <= 128)
        return 0;
    if (a > 384)
        return 1;
    return rel > 0 ? 3 : 2;
}

int PLAYER_ballApproachAngle(int player)
{
    if (!valid(player))
        return 0;
    // The direction is the straight line from the launch point to the ball now, not its present
    // velocity, so a bend shows only as far as it has already carried the ball off line.
    const FixVec3 &from = BALL_state.path.launchPos, &now = BALL_state.fixPos;
    // Whole units keep the heading's arguments well inside 32 bits.
    int32_t dx = (now.x - from.x) >> 8, dz = (now.z - from.z) >> 8;
    int travel = (dx == 0 && dz == 0) ? 0 : MATH_atan2(dx, dz);
    // Adding the half turn makes 0 mean a ball coming straight at his face and 512 one travelling
    // the way he faces. Facing 0 with the ball travelling at 512 gives 0.
    return fold(travel - (facingOf(player) + 512));
}

void PLAYER_polarClamped(int32_t length, int heading, GeomVector *out)
{
    GEOM_makePolar(length > 32 ? 32 : length, heading, out);
}

int PLAYER_otherTakesBall(int player, int other)
{
    if (!valid(player) || !valid(other))
        return 0;
    int holder = BALL_getHolder();
    if (holder == other)
        return 1;
    // Possession settles the question before any distances do: the checks below are for a ball
    // that neither of the two holds.
    if (holder == player)
        return 0;
    const WorldPos &b = BALL_state.pos;
    if (b.y > 144)
        return 0;
    const WorldPos &p = posOf(player), &o = posOf(other);
    int32_t mine = GEOM_approxLength(b.x - p.x, b.z - p.z);
    int32_t his = GEOM_approxLength(b.x - o.x, b.z - o.z);
    // A tie goes to the player asking, and the other must also be within 48 of the ball.
    if (his >= mine || his > 48)
        return 0;
    const AIActor *a = ACTOR_get(AI_players[other].actor);
    if (!a)
        return 0;
    // Running more than about 120 degrees away from his facing, the other is backing off and does
    // not count as taking the ball.
    if (fold(a->travelHeading - a->facing) > 340)
        return 0;
    // The other's run must also point within about 30 degrees of the line from this player to the
    // ball, so both are heading much the same way.
    return fold(a->travelHeading - PLAYER_headingToBall(player)) <= 85 ? 1 : 0;
}

int PLAYER_collideOpponents(int player, int kind)
{
    if (!valid(player))
        return 0;
    int opp = opponentOf(teamOf(player));
    for (int s = 0; s < AI_TEAM_PLAYERS; s++) {
        int o = AI_teams[opp].slots[s];
        if (!onPitch(o))
            continue;
        // Opponents are tried in slot order and the first contact ends the search, so one call
        // posts at most one event. The event carries the player who made the contact, not the
        // opponent he hit.
        if (CONTACT_collidePlayers(player, o, kind == 0 ? 4 : 0, 4, nullptr, nullptr, 0, 0)) {
            int32_t words[1] = {player};
            EVENT_post(EVENT_TACKLE_HIT, words, (int)sizeof words);
            return 1;
        }
    }
    return 0;
}

// ---- where to stand for an animation ----

void PLAYER_animStandPoint(int player, int32_t travel, int travelHeading, int animHeading, const WorldPos *ballPoint,
                           int32_t dx, int32_t dz, const WorldPos *facePoint, WorldPos *out)
{
    if (!ballPoint || !out)
        return;
    // f is the direction out from the ball: towards facePoint if there is one, else along dx and
    // dz, else towards the goal centre stored for his side. If none of these gives a direction it
    // stays 0.
    int f = 0;
    if (facePoint) {
        headingBetween(*ballPoint, *facePoint, &f);
    } else if (dx != 0 || dz != 0) {
        f = MATH_atan2(dx, dz);
    } else if (valid(player)) {
        headingBetween(*ballPoint, PITCH_geometry.goalCentre[sideOf(teamOf(player))], &f);
    }
    // The half turn reverses f, which gives the heading from facePoint to the ball, or the heading
    // that meets the ball's travel head on.
    int h = f + 512;
    if (!facePoint)
        h += ACTOR_normHeading(travelHeading - animHeading);
    // This option adds a second half turn that cancels the first, so the stand point falls on the
    // opposite side of the ball.
    if (OPTIONS_getSpecialFlag7(OPTIONS_getCurrent()))
        h += 512;
    GEOM_pointBehind(ballPoint, travel, ACTOR_normHeading(h), out);
    out->y = 0;
}

void PLAYER_animReachPoint(int player, int anim, const WorldPos *ballPoint, int32_t dx, int32_t dz,
                           const WorldPos *facePoint, WorldPos *out)
{
    int travel = 0, heading = 0;
    int key = ACTOR_getAnimKeyFrame(anim);
    // Measures the root's own travel up to the key frame, whereas PLAYER_chooseReachAnim measures
    // from the root to the clip's ball point.
    ACTOR_getAnimTravel(anim, 0, key, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &travel, &heading);
    PLAYER_animStandPoint(player, travel, heading, ACTOR_getAnimHeading(anim, 0), ballPoint, dx, dz, facePoint, out);
}

int PLAYER_animEndPoint(int anim, const WorldPos *from, const WorldPos *to, int32_t dx, int32_t dz, WorldPos *out)
{
    if (!from || !to || !out)
        return 0;
    // The direction of travel up to the key frame is what gets lined up with the target, so a clip
    // whose key is its first frame cannot be placed.
    int key = ACTOR_getAnimKeyFrame(anim);
    if (key <= 0)
        return 0;
    int keyTravel = 0, keyHeading = 0, endTravel = 0, endHeading = 0;
    if (ACTOR_getAnimTravel(anim, 0, key, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &keyTravel, &keyHeading) <= 0)
        return 0;
    if (ACTOR_getAnimTravel(anim, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &endTravel, &endHeading) <= 0)
        return 0;
    WorldPos s{from->x + dx, 0, from->z + dz};
    int l;
    // With the shifted start exactly on the target, the unshifted line gives the direction. If
    // there was no shift either, from and to coincide and the half of the pitch picks a fixed
    // heading.
    if (!headingBetween(s, *to, &l)) {
        if (dx != 0 || dz != 0)
            headingBetween(*from, *to, &l);
        else
            l = from->z > 0 ? 512 : 0;
    }
    // The clip is turned until its travel to the key frame points along l, and its end turns with
    // it. With l 100, key heading 20 and end heading 50, the end lies at heading 130 from the
    // start.
    GEOM_pointAt(&s, endTravel, ACTOR_normHeading(l + endHeading - keyHeading), out);
    out->y = 0;
    return 1;
}

// ---- which animation reaches the ball first ----

namespace {

constexpr int REACH_FIRST_TICK = 5;
constexpr int REACH_TICK_STEP = 5;
constexpr int REACH_LAST_TICK = 960;
constexpr int REACH_MAX_BALL_HEIGHT = 120;

// 64 bits keep the squares of pitch distances from overflowing.
int64_t squared(int64_t v) { return v * v; }

// A goalkeeper who may act and leaves his area for a ball outside it goes
// only for a ball that neither crosses height 120 next in his own half nor
// keeps moving beyond its computed path.
bool keeperPathAllows(int player, const WorldPos &ballPoint)
{
    const AIPlayer &p = AI_players[player];
    int team = teamOf(player);
    if (p.isOutfield || !KEEPER_mayAct(player) || PITCH_inTeamPenaltyArea(sideOf(team), &ballPoint))
        return true;
    const BallState &b = BALL_state;
    const BallPath &path = b.path;
    if (path.listCount[BALL_LIST_CROSS_120] > 0) {
        int first = path.lists[BALL_LIST_CROSS_120][0];
        WorldPos at;
        // The path lists count ticks from the launch, as flightTick does, so a crossing at or
        // before flightTick is already past and does not matter.
        if (first > b.flightTick && BALL_getPathPoint(first, &at, nullptr, nullptr) && inOwnHalf(team, at.z))
            return false;
    }
    bool moving = b.velocity.x != 0 || b.velocity.y != 0 || b.velocity.z != 0 || b.pos.y > 0;
    if (path.stopTick < 0 || (path.stopTick <= b.flightTick && moving))
        return false;
    return true;
}

// Whether a record can meet the ball at ballPoint at this tick; fills its
// stand point on the way, and rejects it for good when the opponent is
// sure to be first or its height test cannot be made.
bool reachCandidate(int player, int opponent, PlayerReachRecord &r, int tick, const WorldPos &ballPoint,
                    const FixVec3 &ballVelocity)
{
    // The clip needs keyFrames ticks to get to the ball. This fails for the present tick only,
    // since a later one may leave enough time.
    if (tick < r.keyFrames)
        return false;
    if (opponent != player && valid(opponent)) {
        const WorldPos &o = posOf(opponent);
        int h;
        headingBetween(o, ballPoint, &h);
        int64_t reach = ACTOR_getSprintDistance(AI_players[opponent].actor, h, tick, 1, 0);
        // Distances compared by their squares; a reach plus margin below 0
        // holds no point at all.
        int64_t d2 = squared((int64_t)ballPoint.x - o.x) + squared((int64_t)ballPoint.z - o.z);
        // The record is usable only while the opponent's distance lies between the two limits.
        // With reach 300 and margins -50 and 100, a distance of 200 rejects the record for good,
        // 250 to 400 passes, and 450 only skips this tick.
        int64_t nearReach = reach + r.nearMargin, farReach = reach + r.farMargin;
        if (nearReach > 0 && d2 < squared(nearReach)) {
            r.rejected = 1;
            return false;
        }
        if (farReach < 0 || d2 > squared(farReach))
            return false;
    }
    if (r.heightCheck) {
        // A ball at the end of its motion reports no apex: its own height is
        // the highest it gets.
        int32_t apex = ballPoint.y;
        if (!BALL_getFuturePeakHeight(tick, &apex)) {
            r.rejected = 1;
            return false;
        }
        if (apex >= r.maxHeight)
            return false;
    }
    // The ball must be less than 25 from the height at which the clip meets it: a key height of 40
    // accepts 16 to 64.
    if (std::abs(ballPoint.y - r.keyHeight) >= 25)
        return false;
    if (r.outOfBoxOnly && !keeperPathAllows(player, ballPoint))
        return false;

    const WorldPos &at = posOf(player);
    WorldPos stand;
    PLAYER_animStandPoint(player, r.travel, r.travelHeading, r.startHeading, &ballPoint, ballVelocity.x,
                          ballVelocity.z, r.alongTravel ? nullptr : &at, &stand);
    // Stored before the remaining tests, so a record's stand point means something only if it also
    // ends up as a candidate.
    r.stand[0] = stand.x;
    r.stand[1] = stand.y;
    r.stand[2] = stand.z;
    int h;
    headingBetween(at, stand, &h);
    // Only the ticks before the clip starts are for running: at tick 40 with 12 key frames he has
    // 28 to get to the stand point.
    int32_t reach = ACTOR_getSprintDistance(AI_players[player].actor, h, tick - r.keyFrames, 1, 0);
    if (reach < MATH_fixlength(stand.x - at.x, stand.z - at.z))
        return false;
    if (r.onPitch && !PITCH_onField(&stand))
        return false;

    // Judged at the ball, not where he stands. An outfield player never may handle, so he fails
    // every inBoxOnly record and passes this part of the outOfBoxOnly ones.
    bool mayHandle = !AI_players[player].isOutfield && KEEPER_mayHandleAt(player, &ballPoint);
    if (r.inBoxOnly && !mayHandle)
        return false;
    if (r.outOfBoxOnly && mayHandle)
        return false;
    return true;
}

} // namespace

int PLAYER_chooseReachAnim(int player, int opponent, PlayerReachRecord *records, int count, int *tick,
                           WorldPos *ballPoint, int *startTick, WorldPos *standPoint, int *anim)
{
    if (!valid(player) || !ACTOR_get(AI_players[player].actor) || !records || count <= 0)
        return -1;
    // The clips are measured once, before the search, and old marks are wiped so the array can be
    // reused. One clip that cannot be measured fails the whole choice, not just its own record.
    for (int i = 0; i < count; i++) {
        PlayerReachRecord &r = records[i];
        r.rejected = 0;
        r.candidate = 0;
        if (ACTOR_getAnimKeyFrame(r.anim) < 0)
            return -1;
        r.keyHeight = ACTOR_getAnimBallHeight(r.anim, ACTOR_AT_KEY_FRAME, 1);
        r.startHeading = ACTOR_getAnimHeading(r.anim, 0);
        int frames = ACTOR_getAnimTravel(r.anim, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL,
                                         &r.travel, &r.travelHeading);
        if (frames < 0)
            return -1;
        r.keyFrames = frames;
    }
    // Ticks are tried from the soonest, so the earliest meeting wins, and at the same tick the
    // record listed first. Callers therefore list records in order of preference.
    for (int t = REACH_FIRST_TICK; t <= REACH_LAST_TICK; t += REACH_TICK_STEP) {
        WorldPos bp;
        if (!BALL_getFuturePosition(t, &bp, nullptr))
            return -1;
        // A ball this high is skipped for this tick only, as it may come down later.
        if (bp.y >= REACH_MAX_BALL_HEIGHT)
            continue;
        FixVec3 v;
        if (!BALL_getFutureVelocity(t, &v))
            return -1;
        bool anyLeft = false;
        for (int i = 0; i < count; i++) {
            PlayerReachRecord &r = records[i];
            r.candidate = 0;
            if (r.rejected)
                continue;
            r.candidate = reachCandidate(player, opponent, r, t, bp, v) ? 1 : 0;
            anyLeft = anyLeft || !r.rejected;
        }
        for (int i = 0; i < count; i++) {
            const PlayerReachRecord &r = records[i];
            if (!r.candidate)
                continue;
            if (tick)
                *tick = t;
            if (ballPoint)
                *ballPoint = bp;
            // The clip must start keyFrames before the meeting, so a meeting at tick 40 with 12
            // key frames starts at 28.
            if (startTick)
                *startTick = t - r.keyFrames;
            if (standPoint)
                *standPoint = WorldPos{r.stand[0], r.stand[1], r.stand[2]};
            if (anim)
                *anim = r.anim;
            return i;
        }
        // Rejections last for the whole search, so once every record is rejected no later tick can
        // succeed.
        if (!anyLeft)
            return -1;
    }
    return -1;
}

// ---- meeting a moving point ----

void PLAYER_buildReciprocals()
{
    // Index 0 has no reciprocal and is set by hand; the loop starts at 1 to avoid dividing by
    // zero.
    g_recip[0] = 0;
    for (int i = 1; i < PLAYER_RECIPROCALS; i++)
        g_recip[i] = MATH_fixdiv(1, i);
    g_recipBuilt = true;
}

Fixed PLAYER_reciprocal(int i)
{
    if (!g_recipBuilt)
        PLAYER_buildReciprocals();
    // An index outside the table gives 0 and never reads past its end.
    return i > 0 && i < PLAYER_RECIPROCALS ? g_recip[i] : 0;
}

int PLAYER_interceptPoint(const WorldPos *start, Fixed speed, const WorldPos *target, Fixed vx, Fixed vz,
                          int32_t maxX, int32_t maxZ, WorldPos *out)
{
    if (!g_recipBuilt)
        PLAYER_buildReciprocals();
    WorldPos at = {target->x, 0, target->z};
    // out follows each point examined, so after a failure it holds the last one tried, which may
    // lie outside the limits.
    if (out)
        *out = at;
    // Velocities and the runner's speed are taken in whole units per tick.
    int32_t wx = vx / 65536, wz = vz / 65536;
    // The fraction is dropped, so a speed of 3.9 counts as 3 and the runner is never credited with
    // more than he has.
    int64_t reach = (int64_t)(speed / 65536) * 65536;
    int64_t dx = (int64_t)target->x - start->x, dz = (int64_t)target->z - start->z;
    // The table's size also bounds the search: a meeting at tick PLAYER_RECIPROCALS or later is
    // not found.
    for (int n = 1; n < PLAYER_RECIPROCALS; n++) {
        at.x += wx;
        at.z += wz;
        if (out)
            *out = at;
        if (std::abs((int64_t)at.x) > maxX || std::abs((int64_t)at.z) > maxZ)
            return -1;
        // The step the runner needs per tick to be there at tick n.
        int64_t sx = std::abs((int64_t)dx * g_recip[n] + (int64_t)wx * 65536);
        int64_t sz = std::abs((int64_t)dz * g_recip[n] + (int64_t)wz * 65536);
        // The larger part plus half the smaller approximates the length without a root: 30 and 40
        // give 55 against a true 50. It errs upwards, so it asks slightly too much of the runner
        // rather than too little.
        int64_t need = sx + sz - (sx < sz ? sx : sz) / 2;
        // With the target 100 ahead and moving off at 2 a tick, a runner at speed 8 needs 100/n +
        // 2 to be at most 8, which first holds at n = 17.
        if (reach >= need)
            return n;
    }
    return -1;
}

// ---- offside ----

int32_t PLAYER_secondLastDepth(int player)
{
    if (!valid(player))
        return -1;
    int team = teamOf(player), opp = opponentOf(team);
    // Depth is counted from the player's own goal, so the deepest opponent is the one nearest the
    // goal under attack, goalkeeper included. Depths 1900, 1700 and 1800 give 1800, and two level
    // at 1900 give 1900. With fewer than two opponents the answer stays -1.
    int32_t deepest = -1, second = -1;
    for (int s = 0; s < AI_TEAM_PLAYERS; s++) {
        int o = AI_teams[opp].slots[s];
        if (!onPitch(o))
            continue;
        int32_t d = depthFromOwnGoal(team, posOf(o).z);
        if (d > deepest) {
            second = deepest;
            deepest = d;
        } else if (d > second) {
            second = d;
        }
    }
    return second;
}

int32_t PLAYER_offsideMargin(int player)
{
    if (!valid(player))
        return 0;
    int team = teamOf(player), opp = opponentOf(team);
    const WorldPos &p = posOf(player);
    if (inOwnHalf(team, p.z) || roleHolder(opp, ROLE_LAST_DEFENDER) == AI_NONE)
        return 0;
    int32_t line = PLAYER_secondLastDepth(player);
    if (line < 0)
        return 0;
    int32_t ball = depthFromOwnGoal(team, BALL_state.pos.z);
    // Only a held ball can move the line forward. With the line at 2000, a held ball at 2100 and
    // the player at 2200, the margin is 100.
    if (BALL_getHolder() != AI_NONE && ball > line)
        line = ball;
    int32_t margin = depthFromOwnGoal(team, p.z) - line;
    return margin > 0 ? margin : 0;
}

int PLAYER_isOffsidePoint(int player, int usePosition)
{
    if (!valid(player))
        return 0;
    int state = AI_state.playState;
    if (state == PLAYSTATE_THROW_IN || state == PLAYSTATE_CORNER_KICK || state == PLAYSTATE_GOAL_KICK)
        return 0;
    int team = teamOf(player), opp = opponentOf(team);
    // Any value but 1 judges the place he is heading for instead of where he stands.
    const WorldPos &point = usePosition == 1 ? posOf(player) : *ACTOR_getOwnTarget(AI_players[player].actor);
    if (inOwnHalf(team, point.z))
        return 0;
    int def = roleHolder(opp, ROLE_LAST_DEFENDER);
    if (def == AI_NONE)
        return 0;
    const WorldPos &d = posOf(def);
    // Depth here is distance from the halfway line, which can be compared directly because the
    // point and a defender at home are in the same half.
    int32_t defDepth = std::abs(d.z), pointDepth = std::abs(point.z);
    bool defHome = inOwnHalf(opp, d.z);
    if (defHome && defDepth >= pointDepth)
        return 0;
    // All the comparisons are strict, so being level with the defender or the ball is onside.
    return defHome && defDepth < pointDepth && std::abs(BALL_state.pos.z) < pointDepth ? 1 : 0;
}

void PLAYER_limitToOnside(int player, const WorldPos *point, WorldPos *out)
{
    *out = *point;
    if (!valid(player))
        return;
    int team = teamOf(player), opp = opponentOf(team);
    if (inOwnHalf(team, point->z))
        return;
    int def = roleHolder(opp, ROLE_LAST_DEFENDER);
    if (def == AI_NONE)
        return;
    const WorldPos &d = posOf(def);
    // With the last defender over the halfway line, that line is the limit: the point goes 48
    // inside the attacker's own half. This comes before the throw-in exemption, so it applies at
    // throw-ins too.
    if (inOwnHalf(team, d.z)) {
        out->z = sideOf(team) == 1 ? 48 : -48;
        return;
    }
    if (AI_state.playState == PLAYSTATE_THROW_IN)
        return;
    int sign = attackSign(team);
    // Positive means the point is farther up the attack than the defender, whichever way the team
    // plays.
    int32_t beyondDef = sign * (point->z - d.z);
    int32_t beyondBall = sign * (point->z - BALL_state.pos.z);
    int keeper = roleHolder(opp, ROLE_KEEPER);
    bool keeperHolds = keeper != AI_NONE && BALL_getHolder() == keeper;
    int32_t z = point->z;
    // Whichever of defender and ball is farther forward sets the line, but with the goalkeeper
    // holding it is always the defender. Attacking positive z with the defender at 1000 and the
    // ball at 600, a point at 1100 comes back to 952; with the ball at 1300 it stays at 1100.
    if (beyondBall >= beyondDef || keeperHolds) {
        if (beyondDef >= -47)
            z = d.z - sign * 48;
    } else if (beyondBall >= -47) {
        z = BALL_state.pos.z - sign * 48;
    }
    // A small step back is not worth the turn: he stays where he is.
    int32_t mine = posOf(player).z;
    // Keeping his own z can leave him up to 16 nearer the line, so the gap of 48 may shrink to 32.
    if (std::abs(z - mine) <= 16)
        z = mine;
    out->z = z;
}

void PLAYER_takeKickSnapshot(int player, const WorldPos *kickVector)
{
    // Both teams and all players are wiped before any early return, so a kick that is not judged
    // leaves nothing behind from the one before.
    for (int t = 0; t < 2; t++)
        AI_teams[t].flags &= ~TEAMFLAG_OFFSIDE_SNAPSHOT;
    for (AIPlayer &p : AI_players) {
        p.offsideMargin = 0;
        p.offsidePosition[0] = p.offsidePosition[1] = p.offsidePosition[2] = 0;
    }
    if (!valid(player))
        return;
    const GameOptions *opts = OPTIONS_getCurrent();
    if (OPTIONS_getModeClass(opts) == 1 || !OPTIONS_getOffsides(opts))
        return;
    int state = AI_state.playState;
    if (state == PLAYSTATE_PENALTY_KICK || state == PLAYSTATE_SHOOTOUT_KICK || state == PLAYSTATE_SHOOTOUT_TAKEN)
        return;
    if (AI_clock.restartCountdown > 0)
        return;
    int team = teamOf(player);
    // A kick towards the team's own goal records nobody. A square one goes on, and so does a call
    // without a vector.
    if (kickVector && attackSign(team) * kickVector->z < 0)
        return;
    // The forward's place can settle the matter for the whole team: if he is in his own half, or
    // is himself kicking or taking the restart, no team mate is measured.
    int front = roleHolder(team, ROLE_FORWARD);
    if (front != AI_NONE &&
        (inOwnHalf(team, posOf(front).z) || front == player || front == AI_state.restartTaker))
        return;
    for (int s = 0; s < AI_TEAM_PLAYERS; s++) {
        int mate = AI_teams[team].slots[s];
        if (!onPitch(mate) || mate == player)
            continue;
        int32_t margin = PLAYER_offsideMargin(mate);
        // A margin of 48 or less is let go, so 48 records nothing and 49 does.
        if (margin > 48) {
            AIPlayer &m = AI_players[mate];
            const WorldPos &at = posOf(mate);
            m.offsideMargin = margin;
            // The position is copied because he runs on after the kick, and this keeps where he
            // was when it was struck.
            m.offsidePosition[0] = at.x;
            m.offsidePosition[1] = at.y;
            m.offsidePosition[2] = at.z;
            AI_teams[team].flags |= TEAMFLAG_OFFSIDE_SNAPSHOT;
        }
    }
    // Posted once per kick, however many team mates were recorded.
    if (AI_teams[team].flags & TEAMFLAG_OFFSIDE_SNAPSHOT)
        EVENT_post(EVENT_OFFSIDE_POSITION);
}
