// Rules and match flow: the two listeners, the out-of-play decision, goals
// and the rules' step.
#include "match/rules/rules.h"

#include <cstdlib>
#include <cstring>

#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/fouls.h"
#include "match/rules/referee.h"
#include "match/rules/refstate.h"
#include "match/rules/rulesclock.h"
#include "match/rules/setplay.h"
#include "match/rules/shootout.h"
#include "match/rules/team.h"
#include "match/rules/practice.h"
#include "match/rules/restart.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

// Turns ball and referee events into match decisions: who restarts, what counts as a goal and when
// play ends. The play listener copies the event words and sends them to the match, shootout or
// practice handler; a ball over a line leads to the out-of-play decision, which posts a goal,
// corner, throw-in or goal kick event that comes back through the same listener. The flow listener
// moves the match on through R.flowState, which the play handlers leave behind for it. The step
// function runs the clock and the current referee state handler. RULES_subscribe has to run before
// any of these events can arrive.
RulesBlock RULES_block = [] {
    RulesBlock b{};
    b.refereeActor = -1;
    b.scoringTeam = 2;
    return b;
}();

namespace {

constexpr int OUT_PAYLOAD = OUTWORDS * 4;
constexpr int TACKLE_PAYLOAD = 68;
constexpr int32_t EDGE_OUTSIDE = 288, EDGE_INSIDE = 240;
constexpr int32_t EDGE_WIDTH = 1248;
constexpr int MODE_CLASS_PRACTICE = 1;

RulesBlock &R = RULES_block;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
// Needs a valid index, because it reads AI_players directly; onTeam checks that first. The mask
// keeps the result at 0 or 1, so teamOf(p) ^ 1 is the other team.
int teamOf(int p) { return AI_players[p].team & 1; }
bool onTeam(int p, int team) { return validPlayer(p) && teamOf(p) == team; }

// The team whose goal is at the end of z (side 0 defends negative z).
int defenderOfEnd(int32_t z)
{
    // Worked case: with team 0 on side 0, a ball at z = 500 gives side 1, which does not match, so
    // team 1 defends there. A z of exactly 0 counts as the negative end.
    const int side = z > 0 ? 1 : 0;
    return (AI_teams[0].side & 1) == side ? 0 : 1;
}

// The team that scores at the end of z: the one attacking that goal.
int scorerAtEnd(int32_t z) { return defenderOfEnd(z) ^ 1; }

// Kind and team are also kept in R, and they are stored before the post so that a listener
// reacting to the event already finds them there. The scoring team is filled in by the goal case;
// other callers leave it 0.
void postOut(int id, int kind, int team, int scoring = 0)
{
    int32_t w[OUTWORDS] = {};
    w[OUTWORD_KIND] = kind;
    w[OUTWORD_TEAM] = team;
    w[OUTWORD_SCORING_TEAM] = scoring;
    R.lastOutKind = kind;
    R.lastOutTeam = team;
    EVENT_post(id, w, OUT_PAYLOAD);
}

void readWords(const void *payload, int32_t *w, int count)
{
    // The words are zeroed first, so a null payload reads as zeros. A payload that is given must
    // hold at least count words.
    std::memset(w, 0, sizeof(int32_t) * (size_t)count);
    if (payload)
        std::memcpy(w, payload, sizeof(int32_t) * (size_t)count);
}

// The last player: the holder, else the previous holder, else the last to
// touch the ball.
int lastPlayer()
{
    const BallState &b = BALL_state;
    if (validPlayer(b.holder))
        return b.holder;
    if (validPlayer(b.prevHolder))
        return b.prevHolder;
    return validPlayer(b.lastKicker) ? b.lastKicker : AI_NONE;
}

// Works out the scorer and any own-goal player for a goal that counts for team c, and leaves both
// in AI_state for RULES_goalScored. Later tests override earlier ones: the toucher, then the
// holder, then the keeper and own-goal cases. An own goal put in directly by one player names him
// in both fields.
void creditGoal(int c)
{
    const BallState &b = BALL_state;
    const int toucher = b.lastKicker, holder = b.holder;
    const int other = c ^ 1;
    int scorer = AI_NONE, own = AI_NONE;
    AI_state.goalScorer = AI_state.ownGoalPlayer = AI_NONE;
    if (onTeam(toucher, c))
        scorer = toucher;
    if (onTeam(holder, c))
        scorer = holder;
    int found = AI_NONE;
    // A touch by the conceding side's non-outfield player with kickTouch at 1 does not take the
    // goal from the attackers: it goes to the last kicker of team c. If prevHolder2 belongs to the
    // conceding side he is noted as own-goal player too, so scorer and own can be two different
    // players.
    if (onTeam(toucher, other) && !AI_players[toucher].isOutfield && b.kickTouch == 1) {
        if (validPlayer(b.teamLastKicker[c]))
            scorer = b.teamLastKicker[c];
        if (onTeam(b.prevHolder2, other)) {
            own = b.prevHolder2;
            found = own;
        }
    }
    // A conceding player holding the ball makes it his own goal, replacing whatever was found so
    // far, unless he is the non-outfield player of the case above.
    if (onTeam(holder, other) && !(!AI_players[holder].isOutfield && b.kickTouch == 1))
        own = scorer = holder;
    // Nobody from team c could be credited, so a conceding player is picked: the holder, then the
    // toucher, and as a last resort the one nearest to where the ball went out. He becomes both
    // scorer and own-goal player.
    if (!validPlayer(scorer)) {
        if (onTeam(holder, other))
            own = holder;
        else if (onTeam(toucher, other))
            own = toucher;
        else if (validPlayer(found))
            own = found;
        else {
            int32_t d = TEAM_FAR;
            own = TEAM_findNearestToPoint(&b.outPoint, other, 0, &d);
        }
        scorer = own;
    }
    AI_state.goalScorer = validPlayer(scorer) ? scorer : AI_NONE;
    AI_state.ownGoalPlayer = validPlayer(own) ? own : AI_NONE;

    // Who may skip the celebration.
    AI_state.celebrationSkip[0] = AI_state.celebrationSkip[1] = 1;
    if (AI_teams[0].humanControllers > 0 || AI_teams[1].humanControllers > 0) {
        // g is the side that celebrates, which for an own goal is the opposite of the player's
        // team. If team 0 scores and has a human controller, team 0 may skip and team 1 may not;
        // if team 0 has none, both may.
        int g = c;
        if (validPlayer(AI_state.ownGoalPlayer))
            g = teamOf(AI_state.ownGoalPlayer) ^ 1;
        else if (validPlayer(AI_state.goalScorer))
            g = teamOf(AI_state.goalScorer);
        AI_state.celebrationSkip[g] = 1;
        AI_state.celebrationSkip[g ^ 1] = AI_teams[g].humanControllers > 0 ? 0 : 1;
    }
}

// A stoppage for an award: restart team, kind, whistle pause.
void award(int team, int kind, int playState)
{
    // pendingRestart holds the restart still to come, while the play state passed in covers the
    // stoppage before it. FLOWSTATE_RESTART_AWARDED makes the next EVENT_FLOW_CONTINUE go on to
    // setting up the restart.
    AI_state.pendingRestart = kind;
    AI_clock.clockFlags |= CLOCKFLAG_STOPPED;
    AI_setPlayState(playState, team);
    R.flowState = FLOWSTATE_RESTART_AWARDED;
    RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
}

void playEventMatch(int id, const int32_t *w)
{
    // While an advantage is pending, the next event settles it. A goal stands if the fouled
    // player's team scored it; otherwise the foul is given instead.
    if (R.advantagePending) {
        if (id == EVENT_GOAL) {
            if (onTeam(RULES_foul.fouled, w[OUTWORD_SCORING_TEAM] & 1))
                RULES_goalScored(w[OUTWORD_SCORING_TEAM]);
            else
                RULES_giveFoul(nullptr);
            R.advantagePending = 0;
            return;
        }
        // Crossing the line is let through, because RULES_checkOutOfPlay has yet to decide what it
        // means; the goal or out event it posts then settles the advantage. Any other event gives
        // the foul and is itself dropped.
        if (id != EVENT_BALL_CROSSED_LINE) {
            RULES_giveFoul(nullptr);
            R.advantagePending = 0;
            return;
        }
    }
    const int team = w[OUTWORD_TEAM] & 1;
    switch (id) {
    case EVENT_OUT_GOAL_KICK:
    case EVENT_OUT_GOAL_KICK_EDGE:
        AI_state.restartTeam = team;
        EVENT_post(EVENT_GOAL_KICK_AWARDED);
        award(team, PLAYSTATE_GOAL_KICK, PLAYSTATE_GOAL_KICK_DUE);
        break;
    case EVENT_OUT_CORNER:
        AI_state.restartTeam = team;
        EVENT_post(AI_state.playState == PLAYSTATE_PENALTY_KICK ? EVENT_GOAL_KICK_AWARDED : EVENT_CORNER_AWARDED);
        STATS_match.teams[team].corners++;
        award(team, PLAYSTATE_CORNER_KICK, PLAYSTATE_STOPPED);
        break;
    case EVENT_OUT_THROW_IN:
        AI_state.restartTeam = team;
        EVENT_post(EVENT_THROW_IN_AWARDED);
        award(team, PLAYSTATE_THROW_IN, PLAYSTATE_STOPPED);
        break;
    case EVENT_GOAL:
        RULES_goalScored(w[OUTWORD_SCORING_TEAM] & 1);
        break;
    case EVENT_BALL_PLAYED:
        // Word 6 names the player whose kick state holds the kick vector.
        RULES_takeOffsideSnapshot(w[0], validPlayer(w[6]) ? &AI_players[w[6]].kickState : nullptr);
        break;
    // The offside check comes at the touch, after the snapshot taken when the ball was played. It
    // is skipped in practice modes, with offsides switched off, and in play states other than open
    // play and a free kick.
    case EVENT_BALL_TOUCHED:
        if (OPTIONS_getModeClass(OPTIONS_getCurrent()) != MODE_CLASS_PRACTICE &&
            OPTIONS_getOffsides(OPTIONS_getCurrent()) &&
            (AI_state.playState == PLAYSTATE_IN_PLAY || AI_state.playState == PLAYSTATE_FREE_KICK))
            RULES_checkOffside(w[0]);
        break;
    case EVENT_TACKLE_CONTACT:
        RULES_judgeTackle(w);
        break;
    case EVENT_FOUL_GIVEN:
        RULES_giveFoul(w);
        R.advantagePending = 0;
        break;
    case EVENT_BALL_CROSSED_LINE:
        if (R.refereeState != REFSTATE_BOOKING &&
            (AI_state.playState == PLAYSTATE_IN_PLAY || AI_state.playState == PLAYSTATE_SHOOTOUT_TAKEN))
            RULES_checkOutOfPlay();
        break;
    default:
        break;
    }
}

void playEventShootout(int id, const int32_t *w)
{
    switch (id) {
    case EVENT_OUT_GOAL_KICK:
    case EVENT_OUT_GOAL_KICK_EDGE:
    case EVENT_OUT_CORNER:
    case EVENT_OUT_THROW_IN:
    // Keeper touches end the kick just as a ball going out does: all of these count as a miss, and
    // the event id is passed on. flowState is cleared first, so nothing left from earlier steers
    // the next flow event.
    case EVENT_KEEPER_PENALTY_TOUCH:
    case EVENT_CHECK_OUT2:
    case EVENT_KEEPER_TOUCH:
        R.flowState = FLOWSTATE_NONE;
        SHOOTOUT_kickMissed(id);
        break;
    case EVENT_GOAL:
        R.flowState = FLOWSTATE_NONE;
        SHOOTOUT_kickScored(w[OUTWORD_SCORING_TEAM] & 1);
        break;
    case EVENT_BALL_CROSSED_LINE:
        if (R.refereeState != REFSTATE_BOOKING &&
            (AI_state.playState == PLAYSTATE_IN_PLAY || AI_state.playState == PLAYSTATE_SHOOTOUT_TAKEN))
            RULES_checkOutOfPlay();
        break;
    default:
        break;
    }
}

// Shared by normal restarts and shootout kicks. Both callers run it before changing the play state
// and posting EVENT_PLAY_RESUMED, so listeners see a running clock and a ball no longer marked as
// out.
void restartTakenClears()
{
    AI_clock.clockFlags &= ~(CLOCKFLAG_STOPPED | CLOCKFLAG_HELD);
    AI_state.flags &= ~MATCHFLAG_RESTART_CLEARANCE;
    BALL_state.flags &= ~BALLFLAG_OUT;
    AI_state.cameraFocus = CAMERA_FOCUS_BALL;
}

// Takes one step of the flow per EVENT_FLOW_CONTINUE. After a deciding goal in extra time, the
// first call finds FLOWSTATE_RESULT_PENDING and enters REFSTATE_PERIOD_END, leaving
// FLOWSTATE_PERIOD_OVER; the second finds that and enters REFSTATE_MATCH_END, leaving
// FLOWSTATE_NONE.
void flowContinue()
{
    switch (R.flowState) {
    case FLOWSTATE_NONE:
    case FLOWSTATE_RESTART_AWARDED:
        if (R.sendingOffPending) {
            R.sendingOffPending = 0;
            RULES_setRefereeState(REFSTATE_SENDING_OFF);
        }
        if (R.flowState != FLOWSTATE_PERIOD_OVER || AI_clock.periodKind == PERIOD_SHOOTOUT)
            RULES_setRefereeState(REFSTATE_SETUP_RESTART);
        break;
    case FLOWSTATE_SUBS_PENDING:
        // Falls back to the awarded state, so that once the substitutions are done the next
        // continue sets up the restart that was waiting.
        R.flowState = FLOWSTATE_RESTART_AWARDED;
        RULES_setRefereeState(REFSTATE_SUBSTITUTIONS);
        break;
    case FLOWSTATE_PERIOD_OVER:
        R.flowState = FLOWSTATE_NONE;
        RULES_setRefereeState(REFSTATE_MATCH_END);
        break;
    case FLOWSTATE_RESULT_PENDING:
        if (AI_clock.periodKind == PERIOD_SHOOTOUT) {
            R.flowState = FLOWSTATE_PERIOD_OVER;
            REFEREE_continueFlow(0);
        } else {
            R.quickPeriodEnd = 1;
            AI_state.pendingRestart = PLAYSTATE_STOPPED;
            RULES_decideAfterGoal();
            RULES_setRefereeState(REFSTATE_PERIOD_END);
            R.flowState = FLOWSTATE_PERIOD_OVER;
        }
        break;
    case FLOWSTATE_PRACTICE_SCORING:
        RULES_setRefereeState(REFSTATE_PRACTICE_RESET);
        R.flowState = FLOWSTATE_PERIOD_OVER;
        break;
    case FLOWSTATE_PRACTICE_GOAL:
        R.flowState = FLOWSTATE_PRACTICE_SCORING;
        RULES_setRefereeState(REFSTATE_PRACTICE_SCORE);
        break;
    default:
        break;
    }
    // The stoppage is taken and zeroed before the clock update, so the same amount is not charged
    // again on the next continue.
    const int32_t stoppage = R.pendingStoppage;
    R.pendingStoppage = 0;
    RULES_updateClock(stoppage);
}

void periodStart()
{
    // Practice and shootout start their periods in their own modules; the kick-off set-up below is
    // for the other modes.
    if (R.matchMode == RULESMODE_PRACTICE) {
        PRACTICE_onPeriodStart();
        return;
    }
    if (R.matchMode == RULESMODE_SHOOTOUT) {
        SHOOTOUT_start();
        return;
    }
    // Both flags stay on until the kick-off is taken, when restartTakenClears removes them.
    AI_clock.clockFlags |= CLOCKFLAG_STOPPED | CLOCKFLAG_HELD;
    AI_state.pendingRestart = PLAYSTATE_KICK_OFF;
    R.flowState = FLOWSTATE_NONE;
    AI_setPlayState(PLAYSTATE_PERIOD_START, AI_state.restartTeam);
    EVENT_post(EVENT_PERIOD_KICKOFF_SET);
    SETPLAY_stop();
}

} // namespace

void RULES_onPlayEvent(int id, const void *payload)
{
    // Events that arrive while a foul is being processed are ignored, so they cannot start a
    // second decision in the middle of the first.
    if (R.foulInProgress)
        return;
    // Nested posts overwrite the shared payload: the words are copied first.
    int32_t w[TACKLEREPORT_WORDS];
    // These two events carry the longer tackle report; the rest are read as OUTWORDS words. The
    // buffer has the report's size and is fully zeroed, so the words past a short payload read as
    // 0.
    const bool report = id == EVENT_TACKLE_CONTACT || id == EVENT_FOUL_GIVEN;
    std::memset(w, 0, sizeof w);
    readWords(id == EVENT_BALL_CROSSED_LINE ? nullptr : payload, w, report ? (int)TACKLEREPORT_WORDS : (int)OUTWORDS);
    switch (R.matchMode) {
    case RULESMODE_SHOOTOUT:
        playEventShootout(id, w);
        break;
    case RULESMODE_PRACTICE:
        PRACTICE_onPlayEvent(id, w);
        break;
    default:
        playEventMatch(id, w);
        break;
    }
}

void RULES_onFlowEvent(int id, const void *payload)
{
    int32_t w[OUTWORDS];
    readWords(id == EVENT_PRACTICE_RESULT ? payload : nullptr, w, OUTWORDS);
    switch (id) {
    case EVENT_PRACTICE_RESULT:
        AI_state.restartTeam = w[OUTWORD_TEAM] & 1;
        if (AI_clock.clockFlags & CLOCKFLAG_STOPPED)
            SETPLAY_stop();
        // The attempt is marked over and flowState set before the referee state changes; the next
        // continue then goes to REFSTATE_PRACTICE_RESET.
        PRACTICE_state.attemptOver = 1;
        R.flowState = FLOWSTATE_PRACTICE_SCORING;
        RULES_setStoppageFlags();
        RULES_setRefereeState(REFSTATE_PRACTICE_SCORE);
        break;
    case EVENT_FLOW_CONTINUE:
        flowContinue();
        break;
    case EVENT_PERIOD_START:
        periodStart();
        break;
    case EVENT_PERIOD_END: {
        // The end is processed once, and never again from inside its own
        // processing (a listener of the whistle that ends the period anew).
        static bool ending = false;
        if ((AI_clock.clockFlags & CLOCKFLAG_PLAY_ENDED) || ending)
            break;
        if (!OPTIONS_getStopClock(OPTIONS_getCurrent()) && RULES_mayEndPeriod())
            break;
        ending = true;
        RULES_processEndHalf();
        ending = false;
        break;
    }
    case EVENT_RESTART_TAKEN:
        restartTakenClears();
        AI_setPlayState(PLAYSTATE_IN_PLAY, AI_state.restartTeam);
        EVENT_post(EVENT_PLAY_RESUMED);
        break;
    case EVENT_SHOOTOUT_KICK_TAKEN:
        restartTakenClears();
        R.stateTimer = 0;
        AI_setPlayState(PLAYSTATE_SHOOTOUT_TAKEN, AI_state.restartTeam);
        EVENT_post(EVENT_PLAY_RESUMED);
        RULES_setRefereeState(REFSTATE_SHOOTOUT_WAIT);
        break;
    default:
        break;
    }
}

// Decides what a ball over a line means and posts the matching event; the restart itself is
// awarded by the listener that receives it. The order of the tests matters: practice, touchline,
// goal, then goal line.
void RULES_checkOutOfPlay()
{
    const BallState &b = BALL_state;
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos exit = b.outPoint;
    const int last = lastPlayer();
    // In practice, any exit that is not a goal ends the attempt, with restartTeam as the team in
    // the result.
    if (R.matchMode == RULESMODE_PRACTICE && !(b.flags & BALLFLAG_GOAL)) {
        int32_t w[OUTWORDS] = {};
        w[OUTWORD_TEAM] = AI_state.restartTeam;
        EVENT_post(EVENT_PRACTICE_RESULT, w, OUT_PAYLOAD);
        return;
    }
    if (!validPlayer(last))
        return; // never touched this period: no decision
    // The ball's centre must be a full radius beyond the touchline. This test comes before the
    // goal-line ones, so a ball past both lines near a corner flag is a throw-in, given against
    // the last player's team. Outside open play nothing is awarded.
    if (std::abs(exit.x) >= g.halfWidth + BALL_RADIUS) {
        if (AI_state.playState == PLAYSTATE_IN_PLAY)
            postOut(EVENT_OUT_THROW_IN, PLAYSTATE_THROW_IN, teamOf(last) ^ 1);
        return;
    }
    const int defending = defenderOfEnd(exit.z);
    if (b.flags & BALLFLAG_GOAL) {
        const int scoring = scorerAtEnd(exit.z);
        const int prev = AI_state.prevPlayState;
        // A throw that goes straight in is no goal. There is no return here, so the code below
        // goes on to award a corner or goal kick according to the thrower's team.
        if (validPlayer(AI_state.throwInTaker) && prev == PLAYSTATE_THROW_IN && last == AI_state.throwInTaker) {
            postOut(EVENT_THROW_IN_INTO_GOAL, PLAYSTATE_THROW_IN, teamOf(last) ^ 1);
            // The throw counts as out over the goal line.
        } else if (prev == PLAYSTATE_FREE_KICK && validPlayer(AI_state.setPieceKicker) &&
                   teamOf(AI_state.setPieceKicker) != scoring && b.prevHolder == AI_state.setPieceKicker) {
            // A free kick that goes into the kicker's own goal, with him still the previous
            // holder, becomes a corner for the team that would have scored.
            postOut(EVENT_OUT_CORNER, PLAYSTATE_CORNER_KICK, scoring);
            return;
        } else {
            // In a shootout the goal belongs to the kicking team, whichever end the ball went in
            // at.
            const int c = AI_clock.periodKind == PERIOD_SHOOTOUT ? SHOOTOUT_kickingTeam() : scoring;
            R.scoringTeam = c;
            // Must come before the post: the goal listener leads to RULES_goalScored, which reads
            // the scorer and own-goal player from AI_state.
            creditGoal(c);
            postOut(EVENT_GOAL, OUTKIND_GOAL, 0, c);
            return;
        }
    }
    if (AI_state.playState != PLAYSTATE_IN_PLAY)
        return;
    // A shot wide.
    const BallPath &path = b.path;
    // True when the path has a goal tick that is not yet past and lies within the simulated part.
    // With flightTick 40 and simTick 120, a goalTick of 60 counts, but 35 or -1 does not.
    const bool goalAhead = path.goalTick >= 0 && path.goalTick >= b.flightTick && path.goalTick < path.simTick;
    if (!goalAhead && AI_clock.periodKind != PERIOD_SHOOTOUT && std::abs(exit.x) <= g.goalAreaHalfWidth) {
        // The last kicker decides whether this was an attacking shot. Without one, the previous
        // holder is used, provided nobody holds the ball now.
        const int toucher = b.lastKicker;
        bool attackers = false;
        if (validPlayer(toucher))
            attackers = teamOf(toucher) != defending;
        else
            attackers = !validPlayer(b.holder) && validPlayer(b.prevHolder) && teamOf(b.prevHolder) != defending;
        if (attackers) {
            STATS_addShotOffTarget(defending ^ 1);
            EVENT_post(EVENT_SHOT_WIDE);
        }
    }
    // The other team gets the restart: if team 1 defends this end and touched last, team 0 has a
    // corner; if team 0 touched last, team 1 has a goal kick.
    const int team = teamOf(last);
    if (team == defending || AI_state.playState == PLAYSTATE_PENALTY_KICK) {
        postOut(EVENT_OUT_CORNER, PLAYSTATE_CORNER_KICK, team ^ 1);
        return;
    }
    const WorldPos *at = ACTOR_getPosition(AI_players[last].actor);
    // Distance from the halfway line to the front edge of the penalty area. The edge variant needs
    // the last player at the same end as the exit, from 288 in front of that edge to 240 inside
    // it, and at most 1248 from the middle. For an edge at 4000 that is 3712 to 4240, limits
    // included.
    const int32_t line = g.halfLength - g.boxDepth;
    if (at && (at->z > 0) == (exit.z > 0) && std::abs(at->z) >= line - EDGE_OUTSIDE &&
        std::abs(at->z) <= line + EDGE_INSIDE && std::abs(at->x) <= EDGE_WIDTH)
        postOut(EVENT_OUT_GOAL_KICK_EDGE, OUTKIND_GOAL_KICK_EDGE, team ^ 1);
    else
        postOut(EVENT_OUT_GOAL_KICK, PLAYSTATE_GOAL_KICK, team ^ 1);
}

// Works from the scorer and own-goal player that creditGoal left in AI_state, not from its
// argument. The team that conceded takes the restart: the own-goal player's team, or else the
// scorer's opponents.
void RULES_goalScored(int scoringTeam)
{
    (void)scoringTeam;
    AI_clock.clockFlags |= CLOCKFLAG_STOPPED;
    const int own = AI_state.ownGoalPlayer, scorer = AI_state.goalScorer;
    int restart = 0;
    if (validPlayer(own))
        restart = teamOf(own);
    else if (validPlayer(scorer))
        restart = teamOf(scorer) ^ 1;
    AI_state.restartTeam = restart;
    int credited = validPlayer(scorer) ? teamOf(scorer) : restart ^ 1;
    const bool ownGoal = validPlayer(own);
    // When the own-goal player is also the scorer, the goal belongs to his opponents: for a team 0
    // player, credited goes from 0 to 1. When the two differ, the scorer is an attacker and his
    // team keeps it.
    if (ownGoal && own == scorer)
        credited ^= 1;
    const MatchClock &c = AI_clock;
    // Time played past the period's length is taken off the recorded goal time. With periodLength
    // 2700 and periodSeconds and matchSeconds both 2760, beyond is 60 and the goal is entered at
    // 2700. The comparison keeps the unsigned subtraction from wrapping.
    const uint32_t beyond = c.periodSeconds > c.periodLength ? c.periodSeconds - c.periodLength : 0;
    const bool penalty = AI_state.prevPlayState == PLAYSTATE_PENALTY_KICK && scorer == AI_state.penaltyTaker;
    if (validPlayer(scorer))
        STATS_addGoal(credited, scorer, ownGoal ? 1 : 0, penalty ? 1 : 0, (int)(c.matchSeconds - beyond), 0);
    else
        STATS_match.score[restart ^ 1]++; // nobody to credit: the goal counts for the team all the same
    // The conceding team's keeper and the scorer; the second word is AI_NONE when nobody was
    // credited.
    const int32_t words[2] = {TEAM_findKeeper(restart), scorer};
    if (!ownGoal && validPlayer(scorer))
        STATS_match.teams[teamOf(scorer)].shotsOnTarget++;
    AI_state.flags &= ~MATCHFLAG_GOAL_CLEARS;
    const int kind = AI_clock.periodKind;
    // Any goal in this period decides the match. The flow state and the ended flag are set before
    // the posts, so listeners already see play as over.
    if (kind == PERIOD_EXTRA_TIME) {
        R.flowState = FLOWSTATE_RESULT_PENDING;
        AI_clock.clockFlags |= CLOCKFLAG_PLAY_ENDED;
        EVENT_post(EVENT_GOAL_SCORED);
        EVENT_post(EVENT_GOAL_SCORER, words);
        EVENT_post(EVENT_RESULT_FINAL);
    } else if (kind == 4 && STATS_match.score[restart ^ 1] >= OPTIONS_getGoldenGoals(OPTIONS_getCurrent())) {
        R.flowState = FLOWSTATE_RESULT_PENDING;
        AI_clock.clockFlags |= CLOCKFLAG_PLAY_ENDED;
        EVENT_post(EVENT_GOAL_SCORED);
        EVENT_post(EVENT_GOAL_SCORER, words);
    } else {
        R.flowState = FLOWSTATE_NONE;
        AI_state.pendingRestart = PLAYSTATE_KICK_OFF;
        EVENT_post(EVENT_GOAL_SCORED);
        EVENT_post(EVENT_GOAL_SCORER, words);
        REFEREE_findRestartPosition(PLAYSTATE_KICK_OFF);
    }
    AI_setPlayState(PLAYSTATE_STOPPED, restart);
    RULES_setRefereeState(REFSTATE_GOAL);
}

// While frozen, the state timer and handler stand still, and the clock moves on in match mode
// alone; the referee's own step runs either way.
void RULES_frame()
{
    const int32_t ticks = AI_clock.ticksThisFrame;
    if (AI_state.flags & MATCHFLAG_FROZEN) {
        if (R.matchMode == RULESMODE_MATCH)
            RULES_updateClock(AI_clock.clockTicksThisFrame);
    } else {
        if (R.matchMode == RULESMODE_PRACTICE)
            PRACTICE_frame();
        RULES_updateClock(AI_clock.clockTicksThisFrame);
        // The timer is advanced before the handler runs, so the handler sees a time that includes
        // this frame.
        R.stateTimer += ticks;
        if (R.stateHandler)
            R.stateHandler(ticks);
    }
    REFEREE_frame();
}

void RULES_clearSetPieceControllers() {}

void RULES_subscribe()
{
    // Each pair is an event number and its payload size in bytes, as passed to EVENT_subscribe.
    // The table decides which listener gets the event, so a new case in either switch also needs a
    // row in the matching table.
    static const short play[][2] = {{74, 0},  {61, 28}, {62, 28}, {63, 28}, {59, 28}, {60, 28}, {64, 28},
                                    {66, 28}, {65, 28}, {72, 0},  {73, 0},  {68, TACKLE_PAYLOAD}, {69, TACKLE_PAYLOAD}};
    static const short flow[][2] = {{55, 0}, {56, 0}, {53, 0}, {54, 0}, {57, 0}, {58, 0}, {15, 28}};
    for (const auto &s : play)
        EVENT_subscribe(s[0], s[1], RULES_onPlayEvent);
    for (const auto &s : flow)
        EVENT_subscribe(s[0], s[1], RULES_onFlowEvent);
}

void RULES_resetMatchFlow()
{
    AI_state.pendingRestart = PLAYSTATE_STOPPED;
    AI_state.flags |= MATCHFLAG_RESTART_SETUP;
    AI_state.decision = DECISION_DECIDED;
    AI_state.followUpPhase = 15;
    // 2 is neither team, so no restart team and no winner is set yet.
    AI_state.restartTeam = 2;
    AI_state.winner = 2;
    AI_clock.clockFlags |= CLOCKFLAG_STOPPED | CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_MATCH_OVER;
    RULES_releaseHeldBall();
    REFEREE_walkToRestart(15);
    AI_setPlayState(15, R.nextKickoffTeam);
    // Set again so that the flag holds on return, whatever the calls above did to it.
    AI_state.flags |= MATCHFLAG_RESTART_SETUP;
}

void RULES_checkPracticeWarp()
{
    PracticeState &p = PRACTICE_state;
    // A request made in another play state is not lost: its bit stays set until a later call finds
    // the state that belongs to the practice type.
    if (!(p.warpRequest & 1) || AI_state.playState != PRACTICE_playStateOf(p.type))
        return;
    p.warpRequest &= ~1u;
    // Forced, so that the targets are worked out afresh before both teams are warped to them; the
    // other way round, players would land on old targets.
    RESTART_positionTeams(AI_state.playState, 1);
    TEAM_warpToTargets(0);
    TEAM_warpToTargets(1);
}

int RULES_getSubstitutionPlayer() { return AI_state.substitutionPlayer; }

uint32_t RULES_getShootoutFlags() { return SHOOTOUT_state.flags; }
