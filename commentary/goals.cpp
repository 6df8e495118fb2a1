// Goal analysis (see goals.h).
#include "commentary/goals.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/ambience.h"
#include "commentary/context.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "commentary/matchend.h"
#include "commentary/shots.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/rules/rules.h"
#include "match/rules/tactics.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>

namespace {

// Analyses a goal once and prepares what is said now, over the replay and in the recap.
// AIAUD_onGoal resets the old notes, works out the beaten side and the score difference, and hands
// over to the penalty, golden goal, own goal or open play path. Spoken lines go into the queue
// levels, while the replay line, the recap lines and the side notes stay in AIAUD_state for later.
// The helpers read keeperTeam, so it must be set before any of them runs.
AiaudState &S = AIAUD_state;

// Set when a side's quick second goal has been remarked on. The next goal reads and clears it, so
// the same remark isn't made twice running.
int quickDouble = 0;

// Speeds are 16.16 fixed point, so SPEED(10) is 655360.
constexpr Fixed SPEED(int whole) { return whole << 16; }

void queue(int line, int level)
{
    AIAUD_queueLine(line, level);
}

// A pair: n at level 2, m at level 4.
void pair(int n, int m)
{
    AIAUD_queueLine(n, 2);
    AIAUD_queueLine(m, 4);
}

int teamOf(int p)
{
    return AI_players[p].team & 1;
}

// The beaten goalkeeper's side, from the goal.
int keeperTeam = 0;

int score(int team)
{
    return STATS_match.score[team & 1];
}

int onPitch(int team)
{
    return (int)AI_teams[team & 1].playerCount;
}

int option(int (*get)(const GameOptions *))
{
    const GameOptions *g = OPTIONS_getCurrent();
    // Without settings each option reads as 0.
    return g ? get(g) : 0;
}

bool shootout()
{
    return AI_clock.periodKind == PERIOD_SHOOTOUT;
}

// A player's counters A, B, C and D.
const int32_t *counters(int p)
{
    return AIAUD_readCounters(p);
}

const SquadMatchRec *record(int p)
{
    // Null for no player, so callers must test the result before reading goals.
    return AIAUD_isPlayer(p) ? STATS_getSquadRecord(teamOf(p), AI_players[p].squadRow) : nullptr;
}

// The second half from 35 minutes on, or its added time.
bool late2()
{
    // Unlike AIAUD_isLate this leaves out the late period of extra time, which callers test
    // separately where they need it.
    return AI_clock.periodIndex == 1 &&
           (S.addedTimeFlag || (AI_clock.periodLength != 0 && AIAUD_scaledTime() >= 2100));
}

// A goal is decisive when it comes late and either levels the score (difference 0) or puts the
// side one ahead (1). A 3-1 goal isn't.
bool decisiveFor(int diff)
{
    if (diff != 0 && diff != 1)
        return false;
    if (!(late2() || NARR_isLatePeriod()) || shootout())
        return false;
    const int round = option(OPTIONS_getRoundKind), code = option(OPTIONS_getCompetitionCode);
    // In competition kind A, outside rounds 1 and 2, a goal in leg 1 counts only under codes 10
    // and 19.
    return !AIAUD_isCompetitionKindA() || round == 1 || round == 2 || option(OPTIONS_getLeg) != 1 || code == 10 ||
           code == 19;
}

// Nobody holds the ball and the keeper was its previous holder.
bool offTheKeeper(int G)
{
    return !AIAUD_isPlayer(BALL_state.holder) && BALL_state.prevHolder == G;
}

uint32_t possessionClock()
{
    // Unsigned subtraction keeps the elapsed ticks right when the frame counter wraps.
    return AI_getFrameCount() - (uint32_t)BALL_state.possessionStamp;
}

// The match minutes so far, every finished period at its full length.
uint32_t matchMinutes()
{
    const uint32_t length = AI_clock.periodLength;
    // One period length stands for 45 minutes: 400 seconds with a length of 300 give 400 * 45 /
    // 300 = 60. Without a length plain minutes are used.
    return length ? (uint32_t)((uint64_t)AI_clock.matchSeconds * 45 / length) : AI_clock.matchSeconds / 60;
}

// The slot byte of the scorer's line-up entry in his side's team sheet; 0
// when the sheet or the entry is missing.
int sheetSlot(int p)
{
    const int team = teamOf(p);
    const int row = AI_players[p].squadRow;
    if (row < 0 || row >= MATCHTEAM_MAX_SQUAD)
        return 0;
    // The sheet is static and overwritten by every call, so nothing may keep a pointer into it.
    static TeamSheet sheet;
    const int id = TACTICS_getDbTeamId(team);
    if (id < 0 || !TEAMSHEET_get(&sheet, (uint32_t)id, 0))
        return 0;
    int index = 0;
    // The entry is found by the player's id, since his squad row needn't be his place on the
    // sheet.
    const LineupEntry *e = TEAMSHEET_findPlayer(&sheet, MATCHSETUP_sides[team].squad[row].id, &index);
    return e ? e->slot : 0;
}

// Where the goal happened: the scorer's kick start (or his place), the
// centre of the beaten goal's line and the three distances.
struct Geometry {
    WorldPos P;
    int32_t dPG, dBG, dPK;
};

Geometry geometry(int G, int scorer)
{
    Geometry g{};
    // For the last kicker the place of the kick is used, because he may have run on before the
    // ball went in.
    if (scorer == S.lastKicker)
        g.P = WorldPos{S.kickStartPos[0], S.kickStartPos[1], S.kickStartPos[2]};
    else
        g.P = *AIAUD_playerPos(scorer);
    const int32_t half = PITCH_geometry.halfLength;
    // A side facing negative z defends the goal at positive z, so side 1 gives +half.
    const WorldPos C{0, 0, (AI_teams[keeperTeam].side & 1) == 1 ? half : -half};
    GeomVector v;
    g.dPG = GEOM_vectorApprox(&g.P, &C, &v);
    g.dBG = GEOM_vectorApprox(&BALL_state.pos, AIAUD_playerPos(G), &v);
    g.dPK = GEOM_vectorApprox(&g.P, AIAUD_playerPos(G), &v);
    return g;
}

bool pastKeeperWide()
{
    return S.looseBallFlags[AIAUD_PAST_WIDE] != 0;
}

// The scorer's run started short of 160 units into the opponents' half.
bool shortRun(int scorer)
{
    // Side 0 must have started below z 160 and side 1 above -160, which includes runs from their
    // own half.
    return scorer == S.lastCarrier && (AIAUD_sideOf(scorer) == 1 ? S.holderStartZ > -160 : S.holderStartZ < 160);
}

bool heldLong()
{
    return (AIAUD_isPlayer(BALL_state.holder) && possessionClock() >= 180) ||
           (NARR_getState() == 6 && !NARR_state.shotFlag);
}

bool wonOffKeeper(int G, int scorer)
{
    return BALL_state.prevHolder2 == G && scorer == S.wonFromKeeper;
}

bool nearGoalCorner(const Geometry &g)
{
    // Within 288 units of a goal line and at least 560 from the middle; absolute values cover all
    // four corners.
    return std::abs(g.P.z) >= PITCH_geometry.halfLength - 288 && std::abs(g.P.x) >= 560;
}

// ---- the penalty ----

void penalty(int G, int scorer)
{
    const int sTeam = teamOf(scorer), gTeam = keeperTeam;
    S.pendingReplayLine = 1573;
    AIAUD_sides[sTeam].penaltiesScored++;
    NARR_addPoints(-1, 1, G);
    NARR_addPoints(5, 0, scorer);
    if (shootout() && (RULES_getShootoutFlags() & 0x20)) {
        // The deciding goal is announced once, and no ordinary penalty line follows it.
        if (!S.shootoutDecider) {
            S.shootoutDecider = 1;
            AIAUD_onShootoutDecided();
        }
        return;
    }
    AIAUD_clearQueues();
    const bool d = decisiveFor(score(sTeam) - score(gTeam));
    const int code = NARR_state.situation;
    const WorldPos &b = BALL_state.pos;
    const Fixed speed = AIAUD_ballSpeed();
    const int32_t gx = AIAUD_playerPos(G)->x, gz = AIAUD_playerPos(G)->z;
    const int32_t height = PITCH_geometry.goalHeight, halfWidth = PITCH_geometry.goalHalfWidth;
    if (code == 2 || code == 1) {
        queue(code == 2 ? 1484 : 1486, 1);
        if (d) {
            queue(448, 2);
            queue(1480, 1);
        }
        queue(455, 2);
    } else if (code == 3 || offTheKeeper(G)) {
        queue(1485, 1);
        if (d)
            queue(448, 2);
    } else if (b.y >= height * 2 / 3 && std::abs(b.x) >= halfWidth / 2 && speed > SPEED(10)) {
        queue(1488, 1);
        if (d) {
            queue(448, 2);
            queue(1480, 1);
        }
        queue(456, 2);
    } else if (b.y < 32 && speed >= SPEED(20)) {
        queue(1483, 1);
        if (d)
            queue(448, 2);
    } else if (std::abs(b.x) > 32 && std::abs(b.x - gx) >= 32 && speed >= SPEED(20)) {
        // The z test mirrors left and right for the two ends: a ball at x -100 with the keeper at
        // 0 gives 1487 at positive z and 1482 at negative z.
        queue((b.x < gx && gz > 0) || (b.x > gx && gz < 0) ? 1487 : 1482, 1);
        if (d) {
            queue(448, 2);
            queue(1480, 1);
        }
    } else {
        queue(d ? 1480 : 1479, 1);
    }
    AIAUD_flushQueues(0);
}

// ---- the own goal ----

void ownGoal(int G, int scorer, int diff, bool decisive, int benefiting)
{
    const int gTeam = keeperTeam, sTeam = teamOf(scorer);
    if (diff == 1)
        S.ownGoalLeadSide = benefiting;
    const int k = S.lastKicker;
    const bool keeperOwn = BALL_state.holder == G || (scorer == G && k == G);
    // Besides situation 4, this needs an opponent as the last kicker and a last holder who wasn't
    // from the beaten side.
    const bool other = NARR_state.situation == 4 ||
                       (AIAUD_isPlayer(k) && teamOf(k) != gTeam &&
                        (!AIAUD_isPlayer(S.lastHolder) || teamOf(S.lastHolder) != gTeam));
    if (!keeperOwn && other) {
        S.pendingReplayLine = 1571;
        AIAUD_clearQueues();
        queue(1131, 1);
        if (decisive)
            S.pendingReplayLine = 218;
        AIAUD_flushQueues(0);
        return;
    }
    S.pendingReplayLine = 1574;
    int t = 0;
    // Adds up the own goals of the whole squad, not only this player's; a total above one changes
    // both remarks.
    for (const SquadMatchRec &r : STATS_match.teams[sTeam].squad)
        t += r.ownGoals;
    queue(t > 1 ? 192 : 201, 2);
    queue(1305, 3);
    queue(t > 1 ? 1154 : 1162, 4);
    if (decisive) {
        // The three remarks queued just above are dropped here, leaving only the exclamation and
        // the replay line.
        AIAUD_clearQueues();
        queue(1131, 1);
        S.pendingReplayLine = 222;
        AIAUD_flushQueues(0);
    } else {
        AIAUD_clearLevel(1);
        queue(AIAUD_PAUSE_LINE, 1);
        AIAUD_requestLine(1131, 0);
    }
}

// ---- open play ----

// The replay line; false when the analysis ends with it.
bool replayChoice(int G, int scorer, int diff, bool decisive, bool roll, const Geometry &g)
{
    const uint32_t now = AI_getFrameCount();
    const int state = NARR_getState();
    const int code = NARR_state.situation;
    const int sTeam = teamOf(scorer), gTeam = keeperTeam;
    const Fixed speed = AIAUD_ballSpeed();
    const WorldPos &b = BALL_state.pos;
    uint16_t &line = S.pendingReplayLine;
    if (state == 2)
        return true;
    // A goalkeeper's goal says its own lines here and ends the analysis, so openPlay sets no
    // recap. The ball's half tells a goal scored upfield from one at his own end.
    if (scorer != G && AIAUD_isKeeper(scorer) && state != 3) {
        const bool attackingHalf = AIAUD_sideOf(scorer) == 0 ? b.z > 0 : b.z < 0;
        if (attackingHalf) {
            queue(1195, 1);
            queue(378, 2);
        } else {
            queue(decisive ? 1196 : 1198, 1);
            line = 1571;
        }
        AIAUD_flushQueues(0);
        return false;
    }
    // openPlay replaces the replay line of a decisive goal anyway, so without the roll the search
    // is skipped.
    if (decisive && !roll)
        return true;
    if (now - S.lastSaveTick < 300)
        return true;
    // Branches with an empty body are deliberate stops: they keep the default line and prevent the
    // later tests from choosing another.
    if (scorer != G && (code == 3 || offTheKeeper(G)))
        line = 1566;
    else if (state == 1)
        line = 1564;
    else if (state == 3)
        line = 1561;
    else if (g.dPG >= 1440 || !AIAUD_inAttackingThird(scorer)) {
        if (g.dBG > 400 && g.dPK > 160 && pastKeeperWide())
            line = 1565;
    } else if (shortRun(scorer))
        line = 1563;
    else if (heldLong())
        line = 1560;
    else if (wonOffKeeper(G, scorer)) {
        // Clearing both ticks keeps the attack case in context from also matching; from frame 240
        // on they count as long past.
        S.attackTickA = S.attackTickB = 0;
        line = 1562;
    } else if (now - S.openGoalTick < 180)
        line = 1562;
    else if (onPitch(sTeam) == 10 && onPitch(gTeam) == 11 && (diff == 0 || diff == 1))
        ;
    else if (state == 11 && possessionClock() <= 180)
        ;
    else if (code == 2 || code == 1)
        line = 1567;
    else if (now - S.woodworkTickB < 240 || now - S.woodworkTickA < 240)
        ;
    else if (AIAUD_isPlayer(S.lastKicker) && (S.kickKind == 5 || S.kickKind == 6))
        line = 1562;
    else if (nearGoalCorner(g))
        ;
    else if (now - S.attackTickB < 240)
        line = 1563;
    else if (AIAUD_inGoalArea(&g.P))
        ;
    else if (speed <= SPEED(3) && AIAUD_ballHeight() < 32 && b.y < 16)
        line = 1569;
    else if (speed >= SPEED(12) && g.dBG >= 480 && g.dPK > 160 && BALL_state.prevHolder != G &&
             BALL_state.prevHolder2 != G && pastKeeperWide())
        line = 1565;
    else if (AIAUD_isPlayer(S.lastKicker) && S.kickKind == 1 && AIAUD_ballHeight() >= 128 &&
             std::abs(AIAUD_playerPos(G)->z) > std::abs(S.kickStartPos[2] + 48) &&
             std::abs(AIAUD_playerPos(G)->x) + 32 < std::abs(S.kickStartPos[0]) && g.dPG < 640)
        line = 1562;
    return true;
}

// The context remarks: the first case that holds.
void context(int G, int scorer, int prev, bool again, bool rout)
{
    const uint32_t now = AI_getFrameCount();
    const int state = NARR_getState();
    const int sTeam = teamOf(scorer), gTeam = keeperTeam;
    const SquadMatchRec *rec = record(scorer);
    const int g = rec ? rec->goals : 0;
    const int shots = AIAUD_playerShots(scorer);
    const int own = score(sTeam), theirs = score(gTeam);
    const int gSaves = STATS_match.teams[gTeam].saves, sSaves = STATS_match.teams[sTeam].saves;
    const uint32_t period = AI_clock.periodIndex;
    uint16_t &line = S.pendingReplayLine;
    if (g == 3) {
        // A third goal looks at the line-up slot before the shots: slot 5 gives 194 even with
        // three shots, while slot 15 with three shots gives 238.
        const int slot = sheetSlot(scorer);
        if (slot >= 1 && slot <= 13)
            pair(194, 1155);
        else if (shots == 3)
            pair(238, 1177);
        else if (slot >= 14 && slot <= 25)
            pair(233, 1171);
        else
            pair(244, 1182);
    } else if (AIAUD_isPlayer(S.lastPasser) && S.lastPasser != scorer && !AIAUD_isKeeper(scorer) &&
               NARR_getPossessionTicks() < 180) {
        // A remark without a follow-up, so level 4 stays empty and no pause is added.
        queue(182, 2);
        line = 1563;
    } else if (scorer == S.lastDribbler) {
        queue(S.dribbleCount > 1 ? 184 : 183, 2);
        line = 1563;
    } else if (now - S.saveTickB < 420 && state != 2) {
        pair(185, 1148);
    } else if (now - S.setPieceTick < 420 && state != 3) {
        pair(186, 1149);
    } else if (now - S.playTick < 300) {
        pair(187, 1150);
    } else if (now - S.longPassTick < 240) {
        queue(188, 2);
    } else if (scorer == S.wonInDefence && RAND_get() % 100 < 70) {
        // The roll is part of the condition, so when it fails the later cases are still tried.
        pair(189, 1151);
        line = 1562;
    } else if (now - S.setPieceAttackTick < 300) {
        pair(190, 1152);
    } else if (rec && AI_getStamina(rec) < 35) {
        pair(196, 1157);
    } else if (period == 1 && !late2() && !shootout() && own == theirs && S.bigDeficitSide == sTeam) {
        pair(197, 1158);
    } else if (matchMinutes() < 20) {
        pair(277, 1190);
    } else if (again && prev != sTeam) {
        // A quick reply by the other side. If the scores are now two or more apart nothing is
        // queued, but the search still ends.
        if (own == theirs)
            pair(195, 1156);
        else if (std::abs(own - theirs) == 1)
            queue(252, 2);
    } else if (again && !rout && prev == sTeam && !late2()) {
        pair(191, 1153);
        quickDouble = 1;
    } else if (AI_players[scorer].flags & PLAYERFLAG_INJURED) {
        pair(226, 1164);
    } else if (counters(scorer)[3] != 0) {
        pair(251, 1189);
    } else if (now - S.attackTickA < 240 || now - S.attackTickB < 240) {
        pair(200, 1161);
        line = 1563;
    } else if (now - S.switchTick < 360 && S.switchPlayNote >= 3) {
        queue(234, 2);
    } else if (now - S.lastSaveTick < 1560 && S.saveSide == sTeam) {
        pair(235, 1174);
    } else if (g > 3 && g == shots) {
        pair(239, 1178);
    } else if (shots >= 4 * g) {
        // Four or more shots for each goal: two goals need at least eight shots.
        pair(240, 1179);
    } else if (counters(scorer)[1] >= 3 && g == 1) {
        pair(241, 1180);
    } else if (own == 1 && gSaves > 1 && period >= 1) {
        queue(193, 2);
    } else if (counters(G)[3] == 0 && gSaves >= 5 && period >= 1 && gSaves > sSaves) {
        // The goalkeeper has been on from the start, so the side's saves can be put down to him.
        queue(228, 2);
    } else if (counters(G)[3] == 0 && own > gSaves && own >= 3 && own >= theirs) {
        pair(227, 1165);
    } else if (onPitch(sTeam) > onPitch(gTeam)) {
        pair(278, 1194);
    }
}

// The standing of the scorer's side after the goal, for the recap.
uint16_t standingLine(int sTeam, int gTeam, int diff)
{
    const MatchTeam &P = MATCHSETUP_sides[sTeam], &O = MATCHSETUP_sides[gTeam];
    const int B = score(sTeam), sG = score(gTeam);
    const bool level = B == sG && !shootout();
    const int round = option(OPTIONS_getRoundKind), leg = option(OPTIONS_getLeg);
    uint16_t line = AIAUD_LINES;
    if (AIAUD_isCompetitionKindA()) {
        if (round == 1 || round == 2) {
            // The expected places have one added before they are compared with q. With q = 2 a
            // posIfLossB of 1 counts as place 2 and gives 262, and a posIfWinA of 2 counts as
            // place 3 and gives 263.
            const int q = AIAUD_qualifyPlaces();
            if (q == 99)
                return line;
            if (P.posIfLossB + 1 <= q)
                line = 262;
            else if (P.posIfWinA + 1 > q)
                line = 263;
            else if (level && P.posIfLossA + 1 > q && P.posIfDrawA + 1 <= q)
                line = 260;
            else if (diff == 1) {
                if (P.posIfDrawA + 1 > q)
                    line = 260;
                else if (P.posIfWinB + 1 <= q && q < P.posIfDrawB + 1)
                    line = 261;
            } else if (level && P.posIfDrawB + 1 <= q)
                line = 261;
        } else if (AI_clock.periodIndex == 0 && leg == 1) {
            // At 1-0 in the first period, first-leg goals of 0 against 1 give 264, 2 against 1
            // give 266 and equal ones give 265.
            if (B == 1 && sG == 0 && P.firstLegGoals < O.firstLegGoals)
                line = 264;
            else if (diff >= 0 && P.firstLegGoals > O.firstLegGoals)
                line = 266;
            else if (B == 1 && sG == 0)
                line = 265;
        } else {
            const int n = AIAUD_goalsNeeded(sTeam);
            if (n != -1) {
                // With n = 3, two goals give 259 or 255, three give 254 or 257, and one or none
                // gives 258 when it isn't late and the side isn't behind.
                if (n >= 1 && B == n - 1)
                    line = diff >= 0 ? 259 : 255;
                else if (B == n) {
                    if (diff <= -1)
                        line = 254;
                    else if (leg == 1)
                        line = 257;
                } else if (!late2() && n >= 2 && B <= n - 2 && diff >= 0)
                    line = 258;
            }
            const MatchTeam &s0 = MATCHSETUP_sides[0], &s1 = MATCHSETUP_sides[1];
            // With equal totals the second condition holds only if today's score is the first leg
            // reversed: 2-1 then 1-2 gives 1 + 4 = 1 + 4. It overrides the line chosen above.
            if (leg == 1 && P.firstLegGoals + B == O.firstLegGoals + sG &&
                score(0) + 2 * s0.firstLegGoals == s1.firstLegGoals + 2 * score(1))
                line = diff >= 0 ? 256 : 253;
        }
    } else if (AIAUD_isCompetitionKindB()) {
        const int T = P.teamsInTable, c = option(OPTIONS_getContextNumber), r = P.posIfLossB;
        if (r == 1)
            line = 268;
        else if (r == 2 && P.posIfWinA == 2)
            line = 269;
        else if (P.posIfWinA == T)
            line = 267;
        else if ((diff == 1 && P.posIfDrawB > 1 && P.posIfWinB == 1) || (level && r > 1 && P.posIfDrawB == 1))
            line = 276;
        else if ((diff == 1 && P.posIfDrawB > 2 && P.posIfWinB <= 2) || (level && r > 2 && P.posIfDrawB <= 2))
            line = 275;
        else {
            // The place counted from zero. In a table of 20 the upper branch covers h up to 6 and
            // the lower one h from 11.
            const int h = P.tablePosition - 1;
            if (h <= T / 3) {
                if ((diff == 1 && P.posIfDrawA >= 2 && P.posIfWinA == 1) ||
                    (level && P.posIfLossA >= 2 && P.posIfDrawA == 1))
                    line = 273;
                else if ((diff == 1 && P.posIfDrawA >= 3 && P.posIfWinA <= 2) ||
                         (level && P.posIfLossA >= 3 && P.posIfDrawA <= 2))
                    line = 271;
            }
            if (h > T / 2) {
                // The first place of the bottom c: with 20 teams and c = 3 it is 18. The line
                // needs this goal to lift the side from 18 or lower to above it.
                const int e = T - c + 1;
                if ((diff == 1 && P.posIfDrawB >= e && P.posIfWinB < e) || (level && r >= e && P.posIfDrawB < e))
                    line = 270;
            }
        }
    }
    return line;
}

// Chooses by how the goal leaves the side it counts for: two ahead gives 1170 late in the second
// half and 1163 otherwise.
uint16_t recapByDiff(int diff)
{
    if (late2())
        return diff == 1 ? 1167 : diff > 1 ? 1170 : diff == 0 ? 1168 : diff == -1 ? 1169 : 1166;
    return diff == 1 ? 1172 : diff > 1 ? 1163 : diff == 0 ? 1173 : diff == -1 ? 1192 : 1193;
}

// The replay line of a decisive goal.
uint16_t decisiveReplayLine(int G, int scorer, const Geometry &g)
{
    const uint32_t now = AI_getFrameCount();
    const int state = NARR_getState(), code = NARR_state.situation;
    const Fixed speed = AIAUD_ballSpeed();
    const WorldPos &b = BALL_state.pos;
    const int32_t height = PITCH_geometry.goalHeight, halfWidth = PITCH_geometry.goalHalfWidth;
    if (state == 2)
        return 205;
    if (scorer != G && (code == 3 || offTheKeeper(G)))
        return 219;
    if (state == 1)
        return 208;
    if (g.dPG >= 1440 || !AIAUD_inAttackingThird(scorer))
        return g.dBG > 480 && g.dPK > 160 && pastKeeperWide() ? 214 : 207;
    if (shortRun(scorer))
        return 215;
    if (heldLong())
        return 204;
    if (wonOffKeeper(G, scorer))
        return 224;
    if (now - S.openGoalTick < 180)
        return 202;
    if (state == 11 && possessionClock() <= 180)
        return 206;
    if (code == 2)
        return 217;
    if (code == 1)
        return 220;
    if ((S.kickKind == 5 || S.kickKind == 6) && AIAUD_isPlayer(S.lastKicker))
        return 210;
    if (now - S.attackTickB < 240)
        return 221;
    if (AIAUD_inGoalArea(&g.P))
        return 203;
    // From here the ball's place in the goal and its speed decide, with high, hard shots tested
    // before low ones.
    if (b.y >= height * 2 / 3 && std::abs(b.x) >= halfWidth / 2 && speed > SPEED(12))
        return 225;
    if (b.y <= height / 4 && speed > SPEED(12))
        return 216;
    if (speed < SPEED(6) && AIAUD_ballHeight() < 32 && b.y < 16)
        return 223;
    if (speed >= SPEED(15) && g.dBG >= 480 && g.dPK > 160 && BALL_state.prevHolder != G &&
        BALL_state.prevHolder2 != G && pastKeeperWide())
        return 214;
    if (b.y > height - 32)
        return 212;
    if (std::abs(b.x) > halfWidth - 32)
        return 213;
    // The last resort when no placement stood out, split by speed alone.
    return speed > SPEED(27) ? 211 : 209;
}

// Prepares everything for an ordinary goal. The side notes come first because replayChoice may end
// the analysis, and the context comes before the scorer's shots because those fill in only when it
// found nothing.
void openPlay(int G, int scorer, int diff, bool decisive, bool roll, int prev, bool again, const Geometry &g)
{
    const int sTeam = teamOf(scorer), gTeam = keeperTeam;
    const int own = score(sTeam), theirs = score(gTeam);
    // 1. The side notes.
    if (sTeam != gTeam) {
        if (diff == 1) {
            // A difference of one means this goal gave the lead, so the numbers on the pitch are
            // worth remembering.
            if (onPitch(sTeam) < onPitch(gTeam))
                S.shortHandedLeadSide = sTeam;
            if (onPitch(sTeam) > onPitch(gTeam))
                S.extraManLeadSide = sTeam;
        }
        if (theirs == 0 && own == 1 && AI_clock.periodIndex == 0 && AI_clock.periodLength != 0 &&
            AIAUD_scaledTime() <= 720)
            S.earlyOpenerSide = sTeam;
        if (diff == 1 && late2())
            S.lateLeadSide = sTeam;
    }
    // 2. The replay line.
    if (!replayChoice(G, scorer, diff, decisive, roll, g))
        return;
    // 3. A rout, and whether the context is kept.
    const int s0 = score(0), s1 = score(1);
    // One side needs at least five goals and more than double the other's: 5-2 is a rout, but 5-3
    // and 4-0 aren't.
    const bool rout = (s0 > 4 || s1 > 4) && (s0 > 2 * s1 || s1 > 2 * s0);
    const int behind = theirs - own;
    // The scorer's side is still level or up to two behind, and it isn't late.
    const bool keep = behind >= 0 && behind <= 2 && !late2();
    // 4. The context.
    context(G, scorer, prev, again, rout);
    // 5. The scorer's shots.
    const SquadMatchRec *rec = record(scorer);
    const int goals = rec ? rec->goals : 0;
    if (keep && AIAUD_getLevelCount(2) == 0) {
        const int shots = AIAUD_playerShots(scorer);
        if (AIAUD_teamShots(sTeam) == 1 && AI_clock.periodIndex == 0) {
            if (AIAUD_teamShots(gTeam) == 0)
                pair(199, 1160);
            else
                pair(198, 1159);
        } else if (goals == 1 && shots == 1) {
            pair(236, 1175);
        } else if (goals == 2 && shots == 2) {
            pair(237, 1176);
        } else if (goals > 8) {
            pair(250, 1188);
        } else if (goals >= 1) {
            // The goal count picks the line directly: one goal gives 242, eight give 249. More
            // than eight would run past the row, so they share the pair above. The follow-ups run
            // from 1181 for two goals to 1187 for eight.
            queue(241 + goals, 2);
            if (goals >= 2)
                queue(1179 + goals, 4);
        }
    }
    // 6. Something at level 2 always; the pause between the remark and
    // its follow-up.
    if (AIAUD_getLevelCount(2) == 0) {
        if (sTeam == 0)
            queue(709, 2);
        // Added for both sides; side 0 has 709 before it.
        queue(714, 2);
    } else if (AIAUD_getLevelCount(4) != 0) {
        queue(1305, 3);
    }
    // 7, 8. The recap lines.
    S.recapLine1 = recapByDiff(diff);
    S.recapLine2 = standingLine(sTeam, gTeam, diff);
    // 9. The exclamation now; the rest waits for the replay.
    AIAUD_clearLevel(1);
    queue(AIAUD_PAUSE_LINE, 1);
    AIAUD_requestLine(1130, 0);
    if (!decisive)
        return;
    // 10. A decisive goal: only its replay line.
    AIAUD_clearQueues();
    S.pendingReplayLine = decisiveReplayLine(G, scorer, g);
}

} // namespace

int AIAUD_quickDoubleNoted()
{
    return quickDouble;
}

void AIAUD_setQuickDoubleNoted(int noted)
{
    quickDouble = noted ? 1 : 0;
}

// Takes the goalkeeper beaten and the scorer, either of which may be missing. Without a scorer
// only the resets are done, and the goal counts for no side.
void AIAUD_onGoal(int32_t G, int32_t scorer)
{
    // 1.
    S.pendingReplayLine = 1559;
    // Reset first, so that a path which returns early can't leave the last goal's recap behind.
    S.recapLine1 = S.recapLine2 = AIAUD_LINES;
    S.nearMissNote = 0;
    S.shotPending = 0;
    AIAUD_clearTimers();
    if (!AIAUD_isPlayer(scorer))
        return;
    const uint32_t now = AI_getFrameCount();
    // 2.
    const bool own = AI_state.ownGoalPlayer >= 0;
    const int sTeam = teamOf(scorer);
    // Without a keeper on the pitch the beaten side follows from the scorer.
    const int gTeam = AIAUD_isPlayer(G) ? teamOf(G) : own ? sTeam : sTeam ^ 1;
    keeperTeam = gTeam;
    S.ownGoalNote = own ? 1 : 0;
    // 3.
    bool again = NARR_getState() != 4 && !own && S.lastScoringSide != 2 && now - S.lastGoalTick < 1500;
    S.lastGoalTick = now;
    const int prev = S.lastScoringSide;
    const int benefiting = gTeam ^ 1;
    S.scoringSide = S.lastScoringSide = benefiting;
    if (again && quickDouble)
        again = false;
    quickDouble = 0;
    // 4. The scores of the scorer's side and the keeper's (the same side's
    // for an own goal).
    const int own0 = score(sTeam), their0 = score(gTeam);
    const int lead = std::abs(own0 - their0);
    if (lead > S.largestLead)
        S.largestLead = lead;
    if (own0 > their0 && S.earlyOpenerSide == gTeam) {
        // The early opener has lost its lead. The other two lead notes are dropped only together
        // with it.
        S.earlyOpenerSide = 2;
        if (S.ownGoalLeadSide == gTeam)
            S.ownGoalLeadSide = 2;
        if (S.penaltyLeadSide == gTeam)
            S.penaltyLeadSide = 2;
    }
    // 5.
    const int diff = score(benefiting) - score(gTeam);
    const bool decisive = decisiveFor(diff);
    // Drawn only for a decisive goal, at 75 in 100.
    const bool roll = decisive && RAND_get() % 100 < 75;
    // 6.
    AIAUD_goalCrowd(sTeam, decisive ? 1 : 0);
    const Geometry g = geometry(G, scorer);
    AIAUD_scheduleScoreRecap();
    AIAUD_countA(scorer);
    AIAUD_queueGoalChant(gTeam);
    // 7.
    if (shootout()) {
        penalty(G, scorer);
        return;
    }
    // In a late period of extra time a penalty isn't treated here but goes on to the golden goal
    // below.
    if (NARR_getState() == 4 && !NARR_isLatePeriod()) {
        if (diff == 1)
            S.penaltyLeadSide = sTeam;
        penalty(G, scorer);
        return;
    }
    // 8.
    NARR_creditGoal(G, scorer, g.dPG);
    if (NARR_isLatePeriod()) {
        AIAUD_onGoldenGoal();
        return;
    }
    // 9.
    AIAUD_clearQueues();
    if (own)
        ownGoal(G, scorer, diff, decisive, benefiting);
    else
        openPlay(G, scorer, diff, decisive, roll, prev, again, g);
}
