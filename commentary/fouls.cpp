// Tackles, fouls and cards (see fouls.h).
#include "commentary/fouls.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/carrier.h"
#include "commentary/context.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/intro.h"
#include "commentary/lines.h"
#include "commentary/matchend.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/fouls.h"
#include "match/rules/narr.h"
#include "match/rules/team.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstdlib>
#include <cstring>

namespace {

// Gathers the steps of a tackle from separate events into AIAUD_state, then turns the finished
// record into spoken lines, crowd reactions, player points and side counters. EVENT_TACKLE_A
// starts the record and the later tackle events fill it in. A clean tackle is remarked on at once,
// while a foul waits for the end of the booking. If a card was given, the remark on it and the
// follow-up wait for the card step or the sending-off. Follow-ups read the side counters, so the
// booking must be counted before them.
AiaudState &S = AIAUD_state;

// The 68-byte reports carry 17 words; the short events only their first.
enum { REPORT_WORDS = 17 };

int32_t word(const void *payload, int i)
{
    // The -1 for a missing word also fails AIAUD_isPlayer, so it can pass for no player. The
    // length of the payload isn't known here: a caller must ask only for word 0 of a short event.
    if (!payload || i < 0 || i >= REPORT_WORDS)
        return -1;
    int32_t w;
    std::memcpy(&w, static_cast<const uint8_t *>(payload) + 4 * i, 4);
    return w;
}

void queue(int line)
{
    AIAUD_queueLine(line, 1);
}

void flush()
{
    AIAUD_flushQueues(0);
}

void fade(int ticks)
{
    AIAUD_hooks()->crowdEventFade(ticks);
}

int teamOf(int p)
{
    // There is no range check here, so callers test the player with AIAUD_isPlayer first.
    return AI_players[p].team & 1;
}

int hurt(int p)
{
    return AIAUD_isPlayer(p) && (AI_players[p].flags & PLAYERFLAG_INJURED) ? 1 : 0;
}

int score(int team)
{
    return STATS_match.score[team & 1];
}

int32_t boxLine()
{
    // This is a distance from the halfway line, to be compared with the absolute z so that it
    // serves both ends.
    return PITCH_geometry.halfLength - 864;
}

const GameOptions *options()
{
    return OPTIONS_getCurrent();
}

int injuriesOn()
{
    // Without settings injuries count as on, so a class 3 foul keeps its class.
    return options() ? OPTIONS_getInjuries(options()) : 1;
}

// The scores differ by at most one late in the match.
bool lateAndClose(int sT, int sV)
{
    return std::abs(sT - sV) <= 1 && AIAUD_isLate();
}

bool early()
{
    return AIAUD_isEarlyFirstHalf() != 0;
}

// The foul's place lies in the half the tackler's side defends.
bool inTacklersHalf(const WorldPos &at, int tackler)
{
    // The foul's place is used, not the tackler's position, because he may have moved since. A
    // foul exactly on z = 0 falls in the half of side 1.
    return AIAUD_sideOf(tackler) == 0 ? at.z < 0 : at.z >= 0;
}

// The line on a foul without a penalty given, or on a card shown, by the
// same rule: the victim a goalkeeper in his area, an injuring foul, a
// tackle of kind 1, the victim without the ball, else the plain line with
// what made it bad queued before it.
struct FoulLines {
    int keeper, injuring, kindOne, noBall, hardStanding, hard, behind, plain;
};

// Returns the main line but may queue qualifying lines itself, so the caller must queue the result
// afterwards to keep the order. The early returns queue nothing. A class 3 foul on a victim who
// was hurt before it skips the injuring line and goes on through the later tests.
int chooseFoulLine(const FoulLines &l, bool keeperCase, bool behindFirst = false)
{
    if (keeperCase)
        return l.keeper;
    if (S.foulClass == 3 && !S.tackledHurt)
        return l.injuring;
    if (S.tackleKind == 1)
        return l.kindOne;
    if (!S.tackledHadBall)
        return l.noBall;
    if (behindFirst && S.fromBehind)
        queue(l.behind);
    // For class 2, kind 0, from behind and a victim with the ball, the table without a penalty
    // queues 776, 773 and 768 before returning 772. With behindFirst the penalty's table queues
    // 789, 796 and 794 before returning 793.
    if (S.foulClass == 2) {
        if (S.tackleKind == 0)
            queue(l.hardStanding);
        queue(l.hard);
    }
    if (!behindFirst && S.fromBehind)
        queue(l.behind);
    return l.plain;
}

void onCardEvent(const void *payload)
{
    S.switchPlayNote = 0;
    // A repeated card event is ignored until the booking ends or the record is cleared, so the
    // first event fixes the card's kind and the crowd reacts once.
    if (S.cardPending)
        return;
    S.cardPending = 1;
    S.cardKind = word(payload, 14);
    AIAUD_crowdEventLater(34, 15);
    fade(300);
    AIAUD_crowdReaction(13);
}

void onPlayState()
{
    // A booking without a card passes without the card step.
    if (AI_state.playState == PLAYSTATE_BOOKING && RULES_foul.card != 0)
        AIAUD_onCardState();
    if (AI_state.playState == PLAYSTATE_PERIOD_START && AI_clock.periodIndex == 0 && !S.introDone) {
        if (AIAUD_getSoundMix() != 1)
            AIAUD_crowdReaction(9);
        AIAUD_onMatchIntro();
    }
}

} // namespace

int AIAUD_isDownToSix(int team)
{
    const AiaudSideStats &s = AIAUD_sides[team & 1];
    // Only sendings-off count, not injuries: 11 starters less 5 sent off gives 6. The test is for
    // equality, so 5 players left give 0.
    return s.startPlayers - s.sentOff == 6 ? 1 : 0;
}

void AIAUD_clearTackle()
{
    // With both players at -1 the remarks return early until a new contact names them. Kind 4
    // matches neither of the kinds tested in this code, 0 and 1.
    S.tackler = S.tackled = -1;
    S.tackleKind = 4;
    S.foulClass = S.fromBehind = S.tackleResult = 0;
    S.tackledHadBall = S.tackledHurt = 0;
    S.cardKind = S.cardPending = S.cardShown = 0;
    S.wonFromKeeper = S.wonInDefence = -1;
}

// Relies on the contact event coming first: it resets the kind, class and result, so anything
// recorded before it would be lost.
void AIAUD_recordFoulEvent(int event, const void *payload)
{
    const uint32_t now = AI_getFrameCount();
    switch (event) {
    case EVENT_TACKLE_A: {
        S.lastTackleTick = now;
        S.tackler = AIAUD_isPlayer(word(payload, 0)) ? word(payload, 0) : -1;
        S.tackled = AIAUD_isPlayer(word(payload, 1)) ? word(payload, 1) : -1;
        S.tackleKind = 4;
        S.foulClass = S.tackleResult = S.cardKind = S.fromBehind = 0;
        S.wonFromKeeper = S.wonInDefence = -1;
        const int holder = BALL_getHolder();
        // Possession and injury are read at the moment of contact. Later the ball has moved on,
        // and an injury from this tackle could no longer be told from one the victim already had.
        S.tackledHadBall = AIAUD_isPlayer(holder) && holder == S.tackled ? 1 : 0;
        S.tackledHurt = hurt(S.tackled);
        break;
    }
    case EVENT_TACKLE_B: S.tackleKind = word(payload, 8); break;
    case EVENT_TACKLE_C: {
        // A report about another victim must not change the current record.
        if (word(payload, 1) != S.tackled)
            break;
        const int32_t given = word(payload, 9);
        S.foulClass = given;
        // An injuring class drops to 2 when injuries are off or word 7 is 1, but the count of hard
        // fouls uses the class as given. A given 3 with injuries off therefore ends as class 2,
        // adds one to hardFouls and leaves injuringFouls alone.
        if (S.foulClass == 3 && (!injuriesOn() || word(payload, 7) == 1))
            S.foulClass = 2;
        if (given >= 2)
            S.hardFouls++;
        if (S.foulClass == 3 && !S.tackledHurt)
            S.injuringFouls++;
        break;
    }
    case EVENT_TACKLE_FROM_BEHIND: S.fromBehind = 1; break;
    case EVENT_TACKLE_D:
        S.tackleResult = word(payload, 13);
        // Results 3 and 4 also forget the last kicker, so that what follows isn't credited to the
        // kick before the tackle.
        if (S.tackleResult == 3 || S.tackleResult == 4) {
            AIAUD_playAt(&BALL_state.pos, 33);
            S.lastKicker = -1;
        }
        break;
    case EVENT_CARD: onCardEvent(payload); break;
    case EVENT_TACKLE_CLEAN:
        S.cardKind = 0;
        // The class and the result must be recorded by now, since the remarks depend on both.
        AIAUD_onCleanTackle();
        break;
    case EVENT_STUMBLE_C:
        if (!PITCH_inPenaltyArea(&BALL_state.pos))
            AIAUD_requestLine(1350, 0);
        break;
    case EVENT_TACKLE_E: {
        const int p = word(payload, 0);
        if (AIAUD_isPlayer(p) && S.tackleKind == 0)
            AIAUD_tackleSound(AIAUD_playerPos(p));
        break;
    }
    case 165: onPlayState(); break;
    case EVENT_BOOKING_DONE: AIAUD_onBookingDone(); break;
    default: break;
    }
}

// Settles a foul in a fixed order: points, counters, the line, then the follow-up. The pending
// flag is dropped before the player test, so the next card event is accepted even when this tackle
// has no known players.
void AIAUD_onBookingDone()
{
    S.cardPending = 0;
    const int T = S.tackler, V = S.tackled;
    if (!AIAUD_isPlayer(T) || !AIAUD_isPlayer(V))
        return;
    const bool penalty = RULES_foul.penalty != 0;
    // Kind 1 alone means a foul without a card.
    const bool card = S.cardKind != 1;
    // 1. The tackler's merit.
    static const int cardPoints[5] = {0, -4, -8, -25, -50};
    // A penalty costs 25 points whatever the card, so a red card with a penalty takes 25 and not
    // 50. The range test protects the table, because the kind comes from the payload and may be
    // -1.
    const int points = penalty ? -25 : S.cardKind >= 0 && S.cardKind <= 4 ? cardPoints[S.cardKind] : 0;
    if (points)
        NARR_addPoints(points, 1, T);
    // 2. The side's counters.
    S.recapTick = 0;
    AiaudSideStats &side = AIAUD_sides[teamOf(T)];
    if (S.cardKind == 4) {
        side.redCards++;
        side.sentOff++;
    } else if (S.cardKind == 3) {
        // Kind 3 counts as a yellow card and a sending-off but not as a red card, so redCards and
        // sentOff can differ.
        side.sentOff++;
        side.yellowCards++;
    } else if (S.cardKind == 2) {
        side.yellowCards++;
    }
    // 3. The line.
    AIAUD_clearQueues();
    int line;
    if (penalty) {
        // Counted before the follow-up, which compares the two sides' penalties with this one
        // included.
        side.penaltiesConceded++;
        fade(300);
        AIAUD_crowdReaction(15);
        if (card) {
            // The flag lets AIAUD_onCardShown speak later; here only the foul itself gets a line.
            S.cardShown = 1;
            line = 785;
        } else {
            // The penalty's lines put "from behind" before the hard foul.
            static const FoulLines lines = {797, 790, 788, 795, 796, 794, 789, 793};
            // For a penalty the keeper case looks at the tackler, while the other foul tables look
            // at the victim.
            line = chooseFoulLine(lines, AIAUD_isKeeper(T) && AIAUD_inPenaltyArea(T), true);
        }
    } else if (card) {
        S.cardShown = 1;
        fade(300);
        AIAUD_crowdReaction(13);
        line = AIAUD_isKeeper(V) && AIAUD_inPenaltyArea(T) ? 749 : 748;
    } else {
        if (S.foulClass >= 2) {
            fade(300);
            AIAUD_crowdReaction(13);
        }
        static const FoulLines lines = {777, 769, 767, 774, 776, 773, 768, 772};
        line = chooseFoulLine(lines, AIAUD_isKeeper(V) && AIAUD_inPenaltyArea(V));
    }
    // 4.
    queue(line);
    // This must come before the follow-up, which clears the queues on entry and would drop the
    // line.
    flush();
    // With a card the follow-up is left to the card step or the sending-off.
    if (!card)
        AIAUD_foulFollowUp();
    S.lastTackleTick = AI_getFrameCount();
}

// Adds remarks that depend on the card's kind, the score, the time and the sides' counts. A foul
// without a card is finished inside the default case, and the card kinds share the ending below
// the switch.
void AIAUD_foulFollowUp()
{
    const int T = S.tackler, V = S.tackled;
    AIAUD_clearQueues();
    if (!AIAUD_isPlayer(T) || !AIAUD_isPlayer(V))
        return;
    const int tTeam = teamOf(T), vTeam = teamOf(V);
    const int sT = score(tTeam), sV = score(vTeam);
    const AiaudSideStats &ts = AIAUD_sides[tTeam], &vs = AIAUD_sides[vTeam];
    const WorldPos at = RULES_foul.position;
    const int32_t ax = std::abs(at.x), az = std::abs(at.z);
    const uint32_t period = AI_clock.periodIndex;
    switch (S.cardKind) {
    case 4:
        if (S.foulClass == 3) {
            queue(26);
        } else if (lateAndClose(sT, sV)) {
            queue(17);
        } else if (period >= 1) {
            // From the second period on the score picks the line: the tackler's side leading 2-1
            // gives 25, trailing 1-2 gives 23 and level gives 24.
            queue(sT > sV ? 25 : sT < sV ? 23 : 24);
        }
        if (early()) {
            queue(ts.redCards > 1 && !AIAUD_isKeeper(V) ? 16 : 18);
        } else if (ts.redCards >= 2 && !AIAUD_isKeeper(V)) {
            queue(15);
        }
        // This red card is already counted, so equal numbers mean the other side has had at least
        // one too.
        if (ts.redCards == vs.redCards && !AIAUD_isKeeper(V))
            queue(19);
        break;
    case 2:
        if (S.foulClass == 3)
            queue(29);
        else if (early())
            queue(ts.yellowCards > 1 ? 27 : 28);
        else if (ts.yellowCards == 2 && ts.redCards == 0)
            queue(33);
        else if (ts.yellowCards >= 2)
            queue(32);
        break;
    case 3:
        if (lateAndClose(sT, sV))
            queue(17);
        break;
    default:
        if (RULES_foul.penalty) {
            // The foul lay at most 80 units inside the front line of the box, or beyond 976 units
            // to the side, so it was close to the edge.
            if (az < boxLine() + 80 || ax > 1056 - 80)
                queue(45);
            if (ts.penaltiesConceded == vs.penaltiesConceded)
                queue(48);
            else if (ts.penaltiesConceded > 1)
                queue(46);
            else if (early())
                queue(47);
            if (lateAndClose(sT, sV) && sT >= sV)
                queue(49);
            else if (period >= 1)
                queue(sT > sV ? 52 : sT < sV ? 50 : 51);
        } else if (S.foulClass == 3) {
            queue(S.tackledHurt ? 39 : 38);
        } else {
            const bool ownHalf = inTacklersHalf(at, T);
            // With a half length of 3000 boxLine() is 2136. The wide zone then starts beyond z
            // 1336, and the narrow one below beyond 1976 and within 1216 units of the middle. A
            // foul in the narrow zone queues a line from both tests.
            if (ownHalf && az > boxLine() - 800) {
                AIAUD_crowdReaction(13);
                queue(lateAndClose(sT, sV) && sT >= sV ? 37 : 36);
            }
            if (ownHalf && az > boxLine() - 160 && ax < 1056 + 160)
                queue(34);
            else if (S.foulClass == 2 && !S.tackledHadBall && RAND_get() % 100 < 75)
                queue(41);
        }
        flush();
        return;
    }
    // After a card remark.
    if (AIAUD_getLevelCount(1) == 0) {
        if (S.foulClass == 3 && S.tackledHurt) {
            queue(12);
        } else if (!AIAUD_isKeeper(V)) {
            if (S.cardKind == 2 && S.foulClass == 2) {
                if (RAND_get() % 100 < 60)
                    queue(11);
            } else if (S.tackledHadBall && !S.fromBehind && S.foulClass <= 1) {
                queue(14);
            }
        }
    }
    flush();
}

void AIAUD_onCardShown()
{
    if (!S.cardShown)
        return;
    // Kind 3 has a second step, the sending-off, which clears the flag and gives the follow-up
    // itself.
    if (S.cardKind != 3)
        S.cardShown = 0;
    const int T = S.tackler, V = S.tackled;
    if (!AIAUD_isPlayer(T) || !AIAUD_isPlayer(V))
        return;
    AIAUD_crowdReaction(14);
    AIAUD_clearQueues();
    const bool red = S.cardKind == 4;
    // The booking has already counted this card, so the test sees the side as it now stands. The
    // forfeit announcement replaces the remarks on the card.
    if (red && AIAUD_isDownToSix(teamOf(T))) {
        AIAUD_forfeitAnnouncement();
        return;
    }
    static const FoulLines redLines = {758, 752, 750, 755, 757, 754, 751, 753};
    static const FoulLines yellowLines = {766, 761, 759, 764, 765, 763, 760, 762};
    // Kind 3 uses the yellow table here; its sending-off line comes from AIAUD_onSendingOff.
    const int line = chooseFoulLine(red ? redLines : yellowLines, AIAUD_isKeeper(V) && AIAUD_inPenaltyArea(V));
    queue(line);
    flush();
    if (S.cardKind != 3)
        AIAUD_foulFollowUp();
}

void AIAUD_onSendingOff()
{
    S.cardShown = 0;
    AIAUD_crowdReaction(14);
    if (!AIAUD_isPlayer(S.tackler))
        return;
    // Checks the number again because a sending-off for kind 3 isn't tested in AIAUD_onCardShown.
    if (AIAUD_isDownToSix(teamOf(S.tackler))) {
        AIAUD_forfeitAnnouncement();
        return;
    }
    queue(756);
    flush();
    AIAUD_foulFollowUp();
}

// Works through numbered steps. Steps 5, 8, 9 and the penalty-area and short-run cases say their
// line and stop, while steps 11 and 12 gather lines for the last flush. The order gives the
// special cases precedence over the plain remarks.
void AIAUD_onCleanTackle()
{
    const int T = S.tackler, V = S.tackled;
    if (!AIAUD_isPlayer(T) || !AIAUD_isPlayer(V))
        return;
    const uint32_t now = AI_getFrameCount();
    const int vTeam = teamOf(V);
    // 1. How close the victim stays to the tackler.
    int32_t distance = 0;
    const int nearest = TEAM_findNearestToPoint(AIAUD_playerPos(T), vTeam, -1, &distance);
    // A victim 144 units away is close, one at 145 to 224 is near, and one farther off is neither.
    // Both are false when a team-mate stands nearer to the tackler.
    const bool close = nearest == V && distance <= 144;
    const bool near = nearest == V && distance > 144 && distance <= 224;
    // 2.
    if (S.tackleResult == 4) {
        NARR_addPoints(1, 1, T);
        if (AIAUD_inDefendingThird(V))
            NARR_addPoints(-1, 0, V);
    }
    // 3.
    if ((AIAUD_inPenaltyArea(T) || AIAUD_inPenaltyArea(V)) && S.tackleResult < 3 && S.foulClass < 3)
        return;
    // 4.
    if (S.foulClass > 1)
        AIAUD_crowdReaction(13);
    if (S.tackleResult > 2 && AIAUD_inPenaltyArea(V) && AIAUD_inAttackingThird(V))
        AIAUD_crowdReaction(9);
    AIAUD_clearQueues();
    // 5. An injuring challenge.
    if (S.foulClass == 3) {
        AIAUD_requestLine(AIAUD_PAUSE_LINE, 0);
        queue(1993);
        S.lastTackleTick = now;
        flush();
        return;
    }
    // 6.
    if (S.tackleResult > 2) {
        // These notes must be set before the next step, which returns whenever a goalkeeper is
        // involved. The goal analysis compares them with the scorer, and the next contact resets
        // them.
        if (AIAUD_isKeeper(V))
            S.wonFromKeeper = T;
        else if (AIAUD_inDefendingThird(V) && S.tackleResult == 4)
            S.wonInDefence = T;
    }
    // 7.
    const int32_t tx = std::abs(AIAUD_playerPos(T)->x), tz = std::abs(AIAUD_playerPos(T)->z);
    // No remark while the ball is heading for the goal, near the pitch's edges or with a
    // goalkeeper, so other commentary isn't talked over.
    if (AIAUD_pathMarkAhead(1) || AIAUD_pathMarkAhead(2) || tz >= PITCH_geometry.halfLength - 240 ||
        tx >= PITCH_geometry.halfWidth - 160 || AIAUD_isKeeper(T) || AIAUD_isKeeper(V))
        return;
    // Speech is running with nothing waiting behind it, so a short line can finish the thought.
    const bool quietBehind = S.speechBusy && S.speechQueuedBehind == 0;
    if (S.tackleResult >= 3) {
        // 8. The run the commentary was following ends.
        if (V == S.lastCarrier && quietBehind) {
            // If the last line spoken is one of these, 1310 rounds it off in place of a full
            // remark.
            static const int runLines[] = {1533, 1536, 1538, 1539, 1540, 1544, 1546};
            for (int l : runLines)
                if (S.lastLineId == l) {
                    queue(1310);
                    flush();
                    return;
                }
        }
        // 9.
        if (quietBehind && S.lastLineId == 1359) {
            queue(1310);
            flush();
            return;
        }
        // When the tackler is in the middle third neither line fits, and the tackle passes without
        // a word.
        if (AIAUD_inPenaltyArea(V)) {
            S.lastTackleTick = now;
            if (AIAUD_inAttackingThird(T))
                queue(S.tackleResult == 4 ? 1986 : 1535);
            else if (AIAUD_inDefendingThird(T))
                queue(S.tackleResult == 4 ? 1989 : 1534);
            flush();
            return;
        }
    }
    // 10.
    if (S.foulClass > 1 || S.tackleKind == 0)
        AIAUD_requestLine(AIAUD_PAUSE_LINE, 0);
    if (V == S.lastCarrier && (S.tackleResult == 3 || S.tackleResult == 4)) {
        // The run began less than 320 units into the opponents' half. Both directions agree in
        // whole units: -319 still counts for side 1 and 319 for side 0.
        const bool shortOfLine = AIAUD_sideOf(V) == 1 ? S.holderStartZ >= -319 : S.holderStartZ < 320;
        if (shortOfLine) {
            queue(S.tackleResult == 4 ? 2004 : 1982);
            flush();
            return;
        }
    }
    // 11. A hard challenge.
    const int D = AI_teams[vTeam ^ 1].slots[ROLE_LAST_DEFENDER];
    if (S.foulClass > 1) {
        if (S.tackledHadBall) {
            int line;
            if (S.tackleResult < 3) {
                if (S.tackleKind != 0) {
                    line = 2002;
                } else {
                    queue(704);
                    line = 710;
                }
            } else {
                line = S.tackleKind != 0 ? 1984 : 1985;
            }
            queue(line);
            // The count covers both sides and includes this tackle, so the remark can come from
            // the fifteenth hard challenge on, after the first period.
            if (S.hardFouls > 14 && AI_clock.periodIndex != 0)
                queue(705);
        } else {
            queue(S.tackleKind != 0 ? 2000 : 2001);
        }
    }
    // 12. The class and the result.
    if (S.foulClass == 0 && S.tackleResult == 2 && S.tackledHadBall && close) {
        if (RAND_get() % 100 < 60)
            queue(1359);
    } else if (S.foulClass <= 1 && S.tackleKind == 0 && S.tackleResult > 2) {
        queue(2003);
    } else if (S.foulClass == 0 && S.tackleResult == 1) {
        // The victim kept the ball after more than 60 ticks of possession; how near he stayed
        // decides between one line and a longer series.
        if (S.tackledHadBall && NARR_getPossessionTicks() > 60 && S.tackleKind == 0) {
            if (!close) {
                if (near)
                    queue(1998);
            } else {
                queue(1999);
                const GameOptions *g = options();
                if (g && OPTIONS_getMatchWeather(g) == 1 && RAND_get() % 100 < 40)
                    queue(703);
                if (!AIAUD_inDefendingThird(V))
                    queue(1997);
                if (AIAUD_inAttackingThird(V)) {
                    if (T == D)
                        queue(1995);
                    queue(716);
                    queue(173);
                }
            }
        }
    } else if (S.tackleResult == 3) {
        // Kind 0 tackles of class 0 or 1 were taken above, so this one is of another kind or
        // harder.
        queue(1981);
        if (AIAUD_inAttackingThird(V) && T == D)
            queue(1994);
    } else if (S.tackleResult == 4) {
        if (AIAUD_inAttackingThird(V) && T == D)
            queue(1996);
        else if (S.tackleKind == 1)
            queue(1977);
        if (S.foulClass <= 1) {
            if (AIAUD_inDefendingThird(V)) {
                queue(1987);
            } else if (!AIAUD_inAttackingThird(V)) {
                if (std::abs(AIAUD_playerPos(V)->x) >= PITCH_geometry.halfWidth - 352)
                    queue(1991);
                queue(1988);
                queue(1983);
            } else {
                int back = 0;
                const AITeam &team = AI_teams[teamOf(T)];
                for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
                    const int p = team.slots[i];
                    // Counts the tackler's team-mates behind the ball without himself; the remark
                    // needs at least seven of them.
                    if (AIAUD_isPlayer(p) && p != T && AIAUD_inDefendingThird(p))
                        back++;
                }
                if (!AIAUD_inOwnHalf(V) && back > 6 && RAND_get() % 100 < 30)
                    queue(737);
                queue(1990);
                queue(732);
                if (AI_clock.periodIndex >= 1 && score(vTeam) == 0)
                    queue(176);
            }
        }
    }
    // 13.
    if (AIAUD_getLevelCount(1) > 0)
        S.lastTackleTick = now;
    flush();
}

void AIAUD_sayCardDecision()
{
    AIAUD_onCardShown();
}

void AIAUD_saySendingOff()
{
    AIAUD_onSendingOff();
}
