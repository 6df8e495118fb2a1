// The match introduction and the cut-scene cues (see intro.h).
#include "commentary/intro.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/context.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/fouls.h"
#include "commentary/lines.h"
#include "commentary/phaselines.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/records.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>

namespace {

// Builds the spoken introduction of a match and turns numbered cut-scene cues into commentary
// calls. AIAUD_onMatchIntro first requests an occasion line, chosen from the game mode,
// competition, round and season progress. It then queues either a remark on the table or a
// comparison of the squads with the weather, and flushes the queue at the end. The Occasion built
// there carries the options and the focus side through the choosing functions. Most choices name
// two lines, the second being tried only when the first is refused.
AiaudState &S = AIAUD_state;

// Says a, else (only when a was refused) b.
int say(int a, int b)
{
    // The result is 1 when a is accepted, otherwise whatever the request for b returned.
    return AIAUD_requestLine(a, 0) ? 1 : AIAUD_requestLine(b, 0);
}

const MatchTeam &side(int s)
{
    // The mask keeps the index at 0 or 1 whatever is passed in.
    return MATCHSETUP_sides[s & 1];
}

// What the line choosers share. g must be non-null and focus 0 or 1; gamesLeft is gamesInSeason
// minus gamesPlayed, so 38 and 37 give 1.
struct Occasion {
    const GameOptions *g;
    int focus;
    int gamesLeft; // games in the season after this one's, of the focus side
    int leg() const { return OPTIONS_getLeg(g); }
    int round() const { return OPTIONS_getRoundKind(g); }
    int prevRound() const { return OPTIONS_getPrevRoundKind(g); }
    int fixture() const { return OPTIONS_getFixturePosition(g); }
    const MatchTeam &f() const { return side(focus); }

    void seasonLine() const
    {
        const MatchTeam &t = f();
        // The early-season test comes first and wins when both hold: 10 games with 5 played gives
        // 1304, although only 5 are left. With 38 games, 32 played gives 1303 and 20 played gives
        // 1300. Seasons of 8 games or fewer stay on 1300.
        const int line = t.gamesInSeason > 8 && t.gamesPlayed <= 5 ? 1304
                         : t.gamesInSeason > 8 && gamesLeft <= 6   ? 1303
                                                                   : 1300;
        say(line, 1298);
    }
    void legLine() const
    {
        say(leg() == 0 ? 1261 : leg() == 1 ? 1262 : 1260, 1263);
    }
    void firstSeasonLine() const
    {
        // The last game is tested before the first, so a season of a single game gets 1277, not
        // 1275.
        say(gamesLeft == 1 ? 1277 : f().gamesPlayed == 0 ? 1275 : 1276, 1271);
    }
    void secondSeasonLine() const
    {
        say(gamesLeft == 1 ? 1274 : f().gamesPlayed == 0 ? 1272 : 1273, 1271);
    }
    // Round kind 6: by leg.
    void roundSixLine() const
    {
        say(leg() == 0 ? 1289 : leg() == 1 ? 1290 : 1288, 1291);
    }
    // Round kind 7 outside the first competition code: leg 0, then the rest.
    void roundSevenLine() const
    {
        say(leg() == 0 ? 1265 : 1264, 1268);
    }
    // True when the previous round kind equals this one. Kind 7 is exempt, so two of those in a
    // row still get their own line. A repeat also silences the table remark for the competitions
    // that test it.
    bool sameRoundAgain() const
    {
        return prevRound() == round() && round() != 7;
    }
};

// The occasion line; 0 when the rest of the introduction is left out.
int occasionLine(const Occasion &o, int kindA, int kindB, uint32_t home, uint32_t away)
{
    const GameOptions *g = o.g;
    const int mode = OPTIONS_getGameMode(g);
    const bool specialSide = (o.f().flags & 0x1000) != 0;
    const int code = OPTIONS_getCompetitionCode(g);
    // The order of these tests matters: modes 19 to 24 override the side flag, and the flag in
    // turn overrides every competition rule below.
    if (mode >= 19 && mode <= 24) {
        say(1286, 1287);
    } else if (mode >= 25 && mode <= 27) {
        if (specialSide) {
            say(1260, 1263);
        } else if (home == away) {
            // The same club on both sides gets these two lines, and the 0 returned ends the
            // introduction before any table or squad remark.
            AIAUD_requestLine(1296, 0);
            AIAUD_requestLine(175, 0);
            return 0;
        } else {
            say(1294, 1295);
        }
    } else if (specialSide) {
        say(1260, 1263);
    } else if (kindA && code == 10) {
        switch (o.round()) {
        case 1:
            if (o.fixture() == 0)
                say(1301, 1298);
            else
                o.seasonLine();
            break;
        case 5: o.legLine(); break;
        case 6: o.roundSixLine(); break;
        case 7: {
            const int leg = o.leg();
            say(leg == 0 ? 1265 : leg == 1 ? 1266 : leg == 2 ? 1267 : 1264, 1268);
            break;
        }
        // A round kind without a case says nothing here, yet the function still returns 1 and the
        // introduction goes on.
        default: break;
        }
    } else if (kindA && code == 19) {
        if (o.sameRoundAgain()) {
            say(1270, 1269);
        } else {
            switch (o.round()) {
            case 1: o.firstSeasonLine(); break;
            case 5: o.legLine(); break;
            case 6: o.roundSixLine(); break;
            case 7: o.roundSevenLine(); break;
            default: break;
            }
        }
    } else if (kindA) {
        if (o.sameRoundAgain()) {
            if (o.round() == 1)
                say(1275, 1271);
            else
                say(1270, 1269);
        } else {
            const int leg = o.leg();
            switch (o.round()) {
            case 1: o.firstSeasonLine(); break;
            case 2: o.secondSeasonLine(); break;
            case 3: o.legLine(); break;
            case 4: say(leg == 0 ? 1279 : leg == 1 ? 1280 : 1278, 1281); break;
            case 5: say(leg == 0 ? 1283 : leg == 1 ? 1284 : 1282, 1285); break;
            case 6: o.roundSixLine(); break;
            case 7:
                if (OPTIONS_getCompetitionTier(g) == 0)
                    say(1292, 1293);
                else
                    o.roundSevenLine();
                break;
            // Unlike the two competition codes above, an unlisted round kind here falls back to
            // the leg lines.
            default: o.legLine(); break;
            }
        }
    } else if (kindB) {
        if (o.fixture() == 0)
            say(1301, 1298);
        else if (o.fixture() == 2)
            say(1302, 1298);
        else
            o.seasonLine();
    } else if (OPTIONS_getModeClass(g) != 0) {
        say(1297, 1298);
    } else if (home == away) {
        AIAUD_requestLine(1296, 0);
        AIAUD_requestLine(175, 0);
        return 0;
    } else {
        say(1294, 1295);
    }
    return 1;
}

// Places a side in the top (0), middle (1) or bottom (2) part of its table. With 20 teams t is 6,
// so positions 1 to 7 give 0, 8 to 13 give 1 and 14 to 20 give 2. The arithmetic is unsigned, so a
// position of 0 wraps to a huge value and lands in 2.
int third(int s)
{
    const uint32_t t = (uint32_t)side(s).teamsInTable / 3;
    const uint32_t p = (uint32_t)(side(s).tablePosition - 1);
    return p <= t ? 0 : p <= 2 * t ? 1 : 2;
}

// The points rule of the table remark (from its second step on when the
// equal-points step is left out); 0 when it has no line.
int pointsLine(bool fromSecondStep)
{
    const int diff = side(0).points - side(1).points;
    if (!fromSecondStep && diff == 0)
        return 334;
    // Closeness on points outranks position: a gap of 3 gives 331 wherever the sides stand. Only
    // wider gaps reach the thirds, where a middle side against a top or bottom one gives 0.
    if (std::abs(diff) <= 3)
        return 331;
    const int t0 = third(0), t1 = third(1);
    if (t0 == 0 && t1 == 0)
        return 330;
    if ((t0 == 0 && t1 == 2) || (t0 == 2 && t1 == 0))
        return 333;
    if (t0 == 2 && t1 == 2)
        return 328;
    if (t0 == 1 && t1 == 1)
        return 329;
    return 0;
}

// Picks the table remark, or 0 for none, in which case the caller turns to the squad comparison.
// Leagues need enough teams and at least 4 games played by the focus side before points are
// compared.
int tableLine(const Occasion &o, int kindA, int kindB)
{
    const int code = OPTIONS_getCompetitionCode(o.g);
    if (kindA && code == 10) {
        switch (o.round()) {
        case 1: return side(0).teamsInTable < 6 || o.f().gamesPlayed < 4 ? 0 : pointsLine(false);
        case 6: return 327;
        case 7: return 324;
        default: return 0;
        }
    }
    if (kindA) {
        if (o.sameRoundAgain())
            return 0;
        switch (o.round()) {
        case 7: return 324;
        case 5: return 325;
        case 6: return 327;
        default: return 0;
        }
    }
    if (kindB) {
        if (side(0).teamsInTable < 4 || o.f().gamesPlayed < 4)
            return 0;
        // Either side meeting this condition is enough, and it takes precedence over the points.
        for (int s = 0; s < 2; s++)
            if (side(s).posIfLossB != 0 && (side(s).posIfWinB == 0 || side(s).posIfDrawB == 0))
                return 332;
        // Equal points are settled here so that tables of 4 or 5 teams can still get 334; the
        // remaining points rule needs 6. That is why pointsLine is then told to skip its own
        // equality step.
        if (side(0).points == side(1).points)
            return 334;
        if (side(0).teamsInTable < 6)
            return 0;
        return pointsLine(true);
    }
    return 0;
}

// The comparison of the squads, then the weather and the light.
void comparisonAndWeather(const GameOptions *g)
{
    int q = 0;
    bool weather = false;
    // When this branch is taken the squads are not compared, even if 314 is refused.
    if (OPTIONS_getContextBit4(g) && RAND_get() % 100 < 90) {
        q = AIAUD_queueLine(314, 1);
    } else {
        const uint8_t *r0 = side(0).team.attr, *r1 = side(1).team.attr;
        const int a0 = (r0[0] + r0[2]) / 2, a1 = (r1[0] + r1[2]) / 2;
        const int s0 = r0[3], s1 = r1[3];
        const int d = s0 - s1, e = a0 - a1;
        // The sides must lead each other in opposite ratings by 4 or more: s of 80 against 75 with
        // a of 70 against 76 gives d = 5 and e = -6, so 321 is queued. These tests are
        // independent, so several remarks can be queued, and q keeps the result of the last
        // attempt.
        if ((d >= 4 && e <= -4) || (d <= -4 && e >= 4))
            q = AIAUD_queueLine(321, 1);
        if (d <= 3 && a0 - s0 <= -4 && a1 - s1 <= -4)
            q = AIAUD_queueLine(309, 1);
        if (e <= 3 && a0 - s0 >= 4 && a1 - s1 >= 4)
            q = AIAUD_queueLine(310, 1);
        // The overall rating is the fifth byte of the team's ratings.
        const int o = std::abs((int)r0[4] - (int)r1[4]);
        // A gap of 3 to 6 adds no remark and leaves q as it was.
        if (o >= 7) {
            q = AIAUD_queueLine(322, 1);
        } else if (o <= 2) {
            q = AIAUD_queueLine(323, 1);
            // Evenly rated sides get an extra chance of weather: 30 in 100 here, then 25 in 100 of
            // the rest below, about 47 in 100 together.
            weather = RAND_get() % 100 < 30;
        }
    }
    // One time in four a remark is followed by the weather.
    if (!weather && q && RAND_get() % 100 >= 25)
        return;
    const bool rain = OPTIONS_getMatchWeather(g) == 1;
    if (OPTIONS_getMatchTimeOfDay(g) == 1)
        AIAUD_queueLine(rain ? 319 : 318, 1);
    else
        AIAUD_queueLine(rain ? 306 : 308, 1);
    // Drawn separately, so 311 can follow any of the four weather lines.
    if (RAND_get() % 100 < 60)
        AIAUD_queueLine(311, 1);
}

} // namespace

// Runs the steps in order, each able to end the introduction early. introDone is set before the
// first check, so it holds even when nothing is said.
void AIAUD_onMatchIntro()
{
    // 1.
    S.introDone = 1;
    if (AI_clock.matchSeconds == 0 && (STATS_isTeamReduced(0) || STATS_isTeamReduced(1)))
        return;
    const GameOptions *g = OPTIONS_getCurrent();
    if (!g)
        return;
    // 2.
    const int kindA = AIAUD_isCompetitionKindA(), kindB = AIAUD_isCompetitionKindB();
    Occasion o{g, AIAUD_focusSide() & 1, 0};
    // Filled in after construction because it is read through o.f(), which needs the focus side
    // already set.
    o.gamesLeft = o.f().gamesInSeason - o.f().gamesPlayed;
    uint32_t home = 0, away = 0;
    TEAMSHEET_getMatchTeams(&home, &away);
    // A one-off match plays temporary copies of its two clubs: the same club
    // on both sides is the same source, two clubs are two.
    home = DB_matchTeamSource(home);
    away = DB_matchTeamSource(away);
    // 3.
    if (OPTIONS_getModeClass(g) == 6)
        return;
    // 4.
    if (!occasionLine(o, kindA, kindB, home, away))
        return;
    // 5.
    AIAUD_requestLine(1299, 0);
    // Must come before the table and squad remarks are queued, as clearing later would drop them.
    AIAUD_clearQueues();
    // 6.-7.
    const int table = tableLine(o, kindA, kindB);
    // A table line that is refused counts as none, so the comparison also serves as the fallback.
    if (!table || !AIAUD_queueLine(table, 1))
        comparisonAndWeather(g);
    // 8.
    AIAUD_flushQueues(0);
}

// Types without a case, such as 0, 5 and 8 from the cue table, request nothing.
void AIAUD_cutSceneCueA(int type)
{
    int line;
    switch (type) {
    case 1: line = 973; break;
    case 2: line = 974; break;
    case 6: line = 976; break;
    case 7: line = 977; break;
    case 9: line = 975; break;
    default: return;
    }
    AIAUD_requestLine(line, 0);
}

// Works like the A version with its own lines, and also answers types 3 and 4.
void AIAUD_cutSceneCueB(int type)
{
    int line;
    switch (type) {
    case 1: line = 798; break;
    case 2: line = 799; break;
    case 3: line = 800; break;
    case 4: line = 804; break;
    case 6: line = 802; break;
    case 7: line = 803; break;
    case 9: line = 801; break;
    default: return;
    }
    AIAUD_requestLine(line, 0);
}

void AIAUD_cutSceneCrowd()
{
    AIAUD_crowdReaction(7);
}

// Cues 2 to 9 and 10 to 19 index the two tables after subtracting the first cue of their range.
// Cue 7 reads typesA[5], type 6, and so requests 976; cue 15 reads typesB[5], type 3, and requests
// 800. Cues below 2 or above 23 are ignored.
void AIAUD_cutSceneCue(int cue)
{
    static const int typesA[8] = {0, 1, 2, 5, 8, 6, 7, 9};
    static const int typesB[10] = {0, 1, 2, 5, 8, 3, 4, 6, 7, 9};
    if (cue >= 2 && cue <= 9)
        AIAUD_cutSceneCueA(typesA[cue - 2]);
    else if (cue >= 10 && cue <= 19)
        AIAUD_cutSceneCueB(typesB[cue - 10]);
    else if (cue == 20)
        AIAUD_cutSceneCrowd();
    else if (cue == 21)
        AIAUD_onCardShown();
    else if (cue == 22)
        AIAUD_onMatchIntro();
    else if (cue == 23)
        AIAUD_onSendingOff();
}

// Leads to the same introduction as cue 22.
void AIAUD_sayMatchOpening()
{
    AIAUD_onMatchIntro();
}
