// The full-time verdict and match summary (see verdict.h).
#include "commentary/verdict.h"

#include "commentary/aiaud.h"
#include "commentary/context.h"
#include "commentary/lines.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/rulesclock.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>

namespace {

// Turns a finished match into commentary lines. The two competition verdicts request a single line
// at once, while the summary clears the queues, queues its remarks at level 1 and flushes them.
// Both work from one snapshot of terms seen from the focus side, and the helpers select line
// numbers from it by score leader, by result and by table position. The shared state supplies the
// story of the match, which has to be recorded before the summary reads it, and finalWordSaid
// carries back whether the last word has been said.
AiaudState &S = AIAUD_state;

int option(int (*get)(const GameOptions *)) { return AIAUD_gameOption(get); }

// Counts and positions compare unsigned.
uint32_t u(int v)
{
    // A negative value becomes huge here: -1 compares as 4294967295, so it lies beyond a limit
    // rather than below it.
    return (uint32_t)v;
}

int say(int line, bool star = false) { return AIAUD_sayClosing(line, star); }

void queue(int line)
{
    AIAUD_queueLine(line, 1);
}

// The column of a table by the leader: S, O or level.
int column(const AiaudVerdictTerms &v)
{
    // L follows the score of this match, so the column can differ from byResult, which follows R:
    // a side may lose the second leg and still win the tie.
    return v.L == v.S ? 0 : v.L == v.O ? 1 : 2;
}

// x when R is S, y when R is O, else z.
int byResult(const AiaudVerdictTerms &v, int x, int y, int z)
{
    return v.R == v.S ? x : v.R == v.O ? y : z;
}

int64_t possession(int side)
{
    const TeamStats &t = STATS_match.teams[side];
    return (int64_t)t.attackThirdTicks + t.middleThirdTicks + t.defenceThirdTicks;
}

int shots(int side)
{
    const TeamStats &t = STATS_match.teams[side];
    return t.shotsOnTarget + t.shotsOffTarget;
}

bool dominated(int side)
{
    // Cross-multiplied so that no division by zero can occur. The side needs more than 4/3 of the
    // other's time: 400 against 300 fails (1200 < 1200), 401 against 300 passes, 0 against 0
    // fails.
    return 4 * possession(side ^ 1) < 3 * possession(side);
}

bool clearlyMoreShots(int side)
{
    const uint32_t a = u(shots(side)), b = u(shots(side ^ 1));
    // One side must have three shots before the ratio counts, so 2 against 0 fails. 4 against 3
    // fails too (12 < 12), while 5 against 3 passes (12 < 15).
    return (a >= 3 || b >= 3) && 4 * (uint64_t)b < 3 * (uint64_t)a;
}

bool fewerPlayers(int side)
{
    return AI_teams[side].playerCount < AI_teams[side ^ 1].playerCount;
}

// The table-place cell of kind A's round kinds 1 and 2 (lines a..e).
int tablePlace(const AiaudVerdictTerms &v, const int lines[5])
{
    const uint32_t P = u(v.P);
    if (v.P == 99)
        return 0;
    // posIfLossB is 0-based, hence the + 1. With P = 4 and nB = 3, a loss position of 3 gives 4 <=
    // 4 and lines[0], as a defeat would have kept the place too; a loss position of 4 gives
    // lines[1].
    if (u(v.nB) <= P)
        return u(v.team->posIfLossB + 1) <= P ? lines[0] : lines[1];
    // Outside the places even by ordering A; lines[2] when a win would not have been enough
    // either. Past this test nA is inside and nB outside, so the orderings disagree.
    if (u(v.nA) > P)
        return u(v.team->posIfWinA + 1) > P ? lines[2] : lines[3];
    return u(v.team->gamesPlayed) >= u(v.team->gamesInSeason - 2) ? lines[4] : 0;
}

// The summary line: the first that applies in the result's column.
int summaryLine(const AiaudVerdictTerms &v)
{
    const int Sd = v.S, Od = v.O;
    const int s = v.s, o = v.o;
    const int cd = v.cS - v.cO; // signed
    // Several of these tests can hold at once, so moving one changes the line. A result of 0 means
    // that nothing stood out and no summary line is queued.
    switch (column(v)) {
    case 0:
        // halfTime() stores the side that was far behind in bigDeficitSide, so a match here means
        // a recovery that ended in the lead.
        if (S.bigDeficitSide == Sd)
            return 97;
        if (S.ownGoalLeadSide == Sd)
            return 110;
        if (S.penaltyLeadSide == Sd && s - o == 1)
            return 111;
        if (fewerPlayers(Sd) && S.shortHandedLeadSide == Sd)
            return 103;
        if (S.earlyOpenerSide == Sd && s - o <= 2)
            return 98;
        if (S.lateLeadSide == Sd)
            return 102;
        if (clearlyMoreShots(Od))
            return 105;
        if (-cd >= 5)
            return 115;
        if (fewerPlayers(Od) && S.extraManLeadSide == Sd)
            return 106;
        // The averaged rating of S must beat the fourth rating of O by more than three: 80 against
        // 76 passes (79 < 80), 80 against 77 does not.
        if (v.rO + 3 < v.vS && v.vS >= v.vO)
            return 114;
        if (v.vO + 3 < v.rS && v.rS >= v.rO)
            return 113;
        if (cd >= 5)
            return 96;
        if (o == 0)
            return 112;
        if (s > 5 && 2 * o < s)
            return 109;
        if (dominated(Sd))
            return 107;
        if (clearlyMoreShots(Sd))
            return 108;
        // Domination by S returned above, so neither side dominated here; 99 also needs overall
        // ratings within one point of each other.
        if (!dominated(Od))
            return std::abs(cd) <= 1 ? 99 : 0;
        return 104;
    case 2:
        if (S.bigDeficitSide == Od)
            return 85;
        if (S.bigDeficitSide == Sd)
            return 84;
        if (-cd >= 5)
            return 95;
        if (cd >= 5)
            return 83;
        if (s == 0 && o == 0)
            return 94;
        if (fewerPlayers(Od) && (S.shortHandedLeadSide == Od || S.extraManLeadSide == Sd))
            return 91;
        if (fewerPlayers(Sd) && (S.extraManLeadSide == Od || S.shortHandedLeadSide == Sd))
            return 87;
        if (clearlyMoreShots(Sd))
            return 93;
        if (clearlyMoreShots(Od))
            return 89;
        if (dominated(Sd))
            return 92;
        if (dominated(Od))
            return 88;
        if (S.largestLead <= 1)
            return 82;
        if (u(s) < 7)
            return std::abs(cd) <= 1 ? 86 : 0;
        return 90;
    default:
        // O leads in this column. The tests run in another order than in the first column, and 64
        // has no limit on the margin, so swapping the sides would not give the same choice.
        if (S.bigDeficitSide == Od)
            return 63;
        if (S.ownGoalLeadSide == Od)
            return 76;
        if (fewerPlayers(Od) && S.shortHandedLeadSide == Od)
            return 72;
        if (S.penaltyLeadSide == Od && o - s == 1)
            return 77;
        if (S.earlyOpenerSide == Od)
            return 64;
        if (S.lateLeadSide == Od)
            return 68;
        if (clearlyMoreShots(Sd))
            return 74;
        if (dominated(Sd))
            return 73;
        if (cd >= 5)
            return 62;
        if (fewerPlayers(Sd) && S.extraManLeadSide == Od)
            return 69;
        if (v.rS + 3 < v.vO && v.vO >= v.vS)
            return 80;
        if (v.vS + 3 < v.rO && v.rO >= v.rS)
            return 79;
        if (-cd >= 5)
            return 81;
        if (s == 0)
            return 78;
        if (o > 5 && 2 * s < o)
            return 75;
        if (clearlyMoreShots(Od))
            return 71;
        if (!dominated(Od))
            return std::abs(cd) <= 1 ? 65 : 0;
        return 70;
    }
}

// Kind A: the stage reached; false when the summary ends here.
bool stageRemark(const AiaudVerdictTerms &v)
{
    const int round = option(OPTIONS_getRoundKind), code = option(OPTIONS_getCompetitionCode);
    // The verdict closes a decided round 7 itself, so the summary stops before anything is queued
    // and the flag keeps the sign-off away.
    if (round == 7 && v.R != 2) {
        S.finalWordSaid = 1;
        return false;
    }
    if (round == 7 || code == 10 || code == 19)
        return true;
    const uint32_t P = u(v.P);
    if (round == 1) {
        // 118 needs S inside the places by nB, 117 needs it outside by nA. If the orderings
        // disagree, or there are no places (99), the line is 116.
        if (v.lastGame)
            queue(v.P != 99 && u(v.nB) <= P ? 118 : v.P != 99 && u(v.nA) > P ? 117 : 116);
        return true;
    }
    if (v.R == 2)
        return true;
    const MatchTeam &tS = MATCHSETUP_sides[v.S], &tO = MATCHSETUP_sides[v.O];
    int s1 = v.s, o1 = v.o, first = 2;
    const bool leg1 = option(OPTIONS_getLeg) == 1;
    if (leg1) {
        s1 = v.s + tS.firstLegGoals;
        o1 = v.o + tO.firstLegGoals;
        // The side ahead after the first leg; 2 stands for a level first leg and cannot match a
        // side in the test below.
        first = tS.firstLegGoals > tO.firstLegGoals ? v.S : tO.firstLegGoals > tS.firstLegGoals ? v.O : 2;
    }
    const bool won = v.R == v.S;
    // The lines of a win, else those of a defeat: round 6, round 5, level
    // on aggregate, round 0, close, comfortable.
    const int lines[2][6] = {{131, 132, 130, 128, 127, 129}, {122, 121, 126, 124, 123, 125}};
    const int *l = lines[won ? 0 : 1];
    // Goals of this match, taken by the winner of the tie, so after a second leg winner can be the
    // smaller number.
    const int winner = won ? v.s : v.o, loser = won ? v.o : v.s;
    const int other = won ? v.O : v.S;
    if (round == 6)
        queue(l[0]);
    else if (round == 5)
        queue(l[1]);
    else if (leg1 && s1 == o1)
        queue(l[2]);
    else if (first == other || loser + 3 >= winner) {
        // Reached when the losing side had led after the first leg, or when the margin is at most
        // three: 3-0 comes here, 4-0 takes the comfortable line. Outside round 0 a gap above one
        // between s1 and o1 queues nothing.
        if (round == 0)
            queue(l[3]);
        else if (std::abs(s1 - o1) <= 1)
            queue(l[4]);
    } else {
        queue(l[5]);
    }
    return true;
}

// Kind B: the title, the table; false when the title is settled.
bool tableRemark(const AiaudVerdictTerms &v)
{
    const MatchTeam &t = *v.team;
    const uint32_t T = u(v.T), third = u(v.t);
    const uint32_t nA = u(v.nA), nB = u(v.nB);
    const uint32_t lossB = u(t.posIfLossB + 1), winA = u(t.posIfWinA + 1);
    bool flagged = false;
    if (v.lastGame && nB == 1) {
        if (t.flags & (1u << 20)) {
            queue(t.flags & (1u << 21) ? 161 : 159);
            flagged = true;
        } else if (t.flags & (1u << 21)) {
            queue(160);
            flagged = true;
        }
    }
    const bool level = STATS_match.score[0] == STATS_match.score[1];
    // Settled means that this result made the difference: a loss would not have left S first
    // (position 0), but the win or draw that happened does.
    const bool settled = t.posIfLossB != 0 && ((v.L == v.S && t.posIfWinB == 0) ||
                                               (AI_clock.periodKind != PERIOD_SHOOTOUT && level && t.posIfDrawB == 0));
    if (!flagged && !settled) {
        if (v.lastGame) {
            // With 20 teams a third is 6: places 2 to 6 take 157, an nA of 13 or more takes 156,
            // and the middle falls back to 155.
            queue(nB == 1 ? 155 : nB <= third ? 157 : nA > 2 * third ? 156 : 155);
        } else if (T >= 6 && (t.posIfLossB == 0 || nB != 1)) {
            // The tests look for a boundary between the place now and the place after a loss or a
            // win, and the first hit is kept. With nB = 2 and lossB = 4 the boundary below second
            // place gives 137.
            int line = 0;
            if (lossB > 2 && nB <= 2)
                line = 137;
            else if (lossB > 3 && nB <= 3)
                line = 138;
            else if (lossB > third && nB <= third)
                line = 140;
            else if (!(nA <= third) && !(nB > 2 * third) && !(lossB <= 2 * third && winA > third))
                line = 145;
            else if (!(lossB <= 2 * third) && !(nB > 2 * third))
                line = 139;
            else if (winA < T && nA == T)
                line = 136;
            else if (winA <= 2 * third && nA > 2 * third)
                line = 143;
            else if (!(winA > third) && !(nA <= third))
                line = 144;
            else if (winA <= 3 && nA > 3)
                line = 142;
            else if (winA <= 2 && nA > 2)
                line = 141;
            if (line)
                queue(line);
            // The highest of the last places, as many as the option says: 20 teams and 3 places
            // give 18. These two remarks come on top of the line above.
            const uint32_t bottom = T - u(option(OPTIONS_getContextKind)) + 1;
            if (winA < bottom && bottom <= nA)
                queue(146);
            if (nB < bottom && bottom <= lossB)
                queue(147);
        }
    }
    if (settled) {
        S.finalWordSaid = 1;
        // A line chosen by the flags may be waiting, and the caller returns without reaching its
        // own flush.
        AIAUD_flushQueues(0);
        return false;
    }
    return true;
}

void gamesLeft(const AiaudVerdictTerms &v)
{
    const uint32_t g = u(v.team->gamesInSeason);
    // This match is not yet in gamesPlayed, hence the - 1: 38 games with 30 played leave 7.
    const uint32_t h = g - u(v.team->gamesPlayed) - 1;
    if (h == 1)
        queue(148);
    else if (h == 2)
        queue(149);
    else if (h == 3)
        queue(150);
    else if (h != 0) {
        // For 38 games g / 3 is 12: up to 12 left gives 151, 24 or more chooses by the leader, and
        // 13 to 23 stays silent.
        if (h <= g / 3)
            queue(151);
        else if (h >= 2 * (g / 3))
            queue(v.L == v.S ? 154 : v.L == v.O ? 152 : 153);
    }
}

} // namespace

void AIAUD_verdictTerms(AiaudVerdictTerms *v)
{
    // The mask keeps S at 0 or 1, since it indexes the scores and the side records below.
    v->S = AIAUD_focusSide() & 1;
    v->O = v->S ^ 1;
    v->s = STATS_match.score[v->S];
    v->o = STATS_match.score[v->O];
    v->L = AIAUD_whichSideLeads();
    v->R = RULES_getMatchResult();
    v->P = AIAUD_qualifyPlaces();
    v->nA = AIAUD_positionNowA(v->S);
    v->nB = AIAUD_positionNowB(v->S);
    const MatchTeam &t = MATCHSETUP_sides[v->S];
    v->team = &t;
    v->T = t.teamsInTable;
    v->t = (int)(u(v->T) / 3);
    v->lastGame = t.gamesInSeason == t.gamesPlayed + 1;
    const uint8_t *a = MATCHSETUP_sides[v->S].team.attr, *b = MATCHSETUP_sides[v->O].team.attr;
    v->vS = (a[0] + a[2]) / 2;
    v->rS = a[3];
    v->cS = a[4];
    v->vO = (b[0] + b[2]) / 2;
    v->rO = b[3];
    v->cO = b[4];
}

int AIAUD_competitionVerdictA()
{
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    const int code = option(OPTIONS_getCompetitionCode), round = option(OPTIONS_getRoundKind);
    if (code == 10) {
        if (round != 7)
            return 0;
        return say(v.L == v.S ? 876 : 867, true);
    }
    if (code == 19) {
        if (round != 7 || v.R == 2)
            return 0;
        return say(v.R == v.S ? 876 : 867, true);
    }
    const int col = column(v);
    if (round == 1 || round == 2) {
        static const int places[3][5] = {
            {819, 827, 826, 820, 821}, {805, 813, 812, 806, 807}, {814, 818, 817, 815, 816}};
        // The row follows the score and the cell follows tablePlace(); on 0 fullTime() falls back
        // to the plain score remark.
        const int line = tablePlace(v, places[col]);
        return line ? say(line) : 0;
    }
    if (round == 7) {
        // 876 and 867 close the match; so does 862 for the focus side.
        static const int lines[3][3] = {{876, 862, 861}, {876, 867, 847}, {876, 867, 853}};
        const int line = byResult(v, lines[col][0], lines[col][1], lines[col][2]);
        return say(line, v.R == v.S || v.R == v.O);
    }
    static const int round0[3][3] = {{919, 915, 914}, {905, 901, 900}, {908, 907, 906}};
    static const int round6[3][3] = {{894, 862, 861}, {886, 848, 847}, {887, 854, 853}};
    static const int others[3][3] = {{866, 862, 861}, {852, 848, 847}, {855, 854, 853}};
    const int(*table)[3] = round == 0 ? round0 : round == 6 ? round6 : others;
    // The row is this match, the cell is the tie: in round 6, with O ahead on the score but S the
    // winner, the line is 886.
    return say(byResult(v, table[col][0], table[col][1], table[col][2]));
}

int AIAUD_competitionVerdictB()
{
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    const MatchTeam &t = *v.team;
    const int col = column(v);
    const uint32_t nA = u(v.nA), nB = u(v.nB), T = u(v.T), third = u(v.t);
    auto pick = [col](int a, int b, int c) { return col == 0 ? a : col == 1 ? b : c; };
    int line = 0;
    bool star = false;
    // First place that a defeat would have cost earns a closing line; first place whatever the
    // result, in the next branch, leaves the last word open.
    if (nB == 1 && t.posIfLossB != 0) {
        line = pick(1017, 980, 1010);
        star = true;
    } else if (nB == 1) {
        line = pick(1018, 981, 1011);
    } else if (!v.lastGame) {
        if (t.gamesPlayed == 0)
            line = pick(1019, 982, 1012);
        else if (t.tablePosition == 1)
            line = pick(1021, 0, 0);
    } else if (nB == 2 && nA == 2) {
        line = pick(1008, 993, 998);
    } else if (nB <= third) {
        line = pick(1009, 994, 999);
    } else if (nA == T) {
        line = pick(1005, 990, 995);
    } else if (nA > 2 * third) {
        line = pick(1006, 991, 996);
    } else if (nA <= third || nB > 2 * third) {
        // The orderings put S on different sides of a boundary, such as nA = 6 and nB = 7 with a
        // third of 6, so no zone is claimed.
        line = 0;
    } else {
        line = pick(1007, 992, 997);
    }
    return line ? say(line, star) : 0;
}

int AIAUD_matchSummary()
{
    AIAUD_clearQueues();
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    const bool A = AIAUD_isCompetitionKindA(), B = AIAUD_isCompetitionKindB();
    const int round = option(OPTIONS_getRoundKind);
    if (A && !stageRemark(v))
        return 0;
    if (B && !tableRemark(v))
        return 0;
    // The games left serve as filler, added when no stage or table remark is queued.
    if (AIAUD_getLevelCount(1) == 0 && (B || (A && (round == 1 || round == 2))))
        gamesLeft(v);
    if (const int line = summaryLine(v))
        queue(line);
    // Read before the flush, so that it reports what this call queued.
    const int held = AIAUD_getLevelCount(1) > 0 ? 1 : 0;
    AIAUD_flushQueues(0);
    return held;
}

int AIAUD_gameOption(int (*get)(const GameOptions *))
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g ? get(g) : 0;
}

int AIAUD_sayClosing(int line, bool star)
{
    // Set whatever the request returns, so a closing line that is not accepted still suppresses
    // the sign-off.
    if (star)
        AIAUD_state.finalWordSaid = 1;
    return AIAUD_requestLine(line, 0);
}
