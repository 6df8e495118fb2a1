// Team sheets: defaults, the automatic line-up and its shrinking
// formations, shirt numbers, kickers, storing and reading back, swaps.
#include "teamfixture.h"

#include "data/dbdemo.h"
#include "data/lineuptables.h"

#include <algorithm>
#include <set>

using dbtest::SquadSpec;
using dbtest::TeamFixture;

namespace {

// Collects the slots in the order of the entries, so a comparison with the result checks order as
// well as membership. Entries with a negative slot are left out, and a shrunk formation gives
// fewer than eleven values. The player is not looked at, which lets the same helper serve
// formations that have slots but nobody standing on them yet.
std::vector<int> slotsOf(const TacticSet &s)
{
    std::vector<int> out;
    for (const LineupEntry &e : s.eleven)
        if (e.slot >= 0)
            out.push_back(e.slot);
    return out;
}

// Counts from the slots and players themselves rather than from the `lines` array of the set, so
// it gives an independent check of the formation. An entry counts if it has both a slot and a
// player.
int lineCountOf(const TacticSet &s, int line)
{
    int n = 0;
    for (const LineupEntry &e : s.eleven) {
        if (e.slot < 0 || !e.player)
            continue;
        const int l = e.slot == 0 ? -1 : e.slot <= 8 ? 0 : e.slot <= 25 ? 1 : 2;
        n += l == line;
    }
    return n;
}

} // namespace

TEST(LineupTables, RowsCountsAndPreferences)
{
    // Rows: positions in table order, the players they hold, the smaller row.
    struct RowCase {
        // `smaller` is the row that replaces this one when the line loses a player; 255 marks a
        // row with no smaller one. `players` and `count` are kept apart because they come from
        // different tables and can differ: defence row 9 holds two players but has a line count of
        // 0.
        int line, row;
        std::vector<int> positions;
        int players, smaller, count;
    };
    const RowCase rows[] = {
        {0, 0, {3, 5, 7}, 3, 9, 3},        {0, 5, {3, 4, 5, 6, 7}, 5, 2, 5}, {0, 9, {4, 6}, 2, 10, 0},
        {0, 10, {5}, 1, 255, 0},           {1, 3, {}, 3, 0, 0},              {1, 13, {10, 12, 17, 21, 25}, 5, 7, 5},
        {1, 14, {17}, 1, 255, 1},          {2, 0, {27}, 1, 255, 1},          {2, 4, {29, 27, 31}, 3, 1, 3},
    };
    for (const RowCase &c : rows) {
        const LineupRow &r = LINEUP_rows[c.line][c.row];
        std::vector<int> pos;
        // A row ends at the first zero or after five positions, so a full row such as 3, 4, 5, 6,
        // 7 needs no terminator. Zero can serve as the end mark because place 0 is the goal, which
        // no outfield row contains.
        for (int k = 0; k < 5 && r.positions[k]; k++)
            pos.push_back(r.positions[k]);
        EXPECT_EQ(pos, c.positions) << c.line << "/" << c.row;
        EXPECT_EQ(r.players, c.players) << c.line << "/" << c.row;
        EXPECT_EQ(r.smaller, c.smaller) << c.line << "/" << c.row;
        EXPECT_EQ(TEAMSHEET_lineCount(c.line, c.row), c.count) << c.line << "/" << c.row;
    }
    // The defence table has rows 0 to 10, so 11 is the first index behind it. It has to give 0
    // instead of reading past the table.
    EXPECT_EQ(TEAMSHEET_lineCount(0, 11), 0);
    EXPECT_EQ(LINEUP_rowCount[0], 11);
    EXPECT_EQ(LINEUP_rowCount[1], 15);
    EXPECT_EQ(LINEUP_rowCount[2], 6);

    // Compatibility: the goalkeeper's row is place 0 alone; every outfield
    // row starts with itself, ends with the goal and names every place.
    EXPECT_EQ(LINEUP_compatLength[0], 1);
    for (int r = 1; r < LINEUP_PLACES; r++) {
        EXPECT_EQ(LINEUP_compatLength[r], 32);
        EXPECT_EQ(LINEUP_compat[r][0], r);
        EXPECT_EQ(LINEUP_compat[r][31], 0);
        // The set drops repeated places, so its size shows how many distinct ones the 32 entries
        // name. Row 5 has one repetition (31 distinct) and row 6 has two (30 distinct); a repaired
        // or reordered table would show up here.
        std::set<int> places(LINEUP_compat[r], LINEUP_compat[r] + 32);
        EXPECT_EQ((int)places.size(), r == 5 ? 31 : r == 6 ? 30 : 32) << "row " << r;
    }
    EXPECT_EQ(LINEUP_compat[14][5], 9);
    EXPECT_EQ(LINEUP_compat[31][6], 25);

    const int firstShirt[4] = {1, 2, 6, 9};
    const int shirtCount[4] = {14, 15, 14, 20};
    for (int l = 0; l < 4; l++) {
        EXPECT_EQ(LINEUP_shirts[l][0], firstShirt[l]);
        EXPECT_EQ(LINEUP_shirtCount[l], shirtCount[l]);
    }
    EXPECT_EQ(LINEUP_cornerPlaces[0][0], 20);
    EXPECT_EQ(LINEUP_cornerPlaces[1][0], 14);
    // This has to be an ASSERT, since entry 8 is read below and a shorter table would be read past
    // its end.
    ASSERT_EQ(LINEUP_REDUCTIONS, 9);
    EXPECT_EQ(LINEUP_reduction[0].line, 2);
    EXPECT_EQ(LINEUP_reduction[0].above, 2);
    EXPECT_EQ(LINEUP_reduction[8].line, 0);
    EXPECT_EQ(LINEUP_reduction[8].above, 1);
}

TEST(LineupTables, BuildSlotsAndShrinking)
{
    LineupEntry eleven[11];
    // The result is the number of slots given out, the goal included: rows 3, 5 and 1 hold four,
    // four and two players, which makes eleven with the goalkeeper.
    EXPECT_EQ(TEAMSHEET_buildSlots(eleven, 3, 5, 1), 11);
    TacticSet s{};
    s.rows[0] = 3;
    s.rows[1] = 5;
    s.rows[2] = 1;
    // The copy is taken before the next calls reuse `eleven` for other formations.
    std::copy(eleven, eleven + 11, s.eleven);
    EXPECT_EQ(slotsOf(s), (std::vector<int>{0, 1, 3, 5, 7, 15, 16, 18, 19, 26, 28}));
    // Defence row 10, midfield row 14 and attack row 0 have one place each, which makes four with
    // the goal. In the next call row 99 and midfield row 3 add nothing, so the goal and the single
    // forward remain.
    EXPECT_EQ(TEAMSHEET_buildSlots(eleven, 10, 14, 0), 4);
    EXPECT_EQ(TEAMSHEET_buildSlots(eleven, 99, 3, 0), 2) << "a row outside the table and a row without places";

    // 4-4-2 loses midfield, then attack, then defence.
    const int expect[][3] = {{3, 1, 1}, {3, 1, 0}, {1, 1, 0}, {1, 0, 0}, {9, 0, 0}};
    // The return value is the index of the reduced line plus one: 2 stands for midfield, 3 for
    // attack, 1 for defence. Each call takes one step from the rows the previous call left, so the
    // five expectations depend on their order.
    const int moved[] = {2, 3, 1, 2, 1};
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(TEAMSHEET_shrinkFormation(6, &s), moved[k]) << k;
        EXPECT_EQ(s.rows[0], expect[k][0]) << k;
        EXPECT_EQ(s.rows[1], expect[k][1]) << k;
        EXPECT_EQ(s.rows[2], expect[k][2]) << k;
    }
    // The line counts come from their own table, which gives the two
    // smallest defence rows no players.
    EXPECT_EQ(s.lines[0], 0);
    // With rows 9, 0 and 0 the places come to two defenders, two midfielders, a forward and the
    // goalkeeper, six in all, while the line counts plus the goalkeeper give just four.
    // FourFitOfFourteenLetSixStart depends on this difference.
    EXPECT_EQ(s.lines[1], 2);
    EXPECT_EQ(s.lines[2], 1);
    EXPECT_EQ(TEAMSHEET_shrinkFormation(2, &s), -1) << "one forward has no smaller row";
}

// Uses a squad of twenty with ids 101 to 120, all fit, so the line-up follows the order of the
// team record: the first eleven play, the next five sit on the bench and the others are reserves.
TEST_F(TeamFixture, DefaultSheetFromTheTeamRecord)
{
    bindLeague({{1, 20}});
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    EXPECT_EQ(sh.teamId, 1);
    EXPECT_EQ(sh.formationSize, 11);
    EXPECT_EQ(sh.starters, 11);
    EXPECT_EQ(sh.benchSize, 5);
    EXPECT_EQ(slotsOf(sh.sets[0]), (std::vector<int>{0, 1, 3, 5, 7, 15, 16, 18, 19, 26, 28}));
    // The listed eleven stands on the places the squad gives them.
    for (int i = 0; i < 11; i++) {
        const LineupEntry &e = sh.sets[0].eleven[i];
        EXPECT_EQ(e.player, 101 + i);
        EXPECT_EQ(e.shirt, i + 1);
    }
    // `rest` holds bench and reserves in one array. Entries below `benchSize` are the bench, here
    // 112 to 116, and entry 5 is the first with the reserve slot.
    EXPECT_EQ(sh.rest[0].player, 112);
    EXPECT_EQ(sh.rest[4].player, 116);
    EXPECT_EQ(sh.rest[5].slot, SLOT_RESERVE);
    // Set 1: five defenders, four midfielders, one forward; set 2: 0, 5, 3.
    EXPECT_EQ(sh.sets[1].rows[0], 5);
    EXPECT_EQ(sh.sets[1].rows[1], 5);
    EXPECT_EQ(sh.sets[1].rows[2], 0);
    EXPECT_EQ(sh.sets[1].value0, 4);
    // Defence row 5 has the five places 3 to 7, midfield row 5 the four from set 0 and attack row
    // 0 the single place 27: ten outfield players.
    EXPECT_EQ(lineCountOf(sh.sets[1], 0), 5);
    EXPECT_EQ(lineCountOf(sh.sets[1], 1), 4);
    EXPECT_EQ(lineCountOf(sh.sets[1], 2), 1);
    EXPECT_EQ(sh.sets[2].rows[0], 0);
    EXPECT_EQ(sh.sets[2].rows[2], 3);
    EXPECT_EQ(TeamFixture::elevenOf(sh, 1).size(), 11u);
    // Kickers: nine, and kickers 4 to 8 all different; a captain on the pitch.
    std::set<uint16_t> further(sh.kickers + 4, sh.kickers + 9);
    EXPECT_EQ(further.size(), 5u);
    EXPECT_NE(sh.kickers[3], 0);
    EXPECT_NE(sh.captain, 0);
    EXPECT_NE(TEAMSHEET_findPlayer(&sh, sh.captain, nullptr), nullptr);
    EXPECT_EQ(TEAMSHEET_getShirtNumber(&sh, 103), 3);
    EXPECT_EQ(TEAMSHEET_listPlayers(&sh, nullptr, 0), 20);
    EXPECT_EQ(TEAMSHEET_listPlayers(&sh, nullptr, 1), 11);
    EXPECT_EQ(TEAMSHEET_get(&sh, 42, 0), 0);
}

// Six of fourteen players are suspended, which leaves eight. Going from eleven to eight takes
// three reductions, one each from midfield, attack and defence, so 4-4-2 becomes 3-3-1. `starters`
// stays at 11 although the formation holds eight.
TEST_F(TeamFixture, EightFitPlayersShrinkFourFourTwoToThreeThreeOne)
{
    bindLeague({{1, 14}});
    for (uint32_t p : {102u, 106u, 110u, 112u, 113u, 114u})
        setStats(1, p, 2);
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    EXPECT_EQ(sh.formationSize, 8);
    EXPECT_EQ(sh.starters, 11);
    // Seven outfield players and the goalkeeper make eight. All three tactic sets are shrunk, not
    // just the first.
    for (const TacticSet &s : sh.sets)
        EXPECT_EQ(s.lines[0] + s.lines[1] + s.lines[2], 7);
    EXPECT_EQ(sh.sets[0].lines[0], 3);
    EXPECT_EQ(sh.sets[0].lines[1], 3);
    EXPECT_EQ(sh.sets[0].lines[2], 1);
    const std::vector<uint16_t> eleven = TeamFixture::elevenOf(sh);
    EXPECT_EQ(eleven.size(), 8u);
    for (uint32_t p : {102u, 106u, 110u})
        EXPECT_EQ(std::count(eleven.begin(), eleven.end(), p), 0) << "suspended " << p;
    EXPECT_EQ(sh.sets[0].eleven[0].player, 101) << "the goalkeeper in goal";
}

// With 101 to 110 suspended, only 111 to 114 are fit. Six are still to start, so two suspended
// players have to make up the number.
TEST_F(TeamFixture, FourFitOfFourteenLetSixStart)
{
    bindLeague({{1, 14}});
    for (uint32_t p = 101; p <= 110; p++)
        setStats(1, p, 1);
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    EXPECT_EQ(sh.starters, 6);
    // Five reductions leave defence row 9, which the line counts take as
    // empty: the formation counts the goalkeeper, two midfielders and a
    // forward.
    EXPECT_EQ(sh.formationSize, 4);
    const std::vector<uint16_t> eleven = TeamFixture::elevenOf(sh);
    // Four places are filled although six may start, because defence row 9 counts as empty.
    // Players 101 and 102 take two of them, which leaves two for all the others.
    EXPECT_EQ(eleven.size(), 4u);
    // The two best rated suspended players play.
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), 101), 1);
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), 102), 1);
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), 103), 0);
}

TEST_F(TeamFixture, InjuredPlayersStayOffTheBench)
{
    bindLeague({{1, 20}});
    // The third argument of setStats sets a suspension and the fourth an injury. One injured
    // player is from the listed bench and one from the listed eleven, so both selections are
    // tested; eighteen fit players remain, enough to fill each of them.
    setStats(1, 112, 0, 4);
    setStats(1, 104, 0, 4);
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    const std::vector<uint16_t> eleven = TeamFixture::elevenOf(sh);
    EXPECT_EQ(eleven.size(), 11u);
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), 104), 0) << "doubtful starters are replaced";
    for (int i = 0; i < sh.benchSize; i++)
        EXPECT_NE(sh.rest[i].player, 112);
    EXPECT_EQ(sh.benchSize, 5);
    // Injured players stay among the reserves.
    bool reserve = false;
    // The search starts behind the bench, so finding 112 here proves that he was moved to the
    // reserves and not dropped from the sheet.
    for (int i = sh.benchSize; i < SHEET_REST; i++)
        reserve = reserve || sh.rest[i].player == 112;
    EXPECT_TRUE(reserve);
}

// Gives one candidate no number and checks which one the automatic line-up picks. The list for his
// natural position is walked to the first number not taken: a defender's list begins with 2, and
// with 1 to 6 taken the player at place 5 gets 13. A forward who finds 9 and 11 taken gets 7.
TEST_F(TeamFixture, ShirtNumbersFollowThePreferenceLists)
{
    bindLeague({{1, 20}});
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    struct Case {
        std::vector<uint8_t> taken; // numbers of the other candidates
        uint8_t natural;
        uint8_t expect;
    };
    const Case cases[] = {
        {{1, 3, 4}, 1, 2},  {{1, 2, 4}, 3, 3},   {{1, 2, 3, 4, 5, 6}, 5, 13},
        {{2, 3}, 0, 1},     {{1, 9, 11}, 26, 7}, {{1, 6, 7, 8}, 16, 10},
    };
    for (const Case &c : cases) {
        // Candidates: taken numbers on players 101.., the tested player
        // (natural position from the fixture) with number 0.
        LineupCandidate cand[12];
        int n = 0;
        for (uint8_t t : c.taken) {
            cand[n] = {(uint16_t)(111 + n), t, SLOT_RESERVE};
            n++;
        }
        uint16_t tested = 0;
        // Takes the lowest id with the wanted natural position. The players holding the taken
        // numbers are counted from 111 upwards, so they stay apart from a tested player found
        // among the first ten.
        for (uint16_t p = 101; p <= 120 && !tested; p++)
            if (dbtest::squadPosition(p - 101) == c.natural)
                tested = p;
        ASSERT_NE(tested, 0) << (int)c.natural;
        cand[n++] = {tested, 0, SLOT_RESERVE};
        // Pads the list to eight candidates so that a line-up can be made at all. The fillers get
        // numbers from 60 upwards, out of the way of the expected ones. With two numbers taken,
        // the fillers are players 114 to 118 with numbers 63 to 67.
        while (n < 8) {
            cand[n] = {(uint16_t)(111 + n), (uint8_t)(60 + n), SLOT_RESERVE};
            n++;
        }
        // Each case works on a copy, so the numbers and places given in one case cannot influence
        // the next.
        TeamSheet work = sh;
        ASSERT_EQ(TEAMSHEET_autoLineup(&work, cand, n, 0), 1);
        EXPECT_EQ(TEAMSHEET_getShirtNumber(&work, tested), c.expect) << "natural " << (int)c.natural;
    }
}

TEST_F(TeamFixture, GoalkeepersGoOnlyInGoalUntilTheLastPass)
{
    bindLeague({{1, 20}});
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    // Three goalkeepers and eight outfield players: one keeper in goal,
    // the other two only where nobody else fits.
    LineupCandidate cand[11];
    // The keepers come first in the candidate list, which would put two of them on outfield places
    // early if the list order alone decided. Eleven candidates for eleven places mean that 112 and
    // 119 must still play somewhere in the end.
    const uint16_t keepers[3] = {101, 112, 119};
    for (int i = 0; i < 3; i++)
        cand[i] = {keepers[i], 0, SLOT_RESERVE};
    for (int i = 0; i < 8; i++)
        cand[3 + i] = {(uint16_t)(102 + i), 0, SLOT_RESERVE};
    ASSERT_EQ(TEAMSHEET_autoLineup(&sh, cand, 11, 0), 1);
    EXPECT_EQ(sh.sets[0].eleven[0].player, 101);
    EXPECT_EQ(TeamFixture::elevenOf(sh).size(), 11u);
    // Outfield players never stand in goal while a keeper is there.
    for (int i = 1; i < 11; i++)
        EXPECT_NE(sh.sets[0].eleven[i].slot, 0);
}

TEST_F(TeamFixture, FewCandidatesMakeNoEleven)
{
    bindLeague({{1, 6}});
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    // Six players are too few for a line-up, and the sheet still comes back as valid: the eleven
    // stays empty and the whole squad stands in `rest` in squad order.
    EXPECT_EQ(TeamFixture::elevenOf(sh).size(), 0u);
    EXPECT_EQ(TEAMSHEET_listPlayers(&sh, nullptr, 0), 6);
    EXPECT_EQ(sh.rest[0].player, 101);
    EXPECT_EQ(sh.rest[5].player, 106);
}

TEST_F(TeamFixture, StoredSheetReadsBackTheSame)
{
    bindLeague({{1, 22}});
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    // TEAMSHEET_get builds a default sheet without storing it, so a record exists only after
    // TEAMSHEET_store.
    EXPECT_EQ(TEAMSHEET_hasManageRecord(1), 0);
    sh.option7 = 1;
    sh.options[0] = 2;
    sh.options[1] = 3;
    sh.options[2] = 1;
    sh.options[3] = 3; // option 11 is not stored
    // The values differ between fields and sets, so a field packed into the wrong bits or the
    // wrong set is noticed when it is read back.
    sh.sets[0].value0 = 3;
    sh.sets[0].value1 = 2;
    sh.sets[0].value2 = 1;
    sh.sets[0].value4 = 3;
    sh.sets[0].flag3 = 1;
    sh.sets[2].value4 = 2;
    sh.sets[1].flag3 = 1;
    // Swap a starter and a bench player by hand, and choose a captain.
    ASSERT_EQ(TEAMSHEET_applySwap(&sh, 110, 113, 0), 1);
    sh.captain = 113;
    sh.kickers[3] = 111;
    ASSERT_EQ(TEAMSHEET_store(&sh, 1, 0), 1);
    EXPECT_EQ(TEAMSHEET_hasManageRecord(1), 1);
    TeamSheet back;
    ASSERT_EQ(TEAMSHEET_get(&back, 1, 0), 1);
    EXPECT_EQ(back.option7, 1);
    EXPECT_EQ(back.options[0], 2);
    EXPECT_EQ(back.options[1], 3);
    EXPECT_EQ(back.options[2], 1);
    EXPECT_EQ(back.options[3], 0);
    for (int k = 0; k < 3; k++) {
        for (int l = 0; l < 3; l++)
            EXPECT_EQ(back.sets[k].rows[l], sh.sets[k].rows[l]);
        EXPECT_EQ(back.sets[k].value0, sh.sets[k].value0);
        EXPECT_EQ(back.sets[k].value1, sh.sets[k].value1);
        EXPECT_EQ(back.sets[k].value2, sh.sets[k].value2);
        EXPECT_EQ(back.sets[k].value4, sh.sets[k].value4);
        EXPECT_EQ(back.sets[k].flag3, sh.sets[k].flag3);
    }
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(back.sets[0].eleven[i].player, sh.sets[0].eleven[i].player) << i;
        EXPECT_EQ(back.sets[0].eleven[i].shirt, sh.sets[0].eleven[i].shirt) << i;
        EXPECT_EQ(back.own[i].player, sh.own[i].player) << i;
        EXPECT_EQ(back.own[i].slot, sh.own[i].slot) << i;
    }
    EXPECT_EQ(back.benchSize, sh.benchSize);
    for (int i = 0; i < SHEET_REST; i++)
        EXPECT_EQ(back.rest[i].player, sh.rest[i].player) << i;
    for (int k = 0; k < SHEET_KICKERS; k++)
        EXPECT_EQ(back.kickers[k], sh.kickers[k]) << k;
    EXPECT_EQ(back.captain, 113);
    // The swapped players kept their shirt numbers.
    EXPECT_EQ(TEAMSHEET_getShirtNumber(&back, 113), 13);
    EXPECT_EQ(TEAMSHEET_getShirtNumber(&back, 110), 10);
    // The first deletion finds the record and the second has nothing left to delete. Storing for
    // team 77 fails because the league has no such team.
    EXPECT_EQ(TEAMSHEET_deleteManageRecord(1), 1);
    EXPECT_EQ(TEAMSHEET_deleteManageRecord(1), 0);
    EXPECT_EQ(TEAMSHEET_store(&sh, 77, 0), 0);
}

// Fixes the byte and bit positions of the packed record. A change to them makes records stored
// earlier unreadable, so a failure here means the format has changed, not just the code.
TEST_F(TeamFixture, PackedRecordLayout)
{
    TeamSheet sh{};
    sh.teamId = 0x1234;
    sh.captain = 0x0203;
    sh.option7 = 1;
    sh.options[1] = 2;
    sh.benchSize = 5;
    sh.sets[0].rows[0] = 7;
    sh.sets[0].value0 = 3;
    sh.sets[1].rows[2] = 4;
    sh.sets[0].eleven[0] = {1, 0, 77};
    sh.sets[0].eleven[1] = {0, -1, 0};
    sh.sets[0].eleven[2] = {9, 26, 78};
    sh.kickers[8] = 0x0505;
    // The buffer is not cleared, so the zeros expected below have to be written by TEAMSHEET_pack.
    uint8_t rec[DB_TEAM_MANAGE_REC_SIZE];
    TEAMSHEET_pack(&sh, rec);
    EXPECT_EQ(bytes::getLE16(rec), 0x1234);
    EXPECT_EQ(bytes::getLE16(rec + 2), 0x0203);
    // The settings share one 32-bit word: `option7` sits at bit 14, `options[1]` starts at bit 15
    // and the bench size at bit 21.
    EXPECT_EQ(bytes::getLE32(rec + 4), (1u << 14) | (2u << 15) | (3u << 19) | (5u << 21));
    EXPECT_EQ(bytes::getLE32(rec + 8), (7u << 6) | (3u << 20));
    EXPECT_EQ(bytes::getLE32(rec + 12), 4u << 13);
    // The entries of the eleven take four bytes each from byte 20, with the player two bytes in:
    // 77 at 22, the empty entry at 26 and the third at 30. Copying ends at the empty entry, so 78
    // is not written and byte 30 reads zero.
    EXPECT_EQ(rec[20], 1);
    EXPECT_EQ(bytes::getLE16(rec + 22), 77);
    EXPECT_EQ(bytes::getLE16(rec + 26), 0) << "copied up to the first empty entry";
    EXPECT_EQ(bytes::getLE16(rec + 30), 0);
    EXPECT_EQ(bytes::getLE16(rec + 164), 0x0505);
    EXPECT_EQ(bytes::getLE16(rec + 210), 0);
}

TEST_F(TeamFixture, PendingSwapsAreCheckedQueuedAndTaken)
{
    bindLeague({{1, 20}, {2, 20}});
    EXPECT_EQ(TEAMSHEET_checkSwap(1, 105, 105, 0), 0);
    EXPECT_EQ(TEAMSHEET_checkSwap(1, 112, 113, 0), 0) << "two bench players";
    EXPECT_EQ(TEAMSHEET_checkSwap(1, 118, 119, 0), 0) << "two reserves";
    // TEAMSHEET_checkSwap and TEAMSHEET_queueSwap differ here: the exchange is allowed, but as
    // nobody comes on it is refused as a pending swap.
    EXPECT_EQ(TEAMSHEET_checkSwap(1, 102, 103, 0), 1) << "two players on the pitch";
    EXPECT_EQ(TEAMSHEET_queueSwap(1, 102, 103), 0) << "needs no queue entry";
    setStats(1, 114, 1);
    EXPECT_EQ(TEAMSHEET_checkSwap(1, 105, 114, 0), 0) << "a suspended player cannot come on";

    // The player coming on is the first of the two ids and the player going off the second, while
    // TEAMSHEET_takeSwap hands them back the other way round.
    ASSERT_EQ(TEAMSHEET_queueSwap(1, 112, 105), 1);
    EXPECT_EQ(TEAMSHEET_swapCount(), 1);
    EXPECT_EQ(TEAMSHEET_swapAt(0)->playerOn, 112);
    EXPECT_EQ(TEAMSHEET_swapAt(0)->playerOff, 105);
    EXPECT_EQ(TEAMSHEET_queueSwap(1, 113, 105), 0) << "already in a pending swap";
    // The sheet read with pending swaps applied has 112 in 105's place.
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, SHEET_PENDING_SWAPS), 1);
    EXPECT_EQ(TEAMSHEET_findSubstitute(&sh, 112), 0u);
    std::vector<uint16_t> eleven = TeamFixture::elevenOf(sh);
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), 112), 1);
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), 105), 0);
    // Read without the flag, the sheet still has 105 on the pitch: a pending swap is applied to
    // the sheet being read and changes nothing stored.
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    eleven = TeamFixture::elevenOf(sh);
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), 105), 1);

    uint32_t off = 0, on = 0;
    EXPECT_EQ(TEAMSHEET_takeSwap(2, &off, &on, 1), 0);
    // With 0 as the last argument the swap is read and stays in the table; with 1 it is also
    // removed. Team 2 has no swap of its own and so gets nothing.
    ASSERT_EQ(TEAMSHEET_takeSwap(1, &off, &on, 0), 1);
    EXPECT_EQ(TEAMSHEET_swapCount(), 1);
    ASSERT_EQ(TEAMSHEET_takeSwap(1, &off, &on, 1), 1);
    EXPECT_EQ(off, 105u);
    EXPECT_EQ(on, 112u);
    EXPECT_EQ(TEAMSHEET_swapCount(), 0);
    EXPECT_EQ(TEAMSHEET_takeSwap(1, &off, &on, 1), 0);
    ASSERT_EQ(TEAMSHEET_queueSwap(1, 113, 106), 1);
    // The swap is found by the player going off alone, with 0 in place of the other id. The second
    // call finds it already gone.
    EXPECT_EQ(TEAMSHEET_cancelSwap(0, 106), 1);
    EXPECT_EQ(TEAMSHEET_cancelSwap(0, 106), 0);
    TEAMSHEET_clearSwaps();
    EXPECT_EQ(TEAMSHEET_swapCount(), 0);
}

TEST_F(TeamFixture, TheSwapTableRefusesWhenFull)
{
    std::vector<SquadSpec> teams;
    // Thirty-three teams with one swap each, since a player can be in just one pending swap. Team
    // 33 exists and its swap has the same form as the others, so its refusal comes from the 32
    // entries being used up.
    for (int t = 1; t <= 33; t++)
        teams.push_back({(uint16_t)t, 18});
    bindLeague(teams);
    for (int t = 1; t <= 32; t++)
        ASSERT_EQ(TEAMSHEET_queueSwap(t, t * 100 + 12, t * 100 + 5), 1) << t;
    EXPECT_EQ(TEAMSHEET_swapCount(), 32);
    EXPECT_EQ(TEAMSHEET_queueSwap(33, 3312, 3305), 0);
    EXPECT_EQ(TEAMSHEET_swapCount(), 32);
    TEAMSHEET_clearSwaps();
}

// The substitute is the bench player whose position comes first in the compatibility row of the
// place to fill. The goal's row holds place 0 alone, so only a keeper replaces 101. Nobody on the
// bench has position 26, and in that row 16 comes before 3, 5 and 18, which makes 115 the choice
// for 110.
TEST_F(TeamFixture, SubstituteByTheCompatibilityRow)
{
    bindLeague({{1, 20}});
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 1, 0), 1);
    // Bench: 112 (0), 113 (3), 114 (5), 115 (16), 116 (18).
    EXPECT_EQ(TEAMSHEET_findSubstitute(&sh, 101), 112u) << "keeper for keeper";
    EXPECT_EQ(TEAMSHEET_findSubstitute(&sh, 103), 113u) << "place 3";
    EXPECT_EQ(TEAMSHEET_findSubstitute(&sh, 107), 115u) << "place 16";
    EXPECT_EQ(TEAMSHEET_findSubstitute(&sh, 110), 115u) << "forward at 26: midfield 16 before defence";
    EXPECT_EQ(TEAMSHEET_findSubstitute(&sh, 4242), 0u);
}

TEST_F(TeamFixture, ModuleWords)
{
    // Setting adds bits and clearing removes them: 5 and 8 give 13, and taking away 1 leaves 12.
    TEAMSHEET_setBusyFlags(5);
    TEAMSHEET_setBusyFlags(8);
    TEAMSHEET_clearBusyFlags(1);
    EXPECT_EQ(TEAMSHEET_getBusyFlags(), 12u);
    TEAMSHEET_clearBusyFlags(~0u);
    // Team ids are kept to 16 bits, so 0x10011 comes back as 0x11.
    TEAMSHEET_setMatchTeams(0x10011, 7);
    uint32_t home, away;
    TEAMSHEET_getMatchTeams(&home, &away);
    EXPECT_EQ(home, 0x11u);
    EXPECT_EQ(away, 7u);
}

TEST_F(TeamFixture, DemoStateRoundTripAndRefusals)
{
    bindLeague({{1, 18}, {2, 18}});
    setStats(1, 104, 2);
    setStats(2, 203, 0, 6);
    TeamSheet sh;
    ASSERT_EQ(TEAMSHEET_get(&sh, 2, 0), 1);
    sh.captain = 205;
    ASSERT_EQ(TEAMSHEET_store(&sh, 2, 0), 1);
    std::vector<uint8_t> file((size_t)DB_demoStateSize());
    ASSERT_EQ(DB_writeDemoState(file.data(), (int)file.size()), (int)file.size());
    EXPECT_EQ(DB_writeDemoState(file.data(), 10), 0);
    // Statistics and team record are removed first, so what is found after loading must come from
    // the file.
    DB_clearPlayerStats();
    TEAMSHEET_deleteManageRecord(2);
    const char *why = "";
    ASSERT_EQ(DB_loadDemoState(file.data(), file.size(), &why), 1) << why;
    EXPECT_EQ(DB_getStatsCount(), 2);
    EXPECT_EQ(TEAMSHEET_hasManageRecord(2), 1);
    ASSERT_EQ(TEAMSHEET_get(&sh, 2, 0), 1);
    EXPECT_EQ(sh.captain, 205);

    // The file holds the header, the one stored team record and then the statistics, which puts
    // the first statistics record here.
    const size_t kStatsAt = (size_t)DBDEMO_HEADER_SIZE + (size_t)DB_TEAM_MANAGE_REC_SIZE;
    struct Damage {
        size_t at;
        uint8_t value;
        const char *what;
    };
    const Damage damages[] = {
        {0, 'X', "magic"},
        {4, 9, "version"},
        {12, 3, "counts against the size"},
        {8, 200, "more records than the table takes"},
        {kStatsAt + 2, 0, "a statistics key without a team"},
    };
    for (const Damage &d : damages) {
        std::vector<uint8_t> bad = file;
        bad[d.at] = d.value;
        // The team in the key takes two bytes, and both must be zero for the key to be without a
        // team; the table of damages changes one byte each.
        if (d.at == kStatsAt + 2)
            bad[d.at + 1] = 0;
        EXPECT_EQ(DB_loadDemoState(bad.data(), bad.size(), &why), 0) << d.what;
        // A refused file must leave the loaded state as it was, so the whole file has to be
        // checked before anything is taken over.
        EXPECT_EQ(DB_getStatsCount(), 2) << d.what << ": nothing changed";
    }
    EXPECT_EQ(DB_loadDemoState(file.data(), file.size() - 1, &why), 0);
    EXPECT_EQ(DB_loadDemoState(nullptr, 0, &why), 0);
}
