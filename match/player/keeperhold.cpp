// The goalkeeper with the ball in his hands and at dead balls (see
// keeperhold.h).
#include "match/player/keeperhold.h"
#include "match/player/keeperpriv.h"

#include <algorithm>
#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpupass.h"
#include "match/player/keeper.h"
#include "match/player/kickreq.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/playerpos.h"
#include "match/player/restarts.h"
#include "match/player/switch.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/practice.h"
#include "match/rules/team.h"
#include "shell/event.h"
#include "shell/options.h"

using namespace keeperpriv;

namespace {

constexpr uint32_t FLAG_CARRY = PLAYERFLAG_ACTION_STARTED; // mirrors the carry flag while he holds
constexpr uint32_t FLAG_HOLDING = 1u << 20;                // a computer keeper holds the ball
constexpr uint32_t ACTOR_HANDS = 0x408;                    // the ball is in his hands
constexpr int MODE_CLASS_PRACTICE = 1;

constexpr int ANIM_TURN_LEFT = 269, ANIM_TURN_RIGHT = 270;
constexpr int ANIM_BALL_TURN_LEFT = 52, ANIM_BALL_TURN_RIGHT = 53;
constexpr int ANIM_DROP_RUNNING = 55, ANIM_DROP_STANDING = 56;
constexpr int ANIM_PENALTY_STANCE = 2;
constexpr int ANIM_PENALTY_LEAN_1 = 551, ANIM_PENALTY_LEAN_2 = 552, ANIM_PENALTY_READY = 553;

// These four are distances in world units. For the computer keeper, 80 is the margin inside his
// area, more than 576 from his line sends him back, and the way back ends 144 in front of it.
constexpr int32_t SHRUNK_AREA = 80;    // he walks in until this far inside his area
constexpr int32_t FAR_FROM_LINE = 576; // beyond it he walks back toward his line
constexpr int32_t WALK_BACK_TO = 144;
// How far his facing may still be off holdFacing, in heading units, for a computer keeper to skip
// the turn or finish it.
constexpr int FACING_NEAR = 72;
// Both are added to AI_clock.matchSeconds, so the deadline runs on the match clock and not on
// frames. A keeper who has to turn gets the longer one.
constexpr int FACE_SECONDS = 15, TURN_SECONDS = 17;
constexpr int32_t CPU_WALK = 48;
constexpr int STICK_TURN = 340;
constexpr int32_t TURN_APPROACH = 96;
constexpr int32_t HUMAN_STEP = 80;
constexpr Fixed DROP_RUNNING_SPEED = 3 * FIXED_ONE;
// The AHEAD distances place the point near which a team-mate is looked for. The STRAIGHT ones are
// how far the ball is aimed along his facing when nobody suits.
constexpr int32_t THROW_AHEAD = 840, THROW_STRAIGHT = 1680, KICK_AHEAD = 1920, KICK_STRAIGHT = 2400;
// The limit applies on either side of his facing, since it is compared with a folded heading
// difference.
constexpr int RECEIVER_CONE = 114;
constexpr int32_t FREE_KICK_SPOT = 48, FREE_KICK_ASIDE = 67, AT_SPOT = 16, SETTLED = 8;

// What a human's buttons chose (MatchState restartRequest).
enum {
    CHOICE_NONE = 0,
    CHOICE_THROW = 1,
    CHOICE_DROP_KICK = KEEPER_CHOICE_DROP_KICK,
    CHOICE_DROP = KEEPER_CHOICE_DROP,
    CHOICE_THROW_A = 12,
    CHOICE_THROW_B = KEEPER_CHOICE_THROW,
    CHOICE_THROW_C = 14,
    CHOICE_THROW_D = 15,
    CHOICE_KICK = 16,
};

// The order matters: KEEPER_actHold compares steps with >=, so the run to the walk target is
// renewed from HOLD_WALK_IN on and the held facing from HOLD_FACE on. A step put in elsewhere
// would change what those tests cover. HOLD_UNUSED has no case of its own and goes through the
// default branch to HOLD_HOLD.
enum { HOLD_ENTRY, HOLD_WALK_IN, HOLD_FACE, HOLD_TURN, HOLD_UNUSED, HOLD_HOLD, HOLD_DISTRIBUTE, HOLD_KICK, HOLD_DROP };

const WorldPos &posOf(int p) { return *ACTOR_getPosition(actorOf(p)); }
bool isHuman(int p) { return AI_players[p].controller >= 0; }
uint32_t now() { return AI_getFrameCount(); }
int32_t goalLineZ(int p) { return sideOf(p) == 0 ? -PITCH_geometry.halfLength : PITCH_geometry.halfLength; }
// Unsigned, so a point behind the goal line counts like one in front of it. inArea keeps the sign
// where that matters.
int32_t depthOf(int p, const WorldPos &at) { return std::abs(at.z - goalLineZ(p)); }
int fieldSign(int p) { return sideOf(p) == 0 ? 1 : -1; }
int headingFrom(const WorldPos &a, const WorldPos &b) { return MATH_atan2(b.x - a.x, b.z - a.z); }
// The size of a turn whichever way it goes. The difference is normalised first, because two
// headings on either side of the wrap would otherwise look almost a full turn apart.
int fold(int h) { return std::abs(ACTOR_normHeading(h)); }
int sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The frame counter restarts with the step, so steps are changed through here and not by writing
// subStep alone.
void nextStep(AIPlayer &p, int step)
{
    p.subStep = step;
    p.frames = 0;
}

// With no options loaded this answers false, so the normal match rules apply.
bool practice()
{
    const GameOptions *o = OPTIONS_getCurrent();
    return o && OPTIONS_getModeClass(o) == MODE_CLASS_PRACTICE;
}

// In his own half of the pitch, inside his penalty area shrunk by `margin`.
bool inArea(int p, const WorldPos &at, int32_t margin)
{
    // Turned by fieldSign, d grows from the goal line into the pitch at both ends. With a goal
    // line at 1000 on side 1, a point at z 900 gives (900 - 1000) * -1 = 100, and one behind the
    // line at 1010 gives -10 and is refused.
    const int32_t d = (at.z - goalLineZ(p)) * fieldSign(p);
    return d >= 0 && d <= PITCH_geometry.boxDepth - margin && std::abs(at.x) <= PITCH_geometry.boxWidth / 2 - margin;
}

// The target is flattened to the ground on a copy, so callers may pass a position that has height.
void runTo(int p, WorldPos at)
{
    at.y = 0;
    PLAYER_runTo(p, &at);
}

// The keeper goes in the first word and the other five stay zero.
void post(int id, int keeper)
{
    int32_t words[6] = {keeper, 0, 0, 0, 0, 0};
    EVENT_post(id, words, (int)sizeof words);
}

// He stands where he is and stops carrying.
void stopping(int keeper)
{
    // The run target, wanted speed and velocity are all reset, so no earlier order carries him on.
    // A one-shot animation still running is cut short too, so a caller that wants one must start
    // it after this call, as dropBall does.
    AIPlayer &p = AI_players[keeper];
    const int actor = actorOf(keeper);
    p.flags &= ~FLAG_CARRY;
    runTo(keeper, posOf(keeper));
    ACTOR_setDesiredSpeed(actor, 0, 0);
    ACTOR_setVelocity(actor, 0, ACTOR_getFacing(actor));
    stateOf(keeper).carrying = 0;
    if (ACTOR_inOneShot(actor))
        ACTOR_restartLoco(actor);
}

// The team-mate nearest the point `ahead` in front of the ball along his
// facing, when his heading from the ball lies within the cone; -1 none.
int mateAhead(int keeper, int32_t ahead, bool dropOutsideCone)
{
    const int team = teamOf(keeper);
    // A team of one has nobody to pass to.
    if (AI_teams[team].playerCount < 2)
        return AI_NONE;
    const int facing = ACTOR_getFacing(actorOf(keeper));
    WorldPos point{};
    // The point is measured from the ball, not from his body, and so is the heading that is tested
    // against the cone.
    GEOM_pointAt(&BALL_state.pos, ahead, facing, &point);
    point.y = 0;
    const int mate = TEAM_findNearestToPoint(&point, team, AI_players[keeper].positionKey, nullptr);
    if (!validPlayer(mate) || mate == keeper)
        return AI_NONE;
    // With the flag off, a mate outside the cone is still returned and the caller has to test the
    // heading itself, as the drop kick does.
    if (dropOutsideCone && fold(headingFrom(BALL_state.pos, posOf(mate)) - facing) > RECEIVER_CONE)
        return AI_NONE;
    return mate;
}

// A human's throw or drop kick (step 6).
void humanDistribution(int keeper)
{
    KeeperState &k = stateOf(keeper);
    AITeam &t = AI_teams[teamOf(keeper)];
    const int actor = actorOf(keeper);
    const int facing = ACTOR_getFacing(actor);
    const int choice = AI_state.restartRequest;
    // The five throw choices are handled alike here. Whatever else brings him to this step becomes
    // a drop kick.
    const bool toThrow = choice == CHOICE_THROW_B || choice == CHOICE_THROW_A || choice == CHOICE_THROW ||
                         choice == CHOICE_THROW_D || choice == CHOICE_THROW_C;
    if (toThrow) {
        k.receiver = mateAhead(keeper, THROW_AHEAD, true);
        WorldPos target{};
        // The receiver is told to trap the ball before it is thrown, and the throw goes to where
        // he stands now. Without a receiver it goes straight along the keeper's facing, and
        // KEEPER_throw cuts the distance if it is too long.
        if (validPlayer(k.receiver)) {
            t.slots[ROLE_PASS_RECEIVER] = k.receiver;
            PLAYER_setAction(k.receiver, ACTION_TRAP_BALL, 0, 0, 0, 0);
            target = posOf(k.receiver);
        } else {
            GEOM_pointAt(&posOf(keeper), THROW_STRAIGHT, facing, &target);
        }
        KEEPER_throw(keeper, &target);
        return;
    }
    int r = mateAhead(keeper, KICK_AHEAD, false);
    // A mate outside the cone is dropped altogether, and the ball goes straight ahead rather than
    // to somebody well off to the side.
    if (!validPlayer(r) || fold(headingFrom(BALL_state.pos, posOf(r)) - facing) > RECEIVER_CONE) {
        k.receiver = AI_NONE;
        KEEPER_dropKick(keeper, AI_NONE);
        return;
    }
    const WorldPos &rp = posOf(r);
    // A mate closer to the ball than half the pitch length is replaced by what the directional
    // search along his facing finds. If that finds nobody, KEEPER_dropKick treats the invalid
    // receiver as a straight kick.
    if (GEOM_approxLength(rp.x - BALL_state.pos.x, rp.z - BALL_state.pos.z) < PITCH_geometry.halfLength)
        r = PLAYER_findTargetInDirection(&BALL_state.pos, keeper, facing, teamOf(keeper), 2, 0);
    k.receiver = r;
    KEEPER_dropKick(keeper, r);
}

// The ball drops to his feet (step 5 to step 8).
int32_t dropBall(int keeper)
{
    AIPlayer &p = AI_players[keeper];
    const int actor = actorOf(keeper);
    // The animation must be picked before stopping() is called, because that sets his velocity to
    // zero and the running drop could not be chosen afterwards.
    const int anim = ACTOR_getSpeed(actor) <= DROP_RUNNING_SPEED ? ANIM_DROP_STANDING : ANIM_DROP_RUNNING;
    stopping(keeper);
    ACTOR_playAnimFacing(actor, anim, nullptr, 0, 0);
    const int end = ACTOR_getAnimEventEnd(anim);
    // The tick at which the animation's event ends. A negative end counts as zero, so the stored
    // tick is not in the past.
    p.actionParam1 = (int32_t)now() + (end > 0 ? end : 0);
    nextStep(p, HOLD_DROP);
    return 0;
}

// A human's turn with the ball, or his walk along the held aim (step 5).
// 1 when he turns.
bool humanMoves(int keeper)
{
    AIPlayer &p = AI_players[keeper];
    KeeperState &k = stateOf(keeper);
    const int actor = actorOf(keeper);
    const int facing = ACTOR_getFacing(actor);
    int stick = 0;
    // A stick pointing more than 340 heading units away from his facing asks for a turn with the
    // ball. While a one-shot animation runs no new turn starts, and the code goes on to the
    // walking part.
    if (CONTROL_getStickHeading(p.controller, &stick) && fold(stick - facing) > STICK_TURN &&
        !ACTOR_inOneShot(actor)) {
        const int anim = ACTOR_normHeading(stick) > facing ? ANIM_BALL_TURN_RIGHT : ANIM_BALL_TURN_LEFT;
        WorldPos point{};
        int heading = 0, frames = 0, spare = 0;
        int32_t dx = 0, dz = 0;
        PLAYER_animApproachPoint(keeper, anim, 1, &point, &heading, &dx, &dz, &frames, &spare);
        // The turn has to begin where its animation fits the ball. If that place is more than 96
        // away he sprints there first, and a later call tries again; otherwise he becomes the
        // carrier and the turn plays at once.
        if (GEOM_approxLength(dx, dz) > TURN_APPROACH) {
            ACTOR_setDesiredSpeed(actor, ACTOR_getSprintSpeed(actor), 0);
            PLAYER_runTo(keeper, &point);
            PLAYER_setRunTarget(keeper, &point);
        } else {
            BALL_state.carrier = keeper;
            ACTOR_playAnim(actor, anim, heading, nullptr, 0, 1);
        }
        return true;
    }
    // FLAG_HOLDING belongs to a computer keeper, so it is cleared here in case it was set before a
    // human took him over.
    p.flags &= ~FLAG_HOLDING;
    ACTOR_setFlags(actor, ACTOR_HANDS);
    int aim = 0;
    const WorldPos at = posOf(keeper);
    // The aim turns him in any case, but he walks only if the point 80 ahead is still in his
    // penalty area. At the edge he therefore stops and can go on turning, and does not carry the
    // ball out in his hands.
    if (CONTROL_getHeldAim(p.controller, &aim)) {
        ACTOR_setDesiredHeading(actor, aim);
        k.carrying = 0;
        WorldPos step{};
        GEOM_pointAt(&at, HUMAN_STEP, aim, &step);
        step.y = 0;
        if (inArea(keeper, step, 0)) {
            // He speeds up by at most 0.4 of a fixed-point unit per call, up to 0.2 above his run
            // speed. At speed 2.0 the next wanted speed is 2.4, unless the cap is lower.
            const Fixed speed = std::min(ACTOR_getSpeed(actor) + FIXED_ONE * 2 / 5,
                                         ACTOR_getRunSpeed(actor) + FIXED_ONE / 5);
            ACTOR_setDesiredSpeed(actor, speed, 0);
            ACTOR_moveTo(actor, &step);
            return false;
        }
        ACTOR_moveTo(actor, &at);
        return false;
    }
    ACTOR_moveTo(actor, &at);
    ACTOR_setDesiredHeading(actor, facing);
    k.carrying = 0;
    return false;
}

} // namespace

// Resets the holding and distribution fields of the keeper states. penaltyWord is not among them
// and keeps its value.
void KEEPER_clearDistribution()
{
    for (KeeperState &k : KEEPER_states) {
        k.carrying = k.spotSet = k.walked = 0;
        k.deadline = 0;
        k.holdFacing = 0;
        k.lastPos = k.walkTarget = WorldPos{};
        k.receiver = AI_NONE;
    }
}

// Run step by step while he has the ball in his hands. The first part checks that he still has it
// and renews his orders, then the loop runs the current step. A break from the switch leaves the
// loop and reaches the distance count at the end, continue runs the next step in the same call,
// and a return skips the count.
int32_t KEEPER_actHold(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    KeeperState &k = stateOf(keeper);
    const int actor = actorOf(keeper);
    const bool human = isHuman(keeper);
    // In the drop step the ball is on its way out of his hands, so the possession test must not
    // run then; it would end the action before the release is finished.
    if (p.subStep != HOLD_DROP) {
        // An animation's contact event drops the ball-control link; a ball in
        // his hands keeps it.
        if (BALL_getHolder() == keeper && (BALL_state.flags & BALLFLAG_AT_FEET) && BALL_state.carrier == AI_NONE)
            BALL_state.carrier = keeper;
        KEEPER_keepBallInHands(keeper);
        // He has lost the ball, so the action ends. Only a loss in HOLD_HOLD also closes the hold
        // and reports the restart as taken. The step is noted before PLAYER_endAction, so nothing
        // done there can change the answer.
        if (BALL_getHolder() != keeper || BALL_state.carrier != keeper) {
            k.receiver = AI_NONE;
            const bool taken = p.subStep == HOLD_HOLD;
            PLAYER_endAction(keeper);
            if (taken) {
                KEEPER_endHold(keeper);
                EVENT_post(EVENT_RESTART_TAKEN);
            }
            return 0;
        }
        // The walk is ordered afresh on each call for a computer keeper. A human's movement comes
        // from humanMoves, which this order would override.
        if (p.subStep >= HOLD_WALK_IN && !human)
            runTo(keeper, k.walkTarget);
        if (p.subStep >= HOLD_FACE) {
            // This is the default heading for the step. humanMoves and HOLD_KICK set their own
            // later in the same call, and the later one counts.
            ACTOR_setDesiredHeading(actor, k.holdFacing);
            if (k.carrying)
                p.flags |= FLAG_CARRY;
            else
                p.flags &= ~FLAG_CARRY;
        }
        TEAM_stealHumanControl(keeper, 0, 0);
    }
    const WorldPos centre{0, 0, 0};
    for (;;) {
        switch (p.subStep) {
        case HOLD_ENTRY: {
            k.receiver = AI_NONE;
            k.spotSet = 0;
            KEEPER_setHolding(keeper, 1);
            KEEPER_startHold(keeper);
            // A choice left over from an earlier restart must not be acted on, so the request is
            // cleared before he can reach HOLD_HOLD.
            AI_state.restartRequest = CHOICE_NONE;
            // Asked again instead of using `human`, which was read before the call to
            // TEAM_stealHumanControl above.
            if (!isHuman(keeper)) {
                p.flags |= FLAG_HOLDING;
                ACTOR_faceTowards(actor, &centre);
                // The heading is read back from the actor after it was told to face the centre
                // spot, so later steps compare his facing with the same value the actor is turning
                // to.
                k.holdFacing = ACTOR_getDesiredHeading(actor);
            }
            ACTOR_setFlags(actor, ACTOR_HANDS);
            stopping(keeper);
            // walked and lastPos start together. With an old lastPos the first count at the end of
            // the call would add the whole way from his previous hold.
            k.walked = 0;
            k.lastPos = posOf(keeper);
            p.flags &= ~PLAYERFLAG_RESTART_MARK;
            AI_state.setPieceKicker = keeper;
            AI_state.plannedReceiver = AI_NONE;
            post(EVENT_KEEPER_HOLDS, keeper);
            if (!k.spotSet) {
                k.spotSet = 1;
                // Near his line in his area he walks out toward the centre
                // spot; from anywhere else (far out, or wide of the area by
                // the goal line, where the way to the centre spot never
                // crosses the area and he would carry the ball to halfway)
                // he walks back in toward the middle of his goal.
                if (depthOf(keeper, posOf(keeper)) > FAR_FROM_LINE || !inArea(keeper, posOf(keeper), SHRUNK_AREA))
                    k.walkTarget = WorldPos{0, 0, goalLineZ(keeper) + WALK_BACK_TO * fieldSign(keeper)};
                else
                    k.walkTarget = centre;
            }
            runTo(keeper, k.walkTarget);
            k.carrying = 1;
            // If he is already far enough inside his area, the walk in is skipped.
            nextStep(p, inArea(keeper, posOf(keeper), SHRUNK_AREA) ? HOLD_FACE : HOLD_WALK_IN);
            break;
        }
        case HOLD_WALK_IN:
            if (!inArea(keeper, posOf(keeper), SHRUNK_AREA))
                break;
            nextStep(p, HOLD_FACE);
            continue;
        case HOLD_FACE:
            // This deadline serves twice: in HOLD_HOLD it ends a computer keeper's wait, and in
            // HOLD_KICK it lets the kick go even if he has not reached the wanted facing.
            k.deadline = AI_clock.matchSeconds + FACE_SECONDS;
            if (human) {
                p.flags &= ~FLAG_HOLDING;
                nextStep(p, HOLD_HOLD);
                break;
            }
            ACTOR_faceTowards(actor, &centre);
            if (std::abs(ACTOR_getFacing(actor) - k.holdFacing) <= FACING_NEAR) {
                nextStep(p, HOLD_HOLD);
                break;
            }
            {
                // The point on his own goal line level with him tells which way he is turned, and
                // the side it lies on picks the turn animation.
                const WorldPos line{posOf(keeper).x, 0, goalLineZ(keeper)};
                ACTOR_playAnimFacing(actor, PLAYER_sideOfPoint(keeper, &line) ? ANIM_TURN_LEFT : ANIM_TURN_RIGHT,
                                     nullptr, 0, 0);
            }
            k.deadline = AI_clock.matchSeconds + TURN_SECONDS;
            nextStep(p, HOLD_TURN);
            break;
        case HOLD_TURN:
            p.flags |= FLAG_HOLDING;
            ACTOR_setFlags(actor, ACTOR_HANDS);
            // Once he is close enough to the wanted facing, stopping() cuts the turn animation
            // off, so he does not turn past it.
            if (std::abs(ACTOR_getFacing(actor) - k.holdFacing) <= FACING_NEAR) {
                stopping(keeper);
                nextStep(p, HOLD_HOLD);
                break;
            }
            // If the animation ran out and he is still not facing the right way, another one is
            // played. The sign of the normalised difference picks the shorter way round.
            if (!ACTOR_inOneShot(actor))
                ACTOR_playAnimFacing(actor,
                                     ACTOR_normHeading(ACTOR_getFacing(actor) - k.holdFacing) <= 0 ? ANIM_TURN_LEFT
                                                                                                   : ANIM_TURN_RIGHT,
                                     nullptr, 0, 0);
            break;
        case HOLD_HOLD: {
            // The longest hold, for human and computer alike. The request is set as if the drop
            // had been chosen, and he drops the ball whatever else he was about to do.
            if ((int64_t)now() - p.holdStart > KEEPER_HOLD_DROP_TICKS) {
                AI_state.restartRequest = CHOICE_DROP;
                return dropBall(keeper);
            }
            if (!human) {
                p.flags |= FLAG_HOLDING;
                ACTOR_setFlags(actor, ACTOR_HANDS);
                const bool late = AI_clock.matchSeconds > k.deadline;
                // In practice the request is left alone when the deadline passes, though he still
                // moves on to distribute the ball.
                if (late && !practice())
                    AI_state.restartRequest = CHOICE_KICK;
                // He goes on walking until he has covered more than 48 or the deadline is over,
                // whichever comes first. The distance also includes what he walked in the earlier
                // steps of this hold.
                if (k.walked <= CPU_WALK && !late) {
                    k.carrying = 1;
                } else {
                    k.carrying = 0;
                    nextStep(p, HOLD_DISTRIBUTE);
                }
                break;
            }
            // While a turn is wanted the buttons are not looked at. The request is not cleared, so
            // it is still there when the turn is over.
            if (humanMoves(keeper))
                return 0;
            switch (AI_state.restartRequest) {
            case CHOICE_DROP:
                return dropBall(keeper);
            case CHOICE_THROW_B:
            case CHOICE_THROW_A:
            case CHOICE_DROP_KICK:
            case CHOICE_THROW_D:
            case CHOICE_THROW_C:
            case CHOICE_KICK:
                nextStep(p, HOLD_DISTRIBUTE);
                break;
            default:
                break;
            }
            break;
        }
        case HOLD_DISTRIBUTE:
            // He keeps the ball in this step until play is running, so nothing is thrown or kicked
            // at a dead ball.
            if (AI_state.playState != PLAYSTATE_IN_PLAY)
                break;
            post(EVENT_KEEPER_DISTRIBUTE, keeper);
            // Either way only the kick is prepared here. The ball leaves in HOLD_KICK, when he
            // faces the way the prepared kick asks for.
            if (human)
                humanDistribution(keeper);
            else
                CPUAI_planRestartKick(keeper, 0);
            nextStep(p, HOLD_KICK);
            break;
        case HOLD_KICK:
            // Replaces the held facing that was set at the top of this call. Without it he would
            // keep turning back and could reach the kick only through the deadline.
            ACTOR_setDesiredHeading(actor, p.kickState.facing);
            stopping(keeper);
            if (ACTOR_isFacingDesired(actor) || AI_clock.matchSeconds > k.deadline) {
                // The kick meets the ball where his foot does: it leaves his
                // hands for the kick.
                WorldPos foot = BALL_state.pos;
                foot.y = 0;
                BALL_place(&foot, 1);
                return PLAYER_setAction(keeper, ACTION_KICK, 0, 0, 0, 0);
            }
            break;
        case HOLD_DROP:
            // The release waits for the end of the drop animation.
            if (ACTOR_inOneShot(actor))
                return 0;
            // The hold is undone as a whole: holding state, flag, hands flag and carrier link. Any
            // of these left over would still mark the ball as in his hands while he goes on as an
            // ordinary ball carrier.
            KEEPER_setReleased(keeper, 1);
            KEEPER_ballToFeet(keeper);
            KEEPER_setHolding(keeper, 0);
            p.flags &= ~FLAG_HOLDING;
            ACTOR_clearFlags(actor, ACTOR_HANDS);
            if (BALL_state.carrier == keeper)
                BALL_state.carrier = AI_NONE;
            EVENT_post(EVENT_RESTART_TAKEN);
            return PLAYER_setAction(keeper, ACTION_BALL_CARRIER, 0, 0, 0, 0);
        default:
            nextStep(p, HOLD_HOLD);
            break;
        }
        break;
    }
    const WorldPos at = posOf(keeper);
    const int32_t dx = std::abs(at.x - k.lastPos.x), dz = std::abs(at.z - k.lastPos.z);
    // Approximates the length of this call's move as the longer part plus half the shorter. A move
    // of 8 by 6 counts as 8 + 3 = 11, where the true length is 10.
    k.walked += std::max(dx, dz) + std::min(dx, dz) / 2;
    k.lastPos = at;
    return 0;
}

// ---- the throw and the drop kick ----

void KEEPER_throw(int keeper, const WorldPos *target)
{
    if (!validPlayer(keeper) || !target)
        return;
    const WorldPos &at = posOf(keeper);
    WorldPos p{target->x, 0, target->z};
    // The distance is measured from the keeper, not from the ball. Up to KEEPER_THROW_LONG he
    // rolls it to the target; beyond that he throws, and the throw is cut to that length in the
    // same direction.
    int32_t d = GEOM_approxLength(p.x - at.x, p.z - at.z);
    int32_t launch = 40, family = KICK_FAMILY_KEEPER_ROLL;
    if (d > KEEPER_THROW_LONG) {
        d = KEEPER_THROW_LONG;
        launch = 38;
        family = KICK_FAMILY_KEEPER_THROW;
    }
    const int heading = headingFrom(at, p);
    KickVector v{};
    GEOM_makePolar(d, heading, &v);
    v.dist = d;
    v.heading = heading;
    // The aimed point is worked out from the vector and not copied from the target, so it agrees
    // with a throw that was cut short.
    const WorldPos aimed{at.x + v.dx, 0, at.z + v.dz};
    KICK_prepare(keeper, &v, KICK_LAUNCH_GROUND, 0, &aimed, launch, 0, 0, 10, family);
}

int32_t KEEPER_dropKickSpeed()
{
    // The configured power is held between 0 and 35 before it becomes 16.16 fixed point, so 35
    // gives 2293760 and a negative setting gives 0.
    const float power = std::clamp(CONFIG_getfloat("DROPKICK_POWER"), 0.0f, 35.0f);
    return (int32_t)(power * 65536.0f);
}

// Turns degrees into 1024ths of a full circle, with 180 added to round to the nearest for angles
// that are not negative. 40 degrees gives (40960 + 180) / 360 = 114, where plain division would
// give 113.
int KEEPER_dropKickElevation() { return (CONFIG_getint("DROPKICK_ANGLE") * 1024 + 180) / 360; }

// Aims at a receiver, or straight ahead if there is none, and files the kick request. Returns 1 if
// the request was committed, and 0 for an invalid keeper or when no request could be begun or
// committed.
int KEEPER_dropKick(int keeper, int receiver)
{
    if (!validPlayer(keeper))
        return 0;
    const int actor = actorOf(keeper);
    const int facing = ACTOR_getFacing(actor);
    const PitchGeometry &g = PITCH_geometry;
    KickVector v{};
    if (!validPlayer(receiver)) {
        GEOM_makePolar(KICK_STRAIGHT, facing, &v);
    } else {
        AI_teams[teamOf(keeper)].slots[ROLE_PASS_RECEIVER] = receiver;
        const WorldPos &rp = posOf(receiver);
        const WorldPos &ball = BALL_state.pos;
        // The receiver's lead time grows with his distance from the ball: at 1920 it is 1920 / 32
        // + 20 = 80. A mate moving at 3.0 is then led by 240, and a standing one gets the same 3 *
        // 80 toward the goal.
        const int32_t n = GEOM_approxLength(rp.x - ball.x, rp.z - ball.z) / 32 + 20;
        const int ra = actorOf(receiver);
        int32_t lx = 0, lz = 0;
        if (ACTOR_getSpeed(ra) == 0) {
            // Toward the centre of the goal his team attacks.
            const int32_t goalZ = -goalLineZ(keeper);
            GeomVector lead{};
            GEOM_makePolar(3 * n, MATH_atan2(-rp.x, goalZ - rp.z), &lead);
            lx = lead.dx;
            lz = lead.dz;
        } else {
            lx = (int32_t)(((int64_t)ACTOR_getVelocityX(ra) * n) >> 16);
            lz = (int32_t)(((int64_t)ACTOR_getVelocityZ(ra) * n) >> 16);
        }
        const int32_t lead = GEOM_approxLength(lx, lz);
        // A fast or distant receiver would put the target too far ahead of him, so the lead is
        // shortened and its direction kept.
        if (lead > KEEPER_DROPKICK_LEAD) {
            GeomVector cut{};
            GEOM_makePolar(KEEPER_DROPKICK_LEAD, MATH_atan2(lx, lz), &cut);
            lx = cut.dx;
            lz = cut.dz;
        }
        WorldPos point{rp.x + lx, 0, rp.z + lz};
        // The target stays at least 160 inside the side lines and 320 inside the goal lines,
        // whatever the lead came to.
        point.x = std::clamp(point.x, -(g.halfWidth - 160), g.halfWidth - 160);
        point.z = std::clamp(point.z, -(g.halfLength - 320), g.halfLength - 320);
        v.dx = point.x - ball.x;
        v.dz = point.z - ball.z;
    }
    // If the target falls exactly on the ball the vector has no direction, so his facing is used.
    const int heading = v.dx == 0 && v.dz == 0 ? facing : MATH_atan2(v.dx, v.dz);
    v.dist = MATH_fixlength(v.dx, v.dz);
    if (v.dist > KEEPER_DROPKICK_LONGEST) {
        // The heading was taken before the cut, so a kick that is too long keeps its direction and
        // loses only length.
        GEOM_makePolar(KEEPER_DROPKICK_LONGEST, heading, &v);
        v.dist = KEEPER_DROPKICK_LONGEST;
    }
    v.heading = heading;
    KickRequest *r = KICK_beginRequest(keeper, KICK_LAUNCH_VELOCITY);
    if (!r)
        return 0;
    KICK_requestSetFamily(r, KICK_FAMILY_KEEPER_KICK);
    KICK_requestSetClass(r, KICK_CLASS_BENT);
    // The launch goes along his facing, while the vector set next holds the heading and distance
    // to the target. The two may differ.
    KICK_requestSetVelocity(r, KEEPER_dropKickSpeed(), facing, KEEPER_dropKickElevation());
    KICK_requestSetVector(r, &v);
    return KICK_commitRequest(r) ? 1 : 0;
}

// ---- the free kick ----

int KEEPER_facesFreeKick(int keeper)
{
    if (!validPlayer(keeper) || AI_state.playState != PLAYSTATE_FREE_KICK || AI_state.restartTeam == teamOf(keeper))
        return 0;
    // z counts from the centre spot, so a sixth of the length on either side bounds the middle
    // third. With a length of 2400 that is 400, and the keeper at z -1200 reacts to free kicks
    // below -400, the third nearest his goal.
    const int32_t third = PITCH_geometry.length / 6;
    const int32_t z = BALL_state.restartSpot.z;
    return sideOf(keeper) == 0 ? z < -third : z > third;
}

// Step 0 runs him to his spot and step 1 keeps him there, facing the ball.
int32_t KEEPER_actFreeKick(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    // Tested on every call and not only at the start, so when the play state moves on from the
    // free kick the action ends here.
    if (!KEEPER_facesFreeKick(keeper)) {
        PLAYER_restartReactionAnim(keeper);
        return PLAYER_endAction(keeper);
    }
    ACTOR_faceTowards(actorOf(keeper), &BALL_state.pos);
    PLAYER_restartReactionAnim(keeper);
    int32_t x = 0;
    // The first flag bit moves him 67 off the middle of his goal and the second picks the side.
    // Without the first he stands in the middle.
    if (AI_state.flags & 0x8000u)
        x = (AI_state.flags & 0x10000u) ? -FREE_KICK_ASIDE : FREE_KICK_ASIDE;
    const WorldPos spot{x, 0, goalLineZ(keeper) + FREE_KICK_SPOT * fieldSign(keeper)};
    const WorldPos &at = posOf(keeper);
    const int32_t off = GEOM_approxLength(spot.x - at.x, spot.z - at.z);
    switch (p.subStep) {
    case 0:
        // The mark stays set while he is on his way and is cleared in the next step, once he is
        // within 16 of the spot.
        p.flags |= PLAYERFLAG_RESTART_MARK;
        runTo(keeper, spot);
        if (off <= AT_SPOT)
            nextStep(p, 1);
        break;
    default:
        if (off <= AT_SPOT)
            p.flags &= ~PLAYERFLAG_RESTART_MARK;
        if (AI_state.playState == PLAYSTATE_IN_PLAY) {
            PLAYER_restartReactionAnim(keeper);
            return PLAYER_endAction(keeper);
        }
        break;
    }
    return 0;
}

// ---- the penalty ----

int KEEPER_penaltyAim(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    int dir = p.penaltyDir;
    // A computer keeper draws a new direction on each call. A human's changes only while one of
    // the three buttons is held and otherwise keeps its last value.
    if (!isHuman(keeper))
        dir = RNG_range(0, 2);
    else if (CONTROL_getButton(p.controller, CONTROL_buttonField(7)) ||
             CONTROL_getButton(p.controller, CONTROL_buttonField(8)) ||
             CONTROL_getButton(p.controller, CONTROL_buttonField(9)))
        dir = SETPIECE_penaltyDirFromStick(keeper);
    // Compared before the new direction is stored, so that the caller can react to a change.
    const int changed = dir != p.penaltyDir;
    p.penaltyDir = dir;
    stateOf(keeper).penaltyWord = dir;
    return changed;
}

namespace {

// A human of his team takes the keeper over (the shoot-out kicker counter
// in a shoot-out, the attempts scored in practice, else the team's restart
// word; advanced at the first step of an ordinary penalty).
void penaltyHandOver(int keeper, bool first)
{
    AITeam &t = AI_teams[teamOf(keeper)];
    if (t.humanControllers <= 0 || isHuman(keeper))
        return;
    const bool shootout = AI_state.playState == PLAYSTATE_SHOOTOUT_KICK;
    const int n = shootout     ? AI_state.shootoutIndex[teamOf(keeper)]
                  : practice() ? PRACTICE_state.goalCount
                               : t.restartWord;
    CONTROL_giveNthHuman(n, keeper);
    // The counter advances after it was used, so the next ordinary penalty is offered to the next
    // human of the team.
    if (first && !shootout && !practice())
        t.restartWord++;
}

bool buttonsHeld(int slot)
{
    for (int b = 7; b <= 9; b++)
        if (CONTROL_getButton(slot, CONTROL_buttonField(b)))
            return true;
    return false;
}

} // namespace

// Runs from the walk to the goal line (0, 1) through aiming (2, 3) and choosing the dive (4) to
// the save (5) and the end of the animation (6 and above). Whether he saves is settled in step 4
// from the two directions and the height, not by testing the ball against his body.
int32_t KEEPER_actPenalty(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    AIPlayer &p = AI_players[keeper];
    KeeperState &k = stateOf(keeper);
    const int actor = actorOf(keeper);
    // Step 0 makes the hand-over itself with the counter, and from step 5 on the dive is already
    // decided.
    if (p.subStep != 0 && p.subStep != 5 && p.subStep != 6)
        penaltyHandOver(keeper, false);
    for (;;) {
        switch (p.subStep) {
        case 0: {
            penaltyHandOver(keeper, true);
            p.flags |= PLAYERFLAG_RESTART_MARK;
            AI_teams[teamOf(keeper)].slots[ROLE_BALL_PLAYER] = keeper;
            k.penaltyWord = 5;
            p.penaltyDir = 0;
            // The end comes from the ball's spot and not from the keeper's side, so he goes to the
            // goal the penalty is taken at.
            const int32_t line = BALL_state.restartSpot.z >= 0 ? PITCH_geometry.halfLength : -PITCH_geometry.halfLength;
            runTo(keeper, WorldPos{0, 0, line});
            nextStep(p, 1);
            return 0;
        }
        case 1: {
            // He must be within 8 of the target and at a standstill; then he is put exactly on it,
            // so that the dive starts from the right place.
            if (ACTOR_getTargetDistance(actor) >= SETTLED || ACTOR_getSpeed(actor) != 0)
                return 0;
            p.flags &= ~PLAYERFLAG_RESTART_MARK;
            const WorldPos *target = ACTOR_getTarget(actor);
            if (target) {
                const WorldPos to = *target;
                ACTOR_setPositionXZ(actor, &to);
            }
            nextStep(p, 2);
            return 0;
        }
        case 2: {
            const WorldPos at = posOf(keeper);
            // The point mirrored across the halfway line at the same x makes him look straight up
            // the pitch.
            const WorldPos out{at.x, at.y, -at.z};
            ACTOR_faceTowards(actor, &out);
            if (!isHuman(keeper)) {
                runTo(keeper, WorldPos{0, 0, at.z});
                // Drawn again on each call until the taker starts his kick, so the last draw is
                // the one that counts.
                p.penaltyDir = RNG_range(0, 2);
                k.penaltyWord = p.penaltyDir;
            } else {
                KEEPER_penaltyAim(keeper);
                // The lean is shown only from the plain stance with no button held. It does not
                // set penaltyDir, which KEEPER_penaltyAim above changes while a button is held.
                if (!buttonsHeld(p.controller) && ACTOR_getAnim(actor) == ANIM_PENALTY_STANCE) {
                    const int dir = SETPIECE_penaltyDirFromStick(keeper);
                    if (dir != 0)
                        ACTOR_playAnimFacing(actor, dir == 1 ? ANIM_PENALTY_LEAN_1 : ANIM_PENALTY_LEAN_2, nullptr,
                                             0, 0);
                }
            }
            const int taker = AI_state.setPieceKicker;
            // He waits here until the taker's action is the kick. If there is no valid taker he
            // goes on at once.
            if (validPlayer(taker) && AI_players[taker].action != ACTION_KICK)
                return 0;
            ACTOR_playAnimFacing(actor, ANIM_PENALTY_READY, nullptr, 0, 0);
            nextStep(p, 3);
            continue;
        }
        case 3: {
            const int taker = AI_state.setPieceKicker;
            if (validPlayer(taker))
                ACTOR_faceTowards(actor, &posOf(taker));
            ACTOR_moveTo(actor, &posOf(keeper));
            // A human may still change his mind while the taker runs up, and a change of direction
            // makes the penalty be aimed again.
            if (isHuman(keeper) && KEEPER_penaltyAim(keeper))
                SETPIECE_aimPenalty(AI_state.penaltyTaker, 0);
            if (AI_state.playState == PLAYSTATE_PENALTY_KICK || AI_state.playState == PLAYSTATE_SHOOTOUT_KICK)
                return 0;
            // Step 4 reads zero as "no wait chosen yet", so an old value here would delay the dive
            // or suppress its wait.
            p.actionParam2 = 0;
            nextStep(p, 4);
            continue;
        }
        case 4: {
            ACTOR_moveTo(actor, &posOf(keeper));
            const int taker = AI_state.penaltyTaker;
            // A kick that was never aimed (the restart abandoned, the period
            // over) has nothing to dive at.
            if (!validPlayer(taker) || AI_players[taker].penaltyDir < 0 || AI_players[taker].penaltyDir > 2 ||
                p.penaltyDir < 0 || p.penaltyDir > 2)
                return PLAYER_endAction(keeper);
            const int takerDir = AI_players[taker].penaltyDir;
            const int cls = std::clamp(AI_players[taker].penaltyHeight, 0, 4);
            // The table has 3 taker directions by 3 keeper directions by 5 heights. Taker 2,
            // keeper 1 and height 3 give (6 + 1) * 5 + 3 = 38, and the highest index is 44, which
            // is why the ranges are checked first.
            const int a = KEEPER_penaltyAnims[(3 * takerDir + p.penaltyDir) * 5 + cls];
            const bool right = takerDir == p.penaltyDir;
            // An animation that reaches the ball in under 6 ticks would be too early for the save,
            // so he waits 5 ticks before diving. Since the value is no longer zero afterwards, the
            // wait is set once.
            if (right && ACTOR_getAnimEventStart(a) < 6 && p.actionParam2 == 0 && cls <= 1)
                p.actionParam2 = (int32_t)now() + 5;
            if (p.actionParam2 != 0 && (int32_t)now() < p.actionParam2)
                return 0;
            int32_t words[6] = {keeper, 0, 0, cls != 0 ? 5 : 2, 0, 0};
            EVENT_post(EVENT_KEEPER_SAVE_START, words, (int)sizeof words);
            const int start = ACTOR_getAnimEventStart(a);
            // The same field now holds the tick of contact. If the wait was set at tick 1000 and
            // the event starts at 4, he dives at 1005, contact is at 1009, and step 5 acts from
            // 1008.
            p.actionParam2 = (int32_t)now() + (start > 0 ? start : 0);
            // Ordinary touches are blocked for the length of the animation, because step 5 decides
            // by itself what happens to the ball.
            CONTACT_blockBallTouches(ACTOR_getAnimLength(a));
            ACTOR_playAnimFacing(actor, a, nullptr, 0, 0);
            p.actionScratch = cls;
            // He reaches the ball only with the right direction and height class 0 or 1. Otherwise
            // step 6 just plays the dive out.
            nextStep(p, right && cls <= 1 ? 5 : 6);
            return 0;
        }
        case 5: {
            ACTOR_moveTo(actor, &posOf(keeper));
            if ((int32_t)now() < p.actionParam2 - 1)
                return 0;
            const int cls = p.actionScratch;
            const int dir = p.penaltyDir;
            BALL_givePossession(keeper, 1);
            // Class 0 is caught and class 1 is parried. A catch sets the same holding state and
            // hands flag as the hold's entry step, so that the hold action can follow.
            if (cls == 0) {
                int32_t words[6] = {keeper, 0, 0, 2, dir != 0 ? 1 : 0, dir == 1 ? 1 : 0};
                EVENT_post(EVENT_KEEPER_SAVE, words, (int)sizeof words);
                KEEPER_setHolding(keeper, 1);
                ACTOR_setFlags(actor, ACTOR_HANDS);
                BALL_setHeldFlag(1);
                if (BALL_getHolder() == keeper)
                    BALL_state.carrier = keeper;
                KEEPER_keepBallInHands(keeper);
            } else {
                int32_t words[6] = {keeper, 0, 0, 5, 2, dir == 1 ? 1 : 0};
                EVENT_post(EVENT_KEEPER_SAVE, words, (int)sizeof words);
                BALL_losePossession(keeper);
                // The parry sends the ball outward from the centre line, up, and back into the
                // pitch away from his goal line. With the ball at x -30 and the keeper at positive
                // z the push is -5, 2, -8; at x 0 it has no sideways part.
                const FixVec3 push{5 * FIXED_ONE * sign(BALL_state.pos.x), 2 * FIXED_ONE,
                                   -8 * FIXED_ONE * sign(posOf(keeper).z)};
                BALL_kickVelocity(AI_NONE, &push, 0, 1, 0);
            }
            nextStep(p, 6);
            EVENT_post(EVENT_KEEPER_PENALTY_TOUCH);
            return 0;
        }
        default:
            // While the dive plays out, a caught ball is kept in his hands and its carrier link
            // put back if it was dropped. After the animation he goes on to the hold action if he
            // has the ball, and otherwise his action ends.
            if (BALL_getHolder() == keeper && (BALL_state.flags & BALLFLAG_AT_FEET)) {
                if (BALL_state.carrier == AI_NONE)
                    BALL_state.carrier = keeper;
                KEEPER_keepBallInHands(keeper);
            }
            if (ACTOR_inOneShot(actor))
                return 0;
            if (BALL_getHolder() == keeper)
                return PLAYER_setAction(keeper, ACTION_KEEPER_HOLD, 1, 0, 0, 0);
            return PLAYER_endAction(keeper);
        }
    }
}
