// Kick-off, time checks, added time, substitutions, shoot-out, offside and
// replay lines (see phaselines.h).
#include "commentary/phaselines.h"

#include "commentary/aiaud.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/rules/rules.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>

const uint16_t AIAUD_shootoutLines[36] = {
    1764, 0,    1765, 1766, 1767, 1768, 1898, 1899, 0, 0, 0, 0, 1900, 1901, 1902, 0, 0, 0,
    0,    1903, 1904, 1905, 0,    0,    0,    0,    0, 1906, 1907, 0, 0, 0,    0,    0, 0, 1908,
};

namespace {

AiaudState &S = AIAUD_state;

const GameOptions *options()
{
    return OPTIONS_getCurrent();
}

void queue(int line, int level = 1)
{
    AIAUD_queueLine(line, level);
}

int32_t absBallZ()
{
    return std::abs(BALL_state.pos.z);
}

int32_t halfOfHalfLength()
{
    return PITCH_geometry.halfLength / 2;
}

// Both sides are treated alike: 0-0 gives nil, 1-1 level, 2-1 or 1-2 narrow, and 3-1 wide.
int leadLine(int a, int b, int nil, int level, int narrow, int wide)
{
    if (a == 0 && b == 0)
        return nil;
    if (a == b)
        return level;
    return std::abs(a - b) == 1 ? narrow : wide;
}

} // namespace

// A finished pair counts as two kicks, plus one while the side that kicks second is up: pair 2
// gives 4 for firstTeam and 5 for the other.
int AIAUD_shootoutKicks()
{
    const ShootoutState &s = SHOOTOUT_state;
    const int kicking = (int)(s.flags & SHOOTOUTFLAG_KICKING_TEAM);
    return 2 * s.pair + (kicking != s.firstTeam ? 1 : 0);
}

void AIAUD_onKickoffTaker()
{
    S.attackTickA = S.attackTickB = 0;
    S.challenger = -1;
    S.lastZ = 0;
    S.runNoted = S.pressureNoted = 0;
    S.lastKicker = S.prevKicker = -1;
    S.kickKind = 0;
    S.crossKind = S.prevCrossKind = S.crossRepeat = 0;
    S.tackleKind = 4;
    S.lastTackleTick = 0;
    // 2 stands for no side; with any other value AIAUD_onKeeperSave stops after the sound of the
    // save.
    S.scoringSide = 2;
    AIAUD_clearQueues();
    // A kick-off later in the period, as after a goal, gets no line. The lastLineId tests keep
    // 1080 from following 1109, which AIAUD_periodLine asks for in period 1, and 1079 from
    // following 1077.
    if (AI_clock.periodSeconds < 2) {
        if (AI_clock.periodIndex == 0 && S.lastLineId != 1077)
            AIAUD_requestLine(1079, 0);
        else if (AI_clock.periodIndex == 1 && S.lastLineId != 1109)
            AIAUD_requestLine(1080, 0);
    }
    // Counts as a name just said, so AIAUD_callPlayerName holds back a plain name for 90 ticks
    // after the kick-off.
    S.lastNameTick = AI_getFrameCount();
}

int AIAUD_periodLine()
{
    switch (AI_clock.periodIndex) {
    case 1:
        AIAUD_crowdReaction(9);
        AIAUD_requestLine(1109, 0);
        break;
    case 2: AIAUD_requestLine(1107, 0); break;
    case 3:
    case 5: AIAUD_requestLine(1108, 0); break;
    case 4: AIAUD_requestLine(options() && OPTIONS_getNeedsWinner(options()) ? 1107 : 1110, 0); break;
    case 6: AIAUD_requestLine(1110, 0); break;
    default: break;
    }
    return 1;
}

// timeCheckTick is both the latch that stops a second check and the moment from which
// AIAUD_onAddedTime measures its distance.
void AIAUD_timeCheck()
{
    const GameOptions *g = options();
    const uint32_t period = AI_clock.periodIndex;
    const int code = g ? OPTIONS_getCompetitionCode(g) : 0;
    if (AIAUD_modeClass() == 6 || S.timeCheckTick != 0 || period == 4 || (period >= 2 && code == 10) ||
        absBallZ() > halfOfHalfLength() || AI_clock.periodLength == 0 || AI_state.playState != PLAYSTATE_IN_PLAY)
        return;
    if (period <= 1) {
        const int32_t t = AIAUD_scaledTime();
        if (t < 2520 || t > 2580)
            return;
    } else if (period <= 3) {
        // Scales the period to 900 seconds: 240 seconds played of 300 give 720, the first value
        // inside the window. The 64-bit product cannot overflow before the division.
        const uint64_t t = (uint64_t)AI_clock.periodSeconds * 900 / AI_clock.periodLength;
        if (t < 720 || t > 780)
            return;
    } else {
        return;
    }
    AIAUD_clearQueues();
    const int a = STATS_match.score[0], b = STATS_match.score[1];
    int line = 0;
    if (period == 2) {
        line = 1093;
    } else if (period == 3) {
        line = 1094;
    } else if (period == 1) {
        const int32_t first0 = MATCHSETUP_sides[0].firstLegGoals, first1 = MATCHSETUP_sides[1].firstLegGoals;
        if (AIAUD_isCompetitionKindA() && g && OPTIONS_getLeg(g) == 1 && code != 10 && code != 19 &&
            first1 + b == first0 + a)
            line = first1 + 2 * b == a + 2 * first0 ? 1060 : 1059;
        else
            line = leadLine(a, b, 1101, 1096, 1095, 1100);
    } else {
        line = leadLine(a, b, 1106, 1103, 1102, 1105);
    }
    queue(line);
    // The tick is noted only when level 1 holds something, so a line that did not get into the
    // queue leaves the check open for a later step inside the window.
    if (AIAUD_getLevelCount(1) > 0)
        S.timeCheckTick = AI_getFrameCount();
    AIAUD_flushQueues(0);
}

// Nothing here records that the line was given: each call that passes the tests queues it again.
void AIAUD_onAddedTime()
{
    const uint32_t now = AI_getFrameCount();
    if (now - S.timeCheckTick <= 479 || !NARR_isLateSecondHalf() || absBallZ() > halfOfHalfLength() ||
        AI_state.playState != PLAYSTATE_IN_PLAY || AI_clock.periodLength == 0)
        return;
    // Scaled to a 2700-second half: 10 added seconds in a 300-second period give 90, which is not
    // below the first bound, so the second step gives 1068.
    const uint32_t c = (uint32_t)((uint64_t)AI_clock.addedSeconds * 2700 / AI_clock.periodLength);
    if (c <= 59)
        return;
    // The first bound above c wins, so the bounds must rise. They lie half a minute past the whole
    // minutes and so round to the nearest: 149 still counts as two minutes, 150 as three.
    static const struct {
        uint32_t below;
        uint16_t line;
    } steps[] = {{90, 1066}, {150, 1068}, {210, 1069}, {270, 1070}, {330, 1071},
                 {390, 1072}, {450, 1073}, {510, 1074}, {570, 1075}, {630, 1067}};
    int line = 1076;
    for (const auto &s : steps)
        if (c < s.below) {
            line = s.line;
            break;
        }
    AIAUD_clearQueues();
    queue(line);
    AIAUD_flushQueues(0);
}

// Only the first player since the last remark sets the kind; later ones just raise the counts.
// substitutions runs on, while AIAUD_substitutionLine clears batches.
void AIAUD_onSubstitution(int p)
{
    if (!AIAUD_isPlayer(p))
        return;
    const AIPlayer &pl = AI_players[p];
    AiaudSideStats &side = AIAUD_sides[pl.team & 1];
    side.substitutions++;
    side.batches++;
    if (S.substitutionNote)
        return;
    S.substitutionNote = 1;
    S.subIncoming = p;
    if (!pl.isOutfield)
        S.subKind = 2;
    else if (pl.flags & PLAYERFLAG_INJURED)
        S.subKind = 1;
    else if (pl.squadRow >= 0 && pl.squadRow < MATCHTEAM_MAX_SQUAD &&
             (MATCHSETUP_sides[pl.team & 1].squad[pl.squadRow].imageFlag & 1))
        S.subKind = 0;
    else
        S.subKind = 3;
}

// The batches and the note are cleared even when nothing is said, so changes made around a period
// start never mix with those of a later remark.
int AIAUD_substitutionLine()
{
    if (AI_clock.periodSeconds > 4 && S.substitutionNote && AI_state.playState != PLAYSTATE_PERIOD_START) {
        AIAUD_crowdReaction(10);
        AIAUD_clearQueues();
        const int b0 = AIAUD_sides[0].batches, b1 = AIAUD_sides[1].batches;
        int line;
        if (b0 + b1 == 1) {
            static const uint16_t byKind[3] = {1927, 1930, 1931};
            if (S.subKind >= 0 && S.subKind <= 2) {
                line = byKind[S.subKind];
            } else {
                const int side = AIAUD_isPlayer(S.subIncoming) ? AI_players[S.subIncoming].team & 1 : 0;
                const int count = AIAUD_sides[side].substitutions;
                const int most = options() ? OPTIONS_getMaxSubstitutions(options()) : 0;
                line = count == 1 ? 1928 : count == 2 ? 1937 : count == most ? 1932 : 1929;
            }
        } else if (b0 == 1 && b1 == 1) {
            line = 1935;
        } else if (b0 > 0 && b1 > 0) {
            line = 1933;
        } else {
            line = b0 + b1 == 2 ? 1936 : 1934;
        }
        queue(line);
        AIAUD_flushQueues(0);
    }
    AIAUD_sides[0].batches = AIAUD_sides[1].batches = 0;
    S.substitutionNote = 0;
    S.subIncoming = -1;
    return 1;
}

// In a shoot-out the levels separate the parts: 1 the score, 2 a side still without a goal, 3 the
// rules flags, 4 the penalty line. A score line is left out when the kick count has not moved
// since the last call.
void AIAUD_onPenaltyTaker(int player)
{
    S.scoringSide = 2;
    if (AI_clock.periodKind == 3) {
        if (!(RULES_getShootoutFlags() & 0x20)) {
            AIAUD_clearQueues();
            const int g0 = SHOOTOUT_state.goals[0], g1 = SHOOTOUT_state.goals[1];
            const int hi = g0 > g1 ? g0 : g1, lo = g0 > g1 ? g1 : g0;
            const int kicks = AIAUD_shootoutKicks();
            if (kicks != S.lastShootoutKicks && hi <= 5 && lo <= 5 && hi >= 1 && AIAUD_shootoutLines[lo + 6 * hi])
                queue(AIAUD_shootoutLines[lo + 6 * hi], 1);
            if (hi >= 5 && lo >= 5 && kicks > 5)
                queue(1893, 1);
            if (kicks > 0) {
                // An invalid taker gives -1, which cannot pass for a side on 0 goals.
                const int own = AIAUD_isPlayer(player) ? SHOOTOUT_state.goals[AI_players[player].team & 1] : -1;
                if (hi == 0)
                    queue(1896, 2);
                else if (own == 0)
                    queue(1909, 2);
            }
            const uint32_t flags = RULES_getShootoutFlags();
            if (flags & 2)
                queue(1894, 3);
            else if (flags & 4)
                queue(1895, 3);
            queue(786, 4);
            AIAUD_flushQueues(0);
            S.lastShootoutKicks = kicks;
        }
    } else if (S.lastLineId != 786 && S.lastLineId != 787) {
        AIAUD_requestLine(786, 0);
    }
    NARR_setState(4);
}

void AIAUD_onCornerTaker(const void *payload)
{
    if (payload)
        NARR_setState(3);
}

// Lifting the blocker first lets names be called again, since AIAUD_callPlayerName refuses while
// it is 0 or more.
void AIAUD_onOffside()
{
    S.commentaryBlocker = -1;
    AIAUD_requestLine(1910, 0);
    AIAUD_requestLine((BALL_state.flags & BALLFLAG_GOAL) ? 783 : 780, 0);
}

void AIAUD_onAutoReplay()
{
    if (S.pendingReplayLine)
        AIAUD_requestLine(S.pendingReplayLine, 0);
    AIAUD_flushQueues(0);
    S.pendingReplayLine = 0;
}
