// Switching the human's player: the directional search of his team-mates
// and the choice of the team-mate who matters next; the skill move: the
// settling touch, the side-steps chosen against the defender, the
// defender's reaction; where a player stands to meet the ball with an
// animation's first event.
#include "match/player/switch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "match/actor.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"

namespace {

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
// The mask keeps the result at 0 or 1, so it can index the team arrays and ^ 1 gives the other
// team whatever the record holds.
int teamOf(int p) { return AI_players[p].team & 1; }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int32_t approx(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }
int32_t exact(const WorldPos &a, const WorldPos &b)
{
    GeomVector v{};
    return GEOM_vectorExact(&a, &b, &v);
}
// Folds a heading difference to its size, 0..512, in 1024ths of a turn, so callers may subtract
// headings without normalizing them: -100 & 1023 is 924, which folds to 100, and 700 folds to 324.
int fold(int h)
{
    const int d = h & 1023;
    return d > 512 ? 1024 - d : d;
}
int headingFrom(const WorldPos &a, const WorldPos &b) { return MATH_atan2(b.x - a.x, b.z - a.z); }
int32_t ownGoalZ(int team) { return PITCH_geometry.goalLineZ[AI_teams[team].side & 1]; }
WorldPos ownGoal(int team) { return WorldPos{0, 0, ownGoalZ(team)}; }
// A record with no database id counts as an empty place. Being on the pitch says nothing about
// being free: controllers and injuries are tested separately where they matter.
bool onPitch(const AIPlayer &p) { return p.dbId != 0 && !(p.flags & PLAYERFLAG_SKIP_SEARCH); }

// The search table: ideal distance (aim not toward the own goal, aim
// toward it), minimum and maximum distance, maximum angle, distance shift.
struct SwitchRow {
    // Distances are in pitch units and the angle in 1024ths of a turn. The shift sets how much a
    // distance error weighs against an angle error: 4 counts 16 units of distance as one heading
    // unit, 3 counts 8.
    int32_t ideal, idealBack, minimum, maximum;
    int maxAngle, shift;
};
constexpr SwitchRow SWITCH_ROWS[6] = {
    {512, 512, 96, 2400, 228, 4},    {3200, 720, 720, 4800, 199, 4}, {3200, 2400, 1920, 5600, 114, 4},
    {512, 512, 480, 2400, 171, 3},   {2080, 2080, 720, 3840, 256, 4}, {400, 400, 32, 16000, 128, 3},
};
// Row 7 has no entry of its own in the table: it borrows the limits of row 1 and takes its ideal
// distance from the caller's value.
constexpr int ROW_CROSS = 4, ROW_SPECIAL = 7, TOWARD_OWN_GOAL = 170;

// ---- the skill move ----
constexpr int32_t LOW_BALL = 48, SETTLE_FAR = 80;
// Speeds are 16.16. 98303 is one below 1.5, so the <= test means slower than 1.5; the ball's limit
// is just under 1.1.
constexpr Fixed SETTLED_SPEED = 98303, SETTLED_BALL_SPEED = 72088;
constexpr int FEINT_ANGLE_SLACK = 14;
// The beaten defender.
constexpr int32_t CHASER_NEAR = 320, NEARER_BY = 32, FAR = 1 << 24;
// FAR stands in for the distance of a missing defender, larger than a distance on the pitch, so a
// missing man loses each comparison with a present one.
constexpr int32_t DEFENDER_REACH = 480, DEFENDER_LINE = 85, BACK_OFF = 112, HUMAN_BACK_OFF = 800, CIRCLE = 64;
constexpr int HUMAN_WAIT = 120, CPU_WAIT = 60, SLIDE_DRAW = 70;
// The skill button is held (set and cleared by the human control).
constexpr uint32_t PLAYERFLAG_SKILL_HELD = PLAYERFLAG_HOLD_CENTRED;

// The slot of a player in his team's line-up, -1 when he is not in it.
int slotOf(int team, int player)
{
    // An invalid player is refused before the scan, because an empty slot could hold the same
    // value and match him.
    if (!validPlayer(player))
        return -1;
    for (int k = 0; k < AI_TEAM_PLAYERS; k++)
        if (AI_teams[team].slots[k] == player)
            return k;
    return -1;
}

// The keeper with the ball in his hands.
bool keeperHoldsBall()
{
    const int h = BALL_state.holder;
    return validPlayer(h) && !AI_players[h].isOutfield && (BALL_state.flags & BALLFLAG_AT_FEET);
}

// Covers the time just after the keeper lets go: he is no longer holding, but his kick still
// follows directly from the hold.
bool kickFromHands(int player)
{
    return validPlayer(player) && AI_players[player].action == ACTION_KICK &&
           AI_players[player].prevAction == ACTION_KEEPER_HOLD;
}

// The opponents' goalkeeper is putting the ball back into play.
bool opponentKeeperDistributes(int team)
{
    const int k = AI_teams[team ^ 1].slots[ROLE_KEEPER];
    if (!validPlayer(k))
        return false;
    const int h = BALL_state.holder;
    if (h == k)
        return keeperHoldsBall();
    // Once the ball has left him there is no holder, so the previous holder and his running kick
    // action show that the keeper is still distributing.
    return !validPlayer(h) && BALL_state.prevHolder == k && AI_players[k].action == ACTION_KICK;
}

// Step 5's last choice: the nearest free outfield team-mate to the ball's
// destination, none of them behind the opponents' deepest man while their
// goalkeeper distributes.
int nearestFreeMate(int player, int team)
{
    const AITeam &T = AI_teams[team];
    const WorldPos &to = BALL_state.landingPoint;
    const int32_t goal = ownGoalZ(team);
    bool behindSkipped = false;
    int32_t deepest = 0;
    if (opponentKeeperDistributes(team)) {
        // The opponent nearest to this team's own goal line sets the depth limit. If none is
        // found, the limit stays off and the distance to the ball's destination alone decides.
        const int o = TEAM_findNearestByDepth(goal, team ^ 1, TEAM_NO_KEY);
        if (validPlayer(o)) {
            behindSkipped = true;
            deepest = std::abs(posOf(o).z - goal);
        }
    }
    int best = AI_NONE;
    int32_t least = TEAM_FAR;
    for (int k = 0; k < T.playerCount && k < AI_TEAM_PLAYERS; k++) {
        const int m = T.slots[k];
        if (!validPlayer(m) || m == player)
            continue;
        const AIPlayer &c = AI_players[m];
        if (!onPitch(c) || !c.isOutfield || c.controller >= 0 || (c.flags & PLAYERFLAG_INJURED))
            continue;
        // Depth is measured from the own goal line. With the deepest opponent 900 units from it, a
        // team-mate at 700 is skipped and one at 900 is still allowed.
        if (behindSkipped && std::abs(posOf(m).z - goal) < deepest)
            continue;
        const int32_t d = approx(posOf(m), to);
        if (d < least) {
            least = d;
            best = m;
        }
    }
    return best;
}

} // namespace

// Scores each team-mate by how far he lies off the heading and off the ideal distance, both seen
// from origin, and returns the cheapest or AI_NONE. Origin need not be the player's own position;
// the player himself is left out. An invalid player is accepted, and the side then comes from
// team. The value matters only with row 7.
int PLAYER_findSwitchCandidate(const WorldPos *origin, int player, int heading, int team, int row, int value)
{
    if (!origin || team < 0 || team > 1 || ((row < 0 || row > 5) && row != ROW_SPECIAL))
        return AI_NONE;
    SwitchRow r = SWITCH_ROWS[row == ROW_SPECIAL ? 1 : row];
    int32_t ideal;
    if (row == ROW_SPECIAL) {
        ideal = 4 * value;
    } else if (row == ROW_CROSS && validPlayer(player) && AI_players[player].controller >= 0) {
        // A human's cross is judged against his aim point, which replaces both the ideal distance
        // and the heading passed in.
        WorldPos aim;
        PLAYER_crossAimPoint(player, &aim);
        GeomVector v{};
        ideal = GEOM_vectorExact(&posOf(player), &aim, &v);
        heading = headingFrom(posOf(player), aim);
    } else {
        // The own goal lies at heading 512 for side 0 and at heading 0 for side 1. An aim within
        // 170 units of it uses idealBack, so in row 1 a ball played back looks for a man near 720
        // instead of 3200.
        const int side = validPlayer(player) ? AI_teams[teamOf(player)].side & 1 : AI_teams[team].side & 1;
        const int toGoal = fold(side == 0 ? heading - 512 : heading);
        ideal = toGoal <= TOWARD_OWN_GOAL ? r.idealBack : r.ideal;
    }
    const AITeam &T = AI_teams[team];
    int best = AI_NONE;
    int64_t least = INT64_MAX;
    for (int k = 0; k < T.playerCount && k < AI_TEAM_PLAYERS; k++) {
        const int m = T.slots[k];
        if (!validPlayer(m))
            continue;
        const AIPlayer &c = AI_players[m];
        if (!onPitch(c) || m == player)
            continue;
        // The goalkeeper is a candidate in row 0 only.
        if (!c.isOutfield && row != 0)
            continue;
        const WorldPos &at = posOf(m);
        // Origin may be a team-mate's position. The row minimum then also drops that man, who is
        // at distance 0.
        const int32_t d = approx(*origin, at);
        if (d < r.minimum || d > r.maximum)
            continue;
        const int angle = fold(headingFrom(*origin, at) - heading);
        if (angle > r.maxAngle)
            continue;
        // Lower is better. In row 0 with an ideal of 512, a man at distance 1024 and 40 units off
        // the heading costs 40 + (512 >> 4) = 72; a goalkeeper in the same place costs 108. The
        // 64-bit difference cannot overflow even with a large caller value.
        int64_t cost = angle + (std::abs((int64_t)d - ideal) >> r.shift);
        if (!c.isOutfield)
            cost = cost * 3 / 2;
        // The strict comparison gives a tie to the man in the earlier slot.
        if (cost < least) {
            least = cost;
            best = m;
        }
    }
    return best;
}

// Same search under other argument names: g is the table row and extra the value row 7 reads.
int PLAYER_findTargetInDirection(const WorldPos *origin, int player, int aim, int team, int g, int extra)
{
    return PLAYER_findSwitchCandidate(origin, player, aim, team, g, extra);
}

// Tries the choices in order, a later one only when the earlier gave nobody. Returns 0 when the
// player has the ball, 1 when there is someone to switch to and 2 when there is not or the player
// is invalid. With apply 0 nothing is changed, so it can be used to ask whether a switch is
// possible.
int PLAYER_autoSwitchControl(int player, int apply)
{
    if (!validPlayer(player))
        return 2;
    const AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    AITeam &T = AI_teams[team];
    const int holder = BALL_state.holder;
    // 1.
    if (holder == player)
        return 0;
    int candidate = AI_NONE;
    int aim = 0;
    // The aim is meaningful only when this is true; without a held stick both directional searches
    // are passed over.
    const bool aiming = p.controller >= 0 && CONTROL_getHeldAim(p.controller, &aim);
    const int state = AI_state.playState;
    // 2. The human taking a throw-in, corner, goal kick or free kick
    // aims at a team-mate.
    if (validPlayer(AI_state.restartTaker) && aiming &&
        (state == PLAYSTATE_THROW_IN || state == PLAYSTATE_CORNER_KICK || state == PLAYSTATE_GOAL_KICK ||
         state == PLAYSTATE_FREE_KICK))
        candidate = PLAYER_findSwitchCandidate(&posOf(player), player, aim, team, 5, 0);
    // 3. A team-mate has it: the one the human aims at from him.
    if (!validPlayer(candidate) && validPlayer(holder) && teamOf(holder) == team && aiming)
        candidate = PLAYER_findSwitchCandidate(&posOf(holder), player, aim, team, 0, 0);
    // Also reached when the human did aim but nobody lay within the row's distance and angle
    // limits.
    if (!validPlayer(candidate)) {
        // 4.
        const WorldPos &ball = BALL_state.pos;
        const int own = T.slots[ROLE_CHASER], theirs = AI_teams[team ^ 1].slots[ROLE_CHASER];
        // How much farther from the ball the opponents' chaser is than ours; negative when theirs
        // is nearer. Theirs at 300 and ours at 500 give -200. Without an opposing chaser it stays
        // 1, which rules out the defensive choice below.
        int32_t e = 1;
        if (validPlayer(theirs))
            e = exact(posOf(theirs), ball) - (validPlayer(own) ? exact(posOf(own), ball) : 0);
        // With no holder the last one is examined, so a keeper's kick still counts as distributing
        // while the ball is in flight.
        const int last = validPlayer(holder) ? holder : BALL_state.prevHolder;
        const bool distributing = (validPlayer(holder) && AI_players[holder].action == ACTION_KEEPER_HOLD) ||
                                  keeperHoldsBall() || kickFromHands(last);
        // 5.
        if ((validPlayer(holder) || e < -127) && !(T.flags & TEAMBIT_ATTACKING) && e < 0 && !distributing) {
            // The defensive choice: the team is not attacking and the opponents' chaser is nearer.
            // Any lead will do while somebody holds the ball; a loose ball needs a lead of at
            // least 128 units, so small changes do not flip the choice.
            candidate = TEAM_findBestPlacedOrNearestFree(&BALL_state.landingPoint, team, TEAM_NO_KEY);
        } else if ((state != PLAYSTATE_IN_PLAY && T.humanControllers >= 2) ||
                   (validPlayer(holder) && AI_players[holder].action == ACTION_GOALKICK_TAKER)) {
            // The man expected to receive is the reference point here, and the ball's landing
            // point when there is none.
            const int r = T.slots[ROLE_EXPECTED_RECEIVER];
            const WorldPos to = validPlayer(r) ? posOf(r) : BALL_state.landingPoint;
            candidate = TEAM_findNearestFree(&to, team, TEAM_NO_KEY, 0);
        } else {
            candidate = nearestFreeMate(player, team);
        }
    }
    // 6.
    if (!validPlayer(candidate) || candidate == player)
        return 2;
    // Everything above only reads state; the changes start below this line.
    if (!apply)
        return 1;
    // The human's restart goes with him to the player he switches to.
    if (AI_state.restartFocus == player)
        AI_state.restartFocus = candidate;
    // The restart focus has been handed on by now, so focus and control end up on the same player.
    TEAM_moveHumanControl(player, candidate);
    T.slots[ROLE_FIRST_TIME_PLAYER] = AI_NONE;
    return 1;
}

// ---- the skill move ----

int PLAYER_settleBall(int player)
{
    // Call it each frame until it returns 1. He runs to the spot where the settling animation
    // meets the ball, plays it, and once he and the ball are slow and no animation holds him, the
    // ball is stopped dead.
    if (!validPlayer(player))
        return 0;
    const int actor = AI_players[player].actor;
    // The settling touch is not an action row: while it plays it holds
    // the player as an action's animation would.
    const bool restricted = ACTOR_isAnimRestricted(actor) ||
                            (ACTOR_getAnim(actor) == SKILL_SETTLE_ANIM && ACTOR_inOneShot(actor));
    if (ACTOR_getSpeed(actor) <= SETTLED_SPEED && BALL_state.groundSpeed <= SETTLED_BALL_SPEED && !restricted) {
        BALL_stop();
        return 1;
    }
    // The touch is still playing: starting it again or giving a new run would interrupt it.
    if (restricted)
        return 0;
    WorldPos point{};
    int facing = 0, frames = 0, spare = 0;
    int32_t dx = 0, dz = 0;
    // Without a usable approach point he simply runs to the spot under the ball and tries again on
    // the next call.
    if (!PLAYER_animApproachPoint(player, SKILL_SETTLE_ANIM, 0, &point, &facing, &dx, &dz, &frames, &spare)) {
        WorldPos ball{BALL_state.pos.x, 0, BALL_state.pos.z};
        PLAYER_runTo(player, &ball);
        return 0;
    }
    // Too far away for the drift to make up the gap, so he sprints to the point first. Below 80
    // units the animation starts and the drift covers what is left.
    if (approx(posOf(player), point) >= SETTLE_FAR) {
        ACTOR_setDesiredSpeed(actor, ACTOR_getSprintSpeed(actor), 0);
        PLAYER_runTo(player, &point);
        ACTOR_setTempTarget(actor, &point);
        return 0;
    }
    ACTOR_playAnim(actor, SKILL_SETTLE_ANIM, facing, nullptr, 0, 1);
    // The offset is in whole units and the drift in 16.16; frames is the animation's contact
    // frame, so the correction is spread over the time up to the touch.
    ACTOR_addDrift(actor, dx * FIXED_ONE, dz * FIXED_ONE, frames);
    if (BALL_state.holder == player)
        BALL_state.carrier = player;
    return 0;
}

// Works out where a side-step would leave the player and the ball, without starting it. By the
// code, ballPoint receives the player's own end position (his root's travel) and endPoint that of
// the ball. Returns 0 with the outputs untouched when the animation lacks the data.
int PLAYER_feintPoints(int player, int anim, int *offset, WorldPos *ballPoint, WorldPos *endPoint)
{
    if (!validPlayer(player) || !offset || !ballPoint || !endPoint)
        return 0;
    const int k = ACTOR_getAnimKeyFrame(anim);
    if (k < 0)
        return 0;
    // The ball is taken where it will be at the key frame, or where it is now when no prediction
    // is available.
    WorldPos ball = BALL_state.pos;
    if (!BALL_getFuturePosition(k, &ball, nullptr))
        ball = BALL_state.pos;
    const WorldPos &at = posOf(player);
    int32_t l0 = 0, l1 = 0, l2 = 0, l3 = 0;
    int h0 = 0, h1 = 0, h2 = 0, h3 = 0;
    if (ACTOR_getAnimTravel(anim, 0, k, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &l0, &h0) < 0 ||
        ACTOR_getAnimTravel(anim, 0, ACTOR_AT_LAST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &l1, &h1) < 0 ||
        ACTOR_getAnimTravel(anim, 0, ACTOR_AT_LAST_EVENT, ACTOR_POINT_BALL, ACTOR_POINT_BALL, &l2, &h2) < 0 ||
        ACTOR_getAnimTravel(anim, k, k, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &l3, &h3) < 0)
        return 0;
    *offset = ACTOR_normHeading(headingFrom(at, ball) - h0);
    // The offset turns the animation so that its ball at the key frame lies toward the real ball:
    // with the ball at heading 300 and the animation's at 40 it is 260. The same turn is then
    // added to each travel heading.
    GeomVector a{}, b{};
    GEOM_makePolar(l1, ACTOR_normHeading(*offset + h1), &a);
    *ballPoint = WorldPos{at.x + a.dx, 0, at.z + a.dz};
    // The ball's end is the player's position plus the reach from root to ball at the key frame
    // plus the ball's own travel through the animation.
    GEOM_makePolar(l2, ACTOR_normHeading(*offset + h2), &a);
    GEOM_makePolar(l3, ACTOR_normHeading(*offset + h3), &b);
    *endPoint = WorldPos{at.x + a.dx + b.dx, 0, at.z + a.dz + b.dz};
    return 1;
}

// Chooses which man of the defending team faces the skill move. This is not a pure query: the
// choice is stored as a line-up slot in the holder's actionParam1, which both the skill move and
// the defender's action rely on to agree from frame to frame. AI_NONE unless an opponent holds the
// ball in the skill move.
int PLAYER_pickBeatenDefender(int team)
{
    if (team < 0 || team > 1)
        return AI_NONE;
    const int holder = BALL_state.holder;
    if (!validPlayer(holder) || teamOf(holder) == team || AI_players[holder].action != ACTION_SKILL_MOVE)
        return AI_NONE;
    AIPlayer &o = AI_players[holder];
    const AITeam &T = AI_teams[team];
    // The range check matters because -1 means nobody chosen yet.
    const int slot = o.actionParam1 >= 0 && o.actionParam1 < AI_TEAM_PLAYERS ? o.actionParam1 : -1;
    const int last = slot >= 0 && validPlayer(T.slots[slot]) ? T.slots[slot] : AI_NONE;
    const int chaser = T.slots[ROLE_CHASER], engager = T.slots[ROLE_ENGAGER];
    const WorldPos &at = posOf(holder);
    const int32_t b = validPlayer(chaser) ? exact(at, posOf(chaser)) : FAR;
    const int32_t c = validPlayer(engager) ? exact(at, posOf(engager)) : FAR;
    // With nobody chosen yet, the distance is set just beyond the farther of the two candidates.
    const int32_t a = validPlayer(last) ? exact(at, posOf(last)) : std::max(b, c) + 1;
    auto remember = [&](int who) {
        if (validPlayer(who))
            o.actionParam1 = slotOf(team, who);
        return who;
    };
    if (chaser != engager) {
        // The chaser must be nearer by 32 units to take over, so two men at similar distances do
        // not alternate. With the last man at 250, a chaser at 230 changes nothing; one at 200
        // replaces him.
        if (b < CHASER_NEAR && a >= b + NEARER_BY)
            return remember(chaser);
        if (a >= c + NEARER_BY && (slot < 0 || (slot != slotOf(team, chaser) && slot != slotOf(team, engager))))
            return last;
    } else if (a >= b + NEARER_BY) {
        return remember(chaser);
    }
    if (validPlayer(last))
        return last;
    return remember(b < c ? chaser : engager);
}

// Steps: 0 waits for a low ball and resets the move, 1 settles it, 2 repeats side-steps. Losing
// the ball ends the action; releasing the button or losing the human controller returns him to
// ordinary carrying. The player must be valid, as he is not checked here.
int32_t PLAYER_actSkillMove(int player)
{
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    // 1.
    if (BALL_state.holder != player)
        return PLAYER_endAction(player);
    if (!(p.flags & PLAYERFLAG_SKILL_HELD) || p.controller < 0)
        return PLAYER_setAction(player, ACTION_BALL_CARRIER, 0, 0, 0, 0);
    // 2. He stops.
    WorldPos own = posOf(player);
    // The run target is his own spot, so an earlier run order does not carry him on.
    own.y = 0;
    PLAYER_runTo(player, &own);
    ACTOR_setDesiredSpeed(actor, 0, 0);
    const WorldPos &ball = BALL_state.pos;
    switch (p.subStep) {
    case 0:
        if (ball.y > LOW_BALL) {
            WorldPos to{ball.x, 0, ball.z};
            PLAYER_runTo(player, &to);
            return 0;
        }
        p.tackle.beatenCount = 0;
        // Clears the remembered defender slot, so PLAYER_pickBeatenDefender starts with a fresh
        // choice.
        p.actionParam1 = p.actionParam2 = -1;
        p.frames = 0;
        // A player who is still moving needs the settling touch; one already standing goes
        // straight to the side-steps.
        p.subStep = ACTOR_getSpeed(actor) > 0 ? 1 : 2;
        return 0;
    case 1:
        if (!PLAYER_settleBall(player))
            return 0;
        // The defender measures his waiting time with this counter, so it restarts once the ball
        // is settled and the settling does not count against the holder.
        p.frames = 0;
        p.subStep = 2;
        [[fallthrough]];
    case 2: {
        const int opponents = teamOf(player) ^ 1;
        int defender = PLAYER_pickBeatenDefender(opponents);
        if (!validPlayer(defender))
            defender = AI_teams[opponents].slots[ROLE_CHASER];
        PLAYER_faceBall(player);
        // A side-step in progress is played out; the next one is chosen only after it.
        if (ACTOR_isAnimRestricted(actor))
            return 0;
        if (BALL_state.holder == player && BALL_state.groundSpeed > 0 && ball.y <= BALL_RADIUS)
            BALL_stop();
        int anim = -1, offset = 0;
        if (validPlayer(defender)) {
            const WorldPos &d = posOf(defender), &at = posOf(player);
            // The angle at the ball between the defender and the player: 512 when the ball lies
            // exactly between them, near 0 when the player shields it. The slack of 14 means a
            // side-step has to improve on the present angle by more than that.
            int t = fold(headingFrom(ball, d) - headingFrom(ball, at)) - FEINT_ANGLE_SLACK;
            if (t < 0)
                t = 0;
            // 1024 is above the largest folded angle, so a side-step whose points cannot be
            // computed is never chosen.
            int c[2] = {1024, 1024}, offsets[2] = {0, 0};
            const int rows[2] = {SKILL_FEINT_LEFT_ANIM, SKILL_FEINT_RIGHT_ANIM};
            for (int i = 0; i < 2; i++) {
                WorldPos ballPoint{}, endPoint{};
                if (PLAYER_feintPoints(player, rows[i], &offsets[i], &ballPoint, &endPoint))
                    c[i] = fold(headingFrom(endPoint, d) - headingFrom(endPoint, ballPoint));
            }
            // The side-step that leaves the ball better shielded wins, and only if it beats t.
            // With t at 386, angles 300 and 350 choose the left; 390 and 380 choose the right; 390
            // and 400 choose neither. Equal angles below t go right.
            if (c[0] < c[1] && c[0] < t)
                anim = 0;
            else if (c[1] < t)
                anim = 1;
            if (anim >= 0) {
                offset = offsets[anim];
                anim = rows[anim];
            }
        }
        if (anim >= 0) {
            ACTOR_playAnim(actor, anim, offset, nullptr, 0, 1);
            if (BALL_state.holder == player)
                BALL_state.carrier = player;
        } else if (BALL_state.carrier == player) {
            // No side-step is needed, so the ball is no longer tied to him as its carrier.
            BALL_state.carrier = AI_NONE;
        }
        WorldPos stand = posOf(player);
        stand.y = 0;
        PLAYER_runTo(player, &stand);
        return 0;
    }
    default:
        return 0;
    }
}

// Moves point, in place, to a spot beside the circle when the straight run would enter it. Returns
// the length of the original run when it did, 0 when point was left alone.
int32_t PLAYER_circleAround(int player, const WorldPos *centre, int32_t radius, WorldPos *point)
{
    if (!validPlayer(player) || !centre || !point)
        return 0;
    const WorldPos &at = posOf(player);
    const int32_t run = exact(at, *point), toCentre = exact(at, *centre);
    // A target inside the circle counts as crossing it without looking at the tangents.
    bool crosses = exact(*centre, *point) < radius;
    WorldPos t1{}, t2{};
    GEOM_circleTangents(centre, radius, &at, &t1, &t2);
    if (!crosses) {
        // The run passes the circle when its heading lies between the two
        // tangent headings.
        const int h = headingFrom(at, *point), a = headingFrom(at, t1), b = headingFrom(at, t2);
        // The heading lies between the tangents only when it is closer to each than they are to
        // one another. For tangents at 100 and -100 the spread is 200: heading 0 is 100 from both
        // and crosses, heading 150 is 250 from the second and does not.
        const int spread = fold(a - b);
        crosses = fold(h - a) < spread && fold(h - b) < spread;
    }
    // A run that ends before the near edge needs no detour: at 300 from the centre with radius 64,
    // that is a run of 236 or less.
    if (!crosses || run <= toCentre - radius)
        return 0;
    // The tangent point nearer the target gives the shorter way round.
    const WorldPos &near = approx(t1, *point) <= approx(t2, *point) ? t1 : t2;
    WorldPos out;
    // Eight units beyond the radius, so that the new target lies outside the circle and not on it.
    GEOM_pointAt(centre, radius + 8, headingFrom(*centre, near), &out);
    *point = WorldPos{out.x, 0, out.z};
    return run;
}

// The defender's side of the skill move, run each frame while PLAYER_pickBeatenDefender still
// names him; otherwise the action ends. He waits, then a CPU defender tackles if he is close and
// in line, and in the remaining cases he keeps his distance.
int32_t PLAYER_actBeatenDefender(int player)
{
    AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    if (PLAYER_pickBeatenDefender(team) != player)
        return PLAYER_endAction(player);
    // The pick above returns a player only after checking the holder, so the index is valid here.
    const int holder = BALL_state.holder;
    const AIPlayer &o = AI_players[holder];
    // A human anywhere in the defending team delays all its defenders, including CPU ones, to 120
    // frames; otherwise a CPU man may tackle from 60.
    if (AI_teams[team].humanControllers > 0 && o.frames < HUMAN_WAIT)
        return 0;
    const WorldPos &at = posOf(player), &ball = BALL_state.pos;
    const WorldPos goal = ownGoal(team);
    if (p.controller < 0 && exact(at, posOf(holder)) <= DEFENDER_REACH && o.frames >= CPU_WAIT) {
        // His distance from the line from the holder to his goal.
        const WorldPos &h = posOf(holder);
        // Doubles, because the products of pitch coordinates below could exceed 32 bits.
        const double lx = (double)goal.x - h.x, lz = (double)goal.z - h.z, len = std::sqrt(lx * lx + lz * lz);
        // Cross product over length gives the distance from the line. With the holder at (0, 0),
        // the goal at (0, -3000) and the defender at (60, -200) it is 60, within the 85 allowed.
        const double off = len > 0 ? std::fabs(((double)at.x - h.x) * lz - ((double)at.z - h.z) * lx) / len : 0;
        if (off <= DEFENDER_LINE) {
            // About 30 draws in 100 give a slide, unless a booking holds him back. The number is
            // drawn first in either case, so the booking does not alter how many random numbers
            // are used.
            const bool slide = (int)(RNG_next() % 100) >= SLIDE_DRAW && !TACKLE_bookedHoldsBack(player);
            TACKLE_start(player, slide ? TACKLE_SLIDING : TACKLE_STANDING);
            return 0;
        }
    }
    // He backs off.
    p.flags &= ~PLAYERFLAG_ACTION_STARTED;
    PLAYER_faceBall(player);
    ACTOR_setDesiredSpeed(p.actor, ACTOR_getSprintSpeed(p.actor), 0);
    // The default is his own position: a human who is not holding the stick stays where he is.
    WorldPos point{at.x, 0, at.z};
    int aim = 0;
    if (p.controller < 0) {
        // The heading runs from his goal to the ball, so the point behind the ball is on the goal
        // side and he stays between the two.
        GEOM_pointBehind(&ball, BACK_OFF, headingFrom(goal, ball), &point);
    } else if (CONTROL_getHeldAim(p.controller, &aim)) {
        GEOM_pointAt(&at, HUMAN_BACK_OFF, aim, &point);
    }
    point.y = 0;
    // Keeps his path from running through the ball on the way to the new spot.
    PLAYER_circleAround(player, &ball, CIRCLE, &point);
    PLAYER_runTo(player, &point);
    return 0;
}

// Finds where he must stand, keeping his present facing, for the animation's first event to meet
// the ball. The drift is the gap between that spot and where he is; frames is the contact frame.
// Returns 0 without a contact event, with his own position, no drift and frames -1.
int PLAYER_animApproachPoint(int player, int anim, int useBallNow, WorldPos *point, int *facing, int32_t *driftX,
                             int32_t *driftZ, int *frames, int *spare)
{
    if (spare)
        *spare = 0;
    if (player < 0 || player >= AI_PLAYERS || !point || !facing || !driftX || !driftZ || !frames)
        return 0;
    const int actor = AI_players[player].actor;
    const WorldPos &at = *ACTOR_getPosition(actor);
    int travel = 0, travelHeading = 0;
    const int contact =
        ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &travelHeading);
    if (contact < 0) {
        *point = WorldPos{at.x, 0, at.z};
        *facing = ACTOR_getFacing(actor);
        *driftX = *driftZ = 0;
        *frames = -1;
        return 0;
    }
    WorldPos ball = BALL_state.pos;
    // A failed prediction falls back to the ball's present position, as useBallNow does outright.
    if (useBallNow || !BALL_getFuturePosition(contact, &ball, nullptr))
        ball = BALL_state.pos;
    const int startHeading = ACTOR_getAnimHeading(anim, 0);
    // The animation's own starting heading is taken off so that it begins along his facing. Facing
    // 200, start 20 and travel heading 50 give a reach along 230 and a play heading of 180.
    const int r = ACTOR_normHeading(ACTOR_getFacing(actor) + travelHeading - startHeading);
    GeomVector along{};
    // What the animation covers by itself; the drift is the rest. If the ball is 300 ahead and the
    // animation reaches 220, he has to stand 80 further forward.
    GEOM_makePolar(travel, r, &along);
    *driftX = ball.x - at.x - along.dx;
    *driftZ = ball.z - at.z - along.dz;
    *facing = ACTOR_getFacing(actor) - startHeading;
    *point = WorldPos{at.x + *driftX, 0, at.z + *driftZ};
    *frames = contact;
    return 1;
}
