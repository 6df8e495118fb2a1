// The penalty shoot-out.
#include "match/rules/shootout.h"

#include <cstring>

#include "data/matchsetup.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/player/stamina.h"
#include "match/rules/formation.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "match/rules/refstate.h"
#include "match/rules/rules.h"
#include "match/rules/rulesclock.h"
#include "match/rules/setplay.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

ShootoutState SHOOTOUT_state;

namespace {

constexpr int FIRST_TAKER_SLOT = 4; // the sheet's five penalty takers follow the other takers
constexpr int MODE_CLASS_PRACTICE = 1;

ShootoutState &S = SHOOTOUT_state;

// The lower bound of 1 matters: kickerFor divides by this count.
int onPitchCount(int team)
{
    int n = AI_teams[team].playerCount;
    return n < 1 ? 1 : n > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : n;
}

// Turns a slot of the team into a player index. Kicker orders hold slots, while the match state
// wants players.
int playerOfSlot(int team, int slot)
{
    if (slot < 0 || slot >= AI_TEAM_PLAYERS)
        return AI_NONE;
    return AI_teams[team].slots[slot];
}

bool listed(int team, int slot)
{
    for (int i = 0; i < S.orderCount[team]; i++)
        if (S.order[team][i] == slot)
            return true;
    return false;
}

// Entries beyond the eleventh are dropped without notice.
void add(int team, int slot)
{
    if (S.orderCount[team] < SHOOTOUT_ORDER)
        S.order[team][S.orderCount[team]++] = slot;
}

// The team's kicker for a pair: its order entry, modulo the players on the pitch.
int kickerFor(int team, int pair)
{
    const int n = onPitchCount(team);
    const int count = S.orderCount[team] > 0 ? S.orderCount[team] : 1;
    int entry = pair % n;
    if (entry >= count)
        entry %= count;
    return S.order[team][entry];
}

// The slot and the player index are stored side by side and must change together.
void setTaker(int team)
{
    AI_state.shootoutIndex[team] = S.kicker[team];
    AI_state.penaltyTaker = playerOfSlot(team, S.kicker[team]);
    AI_state.shootoutTaker = AI_state.penaltyTaker;
}

// The grid shows five kicks at a time, so pair 7 lands in column 2.
int gridColumn() { return S.pair % SHOOTOUT_KICKS; }

void cancelPlay()
{
    if (AI_clock.clockFlags & CLOCKFLAG_STOPPED)
        SETPLAY_stop();
}

void nextKickSpot()
{
    AI_state.pendingRestart = PLAYSTATE_SHOOTOUT_KICK;
    REFEREE_findRestartPosition(PLAYSTATE_SHOOTOUT_KICK);
}

// The decided shoot-out: the result after a deciding goal with the
// shoot-out's winner for an undecided comparison.
void decided(int winner)
{
    RULES_block.flowState = FLOWSTATE_RESULT_PENDING;
    AI_clock.clockFlags |= CLOCKFLAG_PLAY_ENDED;
    AI_state.pendingRestart = PLAYSTATE_STOPPED;
    RULES_decideAfterGoal();
    // The match score is level (the shoot-out's goals are its own): the
    // shoot-out's winner wins the match.
    if (AI_state.decision != DECISION_DECIDED)
        RULES_decideByShootout(winner);
}

} // namespace

// The flag is bit 0, so the masked value is itself the team number.
int SHOOTOUT_kickingTeam() { return (int)(S.flags & SHOOTOUTFLAG_KICKING_TEAM); }

// Builds the order in passes, each adding players behind those already listed. Entries are slots,
// so the order should be rebuilt if the slots change.
void SHOOTOUT_buildOrder(int team)
{
    if (team != 0 && team != 1)
        return;
    S.orderCount[team] = 0;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < SHOOTOUT_KICKS; k++) {
        const int id = t.sheet.kickers[FIRST_TAKER_SLOT + k];
        // An empty place on the sheet is skipped, and the loop below fills up from the players on
        // the pitch.
        if (id != 0)
            add(team, TACTICS_findPlayerSlot(team, id));
    }
    int keeperSlot = -1;
    for (int s = 0; s < onPitchCount(team); s++) {
        const int p = playerOfSlot(team, s);
        if (p < 0 || p >= AI_PLAYERS || !AI_players[p].dbId)
            continue;
        // The first goalkeeper found is set aside, so that he kicks after the outfield players
        // unless the sheet lists him.
        if (!AI_players[p].isOutfield) {
            if (keeperSlot < 0)
                keeperSlot = s;
            continue;
        }
        if (!listed(team, s))
            add(team, s);
    }
    if (keeperSlot >= 0 && !listed(team, keeperSlot))
        add(team, keeperSlot);
    // Leaves at least one entry, so kickerFor has something to read.
    if (S.orderCount[team] == 0)
        add(team, 0);
}

// Clears the whole shoot-out state, builds both orders and sets up team 1 as the first to kick.
// The clearing must come before the orders and the orders before kickerFor, which reads them.
void SHOOTOUT_start()
{
    AI_state.restartTeam = 1;
    std::memset(&S, 0, sizeof S);
    SHOOTOUT_buildOrder(0);
    SHOOTOUT_buildOrder(1);
    S.remaining[0] = S.remaining[1] = SHOOTOUT_KICKS;
    S.firstTeam = 1;
    S.flags = SHOOTOUTFLAG_KICKING_TEAM;
    S.kicker[1] = kickerFor(1, 0);
    setTaker(1);
    S.grid[1][0] = SHOT_PENDING;

    AI_state.flags &= ~MATCHFLAG_SHOOTOUT_KICK;
    AI_state.pendingRestart = PLAYSTATE_SHOOTOUT_KICK;
    AI_state.restartSide = AI_teams[1].side;
    REFEREE_findRestartPosition(PLAYSTATE_SHOOTOUT_KICK);
    BALL_place(&BALL_state.restartSpot, 0);
    AI_state.cameraFocus = CAMERA_FOCUS_BALL;
    // Team 1 kicks first, so it is team 0's goalkeeper who is put in place.
    const int keeper = TEAM_findKeeper(0);
    if (keeper >= 0) {
        WorldPos place{};
        FORMATION_getRestartPosition(PLAYSTATE_SHOOTOUT_KICK, keeper, &place);
        PLAYER_placeAndReset(keeper, &place, PLAYSTATE_SHOOTOUT_KICK, 0);
    }
    cancelPlay();
    EVENT_post(EVENT_PERIOD_KICKOFF_SET);
    AI_setPlayState(PLAYSTATE_PERIOD_START, 1);
}

// Books the kick, then asks whether each team can still draw level. If both can, the turn passes
// to the other team and 2 is returned; otherwise the winner is returned and the turn stays with
// the team that kicked.
int SHOOTOUT_recordKick(int scored)
{
    const int t = SHOOTOUT_kickingTeam(), o = t ^ 1;
    // A kick after the decision changes nothing. The goals differ by then, so the comparison still
    // names the winner.
    if (S.flags & SHOOTOUTFLAG_DECIDED)
        return S.goals[0] > S.goals[1] ? 0 : 1;
    S.remaining[t]--;
    const int kicker = playerOfSlot(t, S.kicker[t]);
    const int col = gridColumn();
    if (scored) {
        S.goals[t]++;
        S.grid[t][col] = SHOT_SCORED;
        STATS_addGoal(t, kicker, 0, 1, S.pair, 1);
    } else {
        S.grid[t][col] = SHOT_MISSED;
    }
    S.display[t][col] = S.kicker[t] + 49;

    // A team can reach the other if its goals plus its remaining kicks are at least the other's
    // goals. At 3-1 with one kick left for the trailing team, 1 + 1 is below 3 and the shoot-out
    // ends early.
    const bool oCanReach = S.goals[o] + S.remaining[o] >= S.goals[t];
    const bool tCanReach = S.goals[t] + S.remaining[t] >= S.goals[o];
    if (oCanReach && tCanReach) {
        // Both have used their kicks and are level, so each gets one more. This repeats pair by
        // pair until a pair separates them.
        if (S.remaining[0] <= 0 && S.remaining[1] <= 0)
            S.remaining[0] = S.remaining[1] = 1; // sudden death
        S.flags = (S.flags & ~SHOOTOUTFLAG_KICKING_TEAM) | (uint32_t)o;
        // The pair is complete when the turn returns to the team that began. After every fifth
        // pair the grid is emptied, because its columns are about to be used again.
        if (o == S.firstTeam) {
            S.pair++;
            if (S.pair % SHOOTOUT_KICKS == 0)
                std::memset(S.grid, 0, sizeof S.grid), std::memset(S.display, 0, sizeof S.display);
        }
        S.kicker[o] = kickerFor(o, S.pair);
        S.grid[o][gridColumn()] = SHOT_PENDING;
        S.flags &= ~(SHOOTOUTFLAG_NEXT_WINS | SHOOTOUTFLAG_MUST_SCORE);
        // Both flags look at the kick to come, by team o. If o scores and t cannot catch up, the
        // kick wins it: at 4-4 with none left for t, 4 is below 5. If o misses and cannot catch
        // up, it must score: at 4-5 with one kick left, 4 + 1 - 1 is below 5.
        if (S.goals[t] + S.remaining[t] < S.goals[o] + 1)
            S.flags |= SHOOTOUTFLAG_NEXT_WINS;
        if (S.goals[o] + S.remaining[o] - 1 < S.goals[t])
            S.flags |= SHOOTOUTFLAG_MUST_SCORE;
        setTaker(o);
        return 2;
    }
    // Both tests cannot fail together, since each team would then have to be ahead of the other.
    // The one that can still reach has won.
    const int winner = oCanReach ? o : t;
    // The match score stays the goals of play: the shoot-out's winner is the
    // match's (the decision after the kick), its goals are its own.
    S.flags |= SHOOTOUTFLAG_DECIDED;
    S.flags &= ~(SHOOTOUTFLAG_NEXT_WINS | SHOOTOUTFLAG_MUST_SCORE);
    setTaker(t);
    return winner;
}

void SHOOTOUT_kickScored(int scoringTeam)
{
    if (scoringTeam == 1)
        AI_state.flags |= MATCHFLAG_SHOOTOUT_SCORER;
    else
        AI_state.flags &= ~MATCHFLAG_SHOOTOUT_SCORER;
    // Recording passes the turn on, so the kicking team read next is the coming one while
    // undecided and the scoring one after the deciding goal.
    const int c = SHOOTOUT_recordKick(1);
    const int kicking = SHOOTOUT_kickingTeam();
    AI_state.restartTeam = kicking;
    AI_state.flags |= MATCHFLAG_SHOOTOUT_KICK;
    const int32_t words[2] = {TEAM_findKeeper(scoringTeam ^ 1), AI_state.goalScorer};
    cancelPlay();
    if (c == 2) {
        RULES_block.flowState = FLOWSTATE_RESTART_AWARDED;
        if (OPTIONS_getModeClass(OPTIONS_getCurrent()) != MODE_CLASS_PRACTICE) {
            const int32_t goal[2] = {TEAM_findKeeper(kicking), AI_state.goalScorer};
            EVENT_post(EVENT_SHOOTOUT_GOAL, goal);
        }
        EVENT_post(EVENT_GOAL_SCORER, words);
        nextKickSpot();
        AI_setPlayState(PLAYSTATE_STOPPED, kicking);
        RULES_setRefereeState(REFSTATE_GOAL);
        RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
        return;
    }
    // The result must be filled by decided before the referee enters the period-end state, which
    // comes last.
    AI_clock.clockFlags |= CLOCKFLAG_PLAY_ENDED;
    RULES_block.flowState = FLOWSTATE_RESULT_PENDING;
    EVENT_post(EVENT_GOAL_SCORER, words);
    EVENT_post(EVENT_GOAL_CELEBRATION);
    AI_setPlayState(PLAYSTATE_STOPPED, kicking);
    RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
    decided(c);
    RULES_setRefereeState(REFSTATE_PERIOD_END);
}

// Follows the same path as a goal, without the scorer and celebration events.
void SHOOTOUT_kickMissed(int eventId)
{
    const int before = SHOOTOUT_kickingTeam();
    // The flag goes to the defending team here. It is worked out before the kick is recorded,
    // because that may pass the turn on.
    if ((before ^ 1) == 1)
        AI_state.flags |= MATCHFLAG_SHOOTOUT_SCORER;
    else
        AI_state.flags &= ~MATCHFLAG_SHOOTOUT_SCORER;
    const int c = SHOOTOUT_recordKick(0);
    const int kicking = SHOOTOUT_kickingTeam();
    AI_state.restartTeam = kicking;
    AI_state.flags &= ~MATCHFLAG_SHOOTOUT_KICK;
    cancelPlay();
    // A kick that went out of play also gets the goal-kick event; other misses go straight to the
    // miss event.
    if (eventId == EVENT_OUT_GOAL_KICK || eventId == EVENT_OUT_CORNER || eventId == EVENT_OUT_THROW_IN)
        EVENT_post(EVENT_GOAL_KICK_AWARDED);
    EVENT_post(EVENT_SHOOTOUT_MISS);
    if (c == 2) {
        RULES_block.flowState = FLOWSTATE_NONE;
        nextKickSpot();
        AI_setPlayState(PLAYSTATE_STOPPED, kicking);
        REFEREE_walkToRestart(PLAYSTATE_SHOOTOUT_KICK);
        AI_setPlayState(PLAYSTATE_REFEREE_WALK, kicking);
        RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
        return;
    }
    RULES_block.flowState = FLOWSTATE_RESULT_PENDING;
    AI_clock.clockFlags |= CLOCKFLAG_PLAY_ENDED;
    AI_setPlayState(PLAYSTATE_STOPPED, kicking);
    RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
    decided(c);
    RULES_setRefereeState(REFSTATE_PERIOD_END);
}
