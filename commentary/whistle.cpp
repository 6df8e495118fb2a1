// Period whistles, the half-time summary and the full-time score (see
// whistle.h).
#include "commentary/whistle.h"

#include "commentary/aiaud.h"
#include "commentary/context.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/kicks.h"
#include "commentary/lines.h"
#include "commentary/matchend.h"
#include "commentary/verdict.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/records.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>

namespace {

// Answers a period whistle according to the period that ended and the follow-up the rules have
// already chosen. Half-time requests the score and then queues competing statistics at level 2;
// full time either announces the next period or runs verdict, score remark, summary and sign-off
// in that order. The later periods get one short line on what follows. The verdict's return value
// and finalWordSaid steer how much is said after it, and the deficit noted at half-time is read
// again by the summary.
AiaudState &S = AIAUD_state;

// The rules' follow-up when play goes on with another period or a
// shoot-out, and when a tie ends level.
constexpr int32_t NEXT_PERIOD = 14, LEVEL_END = 15;

int option(int (*get)(const GameOptions *))
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g ? get(g) : 0;
}

void request(int line)
{
    AIAUD_requestLine(line, 0);
}

void queue(int line, int level)
{
    AIAUD_queueLine(line, level);
}

// The score tables: row hi holds lo = 0..hi, from the 0-0 line on.
int tableLine(int first, int hi, int lo)
{
    // The rows before hi hold 1 + 2 + ... + hi lines. From 1211, a 3-2 score gives 1211 + 6 + 2 =
    // 1219.
    return first + hi * (hi + 1) / 2 + lo;
}

int shots(int team)
{
    const TeamStats &t = STATS_match.teams[team];
    return t.shotsOnTarget + t.shotsOffTarget;
}

int64_t possession(int team)
{
    const TeamStats &t = STATS_match.teams[team];
    return (int64_t)t.attackThirdTicks + t.middleThirdTicks + t.defenceThirdTicks;
}

// 0 or 1 the side that had clearly more, 2 neither.
int possessionClass()
{
    const int64_t t0 = possession(0), t1 = possession(1);
    // A side needs more than 4/3 of the other's time: 400 against 300 is still 2, and so is a half
    // without counted possession.
    return 3 * t0 > 4 * t1 ? 0 : 3 * t1 > 4 * t0 ? 1 : 2;
}

int shotsClass()
{
    const uint32_t s0 = (uint32_t)shots(0), s1 = (uint32_t)shots(1);
    if (s0 < 3 && s1 < 3)
        return 2;
    return 3 * (uint64_t)s0 > 4 * (uint64_t)s1 ? 0 : 3 * (uint64_t)s1 > 4 * (uint64_t)s0 ? 1 : 2;
}

// Extra time of a two-legged play-off, scored by the side that came in
// with fewer points.
bool playoffCase()
{
    const uint32_t period = AI_clock.periodIndex;
    const int side = S.scoringSide;
    // The side is checked before it is used as an index, because scoringSide may hold a value that
    // is neither team.
    return (period == 2 || period == 3) && option(OPTIONS_getNeedsWinner) && option(OPTIONS_getSecondLeg) &&
           (side == 0 || side == 1) && MATCHSETUP_sides[side].playoffFlag;
}

void halfTime()
{
    const bool A = AIAUD_isCompetitionKindA();
    int hi, lo;
    AIAUD_getScoresHighLow(&hi, &lo);
    AIAUD_fadeCrowdEvents(300);
    S.chantState = 5;
    // The score.
    if (hi <= 5 && lo <= 5)
        request(tableLine(1211, hi, lo));
    else
        request(hi > 2 * lo ? 1234 : 1233);
    // Cleared after the score request, so that the level 2 count further down covers just the
    // remarks of this half.
    AIAUD_clearQueues();
    // One statistic of the half, picked from the remarks that apply.
    const int pc = possessionClass(), sc = shotsClass();
    const int shots0 = shots(0), shots1 = shots(1);
    if (hi - lo <= 1 && hi >= 1) {
        queue(pc == 2 ? 282 : 284, 2);
        queue(sc == 2 ? 281 : 283, 2);
        if (lo >= 1 && S.largestLead <= 1)
            queue(299, 2);
    }
    // The leader's own superiority is tried before the trailing side's, possession before shots,
    // and one of the four at most is queued. A level score has no leader to compare with.
    if (hi != lo) {
        const int L = STATS_match.score[0] > STATS_match.score[1] ? 0 : 1;
        if (pc == L)
            queue(305, 2);
        else if (sc == L)
            queue(304, 2);
        else if (pc == (L ^ 1))
            queue(303, 2);
        else if (sc == (L ^ 1))
            queue(302, 2);
    }
    if (hi <= 1 && lo <= 1) {
        if (shots0 <= 3 && shots1 <= 3)
            queue(285, 2);
        else if (shots0 >= 7 && shots1 >= 7)
            queue(286, 2);
    }
    // Where the ball was: none of it when no possession was counted.
    const TeamStats &a = STATS_match.teams[0], &b = STATS_match.teams[1];
    const int64_t total = possession(0) + possession(1);
    if (total > 0) {
        // Whole percentages, rounded down: 44.9 becomes 44 and passes the test for less than 45.
        const int64_t M = ((int64_t)a.middleThirdTicks + b.middleThirdTicks) * 100 / total;
        // One team's attacking third is the other's defensive third, so the two counters add up to
        // the time at one end of the pitch.
        const int64_t E1 = ((int64_t)a.attackThirdTicks + b.defenceThirdTicks) * 100 / total;
        const int64_t E2 = ((int64_t)a.defenceThirdTicks + b.attackThirdTicks) * 100 / total;
        if (M < 45) {
            // Goals decide what the open play is worth: 1-0 takes 294, 3-1 takes 295, 3-3 takes
            // 293, while 2-0 and 3-2 add nothing.
            if (hi <= 1)
                queue(294, 2);
            else if (hi >= 3) {
                if (lo >= 1 && hi > 2 * lo)
                    queue(295, 2);
                else if (lo >= 3)
                    queue(293, 2);
            }
        } else if (E1 < 30 && E2 < 30) {
            if (hi <= 1)
                queue(298, 2);
            else if (hi >= 4 && lo >= 1 && hi > 2 * lo)
                queue(296, 2);
            else if (hi >= 3 && lo >= 3)
                queue(297, 2);
        }
    }
    if (S.injuringFouls == 1)
        queue(291, 2);
    else if (S.injuringFouls > 1)
        queue(288, 2);
    const int penalties = AIAUD_sides[0].penaltiesScored + AIAUD_sides[1].penaltiesScored;
    if (penalties == 1)
        queue(292, 2);
    else if (penalties > 1)
        queue(289, 2);
    const int sentOff = AIAUD_sides[0].sentOff + AIAUD_sides[1].sentOff;
    if (sentOff == 1)
        queue(290, 2);
    else if (sentOff > 1)
        queue(287, 2);
    const int code = option(OPTIONS_getCompetitionCode), round = option(OPTIONS_getRoundKind);
    if (A && option(OPTIONS_getLeg) == 1 && code != 10 && (code == 19 || round != 7)) {
        const int f0 = MATCHSETUP_sides[0].firstLegGoals, f1 = MATCHSETUP_sides[1].firstLegGoals;
        const int s0 = STATS_match.score[0], s1 = STATS_match.score[1];
        // With level totals, the weighted sums are equal exactly when f0 == s1. First leg 1-2 and
        // now 2-1 gives 4 == 4 and 301; first leg 0-1 and now 2-1 gives 2 against 3 and 300.
        if (f0 + s0 == f1 + s1)
            queue(s0 + 2 * f0 == f1 + 2 * s1 ? 301 : 300, 2);
    }
    // The lead-in 1209 is queued just when there is a statistic for it to introduce.
    if (AIAUD_getLevelCount(2) > 0) {
        queue(1209, 1);
        AIAUD_flushQueues(0);
    }
    // Holds the trailing side, for summaryLine() to recognise a recovery: 7-3 counts, 7-4 does
    // not.
    if (hi >= 7 && hi > 2 * lo)
        S.bigDeficitSide = STATS_match.score[0] > STATS_match.score[1] ? 1 : 0;
}

void finalScoreRemark()
{
    const int F = AIAUD_focusSide(), O = F ^ 1;
    const int f = STATS_match.score[F], o = STATS_match.score[O];
    const int m = std::abs(f - o);
    const int leads = AIAUD_whichSideLeads();
    AIAUD_clearQueues();
    // The remark by who won and by how much.
    auto remark = [m](int w, int l, int big, int close, int plain) {
        // 4-1 is big, 4-2 is not. Above seven goals a margin of two still counts as close, so 8-6
        // is close and 7-5 is plain.
        if (w > 3 && w > 2 * l)
            return big;
        if (w <= 7)
            return m == 1 ? close : plain;
        return m <= 2 ? close : plain;
    };
    if (leads == F)
        queue(remark(f, o, 968, 964, 963), 1);
    else if (leads == O)
        queue(remark(o, f, 953, 954, 952), 1);
    else
        queue(962, 1);
    AIAUD_finalScoreLine();
    AIAUD_flushQueues(0);
}

void fullTime()
{
    const int mc = AIAUD_modeClass();
    if (AI_state.playState == NEXT_PERIOD) {
        // Mode class 0 also ends the crowd reaction here; the other cases leave it running into
        // the next period.
        if (mc == 0) {
            request(948);
            AIAUD_endCrowdReaction();
        } else if ((option(OPTIONS_getNeedsWinner) && option(OPTIONS_getSecondLeg)) ||
                   AIAUD_whichSideLeads() != 2) {
            request(1058);
        } else {
            request(option(OPTIONS_getTieBreak) == 2 ? 1061 : 1064);
        }
        return;
    }
    AIAUD_endCrowdReaction();
    int r = 0;
    if (AIAUD_isCompetitionKindA())
        r = AIAUD_competitionVerdictA();
    else if (AIAUD_isCompetitionKindB())
        r = AIAUD_competitionVerdictB();
    // No verdict line means that the score has to be spoken here; mode class 0 gets the score even
    // after a verdict.
    if (r == 0 || mc == 0)
        finalScoreRemark();
    // The summary runs first because it can set finalWordSaid itself. The sign-off needs a summary
    // that held a line and no last word so far.
    if (AIAUD_matchSummary() && !S.finalWordSaid)
        AIAUD_signOff();
}

} // namespace

void AIAUD_finalScoreLine()
{
    int hi, lo;
    AIAUD_getScoresHighLow(&hi, &lo);
    // The table ends at 6-6, which is 920 + 21 + 6 = 947; higher scores get a general line.
    if (hi <= 6 && lo <= 6)
        queue(tableLine(920, hi, lo), 1);
    else
        queue(hi == lo ? 950 : hi > 2 * lo ? 951 : 949, 1);
}

void AIAUD_onPeriodWhistle(int, const void *)
{
    // Nothing is said, not even the score, once a team counts as reduced.
    if (STATS_isTeamReduced(0) || STATS_isTeamReduced(1))
        return;
    const int mc = AIAUD_modeClass();
    if (mc == 1 || mc == 2 || mc == 3)
        return;
    const int32_t state = AI_state.playState;
    const bool needsWinner = option(OPTIONS_getNeedsWinner) != 0;
    switch (AI_clock.periodIndex) {
    case 0: halfTime(); break;
    case 1: fullTime(); break;
    case 2:
        if (state == NEXT_PERIOD && !playoffCase())
            request(1062);
        break;
    case 3:
        // Without a needed winner the line is 1063; otherwise a play-off case stays silent, as
        // after period 2, and round kind 7 chooses between the other two.
        if (state == NEXT_PERIOD) {
            if (!needsWinner)
                request(1063);
            else if (!playoffCase())
                request(option(OPTIONS_getRoundKind) == 7 ? 1063 : 1065);
        } else if (state == LEVEL_END) {
            request(1023);
        }
        break;
    case 4:
        if (needsWinner && state == NEXT_PERIOD)
            request(1062);
        break;
    case 5:
        if (state == NEXT_PERIOD)
            request(1063);
        break;
    default: break;
    }
}
