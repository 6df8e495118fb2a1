// Restart positioning, phase roles, the wall and the set-piece team-mates.
#include "match/rules/restart.h"

#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playermove.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/mark.h"
#include "match/rules/team.h"
#include "shell/event.h"

#include <algorithm>
#include <cstdlib>

// Places both teams and hands out jobs during restarts and open play. RESTART_updateTargets moves
// the reference points, settles which team counts as in possession, and then recomputes the
// formation targets or just refreshes the marking. TEAM_assignPhaseRoles sends a team to its
// restart places and gives its players their actions, and builds the wall at a free kick against
// it; TEAM_chooseSetPieceMates links up to three team-mates to the man on the ball. RESTART_state
// keeps reference points, possession and marking history between calls, so RESTART_reset has to
// come before the first update of a match.
RestartState RESTART_state;

namespace {

// Formation squeezes by line (16.16).
const int32_t throwInSqueeze[4] = {65536, 49152, 49152, 49152};
// Every factor is 65536, which is 1.0, so the corner squeeze leaves x as it was and works on z
// alone.
const int32_t cornerSqueezeX[4] = {65536, 65536, 65536, 65536};
const int32_t cornerSqueezeZ[4] = {65536, 62259, 39321, 52428};

} // namespace

// Both sets are written for a penalty at the +z goal; penaltyTargets multiplies z by the end's
// sign and leaves x alone, so 2425 becomes -2425 at the other end. The entries run from high x to
// low x, which the pairing by sorted x relies on.
const WorldPos RESTART_penaltySetP[6] = {{1107, 0, 2425}, {952, 0, 1904},  {430, 0, 1894},
                                 {-155, 0, 1849}, {-750, 0, 1904}, {-1107, 0, 2480}};
const WorldPos RESTART_penaltySetQ[6] = {{1107, 0, 2325}, {1107, 0, 2050}, {530, 0, 1904},
                                 {-256, 0, 1867}, {-677, 0, 1904}, {-1089, 0, 2389}};

namespace {

// The free-kick reference point's share of the ball's x (0.3 in 16.16).
constexpr int32_t FREE_KICK_X_SHARE = 19660;
constexpr int32_t FREE_KICK_AHEAD = 2400;
constexpr int32_t FREE_KICK_NEAR_GOAL = 2880;
constexpr int32_t FREE_KICK_GOAL_GAP = 480;
// A reference point has to move more than this since the last full computation before the targets
// are computed again.
constexpr int32_t REF_MOVED = 160;
constexpr uint32_t MARK_REFRESH_FRAMES = 61;
constexpr int32_t RACE_LEAD = 10;

constexpr int32_t WALL_MAX_DISTANCE = 2400;
constexpr int32_t WALL_GAP = 480;
// Distance between neighbouring men in the wall, and so between the points of its line.
constexpr int32_t WALL_STEP = 32;
constexpr int32_t WALL_WIDE = 1056;
constexpr int32_t POST_X = 201;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
bool validTeam(int t) { return t == 0 || t == 1; }
int sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// The clamp keeps every loop over a team's slots or targets inside its arrays, whatever the count
// says.
int countOf(const AITeam &t) { return std::clamp(t.playerCount, 0, AI_TEAM_PLAYERS); }

// Falls back on the pitch origin when the actor has no position, so callers can read the result
// without a null test. The player index itself must be valid.
const WorldPos &positionOf(int player)
{
    static const WorldPos origin{0, 0, 0};
    const WorldPos *at = ACTOR_getPosition(AI_players[player].actor);
    return at ? *at : origin;
}

// The z of the goal line the team defends, and of the one it attacks.
int32_t ownGoalZ(int team) { return PITCH_geometry.goalLineZ[AI_teams[team].side & 1]; }
int32_t attackedGoalZ(int team) { return PITCH_geometry.goalLineZ[(AI_teams[team].side & 1) ^ 1]; }
// +1 when the team attacks toward +z.
int attackDir(int team) { return (AI_teams[team].side & 1) ? -1 : 1; }

bool inAttackingThird(int team, int32_t z)
{
    // The third line is picked like the attacked goal line, from the opposite side's entry. A
    // player standing exactly on the line does not count as inside.
    const int32_t line = PITCH_geometry.thirdLineZ[(AI_teams[team].side & 1) ^ 1];
    return attackDir(team) > 0 ? z > line : z < line;
}

// A goalkeeper has the ball in his hands.
bool keeperHoldsBall()
{
    const int holder = BALL_getHolder();
    return validPlayer(holder) && !AI_players[holder].isOutfield && (BALL_state.flags & BALLFLAG_AT_FEET);
}

// The ball's predicted landing point when it is in a flight that comes
// down, else where it is (y 0).
WorldPos ballLandingPoint()
{
    if (BALL_getHolder() < 0 && BALL_state.arrivalTick >= 0)
        return WorldPos{BALL_state.landingPoint.x, 0, BALL_state.landingPoint.z};
    return WorldPos{BALL_state.pos.x, 0, BALL_state.pos.z};
}

// Keeps the copy here and the one held by the formation code in step. Writing
// RESTART_state.refPoint directly would let the two drift apart.
void setRefPoint(int team, const WorldPos &p)
{
    RESTART_state.refPoint[team] = p;
    FORMATION_setRefPoint(team, &p);
}

// The player whose formation slot is the team's target k.
int playerOfTarget(int team, int k)
{
    const AITeam &t = AI_teams[team];
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (validPlayer(p) && AI_players[p].formationSlot == k)
            return p;
    }
    return AI_NONE;
}

// Returns a reference into the team's target array, so assigning to it moves the target. The slot
// is clamped: a player with a negative slot reads and writes target 0.
WorldPos &targetOf(int player)
{
    const AIPlayer &p = AI_players[player];
    return AI_teams[p.team & 1].formationTargets[std::clamp(p.formationSlot, 0, AI_TEAM_PLAYERS - 1)];
}

// The possession push: the team in possession moves its reference point up
// by its tactic set's attacking values, further the longer it keeps the ball.
void pushForPossession()
{
    const int team = RESTART_state.possessionTeam;
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    const TacticSet &set = t.sheet.sets[t.sheet.activeSet < SHEET_SETS ? t.sheet.activeSet : 0];
    const int32_t held = (int32_t)(AI_getFrameCount() - RESTART_state.possessionStamp);
    // value0 of 0, 1 or 2 gives a base push of 320, 160 or 0. To that comes a part that depends on
    // value1 and on how long possession has lasted.
    int32_t push = (2 - set.value0) * 160;
    int32_t k = 0;
    if (set.value1 == 0)
        k = std::clamp(1680 - 4 * held, -160, 1440);
    else if (set.value1 == 1)
        k = std::clamp(held, 0, 480);
    const int ballPlayer = t.slots[ROLE_BALL_PLAYER];
    if (validPlayer(ballPlayer) && AI_players[ballPlayer].action == ACTION_SKILL_MOVE)
        k = std::max(k, 960);
    push += k;
    WorldPos p = RESTART_state.refPoint[team];
    // Forward depends on the side the team defends, so the push is signed by its attacking
    // direction. The opponents' point stays where it is.
    p.z += attackDir(team) * push;
    setRefPoint(team, p);
}

// Pulls every target of both teams toward a point by the squeeze factors
// of the line of the player the target belongs to.
void squeezeTargets(const WorldPos &point, const int32_t *factorX, const int32_t *factorZ)
{
    for (int team = 0; team < 2; team++) {
        for (int k = 0; k < countOf(AI_teams[team]); k++) {
            const int p = playerOfTarget(team, k);
            const int line = validPlayer(p) ? std::clamp(AI_players[p].lineKey, 0, 3) : 0;
            WorldPos &t = AI_teams[team].formationTargets[k];
            // The offset from the point is scaled, not the coordinate. With the point at x 1000, a
            // target at 200 and a factor of 0.75, the offset of -800 becomes -600 and the target
            // moves to 400.
            t.x = point.x + MATH_fixmul(t.x - point.x, factorX[line]);
            t.z = point.z + MATH_fixmul(t.z - point.z, factorZ[line]);
        }
    }
}

void computeTargets(const WorldPos refs[2])
{
    const int team = RESTART_state.possessionTeam;
    // The team in possession is passed as 0 and the other as 1, so the formation code can treat
    // the two differently.
    FORMATION_computeTargets(team == 0 ? 0 : 1, team == 1 ? 0 : 1, refs);
}

// The corner kind of the restart spot: 1 when its x and z have the same sign.
int cornerKind()
{
    const WorldPos &s = BALL_state.restartSpot;
    return (s.x < 0) == (s.z < 0) ? 1 : 0;
}

// Computes the formation twice. The first pass, round the centre, shows each attacker's natural
// side for picking a spot; the second lays out the real targets, and the chosen men are then moved
// onto their spots. cornerSpots must have filled the spots and emptied the takers beforehand.
void cornerTargets()
{
    RestartState &r = RESTART_state;
    const int team = r.possessionTeam;
    const int taker = TEAM_findDesignatedTaker(team, cornerKind());
    // Where each attacker would stand for a ball in the middle, to tell his side.
    const WorldPos centre[2] = {{0, 0, 0}, {0, 0, 0}};
    computeTargets(centre);
    const AITeam &t = AI_teams[team];
    auto takeSpot = [&](int player, const WorldPos *spots, int32_t *takers) {
        const int32_t x = targetOf(player).x;
        for (int i = 0; i < 4; i++) {
            // A player takes the first free spot on his own side of the pitch, and a player at x 0
            // takes the first free one of any. If none fits he keeps his formation target.
            if (takers[i] != AI_NONE || !(x == 0 || sign(x) == sign(spots[i].x)))
                continue;
            takers[i] = player;
            return;
        }
    };
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (!validPlayer(p) || !AI_players[p].isOutfield || p == taker)
            continue;
        if (std::find(r.cornerTakersA, r.cornerTakersA + 4, p) != r.cornerTakersA + 4 ||
            std::find(r.cornerTakersB, r.cornerTakersB + 4, p) != r.cornerTakersB + 4)
            continue;
        const int cls = TEAM_classifyForCorner(p);
        if (cls == 2)
            takeSpot(p, r.cornerSpotsA, r.cornerTakersA);
        else if (cls == 3)
            takeSpot(p, r.cornerSpotsB, r.cornerTakersB);
    }
    computeTargets(r.refPoint);
    // The anchor is x 0 at the reference depth. The last step has to follow this, or the squeeze
    // would drag the men off their corner spots.
    squeezeTargets(WorldPos{0, 0, r.refPoint[0].z}, cornerSqueezeX, cornerSqueezeZ);
    for (int i = 0; i < 4; i++) {
        if (validPlayer(r.cornerTakersA[i]) && TEAM_classifyForCorner(r.cornerTakersA[i]) == 2)
            targetOf(r.cornerTakersA[i]) = r.cornerSpotsA[i];
        if (validPlayer(r.cornerTakersB[i]) && TEAM_classifyForCorner(r.cornerTakersB[i]) == 3)
            targetOf(r.cornerTakersB[i]) = r.cornerSpotsB[i];
    }
}

// Lays both teams out round the ball, then moves some men of each side to fixed places by the
// area, and last pushes stray targets out of the circle round the spot. The order matters, because
// that last step checks the final targets.
void penaltyTargets()
{
    const WorldPos ball{BALL_state.pos.x, 0, BALL_state.pos.z};
    const WorldPos refs[2] = {ball, ball};
    FORMATION_computeTargets(1, 1, refs);
    // The end of the penalty: +1 at the +z goal.
    const int end = BALL_state.pos.z < 0 ? -1 : 1;
    const int32_t penaltyGoalZ = end * PITCH_geometry.halfLength;
    int m = 6;
    for (int team = 0; team < 2 && m >= 0; team++) {
        const AITeam &t = AI_teams[team];
        // At most six men a team, fewer when it is short: eleven players give 6, nine give 5. The
        // value carries over, so the second team places no more than the first, and a team under
        // four players ends the placing.
        m = std::min(m, t.playerCount - 4);
        if (m < 0)
            break;
        int32_t keys[AI_TEAM_PLAYERS], players[AI_TEAM_PLAYERS];
        int n = 0;
        for (int s = 1; s < countOf(t); s++)
            if (validPlayer(t.slots[s])) {
                // Multiplying by the end's sign makes a larger key mean nearer the penalty goal at
                // both ends, so one sort order serves both.
                keys[n] = targetOf(t.slots[s]).z * end;
                players[n++] = t.slots[s];
            }
        MATH_sortpairs(n, keys, players);
        const int placed = std::min(m, n);
        for (int i = 0; i < placed; i++)
            keys[i] = targetOf(players[i]).x;
        // The first sort picked the men by depth; this one orders those same men by x, so that
        // they are matched to the set's places across the pitch.
        MATH_sortpairs(placed, keys, players);
        // The team attacking this goal gets set Q, the team defending it set P.
        const WorldPos *set = attackedGoalZ(team) == penaltyGoalZ ? RESTART_penaltySetQ : RESTART_penaltySetP;
        for (int i = 0; i < placed; i++)
            targetOf(players[i]) = WorldPos{set[i].x, 0, set[i].z * end};
    }
    // Nobody else inside the circle of 720 round the spot.
    const int32_t spotZ = end * (PITCH_geometry.halfLength - 576);
    for (int team = 0; team < 2; team++) {
        const AITeam &t = AI_teams[team];
        for (int s = 1; s < countOf(t); s++) {
            if (!validPlayer(t.slots[s]))
                continue;
            WorldPos &target = targetOf(t.slots[s]);
            const int64_t dx = target.x, dz = target.z - spotZ;
            // Left alone are targets 240 or more to the side of the spot, those exactly level with
            // it, and those already at least 720 away. The side test also keeps the square root's
            // argument positive.
            if (std::llabs(dx) >= 240 || dz == 0 || dx * dx + dz * dz >= 720 * 720)
                continue;
            // Half the circle's depth at this x. A target straight in line with the spot has a
            // root of 720 and ends 1296 from the goal line; at x 200 the root is 691. The target
            // goes to the side of the circle away from goal.
            const int32_t root = (int32_t)MATH_isqrt((uint32_t)(720 * 720 - dx * dx));
            target.z = end * (PITCH_geometry.halfLength - 576 - root);
        }
    }
}

void cornerSpots()
{
    // The spots are mirrored to the corner the ball lies in by the signs of its x and z. Emptying
    // the takers as well makes every update choose them afresh.
    RestartState &r = RESTART_state;
    const int sx = sign(BALL_state.pos.x), sz = sign(BALL_state.pos.z);
    const int32_t hl = PITCH_geometry.halfLength, hw = PITCH_geometry.halfWidth;
    const WorldPos a[4] = {{-864 * sx, 0, sz * (hl - 672)},
                           {96 * sx, 0, sz * (hl - 672)},
                           {-48 * sx, 0, sz * (hl - 624)},
                           {sx * (hw - 96), 0, sz * (hl - 96)}};
    // An x of plus or minus 1 is as good as the middle, but it keeps a sign, which lets
    // cornerTargets match the spot to players of that side.
    const WorldPos b[4] = {{sx, 0, sz * (hl - 336)},
                           {sx, 0, sz * (hl - 624)},
                           {-480 * sx, 0, sz * (hl - 336)},
                           {-864 * sx, 0, sz * (hl - 672)}};
    for (int i = 0; i < 4; i++) {
        r.cornerSpotsA[i] = a[i];
        r.cornerSpotsB[i] = b[i];
        r.cornerTakersA[i] = r.cornerTakersB[i] = AI_NONE;
    }
}

void setTeamAction(int player, int action, bool runNow)
{
    if (validPlayer(player))
        PLAYER_setAction(player, action, runNow ? 1 : 0, 0, 0, 0);
}

// The all-players column: every player the phase reaches gets the action;
// it does not run at once, except when play has stopped.
template <class Pred> void setAllActions(int team, int action, Pred reaches)
{
    const AITeam &t = AI_teams[team];
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (!validPlayer(p) || AI_players[p].positionKey == TEAM_NO_KEY || !reaches(p))
            continue;
        // Drops any kick under way before the new action is set, so that it does not carry over
        // into the restart.
        KICK_resetState(&AI_players[p].kickState);
        PLAYER_setAction(p, action, AI_state.playState == PLAYSTATE_STOPPED ? 1 : 0, 0, 0, 0);
    }
}

bool any(int) { return true; }

// The player found by a search with the given player left out.
template <class Search> int excluding(int player, Search search)
{
    if (!validPlayer(player))
        return search();
    const uint32_t had = AI_players[player].flags & PLAYERFLAG_SKIP_SEARCH;
    AI_players[player].flags |= PLAYERFLAG_SKIP_SEARCH;
    const int found = search();
    AI_players[player].flags = (AI_players[player].flags & ~PLAYERFLAG_SKIP_SEARCH) | had;
    return found;
}

int firstKeeper(int team)
{
    const AITeam &t = AI_teams[team];
    for (int s = 0; s < countOf(t); s++)
        if (validPlayer(t.slots[s]) && AI_players[t.slots[s]].position == 0)
            return t.slots[s];
    return AI_NONE;
}

} // namespace

// ---- state -----------------------------------------------------------------

void RESTART_reset()
{
    RestartState &r = RESTART_state;
    r = RestartState{};
    r.focusPlayer = AI_NONE;
    r.markTeam = AI_NONE;
    r.markFocus = AI_NONE;
    for (int i = 0; i < 4; i++)
        r.cornerTakersA[i] = r.cornerTakersB[i] = AI_NONE;
    // Possession begins with the team taking the restart, or team 0 when none is set, so the field
    // holds a valid team from here on.
    r.possessionTeam = validTeam(AI_state.restartTeam) ? AI_state.restartTeam : 0;
    r.possessionStamp = AI_getFrameCount();
    for (int team = 0; team < 2; team++)
        FORMATION_setRefPoint(team, &r.refPoint[team]);
    MARK_resetFreeEngager();
}

int RESTART_getPossessionTeam() { return RESTART_state.possessionTeam & 1; }

const WorldPos *RESTART_getFocusPoint(int team) { return validTeam(team) ? &RESTART_state.focusPoint[team] : nullptr; }

// Gives the chaser of the team leading the race to the ball, or AI_NONE when no team leads or it
// has no valid chaser.
int RESTART_getRaceWinner()
{
    const int team = BALLRACE_getWinningTeam();
    if (!validTeam(team))
        return AI_NONE;
    const int chaser = BALLRACE_getChaser(team);
    return validPlayer(chaser) ? chaser : AI_NONE;
}

// The holder comes first, then the restart taker while play is dead, then the race winner.
// RESTART_updatePossession ranks them differently: out of play the taker goes before the holder.
int RESTART_getBallClaimant()
{
    const int holder = BALL_getHolder();
    if (validPlayer(holder))
        return holder;
    const int taker = AI_state.restartTaker;
    if (AI_state.playState != PLAYSTATE_IN_PLAY && validPlayer(taker))
        return taker;
    return RESTART_getRaceWinner();
}

// ---- reference points and possession ---------------------------------------

void RESTART_updateFocus(int restartType)
{
    RestartState &r = RESTART_state;
    const int holder = BALL_getHolder();
    const bool holderIsKeeper = validPlayer(holder) && !AI_players[holder].isOutfield;
    if (restartType == PLAYSTATE_GOAL_KICK ||
        (validPlayer(holder) && AI_players[holder].action == ACTION_KEEPER_HOLD) ||
        ((BALL_state.flags & BALLFLAG_AT_FEET) && holderIsKeeper)) {
        r.focusPlayer = AI_NONE;
        // The keeper's team gathers round a point halfway between the centre and its own goal
        // line, the opponents round the centre. At a goal kick with no holder yet, both reference
        // points keep their earlier values.
        if (validPlayer(holder)) {
            const int team = AI_players[holder].team & 1;
            setRefPoint(team, WorldPos{0, 0, ownGoalZ(team) / 2});
            setRefPoint(team ^ 1, WorldPos{0, 0, 0});
        }
        return;
    }
    if (restartType == PLAYSTATE_FREE_KICK) {
        r.focusPlayer = AI_NONE;
        const int team = AI_state.restartTeam & 1;
        const int32_t goal = attackedGoalZ(team), dir = attackDir(team);
        WorldPos p{MATH_fixmul(BALL_state.pos.x, FREE_KICK_X_SHARE), 0, BALL_state.pos.z + dir * FREE_KICK_AHEAD};
        // With the goal line at 5000, a ball at 2000 is 3000 away and gives 4400; a ball at 2500
        // is within 2880 and gives 4520, which is 480 short of the line. At exactly 2880 both
        // rules give the same point, so there is no jump.
        if (std::abs(goal - BALL_state.pos.z) <= FREE_KICK_NEAR_GOAL)
            p.z = goal - dir * FREE_KICK_GOAL_GAP;
        setRefPoint(0, p);
        setRefPoint(1, p);
        return;
    }
    // The last ball owner counts while nobody has kicked the ball since the
    // ball was last put down.
    const int owner = BALL_state.lastKicker < 0 ? BALL_state.prevHolder : AI_NONE;
    WorldPos p;
    if (!validPlayer(holder) && validPlayer(owner)) {
        r.focusPlayer = owner;
        p = positionOf(owner);
        p.y = 0;
    } else {
        r.focusPlayer = validPlayer(holder) ? holder : AI_NONE;
        p = ballLandingPoint();
    }
    for (int team = 0; team < 2; team++) {
        setRefPoint(team, p);
        // Stored before the possession push, so focusPoint stays on the ball or its owner while
        // the reference point may move ahead of it.
        r.focusPoint[team] = p;
    }
    if (restartType == PLAYSTATE_IN_PLAY)
        pushForPossession();
}

// Decides the team in possession in three steps: whoever has a claim on the ball, then a clear
// leader in the race for it, then the half it will land in. There is a result in every case.
void RESTART_updatePossession(int restartType)
{
    RestartState &r = RESTART_state;
    const int holder = BALL_getHolder();
    int claimant = holder;
    if (restartType != PLAYSTATE_IN_PLAY && validPlayer(AI_state.restartTaker))
        claimant = AI_state.restartTaker;
    int team;
    const int winner = BALLRACE_getWinningTeam();
    const int chaser = validTeam(winner) ? BALLRACE_getChaser(winner) : AI_NONE;
    if (validPlayer(claimant)) {
        team = AI_players[claimant].team & 1;
    } else if (validPlayer(chaser) &&
               (std::abs(BALLRACE_getLead(winner)) > RACE_LEAD || inAttackingThird(winner, positionOf(chaser).z))) {
        team = winner;
    } else {
        // By the half the ball lands in: the team attacking it.
        const int32_t z = ballLandingPoint().z;
        // A ball landing in team 0's half goes to team 1, and the reverse. One landing exactly on
        // halfway goes to team 0.
        const bool inTeam0Half = ownGoalZ(0) < 0 ? z < 0 : z > 0;
        team = inTeam0Half ? 1 : 0;
    }
    // The stamp restarts only on a change of team, since pushForPossession measures from it how
    // long the ball has been kept.
    if (team != r.possessionTeam) {
        r.possessionTeam = team;
        r.possessionStamp = AI_getFrameCount();
    }
    if ((AI_teams[team].flags & TEAMBIT_OFFSIDE_SNAPSHOT) && validPlayer(chaser)) {
        const int32_t word = chaser;
        EVENT_post(EVENT_BALL_TOUCHED, &word, 4);
    }
}

// ---- targets -----------------------------------------------------------------

void RESTART_updateTargets(int playState, int force)
{
    RestartState &r = RESTART_state;
    cornerSpots();
    // Read before the update so that a change of possession can be noticed below. The focus is
    // updated first, so its push still uses the team that had possession before this call.
    const int before = r.possessionTeam;
    RESTART_updateFocus(playState);
    RESTART_updatePossession(playState);

    if (playState == PLAYSTATE_KICK_OFF) {
        for (int team = 0; team < 2; team++) {
            // Each slot record holds two x and z pairs: the first for the team kicking off, the
            // second for the team waiting.
            const int o = AI_state.restartTeam == team ? 0 : 2;
            for (int k = 0; k < countOf(AI_teams[team]); k++) {
                const int8_t *rec = FORMATION_getSlotRecord(team, k);
                const WorldPos spot{rec[o] * FORMATION_UNIT, 0, rec[o + 1] * FORMATION_UNIT};
                FORMATION_setTarget(team, k, &spot);
            }
        }
        return;
    }
    if (playState == PLAYSTATE_SHOOTOUT_KICK || AI_clock.periodKind == PERIOD_SHOOTOUT) {
        const WorldPos centre{0, 0, 0};
        for (int team = 0; team < 2; team++)
            for (int k = 0; k < countOf(AI_teams[team]); k++)
                FORMATION_setTarget(team, k, &centre);
        return;
    }

    bool moved = false;
    for (int team = 0; team < 2; team++)
        moved |= GEOM_approxLength(r.refPoint[team].x - r.lastRefPoint[team].x,
                                   r.refPoint[team].z - r.lastRefPoint[team].z) > REF_MOVED;
    if (!moved && r.possessionTeam == before && !force) {
        const uint32_t now = AI_getFrameCount();
        // Marking stands while the team in possession and the focus player are the same and fewer
        // than 61 frames have passed. Any one of these failing lets it go on to a refresh.
        if (r.possessionTeam == r.markTeam && now - r.markStamp < MARK_REFRESH_FRAMES && r.focusPlayer == r.markFocus)
            return;
        if (playState != PLAYSTATE_IN_PLAY) {
            const int holder = BALL_getHolder();
            const bool ownHolder = validPlayer(holder) && (AI_players[holder].team & 1) == r.possessionTeam;
            // With play dead, marking is refreshed just at throw-ins, corners and free kicks, and
            // only once a player of the team in possession has the ball.
            if (!ownHolder || (playState != PLAYSTATE_THROW_IN && playState != PLAYSTATE_CORNER_KICK &&
                               playState != PLAYSTATE_FREE_KICK))
                return;
        }
        r.markTeam = r.possessionTeam;
        r.markFocus = r.focusPlayer;
        r.markStamp = now;
        MARK_assignTeam(r.possessionTeam ^ 1);
        return;
    }

    // Saved only when the targets are recomputed, so small moves add up: three steps of 60 the
    // same way pass the limit of 160 at the third.
    r.lastRefPoint[0] = r.refPoint[0];
    r.lastRefPoint[1] = r.refPoint[1];
    computeTargets(r.refPoint);
    if (playState == PLAYSTATE_THROW_IN) {
        squeezeTargets(r.refPoint[0], throwInSqueeze, throwInSqueeze);
        const int32_t limit = PITCH_geometry.halfWidth - 96;
        for (int team = 0; team < 2; team++)
            for (int k = 0; k < countOf(AI_teams[team]); k++) {
                WorldPos &t = AI_teams[team].formationTargets[k];
                // Keeps every throw-in target at least 96 inside the touchlines, for both teams.
                t.x = std::clamp(t.x, -limit, limit);
            }
    } else if (playState == PLAYSTATE_CORNER_KICK) {
        cornerTargets();
    } else if (playState == PLAYSTATE_PENALTY_KICK) {
        penaltyTargets();
    }
}

// ---- phase roles ---------------------------------------------------------------

int TEAM_classifyForCorner(int player)
{
    if (!validPlayer(player))
        return 3;
    const int code = AI_players[player].position;
    return code >= 1 && code <= 8 ? 1 : code >= 9 && code <= 25 ? 2 : 3;
}

void TEAM_moveToRestartPositions(int team, int restartType, int keepDistance)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        if (!validPlayer(p))
            continue;
        const AIPlayer &pl = AI_players[p];
        // Skips a player only when the NOW flag is set without the LATER flag; with both set he is
        // still sent to his place.
        if ((pl.flags & (PLAYERFLAG_SCRIPT_LATER | PLAYERFLAG_SCRIPT_NOW)) == PLAYERFLAG_SCRIPT_NOW)
            continue;
        if (restartType == PLAYSTATE_GOAL_KICK && !pl.isOutfield && pl.action == ACTION_KEEPER_HOLD)
            continue;
        WorldPos at;
        FORMATION_getRestartPosition(restartType, p, &at);
        PLAYER_runTo(p, &at);
        if (keepDistance)
            PLAYER_keepClearOfRestart(p);
    }
}

// Sends the team to its places first, because the taker and partner are then searched for by where
// players are heading. In the switch the action for the whole team comes before the special ones,
// which would otherwise be overwritten.
void TEAM_assignPhaseRoles(int team, int playState)
{
    if (!validTeam(team) || AI_teams[team].playerCount <= 0)
        return;
    AITeam &t = AI_teams[team];
    TEAM_clearMarkLinks(team);
    t.slots[ROLE_FIRST_TIME_PLAYER] = AI_NONE;

    const bool keeperBall = playState == PLAYSTATE_IN_PLAY && keeperHoldsBall();
    // This type is used just for the places to run to; the actions below follow playState. A
    // keeper holding the ball in open play thus spreads his team as for a goal kick.
    int type = keeperBall ? PLAYSTATE_GOAL_KICK : playState;
    if (playState != PLAYSTATE_IN_PLAY)
        t.slots[ROLE_RUN_PLAYER] = AI_NONE;
    if (AI_clock.periodKind == PERIOD_SHOOTOUT)
        type = PLAYSTATE_SHOOTOUT_KICK;
    t.flags &= ~(TEAMBIT_PERIOD_OVER | TEAMBIT_PHASE);
    TEAM_moveToRestartPositions(team, type, playState != PLAYSTATE_IN_PLAY);

    // The taker and his partner by where they are going.
    const WorldPos spot = BALL_state.restartSpot;
    const int keeper = firstKeeper(team);
    int taker = TEAM_findNearestByTarget(&spot, team, 0, nullptr);
    int partner;
    if (validPlayer(taker)) {
        partner = excluding(taker, [&] { return TEAM_findNearestByTarget(&spot, team, 0, nullptr); });
        // When the first search finds no second man, it is repeated with the taker's own position
        // key. With no taker at all, a keyed search supplies him and the keeper stands in as
        // partner.
        if (!validPlayer(partner))
            partner = excluding(taker, [&] {
                return TEAM_findNearestByTarget(&spot, team, AI_players[taker].positionKey, nullptr);
            });
    } else {
        taker = TEAM_findNearestByTargetKeyed(&spot, team, TEAM_NO_KEY);
        partner = keeper;
    }

    const bool restartTeam = (AI_state.restartTeam & 1) == team;
    switch (playState) {
    case PLAYSTATE_KICK_OFF:
        setAllActions(team, ACTION_FORMATION, any);
        if (restartTeam) {
            setTeamAction(taker, ACTION_KICKOFF_TAKER, true);
            if (t.playerCount >= 2 && partner != taker)
                setTeamAction(partner, ACTION_KICKOFF_PARTNER, true);
        }
        break;
    case PLAYSTATE_THROW_IN:
        setAllActions(team, ACTION_WATCH_BALL, any);
        t.slots[ROLE_EXPECTED_RECEIVER] = AI_NONE;
        if (restartTeam)
            setTeamAction(taker, ACTION_THROWIN_TAKER, true);
        break;
    case PLAYSTATE_CORNER_KICK:
        setAllActions(team, ACTION_WATCH_BALL, any);
        if (restartTeam)
            setTeamAction(TEAM_findDesignatedTaker(team, cornerKind()), ACTION_CORNER_TAKER, true);
        break;
    case PLAYSTATE_GOAL_KICK:
        if (restartTeam && validPlayer(keeper))
            PLAYER_setAction(keeper, ACTION_GOALKICK_TAKER, 1, 1, 0, 0);
        break;
    case PLAYSTATE_PENALTY_KICK:
    case PLAYSTATE_SHOOTOUT_KICK:
        setAllActions(team, ACTION_TAKE_POSITION, any);
        if (restartTeam) {
            // A penalty goes to the designated taker, kind 3, while a shoot-out goes through the
            // slots in order by the team's index, clamped to stay inside the team.
            const int kicker = playState == PLAYSTATE_PENALTY_KICK
                                   ? TEAM_findDesignatedTaker(team, 3)
                                   : t.slots[std::clamp(AI_state.shootoutIndex[team], 0, AI_TEAM_PLAYERS - 1)];
            setTeamAction(kicker, playState == PLAYSTATE_PENALTY_KICK ? ACTION_PENALTY_TAKER : ACTION_SHOOTOUT_TAKER,
                          true);
        } else {
            setTeamAction(keeper, ACTION_KEEPER_PENALTY, true);
        }
        break;
    case PLAYSTATE_FREE_KICK:
        setAllActions(team, ACTION_TAKE_POSITION, [](int p) { return AI_players[p].positionKey != 0; });
        if (restartTeam) {
            const WorldPos &s = BALL_state.restartSpot;
            const bool ownHalf = attackDir(team) > 0 ? s.z < 0 : s.z > 0;
            // A free kick inside the penalty area of the team's own half is taken by its keeper,
            // any other by the designated taker of kind 2.
            const bool keeperKick = ownHalf && PITCH_inPenaltyArea(&s);
            setTeamAction(keeperKick ? keeper : TEAM_findDesignatedTaker(team, 2), ACTION_FREEKICK_TAKER, true);
        } else {
            // Has to follow the team-wide action above, or the men in the wall would be sent back
            // to taking position.
            TEAM_formWall(team);
        }
        break;
    case PLAYSTATE_STOPPED:
        setAllActions(team, ACTION_CHASE_BALL, [](int p) { return AI_players[p].action == ACTION_KICK; });
        break;
    case PLAYSTATE_IN_PLAY:
        if (keeperBall && (AI_players[BALL_getHolder()].team & 1) == team)
            setTeamAction(BALL_getHolder(), ACTION_KEEPER_HOLD, true);
        break;
    case PLAYSTATE_BOOKING:
        // Players who are injured, stumbling or in the middle of a tackle keep their action, so
        // that it can play out while the rest watch.
        setAllActions(team, ACTION_WATCH_BALL, [](int player) {
            const AIPlayer &p = AI_players[player];
            return !(p.flags & PLAYERFLAG_INJURED) && p.action != ACTION_STUMBLE &&
                   !TACKLE_isSlideStartOutsideContact(player) && !TACKLE_isStandingTackle(player) &&
                   !TACKLE_isBehindSlide(player);
        });
        break;
    case PLAYSTATE_PERIOD_START:
        setAllActions(team, ACTION_WAIT_KICKOFF, any);
        break;
    case PLAYSTATE_CELEBRATION:
    case PLAYSTATE_REFEREE_WALK:
        setAllActions(team, ACTION_CELEBRATE, any);
        break;
    case 14:
    case 15:
    case 16:
    case 17:
    case 21:
        setAllActions(team, ACTION_WAIT_PERIOD_END, any);
        break;
    case PLAYSTATE_GOAL_KICK_DUE:
        setAllActions(team, ACTION_WATCH_BALL, any);
        break;
    default:
        break;
    }
}

// Undoes both halves of the link, the team's mate slots and each mate's own setPieceSlot, so
// neither points at the other afterwards.
void TEAM_clearSetPieceMates(int team)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    for (int i = 0; i < 3; i++) {
        int &mate = t.slots[ROLE_SET_PIECE_MATE + i];
        if (validPlayer(mate))
            AI_players[mate].setPieceSlot = AI_NONE;
        mate = AI_NONE;
    }
}

// ---- the wall --------------------------------------------------------------------

void TEAM_formWall(int team)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    // Clears the marks of an earlier wall before the distance test, so a free kick from too far
    // out leaves nobody flagged as part of one.
    for (int s = 0; s < countOf(t); s++)
        if (validPlayer(t.slots[s]))
            AI_players[t.slots[s]].flags &= ~PLAYERFLAG_WALL;

    const WorldPos spot = BALL_state.restartSpot;
    // The wall covers the post on the ball's side; a ball at x 0 counts as the minus side. The
    // match flag records the same choice, even when no wall follows.
    WorldPos aim{spot.x < 1 ? -POST_X : POST_X, 0, ownGoalZ(team)};
    if (spot.x < 1)
        AI_state.flags &= ~MATCHFLAG_WALL_PLUS_X;
    else
        AI_state.flags |= MATCHFLAG_WALL_PLUS_X;
    if (GEOM_approxLength(aim.x - spot.x, aim.z - spot.z) > WALL_MAX_DISTANCE)
        return;
    const int size =
        std::abs(spot.x) > WALL_WIDE || std::abs(spot.z) < PITCH_geometry.halfLength - 864 - 192 ? 3 : 4;

    const Heading c = MATH_atan2(aim.x - spot.x, aim.z - spot.z);
    WorldPos first{}, step{};
    GEOM_pointAt(&spot, WALL_GAP, c, &first);
    first.y = 0;
    // A turn of 256 out of 1024 is a right angle, so the wall runs square to the line from the
    // ball to the post, starting 480 from the ball.
    GEOM_headingVector(WALL_STEP, (Heading)((c - 256) & 1023), &step);
    const bool keep = (spot.x < 1 && t.side != 1) || (spot.x >= 1 && t.side != 0);
    if (!keep) {
        step.x = -step.x;
        step.z = -step.z;
    }
    auto along = [&](int i) { return WorldPos{first.x + i * step.x, 0, first.z + i * step.z}; };
    // Entry 0 is the second place in the line and the other two are the places either side of it.
    // They swap with the direction of the step, so their order does not depend on which way the
    // wall was built.
    AI_state.wallPoints[0] = along(1);
    AI_state.wallPoints[1] = keep ? first : along(2);
    AI_state.wallPoints[2] = keep ? along(2) : first;

    int members[AI_TEAM_PLAYERS], placed = 0;
    // The place advances only when a man was found for it. The count of attempts ends the loop
    // when the searches keep coming back empty.
    for (int i = 0, attempts = 0; placed < size && attempts < t.playerCount; attempts++) {
        WorldPos at = along(i);
        const int m = TEAM_findNearestByTarget(&at, team, 0, nullptr);
        if (!validPlayer(m))
            continue;
        const int32_t word = m;
        EVENT_post(EVENT_WALL_FORMED, &word, 4);
        PLAYER_setAction(m, ACTION_WALL, 0, 0, 0, 0);
        // The skip flag stops the next search from choosing the same man again. It is taken off
        // once the wall is complete, while the wall flag stays.
        AI_players[m].flags |= PLAYERFLAG_SKIP_SEARCH | PLAYERFLAG_WALL;
        PLAYER_runTo(m, &at);
        members[placed++] = m;
        i++;
    }
    for (int i = 0; i < placed; i++)
        AI_players[members[i]].flags &= ~PLAYERFLAG_SKIP_SEARCH;
    // Set once the ball is close enough for a wall, however many men the searches found.
    AI_state.flags |= MATCHFLAG_WALL_FORMED;
}

// ---- set-piece mates ----------------------------------------------------------------

void TEAM_chooseSetPieceMates(int team)
{
    if (!validTeam(team) || (AI_state.restartTeam & 1) != team)
        return;
    const int state = AI_state.playState;
    if (state != PLAYSTATE_THROW_IN && state != PLAYSTATE_CORNER_KICK && state != PLAYSTATE_GOAL_KICK &&
        state != PLAYSTATE_FREE_KICK)
        return;
    AITeam &t = AI_teams[team];
    const int taker = t.slots[ROLE_BALL_PLAYER];
    if (!validPlayer(taker))
        return;

    // Left out of the searches: the injured, the goalkeeper, and at a free
    // kick those whose place lies well behind the ball.
    const int32_t ballZ = BALL_state.pos.z;
    // The players this choice left out, to let in again afterwards.
    int excluded[AI_TEAM_PLAYERS + 3], excludedCount = 0;
    auto exclude = [&](int p) {
        AI_players[p].flags |= PLAYERFLAG_SKIP_SEARCH;
        excluded[excludedCount++] = p;
    };
    for (int s = 0; s < countOf(t); s++) {
        const int p = t.slots[s];
        // Players already flagged by someone else are passed over and not recorded, so the
        // clean-up at the end leaves their flag set.
        if (!validPlayer(p) || (AI_players[p].flags & PLAYERFLAG_SKIP_SEARCH))
            continue;
        const AIPlayer &pl = AI_players[p];
        const WorldPos *target = ACTOR_getTarget(pl.actor);
        const int32_t depth = target ? target->z : positionOf(p).z;
        bool out = (pl.flags & PLAYERFLAG_INJURED) || pl.position == 0;
        // With the ball at z 1000, side 0 leaves out men heading for less than 840 and the other
        // side those heading for 1160 or more.
        if (state == PLAYSTATE_FREE_KICK)
            out |= t.side == 0 ? depth < ballZ - 160 : depth >= ballZ + 160;
        if (out)
            exclude(p);
    }
    const int key = AI_players[taker].positionKey;
    int mates[3] = {AI_NONE, AI_NONE, AI_NONE};
    auto find = [&](int i, const WorldPos &at) {
        WorldPos point{at.x, 0, at.z};
        mates[i] = TEAM_findNearestByTarget(&point, team, key, nullptr);
        if (validPlayer(mates[i]))
            exclude(mates[i]);
    };
    auto toward = [](const WorldPos &from, const WorldPos &to, int32_t r) {
        WorldPos out = from;
        GEOM_pointAt(&from, r, MATH_atan2(to.x - from.x, to.z - from.z), &out);
        return out;
    };
    const WorldPos T = positionOf(taker);
    const int32_t hw = PITCH_geometry.halfWidth;
    const int32_t goalZ = attackedGoalZ(team);
    const int dir = attackDir(team);
    const WorldPos goal{0, 0, goalZ};
    if (state == PLAYSTATE_THROW_IN) {
        const int sx = T.x < 0 ? -1 : 1;
        find(0, WorldPos{sx * (hw - 576), 0, T.z});
        if (validPlayer(mates[0])) {
            const WorldPos corner{sx * hw, 0, goalZ};
            // The second man normally goes 576 from the taker toward the corner. When the corner
            // is within 479 that point would lie beyond it, so he is placed toward the centre of
            // the pitch instead.
            const bool shortWay = GEOM_approxLength(corner.x - T.x, corner.z - T.z) <= 479;
            find(1, toward(T, shortWay ? WorldPos{0, 0, 0} : corner, 576));
        }
        find(2, toward(T, goal, 576));
    } else if (state == PLAYSTATE_CORNER_KICK) {
        const int32_t z = goalZ - dir * 480;
        const int32_t nearX = BALL_state.pos.x < 0 ? -POST_X : POST_X;
        // The far post is filled first, then the near one, both 480 out from the goal line, and
        // last the middle at 864.
        find(0, WorldPos{-nearX, 0, z});
        find(1, WorldPos{nearX, 0, z});
        find(2, WorldPos{0, 0, goalZ - dir * 864});
    } else {
        const int32_t m = state == PLAYSTATE_FREE_KICK ? 720 : 960;
        find(0, WorldPos{BALL_state.pos.x, 0, BALL_state.pos.z});
        WorldPos p{T.x, 0, std::max(T.z + dir * m, -PITCH_geometry.halfLength)};
        // The second man goes to the side of the taker away from the first. With a half width of
        // 1600 and the taker at x 400 at a free kick, that is -600 on the minus side and 1000 on
        // the other.
        const bool towardMinus = validPlayer(mates[0]) && positionOf(mates[0]).x > BALL_state.pos.x;
        if (towardMinus)
            p.x = T.x - (T.x + hw) / 2;
        else
            p.x = T.x + std::min((hw - T.x) / 2, m);
        find(1, p);
        WorldPos mid;
        // The third man is wanted halfway between the taker and the centre of the attacked goal.
        GEOM_midpoint(&mid, &T, &goal);
        find(2, mid);
    }

    for (int i = 0; i < excludedCount; i++)
        AI_players[excluded[i]].flags &= ~PLAYERFLAG_SKIP_SEARCH;
    // Everyone is unlinked before the new mates are written, so a player chosen last time but not
    // now does not keep an old slot.
    for (int s = 0; s < countOf(t); s++)
        if (validPlayer(t.slots[s]))
            AI_players[t.slots[s]].setPieceSlot = AI_NONE;
    for (int i = 0; i < 3; i++) {
        t.slots[ROLE_SET_PIECE_MATE + i] = mates[i];
        if (validPlayer(mates[i]))
            AI_players[mates[i]].setPieceSlot = i;
    }
}
