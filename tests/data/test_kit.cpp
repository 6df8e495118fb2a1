// Kit choice: colour clashes, the candidates of the team kits, fixed
// pairings, the goalkeeper rotation and the referee's row.
#include "cmn/rand.h"
#include "data/dbteam.h"
#include "data/kit.h"
#include "data/kittables.h"
#include "data/teamsheet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Kit {
    int design, primary, secondary;
};

// A team with the given home and away kits (colour 3 is 19, trim 2, style 1).
TeamInfo team(int id, Kit home, Kit away, bool overrideFlag = false)
{
    TeamInfo t;
    std::memset(&t, 0, sizeof t);
    t.id = t.idCopy = (uint16_t)id;
    const Kit kits[2] = {home, away};
    for (int k = 0; k < 2; k++) {
        uint8_t *b = t.attr + (k ? KIT_AWAY_ATTR : KIT_HOME_ATTR);
        b[0] = (uint8_t)kits[k].design;
        b[1] = (uint8_t)kits[k].primary;
        b[2] = (uint8_t)kits[k].secondary;
        b[3] = 19;
        b[4] = 2;
        b[5] = 11;
        b[6] = 12;
        b[7] = 13;
        b[8] = 1;
        b[9] = 14;
        b[10] = 15;
    }
    t.attr[KIT_OVERRIDE_ATTR] = overrideFlag ? 1 : 0;
    return t;
}

// The kits worn: 0 home kit, 1 away kit, for each team.
std::pair<int, int> worn(int flag, const TeamInfo &h, const TeamInfo &a)
{
    MatchKit hk, ak;
    EXPECT_EQ(KIT_chooseTeamKits(flag, &h, &a, &hk, &ak), 1);
    return {hk.owner, ak.owner};
}

} // namespace

TEST(KitColours, ClashListsAreReadBothWays)
{
    EXPECT_EQ(KIT_coloursClash(5, 1), 1);
    EXPECT_EQ(KIT_coloursClash(1, 5), 1);
    EXPECT_EQ(KIT_coloursClash(22, 2), 1); // only 22 lists 2
    EXPECT_EQ(KIT_coloursClash(2, 22), 1);
    EXPECT_EQ(KIT_coloursClash(9, 9), 1);
    EXPECT_EQ(KIT_coloursClash(27, 27), 1);
    EXPECT_EQ(KIT_coloursClash(5, 9), 0);
    EXPECT_EQ(KIT_coloursClash(23, 0), 0);
    EXPECT_EQ(KIT_coloursClash(31, 22), 0);
    EXPECT_EQ(KIT_coloursClash(-1, 200), 0);
    EXPECT_EQ(KIT_coloursClash(63, 1), 0);
    // Every list is sound: no entry outside 0..22.
    for (const auto &list : KIT_clashLists)
        for (int8_t c : list)
            EXPECT_LT(c, KIT_CLASH_COLOURS);
}

TEST(KitTeam, FillsTheColourWordsFromTheKitBytesAndTheDesign)
{
    const TeamInfo t = team(40, {5, 9, 3}, {22, 4, 6});
    MatchKit k;
    KIT_fillTeamKit(&t, &k, 0);
    const int32_t home[16] = {9, 9, 9, 3, 19, 11, 12, 13, 14, 15, 3, 9, 9, 31, 22, 20};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(k.colours[i], home[i]) << "word " << i + 1;
    EXPECT_EQ(k.owner, 0);
    EXPECT_EQ(k.design, 5);
    EXPECT_EQ(k.designCopy, 5);
    EXPECT_EQ(k.trim, 2);
    EXPECT_EQ(k.style, 1);
    EXPECT_EQ(k.pattern, 0);
    KIT_fillTeamKit(&t, &k, 1);
    EXPECT_EQ(k.owner, 1);
    EXPECT_EQ(k.colours[10], 4);  // design 22: colour 1, then colour 3
    EXPECT_EQ(k.colours[11], 19);
    EXPECT_EQ(k.pattern, 1);
    EXPECT_EQ(k.colours[14], 20); // colour 4's values
    EXPECT_EQ(k.colours[15], 22);

    // Designs past the table and colours past 31 read as zero rows.
    const TeamInfo odd = team(41, {63, 40, 3}, {0, 0, 0});
    KIT_fillTeamKit(&odd, &k, 0);
    EXPECT_EQ(k.pattern, 0);
    EXPECT_EQ(k.colours[10], 40);
    EXPECT_EQ(k.colours[14], 0);
    EXPECT_EQ(KIT_designClass(63), 1);
    EXPECT_EQ(KIT_designClass(51), 0);
    EXPECT_EQ(KIT_designClass(3), 2);
}

TEST(KitTeam, CandidatesInOrder)
{
    // Design 0 is class 1, design 3 class 2.
    const struct {
        const char *what;
        Kit hh, ha, ah, aa;
        int flag;
        std::pair<int, int> kits;
    } cases[] = {
        {"home kits do not clash", {0, 9, 9}, {0, 1, 1}, {0, 12, 12}, {0, 0, 0}, 1, {0, 0}},
        {"5 against 1: away kit", {0, 5, 5}, {0, 12, 12}, {0, 1, 1}, {0, 9, 9}, 1, {0, 1}},
        {"home secondary of class 2 clashes", {3, 9, 1}, {0, 12, 12}, {0, 5, 5}, {0, 16, 16}, 1, {0, 1}},
        {"class 1 secondary is not looked at", {0, 9, 1}, {0, 12, 12}, {0, 5, 5}, {0, 16, 16}, 1, {0, 0}},
        {"only the home team's away kit", {0, 5, 5}, {0, 16, 16}, {0, 1, 1}, {0, 0, 0}, 1, {1, 0}},
        {"both away kits", {0, 5, 5}, {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, 1, {1, 1}},
        {"none passes: last that scored", {3, 9, 16}, {3, 9, 16}, {3, 12, 17}, {3, 12, 17}, 1, {1, 1}},
        {"none scores: home against away", {0, 9, 9}, {0, 10, 10}, {0, 10, 10}, {0, 9, 9}, 1, {0, 1}},
        {"no choice: stops at home against away", {0, 5, 5}, {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, 0, {0, 1}},
        {"no choice: first candidate still taken", {0, 9, 9}, {0, 1, 1}, {0, 12, 12}, {0, 0, 0}, 0, {0, 0}},
    };
    for (const auto &c : cases) {
        const TeamInfo h = team(40, c.hh, c.ha), a = team(41, c.ah, c.aa);
        EXPECT_EQ(worn(c.flag, h, a), c.kits) << c.what;
    }
}

TEST(KitTeam, SameTeamOverridesAndFixedPairings)
{
    // One team on both sides (the editor's preview): home kit, then away kit.
    const TeamInfo t = team(40, {0, 9, 9}, {0, 12, 12});
    EXPECT_EQ(worn(1, t, t), std::make_pair(0, 1));

    // Team 19 is listed with class 2 for both kits: with its flag set its
    // class 1 design counts as class 2 and its secondary clashes.
    const TeamInfo listed = team(19, {0, 9, 1}, {0, 12, 12}, true);
    const TeamInfo unflagged = team(19, {0, 9, 1}, {0, 12, 12}, false);
    const TeamInfo other = team(41, {0, 5, 5}, {0, 16, 16});
    EXPECT_EQ(worn(1, listed, other), std::make_pair(0, 1));
    EXPECT_EQ(worn(1, unflagged, other), std::make_pair(0, 0));
    // Team 1 is listed as class 1: its class 2 design counts as class 1.
    EXPECT_EQ(worn(1, team(1, {3, 9, 1}, {0, 12, 12}, true), other), std::make_pair(0, 0));
    EXPECT_EQ(worn(1, team(1, {3, 9, 1}, {0, 12, 12}, false), other), std::make_pair(0, 1));

    // Fixed pairings win over a clash-free first candidate.
    const Kit a{0, 9, 9}, b{0, 12, 12};
    EXPECT_EQ(worn(1, team(10, a, b), team(7, b, a)), std::make_pair(0, 1));
    EXPECT_EQ(worn(1, team(7, a, b), team(10, b, a)), std::make_pair(1, 0));
    EXPECT_EQ(worn(1, team(175, a, b), team(38, b, a)), std::make_pair(1, 1));
    EXPECT_EQ(worn(1, team(35, a, b), team(166, b, a)), std::make_pair(0, 1));
    EXPECT_EQ(worn(1, team(166, a, b), team(35, b, a)), std::make_pair(0, 0)); // listed one way only
}

class KitMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        KIT_resetKeeperRotation();
        RAND_seed(7);
    }
    void TearDown() override
    {
        KIT_resetKeeperRotation();
        TEAMSHEET_setMatchTeams(0, 0);
    }
    // One match: the keepers' rows and the referee kit.
    MatchKit play(uint32_t home, uint32_t away, const TeamInfo *h = nullptr, const TeamInfo *a = nullptr,
                  int *homeRow = nullptr, int *awayRow = nullptr)
    {
        TEAMSHEET_setMatchTeams(home, away);
        const TeamInfo th = team((int)home, {0, 9, 9}, {0, 12, 12}), ta = team((int)away, {0, 16, 16}, {0, 5, 5});
        MatchKit kits[5];
        EXPECT_EQ(KIT_selectMatchKits(1, h ? h : &th, a ? a : &ta, &kits[0], &kits[1], &kits[2], &kits[3], &kits[4]), 1);
        if (homeRow)
            *homeRow = kits[2].design;
        if (awayRow)
            *awayRow = kits[3].design;
        return kits[4];
    }
};

TEST_F(KitMatch, KeeperRotationKeepsAPairingAndAdvancesForANewOne)
{
    int h = 0, a = 0;
    play(40, 41, nullptr, nullptr, &h, &a);
    const int first = KIT_getKeeperRotation();
    ASSERT_GE(first, 0);
    ASSERT_LT(first, 5);
    EXPECT_EQ(h, 2 * first + 1);
    EXPECT_EQ(a, 2 * first + 2);
    play(40, 41, nullptr, nullptr, &h, &a);
    EXPECT_EQ(h, 2 * first + 1) << "the same pairing keeps its rows";
    int prev = first;
    for (int n = 0; n < 6; n++) {
        play(40, (uint32_t)(50 + n), nullptr, nullptr, &h, &a);
        const int idx = (prev + 1) % 5;
        EXPECT_EQ(h, 2 * idx + 1);
        EXPECT_EQ(a, 2 * idx + 2);
        if (prev == 4) {
            EXPECT_EQ(h, 1) << "after rows 9 and 10 come 1 and 2";
        }
        prev = idx;
    }
    // A goalkeeper kit copies its row and takes its colour 1's values.
    TEAMSHEET_setMatchTeams(40, 60);
    const TeamInfo th = team(40, {0, 9, 9}, {0, 12, 12}), ta = team(60, {0, 16, 16}, {0, 5, 5});
    MatchKit kits[5];
    KIT_selectMatchKits(1, &th, &ta, &kits[0], &kits[1], &kits[2], &kits[3], &kits[4]);
    const int row = kits[3].design;
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(kits[3].colours[i], KIT_keeperRows[row][i]);
    EXPECT_EQ(kits[3].colours[14], KIT_colourValues[KIT_keeperRows[row][2]][0]);
    EXPECT_EQ(kits[3].owner, 1);
    EXPECT_EQ(kits[2].owner, 0);
    EXPECT_EQ(kits[3].pattern, 0);
    EXPECT_EQ(kits[3].trim, 0);

    KIT_resetKeeperRotation();
    EXPECT_EQ(KIT_getKeeperRotation(), -1);
}

TEST_F(KitMatch, RefereeWearsARowThatClashesWithNeitherTeam)
{
    play(40, 41); // the rotation's first draw is behind us
    for (int n = 0; n < 40; n++) {
        // Home 9 and away 16 leave every row free; the row is the draw.
        const RandState saved = RAND_state;
        const int start = (int)(RAND_get() % 4);
        RAND_state = saved;
        const MatchKit r = play(40, 41);
        EXPECT_EQ(r.design, start + 1);
        EXPECT_EQ(r.designCopy, 0);
        EXPECT_EQ(r.owner, 1);
        EXPECT_EQ(r.pattern, 1);
        // Colour words 1 and 2 are an appearance pair, second value first.
        bool pair = false;
        for (const auto &p : KIT_refereeAppearance)
            pair |= r.colours[0] == p[1] && r.colours[1] == p[0];
        EXPECT_TRUE(pair);
        for (int i = 2; i < 14; i++)
            EXPECT_EQ(r.colours[i], KIT_refereeRows[start][i]);
    }
    // A home primary of 1 rules out row 2, whose primary is 1.
    const TeamInfo h = team(40, {0, 1, 1}, {0, 1, 1}), a = team(41, {0, 9, 9}, {0, 9, 9});
    for (int n = 0; n < 20; n++) {
        const MatchKit r = play(40, 41, &h, &a);
        EXPECT_NE(r.design, 3) << "row 2 clashes with the home primary";
        EXPECT_EQ(KIT_coloursClash(r.colours[2], 1), 0);
    }
}

TEST_F(KitMatch, RefereeFallsBackToTheStartRow)
{
    // Rows' primaries are 6, 22, 1 and 15: class 2 kits that clash with all.
    const TeamInfo h = team(40, {3, 6, 22}, {3, 6, 22}), a = team(41, {3, 1, 15}, {3, 1, 15});
    const TeamInfo h1043 = team(40, {3, 6, 22}, {3, 6, 22}), a1043 = team(1043, {3, 15, 1}, {3, 15, 1});
    play(40, 41, &h, &a);
    bool sawTwo = false;
    for (int n = 0; n < 40; n++) {
        const RandState saved = RAND_state;
        const int start = (int)(RAND_get() % 4);
        RAND_state = saved;
        EXPECT_EQ(play(40, 41, &h, &a).design, start + 1);
        // Team 1043 in a kit with secondary 1 turns a drawn row 2 into row 3.
        RAND_state = saved;
        const MatchKit r = play(40, 1043, &h1043, &a1043);
        EXPECT_EQ(r.design, (start == 2 ? 3 : start) + 1);
        sawTwo |= start == 2;
    }
    EXPECT_TRUE(sawTwo);
}
