// Custom competitions: the builder's calendar and gaps, the script file it
// compiles from a custom cup's settings, the checks that refuse settings the
// custom cup screen could not have written, the start from the menus' working
// slot and the restore of a saved custom tournament.
#include "tmtest.h"

#include "cmn/bytes.h"
#include "match/rng.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmadvance.h"
#include "tournament/tmcustom.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

// Settings of a custom cup as a test wants them. The defaults give format 0: 16 teams in 4 groups,
// 2 through, two-legged ties and a one-match final. A test names just the members it changes. A
// negative leagueTeams means the same number as teams, so the two differ only when a test sets it.
struct Slot {
    int format = 0, teams = 16, groups = 4, through = 2, meetings = 1, legs = 2, finalLegs = 1, month = 5;
    int key = 3000, leagueTeams = -1, draw = TMCUSTOM_DRAW_CROSSED;
    // Lays the members out as the little-endian settings block that the checker, the builder and
    // the working slot take. The vector starts at zero, so what is not written here, such as both
    // cup names, stays 0. Meetings goes to the league word and to the group word, so one member
    // serves either format.
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> s(TMCUSTOM_SETTINGS_BYTES);
        bytes::putLE16(s.data() + TMCUSTOM_DRAW, (uint16_t)draw);
        bytes::putLE32(s.data() + TMCUSTOM_LEAGUE_TEAMS, (uint32_t)(leagueTeams < 0 ? teams : leagueTeams));
        bytes::putLE16(s.data() + TMCUSTOM_LEAGUE_MEETINGS, (uint16_t)meetings);
        bytes::putLE32(s.data() + TMCUSTOM_TEAMS, (uint32_t)teams);
        bytes::putLE16(s.data() + TMCUSTOM_GROUP_MEETINGS, (uint16_t)meetings);
        bytes::putLE16(s.data() + TMCUSTOM_START_MONTH, (uint16_t)month);
        bytes::putLE16(s.data() + TMCUSTOM_FORMAT, (uint16_t)format);
        bytes::putLE16(s.data() + TMCUSTOM_GROUPS, (uint16_t)groups);
        bytes::putLE16(s.data() + TMCUSTOM_THROUGH, (uint16_t)through);
        bytes::putLE16(s.data() + TMCUSTOM_TIE_LEGS, (uint16_t)legs);
        bytes::putLE16(s.data() + TMCUSTOM_FINAL_LEGS, (uint16_t)finalLegs);
        bytes::putLE16(s.data() + TMCUSTOM_KEY, (uint16_t)key);
        return s;
    }
};

// Format 2 puts all the teams in one group. The members for ties and places through keep their
// defaults and are written to the block as well.
Slot league(int teams, int meetings)
{
    Slot s;
    s.format = 2, s.teams = teams, s.groups = 1, s.meetings = meetings;
    return s;
}

// Format 1 counts its first-round ties as groups: 8 teams give groups = 4.
Slot knockout(int teams, int legs, int finalLegs)
{
    Slot s;
    s.format = 1, s.teams = teams, s.groups = teams / 2, s.legs = legs, s.finalLegs = finalLegs;
    return s;
}

// A compiled file taken apart.
struct Image {
    // The file bytes are the Image's own copy, and img holds offsets and lengths into them. The
    // helpers below need both filled in by Custom::compile; after a failed build file is empty and
    // must not be read through them.
    std::vector<uint8_t> file;
    TMScriptImage img{};
    // The script runs from the end of the header for scriptLength bytes.
    std::vector<uint8_t> script() const
    {
        return {file.begin() + TMSCRIPT_HEADER, file.begin() + TMSCRIPT_HEADER + img.scriptLength};
    }
    // Records are seven bytes each, starting right at the block's offset; i is not checked against
    // the block's length.
    const uint8_t *record(int block, int i) const { return file.data() + img.blockOffset[block] + 7 * i; }
    // A block is one byte longer than its records: a length of 29 gives (29 - 1) / 7 = 4.
    int records(int block) const { return (img.blockLength[block] - 1) / 7; }
    // A number for comparing dates, not a count of days. A month counts as 32, so equality and
    // order are exact, while a difference over a month's end comes out larger than the days
    // between: day 30 of month 0 is 30 and day 0 of month 1 is 32, though they are one day apart.
    int dayNumber(int block, int i) const
    {
        const uint8_t *r = record(block, i);
        return (r[TMREC_YEAR] * 12 + r[TMREC_MONTH]) * 32 + r[TMREC_DAY];
    }
};

// The words of each tie entry: from a CREATE of a group to its marker.
struct Entry {
    std::vector<uint8_t> words;
    // Returns the byte after the first one equal to op, or -1 when there is none. It compares
    // bytes and does not step over arguments, so an argument with op's value that comes earlier
    // would match. Where that matters, split the words with instructions() first.
    int value(int op) const
    {
        for (size_t i = 0; i + 1 < words.size(); i++)
            if (words[i] == op)
                return words[i + 1];
        return -1;
    }
};
// The script as instructions: each opcode (or marker) with its arguments.
std::vector<std::vector<uint8_t>> instructions(const std::vector<uint8_t> &script)
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < script.size();) {
        const int op = script[i];
        // A marker has its block number as one argument and the end has none. For the rest the
        // script's own table decides, and a negative count is taken as 0, so the walk always moves
        // on by at least one byte.
        const int args = op == TMSCRIPT_WORD_MARKER ? 1 : op == TMOP_END ? 0 : std::max(0, TM_opcodeArgs((uint32_t)op));
        // The end is held to the script's size, so an instruction cut short at the end yields the
        // bytes that are there.
        out.emplace_back(script.begin() + (long)i, script.begin() + (long)std::min(script.size(), i + 1 + (size_t)args));
        i += 1 + (size_t)args;
    }
    return out;
}

// Collects the group or tie entries of one stage. A CREATE with an argument below TMARG_GROUP0
// sets the stage being read; a CREATE of a group within the wanted stage opens an entry, and the
// next marker closes it. Other stages' groups and the stage's own header words are skipped.
std::vector<Entry> entries(const std::vector<uint8_t> &script, int stage)
{
    std::vector<Entry> out;
    int current = -1;
    bool open = false;
    for (size_t i = 0; i < script.size();) {
        const int op = script[i];
        const int args = op == TMSCRIPT_WORD_MARKER ? 1 : op == TMOP_END ? 0 : TM_opcodeArgs((uint32_t)op);
        if (op == TMOP_CREATE && script[i + 1] < TMARG_GROUP0)
            current = script[i + 1] - TMARG_STAGE0;
        if (op == TMOP_CREATE && script[i + 1] >= TMARG_GROUP0 && current == stage) {
            out.push_back({});
            open = true;
        }
        // Copying comes after the opening test and before the closing one, so an entry holds its
        // own CREATE as well as its marker with the block number. That is why value(TMOP_CREATE)
        // gives the group.
        for (int k = 0; k <= args && open; k++)
            out.back().words.push_back(script[i + (size_t)k]);
        if (op == TMSCRIPT_WORD_MARKER)
            open = false;
        i += 1 + (size_t)(args < 0 ? 0 : args);
    }
    return out;
}

// Brings up the demo data, the options and the front end's tournament for each test. Two cups are
// in play: compile() builds with the fixture's cup(), while the tests of starting and saving work
// on fe(), the one the menus use.
class Custom : public tmtest::DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        FETM_init();
        ASSERT_TRUE(FETM_getContext());
    }
    void TearDown() override
    {
        // Taken down in reverse: the builder's buffers and the front end's cup go before the base
        // fixture they were set up on.
        TM_freeCustomScript();
        FETM_purgeCup();
        DemoFixture::TearDown();
    }
    ZDTM_CUP *fe() { return FETM_getContext(); }

    // Seeds the generator, builds the script and has the result checked. The six seeds are seed to
    // seed + 5, so equal arguments draw alike. A failed build is recorded but does not end the
    // test: the Image comes back empty, and a caller that goes on to read records has to look at
    // that.
    Image compile(const Slot &s, uint32_t seed = 1)
    {
        const uint32_t seeds[6] = {seed, seed + 1, seed + 2, seed + 3, seed + 4, seed + 5};
        TM_seedRandom(cup(), seeds);
        const std::vector<uint8_t> b = s.bytes();
        Image out;
        const int size = TM_buildCustomScript(b.data(), cup());
        EXPECT_GT(size, 0) << TM_scriptError();
        int length = 0;
        const uint8_t *image = TM_customImage(&length);
        if (!image)
            return out;
        // The bytes are copied because the image belongs to the builder; tests hold several Images
        // at once and compare them after further builds.
        out.file.assign(image, image + length);
        const char *why = "";
        EXPECT_EQ(TM_checkImage(out.file.data(), length, &out.img, &why), 1) << why;
        return out;
    }

    // A custom group of the first n teams of the demo leagues.
    uint16_t customGroup(int n)
    {
        GroupInfo g{};
        EXPECT_EQ(DB_createGroup(&g, 0), 1);
        EXPECT_GE(g.id, (uint32_t)TMCUSTOM_FIRST_GROUP);
        // A team listed in more than one league must be added once. The size is tested before the
        // insert, so once n teams are taken nothing more enters the set. Should the leagues run
        // out first, the count below fails.
        std::set<uint16_t> taken;
        for (int league : {13, 16, 19, 25, 31, 39, 50, 53})
            for (uint16_t t : tmtest::groupTeams(league))
                if ((int)taken.size() < n && taken.insert(t).second) {
                    EXPECT_EQ(DB_addTeamToGroup(g.id, t), 1);
                }
        EXPECT_EQ(DB_listGroupTeams(g.id), n);
        return (uint16_t)g.id;
    }
    uint16_t firstTeam(uint16_t group) { return tmtest::groupTeams(group).at(0); }
    // Puts the settings where FETM_initCustomCup reads them. The whole block is overwritten, names
    // included, so a test that wants names or a first-half month has to write them after this
    // call.
    void useSlot(const Slot &s)
    {
        const std::vector<uint8_t> b = s.bytes();
        std::memcpy(FETM_getCustomCupSlot(), b.data(), b.size());
    }
};

} // namespace

TEST(CustomCalendar, WalksDayByDayOverLeapFebruaryYearEndsAndWeekdays)
{
    // Months and days count from 0, so day 28 of month 1 is 29 February. The weekday moves on by
    // the days walked, modulo 7: year 0 starts on 6 and has 366 days, so year 1 starts on (6 +
    // 366) % 7 = 1, and its 1 March, 59 days later, falls on (1 + 59) % 7 = 4.
    struct Case {
        int startMonth, days;
        int year, month, day, weekday;
    } const cases[] = {
        {0, 0, 0, 0, 0, 6},                    // 1 January of year 0 is weekday 6
        {1, 0, 0, 1, 0, 2},                    // February starts 31 days later
        {1, 28, 0, 1, 28, 2},                  // year 0 is a leap year: 29 February
        {1, 29, 0, 2, 0, 3},                   // then 1 March
        {11, 31, 1, 0, 0, 1},                  // December into year 1, weekday 1
        {0, 366 + 31 + 28, 1, 2, 0, (1 + 59) % 7}, // year 1's February has 28 days
        {0, 366 + 365, 2, 0, 0, 2},
        {0, 366 + 365 + 365, 3, 0, 0, 3},
    };
    for (const Case &c : cases) {
        // Starting anew puts the walk back in year 0, so the cases do not depend on each other.
        TM_customCalendarStart(c.startMonth);
        ASSERT_EQ(TM_customCalendarAdvance(c.days), 1);
        const TMCustomDate d = TM_customCalendarNow();
        EXPECT_EQ(d.year, c.year) << c.startMonth << " + " << c.days;
        EXPECT_EQ(d.month, c.month) << c.startMonth << " + " << c.days;
        EXPECT_EQ(d.day, c.day) << c.startMonth << " + " << c.days;
        EXPECT_EQ(d.weekday, c.weekday) << c.startMonth << " + " << c.days;
    }
    // The walk never leaves its table: it stops on the last day.
    TM_customCalendarStart(11);
    // Years 0 to 3 hold 366 + 3 * 365 = 1461 days, so 1464 days from December of year 0 cannot
    // fit. The call returns 0 and leaves the date on 31 December of year 3, which is month 11, day
    // 30.
    EXPECT_EQ(TM_customCalendarAdvance(4 * 366), 0);
    const TMCustomDate last = TM_customCalendarNow();
    EXPECT_EQ(last.year, 3);
    EXPECT_EQ(last.month, 11);
    EXPECT_EQ(last.day, 30);
}

TEST(CustomCalendar, GapsFollowTheFixtureCount)
{
    // The rows stand on both sides of the limits 768, 512 and 256, where the range of gaps
    // changes. Fewer fixtures allow longer gaps. The rows for 256 and fewer fit 3 + r % 4: a draw
    // of 0 gives 3 days, 5 gives 4 and 7 gives 6.
    struct Case {
        int fixtures;
        uint16_t r;
        int days;
    } const cases[] = {
        {769, 0, 1}, {769, 3, 2},  {768, 1, 1}, {768, 2, 3}, {513, 7, 3},
        {512, 3, 4}, {257, 4, 1},  {256, 0, 3}, {256, 7, 6}, {2, 5, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TM_customGapDays(c.fixtures, c.r), c.days) << c.fixtures << " fixtures, draw " << c.r;
}

TEST_F(Custom, TwoTeamsMeetingFourTimesPlayOnFourMatchDays)
{
    const Image im = compile(league(2, 4));
    ASSERT_EQ(im.img.blockCount, 1);
    ASSERT_EQ(im.records(0), 4);
    // Home and away change over at every meeting, so over four meetings each team is at home
    // twice.
    const int expected[4][2] = {{0, 1}, {1, 0}, {0, 1}, {1, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(im.record(0, i)[TMREC_HOME], expected[i][0]);
        EXPECT_EQ(im.record(0, i)[TMREC_AWAY], expected[i][1]);
        if (i) {
            EXPECT_GT(im.dayNumber(0, i), im.dayNumber(0, i - 1)) << "a match day of its own";
        }
    }
    // A league's words: one stage, one group of the league's teams, one block.
    const std::vector<uint8_t> words = im.script();
    // Only the opening words are compared, so settings written further on in the stage can change
    // without touching this test.
    const std::vector<uint8_t> head = {TMOP_STAGE_AMNT, 1, TMOP_CREATE, TMARG_STAGE0, TMOP_STAGE_TYPE, 4};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), words.begin()));
    EXPECT_EQ(words.back(), TMOP_END);
    EXPECT_EQ(std::string(im.img.name), "CUSTOM");
    EXPECT_EQ(im.img.version[2], 23);
    EXPECT_EQ(im.img.custom, 3000) << "the key, high byte first at 130";
    // 3000 is 0x0BB8, so the byte here is 11.
    EXPECT_EQ(im.file[130], 3000 >> 8);
}

// Every pair meets its meetings; a match day is a round in which every team
// plays once (all but one when the count is odd); home matches differ by one
// at most, and not at all when the teams meet twice or four times.
TEST_F(Custom, ARoundRobinPlaysInRoundsWithHomeMatchesShared)
{
    for (int teams : {3, 4, 5, 6, 7, 16, 31, 32})
        for (int meetings : {1, 2, 4}) {
            // 32 teams meeting four times would need 496 * 4 = 1984 pairs; combinations above the
            // builder's room are passed over, not expected to fail.
            if (teams * (teams - 1) / 2 * meetings > TMCUSTOM_PAIRS)
                continue; // more than a league can hold
            SCOPED_TRACE(testing::Message() << teams << " teams meeting " << meetings);
            const int n = TM_buildPairList(cup(), teams, meetings);
            ASSERT_EQ(n, teams * (teams - 1) / 2 * meetings);
            std::map<std::pair<int, int>, int> seen;
            std::vector<int> home(teams);
            std::set<int> busy;
            int day = -1, rounds = 0;
            // Closes the round that has just ended: with 7 teams 6 must have played, with 16 all
            // of them. A day of -1 means no round has begun, so the first call checks nothing.
            auto roundOver = [&]() {
                if (day >= 0) {
                    EXPECT_EQ((int)busy.size(), teams - teams % 2) << "round " << rounds;
                }
                busy.clear();
            };
            for (int i = 0; i < n; i++) {
                int h, a, d;
                TM_customPair(i, &h, &a, &d);
                ASSERT_TRUE(h >= 0 && h < teams && a >= 0 && a < teams && h != a) << "pair " << i;
                // The smaller number goes first, so A at home to B and B at home to A count as the
                // same pair.
                seen[{std::min(h, a), std::max(h, a)}]++;
                home[h]++;
                ASSERT_GE(d, 0);
                ASSERT_LE(d, 4);
                // The pair list has no round numbers. A round is a run of pairs with the same day
                // value, which is small and comes back later on, so two rounds in a row must
                // differ in it or they would be read as one. The last round has no change after it
                // and is closed after the loop.
                if (d != day) {
                    roundOver();
                    day = d;
                    rounds++;
                }
                EXPECT_TRUE(busy.insert(h).second && busy.insert(a).second) << "pair " << i;
            }
            roundOver();
            // An even count needs teams - 1 rounds, an odd one a round more because one team rests
            // each time: 16 teams take 15 rounds a meeting, 7 teams take 7.
            EXPECT_EQ(rounds, (teams - 1 + teams % 2) * meetings);
            EXPECT_EQ((int)seen.size(), teams * (teams - 1) / 2);
            for (const auto &p : seen)
                EXPECT_EQ(p.second, meetings);
            const auto [least, most] = std::minmax_element(home.begin(), home.end());
            // With one meeting, 16 teams play 15 matches each, which cannot be split evenly
            // between home and away, so a difference of one has to be allowed.
            EXPECT_LE(*most - *least, meetings == 1 ? 1 : 0);
        }
}

TEST_F(Custom, AKnockoutOfEightWithATwoLeggedFinal)
{
    const Image im = compile(knockout(8, 1, 2));
    // Eight teams make 4 + 2 + 1 ties, and each tie has a block of its own.
    ASSERT_EQ(im.img.blockCount, 7);
    const std::vector<Entry> ties = entries(im.script(), 0);
    ASSERT_EQ(ties.size(), 7u);
    const int codes[7] = {56, 56, 56, 56, 57, 57, 59};
    // Ties are numbered through the rounds, and the winner of tie k below the final goes to tie 4
    // + k / 2: 0 and 1 feed 4, 2 and 3 feed 5, 4 and 5 feed 6. The final feeds none.
    const int feeds[7] = {4, 4, 5, 5, 6, 6, -1};
    for (int k = 0; k < 7; k++) {
        EXPECT_EQ(ties[k].value(TMOP_PLAYOFF_ROUND), codes[k]) << "tie " << k;
        // The final is three bytes shorter since it has no advance rule, which takes an opcode, a
        // place and a target.
        EXPECT_EQ(ties[k].words.size(), k < 6 ? 29u : 26u) << "tie " << k;
        EXPECT_EQ(ties[k].value(TMOP_CREATE), TMARG_GROUP0 + k);
        if (feeds[k] >= 0) {
            const std::vector<uint8_t> &w = ties[k].words;
            const auto rule = std::find(w.begin(), w.end(), TMOP_ADVANCE_RULE1);
            ASSERT_NE(rule, w.end());
            EXPECT_EQ(rule[1], TMARG_PLACE1);
            EXPECT_EQ(rule[2], TMARG_GROUP0 + feeds[k]) << "tie " << k;
        }
        // In this cup the first six ties have one leg and the final has two; the play type, the
        // tie-breaker and the number of records all follow from that.
        EXPECT_EQ(ties[k].value(TMOP_MATCH_PLAY_TYPE), k < 6 ? 41 : 42);
        EXPECT_EQ(ties[k].value(TMOP_INGAME_TIEBREAKER_RULE1), k < 6 ? 35 : 36);
        EXPECT_EQ(im.records(k), k < 6 ? 1 : 2);
    }
    // Legs: home and away change over; the final's second leg after its first.
    EXPECT_EQ(im.record(6, 0)[TMREC_HOME], 0);
    EXPECT_EQ(im.record(6, 1)[TMREC_HOME], 1);
    EXPECT_GT(im.dayNumber(6, 1), im.dayNumber(6, 0));
    // The ties of a round share the first tie's date; 12 days and a gap
    // separate the rounds.
    for (int k = 1; k < 4; k++)
        EXPECT_EQ(im.dayNumber(k, 0), im.dayNumber(0, 0));
    EXPECT_EQ(im.dayNumber(5, 0), im.dayNumber(4, 0));
    // The 3 is the shortest gap for a cup of 256 fixtures or fewer, as in the gap test above. The
    // month's 32 places in dayNumber can only add to the difference.
    EXPECT_GE(im.dayNumber(4, 0) - im.dayNumber(0, 0), 12 + 3);
    const std::vector<uint8_t> words = im.script();
    EXPECT_EQ(words[words.size() - 2], TMOP_STAGE_END);
}

TEST_F(Custom, ATreeOfNoSizeEndsAtItsHeaderAndEveryMarkerNumbersItsBlock)
{
    // TM_checkCustomSettings refuses six teams, but compile() goes straight to the builder. The
    // result is still a well-formed file: the header words announce 6 - 1 = 5 ties, then the stage
    // closes with no tie and no block.
    const std::vector<uint8_t> six = compile(knockout(6, 1, 1)).script();
    const std::vector<uint8_t> expected = {TMOP_STAGE_AMNT,      1,  TMOP_CREATE,     TMARG_STAGE0, TMOP_STAGE_TYPE, 2,
                                           TMOP_GROUP_AMNT,      5,  TMOP_PLAYOFF_TREE_SIZE, 60,   TMOP_SCHEDULE_TYPE,
                                           TMARG_SCHEDULE_BLOCKS, TMOP_MATCH_PLAY_TYPE, 41, TMOP_STAGE_END, TMOP_END};
    EXPECT_EQ(six, expected);

    // The n-th marker is written 198, n, and its block's length stands at
    // 34 + 2n, big-endian.
    const Image im = compile(Slot{});
    const std::vector<uint8_t> words = im.script();
    int n = 0;
    // The loop goes from instruction to instruction, i++ passing the opcode and the step at the
    // end its arguments. A plain search for the marker's value could stop on an argument.
    for (size_t i = 0; i + 1 < words.size(); i++) {
        const int args = words[i] == TMSCRIPT_WORD_MARKER ? 1 : TM_opcodeArgs(words[i]);
        if (words[i] == TMSCRIPT_WORD_MARKER) {
            EXPECT_EQ(words[i + 1], n);
            EXPECT_EQ(bytes::getBE16(im.file.data() + 34 + 2 * n), im.img.blockLength[n]);
            n++;
        }
        i += (size_t)std::max(args, 0);
    }
    EXPECT_EQ(n, 4 + 7) << "four groups, then a knock-out of eight";
    EXPECT_EQ(im.file[TMSCRIPT_OFF_BLOCK_COUNT], n);
}

TEST_F(Custom, GroupsSendTheirPlacesToTheTiesAndShareGroupZerosDates)
{
    Slot s; // 16 teams, 4 groups, 2 through, two-legged ties, a one-match final
    const Image im = compile(s);
    const std::vector<Entry> groups = entries(im.script(), 0);
    // Blocks are numbered across the stages: 0 to 3 are the groups and 4 is the first knock-out
    // tie, which the date comparison near the end relies on.
    ASSERT_EQ(groups.size(), 4u);
    for (int g = 0; g < 4; g++) {
        const std::vector<uint8_t> &w = groups[g].words;
        EXPECT_EQ(groups[g].value(TMOP_GROUP_TEAM_AMNT), 4);
        // Crossed: A1 v B2 and C2 v D1 in the top half, A2 v B1 and C1 v D2
        // in the bottom one.
        const int ties[4][2] = {{0, 2}, {2, 0}, {3, 1}, {1, 3}};
        // Rule k sends place k + 1 on. Group 0's winner goes to tie 0 and its runner-up to tie 2;
        // group 1's runner-up goes to tie 0, where the two meet.
        for (int k = 0; k < 2; k++) {
            const auto rule = std::find(w.begin(), w.end(), TMOP_ADVANCE_RULE1 + k);
            ASSERT_NE(rule, w.end());
            EXPECT_EQ(rule[1], TMARG_PLACE1 + k);
            EXPECT_EQ(rule[2], TMARG_GROUP0 + ties[g][k]) << "group " << g << " place " << k + 1;
        }
        // Four teams meeting once play 4 * 3 / 2 = 6 matches.
        EXPECT_EQ(im.records(g), 6);
        for (int i = 0; i < 6; i++) {
            // The leading five bytes and the year have to agree with group 0's record; what is
            // left of the seven bytes may differ between groups.
            EXPECT_EQ(0, std::memcmp(im.record(g, i), im.record(0, i), 5)) << "group " << g << " record " << i;
            EXPECT_EQ(im.record(g, i)[TMREC_YEAR], im.record(0, i)[TMREC_YEAR]);
        }
    }
    const std::vector<Entry> ties = entries(im.script(), 1);
    ASSERT_EQ(ties.size(), 7u) << "eight teams through";
    EXPECT_EQ(ties[0].value(TMOP_PLAYOFF_ROUND), 56);
    EXPECT_EQ(ties[6].value(TMOP_TEAM_MATCHNUM), 1) << "the final's legs";
    EXPECT_EQ(ties[0].value(TMOP_TEAM_MATCHNUM), 2);
    // The knock-out starts at least 14 days after the last group match.
    EXPECT_GE(im.dayNumber(4, 0) - im.dayNumber(0, 5), 14);
    // The tree size is looked for among the opcodes alone. The single entry shows that the group
    // stage writes none.
    std::vector<int> trees;
    for (const std::vector<uint8_t> &in : instructions(im.script()))
        if (in[0] == TMOP_PLAYOFF_TREE_SIZE)
            trees.push_back(in[1]);
    EXPECT_EQ(trees, std::vector<int>{62});
}

// Where each group's places start in the knock-out, read from the advance
// rules of the compiled script: first-round tie of (group, place).
std::map<std::pair<int, int>, int> firstTies(const std::vector<Entry> &groups)
{
    // Group and place both count from 0, so the default cup's runner-up of the second group is {1,
    // 1} and maps to tie 0. The test for three bytes takes in just the complete rules.
    std::map<std::pair<int, int>, int> out;
    for (int g = 0; g < (int)groups.size(); g++) {
        for (const std::vector<uint8_t> &in : instructions(groups[(size_t)g].words))
            if (in[0] >= TMOP_ADVANCE_RULE1 && in[0] < TMOP_ADVANCE_RULE1 + TM_ADVANCE_RULES && in.size() == 3)
                out[{g, in[1] - TMARG_PLACE1}] = in[2] - TMARG_GROUP0;
    }
    return out;
}

// Every group count and number through the screen offers: each first-round
// tie takes two teams, a place against its mirror (1st v last), and two
// teams of one group meet no sooner than the round given (0 the first; with
// two groups or more, only where the halves or quarters holding them join).
TEST_F(Custom, GroupsAreCrossedIntoTheKnockoutAndGroupMatesMeetLate)
{
    // Rounds count from 0, the first. A case with one team through has no group mates left to
    // meet, which is written as -1.
    struct Case {
        int teams, groups, through;
        int mateRound; // the earliest round two teams of a group can meet (-1: one through)
    } const cases[] = {
        {16, 2, 1, -1}, {16, 4, 1, -1}, {16, 8, 1, -1}, {16, 2, 2, 1}, {16, 4, 2, 2}, {32, 8, 2, 3},
        {4, 1, 2, 0},   {8, 1, 4, 0},   {16, 1, 8, 0},  {16, 2, 4, 1}, {32, 4, 4, 2}, {32, 2, 8, 1},
    };
    for (const Case &c : cases) {
        Slot s;
        s.teams = c.teams, s.groups = c.groups, s.through = c.through;
        const std::string what = std::to_string(c.groups) + " groups, " + std::to_string(c.through) + " through";
        const std::vector<uint8_t> b = s.bytes();
        ASSERT_EQ(TM_checkCustomSettings(b.data(), nullptr), 1) << what;
        const std::map<std::pair<int, int>, int> first = firstTies(entries(compile(s).script(), 0));
        // The number of teams in the knock-out: 4 groups with 2 through make 8 teams and k / 2 = 4
        // first-round ties.
        const int k = c.groups * c.through;
        ASSERT_EQ((int)first.size(), k) << what;
        std::map<int, std::vector<std::pair<int, int>>> ties;
        for (const auto &[team, tie] : first) {
            ASSERT_TRUE(tie >= 0 && tie < k / 2) << what << ": a first-round tie";
            ties[tie].push_back(team);
        }
        for (const auto &[tie, teams] : ties) {
            ASSERT_EQ(teams.size(), 2u) << what << ", tie " << tie;
            // Places count from 0, so a tie's two add up to through - 1. With four through, 1st
            // plays 4th (0 + 3) and 2nd plays 3rd (1 + 2).
            EXPECT_EQ(teams[0].second + teams[1].second, c.through - 1) << what << ", tie " << tie;
        }
        // 99 stands for no pair found and is turned into -1 below, which is what a cup with one
        // team through must give.
        int earliest = 99;
        for (const auto &[a, ta] : first)
            for (const auto &[b2, tb] : first)
                if (a < b2 && a.first == b2.first) {
                    // The winner of tie t goes on to tie t / 2, so two teams can meet in the first
                    // round where their shifted tie numbers agree. Ties 0 and 2 become 0 and 1,
                    // then 0 and 0: r = 2, the final of an eight-team knock-out.
                    int r = 0;
                    while ((ta >> r) != (tb >> r))
                        r++;
                    earliest = std::min(earliest, r);
                }
        EXPECT_EQ(earliest == 99 ? -1 : earliest, c.mateRound) << what;
        // With one group the best two are in different halves.
        if (c.groups == 1 && k > 2) {
            // A half holds k / 4 first-round ties, so the quotient names the half. With k = 2
            // there is one tie and the divisor would be 0, hence the limit in the condition.
            EXPECT_NE(first.at({0, 0}) / (k / 4), first.at({0, 1}) / (k / 4)) << what;
        }
    }
    // Four groups sending four: one winner and one runner-up in each quarter.
    const std::map<std::pair<int, int>, int> first = [&] {
        Slot s;
        s.teams = 32, s.groups = 4, s.through = 4;
        return firstTies(entries(compile(s).script(), 0));
    }();
    for (int place : {0, 1}) {
        // Four groups sending four fill eight first-round ties, two to a quarter, so tie / 2 is
        // the quarter. Four different values mean that no quarter has two teams of the same place.
        std::set<int> quarters;
        for (int g = 0; g < 4; g++)
            quarters.insert(first.at({g, place}) / 2);
        EXPECT_EQ(quarters.size(), 4u) << "place " << place + 1;
    }
}

// A cup whose settings do not ask for the crossed draw (every cup saved
// before it) keeps its own: a group's places go to the ties in turn, two a
// tie, so its saved games replay the competition they were saved from.
TEST_F(Custom, ACupWithoutTheCrossedDrawSendsItsPlacesInTurn)
{
    Slot s;
    s.draw = 0;
    const std::map<std::pair<int, int>, int> first = firstTies(entries(compile(s).script(), 0));
    // Places are counted across the groups and paired: place k of group g has number 2g + k, and
    // half of that is g. Both teams of a group therefore share its first tie.
    for (int g = 0; g < 4; g++)
        for (int k = 0; k < 2; k++)
            EXPECT_EQ(first.at({g, k}), g);
    EXPECT_EQ(TM_customFirstTie(4, 3, 0, 0), -1) << "no draw for counts the screen cannot set";
    EXPECT_EQ(TM_customFirstTie(16, 1, 0, 0), -1);
    // Groups count from 0, so in a cup of four groups, group 4 is one past the last.
    EXPECT_EQ(TM_customFirstTie(4, 2, 4, 0), -1);
}

TEST_F(Custom, KickOffBytesComeFromTwoDrawsHourFirst)
{
    // The trace takes a plain function, so the lambda cannot capture and the list has to be
    // static. It is cleared because a static list would carry over to a repeated run of the test.
    static std::vector<std::pair<uint16_t, std::string>> draws;
    draws.clear();
    TM_setRandomTrace([](uint32_t, uint16_t value, const char *tag) { draws.push_back({value, tag}); });
    const Image im = compile(knockout(8, 2, 2));
    // Switched off at once, so that draws made after the build are not recorded.
    TM_setRandomTrace(nullptr);
    std::vector<int> expected;
    // A kick-off byte takes two draws that follow each other directly, the hour and then the slot.
    // Draws of 5 and 100 give 5 % 3 * 64 + 100 % 48 = 128 + 4 = 132. The largest value is 2 * 64 +
    // 47 = 175, so it fits the byte.
    for (size_t i = 0; i + 1 < draws.size(); i++)
        if (draws[i].second == "custom kick-off hour" && draws[i + 1].second == "custom kick-off slot")
            expected.push_back(draws[i].first % 3 * 64 + draws[i + 1].first % 48);
    // Read block by block and record by record, the order in which the draws were made; a builder
    // that filled its blocks in another order would fail here.
    std::vector<int> written;
    for (int b = 0; b < im.img.blockCount; b++)
        for (int i = 0; i < im.records(b); i++)
            written.push_back(im.record(b, i)[TMREC_SLOT]);
    EXPECT_EQ(written, expected);
    // Seven ties of two legs each.
    EXPECT_EQ(written.size(), 14u);
}

TEST_F(Custom, TheSameSeedsCompileTheSameFileByteForByte)
{
    for (const Slot &s : {Slot{}, league(24, 4), knockout(32, 2, 2)}) {
        const std::vector<uint8_t> a = compile(s, 5).file;
        const std::vector<uint8_t> b = compile(s, 5).file;
        // Seeds 6 to 11 instead of 5 to 10: a file that came out the same would mean the seeds had
        // no effect on the build.
        const std::vector<uint8_t> c = compile(s, 6).file;
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
    }
}

TEST_F(Custom, SettingsTheScreenCannotWriteAreRefusedByField)
{
    struct Case {
        const char *field;
        Slot slot;
    };
    // The slot is taken by value and the changed copy returned, so calls can be nested to change
    // several members and Slot{} is a fresh start for each row.
    auto with = [](Slot s, int Slot::*f, int v) {
        s.*f = v;
        return s;
    };
    // The name in a row is the field the checker must report, which also fixes which check speaks
    // when settings clash. 24 teams in 16 groups is reported as the group count, so 24 itself
    // passes as a team count. Four teams of a group of four going through is refused under teams
    // through.
    const Case cases[] = {
        {"format", with(Slot{}, &Slot::format, 3)},
        {"start month", with(Slot{}, &Slot::month, 12)},
        {"knock-out legs", with(Slot{}, &Slot::legs, 3)},
        {"final legs", with(Slot{}, &Slot::finalLegs, 0)},
        {"team count", league(25, 1)},
        {"team count", league(1, 1)},
        {"league team count", with(league(10, 1), &Slot::leagueTeams, 12)},
        {"league meetings", league(10, 3)},
        {"team count", knockout(6, 1, 1)},
        {"team count", knockout(64, 1, 1)},
        {"team count", with(Slot{}, &Slot::teams, 12)},
        {"group count", with(Slot{}, &Slot::groups, 0)},
        {"group count", with(Slot{}, &Slot::groups, 3)},
        {"group count", with(with(Slot{}, &Slot::teams, 32), &Slot::groups, 16)},
        {"group count", with(with(Slot{}, &Slot::teams, 4), &Slot::groups, 8)},
        {"group count", with(with(Slot{}, &Slot::teams, 24), &Slot::groups, 16)},
        {"group count", with(with(Slot{}, &Slot::teams, 32), &Slot::groups, 1)},
        {"teams through", with(Slot{}, &Slot::through, 9)},
        {"teams through", with(Slot{}, &Slot::through, 3)},
        {"teams through", with(Slot{}, &Slot::through, 4)},
        {"teams through", with(with(with(Slot{}, &Slot::teams, 4), &Slot::groups, 1), &Slot::through, 1)},
        {"group meetings", with(Slot{}, &Slot::meetings, 0)},
        {"key", with(Slot{}, &Slot::key, 0)},
        {"key", with(Slot{}, &Slot::key, 2999)},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> b = c.slot.bytes();
        // Null at the start, so a refusal that leaves the field unnamed fails the comparison.
        const char *field = nullptr;
        EXPECT_EQ(TM_checkCustomSettings(b.data(), &field), 0) << c.field;
        EXPECT_STREQ(field, c.field);
    }
    // What the screen offers passes.
    for (const Slot &s : {Slot{}, league(2, 4), league(24, 1), knockout(4, 2, 2), knockout(32, 1, 1),
                          with(with(with(Slot{}, &Slot::teams, 32), &Slot::groups, 2), &Slot::through, 8),
                          with(with(with(Slot{}, &Slot::teams, 8), &Slot::groups, 1), &Slot::through, 4)}) {
        const std::vector<uint8_t> b = s.bytes();
        const char *field = nullptr;
        EXPECT_EQ(TM_checkCustomSettings(b.data(), &field), 1) << field;
    }
}

// Every cup the screen can write compiles inside the builder's buffers and
// calendar, from either end of the year.
TEST_F(Custom, EveryCupTheScreenOffersCompiles)
{
    // The lists may hold more than the screen allows; the checker picks from them below. The
    // leagues run over 23 team counts and 3 numbers of meetings, 69 in all, and all of them pass.
    std::vector<Slot> all;
    for (int teams = 2; teams <= 24; teams++)
        for (int meetings : {1, 2, 4})
            all.push_back(league(teams, meetings));
    // 3 - legs gives the final the other number of legs, so one-match ties come with a two-legged
    // final and the reverse.
    for (int teams : {4, 8, 16, 32})
        for (int legs : {1, 2})
            all.push_back(knockout(teams, legs, 3 - legs));
    // The grid has 5 * 4 * 4 * 3 = 240 combinations, of which 93 get past the checker.
    for (int teams : {4, 8, 16, 24, 32})
        for (int groups : {1, 2, 4, 8})
            for (int through : {1, 2, 4, 8})
                for (int meetings : {1, 2, 4}) {
                    Slot s;
                    s.teams = teams, s.groups = groups, s.through = through, s.meetings = meetings;
                    all.push_back(s);
                }
    int compiled = 0;
    // Taken by value, as the start month is changed for each build.
    for (Slot s : all) {
        const std::vector<uint8_t> b = s.bytes();
        if (!TM_checkCustomSettings(b.data(), nullptr))
            continue;
        // A December start leaves the least room before the calendar's last day, so it is the
        // hardest case for a long league.
        for (int month : {0, 11}) {
            s.month = month;
            const Image im = compile(s);
            ASSERT_FALSE(im.file.empty()) << "format " << s.format << ", " << s.teams << " teams, " << s.groups
                                          << " groups, " << s.through << " through, meetings " << s.meetings;
            compiled++;
        }
    }
    // The fixed total guards the loop itself: if the checker began to refuse more cups, they would
    // be skipped silently and this count would drop. Both start months are counted, so it is 2 *
    // 170 = 340.
    EXPECT_EQ(compiled, 2 * (69 + 8 + 93)) << "69 leagues, 8 knock-outs and 93 group cups";
}

TEST_F(Custom, UncheckedSettingsNeverOverrunTheBuilder)
{
    // These settings go to the builder without TM_checkCustomSettings. 60 teams meeting four times
    // ask for 1770 * 4 = 7080 pairs, and 24 teams meeting nine times for 276 * 9 = 2484.
    auto hostile = [](int format, int teams, int groups, int through, int meetings) {
        Slot s;
        s.format = format, s.teams = teams, s.groups = groups, s.through = through, s.meetings = meetings;
        return s;
    };
    // No groups, more places through than rules, groups past the blocks,
    // a group larger than a table, a league past the pair room.
    for (const Slot &s : {hostile(0, 16, 0, 2, 1), hostile(0, 16, 2, 12, 1), hostile(0, 640, 80, 2, 1),
                          hostile(0, 64, 1, 2, 1), hostile(2, 60, 1, 2, 4), hostile(2, 24, 1, 2, 9)}) {
        const std::vector<uint8_t> b = s.bytes();
        const uint32_t seeds[6] = {1, 2, 3, 4, 5, 6};
        TM_seedRandom(cup(), seeds);
        const int size = TM_buildCustomScript(b.data(), cup());
        int length = 0;
        const uint8_t *image = TM_customImage(&length);
        EXPECT_EQ(length, size);
        // Either outcome will do: a file that stands up to TM_checkImage, or a size of 0 with an
        // error text set. In the second case no image may be left behind, since length must equal
        // size.
        if (size) {
            TMScriptImage img;
            const char *why = "";
            EXPECT_EQ(TM_checkImage(image, length, &img, &why), 1) << why;
            // Never more advance rules than a group has: its four
            // tie-breakers stay its only ones.
            const std::vector<uint8_t> words(image + 256, image + 256 + img.scriptLength);
            for (const Entry &e : entries(words, 0)) {
                int tieBreakers = 0;
                // Counted over split instructions, so that an argument which happens to lie in the
                // range of the tie-breaker opcodes is not taken for one.
                for (const std::vector<uint8_t> &in : instructions(e.words))
                    tieBreakers += in[0] >= TMOP_TIEBREAKER_RULE1 && in[0] < TMOP_TIEBREAKER_RULE1 + 6;
                EXPECT_EQ(tieBreakers, 4);
            }
        } else {
            EXPECT_NE(std::string(TM_scriptError()), "");
        }
    }
}

TEST_F(Custom, ANewCupTakesTheDefaultsAndKeepsItsKey)
{
    uint8_t *w = FETM_getCustomCupSlot();
    // Filled with a value that is no default, so a field the reset leaves out shows up in the
    // table below. The key is then written on its own, because the reset has to keep it.
    std::memset(w, 0xAB, TMCUSTOM_SETTINGS_BYTES);
    bytes::putLE16(w + TMCUSTOM_KEY, 3007);
    FETM_resetCustomCupSetup();
    // The block has two halves with the same layout, the second 524 bytes on: the team count at 4
    // and 528, meetings at 8 and 532, start month at 10 and 534. The last row is the key, still
    // 3007.
    const struct {
        int offset, width;
        uint32_t value;
    } fields[] = {{0, 2, 0xFFFF}, {2, 2, 0},  {4, 4, 20},    {8, 2, 1},    {10, 2, 5},   {524, 2, 0},
                  {528, 4, 32},   {532, 2, 1}, {534, 2, 5},  {1048, 2, 0}, {1050, 2, 8}, {1052, 2, 2},
                  {1054, 2, 1},   {1056, 2, 1}, {1058, 2, 3007}};
    for (const auto &f : fields)
        EXPECT_EQ(f.width == 4 ? bytes::getLE32(w + f.offset) : bytes::getLE16(w + f.offset), f.value)
            << "offset " << f.offset;
    const char16_t *name = TEXT_get(6580);
    ASSERT_TRUE(name && name[0]);
    // Both halves get the default name, closed by a zero that the 0xAB filling would not supply.
    for (int half : {12, 536}) {
        int i = 0;
        for (; name[i]; i++)
            EXPECT_EQ(bytes::getLE16(w + half + 2 * i), (uint16_t)name[i]);
        EXPECT_EQ(bytes::getLE16(w + half + 2 * i), 0);
    }
    const char *field = nullptr;
    EXPECT_EQ(TM_checkCustomSettings(w, &field), 1) << "a new cup is a sound cup: " << field;
}

TEST_F(Custom, TheRequestCarriesTheSlotByModeAndFormat)
{
    const uint16_t key = customGroup(16);
    struct Case {
        // Mode and format go in; the competition type, the game mode afterwards and the format
        // byte come out. Modes 35 and 36 are set right by the format: format 1 ends in 36 and
        // format 2 in 35, whichever was chosen. The format byte is one ahead and wraps round: 0,
        // 1, 2 become 1, 2, 0.
        int mode, format;
        int type, modeAfter;
        uint8_t formatByte;
    } const cases[] = {
        {35, 0, 47, 35, 1}, {35, 1, 47, 36, 2}, {36, 2, 47, 35, 0}, {7, 0, 32, 7, 1}, {8, 2, 33, 8, 0},
    };
    for (const Case &c : cases) {
        Slot s = c.format == 2 ? league(16, 2) : c.format == 1 ? knockout(16, 2, 1) : Slot{};
        s.key = key;
        s.month = 3;
        s.draw = 0; // as the screen leaves it
        useSlot(s);
        uint8_t *w = FETM_getCustomCupSlot();
        // Written after useSlot, which clears the whole slot. The month 9 differs from the second
        // half's 3 so that the checks can tell which half was read.
        bytes::putLE16(w + 10, 9); // the first half's option word
        const char16_t first[] = u"Spring", second[] = u"Autumn";
        // Seven units take in the closing zero of the six-letter names.
        for (int i = 0; i < 7; i++) {
            bytes::putLE16(w + 12 + 2 * i, first[i]);
            bytes::putLE16(w + 536 + 2 * i, second[i]);
        }
        OPTIONS_setGameMode(OPTIONS_getCurrent(), c.mode);
        ASSERT_EQ(FETM_initCustomCup(firstTeam(key)), 1) << "mode " << c.mode << ": " << TM_scriptError();
        const TMRequest &r = fe()->request;
        EXPECT_EQ(r.compType, c.type) << "mode " << c.mode;
        EXPECT_EQ(OPTIONS_getGameMode(OPTIONS_getCurrent()), c.modeAfter) << "mode " << c.mode;
        EXPECT_EQ(r.generated[TMGEN_FORMAT], c.formatByte) << "mode " << c.mode;
        EXPECT_EQ(r.generated[TMGEN_TEAMS], 16);
        EXPECT_EQ(r.generated[TMGEN_GROUPS], bytes::getLE16(w + TMCUSTOM_GROUPS));
        EXPECT_EQ(r.generated[TMGEN_QUALIFIERS], bytes::getLE16(w + TMCUSTOM_THROUGH));
        EXPECT_EQ(r.generated[TMGEN_KNOCKOUT_LEGS], bytes::getLE16(w + TMCUSTOM_TIE_LEGS));
        EXPECT_EQ(r.generated[TMGEN_FINAL_LEGS], bytes::getLE16(w + TMCUSTOM_FINAL_LEGS));
        // Mode 8 is the one case that takes its month, meetings and name from the slot's first
        // half; the rest read the second.
        const bool firstHalf = c.mode == 8;
        EXPECT_EQ(r.generated[TMGEN_START_MONTH], firstHalf ? 9 : 3);
        EXPECT_EQ(r.generated[TMGEN_LEAGUE_LEGS], bytes::getLE16(w + (firstHalf ? 8 : 532)));
        EXPECT_EQ(std::u16string(r.name), firstHalf ? u"Spring" : u"Autumn");
        EXPECT_EQ(r.customGroup, key);
        EXPECT_EQ(r.userTeams[0], firstTeam(key));
        EXPECT_EQ(r.userTeamCount, 1);
        const std::vector<uint16_t> teams = tmtest::groupTeams(key);
        EXPECT_TRUE(std::equal(teams.begin(), teams.end(), r.generatedTeams));
        if (c.type == 47) {
            // The settings travel in the request, asking for the crossed
            // draw; the working slot is left as it was.
            EXPECT_EQ(0, std::memcmp(r.custom, w, TMCUSTOM_DRAW)) << "the settings travel in the request";
            // The request is compared in three parts around the two-byte draw word, the one place
            // where it may differ from the slot.
            EXPECT_EQ(bytes::getLE16(r.custom + TMCUSTOM_DRAW), TMCUSTOM_DRAW_CROSSED);
            EXPECT_EQ(bytes::getLE16(w + TMCUSTOM_DRAW), 0);
            EXPECT_EQ(0, std::memcmp(r.custom + TMCUSTOM_DRAW + 2, w + TMCUSTOM_DRAW + 2,
                                     TMCUSTOM_SETTINGS_BYTES - TMCUSTOM_DRAW - 2));
        }
        int length = 0;
        EXPECT_EQ(TM_customImage(&length), nullptr) << "the builder's buffers are freed";
        EXPECT_EQ(fe()->redrawCount, 1) << "the groups are drawn once more";
        // Set to "x" beforehand, so an empty string afterwards shows that the call cleared it.
        char16_t title[FETM_TITLE_CHARS], other[FETM_TITLE_CHARS] = u"x";
        FETM_getTitles(title, other, nullptr, 0);
        EXPECT_EQ(std::u16string(title), u"Autumn") << "every custom mode shows the second half's name";
        EXPECT_EQ(other[0], 0);
    }
}

TEST_F(Custom, ABadSlotCreatesNothingAndAGroupOfMoreThan32IsCut)
{
    const uint16_t key = customGroup(16);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 35);
    Slot s;
    s.key = key;
    // 16 teams do not divide into three groups, so the start is refused before anything is
    // written.
    s.groups = 3;
    useSlot(s);
    // A copy of the whole tournament, because a refused start must leave all of it as it was, not
    // just the request.
    auto before = std::make_unique<ZDTM_CUP>();
    std::memcpy(before.get(), fe(), sizeof(ZDTM_CUP));
    EXPECT_EQ(FETM_initCustomCup(firstTeam(key)), 0);
    EXPECT_EQ(0, std::memcmp(before.get(), fe(), sizeof(ZDTM_CUP))) << "nothing created";
    EXPECT_EQ(OPTIONS_getGameMode(OPTIONS_getCurrent()), 35);
    // A key group holding fewer teams than the cup.
    s = Slot{};
    s.key = key;
    s.teams = 32;
    useSlot(s);
    EXPECT_EQ(FETM_initCustomCup(firstTeam(key)), 0);

    // s still asks for 32 teams, so this group of 40 has enough and the first 32, in group order,
    // are taken.
    const uint16_t big = customGroup(40);
    s.key = big;
    useSlot(s);
    ASSERT_EQ(FETM_initCustomCup(firstTeam(big)), 1) << TM_scriptError();
    const TMRequest &r = fe()->request;
    const std::vector<uint16_t> teams = tmtest::groupTeams(big);
    EXPECT_TRUE(std::equal(r.generatedTeams, r.generatedTeams + 32, teams.begin()));
    // The format value doubles as a guard: copying all 40 ids would have run over what follows the
    // list.
    EXPECT_EQ(r.generated[TMGEN_FORMAT], 1) << "the bytes after the 32 ids are untouched";
    EXPECT_EQ(r.generated[TMGEN_TEAMS], 32);
}

TEST_F(Custom, ASavedCustomTournamentCompilesAgainAndRestoresTheSameCompetition)
{
    const uint16_t key = customGroup(16);
    Slot s;
    s.key = key;
    useSlot(s);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 35);
    ASSERT_EQ(FETM_initCustomCup(firstTeam(key)), 1) << TM_scriptError();
    // A few steps are played so that the save holds progress, and stepsDone has to come back with
    // it.
    for (int k = 0; k < 5; k++)
        TM_advance(fe());
    std::vector<uint8_t> block(TMSAVE_BYTES);
    ASSERT_EQ(TM_saveState(fe(), block.data(), nullptr, 0, TMSAVE_BYTES), TMSAVE_BYTES);
    auto kept = std::make_unique<ZDTM_CUP>();
    std::memcpy(kept.get(), fe(), sizeof(ZDTM_CUP));

    // A fresh program: no scripts loaded.
    TM_freeScripts();
    std::memset(fe(), 0, sizeof(ZDTM_CUP));
    // With the scripts freed and the cup cleared, the restore has nothing but the saved block to
    // work from: it must compile the script again from the settings and seeds in the request.
    // Dates and kick-offs come from draws, so equal fixtures mean the draws were repeated exactly.
    ASSERT_EQ(TM_restoreState(fe(), block.data(), nullptr, 0), 1) << TM_scriptError();
    EXPECT_EQ(fe()->compType, 47);
    EXPECT_EQ(fe()->stepsDone, kept->stepsDone);
    const ZDTM_COMP &a = kept->comps[0], &b = fe()->comps[0];
    ASSERT_EQ(a.fixtureTotal, b.fixtureTotal);
    for (int i = 0; i < a.fixtureTotal; i++) {
        EXPECT_EQ(a.fixtures[i].home, b.fixtures[i].home) << i;
        EXPECT_EQ(a.fixtures[i].away, b.fixtures[i].away) << i;
        EXPECT_EQ(a.fixtures[i].dateWord, b.fixtures[i].dateWord) << i;
        EXPECT_EQ(a.fixtures[i].dayByte, b.fixtures[i].dayByte) << i;
        EXPECT_EQ(a.fixtures[i].hourByte, b.fixtures[i].hourByte) << i;
        EXPECT_EQ(a.fixtures[i].flags, b.fixtures[i].flags) << i;
    }
    for (int g = 0; g < 4; g++)
        for (int t = 0; t < 4; t++)
            EXPECT_EQ(a.stage.groups[g].teams[t], b.stage.groups[g].teams[t]);
    int length = 0;
    EXPECT_EQ(TM_customImage(&length), nullptr) << "the builder's buffers are freed";

    // A saved game whose request carries settings the screen cannot write.
    std::vector<uint8_t> bad = block;
    // The settings lie inside the request, which lies inside the save, hence the sum of offsets.
    // No groups is refused by the settings check, and the restore must answer with
    // TM_SAVE_REFUSED, not with a competition.
    bytes::putLE16(bad.data() + TMSAVE_REQUEST + TMREQ_CUSTOM + TMCUSTOM_GROUPS, 0);
    EXPECT_EQ(TM_restoreState(fe(), bad.data(), nullptr, 0), TM_SAVE_REFUSED);
}

// A cup played to its knock-out: no group's two teams in one quarter-final,
// and a saved game restores the same ties; the same save with the draw word
// cleared (a cup started before the crossed draw) replays its own draw.
TEST_F(Custom, TheKnockoutCrossesTheGroupsAndASaveReplaysItsOwnDraw)
{
    const uint16_t key = customGroup(16);
    Slot s; // 16 teams, 4 groups, 2 through
    s.key = key;
    // The slot asks for the old draw, yet the ties below come out crossed, because starting a cup
    // puts the crossed draw in the request's copy.
    s.draw = 0;
    useSlot(s);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 35);
    // True once the second stage is a tree and its fourth tie has both teams. The first round of
    // eight teams is ties 0 to 3, so the last of them being filled is the sign that the pairings
    // can be read.
    auto inKnockout = [&] {
        const ZDTM_COMP &c = fe()->comps[0];
        return c.stageIndex == 1 && c.stage.stageType == TM_STAGE_TREE && c.stage.groups[3].teamsListed == 2;
    };
    // A cup whose user team is out of the groups stops there: the first
    // seeds (from the game's generator) that keep it in.
    std::map<uint16_t, int> groupOf;
    for (uint32_t seed = 1; seed < 20 && !inKnockout(); seed++) {
        RNG_seed(seed);
        ASSERT_EQ(FETM_initCustomCup(firstTeam(key)), 1) << TM_scriptError();
        // The groups have to be noted right after the start, since the same array holds the ties
        // once the knock-out begins. A further seed deals the same 16 teams again, so each old
        // entry is overwritten.
        for (int g = 0; g < 4; g++)
            for (int t = 0; t < 4; t++)
                groupOf[fe()->comps[0].stage.groups[g].teams[t]] = g;
        // At most 200 steps, so a cup that never gets to its knock-out ends the attempt and does
        // not hang the test.
        for (int guard = 0; !inKnockout() && !TM_isFinished(fe()) && guard < 200; guard++) {
            TM_advance(fe());
            const ZDTM_SCHEDULE *f = TM_getCurrentFixture(fe());
            // The user's own match is still unplayed after an advance and has to be finished here,
            // except while the stage is stopped. The stop is then cleared so that the next advance
            // can go on.
            if (!TM_stageStopped(fe()) && f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f))
                TM_finishUserFixture(fe());
            TM_clearStageStop(fe());
        }
    }
    ASSERT_TRUE(inKnockout());
    auto ties = [&] {
        std::vector<std::pair<int, int>> out;
        for (int t = 0; t < 4; t++) {
            const ZDTM_GROUP &tie = fe()->comps[0].stage.groups[t];
            EXPECT_EQ(tie.teamsListed, 2) << "tie " << t;
            const int a = groupOf.at(tie.teams[0]), b = groupOf.at(tie.teams[1]);
            // The smaller group goes first, so the check does not depend on which team is listed
            // as home.
            out.push_back({std::min(a, b), std::max(a, b)});
        }
        return out;
    };
    const std::vector<std::pair<int, int>> crossed = ties();
    // Ties 0 and 2 join groups 0 and 1, ties 1 and 3 join groups 2 and 3, as in A1 v B2, C2 v D1,
    // A2 v B1 and C1 v D2.
    EXPECT_EQ(crossed, (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}, {0, 1}, {2, 3}}));
    std::vector<uint8_t> block(TMSAVE_BYTES);
    ASSERT_EQ(TM_saveState(fe(), block.data(), nullptr, 0, TMSAVE_BYTES), TMSAVE_BYTES);
    // The team ids are compared in order, which is stricter than the group pairs: the right groups
    // with winner and runner-up exchanged would fail.
    std::vector<uint16_t> kept;
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < 2; i++)
            kept.push_back(fe()->comps[0].stage.groups[t].teams[i]);

    TM_freeScripts();
    std::memset(fe(), 0, sizeof(ZDTM_CUP));
    ASSERT_EQ(TM_restoreState(fe(), block.data(), nullptr, 0), 1) << TM_scriptError();
    ASSERT_TRUE(inKnockout());
    std::vector<uint16_t> restored;
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < 2; i++)
            restored.push_back(fe()->comps[0].stage.groups[t].teams[i]);
    EXPECT_EQ(restored, kept);

    std::vector<uint8_t> old = block;
    // The draw word is the one change to the save, so any difference in the ties comes from it.
    // Each tie now holds two teams of one group, and groupOf from the first run still applies.
    bytes::putLE16(old.data() + TMSAVE_REQUEST + TMREQ_CUSTOM + TMCUSTOM_DRAW, 0);
    TM_freeScripts();
    std::memset(fe(), 0, sizeof(ZDTM_CUP));
    ASSERT_EQ(TM_restoreState(fe(), old.data(), nullptr, 0), 1) << TM_scriptError();
    ASSERT_TRUE(inKnockout());
    EXPECT_EQ(ties(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

// With a seeds file the script is compiled from the file's seeds, the ones
// the request keeps: two starts draw the same, and the restore of a saved
// game (compiled again from the request's seeds) gives the same fixtures.
TEST_F(Custom, ASeedsFileGivesTheSameCupTwiceAndItsRestoreMatches)
{
    namespace fs = std::filesystem;
    // The seeds file is written and found by its bare name, so the test moves to a directory of
    // its own; the process id keeps runs at the same time apart.
    const fs::path before = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("tmcustomseeds" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
        // The inner block closes the file before the cup starts, so all 24 bytes are on disk. They
        // are six little-endian 32-bit numbers, 7 to 12.
        std::ofstream out("tmseeds.dat", std::ios::binary);
        const uint8_t seeds[24] = {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0};
        out.write(reinterpret_cast<const char *>(seeds), sizeof seeds);
    }
    const uint16_t key = customGroup(16);
    Slot s;
    s.key = key;
    useSlot(s);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 35);
    ASSERT_EQ(FETM_initCustomCup(firstTeam(key)), 1) << TM_scriptError();
    EXPECT_EQ(fe()->request.seeds[0], 7u);
    EXPECT_EQ(fe()->request.seeds[5], 12u);
    auto first = std::make_unique<ZDTM_CUP>();
    std::memcpy(first.get(), fe(), sizeof(ZDTM_CUP));
    // A second start without any reset between: had the generator gone on from where the first
    // start left it, the draws would differ.
    ASSERT_EQ(FETM_initCustomCup(firstTeam(key)), 1);
    // The same competition and the generator at the same place (the
    // season record's copy is not the competition's).
    EXPECT_EQ(0, std::memcmp(first->comps, fe()->comps, sizeof first->comps)) << "the same draw";
    EXPECT_EQ(0, std::memcmp(first->rng, fe()->rng, sizeof first->rng));
    // The number of draws must agree too, so both starts took the same way through the generator.
    EXPECT_EQ(first->randomDraws, fe()->randomDraws);

    std::vector<uint8_t> block(TMSAVE_BYTES);
    ASSERT_EQ(TM_saveState(fe(), block.data(), nullptr, 0, TMSAVE_BYTES), TMSAVE_BYTES);
    TM_freeScripts();
    std::memset(fe(), 0, sizeof(ZDTM_CUP));
    // The request's own seeds are what the compile has to use here; these fixtures match only if
    // they are the file's numbers.
    ASSERT_EQ(TM_restoreState(fe(), block.data(), nullptr, 0), 1);
    const ZDTM_COMP &a = first->comps[0], &b = fe()->comps[0];
    ASSERT_EQ(a.fixtureTotal, b.fixtureTotal);
    for (int i = 0; i < a.fixtureTotal; i++) {
        EXPECT_EQ(a.fixtures[i].home, b.fixtures[i].home) << i;
        EXPECT_EQ(a.fixtures[i].dayByte, b.fixtures[i].dayByte) << i;
        EXPECT_EQ(a.fixtures[i].dateWord, b.fixtures[i].dateWord) << i;
    }
    // The working directory is put back first, so that the directory being removed is not the
    // current one.
    fs::current_path(before);
    fs::remove_all(dir);
}
