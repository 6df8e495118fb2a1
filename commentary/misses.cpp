// Missed shots, woodwork follow-ups, throw-ins and corners (see misses.h).
#include "commentary/misses.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/ambience.h"
#include "commentary/context.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/rules/rules.h"
#include "match/rules/team.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>

namespace {

AiaudState &S = AIAUD_state;

constexpr int32_t GOAL_HALF_WIDTH = 201;
constexpr int32_t CROSSBAR = 134;
constexpr int32_t BOX_HALF_WIDTH = 1056;
constexpr uint32_t DECIDING_KICK = 0x04 | 0x20;

// The result is dropped, since a refused line is simply not a candidate. Several calls at one
// level do not make several remarks: the flush speaks one line per level, so callers can queue
// everything that applies.
void queue(int line, int level = 1)
{
    AIAUD_queueLine(line, level);
}

int score(int team)
{
    return STATS_match.score[team & 1];
}

int32_t halfLength()
{
    return PITCH_geometry.halfLength;
}

// The team whose side attacks the end at z of that sign.
int attackerOfEnd(int32_t z)
{
    // Side 0 attacks the end with positive z. If team 0 has side 1 and the ball went out at
    // positive z, the sides differ and team 1 is the attacker.
    const int side = z > 0 ? 0 : 1;
    return (AI_teams[0].side & 1) == side ? 0 : 1;
}

// The ball's next goal-line crossing is still on its predicted path.
bool goalLineEventAhead()
{
    // A negative outTick means no crossing is predicted, and one at or before flightTick is
    // already past. Only a later one is looked up, as ticks from now, and it counts if the path
    // has an index for it.
    const BallPath &p = BALL_state.path;
    if (p.outTick < 0 || p.outTick <= BALL_state.flightTick)
        return false;
    return BALL_getPathIndex(&p, p.outTick - BALL_state.flightTick) >= 0;
}

const GameOptions *options()
{
    return OPTIONS_getCurrent();
}

int roundKind()
{
    // Without current options the round reads as 0, and leg() does the same, so callers need no
    // null test of their own.
    return options() ? OPTIONS_getRoundKind(options()) : 0;
}

int leg()
{
    return options() ? OPTIONS_getLeg(options()) : 0;
}

// The third of the table a side stands in: 0 the top, 2 the bottom.
int tableThird(const MatchTeam &t)
{
    // With 20 teams third is 6, so places 1 to 7 give 0, 8 to 13 give 1 and 14 to 20 give 2. The
    // subtraction is unsigned: a position of 0 becomes a huge number and lands in 2.
    const uint32_t third = (uint32_t)t.teamsInTable / 3;
    const uint32_t p = (uint32_t)(t.tablePosition - 1);
    return p <= third ? 0 : p <= 2 * third ? 1 : 2;
}

enum Caller { FROM_MISS, FROM_NEAR_MISS };

// What a goal for the side s would have meant, at level 5, and the score
// remark behind the pause line at level 4.
void consequences(int s, Caller caller, bool loud)
{
    // The score here is still the one without the missed goal, so own + 1 is what it would have
    // become. Nothing is spoken here; the lines wait for a flush by the caller. The posIf fields
    // count places from 0, hence the + 1 in the comparisons below.
    const int other = s ^ 1;
    const int own = score(s), theirs = score(other);
    const int diff = own - theirs;
    const bool level = diff == 0 && !AIAUD_inShootout();
    const MatchTeam &P = MATCHSETUP_sides[s], &O = MATCHSETUP_sides[other];
    const bool kindA = AIAUD_isCompetitionKindA(), kindB = AIAUD_isCompetitionKindB();
    const int round = roundKind();
    // 1. A tie.
    if (kindA && round != 1 && round != 2) {
        // In this period of leg 1 the current score is set beside the first-leg goals. At 1-1
        // tonight, a side with fewer first-leg goals than its opponent gets 416, and one with
        // equal goals gets 417. When the two results point in opposite ways, no line is queued.
        if (AI_clock.periodIndex == 0 && leg() == 1) {
            if (diff > 0) {
                if (O.firstLegGoals < P.firstLegGoals)
                    queue(418, 5);
                else if (O.firstLegGoals == P.firstLegGoals)
                    queue(417, 5);
            } else if (P.firstLegGoals < O.firstLegGoals) {
                queue(416, 5);
            } else if (P.firstLegGoals == O.firstLegGoals) {
                queue(417, 5);
            }
        } else {
            // g is compared with the goals scored so far, and -1 means there is no target. With
            // own = 1, a g of 3 is at least two away and gives 409, while a g of 2 is exactly one
            // away and gives 410.
            const int g = AIAUD_goalsNeeded(s);
            if (g != -1) {
                if (g > 1 && g - 2 >= own)
                    queue(409, 5);
                else if (g > 0 && g == own + 1)
                    queue(410, 5);
                // One more goal would level the aggregate, and the away
                // goals with it.
                int s0 = score(0), s1 = score(1);
                (s == 0 ? s0 : s1)++;
                // Example for side 0: first-leg goals 1 and 2, and 1-1 now. The goal would make it
                // 2-1, so the aggregate is 3 each, and 2 + 2 * 1 equals 2 + 2 * 1 as well, which
                // queues 411.
                const int f0 = MATCHSETUP_sides[0].firstLegGoals, f1 = MATCHSETUP_sides[1].firstLegGoals;
                if (leg() == 1 && P.firstLegGoals + own + 1 == theirs + O.firstLegGoals && s0 + 2 * f0 == f1 + 2 * s1)
                    queue(411, 5);
            }
        }
    }
    // 2. Qualifying places.
    if (kindA && (round == 1 || round == 2)) {
        // 99 means there are no qualifying places. The first two tests ignore the current score;
        // the later ones need the side to be level or behind. With q = 2 at 1-1, posIfWinB = 1 and
        // posIfDrawB = 2, and no earlier test matching, a win would be inside (2 <= 2) and a draw
        // outside (2 < 3), so 413 is queued.
        const int q = AIAUD_qualifyPlaces();
        if (q != 99) {
            if (q >= P.posIfLossB + 1)
                queue(414, 5);
            else if (q < P.posIfWinA + 1)
                queue(415, 5);
            else if (level && q < P.posIfDrawA + 1)
                queue(412, 5);
            else if ((diff == -1 && q >= P.posIfDrawB + 1) || (level && P.posIfWinB + 1 <= q && q < P.posIfDrawB + 1))
                queue(413, 5);
            else if (diff < 0 && P.posIfDrawA + 1 <= q && q < P.posIfLossA + 1)
                queue(412, 5);
        }
    }
    // 3. A league table.
    if (kindB) {
        const int T = P.teamsInTable;
        // These first three cases exclude the finer ones below, so a side matching one of them
        // gets a single level-5 line from the table.
        if (P.posIfLossB == 0) {
            queue(427, 5);
        } else if (P.posIfLossB == 1 && P.posIfDrawB == 1) {
            queue(428, 5);
        } else if (P.posIfDrawB + 1 == T) {
            queue(426, 5);
        } else {
            // The first of the bottom places, by the match's context kind.
            const int bottom = T - (options() ? OPTIONS_getContextKind(options()) : 0) + 1;
            // With 20 teams and a context kind of 3, bottom is 18. A level side that would be 18th
            // with a draw (posIfDrawB = 17) and 17th with a win (posIfWinB = 16) gets 419. Without
            // options bottom is 21, past the last place, and the line cannot come up.
            if (!AIAUD_inShootout() && ((diff == 0 && P.posIfDrawB + 1 >= bottom && P.posIfWinB + 1 < bottom) ||
                                        (diff < 0 && P.posIfLossB + 1 >= bottom && P.posIfDrawB + 1 < bottom)))
                queue(419, 5);
            // Remarks on first and second place are kept for sides already near the top: with 20
            // teams, 20 / 3 = 6 admits places 1 to 7. Several may be queued together. A level side
            // that is third with a draw (posIfDrawA = 2) and second with a win (posIfWinA = 1)
            // gets 420.
            if (T / 3 >= P.tablePosition - 1) {
                if (diff < 0 && P.posIfLossA + 1 > 1 && P.posIfDrawA == 0)
                    queue(422, 5);
                if (level && P.posIfDrawA + 1 > 1 && P.posIfWinA == 0)
                    queue(422, 5);
                if (diff < 0 && P.posIfLossA + 1 > 2 && P.posIfDrawA + 1 <= 2)
                    queue(420, 5);
                if (level && P.posIfDrawA + 1 > 2 && P.posIfWinA + 1 <= 2)
                    queue(420, 5);
            }
            if (level) {
                if (P.posIfWinB == 0 && P.posIfDrawB > 0)
                    queue(425, 5);
                if (P.posIfWinB == 1 && P.posIfDrawB > 1)
                    queue(424, 5);
            }
            if (diff == -1) {
                if (P.posIfLossB == 0 && P.posIfWinB > 0)
                    queue(425, 5);
                if (P.posIfLossB == 1 && P.posIfWinB > 1)
                    queue(424, 5);
            }
        }
    }
    // 4. The season.
    if (caller == FROM_MISS && loud && AIAUD_getLevelCount(5) == 0 && (kindB || (kindA && (round == 1 || round == 2)))) {
        // The first roll is drawn only in period 0, where 75 in 100 go to the season remark; if
        // its conditions then fail, nothing takes its place. The other cases roll again, and 25 in
        // 100 may get a line on the table place. Tenth of 20 is in the middle third and gets 354.
        const bool seasonFirst = AI_clock.periodIndex == 0 && RAND_get() % 100 < 75;
        if (seasonFirst) {
            if (diff < 0 && P.standingNote <= 10)
                AIAUD_seasonRemark(s, 5);
        } else if (RAND_get() % 100 > 74 && diff < 0 && P.teamsInTable > 5 && P.gamesPlayed > 3) {
            if (P.tablePosition == P.teamsInTable)
                queue(350, 5);
            else if (P.tablePosition == 1)
                queue(356, 5);
            else
                queue(tableThird(P) == 2 ? 352 : tableThird(P) == 1 ? 354 : 358, 5);
        }
    }
    // 5. The score.
    if (AIAUD_getLevelCount(5) == 0 && RAND_get() % 100 < (caller == FROM_NEAR_MISS ? 50u : 60u))
        return;
    // Reaching this point takes either a waiting level-5 line or a lucky roll. The roll is drawn
    // only when level 5 is empty, so a consequence already queued is not lost to chance here.
    queue(AIAUD_PAUSE_LINE, 3);
    if (!NARR_isLatePeriod()) {
        // A lead of exactly one goal has no line in the near-miss and loud-miss sets, while the
        // other two sets treat any lead alike. A loud miss at 1-1 gives 1338; at 2-1 it gives 0,
        // and then the level-5 lines are dropped below unless level 4 already holds something.
        int line = 0;
        if (AIAUD_isLateSecondHalf())
            line = diff == 0 ? 1332 : diff == -1 ? 1331 : diff < -1 ? 1334 : 1333;
        else if (caller == FROM_NEAR_MISS)
            line = diff == 0 ? 1329 : diff == -1 ? 1330 : diff < -1 ? 1328 : diff > 1 ? 1327 : 0;
        else if (!loud)
            line = diff == 0 ? 1340 : diff == -1 ? 1339 : diff < -1 ? 1342 : 1341;
        else
            line = diff == 0 ? 1338 : diff == -1 ? 1337 : diff < -1 ? 1336 : diff > 1 ? 1335 : 0;
        if (line)
            queue(line, 4);
    }
    // 6.
    if (AIAUD_getLevelCount(4) == 0)
        AIAUD_clearLevel(5);
}

void clearAttackTicks()
{
    // The remarks test the age of these ticks, such as now - S.attackTickB < 240. Zero makes that
    // age large once the match has run a while, so one attack is not remarked on twice. It
    // therefore has to run after those tests.
    S.attackTickA = S.attackTickB = 0;
    S.dribbleCount = 0;
    S.openGoalTick = 0;
}

// The shooter's miss class, from where the ball crossed the goal line.
int missClass(int k, int32_t *wide)
{
    // The class combines two measures. First comes the distance outside the post, judged more
    // strictly the closer and more central the kick was; 999 stands for between the posts. Then
    // comes the height. From close in, x = 300 is 99 outside and gives 1, and over the bar this
    // becomes 5. At x = 250 it is 49 outside, giving 0, or 4 over the bar. Classes 2 and 3 stay as
    // they are at any height.
    int32_t b = std::abs(BALL_state.outPoint.x);
    const int32_t sz = std::abs(S.kickStartPos[2]), sx = std::abs(S.kickStartPos[0]);
    const int32_t L2 = halfLength();
    const bool ownZone = AIAUD_inOwnZone(k) != 0;
    int m = 999;
    *wide = 0;
    if (b >= GOAL_HALF_WIDTH) {
        b -= GOAL_HALF_WIDTH;
        *wide = b;
        if (ownZone || sz < L2 - 576 || sx > GOAL_HALF_WIDTH) {
            // Further out the bands widen: the worst class starts at 129 outside the post from
            // close in, at 161 from this middle zone, and above 192 beyond it. From wider than the
            // box, or from the own zone, the result is just 0 or 1.
            if (ownZone || sz < L2 - 400 || sx > 480) {
                if (ownZone || sx > BOX_HALF_WIDTH)
                    m = (ownZone || sz > L2 - 288 ? b > 112 : b > 96) ? 1 : 0;
                else
                    m = b > 80 ? (b > 192 ? 2 : 1) : 0;
            } else {
                m = b > 64 ? (b < 161 ? 1 : 3) : 0;
            }
        } else {
            m = b > 64 ? (b < 129 ? 1 : 3) : 0;
        }
    }
    if (BALL_state.outPoint.y > CROSSBAR) {
        if (m == 0 || m == 999)
            m = 4;
        else if (m == 1)
            m = 5;
    } else if (m == 999) {
        m = 0;
    }
    return m;
}

} // namespace

// Fills the queues without speaking: the main line at level 1, remarks at 2, the pause at 3, the
// score at 4 and the consequences at 5. The caller clears the queues before and flushes them
// after, as AIAUD_onGoalKickAwarded does.
void AIAUD_missRemarks(int k)
{
    if (!AIAUD_isPlayer(k))
        return;
    // Ages are computed as now minus a stored tick in unsigned arithmetic, so a tick later than
    // now would read as very old rather than negative.
    const uint32_t now = AI_getFrameCount();
    const int side = AIAUD_teamOf(k), other = side ^ 1;
    // 1.
    S.missRun = side == S.missSide ? S.missRun + 1 : 1;
    // Replaced only after missRun has compared it with the current side. Misses by sides 0, 0 and
    // 1 thus end with runs of 2 and then 1.
    S.missSide = side;
    AIAUD_missCrowd();
    // 2.
    const WorldPos start{S.kickStartPos[0], S.kickStartPos[1], S.kickStartPos[2]};
    const WorldPos goal{0, 0, AIAUD_sideOf(k) == 0 ? halfLength() : -halfLength()};
    GeomVector v;
    const int32_t D = GEOM_vectorApprox(&start, &goal, &v);
    // 3.
    int32_t wide = 0;
    const int m = missClass(k, &wide);
    S.missClass = m;
    const int32_t height = BALL_state.outPoint.y;
    const int state = NARR_getState();
    const bool setPiece = S.kickKind == 5 || S.kickKind == 6;
    // 4.-5. The crowd and the main line.
    int line;
    if (m == 4) {
        // Over the bar, heights from 135 to 166 count as close: the player gains a point and the
        // crowd gives reaction 8. Anything higher gets reaction 7 and no points.
        if (height > 166) {
            AIAUD_crowdReaction(7);
        } else {
            NARR_addPoints(1, 0, k);
            AIAUD_fadeCrowdEvents(120);
            AIAUD_crowdReaction(8);
        }
        // The order sets the priority: the kind of chance comes before the set piece, and the set
        // piece before the distance.
        if (state == 1 || (BALL_state.lastKicker == S.lastKicker && S.kickKind == 4))
            line = 1316;
        else if (setPiece)
            line = 1347;
        else if (D >= 1920 && state != 2)
            line = 1326;
        else
            line = height > 166 ? 1344 : 1324;
    } else if (m == 5) {
        NARR_addPoints(-3, 0, k);
        AIAUD_crowdReaction(7);
        line = setPiece ? 1347 : D < 1920 || state == 2 ? 1318 : 1326;
    } else {
        if (m == 0) {
            NARR_addPoints(1, 0, k);
            AIAUD_fadeCrowdEvents(120);
            AIAUD_crowdReaction(8);
        } else if (m == 1) {
            NARR_addPoints(-1, 0, k);
            AIAUD_crowdReaction(8);
        } else {
            NARR_addPoints(-3, 0, k);
            AIAUD_crowdReaction(7);
        }
        if (state == 1)
            line = 1317;
        else if (setPiece)
            line = 1347;
        else if (D < 1920 || state == 2)
            line = m == 0 ? 1325 : m == 1 ? 1346 : 1345;
        else
            line = 1326;
    }
    queue(line);
    // 6. Only a loud miss goes on while the commentator speaks.
    const bool loud = m == 0 || (m == 4 && height <= 166);
    // A poor miss during speech gives up its commentary, including the main line queued just
    // above, unless the last line was 1550 or 1551. The crowd reaction and the points have already
    // been applied and stay.
    if (S.speechBusy && !loud && S.lastLineId != 1550 && S.lastLineId != 1551) {
        AIAUD_clearQueues();
        return;
    }
    // 7. Remarks at level 2.
    const bool oneOnOne = now - S.attackTickB < 240;
    // f holds back many of the remarks below. Class 4 is above 1 too, so a shot just over the bar
    // sets it; only classes 0 and 1 without a recent attackTickB leave it clear.
    const bool f = oneOnOne || m > 1;
    const int32_t *c = AIAUD_readCounters(k);
    const int total = c[0] + c[1] + c[2];
    const int32_t sz = std::abs(S.kickStartPos[2]), sx = std::abs(S.kickStartPos[0]);
    if (m == 3)
        queue(391, 2);
    else if (m == 2)
        queue(D < 1921 ? 382 : 391, 2);
    if (f && AI_players[k].stamina < 35.0f)
        queue(384, 2);
    if (oneOnOne)
        queue(398, 2);
    else if (D < 1920 && m == 0)
        queue(390, 2);
    if (AIAUD_ballSpeed() >= (33 << 16) && state != 1)
        queue(392, 2);
    if (AI_players[k].flags & PLAYERFLAG_INJURED)
        queue(393, 2);
    if (AI_clock.periodIndex == 0) {
        if (!f && total == 1)
            queue(387, 2);
        if (AIAUD_teamShots(side) == 1)
            queue(AIAUD_teamShots(other) > 0 ? 385 : 386, 2);
    }
    if (RULES_block.advantagePending)
        queue(379, 2);
    if (k == S.lastCarrier) {
        // attackTickB takes precedence over attackTickA, and that over saveTickC. With B 300 ticks
        // old and A 100 ticks old, 388 is queued.
        if (now - S.attackTickB > 239) {
            if (now - S.attackTickA < 240)
                queue(388, 2);
            else if (!f && now - S.saveTickC < 360)
                queue(380, 2);
        } else {
            queue(398, 2);
        }
    }
    if (now - S.saveTickB < 360 && wide > 128)
        queue(381, 2);
    if (now - S.playTick < 300)
        queue(395, 2);
    if (state == 3)
        queue(389, 2);
    if (now - S.lastSaveTick < 360)
        queue(394, 2);
    if (score(side) == 0 && STATS_match.teams[other].shotsOnTarget == 0 && AIAUD_teamShots(side) > 1)
        queue(396, 2);
    if (c[2] == total && total > 2)
        queue(399, 2);
    if (c[1] == 0 && total > 4 && !f)
        queue(400, 2);
    if (D < 1920) {
        // Two separate ladders follow, one on c[2] and one on c[1], each adding at most one line.
        // With c[2] = 4 and c[1] = 2, both 403 and 406 become candidates. The low c[2] counts are
        // passed over late in the second half.
        const bool lateHalf = AIAUD_isLateSecondHalf() != 0;
        if (c[2] >= 8)
            queue(404, 2);
        else if (c[2] >= 4)
            queue(403, 2);
        else if (c[2] == 2 && !lateHalf)
            queue(402, 2);
        else if (c[2] == 1 && total > 1 && !f && !lateHalf)
            queue(401, 2);
        if (c[1] >= 6 && !f)
            queue(408, 2);
        else if (c[1] >= 3 && !f)
            queue(407, 2);
        else if (c[1] == 2)
            queue(406, 2);
        else if (c[1] == 1)
            queue(405, 2);
    }
    if (sz >= halfLength() - 288 && sx >= 560 && !f)
        queue(429, 2);
    const int own = score(side), theirs = score(other);
    // A run of misses is not held against a side that is winning easily: at 5-2 (5 > 4 and 5 > 4)
    // the line is left out, at 5-3 (5 > 6 fails) it is queued.
    if (S.missRun > 1 && !(own > 2 * theirs && own > 4))
        queue(431, 2);
    const GameOptions *g = options();
    if (g && OPTIONS_getMatchWeather(g) == 1) {
        // In this weather the remarks on the ball's height are not considered, and their random
        // number is not drawn.
        if (!f)
            queue(AI_clock.periodIndex == 0 ? 433 : 432, 2);
    } else if (RAND_get() % 100 < 25 && S.ballPeak > 159) {
        if (D >= 480 && D < 1680)
            queue(434, 2);
        else if (D >= 1680 && !f)
            queue(435, 2);
    }
    // 8.
    clearAttackTicks();
    // At 0-0 the score and consequence lines are skipped, so levels 3 to 5 receive nothing from
    // here.
    if (own == 0 && theirs == 0)
        return;
    consequences(side, FROM_MISS, loud);
}

// Adds remarks from level 2 upward to whatever is queued. It chooses no main line and neither
// clears nor flushes, so those steps belong to the caller.
void AIAUD_nearMissRemarks(int k)
{
    if (!AIAUD_isPlayer(k))
        return;
    const uint32_t now = AI_getFrameCount();
    const int side = AIAUD_teamOf(k), other = side ^ 1;
    const int32_t *c = AIAUD_readCounters(k);
    const int total = c[0] + c[1] + c[2];
    if (AI_players[k].flags & PLAYERFLAG_INJURED)
        queue(393, 2);
    if (k == S.lastCarrier) {
        if (now - S.attackTickB <= 239)
            queue(398, 2);
        else if (now - S.attackTickA <= 239)
            queue(388, 2);
        else if (now - S.saveTickC < 360)
            queue(380, 2);
    }
    if (now - S.lastSaveTick < 360)
        queue(394, 2);
    if (score(side) == 0 && STATS_match.teams[other].shotsOnTarget == 0 && AIAUD_teamShots(side) > 1)
        queue(396, 2);
    if (now - S.playTick < 300)
        queue(395, 2);
    if (c[1] == 0 && total > 4)
        queue(400, 2);
    // kickStartPos describes a kick, not a player, so it is used only when k was the last to kick
    // the ball.
    if (k == BALL_state.lastKicker && std::abs(S.kickStartPos[2]) >= halfLength() - 288 &&
        std::abs(S.kickStartPos[0]) >= 560)
        queue(429, 2);
    clearAttackTicks();
    if (score(0) == 0 && score(1) == 0)
        return;
    // As a near miss this skips the season part, takes its own set of score lines and has a 50 in
    // 100 chance of stopping when level 5 is empty.
    consequences(side, FROM_NEAR_MISS, false);
}

void AIAUD_onGoalKickAwarded()
{
    const uint32_t now = AI_getFrameCount();
    const WorldPos &out = BALL_state.outPoint;
    // The goal kick belongs to the defenders of this end, so the count goes to the other team.
    const int attacker = attackerOfEnd(out.z);
    // 1.
    AIAUD_sides[attacker ^ 1].goalKicks++;
    const bool betweenPosts = std::abs(out.x) < GOAL_HALF_WIDTH;
    // 2.
    if (S.shotPending && betweenPosts) {
        AIAUD_requestLine(1421, 0);
        S.shotPending = 0;
        return;
    }
    // 3. A frame strike has been commented.
    const int c = NARR_state.situation;
    // Cleared before the return below as well, so that a pending shot cannot be carried over to
    // the next goal kick.
    S.shotPending = 0;
    if (c == 1 || c == 2)
        return;
    const int state = NARR_getState();
    if (!AIAUD_inShootout()) {
        // 4.
        if (goalLineEventAhead()) {
            AIAUD_requestLine(1398, 0);
            return;
        }
        const int k = BALL_state.lastKicker;
        bool shot = !AIAUD_isPlayer(BALL_getHolder()) && AIAUD_isPlayer(k) && AIAUD_teamOf(k) == attacker &&
                    state != 5 && k == S.lastKicker && S.kickKind != 12 && !AIAUD_isKeeper(k) &&
                    !AIAUD_inOwnHalf(k) && std::abs(out.x) < BOX_HALF_WIDTH && NARR_state.groundTicks <= 120;
        if (shot) {
            // States 2 and 7 rule out a shot, and state 4 needs no speed. The others need at least
            // 0x40001, one more than 4 << 16, so a ball rolling out slowly is not called a miss.
            if (state == 2 || state == 7)
                shot = false;
            else if (state != 4)
                shot = AIAUD_ballSpeed() >= 0x40001;
        }
        if (shot && !NARR_state.shotFlag && state != 3) {
            if (std::abs(out.x) >= 480)
                shot = false;
            else if (!AIAUD_inOwnZone(k) && std::abs(S.kickStartPos[0]) > BOX_HALF_WIDTH)
                shot = false;
        }
        if (!shot) {
            AIAUD_requestLine(1398, 0);
            return;
        }
        // Shortly after a save nothing is said, not even the goal-kick line, and the queues are
        // left alone.
        if (now - S.lastSaveTick < 60)
            return;
        AIAUD_countB(k);
        AIAUD_clearQueues();
        // State 4 bypasses the long list of remarks. It costs the same 15 points and uses the same
        // two lines as a missed kick in the shoot-out below.
        if (state == 4) {
            AIAUD_missCrowd();
            AIAUD_fadeCrowdEvents(120);
            AIAUD_crowdReaction(7);
            NARR_addPoints(-15, 0, k);
            queue(betweenPosts && out.y > CROSSBAR ? 1460 : 1464);
        } else {
            AIAUD_missRemarks(k);
        }
        AIAUD_flushQueues(0);
        return;
    }
    // 5. The shoot-out.
    if (c == 3)
        return;
    if (!AIAUD_isPlayer(BALL_getHolder()) && AIAUD_isKeeper(BALL_state.lastKicker))
        return;
    const int k = AIAUD_isPlayer(S.lastKicker) ? S.lastKicker : S.prevKicker;
    NARR_addPoints(-15, 0, k);
    AIAUD_missCrowd();
    // On a kick that may decide the shoot-out, only the reason is stored, and only if none is
    // there yet; 3 is the value byDecider and AIAUD_shootoutFinalLine read as a miss. The
    // commentary is left to them, so nothing is spoken here.
    if (RULES_getShootoutFlags() & DECIDING_KICK) {
        if (!S.shootoutDecider)
            S.shootoutDecider = 3;
        return;
    }
    AIAUD_crowdReaction(7);
    AIAUD_clearQueues();
    // Both lines of a case go to level 1, so the flush speaks one of the two. Over the bar offers
    // 1460 or 459, wide offers 1464 or 458, and a ball between the posts and under the bar has
    // 1464 alone.
    if (betweenPosts && out.y > CROSSBAR) {
        queue(1460);
        queue(459);
    } else if (betweenPosts) {
        queue(1464);
    } else {
        queue(1464);
        queue(458);
    }
    AIAUD_flushQueues(0);
}

void AIAUD_onThrowInAwarded()
{
    AIAUD_clearQueues();
    // The player who put the ball out is looked for in order of certainty: the holder, the ball's
    // last kicker, then the last kicker the commentary recorded. All three can fail, and the code
    // below allows for that.
    int p = BALL_getHolder();
    if (!AIAUD_isPlayer(p))
        p = BALL_state.lastKicker;
    if (!AIAUD_isPlayer(p))
        p = S.lastKicker;
    const int state = NARR_getState();
    if (state == 8) {
        queue(1401);
        AIAUD_flushQueues(0);
        return;
    }
    if (AIAUD_isPlayer(p)) {
        const int t = TEAM_findNearestToBall(AIAUD_teamOf(p) ^ 1, -1);
        const int32_t z = AIAUD_playerPos(p)->z;
        const bool attackingHalf = AIAUD_sideOf(p) == 0 ? z > 0 : z < 0;
        // Marks a player who lost the ball deep in attack with an opponent within 320 of it. He
        // gets the points, and state 7 is set, which AIAUD_onGoalKickAwarded takes as a sign that
        // the ball was no shot.
        if (attackingHalf && std::abs(z) > PITCH_geometry.boxLineZ - 320 && state != 3 && AIAUD_isPlayer(t)) {
            GeomVector v;
            if (GEOM_vectorApprox(AIAUD_playerPos(t), &BALL_state.pos, &v) <= 320) {
                NARR_addPoints(2, 1, p);
                queue(730);
                NARR_setState(7);
                AIAUD_flushQueues(0);
                return;
            }
        }
    }
    // Deep in the half of the side given the throw: toward its own goal
    // from 80 short of its penalty-area line.
    const int awarded = AIAUD_isPlayer(p) ? AIAUD_teamOf(p) ^ 1 : AI_state.restartTeam & 1;
    const int32_t outZ = BALL_state.outPoint.z;
    // Side 0 defends the end with negative z. If halfLength were 3000, the limit would be 3000 -
    // 944 = 2056, so side 0 throwing at z = -2100 would get 1417 and at z = 2100 would get 1415.
    const bool ownEnd = (AI_teams[awarded].side & 1) == 0 ? outZ < 0 : outZ > 0;
    const bool deep = std::abs(outZ) >= halfLength() - 864 - 80 && ownEnd;
    queue(deep ? 1417 : 1415);
    AIAUD_flushQueues(0);
}

int AIAUD_cornerLine()
{
    // Early in the first half 1378 takes precedence over the save. After a plain save, 540 needs
    // an outfield player as the last kicker; otherwise the ordinary 1376 is used.
    if (AIAUD_isEarlyFirstHalf())
        AIAUD_requestLine(1378, 0);
    else if (S.plainSaveFlag)
        AIAUD_requestLine(AIAUD_isPlayer(S.lastKicker) && !AIAUD_isKeeper(S.lastKicker) ? 540 : 1376, 0);
    else
        AIAUD_requestLine(1376, 0);
    // Cleared whichever line was chosen, so one save colours one corner at most. The 1 returned
    // does not tell whether the line passed the gate.
    S.plainSaveFlag = 0;
    return 1;
}
