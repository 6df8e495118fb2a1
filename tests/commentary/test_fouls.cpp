// Tackles, fouls and cards, and the match introduction with the cut-scene
// cues.
#include "pitch.h"

#include "commentary/facts.h"
#include "commentary/fouls.h"
#include "commentary/intro.h"
#include "data/teamsheet.h"
#include "match/rules/fouls.h"
#include "match/stats.h"
#include "shell/event.h"

#include <initializer_list>
#include <utility>

using namespace pitch;

namespace {

// Team 0 (players 0..10, keeper 0) attacks toward +z; team 1 (11..21,
// keeper 11) toward -z. The pitch is 5512 long: goal lines at z = +-2756,
// the box lines at +-1892.
class Fouls : public Match {
protected:
    void SetUp() override
    {
        Match::SetUp();
        RULES_foul.penalty = 0;
        RULES_foul.card = 0;
        OPTIONS_setInjuries(OPTIONS_getCurrent(), 1);
    }
    static void post(int event, std::initializer_list<std::pair<int, int32_t>> words = {})
    {
        int32_t w[17] = {};
        for (auto [i, v] : words)
            w[i] = v;
        AIAUD_onFoulEvent(event, w);
    }
    // T tackles V (who has the ball when hadBall): the contact, its kind,
    // its class and how it ended.
    void tackle(int T, int V, int kind, int foulClass, int result = 0, bool hadBall = true, bool behind = false)
    {
        BALL_state.holder = hadBall ? V : AI_NONE;
        post(EVENT_TACKLE_A, {{0, T}, {1, V}});
        post(EVENT_TACKLE_B, {{8, kind}});
        post(EVENT_TACKLE_C, {{1, V}, {9, foulClass}});
        if (behind)
            post(EVENT_TACKLE_FROM_BEHIND);
        if (result)
            post(EVENT_TACKLE_D, {{13, result}});
    }
    // The referee's decision on the tackle and the end of its booking.
    void book(int cardKind, bool penalty)
    {
        RULES_foul.penalty = penalty ? 1 : 0;
        RULES_foul.position = *AIAUD_playerPos(AIAUD_state.tackled);
        post(EVENT_CARD, {{14, cardKind}});
        post(EVENT_BOOKING_DONE);
    }
};

TEST_F(Fouls, FoulLineByHowTheFoulWasMade)
{
    struct Case {
        const char *what;
        int tackler, victim;
        int kind, foulClass;
        bool hadBall, behind, penalty;
        std::vector<int> lines;
    };
    const Case cases[] = {
        // A goalkeeper's foul in his own area without a card: 797, then the
        // penalty's follow-up (early in the match, the first conceded).
        {"keeper in his area", 0, 15, 0, 1, true, false, true, {797, 47}},
        {"penalty, injuring", 3, 15, 0, 3, true, false, true, {790, 47}},
        {"penalty, kind 1", 3, 15, 1, 1, true, false, true, {788, 47}},
        {"penalty, no ball", 3, 15, 0, 1, false, false, true, {795, 47}},
        {"penalty, hard from behind", 3, 15, 0, 2, true, true, true, {789, 796, 794, 793, 47}},
        {"free kick, hard from behind", 17, 5, 0, 2, true, true, false, {776, 773, 768, 772}},
        {"free kick, keeper fouled", 17, 0, 0, 1, true, false, false, {777}},
        {"free kick, injuring", 17, 5, 0, 3, true, false, false, {769, 38}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AIAUD_startMatch();
        lineTrace.clear();
        hookCalls.clear();
        // The penalty fouls are in team 0's area, the free kicks in midfield.
        place(0, 0, -2500);
        place(3, 100, -2300);
        place(15, 120, -2310);
        place(17, 0, 300);
        place(5, 20, 320);
        tackle(c.tackler, c.victim, c.kind, c.foulClass, 0, c.hadBall, c.behind);
        book(1, c.penalty);
        EXPECT_EQ(asked(), c.lines);
        EXPECT_EQ(AIAUD_state.cardPending, 0);
        EXPECT_EQ(AIAUD_sides[0].penaltiesConceded + AIAUD_sides[1].penaltiesConceded, c.penalty ? 1 : 0);
        bool reaction15 = false;
        for (const HookCall &h : callsOf("reaction"))
            reaction15 |= h.a == 15;
        EXPECT_EQ(reaction15, c.penalty);
    }
}

TEST_F(Fouls, PenaltyFollowUpsLateInTheMatch)
{
    // Second half, late, team 0 one goal down, both sides one penalty
    // conceded, the foul on the edge of the area.
    AI_clock.periodIndex = 1;
    AI_clock.periodSeconds = 2200;
    STATS_match.score[1] = 1;
    AIAUD_sides[1].penaltiesConceded = 1;
    place(3, 100, -1900);
    place(15, 100, -1920);
    tackle(3, 15, 0, 1);
    book(1, true);
    // 45 the edge of the area, 48 level on penalties, 49 late and close
    // with the fouling side not behind does not hold: 50 behind.
    EXPECT_EQ(asked(), (std::vector<int>{793, 45, 48, 50}));
}

TEST_F(Fouls, InjuringFoulOnlyWithInjuriesAndAFitVictim)
{
    struct Case {
        int injuries, victimState;
        int foulClass, injuring;
    } const cases[] = {{1, 0, 3, 1}, {0, 0, 2, 0}, {1, 1, 2, 0}};
    for (const Case &c : cases) {
        AIAUD_startMatch();
        OPTIONS_setInjuries(OPTIONS_getCurrent(), c.injuries);
        post(EVENT_TACKLE_A, {{0, 17}, {1, 5}});
        post(EVENT_TACKLE_C, {{1, 5}, {7, c.victimState}, {9, 3}});
        EXPECT_EQ(AIAUD_state.foulClass, c.foulClass);
        EXPECT_EQ(AIAUD_state.hardFouls, 1);
        EXPECT_EQ(AIAUD_state.injuringFouls, c.injuring);
    }
    // A class reported for another victim is not this tackle's.
    post(EVENT_TACKLE_C, {{1, 6}, {9, 1}});
    EXPECT_EQ(AIAUD_state.foulClass, 2);
}

TEST_F(Fouls, SecondRedCardEarlyAndLate)
{
    struct Case {
        uint32_t period, seconds;
        std::vector<int> followUp;
    } const cases[] = {
        // Within twelve scaled minutes: 16 (after the score remark, none in
        // the first half).
        {0, 600, {16}},
        // Later, one goal down: the score remark, then 15.
        {1, 600, {23, 15}},
    };
    for (const Case &c : cases) {
        AIAUD_startMatch();
        AI_clock.periodIndex = c.period;
        AI_clock.periodSeconds = c.seconds;
        STATS_match.score[1] = c.period ? 1 : 0;
        AIAUD_sides[0].redCards = 1;
        AIAUD_sides[0].sentOff = 1;
        lineTrace.clear();
        place(17, 0, 300);
        place(5, 20, 320);
        tackle(5, 17, 0, 1);
        book(4, false);
        EXPECT_EQ(asked(), std::vector<int>{748});
        EXPECT_EQ(AIAUD_sides[0].redCards, 2);
        EXPECT_EQ(AIAUD_sides[0].sentOff, 2);
        lineTrace.clear();
        AIAUD_onCardShown();
        std::vector<int> expected{753};
        expected.insert(expected.end(), c.followUp.begin(), c.followUp.end());
        EXPECT_EQ(asked(), expected);
        EXPECT_EQ(AIAUD_state.cardShown, 0);
        // The card remark is made once.
        lineTrace.clear();
        AIAUD_onCardShown();
        EXPECT_TRUE(asked().empty());
    }
}

TEST_F(Fouls, RedCardLeavingSixPlayersHandsOver)
{
    for (int sentBefore : {3, 4}) {
        AIAUD_startMatch();
        AIAUD_sides[0].startPlayers = 11;
        AIAUD_sides[0].sentOff = sentBefore;
        place(17, 0, 300);
        place(5, 20, 320);
        tackle(5, 17, 0, 1);
        book(4, false);
        lineTrace.clear();
        hookCalls.clear();
        AIAUD_onCardShown();
        // The crowd reacts either way; with six left the forfeit
        // announcement speaks instead of the card remark (the other side
        // wins: the crowd's closing reaction, the result and the sign-off).
        const bool six = sentBefore == 4;
        const std::vector<int> forfeit = {967, 100, AIAUD_PAUSE_LINE, 1022};
        ASSERT_EQ(callsOf("reaction").size(), six ? 2u : 1u);
        EXPECT_EQ(callsOf("reaction")[0].a, 14);
        EXPECT_EQ(AIAUD_isDownToSix(0) != 0, six);
        if (six) {
            EXPECT_EQ(asked(), forfeit);
        } else {
            EXPECT_FALSE(asked().empty());
        }
        lineTrace.clear();
        AIAUD_state.cardShown = 0;
        AIAUD_state.finalWordSaid = 0;
        AIAUD_onSendingOff();
        EXPECT_EQ(wasAsked(756), !six);
        if (six) {
            EXPECT_EQ(asked(), forfeit);
        }
    }
}

TEST_F(Fouls, SecondYellowKeepsTheCardForItsState)
{
    place(17, 0, 300);
    place(5, 20, 320);
    tackle(5, 17, 0, 1);
    book(3, false);
    EXPECT_EQ(AIAUD_sides[0].yellowCards, 1);
    EXPECT_EQ(AIAUD_sides[0].sentOff, 1);
    lineTrace.clear();
    AIAUD_onCardShown();
    // The yellow-card line and no follow-up; the card stays shown.
    EXPECT_EQ(asked(), std::vector<int>{762});
    EXPECT_EQ(AIAUD_state.cardShown, 1);
}

TEST_F(Fouls, CardPendingFromTheCardToTheBookingsEnd)
{
    place(17, 0, 300);
    place(5, 20, 320);
    tackle(5, 17, 0, 1);
    post(EVENT_CARD, {{14, 2}});
    EXPECT_EQ(AIAUD_state.cardPending, 1);
    EXPECT_EQ(AIAUD_state.cardKind, 2);
    // A second card event while one is pending changes nothing.
    post(EVENT_CARD, {{14, 4}});
    EXPECT_EQ(AIAUD_state.cardKind, 2);
    EXPECT_EQ(callsOf("reaction").size(), 1u);
    post(EVENT_BOOKING_DONE);
    EXPECT_EQ(AIAUD_state.cardPending, 0);
}

TEST_F(Fouls, CleanTackleNearGoalWithTheBallGoingInSaysNothing)
{
    // Team 1's forward 15 deep in his attacking third, outside the area,
    // tackled cleanly by defender 4, who wins the ball.
    place(4, 300, -1700);
    place(15, 320, -1720);
    AI_teams[0].slots[ROLE_LAST_DEFENDER] = 2;
    for (bool goingIn : {true, false}) {
        AIAUD_startMatch();
        lineTrace.clear();
        BALL_state.path.goalTick = goingIn ? 20 : -1;
        BALL_state.path.simTick = 40;
        BALL_state.path.readIndex = 0;
        BALL_state.flightTick = 0;
        tackle(4, 15, 1, 0, 3);
        post(EVENT_TACKLE_CLEAN);
        if (goingIn)
            EXPECT_TRUE(asked().empty());
        else
            EXPECT_EQ(asked(), std::vector<int>{1981});
    }
}

TEST_F(Fouls, CleanTackleWinningTheBall)
{
    struct Case {
        const char *what;
        int kind, result;
        int32_t victimZ;
        std::vector<int> lines;
    } const cases[] = {
        // A standing tackle (kind 0) that takes the ball: the pause line
        // first, then 2003.
        {"standing, midfield", 0, 3, 300, {1910, 2003}},
        // Kind 1, cleanly, the victim in midfield: 1977, then the midfield
        // remarks.
        {"kind 1, clean, midfield", 1, 4, 300, {1977, 1988, 1983}},
        // The victim in his defending third.
        {"kind 1, clean, deep", 1, 4, 1500, {1977, 1987}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AIAUD_startMatch();
        lineTrace.clear();
        place(4, 0, c.victimZ - 20);
        place(15, 0, c.victimZ);
        tackle(4, 15, c.kind, 0, c.result);
        post(EVENT_TACKLE_CLEAN);
        EXPECT_EQ(asked(), c.lines);
    }
}

// ---- the introduction ----

class Intro : public Fouls {};

TEST_F(Intro, SameTeamFriendly)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 2); // a friendly: mode class 0
    TEAMSHEET_setMatchTeams(40, 40);
    AIAUD_onMatchIntro();
    EXPECT_EQ(asked(), (std::vector<int>{1296, 175}));
    EXPECT_EQ(AIAUD_state.introDone, 1);
}

TEST_F(Intro, ModeClassSixOnlyMarksItDone)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 3);
    TEAMSHEET_setMatchTeams(40, 41);
    AIAUD_onMatchIntro();
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(AIAUD_state.introDone, 1);
}

TEST_F(Intro, FallbackAskedOnceOnlyWhenRefused)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 2);
    TEAMSHEET_setMatchTeams(40, 41);
    harness::speech.takes[1294] = 0; // no take: refused
    AIAUD_onMatchIntro();
    const std::vector<int> a = asked();
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a[0], 1294);
    EXPECT_EQ(a[1], 1295);
    EXPECT_EQ(a[2], 1299);
    // And with the first choice spoken, no fallback.
    AIAUD_startMatch();
    harness::speech.takes.clear();
    lineTrace.clear();
    AIAUD_onMatchIntro();
    EXPECT_EQ(asked()[0], 1294);
    EXPECT_EQ(asked()[1], 1299);
}

TEST_F(Intro, LeagueTableRemarkThenNothingElse)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 8); // a league: kind B
    TEAMSHEET_setMatchTeams(40, 41);
    for (int s = 0; s < 2; s++) {
        MATCHSETUP_sides[s].teamsInTable = 20;
        MATCHSETUP_sides[s].gamesInSeason = 38;
        MATCHSETUP_sides[s].gamesPlayed = 20;
        MATCHSETUP_sides[s].posIfWinB = MATCHSETUP_sides[s].posIfDrawB = MATCHSETUP_sides[s].posIfLossB = 9;
    }
    MATCHSETUP_sides[0].points = 30;
    MATCHSETUP_sides[1].points = 32;
    OPTIONS_setFixturePosition(OPTIONS_getCurrent(), 1);
    AIAUD_onMatchIntro();
    // The season line (mid-season), 1299, and the close-on-points remark.
    EXPECT_EQ(asked(), (std::vector<int>{1300, 1299, 331}));
}

TEST_F(Intro, IntroRunsOnceAtTheFirstPeriodStart)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 2);
    TEAMSHEET_setMatchTeams(40, 40);
    AI_state.playState = PLAYSTATE_PERIOD_START;
    post(165);
    post(165);
    EXPECT_EQ(asked(), (std::vector<int>{1296, 175}));
    ASSERT_FALSE(callsOf("reaction").empty());
    EXPECT_EQ(callsOf("reaction")[0].a, 9);
}

TEST_F(Intro, CutSceneCues)
{
    // Cues 2, 6, 10 and 14 carry the types 0, 8, 0 and 8; cue 5 and 13 the
    // type 5: none says anything.
    for (int cue : {1, 2, 5, 6, 10, 13, 14})
        AIAUD_cutSceneCue(cue);
    EXPECT_TRUE(asked().empty());
    AIAUD_cutSceneCue(3);  // A, type 1
    AIAUD_cutSceneCue(19); // B, type 9
    EXPECT_EQ(asked(), (std::vector<int>{973, 801}));
    hookCalls.clear();
    AIAUD_cutSceneCue(20);
    ASSERT_EQ(callsOf("reaction").size(), 1u);
    EXPECT_EQ(callsOf("reaction")[0].a, 7);
}

} // namespace
