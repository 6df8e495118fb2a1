// Positional open-play actions: the formation place, watching the ball,
// defending the position, positioning by possession, the face-off after a
// tackle, and the swerve flags.
#include "match/player/playerpos.h"

#include <algorithm>
#include <cstdlib>

#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/geom.h"
#include "match/pitch.h"
#include "match/player/keeper.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/restart.h"
#include "match/rules/team.h"
#include "shell/options.h"

namespace {

constexpr int WATCH_TICKS = 60;
constexpr int32_t HALFWAY_MARGIN = 32;    // a human at a kick-off stays this far inside his half
constexpr int32_t SUPPORT_NEAR = 320;     // a holder this near his place draws the player to the holder's
// Covering: a defender with nobody to mark, this near an opponent who has
// kept the ball this long, closes half the way from his place to the ball,
// but no nearer to it than COVER_NEAREST.
constexpr int32_t COVER_RANGE = 20 * 48;
constexpr uint32_t COVER_HOLD_TICKS = 120;
constexpr int32_t COVER_NEAREST = 4 * 48;
constexpr int32_t SWERVE_RANGE = 112;
constexpr int SWERVE_HOLD_TICKS = 15;
constexpr int SWERVE_MIN_ANGLE = 28, SWERVE_MAX_ANGLE = 484;
constexpr int32_t SWERVE_CLEAR_OWN = 176;   // the carrier's flags go when nobody is nearer
constexpr int32_t SWERVE_CLEAR_OTHER = 177; // an opponent's flags go when nobody is this near
constexpr int32_t SWERVE_BALL_RANGE = 144;
constexpr int32_t REACTION_FAR = 80, REACTION_NEAR = 40, REACTION_STEP = 48;
constexpr int32_t REACTION_BREAK = 144;
// The animations a restart reaction follows on, and their flag sets.
constexpr int ANIM_RESTART_REACT_A = 44, ANIM_RESTART_REACT_B = 45;
constexpr uint32_t REACT_SET_A = 256, REACT_SET_B = 512;
constexpr int ANIM_FORMATION_TURN = 79, ANIM_FORMATION_TURN_ON = 80;

// Face-off steps (subStep of ACTION_TACKLE_REACTION).
enum { REACT_START = 0, REACT_ANIM = 1, REACT_END = 2, REACT_APPROACH = 3 };

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
bool inPlay() { return AI_state.playState == PLAYSTATE_IN_PLAY; }
int teamOf(int player) { return AI_players[player].team & 1; }

// Falls back to a shared zero point, the middle of the pitch, when the actor has no position, so
// callers need no null test. It returns a reference, not a copy: PLAYER_runTo clamps its argument
// in place, so a position needs copying before it goes there.
const WorldPos &posOf(int player)
{
    static const WorldPos none{};
    const WorldPos *p = ACTOR_getPosition(AI_players[player].actor);
    return p ? *p : none;
}

bool standing(int player) { return ACTOR_getSpeed(AI_players[player].actor) <= 0; }
bool underScript(int player) { return PLAYER_getScriptState(player) == SCRIPTHOOK_NOW; }

// The depth sign of the goal line a team defends.
int ownEndSign(int team)
{
    // The side indexes the goal line, so the sign follows the end the team has now; masking with 1
    // keeps the index within the two ends.
    const int32_t z = PITCH_geometry.goalLineZ[AI_teams[team].side & 1];
    return (z > 0) - (z < 0);
}

// The halfway line belongs to neither half: z 0 gives false for both teams.
bool inOwnHalf(int team, int32_t z) { return ownEndSign(team) < 0 ? z < 0 : z > 0; }

// The frame count restarts with each step, so it measures time within the step and not within the
// whole action.
void setStep(AIPlayer &p, int step)
{
    p.subStep = step;
    p.frames = 0;
}

// PLAYER_runTo clamps only in play and at free kicks; clamping here first keeps the point on the
// pitch in the other play states too. The point comes by value, so the caller's own copy stays as
// it was.
void runToClamped(int player, WorldPos t)
{
    PITCH_clampToField(&t);
    PLAYER_runTo(player, &t);
}

// Human steering: a controlled player runs to his aim point.
void humanSteer(int player)
{
    AIPlayer &p = AI_players[player];
    const int s = AI_state.playState;
    // Dropped before the early return, so the flag stays set only when an aim point was really
    // ordered in this step.
    p.flags &= ~PLAYERFLAG_HUMAN_STEERING;
    // A negative controller means a computer player. At penalties, shootout kicks and bookings the
    // stick gives no run order.
    if (p.controller < 0 || s == PLAYSTATE_PENALTY_KICK || s == PLAYSTATE_SHOOTOUT_KICK || s == PLAYSTATE_BOOKING)
        return;
    WorldPos aim;
    PLAYER_stickAimPoint(player, &aim);
    PLAYER_runTo(player, &aim);
    p.flags |= PLAYERFLAG_HUMAN_STEERING;
}

// The given speed is only the starting value; PLAYER_formationSpeed turns it into the jog that the
// actor is told to reach.
void setFormationSpeed(int player, Fixed from)
{
    const int actor = AI_players[player].actor;
    ACTOR_setDesiredSpeed(actor, PLAYER_formationSpeed(player, from), 0);
}

// Height is dropped, so distances and headings are taken to the point on the ground under the
// ball.
void ballPos(WorldPos *out)
{
    *out = WorldPos{BALL_state.pos.x, 0, BALL_state.pos.z};
}

// Clears one swerve flag; a standing player (or one in a face-off) in a
// one-shot animation goes back to his locomotion.
void clearSwerveFlag(int player, uint32_t flag)
{
    const AIPlayer &p = AI_players[player];
    // Without the flag nothing happens at all; otherwise repeated calls would keep restarting the
    // locomotion of a player in some unrelated one-shot animation.
    if (!(ACTOR_getFlags(p.actor) & flag))
        return;
    ACTOR_clearFlags(p.actor, flag);
    if ((standing(player) || p.action == ACTION_TACKLE_REACTION) && ACTOR_inOneShot(p.actor))
        ACTOR_restartLoco(p.actor);
}

bool hasSwerve(int player) { return (ACTOR_getFlags(AI_players[player].actor) & ACTORFLAG_SWERVES) != 0; }

// The opponent clear on goal whose run a back-line player cuts off.
void cutOffBreakaway(int player)
{
    const AIPlayer &p = AI_players[player];
    const AITeam &opp = AI_teams[AI_teams[teamOf(player)].opponent & 1];
    const int runner = opp.slots[ROLE_BREAKAWAY];
    // Applies only while the same opponent fills both the breakaway and the front runner slot, and
    // only to players whose lineKey is 1.
    if (!validPlayer(runner) || opp.slots[ROLE_FRONT_RUNNER] != runner || p.lineKey != 1)
        return;
    const int marked = p.markTarget;
    if (validPlayer(marked)) {
        const WorldPos &m = posOf(marked);
        // The marked man is out of his own half and in a penalty area, so he is in the area this
        // player defends: leaving him for the runner would free him there.
        if (!inOwnHalf(teamOf(marked), m.z) && PITCH_inPenaltyArea(&m))
            return;
    }
    const int actor = p.actor;
    // Halfway between his run speed and his present speed, which allows for a player who still has
    // to get going: with a run speed of 6.0 and a present speed of 2.0 the meeting point is worked
    // out for 4.0.
    const Fixed speed = (ACTOR_getRunSpeed(actor) + ACTOR_getSpeed(actor)) / 2;
    WorldPos ball;
    ballPos(&ball);
    const AIPlayer &r = AI_players[runner];
    WorldPos meet;
    // The moving point starts at the ball but travels at the runner's velocity, as if he carried
    // it along. A negative result means no meeting point inside the pitch bounds, and the fallback
    // below is used.
    if (PLAYER_interceptPoint(&posOf(player), speed, &ball, ACTOR_getVelocityX(r.actor), ACTOR_getVelocityZ(r.actor),
                              PITCH_geometry.halfWidth, PITCH_geometry.halfLength, &meet) >= 0) {
        PLAYER_setRunTarget(player, &meet);
        return;
    }
    // Half way between the ball and x 0 on his own goal line. With the ball at x 200, z 100 and
    // the goal line at z 900 he runs to x 100, z 500.
    WorldPos mid{ball.x / 2, 0, (PITCH_geometry.goalLineZ[AI_teams[teamOf(player)].side & 1] + ball.z) / 2};
    PLAYER_runTo(player, &mid);
}

// The cover point of a defender with nobody to mark: while an opponent
// out in the field has kept the ball at his feet for a while within
// COVER_RANGE of him, the defender closes the space around the ball from
// his own side of it (his place f, pulled half way toward the ball but no
// nearer than COVER_NEAREST), so he follows the holder's every move
// rather than standing in a place the ball no longer moves.
bool coverPoint(int player, const WorldPos &f, WorldPos *out)
{
    const int holder = BALL_getHolder();
    // The tests must come before any geometry: a loose ball has no valid holder, and teamOf
    // indexes the player table with it. Possession of exactly COVER_HOLD_TICKS and a distance of
    // exactly COVER_RANGE both still count.
    if (!inPlay() || !validPlayer(holder) || teamOf(holder) == teamOf(player) || !AI_players[holder].isOutfield ||
        AI_state.possessionTicks < COVER_HOLD_TICKS || PLAYER_distanceToBall(player) > COVER_RANGE)
        return false;
    WorldPos ball;
    ballPos(&ball);
    const int32_t dx = f.x - ball.x, dz = f.z - ball.z;
    const int32_t d = MATH_fixlength(dx, dz);
    // A place already this near the ball needs no pull, and the return also keeps a zero distance
    // out of the division below.
    if (d <= COVER_NEAREST)
        return false;
    // The distance from the ball that remains after the pull. A place 600 away gives 300, a factor
    // of 0.5; one 300 away would give 150, so the minimum of 192 applies and the factor is 0.64.
    const int32_t keep = std::max(d / 2, COVER_NEAREST);
    const Fixed k = MATH_fixdiv(keep, d);
    const WorldPos t{ball.x + MATH_fixmul(dx, k), 0, ball.z + MATH_fixmul(dz, k)};
    // The pull can carry the point past the onside line, so the limit is applied again although
    // the place itself had already been through it.
    PLAYER_limitToOnside(player, &t, out);
    out->y = 0;
    return true;
}

// Holding the place while the opponents have the ball.
void defendPosition(int player)
{
    AIPlayer &p = AI_players[player];
    const int s = AI_state.playState;
    // Nobody is marked while a goalkeeper has the ball in his hands.
    const int holder = BALL_getHolder();
    const bool keeperHasIt = validPlayer(holder) && KEEPER_holdsBallSafe(holder);
    // At period starts, kick-offs and goal kicks he goes to his place even with a mark target set.
    if (validPlayer(p.markTarget) && s != PLAYSTATE_PERIOD_START && s != PLAYSTATE_KICK_OFF &&
        s != PLAYSTATE_GOAL_KICK && !keeperHasIt) {
        PLAYER_actMark(player);
    } else {
        WorldPos f, held, cover;
        // Without a formation place no run order is given here, but the breakaway check and the
        // speed below still apply.
        if (PLAYER_onsideFormationTarget(player, &f)) {
            if (coverPoint(player, f, &cover)) {
                PLAYER_runTo(player, &cover);
            } else {
                const WorldPos &at = posOf(player);
                PLAYER_limitToOnside(player, &at, &held);
                held.y = 0;
                // An unchanged z means the limit left his present position alone, so he may simply
                // run to his place. A changed z means he stands beyond the line; the branches
                // below then choose between his place and the onside point by which has the
                // greater z, a test that turns round with the team's side.
                if (held.z == at.z) {
                    WorldPos again;
                    PLAYER_limitToOnside(player, &f, &again);
                    again.y = 0;
                    PLAYER_runTo(player, &again);
                } else if ((AI_teams[teamOf(player)].side & 1) ? f.z - held.z >= 0 : f.z - held.z < 0) {
                    // A temporary target is not clamped to the pitch, unlike the orders in the
                    // other branches.
                    PLAYER_setRunTarget(player, &f);
                } else {
                    if (std::abs(f.x) > std::abs(held.z) / 2)
                        held.x = f.x;
                    PLAYER_runTo(player, &held);
                }
            }
        }
    }
    // Comes after the marking or place order, so that when a breakaway has to be cut off, that run
    // is the last one ordered.
    cutOffBreakaway(player);
    // Set on every path through the method, marking and cutting off included.
    setFormationSpeed(player, ACTOR_getSprintSpeed(p.actor));
}

// Positioning by possession: with the ball, toward a team-mate holder's
// place when he is near the player's own.
void supportPosition(int player)
{
    WorldPos t;
    if (!PLAYER_onsideFormationTarget(player, &t))
        return;
    const int holder = BALL_getHolder();
    if (validPlayer(holder) && holder != player && teamOf(holder) == teamOf(player)) {
        const WorldPos &h = posOf(holder);
        WorldPos t2;
        // The distance runs from the holder to this player's place, not to the player himself, so
        // the choice does not change merely because he is still on his way there.
        if (GEOM_approxLength(h.x - t.x, h.z - t.z) < SUPPORT_NEAR && PLAYER_onsideFormationTarget(holder, &t2)) {
            const int32_t dx = t2.x - t.x, dz = t2.z - t.z;
            const int32_t d = MATH_fixlength(dx, dz);
            // Limits how far he is drawn from his own place. If the holder's place is twice the
            // reach away, the factor is one half and he goes to the midpoint. Below the limit he
            // goes all the way to the holder's place.
            if (d > PLAYER_SUPPORT_REACH) {
                const Fixed f = MATH_fixdiv(PLAYER_SUPPORT_REACH, d);
                t2 = WorldPos{t.x + MATH_fixmul(dx, f), 0, t.z + MATH_fixmul(dz, f)};
            }
            PLAYER_runTo(player, &t2);
            return;
        }
    }
    PLAYER_runTo(player, &t);
}

} // namespace

// Returns 0 and leaves out untouched when the player is invalid or has no formation target, so
// callers must test the result before using the point.
int PLAYER_onsideFormationTarget(int player, WorldPos *out)
{
    WorldPos t;
    if (!validPlayer(player) || !FORMATION_getTarget(player, &t))
        return 0;
    PLAYER_limitToOnside(player, &t, out);
    out->y = 0;
    return 1;
}

void PLAYER_adjustHumanRestartTarget(int player, WorldPos *point)
{
    if (!validPlayer(player) || !point || inPlay())
        return;
    const AIPlayer &p = AI_players[player];
    // Only a human with no aim is adjusted. Once either aim component is set the point stays as he
    // steered it, and the kick-off limit below is passed over as well.
    if (p.controller < 0 || p.aimX != 0 || p.aimZ != 0)
        return;
    const int s = AI_state.playState;
    if (s == PLAYSTATE_KICK_OFF && (AI_state.flags & MATCHFLAG_RESTART_SETUP)) {
        PLAYER_onsideFormationTarget(player, point);
    } else if ((s == PLAYSTATE_GOAL_KICK || s == PLAYSTATE_FREE_KICK) && AI_state.plannedReceiver != player) {
        // The source is copied because the limited result is written back into the same point.
        const WorldPos in = *point;
        PLAYER_limitToOnside(player, &in, point);
    }
    if (s == PLAYSTATE_KICK_OFF) {
        const int own = ownEndSign(teamOf(player));
        // Pulls a point in the wrong half, or too near the halfway line, back into his own.
        // Defending the negative end, z 10 and z -20 both become -32, while z -50 stays.
        if (own < 0 && point->z > -HALFWAY_MARGIN)
            point->z = -HALFWAY_MARGIN;
        else if (own > 0 && point->z < HALFWAY_MARGIN)
            point->z = HALFWAY_MARGIN;
        WorldPos ball;
        ballPos(&ball);
        ACTOR_faceTowards(p.actor, &ball);
    }
}

// Returns 1 when the player is free to go on with his action and 0 while he is held, in which case
// he has been sent to his formation place if he has one.
int PLAYER_holdRestartPlace(int player, WorldPos *point)
{
    if (!validPlayer(player))
        return 1;
    AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    const WorldPos &at = posOf(player);
    const bool clearance = (AI_state.flags & MATCHFLAG_RESTART_CLEARANCE) != 0;
    bool hold = true;
    switch (AI_state.playState) {
    case PLAYSTATE_KICK_OFF:
        // Standing exactly on the halfway line counts as outside his half. The frame count is
        // cleared whenever he stands correctly, so the hold limit below measures only the time he
        // has been out of place.
        hold = !inOwnHalf(team, at.z) || (clearance && !PLAYER_isClearOfRestart(&at));
        if (!hold)
            p.frames = 0;
        break;
    case PLAYSTATE_THROW_IN:
    case PLAYSTATE_CORNER_KICK:
    case PLAYSTATE_FREE_KICK:
        // Only the side not taking the restart is moved away, and only while clearance is asked
        // for.
        hold = (AI_state.restartTeam & 1) != team && clearance && !PLAYER_isClearOfRestart(&at);
        break;
    case PLAYSTATE_GOAL_KICK:
    case PLAYSTATE_PENALTY_KICK:
    case PLAYSTATE_SHOOTOUT_KICK: {
        const int32_t spotZ = BALL_state.restartSpot.z;
        // Holds players of either team who are in the same penalty area as the restart spot. The
        // signs of z tell the two areas apart; a z of 0 belongs to neither end and never holds.
        hold = PITCH_inPenaltyArea(&at) && ((at.z > 0) == (spotZ > 0)) && at.z != 0 && spotZ != 0;
        break;
    }
    default:
        hold = false;
        p.frames = 0;
        break;
    }
    // A way out for a player who cannot reach a proper place: after the limit he is released
    // wherever he stands, so the hold cannot last for ever.
    if (p.frames > PLAYER_RESTART_HOLD_LIMIT)
        hold = false;
    if (!hold) {
        p.flags &= ~PLAYERFLAG_RESTART_MARK;
        return 1;
    }
    p.flags |= PLAYERFLAG_RESTART_MARK;
    WorldPos t;
    if (PLAYER_onsideFormationTarget(player, &t)) {
        PLAYER_runTo(player, &t);
        // Copied after the run order, so the caller receives the point as PLAYER_runTo left it,
        // including any clamping.
        if (point)
            *point = t;
    }
    return 0;
}

// Flags the carrier, not the first player, who is the opponent he has to get round. Returns true
// only when a flag was set.
bool PLAYER_setSwerveFlag(int passer, int carrier)
{
    if (!inPlay() || !validPlayer(passer) || !validPlayer(carrier))
        return false;
    const AIPlayer &b = AI_players[carrier];
    // The carrier must be moving and have settled possession; a player still receiving a pass does
    // not qualify.
    if (standing(carrier) || b.action == ACTION_AWAIT_PASS ||
        AI_teams[teamOf(carrier)].slots[ROLE_PASS_RECEIVER] == carrier || BALL_getHolder() != carrier ||
        AI_state.possessionTicks < (uint32_t)SWERVE_HOLD_TICKS || teamOf(passer) == teamOf(carrier))
        return false;
    const WorldPos &pa = posOf(passer), &pb = posOf(carrier);
    const int32_t dx = pa.x - pb.x, dz = pa.z - pb.z;
    // The products are widened to 64 bits before they are added, so distant players cannot
    // overflow the sum. A distance of exactly 112 still passes.
    if (MATH_isqrt64((uint64_t)((int64_t)dx * dx + (int64_t)dz * dz)) > (uint64_t)SWERVE_RANGE)
        return false;
    const int h = MATH_atan2(dx, dz);
    const int d = ACTOR_normHeading(ACTOR_getTargetHeading(b.actor) - h);
    // The angle lies between where the carrier is heading and the opponent. Nearly straight at him
    // or nearly straight away leaves no clear side to swerve to. A target heading of 100 with the
    // opponent at 60 gives 40, so the left flag; an opponent at 80 gives 20 and no flag.
    if (std::abs(d) < SWERVE_MIN_ANGLE || std::abs(d) > SWERVE_MAX_ANGLE)
        return false;
    ACTOR_setFlags(b.actor, d > 0 ? ACTORFLAG_SWERVE_LEFT : ACTORFLAG_SWERVE_RIGHT);
    return true;
}

void PLAYER_clearSwerve(int player)
{
    if (!validPlayer(player))
        return;
    clearSwerveFlag(player, ACTORFLAG_SWERVE_LEFT);
    clearSwerveFlag(player, ACTORFLAG_SWERVE_RIGHT);
}

void PLAYER_updateSwerves(int player)
{
    if (!validPlayer(player))
        return;
    const int own = teamOf(player), opp = AI_teams[own].opponent & 1;
    // Starts at the far value so that the distance is defined even if the search finds nobody.
    int32_t d = TEAM_FAR;
    if (hasSwerve(player)) {
        TEAM_findNearestToPoint(&posOf(player), opp, 0, &d);
        // With whole distances this agrees with the opponents' test below: both keep the flags at
        // 176 and drop them at 177. Flags are set within 112, and the gap stops them flickering at
        // the edge.
        if (d > SWERVE_CLEAR_OWN)
            PLAYER_clearSwerve(player);
    }
    const AITeam &o = AI_teams[opp];
    // The count is kept within the slot array, so a bad value cannot send the loop past its end.
    const int n = o.playerCount < 0 ? 0 : o.playerCount > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : o.playerCount;
    for (int k = 0; k < n; k++) {
        const int q = o.slots[k];
        if (!validPlayer(q))
            continue;
        if (hasSwerve(q)) {
            d = TEAM_FAR;
            TEAM_findNearestToPoint(&posOf(q), own, 0, &d);
            if (d >= SWERVE_CLEAR_OTHER)
                PLAYER_clearSwerve(q);
            // An opponent who had flags is only checked for clearing; he is not also considered as
            // a challenger in the same pass.
            continue;
        }
        const bool keeper = !AI_players[q].isOutfield;
        if (inPlay()) {
            if (standing(q)) {
                PLAYER_clearSwerve(q);
                continue;
            }
            if (keeper || PLAYER_distanceToBall(q) >= SWERVE_BALL_RANGE)
                continue;
            // The first opponent who causes a swerve settles it. Going on could let one on the
            // other side set the opposite flag as well.
            if (PLAYER_setSwerveFlag(q, player))
                return;
        } else {
            if (!standing(q) || keeper)
                continue;
            PLAYER_setSwerveFlag(player, q);
        }
    }
}

bool PLAYER_restartReactionAnim(int player)
{
    if (!validPlayer(player))
        return false;
    const int s = AI_state.playState;
    if (s != PLAYSTATE_CORNER_KICK && s != PLAYSTATE_FREE_KICK)
        return false;
    const int actor = AI_players[player].actor;
    const int anim = ACTOR_getAnim(actor);
    if (anim != ANIM_RESTART_REACT_A && anim != ANIM_RESTART_REACT_B)
        return false;
    // Each of the two animations has its own set to pick a follow-on from.
    const int react = ACTOR_pickTackledAnim(anim == ANIM_RESTART_REACT_A ? REACT_SET_A : REACT_SET_B);
    if (react > 0)
        ACTOR_playAnimFacing(actor, react, nullptr, 0, 0);
    // True means one of the two animations was running, even if the pick found nothing to play
    // after it.
    return true;
}

// Wall members trade one of the larger bits for bit 1. Class 0 gives 20, or 5 in the wall; class 1
// gives 36 or 5; class 2 gives 324 or 261; any other class gives 580 or 517.
uint32_t PLAYER_reactionFlagSet(int relativeClass, bool wallMember)
{
    const uint32_t c = wallMember ? 1 : 0;
    uint32_t set;
    switch (relativeClass) {
    case 0: set = c ? 4 : 20; break;
    case 1: set = c ? 4 : 36; break;
    case 2: set = 324 - 64 * c; break;
    default: set = 580 - 64 * c; break;
    }
    return set + c;
}

int32_t PLAYER_actTakePosition(int player)
{
    if (!validPlayer(player))
        return 0;
    PLAYER_faceBall(player);
    humanSteer(player);
    // In play, or once the restart is being set up, the formation action takes over. Until then
    // only computer players are sent to their places here, since humanSteer has already dealt with
    // the others.
    if (inPlay())
        return PLAYER_setAction(player, ACTION_FORMATION, 0, 0, 0, 0);
    if (AI_state.flags & MATCHFLAG_RESTART_SETUP)
        return PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
    WorldPos t;
    if (AI_players[player].controller >= 0 || !PLAYER_onsideFormationTarget(player, &t))
        return 0;
    runToClamped(player, t);
    return 0;
}

int32_t PLAYER_actWatchBall(int player)
{
    if (!validPlayer(player))
        return 0;
    WorldPos ball;
    ballPos(&ball);
    ACTOR_faceTowards(AI_players[player].actor, &ball);
    humanSteer(player);
    // After the wait he goes on to take his position, and that action in turn hands him to the
    // formation action when play allows.
    if (AI_players[player].frames >= WATCH_TICKS)
        PLAYER_setAction(player, ACTION_TAKE_POSITION, 1, 0, 0, 0);
    return 0;
}

int32_t PLAYER_actDefendPosition(int player)
{
    if (validPlayer(player))
        defendPosition(player);
    return 0;
}

int32_t PLAYER_actFormation(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    // The turn is carried on by its second animation, and nothing else is done in this step so
    // that no run order interferes with it.
    if (ACTOR_getAnim(actor) == ANIM_FORMATION_TURN) {
        ACTOR_playAnimFacing(actor, ANIM_FORMATION_TURN_ON, nullptr, 0, 0);
        return 0;
    }
    PLAYER_faceBall(player);
    p.flags &= ~PLAYERFLAG_HUMAN_STEERING;
    const int s = AI_state.playState;
    if (s == PLAYSTATE_IN_PLAY && PLAYER_inPenaltyPractice()) {
        // A copy of his own position, because PLAYER_runTo may alter the point; running to where
        // he already is keeps him in place.
        WorldPos here = posOf(player);
        PLAYER_runTo(player, &here);
        return 0;
    }
    if (s != PLAYSTATE_IN_PLAY && p.controller < 0)
        PLAYER_updateSwerves(player);
    if ((AI_state.flags & MATCHFLAG_RESTART_SETUP) && !PLAYER_holdRestartPlace(player, nullptr)) {
        // While held he jogs from his current desired speed, not from the sprint speed used below.
        setFormationSpeed(player, ACTOR_getDesiredSpeed(actor));
        return 0;
    }
    setFormationSpeed(player, ACTOR_getSprintSpeed(actor));

    // At penalties and shootout kicks human players drop to the branch below and go to their
    // places like the computer's.
    if (p.controller >= 0 && s != PLAYSTATE_PENALTY_KICK && s != PLAYSTATE_SHOOTOUT_KICK) {
        if (s == PLAYSTATE_BOOKING)
            return 0;
        WorldPos aim;
        PLAYER_stickAimPoint(player, &aim);
        p.flags |= PLAYERFLAG_HUMAN_STEERING;
        // The restart rules move the point first and the clamp comes last, so the final target is
        // on the pitch whatever they did.
        if (s != PLAYSTATE_IN_PLAY)
            PLAYER_adjustHumanRestartTarget(player, &aim);
        runToClamped(player, aim);
    } else {
        switch (s) {
        case PLAYSTATE_IN_PLAY:
            if (standing(player))
                PLAYER_clearSwerve(player);
            [[fallthrough]];
        case PLAYSTATE_THROW_IN:
        case PLAYSTATE_CORNER_KICK:
        case PLAYSTATE_GOAL_KICK:
        case PLAYSTATE_FREE_KICK:
            if (RESTART_getPossessionTeam() != teamOf(player))
                defendPosition(player);
            else
                supportPosition(player);
            break;
        default: {
            WorldPos t;
            if (PLAYER_onsideFormationTarget(player, &t))
                PLAYER_runTo(player, &t);
            break;
        }
        }
    }
    // Given after the orders above, so in a shootout the formation place also replaces a human's
    // aim.
    if (AI_clock.periodKind == PERIOD_SHOOTOUT) {
        WorldPos t;
        if (PLAYER_onsideFormationTarget(player, &t))
            runToClamped(player, t);
    }
    return 0;
}

int32_t PLAYER_actTackleReaction(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int slot = p.actionParam1;
    const AITeam &oppTeam = AI_teams[AI_teams[teamOf(player)].opponent & 1];
    // The action's first parameter is a slot in the opposing team, not a player number. A slot
    // outside 0 to 10 or an empty one ends the action at once.
    const int opp = slot >= 0 && slot <= 10 ? oppTeam.slots[slot] : AI_NONE;
    if (!validPlayer(opp)) {
        PLAYER_endAction(player);
        return 0;
    }
    const int actor = p.actor;
    const bool human = p.controller >= 0;
    const int32_t apart = CONTACT_getPlayerDistance(player, opp);

    if (p.subStep == REACT_START) {
        if (!inPlay())
            p.flags &= ~PLAYERFLAG_RESTART_MARK;
        const bool wall = (p.flags & PLAYERFLAG_WALL_MEMBER) != 0;
        const uint32_t set = PLAYER_reactionFlagSet(PLAYER_relativeSide(player, opp, PLAYER_NO_HEADING), wall);
        const WorldPos &at = posOf(player);
        // He moves only when the opponent stands still, as a moving one would change the gap
        // anyway; wall members keep their place. Distances from 40 to 80 go straight to the
        // animation.
        if (!wall && standing(opp) && (apart > REACTION_FAR || apart < REACTION_NEAR)) {
            // Step up to the opponent, or back off him, before the face-off.
            GeomVector v;
            WorldPos to;
            if (apart > REACTION_FAR) {
                // One step of 48 toward the opponent. From 200 apart he comes to 152, then 104,
                // then 56, returning to the start step after each stop, until the gap is within
                // 80.
                GEOM_makePolar(REACTION_STEP, CONTACT_getPlayerAngle(player, opp), &v);
                to = WorldPos{at.x + v.dx, 0, at.z + v.dz};
            } else {
                const WorldPos &o = posOf(opp);
                // Measured from the opponent, so he ends 48 from him on his own side, inside the
                // accepted band.
                GEOM_makePolar(REACTION_STEP, CONTACT_getPlayerAngle(opp, player), &v);
                to = WorldPos{o.x + v.dx, 0, o.z + v.dz};
            }
            PLAYER_runTo(player, &to);
            setStep(p, REACT_APPROACH);
            return 0;
        }
        const int anim = ACTOR_pickTackledAnim(set);
        if (anim > 0)
            ACTOR_playAnimFacing(actor, anim, nullptr, 0, 0);
        // With no animation to play and no script in control, the face-off finishes in this same
        // step by falling through to the end.
        setStep(p, anim > 0 || underScript(player) ? REACT_ANIM : REACT_END);
        if (p.subStep == REACT_ANIM)
            return 0;
    } else if (p.subStep == REACT_ANIM) {
        if (inPlay() || human || apart > REACTION_BREAK || underScript(player)) {
            setStep(p, REACT_END);
        } else {
            // The second parameter serves as a latch: when the animation has run out the start
            // step is repeated once, and after that he waits here until one of the conditions
            // above ends the face-off.
            if (!ACTOR_inOneShot(actor) && p.actionParam2 == 0) {
                p.actionParam2 = 1;
                setStep(p, REACT_START);
            }
            return 0;
        }
    } else if (p.subStep == REACT_APPROACH) {
        if (inPlay() || human || underScript(player)) {
            setStep(p, REACT_END);
        } else {
            // Standing still counts as arrival too, since a step from far off can stop outside the
            // 40 to 48 band; the start step then measures the gap again.
            if ((apart >= REACTION_NEAR && apart <= REACTION_STEP) || standing(player))
                setStep(p, REACT_START);
            return 0;
        }
    }
    // The face-off is over for both.
    PLAYER_clearSwerve(player);
    // Flags go before the actions end, because clearing restarts the locomotion of a moving player
    // only while his action is still the tackle reaction.
    PLAYER_clearSwerve(opp);
    PLAYER_endAction(player);
    PLAYER_endAction(opp);
    return 0;
}
