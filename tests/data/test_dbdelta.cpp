// Change deltas: what each table writes, the layout and its padding,
// applying after a reload, the language change, and deltas that must be
// refused whole.
#include "teamfixture.h"

#include "cmn/mem.h"
#include "data/dbdelta.h"

#include <cstring>
#include <vector>

using dbtest::SquadSpec;
using dbtest::TeamFixture;

namespace {

using Bytes = std::vector<uint8_t>;

// Follows changes from the tables into deltas and back. A test edits the league bound by Deltas,
// writes the deltas, throws the edits away by reloading or rebinding the images, applies the
// deltas and compares names, counts and bytes. Deltas must be written before the reload, since
// that is what drops the edits. Other tests build or damage deltas by hand to fix the layout and
// the refusals. writeDelta sizes its buffer by DB_deltaSize, so the size and the write are checked
// against each other.
Bytes writeDelta(int table)
{
    // Filled with a nonzero byte so that padding the writer fails to clear shows up in the zero
    // checks.
    Bytes out((size_t)DB_deltaSize(table), 0xEE);
    EXPECT_GT(DB_writeDelta(table, out.data(), (int)out.size()), 0) << DB_table(table)->name;
    return out;
}

std::u16string playerName(uint32_t id)
{
    PlayerInfo p;
    // The marker keeps a missing player apart from one with an empty name.
    return DB_getPlayer(&p, id) ? std::u16string(p.fullName) : u"(absent)";
}

std::u16string teamName(uint32_t id)
{
    TeamInfo t;
    return DB_getTeam(&t, id, 0) ? std::u16string(t.name) : u"(absent)";
}

void setName(PlayerInfo &p, const std::u16string &first, const std::u16string &second)
{
    // The full name is one string, and firstNameLength tells where it splits: "Zed Quill" has
    // length 3, with the space not counted.
    const std::u16string f = first + u" " + second;
    // Clearing the whole array removes the rest of a longer old name and supplies the terminator,
    // which the copy leaves out.
    std::memset(p.fullName, 0, sizeof p.fullName);
    std::memcpy(p.fullName, f.c_str(), 2 * f.size());
    p.firstNameLength = (uint16_t)first.size();
}

// The tables of a database snapshot, in the order it applies them.
const int kSnapshotTables[] = {DBT_TRANSFER,    DBT_TEAM_MANAGE,       DBT_TEAM,
                               DBT_PLAYER,      DBT_PLAYER_NAME_LINK,  DBT_PLAYER_FIRST_NAME,
                               DBT_PLAYER_SECOND_NAME, DBT_TEAM_NAME, DBT_GROUP_NAME,
                               DBT_GROUP};

class Deltas : public TeamFixture {
protected:
    void SetUp() override
    {
        // The heap and the tables must exist before the league can be bound.
        TeamFixture::SetUp();
        bindLeague({{1, 18}, {2, 18}, {3, 18}});
    }
    // The user's edits: a changed and renamed player, a created player, a
    // created and named team, a pending transfer.
    void edit()
    {
        PlayerInfo p;
        ASSERT_EQ(DB_getPlayer(&p, 101), 1);
        p.age = 33;
        setName(p, u"Zed", u"Quill");
        ASSERT_EQ(DB_setPlayer(&p, 101), 1);
        // Fills p with the new player, including the id that the database chose, which the tests
        // keep to find him after a reload.
        ASSERT_EQ(DB_createPlayer(&p, 0), 1);
        created = p.id;
        setName(p, u"Nova", u"Starr");
        p.age = 19;
        ASSERT_EQ(DB_setPlayer(&p, created), 1);
        TeamInfo t;
        ASSERT_EQ(DB_createTeam(&t, 0), 1);
        team = t.id;
        // The third argument limits the copy to 22 characters with the terminator.
        DB_copyName(t.name, u"Harbour Town", 22);
        ASSERT_EQ(DB_setTeam(&t, team), 1);
        // Player 205 is the fifth in the squad of team 2.
        ASSERT_EQ(DB_addTransfer(205, 2, 3, TRANSFER_NO_FEE), 1);
    }
    // Both stay 0 until edit() has run.
    uint32_t created = 0, team = 0;
};

} // namespace

TEST_F(Deltas, UnchangedTablesTakeTwelveBytesAndRecordsTakeTheirPaddedSize)
{
    for (int table : kSnapshotTables) {
        SCOPED_TRACE(DB_table(table)->name);
        // Eight header bytes and four of padding, even without a record.
        EXPECT_EQ(DB_deltaSize(table), 12);
        Bytes d = writeDelta(table);
        // The first word holds the table index in its top byte and the number of entries below it.
        EXPECT_EQ(bytes::getLE32(d.data()), (uint32_t)table << 24) << "no entries";
        EXPECT_EQ(bytes::getLE32(d.data() + 8), 0u) << "zero padding";
        ASSERT_EQ(DB_applyDelta(table, d.data(), d.size()), 1) << "applying it only commits";
    }
    // A read-only table has no delta at all, not even a header.
    EXPECT_EQ(DB_deltaSize(DBT_PLAYER_RESET), 0) << "read-only";
    EXPECT_EQ(DB_deltaSize(DBT_SORT_PLAYER), 12);

    // One changed player: 8 + 20 bytes, already aligned, still 4 padding.
    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 102), 1);
    p.value = 4321;
    ASSERT_EQ(DB_setPlayer(&p, 102), 1);
    // 8 + 20 is 28, which is already a multiple of 4, and the padding still adds four bytes to
    // make 32.
    EXPECT_EQ(DB_deltaSize(DBT_PLAYER), 32);
    uint8_t bitmap[DB_DELTA_POSITIONS / 8] = {};
    // The name doesn't hide the bytes namespace in the calls below, because lookup before ::
    // ignores variables.
    int bytes = 0;
    EXPECT_EQ(DB_markChanged(DBT_PLAYER, bitmap, &bytes), 1);
    EXPECT_EQ(bytes, 20);
    // Players 101 and 102 are the first two records, so the position is 1 and the change shows as
    // bit 1 of the first bitmap byte.
    const int position = DB_findRecord(DB_table(DBT_PLAYER), 102, nullptr);
    EXPECT_EQ((bitmap[position / 8] >> (position % 8)) & 1, 1);
    Bytes d = writeDelta(DBT_PLAYER);
    EXPECT_EQ(bytes::getLE32(d.data()), (uint32_t)DBT_PLAYER << 24 | 1);
    // The second header word is the first stamp of the bound main image.
    EXPECT_EQ(bytes::getLE32(d.data() + 4), DB_table(DBT_GROUP)->stamp[0]);
    EXPECT_EQ(bytes::getLE16(d.data() + 8), 102);
    EXPECT_EQ(bytes::getLE32(d.data() + 28), 0u);
    // One byte less than the 32 needed.
    Bytes small(31);
    EXPECT_EQ(DB_writeDelta(DBT_PLAYER, small.data(), 31), 0) << "too little room";
}

TEST_F(Deltas, AfterAReloadTheDeltasBringBackEveryEdit)
{
    edit();
    std::vector<Bytes> deltas;
    std::vector<int> changed;
    for (int table : kSnapshotTables) {
        deltas.push_back(writeDelta(table));
        // Kept to show later that applying a delta counts the changes just as the edits did.
        changed.push_back(DB_table(table)->changedCount);
    }
    const int players = DB_table(DBT_PLAYER)->count, links = DB_table(DBT_PLAYER_NAME_LINK)->count;

    // The same two images are loaded again, so whatever differs afterwards comes from the edits
    // that were lost.
    ASSERT_EQ(DB_reload(main_.data(), main_.size(), names_.data(), names_.size()), 1);
    EXPECT_NE(playerName(101), u"Zed Quill");
    // A null target is allowed and turns the call into a check for existence.
    EXPECT_EQ(DB_getPlayer(nullptr, created), 0);
    EXPECT_EQ(DB_getTeam(nullptr, team, 0), 0);
    EXPECT_EQ(DB_table(DBT_TRANSFER)->count, 0);

    // Applied in the order of kSnapshotTables, each delta with the table it was written from.
    for (size_t i = 0; i < deltas.size(); i++)
        ASSERT_EQ(DB_applyDelta(kSnapshotTables[i], deltas[i].data(), deltas[i].size()), 1)
            << DB_table(kSnapshotTables[i])->name;
    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 101), 1);
    EXPECT_EQ(p.age, 33) << "state 1 overwrites the image player";
    EXPECT_EQ(p.editState, 1);
    EXPECT_EQ(std::u16string(p.fullName), u"Zed Quill");
    ASSERT_EQ(DB_getPlayer(&p, created), 1) << "state 2 is appended";
    EXPECT_EQ(p.age, 19);
    EXPECT_EQ(std::u16string(p.fullName), u"Nova Starr");
    EXPECT_EQ(teamName(team), u"Harbour Town");
    EXPECT_EQ(DB_table(DBT_TRANSFER)->count, 1);
    // The created player must be appended once, so the count equals the one before the reload.
    EXPECT_EQ(DB_table(DBT_PLAYER)->count, players);
    EXPECT_EQ(DB_table(DBT_PLAYER_NAME_LINK)->count, links);
    for (size_t i = 0; i < deltas.size(); i++)
        EXPECT_EQ(DB_table(kSnapshotTables[i])->changedCount, changed[i]) << DB_table(kSnapshotTables[i])->name;
    // Written again, the deltas are the same bytes.
    for (size_t i = 0; i < deltas.size(); i++)
        EXPECT_EQ(writeDelta(kSnapshotTables[i]), deltas[i]) << DB_table(kSnapshotTables[i])->name;
}

// A language change binds another name file; the custom names and the
// changed links come back behind the new language's strings.
TEST_F(Deltas, ALanguageChangeKeepsTheCustomNames)
{
    edit();
    const int tables[5] = {DBT_GROUP_NAME, DBT_TEAM_NAME, DBT_PLAYER_FIRST_NAME, DBT_PLAYER_SECOND_NAME,
                           DBT_PLAYER_NAME_LINK};
    uint8_t *saved[5];
    int sizes[5];
    for (int i = 0; i < 5; i++) {
        // Returns a block that belongs to the caller, who frees it with MEM_free after the
        // restore.
        saved[i] = DB_saveTableDelta(tables[i], &sizes[i]);
        ASSERT_NE(saved[i], nullptr);
    }
    // Binding replaces the name tables and so drops the custom strings. The same file serves as
    // the new language, which is why image names can be compared unchanged at the end.
    ASSERT_EQ(DB_bindLangImage(names_.data(), names_.size()), 1); // the "other" language
    EXPECT_EQ(DB_table(DBT_TEAM_NAME)->count, DB_table(DBT_TEAM_NAME)->imageCount) << "only image strings";
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(DB_restoreTableDelta(tables[i], saved[i], (size_t)sizes[i]), 1);
        MEM_free(saved[i]);
    }
    EXPECT_EQ(teamName(team), u"Harbour Town");
    EXPECT_EQ(playerName(101), u"Zed Quill");
    EXPECT_EQ(playerName(created), u"Nova Starr");
    EXPECT_EQ(playerName(102), u"First PBb") << "image names as they were";
}

TEST_F(Deltas, APoolDeltaThatDoesNotFitAppendsWhatFits)
{
    DbTable *pool = DB_table(DBT_GROUP_NAME);
    const int image = pool->count;
    // Three custom strings in a block, applied to a pool with room for two.
    const std::u16string names[3] = {u"Alpha Cup", u"Beta Cup", u"Gamma Cup"};
    // The eight header bytes: the word written next announces one entry, the block of strings, and
    // the second word stays 0.
    Bytes d(8, 0);
    bytes::putLE32(d.data(), (uint32_t)DBT_GROUP_NAME << 24 | 1);
    Bytes block(4, 0);
    bytes::putLE32(block.data(), 3);
    for (int i = 0; i < 3; i++) {
        // "Alpha Cup" has nine characters and takes 20 bytes with its terminator, so its entry is
        // 24 bytes long.
        const size_t length = 2 * (names[i].size() + 1);
        const size_t at = block.size();
        block.resize(at + 4 + length, 0);
        // Each entry starts with its position and its length in bytes. Custom strings follow the
        // image strings, so the positions count up from the image count.
        bytes::putLE16(block.data() + at, (uint16_t)(image + i));
        bytes::putLE16(block.data() + at + 2, (uint16_t)length);
        // The terminator is not copied, since the resize has already put zeros there.
        std::memcpy(block.data() + at + 4, names[i].c_str(), length - 2);
    }
    d.insert(d.end(), block.begin(), block.end());
    d.resize(d.size() + 4, 0);
    // Pretends that all but two custom places are used, so the third string has no room.
    pool->changedCount = pool->customCapacity - 2;
    // Running out of room is not an error here: the call gives 1 and the strings that fit are
    // kept.
    ASSERT_EQ(DB_applyDelta(DBT_GROUP_NAME, d.data(), d.size()), 1);
    EXPECT_EQ(pool->count, image + 2);
    EXPECT_EQ(pool->changedCount, pool->customCapacity);
    EXPECT_EQ(std::u16string(DB_poolGet(pool->records, image + 1)), u"Beta Cup");
}

TEST_F(Deltas, BulkTablesTakeTheBitPlaneForm)
{
    // Two 8-byte transfer records; record 0 gets bit 0 (0x80 of byte 0),
    // record 1 gets bit 63 (0x01 of byte 7).
    DbTable *t = DB_table(DBT_TRANSFER);
    // Header, two records of 8 bytes and four bytes of padding: 28 in all.
    Bytes d(8 + 16 + 4, 0);
    // The flag in the first word selects the bit-plane form; the count of 2 stands beside it.
    bytes::putLE32(d.data(), (uint32_t)DBT_TRANSFER << 24 | DB_DELTA_BITPLANE | 2);
    d[8] = 0x80;                  // stream bit 0: record 0, bit 0
    // Bits count from the top of each byte, so bit 127 is 15 * 8 + 7: byte 15, lowest bit. Bit 0
    // is the 0x80 of the first byte.
    d[8 + 15] = 0x01;             // stream bit 127: record 1, bit 63
    ASSERT_EQ(DB_applyDelta(DBT_TRANSFER, d.data(), d.size()), 1);
    ASSERT_EQ(t->count, 2);
    EXPECT_EQ(t->records[0], 0x80);
    EXPECT_EQ(t->records[8 + 7], 0x01);
}

// Deltas come from the user's files: a damaged one is refused whole.
TEST_F(Deltas, DamagedDeltasAreRefusedWhole)
{
    edit();
    // Written while the edits are in place, so that each damaged case starts from a real delta
    // with entries.
    const Bytes player = writeDelta(DBT_PLAYER), link = writeDelta(DBT_PLAYER_NAME_LINK);
    const Bytes pool = writeDelta(DBT_PLAYER_FIRST_NAME), transfer = writeDelta(DBT_TRANSFER);
    // Back to the plain images, so that a change count of 0 at the end shows that nothing was
    // applied.
    ASSERT_EQ(DB_reload(main_.data(), main_.size(), names_.data(), names_.size()), 1);
    const int players = DB_table(DBT_PLAYER)->count;
    // Takes the delta by value, so the original can be patched again for the next case.
    auto patched = [](Bytes d, size_t at, uint32_t value, int width) {
        if (width == 4)
            bytes::putLE32(d.data() + at, value);
        else
            bytes::putLE16(d.data() + at, (uint16_t)value);
        return d;
    };
    struct Case {
        const char *what;
        int table;
        // Offsets count from the 8-byte header. The player delta holds two 20-byte records, so 8 +
        // 20 is the id of the created player; in a pool delta 8 + 4 + 2 passes the string count
        // and the position and reaches the length.
        Bytes delta;
        // Passed apart from the vector's own size, so a delta can be cut short without a copy: 20
        // bytes can't hold the header and one player record.
        size_t size;
    } cases[] = {
        {"another table's index", DBT_TEAM, player, player.size()},
        {"more entries than the block holds", DBT_PLAYER, patched(player, 0, DBT_PLAYER << 24 | 50, 4), player.size()},
        {"cut short", DBT_PLAYER, player, 20},
        {"a created player before an image id", DBT_PLAYER, patched(player, 8 + 20, 5, 2), player.size()},
        {"a link position past the end", DBT_PLAYER_NAME_LINK, patched(link, 8, 60000, 2), link.size()},
        {"a name longer than its block", DBT_PLAYER_FIRST_NAME, patched(pool, 8 + 4 + 2, 4000, 2), pool.size()},
        {"an odd name length", DBT_PLAYER_FIRST_NAME, patched(pool, 8 + 4 + 2, 7, 2), pool.size()},
        {"more transfers than the table holds", DBT_TRANSFER, patched(transfer, 0, DBT_TRANSFER << 24 | 401, 4),
         transfer.size()},
        {"a bit-plane delta of a merged table", DBT_PLAYER,
         patched(player, 0, DBT_PLAYER << 24 | DB_DELTA_BITPLANE | 2, 4), player.size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const char *why = nullptr;
        // The check must refuse and give a reason, and the apply call below must come to the same
        // result by itself.
        EXPECT_EQ(DB_checkDelta(c.table, c.delta.data(), c.size, &why), 0);
        EXPECT_NE(std::string(why), "");
        EXPECT_EQ(DB_applyDelta(c.table, c.delta.data(), c.size), 0);
    }
    // Checked after all the cases, so a delta that was applied in part before its refusal would
    // show up in one of these counts.
    EXPECT_EQ(DB_table(DBT_PLAYER)->count, players);
    EXPECT_EQ(DB_table(DBT_PLAYER)->changedCount, 0);
    EXPECT_EQ(DB_table(DBT_PLAYER_FIRST_NAME)->changedCount, 0);
    EXPECT_EQ(DB_table(DBT_TRANSFER)->count, 0);
    EXPECT_EQ(DB_applyDelta(DBT_PLAYER_RESET, player.data(), player.size()), 0) << "read-only";
}
