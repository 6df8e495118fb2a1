// Seeking and receiving the ball.
#include "match/player/seek.h"

#include <cstdlib>

#include "cmn/config.h"
#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/chase.h"
#include "match/player/control.h"
#include "match/player/cpucarrier.h"
#include "match/player/human.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/stamina.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/restart.h"
#include "match/rules/team.h"
#include "shell/event.h"

namespace {

// Observer called with the player, the step and its result. It stays empty until SEEK_setTracer is
// called, so trace() tests it before each call.
SeekTracer tracer;

// Distances are in pitch units, times in match frames. Headings run 1024 to the turn, so 512 is a
// half turn, 128 is 45 degrees and 57 is about 20. A meeting is planned between 15 and 600 frames
// ahead.
constexpr int32_t CLAIM_AHEAD = 100, CLAIM_FLOWN = 15, MEET_LOW = 20, MEET_HIGH = 96;
constexpr int PLAN_FIRST = 15, PLAN_LAST = 600;
constexpr int32_t OFF_TRAVEL_LOSS = 48;
constexpr int OFF_TRAVEL = 128, AHEAD_TRAVEL = 57;
constexpr int32_t NEAR_TARGET = 32, OPPONENT_NEAR = 160, PLAY_PROBE = 128, LINE_NEAR = 80;
constexpr int ON_HEADING = 11, FACE_CONTACT = 57;
constexpr int32_t GROUND_LOW = 48, GROUND_TAKE = 47, GROUND_EXTRA = 32, GROUND_NEAR = 48;
constexpr int32_t START_NEAR = 64, AUTOSEEK_FAR = 192;
constexpr int DECIDE_AHEAD = 30, LINE_RUN_LOOK_A = 503, LINE_RUN_LOOK_B = 504;
constexpr int HOLD_AFTER_KICK = 15, AUTOSEEK_BUTTON = 6;
constexpr int LOOP_LIMIT = 64;
constexpr Fixed RUN_FAST = 5 * FIXED_ONE, RUN_SLOW = 3 * FIXED_ONE / 2, LUNGE_LAUNCH = 10 * FIXED_ONE;
constexpr Fixed FASTER_THAN = 11 * FIXED_ONE / 2;

// The fast trap's table: column 0 when the ball heading lies right of the
// contact heading, column 1 otherwise.
constexpr int FAST_TRAPS[13][2] = {
    {238, 237}, {501, 500}, {487, 486}, {489, 488}, {490, 491}, {502, 502}, {531, 532},
    {529, 530}, {541, 542}, {533, 534}, {535, 535}, {537, 537}, {547, 547},
};
constexpr int SPECIAL_TRAPS[] = {529, 530, 227, 228, 233, 231, 232};

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int fold(int h) { return ACTOR_normHeading(h); }
int32_t now() { return (int32_t)AI_getFrameCount(); }
int32_t approx(const WorldPos *a, const WorldPos *b) { return GEOM_approxLength(b->x - a->x, b->z - a->z); }
int headingFrom(const WorldPos *a, const WorldPos *b) { return MATH_atan2(b->x - a->x, b->z - a->z); }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
// A live reference into the player's record: whatever a step writes here is what the later steps
// and the next frame read.
SeekPlan &planOf(int p) { return AI_players[p].seek; }
WorldPos meetOf(const SeekPlan &s) { return WorldPos{s.meetPoint[0], s.meetPoint[1], s.meetPoint[2]}; }
WorldPos startOf(const SeekPlan &s) { return WorldPos{s.startPoint[0], 0, s.startPoint[2]}; }
// The slot can be empty, so callers pass the result through validPlayer or seekingNow before they
// index with it.
int opposingClaimant(int player) { return AI_teams[teamOf(player) ^ 1].slots[ROLE_BALL_WINNER]; }
bool isWallPlayer(int player) { return player == WALLPASS_getWallPlayer(); }
bool groundTraps() { return CONFIG_getint("NEW_GROUND_TRAPS") != 0; }

const WorldPos &runTarget(int p)
{
    // An actor without a target counts as standing on it, which makes his distance to the target
    // zero in the handler's comparison with the opponent.
    const WorldPos *t = ACTOR_getTarget(AI_players[p].actor);
    return t ? *t : posOf(p);
}

// The larger of the ball's height and its next apex is below 48.
bool lowBall()
{
    const BallState &b = BALL_state;
    return (b.pos.y > b.peakHeight ? b.pos.y : b.peakHeight) < GROUND_LOW;
}

bool isFirstTimePlayer(int player) { return AI_teams[teamOf(player)].slots[ROLE_ONE_TOUCH_KICKER] == player; }

// The first-time player whose actor may start another animation.
bool oneTouchReady(int player) { return isFirstTimePlayer(player) && !ACTOR_isAnimRestricted(AI_players[player].actor); }

// Past planning, at most 20 high, and the race winner's chaser.
bool meetsLowAsWinner(int player)
{
    const AIPlayer &p = AI_players[player];
    return p.subStep != 0 && p.seek.meetPoint[1] <= MEET_LOW && RESTART_getRaceWinner() == player;
}

// An opposing seeker who is about to take the ball: in the seek at step 3
// or from step 5 on.
bool seekingNow(int other)
{
    if (!validPlayer(other))
        return false;
    const AIPlayer &o = AI_players[other];
    return o.action == ACTION_SEEK_BALL && (o.subStep == SEEK_STEP_GROUND_TRAP || o.subStep >= SEEK_STEP_WAIT_START);
}

void postPlayer(int id, int player)
{
    int32_t w = player;
    EVENT_post(id, &w, 4);
}

// "Lost": somebody else holds the ball or it was kicked again.
bool lost(int player)
{
    // flightStamp is the kick count saved when the meeting was planned. A new kick makes the
    // predicted flight worthless even if nobody holds the ball, so a changed count is enough to
    // drop the plan.
    const BallState &b = BALL_state;
    return (validPlayer(b.holder) && b.holder != player) || b.kickCount != planOf(player).flightStamp;
}

// "Late" (only before step 3): the animation cannot reach its first event
// by the meeting frame any more.
bool late(int player, int step)
{
    // With a first event 12 frames into the animation and the meeting at frame 200, frame 188 is
    // still in time and 189 is late (201 > 200). From step 3 on this test is off; the waiting step
    // then watches the start frame itself.
    const SeekPlan &s = planOf(player);
    if (step >= 3)
        return false;
    int distance = 0, heading = 0;
    const int f = ACTOR_getAnimTravel(s.trapAnim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT,
                                      &distance, &heading);
    return now() + (f > 0 ? f : 0) > s.meetFrame;
}

// The lost and late checks: a result, or -1 to go on.
int checkPlan(int player, int step)
{
    // Lost is tested before late because a new plan cannot help against a ball that was taken or
    // kicked again, while lateness can be cured by planning another meeting.
    if (lost(player))
        return SEEK_GIVE_UP;
    if (late(player, step))
        return SEEK_REPLAN;
    return -1;
}

// The animation's frames and root travel to its first event, and from them
// the start frame, the heading offset and the start point. The slow trap
// keeps the ball's reverse heading: its offset is taken from the ball's
// heading less a half turn.
void computeStart(int player, int anim, int contact, bool reverse)
{
    // Works backwards from the meeting. If the animation's first event comes 12 frames in and the
    // meeting is at frame 200, he must start at 188, standing back from the meeting point by the
    // distance the root travels until that event. Writes trapAnim, contactHeading, startFrame,
    // headingOffset and startPoint together, so meetPoint and meetFrame must be set first.
    SeekPlan &s = planOf(player);
    s.trapAnim = anim;
    s.contactHeading = fold(contact);
    int length = 0, travel = 0;
    int f = ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &length, &travel);
    if (f < 0)
        f = 0;
    s.startFrame = s.meetFrame - f;
    const int root = ACTOR_getAnimHeading(anim, 0);
    if (reverse) {
        // Turns d by half a circle and keeps it within -512..512: a difference of 300 gives -212,
        // and -300 gives 212.
        const int d = fold(BALL_state.heading - root);
        s.headingOffset = d > 0 ? d - 512 : d + 512;
    } else {
        s.headingOffset = fold(s.contactHeading - root);
    }
    const WorldPos meet = meetOf(s);
    WorldPos back;
    // The root moves along headingOffset + travel, so adding 512 looks back along that path and
    // gives the point from which the travel ends at the meeting.
    GEOM_pointAt(&meet, length, fold(s.headingOffset + travel + 512), &back);
    s.startPoint[0] = back.x;
    s.startPoint[1] = 0;
    s.startPoint[2] = back.z;
}

int chooseWith(int chooser, int player, int ballHeading, int contact, int32_t height)
{
    // Returns -1 for a plan without a chooser; the callers then keep the animation already in the
    // plan.
    switch (chooser) {
    case SEEK_CHOOSER_FAST: return SEEK_chooseFastTrap(player, ballHeading, contact, height);
    case SEEK_CHOOSER_SLOW: return SEEK_chooseSlowTrap(player, ballHeading, contact, height);
    default: return -1;
    }
}

// The ground trap asked for: plan again and meet the ball running.
int askGroundTrap(int player)
{
    // The value 1 in actionParam1 outlives this step: plan() reads it to go straight to the
    // ground-trap step and then clears it. The timed run is cancelled because its arrival belongs
    // to the plan being dropped.
    ACTOR_cancelTimedRun(AI_players[player].actor);
    AI_players[player].actionParam1 = 1;
    return SEEK_REPLAN;
}

bool groundTrapAllowed(int player) { return AI_players[player].isOutfield && lowBall() && groundTraps(); }

// The human steers himself while AUTOSEEK is off, the ball is far and
// button 6 is up.
bool humanSteers(int player)
{
    // Beyond 192 units from the ball the human runs by his stick, and holding button 6 hands the
    // run back to the seek. With AUTOSEEK on, or without a controller, the seek keeps the run.
    const AIPlayer &p = AI_players[player];
    if (CONFIG_getint("AUTOSEEK") != 0 || p.controller < 0 || PLAYER_distanceToBall(player) <= AUTOSEEK_FAR)
        return false;
    return CONTROL_getButton(p.controller, CONTROL_buttonField(AUTOSEEK_BUTTON)) == 0;
}

void steerByPad(int player)
{
    WorldPos pad;
    PLAYER_stickAimPoint(player, &pad);
    PLAYER_runTo(player, &pad);
}

// Possession at the contact; the ball follows the player while he holds it.
void takeBall(int player)
{
    // The holder is read back after the request, so that carrier changes only when this player
    // really holds the ball.
    BALL_givePossession(player, 1);
    if (BALL_state.holder == player)
        BALL_state.carrier = player;
}

void postSpecialTrap(int player)
{
    for (int a : SPECIAL_TRAPS)
        if (planOf(player).trapAnim == a) {
            postPlayer(EVENT_TRAP_SPECIAL, player);
            return;
        }
}

bool nearEnd(const SeekPlan &s)
{
    // True when the ball is due out before the tenth frame after the meeting, or when the meeting
    // lies within 80 of a touchline or goal line. At frame 100, with 20 ticks flown and the exit
    // at tick 60, the ball goes out at 140; a meeting at 135 counts, since 140 < 145.
    const BallState &b = BALL_state;
    if (b.path.outTick >= 0 && now() + (b.path.outTick - b.flightTick) < s.meetFrame + 10)
        return true;
    const PitchGeometry &g = PITCH_geometry;
    return g.halfWidth - std::abs(s.meetPoint[0]) <= LINE_NEAR || g.halfLength - std::abs(s.meetPoint[2]) <= LINE_NEAR;
}

// Whether he can sprint to the point within the ticks, measured as the race
// measures its candidates. A contested race gives the trailing team's chaser
// (his row's value negative) the leader's arrival, which he may not make: he
// then plans his own meeting, so that his plan neither wins the contest
// against the nearer opponent nor leaves him standing when his start point
// is out of reach.
bool canReachBy(int player, const WorldPos &point, int ticks)
{
    // The squares are summed in 64 bits because the product of two large coordinates could
    // overflow 32.
    const WorldPos &at = posOf(player);
    const int32_t dx = point.x - at.x, dz = point.z - at.z;
    const int32_t distance = (int32_t)MATH_isqrt64((uint64_t)((int64_t)dx * dx + (int64_t)dz * dz));
    return ACTOR_getSprintDistance(AI_players[player].actor, MATH_atan2(dx, dz), ticks, 1, 0) >= distance;
}

// ---- the default steps ----

int stepApproach(int player, int step)
{
    // The approach ends close to the target, or earlier once he both moves and faces within 11
    // heading units (about 4 degrees) of it. The next step takes the target heading as the contact
    // heading, so he should be lined up by then.
    const int c = checkPlan(player, step);
    if (c >= 0)
        return c;
    const int actor = AI_players[player].actor;
    if (ACTOR_getTargetDistance(actor) <= NEAR_TARGET)
        return SEEK_DONE;
    const int t = ACTOR_getTargetHeading(actor);
    if (std::abs(fold(ACTOR_getHeading(actor) - t)) <= ON_HEADING &&
        std::abs(fold(ACTOR_getFacing(actor) - t)) <= ON_HEADING)
        return SEEK_DONE;
    return SEEK_STAY;
}

int stepChoose(int player)
{
    // He is running at the meeting point, so the heading to his run target serves as the contact
    // heading. The start frame and start point are worked out here for the first time in this
    // plan.
    const SeekPlan &s = planOf(player);
    const int contact = ACTOR_getTargetHeading(AI_players[player].actor);
    const int anim = chooseWith(s.chooser, player, BALL_state.heading, contact, s.meetPoint[1]);
    computeStart(player, anim >= 0 ? anim : s.trapAnim, contact, false);
    return SEEK_DONE;
}

int stepGroundTrap(int player, int step)
{
    // The running trap of a low ball. Where it is not allowed the step ends at once and the timed
    // steps follow; otherwise he stays here frame after frame until he takes the ball, loses it or
    // another action begins.
    AIPlayer &p = AI_players[player];
    SeekPlan &s = p.seek;
    if (!groundTrapAllowed(player))
        return SEEK_DONE;
    const int c = checkPlan(player, step);
    if (c >= 0)
        return c;
    const int actor = p.actor;
    const int32_t t = now();
    // Tries to meet the ball one frame sooner than planned. At frame 100 with the meeting at 160,
    // only tick 59 is tested; if he can reach the ball then, with 32 units added to his reach, the
    // meeting moves to 159 and the race row is told. Repeated each frame, this pulls the meeting
    // forward until fewer than 15 frames remain.
    const int g = s.meetFrame - t - 1;
    if (g >= PLAN_FIRST) {
        WorldPos f;
        int tick = -1;
        if (SEEK_findIntercept(player, MEET_HIGH, g, g, 1, GROUND_EXTRA, &f, &tick, nullptr) && t + tick != s.meetFrame) {
            s.meetPoint[0] = f.x;
            s.meetPoint[1] = f.y;
            s.meetPoint[2] = f.z;
            s.meetFrame = t + tick;
            BALLRACE_setChaser(player, s.meetFrame, 0);
        }
    }
    const BallState &b = BALL_state;
    const WorldPos meet = meetOf(s);
    const WorldPos &at = posOf(player);
    // Four frames before the meeting he may stretch for a fast ball crossing his path at 60 to 120
    // degrees, when he faces it within 30 degrees and no rival is due first. The distance must be
    // a little more than he covers by running: at speed 5 that is between 68 and 116 units. The
    // equality test gives this one chance per meeting frame.
    if (t + 4 == s.meetFrame) {
        const int rival = BALLRACE_getChaser(teamOf(player) ^ 1);
        const bool rivalFirst = seekingNow(rival) && AI_players[rival].seek.meetFrame < s.meetFrame + 4;
        const int32_t speed = ACTOR_getSpeed(actor) >> 16, d = approx(&at, &meet);
        const int64_t vx = b.path.launchVel.x, vz = b.path.launchVel.z;
        const bool fastBall = vx * vx + vz * vz >= (int64_t)LUNGE_LAUNCH * LUNGE_LAUNCH;
        if (fastBall && !rivalFirst && d > 4 * speed + 48 && d < 4 * speed + 96) {
            const int toMeet = headingFrom(&at, &meet);
            const int a = std::abs(fold(b.heading - toMeet));
            if (a > 171 && a < 341 && std::abs(fold(ACTOR_getFacing(actor) - toMeet)) <= 85)
                ACTOR_playAnimToHeading(actor, fold(b.heading - toMeet) > 0 ? 522 : 521, toMeet, nullptr, 0, 0);
        }
    }
    // Taking the ball replaces the seek action, so the result returned here is not acted on: the
    // handler sees the changed action and leaves.
    if (PLAYER_distanceToBall(player) <= GROUND_TAKE) {
        EVENT_post(EVENT_TRAP_A, nullptr, 0);
        postPlayer(EVENT_TRAP_B, player);
        BALL_givePossession(player, 1);
        if (AI_teams[teamOf(player)].humanControllers > 0)
            TEAM_takeHumanControl(player);
        PLAYER_setAction(player, ACTION_BALL_CARRIER, 1, 0, (int32_t)b.kickCount, 0);
        return SEEK_STAY;
    }
    WorldPos aim = meet;
    // Once he is within 48 of the meeting point he runs at the ball itself. The straight flag
    // holds that choice until the next plan, so he does not swing back to the meeting point when
    // the distance grows again.
    if (approx(&at, &meet) <= GROUND_NEAR || s.straight) {
        s.straight = 1;
        aim = b.pos;
    }
    aim.y = 0;
    PLAYER_runTo(player, &aim);
    ACTOR_faceTowards(actor, &aim);
    if (p.controller < 0)
        PLAYER_sprintPress(player);
    return SEEK_STAY;
}

int stepTimedRun(int player)
{
    // The run is timed to reach the start point exactly at startFrame, at the speed the trap style
    // chose.
    const SeekPlan &s = planOf(player);
    const WorldPos start = startOf(s);
    ACTOR_runToArriveAt(AI_players[player].actor, &start, s.startFrame - now(), s.runSpeed);
    return SEEK_DONE;
}

int stepWaitStart(int player, int step)
{
    SeekPlan &s = planOf(player);
    const int actor = AI_players[player].actor;
    // Frames left before the trap animation must start. The ground trap is considered only while
    // more than 5 remain and the default steps run; the one-touch and slow-trap plans keep their
    // own way of meeting the ball.
    const int32_t left = s.startFrame - now();
    if (s.stepSet == SEEK_STEPS_DEFAULT && left > 5 && groundTrapAllowed(player))
        return askGroundTrap(player);
    const int c = checkPlan(player, step);
    if (c >= 0)
        return c;
    // Asks once per plan for a tick on the start frame, when it is 6 or fewer frames away;
    // tickScheduled stops the request being repeated on the frames that follow.
    if (!s.tickScheduled && left <= 6) {
        if (left > 0)
            AI_scheduleTick(left);
        s.tickScheduled = 1;
    }
    if (std::abs(fold(ACTOR_getFacing(actor) - s.contactHeading)) > FACE_CONTACT)
        ACTOR_setDesiredHeading(actor, s.contactHeading);
    // Waiting is allowed while the timed run goes on or he already stands within 32 of his target.
    // If the run has ended somewhere else, the start point will not be reached and he plans again.
    if (left > 0) {
        if (ACTOR_isTimedRun(actor) || ACTOR_getTargetDistance(actor) <= NEAR_TARGET)
            return SEEK_STAY;
        return SEEK_REPLAN;
    }
    return SEEK_DONE;
}

int stepRechoose(int player)
{
    // The ball may have changed heading since step 2, so the trap is chosen afresh just before it
    // is played. A different animation has its own length and travel, so the start is recomputed
    // with it and the position check that follows uses the new start point.
    const SeekPlan &s = planOf(player);
    if (s.chooser == SEEK_CHOOSER_NONE)
        return SEEK_DONE;
    const int anim = chooseWith(s.chooser, player, BALL_state.heading, s.contactHeading, s.meetPoint[1]);
    if (anim >= 0 && anim != s.trapAnim)
        computeStart(player, anim, s.contactHeading, s.chooser == SEEK_CHOOSER_SLOW);
    return SEEK_DONE;
}

int stepPositionCheck(int player)
{
    // Up to 64 units off the start point is accepted, and the drift step makes up the difference.
    // Farther off, a ground trap is tried where allowed, and otherwise the seek ends.
    const WorldPos start = startOf(planOf(player));
    if (approx(&posOf(player), &start) <= START_NEAR)
        return SEEK_DONE;
    if (groundTrapAllowed(player))
        return askGroundTrap(player);
    return SEEK_GIVE_UP;
}

int stepContest(int player)
{
    // The loser leaves before his animation starts, so two opponents do not both play a trap for
    // the same ball when the contest can separate them.
    const AIPlayer &p = AI_players[player];
    const SeekPlan &s = p.seek;
    const int rival = opposingClaimant(player);
    if (seekingNow(rival)) {
        const AIPlayer &r = AI_players[rival];
        if (!SEEK_winsContest(s.meetFrame, p.attribs[7], AI_teams[teamOf(player)].side & 1, r.seek.meetFrame,
                              r.attribs[7], s.meetPoint[2]))
            return SEEK_GIVE_UP;
    }
    // If the start frame has passed, the animation begins that many frames in: with the start at
    // 188 and the clock at 190 it starts 2 frames in, so its first event still falls on the
    // meeting frame.
    const int32_t past = now() - s.startFrame;
    ACTOR_setStartTime(p.actor, past > 0 ? past : 0);
    ACTOR_playAnim(p.actor, s.trapAnim, s.headingOffset, nullptr, 0, 0);
    return SEEK_DONE;
}

int stepDrift(int player)
{
    // The trap's travel was measured from the start point, so standing 24 units away from it would
    // miss the meeting by 24. The difference is spread over the frames left: with 12 to go, 2 a
    // frame. With none left nothing is added.
    const SeekPlan &s = planOf(player);
    const WorldPos start = startOf(s);
    const WorldPos &at = posOf(player);
    if (at.x == start.x && at.z == start.z)
        return SEEK_DONE;
    const int32_t left = s.meetFrame - now();
    if (left < 0)
        return SEEK_REPLAN;
    if (left > 0)
        ACTOR_addDriftBetween(AI_players[player].actor, &at, &start, left);
    return SEEK_DONE;
}

int stepWaitMeeting(int player, int step)
{
    const int c = checkPlan(player, step);
    if (c >= 0)
        return c;
    return now() < planOf(player).meetFrame ? SEEK_STAY : SEEK_DONE;
}

int stepHuman(int player)
{
    // When the human lets the seek take over again, subStep 0 forces a new plan, because the old
    // meeting was made for a position he has since left.
    if (humanSteers(player)) {
        steerByPad(player);
        return SEEK_STAY;
    }
    AI_players[player].subStep = 0;
    return -1; // jumped: go on at the step now set
}

} // namespace

void SEEK_setTracer(SeekTracer t) { tracer = t; }

int SEEK_isClaiming(int player)
{
    if (!validPlayer(player))
        return 0;
    if (BALL_state.holder == player)
        return 1;
    const AIPlayer &p = AI_players[player];
    // On a team with human players, a seeker other than the wall player does not claim a ball more
    // than 100 frames away or one that has flown fewer than 15 ticks. After that, or for other
    // teams, the claim needs a planned low meeting and the won race.
    if (AI_teams[teamOf(player)].humanControllers > 0 && !isWallPlayer(player) &&
        (now() + CLAIM_AHEAD < p.seek.meetFrame || BALL_state.flightTick < CLAIM_FLOWN))
        return 0;
    return p.action == ACTION_SEEK_BALL && meetsLowAsWinner(player);
}

int SEEK_findIntercept(int player, int32_t heightLimit, int lastTick, int firstTick, int step, int32_t extraReach,
                       WorldPos *point, int *tick, int *ahead)
{
    if (tick)
        *tick = -1;
    if (!validPlayer(player) || step < 1)
        return 0;
    // Walks the ball's path from the earliest tick and stops at the first one he can sprint to, so
    // the result is the soonest meeting. Ticks where the ball is too high are skipped, but an
    // unknown position or a ball out of play ends the search. On failure tick is -1 while point
    // and ahead are left untouched.
    const int actor = AI_players[player].actor;
    const WorldPos &at = posOf(player);
    const int travel = ACTOR_getHeading(actor);
    for (int t = firstTick > step ? firstTick : step; t <= lastTick; t += step) {
        WorldPos f;
        uint32_t flags = 0;
        if (!BALL_getFuturePosition(t, &f, &flags) || (flags & PATHFLAG_OUT))
            return 0;
        if (f.y > heightLimit)
            continue;
        const int h = headingFrom(&at, &f);
        const int off = std::abs(fold(h - travel));
        int32_t reach = ACTOR_getSprintDistance(actor, h, t, 1, 0);
        // A sprint more than 45 degrees off his present direction loses 48 units of reach for the
        // turn.
        if (off > OFF_TRAVEL)
            reach -= OFF_TRAVEL_LOSS;
        reach += extraReach;
        if (reach <= 0 || approx(&at, &f) >= reach)
            continue;
        if (point)
            *point = f;
        if (tick)
            *tick = t;
        if (ahead)
            *ahead = off < AHEAD_TRAVEL;
        return 1;
    }
    return 0;
}

int SEEK_planMeeting(int player)
{
    if (!validPlayer(player))
        return 0;
    // Takes over the arrival the race already found for him when it is at least 15 frames away and
    // usable; otherwise searches for his own meeting and writes it into the race row. The
    // first-time player follows the race only when his actor cannot start another animation and
    // the ball is no higher than 20; when he is ready, his own search accepts nothing above that
    // height.
    SeekPlan &s = planOf(player);
    const int team = teamOf(player);
    const int32_t t = now();
    const int32_t arrival = BALLRACE_getArrival(team);
    if (BALLRACE_getChaser(team) == player && arrival >= t + PLAN_FIRST) {
        WorldPos f;
        if (BALL_getFuturePosition(arrival - t, &f, nullptr) &&
            (BALLRACE_getValue(team) >= 0 || canReachBy(player, f, arrival - t)) &&
            !(isFirstTimePlayer(player) && (!ACTOR_isAnimRestricted(AI_players[player].actor) || f.y > MEET_LOW))) {
            s.meetPoint[0] = f.x;
            s.meetPoint[1] = f.y;
            s.meetPoint[2] = f.z;
            s.meetFrame = arrival;
            return 1;
        }
    }
    WorldPos f;
    int tick = -1;
    if (!SEEK_findIntercept(player, oneTouchReady(player) ? MEET_LOW : MEET_HIGH, PLAN_LAST, PLAN_FIRST, 1, 0, &f,
                            &tick, nullptr))
        return 0;
    s.meetPoint[0] = f.x;
    s.meetPoint[1] = f.y;
    s.meetPoint[2] = f.z;
    s.meetFrame = t + tick;
    BALLRACE_setChaser(player, s.meetFrame, 0);
    return 1;
}

void SEEK_chooseTrapStyle(int player)
{
    if (!validPlayer(player))
        return;
    AIPlayer &p = AI_players[player];
    SeekPlan &s = p.seek;
    s.runSpeed = RUN_FAST;
    // A requested ground trap keeps the default step set that plan() has just put in place.
    if (p.actionParam1 == 1)
        return;
    if (oneTouchReady(player)) {
        s.chooser = SEEK_CHOOSER_NONE;
        s.stepSet = SEEK_STEPS_ONE_TOUCH;
        return;
    }
    const int32_t d = ACTOR_getTargetDistance(p.actor);
    // Zero when the ball comes straight at him, 512 when it runs directly away. A ball moving
    // away, or a target at least 112 units off that needs 3 units a frame or more, gets the fast
    // trap. With 120 units and 40 frames left it is fast; with 45 frames left it is slow.
    const int a = std::abs(fold(PLAYER_headingToBall(player) - (BALL_state.heading + 512)));
    if (a > 256 || (d >= 112 && d >= 3 * (s.meetFrame - now()))) {
        s.chooser = SEEK_CHOOSER_FAST;
        s.stepSet = SEEK_STEPS_DEFAULT;
    } else {
        s.chooser = SEEK_CHOOSER_SLOW;
        s.stepSet = SEEK_STEPS_SLOW_TRAP;
        s.runSpeed = RUN_SLOW;
    }
}

int SEEK_getPlayHeading(int player, int *heading)
{
    if (!validPlayer(player))
        return 0;
    const AIPlayer &p = AI_players[player];
    const WorldPos &at = posOf(player);
    int h = 0;
    // A human's heading is the aim he holds, a wall player's is toward the runner, and others play
    // away from an opponent within 160 of the run target, or else up the pitch. With no aim held
    // it returns 0 and leaves heading unwritten.
    if (p.controller >= 0) {
        if (!CONTROL_getHeldAim(p.controller, &h))
            return 0;
    } else if (isWallPlayer(player) && validPlayer(WALLPASS_getRunner())) {
        h = CONTACT_getPlayerAngle(WALLPASS_getRunner(), player);
    } else {
        const int team = teamOf(player);
        int32_t d = 0;
        const int opp = TEAM_findNearestToPoint(&runTarget(player), team ^ 1, -1, &d);
        if (validPlayer(opp) && d < OPPONENT_NEAR)
            h = headingFrom(&posOf(opp), &at);
        else
            h = (AI_teams[team].side & 1) ? 512 : 0;
    }
    h = fold(h);
    if (heading)
        *heading = h;
    // The result tells whether a point 128 units along the heading is still on the pitch; the
    // heading is written even when it is not.
    WorldPos probe;
    GEOM_pointAt(&at, PLAY_PROBE, h, &probe);
    return std::abs(probe.x) <= PITCH_geometry.halfWidth && std::abs(probe.z) <= PITCH_geometry.halfLength;
}

int SEEK_pickFastTrap(int ballHeading, int contactHeading, int32_t height, int hasPlay, int playHeading, int nearEnd,
                      int fast)
{
    // Near 0 the ball travels the way he runs, near 512 it comes head-on. Row is the trap for a
    // ball on the ground, and limit picks the pair of rows that replaces it for a higher ball.
    const int diff = fold(ballHeading - contactHeading);
    const int col = diff <= 0 ? 1 : 0;
    const int h = std::abs(diff);
    const bool low = height <= 32;
    const int u = fold(playHeading - contactHeading);
    int row = 0, limit = 8;
    bool settled = false;
    auto withoutPlay = [&]() {
        if (h >= 384 && !low && height < 64) {
            row = 10;
            return true;
        }
        row = h < 384 ? 2 : 1;
        limit = 8;
        return false;
    };
    if (h > 170 && hasPlay) {
        if (std::abs(u) >= 428) {
            row = nearEnd && fast ? 4 : 5;
            limit = 12;
        } else {
            limit = 8;
            const bool ballSide = col == 1 ? (u > 0 || u < -483) : (u < 0 || u > 484);
            if (std::abs(u) > 341 && ballSide)
                row = low || height >= 64 ? 3 : 9;
            else
                settled = withoutPlay();
        }
    } else if (h > 170) {
        settled = withoutPlay();
    } else if (!low && height < 64) {
        row = 6;
        // True for play headings 257 to 512 round from the contact heading on the positive side.
        // The second remainder is needed because % can be negative in C++: 300 gives 43 and
        // passes, -300 gives -557, then 467, and fails.
        settled = true;
    } else if (hasPlay && (((playHeading - contactHeading - 257) % 1024) + 1024) % 1024 < 256 && nearEnd) {
        row = 4;
        limit = 12;
    } else {
        row = 0;
        limit = 8;
    }
    // A settled row is kept as it is. Otherwise a ball above 32 takes the last rows of its group:
    // with limit 8, height 50 gives row 8 and height 80 gives row 7.
    if (!settled && height > 32)
        row = height > 64 ? limit - 1 : limit;
    return FAST_TRAPS[row][col];
}

int SEEK_pickSlowTrap(int contactHeading, int32_t height, int hasPlay, int playHeading, int randomSide)
{
    // The angle to the play heading picks one of three groups (above 398, from 172 up, and below),
    // the height picks the trap and side picks its mirror. At 200 units to the positive side and
    // height 60 the result is 540. Without a play heading the angle counts as 0.
    const int u = hasPlay ? fold(playHeading - contactHeading) : 0;
    const int side = (!hasPlay || u == 0) ? (randomSide & 1) : (u > 0 ? 1 : 0);
    const int au = std::abs(u);
    auto pair = [side](int a, int b) { return side ? b : a; };
    if (hasPlay && au > 398) {
        if (height > 72)
            return pair(537, 538);
        if (height >= 65)
            return 545;
        if (height < 41)
            return pair(492, 493);
        return 547;
    }
    if (hasPlay && au >= 172) {
        if (height > 80)
            return pair(231, 232);
        if (height >= 57)
            return pair(539, 540);
        if (height < 33)
            return pair(482, 483);
        return pair(543, 544);
    }
    if (height > 72)
        return 233;
    if (height < 33)
        return pair(480, 481);
    return pair(239, 240);
}

int SEEK_chooseFastTrap(int player, int ballHeading, int contactHeading, int32_t height)
{
    if (!validPlayer(player))
        return FAST_TRAPS[0][0];
    int play = 0;
    const int hasPlay = SEEK_getPlayHeading(player, &play);
    const int fast = ACTOR_getSpeed(AI_players[player].actor) > FASTER_THAN;
    return SEEK_pickFastTrap(ballHeading, contactHeading, height, hasPlay, play, nearEnd(planOf(player)), fast);
}

int SEEK_chooseSlowTrap(int player, int, int contactHeading, int32_t height)
{
    int play = 0;
    const int hasPlay = validPlayer(player) && SEEK_getPlayHeading(player, &play);
    const int u = hasPlay ? fold(play - contactHeading) : 0;
    // Draws from the match generator only when the pick has no side of its own to use. This
    // condition must match the one in SEEK_pickSlowTrap: a needless draw would shift every later
    // random result of the match.
    const int randomSide = (!hasPlay || u == 0) ? (int)(RNG_next() & 1) : 0;
    return SEEK_pickSlowTrap(contactHeading, height, hasPlay, play, randomSide);
}

int SEEK_winsContest(int32_t frame, int grade, int side, int32_t otherFrame, int otherGrade, int32_t meetZ)
{
    // The earlier meeting wins, then the higher grade: 200 beats 203 whatever the grades. On a
    // full tie, side 1 wins where the meeting's z is 0 or more, and side 0 where it is negative.
    if (frame != otherFrame)
        return frame < otherFrame;
    if (grade != otherGrade)
        return grade > otherGrade;
    return side == (meetZ >= 0 ? 1 : 0);
}

int SEEK_runStep(int player, int step)
{
    if (!validPlayer(player))
        return SEEK_GIVE_UP;
    switch (step) {
    case 1: return stepApproach(player, step);
    case 2: return stepChoose(player);
    case 3: return stepGroundTrap(player, step);
    case 4: return stepTimedRun(player);
    case 5: return stepWaitStart(player, step);
    case 6: return SEEK_DONE;
    case 7: return stepRechoose(player);
    case 8: return stepPositionCheck(player);
    case 9: return stepContest(player);
    case 10: return stepDrift(player);
    // Steps 11 and 12 prepare the contact before the wait begins: a tick is asked for on the
    // meeting frame itself, and ball touches are blocked until 5 frames after it.
    case 11: {
        const int32_t left = planOf(player).meetFrame - now();
        if (left > 0)
            AI_scheduleTick(left);
        return SEEK_DONE;
    }
    case 12:
        CONTACT_blockBallTouches(planOf(player).meetFrame + 5 - now());
        return SEEK_DONE;
    case 13: return stepWaitMeeting(player, step);
    case 14:
        postSpecialTrap(player);
        takeBall(player);
        return SEEK_DONE;
    case 15: return ACTOR_inOneShot(AI_players[player].actor) ? SEEK_STAY : SEEK_DONE;
    case 16:
        PLAYER_setAction(player, ACTION_COLLECT_BALL, 1, 0, 0, 0);
        return SEEK_STAY;
    case 17: return stepHuman(player);
    default: return SEEK_GIVE_UP;
    }
}

int SEEK_oneTouchStep(int player, int step)
{
    if (!validPlayer(player))
        return SEEK_GIVE_UP;
    AIPlayer &p = AI_players[player];
    KickState &ks = p.kickState;
    switch (step) {
    case 2: {
        // The kick's anim and facing are read after this call. Facing serves as the contact
        // heading and is then overwritten with the heading offset, so the order of these three
        // lines matters.
        PLAYER_playStoredKick(player, 0);
        computeStart(player, ks.anim, ks.facing, false);
        ks.facing = (int16_t)p.seek.headingOffset;
        return SEEK_DONE;
    }
    case 3: return SEEK_DONE;
    case 9:
        // The stored kick starts in place of a trap animation, so the contest with the opposing
        // seeker is not held in this step set.
        KICK_startAnimation(&ks);
        return SEEK_DONE;
    case 13:
        if (now() < p.seek.meetFrame)
            return SEEK_STAY;
        takeBall(player);
        return SEEK_DONE;
    case 14:
        postSpecialTrap(player);
        return SEEK_DONE;
    case 15:
        if (!(ks.flags & KICKFLAG_STARTED))
            return SEEK_DONE;
        if (ACTOR_inOneShot(p.actor))
            return SEEK_STAY;
        // The kick's animation ended without its contact: the kick is off
        // (else he would wait for it, the ball his, for ever).
        ks.flags &= ~(KICKFLAG_STARTED | KICKFLAG_PREPARED);
        return SEEK_DONE;
    case 16: {
        // A completed kick frees both team slots before he holds for 15 frames, so he is no longer
        // the first-time player and a later seek will not plan another one-touch. If the kick was
        // not made, the slots stay and the action just ends.
        if (ks.flags & KICKFLAG_DONE) {
            AITeam &T = AI_teams[teamOf(player)];
            T.slots[ROLE_ONE_TOUCH_KICKER] = AI_NONE;
            T.slots[ROLE_RUN_PLAYER] = AI_NONE;
            PLAYER_setAction(player, ACTION_HOLD, 0, 0, HOLD_AFTER_KICK, 0);
        } else {
            PLAYER_endAction(player);
        }
        return SEEK_STAY;
    }
    default: return SEEK_runStep(player, step);
    }
}

int SEEK_slowTrapStep(int player, int step)
{
    if (!validPlayer(player))
        return SEEK_GIVE_UP;
    AIPlayer &p = AI_players[player];
    // The opposite of the ball's heading, so that he faces the oncoming ball. The desired heading
    // is set on each call, whatever the step, and overrides the one the handler set earlier in the
    // frame; from step 3 it is the planned contact heading.
    const int reverse = fold(BALL_state.heading - 512);
    ACTOR_setDesiredHeading(p.actor, step <= 2 ? reverse : p.seek.contactHeading);
    switch (step) {
    case 1:
    case 3: return SEEK_DONE;
    case 2: {
        const int anim = SEEK_chooseSlowTrap(player, BALL_state.heading, reverse, p.seek.meetPoint[1]);
        computeStart(player, anim, reverse, true);
        return SEEK_DONE;
    }
    case 5:
        // If the ball is no longer coming from the front half of his view, a slow trap cannot meet
        // it and he plans again, perhaps choosing the fast style.
        if (std::abs(fold(PLAYER_headingToBall(player) - reverse)) > 256)
            return SEEK_REPLAN;
        return SEEK_runStep(player, step);
    default: return SEEK_runStep(player, step);
    }
}

// ---- the handler ----

namespace {

int runPlanStep(int player, int step)
{
    switch (planOf(player).stepSet) {
    case SEEK_STEPS_ONE_TOUCH: return SEEK_oneTouchStep(player, step);
    case SEEK_STEPS_SLOW_TRAP: return SEEK_slowTrapStep(player, step);
    default: return SEEK_runStep(player, step);
    }
}

// Step 0: the meeting planned and the trap style chosen; 1 when planned.
bool plan(int player)
{
    AIPlayer &p = AI_players[player];
    SeekPlan &s = p.seek;
    // The defaults are set before planning because the trap style may leave them unchanged, and
    // flightStamp must belong to the flight the meeting is computed from. The run is ordered
    // before the style is chosen, since the style measures the distance to the run target. On
    // failure subStep stays 0 and planning is tried again next frame.
    s.straight = 0;
    s.flightStamp = BALL_state.kickCount;
    s.stepSet = SEEK_STEPS_DEFAULT;
    s.tickScheduled = 0;
    if (!SEEK_planMeeting(player))
        return false;
    WorldPos meet = meetOf(s);
    meet.y = 0;
    PLAYER_runTo(player, &meet);
    PLAYER_setRunTarget(player, &meet);
    ACTOR_setDesiredHeading(p.actor, ACTOR_getTargetHeading(p.actor));
    SEEK_chooseTrapStyle(player);
    p.subStep = p.actionParam1 == 1 ? SEEK_STEP_GROUND_TRAP : 1;
    p.actionParam1 = 0;
    return true;
}

// Frame -1 cannot pass for a real arrival: the planner wants one at least 15 frames ahead, and the
// handler's decision wants one not below 0.
void giveUpRow(int player) { BALLRACE_setChaser(player, -1, SEEK_RACE_LOST); }

void trace(int player, int step, int result)
{
    if (tracer)
        tracer(player, step, result);
}

} // namespace

int32_t PLAYER_actSeekBall(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor, team = teamOf(player);
    AITeam &T = AI_teams[team];
    SeekPlan &s = p.seek;
    const BallState &b = BALL_state;
    // 1, 2.
    if (p.subStep < SEEK_STEP_CONTEST)
        ACTOR_lookAt(actor, &b.pos);
    // Once the team has named another player as its seeker, this one stops before he touches the
    // race or the human control.
    if (validPlayer(T.seekPlayer) && T.seekPlayer != player)
        return PLAYER_endAction(player);
    // 3. The receiver takes over the human control of the team-mate who
    // played the ball to him.
    if (p.controller < 0 && T.humanControllers > 0 && !isWallPlayer(player) && validPlayer(b.lastKicker) &&
        b.lastKicker != player && teamOf(b.lastKicker) == team && AI_players[b.lastKicker].controller >= 0)
        TEAM_moveHumanControl(b.lastKicker, player);
    // 4. A message sends him back to the chase.
    const int claimant = opposingClaimant(player);
    const int jump = CHASE_readMessage(player, claimant, nullptr);
    if (jump >= 0)
        return PLAYER_setAction(player, ACTION_CHASE_BALL, 1, 0, jump, 0);
    // 5.
    s.retries = 0;
    p.flags &= ~PLAYERFLAG_ACTION_STARTED;
    if (p.controller < 0)
        PLAYER_sprintPress(player);
    ACTOR_setDesiredHeading(actor, ACTOR_getTargetHeading(actor));
    // 6. The computer's decision on the ball's arrival, once, 30 frames
    // before it.
    const int32_t t = now();
    const int32_t arrival = BALLRACE_getArrival(team);
    if (p.subStep != 0 && s.stepSet != SEEK_STEPS_ONE_TOUCH && !ACTOR_isAnimRestricted(actor) && arrival >= 0) {
        // He became the first-time player while running another plan. With at least 30 frames left
        // there is time to plan again, this time with the one-touch steps.
        if (arrival - t >= DECIDE_AHEAD && isFirstTimePlayer(player)) {
            p.subStep = 0;
        } else if (isWallPlayer(player) || T.humanControllers == 0) {
            const int32_t d = arrival - t - DECIDE_AHEAD;
            // The window is as wide as the ticks this frame covers, so the moment is hit once even
            // when frames skip ticks. With arrival 130 and one tick a frame, d is 0 at frame 100,
            // -1 at 101 (decides) and -2 at 102.
            if (d < 0 && d >= -AI_getTicksThisFrame() && (b.holder == player || meetsLowAsWinner(player))) {
                const WorldPos meet = meetOf(s);
                CPU_decideOnReception(player, &meet, s.meetFrame);
                if (isFirstTimePlayer(player))
                    p.subStep = 0;
            }
        }
    }
    // The decision may have given him another action, and the seek steps must not run over it.
    if (p.action != ACTION_SEEK_BALL)
        return 0;
    // 7.
    const int anim = ACTOR_getAnim(actor);
    if (anim == LINE_RUN_LOOK_A || anim == LINE_RUN_LOOK_B)
        ACTOR_restartLoco(actor);
    // 8, 9. The steps.
    for (int guard = 0; guard < LOOP_LIMIT; guard++) {
        // Finished steps follow one another within the same frame, so a new plan can run straight
        // on to the first step that has to wait. The guard ends a frame in which steps keep
        // jumping; subStep is kept and the work goes on next frame.
        if (p.subStep == 0) {
            const bool planned = plan(player);
            trace(player, 0, planned ? SEEK_DONE : SEEK_STAY);
            if (!planned)
                return 0;
            continue;
        }
        // Copied because a step may change subStep itself; the advance below must count from the
        // step that ran.
        const int step = p.subStep;
        const int r = runPlanStep(player, step);
        if (p.action != ACTION_SEEK_BALL) {
            trace(player, step, r);
            return 0;
        }
        // Tested after each step, so a human can take over the run in mid-plan. He is parked at
        // the human step, which plans anew when he lets go.
        if (step != SEEK_STEP_HUMAN && humanSteers(player)) {
            trace(player, step, r);
            steerByPad(player);
            p.subStep = SEEK_STEP_HUMAN;
            return 0;
        }
        if (r < 0 || r == SEEK_DONE) {
            trace(player, step, r);
            if (r == SEEK_DONE)
                p.subStep = step + 1;
            continue; // a jump: the step function chose the step
        }
        if (!validPlayer(claimant) ||
            approx(&posOf(claimant), &runTarget(claimant)) > approx(&posOf(player), &runTarget(player)))
            p.flags |= PLAYERFLAG_NO_STEER; // won the distance comparison this frame
        switch (r) {
        case SEEK_STAY: trace(player, step, r); return 0;
        case SEEK_REPLAN:
            // With the new plans of this frame used up he keeps his step and waits; the count
            // starts from 0 at the next call.
            if (s.retries >= SEEK_MAX_REPLANS) {
                trace(player, step, SEEK_STAY);
                return 0;
            }
            s.retries++;
            // The race row is withdrawn before subStep goes to 0, so that the new plan searches
            // for a meeting instead of taking up the arrival that has just failed.
            giveUpRow(player);
            trace(player, step, r);
            p.subStep = 0;
            continue;
        case SEEK_GIVE_UP:
            giveUpRow(player);
            trace(player, step, r);
            return PLAYER_endAction(player);
        default: trace(player, step, r); return PLAYER_endAction(player);
        }
    }
    return 0;
}
