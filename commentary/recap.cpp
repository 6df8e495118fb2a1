// The score recap after a goal (see recap.h).
#include "commentary/recap.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/context.h"
#include "commentary/facts.h"
#include "commentary/kicks.h"
#include "commentary/lines.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/records.h"
#include "match/stats.h"
#include "shell/options.h"

namespace {

// recapTick drives the recap: 0 is idle, any other value is the frame from which it is due.
// AIAUD_callPlayerName stays quiet while it is set, so each path that ends the recap must put it
// back to 0.
AiaudState &S = AIAUD_state;

// The score, index lo + 6 x hi (hi <= 5).
const uint16_t recapTable[36] = {
    0,    0,    0,    0,    0,    0,    //
    1646, 1647, 0,    0,    0,    0,    // 1-0, 1-1
    1648, 1649, 1650, 0,    0,    0,    // 2-x
    1651, 1652, 1653, 1654, 0,    0,    // 3-x
    1655, 1656, 1657, 1658, 1659, 0,    // 4-x
    1660, 1661, 1662, 1663, 1664, 1665, // 5-x
};
// A goal pulled back, index lo + 4 x hi (2 <= hi <= 5, 1 <= lo < hi).
const uint16_t pulledBackTable[25] = {
    0, 0,    0,    0,    //
    0, 0,    0,    0,    //
    0, 1759, 0,    0,    // 2-1
    0, 1760, 1761, 0,    // 3-x
    0, 1762, 1763, 1764, // 4-x
    0, 1765, 1766, 1767, 1768, // 5-x
};

void request(int line)
{
    AIAUD_requestLine(line, 0);
}

void pause()
{
    request(AIAUD_PAUSE_LINE);
}

// The prepared recap lines: the first, the pause, the second.
void preparedLines()
{
    if (S.recapLine1 != AIAUD_LINES)
        request(S.recapLine1);
    pause();
    if (S.recapLine2 != AIAUD_LINES)
        request(S.recapLine2);
}

// The pulled-back table is for a scorer whose side is still behind. A 3-2 scored by that side
// gives 2 + 12 = 14 and 1761; by the leader, 2 + 18 = 20 and 1653. The stride of 4 works only
// because lo < hi: 5-4 lands on 24, the last entry.
uint16_t scoreLine(int hi, int lo, int scorer, bool leads)
{
    if (hi <= 5 && lo <= 5) {
        if (scorer == 2)
            return 0;
        if (hi >= 2 && lo >= 1 && hi > lo && !leads)
            return pulledBackTable[lo + 4 * hi];
        return recapTable[lo + 6 * hi];
    }
    // Beyond five goals only the proportion counts: 7-3 passes as 7 > 6, 6-3 does not.
    if (hi > 2 * lo)
        return leads ? 1771 : 1770;
    return 1769;
}

void standingRemark(const MatchTeam &t, int hi, int lo, int scorer, bool leads)
{
    // leads is also true at a level score, so an equaliser can meet the last case with m = 0.
    if (AI_clock.periodIndex == 0) {
        const int m = hi - lo, n = t.standingNote;
        if ((m >= 3 && !leads && n <= 4) || (m >= 2 && n >= 11 && leads) || (m <= 1 && n >= 5 && n <= 10 && leads))
            AIAUD_seasonRemark(scorer, 1);
        return;
    }
    const int T = MATCHSETUP_sides[0].teamsInTable;
    if (hi - lo < 2 || T < 6 || t.gamesPlayed < 4 || !leads)
        return;
    const int p = t.tablePosition;
    // With 18 teams, 18th gives 351, 1st 357, 2nd to 7th 359, 8th to 13th 355 and 14th to 17th
    // 353. The two ends come first because the ranges would otherwise take them in.
    const int line = p == T ? 351 : p == 1 ? 357 : p - 1 <= T / 3 ? 359 : p - 1 <= 2 * (T / 3) ? 355 : 353;
    AIAUD_queueLine(line, 1);
}

// The first hit speaks alone. Bits 17 and 16 together must be tested before either one, or the
// line for the pair would never come. Bits 20 and 21 count only when no other matches, and both
// may then be queued.
void flagRemark(uint32_t flags)
{
    auto bit = [flags](int n) { return (flags >> n) & 1u; };
    int line = 0;
    if (bit(13))
        line = 346;
    else if (bit(17) && bit(16))
        line = 345;
    else if (bit(14))
        line = 344;
    else if (bit(15))
        line = 340;
    else if (bit(17))
        line = 343;
    else if (bit(19))
        line = 341;
    else if (bit(16))
        line = 342;
    else if (bit(18))
        line = 338;
    else if (bit(22))
        line = 339;
    if (line) {
        AIAUD_queueLine(line, 1);
        return;
    }
    if (bit(20))
        AIAUD_queueLine(348, 1);
    if (bit(21))
        AIAUD_queueLine(349, 1);
}

} // namespace

void AIAUD_scoreRecap()
{
    // 1.
    if (S.recapTick == 0)
        return;
    // The signed difference stays right when the frame counter wraps.
    if (AI_state.playState != PLAYSTATE_IN_PLAY || (int32_t)(AI_getFrameCount() - S.recapTick) < 0)
        return;
    // 2.
    if (AI_clock.periodIndex == 0 && AI_clock.periodLength != 0 && AIAUD_scaledTime() >= 2640) {
        S.recapTick = 0;
        return;
    }
    // 3.
    pause();
    // 4.
    if (AIAUD_isLateSecondHalf() || S.addedTimeFlag) {
        if (!S.ownGoalNote && S.recapLine1 != AIAUD_LINES) {
            request(S.recapLine1);
            pause();
            if (S.recapLine2 != AIAUD_LINES)
                request(S.recapLine2);
        }
        S.recapTick = 0;
        return;
    }
    int hi, lo;
    AIAUD_getScoresHighLow(&hi, &lo);
    const int scorer = S.lastScoringSide;
    const bool known = scorer == 0 || scorer == 1;
    // A level score counts as leading too, which is why the own-goal choice tests hi == lo first.
    const bool leads = known && STATS_match.score[scorer] == hi;
    // 5.
    if (S.ownGoalNote) {
        request(hi == lo ? 1772 : hi - lo == 1 && leads ? 1774 : hi - lo > 1 && leads ? 1773 : 1775);
        S.recapTick = 0;
        return;
    }
    // 6.
    const bool A = AIAUD_isCompetitionKindA(), B = AIAUD_isCompetitionKindB();
    // A second prepared line always wins; a first one alone is used one time in four, and
    // otherwise the score line is looked up below.
    if (S.recapLine2 != AIAUD_LINES || (S.recapLine1 != AIAUD_LINES && RAND_get() % 100 < 25)) {
        preparedLines();
        S.recapTick = 0;
        return;
    }
    // 7.
    if (const uint16_t line = scoreLine(hi, lo, scorer, leads))
        request(line);
    pause();
    // Leftovers are dropped here, so the flush at the end carries just the remarks queued below.
    AIAUD_clearQueues();
    if (known && (A || B)) {
        const MatchTeam &t = MATCHSETUP_sides[scorer];
        const GameOptions *g = OPTIONS_getCurrent();
        const int round = g ? OPTIONS_getRoundKind(g) : 0;
        // 8, 9.
        if (B || round == 1 || round == 2)
            standingRemark(t, hi, lo, scorer, leads);
        // 10.
        if (hi - lo >= 1 && leads && RAND_get() % 100 < 25)
            flagRemark(t.flags);
    }
    // 11.
    AIAUD_flushQueues(0);
    S.recapTick = 0;
}
