// The team frame: the decision pass and the player pass of each team.
#include "match/rules/teamframe.h"

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/player/cputrap.h"
#include "match/player/keeper.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"
#include "shell/options.h"

#include <algorithm>
#include <cstdlib>

// Picks each team's key players around the ball, decides whether the team attacks or defends, and
// then runs its players one by one. The decision pass writes its choices into the ROLE_ entries of
// the team's slots array, and later steps and the opponents' pass read them there, so the order in
// which roles are filled matters. The state below carries the ball's reference point and each
// team's search point from one pass to the next. The player pass decides nothing about the team;
// it starts a waiting one-two run and hands each player to the outfield or goalkeeper frame.
TeamFrameState TEAM_frameState;

namespace {

// Player flags that leave a player out of the line depths.
constexpr uint32_t PLAYERFLAG_NOT_IN_LINE = (1u << 11) | (1u << 12);

constexpr int32_t CHASER_KEEP = 128;     // a new candidate this near the chaser does not replace him
constexpr int32_t ENGAGE_REACH = 97;     // an engager this near the ball qualifies at any heading
// Headings count 1024 to the full turn, so 171 is about 60 degrees to either side.
constexpr int32_t ENGAGE_ANGLE = 171;    // else his heading to the ball within this of goal-to-ball
constexpr int32_t HIGH_BALL = 120;       // a flight this high is judged by where it comes down
constexpr int32_t FIRST_TIME_FRAMES = 100;
constexpr int32_t WIDE = 1056;           // beyond this from the centre line is a wing
constexpr int32_t FAR = 32767;           // distance of a missing player
constexpr int MODE_CLASS_PRACTICE = 1;

// Role entries hold -1 for nobody, so this test has to come before any role is used as an index
// into AI_players.
bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
bool validTeam(int t) { return t == 0 || t == 1; }
bool onPitch(int p) { return validPlayer(p) && AI_players[p].dbId != 0; }
// The slots array holds the ROLE_ entries as well as the players, so the clamp stops a loop over
// the players from running on into the roles.
int countOf(const AITeam &t) { return std::clamp(t.playerCount, 0, AI_TEAM_PLAYERS); }
int teamOf(int p) { return AI_players[p].team & 1; }
bool available(const AIPlayer &p) { return !(p.flags & (PLAYERFLAG_INJURED | PLAYERFLAG_SKIP_SEARCH)); }

// Returns a reference, so the fallback for an actor without a position must be static to outlive
// the call. Such a player counts as standing at the origin. The index is not checked here; callers
// do that first.
const WorldPos &positionOf(int player)
{
    static const WorldPos origin{0, 0, 0};
    const WorldPos *at = ACTOR_getPosition(AI_players[player].actor);
    return at ? *at : origin;
}

int32_t distance(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(a.x - b.x, a.z - b.z); }

// Side 0 attacks towards positive z and side 1 towards negative z. Multiplying a z by this value
// lets one comparison serve both sides.
int attackDir(int team) { return (AI_teams[team].side & 1) ? -1 : 1; }
int32_t ownGoalZ(int team) { return PITCH_geometry.goalLineZ[AI_teams[team].side & 1]; }

// Where z lies for a team: in its defensive third (0), the middle (1) or
// its attacking third (2).
int thirdOf(int team, int32_t z)
{
    const int side = AI_teams[team].side & 1;
    const int d = attackDir(team);
    // The sign turns both sides the same way round. With third lines at -400 and 400, a side 1
    // team sees z 500 as -500 < -400, its defensive third. A point exactly on a line belongs to
    // the middle.
    if (d * z < d * PITCH_geometry.thirdLineZ[side])
        return 0;
    if (d * z > d * PITCH_geometry.thirdLineZ[side ^ 1])
        return 2;
    return 1;
}

// Halfway itself, z 0, lies in neither half, so this and inOwnHalf can both be false.
bool inAttackingHalf(int team, int32_t z) { return attackDir(team) * z > 0; }
bool inOwnHalf(int team, int32_t z) { return attackDir(team) * z < 0; }

bool playRunning() { return AI_state.playState == PLAYSTATE_IN_PLAY; }

// The first player in slot order who qualifies and is strictly nearest to
// the point; -1 when none.
template <class Pred> int nearest(int team, const WorldPos &point, Pred qualifies)
{
    const AITeam &t = AI_teams[team];
    int best = AI_NONE;
    int32_t bestDistance = 0x7fffffff;
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (!validPlayer(p) || !qualifies(AI_players[p], p))
            continue;
        const int32_t d = distance(positionOf(p), point);
        // The strict comparison leaves a tie with the player in the earlier slot.
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

// The outfield player not skipped by searches nearest a goal line in depth.
int nearestToLine(int team, int32_t lineZ)
{
    const AITeam &t = AI_teams[team];
    int best = AI_NONE;
    int64_t bestDepth = INT64_MAX;
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (!validPlayer(p) || !AI_players[p].isOutfield || (AI_players[p].flags & PLAYERFLAG_SKIP_SEARCH))
            continue;
        const int64_t depth = std::llabs((int64_t)positionOf(p).z - lineZ);
        if (depth < bestDepth) {
            bestDepth = depth;
            best = p;
        }
    }
    return best;
}

// The point the searches judge the ball by: where a high ball comes down
// through head height while it is still on its way up or early in its
// fall, else the ball.
WorldPos searchPoint()
{
    // The peak is taken along with the present height, so a ball that has just left the ground is
    // already treated as high.
    const int32_t height = std::max(BALL_state.pos.y, BALL_state.peakHeight);
    const int tick = BALL_getPredictedTick(BALL_POINT_DESCENT);
    // The landing point serves only for the first half of the time to the descent. With a
    // predicted tick of 40 it is used up to flight tick 19, and from tick 20 the searches go by
    // the ball itself.
    if (BALL_getHolder() < 0 && height > HIGH_BALL && tick > 0 && BALL_state.flightTick < tick / 2) {
        WorldPos p;
        BALL_getPredictedPoint(BALL_POINT_DESCENT, &p);
        return WorldPos{p.x, 0, p.z};
    }
    return WorldPos{BALL_state.pos.x, 0, BALL_state.pos.z};
}

// An action without a definition row counts as not being down.
bool freeToPlay(const AIPlayer &p)
{
    const PlayerActionDef *row = PLAYER_getActionDef(p.action);
    return available(p) && !(row && (row->flags & ACTIONFLAG_DOWN));
}

// Keeps the chaser steady: when two players are almost equally near, swapping on every pass would
// make them take turns at the ball. A missing candidate leaves the present chaser in place.
void updateChaser(int team, const WorldPos &point)
{
    AITeam &t = AI_teams[team];
    int candidate = nearest(team, point, [](const AIPlayer &p, int) { return freeToPlay(p) && p.isOutfield; });
    if (!validPlayer(candidate))
        candidate = t.slots[ROLE_NEAREST_FREE_TO_BALL];
    int &chaser = t.slots[ROLE_CHASER];
    if (!validPlayer(chaser) ||
        (validPlayer(candidate) && candidate != chaser && CONTACT_getPlayerDistance(candidate, chaser) > CHASER_KEEP))
        chaser = candidate;
}

// Looks for the nearest outfield player on the goal side of the ball, meaning one who faces
// roughly away from his own goal when he faces the ball. If nobody fits, the nearest to the ball
// takes the role, and if he is missing too the old engager stays.
void updateEngager(int team)
{
    AITeam &t = AI_teams[team];
    const WorldPos ball{BALL_state.pos.x, 0, BALL_state.pos.z};
    const WorldPos &goal = PITCH_geometry.goalCentre[AI_teams[team].side & 1];
    const Heading goalToBall = MATH_atan2(ball.x - goal.x, ball.z - goal.z);
    int engager = nearest(team, ball, [&](const AIPlayer &p, int player) {
        if (!available(p) || !p.isOutfield)
            return false;
        if (distance(positionOf(player), ball) <= ENGAGE_REACH)
            return true;
        // Wraps the difference into -512..511 so that headings on either side of zero compare as
        // close. For 1000 and 20, 980 + 512 = 1492 masks to 468, and less 512 that is -44, a
        // difference of 44.
        const int diff = std::abs(((PLAYER_headingToBall(player) - goalToBall + 512) & 1023) - 512);
        return diff <= ENGAGE_ANGLE;
    });
    if (!validPlayer(engager))
        engager = t.slots[ROLE_NEAREST_TO_BALL];
    if (validPlayer(engager))
        t.slots[ROLE_ENGAGER] = engager;
}

// Draws on the engager and the chaser, so it must run after both have been updated. Against an
// opposing holder the ball player is the engager; for a loose ball the winner of the ball race
// comes before the chaser.
void updateBallPlayer(int team)
{
    AITeam &t = AI_teams[team];
    const int holder = BALL_getHolder();
    if (validPlayer(holder))
        t.slots[ROLE_BALL_PLAYER] = teamOf(holder) == team ? holder : t.slots[ROLE_ENGAGER];
    else
        t.slots[ROLE_BALL_PLAYER] =
            validPlayer(BALLRACE_getChaser(team)) ? BALLRACE_getChaser(team) : t.slots[ROLE_CHASER];
}

// A loose ball in play brings the team's human control to its ball player.
void followBallWithControl(int team)
{
    AITeam &t = AI_teams[team];
    int firstHuman = AI_NONE;
    for (int s = 0; s < countOf(t) && firstHuman < 0; s++)
        if (onPitch(t.slots[s]) && AI_players[t.slots[s]].controller >= 0)
            firstHuman = t.slots[s];
    if (validPlayer(firstHuman) && AI_players[firstHuman].action == ACTION_FORMATION)
        return;
    const int ballPlayer = t.slots[ROLE_BALL_PLAYER];
    if (!validPlayer(ballPlayer) || BALL_getHolder() >= 0 || !playRunning())
        return;
    const int kicker = BALL_state.lastKicker;
    if (validPlayer(kicker) && teamOf(kicker) != team)
        return;
    if (ballPlayer == t.slots[ROLE_EXPECTED_RECEIVER])
        return;
    const int prev = BALL_state.prevHolder;
    if (validPlayer(prev) &&
        (AI_players[prev].action == ACTION_KICKOFF_TAKER || AI_players[prev].prevAction == ACTION_KICKOFF_TAKER))
        return;
    if (t.humanControllers <= 0 || AI_players[ballPlayer].controller >= 0 || WALLPASS_getWallPlayer() == ballPlayer)
        return;
    TEAM_takeHumanControl(ballPlayer);
}

// The two counts overlap on purpose of their margins, so a player about level with the ball is in
// both. With the ball at z 100, side 0 counts z below 148 as goal side and z above 4 as ahead; a
// player at 50 adds to each.
void updateCounts(int team)
{
    AITeam &t = AI_teams[team];
    const int32_t bz = BALL_state.pos.z;
    const bool side0 = !(t.side & 1);
    t.countGoalSide = t.countAhead = 0;
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (!onPitch(p) || !AI_players[p].isOutfield || (AI_players[p].flags & PLAYERFLAG_INJURED))
            continue;
        const int32_t z = positionOf(p).z;
        t.countGoalSide += side0 ? z < bz + 48 : z > bz - 48;
        t.countAhead += side0 ? z > bz - 96 : z < bz + 96;
    }
}

} // namespace

// ---- the decision pass ---------------------------------------------------------

void TEAM_resetFrame()
{
    TEAM_frameState = TeamFrameState{};
}

// Timers, the offside trap and the players' actions run on every call, but the roles and the
// attacking mode are refreshed only when the order flag names this team. In between, the roles
// keep their values from an earlier pass.
void TEAM_decide(int team)
{
    if (!validTeam(team) || AI_teams[team].playerCount <= 0)
        return;
    AITeam &t = AI_teams[team];
    const int ticks = AI_getTicksThisFrame();
    const uint32_t now = AI_getFrameCount();

    // The ball's reference point follows it while it is held or dead.
    if (BALL_getHolder() >= 0 || !playRunning())
        TEAM_frameState.ballRefPoint = WorldPos{BALL_state.pos.x, 0, BALL_state.pos.z};

    // The unsigned subtraction keeps the age right when the frame counter wraps round.
    if (validPlayer(t.slots[ROLE_FIRST_TIME_PLAYER]) && now - (uint32_t)t.roleStamp >= (uint32_t)FIRST_TIME_FRAMES) {
        t.roleStamp = -1;
        t.slots[ROLE_FIRST_TIME_PLAYER] = AI_NONE;
    }
    t.countdown = std::max(t.countdown - ticks, 0);
    if (validPlayer(t.slots[ROLE_RUN_PLAYER]) && t.humanControllers > 0)
        t.slots[ROLE_RUN_PLAYER] = AI_NONE;

    // The order here is fixed by what reads what: the search point feeds the nearest searches,
    // these back up the chaser and engager, those two feed the ball player, and the attacking test
    // reads them all.
    if (team == (AI_state.teamOrderFlag & 1)) {
        t.slots[ROLE_LAST_DEFENDER] = nearestToLine(team, ownGoalZ(team));
        t.slots[ROLE_FRONT_RUNNER] = nearestToLine(team, -ownGoalZ(team));
        const WorldPos point = searchPoint();
        TEAM_frameState.searchPoint[team] = point;
        t.slots[ROLE_NEAREST_TO_BALL] =
            nearest(team, point, [](const AIPlayer &p, int) { return !(p.flags & PLAYERFLAG_SKIP_SEARCH) && p.isOutfield; });
        int free = nearest(team, point, [](const AIPlayer &p, int) { return freeToPlay(p); });
        // With everyone down or injured, the second search accepts such players too, so the role
        // is empty only if all are skipped by searches.
        if (!validPlayer(free))
            free = nearest(team, point, [](const AIPlayer &p, int) { return !(p.flags & PLAYERFLAG_SKIP_SEARCH); });
        t.slots[ROLE_NEAREST_FREE_TO_BALL] = free;
        updateChaser(team, point);
        updateEngager(team);
        updateBallPlayer(team);
        followBallWithControl(team);
        const bool attacking = TEAM_isAttacking(team);
        const bool was = t.flags & TEAMBIT_ATTACKING;
        // Marking made for one mode does not suit the other, so a change drops the links. Without
        // a change they survive only in open play and at throw-ins, corners and free kicks.
        if (attacking != was) {
            TEAM_clearMarkLinks(team);
            t.flags = attacking ? t.flags | TEAMBIT_ATTACKING : t.flags & ~TEAMBIT_ATTACKING;
        } else {
            const int s = AI_state.playState;
            if (s != PLAYSTATE_IN_PLAY && s != PLAYSTATE_THROW_IN && s != PLAYSTATE_CORNER_KICK &&
                s != PLAYSTATE_FREE_KICK)
                TEAM_clearMarkLinks(team);
        }
        updateCounts(team);
        if (!playRunning())
            TEAM_updateLineDepths(team);
    }

    // The back line's offside trap.
    if (CPUAI_armOffsideTrap(team))
        CPUAI_updateOffsideTrap(team);

    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (!onPitch(p))
            continue;
        PLAYER_countActionTicks(p, ticks);
        if (!(AI_players[p].flags & PLAYERFLAG_OPEN_PLAY))
            continue;
        // Only outfield players choose an action here. A goalkeeper with the ball is made ball
        // player at once, even on a pass that did not refresh the roles.
        if (AI_players[p].isOutfield)
            PLAYER_selectAction(p);
        else if (BALL_getHolder() == p)
            t.slots[ROLE_BALL_PLAYER] = p;
    }

    // The period is over: the players drift off one at a time.
    if ((t.flags & TEAMBIT_PERIOD_OVER) && t.playerCount >= 2) {
        const int p = t.slots[RNG_next() % (uint32_t)countOf(t)];
        if (onPitch(p) && p != t.slots[ROLE_EXPECTED_RECEIVER])
            PLAYER_setAction(p, ACTION_WAIT_PERIOD_END, 0, 0, 0, 0);
    }
    // The check below only ever sets the bit and has many early returns, so it must be cleared
    // first or an old offside would linger.
    t.flags &= ~TEAMBIT_FRONT_RUNNER_OFFSIDE;
    TEAM_checkFrontRunnerOffside(team);
}

// Averages up to two formation players from each of the lines keyed 1 and 2. For side 0 with
// averages -550 and 150, the line depth is -550 + 480 = -70 and the support depth 150 + 720 = 870.
void TEAM_updateLineDepths(int team)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    int64_t sum[2] = {0, 0};
    int count[2] = {0, 0};
    for (int s = 0; s < countOf(t) && (count[0] < 2 || count[1] < 2); s++) {
        const int p = t.slots[s];
        if (!onPitch(p))
            continue;
        const AIPlayer &pl = AI_players[p];
        if (pl.action != ACTION_FORMATION || !available(pl) || (pl.flags & PLAYERFLAG_NOT_IN_LINE))
            continue;
        const int line = pl.lineKey - 1;
        if ((line != 0 && line != 1) || count[line] >= 2)
            continue;
        sum[line] += positionOf(p).z;
        count[line]++;
    }
    const int32_t attacked = -ownGoalZ(team);
    int32_t z[2];
    // An empty line is put at the goal line under attack, the far end for this team, so the min or
    // max below takes the other line whenever that one has players.
    for (int l = 0; l < 2; l++)
        z[l] = count[l] == 0 ? attacked : (int32_t)(count[l] == 2 ? sum[l] / 2 : sum[l]);
    if (attackDir(team) > 0) {
        t.lineDepth = std::min(z[0], z[1]) + 480;
        t.supportDepth = z[1] + 720;
    } else {
        t.lineDepth = std::max(z[0], z[1]) - 480;
        t.supportDepth = z[1] - 720;
    }
}

// ---- attacking mode -------------------------------------------------------------

bool TEAM_isAttacking(int team)
{
    if (!validTeam(team))
        return false;
    AITeam &t = AI_teams[team];
    AITeam &o = AI_teams[team ^ 1];
    t.flags &= ~TEAMBIT_CLEARED_FAR;
    if (!validPlayer(t.slots[ROLE_CHASER]) || !validPlayer(o.slots[ROLE_CHASER]))
        return false;

    // A ball hoofed a quarter of the pitch forward from where it was played.
    const WorldPos ball{BALL_state.pos.x, 0, BALL_state.pos.z};
    const WorldPos &ref = TEAM_frameState.ballRefPoint;
    // The reference point moves with a held or dead ball, so only a loose ball in play can get
    // away from it. With a half length of 2000, the ball must be more than 1000 from the point,
    // and forward of it.
    if (attackDir(team) * (ball.z - ref.z) > 0 && 2 * distance(ball, ref) > PITCH_geometry.halfLength) {
        t.flags |= TEAMBIT_CLEARED_FAR;
        return false;
    }
    const bool running = playRunning();
    if (!running) {
        t.slots[ROLE_BREAKAWAY] = AI_NONE;
        t.flags &= ~TEAMBIT_WING_ATTACK;
    }

    const int holder = BALL_getHolder();
    if (validPlayer(holder)) {
        const WorldPos &h = positionOf(holder);
        if (running && teamOf(holder) == team) {
            o.slots[ROLE_BREAKAWAY] = AI_NONE;
            o.flags &= ~TEAMBIT_WING_ATTACK;
            // Only a human's holder starts a wing attack here. Once set, the bit keeps the team
            // attacking while it holds the ball in play, even if he comes back inside.
            if (AI_players[holder].controller >= 0 && thirdOf(team, h.z) == 2 && std::abs(h.x) > WIDE) {
                t.flags |= TEAMBIT_WING_ATTACK;
                return true;
            }
            const int last = o.slots[ROLE_LAST_DEFENDER];
            if (!validPlayer(last))
                return true;
            // A breakaway needs a lead of more than 96 in depth over the last defender as well as
            // a clear way to goal. A holder at 900 with the defender at 780 is 120 beyond him and
            // passes the first test.
            if (inAttackingHalf(team, h.z) && std::abs(h.z) - std::abs(positionOf(last).z) > 96 &&
                CPUAI_isClearOnGoal(holder, nullptr)) {
                t.slots[ROLE_BREAKAWAY] = holder;
                return true;
            }
        }
        if (running) {
            if (validPlayer(o.slots[ROLE_BREAKAWAY]))
                return false;
            if (t.flags & TEAMBIT_WING_ATTACK)
                return true;
        }
        t.slots[ROLE_BREAKAWAY] = AI_NONE;
        const int holderTeam = teamOf(holder);
        // This matters when the team itself has the ball, since with an opposing holder every way
        // out from here is false. A holder under pressure near his own goal makes his team defend:
        // an opposing chaser at 150 is enough inside the penalty area, but elsewhere in that third
        // he must be within 96.
        const int32_t e = PLAYER_distanceToBall(o.slots[ROLE_CHASER]);
        if (inOwnHalf(holderTeam, h.z) && PITCH_inPenaltyArea(&h) && e < 192)
            return false;
        if (thirdOf(holderTeam, h.z) == 0 && e < 96)
            return false;
        return holderTeam == team;
    }

    // Nobody holds the ball.
    t.flags &= ~TEAMBIT_WING_ATTACK;
    o.slots[ROLE_BREAKAWAY] = AI_NONE;
    const WorldPos &point = TEAM_frameState.searchPoint[team];
    auto away = [&](int player) { return validPlayer(player) ? distance(positionOf(player), point) : FAR; };
    // Positive when this team's ball player is nearer: theirs at 400 and ours at 250 give 150. A
    // missing player counts as very far, and two missing ones cancel to 0.
    const int32_t lead = away(o.slots[ROLE_BALL_PLAYER]) - away(t.slots[ROLE_BALL_PLAYER]);
    const int third = thirdOf(team, point.z);
    if (std::abs(point.x) > WIDE) {
        // Both branches are one rule seen from either end, as the lead changes sign with the team.
        // These bits do not affect the result below.
        if (third == 0 && lead > -160)
            o.flags |= TEAMBIT_WING_ATTACK;
        else if (third == 2 && lead < 160)
            t.flags |= TEAMBIT_WING_ATTACK;
    } else if (std::max(BALL_state.pos.y, BALL_state.peakHeight) > 96 && PITCH_inPenaltyArea(&point) &&
               std::abs(BALL_state.velocity.x) / 2 > std::abs(BALL_state.velocity.z)) {
        (inOwnHalf(team, point.z) ? o : t).flags |= TEAMBIT_WING_ATTACK;
    }
    // With a pass on its way the passing side counts as attacking, except when the receiver is in
    // his own penalty area and the opponents' front runner is already in their attacking third.
    const int prev = BALL_state.prevHolder;
    if (validPlayer(prev) && teamOf(prev) == team && validPlayer(t.slots[ROLE_EXPECTED_RECEIVER])) {
        const int receiver = t.slots[ROLE_EXPECTED_RECEIVER];
        const WorldPos &r = positionOf(receiver);
        const int front = o.slots[ROLE_FRONT_RUNNER];
        return !(inOwnHalf(team, r.z) && PITCH_inPenaltyArea(&r) && validPlayer(front) &&
                 thirdOf(team ^ 1, positionOf(front).z) == 2);
    }
    if (validPlayer(prev) && teamOf(prev) != team && validPlayer(o.slots[ROLE_EXPECTED_RECEIVER]))
        return false;
    const int theirs = o.slots[ROLE_BALL_PLAYER];
    if (running && lead < 96 && validPlayer(theirs) && theirs == o.slots[ROLE_FRONT_RUNNER] &&
        CPUAI_isClearOnGoal(theirs, nullptr)) {
        o.slots[ROLE_BREAKAWAY] = theirs;
        return false;
    }
    // The nearer the team's own goal, the clearer the lead must be. A lead of 50 means defending
    // in the first third but attacking in the middle; in the last third even a negative lead
    // attacks.
    return third == 0 ? lead > 96 : third == 1 ? lead >= 0 : true;
}

void TEAM_checkFrontRunnerOffside(int team)
{
    if (!validTeam(team) || OPTIONS_getModeClass(OPTIONS_getCurrent()) == MODE_CLASS_PRACTICE)
        return;
    AITeam &t = AI_teams[team];
    const int front = t.slots[ROLE_FRONT_RUNNER];
    // This role is filled from outfield players only, so the goalkeeper plays no part in the
    // comparison.
    const int last = AI_teams[team ^ 1].slots[ROLE_LAST_DEFENDER];
    const int s = AI_state.playState;
    if (!validPlayer(front) || !validPlayer(last) ||
        (s != PLAYSTATE_GOAL_KICK && s != PLAYSTATE_FREE_KICK && s != PLAYSTATE_IN_PLAY) ||
        !OPTIONS_getOffsides(OPTIONS_getCurrent()))
        return;
    const int holder = BALL_getHolder();
    if (front == holder || (validPlayer(holder) && teamOf(holder) != team))
        return;
    const int32_t fz = positionOf(front).z, lz = positionOf(last).z;
    const bool beyond = (t.side & 1) ? fz <= lz : fz > lz;
    if (inAttackingHalf(team, fz) && beyond)
        t.flags |= TEAMBIT_FRONT_RUNNER_OFFSIDE;
}

// A goalkeeper's gain does not by itself count as controlled possession: his team's flag stays as
// it was, or is cleared if nobody held the ball before. It is set when he gives the ball up with
// his frame count above 60.
void TEAM_updatePossessionFlag(int player, int gained)
{
    if (!validPlayer(player))
        return;
    const int team = teamOf(player);
    const AIPlayer &p = AI_players[player];
    if (gained) {
        AI_teams[team ^ 1].controlledPossession = 0;
        if (p.isOutfield)
            AI_teams[team].controlledPossession = 1;
        else if (!validPlayer(BALL_state.prevHolder))
            AI_teams[team].controlledPossession = 0;
    } else if (!p.isOutfield && p.frames > 60) {
        AI_teams[team].controlledPossession = 1;
    }
}

// Refreshes both teams at once, whichever the order flag names, for use between decision passes.
void TEAM_updateLastDefenders()
{
    for (int team = 0; team < 2; team++) {
        AITeam &t = AI_teams[team];
        t.slots[ROLE_LAST_DEFENDER] = nearestToLine(team, ownGoalZ(team));
        t.slots[ROLE_FRONT_RUNNER] = nearestToLine(team, -ownGoalZ(team));
    }
}

int TEAM_getEngager(int team) { return validTeam(team) ? AI_teams[team].slots[ROLE_ENGAGER] : AI_NONE; }
int TEAM_getBreakawayPlayer(int team) { return validTeam(team) ? AI_teams[team].slots[ROLE_BREAKAWAY] : AI_NONE; }

// ---- the player pass ---------------------------------------------------------------

void TEAM_updatePlayers(int team)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    for (int s = 0; s < countOf(t); s++) {
        const int player = t.slots[s];
        if (!onPitch(player))
            continue;
        AIPlayer &p = AI_players[player];
        // The one-two runner sets off once his animation lets him.
        if (BALL_getHolder() != player && WALLPASS_getRunner() == player && WALLPASS_getPlanWord() == 0 &&
            ACTOR_inOneShot(p.actor)) {
            WorldPos back{WALLPASS_getReturnX(), 0, WALLPASS_getReturnZ()};
            PLAYER_runTo(player, &back);
            ACTOR_restartLoco(p.actor);
            PLAYER_setAction(player, ACTION_ONETWO_RUN, 0, 0, 0, 0);
            WALLPASS_setPlanWord(1);
        }
        if (p.position != 0)
            PLAYER_frame(player);
        else
            KEEPER_frame(player);
    }
}
