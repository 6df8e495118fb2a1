// Fixtures and the calendar: the greedy rounds of the pairing tables, their
// dates, kick-offs and draws, scheduled fixtures, date order and partner
// links.
#include "tmtest.h"

#include "tournament/tmcalendar.h"
#include "tournament/tmfixture.h"
#include "tournament/tmrandom.h"

#include <map>
#include <set>

using tmtest::TmFixture;

namespace {

class Fixtures : public TmFixture {
protected:
    // Group g of competition 0 with n teams (ids 100 + slot) and legs.
    ZDTM_GROUP *group(int g, int n, int legs, int base = 0)
    {
        ZDTM_GROUP *grp = &comp()->stage.groups[g];
        grp->teamCount = (uint8_t)n;
        grp->matchNum = (uint8_t)legs;
        grp->fixtureBase = base;
        grp->firstFixture = (uint16_t)base;
        for (int i = 0; i < n; i++)
            grp->teams[i] = (uint16_t)(100 + i);
        return grp;
    }
    void start(int type, int month)
    {
        cup()->compType = (uint8_t)type;
        cup()->request.generated[TMGEN_START_MONTH] = (uint8_t)month;
        TM_startCalendar(cup());
        const uint32_t seeds[6] = {11, 22, 33, 44, 55, 66};
        TM_seedRandom(cup(), seeds);
    }
    // Fixtures of a group grouped by date, in sequence order.
    std::vector<int> roundSizes(const ZDTM_GROUP *grp)
    {
        std::vector<int> sizes;
        int last = -1;
        for (int k = 0; k < grp->fixtureCount; k++) {
            const ZDTM_SCHEDULE &f = comp()->fixtures[grp->fixtureBase + k];
            const int date = TM_fixtureYear(&f) * 1000 + TM_fixtureMonth(&f) * 40 + TM_fixtureDay(&f);
            if (date != last)
                sizes.push_back(0);
            sizes.back()++;
            last = date;
        }
        return sizes;
    }
};

} // namespace

TEST_F(Fixtures, PairingTablesOrderEachPairByItsDifferenceOrItsFirstSlot)
{
    int a, b;
    TM_pairingPair(0, 0, &a, &b);
    EXPECT_EQ(a * 100 + b, 1) << "(0,1): odd difference";
    TM_pairingPair(0, 1, &a, &b);
    EXPECT_EQ(a * 100 + b, 200) << "(0,2) listed (2,0)";
    TM_pairingPair(1, 31, &a, &b);
    EXPECT_EQ(a * 100 + b, 201) << "(1,2) from an odd first slot listed (2,1)";
    TM_pairingPair(1, 495, &a, &b);
    EXPECT_EQ(a * 100 + b, 3031) << "(30,31) from an even first slot";
}

TEST_F(Fixtures, FourTeamsPlayThreeRoundsAndTheSecondLegMirrorsTheFirst)
{
    start(33, 8);
    ZDTM_GROUP *g = group(0, 4, 1);
    ASSERT_EQ(TM_buildRoundRobin(cup(), 0), 6);
    EXPECT_EQ(roundSizes(g), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(cup()->calendar.matchDays, 3);
    EXPECT_EQ(cup()->randomDraws, 3u) << "a split draw for the leg and one for each new round";
    std::set<std::pair<int, int>> pairs;
    for (int k = 0; k < 6; k++) {
        const ZDTM_SCHEDULE &f = comp()->fixtures[k];
        pairs.insert({std::min(f.home, f.away), std::max(f.home, f.away)});
        EXPECT_EQ(TM_fixtureSequence(&f), k);
        EXPECT_EQ(TM_fixtureGroup(&f), 0);
        EXPECT_EQ(f.partner, k);
    }
    EXPECT_EQ(pairs.size(), 6u);

    std::memset(&comp()->stage, 0, sizeof comp()->stage);
    start(33, 8);
    g = group(0, 4, 2);
    ASSERT_EQ(TM_buildRoundRobin(cup(), 0), 12);
    EXPECT_EQ(cup()->calendar.matchDays, 6);
    for (int k = 0; k < 6; k++) {
        const ZDTM_SCHEDULE &first = comp()->fixtures[k], &second = comp()->fixtures[k + 6];
        EXPECT_EQ(first.home, second.away) << k;
        EXPECT_EQ(first.away, second.home) << k;
        EXPECT_EQ(TM_fixtureSequence(&second), k + 6);
    }
    // The first fixture of a double round robin: the pair (0,1) listed (0,1), home its second slot.
    EXPECT_EQ(comp()->fixtures[0].home, 102) << "the scan starts at the second pair, (0,2)";
    EXPECT_EQ(comp()->fixtures[0].away, 100);
}

TEST_F(Fixtures, GreedyRoundsLeaveTeamsIdle)
{
    start(33, 8);
    ZDTM_GROUP *g = group(0, 6, 1);
    ASSERT_EQ(TM_buildRoundRobin(cup(), 0), 15);
    EXPECT_EQ(roundSizes(g), (std::vector<int>{3, 2, 3, 2, 3, 2}));

    std::memset(&comp()->stage, 0, sizeof comp()->stage);
    start(33, 7);
    g = group(0, 20, 2);
    ASSERT_EQ(TM_buildRoundRobin(cup(), 0), 380);
    EXPECT_EQ(cup()->calendar.matchDays, 54) << "27 rounds in each of two legs";
    EXPECT_EQ(roundSizes(g).size(), 54u);
    // 54 / 46 rounded up: sequence 2, gaps of 3 and 4 days in turn.
    auto dayOf = [](const ZDTM_SCHEDULE &f) {
        int d = TM_fixtureYear(&f) * 365 + TM_fixtureDay(&f);
        for (int m = 0; m < TM_fixtureMonth(&f); m++)
            d += TM_monthLength(m);
        return d;
    };
    std::vector<int> gaps;
    for (int k = 1; k < g->fixtureCount; k++) {
        const int d = dayOf(comp()->fixtures[k]) - dayOf(comp()->fixtures[k - 1]);
        if (d != 0)
            gaps.push_back(d);
    }
    ASSERT_EQ(gaps.size(), 53u);
    for (size_t i = 0; i < gaps.size(); i++)
        EXPECT_EQ(gaps[i], i % 2 ? 4 : 3) << i;
    // Never two matches of a club on one day.
    std::map<int, std::set<int>> byDay;
    for (int k = 0; k < g->fixtureCount; k++) {
        const ZDTM_SCHEDULE &f = comp()->fixtures[k];
        const int day = TM_fixtureYear(&f) * 1000 + TM_fixtureMonth(&f) * 40 + TM_fixtureDay(&f);
        EXPECT_TRUE(byDay[day].insert(f.home).second);
        EXPECT_TRUE(byDay[day].insert(f.away).second);
    }
}

TEST_F(Fixtures, KickOffsByWeekdaySplitAndFinal)
{
    start(33, 8); // September of year index 0 starts on weekday 0
    ZDTM_GROUP *g = group(0, 8, 1);
    ASSERT_EQ(TM_buildRoundRobin(cup(), 0), 28);
    // The first round is on weekday 0: 12:30 before the split, 13:30 from it, by day.
    const uint32_t seeds[6] = {11, 22, 33, 44, 55, 66};
    ZDTM_CUP probe{};
    TM_seedRandom(&probe, seeds);
    const int first = roundSizes(g)[0];
    const int s = TM_random(&probe) % first;
    for (int p = 1; p <= first; p++) {
        const ZDTM_SCHEDULE &f = comp()->fixtures[p - 1];
        EXPECT_EQ(TM_fixtureWeekday(&f), 0);
        EXPECT_EQ(TM_fixtureHour(&f), p < s ? 12 : 13) << p;
        EXPECT_EQ(TM_fixtureMinute(&f), 30);
        EXPECT_EQ(TM_fixtureTimeCode(&f), 1);
    }
    // A final is played at night whatever the day.
    std::memset(&comp()->stage, 0, sizeof comp()->stage);
    start(33, 8);
    g = group(0, 2, 1);
    g->playoffRound = 59;
    ASSERT_EQ(TM_buildRoundRobin(cup(), 0), 1);
    EXPECT_EQ(TM_fixtureHour(&comp()->fixtures[0]), 19);
    EXPECT_EQ(TM_fixtureTimeCode(&comp()->fixtures[0]), 2);
}

TEST_F(Fixtures, TheCalendarWrapsMonthsAndYears)
{
    TMCalendar &c = cup()->calendar;
    c.savedMonth = 7;
    c.savedDay = 30;
    c.savedWeekday = 5;
    c.savedYear = 0;
    TM_advanceDate(cup(), 3, 1);
    EXPECT_EQ(c.month, 8);
    EXPECT_EQ(c.day, 2);
    EXPECT_EQ(c.weekday, 1);
    EXPECT_EQ(c.savedDay, 2) << "the saved copy follows";
    c.savedMonth = 11;
    c.savedDay = 25;
    TM_advanceFortnight(cup());
    EXPECT_EQ(c.month, 0);
    EXPECT_EQ(c.day, 8);
    EXPECT_EQ(c.year, 1);
    // From the current date: the gap sequence of the match days, 200 days of type 32 take sequence 5.
    cup()->compType = 32;
    c.matchDays = 200;
    c.gapPosition = 0;
    c.daysAdvanced = 0;
    const int expect[6] = {2, 2, 1, 1, 1, 2};
    for (int gap : expect) {
        const int before = c.daysAdvanced;
        TM_advanceDate(cup(), 99, 0);
        EXPECT_EQ(c.daysAdvanced - before, gap);
    }
    EXPECT_EQ(c.savedDay, 8) << "the saved copy stays";
    // More match days than the sequences cover take the densest; a knock-out the weekly.
    c.matchDays = 400;
    c.gapPosition = 0;
    const int before = c.daysAdvanced;
    TM_advanceDate(cup(), 0, 0);
    EXPECT_EQ(c.daysAdvanced - before, 2);
    comp(0)->stage.stageType = TM_STAGE_TREE;
    c.gapPosition = 0;
    TM_advanceDate(cup(), 0, 0);
    EXPECT_EQ(c.daysAdvanced - before, 9);
    // The next round's date: the current date moved on by its weekday number.
    c.month = 2;
    c.day = 10;
    c.weekday = 3;
    c.year = 1;
    TM_nextRoundDate(cup());
    EXPECT_EQ(c.savedDay, 13);
    EXPECT_EQ(c.savedWeekday, 6);
    EXPECT_EQ(c.day, 13);
}

TEST_F(Fixtures, ScheduledFixturesTakeTheirBlockSortAndLink)
{
    // Records: home, away, weekday, month, day, slot, year.
    loadWords({TMOP_CREATE, 90, TMSCRIPT_WORD_MARKER, 1, TMOP_CREATE, 91, TMSCRIPT_WORD_MARKER, 2},
              {tmtest::block({{1, 0, 3, 8, 20, 36, 0}, {0, 1, 6, 8, 9, 9, 0}, {2, 0, 6, 8, 9, 9, 0}}),
               tmtest::block({{0, 3, 0, 8, 1, 0, 0}})});
    ASSERT_EQ(TM_runScript(comp(), 0), TMOP_END);
    const uint32_t seeds[6] = {1, 2, 3, 4, 5, 6};
    TM_seedRandom(cup(), seeds);
    ZDTM_GROUP *g0 = group(0, 3, 1, 0);
    ZDTM_GROUP *g1 = group(1, 2, 1, 3);
    comp()->fixtures[40].partner = 40;
    ASSERT_EQ(TM_buildScheduledFixtures(comp(), 0), 3);
    EXPECT_EQ(cup()->randomDraws, 3u) << "one discarded draw a record";
    EXPECT_EQ(g0->fixtureCount, 3);
    // Sorted: the two on the 9th (equal keys: sequence 1 before 2), then the 20th.
    const ZDTM_SCHEDULE *f = &comp()->fixtures[0];
    EXPECT_EQ(f[0].home, 100);
    EXPECT_EQ(TM_fixtureSequence(&f[0]), 1);
    EXPECT_EQ(f[1].home, 102);
    EXPECT_EQ(TM_fixtureSequence(&f[1]), 2);
    // Slot 9: 12:15 by day; slot 36: 19:00 at night.
    EXPECT_EQ(TM_fixtureHour(&f[0]), 12);
    EXPECT_EQ(TM_fixtureMinute(&f[0]), 15);
    EXPECT_EQ(TM_fixtureTimeCode(&f[0]), 1);
    EXPECT_EQ(TM_fixtureHour(&f[2]), 19);
    EXPECT_EQ(TM_fixtureMinute(&f[2]), 0);
    EXPECT_EQ(TM_fixtureTimeCode(&f[2]), 2);
    EXPECT_EQ(TM_fixtureWeekday(&f[2]), 3);
    EXPECT_EQ(TM_fixtureMonth(&f[2]), 8);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(f[k].partner, k);
    EXPECT_EQ(comp()->fixtures[40].partner, -1) << "links elsewhere in the competition cleared";

    // Group 1's block names slot 3 of a group of 2: the competition is refused.
    EXPECT_EQ(TM_buildScheduledFixtures(comp(), 1), -1);
    EXPECT_NE(std::string(TM_scriptError()).find("past its 2 teams"), std::string::npos) << TM_scriptError();
    EXPECT_EQ(g1->fixtureCount, 0);
    // No room left in the competition.
    g1->teamCount = 4;
    g1->fixtureBase = TM_FIXTURES - 0;
    EXPECT_EQ(TM_buildScheduledFixtures(comp(), 1), -1);
}

TEST_F(Fixtures, ScheduledKickOffsTakeTheSlotBitsOfTheirByte)
{
    // The custom builder's bytes carry a draw in their top two bits: slot 9
    // under each of them is 12:15, the builder's last slot 47 is 21:45 at
    // night; a slot past midnight (63, written by no tool) is held at 23:45.
    struct Case {
        uint8_t byte;
        int hour, minute, code;
    };
    const Case cases[] = {{9, 12, 15, 1}, {64 + 9, 12, 15, 1}, {128 + 9, 12, 15, 1}, {128 + 47, 21, 45, 2},
                          {64 + 36, 19, 0, 2}, {63, 23, 45, 2}};
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 6; i++)
        records.push_back({0, 1, 0, 8, (uint8_t)(1 + i), cases[i].byte, 0});
    loadWords({TMOP_CREATE, 90, TMSCRIPT_WORD_MARKER, 1}, {tmtest::block(records)});
    ASSERT_EQ(TM_runScript(comp(), 0), TMOP_END);
    const uint32_t seeds[6] = {1, 2, 3, 4, 5, 6};
    TM_seedRandom(cup(), seeds);
    group(0, 2, 1, 0);
    ASSERT_EQ(TM_buildScheduledFixtures(comp(), 0), 6);
    for (int i = 0; i < 6; i++) {
        const ZDTM_SCHEDULE *f = &comp()->fixtures[i];
        ASSERT_EQ(TM_fixtureDay(f), 1 + i);
        EXPECT_EQ(TM_fixtureHour(f), cases[i].hour) << "byte " << (int)cases[i].byte;
        EXPECT_EQ(TM_fixtureMinute(f), cases[i].minute) << "byte " << (int)cases[i].byte;
        EXPECT_EQ(TM_fixtureTimeCode(f), cases[i].code) << "byte " << (int)cases[i].byte;
    }
}

namespace {
int g_calls = 0;
void progress(ZDTM_CUP *) { g_calls++; }
} // namespace

TEST_F(Fixtures, TheFixtureOrderListsEveryGroupInDateOrder)
{
    start(33, 8);
    ZDTM_GROUP *a = group(0, 6, 2, 0);
    ASSERT_EQ(TM_buildRoundRobin(cup(), 0), 30);
    TM_startCalendar(cup());
    ZDTM_GROUP *b = group(1, 6, 2, 30);
    ASSERT_EQ(TM_buildRoundRobin(cup(), 1), 30);
    EXPECT_EQ(a->fixtureCount, 30);
    EXPECT_EQ(comp()->fixtures[0].partner, -1) << "group 1's build cleared group 0's links";
    g_calls = 0;
    TM_setProgressCallback(cup(), progress);
    ASSERT_EQ(TM_buildFixtureOrder(comp(), 0), 60);
    EXPECT_EQ(g_calls, 60 * 59 / 2 / 500);
    EXPECT_EQ(comp()->fixtureOrderCount, 60);
    for (int i = 1; i < 60; i++) {
        const ZDTM_SCHEDULE &p = comp()->fixtures[comp()->fixtureOrder[i - 1]];
        const ZDTM_SCHEDULE &q = comp()->fixtures[comp()->fixtureOrder[i]];
        EXPECT_TRUE(TM_fixtureDateKey(&p) < TM_fixtureDateKey(&q) ||
                    (TM_fixtureDateKey(&p) == TM_fixtureDateKey(&q) && TM_fixtureSequence(&p) <= TM_fixtureSequence(&q)))
            << i;
    }
    b->active = 1;
    EXPECT_EQ(TM_buildFixtureOrder(comp(), 2), 30);
    EXPECT_GE(comp()->fixtureOrder[0], 30);

    // The user flag reaches the partner.
    comp()->fixtures[5].partner = 7;
    TM_setUserFixture(comp(), 5, 1);
    EXPECT_EQ(TM_fixtureIsUser(&comp()->fixtures[7]), 1);
    TM_setUserFixture(comp(), 5, 0);
    EXPECT_EQ(TM_fixtureIsUser(&comp()->fixtures[7]), 0);
}
