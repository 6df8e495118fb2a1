// The loose-ball race: the scan of the ball's predicted path, the scoring
// of the winning team's candidates, and the two rows.
#include "match/player/ballrace.h"

#include <algorithm>
#include <cstdlib>

#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rules/team.h"

namespace {

// A row can name a chaser and still have arrival -1: the beaten team of a clear race is written
// that way, so a reader has to test the arrival as well as the chaser.
struct Row {
    int chaser = AI_NONE;
    int32_t arrival = -1;
    int32_t value = 0;
    uint32_t stamp = 0;
};
Row rows[2];
BallRaceTracer tracer = nullptr;

constexpr int FIRST_TICK = 15;
constexpr int FIRST_STEP = 2;
constexpr int LAST_TICK = 300;
constexpr int32_t REACHABLE_BELOW = 96; // path points this high or higher are no candidates
constexpr int OUT_GRACE = 6;            // ticks scanned past the first point out of play
constexpr int MAX_CONSUMED = 12;
// The scan goes on to another point only with 12 or fewer stored, and a point adds at most one
// candidate per racer. With 22 players that makes 34 at most, so the store does not fill up.
constexpr int STORE = 40;
constexpr int32_t SURE_GOAL_LEAD = 80;  // an attacker this far ahead makes sure of a goal
constexpr int32_t CLEAR_VALUE = 1600;
constexpr int32_t NO_OPPONENT_LEAD = 16000;
constexpr int RECHECK_AFTER_ARRIVAL = 5;
constexpr int RECHECK_OUT = 20;
constexpr int RECHECK_LET_RUN = 120;

// Score terms.
constexpr int32_t TIME_HORIZON = 180;
constexpr int32_t PACE_LOW = 8 << 16, PACE_HIGH = 40 << 16;
constexpr int32_t ROOM_LIMIT = 64;
constexpr int32_t CLOSE_DISTANCE = 80;
constexpr int32_t LOW_BALL = 40;
constexpr int32_t COMFORT_LEAD = 560;
constexpr int32_t ONE_TWO_BONUS = 5000;
// Leads below which a team lets the ball run out for its own restart.
constexpr int32_t LET_RUN_CORNER = 112, LET_RUN_THROW_IN = 160, LET_RUN_GOAL_KICK = 720;

bool validTeam(int team) { return team == 0 || team == 1; }
bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int player) { return AI_players[player].team & 1; }
int sign(int32_t v) { return (v > 0) - (v < 0); }

// The team that defends the goal line at the end of depth z.
int defenderOfEnd(int32_t z)
{
    for (int t = 0; t < 2; t++)
        if (sign(PITCH_geometry.goalLineZ[AI_teams[t].side & 1]) == sign(z))
            return t;
    // Reached when z matches neither goal line's sign, as at z 0, which gives team 1.
    return z < 0 ? 0 : 1;
}

// The kick counter ties the row to the current ball flight, so a reader can tell a row left from
// an earlier kick.
Row makeRow(int chaser, int32_t arrival, int32_t value)
{
    return Row{chaser, arrival, value, BALL_getKickCount()};
}

// ---- the scan's storage: the players racing, the tick's candidates and
// the consumed ones in the order they were consumed ----

int racers[AI_PLAYERS];
int racerCount = 0;
// Indexed by player, not by position in racers. The values belong to the last point given to
// findCandidates, and entries of players who are not racing are stale, so read them only through
// racers.
int32_t margins[AI_PLAYERS];
RaceCandidate tickCands[AI_PLAYERS];
RaceCandidate consumed[STORE];
int consumedCount = 0;

void listRacers()
{
    racerCount = 0;
    for (int t = 0; t < 2; t++) {
        const AITeam &team = AI_teams[t];
        const int n = std::min<int>(team.playerCount, AI_TEAM_PLAYERS);
        for (int k = 0; k < n; k++) {
            const int p = team.slots[k];
            if (validPlayer(p) && AI_players[p].isOutfield)
                racers[racerCount++] = p;
        }
    }
}

// Every racer's margin for the point `tick` ticks ahead; the candidates
// (margin 0 or more) in racer order.
int findCandidates(int tick, int32_t arrival, const WorldPos &point, uint32_t flags, const FixVec3 &vel)
{
    int n = 0;
    for (int i = 0; i < racerCount; i++) {
        const int p = racers[i];
        const WorldPos *at = ACTOR_getPosition(AI_players[p].actor);
        // Set before the position check, so that a racer without a position counts as unable to
        // reach the point when setLead compares margins.
        margins[p] = -1;
        if (!at)
            continue;
        const int32_t dx = point.x - at->x, dz = point.z - at->z;
        const int heading = MATH_atan2(dx, dz);
        // The squares are summed in 64 bits because large offsets would overflow 32. The exact
        // root is used since the margin's sign decides whether he is a candidate at all.
        const int32_t distance = (int32_t)MATH_isqrt64((uint64_t)((int64_t)dx * dx + (int64_t)dz * dz));
        // A racer who can sprint 500 units in the time with the point 420 away has a margin of 80;
        // at 0 he only just gets there.
        margins[p] = ACTOR_getSprintDistance(AI_players[p].actor, heading, tick, 1, 0) - distance;
        if (margins[p] < 0)
            continue;
        RaceCandidate &c = tickCands[n++];
        // Clearing leaves lead and opponent at 0, and 0 is a valid player index, so setLead must
        // run before the candidate is used.
        c = RaceCandidate{};
        c.player = p;
        c.arrival = arrival;
        c.point = point;
        c.flags = flags;
        c.heading = heading;
        c.margin = margins[p];
        c.distance = distance;
        c.vel[0] = vel.x;
        c.vel[1] = vel.y;
        c.vel[2] = vel.z;
    }
    return n;
}

// The lead of a candidate over the opposing racer with the largest margin.
void setLead(RaceCandidate &c)
{
    const int opp = teamOf(c.player) ^ 1;
    int best = AI_NONE;
    for (int i = 0; i < racerCount; i++) {
        const int p = racers[i];
        // The strict comparison keeps the earlier racer when margins are equal.
        if (teamOf(p) == opp && (best == AI_NONE || margins[p] > margins[best]))
            best = p;
    }
    // With no opposing outfield player in the race, the other team's keeper is named and the lead
    // is put above all the thresholds it is tested against.
    if (best == AI_NONE) {
        c.opponent = TEAM_findKeeper(opp);
        c.lead = NO_OPPONENT_LEAD;
        return;
    }
    c.opponent = best;
    // If the opponent gets there too, the lead is the difference of margins: 80 against 30 gives
    // 50. If he falls 45 short, the lead is 45, whatever the candidate's own margin is.
    c.lead = margins[best] >= 0 ? c.margin - margins[best] : -margins[best];
}

void consume(const RaceCandidate &c)
{
    if (consumedCount < STORE)
        consumed[consumedCount++] = c;
}

void finish(int result, int mode)
{
    if (tracer)
        tracer(result, mode);
}

int32_t positiveTicks(int32_t arrival)
{
    // Zero or negative once the arrival frame has come, so the caller has to test the sign.
    return arrival - (int32_t)AI_getFrameCount();
}

} // namespace

void BALLRACE_reset()
{
    for (Row &r : rows) {
        r.chaser = AI_NONE;
        r.arrival = -1;
        r.value = 0;
    }
}

int BALLRACE_getChaser(int team) { return validTeam(team) ? rows[team].chaser : AI_NONE; }

int32_t BALLRACE_getArrival(int team)
{
    return validTeam(team) && rows[team].chaser != AI_NONE ? rows[team].arrival : -1;
}

int32_t BALLRACE_getValue(int team) { return validTeam(team) ? rows[team].value : 0; }

uint32_t BALLRACE_getStamp(int team) { return validTeam(team) ? rows[team].stamp : 0; }

void BALLRACE_setChaser(int player, int32_t arrival, int32_t value)
{
    if (!validPlayer(player))
        return;
    rows[teamOf(player)] = makeRow(player, arrival, value);
}

int BALLRACE_getWinningTeam()
{
    // A contested scan gives both rows the same arrival, so neither comparison holds and the
    // result is -1.
    const int32_t a = rows[0].arrival, b = rows[1].arrival;
    if (a != -1 && (b == -1 || a < b))
        return 0;
    if (b != -1 && (a == -1 || b < a))
        return 1;
    return -1;
}

int32_t BALLRACE_getLead(int team)
{
    // This team's missing arrival is tested first, so with both rows empty each team gets -180.
    if (!validTeam(team) || rows[team].arrival == -1)
        return -180;
    if (rows[team ^ 1].arrival == -1)
        return 180;
    return rows[team ^ 1].arrival - rows[team].arrival;
}

void BALLRACE_setTracer(BallRaceTracer t) { tracer = t; }

int32_t BALLRACE_scoreCandidate(const RaceCandidate *c, RaceScoreTerms *terms)
{
    RaceScoreTerms t{};
    // Written before the early returns, so a caller never reads stale terms when the result is -1.
    if (terms)
        *terms = t;
    if (!c || !validPlayer(c->player))
        return -1;
    const int team = teamOf(c->player);
    const PitchGeometry &g = PITCH_geometry;

    // Running the ball out: a team lets it go when the restart is its own
    // (or, for a goal, when it is the other team's net) and it is not far
    // enough ahead to make sure.
    int toucher = BALL_state.holder;
    // The last touch decides whose restart it would be: the holder, else the previous holder, else
    // the last kicker. With none of them valid, the let-it-run tests are skipped.
    if (!validPlayer(toucher))
        toucher = BALL_state.prevHolder;
    if (!validPlayer(toucher))
        toucher = BALL_state.lastKicker;
    if (validPlayer(toucher) && (c->flags & PATHFLAG_OUT)) {
        const int touchers = teamOf(toucher);
        const int defender = defenderOfEnd(c->point.z);
        // The side line is tested first, so a point beyond both lines counts as a throw-in.
        if (std::abs(c->point.x) >= g.halfWidth + BALL_RADIUS) {
            if (team != touchers && c->lead < LET_RUN_THROW_IN)
                return -1;
        } else if (c->flags & (PATHFLAG_GOAL | PATHFLAG_OUT_AFTER_GOAL)) {
            if (team != defender && c->lead > SURE_GOAL_LEAD)
                return -1;
        } else if (touchers == defender) {
            if (c->lead < LET_RUN_CORNER)
                return -1;
        } else if (team != touchers && c->lead < LET_RUN_GOAL_KICK) {
            return -1;
        }
    }

    const int32_t ahead = positiveTicks(c->arrival);
    // A ball 30 ticks away scores 10 * (180 - 30) = 1500, and from 180 ticks on it scores 0. An
    // arrival that is not in the future also scores 0, not the maximum.
    if (ahead > 0)
        t.time = 10 * (TIME_HORIZON - std::min(ahead, TIME_HORIZON));

    // Toward the goal he attacks.
    const int32_t goalZ = (AI_teams[team].side & 1) == 0 ? g.halfLength : -g.halfLength;
    const int a = ACTOR_normHeading(MATH_atan2(-c->point.x, goalZ - c->point.z) - c->heading);
    // The factor 1 + cos runs from 2 to 0: running straight at the goal gives 400, across the
    // pitch 200, directly away 0.
    t.towardGoal = MATH_clamp(MATH_fixmul(200, FIXED_ONE + MATH_cos(a)), 0, 400);

    const int32_t pace = GEOM_approxLength(c->vel[0], c->vel[2]);
    if (pace > PACE_LOW && pace < PACE_HIGH)
        t.pace = 300;

    const int32_t room =
        MATH_clamp(std::min(g.halfWidth - std::abs(c->point.x), g.halfLength - std::abs(c->point.z)), 0, ROOM_LIMIT);
    // Squaring favours points well inside: 64 or more units from the nearest line give 16 * 16 =
    // 256, 40 units give 100, and less than 4 give 0.
    t.room = (room / 4) * (room / 4);

    const WorldPos *at = ACTOR_getPosition(AI_players[c->player].actor);
    if (at && GEOM_approxLength(c->point.x - at->x, c->point.z - at->z) <= CLOSE_DISTANCE)
        t.close = 500;
    if (c->point.y <= LOW_BALL)
        t.lowBall = 151;
    // Only with a lead above 560: a point within 100 units earns the full 200, one 150 away earns
    // 150, and from 300 on nothing.
    if (c->lead > COMFORT_LEAD)
        t.comfort = MATH_clamp(300 - c->distance, 0, 200);
    t.lead = MATH_clamp(MATH_fixmul(c->lead, FIXED_ONE * 3 / 2), 0, 400);

    // The lead counts more when he does not run into the opponent's way.
    if (c->lead >= 256) {
        t.leadAgainst = 512;
    } else {
        int b = 0;
        if (validPlayer(c->opponent)) {
            const WorldPos *o = ACTOR_getPosition(AI_players[c->opponent].actor);
            if (o)
                b = ACTOR_normHeading(MATH_atan2(c->point.x - o->x, c->point.z - o->z) - c->heading);
        }
        // The angle is between the opponent's way to the point and the candidate's. With a lead of
        // 100, coming from the same side gives 200, at right angles 100, head-on 0. An opponent
        // without a position leaves the angle 0, so the full factor applies.
        t.leadAgainst = MATH_clamp(MATH_fixmul(c->lead, FIXED_ONE + MATH_cos(b)), 0, 512);
    }
    // Capped above but not below: a negative margin would lower the score. Candidates from the
    // scan have margins of 0 or more.
    t.margin = std::min(MATH_fixmul(c->margin, FIXED_ONE * 5 / 4), 200);

    // The other terms add up to less than 5000 for a scanned candidate, so this bonus outweighs
    // them. The previous holder is left out, so the player who just gave the ball away does not
    // get it.
    if ((c->player == WALLPASS_getWallPlayer() || c->player == WALLPASS_getRunner()) &&
        c->player != BALL_state.prevHolder)
        t.oneTwo = ONE_TWO_BONUS;
    if (terms)
        *terms = t;
    return t.time + t.towardGoal + t.pace + t.room + t.close + t.lowBall + t.comfort + t.lead + t.leadAgainst +
           t.margin + t.oneTwo;
}

int BALLRACE_update()
{
    const int32_t now = (int32_t)AI_getFrameCount();
    // The path's own clock: a sample `tick` ahead is met at frame flown + tick. Two of the
    // re-check frames below count from `now` instead.
    const int32_t flown = BALL_state.path.launchStamp + BALL_state.flightTick;
    listRacers();
    consumedCount = 0;

    enum { UNDECIDED, CONTESTED, CLEAR } mode = UNDECIDED;
    bool haveLeader = false, outSeen = false, hasCutoff = false, ended = false;
    RaceCandidate leader{};
    int32_t cutoff = 0;
    int tick = FIRST_TICK, step = FIRST_STEP, last = LAST_TICK;
    int32_t keys[AI_PLAYERS], order[AI_PLAYERS];

    while (!ended && tick <= last) {
        FixVec3 vel{};
        WorldPos point{};
        uint32_t flags = 0;
        if (!BALL_getPathSample(tick, 0, &vel, &point, &flags))
            break;
        // A point that is too high yields no candidates, but its flags are still read below, so a
        // ball leaving the pitch in the air is noticed.
        if (point.y < REACHABLE_BELOW) {
            const int n = findCandidates(tick, flown + tick, point, flags, vel);
            for (int i = 0; i < n; i++) {
                keys[i] = tickCands[i].margin;
                order[i] = i;
            }
            if (n >= 2)
                MATH_sortpairs(n, keys, order);
            // Must follow findCandidates for the same point, because the next point overwrites the
            // margins.
            for (int i = 0; i < n; i++)
                setLead(tickCands[i]);
            int i = 0;
            if (n > 0 && !haveLeader) {
                // The leader is fixed at the first point somebody can reach; later points add
                // meeting points for his team but do not replace him.
                leader = tickCands[order[0]];
                haveLeader = true;
                consume(leader);
                // The other team still contests a ball it trails by no more
                // than its level's chase delay.
                if (leader.lead <= ATTRIB_getLevelChaseDelay(teamOf(leader.player) ^ 1))
                    mode = CONTESTED;
                i = 1;
            }
            bool opposing = false;
            for (; i < n && !opposing; i++) {
                const RaceCandidate &c = tickCands[order[i]];
                // Team-mates, and the leader himself at later points, are stored again for each
                // point, so the scoring picks a meeting point as well as a player.
                if (teamOf(c.player) == teamOf(leader.player)) {
                    consume(c);
                    continue;
                }
                // The first of the other team ends the scan.
                opposing = true;
                if (c.arrival == leader.arrival) {
                    mode = CONTESTED;
                    for (int j = i; j < n; j++)
                        consume(tickCands[order[j]]);
                } else if (mode == UNDECIDED) {
                    // The opponents first get there at a later point than the leader. That frame
                    // bounds which of the winning team's meeting points count.
                    mode = CLEAR;
                    hasCutoff = true;
                    cutoff = c.arrival;
                }
            }
            if (opposing || (haveLeader && mode == CONTESTED))
                ended = true;
        }
        if ((flags & PATHFLAG_OUT) && !outSeen) {
            outSeen = true;
            // With a step of 4 one more point is scanned after the ball goes out; with 8 or 16
            // none is.
            last = tick + OUT_GRACE;
        }
        if (consumedCount > MAX_CONSUMED)
            ended = true;
        // The step widens as candidates pile up: 2 ticks until the first one, then 4, 8 and 16.
        // The count never falls, so neither does the step.
        if (consumedCount > 8)
            step = 16;
        else if (consumedCount > 4)
            step = std::max(step, 8);
        else if (consumedCount > 0)
            step = std::max(step, 4);
        tick += step;
    }

    if (!haveLeader) {
        if (!outSeen) {
            finish(0, BALLRACE_NONE);
            return 0;
        }
        // The rows are left as they were; only the next scan is put off.
        AI_state.raceNotBefore = (uint32_t)(now + RECHECK_OUT);
        finish(1, BALLRACE_OUT);
        return 1;
    }
    const int leading = teamOf(leader.player);
    if (mode == CONTESTED) {
        rows[leading] = makeRow(leader.player, leader.arrival, leader.lead);
        // Both rows get the leader's arrival, which marks the race as level for
        // BALLRACE_getWinningTeam; the sign of the value tells who leads.
        rows[leading ^ 1] = makeRow(leader.opponent, leader.arrival, -leader.lead);
        AI_state.raceNotBefore = (uint32_t)(leader.arrival + RECHECK_AFTER_ARRIVAL);
        finish(1, BALLRACE_CONTESTED);
        return 1;
    }

    // Clear: the winning team's best placed candidate before the cut-off.
    rows[leading ^ 1] = makeRow(leader.opponent, -1, -CLEAR_VALUE);
    rows[leading] = makeRow(leader.player, leader.arrival, CLEAR_VALUE);
    int best = -1;
    int32_t bestScore = 0;
    for (int i = 0; i < consumedCount; i++) {
        const RaceCandidate &c = consumed[i];
        // From the cut-off on an opponent can be there too, so those points are not scored. The
        // leader's first point always lies before it.
        if (hasCutoff && c.arrival >= cutoff)
            continue;
        const int32_t s = BALLRACE_scoreCandidate(&c);
        // One scored candidate that should let the ball run settles it for the team, even if an
        // earlier one scored well: both rows are emptied.
        if (s < 0) {
            rows[0] = makeRow(AI_NONE, -1, 0);
            rows[1] = makeRow(AI_NONE, -1, 0);
            AI_state.raceNotBefore = (uint32_t)(now + RECHECK_LET_RUN);
            finish(1, BALLRACE_LET_RUN);
            return 1;
        }
        // On equal scores the candidate stored first stays, which is never the later meeting
        // point.
        if (best < 0 || s > bestScore) {
            best = i;
            bestScore = s;
        }
    }
    if (best >= 0) {
        const RaceCandidate &c = consumed[best];
        // The row's value is the chosen candidate's lead, not his score, and the arrival may be
        // later than the leader's.
        rows[leading] = makeRow(c.player, c.arrival, c.lead);
        AI_state.raceNotBefore = (uint32_t)(c.arrival + RECHECK_AFTER_ARRIVAL);
    }
    finish(1, BALLRACE_CLEAR);
    return 1;
}
