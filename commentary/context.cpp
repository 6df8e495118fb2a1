// Commentary context queries.
#include "commentary/context.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/lines.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/rules.h"
#include "match/rules/rulesclock.h"
#include "match/stats.h"
#include "shell/options.h"

namespace {

// A side reduced by the rules or left with six players.
bool reduced(int side)
{
    // Eleven starters with five sent off leave six, which counts as a lost match.
    return STATS_isTeamReduced(side) || AIAUD_sides[side].startPlayers - AIAUD_sides[side].sentOff == 6;
}

// Uses the result code shared by these queries: 0 the first is ahead, 1 the second, 2 level.
int compare(int a, int b)
{
    return a > b ? 0 : b > a ? 1 : 2;
}

// Seconds of a 45-minute half the period has run.
uint32_t scaledTime()
{
    // The product is taken in 64 bits. Callers must first check that periodLength is not 0. In a
    // period of 300 seconds, 150 give 1350.
    return (uint32_t)((uint64_t)AI_clock.periodSeconds * 2700 / AI_clock.periodLength);
}

const GameOptions *options()
{
    return OPTIONS_getCurrent();
}

int option(int (*get)(const GameOptions *))
{
    const GameOptions *g = options();
    // Without current options every setting reads 0, so the callers below need no null check of
    // their own.
    return g ? get(g) : 0;
}

int positionNow(int side, bool orderingA)
{
    if (side < 0 || side > 1)
        return 0;
    const MatchTeam &t = MATCHSETUP_sides[side];
    const int w = AIAUD_whichSideLeads();
    int p;
    if (w == side)
        p = orderingA ? t.posIfWinA : t.posIfWinB;
    else if (w == 1 - side)
        p = orderingA ? t.posIfLossA : t.posIfLossB;
    else
        p = orderingA ? t.posIfDrawA : t.posIfDrawB;
    // The stored positions count from 0, the result from 1; the 0 returned for a bad side is
    // therefore never mistaken for first place.
    return 1 + p;
}

// Indexed by a side's standingNote; -1 marks a note without a remark.
const int seasonLines[16] = {360, 361, 367, 368, 369, 370, 371, 372, 373, 374, 362, 363, 364, 365, -1, 366};

} // namespace

int AIAUD_whichSideLeads()
{
    // A reduced side is tested before any score, and side 0 first: if both were reduced, side 1
    // would lead.
    if (reduced(0))
        return 1;
    if (reduced(1))
        return 0;
    if (AI_clock.periodKind == PERIOD_SHOOTOUT) {
        int goals[2];
        STATS_shootoutGoals(&STATS_match, goals);
        return compare(goals[0], goals[1]);
    }
    if (AI_clock.periodKind == PERIOD_EXTRA_TIME)
        return AIAUD_state.scoringSide;
    return compare(STATS_match.score[0], STATS_match.score[1]);
}

int AIAUD_focusSide()
{
    // A side that alone has human players is preferred. With humans on both sides or on neither,
    // the match result decides, then the lead, and side 0 when level.
    const bool humans0 = AI_teams[0].humanControllers > 0, humans1 = AI_teams[1].humanControllers > 0;
    if (humans1 && !humans0)
        return 1;
    if (humans0 && !humans1)
        return 0;
    if (AIAUD_isCompetitionKindA()) {
        const int r = RULES_getMatchResult();
        if (r != 2)
            return r;
    }
    const int w = AIAUD_whichSideLeads();
    return w == 2 ? 0 : w;
}

int AIAUD_isLateSecondHalf()
{
    if (AI_clock.periodIndex != 1)
        return 0;
    // The length test guards the division in scaledTime. 2100 of 2700 is minute 35; in a period of
    // 300 seconds it is reached at second 234.
    return AIAUD_state.addedTimeFlag || (AI_clock.periodLength != 0 && scaledTime() >= 2100) ? 1 : 0;
}

int AIAUD_isEarlyFirstHalf()
{
    // 720 scaled seconds are 12 minutes: in a period of 300 seconds, second 80 still counts and 81
    // does not.
    return AI_clock.periodIndex == 0 && AI_clock.periodLength != 0 && scaledTime() <= 720 ? 1 : 0;
}

int AIAUD_positionNowA(int side)
{
    return positionNow(side, true);
}

int AIAUD_positionNowB(int side)
{
    return positionNow(side, false);
}

int AIAUD_qualifyPlaces()
{
    const int tier = option(OPTIONS_getCompetitionTier);
    if (option(OPTIONS_getModeSubClass) != 1 && (tier == 0 || tier == 2))
        return 2;
    // Only the low byte is used, read as a signed number.
    return (int8_t)option(OPTIONS_getContextNumber);
}

void AIAUD_tiePair(int *first, int *second)
{
    int p0 = STATS_match.score[0], p1 = STATS_match.score[1];
    // A reduced side's match is taken as 0-2 before any carried goals are added.
    if (reduced(0)) {
        p0 = 0;
        p1 = 2;
    } else if (reduced(1)) {
        p0 = 2;
        p1 = 0;
    }
    if (option(OPTIONS_getTieBreak) == 4) {
        const int c0 = MATCHSETUP_sides[0].carriedGoals, c1 = MATCHSETUP_sides[1].carriedGoals;
        const int a0 = p0 + c0, a1 = p1 + c1;
        if (a0 != a1) {
            p0 = a0;
            p1 = a1;
        } else {
            // Level on aggregate: the away goals.
            p0 = c0;
        }
    }
    if (first)
        *first = p0;
    if (second)
        *second = p1;
}

int AIAUD_tieResult()
{
    const int leg = option(OPTIONS_getLeg);
    if (leg == 0)
        return 2;
    int p0, p1;
    AIAUD_tiePair(&p0, &p1);
    const int r = RULES_compareScores(p0, p1);
    const int code = option(OPTIONS_getCompetitionCode);
    // A tie still level at leg 1 goes to the leader of this match, except under codes 10 and 19.
    if (r == 2 && code != 10 && code != 19 && leg == 1)
        return AIAUD_whichSideLeads();
    return r;
}

int AIAUD_goalsNeeded(int side)
{
    if (side < 0 || side > 1)
        return -1;
    const int code = option(OPTIONS_getCompetitionCode), round = option(OPTIONS_getRoundKind);
    const int leg = option(OPTIONS_getLeg);
    if (code == 10 || (code == 19 && round == 7))
        return -1;
    if (option(OPTIONS_getNeedsWinner) && option(OPTIONS_getSecondLeg))
        return -1;
    if (!AIAUD_isCompetitionKindA() || round == 7 || leg == 2 || leg == 0)
        return -1;
    const int other = 1 - side;
    const int *score = STATS_match.score;
    if (leg == 3)
        return score[other] + 1;
    if (leg != 1)
        return -1;
    const int f0 = MATCHSETUP_sides[0].firstLegGoals, f1 = MATCHSETUP_sides[1].firstLegGoals;
    const int fs = side == 0 ? f0 : f1, fo = side == 0 ? f1 : f0;
    // The goals that level the aggregate, never below 0. The tests below then count away goals
    // double and ask for one more if that is not enough.
    int r = fo + score[other] - fs;
    if (r < 0)
        r = 0;
    // Side 1 is away now, side 0 was in the first leg. With f0 0, f1 1 and side 0 on 2 goals, r is
    // 1; 2 is less than 3, so one goal will do.
    if (side == 1)
        return score[0] + 2 * f0 < f1 + 2 * r ? r : r + 1;
    // The same test for side 0. With first-leg goals of 1 each and side 1 on 1 now, r is 1, but 3
    // is not less than 3, so 2 are needed.
    return f1 + 2 * score[1] < r + 2 * f0 ? r : r + 1;
}

void AIAUD_scheduleScoreRecap()
{
    if (AI_clock.periodKind == PERIOD_SHOOTOUT) {
        AIAUD_state.recapTick = 0;
        return;
    }
    // Gives 240, 300 or 360 ticks from now; a recapTick of 0 means disarmed.
    AIAUD_state.recapTick = AI_getFrameCount() + 240 + 60 * (RAND_get() % 3);
}

void AIAUD_seasonRemark(int side, int level)
{
    if (side < 0 || side > 1)
        return;
    const MatchTeam &t = MATCHSETUP_sides[side];
    // As an unsigned number a negative note is above 15 too, so one test keeps the table index in
    // range.
    const uint32_t note = (uint32_t)t.standingNote;
    const int code = option(OPTIONS_getCompetitionCode);
    // A remark needs at least five games played and at least two still to come.
    if (note > 15 || option(OPTIONS_getNeedsWinner) || code == 10 || code == 19 || t.gamesPlayed < 5 ||
        t.gamesInSeason - t.gamesPlayed < 2)
        return;
    // Notes without a line stay silent.
    if (seasonLines[note] >= 0)
        AIAUD_queueLine(seasonLines[note], level);
}
