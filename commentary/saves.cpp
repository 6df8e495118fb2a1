// Goalkeeper save analysis (see saves.h).
#include "commentary/saves.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/ambience.h"
#include "commentary/context.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "commentary/shots.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>

namespace {

// A save is judged from notes that earlier play left here, such as the last kicker, the kind of
// kick and the attack ticks. AIAUD_onKeeperSave must read them before its closing step clears
// them.
AiaudState &S = AIAUD_state;

// The save count and the clear-shot flag at the previous save; kept for
// the program.
int32_t prevSaveCount;
int32_t prevSaveClear;

void queue(int line, int level = 1)
{
    AIAUD_queueLine(line, level);
}

int score(int team)
{
    return STATS_match.score[team & 1];
}

int saves(int team)
{
    return STATS_match.teams[team & 1].saves;
}

// A shoot-out kick has its own play state; without the second test its saves would be dropped.
bool inPlay()
{
    return AI_state.playState == PLAYSTATE_IN_PLAY || AI_state.playState == PLAYSTATE_SHOOTOUT_TAKEN;
}

void saveSoundByType(int type)
{
    const WorldPos *ball = &BALL_state.pos;
    switch (type) {
    case 2:
    case 4: AIAUD_playAt(ball, 3); break;
    case 6: AIAUD_playAt(ball, 19); break;
    case 7: AIAUD_playAt(ball, 4); break;
    case 8:
    case 9:
    case 10:
    case 11: AIAUD_playAt(ball, 33); break;
    case 0:
    case 1:
    case 3:
    case 5: AIAUD_saveSound(ball); break;
    default: break;
    }
}

// What the analysis found, for the remarks after the main line.
struct Save {
    // G is the keeper and S the shooter; type, a and b are the arguments of AIAUD_onKeeperSave as
    // given.
    int G, S, type, a, b;
    int f;       // the keeper's side's saves
    // cross is kick kind 4 from the attacking third; clear is a loose ball with no path mark
    // ahead; worth lets the later remarks follow; credited tells that the shot was scored;
    // pointsLine is set by a type 2 or 7 save with a = 0.
    bool cross, worth, credited, clear, longRange, pointsLine;
    int holder;
};

// The standings remark at level 5 (a goal has been scored).
void standings(const Save &v)
{
    const int gTeam = AIAUD_teamOf(v.G), sTeam = gTeam ^ 1;
    const int d = score(gTeam) - score(sTeam);
    const MatchTeam &P = MATCHSETUP_sides[gTeam];
    const GameOptions *g = OPTIONS_getCurrent();
    const bool level = d == 0 && !AIAUD_inShootout();
    if (AIAUD_isCompetitionKindA()) {
        const int round = g ? OPTIONS_getRoundKind(g) : 0;
        if (round == 1 || round == 2) {
            const int q = AIAUD_qualifyPlaces();
            if (q == 99)
                return;
            if (P.posIfLossB + 1 <= q)
                queue(564, 5);
            else if (P.posIfWinA + 1 > q)
                queue(565, 5);
            else if (level && P.posIfDrawB + 1 <= q)
                queue(563, 5);
            else if (d == 1 && P.posIfWinB + 1 <= q && q < P.posIfDrawB + 1)
                queue(563, 5);
            else if (d == 1 && P.posIfDrawA + 1 > q)
                queue(562, 5);
            else if (d != 1 && level && P.posIfDrawA + 1 <= q && P.posIfLossA + 1 > q)
                queue(562, 5);
            return;
        }
        const MatchTeam &O = MATCHSETUP_sides[sTeam];
        const int leg = g ? OPTIONS_getLeg(g) : 0;
        if (AI_clock.periodIndex == 0 && leg == 1 && d >= 0) {
            queue(P.firstLegGoals < O.firstLegGoals ? 569 : P.firstLegGoals > O.firstLegGoals ? 571 : 570, 5);
            return;
        }
        const int need = AIAUD_goalsNeeded(gTeam);
        if (need == -1)
            return;
        if (score(gTeam) == need)
            queue(567, 5);
        else if (need >= 1 && score(gTeam) == need - 1)
            queue(566, 5);
        const MatchTeam &s0 = MATCHSETUP_sides[0], &s1 = MATCHSETUP_sides[1];
        // The keeper's side must be one goal short over both legs, with side 0's first-leg goals
        // and side 1's goals now weighed twice. First leg 2-2 and 0-1 now give 2 + 0 + 1 == 2 + 1
        // and 0 + 4 == 2 + 2, which fits for side 0's keeper.
        if (leg == 1 && P.firstLegGoals + score(gTeam) + 1 == O.firstLegGoals + score(sTeam) &&
            score(0) + 2 * s0.firstLegGoals == s1.firstLegGoals + 2 * score(1))
            queue(568, 5);
        return;
    }
    if (!AIAUD_isCompetitionKindB())
        return;
    const int T = P.teamsInTable;
    const int c = g ? OPTIONS_getContextKind(g) : 0;
    const int r = P.posIfLossB + 1;
    // Three fixed outcomes end the function at once; the checks after them are independent, so
    // several lines may be queued at level 5.
    if (r == 1) {
        queue(573, 5);
        return;
    }
    if (r == 2 && P.posIfWinA + 1 == 2) {
        queue(574, 5);
        return;
    }
    if (P.posIfWinA + 1 == T) {
        queue(572, 5);
        return;
    }
    const int h = P.tablePosition - 1;
    const int bottom = T - c + 1;
    if (h > T / 2) {
        if ((level && P.posIfDrawB + 1 < bottom && bottom <= r) ||
            (d == 1 && P.posIfWinB + 1 < bottom && bottom <= P.posIfDrawB + 1))
            queue(575, 5);
    }
    if (h <= T / 3) {
        if ((level && P.posIfDrawA + 1 == 1 && P.posIfLossA + 1 >= 2) ||
            (d == 1 && P.posIfWinA + 1 == 1 && P.posIfDrawA + 1 >= 2))
            queue(577, 5);
        if ((level && P.posIfDrawA + 1 <= 2 && 2 < P.posIfLossA + 1) ||
            (d == 1 && P.posIfWinA + 1 <= 2 && 2 < P.posIfDrawA + 1))
            queue(576, 5);
    }
    if (level) {
        if (P.posIfDrawB + 1 == 1 && 1 < P.posIfLossB + 1)
            queue(581, 5);
        if (P.posIfDrawB + 1 == 2 && 2 < P.posIfLossB + 1)
            queue(580, 5);
    }
    if (d == 1) {
        if (P.posIfWinB + 1 == 1 && 1 < P.posIfDrawB + 1)
            queue(581, 5);
        if (P.posIfWinB + 1 == 2 && 2 < P.posIfDrawB + 1)
            queue(580, 5);
    }
}

// The score and time remark at level 4 behind the pause line.
void scoreRemark(const Save &v)
{
    const int gTeam = AIAUD_teamOf(v.G);
    const int d = score(gTeam) - score(gTeam ^ 1);
    // standings must have run before this: a remark at level 5 gets past the random draws, while
    // without one half of the calls end here.
    const bool standing = AIAUD_getLevelCount(5) > 0;
    if (!standing && RAND_get() % 100 >= 50)
        return;
    queue(AIAUD_PAUSE_LINE, 3);
    if (AIAUD_isLate()) {
        if (d == 0)
            queue(1626, 4);
        else if (d == -1)
            queue(1622, 4);
        else if (d < -1)
            queue(1623, 4);
        else if (d == 1)
            queue(1624, 4);
        else if (v.f >= 3)
            queue(1625, 4);
        return;
    }
    // Without a standings remark this is the second draw, so outside the late phase about one call
    // in four gets a score line.
    if (AIAUD_isEarlyFirstHalf() || (!standing && RAND_get() % 100 >= 50))
        return;
    if (d == 0)
        queue(1631, 4);
    else if (d == -1)
        queue(1628, 4);
    else if (d < -1)
        queue(1627, 4);
    else if (d == 1)
        queue(1629, 4);
    else if (v.f >= 3)
        queue(1630, 4);
}

// The context remarks at level 2.
void context(const Save &v)
{
    // The groups are tested one after another, so a single save may queue several lines at level
    // 2; within an else chain the first hit wins.
    const uint32_t now = AI_getFrameCount();
    const int gTeam = AIAUD_teamOf(v.G), sTeam = gTeam ^ 1;
    const int32_t *c = AIAUD_readCounters(v.S);
    const uint32_t period = AI_clock.periodIndex;
    const bool early = AIAUD_isEarlyFirstHalf() != 0;
    if (S.saveRun == 2)
        queue(587, 2);
    else if (S.saveRun == 3)
        queue(588, 2);
    else if (S.saveRun > 3)
        queue(589, 2);
    if (c[2] > 3 && c[0] == 0)
        queue(557, 2);
    if (c[0] >= 3)
        queue(c[0] == 3 ? 558 : c[0] == 4 ? 559 : c[0] == 5 ? 560 : 561, 2);
    if (AIAUD_teamShots(sTeam) == 1)
        queue(period == 0 ? (early ? 542 : 541) : 543, 2);
    // Both counts must be at 1. AIAUD_onKeeperSave raises sideSaves before its tests, so an
    // earlier save that the analysis then dismissed also rules this out.
    if (v.f == 1 && AIAUD_sides[gTeam].sideSaves == 1) {
        if (score(sTeam) > 0)
            queue(544, 2);
        else
            queue(period == 0 ? (early ? 546 : 545) : 547, 2);
    }
    if (period == 0 && AI_clock.periodSeconds < 20)
        queue(583, 2);
    else if (period >= 1 && AIAUD_playerShots(v.S) == 1 && !AIAUD_isLate())
        queue(556, 2);
    if (now - S.attackTickA < 240 || now - S.attackTickB < 240)
        queue(548, 2);
    if (now - S.playTick < 300)
        queue(550, 2);
    const int onG = AI_teams[gTeam].playerCount, onS = AI_teams[sTeam].playerCount;
    if (onG < onS)
        queue(551, 2);
    else if (onG > onS)
        queue(552, 2);
    const int s = score(sTeam);
    if (s > 1 && v.f > 3 * s)
        queue(553, 2);
    // The kick started close to the goal line and far out to the side: within 288 of the line and
    // at least 560 from the middle.
    if (v.S == S.lastKicker && std::abs(S.kickStartPos[2]) >= PITCH_geometry.halfLength - 288 &&
        std::abs(S.kickStartPos[0]) >= 480 + 80)
        queue(584, 2);
    if (AIAUD_readCounters(v.G)[3] == 0) {
        if (s > v.f && s >= 4)
            queue(582, 2);
        else if (s > score(gTeam) && v.f > saves(sTeam) && v.f >= 5)
            queue(554, 2);
        else if (score(gTeam) > s && v.f > saves(sTeam) && v.f >= 5)
            queue(555, 2);
    }
    if (v.a != 0 && v.type != 7 && v.holder == v.G)
        queue(549, 2);
    // For a keeper with three saves or more and no goal against him; neither adds that his own
    // side has not scored and the other side's count of saves is not 0.
    if (v.f > 2 && s == 0) {
        const bool neither = score(gTeam) == 0 && saves(sTeam) != 0;
        if (period >= 1)
            queue(neither ? 536 : 538, 2);
        else if (!early)
            queue(neither ? 537 : 539, 2);
    }
}

} // namespace

// Finds the shooter, sorts out balls that are no real save, then queues the main line and the
// remarks and flushes them together. A return inside the switch means that the type does not fit
// where the ball is: the credit and the save count already stand, but the queues stay empty, and
// lastSaveTick and the attack notes are left as they were.
void AIAUD_onKeeperSave(int32_t G, int32_t type, int32_t a, int32_t b)
{
    // 1.
    if (!AIAUD_isPlayer(G))
        return;
    const uint32_t now = AI_getFrameCount();
    const int gTeam = AIAUD_teamOf(G);
    S.nearMissNote = 0;
    S.longPassTick = 0;
    S.plainSaveFlag = 0;
    AIAUD_sides[gTeam].sideSaves++;
    // 2.
    saveSoundByType(type);
    // 3.
    if (S.scoringSide != 2 || !inPlay())
        return;
    // 4. The shooter.
    int shooter = BALL_state.prevHolder;
    // When the last holder is missing or is the keeper himself, the other side's last kicker
    // stands in.
    if (!AIAUD_isPlayer(shooter) || shooter == G)
        shooter = BALL_state.teamLastKicker[gTeam ^ 1];
    if (!AIAUD_isPlayer(shooter))
        return;
    // 5. A team-mate's ball: a back pass the keeper had to save.
    if (AIAUD_teamMates(G, shooter)) {
        // A team-mate's ball gets the line when it was kick kind 2 from outside the area to a
        // keeper inside it, and not from the last tackler; type 9 needs only the kicker outside.
        // Either way the analysis ends here.
        const bool backPass = S.kickKind == 2 && AIAUD_inPenaltyArea(G) && !AIAUD_inPenaltyArea(shooter) &&
                              shooter != S.tackler;
        if (backPass || (type == 9 && !AIAUD_inPenaltyArea(shooter)))
            AIAUD_requestLine(1427, 0);
        return;
    }
    // 6.
    const int holder = BALL_getHolder();
    const int prevState = NARR_getPrevState();
    // The keeper had the ball already and is only gathering it again, which is no new save.
    if (BALL_state.prevHolder == G && (holder == G || BALL_state.prevHolder2 == G))
        return;
    if ((BALL_state.flags & BALLFLAG_GOAL) || (!AIAUD_isPlayer(holder) && AIAUD_pathMarkAhead(1)) ||
        prevState == 7 || (AIAUD_isKeeper(shooter) && (prevState == 8 || prevState == 9)))
        return;
    // 7.
    AIAUD_saveCrowd();
    // 8. The shoot-out.
    if (AIAUD_inShootout() || prevState == 4) {
        // This path returns before the run count, so it leaves prevSaveCount, saveRun and
        // lastSaveTick alone.
        NARR_addPoints(10, 1, G);
        AIAUD_countC(shooter);
        AIAUD_shootoutSaveRemark(G, a, 0);
        return;
    }
    // 9.
    if (AI_teams[gTeam].slots[ROLE_KEEPER] != G)
        return;
    // 10. Saves in a run: the side's first save starts one.
    Save v{};
    v.G = G;
    v.S = shooter;
    v.type = type;
    v.a = a;
    v.b = b;
    v.holder = holder;
    v.f = saves(gTeam);
    // A run moves only when the keeper's side has exactly one save more than the count kept from
    // the last call that got this far. From 2 to 3 saves after 200 ticks lifts a run of 1 to 2;
    // after 420 ticks or more it starts again at 1.
    if (v.f >= 1 && v.f == prevSaveCount + 1)
        S.saveRun = now - S.lastSaveTick >= 420 ? 1 : S.saveRun + 1;
    prevSaveCount = v.f;
    // 11. A cross from the attacking third: the chance test is spent.
    const bool aimed = NARR_state.shotFlag != 0;
    const int k = S.lastKicker;
    if (AIAUD_isPlayer(k) && AIAUD_inAttackingThird(k) && S.kickKind >= 3 && S.kickKind <= 6) {
        // aimed has to be read before this call, which may change the flag that the credit test
        // below relies on.
        NARR_setShotFlag(k);
        v.cross = S.kickKind == 4;
    }
    // 12. Worth a remark, and the credit.
    v.worth = true;
    // Kick kind 3 is credited even when not aimed, other kinds need the shot flag, and previous
    // state 2 rules out both.
    if (prevState == 2 || (S.kickKind != 3 && !aimed)) {
        v.worth = false;
    } else {
        NARR_scoreShot(type, shooter, G, a);
        AIAUD_countC(shooter);
        v.credited = true;
    }
    // 13.
    v.clear = !AIAUD_isPlayer(holder) && !AIAUD_pathMarkAhead(2);
    // Drops older lines, so the level counts read further down speak only of this save.
    AIAUD_clearQueues();

    // The main line by type (a branch that needs the ball loose or in the
    // keeper's hands stops otherwise).
    const bool loose = !AIAUD_isPlayer(holder), held = holder == G;
    const bool crossed = AIAUD_isPlayer(k) && AIAUD_crossTest(shooter, G);
    bool afterLine = false;
    switch (type) {
    case 5:
        if (!loose || now - S.lastSaveTick < 30)
            return;
        queue(prevState == 3 ? 1595 : v.cross ? 1608 : 1617);
        break;
    case 6:
        if (!loose)
            return;
        queue(prevState == 3 ? 1595 : 1632);
        break;
    case 8: {
        if (!held)
            return;
        // The limit of 160 is mirrored for the two directions of play: a start at -100 passes for
        // side 1, as one at 100 does for the other.
        const bool short160 = AIAUD_sideOf(shooter) == 1 ? S.holderStartZ > -160 : S.holderStartZ < 160;
        if (shooter == S.lastCarrier && short160)
            queue(1642);
        queue(1641);
        v.worth = false;
        break;
    }
    case 10:
        if (!held)
            return;
        if (crossed)
            queue(1589);
        else if ((NARR_state.situation >= 1 && NARR_state.situation <= 4) || BALL_state.prevHolder == G ||
                 ACTOR_getAnim(AI_players[G].actor) == 463)
            queue(1621);
        else
            queue(1250);
        v.worth = false;
        break;
    default: {
        // 1. From long range.
        if (shooter == k && AIAUD_goalDistance(shooter) >= 1824 && prevState != 2 && prevState != 5 && !crossed) {
            queue(a == 2 ? 1620 : type == 2 || type == 7 ? 1619 : 1620);
            v.longRange = true;
            afterLine = true;
            break;
        }
        // 2. Set-piece balls, uncredited saves and crosses.
        if (prevState == 2 || !v.credited || crossed) {
            if (type == 2 || type == 4) {
                if (!held)
                    return;
                if (prevState == 2) {
                    queue(1577);
                } else if (crossed) {
                    queue(1604);
                    const int32_t sx = AIAUD_playerPos(shooter)->x;
                    // The sign of x is turned with the keeper's end; a shooter exactly on x = 0
                    // gets neither line.
                    if ((gTeam == 0 && sx < 0) || (gTeam == 1 && sx > 0))
                        queue(1605);
                    else if (sx != 0)
                        queue(1606);
                } else {
                    queue(1580);
                }
            } else if (type == 0 || type == 1 || type == 3) {
                if (!loose)
                    return;
                queue(prevState == 2 ? 1638 : 1618);
            }
            break;
        }
        // 3. By type.
        switch (type) {
        case 0:
            if (!loose)
                return;
            if (prevState == 3) {
                queue(1603);
            } else if (v.cross) {
                queue(1613);
            } else {
                if (v.clear)
                    queue(1645);
                queue(1643);
            }
            break;
        case 1:
            if (!loose)
                return;
            if (prevState == 3) {
                queue(1602);
            } else if (v.cross) {
                queue(1612);
            } else {
                if (v.clear)
                    queue(1637);
                queue(1633);
            }
            break;
        case 2:
        case 7:
            if (!held)
                return;
            if (a == 0) {
                if (type == 7)
                    queue(1639);
                else
                    queue(v.cross ? 1609 : prevState == 3 ? 1596 : 1640);
                // Leaves out the save-run line below, and later the context, standings and score
                // remarks.
                v.pointsLine = true;
            } else {
                if (a == 2)
                    queue(v.cross ? 1611 : prevState == 3 ? 1599 : 1615);
                else
                    queue(v.cross ? 1610 : prevState == 3 ? 1599 : 1614);
                if (type == 7)
                    queue(1639);
            }
            break;
        case 3:
            if (!loose)
                return;
            queue(b ? 1586 : 1587);
            if (v.clear)
                queue(1588);
            if (v.cross)
                queue(1612);
            queue(1584);
            break;
        case 4:
            if (!held)
                return;
            queue(b ? 1582 : 1583);
            queue(1581);
            break;
        default: break;
        }
        // 4. A hard shot.
        if (!v.cross && AIAUD_ballSpeed() >= (27 << 16) && prevState != 3 && a >= 1)
            queue(1616);
        // 5.
        afterLine = v.pointsLine;
        break;
    }
    }
    // Save runs.
    if (!afterLine && S.saveRun >= 2 && now - S.lastSaveTick < 300 && prevSaveClear) {
        // The previous save must have been clear as well and less than 300 ticks ago;
        // prevSaveClear is therefore overwritten only after this test.
        if (v.clear)
            queue(1575);
        else if (held && S.saveRun == 2 && type != 8 && type != 10)
            queue(1576);
    }
    // After the line.
    prevSaveClear = v.clear ? 1 : 0;
    if (shooter == k && !v.cross && type != 8 && type != 10) {
        if (AIAUD_goalDistance(shooter) <= 720 && v.credited) {
            if (loose)
                queue(1579);
            else if (held)
                queue(1578);
        }
        if (!v.longRange && !v.pointsLine && held && (S.kickKind == 5 || S.kickKind == 6))
            queue(1607);
    }
    // Unless the keeper holds the ball or a path mark lies ahead, the longer remarks are left out,
    // even for a credited shot.
    if (!held && !AIAUD_pathMarkAhead(2))
        v.worth = false;

    // Context, standings and the score.
    if (v.worth) {
        if (v.longRange) {
            queue(585, 2);
        } else if (!v.pointsLine) {
            context(v);
            // The order matters: scoreRemark asks whether standings left anything at level 5.
            if (score(0) + score(1) > 0) {
                standings(v);
                scoreRemark(v);
            }
        }
    }

    // Closing.
    if (AIAUD_getLevelCount(4) == 0) {
        // A standings remark is kept only together with a score line at level 4. With level 2
        // empty too, the save is flagged as plain.
        AIAUD_clearLevel(5);
        if (AIAUD_getLevelCount(2) == 0)
            S.plainSaveFlag = 1;
    }
    AIAUD_flushQueues(0);
    S.lastSaveTick = now;
    S.saveSide = gTeam;
    // A type 5 or 6 save that leaves the ball free goes before the test of a, so it gets reaction
    // 6 even with a at 1 or more.
    if (!held && !AIAUD_pathMarkAhead(2) && (type == 5 || type == 6)) {
        AIAUD_fadeCrowdEvents(120);
        AIAUD_crowdReaction(6);
    } else if (a >= 1) {
        AIAUD_fadeCrowdEvents(120);
        AIAUD_crowdReaction(8);
    } else {
        AIAUD_crowdReaction(10);
    }
    // The remarks above had to read these notes first; cleared now, they cannot make a later save
    // look like part of this attack.
    S.attackTickA = S.attackTickB = 0;
    S.openGoalTick = 0;
    S.saveTickC = S.saveTickB = 0;
    S.setPieceTick = 0;
    S.setPieceAttackTick = 0;
    S.playTick = 0;
    S.lastCarrier = -1;
    S.holderStartZ = 0;
    S.lastDribbler = -1;
}
