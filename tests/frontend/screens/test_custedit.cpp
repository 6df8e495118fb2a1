// The customisation's editing core: ratings and values, the money display,
// names, shirt numbers, kit packing, the preview words and the nation table
// against the demo database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/db.h"
#include "data/dbteam.h"
#include "frontend/screens/custedit.h"
#include "game.h"

namespace {

std::u16string u16(const char16_t *s) { return s ? std::u16string(s) : std::u16string(); }

TEST(CustEdit, RatingsRunFrom25To97InEveryGroupAndOtherGroupsGiveNothing)
{
    const int zeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int sixes[8] = {6, 6, 6, 6, 6, 6, 6, 6};
    for (int group = 0; group < 4; group++) {
        EXPECT_EQ(CUSTEDIT_ratingOfRows(zeros, group), 25) << group;
        EXPECT_EQ(CUSTEDIT_ratingOfRows(sixes, group), 97) << group;
    }
    EXPECT_EQ(CUSTEDIT_ratingOfRows(sixes, 5), 0);
    EXPECT_EQ(CUSTEDIT_ratingOfRows(sixes, -1), 0);
    // One list up weighs by its group: the goalkeeper's sixth list (3.5),
    // the defender's last (3), the attacker's third (3); the sum rounds to
    // the nearest, halves to the even neighbour as the processor rounds.
    const struct {
        int list, group, rating;
    } one[] = {{5, 0, 28}, {7, 1, 28}, {2, 3, 28}, {1, 0, 25}, {0, 3, 26}, {6, 3, 26}, {5, 3, 26}};
    for (const auto &c : one) {
        int rows[8] = {};
        rows[c.list] = 1;
        EXPECT_EQ(CUSTEDIT_ratingOfRows(rows, c.group), c.rating) << c.list << " " << c.group;
    }
}

TEST(CustEdit, ValuesFollowTheGroupsCurvesInWholeThousandsAndNeverBelowTheFloor)
{
    const struct {
        int rating, group, value;
    } rows[] = {
        {25, 0, 605000},   {97, 0, 9292000},  {25, 1, 100000},   {60, 1, 4192000}, {97, 1, 17316000},
        {25, 2, 100000},   {97, 2, 22903000}, {60, 3, 3446000},  {97, 3, 27398000}, {97, 4, 100000},
        {60, -1, 100000},
    };
    for (const auto &r : rows)
        EXPECT_EQ(CUSTEDIT_valueFromRating(r.rating, r.group), r.value) << r.rating << " " << r.group;
}

TEST(CustEdit, StoredSkillsRateThroughTheListsOfThePlayersGroup)
{
    PlayerInfo p{};
    p.attrF = 0; // goalkeeper: skills 9-11 count
    p.skills[9] = 6;
    EXPECT_EQ(CUSTEDIT_ratingOfPlayer(&p), 25 + 21);
    p.attrF = 5; // a defender ignores skill 9
    EXPECT_EQ(CUSTEDIT_ratingOfPlayer(&p), 25);
    p.skills[4] = 6; // ... and weighs skill 4 by 3
    EXPECT_EQ(CUSTEDIT_ratingOfPlayer(&p), 25 + 18);
    EXPECT_EQ(CUSTEDIT_storedValue(&p), CUSTEDIT_valueFromRating(43, 1));
}

TEST(CustEdit, PositionsNameTheirTextsAndGroups)
{
    EXPECT_EQ(CUSTEDIT_positionTextId(0), 5845);
    EXPECT_EQ(CUSTEDIT_positionTextId(14), 7607);
    EXPECT_EQ(CUSTEDIT_positionTextId(31), 7615);
    EXPECT_EQ(CUSTEDIT_positionTextId(32), 6054);
    EXPECT_EQ(FESCR_tm_positionText(35), 7614);
    EXPECT_EQ(FESCR_tm_positionText(36), 5845);
    const int groups[][2] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {25, 2}, {26, 3}, {31, 3}, {32, 1}};
    for (const auto &g : groups)
        EXPECT_EQ(CUSTEDIT_positionGroup(g[0]), g[1]) << g[0];
    EXPECT_EQ(CUSTEDIT_skillOfList(5, 0), 3);
    EXPECT_EQ(CUSTEDIT_skillOfList(5, 1), 9);
    EXPECT_EQ(CUSTEDIT_skillOfList(7, 1), 11);
}

TEST(CustEdit, MoneyIsGroupedInThreesInTheLanguagesFormat)
{
    const struct {
        int thousands, language;
        const char16_t *text;
    } rows[] = {
        {0, 0, u"\u00A3 0,000"},         {1234, 0, u"\u00A3 1,234,000"}, {1234, 1, u"$ 1,234,000"},
        {1234, 2, u"1.234.000 F"},       {1234, 3, u"1,234,000 DM"},     {1234, 4, u"1,234,000 MI"},
        {1234, 5, u"1,234,000 Pts"},     {1234, 6, u"SEK 1,234,000"},    {1234, 7, u"f 1.234.000"},
        {1234, 9, u"1,234,000 Dr"},      {1234, 10, u"1,234,000 NIS"},   {1234, 11, u"\u00A5 1,234,000"},
        {1234, 12, u"W 1,234,000"},      {1234, 13, u"1,234,000"},       {1, 0, u"\u00A3 1,000"},
        {12, 2, u"12.000 F"},            {123, 0, u"\u00A3 123,000"},    {12345678, 0, u"\u00A3 12,345,678,000"},
        {2000000000, 0, u"\u00A3 2,000,000,000,000"},
        {-1234, 0, u"\u00A3 -1,234,000"},
    };
    for (const auto &r : rows) {
        char16_t text[64];
        CUSTEDIT_moneyText(r.thousands, r.language, text, 64);
        EXPECT_EQ(u16(text), u16(r.text)) << r.thousands << " in language " << r.language;
    }
    // The amount goes in money, the result in converted thousands.
    char16_t text[64];
    EXPECT_EQ(CUSTEDIT_formatMoney(1234999, 0, text, 64), 1234);
    EXPECT_EQ(u16(text), u"\u00A3 1,234,000");
    // A short buffer is cut, never overrun.
    char16_t small[6];
    CUSTEDIT_moneyText(1234, 0, small, 6);
    EXPECT_EQ(u16(small), u"\u00A3 1,2");
}

TEST(CustEdit, NamesJoinWithOneBlankAndSplitBack)
{
    const struct {
        const char16_t *first, *last, *full;
        int firstLength;
    } rows[] = {
        {u"Ann", u"Example", u"Ann Example", 3},
        {u"", u"Example", u" Example", 0},
        {u"Jo", u"", u"Jo ", 2},
        // Each field holds nineteen characters.
        {u"ABCDEFGHIJKLMNOPQRSTUV", u"x", u"ABCDEFGHIJKLMNOPQRS x", 19},
    };
    for (const auto &r : rows) {
        char16_t full[40];
        EXPECT_EQ(CUSTEDIT_joinName(r.first, r.last, full, 40), r.firstLength);
        EXPECT_EQ(u16(full), u16(r.full));
        char16_t first[40], last[40];
        CUSTEDIT_splitName(full, r.firstLength, first, last, 40);
        EXPECT_EQ(u16(last), u16(r.last)) << "from " << r.firstLength;
    }
    // A stored name without a first name shows without its lead blank; the
    // database's own form (no blank) shows the same.
    char16_t first[40], last[40];
    CUSTEDIT_splitName(u" Example", 0, first, last, 40);
    EXPECT_EQ(u16(first), u"");
    EXPECT_EQ(u16(last), u"Example");
    CUSTEDIT_splitName(u"Example", 0, first, last, 40);
    EXPECT_EQ(u16(last), u"Example");
    CUSTEDIT_splitName(u"Ann Example", 3, first, last, 40);
    EXPECT_EQ(u16(first), u"Ann");
    // A first-name length past the name is cut to it.
    CUSTEDIT_splitName(u"Ann", 9, first, last, 40);
    EXPECT_EQ(u16(first), u"Ann");
    EXPECT_EQ(u16(last), u"");
}

TEST(CustEdit, ShirtNumberSearchMovesPastZeroAndTakenNumbersWrapping)
{
    // Member 0 is the edited player; the others hold 1, 2, 99 and 98.
    const uint8_t numbers[5] = {7, 1, 2, 99, 98};
    const struct {
        int start, step, number;
    } rows[] = {
        {7, 1, 7},   {0, 1, 3},  {1, 1, 3},   {99, 1, 3}, {98, 1, 3}, // next: wraps past 99, 0, 1, 2
        {0, -1, 97}, {2, -1, 97}, {99, -1, 97}, {5, -1, 5},          // previous: wraps past 0 to 99, 98
    };
    for (const auto &r : rows)
        EXPECT_EQ(CUSTEDIT_findShirtNumber(r.start, r.step, numbers, 5, 0), r.number)
            << r.start << " step " << r.step;
    // The edited player's own number does not count as taken; another
    // member's does.
    EXPECT_EQ(CUSTEDIT_findShirtNumber(7, 1, numbers, 5, -1), 8);
}

TEST(CustEdit, KitsUnpackAndPackTheTwelveAttributeBytesOfEachKit)
{
    uint8_t attr[TEAM_ATTRS] = {};
    const uint8_t home[12] = {5, 14, 19, 1, 3, 22, 0, 1, 3, 2, 4, 0};
    const uint8_t away[12] = {42, 1, 22, 19, 12, 1, 22, 19, 1, 1, 22, 0};
    std::memcpy(attr + 20, home, 12);
    std::memcpy(attr + 32, away, 12);
    KitEdit kit{};
    CUSTEDIT_unpackKits(attr, &kit);
    EXPECT_EQ(kit.style[0][0], 5);
    EXPECT_EQ(kit.colour[0][0][0], 14);
    EXPECT_EQ(kit.style[0][2], 2); // socks stored one higher
    EXPECT_EQ(kit.colour[0][2][1], 4);
    EXPECT_EQ(kit.style[1][0], 42);
    EXPECT_EQ(kit.style[1][1], 12);
    EXPECT_EQ(kit.style[1][2], 0);
    uint8_t back[TEAM_ATTRS] = {};
    CUSTEDIT_packKits(&kit, back);
    EXPECT_EQ(0, std::memcmp(back + 20, home, 12));
    EXPECT_EQ(0, std::memcmp(back + 32, away, 12));
    EXPECT_EQ(back[0], 0); // nothing outside the kits
}

TEST(CustEdit, PreviewWordsCarryTheFieldsInOrderAndNoneAsZero)
{
    PreviewDesc d{};
    d.team = 0xFFFF;
    d.kit = 1;
    d.player = 55000;
    d.goalkeeper = 1;
    d.shirtStyle = 5;
    d.shortsStyle = 6;
    d.socksStyle = 2;
    d.shirtColours[0] = 14;
    d.socksColours[1] = 22;
    d.skinTone = 3;
    d.face = 0x1FF;
    d.appearanceC = 40;
    uint32_t w[CUST_PREVIEW_WORDS];
    CUSTEDIT_previewWords(&d, w);
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], 1u);
    EXPECT_EQ(w[2], 55000u);
    EXPECT_EQ(w[3], 1u);
    EXPECT_EQ(w[4], 5u | 6u << 8 | 2u << 16 | 14u << 24);
    EXPECT_EQ(w[6], 22u << 16 | 3u << 24); // second socks colour, skin tone
    EXPECT_EQ(w[7], 0xFFu | 1u << 8);       // the face in two bytes
    EXPECT_EQ(w[9], 40u << 8);              // appearance C closes the fields
    for (int i = 10; i < CUST_PREVIEW_WORDS; i++)
        EXPECT_EQ(w[i], 0u);
}

TEST(CustEdit, NationLookupFallsBackOnTheFirstPair)
{
    const CustNationPair *t = CUSTEDIT_nationTable();
    int n = 0;
    while (t[n].team != -1)
        n++;
    ASSERT_GT(n, 0);
    EXPECT_EQ(t[n].code, -1);
    EXPECT_EQ(CUSTEDIT_nationCodeOfTeam(t[n - 1].team), t[n - 1].code);
    EXPECT_EQ(CUSTEDIT_nationTeamOfCode(t[n - 1].code), t[n - 1].team);
    EXPECT_EQ(CUSTEDIT_nationCodeOfTeam(1), t[0].code);  // a club
    EXPECT_EQ(CUSTEDIT_nationTeamOfCode(250), t[0].team); // no such nation
}

class CustEditGame : public game::Fixture {};

TEST_F(CustEditGame, EveryTeamOfTheNationalGroupsHasItsPair)
{
    ASSERT_TRUE(DB_heapReady());
    int teams = 0;
    for (int g = 0; g < CUST_NATION_GROUPS; g++) {
        const int n = DB_listGroupTeams(CUSTEDIT_nationGroup(g));
        EXPECT_GT(n, 0) << CUSTEDIT_nationGroup(g);
        for (int i = 0; i < n; i++) {
            const int id = (int)DB_listAt(DB_table(DBT_SORT_TEAM), i);
            TeamInfo team;
            ASSERT_TRUE(DB_getTeam(&team, id, 0));
            for (const CustNationPair *p = CUSTEDIT_nationTable(); p->team != -1; p++)
                if (p->team == id) {
                    EXPECT_EQ((int)team.nation, p->code) << id;
                }
            // Nations made by the database builder alone answer from their record.
            EXPECT_EQ(CUSTEDIT_nationCodeOfTeam(id), (int)team.nation)
                << "team " << id << " of group " << CUSTEDIT_nationGroup(g);
            teams++;
        }
    }
    EXPECT_GE(teams, 40);
}

} // namespace

namespace {

TEST_F(CustEditGame, SortingByRatingPutsTheBestFirstAndKeepsTiesInOrder)
{
    ASSERT_TRUE(DB_heapReady());
    const int n = DB_listTeamPlayers(11);
    ASSERT_GT(n, 10);
    std::vector<uint32_t> ids;
    for (int i = 0; i < n; i++)
        ids.push_back(DB_listAt(DB_table(DBT_SORT_PLAYER), i) & 0xFFFF);
    std::vector<uint32_t> sorted = ids;
    CUSTEDIT_sortByRating(sorted.data(), (int)sorted.size());
    ASSERT_TRUE(std::is_permutation(ids.begin(), ids.end(), sorted.begin()));
    int ties = 0;
    for (size_t i = 1; i < sorted.size(); i++) {
        const int a = FESCR_tm_playerRating(sorted[i - 1]), b = FESCR_tm_playerRating(sorted[i]);
        EXPECT_GE(a, b) << i;
        if (a == b) {
            // Equal ratings keep the order they came in.
            ties++;
            EXPECT_LT(std::find(ids.begin(), ids.end(), sorted[i - 1]), std::find(ids.begin(), ids.end(), sorted[i]))
                << i;
        }
    }
    EXPECT_GT(ties, 0); // a squad has players of equal rating
    EXPECT_GT(FESCR_tm_playerRating(sorted.front()), FESCR_tm_playerRating(sorted.back()));
    CUSTEDIT_sortByRating(nullptr, 3); // nothing to sort
}

} // namespace
