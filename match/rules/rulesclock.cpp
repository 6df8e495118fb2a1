// The match clock, period ends and results.
#include "match/rules/rulesclock.h"

#include <cstdlib>

#include "cmn/config.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "match/rules/refstate.h"
#include "match/rules/rules.h"
#include "match/rules/setplay.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

namespace {

// Matches the shared seconds-and-ticks layout: tickInSecond stays below this value between calls.
constexpr uint32_t CLOCK_UNIT = 60;          // clock ticks to a clock unit
constexpr uint32_t FREE_STOPPAGE = 600;      // ticks of every stoppage that add no time
constexpr int MODE_CLASS_NO_ADDED_TIME = 6;  // also decides every period
constexpr int TIE_BREAK_SECOND_LEG = 4;
constexpr int TIE_BREAK_EXTRA_PERIODS = 2;
// A value of periodKind, not of periodIndex; a period of this kind goes on to a decision when it
// ends.
constexpr int PERIOD_GOAL_TARGET = 4;

// These phases are stored as followUpPhase and later handed to AI_setPlayState, so they share the
// number range of the play states.
constexpr int PHASE_NEXT_PERIOD = 14;
constexpr int PHASE_DRAW = 15;
constexpr int PHASE_UNDECIDED = 16;
constexpr int PHASE_WINNER = 17;

const GameOptions *options() { return OPTIONS_getCurrent(); }
int modeClass() { return OPTIONS_getModeClass(options()); }
bool needsWinner() { return OPTIONS_getNeedsWinner(options()) != 0; }
bool secondLeg() { return OPTIONS_getSecondLeg(options()) != 0; }
int tieBreak() { return OPTIONS_getTieBreak(options()); }
int32_t score(int team) { return STATS_match.score[team]; }
bool tieFlagA(int team) { return MATCHSETUP_sides[team].tieFlagLevel != 0; }
bool tieFlagB(int team) { return MATCHSETUP_sides[team].tieFlagDecides != 0; }
bool reduced() { return STATS_isTeamReduced(0) || STATS_isTeamReduced(1); }

// Fills the four result fields together so that they cannot disagree. The restart team follows the
// winner, and 2 stands for no team in both. It does not end the match; resultStored does that
// separately.
void setResult(int decision, int phase, int winner)
{
    AI_state.decision = decision;
    AI_state.followUpPhase = phase;
    AI_state.winner = winner;
    if (winner == 0 || winner == 1)
        AI_state.restartTeam = winner;
    else
        AI_state.restartTeam = 2;
}

void resultStored() { AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER; }

// The replay of a second leg's tie in extra time: both scores back to 0.
void replay(int nextPeriod)
{
    setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
    AI_setNextPeriod(nextPeriod);
    STATS_match.score[0] = STATS_match.score[1] = 0;
}

// With the second-leg tie-break, the aggregate, else (level) the away goals:
// team 0's first-leg goals against team 1's goals in this match.
int compareTotals()
{
    const int32_t a = score(0) + MATCHSETUP_sides[0].firstLegGoals;
    const int32_t b = score(1) + MATCHSETUP_sides[1].firstLegGoals;
    if (a == b)
        return RULES_compareScores(MATCHSETUP_sides[0].firstLegGoals, score(1));
    return RULES_compareScores(a, b);
}

// Uses the plain score without the fixture's targets. A level score also returns 1, so callers
// must look at the flag before using the team number.
int leaderOrLevel(bool *level)
{
    *level = score(0) == score(1);
    return score(1) >= score(0) ? 1 : 0;
}

// Besides the tackles themselves, a stumbling player and one waiting for his booking count, since
// the incident is still being played out.
bool inTackle(int player)
{
    const int a = AI_players[player].action;
    return TACKLE_isStandingTackle(player) || TACKLE_isSlideStartOutsideContact(player) ||
           TACKLE_isBehindSlide(player) || a == ACTION_STUMBLE || a == ACTION_WAIT_BOOKING;
}

bool onPitch(int player)
{
    const AIPlayer &p = AI_players[player];
    return p.dbId != 0 && !(p.flags & PLAYERFLAG_SKIP_SEARCH);
}

// A predicted crossing tick of the current flight that play has not reached.
bool crossingAhead(int32_t tick)
{
    const BallPath &path = BALL_state.path;
    return tick >= 0 && tick >= BALL_state.flightTick && tick < path.simTick;
}

// Teams with an even side attack towards positive z. A position exactly on z 0 is in neither
// team's attacked half.
bool inAttackedHalf(int team, int32_t z)
{
    return (AI_teams[team].side & 1) == 0 ? z > 0 : z < 0;
}

} // namespace

// Adds the ticks to the clock, works out added time while play is stopped and posts the period-end
// event once the time is up. Negative input counts as zero. A held or ended clock returns before
// any event is posted, so setting CLOCKFLAG_PLAY_ENDED is what silences the period end.
void RULES_updateClock(int32_t ticks)
{
    MatchClock &c = AI_clock;
    if (ticks < 0)
        ticks = 0;
    const bool dead = c.clockFlags & CLOCKFLAG_STOPPED;
    if (RULES_block.matchMode == RULESMODE_PRACTICE) {
        // In practice every stoppage freezes the clock, and no added time is collected.
        if (c.clockFlags & (CLOCKFLAG_STOPPED | CLOCKFLAG_HELD | CLOCKFLAG_PLAY_ENDED))
            return;
        c.tickInSecond += (uint32_t)ticks;
        while (c.tickInSecond >= CLOCK_UNIT) {
            c.tickInSecond -= CLOCK_UNIT;
            c.matchSeconds++;
            c.periodSeconds++;
        }
    } else {
        if (c.clockFlags & (CLOCKFLAG_HELD | CLOCKFLAG_PLAY_ENDED))
            return;
        // With the stop-clock option a stoppage costs no playing time, so it earns no added time
        // either.
        if (dead && OPTIONS_getStopClock(options()))
            return;
        c.tickInSecond += (uint32_t)ticks;
        // A loop, because a stoppage handed over in one call can span many units. The remainder
        // carries over: 50 ticks held plus 30 new ones make one second and leave 20.
        while (c.tickInSecond >= CLOCK_UNIT) {
            c.tickInSecond -= CLOCK_UNIT;
            c.matchSeconds++;
            c.periodSeconds++;
            if (OPTIONS_getSpecialFlag4(options()) && AI_state.playState == PLAYSTATE_IN_PLAY)
                c.specialCountdown--;
        }
        // Added time: every stoppage is free for its first 600 ticks.
        if (dead) {
            // stoppageTicks measures the free part of the current stoppage, while
            // stoppageGraceTicks sums the counted part over successive stoppages. In one-tick
            // steps a stoppage of 900 ticks has 600 free and 300 counted, which is 5 added
            // seconds.
            if (c.stoppageTicks < FREE_STOPPAGE)
                c.stoppageTicks += (uint32_t)ticks;
            else
                c.stoppageGraceTicks += (uint32_t)ticks;
            uint32_t added = modeClass() == MODE_CLASS_NO_ADDED_TIME ? 0 : c.stoppageGraceTicks / CLOCK_UNIT;
            // Added time is capped at a quarter of the period: a length of 300 allows at most 75.
            if (added > c.periodLength / 4)
                added = c.periodLength / 4;
            c.addedSeconds = added;
        } else {
            // Play is on again, so the next stoppage gets its full free allowance.
            c.stoppageTicks = 0;
        }
        // The second lasts for many steps, so the flag keeps the two events from being posted on
        // each of them.
        if (c.periodSeconds == c.periodLength && c.addedSeconds != 0 && !(c.clockFlags & CLOCKFLAG_ADDED_ANNOUNCED)) {
            c.clockFlags |= CLOCKFLAG_ADDED_ANNOUNCED;
            const uint8_t none[24] = {};
            EVENT_post(EVENT_ADDED_TIME, none);
            EVENT_post(EVENT_ADDED_TIME_STARTED);
        }
    }
    // A shoot-out ends on its decision, not by the clock.
    if (RULES_block.matchMode == RULESMODE_SHOOTOUT)
        return;
    // The condition stays true once reached, so the event is posted again on each call until the
    // clock is held or play is marked as ended. This lets RULES_mayEndPeriod delay the end without
    // losing it.
    if (c.periodSeconds >= c.periodLength + c.addedSeconds && CONFIG_getint("NEVERENDING_GAME") != 1)
        EVENT_post(EVENT_PERIOD_END);
}

// Read the result with care: 0 lets the period end and 1 keeps play going. The time limits are
// tested before the reasons to continue, so an attack or a tackle cannot prolong the period for
// ever while the ball is in play.
int RULES_mayEndPeriod()
{
    const MatchClock &c = AI_clock;
    if (reduced())
        return 0;
    if (AI_state.playState != PLAYSTATE_IN_PLAY)
        return 1;
    // The tolerance is a twelfth of the time played, at least 60 seconds. With a length of 300 it
    // is 60 at both limits: from 360 the period may end with the ball near the middle, and from
    // 480 it may end wherever the ball is.
    uint32_t q = c.periodSeconds / 12;
    if (q < 60)
        q = 60;
    if (c.periodSeconds >= c.periodLength + 3 * q)
        return 0;
    if (c.periodSeconds >= c.periodLength + q && std::abs(BALL_state.pos.z) < 1200)
        return 0;
    if (RULES_block.refereeState == REFSTATE_BOOKING)
        return 1;
    for (int team = 0; team < 2; team++)
        for (int i = 0; i < AI_PLAYERS; i++)
            if (AI_players[i].team == team && onPitch(i) && inTackle(i))
                return 1;
    // Play that has just come from a kick-off gets 300 ticks before the period may end.
    if (AI_state.prevPlayState == PLAYSTATE_KICK_OFF && c.frameCount - AI_state.playStateTick < 300)
        return 1;
    if (BALL_state.flags & BALLFLAG_KICKER_SCORED)
        return 1;
    const BallPath &path = BALL_state.path;
    // A ball on its way to the goal, out of play or onto the frame is allowed to finish its
    // flight.
    if (crossingAhead(path.goalTick) || crossingAhead(path.outTick) || crossingAhead(path.frameHitTick))
        return 1;
    const int holder = BALL_getHolder();
    // With nobody on the ball, play continues while the flight is between 30 and 600 ticks old.
    if (holder < 0 || holder >= AI_PLAYERS)
        return BALL_state.flightTick < 30 || BALL_state.flightTick > 600 ? 0 : 1;
    const AIPlayer &h = AI_players[holder];
    if (h.action == ACTION_KICK)
        return 1;
    const WorldPos *at = ACTOR_getPosition(h.actor);
    if (!at)
        return 0;
    const int team = h.team & 1;
    const uint32_t held = c.frameCount - (uint32_t)BALL_state.possessionStamp;
    // The half test tells the opponents' penalty area from the player's own. An attacker there
    // keeps play alive however long he has held the ball.
    if (inAttackedHalf(team, at->z) && PITCH_inPenaltyArea(at))
        return 1;
    const int32_t ownLine = PITCH_geometry.goalLineZ[AI_teams[team].side & 1];
    // Close to his own goal line, a player who has held the ball for 60 ticks is no longer
    // building an attack.
    if (held >= 60 && !inAttackedHalf(team, at->z) && std::abs(ownLine - at->z) <= 480)
        return 0;
    // With z 0 at the centre, the line of the own third lies a sixth of the length from it. For a
    // length of 6000 that is 1000, leaving 2000 up to the goal line at 3000.
    const bool ownThird = !inAttackedHalf(team, at->z) && std::abs(at->z) > PITCH_geometry.length / 6;
    if ((ownThird && held >= 180) || held >= 600)
        return 0;
    return 1;
}

// Meant to run once per period end, since each call hands the next kick-off to the other team. The
// decision must come before the events, which are chosen from it, and before the referee state
// that acts out the period end.
void RULES_processEndHalf()
{
    if (AI_clock.clockFlags & CLOCKFLAG_STOPPED)
        SETPLAY_stop();
    RULES_block.flowState = FLOWSTATE_PERIOD_OVER;
    RULES_block.nextKickoffTeam ^= 1;
    RULES_decideAfterPeriod();
    AI_clock.clockFlags |= CLOCKFLAG_STOPPED | CLOCKFLAG_PLAY_ENDED;
    AI_state.flags |= MATCHFLAG_RESTART_SETUP;
    AI_state.pendingRestart = PLAYSTATE_STOPPED;
    if (AI_state.decision == DECISION_NEXT_PERIOD)
        EVENT_post(EVENT_RESULT_CONTINUES);
    else if (AI_state.decision == DECISION_DECIDED)
        EVENT_post(EVENT_RESULT_FINAL);
    if (AI_clock.clockFlags & CLOCKFLAG_STOPPED)
        SETPLAY_stop();
    AI_setPlayState(PLAYSTATE_STOPPED, RULES_block.nextKickoffTeam);
    RULES_setRefereeState(REFSTATE_PERIOD_END);
}

// Decides in stages: a reduced team ends the match, a period that settles nothing leads to the
// next, a decided shoot-out names its winner, and otherwise the score or aggregate is judged. Each
// stage returns once it has stored a result, so the order of the tests is the order of priority.
void RULES_decideAfterPeriod()
{
    const uint32_t index = AI_clock.periodIndex;
    const int kind = AI_clock.periodKind;
    if (reduced()) {
        setResult(DECISION_DECIDED, PHASE_UNDECIDED, score(1) >= score(0) ? 1 : 0);
        resultStored();
        return;
    }
    // An extra-time period at index 3 or 5 closes its pair and decides; at index 2 or 4 it leads
    // straight to the next period.
    const bool decides = modeClass() == MODE_CLASS_NO_ADDED_TIME || kind == PERIOD_SECOND_HALF ||
                         kind == PERIOD_SHOOTOUT || kind == PERIOD_GOAL_TARGET ||
                         (kind == PERIOD_EXTRA_TIME && (index == 3 || index == 5));
    if (!decides) {
        setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
        return;
    }
    // A shoot-out decides by its own goals; the match score is left as play
    // ended.
    if (kind == PERIOD_SHOOTOUT && (SHOOTOUT_state.flags & SHOOTOUTFLAG_DECIDED)) {
        if ((index == 4 && !needsWinner()) || index == 6)
            OPTIONS_setDecisionFlag(OPTIONS_getCurrent(), 1);
        setResult(DECISION_DECIDED, PHASE_WINNER, SHOOTOUT_state.goals[1] > SHOOTOUT_state.goals[0] ? 1 : 0);
        resultStored();
        return;
    }
    int c = 2;
    bool level = false;
    if (tieBreak() == TIE_BREAK_SECOND_LEG) {
        c = compareTotals();
        // A 2 can mean a true tie or a lead that the targets do not accept, so the totals and away
        // goals are compared again to tell the two apart.
        if (c == 2) {
            const int32_t a = score(0) + MATCHSETUP_sides[0].firstLegGoals;
            const int32_t b = score(1) + MATCHSETUP_sides[1].firstLegGoals;
            // Undecided by the targets though the values differ: nothing.
            if (a != b || MATCHSETUP_sides[0].firstLegGoals != score(1))
                return;
            level = true;
        }
    } else {
        c = leaderOrLevel(&level);
    }
    // From here c is 0 or 1, because an undecided 2 has either set level or returned. It can
    // therefore index the team flags.
    if (!level) {
        if (index >= 1 && index <= 3 && needsWinner() && secondLeg() && tieFlagB(c)) {
            replay(4);
            return;
        }
        if ((index == 4 && !needsWinner()) || index == 6)
            OPTIONS_setDecisionFlag(OPTIONS_getCurrent(), 1);
        setResult(DECISION_DECIDED, PHASE_WINNER, c);
        resultStored();
        return;
    }
    // Level.
    if (index == 1) {
        if (needsWinner() || secondLeg()) {
            setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
            return;
        }
        if (tieBreak() == TIE_BREAK_EXTRA_PERIODS) {
            AI_setNextPeriod(4);
            OPTIONS_setDecisionFlag(OPTIONS_getCurrent(), 1);
            setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
            return;
        }
    } else if (index == 3) {
        if (tieFlagA(0) || tieFlagA(1)) {
            if (needsWinner() && secondLeg()) {
                setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
                return;
            }
            if (needsWinner()) {
                AI_setNextPeriod(6);
                OPTIONS_setDecisionFlag(OPTIONS_getCurrent(), 1);
                setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
                return;
            }
        }
        setResult(DECISION_NEXT_PERIOD, needsWinner() ? PHASE_DRAW : PHASE_NEXT_PERIOD, 2);
        if (needsWinner())
            resultStored();
        return;
    } else if (index == 5 && needsWinner() && secondLeg()) {
        OPTIONS_setDecisionFlag(OPTIONS_getCurrent(), 1);
        setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
        return;
    }
    // Reached by level cases that no branch above has settled, such as index 1 without a required
    // winner but with another tie-break set.
    if (tieBreak() != 0 && modeClass() != MODE_CLASS_NO_ADDED_TIME) {
        setResult(DECISION_NEXT_PERIOD, PHASE_NEXT_PERIOD, 2);
        return;
    }
    setResult(DECISION_DECIDED, PHASE_DRAW, 2);
    resultStored();
}

// Stores a result only when one team is ahead by the rule in use. On a level or undecided
// comparison it returns with the result fields and match-over flag as they were.
void RULES_decideNeedsWinner()
{
    int c = 2;
    if (tieBreak() == TIE_BREAK_SECOND_LEG) {
        c = compareTotals();
    } else {
        bool level = false;
        c = leaderOrLevel(&level);
        if (level)
            return;
    }
    if (c == 2)
        return;
    const uint32_t index = AI_clock.periodIndex;
    if ((index == 2 || index == 3) && secondLeg() && tieFlagB(c)) {
        replay(3);
        return;
    }
    if (index >= 4 && index <= 6)
        OPTIONS_setDecisionFlag(OPTIONS_getCurrent(), 1);
    setResult(DECISION_DECIDED, PHASE_WINNER, c);
    resultStored();
}

// Without a required winner the match is marked as over even when the targets leave it undecided.
// The decision is then DECISION_NONE, which the shoot-out code takes as the cue to name its own
// winner.
void RULES_decideAfterGoal()
{
    if (needsWinner()) {
        RULES_decideNeedsWinner();
        return;
    }
    const int r = RULES_getMatchResult();
    if (r == 2)
        setResult(DECISION_NONE, PHASE_UNDECIDED, score(1) >= score(0) ? 1 : 0);
    else
        setResult(DECISION_DECIDED, PHASE_WINNER, r);
    resultStored();
}

void RULES_decideByShootout(int winner)
{
    // An undecided 2 is ignored, so the earlier result stays.
    if (winner != 0 && winner != 1)
        return;
    const uint32_t index = AI_clock.periodIndex;
    if (index >= 4 && index <= 6)
        OPTIONS_setDecisionFlag(OPTIONS_getCurrent(), 1);
    setResult(DECISION_DECIDED, PHASE_WINNER, winner);
    resultStored();
}

// Targets turn a score into a winner, and a negative target is switched off. With 3-1, team 0 wins
// if its leadTarget is 3 or less; if that is 4 and team 1's trailTarget is 1, team 1 wins although
// it trails. With no targets set, any score gives 2.
int RULES_compareScores(int32_t a, int32_t b)
{
    const MatchTeam &t0 = MATCHSETUP_sides[0], &t1 = MATCHSETUP_sides[1];
    if (a == b) {
        // On a level score team 0's target is tested first, so it wins if both teams meet theirs.
        if (t0.levelTarget >= 0 && a >= t0.levelTarget)
            return 0;
        if (t1.levelTarget >= 0 && b >= t1.levelTarget)
            return 1;
        return 2;
    }
    const int leader = a > b ? 0 : 1;
    const MatchTeam &lead = leader == 0 ? t0 : t1, &trail = leader == 0 ? t1 : t0;
    const int32_t leadScore = leader == 0 ? a : b, trailScore = leader == 0 ? b : a;
    if (lead.leadTarget >= 0 && leadScore >= lead.leadTarget)
        return leader;
    if (trail.trailTarget >= 0 && trailScore >= trail.trailTarget)
        return leader ^ 1;
    return 2;
}

int RULES_getMatchResult()
{
    if (tieBreak() == TIE_BREAK_SECOND_LEG)
        return compareTotals();
    return RULES_compareScores(score(0), score(1));
}

// Must run after the decision, because both the walk and the play state take followUpPhase from
// it. The kick-off team is the one RULES_processEndHalf has already switched to.
void RULES_changePeriodPhase()
{
    RULES_releaseHeldBall();
    REFEREE_walkToRestart(AI_state.followUpPhase);
    AI_setPlayState(AI_state.followUpPhase, RULES_block.nextKickoffTeam);
}
