// Player statistics records, the statistics block, transfers and their
// chains, and releasing a deleted player.
#include "teamfixture.h"

#include "cmn/rand.h"

#include <cstring>

using dbtest::SquadSpec;
using dbtest::TeamFixture;

namespace {

// Exercises the player statistics table, its packed block form, transfers, the release of a
// created player and the team sheets. Each test binds a small league, changes it through the DB_
// calls and checks the result through the same interface or in the raw record bytes. The tables
// are shared by these calls, so a transfer also shows up in statistics, squad sizes, balances and
// sheets. The sorting helper reads the key in the first four bytes of each record and also fails
// on two equal keys, so it proves uniqueness as well as order.
bool statsSorted()
{
    DbTable *t = DB_getStatsTable();
    for (int i = 1; i < t->count; i++)
        if (bytes::getLE32(DB_recordAt(t, i - 1)) >= bytes::getLE32(DB_recordAt(t, i)))
            return false;
    return true;
}

int transferCount() { return DB_table(DBT_TRANSFER)->count; }

} // namespace

TEST_F(TeamFixture, StatisticsAreKeptOnlyWhenThereIsSomethingToKeep)
{
    bindLeague({{1, 18}});
    PlayerStatsInfo s;
    // The result -1 means that no record exists, yet the structure is still filled with defaults,
    // and the checks below depend on that.
    EXPECT_EQ(DB_getPlayerStats(&s, 1, 101), -1);
    EXPECT_EQ(STATS_fitness(s.condition), 100);
    EXPECT_EQ(s.matchFitness, 100);
    EXPECT_EQ(DB_setPlayerStats(&s, 1, 101, -1), 0) << "all defaults";
    EXPECT_EQ(DB_getStatsCount(), 0);

    // Several values exceed what a record holds, to show that they are limited and do not wrap:
    // 3000 goals come back as 2047, 20 yellow cards as 15 and a suspension of 9 as 7.
    s.goals = 3000;
    s.yellowCards = 20;
    s.redCards = 1;
    s.suspension = 9;
    // The arguments are injury kind, injury days, update year, update day and fitness. 120 days
    // come back as 100 and a fitness of 200 as 127; the other three fit.
    s.condition = STATS_condition(5, 120, 2, 300, 200);
    s.matchSaved = 1;
    s.matchA = 200;
    s.matchH = 1;
    s.matchBookings = 2;
    s.matchSentOff = 3;
    s.matchC = 9;
    s.matchD = 8;
    s.matchE = 7;
    ASSERT_EQ(DB_setPlayerStats(&s, 1, 101, -1), 1);
    PlayerStatsInfo r;
    const int at = DB_getPlayerStats(&r, 1, 101);
    ASSERT_GE(at, 0);
    EXPECT_EQ(r.key, DB_makeStatsKey(1, 101));
    EXPECT_EQ(r.goals, 2047);
    EXPECT_EQ(r.yellowCards, 15);
    // A red card counts two points and a yellow one, taken after limiting: 15 + 2 * 1 = 17, where
    // the unlimited 20 yellow cards would give 22.
    EXPECT_EQ(r.cardPoints, 17);
    EXPECT_EQ(r.suspension, 7);
    // The test never sets this flag; it comes back set because a suspension is stored.
    EXPECT_EQ(r.banned, 1);
    EXPECT_EQ(STATS_injuryKind(r.condition), 5);
    EXPECT_EQ(STATS_injuryDays(r.condition), 100);
    EXPECT_EQ(STATS_updateYear(r.condition), 2);
    EXPECT_EQ(STATS_updateDay(r.condition), 300);
    EXPECT_EQ(STATS_fitness(r.condition), 127);
    EXPECT_EQ(r.matchA, 200);
    EXPECT_EQ(r.matchH, 1);
    EXPECT_EQ(r.matchBookings, 2);
    EXPECT_EQ(r.matchSentOff, 3);
    EXPECT_EQ(r.matchC, 9);
    EXPECT_EQ(r.matchD, 8);
    EXPECT_EQ(r.matchE, 7);

    // Reduced fitness alone keeps a record, but clearing the match state
    // deletes it.
    PlayerStatsInfo tired;
    DB_getPlayerStats(&tired, 1, 102);
    tired.condition = STATS_condition(0, 0, 0, 0, 80);
    ASSERT_EQ(DB_setPlayerStats(&tired, 1, 102, -1), 1);
    EXPECT_EQ(DB_getStatsCount(), 2);
    EXPECT_EQ(DB_clearMatchStats(1, 102), 1);
    EXPECT_EQ(DB_getStatsCount(), 1);
    // The record went with the first call, so a second one finds nothing to clear and answers 0.
    EXPECT_EQ(DB_clearMatchStats(1, 102), 0);
    // Storing the defaults again deletes the record, even by a stale index.
    DB_getPlayerStats(&r, 1, 101);
    PlayerStatsInfo plain;
    // Player 999 has no record, so this call serves only to fill the structure with defaults.
    DB_getPlayerStats(&plain, 1, 999);
    // Index 5 lies past the single record left, so the store has to find the record by team and
    // player. It answers 1 because a record was deleted; storing defaults where there was none
    // answered 0 above.
    EXPECT_EQ(DB_setPlayerStats(&plain, 1, 101, 5), 1);
    EXPECT_EQ(DB_getStatsCount(), 0);
}

TEST_F(TeamFixture, MovingStatisticsKeepsTheTableSorted)
{
    bindLeague({{1, 18}, {2, 18}, {3, 18}});
    for (uint32_t team : {1u, 2u, 3u})
        for (uint32_t k = 1; k <= 3; k++)
            setStats(team, team * 100 + k, 1);
    // A player of team 1 has a record for team 3 too: moving it to team 3
    // merges the two.
    PlayerStatsInfo s;
    DB_getPlayerStats(&s, 1, 102);
    s.goals = 4;
    // With a null structure the lookup just returns the index, which lets the store replace the
    // record in place.
    DB_setPlayerStats(&s, 1, 102, DB_getPlayerStats(nullptr, 1, 102));
    DB_getPlayerStats(&s, 3, 102);
    s.goals = 2;
    s.suspension = 3;
    // The index -1 goes with a new record: team 3 had none for player 102. The table now holds 9 +
    // 1 = 10 records.
    DB_setPlayerStats(&s, 3, 102, -1);
    ASSERT_TRUE(statsSorted());

    // The team is part of the key, so a move changes the key and the record must take a new place
    // for the order to hold.
    EXPECT_EQ(DB_moveStatsToTeam(101, 2), 1);
    EXPECT_TRUE(statsSorted());
    EXPECT_EQ(DB_getPlayerStats(nullptr, 1, 101), -1);
    EXPECT_GE(DB_getPlayerStats(&s, 2, 101), 0);
    EXPECT_EQ(s.suspension, 1);

    const int before = DB_getStatsCount();
    // Both records of player 102 become one, so the count falls from 10 to 9. Goals add up, 4 + 2
    // = 6, but suspensions do not: 1 and 3 give 3.
    EXPECT_EQ(DB_moveStatsToTeam(102, 3), 1);
    EXPECT_TRUE(statsSorted());
    EXPECT_EQ(DB_getStatsCount(), before - 1);
    ASSERT_GE(DB_getPlayerStats(&s, 3, 102), 0);
    EXPECT_EQ(s.goals, 6);
    EXPECT_EQ(s.suspension, 3);
    EXPECT_EQ(DB_moveStatsToTeam(4242, 3), 0);
    // Every record can still be found by its key.
    DbTable *t = DB_getStatsTable();
    // Looking up each key must return the very index it was read from; a misplaced or duplicate
    // record would break this.
    for (int i = 0; i < t->count; i++) {
        const uint32_t key = bytes::getLE32(DB_recordAt(t, i));
        EXPECT_EQ(DB_getPlayerStats(nullptr, DB_keyTeamId(key), DB_keyPlayerId(key)), i);
    }
}

TEST_F(TeamFixture, StatisticsBlockRoundTrip)
{
    bindLeague({{1, 18}, {2, 18}});
    // The last two arguments are the suspension and the injury days, as the checks after loading
    // show. The next player has no suspension and is kept for his injury alone.
    setStats(1, 101, 2, 5);
    setStats(1, 118, 0, 9);
    setStats(2, 205, 7);
    PlayerStatsInfo s;
    DB_getPlayerStats(&s, 2, 210);
    s.goals = 300;
    s.yellowCards = 2;
    DB_setPlayerStats(&s, 2, 210, -1);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    list->count = 0;
    DB_listAppend(list, 1);
    DB_listAppend(list, 2);
    uint8_t block[512];
    const int size = DB_saveStatsBlock(block, sizeof block);
    // A count of 2 bytes, two team entries of 6 and four records of 24 make 110 bytes; 2 more pad
    // the block to 112, a multiple of four.
    EXPECT_EQ(size, 2 + 2 * 6 + 4 * 24 + 2);
    EXPECT_EQ(size % 4, 0);
    EXPECT_EQ(bytes::getLE16(block), 2);
    EXPECT_EQ(DB_saveStatsBlock(block, 40), 0) << "no room";
    // Saved again so that the load below does not depend on what the refused call left in the
    // buffer.
    DB_saveStatsBlock(block, sizeof block);
    // Emptied first, so the four records counted afterwards can only come from the block.
    DB_clearPlayerStats();
    EXPECT_EQ(DB_loadStatsBlock(block, size), size);
    EXPECT_EQ(DB_getStatsCount(), 4);
    ASSERT_GE(DB_getPlayerStats(&s, 1, 101), 0);
    EXPECT_EQ(s.suspension, 2);
    EXPECT_EQ(STATS_injuryDays(s.condition), 5);
    ASSERT_GE(DB_getPlayerStats(&s, 2, 205), 0);
    EXPECT_EQ(s.banned, 1);
    ASSERT_GE(DB_getPlayerStats(&s, 2, 210), 0);
    EXPECT_EQ(s.goals, 300) << "the entry carries the record whole";
    EXPECT_EQ(s.yellowCards, 2);
    // A block cut short loads what it holds and stops.
    EXPECT_LE(DB_loadStatsBlock(block, 20), 20);
    // Twenty bytes cannot hold the count, a team entry and a whole 24-byte record, so none is
    // loaded. Zero also shows that a load replaces the earlier records instead of adding to them.
    EXPECT_EQ(DB_getStatsCount(), 0);
}

TEST_F(TeamFixture, TransferChecksAnswerWithTheirReasons)
{
    // Team 4 is a computer team of nation 2 and team 5 has no money; the sizes 16 and 32 sit on
    // the squad limits. Each check below depends on one of these settings.
    bindLeague({{1, 16}, {2, 32}, {3, 20}, {4, 20, 2, false}, {5, 20, 1, true, 0}});
    EXPECT_EQ(DB_checkTransfer(101, 1, 3, 0), TRANSFER_SELLER_SHORT) << "a team of 16";
    EXPECT_EQ(DB_checkTransfer(301, 3, 2, 0), TRANSFER_BUYER_FULL) << "a team of 32";
    EXPECT_EQ(DB_checkTransfer(301, 3, 3, 0), TRANSFER_REFUSED);
    EXPECT_EQ(DB_checkTransfer(101, 3, 4, 0), TRANSFER_REFUSED) << "not the seller's player";
    EXPECT_EQ(DB_checkTransfer(301, 3, 4, 0), TRANSFER_REFUSED) << "a computer team buys no one with a seller";
    EXPECT_EQ(DB_checkTransfer(401, 4, 3, 0), TRANSFER_REFUSED) << "a computer team sells to no one";
    EXPECT_EQ(DB_checkTransfer(301, 3, 5, 0), TRANSFER_NO_MONEY);
    EXPECT_EQ(DB_checkTransfer(301, 3, 5, 1), TRANSFER_OK) << "no fee";
    // Player 9001 is in no squad, so the seller is 0 and the rule about sellers does not apply;
    // the nation alone decides here.
    EXPECT_EQ(DB_checkTransfer(9001, 0, 4, 1), TRANSFER_REFUSED) << "nationality 1, nation 2";
    EXPECT_EQ(DB_checkTransfer(9001, 0, 3, 1), TRANSFER_OK);
    EXPECT_EQ(DB_checkTransfer(301, 3, 0, 0), TRANSFER_OK) << "released";
    // Adding runs into the same limit as the check, and a refused transfer must leave no record
    // behind.
    EXPECT_EQ(DB_addTransfer(101, 1, 3, 0), 0);
    EXPECT_EQ(transferCount(), 0);
}

TEST_F(TeamFixture, TransferChainsCollapseAndAMoveBackRemovesThem)
{
    bindLeague({{1, 20}, {2, 20}, {3, 20}});
    setStats(1, 105, 1);
    ASSERT_EQ(DB_addTransfer(105, 1, 2, 0), 1);
    EXPECT_EQ(transferCount(), 1);
    EXPECT_GE(DB_getPlayerStats(nullptr, 2, 105), 0) << "his statistics follow him";
    TeamInfo info;
    ASSERT_EQ(DB_getTeam(&info, 2, 0), 1);
    EXPECT_EQ(info.attr[TEAMATTR_SQUAD_SIZE], 21);
    // The fee is 1000. Squad size and balance already include the pending transfer, and the seller
    // gains exactly what the buyer pays.
    EXPECT_EQ(info.balance, 50000u - 1000u);
    ASSERT_EQ(DB_getTeam(&info, 1, 0), 1);
    EXPECT_EQ(info.attr[TEAMATTR_SQUAD_SIZE], 19);
    EXPECT_EQ(info.balance, 50000u + 1000u);

    ASSERT_EQ(DB_addTransfer(105, 2, 3, 0), 1);
    // The moves 1 to 2 and 2 to 3 are merged into a single record from 1 to 3, so a player has one
    // pending transfer however often he moves.
    ASSERT_EQ(transferCount(), 1);
    const uint8_t *r = DB_recordAt(DB_table(DBT_TRANSFER), 0);
    EXPECT_EQ(bytes::getLE16(r), 105);
    // The record stores positions in the team table, not team ids, so the expected values go
    // through DB_teamPosition.
    EXPECT_EQ(bytes::getLE16(r + 4), DB_teamPosition(1));
    EXPECT_EQ(bytes::getLE16(r + 6), DB_teamPosition(3));
    uint16_t ins[32], outs[32];
    int inN, outN;
    // The result is arrivals minus departures: 1 for the buyer, -1 for the seller and 0 for team
    // 2, which dropped out of the chain.
    EXPECT_EQ(DB_listTransfers(3, ins, outs, &inN, &outN, 32), 1);
    EXPECT_EQ(ins[0], 105);
    EXPECT_EQ(DB_listTransfers(1, ins, outs, &inN, &outN, 32), -1);
    EXPECT_EQ(DB_listTransfers(2, ins, outs, &inN, &outN, 32), 0);

    // This would make the record run from team 1 to team 1, so it is removed and the squad is back
    // at 20.
    ASSERT_EQ(DB_addTransfer(105, 3, 1, 0), 1);
    EXPECT_EQ(transferCount(), 0);
    ASSERT_EQ(DB_getTeam(&info, 1, 0), 1);
    EXPECT_EQ(info.attr[TEAMATTR_SQUAD_SIZE], 20);
    EXPECT_GE(DB_getPlayerStats(nullptr, 1, 105), 0);
}

TEST_F(TeamFixture, ReleasingAPlayerRefillsEveryTeamThatHadHim)
{
    bindLeague({{1, 16}, {2, 20}});
    TeamInfo created;
    ASSERT_EQ(DB_createTeam(&created, 0), 1);
    PlayerInfo p;
    ASSERT_EQ(DB_createPlayer(&p, 0), 1);
    // Fifteen players borrowed from team 2 and the created player make exactly 16, so releasing
    // him leaves the squad one short and forces a refill.
    for (int i = 1; i <= 15; i++)
        ASSERT_EQ(DB_addToSquad(created.id, (uint32_t)(200 + i)), 1);
    ASSERT_EQ(DB_addToSquad(created.id, p.id), 1);
    ASSERT_EQ(DB_addTransfer(p.id, 0, 2, 1), 1);
    // The refill draws players at random; a fixed seed makes the run repeatable.
    RAND_seed(3);
    ASSERT_EQ(DB_releasePlayer(p.id, 1), 1);
    TeamInfo info;
    ASSERT_EQ(DB_getTeam(&info, created.id, 0), 1);
    EXPECT_EQ(info.attr[TEAMATTR_SQUAD_SIZE], 16);
    for (int i = 0; i < 16; i++)
        EXPECT_NE(bytes::getLE16(DB_teamAt(DB_teamPosition(created.id)) + TEAMREC_SQUAD + 4 * i), p.id);
    EXPECT_EQ(DB_findTransfer(DB_table(DBT_TRANSFER), p.id, 0, 1, (uint32_t)DB_teamPosition(2)), -1);
}

TEST_F(TeamFixture, ReleasingEndsWhenNoPlayerCanBeDrawn)
{
    // Team 2 needs players but every image player is in its squad or
    // refused: the filling ends instead of drawing for ever.
    bindLeague({{1, 17}});
    TeamInfo created;
    ASSERT_EQ(DB_createTeam(&created, 0), 1);
    PlayerInfo p;
    ASSERT_EQ(DB_createPlayer(&p, 0), 1);
    ASSERT_EQ(DB_addToSquad(created.id, p.id), 1);
    DbTable *players = DB_table(DBT_PLAYER);
    const int keep = players->imageCount;
    // Draws are limited to three image players, so the squad can never reach 16. The release must
    // still succeed and stop with those three.
    players->imageCount = 3;
    ASSERT_EQ(DB_releasePlayer(p.id, 1), 1);
    players->imageCount = keep;
    TeamInfo info;
    ASSERT_EQ(DB_getTeam(&info, created.id, 0), 1);
    EXPECT_EQ(info.attr[TEAMATTR_SQUAD_SIZE], 3);
}

// The team-sheet players: who a team sheet lists, and the goal and card
// sums that sort teams, taken over the sheet and not over the raw squad.
TEST_F(TeamFixture, TeamSheetPlayersListAndSortTeams)
{
    bindLeague({{1, 18}, {2, 18}});
    // Reads the record first, so the fields not set here keep their present or default values and
    // the index suits both a new and an existing record.
    auto give = [&](uint32_t team, uint32_t player, int goals, int yellow, int red) {
        PlayerStatsInfo s;
        const int at = DB_getPlayerStats(&s, team, player);
        s.goals = (uint16_t)goals;
        s.yellowCards = (uint8_t)yellow;
        s.redCards = (uint8_t)red;
        ASSERT_EQ(DB_setPlayerStats(&s, team, player, at), 1);
    };
    give(1, 101, 5, 0, 1);
    give(1, 105, 5, 4, 0);
    give(2, 201, 4, 3, 0);

    DbTable *list = DB_table(DBT_SORT_PLAYER);
    ASSERT_EQ(DB_listTeamPlayers(1), 18);
    EXPECT_EQ(DB_listAt(list, 0) >> 16, 1u);
    PlayerInfo p;
    EXPECT_EQ(DB_getPlayerInTeam(&p, 101, 1), 1);
    EXPECT_EQ(p.id, 101);
    EXPECT_EQ(DB_getPlayerInTeam(&p, 101, 2), 0);
    EXPECT_EQ(DB_getPlayerInTeam(&p, 9001, 1), 0) << "a player in no squad";
    EXPECT_EQ(DB_getPlayerInTeam(&p, 4242, 1), 0) << "an absent player";
    EXPECT_EQ(DB_getPlayerInTeam(&p, 101, 77), 0) << "an absent team";
    EXPECT_EQ(DB_listTeamPlayers(77), 0);

    // Player 101 is leaving team 1 for team 2 (his statistics go with him):
    // team 1's sheet no longer lists him although its squad still does;
    // team 2's sheet lists him although its squad does not yet.
    ASSERT_EQ(DB_addTransfer(101, 1, 2, TRANSFER_NO_FEE), 1);
    EXPECT_EQ(DB_getPlayerInTeam(&p, 101, 1), 0);
    EXPECT_EQ(DB_getPlayerInTeam(&p, 101, 2), 1);
    EXPECT_EQ(DB_listTeamPlayers(1), 17);
    EXPECT_EQ(DB_listTeamPlayers(2), 19);

    DbTable *teams = DB_table(DBT_TEAM);
    // Criterion 7 sums goals. Player 105 leaves 5 for team 1, while team 2 has 4 from player 201
    // and 5 from the newcomer.
    EXPECT_EQ(DB_sortKey(teams, 1, 7), 5);
    EXPECT_EQ(DB_sortKey(teams, 2, 7), 9) << "his 5 goals count for team 2";
    // Criterion 8 sums card points, with a red card worth two: 4 yellow cards for team 1, and 3 +
    // 2 = 5 for team 2.
    EXPECT_EQ(DB_sortKey(teams, 1, 8), 4);
    EXPECT_EQ(DB_sortKey(teams, 2, 8), 5) << "3 yellow cards and his red one";
    DbTable *sorted = DB_table(DBT_SORT_TEAM);
    for (int criterion : {7, 8}) {
        sorted->count = 0;
        // Appended in the wrong order on purpose, so the sort has to swap them: the lower sum
        // comes first, 5 before 9 and 4 before 5.
        DB_listAppend(sorted, 2);
        DB_listAppend(sorted, 1);
        DB_listSort(sorted, criterion);
        EXPECT_EQ(DB_listAt(sorted, 0), 1u) << criterion;
        EXPECT_EQ(DB_listAt(sorted, 1), 2u) << criterion;
    }
}
