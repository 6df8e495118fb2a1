// The dead-ball takers, the waiting players, the wall and the celebration.
#include "match/player/restarts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cmn/config.h"
#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aimap.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/curve.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/cpupass.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/player/kickdisp.h"
#include "match/player/kickreq.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/setpiece.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/formation.h"
#include "match/rules/practice.h"
#include "match/rules/fouls.h"
#include "match/rules/rules.h"
#include "match/rules/team.h"
#include "shell/event.h"
#include "shell/options.h"

// Runs the players at dead balls, from walking to the ball up to the hand-over to the kick action,
// together with the partner at the kick-off, the wall, the wait between phases and the goal
// celebration. Each handler is a state machine on the player's subStep, called again and again,
// with frames counting the time in the step. The takers place player and ball, wait for the set-up
// flag to clear, open the restart input, and then prepare a kick from the computer's choice, a
// human's aim or an expired deadline. Request and kick state must be filled before ACTION_KICK
// starts. SETPIECE_takers carries targets, deadlines and side switches between calls.
RestartTakers SETPIECE_takers;

// Indexed by SETPIECE_cornerQuadrant. The entry is the heading out over the touch line, along
// which the taker steps back from the ball. Its negative faces him infield.
const int16_t SETPIECE_cornerFacing[4] = {256, -256, -256, 256};

// After the unused first entry come groups of three: the start, the repeated middle and the end of
// a fidget. A group therefore starts at index 1, 4, 7 and so on up to 22.
const int16_t SETPIECE_wallAnims[SETPIECE_WALL_ANIMS] = {
    0,   201, 201, 201, 197, 198, 199, 197, 198, 199, 197, 198, 199,
    197, 198, 199, 197, 198, 199, 197, 198, 199, 197, 198, 199,
};

namespace {

// MatchState flags the takers read.
constexpr uint32_t FLAG_ABANDON = 0x4;      // a substitution: the restart is set up again
constexpr uint32_t FLAG_REASSIGN = MATCHFLAG_CONTROLLERS_CHANGED; // the taker set-up runs again
constexpr uint32_t FLAG_HOLD = MATCHFLAG_RESTART_SETUP;           // the set-up runs: the taker waits
// Added to the abandon mask only when the restart is a throw-in.
constexpr uint32_t FLAG_THROW_ABANDON = 0x2000;

constexpr int MODE_CLASS_PRACTICE = 1;
constexpr int32_t HUMAN_DEADLINE_SECONDS = 30;
constexpr int32_t PENALTY_DEADLINE_TICKS = 1800;
constexpr int32_t RECEIVER_RADIUS = 384;
constexpr int32_t THROW_STANCE = 48;
constexpr int32_t KICK_STANCE = 160;
constexpr int32_t KICKOFF_ACROSS = 109, KICKOFF_FORWARD = 4;
constexpr int ANIM_KICKOFF_LEFT = 461, ANIM_KICKOFF_RIGHT = 462;
constexpr int ANIM_THROW_STANCE = 3;
constexpr int ANIM_GOAL_KICK = 437;
constexpr int ANIM_KEEPER_SET = 553;
constexpr int ANIM_WALL_FORM = 202, ANIM_WALL_STANCE = 201, ANIM_WALL_JUMP = 119, ANIM_WALL_BREAK = 200;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int sideOf(int p) { return AI_teams[teamOf(p)].side & 1; }
int actorOf(int p) { return AI_players[p].actor; }

// An invalid player, or an actor without a position, yields the centre of the pitch, so callers
// need a check of their own where the origin would mislead them.
WorldPos posOf(int p)
{
    if (!validPlayer(p))
        return WorldPos{0, 0, 0};
    const WorldPos *at = ACTOR_getPosition(actorOf(p));
    return at ? *at : WorldPos{0, 0, 0};
}

int modeClass()
{
    const GameOptions *o = OPTIONS_getCurrent();
    return o ? OPTIONS_getModeClass(o) : 0;
}
bool practice() { return modeClass() == MODE_CLASS_PRACTICE; }

uint32_t now() { return AI_getFrameCount(); }
uint32_t clockSeconds() { return AI_clock.matchSeconds; }

// The z of the goal line the player's team attacks.
int32_t attackedLine(int p) { return sideOf(p) == 0 ? PITCH_geometry.halfLength : -PITCH_geometry.halfLength; }
int attackSign(int p) { return sideOf(p) == 0 ? 1 : -1; }

int32_t rnd(int32_t low, int32_t high) { return RNG_range(low, high); }

// Sets just the wanted heading. The actor turns over later frames, and facing() reports when he
// has got there.
void face(int p, int heading) { ACTOR_setDesiredHeading(actorOf(p), ACTOR_normHeading(heading)); }
bool facing(int p) { return ACTOR_isFacingDesired(actorOf(p)) != 0; }
int headingTo(int p, const WorldPos &to) { return PLAYER_headingTo(p, &to); }

void runTo(int p, WorldPos to)
{
    to.y = 0;
    PLAYER_runTo(p, &to);
}

int32_t distanceTo(int p, const WorldPos &to)
{
    const WorldPos at = posOf(p);
    return GEOM_approxLength(to.x - at.x, to.z - at.z);
}

// Steps are changed through here so that frames restarts at zero. The waits below count from entry
// to their step.
void nextStep(AIPlayer &pl, int step)
{
    pl.subStep = step;
    pl.frames = 0;
}

bool hasHumans(int p) { return AI_teams[teamOf(p)].humanControllers > 0; }
bool isHuman(int p) { return AI_players[p].controller >= 0; }

// Hands the restart to the team's next human in rotation.
void handToHuman(int taker)
{
    AITeam &t = AI_teams[teamOf(taker)];
    if (t.humanControllers <= 0)
        return;
    // restartWord selects the human and then advances, so the team's next restart goes to another
    // one in turn. A team without humans returned above and leaves the counter alone.
    CONTROL_giveNthHuman(t.restartWord, taker);
    t.restartWord++;
    SETPIECE_noteHumanFocus(taker);
}

// The player a human controls through the fouled player's controller slot
// when he is a team-mate of the taker; -1 none.
int fouledHuman(int taker)
{
    const int slot = RULES_foul.fouledSlot;
    const int p = slot >= 0 ? CONTROL_getSlotPlayer(slot) : AI_NONE;
    return validPlayer(p) && p != taker && teamOf(p) == teamOf(taker) && isHuman(p) ? p : AI_NONE;
}

// The restart abandoned: a play state that is neither in play nor the
// restart's, or the set-up starting again.
bool abandoned(int taker, bool throwIn, bool clear)
{
    const int ps = AI_state.playState;
    // A play state equal to pendingRestart or in play keeps the taker alive, unless a flag in the
    // mask says the restart is being set up again.
    uint32_t mask = FLAG_ABANDON | (throwIn ? FLAG_THROW_ABANDON : 0);
    if ((ps == PLAYSTATE_IN_PLAY || ps == AI_state.pendingRestart) && !(AI_state.flags & mask))
        return false;
    // The penalty taker passes false here and so ends his action without clearing the taker
    // set-up.
    if (clear)
        SETPIECE_clearTaker();
    PLAYER_endAction(taker);
    return true;
}

// The team-mate nearest to a point, when within the receiver radius, is
// the expected receiver.
void receiverNear(int taker, const WorldPos &point)
{
    int32_t d = 0;
    const int team = teamOf(taker);
    // The taker's own position key is excluded, as he may well be the nearest. When nobody is
    // within 384 the expected receiver stays as it was.
    const int mate = TEAM_findNearestToPoint(&point, team, AI_players[taker].positionKey, &d);
    if (validPlayer(mate) && d <= RECEIVER_RADIUS)
        AI_teams[team].slots[ROLE_EXPECTED_RECEIVER] = mate;
}

// A kick toward the offset from the ball (target height -1): the shot
// launcher over a peak of t units, a rolled pass for the lofted-pass class.
bool requestTo(int taker, int32_t dx, int32_t dz, int32_t t, int32_t spin, int kickClass, int family)
{
    // The offset is measured from the ball, not from the taker. Length and heading are derived
    // here so that they cannot disagree with dx and dz.
    KickVector v{GEOM_approxLength(dx, dz), dx, dz, MATH_atan2(dx, dz)};
    return KICK_requestTo(&AI_players[taker].kickState, &v, nullptr, t, -1, spin, kickClass, family) != 0;
}

// A throw toward the offset, over a peak of `peak` units.
bool throwTo(int taker, int32_t dx, int32_t dz, int32_t peak)
{
    const WorldPos &b = BALL_state.pos;
    KickVector v{GEOM_approxLength(dx, dz), dx, dz, MATH_atan2(dx, dz)};
    // The landing point is absolute while the vector is relative to the ball, so the ball must
    // already be in its final place.
    const WorldPos target{b.x + dx, 0, b.z + dz};
    return KICK_prepare(taker, &v, KICK_LAUNCH_TO_HEIGHT, 1, &target, peak, 0, 0, KICK_CLASS_THROW,
                        KICK_FAMILY_FIXED_B) != 0;
}

// A shot request at a pitch point (its height included): launched at a
// speed (16.16) or as a timed lob of `launch` ticks; the shot family and
// class.
bool commitShot(int taker, const WorldPos &target, int method, int32_t launch, int32_t spin)
{
    const WorldPos &b = BALL_state.pos;
    KickVector v{};
    v.dx = target.x - b.x;
    v.dz = target.z - b.z;
    v.dist = GEOM_approxLength(v.dx, v.dz);
    v.heading = MATH_atan2(v.dx, v.dz);
    KickRequest *r = KICK_beginRequest(taker, method);
    KICK_requestSetTarget(r, &target);
    // launch has two meanings: a 16.16 speed for KICK_LAUNCH_AT_SPEED, otherwise a tick count,
    // which is kept at 1 or more.
    if (method == KICK_LAUNCH_AT_SPEED)
        KICK_requestSetSpeed(r, launch);
    else
        KICK_requestSetLaunchA(r, std::max<int32_t>(1, launch));
    KICK_requestSetSpin(r, spin);
    KICK_requestSetVector(r, &v);
    KICK_requestSetFamily(r, KICK_FAMILY_SHOT);
    KICK_requestSetClass(r, KICK_CLASS_SHOT);
    return KICK_commitRequest(r) != 0;
}

void startKick(int holder)
{
    if (validPlayer(holder))
        PLAYER_setAction(holder, ACTION_KICK, 1, 0, 0, 0);
}

// The holder can differ from the player who ran the set-up. The kick goes to the holder, falling
// back to the taker when nobody valid has the ball.
int holderOr(int taker) { return validPlayer(BALL_state.holder) ? BALL_state.holder : taker; }

// The kick made for a human whose restart power was charged (from the
// meter: a rolled pass when it gave no flight), or whose deadline passed
// (at half power, 96 higher).
void humanKick(int taker, bool charged)
{
    KickVector v{};
    int32_t ticks = 0;
    if (charged) {
        SETPIECE_aimedKick(taker, CONTROL_getPowerMeter(teamOf(taker)), &v, &ticks);
        // ticks decides the type of kick: above zero it is lofted with class 3 and family 1, at
        // zero it becomes a rolled pass with class 2 and family 0.
        requestTo(taker, v.dx, v.dz, ticks, 1, ticks > 0 ? 3 : 2, ticks > 0 ? 1 : 0);
    } else {
        // 0x8000 is half of the 16.16 meter. It replaces the real meter, which may be empty when
        // the deadline runs out.
        SETPIECE_aimedKick(taker, 0x8000, &v, &ticks);
        requestTo(taker, v.dx, v.dz, ticks + 96, 0, KICK_CLASS_BENT, KICK_FAMILY_LOFTED);
    }
}

// Measured on the match clock with a strict comparison: a deadline of 130 passes at second 131.
// Practice has no deadline.
bool deadlinePassed(uint32_t deadline) { return !practice() && clockSeconds() > deadline; }

// ---- the kick-off ----------------------------------------------------------

void prepareKickoff(int taker)
{
    AIPlayer &pl = AI_players[taker];
    const int side = sideOf(taker);
    WorldPos formation{};
    FORMATION_getRestartPosition(AI_state.pendingRestart, taker, &formation);
    // The ball is played 109 across and 4 forward, to the side opposite the taker's formation
    // place. Forward is +z for side 0 and -z for side 1.
    const int32_t dx = formation.x >= 0 ? -KICKOFF_ACROSS : KICKOFF_ACROSS;
    const int32_t dz = side == 0 ? KICKOFF_FORWARD : -KICKOFF_FORWARD;
    const int h = ACTOR_normHeading(MATH_atan2(dx, dz));
    // Side 0 uses the right-hand animation whatever the direction. On side 1 a ball played toward
    // +x has a positive heading and takes the left-hand one.
    const int anim = side == 0 || h <= 0 ? ANIM_KICKOFF_RIGHT : ANIM_KICKOFF_LEFT;
    pl.actionParam1 = anim;
    if (AI_teams[teamOf(taker)].playerCount > 1)
        AI_state.restartTaker = taker;

    KickState &ks = pl.kickState;
    // The state is filled field by field here instead of through a kick request, so it is reset
    // first and nothing from an earlier kick remains.
    KICK_resetState(&ks);
    ks.player = taker;
    ks.receiver = AI_teams[teamOf(taker)].slots[ROLE_EXPECTED_RECEIVER];
    ks.dx = dx;
    ks.dz = dz;
    ks.distance = GEOM_approxLength(dx, dz);
    ks.heading = MATH_atan2(dx, dz);
    ks.launchMethod = KICK_LAUNCH_LOFTED;
    ks.targetIsPoint = 0;
    ks.target[0] = dx;
    ks.target[1] = -1;
    ks.target[2] = dz;
    ks.launchA = ks.launchB = 0;
    ks.spin = 0;
    ks.firstTimeKind = -1;
    ks.kickClass = 2;
    const int toBall = headingTo(taker, BALL_state.pos);
    const int first = ACTOR_getAnimEventStart(anim);
    int travel = 0, travelHeading = 0;
    // Measures how far and in what direction the animation carries the body up to its first event.
    // Step 0 of the taker steps back by this travel, so that he arrives at the ball on contact.
    ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &travel, &travelHeading);
    ks.anim = (uint16_t)anim;
    ks.travel = travel;
    ks.travelHeading = ACTOR_normHeading(travelHeading + toBall);
    // -1 marks an animation without a contact event. The early-contact flag also needs the event
    // to start before it ends.
    ks.contactFrame = (int16_t)(first >= 0 ? first : -1);
    ks.flags &= ~KICKFLAG_EARLY_CONTACT;
    if (first >= 0 && first < ACTOR_getAnimEventEnd(anim))
        ks.flags |= KICKFLAG_EARLY_CONTACT;
    ks.flags |= KICKFLAG_PREPARED;
    ks.timerA = 0;
    // The animation's own heading is turned toward the ball, so the player must be standing on his
    // run-up line before the kick starts.
    ks.facing = (int16_t)ACTOR_normHeading(ACTOR_getAnimHeading(anim, 0) + toBall);
    ks.contactHeading = ks.facing;
}

} // namespace

void SETPIECE_reset()
{
    // Zeroing also drops pending side switches, deadlines and targets left from earlier restarts.
    std::memset(&SETPIECE_takers, 0, sizeof SETPIECE_takers);
}

void SETPIECE_requestSwitchSide(int player, int value)
{
    if (!validPlayer(player))
        return;
    // Only records the request. The penalty taker picks it up while waiting for input, and a value
    // of 0 is then used up without moving him.
    SETPIECE_takers.switchPending[player] = 1;
    SETPIECE_takers.switchValue[player] = value;
}

int SETPIECE_cornerQuadrant(const WorldPos *spot)
{
    // Quadrants 0 and 1 lie at the +z end, 2 and 3 at the -z end. A spot at x -1000, z 1500 gives
    // 1. The order must match SETPIECE_cornerFacing.
    if (spot->z < 1)
        return 2 + (spot->x > 0 ? 1 : 0);
    return spot->x < 1 ? 1 : 0;
}

int SETPIECE_findAdvancedMate(int team, int32_t depth, int excludedKey)
{
    if (team != 0 && team != 1)
        return AI_NONE;
    const AITeam &t = AI_teams[team];
    // The goal line this team attacks, used both for the direction of "ahead" and for the ranking.
    const int32_t g = (t.side & 1) == 0 ? PITCH_geometry.halfLength : -PITCH_geometry.halfLength;
    int best = AI_NONE;
    int32_t least = 0;
    const int count = std::clamp(t.playerCount, 0, AI_TEAM_PLAYERS);
    for (int s = 0; s < count; s++) {
        const int p = t.slots[s];
        if (!validPlayer(p))
            continue;
        const AIPlayer &pl = AI_players[p];
        if ((pl.flags & (PLAYERFLAG_INJURED | PLAYERFLAG_SKIP_SEARCH)) || pl.positionKey == excludedKey)
            continue;
        const WorldPos at = posOf(p);
        // A mate level with depth counts as ahead for side 0 but not for side 1.
        if ((t.side & 1) == 0 ? at.z < depth : at.z >= depth)
            continue;
        // The rank is the distance to the goal line plus the distance from the middle. With the
        // line at 1800, a mate at (200, 1500) scores 500 and beats one at (0, 1200) with 600. On a
        // tie the earlier slot wins.
        const int32_t m = std::abs(at.z - g) + std::abs(at.x);
        if (best == AI_NONE || m < least) {
            best = p;
            least = m;
        }
    }
    return best;
}

Fixed SETPIECE_freeKickSpread(int grade)
{
    // The shot aim takes a point inside the frame and pushes it out by a
    // factor drawn below the spread (never less than 1: the point itself).
    // A spread of 1 or less would put every kick on the point, so the best
    // takers too keep a spread that sometimes clears the post or the bar.
    static const Fixed builtIn[7] = {3 * FIXED_ONE,     11 * FIXED_ONE / 4, 5 * FIXED_ONE / 2, 9 * FIXED_ONE / 4,
                                     2 * FIXED_ONE,     7 * FIXED_ONE / 4,  3 * FIXED_ONE / 2};
    static const char *const curve = "CPUFK_SPREAD"; // curves.ini, by grade
    // The clamp keeps the table index valid and applies to the curve as well. Without a curve,
    // grade 0 gives a spread of 3 and grade 6 gives 1.5.
    grade = std::clamp(grade, 0, 6);
    float s = 0.0f;
    // The curve's value is limited to 1 up to 4 in 16.16, so a bad setting cannot pull shots
    // inside the chosen point.
    if (CONFIG_exists(curve) && CURVE_evaluate(curve, (float)grade, &s))
        return std::clamp<Fixed>((Fixed)(s * (float)FIXED_ONE), FIXED_ONE, 4 * FIXED_ONE);
    return builtIn[grade];
}

int SETPIECE_chooseFreeKick(int taker)
{
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos at = posOf(taker);
    // z is 0 on the halfway line, so the attacking third starts a sixth of the length beyond it:
    // on a length of 3600, at 600.
    const int32_t third = g.length / 6;
    const bool inThird = sideOf(taker) == 0 ? at.z >= third : at.z < -third;
    const WorldPos &b = BALL_state.pos;
    int choice;
    if (!inThird)
        choice = SETPIECE_CHOICE_PASS;
    else if (std::abs(b.z) > g.halfLength - 576)
        choice = SETPIECE_CHOICE_CROSS;
    else if (std::abs(b.x) > g.halfWidth * 3 / 4)
        choice = SETPIECE_CHOICE_PASS;
    else
        choice = g.halfLength - std::abs(b.z) < 672 + rnd(0, 1487) ? SETPIECE_CHOICE_PASS : SETPIECE_CHOICE_SHOT;
    const AIPlayer &pl = AI_players[taker];
    // Two overrides follow the choice by position. This player shoots from a free kick in the
    // attacking third, and for others a pass with no mate ahead of the ball turns into a shot.
    if (inThird && pl.dbId == SETPIECE_TOP_CORNER_ID && AI_state.playState == PLAYSTATE_FREE_KICK)
        choice = SETPIECE_CHOICE_SHOT;
    else if (choice == SETPIECE_CHOICE_PASS &&
             !validPlayer(SETPIECE_findAdvancedMate(teamOf(taker), b.z, pl.positionKey)))
        choice = SETPIECE_CHOICE_SHOT;
    return choice;
}

namespace {

// The computer's corner or free kick, prepared in the taker's kick state.
void computerKick(int taker, bool corner)
{
    RestartTakers &m = SETPIECE_takers;
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos b = BALL_state.pos;
    const int choice = corner ? SETPIECE_CHOICE_CROSS : SETPIECE_chooseFreeKick(taker);
    // Published before the kick is prepared, so the shared restart state holds the computer's
    // choice.
    AI_state.restartRequest = choice;
    const AIPlayer &pl = AI_players[taker];
    if (choice == SETPIECE_CHOICE_PASS) {
        // The same search with the same arguments was made in SETPIECE_chooseFreeKick, which
        // returns a pass only when it found somebody.
        const int mate = SETPIECE_findAdvancedMate(teamOf(taker), b.z, pl.positionKey);
        m.restartTarget = posOf(mate);
        m.restartTarget.y = 0;
        int32_t dx = m.restartTarget.x - b.x, dz = m.restartTarget.z - b.z;
        int32_t d = GEOM_approxLength(dx, dz);
        // Within a third of the pitch, half of the passes stay on the ground with a height value
        // of d / 16. The rest, and longer ones, go in the air.
        if ((RNG_next() & 1) == 0 && d <= g.length / 3) {
            requestTo(taker, dx, dz, d / 16, 0, 2, KICK_FAMILY_GROUND_PASS);
        } else {
            const int32_t most = g.length * 2 / 3;
            // Both parts shrink in proportion, so the direction stays while the length falls to
            // two thirds of the pitch. The 64-bit product prevents overflow.
            if (d > most) {
                dx = (int32_t)((int64_t)dx * most / d);
                dz = (int32_t)((int64_t)dz * most / d);
                d = most;
            }
            // A random divisor varies the flight: for d = 1200, t lies between 1200 / 6 = 200 and
            // 1200 / 13 = 92.
            const int32_t t = d / (6 + rnd(0, 7));
            requestTo(taker, dx, dz, t, (3 + rnd(0, 3)) * 1000, 1, 1);
        }
    } else if (choice == SETPIECE_CHOICE_SHOT) {
        WorldPos target;
        int32_t flight, spin;
        if (pl.dbId == SETPIECE_TOP_CORNER_ID) {
            const WorldPos at = posOf(taker);
            const int32_t line = attackedLine(taker);
            int32_t x;
            // From the middle he aims at the middle. When his x and z have the same sign, x takes
            // the sign of the attacked line, otherwise a coin picks the side.
            if (at.x == 0)
                x = 0;
            else if ((at.x > 0) == (at.z > 0))
                x = 185 * (line > 0 ? 1 : -1);
            else
                x = (RNG_next() & 1) ? 185 : -185;
            // 16 below the bar, on the goal line itself. The height is part of the target because
            // commitShot passes it on unchanged.
            target = {x, g.goalHeight - 16, line};
            flight = 40 * FIXED_ONE;
            spin = 10000;
        } else {
            int lo = 0, hi = 0;
            ATTRIB_getSetPieceShotRange(taker, &lo, &hi);
            // max() guards against an upper bound below the lower one. Spin over 7000 is then
            // raised to 8000, and a coin chooses its sign.
            spin = rnd(lo, std::max(lo, hi));
            if (spin > 7000)
                spin = 8000;
            if (RNG_next() & 1)
                spin = -spin;
            const int grade = std::clamp<int>(pl.attribs[5], 0, 6);
            KickVector aim{};
            int32_t time = 0, height = 0;
            // The aim comes back as an offset from the ball, so the ball's position is added below
            // to make a pitch point.
            KICK_chooseShotTarget(taker, &aim, &time, &height, 0, SETPIECE_freeKickSpread(grade));
            target = {b.x + aim.dx, height, b.z + aim.dz};
            // This number becomes the launch speed: 30 to 44, and for grade 6 in one kick out of
            // three 48 to 53.
            int32_t t = 30 + rnd(0, 14);
            if (grade == 6 && RNG_next() % 3 == 0)
                t = 48 + rnd(0, 5);
            flight = t * FIXED_ONE;
        }
        m.restartTarget = target;
        commitShot(taker, target, KICK_LAUNCH_AT_SPEED, flight, spin);
    } else {
        // A cross is aimed 480 to 959 in front of the goal line and up to 895 to either side of
        // the middle.
        const int32_t d = 480 + rnd(0, 479);
        int32_t x = rnd(0, 895);
        if (RNG_next() & 1)
            x = -x;
        const int32_t line = attackedLine(taker);
        m.restartTarget = {x, 0, line - (line > 0 ? d : -d)};
        // Spin grows with the distance from the line. A drawn sum of 4 at d = 720 gives 4000 * 400
        // / 800 = 2000.
        const int32_t spin = (rnd(0, 3) + rnd(0, 3) + rnd(0, 1)) * 1000 * (d - 320) / 800;
        const int32_t dx = m.restartTarget.x - b.x, dz = m.restartTarget.z - b.z;
        const int32_t t = GEOM_approxLength(dx, dz) / (6 + rnd(0, 7));
        requestTo(taker, dx, dz, t, spin, 1, 1);
    }
    // A shot names no receiver. For passes and crosses a mate close to the target becomes the
    // expected one.
    if (choice == SETPIECE_CHOICE_PASS || choice == SETPIECE_CHOICE_CROSS)
        receiverNear(taker, m.restartTarget);
}

} // namespace

// ---- the kick-off taker and partner ----------------------------------------------

int32_t SETPIECE_actKickoffTaker(int taker)
{
    if (!validPlayer(taker))
        return 0;
    AIPlayer &pl = AI_players[taker];
    if (AI_state.playState != PLAYSTATE_KICK_OFF)
        return PLAYER_endAction(taker);
    const int actor = actorOf(taker);
    for (;;) {
        switch (pl.subStep) {
        case 0: {
            // Possession comes first, then the prepared state, since the run-up is calculated from
            // the travel that prepareKickoff stores.
            BALL_givePossession(taker, 0);
            prepareKickoff(taker);
            const KickState &ks = pl.kickState;
            WorldPos runUp;
            // Turning by 512 reverses the travel, which puts the starting point that far back from
            // the ball.
            GEOM_pointAt(&BALL_state.pos, ks.travel, ACTOR_normHeading(ks.travelHeading - 512), &runUp);
            if (!isHuman(taker))
                TEAM_stealHumanControl(taker, AI_NONE, 0);
            SETPIECE_noteHumanFocus(taker);
            if (isHuman(taker))
                pl.actionScratch = 0; // the human's deadline, once he waits
            pl.flags |= PLAYERFLAG_RESTART_MARK;
            runTo(taker, runUp);
            face(taker, ks.facing);
            nextStep(pl, 1);
            return 0;
        }
        case 1:
            face(taker, pl.kickState.facing);
            nextStep(pl, 2);
            return 0;
        case 2: {
            pl.flags &= ~PLAYERFLAG_RESTART_MARK;
            face(taker, pl.kickState.facing);
            ACTOR_setFlags(actor, ACTORMOVE_IDLE_AT_TARGET);
            // While the set-up runs, frames is held at zero, so the ten frames of settling start
            // only when it is finished.
            if ((AI_state.flags & FLAG_HOLD) || pl.frames < 10) {
                if (AI_state.flags & FLAG_HOLD)
                    pl.frames = 0;
                return 0;
            }
            TEAM_stealHumanControl(taker, AI_NONE, 0);
            const int team = teamOf(taker);
            const WorldPos at = posOf(taker);
            // Repeated on each call of this step, because mates are still moving. The copy in
            // kickState must follow, as prepareKickoff stored an earlier receiver.
            AI_teams[team].slots[ROLE_EXPECTED_RECEIVER] = TEAM_findNearestToPoint(&at, team, pl.positionKey, nullptr);
            pl.kickState.receiver = AI_teams[team].slots[ROLE_EXPECTED_RECEIVER];
            if (!isHuman(taker)) {
                // The computer waits 120 frames from the end of the set-up before it kicks off.
                if (pl.frames < 120)
                    return 0;
            } else {
                const int slot = pl.controller;
                // Button 7, or button 9 (button 8 has no field of its own).
                const bool pressed = CONTROL_buttonPressed(slot, CONTROL_buttonField(7)) ||
                                     CONTROL_buttonPressed(slot, CONTROL_FIELD_BUTTON9);
                // The human's deadline: 1801 ticks of waiting, or with
                // HUMAN_KICKOFF_CLOCK_DEADLINE on, 30 seconds of the match
                // clock as at the other restarts (practice has none).
                if (CONFIG_getint("HUMAN_KICKOFF_CLOCK_DEADLINE")) {
                    // Zero means not yet set, which is why step 0 clears the field for a human.
                    // The deadline thus starts with his first waiting call, not with the walk to
                    // the ball.
                    if (pl.actionScratch == 0)
                        pl.actionScratch = (int32_t)clockSeconds() + HUMAN_DEADLINE_SECONDS;
                    if (!pressed && !deadlinePassed((uint32_t)pl.actionScratch))
                        return 0;
                } else if (!pressed && (practice() || pl.frames < 1801)) {
                    return 0;
                }
            }
            // A one-shot animation still playing is ended so that he can walk the rest of the way.
            // Step 5 waits for a target distance of 0.
            if (ACTOR_inOneShot(actor))
                ACTOR_restartLoco(actor);
            EVENT_post(EVENT_KICKOFF_TAKER);
            nextStep(pl, 5);
            return 0;
        }
        case 5:
            // The kick animation travels a fixed way to the ball, so it must start exactly on the
            // run-up point.
            if (ACTOR_getTargetDistance(actor) == 0)
                PLAYER_setAction(taker, ACTION_KICK, 1, 0, 0, 0);
            return 0;
        default:
            return 0;
        }
    }
}

int32_t SETPIECE_actKickoffPartner(int partner)
{
    if (!validPlayer(partner))
        return 0;
    AIPlayer &pl = AI_players[partner];
    const int ps = AI_state.playState;
    // Both states are accepted, because this handler spans the moment of the kick-off: it lines up
    // before it and plays the ball after it.
    if (ps != PLAYSTATE_KICK_OFF && ps != PLAYSTATE_IN_PLAY)
        return PLAYER_endAction(partner);
    const int team = teamOf(partner);
    AITeam &t = AI_teams[team];
    for (;;) {
        switch (pl.subStep) {
        case 0: {
            if (ps != PLAYSTATE_KICK_OFF)
                return PLAYER_endAction(partner);
            pl.flags |= PLAYERFLAG_RESTART_MARK;
            const int ballPlayer = t.slots[ROLE_BALL_PLAYER];
            if (validPlayer(ballPlayer)) {
                // The taker may still be on his way, so his target is used rather than his
                // position. The partner stands 128 to the other side and 16 inside his own half.
                const WorldPos *target = ACTOR_getOwnTarget(actorOf(ballPlayer));
                const int32_t tx = target ? target->x : posOf(ballPlayer).x;
                WorldPos to{tx < 1 ? 128 : -128, 0, (t.side & 1) == 0 ? -16 : 16};
                runTo(partner, to);
                nextStep(pl, 1);
                continue;
            }
            // Without a ball player there is nobody to line up with. He waits up to 600 frames and
            // then gives up, clearing his mark so that it does not stay set.
            if (pl.frames >= 600) {
                pl.flags &= ~PLAYERFLAG_RESTART_MARK;
                return PLAYER_endAction(partner);
            }
            return 0;
        }
        case 1:
            if (ACTOR_getTargetDistance(actorOf(partner)) > 16)
                return 0;
            pl.flags &= ~PLAYERFLAG_RESTART_MARK;
            nextStep(pl, 2);
            continue;
        case 2:
            ACTOR_setFlags(actorOf(partner), ACTORMOVE_IDLE_AT_TARGET);
            // He stands still here until the taker's kick puts the ball in play.
            if (AI_state.playState != PLAYSTATE_IN_PLAY)
                return 0;
            if (!isHuman(partner) && t.humanControllers > 0)
                TEAM_stealHumanControl(partner, AI_NONE, 0);
            nextStep(pl, 3);
            continue;
        case 3: {
            const int32_t d = distanceTo(partner, BALL_state.pos);
            // A human partner has to run to within 48 of the ball before he gets it. The code
            // below is not reached until then.
            if (isHuman(partner) && d > 48) {
                runTo(partner, BALL_state.pos);
                return 0;
            }
            if (d > 64)
                PLAYER_setRunTarget(partner, &BALL_state.pos);
            BALL_givePossession(partner, 0);
            int candidates[AI_TEAM_PLAYERS];
            int n = 0;
            const WorldPos from = posOf(partner);
            const int count = std::clamp(t.playerCount, 0, AI_TEAM_PLAYERS);
            for (int s = 0; s < count; s++) {
                const int mate = t.slots[s];
                // The previous holder is left out, so the ball does not go straight back to the
                // man who kicked off.
                if (!validPlayer(mate) || mate == partner || mate == BALL_state.prevHolder)
                    continue;
                const int key = AI_players[mate].positionKey;
                // Players with position keys 0 to 6 and 10 are not considered for the first pass.
                if ((key >= 0 && key <= 6) || key == 10)
                    continue;
                const WorldPos to = posOf(mate);
                // The pass cone goes into the shared pass map (a map needs its
                // arrays: one on the stack has none).
                AIMAP_buildCone(&AIMAP_passTriangle, &from, &to, 15 * FIXED_ONE);
                if (AIMAP_isOpenSpace(partner, mate, &AIMAP_passTriangle, to.x, to.z))
                    candidates[n++] = mate;
            }
            // Just a team without humans passes at once. With a human in the team, or with nobody
            // open, the partner carries the ball instead.
            if (n > 0 && t.humanControllers == 0) {
                const int mate = candidates[RNG_next() % (uint32_t)n];
                t.slots[ROLE_EXPECTED_RECEIVER] = mate;
                const int other = team ^ 1;
                const int first = TEAM_findNearestToPoint(&BALL_state.pos, other, -1, nullptr);
                int second = AI_NONE;
                // Excluding the first opponent's key makes the second search return the next
                // nearest.
                if (validPlayer(first))
                    second = TEAM_findNearestToPoint(&BALL_state.pos, other, AI_players[first].positionKey, nullptr);
                // The two closest opponents are held back for a time set by their attributes,
                // which lets the opening pass get away. Human-controlled ones are left alone.
                for (int o : {first, second})
                    if (validPlayer(o) && !isHuman(o))
                        PLAYER_setAction(o, ACTION_HOLD, 0, 0, ATTRIB_getHoldTicks(o), 0);
                const WorldPos to = posOf(mate);
                const int32_t dx = to.x - BALL_state.pos.x, dz = to.z - BALL_state.pos.z;
                // The peak is a sixteenth of the distance, 50 for a pass of 800, so the ball stays
                // low.
                requestTo(partner, dx, dz, GEOM_approxLength(dx, dz) / 16, 0, 2, 0);
                return PLAYER_setAction(partner, ACTION_KICK, 1, 0, 0, 0);
            }
            return PLAYER_setAction(partner, ACTION_BALL_CARRIER, 1, 0, 0, 0);
        }
        default:
            return 0;
        }
    }
}

// ---- the throw-in ------------------------------------------------------------------

namespace {

constexpr uint32_t PLAYERFLAG_THROWING = 1u << 20;
constexpr uint32_t ACTORFLAGS_HOLDING = 0x408;
// Limits on the throw's length. The computer may throw farther than the deadline throw made for a
// human.
constexpr int32_t THROW_SHORTEST = 160, THROW_LONGEST = 1920;
constexpr int32_t CPU_THROW_SHORTEST = 240, CPU_THROW_LONGEST = 3360;
// The elevation of the throw made for a human at his deadline: half of a
// quarter turn in the aim's 10-bit units.
constexpr int32_t DEADLINE_THROW_ELEVATION = 128;

// The vector clamped to a length range.
void clampVector(int32_t *dx, int32_t *dz, int32_t low, int32_t high, int32_t *length)
{
    int32_t d = GEOM_approxLength(*dx, *dz);
    int32_t want = std::clamp(d, low, high);
    // A zero vector has no direction to stretch. It stays zero even though the length is then
    // below low, and the division further down is avoided.
    if (d == 0) {
        *length = 0;
        return;
    }
    // A vector of length 80 with a lower limit of 160 has both parts doubled. The length handed
    // back is the wanted one, which integer rounding may miss slightly.
    if (want != d) {
        *dx = (int32_t)((int64_t)*dx * want / d);
        *dz = (int32_t)((int64_t)*dz * want / d);
    }
    *length = want;
}

// The computer's throw target (restartTarget), from where he stands.
WorldPos computerThrowTarget(int taker)
{
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos at = posOf(taker);
    // Deep in the attack he throws to the middle, halfway between himself and the goal line: from
    // z 1200 with the line at 1800, to z 1500.
    if (sideOf(taker) == 0 && at.z > 960)
        return {0, 0, (at.z + g.halfLength) / 2};
    if (sideOf(taker) == 1 && at.z < -960)
        return {0, 0, (at.z - g.halfLength) / 2};
    // Elsewhere he throws straight across at his own z, to a point up to 719 from the middle on
    // his side of the pitch.
    int32_t x = rnd(0, 719);
    return {at.x < 0 ? -x : x, 0, at.z};
}

} // namespace

int32_t SETPIECE_actThrowInTaker(int taker)
{
    if (!validPlayer(taker))
        return 0;
    if (abandoned(taker, true, true))
        return 0;
    AIPlayer &pl = AI_players[taker];
    const int actor = actorOf(taker);
    const int team = teamOf(taker);
    // Checked on each call, so the ball returns to the thrower should it have been given to
    // somebody else during the set-up.
    if (BALL_state.holder != taker)
        BALL_givePossession(taker, 1);
    if (BALL_state.holder == taker)
        BALL_state.carrier = taker;
    BALL_setHeldFlag(1);
    pl.flags |= PLAYERFLAG_THROWING;
    ACTOR_setFlags(actor, ACTORFLAGS_HOLDING);
    // After a change of controllers the aim set-up is redone. The subStep test leaves the first
    // set-up to step 1.
    if ((AI_state.flags & FLAG_REASSIGN) && pl.subStep > 1) {
        SETPIECE_assignTaker(taker, ACTOR_getDesiredHeading(actor), 1);
        BALL_setHeldFlag(1);
    }
    const WorldPos at = posOf(taker);
    // Up to step 5 he faces infield. In step 6 he turns to the prepared throw, so the kick state
    // must already have its heading by then.
    if (pl.subStep <= 5)
        face(taker, at.x < 0 ? 256 : -256);
    else
        face(taker, pl.kickState.heading);
    for (;;) {
        switch (pl.subStep) {
        case 0: {
            pl.flags |= PLAYERFLAG_RESTART_MARK;
            pl.actionScratch = 0;
            const WorldPos &spot = BALL_state.restartSpot;
            const int32_t x = PITCH_geometry.halfWidth + THROW_STANCE;
            // He stands 48 outside the touch line, level with the restart spot.
            WorldPos stance{spot.x < 0 ? -x : x, 0, spot.z};
            runTo(taker, stance);
            // Run target and position are set to the same point, so he appears there at once
            // instead of walking.
            ACTOR_setPositionXZ(actor, &stance);
            pl.flags &= ~PLAYERFLAG_ACTION_STARTED;
            ACTOR_setDesiredSpeed(actor, 0, 1);
            AI_state.cameraFocus = taker;
            WorldPos ball = spot;
            // The ball is put at the height of the hands in the throwing stance, read from the
            // animation's key frame.
            ball.y = ACTOR_getAnimBallHeight(ANIM_THROW_STANCE, ACTOR_AT_KEY_FRAME, 1);
            BALL_place(&ball, 1);
            nextStep(pl, 1);
            return 0;
        }
        case 1: {
            SETPIECE_assignTaker(taker, at.x < 0 ? 256 : -255, 1);
            BALL_setHeldFlag(1);
            // Snaps the body round if it has not finished turning, as the aim has just been set up
            // for this facing.
            if (!facing(taker))
                ACTOR_setHeading(actor, ACTOR_getDesiredHeading(actor));
            pl.flags &= ~PLAYERFLAG_RESTART_MARK;
            AI_state.restartInputOpen = 1;
            AI_state.restartRequest = SETPIECE_CHOICE_NONE;
            // For a throw-in the deadline lives in actionScratch. It is tested while aiming and
            // again in step 6.
            pl.actionScratch = (int32_t)clockSeconds() + HUMAN_DEADLINE_SECONDS;
            nextStep(pl, 2);
            return 0;
        }
        case 2:
            if (AI_state.flags & FLAG_HOLD) {
                // The computer's 90 frames are counted from the end of the set-up.
                pl.frames = 0;
                return 0;
            }
            if (!isHuman(taker) && pl.frames < 90)
                return 0;
            nextStep(pl, 5);
            return 0;
        case 5: {
            WorldPos cursor{AI_state.restartCursor[0], AI_state.restartCursor[1], AI_state.restartCursor[2]};
            if (AI_state.restartTakerMode == 2) {
                // In mode 2 the thrower stays where he is and is turned toward the cursor on each
                // call.
                ACTOR_warp(actor, &at, &cursor);
                face(taker, headingTo(taker, cursor));
            }
            bool computer = false;
            WorldPos target{};
            if (!isHuman(taker) && AI_state.restartTakerMode == 1) {
                const int mate = TEAM_findNearestToBall(team, pl.positionKey);
                // With the nearest mate out of range the computer waits for somebody to come
                // closer, but for no more than 300 frames.
                if (validPlayer(mate) && CONTACT_getPlayerDistance(taker, mate) >= CPU_THROW_LONGEST && pl.frames < 301)
                    return 0;
                AI_state.restartRequest = SETPIECE_CHOICE_PASS;
                target = computerThrowTarget(taker);
                SETPIECE_takers.restartTarget = target;
                computer = true;
            } else {
                if (isHuman(taker) && AI_state.restartTakerMode == 1) {
                    SETPIECE_aimRestart(taker);
                    // The held flag is set again after this aiming call, just as it is after both
                    // SETPIECE_assignTaker calls.
                    BALL_setHeldFlag(1);
                }
                // The humans' time is up, so a throw is made for them from the current aim or
                // cursor. Practice waits without limit.
                if (hasHumans(taker) && !practice() && (int32_t)clockSeconds() > pl.actionScratch) {
                    int32_t dx, dz, length;
                    int32_t peak;
                    if (AI_state.restartTakerMode == 1) {
                        // Must be set before SETPIECE_aimedKick is called, so that the forced
                        // throw has a fixed elevation whatever the meter shows.
                        SETPIECE_restartAim.elevation = DEADLINE_THROW_ELEVATION;
                        KickVector v{};
                        int32_t ticks = 0;
                        SETPIECE_aimedKick(taker, CONTROL_getPowerMeter(team), &v, &ticks);
                        dx = v.dx;
                        dz = v.dz;
                        clampVector(&dx, &dz, THROW_SHORTEST, THROW_LONGEST, &length);
                        peak = ticks + 96;
                    } else {
                        dx = cursor.x - BALL_state.pos.x;
                        dz = cursor.z - BALL_state.pos.z;
                        clampVector(&dx, &dz, THROW_SHORTEST, THROW_LONGEST, &length);
                        // For a cursor throw the peak grows with the length: 96 + 800 / 8 = 196.
                        peak = 96 + length / 8;
                    }
                    throwTo(taker, dx, dz, peak);
                    receiverNear(taker, WorldPos{BALL_state.pos.x + dx, 0, BALL_state.pos.z + dz});
                } else if (AI_state.restartInputOpen) {
                    return 0;
                }
            }
            // Taken.
            SETPIECE_clearTaker();
            EVENT_post(EVENT_TAKER_READY);
            const int holder = holderOr(taker);
            AI_state.restartTaker = holder;
            AI_clock.restartCountdown = 300;
            EVENT_post(EVENT_THROW_IN_TAKER, holder);
            AI_state.throwInTaker = taker;
            if (computer) {
                // The computer's throw is prepared only now, after the taker set-up was cleared.
                // The offset runs from his own position, and a throw of 960 peaks at 96 + 30 =
                // 126.
                int32_t dx = target.x - at.x, dz = target.z - at.z, length;
                clampVector(&dx, &dz, CPU_THROW_SHORTEST, CPU_THROW_LONGEST, &length);
                throwTo(taker, dx, dz, 96 + length / 32);
                receiverNear(taker, target);
                face(taker, MATH_atan2(dx, dz));
            }
            nextStep(pl, 6);
            return 0;
        }
        case 6:
            // He normally waits until he has turned. The passed deadline is a way out, so that a
            // turn that does not finish cannot hold up the match.
            if (facing(taker) || pl.actionScratch < (int32_t)clockSeconds()) {
                pl.kickState.timerA = (int32_t)now();
                startKick(holderOr(taker));
            }
            return 0;
        default:
            return 0;
        }
    }
}

// ---- the corner and free-kick taker ---------------------------------------------------

int32_t SETPIECE_actKickTaker(int taker)
{
    if (!validPlayer(taker))
        return 0;
    if (abandoned(taker, false, true))
        return 0;
    AIPlayer &pl = AI_players[taker];
    RestartTakers &m = SETPIECE_takers;
    const int actor = actorOf(taker);
    // Corners and free kicks share this handler. The action tells them apart, and it decides
    // stance, facing, events and the computer's choice.
    const bool corner = pl.action == ACTION_CORNER_TAKER;
    for (;;) {
        switch (pl.subStep) {
        case 0: {
            AI_state.setPieceKicker = taker;
            if (hasHumans(taker)) {
                // Outside practice a fouled human takes his own free kick. Corners, practice and
                // fouls on computer players use the rotation.
                if (!corner && !practice() && validPlayer(fouledHuman(taker)))
                    TEAM_moveHumanControl(fouledHuman(taker), taker);
                else
                    handToHuman(taker);
                SETPIECE_noteHumanFocus(taker);
            }
            BALL_givePossession(taker, 0);
            pl.flags |= PLAYERFLAG_RESTART_MARK;
            const WorldPos spot = BALL_state.restartSpot;
            m.restartTarget = spot;
            m.cornerQuadrant = SETPIECE_cornerQuadrant(&spot);
            int along;
            if (corner) {
                along = SETPIECE_cornerFacing[m.cornerQuadrant];
            } else {
                const WorldPos goal{0, 0, attackedLine(taker)};
                // The heading runs from the goal to the spot, so stepping 160 along it puts him
                // behind the ball in line with the middle of the goal.
                along = MATH_atan2(spot.x - goal.x, spot.z - goal.z);
            }
            WorldPos stance;
            GEOM_pointAt(&spot, KICK_STANCE, along, &stance);
            stance.y = 0;
            runTo(taker, stance);
            // He is moved onto his stance at once. The run target set before it is the same point,
            // so he does not walk off again.
            ACTOR_setPositionXZ(actor, &stance);
            if (corner)
                face(taker, -SETPIECE_cornerFacing[m.cornerQuadrant]);
            else
                face(taker, headingTo(taker, spot));
            BALL_place(&spot, 0);
            AI_state.cameraFocus = taker;
            nextStep(pl, 1);
            return 0;
        }
        case 1:
            if (corner)
                face(taker, -SETPIECE_cornerFacing[m.cornerQuadrant]);
            else
                face(taker, PLAYER_headingToBall(taker));
            // 60 frames pass before the free-kick event is posted and the taker set-up begins.
            if (pl.frames < 60)
                return 0;
            if (!corner)
                EVENT_post(EVENT_FREE_KICK_TAKER, taker);
            nextStep(pl, 2);
            return 0;
        case 2:
            pl.flags &= ~PLAYERFLAG_RESTART_MARK;
            // Input stays closed while the set-up runs, and the 30 seconds below begin only
            // afterwards.
            if (AI_state.flags & FLAG_HOLD)
                return 0;
            SETPIECE_assignTaker(taker, corner ? -SETPIECE_cornerFacing[m.cornerQuadrant] : PLAYER_headingToBall(taker),
                                 1);
            m.kickTakerDeadline = clockSeconds() + HUMAN_DEADLINE_SECONDS;
            AI_state.restartInputOpen = 1;
            AI_state.restartRequest = SETPIECE_CHOICE_NONE;
            nextStep(pl, 3);
            return 0;
        case 3:
            // A human goes on at once. The computer waits 90 frames before it kicks.
            if (!isHuman(taker) && pl.frames < 90)
                return 0;
            nextStep(pl, 6);
            return 0;
        case 6:
            // The controllers changed while he was aiming. The set-up is redone with the present
            // heading, and aiming resumes on a later call.
            if (AI_state.flags & FLAG_REASSIGN) {
                SETPIECE_assignTaker(taker, ACTOR_getDesiredHeading(actor), 1);
                return 0;
            }
            if (!isHuman(taker) && AI_state.restartTakerMode == 1) {
                computerKick(taker, corner);
            } else {
                SETPIECE_aimRestart(taker);
                // A team without humans that is not in mode 1 has no deadline here: it waits until
                // the restart input is closed.
                if (!hasHumans(taker)) {
                    if (AI_state.restartInputOpen)
                        return 0;
                } else {
                    // Either a charged meter or the deadline makes the kick. If the input was
                    // closed in some other way, the code goes on with the kick state as it stands.
                    const bool charged = SETPIECE_restartPowerCharged(teamOf(taker)) != 0;
                    const bool late = deadlinePassed(m.kickTakerDeadline);
                    if (charged || late)
                        humanKick(taker, charged);
                    else if (AI_state.restartInputOpen)
                        return 0;
                }
            }
            // By now the kick is prepared. Clearing earlier would end the aiming that the branches
            // above depend on.
            SETPIECE_clearTaker();
            EVENT_post(EVENT_TAKER_READY);
            AI_state.restartTaker = holderOr(taker);
            nextStep(pl, 7);
            continue;
        case 7: {
            const int holder = holderOr(taker);
            EVENT_post(corner ? EVENT_CORNER_TAKEN : EVENT_FREE_KICK_TAKEN, holder);
            if (corner)
                AI_clock.restartCountdown = 300;
            // When a goalkeeper is the kicker, control passes to a mate before the kick starts.
            if (!AI_players[holder].isOutfield)
                KEEPER_passControlToCursorMate(holder);
            startKick(holder);
            return 0;
        }
        default:
            return 0;
        }
    }
}

// ---- the goal kick ----------------------------------------------------------------------

namespace {

// The computer's long goal kick.
void longGoalKick(int taker)
{
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos at = posOf(taker);
    // The landing point is up to halfWidth - 385 from the middle. max() keeps the range valid on a
    // very narrow pitch.
    int32_t x = rnd(0, std::max(0, g.halfWidth - 385));
    if (RNG_next() & 1)
        x = -x;
    const int32_t dx = x - at.x;
    // 2160 to 3599 upfield, measured from where he stands.
    const int32_t dz = (2160 + rnd(0, 1439)) * attackSign(taker);
    const int32_t d = GEOM_approxLength(dx, dz);
    // A kick of 2800 gets a height value of 400.
    requestTo(taker, dx, dz, d / 7, 0, KICK_CLASS_BENT, KICK_FAMILY_LOFTED);
}

} // namespace

int32_t SETPIECE_actGoalKickTaker(int taker)
{
    if (!validPlayer(taker))
        return 0;
    const int ps = AI_state.playState;
    // This test names the goal-kick state itself and does not use pendingRestart as the other
    // takers do. The taker set-up is cleared before the action ends.
    if ((ps != PLAYSTATE_IN_PLAY && ps != PLAYSTATE_GOAL_KICK) || (AI_state.flags & FLAG_ABANDON)) {
        SETPIECE_clearTaker();
        return PLAYER_endAction(taker);
    }
    AIPlayer &pl = AI_players[taker];
    RestartTakers &m = SETPIECE_takers;
    const int actor = actorOf(taker);
    const WorldPos spot = BALL_state.restartSpot;
    for (;;) {
        switch (pl.subStep) {
        case 0: {
            pl.flags |= PLAYERFLAG_RESTART_MARK;
            handToHuman(taker);
            // The point from which the kick animation reaches the ball. It is kept in actionParam1
            // and actionParam2 because step 1 needs it on later calls.
            WorldPos runUp;
            PLAYER_animReachPoint(taker, ANIM_GOAL_KICK, &spot, 0, spot.z < 1 ? -FIXED_ONE : FIXED_ONE, nullptr,
                                  &runUp);
            // The run-up point lies behind the ball, on his own goal line's side.
            pl.actionParam1 = runUp.x;
            pl.actionParam2 = runUp.z;
            BALL_givePossession(taker, 0);
            ACTOR_setDesiredSpeed(actor, 5 * FIXED_ONE / 2, 1);
            AI_state.cameraFocus = taker;
            runTo(taker, runUp);
            nextStep(pl, 1);
            return 0;
        }
        case 1: {
            const WorldPos runUp{pl.actionParam1, 0, pl.actionParam2};
            // Target and speed are renewed on each call until he is within 16, so nothing else can
            // slow him or lead him away.
            if (distanceTo(taker, runUp) > 16) {
                runTo(taker, runUp);
                ACTOR_setDesiredSpeed(actor, 5 * FIXED_ONE / 2, 1);
                return 0;
            }
            face(taker, headingTo(taker, spot));
            nextStep(pl, 2);
            return 0;
        }
        case 2:
            pl.flags &= ~PLAYERFLAG_RESTART_MARK;
            nextStep(pl, 3);
            continue;
        case 3:
            face(taker, headingTo(taker, spot));
            // frames is held at zero until he faces the ball and the set-up is over, so the
            // computer's 240 frames are a full pause after both.
            if (!facing(taker) || (AI_state.flags & FLAG_HOLD)) {
                pl.frames = 0;
                return 0;
            }
            if (!isHuman(taker) && pl.frames < 240)
                return 0;
            // The starting aim points upfield: heading 0 from the goal at negative z, 512 from the
            // other.
            SETPIECE_assignTaker(taker, spot.z < 1 ? 0 : 512, 1);
            m.goalKickDeadline = clockSeconds() + HUMAN_DEADLINE_SECONDS;
            AI_state.restartInputOpen = 1;
            AI_state.restartRequest = SETPIECE_CHOICE_NONE;
            nextStep(pl, 4);
            return 0;
        case 4: {
            if (AI_state.flags & FLAG_REASSIGN) {
                SETPIECE_assignTaker(taker, ACTOR_getDesiredHeading(actor), 1);
                return 0;
            }
            if (!isHuman(taker) && AI_state.restartTakerMode == 1) {
                AI_state.restartRequest = SETPIECE_CHOICE_PASS;
                longGoalKick(taker);
            } else {
                SETPIECE_aimRestart(taker);
                if (!hasHumans(taker)) {
                    if (AI_state.restartInputOpen)
                        return 0;
                } else {
                    // A charged meter wins over the deadline. When time runs out the human's team
                    // gets the computer's long kick, not a half-power one.
                    const bool charged = SETPIECE_restartPowerCharged(teamOf(taker)) != 0;
                    if (charged)
                        humanKick(taker, true);
                    else if (deadlinePassed(m.goalKickDeadline))
                        longGoalKick(taker);
                    else if (AI_state.restartInputOpen)
                        return 0;
                }
            }
            // Read before the set-up is cleared and used for both the event and the kick, so the
            // two name the same player.
            const int holder = holderOr(taker);
            EVENT_post(EVENT_GOAL_KICK_TAKEN, holder);
            SETPIECE_clearTaker();
            EVENT_post(EVENT_TAKER_READY);
            KEEPER_passControlToCursorMate(holder);
            startKick(holder);
            return 0;
        }
        default:
            return 0;
        }
    }
}

// ---- the penalty -------------------------------------------------------------------------

namespace {

constexpr int32_t PENALTY_BACK = 192, PENALTY_ASIDE = 96;
constexpr int32_t GOAL_HALF = 201, BAR = 134;

// The stance: the spot moved back toward the halfway line and to a side.
WorldPos penaltyStance(int32_t side)
{
    const WorldPos &spot = BALL_state.restartSpot;
    // The stance lies 192 from the spot on the side away from the goal, whichever end is used.
    return {spot.x + side, 0, spot.z + (spot.z > 0 ? -PENALTY_BACK : PENALTY_BACK)};
}

int opposingKeeper(int taker) { return TEAM_findKeeper(teamOf(taker) ^ 1); }

} // namespace

int SETPIECE_penaltyHeightOf(int32_t meter)
{
    // The meter is a 16.16 fraction: 0.75 gives class 1, 0.92 gives class 3. The upper classes are
    // narrow, so a little too much power quickly sends the ball higher.
    const float v = (float)meter / 65536.0f;
    if (v < 0.6f)
        return 0;
    if (v < 0.85f)
        return 1;
    if (v < 0.9f)
        return 2;
    if (v < 0.95f)
        return 3;
    return 4;
}

int SETPIECE_penaltyDirFromStick(int player)
{
    if (!validPlayer(player) || !isHuman(player))
        return (int)rnd(0, 2);
    // The heading toward the nearer goal, 0 at the +z end and 512 at the other. Taking the stick
    // relative to it gives the same result at both ends.
    const int base = posOf(player).z > 0 ? 0 : 512;
    int stick = base;
    // Without a held aim the stick counts as pointing at the goal, which gives the middle.
    if (!CONTROL_getHeldAim(AI_players[player].controller, &stick))
        stick = base;
    const int d = ACTOR_normHeading(stick - base);
    // About 30 to 150 degrees to one side gives 1, the same to the other side 2. At the -z end a
    // stick at 256 gives -256 and so 2. Forward and straight back both mean the middle.
    if (d > 85 && d < 428)
        return 1;
    if (d > -426 && d < -83)
        return 2;
    return 0;
}

int SETPIECE_penaltyHeight(int player)
{
    // The computer draws a percentage and reads it as a meter value, so the same thresholds set
    // how often it goes high.
    if (!validPlayer(player) || !isHuman(player))
        return SETPIECE_penaltyHeightOf((int32_t)(((int64_t)rnd(0, 99) << 16) / 100));
    return SETPIECE_penaltyHeightOf(CONTROL_getPowerMeter(teamOf(player)));
}

void SETPIECE_aimPenalty(int taker, int commit)
{
    if (!validPlayer(taker))
        return;
    AIPlayer &pl = AI_players[taker];
    // A direction still at -1, not yet chosen, is aimed at the middle.
    const int dir = std::clamp(pl.penaltyDir, 0, 2);
    const int cls = std::clamp(pl.penaltyHeight, 0, 4);
    const WorldPos at = posOf(taker);
    const int signX = at.x < 0 ? -1 : 1;
    struct Aim {
        int32_t x, y;
    };
    const int32_t w = GOAL_HALF, h = BAR;
    // Columns are the direction, rows the height. Row 0 aims at half the bar's height, 67, and 181
    // to either side. The last row lies above the bar throughout.
    const Aim table[4][3] = {
        {{0, h / 2}, {w - 20, h / 2}, {20 - w, h / 2}},
        {{-10, h - 20}, {w - 20, h - 20}, {20 - w, h - 20}},
        {{-40 * signX, h}, {w - 10, h - 10}, {10 - w, h - 10}},
        {{20, h + 20}, {w + 20, h + 10}, {20 - w, h + 10}},
    };
    static const int32_t times[4] = {30, 12, 12, 10};
    // Classes 0 and 1 share row 0, and class 4 uses row 3.
    const int row = cls <= 1 ? 0 : cls - 1;
    const int signZ = at.z > 0 ? 1 : -1;
    // x is mirrored with the end of the pitch, so direction 1 stays on the same side as the taker
    // sees it, matching SETPIECE_penaltyDirFromStick.
    WorldPos target{table[row][dir].x * signZ, table[row][dir].y, signZ * PITCH_geometry.halfLength};
    int32_t t = times[row];
    // A guessed direction low down goes to the goalkeeper's hands (when
    // there is a goalkeeper to guess).
    const int keeper = opposingKeeper(taker);
    if (validPlayer(keeper) && AI_players[keeper].penaltyDir == pl.penaltyDir && cls <= 1 && pl.penaltyDir >= 0) {
        // The table has five height classes for each pair of directions. Direction 1 for both and
        // class 0 give index (3 + 1) * 5 = 20.
        const int a = KEEPER_penaltyAnims[(3 * dir + AI_players[keeper].penaltyDir) * 5 + cls];
        const int keeperFacing = ACTOR_getFacing(actorOf(keeper));
        // Starts at the middle of the goal line and adds two movements: first that of the set
        // animation, then that of the dive up to its first event. The sum is where the keeper
        // meets the ball.
        WorldPos p{0, 0, target.z};
        int d = 0, th = 0;
        const int last = ACTOR_getAnimEventEnd(ANIM_KEEPER_SET);
        ACTOR_getAnimTravel(ANIM_KEEPER_SET, 0, last > 0 ? last - 1 : 0, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &th);
        GEOM_pointAt(&p, d, ACTOR_normHeading(keeperFacing + th - ACTOR_getAnimHeading(ANIM_KEEPER_SET, 0)), &p);
        ACTOR_getAnimTravel(a, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &th);
        GEOM_pointAt(&p, d, ACTOR_normHeading(keeperFacing - ACTOR_getAnimHeading(a, 0) + th), &p);
        target = {p.x, ACTOR_getAnimBallHeight(a, ACTOR_AT_FIRST_EVENT, 1), p.z};
        // The flight time becomes the dive's contact frame, so ball and hands arrive together. The
        // lower limit of 6 below still applies.
        t = ACTOR_getAnimEventStart(a);
    }
    if (t < 6)
        t = 6;
    // Without commit only the target and time are written for others to read. No kick request is
    // made, so this can be repeated.
    if (!commit) {
        KickState &ks = pl.kickState;
        ks.timerA = t + 1;
        ks.flags |= KICKFLAG_PREPARED;
        ks.targetIsPoint = 1;
        ks.target[0] = target.x;
        ks.target[1] = target.y;
        ks.target[2] = target.z;
        return;
    }
    commitShot(taker, target, KICK_LAUNCH_LOB, t + 1, 1);
}

int32_t SETPIECE_actPenaltyTaker(int taker)
{
    if (!validPlayer(taker))
        return 0;
    AIPlayer &pl = AI_players[taker];
    const int keeper = opposingKeeper(taker);
    if (abandoned(taker, false, false))
        return 0;
    const int actor = actorOf(taker);
    const WorldPos &spot = BALL_state.restartSpot;
    RestartTakers &m = SETPIECE_takers;
    for (;;) {
        switch (pl.subStep) {
        case 0: {
            // -1 means no direction chosen yet, so a choice left from an earlier penalty cannot
            // match the keeper's.
            pl.penaltyDir = -1;
            AI_state.setPieceKicker = taker;
            AI_state.restartInputOpen = 0;
            pl.flags |= PLAYERFLAG_RESTART_MARK;
            BALL_givePossession(taker, 0);
            const WorldPos stance = penaltyStance((RNG_next() & 1) ? PENALTY_ASIDE : -PENALTY_ASIDE);
            // Keeps the x of the stance. Later steps get the side back as actionParam2 - spot.x,
            // which lets them follow the spot.
            pl.actionParam2 = stance.x;
            runTo(taker, stance);
            AI_state.cameraFocus = taker;
            AITeam &t = AI_teams[teamOf(taker)];
            // Who takes it depends on the occasion: in a shoot-out the index picks the human, in
            // practice the goals scored so far, after a foul the fouled human, otherwise the
            // rotation.
            if (t.humanControllers > 0) {
                // In practice the humans take the attempts in turn, by
                // the attempts scored so far.
                if (AI_state.playState == PLAYSTATE_SHOOTOUT_KICK)
                    CONTROL_giveNthHuman(AI_state.shootoutIndex[teamOf(taker)], taker);
                else if (practice())
                    CONTROL_giveNthHuman(PRACTICE_state.goalCount, taker);
                else if (pl.action == ACTION_PENALTY_TAKER && validPlayer(fouledHuman(taker)))
                    TEAM_moveHumanControl(fouledHuman(taker), taker);
                else if (!isHuman(taker))
                    handToHuman(taker);
                SETPIECE_noteHumanFocus(taker);
            }
            nextStep(pl, 1);
            continue;
        }
        case 1: {
            face(taker, headingTo(taker, spot));
            const WorldPos stance = penaltyStance(pl.actionParam2 - spot.x);
            // He must both face the spot and stand within 16 of the stance before he goes on.
            if (!facing(taker) || distanceTo(taker, stance) > 16)
                return 0;
            nextStep(pl, 2);
            continue;
        }
        case 2: {
            face(taker, PLAYER_headingToBall(taker));
            if (pl.frames < 5)
                return 0;
            // The side is taken again from where he stands, so he keeps the one he has reached.
            const WorldPos stance = penaltyStance(posOf(taker).x >= 0 ? PENALTY_ASIDE : -PENALTY_ASIDE);
            pl.actionParam2 = stance.x;
            pl.flags &= ~PLAYERFLAG_ACTION_STARTED;
            ACTOR_setDesiredSpeed(actor, 3 * FIXED_ONE, 1);
            face(taker, headingTo(taker, spot));
            runTo(taker, stance);
            EVENT_post(EVENT_PENALTY_RUNUP);
            nextStep(pl, 3);
            continue;
        }
        case 3: {
            face(taker, headingTo(taker, spot));
            const WorldPos stance = penaltyStance(pl.actionParam2 - spot.x);
            if (distanceTo(taker, stance) > 24)
                return 0;
            pl.flags &= ~PLAYERFLAG_RESTART_MARK;
            if ((AI_state.flags & FLAG_HOLD) || pl.frames < 59)
                return 0;
            // Set once only. The 1800 ticks are counted in frames of the game, not on the match
            // clock as for the other restarts.
            if (pl.actionParam1 == 0)
                pl.actionParam1 = (int32_t)now() + PENALTY_DEADLINE_TICKS;
            EVENT_post(EVENT_PENALTY_TAKER, taker);
            nextStep(pl, 4);
            continue;
        }
        case 4:
            // The keeper keeps this mark while he is still taking his place. Input opens only when
            // he has dropped it, so nobody can shoot too early.
            if (validPlayer(keeper) && (AI_players[keeper].flags & PLAYERFLAG_RESTART_MARK))
                return 0;
            AI_state.restartInputOpen = 1;
            AI_state.restartRequest = SETPIECE_CHOICE_NONE;
            nextStep(pl, 5);
            continue;
        case 5:
            if (m.switchPending[taker]) {
                // The request is used up before it is carried out, so one request moves him once.
                m.switchPending[taker] = 0;
                if (m.switchValue[taker]) {
                    const WorldPos stance = penaltyStance(posOf(taker).x < 1 ? PENALTY_ASIDE : -PENALTY_ASIDE);
                    pl.actionParam2 = stance.x;
                    runTo(taker, stance);
                    face(taker, PLAYER_headingToBall(taker));
                }
            }
            if (hasHumans(taker)) {
                // When the humans' time is up the input is closed for them, and the direction and
                // height are then read as they stand.
                if (AI_state.restartInputOpen && (int32_t)now() > pl.actionParam1 && !practice()) {
                    AI_state.restartInputOpen = 0;
                    AI_state.restartRequest = SETPIECE_CHOICE_PENALTY;
                    face(taker, PLAYER_headingToBall(taker));
                }
            }
            if (!isHuman(taker)) {
                // The computer waits 60 frames and then closes the input itself.
                if (pl.frames < 60)
                    return 0;
                AI_state.restartInputOpen = 0;
            } else if (AI_state.restartInputOpen) {
                return 0;
            }
            nextStep(pl, 6);
            continue;
        case 6:
            AI_state.penaltyTaker = taker;
            // Direction and height are read at the last moment and in this order, since
            // SETPIECE_aimPenalty builds the target from both and commits it before the kick
            // action starts.
            pl.penaltyDir = isHuman(taker) ? SETPIECE_penaltyDirFromStick(taker) : (int)rnd(0, 2);
            pl.penaltyHeight = SETPIECE_penaltyHeight(taker);
            SETPIECE_aimPenalty(taker, 1);
            return PLAYER_setAction(taker, ACTION_KICK, 1, 0, 0, 0);
        default:
            return 0;
        }
    }
}

// ---- waiting while the referee runs a sequence ---------------------------------------------

namespace {

constexpr int32_t LAST_KICKER_WAIT = 180;
const int16_t kLastKickerReactions[8] = {390, 392, 394, 396, 397, 508, 509, 510};

bool inLoco(int actor) { return !ACTOR_inOneShot(actor); }

} // namespace

int32_t SETPIECE_actWait(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &pl = AI_players[player];
    const int actor = actorOf(player);
    const int team = teamOf(player);
    const uint32_t clock = AI_clock.clockFlags;
    const bool walkOff = (clock & CLOCKFLAG_PLAY_ENDED) != 0;
    const bool over = (clock & CLOCKFLAG_MATCH_OVER) != 0;
    for (;;) {
        switch (pl.subStep) {
        case 0:
            if (!walkOff) {
                face(player, PLAYER_headingToBall(player));
            } else {
                WorldPos entry = TEAM_entryPoint(0);
                // A random offset of 0 to 48 spreads the players at the exit, so they do not share
                // a single target.
                entry.z += 16 * rnd(0, 3);
                const int winner = AI_state.winner;
                // At the end of play everybody but the winners walks off. The winners' outfield
                // players run to their goalkeeper, and he himself goes to the centre spot.
                if (!over || team != winner) {
                    ACTOR_moveTo(actor, &entry);
                    ACTOR_setDesiredSpeed(actor, 3 * FIXED_ONE / 2, 1);
                } else if (pl.isOutfield) {
                    const int keeper = TEAM_findKeeper(team);
                    if (validPlayer(keeper)) {
                        WorldPos k = posOf(keeper);
                        ACTOR_moveTo(actor, &k);
                    }
                    ACTOR_setDesiredSpeed(actor, 9 * FIXED_ONE / 2, 1);
                } else {
                    ACTOR_moveTo(actor, &PITCH_geometry.centreSpot);
                    ACTOR_setDesiredSpeed(actor, 3 * FIXED_ONE / 2, 1);
                }
            }
            nextStep(pl, 1);
            return 0;
        case 1: {
            // Once the match is over the ball no longer matters, so the reactions are skipped.
            if (over) {
                nextStep(pl, 2);
                continue;
            }
            face(player, PLAYER_headingToBall(player));
            const Fixed speed = ACTOR_getSpeed(actor);
            AITeam &t = AI_teams[team];
            if (speed <= 6 * FIXED_ONE || ACTOR_inOneShot(actor)) {
                if (speed > 0)
                    ACTOR_setDesiredSpeed(actor, FIXED_ONE, 0);
                // An outfield player whose path is more than 85, about 30 degrees, off the ball
                // gets a target near it. The point is clamped because the ball may be outside the
                // field.
                if (!walkOff && pl.isOutfield &&
                    std::abs(ACTOR_normHeading(ACTOR_getTargetHeading(actor) - PLAYER_headingToBall(player))) > 85) {
                    WorldPos toward = BALL_state.pos;
                    PITCH_clampToField(&toward);
                    ACTOR_moveTo(actor, &toward);
                }
                // The team flag allows one reaction per team. It is set only when an animation was
                // actually chosen.
                if (pl.isOutfield && !(t.flags & TEAMBIT_PHASE) && inLoco(actor)) {
                    int anim = -1;
                    if (player == BALL_state.lastKicker && AI_state.playState == PLAYSTATE_GOAL_KICK_DUE)
                        anim = kLastKickerReactions[rnd(0, 7)];
                    else if (RULES_block.lastOutKind == 8 && RULES_block.lastOutTeam != team)
                        anim = ACTOR_pickListAnim(1);
                    if (anim >= 0) {
                        ACTOR_playAnimFacing(actor, anim, nullptr, 0, 0);
                        t.flags |= TEAMBIT_PHASE;
                    }
                }
            } else if (inLoco(actor)) {
                // Someone still running at more than 6 gets a slowing animation. The inLoco test
                // keeps it from being started again over itself.
                ACTOR_playAnimFacing(actor, ACTOR_pickListAnim(2), nullptr, 0, 0);
                ACTOR_setDesiredSpeed(actor, FIXED_ONE, 0);
            }
            // The last man to kick the ball stays in this step for 180 frames, which leaves time
            // for his reaction.
            if (player == BALL_state.lastKicker && pl.frames < LAST_KICKER_WAIT)
                return 0;
            nextStep(pl, 2);
            return 0;
        }
        case 2:
            if (inLoco(actor))
                face(player, PLAYER_headingToBall(player));
            if (pl.frames < 181 && !practice())
                return 0;
            if (over)
                ACTOR_setDesiredSpeed(actor, 0, 1);
            // The ball carrier stays in this action, the others are released.
            if (BALL_state.carrier != player)
                return PLAYER_endAction(player);
            return 0;
        default:
            return 0;
        }
    }
}

// ---- the wall -------------------------------------------------------------------------------

namespace {

// He leaves the wall: back to his place (the goalkeeper to his formation).
int32_t leaveWall(int player)
{
    AIPlayer &pl = AI_players[player];
    // The wall's step, hold time and marks are cleared before the new action is set, so that it
    // does not inherit them.
    pl.subStep = -1;
    pl.holdTimer = 0;
    pl.flags &= ~(PLAYERFLAG_RESTART_MARK | PLAYERFLAG_HANDLER_MARK | PLAYERFLAG_SCENE_MARK | PLAYERFLAG_WALL);
    ACTOR_setDesiredSpeed(actorOf(player), ACTOR_getRunSpeed(actorOf(player)), 0);
    BALL_losePossession(player);
    return PLAYER_setAction(player, pl.isOutfield ? ACTION_TAKE_POSITION : ACTION_FORMATION, 0, 0, 0, 0);
}

int wallChooser(int playing, int next, ActorChooserOut *out)
{
    (void)playing;
    const int player = AI_state.animBallPlayer;
    // The chooser works for whichever player is being animated. If he has left the wall, the
    // animation already planned is kept.
    if (!validPlayer(player) || AI_players[player].action != ACTION_WALL)
        return next;
    const int anim = SETPIECE_wallAnimEnd(player);
    // It puts itself forward again while the fidget lasts. SETPIECE_wallAnimEnd clears the flag
    // when it hands out the closing animation, and that ends the chain.
    if (AI_players[player].wallFidget)
        out->chooser = wallChooser;
    return anim;
}

} // namespace

int SETPIECE_wallAnimEnd(int player)
{
    if (!validPlayer(player))
        return ANIM_WALL_STANCE;
    AIPlayer &pl = AI_players[player];
    // The limit leaves room for the two entries read after i.
    const int i = std::clamp<int>(pl.wallAnimIndex, 0, SETPIECE_WALL_ANIMS - 3);
    // Until the time is up the middle animation repeats. With index 4 that is 198, and then 199
    // closes the fidget.
    if (pl.wallTimer < pl.wallLimit)
        return SETPIECE_wallAnims[i + 1];
    // The pause before the next fidget is 180 to 435 ticks. Timer and flag are reset with it so
    // that SETPIECE_actWall starts counting again.
    pl.wallLimit = (int16_t)(180 + rnd(0, 255));
    pl.wallTimer = 0;
    pl.wallFidget = 0;
    return SETPIECE_wallAnims[i + 2];
}

int32_t SETPIECE_actWall(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &pl = AI_players[player];
    if (AI_state.flags & FLAG_ABANDON)
        return leaveWall(player);
    const int actor = actorOf(player);
    // The timer is 16 bits wide, so the sum is held at the maximum instead of wrapping to a
    // negative value.
    pl.wallTimer = (int16_t)std::min<int32_t>(pl.wallTimer + AI_getTicksThisFrame(), 0x7FFF);
    for (;;) {
        switch (pl.subStep) {
        case 0:
            pl.flags |= PLAYERFLAG_RESTART_MARK;
            // He has to reach his place, within 8 units and without a temporary target, before he
            // turns to the ball.
            if (ACTOR_hasTempTarget(actor) || ACTOR_getTargetDistance(actor) >= 9)
                return 0;
            nextStep(pl, 1);
            return 0;
        case 1:
            face(player, headingTo(player, BALL_state.restartSpot));
            if (!facing(player))
                return 0;
            ACTOR_playAnimFacing(actor, ANIM_WALL_FORM, nullptr, 0, 0);
            pl.wallLimit = (int16_t)(120 + rnd(0, 255));
            pl.wallTimer = 0;
            pl.wallFidget = 0;
            // The mark goes only when he is standing in the wall.
            pl.flags &= ~PLAYERFLAG_RESTART_MARK;
            nextStep(pl, 2);
            return 0;
        case 2:
            if (AI_state.playState == PLAYSTATE_IN_PLAY) {
                // The kick has been taken. Ending the fidget first stops wallChooser from bringing
                // back a fidget animation after the jump or the break.
                if (pl.wallFidget) {
                    pl.wallLimit = 1;
                    pl.wallFidget = 0;
                }
                const bool near = distanceTo(player, BALL_state.pos) <= 160;
                // He jumps only when the ball is within 160, a random bit is set and he is in the
                // plain stance. In other cases he simply breaks up.
                const bool jump = near && (RNG_next() & 4) && ACTOR_getAnim(actor) == ANIM_WALL_STANCE;
                ACTOR_playAnimFacing(actor, jump ? ANIM_WALL_JUMP : ANIM_WALL_BREAK, nullptr, 0, 0);
                pl.flags &= ~PLAYERFLAG_WALL;
                nextStep(pl, 3);
                return 0;
            }
            if (pl.wallTimer > pl.wallLimit && !pl.wallFidget) {
                pl.wallLimit = (int16_t)(45 + rnd(0, 127));
                pl.wallTimer = 0;
                // Yields 1, 4 and so on up to 22, the starts of the groups of three in
                // SETPIECE_wallAnims. wallLimit is now the length of the fidget, 45 to 172 ticks.
                pl.wallAnimIndex = (int16_t)(1 + 3 * rnd(0, 7));
                pl.wallFidget = 1;
                ACTOR_playAnimFacing(actor, SETPIECE_wallAnims[pl.wallAnimIndex], wallChooser, 0, 0);
            }
            return 0;
        case 3:
            // The jump or break plays to its end before he is given a new action.
            if (ACTOR_inOneShot(actor))
                return 0;
            return leaveWall(player);
        default:
            return 0;
        }
    }
}

// ---- the celebration ------------------------------------------------------------------------------

int32_t SETPIECE_actCelebrate(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &pl = AI_players[player];
    const int actor = actorOf(player);
    if (AI_state.playState == PLAYSTATE_IN_PLAY) {
        if (ACTOR_inOneShot(actor)) {
            ACTOR_restartLoco(actor);
            ACTOR_setDesiredSpeed(actor, 0, 1);
            return PLAYER_endAction(player);
        }
        return 0;
    }
    if (AI_state.playState != PLAYSTATE_CELEBRATION)
        return 0;
    // In a shoot-out or in practice the other players stay where they are, and only the scorer
    // celebrates.
    const bool quiet = AI_clock.periodKind == PERIOD_SHOOTOUT || practice();
    const int scorer = AI_state.goalScorer;
    // An own goal is not celebrated.
    const bool celebrate = validPlayer(scorer) && AI_state.ownGoalPlayer != scorer;
    if (celebrate && teamOf(scorer) == teamOf(player)) {
        if (player == scorer) {
            // A new celebration starts when the last one has ended, so he keeps going for as long
            // as the phase lasts.
            if (inLoco(actor))
                ACTOR_playAnimFacing(actor, ACTOR_pickListAnim(0), nullptr, 0, 0);
        } else if (!quiet) {
            // The target is renewed on each call, because the scorer moves.
            WorldPos at = posOf(scorer);
            ACTOR_moveTo(actor, &at);
        }
        return 0;
    }
    if (pl.isOutfield && !quiet) {
        const WorldPos *own = ACTOR_getOwnTarget(actor);
        // The order is given only when his target is not yet the centre, which avoids issuing it
        // again on each call.
        if (!own || own->x != 0 || own->z != 0)
            ACTOR_moveTo(actor, &PITCH_geometry.centreSpot);
        ACTOR_setDesiredSpeed(actor, 3 * FIXED_ONE / 2, 1);
    } else if (!pl.isOutfield) {
        // A goalkeeper who is not celebrating stands still.
        ACTOR_setDesiredSpeed(actor, 0, 1);
    }
    return 0;
}
