// The match's end by forfeit, shoot-out or golden goal (see matchend.h).
#include "commentary/matchend.h"

#include "commentary/aiaud.h"
#include "commentary/context.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/fouls.h"
#include "commentary/lines.h"
#include "commentary/verdict.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "shell/options.h"

#include <cstdlib>

namespace {

AiaudState &S = AIAUD_state;

int option(int (*get)(const GameOptions *)) { return AIAUD_gameOption(get); }

// Places and limits are compared as unsigned numbers, so a negative value would rank as very
// large: u(-1) is 4294967295 and fails a "<= P" test.
uint32_t u(int v)
{
    return (uint32_t)v;
}

int say(int line, bool star = false) { return AIAUD_sayClosing(line, star); }

bool ownGoal()
{
    return AI_state.ownGoalPlayer >= 0;
}

bool fewerPlayers(int side)
{
    // The opponent is found by side ^ 1, so side has to be 0 or 1.
    return AI_teams[side].playerCount < AI_teams[side ^ 1].playerCount;
}

// The forfeit's table place (lines a..d of the column).
int forfeitPlace(const AiaudVerdictTerms &v, const int lines[4])
{
    // A limit of 99 means there is no place to play for, and 0 tells the caller that no line fits.
    // The posIf fields count from 0, hence the + 1 before they meet P. With P = 2, nB = 1 and
    // posIfLossB = 2, the first range holds (1 <= 2) and 2 < 3 picks lines[1].
    if (v.P == 99)
        return 0;
    const uint32_t P = u(v.P);
    if (u(v.nB) <= P)
        return P < u(v.team->posIfLossB + 1) ? lines[1] : lines[0];
    if (u(v.nA) <= P)
        return 0;
    return P < u(v.team->posIfWinA + 1) ? lines[3] : lines[2];
}

int forfeitVerdictB(const AiaudVerdictTerms &v)
{
    const bool won = v.L == v.S;
    const uint32_t nA = u(v.nA), nB = u(v.nB), T = u(v.T), third = u(v.t);
    int line = 0;
    bool star = false;
    // The tests run from the most specific result to the broadest, and the first match wins. The
    // two nB == 1 cases come before the lastGame test, so they can be spoken in any round, while
    // the rest need the last game. With T = 20, t = 6, nB = 8 and nA = 13, the 13 > 12 test gives
    // 1001 when won and 986 when not.
    if (nB == 1 && v.team->posIfLossB == 0)
        line = won ? 1016 : 979;
    else if (nB == 1) {
        line = won ? 1015 : 978;
        star = true;
    } else if (!v.lastGame)
        line = 0;
    else if (nB == 2 && nA == 2)
        line = won ? 1003 : 988;
    else if (nB <= third)
        line = won ? 1004 : 989;
    else if (nA == T)
        line = won ? 1000 : 985;
    else if (nA > 2 * third)
        line = won ? 1001 : 986;
    else if (nA <= third || nB > 2 * third)
        line = 0;
    else
        line = won ? 1002 : 987;
    return line ? say(line, star) : 0;
}

// d(x, y, z) of the deciding kick: x scored, y missed, z saved.
int byDecider(int x, int y, int z)
{
    // A decider other than 1 or 3, including 0 for none recorded, selects z.
    return S.shootoutDecider == 1 ? x : S.shootoutDecider == 3 ? y : z;
}

// The kind-A line of a decided shoot-out: the line's request result, or
// -1 when the final line takes its place.
int shootoutVerdictA(const AiaudVerdictTerms &v)
{
    // Codes 10 and 19 are handled first and have a line only in round 7. In code 19, leg 2 goes by
    // the winner of this match, while leg 1 goes by v.R and gives up when that is 2. Elsewhere the
    // round picks the line and the deciding kick its variant: round 7 lost on a missed kick
    // (decider 3) says 873.
    const int code = option(OPTIONS_getCompetitionCode), round = option(OPTIONS_getRoundKind);
    const bool won = v.L == v.S;
    if (code == 10)
        return round == 7 ? say(won ? 876 : 867, true) : -1;
    if (code == 19) {
        if (round != 7)
            return -1;
        const int leg = option(OPTIONS_getLeg);
        if (leg == 2)
            return say(won ? 876 : 867, true);
        if (leg == 1 && v.R != 2)
            return say(v.R == v.S ? 876 : 867, true);
        return -1;
    }
    if (round == 1 || round == 2)
        return -1;
    if (won) {
        switch (round) {
        case 0: return say(byDecider(916, 917, 918));
        case 6: return say(byDecider(891, 892, 893));
        case 7: return say(byDecider(882, 883, 884), true);
        default: return say(byDecider(863, 864, 865));
        }
    }
    // Round 6 has lines of its own only for a win; a loss there takes the default set.
    switch (round) {
    case 0: return say(byDecider(902, 903, 904));
    case 7: return say(byDecider(872, 873, 874), true);
    default: return say(byDecider(849, 850, 851));
    }
}

// The kind-A line of a golden goal: the request's result, -1 when none
// was asked for.
int goldenVerdictA(const AiaudVerdictTerms &v, bool own)
{
    // This follows the same plan as shootoutVerdictA, but the variant depends on whether the goal
    // was an own goal. In code 19 the leg is not looked at here, only v.R.
    const int code = option(OPTIONS_getCompetitionCode), round = option(OPTIONS_getRoundKind);
    const bool won = v.L == v.S;
    if (code == 10 || code == 19) {
        if (round != 7)
            return -1;
        if (code == 10)
            return say(won ? 876 : 867, true);
        return v.R == 2 ? -1 : say(v.R == v.S ? 876 : 867, true);
    }
    if (round == 1 || round == 2)
        return -1;
    if (won) {
        switch (round) {
        case 0: return say(own ? 910 : 909);
        case 6: return say(own ? 889 : 888);
        case 7: return say(own ? 878 : 877, true);
        default: return say(own ? 857 : 856);
        }
    }
    switch (round) {
    case 0: return say(own ? 896 : 895);
    case 7: return say(own ? 869 : 868, true);
    default: return say(own ? 843 : 842);
    }
}

} // namespace

void AIAUD_endCrowdReaction()
{
    // The closing-line flag is tested before the score, so it outranks a level result. The
    // handlers in this file call this before they request their verdict, so a verdict they are
    // about to speak does not change the crowd.
    AIAUD_crowdReaction(S.finalWordSaid ? 5 : AIAUD_whichSideLeads() == 2 ? 4 : 3);
}

void AIAUD_signOff()
{
    // The pause has to be requested first to stand between the summary and 1022. Both requests
    // pass the gate separately, so one can be refused while the other is spoken.
    AIAUD_requestLine(AIAUD_PAUSE_LINE, 0);
    AIAUD_requestLine(1022, 0);
}

void AIAUD_onCardState()
{
    if (!S.cardShown)
        return;
    // Kinds other than 3 go to AIAUD_onCardShown with cardShown still set. Kind 3 is dealt with
    // here, and the flag is cleared at once so that a later call does not announce the same card
    // again.
    if (S.cardKind != 3) {
        AIAUD_onCardShown();
        return;
    }
    S.cardShown = 0;
    AIAUD_crowdReaction(14);
    if (!AIAUD_isPlayer(S.tackler))
        return;
    // When this card leaves the side with six, the forfeit commentary replaces both 756 and the
    // foul follow-up. The crowd has already reacted by then, even if the tackler is no valid
    // player.
    if (AIAUD_isDownToSix(AIAUD_teamOf(S.tackler))) {
        AIAUD_forfeitAnnouncement();
        return;
    }
    AIAUD_queueLine(756, 1);
    AIAUD_flushQueues(0);
    AIAUD_foulFollowUp();
}

int AIAUD_forfeitVerdictA()
{
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    const int code = option(OPTIONS_getCompetitionCode), round = option(OPTIONS_getRoundKind);
    const int tie = AIAUD_tieResult();
    const bool won = v.L == v.S;
    // Picks by who takes the tie: x for v.S, y for v.O, z when neither does. Match and tie can
    // differ: in round 7 with the match not won but tie == v.S, the result is 876, the line code
    // 19 also uses for a tie that goes to v.S.
    auto byTie = [&](int x, int y, int z) { return tie == v.S ? x : tie == v.O ? y : z; };
    if (code == 10)
        return round == 7 ? say(won ? 876 : 867, true) : 0;
    if (code == 19) {
        if (round != 7 || (tie != v.S && tie != v.O))
            return 0;
        return say(tie == v.S ? 876 : 867, true);
    }
    switch (round) {
    case 0: return say(won ? byTie(913, 912, 911) : byTie(899, 898, 897));
    case 1:
    case 2: {
        // The first row is for a win, the second for a loss; the columns are the indexes
        // forfeitPlace returns from. A win that lands on index 1 says 825.
        static const int places[2][4] = {{822, 825, 823, 824}, {808, 811, 809, 810}};
        const int line = forfeitPlace(v, places[won ? 0 : 1]);
        return line ? say(line) : 0;
    }
    case 6: return say(won ? byTie(890, 859, 858) : byTie(885, 845, 844));
    case 7: return say(won ? byTie(879, 859, 858) : byTie(876, 870, 844), tie == v.S || tie == v.O);
    default: return say(won ? byTie(860, 859, 858) : byTie(846, 845, 844));
    }
}

void AIAUD_forfeitAnnouncement()
{
    AIAUD_endCrowdReaction();
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    int r = 0;
    if (AIAUD_isCompetitionKindA())
        r = AIAUD_forfeitVerdictA();
    else if (AIAUD_isCompetitionKindB())
        r = forfeitVerdictB(v);
    const bool focusWon = v.L == AIAUD_focusSide();
    // The general line stands in when the verdict had no line or was refused, and in mode class 0
    // it is requested in addition to the verdict. A competition of neither kind leaves r at 0 and
    // so gets it too.
    if (r == 0 || AIAUD_modeClass() == 0)
        AIAUD_requestLine(focusWon ? 967 : 957, 0);
    if (!S.finalWordSaid) {
        AIAUD_requestLine(focusWon ? 100 : 66, 0);
        AIAUD_signOff();
    }
}

void AIAUD_shootoutFinalLine()
{
    const int L = AIAUD_whichSideLeads(), F = AIAUD_focusSide();
    // Situations 1 and 2 change the line only for a missed kick. With the focus side ahead and
    // decider 3, situation 2 gives 972 where another gives 970.
    const int b = NARR_state.situation;
    const bool path = b == 1 || b == 2;
    if (L == F)
        AIAUD_requestLine(S.shootoutDecider == 1 ? 969 : S.shootoutDecider == 3 ? (path ? 972 : 970) : 971, 0);
    else
        AIAUD_requestLine(S.shootoutDecider == 1 ? 958 : S.shootoutDecider == 3 ? (path ? 961 : 959) : 960, 0);
}

void AIAUD_onShootoutDecided()
{
    AIAUD_endCrowdReaction();
    const bool A = AIAUD_isCompetitionKindA();
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    if (A) {
        const int r = shootoutVerdictA(v);
        // Both -1 (no verdict exists) and 0 (the request was refused) lead to the final line, so
        // the result does not go unannounced for lack of a verdict.
        if (r <= 0 || AIAUD_modeClass() == 0)
            AIAUD_shootoutFinalLine();
    } else {
        AIAUD_shootoutFinalLine();
    }
    const int code = option(OPTIONS_getCompetitionCode);
    if ((A && (code == 10 || code == 19)) || S.finalWordSaid)
        return;
    AIAUD_clearQueues();
    const bool won = v.L == v.S;
    AIAUD_queueLine(A ? (won ? 134 : 120) : (won ? 101 : 67), 1);
    // The count is taken before the flush because the flush empties the queues. As they were
    // cleared just above, it tells whether the gate let this one line in, and without it there is
    // no sign-off.
    const bool held = AIAUD_getLevelCount(1) > 0;
    AIAUD_flushQueues(0);
    if (held)
        AIAUD_signOff();
}

void AIAUD_onGoldenGoal()
{
    AIAUD_endCrowdReaction();
    const bool own = ownGoal();
    const uint32_t period = AI_clock.periodIndex;
    const int scorer = S.scoringSide;
    // The scorer's range is tested before it indexes MATCHSETUP_sides. When all the conditions
    // hold, one line replaces verdict, summary and sign-off.
    if ((period == 2 || period == 3) && option(OPTIONS_getNeedsWinner) && option(OPTIONS_getSecondLeg) &&
        (scorer == 0 || scorer == 1) && MATCHSETUP_sides[scorer].playoffFlag) {
        AIAUD_requestLine(own ? 1025 : 1024, 0);
        return;
    }
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    bool skip = false;
    if (AIAUD_isCompetitionKindA()) {
        const int r = goldenVerdictA(v, own);
        skip = r > 0 && AIAUD_modeClass() != 0;
    }
    if (!skip)
        AIAUD_requestLine(v.L == AIAUD_focusSide() ? (own ? 966 : 965) : (own ? 956 : 955), 0);
    // The summary clears the queues and speaks, so the order of the two tests matters: once a
    // closing line has been said it is not run at all.
    if (!S.finalWordSaid && AIAUD_goldenGoalSummary())
        AIAUD_signOff();
}

int AIAUD_goldenGoalSummary()
{
    AIAUD_clearQueues();
    AiaudVerdictTerms v;
    AIAUD_verdictTerms(&v);
    const int code = option(OPTIONS_getCompetitionCode);
    const int cd = v.cS - v.cO;
    int line = 0;
    // Kind A outside codes 10 and 19 has one line per result. Elsewhere an own goal gets no
    // summary, and otherwise the first matching fact wins. With cS = 6 and cO = 1, cd is 5, so a
    // win without a big deficit or uneven sides says 96. A cd of 3 in the same case matches
    // nothing, leaves line at 0 and so brings no sign-off.
    if (AIAUD_isCompetitionKindA() && code != 10 && code != 19) {
        line = v.L == v.S ? 133 : 119;
    } else if (!ownGoal()) {
        if (v.L == v.S) {
            if (S.bigDeficitSide == v.S)
                line = 97;
            else if (fewerPlayers(v.S) && S.shortHandedLeadSide == v.S)
                line = 103;
            else if (-cd >= 5)
                line = 115;
            else if (fewerPlayers(v.O) && S.extraManLeadSide == v.S)
                line = 106;
            else if (cd >= 5)
                line = 96;
            else if (std::abs(cd) <= 1)
                line = 99;
        } else {
            if (S.bigDeficitSide == v.O)
                line = 63;
            else if (fewerPlayers(v.O) && S.shortHandedLeadSide == v.O)
                line = 72;
            else if (cd >= 5)
                line = 62;
            else if (fewerPlayers(v.S) && S.extraManLeadSide == v.O)
                line = 69;
            else if (std::abs(cd) <= 1)
                line = 65;
            else if (-cd >= 5)
                line = 81;
        }
    }
    if (line)
        AIAUD_queueLine(line, 1);
    const int held = AIAUD_getLevelCount(1) > 0 ? 1 : 0;
    AIAUD_flushQueues(0);
    return held;
}
