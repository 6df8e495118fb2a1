// The table engine: search, insert, delete, twins, lists and their sorts.
#include "dbfixture.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

using dbtest::DbFixture;

namespace {

// Fills "group" with records of the given ids (ascending).
void fillGroups(const std::vector<uint32_t> &ids)
{
    // Writes the records directly, without the insert function, so order, uniqueness and room are
    // up to the caller. The previous contents are simply overwritten from index 0.
    DbTable *t = DB_table(DBT_GROUP);
    t->count = 0;
    for (uint32_t id : ids) {
        uint8_t *r = DB_recordAt(t, t->count++);
        // The memory still holds records from an earlier fill, so the other fields are cleared
        // before the id is set.
        std::memset(r, 0, (size_t)t->recordSize);
        bytes::putLE16(r, (uint16_t)id);
    }
}

} // namespace

TEST_F(DbFixture, SizingGivesTheCapacitiesAndEmptyTables)
{
    // The custom share is part of the capacity: the player table has 9064 records in all, 664 of
    // them for custom players. The reset table has no room of its own because it is bound to an
    // image later.
    const struct { int table, capacity, custom; } want[] = {
        {DBT_GROUP, 120, 10}, {DBT_TEAM, 512, 62}, {DBT_PLAYER, 9064, 664}, {DBT_TRANSFER, 400, 0},
        {DBT_TEAM_MANAGE, 26, 0}, {DBT_SORT_PLAYER, 3500, 0}, {DBT_PLAYER_NAME_LINK, 9064, 664},
        {DBT_PLAYER_STATS, 1200, 0}, {DBT_GROUP_RESET, 0, 0},
    };
    for (const auto &w : want) {
        DbTable *t = DB_table(w.table);
        EXPECT_EQ(t->capacity, w.capacity) << t->name;
        EXPECT_EQ(t->customCapacity, w.custom) << t->name;
        EXPECT_EQ(t->count, 0) << t->name;
    }
    // 9064 records of 20 bytes.
    EXPECT_EQ(DB_table(DBT_PLAYER)->allocatedBytes, 181280);
    // 10 * 84 bytes on top of the 8192 that SetUp asked for, which makes 9032.
    EXPECT_EQ(DB_table(DBT_GROUP_NAME)->allocatedBytes, 10 * 84 + 8192);
    EXPECT_EQ(DB_table(DBT_GROUP_NAME)->poolBytes, 10 * 84 + 8192);
    EXPECT_EQ(DB_table(DBT_GROUP_RESET)->records, nullptr);
}

TEST_F(DbFixture, SearchEdgeCases)
{
    DbTable *t = DB_table(DBT_GROUP);
    // A value that no search here should return, so the check below proves that the position is
    // written for an empty table too.
    int pos = 99;
    EXPECT_EQ(DB_findRecord(t, 5, &pos), -1);
    EXPECT_EQ(pos, 0) << "empty table";

    fillGroups({10, 20, 30, 40, 50});
    // On a miss the position is where the key would have to be inserted to keep the order, which
    // lies between 0 and the count.
    EXPECT_EQ(DB_findRecord(t, 5, &pos), -1);
    EXPECT_EQ(pos, 0) << "below the first";
    EXPECT_EQ(DB_findRecord(t, 60, &pos), -1);
    EXPECT_EQ(pos, 5) << "above the last";
    EXPECT_EQ(DB_findRecord(t, 30, &pos), 2);
    // The position pointer may be null when the caller wants just the index.
    EXPECT_EQ(DB_findRecord(t, 10, nullptr), 0);
    EXPECT_EQ(DB_findRecord(t, 50, nullptr), 4);

    // Kinds without a key never find anything.
    EXPECT_EQ(DB_findRecord(DB_table(DBT_TEAM_UNDO), 1, &pos), -1);
    EXPECT_EQ(DB_findRecord(DB_table(DBT_PLAYER_NAME_LINK), 0, &pos), -1);
}

TEST_F(DbFixture, SearchAgreesWithLowerBoundOnEverySize)
{
    // A fixed seed gives the same tables and probes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    DbTable *t = DB_table(DBT_GROUP);
    for (int count = 0; count <= t->capacity; count++) {
        std::set<uint32_t> keys;
        // The set drops duplicates and sorts, so the loop runs until there are exactly count
        // distinct ids in ascending order, as fillGroups needs.
        while ((int)keys.size() < count)
            keys.insert(1 + rng() % 2000);
        std::vector<uint32_t> ids(keys.begin(), keys.end());
        fillGroups(ids);
        // Keys lie in 1..2000, so probes from 0 up to 2001 can also fall below the first and above
        // the last key. The random step of 1 to 7 keeps the run short.
        for (uint32_t probe = 0; probe <= 2001; probe += 1 + rng() % 7) {
            int pos = -5;
            const int found = DB_findRecord(t, probe, &pos);
            // std::lower_bound is the reference: on a hit its index must match the result, on a
            // miss it must match the insert position.
            const auto lb = std::lower_bound(ids.begin(), ids.end(), probe);
            if (lb != ids.end() && *lb == probe) {
                EXPECT_EQ(found, lb - ids.begin()) << "count " << count << " key " << probe;
            } else {
                EXPECT_EQ(found, -1);
                EXPECT_EQ(pos, lb - ids.begin()) << "count " << count << " key " << probe;
            }
        }
    }
}

TEST_F(DbFixture, InsertKeepsOrderAndFindsExistingIds)
{
    DbTable *t = DB_table(DBT_TEAM);
    // The ids come out of order on purpose: 30 goes to index 0, 10 pushes it up, and 20 lands
    // between them.
    for (uint32_t id : {30u, 10u, 20u}) {
        int at = DB_insertRecord(t, id);
        ASSERT_GE(at, 0);
        // The insert makes room but the test stores the id itself, and must do so before the next
        // insert, whose search reads the ids already there.
        bytes::putLE16(DB_recordAt(t, at), (uint16_t)id);
    }
    ASSERT_EQ(t->count, 3);
    EXPECT_EQ(bytes::getLE16(DB_teamAt(0)), 10);
    EXPECT_EQ(bytes::getLE16(DB_teamAt(2)), 30);
    EXPECT_EQ(DB_insertRecord(t, 20), 1) << "an existing id gives its index";
    EXPECT_EQ(t->count, 3);
    EXPECT_EQ(DB_findOrInsert(t, 20, 0), 1);

    // Record 30 is the last one, so nothing has to move up and lowering the count is enough.
    EXPECT_EQ(DB_deleteRecord(t, 30, 0), 1);
    EXPECT_EQ(t->count, 2);
    EXPECT_EQ(bytes::getLE16(DB_teamAt(2)), 30) << "a deleted tail record is left behind the count";
    // An id that isn't there gives 0 and leaves the table as it was.
    EXPECT_EQ(DB_deleteRecord(t, 99, 0), 0);
    EXPECT_EQ(DB_removeRecord(t, 10), 1);
    EXPECT_EQ(DB_removeRecord(t, 10), 0);
}

TEST_F(DbFixture, TransfersShareKeysAndTheTableRefusesRecord401)
{
    DbTable *t = DB_table(DBT_TRANSFER);
    // Adds a transfer for a player with the team he leaves at byte 4. On a refusal the index is
    // negative and nothing may be written.
    auto add = [&](uint16_t player, uint16_t from) {
        int at = DB_insertRecord(t, player);
        if (at >= 0) {
            uint8_t *r = DB_recordAt(t, at);
            bytes::putLE16(r, player);
            bytes::putLE16(r + 4, from);
        }
        return at;
    };
    ASSERT_EQ(add(5, 1), 0);
    ASSERT_EQ(add(9, 1), 1);
    // A second transfer of the same player gets a record of its own, unlike a team with an
    // existing id. Its place among equal keys is left open, so the test asks for any valid index
    // and then checks that the player ids read 5, 5, 9.
    ASSERT_GE(add(5, 2), 0);
    ASSERT_EQ(t->count, 3);
    EXPECT_EQ(bytes::getLE16(DB_recordAt(t, 0)), 5);
    EXPECT_EQ(bytes::getLE16(DB_recordAt(t, 1)), 5);
    EXPECT_EQ(bytes::getLE16(DB_recordAt(t, 2)), 9);
    EXPECT_EQ(DB_findTransfer(t, 5, 2), DB_findTransfer(t, 5, 2));
    EXPECT_GE(DB_findTransfer(t, 5, 2), 0);
    EXPECT_EQ(DB_findTransfer(t, 5, 3), -1);
    // The last argument picks the transfer by the team left, so the record from team 1 goes and
    // the one from team 2 remains.
    EXPECT_EQ(DB_deleteRecord(t, 5, 1), 1);
    EXPECT_EQ(bytes::getLE16(DB_recordAt(t, 0) + 4), 2) << "the other transfer of player 5 stays";

    // Emptied by the count alone, so that the loop can fill all 400 places with the ids 1 to 400.
    t->count = 0;
    for (int i = 0; i < DB_MAX_TRANSFERS; i++)
        ASSERT_GE(add((uint16_t)(i + 1), 0), 0);
    // The id is above all others and would need no shifting, so the full table is the reason for
    // the refusal.
    EXPECT_EQ(add(1000, 0), -1);
    EXPECT_EQ(t->count, DB_MAX_TRANSFERS);
    EXPECT_EQ(DB_getFreeCount(t), 0);
}

TEST_F(DbFixture, ReadOnlyTablesRefuseEveryChange)
{
    // Both vectors stay alive until the tables are unbound.
    std::vector<uint8_t> image = dbtest::mainImage({1, 2}, {3}, {4});
    std::vector<uint8_t> names = dbtest::nameFile({u"a", u"b"}, {u"x"}, {{4, u"F", u"S"}});
    ASSERT_EQ(DB_bindResetTables(image.data(), image.size(), names.data(), names.size()), 1);
    DbTable *t = DB_table(DBT_GROUP_RESET);
    EXPECT_EQ(t->count, 2);
    EXPECT_EQ(DB_findRecord(t, 2, nullptr), 1);
    // The refusals differ: an insert gives -1, as an index can't be, and a delete gives 0.
    EXPECT_EQ(DB_insertRecord(t, 7), -1);
    EXPECT_EQ(DB_deleteRecord(t, 1, 0), 0);
    // Clearing returns nothing, so the unchanged count is the proof that it was refused.
    DB_clearTable(t);
    EXPECT_EQ(t->count, 2);
    EXPECT_EQ(DB_poolCount(DB_table(DBT_GROUP_NAME_RESET)->records), 2);
    EXPECT_EQ(DB_table(DBT_PLAYER_NAME_LINK_RESET)->count, 1);
    // Unbinding changes the same table object, so the pointer taken above stays valid and shows
    // null records and count 0.
    DB_unbindResetTables();
    EXPECT_EQ(t->records, nullptr);
    EXPECT_EQ(t->count, 0);
}

TEST_F(DbFixture, UndoTwinsClearAndRestore)
{
    std::vector<uint8_t> image = dbtest::mainImage({}, {}, {});
    ASSERT_EQ(DB_bindImage(image.data(), image.size()), 1);
    DbTable *t = DB_table(DBT_TRANSFER);
    ASSERT_EQ(t->undoTwin, DB_table(DBT_TRANSFER_UNDO));
    EXPECT_EQ(DB_table(DBT_TEAM)->undoTwin, nullptr);
    // The id is never written here, because this test looks at the count alone.
    DB_insertRecord(t, 5);
    DB_commitTable(t);
    EXPECT_EQ(t->count, 1) << "committing leaves the table";
    // The commit did not copy the new record into the twin: the restore brings back the twin's
    // empty state and the count drops from 1 to 0.
    EXPECT_EQ(DB_restoreFromUndo(t), 1);
    EXPECT_EQ(t->count, 0) << "the twin is empty";
    // A table without a twin has nothing to restore and gives 0.
    EXPECT_EQ(DB_restoreFromUndo(DB_table(DBT_TEAM)), 0);
    DB_insertRecord(t, 5);
    DB_clearTable(t);
    EXPECT_EQ(t->count, 0);
}

TEST_F(DbFixture, ListsAppendSortAndSurviveACopy)
{
    DbTable *list = DB_table(DBT_SORT_GROUP);
    // Descending values, so that a later ascending sort has to move them.
    for (int i = 0; i < list->capacity; i++)
        ASSERT_EQ(DB_listAppend(list, (uint32_t)(1000 - i)), 1);
    EXPECT_EQ(DB_listAppend(list, 1), 0) << "a full list refuses";
    EXPECT_EQ(list->count, 150);

    // Cutting the count keeps the first four entries: 1000, 999, 998 and 997.
    list->count = 4;
    list->sourceTable = DB_table(DBT_TEAM); // criterion 5 on teams: the team id
    // Taken before the sort, so restoring it must bring back the order with 1000 in front.
    void *saved = DB_copyList(list);
    ASSERT_NE(saved, nullptr);
    DB_listSort(list, 5);
    EXPECT_EQ(DB_listAt(list, 0), 997u);
    EXPECT_EQ(DB_listAt(list, 3), 1000u);
    EXPECT_EQ(DB_restoreList(saved, list), 1);
    EXPECT_EQ(DB_listAt(list, 0), 1000u);
    EXPECT_EQ(list->count, 4);

    // The team goes above bit 16 and the player is cut to his low 16 bits: 0x70000 with 0x2345
    // gives 0x72345, from which both parts can be read again.
    EXPECT_EQ(DB_makeStatsKey(7, 0x12345), 0x72345u);
    EXPECT_EQ(DB_keyTeamId(0x72345), 7u);
    EXPECT_EQ(DB_keyPlayerId(0x72345), 0x2345u);
}

TEST(DbNames, FirstCharacterFoldAndCompare)
{
    struct Case {
        std::u16string a, b;
        // The loop below checks the sign and not the size. The size shows where a difference comes
        // from: in "aB" against "Ab" the first letters fold to the same one, then 'B' - 'b' is
        // -32.
        int sign;
    } cases[] = {
        {u"\u00C9mile", u"Ebert", 1},        // É sorts among the E names: "mile" > "bert"
        {u"\u00C9abc", u"Ez", -1},            // before an E name whose second character is higher
        {u"\u00C9z", u"F", -1},
        {u"\u00D8ster", u"Zed", 1},           // Ø keeps its code, after every plain letter
        {u"\u00D8ster", u"\u00D9ber", 1},     // Ù folds to U, below Ø's own code
        {u"\u00D8ster", u"\u00DEorn", -1},   // Þ keeps its higher code
        {u"apple", u"Apple", 0},              // only the first character is folded
        {u"aB", u"Ab", -32},
        {u"\u0160ka", u"Ska", 0x160 - 'S'},   // codes above 255 are unchanged
        {u"\x8A" u"a", u"Sa", 0},              // Windows-1252 0x8A folds to S
        {u"", u"A", -'A'},
    };
    for (const Case &c : cases) {
        int r = DB_compareSortNames(c.a.c_str(), c.b.c_str());
        if (c.sign == 0)
            EXPECT_EQ(r, 0);
        else if (c.sign > 0)
            EXPECT_GT(r, 0);
        else
            EXPECT_LT(r, 0);
    }
    // The ends of the fold: 0xD7 and 0xFF stay as they are, while 0xDF and 0x9F turn into plain
    // capitals.
    EXPECT_EQ(DB_foldNameChar(0xD7), 0xD7);
    EXPECT_EQ(DB_foldNameChar(0xFF), 0xFF);
    EXPECT_EQ(DB_foldNameChar(0xDF), u'S');
    EXPECT_EQ(DB_foldNameChar(0x9F), u'Y');

    char16_t buf[8];
    // The size counts the terminator, so 4 leaves room for three characters.
    DB_copyName(buf, u"abcdefghij", 4);
    EXPECT_EQ(std::u16string(buf), u"abc");
    // Returns the new length: 3 + 2.
    EXPECT_EQ(DB_appendName(buf, u"de"), 5);
    EXPECT_EQ(DB_namesDiffer(buf, u"abcde"), 0);
}

TEST_F(DbFixture, TeamListsSortByFullNameAndMoney)
{
    bindPlayers({{10, u"Ann", u"Ash"}});
    DbTable *list = DB_table(DBT_SORT_TEAM);
    list->count = 0;
    // Neither ascending nor descending, so an unsorted list can't pass.
    for (uint32_t id : {3u, 1u, 2u})
        DB_listAppend(list, id);
    DB_listSort(list, 0);
    EXPECT_EQ(DB_listAt(list, 0), 1u); // Alpha Town
    EXPECT_EQ(DB_listAt(list, 1), 2u); // Beta City
    EXPECT_EQ(DB_listAt(list, 2), 3u); // Gamma Rovers
    // Teams 1, 2 and 3 sit at indexes 0, 1 and 2, so the ascending order by money is 2, 3, 1.
    const uint32_t money[3] = {500, 100, 300};
    for (int i = 0; i < 3; i++)
        bytes::putLE32(DB_teamAt(i) + 8, money[i] | 0x2A000000u); // byte 11 is the nation
    DB_listSort(list, 4);
    EXPECT_EQ(DB_listAt(list, 0), 2u);
    EXPECT_EQ(DB_listAt(list, 2), 1u);
}
