// The match narrative tracker: the story state and situation of play, who
// holds the ball and for how long, the last kick, the wall, and two merit
// counters for every squad member from which the player of the match and
// other name calls are picked.
#include "match/rules/narr.h"

#include <cstring>
#include <initializer_list>

#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/shootout.h"
#include "match/rules/team.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

// Keeps one shared record of play, NARR_state, that is fed from two sides. Event listeners change
// the story, situation, possession and last kick as things happen, while NARR_frame turns the
// ball's holder into tick counts step by step. The scoring functions read the story and situation
// as they stand at the call and add points to a merit table indexed by team and squad slot, so
// they have to run before a later event overwrites that context. The pickers at the end only
// search the table. NARR_reset has to come before a match, because zeroed player fields would name
// player 0.
NarrState NARR_state;

namespace {

// In this mode class the late bonus and both late-period tests are switched off.
constexpr int MODE_CLASS_NO_ADDED_TIME = 6;
constexpr int STORY_AERIAL = 1, STORY_THROW_IN = 5, STORY_GOAL_KICK = 8, STORY_KEEPER_DISTRIBUTES = 9;
constexpr int STORY_GAINED_AFTER_10 = 11;
constexpr int SITUATION_PATH_A = 1, SITUATION_PATH_B = 2, SITUATION_SAVE = 3, SITUATION_BLOCK = 4;
constexpr int32_t GROUND_HEIGHT = 7;
// Whole units to 16.16, so SPEED(12) is 786432 and compares directly with the ball's ground speed.
constexpr Fixed SPEED(int whole) { return whole << 16; }
constexpr int32_t LOW_BALL = 48, EXIT_HIGH = 89, EXIT_WIDE = 100;
constexpr int32_t FAR_RUN = 1680, MID_RUN = 960, LONG_SHOT = 1056, BOX_MIDDLE = 480;

NarrState &N = NARR_state;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
// The row is range-checked because it indexes the merit table, which has NARR_SQUAD entries per
// team; -1 means the player has no entry.
int slotOf(int p)
{
    const int row = AI_players[p].squadRow;
    return row >= 0 && row < NARR_SQUAD ? row : -1;
}
// Null for an index outside the players or a player without a squad row. add and NARR_isInWall
// lean on this, so they can be given -1 for nobody.
int32_t *merit(int p)
{
    if (!validPlayer(p) || slotOf(p) < 0)
        return nullptr;
    return N.merit[teamOf(p)][slotOf(p)];
}
bool noAddedTimeMode() { return OPTIONS_getModeClass(OPTIONS_getCurrent()) == MODE_CLASS_NO_ADDED_TIME; }
bool shootout() { return AI_clock.periodKind == PERIOD_SHOOTOUT; }

int32_t zOf(int p) { return ACTOR_getPosition(AI_players[p].actor)->z; }
// In the third at the goal the side defends.
bool inThirdOf(int32_t z, int side)
{
    // Side 1 defends the high z end. Both comparisons are strict, so a player exactly on the line
    // is outside the third.
    return (side & 1) ? z > PITCH_geometry.thirdLineZ[1] : z < PITCH_geometry.thirdLineZ[0];
}
bool inOwnThird(int p) { return inThirdOf(zOf(p), AI_teams[teamOf(p)].side); }
// Flipping the side asks the same question about the third that the opponents defend.
bool inAttackingThird(int p) { return inThirdOf(zOf(p), AI_teams[teamOf(p)].side ^ 1); }

// The team leads by one goal or the score is level.
bool closeGame(int team)
{
    // Seen from the given team: at 2-1 the leaders have a difference of 1 and qualify, the
    // trailing team has -1 and does not.
    const int32_t d = STATS_match.score[team] - STATS_match.score[team ^ 1];
    return d == 0 || d == 1;
}
// The late bonus applies to a player of this team now.
bool lateBonus(int team)
{
    // The score matters only in the late second half; in a late period the bonus applies whatever
    // the score.
    return !noAddedTimeMode() && ((closeGame(team) && NARR_isLateSecondHalf()) || NARR_isLatePeriod());
}

void add(int p, int counter, int32_t points)
{
    // The mask keeps points inside counters A and B, so no call can overwrite the wall mark stored
    // behind them.
    if (int32_t *m = merit(p))
        m[counter & 1] += points;
}

// Slot i of a team has played in this match: a starter, or a substitute
// who came on.
bool played(int team, int slot)
{
    const MatchTeam &side = MATCHSETUP_sides[team];
    if (slot < side.onPitch)
        return true;
    const SquadMatchRec *r = STATS_getSquadRecord(team, slot);
    return r && (r->cardFlags & CARDFLAG_SUBSTITUTED);
}

void resultPoints()
{
    const int32_t half = OPTIONS_getHalfMinutes(OPTIONS_getCurrent());
    // The keeper's bonus grows with the length of the half: 5 minutes give 4, 10 give 8, 15 give
    // 15 and 45 give 30.
    const int32_t keeperBonus = half <= 6 ? 4 : half <= 10 ? 8 : half <= 20 ? 15 : 30;
    const int32_t *score = shootout() ? SHOOTOUT_state.goals : STATS_match.score;
    // A level score gives 2, which matches neither team index below, so nobody gets the winners'
    // points.
    const int leader = score[0] > score[1] ? 0 : score[1] > score[0] ? 1 : 2;
    const bool decided = STATS_match.score[0] != STATS_match.score[1] || shootout();
    for (int team = 0; team < 2; team++)
        for (int slot = 0; slot < NARR_SQUAD; slot++) {
            if (!played(team, slot))
                continue;
            const int p = TEAM_findBySquadIndex(team, slot);
            // A squad member who no longer resolves to a player gets neither bonus, even if he
            // played and his team won.
            if (!validPlayer(p))
                continue;
            // The clean sheet is judged on the match score, not on shoot-out goals: after 0-0 and
            // a shoot-out both keepers earn it, after a plain 0-0 neither does.
            if (!AI_players[p].isOutfield && STATS_match.score[team ^ 1] == 0 && decided)
                N.merit[team][slot][NARR_COUNTER_B] += keeperBonus;
            if (team == leader)
                N.merit[team][slot][NARR_COUNTER_A] += 5;
        }
}

void storyState(int s)
{
    // The old state has to be saved before it is overwritten. Setting the same state twice leaves
    // both fields equal.
    N.prevStory = N.story;
    N.story = s;
}

// Copies the 32-bit word at index i out of an untyped payload, so the payload needs no particular
// alignment. A null payload reads as zeros.
int32_t word(const void *payload, int i)
{
    int32_t w = 0;
    if (payload)
        std::memcpy(&w, static_cast<const uint8_t *>(payload) + 4 * i, 4);
    return w;
}

void onEvent(int id, const void *payload)
{
    const int32_t player = word(payload, 0);
    switch (id) {
    case EVENT_POSSESSION_GAINED:
        if (!validPlayer(player))
            return;
        N.situation = 0;
        N.lastPossessor = player;
        N.prevPossessor = N.possessor;
        if (N.possessor == player) {
            N.possessor = AI_NONE;
            return;
        }
        N.possessor = player;
        N.shotFlag = 0;
        // Outside open play the story is left alone, so a throw-in or goal-kick story set by its
        // taker event survives the taker gaining the ball.
        if (N.story == 10)
            storyState(STORY_GAINED_AFTER_10);
        else if (AI_state.playState == PLAYSTATE_IN_PLAY)
            storyState(0);
        return;
    case EVENT_POSSESSION_LOST:
        // Only the current possessor can lose the ball; a loss reported for anyone else must not
        // wipe out a newer gain.
        if (validPlayer(player) && player == N.possessor) {
            N.prevPossessor = player;
            N.possessor = AI_NONE;
            N.lastPossessor = player;
            N.situation = 0;
        }
        return;
    case EVENT_KICK_AIM:
        N.shotFlag = 1;
        return;
    case EVENT_AERIAL:
        storyState(STORY_AERIAL);
        return;
    case EVENT_KEEPER_DISTRIBUTE:
        storyState(STORY_KEEPER_DISTRIBUTES);
        return;
    case EVENT_THROW_IN_TAKER:
        storyState(STORY_THROW_IN);
        return;
    case EVENT_GOAL_KICK_TAKER:
        storyState(STORY_GOAL_KICK);
        return;
    case EVENT_KICK_MADE:
        N.lastKicker = player;
        N.lastKickKind = word(payload, 2) & 0xFF;
        N.situation = 0;
        // A kick made in the free-kick play state keeps the wall, so its members can still be
        // asked for after the kick; a kick in any other state ends it.
        if (AI_state.playState != PLAYSTATE_FREE_KICK)
            N.wallRecorded = 0;
        return;
    case EVENT_KICKOFF_TAKER:
        // Both fields are cleared directly, since storyState would carry the old story over as the
        // previous one. Merit is not touched, so points last across kick-offs.
        N.story = N.prevStory = 0;
        N.situation = 0;
        N.lastKicker = AI_NONE;
        N.lastKickKind = 0;
        N.groundTicks = 0;
        N.possessionTicks = 0;
        N.countedHolder = AI_NONE;
        N.shotFlag = 0;
        N.wallRecorded = 0;
        return;
    case EVENT_RESULT_CONTINUES:
        if (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER)
            resultPoints();
        return;
    case EVENT_CARD:
        N.wallRecorded = 0;
        return;
    case EVENT_KEEPER_TOUCHED_BALL:
        N.situation = SITUATION_SAVE;
        return;
    case EVENT_BALL_BLOCKED:
        // A block outside the player's own third leaves the situation as it was.
        if (validPlayer(player) && inOwnThird(player))
            N.situation = SITUATION_BLOCK;
        return;
    case EVENT_WALL_FORMED:
        // The first member reported after a kick or card clears the old marks of both teams; later
        // members only add their own, so three events in a row leave three marks.
        if (!N.wallRecorded) {
            for (auto &team : N.merit)
                for (auto &slot : team)
                    slot[NARR_WALL_MARK] = 0;
            N.wallRecorded = 1;
        }
        if (int32_t *m = merit(player))
            m[NARR_WALL_MARK] = 1;
        return;
    default:
        return;
    }
}

void onBallPath(int id, const void *)
{
    // Path A is ignored while a player holds the ball; path B counts either way.
    if (id == EVENT_BALL_PATH_A && !validPlayer(BALL_state.holder))
        N.situation = SITUATION_PATH_A;
    else if (id == EVENT_BALL_PATH_B)
        N.situation = SITUATION_PATH_B;
}

// The best slot of both teams by a value; ties go to the later slot.
template <typename Value>
void best(int *team, int *slot, Value value)
{
    // Starting at 0 means a negative total can never win. With everybody on 0, the last eligible
    // slot of team 1 is chosen.
    int32_t top = 0;
    for (int t = 0; t < 2; t++)
        for (int s = 0; s < NARR_SQUAD; s++) {
            int32_t v;
            if (!value(t, s, &v) || v < top)
                continue;
            top = v;
            if (team)
                *team = t;
            if (slot)
                *slot = s;
        }
}

} // namespace

void NARR_subscribe()
{
    for (int id : {EVENT_POSSESSION_GAINED, EVENT_POSSESSION_LOST, EVENT_KICK_AIM, EVENT_GOAL_KICK_TAKER,
                   EVENT_THROW_IN_TAKER, EVENT_KEEPER_DISTRIBUTE, EVENT_KICKOFF_TAKER, EVENT_AERIAL,
                   EVENT_RESULT_CONTINUES, EVENT_KICK_MADE})
        EVENT_subscribe(id, 24, onEvent);
    // These two go to their own listener, which needs the event id alone and ignores the payload.
    for (int id : {EVENT_BALL_PATH_A, EVENT_BALL_PATH_B})
        EVENT_subscribe(id, 4, onBallPath);
    for (int id : {EVENT_BALL_DEFLECTED, EVENT_BALL_BLOCKED, EVENT_KEEPER_TOUCHED_BALL, EVENT_WALL_FORMED, EVENT_CARD})
        EVENT_subscribe(id, 24, onEvent);
}

void NARR_reset()
{
    N = NarrState{};
    N.possessor = N.prevPossessor = N.lastPossessor = AI_NONE;
    N.lastKicker = N.countedHolder = AI_NONE;
    N.stepHolder = N.prevStepHolder = AI_NONE;
}

// Expects one call per step, since unbroken possession is found by comparing this call's holder
// with the last one's.
void NARR_frame()
{
    if (AI_state.playState != PLAYSTATE_IN_PLAY)
        return;
    // Negative ticks become 0, because the counters are unsigned and a negative value would wrap
    // to a huge one.
    const int ticks = AI_clock.ticksThisFrame > 0 ? AI_clock.ticksThisFrame : 0;
    const int holder = BALL_state.holder;
    if (validPlayer(holder)) {
        N.groundTicks = 0;
        N.prevStepHolder = N.stepHolder;
        N.stepHolder = holder;
        // The step in which a holder is first seen counts nothing. With 2 ticks a step, three
        // steps by one player give 0, 2 and 4, and he is reported as holder from the second.
        if (N.prevStepHolder == holder) {
            N.possessionTicks += (uint32_t)ticks;
            N.countedHolder = holder;
        } else {
            N.possessionTicks = 0;
            N.countedHolder = AI_NONE;
        }
        return;
    }
    // Both step holders are cleared, so a player who wins the ball back after one loose step
    // starts again from 0.
    N.stepHolder = N.prevStepHolder = AI_NONE;
    N.possessionTicks = 0;
    N.countedHolder = AI_NONE;
    if (BALL_state.pos.y > GROUND_HEIGHT)
        N.groundTicks = 0;
    else
        N.groundTicks += (uint32_t)ticks;
}

int NARR_getState() { return N.story; }
int NARR_getPrevState() { return N.prevStory; }
int NARR_setState(int state)
{
    const int prev = N.story;
    storyState(state);
    return prev;
}
int NARR_getHolder() { return N.countedHolder; }
uint32_t NARR_getPossessionTicks() { return N.possessionTicks; }
// The player is ignored. The flag stays up until another player gains the ball, a kick-off or a
// reset.
void NARR_setShotFlag(int) { N.shotFlag = 1; }

void NARR_addPoints(int points, int counter, int player) { add(player, counter, points); }

int32_t NARR_getPoints(int team, int slot, int counter)
{
    if (team < 0 || team > 1 || slot < 0 || slot >= NARR_SQUAD || counter < 0 || counter > NARR_WALL_MARK)
        return 0;
    return N.merit[team][slot][counter];
}

void NARR_scoreChallenge(int loser, int winner, int32_t distance)
{
    if (!validPlayer(winner))
        return;
    // Winning the ball from a team-mate costs the winner 30; the loser keeps his points and no
    // bonus is considered.
    if (validPlayer(loser) && teamOf(loser) == teamOf(winner)) {
        add(winner, NARR_COUNTER_A, -30);
        return;
    }
    int32_t lose, win;
    // An aerial or neighbouring story decides the points before the ball's speed and path are
    // looked at.
    if (N.story >= 1 && N.story <= 3) {
        lose = -7;
        win = 16;
    } else {
        const Fixed s = BALL_state.groundSpeed;
        const WorldPos &exit = BALL_state.outPoint;
        const bool high = exit.y >= EXIT_HIGH && (exit.x >= EXIT_WIDE || exit.x <= -EXIT_WIDE) && s > SPEED(12);
        if (N.situation == SITUATION_PATH_A || N.situation == SITUATION_PATH_B || high) {
            lose = -5;
            win = 16;
        } else if (s < SPEED(8) && BALL_state.pos.y < LOW_BALL && BALL_state.peakHeight < LOW_BALL) {
            lose = -9;
            win = 12;
        } else if (s < SPEED(27)) {
            // At speed 10 in the attacking third, a distance of 1000 gives -7 and 14, while 900
            // gives -9 and 12. Outside that third the distance no longer matters.
            if (distance >= FAR_RUN || !inAttackingThird(winner)) {
                lose = -9;
                win = 16;
            } else if (distance >= MID_RUN || s >= SPEED(20)) {
                lose = -7;
                win = 14;
            } else {
                lose = -9;
                win = 12;
            }
        } else {
            lose = -7;
            win = 16;
        }
    }
    add(loser, NARR_COUNTER_B, lose);
    add(winner, NARR_COUNTER_A, win);
    const SquadMatchRec *r = STATS_getSquadRecord(teamOf(winner), slotOf(winner));
    // Paid only while the winner's record shows exactly two goals, not for a third.
    if (r && r->goals == 2)
        add(winner, NARR_COUNTER_A, 5);
    if (lateBonus(teamOf(winner)))
        add(winner, NARR_COUNTER_A, 10);
}

// The shooter is paid in counter B and the other player in counter A. A late shot of kind 0 gives
// the shooter 4 + 7 = 11 and the other player 3; an unknown kind changes nothing.
void NARR_scoreShot(int kind, int shooter, int other, int outcome)
{
    int32_t s = 0, o = 0;
    bool late = false;
    switch (kind) {
    case 2:
        if (outcome == 2) {
            s = 7, o = 3, late = true;
        } else if (outcome != 0) {
            s = 6, o = 2, late = true;
        } else {
            s = 5;
        }
        break;
    case 5:
        s = 3, o = 2;
        break;
    case 8:
        s = 3;
        break;
    case 0: case 1: case 3: case 4: case 6: case 7:
        s = 4, o = 3, late = true;
        break;
    default:
        return;
    }
    add(shooter, NARR_COUNTER_B, s);
    add(other, NARR_COUNTER_A, o);
    if (late && validPlayer(shooter) && lateBonus(teamOf(shooter)))
        add(shooter, NARR_COUNTER_B, 7);
}

void NARR_creditGoal(int keeper, int scorer, int32_t distance)
{
    if (!validPlayer(scorer))
        return;
    if (validPlayer(keeper) && teamOf(keeper) == teamOf(scorer)) {
        add(scorer, NARR_COUNTER_A, -30);
        return;
    }
    // A headed or set-piece goal, a goal off the frame or a rebound, and
    // one from open play; a long-range strike earns more.
    int32_t points = 20;
    // The story outranks the situation. With story 0 and situation 1, a goal from 1100 in a late
    // period earns 18 + 5 + 7 = 30.
    if (N.story >= 1 && N.story <= 3)
        points = 15;
    else if (N.situation == SITUATION_PATH_A || N.situation == SITUATION_PATH_B)
        points = 18;
    else if (N.situation == SITUATION_SAVE || N.situation == SITUATION_BLOCK)
        points = 12;
    if (distance > LONG_SHOT)
        points += 5;
    add(scorer, NARR_COUNTER_A, points);
    if (lateBonus(teamOf(scorer)))
        add(scorer, NARR_COUNTER_A, 7);
}

void NARR_getTopPlayer(int *team, int *slot)
{
    best(team, slot, [](int t, int s, int32_t *v) {
        *v = N.merit[t][s][NARR_COUNTER_A];
        return played(t, s);
    });
}

void NARR_getTopOutfieldPlayer(int *team, int *slot)
{
    best(team, slot, [](int t, int s, int32_t *v) {
        *v = N.merit[t][s][NARR_COUNTER_B];
        // Asks for a current outfield player instead of a past appearance. The value is already
        // written by then, but best ignores it when the test fails.
        const int p = TEAM_findBySquadIndex(t, s);
        return validPlayer(p) && AI_players[p].isOutfield;
    });
}

void NARR_getBestPlayer(int *team, int *slot)
{
    best(team, slot, [](int t, int s, int32_t *v) {
        *v = N.merit[t][s][NARR_COUNTER_A] + N.merit[t][s][NARR_COUNTER_B];
        return played(t, s);
    });
}

int NARR_whoLeads()
{
    const int32_t *score = shootout() ? SHOOTOUT_state.goals : STATS_match.score;
    return score[0] > score[1] ? 0 : score[1] > score[0] ? 1 : 2;
}

int NARR_isLateSecondHalf()
{
    // Strictly past the middle: in a period of 2700 seconds this holds from 1351.
    return !noAddedTimeMode() && AI_clock.periodIndex == 1 && AI_clock.periodSeconds > AI_clock.periodLength / 2 ? 1
                                                                                                                : 0;
}

int NARR_isLatePeriod()
{
    if (noAddedTimeMode())
        return 0;
    const uint32_t i = AI_clock.periodIndex;
    // Periods 2 and 3 always count as late, 4 and 5 only when the mode needs a winner.
    return i == 2 || i == 3 || ((i == 4 || i == 5) && OPTIONS_getNeedsWinner(OPTIONS_getCurrent())) ? 1 : 0;
}

int NARR_isInWall(int player)
{
    const int32_t *m = merit(player);
    // Marks outlive the wall in the table, so they mean something only while wallRecorded is set.
    return N.wallRecorded && m && m[NARR_WALL_MARK] ? 1 : 0;
}

int NARR_isChanceOnGoal(int attacker, int32_t distance, int other)
{
    if (!validPlayer(attacker) || !validPlayer(other) || N.shotFlag)
        return 0;
    // Only a previous story of 0, 1 or 6 lets a chance through.
    if (N.prevStory != 0 && N.prevStory != 1 && N.prevStory != 6)
        return 0;
    // The box test uses the other player's position, while the third is tested for the attacker.
    const WorldPos &b = *ACTOR_getPosition(AI_players[other].actor);
    return inAttackingThird(attacker) && distance > LONG_SHOT && PITCH_inPenaltyArea(&b) &&
                   (b.x < BOX_MIDDLE && b.x > -BOX_MIDDLE)
               ? 1
               : 0;
}
