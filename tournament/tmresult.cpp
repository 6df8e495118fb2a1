// Simulated results, byes, forfeits and the player statistics of a decided
// fixture.
#include "tournament/tmresult.h"

#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmadvance.h"
#include "tournament/tmplace.h"
#include "tournament/tmrandom.h"
#include "tournament/tmrank.h"
#include "tournament/tmsave.h"
#include "tournament/tmstats.h"
#include "tournament/tmtree.h"

#include <algorithm>

namespace {

// Decides scores without a played match and turns them into player statistics. A user fixture
// enters through TM_applyUserResult, which tries a forfeit, then a bye, then a simulation, writes
// the step code and applies the score. The simulation draws an outcome and goals, lets a win rate
// or a forced score replace them, and checks for a forfeit itself. Chance comes from the cup's
// generator, so the number and order of draws are part of the result. The forced score, its flag
// and the win rates are shared by all cups.
int g_forcedHome = 0, g_forcedAway = 0;
int g_forcedFlag = 0;
// One rate per competition. -1 means off, while 0 is a real rate that still wins one draw in 16.
int g_winRate[TM_COMPS] = {-1, -1, -1};
// Set when the last simulated score was the forced one.
bool g_forcedUsed = false;

bool isUserOfComp0(ZDTM_CUP *cup, uint16_t team) { return TM_isUserTeam(&cup->comps[0], team) != 0; }

ZDTM_COMP *currentComp(ZDTM_CUP *cup) { return TM_getComp(cup, cup->curComp); }

// The players of a sheet, with the outfield players on the pitch as the
// candidates for goals, injuries and cards.
struct Side {
    uint16_t team = 0;
    int count = 0;
    LineupEntry players[SHEET_MAX_CANDIDATES];
    // Holds indexes into players, not player numbers; the arrays below use the same index as
    // players.
    int candidates[SHEET_MAX_CANDIDATES];
    int candidateCount = 0;
    int goals[SHEET_MAX_CANDIDATES] = {};
    int yellow[SHEET_MAX_CANDIDATES] = {};
    int red[SHEET_MAX_CANDIDATES] = {};
    int injuryDays[SHEET_MAX_CANDIDATES] = {};
    int injuryKind[SHEET_MAX_CANDIDATES] = {};
    int condition[SHEET_MAX_CANDIDATES] = {};
};

// A bye or a team the database does not hold keeps a count of 0 and so records nothing.
void listSide(Side &s, uint16_t team)
{
    s.team = team;
    TeamInfo info;
    if (team == TM_BYE || !DB_getTeam(&info, team, 0))
        return;
    s.count = TEAMSHEET_listPlayers(&info.sheet, s.players, 0);
    // Slots 0 to 5 and everything from the bench on are left out of the draws for goals, injuries
    // and cards.
    for (int i = 0; i < s.count; i++)
        if (s.players[i].slot > 5 && s.players[i].slot < SLOT_BENCH)
            s.candidates[s.candidateCount++] = i;
}

// A player's fitness figure, 0-10: his skills' share of the most.
int fitnessFigure(uint16_t player)
{
    PlayerInfo p;
    if (!DB_getPlayer(&p, player))
        return 5;
    int sum = 0;
    for (uint8_t v : p.skills)
        sum += v;
    // The most is 72, so skills adding up to 54 give 540 / 72 = 7. An unknown player gets 5 above.
    return std::min(10, sum * 10 / (12 * 6));
}

// The draws of one fixture's statistics, taken in order.
struct Draws {
    uint16_t v[256];
    int next = 0;
    // The index wraps after 256 values, so a long list of takes starts over and never reads past
    // the array.
    uint16_t take() { return v[next++ & 255]; }
};

// Both sides take from one Draws, the home side first, so each value the home side uses shifts
// what the away side gets. Without the simulated flag just the conditions are made.
void makeSide(Side &s, int goals, bool simulated, Draws &d)
{
    if (simulated) {
        for (int k = 0; k < goals; k++) {
            // The value is taken even with no candidate to score, which keeps later takes in the
            // same place.
            const uint16_t r = d.take();
            if (s.candidateCount)
                s.goals[s.candidates[r % s.candidateCount]]++;
        }
        // About one side in ten has an injury. Its four values are taken before the candidate
        // check for the same reason as the goals.
        if (d.take() < 6553) {
            const uint16_t who = d.take();
            const int severity = d.take() % 100;
            const int kind = d.take() & 3;
            const uint16_t length = d.take();
            if (s.candidateCount) {
                const int i = s.candidates[who % s.candidateCount];
                // 40 in 100 injuries last 5-21 days with kinds 1-4, 40 last 26-42 days with kinds
                // 5-8, and 20 last 47-70 days with kinds 9-12.
                if (severity < 40) {
                    s.injuryKind[i] = 1 + kind;
                    s.injuryDays[i] = 5 + length % 17;
                } else if (severity < 80) {
                    s.injuryKind[i] = 5 + kind;
                    s.injuryDays[i] = 26 + length % 17;
                } else {
                    s.injuryKind[i] = 9 + kind;
                    s.injuryDays[i] = 47 + length % 24;
                }
            }
        }
        // Up to two players of a side are booked.
        const int booked = d.take() % 3;
        for (int k = 0; k < booked; k++) {
            const uint16_t who = d.take();
            const uint16_t card = d.take();
            if (!s.candidateCount)
                continue;
            const int i = s.candidates[who % s.candidateCount];
            // About one card in twenty is red. The same player can be picked twice, so he may hold
            // two yellows, or a yellow and a red.
            if (card < 3276)
                s.red[i] = 1;
            else
                s.yellow[i]++;
        }
    }
    for (int i = 0; i < s.count; i++) {
        const int slot = s.players[i].slot;
        const int figure = fitnessFigure(s.players[i].player);
        int c;
        // On the pitch a figure of 7 gives 70-89. The bench slot multiplies by 30, so a figure of
        // 3 already gives 90-114. Later slots get 100 without a draw.
        if (slot < SLOT_BENCH)
            c = d.take() % 20 + 10 * figure;
        else if (slot == SLOT_BENCH)
            c = d.take() % 25 + 30 * figure;
        else
            c = 100;
        // Anything above 100 takes one more value and lands on 96-100.
        if (c > 100)
            c = 100 - d.take() % 5;
        s.condition[i] = c;
    }
}

void recordSide(ZDTM_CUP *cup, const Side &s, const ZDTM_SCHEDULE *f)
{
    // The values for a skipped team have already been drawn by now, so skipping it does not shift
    // the generator.
    if (cup->restoring && TM_isTeamSeen(cup, s.team))
        return;
    for (int i = 0; i < s.count; i++) {
        const uint16_t player = s.players[i].player;
        PlayerStatsInfo st;
        DB_getPlayerStats(&st, s.team, player);
        // A simulated match heals no injury the player already has.
        int days = s.injuryDays[i], kind = s.injuryKind[i];
        if (STATS_injuryDays(st.condition) > days) {
            days = STATS_injuryDays(st.condition);
            kind = STATS_injuryKind(st.condition);
        }
        // A red card replaces the player's yellows, and the days and kind passed on belong to the
        // same injury.
        TM_recordPlayerMatch(cup, player, s.team, s.goals[i], s.red[i] ? 0 : s.yellow[i], s.red[i], days, kind,
                             TM_fixtureYear(f), TM_fixtureMonth(f), TM_fixtureDay(f), s.condition[i], cup->compType);
    }
}

// The generator's words, its draw count and the ranking table, kept before a
// user fixture is decided.
struct Generator {
    uint32_t words[6];
    uint32_t draws;
    TMRanking ranking;
    void take(const ZDTM_CUP *cup)
    {
        std::copy(cup->rng, cup->rng + 6, words);
        draws = cup->randomDraws;
        ranking = cup->ranking;
    }
    // Puts them back and counts the stored score in the ranking as the
    // replay will.
    void put(ZDTM_CUP *cup, ZDTM_COMP *comp, const ZDTM_SCHEDULE *f) const
    {
        // The words go back before the ranking calls, because TM_rankOtherMatches draws from them.
        // The table goes back too, since a simulation has already counted a score in it, and the
        // final score must count once.
        std::copy(words, words + 6, cup->rng);
        cup->randomDraws = draws;
        cup->ranking = ranking;
        if (cup->compType >= 44 && cup->compType <= 46) {
            TM_rankMatch(comp, f);
            TM_rankOtherMatches(comp, f);
        }
    }
};

} // namespace

int TM_isPlaceholderTeam(uint16_t team) { return team == TM_BYE ? 1 : 0; }

void TM_setByeResult(ZDTM_CUP *, ZDTM_SCHEDULE *f)
{
    // If both sides are byes the home side is taken as the bye, giving 0-1.
    const bool homeBye = f->home == TM_BYE;
    f->homeGoals = homeBye ? 0 : 1;
    f->awayGoals = homeBye ? 1 : 0;
}

// With the default limits r 0-19 is a draw, 21-34 an upset, and 20 or 35-99 goes to the favourite:
// r equal to drawLimit is not an upset. A user fixture uses 40 and 60 whatever the rating gap.
int TM_resultOutcome(int r, int homeRating, int awayRating, int userPlays)
{
    int drawLimit = 20, upsetLimit = 35;
    if (std::abs(homeRating - awayRating) < 3) {
        drawLimit = 50;
        upsetLimit = 70;
    }
    if (userPlays) {
        drawLimit = 40;
        upsetLimit = 60;
    }
    if (r < drawLimit)
        return TM_OUTCOME_DRAW;
    if (r > drawLimit && r < upsetLimit)
        return TM_OUTCOME_UPSET;
    return TM_OUTCOME_FAVOURITE;
}

// The winner ends at least one goal ahead. For m = 0xF001 the loser gets 3 and the winner 4; for m
// = 0x3FF the loser gets 1 and the winner 1 + 1 + 1 + 1 = 4.
void TM_resultGoals(uint16_t m, int *loser, int *winner)
{
    if (m > 0xF000)
        *loser = 2 * (m & 1) + 1;
    else if (m > 0xA000)
        *loser = 2 * (m & 1);
    else
        *loser = m & 1;
    *winner = *loser + 1 + (m < 0x1000 ? 1 : 0) + (m < 0x400 ? 1 : 0);
}

int TM_teamRating(uint16_t team)
{
    TeamInfo info;
    if (team == TM_BYE || !DB_getTeam(&info, team, 0))
        return 1;
    return info.attr[4];
}

// Stores the score without arming it; the flag has to be set as well before a simulation uses it.
void TM_setForcedScore(int home, int away)
{
    g_forcedHome = home;
    g_forcedAway = away;
}
void TM_setForcedScoreFlag(int flag) { g_forcedFlag = flag; }
int TM_forcedScorePending() { return g_forcedFlag; }
void TM_setUserWinRate(int comp, int rate)
{
    // A negative competition switches off every rate and ignores the rate argument.
    if (comp < 0) {
        std::fill(g_winRate, g_winRate + TM_COMPS, -1);
        return;
    }
    if (comp < TM_COMPS)
        g_winRate[comp] = rate < 0 ? -1 : std::min(rate, 15);
}

int TM_availablePlayers(uint16_t team)
{
    TeamInfo info;
    if (team == TM_BYE || !DB_getTeam(&info, team, 0))
        return -1;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
    int available = 0;
    for (int i = 0; i < n; i++) {
        PlayerStatsInfo st;
        DB_getPlayerStats(&st, team, listed[i].player);
        if (!st.banned && !st.suspension && STATS_injuryDays(st.condition) == 0)
            available++;
    }
    return available;
}

void TM_simulateFixture(ZDTM_CUP *cup, ZDTM_SCHEDULE *f)
{
    ZDTM_COMP *comp = currentComp(cup);
    // Cleared on entry so that TM_applyUserResult can tell whether this very call used the forced
    // score.
    g_forcedUsed = false;
    if (cup->feCallback)
        cup->feCallback(cup);
    const int hr = TM_teamRating(f->home), ar = TM_teamRating(f->away);
    const bool userPlays = isUserOfComp0(cup, f->home) || isUserOfComp0(cup, f->away);
    // The draw order is fixed: result, goals, the win rate if one applies, the ranking matches,
    // then the statistics. Moving one changes all that follow.
    const int r = TM_random(cup, "result") % 100;
    const uint16_t m = TM_random(cup, "result goals");
    int loser = 0, winner = 0;
    TM_resultGoals(m, &loser, &winner);
    int outcome = TM_resultOutcome(r, hr, ar, userPlays);
    const ZDTM_GROUP &grp = comp->stage.groups[comp->fixtureGroup];
    // The last fixture of a group may not end level. A draw with r 0-9 becomes an upset and any
    // other goes to the favourite.
    if (outcome == TM_OUTCOME_DRAW && grp.fixtureCount == grp.fixturesPlayed + 1)
        outcome = r < 10 ? TM_OUTCOME_UPSET : TM_OUTCOME_FAVOURITE;
    // Type 20 has no draws outside the tree stage; here the split is at r = 30.
    if (outcome == TM_OUTCOME_DRAW && cup->compType == 20 && comp->stage.stageType != TM_STAGE_TREE)
        outcome = r < 30 ? TM_OUTCOME_UPSET : TM_OUTCOME_FAVOURITE;
    // Equal ratings make the away team the favourite.
    const bool homeFavourite = hr > ar;
    if (outcome == TM_OUTCOME_DRAW) {
        f->homeGoals = (uint8_t)loser;
        f->awayGoals = (uint8_t)loser;
    } else {
        // The home team wins as favourite or as the upsetting underdog: at 70 against 75 an upset
        // makes both sides of the comparison false, so home wins.
        const bool homeWins = (outcome == TM_OUTCOME_FAVOURITE) == homeFavourite;
        f->homeGoals = (uint8_t)(homeWins ? winner : loser);
        f->awayGoals = (uint8_t)(homeWins ? loser : winner);
    }
    const int rate = comp->index < TM_COMPS ? g_winRate[comp->index] : -1;
    const bool homeUser = TM_isUserTeam(comp, f->home) != 0, awayUser = TM_isUserTeam(comp, f->away) != 0;
    if (rate >= 0 && (homeUser || awayUser)) {
        // Rate 15 wins every time and rate 0 one time in 16. This extra draw happens just when a
        // rate applies, so switching a rate on shifts the later draws.
        const int v = TM_random(cup, "win rate") & 15;
        const bool userWins = v <= rate;
        // With the winner's extra goal the margin is at least two, and no draw is possible. If
        // both teams are users, the home team's result is the one decided.
        const int hi = winner + 1, lo = loser;
        if (homeUser) {
            f->homeGoals = (uint8_t)(userWins ? hi : lo);
            f->awayGoals = (uint8_t)(userWins ? lo : hi);
        } else {
            f->awayGoals = (uint8_t)(userWins ? hi : lo);
            f->homeGoals = (uint8_t)(userWins ? lo : hi);
        }
    } else if (g_forcedFlag) {
        f->homeGoals = (uint8_t)g_forcedHome;
        f->awayGoals = (uint8_t)g_forcedAway;
        // The forced score is spent after one use. A fixture decided by a win rate does not reach
        // this branch and leaves it pending.
        g_forcedFlag = 0;
        g_forcedUsed = true;
    }
    if (cup->compType >= 44 && cup->compType <= 46) {
        TM_rankMatch(comp, f);
        TM_rankOtherMatches(comp, f);
    }
    // A forfeit makes its own statistics, so they are made once on either path.
    if (!TM_checkForfeit(cup, comp, f))
        TM_simulatePlayerStats(cup, 1);
}

int TM_checkForfeit(ZDTM_CUP *cup, ZDTM_COMP *, ZDTM_SCHEDULE *f)
{
    if (!isUserOfComp0(cup, f->home) && !isUserOfComp0(cup, f->away))
        return 0;
    // A team the database does not hold has no sheet to judge by.
    const int home = TM_availablePlayers(f->home), away = TM_availablePlayers(f->away);
    // A count of -1 means an unknown team and is not short; 6 players are too few and 7 are
    // enough. Two short sides end 0-0.
    const bool homeShort = home >= 0 && home < 7;
    const bool awayShort = away >= 0 && away < 7;
    if (homeShort) {
        f->homeGoals = 0;
        f->awayGoals = awayShort ? 0 : 2;
    } else if (awayShort) {
        f->homeGoals = 2;
        f->awayGoals = 0;
    } else {
        return 0;
    }
    // The decided score is the stored result of the fixture, so that a
    // replay applies the same score.
    if (!cup->restoring) {
        TM_putStepCodeNext(cup, TM_STEP_STORED);
        TM_storeUserResult(cup, f->homeGoals, f->awayGoals);
    }
    // Passing 0 records conditions but no scorers, cards or injuries, whatever the awarded score.
    TM_simulatePlayerStats(cup, 0);
    return 1;
}

void TM_simulatePlayerStats(ZDTM_CUP *cup, int simulated)
{
    Draws d;
    // All values are drawn before the cancelled check, so a cancelled fixture moves the generator
    // as far as a decided one.
    for (uint16_t &v : d.v)
        v = TM_random(cup, "player stats");
    ZDTM_COMP *comp = currentComp(cup);
    const ZDTM_SCHEDULE *f = &comp->fixtures[comp->curFixture];
    if (TM_isCancelledFixture(f))
        return;
    // Types 12 and 20 leave the top bit out of the goal count: a stored 0x82 means 2 goals here.
    const int bit7 = (cup->compType == 12 || cup->compType == 20) ? 0x7F : 0xFF;
    Side home, away;
    listSide(home, f->home);
    listSide(away, f->away);
    makeSide(home, f->homeGoals & bit7, simulated != 0, d);
    makeSide(away, f->awayGoals & bit7, simulated != 0, d);
    recordSide(cup, home, f);
    recordSide(cup, away, f);
}

void TM_applyUserResult(ZDTM_CUP *cup)
{
    if (cup->finished)
        return;
    ZDTM_COMP *comp = currentComp(cup);
    ZDTM_SCHEDULE *f = &comp->fixtures[comp->curFixture];
    // A score kept as a stored result is applied by a replay without a draw:
    // the draws taken to decide it are given back, so that the replay and
    // the live competition go on from the same generator.
    Generator before;
    // The copy has to come before the forfeit check, which already draws for statistics when it
    // succeeds.
    before.take(cup);
    if (TM_checkForfeit(cup, comp, f)) {
        before.put(cup, comp, f);
    } else {
        // The bye path does not run the simulation, so a true left by an earlier fixture has to be
        // cleared here.
        g_forcedUsed = false;
        if (TM_hasPlaceholder(cup, f))
            TM_setByeResult(cup, f);
        else
            TM_simulateFixture(cup, f);
        if (g_forcedUsed) {
            before.put(cup, comp, f);
            TM_putStepCodeNext(cup, TM_STEP_STORED);
            TM_storeUserResult(cup, f->homeGoals, f->awayGoals);
        } else {
            // Byes get this code too. The draws are kept, as no score is stored for the replay.
            TM_putStepCodeNext(cup, TM_STEP_SIMULATED);
        }
    }
    // The score and the step code are in place before the result is applied.
    comp->userMatches++;
    comp->userMatchPending = 0;
    TM_applyResult(comp);
}
